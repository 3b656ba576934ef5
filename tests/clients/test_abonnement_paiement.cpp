// A customer's subscription and its payments: the subscription sheet with its formula picker,
// the payment row and due date written together, and the payment sheet up to the print screen.
#include "clients/abonnement.h"
#include "factures/imprimer_screen.h"
#include <QFile>
#include "test_abonnement_commun.h"
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <qcoro/qcorotimer.h>

namespace zolt::test {
namespace test_abonnement_paiement {

// Follows a subscription from the choice of a formula to the printed receipt. The sheets get their
// reload and upload actions as callbacks, which the fixture replaces with counters, so a test can
// tell what a save triggered and how often. Payments are checked both through the function that
// writes them and through the sheet that calls it, against the rows in ventes and clients. The
// reload can be held back to keep a save running while the test acts.
class Abonnement : public AvecAbonnes {
protected:
    std::unique_ptr<Fenetre> f;
    QWidget* hote = nullptr;
    int rechargements = 0;
    QStringList envoisClient;
    int envoisVentes = 0;
    bool retenirRechargement = false;

    void TearDown() override
    {
        // The window goes before the base class closes dialogs and releases the clock, so no
        // screen is left running on a fixture already taken down.
        f.reset();
        AvecAbonnes::TearDown();
    }
    void ouvrirHote()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        hote = new QWidget;
        hote->setObjectName("GestionClients");
        f->nav->push(hote);
    }
    // The callbacks keep a pointer to the fixture, so they may be called only while the test
    // lives.
    AppelsClients appels()
    {
        AppelsClients a;
        // The reload may be held, so that a press comes while a save is still running.
        a.recharger = [this]() -> QCoro::Task<> {
            // The count rises before the wait, so a test can see that a save has reached its
            // reload while it is still held there.
            ++rechargements;
            while (retenirRechargement) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        };
        a.envoyerClient = [this](const QString& iu) { envoisClient << iu; };
        a.envoyerVentes = [this] { ++envoisVentes; };
        return a;
    }
    // The row is written and then read back, so the object is built from stored columns as it is
    // for a card. The key is the same on each call, which is why a test that loops deletes the
    // customers first.
    ClientAbonne abonne(const QString& dateDebut = "2025-02-10", const QString& devise = "USD")
    {
        client("Mbala", "C20250101120000", {{"nature_garantie", "souscrit"}, {"iutable", "1740992700001"}, {"description_garantie", "Or"},
                                            {"prix_loyer", 25.0}, {"frequence", "Mois"}, {"date_debut", dateDebut}, {"bien", devise}});
        return ClientAbonne::depuisLigne(ligneClient("C20250101120000"));
    }
    // The order by id makes first() the oldest payment and last() the newest.
    Lignes paiements() { return bdd().rawQuery("SELECT * FROM ventes WHERE nature = 'Abonnement' ORDER BY id"); }
};

TEST_F(Abonnement, TheSubscriptionSheetWritesTheFormulaOnTheCustomersRow)
{
    client("Mbala", "C1");
    formule("Or", 25, "Mois", "USD", "1740992700001");
    formule("Ancienne", 9, "Jour", "USD", "1740992700000", "1");
    // This formula has no currency; the picker and the sheet are expected to show FCFA for it.
    // Being inserted last, it must also head the list.
    formule("Argent", 12.5, "Trimestre", QVariant(), "1740992700002");
    ouvrirHote();
    FeuilleSouscription* s = _showSouscrireClientModal(hote, "Mbala", "0811111111", "C1", appels());
    EXPECT_EQ(trouver<QLabel>(s, "sousTitreFeuille")->text(), "Mbala - 0811111111");

    // Nothing is chosen yet, so the press must only show the message and leave the sheet open.
    cliquer(s, "enregistrerSouscription");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez sélectionner une formule et une date."); }));
    EXPECT_FALSE(s->estFermee());

    s->showFormules();
    QListWidget* liste = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (liste = trouverAffiche<QListWidget>(f->fenetre.get(), "listeFormules")) != nullptr; }));
    ASSERT_EQ(liste->count(), 2) << "les formules supprimées ne sont pas proposées";
    EXPECT_EQ(liste->item(0)->text(), "Argent\n12.5 FCFA - Trimestre") << "la plus récente d'abord";
    toucherLigne(liste, "Argent");
    EXPECT_EQ(trouver<QLineEdit>(s, "champIu")->text(), "1740992700002");
    EXPECT_EQ(trouver<QLineEdit>(s, "champMontant")->text(), "12.5");
    EXPECT_EQ(trouver<QLineEdit>(s, "champDevise")->text(), "FCFA");
    s->selectDate();
    ASSERT_TRUE(repondreDate(QDate(2025, 3, 10)));
    ASSERT_TRUE(attendreQue([&] { return !trouver<QLineEdit>(s, "champDatePremierPaiement")->text().isEmpty(); }));
    // FCFA has no cents: the price is a whole number, grouped by thousands.
    saisir(s, "champMontant", "12,75");
    cliquer(s, "enregistrerSouscription");
    // The expected message is built with the same amount reader as the rule it checks, so a change
    // of its wording does not break the test.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Montant : ") + nombres::lireSaisieMontant("12,75", "FCFA").erreur); }));
    EXPECT_FALSE(s->estFermee());
    // The space groups thousands: the text must be stored as the number 1275, not as 1 or as text.
    saisir(s, "champMontant", "1 275");
    saisir(s, "champNombreFois", "4");
    photo(f->fenetre.get(), "souscription_1366");
    cliquer(s, "enregistrerSouscription");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Souscription enregistrée!"); }));
    const QVariantMap c = ligneClient("C1");
    EXPECT_EQ(c.value("nature_garantie").toString(), "souscrit");
    EXPECT_EQ(c.value("iutable").toString(), "1740992700002");
    EXPECT_EQ(c.value("description_garantie").toString(), "Argent");
    EXPECT_DOUBLE_EQ(c.value("prix_loyer").toDouble(), 1275) << "le montant est lu dans la devise";
    EXPECT_EQ(c.value("bien").toString(), "FCFA");
    EXPECT_EQ(c.value("frequence").toString(), "Trimestre");
    EXPECT_EQ(c.value("date_debut").toString(), "2025-03-10");
    // The number of times typed in the sheet, 4, ends up in the garantie column.
    EXPECT_DOUBLE_EQ(c.value("garantie").toDouble(), 4);
    EXPECT_EQ(c.value("etat").toString(), "no");
    EXPECT_EQ(envoisClient, QStringList({"C1"}));
    EXPECT_EQ(rechargements, 1);
    // The price typed with its thousands grouped is the one the card reads for a payment.
    EXPECT_DOUBLE_EQ(ClientAbonne::depuisLigne(c).prix, 1275);
}

TEST_F(Abonnement, APaymentWritesItsSaleAndTheNextDueDateTogether)
{
    // A null strict means that the preference is absent, which is not the same case as "non".
    struct Cas {
        const char* strict;
        const char* nombre;
        const char* devise;
        const char* echeance;
        double qte;
        const char* deviseVente;
    };
    // With "oui" the period is added to the current due date: 10 February plus one month is 10
    // March. With "non" it is added to the day of payment: 5 March plus three months is 5 June.
    // Without the preference the result follows the second rule, 5 March plus two being 5 May, and
    // an empty currency gives a sale in USD.
    const Cas cas[] = {
        {"oui", "1", "USD", "2025-03-10", 1, "USD"},
        {"non", "3", "FCFA", "2025-06-05", 3, "FCFA"},
        {nullptr, "2", "", "2025-05-05", 2, "USD"},
    };
    int i = 0;
    for (const auto& c : cas) {
        bdd().execute("DELETE FROM clients");
        if (c.strict)
            prefs().setString("payer_abonnement_date_stricte", c.strict);
        else
            prefs().remove("payer_abonnement_date_stricte");
        const ClientAbonne a = abonne("2025-02-10", c.devise);
        // The seconds advance with each case, so each payment has a time of its own; the first, at
        // 14:30:00, gives the number FS20250305143000 checked after the loop.
        Horloge::fixer(QDateTime(QDate(2025, 3, 5), QTime(14, 30, i++)));
        const PaiementAbonnement p = enregistrerPaiementAbonnement(a, "2025-03-05", c.nombre);
        EXPECT_EQ(p.echeance, QDate::fromString(c.echeance, Qt::ISODate)) << c.nombre;
        EXPECT_EQ(ligneClient(a.iu).value("date_debut").toString(), c.echeance);
        EXPECT_EQ(ligneClient(a.iu).value("etat").toString(), "no");
        const QVariantMap v = paiements().last();
        EXPECT_DOUBLE_EQ(v.value("qte").toDouble(), c.qte);
        EXPECT_DOUBLE_EQ(v.value("pv").toDouble(), 25);
        // The total is the price times the number of periods, 75 for three periods at 25, and the
        // purchase total takes the same value.
        EXPECT_DOUBLE_EQ(v.value("tot_pv").toDouble(), 25 * c.qte);
        EXPECT_DOUBLE_EQ(v.value("tot_pa").toDouble(), 25 * c.qte);
        EXPECT_EQ(v.value("devise").toString(), c.deviseVente);
    }
    const QVariantMap v = paiements().first();
    const std::pair<const char*, const char*> champs[] = {
        {"produit", "Or"}, {"id_produit", "AB2025AFMMC"}, {"id_categorie", "IAB2025AFMMC"}, {"mois", "03"}, {"annee", "2025"},
        {"facture", "FS20250305143000"}, {"client", "Mbala"}, {"date_operation", "2025-03-05"}, {"user", "Kasa Mbuyi"},
        {"status", "0"}, {"mode_paiement", "Cash"}, {"operation", "Sortie"}, {"id_user", "kasa@boutique.cd"},
        {"barcode", "1740992700001"}, {"nature", "Abonnement"}, {"tel_client", "0811111111"}, {"etat", "no"}};
    for (const auto& [col, val] : champs) EXPECT_EQ(v.value(col).toString(), QString::fromUtf8(val)) << col;
    EXPECT_EQ(v.value("idm").toString(), idm);
    // The key holds the id preference, 7, then the time to the second and four characters that
    // vary, so only its form can be checked.
    EXPECT_TRUE(QRegularExpression("^C720250305143000[A-Z0-9]{4}$").match(v.value("iu").toString()).hasMatch()) << v.value("iu").toString().toStdString();
}

TEST_F(Abonnement, PaymentsWithinOneSecondGetTheirOwnNumbersAndKeys)
{
    const ClientAbonne a = abonne();
    // The clock stands still, so all three payments fall in the same second and the time alone
    // cannot tell them apart: the second and third numbers take the suffixes -2 and -3.
    const PaiementAbonnement p1 = enregistrerPaiementAbonnement(a, "2025-03-03", "1");
    const PaiementAbonnement p2 = enregistrerPaiementAbonnement(a, "2025-03-03", "1");
    const PaiementAbonnement p3 = enregistrerPaiementAbonnement(a, "2025-03-03", "1");
    EXPECT_EQ(p1.facture, "FS20250303090507");
    EXPECT_EQ(p2.facture, "FS20250303090507-2");
    EXPECT_EQ(p3.facture, "FS20250303090507-3");
    EXPECT_EQ(paiements().size(), 3) << "aucun paiement n'en remplace un autre";
}

TEST_F(Abonnement, AFailedPaymentWritesNothing)
{
    prefs().setString("payer_abonnement_date_stricte", "oui");
    // Strict mode counts from the stored due date, and "inconnu" is no date, so there is nothing
    // to add a period to.
    const ClientAbonne jamaisSouscrit = abonne("inconnu");
    EXPECT_THROW(enregistrerPaiementAbonnement(jamaisSouscrit, "2025-03-03", "1"), std::runtime_error);
    // Without strict mode the count starts from the day of payment, so the date is no longer the
    // obstacle. This failure comes from the key, which matches no customer row to update.
    prefs().setString("payer_abonnement_date_stricte", "non");
    ClientAbonne disparu = jamaisSouscrit;
    disparu.iu = "C-absent";
    EXPECT_THROW(enregistrerPaiementAbonnement(disparu, "2025-03-03", "1"), std::runtime_error);
    // A number of periods that is no whole number from 1 up pays nothing.
    const ClientAbonne a = abonne();
    // The texts cover a word, zero, a negative, a fraction, an infinite value and a number far too
    // large for a count of periods.
    for (const char* n : {"deux", "0", "-5", "1,5", "inf", "1e308"})
        EXPECT_THROW(enregistrerPaiementAbonnement(a, "2025-03-03", n), std::runtime_error) << n;
    EXPECT_TRUE(paiements().isEmpty()) << "la vente ne reste pas sans l'échéance du client";
    EXPECT_EQ(ligneClient(jamaisSouscrit.iu).value("date_debut").toString(), "inconnu");
}

TEST_F(Abonnement, ThePaymentSheetSavesOnceThenOpensThePrintScreen)
{
    const ClientAbonne a = abonne();
    ouvrirHote();
    FeuillePaiementAbonnement* s = _showSouscrireClientModalPaiement(hote, a, appels());
    EXPECT_EQ(trouver<QLabel>(s, "sousTitreFeuille")->text(), "Mbala - 0811111111\nOr - 25.00USD\nMois");
    // No payment date has been chosen, so the press must write nothing.
    cliquer(s, "enregistrerPaiement");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez saisir le montant et une date."); }));
    EXPECT_TRUE(paiements().isEmpty());

    s->choisirDatePaiement();
    ASSERT_TRUE(repondreDate(QDate(2025, 3, 5)));
    ASSERT_TRUE(attendreQue([&] { return trouver<QLineEdit>(s, "champDatePaiement")->text() == "2025-03-05"; }));
    saisir(s, "champNombrePeriodes", "2");
    photo(f->fenetre.get(), "paiement_abonnement_1366");
    // A second press while the first save runs pays nothing more.
    retenirRechargement = true;
    cliquer(s, "enregistrerPaiement");
    // One reload counted means that the first save has written its rows and now waits in the held
    // callback.
    ASSERT_EQ(rechargements, 1);
    EXPECT_FALSE(trouver<QPushButton>(s, "enregistrerPaiement")->isEnabled());
    // Calling the method directly goes past the disabled button, so this checks that enregistrer
    // itself ignores a call during a save.
    s->enregistrer();
    // The held callback looks at this flag every 10 ms, so the first save goes on shortly after.
    retenirRechargement = false;
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerScreen"; }));
    EXPECT_EQ(paiements().size(), 1);
    // The strict preference is not set here, so two months are added to the payment day, 5 March.
    EXPECT_EQ(ligneClient(a.iu).value("date_debut").toString(), "2025-05-05");
    // The invoice number and the customer's name must be in the preferences by the time the print
    // screen is open.
    EXPECT_EQ(prefs().texte("facture"), paiements().first().value("facture").toString());
    EXPECT_EQ(prefs().texte("client"), "Mbala");
    EXPECT_EQ(envoisClient, QStringList({a.iu}));
    EXPECT_EQ(envoisVentes, 1);
    EXPECT_EQ(rechargements, 1);
    EXPECT_FALSE(s->isVisible()) << "l'écran d'impression n'est pas couvert par la feuille";
    // The print screen finds the payment as the invoice to print.
    auto* impression = qobject_cast<ImprimerScreen*>(f->courant());
    // The cast gives null for another kind of screen, and the test must stop before using it.
    ASSERT_NE(impression, nullptr);
    const QString chemin = dossier() + "/recu_abonnement.pdf";
    {
        // The block closes the file, so all its bytes are written out before pdftotext opens it.
        QFile fichier(chemin);
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
        fichier.write(attendre(impression->_generatePdfA4()));
    }
    const QString texte = sortieOutil("pdftotext", {"-layout", chemin, "-"}).simplified();
    EXPECT_TRUE(texte.contains("Or") && texte.contains("Mbala") && texte.contains(paiements().first().value("facture").toString()))
        << texte.toStdString();
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return s->isVisible(); })) << "la feuille revient au retour";
    // The sheet was hidden and not rebuilt, so the number typed before the save is still in its
    // field.
    EXPECT_EQ(trouver<QLineEdit>(s, "champNombrePeriodes")->text(), "2");
}
}
}
