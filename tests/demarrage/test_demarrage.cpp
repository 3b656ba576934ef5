#include "plateforme/secrets.h"
#include "capture_console.h"
#include "demarrage/app_initializer.h"
#include "demarrage/application.h"
#include "fixture.h"
#include "demarrage/my_app.h"
#include "components/navigateur.h"
#include "demarrage/onboarding_screen.h"
#include "verif_icones.h"
#include "plugins/plugins.h"
#include "maj/app_update_service.h"
#include "services/database_service.h"
#include "services/migration_service.h"
#include "services/preferences_service.h"
#include "components/theme_provider.h"
#include "components/graphiques.h"
#include "plateforme/modules.h"
#include "services/pdf/rendu_pdf.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QAccessible>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace zolt;

namespace {

class DemarrageTest : public test::ZoltTest {
protected:
    // Starts the program as the host does, in a window of the given size.
    MyApp* lancer(QSize taille = {1280, 800}, const QStringList& arguments = {"zolt"})
    {
        fenetre = std::make_unique<QMainWindow>();
        fenetre->resize(taille);
        auto* racine = Application::demarrer(*fenetre, arguments);
        fenetre->show();
        return racine;
    }
    Navigateur* nav() { return fenetre->findChild<Navigateur*>(); }
    bool attendreEcran(const QString& nom, int ms = 10000)
    {
        return attendreQue([&] { return nav() && nav()->nomCourant() == nom; }, ms);
    }
    void TearDown() override
    {
        fenetre.reset();
        ZoltTest::TearDown();
    }
    std::unique_ptr<QMainWindow> fenetre;
};
}

TEST_F(DemarrageTest, FirstRunShowsProgressThenIntroductionThenSignInAndCreatesTheDatabase)
{
    // The real first run: every step, none copied from an earlier case.
    DatabaseService::garderBasesNeuves(false);
    struct Retablir {
        ~Retablir() { DatabaseService::garderBasesNeuves(true); }
    } retablir;
    QStringList lignes;
    QObject contexte;   // the connection must end with the test: the progress value outlives it
    QObject::connect(&ProgresMigration::instance(), &ProgresMigration::change, &contexte,
                     [&](bool enCours, int etape, int total, const QString&) {
                         if (enCours) lignes << QStringLiteral("%1 / %2").arg(etape).arg(total);
                     });
    lancer();
    ASSERT_TRUE(attendreEcran("OnboardingScreen"));
    ASSERT_FALSE(lignes.isEmpty());
    const int cible = MigrationService().versionCible();
    EXPECT_EQ(lignes.first(), QStringLiteral("0 / %1").arg(cible));
    EXPECT_TRUE(QFile::exists(dossierDonnees() + "/databases/produits.db"));
    EXPECT_EQ(MigrationService::readDbVersion(DatabaseService::instance().db()), cible);

    auto* intro = qobject_cast<OnboardingScreen*>(nav()->courant());
    // Each page's picture and the arrow are icons of the icon font, not text symbols.
    EXPECT_EQ(test::glyphesRestants(intro), QStringList());
    EXPECT_GE(test::bilanIcones(intro).vues, 5);
    EXPECT_EQ(test::bilanIcones(intro).defauts, QStringList());
    for (int i = 0; i < 3; ++i) QTest::mouseClick(intro->findChild<QPushButton*>("boutonSuivant"), Qt::LeftButton);
    EXPECT_EQ(intro->pageCourante(), 3);
    auto* commencer = intro->findChild<QPushButton*>("boutonCommencer");
    ASSERT_TRUE(commencer->isVisible());
    QTest::mouseClick(commencer, Qt::LeftButton);
    ASSERT_TRUE(attendreEcran("LoginPageWindows"));
    EXPECT_TRUE(PreferencesService::instance().isOnboardingDone());
    EXPECT_EQ(nav()->profondeur(), 1);
}

namespace {
// Holds a step on the migration thread until the test has looked at the screen: what the screen
// shows then is what the step told last, whatever the machine's pace.
class Portillon {
public:
    // On the migration thread.
    void attendre()
    {
        ++_arrivees;
        if (!_libre) _passages.acquire();
    }
    int arrivees() const { return _arrivees; }
    void laisserPasser() { _passages.release(); }
    // Whatever the test found, the run ends.
    void liberer()
    {
        _libre = true;
        _passages.release(1000);
    }

private:
    QSemaphore _passages;
    std::atomic<int> _arrivees{0};
    std::atomic<bool> _libre{false};
};

class EtapeCourteEssai : public Migration {
public:
    explicit EtapeCourteEssai(std::shared_ptr<Portillon> p) : _p(std::move(p)) {}
    int version() const override { return 1; }
    QString description() const override { return QStringLiteral("Création d'une table d'essai"); }
    void upgrade(SqliteDb&, PreferencesStore&) override { _p->attendre(); }

private:
    std::shared_ptr<Portillon> _p;   // the run may outlive a test that failed
};

// Tells each of its three parts, and waits for the screen after each.
class EtapeLongueEssai : public MigrationLongue {
public:
    explicit EtapeLongueEssai(std::shared_ptr<Portillon> p) : _p(std::move(p)) {}
    int version() const override { return 2; }
    QString description() const override { return QStringLiteral("Écritures : trois index d'essai"); }
    void upgrade(SqliteDb&, PreferencesStore&) override
    {
        for (int i = 0; i <= 3; ++i) {
            avancer(i, 3);
            _p->attendre();
        }
    }

private:
    std::shared_ptr<Portillon> _p;
};

// The progress block as it shows: the texts of its lines (empty for a hidden one) and the bar.
struct VueProgres {
    QString ligne, libelle, avancement;
    int valeur, maximum;
    bool operator==(const VueProgres&) const = default;
};
std::ostream& operator<<(std::ostream& o, const VueProgres& v)
{
    return o << v.ligne.toStdString() << " | " << v.libelle.toStdString() << " | " << v.avancement.toStdString() << " | "
             << v.valeur << '/' << v.maximum;
}

// What a screen reader reads for a widget: its accessible name.
QString nomLu(QWidget* w)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}
}

TEST_F(DemarrageTest, ALongStepIsSeenMovingUnderItsUsersWordsWhileTheLogKeepsItsName)
{
    auto portillon = std::make_shared<Portillon>();
    struct Liberer {
        std::shared_ptr<Portillon> p;
        ~Liberer() { p->liberer(); }
    } liberer{portillon};
    DatabaseService::instance().setFabriqueMigrations([portillon] {
        std::vector<std::unique_ptr<Migration>> etapes;
        etapes.push_back(std::make_unique<EtapeCourteEssai>(portillon));
        etapes.push_back(std::make_unique<EtapeLongueEssai>(portillon));
        return std::make_unique<MigrationService>(std::move(etapes));
    });
    test::CaptureConsole console;
    lancer({1366, 800});
    auto* init = nav()->findChild<AppInitializer*>();
    ASSERT_NE(init, nullptr);
    auto* bloc = init->findChild<QWidget*>("blocProgres");
    auto* barre = init->findChild<QProgressBar*>("barreProgres");
    auto* ligne = init->findChild<QLabel*>("ligneEtapes");
    auto* libelle = init->findChild<QLabel*>("libelleEtape");
    auto* avancement = init->findChild<QLabel*>("avancementEtape");
    ASSERT_TRUE(bloc && barre && ligne && libelle && avancement);

    std::vector<VueProgres> vues;
    const QString captures = qEnvironmentVariable("ZOLT_CAPTURES", dossier());
    // The short step once, then the long one at each of its four tellings.
    for (int arret = 1; arret <= 5; ++arret) {
        SCOPED_TRACE(arret);
        ASSERT_TRUE(attendreQue([&] { return portillon->arrivees() == arret; }));
        // Everything the step published before it stopped has reached the screen.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(bloc->isVisibleTo(init));
        vues.push_back({ligne->text(), libelle->text(), avancement->isVisibleTo(init) ? avancement->text() : QString(),
                        barre->value(), barre->maximum()});
        // A reader hears the status the screen shows: none of its lines has a fixed name.
        for (QLabel* l : {ligne, libelle, avancement}) {
            EXPECT_TRUE(l->accessibleName().isEmpty()) << l->objectName().toStdString();
            EXPECT_EQ(nomLu(l), l->text()) << l->objectName().toStdString();
        }
        if (arret == 3) {
            // Mid-step, wide and narrow: each line whole on the screen.
            for (const int largeur : {1366, 420}) {
                fenetre->resize(largeur, 800);
                QCoreApplication::sendPostedEvents();
                EXPECT_EQ(fenetre->width(), largeur);   // nothing holds the window wider
                for (QLabel* l : {ligne, avancement})
                    EXPECT_GE(l->width(), l->sizeHint().width()) << largeur << ' ' << l->objectName().toStdString();
                // The notice in full: as wide as the screen allows, as high as its lines need.
                auto* avis = init->findChild<QLabel*>("avisMigration");
                EXPECT_LE(avis->width(), init->width()) << largeur;
                EXPECT_GE(avis->height(), avis->heightForWidth(avis->width())) << largeur;
                fenetre->grab().save(QDir(captures).filePath(QStringLiteral("demarrage_progres_%1.png").arg(largeur)));
            }
            fenetre->resize(1366, 800);
        }
        portillon->laisserPasser();
    }
    const QString utilisateur = QStringLiteral("Mise à jour des données…");
    const std::vector<VueProgres> attendues = {
        {"Mise à jour des données  ·  0 / 2", "Création d'une table d'essai", "", 0, 1000},
        {"Mise à jour des données  ·  1 / 2", utilisateur, "Étape en cours : 0\u00a0%", 500, 1000},
        {"Mise à jour des données  ·  1 / 2", utilisateur, "Étape en cours : 33\u00a0%", 667, 1000},
        {"Mise à jour des données  ·  1 / 2", utilisateur, "Étape en cours : 66\u00a0%", 833, 1000},
        {"Mise à jour des données  ·  1 / 2", utilisateur, "Étape en cours : 100\u00a0%", 1000, 1000},
    };
    EXPECT_EQ(vues, attendues);
    ASSERT_TRUE(attendreEcran("OnboardingScreen"));
    // The log names each step by what it does.
    EXPECT_EQ(console.commencantPar(QStringLiteral("📋 Migration v")),
              (QStringList{"📋 Migration v1: Création d'une table d'essai", "📋 Migration v2: Écritures : trois index d'essai"}));
}

TEST_F(DemarrageTest, LaterRunsRouteByWhatIsStored)
{
    struct Cas {
        const char* nom;
        QSize taille;
        QMap<QString, QString> prefs;
        const char* ecran;
    };
    const std::vector<Cas> cas = {
        {"fenêtre large", {1280, 800}, {}, "LoginPageWindows"},
        {"fenêtre haute", {600, 900}, {}, "LoginPage"},
        {"fenêtre carrée", {800, 800}, {}, "LoginPageWindows"},
        {"e-mail avant parent", {1280, 800}, {{"email", "a@b.cd"}, {"parent_tel", "0810"}, {"parent_token", "j"}}, "Dashboard"},
        {"e-mail vide", {1280, 800}, {{"email", ""}}, "LoginPageWindows"},
        {"parent connecté", {1280, 800}, {{"parent_tel", "0810"}, {"parent_token", "j"}}, "ParentDashboard"},
        {"jeton parent vide", {1280, 800}, {{"parent_tel", "0810"}, {"parent_token", ""}}, "LoginPageWindows"},
        // A token left in the preferences is not a sign-in: only the credential store holds it.
        {"jeton dans les préférences", {1280, 800}, {{"parent_tel", "0810"}, {"pref:parent_token", "j"}}, "LoginPageWindows"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        prefs().clear();
        prefs().setString("onboarding", "oui");
        attendre(Secrets::effacer("parent_token"));
        for (auto it = c.prefs.cbegin(); it != c.prefs.cend(); ++it) {
            if (it.key() == "parent_token") attendre(Secrets::ecrire(it.key(), it.value()));
            else prefs().setString(QString(it.key()).remove("pref:"), it.value());
        }
        lancer(c.taille);
        EXPECT_TRUE(attendreEcran(c.ecran)) << nav()->nomCourant().toStdString();
        EXPECT_EQ(nav()->profondeur(), 1);
        fenetre.reset();
    }
}

TEST_F(DemarrageTest, SecondStartRunsNoStep)
{
    lancer();
    ASSERT_TRUE(attendreEcran("OnboardingScreen"));
    fenetre.reset();
    DatabaseService::instance().reinitialiser();
    int etapes = 0;
    QObject contexte;
    QObject::connect(&ProgresMigration::instance(), &ProgresMigration::change, &contexte, [&](bool enCours, int, int, const QString&) {
        if (enCours) ++etapes;
    });
    lancer();
    ASSERT_TRUE(attendreEcran("OnboardingScreen"));
    EXPECT_EQ(etapes, 0);
}

TEST_F(DemarrageTest, UnopenableDatabaseShowsTheErrorThenRetrySucceeds)
{
    // A folder where the database file should be makes the open fail.
    const QString chemin = dossier() + "/bloque/produits.db";
    QDir().mkpath(chemin);
    DatabaseService::instance().setChemin(chemin);
    lancer();
    ASSERT_TRUE(attendreQue([&] {
        auto* init = nav()->findChild<AppInitializer*>();
        return init && !init->isLoading() && !init->errorMessage().isEmpty();
    }));
    auto* init = nav()->findChild<AppInitializer*>();
    EXPECT_TRUE(init->findChild<QLabel*>("titreErreur")->isVisible());
    EXPECT_EQ(init->errorMessage(), QStringLiteral("Erreur: Le programme n'a pas pu démarrer. Le fichier des données n'a pas pu être ouvert : "
                                                   "vérifiez son dossier et ses droits, puis réessayez."));
    // A screen reader hears the error page's title and the keyboard is on what can be done.
    EXPECT_EQ(init->accessibleName(), QStringLiteral("Erreur d'initialisation"));
    EXPECT_EQ(fenetre->focusWidget(), init->findChild<QPushButton*>("boutonReessayer"));

    QDir(chemin).removeRecursively();
    QTest::mouseClick(init->findChild<QPushButton*>("boutonReessayer"), Qt::LeftButton);
    // Trying again, the screen no longer says it failed.
    if (nav()->courant() == init) EXPECT_NE(init->accessibleName(), QStringLiteral("Erreur d'initialisation"));
    EXPECT_TRUE(attendreEcran("OnboardingScreen"));
}

// A start that goes well never names its screen after the error page it does not show: the
// name a screen reader says as the window opens is one of the texts the screen shows, or none.
TEST_F(DemarrageTest, UnDemarrageQuiReussitNEstPasNommeErreur)
{
    lancer();
    auto* init = nav()->findChild<AppInitializer*>();
    ASSERT_NE(init, nullptr);
    QStringList noms;
    QPointer<AppInitializer> garde(init);
    // Each name it has while it shows, until the route moves on.
    attendreQue([&] {
        if (garde && nav()->courant() == garde && !noms.contains(garde->accessibleName())) noms << garde->accessibleName();
        return !garde || nav()->courant() != garde;
    });
    ASSERT_FALSE(noms.isEmpty());
    for (const QString& n : noms) EXPECT_NE(n, QStringLiteral("Erreur d'initialisation"));
}

TEST_F(DemarrageTest, QuitClearsEveryPreferenceAndOpensSignIn)
{
    prefs().setString("onboarding", "oui");
    prefs().setBool("isDarkMode", true);
    prefs().setString("email", "a@b.cd");
    const QString chemin = dossier() + "/bloque/produits.db";
    QDir().mkpath(chemin);
    DatabaseService::instance().setChemin(chemin);
    lancer({600, 900});
    ASSERT_TRUE(attendreQue([&] {
        auto* init = nav()->findChild<AppInitializer*>();
        return init && !init->errorMessage().isEmpty();
    }));
    QTest::mouseClick(nav()->findChild<QPushButton*>("boutonQuitter"), Qt::LeftButton);
    ASSERT_TRUE(attendreEcran("LoginPage"));
    EXPECT_TRUE(prefs().cles().isEmpty());
    EXPECT_FALSE(ThemeProvider::instance().estSombre());
}

TEST_F(DemarrageTest, SavedDarkModeIsAppliedAfterTheFirstFrameAndToggleRoundTrips)
{
    prefs().setBool("isDarkMode", true);
    lancer();
    EXPECT_FALSE(ThemeProvider::instance().estSombre());   // the first frame is light
    ASSERT_TRUE(attendreQue([] { return ThemeProvider::instance().estSombre(); }));
    ThemeProvider::instance().toggleTheme();
    EXPECT_EQ(prefs().getBool("isDarkMode"), false);
    ThemeProvider::instance().toggleTheme();
    EXPECT_EQ(prefs().getBool("isDarkMode"), true);
    EXPECT_TRUE(ThemeProvider::instance().estSombre());
}

TEST_F(DemarrageTest, CommandLineReachesTheSelfUpdateUntouched)
{
    const QStringList arguments = {"zolt", "zolt://maj?canal=stable", "--autre"};
    lancer({1280, 800}, arguments);
    EXPECT_EQ(AppUpdateService::instance().arguments(), arguments);
}

TEST_F(DemarrageTest, HostRegistersItsNativeServicesInOrderAndOthersFailCleanly)
{
    const QStringList faits = hote::enregistrerPlugins(Canaux::instance());
    EXPECT_EQ(Canaux::instance().canaux(), faits);
    EXPECT_LT(faits.indexOf(canal::fichiers), faits.indexOf(canal::ouvrirFichier));
    EXPECT_LT(faits.indexOf(canal::dossiers), faits.indexOf(canal::liens));
    const auto version = Canaux::instance().appeler(canal::paquet, "version");
    ASSERT_TRUE(version.ok);
    const auto geo = Canaux::instance().appeler(canal::geolocalisation, "position");
    EXPECT_FALSE(geo.ok);
    EXPECT_EQ(geo.code, "non_implemente");
    const auto support = Canaux::instance().appeler(canal::dossiers, "support");
    ASSERT_TRUE(support.ok);
    EXPECT_EQ(support.valeur.toString(), dossierDonnees());
}

TEST_F(DemarrageTest, StandardDialogsSpeakFrench)
{
    lancer();
    QDialogButtonBox boutons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(boutons.button(QDialogButtonBox::Cancel)->text().remove('&'), "Annuler");
    EXPECT_EQ(boutons.button(QDialogButtonBox::Save)->text().remove('&'), "Enregistrer");

    QPrinter imprimante;
    QPrintDialog dialogue(&imprimante);
    dialogue.show();   // the printer list is filled when the dialog shows
    QCoreApplication::processEvents();
    QStringList textes;
    for (auto* b : dialogue.findChildren<QAbstractButton*>()) textes << b->text().remove('&');
    for (auto* c : dialogue.findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i) textes << c->itemText(i);
    EXPECT_TRUE(textes.contains("Imprimer")) << textes.join(" | ").toStdString();
    EXPECT_TRUE(textes.contains("Annuler")) << textes.join(" | ").toStdString();
    EXPECT_TRUE(textes.contains("Imprimer dans un fichier (PDF)")) << textes.join(" | ").toStdString();
    EXPECT_FALSE(textes.contains("Cancel"));
    dialogue.hide();
}

namespace {
// Of the given shared libraries, those mapped into this process (by file name prefix), in the
// given order, joined by spaces.
std::string bibliothequesChargees(const QStringList& prefixes)
{
    QFile carte(QStringLiteral("/proc/self/maps"));
    if (!carte.open(QIODevice::ReadOnly)) return "/proc/self/maps illisible";
    QStringList noms;
    for (const QByteArray& ligne : carte.readAll().split('\n')) noms << QFileInfo(QString::fromUtf8(ligne.mid(ligne.lastIndexOf(' ') + 1))).fileName();
    QStringList chargees;
    for (const QString& p : prefixes)
        if (std::any_of(noms.cbegin(), noms.cend(), [&p](const QString& n) { return n.startsWith(p); })) chargees << p;
    return chargees.join(' ').toStdString();
}

// Qt Charts and its OpenGL widgets, Qt Pdf and its JPEG 2000 reader.
const QStringList bibliothequesDesGraphiques = {QStringLiteral("libQt6Charts"), QStringLiteral("libQt6OpenGL")};
const QStringList bibliothequesDesPdf = {QStringLiteral("libQt6Pdf"), QStringLiteral("libopenjp2")};

// Runs one disabled case of this program alone in a child process; its output.
QByteArray casEnfant(const QString& cas, bool* reussi)
{
    QProcess enfant;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZOLT_TEST_ENFANT_MODULES", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The child runs its one case whatever slice of the program this one is.
    for (const char* v : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"}) env.remove(v);
    enfant.setProcessEnvironment(env);
    enfant.setProcessChannelMode(QProcess::MergedChannels);
    enfant.start(QCoreApplication::applicationFilePath(), {"--gtest_also_run_disabled_tests", "--gtest_filter=DemarrageTest." + cas});
    *reussi = enfant.waitForFinished(120000) && enfant.exitStatus() == QProcess::NormalExit && enfant.exitCode() == 0;
    return enfant.readAll();
}

// A PDF of one page with a line of text.
QString pdfDUnePage(const QTemporaryDir& dossier)
{
    const QString chemin = dossier.filePath("page.pdf");
    QPdfWriter ecrivain(chemin);
    QPainter p(&ecrivain);
    p.drawText(QPointF(100, 100), "Bonjour");
    return chemin;
}
}

// Run alone in a process of its own by the last case: nothing has loaded a module before.
TEST_F(DemarrageTest, DISABLED_ModulesLourdsAuPremierUsage)
{
    if (qEnvironmentVariableIsEmpty("ZOLT_TEST_ENFANT_MODULES")) GTEST_SKIP() << "lancé par ChartsAndPdfLoadOnFirstUseAndTheirAbsenceLeavesTheProgramUsable";
    prefs().setString("onboarding", "oui");
    lancer();
    ASSERT_TRUE(attendreEcran("LoginPageWindows"));
    fenetre->grab();   // the sign-in page drawn
    EXPECT_EQ(bibliothequesChargees(bibliothequesDesGraphiques + bibliothequesDesPdf), "");

    std::unique_ptr<QWidget> anneau(graphiques::anneau({{"A", 2, Qt::red}, {"B", 1, Qt::blue}}, 120));
    EXPECT_TRUE(anneau->inherits("QChartView")) << anneau->metaObject()->className();
    EXPECT_EQ(bibliothequesChargees(bibliothequesDesGraphiques), "libQt6Charts libQt6OpenGL");
    EXPECT_EQ(bibliothequesChargees(bibliothequesDesPdf), "");

    QTemporaryDir dossier;
    RenduPdf rendu;
    QString erreur;
    ASSERT_TRUE(rendu.ouvrir(pdfDUnePage(dossier), &erreur)) << erreur.toStdString();
    EXPECT_FALSE(rendu.rendre(0, 1).isNull());
    EXPECT_EQ(bibliothequesChargees(bibliothequesDesPdf), "libQt6Pdf libopenjp2");
    std::puts("MODULES_CHARGES_AU_PREMIER_USAGE");
}

// Run alone in a process of its own by the same case: no module may be loaded before it says none can be.
TEST_F(DemarrageTest, DISABLED_SansModules)
{
    if (qEnvironmentVariableIsEmpty("ZOLT_TEST_ENFANT_MODULES")) GTEST_SKIP() << "lancé par ChartsAndPdfLoadOnFirstUseAndTheirAbsenceLeavesTheProgramUsable";
    ignorerModules();
    prefs().setString("onboarding", "oui");
    lancer();
    ASSERT_TRUE(attendreEcran("LoginPageWindows"));
    // A chart's place says it cannot be drawn; drawing in it does nothing.
    std::unique_ptr<QWidget> anneau(graphiques::anneau({{"A", 2, Qt::red}}, 120));
    auto* texte = qobject_cast<QLabel*>(anneau.get());
    ASSERT_NE(texte, nullptr) << anneau->metaObject()->className();
    EXPECT_EQ(texte->text(), "Graphique indisponible sur cet appareil.");
    EXPECT_EQ(anneau->objectName(), "anneau");
    graphiques::dessiner(anneau.get(), {graphiques::Barres{{"L"}, {{"FC", Qt::blue, false, {1}, {}}}}});
    EXPECT_FALSE(graphiques::disponibles());
    // A PDF cannot be read, with the reason, and its drawing is empty.
    QTemporaryDir dossier;
    RenduPdf rendu;
    QString erreur;
    EXPECT_FALSE(rendu.ouvrir(pdfDUnePage(dossier), &erreur));
    EXPECT_EQ(erreur, "Lecture des PDF indisponible sur cet appareil (module de lecture absent)");
    EXPECT_FALSE(rendu.estOuvert());
    EXPECT_TRUE(rendu.rendre(0, 1).isNull());
    // A missing file still says so first.
    EXPECT_FALSE(rendu.ouvrir(dossier.filePath("absent.pdf"), &erreur));
    EXPECT_EQ(erreur, "Fichier introuvable");
    EXPECT_EQ(bibliothequesChargees(bibliothequesDesGraphiques + bibliothequesDesPdf), "");
    std::puts("SANS_MODULES_SANS_PANNE");
}

TEST_F(DemarrageTest, ChartsAndPdfLoadOnFirstUseAndTheirAbsenceLeavesTheProgramUsable)
{
    struct Cas {
        const char* enfant;
        const char* marque;   // printed by the child once all its checks ran
    };
    for (const Cas& c : {Cas{"DISABLED_ModulesLourdsAuPremierUsage", "MODULES_CHARGES_AU_PREMIER_USAGE"},
                         Cas{"DISABLED_SansModules", "SANS_MODULES_SANS_PANNE"}}) {
        SCOPED_TRACE(c.enfant);
        bool reussi = false;
        const QByteArray sortie = casEnfant(c.enfant, &reussi);
        EXPECT_TRUE(reussi) << sortie.toStdString();
        EXPECT_TRUE(sortie.contains(c.marque)) << sortie.toStdString();
    }
}
