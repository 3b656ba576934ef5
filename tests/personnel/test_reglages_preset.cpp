// The size tweaks of the preset card models: their editor over a live preview, what "Appliquer",
// "Annuler" and the resets store, and their effect on the printed card.
#include "components/elements_carte.h"
#include "outils_impression.h"
#include "outils_cartes.h"
#include "cartes/carte_designer_screen.h"
#include "cartes/reglages_preset_dialog.h"
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

using namespace zolt;
using namespace zolt::cartes;
using namespace zolt::test;

namespace {
// Every test here gives the screen this same agent map and seeds its preferences before opening
// it. The stored text is read back through stocke(), which lets a test compare what the screen
// holds with what was written.
class ReglagesPreset : public CarteTest {
protected:
    QVariantMap agent{{"iu", "261234567890"}, {"civilite", "Mr"}, {"nom", "Amani Bisimwa"}, {"fonction", "Caissier"}, {"photo", "no"}};
    // Clicks the screen's button, then waits for the dialog under its object name. The callers
    // assert that the pointer is not null before touching the sliders.
    ReglagesPresetDialog* editeur(CarteDesignerScreen* e)
    {
        cliquer(e, "Régler les tailles");
        return attendreDialogue<ReglagesPresetDialog>("reglagesPreset");
    }
    // Raw JSON, not parsed, so a test can tell a key that was never written (empty text) from one
    // whose last entry was removed ("{}").
    QString stocke() { return prefs().texte("travailleur_card_preset_tweaks"); }
};

// Each slider has a companion label named after it plus " valeur". The name goes through fromUtf8
// because some hold accented letters, as in "Échelle".
QString valeur(QWidget* d, const char* curseur) { return trouver<QLabel>(d, QString::fromUtf8(curseur) + " valeur")->text(); }
}

TEST_F(ReglagesPreset, SansReglageToutA100EtReinitialiserToutSuitLesCurseurs)
{
    prefs().setString("service_card_model", "6");
    auto* e = ouvrir(new CarteTravailleurScreen(agent));
    EXPECT_TRUE(trouver<QPushButton>(e, "Réinitialiser")->isHidden());
    ReglagesPresetDialog* d = editeur(e);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Tailles : Premium");
    for (const char* nom : {"Texte (global) Échelle globale", "Recto Photo", "Recto Nom", "Recto Infos", "Verso QR code", "Verso Nom", "Verso Matricule"})
        EXPECT_EQ(valeur(d, nom), "100%") << nom;
    auto* tout = trouver<QPushButton>(d, "Réinitialiser tout");
    EXPECT_TRUE(tout->isHidden());
    auto* qr = trouver<QSlider>(d, "Verso QR code");
    // One slider step is 0.05, so three steps from 100% give 1 + 3 × 0.05 = 115%.
    qr->setValue(qr->value() + 3);
    EXPECT_EQ(valeur(d, "Verso QR code"), "115%");
    EXPECT_FALSE(tout->isHidden());
    // Going back to the neutral position hides the button again: it depends on the current values,
    // not on whether a slider was touched.
    qr->setValue(qr->value() - 3);
    EXPECT_TRUE(tout->isHidden());
    // Many moves, then "Annuler": nothing kept.
    for (QSlider* s : d->findChildren<QSlider*>()) s->setValue(0);
    fermer(d, "Annuler");
    EXPECT_TRUE(e->reglages().isEmpty());
    EXPECT_EQ(stocke(), QString());
}

TEST_F(ReglagesPreset, AppliquerStockeParModeleEtReinitialiserRetire)
{
    prefs().setString("service_card_model", "3");
    auto* e = ouvrir(new CarteTravailleurScreen(agent));
    ReglagesPresetDialog* d = editeur(e);
    ASSERT_NE(d, nullptr);
    trouver<QSlider>(d, "Texte (global) Échelle globale")->setValue(10);   // 0.7 + 10 × 0.05
    fermer(d, "Appliquer");
    // The whole set of factors is written under the model number, with the untouched ones at 1,
    // even though only fs was moved.
    EXPECT_EQ(stocke(), R"({"3":{"fs":1.2,"qs":1,"ps":1,"rns":1,"ris":1,"vns":1,"vms":1}})");
    EXPECT_FALSE(trouver<QPushButton>(e, "Réinitialiser")->isHidden());
    // The palette is not part of the key; another model has its own tweak, or none.
    cliquer(e, "palette_2");
    EXPECT_DOUBLE_EQ(e->reglages().value(3).fs, 1.2);
    cliquer(e, "modele_4");
    // Model 3 still has its entry at this point; the button looks only at the model on display.
    EXPECT_TRUE(trouver<QPushButton>(e, "Réinitialiser")->isHidden());
    // The reset acts on the displayed model, so model 3 must be selected again before its entry
    // can be removed.
    cliquer(e, "modele_3");
    cliquer(e, "Réinitialiser");
    EXPECT_TRUE(e->reglages().isEmpty());
    EXPECT_EQ(stocke(), "{}");
    // The subscriber screen keeps its own key.
    EXPECT_EQ(prefs().texte("abonne_card_preset_tweaks"), QString());
}

TEST_F(ReglagesPreset, AppliquerDesValeursNeutresRetireLEntree)
{
    // Of the three entries only "0" can be loaded: "x" is not a model number and the value of "5"
    // is not an object. Both are skipped without losing the valid one, hence the size of 1 below.
    prefs().setString("travailleur_card_preset_tweaks", R"({"0":{"fs":2.0,"qs":1,"ps":1,"rns":1,"ris":1,"vns":1,"vms":1},"x":{},"5":5})");
    auto* e = ouvrir(new CarteTravailleurScreen(agent));
    ASSERT_EQ(e->reglages().size(), 1);
    ReglagesPresetDialog* d = editeur(e);
    ASSERT_NE(d, nullptr);
    // A stored value beyond the slider shows as it is, the thumb at the end.
    EXPECT_EQ(valeur(d, "Texte (global) Échelle globale"), "200%");
    // Position 16 is the end of the scale, 0.7 + 16 × 0.05 = 1.5, while the stored factor is 2.0.
    EXPECT_EQ(trouver<QSlider>(d, "Texte (global) Échelle globale")->value(), 16);
    cliquer(d, "Réinitialiser tout");
    EXPECT_EQ(valeur(d, "Texte (global) Échelle globale"), "100%");
    fermer(d, "Appliquer");
    EXPECT_TRUE(e->reglages().isEmpty());
    // Applying neutral values deletes the entry instead of storing a row of ones.
    EXPECT_EQ(stocke(), "{}");
}

TEST_F(ReglagesPreset, LargeurDuContenuSelonLaFenetre)
{
    // The expected widths follow 92% of the window, capped at 520: 520 × 0.92 = 478.4 and 480 ×
    // 0.92 = 441.6, while 1366 hits the cap.
    struct Cas {
        int fenetre;
        double contenu;
        bool coteACote;
    };
    // Two previews of 210 need 420 before any spacing. They share a row at 478.4 but are stacked
    // at 441.6, so the switch lies between those widths.
    for (const Cas& c : {Cas{1366, 520, true}, Cas{520, 478.4, true}, Cas{480, 441.6, false}}) {
        auto* e = ouvrir(new CarteTravailleurScreen(agent), c.fenetre);
        EXPECT_NEAR(largeurDialogueCarte(e), c.contenu, 1e-9);
        ReglagesPresetDialog* d = editeur(e);
        ASSERT_NE(d, nullptr);
        auto* recto = trouver<QWidget>(d, "apercuRectoModele");
        auto* verso = trouver<QWidget>(d, "apercuVersoModele");
        EXPECT_EQ(recto->width(), 210);
        // Equal y positions mean the two previews sit on one row; the window width is printed to
        // tell which case failed.
        EXPECT_EQ(recto->y() == verso->y(), c.coteACote) << c.fenetre;
        fermer(d, "Annuler");
        fermerEcran();
    }
}

TEST_F(ReglagesPreset, LeReglageAgranditLeNomSurLaCartePdf)
{
    // Prints a card with the given tweaks and returns the height of the word "Bisimwa" in the PDF,
    // or 0 when the word is not found. The preference is written before the screen opens, and the
    // screen is closed at the end so that the next call starts afresh.
    const auto hauteurNom = [this](const QString& reglages) {
        prefs().setString("travailleur_card_preset_tweaks", reglages);
        auto* e = ouvrir(new CarteTravailleurScreen(agent));
        cliquer(e, "genererCarte");
        QDialog* d = nullptr;
        // The dialog marks the end of the generation, so the document path is read only after it
        // shows. The wait is not asserted, which is why d is tested before reject().
        attendreQue([&] { return (d = dialogue<QDialog>("carteGeneree")) != nullptr; });
        QFile pdf(e->dernierDocument());
        EXPECT_TRUE(pdf.open(QIODevice::ReadOnly));
        if (d) d->reject();
        const QList<double> h = hauteursMots(pdf.readAll()).value("Bisimwa");
        fermerEcran();
        return h.isEmpty() ? 0.0 : h.first();
    };
    const double neutre = hauteurNom({});
    // Only rns is given; an entry may leave out the other factors.
    const double grand = hauteurNom(R"({"0":{"rns":1.5}})");
    // A word missing from the PDF gives 0, which would make the ratio below meaningless, so the
    // test stops here.
    ASSERT_GT(neutre, 0);
    // Comparing the two heights avoids depending on the font's absolute size; the margin absorbs
    // small differences in the measured heights.
    EXPECT_NEAR(grand / neutre, 1.5, 0.08);
}
