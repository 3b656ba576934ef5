// Every cash-desk screen, its add form and each of its dialogs as the cashier sees them at
// 1366 px and at 420 px wide (the narrowest window the program's list screens are made for), over
// rows with long labels and large amounts in two currencies: nothing lies outside the part its
// parent shows, no field is squeezed, no text is cut, every icon paints, no form scrolls sideways
// and a dialog fits the window. The pictures go to ZOLT_CAPTURES when set.
#include "defauts_disposition.h"
#include "outils_tresorerie.h"
#include "tresorerie/approvisionnercaisse.h"
#include "tresorerie/gestion_compte.h"
#include "tresorerie/rapportcaisse.h"
#include "tresorerie/soldecaisse.h"
#include <QApplication>
#include <QLineEdit>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

// One row of the table that the test walks through. verifier() uses the fields in their order: nom
// marks the trace and the capture, fabrique makes a new widget for each width, and pret is polled
// until the screen can be looked at.
struct EcranDeCaisse {
    const char* nom;
    std::function<QWidget*()> fabrique;
    std::function<bool(QWidget*)> pret;
    // What is opened over the screen once it has loaded (a sheet, a dialog): the widget to check.
    std::function<QWidget*(QWidget* ecran, Fenetre& f)> ouvrirPar = {};
};

// Wraps a test on a concrete screen as a test on QWidget. T cannot be deduced from a lambda, so
// the caller names it, and the cast is unchecked: the predicate must be paired with a fabrique
// that makes that same T.
template <typename T>
std::function<bool(QWidget*)> quand(std::function<bool(T*)> f)
{
    // f is captured by copy because the returned function outlives this call.
    return [f](QWidget* w) { return f(static_cast<T*>(w)); };
}

// Adds wide content and a fake print dialog to the base fixture. The window f comes from the base,
// and verifier() replaces it for each screen and width.
class DispositionsTresorerie : public AvecTresorerie {
protected:
    // The dialog of that name once it is shown.
    static QWidget* dialogueOuvert(const QString& nom)
    {
        // Returns null when the dialog never shows. verifier() turns that null into a failure.
        return attendreQue([&] { return dialogue<QDialog>(nom) != nullptr; }) ? dialogue<QDialog>(nom) : nullptr;
    }
    void SetUp() override
    {
        AvecTresorerie::SetUp();
        const QString long_ = QStringLiteral("Apport en capital des Établissements Kasa Mbuyi et Fils pour le fonds de caisse");
        // Odd rows are in FC and even ones in USD; rows 3 and 6 are paid by Orange Money, the
        // others by Cash. The sixth entry reaches 740740737 and the dates run from 11 to 16 March.
        for (int i = 1; i <= 6; ++i) {
            // arg() replaces both %1 marks at once, so i = 3 gives the number 20260318101533AB3.
            entree(QString("2026031810153%1AB%1").arg(i), QString("2026-03-1%1").arg(i), long_ + QString(" %1").arg(i), 123456789.5 * i,
                   i % 2 ? "FC" : "USD", "S1", "0", "no", i % 3 ? "Cash" : "Orange Money");
            solde(QString("s%1").arg(i), QString("2026-03-1%1").arg(i), 98765432.25 * i, i % 2 ? "FC" : "USD");
        }
        // The two account names are also part of the button names clicked below (info_Cash,
        // supprimer_Compte courant...), so a change here must be made there too.
        bdd().insert("compte_tresorerie", {{"compte", "Cash"}, {"idm", "M1"}, {"status", 0}});
        bdd().insert("compte_tresorerie", {{"compte", "Compte courant Rawbank Établissements Kasa"}, {"idm", "M1"}, {"status", 0}});
        bdd().insert("login", {{"email", "marie-claire.kabongo@etablissements-kasa.cd"}, {"nom", "Marie-Claire Kabongo"}, {"idm", "M1"}});
        impression = std::make_unique<FauxDialogue>();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, the base last. The dialogs and the window may
        // still be there when an assertion has left verifier() early.
        supprimerDialoguesOuverts();
        f.reset();
        impression.reset();
        AvecTresorerie::TearDown();
    }

    // Shows one screen in a new window, opens what goes over it and reports the defects. A fatal
    // assertion leaves only this function, so the loop still goes on to the next screen.
    void verifier(const EcranDeCaisse& e, int largeur)
    {
        SCOPED_TRACE(QString("%1 en %2 px").arg(e.nom).arg(largeur).toStdString());
        f = std::make_unique<Fenetre>(largeur, 800);
        QWidget* ecran = e.fabrique();
        f->nav->push(ecran);
        ASSERT_TRUE(attendreQue([&] { return e.pret(ecran); }));
        // pret speaks of the screen's data; this pause leaves time for layout and painting before
        // anything is measured.
        patienter(300);
        // Without an opener the whole window is checked; an opener may return a dialog instead.
        QWidget* vu = f->fenetre.get();
        if (e.ouvrirPar) {
            vu = e.ouvrirPar(ecran, *f);
            ASSERT_NE(vu, nullptr);
            patienter(300);
        }
        // Each defect is a failure of its own and none stops the loop, so one run lists them all.
        // The capture of the balances at the narrow width is named tresorerie_soldes_420.
        for (const QString& d : disposition::defautsVus(vu, f->fenetre.get(), QStringLiteral("tresorerie_%1_%2").arg(e.nom).arg(largeur)))
            ADD_FAILURE() << d.toStdString();
        // Dialogs are searched by name, so none may stay open for the next pass to find.
        supprimerDialoguesOuverts();
        f.reset();
    }

    std::unique_ptr<FauxDialogue> impression;
};

TEST_F(DispositionsTresorerie, EveryScreenSheetAndDialogAtBothWidths)
{
    const auto entreesPretes = quand<ApprovisionCaissePage>([](auto* e) { return e->ouvert() && !e->chargement(); });
    // Also waits for a row, because suppression_solde selects the first one.
    const auto soldesPrets = quand<SoldeCaisseScreen>([](auto* e) { return !e->chargement() && !e->soldes().isEmpty(); });
    const auto comptesPrets = quand<GestionCompteScreen>([](auto* e) { return e->ouvert() && !e->chargement(); });
    const auto rapportPret = quand<RapportCaisseScreen>([](auto* e) { return e->pret(); });
    const auto entrees = [] { return new ApprovisionCaissePage; };
    const auto soldes = [] { return new SoldeCaisseScreen; };
    const auto comptes = [] { return new GestionCompteScreen; };
    // The period is set before the screen is pushed, and it covers the dates of the rows made in
    // SetUp.
    const auto rapport = [] {
        auto* r = new RapportCaisseScreen;
        r->choisirDebut(QDate(2026, 3, 1));
        r->choisirFin(QDate(2026, 3, 31));
        return r;
    };
    // Several rows share a screen and differ by what they open. nom should stay unique, as it
    // tells captures and traces apart.
    const QList<EcranDeCaisse> ecrans{
        {"entrees", entrees, entreesPretes},
        {"entrees_choisie", entrees, entreesPretes,
         [](QWidget* e, Fenetre& f) -> QWidget* {
             auto* v = trouver<QListView>(e, "listeEntrees");
             v->setCurrentIndex(v->model()->index(0, 0));
             return f.fenetre.get();
         }},
        {"nouvelle_entree", entrees, entreesPretes,
         [](QWidget* e, Fenetre& f) -> QWidget* {
             cliquer(e, "ajouterEntree");
             auto* p = static_cast<ApprovisionCaissePage*>(e);
             // The form belongs to the page and is not looked up as a dialog. It may come late, so
             // it is awaited before any field is filled.
             if (!attendreQue([p] { return p->formulaire() != nullptr && !p->formulaire()->estFermee(); })) return nullptr;
             FormulaireEntree* fo = p->formulaire();
             saisir(fo, "montant", "123456789.50");
             saisir(fo, "client", "Établissements Kasa Mbuyi et Fils");
             saisir(fo, "libelle", "Apport en capital des Établissements Kasa Mbuyi et Fils pour le fonds de caisse");
             return f.fenetre.get();
         }},
        {"suppression_entree", entrees, entreesPretes,
         [](QWidget* e, Fenetre&) -> QWidget* {
             auto* p = static_cast<ApprovisionCaissePage*>(e);
             // first() needs a non-empty list, which the six entries of SetUp provide.
             p->_confirmDeleteApprovisionnement(p->entrees().first());
             return dialogueOuvert("dialogueSuppression");
         }},
        {"periode_rapport", entrees, entreesPretes,
         [](QWidget* e, Fenetre&) -> QWidget* {
             entreeMenu(e, "menuEntrees", "rapport");
             return dialogueOuvert("dialoguePeriode");
         }},
        {"rapport_entrees", entrees, entreesPretes,
         [](QWidget* e, Fenetre&) -> QWidget* {
             // Called directly with its dates, so this case does not depend on the period dialog
             // tested just above.
             static_cast<ApprovisionCaissePage*>(e)->_openApprovisionnementReport(QDate(2026, 3, 1), QDate(2026, 3, 31));
             return dialogueOuvert("DialogueRapportGenere");
         }},
        {"soldes", soldes, soldesPrets},
        {"suppression_solde", soldes, soldesPrets,
         [](QWidget* e, Fenetre&) -> QWidget* {
             auto* v = trouver<QListView>(e, "listeSoldes");
             v->setCurrentIndex(v->model()->index(0, 0));
             cliquer(e, "Supprimer");
             return dialogueOuvert("dialogueConfirmation");
         }},
        {"comptes", comptes, comptesPrets},
        {"nouveau_compte", comptes, comptesPrets,
         [](QWidget* e, Fenetre&) -> QWidget* {
             static_cast<GestionCompteScreen*>(e)->ajouterParDialogue();
             QWidget* d = dialogueOuvert("dialogueNouveauCompte");
             if (d) saisir(d, "nomCompte", "Compte courant Rawbank Établissements Kasa");
             return d;
         }},
        {"suppression_compte", comptes, comptesPrets,
         [](QWidget* e, Fenetre&) -> QWidget* {
             cliquer(e, "supprimer_Compte courant Rawbank Établissements Kasa");
             return dialogueOuvert("dialogueConfirmation");
         }},
        {"compte_systeme", comptes, comptesPrets,
         [](QWidget* e, Fenetre&) -> QWidget* {
             cliquer(e, "info_Cash");
             return dialogueOuvert("dialogueInformation");
         }},
        {"rapport", rapport, rapportPret},
        {"calendrier", rapport, rapportPret,
         [](QWidget* e, Fenetre&) -> QWidget* {
             static_cast<RapportCaisseScreen*>(e)->_selectDateDebut();
             return dialogueOuvert("dialogueCalendrier");
         }},
        {"choix_compte", rapport, rapportPret,
         [](QWidget* e, Fenetre&) -> QWidget* {
             static_cast<RapportCaisseScreen*>(e)->_showPaymentModeModal();
             return dialogueOuvert("dialogueComptes");
         }},
        {"choix_utilisateur", rapport, rapportPret,
         [](QWidget* e, Fenetre&) -> QWidget* {
             static_cast<RapportCaisseScreen*>(e)->_showUserSelectionDialog();
             return dialogueOuvert("dialogueUtilisateurs");
         }},
        {"options_rapport", rapport, rapportPret,
         [](QWidget* e, Fenetre&) -> QWidget* {
             static_cast<RapportCaisseScreen*>(e)->_showPdfOptionsDialog(QString(), "2026-03-01 - 2026-03-31");
             return dialogueOuvert("dialogueOptionsRapport");
         }},
    };
    // SetUp runs once for all these passes, so they share the same rows. The openers show the
    // deletion dialogs but never confirm them, which keeps the rows there for the screens that
    // follow.
    for (const EcranDeCaisse& e : ecrans)
        for (int largeur : {1366, 420}) verifier(e, largeur);
}
}
