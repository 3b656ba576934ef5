#include "comptes/register_windows.h"
#include "components/etat_ecran.h"
#include "comptes/login_page_windows.h"
#include <QApplication>
#include <QKeyEvent>

namespace zolt {

RegisterWindows::RegisterWindows(QWidget* parent) : FormulaireInscription(Disposition::Bureau, parent)
{
    setObjectName(QStringLiteral("RegisterWindows"));
    qApp->installEventFilter(this);
}

RegisterWindows::~RegisterWindows()
{
    if (qApp) qApp->removeEventFilter(this);
}

QWidget* RegisterWindows::pageConnexion() const { return new LoginPageWindows; }

bool RegisterWindows::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent*>(e)->key();
        if ((touche == Qt::Key_Return || touche == Qt::Key_Enter) && !occupe() && toucheDuFormulaire(this, o)) {
            _submitForm();
            return true;
        }
    }
    return FormulaireInscription::eventFilter(o, e);
}
}
