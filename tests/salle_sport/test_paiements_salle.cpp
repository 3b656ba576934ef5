// Gym payments: the due-date rule, the payment dialog, both rows in one transaction, the history
// with reprint and cancellation, online and local.
#include "outils_salle.h"
#include "paiement_mobile/paiement_mobile_abonne.h"
#include "salle_sport/abonnes_salle_screen.h"
#include "scripts_appercu_ventes.h"
#include "services/passerelle_mobile_money.h"
#include "salle_sport/feuilles_paiement_salle.h"
#include "salle_sport/salle_sport_api.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

// Adding months keeps the day number, and days that do not exist in the target month run over into
// the next. 31 January 2024 plus one month would be 31 February; that month has 29 days, so two
// are left over and the result is 2 March. In 2025, with 28 days, it is 3 March.
// QDate::addMonths() would stop at the end of February instead, so it cannot replace this
// function.
TEST(EcheanceSalle, MoisAjoutesAvecReportDesJoursEnTrop)
{
    struct Cas {
        QDate base;
        int mois;
        QDate attendu;
    };
    const QList<Cas> cas{{{2024, 1, 31}, 1, {2024, 3, 2}},  {{2025, 1, 31}, 1, {2025, 3, 3}},  {{2023, 11, 30}, 3, {2024, 3, 1}},
                         {{2024, 11, 30}, 3, {2025, 3, 2}}, {{2026, 12, 15}, 1, {2027, 1, 15}}, {{2026, 3, 15}, 3, {2026, 6, 15}},
                         {{2026, 1, 15}, 36, {2029, 1, 15}}, {{2026, 8, 31}, 1, {2026, 10, 1}}};
    for (const auto& c : cas) EXPECT_EQ(salle::moisApres(c.base, c.mois), c.attendu) << c.base.toString(Qt::ISODate).toStdString() << "+" << c.mois;
}

// The months are added to the current due date if it is still ahead of the payment, otherwise to
// the day of payment. Due 10 May and paid 3 May for two months gives 10 July; due 15 June and paid
// 20 June for one month gives 20 July. An empty or unreadable due date counts as none. JOUR
// ignores both the due date and the months and ends on the day of payment.
TEST(EcheanceSalle, RenouvellementGardeLesJoursRestantsEtUnRetardRepartDuPaiement)
{
    struct Cas {
        QString actuelle, categorie;
        QDateTime paiement;
        int mois;
        QDate attendu;
    };
    const QList<Cas> cas{
        {"2026-05-10", "ACCES", {{2026, 5, 3}, {9, 0}}, 2, {2026, 7, 10}},     // kept days
        {"2026-06-15", "ACCES", {{2026, 6, 20}, {9, 0}}, 1, {2026, 7, 20}},    // lapsed
        {"2026-06-15", "ACCES", {{2026, 6, 15}, {9, 0}}, 1, {2026, 7, 15}},    // due today at midnight: restarts from today
        {"", "COACHING", {{2026, 3, 15}, {9, 0}}, 3, {2026, 6, 15}},
        {"pas une date", "ACCES", {{2026, 3, 15}, {9, 0}}, 1, {2026, 4, 15}},
        {"2026-09-01", "JOUR", {{2026, 5, 5}, {9, 0}}, 4, {2026, 5, 5}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(salle::echeancePaiement(c.actuelle, c.categorie, c.paiement, c.mois), c.attendu) << c.actuelle.toStdString() << " " << c.categorie.toStdString();
}

namespace {
// Plays the cashier's part on the members' screen with one member, Amani, at 15000 FC a month for
// access and nothing set for coaching. A payment goes from the dialog, through the mobile
// collection when the mode asks for it, to a subscription row and a sales row, then to the receipt
// page. The helpers cover the steps shared by the tests: opening the list, opening the dialog,
// answering a question, reading the stored payments.
class PaiementsSalle : public SalleTest {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        SalleTest::SetUp();
        // The due dates and remaining days below are counted from this day: three months lead to
        // 2026-06-15, and a due date of 2026-04-01 leaves 17 days.
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 45)));
        prefs().setString("email", "caisse@salle.cd");
        abonne("A1", "Amani", "0812", {{"montant_acces", 15000.0}, {"montant_coaching", 0.0}, {"devise", "FC"}, {"coaching", "oui"}});
    }
    void TearDown() override
    {
        salle::definirCollecteMobile({});
        f.reset();
        SalleTest::TearDown();
    }
    AbonnesSalleScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new AbonnesSalleScreen(false);
        f->nav->push(e);
        // Also waits for a row to be present, because amani() takes the first one without
        // checking.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement() && !e->affiches().isEmpty(); }));
        return e;
    }
    // Read again from the screen at each call, so that a dialog opened after a payment starts from
    // the new due date and not from an old copy.
    QVariantMap amani(AbonnesSalleScreen* e) { return e->affiches().first().toMap(); }
    FeuillePaiementSalle* dialogue(AbonnesSalleScreen* e) { return e->_showPaiement(amani(e)); }
    void encaisser(FeuillePaiementSalle* d)
    {
        d->encaisser()->click();
    }
    // Finds the question by object name among the top-level windows, since a message box is not a
    // child of the screen, then presses the button of the given name. It returns void so that
    // ASSERT can stop it before a null pointer is used.
    void repondre(const QString& objet, const QString& bouton)
    {
        QMessageBox* q = nullptr;
        ASSERT_TRUE(attendreQue([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == objet && w->isVisible()) q = qobject_cast<QMessageBox*>(w);
            return q != nullptr;
        }));
        q->findChild<QPushButton*>(bouton)->click();
    }
    // In order of insertion, so index 0 is the oldest payment. Rows marked deleted are included.
    Lignes abonnements() { return bdd().rawQuery("SELECT * FROM abonnements_salle WHERE iu_abonne = 'A1' ORDER BY id"); }
};
}

TEST_F(PaiementsSalle, TroisMoisPuisUnMoisAvantEcheanceEnLocal)
{
    auto* e = ouvrir();
    auto* d = dialogue(e);
    EXPECT_EQ(d->montant()->text(), "15" + QString(QChar(0x202F)) + "000,00");
    // The dialog opens on one month, the minimum, so the minus button is disabled. Two presses on
    // plus make three months: 3 x 15000 = 45000.
    EXPECT_FALSE(d->moins()->isEnabled());
    d->plus()->click();
    d->plus()->click();
    EXPECT_EQ(d->montant()->text(), "45" + QString(QChar(0x202F)) + "000,00");
    EXPECT_EQ(d->apercu(), "Nouvelle échéance : 2026-06-15");
    encaisser(d);
    // The receipt page opens once the payment is stored, so its route is the signal that the rows
    // can be read.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerAbonnementSalle"; }));
    EXPECT_TRUE(f->aAffiche("Paiement enregistré ✔"));
    const QVariantMap a = abonnements().value(0);
    EXPECT_EQ(a["categorie"].toString(), "ACCES");
    EXPECT_DOUBLE_EQ(a["montant"].toDouble(), 45000);
    EXPECT_EQ(a["date_echeance"].toString(), "2026-06-15");
    EXPECT_EQ(a["date_paiement"].toString(), "2026-03-15");
    EXPECT_EQ(a["heure"].toString(), "09:45");
    EXPECT_EQ(a["user"].toString(), "Coach Amani");
    EXPECT_EQ(a["etat"].toString(), "no");
    const QString iu = a["iu"].toString();
    // The sale's key is the subscription's key with "V" in front, and the subscription keeps it in
    // iu_vente. Cancelling a payment relies on this link to find the sale.
    EXPECT_EQ(a["iu_vente"].toString(), "V" + iu);
    const QVariantMap v = bdd().rawQuery("SELECT * FROM ventes WHERE iu = ?", {"V" + iu}).value(0);
    EXPECT_DOUBLE_EQ(v["tot_pv"].toDouble(), 45000);
    EXPECT_EQ(v["categorie_resto"].toString(), "SALLE_ACCES");
    EXPECT_EQ(v["produit"].toString(), "Abonnement salle - ACCES - Amani");
    EXPECT_EQ(v["facture"].toString(), "V" + iu);
    EXPECT_EQ(v["id_user"].toString(), "caisse@salle.cd");
    EXPECT_EQ(v["mois"].toString(), "03");
    EXPECT_EQ(v["operation"].toString(), "Sortie");
    // Back on the list, the access chip must read 92 days, from 15 March to 15 June: 16 + 30 + 31
    // + 15.
    f->nav->pop();

    // Paying one more month on 1 June, dated that day at the current time, keeps the days left.
    ASSERT_TRUE(attendreQue([&] { return e->puces(amani(e)).first() == "Salle : 92 j"; }));
    d = dialogue(e);
    // Only the date of the payment moves; the clock stays in March. On 1 June the due date of 15
    // June is still ahead, so the month is added to it and gives 15 July instead of 1 July.
    d->setDate(QDateTime(QDate(2026, 6, 1), QTime(9, 45)));
    EXPECT_EQ(d->apercu(), "Nouvelle échéance : 2026-07-15 | Jours restants conservés (prolongé depuis le 2026-06-15).");
    encaisser(d);
    ASSERT_TRUE(attendreQue([&] { return abonnements().size() == 2; }));
    EXPECT_EQ(abonnements().value(1)["date_echeance"].toString(), "2026-07-15");
    EXPECT_EQ(abonnements().value(1)["date_paiement"].toString(), "2026-06-01");
    EXPECT_EQ(abonnements().value(1)["heure"].toString(), "09:45");
}

TEST_F(PaiementsSalle, CoachingEtJourneeNeTouchentPasALAcces)
{
    // An access payment already running until 1 April. Nothing done for coaching or for the day
    // pass may move that date.
    ajouter("abonnements_salle", {{"iu", "OLD"}, {"iu_abonne", "A1"}, {"categorie", "ACCES"}, {"date_echeance", "2026-04-01"}});
    auto* e = ouvrir();
    auto* d = dialogue(e);
    // No coaching fee: a zero amount that must be typed.
    d->choisirCategorie("COACHING");
    EXPECT_EQ(d->montant()->text(), "0,00");
    encaisser(d);
    // Zero is refused and the dialog stays open, so another category can be chosen in it straight
    // away.
    EXPECT_TRUE(f->aAffiche("Montant invalide."));
    EXPECT_FALSE(d->estFermee());
    d->choisirCategorie("JOUR");
    // A day pass has no monthly fee to propose, so the field starts empty and an amount has to be
    // typed. Collecting with the field empty is refused as well.
    EXPECT_TRUE(d->montant()->text().isEmpty());
    EXPECT_EQ(d->apercu(), "Valable le 2026-03-15 uniquement | Accès du jour : l'abonnement prend fin dès le lendemain.");
    encaisser(d);
    EXPECT_FALSE(d->estFermee());
    d->montant()->setText("2 000");
    encaisser(d);
    ASSERT_TRUE(attendreQue([&] { return abonnements().size() == 2; }));
    const QVariantMap j = abonnements().value(1);
    EXPECT_EQ(j["categorie"].toString(), "JOUR");
    // Due on the day it is paid, whatever the access subscription says.
    EXPECT_EQ(j["date_echeance"].toString(), "2026-03-15");
    EXPECT_EQ(bdd().rawQuery("SELECT produit, categorie_resto FROM ventes WHERE iu = ?", {j["iu_vente"]}).value(0)["produit"].toString(),
              "Accès journalier salle - Amani");
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return e->puces(amani(e)).size() == 3; }));
    // Access keeps its 17 days, coaching has no payment since the zero amount was refused, and the
    // day pass adds a third chip that ends today.
    EXPECT_EQ(e->puces(amani(e)), (QStringList{"Salle : 17 j", "Coaching : —", "Jour : expire ce jour"}));
    // Months stay between 1 and 36.
    d = dialogue(e);
    // 40 is brought down to 36, as the amount shows: 36 x 15000 = 540000. Plus is then disabled.
    d->setMois(40);
    EXPECT_FALSE(d->plus()->isEnabled());
    EXPECT_TRUE(d->moins()->isEnabled());
    EXPECT_EQ(d->montant()->text(), "540" + QString(QChar(0x202F)) + "000,00");
}

TEST_F(PaiementsSalle, UneEcritureRateeNeLaisseAucuneLigne)
{
    // Makes the second half of the payment fail: the subscription can be written, but the sale is
    // rejected. The empty subscription table below proves that both belong to one transaction and
    // are undone together.
    bdd().execute("CREATE TRIGGER refus_vente BEFORE INSERT ON ventes BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    auto* e = ouvrir();
    encaisser(dialogue(e));
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Le paiement n'a pas été enregistré. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez."); })) << f->messages().join("|").toStdString();
    // The database's own wording must not reach the user, who gets a general sentence instead.
    EXPECT_FALSE(f->messages().join("").contains("disque plein")) << f->messages().join("|").toStdString();
    EXPECT_TRUE(abonnements().isEmpty());
    EXPECT_NE(f->route(), "ImprimerAbonnementSalle");
}

TEST_F(PaiementsSalle, MobileMoneyNonConfirmeNEnregistreRien)
{
    // The refusal comes first, while the table is still empty. In the second pass the single row
    // can then only come from the confirmed payment.
    for (bool confirme : {false, true}) {
        // Stands in for the payment page, answers with the value of the pass, and checks what the
        // screen hands over: mode, payer, amount for one month and label.
        salle::definirCollecteMobile([confirme](QWidget*, QString mode, QString payeur, QString, double montant, QString, QString libelle) -> QCoro::Task<bool> {
            EXPECT_EQ(mode, "MPESA");
            EXPECT_EQ(payeur, "Amani");
            EXPECT_EQ(montant, 15000);
            EXPECT_EQ(libelle, "Abonnement salle - ACCES");
            co_return confirme;
        });
        auto* e = ouvrir();
        auto* d = dialogue(e);
        d->findChild<QComboBox*>("Mode de paiement")->setCurrentText("MPESA");
        encaisser(d);
        // In the refused case there is no event to wait for. This delay gives an unwanted row or
        // message the time to appear before its absence is checked.
        patienter(100);
        if (confirme) {
            EXPECT_TRUE(attendreQue([&] { return abonnements().size() == 1; }));
            EXPECT_EQ(abonnements().value(0)["mode_paiement"].toString(), "MPESA");
        } else {
            EXPECT_TRUE(abonnements().isEmpty());
            // A collection that is not confirmed ends quietly: no row and no message.
            EXPECT_TRUE(f->messages().isEmpty());
        }
    }
}

TEST_F(PaiementsSalle, MobileMoneyParLaPasserelle)
{
    // No stand-in: the payment page collects through the demo gateway, amount and currency locked.
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    // Shortens the delays between the checks made with the gateway. The setting is shared and not
    // tied to this test, so it is put back further down.
    PasserelleMobileMoney::setCadences(30, 30);
    auto* e = ouvrir();
    auto* d = dialogue(e);
    d->findChild<QComboBox*>("Mode de paiement")->setCurrentText("Orange Money");
    encaisser(d);
    PaiementMobileAbonne* page = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (page = qobject_cast<PaiementMobileAbonne*>(f->courant())) != nullptr; }));
    // The amount comes from the dialog and cannot be edited on the page, so the sum collected and
    // the sum recorded cannot differ.
    EXPECT_TRUE(page->findChild<QLineEdit*>("montantMobile")->isReadOnly());
    EXPECT_EQ(page->findChild<QLineEdit*>("montantMobile")->text(), "15000.00");
    // Opening the page records nothing; the row must wait for the confirmation.
    EXPECT_TRUE(abonnements().isEmpty());
    cliquer(page, "confirmerPaiement");
    EXPECT_TRUE(attendreQue([&] { return abonnements().size() == 1; }, 10000));
    PasserelleMobileMoney::setCadences(5000, 1000);
    EXPECT_EQ(abonnements().value(0)["mode_paiement"].toString(), "Orange Money");
    const auto envois = serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php");
    // A single payment request must leave, even though its state is checked several times. The
    // member's currency "FC" is sent as "CDF".
    ASSERT_EQ(envois.size(), 1);
    EXPECT_DOUBLE_EQ(envois.first().json.value("montantTotal").toDouble(), 15000);
    EXPECT_EQ(envois.first().json.value("CurrencyCode").toString(), "CDF");
}

TEST_F(PaiementsSalle, HistoriqueReimpressionEtAnnulation)
{
    // P1 names a sale that is not inserted, while P2 has its sale. P2 is the one cancelled, so
    // both of its rows can be followed.
    ajouter("abonnements_salle", {{"iu", "P1"}, {"iu_abonne", "A1"}, {"categorie", "ACCES"}, {"montant", 15000.0}, {"devise", "FC"},
                                  {"date_paiement", "2026-01-10"}, {"date_echeance", "2026-02-10"}, {"mode_paiement", "Cash"}, {"iu_vente", "VP1"}});
    ajouter("abonnements_salle", {{"iu", "P2"}, {"iu_abonne", "A1"}, {"categorie", "COACHING"}, {"montant", 5000.0}, {"devise", "FC"},
                                  {"date_paiement", "2026-03-01"}, {"date_echeance", "2026-04-01"}, {"mode_paiement", "Banque"}, {"iu_vente", "VP2"}});
    ajouter("ventes", {{"iu", "VP2"}, {"tot_pv", 5000.0}, {"categorie_resto", "SALLE_COACHING"}});
    for (const QString& role : {"caissier", "admin"}) {
        prefs().setString("role", role);
        auto* e = ouvrir();
        auto* h = e->_showHistory(amani(e));
        ASSERT_TRUE(attendreQue([&] { return h->cartes().size() == 2; }));
        // Latest payment first, not in order of key. The first delete button therefore belongs to
        // P2.
        EXPECT_EQ(h->cartes(), (QStringList{"Coaching | 5" + QString(QChar(0x202F)) + "000,00 FC | Payé le 2026-03-01 · Banque | Échéance : 2026-04-01",
                                            "Accès salle | 15" + QString(QChar(0x202F)) + "000,00 FC | Payé le 2026-01-10 · Cash | Échéance : 2026-02-10"}));
        // Only the admin role gets delete buttons, one for each payment. The cashier's pass stops
        // here.
        EXPECT_EQ(h->findChildren<QPushButton*>("Supprimer").size(), role == "admin" ? 2 : 0);
        if (role != "admin") continue;
        h->findChildren<QPushButton*>("Supprimer").first()->click();
        repondre("confirmationPaiement", "Supprimer");
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Paiement supprimé."); }));
        EXPECT_EQ(h->cartes().size(), 1);
        EXPECT_EQ(bdd().rawQuery("SELECT status, etat FROM abonnements_salle WHERE iu = 'P2'").value(0)["status"].toString(), "1");
        // Cancelling marks the subscription and its sale as deleted; neither row is removed.
        EXPECT_EQ(bdd().rawQuery("SELECT status FROM ventes WHERE iu = 'VP2'").value(0)["status"].toString(), "1");
        // Coaching has no payment left, so its chip is empty. Access, due on 10 February, is 33
        // days late on 15 March: 18 + 15.
        EXPECT_EQ(e->puces(amani(e)), (QStringList{"Salle : expiré (33 j)", "Coaching : —"}));
        h->findChildren<QPushButton*>("Réimprimer le reçu").first()->click();
        EXPECT_TRUE(attendreQue([&] { return f->route() == "ImprimerAbonnementSalle"; }));
    }
    // Built from a payment with almost nothing in it, to show the defaults: category ACCES, mode
    // Cash, and empty texts for currency and dates. The amount arrives as text and leaves as the
    // number 12.5.
    const QVariantMap recu = salle::recuDePaiement({{"iu", "P9"}, {"montant", "12.5"}}, {{"nom", "Amani"}, {"telephone", "0812"}}, "Moi");
    EXPECT_EQ(recu, (QVariantMap{{"nom", "Amani"}, {"telephone", "0812"}, {"categorie", "ACCES"}, {"montant", 12.5}, {"devise", ""},
                                 {"mode_paiement", "Cash"}, {"date_paiement", ""}, {"date_echeance", ""}, {"iu", "P9"}, {"user", "Moi"}}));
}

TEST_F(PaiementsSalle, EnLigneLePaiementPasseParLeServeur)
{
    enLigne(true);
    prefs().setString("role", "admin");
    serveur().garderRequetes(30);
    auto* e = ouvrir();
    auto* d = dialogue(e);
    d->setMois(3);
    encaisser(d);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerAbonnementSalle"; }));
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM abonnements_salle").isEmpty());
    // Turns true when the request is met. Without it, a payment that was never sent would pass, as
    // the checks inside the loop would not run.
    bool vu = false;
    for (const auto& r : serveur().requetesVers(SalleSportApi::script))
        if (r.champ("action") == "add_abonnement") {
            vu = true;
            // Three months at 15000, sent as text with a decimal part. The due date is worked out
            // on this side and sent with the payment.
            EXPECT_EQ(r.champ("montant"), "45000.0");
            EXPECT_EQ(r.champ("date_echeance"), "2026-06-15");
            EXPECT_EQ(r.champ("iu_vente"), "V" + r.champ("iu"));
            EXPECT_EQ(r.champ("mois"), "03");
            EXPECT_EQ(r.champ("id_user"), "caisse@salle.cd");
        }
    EXPECT_TRUE(vu);
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return e->puces(amani(e)).first() == "Salle : 92 j"; }));
    auto* h = e->_showHistory(amani(e));
    ASSERT_TRUE(attendreQue([&] { return h->cartes().size() == 1; }));
    // From here each call to this script gets the refusal, until nePlusForcer(). Both a deletion
    // and a payment are tried under it.
    serveur().forcer(SalleSportApi::script, demo::Reponse::erreur("Caisse fermée"));
    h->findChildren<QPushButton*>("Supprimer").first()->click();
    repondre("confirmationPaiement", "Supprimer");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur : Échec suppression"); }));
    // Calls the recording step directly, without the dialog. Here the server's reason is shown to
    // the user, while a refused deletion gives a fixed text.
    e->_persistPaiement(salle::Paiement{amani(e), "ACCES", "FC", "Cash", Horloge::maintenant(), 100, 1});
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur d'encaissement : Caisse fermée"); }));
    serveur().nePlusForcer(SalleSportApi::script);
    // The card is still there after the refusal, so the same deletion can be tried again, this
    // time with the server answering normally.
    h->findChildren<QPushButton*>("Supprimer").first()->click();
    repondre("confirmationPaiement", "Supprimer");
    EXPECT_TRUE(attendreQue([&] { return h->cartes().isEmpty(); }));
    // Deleting the subscription online also marks its sale as deleted on the server, as the local
    // cancellation does.
    EXPECT_EQ(demo::salle::lignesSalle(serveur(), "ventes", "M1").value(0)["status"].toString(), "1");
}
