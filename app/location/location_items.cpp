/*
 * Stores and reads the items to let, and exchanges them with the server. Loading, adding, editing
 * and deleting go either to the server through TransportApi or to the local loc_items table, as
 * the internet_only preference says at the time of the call. The manual export and import work on
 * the local table whatever that preference is: the first sends the rows waiting to go up, the
 * second merges the server's rows in one transaction. The sending, receiving and row-merging steps
 * take their script, table or columns as parameters, so they are not tied to the items.
 */
#include "location/location_items.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/cle_horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/envoi_par_lots.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "services/transport_api.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

namespace zolt::location_items {

namespace {
const QString table = QStringLiteral("loc_items");

// An empty preference counts as missing and gives the fallback, itself empty unless the caller
// names one.
QString pref(const char* cle, const QString& repli = {})
{
    const QString v = prefs().texte(QString::fromLatin1(cle));
    return v.isEmpty() ? repli : v;
}

// The columns the form may change, shared by ajouter and modifier. An edit writes these five
// alone, so the key, the state, the status, the merchant and the branch stay as they were. The
// price is the number read by verifier, not the typed text.
QVariantMap champsModifiables(const SaisieItem& s, double prix)
{
    return {{QStringLiteral("designation"), s.designation},
            {QStringLiteral("categorie"), s.categorie},
            {QStringLiteral("type_tarification"), s.typeTarif},
            {QStringLiteral("prix_unitaire"), prix},
            {QStringLiteral("devise"), s.devise}};
}

// Looks only at the exchange itself: no answer, or an HTTP status other than 200. An empty text
// means the answer can be read, not that the script accepted the request; callers check that next.
QString erreurDe(const ReponseApi& r)
{
    if (!r.ok) return QStringLiteral("Erreur : ") + r.erreur;
    if (r.statutHttp != 200) return QStringLiteral("Erreur serveur : ") + QString::number(r.statutHttp);
    return {};
}
}

// The order is the one the form shows, and the first entry is what it selects for an unknown
// value. The codes are stored as they are and matched exactly by the colours of the page.
const QStringList& categories()
{
    static const QStringList l = {"VEHICULE", "MATERIEL", "ENGINS", "EVENEMENTIEL"};
    return l;
}
const QStringList& typesTarif()
{
    static const QStringList l = {"HEURE", "JOUR", "SEMAINE", "MOIS"};
    return l;
}
const QStringList& devises()
{
    static const QStringList l = {"USD", "FC", "EURO", "FCFA"};
    return l;
}

// Returns the first reason to refuse, or nothing when the entry is valid. The price is written
// only in that last case, so a caller must not use it after a refusal. The currency takes part in
// reading the amount.
std::optional<QString> verifier(const SaisieItem& s, double& prix)
{
    if (s.designation.isEmpty()) return QStringLiteral("La désignation est requise");
    if (s.prix.isEmpty()) return QStringLiteral("Le prix unitaire est requis");
    const nombres::Saisie lu = nombres::lireSaisieMontant(s.prix, s.devise);
    if (!lu) return QStringLiteral("Veuillez entrer un prix valide. ") + lu.erreur;
    prix = lu.valeur;
    return std::nullopt;
}

// Keeps the rows holding the text in at least one of five columns, ignoring case, in their
// original order: "veh" finds a VEHICULE item. An empty search returns everything.
QVariantList filtrer(const QVariantList& lignes, const QString& recherche)
{
    if (recherche.isEmpty()) return lignes;
    const QString t = recherche.toLower();
    QVariantList r;
    for (const QVariant& v : lignes) {
        const QVariantMap m = v.toMap();
        for (const char* c : {"designation", "categorie", "type_tarification", "devise", "prix_unitaire"}) {
            const QVariant valeur = m.value(QString::fromLatin1(c));
            // A price stored as 1500.0 is found by 1500 and by 1500.0.
            QString texte = texteOuVide(valeur).toLower();
            if (valeur.typeId() == QMetaType::Double) texte += QLatin1Char(' ') + QString::number(valeur.toDouble(), 'f', 1);
            if (texte.contains(t)) {
                r.append(v);
                // One matching column is enough; going on would add the same row again for each
                // further match.
                break;
            }
        }
    }
    return r;
}

// Symbol first, then the amount in French form with two decimals: 1500 in EURO gives € 1 500,00.
// FC and FCFA share one symbol, and a currency not listed here is shown by its own code.
QString prix(const QVariant& montant, const QString& devise)
{
    QString symbole = devise;
    if (devise == QLatin1String("USD")) symbole = QStringLiteral("$");
    else if (devise == QLatin1String("EURO")) symbole = QStringLiteral("€");
    else if (devise == QLatin1String("FC") || devise == QLatin1String("FCFA")) symbole = QStringLiteral("FC");
    return symbole + QLatin1Char(' ') + QLocale(QLocale::French).toString(TransportApi::nombre(montant), 'f', 2);
}

QString nombreStocke(const QVariant& v) { return valeurVide(v) ? QString() : texteValeur(v); }

// Tries ISO, then the form with a space. A text that reads as neither is returned unchanged, so
// the user still sees what is stored; a null value gives an empty text. Seconds are dropped:
// 14:07:45 shows as 14:07.
QString date(const QVariant& sys)
{
    if (!sys.isValid() || sys.isNull()) return {};
    const QString texte = sys.toString();
    QDateTime d = QDateTime::fromString(texte, Qt::ISODate);
    if (!d.isValid()) d = QDateTime::fromString(texte, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : texte;
}

// Only the exact value "oui" selects the server; a missing preference means the local table.
bool enLigne() { return pref("internet_only", QStringLiteral("non")) == QLatin1String("oui"); }

// Returns the active items, status 0, of the current branch, newest first. The ids in these rows
// belong to the store that was read, and modifier and supprimer expect an id of the store they
// write to.
QCoro::Task<QVariantList> charger()
{
    const QString idm = pref("idm");
    const QString suc = pref("idsuc");
    if (enLigne()) {
        const QVariantMap filtre{{QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("id_suc"), suc}};
        QVariantList l = co_await TransportApi::lister(idm, QStringLiteral("sys"), QStringLiteral("desc"), table, filtre);
        co_return l;
    }
    auto& db = DatabaseService::instance();
    co_await db.init();
    QVariantList l;
    // The id settles the order of rows sharing the same sys, so the list does not shuffle between
    // two loads.
    for (const auto& ligne : db.rawQuery(QStringLiteral("SELECT * FROM loc_items WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY sys DESC, id DESC"), {idm, suc}))
        l.append(ligne);
    co_return l;
}

// Gives back the key of the new item. A refused entry throws its reason as a runtime_error, before
// anything is opened or written.
QCoro::Task<QString> ajouter(SaisieItem s)
{
    double montant = 0;
    if (const auto refus = verifier(s, montant)) throw std::runtime_error(refus->toStdString());
    const QString idm = pref("idm");
    const QString suc = pref("idsuc");
    // Read once and kept: opening the database and choosing where to write must follow the same
    // answer, even if the preference changes during the wait.
    const bool enligne = enLigne();
    if (!enligne) co_await DatabaseService::instance().init();
    // The creation second and four random characters: the server merges an upsert by this key,
    // and two items made within one second, on this device or another, never share it.
    const QString cle = CleHorloge::maintenant().cle(QString());
    QVariantMap ligne = champsModifiables(s, montant);
    // The same key serves as code and iu. The merge of an import later finds the row by iu, idm
    // and id_suc, so all three must be set from the start.
    ligne.insert({{QStringLiteral("code"), cle},
                  {QStringLiteral("caution_defaut"), 0.0},
                  {QStringLiteral("etat"), QStringLiteral("DISPONIBLE")},
                  {QStringLiteral("idm"), idm},
                  {QStringLiteral("id_suc"), suc},
                  {QStringLiteral("iu"), cle},
                  {QStringLiteral("status"), QStringLiteral("0")}});
    if (enligne) co_await TransportApi::upsert(idm, ligne, table);
    else DatabaseService::instance().insert(table, ligne);
    co_return cle;
}

// Same refusal as ajouter, thrown before any write. Only the form's columns are sent, and the row
// is addressed by its number.
QCoro::Task<> modifier(qint64 id, SaisieItem s)
{
    double montant = 0;
    if (const auto refus = verifier(s, montant)) throw std::runtime_error(refus->toStdString());
    const QVariantMap champs = champsModifiables(s, montant);
    if (enLigne()) {
        co_await TransportApi::updateChamps(champs, pref("idm"), table, QString::number(id));
        co_return;
    }
    co_await DatabaseService::instance().init();
    DatabaseService::instance().update(table, champs, QStringLiteral("id = ?"), {id});
}

// The row is kept and its status set to 1. charger no longer returns it, while the change can
// still reach the server, which a row removed outright could not carry.
QCoro::Task<> supprimer(qint64 id)
{
    const QVariantMap champs{{QStringLiteral("status"), QStringLiteral("1")}};
    if (enLigne()) {
        co_await TransportApi::updateChamps(champs, pref("idm"), table, QString::number(id));
        co_return;
    }
    co_await DatabaseService::instance().init();
    // Through the gateway, so the row is marked for the background upload like any edit.
    DatabaseService::instance().update(table, champs, QStringLiteral("id = ?"), {id});
}

// Sends the waiting rows of a table to a script. The extra condition narrows the rows beyond
// merchant and branch, and the last two texts are the messages for nothing to send and for
// success.
QCoro::Task<Resultat> envoyerEnAttente(QString script, QString table, QString condition, QVariantList args, QString vide, QString succes)
{
    const QString idm = pref("idm"), suc = pref("idsuc");
    co_await DatabaseService::instance().init();
    // Only what waits to go up, within the table's turn of the uploads: a row this device did not
    // change since it took the server's copy, sent again, would put that older copy back over
    // another device's later change, and a row another upload or the background pass sent is
    // not sent twice. A row the server took is marked sent only when none of its columns changed
    // since it was read (a row edited meanwhile goes with the next export or pass).
    EnvoiEnAttente envoi;
    envoi.table = table;
    envoi.condition = QStringLiteral("idm = ? AND id_suc = ?") + (condition.isEmpty() ? QString() : QStringLiteral(" AND ") + condition);
    // The values follow the question marks: merchant, branch, then those of the extra condition,
    // which is appended last for that reason.
    envoi.arguments = QVariantList{idm, suc} + args;
    envoi.drapeau = QStringLiteral("etat_sync");
    ResultatEnAttente r;
    try {
        // The qualifier picks the function of the upload service, which has the same name. The
        // lambda posts the rows it is given and answers with the refusal, an empty text meaning
        // the server took them.
        r = co_await zolt::envoyerEnAttente(envoi, [script, table, idm, suc](const Lignes& lignes) -> QCoro::Task<QString> {
            // The rows go as JSON in a form field named after the table.
            const ChampsFormulaire champs{{table, jsonDesLignes(lignes)}, {QStringLiteral("idm"), idm}, {QStringLiteral("idsuc"), suc}};
            const ReponseApi rep = co_await ApiHttp::postUnique(script, champs, std::chrono::seconds(10));
            if (const QString e = erreurDe(rep); !e.isEmpty()) co_return e;
            if (!rep.succes()) co_return QStringLiteral("Erreur : ") + rep.message();
            co_return QString();
        });
    } catch (const SqliteErreur& e) {
        co_return Resultat{false, messageEchecBase(e, QStringLiteral("Les lignes envoyées restent à envoyer."))};
    }
    // Having nothing to send is reported as not successful, with its own message, and is tested
    // before any refusal.
    if (r.lignes == 0) co_return Resultat{false, vide};
    if (!r.refus.isEmpty()) co_return Resultat{false, r.refus};
    co_return Resultat{true, succes};
}

// Fetches rows and passes them in one list to the merge function. The answer must come through, be
// valid JSON, carry the status success and hold an array in data; failing any of these, the local
// table is not touched. An empty array passes and counts as success.
QCoro::Task<Resultat> recevoirLignes(QString script, QList<QPair<QString, QString>> champs, void (*fusion)(const QVariantList&), QString succes)
{
    const ReponseApi r = co_await ApiHttp::instance().postLecture(script, champs, std::chrono::seconds(20));
    if (const QString e = erreurDe(r); !e.isEmpty()) co_return Resultat{false, e};
    if (!r.jsonValide) co_return Resultat{false, QStringLiteral("Erreur : ") + r.erreurJson};
    if (r.status() != QLatin1String("success") || !r.json.value(QStringLiteral("data")).isArray()) {
        const QString m = r.message();
        co_return Resultat{false, m.isEmpty() ? QStringLiteral("Aucune donnée") : m};
    }
    co_await DatabaseService::instance().init();
    try {
        fusion(r.json.value(QStringLiteral("data")).toArray().toVariantList());
    } catch (const SqliteErreur& e) {
        co_return Resultat{false, messageEchecBase(e, QStringLiteral("Les articles reçus n'ont pas été enregistrés."))};
    } catch (const std::exception& e) {
        co_return Resultat{false, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what())};
    }
    co_return Resultat{true, succes};
}

QCoro::Task<Resultat> exporter()
{
    co_return co_await envoyerEnAttente(QStringLiteral("/zolt/mob/sync_loc_items.php"), table, {}, {},
                                        QStringLiteral("Aucun article de location à synchroniser"),
                                        QStringLiteral("Articles de location synchronisés avec succès !"));
}

// Merges one server row: inserted when its key is unknown here, skipped when the local row has a
// change waiting, otherwise updated on the listed columns only. absentesVides decides for a listed
// column the server did not send: true empties it, false leaves the local value.
void fusionnerLigne(FusionLignes& f, QVariantMap serveur, const QStringList& repris, bool absentesVides)
{
    const QString iu = texteOuVide(serveur.value(QStringLiteral("iu"))).trimmed();
    // A row without its key is none a later change could find.
    if (cleImportAbsente(iu)) return;
    const QList<QPair<QString, QVariant>> cle{{QStringLiteral("iu"), iu},
                                              {QStringLiteral("idm"), texteOuVide(serveur.value(QStringLiteral("idm")))},
                                              {QStringLiteral("id_suc"), texteOuVide(serveur.value(QStringLiteral("id_suc")))}};
    const auto trouve = f.chercher(cle);
    if (!trouve) {
        // The server's row number belongs to its own store: taken here it could land on another
        // local row, which the contracts address by that number.
        serveur.remove(QStringLiteral("id"));
        // Puts back the key in the form used for the search. An iu received with spaces around it
        // is stored trimmed, so the next import finds this row instead of inserting a second one.
        for (const auto& [c, valeur] : cle) serveur.insert(c, valeur);
        // Marked as already in step with the server, so the next export does not send back what
        // was just received.
        f.inserer(f.valeurs(serveur, {}, {{QStringLiteral("etat_sync"), QStringLiteral("ok")}}));
        return;
    }
    // A change or a deletion not sent yet keeps its values.
    if (trouve->enAttente) return;
    QVariantMap champs;
    // A column the local table does not have is passed over, so a list longer than the table does
    // no harm.
    for (const QString& c : repris)
        if (f.aColonne(c) && (absentesVides || serveur.contains(c))) champs.insert(c, serveur.value(c));
    champs.insert(QStringLiteral("etat_sync"), QStringLiteral("ok"));
    f.mettreAJour(trouve->id, champs);
}

void fusionner(const QVariantList& lignes)
{
    // The renter stays as the contracts here left him.
    static const QStringList repris = {"code", "designation", "categorie", "type_tarification", "prix_unitaire",
                                       "caution_defaut", "devise", "etat", "status"};
    // One transaction and one FusionLignes cover the whole list. An exception from a row is not
    // caught here; it ends the loop and recevoirLignes turns it into a failed result.
    DatabaseService::instance().transaction([&](Transaction& t) {
        FusionLignes f(t.db(), table);
        for (const QVariant& v : lignes) fusionnerLigne(f, v.toMap(), repris, false);
    });
}

// Without a merchant or a branch the request is not sent. The branch goes in the field id_suc
// here, while the export's script takes idsuc.
QCoro::Task<Resultat> importer()
{
    const QString idm = pref("idm");
    const QString suc = pref("idsuc");
    if (idm.isEmpty() || suc.isEmpty()) co_return Resultat{false, QStringLiteral("ID utilisateur ou succursale manquant !")};
    const ChampsFormulaire champs = champsDe("idm", idm, "id_suc", suc);
    Resultat r = co_await recevoirLignes(QStringLiteral("/zolt/mob/recuperer_loc_items.php"), champs, &fusionner,
                                         QStringLiteral("Articles de location importés avec succès !"));
    co_return r;
}
}
