#include "salon/cadre_salon.h"
#include "components/icone.h"
#include "components/registre_ecrans.h"
#include "impression/ui_impression.h"
#include "services/preferences_service.h"
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include "components/vue_liste.h"
#include "salon/ui_salon.h"

namespace zolt::salon {

QString nomSuccursaleSalon() { return prefs().texte(QStringLiteral("nomsuccursale"), QStringLiteral("Succursale")); }

QString lignesEnJson(const QList<QVariantMap>& lignes)
{
    QJsonArray a;
    for (const QVariantMap& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

void CadreSalon::afficher(bool occupe, const QList<QStringList>& lignes) const
{
    modele->removeRows(0, modele->rowCount());
    for (const QStringList& l : lignes) {
        QList<QStandardItem*> rangee;
        for (const QString& t : l) rangee.append(new QStandardItem(t));
        modele->appendRow(rangee);
    }
    pages->setCurrentIndex(occupe ? 0 : lignes.isEmpty() ? 1 : 2);
    modifier->setEnabled(false);
    supprimer->setEnabled(false);
}

int CadreSalon::ligneChoisie() const
{
    const auto s = vue->selectionModel()->selectedRows();
    return s.isEmpty() ? -1 : s.first().row();
}

CadreSalon cadreSalon(QWidget* ecran, const OptionsCadreSalon& o, const std::function<void(int)>& modifier,
                      const std::function<void(int)>& supprimer, const std::function<void()>& ajouter)
{
    CadreSalon c;
    auto* racine = new QVBoxLayout(ecran);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = barreSalon(ecran, o.titre, nomSuccursaleSalon(), QStringLiteral("sousTitreSuccursale"), [ecran] { allerAccueil(ecran); }, &c.menu);
    c.succursale = barre->findChild<QLabel*>(QStringLiteral("sousTitreSuccursale"));
    for (const auto& [texte, action] : o.menu) {
        QAction* a = c.menu->menu()->addAction(texte);
        a->setObjectName(texte);
        QObject::connect(a, &QAction::triggered, ecran, action);
    }
    racine->addWidget(barre);

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(16, 12, 16, 12);
    c.recherche = new QLineEdit(ecran);
    c.recherche->setObjectName(QStringLiteral("champRecherche"));
    c.recherche->setAccessibleName(QStringLiteral("Rechercher"));
    c.recherche->setPlaceholderText(o.indication);
    effacementNomme(c.recherche, QStringLiteral("Effacer la recherche"));
    actionChamp(c.recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    corps->addWidget(c.recherche);

    c.pages = new QStackedWidget(ecran);
    auto* occupe = new QProgressBar(c.pages);
    occupe->setObjectName(QStringLiteral("indicateurOccupe"));
    occupe->setAccessibleName(QStringLiteral("Échange en cours"));
    occupe->setRange(0, 0);
    occupe->setTextVisible(false);
    auto* pageOccupe = new QWidget(c.pages);
    auto* po = new QVBoxLayout(pageOccupe);
    po->addStretch();
    po->addWidget(occupe);
    po->addStretch();
    c.pages->addWidget(pageOccupe);
    c.aucun = new QLabel(o.aucun, c.pages);
    c.aucun->setObjectName(QStringLiteral("texteAucun"));
    c.aucun->setAlignment(Qt::AlignCenter);
    c.aucun->setStyleSheet(QStringLiteral("color:#757575;"));
    c.pages->addWidget(c.aucun);
    c.modele = new QStandardItemModel(0, int(o.colonnes.size()), ecran);
    c.modele->setHorizontalHeaderLabels(o.colonnes);
    c.vue = vueListe(c.modele, QStringLiteral("liste") + o.nom, o.titre, c.pages);
    c.vue->horizontalHeader()->setStretchLastSection(true);
    c.vue->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    c.vue->setContextMenuPolicy(Qt::CustomContextMenu);
    c.pages->addWidget(c.vue);
    c.pages->setCurrentIndex(1);
    corps->addWidget(c.pages, 1);

    auto* actions = new QHBoxLayout;
    c.modifier = bouton(QStringLiteral("Modifier"), ecran, QStringLiteral("boutonModifier"));
    c.supprimer = bouton(QStringLiteral("Supprimer"), ecran, QStringLiteral("boutonSupprimer"));
    c.supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled{color:#d32f2f;}"));
    c.ajouter = bouton(QStringLiteral("+"), ecran, QStringLiteral("boutonAjouter"));
    c.ajouter->setAccessibleName(QStringLiteral("Ajouter"));
    c.ajouter->setToolTip(QStringLiteral("Ajouter"));
    c.ajouter->setMinimumSize(48, 48);
    c.modifier->setEnabled(false);
    c.supprimer->setEnabled(false);
    actions->addWidget(c.modifier);
    actions->addWidget(c.supprimer);
    actions->addStretch();
    actions->addWidget(c.ajouter);
    corps->addLayout(actions);
    racine->addLayout(corps, 1);

    QTableView* vue = c.vue;
    QPushButton* bm = c.modifier;
    QPushButton* bs = c.supprimer;
    QObject::connect(vue->selectionModel(), &QItemSelectionModel::selectionChanged, ecran, [vue, bm, bs] {
        const bool choisie = !vue->selectionModel()->selectedRows().isEmpty();
        bm->setEnabled(choisie);
        bs->setEnabled(choisie);
    });
    const auto choisie = [vue] {
        const auto s = vue->selectionModel()->selectedRows();
        return s.isEmpty() ? -1 : s.first().row();
    };
    QObject::connect(vue, &QTableView::activated, ecran, [modifier](const QModelIndex& i) { modifier(i.row()); });
    QObject::connect(bm, &QPushButton::clicked, ecran, [modifier, choisie] {
        if (choisie() >= 0) modifier(choisie());
    });
    QObject::connect(bs, &QPushButton::clicked, ecran, [supprimer, choisie] {
        if (choisie() >= 0) supprimer(choisie());
    });
    QObject::connect(vue, &QTableView::customContextMenuRequested, ecran, [vue, modifier, supprimer](const QPoint& p) {
        const QModelIndex i = vue->indexAt(p);
        if (!i.isValid()) return;
        QMenu m(vue);
        QAction* am = m.addAction(QStringLiteral("Modifier"));
        QAction* as = m.addAction(QStringLiteral("Supprimer"));
        QAction* choix = m.exec(vue->viewport()->mapToGlobal(p));
        if (choix == am) modifier(i.row());
        else if (choix == as) supprimer(i.row());
    });
    QObject::connect(c.ajouter, &QPushButton::clicked, ecran, ajouter);
    return c;
}
}
