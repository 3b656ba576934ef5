// The transport home: its figures locally and online, its menu, and the trip opening.
#include "outils_transport.h"
#include "recouvrements.h"
#include "plateforme/dossiers.h"
#include "services/logo_telechargement.h"
#include "transport/dashboard_transport_logiqtique.h"
#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Each test prepares rows, preferences and server answers first, then opens the home, which loads
// its figures on opening.
class TransportAccueil : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // Destroys the window while the base fixture is still set up; as a member it would
        // otherwise last until after the base teardown.
        f.reset();
        TransportTest::TearDown();
    }
    // The returned pointer is good only while this window lives: a later call, or a reset of f,
    // replaces the window it was pushed on.
    TransportLogistiqueDashboard* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* d = new TransportLogistiqueDashboard;
        f->nav->push(d);
        // The load is asynchronous and the counters show "…" until it ends, so reading them
        // earlier would compare placeholders. A timeout fails the test but still returns the page.
        EXPECT_TRUE(attendreQue([d] { return d->compteurs().first()->valeurAffichee() != "…"; }));
        return d;
    }
    // Returns null when the sheet does not appear in time, so callers assert on the result before
    // using it.
    FeuilleNouvelleCourse* feuilleOuverte(TransportLogistiqueDashboard* d)
    {
        d->boutonCourse()->click();
        FeuilleNouvelleCourse* s = nullptr;
        attendreQue([&] { return (s = f->superpose<FeuilleNouvelleCourse>("FeuilleNouvelleCourse")) != nullptr; });
        return s;
    }
    void vendreLocal(const QString& jour, const QString& devise, double totPv, double remise, double tva, const QString& status = "0")
    {
        // The row key is built from the total and the status, for example V50000 for 5000 and "0".
        // Two sales with the same total and status would share a key, so give them different
        // totals.
        bdd().insert("ventes", {{"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", jour}, {"devise", devise}, {"tot_pv", totPv},
                                {"remise", remise}, {"tva", tva}, {"status", status}, {"iu", QString("V%1%2").arg(totPv).arg(status)}});
    }
};
}

TEST_F(TransportAccueil, SansOperationDuJourDeuxDevisesAZero)
{
    auto* d = ouvrir();
    // With no operation today, USD and CDF are shown at zero, in that order. Each line reads as
    // the currency code, a bar, then the formatted amount.
    EXPECT_EQ(d->lignesFinance("Ventes"), (QStringList{"USD|$ 0,00", "CDF|FC 0,00"}));
    EXPECT_EQ(d->lignesFinance("Solde"), (QStringList{"USD|$ 0,00", "CDF|FC 0,00"}));
    EXPECT_EQ(d->boutonCourse()->text(), "Créer une course");
}

TEST_F(TransportAccueil, CompteursEtArgentDuJourParDeviseEnLocal)
{
    referencesDeBase();
    ajouter("passagers", {{"iu", "P1"}, {"nom", "A"}});
    // Of the three passengers only P1 counts: P2 has the deleted status and P3 belongs to another
    // branch, hence "Passagers=1" below.
    ajouter("passagers", {{"iu", "P2"}, {"nom", "B"}, {"status", "1"}});
    ajouter("passagers", {{"iu", "P3"}, {"nom", "C"}, {"id_suc", "S2"}});
    // The two live FC sales give 5000 - 500 + 100 = 4600, plus 1000, so 5600. The 9999 sale is
    // deleted and the USD one is from the day before, so neither may add to the figures.
    vendreLocal("2026-12-18", "FC", 5000, 500, 100);
    vendreLocal("2026-12-18", "FC", 1000, 0, 0);
    vendreLocal("2026-12-18", "FC", 9999, 0, 0, "1");
    vendreLocal("2026-12-17", "USD", 40, 0, 0);
    // An expense in a currency that has no sale: EUR must still get a line at zero among the
    // receipts, and its balance becomes 0 - 30 = -30.
    bdd().insert("depenses", {{"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", "2026-12-18"}, {"devise", "EUR"}, {"montant", 30.0}, {"status", "0"}});
    auto* d = ouvrir();
    QStringList compteurs;
    for (auto* c : d->compteurs()) compteurs << c->titre() + "=" + c->valeurAffichee();
    // This test adds no seat or destination of its own; the 3 and the 2 come from the shared
    // reference rows and change with them.
    EXPECT_EQ(compteurs, (QStringList{"Passagers=1", "Sièges=3", "Destinations=2", "Locations=0"}));
    // Each counter is heard, and holds as its text, what it shows: its title, then its figure.
    for (auto* c : d->compteurs()) {
        EXPECT_EQ(c->accessibleName(), c->titre() + " " + c->valeurAffichee());
        EXPECT_EQ(c->text(), c->accessibleName());
    }
    // Receipts are tot_pv - remise + tva of the day's live rows; each currency on its own line.
    const QString nb(QChar(0x202F));
    QStringList ventes = d->lignesFinance("Ventes");
    // Sorted because the order of the currencies is not what this test checks.
    ventes.sort();
    EXPECT_EQ(ventes, (QStringList{"EUR|€ 0,00", "FC|FC 5" + nb + "600,00"}));
    // The card of receipts is heard with its amounts, not as a bare title.
    const QString carteVentes = trouver<QWidget>(d, "finance0")->accessibleName();
    EXPECT_TRUE(carteVentes.startsWith("Ventes / Entrées ")) << carteVentes.toStdString();
    EXPECT_TRUE(carteVentes.contains("FC 5" + nb + "600,00")) << carteVentes.toStdString();
    // The spoken name puts the code after the amount, the reverse of the lines compared above.
    EXPECT_TRUE(carteVentes.contains("€ 0,00 EUR")) << carteVentes.toStdString();
    EXPECT_EQ(d->stats().solde.value("EUR"), -30.0);
    EXPECT_EQ(d->stats().solde.value("FC"), 5600.0);
    // Yesterday's currency must have no entry at all, not an entry at zero.
    EXPECT_FALSE(d->stats().ventes.contains("USD"));
    patienter(50);
    // The picture goes to the folder named by ZOLT_CAPTURES, or to the test's own folder when that
    // is unset. The result of the save is not checked.
    d->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_transport_1366.png"));
}

TEST_F(TransportAccueil, FormatDesMontantsParSymbole)
{
    // CDF and FC share one symbol, and RWF, which has none of its own here, shows its code
    // instead. With 1234.5 each gives the symbol, a space, then 1 234,50 with U+202F between the
    // thousands.
    const QList<QPair<QString, QString>> cas{{"USD", "$"}, {"EUR", "€"}, {"GBP", "£"}, {"JPY", "¥"}, {"CDF", "FC"}, {"FC", "FC"}, {"RWF", "RWF"}};
    for (const auto& [code, symbole] : cas)
        EXPECT_EQ(TransportLogistiqueDashboard::_formatCurrency(1234.5, code), symbole + " 1" + QChar(0x202F) + "234,50") << code.toStdString();
}

TEST_F(TransportAccueil, EnLigneLesChiffresViennentDuServeur)
{
    // The local rows hold two destinations, yet the expected online count is 0: a figure taken
    // from the device instead of the server would show up here.
    referencesDeBase();
    enLigne(true);
    // Forced before the home opens, since opening sends the request. The answer mixes text and
    // numbers, has one count that is not a number, leaves one count out and repeats USD.
    serveur().forcer(TransportApi::script,
                     demo::Reponse::json({{"status", "success"},
                                          {"compteurs", QJsonObject{{"passagers", "12"}, {"sieges_engins", 40}, {"destination_libelle", "x"}}},
                                          {"ventes", QJsonArray{QJsonObject{{"devise", "USD"}, {"total", "10.5"}}, QJsonObject{{"devise", "USD"}, {"total", 20}}}},
                                          {"depenses", QJsonArray{QJsonObject{{"devise", "CDF"}, {"total", 300}}}}}));
    auto* d = ouvrir();
    QStringList compteurs;
    for (auto* c : d->compteurs()) compteurs << c->valeurAffichee();
    // A count is read from its text: 40 as a number counts, "x" does not.
    EXPECT_EQ(compteurs, (QStringList{"12", "40", "0", "0"}));
    // Currencies of the sales come first, then those met only in the expenses; the repeated USD is
    // listed once.
    EXPECT_EQ(d->stats().devises, (QStringList{"USD", "CDF"}));
    EXPECT_EQ(d->stats().ventes.value("USD"), 20.0);   // the later element of a currency replaces the earlier
    // CDF has an expense and no sale, so its balance is 0 - 300.
    EXPECT_EQ(d->stats().solde.value("CDF"), -300.0);
    // A refused load keeps the figures and says why.
    serveur().forcer(TransportApi::script, demo::Reponse::json({{"status", "error"}, {"message", "Session expirée"}}));
    // Called directly to reload the same page, so the figures of the first answer are there to be
    // kept.
    d->_loadDashboardData();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur de chargement: Session expirée"); }));
    EXPECT_EQ(d->stats().ventes.value("USD"), 20.0);
}

TEST_F(TransportAccueil, MenuSelonLeRole)
{
    // The entries every role gets at the top of the menu. The comparison below is on whole lists,
    // so order counts as much as presence.
    const QStringList communs{"Comptes de Trésorerie", "Bus", "Services supplémentaires", "Chauffeurs", "Importer les opérations", "Profil",
                              "Exporter les opérations", "Journal de course", "Rapport de Trésorerie", "Dépenses"};
    const QStringList fin{"Fichiers Sauvegardés", "Télécharger logo", "Annonces", "Nous contacter", "Déconnexion"};
    struct Cas {
        const char* role;
        QStringList attendu;
    };
    // An administrator's three extra entries sit between the common block and the closing one, not
    // at the end.
    const Cas cas[] = {{"ADMIN", communs + QStringList{"Succursales", "Travailleurs", "Transactions Mobile Money"} + fin}, {"User", communs + fin}};
    for (const Cas& c : cas) {
        // The role is set before the home is opened, and the window is dropped at the end of each
        // turn so that the next role starts from a new page.
        prefs().setString("role", c.role);
        auto* d = ouvrir();
        EXPECT_EQ(d->entreesMenu(), c.attendu) << c.role;
        f.reset();
    }
}

TEST_F(TransportAccueil, OuvrirSansDestinationOuSansChauffeurEstRefuse)
{
    auto* d = ouvrir();
    d->boutonCourse()->click();
    // Destinations are checked before drivers: with neither present, only the first lack is
    // reported.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Aucune destination disponible. Veuillez d'abord créer des destinations."); }));
    // The row is added while the same home stays open; the next click gets past the first refusal,
    // so the press reads the current rows, not those known at opening.
    ajouter("destination_libelle", {{"iu", "D1"}, {"libelle", "Goma"}, {"montant", 5000.0}, {"devise", "FC"}});
    d->boutonCourse()->click();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Aucun chauffeur disponible. Veuillez d'abord créer des chauffeurs."); }));
    EXPECT_EQ(f->superpose<FeuilleNouvelleCourse>("FeuilleNouvelleCourse"), nullptr);
}

TEST_F(TransportAccueil, LeFormulaireVerifieChaqueChampDansLOrdre)
{
    referencesDeBase();
    auto* d = ouvrir();
    auto* s = feuilleOuverte(d);
    ASSERT_NE(s, nullptr);
    // Without a bus the vehicle choice is absent.
    EXPECT_EQ(s->findChild<QComboBox*>("Véhicule (facultatif)"), nullptr);
    auto* dest = s->findChild<QComboBox*>("Destination");
    auto* chauffeur = s->findChild<QComboBox*>("Chauffeur");
    auto* montant = s->findChild<QLineEdit*>("Montant");
    auto* km = s->findChild<QLineEdit*>("Kilométrage de départ");
    // Runs the form's check and returns its message. The check stops at the first field at fault,
    // so each expectation below names the next field in order.
    const auto message = [&] {
        QString m;
        s->verifier(&m);
        return m;
    };
    EXPECT_EQ(message(), "Veuillez choisir une destination");
    dest->setCurrentText("Goma");
    // Choosing a destination fills in its price and currency, so the amount has to be cleared
    // further down to reach its own message.
    EXPECT_EQ(montant->text(), "5000");
    EXPECT_EQ(s->findChild<QLabel*>("deviseCourse")->text(), "FC");
    EXPECT_EQ(message(), "Veuillez choisir un chauffeur");
    chauffeur->setCurrentText("Jean Kabila");
    montant->clear();
    EXPECT_EQ(message(), "Veuillez saisir un montant");
    montant->setText("12,5");
    EXPECT_EQ(message(), "Veuillez saisir le kilométrage de départ");
    km->setText("abc");
    // The amount is now filled but is not a number, which gives a different message from an empty
    // one and quotes the text typed.
    montant->setText("douze");
    EXPECT_EQ(message(), "Montant invalide : « douze » n'est pas un nombre : saisissez des chiffres, avec une virgule ou un point pour les décimales (par exemple 1 500,50).");
    montant->setText("12,5");
    QString m;
    const auto o = s->verifier(&m);
    // The check returns an optional that is empty on refusal; once it passes, "12,5" typed with a
    // comma comes back as 12.5.
    ASSERT_TRUE(o.has_value()) << m.toStdString();
    EXPECT_EQ(o->montant, 12.5);
    // Clearing the destination empties the amount.
    dest->setCurrentIndex(0);
    // Index 0 is the entry that stands for no destination.
    EXPECT_EQ(montant->text(), "");
}

TEST_F(TransportAccueil, OuvrirEcritLaLigneEtLesPreferencesPuisOuvreLaPageDeCourse)
{
    referencesDeBase();
    // One bus is enough for the vehicle choice to appear; the field is absent without it.
    ajouter("bus", {{"iu", "B1"}, {"immatriculation", "KV-123"}, {"marque", "Isuzu"}, {"nb_places", 30}});
    auto* d = ouvrir();
    auto* s = feuilleOuverte(d);
    ASSERT_NE(s, nullptr);
    auto* vehicule = s->findChild<QComboBox*>("Véhicule (facultatif)");
    ASSERT_NE(vehicule, nullptr);
    // The first bus is at index 1, after the entry for no vehicle.
    EXPECT_EQ(vehicule->itemText(1), "KV-123  ·  Isuzu  ·  30 pl.");
    s->findChild<QComboBox*>("Destination")->setCurrentText("Bukavu");
    s->findChild<QComboBox*>("Chauffeur")->setCurrentText("Jean Kabila");
    vehicule->setCurrentIndex(1);
    // Spaces and a decimal comma on purpose: the trip row must hold the number 1500.5, while the
    // preferences keep the text exactly as typed.
    s->findChild<QLineEdit*>("Kilométrage de départ")->setText(" 1500,5 ");
    s->commencer()->click();
    ASSERT_TRUE(attendreQue([&] { return f->route() == "CoursesPage"; }));
    const Lignes l = local("SELECT * FROM courses_transport");
    ASSERT_EQ(l.size(), 1);
    const QVariantMap r = l.first();
    // The trip number is the departure time without separators: 2026-12-18 09:30:15 becomes
    // 20261218093015.
    EXPECT_EQ(r.value("numero_course").toString(), "20261218093015");
    // A destination without currency opens the trip in USD.
    EXPECT_EQ(r.value("devise").toString(), "USD");
    EXPECT_EQ(r.value("tarif").toDouble(), 12.0);
    EXPECT_EQ(r.value("km_depart").toDouble(), 1500.5);
    // The row stores the bus's registration, not its key B1.
    EXPECT_EQ(r.value("bus").toString(), "KV-123");
    EXPECT_EQ(r.value("date_depart").toString(), "2026-12-18 09:30:15");
    EXPECT_EQ(r.value("statut").toString(), "en_cours");
    EXPECT_EQ(r.value("user").toString(), "Agent Mbuyi");
    // The trip page works from these preferences, so they must agree with the row: the same number
    // and the same key.
    const CourseEnCours c = CourseEnCours::lire(prefs());
    EXPECT_EQ(c.numero, "20261218093015");
    EXPECT_EQ(c.courseIu, r.value("iu").toString());
    EXPECT_EQ(c.destinationDevise, "USD");
    EXPECT_EQ(c.kilometreDepart, " 1500,5 ");
    // The fallback of -1 makes a missing preference fail the comparison.
    EXPECT_EQ(prefs().getDouble("destination_montant").value_or(-1), 12.0);
}

TEST_F(TransportAccueil, UneOuvertureEnLigneRefuseeNOuvreRien)
{
    referencesDeBase();
    enLigne(true);
    auto* d = ouvrir();
    auto* s = feuilleOuverte(d);
    ASSERT_NE(s, nullptr);
    s->findChild<QComboBox*>("Destination")->setCurrentText("Goma");
    s->findChild<QComboBox*>("Chauffeur")->setCurrentText("Jean Kabila");
    s->findChild<QLineEdit*>("Kilométrage de départ")->setText("100");
    // The refusal is set only now, once the home and the sheet are loaded, so that it meets the
    // opening request and not the earlier loads.
    serveur().forcer(TransportApi::script, demo::Reponse::json({{"status", "error"}, {"message", "Quota atteint"}}));
    s->commencer()->click();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur : Quota atteint"); }));
    // A refusal must leave no trace of a trip: no number in the preferences and the same route.
    // The sheet stays open with its button enabled, so the user can try again.
    EXPECT_FALSE(prefs().contient("numero_course"));
    EXPECT_EQ(f->route(), "TransportLogistiqueDashboard");
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->commencer()->isEnabled());
    // Accepted the second time: the server holds the trip row, the device none.
    serveur().nePlusForcer(TransportApi::script);
    // The same sheet is sent again without refilling it, so its values must have survived the
    // refusal.
    s->commencer()->click();
    ASSERT_TRUE(attendreQue([&] { return f->route() == "CoursesPage"; }));
    // Exactly one row: the refused attempt left nothing on the server.
    EXPECT_EQ(distant("courses_transport").size(), 1);
    EXPECT_EQ(distant("courses_transport").first().value("devise").toString(), "FC");
    EXPECT_TRUE(local("SELECT * FROM courses_transport").isEmpty());
}

TEST_F(TransportAccueil, UneCourseEnCoursSeContinueSansFormulaire)
{
    referencesDeBase();
    // The trip is opened before the home is built, which is what turns the button's text into
    // "Continuer la course".
    courseOuverte();
    auto* d = ouvrir(500);
    EXPECT_EQ(d->boutonCourse()->text(), "Continuer la course");
    // The steps are checked at their edges: 599 still gives two columns, 600 already gives three,
    // and 1000 gives four.
    EXPECT_EQ(TransportLogistiqueDashboard::colonnesPour(599), 2);
    EXPECT_EQ(TransportLogistiqueDashboard::colonnesPour(600), 3);
    EXPECT_EQ(TransportLogistiqueDashboard::colonnesPour(1000), 4);
    patienter(50);
    d->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_transport_500.png"));
    // The dark-mode button covers none of the day's figures, even when they fill the narrow home.
    EXPECT_EQ(textesRecouvertsPar(d, trouver<QWidget>(d, "basculerTheme")), QStringList());
    d->boutonCourse()->click();
    EXPECT_TRUE(attendreQue([&] { return f->route() == "CoursesPage"; }));
    EXPECT_EQ(f->superpose<FeuilleNouvelleCourse>("FeuilleNouvelleCourse"), nullptr);
}

TEST_F(TransportAccueil, LeMenuTelechargeLeLogoDansLeDossierDesTickets)
{
    // A tiny picture encoded in memory, so the test needs no image on disk. The route copies the
    // bytes, and must therefore be set up after the save.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    serveur().route("/logos/kivu.jpg", [png](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut(png, "image/png"); });
    serveur().route("/logos/absent.png", [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut("non", "text/plain", 404); });
    auto* d = ouvrir();
    prefs().setString("logo", serveur().url() + "/logos/absent.png");
    // The test never shows the menu, so it sends by hand the signal Qt emits just before showing
    // one. It does so again after the address changes, and looks the action up afresh each time.
    emit d->menu()->aboutToShow();
    d->menu()->findChild<QAction*>("Télécharger")->trigger();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Échec du téléchargement: 404"); }));
    prefs().setString("logo", serveur().url() + "/logos/kivu.jpg");
    emit d->menu()->aboutToShow();
    d->menu()->findChild<QAction*>("Télécharger")->trigger();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Logo mis à jour avec succès"); }));
    // The file is named logo whatever its name on the server, and takes the extension of the
    // address: kivu.jpg becomes logo.jpg, even though the bytes served are PNG.
    EXPECT_EQ(fichierLogo(Dossiers::donnees() + "/img"), Dossiers::donnees() + "/img/logo.jpg");
}
