/*
 * Shows a branch's products as cards and builds a pro-forma from them: a tap adds one unit, a
 * dialog changes a line, and the bottom button leads to the preview. ProformaScreen keeps the
 * count, the total and the figures per product; the list model holds the products and the search,
 * and reads those figures by reference when a card is drawn. Online, the reply to a recording
 * updates the figures directly; offline, the local base is written and everything is read again.
 * _occupe lets one recording run at a time, and redessiner() carries the state to the widgets.
 */
#include "proforma/proforma.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "components/theme_provider.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "proforma/appercu_proforma.h"
#include "proforma/historique_proforma.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include "synchronisation/sync_stats_screen.h"
#include "components/registre_ecrans.h"
#include <QAbstractListModel>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

namespace zolt {

namespace pf = proforma;

namespace {
// A missing or empty name becomes "Sans nom", so that a card or a dialog title still has something
// to show.
QString nomProduit(const QVariant& produit)
{
    const QString n = texteOuVide(produit);
    return n.isEmpty() ? QStringLiteral("Sans nom") : n;
}
QString nomProduit(const QVariantMap& p) { return nomProduit(p.value(QStringLiteral("produit"))); }

// A product's identifier: an integer as it is, anything else its text read as an integer.
qint64 idProduit(const QVariant& v, bool* ok)
{
    // Integers skip the text step; anything else, such as the text "42", has to parse whole or ok
    // comes back false. The caller must test ok, since a failed parse also returns 0.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        *ok = true;
        return v.toLongLong();
    }
    return texteOuVide(v).toLongLong(ok);
}

// A value of the product as its card writes it: a real in its short form, a text as it comes.
QString valeurCarte(const QVariant& v)
{
    // A price or stock the product does not carry is written as 0 instead of leaving the label
    // with nothing after it.
    if (!v.isValid() || v.isNull()) return QStringLiteral("0");
    if (v.typeId() == QMetaType::QString) return v.toString();
    return pf::reelCourt(v.toDouble());
}

// Where the card draws its "Modifier" button: at the right, under the price and the stock.
QRect zoneModifier(const QRect& carte) { return QRect(carte.right() - 100, carte.bottom() - 32, 88, 26); }

// Draws a product card straight from the model's roles, with no widget per row. A card whose
// quantity is above zero is active: blue frame, quantity, total and a painted "Modifier" button;
// otherwise it shows the product's detail, if there is one. The button is only paint, so the
// screen's click handler has to find it again by geometry.
class CarteProforma : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override
    {
        // Three text lines plus 48 px for margins and gaps: a line spacing of 16 gives 96. The
        // height depends on the font alone, which the list's uniform item sizes rely on.
        return QSize(260, QFontMetrics(o.font).lineSpacing() * 3 + 48);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& i) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, i);
        const QVariantMap prod = i.data(ProformaScreen::RoleProduit).toMap();
        const auto f = i.data(ProformaScreen::RoleFigures).value<QVariantMap>();
        const double q = f.value(QStringLiteral("q")).toDouble();
        const bool actif = q > 0;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The click handler repeats these margins to locate the button; change them in both
        // places, or the clicks no longer match the drawing.
        const QRect carte = opt.rect.adjusted(6, 4, -6, -4);
        p->setPen(QPen(actif ? QColor(0x00, 0x20, 0x60) : opt.palette.color(QPalette::Mid), actif ? 2 : 1));
        p->setBrush(actif ? QColor(0xe3, 0xf2, 0xfd) : opt.palette.color(QPalette::Base));
        p->drawRoundedRect(carte, 8, 8);
        const QFontMetrics fm(opt.font);
        const int h = fm.lineSpacing();
        const QRect zone = carte.adjusted(12, 8, -12, -8);
        const QString prix = QStringLiteral("Prix : ") + valeurCarte(prod.value(QStringLiteral("pv")));
        const QString stock = QStringLiteral("Stock : ") + valeurCarte(prod.value(QStringLiteral("qte")));
        // Price and stock share the width of the wider one plus 16 px, so both align and the left
        // column knows how much room remains.
        const int droite = qMax(fm.horizontalAdvance(prix), fm.horizontalAdvance(stock)) + 16;
        QFont gras = opt.font;
        gras.setBold(true);
        p->setFont(gras);
        p->setPen(opt.palette.color(QPalette::Text));
        // Reserving at least 110 px keeps the left texts clear of the "Modifier" button, which
        // starts 100 px from the card's right edge, even when price and stock are short.
        const QRect gauche = zone.adjusted(0, 0, -qMax(droite, 110), 0);
        // Measured with the bold metrics because the name is drawn in bold; the plain ones could
        // cut it in the wrong place.
        p->drawText(QRect(gauche.left(), zone.top(), gauche.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(gras).elidedText(nomProduit(prod), Qt::ElideRight, gauche.width()));
        p->setFont(opt.font);
        if (actif) {
            p->drawText(QRect(gauche.left(), zone.top() + h + 4, gauche.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
                        QStringLiteral("🛒 Qté : ") + pf::quantiteCourte(q));
            p->drawText(QRect(gauche.left(), zone.top() + 2 * h + 8, gauche.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
                        QStringLiteral("Total : ") + ProformaScreen::montant(f.value(QStringLiteral("m")).toDouble()));
        } else {
            const QString nature = f.value(QStringLiteral("n")).toString();
            // A detail stored as the word "null" counts as no detail and is not printed.
            if (!nature.isEmpty() && nature != QLatin1String("null")) {
                QFont petit = opt.font;
                petit.setPointSizeF(petit.pointSizeF() * 0.85);
                p->setFont(petit);
                p->setPen(opt.palette.color(QPalette::PlaceholderText));
                p->drawText(QRect(gauche.left(), zone.top() + h + 4, gauche.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
                            QFontMetrics(petit).elidedText(nature, Qt::ElideRight, gauche.width()));
                // The normal font and colour come back here because price and stock are drawn next
                // with whatever the painter holds.
                p->setFont(opt.font);
                p->setPen(opt.palette.color(QPalette::Text));
            }
        }
        p->drawText(QRect(zone.right() - droite, zone.top(), droite, h), Qt::AlignRight | Qt::AlignVCenter, prix);
        p->drawText(QRect(zone.right() - droite, zone.top() + h + 4, droite, h), Qt::AlignRight | Qt::AlignVCenter, stock);
        if (actif) {
            const QRect b = zoneModifier(carte);
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0x00, 0x20, 0x60));
            p->drawRoundedRect(b, 5, 5);
            p->setPen(Qt::white);
            p->drawText(b, Qt::AlignCenter, QStringLiteral("Modifier"));
        }
        p->restore();
    }
};

// A field of the line editor: the value it opened with while it still shows it (a discount per
// unit may carry more than cents), else what the reader accepts, never negative, empty 0.
nombres::Saisie lireChampProforma(const QLineEdit* champ, double initiale, bool quantite)
{
    // Comparing the texts tells an untouched field. A line discount of 10 for 3 units opens as
    // 3.333… per unit, and returning initiale keeps the digits that a two-decimal amount could not
    // hold.
    if (champ->text() == pf::reelCourt(initiale)) return {true, initiale, {}};
    return nombres::lireSaisie(champ->text(), {.decimales = quantite ? 3 : 2, .videVautZero = true, .montant = !quantite});
}
}

// The branch's products as the builder shows them: those whose name or barcode holds the search
// text, letter case aside, in the list's order. The texts are lowered once per load, so that a
// keystroke only compares; the figures are read from the screen's statistics when drawn.
class ModeleProduitsProforma : public QAbstractListModel {
public:
    ModeleProduitsProforma(const QHash<qint64, pf::Figures>& stats, QObject* parent) : QAbstractListModel(parent), _stats(stats) {}
    // Zero under a valid parent keeps this a flat list, as Qt expects of list models.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_montres.size()); }
    int nombreTotal() const { return int(_tous.size()); }

    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || size_t(i.row()) >= _montres.size()) return {};
        // The row leads to a product in two steps: with _montres holding 2 and 5, row 1 is the
        // product at position 5 of _tous.
        const Produit& p = _tous[size_t(_montres[size_t(i.row())])];
        switch (role) {
        case Qt::DisplayRole:
            return nomProduit(p.valeurs.produit);
        case ProformaScreen::RoleProduit:
            return p.valeurs.enMap();
        case ProformaScreen::RoleId:
            return p.id;
        case ProformaScreen::RoleFigures: {
            // A product without a recorded line is not in the hash; value() then gives a default
            // Figures and inserts nothing.
            const pf::Figures f = _stats.value(p.id);
            // The detail recorded on the line wins over the product's own. The short keys are the
            // ones CarteProforma::paint() reads.
            return QVariantMap{{"q", f.totalCount}, {"m", f.totalMontant}, {"n", f.nature.isEmpty() ? texteOuVide(p.valeurs.nature) : f.nature}};
        }
        // The card is painted by hand, so assistive tools learn the quantity and the total from
        // this text.
        case Qt::AccessibleTextRole: {
            const pf::Figures f = _stats.value(p.id);
            QString t = nomProduit(p.valeurs.produit);
            if (f.totalCount > 0)
                t += QStringLiteral(", Qté : ") + pf::quantiteCourte(f.totalCount) + QStringLiteral(", Total : ") + ProformaScreen::montant(f.totalMontant);
            return t;
        }
        default:
            return {};
        }
    }

    // A new load. The same products in the same order (a reload after a recording) keep the
    // view where it stands: only their drawing is renewed.
    void definir(const QList<pf::ProduitListe>& produits)
    {
        // The new list is built aside because the previous one is still needed for the comparisons
        // below.
        std::vector<Produit> tous;
        tous.reserve(size_t(produits.size()));
        for (const auto& v : produits) {
            bool ok = false;
            const qint64 id = idProduit(v.id, &ok);
            const QString nom = texteOuVide(v.produit), code = texteOuVide(v.barcode);
            // A product unchanged at its place keeps its lowered texts.
            const size_t k = tous.size();
            // The same position in the previous list is compared by its original texts; when they
            // match, the lowered strings are shared and two toLower() calls are saved. An
            // unreadable identifier counts as -1 on both sides.
            if (k < _tous.size() && _tous[k].id == (ok ? id : -1) && texteOuVide(_tous[k].valeurs.produit) == nom &&
                texteOuVide(_tous[k].valeurs.barcode) == code)
                tous.push_back({v, _tous[k].id, _tous[k].nom, _tous[k].code});
            else
                tous.push_back({v, ok ? id : -1, nom.toLower(), code.toLower()});
        }
        bool memes = tous.size() == _tous.size();
        // Identifier, name and barcode decide, since the filter and the row order rest on them. A
        // new price or stock alone does not reset the view.
        for (size_t k = 0; memes && k < tous.size(); ++k) memes = tous[k].id == _tous[k].id && tous[k].nom == _tous[k].nom && tous[k].code == _tous[k].code;
        if (memes) {
            // The values are still replaced, as price, stock or detail may have changed. _montres
            // stays valid because its positions point at the same products.
            _tous = std::move(tous);
            figuresChangees();
            return;
        }
        beginResetModel();
        _tous = std::move(tous);
        // The positions in _montres belong to the previous list, so the current search runs again
        // over the whole new one.
        _montres = retenir(_texte, false);
        endResetModel();
    }

    void filtrer(const QString& texte)
    {
        const QString t = texte.toLower();
        // A change of case alone, "Caf" to "caf", stops here and spares the view a reset, which
        // would drop its selection.
        if (t == _texte) return;
        // A text that only grows keeps a subset of what is shown: only that is searched again.
        std::vector<int> montres = retenir(t, !_texte.isEmpty() && t.contains(_texte));
        // Replaced only now, because the choice above needed the previous search. Going from "ca"
        // to "caf" searches the rows on show; going back to "ca" starts again from all products.
        _texte = t;
        beginResetModel();
        _montres = std::move(montres);
        endResetModel();
    }

    void figuresChangees()
    {
        // No role is named, so the view takes everything about these rows as changed. An empty
        // list is left out, as its last row would be -1.
        if (!_montres.empty()) emit dataChanged(index(0), index(int(_montres.size()) - 1));
    }

private:
    // A product with its search texts worked out in advance; id stays -1 when the identifier
    // cannot be read as an integer.
    struct Produit {
        pf::ProduitListe valeurs;
        qint64 id = -1;
        QString nom;    // lowered
        QString code;   // lowered
    };

    // Returns positions in _tous. Both branches go through them in ascending order, so a filtered
    // list keeps the order of the full one. An empty text keeps every product.
    std::vector<int> retenir(const QString& t, bool parmiMontres) const
    {
        std::vector<int> r;
        const auto garder = [&](int k) {
            const Produit& p = _tous[size_t(k)];
            if (t.isEmpty() || p.nom.contains(t) || p.code.contains(t)) r.push_back(k);
        };
        if (parmiMontres) {
            for (int k : _montres) garder(k);
        } else {
            r.reserve(_tous.size());
            for (int k = 0; k < int(_tous.size()); ++k) garder(k);
        }
        return r;
    }

    // The screen owns this hash and changes it without any signal, so figuresChangees() must
    // follow a change; redessiner() calls it.
    const QHash<qint64, pf::Figures>& _stats;
    std::vector<Produit> _tous;
    // Positions in _tous, one per row on show. They go stale as soon as products move in _tous, so
    // both are replaced inside the same model reset.
    std::vector<int> _montres;
    QString _texte;
};

ProformaScreen::ProformaScreen(QWidget* parent) : QWidget(parent), _produits(new ModeleProduitsProforma(_stats, this))
{
    setObjectName(QStringLiteral("ProformaScreen"));
    setAccessibleName(QStringLiteral("Pro forma"));
    // Has to come before the connection below, since it creates _recherche.
    construire();
    connect(_recherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _produits->filtrer(t);
        // The search may leave no row, or bring rows back, and redessiner() is what switches
        // between the list and the message.
        redessiner();
    });
    // Nobody awaits this coroutine: the constructor returns when it first suspends, and the
    // loading goes on from the event loop.
    _init();
}

QAbstractItemModel* ProformaScreen::affiches() const { return _produits; }

void ProformaScreen::construire()
{
    auto* racine = new QVBoxLayout(this);
    auto* barre = new QHBoxLayout;
    auto* retour = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retour, &QToolButton::clicked, this, [this] {
        allerAccueil(this);
    });
    barre->addWidget(retour);
    auto* titres = new QVBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Pro forma"), this);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    _sousTitre = new QLabel(this);
    _sousTitre->setObjectName(QStringLiteral("sousTitre"));
    _sousTitre->setStyleSheet(QStringLiteral("color:grey;font-size:12px;"));
    titres->addWidget(titre);
    titres->addWidget(_sousTitre);
    barre->addLayout(titres, 1);
    barre->addWidget(new Logo(28, this));
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuProforma"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    ouvrirMenuAuClic(menuBtn);
    auto* menu = new QMenu(menuBtn);
    menu->setObjectName(QStringLiteral("menuActions"));
    // Takes a function instead of a screen, so that each click builds a fresh screen, and only
    // once a navigator is there to receive it.
    const auto entree = [&](const QString& texte, const QString& nom, std::function<QWidget*()> ecran) {
        QAction* a = menu->addAction(texte);
        a->setObjectName(nom);
        connect(a, &QAction::triggered, this, [this, ecran = std::move(ecran)] {
            if (auto* n = navigateurDe(this)) n->push(ecran());
        });
    };
    entree(QStringLiteral("Importer les Factures proforma"), QStringLiteral("importerProformas"), [] { return new SyncStatsScreen(1); });
    entree(QStringLiteral("Exporter les Factures proforma"), QStringLiteral("exporterProformas"), [] { return new SyncStatsScreen(0); });
    entree(QStringLiteral("Historique des factures Pro Forma"), QStringLiteral("historiqueProformas"), [] { return new HistoriqueProformaScreen; });
    menuBtn->setMenu(menu);
    barre->addWidget(menuBtn);
    racine->addLayout(barre);

    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un produit..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un produit"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    QAction* scanner = actionChamp(_recherche, icone(QStringLiteral("qr_code_scanner")), BordChamp::Fin, QStringLiteral("Scanner un code-barres"));
    scanner->setObjectName(QStringLiteral("scanner"));
    // A wedge scanner types into the focused field: the icon gives it the focus, text selected.
    connect(scanner, &QAction::triggered, this, [this] {
        _recherche->setFocus();
        _recherche->selectAll();
    });
    racine->addWidget(_recherche);

    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("pages"));
    // This page must stay the first one added: redessiner() selects it by index 0 and the other
    // two by pointer.
    auto* chargement = new QWidget(_pages);
    chargement->setObjectName(QStringLiteral("chargement"));
    (new QVBoxLayout(chargement))->addWidget(indicateurChargement(chargement), 0, Qt::AlignCenter);
    _pages->addWidget(chargement);
    _vide = new QLabel(_pages);
    _vide->setObjectName(QStringLiteral("aucunProduit"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setWordWrap(true);
    _pages->addWidget(_vide);
    _liste = new QListView(_pages);
    _liste->setObjectName(QStringLiteral("listeProduits"));
    _liste->setAccessibleName(QStringLiteral("Produits"));
    _liste->setModel(_produits);
    // setItemDelegate() does not take ownership, so the list is passed as parent to have the
    // delegate deleted with it.
    _liste->setItemDelegate(new CarteProforma(_liste));
    _liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view measures one row and uses its height for the rest, which spares long lists a pass
    // over all rows. It holds because sizeHint() ignores the row.
    _liste->setUniformItemSizes(true);
    _liste->setFrameShape(QFrame::NoFrame);
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_liste, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = _liste->indexAt(pos);
        if (!i.isValid()) return;
        auto* m = new QMenu(this);
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->setObjectName(QStringLiteral("menuCarte"));
        QAction* a = m->addAction(QStringLiteral("Modifier"));
        // The product is copied now: popup() returns at once, and the list may be filtered or
        // reloaded before the entry is chosen.
        const QVariantMap produit = i.data(RoleProduit).toMap();
        connect(a, &QAction::triggered, this, [this, produit] { _showModifyModal(produit); });
        m->popup(_liste->viewport()->mapToGlobal(pos));
    });
    connect(_liste, &QListView::clicked, this, [this](const QModelIndex& i) {
        const QVariantMap produit = i.data(RoleProduit).toMap();
        // The clicked signal carries no position, so the cursor's is taken and brought to viewport
        // coordinates, the ones visualRect() uses.
        const QPoint pos = _liste->viewport()->mapFromGlobal(QCursor::pos());
        // The quantity test mirrors the card's active state: without it, a tap in the bottom right
        // corner of an inactive card would open the dialog instead of adding the product.
        const bool surModifier = _statsFor(i.data(RoleId).toLongLong()).totalCount > 0 && zoneModifier(_liste->visualRect(i).adjusted(6, 4, -6, -4)).contains(pos);
        if (surModifier) {
            _showModifyModal(produit);
            return;
        }
        // Tested after the button, so the dialog can still be opened during a recording; its own
        // "Modifier" handler tests _occupe again.
        if (_occupe) return;
        _enregistrerVente(produit);
    });
    // Enter on a card records it as a tap would.
    connect(_liste, &QListView::activated, this, [this](const QModelIndex& i) {
        // Depending on the platform, Qt emits activated for mouse clicks as well as for Enter.
        // Leaving out the case where the pointer is over the list avoids recording one click
        // twice, here and in the handler above.
        if (!_occupe && QApplication::keyboardModifiers() == Qt::NoModifier && !_liste->underMouse()) _enregistrerVente(i.data(RoleProduit).toMap());
    });
    _pages->addWidget(_liste);
    racine->addWidget(_pages, 1);
    _voile = indicateurChargement(_liste);
    _voile->setObjectName(QStringLiteral("occupe"));
    _voile->hide();

    _valider = new QPushButton(this);
    _valider->setObjectName(QStringLiteral("valider"));
    _valider->setMinimumHeight(44);
    _valider->setStyleSheet(styleBoutonPrincipal());
    connect(_valider, &QPushButton::clicked, this, [this] { valider(); });
    racine->addWidget(_valider);
    redessiner();
}

void ProformaScreen::messageErreur(const QString& texte)
{
    // A recording may end after the user has moved to another screen; the message is then dropped.
    if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, texte, BarreMessage::rouge(), 6000);
}

// Works everything out from the fields, so it can follow any change of state. A coroutine must
// first check that the screen still exists.
void ProformaScreen::redessiner()
{
    _sousTitre->setText(QString::number(_count) + QStringLiteral(" article·s"));
    _valider->setText(QStringLiteral("Valider Total : ") + montant(_total));
    _valider->setAccessibleName(_valider->text());
    _produits->figuresChangees();
    // The loading page serves while there is nothing to show; once products are in, a reload
    // leaves them on view.
    if (_chargement && _produits->nombreTotal() == 0) {
        _pages->setCurrentIndex(0);
    } else if (_produits->rowCount() == 0) {
        // No product at all means the load brought none, so the message gives the mode and the
        // scope that were used. Products loaded but no row means that the search excluded them.
        _vide->setText(_produits->nombreTotal() == 0
                           ? QStringLiteral("Aucun produit trouvé.\n(mode: ") + (_p.enLigne ? QStringLiteral("serveur") : QStringLiteral("local")) +
                                 QStringLiteral(" · idm: ") + _p.idm + QStringLiteral(" · suc: ") + _p.idsuc + QLatin1Char(')')
                           : QStringLiteral("Aucun produit ne correspond à votre recherche."));
        _pages->setCurrentWidget(_vide);
    } else {
        _pages->setCurrentWidget(_liste);
    }
    _voile->setVisible(_occupe);
    if (_occupe) {
        // The indicator is in no layout, so it takes the list's size each time it is shown, and is
        // raised to stay above the viewport.
        _voile->setGeometry(_liste->rect());
        _voile->raise();
    }
    _liste->viewport()->update();
}

QCoro::Task<> ProformaScreen::_init()
{
    // The screen can be deleted while a co_await is pending. This guard lives in the coroutine and
    // turns null in that case, so it is tested before members are used again. The other coroutines
    // here follow the same rule.
    QPointer<ProformaScreen> moi(this);
    _p = pf::Portee::courante();
    journal(QStringLiteral("🟦 PROFORMA _init -> internet_only=") + (_p.enLigne ? QStringLiteral("oui") : PreferencesService::instance().init().texte(QStringLiteral("internet_only"), QStringLiteral("non"))) +
            QStringLiteral(" idm=") + _p.idm + QStringLiteral(" idsuc=") + _p.idsuc);
    if (!_p.enLigne) {
        // A base that fails to open is logged and the load goes on; the local reads that follow
        // catch and log their own errors.
        try {
            co_await bdd().init();
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
        }
        if (!moi) co_return;
        pf::checkAnddproforma();
    }
    co_await _initializeDatabase();
}

// Runs the loads one after another and tests the guard between them; it also serves as the full
// reload after an offline recording. A failed load logs and returns, so _chargement still ends and
// an empty list gets its message instead of an endless indicator.
QCoro::Task<> ProformaScreen::_initializeDatabase()
{
    QPointer<ProformaScreen> moi(this);
    co_await _getSalesCount();
    if (!moi) co_return;
    co_await fetchProduits();
    if (!moi) co_return;
    co_await _loadTotalVentes();
    if (!moi) co_return;
    _chargement = false;
    redessiner();
}

QCoro::Task<> ProformaScreen::_getSalesCount()
{
    QPointer<ProformaScreen> moi(this);
    try {
        if (_p.enLigne) {
            const QString action = QStringLiteral("get_proforma_count");
            const ChampsFormulaire champs = champsDe("idm", _p.idm, "id_suc", _p.idsuc);
            const QJsonObject o = co_await pf::appelerApi(action, champs);
            if (!moi) co_return;
            _count = int(pf::nombre(o.value(QStringLiteral("count"))));
        } else if (_p.id.isEmpty()) {
            // Without a user identifier the local count is not attempted, and _count keeps its
            // value.
            journal(QStringLiteral("⚠️ L'identifiant de l'utilisateur est absent des préférences"));
        } else {
            _count = pf::local::compter(_p);
        }
    } catch (const std::exception& e) {
        // The last known count stays on screen. No member is used here, because a failed call may
        // resume after the screen is gone.
        journal(QStringLiteral("Erreur lors du comptage des ventes : ") + QString::fromUtf8(e.what()));
    }
    if (moi) redessiner();
}

QCoro::Task<> ProformaScreen::fetchProduits()
{
    QPointer<ProformaScreen> moi(this);
    auto& prefs = PreferencesService::instance().init();
    if (!prefs.contient(QStringLiteral("idm")) || !prefs.contient(QStringLiteral("idsuc"))) {
        // With either key absent, the list is left as it stands and nothing is requested.
        journal(QStringLiteral("⚠️ idm ou idsuc manquant dans les préférences"));
        co_return;
    }
    QList<pf::ProduitListe> produits;
    try {
        if (_p.enLigne) {
            const QString action = QStringLiteral("get_produits");
            // One page of 100000 stands for the whole list, as the search works in memory on what
            // was loaded.
            const ChampsFormulaire champs = champsDe("idm", _p.idm, "id_suc", _p.idsuc, "page", "0", "pageSize", "100000");
            const QJsonObject o = co_await pf::appelerApi(action, champs);
            // A reply whose "liste" is true is read as holding no product, and the list then
            // becomes empty.
            if (!o.value(QStringLiteral("liste")).toBool())
                for (const auto& v : o.value(QStringLiteral("data")).toArray()) produits << pf::ProduitListe::depuis(v.toObject().toVariantMap());
        } else {
            produits = pf::local::produits(_p);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("🟥 PROFORMA fetchProduits ERREUR: ") + QString::fromUtf8(e.what()));
        // Leaving before definir() keeps the products already on show when a reload fails.
        co_return;
    }
    if (!moi) co_return;
    journal(QStringLiteral("🟦 PROFORMA fetchProduits -> mode=") + (_p.enLigne ? QStringLiteral("oui") : QStringLiteral("non")) +
            QStringLiteral(" results=") + QString::number(produits.size()));
    _produits->definir(produits);
    QList<qint64> ids;
    ids.reserve(produits.size());
    for (const auto& p : produits) {
        bool ok = false;
        const qint64 id = idProduit(p.id, &ok);
        // A product with an unreadable identifier stays in the list, but its figures are not asked
        // for.
        if (ok) ids << id;
    }
    // Names and prices appear here, before the wait for the figures.
    redessiner();
    co_await _loadProformaStatsForIds(ids);
}

QCoro::Task<> ProformaScreen::_loadProformaStatsForIds(QList<qint64> ids)
{
    if (ids.isEmpty()) co_return;
    QPointer<ProformaScreen> moi(this);
    try {
        // Collected aside, so that a failed read leaves _stats as it was.
        QHash<qint64, pf::Figures> recus;
        if (_p.enLigne) {
            QStringList t;
            // Identifiers 12 and 40 are sent as "12,40". The offline read takes the whole scope
            // instead and does not use ids.
            for (qint64 i : ids) t << QString::number(i);
            const QString action = QStringLiteral("get_proforma_stats_batch");
            const ChampsFormulaire champs = champsDe("idm", _p.idm, "id_suc", _p.idsuc, "ids", t.join(QLatin1Char(',')));
            const QJsonObject o = co_await pf::appelerApi(action, champs);
            for (const auto& v : o.value(QStringLiteral("data")).toArray()) {
                const QJsonObject e = v.toObject();
                bool ok = false;
                const qint64 id = texteOuVide(e.value(QStringLiteral("id_produit")).toVariant()).toLongLong(&ok);
                if (!ok) continue;
                recus.insert(id, {pf::nombre(e.value(QStringLiteral("totalCount"))), pf::nombre(e.value(QStringLiteral("remise"))),
                                  pf::nombre(e.value(QStringLiteral("totalMontant"))), texteOuVide(e.value(QStringLiteral("nature")).toVariant())});
            }
        } else {
            recus = pf::local::figures(_p);
        }
        if (!moi) co_return;
        // The offline read is not limited to ids, so it replaces the previous figures; a product
        // whose line is gone would otherwise keep its quantity. An online reply is merged into
        // what is there.
        if (!_p.enLigne) _stats.clear();
        for (auto it = recus.cbegin(); it != recus.cend(); ++it) _stats.insert(it.key(), it.value());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _loadProformaStatsForIds: ") + QString::fromUtf8(e.what()));
    }
    if (moi) redessiner();
}

// Follows the count's pattern: only a successful read replaces the amount, and a failure leaves
// the previous one on the button.
QCoro::Task<> ProformaScreen::_loadTotalVentes()
{
    QPointer<ProformaScreen> moi(this);
    try {
        if (_p.enLigne) {
            const QString action = QStringLiteral("get_proforma_total");
            const ChampsFormulaire champs = champsDe("idm", _p.idm, "id_suc", _p.idsuc);
            const QJsonObject o = co_await pf::appelerApi(action, champs);
            if (!moi) co_return;
            _total = pf::nombre(o.value(QStringLiteral("total")));
        } else {
            _total = pf::local::total(_p);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur loadTotalVentes: ") + QString::fromUtf8(e.what()));
    }
    if (moi) redessiner();
}

// Takes the new state from the reply to a recording, which spares the reload done offline. Figures
// and count keep their value when the reply gives none; the total is taken in every case.
void ProformaScreen::appliquerResultat(qint64 id, const QJsonObject& reponse, const QString& nature)
{
    const pf::ResultatAction r = pf::lireResultat(reponse, nature);
    if (r.figures) _stats.insert(id, *r.figures);
    if (r.count) _count = *r.count;
    _total = r.total;
    redessiner();
}

// The product comes by value because the coroutine goes on after the click handler, and its map,
// are gone.
QCoro::Task<> ProformaScreen::_enregistrerVente(QVariantMap produit)
{
    // One recording at a time: a tap during another one is dropped.
    if (_occupe) co_return;
    QPointer<ProformaScreen> moi(this);
    _occupe = true;
    redessiner();
    pf::Portee p = pf::Portee::courante();
    // The user is read anew for each recording, but the mode stays the one the screen loaded with,
    // so a line is not written on one side and the list read from the other.
    p.enLigne = _p.enLigne;
    const QString nomUtilisateur = p.nom.isEmpty() ? QStringLiteral("no") : p.nom;
    const QString emailUtilisateur = p.email.isEmpty() ? QStringLiteral("no") : p.email;
    const QString idUtilisateur = p.idOuNo();
    // A new key for each recording, sent as "iu"; the offline branch makes no use of it.
    const QString cle = pf::nouvelleCle();
    const QString nature = texteOuVide(produit.value(QStringLiteral("nature")));
    QString erreur;
    try {
        bool ok = false;
        const qint64 id = texteOuVide(produit.value(QStringLiteral("id"))).toLongLong(&ok);
        // Caught below like other failures, so an unreadable identifier ends as a message and
        // _occupe is released.
        if (!ok) throw std::runtime_error("identifiant de produit invalide");
        if (p.enLigne) {
            const QString action = QStringLiteral("add_proforma");
            const QString idTexte = QString::number(id);
            // A tap adds one unit, hence the "qte_delta" of 1. Note that "id_user" carries the
            // email, while the user's identifier, or its fallback, goes into "facture".
            const ChampsFormulaire champs = champsDe("idm", _p.idm, "id_suc", _p.idsuc, "id_produit", idTexte, "qte_delta", "1", "facture", idUtilisateur,
                                                     "user", nomUtilisateur, "id_user", emailUtilisateur, "iu", cle);
            const QJsonObject o = co_await pf::appelerApi(action, champs);
            if (moi) appliquerResultat(id, o, nature);
        } else {
            pf::local::ajouter(p, produit);
            // Awaited before _occupe is cleared, so taps are dropped until the new figures are in.
            if (moi) co_await _initializeDatabase();
        }
    } catch (const SqliteErreur& e) {
        // Base failures get their own wording, which says what was not saved. The text is kept in
        // erreur and shown only after the check that the screen still exists.
        erreur = messageEchecBase(e, QStringLiteral("Le produit n'a pas été ajouté à la proforma."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) messageErreur(erreur);
    // Success and failure both come through here; a path that left _occupe set would block every
    // later recording.
    _occupe = false;
    redessiner();
    jouerSon(this, QStringLiteral("audio/click.mp3"));
}

// Passes the dialog's values on as they stand: remise is per unit and is not multiplied by the
// quantity here, online or offline.
QCoro::Task<> ProformaScreen::enregistrerVente2(qint64 idProduit, QString nom, double qte, double remise, double pv, QString nature)
{
    if (_occupe) co_return;
    QPointer<ProformaScreen> moi(this);
    _occupe = true;
    redessiner();
    pf::Portee p = pf::Portee::courante();
    p.enLigne = _p.enLigne;
    const QString action = QStringLiteral("update_proforma");
    const ChampsFormulaire champs = champsDe("idm", _p.idm, "id_suc", _p.idsuc, "produit_id", QString::number(idProduit), "new_qte", pf::reelCourt(qte),
                                             "new_remise", pf::reelCourt(remise), "new_pv", pf::reelCourt(pv), "produit", nom, "nature", nature, "facture",
                                             p.idOuNo(), "user", p.nom.isEmpty() ? QStringLiteral("no") : p.nom, "id_user",
                                             p.email.isEmpty() ? QStringLiteral("no") : p.email);
    QString erreur;
    try {
        if (p.enLigne) {
            const QJsonObject o = co_await pf::appelerApi(action, champs);
            if (moi) appliquerResultat(idProduit, o, nature);
        } else if (!pf::local::modifier(p, idProduit, nom, qte, remise, pv, nature)) {
            // A false result is an ordinary answer, not an exception: it is reported at once, and
            // nothing is reloaded.
            if (moi) messageErreur(QStringLiteral("Produit non trouvé."));
        } else if (moi) {
            co_await _initializeDatabase();
        }
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("La ligne de la proforma n'a pas été modifiée."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) messageErreur(erreur);
    _occupe = false;
    redessiner();
}

// Builds and opens the dialog without waiting for it; the outcome comes through the handler of
// "Modifier". The dialog deletes itself when closed, so a caller must not keep the returned
// pointer beyond that.
QDialog* ProformaScreen::_showModifyModal(const QVariantMap& produit)
{
    jouerSon(this, QStringLiteral("audio/tap.mp3"));
    bool ok = false;
    const qint64 id = texteOuVide(produit.value(QStringLiteral("id"))).toLongLong(&ok);
    const pf::Figures f = _statsFor(ok ? id : -1);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueModifier"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(nomProduit(produit));
    d->setModal(true);
    auto* v = new QVBoxLayout(d);
    auto* titre = new QLabel(nomProduit(produit), d);
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    titre->setWordWrap(true);
    v->addWidget(titre);
    auto* defile = new QScrollArea(d);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget(defile);
    auto* form = new QFormLayout(corps);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    // Adds a labelled field and returns it. nombre only suggests a keyboard to the input method:
    // letters can still be typed, and are judged when "Modifier" is pressed.
    const auto champ = [&](const QString& libelle, const QString& nom, const QString& valeur, bool nombre) {
        auto* e = new QLineEdit(valeur, corps);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        if (nombre) e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto* l = new QLabel(libelle, corps);
        l->setBuddy(e);
        form->addRow(l, e);
        return e;
    };
    // The discount is typed per unit: the line's discount is shown divided by its quantity.
    const double remiseUnitaire = f.totalCount > 0 ? f.remise / f.totalCount : 0;
    const double prixInitial = pf::nombre(produit.value(QStringLiteral("pv")));
    auto* nom = champ(QStringLiteral("Produit / Service"), QStringLiteral("champProduit"), nomProduit(produit), false);
    auto* qte = champ(QStringLiteral("Quantité"), QStringLiteral("champQuantite"), pf::reelCourt(f.totalCount), true);
    // A line with a discount of 15 for 3 units opens with 5 here; a product without a quantity
    // opens with 0.
    auto* remise = champ(QStringLiteral("Remise"), QStringLiteral("champRemise"), pf::reelCourt(remiseUnitaire), true);
    auto* pv = champ(QStringLiteral("Prix de vente"), QStringLiteral("champPrix"), pf::reelCourt(prixInitial), true);
    // The price can be typed only when the preference is exactly "oui"; a missing one counts as
    // "no". A read-only field is still read on saving and gives back prixInitial unchanged.
    pv->setReadOnly(PreferencesService::instance().init().texte(QStringLiteral("modifier_vente"), QStringLiteral("no")) != QLatin1String("oui"));
    const QString detail = f.nature.isEmpty() ? texteOuVide(produit.value(QStringLiteral("nature"))) : f.nature;
    auto* nature = champ(QStringLiteral("Détail supplémentaire"), QStringLiteral("champDetail"), detail, false);
    defile->setWidget(corps);
    v->addWidget(defile, 1);
    auto* boutons = new QDialogButtonBox(d);
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("annuler"));
    auto* modifier = boutons->addButton(QStringLiteral("Modifier"), QDialogButtonBox::AcceptRole);
    modifier->setObjectName(QStringLiteral("modifier"));
    v->addWidget(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<QDialog> garde(d);
    QPointer<ProformaScreen> moi(this);
    const double qteInitiale = f.totalCount;
    // The captures are copies. The field pointers belong to d, which is also the connection's
    // context, so the handler cannot run once they are deleted; moi covers the screen separately.
    connect(modifier, &QPushButton::clicked, d, [=] {
        if (!moi || moi->_occupe) return;
        // A quantity to the thousandth, money to the cent: a typing slip keeps the dialog open.
        const nombres::Saisie lq = lireChampProforma(qte, qteInitiale, true);
        const nombres::Saisie lr = lireChampProforma(remise, remiseUnitaire, false);
        const nombres::Saisie lp = lireChampProforma(pv, prixInitial, false);
        // The first refused field, in the form's order, gives the message; the others show up on
        // the next try.
        const QString refus = !lq ? QStringLiteral("Quantité : ") + lq.erreur
                            : !lr ? QStringLiteral("Remise : ") + lr.erreur
                            : !lp ? QStringLiteral("Prix de vente : ") + lp.erreur
                                  : QString();
        if (!refus.isEmpty()) {
            moi->messageErreur(refus);
            return;
        }
        // The button is not enabled again, so a second click during the recording cannot send the
        // same change twice.
        modifier->setEnabled(false);
        // The lambda captures nothing and gets copies as parameters on purpose: parameters are
        // kept in the coroutine's frame, while captures would live in this temporary lambda,
        // destroyed at the end of the statement while the recording is still suspended.
        [](QPointer<ProformaScreen> ecran, QPointer<QDialog> dialogue, qint64 id, QString n, double q, double r, double p, QString x) -> QCoro::Task<> {
            if (ecran) co_await ecran->enregistrerVente2(id, n, q, r, p, x);
            // The dialog may have been cancelled during the recording; the guard is then null and
            // there is nothing left to close.
            if (dialogue) dialogue->accept();
        }(moi, garde, id, nom->text(), lq.valeur, lr.valeur, lp.valeur, nature->text());
    });
    // The height is 520 at most and stays 40 px below the window's: a window 400 px high gives
    // 360, and the fields scroll inside.
    d->resize(420, qMin(520, window()->height() - 40));
    d->open();
    return d;
}

void ProformaScreen::valider()
{
    if (!_p.enLigne) {
        try {
            // Runs before the preview is created, so that the preview is built after this step. A
            // failure is logged and does not keep the preview from opening.
            pf::local::retirerZeros(pf::Portee::courante());
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
        }
    }
    if (auto* n = navigateurDe(this)) n->push(new AppercuProformaVentes);
}
}
