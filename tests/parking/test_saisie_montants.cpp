// Amounts typed in the parking's forms (flat rate at entry, amount at exit, lost-ticket penalty,
// tariff prices, cap and penalty, a subscriber's first payment): what is not a sum of the
// currency's cents under the bound is refused with its reason before anything is written, the
// form stays open with the typed text, and an accepted text writes exactly its amount.
#include "components/feuille_bas.h"
#include "components/interrupteur.h"
#include "outils_impression.h"
#include "outils_parking.h"
#include "parking/parking_abonnes.h"
#include "parking/parking_live.h"
#include "parking/parking_tarifs.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QDialog>

using namespace zolt;
using namespace zolt::test;

namespace {

// Every money field of the parking reads these texts the same way (FC has cents).
const std::vector<SaisieTypee> saisies = avecEnPlus(saisiesArgent(), {{"1\u202F500,50", true, 1500.5}});

// One window and one screen serve every case of a test, so each case isolates itself: it hides the
// old messages, counts the rows, opens the form, types the text and submits. A refused text goes
// through refuse(), which compares with those counts; an accepted one goes through imprimer(),
// then the test waits for the screen to be idle before it reads the rows. Each case also uses its
// own plate, label or name, so a query finds its row among those of earlier cases.
class SaisieMontantsParking : public ParkingTest {
protected:
    void SetUp() override
    {
        ParkingTest::SetUp();
        faux = std::make_unique<FauxDialogue>();
    }
    void TearDown() override
    {
        // The window goes first, then the fake dialogue, then the base: the reverse of the set-up,
        // so no screen outlives the objects it may still call.
        f.reset();
        faux.reset();
        ParkingTest::TearDown();
    }
    void effacerMessages()
    {
        // Bars from the previous case stay in the shared window; hidden here, they are not taken
        // for the answer to the next text.
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
    // The table name is joined to the SQL because a placeholder can't stand for a name; callers
    // pass literals. The count covers the whole table, so it has a meaning only next to an earlier
    // count.
    static int compter(const QString& table) { return requete("SELECT COUNT(*) AS n FROM " + table).first().value("n").toInt(); }
    // The receipt or ticket sheet that an accepted recording opens: printed, so the screen goes on.
    void imprimer()
    {
        // The fake dialogue lives for the whole test and its list of openings grows with each
        // accepted case. The count is taken before the click, and one more opening proves that
        // this sheet was printed.
        const int avant = int(faux->ouvertures().size());
        ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("optionsPdfParking") != nullptr; }));
        cliquer(f->superpose<FeuilleBas>("optionsPdfParking"), "Afficher / Imprimer");
        ASSERT_TRUE(attendreQue([&] { return int(faux->ouvertures().size()) > avant; }));
    }
    // A refusal: the message shown, no success, nothing written, the form open with its text.
    void refuse(const QString& message, QWidget* formulaire, QLineEdit* champ, const QString& texte, const QStringList& succes,
                const QMap<QString, int>& comptes)
    {
        EXPECT_TRUE(f->aAffiche(message)) << message.toStdString() << " | vus : " << f->messages().join('|').toStdString();
        // The next checks are about things that must not happen. Without a pause they would pass
        // at once, before a late success message, receipt or write had time to show up.
        patienter(50);
        for (const QString& s : succes) EXPECT_FALSE(f->aAffiche(s)) << s.toStdString();
        EXPECT_EQ(f->superpose<FeuilleBas>("optionsPdfParking"), nullptr) << "no receipt";
        for (auto it = comptes.begin(); it != comptes.end(); ++it) EXPECT_EQ(compter(it.key()), it.value()) << it.key().toStdString();
        // Callers hold the form in a QPointer, which turns null if the submission destroyed it.
        // The helper stops here rather than call isVisible() on nothing.
        ASSERT_NE(formulaire, nullptr);
        EXPECT_TRUE(formulaire->isVisible()) << "the form stays open for a correction";
        // The field keeps the text as typed, not a cleaned or reformatted number, so the user
        // corrects what they wrote.
        EXPECT_EQ(champ->text(), texte);
    }
    // Row counts by table name, taken before the submission and handed to refuse(), which counts
    // the same tables again.
    QMap<QString, int> comptes(const QStringList& tables)
    {
        QMap<QString, int> m;
        for (const QString& t : tables) m.insert(t, compter(t));
        return m;
    }
    std::unique_ptr<FauxDialogue> faux;
};

TEST_F(SaisieMontantsParking, FlatRateAtEntry)
{
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    int n = 0;
    for (const SaisieTypee& c : saisies) {
        SCOPED_TRACE(std::string(c.texte));
        effacerMessages();
        const auto avant = comptes({"parking_tickets", "parking_encaissements"});
        // Closing a sheet may delete it while the case still holds it; a QPointer then reads as
        // null instead of dangling.
        QPointer<FeuilleBas> feuille = e->_nouvelleEntree();
        // The counter gives each case its own plate ("KIN 1", "KIN 2"), the key by which the
        // accepted branch finds exactly one ticket.
        const QString plaque = QStringLiteral("KIN %1").arg(++n);
        saisir(feuille, "Plaque / Immatriculation", plaque);
        trouver<Interrupteur>(feuille, "Encaisser maintenant (forfait)")->click();
        saisir(feuille, "Montant du forfait", c.texte);
        cliquer(feuille, QStringLiteral("Valider l'entrée & imprimer le ticket"));
        if (!c.accepte) {
            // The expected message is built from the form's own words and the reason given by the
            // same amount reader, so the wording of each reason isn't repeated here. The success
            // list is empty: no success message is looked for.
            refuse(refusSaisieParking(QStringLiteral("Saisissez le montant du forfait."), c.texte, nombres::lireSaisieMontant(c.texte, "FC")), feuille,
                   trouver<QLineEdit>(feuille, "Montant du forfait"), c.texte, {}, avant);
            feuille->fermer();
            continue;
        }
        imprimer();
        // Printing doesn't mean the screen has finished; the rows are read once it is no longer
        // busy.
        ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
        const auto t = requete("SELECT id, montant_paye FROM parking_tickets WHERE plaque = ?", {plaque});
        ASSERT_EQ(t.size(), 1);
        EXPECT_DOUBLE_EQ(t[0]["montant_paye"].toDouble(), c.valeur);
        // The amount is written twice, on the ticket and in the payment tied to it by ticket_id.
        // "1 500,50" with a narrow space must give 1500.5 in both.
        const auto enc = requete("SELECT montant FROM parking_encaissements WHERE ticket_id = ?", {t[0]["id"]});
        ASSERT_EQ(enc.size(), 1);
        EXPECT_DOUBLE_EQ(enc[0]["montant"].toDouble(), c.valeur);
    }
}

TEST_F(SaisieMontantsParking, AmountPaidAtExit)
{
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    // An empty field is a free exit: the ticket closes with no receipt.
    const auto cas = avecEnPlus(saisies, {{"", true, 0}});
    int n = 0;
    for (const SaisieTypee& c : cas) {
        SCOPED_TRACE(std::string(c.texte));
        effacerMessages();
        // An exit needs a vehicle already inside, so an open ticket is inserted directly, without
        // passing through the entry form.
        const qint64 id = ligneLocale("parking_tickets", {{"plaque", QStringLiteral("SORT %1").arg(++n)}, {"heure_entree", "2026-12-18 09:00:00"},
                                                          {"code_ticket", QStringLiteral("PKS%1").arg(n)}, {"etat", "en_cours"}, {"devise", "FC"},
                                                          {"type_vehicule", "Voiture"}, {"date_operation", "2026-12-18"}});
        // Counted after the ticket is inserted. Payments alone are compared, since an exit changes
        // an existing ticket row; that row's state is checked separately below.
        const auto avant = comptes({"parking_encaissements"});
        QPointer<QDialog> d = e->_sortie(requete("SELECT * FROM parking_tickets WHERE id = ?", {id})[0]);
        saisir(d, QStringLiteral("Montant à payer"), c.texte);
        cliquer(d, "validerSortie");
        // Runs the query again at each call, so the wait below can poll the row until its state
        // changes.
        const auto ticket = [&] { return requete("SELECT etat, montant_paye FROM parking_tickets WHERE id = ?", {id})[0]; };
        if (!c.accepte) {
            // The reader's reason stands alone here, without any words of the form: an empty field
            // is accepted at the exit, so there is no "enter an amount" case.
            refuse(nombres::lireSaisieMontant(c.texte, "FC").erreur, d, trouver<QLineEdit>(d, QStringLiteral("Montant à payer")), c.texte,
                   {QStringLiteral("Sortie enregistrée.")}, avant);
            EXPECT_EQ(ticket()["etat"].toString(), "en_cours") << "the vehicle is still present";
            d->reject();
            continue;
        }
        // Zero opens no receipt, and waiting for one would fail. The ticket's change to "paye" is
        // what ends both kinds of exit.
        if (c.valeur > 0) imprimer();
        ASSERT_TRUE(attendreQue([&] { return !e->occupe() && ticket()["etat"].toString() == "paye"; }));
        EXPECT_DOUBLE_EQ(ticket()["montant_paye"].toDouble(), c.valeur);
        const auto enc = requete("SELECT montant FROM parking_encaissements WHERE ticket_id = ?", {QString::number(id)});
        // A free exit closes the ticket with 0 paid and leaves no payment row; a positive amount
        // leaves exactly one.
        ASSERT_EQ(enc.size(), c.valeur > 0 ? 1 : 0);
        if (c.valeur > 0) EXPECT_DOUBLE_EQ(enc[0]["montant"].toDouble(), c.valeur);
    }
}

TEST_F(SaisieMontantsParking, LostTicketPenalty)
{
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    int n = 0;
    for (const SaisieTypee& c : saisies) {
        SCOPED_TRACE(std::string(c.texte));
        effacerMessages();
        const auto avant = comptes({"parking_encaissements"});
        QPointer<QDialog> d = e->_ticketPerdu();
        const QString plaque = QStringLiteral("PERDU %1").arg(++n);
        saisir(d, "Plaque", plaque);
        saisir(d, QStringLiteral("Pénalité"), c.texte);
        cliquer(d, "Encaisser");
        if (!c.accepte) {
            // The same success text is required absent here and present after an accepted penalty,
            // so a wrong label can't make the refusal pass unnoticed.
            refuse(refusSaisieParking(QStringLiteral("Montant invalide."), c.texte, nombres::lireSaisieMontant(c.texte, "FC")), d,
                   trouver<QLineEdit>(d, QStringLiteral("Pénalité")), c.texte, {QStringLiteral("Pénalité encaissée.")}, avant);
            d->reject();
            continue;
        }
        imprimer();
        ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
        EXPECT_TRUE(f->aAffiche(QStringLiteral("Pénalité encaissée.")));
        // The payment is found by the typed plate, not by a ticket id: this form is filled without
        // choosing a ticket.
        const auto enc = requete("SELECT montant FROM parking_encaissements WHERE plaque = ?", {plaque});
        ASSERT_EQ(enc.size(), 1);
        EXPECT_DOUBLE_EQ(enc[0]["montant"].toDouble(), c.valeur);
    }
}

// The price, the daily cap and the lost-ticket penalty of a tariff: a negative value is refused
// in the form's own words, any other refusal names the field.
TEST_F(SaisieMontantsParking, TariffPriceCapAndPenalty)
{
    auto* e = ouvrirEcran<ParkingTarifsScreen>();
    // Ties the field's label in the form to the column it fills and to the words put before its
    // refusal. An empty prefix marks the price, whose refusal is built with the form's own
    // sentence.
    struct Champ {
        const char* nom;
        const char* colonne;
        QString prefixe;
    };
    const Champ champs[] = {
        {"Prix *", "prix", {}},
        {"Plafond par jour (0 = aucun)", "plafond_jour", QStringLiteral("Plafond par jour : ")},
        {"Pénalité perte de ticket (0 = aucune)", "penalite_perte", QStringLiteral("Pénalité perte de ticket : ")},
    };
    int n = 0;
    for (const Champ& champ : champs) {
        for (const SaisieTypee& c : saisies) {
            SCOPED_TRACE(std::string(champ.nom) + " " + std::string(c.texte));
            effacerMessages();
            const auto avant = comptes({"parking_tarifs"});
            cliquer(e, "ajouterTarif");
            QPointer<FeuilleBas> feuille = f->superpose<FeuilleBas>("FeuilleTarif");
            ASSERT_NE(feuille, nullptr);
            const QString libelle = QStringLiteral("Tarif %1").arg(++n);
            saisir(feuille, "Libellé *", libelle);
            // A valid price comes first, so a refusal in a cap or penalty case can only come from
            // the field under test. When that field is the price itself, the next line replaces
            // the 500.
            saisir(feuille, "Prix *", "500");
            saisir(feuille, QString::fromUtf8(champ.nom), c.texte);
            cliquer(feuille, "Enregistrer");
            if (!c.accepte) {
                // Negatives are allowed in this reading to tell two refusals apart: in a refused
                // case, a text that reads well here was refused for its sign, and one that doesn't
                // read gets the reader's reason.
                const nombres::Saisie lu = nombres::lireSaisieMontant(c.texte, "FC", {.negatif = true});
                QString attendu = QStringLiteral("Les valeurs négatives ne sont pas acceptées.");
                if (!lu) attendu = champ.prefixe.isEmpty() ? refusSaisieParking(QStringLiteral("Libellé et prix sont obligatoires"), c.texte, lu) : champ.prefixe + lu.erreur;
                refuse(attendu, feuille, trouver<QLineEdit>(feuille, QString::fromUtf8(champ.nom)), c.texte, {}, avant);
                feuille->fermer();
                // The next case looks the sheet up by its object name, so this one must be gone
                // first or it could be found again.
                ASSERT_TRUE(attendreQue([&] { return !feuille; }));
                continue;
            }
            // Waits for the screen's own list to hold one more tariff, which shows that it was
            // refreshed as well as saved.
            ASSERT_TRUE(attendreQue([&] { return !e->enregistrementEnCours() && int(e->tarifs().size()) == avant.value("parking_tarifs") + 1; }));
            const auto t = requete("SELECT * FROM parking_tarifs WHERE libelle = ?", {libelle});
            ASSERT_EQ(t.size(), 1);
            EXPECT_DOUBLE_EQ(t[0][champ.colonne].toDouble(), c.valeur);
            // The cap or the penalty must land in its own column and leave the price of 500 as it
            // was.
            if (QByteArray(champ.colonne) != "prix") EXPECT_DOUBLE_EQ(t[0]["prix"].toDouble(), 500);
        }
    }
}

TEST_F(SaisieMontantsParking, SubscribersFirstPayment)
{
    auto* e = ouvrirEcran<ParkingAbonnesScreen>();
    int n = 0;
    for (const SaisieTypee& c : saisies) {
        SCOPED_TRACE(std::string(c.texte));
        effacerMessages();
        const auto avant = comptes({"parking_abonnes", "parking_encaissements"});
        QPointer<FeuilleBas> feuille = e->_openForm();
        const QString nom = QStringLiteral("Abonné %1").arg(++n);
        saisir(feuille, "Nom *", nom);
        saisir(feuille, "Montant", c.texte);
        cliquer(feuille, "Enregistrer");
        if (!c.accepte) {
            // As for the tariffs, a text that reads once negatives are allowed was refused for its
            // sign; otherwise the reader's reason is shown, with no field name before it.
            const nombres::Saisie lu = nombres::lireSaisieMontant(c.texte, "FC", {.negatif = true});
            refuse(lu ? QStringLiteral("Les valeurs négatives ne sont pas acceptées.") : lu.erreur, feuille, trouver<QLineEdit>(feuille, "Montant"), c.texte,
                   {QStringLiteral("Abonné enregistré")}, avant);
            feuille->fermer();
            ASSERT_TRUE(attendreQue([&] { return !feuille; }));
            continue;
        }
        imprimer();
        ASSERT_TRUE(attendreQue([&] { return !e->occupe() && f->aAffiche(QStringLiteral("Abonné enregistré")); }));
        const auto a = requete("SELECT montant FROM parking_abonnes WHERE nom = ?", {nom});
        ASSERT_EQ(a.size(), 1);
        EXPECT_DOUBLE_EQ(a[0]["montant"].toDouble(), c.valeur);
        // The payment is found by its label, "Abonnement parking - " and the name, so "Abonné 3"
        // must have one payment under "Abonnement parking - Abonné 3".
        const auto enc = requete("SELECT montant FROM parking_encaissements WHERE libelle = ?", {QStringLiteral("Abonnement parking - ") + nom});
        ASSERT_EQ(enc.size(), 1);
        EXPECT_DOUBLE_EQ(enc[0]["montant"].toDouble(), c.valeur);
    }
}
}
