// Known clients, the client history and the client name field with suggestions, locally and
// against the demo server's hotel script.
#include "hotel/hotel_client_autocomplete.h"
#include "hotel/hotel_clients_screen.h"
#include "hotel/hotel_clients.h"
#include "hotel/hotel_sejours_screen.h"
#include "hotel/hotel_reservations_screen.h"
#include "components/registre_ecrans.h"
#include "outils_hotel.h"
#include "outils_impression.h"
#include "serveur_demo.h"
#include <QJsonArray>
#include "pilotage_ecrans.h"
#include "plateforme/dossiers.h"
#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {
// Builds a client with its four keys present, empty where nothing is given. The tests compare
// whole maps, so a missing key and an empty one would not be equal.
QVariantMap client(const char* nom, const char* tel = "", const char* societe = "", const char* type = "particulier")
{
    return {{"nom", nom}, {"tel", tel}, {"societe", societe}, {"client_type", type}};
}

// Holds just the fields the history looks at. The default room 1 and name X match none of the
// searches used below, so a row is found by the values its test sets.
QVariantMap sejourLigne(const char* iu, const char* entree, const char* nom = "X", const char* tel = "", const char* chambre = "1")
{
    return {{"iu", iu}, {"date_entree", entree}, {"client_nom", nom}, {"client_tel", tel}, {"chambre_numero", chambre}};
}

// Lists one field of the rows in their order; with nom as the key it serves for clients, which
// carry no iu.
QStringList cles(const Lignes& l, const char* cle = "iu")
{
    QStringList r;
    for (const auto& x : l) r << x.value(cle).toString();
    return r;
}
}

TEST(HotelClients, FusionDesClientsConnusParNom)
{
    // Five rows give two clients. Names are compared without case or outer spaces, so the second
    // row joins the first and BOLA joins Bola, and the name made of spaces yields no client.
    const Lignes fusion = hotel::dedupeClients({client("Amani Kasongo"), client(" amani kasongo ", "0990001122", "Sodeico", "societe"),
                                                client("  "), client("Bola", "0811"), client("BOLA", "0999", "Autre")});
    ASSERT_EQ(fusion.size(), 2);
    // The first row met keeps its form of the name and receives the later telephone, company and type.
    EXPECT_EQ(fusion[0], client("Amani Kasongo", "0990001122", "Sodeico", "societe"));
    // A telephone already known is kept; an empty company is filled.
    EXPECT_EQ(fusion[1], client("Bola", "0811", "Autre"));
}

TEST(HotelClients, HistoriqueBornesRechercheEtOrdre)
{
    // A enters one minute before the end of 1 March and B at the first instant of the 2nd, so a
    // period of that single day takes A and leaves B.
    const Lignes enCours{sejourLigne("A", "2025-03-01T23:59:00.000", "Chantal", "0812101000", "7"),
                         sejourLigne("B", "2025-03-02T00:00:00.000", "Didier", "", "101")};
    // C stands on the first second of 1 March and D one second earlier. The results put E, whose
    // entry does not read, ahead of the dated stays, then go from the latest entry to the
    // earliest, with open and closed stays mixed.
    const Lignes clotures{sejourLigne("C", "2025-03-01T00:00:00.000", "Emile", "", "101"),
                          sejourLigne("D", "2025-02-28T23:59:59.000", "Fifi", "", "101"), sejourLigne("E", "illisible", "Gaby")};
    const QDate mars1(2025, 3, 1);
    // A stay whose entry does not read is kept; the bounds are the day's first and last second.
    EXPECT_EQ(cles(hotel::historiqueDansListes(enCours, clotures, mars1, mars1, {})), (QStringList{"E", "A", "C"}));
    // 101 finds room 101 and a telephone holding 101; case and spaces are ignored.
    EXPECT_EQ(cles(hotel::historiqueDansListes(enCours, clotures, QDate(2025, 2, 1), QDate(2025, 3, 31), " 101 ")),
              (QStringList{"B", "A", "C", "D"}));
    // The period cannot exclude an unreadable entry, but the search still applies to it: E alone
    // has this name.
    EXPECT_EQ(cles(hotel::historiqueDansListes(enCours, clotures, QDate(2025, 2, 1), QDate(2025, 3, 31), "GABY")), QStringList{"E"});
}

TEST(HotelClients, SuggestionsParNomOuTelephone)
{
    const Lignes connus{client("MBUYI Jean", "0990"), client("Kasa", "0812345"), client("Zola")};
    // The text may stand anywhere in the name or the telephone: 2345 is the end of 0812345, and
    // the letter a finds all three, Jean included. An empty or blank entry proposes nothing rather
    // than the whole list.
    struct Cas {
        const char* saisie;
        QStringList attendus;
    } cas[] = {{"", {}}, {"   ", {}}, {"mbu", {"MBUYI Jean"}}, {"2345", {"Kasa"}}, {"a", {"MBUYI Jean", "Kasa", "Zola"}}, {"zo", {"Zola"}}, {"09", {"MBUYI Jean"}}};
    for (const auto& c : cas) EXPECT_EQ(cles(hotel::suggestionsClients(connus, c.saisie), "nom"), c.attendus) << c.saisie;
    EXPECT_EQ(hotel::affichageClient(client("Kasa", "0812345")), "Kasa — 0812345");
    EXPECT_EQ(hotel::affichageClient(client("Zola")), "Zola");
}

TEST(HotelClients, LeChampProposeEtRendLaFicheEntiere)
{
    // The window has to be shown, since a child of a hidden window is not visible and the checks
    // on the list would fail.
    QWidget fenetre;
    fenetre.resize(600, 400);
    auto* champ = new QLineEdit(&fenetre);
    champ->setGeometry(10, 10, 300, 30);
    fenetre.show();
    QVariantMap recu;
    // The callback receives the client's whole map, not the text placed in the field; recu keeps
    // it so the test can compare the four values.
    auto* a = new HotelClientAutocomplete(champ, {client("Amani", "0990", "Sodeico", "societe"), client("Zola")},
                                          [&](const QVariantMap& c) { recu = c; });
    // Spaces alone must not open the list, though the field is no longer empty.
    QTest::keyClicks(champ, "  ");
    EXPECT_FALSE(a->listeVisible());
    champ->clear();
    QTest::keyClicks(champ, "zo");
    ASSERT_TRUE(a->listeVisible());
    ASSERT_EQ(a->liste()->count(), 1);
    // Title only for a client without telephone or company.
    EXPECT_EQ(a->liste()->item(0)->text(), "Zola");
    EXPECT_LE(a->liste()->width(), 420);
    EXPECT_LE(a->liste()->height(), 240);
    EXPECT_GE(a->liste()->y(), champ->geometry().bottom());
    a->choisir(0);
    EXPECT_FALSE(a->listeVisible());
    // With no telephone the field gets the bare name; the second choice below shows the form with
    // the dash.
    EXPECT_EQ(champ->text(), "Zola");
    EXPECT_EQ(recu, client("Zola"));
    champ->clear();
    QTest::keyClicks(champ, "099");
    ASSERT_EQ(a->liste()->count(), 1);
    EXPECT_EQ(a->liste()->item(0)->text(), "Amani\n0990 · Sodeico");
    // The same choice made by keyboard: Down goes to the first row and Return takes it, with the
    // same effect on the field and on recu as choisir.
    QTest::keyClick(champ, Qt::Key_Down);
    QTest::keyClick(champ, Qt::Key_Return);
    EXPECT_EQ(champ->text(), "Amani — 0990");
    EXPECT_EQ(recu, client("Amani", "0990", "Sodeico", "societe"));
}

namespace {
// Runs each test twice, with GetParam true against the server and false on the local database. Two
// rooms are saved because a check-in needs the iu of a room that exists, and 40 FC a night is also
// the price entrer writes on the stays.
class ClientsHotel : public HotelEcranDeuxModes {
protected:
    void SetUp() override
    {
        HotelEcranDeuxModes::SetUp();
        attendre(h.saveChambre({{"numero", "101"}}));
        attendre(h.saveChambre({{"numero", "202"}}));
        attendre(h.saveTarif({{"libelle", "Standard"}, {"mode", "nuitee"}, {"prix", 40.0}, {"devise", "FC"}}));
    }
    // The telephone may be empty and the name blank; the test on known clients relies on such
    // reservations being accepted.
    void reserver(const char* numero, const char* nom, const char* tel, const char* debut, const char* fin)
    {
        attendre(h.saveReservation({{"chambre_numero", numero}, {"client_nom", nom}, {"client_tel", tel}, {"date_debut", debut},
                                    {"date_fin", fin}, {"devise", "FC"}, {"mode_tarif", "nuitee"}}));
    }
    // Returns the iu of the new stay, which the tests use to cancel it, find it again or add
    // consumptions. The room is looked up by its number in the current branch, so it must have
    // been saved there first.
    QString entrer(const char* numero, const char* nom, const char* tel, const char* societe, const char* type, const char* entree,
                   const char* sortie)
    {
        return attendre(h.checkinSejour({{"chambre_numero", numero}, {"client_nom", nom}, {"client_tel", tel}, {"societe", societe},
                                         {"client_type", type}, {"date_entree", entree}, {"date_sortie_prevue", sortie},
                                         {"mode_tarif", "nuitee"}, {"prix_unitaire", 40.0}, {"devise", "FC"}},
                                        chambre(h, numero).value("iu").toString(), {}));
    }
};
}

TEST_P(ClientsHotel, ClientsConnusDesSejoursEtReservationsUnParNom)
{
    // The same person comes from two sources: this reservation without telephone and the stay
    // below, written with capitals and a trailing space. One client must come out, with the
    // telephone, company and type of the stay.
    reserver("101", "amani kasongo", "", "2025-03-20T00:00:00.000", "2025-03-22T00:00:00.000");
    reserver("202", "   ", "0811", "2025-03-20T00:00:00.000", "2025-03-22T00:00:00.000");
    entrer("202", "Amani Kasongo ", "0990001122", "Sodeico", "societe", "2025-03-09T12:00:00.000", "2025-03-11T12:00:00.000");
    entrer("101", "Bola", "", "", "particulier", "2025-03-08T12:00:00.000", "2025-03-09T12:00:00.000");
    // Another branch's stay is not suggested.
    prefs().setString("idsuc", "S2");
    // The branch has just been changed, so the stay needs a room saved under S2. S1 has to be put
    // back before the clients are read, or the list would be that of S2.
    attendre(h.saveChambre({{"numero", "9"}}));
    entrer("9", "Autre Branche", "", "", "particulier", "2025-03-09T12:00:00.000", "2025-03-10T12:00:00.000");
    prefs().setString("idsuc", "S1");
    if (!GetParam())
        bdd().insert("clients", {{"client", "Caro"}, {"tel", "0822"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "C1"}});
    const Lignes connus = attendre(h.clientsConnus());
    QStringList noms = cles(connus, "nom");
    // Which spelling survives depends on the row met first, and this test does not fix that order,
    // so the names are compared trimmed and in lower case.
    for (QString& n : noms) n = n.trimmed().toLower();
    // Caro sits in the local clients table and was inserted in local mode alone, which is why she
    // is not expected online.
    EXPECT_EQ(noms, GetParam() ? QStringList({"amani kasongo", "bola"}) : QStringList({"amani kasongo", "bola", "caro"}));
    EXPECT_EQ(connus[0].value("tel").toString(), "0990001122");
    EXPECT_EQ(connus[0].value("societe").toString(), "Sodeico");
    EXPECT_EQ(connus[0].value("client_type").toString(), "societe");
}

TEST_P(ClientsHotel, HistoriqueDUnePeriodeSansLesSejoursAnnules)
{
    const QString a = entrer("101", "Chantal", "0812101000", "", "particulier", "2025-03-01T23:59:00.000", "2025-03-03T12:00:00.000");
    entrer("202", "Didier", "", "", "particulier", "2025-03-02T00:00:00.000", "2025-03-04T12:00:00.000");
    // Emile enters within the day asked for, so once his stay is cancelled it can be missing from
    // the result for that reason alone. Didier, entering at midnight on the 2nd, is out because of
    // the period.
    const QString annule = entrer("202", "Emile", "", "", "particulier", "2025-03-01T08:00:00.000", "2025-03-01T20:00:00.000");
    attendre(h.annulerSejour(annule, chambre(h, "202").value("iu").toString()));
    const Lignes l = attendre(h.historiqueClients(QDate(2025, 3, 1), QDate(2025, 3, 1), {}));
    EXPECT_EQ(cles(l), QStringList{a});
    // With the 2nd included Didier is within the period as well, but room 202 and an empty
    // telephone do not hold 101, so Chantal alone is left.
    EXPECT_EQ(cles(attendre(h.historiqueClients(QDate(2025, 3, 1), QDate(2025, 3, 2), "101"))).size(), 1);
}

TEST_P(ClientsHotel, LeCheckInRempliTelephoneEtSocieteDuClientChoisi)
{
    // This earlier stay is what makes the client known to the form opened below.
    entrer("202", "Amani Kasongo", "0990001122", "Sodeico", "societe", "2025-03-01T12:00:00.000", "2025-03-02T12:00:00.000");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = static_cast<HotelSejoursScreen*>(creerEcran("HotelSejoursScreen", {}));
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    cliquer(e, "checkin");
    ASSERT_TRUE(attendreQue([this] { return f->superpose("formulaireCheckin") != nullptr; }));
    QWidget* form = f->superpose("formulaireCheckin");
    // A telephone is typed beforehand, so the test shows that choosing a client replaces what was
    // there instead of filling empty fields alone.
    saisir(form, "telClientCheckin", "0800");
    saisir(form, "nomClientCheckin", "kaso");
    // The list is looked for from the window, not from the form, so the test does not depend on
    // where in the window it is attached.
    auto* liste = form->window()->findChild<QListWidget*>("suggestionsClients");
    ASSERT_NE(liste, nullptr);
    ASSERT_TRUE(liste->isVisible());
    ASSERT_EQ(liste->count(), 1);
    // The item's rectangle is given in the coordinates of the viewport, so the click goes to the
    // viewport and not to the list itself.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(0)).center());
    // The form wants the bare name here, without the telephone the suggestion field adds on its
    // own after a dash; that text would otherwise end up as the client's name on the stay.
    EXPECT_EQ(trouver<QLineEdit>(form, "nomClientCheckin")->text(), "Amani Kasongo");
    EXPECT_EQ(trouver<QLineEdit>(form, "telClientCheckin")->text(), "0990001122");
    EXPECT_EQ(trouver<QComboBox>(form, "typeClientCheckin")->currentIndex(), 1);
    EXPECT_EQ(trouver<QLineEdit>(form, "societeCheckin")->text(), "Sodeico");
}

// Bool gives false then true; the names local and enLigne then appear in the test names instead of
// 0 and 1.
INSTANTIATE_TEST_SUITE_P(Modes, ClientsHotel, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });

namespace {
class HistoriqueEcran : public ClientsHotel {
protected:
    // Waits for the first load, so callers can read the cards at once. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value; on failure the test goes
    // on with the screen as it is.
    HotelClientsScreen* ouvrirHistorique()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = static_cast<HotelClientsScreen*>(creerEcran("HotelClientsScreen"));
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // Reads the cards through their accessible texts, so the tests depend neither on the layout
    // nor on the labels inside a card.
    static QStringList cartes(QWidget* e)
    {
        QStringList l;
        for (auto* c : e->findChildren<QWidget*>("carteClient")) l << c->accessibleName() + " | " + c->accessibleDescription();
        return l;
    }
    // The named card must already be on the screen, since the result of findChild is used without
    // a check. Wait for the end of loading before calling.
    static QStringList lignes(QWidget* e, const char* carte)
    {
        QStringList l;
        for (auto* r : e->findChild<QWidget*>(carte)->findChildren<QWidget*>("ligneFiche")) l << r->accessibleName();
        return l;
    }
};
}

TEST_P(HistoriqueEcran, PeriodeRechercheEtOuvertureDeLaFiche)
{
    entrer("101", "Chantal", "0812101000", "", "particulier", "2025-03-09T23:59:00.000", "2025-03-11T12:00:00.000");
    entrer("202", "Didier", "", "Sodeico", "societe", "2025-02-01T10:00:00.000", "2025-02-03T12:00:00.000");
    auto* e = ouvrirHistorique();
    // The last 30 days by default: the February stay is out.
    EXPECT_EQ(trouver<QPushButton>(e, "debutPeriode")->text(), "Du 08/02/25");
    EXPECT_EQ(trouver<QPushButton>(e, "finPeriode")->text(), "Au 10/03/25");
    // Optional lines are absent when empty: Chantal has no company and shows just her telephone,
    // and further down Didier shows his company without a telephone line.
    EXPECT_EQ(cartes(e), QStringList{"Chantal · Ch. 101 | Entrée 2025-03-09 · En cours\nTél : 0812101000"});
    // Typing alone does not reload; Enter does.
    saisir(e, "rechercheClients", "zzz");
    EXPECT_EQ(e->sejours().size(), 1);
    QTest::keyClick(trouver<QLineEdit>(e, "rechercheClients"), Qt::Key_Return);
    // Waits for the empty result as well as the end of loading; right after the key press the flag
    // alone might still describe the earlier load.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->sejours().isEmpty(); }));
    EXPECT_TRUE(trouver<QLabel>(e, "aucunClient")->isVisible());
    // Enter is not pressed this time. The reload caused by the date must take the text present in
    // the field, and SODE finds Didier through his company Sodeico.
    saisir(e, "rechercheClients", "SODE");
    // A start picked in the calendar reloads.
    cliquer(e, "debutPeriode");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueDate") != nullptr; }));
    trouver<QCalendarWidget>(dialogue("DialogueDate"), "calendrier")->setSelectedDate(QDate(2025, 1, 15));
    cliquer(dialogue("DialogueDate"), "validerDate");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->sejours().size() == 1; }));
    EXPECT_EQ(trouver<QPushButton>(e, "debutPeriode")->text(), "Du 15/01/25");
    EXPECT_EQ(cartes(e), QStringList{"Didier · Ch. 202 | Entrée 2025-02-01 · En cours\nSociété : Sodeico"});
    // A start after the end lists nothing.
    e->setPeriode(QDate(2025, 3, 11), QDate(2025, 3, 10));
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    EXPECT_TRUE(e->sejours().isEmpty());
    // Both stays are within this period, but the search text is still SODE, so one stay is
    // expected.
    e->setPeriode(QDate(2025, 1, 1), QDate(2025, 3, 10));
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->sejours().size() == 1; }));
    e->_ouvrir(e->sejours().first());
    ASSERT_TRUE(attendreQue([this] { return f->route() == "HotelFicheClientScreen"; }));
    auto* fiche = qobject_cast<HotelFicheClientScreen*>(f->courant());
    ASSERT_TRUE(attendreQue([fiche] { return !fiche->chargement(); }));
    EXPECT_EQ(lignes(fiche, "carteFicheClient"), (QStringList{"Nom | Didier", "Type | Société", "Société | Sodeico"}));
}

TEST_P(HistoriqueEcran, FicheClientChiffresParDeviseEtDocument)
{
    prefs().setString("entreprise", "Hôtel du Lac");
    // From the 8th to the 11th at noon makes 3 nights, so the room costs 3 x 40 = 120 FC.
    const QString iu = entrer("101", "Amani", "0990", "", "particulier", "2025-03-08T12:00:00.000", "2025-03-11T12:00:00.000");
    attendre(h.ajouterConsommation("FC", 0, iu, "Fanta", "service", 10, 2));
    // 7.5 x 1.5 = 11.25 in a currency other than the room's. The two must never be added together,
    // and the quantity with decimals checks how it is written.
    attendre(h.ajouterConsommation("USD", 0, iu, "Taxi", "service", 7.5, 1.5));
    QVariantMap s = sejourEnCours(h, iu);
    // The 50 already paid and the identity are placed on the row in memory and not saved, so the
    // screen has to take them from the row it is given. The empty piece_numero must produce no
    // line.
    s.insert("acompte", 50.0);
    s.insert("infos_json", R"({"profession":"Ingénieure","email":"a@b.cd","piece_numero":"","nationalite":"Congolaise"})");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* fiche = new HotelFicheClientScreen(s);
    f->nav->push(fiche);
    ASSERT_TRUE(attendreQue([fiche] { return !fiche->chargement(); }));
    // Identity lines in the file's order, empty ones left out.
    EXPECT_EQ(lignes(fiche, "carteFicheClient"),
              (QStringList{"Nom | Amani", "Type | Particulier", "Téléphone | 0990", "Email | a@b.cd", "Nationalité | Congolaise",
                           "Profession | Ingénieure"}));
    const QStringList sejour = lignes(fiche, "carteFicheSejour");
    EXPECT_TRUE(sejour.contains("Sortie | 2025-03-11"));
    EXPECT_TRUE(sejour.contains("Durée facturée | 3 nuitee"));
    EXPECT_TRUE(sejour.contains("Mode / tarif | nuitee · 40,00 FC"));
    const QStringList activite = lignes(fiche, "carteFicheActivite");
    // The quantity keeps two decimals on the screen, ×1.50, whereas the document checked below
    // writes a whole quantity plainly, as in Fanta x2.
    EXPECT_TRUE(activite.contains("Taxi ×1.50\n10/03/2025 09:30 | 11,25 USD")) << activite.join("\n").toStdString();
    EXPECT_TRUE(activite.contains("Total consommations (FC) | 20,00 FC"));
    // Room 120 + 20 FC less the 50 already paid; the dollars whole.
    EXPECT_EQ(lignes(fiche, "carteFicheTotaux"), (QStringList{"Total (FC) | 140,00 FC", "Total (USD) | 11,25 USD", "Déjà payé | - 50,00 FC",
                                                             "Reste (FC) | 90,00 FC", "Reste (USD) | 11,25 USD"}));
    // The document is turned back into text, so these checks cover its content and not its layout.
    // The company name set above comes out in capitals.
    const QString texte = pdftotext(fiche->_genererPdf());
    for (const char* attendu : {"HÔTEL DU LAC", "FICHE CLIENT", "IDENTITÉ (PARTICULIER)", "SÉJOUR", "ACTIVITÉS & CONSOMMATIONS",
                                "Fanta x2", "(10/03/2025 09:30)", "Reste (USD)", "Profession"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu << "\n" << texte.toStdString();
    // The billed duration is shown on the screen but does not belong in the document.
    EXPECT_FALSE(texte.contains("Durée facturée"));
    // 595.28 points is the width of an A4 page, 210 mm at 72 points to the inch.
    EXPECT_NEAR(taillePagePdf(fiche->_genererPdf()).width(), 595.28, 0.5);

    // The export offers the file; saving copies it to the one documents folder.
    cliquer(fiche, "exporterFiche");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueFicheGeneree") != nullptr; }));
    cliquer(dialogue("DialogueFicheGeneree"), "ficheSauvegarder");
    ASSERT_TRUE(attendreQue([this] { return f->route() == "LirePDF"; }));
    // Counts the files in the folder, so a second copy made by the same export would fail here, as
    // would a missing one.
    EXPECT_EQ(QDir(Dossiers::norvanta()).entryList({"fiche_*.pdf"}).size(), 1);
}

TEST_P(HistoriqueEcran, UnSejourToucheOuvreSaFicheClient)
{
    entrer("101", "Chantal", "0812", "", "particulier", "2025-03-09T12:00:00.000", "2025-03-11T12:00:00.000");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = static_cast<HotelSejoursScreen*>(creerEcran("HotelSejoursScreen", {}));
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    auto* carte = e->findChild<QWidget*>("carteSejour");
    ASSERT_NE(carte, nullptr);
    // The click is aimed near the top left corner of the card; without a position QTest would
    // click its centre.
    QTest::mouseClick(carte, Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(attendreQue([this] { return f->route() == "HotelFicheClientScreen"; }));
    auto* fiche = qobject_cast<HotelFicheClientScreen*>(f->courant());
    ASSERT_NE(fiche, nullptr);
    ASSERT_TRUE(attendreQue([fiche] { return !fiche->chargement(); }));
    EXPECT_TRUE(lignes(fiche, "carteFicheClient").contains("Nom | Chantal"));
}

TEST(HotelClients, FicheClientSansIdentiteNiSociete)
{
    // An empty text, a text that is not JSON and a JSON array all give an empty map, so a stay
    // with such a value has no identity lines instead of an error.
    for (const char* infos : {"", "pas du json", "[1,2]"}) EXPECT_TRUE(HotelFicheClientScreen::lireInfos(QString(infos)).isEmpty()) << infos;
    // The empty email gives no line, and the keys are replaced by the labels shown to the user.
    const QVariantMap infos{{"rep_tel", "0811"}, {"email", ""}, {"adresse", "Av. du Lac"}};
    EXPECT_EQ(HotelFicheClientScreen::lignesIdentite(infos),
              (QList<QPair<QString, QString>>{{"Adresse / Domicile", "Av. du Lac"}, {"Tél. représentant", "0811"}}));
}

INSTANTIATE_TEST_SUITE_P(Modes, HistoriqueEcran, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });

namespace {
// A fixture without parameter, since the delayed answer comes from the demo server and has no
// meaning in local mode.
class FicheEnLigne : public HotelTest {};
}

// A client file closed while its figures are still on their way: the late answer finds the
// operation's own service, and the screens left behind keep working.
TEST_F(FicheEnLigne, FermeePendantSonChargement)
{
    enLigne(true);
    Horloge::fixer(t("2025-03-10T09:30:00"));
    HotelService h;
    attendre(h.saveChambre({{"numero", "101"}}));
    const QString iu = attendre(h.checkinSejour({{"chambre_numero", "101"}, {"client_nom", "Amani"}, {"date_entree", "2025-03-09T12:00:00.000"},
                                                 {"date_sortie_prevue", "2025-03-11T12:00:00.000"}, {"prix_unitaire", 40.0}, {"devise", "FC"}},
                                                chambre(h, "101").value("iu").toString(), {}));
    const QVariantMap s = sejourEnCours(h, iu);
    Fenetre f(1366, 800);
    auto* historique = static_cast<HotelClientsScreen*>(creerEcran("HotelClientsScreen"));
    f.nav->push(historique);
    ASSERT_TRUE(attendreQue([historique] { return !historique->chargement(); }));
    // The answer is a valid success with an empty list, held back for 300 ms. It is forced after
    // the stay is saved and the history loaded, so that neither is affected by it.
    demo::Reponse lente = demo::Reponse::json({{"status", "success"}, {"data", QJsonArray()}});
    lente.delaiMs = 300;
    serveur().forcer("/zolt/mob/api_hotel_mobile.php", lente);
    // Each screen is closed about 20 ms after it opens, long before its answer is due, so three
    // requests outlive the screens that made them.
    for (int i = 0; i < 3; ++i) {
        f.nav->push(new HotelFicheClientScreen(s));
        patienter(20);
        f.nav->pop();
    }
    // Leaves time for the delayed answers to arrive while the test is still running; a use of a
    // destroyed screen would show up here.
    patienter(700);
    // The normal answers must be back before the history is reloaded, otherwise it would receive
    // the forced empty list and the last check would find no stay.
    serveur().nePlusForcer("/zolt/mob/api_hotel_mobile.php");
    EXPECT_EQ(f.courant(), historique);
    historique->setPeriode(QDate(2025, 3, 1), QDate(2025, 3, 10));
    ASSERT_TRUE(attendreQue([historique] { return !historique->chargement(); }));
    EXPECT_EQ(historique->sejours().size(), 1);
}
