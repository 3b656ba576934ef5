// The write roads of the school, the exchange desk, mobile money, taxes and parking.
#include "route_ecriture.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/apprenants_screen.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/paiement_mobile_ecole.h"
#include "ecole/terms.h"
#include "change/change_services.h"
#include "change/ecrans_change.h"
#include "change/mouvements_caisse.h"
#include "mobile_money/resaux.h"
#include "components/feuille_bas.h"
#include "components/interrupteur.h"
#include "outils_impression.h"
#include "paiement_mobile/paiement_mobile_abonne.h"
#include "parking/parking_abonnes.h"
#include "parking/parking_live.h"
#include "pilotage_ecrans.h"
#include "taxes/libelles_taxes_screen.h"
#include "ventes/paiement_mobile_screen.h"
#include "services/passerelle_mobile_money.h"
#include "services/schema/version_v80.h"
#include "plateforme/horloge.h"
#include "synchronisation/demandes_uniques.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QDialog>
#include <memory>

namespace zolt::test::ecritures {

namespace {

// The program's window, made by a run's set-up and dropped at the end of the run, before the
// base closes.
// The receipts that print themselves as they open meet a print dialog that answers at once.
struct Fenetres {
    // Members are destroyed in reverse order of declaration, so even a structure dropped without
    // fermerFenetre loses its window first and the fake print dialog after it. Swapping the two
    // fields would leave a live window with no fake dialog to answer its printing.
    std::unique_ptr<FauxDialogue> impression;
    std::unique_ptr<Fenetre> fenetre;
};
using Ecran = std::shared_ptr<Fenetres>;

// A road's set-up and its run are two separate lambdas that must see the same window, and
// std::function requires what it holds to be copyable. A shared pointer copied into both satisfies
// the two needs; the structure stays empty until ouvrirFenetre fills it.
Ecran ecran() { return std::make_shared<Fenetres>(); }

// Fills the shared structure anew for one run and returns the window by reference. The reference
// holds until fermerFenetre, which the run calls at its end, so it must not be kept from one run
// to the next.
Fenetre& ouvrirFenetre(const Ecran& e)
{
    // The fake dialog is in place before any screen exists, since a screen may print as soon as it
    // opens.
    e->impression = std::make_unique<FauxDialogue>();
    e->fenetre = std::make_unique<Fenetre>(1366, 800);
    // A blank page goes in first, so that the screen pushed next is never the bottom of the stack
    // and has a page beneath it.
    e->fenetre->nav->push(new QWidget);
    return *e->fenetre;
}

// Closes what ouvrirFenetre opened. The roads call it as their last step, after their checks,
// because destroying the window also destroys the screens that the shared QPointers follow; these
// then read as null.
void fermerFenetre(const Ecran& e)
{
    // The window goes before the fake dialog, so that nothing still alive in it can ask to print
    // once the fake has gone.
    e->fenetre.reset();
    e->impression.reset();
}

// Opens a screen that needs no constructor argument and returns it once it has loaded. Called from
// a road's set-up, this keeps the statements of the loading out of the measured run. The pointer
// dies with the window, which is why callers store it in a QPointer.
template <typename T>
T* ouvrirEcran(const Ecran& e)
{
    Fenetre& f = ouvrirFenetre(e);
    auto* s = new T;
    f.nav->push(s);
    // The requires test is settled at compile time for each T: a screen with a chargement() method
    // is waited for, and for one without it the line vanishes instead of failing to compile. A
    // wait that runs out marks the case as failed but still returns the screen.
    if constexpr (requires { s->chargement(); }) EXPECT_TRUE(Attente::attendreQue([s] { return !s->chargement(); }));
    return s;
}


// ------------------------------------------------------------------------------------------
// The school.

const QString anneeEcole = QStringLiteral("2025-2026");
// The year a learner is promoted into. The seeding writes enrolments of anneeEcole alone, so the
// promotion road starts with no seeded row in this one.
const QString anneeSuivante = QStringLiteral("2026-2027");

// Common settings of the school roads. The year preference must stay the same constant as the one
// used by the seeded enrolments and by the checks; with another year the screens and the checks
// would look at different enrolments.
void preparerEcole(Banc& b)
{
    b.prefs.setString("secteur", "ECOLE");
    b.prefs.setString("annee", anneeEcole);
    b.prefs.setString("devise", "USD");
    b.prefs.setString("email", "caisse@ecole.cd");
    Terms::setSecteur(QStringLiteral("ECOLE"));
}

// A learner of the road, enrolled in the current year.
QString cibleEcole(int k) { return QStringLiteral("CIBLE%1").arg(k); }

// Writes learner k and his enrolment as a matching pair. For k = 1 the code is CIBLE1 in both
// tables, the keys are APRCIBLE1 and INSCIBLE1, and the fee of 500 appears three times: in
// tot_frais, in frais_total and in the scale kept as JSON. Both paid totals start at 0, which lets
// the payment roads expect exactly the amount they paid.
void semerCibleEcole(Banc& b, int k)
{
    const QString code = cibleEcole(k);
    b.db.execute(QStringLiteral("INSERT INTO apprenants (idm, id_suc, code, iu, nom, postnom, prenom, sexe, classe, section, optiona, tot_frais, paye, "
                                "tutaire, tel_tutaire, photo, status, etat) VALUES (?, ?, ?, ?, ?, 'no', 'Jean', 'M', '6B', 'SC', 'BIO', 500, 0, "
                                "'Mama', '0812223344', 'no', '0', 'ok')"),
                 {b.idm, b.idsuc, code, QStringLiteral("APR") + code, QStringLiteral("Kabila %1").arg(k)});
    // The matricule is the learner's code: payeInscription and the roads join the two tables
    // through it. Status '0' matters too, since payeInscription reads only rows that carry it.
    b.db.execute(QStringLiteral("INSERT INTO inscriptions_ecole (iu, matricule, nom_complet, sexe, annee_scolaire, classe, section, optiona, statut, "
                                "type_inscription, date_inscription, frais_total, montant_paye, frais_detail, source, idm, id_suc, status, etat) "
                                "VALUES (?, ?, ?, 'M', ?, '6B', 'SC', 'BIO', 'inscrit', 'reinscription', '2025-09-01', 500, 0, ?, 'saisie', ?, ?, '0', 'ok')"),
                 {QStringLiteral("INS") + code, code, QStringLiteral("Kabila %1 no Jean").arg(k), anneeEcole,
                  QStringLiteral("[{\"code\":\"FRSC\",\"libelle\":\"Frais scolaire\",\"montant\":500,\"devise\":\"USD\"}]"), b.idm, b.idsuc});
}

// Other learners of the branch, each enrolled with a payment of his own, and other fee types.
void semerEcole(Banc& b, int debut, int n)
{
    // These learners share the merchant, branch, class, section and option of the targets and
    // differ by their code alone: AUTRE17 against CIBLE1. A statement that filters on the shared
    // columns without the code therefore walks all of them, and its steps grow with n.
    b.semer("apprenants", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"postnom", "no"}, {"prenom", "Autre"}, {"sexe", "F"}, {"classe", "6B"}, {"section", "SC"},
             {"optiona", "BIO"}, {"tot_frais", 500.0}, {"paye", 0.0}, {"photo", "no"}, {"status", "0"}, {"etat", "ok"}},
            {{"code", "'AUTRE' || i"}, {"iu", "'APRAUTRE' || i"}, {"nom", "'Eleve ' || i"}});
    // Enrolled in the same year as the targets, so the school year does not narrow the search
    // either. The matricule repeats the code given to the learner just above for the same i.
    b.semer("inscriptions_ecole", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"sexe", "F"}, {"annee_scolaire", anneeEcole}, {"classe", "6B"}, {"section", "SC"},
             {"optiona", "BIO"}, {"statut", "inscrit"}, {"type_inscription", "reinscription"}, {"date_inscription", "2025-09-01"},
             {"frais_total", 500.0}, {"montant_paye", 0.0}, {"source", "saisie"}, {"status", "0"}, {"etat", "ok"}},
            {{"matricule", "'AUTRE' || i"}, {"iu", "'INSAUTRE' || i"}, {"nom_complet", "'Eleve ' || i || ' no Autre'"}});
    // Fee payments live in the sales table, where barcode holds the learner's code and operation
    // the school year. Row 17 is thus a payment of learner AUTRE17, in the same shape as the one
    // ecole_paiement_reseau_une_fois writes for its target.
    b.semer("ventes", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"produit", "Frais scolaire"}, {"id_produit", "FRSC"}, {"id_categorie", "FRSC"}, {"qte", 1},
             {"pv", 100.0}, {"tot_pv", 100.0}, {"pa", 0.0}, {"tot_pa", 0.0}, {"devise", "USD"}, {"operation", anneeEcole}, {"status", "0"},
             {"nature", "PAIEMENT FRAIS"}, {"date_operation", "2025-10-01"}, {"mode_paiement", "Cash"}, {"etat", "ok"}},
            {{"barcode", "'AUTRE' || i"}, {"iu", "'PAIAUTRE' || i"}, {"facture", "'FSAUTRE' || i"}, {"client", "'Eleve ' || i"}});
    // Fee types of the same branch with codes of their own (FRA17), never FRSC, the code of the
    // fee that the roads pay or discount.
    b.semer("fraisAutres", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"montant", 20.0}, {"devise", "USD"}, {"status", "0"}},
            {{"code", "'FRA' || i"}, {"nom", "'Frais ' || i"}, {"iu", "'FRA' || i"}});
}

// Reads the learner's row afresh from the base, both to feed a form and to check what a road
// wrote. A learner that is not found gives an empty map, whose missing amounts read as 0, so a
// check on a paid total then fails instead of crashing.
QVariantMap ligneApprenant(Banc& b, const QString& code)
{
    return b.db.query(QStringLiteral("SELECT * FROM apprenants WHERE idm = ? AND id_suc = ? AND code = ?"), {b.idm, b.idsuc, code}).value(0);
}

// Reads the paid total from the enrolment, while the learner's row keeps a total of its own in
// paye. The year is part of the filter, so an enrolment of the same learner for another year
// cannot be mistaken for the one paid.
double payeInscription(Banc& b, const QString& code, const QString& annee)
{
    return b.db
        .scalaire(QStringLiteral("SELECT montant_paye FROM inscriptions_ecole WHERE idm = ? AND id_suc = ? AND matricule = ? AND annee_scolaire = ? "
                                 "AND status = '0'"),
                  {b.idm, b.idsuc, code, annee})
        .toDouble();
}

// The register open on the learners, as the payment sheet and the form find it.
ApprenantsScreen* ouvrirRegistre(const Ecran& e) { return ouvrirEcran<ApprenantsScreen>(e); }

// Each road is written as an aggregate in the order of Route's fields: name, preparation, seeding
// of foreign rows, unmeasured set-up, measured run. Empty braces in fourth place mean that the
// road has no set-up. Roads that drive a screen sit in a block of their own, so that the window
// and page they share belong to them alone.
std::vector<Route> routesEcole()
{
    std::vector<Route> r;

    // A school fee paid in cash through the payment sheet: its receipt row, the enrolment's and
    // the learner's paid totals.
    {
        auto e = ecran();
        // The slot itself is shared, not only the screen: the set-up stores the screen in it and
        // the run reads it from there. A bare QPointer captured by value would be copied into each
        // lambda, and the run would still see it null.
        auto registre = std::make_shared<QPointer<ApprenantsScreen>>();
        r.push_back({"ecole_paiement_frais",
                     [](Banc& b) {
                         preparerEcole(b);
                         // Three targets for the three runs: k = 0 warms up, 1 is measured on the
                         // first size and 2 on the larger one. They are written once, ahead of the
                         // runs, so no run has to create its own.
                         for (int k = 0; k < 3; ++k) semerCibleEcole(b, k);
                     },
                     semerEcole,
                     [e, registre](Banc&, int) { *registre = ouvrirRegistre(e); },
                     [e, registre](Banc& b, int k) {
                         // The fields are given by position, in the order that
                         // ApprenantsScreen::Paiement declares them, and the amount is text, as a
                         // form would give it. Reordering that structure would silently shift
                         // these strings.
                         const ApprenantsScreen::Paiement p{anneeEcole, QStringLiteral("FRSC"), QStringLiteral("Frais scolaire"), QStringLiteral("200"),
                                                            QStringLiteral("USD"), QStringLiteral("2026-12-18"), QStringLiteral("Mama"),
                                                            QStringLiteral("0812223344"), QStringLiteral("Cash")};
                         // The recording is asynchronous: attendre waits for its result, so the
                         // totals checked next are read after the payment is finished.
                         EXPECT_TRUE(Attente::attendre((*registre)->enregistrerPaiement(ligneApprenant(b, cibleEcole(k)), p)));
                         // Exactly 200 because learner k is paid once, from 0. If two runs shared
                         // a learner, the second would find 400 here.
                         EXPECT_DOUBLE_EQ(payeInscription(b, cibleEcole(k), anneeEcole), 200);
                         EXPECT_DOUBLE_EQ(ligneApprenant(b, cibleEcole(k)).value("paye").toDouble(), 200);
                         fermerFenetre(e);
                     }});
    }

    // A client device's school fee recorded by the serving device under its action's key: the
    // key looked up, the payment and the learner's paid total, the keys past their time taken
    // away and this one kept, among many keys of earlier requests.
    r.push_back({"ecole_paiement_reseau_une_fois",
                 [](Banc& b) {
                     preparerEcole(b);
                     // Comes before the seeding, which inserts into demandes_reseau_recues.
                     demandes_recues::creer(b.db);
                     for (int k = 0; k < 3; ++k) semerCibleEcole(b, k);
                 },
                 [](Banc& b, int debut, int n) {
                     semerEcole(b, debut, n);
                     // The other keys are dated by the program's own clock at the moment of
                     // seeding, one instant for the n rows, and not by a fixed day. They count as
                     // recent, so the removal of old keys has to leave them in place, and its
                     // steps show whether it walks them to find that out.
                     b.semer("demandes_reseau_recues", debut, n,
                             {{"methode", "POST"}, {"chemin", "/ventes"}, {"statut", 200}, {"type", "application/json"}, {"corps", QByteArray("{}")},
                              {"recue", Horloge::maintenant().toString(Qt::ISODateWithMs)}},
                             {{"cle", "'CLEAUTRE' || i"}});
                 },
                 {},
                 [](Banc& b, int k) {
                     ServeurLocal::Requete requete;
                     requete.methode = "POST";
                     requete.chemin = QStringLiteral("/ventes");
                     // The row as a client device would send it: the learner's code travels in
                     // barcode, the school year in operation, and the nature marks it as a fee
                     // payment.
                     const QVariantMap ligne{{"produit", "Frais scolaire"}, {"id_produit", "FRSC"}, {"id_categorie", "FRSC"}, {"qte", 1}, {"pv", 200.0},
                                             {"tot_pv", 200.0}, {"status", 0}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"barcode", cibleEcole(k)},
                                             {"operation", anneeEcole}, {"nature", "PAIEMENT FRAIS"}, {"date_operation", "2026-12-18"}};
                     // One key for each run, such as CLEROUTE00000001 for k = 1. With a key used
                     // before, the action would count as already done, and the run would measure
                     // the replay of an answer instead of a payment.
                     const QByteArray cle = QByteArrayLiteral("CLEROUTE0000000") + QByteArray::number(k);
                     // The payment is handed over as a function, so that uneFois decides whether
                     // it runs, depending on the key. It captures the local row by reference,
                     // which is sound only because it is used within this call.
                     const ServeurLocal::Reponse rep = demandes_uniques::uneFois(requete, cle, [&] {
                         return ServeurLocal::Reponse{200, QJsonDocument(QJsonObject::fromVariantMap(apprenants_reseau::enregistrerPaiement(ligne)))
                                                               .toJson(QJsonDocument::Compact),
                                                      "application/json"};
                     });
                     EXPECT_EQ(rep.statut, 200);
                     EXPECT_DOUBLE_EQ(ligneApprenant(b, cibleEcole(k)).value("paye").toDouble(), 200);
                     // Exactly one row under this key shows that it was kept, and that the removal
                     // of old keys did not take it along with them.
                     EXPECT_EQ(b.db.scalaire(QStringLiteral("SELECT COUNT(*) FROM demandes_reseau_recues WHERE cle = ?"), {QString::fromLatin1(cle)}).toInt(), 1);
                 }});

    // A learner registered by the form: his row and his enrolment of the current year.
    {
        auto e = ecran();
        auto registre = std::make_shared<QPointer<ApprenantsScreen>>();
        // No target is prepared here, unlike in the other roads of the register: the learner is
        // what the run creates.
        r.push_back({"ecole_apprenant_enregistre", preparerEcole, semerEcole, [e, registre](Banc&, int) { *registre = ouvrirRegistre(e); },
                     [e, registre](Banc& b, int k) {
                         // The name changes with k and is the only handle on the new row, since
                         // the form's code is left empty and chosen by the program.
                         const QString nom = QStringLiteral("Nouveau%1").arg(k);
                         const QVariantMap record{{"nom", nom},
                                                  {"postnom", "Ilunga"},
                                                  {"prenom", "Marie"},
                                                  {"sexe", "F"},
                                                  {"lieu_naissance", "Kinshasa"},
                                                  {"date_naissance", "2014-03-02"},
                                                  {"classe", "6B"},
                                                  {"section", "SC"},
                                                  {"optiona", "BIO"},
                                                  {"nom_pere", ""},
                                                  {"nom_mere", ""},
                                                  {"tel_mere", ""},
                                                  {"tel_pere", ""},
                                                  {"tutaire", "Papa"},
                                                  {"tel_tutaire", "0812223344"},
                                                  {"adresse", "Gombe"},
                                                  {"code", ""},
                                                  {"email", ""},
                                                  {"date_entree", "2025-09-01"},
                                                  {"annee_entree", anneeEcole},
                                                  {"ecole_provenance", ""},
                                                  {"tot_frais", 450.0},
                                                  {"photo", "no"},
                                                  {"paye", 0.0}};
                         // The second argument tells a creation (false) from a change (true); the
                         // next road calls the same method with true.
                         Attente::attendre((*registre)->addOrUpdateApprenant(record, false));
                         // Finds the code given to the new learner through his name. A code that
                         // is not empty shows both that the row was written and that a code was
                         // assigned; it then serves to find the enrolment below.
                         const QString code =
                             b.db.scalaire(QStringLiteral("SELECT code FROM apprenants WHERE idm = ? AND id_suc = ? AND nom = ?"), {b.idm, b.idsuc, nom}).toString();
                         EXPECT_FALSE(code.isEmpty());
                         // The enrolment must belong to the current year and be of type 'nouveau',
                         // whereas the seeded learners and the targets are written as
                         // 'reinscription'.
                         EXPECT_EQ(b.db.scalaire(QStringLiteral("SELECT type_inscription FROM inscriptions_ecole WHERE idm = ? AND id_suc = ? AND matricule = ? "
                                                                "AND annee_scolaire = ?"),
                                                 {b.idm, b.idsuc, code, anneeEcole})
                                       .toString(),
                                   QStringLiteral("nouveau"));
                         fermerFenetre(e);
                     }});
    }

    // A learner's row changed by the form.
    {
        auto e = ecran();
        auto registre = std::make_shared<QPointer<ApprenantsScreen>>();
        r.push_back({"ecole_apprenant_modifie",
                     [](Banc& b) {
                         preparerEcole(b);
                         for (int k = 0; k < 3; ++k) semerCibleEcole(b, k);
                     },
                     semerEcole, [e, registre](Banc&, int) { *registre = ouvrirRegistre(e); },
                     [e, registre](Banc& b, int k) {
                         // The form's record starts from the stored row, so the columns it does
                         // not change go back with their own values. Only the address and the
                         // class differ, the class going from 6B to 6A.
                         QVariantMap record = ligneApprenant(b, cibleEcole(k));
                         record.insert(QStringLiteral("adresse"), QStringLiteral("Limete"));
                         record.insert(QStringLiteral("classe"), QStringLiteral("6A"));
                         Attente::attendre((*registre)->addOrUpdateApprenant(record, true));
                         EXPECT_EQ(ligneApprenant(b, cibleEcole(k)).value("adresse").toString(), QStringLiteral("Limete"));
                         fermerFenetre(e);
                     }});
    }

    // An enrolment written by the payment sheet's discount: a scholarship on the school fee,
    // stored in the enrolment's scale and in the learner's yearly fee.
    r.push_back({"ecole_inscription_remise",
                 [](Banc& b) {
                     preparerEcole(b);
                     for (int k = 0; k < 3; ++k) semerCibleEcole(b, k);
                 },
                 semerEcole, {},
                 [](Banc& b, int k) {
                     // The service is called directly, without a window, so this road needs
                     // neither a set-up nor a closing.
                     InscriptionEcoleService s;
                     // The same scale as the one stored in the target's enrolment: one line, FRSC,
                     // at 500 USD. The discount of 50 with the unit 'pct' is applied to the line
                     // of that code, which gives 500 - 250 = 250, the yearly fee expected below.
                     const QVariantList bareme{QVariantMap{{"code", "FRSC"}, {"libelle", "Frais scolaire"}, {"montant", 500.0}, {"devise", "USD"}}};
                     const auto nouveau = Attente::attendre(s.appliquerRemiseLigne(anneeEcole, bareme, QStringLiteral("FRSC"), cibleEcole(k),
                                                                                   QStringLiteral("Bourse"), 50, QStringLiteral("pct")));
                     EXPECT_TRUE(nouveau.has_value());
                     EXPECT_DOUBLE_EQ(ligneApprenant(b, cibleEcole(k)).value("tot_frais").toDouble(), 250);
                 }});

    // A parent pays a school fee from his telephone: the gateway confirms, the page records it.
    {
        auto e = ecran();
        auto page = std::make_shared<QPointer<PaiementMobileEcoleScreen>>();
        r.push_back({"ecole_paiement_mobile_confirme",
                     [](Banc& b) {
                         preparerEcole(b);
                         for (int k = 0; k < 3; ++k) semerCibleEcole(b, k);
                         // The cadences are a static setting of the gateway, so they outlive this
                         // road's screens. They are shortened here and set to 5000 and 1000 by run
                         // 2, the last one.
                         PasserelleMobileMoney::setCadences(30, 30);
                     },
                     semerEcole,
                     [e, page](Banc& b, int k) {
                         // This page takes its payment as a constructor argument, so it cannot go
                         // through ouvrirEcran, which builds its screens without any.
                         Fenetre& f = ouvrirFenetre(e);
                         // The payment as the page before this one would pass it on. The key and
                         // the invoice number end with k, for example 20261218100000MM1 and
                         // FS20261218100001, so that the three runs do not collide. The learner's
                         // row is read here, before the payment, and so still carries a paid total
                         // of 0.
                         const QVariantMap a{{"mode", "Orange Money"},
                                             {"client", "Kabila Jean"},
                                             {"telephone", "0812223344"},
                                             {"montant", 150.0},
                                             {"description", "Paiement frais: FRSC - Année: 2025-2026"},
                                             {"date", "2026-12-18"},
                                             {"code_frais", "FRSC"},
                                             {"libelle", "Frais scolaire"},
                                             {"mois", "12"},
                                             {"annee_civile", "2026"},
                                             {"iu", QStringLiteral("20261218100000MM%1").arg(k)},
                                             {"facture", QStringLiteral("FS2026121810000%1").arg(k)},
                                             {"idm", b.idm},
                                             {"idsuc", b.idsuc},
                                             {"user", "Caissier"},
                                             {"email", "caisse@ecole.cd"},
                                             {"devise", "USD"},
                                             {"annee", anneeEcole},
                                             {"apprenant", ligneApprenant(b, cibleEcole(k))}};
                         *page = new PaiementMobileEcoleScreen(a);
                         f.nav->push(*page);
                     },
                     [e, page](Banc& b, int k) {
                         cliquer(*page, QStringLiteral("confirmerPaiement"));
                         // Recording may close the page, and the page is then already destroyed
                         // when the wait looks at it. The null test must stay first: it counts a
                         // vanished page as finished and prevents the call through a null pointer.
                         // Whether the money was really recorded is decided by the total checked
                         // next.
                         EXPECT_TRUE(Attente::attendreQue([page] { return !*page || (*page)->enregistre(); }, 10000));
                         EXPECT_DOUBLE_EQ(payeInscription(b, cibleEcole(k), anneeEcole), 150);
                         fermerFenetre(e);
                         if (k == 2) PasserelleMobileMoney::setCadences(5000, 1000);
                     }});
    }

    // One learner promoted to the next class of the next year, with a re-enrolment fee.
    r.push_back({"ecole_passage_classe",
                 [](Banc& b) {
                     preparerEcole(b);
                     for (int k = 0; k < 3; ++k) semerCibleEcole(b, k);
                 },
                 semerEcole, {},
                 [](Banc& b, int k) {
                     InscriptionEcoleService s;
                     // Only the enrolment of learner k is taken, although the seeded learners sit
                     // in the same class and year. This is why the promotion must answer 1,
                     // whatever the size of the base.
                     const Lignes entrees = Attente::attendre(s.getInscriptions(anneeEcole, cibleEcole(k)));
                     const QVariantList reinscription{QVariantMap{{"code", "REINS"}, {"libelle", "Réinscription"}, {"montant", 30.0}, {"devise", "USD"}}};
                     // The year of arrival comes first and the year left behind second; both are
                     // plain strings, so swapping them would still compile.
                     EXPECT_EQ(Attente::attendre(s.passageClasse(anneeSuivante, anneeEcole, QStringLiteral("7B"), entrees, reinscription, QStringLiteral("BIO"),
                                                                 QStringLiteral("SC"), QStringLiteral("promu"))),
                               1);
                     // Promotion also has to reach the learner's own row, which the preparation
                     // left in class 6B.
                     EXPECT_EQ(ligneApprenant(b, cibleEcole(k)).value("classe").toString(), QStringLiteral("7B"));
                 }});
    return r;
}

// ------------------------------------------------------------------------------------------
// The exchange desk and the mobile-money agent: a cashier whose cash ledger is in use and whose
// outflows need the funds.

const QString caissier = QStringLiteral("kasa@change.cd");

// Opens the cashier's ledger for the exchange and mobile-money roads. The email preference and the
// caissier_iu of the opening rows are the same constant: that is how the cash below belongs to the
// person signed in.
void preparerGuichet(Banc& b)
{
    b.prefs.setString("secteur", "CHANGE ET MOBILE MONEY");
    b.prefs.setString("email", caissier);
    b.prefs.setString("nom", "Kasa");
    b.prefs.setString("role", "Caissier");
    b.prefs.setString("gestion_solde_caisse", "oui");
    b.prefs.setString("solde_conditionne_sortie", "oui");
    // An opening balance in each currency, large enough that the check of funds never stops a run.
    // The purchase road gives out 100 x 2800 = 280,000 francs each time, 840,000 over three runs,
    // against 1e9; the sale road gives out 285,000 / 2850 = 100 dollars each time against 1e6. The
    // keys are INITUSD and INITFC.
    for (const char* devise : {"USD", "FC"})
        b.db.execute(QStringLiteral("INSERT INTO caisse_change (iu, idm, id_suc, caissier_iu, caissier_nom, devise, sens, montant, type, reference, "
                                    "libelle, date_operation, heure, user, status) VALUES (?, ?, ?, ?, 'Kasa', ?, 'entree', ?, 'INITIAL', '', "
                                    "'Solde initial', '2026-12-01', '08:00:00', 'Kasa', '0')"),
                     {QStringLiteral("INIT") + QLatin1String(devise), b.idm, b.idsuc, caissier, QLatin1String(devise),
                      QLatin1String(devise) == QLatin1String("USD") ? 1e6 : 1e9});
}

// The ledger's other movements: the cashier's own earlier days and the other cashiers' of the
// branch, in both currencies.
void semerCaisse(Banc& b, int debut, int n)
{
    // Columns common to both groups of movements. They are all inflows, so seeding more of them
    // can only raise a balance and never makes a road run short of cash. Each call writes 2n rows,
    // n for the cashier and n for the others, under distinct key prefixes.
    const QVariantMap m{{"idm", b.idm},          {"id_suc", b.idsuc},   {"sens", "entree"},   {"montant", 10.0},
                        {"type", "CHANGE_IN"},   {"libelle", "Change"}, {"date_operation", "2026-12-01"},
                        {"heure", "09:00:00"},   {"status", "0"},       {"etat", "ok"}};
    QVariantMap moi = m;
    // Merges the cashier's identity into the common columns. These rows answer to the same cashier
    // as the road, so a balance recomputed by adding up his movements would take more steps on the
    // larger base.
    moi.insert({{"caissier_iu", caissier}, {"caissier_nom", "Kasa"}, {"user", "Kasa"}});
    b.semer("caisse_change", debut, n, moi,
            {{"iu", "'CCMOI' || i"}, {"reference", "'OPMOI' || i"}, {"devise", "CASE i % 2 WHEN 0 THEN 'USD' ELSE 'FC' END"}});
    b.semer("caisse_change", debut, n, m,
            {{"iu", "'CCAUTRE' || i"}, {"reference", "'OPAUTRE' || i"}, {"devise", "CASE i % 2 WHEN 0 THEN 'USD' ELSE 'FC' END"},
             {"caissier_iu", "'caissier' || (i % 50) || '@change.cd'"}, {"caissier_nom", "'Caissier ' || (i % 50)"}, {"user", "'Caissier'"}});
}

void semerChange(Banc& b, int debut, int n)
{
    // The exchange roads write to the ledger too, so its foreign rows grow together with the
    // operations.
    semerCaisse(b, debut, n);
    // The amounts agree with each other: 10 dollars received at 2800 make the 28,000 francs given
    // back. The user is the road's own cashier, so filtering on him does not set these rows aside.
    b.semer("operations_changes", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"date_operation", "2026-12-01 09:00:00"}, {"provenance", "USD"}, {"restituer", "FC"},
             {"montant_recu", 10.0}, {"montant_remis", 28000.0}, {"taux_applique", 2800.0}, {"profit", 500.0}, {"devise_profit", "FC"},
             {"user", caissier}, {"nom_user", "Kasa"}, {"status", "0"}, {"etat", "ok"}},
            {{"iu", "'OPCH' || i"}, {"client", "'Client ' || i"}});
    // Currency pairs that no road uses, such as D17 into R17; the roads hand their own pair
    // straight to the page.
    b.semer("produits_change", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"taux_achat", 1.0}, {"taux_vente", 1.1}, {"type_taux", "achat"}, {"operation", "multiplier"},
             {"status", "0"}, {"etat", "ok"}},
            {{"iu", "'PCH' || i"}, {"provenance", "'D' || i"}, {"restituer", "'R' || i"}});
}

// One exchange through the operation sheet and the customer dialog: the operation, what the
// desk received and what it gave.
void echanger(ChangeServicesPage* e, const QVariantMap& paire, const QString& montant, const QString& client)
{
    // Goes through the two steps a cashier sees: the amount in the sheet, then the customer in a
    // dialog. It returns only when the page says that it is no longer recording, so the caller can
    // read the written rows at once.
    e->_openOperationModal(paire);
    QWidget* feuille = e->feuilleOperation();
    EXPECT_NE(feuille, nullptr);
    saisir(feuille, QStringLiteral("champMontantRecu"), montant);
    cliquer(feuille, QStringLiteral("boutonValiderOperation"));
    QDialog* d = nullptr;
    // The condition stores the dialog it finds while testing for it, because the dialog appears
    // some time after the click. If it never comes, the case is marked as failed and the function
    // leaves before touching a null pointer.
    EXPECT_TRUE(Attente::attendreQue([&] { return (d = dialogue<QDialog>(QStringLiteral("dialogueClient"))) != nullptr; }));
    if (!d) return;
    saisir(d, QStringLiteral("champNomClient"), client);
    saisir(d, QStringLiteral("champTelClient"), QStringLiteral("0990000001"));
    cliquer(d, QStringLiteral("boutonValiderClient"));
    EXPECT_TRUE(Attente::attendreQue([e] { return !e->enregistrementEnCours(); }));
}

// Counts the cash movements tied to an operation: the ledger's reference holds the operation's
// key. An exchange has two, what came in and what went out.
int mouvementsDe(Banc& b, const QString& cle)
{
    return b.db.scalaire(QStringLiteral("SELECT COUNT(*) FROM caisse_change WHERE idm = ? AND reference = ?"), {b.idm, cle}).toInt();
}

std::vector<Route> routesChange()
{
    std::vector<Route> r;
    // What sets the two exchange roads apart; everything else is shared by the loop below.
    struct Cas {
        const char* nom;
        QVariantMap paire;
        const char* montant;
    };
    // The desk buys dollars (it gives francs at its buying rate) and sells them (it gives dollars
    // for francs at its selling rate).
    for (const Cas& c : {Cas{"change_achat",
                             {{"id", 1}, {"provenance", "USD"}, {"restituer", "FC"}, {"taux_achat", 2800.0}, {"taux_vente", 2850.0},
                              {"operation", "multiplier"}, {"type_taux", "achat"}},
                             "100"},
                         Cas{"change_vente",
                             {{"id", 2}, {"provenance", "FC"}, {"restituer", "USD"}, {"taux_achat", 2800.0}, {"taux_vente", 2850.0},
                              {"operation", "diviser"}, {"type_taux", "vente"}},
                             "285000"}}) {
        auto e = ecran();
        auto page = std::make_shared<QPointer<ChangeServicesPage>>();
        // The pair and the amount are copied out of the loop variable because the lambdas live on
        // in the table of roads, long after the list that c refers to has gone.
        const QVariantMap paire = c.paire;
        const QString montant = QLatin1String(c.montant);
        r.push_back({c.nom, preparerGuichet, semerChange, [e, page](Banc&, int) { *page = ouvrirEcran<ChangeServicesPage>(e); },
                     [e, page, paire, montant](Banc& b, int k) {
                         const QString client = QStringLiteral("Client du jour %1").arg(k);
                         echanger(*page, paire, montant, client);
                         // Finds the operation just written as the last row of the table. The
                         // checks run inside the measured run, so they must not walk the seeded
                         // rows either: SQLite reaches the largest rowid directly.
                         const QString cle = b.db.scalaire(QStringLiteral("SELECT iu FROM operations_changes WHERE rowid = (SELECT MAX(rowid) FROM operations_changes)"))
                                                 .toString();
                         EXPECT_EQ(b.db.scalaire(QStringLiteral("SELECT client FROM operations_changes WHERE idm = ? AND iu = ?"), {b.idm, cle}).toString(), client);
                         // For the purchase these are 100 dollars in and 280,000 francs out; for
                         // the sale, 285,000 francs in and 100 dollars out.
                         EXPECT_EQ(mouvementsDe(b, cle), 2);
                         fermerFenetre(e);
                     }});
    }

    // The quick desk changes dollars into francs: the cash received and the cash given back.
    {
        auto e = ecran();
        auto page = std::make_shared<QPointer<BureauChangeScreen>>();
        r.push_back({"change_bureau",
                     [](Banc& b) {
                         preparerGuichet(b);
                         // The quick desk takes its rates from the preferences, whereas the two
                         // roads above pass them in the currency pair.
                         b.prefs.setString("taux_vente", "2800");
                         b.prefs.setString("taux_achat", "2850");
                         // This desk's opening cash is written to approvisionner_caisse and dated
                         // 2026-12-18, while the seeded cash is of 2026-12-01. Changing 10 dollars
                         // takes at most 28,500 francs at either rate, far below the 1e9 put in.
                         b.db.execute(QStringLiteral("INSERT INTO approvisionner_caisse (date_operation, montant, devise, caisse, idm, id_suc, iu, status) "
                                                     "VALUES ('2026-12-18', 1e9, 'FC', ?, ?, ?, 'APPRO', '0')"),
                                      {caissier, b.idm, b.idsuc});
                     },
                     // The cash of earlier days, the cashier's and the others'.
                     [](Banc& b, int debut, int n) {
                         b.semer("approvisionner_caisse", debut, n,
                                 {{"date_operation", "2026-12-01"}, {"montant", 100.0}, {"devise", "FC"}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"},
                                  {"etat", "ok"}, {"libelle", "Change devise"}},
                                 {{"iu", "'APP' || i"}, {"caisse", "CASE i % 2 WHEN 0 THEN 'kasa@change.cd' ELSE 'autre' || i END"}, {"client", "'Client ' || i"}});
                         b.semer("depenses", debut, n,
                                 {{"date_operation", "2026-12-01"}, {"montant", 28000.0}, {"devise", "FC"}, {"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"},
                                  {"etat", "ok"}, {"categorie", "Change"}, {"motif", "Remise Change devise"}, {"mois", "12"}, {"annee", "2026"}},
                                 {{"iu", "'DEP' || i"}, {"user", "CASE i % 2 WHEN 0 THEN 'Kasa' ELSE 'Autre' END"}, {"beneficiaire", "'Client ' || i"}});
                     },
                     [e, page](Banc&, int k) {
                         *page = ouvrirEcran<BureauChangeScreen>(e);
                         // The form is filled during the set-up, so that the measured run holds
                         // only the recording and what follows it.
                         saisir(*page, QStringLiteral("champMontant"), QStringLiteral("10"));
                         saisir(*page, QStringLiteral("champClient"), QStringLiteral("Client rapide %1").arg(k));
                     },
                     [e, page](Banc& b, int k) {
                         cliquer(*page, QStringLiteral("boutonEnregistrer"));
                         QDialog* d = nullptr;
                         // The success dialog asks a question that must be answered before the
                         // screen goes on; the run answers no.
                         EXPECT_TRUE(Attente::attendreQue([&] { return (d = dialogue<QDialog>(QStringLiteral("dialogueOperationReussie"))) != nullptr; }));
                         if (d) cliquer(d, QStringLiteral("non"));
                         // The emptied amount field is the sign that the screen has finished and
                         // is ready for the next customer. Reading the base or closing the window
                         // earlier could cut its work short.
                         EXPECT_TRUE(Attente::attendreQue([page] { return trouver<QLineEdit>(*page, QStringLiteral("champMontant"))->text().isEmpty(); }));
                         EXPECT_EQ(b.db.scalaire(QStringLiteral("SELECT beneficiaire FROM depenses ORDER BY rowid DESC LIMIT 1")).toString(),
                                   QStringLiteral("Client rapide %1").arg(k));
                         fermerFenetre(e);
                     }});
    }

    // The administrator gives a cashier his cash for the day: out of his drawer, into hers, once
    // his funds are checked.
    r.push_back({"caisse_dotation",
                 [](Banc& b) {
                     preparerGuichet(b);
                     // Must come after preparerGuichet, which sets the role to Caissier.
                     b.prefs.setString("role", "Admin");
                 },
                 semerCaisse, {},
                 [](Banc& b, int k) {
                     const ContexteCaisse ctx{false, true, b.idm, caissier, QStringLiteral("Kasa"), b.idsuc, true};
                     const CaissierChange autre{QStringLiteral("caissiere%1@change.cd").arg(k), QStringLiteral("Caissière %1").arg(k),
                                                QStringLiteral("Caissier"), b.idsuc};
                     Attente::attendre(MouvementsCaisse::enregistrerTransfert(ctx, true, QStringLiteral("2026-12-18"), QStringLiteral("USD"), b.idsuc, autre, 100));
                     EXPECT_DOUBLE_EQ(b.db.scalaire(QStringLiteral("SELECT entrees FROM caisse_change_soldes WHERE idm = ? AND caissier_iu = ? AND id_suc = ? "
                                                                   "AND devise = 'USD'"),
                                                    {b.idm, autre.email, b.idsuc})
                                          .toDouble(),
                                      100);
                 }});
    return r;
}

void semerMobileMoney(Banc& b, int debut, int n)
{
    // Each agent operation also moves cash, so the ledger grows with the operations. The seeded
    // operations are all deposits, which means that the newest withdrawal in the table is always
    // one made by a road.
    semerCaisse(b, debut, n);
    b.semer("operations_mobile_money", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"reseau", "M-Pesa"}, {"date_operation", "2026-12-01"}, {"operation", "DEPOT"}, {"montant", 10.0},
             {"devise", "USD"}, {"id_reseau", "1"}, {"user", caissier}, {"nom_user", "Kasa"}, {"montant_retrait", 0.0}, {"pourcentage_retrait", 0.0},
             {"status", "0"}, {"etat", "ok"}},
            {{"iu", "'OPMM' || i"}, {"client", "'Client ' || i"}});
}

// One agent operation through the network's form, as the agent fills it.
void operationAgent(ReseauxPage* page, const QString& type, const QString& montant, const QString& client)
{
    // Fills the form and returns once the page has finished loading again. The form must already
    // be open: ouvrirReseau opens it during the set-up, and a missing form is reported here before
    // anything is clicked.
    QWidget* feuille = page->feuilleOperation();
    EXPECT_NE(feuille, nullptr);
    if (!feuille) return;
    auto* choix = trouver<QComboBox>(feuille, QStringLiteral("choixType"));
    // The type is looked up by the data attached to the entry, such as RETRAIT, and not by the
    // label shown; the currency below is chosen by its text.
    choix->setCurrentIndex(choix->findData(type));
    trouver<QComboBox>(feuille, QStringLiteral("choixDevise"))->setCurrentText(QStringLiteral("USD"));
    saisir(feuille, QStringLiteral("champMontant"), montant);
    saisir(feuille, QStringLiteral("champClient"), client);
    saisir(feuille, QStringLiteral("champTelephone"), QStringLiteral("0990000001"));
    cliquer(feuille, QStringLiteral("boutonEnregistrerOperation"));
    // The page is watched through a QPointer while the wait lets events run: if it is destroyed
    // meanwhile, the wait ends instead of calling into freed memory.
    QPointer<ReseauxPage> p(page);
    EXPECT_TRUE(Attente::attendreQue([p] { return !p || !p->chargement(); }));
}

// The networks screen with the form of the agent's network open.
ReseauxPage* ouvrirReseau(const Ecran& e)
{
    // The form is opened with the row that the screen itself loaded, as a tap on the network would
    // do. If no network carries the expected label, no form opens.
    auto* page = ouvrirEcran<ReseauxPage>(e);
    for (const QVariantMap& reseau : page->affiches())
        if (reseau.value(QStringLiteral("libelle")).toString() == QLatin1String("M-Pesa")) page->_openOperationForm(reseau);
    return page;
}

void preparerAgent(Banc& b)
{
    preparerGuichet(b);
    // The label must be the one ouvrirReseau looks for, M-Pesa; changed here alone, the form would
    // never open.
    b.db.execute(QStringLiteral("INSERT INTO resaux (libelle, iu, idm, pourcentage_retrait, status) VALUES ('M-Pesa', 'MPESA', ?, 1.5, '0')"), {b.idm});
}

std::vector<Route> routesMobileMoney()
{
    std::vector<Route> r;
    struct Cas {
        const char* nom;
        const char* type;
        const char* montant;
        // How many rows of operations_mobile_money one operation must write.
        int lignes;
    };
    // A deposit (one row, one entry of cash) and a withdrawal with its fee (two rows: the cash
    // given, the fee kept).
    for (const Cas& c : {Cas{"mobile_money_depot", "DEPOT", "250", 1}, Cas{"mobile_money_retrait", "RETRAIT", "1000", 2}}) {
        auto e = ecran();
        auto page = std::make_shared<QPointer<ReseauxPage>>();
        const QString type = QLatin1String(c.type), montant = QLatin1String(c.montant);
        const int lignes = c.lignes;
        r.push_back({c.nom, preparerAgent, semerMobileMoney, [e, page](Banc&, int) { *page = ouvrirReseau(e); },
                     [e, page, type, montant, lignes](Banc& b, int k) {
                         const QString client = QStringLiteral("Client du réseau %1").arg(k);
                         operationAgent(*page, type, montant, client);
                         // The road's rows are the last ones.
                         const Lignes ecrites = b.db.query(QStringLiteral("SELECT client FROM operations_mobile_money ORDER BY rowid DESC LIMIT 3"));
                         int siennes = 0;
                         // Counts this run's rows among the last three, recognised by a client
                         // name that contains k. Three is one more than a withdrawal writes, so a
                         // row too many is caught as well as a missing one.
                         for (const QVariantMap& l : ecrites) siennes += l.value(QStringLiteral("client")).toString() == client;
                         EXPECT_EQ(siennes, lignes);
                         fermerFenetre(e);
                     }});
    }

    // A withdrawal deleted from the history: its fee row and the cash movements of both go too.
    {
        auto e = ecran();
        auto page = std::make_shared<QPointer<ReseauxPage>>();
        // Carries the id of the withdrawal from the set-up, which creates it, to the run, which
        // deletes it.
        auto retrait = std::make_shared<int>(0);
        r.push_back({"mobile_money_suppression", preparerAgent, semerMobileMoney,
                     [e, page, retrait](Banc& b, int k) {
                         *page = ouvrirReseau(e);
                         // The withdrawal is made through the form itself, unmeasured, so that it
                         // has the fee row and the cash movements that the program gives it; a row
                         // inserted by hand would lack them.
                         operationAgent(*page, QStringLiteral("RETRAIT"), QStringLiteral("1000"), QStringLiteral("Retrait annulé %1").arg(k));
                         *retrait = b.db.scalaire(QStringLiteral("SELECT id FROM operations_mobile_money WHERE operation = 'RETRAIT' ORDER BY rowid DESC LIMIT 1"))
                                        .toInt();
                     },
                     [e, page, retrait](Banc& b, int) {
                         // Deleting keeps the rows and turns their status to '1', which is why the
                         // checks below look for rows of that status rather than for their
                         // absence.
                         Attente::attendre((*page)->_deleteOperationMM(*retrait));
                         const QString cle =
                             b.db.scalaire(QStringLiteral("SELECT iu FROM operations_mobile_money WHERE id = ? AND status = '1'"), {*retrait}).toString();
                         EXPECT_FALSE(cle.isEmpty());
                         // The fee row points to its withdrawal through iu_retrait, which holds
                         // the withdrawal's key; the cash movement points to it through reference.
                         EXPECT_EQ(b.db.scalaire(QStringLiteral("SELECT COUNT(*) FROM operations_mobile_money WHERE idm = ? AND iu_retrait = ? AND status = '1'"),
                                                 {b.idm, cle})
                                       .toInt(),
                                   1);
                         EXPECT_EQ(b.db.scalaire(QStringLiteral("SELECT COUNT(*) FROM caisse_change WHERE idm = ? AND reference = ? AND status = '1'"), {b.idm, cle})
                                       .toInt(),
                                   1);
                         fermerFenetre(e);
                     }});
    }
    return r;
}

// ------------------------------------------------------------------------------------------
// Taxes: an agent collects a tax of the grid from a taxpayer, in cash or by mobile money.

void preparerTaxes(Banc& b)
{
    // Writes the service, the tax L1 and one taxpayer for each run. Taxpayer 1 is "Mbuyi Cible1"
    // with code K-1: the set-up searches for him by the end of his name and the run recognises his
    // payment by the code.
    b.prefs.setString("secteur", "COLLECTE DES TAXES / PAIEMENTS");
    b.prefs.setString("email", "agent@mairie.cd");
    b.prefs.setString("nom", "Kalala");
    b.prefs.setString("role", "Agent");
    b.db.execute(QStringLiteral("INSERT INTO services_taxes (iu, nom_service, idm, status) VALUES ('S-MARCHE', 'Marché', ?, '0')"), {b.idm});
    b.db.execute(QStringLiteral("INSERT INTO libelles_taxes (iu, libelle, iu_service_taxe, montant, devise, idm, id_suc, status) "
                                "VALUES ('L1', 'Étalage', 'S-MARCHE', 1500, 'FC', ?, ?, '0')"),
                 {b.idm, b.idsuc});
    for (int k = 0; k < 3; ++k)
        b.db.execute(QStringLiteral("INSERT INTO contribuables (iu, nom_contribuable, code_contribuable, telephone, idm, status) VALUES (?, ?, ?, '0811', ?, '0')"),
                     {QStringLiteral("CIBLE%1").arg(k), QStringLiteral("Mbuyi Cible%1").arg(k), QStringLiteral("K-%1").arg(k), b.idm});
    PasserelleMobileMoney::setCadences(30, 30);
}

// Other taxpayers of the merchant and the tax payments of earlier days.
void semerTaxes(Banc& b, int debut, int n)
{
    // The seeded names (Contribuable 17) never contain the text that the set-up searches for, so
    // the search has a single answer at both sizes. Their codes start with C- and the targets'
    // with K-.
    b.semer("contribuables", debut, n, {{"idm", b.idm}, {"telephone", "0999"}, {"categorie", "Commerçant"}, {"status", "0"}, {"etat", "ok"}},
            {{"iu", "'CTB' || i"}, {"nom_contribuable", "'Contribuable ' || i"}, {"code_contribuable", "'C-' || i"}});
    // Past payments of the same tax, service and agent as the road's, so none of these columns
    // narrows a search. The key is padded to a fixed length: i = 42 gives 20250000000042.
    b.semer("operations_paiement_taxes", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"date_operation", "2026-12-01"}, {"heure", "09:00"}, {"libelle_taxes", "Étalage"},
             {"iu_libelle_taxes", "L1"}, {"iu_service_taxes", "S-MARCHE"}, {"nom_service", "Marché"}, {"montant", 1500.0}, {"devise", "FC"},
             {"user", "agent@mairie.cd"}, {"nom_user", "Kalala"}, {"mode_paiement", "Cash"}, {"status", "0"}, {"etat", "ok"}},
            {{"iu", "'2025' || printf('%010d', i)"}, {"code_contribuable", "'C-' || i"}, {"nom_contribuable", "'Contribuable ' || i"}});
}

// Looks the sheet up by name each time instead of keeping a pointer to it, and gives null when no
// window is open.
QWidget* feuilleTaxe(const Ecran& e) { return e->fenetre ? e->fenetre->superpose(QStringLiteral("feuillePaiement")) : nullptr; }

std::vector<Route> routesTaxes()
{
    std::vector<Route> r;
    for (const bool mobile : {false, true}) {
        auto e = ecran();
        auto page = std::make_shared<QPointer<LibellesTaxesScreen>>();
        const QString mode = mobile ? QStringLiteral("Orange Money") : QStringLiteral("Cash");
        r.push_back({mobile ? "taxes_paiement_mobile" : "taxes_paiement_cash", preparerTaxes, semerTaxes,
                     // The sheet of the tax, its taxpayer found and chosen, its payment mode.
                     [e, page, mode](Banc&, int k) {
                         *page = ouvrirEcran<LibellesTaxesScreen>(e);
                         // Opens the sheet with the screen's own loaded row for L1, the tax
                         // written by preparerTaxes.
                         for (const QVariantMap& l : (*page)->tous())
                             if (l.value(QStringLiteral("iu")).toString() == QLatin1String("L1")) (*page)->_showPaymentSheet(l);
                         QWidget* f = feuilleTaxe(e);
                         EXPECT_NE(f, nullptr);
                         if (!f) return;
                         saisir(f, QStringLiteral("rechercheContribuable"), QStringLiteral("Cible%1").arg(k));
                         auto* propositions = trouver<QListWidget>(f, QStringLiteral("propositions"));
                         // The search answers some time after the typing. Waiting for exactly one
                         // proposal ensures that the list has been narrowed before a line is
                         // touched.
                         EXPECT_TRUE(Attente::attendreQue([propositions] { return propositions->count() == 1; }));
                         toucherLigne(propositions, QStringLiteral("Mbuyi Cible%1").arg(k));
                         auto* choix = trouver<QComboBox>(f, QStringLiteral("choixMode"));
                         choix->setCurrentText(mode);
                         // Qt emits activated only when a user picks an entry, not when code
                         // changes the selection. It is therefore emitted by hand, so that the
                         // sheet reacts to the payment mode as it would to a tap.
                         emit choix->activated(choix->currentIndex());
                     },
                     [e, page, mobile](Banc& b, int k) {
                         cliquer(feuilleTaxe(e), QStringLiteral("enregistrerPaiement"));
                         if (mobile) {
                             // By mobile money, the click leads to a payment page first: the run
                             // waits for it to become the current page, then gives the number and
                             // confirms. In cash this step does not exist.
                             PaiementMobileAbonne* m = nullptr;
                             EXPECT_TRUE(Attente::attendreQue([&] { return (m = qobject_cast<PaiementMobileAbonne*>(e->fenetre->courant())) != nullptr; }));
                             if (m) {
                                 saisir(m, QStringLiteral("numeroMobile"), QStringLiteral("0812345678"));
                                 cliquer(m, QStringLiteral("confirmerPaiement"));
                             }
                         }
                         // Both modes end on the receipt screen, so reaching its route is the
                         // common sign that the payment went through. The limit is given
                         // explicitly because the mobile road also waits for the gateway.
                         EXPECT_TRUE(Attente::attendreQue([&] { return e->fenetre->route() == QLatin1String("ImprimerRecuTaxesScreen"); }, 15000));
                         const Lignes l = b.db.query(QStringLiteral("SELECT code_contribuable, mode_paiement FROM operations_paiement_taxes ORDER BY rowid DESC LIMIT 1"));
                         EXPECT_EQ(l.value(0).value(QStringLiteral("code_contribuable")).toString(), QStringLiteral("K-%1").arg(k));
                         fermerFenetre(e);
                         if (mobile && k == 2) PasserelleMobileMoney::setCadences(5000, 1000);
                     }});
    }
    return r;
}

// ------------------------------------------------------------------------------------------
// Parking: an attendant's entry with its flat rate paid, an exit paid at the desk or by mobile
// money, and a subscriber's first month.

void preparerParking(Banc& b)
{
    b.prefs.setString("secteur", "PARKING");
    b.prefs.setString("email", "mbala@parking.cd");
    b.prefs.setString("nom", "Mbala");
    b.prefs.setString("role", "Agent");
    b.prefs.setString("devise", "FC");
    b.prefs.setString("taux", "2500");
    // The accounts offered as means of payment; parking_sortie_mobile picks MPESA by this very
    // name.
    for (const char* compte : {"Cash", "MPESA"})
        b.db.execute(QStringLiteral("INSERT INTO compte_tresorerie (compte, idm, status) VALUES (?, ?, 0)"), {QLatin1String(compte), b.idm});
    // The hourly rate for cars, 500 francs. Its key TARIF1 is how entrerVehicule finds it again,
    // and its price is the amount parking_entree expects to see paid.
    b.db.execute(QStringLiteral("INSERT INTO parking_tarifs (libelle, mode, prix, devise, tranche_minutes, franchise_minutes, plafond_jour, idm, id_suc, iu, status) "
                                "VALUES ('Voiture', 'horaire', 500, 'FC', 60, 15, 3000, ?, ?, 'TARIF1', '0')"),
                 {b.idm, b.idsuc});
    // The only rate of the subscription kind, which is why the subscriber's form can simply take
    // the first entry of its list. Its price, 30,000, is the amount expected on the receipt.
    b.db.execute(QStringLiteral("INSERT INTO parking_tarifs (libelle, mode, prix, devise, idm, id_suc, iu, status) "
                                "VALUES ('Mensuel', 'abonnement', 30000, 'FC', ?, ?, 'TARIF2', '0')"),
                 {b.idm, b.idsuc});
    PasserelleMobileMoney::setCadences(30, 30);
}

// Tickets of earlier days, out and paid, their receipts, and other subscribers.
void semerParking(Banc& b, int debut, int n)
{
    // The old tickets are already paid and dated 2026-12-01, so they are not among the cars still
    // inside. Ticket and receipt of the same i share the code, for example PKANCIEN17 in both
    // tables.
    b.semer("parking_tickets", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"type_vehicule", "Voiture"}, {"heure_entree", "2026-12-01 08:00:00"},
             {"heure_sortie", "2026-12-01 09:00:00"}, {"date_operation", "2026-12-01"}, {"duree_minutes", 60}, {"montant_du", 500.0},
             {"montant_paye", 500.0}, {"devise", "FC"}, {"mode_paiement", "Cash"}, {"etat", "paye"}, {"status", "0"}},
            {{"iu", "'PKT' || i"}, {"code_ticket", "'PKANCIEN' || i"}, {"plaque", "'KIN ' || i"}});
    b.semer("parking_encaissements", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"type_operation", "ticket"}, {"libelle", "Stationnement"}, {"montant", 500.0}, {"devise", "FC"},
             {"mode_paiement", "Cash"}, {"date_operation", "2026-12-01"}, {"heure", "09:00:00"}, {"user", "Mbala"}, {"status", "0"}},
            {{"iu", "'PKE' || i"}, {"code_ticket", "'PKANCIEN' || i"}, {"ticket_id", "'' || i"}, {"plaque", "'KIN ' || i"}});
    // Subscribers of the same branch, with plates and badges of their own, which the new
    // subscriber of a run (plate ABN 1) does not repeat.
    b.semer("parking_abonnes", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"telephone", "0811"}, {"type_vehicule", "Voiture"}, {"tarif_id", ""}, {"date_debut", "2026-11-01"},
             {"date_fin", "2026-12-01"}, {"montant", 30000.0}, {"devise", "FC"}, {"statut", "actif"}, {"photo", "no"}, {"status", "0"}},
            {{"iu", "'PKA' || i"}, {"nom", "'Abonne ' || i"}, {"plaque", "'ABO ' || i"}, {"badge", "'BADGEANCIEN' || i"}});
}

// The vehicle run k takes out, in since 8:44.
void entrerVehicule(Banc& b, int k)
{
    // The ticket stores the rate's row id, which the base assigns, so it is read through the key
    // TARIF1 rather than assumed.
    const QString tarif = b.db.scalaire(QStringLiteral("SELECT id FROM parking_tarifs WHERE idm = ? AND iu = 'TARIF1'"), {b.idm}).toString();
    // Written straight into the base as a car still inside ('en_cours'), so that the road measures
    // the exit alone. The code, for example PKSORTIE1, is also the row's key.
    b.db.execute(QStringLiteral("INSERT INTO parking_tickets (code_ticket, plaque, type_vehicule, tarif_id, heure_entree, date_operation, devise, etat, "
                                "idm, id_suc, iu, status) VALUES (?, ?, 'Voiture', ?, '2026-12-18 08:44:00', '2026-12-18', 'FC', 'en_cours', ?, ?, ?, '0')"),
                 {QStringLiteral("PKSORTIE%1").arg(k), QStringLiteral("SORT %1").arg(k), tarif, b.idm, b.idsuc, QStringLiteral("PKSORTIE%1").arg(k)});
}

QString etatTicket(Banc& b, const QString& code)
{
    return b.db.scalaire(QStringLiteral("SELECT etat FROM parking_tickets WHERE idm = ? AND code_ticket = ?"), {b.idm, code}).toString();
}

// The receipt the write offers once its rows are written.
bool recuPropose(const Ecran& e) { return e->fenetre && e->fenetre->superpose<FeuilleBas>(QStringLiteral("optionsPdfParking")) != nullptr; }

// Opens the exit dialog from the tickets that the screen has loaded, not from the base: a ticket
// written after the loading would not be found. In that case the failure names the code and the
// caller receives null.
QDialog* sortieDe(ParkingLiveScreen* s, const QString& code)
{
    for (const QVariantMap& t : s->tickets())
        if (t.value(QStringLiteral("code_ticket")).toString() == code) return s->_sortie(t);
    ADD_FAILURE() << code.toStdString();
    return nullptr;
}

std::vector<Route> routesParking()
{
    std::vector<Route> r;

    // A car comes in, its flat rate cashed at once: the ticket and its receipt.
    {
        auto e = ecran();
        auto feuille = std::make_shared<QPointer<FeuilleBas>>();
        r.push_back({"parking_entree", preparerParking, semerParking,
                     [e, feuille](Banc&, int k) {
                         auto* s = ouvrirEcran<ParkingLiveScreen>(e);
                         *feuille = s->_nouvelleEntree();
                         // The fields of the parking forms are reached by their French wording,
                         // which must match the screen's to the letter; rewording a label there
                         // breaks these lines.
                         saisir(*feuille, QStringLiteral("Plaque / Immatriculation"), QStringLiteral("ENTRE %1").arg(k));
                         // The switch makes the entry cash its flat rate at once, which explains
                         // the 500 francs expected on the ticket: the price of TARIF1.
                         trouver<Interrupteur>(*feuille, QStringLiteral("Encaisser maintenant (forfait)"))->click();
                     },
                     [e, feuille](Banc& b, int k) {
                         cliquer(*feuille, QStringLiteral("Valider l'entrée & imprimer le ticket"));
                         // The receipt is offered only after the rows are written, so its
                         // appearance tells the run that the base can be read.
                         EXPECT_TRUE(Attente::attendreQue([e] { return recuPropose(e); }));
                         const Lignes t = b.db.query(QStringLiteral("SELECT plaque, montant_paye FROM parking_tickets ORDER BY rowid DESC LIMIT 1"));
                         EXPECT_EQ(t.value(0).value(QStringLiteral("plaque")).toString(), QStringLiteral("ENTRE %1").arg(k));
                         EXPECT_DOUBLE_EQ(t.value(0).value(QStringLiteral("montant_paye")).toDouble(), 500);
                         fermerFenetre(e);
                     }});
    }

    // A car goes out and pays its time at the desk.
    {
        auto e = ecran();
        auto dialogue = std::make_shared<QPointer<QDialog>>();
        r.push_back({"parking_sortie", preparerParking, semerParking,
                     [e, dialogue](Banc& b, int k) {
                         // The ticket has to exist before the screen opens, because sortieDe
                         // searches only what the screen loaded.
                         entrerVehicule(b, k);
                         *dialogue = sortieDe(ouvrirEcran<ParkingLiveScreen>(e), QStringLiteral("PKSORTIE%1").arg(k));
                     },
                     [e, dialogue](Banc& b, int k) {
                         saisir(*dialogue, QStringLiteral("Montant à payer"), QStringLiteral("1000"));
                         cliquer(*dialogue, QStringLiteral("validerSortie"));
                         EXPECT_TRUE(Attente::attendreQue([e] { return recuPropose(e); }));
                         EXPECT_EQ(etatTicket(b, QStringLiteral("PKSORTIE%1").arg(k)), QStringLiteral("paye"));
                         fermerFenetre(e);
                     }});
    }

    // A car goes out and the driver pays by mobile money: the gateway confirms, the exit is
    // recorded with the confirmed amount.
    {
        auto e = ecran();
        auto dialogue = std::make_shared<QPointer<QDialog>>();
        r.push_back({"parking_sortie_mobile", preparerParking, semerParking,
                     [e, dialogue](Banc& b, int k) {
                         entrerVehicule(b, k);
                         *dialogue = sortieDe(ouvrirEcran<ParkingLiveScreen>(e), QStringLiteral("PKSORTIE%1").arg(k));
                         saisir(*dialogue, QStringLiteral("Montant à payer"), QStringLiteral("1000"));
                         choisir(*dialogue, QStringLiteral("Moyen de paiement"), QStringLiteral("MPESA"));
                         // The exit is validated during the set-up here, whereas parking_sortie
                         // does it in the measured run: by mobile money this click only leads to
                         // the payment page, and the rows are written after the gateway confirms.
                         cliquer(*dialogue, QStringLiteral("validerSortie"));
                         PaiementMobileScreen* m = nullptr;
                         EXPECT_TRUE(Attente::attendreQue([&] { return (m = qobject_cast<PaiementMobileScreen*>(e->fenetre->courant())) != nullptr; }));
                         if (m) saisir(m, QStringLiteral("numeroMobile"), QStringLiteral("0812345678"));
                     },
                     [e](Banc& b, int k) {
                         // The payment page is the window's current page, left there by the set-up
                         // with its number filled in, so the run needs no pointer to it.
                         cliquer(e->fenetre->courant(), QStringLiteral("confirmerPaiement"));
                         EXPECT_TRUE(Attente::attendreQue([e] { return recuPropose(e); }, 15000));
                         EXPECT_EQ(etatTicket(b, QStringLiteral("PKSORTIE%1").arg(k)), QStringLiteral("paye"));
                         fermerFenetre(e);
                         if (k == 2) PasserelleMobileMoney::setCadences(5000, 1000);
                     }});
    }

    // A new subscriber pays his first month.
    {
        auto e = ecran();
        auto feuille = std::make_shared<QPointer<FeuilleBas>>();
        r.push_back({"parking_abonnement", preparerParking, semerParking,
                     [e, feuille](Banc&, int k) {
                         auto* s = ouvrirEcran<ParkingAbonnesScreen>(e);
                         *feuille = s->_openForm();
                         saisir(*feuille, QStringLiteral("Nom *"), QStringLiteral("Nouvel abonné %1").arg(k));
                         saisir(*feuille, QStringLiteral("Plaque"), QStringLiteral("ABN %1").arg(k));
                         // Index 0 is the monthly rate, the only one of the 'abonnement' kind that
                         // the preparation wrote.
                         trouver<QComboBox>(*feuille, QStringLiteral("Tarif d'abonnement"))->setCurrentIndex(0);
                     },
                     [e, feuille](Banc& b, int k) {
                         cliquer(*feuille, QStringLiteral("Enregistrer"));
                         EXPECT_TRUE(Attente::attendreQue([e] { return recuPropose(e); }));
                         // The seeded receipts are all of type 'ticket' at 500 francs, so a last
                         // row of type 'abonnement' at 30,000 can only come from this
                         // subscription.
                         const Lignes l = b.db.query(QStringLiteral("SELECT type_operation, montant FROM parking_encaissements ORDER BY rowid DESC LIMIT 1"));
                         EXPECT_EQ(l.value(0).value(QStringLiteral("type_operation")).toString(), QStringLiteral("abonnement"));
                         EXPECT_DOUBLE_EQ(l.value(0).value(QStringLiteral("montant")).toDouble(), 30000);
                         EXPECT_EQ(b.db.scalaire(QStringLiteral("SELECT nom FROM parking_abonnes ORDER BY rowid DESC LIMIT 1")).toString(),
                                   QStringLiteral("Nouvel abonné %1").arg(k));
                         fermerFenetre(e);
                     }});
    }
    return r;
}
}

// Gathers the roads of the five areas into one list, in the order of the groups. None of them sets
// the marks for received rows or for an upload pass, so they are all held to the ordinary rule: a
// synchronised row they change must be marked to go up again.
std::vector<Route> routesEcoleGuichets()
{
    std::vector<Route> r;
    // The list holds functions, each called once to build its own roads. The vector returned is a
    // temporary that lives until the inner loop ends, so its roads can be moved out instead of
    // copied.
    for (auto groupe : {routesEcole, routesChange, routesMobileMoney, routesTaxes, routesParking})
        for (Route& x : groupe()) r.push_back(std::move(x));
    return r;
}
}
