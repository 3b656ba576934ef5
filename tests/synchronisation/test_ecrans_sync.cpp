/*
 * Drives the synchronisation screens, the import badge and the import banner as a user would: real
 * widgets in a 1366 × 800 window, real mouse clicks, then assertions on the label texts, the local
 * database, the preferences and the credential store. The fixture supplies the window and its
 * navigator; a test pushes a screen or builds a badge, acts on it, and polls with attendreQue
 * until the interface catches up, because counts, sends and imports finish later than the click
 * that starts them. Widgets are found by object name, so the names and the French wording are part
 * of what is checked. Data has to be in place before the step that reads it.
 */
#include "components/navigateur.h"
#include "outils_sync.h"
#include "synchronisation/badge_import.h"
#include "synchronisation/bandeau_import.h"
#include "synchronisation/cles_serveur_dialog.h"
#include "plateforme/secrets.h"
#include "services/stock_reconciliation_service.h"
#include "synchronisation/dialogue_envoi_sync.h"
#include "synchronisation/sync_stats_screen.h"
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QToolButton>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {
// Adds a shown window and a root navigator to SyncTest. The window is needed because the tests
// send mouse events and check isVisible(), which stays false for a child whose top-level window
// was never shown.
class EcransSyncTest : public SyncTest {
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so the widgets live entirely within the
        // lifetime of whatever SyncTest prepares.
        SyncTest::SetUp();
        fenetre = std::make_unique<QWidget>();
        fenetre->resize(1366, 800);
        nav = new Navigateur(fenetre.get());
        nav->setGeometry(0, 0, 1366, 800);
        // Registers a raw pointer as the global root, so TearDown has to clear it before the
        // window takes the navigator down with it.
        Navigateur::setRacine(nav);
        fenetre->show();
    }
    void TearDown() override
    {
        // Order matters: the root is unset while the navigator still exists, then the window
        // deletes its children, then the deletions posted with deleteLater() are run by hand. Left
        // pending, those would run after the base teardown, or in the middle of the next test.
        Navigateur::setRacine(nullptr);
        fenetre.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SyncTest::TearDown();
    }
    // Gives an empty string when the label does not exist, so it can be polled before the widget
    // is there. The price is that a missing label and an empty one look the same; a test that
    // cares about the difference calls findChild itself.
    QString texte(QWidget* w, const char* nom)
    {
        auto* l = w->findChild<QLabel*>(nom);
        return l ? l->text() : QString();
    }
    // Writes a PNG only when ZOLT_CAPTURES names a folder, and does nothing otherwise. The folder
    // has to exist already, since save() does not create it, and a failed save does not fail the
    // test.
    void capture(QWidget* w, const QString& nom)
    {
        const QString dossierImages = qEnvironmentVariable("ZOLT_CAPTURES");
        if (!dossierImages.isEmpty()) w->grab().save(dossierImages + "/" + nom + ".png");
    }
    // Owns the whole widget tree. The navigator below is a child of this window and must not be
    // deleted separately.
    std::unique_ptr<QWidget> fenetre;
    Navigateur* nav = nullptr;
};
}

TEST_F(EcransSyncTest, TheWordsFollowTheCounts)
{
    EXPECT_EQ(SyncStatsScreen::texteEnAttente(1), "1 enregistrement non envoyé");
    EXPECT_EQ(SyncStatsScreen::texteEnAttente(2), "2 enregistrements non envoyés");
    EXPECT_EQ(SyncStatsScreen::texteQuarantaine(1), "1 ligne refusée par le serveur");
    EXPECT_EQ(SyncStatsScreen::texteQuarantaine(2), "2 lignes refusées par le serveur");
    EXPECT_EQ(SyncStatsScreen::texteEcarts(0), "Réconciliation du stock");
    EXPECT_EQ(SyncStatsScreen::texteEcarts(1), "1 écart de stock à décider");
    EXPECT_EQ(SyncStatsScreen::formatDate(std::nullopt), "Jamais");
    EXPECT_EQ(SyncStatsScreen::formatDate(0), "Jamais");
    // The units are fixed lengths: a month is 30 days (30 × 86400 = 2592000) and a year is 12 such
    // months (31104000), not 365 days. Larger units push out the smaller ones: 90061 is 86400 +
    // 3600 + 60 + 1, and the last second is no longer shown once days appear.
    const std::vector<std::pair<qint64, const char*>> chronos = {{59, "59s"}, {61, "1min 01s"}, {3661, "1h 01min 01s"}, {90061, "1j 1h 1min"},
                                                                 {2592000, "1 mois 0j"}, {31104000, "1 an 0 mois"}, {62208000, "2 ans 0 mois"}};
    for (const auto& [s, t] : chronos) EXPECT_EQ(BandeauImport::formatChrono(s), t) << s;
    // The state is derived from the result text alone, with no text meaning that the send is still
    // running. "2 envoyé(s), 1 rejeté(s)" also contains the wording of a successful send, so the
    // rejected part has to win over it.
    const std::vector<std::pair<std::optional<QString>, DialogueEnvoiSync::Etat>> etats = {
        {std::nullopt, DialogueEnvoiSync::Etat::Attente},           {QStringLiteral("Annulé"), DialogueEnvoiSync::Etat::Annule},
        {QStringLiteral("Erreur : HTTP 500"), DialogueEnvoiSync::Etat::Echec}, {QStringLiteral("2 envoyé(s), 1 rejeté(s)"), DialogueEnvoiSync::Etat::Rejete},
        {QStringLiteral("À jour"), DialogueEnvoiSync::Etat::RienAEnvoyer}, {QStringLiteral("3 envoyé(s)"), DialogueEnvoiSync::Etat::Envoye}};
    for (const auto& [r, e] : etats) EXPECT_EQ(DialogueEnvoiSync::etatDe(r), e);
}

// The shop merchant sees what waits, sends it all and follows the tables to the end.
TEST_F(EcransSyncTest, SendingEverythingFromTheScreenEmptiesTheQueue)
{
    // Set before the screen is built, so that the branch name is there when the screen reads it.
    prefs().setString("nomsuccursale", "Gombe");
    for (int i = 0; i < 2; ++i) vente(i + 1);
    auto* ecran = new SyncStatsScreen(0);
    nav->push(ecran);
    ASSERT_TRUE(attendreQue([&] { return texte(ecran, "totalEnAttente") == "2 enregistrements non envoyés"; }));
    EXPECT_EQ(texte(ecran, "succursale"), "Succursale : Gombe");
    EXPECT_EQ(texte(ecran, "dernierEnvoi"), "Dernier envoi réussi : Jamais");
    auto* detail = ecran->findChild<QTableWidget*>("detailParTable");
    ASSERT_NE(detail, nullptr);
    // Without this flag the loop would pass silently if the table had no "Ventes" row at all.
    bool ventesVue = false;
    for (int r = 0; r < detail->rowCount(); ++r)
        if (detail->item(r, 0)->text() == "Ventes") {
            ventesVue = true;
            EXPECT_EQ(detail->item(r, 1)->text(), "2");
        }
    EXPECT_TRUE(ventesVue);
    capture(fenetre.get(), "sync_stats_export");

    // The button waits out a background pass the sales started (a busy machine can still be in it).
    QPushButton* envoyer = nullptr;
    // The button is searched for again at each poll, and the assignment comes first in the
    // condition so that isEnabled() is never called on null. The pointer kept at the end is the
    // one that was found enabled.
    ASSERT_TRUE(attendreQue([&] { return (envoyer = ecran->findChild<QPushButton*>("toutEnvoyer")) && envoyer->isEnabled(); }, 15000));
    QTest::mouseClick(envoyer, Qt::LeftButton);
    QDialog* dialogue = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (dialogue = fenetre->findChild<QDialog*>("DialogueEnvoiSync")) != nullptr; }));
    // The cast is unchecked and relies on the object name used in the search just above belonging
    // to a DialogueEnvoiSync.
    ASSERT_TRUE(attendreQue([&] { return static_cast<DialogueEnvoiSync*>(dialogue)->termine(); }, 15000));
    const QString legende = dialogue->findChild<QLabel*>("legendeEnvoi")->text();
    EXPECT_TRUE(legende.startsWith("Terminé (")) << legende.toStdString();
    EXPECT_TRUE(dialogue->findChild<QPushButton*>("fermerEnvoi")->isVisible());
    capture(dialogue, "dialogue_envoi");
    QTest::mouseClick(dialogue->findChild<QPushButton*>("fermerEnvoi"), Qt::LeftButton);
    // The screen under the dialog refreshes after the dialog closes, so its text is polled; the
    // last-send label is read once the total has changed.
    ASSERT_TRUE(attendreQue([&] { return texte(ecran, "totalEnAttente") == "Tout est envoyé en ligne"; }));
    EXPECT_NE(texte(ecran, "dernierEnvoi"), "Dernier envoi réussi : Jamais");
    EXPECT_EQ(stockees("ventes"), 2);
}

TEST_F(EcransSyncTest, TheImportTabListsTheSectorsTablesAndTheArgumentPicksTheTab)
{
    prefs().setString("secteur", "RESTAURANT");
    // Pairs of constructor argument and expected tab. Arguments outside the range end on the
    // nearest tab: 5 gives 1 and -1 gives 0.
    for (const auto& [arg, onglet] : std::vector<std::pair<int, int>>{{5, 1}, {-1, 0}, {1, 1}}) {
        auto* ecran = new SyncStatsScreen(arg);
        nav->push(ecran);
        EXPECT_EQ(ecran->findChild<QTabWidget*>("onglets")->currentIndex(), onglet);
        auto* liste = ecran->findChild<QTableWidget*>("tablesImport");
        EXPECT_EQ(liste->rowCount(), 36);
        if (arg == 5) capture(fenetre.get(), "sync_stats_import");
        // Takes the screen off the stack so that the next argument starts from the same navigator
        // state.
        nav->pop();
    }
}

TEST_F(EcransSyncTest, TheQuarantineCardReleasesTheRefusedRows)
{
    const qint64 id = vente();
    // Puts the sale straight into the refused state by SQL, without a server refusal. It is done
    // before the screen is built, so its first count already sees the row.
    bdd().db().execute("UPDATE ventes SET etat = 'rejete' WHERE id = ?", {id});
    auto* ecran = new SyncStatsScreen(0);
    nav->push(ecran);
    ASSERT_TRUE(attendreQue([&] { return texte(ecran, "texteQuarantaine") == "1 ligne refusée par le serveur"; }));
    QTest::mouseClick(ecran->findChild<QPushButton*>("relancerQuarantaine"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return etat("ventes", id) == "no"; }));
    // The card has to be removed, not just emptied, hence findChild instead of texte(), which
    // would return an empty string in both cases.
    ASSERT_TRUE(attendreQue([&] { return ecran->findChild<QLabel*>("texteQuarantaine") == nullptr; }));
}

TEST_F(EcransSyncTest, TheBannerFollowsAnImportAndTheBadgeOpensTheSheet)
{
    // The badge is built before evaluerImportInitial() is called, and its button is looked up only
    // afterwards. The other badge tests keep the same order.
    BadgeImport badge(fenetre.get());
    sync().evaluerImportInitial();
    auto* bouton = fenetre->findChild<QPushButton*>("badgeImportInitial");
    ASSERT_NE(bouton, nullptr);
    QTest::mouseClick(bouton, Qt::LeftButton);
    QWidget* feuille = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (feuille = fenetre->findChild<QWidget*>("feuilleImportInitial")) && feuille->isVisible(); }));
    EXPECT_EQ(feuille->findChild<QLabel*>("introFeuilleImport")->text(), "Cet appareil ne contient encore aucune donnée pour la succursale « S1 ».");
    capture(fenetre.get(), "feuille_import");
    // The client has to be on the test server before the click, because the import started there
    // is what brings "Awa" into the local table checked at the end.
    demo::stockerLignes(serveur(), "clients", "M1", {QJsonObject{{"iu", "C1"}, {"client", "Awa"}, {"id_suc", "S1"}}});
    QTest::mouseClick(feuille->findChild<QPushButton*>("lancerImportation"), Qt::LeftButton);
    BandeauImport* bandeau = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (bandeau = fenetre->findChild<BandeauImport*>()) && bandeau->isVisible(); }));
    // importProgress() may hold nothing yet, so it is tested before being dereferenced. The wait
    // is for termine, since the progress exists well before the import is over.
    ASSERT_TRUE(attendreQue([&] { return sync().importProgress() && sync().importProgress()->termine; }, 15000));
    EXPECT_EQ(sync().importProgress()->libelle, "Toutes vos données sont bien là.");
    EXPECT_TRUE(bandeau->texte().contains("Données à jour")) << bandeau->texte().toStdString();
    capture(fenetre.get(), "bandeau_import");
    // The preference is kept per pair of identifiers, here M1 and S1, the same two the client row
    // was stored under. A missing value counts as false and fails the check.
    EXPECT_TRUE(prefs().getBool("import_suc_M1|S1").value_or(false));
    EXPECT_EQ(bdd().rawQuery("SELECT client FROM clients").value(0).value("client").toString(), "Awa");
    EXPECT_FALSE(sync().badgeImportVisible());
}

TEST_F(EcransSyncTest, TheBadgeKeepsOffTheWordsOfATitleButNotOffTheEmptyRestOfItsLabel)
{
    // A title across the window's width at the badge's corner: its words are avoided, the blank
    // part of the label is not.
    struct Cas {
        Qt::Alignment alignement;
        bool coinLibre;
    };
    // Works out to (1314, 664). The title spans y 660 to 707 over the full width, so its label
    // always covers the 40 × 40 badge, which occupies y 664 to 703; only the alignment decides
    // whether the words are there too.
    const QPoint coin(1366 - 12 - 40, 800 - 96 - 40);
    for (const Cas c : {Cas{Qt::AlignLeft | Qt::AlignVCenter, true}, Cas{Qt::AlignRight | Qt::AlignVCenter, false}}) {
        auto* titre = new QLabel(QStringLiteral("Importation initiale à faire — Hôtel des Grands Lacs"), fenetre.get());
        titre->setAlignment(c.alignement);
        titre->setGeometry(0, coin.y() - 4, 1366, 48);
        titre->show();
        BadgeImport badge(fenetre.get());
        sync().evaluerImportInitial();
        auto* bouton = fenetre->findChild<QPushButton*>("badgeImportInitial");
        ASSERT_NE(bouton, nullptr);
        // Lets the pending layout and placement events run before the button's position is read.
        QCoreApplication::processEvents();
        const QFontMetrics fm(titre->font());
        // Recomputes where the text is drawn inside the label, from the font's metrics and the
        // alignment. The label is a direct child of the window, so the result can be compared with
        // the button's geometry without any mapping.
        const QRect mots = QStyle::alignedRect(Qt::LeftToRight, c.alignement, QSize(fm.horizontalAdvance(titre->text()), fm.height()), titre->geometry());
        EXPECT_EQ(bouton->pos() == coin, c.coinLibre) << bouton->pos().x() << "," << bouton->pos().y();
        EXPECT_FALSE(bouton->geometry().intersects(mots)) << bouton->pos().x() << "," << bouton->pos().y();
        // Hides the badge and removes the title before the next case, so that neither weighs on
        // its placement. Deferred deletions are sent by hand because no event loop is running to
        // deliver them.
        sync().masquerBadgeImport();
        delete titre;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What lies at the badge's corner: a picture, the edge of a framed box, or a screen of buttons
// edge to edge but for one empty slot. The badge ends off the picture, never across the box's
// edge, and in the empty slot of the full screen.
TEST_F(EcransSyncTest, TheBadgeKeepsOffPicturesAndBoxEdgesAndFindsTheFreeSlotOfAFullScreen)
{
    const QRect coin(QPoint(1366 - 12 - 40, 800 - 96 - 40), QSize(40, 40));
    enum class Genre { Image, Boite, Plein };
    for (const Genre g : {Genre::Image, Genre::Boite, Genre::Plein}) {
        SCOPED_TRACE(int(g));
        auto* scene = new QWidget(fenetre.get());
        // The scene starts at (0, 0) of the window, so the geometry of its children can be
        // compared directly with that of the badge.
        scene->setGeometry(fenetre->rect());
        QRect interdit, attendu;
        if (g == Genre::Image) {
            auto* image = new QLabel(scene);
            image->setPixmap(QPixmap(64, 64));
            // Centres the picture on the badge's usual place: coin.center() is (1333, 683), so the
            // picture starts at (1301, 651) and covers the whole 40 × 40 square. Staying in the
            // corner would therefore fail the test.
            image->setGeometry(QRect(QPoint(0, 0), QSize(64, 64)).translated(coin.center() - QPoint(32, 32)));
            interdit = image->geometry();
        } else if (g == Genre::Boite) {
            auto* boite = new QFrame(scene);
            boite->setFrameShape(QFrame::Box);
            // The right edge is at x = 1333, through the middle of the badge's usual place, so a
            // badge left there would straddle the frame.
            boite->setGeometry(QRect(QPoint(600, 300), QPoint(coin.center().x(), 790)));
            auto* titre = new QLabel(QStringLiteral("Total"), boite);
            titre->move(8, 8);
            interdit = boite->geometry();
        } else {
            // Tiles of 100 × 100, all buttons but the one at (300, 300).
            attendu = QRect(300, 300, 100, 100);
            // 14 columns by 8 rows make 112 slots, 111 of them filled. The last column runs past
            // the window's right side, which leaves no strip free there; the gap at (300, 300) is
            // the only place where a 40 × 40 badge fits.
            for (int y = 0; y < 800; y += 100)
                for (int x = 0; x < 1366; x += 100)
                    if (QPoint(x, y) != attendu.topLeft()) (new QPushButton(QStringLiteral("Case"), scene))->setGeometry(x, y, 100, 100);
        }
        scene->show();
        BadgeImport badge(fenetre.get());
        sync().evaluerImportInitial();
        auto* bouton = fenetre->findChild<QPushButton*>("badgeImportInitial");
        ASSERT_NE(bouton, nullptr);
        QCoreApplication::processEvents();
        const QRect b = bouton->geometry();
        // Hides the fixture's texte() inside this loop; here it only formats a rectangle for the
        // failure messages.
        const auto texte = [](const QRect& r) { return QStringLiteral("(%1,%2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString(); };
        if (g == Genre::Image) EXPECT_FALSE(b.intersects(interdit)) << texte(b);
        // Two outcomes are accepted: fully outside the box, or fully inside and at least 4 pixels
        // from its frame. Crossing the edge satisfies neither.
        if (g == Genre::Boite) EXPECT_TRUE(!b.intersects(interdit) || interdit.adjusted(4, 4, -4, -4).contains(b)) << texte(b);
        if (g == Genre::Plein) EXPECT_TRUE(attendu.contains(b)) << texte(b);
        sync().masquerBadgeImport();
        // Deletes the pictures, boxes or tiles along with the scene, so the next case starts from
        // an empty window.
        delete scene;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EcransSyncTest, TheBadgeIsARoundPulsingMarkTheUserCanDragInsideTheWindow)
{
    BadgeImport badge(fenetre.get());
    sync().evaluerImportInitial();
    auto* bouton = fenetre->findChild<QPushButton*>("badgeImportInitial");
    ASSERT_NE(bouton, nullptr);
    EXPECT_EQ(bouton->size(), QSize(40, 40));
    // Nothing under it on an empty window: its first place, 12 from the right, 96 above the bottom.
    EXPECT_EQ(bouton->pos(), QPoint(1366 - 12 - 40, 800 - 96 - 40));
    auto* effet = qobject_cast<QGraphicsOpacityEffect*>(bouton->graphicsEffect());
    ASSERT_NE(effet, nullptr);
    // Starting from the opposite extremes makes the first sample replace both. Thirty samples 100
    // ms apart follow the opacity for about three seconds.
    double plusBas = 1, plusHaut = 0;
    for (int i = 0; i < 30; ++i) {
        QTest::qWait(100);
        plusBas = std::min(plusBas, effet->opacity());
        plusHaut = std::max(plusHaut, effet->opacity());
    }
    EXPECT_LT(plusBas, 0.8);
    // The pulse must go visibly down without passing 0.72; the tiny tolerance absorbs
    // floating-point rounding.
    EXPECT_GE(plusBas, 0.72 - 1e-6);
    EXPECT_GT(plusHaut, 0.95);
    capture(fenetre.get(), "badge_import");

    // Dragged past the top left corner it stays 4 inside; a drag opens no sheet.
    const QPoint centre(20, 20);
    QTest::mousePress(bouton, Qt::LeftButton, {}, centre);
    QTest::mouseMove(bouton, centre + QPoint(-30, -30));
    // Mouse positions are relative to the button, which the previous move may have shifted, so its
    // current position is subtracted. In window coordinates the target is (20, 20) - (500, 500) =
    // (-480, -480), far outside whatever the first move did.
    QTest::mouseMove(bouton, centre - bouton->pos() - QPoint(500, 500));
    // The release is given at the cursor's actual position, converted to the button's coordinates,
    // so that it does not stand for one more movement.
    QTest::mouseRelease(bouton, Qt::LeftButton, {}, bouton->mapFromGlobal(QCursor::pos()));
    EXPECT_EQ(bouton->pos(), QPoint(4, 4));
    // Leaves time for any later repositioning to happen, so the second check proves that the
    // dropped position holds.
    QTest::qWait(600);
    EXPECT_EQ(bouton->pos(), QPoint(4, 4)) << "le badge reste où l'utilisateur l'a posé";
    EXPECT_EQ(fenetre->findChild<QWidget*>("feuilleImportInitial"), nullptr);
    // A narrower window brings it back inside.
    bouton->move(1366 - 44, 800 - 44);
    QTest::mousePress(bouton, Qt::LeftButton, {}, centre);
    QTest::mouseMove(bouton, centre + QPoint(30, 30));
    QTest::mouseRelease(bouton, Qt::LeftButton, {}, centre + QPoint(30, 30));
    fenetre->resize(600, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(bouton->pos(), QPoint(600 - 44, 500 - 44));
}

TEST_F(EcransSyncTest, TheServerKeysAreTypedInKeptInTheCredentialStoreAndNeverShown)
{
    // Only this key is stored before the dialog opens, so that one status label has a key to
    // report while the others have none.
    attendre(Secrets::ecrire(AutoSyncService::secretCleReancrage, "ANCRE-1111-AAAA-2222-XY"));
    auto* ecran = new SyncStatsScreen(0);
    nav->push(ecran);
    QTest::mouseClick(ecran->findChild<QToolButton*>("clesServeur"), Qt::LeftButton);
    ClesServeurDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = ecran->findChild<ClesServeurDialog*>()) && d->isVisible(); }));
    auto* reancrage = d->findChild<QLineEdit*>("cleReancrage");
    auto* cache = d->findChild<QLineEdit*>("cleCacheStock");
    // The status labels are filled in after the dialog appears; waiting for both to be non-empty
    // avoids comparing a text that has not arrived yet.
    ASSERT_TRUE(attendreQue([&] { return !texte(d, "etatCleReancrage").isEmpty() && !texte(d, "etatCleCacheStock").isEmpty(); }));
    capture(d, "cles_serveur");
    EXPECT_EQ(texte(d, "etatCleReancrage"), "Clé enregistrée sur cet appareil");
    EXPECT_EQ(texte(d, "etatCleCacheStock"), "Aucune clé enregistrée");
    // The dialog's help says what each of its three keys is for, the purge key too.
    for (const char* mot : {"remise en ordre du stock", "ré-ancrage", "réalignement", "purge des données"})
        EXPECT_TRUE(texte(d, "aideClesServeur").contains(QString::fromUtf8(mot))) << mot;
    EXPECT_TRUE(reancrage->text().isEmpty()) << "une clé enregistrée n'est jamais réaffichée";
    EXPECT_EQ(reancrage->echoMode(), QLineEdit::Password);
    EXPECT_EQ(cache->echoMode(), QLineEdit::Password);
    auto* purge = d->findChild<QLineEdit*>("clePurge");
    ASSERT_NE(purge, nullptr);
    EXPECT_EQ(purge->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(attendreQue([&] { return !texte(d, "etatClePurge").isEmpty(); }));
    EXPECT_EQ(texte(d, "etatClePurge"), "Aucune clé enregistrée");
    capture(d, "cles_serveur");

    struct Cas { const char* nom; const char* reancrage; const char* cache; bool accepte; };
    // In each case one field is invalid and the other is empty, so the refusal can only come from
    // the invalid one.
    const Cas cas[] = {
        {"espace dans la clé", "", "CACHE 1234", false},
        {"minuscules dans la clé du cache", "", "cache-1234-abcd", false},
        {"tiret final", "ANCRE-1234-", "", false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Both fields are rewritten at each turn, so that a bad value from the previous case does
        // not cause the next refusal.
        reancrage->setText(c.reancrage);
        cache->setText(c.cache);
        QTest::mouseClick(d->findChild<QPushButton*>("enregistrerCles"), Qt::LeftButton);
        EXPECT_TRUE(d->findChild<QLabel*>("erreurClesServeur")->isVisible());
        EXPECT_TRUE(d->isVisible());
    }
    // A refused entry must write nothing: the stored key is unchanged and the one that was absent
    // is still absent.
    EXPECT_EQ(attendre(Secrets::lire(AutoSyncService::secretCleReancrage)).value_or(""), "ANCRE-1111-AAAA-2222-XY");
    EXPECT_FALSE(attendre(Secrets::lire(AutoSyncService::secretCleCacheStock)).has_value());

    // An empty field keeps the stored key; the typed one replaces its own.
    reancrage->clear();
    // The surrounding spaces are trimmed before validation and storage, whereas the space inside a
    // key was refused above.
    cache->setText("  CACHE-9876-ZYXW-5432  ");
    purge->setText(" AB12-CD34-EF56-GH78X ");
    // Closing may destroy the dialog, which would leave d dangling. The QPointer turns null in
    // that case, so the wait accepts either a destroyed or a hidden dialog, and d is not used
    // afterwards.
    QPointer<ClesServeurDialog> garde(d);
    QTest::mouseClick(d->findChild<QPushButton*>("enregistrerCles"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return !garde || !garde->isVisible(); }));
    EXPECT_EQ(attendre(Secrets::lire(AutoSyncService::secretCleReancrage)).value_or(""), "ANCRE-1111-AAAA-2222-XY");
    EXPECT_EQ(attendre(Secrets::lire(AutoSyncService::secretCleCacheStock)).value_or(""), "CACHE-9876-ZYXW-5432");
    // The data reset's purge key is the third one, kept the same way.
    EXPECT_EQ(attendre(Secrets::lire(ClesServeurDialog::secretClePurge)).value_or(""), "AB12-CD34-EF56-GH78X");
}

TEST_F(EcransSyncTest, TheStockCardFollowsTheReconciliationsCounterOnly)
{
    auto* ecran = new SyncStatsScreen(0);
    nav->push(ecran);
    // Looks the button up at each call instead of keeping a pointer, which stays correct even if
    // the card is rebuilt between two checks.
    auto bouton = [&] { return ecran->findChild<QPushButton*>("ouvrirEcarts"); };
    ASSERT_TRUE(attendreQue([&] { return texte(ecran, "texteEcarts") == "Réconciliation du stock"; }));
    EXPECT_EQ(bouton()->text(), "Ouvrir");
    // The raw inserts below need the stock_ecarts table to exist.
    StockReconciliationService::_assurerTable(bdd().db());
    for (const char* code : {"A1", "A2"})
        bdd().rawUpdate("INSERT INTO stock_ecarts (idm, id_suc, barcode, produit, local, serveur) VALUES ('M1', 'S1', ?, 'Savon', 1, 2)", {code});
    AutoSyncService::instance().refreshCounts();
    // A fixed wait, because there is no change to poll for: the two new rows must still be missing
    // from the card after a refresh of the other counts.
    patienter(300);
    EXPECT_EQ(texte(ecran, "texteEcarts"), "Réconciliation du stock") << "l'écran ne recompte jamais les écarts lui-même";
    // This call is what makes the two rows count: the text moves to 2 and the button from "Ouvrir"
    // to "Voir".
    StockReconciliationService::rafraichirCompteur();
    ASSERT_TRUE(attendreQue([&] { return texte(ecran, "texteEcarts") == "2 écarts de stock à décider"; }));
    EXPECT_EQ(bouton()->text(), "Voir");
}
