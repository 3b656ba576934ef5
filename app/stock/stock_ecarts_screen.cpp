/*
 * Shows the products whose quantity on this device differs from the server's, and carries out the
 * user's decision about them. The rows come from StockReconciliationService through _charger, and
 * afficher turns them into checkable items drawn by DelegueEcart. Ticking a row feeds _selection,
 * which cibles turns into the barcodes handed to an action. The decisions follow one path: read
 * the targets, ask for confirmation, set _occupe, call the service, reload the list, then clear
 * _occupe. They are coroutines, so each holds a QPointer to the screen and tests it after a wait
 * before touching members again. A separate function offers this screen from the home page.
 */
#include "stock/stock_ecarts_screen.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/stock_reconciliation_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include "synchronisation/sync_stats_screen.h"
#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
// The synchronisation screen's stock card opens this screen.
const bool ecartsOuvrables = (SyncStatsScreen::setFabriqueEcartsStock([] { return new StockEcartsScreen; }), true);

const QColor orangeEcart(0xef, 0x6c, 0x00);
// Held in memory only, so it lasts as long as the process. It is set just before the question is
// shown, and reinitialiserPropositionEcartsStock clears it.
bool propositionFaite = false;

// One gap: the check box, the product's name on at most two lines, its figures under it (orange
// when the gap is one unit or more), and a thin divider.
class DelegueEcart : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Room for two name lines and one line of figures; the extra 20 pixels cover the 6 pixel
    // margins paint takes at top and bottom and leave some air. The height depends on the font
    // alone, never on the row, which is what lets the list use uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const QFontMetrics fm(option.font);
        return QSize(200, fm.lineSpacing() * 3 + 20);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& i) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, i);
        // With the text emptied, the style draws only the background and the check box. The name
        // and the figures are painted by hand below; left in place, the text would appear twice.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* st = w ? w->style() : QApplication::style();
        st->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        // The style gives the rectangle left for text beside the check box, so the hand-painted
        // lines do not run over it.
        const QRect zone = st->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(4, 6, -4, -6);

        p->save();
        QFont gras = opt.font;
        gras.setBold(true);
        const QFontMetrics fg(gras);
        p->setFont(gras);
        p->setPen(opt.palette.color(QPalette::Text));
        // The name on two lines at most, the second one cut with an ellipsis.
        QTextLayout mise(i.data(Qt::DisplayRole).toString(), gras);
        // Lines can only be created between beginLayout and endLayout, and a line knows its length
        // only once its width is set.
        mise.beginLayout();
        int y = zone.top();
        for (int n = 0; n < 2; ++n) {
            QTextLine ligne = mise.createLine();
            if (!ligne.isValid()) break;
            ligne.setLineWidth(zone.width());
            const QString morceau = mise.text().mid(ligne.textStart());
            // The last drawn line is the second one, or the first when it already reaches the end
            // of the name. It receives the whole rest of the text, so that elidedText can see
            // there is too much. For a 50 character name whose first line holds 30, the first pass
            // draws characters 0 to 29; the second takes everything from 30 on and cuts it to the
            // width.
            const bool derniere = n == 1 || ligne.textStart() + ligne.textLength() >= mise.text().size();
            const QString texte = derniere ? fg.elidedText(morceau, Qt::ElideRight, zone.width()) : morceau.left(ligne.textLength());
            p->drawText(QRect(zone.left(), y, zone.width(), fg.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, texte);
            y += fg.lineSpacing();
            if (derniere) break;
        }
        mise.endLayout();

        QFont petit = opt.font;
        p->setFont(petit);
        p->setPen(i.data(StockEcartsScreen::RoleOrange).toBool() ? orangeEcart : opt.palette.color(QPalette::PlaceholderText));
        const QFontMetrics fp(petit);
        // Here y stands just under the last name line drawn, so the figures move up when the name
        // needs a single line.
        p->drawText(QRect(zone.left(), y, zone.width(), fp.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                    fp.elidedText(i.data(StockEcartsScreen::RoleDetail).toString(), Qt::ElideRight, zone.width()));
        p->setPen(opt.palette.color(QPalette::Mid));
        // Drawn from opt.rect rather than zone, so the divider spans the full row, check box
        // included.
        p->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
        p->restore();
    }
};

// Without an icon name the button stays text only, as for "Plus tard".
QPushButton* boutonBas(const QString& texte, QWidget* parent, const QString& nom, const QString& nomIcone = {})
{
    auto* b = bouton(texte, parent, nom);
    if (!nomIcone.isEmpty()) poserIcone(b, nomIcone);
    return b;
}
}

StockEcartsScreen::StockEcartsScreen(QWidget* parent)
    : EcranModule(QStringLiteral("StockEcartsScreen"), QStringLiteral("Écarts de stock"), parent), _modele(new QStandardItemModel(this))
{
    _recalculerBtn = boutonOutil(this, QStringLiteral("recalculer"), QStringLiteral("Recalculer (compléter le journal puis comparer)"),
                                 QStringLiteral("refresh"));
    poserIcone(_recalculerBtn, QStringLiteral("refresh"), Qt::white);
    connect(_recalculerBtn, &QToolButton::clicked, this, [this] { _recalculer(); });
    ajouterAction(_recalculerBtn);
    ajouterAction(new Logo(28));

    QVBoxLayout* c = corps();
    // takeAt only removes the item from the layout and hands it over, hence the delete.
    delete c->takeAt(0);   // the frame's stretch: the list takes the height here

    _indicateur = new QWidget(this);
    _indicateur->setObjectName(QStringLiteral("chargement"));
    auto* li = new QVBoxLayout(_indicateur);
    li->addWidget(indicateurChargement(_indicateur), 0, Qt::AlignCenter);
    c->addWidget(_indicateur, 1);

    _texte = new QLabel(this);
    _texte->setObjectName(QStringLiteral("texteEcarts"));
    _texte->setWordWrap(true);
    _texte->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A margin rather than a style sheet padding: the label counts it when it wraps its text.
    _texte->setMargin(10);
    _texte->setStyleSheet(QStringLiteral("QLabel{background:palette(alternate-base);border-radius:8px;}"));
    c->addWidget(_texte);

    _liste = new QListView(this);
    _liste->setObjectName(QStringLiteral("listeEcarts"));
    _liste->setAccessibleName(QStringLiteral("Écarts de stock"));
    _liste->setModel(_modele);
    // The view does not take ownership of a delegate; giving it the list as parent is what frees
    // it.
    _liste->setItemDelegate(new DelegueEcart(_liste));
    _liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The choice is carried by the check boxes and _selection, so the view's own highlight
    // selection is turned off to avoid showing a second, meaningless one.
    _liste->setSelectionMode(QAbstractItemView::NoSelection);
    _liste->setUniformItemSizes(true);
    c->addWidget(_liste, 1);

    _barreBas = new QWidget(this);
    _barreBas->setObjectName(QStringLiteral("barreDecisions"));
    // A plain QBoxLayout, because resizeEvent switches its direction between a row and a column.
    auto* lb = _dispositionBas = new QBoxLayout(QBoxLayout::LeftToRight, _barreBas);
    lb->setContentsMargins(0, 8, 0, 0);
    _plusTardBtn = boutonBas(QStringLiteral("Plus tard"), _barreBas, QStringLiteral("plusTard"));
    _serveurBtn = boutonBas(QString(), _barreBas, QStringLiteral("prendreServeur"), QStringLiteral("cloud_download"));
    _garderBtn = boutonBas(QString(), _barreBas, QStringLiteral("garderLocal"), QStringLiteral("phone_android"));
    // Replaces the icon boutonBas has just set with a white one, readable on the dark blue
    // background given below.
    poserIcone(_garderBtn, QStringLiteral("phone_android"), Qt::white);
    _garderBtn->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:6px 14px;border-radius:4px;}"
                                             "QPushButton:disabled{background:#9e9e9e;}"));
    lb->addWidget(_plusTardBtn);
    // Kept in a member so that resizeEvent can change its policy. In a row it pushes the two
    // quantity decisions to the right, away from "Plus tard".
    _espaceBas = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    lb->addSpacerItem(_espaceBas);
    lb->addWidget(_serveurBtn);
    lb->addWidget(_garderBtn);
    c->addWidget(_barreBas);
    // Without gaps the explanation stands alone at the top: this filler takes the page below it.
    _fond = new QWidget(this);
    c->addWidget(_fond, 1);
    connect(_plusTardBtn, &QPushButton::clicked, this, [this] { _plusTard(); });
    connect(_serveurBtn, &QPushButton::clicked, this, [this] { _prendreServeur(); });
    connect(_garderBtn, &QPushButton::clicked, this, [this] { _garder(); });

    // Keeps _selection in step with the check boxes. Changes that occur while afficher fills the
    // model are ignored, since there the checks are derived from _selection and not the other way
    // round.
    connect(_modele, &QStandardItemModel::itemChanged, this, [this](QStandardItem* it) {
        if (_remplissage) return;
        const QString bc = it->data(RoleBarcode).toString();
        if (it->checkState() == Qt::Checked)
            _selection.insert(bc);
        else
            _selection.remove(bc);
        majBoutons();
    });

    _texte->hide();
    _liste->hide();
    _barreBas->hide();
    majBoutons();
    // Loading starts from the event loop, once the constructor has returned. With this as context,
    // the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { _charger(); });
}

void StockEcartsScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    // On a narrow window the three decisions stand one above the other, their labels whole.
    int requis = 0;
    for (QWidget* b : {static_cast<QWidget*>(_plusTardBtn), static_cast<QWidget*>(_serveurBtn), static_cast<QWidget*>(_garderBtn)})
        requis += b->sizeHint().width() + 12;
    // Each button counts for its size hint plus 12, and 40 more are kept for the margins. With
    // hints of 100, 220 and 200, requis is 556 and the buttons stack below a width of 596.
    const bool etroit = width() < requis + 40;
    _dispositionBas->setDirection(etroit ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    _espaceBas->changeSize(0, 0, etroit ? QSizePolicy::Minimum : QSizePolicy::Expanding, QSizePolicy::Minimum);
    // A spacer's changeSize has no effect on a layout already computed until that layout is
    // invalidated.
    _dispositionBas->invalidate();
}

// Whole quantities are written without decimals, others with two: 12 gives "12" and 12.5 gives
// "12.50".
QString StockEcartsScreen::_n(double x)
{
    if (x == std::round(x)) return QString::number(x, 'f', 0);
    return QString::number(x, 'f', 2);
}

QString StockEcartsScreen::detail(const QVariantMap& e)
{
    const double local = StockService::_toDouble(e.value(QStringLiteral("local")));
    const double serveur = StockService::_toDouble(e.value(QStringLiteral("serveur")));
    // Positive when this device counts more than the server. Only the plus sign has to be added by
    // hand, as a negative number brings its own: local 12 and server 9.5 end in "Écart +2.50",
    // local 3 and server 5 in "Écart -2".
    const double d = local - serveur;
    return QStringLiteral("Code ") + StockService::bcStr(e.value(QStringLiteral("barcode"))) + QStringLiteral(" · Local ") + _n(local) +
           QStringLiteral(" · Serveur ") + _n(serveur) + QStringLiteral(" · Écart ") + (d > 0 ? QStringLiteral("+") : QString()) + _n(d);
}

bool StockEcartsScreen::enOrange(const QVariantMap& e)
{
    return std::abs(StockService::_toDouble(e.value(QStringLiteral("local"))) - StockService::_toDouble(e.value(QStringLiteral("serveur")))) >= 1;
}

// The barcodes an action applies to: the checked ones, or the whole list when nothing is checked.
// With A, B and C listed, ticking C then A gives A, C. The result is empty only when the list is,
// because afficher drops from _selection what is not listed. It is a copy, so a later change of
// the boxes does not alter a decision under way.
QStringList StockEcartsScreen::cibles() const
{
    if (!_selection.isEmpty()) {
        QStringList l;
        // In the list's order, so that the decisions run as the user reads them.
        for (const auto& bc : _barcodes)
            if (_selection.contains(bc)) l << bc;
        return l;
    }
    return _barcodes;
}

// Rebuilds the model and _barcodes together, in the order received, so both describe the same
// rows. Checks survive a reload because they are restored from _selection, which is keyed by
// barcode and not by row.
void StockEcartsScreen::afficher(const QList<QVariantMap>& lignes)
{
    _remplissage = true;
    _modele->clear();
    _barcodes.clear();
    for (const auto& l : lignes) {
        const QString bc = StockService::bcStr(l.value(QStringLiteral("barcode")));
        const QString nom = texteOuVide(l.value(QStringLiteral("produit")));
        auto* it = new QStandardItem(nom);
        it->setCheckable(true);
        it->setCheckState(_selection.contains(bc) ? Qt::Checked : Qt::Unchecked);
        it->setData(bc, RoleBarcode);
        it->setData(detail(l), RoleDetail);
        it->setData(enOrange(l), RoleOrange);
        // The figures are painted by the delegate from a custom role, which assistive tools do not
        // read; this text gives them the name and the figures together.
        it->setData(nom + QStringLiteral(", ") + detail(l), Qt::AccessibleTextRole);
        it->setToolTip(nom);
        it->setEditable(false);
        _modele->appendRow(it);
        _barcodes << bc;
    }
    _remplissage = false;
    // A checked product that is no longer listed leaves the selection.
    const QSet<QString> listes(_barcodes.cbegin(), _barcodes.cend());
    // Must come before majBoutons, which writes the size of _selection on the buttons.
    _selection.intersect(listes);

    const bool vide = _barcodes.isEmpty();
    _texte->setText(vide ? QStringLiteral("Aucun écart : le stock calculé sur cet appareil est identique au serveur.")
                         : QString::number(_barcodes.size()) +
                               QStringLiteral(" produit(s) dont la quantité calculée ici (journal local complété) diffère de celle du serveur. "
                                              "Tant que vous ne décidez rien, cet appareil garde son calcul et les autres appareils restent comme ils sont.\n"
                                              "« Garder mon calcul » impose votre quantité au serveur et à vos autres appareils ; "
                                              "« Prendre le serveur » aligne seulement cet appareil. Cochez des produits pour agir sur une "
                                              "sélection ; sans coche, les boutons agissent sur tout."));
    _liste->setVisible(!vide);
    _barreBas->setVisible(!vide);
    // The list and the filler both have a stretch of 1 and are shown in turn, so exactly one of
    // them takes the free height.
    _fond->setVisible(vide);
    _texte->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    majBoutons();
}

// The labels follow the same rule as cibles: three checked products give "(3)", none gives
// "(tout)". Called whenever the selection or _occupe changes.
void StockEcartsScreen::majBoutons()
{
    const int n = int(_selection.size());
    _serveurBtn->setText(n ? QStringLiteral("Prendre le serveur (%1)").arg(n) : QStringLiteral("Prendre le serveur (tout)"));
    _garderBtn->setText(n ? QStringLiteral("Garder mon calcul (%1)").arg(n) : QStringLiteral("Garder mon calcul (tout)"));
    _serveurBtn->setAccessibleName(_serveurBtn->text());
    _garderBtn->setAccessibleName(_garderBtn->text());
    for (QWidget* b : {static_cast<QWidget*>(_plusTardBtn), static_cast<QWidget*>(_serveurBtn), static_cast<QWidget*>(_garderBtn),
                       static_cast<QWidget*>(_recalculerBtn)})
        b->setEnabled(!_occupe);
}

// The flag works twice: it greys the four buttons, and the action coroutines test it themselves
// before starting.
void StockEcartsScreen::setOccupe(bool b)
{
    _occupe = b;
    majBoutons();
}

// Reads the stored gaps again and shows them. The actions await it as their last step, so the list
// reflects what they have just changed.
QCoro::Task<> StockEcartsScreen::_charger()
{
    QPointer<StockEcartsScreen> moi(this);
    _chargement = true;
    _indicateur->show();
    _texte->hide();
    _liste->hide();
    _barreBas->hide();
    Lignes lignes;
    try {
        // Waits until the database is available, as the read that follows is a direct call without
        // waiting.
        co_await DatabaseService::instance().database();
        lignes = StockReconciliationService::charger();
    } catch (const std::exception& e) {
        journal(QStringLiteral("[Reconciliation] écarts : ") + QString::fromUtf8(e.what()));
    }
    // The screen may have been closed during the wait; from here on members are used, so the
    // coroutine ends if it is gone.
    if (!moi) co_return;
    _chargement = false;
    _indicateur->hide();
    _texte->show();
    // Comes last because afficher decides which of the list, the buttons and the filler are
    // visible, from whether there are rows.
    afficher(lignes);
}

QCoro::Task<> StockEcartsScreen::_garder()
{
    // The targets are fixed before the question, so the number the user confirms is the number
    // acted on.
    const QStringList c = cibles();
    if (c.isEmpty() || _occupe) co_return;
    QPointer<StockEcartsScreen> moi(this);
    const bool oui = co_await confirmer(
        this, QStringLiteral("Garder mon calcul ?"),
        QStringLiteral("Pour %1 produit(s), la quantité calculée sur cet appareil devient la référence pour TOUTE l'entreprise : un mouvement "
                       "d'inventaire tracé (écart signé, motif « Réconciliation ») est envoyé au serveur, puis reçu par vos autres appareils. "
                       "Sur cet appareil, rien ne change.")
            .arg(c.size()),
        QStringLiteral("Annuler"), QStringLiteral("Confirmer"), QStringLiteral("confirmationGarder"));
    // _occupe is tested a second time because another action may have started while the question
    // was open.
    if (!moi || !oui || _occupe) co_return;
    setOccupe(true);
    try {
        // A direct call with no wait, so the screen checked just above still exists both here and
        // in the handler below.
        const int n = StockReconciliationService::garderLocal(c);
        BarreMessage::afficher(this, QString::number(n) + QStringLiteral(" produit(s) : votre calcul devient la référence (envoi en cours)."),
                               BarreMessage::vert());
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Votre calcul n'a pas été retenu.")), BarreMessage::rouge());
        // On failure the list is left as it stands and the buttons are released, so the user can
        // try again with the same checks.
        setOccupe(false);
        co_return;
    }
    co_await _charger();
    if (moi) setOccupe(false);
}

QCoro::Task<> StockEcartsScreen::_prendreServeur()
{
    const QStringList c = cibles();
    if (c.isEmpty() || _occupe) co_return;
    QPointer<StockEcartsScreen> moi(this);
    const bool oui = co_await confirmer(
        this, QStringLiteral("Prendre la quantité du serveur ?"),
        QStringLiteral("Pour %1 produit(s), la quantité affichée sur cet appareil sera remplacée par celle du serveur (les mouvements non encore "
                       "envoyés restent comptés). Cette action est tracée par un Report initial.")
            .arg(c.size()),
        QStringLiteral("Annuler"), QStringLiteral("Confirmer"), QStringLiteral("confirmationServeur"));
    if (!moi || !oui || _occupe) co_return;
    setOccupe(true);
    // The message is carried out of the handlers because the service call waits: the screen may be
    // gone by then, and the bar can be shown only after moi has been tested.
    QString erreur;
    int n = 0;
    try {
        n = co_await StockReconciliationService::prendreServeur(c);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les quantités du serveur n'ont pas été reprises."));
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        BarreMessage::afficher(this, erreur, BarreMessage::rouge());
        setOccupe(false);
        co_return;
    }
    BarreMessage::afficher(this, QString::number(n) + QStringLiteral(" produit(s) aligné(s) sur le serveur."), BarreMessage::vert());
    co_await _charger();
    // The reload waits too, so the screen is tested once more before its buttons are released.
    if (moi) setOccupe(false);
}

// Takes the targets off the list without deciding anything about their quantities. A failure is
// only written to the journal; the reload then shows what is still stored.
QCoro::Task<> StockEcartsScreen::_plusTard()
{
    const QStringList c = cibles();
    if (c.isEmpty() || _occupe) co_return;
    QPointer<StockEcartsScreen> moi(this);
    const bool oui = co_await confirmer(
        this, QStringLiteral("Retirer de la liste ?"),
        QStringLiteral("%1 écart(s) seront retirés de la liste sans rien changer (cet appareil garde son calcul, le serveur et les autres "
                       "appareils restent tels quels). Ils réapparaîtront au prochain recalcul s'ils existent encore.")
            .arg(c.size()),
        QStringLiteral("Annuler"), QStringLiteral("Retirer"), QStringLiteral("confirmationRetirer"));
    if (!moi || !oui || _occupe) co_return;
    setOccupe(true);
    try {
        StockReconciliationService::_retirer(c);
    } catch (const std::exception& e) {
        journal(QStringLiteral("[Reconciliation] retrait : ") + QString::fromUtf8(e.what()));
    }
    co_await _charger();
    if (moi) setOccupe(false);
}

QCoro::Task<> StockEcartsScreen::_recalculer()
{
    if (_occupe) co_return;
    QPointer<StockEcartsScreen> moi(this);
    // No question is asked here, so the buttons are blocked at once, for the whole comparison and
    // the reload after it.
    setOccupe(true);
    const bool ok = co_await StockReconciliationService::reconcilier();
    if (!moi) co_return;
    if (ok)
        BarreMessage::afficher(this, StockReconciliationService::dernierResume());
    else
        BarreMessage::afficher(this, StockReconciliationService::messageInjoignable(), BarreMessage::rouge());
    // The list is reloaded whether or not the comparison succeeded.
    co_await _charger();
    if (moi) setOccupe(false);
}

// Lets proposerEcartsStock ask its question again.
void reinitialiserPropositionEcartsStock() { propositionFaite = false; }

// Offers the gaps screen from the home page, at most once until the flag is reset. The preferences
// are tested before the database is awaited, so a user who is not "Admin", or who works with
// "internet_only" set to "oui", costs no query.
QCoro::Task<> proposerEcartsStock(QWidget* accueil)
{
    if (propositionFaite) co_return;
    QPointer<QWidget> garde(accueil);
    try {
        auto& p = PreferencesService::instance().init();
        if (p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui")) co_return;
        if (p.texte(QStringLiteral("role")) != QLatin1String("Admin")) co_return;
        co_await DatabaseService::instance().database();
        const int n = StockReconciliationService::rafraichirCompteur();
        // The flag is read again because two calls may both have passed the first test and waited
        // for the database. A count of 0 leaves without setting it, so a later call can still make
        // the offer. The home page must also still be on display, or the question would appear
        // over another screen.
        if (n < 1 || !garde || !ecranToujoursAffiche(garde) || propositionFaite) co_return;
        // Set before the question is awaited, so that a call arriving while it is open does not
        // ask a second time. Answering "Plus tard" therefore also counts as having been asked.
        propositionFaite = true;
        const bool oui = co_await confirmer(
            garde, QStringLiteral("Écarts de stock à vérifier"),
            QStringLiteral("Après la mise à jour, le journal de cet appareil a été complété avec ce qui manquait sur le serveur et le stock a été "
                           "recalculé. %1 produit(s) ont encore une quantité différente de celle du serveur.\n\n"
                           "Tant que vous ne décidez rien, cet appareil garde son calcul. Dans la liste, « Garder mon calcul » impose votre "
                           "quantité au serveur et à vos autres appareils ; « Prendre le serveur » aligne seulement cet appareil. "
                           "Voulez-vous voir la liste ?")
                .arg(n),
            QStringLiteral("Plus tard"), QStringLiteral("Voir les écarts"), QStringLiteral("propositionEcarts"));
        // The home page may have been closed or covered while the question was open, so it is
        // tested again before the gaps screen is pushed on its navigator.
        if (!oui || !garde || !ecranToujoursAffiche(garde)) co_return;
        if (auto* nav = navigateurDe(garde)) nav->push(new StockEcartsScreen);
    } catch (const std::exception& e) {
        journal(QStringLiteral("[Reconciliation] proposition : ") + QString::fromUtf8(e.what()));
    }
}
}
