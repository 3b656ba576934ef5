/*
 * Manages the goods a merchant rents out in the local database, from their entry to their rental,
 * monthly payments, late fees and release, and uploads the pending ones. A good's own row tells
 * whether it is rented: client reads "no" when it is free and holds the customer's name otherwise.
 * etat combines that row with the latest clients record found by locations, and dialoguePour turns
 * the result into the next step. Operations that record money take their receipt number and key
 * from numeros, write their rows in one transaction, then call signaler.
 */
#include "location/biens_location.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/cle_horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/envoi_par_lots.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/schema/colonnes_sync.h"
#include "services/schema/tables_v23.h"
#include "services/schema/version_v75.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <cmath>
#include <stdexcept>
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt::biens_location {

namespace {
// The units of a rent-out: a whole count of hours, days, months or years.
const nombres::ReglesSaisie reglesUnites{.decimales = 0, .maximum = 1e6};

// A preference stored as empty text counts as missing and gives the fallback.
QString pref(const char* cle, const QString& repli = {})
{
    const QString v = prefs().texte(QString::fromLatin1(cle));
    return v.isEmpty() ? repli : v;
}

QString texte(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }

// "13 : 05" reads 13 and 5; an unreadable part reads 0.
QTime lireHeure(const QString& t)
{
    const QStringList p = t.split(QLatin1Char(':'));
    const auto partie = [&p](int i) { return i < p.size() ? p.at(i).trimmed().toInt() : 0; };
    return QTime(partie(0), partie(1));
}

// A good's price in its currency's cents and its TVA rate, a percentage; an empty field reads 0.
nombres::Saisie prixSaisi(const Saisie& s) { return nombres::lireSaisieMontant(s.prix, s.devise, {.videVautZero = true}); }
nombres::Saisie tvaSaisie(const Saisie& s) { return nombres::lireSaisie(s.tva, {.maximum = 100, .videVautZero = true}); }

// The columns a user can edit, shared by ajouter and modifier. It takes the parsed values without
// looking at their errors, so refusSaisie has to accept the input first.
QVariantMap champsSaisis(const Saisie& s)
{
    return {{QStringLiteral("nom"), s.nom},
            {QStringLiteral("prix"), prixSaisi(s).valeur},
            {QStringLiteral("tva"), tvaSaisie(s).valeur},
            {QStringLiteral("categorie"), s.categorie},
            {QStringLiteral("devise"), s.devise},
            {QStringLiteral("frequence"), s.frequence}};
}
}

const QStringList& devises()
{
    static const QStringList l = {"USD", "FC", "FCFA", "EURO"};
    return l;
}

// etat and dialoguePour compare a stored frequency with these exact texts, accent included, so a
// change of spelling has to be made there too.
const QStringList& frequences()
{
    static const QStringList l = {"Heure", "Jour", "Mois", QStringLiteral("Année")};
    return l;
}

// Creates biens and paiementloyer where they are missing. Each table has its own try block, so a
// failure on one is logged and the other is still handled.
void verifierTables()
{
    auto& db = DatabaseService::instance();
    for (const auto& t : schema::tablesV23()) {
        const QString nom = QString::fromLatin1(t.nom);
        if (nom != QLatin1String("biens") && nom != QLatin1String("paiementloyer")) continue;
        try {
            if (!db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"), {nom}).isEmpty()) {
                journal(QStringLiteral("La table '%1' existe déjà.").arg(nom));
                continue;
            }
            db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(nom, t.definition()));
            // Comes after the creation, since it alters the new table; the column cache is emptied
            // next so that no list read earlier outlives the change.
            appliquerColonnesSync(db.db(), nom, VarianteColonnesSync::tablesALaDemande());
            DatabaseService::viderCacheColonnes();
            // A table made here gets the indexes its writes look rows up by.
            index_ecriture::creer(db.db(), nom);
            journal(QStringLiteral("La table '%1' a été créée avec succès.").arg(nom));
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur lors de la création de la table '%1': ").arg(nom) + QString::fromUtf8(e.what()));
        }
    }
}

// Gives the table a devise column if it lacks one, then fills the rows without a currency with the
// merchant's own, or USD when no preference is set. Rows that have a currency are left alone, so a
// second run changes nothing. The table name goes into the SQL text because SQLite binds values,
// not names.
void miseAJourDevise(const QString& table)
{
    auto& db = DatabaseService::instance();
    const QString devise = pref("devise", QStringLiteral("USD"));
    try {
        bool present = false;
        for (const auto& c : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            if (c.value(QStringLiteral("name")).toString() == QLatin1String("devise")) present = true;
        if (!present) {
            db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN devise TEXT;").arg(table));
            DatabaseService::viderCacheColonnes();
            journal(QStringLiteral("✅ Colonne 'devise' ajoutée à la table ") + table);
        }
        // Runs even when the column was already there, to catch rows saved with a null or empty
        // currency.
        const int n = db.update(table, {{QStringLiteral("devise"), devise}}, QStringLiteral("devise IS NULL OR devise = ''"));
        if (!present) journal(QStringLiteral("✅ Tous les enregistrements mis à jour avec la devise: ") + devise);
        else if (n == 0) journal(QStringLiteral("ℹ️ Tous les enregistrements ont déjà une devise"));
        else journal(QStringLiteral("✅ %1 enregistrement(s) mis à jour avec la devise: ").arg(n) + devise);
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur lors de la mise à jour de la table %1 : ").arg(table) + QString::fromUtf8(e.what()));
    }
}

// A null status counts as '0', so goods that were given no status are listed too. compter repeats
// this condition; the two must change together or the count will differ from the list.
Lignes charger(const QString& idm, const QString& suc)
{
    return DatabaseService::instance().rawQuery(QStringLiteral("SELECT * FROM biens WHERE idm = ? AND id_suc = ? AND COALESCE(status, '0') <> '1' ORDER BY id"),
                                                {idm, suc});
}

// COUNT without GROUP BY returns one row even when no good matches, so first() has a row to read.
int compter(const QString& idm, const QString& suc)
{
    return DatabaseService::instance()
        .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM biens WHERE idm = ? AND id_suc = ? AND COALESCE(status, '0') <> '1'"), {idm, suc})
        .first()
        .value(QStringLiteral("n"))
        .toInt();
}

// Ignores case, keeps the order of the list and looks for the text anywhere in the name, category
// or client. An empty search gives the list back whole.
QVariantList filtrer(const QVariantList& biens, const QString& recherche)
{
    const QString t = recherche.toLower();
    if (t.isEmpty()) return biens;
    QVariantList r;
    for (const QVariant& v : biens) {
        const QVariantMap b = v.toMap();
        if (texte(b, "nom").toLower().contains(t) || texte(b, "categorie").toLower().contains(t) || texte(b, "client").toLower().contains(t))
            r.append(v);
    }
    return r;
}

// Maps a good's key to its latest clients record; a good that was not rented yet has no entry.
// 1200 keys take three reads of 500, 500 and 200, and an empty list takes none, so the IN list is
// not built empty.
QHash<QString, QVariantMap> locations(const QStringList& ius)
{
    QHash<QString, QVariantMap> r;
    auto& db = DatabaseService::instance();
    // One read per chunk under SQLite's parameter limit; the latest record (largest id) of a
    // good is its rental, an older one belongs to a rental already closed.
    for (qsizetype debut = 0; debut < ius.size(); debut += 500) {
        QStringList marques;
        QVariantList args;
        for (const QString& iu : ius.mid(debut, 500)) {
            marques << QStringLiteral("?");
            args << iu;
        }
        // The inner query finds the largest id of each good, the outer one fetches those records
        // whole.
        const QString sql = QStringLiteral("SELECT * FROM clients WHERE id IN (SELECT MAX(id) FROM clients WHERE iutable IN (%1) GROUP BY iutable)")
                                .arg(marques.join(QLatin1Char(',')));
        for (const auto& c : db.rawQuery(sql, args)) r.insert(texte(c, "iutable"), c);
    }
    return r;
}

// Tells whether a good is free, rented or overdue, and by how many whole units. Overdue exists for
// hourly and daily rentals; any other frequency stays loue whatever the date. A rented good whose
// record is missing, or whose end date cannot be read, also stays loue, with avecLocation telling
// the two apart.
Etat etat(const QVariantMap& bien, const std::optional<QVariantMap>& location, const QDateTime& maintenant)
{
    Etat e;
    if (texte(bien, "client") == QLatin1String("no")) return e;
    e.nature = Etat::loue;
    e.avecLocation = location.has_value();
    if (!location) return e;
    const QString frequence = texte(*location, "frequence");
    const QDate jour = QDate::fromString(texte(*location, "date_fin"), QStringLiteral("yyyy-MM-dd"));
    if (!jour.isValid()) return e;
    if (frequence == QLatin1String("Heure")) {
        // An hour out of range, such as 25:00, makes an invalid QTime, which QDateTime replaces
        // with midnight.
        const QDateTime fin(jour, lireHeure(texte(*location, "heure_fin")));
        if (maintenant > fin) {
            e.nature = Etat::depasse;
            // Whole hours, rounded down: an end at 14:00 seen at 16:50 gives 2, and seen at 14:30
            // gives 0 although the good is already overdue. reglerRetard bills such a 0 as one
            // unit.
            e.retard = fin.secsTo(maintenant) / 3600;
        }
    } else if (frequence == QLatin1String("Jour")) {
        // Days are counted from midnight at the start of the end date, without reading heure_fin:
        // for an end on the 10th, the 12th at 08:00 gives 2.
        const QDateTime fin(jour, QTime(0, 0));
        if (maintenant > fin) {
            e.nature = Etat::depasse;
            e.retard = fin.secsTo(maintenant) / (24 * 3600);
        }
    }
    return e;
}

// The order of the tests matters: an overdue hourly good must reach depasse before its frequency
// would send it to cloturer. A rented good without a clients record goes to louer, as there is no
// rental to close or settle. The frequency comes from the good here, while etat reads the one
// saved with the rental.
Dialogue dialoguePour(const QVariantMap& bien, const Etat& e)
{
    if (e.nature == Etat::libre || !e.avecLocation) return Dialogue::louer;
    if (e.nature == Etat::depasse) return Dialogue::depasse;
    const QString f = texte(bien, "frequence");
    if (f == QLatin1String("Heure") || f == QLatin1String("Jour")) return Dialogue::cloturer;
    if (f == QLatin1String("Mois") || f == QStringLiteral("Année")) return Dialogue::paiementMensuel;
    return Dialogue::aucun;
}

// Gives the first error, price before TVA; nothing means that champsSaisis can be used.
std::optional<QString> refusSaisie(const Saisie& s)
{
    if (const nombres::Saisie p = prixSaisi(s); !p) return QStringLiteral("Prix : ") + p.erreur;
    if (const nombres::Saisie t = tvaSaisie(s); !t) return QStringLiteral("TVA : ") + t.erreur;
    return std::nullopt;
}

// Returns the reason for a refusal, or nothing once the good is saved. The name is looked up among
// the branch's goods whatever their status, so a good taken out by supprimer still holds its name.
std::optional<QString> ajouter(const Saisie& s, const QString& idm, const QString& suc)
{
    if (const auto refus = refusSaisie(s)) return refus;
    auto& db = DatabaseService::instance();
    if (!db.rawQuery(QStringLiteral("SELECT 1 FROM biens WHERE nom = ? AND idm = ? AND id_suc = ? LIMIT 1"), {s.nom, idm, suc}).isEmpty())
        return QStringLiteral("\"%1\" existe déjà.").arg(s.nom);
    QVariantMap ligne = champsSaisis(s);
    ligne.insert({{QStringLiteral("idm"), idm},
                  {QStringLiteral("id_suc"), suc},
                  {QStringLiteral("composition"), QString()},
                  {QStringLiteral("valeur"), 0.0},
                  // The creation second and a random suffix: two goods of one second never share
                  // the key their rentals, payments and receipts point to.
                  {QStringLiteral("iu"), CleHorloge::maintenant().cle(QString())}});
    db.insert(QStringLiteral("biens"), ligne, Conflit::Remplacer);
    return std::nullopt;
}

// Writes the editable columns alone: the key, the client and the rental dates stay, so editing a
// rented good does not end its rental. An id that matches no row changes nothing and is not
// reported as a refusal.
std::optional<QString> modifier(qint64 id, const Saisie& s)
{
    if (const auto refus = refusSaisie(s)) return refus;
    DatabaseService::instance().update(QStringLiteral("biens"), champsSaisis(s), QStringLiteral("id = ?"), {id});
    return std::nullopt;
}

// The row is marked instead of erased, so the sales, payments and rentals that carry its key still
// have a good to point to. The role must read exactly "Admin"; otherwise nothing is written.
std::optional<QString> supprimer(qint64 id, const QString& role)
{
    if (role != QLatin1String("Admin"))
        return QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer.");
    DatabaseService::instance().update(QStringLiteral("biens"), {{QStringLiteral("status"), 1}, {QStringLiteral("etat"), QStringLiteral("no")}},
                                       QStringLiteral("id = ?"), {id});
    return std::nullopt;
}

// Uploads the waiting goods of the merchant's branch and returns the outcome with a text for the
// user. Database errors become such a text here; other exceptions travel on to the awaiting
// caller.
QCoro::Task<Envoi> envoyer()
{
    const QString idm = pref("idm"), suc = pref("idsuc");
    co_await DatabaseService::instance().init();
    // Only the goods waiting to go up, within the table's turn of the uploads: a good this device
    // did not change since it took the server's copy, sent again, would put that older copy back
    // over another device's later change. Those the server took are marked sent, unless changed
    // meanwhile (that change goes with the next upload).
    EnvoiEnAttente envoi;
    envoi.table = QStringLiteral("biens");
    envoi.condition = QStringLiteral("idm = ? AND id_suc = ?");
    envoi.arguments = {idm, suc};
    ResultatEnAttente r;
    try {
        // The callback sends one set of rows and answers with an empty text when the server took
        // them, or with the reason when it did not.
        r = co_await envoyerEnAttente(envoi, [idm, suc](const Lignes& lignes) -> QCoro::Task<QString> {
            QJsonArray a;
            for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
            const QString json = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
            const ChampsFormulaire champs = champsDe("biens", json, "idm", idm, "idsuc", suc);
            const ReponseApi rep = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/sync_biens.php"), champs, std::chrono::seconds(10));
            // Three separate failures are told apart in turn: a request that did not succeed, an
            // HTTP status other than 200, and a server that answered but did not accept the goods.
            if (!rep.ok) co_return rep.erreur;
            if (rep.statutHttp != 200) co_return QStringLiteral("Erreur serveur : ") + QString::number(rep.statutHttp);
            if (rep.succes()) co_return QString();
            const QString m = rep.message();
            co_return m.isEmpty() ? QStringLiteral("Les biens n'ont pas été pris par le serveur.") : m;
        });
    } catch (const SqliteErreur& e) {
        co_return Envoi{false, messageEchecBase(e, QStringLiteral("Les biens restent à envoyer."))};
    }
    // Tested before the refusal: with nothing to send there is no refusal either, and the result
    // would otherwise read as a success.
    if (r.lignes == 0) co_return Envoi{false, QStringLiteral("Aucune donnée à synchroniser !")};
    if (!r.refus.isEmpty()) co_return Envoi{false, r.refus};
    co_return Envoi{true, QStringLiteral("Biens synchronisés en ligne avec succès !")};
}
}

namespace zolt::biens_location {

namespace {
// The columns of a good that describe its current rental. libre sets them all to "no", the word
// etat looks for in client to call a good free.
const QStringList colonnesLocation = {"client", "date_debut", "heure_debut", "date_fin", "heure_fin"};

// A receipt number can sit in any of the three tables: louer writes it to ventes or journaliers,
// payerMois to ventes and paiementloyer. The search stays within one merchant and branch, so two
// branches may hold the same number.
bool factureTenue(const QString& facture, const Contexte& c)
{
    auto& db = DatabaseService::instance();
    for (const char* sql : {"SELECT 1 FROM ventes WHERE facture = ? AND idm = ? AND id_suc = ? LIMIT 1",
                            "SELECT 1 FROM journaliers WHERE facture = ? AND idm = ? AND id_suc = ? LIMIT 1",
                            "SELECT 1 FROM paiementloyer WHERE facture = ? AND idm = ? AND id_suc = ? LIMIT 1"})
        if (!db.rawQuery(QString::fromLatin1(sql), {facture, c.idm, c.suc}).isEmpty()) return true;
    return false;
}

// The part of a sale that rentals, monthly payments and late fees share; each caller adds the
// client, quantity, prices and payment mode. barcode carries the good's key, whereas iu is the new
// key of the sale itself.
QVariantMap venteDe(const QVariantMap& bien, const Numeros& n, const Contexte& c)
{
    return {{QStringLiteral("nature"), QStringLiteral("BIEN")},
            {QStringLiteral("status"), 0},
            {QStringLiteral("tot_pa"), 0.0},
            {QStringLiteral("produit"), texte(bien, "nom")},
            {QStringLiteral("id_produit"), texte(bien, "id")},
            {QStringLiteral("id_categorie"), texte(bien, "categorie")},
            {QStringLiteral("barcode"), texte(bien, "iu")},
            {QStringLiteral("facture"), n.facture},
            {QStringLiteral("date_operation"), n.jour},
            {QStringLiteral("mois"), n.mois},
            {QStringLiteral("annee"), n.annee},
            {QStringLiteral("user"), c.nom},
            {QStringLiteral("id_user"), c.email},
            {QStringLiteral("idm"), c.idm},
            {QStringLiteral("id_suc"), c.suc},
            {QStringLiteral("iu"), n.iu}};
}

QVariantMap libre()
{
    QVariantMap m;
    for (const QString& col : colonnesLocation) m.insert(col, QStringLiteral("no"));
    return m;
}

// To be called after the transaction has returned: if it throws, this call is skipped and no
// rolled back write is announced.
void signaler(std::initializer_list<const char*> tables)
{
    for (const char* t : tables) AutoSyncService::instance().notifyWrite(QString::fromLatin1(t));
}
}

// payerMois recognises a month already paid by its exact text, so changing a spelling here would
// hide the payments saved under the old one.
const QStringList& mois()
{
    static const QStringList l = {"Janvier", "Fevrier", "Mars", "Avril", "Mai", "Juin", "Juillet", "Aout", "Septembre", "Octobre", "Novembre", "Decembre"};
    return l;
}

// Picks a receipt number that the branch does not use yet, with the key and dates that go with it.
// Nothing is reserved: the number counts as taken once the caller has saved a row that
// factureTenue reads.
Numeros numeros(const Contexte& c)
{
    const CleHorloge h = CleHorloge::maintenant();
    int k = 0;
    while (factureTenue(QStringLiteral("FS") + h.horodatage(k), c)) ++k;
    // The same k shifts the number, the key and the date so that they agree. With two numbers
    // taken k is 2, and a sale made at 23:59:59 is dated the next day.
    const QDateTime quand = h.instant().addSecs(k);
    return {h.cle(QString(), k), QStringLiteral("FS") + h.horodatage(k), quand.toString(QStringLiteral("yyyy-MM-dd")), quand.toString(QStringLiteral("MM")),
            quand.toString(QStringLiteral("yyyy"))};
}

// TVA is added on top of the price: 3 units at 20 with a rate of 16 give 9.6 of TVA and a total of
// 69.6. A zero or negative rate adds nothing.
Calcul calculer(const QVariantMap& bien, const QString& unites)
{
    Calcul r;
    // Units that are no whole count show no total; renting them out refuses them.
    r.unites = nombres::lireSaisie(unites, reglesUnites).valeur;
    const double prix = nombres::lireMontant(bien.value(QStringLiteral("prix")));
    const double tva = nombres::lireMontant(bien.value(QStringLiteral("tva")));
    r.tva = tva > 0 ? prix * r.unites * tva / 100 : 0;
    r.total = prix * r.unites + r.tva;
    return r;
}

// The start hour, not the frequency, decides what a unit is. With an hour, 5 units from the 10th
// at 22:00 end on the 11th at 03:00; without one, they are days and end on the 15th at 23:59.
// Units that are no whole number count as 0.
Fin finLocation(const QString& dateDebut, const QString& heureDebut, const QString& unites, const Fin& precedente)
{
    const QStringList p = dateDebut.split(QLatin1Char('-'));
    // Without a date in three parts the previous end is handed back, and false says that it was
    // not computed.
    if (dateDebut.isEmpty() || p.size() != 3) return {precedente.date, precedente.heure, false};
    const QDate jour(p.at(0).trimmed().toInt(), p.at(1).trimmed().toInt(), p.at(2).trimmed().toInt());
    const int n = unites.trimmed().toInt();
    const QStringList h = heureDebut.split(QLatin1Char(':'));
    if (!heureDebut.isEmpty() && h.size() == 2) {
        const QDateTime fin = QDateTime(jour, QTime(h.at(0).trimmed().toInt(), h.at(1).trimmed().toInt())).addSecs(qint64(n) * 3600);
        return {fin.toString(QStringLiteral("yyyy-MM-dd")), fin.toString(QStringLiteral("HH:mm")), true};
    }
    return {jour.addDays(n).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("23:59"), true};
}

// Rents a good out: checks the input, works out the amount and the end, then saves the customer's
// record, the money row and the good's rental columns. Refused input throws before anything is
// written. precedente is the end to keep when the start date cannot be read.
Location louer(const QVariantMap& bien, const SaisieLocation& s, const Fin& precedente, const Contexte& c)
{
    if (s.client.isEmpty() || s.telephone.isEmpty()) throw std::runtime_error("Veuillez remplir tous les champs obligatoires.");
    if (s.unites.trimmed().isEmpty()) throw std::runtime_error("le nombre d'unités doit être un nombre entier");
    const nombres::Saisie unitesLues = nombres::lireSaisie(s.unites, reglesUnites);
    if (!unitesLues) throw std::runtime_error((QStringLiteral("Nombre d'unités : ") + unitesLues.erreur).toStdString());
    const QString devise = texte(bien, "devise");
    const nombres::Saisie payeLu = nombres::lireSaisieMontant(s.montant, devise, {.videVautZero = true});
    if (!payeLu) throw std::runtime_error((QStringLiteral("Montant : ") + payeLu.erreur).toStdString());
    const nombres::Saisie garantieLue = nombres::lireSaisieMontant(s.valeurGarantie, devise, {.videVautZero = true});
    // An unreadable guarantee matters only when one is taken; otherwise the record gets 0 whatever
    // the field holds.
    if (s.garantie && !garantieLue) throw std::runtime_error((QStringLiteral("Valeur de la garantie : ") + garantieLue.erreur).toStdString());
    const int unites = int(unitesLues.valeur);
    const Calcul calc = calculer(bien, s.unites);
    const double paye = payeLu.valeur;
    // Decides where the money goes. For a total of 69.6 with 50 paid, the record keeps 69.6, 50
    // and 19.6 still due, and journaliers gets the 50. When the total is covered, the record's
    // three amounts are 0 and a sale is written to ventes instead.
    const bool partiel = nombres::depasse(calc.total, paye);
    Location r;
    r.fin = finLocation(s.dateDebut, s.heureDebut, s.unites, precedente);
    const Numeros n = numeros(c);
    r.facture = n.facture;
    // iutable holds the good's key, by which locations finds this record again; iu is the key of
    // the rental itself.
    QVariantMap fiche{{QStringLiteral("client"), s.client},
                      {QStringLiteral("tel"), s.telephone},
                      {QStringLiteral("email"), QString()},
                      {QStringLiteral("date_debut"), s.dateDebut},
                      {QStringLiteral("date_depot"), s.dateDebut},
                      {QStringLiteral("date_fin"), r.fin.date},
                      {QStringLiteral("date_retrait"), r.fin.date},
                      {QStringLiteral("heure_debut"), s.heureDebut},
                      {QStringLiteral("heure_fin"), r.fin.heure},
                      {QStringLiteral("montant"), partiel ? calc.total : 0.0},
                      {QStringLiteral("montant_paye"), partiel ? paye : 0.0},
                      {QStringLiteral("montant_restant"), partiel ? calc.total - paye : 0.0},
                      {QStringLiteral("iu"), n.iu},
                      {QStringLiteral("frequence"), texte(bien, "frequence")},
                      {QStringLiteral("iutable"), texte(bien, "iu")},
                      {QStringLiteral("status"), QStringLiteral("0")},
                      {QStringLiteral("bien"), texte(bien, "nom")},
                      {QStringLiteral("idm"), c.idm},
                      {QStringLiteral("id_suc"), c.suc},
                      {QStringLiteral("numero_ticket"), n.facture},
                      {QStringLiteral("prix_loyer"), nombres::lireMontant(bien.value(QStringLiteral("prix")))},
                      {QStringLiteral("garantie"), s.garantie ? garantieLue.valeur : 0.0},
                      {QStringLiteral("nature_garantie"), s.natureGarantie.isEmpty() ? QStringLiteral("inconnu") : s.natureGarantie},
                      {QStringLiteral("description_garantie"), s.descriptionGarantie}};
    const QVariant id = bien.value(QStringLiteral("id"));
    auto& db = DatabaseService::instance();
    // The record, its money row and the good's columns stand or fall together.
    db.transaction([&](Transaction& t) {
        t.insert(QStringLiteral("clients"), fiche, Conflit::Remplacer);
        // With zero units the customer is attached to the good without an end or a money row. The
        // return leaves the lambda alone, so the transaction goes on to commit the record and this
        // update.
        if (unites <= 0) {
            t.update(QStringLiteral("biens"), {{QStringLiteral("client"), s.client}, {QStringLiteral("date_debut"), s.dateDebut}, {QStringLiteral("etat"), QStringLiteral("no")}},
                     QStringLiteral("id = ?"), {id});
            return;
        }
        if (partiel) {
            t.insert(QStringLiteral("journaliers"),
                     {{QStringLiteral("client"), s.client}, {QStringLiteral("date_operation"), n.jour}, {QStringLiteral("montant"), paye},
                      {QStringLiteral("facture"), n.facture}, {QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("iu"), n.iu},
                      {QStringLiteral("idm"), c.idm}, {QStringLiteral("id_suc"), c.suc}, {QStringLiteral("devise"), texte(bien, "devise")},
                      {QStringLiteral("iduser"), c.email}, {QStringLiteral("user"), c.nom}, {QStringLiteral("mode_paiement"), QStringLiteral("Cash")}},
                     Conflit::Remplacer);
        } else {
            QVariantMap v = venteDe(bien, n, c);
            const double prix = nombres::lireMontant(bien.value(QStringLiteral("prix")));
            // tot_pv leaves the TVA out, as it has its own column: 3 units at 20 with a rate of 16
            // save 60 and 9.6.
            v.insert({{QStringLiteral("client"), s.client}, {QStringLiteral("qte"), calc.unites}, {QStringLiteral("pa"), prix}, {QStringLiteral("pv"), prix},
                      {QStringLiteral("tot_pv"), prix * calc.unites}, {QStringLiteral("tva"), calc.tva}, {QStringLiteral("qte_vente"), calc.unites},
                      {QStringLiteral("mode_paiement"), QStringLiteral("Cash")}, {QStringLiteral("tel_client"), s.telephone},
                      {QStringLiteral("devise"), texte(bien, "devise")}});
            t.insert(QStringLiteral("ventes"), v);
        }
        // Putting the customer's name in client is what makes etat see the good as rented; the end
        // is the same as in the customer's record.
        t.update(QStringLiteral("biens"),
                 {{QStringLiteral("client"), s.client}, {QStringLiteral("date_debut"), s.dateDebut}, {QStringLiteral("heure_debut"), s.heureDebut},
                  {QStringLiteral("date_fin"), r.fin.date}, {QStringLiteral("heure_fin"), r.fin.heure}, {QStringLiteral("etat"), QStringLiteral("no")}},
                 QStringLiteral("id = ?"), {id});
    });
    // Names every table that could have been written, though a given rental fills at most one of
    // journaliers and ventes.
    signaler({"clients", "journaliers", "ventes", "biens"});
    // Zero units wrote no money row, so there is no receipt to give.
    r.recu = unites > 0;
    return r;
}

// Records the rent of one month as a sale and as a paiementloyer row, both under the same receipt
// number and key. Returns the reason for a refusal, or nothing once saved; facture may be null and
// is filled only on success.
std::optional<QString> payerMois(const QVariantMap& bien, const QString& montant, const QString& moisChoisi, const QString& annee, const Contexte& c,
                                 QString* facture)
{
    auto& db = DatabaseService::instance();
    // One payment per good and month: another good's payment of the same month is its own.
    if (!db.rawQuery(QStringLiteral("SELECT 1 FROM paiementloyer WHERE idm = ? AND id_suc = ? AND mois = ? AND annee = ? AND idbien = ? "
                                    "AND COALESCE(status, '0') = '0' LIMIT 1"),
                     {c.idm, c.suc, moisChoisi, annee, texte(bien, "iu")})
             .isEmpty())
        return QStringLiteral("Un paiement existe déjà pour ce mois et cette année.");
    const nombres::Saisie payeLu = nombres::lireSaisieMontant(montant, texte(bien, "devise"), {.videVautZero = true});
    if (!payeLu) return QStringLiteral("Montant : ") + payeLu.erreur;
    const Numeros n = numeros(c);
    const double prix = nombres::lireMontant(bien.value(QStringLiteral("prix")));
    const double tvaBien = nombres::lireMontant(bien.value(QStringLiteral("tva")));
    const double tva = tvaBien > 0 ? tvaBien * prix / 100 : 0;
    const double paye = payeLu.valeur;
    QVariantMap v = venteDe(bien, n, c);
    // The sale carries the sum received, as one unit, and not the rent due; the difference is kept
    // as the balance in the payment row.
    v.insert({{QStringLiteral("client"), texte(bien, "client")}, {QStringLiteral("qte"), 1}, {QStringLiteral("pa"), 0.0}, {QStringLiteral("pv"), paye},
              {QStringLiteral("tot_pv"), paye}, {QStringLiteral("tva"), tva}, {QStringLiteral("mode_paiement"), QStringLiteral("CASH")},
              {QStringLiteral("tel_client"), QStringLiteral(" ")}});
    // solde is rent plus TVA minus the sum received: for 100 with a rate of 16 and 90 paid, it is
    // 26. Paying 120 makes it -4.
    const QVariantMap p{{QStringLiteral("client"), texte(bien, "client")}, {QStringLiteral("frequence"), texte(bien, "frequence")},
                        {QStringLiteral("prix"), prix}, {QStringLiteral("tva"), tva}, {QStringLiteral("paye"), paye},
                        {QStringLiteral("solde"), prix + tva - paye}, {QStringLiteral("mois"), moisChoisi}, {QStringLiteral("annee"), annee},
                        {QStringLiteral("facture"), n.facture}, {QStringLiteral("date_operation"), n.jour}, {QStringLiteral("user"), c.nom},
                        {QStringLiteral("id_user"), c.email}, {QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("idm"), c.idm},
                        {QStringLiteral("id_suc"), c.suc}, {QStringLiteral("idbien"), texte(bien, "iu")}, {QStringLiteral("iu"), n.iu}};
    db.transaction([&](Transaction& t) {
        t.insert(QStringLiteral("ventes"), v);
        t.insert(QStringLiteral("paiementloyer"), p);
    });
    signaler({"ventes", "paiementloyer"});
    if (facture) *facture = n.facture;
    return std::nullopt;
}

// Frees the good by its row alone. The clients record stays, and the next rental gets a larger id,
// so locations then returns that one.
void liberer(const QVariantMap& bien)
{
    // By its key within its merchant: the index by merchant and key finds it.
    DatabaseService::instance().update(QStringLiteral("biens"), libre(), QStringLiteral("iu = ? AND idm = ?"), {texte(bien, "iu"), texte(bien, "idm")});
}

// Ends an overdue rental, collecting montant as a sale if there is something to collect. facture
// may be null, and is left untouched when the good is released without a sale.
void reglerRetard(const QVariantMap& bien, qint64 retard, double montant, const Contexte& c, QString* facture)
{
    auto& db = DatabaseService::instance();
    // Infinity or nan is no sum to collect: nothing is written, the good stays rented.
    if (!std::isfinite(montant)) throw std::invalid_argument("le montant n'est pas un nombre");
    // The finite check has to come first: nan is not <= 0 and would be saved as a sale, while
    // minus infinity would release the good.
    if (montant <= 0) {
        liberer(bien);
        return;
    }
    const Numeros n = numeros(c);
    QVariantMap v = venteDe(bien, n, c);
    // Late by less than one unit: one unit at the whole amount.
    const qint64 qte = retard > 0 ? retard : 1;
    // The amount is spread over the late units: 30 for 3 units gives a quantity of 3 at 10, and 30
    // with retard 0 gives 1 at 30. TVA is saved as 0.
    v.insert({{QStringLiteral("client"), texte(bien, "client")}, {QStringLiteral("qte"), qte}, {QStringLiteral("pa"), 0.0},
              {QStringLiteral("pv"), montant / double(qte)}, {QStringLiteral("tot_pv"), montant}, {QStringLiteral("tva"), 0.0},
              {QStringLiteral("mode_paiement"), QStringLiteral("CASH")}, {QStringLiteral("tel_client"), QString()}});
    QVariantMap libere = libre();
    libere.insert(QStringLiteral("etat"), QStringLiteral("no"));
    // The sale and the release go together: a failure leaves the good rented with no fee saved, so
    // the settlement can be tried again without billing twice.
    db.transaction([&](Transaction& t) {
        t.insert(QStringLiteral("ventes"), v);
        t.update(QStringLiteral("biens"), libere, QStringLiteral("iu = ? AND idm = ?"), {texte(bien, "iu"), texte(bien, "idm")});
    });
    signaler({"ventes", "biens"});
    if (facture) *facture = n.facture;
}
}
