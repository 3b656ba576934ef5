#include "components/liste_adaptative.h"
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zolt {

ListeAdaptative::ListeAdaptative(int largeurTable, const QString& nom, QWidget* parent)
    : QWidget(parent), _largeurTable(largeurTable)
{
    setObjectName(nom);
    _pile = new QStackedLayout(this);
    _defilCartes = new QScrollArea(this);
    _defilCartes->setObjectName(QStringLiteral("vueCartes"));
    _defilCartes->setWidgetResizable(true);
    _defilCartes->setFrameShape(QFrame::NoFrame);
    _defilCartes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _defilTable = new QScrollArea(this);
    _defilTable->setObjectName(QStringLiteral("vueTable"));
    _defilTable->setWidgetResizable(true);
    _defilTable->setFrameShape(QFrame::NoFrame);
    _pile->addWidget(_defilCartes);
    _pile->addWidget(_defilTable);
}

void ListeAdaptative::setMargeBas(int px) { _margeBas = px; }

void ListeAdaptative::remplir(int lignes, const Carte& carte, const QStringList& entetes, const Cellules& cellules)
{
    _cartes = new QWidget;
    _cartes->setObjectName(QStringLiteral("cartes"));
    auto* lc = new QVBoxLayout(_cartes);
    lc->setContentsMargins(12, 12, 12, 12 + _margeBas);
    lc->setSpacing(8);
    for (int i = 0; i < lignes; ++i) lc->addWidget(carte(i, _cartes));
    lc->addStretch(1);
    delete _defilCartes->takeWidget();
    _defilCartes->setWidget(_cartes);

    _table = new QWidget;
    _table->setObjectName(QStringLiteral("table"));
    auto* g = new QGridLayout(_table);
    g->setContentsMargins(16, 12, 16, 12 + _margeBas);
    g->setHorizontalSpacing(24);
    g->setVerticalSpacing(6);
    for (int c = 0; c < entetes.size(); ++c) {
        auto* e = new QLabel(entetes.at(c), _table);
        e->setObjectName(QStringLiteral("entete"));
        e->setStyleSheet(QStringLiteral("font-weight:bold;padding-bottom:6px;border-bottom:1px solid #BDBDBD;"));
        g->addWidget(e, 0, c);
        g->setColumnMinimumWidth(c, 90);
    }
    for (int i = 0; i < lignes; ++i) {
        const QList<QWidget*> ws = cellules(i, _table);
        for (int c = 0; c < ws.size(); ++c) g->addWidget(ws.at(c), i + 1, c, Qt::AlignLeft | Qt::AlignVCenter);
    }
    g->setColumnStretch(entetes.size(), 1);
    g->setRowStretch(lignes + 1, 1);
    delete _defilTable->takeWidget();
    _defilTable->setWidget(_table);
    choisirVue();
}

bool ListeAdaptative::enTable() const { return width() >= _largeurTable; }

void ListeAdaptative::choisirVue() { _pile->setCurrentIndex(enTable() ? 1 : 0); }

void ListeAdaptative::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    choisirVue();
}
}
