#include "import_export/restaurer_page.h"
#include "components/ecran_titre.h"
#include <QVBoxLayout>

namespace zolt {
RestaurerPage::RestaurerPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RestaurerPage"));
    construireEcranTitre(this, QStringLiteral("Réinitialisation"))->addStretch();
}
}
