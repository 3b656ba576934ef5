#include "abonnes/zones_abonnes_screen.h"
#include "components/ecran_titre.h"
#include <QVBoxLayout>

namespace zolt {
ZonesAbonnesScreen::ZonesAbonnesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ZonesAbonnesScreen"));
    construireEcranTitre(this, QStringLiteral("Zones des abonnés"))->addStretch();
}
}
