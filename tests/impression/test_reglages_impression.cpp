// The printing settings: chosen printers, roll widths, receipt fonts and the stamp.
#include "fixture.h"
#include "impression/cachet_recu.h"
#include "impression/imprimantes_choisies.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "services/preferences_service.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSignalSpy>

using namespace zolt;

namespace {
class ReglagesImpression : public test::ZoltTest {};

// Points in one millimetre (72 to the inch, 25.4 mm to the inch): 48 * mm is about 136.063 points.
constexpr double mm = 72.0 / 25.4;
}

TEST_F(ReglagesImpression, ChosenPrintersLoadStoreAndTellTheirListeners)
{
    prefs().setString("imprimante_recu", "ipp://10.0.0.9:631/ipp/print R-58mm");
    prefs().setString("imprimante_document", "Bureau D-A5");
    // The choices are held in a shared instance and read from the preferences by charger(), so the
    // keys have to be written first. `c` refers to that instance and shows the new values after
    // each reload.
    ImprimantesChoisies::charger();
    auto& c = ImprimantesChoisies::instance();
    EXPECT_EQ(c.recu(), "ipp://10.0.0.9:631/ipp/print R-58mm");
    EXPECT_EQ(c.document(), "Bureau D-A5");
    // No label printer was stored, and an absent key reads as the empty text.
    EXPECT_EQ(c.etiquette(), "");

    // A choice does three things: it changes the value held, stores it and emits its signal once.
    QSignalSpy etiquette(&c, &ImprimantesChoisies::etiquetteChange);
    ImprimantesChoisies::choisirEtiquette("Zebra E-50x30mm");
    EXPECT_EQ(etiquette.count(), 1);
    EXPECT_EQ(prefs().getString("imprimante_etiquette"), "Zebra E-50x30mm");
    // The empty text is a valid choice and stands for no printer, in memory as in the store.
    ImprimantesChoisies::choisirDocument("");
    EXPECT_EQ(prefs().getString("imprimante_document"), "");
    EXPECT_EQ(c.document(), "");

    // A missing key after a reload is the empty text (the dialog).
    prefs().remove("imprimante_recu");
    ImprimantesChoisies::charger();
    EXPECT_EQ(c.recu(), "");
}

TEST_F(ReglagesImpression, AFailedPreferenceWriteKeepsTheChoiceInMemoryWithoutError)
{
    prefs().setString("imprimante_recu", "ancienne");
    // The store replaces its file by renaming a new one over it: a folder in its place makes
    // every write fail, whoever runs the test.
    const QString fichier = dossierConfiguration() + "/preferences.json";
    // The write above has created the file, so its removal must succeed; otherwise the folder
    // could not take its path. mkpath then makes both the folder and a child, which leaves it
    // non-empty and impossible to replace by a rename.
    ASSERT_TRUE(QFile::remove(fichier));
    ASSERT_TRUE(QDir().mkpath(fichier + "/bloque"));
    QSignalSpy recu(&ImprimantesChoisies::instance(), &ImprimantesChoisies::recuChange);
    // Printer and roll choices swallow the write failure: the value held changes and the signal
    // goes out, so the choice serves until the next reload.
    EXPECT_NO_THROW(ImprimantesChoisies::choisirRecu("ipp://10.1.1.1:631/ipp/print"));
    EXPECT_NO_THROW(LargeurTicket::choisir(LargeurTicket::entreeDe(58)));
    EXPECT_EQ(recu.count(), 1);
    EXPECT_EQ(ImprimantesChoisies::instance().recu(), "ipp://10.1.1.1:631/ipp/print");
    EXPECT_EQ(LargeurTicket::instance().choisie()->mm, 58);
    // The folder is still there, which proves that the choices above were really not written.
    EXPECT_TRUE(QFileInfo(fichier).isDir());
    // The stamp's writes report the failure to the screen that saves them.
    EXPECT_THROW(CachetRecu::enregistrer({.actif_ = true}), std::runtime_error);
    QDir(fichier).removeRecursively();
}

TEST_F(ReglagesImpression, TagsAreReadAnywhereInTheIdentifierWithDigitsOnly)
{
    // The two tags are read independently of each other, so one identifier may give a label size,
    // a roll, both or neither. A label needs its width and its height: "E-50mm" gives nothing.
    struct Cas {
        const char* id;
        std::optional<TailleEtiquette> etiquette;
        std::optional<int> rouleau;
    };
    const Cas cas[] = {
        {"Zebra E-50x30mm", TailleEtiquette{50, 30}, std::nullopt},
        {"E-50mm", std::nullopt, std::nullopt},
        {"x E-62x100mm R-80mm", TailleEtiquette{62, 100}, 80},
        {"ipp://1.2.3.4:631/ipp/print?R-58mm", std::nullopt, 58},
        {"r-58mm e-50x30mm", std::nullopt, std::nullopt},   // case-sensitive
        {"R-abmm", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ImprimantesChoisies::formatDe(c.id), c.etiquette);
        EXPECT_EQ(ImprimantesChoisies::rouleauDe(c.id), c.rouleau);
    }
}

TEST_F(ReglagesImpression, ReceiptWidthFollowsTheChosenRollThenThePrinterTagThenTheCallersDefault)
{
    struct Cas {
        const char* nom;
        std::optional<qint64> largeurStockee;
        const char* imprimante;
        double defaut;
        double attendu;
    };
    // A stored width wins over the printer's tag, and the caller's default serves only when both
    // are absent. A width or tag outside the catalogue counts as the 80 mm roll, whose page is 81
    // mm wide: 81 × 72 / 25.4 = 229.606 points. The 58 mm roll gives 48 mm, or 136.063 points.
    const Cas cas[] = {
        {"80 mm choisi", 80, "", 164.41, 229.606},
        {"largeur inconnue", 100, "", 164.41, 229.606},
        {"58 mm choisi, gagne sur l'étiquette", 58, "R-80mm", 229.606, 48 * mm},
        {"étiquette R-58mm", std::nullopt, "Epson R-58mm", 229.606, 136.063},
        {"étiquette inconnue R-99mm", std::nullopt, "R-99mm", 164.41, 229.606},
        {"rien : défaut du reçu de vente", std::nullopt, "", 229.60629921259846, 229.606},
        {"rien : défaut des reçus de secteur", std::nullopt, "", 164.40944881889766, 164.409},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A row without a stored width has to remove the key, or the width of the row before would
        // win over its tag.
        if (c.largeurStockee) prefs().setInt("ticket_largeur_mm", *c.largeurStockee);
        else prefs().remove("ticket_largeur_mm");
        prefs().setString("imprimante_recu", c.imprimante);
        // The result depends on both holders, the roll and the printer, so both are reloaded
        // before it is asked for.
        LargeurTicket::charger();
        ImprimantesChoisies::charger();
        EXPECT_NEAR(LargeurTicket::largeurPdfOu(c.defaut), c.attendu, 0.001);
    }
}

TEST_F(ReglagesImpression, ChoosingARollStoresItsWidthAndChoosingNoneRemovesTheKey)
{
    QSignalSpy change(&LargeurTicket::instance(), &LargeurTicket::choisieChange);
    LargeurTicket::choisir(LargeurTicket::entreeDe(76));
    EXPECT_EQ(prefs().getInt("ticket_largeur_mm"), 76);
    EXPECT_EQ(LargeurTicket::instance().choisie()->imprimableMm, 64);
    // Choosing none removes the key instead of storing a zero, so the printer's tag or the
    // caller's default applies again.
    LargeurTicket::choisir(std::nullopt);
    EXPECT_FALSE(prefs().contient("ticket_largeur_mm"));
    EXPECT_FALSE(LargeurTicket::instance().choisie());
    EXPECT_EQ(change.count(), 2);
    EXPECT_EQ(LargeurTicket::de(112).imprimableMm, 104);
    // de() always gives an entry: a width the catalogue lacks, such as 12, falls back to 80.
    EXPECT_EQ(LargeurTicket::de(12).mm, 80);
    ASSERT_EQ(LargeurTicket::catalogue().size(), 8);
    EXPECT_EQ(LargeurTicket::catalogue().first().libelle, "Le plus courant (617-R58P, POS-58…)");
}

TEST_F(ReglagesImpression, FontSizesScaleByTheMerchantsSettingsWithinFourToFortyEight)
{
    struct Cas {
        const char* entete;
        const char* corps;
        double demande;
        double attendu;
    };
    // A size is multiplied by its setting over that setting's default, 11 for body and 13 for
    // headings, then held between 4 and 48. The size asked for picks the setting: from 13 up it is
    // a heading. So 20 with a heading of 6.5 gives 20 × 6.5 / 13 = 10, and 40 with 26 gives 80,
    // lowered to 48. Spaces around a number are accepted.
    const Cas cas[] = {
        {nullptr, nullptr, 9, 9},        // defaults: unchanged
        {nullptr, nullptr, 2, 4},        // raised to 4
        {nullptr, "22", 9, 18},          // body doubled
        {nullptr, "22", 12.9, 25.8},     // 12.9 is body text
        {"26", nullptr, 13, 26},         // 13 is a heading
        {"26", nullptr, 40, 48},         // lowered to 48
        {nullptr, "onze", 9, 9},         // not a number: default 11
        {" 16.5 ", "5.5", 6, 4},        // body: 5.5/11 of 6 is 3, raised to 4
        {"6.5", nullptr, 20, 10},
    };
    for (const auto& c : cas) {
        // The dash replaces a null setting, from which a std::string cannot be built.
        SCOPED_TRACE(std::string(c.entete ? c.entete : "-") + " / " + (c.corps ? c.corps : "-") + " / " + std::to_string(c.demande));
        // A null setting means the key is absent; removing it keeps the row before from leaking
        // into this one.
        if (c.entete) prefs().setString("taille_entete", c.entete);
        else prefs().remove("taille_entete");
        if (c.corps) prefs().setString("taille_normal", c.corps);
        else prefs().remove("taille_normal");
        PoliceRecu::charger();
        EXPECT_NEAR(PoliceRecu::auto_(c.demande), c.attendu, 1e-9);
    }
    prefs().setString("taille_normal", "22");
    PoliceRecu::charger();
    // corps() applies the body setting directly: 2 × 22 / 11 = 4. reglageCorps() gives the setting
    // itself, not the factor.
    EXPECT_DOUBLE_EQ(PoliceRecu::corps(2), 4);
    EXPECT_DOUBLE_EQ(PoliceRecu::instance().reglageCorps(), 22);
}

namespace {
// A square black stamp image saved as PNG.
QString imageCachet(const QString& dossier, int cote = 100)
{
    // The file name is fixed, so a second call for the same folder overwrites the first image.
    QImage i(cote, cote, QImage::Format_ARGB32);
    i.fill(Qt::black);
    const QString chemin = dossier + "/tampon.png";
    i.save(chemin);
    return chemin;
}

// Draws the overlay on a white page, one pixel per point, and returns the dark area's box
// and the darkest grey level found (opacity shows as how dark the black stamp comes out).
std::pair<QRect, int> dessinerCalque(const CalquePdf& calque, QSize page)
{
    QImage img(page, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    calque(p, QRectF(QPointF(0, 0), page));
    // Painting has to end before the pixels of the image are read.
    p.end();
    QRect boite;
    int plusSombre = 255;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int g = qGray(img.pixel(x, y));
            // The threshold leaves out near-white traces yet still catches the faintest stamp:
            // black at opacity 0.1 on white gives about 229. Uniting one-pixel boxes grows the
            // bounding box, and a page left blank returns an invalid box with level 255.
            if (g < 250) boite |= QRect(x, y, 1, 1);
            plusSombre = std::min(plusSombre, g);
        }
    return {boite, plusSombre};
}
}

TEST_F(ReglagesImpression, StampSettingsLoadWithTheirBoundsAndTheImageOnlyWhenSwitchedOn)
{
    const QString image = imageCachet(dossier());
    prefs().setString("cachet_recu_actif", "oui");
    prefs().setString("cachet_recu_chemin", image);
    // Positions out of range are brought to the nearest end: 9 becomes basDroite and, further
    // down, -3 becomes hautGauche.
    prefs().setInt("cachet_recu_position", 9);
    CachetRecu::charger();
    auto& c = CachetRecu::instance();
    EXPECT_TRUE(c.actif());
    EXPECT_EQ(c.position(), PositionCachet::basDroite);
    // Size and opacity were not stored, so these are their defaults.
    EXPECT_DOUBLE_EQ(c.taillePct(), 35);
    EXPECT_DOUBLE_EQ(c.opacite(), 0.85);
    EXPECT_FALSE(c.image().isEmpty());

    prefs().setInt("cachet_recu_position", -3);
    prefs().setString("cachet_recu_actif", "non");
    CachetRecu::charger();
    EXPECT_EQ(c.position(), PositionCachet::hautGauche);
    // Switched off, the position is still loaded but the image is not, and calque() gives an empty
    // function, which tests false.
    EXPECT_TRUE(c.image().isEmpty());
    EXPECT_FALSE(CachetRecu::calque(164.41));

    // Switched on with an empty path, or a file removed since: no stamp, the switch stays on.
    prefs().setString("cachet_recu_actif", "oui");
    prefs().setString("cachet_recu_chemin", "");
    CachetRecu::charger();
    EXPECT_TRUE(c.actif());
    EXPECT_FALSE(CachetRecu::calque(164.41));
    prefs().setString("cachet_recu_chemin", image);
    QFile::remove(image);
    CachetRecu::charger();
    EXPECT_TRUE(c.actif());
    EXPECT_FALSE(CachetRecu::calque(164.41));

    // An unreadable preference file turns the stamp off.
    imageCachet(dossier());
    // The stored path still points to the image just made again, so the stamp works here; the
    // ASSERT makes sure that what follows is due to the broken file alone.
    CachetRecu::charger();
    ASSERT_TRUE(CachetRecu::calque(164.41));
    QFile f(dossierConfiguration() + "/preferences.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{pas du json");
    f.close();
    // The file was changed behind the service's back, so the service must be reset before
    // charger() reads the preferences again.
    PreferencesService::instance().reinitialiser();
    CachetRecu::charger();
    EXPECT_FALSE(c.actif());
    EXPECT_FALSE(CachetRecu::calque(164.41));
}

TEST_F(ReglagesImpression, TheStampOverlayIsSizedClampedFadedAndPlacedAsSet)
{
    // Only the members given are written: the calls in the loop name neither switch nor path, and
    // both keep the values stored here.
    CachetRecu::enregistrer({.actif_ = true, .chemin_ = imageCachet(dossier())});
    struct Cas {
        double taille;
        double opacite;
        PositionCachet position;
        double largeurAttendue;
        double opaciteAttendue;
        Qt::Alignment coin;
    };
    const QSize page(164, 400);
    // The size is a percentage of the page width held between 5 and 90: on 164.41 points, 120
    // gives 0.9 × 164.41 = 147.97 and 2 gives 0.05 × 164.41 = 8.22. The opacity is never below
    // 0.1, so 0 still draws a visible stamp.
    const Cas cas[] = {
        {120, 1.0, PositionCachet::basDroite, 147.97, 1.0, Qt::AlignBottom | Qt::AlignRight},
        {2, 1.0, PositionCachet::hautGauche, 8.22, 1.0, Qt::AlignTop | Qt::AlignLeft},
        {35, 0, PositionCachet::centre, 57.54, 0.1, Qt::AlignCenter},
        {50, 0.5, PositionCachet::basCentre, 82.2, 0.5, Qt::AlignBottom | Qt::AlignHCenter},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.taille);
        CachetRecu::enregistrer({.taille_ = c.taille, .opacite_ = c.opacite, .position_ = c.position});
        // Saving writes the preferences; the width, opacity and overlay below come from the values
        // charger() loads.
        CachetRecu::charger();
        EXPECT_NEAR(CachetRecu::largeurPour(164.41), c.largeurAttendue, 0.01);
        EXPECT_DOUBLE_EQ(CachetRecu::opaciteEffective(), c.opaciteAttendue);
        const auto [boite, sombre] = dessinerCalque(CachetRecu::calque(page.width()), page);
        ASSERT_TRUE(boite.isValid());
        EXPECT_NEAR(boite.width(), CachetRecu::largeurPour(page.width()), 1.5);
        // Black at opacity 0.5 over white leaves 255 × 0.5, about 127.
        EXPECT_NEAR(sombre, 255 * (1 - c.opaciteAttendue), 3);
        // 4 pt from the edges on the stamp's side(s).
        if (c.coin & Qt::AlignRight) EXPECT_NEAR(page.width() - boite.right() - 1, 4, 1);
        if (c.coin & Qt::AlignLeft) EXPECT_NEAR(boite.left(), 4, 1);
        if (c.coin & Qt::AlignBottom) EXPECT_NEAR(page.height() - boite.bottom() - 1, 4, 1);
        if (c.coin & Qt::AlignTop) EXPECT_NEAR(boite.top(), 4, 1);
        if (c.coin & Qt::AlignHCenter) EXPECT_NEAR(boite.center().x(), page.width() / 2.0, 1.5);
        if (c.coin & Qt::AlignVCenter) EXPECT_NEAR(boite.center().y(), page.height() / 2.0, 1.5);
    }
    // The switch survived four saves that did not name it, and the position and size are those of
    // the last row, with basCentre stored as the number 4.
    EXPECT_EQ(prefs().getString("cachet_recu_actif"), "oui");
    EXPECT_EQ(prefs().getInt("cachet_recu_position"), 4);
    EXPECT_EQ(prefs().getDouble("cachet_recu_taille"), 50);
}
