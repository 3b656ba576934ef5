// The subscribers register driven through its widgets, locally and online: pending totals,
// search and zone filter, the form (codes kept only as hashes), detail and deletion.
#include "abonnes/abonnes_service_screen.h"
#include "abonnes/api_abonnes.h"
#include "components/feuille_bas.h"
#include "components/registre_ecrans.h"
#include "outils_abonnes.h"
#include "pilotage_ecrans.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/service_locator.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QTableView>

using namespace zolt;
using namespace zolt::test;

namespace {

// Runs the subscribers register once per value of the bool parameter: false keeps its rows in the
// local database, true in the demo server's store. SetUp writes the session preferences, ouvrir
// then builds the screen and waits for it, and formulaire opens the form on top. Checks go both
// ways: colonne reads what the table shows, abonnes reads what was stored. Preferences and zones a
// test depends on are therefore put in place before it calls ouvrir.
class RegistreAbonnesTest : public AvecFenetre, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AvecFenetre::SetUp();
        preparer({{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Lubo"}, {"devise", "FC"}, {"role", "Admin"}, {"gerer_par_zone", "non"}});
        prefs().setString("internet_only", GetParam() ? "oui" : "non");
    }
    // Returns once pret() is true or the wait has run out. The checks inside are EXPECT because
    // gtest's ASSERT macros return without a value, which a function returning a pointer does not
    // allow.
    AbonnesServiceScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = qobject_cast<AbonnesServiceScreen*>(creerEcran("AbonnesServiceScreen"));
        EXPECT_NE(e, nullptr);
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->pret(); }));
        return e;
    }
    QDialog* formulaire(AbonnesServiceScreen* e, const char* bouton = "boutonAjouter")
    {
        cliquer(e, bouton);
        QDialog* d = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("formulaireAbonne")) != nullptr; }));
        return d;
    }
    // The rows wherever they are kept in this mode.
    Lignes abonnes()
    {
        const QString sql = "SELECT * FROM abonnes_service WHERE status='0' ORDER BY id";
        return GetParam() ? serveur().stockage().query(sql) : db.rawQuery(sql);
    }
    static QStringList colonne(QWidget* e, int c)
    {
        QStringList l;
        auto* m = trouver<QTableView>(e, "listeAbonnes")->model();
        // Amounts carry a narrow no-break space (U+202F) between thousands; it becomes an ordinary
        // space so that expected texts can be typed as "2 500,00 FC".
        for (int i = 0; i < m->rowCount(); ++i) l << m->index(i, c).data().toString().replace(QChar(0x202F), ' ');
        return l;
    }
};

// One subscriber goes through the whole test, and the stages lean on one another: the key read
// after adding feeds the pending amounts and the search, and the hash read before the change is
// compared after it.
TEST_P(RegistreAbonnesTest, AddSearchChangeAndDeleteWithTheCodeKeptAsAHash)
{
    auto* e = ouvrir();
    EXPECT_EQ(trouver<QLabel>(e, "texteAucunAbonne")->text(), "Aucun abonné.");
    QDialog* d = formulaire(e);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Nouvel abonné");
    saisir(d, "champNom", "   ");
    cliquer(d, "boutonValider");
    EXPECT_TRUE(f->aAffiche("Le nom est obligatoire."));
    EXPECT_TRUE(d->isVisible());
    saisir(d, "champNom", "Société Mwamba");
    saisir(d, "champNombre", "2,5");
    saisir(d, "champCout", "12.5");
    saisir(d, "champMotDePasse", "4321");
    EXPECT_EQ(trouver<QComboBox>(d, "choixDevise")->currentText(), "FC");
    cliquer(d, "boutonValider");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Abonné ajouté avec succès."); }));
    // The success message and the reloaded register are awaited separately, since seeing the first
    // does not prove that the second has happened.
    ASSERT_TRUE(attendreQue([&] { return e->registre().tous.size() == 1; }));
    auto l = abonnes();
    ASSERT_EQ(l.size(), 1);
    const QString iu = l.first().value("iu").toString();
    EXPECT_TRUE(QRegularExpression("^\\d{12}$").match(iu).hasMatch());
    EXPECT_DOUBLE_EQ(l.first().value("nombre_prestation").toDouble(), 2.5);   // a comma is a decimal mark
    EXPECT_TRUE(MotDePasse::verifier("4321", l.first().value("password").toString()));
    EXPECT_EQ(trouver<QLabel>(e, "nombreAbonnes")->text(), "1 enregistré·s");

    // Pending in two currencies: both, in order of arrival, joined by " • ".
    for (const auto& [cle, montant, devise] : {std::tuple{"P1", 10.0, "USD"}, {"P2", 2500.0, "FC"}}) {
        const QVariantMap p{{"iu_client", iu}, {"montant", montant}, {"devise", devise}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", cle}, {"status", "0"}, {"status_paie", "pending"}};
        if (GetParam()) serveur().stockage().execute("INSERT INTO prestation_abonnes (iu_client, montant, devise, idm, id_suc, iu, status, status_paie) VALUES (?,?,?,?,?,?,'0','pending')",
                                                    {iu, montant, devise, "M1", "S1", cle});
        else db.insert("prestation_abonnes", p);
    }
    // The prestations went straight into storage, so the screen is made to fetch again before its
    // column 4 is read.
    attendre(e->_fetchData());
    const QString facture = colonne(e, 4).value(0);
    // Either order passes. What is fixed is that the currencies are kept apart and not summed:
    // 10.0 becomes "10,00 USD" and 2500.0 becomes "2 500,00 FC".
    EXPECT_TRUE(facture == "10,00 USD • 2 500,00 FC" || facture == "2 500,00 FC • 10,00 USD") << facture.toStdString();
    // Five digits from the middle of the key, so the search has to match inside it and not just at
    // its start: for 123456789012 the text typed is 45678.
    saisir(e, "champRecherche", iu.mid(3, 5));
    EXPECT_EQ(colonne(e, 0), QStringList{"Société Mwamba"});
    saisir(e, "champRecherche", "soc");
    EXPECT_EQ(colonne(e, 0), QStringList{"Société Mwamba"});
    saisir(e, "champRecherche", "zzz");
    EXPECT_TRUE(colonne(e, 0).isEmpty());
    // Emptying the search brings the row back, which selectRow(0) needs further down.
    saisir(e, "champRecherche", "");
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(GetParam() ? "abonnes_enligne.png" : "abonnes.png"));

    // Changed without touching the code: the held hash stays.
    const QString empreinte = abonnes().first().value("password").toString();
    trouver<QTableView>(e, "listeAbonnes")->selectRow(0);
    d = formulaire(e, "boutonModifier");
    EXPECT_EQ(d->windowTitle(), "Modifier l'abonné");
    EXPECT_EQ(trouver<QLineEdit>(d, "champCout")->text(), "12.5");
    // The held code is not shown back, and leaving this field empty is what makes the form keep
    // the stored hash.
    EXPECT_TRUE(trouver<QLineEdit>(d, "champMotDePasse")->text().isEmpty());
    saisir(d, "champTelephone", "0990001122");
    cliquer(d, "boutonValider");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Modification effectuée."); }));
    ASSERT_TRUE(attendreQue([&] { return abonnes().first().value("telephone") == "0990001122"; }));
    EXPECT_EQ(abonnes().first().value("password").toString(), empreinte);

    trouver<QTableView>(e, "listeAbonnes")->selectRow(0);
    cliquer(e, "boutonDetail");
    ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("detailAbonne") != nullptr; }));
    QDialog* detail = dialogue<QDialog>("detailAbonne");
    EXPECT_EQ(trouver<QLabel>(detail, "detail2")->text(), iu);
    EXPECT_EQ(trouver<QLabel>(detail, "detail5")->text(), "-");
    detail->close();

    trouver<QTableView>(e, "listeAbonnes")->selectRow(0);
    cliquer(e, "boutonSupprimer");
    ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("dialogueSupprimerAbonne") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueSupprimerAbonne"), "boutonConfirmerSuppression");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Abonné supprimé."); }));
    ASSERT_TRUE(attendreQue([&] { return e->registre().tous.isEmpty(); }));
    EXPECT_TRUE(abonnes().isEmpty());
    // Its prestations are left as they were.
    const QString prest = "SELECT 1 FROM prestation_abonnes WHERE status='0'";
    // P1 and P2 still have status '0', hence 2: deleting a subscriber does not cascade to the rows
    // holding its key in iu_client.
    EXPECT_EQ((GetParam() ? serveur().stockage().query(prest) : db.rawQuery(prest)).size(), 2);
}

TEST_P(RegistreAbonnesTest, ZonesAreChosenAtOnceAndGiveNewSubscribersTheirZone)
{
    prefs().setString("gerer_par_zone", "oui");
    const auto zone = [&](const char* nom, const char* iu) {
        // Locally the zone is stored under S9 while the session is in S1, yet the list must still
        // offer it: in that mode zones are not narrowed by id_suc.
        if (GetParam()) serveur().stockage().execute("INSERT INTO zones_abonnes (nom, idm, id_suc, iu, status) VALUES (?, 'M1', 'S1', ?, '0')", {nom, iu});
        else db.insert("zones_abonnes", {{"nom", nom}, {"idm", "M1"}, {"id_suc", "S9"}, {"iu", iu}, {"status", "0"}});
    };
    if (GetParam()) {
        // The online store learns the zones table on its first zones call.
        attendre(abonnes::ApiAbonnes::appeler(abonnes::cheminApiZones, "get_zones", {}, std::chrono::seconds(25), abonnes::ApiAbonnes::Genre::Lecture, false));
    }
    zone("Gombe", "Z1");
    zone("Limete", "Z2");
    auto* e = ouvrir();
    // Nothing was tapped: with gerer_par_zone at "oui" the sheet is already there once the screen
    // is ready.
    auto* feuille = trouverPartout<FeuilleBas>("feuilleZones");
    ASSERT_NE(feuille, nullptr);
    auto* liste = trouver<QListWidget>(feuille, "listeChoixZones");
    ASSERT_EQ(liste->count(), 3);
    EXPECT_EQ(liste->item(0)->text(), "Toutes les zones");
    toucherLigne(liste, "Limete");
    ASSERT_TRUE(attendreQue([&] { return e->registre().zoneChoisie == "Z2"; }));
    EXPECT_EQ(trouver<QPushButton>(e, "barreZone")->text(), "Zone : Limete   Changer");
    QDialog* d = formulaire(e);
    // The form starts on the zone chosen in the sheet, and choixZone is left alone, so the Z2
    // found in storage below comes from that preselection. The key is stored, not the name shown.
    EXPECT_EQ(trouver<QComboBox>(d, "choixZone")->currentText(), "Limete");
    saisir(d, "champNom", "Kabila");
    cliquer(d, "boutonValider");
    ASSERT_TRUE(attendreQue([&] { return e->registre().tous.size() == 1; }));
    EXPECT_EQ(abonnes().first().value("zone"), "Z2");
    EXPECT_EQ(e->registre().affiches.size(), 1);
}

// Bool() yields false and true, so both tests get a Local and an EnLigne run. The names returned
// here may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(DeuxModes, RegistreAbonnesTest, ::testing::Bool(), [](const auto& i) { return i.param ? "EnLigne" : "Local"; });
}
