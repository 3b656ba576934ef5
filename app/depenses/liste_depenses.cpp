/*
 * Builds and feeds the body that the expense screens share: search field, card list, row buttons
 * and floating add button. construire makes the widgets and must run before the other methods,
 * which use its pointers unchecked. remplir then gives the model two functions that make a card or
 * a row on demand, decides which rows show and picks the page. Clicks, the Delete key and the
 * context menu end in the callbacks of Actions; these receive no row, so a screen asks choisie for
 * it.
 */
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
#include <QAbstractListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

// The cards of a list, painted by the cards' delegate from what each one shows, made when it is
// asked for: a month holds thousands of rows, and an item per row with its texts formatted and
// copied role by role cost more than the read of the rows. Every card of a list has the same
// lines, so the view sizes them all from the first and asks only for the cards it paints.
class ModeleCartesDepenses : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Both functions must answer for ranks 0 to n-1 and stay callable until the next fill, as the
    // view asks long after this returns. The swap sits between the two reset calls so that the
    // view drops its indexes and no old rank is read through the new functions.
    void remplir(int n, std::function<carte::Contenu(int)> carteDe, std::function<QVariantMap(int)> ligneDe)
    {
        beginResetModel();
        _n = n;
        _carteDe = std::move(carteDe);
        _ligneDe = std::move(ligneDe);
        endResetModel();
    }
    // A rank outside 0 to _n-1 gives an empty map, which reads as "no row". Before the first fill
    // _n is 0, so the unset function is not called.
    QVariantMap ligne(int rang) const { return rang >= 0 && rang < _n ? _ligneDe(rang) : QVariantMap(); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : _n; }
    Qt::ItemFlags flags(const QModelIndex& i) const override { return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= _n) return {};
        // Answered before the card is made, so asking for the raw row costs no formatting.
        if (role == carte::Donnees) return ligne(i.row());
        // The card is made again for each role asked, so the function given should stay cheap and
        // free of side effects.
        const carte::Contenu c = _carteDe(i.row());
        // Title "A", lines "B" and "C" and right text "D" give "A, B, C, D" to a screen reader and
        // four lines in the tooltip.
        const auto tout = [&c](const QString& separateur) {
            QStringList t = {c.titre};
            t << c.lignes << c.droite;
            return t.join(separateur);
        };
        switch (role) {
        case Qt::DisplayRole: return c.titre;
        case carte::Lignes: return c.lignes;
        case carte::CouleurLignes: return c.couleurLignes;
        case carte::Droite: return c.droite;
        case carte::CouleurDroite: return c.couleurDroite;
        case carte::GrasDroite: {
            QVariantList gras;
            for (int n : c.grasDroite) gras << n;
            return gras;
        }
        case carte::Icone: return c.icone;
        case carte::CouleurIcone: return c.couleurIcone;
        case Qt::AccessibleTextRole: return tout(QStringLiteral(", "));
        case Qt::ToolTipRole: return tout(QStringLiteral("\n"));
        default: return {};
        }
    }

private:
    int _n = 0;
    std::function<carte::Contenu(int)> _carteDe;
    std::function<QVariantMap(int)> _ligneDe;
};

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
            // The key stops here; the view itself does not see it.
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> _f;
};
}

// The lambda that updates the buttons keeps the address of this struct, so the struct must not be
// moved or copied elsewhere while the screen lives.
void ListeDepenses::construire(QWidget* ecran, QVBoxLayout* c, const QString& libelleAjout, Actions a, QVBoxLayout* avantListe)
{
    recherche = new QLineEdit(ecran);
    recherche->setObjectName(QStringLiteral("recherche"));
    recherche->setAccessibleName(QStringLiteral("Rechercher"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    actionChamp(recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    // Lower-cased once here, so a screen's row test has to compare against lower-case text.
    QObject::connect(recherche, &QLineEdit::textChanged, ecran, [f = a.rechercher](const QString& t) { f(t.toLower()); });
    c->addWidget(recherche);
    if (avantListe) c->addLayout(avantListe);

    modele = new ModeleCartesDepenses(ecran);
    pages = std::make_shared<carte::Pages>(carte::pages(nullptr, QStringLiteral("listeDepenses"), QStringLiteral("Dépenses"), QStringLiteral("money_off"),
                                                        QStringLiteral("Aucune dépense."), ecran));
    QListView* vue = pages->liste;
    // Set before selectionModel() is used below: setModel gives the view a new selection model,
    // and there is none to connect to earlier.
    vue->setModel(modele);
    vue->setUniformItemSizes(true);
    // Without this policy the view does not emit customContextMenuRequested.
    vue->setContextMenuPolicy(Qt::CustomContextMenu);
    vue->installEventFilter(new ToucheSuppression(vue, [f = a.supprimer] { f(true); }));
    barreEnvoi = new QProgressBar(ecran);
    barreEnvoi->setObjectName(QStringLiteral("envoiEnCours"));
    barreEnvoi->setAccessibleName(QStringLiteral("Envoi en cours"));
    // Minimum and maximum both 0 make a busy bar with no percentage.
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
    // A model reset clears the current row without emitting currentChanged. Without this second
    // connection the buttons would stay enabled after a refill with nothing selected.
    QObject::connect(modele, &QAbstractItemModel::modelReset, ecran, majBoutons);
    QObject::connect(vue, &QListView::customContextMenuRequested, ecran, [vue, a, ecran](const QPoint& pos) {
        const QModelIndex i = vue->indexAt(pos);
        if (!i.isValid()) return;
        // The clicked row becomes the current one first, because both entries act on the current
        // row.
        vue->setCurrentIndex(i);
        QMenu menu(ecran);
        menu.addAction(QStringLiteral("Supprimer"), ecran, [f = a.supprimer] { f(false); });
        menu.addAction(QStringLiteral("Imprimer"), ecran, a.imprimer);
        menu.exec(vue->viewport()->mapToGlobal(pos));
    });
    majBoutons();

    // Left out of the layouts so that it floats over the list; placerAjout gives it its position.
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
    // A current row that the search has hidden does not count as chosen.
    if (!i.isValid() || pages->liste->isRowHidden(i.row())) return {};
    return modele->ligne(i.row());
}

void ListeDepenses::remplir(const QList<QVariantMap>& lignes, const std::function<bool(const QVariantMap&)>& visible, bool typeEtMode, bool chargement)
{
    // The model calls the card and row functions after this returns, so they hold their own copy
    // of the list, which Qt shares cheaply. The visibility test is used up before the return, so
    // references are enough there.
    remplir(
        int(lignes.size()), [lignes, typeEtMode](int i) { return depenses::carteDepense(lignes.at(i), typeEtMode); },
        [lignes](int i) { return lignes.at(i); }, [&lignes, &visible](int i) { return visible(lignes.at(i)); }, chargement);
}

void ListeDepenses::remplir(int n, std::function<carte::Contenu(int)> carteDe, std::function<QVariantMap(int)> ligneDe,
                            const std::function<bool(int)>& visible, bool chargement)
{
    modele->remplir(n, std::move(carteDe), std::move(ligneDe));
    // Has to follow the reset, which makes the view forget its hidden rows.
    for (int i = 0; i < n; ++i) pages->liste->setRowHidden(i, !visible(i));
    // n counts hidden rows too: with 5 rows and a search that matches none, the list page stays,
    // blank, and the empty note is not asked for.
    if (chargement)
        pages->montrerChargement();
    else
        pages->montrer(n == 0);
}

void ListeDepenses::envoi(bool enCours) { barreEnvoi->setVisible(enCours); }

void ListeDepenses::placerAjout(QWidget* ecran)
{
    // On a screen of 800 by 600 the 56-pixel button goes to x = 800 - 56 - 20 = 724 and y = 600 -
    // 56 - 16 = 528. raise keeps it above the list.
    ajouter->move(ecran->width() - ajouter->width() - 20, ecran->height() - ajouter->height() - 16);
    ajouter->raise();
}
}
