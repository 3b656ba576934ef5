#include "comptes/login_page_windows.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "comptes/register_windows.h"
#include <QApplication>
#include <QKeyEvent>

namespace zolt {

LoginPageWindows::LoginPageWindows(QWidget* parent) : PageConnexion(Disposition::Bureau, parent)
{
    setObjectName(QStringLiteral("LoginPageWindows"));
    qApp->installEventFilter(this);
}

LoginPageWindows::~LoginPageWindows()
{
    if (qApp) qApp->removeEventFilter(this);
}

void LoginPageWindows::ouvrirInscription()
{
    if (auto* n = navigateurDe(this)) n->push(new RegisterWindows);
}

bool LoginPageWindows::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(e)->key();
        if ((touche == Qt::Key_Return || touche == Qt::Key_Enter) && !chargement() && toucheDuFormulaire(this, o)) {
            _login();
            return true;   // handled once, not again by the widgets it would travel through
        }
    }
    return PageConnexion::eventFilter(o, e);
}
}
