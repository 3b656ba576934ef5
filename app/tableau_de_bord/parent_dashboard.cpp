/*
 * Builds a column with a bold title at 1.6 times the default font size and the telephone number
 * below, both kept at the top by a final stretch.
 */
#include "tableau_de_bord/parent_dashboard.h"
#include <QLabel>
#include <QVBoxLayout>

namespace zolt {
ParentDashboard::ParentDashboard(const QString& telephone, QWidget* parent) : QWidget(parent), _telephone(telephone)
{
    setObjectName(QStringLiteral("ParentDashboard"));
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Espace Parent"), this);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.6);
    titre->setFont(f);
    l->addWidget(titre);
    l->addWidget(new QLabel(telephone, this));
    l->addStretch();
}
}
