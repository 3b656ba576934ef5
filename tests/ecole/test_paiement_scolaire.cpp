/*
 * Drives school fee payments through ApprenantsScreen for one seeded learner, M1, whose yearly fee
 * is 500. Tests either work the payment sheet field by field or hand a ready Paiement to
 * enregistrerPaiement, then read the result back from the ventes table, the preferences, the
 * current route or the rows held by the demo server. Offline, a cash payment becomes a local
 * ventes row and feeds the learner's enrolment; online, the row goes to the server and the local
 * table stays empty. Refused input and mobile money leave no row at all.
 */
#include "ecole/apprenants_screen.h"
#include "ecole/ecole_data_service.h"
#include "outils_ecole.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>

namespace zolt::test {
namespace {

using Paiement = ApprenantsScreen::Paiement;

class PaiementScolaire : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        // The year fills the sheet and is stored as the row's operation; the email is stored as
        // its id_user. Changing either value breaks assertions further down.
        prefs().setString("annee", "2025-2026");
        prefs().setString("devise", "USD");
        prefs().setString("email", "caisse@ecole.cd");
        prefs().setString("nom", "Caissier");
        // These values are traced through the sheet and the saved row: the guardian becomes the
        // proposed payer, tot_frais the proposed amount, 6B goes to print_resto and SC to tableid.
        semerApprenant("M1", "Kabila", "Jean", {{"classe", "6B"}, {"section", "SC"}, {"optiona", "BIO"}, {"tot_frais", 500.0},
                                                  {"tutaire", "Mama"}, {"tel_tutaire", "0812223344"}});
    }

    // Returns once loading has ended and at least one row is listed, so that callers can take
    // lignes()[0] at once. The check is an EXPECT because a fatal ASSERT cannot be used in a
    // function that returns a value; after a timeout the test therefore goes on.
    ApprenantsScreen* ouvrir(Fenetre& f)
    {
        auto* e = new ApprenantsScreen;
        f.nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement() && !e->lignes().isEmpty(); }));
        return e;
    }

    // Gives a complete, valid payment, so that a test changes just the field it is about. The
    // initialiser is positional and must follow the field order of Paiement. The amount is text,
    // as typed, which lets tests pass "abc".
    static Paiement paiement(const QString& montant, const QString& mode = QStringLiteral("Cash"))
    {
        return Paiement{QStringLiteral("2025-2026"), QStringLiteral("FRSC"), QStringLiteral("Frais scolaire"), montant, QStringLiteral("USD"),
                        QStringLiteral("2025-10-01"), QStringLiteral("Mama"), QStringLiteral("0812223344"), mode};
    }

    // Ordered by id, so index 0 is the payment inserted first.
    Lignes ventes() { return bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE nature='PAIEMENT FRAIS' ORDER BY id")); }

    // Returns the text of the open information dialog and closes it, or an empty string when there
    // is none. The text is copied before the dialog goes, since the label belongs to it.
    QString messageInformation()
    {
        auto* d = dialogue<QDialog>(QStringLiteral("dialogueInformation"));
        QString t = d ? trouver<QLabel>(d, QStringLiteral("messageInformation"))->text() : QString();
        if (d) {
            d->reject();
            // Delivers pending deletions now; a closed dialog still waiting for its deletion could
            // otherwise be found by the next lookup.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return t;
    }
};

TEST_F(PaiementScolaire, LaFeuilleEcritUneLigneDeRecetteEtOuvreLImpression)
{
    // Another fee exists beside the school fee, so the 500.00 expected after picking FRSC must
    // come from M1's tot_frais and not from this entry's 50.
    semer(QStringLiteral("fraisAutres"), {{"code", "TRANS"}, {"nom", "Transport"}, {"montant", 50.0}, {"devise", "USD"}});
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    e->showPaymentDialog(e->lignes()[0]);
    auto* d = dialogue<QDialog>(QStringLiteral("paiementFrais"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champAnnee"))->text(), QStringLiteral("2025-2026"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champPayePar"))->text(), QStringLiteral("Mama"));
    EXPECT_EQ(trouver<QComboBox>(d, QStringLiteral("champMode"))->currentText(), QStringLiteral("Cash"));
    cliquer(d, QStringLiteral("choisirFrais"));
    QListWidget* liste = nullptr;
    // The condition stores what it finds, so liste is usable as soon as the wait succeeds.
    ASSERT_TRUE(attendreQue([&] { return (liste = trouverPartout<QListWidget>(QStringLiteral("listeFrais"))) != nullptr; }));
    toucherLigne(liste, QStringLiteral("FRSC - Frais scolaire"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champCodeFrais"))->text(), QStringLiteral("FRSC"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champMontant"))->text(), QStringLiteral("500.00"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champDevise"))->text(), QStringLiteral("USD"));
    // A part payment: 200 replaces the proposed 500, which tells the typed amount from the full
    // fee in the saved row.
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("200"));
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    // The change of route marks the end of saving; the database is read after it.
    ASSERT_TRUE(attendreQue([&] { return f.route() == QLatin1String("ImprimerScreen"); })) << f.route().toStdString();

    const Lignes l = ventes();
    ASSERT_EQ(l.size(), 1);
    const QString iu = l[0].value("iu").toString();
    // The key is 14 digits plus four capitals or digits, and the invoice number reuses those
    // digits: 20251001091500 followed by four characters gives FS20251001091500.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}[A-Z0-9]{4}$")).match(iu).hasMatch()) << iu.toStdString();
    EXPECT_EQ(l[0].value("facture").toString(), QStringLiteral("FS") + iu.left(14));
    EXPECT_DOUBLE_EQ(l[0].value("pv").toDouble(), 200);
    EXPECT_EQ(l[0].value("operation").toString(), QStringLiteral("2025-2026"));
    EXPECT_EQ(l[0].value("barcode").toString(), QStringLiteral("M1"));
    EXPECT_EQ(l[0].value("print_resto").toString(), QStringLiteral("6B"));
    EXPECT_EQ(l[0].value("tableid").toString(), QStringLiteral("SC"));
    // No postnom was seeded, and the stored name carries "no" in its place.
    EXPECT_EQ(l[0].value("client").toString(), QStringLiteral("Kabila no Jean"));
    EXPECT_EQ(l[0].value("id_user").toString(), QStringLiteral("caisse@ecole.cd"));
    EXPECT_EQ(prefs().texte("facture"), l[0].value("facture").toString());
    EXPECT_EQ(prefs().texte("ann"), QStringLiteral("2025-2026"));
    EXPECT_EQ(prefs().texte("modepai"), QStringLiteral("Cash"));
    // No enrolment was seeded for M1: the payment itself creates the year's row, marks its source
    // and records the 200 paid.
    const Lignes ins = bdd().rawQuery(QStringLiteral("SELECT * FROM inscriptions_ecole WHERE matricule='M1' AND annee_scolaire='2025-2026'"));
    ASSERT_EQ(ins.size(), 1);
    EXPECT_DOUBLE_EQ(ins[0].value("montant_paye").toDouble(), 200);
    EXPECT_EQ(ins[0].value("source").toString(), QStringLiteral("paiement"));
}

TEST_F(PaiementScolaire, DeuxPaiementsDeLaMemeSecondeOntDesClesEtDesFacturesDistinctes)
{
    // With the clock held still both payments fall in the same second, so the second invoice must
    // move on by one: 091500, then 091501.
    Horloge::fixer(QDateTime(QDate(2025, 10, 1), QTime(9, 15, 0)));
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    const QVariantMap a = e->lignes()[0];
    ASSERT_TRUE(attendre(e->enregistrerPaiement(a, paiement("100"))));
    ASSERT_TRUE(attendre(e->enregistrerPaiement(a, paiement("50.5"))));
    const Lignes l = ventes();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("facture").toString(), QStringLiteral("FS20251001091500"));
    EXPECT_EQ(l[1].value("facture").toString(), QStringLiteral("FS20251001091501"));
    EXPECT_NE(l[0].value("iu"), l[1].value("iu"));
    EcoleDataService d;
    EXPECT_DOUBLE_EQ(attendre(d.getPayeEleve(QStringLiteral("M1"), QStringLiteral("2025-2026"))), 150.5);
    // Gives the real time back, or the fixed one would carry over to later tests in the process.
    Horloge::liberer();
}

TEST_F(PaiementScolaire, UnMontantInvalideOuNulEstRefuse)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    const QVariantMap a = e->lignes()[0];
    struct Cas {
        Paiement p;
        QString message;
    };
    // Each copy lacks a single field of a valid payment, so the refusal has one possible cause.
    Paiement sansCode = paiement("100");
    sansCode.codeFrais.clear();
    Paiement sansPayeur = paiement("100");
    sansPayeur.payePar.clear();
    // "abc" cannot be read as a number, so the parser's own error is added on a second line; it is
    // taken from lireSaisieMontant to follow its wording. "0" and "-5" can be read, and fail on
    // the later rule that the amount is above zero.
    for (const Cas& c : {Cas{sansCode, QStringLiteral("Veuillez remplir tous les champs correctement.")},
                         Cas{paiement("abc"), QStringLiteral("Veuillez remplir tous les champs correctement.\n")
                                                  + nombres::lireSaisieMontant("abc", "USD").erreur},
                         Cas{sansPayeur, QStringLiteral("Veuillez remplir tous les champs correctement.")},
                         Cas{paiement("0"), QStringLiteral("Montant doit être supérieur à 0")},
                         Cas{paiement("-5"), QStringLiteral("Montant doit être supérieur à 0")}}) {
        EXPECT_FALSE(attendre(e->enregistrerPaiement(a, c.p)));
        // Reading the message also closes the dialog, so the next case cannot pick up this one's
        // text.
        EXPECT_EQ(messageInformation(), c.message) << c.p.montant.toStdString();
    }
    EXPECT_TRUE(ventes().isEmpty());
}

TEST_F(PaiementScolaire, UnModeMobileMoneyPasseLaMainSansRienEcrire)
{
    EXPECT_TRUE(ApprenantsScreen::_isMobileMoneyMode(QStringLiteral("Orange Money")));
    EXPECT_TRUE(ApprenantsScreen::_isMobileMoneyMode(QStringLiteral("MPESA")));
    EXPECT_FALSE(ApprenantsScreen::_isMobileMoneyMode(QStringLiteral("Carte bancaire")));
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // True here means that the payment was handed to the mobile money screen, not that it was
    // recorded.
    ASSERT_TRUE(attendre(e->enregistrerPaiement(e->lignes()[0], paiement("100", QStringLiteral("Airtel Money")))));
    EXPECT_EQ(f.route(), QStringLiteral("PaiementMobileEcoleScreen"));
    EXPECT_TRUE(ventes().isEmpty());
}

TEST_F(PaiementScolaire, LesModesViennentDesComptesDeTresorerie)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // With no treasury account, Cash is the fallback; it disappears once accounts exist.
    EXPECT_EQ(e->modesPaiement(), QStringList{"Cash"});
    // Four accounts must yield two modes: the blank name is dropped and the repeated one is kept
    // once.
    for (const char* c : {"Caisse USD", "  ", "Orange Money", "Caisse USD"})
        bdd().insert(QStringLiteral("compte_tresorerie"), {{"compte", c}, {"idm", idm}, {"status", 0}});
    // The screen read its modes before these inserts, so they are loaded again explicitly.
    attendre(e->_loadPaymentModes());
    EXPECT_EQ(e->modesPaiement(), (QStringList{"Caisse USD", "Orange Money"}));
}

TEST_F(PaiementScolaire, EnLigneLaLigneVaAuServeurUneSeuleFoisEtRienNEstEcritIci)
{
    enLigne(true);
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    ASSERT_TRUE(attendre(e->enregistrerPaiement(e->lignes()[0], paiement("120"))));
    EXPECT_TRUE(ventes().isEmpty());
    const auto serveurVentes = demo::lignesStockees(serveur(), QStringLiteral("ventes"), idm);
    ASSERT_EQ(serveurVentes.size(), 1);
    EXPECT_EQ(serveurVentes[0].value("facture").toString().left(2), QStringLiteral("FS"));
    // The same row sent again under its key is kept once.
    QVariantMap encore = serveurVentes[0].toVariantMap();
    // The id belongs to the stored row; without it the copy is matched by the payment's own key.
    encore.remove("id");
    attendre(EcoleDataService().addPaiementScolaireOnline(EcoleDataService::champsDeLigne(encore)));
    EXPECT_EQ(demo::lignesStockees(serveur(), QStringLiteral("ventes"), idm).size(), 1);
    EcoleDataService d;
    // 120 and not 240: the repeated send adds nothing to the total.
    EXPECT_DOUBLE_EQ(attendre(d.getPayeEleve(QStringLiteral("M1"), QStringLiteral("2025-2026"))), 120);
    const auto ins = demo::lignesStockees(serveur(), QStringLiteral("inscriptions_ecole"), idm);
    ASSERT_EQ(ins.size(), 1);
    // The server holds this amount as text, so the exact form "120.0" is compared.
    EXPECT_EQ(ins[0].value("montant_paye").toString(), QStringLiteral("120.0"));
}

TEST_F(PaiementScolaire, LAdministrateurAccordeUneBourseDepuisLaFeuille)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    auto ouvrirFeuille = [&]() -> QDialog* {
        e->showPaymentDialog(e->lignes()[0]);
        return dialogue<QDialog>(QStringLiteral("paiementFrais"));
    };
    // The role is set before the sheet is opened, and the sheet is opened anew after each change
    // of role.
    prefs().setString("role", "Caissier");
    QDialog* d = ouvrirFeuille();
    ASSERT_NE(d, nullptr);
    // isVisibleTo ignores whether the sheet itself is on screen and tells if the button was hidden
    // within it.
    EXPECT_FALSE(trouver<QWidget>(d, QStringLiteral("boutonRemise"))->isVisibleTo(d));
    d->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    prefs().setString("role", "Admin");
    d = ouvrirFeuille();
    ASSERT_NE(d, nullptr);
    trouver<QLineEdit>(d, QStringLiteral("champCodeFrais"))->setText(QStringLiteral("FRSC"));
    trouver<QLineEdit>(d, QStringLiteral("champFrais"))->setText(QStringLiteral("Frais scolaire"));
    trouver<QLineEdit>(d, QStringLiteral("champDevise"))->setText(QStringLiteral("USD"));
    // Not enrolled this year: nothing can be granted.
    cliquer(d, QStringLiteral("boutonRemise"));
    QDialog* remise = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (remise = dialogue<QDialog>(QStringLiteral("dialogueRemise"))) != nullptr; }));
    trouver<QRadioButton>(remise, QStringLiteral("remise_gratuit"))->click();
    cliquer(remise, QStringLiteral("boutonAppliquer"));
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Réduction impossible : élève non inscrit pour cette année.")); }));

    // The enrolment is added while the sheet stays open; the same button must now succeed.
    semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INS1"}, {"matricule", "M1"}, {"annee_scolaire", "2025-2026"}});
    cliquer(d, QStringLiteral("boutonRemise"));
    ASSERT_TRUE(attendreQue([&] { return (remise = dialogue<QDialog>(QStringLiteral("dialogueRemise"))) != nullptr; }));
    // The percentage stays as the dialog proposes it: half, since 500 becomes 250.
    trouver<QRadioButton>(remise, QStringLiteral("remise_pct"))->click();
    cliquer(remise, QStringLiteral("boutonAppliquer"));
    ASSERT_TRUE(attendreQue([&] { return trouver<QLineEdit>(d, QStringLiteral("champMontant"))->text() == QLatin1String("250.00"); }));
    // The reduction is saved in the learner's own fee, not just shown in the amount field.
    EXPECT_DOUBLE_EQ(bdd().rawQuery(QStringLiteral("SELECT tot_frais FROM apprenants WHERE code='M1'")).value(0).value("tot_frais").toDouble(), 250);
}
}
}
