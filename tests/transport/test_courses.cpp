// The trip page: its seats, a ticket's sale locally and online, and the closing of the trip.
#include "outils_impression.h"
#include "outils_transport.h"
#include "transport/courses.h"
#include "transport/impression_transaction_transport.h"
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;
using namespace zolt::transport;

namespace {
// Drives the trip page in a test window, and the sale routine without one, then reads back what
// they leave in the local database, the demo server and the preferences. SetUp seeds reference
// rows and an open trip, so a test starts by opening the page or building a sale. Screen tests go
// through ouvrir, then feuille for a seat's sheet, then typing and clicking; the others pass the
// result of venteDe to vendre. Failures are provoked with SQL triggers or forced server answers.
// The window belongs to the fixture, so page pointers taken from it must not be used after
// TearDown.
class Courses : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    // Stands in for the print step and keeps the PDFs it was asked to open, which a test reads
    // back through ouvertures().
    std::unique_ptr<FauxDialogue> impression;
    void SetUp() override
    {
        TransportTest::SetUp();
        impression = std::make_unique<FauxDialogue>();
        referencesDeBase();
        courseOuverte();
    }
    void TearDown() override
    {
        // The window and the fake dialog go while the base fixture is still up, the reverse of the
        // order in SetUp.
        f.reset();
        impression.reset();
        TransportTest::TearDown();
    }
    CoursesPage* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* p = new CoursesPage;
        f->nav->push(p);
        // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. The page is therefore handed back even
        // when its loading never ends.
        EXPECT_TRUE(attendreQue([p] { return !p->chargement(); }));
        return p;
    }
    // Clicks the tile at a position counted from 0 and waits for the sale sheet laid over the
    // page. The result is null when no sheet shows up in time, so callers assert on it before
    // touching a field.
    FeuilleVentePassager* feuille(CoursesPage* p, int rang)
    {
        p->tuiles().at(rang)->click();
        FeuilleVentePassager* s = nullptr;
        // The assignment inside the condition keeps the last lookup, so s holds the sheet once the
        // wait succeeds and stays null otherwise.
        attendreQue([&] { return (s = f->superpose<FeuilleVentePassager>("FeuilleVentePassager")) != nullptr; });
        return s;
    }
    // The seat's row as stored now, read again at each call. An unknown id gives an empty map
    // instead of failing.
    QVariantMap siege(int id) { return local("SELECT * FROM sieges_engins WHERE id = ?", {id}).value(0); }
    QStringList ventesIu() const
    {
        QStringList l;
        // Sorting by iu puts the fare before its services, since the fare's iu is the beginning of
        // theirs. The const_cast lets this const method call local().
        for (const auto& r : const_cast<Courses*>(this)->local("SELECT iu FROM ventes ORDER BY iu")) l << r.value("iu").toString();
        return l;
    }
    // Builds a sale without the sheet, at a fixed fare of 5000. Services are named by their iu and
    // looked up in the catalogue, so they come in catalogue order whatever the order asked, and an
    // iu the catalogue lacks is left out without an error.
    Vente venteDe(int idSiege, const QString& nom, const QStringList& services)
    {
        Vente v;
        v.siege = siege(idSiege);
        v.nom = nom;
        v.montant = 5000;
        for (const QVariant& s : attendre(servicesSupplementaires(Contexte::lire())))
            if (services.contains(s.toMap().value("iu").toString())) v.services << s;
        return v;
    }
};
}

TEST_F(Courses, UneVenteLocaleEcritPassagerSiegeEtRecettesPuisImprimeLeTicket)
{
    // The whole path of one local sale: the sheet's total, the rows written, the uploads, then the
    // printed ticket.
    auto* p = ouvrir();
    ASSERT_EQ(p->tuiles().size(), 3);
    auto* s = feuille(p, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->champ("Montant")->text(), "5000");
    // Services by label, whatever the case; ticked out of order.
    s->caseService(1)->setChecked(true);
    s->caseService(0)->setChecked(true);
    EXPECT_EQ(s->caseService(0)->accessibleName(), "Bagage");
    // 5000 for the fare, 1000 for Bagage and 500 for Colis.
    EXPECT_EQ(s->texteTotal(), "6500 FC");
    s->champ("Nom complet")->setText("Amani Neema");
    s->champ("Téléphone")->setText("0990001111");
    // Typed again with a decimal comma: it must still be read as 5000, which the ticket's text
    // confirms further down.
    s->champ("Montant")->setText("5000,0");
    patienter(50);
    // Captures go to the folder named by ZOLT_CAPTURES, or to the test's own folder when the
    // variable is not set.
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("vente_siege_1366.png"));
    s->ajouter()->click();
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransactionTransport"; }));

    // The services take the fare's iu with S1 and S2 added, in the sheet's order: Bagage is S1
    // although it was ticked after Colis.
    EXPECT_EQ(ventesIu(), (QStringList{"VEK20261218093015250", "VEK20261218093015250S1", "VEK20261218093015250S2"}));
    const Lignes ventes = local("SELECT * FROM ventes ORDER BY iu");
    EXPECT_EQ(ventes.at(0).value("produit").toString(), "Goma");
    EXPECT_EQ(ventes.at(1).value("produit").toString(), "Bagage");
    EXPECT_EQ(ventes.at(2).value("produit").toString(), "Colis");
    for (const auto& v : ventes) {
        // The trip's number is kept in tableid. It is the link by which the closing finds the
        // receipts of a trip.
        EXPECT_EQ(v.value("tableid").toString(), "20261218080000");
        EXPECT_EQ(v.value("facture").toString(), "F20261218093015250");
        EXPECT_EQ(v.value("devise").toString(), "FC");
        EXPECT_EQ(v.value("serveur").toString(), "Jean Kabila");
        EXPECT_EQ(v.value("date_expiration").toString(), "1200");
        EXPECT_EQ(v.value("etat").toString(), "no");
    }
    EXPECT_EQ(ventes.at(1).value("tot_pv").toDouble(), 1000.0);
    const Lignes passagers = local("SELECT * FROM passagers");
    ASSERT_EQ(passagers.size(), 1);
    // The passenger carries the same iu as the fare's receipt, which ties the two rows together.
    EXPECT_EQ(passagers.first().value("iu").toString(), "VEK20261218093015250");
    EXPECT_EQ(passagers.first().value("siege").toString(), "A1");
    EXPECT_EQ(passagers.first().value("heure").toString(), "09:30:15");
    EXPECT_EQ(siege(1).value("etat").toString(), "Occupé");
    EXPECT_EQ(siege(1).value("occupant").toString(), "Amani Neema");
    // Each receipts row goes to the server at once, one post per row.
    EXPECT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/sync_ventes.php").size() >= 3; }));
    // The wait above ends as soon as three posts are there. This pause leaves time for a fourth to
    // arrive, which the exact count would then catch.
    patienter(50);
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_ventes.php").size(), 3);
    // The ticket printed once, in A4, with the fare and both services.
    ASSERT_TRUE(attendreQue([&] { return impression->ouvertures().size() == 1; }));
    const QByteArray pdf = impression->ouvertures().first().pdf;
    // An A4 page is 210 mm wide, that is 595.28 points; one point of rounding is allowed.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 1);
    const QString texte = pdftotext(pdf);
    EXPECT_TRUE(texte.contains("Transport") && texte.contains("5000.0 FC")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("Bagage") && texte.contains("1000.0 FC"));
    // The total is written with a grouped thousand and a decimal comma, unlike the lines above it,
    // which read 5000.0 and 1000.0.
    EXPECT_TRUE(texte.contains("6 500,00"));
    EXPECT_FALSE(texte.contains("F20261218093015250"));
    patienter(50);
    f->courant()->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("ticket_transport.png"));
}

TEST_F(Courses, UnServiceDUneAutreDeviseGardeSaDeviseEtSonTotal)
{
    // SV1 is priced in francs and SV3 in dollars, so one sale carries two currencies.
    const Vente v = venteDe(2, "Kavira", {"SV1", "SV3"});
    const LignesVente l = lignesDeVente(v, CourseEnCours::lire(prefs()), Contexte::lire());
    ASSERT_EQ(l.ventesServices.size(), 2);
    EXPECT_EQ(l.ventesServices.at(0).toMap().value("devise").toString(), "FC");
    EXPECT_EQ(l.ventesServices.at(1).toMap().value("devise").toString(), "USD");
    const Ticket t = attendre(vendre(Contexte::lire(), v));
    // The amount box stays in the trip's currency; the dollars are a total of their own.
    EXPECT_EQ(t.donnees.value("montant").toDouble(), 6000.0);
    // 5000 of fare and 1000 for SV1 make 6000 FC. The 2.5 USD keep a separate entry and are not
    // converted.
    const QMap<QString, double> totaux = totauxParDevise(t.donnees);
    EXPECT_EQ(totaux, (QMap<QString, double>{{"FC", 6000.0}, {"USD", 2.5}}));
    // The print screen is built straight from the ticket's data, with no window, to compare the
    // texts it produces.
    ImpressionTransactionTransport ecran(t.donnees);
    const QString thermique = pdftotext(ecran._createPdfThermique());
    EXPECT_TRUE(thermique.contains("Repas:") && thermique.contains("2.5 USD")) << thermique.toStdString();
    // The same dollars appear in three forms: 2.5 USD on the service's line, + 2,50 USD beside the
    // total, and USD 2,50 in the shared text.
    EXPECT_TRUE(thermique.contains("+ 2,50 USD"));
    EXPECT_TRUE(ecran.textePartage().contains("MONTANT: USD 2,50\n"));
}

TEST_F(Courses, UneVenteLocaleSeTermineSansAttendreUnServeurMuet)
{
    // The server takes every upload and never answers within the sale's life.
    serveur().forcer("/zolt/mob/sync_ventes.php", demo::Reponse::coupure(60000));
    // Set when the coroutine ends, even with an exception, which the callback ignores. The
    // optional ticket is what tells a finished sale from a failed one.
    bool fini = false;
    std::optional<Ticket> ticket;
    // The sale comes in by value so that the coroutine's frame holds its own copy after the call
    // returns. The ticket is a reference, so the variable above has to outlive the coroutine.
    auto vente = [](Vente v, std::optional<Ticket>& t) -> QCoro::Task<> { t = co_await vendre(Contexte::lire(), v); };
    executerEnBoucle(vente(venteDe(1, "Amani", {"SV1", "SV2"}), ticket), [&](std::exception_ptr) { fini = true; });
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    ASSERT_TRUE(ticket.has_value());
    EXPECT_EQ(ticket->donnees.value("montant").toDouble(), 6500.0);
    // Every row is recorded and marked for the synchronisation's upload.
    const Lignes ventes = local("SELECT iu, etat FROM ventes ORDER BY iu");
    ASSERT_EQ(ventes.size(), 3);
    for (const auto& v : ventes) EXPECT_EQ(v.value("etat").toString(), "no") << v.value("iu").toString().toStdString();
    // A seat's etat is its occupancy, so its upload mark lives in another column, etat_sync.
    EXPECT_EQ(local("SELECT etat_sync FROM sieges_engins WHERE id = 1").value(0).value("etat_sync").toString(), "no");
    EXPECT_EQ(local("SELECT etat FROM passagers").value(0).value("etat").toString(), "no");
}

TEST_F(Courses, UneVenteQuiEchoueAUneEcritureNEcritRien)
{
    // One write to break: nom labels the failure message, declencheur is the SQL of the trigger
    // that breaks it.
    struct Cas {
        const char* nom;
        const char* declencheur;
    };
    // The WHEN clauses tell the receipts apart by iu: without an S it is the fare, ending in S2 it
    // is the second service. In that last case the fare and the first service are accepted, so an
    // empty table afterwards proves they were rolled back with the rest.
    const Cas cas[] = {
        {"passager", "CREATE TRIGGER panne BEFORE INSERT ON passagers BEGIN SELECT RAISE(ABORT, 'disque plein'); END"},
        {"siège", "CREATE TRIGGER panne BEFORE UPDATE ON sieges_engins BEGIN SELECT RAISE(ABORT, 'disque plein'); END"},
        {"tarif", "CREATE TRIGGER panne BEFORE INSERT ON ventes WHEN NEW.iu NOT LIKE '%S%' BEGIN SELECT RAISE(ABORT, 'disque plein'); END"},
        {"second service", "CREATE TRIGGER panne BEFORE INSERT ON ventes WHEN NEW.iu LIKE '%S2' BEGIN SELECT RAISE(ABORT, 'disque plein'); END"},
    };
    for (const Cas& c : cas) {
        bdd().execute(QString::fromLatin1(c.declencheur));
        // Forgets the posts of earlier rounds, so that the check for no upload concerns this sale
        // alone.
        serveur().oublierRequetes();
        const QString m = erreurDe(vendre(Contexte::lire(), venteDe(1, "Amani", {"SV1", "SV2"})));
        EXPECT_TRUE(m.contains("disque plein")) << c.nom << " " << m.toStdString();
        EXPECT_TRUE(local("SELECT * FROM passagers").isEmpty()) << c.nom;
        EXPECT_TRUE(local("SELECT * FROM ventes").isEmpty()) << c.nom;
        EXPECT_EQ(siege(1).value("etat").toString(), "Disponible") << c.nom;
        // An upload sent before the commit would leave the server with a receipt the device does
        // not hold.
        EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_ventes.php").isEmpty()) << c.nom;
        // The four triggers share one name: without the drop, the next CREATE would be refused.
        bdd().execute("DROP TRIGGER panne");
    }
    // On the screen: the sheet stays with what was typed, and can be sent again.
    bdd().execute("CREATE TRIGGER panne BEFORE INSERT ON ventes BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    auto* p = ouvrir();
    auto* s = feuille(p, 0);
    ASSERT_NE(s, nullptr);
    s->champ("Nom complet")->setText("Amani");
    s->ajouter()->click();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("La vente n'a pas été enregistrée. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez."); })) << f->messages().join("|").toStdString();
    // The database's own wording stays off the screen; the user reads the general sentence
    // instead.
    EXPECT_FALSE(f->messages().join("|").contains("disque plein"));
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->ajouter()->isEnabled());
    EXPECT_EQ(s->champ("Nom complet")->text(), "Amani");
    bdd().execute("DROP TRIGGER panne");
    s->ajouter()->click();
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransactionTransport"; }));
    // One row after two attempts: the failed one left nothing behind, and no service was ticked.
    EXPECT_EQ(local("SELECT * FROM ventes").size(), 1);
}

TEST_F(Courses, SaisiesDeLaFeuille)
{
    auto* p = ouvrir();
    // Position 2 is the third tile, the seat whose id is 3 in the checks below.
    auto* s = feuille(p, 2);
    ASSERT_NE(s, nullptr);
    s->champ("Montant")->setText("cinq mille");
    s->ajouter()->click();
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Montant invalide : « cinq mille » n'est pas un nombre : saisissez des chiffres, avec une virgule ou un point pour les décimales (par exemple 1 500,50)."); })) << f->messages().join('|').toStdString();
    EXPECT_TRUE(local("SELECT * FROM ventes").isEmpty());
    // No name: no passenger, the seat occupied by nobody, a receipt without client.
    s->champ("Montant")->setText("1500,5");
    s->ajouter()->click();
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransactionTransport"; }));
    EXPECT_TRUE(local("SELECT * FROM passagers").isEmpty());
    EXPECT_EQ(siege(3).value("etat").toString(), "Occupé");
    // A null column also reads as an empty text here, so the check accepts either.
    EXPECT_EQ(siege(3).value("occupant").toString(), "");
    EXPECT_EQ(local("SELECT tot_pv FROM ventes").value(0).value("tot_pv").toDouble(), 1500.5);
    // Back on the page, the sold seat is green and opens with nobody's name.
    f->nav->pop();
    // The page refreshes its tiles in its own time, hence the wait. The size is tested first so
    // that at(2) is not reached on a shorter list.
    ASSERT_TRUE(attendreQue([&] { return p->tuiles().size() == 3 && !p->tuiles().at(2)->libre(); }));
}

TEST_F(Courses, LaRechercheCouvreEtatNomEtOccupant)
{
    bdd().execute("UPDATE sieges_engins SET etat = 'Occupé', occupant = 'Rose' WHERE id = 2");
    // The name Bocc is chosen to contain "occ": the search OCC must find this seat by its name and
    // A2 by its state, Occupé.
    bdd().execute("UPDATE sieges_engins SET etat = 'Maintenance', nom = 'Bocc' WHERE id = 3");
    auto* p = ouvrir();
    const auto noms = [p] {
        QStringList l;
        for (const QVariant& v : p->siegesAffiches()) l << v.toMap().value("nom").toString();
        return l;
    };
    struct Cas {
        const char* texte;
        QStringList attendu;
    };
    // In turn: a state or a name whatever the case, an occupant, a state alone, no match at all,
    // and an empty text that brings back every seat.
    const Cas cas[] = {{"OCC", {"A2", "Bocc"}}, {"rose", {"A2"}}, {"maint", {"Bocc"}}, {"zzz", {}}, {"", {"A1", "A2", "Bocc"}}};
    p->_startSearch();
    for (const Cas& c : cas) {
        // setText signals the change at once, so the list is compared straight away, with no wait.
        p->findChild<QLineEdit*>("recherche")->setText(QString::fromLatin1(c.texte));
        EXPECT_EQ(noms(), c.attendu) << c.texte;
        // isVisible() also requires the parents to be shown, so this check needs the page in a
        // real window.
        EXPECT_EQ(p->findChild<QLabel*>("aucunSiege")->isVisible(), c.attendu.isEmpty()) << c.texte;
    }
    p->_cancelSearch();
    EXPECT_EQ(noms().size(), 3);
    // Maintenance is drawn like an occupied seat.
    EXPECT_FALSE(p->tuiles().at(2)->libre());
    // A failed reload keeps the seats shown.
    enLigne(true);
    serveur().forcer("/zolt/mob/api_courses.php", demo::Reponse::brut("erreur", "text/plain", 500));
    p->_loadInfos();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur de chargement: Erreur serveur (500)"); }));
    EXPECT_EQ(noms().size(), 3);
}

TEST_F(Courses, EnLigneUnServiceRefuseNeFigurePasSurLeTicket)
{
    // Going online here makes vendre send the sale to the server's script instead of the local
    // tables.
    enLigne(true);
    serveur().route("/zolt/mob/api_courses.php", [](const demo::Requete& r, demo::ServeurDemo& s) {
        // Refuses the post whose iu ends in S2, the closing quote of the JSON value being part of
        // the match. Everything else goes on to the demo script, so the fare and the first service
        // are accepted.
        if (r.champ("vente").contains("S2\"")) return demo::Reponse::erreur("Service inconnu");
        return demo::transport::scriptCourses(r, s);
    });
    const Ticket t = attendre(vendre(Contexte::lire(), venteDe(1, "Amani", {"SV1", "SV2"})));
    EXPECT_EQ(t.servicesRefuses, QStringList{"Colis"});
    EXPECT_EQ(servicesDuTicket(t.donnees).size(), 1);
    // 5000 plus 1000 for Bagage; the 500 of the refused Colis is not charged.
    EXPECT_EQ(t.donnees.value("montant").toDouble(), 6000.0);
    // The server holds the passenger, the seat and two receipts; the device none.
    EXPECT_EQ(distant("ventes").size(), 2);
    EXPECT_EQ(distant("passagers").size(), 1);
    EXPECT_TRUE(local("SELECT * FROM ventes").isEmpty());
    const auto sieges = distant("sieges_engins");
    EXPECT_EQ(sieges.first().value("etat").toString(), "Occupé");
    // The same fare posted again after a lost answer is recorded once.
    serveur().oublierRequetes();
    // The sale goes out without services and raises no error. The count below stays at two, the
    // fare and Bagage, where a second fare would make three.
    EXPECT_TRUE(erreurDe(vendre(Contexte::lire(), venteDe(1, "Amani", {}))).isEmpty());
    EXPECT_EQ(distant("ventes").size(), 2);

    // A refused fare stops the sale with the server's word.
    serveur().forcer("/zolt/mob/api_courses.php", demo::Reponse::json({{"status", "error"}}));
    // The forced answer has a status but no message, and the error then reads "serveur".
    EXPECT_EQ(erreurDe(vendre(Contexte::lire(), venteDe(1, "Amani", {}))), "serveur");
}

TEST_F(Courses, LaClotureLocaleLibereTamponneEtFermeEnUneFois)
{
    bdd().execute("UPDATE sieges_engins SET etat = 'Occupé', occupant = 'Rose', etat_sync = 'ok' WHERE id = 1");
    // Both seats start as already uploaded, so that a mark set back to "no" can come from nothing
    // but the closing.
    bdd().execute("UPDATE sieges_engins SET etat = 'Hors service', etat_sync = 'ok' WHERE id = 2");
    // V1 and V2 belong to the open trip, V2 with another status; V3 belongs to the trip of the day
    // before and must not be touched.
    for (const auto& [iu, numero, status] : QList<std::tuple<QString, QString, QString>>{{"V1", "20261218080000", "0"}, {"V2", "20261218080000", "1"}, {"V3", "20261217070000", "0"}})
        bdd().insert("ventes", {{"iu", iu}, {"tableid", numero}, {"status", status}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "ok"}});
    auto* p = ouvrir();
    ASSERT_TRUE(attendre(p->cloturerAvec("1234,5")));
    EXPECT_EQ(f->route(), "TransportLogistiqueDashboard");
    // The closing frees the seats whatever their state: the one out of service becomes available
    // like the occupied one.
    for (int id = 1; id <= 3; ++id) {
        EXPECT_EQ(siege(id).value("etat").toString(), "Disponible");
        EXPECT_EQ(siege(id).value("occupant").toString(), "");
    }
    EXPECT_EQ(siege(1).value("etat_sync").toString(), "no");
    const Lignes v = local("SELECT iu, numero_lot, etat FROM ventes ORDER BY iu");
    // The stamp is the text as typed, comma included, while the trip's row below holds the number
    // 1234.5.
    EXPECT_EQ(v.at(0).value("numero_lot").toString(), "1234,5");
    EXPECT_EQ(v.at(1).value("numero_lot").toString(), "1234,5");
    // Stamping a receipt puts it back among the rows to upload, even though it had already been
    // sent.
    EXPECT_EQ(v.at(1).value("etat").toString(), "no");
    EXPECT_TRUE(v.at(2).value("numero_lot").isNull());
    EXPECT_EQ(v.at(2).value("etat").toString(), "ok");
    const QVariantMap c = local("SELECT * FROM courses_transport").first();
    EXPECT_EQ(c.value("statut").toString(), "cloturee");
    EXPECT_EQ(c.value("km_retour").toDouble(), 1234.5);
    EXPECT_EQ(c.value("date_retour").toString(), "2026-12-18 09:30:15");
    for (const QString& cle : CourseEnCours::clesEffacees()) EXPECT_FALSE(prefs().contient(cle)) << cle.toStdString();
    // The driver is kept after the closing; the trip's own keys are erased.
    EXPECT_EQ(prefs().texte("chauffeur_iu"), "C1");
}

TEST_F(Courses, UneClotureQuiEchoueLaisseLaCourseOuverte)
{
    bdd().execute("UPDATE sieges_engins SET etat = 'Occupé' WHERE id = 1");
    // The failure is placed on the trip's row. The seat still being occupied afterwards shows that
    // freeing it was undone too.
    bdd().execute("CREATE TRIGGER panne BEFORE UPDATE ON courses_transport BEGIN SELECT RAISE(ABORT, 'base verrouillée'); END");
    auto* p = ouvrir();
    EXPECT_FALSE(attendre(p->cloturerAvec("")));
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("La course n'a pas été clôturée. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez."); })) << f->messages().join("|").toStdString();
    EXPECT_FALSE(f->messages().join("|").contains("base verrouillée"));
    EXPECT_EQ(siege(1).value("etat").toString(), "Occupé");
    // The number has to survive a failed closing, since a trip is closed again from the
    // preferences.
    EXPECT_EQ(prefs().texte("numero_course"), "20261218080000");
    EXPECT_EQ(f->route(), "CoursesPage");
    // The dialog's "Annuler" leaves everything.
    bdd().execute("DROP TRIGGER panne");
    // Queued before the call because attendre does not return while the dialog waits for an
    // answer. The click runs from the event loop, once the dialog is open.
    QTimer::singleShot(0, [] {
        if (auto* d = dialogue<QDialog>("dialogueCloture")) cliquer(d, "Annuler");
    });
    attendre(p->_cloturerCourse());
    EXPECT_EQ(prefs().texte("numero_course"), "20261218080000");
    // Closing with an empty field: nothing stamped, no kilometres.
    QTimer::singleShot(0, [] {
        if (auto* d = dialogue<QDialog>("dialogueCloture")) cliquer(d, "Clôturer");
    });
    attendre(p->_cloturerCourse());
    EXPECT_FALSE(prefs().contient("numero_course"));
    // A missing value also reads as 0 here, so this covers both a null column and a stored zero.
    EXPECT_EQ(local("SELECT km_retour FROM courses_transport").first().value("km_retour").toDouble(), 0.0);
}

TEST_F(Courses, EnLigneLaCourseResteOuverteTantQueSaLigneNEstPasFermee)
{
    enLigne(true);
    attendre(vendre(Contexte::lire(), venteDe(1, "Amani", {})));
    // The trip's row goes through this script, while seats and receipts go through
    // api_courses.php, which still answers. The closing thus fails halfway, with its first part
    // done.
    serveur().forcer(TransportApi::script, demo::Reponse::json({{"status", "error"}, {"message", "Ligne introuvable"}}));
    auto* p = ouvrir();
    EXPECT_FALSE(attendre(p->cloturerAvec("900")));
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Ligne introuvable"); }));
    EXPECT_EQ(prefs().texte("course_iu"), "CIU1");
    serveur().nePlusForcer(TransportApi::script);
    // The second attempt repeats the part already done and finishes the rest, so that part has to
    // bear being run twice.
    ASSERT_TRUE(attendre(p->cloturerAvec("900")));
    const auto course = distant("courses_transport").first();
    EXPECT_EQ(course.value("statut").toString(), "cloturee");
    EXPECT_EQ(course.value("km_retour").toDouble(), 900.0);
    EXPECT_EQ(distant("ventes").first().value("numero_lot").toString(), "900");
    EXPECT_EQ(distant("sieges_engins").first().value("etat").toString(), "Disponible");
    EXPECT_FALSE(prefs().contient("numero_course"));
    // The server's closing went twice and both times gave the same seats and stamps.
    int clotures = 0;
    // The sale posted to the same address, so the posts are filtered by action; each match adds 1.
    for (const auto& r : serveur().requetesVers("/zolt/mob/api_courses.php")) clotures += r.champ("action") == "cloturer_course";
    EXPECT_EQ(clotures, 2);
}
