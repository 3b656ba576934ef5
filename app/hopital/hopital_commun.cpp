/*
 * Gives the hospital screens their shared ground: preferences, row keys and receipt numbers,
 * amounts, table creation and uploads. A payment takes a number from numeroRecu inside its
 * transaction and turns it into a `ventes` row with ligneRecu. An upload started by lancerEnvoi
 * runs through envoyer and envoyerChangements, which hands failures back in its result, while
 * OccupationEnvois counts the uploads in progress. Merchant and branch are read from the
 * preferences at each call, so they are not held as state here.
 */
#include "hopital/hopital_commun.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/envoi_par_lots.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/schema/version_v52.h"
#include "services/schema/version_v75.h"
#include "services/schema/tables_v1.h"
#include "services/schema/tables_v23.h"
#include "services/sync_json.h"
#include "services/sync_registry.h"
#include <QLocale>
#include <QRegularExpression>

namespace zolt::hopital {

// The default fallback is the text "no". Callers that print the value pass {} to get empty text
// instead, otherwise an absent currency would appear as "no".
QString pref(const QString& cle, const QString& repli)
{
    return PreferencesService::instance().getString(cle).value_or(repli);
}

QString idm() { return pref(QStringLiteral("idm")); }
QString idsuc() { return pref(QStringLiteral("idsuc")); }
bool estAdmin() { return pref(QStringLiteral("role"), {}) == QLatin1String("Admin"); }

QString horodatage(const QDateTime& t) { return t.toString(QStringLiteral("yyyyMMddHHmmss")); }
QString horodatage() { return horodatage(Horloge::maintenant()); }

QString cleHopital(const QString& prefixe) { return prefixe + horodatage() + rand4(); }

// Tries the current second, then each following one, until the branch has no such number: with
// FS20250131235959 taken, the next try is FS20250201000000. The lookup goes through the caller's
// transaction and so sees receipts already inserted there; the caller must insert its own row in
// that same transaction, or a second caller could get the same number. After 86400 tries, a day of
// seconds, it throws.
QString numeroRecu(Transaction& t, const QString& succursale)
{
    QDateTime instant = Horloge::maintenant();
    for (int essai = 0; essai < 86400; ++essai) {
        const QString numero = QStringLiteral("FS") + horodatage(instant);
        const Lignes l = t.rawQuery(QStringLiteral("SELECT 1 FROM ventes WHERE facture = ? AND id_suc = ? LIMIT 1"), {numero, succursale});
        if (l.isEmpty()) return numero;
        instant = instant.addSecs(1);
    }
    throw std::runtime_error("aucun numéro de reçu libre");
}

double montant(const QVariant& v) { return nombres::lireMontant(v); }

// The payment is one unit sold, so `pv` and `tot_pv` are equal and the purchase amounts are 0.
// Month, year and operation date all derive from `r.jour` and cannot disagree: 5 March 2025 gives
// "03", "2025" and "2025-03-05". `r.cle` fills both `iu` and `barcode`.
QVariantMap ligneRecu(const Recu& r)
{
    return {{QStringLiteral("produit"), r.produit},
            {QStringLiteral("id_produit"), r.idProduit},
            {QStringLiteral("qte"), 1},
            {QStringLiteral("pa"), 0},
            {QStringLiteral("pv"), r.montant},
            {QStringLiteral("tot_pv"), r.montant},
            {QStringLiteral("tot_pa"), 0},
            {QStringLiteral("mois"), r.jour.toString(QStringLiteral("MM"))},
            {QStringLiteral("annee"), r.jour.toString(QStringLiteral("yyyy"))},
            {QStringLiteral("id_categorie"), r.categorie},
            {QStringLiteral("nature"), r.nature},
            {QStringLiteral("facture"), r.facture},
            {QStringLiteral("client"), r.client},
            {QStringLiteral("tel_client"), r.telephone},
            {QStringLiteral("date_operation"), r.jour.toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("remise"), 0},
            {QStringLiteral("tva"), 0},
            {QStringLiteral("user"), pref(QStringLiteral("nom"))},
            {QStringLiteral("id_user"), pref(QStringLiteral("email"))},
            {QStringLiteral("status"), QStringLiteral("0")},
            {QStringLiteral("idm"), idm()},
            {QStringLiteral("id_suc"), idsuc()},
            {QStringLiteral("mode_paiement"), r.mode},
            {QStringLiteral("operation"), QStringLiteral("Sortie")},
            {QStringLiteral("iu"), r.cle},
            {QStringLiteral("barcode"), r.cle}};
}

nombres::Saisie montantSaisi(const QString& texte, nombres::ReglesSaisie regles)
{
    return nombres::lireSaisieMontant(texte, pref(QStringLiteral("devise"), {}), regles);
}

nombres::Saisie entierSaisi(const QString& texte, double maximum, bool videVautZero)
{
    return nombres::lireSaisie(texte, {.decimales = 0, .maximum = maximum, .videVautZero = videVautZero});
}

QString deuxDecimales(double v) { return nombres::montantDeuxDecimales(v); }

// `devise` is ignored while the conversion is on: at a rate of 2800, 10 is written as 28000
// followed by FC. With it off, an empty currency leaves no trailing space.
QString ConversionFc::texte(double m, const QString& devise) const
{
    if (active) return deuxDecimales(m * taux) + QStringLiteral(" FC");
    return deuxDecimales(m) + (devise.isEmpty() ? QString() : QStringLiteral(" ") + devise);
}

ConversionFc conversionFc(const QString& convertir, const QString& taux)
{
    ConversionFc c;
    QString t = taux;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (convertir == QLatin1String("oui") && ok && v > 0) {
        c.active = true;
        c.taux = v;
    }
    return c;
}

ConversionFc conversionFc() { return conversionFc(pref(QStringLiteral("convertir_enfc"), {}), pref(QStringLiteral("taux"), {})); }

// Can be repeated, since an index that exists is kept. Merchant and branch lead each index, so a
// query should fix both for the later columns to narrow its search.
void assurerIndex(SqliteDb& db, const QString& table)
{
    // The register's search reads a branch's names from their first letters, in the
    // case-insensitive order it compares in; the history reads the branch's newest live rows a
    // page at a time and the day's paid total.
    if (table == QLatin1String("patients")) {
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_patients_occupation ON patients (idm, id_suc, status, code_chambre)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_patients_nom ON patients (idm, id_suc, nom COLLATE NOCASE)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_patients_prenom ON patients (idm, id_suc, prenom COLLATE NOCASE)"));
    } else if (table == QLatin1String("consultations")) {
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_consultations_branche ON consultations (idm, id_suc, status)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_consultations_jour ON consultations (idm, id_suc, date_consultation)"));
    }
}

void assurerTable(const QString& table)
{
    try {
        SqliteDb& db = bdd().db();
        if (!db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}).isEmpty()) {
            journal(QStringLiteral("La table '%1' existe déjà.").arg(table));
            return;
        }
        // The later list is searched only when the first schema has no such table. A name found in
        // neither ends as a log line, before any CREATE statement is built from it.
        const schema::Table* def = schema::tableV1(table);
        if (!def)
            for (const auto& t : schema::tablesV23())
                if (QString::fromUtf8(t.nom) == table) def = &t;
        if (!def) throw std::runtime_error("définition inconnue");
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(table, def->definition()));
        // The upload flag of the stay's lines is a column of its own.
        if (table == QLatin1String("soins")) MigrationV52::separerDrapeau(db, table, QStringLiteral("no"));
        if (table == QLatin1String("facturepatient")) MigrationV52::separerDrapeau(db, table, QStringLiteral("0"));
        assurerIndex(db, table);
        index_ecriture::creer(db, table);
        DatabaseService::viderCacheColonnes();
        journal(QStringLiteral("La table '%1' a été créée avec succès.").arg(table));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table '%1': ").arg(table) + QString::fromUtf8(e.what()));
    }
}

namespace envois {
// In order: the table read, the script posted to, the form field that carries the rows as JSON,
// and the message shown on success. Table and field can differ, as with `facturepatient` and
// `factures`.
const EnvoiTable patients{"patients", "/zolt/mob/sync_patients.php", "patients", "Patients synchronisés en ligne avec succès !"};
const EnvoiTable admissions{"admissionHopital", "/zolt/mob/sync_admissions_hopital.php", "admissions",
                            "Admissions hospitalières synchronisées en ligne avec succès !"};
const EnvoiTable consultations{"consultations", "/zolt/mob/sync_consultations.php", "consultations",
                               "Consultations synchronisées en ligne avec succès !"};
const EnvoiTable chambres{"chambresHopital", "/zolt/mob/sync_chambres_hopital.php", "chambres",
                          "Chambres d'hôpital synchronisées en ligne avec succès !"};
const EnvoiTable medecins{"medecins", "/zolt/mob/sync_medecins.php", "medecins", "Médecins synchronisés en ligne avec succès !"};
const EnvoiTable personnels{"personnelsHopital", "/zolt/mob/sync_personnels_hopital.php", "personnels",
                            "Personnels hospitaliers synchronisés en ligne avec succès !"};
const EnvoiTable soins{"soins", "/zolt/mob/sync_soins.php", "soins", "Soins synchronisés en ligne avec succès !"};
const EnvoiTable factures{"facturepatient", "/zolt/mob/sync_factures_patient.php", "factures",
                          "Factures patient synchronisées en ligne avec succès !"};
const EnvoiTable litiges{"litigeHopital", "/zolt/mob/sync_litiges_hopital.php", "litiges",
                         "Litiges hospitaliers synchronisés en ligne avec succès !"};
}

// Only the first start and the last end reach the screen: two overlapping uploads give one
// occupationChangee(true) and one occupationChangee(false).
void OccupationEnvois::debutEnvoi()
{
    if (_envois++ == 0) occupationChangee(true);
}

// An end without a start is ignored. A count of -1 would make the next start pass unannounced,
// since debutEnvoi reacts only to 0.
void OccupationEnvois::finEnvoi()
{
    if (_envois > 0 && --_envois == 0) occupationChangee(false);
}

QCoro::Task<ResultatEnvoi> envoyerChangements(EnvoiTable envoi, std::chrono::milliseconds delai)
{
    const QString table = QString::fromUtf8(envoi.table);
    const std::optional<QString> drapeau = SyncRegistry::etatColDe(table);
    // A table the background synchronisation does not carry keeps no mark: it goes whole.
    if (!drapeau) co_return co_await envoyerTableEntiere(envoi, delai);
    ResultatEnvoi r;
    try {
        // Read once, before any suspension, so the rows selected and the requests that carry them
        // name the same merchant and branch even if the preferences change meanwhile.
        const QString m = idm(), s = idsuc();
        co_await bdd().init();
        // The branch's waiting rows, within the table's turn of the uploads: a row the background
        // pass or another upload sent and marked is not read again here. Each row is marked sent
        // by its number, and only while every column sent still holds what was sent.
        EnvoiEnAttente attente;
        attente.table = table;
        attente.condition = QStringLiteral("idm = ? AND id_suc = ?");
        attente.arguments = {m, s};
        attente.drapeau = *drapeau;
        const ResultatEnAttente fait = co_await envoyerEnAttente(attente, [envoi, m, s, delai](const Lignes& lignes) -> QCoro::Task<QString> {
            const QString json = QString::fromUtf8(lignesEnJson(lignes));
            const ReponseApi rep = co_await ApiHttp::postUnique(
                QString::fromUtf8(envoi.script), champsDe(QString::fromUtf8(envoi.champ), json, QStringLiteral("idm"), m, QStringLiteral("idsuc"), s), delai);
            co_return refusEnvoi(rep);
        });
        // Having nothing to send counts as a failure with its own text, so envoyer logs it and
        // shows no success message.
        if (fait.lignes == 0) {
            r.erreur = QStringLiteral("Aucune donnée à synchroniser !");
            co_return r;
        }
        r.lignes = fait.lignes;
        r.erreur = fait.refus;
        r.ok = fait.refus.isEmpty();
    } catch (const std::exception& e) {
        r.erreur = texteEchec(e, QStringLiteral("Envoi interrompu."));
    }
    co_return r;
}

namespace {
// `occupation` is a bare pointer used only while `ecran` is alive, so it must be the screen itself
// or live at least as long. A failure is logged before that check and is recorded even if the
// screen was closed during the upload.
QCoro::Task<> envoyer(QPointer<QWidget> ecran, OccupationEnvois* occupation, EnvoiTable envoi)
{
    if (ecran) occupation->debutEnvoi();
    const ResultatEnvoi r = co_await envoyerChangements(envoi);
    if (!r.ok) journal(QStringLiteral("❌ [") + QString::fromUtf8(envoi.table) + QStringLiteral("] ") + r.erreur);
    if (!ecran) co_return;
    occupation->finEnvoi();
    if (r.ok && ecranToujoursAffiche(ecran)) BarreMessage::afficher(ecran, QString::fromUtf8(envoi.message), BarreMessage::vert());
}
}

void lancerEnvoi(QWidget* ecran, OccupationEnvois* occupation, const EnvoiTable& envoi)
{
    // The returned task is dropped and the coroutine carries on alone, with its own copy of
    // `envoi` and a QPointer that turns null when the screen is destroyed.
    envoyer(QPointer<QWidget>(ecran), occupation, envoi);
}
}
