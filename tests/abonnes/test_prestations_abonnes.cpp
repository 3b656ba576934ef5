// Prestations of the subscribers screen, locally and online: the sheet confirmed by the
// subscriber's code, the card path typed as a hand scanner does, the receipt that follows, and
// the history with its cancellation.
#include "abonnes/abonnes_service_screen.h"
#include "abonnes/api_abonnes.h"
#include "abonnes/imprimer_prestation_abonne.h"
#include "components/registre_ecrans.h"
#include "outils_abonnes.h"
#include "pilotage_ecrans.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/service_locator.h"
#include <QDialog>
#include <QListWidget>
#include <QTableView>

using namespace zolt;
using namespace zolt::test;

namespace {

// Records prestations by the three ways the screen offers, then checks the stored rows, the
// receipt and the history, once online and once locally. The fixture creates one subscriber with a
// hashed code and a unit cost, and one with a clear code and no cost, so a test picks its case by
// picking a name. The sheet demands the subscriber's code, while the card path records at the unit
// cost and falls back to the sheet when there is none. prestations() reads the store that holds
// the rows in the current mode, which lets one test body serve both.
class PrestationsAbonnes : public AvecFenetre, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AvecFenetre::SetUp();
        preparer({{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Lubo"}, {"email", "lubo@eau.cd"}, {"devise", "FC"}, {"role", "admin"}});
        prefs().setString("internet_only", GetParam() ? "oui" : "non");
        abonne("111111111111", "Mwamba", MotDePasse::hacher("4321"), 5000);
        abonne("222222222222", "Kabila", "1234", 0);   // an older row: code in clear, no unit cost
    }
    // Creates the subscriber where the mode keeps its rows. No currency is given to him in either
    // branch: online it is sent empty, locally the column is left out.
    void abonne(const QString& iu, const QString& nom, const QString& code, double cout)
    {
        if (GetParam()) {
            attendre(abonnes::ApiAbonnes::appeler(abonnes::cheminApiAbonnes, "add_abonne",
                                                  champsDe(QStringLiteral("iu"), iu, QStringLiteral("nom"), nom, QStringLiteral("password"), code,
                                                           QStringLiteral("cout_unit_prestation"), abonnes::ApiAbonnes::reel(cout), QStringLiteral("devise"), QString()),
                                                  std::chrono::seconds(15), abonnes::ApiAbonnes::Genre::Ecriture));
        } else {
            db.insert("abonnes_service", {{"nom", nom}, {"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"password", code}, {"cout_unit_prestation", cout}});
        }
    }
    AbonnesServiceScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = qobject_cast<AbonnesServiceScreen*>(creerEcran("AbonnesServiceScreen"));
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->pret(); }));
        return e;
    }
    // Only rows with status '0' are read, so a cancelled prestation drops out of the result. The
    // order by id puts the first one recorded in front.
    Lignes prestations()
    {
        const QString sql = "SELECT * FROM prestation_abonnes WHERE status='0' ORDER BY id";
        return GetParam() ? serveur().stockage().query(sql) : db.rawQuery(sql);
    }
    // Looks up by name because SetUp stores two subscribers and their order in the list is not
    // something to rely on. An unknown name gives an empty record.
    QVariantMap abonneNomme(AbonnesServiceScreen* e, const QString& nom)
    {
        for (const auto& a : e->registre().tous)
            if (a.nom == nom) return e->registre().fiche(a);
        return {};
    }
};

TEST_P(PrestationsAbonnes, TheSheetAsksTheSubscribersCodeThenPrintsThePendingOnes)
{
    auto* e = ouvrir();
    QDialog* d = e->_showPrestationSheet(abonneNomme(e, "Mwamba"));
    // The unit cost of 5000 is proposed as text with one decimal, and the currency is the FC of
    // the preferences since the subscriber has none.
    EXPECT_EQ(trouver<QLineEdit>(d, "champMontant")->text(), "5000.0");
    EXPECT_EQ(trouver<QComboBox>(d, "choixDevise")->currentText(), "FC");
    struct Cas {
        const char* montant;
        const char* code;
        QString message;
    };
    // A text that is no amount of the currency's cents says why after the sheet's words.
    for (const Cas& c : {Cas{"12,505", "4321", "Montant invalide. " + nombres::lireSaisie("12,505").erreur}, Cas{"0", "4321", "Montant invalide."},
                         Cas{"inf", "4321", "Montant invalide. " + nombres::lireSaisie("inf").erreur}, Cas{"5000", "", "Mot de passe incorrect."},
                         Cas{"5000", "9999", "Mot de passe incorrect."}}) {
        saisir(d, "champMontant", c.montant);
        saisir(d, "champMotDePasse", c.code);
        cliquer(d, "boutonEnregistrerPrestation");
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(c.message); })) << c.message.toStdString();
    }
    // The five refusals went through the same open sheet and recorded nothing; the valid entry
    // that follows is typed into it too.
    EXPECT_TRUE(prestations().isEmpty());
    saisir(d, "champMontant", "5000");
    saisir(d, "champMotDePasse", "4321");
    cliquer(d, "boutonEnregistrerPrestation");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerPrestationAbonne"; }));
    auto* recu = qobject_cast<ImprimerPrestationAbonne*>(f->courant());
    ASSERT_NE(recu, nullptr);
    EXPECT_EQ(recu->recu().titre, "REÇU DE PRESTATIONS");
    ASSERT_EQ(recu->recu().lignes.size(), 1);
    const auto l = prestations();
    ASSERT_EQ(l.size(), 1);
    // The receipt takes the iu of the recorded prestation as its operation number, so the paper
    // can be traced to the row.
    EXPECT_EQ(recu->recu().numeroOperation, l.first().value("iu").toString());
    // nom_user is the name of the logged-in user from the preferences, not the subscriber's.
    EXPECT_EQ(l.first().value("nom_user"), "Lubo");
    EXPECT_EQ(l.first().value("status_paie"), "pending");
    EXPECT_DOUBLE_EQ(l.first().value("montant").toDouble(), 5000);
}

TEST_P(PrestationsAbonnes, AnOlderClearCodeMatchesOnceAndIsHashed)
{
    auto* e = ouvrir();
    const QVariantMap a = abonneNomme(e, "Kabila");
    // A successful check of a clear code has a side effect in local mode: the row is rewritten
    // with a hash, which the lines below read back.
    EXPECT_TRUE(e->registre().verifierCode(a, "1234"));
    if (GetParam()) {
        // Online the server keeps the row: nothing is written on this device.
        EXPECT_TRUE(db.rawQuery("SELECT 1 FROM abonnes_service").isEmpty());
        // The wrong code starts with the right one, so a comparison of the beginning alone would
        // let it pass.
        EXPECT_FALSE(e->registre().verifierCode(a, "12345"));
        return;
    }
    const QString apres = db.rawQuery("SELECT password FROM abonnes_service WHERE iu='222222222222'").first().value("password").toString();
    EXPECT_TRUE(MotDePasse::estEmpreinte(apres));
    // The stored text has to be a hash of this very code, or the subscriber could no longer
    // confirm a prestation.
    EXPECT_TRUE(MotDePasse::verifier("1234", apres));
    EXPECT_FALSE(e->registre().verifierCode(a, "12345"));
}

// The hash made here is a change of the row: it goes up at once, and the server then holds that
// hash, never the clear code, which every device receives instead of hashing the code its own way.
TEST_P(PrestationsAbonnes, TheHashOfAnOlderClearCodeGoesUpAndTheServerKeepsIt)
{
    if (GetParam()) {
        // Online the server hashes the clear code an older device sent before it keeps it.
        const QString tenu = serveur().stockage().scalaire("SELECT password FROM abonnes_service WHERE iu='222222222222'").toString();
        EXPECT_TRUE(MotDePasse::estEmpreinte(tenu));
        EXPECT_TRUE(MotDePasse::verifier("1234", tenu));
        return;
    }
    // A row sent long ago, code in clear.
    db.execute("UPDATE abonnes_service SET etat='ok' WHERE iu='222222222222'");
    // The screen is opened after the update, so the record it loads is the one already marked as
    // sent.
    auto* e = ouvrir();
    EXPECT_TRUE(e->registre().verifierCode(abonneNomme(e, "Kabila"), "1234"));
    // Queries the table again at each call, which is what lets the wait below see a change made in
    // the background.
    const auto local = [&](const char* c) { return db.rawQuery("SELECT * FROM abonnes_service WHERE iu='222222222222'").first().value(c).toString(); };
    ASSERT_TRUE(attendreQue([&] { return local("etat") == "ok"; })) << "le code haché n'est pas parti";
    const QString tenu = serveur().stockage().scalaire("SELECT password FROM abonnes_service WHERE iu='222222222222'").toString();
    // Compares the two texts, not just what they verify: the server must hold the hash made here,
    // not another hash of the same code.
    EXPECT_EQ(tenu, local("password"));
    EXPECT_TRUE(MotDePasse::verifier("1234", tenu));
}

TEST_P(PrestationsAbonnes, TheCardPathRecordsAtTheUnitCostWithoutACode)
{
    auto* e = ouvrir();
    // Not awaited, because the dialog it opens has to be filled in by the test first.
    e->_saisirCodeAbonne();
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueCodeAbonne")) != nullptr; }));
    saisir(d, "champCodeAbonne", "000000000000");
    // The Return key alone submits the code; no button is clicked on this path.
    QTest::keyClick(trouver<QLineEdit>(d, "champCodeAbonne"), Qt::Key_Return);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Aucun abonné ne correspond au code : 000000000000"); }));
    e->_saisirCodeAbonne();
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueCodeAbonne")) != nullptr; }));
    // The spaces around the code must be ignored: the padded text still finds Mwamba.
    saisir(d, "champCodeAbonne", " 111111111111 ");
    QTest::keyClick(trouver<QLineEdit>(d, "champCodeAbonne"), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Prestation enregistrée pour Mwamba."); }));
    ASSERT_EQ(prestations().size(), 1);
    // The observation marks the row as coming from a scan. No code was asked for on the way.
    EXPECT_EQ(prestations().first().value("observation"), "Prestation enregistrée par scan QR");
    // No unit cost: the sheet opens instead.
    f->nav->pop();
    // Calls the step after the code entry directly, for Kabila, whose unit cost is 0.
    attendre(e->_scanPrestation("222222222222"));
    EXPECT_TRUE(f->aAffiche("Tarif par défaut absent : saisie manuelle."));
    EXPECT_NE(dialogue<QDialog>("feuillePrestation"), nullptr);
    // Still the one row of Mwamba: opening the sheet records nothing until it is confirmed.
    EXPECT_EQ(prestations().size(), 1);
}

// The summary counts prestations, not money, so one of 5000 FC and one of 10 USD make 2. It has to
// follow a cancellation while the history stays open.
TEST_P(PrestationsAbonnes, TheHistoryCountsAndCancelsAPendingPrestation)
{
    auto* e = ouvrir();
    attendre(e->registre()._addPrestation(abonneNomme(e, "Mwamba"), "2026-12-01", "FC", "", 5000));
    attendre(e->registre()._addPrestation(abonneNomme(e, "Mwamba"), "2026-12-02", "USD", "Nettoyage", 10));
    QDialog* h = e->_showHistorique(abonneNomme(e, "Mwamba"));
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(h, "resumeHistorique")->text() == "2 prestation·s · 2 en attente"; }));
    auto* liste = trouver<QListWidget>(h, "listePrestations");
    // The button acts on the selected row, so one has to be selected before the click.
    liste->setCurrentRow(0);
    cliquer(h, "boutonSupprimerPrestation");
    QDialog* c = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (c = dialogue<QDialog>("dialogueSupprimerPrestation")) != nullptr; }));
    cliquer(c, "boutonConfirmerSuppression");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Prestation annulée."); }));
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(h, "resumeHistorique")->text() == "1 prestation·s · 1 en attente"; }));
    // Checks the store too, since the summary alone would only show that the sheet was refreshed.
    EXPECT_EQ(prestations().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(DeuxModes, PrestationsAbonnes, ::testing::Bool(), [](const auto& i) { return i.param ? "EnLigne" : "Local"; });
}
