// Amounts typed in the subscribers' forms (a subscriber's unit cost and monthly count, a
// prestation's amount, a payment per currency): what is not a sum of the currency's cents under
// the bound is refused with its reason before anything is written, the form stays open with the
// typed text, and an accepted text writes exactly its amount.
#include "abonnes/abonnes_service_screen.h"
#include "components/registre_ecrans.h"
#include "outils_abonnes.h"
#include "pilotage_ecrans.h"
#include "saisies_montants.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDialog>
#include <QPointer>

using namespace zolt;
using namespace zolt::test;

namespace {

// Every money field of the subscribers reads these texts the same way (USD has cents).
const std::vector<SaisieTypee> saisiesAbonnes = avecEnPlus(saisiesArgent(), {{"1\u202F500,50", true, 1500.5}});

// Runs each subscriber form through one shared list of texts, each marked as accepted with its
// value or as refused. A round clears the old messages, counts the rows, types the text and
// submits; then either refuse() checks that nothing moved, or the row written is compared with the
// expected value. The work is done in local mode, so the tables can be read directly. One screen
// serves all the texts of a test, so every round must leave it as it found it, with no form or
// receipt on top.
class SaisieMontantsAbonnes : public AvecFenetre {
protected:
    void SetUp() override
    {
        AvecFenetre::SetUp();
        preparer({{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Lubo"}, {"email", "lubo@eau.cd"}, {"devise", "USD"}, {"role", "Admin"}, {"gerer_par_zone", "non"},
                  {"internet_only", "non"}});
        // The hashed code lets the prestation sheet be confirmed with 4321, and the currency is
        // USD so that amounts with cents are valid.
        db.insert("abonnes_service", {{"nom", "Mwamba"}, {"iu", "111111111111"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                                      {"password", MotDePasse::hacher("4321")}, {"cout_unit_prestation", 20.0}, {"devise", "USD"}});
    }
    AbonnesServiceScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = qobject_cast<AbonnesServiceScreen*>(creerEcran("AbonnesServiceScreen"));
        EXPECT_NE(e, nullptr);
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->pret(); }));
        return e;
    }
    // A missing subscriber is recorded as a failure here, where the cause is plain, and the caller
    // gets an empty record.
    QVariantMap mwamba(AbonnesServiceScreen* e)
    {
        for (const auto& a : e->registre().tous)
            if (a.nom == "Mwamba") return e->registre().fiche(a);
        ADD_FAILURE() << "Mwamba";
        return {};
    }
    // Messages of the previous round may still be on screen. A leftover success would make the
    // next refusal look wrong, and a leftover reason could stand in for one that was never shown.
    void effacerMessages()
    {
        for (BarreMessage* b : BarreMessage::visibles(f->fenetre.get())) b->hide();
    }
    // Counts rows whatever their status, so a row that is only marked as cancelled still counts.
    int compter(const QString& table) { return db.rawQuery("SELECT COUNT(*) AS n FROM " + table).first().value("n").toInt(); }
    // Taken before the form is submitted; refuse() compares each table listed here with its count
    // afterwards.
    QMap<QString, int> comptes(const QStringList& tables)
    {
        QMap<QString, int> m;
        for (const QString& t : tables) m.insert(t, compter(t));
        return m;
    }
    // A refusal: the message shown, no success, nothing written, the form open with its text.
    void refuse(const QString& message, QWidget* formulaire, QLineEdit* champ, const QString& texte, const QString& succes,
                const QMap<QString, int>& avant)
    {
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(message); }, 2000)) << message.toStdString() << " | vus : " << f->messages().join('|').toStdString();
        // An absence cannot be polled for, so a late write or success message gets a short time to
        // appear before the checks that there is none.
        patienter(50);
        EXPECT_FALSE(f->aAffiche(succes));
        for (auto it = avant.begin(); it != avant.end(); ++it) EXPECT_EQ(compter(it.key()), it.value()) << it.key().toStdString();
        ASSERT_NE(formulaire, nullptr) << "the form stays open for a correction";
        EXPECT_TRUE(formulaire->isVisible()) << "the form stays open for a correction";
        // The text has to be kept as typed, not reformatted or emptied, so that the user can
        // correct it.
        EXPECT_EQ(champ->text(), texte);
    }
};

// Two fields, each with every text, on a new form each time. Only the field under test gets a
// special text, so a refusal can be tied to its label.
TEST_F(SaisieMontantsAbonnes, SubscribersUnitCostAndMonthlyCount)
{
    auto* e = ouvrir();
    // libelle is what the form puts before the reason, and so tells the user which of the two
    // fields was refused.
    struct Champ {
        const char* nom;
        const char* colonne;
        QString libelle;
    };
    const Champ champs[] = {{"champCout", "cout_unit_prestation", QStringLiteral("Coût unitaire de prestation : ")},
                            {"champNombre", "nombre_prestation", QStringLiteral("Nombre de prestations : ")}};
    int n = 0;
    for (const Champ& champ : champs) {
        for (const SaisieTypee& c : saisiesAbonnes) {
            // Names the field and the text in any failure below, since the loop runs the same
            // lines for all of them.
            SCOPED_TRACE(std::string(champ.nom) + " " + std::string(c.texte));
            effacerMessages();
            const auto avant = comptes({"abonnes_service"});
            cliquer(e, "boutonAjouter");
            // A QPointer turns null when the dialog is destroyed, which the wait after the cancel
            // button relies on.
            QPointer<QDialog> d;
            ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("formulaireAbonne")) != nullptr; }));
            // A new name each round, refused ones included, so that the query by name finds
            // exactly the row of this round.
            const QString nom = QStringLiteral("Abonné %1").arg(++n);
            saisir(d, "champNom", nom);
            choisir(d, "choixDevise", "USD");
            saisir(d, champ.nom, c.texte);
            cliquer(d, "boutonValider");
            if (!c.accepte) {
                // The expected reason comes from the same reader, so the test pins where the
                // reason is shown and after which label, not its wording.
                const nombres::Saisie lu = nombres::lireSaisieMontant(c.texte, "USD");
                refuse(champ.libelle + lu.erreur, d, trouver<QLineEdit>(d, champ.nom), c.texte, QStringLiteral("Abonné ajouté avec succès."), avant);
                cliquer(d, "boutonAnnuler");
                // The old form must be gone before the next round, or the search by object name
                // could find it instead of the new one.
                ASSERT_TRUE(attendreQue([&] { return !d; }));
                continue;
            }
            ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Abonné ajouté avec succès.")); }));
            const auto l = db.rawQuery(QStringLiteral("SELECT %1 FROM abonnes_service WHERE nom = ?").arg(QLatin1String(champ.colonne)), {nom});
            ASSERT_EQ(l.size(), 1);
            // For example "1 500,50", typed with a narrow no-break space, has to be stored as
            // 1500.5.
            EXPECT_DOUBLE_EQ(l.first().value(champ.colonne).toDouble(), c.valeur);
        }
    }
}

TEST_F(SaisieMontantsAbonnes, PrestationAmount)
{
    auto* e = ouvrir();
    for (const SaisieTypee& c : saisiesAbonnes) {
        SCOPED_TRACE(std::string(c.texte));
        effacerMessages();
        const auto avant = comptes({"prestation_abonnes"});
        QPointer<QDialog> d = e->_showPrestationSheet(mwamba(e));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(trouver<QComboBox>(d, "choixDevise")->currentText(), "USD");
        saisir(d, "champMontant", c.texte);
        // The code is right in every round, which leaves the amount as the only cause of a
        // refusal.
        saisir(d, "champMotDePasse", "4321");
        cliquer(d, "boutonEnregistrerPrestation");
        if (!c.accepte) {
            refuse(QStringLiteral("Montant invalide. ") + nombres::lireSaisieMontant(c.texte, "USD").erreur, d, trouver<QLineEdit>(d, "champMontant"), c.texte,
                   QStringLiteral("Prestation enregistrée."), avant);
            d->reject();
            ASSERT_TRUE(attendreQue([&] { return !d; }));
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerPrestationAbonne"; }));
        // Exactly one more row than before, so the last id read below belongs to this round.
        ASSERT_EQ(compter("prestation_abonnes"), avant.value("prestation_abonnes") + 1);
        const auto l = db.rawQuery("SELECT montant, devise FROM prestation_abonnes ORDER BY id DESC LIMIT 1");
        EXPECT_DOUBLE_EQ(l.first().value("montant").toDouble(), c.valeur);
        EXPECT_EQ(l.first().value("devise").toString(), "USD");
        f->nav->pop();
        // The next round opens its sheet from the subscribers screen, so the receipt has to be
        // left first.
        ASSERT_TRUE(attendreQue([&] { return f->route() == "AbonnesServiceScreen"; }));
    }
}

// Paid in cash against 2000 USD pending: a refused amount records no payment and leaves every
// prestation pending; an accepted one is the receipt row's total.
TEST_F(SaisieMontantsAbonnes, PaymentPerCurrency)
{
    auto* e = ouvrir();
    for (const SaisieTypee& c : saisiesAbonnes) {
        SCOPED_TRACE(std::string(c.texte));
        effacerMessages();
        // Sets aside the prestations of earlier rounds. Paying 1500.5 of the 2000 leaves 499.5
        // due, which would otherwise be added to this round's debt.
        db.execute("UPDATE prestation_abonnes SET status = '1'");
        attendre(e->registre()._addPrestation(mwamba(e), "2026-12-01", "USD", "", 2000));
        const auto avant = comptes({"ventes"});
        // Matches only a prestation that is active, pending and still at its full 2000, so a
        // partial payment that lowered the amount would show as 0.
        const auto enAttente = [this] {
            return db.rawQuery("SELECT COUNT(*) AS n FROM prestation_abonnes WHERE status = '0' AND status_paie = 'pending' AND montant = 2000")
                .first().value("n").toInt();
        };
        // Confirms the starting point: without this one prestation there would be nothing to pay
        // and no dialog.
        ASSERT_EQ(enAttente(), 1);
        QPointer<QDialog> d = attendre(e->_showPayer(mwamba(e)));
        ASSERT_NE(d, nullptr);
        saisir(d, "montant_USD", c.texte);
        cliquer(d, "boutonEnregistrerPaiement");
        if (!c.accepte) {
            refuse(QStringLiteral("Montant payé (USD) : ") + nombres::lireSaisieMontant(c.texte, "USD").erreur, d, trouver<QLineEdit>(d, "montant_USD"), c.texte,
                   QString(), avant);
            EXPECT_EQ(enAttente(), 1) << "the prestation is still owed in full";
            EXPECT_EQ(f->route(), "AbonnesServiceScreen");
            d->reject();
            ASSERT_TRUE(attendreQue([&] { return !d; }));
            continue;
        }
        ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerPrestationAbonne"; }));
        // A payment is recorded as one row in ventes, and tot_pv of the newest row is the amount
        // typed, not the 2000 owed.
        ASSERT_EQ(compter("ventes"), avant.value("ventes") + 1);
        EXPECT_DOUBLE_EQ(db.rawQuery("SELECT tot_pv FROM ventes ORDER BY id DESC LIMIT 1").first().value("tot_pv").toDouble(), c.valeur);
        f->nav->pop();
        ASSERT_TRUE(attendreQue([&] { return f->route() == "AbonnesServiceScreen"; }));
    }
}

// A unit cost stored as an endless number before typed amounts were read strictly is no price:
// scanning the card asks for the amount instead of recording it.
TEST_F(SaisieMontantsAbonnes, AStoredEndlessUnitCostIsNoPriceForACardScan)
{
    db.execute("UPDATE abonnes_service SET cout_unit_prestation = ? WHERE iu = '111111111111'", {qInf()});
    // _d turns what is not a finite number into 0, whether it is stored as a number or as the text
    // "nan".
    EXPECT_DOUBLE_EQ(RegistreAbonnes::_d(QVariant(qInf())), 0);
    EXPECT_DOUBLE_EQ(RegistreAbonnes::_d(QVariant("nan")), 0);
    auto* e = ouvrir();
    attendre(e->_scanPrestation("111111111111"));
    // The infinite cost is thus read as 0 and takes the same path as a missing one: the sheet
    // opens and no row is written.
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Tarif par défaut absent : saisie manuelle.")));
    EXPECT_EQ(compter("prestation_abonnes"), 0);
    EXPECT_NE(dialogue<QDialog>("feuillePrestation"), nullptr);
}
}
