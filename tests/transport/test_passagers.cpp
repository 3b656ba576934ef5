// The passengers register: the period's list and its search, the form's rules, edit and
// deletion, online, and the manual exchange.
#include "outils_transport.h"
#include "transport/passagers.h"
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Fixture for the register tests: each one puts rows in the local database or on the test server,
// opens the page in a window, drives it through its fields and its own methods, then checks the
// displayed rows, the messages or the stored data.
class Passagers : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // Without this reset the window would live until the fixture's destructor, which runs
        // after the base TearDown has finished.
        f.reset();
        TransportTest::TearDown();
    }
    // Rows a test wants in the first list must be added before this call, because it returns once
    // that first load has ended. EXPECT is used since ASSERT cannot appear in a function that
    // returns a value; on a timeout the test carries on with the page still loading.
    PassagersPage* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* p = new PassagersPage;
        f->nav->push(p);
        EXPECT_TRUE(attendreQue([p] { return !p->chargement(); }));
        return p;
    }
    // Every row gets the same hour, so a test cannot count on it for ordering, and etat starts at
    // "ok" so that a later "no" reveals a local change.
    void passager(const QString& iu, const QString& nom, const QString& jour, const QString& siege = {}, const QString& adresse = {})
    {
        ajouter("passagers", {{"iu", iu}, {"nom", nom}, {"date_operation", jour}, {"heure", "08:00:00"}, {"siege", siege}, {"adresse", adresse},
                              {"destination", "Goma"}, {"montant", 12.0}, {"mode_paiement", "Cash"}, {"etat", "ok"}});
    }
    QStringList noms(PassagersPage* p)
    {
        // Reads the rows left after the period and the search, in display order, so one comparison
        // checks both filtering and sorting.
        QStringList l;
        for (const auto& r : p->affiches()) l << r.value("nom").toString();
        return l;
    }
    // The amount is passed as text, exactly as typed, which lets a test enter something that is
    // not a number.
    void remplir(PassagersPage* p, const QString& nom, const QString& destination, const QString& montant)
    {
        p->champ("Nom complet *")->setText(nom);
        p->champ("Destination *")->setText(destination);
        p->champ("Montant *")->setText(montant);
    }
};
}

TEST_F(Passagers, ListeDuJourEtRecherche)
{
    passager("P1", "Amani", "2026-12-18", "B12", "Rue Kivu");
    passager("P2", "Bahati", "2026-12-18");
    passager("P3", "Hier", "2026-12-17");
    // Same day as P1 and P2 but another id_suc, so it must stay out of the list; P3 is left out by
    // its date instead.
    ajouter("passagers", {{"iu", "P4"}, {"nom", "Ailleurs"}, {"date_operation", "2026-12-18"}, {"id_suc", "S2"}});
    auto* p = ouvrir();
    EXPECT_EQ(noms(p), (QStringList{"Bahati", "Amani"}));
    // Each card says its passenger, destination, amount and time; the reader hears the same.
    auto* vue = p->findChild<QListView*>("listePassagers");
    ASSERT_NE(vue, nullptr);
    ASSERT_EQ(vue->model()->rowCount(), 2);
    // Index 1 is Amani: the row added last comes first, so Bahati holds index 0.
    const QModelIndex carte = vue->model()->index(1, 0);
    EXPECT_EQ(carte.data().toString(), "Amani\nDest: Goma\nMontant: 12.0 Cash\nDate: 2026-12-18 08:00:00");
    EXPECT_EQ(carte.data(Qt::AccessibleTextRole), carte.data());
    patienter(50);
    // The result of save is not checked, so a capture that cannot be written does not fail the
    // test. ZOLT_CAPTURES chooses the folder, with the test's own folder as fallback.
    p->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("passagers_1366.png"));
    f->fenetre->resize(480, 800);
    f->nav->setGeometry(0, 0, 480, 800);
    patienter(50);
    p->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("passagers_480.png"));
    struct Cas {
        const char* terme;
        QStringList attendu;
    };
    // "b12" finds the seat B12 whatever the case, "goma" matches both destinations, and "kivu"
    // finds nobody although it is in Amani's address, because the address is not searched. An
    // empty term brings everyone back.
    const Cas cas[] = {{"b12", {"Amani"}}, {"kivu", {}}, {"goma", {"Bahati", "Amani"}}, {"", {"Bahati", "Amani"}}};
    for (const Cas& c : cas) {
        // The names are read straight after setText with no wait, so the filter has to be applied
        // synchronously.
        p->findChild<QLineEdit*>("recherche")->setText(QString::fromLatin1(c.terme));
        EXPECT_EQ(noms(p), c.attendu) << c.terme;
    }
    p->findChild<QLineEdit*>("recherche")->setText("kivu");
    EXPECT_EQ(p->findChild<QLabel*>("aucunPassager")->text(), "Aucun résultat pour \"kivu\"");
    cliquer(p, "effacerRecherche");
    EXPECT_EQ(noms(p).size(), 2);
    // Both bounds are the same day and P3 is still found, so the period includes its ends. The
    // reload is asynchronous, hence the wait.
    p->setPeriode(QDate(2026, 12, 17), QDate(2026, 12, 17));
    ASSERT_TRUE(attendreQue([&] { return noms(p) == QStringList{"Hier"}; }));
}

TEST_F(Passagers, LaListeSuitLOrdreDeLaBaseQuelQueSoitLeTypeDeSys)
{
    // Instants as text (two equal), a number, a real, nothing, an empty text, bytes.
    const QVariantList sys{"2026-12-18 08:00:00", "2026-12-18 09:30:00", QVariant(), 20261218, 3.5, "2026-12-18 08:00:00", "", QByteArray("\x01\x02"),
                           -7, "2026-12-18 10:00:00"};
    // The name carries the index, so a failed comparison shows which kind of value was misplaced.
    for (int i = 0; i < sys.size(); ++i)
        bdd().insert("passagers", {{"iu", QStringLiteral("PS%1").arg(i)}, {"nom", QStringLiteral("P%1").arg(i)}, {"date_operation", "2026-12-18"},
                                   {"sys", sys[i]}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    QStringList attendus;
    // The database itself gives the expected order, so no ranking between types is written here.
    // P0 and P5 share one instant, and id DESC settles that tie.
    for (const auto& r : local("SELECT nom FROM passagers WHERE idm = 'M1' AND id_suc = 'S1' AND status = '0' ORDER BY sys DESC, id DESC"))
        attendus << r.value("nom").toString();
    // Guards against a query that drops rows, which could let two short lists agree.
    ASSERT_EQ(attendus.size(), sys.size());
    EXPECT_EQ(noms(ouvrir()), attendus);
}

TEST_F(Passagers, LeFormulaireVerifieEtLesClesNeSeRencontrentPas)
{
    auto* p = ouvrir();
    p->_showForm();
    struct Cas {
        const char* nom;
        const char* destination;
        const char* montant;
        const char* message;
    };
    // Each case breaks a single rule and has its own message, so a message left by an earlier case
    // cannot satisfy a later one.
    const Cas cas[] = {{"", "Goma", "1", "Le nom du passager est requis"},
                       {"A", "", "1", "La destination est requise"},
                       {"A", "Goma", "", "Le montant est requis"},
                       {"A", "Goma", "12a", "Montant invalide : « 12a » n'est pas un nombre : saisissez des chiffres, avec une virgule ou un point pour les décimales (par exemple 1 500,50)."}};
    for (const Cas& c : cas) {
        // The form is opened once for all the cases: a refused save must leave it open and usable.
        remplir(p, c.nom, c.destination, c.montant);
        attendre(p->_savePassager());
        EXPECT_TRUE(f->aAffiche(QString::fromUtf8(c.message))) << c.message;
    }
    EXPECT_TRUE(local("SELECT * FROM passagers").isEmpty());
    // Two passengers saved within the same second get two keys.
    for (int i = 0; i < 2; ++i) {
        p->_showForm();
        // The comma is accepted as decimal separator: "12,5" is stored as 12.5.
        remplir(p, "   ", "Goma", "12,5");
        attendre(p->_savePassager());
    }
    const Lignes l = local("SELECT iu, montant, etat FROM passagers");
    ASSERT_EQ(l.size(), 2);
    EXPECT_NE(l.at(0).value("iu"), l.at(1).value("iu"));
    for (const auto& r : l) {
        EXPECT_TRUE(r.value("iu").toString().startsWith("20261218093015")) << r.value("iu").toString().toStdString();
        // The date and time prefix takes 14 characters, which leaves 4 to tell apart two keys made
        // in the same second.
        EXPECT_EQ(r.value("iu").toString().size(), 18);
        EXPECT_EQ(r.value("montant").toDouble(), 12.5);
    }
    EXPECT_TRUE(f->aAffiche("Passager ajouté avec succès"));
}

TEST_F(Passagers, ModifierGardeCleJourEtHeureEtSupprimerMarqueLaLigne)
{
    passager("P1", "Amani", "2026-12-18", "B12");
    auto* p = ouvrir();
    ASSERT_EQ(p->affiches().size(), 1);
    // The clock moves on an hour so that a save which stamped the current time again would show in
    // heure.
    Horloge::avancer(3600 * 1000);
    p->_showForm(p->affiches().first());
    EXPECT_EQ(p->champ("Montant *")->text(), "12.0");
    p->champ("Nom complet *")->setText("Amani Neema");
    p->mode()->setCurrentText("Carte");
    attendre(p->_savePassager());
    EXPECT_TRUE(f->aAffiche("Passager modifié avec succès"));
    QVariantMap r = local("SELECT * FROM passagers").first();
    EXPECT_EQ(r.value("iu").toString(), "P1");
    EXPECT_EQ(r.value("nom").toString(), "Amani Neema");
    EXPECT_EQ(r.value("heure").toString(), "08:00:00");
    EXPECT_EQ(r.value("date_operation").toString(), "2026-12-18");
    EXPECT_EQ(r.value("mode_paiement").toString(), "Carte");
    EXPECT_EQ(r.value("etat").toString(), "no");
    // Put back to "ok" by hand, so the "no" checked below can only come from the deletion.
    bdd().execute("UPDATE passagers SET etat = 'ok'");
    attendre(p->supprimer(p->affiches().first()));
    EXPECT_TRUE(f->aAffiche("Passager supprimé avec succès"));
    // Deletion keeps the row and sets status to 1; only the displayed list loses it.
    r = local("SELECT * FROM passagers").first();
    EXPECT_EQ(r.value("status").toString(), "1");
    EXPECT_EQ(r.value("etat").toString(), "no");
    EXPECT_TRUE(p->affiches().isEmpty());
}

TEST_F(Passagers, EnLigneLeRegistreEstCeluiDuServeur)
{
    // Set before the page opens, so that its first load already reads the server.
    enLigne(true);
    demo::transport::ajouterLigneTransport(serveur(), "passagers", {{"iu", "P9"}, {"nom", "Serveur"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                                                                    {"date_operation", "2026-12-18"}, {"montant", 3.0}});
    auto* p = ouvrir();
    ASSERT_EQ(noms(p), QStringList{"Serveur"});
    p->_showForm(p->affiches().first());
    p->champ("Destination *")->setText("Uvira");
    attendre(p->_savePassager());
    EXPECT_EQ(distant("passagers").first().value("destination").toString(), "Uvira");
    attendre(p->supprimer(p->affiches().first()));
    EXPECT_EQ(distant("passagers").first().value("status").toString(), "1");
    // Neither the load, the edit nor the deletion may leave a copy in the local table.
    EXPECT_TRUE(local("SELECT * FROM passagers").isEmpty());
    // The message must give the status code, 503, and not the body "panne".
    serveur().forcer("/zolt/mob/api_passagers.php", demo::Reponse::brut("panne", "text/plain", 503));
    attendre(p->_loadPassagers());
    EXPECT_TRUE(f->aAffiche("Erreur de chargement: Erreur serveur (503)"));
}

TEST_F(Passagers, EchangeManuelDUnePeriode)
{
    auto* p = ouvrir();
    attendre(p->_envoyerPassagersAvecDates(QDate(2026, 12, 1), QDate(2026, 12, 18)));
    EXPECT_TRUE(f->aAffiche("Aucun passager à synchroniser pour cette période"));
    // An empty period must stop before any request is made.
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_passagers.php").isEmpty());
    // Rows of this device only.
    bdd().insert("passagers", {{"iu", "P1"}, {"nom", "Amani"}, {"date_operation", "2026-12-10"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // A deleted row is sent too, which is how the server learns of the deletion; hence the 2 rows
    // expected there.
    bdd().insert("passagers", {{"iu", "P2"}, {"nom", "Supprimé"}, {"date_operation", "2026-12-11"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}});
    ASSERT_TRUE(distant("passagers").isEmpty());
    attendre(p->_envoyerPassagersAvecDates(QDate(2026, 12, 1), QDate(2026, 12, 18)));
    EXPECT_TRUE(f->aAffiche("Passagers synchronisés avec succès !"));
    EXPECT_EQ(distant("passagers").size(), 2);
    // Received back: the known keys are updated, the new one is added, each written as sent so that
    // none goes back up over another device's newer change.
    demo::transport::ajouterLigneTransport(serveur(), "passagers", {{"iu", "P7"}, {"nom", "Nouveau"}, {"idm", "M1"}, {"id_suc", "S1"},
                                                                    {"status", "0"}, {"date_operation", "2026-12-12"}});
    bdd().execute("UPDATE passagers SET etat = 'ok'");
    attendre(p->_recevoirPassagersAvecDates(QDate(2026, 12, 1), QDate(2026, 12, 18)));
    EXPECT_TRUE(f->aAffiche("Passagers importés avec succès !"));
    const Lignes l = local("SELECT iu, nom, etat FROM passagers ORDER BY id");
    // Three rows and not more: P1 and P2 come back from the server but are matched by iu instead
    // of being inserted again. Sorting by id puts the new P7 last, at index 2.
    ASSERT_EQ(l.size(), 3);
    for (const auto& ligne : l) EXPECT_EQ(ligne.value("etat").toString(), "ok") << ligne.value("iu").toString().toStdString();
    EXPECT_EQ(l.at(2).value("nom").toString(), "Nouveau");
    serveur().forcer("/zolt/mob/sync_passagers.php", demo::Reponse::brut("x", "text/plain", 500));
    attendre(p->_envoyerPassagersAvecDates(QDate(2026, 12, 1), QDate(2026, 12, 18)));
    EXPECT_TRUE(f->aAffiche("Erreur : Erreur serveur : 500"));
    EXPECT_EQ(f->route(), "PassagersPage");
    // The page is already open, so the refusal shows that the branch is read at the time of the
    // exchange.
    prefs().setString("idsuc", "");
    attendre(p->_recevoirPassagersAvecDates(QDate(2026, 12, 1), QDate(2026, 12, 18)));
    EXPECT_TRUE(f->aAffiche("ID utilisateur ou succursale manquant !"));
}
