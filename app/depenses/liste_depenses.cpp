#include "depenses/liste_depenses.h"
#include "components/icone.h"
#include "depenses/depenses.h"
#include "inventaire/carte_inventaire.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The keyboard's Delete on the list stands for the swipe of a row.
class ToucheSuppression : public QObject {
public:
    ToucheSuppression(QObject* parent, std::function<void()> f) : QObject(parent), _f(std::move(f)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
            _f();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> _f;
};
}

void ListeDepenses::construire(QWidget* ecran, QVBoxLayout* c, const QString& libelleAjout, Actions a, QVBoxLayout* avantListe)
{
    recherche = new QLineEdit(ecran);
    recherche->setObjectName(QStringLiteral("recherche"));
    recherche->setAccessibleName(QStringLiteral("Rechercher"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    recherche->addAction(icone(QStringLiteral("search")), QLineEdit::LeadingPosition);
    QObject::connect(recherche, &QLineEdit::textChanged, ecran, [f = a.rechercher](const QString& t) { f(t.toLower()); });
    c->addWidget(recherche);
    if (avantListe) c->addLayout(avantListe);

    modele = new QStandardItemModel(ecran);
    pages = std::make_shared<carte::Pages>(carte::pages(modele, QStringLiteral("listeDepenses"), QStringLiteral("Dépenses"), QStringLiteral("money_off"),
                                                        QStringLiteral("Aucune dépense."), ecran));
    QListView* vue = pages->liste;
    vue->setContextMenuPolicy(Qt::CustomContextMenu);
    vue->installEventFilter(new ToucheSuppression(vue, [f = a.supprimer] { f(true); }));
    barreEnvoi = new QProgressBar(ecran);
    barreEnvoi->setObjectName(QStringLiteral("envoiEnCours"));
    barreEnvoi->setAccessibleName(QStringLiteral("Envoi en cours"));
    barreEnvoi->setRange(0, 0);
    barreEnvoi->setTextVisible(false);
    barreEnvoi->setMaximumHeight(4);
    barreEnvoi->hide();
    c->addWidget(barreEnvoi);
    c->addWidget(pages->pile, 1);

    auto* rang = new QHBoxLayout;
    supprimer = new QPushButton(QStringLiteral("Supprimer"), ecran);
    supprimer->setObjectName(QStringLiteral("Supprimer"));
    poserIcone(supprimer, QStringLiteral("delete"), QColor(0xc6, 0x28, 0x28));
    imprimer = new QPushButton(QStringLiteral("Imprimer"), ecran);
    imprimer->setObjectName(QStringLiteral("Imprimer"));
    poserIcone(imprimer, QStringLiteral("print"));
    rang->addStretch(1);
    rang->addWidget(supprimer);
    rang->addWidget(imprimer);
    rang->addSpacing(72);   // room for the add button
    c->addLayout(rang);
    QObject::connect(supprimer, &QPushButton::clicked, ecran, [f = a.supprimer] { f(false); });
    QObject::connect(imprimer, &QPushButton::clicked, ecran, a.imprimer);
    const auto majBoutons = [this] {
        const bool choisi = !choisie().isEmpty();
        supprimer->setEnabled(choisi);
        imprimer->setEnabled(choisi);
    };
    QObject::connect(vue->selectionModel(), &QItemSelectionModel::currentChanged, ecran, majBoutons);
    QObject::connect(modele, &QStandardItemModel::modelReset, ecran, majBoutons);
    QObject::connect(vue, &QListView::customContextMenuRequested, ecran, [vue, a, ecran](const QPoint& pos) {
        const QModelIndex i = vue->indexAt(pos);
        if (!i.isValid()) return;
        vue->setCurrentIndex(i);
        QMenu menu(ecran);
        menu.addAction(QStringLiteral("Supprimer"), ecran, [f = a.supprimer] { f(false); });
        menu.addAction(QStringLiteral("Imprimer"), ecran, a.imprimer);
        menu.exec(vue->viewport()->mapToGlobal(pos));
    });
    majBoutons();

    ajouter = new QToolButton(ecran);
    ajouter->setObjectName(QStringLiteral("ajouterDepense"));
    ajouter->setAccessibleName(libelleAjout);
    ajouter->setToolTip(libelleAjout);
    poserIcone(ajouter, QStringLiteral("add"), Qt::white);
    ajouter->setIconSize(QSize(28, 28));
    ajouter->setFixedSize(56, 56);
    ajouter->setStyleSheet(QStringLiteral("QToolButton{background:#0D47A1;border-radius:28px;}"));
    QObject::connect(ajouter, &QToolButton::clicked, ecran, a.ajouter);
    pages->montrerChargement();
}

QVariantMap ListeDepenses::choisie() const
{
    const QModelIndex i = pages->liste->currentIndex();
    if (!i.isValid() || pages->liste->isRowHidden(i.row()) || !_ligneDe) return {};
    return _ligneDe(i.row());
}

void ListeDepenses::remplir(const QList<QVariantMap>& lignes, const std::function<bool(const QVariantMap&)>& visible, bool typeEtMode, bool chargement)
{
    remplir(
        int(lignes.size()), [&lignes, typeEtMode](int i) { return depenses::carteDepense(lignes.at(i), typeEtMode); },
        [lignes](int i) { return lignes.value(i); }, [&lignes, &visible](int i) { return visible(lignes.at(i)); }, chargement);
}

void ListeDepenses::remplir(int n, const std::function<carte::Contenu(int)>& carteDe, std::function<QVariantMap(int)> ligneDe,
                            const std::function<bool(int)>& visible, bool chargement)
{
    modele->clear();
    _ligneDe = std::move(ligneDe);
    // The cards hold only what they paint; a row becomes a row by column name when chosen.
    QList<QStandardItem*> items;
    items.reserve(n);
    for (int i = 0; i < n; ++i) items << carte::item(carteDe(i));
    if (n > 0) modele->appendColumn(items);   // one insertion for the whole list
    for (int i = 0; i < n; ++i) pages->liste->setRowHidden(i, !visible(i));
    if (chargement)
        pages->montrerChargement();
    else
        pages->montrer(n == 0);
}

void ListeDepenses::envoi(bool enCours) { barreEnvoi->setVisible(enCours); }

void ListeDepenses::placerAjout(QWidget* ecran)
{
    ajouter->move(ecran->width() - ajouter->width() - 20, ecran->height() - ajouter->height() - 16);
    ajouter->raise();
}
}
