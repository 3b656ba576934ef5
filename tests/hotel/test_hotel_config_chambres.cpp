// The settings and tariffs screen and the rooms screen, driven through their widgets, locally
// and online.
#include "components/liste_adaptative.h"
#include "hotel/hotel_chambres_screen.h"
#include "hotel/hotel_config_screen.h"
#include "services/nombres.h"
#include "outils_hotel.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Clicks and types in the settings, tariff and room screens, then checks the result on the screen
// and by reading it back through HotelService. The fixture keeps one window alive per test: ouvrir
// pushes a screen and waits for its first load, while formulaire and confirmer wait for the sheet
// or dialog that a click brings up. Saves finish later than the click, so a test waits until the
// screen is idle and shows the change before reading it back. The fixture's tests run once locally
// and once online; the plain tests at the end check fixed rules without it.
class EcransHotel : public HotelDeuxModes {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The window and its screens go first, while what the base fixture set up still exists;
        // the other order would leave live widgets behind it.
        f.reset();
        HotelDeuxModes::TearDown();
    }
    template <typename T>
    T* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new T;
        f->nav->push(e);
        // EXPECT rather than ASSERT: a GoogleTest ASSERT cannot be used in a function that returns
        // a value. After a timeout the screen is still returned, and the test goes on with the
        // failure recorded.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // The outcome of the wait is dropped on purpose of the return value: if the sheet never
    // appears the result is null, so callers assert on it before using it.
    QWidget* formulaire(const QString& nom)
    {
        attendreQue([&] { return f->superpose(nom) != nullptr; });
        return f->superpose(nom);
    }
    void confirmer(bool oui)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the caller's next
        // wait or check still runs.
        ASSERT_TRUE(attendreQue([] { return dialogue("DialogueConfirmation") != nullptr; }));
        QDialog* d = dialogue<QDialog>("DialogueConfirmation");
        cliquer(d, oui ? "accepterConfirmation" : "refuserConfirmation");
    }
    void capture(QWidget* e, const QString& nom)
    {
        // Lets pending layout and paint events run so that the picture shows the screen's current
        // state.
        QCoreApplication::processEvents();
        // Pictures go to the folder named by ZOLT_CAPTURES, or to the test's own folder when it is
        // unset. The suffix keeps the two modes apart: "tarif_hotel_700" gives tarif_hotel_700.png
        // locally and tarif_hotel_700_enligne.png online. The result of save is not checked, so a
        // picture that cannot be written fails no test.
        e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom + (GetParam() ? "_enligne.png" : ".png")));
    }
    // Collects one text per card with the given object name. A card without a subtitle label is
    // skipped, so comparing the whole list also checks how many cards carry one.
    static QStringList sousTitres(QWidget* e, const QString& carte)
    {
        QStringList l;
        for (auto* c : e->findChildren<QWidget*>(carte))
            if (auto* s = c->findChild<QLabel*>("sousTitreCarte")) l << s->text();
        return l;
    }
};

// ---- Settings and tariffs

TEST_P(EcransHotel, SansReglagesLaConfigurationCreeSaLigneUneFoisPuisLaMetAJour)
{
    HotelService h;
    auto* e = ouvrir<HotelConfigScreen>();
    // Nothing has been saved yet, so these are the screen's own defaults: 24-hour rule, cut-off
    // held at 10:00 though hidden, currency FC.
    EXPECT_TRUE(trouver<QRadioButton>(e, "choix24h")->isChecked());
    EXPECT_FALSE(trouver<QWidget>(e, "champCoupure")->isVisible());
    EXPECT_EQ(e->heureCoupure(), "10:00");
    EXPECT_EQ(trouver<QComboBox>(e, "choixDevise")->currentText(), "FC");

    // The cut-off rule shows the field; the picker sets the hour with two digits each.
    trouver<QRadioButton>(e, "choixCutoff")->click();
    ASSERT_TRUE(trouver<QWidget>(e, "champCoupure")->isVisible());
    cliquer(e, "champCoupure");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueHeureCoupure") != nullptr; }));
    auto* d = dialogue<QDialog>("DialogueHeureCoupure");
    EXPECT_EQ(trouver<QTimeEdit>(d, "choixHeure")->displayFormat(), "HH:mm");
    // Hour and minute are both below ten, so the expected "05:09" would fail if either lost its
    // leading zero.
    trouver<QTimeEdit>(d, "choixHeure")->setTime(QTime(5, 9));
    cliquer(d, "validerHeure");
    ASSERT_TRUE(attendreQue([e] { return e->heureCoupure() == "05:09"; }));
    EXPECT_EQ(trouver<QLabel>(e, "valeurCoupure")->text(), "05:09");
    choisir(e, "choixDevise", "USD");
    capture(e, "config_hotel_1366");

    cliquer(e, "enregistrerConfig");
    ASSERT_TRUE(attendreQue([this] { return f->aAffiche("Configuration enregistrée."); }));
    // The message alone is not enough: the test also waits until the screen has the saved row's
    // key, since the second save below must land in that same row.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && !e->config().value("iu").toString().isEmpty(); }));
    QVariantMap c = attendre(h.getConfig());
    const QString iu = c.value("iu").toString();
    EXPECT_EQ(c.value("nuitee_type"), "cutoff");
    EXPECT_EQ(c.value("heure_cutoff"), "05:09");
    EXPECT_EQ(c.value("devise_defaut"), "USD");

    // Back to 24 hours: the field hides, the hour held is still saved, into the same row.
    trouver<QRadioButton>(e, "choix24h")->click();
    EXPECT_FALSE(trouver<QWidget>(e, "champCoupure")->isVisible());
    // Calls the save directly and waits for it to end. The success message was already shown once,
    // so it could not tell this save from the first.
    attendre(e->_saveConfig());
    c = attendre(h.getConfig());
    // The same key after two saves shows that the second updated the row instead of adding one.
    EXPECT_EQ(c.value("iu").toString(), iu);
    EXPECT_EQ(c.value("nuitee_type"), "24h");
    EXPECT_EQ(c.value("heure_cutoff"), "05:09");
}

TEST_P(EcransHotel, UnTarifSeSaisitSeModifieEtSeSupprimeApresConfirmation)
{
    HotelService h;
    auto* e = ouvrir<HotelConfigScreen>(700);
    EXPECT_EQ(trouver<QLabel>(e, "compteTarifs")->text(), "0 tarif(s)");
    EXPECT_TRUE(trouver<QLabel>(e, "aucunTarif")->isVisible());
    EXPECT_EQ(trouver<QLabel>(e, "aucunTarif")->text(), "Aucun tarif. Touchez « Tarif ».");

    // The currency chosen on the screen, not yet saved, is the new tariff's.
    choisir(e, "choixDevise", "USD");
    cliquer(e, "ajouterTarif");
    QWidget* form = formulaire("formulaireTarif");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(trouver<QComboBox>(form, "modeTarif")->currentText(), "nuitee");
    EXPECT_EQ(trouver<QComboBox>(form, "deviseTarif")->currentText(), "USD");
    // A blank label keeps the form open.
    saisir(form, "libelleTarif", "   ");
    cliquer(form, "enregistrerTarif");
    // Nothing observable marks a refused save, so the test gives a wrong closing a short time to
    // happen, then checks that the very same sheet is still up.
    patienter(50);
    EXPECT_EQ(f->superpose("formulaireTarif"), form);
    saisir(form, "libelleTarif", " Chambre standard ");
    // A comma is accepted as the decimal mark: "12,5" is stored as 12.5, shown as "12,50" on the
    // card and as "12.5" when the form is opened again.
    saisir(form, "prixTarif", "12,5");
    saisir(form, "typeChambreTarif", "Double");
    capture(e, "tarif_hotel_700");
    cliquer(form, "enregistrerTarif");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->tarifs().size() == 1; }));
    QVariantMap t = attendre(h.getTarifs()).value(0);
    EXPECT_EQ(t.value("libelle"), "Chambre standard");
    EXPECT_DOUBLE_EQ(hotel::reel(t.value("prix")), 12.5);
    EXPECT_EQ(t.value("devise"), "USD");
    EXPECT_EQ(trouver<QLabel>(e, "compteTarifs")->text(), "1 tarif(s)");
    // The parts are mode, price with two decimals and currency, then room type.
    EXPECT_EQ(sousTitres(e, "carteTarif"), QStringList{"nuitee · 12,50 USD · Double"});

    // Editing keeps the key; a price of letters is refused with its reason and the form stays
    // open, an empty price is 0, an empty room type drops the last part.
    cliquer(e, "modifierTarif");
    form = formulaire("formulaireTarif");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(trouver<QLineEdit>(form, "prixTarif")->text(), "12.5");
    saisir(form, "prixTarif", "abc");
    saisir(form, "typeChambreTarif", "");
    choisir(form, "modeTarif", "heure");
    cliquer(form, "enregistrerTarif");
    patienter(50);
    EXPECT_EQ(f->superpose("formulaireTarif"), form);
    // The reason is taken from the number reader itself, so rewording it there does not break this
    // test; endsWith leaves room for a field name in front.
    EXPECT_TRUE(trouver<QLabel>(form, "erreurFormulaire")->text().endsWith(nombres::lireSaisie("abc").erreur));
    EXPECT_DOUBLE_EQ(hotel::reel(attendre(h.getTarifs()).value(0).value("prix")), 12.5);
    saisir(form, "prixTarif", "");
    cliquer(form, "enregistrerTarif");
    // The count is already 1 before this save, so it would not show that the edit has arrived; the
    // changed mode does.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->tarifs().value(0).value("mode") == "heure"; }));
    const Lignes tarifs = attendre(h.getTarifs());
    ASSERT_EQ(tarifs.size(), 1);
    EXPECT_EQ(tarifs.at(0).value("iu"), t.value("iu"));
    EXPECT_DOUBLE_EQ(hotel::reel(tarifs.at(0).value("prix")), 0);
    EXPECT_EQ(sousTitres(e, "carteTarif"), QStringList{"heure · 0,00 USD"});
    capture(e, "config_hotel_700");

    // Deletion asks each time; "Annuler" leaves the tariff.
    cliquer(e, "supprimerTarif");
    confirmer(false);
    patienter(50);
    EXPECT_EQ(attendre(h.getTarifs()).size(), 1);
    cliquer(e, "supprimerTarif");
    // Waits here first to read the question while the dialog is open; confirmer then finds it
    // already there and only clicks.
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueConfirmation") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue("DialogueConfirmation"), "texteConfirmation")->text(), "Supprimer le tarif « Chambre standard » ?");
    confirmer(true);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->tarifs().isEmpty(); }));
    EXPECT_TRUE(attendre(h.getTarifs()).isEmpty());
}

// ---- Rooms

TEST_P(EcransHotel, UneChambreNouvellePartDesValeursParDefautEtSaCapaciteSeLitEntiere)
{
    HotelService h;
    auto* e = ouvrir<HotelChambresScreen>(700);
    EXPECT_TRUE(trouver<QLabel>(e, "aucuneChambre")->isVisible());
    capture(e, "chambres_vide_700");

    cliquer(e, "ajouterChambre");
    QWidget* form = formulaire("formulaireChambre");
    ASSERT_NE(form, nullptr);
    // A screen reader names the sheet by its title, not by its object name.
    EXPECT_EQ(form->accessibleName(), "Nouvelle chambre");
    EXPECT_EQ(trouver<QLineEdit>(form, "capaciteChambre")->text(), "1");
    EXPECT_EQ(trouver<QComboBox>(form, "typeChambre")->currentText(), "chambre");
    EXPECT_EQ(trouver<QComboBox>(form, "statutChambre")->currentText(), "libre");
    // The room number is still empty, so this first save must be refused.
    cliquer(form, "enregistrerChambre");
    patienter(50);
    EXPECT_EQ(f->superpose("formulaireChambre"), form);
    saisir(form, "numeroChambre", " 101 ");
    // A capacity counts guests: 2.5 is refused with its reason; an empty one is a room for one.
    saisir(form, "capaciteChambre", "2.5");
    cliquer(form, "enregistrerChambre");
    patienter(50);
    EXPECT_EQ(f->superpose("formulaireChambre"), form);
    EXPECT_EQ(trouver<QLabel>(form, "erreurFormulaire")->text(), "Capacité : Saisissez un nombre entier, sans décimales.");
    saisir(form, "capaciteChambre", "");
    capture(e, "chambre_formulaire_700");
    cliquer(form, "enregistrerChambre");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->chambres().size() == 1; }));
    // The number was typed as " 101 " and is looked up without its spaces.
    const QVariantMap c = chambre(h, "101");
    EXPECT_EQ(c.value("capacite").toInt(), 1);
    EXPECT_EQ(c.value("statut"), "libre");
    EXPECT_FALSE(e->liste()->enTable());
    // The list builds its card once it is shown again, after the rooms are in.
    ASSERT_NE(attendreDessine(e->liste(), "carteChambre"), nullptr);
    // The floor was left empty and shows as a dash.
    EXPECT_EQ(sousTitres(e, "carteChambre"), QStringList{"Étage - · Cap. 1 · libre"});
}

TEST_P(EcransHotel, ModifierUneChambreGardeSaCleEtSonTarifEtLaMaintenanceLaSortDesLibres)
{
    HotelService h;
    // The default tariff number 7 is never touched in the form. It is there to show that a save
    // carries over what the user did not edit.
    attendre(h.saveChambre({{"numero", "A1"}, {"etage", "2"}, {"capacite", 3}, {"id_tarif_defaut", 7}, {"description", "Vue"}}));
    const QVariantMap avant = chambre(h, "A1");
    auto* e = ouvrir<HotelChambresScreen>();
    ASSERT_EQ(e->chambres().size(), 1);
    EXPECT_TRUE(e->liste()->enTable());
    capture(e, "chambres_1366");
    // The row's buttons say the room they act on; their tooltips, the action alone.
    auto* modifier = trouver<QToolButton>(e->liste()->vueTable(), "modifierChambre");
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->accessibleName(), "Modifier A1");
    EXPECT_EQ(modifier->toolTip(), "Modifier");
    EXPECT_EQ(trouver<QToolButton>(e->liste()->vueTable(), "supprimerChambre")->accessibleName(), "Supprimer A1");
    // The search is limited to the table view, so the click cannot land on a button of the same
    // name in the card view.
    cliquer(e->liste()->vueTable(), "modifierChambre");
    QWidget* form = formulaire("formulaireChambre");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->accessibleName(), "Modifier la chambre");
    EXPECT_EQ(trouver<QLineEdit>(form, "capaciteChambre")->text(), "3");
    EXPECT_EQ(trouver<QPlainTextEdit>(form, "descriptionChambre")->toPlainText(), "Vue");
    choisir(form, "statutChambre", "maintenance");
    saisir(form, "capaciteChambre", "");
    cliquer(form, "enregistrerChambre");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && HotelChambresScreen::statutAffiche(e->chambres().value(0)) == "maintenance"; }));
    const QVariantMap apres = chambre(h, "A1");
    EXPECT_EQ(apres.value("iu"), avant.value("iu"));
    EXPECT_EQ(apres.value("id_tarif_defaut").toInt(), 7);
    // An emptied capacity becomes 1, as for a new room; it does not fall back to the 3 stored
    // before.
    EXPECT_EQ(apres.value("capacite").toInt(), 1);
    EXPECT_EQ(trouver<QLabel>(e->liste()->vueTable(), "puceStatut")->text(), "maintenance");

    // An occupied room can be deleted too, once confirmed.
    attendre(h.setChambreStatut(avant.value("iu").toString(), "occupee"));
    // The status was changed through the service, behind the screen's back, so the screen has to
    // reload before its row reflects it.
    attendre(e->_load());
    cliquer(e->liste()->vueTable(), "supprimerChambre");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueConfirmation") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue("DialogueConfirmation"), "texteConfirmation")->text(), "Supprimer « A1 » ?");
    confirmer(true);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->chambres().isEmpty(); }));
    EXPECT_TRUE(attendre(h.getChambres()).isEmpty());
}

// Bool() runs each test of the fixture with false, named "local", and with true, named "enLigne".
INSTANTIATE_TEST_SUITE_P(Modes, EcransHotel, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });

// ---- Pure rules

TEST(HeureCoupure, LeSelecteurSOuvreSurUneHeureValide)
{
    // Hour and minute are read separately. A missing or unreadable minute counts as 0 ("7" gives
    // 07:00, "8:xx" gives 08:00), an unreadable hour gives 10:00, and numbers out of range are
    // brought to the nearest limit: "25:70" becomes 23:59 and "-3:-1" becomes 00:00.
    const struct {
        const char* texte;
        QTime attendu;
    } cas[] = {{"7", QTime(7, 0)}, {"ab:cd", QTime(10, 0)}, {"25:70", QTime(23, 59)}, {"05:09", QTime(5, 9)},
               {"8:xx", QTime(8, 0)}, {"", QTime(10, 0)}, {"-3:-1", QTime(0, 0)}};
    for (const auto& c : cas) EXPECT_EQ(HotelConfigScreen::heureDepuisTexte(c.texte), c.attendu) << c.texte;
}

TEST(StatutChambre, CouleurEtTexteDuStatut)
{
    EXPECT_EQ(HotelChambresScreen::couleurStatut("occupee"), QColor(0xC6, 0x28, 0x28));
    EXPECT_EQ(HotelChambresScreen::couleurStatut("reservee"), QColor(0xEF, 0x6C, 0x00));
    EXPECT_EQ(HotelChambresScreen::couleurStatut("maintenance"), QColor(0x75, 0x75, 0x75));
    // Green is also the fallback: an empty or unknown status gets the same colour as a free room.
    for (const char* s : {"libre", "", "autre"}) EXPECT_EQ(HotelChambresScreen::couleurStatut(s), QColor(0x2E, 0x7D, 0x32)) << s;
    EXPECT_EQ(HotelChambresScreen::statutAffiche({}), "libre");
    // A key that is present but null reads as "libre", just like the missing key above.
    EXPECT_EQ(HotelChambresScreen::statutAffiche({{"statut", QVariant()}}), "libre");
    EXPECT_EQ(HotelChambresScreen::statutAffiche({{"statut", "reservee"}}), "reservee");
}

// The table starts at 820 pixels of the list's own width.
TEST(ListeAdaptative, TableAPartirDeLaLargeurDonnee)
{
    // Without a parent the list is its own window, so resize sets directly the width compared with
    // 820.
    ListeAdaptative l(820, "liste");
    // One item is enough: the first function builds its card, the second its table cells under the
    // single heading "A".
    l.remplir(
        1, [](int, QWidget* p) { return new QLabel("carte", p); }, {"A"}, [](int, QWidget* p) { return QList<QWidget*>{new QLabel("c", p)}; });
    // 819 and 820 lie on either side of the limit, which pins it as inclusive for the table.
    l.resize(819, 400);
    l.show();
    EXPECT_FALSE(l.enTable());
    EXPECT_TRUE(l.vueCartes()->isVisible());
    l.resize(820, 400);
    QCoreApplication::processEvents();
    EXPECT_TRUE(l.enTable());
    EXPECT_TRUE(l.vueTable()->isVisible());
}
}
