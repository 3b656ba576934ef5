/*
 * Builds the list of write routes for the service sectors: salon, subscribers, gym, transport, bus
 * rental, staff, expenses, cash desk and rentals. A route gives, in order, a name, a setup that
 * inserts the rows it works on, a seeding function that adds rows of others around them, a
 * preparation for run k, and the write itself with its checks. Setup rows must come before the
 * seeding, because runs find them by row number, k + 1 for run k. Screens and services work on the
 * shared database, the preferences and the fixed clock, so the preparation sets the clock before
 * anything is recorded. What a preparation must hand to its write goes through a shared map keyed
 * by k.
 */
#include "route_ecriture.h"
#include "abonnes/registre_abonnes.h"
#include "depenses/depenses.h"
#include "depenses/depenses_donnees.h"
#include "location/biens_location.h"
#include "location/location_contrats.h"
#include "personnel/presence_scan_travailleur_screen.h"
#include "personnel/presences_service.h"
#include "plateforme/horloge.h"
#include "salle_sport/abonnes_salle_service.h"
#include "salle_sport/paiements_salle.h"
#include "salle_sport/presences_salle.h"
#include "salon/situation_coiffeurs.h"
#include "salon/vente_service_salon.h"
#include "services/database_service.h"
#include "transport/location_bus_service.h"
#include "transport/transport_service.h"
#include "tresorerie/caisse_store.h"
#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

namespace zolt::test::ecritures {

namespace {
// Each run writes at its own hour of the day, so that the keys and numbers made from the clock
// never meet those of another run.
void horlogeDuTour(int k, int seconde = 0) { Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(11 + k, 0, seconde))); }

// A key absent from a map and an SQL NULL both come out as an empty text, so the checks can
// compare either one directly with an expected text.
QString texteDe(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The rows of `table` among its latest twenty (by row number) that `condition` keeps: what a run
// just wrote, found at the same cost on both bases.
int recents(Banc& b, const QString& table, const QString& condition, const QVariantList& args)
{
    // The limit applies before the condition: a matching row older than the twenty newest is not
    // counted, and the result cannot exceed 20. Checks therefore belong right after the write,
    // before other rows push it out. The table and condition are put into the SQL as they are,
    // while the values are bound to the question marks in the order of args.
    return b.db.scalaire(QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM %1 ORDER BY rowid DESC LIMIT 20) WHERE %2").arg(table, condition), args).toInt();
}

// A row set up before the seeding, by its row number (the same cost on both bases).
QVariantMap ligne(Banc& b, const QString& table, qint64 id)
{
    // If no row has this number, value(0) falls back to an empty map, so a wrong row number shows
    // up as empty fields in the caller and not as an error here.
    return b.db.query(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(table), {id}).value(0);
}

// Receipts rows of other clients of the branch, each on a counter of its own (`tableid`), for
// the services and subscriptions the sectors sell.
void semerRecus(Banc& b, int debut, int n, const QString& prefixe, const QMap<QString, QString>& plus = {})
{
    // Columns that are the same on every seeded receipt. They are plain values, unlike the map
    // below, whose entries are SQL expressions computed from i.
    const QVariantMap v{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"qte", 1.0}, {"pv", 5.0}, {"pa", 5.0}, {"tot_pv", 5.0},
                        {"tot_pa", 5.0}, {"remise", 0.0}, {"tva", 0.0}, {"devise", "USD"}, {"nature", "Service"}, {"operation", "Sortie"},
                        {"mode_paiement", "Cash"}, {"date_operation", "2026-12-18"}, {"mois", "12"}, {"annee", "2026"}, {"etat", "ok"}};
    // Each entry is SQL text, so literals carry their own quotes. With the prefix SAL and i = 7,
    // the row gets iu SAL7, facture FSAL7, barcode BSAL7 and tableid TSAL7. Batches sown into the
    // same table need different prefixes to keep these keys apart.
    QMap<QString, QString> e{{"iu", QStringLiteral("'%1' || i").arg(prefixe)},
                             {"facture", QStringLiteral("'F%1' || i").arg(prefixe)},
                             {"client", "'Client ' || i"},
                             {"produit", "'Service ' || i"},
                             {"id_produit", QStringLiteral("'P%1' || i").arg(prefixe)},
                             {"barcode", QStringLiteral("'B%1' || i").arg(prefixe)},
                             {"tableid", QStringLiteral("'T%1' || i").arg(prefixe)}};
    // insert() replaces the value of a key already there, so a caller can both override a default
    // expression, such as tableid or facture, and add a column that has none. Values given in plus
    // must be SQL expressions too.
    for (auto it = plus.cbegin(); it != plus.cend(); ++it) e.insert(it.key(), it.value());
    b.semer("ventes", debut, n, v, e);
}

// The keys tie these clients to other seeded tables: iu CL7 is the id_produit of the bus-rental
// receipts, and iutable BIEN7 is the iu of the seeded good with the same i. Changing either form
// breaks those links.
void semerClients(Banc& b, int debut, int n)
{
    b.semer("clients", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}},
            {{"client", "'Client ' || i"}, {"tel", "'08' || i"}, {"iu", "'CL' || i"}, {"iutable", "'BIEN' || i"}});
}

// The prefix goes into iu alone, which is the column the voucher number is stored in. The callers
// use DEPSAL, DEP and RET, so no seeded voucher equals the BON and RETRAIT numbers that the runs
// check and then save.
void semerDepenses(Banc& b, int debut, int n, const QString& prefixe)
{
    b.semer("depenses", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"montant", 3.0}, {"devise", "USD"}, {"date_operation", "2026-12-18"},
             {"mois", "12"}, {"annee", "2026"}, {"categorie", "Fournitures"}, {"user", "Kasa Mbuyi"}},
            {{"iu", QStringLiteral("'%1' || i").arg(prefixe)}, {"motif", "'Achat ' || i"}, {"beneficiaire", "'Fournisseur ' || i"},
             {"id_user", "'W' || i"}, {"numero_course", "'C' || i"}});
}

// ---- Salon ----

QVariantMap serviceSalon(const Banc& b)
{
    // The two shares add up to 100: on the price of 20 the hairdresser's 40 percent is 8, the same
    // amount the commission route pays, and the owner's 60 percent is 12. The sale route passes
    // this map itself to the screen, so the inserted row and the sold service have the same
    // values.
    return {{"nom_service", "Coupe homme"}, {"categorie", "Coupe"}, {"prix", 20.0}, {"devise", "USD"}, {"idm", b.idm}, {"id_suc", b.idsuc},
            {"status", "0"}, {"iu", "SERV1"}, {"pourcentage_coiffeur", 40.0}, {"pourcentage_proprietaire", 60.0}};
}

// The key COIFF1 is repeated as a literal in the sale route, both as an argument and in the check
// on tableid, so it has to change in all these places together.
QVariantMap coiffeur(const Banc& b) { return {{"nom", "Mado"}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"iu", "COIFF1"}}; }

void semerSalon(Banc& b, int debut, int n)
{
    semerClients(b, debut, n);
    // The receipts' tableid values start with TSAL, so none of them can match the check of the
    // sale route, which looks for COIFF1.
    semerRecus(b, debut, n, "SAL");
    b.semer("coiffeurs", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}}, {{"nom", "'Coiffeur ' || i"}, {"iu", "'CF' || i"}});
    b.semer("services_salon", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"prix", 10.0}, {"devise", "USD"}},
            {{"nom_service", "'Soin ' || i"}, {"iu", "'SV' || i"}});
    // Each payment points to the hairdresser CF with the same i sown just above. Its own key
    // starts with PAYAUTRE, which keeps it distinct from the other seeded keys of the salon.
    b.semer("paiementcoiffeurs", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"montant", 2.0}, {"devise", "USD"}, {"date_paiement", "2026-12-18"}},
            {{"id_coiffeur", "'CF' || i"}, {"coiffeur", "'Coiffeur ' || i"}, {"iu", "'PAYAUTRE' || i"}});
    semerDepenses(b, debut, n, "DEPSAL");
}

// ---- Subscribers ----

QVariantMap abonneService(const Banc& b, int k)
{
    // The unit cost of 4 USD is the amount both subscriber routes record for one prestation. The
    // key ABO with the run number differs from the ABA keys of the seeded subscribers, so searches
    // by subscriber return the run's own rows.
    return {{"nom", QStringLiteral("Abonné %1").arg(k)}, {"categorie", "Particulier"}, {"telephone", "0810000000"}, {"devise", "USD"},
            {"cout_unit_prestation", 4.0}, {"nombre_prestation", 1.0}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"},
            {"iu", QStringLiteral("ABO%1").arg(k)}, {"etat", "ok"}};
}

// Gives every seeded subscriber one pending prestation, one paid prestation and one receipt, so a
// search must filter on both the subscriber and the payment status to find the right rows. The
// prestations table grows by two rows for each i.
void semerAbonnes(Banc& b, int debut, int n)
{
    b.semer("abonnes_service", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"devise", "USD"}, {"cout_unit_prestation", 4.0}},
            {{"nom", "'Abonné autre ' || i"}, {"iu", "'ABA' || i"}, {"telephone", "'09' || i"}});
    const QVariantMap p{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"devise", "USD"}, {"montant", 4.0},
                        {"date_operation", "2026-12-17"}, {"status_paie", "pending"}, {"status_sync", "ok"}};
    b.semer("prestation_abonnes", debut, n, p, {{"iu", "'PRA' || i"}, {"iu_client", "'ABA' || i"}, {"nom_client", "'Abonné autre ' || i"}});
    // The paid batch copies the pending one and changes the status alone. Its keys begin with PRP
    // and not PRA, because both batches use the same range of i in the same table.
    QVariantMap payee = p;
    payee.insert("status_paie", "paid");
    b.semer("prestation_abonnes", debut, n, payee, {{"iu", "'PRP' || i"}, {"iu_client", "'ABA' || i"}, {"nom_client", "'Abonné autre ' || i"}});
    // Overriding id_produit makes the receipt point to the subscriber of the same i, in place of
    // the default product key built from the prefix.
    semerRecus(b, debut, n, "ABV", {{"id_produit", "'ABA' || i"}});
}

// ---- Gym ----

QVariantMap membre(const Banc& b, int k)
{
    // The member's iu and qr_token hold the same text, for example MEM1 for run 1. The gym checks
    // compare against the iu read back from the row, so they follow any change made here.
    return {{"nom", QStringLiteral("Membre %1").arg(k)}, {"telephone", "0820000000"}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"},
            {"iu", QStringLiteral("MEM%1").arg(k)}, {"qr_token", QStringLiteral("MEM%1").arg(k)}, {"coaching", "oui"}, {"montant_acces", 30.0},
            {"montant_coaching", 50.0}, {"devise", "USD"}, {"etat", "ok"}};
}

// The four batches are joined by key: member MA7 has the subscription AB7, the presence PG7 and
// the receipt VAB7, and the subscription's iu_vente is the iu of that receipt. Keeping the same
// range of i for all four is what makes these links resolve.
void semerSalle(Banc& b, int debut, int n)
{
    b.semer("abonnes_salle", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"devise", "USD"}},
            {{"nom", "'Membre autre ' || i"}, {"iu", "'MA' || i"}, {"qr_token", "'MA' || i"}});
    b.semer("abonnements_salle", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"devise", "USD"}, {"montant", 30.0}, {"categorie", "ACCES"},
             {"date_debut", "2026-12-01"}, {"date_paiement", "2026-12-01"}, {"date_echeance", "2027-01-01"}},
            {{"iu", "'AB' || i"}, {"iu_abonne", "'MA' || i"}, {"nom_abonne", "'Membre autre ' || i"}, {"iu_vente", "'VAB' || i"}});
    b.semer("presences_gym", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"date_presence", "2026-12-18"}, {"heure", "08:00"}},
            {{"iu", "'PG' || i"}, {"iu_abonne", "'MA' || i"}, {"nom_abonne", "'Membre autre ' || i"}});
    // The iu must stay in the form VAB followed by i, since the subscriptions above name their
    // receipt this way. The id_produit names the member, as the payment route also expects of a
    // real receipt.
    semerRecus(b, debut, n, "VAB", {{"iu", "'VAB' || i"}, {"id_produit", "'MA' || i"}, {"categorie_resto", "'SALLE_ACCES'"}});
}

// ---- Transport ----

void referencesTransport(Banc& b)
{
    // DEST1, CHAUF1 and SVT1 are looked up again by ouverture and venteTicket. If one of these
    // keys changes here alone, those lookups give empty maps and the trip or ticket is built
    // without its data.
    bdd().insert("destination_libelle", {{"iu", "DEST1"}, {"libelle", "Goma"}, {"montant", 5000.0}, {"devise", "FC"}, {"idm", b.idm},
                                        {"id_suc", b.idsuc}, {"status", "0"}});
    bdd().insert("chauffeurs", {{"iu", "CHAUF1"}, {"nom", "Jean Kabila"}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}});
    bdd().insert("services_transport", {{"iu", "SVT1"}, {"libelle", "Bagage"}, {"montant", 1000.0}, {"devise", "FC"}, {"idm", b.idm},
                                       {"id_suc", b.idsuc}, {"status", "0"}});
    // The bus of the branch: a seat for each run, rows 1 to 3.
    for (int k = 0; k < 3; ++k)
        bdd().insert("sieges_engins", {{"nom", QStringLiteral("A%1").arg(k + 1)}, {"etat", "Disponible"}, {"occupant", ""}, {"idm", b.idm},
                                      {"id_suc", b.idsuc}, {"iu", QStringLiteral("SIEGE%1").arg(k)}, {"status", "0"}});
}

// Trips, receipts, passengers and seats of others are sown around the references. The seeded trips
// are already closed, so none of them is a trip in progress beside the one a run opens.
void semerTransport(Banc& b, int debut, int n)
{
    // The receipt's tableid is the trip number, so it is given the same expression as
    // numero_course below: receipt and trip of i = 7 both carry 20261207. The default value built
    // from the prefix would leave receipts without a trip.
    semerRecus(b, debut, n, "TRV", {{"tableid", "'2026120' || i"}});
    b.semer("passagers", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"destination", "Bukavu"}, {"montant", 12.0}, {"date_operation", "2026-12-18"}},
            {{"nom", "'Passager ' || i"}, {"iu", "'PSG' || i"}, {"siege", "'B' || i"}});
    b.semer("courses_transport", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"statut", "cloturee"}, {"devise", "FC"}, {"date_operation", "2026-12-17"}},
            {{"iu", "'CRS' || i"}, {"numero_course", "'2026120' || i"}});
    // Every live seat of the branch is freed by a closing: the other seats are those of the
    // merchant's other branches.
    b.semer("sieges_engins", debut, n, {{"idm", b.idm}, {"status", "0"}, {"etat", "Occupé"}},
            {{"id_suc", "'SUC' || (i % 50)"}, {"nom", "'S' || i"}, {"iu", "'SG' || i"}, {"occupant", "'Passager ' || i"}});
}

// Reads the destination and driver back from the database, so that they have the columns of real
// rows. It needs referencesTransport to have run. The amount of 5000 repeats the one stored for
// the destination.
transport::Ouverture ouverture(Banc& b)
{
    transport::Ouverture o;
    o.destination = b.db.query("SELECT * FROM destination_libelle WHERE iu = 'DEST1'").value(0);
    o.chauffeur = b.db.query("SELECT * FROM chauffeurs WHERE iu = 'CHAUF1'").value(0);
    o.montant = 5000;
    o.kilometre = QStringLiteral("1200");
    return o;
}

// The seat of run k is the row k + 1 of the seats, written before the seeding.
transport::Vente venteTicket(Banc& b, int k)
{
    // The seat is read at the time of the call, so the sale holds the state the seat had then.
    // Both routes call this after opening the trip.
    transport::Vente v;
    v.siege = ligne(b, "sieges_engins", k + 1);
    v.nom = QStringLiteral("Voyageur %1").arg(k);
    v.telephone = QStringLiteral("0970000000");
    v.adresse = QStringLiteral("Goma");
    v.montant = 5000;
    // A single extra service goes with the ticket. The ticket route counts two receipt rows for
    // the invoice, so adding or removing a service here changes what that check must expect.
    v.services = {b.db.query("SELECT * FROM services_transport WHERE iu = 'SVT1'").value(0)};
    return v;
}

// Unpaid bus-rental operations (status "6") of other clients of the branch.
void semerLocationBus(Banc& b, int debut, int n)
{
    semerClients(b, debut, n);
    semerRecus(b, debut, n, "LB", {{"id_produit", "'CL' || i"}, {"status", "'6'"}, {"facture", "'FLB' || i"}});
    // These receipts belong to the same clients but carry no status of their own, so they stay at
    // "0", the status the invoice route expects once operations are paid. The prefix LBP and the
    // FACTAUTRE invoices keep them apart from the unpaid batch.
    semerRecus(b, debut, n, "LBP", {{"id_produit", "'CL' || i"}, {"facture", "'FACTAUTRE' || i"}});
}

// The client's key and name are parameters because payerClient later finds the operations through
// the same pair; the caller must give both steps the same values. Everything else is constant, so
// two operations of one client differ only by the clock at which they are recorded.
locationbus::Operation operationBus(const QString& client, const QString& iuClient)
{
    locationbus::Operation o;
    o.produit = QStringLiteral("Location bus");
    o.client = client;
    o.clientIu = iuClient;
    o.devise = QStringLiteral("USD");
    o.montant = QStringLiteral("150");
    o.date = QStringLiteral("2026-12-18");
    o.heure = QStringLiteral("08:00");
    o.course = {{"barcode", "LIGNE1"}, {"id_categorie", "CAT1"}};
    o.bus = {{"immatriculation", "1234AB05"}, {"marque", "Toyota"}, {"modele", "Coaster"}};
    return o;
}

// ---- Staff ----

QVariantMap travailleur(const Banc& b)
{
    // The staff routes pass this map directly to the recording calls and do not read the row back.
    // It therefore has to agree with the inserted row, above all on the key TRAV1, by which the
    // presences are found.
    return {{"nom", "Amani Furaha"}, {"fonction", "Caissier"}, {"telephone", "0830000000"}, {"salaire", 300.0}, {"devise", "USD"},
            {"iu", "TRAV1"}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}};
}

void semerPersonnel(Banc& b, int debut, int n)
{
    b.semer("travailleurs", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"salaire", 200.0}},
            {{"nom", "'Travailleur ' || i"}, {"iu", "'TR' || i"}});
    // Common to the two presence batches, which are complete days with an arrival and a departure.
    // The batches cover 17 and 18 December, while the runs record from the 19th on, so a search by
    // date does not meet them.
    const QVariantMap p{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"heure_arrivee", "08:00"}, {"heure_retour", "17:00"}};
    b.semer("presences_travailleur", debut, n, p,
            {{"iu", "'PTA' || i"}, {"iu_travailleur", "'TR' || i"}, {"nom_travailleur", "'Travailleur ' || i"}, {"date_presence", "'2026-12-18'"}});
    // The service hours of the merchant's other branches, a week each.
    b.semer("horaires_service", debut, n, {{"idm", b.idm}, {"status", "0"}, {"heure_debut", "07:30"}, {"heure_fin", "16:30"}, {"actif", "oui"}},
            {{"id_suc", "'SUC' || (i / 7)"}, {"iu", "'HS' || i"},
             {"jour", "CASE i % 7 WHEN 0 THEN 'Lundi' WHEN 1 THEN 'Mardi' WHEN 2 THEN 'Mercredi' WHEN 3 THEN 'Jeudi' WHEN 4 THEN 'Vendredi' "
                      "WHEN 5 THEN 'Samedi' ELSE 'Dimanche' END"}});
    // Same workers as the batch above, one day earlier. The prefix PTB keeps its keys distinct
    // from the PTA ones, since i runs over the same range.
    b.semer("presences_travailleur", debut, n, p,
            {{"iu", "'PTB' || i"}, {"iu_travailleur", "'TR' || i"}, {"nom_travailleur", "'Travailleur ' || i"}, {"date_presence", "'2026-12-17'"}});
}

// ---- Rental of goods ----

void semerBiens(Banc& b, int debut, int n)
{
    // The key BIEN with i is shared by three tables: it is the good's iu here, the iutable of the
    // client and the idbien of the rent payment. The good also names its client, so it counts as
    // occupied, unlike the goods of the runs, which are inserted without one.
    b.semer("biens", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"prix", 50.0}, {"devise", "USD"}, {"frequence", "Jour"}},
            {{"nom", "'Salle ' || i"}, {"iu", "'BIEN' || i"}, {"client", "'Client ' || i"}});
    semerClients(b, debut, n);
    b.semer("paiementloyer", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"mois", "12"}, {"annee", "2026"}, {"paye", 50.0}},
            {{"idbien", "'BIEN' || i"}, {"iu", "'LOY' || i"}, {"facture", "'FSL' || i"}, {"client", "'Client ' || i"}});
    // The invoice prefixes differ by table: FSL for rents, FSJ for day customers and FSR for
    // receipts. An invoice number therefore identifies a row of one kind only among the seeded
    // ones.
    b.semer("journaliers", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"montant", 5.0}, {"date_operation", "2026-12-18"}},
            {{"client", "'Client ' || i"}, {"iu", "'JR' || i"}, {"facture", "'FSJ' || i"}});
    semerRecus(b, debut, n, "LOC", {{"facture", "'FSR' || i"}});
}

void semerContrats(Banc& b, int debut, int n)
{
    // The seeded items are already out (LOUE), in keeping with the contracts in progress sown
    // below. The items of the runs are inserted as DISPONIBLE, so that they can be rented.
    b.semer("loc_items", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"prix_unitaire", 10.0}, {"devise", "USD"}, {"type_tarification", "JOUR"},
             {"categorie", "VEHICULE"}, {"etat", "LOUE"}},
            {{"designation", "'Camion ' || i"}, {"iu", "'IT' || i"}, {"code", "'IT' || i"}});
    // A contract names its item by row number, not by key. The setup puts three items in rows 1 to
    // 3, so items sown in order from i = 0 start at row 4, and i + 4 links contract and item of
    // the same i: i = 0 gives row 4, i = 10 gives row 14. Changing the number of items in the
    // setup means changing this offset.
    b.semer("loc_contrats", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"statut", "en_cours"}, {"prix_unitaire", 10.0}, {"total_prevu", 30.0},
             {"date_debut", "2026-12-17 10:00:00"}, {"date_fin_prevue", "2026-12-20 10:00:00"}, {"date_operation", "2026-12-17"}},
            {{"numero_contrat", "'LOC-A' || i"}, {"iu", "'CT' || i"}, {"nom_client", "'Client ' || i"},
             {"id_item", "i + 4"}});
    semerRecus(b, debut, n, "LCV", {{"facture", "'FLC' || i"}});
}
}


// Each entry is filled by position, so the order of the lambdas matters; an empty pair of braces
// means that the route needs no setup. The setups insert three rows where a run uses up its row,
// for k = 0, 1 and 2, and a fourth run would need a fourth row.
std::vector<Route> routesServices()
{
    std::vector<Route> r;

    // The salon's till: a service sold to a new client, performed by a hairdresser.
    r.push_back({"salon_vente_service",
                 [](Banc& b) {
                     bdd().insert("services_salon", serviceSalon(b));
                     bdd().insert("coiffeurs", coiffeur(b));
                 },
                 semerSalon, [](Banc&, int k) { horlogeDuTour(k); },
                 [](Banc& b, int k) {
                     VenteServiceSalonScreen e;
                     const QVariantMap service = serviceSalon(b);
                     const auto chiffres = ChiffresVenteSalon::depuis(service, QStringLiteral("1"), QStringLiteral("0"));
                     const QString client = QStringLiteral("Cliente %1").arg(k);
                     // The client's name contains the run number, so each run sells to somebody
                     // the clients table does not know yet. That is what lets the last check
                     // expect exactly one new client row.
                     const auto vente = e._enregistrerVenteService(client, QStringLiteral("COIFF1"), QStringLiteral("Mado"), QStringLiteral("Cash"), service,
                                                                   chiffres, QStringLiteral("0811111111"));
                     // A fatal assertion leaves the lambda at once, which keeps the checks below
                     // from reading an optional that holds no value.
                     ASSERT_TRUE(vente.has_value());
                     // The hairdresser is found on the receipt in tableid, which holds the key
                     // COIFF1 given to the sale.
                     EXPECT_EQ(recents(b, "ventes", "iu = ? AND client = ? AND tableid = 'COIFF1'", {vente->value("iu"), client}), 1);
                     EXPECT_EQ(recents(b, "clients", "client = ?", {client}), 1);
                 }});

    // A hairdresser's commission paid: its payment row and its expense.
    r.push_back({"salon_paiement_coiffeur", [](Banc& b) { bdd().insert("coiffeurs", coiffeur(b)); }, semerSalon,
                 [](Banc&, int k) { horlogeDuTour(k); },
                 [](Banc& b, int) {
                     SituationCoiffeursScreen e;
                     // Returns one key for both writes. The checks look for that same key in the
                     // expenses and in the payments, so they also prove that the two rows are
                     // linked and not just present.
                     const auto cle = e._enregistrerPaiement(coiffeur(b), QStringLiteral("USD"), 8);
                     ASSERT_TRUE(cle.has_value());
                     EXPECT_EQ(recents(b, "depenses", "iu = ? AND montant = 8", {*cle}), 1);
                     EXPECT_EQ(recents(b, "paiementcoiffeurs", "iu = ?", {*cle}), 1);
                 }});

    // A subscriber's prestation recorded as an amount due; the subscriber of run k is row k + 1.
    const auto abonnes = [](Banc& b) {
        for (int k = 0; k < 3; ++k) bdd().insert("abonnes_service", abonneService(b, k));
    };
    r.push_back({"abonnes_prestation", abonnes, semerAbonnes, [](Banc&, int k) { horlogeDuTour(k); },
                 [](Banc& b, int k) {
                     RegistreAbonnes reg;
                     reg.lirePreferences();
                     const QVariantMap a = ligne(b, "abonnes_service", k + 1);
                     // The key is known once the operation has finished, so it is waited for
                     // before the check. The row must be pending: recording a prestation creates
                     // an amount due and takes no payment.
                     const QString cle = Attente::attendre(reg._addPrestation(a, QStringLiteral("2026-12-18"), QStringLiteral("USD"), QString(), 4));
                     EXPECT_EQ(recents(b, "prestation_abonnes", "iu = ? AND iu_client = ? AND status_paie = 'pending'", {cle, a.value("iu")}), 1);
                 }});

    // A subscriber's payment over his two pending prestations.
    auto prestations = std::make_shared<QMap<int, QList<QVariantMap>>>();
    // The preparation stores its rows in the map and the write reads them back. Both lambdas hold
    // a copy of the shared pointer, so the map lives on after this function returns and its local
    // variables are gone.
    r.push_back({"abonnes_paiement", abonnes, semerAbonnes,
                 [prestations](Banc& b, int k) {
                     horlogeDuTour(k);
                     RegistreAbonnes reg;
                     reg.lirePreferences();
                     const QVariantMap a = ligne(b, "abonnes_service", k + 1);
                     // Gives two prestations dated 2026-12-10 and 2026-12-11, of 4 USD each. Their
                     // total of 8 is the amount the write then pays, so the number of turns, the
                     // unit amount and the payment must change together.
                     for (int j = 0; j < 2; ++j)
                         Attente::attendre(reg._addPrestation(a, QStringLiteral("2026-12-1%1").arg(j), QStringLiteral("USD"), QString(), 4));
                     // The rows are read back through the register because the payment takes them
                     // as stored, and the checks need the id that the database gave them.
                     prestations->insert(k, Attente::attendre(reg._fetchPrestations(a.value("iu").toString())));
                 },
                 [prestations](Banc& b, int k) {
                     RegistreAbonnes reg;
                     reg.lirePreferences();
                     const QVariantMap a = ligne(b, "abonnes_service", k + 1);
                     // Stops the run if the preparation did not leave exactly the two rows
                     // expected, since a payment of 8 would then not match what is due.
                     ASSERT_EQ(prestations->value(k).size(), 2);
                     const auto lignes =
                         Attente::attendre(reg._payAbonne(a, prestations->value(k), {{QStringLiteral("USD"), 8.0}}, QStringLiteral("Cash")));
                     EXPECT_FALSE(lignes.isEmpty());
                     // Each prestation is read again by its id, used as the row number, because
                     // the copies in the map still show the state before the payment.
                     for (const QVariantMap& p : prestations->value(k))
                         EXPECT_EQ(ligne(b, "prestation_abonnes", p.value("id").toLongLong()).value("status_paie").toString(), "paid");
                 }});

    // The gym: a month's access and a month's coaching sold, a day pass, a check-in at the door;
    // the member of run k is row k + 1.
    const auto membres = [](Banc& b) {
        for (int k = 0; k < 3; ++k) bdd().insert("abonnes_salle", membre(b, k));
    };
    // Makes three routes from one body, named salle_sport_paiement_acces,
    // salle_sport_paiement_coaching and salle_sport_paiement_jour. They write to the same tables
    // and differ in the category and the amount.
    for (const char* categorie : {"ACCES", "COACHING", "JOUR"}) {
        // Captured by value in the lambda below, which runs after the loop has ended.
        const QString cat = QString::fromLatin1(categorie);
        r.push_back({"salle_sport_paiement_" + cat.toLower().toStdString(), membres, semerSalle, [](Banc&, int k) { horlogeDuTour(k); },
                     [cat](Banc& b, int k) {
                         const QVariantMap m = ligne(b, "abonnes_salle", k + 1);
                         // The price is given with the payment: 3 for a day pass, 30 for the two
                         // others. The date comes from the fixed clock, so it agrees with the hour
                         // set for the run.
                         const salle::Paiement p{m, cat, QStringLiteral("USD"), QStringLiteral("Cash"), Horloge::maintenant(), cat == "JOUR" ? 3.0 : 30.0, 1};
                         const QVariantMap recu = Attente::attendre(salle::enregistrerPaiement(salle::ContexteSalle::lire(), p, QString()));
                         // The subscription must name the receipt through iu_vente, and the
                         // receipt must name the member through id_produit. The two checks
                         // together cover the chain from member to subscription to receipt, which
                         // cancelling a payment relies on.
                         EXPECT_EQ(recents(b, "abonnements_salle", "iu_abonne = ? AND categorie = ? AND iu_vente = ?", {m.value("iu"), cat, recu.value("iu")}), 1);
                         EXPECT_EQ(recents(b, "ventes", "iu = ? AND id_produit = ?", {recu.value("iu"), m.value("iu")}), 1);
                     }});
    }
    // The gym: a month's access paid, then cancelled from the member's history.
    auto paiementsSalle = std::make_shared<QMap<int, QVariantMap>>();
    // The payment is made in the preparation, so the write step contains the cancellation alone.
    // The map carries the payment from one to the other.
    r.push_back({"salle_sport_paiement_annule", membres, semerSalle,
                 [paiementsSalle](Banc& b, int k) {
                     horlogeDuTour(k);
                     const QVariantMap m = ligne(b, "abonnes_salle", k + 1);
                     const salle::Paiement p{m, QStringLiteral("ACCES"), QStringLiteral("USD"), QStringLiteral("Cash"), Horloge::maintenant(), 30.0, 1};
                     const QVariantMap recu = Attente::attendre(salle::enregistrerPaiement(salle::ContexteSalle::lire(), p, QString()));
                     // The payment as the member's history lists it.
                     const QVariantList historique = Attente::attendre(salle::chargerPaiements(salle::ContexteSalle::lire(), m.value("iu").toString()));
                     // The history may list several payments, so the right one is recognised by
                     // its receipt key. It is this history entry, and not the receipt returned by
                     // the sale, that annulerPaiement takes.
                     for (const QVariant& h : historique)
                         if (h.toMap().value("iu_vente") == recu.value("iu")) paiementsSalle->insert(k, h.toMap());
                     EXPECT_TRUE(paiementsSalle->contains(k));
                 },
                 [paiementsSalle](Banc& b, int k) {
                     const QVariantMap p = paiementsSalle->value(k);
                     Attente::attendre(salle::annulerPaiement(salle::ContexteSalle::lire(), p));
                     // A cancelled payment stays in the table with status '1', on the subscription
                     // as well as on its receipt. The checks would fail if the rows were deleted,
                     // or if only one of the two were marked.
                     EXPECT_EQ(recents(b, "abonnements_salle", "iu = ? AND status = '1'", {p.value("iu")}), 1);
                     EXPECT_EQ(recents(b, "ventes", "iu = ? AND status = '1'", {p.value("iu_vente")}), 1);
                 }});
    r.push_back({"salle_sport_pointage", membres, semerSalle, [](Banc&, int k) { horlogeDuTour(k); },
                 [](Banc& b, int k) {
                     const QVariantMap m = ligne(b, "abonnes_salle", k + 1);
                     EXPECT_TRUE(Attente::attendre(salle::ajouterPresence(salle::ContexteSalle::lire(), m, QStringLiteral("manuel"))));
                     // The day comes from the fixed clock, as ajouterPresence is given no date.
                     // The runs share the same day and differ by member, so each finds a single
                     // presence.
                     EXPECT_EQ(recents(b, "presences_gym", "iu_abonne = ? AND date_presence = ?", {m.value("iu"), Horloge::maintenant().date().toString(Qt::ISODate)}), 1);
                 }});

    // Transport: a ticket sold on the trip in progress, with an extra service.
    auto ventes = std::make_shared<QMap<int, transport::Vente>>();
    // Opening the trip and building the sale belong to the preparation, which leaves the ticket
    // sale alone in the write. A trip must be in progress before vendre is called.
    r.push_back({"transport_vente_ticket", referencesTransport, semerTransport,
                 [ventes](Banc& b, int k) {
                     horlogeDuTour(k);
                     Attente::attendre(transport::ouvrirCourse(transport::Contexte::lire(), ouverture(b)));
                     ventes->insert(k, venteTicket(b, k));
                 },
                 [ventes](Banc& b, int k) {
                     const transport::Ticket t = Attente::attendre(transport::vendre(transport::Contexte::lire(), ventes->value(k)));
                     // The trip's number is taken from the preferences, where opening the trip
                     // leaves it, and must be the tableid of the receipts. Two rows are expected
                     // under one invoice, as the sale is a ticket with one extra service.
                     EXPECT_EQ(recents(b, "ventes", "facture = ? AND tableid = ?", {t.donnees.value("facture"), b.prefs.texte("numero_course")}), 2);
                     EXPECT_EQ(ligne(b, "sieges_engins", k + 1).value("etat").toString(), QStringLiteral("Occupé"));
                 }});

    // Transport: the trip closed once a ticket was sold on it.
    auto courses = std::make_shared<QMap<int, QString>>();
    // The preparation follows the order of a real day: clock, opening, then a sale. The sale
    // matters for the checks, because it occupies the seat that the closing has to free.
    r.push_back({"transport_cloture_course", referencesTransport, semerTransport,
                 [courses](Banc& b, int k) {
                     horlogeDuTour(k);
                     const CourseEnCours c = Attente::attendre(transport::ouvrirCourse(transport::Contexte::lire(), ouverture(b)));
                     // The trip's key is kept aside now because the closing ends the trip in the
                     // preferences, as the last check of the route confirms, and the key could not
                     // be read from there afterwards.
                     courses->insert(k, c.courseIu);
                     Attente::attendre(transport::vendre(transport::Contexte::lire(), venteTicket(b, k)));
                 },
                 [courses](Banc& b, int k) {
                     Attente::attendre(transport::cloturer(transport::Contexte::lire(), QStringLiteral("1350")));
                     EXPECT_EQ(recents(b, "courses_transport", "iu = ? AND statut = 'cloturee'", {courses->value(k)}), 1);
                     // The seat was sold during the preparation, so finding it available again
                     // shows the work of the closing and not merely the state it had at the setup.
                     EXPECT_EQ(ligne(b, "sieges_engins", k + 1).value("etat").toString(), QStringLiteral("Disponible"));
                     EXPECT_FALSE(CourseEnCours::lire(b.prefs).enCours());
                 }});

    // Bus rental: an operation recorded as unpaid revenue.
    r.push_back({"location_bus_operation", {}, semerLocationBus, [](Banc&, int k) { horlogeDuTour(k); },
                 [](Banc& b, int k) {
                     const QString client = QStringLiteral("Entreprise %1").arg(k);
                     // The client key ENT with the run number differs from the CL keys of the
                     // seeded clients. The check looks for status '6', the mark of an operation
                     // not yet paid.
                     Attente::attendre(locationbus::enregistrerOperation(transport::Contexte::lire(), operationBus(client, QStringLiteral("ENT%1").arg(k))));
                     EXPECT_EQ(recents(b, "ventes", "client = ? AND status = '6'", {client}), 1);
                 }});

    // Bus rental: a client's two unpaid operations grouped into one paid invoice.
    r.push_back({"location_bus_facture", {}, semerLocationBus,
                 [](Banc&, int k) {
                     const QString client = QStringLiteral("Entreprise %1").arg(k);
                     for (int j = 0; j < 2; ++j) {
                         // The second operation is recorded one second after the first, at
                         // 11:00:00 and 11:00:01 for run 0. Both are otherwise identical, so keys
                         // made from the clock need this difference to stay apart.
                         horlogeDuTour(k, j);
                         Attente::attendre(
                             locationbus::enregistrerOperation(transport::Contexte::lire(), operationBus(client, QStringLiteral("ENT%1").arg(k))));
                     }
                 },
                 [](Banc& b, int k) {
                     // The operations are found from the client's key and name, so these must be
                     // written exactly as in the preparation. The number returned is that of the
                     // invoice which now groups them.
                     const QString numero = Attente::attendre(locationbus::payerClient(transport::Contexte::lire(), QStringLiteral("ENT%1").arg(k),
                                                                                       QStringLiteral("Entreprise %1").arg(k), Horloge::maintenant()));
                     // Both rows must have moved from status '6' to '0' and carry the same new
                     // invoice number. A count of 1 would mean that an operation was left out.
                     EXPECT_EQ(recents(b, "ventes", "facture = ? AND status = '0'", {numero}), 2);
                     // The invoice then shows its lines.
                     const QVariantList lignes = Attente::attendre(locationbus::lignesFacture(transport::Contexte::lire(), numero));
                     EXPECT_EQ(lignes.size(), 2);
                 }});

    // Staff: a worker's arrival then departure recorded by hand, on a day of its own each run.
    r.push_back({"personnel_presence", [](Banc& b) { bdd().insert("travailleurs", travailleur(b)); }, semerPersonnel,
                 [](Banc&, int k) { horlogeDuTour(k); },
                 [](Banc& b, int k) {
                     const personnel::PosteDePointage poste{b.idm, b.idsuc, false};
                     // Run 0 works on 19 December, run 1 on the 20th and run 2 on the 21st. The
                     // worker is the same in all runs, so sharing a day would make a run meet the
                     // presence of the one before.
                     const QDate jour = QDate(2026, 12, 19).addDays(k);
                     Attente::attendre(personnel::enregistrerOffline(poste, travailleur(b), QStringLiteral("arrivee"), jour, QStringLiteral("08:05")));
                     // The departure must come second and complete the arrival's row: the check
                     // below asks for one row with both hours, which two separate rows would not
                     // satisfy.
                     Attente::attendre(personnel::enregistrerOffline(poste, travailleur(b), QStringLiteral("depart"), jour, QStringLiteral("17:10")));
                     EXPECT_EQ(recents(b, "presences_travailleur", "iu_travailleur = 'TRAV1' AND date_presence = ? AND heure_arrivee <> '' AND heure_retour = '17:10'",
                                       {jour.toString(Qt::ISODate)}),
                               1);
                 }});

    // Staff: a worker's departure recorded by hand, his arrival of the day recorded before.
    r.push_back({"personnel_depart", [](Banc& b) { bdd().insert("travailleurs", travailleur(b)); }, semerPersonnel,
                 [](Banc& b, int k) {
                     horlogeDuTour(k);
                     const personnel::PosteDePointage poste{b.idm, b.idsuc, false};
                     // The day is computed as in the write below; if the two differed, the
                     // departure would find no arrival of its day to complete.
                     Attente::attendre(personnel::enregistrerOffline(poste, travailleur(b), QStringLiteral("arrivee"), QDate(2026, 12, 19).addDays(k),
                                                                     QStringLiteral("08:05")));
                 },
                 [](Banc& b, int k) {
                     const personnel::PosteDePointage poste{b.idm, b.idsuc, false};
                     const QDate jour = QDate(2026, 12, 19).addDays(k);
                     Attente::attendre(personnel::enregistrerOffline(poste, travailleur(b), QStringLiteral("depart"), jour, QStringLiteral("17:10")));
                     // The count of one also shows that the departure went into the existing row
                     // of the day and did not add another with the same hour.
                     EXPECT_EQ(recents(b, "presences_travailleur", "iu_travailleur = 'TRAV1' AND date_presence = ? AND heure_retour = '17:10'",
                                       {jour.toString(Qt::ISODate)}),
                               1);
                 }});

    // Staff: a worker's card scanned at the door for his arrival.
    r.push_back({"personnel_presence_scan", [](Banc& b) { bdd().insert("travailleurs", travailleur(b)); }, semerPersonnel,
                 // A day of its own each run.
                 [](Banc&, int k) { Horloge::fixer(QDateTime(QDate(2026, 12, 19 + k), QTime(8, 10))); },
                 [](Banc& b, int) {
                     PresenceScanTravailleurScreen e;
                     // The kind of presence is chosen before the code is read, because
                     // enregistrerCode receives only the worker's code.
                     e.choisirType(QStringLiteral("arrivee"));
                     Attente::attendre(e.enregistrerCode(QStringLiteral("TRAV1")));
                     // No date is passed to the scan, so the day has to come from the clock; this
                     // is why the preparation moves the date and not just the hour. The source
                     // 'qr_app' tells a scan from a presence entered by hand.
                     EXPECT_EQ(recents(b, "presences_travailleur", "iu_travailleur = 'TRAV1' AND date_presence = ? AND source = 'qr_app' AND heure_arrivee <> ''",
                                       {Horloge::maintenant().date().toString(Qt::ISODate)}),
                               1);
                 }});

    // The expenses ledger: an expense, and a salary advance paid to a worker, each with its
    // voucher number checked over the whole ledger first, as the form saves them.
    for (const bool avance : {false, true}) {
        // One map per turn of the loop, so the two routes do not share their screens. The shared
        // pointer lets the very screen opened in the preparation be used by the write.
        auto ecrans = std::make_shared<QMap<int, std::shared_ptr<DepensesScreen>>>();
        r.push_back({avance ? "personnel_avance_salaire" : "depenses_depense", [](Banc& b) { bdd().insert("travailleurs", travailleur(b)); },
                     [](Banc& b, int debut, int n) {
                         semerDepenses(b, debut, n, "DEP");
                         b.semer("travailleurs", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}}, {{"nom", "'Travailleur ' || i"}, {"iu", "'W' || i"}});
                     },
                     [ecrans](Banc&, int k) {
                         horlogeDuTour(k);
                         // The screen opens (its tables checked, its list read) before the save.
                         auto e = std::make_shared<DepensesScreen>();
                         // Opening goes on in the background, so the preparation waits until the
                         // screen is open and has stopped loading. Otherwise the end of the
                         // loading would fall into the write step.
                         ASSERT_TRUE(Attente::attendreQue([&e] { return e->ouvert() && !e->chargement(); }));
                         ecrans->insert(k, e);
                     },
                     [avance, ecrans](Banc& b, int k) {
                         const QString numero = QStringLiteral("BON%1").arg(k);
                         // The number must be free before the save, and a number already taken
                         // ends the run here, since the check at the end could no longer tell the
                         // new row from the old.
                         ASSERT_FALSE(depenses::numeroExiste(numero));
                         // The two kinds of expense have the same columns. What marks the advance
                         // is its category and the id_user, which names the worker TRAV1 in place
                         // of the user who enters the expense.
                         const QVariantMap depense{{"motif", avance ? "Avance de décembre" : "Carburant"},
                                                   {"categorie", avance ? "Avance sur Salaire" : "Transport"},
                                                   {"montant", 25.0},
                                                   {"date_operation", "2026-12-18"},
                                                   {"beneficiaire", avance ? "Amani Furaha" : "Station Kivu"},
                                                   {"mois", "12"},
                                                   {"annee", "2026"},
                                                   {"user", "Kasa Mbuyi"},
                                                   {"id_user", avance ? "TRAV1" : "kasa@zolt.cd"},
                                                   {"idm", b.idm},
                                                   {"id_suc", b.idsuc},
                                                   {"iu", numero},
                                                   {"status", "0"},
                                                   {"devise", "USD"},
                                                   {"type_depense", "Fonctionnement"},
                                                   {"mode_paiement", "Cash"},
                                                   {"numero_course", ""}};
                         EXPECT_TRUE(Attente::attendre(ecrans->value(k)->_saveDepense(depense)));
                         // The map holds the last reference to the screen, so removing it destroys
                         // the screen once its save has finished, and a later run starts with one
                         // of its own.
                         ecrans->remove(k);
                         EXPECT_EQ(recents(b, "depenses", "iu = ? AND id_user = ?", {numero, depense.value("id_user")}), 1);
                     }});
    }

    // The cash desk: an entry with its voucher number checked, its client new.
    r.push_back({"tresorerie_entree_caisse", [](Banc&) { tresorerie::preparerTables(); },
                 [](Banc& b, int debut, int n) {
                     semerClients(b, debut, n);
                     b.semer("approvisionner_caisse", debut, n,
                             {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"montant", 100.0}, {"devise", "USD"},
                              {"date_operation", "2026-12-18"}, {"mode_paiement", "Cash"}},
                             {{"iu", "'BE' || i"}, {"libelle", "'Apport ' || i"}, {"nom_provenance", "'Apport ' || i"}, {"client", "'Client ' || i"}});
                 },
                 [](Banc&, int k) { horlogeDuTour(k); },
                 [](Banc& b, int k) {
                     // The merchant, branch and cashier of the entry come from this context and
                     // not from the bench, as they would for a user at the desk.
                     const tresorerie::Contexte c = tresorerie::lireContexte();
                     const QString numero = QStringLiteral("ENTREE%1").arg(k);
                     ASSERT_FALSE(tresorerie::numeroUtilise(numero));
                     const QString client = QStringLiteral("Apporteur %1").arg(k);
                     const QVariantMap entree{{"date_operation", "2026-12-18"}, {"montant", 250.0}, {"devise", "USD"}, {"caisse", c.email},
                                              {"nom_caissier", c.nom}, {"libelle", "Apport du gérant"}, {"nom_provenance", "Apport du gérant"},
                                              {"client", client}, {"idm", c.idm}, {"id_suc", c.idsuc}, {"iu", numero}, {"mode_paiement", "Cash"},
                                              {"provenance", "Apport"}, {"status", "0"}, {"etat", "no"}};
                     // Also creates the client: the name Apporteur with the run number is not
                     // among the seeded clients, and the last check expects to find it there once.
                     Attente::attendre(tresorerie::enregistrerEntree(c, entree));
                     EXPECT_EQ(recents(b, "approvisionner_caisse", "iu = ?", {numero}), 1);
                     EXPECT_EQ(recents(b, "clients", "client = ?", {client}), 1);
                 }});

    // The cash desk: an exit, the withdrawal voucher of a transfer office.
    r.push_back({"depenses_retrait_bureau", {}, [](Banc& b, int debut, int n) { semerDepenses(b, debut, n, "RET"); },
                 [](Banc&, int k) { horlogeDuTour(k); },
                 [](Banc& b, int k) {
                     const QString numero = QStringLiteral("RETRAIT%1").arg(k);
                     ASSERT_FALSE(depenses::numeroExiste(numero));
                     const QVariantMap retrait{{"motif", "Retrait client"}, {"categorie", "M-Pesa"}, {"montant", 40.0}, {"date_operation", "2026-12-18"},
                                               {"beneficiaire", "Client guichet"}, {"mois", "12"}, {"annee", "2026"}, {"user", "Kasa Mbuyi"},
                                               {"id_user", QVariant()}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"iu", numero}, {"status", "0"},
                                               {"devise", "USD"}};
                     // Returns the saved row directly, with nothing to wait for. The checks use
                     // this returned row, so they cover both the save and its reading back.
                     const QVariantMap relue = depenses::enregistrerRetrait(retrait);
                     EXPECT_EQ(texteDe(relue.value("iu")), numero);
                     EXPECT_EQ(texteDe(relue.value("categorie")), QStringLiteral("M-Pesa"));
                 }});

    // The rental of goods: a good rented for two days and paid at once, a month's rent paid, the
    // good given back. The good of run k is row k + 1.
    r.push_back({"location_biens_location_retour",
                 [](Banc& b) {
                     // Runs before the inserts, so that the table of goods is ready for them. The
                     // three goods then take rows 1 to 3, which is how the runs find them.
                     biens_location::verifierTables();
                     for (int k = 0; k < 3; ++k)
                         bdd().insert("biens", {{"nom", QStringLiteral("Salle louée %1").arg(k)}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"},
                                                {"prix", 50.0}, {"devise", "USD"}, {"frequence", "Jour"}, {"iu", QStringLiteral("LOUE%1").arg(k)}});
                 },
                 semerBiens, [](Banc&, int k) { horlogeDuTour(k); },
                 [](Banc& b, int k) {
                     const biens_location::Contexte c{b.idm, b.idsuc, QStringLiteral("Kasa Mbuyi"), QStringLiteral("kasa@zolt.cd")};
                     biens_location::SaisieLocation s;
                     s.client = QStringLiteral("Locataire %1").arg(k);
                     s.telephone = QStringLiteral("0990000000");
                     s.unites = QStringLiteral("2");
                     s.montant = QStringLiteral("100");
                     s.dateDebut = QStringLiteral("2026-12-18");
                     // The figures agree with the good's daily price: 2 days at 50 make the 100
                     // entered as the amount. The invoice returned is used to find the receipt.
                     const auto loc = biens_location::louer(ligne(b, "biens", k + 1), s, {}, c);
                     EXPECT_EQ(recents(b, "ventes", "facture = ? AND client = ?", {loc.facture, s.client}), 1);
                     // The good is read again because renting changes its row: the tenant's name
                     // is now in client. The rent payment and the release both need this newer
                     // version, not the one given to louer.
                     const QVariantMap loue = ligne(b, "biens", k + 1);
                     EXPECT_EQ(texteDe(loue.value("client")), s.client);
                     // An empty optional is the outcome expected of a payment that goes through; a
                     // value here fails the check.
                     EXPECT_EQ(biens_location::payerMois(loue, QStringLiteral("50"), QStringLiteral("12"), QStringLiteral("2026"), c), std::nullopt);
                     EXPECT_EQ(recents(b, "paiementloyer", "idbien = ? AND mois = '12'", {loue.value("iu")}), 1);
                     biens_location::liberer(loue);
                     // A free good has the text "no" as its client, not an empty value, so code
                     // that looks for free goods has to compare with that word.
                     EXPECT_EQ(texteDe(ligne(b, "biens", k + 1).value("client")), QStringLiteral("no"));
                 }});

    // The rental items: a contract with its payment taken, then the item returned. The item of
    // run k is row k + 1.
    r.push_back({"location_contrat_paiement_retour",
                 [](Banc& b) {
                     // The columns are checked before the items are inserted, as the inserts and
                     // the contracts rely on them.
                     location_contrats::verifierColonnes();
                     for (int k = 0; k < 3; ++k)
                         bdd().insert("loc_items", {{"iu", QStringLiteral("ITEM%1").arg(k)}, {"designation", QStringLiteral("Groupe %1").arg(k)},
                                                    {"categorie", "MATERIEL"}, {"type_tarification", "JOUR"}, {"prix_unitaire", 10.0}, {"devise", "USD"},
                                                    {"etat", "DISPONIBLE"}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}});
                 },
                 semerContrats, [](Banc&, int k) { horlogeDuTour(k); },
                 [](Banc& b, int k) {
                     location_contrats::SaisieContrat s;
                     s.nom = QStringLiteral("Loueur %1").arg(k);
                     s.telephone = QStringLiteral("0810000000");
                     // The rental starts at the hour fixed for the run. Three days at 10 make 30,
                     // which is the sum paid at once; the deposit of 100 is entered apart from it.
                     s.debut = Horloge::maintenant();
                     s.quantite = QStringLiteral("3");
                     s.caution = QStringLiteral("100");
                     s.payeMaintenant = QStringLiteral("30");
                     // The item is read as it stands before the rental. The result gives one key,
                     // e.iu, which the checks find on the receipt and on the contract alike.
                     const auto e = Attente::attendre(location_contrats::enregistrer(ligne(b, "loc_items", k + 1), std::nullopt, s, b.idm, b.idsuc));
                     // A receipt is expected because a sum is paid when the contract is signed.
                     EXPECT_TRUE(e.recu.has_value());
                     EXPECT_EQ(recents(b, "ventes", "iu = ?", {e.iu}), 1);
                     const auto trouves = b.db.query("SELECT * FROM (SELECT * FROM loc_contrats ORDER BY rowid DESC LIMIT 20) WHERE iu = ?", {e.iu});
                     // Must stop the run when the contract is not found, because first() may not
                     // be called on an empty list further down.
                     ASSERT_EQ(trouves.size(), 1);
                     const QVariantMap loue = ligne(b, "loc_items", k + 1);
                     EXPECT_EQ(texteDe(loue.value("etat")), QStringLiteral("LOUE"));
                     // The closing takes the item as rented and the full contract row, hence the
                     // two readings above. It has to change both: the contract becomes 'termine'
                     // and the item available again, and the last two checks cover one each.
                     Attente::attendre(location_contrats::cloturer(loue, trouves.first()));
                     EXPECT_EQ(recents(b, "loc_contrats", "iu = ? AND statut = 'termine'", {e.iu}), 1);
                     EXPECT_EQ(texteDe(ligne(b, "loc_items", k + 1).value("etat")), QStringLiteral("DISPONIBLE"));
                 }});
    return r;
}
}
