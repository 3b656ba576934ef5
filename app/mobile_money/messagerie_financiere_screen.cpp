#include "mobile_money/messagerie_financiere_screen.h"
#include "components/ecran_titre.h"
#include <QVBoxLayout>

namespace zolt {
MessagerieFinanciereScreen::MessagerieFinanciereScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MessagerieFinanciereScreen"));
    construireEcranTitre(this, QStringLiteral("Messagerie financière"))->addStretch();
}
}
