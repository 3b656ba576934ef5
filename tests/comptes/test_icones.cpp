// The account screens draw their icons from the icon font, never from text symbols that the
// machine's fonts may lack.
#include "comptes/code_inscription_dialog.h"
#include "comptes/login_page_windows.h"
#include "comptes/mot_de_passe_oublie.h"
#include "components/feuille_bas.h"
#include "pilotage_ecrans.h"
#include "verif_icones.h"
#include <QJsonObject>
#include <functional>

namespace zolt::test {
namespace {

// Opens three account screens and searches the widgets they show: glyphesRestants must find no
// text symbol, and bilanIcones must count enough icons and report no defect. Each case brings a
// function that opens its screen and returns the widget to inspect, or null if the help sheet did
// not appear, which ends the test.
class IconesComptes : public ZoltTest {};

TEST_F(IconesComptes, EcransEtFeuillesSansSymboleTexte)
{
    const struct {
        const char* nom;
        std::function<QWidget*(Fenetre&)> ouvrir;
        int minimum;   // named icons the screen shows at least
    } cas[] = {
        {"récupération",
         [](Fenetre& f) -> QWidget* {
             auto* e = new MotDePasseOublieScreen;
             f.nav->push(e);
             return e;
         },
         6},
        {"aide",
         [](Fenetre& f) -> QWidget* {
             auto* page = new LoginPageWindows;
             f.nav->push(page);
             QTest::mouseClick(trouver<QAbstractButton>(page, "AideFab"), Qt::LeftButton);
             // The sheet is looked up from the window, not the page, and closed ones are skipped
             // because they may still exist.
             for (auto* s : f.fenetre->findChildren<FeuilleBas*>("FeuilleAide"))
                 if (!s->estFermee()) return s;
             return nullptr;
         },
         10},
        {"code d'inscription",
         [](Fenetre& f) -> QWidget* {
             auto* d = new CodeInscriptionDialog({{"ref", "R1"}, {"delai_renvoi", "90"}}, f.fenetre.get());
             d->show();
             return d;
         },
         2},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Fenetre f;
        QWidget* w = c.ouvrir(f);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(glyphesRestants(w), QStringList());
        const BilanIcones b = bilanIcones(w);
        EXPECT_GE(b.vues, c.minimum);
        EXPECT_EQ(b.defauts, QStringList());
        // Deleting the dialog also detaches it from its parent window, which therefore does not
        // delete it again.
        if (auto* d = qobject_cast<QDialog*>(w)) delete d;
    }
}
}
}
