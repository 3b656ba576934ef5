// The roads that write rows received from the server, as their users and the program start them:
// the three imports of the server's data (the first sign-in's, « Importer » of the synchronisation
// screen, the profile's), the online mode's mirror, the references of the sign-in, and each
// screen's download of its own rows. Another device sent each row, its flag still "no" as that
// device left it; a run also meets a row this device received earlier and the server changed
// since.
#include "route_ecriture.h"
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/zones_abonnes_screen.h"
#include "catalogue/produits_screen.h"
#include "change/change_services.h"
#include "change/devises.h"
#include "change/journal_caisse.h"
#include "clients/formule.h"
#include "clients/paiement_abonne.h"
#include "comptes/amorcage_references.h"
#include "ecole/apprenants_reseau_backend.h"
#include "ecole/apprenants_reseau_screen.h"
#include "epargne_carte/epargne_carte_service.h"
#include "location/location_contrats.h"
#include "location/location_items.h"
#include "mobile_money/resaux.h"
#include "pilotage_ecrans.h"
#include "personnel/personnel_service.h"
#include "personnel/presences_service.h"
#include "profil/dialogue_import_periode.h"
#include "restaurant/echange_tables.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "serveur_des_autres.h"
#include "services/auto_sync_service.h"
#include "services/caisse_change_service.h"
#include "services/mirror_service.h"
#include "taxes/contribuables_taxes_screen.h"
#include "taxes/outils_taxes.h"
#include "transport/passagers.h"
#include "transport/registres_transport.h"
#include "ventes/import_export_ventes.h"
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <memory>

namespace zolt::test::ecritures {

namespace {

using Autres = std::shared_ptr<ServeurDesAutres>;

// A row another device sent for run `k`, as the server holds it: its sender's flag with it.
QJsonObject envoyee(const Banc& b, const QString& iu, QJsonObject champs = {})
{
    // Each default goes in only when the caller has not set that column, so a case overrides one
    // by naming it: {"status", "1"} stays "1", and a seat's {"etat", "Disponible"} is not replaced
    // by "no". A caller that leaves out the date gets 2026-12-18, which lies inside the December
    // periods the roads below ask for.
    for (const auto& [cle, valeur] : {std::pair<const char*, QString>{"iu", iu}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"},
                                      {"etat", "no"}, {"date_operation", "2026-12-18"}})
        if (!champs.contains(QString::fromLatin1(cle))) champs.insert(QString::fromLatin1(cle), valeur);
    return champs;
}

// A row this device received earlier, written as sent.
void dejaRecue(Banc& b, const QString& table, const QString& iu, const QVariantMap& champs = {})
{
    QVariantMap tout = champs;
    tout.insert({{"iu", iu}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}});
    // The sent flag goes under the column the registry names for this table, or under "etat" when
    // it names none. A table whose `etat` is a business state can therefore keep the state given
    // in `champs`. The flag "ok" marks the row as one that is not waiting to go up.
    tout.insert(SyncRegistry::drapeauDe(table).value_or(QStringLiteral("etat")), QStringLiteral("ok"));
    // Only columns the table really has are kept, so callers may pass one common set of fields to
    // tables of different shapes, such as a table without id_suc. If the columns cannot be read
    // the set is empty and the INSERT below would name no column at all.
    const QSet<QString> colonnes = DatabaseService::colonnesDe(b.db, table).value_or(QSet<QString>());
    QVariantMap v;
    for (auto it = tout.cbegin(); it != tout.cend(); ++it)
        if (colonnes.contains(it.key())) v.insert(it.key(), it.value());
    // A QVariantMap iterates in key order and values() follows that same order, so the nth column
    // name, the nth mark and the nth bound value belong together. Table and column names cannot be
    // bound in SQL, which is why they go through identifiant() while the values are passed apart.
    QStringList cols, marques;
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        cols << identifiant(it.key());
        marques << QStringLiteral("?");
    }
    b.db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(identifiant(table), cols.join(','), marques.join(',')), v.values());
}

// A row of this device as it stood before the server's copy `serveur` changed: its key columns
// (its barcode, for a product found by it) as the server's, every other column it carries another
// value, a name "Ici …", a number more, the other status.
QVariantMap differente(const QJsonObject& serveur, bool parCodeBarre = false)
{
    // Builds the local "before" state from the server's own fields, so a column added to a case is
    // made to differ without further work. For example {"client": "Neuf", "montant": 4} gives
    // {"client": "Ici Neuf", "montant": 104}. An import that leaves the row alone then shows up,
    // because the old values are still there.
    QVariantMap l;
    for (auto it = serveur.constBegin(); it != serveur.constEnd(); ++it) {
        const QString c = it.key();
        // These columns are left out of the result. The key, merchant and branch come from
        // dejaRecue(), which also sets the sent flag, and the date is not set, so the inserted row
        // takes the table's own default for it.
        if (c == QLatin1String("iu") || c == QLatin1String("idm") || c == QLatin1String("id_suc") || c == QLatin1String("etat") ||
            c == QLatin1String("date_operation"))
            continue;
        // When the road finds its product by barcode, altering the code would make the row
        // impossible to match and the import would see a new product instead. Without
        // `parCodeBarre` the barcode is a column like the others and becomes "Ici …".
        if (c == QLatin1String("barcode") && parCodeBarre) {
            l.insert(c, it.value().toString());
        } else if (c == QLatin1String("status")) {
            // The status is text with two values here: "1" gives "0", and whatever else is found,
            // a missing text included, gives "1".
            l.insert(c, it.value().toString() == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
        } else if (c == QLatin1String("qte") && parCodeBarre) {
            // A product's stock follows its journal: not a column a user changes.
        } else if (it.value().isDouble()) {
            // A JSON number answers isDouble() whether it was written as an integer or not, so 5
            // becomes 105. Adding a fixed amount makes zero differ too, which multiplying would
            // not.
            l.insert(c, it.value().toDouble() + 100);
        } else {
            // The prefix is added even to an empty text, so a field such as an empty reference
            // still differs from the server's. A value that is neither number nor text reads as
            // empty and gives the prefix alone.
            l.insert(c, QStringLiteral("Ici ") + it.value().toString());
        }
    }
    return l;
}

// The rows of the key, found through an index of the table that leads with it, else through its
// key index of merchant, branch and key (the merchant's other rows are many).
int nombreDe(Banc& b, const QString& table, const QString& iu)
{
    // Tells whether some index of the table has `iu` as its first column, in which case the key
    // alone is enough to reach the row. The tables are indexed differently, so the query is chosen
    // from the schema at run time rather than assumed.
    bool parCle = false;
    for (const QVariantMap& i : b.db.query(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"partial\" = 0"), {table}))
        parCle = parCle || b.db.scalaire(QStringLiteral("SELECT name FROM pragma_index_info(?) WHERE seqno = 0"), {i.value("name")}).toString() == QLatin1String("iu");
    const bool aSuc = DatabaseService::colonnesDe(b.db, table).value_or(QSet<QString>()).contains(QStringLiteral("id_suc"));
    // The unary plus in "+idm" keeps SQLite from using an index on the merchant for that term, so
    // it goes through the key index instead of walking the merchant's many rows. In this first
    // form the branch is not part of the condition: a copy of the row filed under another branch
    // is counted too.
    const QString ou = parCle ? QStringLiteral("iu = ? AND +idm = ?") : aSuc ? QStringLiteral("iu = ? AND idm = ? AND id_suc = ?") : QStringLiteral("iu = ? AND idm = ?");
    // The bound values must follow the marks of the condition chosen above. The branch is added
    // only for the form that has a third mark; one value too many or too few would not match the
    // statement.
    QVariantList args{iu, b.idm};
    if (!parCle && aSuc) args << b.idsuc;
    // The count separates the cases the callers care about: 0 means the row never arrived, 1 that
    // it is there once, 2 or more that a row already held was inserted again instead of being
    // updated.
    return b.db.scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(identifiant(table), ou), args).toInt();
}

// Customers, expenses and products of the branch that no road touches.
void semerBranche(Banc& b, int debut, int n)
{
    // The first list holds constant values, the second SQL expressions computed for each row from
    // its number i, hence the quotes inside the strings. Keys read "PRA12", "CLA12" and "DEA12",
    // while the rows the roads handle have N or V after their prefix, so no import can match a
    // seeded row. Their flag "ok" keeps them out of what waits to go up.
    b.semer("produits", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"nature", "Produit"}, {"qte", 4.0}, {"pa", 1.0}, {"pv", 2.0}},
            {{"produit", "'Article ' || i"}, {"barcode", "'AR' || i"}, {"iu", "'PRA' || i"}});
    b.semer("clients", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}},
            {{"client", "'Client ' || i"}, {"iu", "'CLA' || i"}});
    b.semer("depenses", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"montant", 3.0}, {"devise", "USD"},
                                   {"date_operation", "2026-12-18"}},
            {{"iu", "'DEA' || i"}, {"motif", "'Achat ' || i"}});
}

// ---- The imports of the server's data ------------------------------------------------------------

// What other devices sent for run k, by table: a new row and one this device holds already (the
// server's copy since changed), of the tables every sector imports and those of the sector.
QList<std::pair<QString, QList<QJsonObject>>> lignesAImporter(Banc& b, int k, const QString& secteur)
{
    // Run 1 gives the suffixes "N1" for the new row and "V1" for the one already held, so the
    // products are "PRN1" and "PRV1". Changing the suffix with k keeps a run from meeting rows
    // that an earlier run left behind.
    const QString n = QStringLiteral("N%1").arg(k), v = QStringLiteral("V%1").arg(k);
    // In each table's list the new row comes first and the known one last: avantImport() takes
    // last() as the row to place on the device beforehand. The result depends only on the bench, k
    // and the sector, because it is built again after the import to know what to look for; a
    // random or time-based value here would break that comparison.
    QList<std::pair<QString, QList<QJsonObject>>> r = {
        {"produits", {envoyee(b, "PR" + n, {{"produit", "Neuf " + n}, {"barcode", "BCN" + QString::number(k)}, {"qte", 5}, {"nature", "Produit"}}),
                      envoyee(b, "PR" + v, {{"produit", "Connu " + v}, {"barcode", "BCV" + QString::number(k)}, {"qte", 6}, {"nature", "Produit"}})}},
        {"clients", {envoyee(b, "CL" + n, {{"client", "Neuf " + n}}), envoyee(b, "CL" + v, {{"client", "Changé " + v}})}},
        {"depenses", {envoyee(b, "DE" + n, {{"motif", "Carburant"}, {"montant", 5}}), envoyee(b, "DE" + v, {{"motif", "Changée"}, {"montant", 7}})}},
        {"fournisseurs", {envoyee(b, "FO" + n, {{"nom", "Neuf"}}), envoyee(b, "FO" + v, {{"nom", "Changé"}})}},
        {"journaliers", {envoyee(b, "JO" + n, {{"client", "Neuf"}, {"montant", 4}}), envoyee(b, "JO" + v, {{"client", "Changé"}, {"montant", 6}})}},
        {"proforma", {envoyee(b, "PF" + n, {{"produit", "Neuf"}}), envoyee(b, "PF" + v, {{"produit", "Changé"}})}},
        {"bons_commandes", {envoyee(b, "BC" + n, {{"produit", "Neuf"}, {"qte", 2}}), envoyee(b, "BC" + v, {{"produit", "Changé"}, {"qte", 3}})}},
        {"approvisionner_caisse", {envoyee(b, "AC" + n, {{"libelle", "Apport"}, {"nom_provenance", "Apport"}, {"montant", 9}}),
                                   envoyee(b, "AC" + v, {{"libelle", "Changé"}, {"nom_provenance", "Changé"}, {"montant", 8}})}},
        {"solde_caisse", {envoyee(b, "SC" + n, {{"montant", 1}}), envoyee(b, "SC" + v, {{"montant", 2}})}},
        {"biens", {envoyee(b, "BI" + n, {{"nom", "Salle neuve"}}), envoyee(b, "BI" + v, {{"nom", "Salle changée"}})}},
        {"paiementloyer", {envoyee(b, "PL" + n, {{"client", "Neuf"}}), envoyee(b, "PL" + v, {{"client", "Changé"}})}},
        {"categories", {envoyee(b, "CA" + n, {{"categorie", "Neuve " + n}}), envoyee(b, "CA" + v, {{"categorie", "Connue " + v}, {"status", "1"}})}},
        {"categories_depenses", {envoyee(b, "CD" + n, {{"nom", "Neuve"}}), envoyee(b, "CD" + v, {{"nom", "Changée"}})}},
    };
    // Tables of a sector are added only for that sector, and the same sector name must be set in
    // the preferences of the route. Otherwise the check would expect tables that the import was
    // never asked to bring.
    if (secteur == QLatin1String("RESTAURANT")) {
        r.append({"tbl", {envoyee(b, "TB" + n, {{"nom_tbl", "Terrasse " + n}}), envoyee(b, "TB" + v, {{"nom_tbl", "Salon " + v}})}});
        r.append({"serveurs", {envoyee(b, "SE" + n, {{"nom", "Awa " + n}}), envoyee(b, "SE" + v, {{"nom", "Jean " + v}, {"status", "1"}})}});
    }
    // The care rows name `etat_sync` themselves because envoyee() fills in `etat` alone; they
    // carry both columns as sent by the other device.
    if (secteur == QLatin1String("HOPITAL")) {
        r.append({"patients", {envoyee(b, "PA" + n, {{"nom", "Neuf"}}), envoyee(b, "PA" + v, {{"nom", "Changé"}})}});
        r.append({"medecins", {envoyee(b, "ME" + n, {{"nom", "Neuf"}}), envoyee(b, "ME" + v, {{"nom", "Changé"}})}});
        r.append({"soins", {envoyee(b, "SO" + n, {{"description", "Neuf"}, {"etat_sync", "no"}}), envoyee(b, "SO" + v, {{"description", "Changé"}, {"etat_sync", "no"}})}});
    }
    return r;
}

// Sets up both sides of a run: the server receives the new and the known row, the device only the
// known one, in its older state. The import then has one row to insert and one to recognise for
// each table.
void avantImport(const Autres& autres, Banc& b, int k, const QString& secteur)
{
    for (const auto& [table, lignes] : lignesAImporter(b, k, secteur)) {
        // Products alone are made different with their barcode kept, since that is what the import
        // finds them by. For run 1 the device holds barcode "BCV1" with the name "Ici Connu V1",
        // and the server the same barcode with "Connu V1".
        demo::stockerLignes(*autres->serveur, table, b.idm, lignes);
        // The row as this device received it earlier: its key columns as the server's, every
        // column a user can change (its name among them) as it stood before the server's change.
        dejaRecue(b, table, lignes.last().value("iu").toString(), differente(lignes.last(), table == QLatin1String("produits")));
    }
}

// Rebuilds the rows of the run and looks for each, new and known, on the device. It checks
// presence and uniqueness by key, so the same check serves every table whatever its columns are.
void verifierImport(Banc& b, int k, const QString& secteur)
{
    for (const auto& [table, lignes] : lignesAImporter(b, k, secteur))
        for (const QJsonObject& l : lignes) {
            // A product is found by its barcode, with its key.
            if (table == QLatin1String("produits")) {
                // Barcode and key are required in the same row. A product matched by barcode but
                // left under another key gives 0 here, as does a row that has the key with an
                // altered barcode.
                EXPECT_EQ(b.db.scalaire("SELECT COUNT(*) FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ? AND iu = ?",
                                        {b.idm, b.idsuc, l.value("barcode").toString(), l.value("iu").toString()})
                              .toInt(),
                          1)
                    << l.value("iu").toString().toStdString();
                continue;
            }
            EXPECT_EQ(nombreDe(b, table, l.value("iu").toString()), 1) << table.toStdString() << " " << l.value("iu").toString().toStdString();
        }
}

// Assembles a route for one import entry point; `importer` is the only part that differs between
// the three. The steps are the preparation, the seeding of untouched rows, the set-up of run k,
// and the run with its check. Data for a run must be in place before `importer` starts, so it
// belongs in the third step and not in the fourth.
Route routeImport(std::string nom, QString secteur, std::function<void(Banc&)> importer)
{
    // The server is held by a shared pointer because the lambdas outlive this function and must
    // all reach the same instance. It is created here but started only in the preparation step, so
    // building the list of routes opens no server.
    auto autres = std::make_shared<ServeurDesAutres>();
    return Route{std::move(nom),
                 [autres, secteur](Banc& b) {
                     // The sector is written before the import runs and is the same value given to
                     // avantImport() and verifierImport(). An empty sector, as for the first
                     // sign-in, leaves the expected rows to the tables common to every sector.
                     b.prefs.setString("secteur", secteur);
                     autres->demarrer();
                 },
                 semerBranche, [autres, secteur](Banc& b, int k) { avantImport(autres, b, k, secteur); },
                 [autres, secteur, importer](Banc& b, int k) {
                     importer(b);
                     verifierImport(b, k, secteur);
                     // Run 2 is the last one this server serves: it is stopped once the check is
                     // done. A route made to go beyond run 2 would have to move this condition,
                     // here and in the other routes that repeat it.
                     if (k == 2) autres->arreter();
                 },
                 /* passeDEnvoi */ false, /* recoit */ true, {"services/dashboard_import_service.cpp"}};
}

// The sector is taken by value so that the coroutine frame keeps its own copy after the caller's
// temporary is gone. The widget is a plain pointer and must stay alive until the coroutine ends.
// The rows of envoyee(), dated 2026-12-18, fall on the last day of the period asked for.
QCoro::Task<> importerDepuisLeProfil(QWidget* ecran, QString secteur)
{
    co_await importAll(ecran, QDateTime(QDate(2026, 12, 11), QTime(10, 0)), QDateTime(QDate(2026, 12, 18), QTime(10, 0)), secteur);
}

// The profile's import: its progress dialog runs every step, then the user closes it.
void importerParLeProfil(Banc& b)
{
    // The import cannot simply be awaited: it ends only after its dialog is closed, and this
    // function is the one that closes it. It is therefore started in the event loop, the dialog is
    // operated from outside, and `fini` reports the end, whether normal or by exception.
    bool fini = false;
    auto ecran = std::make_unique<QWidget>();
    executerEnBoucle(importerDepuisLeProfil(ecran.get(), b.prefs.texte("secteur")), [&](std::exception_ptr) { fini = true; });
    ImportProgressDialog* d = nullptr;
    // The dialog is a child of the widget and appears some time after the start, so it is looked
    // up again at each turn of the wait. Being finished is not enough: a dialog that offers to run
    // again also counts as not yet done. The long limit leaves room for every step of the import.
    ASSERT_TRUE(Attente::attendreQue([&] {
        d = ecran->findChild<ImportProgressDialog*>();
        return d && d->etat().termine && !d->etat().relance;
    }, 120000));
    // Failed steps are read before the click, while the dialog still exists.
    EXPECT_EQ(d->etat().echecs, 0);
    cliquer(d, "boutonImport");
    // Waiting for the coroutine before returning keeps `ecran` alive as long as the import uses
    // it; the widget is destroyed when this function ends.
    ASSERT_TRUE(Attente::attendreQue([&] { return fini; }));
}

// ---- The other roads that receive ---------------------------------------------------------------

// A road whose server is the other devices' own, answering its read with the rows of run k.
// `semerAussi`: rows of the road's own tables that it does not touch either, beside the branch's.
Route routeForcee(std::string nom, std::function<void(Banc&)> preparer, QString chemin, std::function<QJsonObject(Banc&, int)> reponse,
                  std::function<void(Banc&, int)> avant, std::function<void(Banc&, int)> parcourir, QString source,
                  std::function<void(Banc&, int, int)> semerAussi = {})
{
    // Shared by the four steps, as in routeImport(). Here the server does not answer from stored
    // rows: the exact JSON for `chemin` is imposed on it, which suits roads whose script is read
    // once and needs no filtering by the server.
    auto autres = std::make_shared<ServeurDesAutres>();
    return Route{std::move(nom),
                 [autres, preparer](Banc& b) {
                     // An empty std::function throws when called, so the optional steps are tested
                     // first. Routes with no sector to set pass {} for `preparer`, and those with
                     // no earlier row pass {} for `avant`.
                     if (preparer) preparer(b);
                     autres->demarrer();
                 },
                 [semerAussi](Banc& b, int debut, int n) {
                     // The branch's ordinary rows are seeded for every route. `semerAussi` adds
                     // rows in the table the road itself writes, with the same start and number,
                     // so that table grows along with the others.
                     semerBranche(b, debut, n);
                     if (semerAussi) semerAussi(b, debut, n);
                 },
                 [autres, chemin, reponse, avant](Banc& b, int k) {
                     // The order matters for screens opened in `avant`: they make their first load
                     // before the answer of run k is in place, so the rows of this run can only
                     // come in through `parcourir`, the step under test.
                     if (avant) avant(b, k);
                     autres->serveur->forcer(chemin, demo::Reponse::json(reponse(b, k)));
                 },
                 [autres, parcourir](Banc& b, int k) {
                     parcourir(b, k);
                     if (k == 2) autres->arreter();
                 },
                 /* passeDEnvoi */ false, /* recoit */ true, {std::move(source)}};
}

// Wraps rows in the reply shape the roads read: a success status and the list under a key that
// changes with the script, such as "data", "categories" or "ventes". A wrong key leaves the road
// with no rows to find.
QJsonObject succes(const char* cle, const QJsonArray& lignes) { return QJsonObject{{"status", "success"}, {QString::fromLatin1(cle), lignes}}; }

// neuve(1, "CAT") is "CATN1": the key of a row this device has never held. It is used both to
// build the server's answer and to check the result, so the two cannot drift apart.
QString neuve(int k, const char* prefixe) { return QStringLiteral("%1N%2").arg(QLatin1String(prefixe)).arg(k); }
// connue(1, "CAT") is "CATV1", the key placed on the device by dejaRecue() and sent again by the
// server with other values.
QString connue(int k, const char* prefixe) { return QStringLiteral("%1V%2").arg(QLatin1String(prefixe)).arg(k); }

// Both rows of run k are here once the road ran, each once.
void deuxRecues(Banc& b, const char* table, const char* prefixe, int k)
{
    // For the known key, a count of 1 rules out a second insertion, but it would also be 1 if the
    // road had ignored the row. That is why most routes follow this check with priseParSaCle(),
    // which looks at a value.
    EXPECT_EQ(nombreDe(b, QString::fromLatin1(table), neuve(k, prefixe)), 1) << table;
    EXPECT_EQ(nombreDe(b, QString::fromLatin1(table), connue(k, prefixe)), 1) << table;
}

// The row this device held under the known key of run k, which differed from the server's copy in
// every column a user can change, took the server's value of `colonne`: it was found by its key.
void priseParSaCle(Banc& b, const char* table, const char* prefixe, int k, const char* colonne, const QString& attendue)
{
    // The value is compared as text, so numeric columns are expected as text too, "21" for an
    // online number of 21. The column and the table are names and go through identifiant(); only
    // the key is bound. A missing row reads as an empty text and fails against the expected value.
    EXPECT_EQ(b.db.scalaire(QStringLiteral("SELECT %1 FROM %2 WHERE iu = ?").arg(identifiant(QString::fromLatin1(colonne)), identifiant(QString::fromLatin1(table))),
                            {connue(k, prefixe)})
                  .toString(),
              attendue)
        << table;
}

// The exchange desk's and the mobile money's rows of the merchant that no road touches.
void semerDevises(Banc& b, int debut, int n)
{
    // The currencies are seeded for the merchant without a branch. Their names "D1", "D2"… stay
    // clear of the "N1", "C1" and "ICI1" used by the currency route, so neither the name nor the
    // key can match.
    b.semer("devises", debut, n, {{"idm", b.idm}, {"status", "0"}, {"etat", "ok"}}, {{"devise", "'D' || i"}, {"iu", "'DVA' || i"}});
}
void semerCaisseRecue(Banc& b, int debut, int n)
{
    // Dated 2026-12-01, these movements lie inside the period the ledger route imports. They stay
    // untouched because their keys "CCA…" are not in the server's answer, not because their date
    // excludes them.
    b.semer("caisse_change", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"caissier_iu", "kasa@zolt.cd"}, {"caissier_nom", "Kasa"}, {"devise", "USD"}, {"sens", "entree"},
             {"montant", 5.0}, {"type", "INITIAL"}, {"date_operation", "2026-12-01"}, {"status", "0"}, {"etat", "ok"}},
            {{"iu", "'CCA' || i"}, {"libelle", "'Solde ' || i"}});
}
void semerOperationsChange(Banc& b, int debut, int n)
{
    // The amounts agree with one another: 10 received at a rate of 2800 gives 28000 handed over.
    // These rows are operations already sent, with keys "OCA…" that the route never uses.
    b.semer("operations_changes", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"date_operation", "2026-12-01 09:00:00"}, {"provenance", "USD"}, {"restituer", "FC"}, {"montant_recu", 10.0},
             {"montant_remis", 28000.0}, {"taux_applique", 2800.0}, {"profit", 500.0}, {"devise_profit", "FC"}, {"status", "0"}, {"etat", "ok"}},
            {{"iu", "'OCA' || i"}, {"client", "'Client ' || i"}});
}
void semerMobileMoneyRecue(Banc& b, int debut, int n)
{
    b.semer("operations_mobile_money", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"reseau", "M-Pesa"}, {"date_operation", "2026-12-01"}, {"operation", "DEPOT"}, {"montant", 10.0},
             {"devise", "USD"}, {"id_reseau", "1"}, {"status", "0"}, {"etat", "ok"}},
            {{"iu", "'MMA' || i"}, {"client", "'Client ' || i"}});
}
void semerDestinations(Banc& b, int debut, int n)
{
    // The prefix "DEST_A" sets these keys apart from the expenses' "DEA…" and from the "DEN1" and
    // "DEV1" of the destinations route.
    b.semer("destination_libelle", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"montant", 5.0}, {"devise", "FC"}},
            {{"iu", "'DEST_A' || i"}, {"libelle", "'Ville ' || i"}});
}
void semerSieges(Banc& b, int debut, int n)
{
    // Two columns with near names play different parts here: `etat` holds the seat's availability
    // and `etat_sync` says whether the row has been sent. Writing "ok" into `etat` would destroy
    // the seat's state.
    b.semer("sieges_engins", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat_sync", "ok"}, {"etat", "Disponible"}},
            {{"iu", "'SIA' || i"}, {"nom", "'Siège ' || i"}});
}
void semerPaiementsEcole(Banc& b, int debut, int n)
{
    // Payments already recorded in the sales table, which is the table the payment route writes
    // its copy to. Their keys "VPA…" and invoices "FSA…" do not meet the "VPN1" and "VPV1" of the
    // runs.
    b.semer("ventes", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"produit", "Frais scolaire"}, {"id_categorie", "FRSC"}, {"qte", 1}, {"pv", 100.0}, {"tot_pv", 100.0},
             {"devise", "USD"}, {"status", "0"}, {"nature", "PAIEMENT FRAIS"}, {"date_operation", "2026-12-01"}, {"etat", "ok"}},
            {{"iu", "'VPA' || i"}, {"facture", "'FSA' || i"}, {"barcode", "'ELA' || i"}});
}

// The server's copy of a ledger movement, an exchange operation and a mobile-money operation.
QJsonObject mouvementCaisse(const QString& libelle, double montant)
{
    // Holds only the fields of the movement. The key, merchant, branch, status and date are added
    // by envoyee(), so the server's copy and the altered local copy can start from the same
    // object.
    return QJsonObject{{"caissier_iu", "lea@zolt.cd"}, {"caissier_nom", "Lea"}, {"devise", "USD"}, {"sens", "entree"}, {"montant", montant},
                       {"type", "INITIAL"}, {"libelle", libelle}, {"reference", ""}, {"heure", "09:00:00"}, {"user", "Lea"}};
}
QJsonObject operationChange(const QString& client, double recu)
{
    // The amount handed over follows from the one received: 10 gives 28000 and 20 gives 56000. The
    // date carries a time, and since it is already set envoyee() does not replace it with the
    // plain day.
    return QJsonObject{{"client", client}, {"provenance", "USD"}, {"restituer", "FC"}, {"montant_recu", recu}, {"montant_remis", recu * 2800},
                       {"taux_applique", 2800}, {"profit", 50}, {"devise_profit", "FC"}, {"date_operation", "2026-12-18 09:00:00"}};
}
QJsonObject operationMobileMoney(const QString& client, double montant)
{
    return QJsonObject{{"client", client}, {"reseau", "Airtel"}, {"operation", "RETRAIT"}, {"montant", montant}, {"devise", "FC"}, {"id_reseau", "2"},
                       {"tel_client", "0990"}, {"nom_user", "Lea"}};
}
// A learner's payment as a client device's dialog builds it, before the serving device records it.
QJsonObject paiementEcole(const Banc& b, int k)
{
    // The key and invoice here are the client device's own, "ICI1" and "FSICI1" in run 1. They
    // must not be what ends up stored: the serving device answers with others, and the route looks
    // for those. The price changes with the run, 101 then 102.
    return QJsonObject{{"produit", "Frais Scolaire"}, {"barcode", "SRV1"}, {"qte", 1}, {"pv", 100 + k}, {"tot_pv", 100 + k}, {"devise", "USD"},
                       {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"id_categorie", "FRSC"}, {"client", "Tshala Jean"}, {"tel_client", "0991"},
                       {"serveur", "Mama Tshala"}, {"nature", "PAIEMENT FRAIS"}, {"mode_paiement", "Cash"}, {"date_operation", "2026-12-18"},
                       {"iu", QStringLiteral("ICI%1").arg(k)}, {"facture", QStringLiteral("FSICI%1").arg(k)}};
}
}

// Each route carries its own server and, where needed, its own screen through captured shared
// pointers, so nothing is kept outside the returned list. The routes with one read script go
// through routeForcee(); the others are written out because they need several scripts, stored
// server rows or a screen driven by clicks.
std::vector<Route> routesReceptions()
{
    std::vector<Route> r;
    // No sector is known at a first sign-in, so the expected rows are those of the common tables.
    // This entry point reports success as a boolean, which is checked in addition to the rows.
    r.push_back(routeImport("import_initial", QString(), [](Banc&) { EXPECT_TRUE(Attente::attendre(AutoSyncService::instance().lancerImportInitial())); }));
    r.push_back(routeImport("import_manuel", QStringLiteral("RESTAURANT"),
                            [](Banc&) { Attente::attendre(AutoSyncService::instance().importerManuel(QDate(2026, 12, 1), QDate(2026, 12, 31))); }));
    // The profile's road goes through its dialog rather than a service call, and brings in the
    // patients, doctors and care tables of its sector.
    r.push_back(routeImport("import_profil", QStringLiteral("HOPITAL"), importerParLeProfil));

    // The online mode's mirror of the server's tables.
    {
        // This road reads the same server rows as the imports but is started by the mirror
        // service, hence avantImport() for its set-up. The sector "RESTAURANT" appears in the
        // preferences, the set-up and the check, and the three must stay the same.
        auto autres = std::make_shared<ServeurDesAutres>();
        r.push_back({"miroir_en_ligne",
                     [autres](Banc& b) {
                         b.prefs.setString("secteur", "RESTAURANT");
                         // Puts the device in online mode, the mode this mirror belongs to.
                         b.prefs.setString("internet_only", "oui");
                         autres->demarrer();
                     },
                     semerBranche,
                     [autres](Banc& b, int k) {
                         avantImport(autres, b, k, QStringLiteral("RESTAURANT"));
                         // The stored time of the last mirror is removed before every run, so run
                         // 2 does not begin with the value that run 1 may have left.
                         b.prefs.remove("mirror_last_ms");
                     },
                     [autres](Banc& b, int k) {
                         Attente::attendre(MirrorService::instance().importSilencieux());
                         // The check covers the tables named here, a part of what avantImport()
                         // prepares. Each name must exist in lignesAImporter() for this sector: a
                         // misspelt or removed one would match nothing and its loop would pass
                         // without checking a row.
                         for (const char* t : {"clients", "depenses", "journaliers", "fournisseurs", "categories", "tbl", "serveurs"}) {
                             const auto lignes = lignesAImporter(b, k, QStringLiteral("RESTAURANT"));
                             for (const auto& [table, l] : lignes)
                                 if (table == QLatin1String(t))
                                     for (const QJsonObject& o : l) EXPECT_EQ(nombreDe(b, table, o.value("iu").toString()), 1) << t;
                         }
                         if (k == 2) autres->arreter();
                     },
                     /* passeDEnvoi */ false, /* recoit */ true, {"services/mirror_service.cpp"}});
    }

    // The upload pass's answer: a product the server held without a key, which another device sent
    // first under its key, goes up here under this device's provisional key; the server stores it
    // under the first key and names it, which the product takes here, still marked as sent.
    {
        // The one route of this list marked as an upload pass: the row goes up and the device
        // writes what comes back in the answer. Both flags are therefore true.
        auto autres = std::make_shared<ServeurDesAutres>();
        r.push_back({"envoi_cle_du_serveur", [autres](Banc&) { autres->demarrer(); }, semerBranche,
                     [autres](Banc& b, int k) {
                         const QString bc = QStringLiteral("BCS%1").arg(k);
                         const QJsonObject produit{{"barcode", bc}, {"produit", "Savon"}, {"qte", 4}, {"pa", 1}, {"pv", 2}, {"idm", b.idm},
                                                   {"id_suc", b.idsuc}, {"status", "0"}, {"nature", "Produit"}};
                         // Both server rows share one barcode. The order of storing matters: the
                         // row without a key must be there before the other device's copy arrives,
                         // so that the key "AUTRE1" is attached to an existing product as the
                         // route describes.
                         QJsonObject sansCle = produit, autre = produit;
                         sansCle.insert("iu", "");
                         autre.insert("iu", QStringLiteral("AUTRE%1").arg(k));
                         demo::stockerLignes(*autres->serveur, "produits", b.idm, {sansCle});
                         demo::stockerLignes(*autres->serveur, "produits", b.idm, {autre});
                         // The local product has the same barcode but its own provisional key,
                         // "LEG1_ICI" in run 1, and the flag 'no', which is what makes the upload
                         // pass pick it up. Its name and sale price differ from the server's, as
                         // for a product entered separately on this device.
                         b.db.execute("INSERT INTO produits (produit, barcode, qte, pa, pv, idm, id_suc, status, nature, iu, etat) "
                                      "VALUES ('Savon ici', ?, 4, 1, 3, ?, ?, '0', 'Produit', ?, 'no')",
                                      {bc, b.idm, b.idsuc, QStringLiteral("LEG%1_ICI").arg(k)});
                     },
                     [autres](Banc& b, int k) {
                         Attente::attendre(AutoSyncService::instance().syncNow(true, true));
                         // The row is looked up by barcode because its key is the very thing that
                         // changes. Joining key and flag checks both in one read: run 1 must give
                         // "AUTRE1:ok". A product that took the key but was left to be sent again
                         // would read "AUTRE1:no".
                         EXPECT_EQ(b.db.scalaire("SELECT iu || ':' || etat FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?",
                                                 {b.idm, b.idsuc, QStringLiteral("BCS%1").arg(k)})
                                       .toString(),
                                   QStringLiteral("AUTRE%1:ok").arg(k));
                         if (k == 2) autres->arreter();
                     },
                     /* passeDEnvoi */ true, /* recoit */ true, {"services/auto_sync_envoi.cpp"}});
    }

    // The sign-in's categories.
    r.push_back(routeForcee(
        "connexion_categories", {}, "/zolt/mob/recuperer_categories.php",
        [](Banc& b, int k) {
            // Built without envoyee() because these categories are sent with a server number and
            // no branch or date. In run 1 the numbers are 11 and 21; the device is expected to
            // match on `iu`, not on them.
            return succes("categories", {QJsonObject{{"id", 10 + k}, {"iu", neuve(k, "CAT")}, {"categorie", "Neuve " + neuve(k, "CAT")}, {"status", "0"}, {"idm", b.idm}, {"etat", "no"}},
                                         QJsonObject{{"id", 20 + k}, {"iu", connue(k, "CAT")}, {"categorie", "Connue " + connue(k, "CAT")}, {"status", "1"}, {"idm", b.idm}, {"etat", "no"}}});
        },
        [](Banc& b, int k) { dejaRecue(b, "categories", connue(k, "CAT"), {{"categorie", "Ici " + connue(k, "CAT")}, {"status", "0"}}); },
        [](Banc& b, int k) {
            Attente::attendre(AmorcageReferences::synchroniserCategories(nullptr));
            deuxRecues(b, "categories", "CAT", k);
            // The local name was "Ici Connue CATV1". Reading "Connue CATV1" shows that the held
            // category was updated in place.
            priseParSaCle(b, "categories", "CAT", k, "categorie", "Connue " + connue(k, "CAT"));
        },
        "comptes/amorcage_references.cpp"));

    // The sales and their payments of a period, brought from the server.
    r.push_back(routeForcee(
        "ventes_reception_periode", {}, "/zolt/mob/recuperer_ventes.php",
        [](Banc& b, int k) {
            // Both sales are brought to a device that holds neither, as no earlier row is set up
            // for this road. Their date comes from envoyee() and lies inside the month requested
            // below.
            return succes("ventes", {envoyee(b, neuve(k, "VT"), {{"barcode", "B1"}, {"qte", 1}, {"pv", 5}, {"produit", "Pain"}}),
                                     envoyee(b, connue(k, "VT"), {{"barcode", "B2"}, {"qte", 2}, {"pv", 5}, {"produit", "Pain"}})});
        },
        {},
        [](Banc& b, int k) {
            Attente::attendre(SalesImportExportService::recevoirVentes(nullptr, "2026-12-01", "2026-12-31"));
            EXPECT_EQ(nombreDe(b, "ventes", neuve(k, "VT")), 1);
        },
        "ventes/import_export_ventes.cpp"));
    r.push_back(routeForcee(
        "journaliers_reception_periode", {}, "/zolt/mob/recuperer_journaliers.php",
        [](Banc& b, int k) { return succes("data", {envoyee(b, neuve(k, "JR"), {{"client", "Neuf"}, {"montant", 4}, {"facture", "F1"}})}); }, {},
        [](Banc& b, int k) {
            // The day-book road shares its service with the sales but reads another script, whose
            // list is under "data". One new row is enough to show that it writes to its own table.
            Attente::attendre(SalesImportExportService::recevoirJournaliers(nullptr, "2026-12-01", "2026-12-31"));
            EXPECT_EQ(nombreDe(b, "journaliers", neuve(k, "JR")), 1);
        },
        "ventes/import_export_ventes.cpp"));

    // The restaurant's tables and waiters.
    r.push_back(routeForcee(
        "resto_tables_reception", [](Banc& b) { b.prefs.setString("secteur", "RESTAURANT"); }, "/zolt/mob/recuperer_tables.php",
        [](Banc& b, int k) {
            // The new table explicitly has no waiter, with "no" in `serveur`, while the known one
            // comes back with another name and status. Both cases pass through the same reception.
            return succes("data", {envoyee(b, neuve(k, "TB"), {{"nom_tbl", "Terrasse"}, {"serveur", "no"}}), envoyee(b, connue(k, "TB"), {{"nom_tbl", "Salon"}, {"status", "1"}})});
        },
        [](Banc& b, int k) { dejaRecue(b, "tbl", connue(k, "TB"), {{"nom_tbl", "Ici Salon"}, {"status", "0"}}); },
        [](Banc& b, int k) {
            // The reception is called directly, without a screen. The known table held "Ici Salon"
            // and must now read "Salon".
            Attente::attendre(restaurant::recevoirTables());
            deuxRecues(b, "tbl", "TB", k);
            priseParSaCle(b, "tbl", "TB", k, "nom_tbl", "Salon");
        },
        "restaurant/echange_tables.cpp"));
    r.push_back(routeForcee(
        "resto_serveurs_reception", [](Banc& b) { b.prefs.setString("secteur", "RESTAURANT"); }, "/zolt/mob/recuperer_serveurs.php",
        [](Banc& b, int k) {
            // The names include the key, so each run's waiters are distinct from the previous
            // run's: "Awa SEN1", then "Awa SEN2".
            return succes("serveurs", {envoyee(b, neuve(k, "SE"), {{"nom", "Awa " + neuve(k, "SE")}}),
                                       envoyee(b, connue(k, "SE"), {{"nom", "Jean " + connue(k, "SE")}, {"status", "1"}})});
        },
        [](Banc& b, int k) { dejaRecue(b, "serveurs", connue(k, "SE"), {{"nom", "Ici Jean " + connue(k, "SE")}, {"status", "0"}}); },
        [](Banc& b, int k) {
            Attente::attendre(restaurant::recevoirServeurs());
            deuxRecues(b, "serveurs", "SE", k);
            priseParSaCle(b, "serveurs", "SE", k, "nom", "Jean " + connue(k, "SE"));
        },
        "restaurant/echange_tables.cpp"));

    // The staff: workers and their presences.
    r.push_back(routeForcee(
        "travailleurs_reception", {}, "/zolt/mob/recuperer_travailleurs.php",
        [](Banc& b, int k) {
            // Name and salary both differ from the local copy, which has "Ici Baraka" and 100
            // against the server's 250.
            return succes("travailleurs", {envoyee(b, neuve(k, "TR"), {{"nom", "Amani"}, {"salaire", 200}}), envoyee(b, connue(k, "TR"), {{"nom", "Baraka"}, {"salaire", 250}})});
        },
        [](Banc& b, int k) { dejaRecue(b, "travailleurs", connue(k, "TR"), {{"nom", "Ici Baraka"}, {"salaire", 100}}); },
        [](Banc& b, int k) {
            Attente::attendre(personnel::recevoirTravailleurs());
            deuxRecues(b, "travailleurs", "TR", k);
            priseParSaCle(b, "travailleurs", "TR", k, "nom", "Baraka");
        },
        "personnel/personnel_service.cpp"));
    {
        // Written out instead of using routeForcee() because the presences are stored in the
        // server's table and served by its own script, not imposed as a ready answer. The period
        // passed to the import thus reaches a server that has real rows to answer from.
        auto autres = std::make_shared<ServeurDesAutres>();
        r.push_back({"presences_reception",
                     [autres](Banc&) { autres->demarrer(); },
                     semerBranche,
                     [autres](Banc& b, int k) {
                         demo::stockerLignes(*autres->serveur, "presences_travailleur", b.idm,
                                             {envoyee(b, neuve(k, "PT"), {{"iu_travailleur", "TR1"}, {"date_presence", "2026-12-18"}}),
                                              envoyee(b, connue(k, "PT"), {{"iu_travailleur", "TR1"}, {"date_presence", "2026-12-17"}, {"status", "1"}})});
                         // The local presence has the same key but another worker and another day,
                         // "TR2" on the 16th against "TR1" on the 17th. A road that searched by
                         // worker and day instead of by key would not find it and would add a
                         // second row.
                         dejaRecue(b, "presences_travailleur", connue(k, "PT"), {{"iu_travailleur", "TR2"}, {"date_presence", "2026-12-16"}});
                     },
                     [autres](Banc& b, int k) {
                         Attente::attendre(personnel::importerPresences(b.idm, b.idsuc, "2026-12-01", "2026-12-31"));
                         deuxRecues(b, "presences_travailleur", "PT", k);
                         if (k == 2) autres->arreter();
                     },
                     /* passeDEnvoi */ false, /* recoit */ true, {"personnel/presences_service.cpp"}});
    }

    // The card savings' import of a period.
    r.push_back(routeForcee(
        "epargne_carte_reception", [](Banc& b) { b.prefs.setString("secteur", "EPARGNE A LA CARTE"); }, QString::fromLatin1(EpargneCarteService::script),
        [](Banc& b, int k) {
            // This reply carries three lists at once, which succes() cannot build. Cards and
            // operations are present but empty, so the road has its expected keys and the run
            // concerns the members alone.
            return QJsonObject{{"status", "success"},
                               {"membres", QJsonArray{envoyee(b, neuve(k, "MC"), {{"nom", "Kasa"}}), envoyee(b, connue(k, "MC"), {{"nom", "Lea"}})}},
                               {"cartes", QJsonArray{}},
                               {"operations", QJsonArray{}}};
        },
        [](Banc& b, int k) { dejaRecue(b, "membres_epargnes_cartes", connue(k, "MC"), {{"nom", "Ancien"}}); },
        [](Banc& b, int k) {
            Attente::attendre(EpargneCarteService::instance().importerDepuisServeur("2026-12-01", "2026-12-31"));
            deuxRecues(b, "membres_epargnes_cartes", "MC", k);
            priseParSaCle(b, "membres_epargnes_cartes", "MC", k, "nom", "Lea");
        },
        "epargne_carte/epargne_carte_service.cpp"));

    // The subscriptions' prestations of the customers screen.
    r.push_back(routeForcee(
        "prestations_abonnes_reception", {}, "/zolt/mob/recuperer_prestations.php",
        [](Banc& b, int k) {
            return succes("prestations", {envoyee(b, neuve(k, "PR"), {{"description", "Chemise"}, {"prix", 2}, {"qte", 1}, {"iu_client", "CL1"}}),
                                          envoyee(b, connue(k, "PR"), {{"description", "Pantalon"}, {"prix", 3}, {"qte", 1}, {"iu_client", "CL1"}})});
        },
        [](Banc& b, int k) { dejaRecue(b, "prestations_abonnes", connue(k, "PR"), {{"description", "Ancien"}}); },
        [](Banc& b, int k) {
            // The screen is opened on the customer whose key "CL1" is in `iu_client` of both rows
            // sent. It lives on the stack and is awaited before the checks, so the reception is
            // over when it is destroyed.
            PaiementAbonneScreen ecran(QStringLiteral("Client 1"), QStringLiteral("CL1"), QString());
            Attente::attendre(ecran.synchroniserPrestationsAbonnes());
            deuxRecues(b, "prestations_abonnes", "PR", k);
            priseParSaCle(b, "prestations_abonnes", "PR", k, "description", "Pantalon");
        },
        "clients/paiement_abonne.cpp"));

    // The transport's passengers of a period.
    r.push_back(routeForcee(
        "passagers_reception", [](Banc& b) { b.prefs.setString("secteur", "TRANSPORT ET LOGISTIQUE"); }, "/zolt/mob/recuperer_passagers.php",
        [](Banc& b, int k) {
            return succes("data", {envoyee(b, neuve(k, "PS"), {{"nom", "Amani"}, {"destination", "Goma"}}), envoyee(b, connue(k, "PS"), {{"nom", "Baraka"}})});
        },
        [](Banc& b, int k) { dejaRecue(b, "passagers", connue(k, "PS"), {{"nom", "Ancien"}}); },
        [](Banc& b, int k) {
            // The page is created for this call only and the period is passed directly, which
            // replaces the choice of dates by the user. The passengers, dated 2026-12-18, fall
            // within it.
            PassagersPage ecran;
            Attente::attendre(ecran._recevoirPassagersAvecDates(QDate(2026, 12, 1), QDate(2026, 12, 31)));
            deuxRecues(b, "passagers", "PS", k);
            priseParSaCle(b, "passagers", "PS", k, "nom", "Baraka");
        },
        "transport/passagers.cpp"));

    // « Importer les Formules » of the subscription formulas.
    r.push_back(routeForcee(
        "formules_reception", [](Banc& b) { b.prefs.setString("secteur", "SERVICE ABONNEMENT"); }, "/zolt/mob/recuperer_formules.php",
        [](Banc& b, int k) {
            return succes("formules", {envoyee(b, neuve(k, "FO"), {{"description", "Mensuel"}, {"prix", 20}}),
                                       envoyee(b, connue(k, "FO"), {{"description", "Annuel"}, {"prix", 200}})});
        },
        [](Banc& b, int k) { dejaRecue(b, "formules", connue(k, "FO"), {{"description", "Ancienne"}}); },
        [](Banc& b, int k) {
            // Opening the screen is part of the road; the import itself is then awaited, so the
            // checks read the table after its writes and not in the middle of them.
            FormuleScreen ecran;
            Attente::attendre(ecran.synchroniserFormules());
            deuxRecues(b, "formules", "FO", k);
            priseParSaCle(b, "formules", "FO", k, "description", "Annuel");
        },
        "clients/formule.cpp"));

    // « Importer » of the subscribers.
    {
        // Two scripts are read in the same import, subscribers and their services, while
        // routeForcee() imposes a single path. The set-up is therefore written out in full.
        auto autres = std::make_shared<ServeurDesAutres>();
        r.push_back({"abonnes_reception",
                     [autres](Banc& b) {
                         b.prefs.setString("secteur", "SERVICE ABONNEMENT");
                         autres->demarrer();
                     },
                     semerBranche,
                     [autres](Banc& b, int k) {
                         // The subscribers' script keeps its own table: filled as another device's upload left it.
                         autres->serveur->forcer("/zolt/mob/recuperer_abonnes_service.php",
                                                 demo::Reponse::json(succes("abonnes_service", {envoyee(b, neuve(k, "AB"), {{"nom", "Kabila"}}),
                                                                                                envoyee(b, connue(k, "AB"), {{"nom", "Tshala"}})})));
                         // The second script is given an empty success so that the whole import
                         // can complete while only subscribers are written. Left without an
                         // imposed answer, this part would depend on what the server does by
                         // itself.
                         autres->serveur->forcer("/zolt/mob/recuperer_prestation_abonnes.php", demo::Reponse::json(succes("prestation_abonnes", {})));
                         dejaRecue(b, "abonnes_service", connue(k, "AB"), {{"nom", "Ancien"}});
                     },
                     [autres](Banc& b, int k) {
                         // No parent widget is given: the service is called as such, and the
                         // period covers the date set by envoyee().
                         Attente::attendre(AbonnesService::importAll(nullptr, QDate(2026, 12, 1), QDate(2026, 12, 31)));
                         deuxRecues(b, "abonnes_service", "AB", k);
                         priseParSaCle(b, "abonnes_service", "AB", k, "nom", "Tshala");
                         if (k == 2) autres->arreter();
                     },
                     /* passeDEnvoi */ false, /* recoit */ true, {"abonnes/abonnes_import_export_service.cpp"}});
    }

    // « Recevoir » of the learners screens of a school's local network.
    r.push_back(routeForcee(
        "apprenants_reseau_reception", [](Banc& b) { b.prefs.setString("secteur", "ECOLE"); }, "/zolt/mob/recuperer_apprenants.php",
        [](Banc& b, int k) {
            return succes("data", {envoyee(b, neuve(k, "AP"), {{"code", "M" + neuve(k, "AP")}, {"nom", "Amani"}, {"prenom", "Eve"}}),
                                   envoyee(b, connue(k, "AP"), {{"code", "M" + connue(k, "AP")}, {"nom", "Baraka"}, {"prenom", "Jo"}})});
        },
        [](Banc& b, int k) {
            // The learner's code "MAPV1" is kept the same as the server's while the names differ.
            // It belongs to the identity of the learner, so the case is that of one person whose
            // details changed, not of two learners sharing a key.
            dejaRecue(b, "apprenants", connue(k, "AP"), {{"code", "M" + connue(k, "AP")}, {"nom", "Ici Baraka"}, {"prenom", "Ici Jo"}, {"status", "1"}});
        },
        [](Banc& b, int k) {
            ApprenantsServeurScreen ecran;
            // The screen loads its own list when it opens. Waiting until one load has been counted
            // keeps that first read from overlapping the reception started just after.
            EXPECT_TRUE(Attente::attendreQue([&] { return ecran.chargements() > 0; }));
            Attente::attendre(ecran.recevoirApprenants());
            deuxRecues(b, "apprenants", "AP", k);
            priseParSaCle(b, "apprenants", "AP", k, "nom", "Baraka");
        },
        "ecole/echange_reseau_ecole.cpp"));

    // The rental items' and contracts' « Importer ».
    r.push_back(routeForcee(
        "location_articles_reception", [](Banc& b) { b.prefs.setString("secteur", "TRANSPORT ET LOGISTIQUE"); }, "/zolt/mob/recuperer_loc_items.php",
        [](Banc& b, int k) {
            // For a rental item `etat` says whether it can be rented. It is given here so that
            // envoyee() does not put its flag "no" in that place.
            return succes("data", {envoyee(b, neuve(k, "LI"), {{"designation", "Camion"}, {"prix_unitaire", 100}, {"etat", "DISPONIBLE"}}),
                                   envoyee(b, connue(k, "LI"), {{"designation", "Tente"}, {"prix_unitaire", 20}, {"etat", "LOUE"}})});
        },
        [](Banc& b, int k) {
            dejaRecue(b, "loc_items", connue(k, "LI"), {{"designation", "Ici Tente"}, {"prix_unitaire", 120}, {"etat", "DISPONIBLE"}, {"status", "1"}});
        },
        [](Banc& b, int k) {
            // The import reports its own outcome, and that is checked before the rows: a failure
            // is then seen as such and not merely as rows that are absent.
            EXPECT_TRUE(Attente::attendre(location_items::importer()).succes);
            deuxRecues(b, "loc_items", "LI", k);
            priseParSaCle(b, "loc_items", "LI", k, "designation", "Tente");
        },
        "location/location_items.cpp"));
    r.push_back(routeForcee(
        "location_contrats_reception", [](Banc& b) { b.prefs.setString("secteur", "TRANSPORT ET LOGISTIQUE"); }, "/zolt/mob/recuperer_loc_contrats.php",
        [](Banc& b, int k) {
            return succes("data", {envoyee(b, neuve(k, "LC"), {{"nom_client", "Mado"}, {"statut", "en_cours"}, {"montant_paye", 10}}),
                                   envoyee(b, connue(k, "LC"), {{"nom_client", "Kito"}, {"statut", "termine"}, {"montant_paye", 30}})});
        },
        [](Banc& b, int k) {
            // `statut` is the progress of the contract and `status` the general row status; they
            // are separate columns. The local contract is still "en_cours" with 5 paid, where the
            // server has it "termine" with 30.
            dejaRecue(b, "loc_contrats", connue(k, "LC"), {{"nom_client", "Ici Kito"}, {"statut", "en_cours"}, {"montant_paye", 5}, {"status", "1"}});
        },
        [](Banc& b, int k) {
            EXPECT_TRUE(Attente::attendre(location_contrats::importer(QDate(2026, 12, 1), QDate(2026, 12, 31))).succes);
            deuxRecues(b, "loc_contrats", "LC", k);
            priseParSaCle(b, "loc_contrats", "LC", k, "nom_client", "Kito");
        },
        "location/location_contrats.cpp"));

    // The taxpayers' import of the tax collection.
    r.push_back(routeForcee(
        "taxes_contribuables_reception", [](Banc& b) { b.prefs.setString("secteur", "COLLECTE DES TAXES / PAIEMENTS"); }, QString::fromLatin1("/zolt/mob/api_taxes_mobile.php"),
        [](Banc& b, int k) {
            return succes("data", {envoyee(b, neuve(k, "TX"), {{"nom_contribuable", "Amani"}, {"code_contribuable", "C1"}, {"telephone", "0810"}}),
                                   envoyee(b, connue(k, "TX"), {{"nom_contribuable", "Baraka"}, {"code_contribuable", "C2"}, {"telephone", "0820"}})});
        },
        [](Banc& b, int k) {
            dejaRecue(b, "contribuables", connue(k, "TX"), {{"nom_contribuable", "Ici Baraka"}, {"code_contribuable", "Ici C2"}, {"telephone", "0999"}, {"status", "1"}});
        },
        [](Banc& b, int k) {
            // The returned number counts both rows of the run, the inserted one and the updated
            // one. This differs from the currencies and the cash ledger below, whose counts
            // concern additions and are 1.
            EXPECT_EQ(Attente::attendre(taxes::importer(ContribuablesTaxesScreen::famille(), b.idm)), 2);
            deuxRecues(b, "contribuables", "TX", k);
            priseParSaCle(b, "contribuables", "TX", k, "nom_contribuable", "Baraka");
        },
        "taxes/outils_taxes.cpp"));

    // The exchange desk's « Importer les données » of the currencies.
    const auto change = [](Banc& b) { b.prefs.setString("secteur", "CHANGE ET MOBILE MONEY"); };
    r.push_back(routeForcee(
        "devises_reception", change, "/zolt/mob/api_devises.php",
        [](Banc& b, int k) {
            // Currencies belong to the merchant, so the rows are built without a branch instead of
            // through envoyee(). Run 1 sends "N1" and "C1", and the device holds "ICI1" under the
            // key of the second.
            return succes("data", {QJsonObject{{"iu", neuve(k, "DV")}, {"devise", QStringLiteral("N%1").arg(k)}, {"idm", b.idm}, {"status", "0"}},
                                   QJsonObject{{"iu", connue(k, "DV")}, {"devise", QStringLiteral("C%1").arg(k)}, {"idm", b.idm}, {"status", "0"}}});
        },
        [](Banc& b, int k) { dejaRecue(b, "devises", connue(k, "DV"), {{"devise", QStringLiteral("ICI%1").arg(k)}, {"status", "1"}}); },
        [](Banc& b, int k) {
            // The first number of the result counts what was added. It must be 1 although two rows
            // were received: a 2 would mean that the known currency was taken for a new one.
            EXPECT_EQ(Attente::attendre(DevisesPage::recevoirDuServeur(b.idm)).first, 1);
            deuxRecues(b, "devises", "DV", k);
            priseParSaCle(b, "devises", "DV", k, "devise", QStringLiteral("C%1").arg(k));
            priseParSaCle(b, "devises", "DV", k, "status", "0");
        },
        "change/devises.cpp", semerDevises));

    // The cash ledger's import of a period.
    r.push_back(routeForcee(
        "caisse_change_reception", change, CaisseChangeService::script(),
        [](Banc& b, int k) {
            return succes("data", {envoyee(b, neuve(k, "CC"), mouvementCaisse("Solde initial", 50)), envoyee(b, connue(k, "CC"), mouvementCaisse("Dotation", 70))});
        },
        [](Banc& b, int k) { dejaRecue(b, "caisse_change", connue(k, "CC"), differente(envoyee(b, connue(k, "CC"), mouvementCaisse("Dotation", 70)))); },
        [](Banc& b, int k) {
            // The ledger's import receives the merchant, the branch and the administrator's right
            // through this context instead of reading them from a screen, so they must be filled
            // in before the call.
            ContexteCaisse ctx;
            ctx.idm = b.idm;
            ctx.idSuc = b.idsuc;
            ctx.admin = true;
            // One addition for two movements received: the known one is an update. Run 1 changes
            // its amount from 170 back to 70 and its label from "Ici Dotation" to "Dotation".
            EXPECT_EQ(Attente::attendre(JournalCaisse::importer(ctx, "2026-12-01", "2026-12-31")).ajouts, 1);
            deuxRecues(b, "caisse_change", "CC", k);
            priseParSaCle(b, "caisse_change", "CC", k, "libelle", "Dotation");
            priseParSaCle(b, "caisse_change", "CC", k, "status", "0");
        },
        "change/journal_caisse.cpp", semerCaisseRecue));

    // The currency pairs screen's « Importer les Opérations » of a period.
    r.push_back(routeForcee(
        "operations_change_reception", change, "/zolt/mob/api_operations_change.php",
        [](Banc& b, int k) {
            return succes("data", {envoyee(b, neuve(k, "OC"), operationChange("Amani", 10)), envoyee(b, connue(k, "OC"), operationChange("Baraka", 20))});
        },
        [](Banc& b, int k) { dejaRecue(b, "operations_changes", connue(k, "OC"), differente(envoyee(b, connue(k, "OC"), operationChange("Baraka", 20)))); },
        [](Banc& b, int k) {
            // The page is needed because the import is one of its own methods. It is given the
            // dates directly, so no period dialog has to be answered.
            ChangeServicesPage ecran;
            Attente::attendre(ecran._importOperations(QDate(2026, 12, 1), QDate(2026, 12, 31)));
            deuxRecues(b, "operations_changes", "OC", k);
            priseParSaCle(b, "operations_changes", "OC", k, "client", "Baraka");
            priseParSaCle(b, "operations_changes", "OC", k, "status", "0");
        },
        "change/operations_change.cpp", semerOperationsChange));

    // The mobile-money networks screen's « Importer les opérations » of a period.
    r.push_back(routeForcee(
        "mobile_money_reception", change, "/zolt/mob/api_operations_mobile_money.php",
        [](Banc& b, int k) {
            return succes("data", {envoyee(b, neuve(k, "MM"), operationMobileMoney("Amani", 10)), envoyee(b, connue(k, "MM"), operationMobileMoney("Baraka", 20))});
        },
        [](Banc& b, int k) {
            // The local copy derives from the same object as the server's answer, so the two share
            // a key and differ elsewhere: run 1 holds "Ici Baraka" with an amount of 120 where the
            // server has "Baraka" with 20.
            dejaRecue(b, "operations_mobile_money", connue(k, "MM"), differente(envoyee(b, connue(k, "MM"), operationMobileMoney("Baraka", 20))));
        },
        [](Banc& b, int k) {
            ReseauxPage ecran;
            Attente::attendre(ecran.importerPeriode(QDate(2026, 12, 1), QDate(2026, 12, 31)));
            deuxRecues(b, "operations_mobile_money", "MM", k);
            priseParSaCle(b, "operations_mobile_money", "MM", k, "client", "Baraka");
            priseParSaCle(b, "operations_mobile_money", "MM", k, "status", "0");
        },
        "mobile_money/resaux_echanges.cpp", semerMobileMoneyRecue));

    // The transport registers' « Importer »: the destinations, and the seats (whose `etat` is their
    // state, their flag another column).
    const auto transport = [](Banc& b) { b.prefs.setString("secteur", "TRANSPORT ET LOGISTIQUE"); };
    // The register is open, its list loaded, when the user presses « Importer ».
    {
        // The outer shared pointer lets the set-up and run steps, and both routes of this block,
        // use one slot; the inner unique pointer owns the open page. The slot is filled in the
        // set-up of a run and emptied in the run itself, so two pages are never open in it
        // together.
        auto ecran = std::make_shared<std::unique_ptr<RegistreTransport>>();
        // Takes ownership of the page it is given, then waits until its list has loaded. Without
        // that wait the reception could start while the page was still doing its opening read.
        const auto ouvrir = [ecran](RegistreTransport* r) {
            ecran->reset(r);
            EXPECT_TRUE(Attente::attendreQue([r] { return !r->chargement(); }));
        };
        r.push_back(routeForcee(
            "destinations_reception", transport, "/zolt/mob/recuperer_destination_libelle.php",
            [](Banc& b, int k) {
                return succes("data", {envoyee(b, neuve(k, "DE"), {{"libelle", "Goma"}, {"montant", 15}, {"devise", "USD"}}),
                                       envoyee(b, connue(k, "DE"), {{"libelle", "Bukavu"}, {"montant", 20}, {"devise", "USD"}, {"status", "1"}})});
            },
            [ouvrir](Banc& b, int k) {
                dejaRecue(b, "destination_libelle", connue(k, "DE"), {{"libelle", "Ici Bukavu"}, {"montant", 120.0}, {"devise", "FC"}, {"status", "0"}});
                ouvrir(new DestinationsPage);
            },
            [ecran](Banc& b, int k) {
                // Called through the base type, so the same lines serve destinations and seats.
                // The page is closed before the checks, which read the database and need nothing
                // from it.
                Attente::attendre((*ecran)->recevoir());
                ecran->reset();
                deuxRecues(b, "destination_libelle", "DE", k);
                priseParSaCle(b, "destination_libelle", "DE", k, "libelle", "Bukavu");
                priseParSaCle(b, "destination_libelle", "DE", k, "status", "1");
            },
            "transport/registres_transport.cpp", semerDestinations));
        r.push_back(routeForcee(
            "sieges_reception", transport, "/zolt/mob/recuperer_sieges_engins.php",
            [](Banc& b, int k) {
                // The seats name both `etat` and `etat_sync`, since envoyee() would otherwise put
                // the flag "no" in the seat's state.
                return succes("data", {envoyee(b, neuve(k, "SG"), {{"nom", "A1"}, {"etat", "Disponible"}, {"occupant", ""}, {"etat_sync", "no"}}),
                                       envoyee(b, connue(k, "SG"), {{"nom", "B2"}, {"etat", "Occupé"}, {"occupant", "Jean"}, {"status", "1"}, {"etat_sync", "no"}})});
            },
            [ouvrir](Banc& b, int k) {
                dejaRecue(b, "sieges_engins", connue(k, "SG"), {{"nom", "Ici B2"}, {"etat", "Maintenance"}, {"occupant", "Ici Jean"}, {"status", "0"}});
                ouvrir(new EnginsPage);
            },
            [ecran](Banc& b, int k) {
                Attente::attendre((*ecran)->recevoir());
                ecran->reset();
                deuxRecues(b, "sieges_engins", "SG", k);
                priseParSaCle(b, "sieges_engins", "SG", k, "nom", "B2");
                // The state goes from "Maintenance" to "Occupé", which shows that `etat` is
                // received as data for this table and not handled as a sent flag. The text has an
                // accent, hence fromUtf8().
                priseParSaCle(b, "sieges_engins", "SG", k, "etat", QString::fromUtf8("Occupé"));
            },
            "transport/registres_transport.cpp", semerSieges));
    }

    // The subscribers' zones, reconciled by the refresh of their screen: the zones waiting to go
    // up sent and marked as sent, the server's answer merged by key. Its answer carries every zone
    // of the merchant, whose count the reconciliation follows by its nature: the rows it must not
    // walk are the other tables' and the other merchants' zones.
    {
        // The same screen serves the successive runs, unlike the transport pages: a refresh is an
        // action on a screen already open. It is created in the first set-up and released in run
        // 2.
        auto ecran = std::make_shared<std::unique_ptr<ZonesAbonnesScreen>>();
        // A third kind of key, "ZOW1", for the zone that starts on this device. It is neither a
        // new nor a known row from the server's side, so it has its own prefix.
        const auto attente = [](int k) { return QStringLiteral("ZOW%1").arg(k); };
        r.push_back(routeForcee(
            "zones_abonnes_reconciliation", [](Banc& b) { b.prefs.setString("secteur", "SERVICE ABONNEMENT"); }, "/zolt/mob/api_zones.php",
            [attente](Banc& b, int k) {
                // Zones are built by hand because their branch varies from one to another and they
                // carry an online number and a creation date that envoyee() does not know.
                const auto zone = [&](const QString& iu, const QString& nom, const QString& statut, int enLigne, const QString& suc) {
                    return QJsonObject{{"iu", iu}, {"nom", nom}, {"id_suc", suc}, {"status", statut}, {"id_enligne", QString::number(enLigne)},
                                       {"date_creation", "2026-12-18T09:00:00.000"}, {"idm", b.idm}};
                };
                // The answer returns the waiting zone along with the other two, as a server does
                // once it has stored it. In run 1 the online numbers are 11, 21 and 31, distinct
                // so that a mix-up between zones would show.
                return succes("data", {zone(neuve(k, "ZO"), "Neuve", "0", 10 + k, "S9"), zone(connue(k, "ZO"), "Gombe", "1", 20 + k, "S9"),
                                       zone(attente(k), "Attente", "0", 30 + k, b.idsuc)});
            },
            [ecran, attente](Banc& b, int k) {
                // The screen is open, its first reconciliation over, when the user refreshes it.
                if (!*ecran) {
                    // The screen starts a reconciliation when it opens. It must be over before the
                    // rows of this run are inserted; otherwise that first pass could send the
                    // waiting zone and the click would have nothing left to do.
                    ecran->reset(new ZonesAbonnesScreen);
                    EXPECT_TRUE(Attente::attendreQue([&] { return !(*ecran)->chargement() && !(*ecran)->reconciliation(); }));
                }
                dejaRecue(b, "zones_abonnes", connue(k, "ZO"), {{"nom", "Ici Gombe"}, {"status_sync", "ok"}, {"id_enligne", 5}, {"date_creation", "2026-12-01"}});
                // A zone added here that waits to go up.
                bdd().insert("zones_abonnes", {{"nom", "Attente"}, {"iu", attente(k)}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"status_sync", "no"}});
            },
            [ecran, attente](Banc& b, int k) {
                ZonesAbonnesScreen* e = ecran->get();
                cliquer(e, "boutonActualiser");
                // Both the list's loading and the exchange with the server have to be finished:
                // one can end while the other still has rows to write.
                EXPECT_TRUE(Attente::attendreQue([&] { return !e->chargement() && !e->reconciliation(); }));
                if (k == 2) ecran->reset();
                deuxRecues(b, "zones_abonnes", "ZO", k);
                priseParSaCle(b, "zones_abonnes", "ZO", k, "nom", "Gombe");
                priseParSaCle(b, "zones_abonnes", "ZO", k, "status", "1");
                // The known zone was held under this device's branch and the server files it under
                // "S9". The branch must follow the server's copy, so a reconciliation that matched
                // or wrote zones by branch would fail here.
                priseParSaCle(b, "zones_abonnes", "ZO", k, "id_suc", "S9");
                priseParSaCle(b, "zones_abonnes", "ZO", k, "id_enligne", QString::number(20 + k));
                // Two flags are read together: the zone was inserted with `status_sync` at "no",
                // and after the refresh both columns must be "ok", which joined gives "okok". One
                // left behind would leave the zone partly marked as waiting.
                EXPECT_EQ(b.db.scalaire("SELECT etat || status_sync FROM zones_abonnes WHERE iu = ?", {attente(k)}).toString(), "okok");
            },
            "abonnes/zones_abonnes_screen.cpp",
            [](Banc& b, int debut, int n) {
                // The extra zones belong to another merchant, "AUTRE". Seeding them under the
                // bench's merchant would make the reconciliation's work grow with their number,
                // since it goes through all of that merchant's zones.
                b.semer("zones_abonnes", debut, n, {{"idm", "AUTRE"}, {"id_suc", b.idsuc}, {"status", "0"}, {"status_sync", "ok"}, {"etat", "ok"}},
                        {{"iu", "'ZOA' || i"}, {"nom", "'Zone ' || i"}});
            }));
    }

    // A product deleted from the online catalogue: once the server has deleted it, the device's
    // copy, found by its barcode, written deleted as the server holds it.
    {
        auto autres = std::make_shared<ServeurDesAutres>();
        // Keeps the window and the screen pushed into it between the set-up and the run. The
        // window is owned here; `ecran` is a plain pointer, valid only while the window exists and
        // replaced at each set-up.
        struct Catalogue {
            std::unique_ptr<Fenetre> fenetre;
            ProduitsScreen* ecran = nullptr;
        };
        auto catalogue = std::make_shared<Catalogue>();
        const auto code = [](int k) { return QStringLiteral("SUL%1").arg(k); };
        r.push_back({"catalogue_suppression_en_ligne",
                     [autres](Banc& b) {
                         b.prefs.setString("internet_only", "oui");
                         autres->demarrer();
                     },
                     semerBranche,
                     [autres, catalogue, code](Banc& b, int k) {
                         // The product is written straight into the server's stock tables, with no
                         // stock and status '0', so that the deletion has an active product to act
                         // on.
                         auto& srv = demo::stock::base(*autres->serveur);
                         srv.execute("INSERT INTO srv_produits (produit, barcode, qte, report, pa, pv, idm, id_suc, status, nature, devise, iu) "
                                     "VALUES (?, ?, 0, 0, 2, 3, ?, ?, '0', 'Produit', 'USD', ?)",
                                     {QStringLiteral("Sucre %1").arg(k), code(k), b.idm, b.idsuc, connue(k, "PRS")});
                         // This device's copy, as it stood before the server's copy changed.
                         const QJsonObject serveur{{"produit", QStringLiteral("Sucre %1").arg(k)}, {"barcode", code(k)}, {"pa", 2}, {"pv", 3},
                                                   {"status", "1"}, {"nature", "Produit"}, {"devise", "USD"}};
                         // The barcode is kept and the rest altered: run 1 holds "SUL1" under the
                         // name "Ici Sucre 1", with prices 102 and 103 and a status still at "0".
                         // The status in the reference object is the one expected once the
                         // deletion is done.
                         dejaRecue(b, "produits", connue(k, "PRS"), differente(serveur, true));
                         catalogue->fenetre = std::make_unique<Fenetre>(1366, 800);
                         catalogue->ecran = new ProduitsScreen;
                         catalogue->fenetre->nav->push(catalogue->ecran);
                         // The product is looked for in the screen's list by the next step, so the
                         // screen must have finished starting; before that the list may not
                         // contain it.
                         EXPECT_TRUE(Attente::attendreQue([&] { return catalogue->ecran->demarre(); }));
                     },
                     [autres, catalogue, code](Banc& b, int k) {
                         ProduitsScreen* p = catalogue->ecran;
                         int ligne = -1;
                         // The action takes a position in the list, not a key, and the position
                         // depends on the other products shown. It is found by barcode each time;
                         // -1 means the product is not listed and stops the run before any action.
                         for (int i = 0; i < p->produits().size(); ++i)
                             if (p->produits().at(i).value("barcode").toString() == code(k)) ligne = i;
                         ASSERT_GE(ligne, 0);
                         p->agir(ligne, "supprimer");
                         // The deletion asks two questions in turn, each in its own dialog. The
                         // second opens only after the first is answered, so every dialog is
                         // waited for by name and its button pressed before going on to the next
                         // pair.
                         for (const auto& reponse : {std::pair<const char*, const char*>{"confirmationSuppression", "oui"}, {"consequencesSuppression", "supprimer"}}) {
                             QDialog* d = nullptr;
                             ASSERT_TRUE(Attente::attendreQue([&] { return (d = dialogue<QDialog>(reponse.first)) != nullptr; })) << reponse.first;
                             cliquer(d, reponse.second);
                         }
                         // The message is the sign that the deletion has run to its end. Closing
                         // the window or reading the table earlier could catch the device's copy
                         // before it is written. On failure the messages actually shown are
                         // printed.
                         EXPECT_TRUE(Attente::attendreQue([&] { return catalogue->fenetre->aAffiche("Produit supprimé (stock sorti, historique conservé)"); }))
                             << catalogue->fenetre->messages().join(" | ").toStdString();
                         catalogue->fenetre.reset();
                         // If the product is not found, value(0) gives an empty map and the two
                         // checks below fail on empty texts instead of the read breaking.
                         const QVariantMap ici = b.db.query("SELECT produit, status FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {b.idm, b.idsuc, code(k)}).value(0);
                         EXPECT_EQ(ici.value("status").toString(), "1");
                         // The altered name must survive. It shows that the device's own row was
                         // found by barcode and marked deleted, and that it was not replaced by a
                         // fresh copy of the server's product.
                         EXPECT_EQ(ici.value("produit").toString(), QStringLiteral("Ici Sucre %1").arg(k)) << "trouvée par son code-barres";
                         if (k == 2) autres->arreter();
                     },
                     /* passeDEnvoi */ false, /* recoit */ true, {"catalogue/produits_donnees.cpp"}});
    }

    // A client device of a school's local network: the payment recorded on the serving device,
    // kept here as that device wrote it (its invoice number and key). The same payment answered
    // again, under a key this device already holds, is that row.
    {
        auto autres = std::make_shared<ServeurDesAutres>();
        r.push_back({"apprenants_reseau_paiement_copie",
                     [autres](Banc& b) {
                         b.prefs.setString("secteur", "ECOLE");
                         autres->demarrer();
                     },
                     [](Banc& b, int debut, int n) {
                         semerBranche(b, debut, n);
                         semerPaiementsEcole(b, debut, n);
                     },
                     [](Banc& b, int k) {
                         // The payment already held is the serving device's record, with its key
                         // "VPV1" and invoice "FSVPV1", then altered by differente(). In run 1 its
                         // price is 201 instead of 101 and its customer's name starts with "Ici".
                         QJsonObject serveur = paiementEcole(b, k);
                         serveur.insert("iu", connue(k, "VP"));
                         serveur.insert("facture", "FS" + connue(k, "VP"));
                         dejaRecue(b, "ventes", connue(k, "VP"), differente(serveur));
                     },
                     [autres](Banc& b, int k) {
                         const std::unique_ptr<LearnerBackend> source = backendReseauEcole(autres->serveur->url(), QStringLiteral("cle-de-la-branche"));
                         // The same payment is recorded twice, and the answer imposed before each
                         // call decides which key it gets: first one unknown here, which must add
                         // a row, then one already held, which must update that row.
                         for (const QString& iu : {neuve(k, "VP"), connue(k, "VP")}) {
                             // The answer holds nothing but the invoice and the key. The other
                             // columns of the copy can therefore only come from the payment that
                             // was sent.
                             autres->serveur->forcer("/ventes", demo::Reponse::json(QJsonObject{{"facture", "FS" + iu}, {"iu", iu}}));
                             const QVariantMap enregistree = Attente::attendre(source->enregistrerPaiement(paiementEcole(b, k).toVariantMap()));
                             // The caller must get back the serving device's key and not the
                             // provisional "ICI1" of the request, because that is the key the
                             // stored copy is known by on both devices.
                             EXPECT_EQ(enregistree.value("iu").toString(), iu);
                         }
                         deuxRecues(b, "ventes", "VP", k);
                         priseParSaCle(b, "ventes", "VP", k, "client", "Tshala Jean");
                         // The invoice comes from the answer and the customer checked above from
                         // the payment sent, so the two checks together cover both sources of the
                         // stored row.
                         priseParSaCle(b, "ventes", "VP", k, "facture", "FS" + connue(k, "VP"));
                         if (k == 2) autres->arreter();
                     },
                     /* passeDEnvoi */ false, /* recoit */ true, {"ecole/apprenants_reseau_backend.cpp"}});
    }
    return r;
}
}
