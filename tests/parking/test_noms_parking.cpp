// What a screen reader hears of the parking's lists and forms: each row's buttons say the row
// they act on, the sheets are named by their title, and the exit's amount is heard as shown.
#include "components/feuille_bas.h"
#include "components/liste_adaptative.h"
#include "outils_impression.h"
#include "outils_parking.h"
#include "parking/parking_abonnes.h"
#include "parking/parking_live.h"
#include "parking/parking_tarifs.h"
#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Fills the parking tables first, opens a screen through the fixture, then compares the accessible
// names Qt reports for buttons, sheet and amount field with the expected French strings. The
// helper switches an open list between its table and its cards by resizing the window and reads
// the row buttons of whichever view is in use. Rows have to be inserted before a screen is opened,
// since the screen is not asked to reload afterwards. The tests that loop drop the window `f` at
// the end of each pass, so each pass opens its screen anew while the database carries over.
class NomsParking : public ParkingTest {
protected:
    // The names of the row buttons of that tooltip in the list's view at that width, in order.
    QStringList nomsDesBoutons(ListeAdaptative* liste, int largeur, const QString& bulle)
    {
        // The navigation gets the same geometry as the window by hand, so the list is laid out at
        // the wanted width. The wait below then relies on the switch at 820 px: 1366 must give the
        // table, 800 the cards.
        f->fenetre->resize(largeur, 800);
        f->nav->setGeometry(0, 0, largeur, 800);
        EXPECT_TRUE(attendreQue([&] { return liste->enTable() == (largeur >= 820); })) << largeur;
        patienter(50);
        // Only the view in use is searched, so same-named buttons that the other view may still
        // hold don't add entries to the result.
        QWidget* vue = liste->enTable() ? liste->vueTable() : liste->vueCartes();
        QStringList r;
        for (auto* b : vue->findChildren<QToolButton*>(bulle)) {
            EXPECT_EQ(b->toolTip(), bulle) << "la bulle montre l'action seule";
            r << nomEntendu(b);
        }
        // Sorting frees the result from the order of the rows and of the widget tree. The expected
        // lists therefore have to be written in sorted order, "Journée bus" before "Voiture
        // horaire".
        r.sort();
        return r;
    }
};

TEST_F(NomsParking, LesBoutonsDeChaqueLigneDisentLaLigne)
{
    ligneLocale("parking_tarifs", {{"libelle", "Voiture horaire"}, {"mode", "horaire"}, {"prix", 500}, {"devise", "FC"}});
    ligneLocale("parking_tarifs", {{"libelle", "Journée bus"}, {"mode", "forfait_jour"}, {"prix", 2000}, {"devise", "FC"}});
    ligneLocale("parking_abonnes", {{"nom", "Ilunga Kasongo"}, {"plaque", "KIN123"}, {"type_vehicule", "Voiture"}});
    ligneLocale("parking_abonnes", {{"nom", "Mbuyi Tshala"}, {"plaque", "KIN456"}, {"type_vehicule", "Moto"}});
    struct Cas {
        const char* ecran;
        int largeur;
    };
    // Each screen is checked in both layouts, because the table and the cards carry their own
    // buttons. The four rows above are inserted once and serve all four passes.
    for (const Cas& c : {Cas{"tarifs", 1366}, Cas{"tarifs", 800}, Cas{"abonnes", 1366}, Cas{"abonnes", 800}}) {
        SCOPED_TRACE(std::string(c.ecran) + " " + std::to_string(c.largeur));
        const bool tarifs = QString::fromLatin1(c.ecran) == QLatin1String("tarifs");
        ListeAdaptative* liste = tarifs ? ouvrirEcran<ParkingTarifsScreen>()->liste() : ouvrirEcran<ParkingAbonnesScreen>()->liste();
        const QStringList lignes = tarifs ? QStringList{"Journée bus", "Voiture horaire"} : QStringList{"Ilunga Kasongo", "Mbuyi Tshala"};
        // The action word does triple duty: it is the object name used to find the button, its
        // whole tooltip, and the start of the heard name. With "Supprimer" and the row "Mbuyi
        // Tshala" the name must be "Supprimer Mbuyi Tshala".
        for (const QString action : {QStringLiteral("Modifier"), QStringLiteral("Supprimer")}) {
            QStringList attendus;
            for (const QString& l : lignes) attendus << action + QLatin1Char(' ') + l;
            EXPECT_EQ(nomsDesBoutons(liste, c.largeur, action), attendus);
        }
        if (tarifs && c.largeur == 1366) photo(f->courant(), "noms_tarifs_1366");
        if (tarifs && c.largeur == 800) photo(f->courant(), "noms_tarifs_800");
        f.reset();
    }
}

TEST_F(NomsParking, UnBoutonModifierOuvreLaLigneQuIlNommeDansUneFeuilleNommeeParSonTitre)
{
    ligneLocale("parking_tarifs", {{"libelle", "Voiture horaire"}, {"mode", "horaire"}, {"prix", 500}, {"devise", "FC"}});
    ligneLocale("parking_tarifs", {{"libelle", "Journée bus"}, {"mode", "forfait_jour"}, {"prix", 2000}, {"devise", "FC"}});
    auto* e = ouvrirEcran<ParkingTarifsScreen>();
    QToolButton* bouton = nullptr;
    // The button is chosen by what is heard and not by its position, so the label found in the
    // sheet further down proves that name and row agree. With two tariffs stored, a button wired
    // to the wrong row would show "Voiture horaire".
    for (auto* b : e->liste()->vueTable()->findChildren<QToolButton*>("Modifier"))
        if (nomEntendu(b) == QStringLiteral("Modifier Journée bus")) bouton = b;
    ASSERT_NE(bouton, nullptr);
    bouton->click();
    ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("FeuilleTarif") != nullptr; }));
    auto* feuille = f->superpose<FeuilleBas>("FeuilleTarif");
    EXPECT_EQ(nomEntendu(feuille), QStringLiteral("Modifier le tarif"));
    EXPECT_EQ(trouver<QLineEdit>(feuille, QStringLiteral("Libellé *"))->text(), QStringLiteral("Journée bus"));
}

TEST_F(NomsParking, LeMontantDeLaSortieSEntendCommeIlSeLit)
{
    FauxDialogue faux;
    struct Cas {
        const char* mode;
        double prix;
        const char* montre;
    };
    // The hourly tariff bills 76 minutes in two slices of 60 after 15 free minutes.
    for (const Cas& c : {Cas{"forfait_jour", 3000, "3000.00"}, Cas{"horaire", 500, "1000.00"}, Cas{"horaire", 1250.5, "2501.00"}}) {
        SCOPED_TRACE(c.mode);
        // Both tables are emptied for each case, so exactly one ticket is listed and it points to
        // the tariff of this pass.
        requete("DELETE FROM parking_tarifs");
        requete("DELETE FROM parking_tickets");
        const qint64 tarif = ligneLocale("parking_tarifs", {{"libelle", "Tarif"}, {"mode", c.mode}, {"prix", c.prix}, {"devise", "FC"},
                                                            {"tranche_minutes", 60}, {"franchise_minutes", 15}});
        // The 76 minutes run from 08:44 to 10:00. With or without the 15 free minutes deducted, 61
        // or 76 minutes start a second slice of 60, hence 2 x 500 = 1000.00 and 2 x 1250.5 =
        // 2501.00. The flat rate charges its 3000 whatever the duration.
        ligneLocale("parking_tickets", {{"plaque", "AB1"}, {"heure_entree", "2026-12-18 08:44:00"}, {"code_ticket", "PK1"}, {"etat", "en_cours"},
                                        {"type_vehicule", "Voiture"}, {"devise", "FC"}, {"date_operation", "2026-12-18"},
                                        {"tarif_id", QString::number(tarif)}});
        auto* e = ouvrirEcran<ParkingLiveScreen>();
        ASSERT_EQ(e->tickets().size(), 1);
        QDialog* d = e->_sortie(e->tickets()[0]);
        d->show();
        patienter(50);
        auto* montant = trouver<QLineEdit>(d, QStringLiteral("Montant à payer"));
        ASSERT_NE(montant, nullptr);
        EXPECT_EQ(montant->text(), QString::fromLatin1(c.montre));
        // The label and the amount must come through separate channels: the name says what the
        // field is, the value says what it holds. An amount placed in the name would fail here.
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(montant);
        EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("Montant à payer"));
        EXPECT_EQ(i->text(QAccessible::Value), montant->text());
        // The text interface is another way to read the same field, so its whole content, from 0
        // to the character count, must match the displayed amount too.
        QAccessibleTextInterface* texte = i->textInterface();
        ASSERT_NE(texte, nullptr);
        EXPECT_EQ(texte->text(0, texte->characterCount()), montant->text());
        if (c.prix == 3000) {
            photo(d, "noms_sortie");
        }
        // The dialog is closed before the window and its screen go away, and the next case starts
        // with neither.
        d->reject();
        f.reset();
    }
}
}
