// Amounts typed in the hotel's money forms, driven as a user types them: what is not a finite
// amount of the currency's cents under the bound is refused with its reason before anything is
// written, the form stays open with the text as typed, and what reads is written exactly.
#include "components/registre_ecrans.h"
#include "hotel/hotel_config_screen.h"
#include "hotel/hotel_consommations_screen.h"
#include "hotel/hotel_factures_screen.h"
#include "hotel/hotel_locataire_detail_screen.h"
#include "hotel/hotel_locataires_screen.h"
#include "hotel/hotel_reservations_screen.h"
#include "hotel/hotel_sejours_screen.h"
#include "outils_hotel.h"
#include "pilotage_ecrans.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

// The reader's reason for a refused text: the message the form must show.
QString raison(const SaisieTypee& c) { return nombres::lireSaisie(QString::fromUtf8(c.texte)).erreur; }

// Drives each money form with the shared list of typed texts. A case opens a fresh window, counts
// the rows of the tables concerned, types the text and submits, then checks either a refusal or
// one new row holding the value read. SetUp runs once per test, not once per case, so rows from
// earlier accepted cases stay in the database and expectations are mostly differences from a count
// or total taken just before the click.
class SaisieMontantsHotel : public HotelTest {
protected:
    // The current window, replaced for each case by ouvrir. Screens, sheets and fields looked up
    // in the previous window must not be used after that.
    std::unique_ptr<Fenetre> f;
    // Used to seed data and to read back what the forms wrote; the amount under test itself is
    // typed in a form, not passed through here.
    HotelService h;
    void SetUp() override
    {
        HotelTest::SetUp();
        enLigne(false);
        // The date falls inside the stay made by nouveauSejour (7 to 12 March) and after the start
        // of the tenant's lease (1 January), so both are current when the screens open.
        Horloge::fixer(t("2025-03-10T09:30:00"));
        prefs().setString("role", "ADMIN");
    }
    void TearDown() override
    {
        // The window goes before the base class tears down what the screens may still use. Left to
        // the fixture's destructor, it would outlive HotelTest::TearDown.
        f.reset();
        HotelTest::TearDown();
    }
    // A fresh window with the screen, its load done.
    template <typename T>
    T* ouvrir(T* e, std::function<bool(T*)> pret = {})
    {
        // The new window is built before the assignment destroys the old one, so both exist for a
        // moment.
        f = std::make_unique<Fenetre>(1366, 800);
        f->nav->push(e);
        // The default condition is that the screen's load has ended; a caller whose screen has
        // other pending work passes its own. EXPECT is used because a function that returns a
        // value cannot use ASSERT: a timeout is recorded, and the test goes on with the screen.
        EXPECT_TRUE(attendreQue([&] { return pret ? pret(e) : !e->chargement(); }));
        return e;
    }
    // Waits for the sheet to appear and returns null if it does not, which is why callers assert
    // on the result before typing in it.
    QWidget* feuille(const QString& nom)
    {
        attendreQue([&] { return f->superpose(nom) != nullptr; });
        return f->superpose(nom);
    }
    // Counts all rows without a filter, so a row that is merely marked cancelled or deleted still
    // counts. The table name is joined into the SQL as it is: pass literals only.
    static int lignes(const QString& table) { return DatabaseService::instance().db().scalaire("SELECT COUNT(*) FROM " + table).toInt(); }
    // A success is recognised by the green background of a visible message bar, whatever its text.
    bool succesAffiche() const
    {
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get()))
            if (b->fond() == BarreMessage::vert()) return true;
        return false;
    }
    // A refused text: the sheet is still open with the reason in red and the text as typed, and
    // the tables it writes have not moved.
    void verifierRefus(const SaisieTypee& c, const QString& nomFeuille, QWidget* form, const QString& champ, const QMap<QString, int>& avant)
    {
        // A refusal gives no event to wait for. This pause lets a save started by mistake close
        // the sheet, show its bar or write its row before the checks below.
        patienter(50);
        // Compares pointers, so a sheet closed and reopened under the same name would not pass for
        // the one the user typed in.
        EXPECT_EQ(f->superpose(nomFeuille), form) << "the sheet stays open";
        auto* erreur = trouver<QLabel>(form, "erreurFormulaire");
        // A failed ASSERT leaves only this helper; the calling test still moves on to its next
        // case.
        ASSERT_NE(erreur, nullptr);
        EXPECT_FALSE(erreur->isHidden());
        // Only the end of the message is compared, which leaves a form free to put its own words
        // before the reader's reason.
        EXPECT_TRUE(erreur->text().endsWith(raison(c))) << erreur->text().toStdString();
        EXPECT_EQ(trouver<QLineEdit>(form, champ)->text(), QString::fromUtf8(c.texte));
        EXPECT_FALSE(succesAffiche());
        // With several tables in the map, a half-done write shows too, such as a receipt row left
        // without its reservation.
        for (auto it = avant.cbegin(); it != avant.cend(); ++it) EXPECT_EQ(lignes(it.key()), it.value()) << it.key().toStdString();
    }
    // Takes the counts by table name. Call it before submitting, since both the refusal check and
    // the wait for a new row compare against it.
    static QMap<QString, int> compter(const QStringList& tables)
    {
        QMap<QString, int> m;
        for (const QString& t : tables) m.insert(t, lignes(t));
        return m;
    }
    QString nouveauSejour()
    {
        // The room comes first because the check-in needs its key, which is read back by room
        // number.
        attendre(h.saveChambre({{"numero", "12"}}));
        return attendre(h.checkinSejour({{"chambre_numero", "12"}, {"client_nom", "Amani Kasongo"}, {"date_entree", "2025-03-07T09:00:00.000"},
                                         {"date_sortie_prevue", "2025-03-12T09:00:00.000"}, {"mode_tarif", "nuitee"}, {"prix_unitaire", 10000.0},
                                         {"devise", "USD"}},
                                        chambre(h, "12").value("iu").toString(), {}));
    }
    QString locataire()
    {
        return attendre(h.saveLocataire({{"nom", "Kabila Jean"}, {"tel", "0990000002"}, {"loyer_mensuel", 150.0}, {"devise", "USD"},
                                         {"date_debut_bail", "2025-01-01"}, {"bien", "A1"}, {"jour_echeance", 5}},
                                        0));
    }
    HotelLocataireDetailScreen* detailLocataire(const QString& iu)
    {
        QVariantMap loc;
        // The screen is given the whole tenant row, so it is read again at each call instead of
        // being kept from the tenant's creation. An unknown key would leave the map empty.
        for (const auto& l : attendre(h.getLocataires()))
            if (l.value("iu") == iu) loc = l;
        // The end of the load is not enough for this screen: its count of running operations must
        // also be back to zero before a button is clicked.
        return ouvrir<HotelLocataireDetailScreen>(new HotelLocataireDetailScreen(loc),
                                                  [](HotelLocataireDetailScreen* e) { return !e->chargement() && e->occupe() == 0; });
    }
    // The receipt offered after an accepted collection is declined.
    void refuserRecu()
    {
        // If no dialog comes within the two seconds, nothing fails here; the row checks that
        // follow decide the case.
        if (attendreQue([] { return dialogue("DialogueFormatRecu") != nullptr; }, 2000)) dialogue<QDialog>("DialogueFormatRecu")->reject();
    }
};

// The tariff's price: in the currency's cents, an empty price being 0.
TEST_F(SaisieMontantsHotel, TariffPrice)
{
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        auto* e = ouvrir(new HotelConfigScreen);
        const auto avant = compter({"hotel_tarifs"});
        cliquer(e, "ajouterTarif");
        QWidget* form = feuille("formulaireTarif");
        ASSERT_NE(form, nullptr);
        saisir(form, "libelleTarif", "Suite");
        choisir(form, "deviseTarif", "USD");
        saisir(form, "prixTarif", QString::fromUtf8(c.texte));
        cliquer(form, "enregistrerTarif");
        if (!c.accepte) {
            verifierRefus(c, "formulaireTarif", form, "prixTarif", avant);
            continue;
        }
        // The write ends after the click returns, so the new row is waited for rather than read at
        // once.
        ASSERT_TRUE(attendreQue([&] { return lignes("hotel_tarifs") == avant.value("hotel_tarifs") + 1; }));
        const Lignes t = attendre(h.getTarifs());
        // Exactly one tariff is listed because each accepted case deletes its own at the end.
        // Without that deletion the second accepted case would stop here.
        ASSERT_EQ(t.size(), 1);
        EXPECT_DOUBLE_EQ(hotel::reel(t.first().value("prix")), c.valeur);
        attendre(h.deleteTarif(t.first().value("iu").toString()));
    }
}

// The deposit of a reservation: the reservation and its deposit receipt row, or nothing.
TEST_F(SaisieMontantsHotel, ReservationDeposit)
{
    // The form is given only a client and a deposit below, so the room and the tariff must exist
    // before it opens. There is a single room, hence the cancellation after each accepted case.
    attendre(h.saveChambre({{"numero", "101"}}));
    attendre(h.saveTarif({{"libelle", "Standard"}, {"mode", "nuitee"}, {"prix", 20.0}, {"devise", "USD"}}));
    int n = 0;
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        auto* e = ouvrir(new HotelReservationsScreen);
        const auto avant = compter({"hotel_reservations", "ventes"});
        cliquer(e, "ajouterReservation");
        QWidget* form = feuille("formulaireReservation");
        ASSERT_NE(form, nullptr);
        // A distinct name per case finds this case's reservation among the cancelled ones of
        // earlier cases. Refused cases use up a number too, so the stored names may skip some.
        const QString client = QStringLiteral("Client %1").arg(++n);
        saisir(form, "nomClientReservation", client);
        saisir(form, "acompteReservation", QString::fromUtf8(c.texte));
        cliquer(form, "reserver");
        if (!c.accepte) {
            verifierRefus(c, "formulaireReservation", form, "acompteReservation", avant);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return lignes("hotel_reservations") == avant.value("hotel_reservations") + 1; }));
        for (const auto& r : attendre(h.getReservations()))
            if (r.value("client_nom") == client) {
                EXPECT_DOUBLE_EQ(hotel::reel(r.value("acompte")), c.valeur);
                // Cancelled, the room is free again for the next case.
                attendre(h.changerStatutReservation(r.value("iu").toString(), "annulee", r.value("chambre_iu").toString()));
            }
        // The receipt row has its own wait, since seeing the reservation does not prove that the
        // receipt is already written. The highest id then designates this case's receipt.
        ASSERT_TRUE(attendreQue([&] { return lignes("ventes") == avant.value("ventes") + 1; }));
        EXPECT_DOUBLE_EQ(DatabaseService::instance().db().scalaire("SELECT pv FROM ventes ORDER BY id DESC LIMIT 1").toDouble(), c.valeur);
    }
}

// The unit price of a consumption line typed as free text.
TEST_F(SaisieMontantsHotel, ConsumptionPrice)
{
    const QString iu = nouveauSejour();
    const QVariantMap sejour = HotelTest::sejourEnCours(h, iu);
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        // The cast is unchecked: the name given to creerEcran must be that of the type it is cast
        // to.
        auto* e = ouvrir(static_cast<HotelConsommationsScreen*>(creerEcran("HotelConsommationsScreen", {{"sejour", sejour}})));
        const auto avant = compter({"hotel_consommations"});
        cliquer(e, "ajouterConso");
        QWidget* form = feuille("formulaireConso");
        ASSERT_NE(form, nullptr);
        // The free source is chosen first, as the label and the price typed next belong to that
        // kind of line.
        cliquer(form, "sourceLibre");
        saisir(form, "libelleConso", "Blanchisserie");
        saisir(form, "prixConso", QString::fromUtf8(c.texte));
        cliquer(form, "confirmerConso");
        if (!c.accepte) {
            verifierRefus(c, "formulaireConso", form, "prixConso", avant);
            continue;
        }
        // The reload must have ended as well as the write, because the next checks read the
        // screen's own list and not the table.
        ASSERT_TRUE(attendreQue([&] { return !e->chargement() && lignes("hotel_consommations") == avant.value("hotel_consommations") + 1; }));
        // Lines of earlier accepted cases stay on the stay, so this relies on the screen listing
        // the newest first. The amount equals the unit price because the quantity, left untouched,
        // is one.
        EXPECT_DOUBLE_EQ(e->consommations().first().value("pu").toDouble(), c.valeur);
        EXPECT_DOUBLE_EQ(e->consommations().first().value("montant").toDouble(), c.valeur);
    }
}

// A collection on an invoice: a payment row and the invoice's paid total, or nothing.
TEST_F(SaisieMontantsHotel, InvoiceCollection)
{
    const QString sejour = nouveauSejour();
    attendre(h.genererFactureSejour(HotelTest::sejourEnCours(h, sejour), 0));
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        // Read again for each case: the accepted payments add up on this one invoice, and the
        // screen must start from its present figures.
        const QVariantMap facture = attendre(h.getFactures()).value(0);
        auto* d = ouvrir(new HotelFactureDetailScreen(facture));
        const auto avant = compter({"hotel_paiements"});
        // Kept to isolate this case's payment: with 200 already paid and 50 typed, the screen must
        // show 250, and 250 - 200 gives the 50 expected.
        const double payeAvant = d->figures().payes.valeur("USD");
        cliquer(d, "encaisserFacture");
        QWidget* form = feuille("formulaireEncaissement");
        ASSERT_NE(form, nullptr);
        saisir(form, "montantEncaissement", QString::fromUtf8(c.texte));
        cliquer(form, "confirmerEncaissement");
        if (!c.accepte) {
            verifierRefus(c, "formulaireEncaissement", form, "montantEncaissement", avant);
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return !d->chargement() && lignes("hotel_paiements") == avant.value("hotel_paiements") + 1; }));
        EXPECT_DOUBLE_EQ(d->figures().payes.valeur("USD") - payeAvant, c.valeur);
    }
}

// The discount asked before a stay is invoiced: a refused one keeps the dialog with its reason.
TEST_F(SaisieMontantsHotel, InvoiceDiscount)
{
    const QString sejour = nouveauSejour();
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        auto* e = ouvrir(static_cast<HotelFacturesScreen*>(creerEcran("HotelFacturesScreen")));
        const int avant = lignes("hotel_factures");
        // The menu's action is triggered directly, without opening the menu on screen.
        e->menuAjout()->findChild<QAction*>("factureSejour")->trigger();
        ASSERT_TRUE(attendreQue([this] { return f->superpose("choixSejourFacture") != nullptr; }));
        auto* liste = trouver<QListWidget>(f->superpose("choixSejourFacture"), "sejoursAFacturer");
        // The single stay is offered again in each case because an accepted case cancels its
        // invoice at the end, and a refused one creates none.
        ASSERT_EQ(liste->count(), 1);
        // visualItemRect gives coordinates in the viewport, so the click is sent to the viewport
        // and not to the list itself.
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(0)).center());
        ASSERT_TRUE(attendreQue([] { return dialogue("DialogueRemise") != nullptr; }));
        QDialog* d = dialogue<QDialog>("DialogueRemise");
        saisir(d, "remiseFacture", QString::fromUtf8(c.texte));
        cliquer(d, "genererRemise");
        patienter(50);
        if (!c.accepte) {
            // The discount is asked in a dialog with its own error label, not in a sheet of the
            // window, so the refusal is checked here and not by verifierRefus. The label holds the
            // reason alone, hence the exact comparison.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(trouver<QLabel>(d, "erreurRemise")->text(), raison(c));
            EXPECT_EQ(trouver<QLineEdit>(d, "remiseFacture")->text(), QString::fromUtf8(c.texte));
            EXPECT_EQ(lignes("hotel_factures"), avant);
            // Closed before the next case, which looks the dialog up by name and could otherwise
            // find this one.
            cliquer(d, "annulerRemise");
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return lignes("hotel_factures") == avant + 1; }));
        QVariantMap facture;
        // Invoices cancelled by earlier cases are still listed; the one not cancelled is this
        // case's.
        for (const auto& x : attendre(h.getFactures()))
            if (x.value("statut") != "annulee") facture = x;
        EXPECT_DOUBLE_EQ(hotel::reel(facture.value("remise")), c.valeur);
        attendre(h.annulerFacture(facture.value("iu").toString()));
    }
}

// A new tenant's rent and deposit: the tenant and its initial deposit movement, or nothing.
TEST_F(SaisieMontantsHotel, TenantRentAndDeposit)
{
    int n = 0;
    // One field is tested at a time. While the deposit is tested the rent is a valid 150, and
    // while the rent is tested the deposit is left as the form opens it, so a refusal can come
    // only from the text under test.
    for (const char* champ : {"loyerLocataire", "garantieLocataire"})
        for (const SaisieTypee& c : saisiesArgent()) {
            SCOPED_TRACE(std::string(champ) + " " + c.texte);
            auto* e = ouvrir(new HotelLocatairesScreen);
            const auto avant = compter({"hotel_locataires", "hotel_garanties"});
            cliquer(e, "ajouterLocataire");
            QWidget* form = feuille("formulaireLocataire");
            ASSERT_NE(form, nullptr);
            const QString nom = QStringLiteral("Locataire %1").arg(++n);
            saisir(form, "nomLocataire", nom);
            saisir(form, "loyerLocataire", QString::fromLatin1(champ) == "loyerLocataire" ? QString::fromUtf8(c.texte) : QStringLiteral("150"));
            if (QString::fromLatin1(champ) == "garantieLocataire") saisir(form, "garantieLocataire", QString::fromUtf8(c.texte));
            cliquer(form, "enregistrerLocataire");
            if (!c.accepte) {
                patienter(50);
                EXPECT_EQ(f->superpose("formulaireLocataire"), form);
                // This form has its own error label and a fixed lead-in, so the whole message is
                // compared here instead of through verifierRefus.
                EXPECT_EQ(trouver<QLabel>(form, "erreurLocataire")->text(), "Montant invalide : " + raison(c));
                EXPECT_EQ(trouver<QLineEdit>(form, champ)->text(), QString::fromUtf8(c.texte));
                for (auto it = avant.cbegin(); it != avant.cend(); ++it) EXPECT_EQ(lignes(it.key()), it.value()) << it.key().toStdString();
                continue;
            }
            ASSERT_TRUE(attendreQue([&] { return !e->chargement() && lignes("hotel_locataires") == avant.value("hotel_locataires") + 1; }));
            QVariantMap l;
            for (const auto& x : attendre(h.getLocataires()))
                if (x.value("nom") == nom) l = x;
            if (QString::fromLatin1(champ) == "loyerLocataire") {
                EXPECT_DOUBLE_EQ(hotel::reel(l.value("loyer_mensuel")), c.valeur);
                // No deposit was typed in a rent case, so the check of the deposit movement below
                // does not apply.
                continue;
            }
            const Lignes g = attendre(h.getGaranties(l.value("iu").toString()));
            ASSERT_EQ(g.size(), 1);
            EXPECT_DOUBLE_EQ(hotel::reel(g.first().value("montant")), c.valeur);
        }
}

// A rent instalment: the month's record and its receipt row, or nothing.
TEST_F(SaisieMontantsHotel, RentInstalment)
{
    const QString iu = locataire();
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        auto* e = detailLocataire(iu);
        const auto avant = compter({"hotel_loyers", "ventes"});
        // Instalments add up on the same tenant. Before the first one the list may be empty, and
        // value(0) then gives an empty row where first() would not be allowed.
        const double payeAvant = hotel::reel(attendre(h.getLoyers(iu)).value(0).value("montant_paye"));
        cliquer(e, "boutonLoyer");
        QWidget* form = feuille("formulaireLoyer");
        ASSERT_NE(form, nullptr);
        saisir(form, "ceVersement", QString::fromUtf8(c.texte));
        cliquer(form, "enregistrerVersement");
        if (!c.accepte) {
            verifierRefus(c, "formulaireLoyer", form, "ceVersement", avant);
            continue;
        }
        refuserRecu();
        // The wait is on the receipts, which gain a row per instalment. The rent table may not
        // grow, since a second instalment adds to the record of a month already begun: 100 paid,
        // then 50 typed, leaves one record at 150.
        ASSERT_TRUE(attendreQue([&] { return lignes("ventes") == avant.value("ventes") + 1; }));
        EXPECT_DOUBLE_EQ(hotel::reel(attendre(h.getLoyers(iu)).value(0).value("montant_paye")) - payeAvant, c.valeur);
    }
}

// A deposit movement: the movement row, or nothing.
TEST_F(SaisieMontantsHotel, DepositMovement)
{
    const QString iu = locataire();
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        auto* e = detailLocataire(iu);
        const auto avant = compter({"hotel_garanties", "ventes"});
        // Sums the tenant's movements as stored, so a case is judged by the change in the total
        // and does not depend on the order in which movements are listed.
        const auto total = [&] {
            double s = 0;
            for (const auto& x : attendre(h.getGaranties(iu))) s += hotel::reel(x.value("montant"));
            return s;
        };
        const double totalAvant = total();
        cliquer(e, "boutonGarantie");
        QWidget* form = feuille("formulaireGarantie");
        ASSERT_NE(form, nullptr);
        saisir(form, "montantMouvement", QString::fromUtf8(c.texte));
        cliquer(form, "enregistrerMouvement");
        if (!c.accepte) {
            verifierRefus(c, "formulaireGarantie", form, "montantMouvement", avant);
            continue;
        }
        refuserRecu();
        ASSERT_TRUE(attendreQue([&] { return lignes("hotel_garanties") == avant.value("hotel_garanties") + 1; }));
        EXPECT_DOUBLE_EQ(total() - totalAvant, c.valeur);
        // A deposit passes through the till: its receipt row carries the same amount.
        EXPECT_EQ(lignes("ventes"), avant.value("ventes") + 1);
    }
}
}
