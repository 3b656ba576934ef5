// Amounts typed into the school's money forms, driven as a user types them: what is not a sum of
// the currency's cents under the bound (endless, not a number, an exponent, a sign where none is
// allowed, more cents than the currency has) is refused in French before anything is written, no
// success follows and the field keeps the text; what reads is written exactly.
#include "components/registre_ecrans.h"
#include "ecole/apprenants_screen.h"
#include "ecole/baremes_frais_annee.h"
#include "ecole/frais_screen.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/paiement_mobile_ecole.h"
#include "ecole/passage_classe_ecole.h"
#include "ecole/remise_dialog.h"
#include "outils_ecole.h"
#include "saisies_montants.h"
#include "scripts_appercu_ventes.h"
#include "services/nombres.h"
#include "services/passerelle_mobile_money.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace zolt::test {
namespace {

// A small school for the money forms: one year, one section, option and class, one extra fee and
// the learner M1. The tests type each entry of saisiesMontants into a form and read the same text
// with the parser in nombres, which tells them whether to expect a write or a refusal and with
// which message. They therefore check that a form applies the right reading rules and reports
// them, not that the parser itself is right. The options given to the parser in each test are that
// form's rules and must change together with the form.
class SaisieMontantsEcole : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        prefs().setString("annee", "2025-2026");
        prefs().setString("devise", "USD");
        prefs().setString("email", "caisse@ecole.cd");
        prefs().setString("nom", "Caissier");
        semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2025-2026"), QStringLiteral("A25"));
        semerReference(QStringLiteral("sections"), QStringLiteral("Scientifique"), QStringLiteral("SC"));
        // The last argument is the code of the parent: option BIO belongs to section SC, and class
        // 6B below to option BIO. The learner form and the promotion screen choose along this
        // chain.
        semerReference(QStringLiteral("optionsEcole"), QStringLiteral("Biochimie"), QStringLiteral("BIO"), QStringLiteral("SC"));
        semerReference(QStringLiteral("classes"), QStringLiteral("6e Bio"), QStringLiteral("6B"), QStringLiteral("BIO"));
        // A second fee besides the school fee. The discount test picks it, and the past-year scale
        // has to leave it out.
        semer(QStringLiteral("fraisAutres"), {{"code", "TRANS"}, {"nom", "Transport"}, {"montant", 50.0}, {"devise", "USD"}});
        semerApprenant("M1", "Kabila", "Jean", {{"classe", "6B"}, {"section", "SC"}, {"optiona", "BIO"}, {"tot_frais", 500.0},
                                                  {"tutaire", "Mama"}, {"tel_tutaire", "0812223344"}});
    }

    // A result that does not convert to a number, such as NULL, comes back as 0, so it cannot be
    // told from a stored 0.
    static double nombre(const QString& sql, const QVariantList& args = {}) { return bdd().db().scalaire(sql, args).toDouble(); }
    // SQL cannot bind a table name as a parameter, so it is joined to the text; pass only names
    // written in the tests.
    static int lignes(const char* table) { return int(nombre(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table))); }
    // What the receipts and their kept totals hold, and the enrolment's paid total.
    struct Recettes {
        int ventes;
        double recettes, tenues, paye;
        // Lets a refusal be checked with one comparison. The doubles are compared exactly, which
        // suits totals that nothing should have touched.
        bool operator==(const Recettes&) const = default;
    };
    static Recettes recettes()
    {
        // SUM over no rows is NULL, so COALESCE gives 0 before the first payment.
        return {lignes("ventes"), nombre(QStringLiteral("SELECT COALESCE(SUM(pv), 0) FROM ventes")),
                nombre(QStringLiteral("SELECT COALESCE(SUM(montant), 0) FROM recettes_courses")),
                nombre(QStringLiteral("SELECT COALESCE(SUM(montant_paye), 0) FROM inscriptions_ecole WHERE status='0'"))};
    }

    // Gives an empty text while no information dialog is open, which lets the tests poll it until
    // a message appears.
    static QString messageInformation()
    {
        auto* d = dialogue<QDialog>(QStringLiteral("dialogueInformation"));
        return d ? trouver<QLabel>(d, QStringLiteral("messageInformation"))->text() : QString();
    }
    static void fermerInformations()
    {
        while (auto* d = dialogue<QDialog>(QStringLiteral("dialogueInformation"))) {
            d->reject();
            // A deferred deletion waits for the event loop. Running it here lets the next search
            // meet another dialog, not the one just rejected.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Called at the start of a turn, so that a message left by the previous entry is not taken for
    // the answer to this one.
    static void effacerMessages(Fenetre& f)
    {
        for (BarreMessage* b : BarreMessage::visibles(f.fenetre.get())) b->hide();
    }

    ApprenantsScreen* ouvrirRegistre(Fenetre& f)
    {
        auto* e = new ApprenantsScreen;
        f.nav->push(e);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. When the wait fails, the caller still gets the screen and carries on.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement() && !e->lignes().isEmpty(); }));
        return e;
    }
};

// The fee sheet: a refused amount leaves the receipts, their kept totals and the enrolment's paid
// total as they were; an accepted one adds exactly its amount to each.
TEST_F(SaisieMontantsEcole, LaFeuilleDesFraisNEcritQueDesMontantsEnCentimes)
{
    // A school fee the accepted payments never settle: the picker keeps offering it.
    bdd().execute(QStringLiteral("UPDATE apprenants SET tot_frais = 100000 WHERE code = 'M1'"));
    Fenetre f(1366, 800);
    auto* e = ouvrirRegistre(f);
    // A copy taken before the first payment; each turn opens the sheet from this same row,
    // whatever the earlier payments changed.
    const QVariantMap apprenant = e->lignes()[0];
    for (const QString& saisi : saisiesMontants) {
        SCOPED_TRACE(saisi.toStdString());
        // An accepted payment of the previous turn may still be reloading the register.
        ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
        e->showPaymentDialog(apprenant);
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(QStringLiteral("paiementFrais"))) != nullptr; }));
        cliquer(d, QStringLiteral("choisirFrais"));
        QListWidget* liste = nullptr;
        // The list has to be visible as well as found, since the next step clicks in it.
        ASSERT_TRUE(attendreQue([&] { return (liste = trouverPartout<QListWidget>(QStringLiteral("listeFrais"))) != nullptr && liste->isVisible(); }));
        toucherLigne(liste, QStringLiteral("FRSC - Frais scolaire"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the picker is gone before the next opening
        taperMontant(trouver<QLineEdit>(d, QStringLiteral("champMontant")), saisi);
        // Taken after the fee is chosen and the amount typed, so that the difference covers the
        // save alone.
        const Recettes avant = recettes();
        cliquer(d, QStringLiteral("boutonEnregistrer"));
        // Signs are allowed here so that "-5" reads as a number; it is then refused for not being
        // above 0, with a message other than that of an unreadable text.
        const nombres::Saisie lu = nombres::lireSaisieMontant(saisi, QStringLiteral("USD"), {.negatif = true});
        if (lu && lu.valeur > 0) {
            ASSERT_TRUE(attendreQue([&] { return f.route() == QLatin1String("ImprimerScreen"); })) << f.route().toStdString();
            const Recettes apres = recettes();
            EXPECT_EQ(apres.ventes, avant.ventes + 1);
            // The newest row is the payment just made; its amount is checked on its own because
            // the sums below would not show how it was spread over rows.
            EXPECT_DOUBLE_EQ(nombre(QStringLiteral("SELECT pv FROM ventes ORDER BY id DESC LIMIT 1")), lu.valeur);
            // Differences are compared because the accepted payments of earlier turns stay in the
            // tables.
            EXPECT_DOUBLE_EQ(apres.recettes - avant.recettes, lu.valeur);
            EXPECT_DOUBLE_EQ(apres.tenues - avant.tenues, lu.valeur);
            EXPECT_DOUBLE_EQ(apres.paye, apres.recettes) << "the enrolment's paid total is every payment of the year";
            // Leaves the print screen, so that the next turn starts from the register again.
            f.nav->pop();
            continue;
        }
        // "-5" meets the check of amounts above 0; what does not read says why after the message.
        const QString attendu = lu ? QStringLiteral("Montant doit être supérieur à 0")
                                   : QStringLiteral("Veuillez remplir tous les champs correctement.\n") + lu.erreur;
        ASSERT_TRUE(attendreQue([] { return !messageInformation().isEmpty(); }));
        EXPECT_EQ(messageInformation(), attendu);
        fermerInformations();
        // There is no event to wait for when nothing should happen, so a short pause gives a late
        // write the time to show before the totals are compared.
        patienter(50);
        EXPECT_EQ(recettes(), avant) << "nothing written";
        EXPECT_EQ(f.route(), QStringLiteral("ApprenantsScreen"));
        ASSERT_TRUE(d->isVisible()) << "the sheet stays open for a correction";
        EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champMontant"))->text(), saisi);
        // Closes the refused sheet, since the next turn opens its own.
        cliquer(d, QStringLiteral("boutonAnnuler"));
    }
}

// The fee sheet's discount button takes another fee's full price from the amount field: one
// that does not read is refused there, and no discount is offered on it.
TEST_F(SaisieMontantsEcole, LaRemiseDeLaFeuilleRefuseUnPrixQuiNeSeLitPas)
{
    // Set before the register opens, so that the payment sheet is built under this role; no other
    // test of this fixture sets one.
    prefs().setString("role", "Admin");
    Fenetre f(1366, 800);
    auto* e = ouvrirRegistre(f);
    e->showPaymentDialog(e->lignes()[0]);
    QDialog* d = dialogue<QDialog>(QStringLiteral("paiementFrais"));
    ASSERT_NE(d, nullptr);
    cliquer(d, QStringLiteral("choisirFrais"));
    QListWidget* liste = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (liste = trouverPartout<QListWidget>(QStringLiteral("listeFrais"))) != nullptr && liste->isVisible(); }));
    toucherLigne(liste, QStringLiteral("TRANS - Transport"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Confirms that the pick reached the sheet. With the school fee still selected, the discount
    // button would not be tested on the amount field.
    ASSERT_EQ(trouver<QLineEdit>(d, QStringLiteral("champCodeFrais"))->text(), QStringLiteral("TRANS"));
    for (const QString& saisi : saisiesMontants) {
        // Read without the negative option that saving a payment uses: this amount is a full
        // price, so a signed entry belongs to the refusals here.
        const nombres::Saisie lu = nombres::lireSaisieMontant(saisi, QStringLiteral("USD"));
        // Only refusals are tried, so the same sheet serves all turns: it stays open, and each
        // entry replaces the one before.
        if (lu) continue;
        SCOPED_TRACE(saisi.toStdString());
        taperMontant(trouver<QLineEdit>(d, QStringLiteral("champMontant")), saisi);
        cliquer(d, QStringLiteral("boutonRemise"));
        ASSERT_TRUE(attendreQue([] { return !messageInformation().isEmpty(); }));
        EXPECT_EQ(messageInformation(), lu.erreur);
        fermerInformations();
        patienter(50);
        EXPECT_EQ(dialogue<QDialog>(QStringLiteral("dialogueRemise")), nullptr);
        EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champMontant"))->text(), saisi);
    }
}

// The learner form's school fee.
TEST_F(SaisieMontantsEcole, LeTotalDesFraisDuFormulaireSeLitEnCentimes)
{
    Fenetre f(1366, 800);
    auto* e = ouvrirRegistre(f);
    int n = 0;
    for (const QString& saisi : saisiesMontants) {
        SCOPED_TRACE(saisi.toStdString());
        // A new name on each turn (Eleve1, Eleve2 and so on) lets the query below find exactly the
        // row this turn wrote.
        const QString nom = QStringLiteral("Eleve%1").arg(++n);
        cliquer(e, QStringLiteral("boutonAjouter"));
        QDialog* d = dialogue<QDialog>(QStringLiteral("formulaireApprenant"));
        ASSERT_NE(d, nullptr);
        // The other fields get values the form accepts, so that the fee amount is the only thing
        // that can be refused.
        saisir(d, QStringLiteral("champ_nom"), nom);
        saisir(d, QStringLiteral("champ_prenom"), QStringLiteral("Grace"));
        choisir(d, QStringLiteral("champ_sexe"), QStringLiteral("F"));
        trouver<QLineEdit>(d, QStringLiteral("champ_date_naissance"))->setText(QStringLiteral("2012-03-05"));
        trouver<QLineEdit>(d, QStringLiteral("champ_date_entree"))->setText(QStringLiteral("2025-09-01"));
        saisir(d, QStringLiteral("champ_tutaire"), QStringLiteral("Mama"));
        saisir(d, QStringLiteral("champ_tel_tutaire"), QStringLiteral("0812223344"));
        saisir(d, QStringLiteral("champ_adresse"), QStringLiteral("Av. du Port 4"));
        // The sections load after the form opens. One is seeded, so a count of 1 says that the
        // list is ready.
        ASSERT_TRUE(attendreQue([d] { return trouver<QComboBox>(d, QStringLiteral("choixSection"))->count() == 1; }));
        // The order matters: the options depend on the section, and the classes on the option.
        for (const char* c : {"choixSection", "choixOption", "choixClasse"}) {
            auto* choix = trouver<QComboBox>(d, QString::fromLatin1(c));
            choix->setCurrentIndex(0);
            // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal
            // is sent by hand for the form to react.
            emit choix->activated(0);
        }
        taperMontant(trouver<QLineEdit>(d, QStringLiteral("champ_tot_frais")), saisi);
        const int avant = lignes("apprenants");
        cliquer(d, QStringLiteral("boutonEnregistrer"));
        const nombres::Saisie lu = nombres::lireSaisieMontant(saisi, QStringLiteral("USD"));
        // Success and refusal both answer through the information dialog, so the wait comes before
        // the two cases part.
        ASSERT_TRUE(attendreQue([] { return !messageInformation().isEmpty(); }));
        if (lu) {
            EXPECT_EQ(messageInformation(), QStringLiteral("Apprenant(e) %1 enregistré(e) avec succès!").arg(nom));
            fermerInformations();
            // The row is read once the register has reloaded and no send is pending.
            EXPECT_TRUE(attendreQue([e] { return !e->chargement() && e->envoisEnCours() == 0; }));
            EXPECT_DOUBLE_EQ(nombre(QStringLiteral("SELECT tot_frais FROM apprenants WHERE nom=?"), {nom}), lu.valeur);
            continue;
        }
        // The form has many fields, so the parser's message follows the name of the field it
        // concerns.
        EXPECT_EQ(messageInformation(), QStringLiteral("Total frais : ") + lu.erreur);
        fermerInformations();
        patienter(50);
        EXPECT_EQ(lignes("apprenants"), avant) << "nothing written";
        ASSERT_TRUE(d->isVisible());
        EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champ_tot_frais"))->text(), saisi);
        d->reject();
        // Without this the rejected form could still exist when the next turn looks up a dialog of
        // the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The discount dialog: a percentage up to 100, or a deduction in the line's cents that may be
// negative (it raises the net).
TEST_F(SaisieMontantsEcole, LaRemiseEstUnPourcentageJusquACentOuUnMontantEnCentimes)
{
    const QString bareme = QStringLiteral(R"([{"code":"FRSC","libelle":"Frais scolaire","montant":200,"devise":"USD"}])");
    semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INS1"}, {"matricule", "M1"}, {"annee_scolaire", "2025-2026"}, {"frais_detail", bareme}});
    // The same line as in the stored scale. It is never updated, so each discount starts from 200
    // however many were applied before.
    const QVariantMap ligne{{"code", "FRSC"}, {"libelle", "Frais scolaire"}, {"montant", 200}, {"devise", "USD"}};
    // The raw JSON text is compared, so that any change to the stored scale shows, not only one to
    // the amount.
    const auto stocke = [] { return bdd().db().scalaire(QStringLiteral("SELECT frais_detail FROM inscriptions_ecole WHERE iu='INS1'")).toString(); };
    auto lancer = [](QWidget* p, QVariantMap l, std::optional<std::optional<QVariantList>>* r) -> QCoro::Task<> {
        *r = co_await _dialogRemise(p, QStringLiteral("M1"), QStringLiteral("2025-2026"), l, QVariantList{l});
    };
    Fenetre f(1366, 800);
    for (const char* genre : {"pct", "montant"}) {
        for (const QString& saisi : saisiesMontants) {
            SCOPED_TRACE(std::string(genre) + " " + saisi.toStdString());
            // The coroutine writes here through a pointer. Both outcomes below wait for the value
            // before the turn ends, which keeps the variable alive until the write.
            std::optional<std::optional<QVariantList>> resultat;
            lancer(f.fenetre.get(), ligne, &resultat);
            QDialog* d = nullptr;
            ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(QStringLiteral("dialogueRemise"))) != nullptr; }));
            // The kind is chosen before the value is typed, because choosing the percentage puts
            // its own value in the field and would replace the entry.
            trouver<QRadioButton>(d, QStringLiteral("remise_") + QString::fromLatin1(genre))->click();
            taperMontant(trouver<QLineEdit>(d, QStringLiteral("valeurRemise")), saisi);
            const QString avant = stocke();
            cliquer(d, QStringLiteral("boutonAppliquer"));
            const bool pct = QLatin1String(genre) == QLatin1String("pct");
            // A percentage has no currency, no sign and a ceiling of 100; a deduction follows the
            // cents of the line's currency and may be negative. The same 12.5 thus means a net of
            // 175 as a percentage and 187.50 as a deduction.
            const nombres::Saisie lu = pct ? nombres::lireSaisie(saisi, {.maximum = 100})
                                           : nombres::lireSaisieMontant(saisi, QStringLiteral("USD"), {.negatif = true});
            if (lu) {
                ASSERT_TRUE(attendreQue([&] { return resultat.has_value(); }));
                ASSERT_TRUE(resultat->has_value());
                const QVariantMap l = (**resultat).value(0).toMap();
                EXPECT_DOUBLE_EQ(l.value("remise_val").toDouble(), lu.valeur);
                EXPECT_DOUBLE_EQ(l.value("montant").toDouble(), InscriptionEcoleService::netApresRemise(QString::fromLatin1(genre), 200, lu.valeur));
                // Requires the text to change on each accepted entry. Two neighbouring entries of
                // the list with the same value could store the same scale twice and fail here.
                EXPECT_NE(stocke(), avant);
                continue;
            }
            auto* erreur = trouver<QLabel>(d, QStringLiteral("erreurRemise"));
            EXPECT_TRUE(erreur->isVisible());
            // The refusal is shown inside the dialog, in the parser's own words, and not in a
            // separate information dialog.
            EXPECT_EQ(erreur->text(), lu.erreur);
            patienter(50);
            EXPECT_FALSE(resultat.has_value()) << "the dialog stays open for a correction";
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("valeurRemise"))->text(), saisi);
            EXPECT_EQ(stocke(), avant) << "nothing written";
            cliquer(d, QStringLiteral("boutonAnnuler"));
            // Cancelling also ends the coroutine: the outer optional is filled and the inner one
            // stays empty, which means that no new scale was made.
            ASSERT_TRUE(attendreQue([&] { return resultat.has_value(); }));
            EXPECT_FALSE(resultat->has_value());
        }
    }
}

// A fee type's amount: an empty amount is a fee of 0, anything that does not read is refused.
TEST_F(SaisieMontantsEcole, LeMontantDUnTypeDeFraisSeLitEnCentimes)
{
    Fenetre f(1366, 800);
    auto* e = new FraisScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    int n = 0;
    for (const QString& saisi : saisiesMontants) {
        SCOPED_TRACE(saisi.toStdString());
        // A code of its own for each turn, F1, F2 and so on, keeps the entries apart and serves to
        // find the stored amount.
        const QString code = QStringLiteral("F%1").arg(++n);
        cliquer(e, QStringLiteral("boutonAjouter"));
        QDialog* d = dialogue<QDialog>(QStringLiteral("dialogueAjout"));
        ASSERT_NE(d, nullptr);
        saisir(d, QStringLiteral("champNom"), QStringLiteral("Frais ") + code);
        saisir(d, QStringLiteral("champCode"), code);
        choisir(d, QStringLiteral("choixDevise"), QStringLiteral("USD"));
        taperMontant(trouver<QLineEdit>(d, QStringLiteral("champMontant")), saisi);
        const int avant = lignes("fraisAutres");
        cliquer(d, QStringLiteral("boutonEnregistrer"));
        const nombres::Saisie lu = nombres::lireSaisieMontant(saisi, QStringLiteral("USD"));
        if (lu) {
            // This form gives no success message to wait for here: its closing tells that the
            // amount was accepted. The screen must then finish its work before the row is read.
            ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("dialogueAjout")); }));
            ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
            EXPECT_DOUBLE_EQ(nombre(QStringLiteral("SELECT montant FROM fraisAutres WHERE code=?"), {code}), lu.valeur);
            continue;
        }
        auto* erreur = trouver<QLabel>(d, QStringLiteral("erreurDialogue"));
        EXPECT_TRUE(erreur->isVisible());
        EXPECT_EQ(erreur->text(), lu.erreur);
        patienter(50);
        // The count is enough for a refusal, since this form adds a fee and each code is new.
        EXPECT_EQ(lignes("fraisAutres"), avant) << "nothing written";
        ASSERT_TRUE(d->isVisible());
        EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champMontant"))->text(), saisi);
        d->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A past year's fee scale: a line whose amount does not read is named and nothing is written.
TEST_F(SaisieMontantsEcole, LeBaremeDUneAnneePasseeNEcritQueDesMontantsEnCentimes)
{
    semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2024-2025"), QStringLiteral("A24"));
    // The stored text "no" is not JSON and holds no fee line, so the lines found after an accepted
    // entry come from this screen.
    semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INSP"}, {"matricule", "M1"}, {"annee_scolaire", "2024-2025"}, {"frais_detail", "no"}});
    const auto stocke = [] { return bdd().db().scalaire(QStringLiteral("SELECT frais_detail FROM inscriptions_ecole WHERE iu='INSP'")).toString(); };
    Fenetre f(1366, 800);
    auto* e = new BaremesFraisAnneeScreen;
    f.nav->push(e);
    // Lets the first load finish before the year is changed; the second wait is for the lines of
    // the chosen year.
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->lignes().isEmpty(); }));
    e->choisirAnnee(QStringLiteral("2024-2025"));
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->lignes().isEmpty(); }));
    for (const QString& saisi : saisiesMontants) {
        SCOPED_TRACE(saisi.toStdString());
        effacerMessages(f);
        // One line only: the school fee.
        ASSERT_EQ(e->lignes()[0].code->text(), QStringLiteral("FRSC"));
        // Unticks all lines but the first, which the check above has just shown to be the school
        // fee. It is done on each turn because applying a scale reloads the lines, and another
        // ticked fee would break the count of one stored line.
        for (int i = 1; i < e->lignes().size(); ++i) e->lignes()[i].inclus->setChecked(false);
        taperMontant(e->lignes()[0].montant, saisi);
        const QString avant = stocke();
        cliquer(e, QStringLiteral("appliquerBareme"));
        // The currency comes from the line itself, since it decides how many decimals the amount
        // may have.
        const nombres::Saisie lu = nombres::lireSaisieMontant(saisi, e->lignes()[0].devise->text());
        if (lu) {
            QDialog* c = nullptr;
            ASSERT_TRUE(attendreQue([&] { return (c = dialogue<QDialog>(QStringLiteral("confirmationBareme"))) != nullptr; }));
            cliquer(c, QStringLiteral("boutonOui"));
            // One enrolment, because M1 is the only learner enrolled in 2024-2025.
            ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Barème appliqué à 1 inscription(s).")); }));
            // The next turn reads the lines at once, so the reload has to be over.
            ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->lignes().isEmpty(); }));
            const QJsonArray l = QJsonDocument::fromJson(stocke().toUtf8()).array();
            ASSERT_EQ(l.size(), 1);
            EXPECT_DOUBLE_EQ(l[0].toObject().value("montant").toDouble(), lu.valeur);
            continue;
        }
        // The message begins with the fee's code, which tells the user which line of the scale to
        // correct.
        EXPECT_TRUE(f.aAffiche(QStringLiteral("FRSC : ") + lu.erreur)) << f.messages().join('|').toStdString();
        patienter(50);
        // The amounts are read before the question is asked, so a refusal must leave no
        // confirmation open.
        EXPECT_EQ(dialogue<QDialog>(QStringLiteral("confirmationBareme")), nullptr);
        EXPECT_EQ(stocke(), avant) << "nothing written";
        EXPECT_EQ(e->lignes()[0].montant->text(), saisi);
    }
}

// The re-enrolment fee of a promotion becomes a line of the arrival scale: one that does not
// read is refused before the confirmation, and nothing of the promotion is written.
TEST_F(SaisieMontantsEcole, LesFraisDeReinscriptionDUnPassageSeLisentEnCentimes)
{
    // Replaces the year set by the fixture: the promotion leaves from 2024-2025 and arrives in
    // 2025-2026.
    prefs().setString("annee", "2024-2025");
    semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2024-2025"), QStringLiteral("A24"));
    // The class of arrival, under the same option as 6B, the class of departure.
    semerReference(QStringLiteral("classes"), QStringLiteral("5e Bio"), QStringLiteral("5B"), QStringLiteral("BIO"));
    semer(QStringLiteral("inscriptions_ecole"), {{"iu", "INSM1"}, {"matricule", "M1"}, {"nom_complet", "Kabila Jean"}, {"annee_scolaire", "2024-2025"},
                                                 {"classe", "6B"}, {"section", "SC"}, {"optiona", "BIO"}, {"statut", "inscrit"}});
    // The enrolments of the arrival year with status '0'. Whole rows are returned, so that a
    // refusal can be checked on each column and not only on their number.
    const auto arrivees = [] {
        return bdd().rawQuery(QStringLiteral("SELECT * FROM inscriptions_ecole WHERE annee_scolaire='2025-2026' AND status='0'"));
    };
    Fenetre f(1366, 800);
    auto* e = new PassageClasseScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    for (const QString& saisi : saisiesMontants) {
        SCOPED_TRACE(saisi.toStdString());
        effacerMessages(f);
        // The previous turn ended on the last step; the class of departure is chosen on the first.
        e->allerEtape(0);
        e->choisirClasseDepart("SC", "BIO", "6B");
        cliquer(e, QStringLiteral("chargerApprenants"));
        // Only M1 is enrolled in 6B for the year of departure, so one entry means that the list
        // has loaded.
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && e->entrees().size() == 1; }));
        // The decision, the year and the class of arrival are given again on each turn, after the
        // learners have been loaded.
        e->choisirDecision("promu");
        e->choisirAnneeArrivee("2025-2026");
        e->choisirClasseArrivee("SC", "BIO", "5B");
        e->allerEtape(1);
        trouver<QCheckBox>(e, QStringLiteral("facturerReinscription"))->setChecked(true);
        saisir(e, QStringLiteral("champCodeReinscription"), QStringLiteral("REI"));
        saisir(e, QStringLiteral("champDeviseReinscription"), QStringLiteral("USD"));
        taperMontant(trouver<QLineEdit>(e, QStringLiteral("champMontantReinscription")), saisi);
        // The last step, where the promotion is applied. The amount typed on the step before is
        // judged only then.
        e->allerEtape(2);
        // May already hold a row: an accepted entry of an earlier turn has created the arrival
        // enrolment.
        const Lignes avant = arrivees();
        cliquer(e, QStringLiteral("appliquerPassage"));
        const nombres::Saisie lu = nombres::lireSaisieMontant(saisi, QStringLiteral("USD"));
        if (lu) {
            QDialog* c = nullptr;
            ASSERT_TRUE(attendreQue([&] { return (c = dialogue<QDialog>(QStringLiteral("confirmationPassage"))) != nullptr; }));
            // The question repeats the fee as it was read, so the user confirms the number that
            // will be stored and not the text that was typed.
            EXPECT_TRUE(trouver<QLabel>(c, QStringLiteral("questionDialogue"))
                            ->text()
                            .contains(QStringLiteral("Frais de réinscription : Réinscription ") + nombres::reelCourt(lu.valeur) + QStringLiteral(" USD")));
            cliquer(c, QStringLiteral("boutonOui"));
            ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("1 apprenants traité(s).")); })) << f.messages().join('|').toStdString();
            ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
            const Lignes apres = arrivees();
            // Still one row after several accepted turns: promoting the same learner again must
            // not add a second active enrolment for the year.
            ASSERT_EQ(apres.size(), 1);
            const QJsonArray l = QJsonDocument::fromJson(apres[0].value("frais_detail").toString().toUtf8()).array();
            // The fee is the only line of the arrival scale, and its amount is that of this turn,
            // not added to an earlier one.
            ASSERT_EQ(l.size(), 1);
            EXPECT_EQ(l[0].toObject().value("code").toString(), QStringLiteral("REI"));
            EXPECT_DOUBLE_EQ(l[0].toObject().value("montant").toDouble(), lu.valeur);
            continue;
        }
        EXPECT_TRUE(f.aAffiche(QStringLiteral("Frais de réinscription : ") + lu.erreur)) << f.messages().join('|').toStdString();
        patienter(50);
        // As with the scale, the amount is refused before any question is asked.
        EXPECT_EQ(dialogue<QDialog>(QStringLiteral("confirmationPassage")), nullptr);
        EXPECT_EQ(arrivees(), avant) << "nothing written";
        EXPECT_EQ(trouver<QLineEdit>(e, QStringLiteral("champMontantReinscription"))->text(), saisi);
    }
}

// The mobile-money page: nothing goes to the gateway for an amount that does not read; a
// confirmed one is recorded as the payer's account was charged.
TEST_F(SaisieMontantsEcole, LaPageMobileMoneyNEnvoieQueDesMontantsEnCentimes)
{
    // The cadences are a static setting, shared by each page opened in this process. They are
    // shortened so that confirmation comes quickly, and set to 5000 and 1000 at the end.
    PasserelleMobileMoney::setCadences(30, 30);
    Fenetre f(1366, 800);
    f.nav->push(new QWidget);
    // Counts the payment requests that reached the test server, so that a refusal can be shown to
    // have sent none.
    const auto demandes = [this] { return serveur().requetesVers(QStringLiteral("/qirma/mob/process_payment_tarvixpos.php")).size(); };
    int n = 0;
    for (const QString& saisi : saisiesMontants) {
        SCOPED_TRACE(saisi.toStdString());
        // A key for each turn: the first is 20251001101501AbCd. The receipt is looked up by this
        // key, and the invoice number takes its first 14 characters, here FS20251001101501.
        const QString cle = QStringLiteral("2025100110150%1AbCd").arg(++n);
        // The arguments the page is opened with. The amount of 500 is only the one proposed; the
        // typed entry replaces it.
        const QVariantMap a{{"mode", "Orange Money"},  {"client", "Kabila Jean"},     {"telephone", "0812223344"}, {"montant", 500.0},
                            {"date", "2025-10-01"},    {"code_frais", "FRSC"},         {"libelle", "Frais scolaire"}, {"mois", "10"},
                            {"annee_civile", "2025"},  {"iu", cle},                    {"facture", "FS" + cle.left(14)}, {"idm", idm},
                            {"idsuc", idsuc},          {"user", "Caissier"},           {"email", "caisse@ecole.cd"}, {"devise", "USD"},
                            {"annee", "2025-2026"},
                            {"apprenant", QVariantMap{{"code", "M1"}, {"classe", "6B"}, {"section", "SC"}, {"tot_frais", 500.0}}}};
        // The page is built by the registry's factory from the map of arguments, and the cast
        // gives null if the declaration builds another type of screen.
        auto* e = qobject_cast<PaiementMobileEcoleScreen*>(RegistreEcrans::instance().declaration(QStringLiteral("PaiementMobileEcoleScreen"))->fabrique(a));
        ASSERT_NE(e, nullptr);
        f.nav->push(e);
        QCoreApplication::processEvents();
        demo::definirVerificationsAvantConfirmation(serveur(), 1);
        taperMontant(trouver<QLineEdit>(e, QStringLiteral("montantMobile")), saisi);
        const Recettes avant = recettes();
        const int envoyees = demandes();
        cliquer(e, QStringLiteral("confirmerPaiement"));
        // Zero is refused by the reading itself here, whereas the fee sheet reads it and then
        // refuses it for not being above 0.
        const nombres::Saisie lu = nombres::lireSaisieMontant(saisi, QStringLiteral("USD"), {.zeroPermis = false});
        if (lu) {
            // A longer limit than the other waits, because the payment has to be sent and
            // confirmed before the print screen opens.
            ASSERT_TRUE(attendreQue([&] { return f.route() == QLatin1String("ImprimerScreen"); }, 10000)) << f.route().toStdString();
            // The gateway must be asked for the very amount that is then recorded, or the payer
            // would be charged a different sum from the receipt's.
            EXPECT_DOUBLE_EQ(serveur().requetesVers(QStringLiteral("/qirma/mob/process_payment_tarvixpos.php")).last().json.value("Amount").toDouble(),
                             lu.valeur);
            const Recettes apres = recettes();
            EXPECT_EQ(apres.ventes, avant.ventes + 1);
            EXPECT_DOUBLE_EQ(nombre(QStringLiteral("SELECT pv FROM ventes WHERE iu=?"), {cle}), lu.valeur);
            EXPECT_DOUBLE_EQ(apres.tenues - avant.tenues, lu.valeur);
            EXPECT_DOUBLE_EQ(apres.paye, apres.recettes);
            // Clears the whole stack, print screen included, so that the next turn does not find a
            // page or field left by this one.
            f.nav->pushAndRemoveAll(new QWidget);
            continue;
        }
        // Leaves time for a request to reach the server before the count is compared.
        patienter(100);
        EXPECT_EQ(trouver<QLabel>(e, QStringLiteral("messageStatut"))->text(), QStringLiteral("Montant invalide : ") + lu.erreur);
        EXPECT_EQ(demandes(), envoyees) << "nothing sent to the gateway";
        EXPECT_EQ(recettes(), avant) << "nothing written";
        EXPECT_EQ(f.route(), QStringLiteral("PaiementMobileEcoleScreen"));
        EXPECT_EQ(trouver<QLineEdit>(e, QStringLiteral("montantMobile"))->text(), saisi);
        // The button has to be usable again, or the user could correct the amount but not send it.
        EXPECT_TRUE(trouver<QPushButton>(e, QStringLiteral("confirmerPaiement"))->isEnabled());
        f.nav->pushAndRemoveAll(new QWidget);
    }
    PasserelleMobileMoney::setCadences(5000, 1000);
}
}
}
