// Amounts typed in the transport and bus-rental forms (ticket sale, trip opening, passengers,
// destination fares, extra services, rental operations): what is not a finite amount of the
// currency's cents under the bound is refused in French before anything is written, the form
// stays open with the typed text, and an accepted text writes exactly its amount. Kilometres and
// seat counts that are no plain count are stored as 0, never as an endless or negative number.
#include "outils_impression.h"
#include "outils_transport.h"
#include "components/barre_message.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include "transport/bus_gestion.h"
#include "transport/courses.h"
#include "transport/dashboard_bus_screen.h"
#include "transport/dashboard_transport_logiqtique.h"
#include "transport/passagers.h"
#include "transport/registres_transport.h"
#include "transport/services_transport_screen.h"
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;
using namespace zolt::transport;

namespace {

const std::vector<SaisieTypee> casArgent = avecEnPlus(saisiesArgent(), {{"abc", false, 0}, {"1\u202F500,50", true, 1500.5}});

// A refused amount's message: « Montant invalide », then why the reader refused the text.
QString montantInvalide(const char* texte, const QString& devise = QString())
{
    // The reason is taken from the reader itself, with the same currency as the form, so these
    // tests check that the form passes that reason on and not how it is worded. The check under it
    // catches a case listed as refused which the reader accepts: the expected message would then
    // be a bare prefix.
    const nombres::Saisie lu = nombres::lireSaisieMontant(QString::fromUtf8(texte), devise);
    EXPECT_FALSE(lu.erreur.isEmpty()) << texte;
    return QStringLiteral("Montant invalide : ") + lu.erreur;
}

// Fixture for forms driven from the outside: a test types into named fields, presses a button,
// then compares the screen and the local tables with what they were before. It holds the window
// and the fake print dialog, which an accepted ticket sale needs since it goes on to the printing
// page.
class SaisieMontantsTransport : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    std::unique_ptr<FauxDialogue> impression;
    void SetUp() override
    {
        TransportTest::SetUp();
        impression = std::make_unique<FauxDialogue>();
        prefs().setString("devise", "FC");
    }
    void TearDown() override
    {
        // A test stopped by a fatal assertion can leave a dialog open, so top-level dialogs are
        // closed before the window goes. The base teardown comes last, once no screen of the
        // window is left.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->close();
        f.reset();
        impression.reset();
        TransportTest::TearDown();
    }
    template <typename T>
    T* ouvrir(T* ecran)
    {
        // The new window is built before the assignment destroys the previous one. A test calling
        // this on each pass therefore starts again with a new navigation stack, and must take its
        // screen pointer from the returned value each time.
        f = std::make_unique<Fenetre>(1366, 800);
        f->nav->push(ecran);
        return ecran;
    }
    void effacerMessages()
    {
        // Run between cases that share a screen: the success bar of an accepted case would
        // otherwise still be up when the next, refused case checks that no success is shown.
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
    // The table name is joined into the text because SQL cannot bind an identifier as a parameter;
    // pass literal names only. COUNT gives one row even for an empty table, so first() has
    // something to read.
    int lignes(const QString& table) { return local("SELECT COUNT(*) AS n FROM " + table).first().value("n").toInt(); }
    // The total the database keeps for a trip number (tableid) with every receipt.
    double totalTenu(const QString& numero)
    {
        // SUM over no rows is NULL; COALESCE turns it into 0, which is what the running totals
        // start from. The rental test passes a bus plate here in place of a trip number.
        return local("SELECT COALESCE(SUM(montant), 0) AS t FROM recettes_courses WHERE numero = ?", {numero}).first().value("t").toDouble();
    }
    // What a refused text leaves: its message, no success, the tables as they were, its text.
    // The field may be gone when its form wrongly accepted the text: it is watched.
    void verifierRefus(QPointer<QLineEdit> champ, const SaisieTypee& c, const QString& message, const QString& succes, const QMap<QString, int>& avant)
    {
        // An empty message skips this wait. The rental form uses that, as it shows its refusal in
        // a label beside the field and the test checks that label itself.
        if (!message.isEmpty()) EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); })) << f->messages().join('|').toStdString();
        // Absence cannot be waited for. The pause leaves time for a late write or success message
        // to appear, otherwise the checks below could pass too early.
        patienter(50);
        if (!succes.isEmpty()) EXPECT_FALSE(f->aAffiche(succes));
        // Row counts reveal added or removed rows but not a changed value, so tests with a kept
        // total compare that separately.
        for (auto it = avant.cbegin(); it != avant.cend(); ++it) EXPECT_EQ(lignes(it.key()), it.value()) << it.key().toStdString() << ": nothing written";
        // A fatal assertion leaves only this helper, not the test that called it. That is why
        // callers check HasFatalFailure() straight after, before they touch a form that may be
        // gone.
        ASSERT_TRUE(champ && champ->isVisible()) << "the form stays open for a correction";
        EXPECT_EQ(champ->text(), c.texte);
    }
};

// One trip page serves all cases, and attendu adds up the accepted fares only. After an accepted
// 1500.5, a refused text must leave the trip's total with that 1500.5 included and nothing more.
TEST_F(SaisieMontantsTransport, TheTicketSaleRecordsOnlyAFareInTheTripsCents)
{
    referencesDeBase();
    courseOuverte("USD");
    const QString numero = "20261218080000";
    auto* p = ouvrir(new CoursesPage);
    // The tiles are read by position, the first one opening the sale form, so the page must have
    // finished loading and hold its three tiles before the first click.
    ASSERT_TRUE(attendreQue([p] { return !p->chargement() && p->tuiles().size() == 3; }));
    double attendu = 0;
    int n = 0;
    for (const SaisieTypee& c : casArgent) {
        SCOPED_TRACE("« " + std::string(c.texte) + " »");
        effacerMessages();
        // Each sale its own moment: the sale's key is the time.
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)).addSecs(++n));
        // Counted again for each case, since every accepted case before it has added rows.
        const QMap<QString, int> avant{{"passagers", lignes("passagers")}, {"ventes", lignes("ventes")}};
        p->tuiles().at(0)->click();
        FeuilleVentePassager* s = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleVentePassager>("FeuilleVentePassager")) != nullptr; }));
        saisir(s, "Nom complet", QStringLiteral("Passager %1").arg(n));
        saisir(s, "Montant", c.texte);
        cliquer(s, "AJOUTER");
        if (!c.accepte) {
            // The refusal is expected in USD, the currency the trip was opened with, although the
            // preference set in SetUp is FC.
            verifierRefus(s->champ("Montant"), c, montantInvalide(c.texte, "USD"), "", avant);
            if (HasFatalFailure()) return;
            EXPECT_DOUBLE_EQ(totalTenu(numero), attendu) << "the trip's kept total does not move";
            // The total line counts a fare that does not read as nothing.
            EXPECT_EQ(s->texteTotal(), "0 USD");
            // A refused sale leaves its sheet open. It is closed here so that the next pass finds
            // its own new sheet and not this one, still holding the refused text.
            s->fermer();
            continue;
        }
        // An accepted sale shows itself by moving on to the printing page, so the rows are read
        // only after that route is reached.
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransactionTransport"; })) << f->messages().join('|').toStdString();
        EXPECT_EQ(lignes("passagers"), avant.value("passagers") + 1);
        EXPECT_EQ(lignes("ventes"), avant.value("ventes") + 1);
        const Lignes v = local("SELECT pa, pv, tot_pa, tot_pv, devise FROM ventes ORDER BY id DESC LIMIT 1");
        // The fare must reach all four amount columns unchanged; checking them one by one shows
        // which of them was rounded or left out.
        for (const char* col : {"pa", "pv", "tot_pa", "tot_pv"}) EXPECT_DOUBLE_EQ(v.first().value(col).toDouble(), c.valeur) << col;
        EXPECT_EQ(v.first().value("devise").toString(), "USD");
        EXPECT_DOUBLE_EQ(local("SELECT montant FROM passagers ORDER BY id DESC LIMIT 1").first().value("montant").toDouble(), c.valeur);
        attendu += c.valeur;
        EXPECT_DOUBLE_EQ(totalTenu(numero), attendu);
        f->nav->pop();
        // Back from printing, the trip page must be current again and done loading before its
        // first tile is clicked for the next case.
        ASSERT_TRUE(attendreQue([&] { return f->courant() == p && !p->chargement(); }));
    }
}

TEST_F(SaisieMontantsTransport, TheTripOpeningTakesOnlyAFareInTheDestinationsCents)
{
    referencesDeBase();
    int n = 0;
    for (const SaisieTypee& c : casArgent) {
        SCOPED_TRACE("« " + std::string(c.texte) + " »");
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(11, 0)).addSecs(++n));
        // An accepted case leaves its trip in the preferences. Clearing it gives each case a start
        // with no trip open, and makes the empty numero_course checked after a refusal proof that
        // this case opened none.
        ASSERT_TRUE(CourseEnCours::effacer(prefs()));
        auto* d = ouvrir(new TransportLogistiqueDashboard);
        // The first counter shows « … » until its value arrives; a real value is the sign that the
        // dashboard has loaded.
        ASSERT_TRUE(attendreQue([d] { return d->compteurs().first()->valeurAffichee() != "…"; }));
        const QMap<QString, int> avant{{"courses_transport", lignes("courses_transport")}};
        d->boutonCourse()->click();
        FeuilleNouvelleCourse* s = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleNouvelleCourse>("FeuilleNouvelleCourse")) != nullptr; }));
        choisir(s, "Destination", "Goma");
        choisir(s, "Chauffeur", "Jean Kabila");
        saisir(s, "Montant", c.texte);
        saisir(s, "Kilométrage de départ", "1200");
        cliquer(s, "COMMENCER");
        if (!c.accepte) {
            verifierRefus(s->findChild<QLineEdit*>("Montant"), c, montantInvalide(c.texte, "FC"), "", avant);
            if (HasFatalFailure()) return;
            EXPECT_TRUE(prefs().texte("numero_course").isEmpty()) << "no trip is open";
            // The sheet can stay open here: the next pass builds a new window and dashboard.
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->route() == "CoursesPage"; })) << f->messages().join('|').toStdString();
        EXPECT_EQ(lignes("courses_transport"), avant.value("courses_transport") + 1);
        const Lignes l = local("SELECT tarif, devise, km_depart FROM courses_transport ORDER BY id DESC LIMIT 1");
        EXPECT_DOUBLE_EQ(l.first().value("tarif").toDouble(), c.valeur);
        EXPECT_EQ(l.first().value("devise").toString(), "FC");
        EXPECT_DOUBLE_EQ(l.first().value("km_depart").toDouble(), 1200);
        // The fare is kept in the preferences as well as on the trip's row. A missing preference
        // reads as -1, so it cannot pass for a fare of 0.
        EXPECT_DOUBLE_EQ(prefs().getDouble("destination_montant").value_or(-1), c.valeur);
    }
}

// The same page is used for all cases, so each one must end with the form closed, by saving or by
// cancelling. The expected refusal is built without a currency, as this form is given none.
TEST_F(SaisieMontantsTransport, ThePassengerFormWritesOnlyAnAmountInCents)
{
    auto* p = ouvrir(new PassagersPage);
    ASSERT_TRUE(attendreQue([p] { return !p->chargement(); }));
    int n = 0;
    for (const SaisieTypee& c : casArgent) {
        SCOPED_TRACE("« " + std::string(c.texte) + " »");
        effacerMessages();
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(12, 0)).addSecs(++n));
        // The number makes the name unique, which lets the query further down find this case's row
        // without relying on order.
        const QString nom = QStringLiteral("Passager %1").arg(n);
        const QMap<QString, int> avant{{"passagers", lignes("passagers")}};
        cliquer(p, "ajouterPassager");
        saisir(p, "Nom complet *", nom);
        saisir(p, "Destination *", "Goma");
        saisir(p, "Montant *", c.texte);
        cliquer(p, "enregistrerPassager");
        if (!c.accepte) {
            verifierRefus(p->champ("Montant *"), c, montantInvalide(c.texte), "Passager ajouté avec succès", avant);
            if (HasFatalFailure()) return;
            cliquer(p, "ANNULER");
            continue;
        }
        // Waiting for the end of loading as well as the message keeps the next case from clicking
        // on a page that is still refreshing.
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Passager ajouté avec succès") && !p->chargement(); })) << f->messages().join('|').toStdString();
        const Lignes l = local("SELECT montant FROM passagers WHERE nom = ?", {nom});
        // Exactly one row: a form that saved twice would fail here.
        ASSERT_EQ(l.size(), 1);
        EXPECT_DOUBLE_EQ(l.first().value("montant").toDouble(), c.valeur);
    }
}

TEST_F(SaisieMontantsTransport, TheDestinationFormWritesOnlyAFareInTheChosenCurrencysCents)
{
    auto* r = ouvrir(new DestinationsPage);
    ASSERT_TRUE(attendreQue([r] { return !r->chargement(); }));
    int n = 0;
    for (const SaisieTypee& c : casArgent) {
        SCOPED_TRACE("« " + std::string(c.texte) + " »");
        effacerMessages();
        const QString libelle = QStringLiteral("Ville %1").arg(++n);
        const QMap<QString, int> avant{{"destination_libelle", lignes("destination_libelle")}};
        cliquer(r, r->def().titreAjout);
        saisir(r, "Libellé de la destination *", libelle);
        saisir(r, "Montant *", c.texte);
        // The currency is picked after the amount is typed and differs from the FC preference, so
        // the row read back shows that the form's own choice was used.
        choisir(r, "Devise *", "USD");
        cliquer(r, "validerRegistre");
        if (!c.accepte) {
            // This form answers every refusal with one fixed sentence, so the reader's reason is
            // not looked for.
            verifierRefus(trouver<QLineEdit>(r, "Montant *"), c, "Veuillez entrer un montant valide", "Destination ajoutée avec succès", avant);
            if (HasFatalFailure()) return;
            cliquer(r, "ANNULER");
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Destination ajoutée avec succès") && !r->chargement(); })) << f->messages().join('|').toStdString();
        const Lignes l = local("SELECT montant, devise FROM destination_libelle WHERE libelle = ?", {libelle});
        ASSERT_EQ(l.size(), 1);
        EXPECT_DOUBLE_EQ(l.first().value("montant").toDouble(), c.valeur);
        EXPECT_EQ(l.first().value("devise").toString(), "USD");
    }
}

TEST_F(SaisieMontantsTransport, TheExtraServiceFormWritesOnlyAPriceInItsCurrencysCents)
{
    auto* e = ouvrir(new ServicesTransportScreen);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    // An empty price is a free service; a currency without cents takes whole prices only.
    const auto cas = avecEnPlus(casArgent, {{"", true, 0}});
    int n = 0;
    for (const SaisieTypee& c : cas) {
        SCOPED_TRACE("« " + std::string(c.texte) + " »");
        effacerMessages();
        const QString libelle = QStringLiteral("Service %1").arg(++n);
        const QMap<QString, int> avant{{"services_transport", lignes("services_transport")}};
        cliquer(e, "Ajouter");
        // The dialog may be destroyed once it closes. The guarded pointer then turns null, which
        // the success wait below tests before asking whether it is visible.
        QPointer<QDialog> d;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("formulaireService")) != nullptr; }));
        saisir(d, "Libellé", libelle);
        saisir(d, "Prix", c.texte);
        // Typed in lower case on purpose: the row must hold « USD », and a refusal must give the
        // reason the reader has for « USD ».
        saisir(d, "Devise", "usd");
        cliquer(d, "Enregistrer");
        if (!c.accepte) {
            // Here the message is the reader's reason alone, without the « Montant invalide »
            // prefix, so montantInvalide() does not fit.
            const nombres::Saisie attendu = nombres::lireSaisieMontant(c.texte, "USD");
            ASSERT_FALSE(attendu.erreur.isEmpty());
            verifierRefus(trouver<QLineEdit>(d, "Prix"), c, attendu.erreur, "Service ajouté", avant);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(attendreQue([&] { return d->findChild<QPushButton*>("Enregistrer")->isEnabled(); })) << "the form can be sent again";
            d->close();
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Service ajouté") && (!d || !d->isVisible()); })) << f->messages().join('|').toStdString();
        const Lignes l = local("SELECT montant, devise FROM services_transport WHERE libelle = ?", {libelle});
        ASSERT_EQ(l.size(), 1);
        EXPECT_DOUBLE_EQ(l.first().value("montant").toDouble(), c.valeur);
        EXPECT_EQ(l.first().value("devise").toString(), "USD");
    }
}

TEST_F(SaisieMontantsTransport, TheRentalOperationFormRecordsOnlyAnAmountInTheCurrencysCents)
{
    auto* d = ouvrir(new DashboardBusScreen);
    // Both cards load on their own; the operation form is opened only when the two are done.
    ASSERT_TRUE(attendreQue([d] { return !d->carte("Flux du mois")->chargement() && !d->carte("Clients")->chargement(); }));
    double attendu = 0;
    int n = 0;
    for (const SaisieTypee& c : casArgent) {
        SCOPED_TRACE("« " + std::string(c.texte) + " »");
        effacerMessages();
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(13, 0)).addSecs(++n));
        const QMap<QString, int> avant{{"ventes", lignes("ventes")}};
        d->boutonNouvelle()->click();
        QPointer<FeuilleBas> feuille;
        ASSERT_TRUE(attendreQue([&] { return (feuille = f->superpose<FeuilleBas>("FeuilleNouvelleOperation")) != nullptr; }));
        QPointer<EntreeFormBus> e = feuille->findChild<EntreeFormBus*>();
        ASSERT_NE(e, nullptr);
        e->choisirCourse({{"produit", "Navette"}, {"pv", "10"}, {"devise", "USD"}});
        e->choisirBus({{"immatriculation", "1234AB01"}, {"marque", "Yutong"}, {"modele", "ZK6122"}});
        saisir(e, "Client *", "Sodeico");
        // Typed after the trip is chosen, because that trip carries a price of its own, 10. The
        // row must hold the typed amount.
        saisir(e, "Montant *", c.texte);
        cliquer(e, "Enregistrer l'entrée");
        if (!c.accepte) {
            QPointer<QLabel> erreur = trouver<QLabel>(e, "erreur_Montant *");
            const QString refus = montantInvalide(c.texte, "USD");
            // The label is looked up once and may be null; the condition tests the pointer first,
            // so a missing label ends as a failed check and not a crash.
            EXPECT_TRUE(attendreQue([&] { return erreur && erreur->isVisible() && erreur->text() == refus; })) << (erreur ? erreur->text().toStdString() : "");
            verifierRefus(trouver<QLineEdit>(e, "Montant *"), c, "", "Enregistrée avec succès", avant);
            if (HasFatalFailure()) return;
            // A refusal must not leave the form marked as saving.
            EXPECT_FALSE(e->enregistrement());
            EXPECT_DOUBLE_EQ(totalTenu("1234AB01"), attendu) << "the bus's kept total does not move";
            feuille->fermer();
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Enregistrée avec succès"); })) << f->messages().join('|').toStdString();
        const Lignes l = local("SELECT pa, pv, tot_pa, tot_pv, devise FROM ventes WHERE status = '6' ORDER BY id DESC LIMIT 1");
        ASSERT_EQ(lignes("ventes"), avant.value("ventes") + 1);
        for (const char* col : {"pa", "pv", "tot_pa", "tot_pv"}) EXPECT_DOUBLE_EQ(l.first().value(col).toDouble(), c.valeur) << col;
        EXPECT_EQ(l.first().value("devise").toString(), "USD");
        attendu += c.valeur;
        EXPECT_DOUBLE_EQ(totalTenu("1234AB01"), attendu);
        // The next pass looks a sheet up by this same name, so the one just saved has to be gone
        // first.
        ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("FeuilleNouvelleOperation") == nullptr; }));
    }
}

// Kilometres and seats are counts stored as 0 when they do not read, the trip and the bus being
// kept all the same: the one reader keeps « inf », exponents and signs from becoming a number.
TEST_F(SaisieMontantsTransport, KilometresAndSeatsThatAreNoPlainCountStoreZero)
{
    const struct {
        const char* texte;
        double km;
        // The same text is read by both readers. « 1 250,5 » is 1250.5 kilometres but 0 seats,
        // since seats must be whole. « 1000 » is accepted as seats while « 1200 » gives 0, so the
        // seat limit lies between them; « 20000000 » is over both limits. « 1e3 » gives 0 and not
        // 1000.
        int places;
    } cas[] = {{"1200", 1200, 0}, {"1 250,5", 1250.5, 0}, {"45", 45, 45}, {"inf", 0, 0},
               {"nan", 0, 0}, {"1e3", 0, 0}, {"1e400", 0, 0}, {"-5", 0, 0}, {"abc", 0, 0}, {"", 0, 0}, {"12,3456", 0, 0},
               {"20000000", 0, 0}, {"1000", 1000, 1000}, {"2,5", 2.5, 0}};
    for (const auto& c : cas) {
        EXPECT_DOUBLE_EQ(kilometresSaisis(QString::fromUtf8(c.texte)), c.km) << c.texte;
        EXPECT_EQ(BusScreen::lirePlaces(QString::fromUtf8(c.texte)), c.places) << c.texte;
    }

    // Through the opening form: the text stays as typed, the row's number is 0.
    referencesDeBase();
    auto* d = ouvrir(new TransportLogistiqueDashboard);
    ASSERT_TRUE(attendreQue([d] { return d->compteurs().first()->valeurAffichee() != "…"; }));
    d->boutonCourse()->click();
    FeuilleNouvelleCourse* s = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (s = f->superpose<FeuilleNouvelleCourse>("FeuilleNouvelleCourse")) != nullptr; }));
    choisir(s, "Destination", "Goma");
    choisir(s, "Chauffeur", "Jean Kabila");
    // 1e400 is beyond the range of a double, so an ordinary conversion would yield infinity. The
    // fare is left untouched, as only the kilometres are tested here.
    saisir(s, "Kilométrage de départ", "1e400");
    cliquer(s, "COMMENCER");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "CoursesPage"; })) << f->messages().join('|').toStdString();
    const Lignes l = local("SELECT km_depart FROM courses_transport");
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l.first().value("km_depart").toDouble(), 0);
    // The preference keeps the raw text and the row keeps the number, so the two differ after an
    // unreadable entry.
    EXPECT_EQ(prefs().texte("kilometre_depart"), "1e400");

    // And the closing: « inf » kilometres close the trip with 0 on its row.
    auto* p = qobject_cast<CoursesPage*>(f->courant());
    // The cast gives null when another page is current; stopping here avoids calling the closing
    // on it.
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(attendre(p->cloturerAvec("inf")));
    EXPECT_DOUBLE_EQ(local("SELECT km_retour FROM courses_transport").first().value("km_retour").toDouble(), 0);
    // The status is checked along with the 0, since unreadable kilometres must not prevent the
    // closing.
    EXPECT_EQ(local("SELECT statut FROM courses_transport").first().value("statut").toString(), "cloturee");
}
}
