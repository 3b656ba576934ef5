// Every tax screen, the payment sheet, the operations sheet and the receipt as their users see
// them at 1366 px and at 820, 700, 600 and 500 px wide, over rows with long names and large
// amounts: nothing lies outside the part its parent shows, no field is squeezed, no text is cut.
// The pictures go to ZOLT_CAPTURES when set.
#include "defauts_disposition.h"
#include "fixture_taxes.h"
#include "outils_impression.h"
#include "taxes/chercher_recu_taxes.h"
#include "taxes/contribuables_taxes_screen.h"
#include "taxes/dashboard_taxes.h"
#include "taxes/imprimer_recu_taxes.h"
#include "taxes/libelles_taxes_screen.h"
#include "taxes/services_taxes_screen.h"
#include <QApplication>
#include <QDialog>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

// Builds each tax screen in a fresh window at each width and reports every layout defect found
// there as a test failure. One entry of this struct describes one case: its name, which also goes
// into the picture's file name, how to make the screen, what to open over it, and under which
// role. The fixture stores the rows first; verifier() then sets the role, pushes the screen, waits
// for it to load, opens the sheet if there is one, takes the picture and lists the defects. Nine
// entries at five widths make 45 windows.
struct EcranDesTaxes {
    const char* nom;
    // A maker rather than a widget: verifier() drops its window after each width, so the next
    // width needs a new screen.
    std::function<QWidget*()> fabrique;
    // What is opened over the screen once it has loaded (a sheet): the widget to check.
    std::function<QWidget*(QWidget* ecran, Fenetre& f)> ouvrirPar = {};
    // True runs the screen under the role "Caissier", false under "Admin".
    bool agent = false;
};

// A complete payment of 18 fields, used both as the template of the stored rows and as the record
// handed straight to the receipt screen.
QVariantMap paiementLong()
{
    return {{"date_operation", "2026-12-18"}, {"heure", "09:30"}, {"libelle_taxes", QString::fromUtf8("Droit de place étalage marché central")},
            {"iu_libelle_taxes", "L1"}, {"iu_service_taxes", "SV1"}, {"nom_service", QString::fromUtf8("Marchés et étalages publics")}, {"idm", "M1"},
            {"id_suc", "S1"}, {"montant", 1234567.5}, {"devise", "FC"}, {"user", "agent@mairie.cd"}, {"nom_user", "Kalala"}, {"mode_paiement", "Cash"},
            {"iu", "20261218093000"}, {"code_contribuable", "K-0001"}, {"nom_contribuable", QString::fromUtf8("Établissements Kasa Mbuyi et Fils")},
            {"tel_contribuable", "0812345678"}, {"status", "0"}};
}

class DispositionsTaxes : public TaxesTest {
protected:
    void SetUp() override
    {
        TaxesTest::SetUp();
        auto& db = DatabaseService::instance();
        db.insert("services_taxes", {{"iu", "SV1"}, {"nom_service", QString::fromUtf8("Marchés et étalages publics")}, {"idm", "M1"}, {"status", "0"}});
        db.insert("services_taxes", {{"iu", "SV2"}, {"nom_service", "Voirie et stationnement"}, {"idm", "M1"}, {"status", "0"}});
        for (int i = 1; i <= 5; ++i) {
            // Odd items go to SV1 in FC, even ones to SV2 in USD, so both services and both
            // currencies have rows to show.
            db.insert("libelles_taxes", {{"iu", QString("L%1").arg(i)}, {"libelle", QString::fromUtf8("Droit de place étalage marché central %1").arg(i)},
                                         {"iu_service_taxe", i % 2 ? "SV1" : "SV2"}, {"montant", 1234567.5}, {"devise", i % 2 ? "FC" : "USD"},
                                         {"idm", "M1"}, {"status", "0"}});
            db.insert("contribuables", {{"iu", QString("C%1").arg(i)}, {"nom_contribuable", QString::fromUtf8("Établissements Kasa Mbuyi et Fils %1").arg(i)},
                                        {"code_contribuable", QString("K-000%1").arg(i)}, {"telephone", "0812345678"}, {"categorie", QString::fromUtf8("Commerçant")},
                                        {"idm", "M1"}, {"status", "0"}});
            QVariantMap p = paiementLong();
            // insert() replaces the template's value, so each row gets its own key, from
            // 20261218093001 to 20261218093005.
            p.insert("iu", QString("2026121809300%1").arg(i));
            p.insert("iu_service_taxes", i % 2 ? "SV1" : "SV2");
            p.insert("devise", i % 2 ? "FC" : "USD");
            // One payment a month: i = 1 gives 2026-08-18 and i = 5 gives 2026-12-18. The month is
            // padded to two digits to keep the ISO form.
            p.insert("date_operation", QString("2026-%1-18").arg(7 + i, 2, 10, QChar('0')));
            if (i == 5) p.insert("date_operation", "2026-12-18");
            db.insert("operations_paiement_taxes", p);
        }
        // Must stand before a screen is made, because the receipt screen prints as it opens.
        impression = std::make_unique<FauxDialogue>();
    }
    void TearDown() override
    {
        // Dialogs are top-level windows of their own. verifier() removes them itself, but not when
        // its ASSERT_NE returns early, so they are removed here too.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) delete w;
        f.reset();
        impression.reset();
        TaxesTest::TearDown();
    }
    // A failed ASSERT_NE leaves only this method: the loop goes on with the next width, whose new
    // window replaces the one left in f.
    void verifier(const EcranDesTaxes& e, int largeur)
    {
        SCOPED_TRACE(QString("%1 en %2 px").arg(e.nom).arg(largeur).toStdString());
        // Set before the maker runs, so that the screen is built under the right role.
        prefs().setString("role", e.agent ? "Caissier" : "Admin");
        f = std::make_unique<Fenetre>(largeur, 800);
        QWidget* ecran = e.fabrique();
        f->nav->push(ecran);
        patienter(500);
        QWidget* vu = f->fenetre.get();
        // An empty std::function tests false; the whole window is then checked as it stands.
        if (e.ouvrirPar) {
            vu = e.ouvrirPar(ecran, *f);
            ASSERT_NE(vu, nullptr);
            patienter(400);
        }
        capture(vu, QString("disposition_taxes_%1_%2.png").arg(e.nom).arg(largeur));
        // ADD_FAILURE does not stop the test, so one run lists the defects of all the cases.
        for (const QString& d : disposition::defautsDeDisposition(vu)) ADD_FAILURE() << d.toStdString();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) delete w;
        f.reset();
    }
    std::unique_ptr<FauxDialogue> impression;
};

TEST_F(DispositionsTaxes, EveryScreenAtEveryWidth)
{
    const QList<EcranDesTaxes> ecrans{
        {"accueil_admin", [] { return new DashboardTaxesScreen; }},
        {"accueil_agent", [] { return new DashboardTaxesScreen; }, {}, true},
        {"operations", [] { return new DashboardTaxesScreen; },
         [](QWidget* e, Fenetre& f) -> QWidget* {
             static_cast<DashboardTaxesScreen*>(e)->_showOpsSheet();
             // The sheet appears some time after the call. A null result on timeout makes
             // verifier() fail this case instead of checking a window without its sheet.
             if (!attendreQue([&] { return static_cast<DashboardTaxesScreen*>(e)->feuilleOperations() != nullptr; })) return nullptr;
             return f.fenetre.get();
         }},
        {"libelles", [] { return new LibellesTaxesScreen; }},
        {"paiement", [] { return new LibellesTaxesScreen; },
         [](QWidget* e, Fenetre& f) -> QWidget* {
             auto* l = static_cast<LibellesTaxesScreen*>(e);
             // first() needs a list that is not empty, so the items must have loaded before the
             // sheet is asked for.
             if (!attendreQue([&] { return !l->chargement() && !l->tous().isEmpty(); })) return nullptr;
             l->_showPaymentSheet(l->tous().first());
             return f.fenetre.get();
         }},
        {"services", [] { return new ServicesTaxesScreen; }},
        {"contribuables", [] { return new ContribuablesTaxesScreen; }},
        {"chercher", [] { return new ChercherRecuTaxesScreen; }},
        {"recu", [] { return new ImprimerRecuTaxesScreen(paiementLong()); }},
    };
    for (const EcranDesTaxes& e : ecrans)
        for (int largeur : {1366, 820, 700, 600, 500}) verifier(e, largeur);
}
}
