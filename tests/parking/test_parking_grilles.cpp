// The tariff grid and the places screen, driven through their widgets in local and online mode.
#include "components/feuille_bas.h"
#include "components/liste_adaptative.h"
#include "outils_parking.h"
#include "parking/parking_places.h"
#include "parking/parking_tarifs.h"
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Works the tariff list and the grid of places as a user would, by clicking, typing and resizing,
// then confronts the visible texts with the rows in the database. The tests insert rows, open a
// screen, act through the sheet or tile and wait for saving and reloading to end before they
// query. Most run on the local database; one switches to the test server first and makes it fail
// on purpose. What recurs is the branch rule: a new row goes to the user's own branch, an edited
// one keeps its own.
class GrillesParking : public ParkingTest {
protected:
    // Returns the texts of the labels that would be visible if `w` itself were shown, so labels
    // hidden inside it are left out while the state of `w` and its parents doesn't matter. A null
    // widget gives an empty list.
    QStringList textes(QWidget* w) const
    {
        QStringList l;
        if (!w) return l;
        for (auto* e : w->findChildren<QLabel*>())
            if (e->isVisibleTo(w)) l << e->text();
        return l;
    }
    void confirmerSuppression()
    {
        ASSERT_TRUE(attendreQue([] { return dialogue<QMessageBox>("Confirmation") != nullptr; }));
        auto* d = dialogue<QMessageBox>("Confirmation");
        cliquer(d, "Supprimer");
    }
};

TEST_F(GrillesParking, TariffsShowAsATableFrom820PixelsAndAsCardsBelow)
{
    // One tariff per display case: hourly with all its billing fields, flat rate with a cap, and
    // below them a mode the screen doesn't know.
    ligneLocale("parking_tarifs", {{"libelle", "Voiture horaire"}, {"type_vehicule", "Voiture"}, {"mode", "horaire"}, {"prix", 500}, {"devise", "FC"},
                                   {"unite", "heure"}, {"tranche_minutes", 60}, {"franchise_minutes", 15}, {"plafond_jour", 3000}});
    ligneLocale("parking_tarifs", {{"libelle", "Journée bus"}, {"type_vehicule", "Bus"}, {"mode", "forfait_jour"}, {"prix", 2000}, {"devise", "FC"},
                                   {"plafond_jour", 2500}});
    ligneLocale("parking_tarifs", {{"libelle", "Ancien"}, {"mode", "mensuel"}, {"prix", 1}});
    auto* e = ouvrirEcran<ParkingTarifsScreen>(1366);
    ASSERT_EQ(e->tarifs().size(), 3);
    EXPECT_EQ(e->sousTitre(), "Ma succursale");
    EXPECT_TRUE(e->liste()->enTable());
    const QStringList table = textes(e->liste()->vueTable());
    for (const char* attendu : {"Libellé", "Plafond/jour", "Voiture horaire", "Forfait / jour", "500.00 FC", "60 min", "15 min", "3000.00", "2500.00"})
        EXPECT_TRUE(table.contains(QString::fromUtf8(attendu))) << attendu;
    // A stored mode outside the three is listed as hourly but shows no time-billing cells.
    EXPECT_EQ(table.count("Horaire"), 2);
    EXPECT_TRUE(textes(e).join(" ").contains("Horaire = facturation au temps"));
    photo(e, "tarifs_1366");

    // The open screen is resized, not reopened, so the list has to change view by itself when it
    // falls under 820 px.
    f->fenetre->resize(600, 800);
    f->nav->setGeometry(0, 0, 600, 800);
    ASSERT_TRUE(attendreQue([&] { return !e->liste()->enTable(); }));
    const QString cartes = textes(e->liste()->vueCartes()).join("|");
    EXPECT_TRUE(cartes.contains("Tranche 60 min · Franchise 15 min · Plafond 3000")) << cartes.toStdString();
    // The two views differ on purpose here: the table lists the flat rate's cap as "2500.00",
    // while the cards mention a cap only in the hourly line, written without decimals as "Plafond
    // 3000".
    EXPECT_FALSE(cartes.contains("2500")) << cartes.toStdString();
    photo(e, "tarifs_600");
}

TEST_F(GrillesParking, NewTariffIsStoredUnderTheUsersBranchWithItsTypedValues)
{
    auto* e = ouvrirEcran<ParkingTarifsScreen>();
    EXPECT_TRUE(textes(e).contains("Aucun tarif enregistré"));
    cliquer(e, "ajouterTarif");
    auto* feuille = f->superpose<FeuilleBas>("FeuilleTarif");
    ASSERT_NE(feuille, nullptr);
    // The defaults are read before anything is typed, as the values offered for a new tariff.
    EXPECT_EQ(trouver<QComboBox>(feuille, "Type de véhicule")->currentText(), "Moto");
    EXPECT_EQ(trouver<QComboBox>(feuille, "Unité")->currentText(), "heure");
    EXPECT_EQ(trouver<QLineEdit>(feuille, "Devise")->text(), "FC");
    cliquer(feuille, "Enregistrer");
    EXPECT_TRUE(f->aAffiche("Libellé et prix sont obligatoires"));
    saisir(feuille, "Libellé *", "  Voiture  ");
    // The decimal comma is accepted, "1500,5" being stored as 1500.5, and the spaces around the
    // label are trimmed.
    saisir(feuille, "Prix *", "1500,5");
    saisir(feuille, "Tranche (min)", "1.5");
    saisir(feuille, "Franchise (min)", "");
    // The name and price are valid by now, so the refusal can only come from the cap; one bad
    // field must keep the whole row from being stored.
    saisir(feuille, "Plafond par jour (0 = aucun)", "-3");
    cliquer(feuille, "Enregistrer");
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Les valeurs négatives ne sont pas acceptées.")));
    EXPECT_TRUE(requete("SELECT 1 FROM parking_tarifs").isEmpty());
    // Letters are no cap: refused with the reason; an empty cap is none.
    saisir(feuille, "Plafond par jour (0 = aucun)", "abc");
    cliquer(feuille, "Enregistrer");
    // The message puts the field's label before the parser's own reason, so the user knows which
    // of the numbers to correct.
    EXPECT_TRUE(f->aAffiche("Plafond par jour : " + nombres::lireSaisie("abc").erreur)) << f->messages().join('|').toStdString();
    EXPECT_TRUE(requete("SELECT 1 FROM parking_tarifs").isEmpty());
    saisir(feuille, "Plafond par jour (0 = aucun)", "");
    choisir(feuille, "Mode de facturation", "Forfait / jour");
    // The hourly fields disappear as soon as the flat rate is chosen, before anything is saved.
    EXPECT_FALSE(trouver<QWidget>(feuille, "champsHoraire")->isVisibleTo(feuille));
    cliquer(feuille, "Enregistrer");
    // Both conditions are needed: the end of the save alone doesn't prove that the list has been
    // reloaded with the new row.
    ASSERT_TRUE(attendreQue([&] { return !e->enregistrementEnCours() && e->tarifs().size() == 1; }));
    const auto l = requete("SELECT * FROM parking_tarifs");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["libelle"].toString(), "Voiture");
    EXPECT_DOUBLE_EQ(l[0]["prix"].toDouble(), 1500.5);
    EXPECT_EQ(l[0]["mode"].toString(), "forfait_jour");
    // The slice typed as "1.5" ends up as 60, and the emptied free time and cap as 0, so none of
    // these three blocks the save.
    EXPECT_EQ(l[0]["tranche_minutes"].toInt(), 60);
    EXPECT_EQ(l[0]["franchise_minutes"].toInt(), 0);
    EXPECT_DOUBLE_EQ(l[0]["plafond_jour"].toDouble(), 0);
    EXPECT_EQ(l[0]["id_suc"].toString(), "S1");
    EXPECT_TRUE(l[0]["iu"].toString().startsWith("PKT42"));
    EXPECT_EQ(f->superpose<FeuilleBas>("FeuilleTarif"), nullptr);
}

TEST_F(GrillesParking, EditingKeepsBranchAndKeyAndMapsUnknownChoices)
{
    // Values outside the form's choices fall back when shown: "Tracteur" to "Autre", "mensuel" to
    // "Horaire", "semaine" to "heure". The empty currency stays empty in the field but is saved as
    // "FC".
    const qint64 id = ligneLocale("parking_tarifs", {{"libelle", "Vieux"}, {"type_vehicule", "Tracteur"}, {"mode", "mensuel"}, {"unite", "semaine"},
                                                     {"prix", 700}, {"id_suc", "S2"}, {"iu", "CLE-T"}, {"devise", ""}});
    admin();
    auto* e = ouvrirEcran<ParkingTarifsScreen>();
    // The empty id selects all branches, without which the row of S2 would not be listed for a
    // user of S1.
    attendre(e->choisirSuccursale("", ""));
    EXPECT_EQ(e->sousTitre(), "Toutes les succursales");
    ASSERT_EQ(e->tarifs().size(), 1);
    auto* feuille = e->_openForm(e->tarifs()[0]);
    EXPECT_EQ(trouver<QComboBox>(feuille, "Type de véhicule")->currentText(), "Autre");
    EXPECT_EQ(trouver<QComboBox>(feuille, "Mode de facturation")->currentText(), "Horaire");
    EXPECT_EQ(trouver<QComboBox>(feuille, "Unité")->currentText(), "heure");
    EXPECT_EQ(trouver<QLineEdit>(feuille, "Prix *")->text(), "700.0");
    EXPECT_EQ(trouver<QLineEdit>(feuille, "Devise")->text(), "");
    saisir(feuille, "Libellé *", "Neuf");
    cliquer(feuille, "Enregistrer");
    ASSERT_TRUE(attendreQue([&] { return !e->enregistrementEnCours() && !e->chargement(); }));
    const auto l = requete("SELECT * FROM parking_tarifs WHERE id = ?", {id});
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["libelle"].toString(), "Neuf");
    // The branch and the key come from the stored row and not from the user who edits it; taking
    // the user's would move the tariff from S2 to S1.
    EXPECT_EQ(l[0]["id_suc"].toString(), "S2");
    EXPECT_EQ(l[0]["iu"].toString(), "CLE-T");
    EXPECT_EQ(l[0]["devise"].toString(), "FC");
    // A single row in the table shows that the save was an update and not an insertion beside the
    // old one.
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM parking_tarifs")[0]["n"].toInt(), 1);
}

TEST_F(GrillesParking, DeletingATariffAsksFirst)
{
    ligneLocale("parking_tarifs", {{"libelle", "Moto"}});
    auto* e = ouvrirEcran<ParkingTarifsScreen>();
    ASSERT_EQ(e->tarifs().size(), 1);
    // The row's deletion, from the context menu of its card.
    f->fenetre->resize(600, 800);
    f->nav->setGeometry(0, 0, 600, 800);
    ASSERT_TRUE(attendreQue([&] { return !e->liste()->enTable(); }));
    auto* carte = e->liste()->vueCartes()->findChild<QFrame*>("carteTarif");
    ASSERT_NE(carte, nullptr);
    // With this policy Qt builds the context menu from the widget's own actions, so the test can
    // trigger the action directly without opening a menu.
    EXPECT_EQ(carte->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_NE(carte->findChild<QAction*>("Modifier"), nullptr);
    carte->findChild<QAction*>("Supprimer")->trigger();
    ASSERT_TRUE(attendreQue([] { return dialogue<QMessageBox>("Confirmation") != nullptr; }));
    EXPECT_EQ(dialogue<QMessageBox>("Confirmation")->text(), QStringLiteral("Supprimer le tarif « Moto » ?"));
    cliquer(dialogue<QMessageBox>("Confirmation"), "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return e->tarifs().isEmpty() && !e->chargement(); }));
    // The row leaves the list but stays in the table, marked with status "1".
    EXPECT_EQ(requete("SELECT status FROM parking_tarifs")[0]["status"].toString(), "1");
}

TEST_F(GrillesParking, OnlineTariffsGoThroughTheScriptAndALoadFailureKeepsTheList)
{
    // Online mode is set before the screen opens, so that its first load already reads the
    // server's row.
    enLigne();
    ligneServeur("parking_tarifs", {{"libelle", "Serveur"}, {"prix", "800"}});
    auto* e = ouvrirEcran<ParkingTarifsScreen>();
    ASSERT_EQ(e->tarifs().size(), 1);
    auto* feuille = e->_openForm();
    saisir(feuille, "Libellé *", "Nouveau");
    saisir(feuille, "Prix *", "300");
    cliquer(feuille, "Enregistrer");
    // Two tariffs are listed only once the new one has come back from the server along with the
    // existing one.
    ASSERT_TRUE(attendreQue([&] { return !e->enregistrementEnCours() && e->tarifs().size() == 2; }));
    // Exactly one request may have been sent: a repeated one could store the tariff twice.
    EXPECT_EQ(requetesAction("add_tarif"), 1);
    // From here the script answers with an error. The reload must then leave the two tariffs on
    // display and show the reason, as an emptied list would look like there were no tariffs at
    // all.
    serveur().forcer(ParkingService::script(), demo::Reponse::erreur("Base indisponible"));
    attendre(e->_load());
    EXPECT_EQ(e->tarifs().size(), 2);
    EXPECT_TRUE(f->aAffiche("Erreur de chargement : Exception: Base indisponible")) << f->messages().join("|").toStdString();
}

TEST(GrillePlaces, ColumnsFollowTheWidth)
{
    // The number of columns depends on the width alone, so it is checked without a window or a
    // database.
    EXPECT_EQ(ParkingPlacesScreen::colonnesPour(200), 2);
    EXPECT_EQ(ParkingPlacesScreen::colonnesPour(600), 4);
    EXPECT_EQ(ParkingPlacesScreen::colonnesPour(2000), 8);
}

TEST_F(GrillesParking, PlacesAreCountedByStatusAndMarkedFromTheirTile)
{
    // Four rows belong to the user's branch and the fifth, in S2, must not be loaded. A null
    // status counts as free, which makes two with A-01, while "travaux" falls in none of the
    // counters checked and is shown on its tile as stored.
    ligneLocale("parking_places", {{"code_place", "A-01"}, {"statut", "libre"}});
    const qint64 b2 = ligneLocale("parking_places", {{"code_place", "B-02"}, {"statut", "occupe"}, {"abonne_id", "9"}});
    ligneLocale("parking_places", {{"code_place", "C-03"}, {"statut", QVariant()}});
    ligneLocale("parking_places", {{"code_place", "D-04"}, {"statut", "travaux"}});
    ligneLocale("parking_places", {{"code_place", "Z-99"}, {"id_suc", "S2"}});
    auto* e = ouvrirEcran<ParkingPlacesScreen>();
    ASSERT_EQ(e->places().size(), 4);
    EXPECT_EQ(e->_count("libre"), 2);
    EXPECT_EQ(e->_count("occupe"), 1);
    EXPECT_EQ(trouver<QLabel>(e, "compte_libre")->text(), "Libre : 2");
    EXPECT_EQ(trouver<QLabel>(e, "compte_hs")->text(), "Hors service : 0");
    EXPECT_EQ(trouver<QLabel>(trouver<QWidget>(e, "place_D-04"), "statutTuile")->text(), "travaux");
    // The grid has 32 px less than the window, so the columns are worked out for 1366 - 32 = 1334.
    EXPECT_EQ(e->colonnes(), ParkingPlacesScreen::colonnesPour(1366 - 32));
    photo(e, "places_1366");
    cliquer(e, "place_B-02");
    auto* feuille = f->superpose<FeuilleBas>("ActionsEmplacement");
    ASSERT_NE(feuille, nullptr);
    // The sheet ticks the place's current status through a property of the button, so exactly this
    // one is marked before the change.
    EXPECT_TRUE(trouver<QPushButton>(feuille, QStringLiteral("Marquer « Occupé »"))->property("coche").toBool());
    EXPECT_FALSE(trouver<QPushButton>(feuille, QStringLiteral("Marquer « Libre »"))->property("coche").toBool());
    cliquer(feuille, QStringLiteral("Marquer « Hors service »"));
    // The count is read from the reloaded list, so waiting for it proves that the change went
    // through the database and back.
    ASSERT_TRUE(attendreQue([&] { return !e->enregistrementEnCours() && !e->chargement() && e->_count("hs") == 1; }));
    const auto l = requete("SELECT statut, abonne_id, etat FROM parking_places WHERE id = ?", {b2});
    EXPECT_EQ(l[0]["statut"].toString(), "hs");
    // Changing the status must not release the place: its link to subscriber 9 is kept.
    EXPECT_EQ(l[0]["abonne_id"].toString(), "9");
    EXPECT_EQ(l[0]["etat"].toString(), "no");
}

TEST_F(GrillesParking, NewPlaceBelongsToTheUsersBranchEvenWhenAnotherIsShown)
{
    admin();
    auto* e = ouvrirEcran<ParkingPlacesScreen>(600);
    // The branch shown is S2 while the user's own is S1, which lets the test tell the two apart
    // when the place is stored.
    attendre(e->choisirSuccursale("S2", "Kintambo"));
    EXPECT_EQ(e->sousTitre(), "Kintambo");
    auto* feuille = e->_openForm();
    cliquer(feuille, "Enregistrer");
    EXPECT_TRUE(f->aAffiche("Le code est obligatoire"));
    saisir(feuille, "Code (ex: A-01) *", " A-07 ");
    saisir(feuille, "Zone", "Nord");
    cliquer(feuille, "Enregistrer");
    // The wait rests on the two flags and not on the number of places, because the new one goes to
    // S1 and the list for S2 stays empty.
    ASSERT_TRUE(attendreQue([&] { return !e->enregistrementEnCours() && !e->chargement(); }));
    const auto l = requete("SELECT * FROM parking_places");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["code_place"].toString(), "A-07");
    EXPECT_EQ(l[0]["zone"].toString(), "Nord");
    // The vehicle type and the status were never chosen in the sheet, so these are the form's
    // defaults.
    EXPECT_EQ(l[0]["type_vehicule"].toString(), "Voiture");
    EXPECT_EQ(l[0]["statut"].toString(), "libre");
    EXPECT_EQ(l[0]["id_suc"].toString(), "S1");
    EXPECT_TRUE(e->places().isEmpty());
    photo(e, "places_600");
}

TEST_F(GrillesParking, DeletingAPlaceFromItsSheet)
{
    ligneLocale("parking_places", {{"code_place", "A-01"}, {"statut", "occupe"}});
    auto* e = ouvrirEcran<ParkingPlacesScreen>();
    auto* feuille = e->_tileActions(e->places()[0]);
    // The deletion starts from the sheet of the tile, and the place goes only after the message
    // box, which names it by its code, has been confirmed.
    cliquer(feuille, "Supprimer");
    ASSERT_TRUE(attendreQue([] { return dialogue<QMessageBox>("Confirmation") != nullptr; }));
    EXPECT_EQ(dialogue<QMessageBox>("Confirmation")->text(), QStringLiteral("Supprimer l'emplacement « A-01 » ?"));
    cliquer(dialogue<QMessageBox>("Confirmation"), "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return e->places().isEmpty() && !e->chargement(); }));
    // Once the last place is gone, the screen has to say so and not leave a blank grid.
    EXPECT_TRUE(trouver<QLabel>(e, "aucunEmplacement")->isVisibleTo(e));
    EXPECT_EQ(requete("SELECT status FROM parking_places")[0]["status"].toString(), "1");
}
}
