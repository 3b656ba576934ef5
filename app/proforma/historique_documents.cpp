/*
 * Shows past documents as searchable cards and runs the shared parts of loading, selecting,
 * reprinting and reporting errors. A concrete screen starts _loadBons, which awaits its charger
 * and hands the entries to the model; each search then rebuilds the model's shown list from the
 * full one. Every such change resets the model, and that reset, like a change of selection, leads
 * to redessiner, which picks the page and enables the buttons. Deletion and the reprint screen
 * come from the subclass.
 */
#include "proforma/historique_documents.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "services/echec_base.h"
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Two decimals, a point and no grouping: 1234.5 gives "1234.50".
QString totalTexte(double v) { return QString::number(v, 'f', 2); }

// Draws an entry as a rounded card of four lines, the number in bold above the third party, date
// and total. It reads only the model's roles, so it holds no state of its own.
class CarteHistorique : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The height depends on the font alone and never on the entry, which setUniformItemSizes
    // relies on.
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override
    {
        // Four text lines plus the insets that paint takes: 8 around the card and 12 inside it,
        // leaving 6 to spare. With a line spacing of 16 the row is 90 high, the text area 70 and
        // the text 64. Changing the insets in paint or adding a line calls for a new sum here.
        return QSize(240, QFontMetrics(o.font).lineSpacing() * 4 + 26);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& i) const override
    {
        QStyleOptionViewItem opt = option;
        // Fills the copy with what the model and view give for this index, such as font and
        // palette, before any of it is used.
        initStyleOption(&opt, i);
        // The painter is shared with the other rows, so its pen, brush and fonts are put back by
        // restore at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect carte = opt.rect.adjusted(6, 4, -6, -4);
        const bool choisie = opt.state & QStyle::State_Selected;
        p->setPen(QPen(choisie ? QColor(0x00, 0x20, 0x60) : opt.palette.color(QPalette::Mid), choisie ? 2 : 1));
        p->setBrush(choisie ? QColor(0xe3, 0xf2, 0xfd) : opt.palette.color(QPalette::Base));
        p->drawRoundedRect(carte, 8, 8);
        const QFontMetrics fm(opt.font);
        const int h = fm.lineSpacing();
        const QRect z = carte.adjusted(12, 6, -12, -6);
        QFont gras = opt.font;
        gras.setBold(true);
        p->setPen(opt.palette.color(QPalette::Text));
        p->setFont(gras);
        // Elided with the metrics of the bold font: those of the normal font would underestimate
        // the width and let a long number be clipped.
        p->drawText(QRect(z.left(), z.top(), z.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(gras).elidedText(i.data(ModeleDocuments::RoleNumero).toString(), Qt::ElideRight, z.width()));
        p->setFont(opt.font);
        const QStringList lignes = {i.data(ModeleDocuments::RoleTiers).toString(),
                                    QStringLiteral("Date: ") + ModeleDocuments::dateAffichee(i.data(ModeleDocuments::RoleDate).toString()),
                                    QStringLiteral("Total: ") + totalTexte(i.data(ModeleDocuments::RoleTotal).toDouble())};
        for (int k = 0; k < lignes.size(); ++k)
            p->drawText(QRect(z.left(), z.top() + (k + 1) * h, z.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
                        fm.elidedText(lignes[k], Qt::ElideRight, z.width()));
        p->restore();
    }
};
}

QString ModeleDocuments::dateAffichee(const QString& brute)
{
    // Only the first ten characters are parsed, so a time after the date does no harm: "2024-03-05
    // 9:7:3" gives "2024-03-05", while "05/03/2024" does not parse and comes back unchanged.
    const QDate d = QDate::fromString(brute.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : brute;
}

QVariant ModeleDocuments::data(const QModelIndex& i, int role) const
{
    // Rows count in the filtered list, not in the full one.
    if (!i.isValid() || i.row() >= _affichees.size()) return {};
    const auto& e = _affichees[i.row()];
    switch (role) {
    case Qt::DisplayRole:
    case RoleNumero:
        return e.numero;
    case RoleTiers:
        return e.tiers;
    case RoleDate:
        return e.date;
    case RoleTotal:
        return e.total;
    // The card is painted by the delegate, so a screen reader gets its whole content as one
    // sentence here.
    case Qt::AccessibleTextRole:
        return e.numero + QStringLiteral(", ") + e.tiers + QStringLiteral(", ") + dateAffichee(e.date) + QStringLiteral(", Total: ") + totalTexte(e.total);
    default:
        return {};
    }
}

// Replaces all the entries and drops any filter. The full list, shown list, keys and places are
// rebuilt inside one reset, because the keys and places are positions in _toutes and must never
// describe an earlier list.
void ModeleDocuments::definir(QList<proforma::EntreeHistorique> toutes)
{
    beginResetModel();
    _toutes = std::move(toutes);
    _affichees = _toutes;
    // With no remembered search, the next filtrer goes through all the entries instead of
    // narrowing a list that is gone.
    _texte.clear();
    _indices.resize(size_t(_toutes.size()));
    // Nothing is filtered yet, so each shown row stands at its own place.
    for (size_t i = 0; i < _indices.size(); ++i) _indices[i] = qsizetype(i);
    // Lower-cased once per load, so that a keystroke only compares.
    _cles.clear();
    _cles.reserve(_toutes.size());
    // The separator keeps a search from matching across two fields: number "12" and name "Dupont"
    // joined directly would be found by "2d".
    for (const auto& e : _toutes) _cles.append((e.numero + QChar(1) + e.tiers + QChar(1) + e.date).toLower());
    endResetModel();
}

// Finds the matching places through the lowered keys, then rebuilds the shown list from them. An
// empty text keeps everything, and the load order is kept in both branches.
void ModeleDocuments::filtrer(const QString& texte)
{
    const QString t = texte.toLower();
    // A text that only grows keeps a subset of the shown entries: only those are searched again.
    const bool parmiAffichees = !_texte.isEmpty() && t.contains(_texte);
    // A separate list, since the narrowing branch still reads _indices while this one fills.
    std::vector<qsizetype> indices;
    const auto garder = [&](qsizetype i) {
        if (t.isEmpty() || _cles[i].contains(t)) indices.push_back(i);
    };
    // After "du", typing "dup" tests only the entries shown for "du"; going back to "d" tests all
    // of them, since entries hidden by "du" may match again.
    if (parmiAffichees) {
        for (qsizetype i : _indices) garder(i);
    } else {
        indices.reserve(size_t(_toutes.size()));
        for (qsizetype i = 0; i < _toutes.size(); ++i) garder(i);
    }
    beginResetModel();
    _texte = t;
    _indices = std::move(indices);
    _affichees.clear();
    _affichees.reserve(qsizetype(_indices.size()));
    for (qsizetype i : _indices) _affichees.append(_toutes[i]);
    endResetModel();
}

// Builds the whole screen but loads nothing: charger is pure virtual and cannot be reached from
// this constructor, so the subclass calls _loadBons in its own.
HistoriqueDocuments::HistoriqueDocuments(const QString& nom, const QString& titre, const QString& indice, const QString& vide,
                                         const QString& erreurChargement, QWidget* parent)
    : QWidget(parent), _erreurChargement(erreurChargement), _modele(new ModeleDocuments(this))
{
    setObjectName(nom);
    setAccessibleName(titre);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreEcran(titre, this);
    barre->ajouterRetour(this);
    racine->addWidget(barre);
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(12, 8, 12, 12);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setPlaceholderText(indice);
    _recherche->setAccessibleName(indice);
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    corps->addWidget(_recherche);
    _pages = new QStackedWidget(this);
    auto* aucun = new QLabel(vide, _pages);
    aucun->setObjectName(QStringLiteral("aucunDocument"));
    aucun->setAlignment(Qt::AlignCenter);
    // The first page added gets index 0 and the list gets index 1; redessiner selects them by
    // these numbers.
    _pages->addWidget(aucun);
    _vue = new QListView(_pages);
    _vue->setObjectName(QStringLiteral("listeDocuments"));
    _vue->setAccessibleName(titre);
    _vue->setModel(_modele);
    // The view does not take ownership of a delegate, hence the view as its parent.
    _vue->setItemDelegate(new CarteHistorique(_vue));
    _vue->setUniformItemSizes(true);
    _vue->setFrameShape(QFrame::NoFrame);
    _vue->setSelectionMode(QAbstractItemView::SingleSelection);
    _vue->setContextMenuPolicy(Qt::CustomContextMenu);
    _pages->addWidget(_vue);
    corps->addWidget(_pages, 1);
    auto* actions = new QHBoxLayout;
    _supprimer = bouton(QStringLiteral("Supprimer"), this, QStringLiteral("supprimer"));
    poserIcone(_supprimer, QStringLiteral("delete"));
    _imprimer = bouton(QStringLiteral("Imprimer"), this, QStringLiteral("imprimer"));
    poserIcone(_imprimer, QStringLiteral("print"));
    for (auto* b : {_supprimer, _imprimer}) {
        b->setMinimumHeight(40);
        actions->addWidget(b, 1);
    }
    corps->addLayout(actions);
    racine->addLayout(corps, 1);

    connect(_recherche, &QLineEdit::textChanged, this, [this] { _filterBons(); });
    connect(_supprimer, &QPushButton::clicked, this, [this] {
        // _deleteBon takes the number by value, so it outlives the entry pointed to here when the
        // deletion reloads the list.
        if (const auto* e = selection()) _deleteBon(e->numero);
    });
    connect(_imprimer, &QPushButton::clicked, this, [this] {
        if (const auto* e = selection()) _redirectToPrintScreen(*e);
    });
    connect(_vue->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { redessiner(); });
    // A model reset clears the selection without emitting selectionChanged, so the buttons would
    // stay enabled with nothing selected if this signal were not followed too.
    connect(_modele, &QAbstractItemModel::modelReset, this, [this] { redessiner(); });
    connect(_vue, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = _vue->indexAt(pos);
        if (!i.isValid()) return;
        // Selects the row under the pointer, so that the menu and the buttons below act on the
        // same document.
        _vue->setCurrentIndex(i);
        // A copy, because popup returns at once and the list may be replaced while the menu is
        // open.
        const proforma::EntreeHistorique e = _modele->affichees().value(i.row());
        auto* m = new QMenu(this);
        m->setObjectName(QStringLiteral("menuDocument"));
        m->setAttribute(Qt::WA_DeleteOnClose);
        connect(m->addAction(QStringLiteral("Supprimer")), &QAction::triggered, this, [this, e] { _deleteBon(e.numero); });
        connect(m->addAction(QStringLiteral("Imprimer")), &QAction::triggered, this, [this, e] { _redirectToPrintScreen(e); });
        m->popup(_vue->viewport()->mapToGlobal(pos));
    });
    redessiner();
}

// Null unless the current row is also selected. The pointer leads into the model's shown list and
// holds only until the next reset.
const proforma::EntreeHistorique* HistoriqueDocuments::selection() const
{
    const QModelIndex i = _vue->currentIndex();
    if (!i.isValid() || !_vue->selectionModel()->isSelected(i) || i.row() >= _modele->affichees().size()) return nullptr;
    return &_modele->affichees()[i.row()];
}

void HistoriqueDocuments::redessiner()
{
    // The empty page serves both a history without documents and a search without matches.
    _pages->setCurrentIndex(_modele->rowCount() == 0 ? 0 : 1);
    const bool choisie = selection() != nullptr;
    _supprimer->setEnabled(choisie);
    _imprimer->setEnabled(choisie);
}

void HistoriqueDocuments::messageRouge(const QString& texte)
{
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, BarreMessage::rouge());
}

// Runs as a task that may end after the screen is closed, so the guarded pointer is tested after
// the wait and before each use of a member. A failure leaves the previous list in place.
QCoro::Task<> HistoriqueDocuments::_loadBons()
{
    QPointer<HistoriqueDocuments> moi(this);
    try {
        auto entrees = co_await charger();
        if (!moi) co_return;
        // The whole list again, whatever the search field holds.
        _modele->definir(std::move(entrees));
    } catch (const SqliteErreur& e) {
        // A database failure is worded by messageEchecBase; other exceptions show their own text
        // after the screen's prefix.
        if (moi) messageRouge(messageEchecBase(e, QStringLiteral("L'historique n'a pas pu être chargé.")));
    } catch (const std::exception& e) {
        if (moi) messageRouge(_erreurChargement + QString::fromUtf8(e.what()));
    }
}

void HistoriqueDocuments::_filterBons() { _modele->filtrer(_recherche->text()); }

void HistoriqueDocuments::_redirectToPrintScreen(const proforma::EntreeHistorique& e)
{
    if (e.numero.isEmpty()) {
        messageRouge(QStringLiteral("Le numéro de facture est vide."));
        return;
    }
    // The reprint screen is created only once a navigator is found, so none is left without an
    // owner.
    if (auto* n = navigateurDe(this)) n->push(ecranReimpression(e));
}
}
