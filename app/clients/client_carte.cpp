/*
 * Paints customers as cards in an item view and makes the painted parts behave as real buttons for
 * the mouse and for screen readers. The model hands out each customer's whole map,
 * ValeursCarte::depuis() turns it into display values, and zones() computes the rectangles from
 * them. Painting, size hints, clicks and the accessible tree all go through zones(), so what is
 * seen, pressed and announced stays in one place. Clicks and accessible actions both end in
 * appuyer(), which emits the matching signal.
 */
#include "clients/client_carte.h"
#include "clients/gestion_clients_state.h"
#include "components/icone.h"
#include "plateforme/horloge.h"
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace zolt {

namespace carte_client {
const QColor bleuFonce(0x00, 0x20, 0x60);
const QColor orangeCarte(0xef, 0x6c, 0x00);
const QColor vertCarte(0x2e, 0x7d, 0x32);
const QColor rougeCarte(0xc6, 0x28, 0x28);
const QColor grisTexte(0x61, 0x61, 0x61);

// Pixel sizes shared by zones(), which adds them up into the card's height, and by paint(), which
// steps down the card with them. A size written as a number in only one of the two would pull the
// drawing away from the click areas.
constexpr int largeurMax = 980;
constexpr int marge = 6;
constexpr int bande = 60;
constexpr int ligneDetail = 22;
constexpr int ligneFinances = 48;
constexpr int ligneBoutons = 40;
constexpr int hauteurBouton = 30;
constexpr int ecartBoutons = 8;

// The word inconnu stands for a missing value in the data, so it is treated like an empty text;
// the comparison is exact, case included.
bool texteUtile(const QString& t) { return !t.isEmpty() && t != QLatin1String("inconnu"); }

// The size is in pixels, not points, because the text has to fit the fixed pixel rows of the card.
QFont police(int taille, bool gras = false)
{
    QFont f = QApplication::font();
    f.setPixelSize(taille);
    f.setBold(gras);
    return f;
}

// A list lays out every card: the few button labels are measured once.
int largeurBouton(const QString& texte)
{
    // The text alone is the key, since the font is the same for every label: bold 13, which
    // paint() must also use for the buttons. The 24 added pixels leave 12 on each side of the
    // label.
    static QHash<QString, int> mesures;
    auto it = mesures.constFind(texte);
    if (it == mesures.cend()) it = mesures.insert(texte, QFontMetrics(police(13, true)).horizontalAdvance(texte) + 24);
    return *it;
}

// The pickup badge and date stand at the right of the amounts, or under them on a narrow card.
int largeurRetrait(const QString& date)
{
    // Measured for every card with a pickup date at each layout and paint: like the button
    // labels, each date is measured once (a long session sees only so many dates).
    static QHash<QString, int> mesures;
    auto it = mesures.constFind(date);
    if (it == mesures.cend()) {
        // The cache is emptied before the insertion, never after, so the iterator returned below
        // stays valid.
        if (mesures.size() >= 4096) mesures.clear();
        it = mesures.insert(date, QFontMetrics(police(11)).horizontalAdvance(QStringLiteral("Retrait: ") + date));
    }
    return *it;
}
// The three amounts need 270 pixels, 90 each, after the side margins of 16 and a gap of 12. With a
// date 100 wide, a card of 360 leaves 216 and the date goes below; a card of 500 leaves 356 and it
// stays beside. zones() and paint() must both ask this question with the same width, or the
// reserved height would not match the drawing.
bool retraitDessous(int largeurCarte, const QString& date) { return largeurCarte - 32 - largeurRetrait(date) - 12 < 270; }
}

// Reads a pickup date that may be a day alone or a day with a time. An empty, unknown or
// unreadable text gives nullopt, and the card then shows no pickup at all.
std::optional<QDateTime> dateRetrait(const QString& texte)
{
    const QString t = texte.trimmed();
    if (!carte_client::texteUtile(t)) return std::nullopt;
    // Ten characters or fewer can hold only a day, which counts from its first moment in local
    // time. A pickup due today with no time is therefore already late once the day has begun.
    if (t.size() <= 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid()) return d.startOfDay();
        return std::nullopt;
    }
    QString iso = t;
    // A space between day and time is turned into the T of the ISO form, so both spellings are
    // read.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(iso, Qt::ISODate);
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

// Whole days, then the whole hours left over, both rounded down. With 27 hours to go, jours is 1
// and heures is 27 - 24 = 3, giving 1j 3h; with 59 minutes to go the text is 0j 0h. Only a moment
// already past gives the late text, which paint() compares word for word to choose its colours.
QString texteDelai(const QDateTime& retrait, const QDateTime& maintenant)
{
    const qint64 ms = maintenant.msecsTo(retrait);
    if (ms < 0) return QStringLiteral("En retard");
    const qint64 jours = ms / 86'400'000;
    const qint64 heures = ms / 3'600'000 - 24 * jours;
    return QString::number(jours) + QStringLiteral("j ") + QString::number(heures) + QStringLiteral("h");
}

// The French locale is fixed whatever the system's own: 1234.5 is written with a comma and grouped
// thousands, as 1 234,50. No currency is added.
QString montantCarte(double v) { return QLocale(QLocale::French, QLocale::France).toString(v, 'f', 2); }

// Turns one customer's map into the values that the card, the spoken texts and the layout share,
// so the rule for what counts as a debt is written once.
ValeursCarte ValeursCarte::depuis(const QVariantMap& l)
{
    using E = GestionClientsState;
    ValeursCarte v;
    v.nom = E::_s(l.value(QStringLiteral("client")));
    v.tel = E::_s(l.value(QStringLiteral("tel")));
    v.detail = E::_s(l.value(QStringLiteral("email")));
    v.dateRetraitTexte = E::_s(l.value(QStringLiteral("date_retrait")));
    v.total = E::_d(l.value(QStringLiteral("montant")));
    v.paye = E::_d(l.value(QStringLiteral("montant_paye")));
    v.reste = E::_d(l.value(QStringLiteral("montant_restant")));
    // The balance is worked out from the two amounts and not read from montant_restant, which
    // serves only to decide enDette. The two can differ if the stored remainder does not match.
    v.solde = v.total - v.paye;
    v.commandeOuverte = E::_s(l.value(QStringLiteral("status_commande"))) == QLatin1String("encours");
    // An open order keeps the debt part of the card even with nothing left to pay. With 100 due,
    // 100 paid and an open order, enDette is true, solde is 0 and the accent is green; with 40
    // paid, solde is 60 and the accent is orange, or dark blue without the open order.
    v.enDette = v.reste > 0 || v.commandeOuverte;
    v.retrait = dateRetrait(v.dateRetraitTexte);
    if (v.enDette && v.solde > 0)
        v.accent = v.commandeOuverte ? carte_client::orangeCarte : carte_client::bleuFonce;
    else
        v.accent = carte_client::vertCarte;
    return v;
}

void ClientsModele::setLignes(const QList<QVariantMap>& lignes)
{
    // The whole list is replaced as a reset, so views drop their indexes and selection and ask for
    // every row again. The assignment has to stay between the two calls.
    beginResetModel();
    _lignes = lignes;
    endResetModel();
}

QVariant ClientsModele::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _lignes.size()) return {};
    const QVariantMap& l = _lignes[index.row()];
    switch (role) {
    case Qt::DisplayRole: return GestionClientsState::_s(l.value(QStringLiteral("client")));
    // The short spoken name of a card: the customer, then the telephone if known, then the balance
    // if there is a debt, separated by commas. The amounts are left to the description role.
    case Qt::AccessibleTextRole: {
        const ValeursCarte v = ValeursCarte::depuis(l);
        QString t = v.nom;
        if (carte_client::texteUtile(v.tel)) t += QStringLiteral(", ") + v.tel;
        if (v.enDette) t += QStringLiteral(", Solde ") + montantCarte(v.solde);
        return t;
    }
    case Qt::AccessibleDescriptionRole: return ClientCarteDelegue::descriptionCarte(l);
    // The full map travels in this role. The delegate and the accessible items read the customer
    // from here, not from the model's own list.
    case Qt::UserRole: return l;
    default: return {};
    }
}

ClientCarteDelegue::ClientCarteDelegue(const GestionClientsState& etat, QObject* parent) : QStyledItemDelegate(parent), _etat(etat)
{
    activerAccessibiliteCartes();
}

// Puts into words what the card shows below its upper band. The delay is computed from the present
// moment at each call, so two calls can give different texts for the same customer.
QString ClientCarteDelegue::descriptionCarte(const QVariantMap& client)
{
    const ValeursCarte v = ValeursCarte::depuis(client);
    QStringList t;
    if (carte_client::texteUtile(v.detail)) t << QString(v.detail).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!v.enDette) {
        t << QStringLiteral("Aucune dette");
    } else {
        t << QStringLiteral("Montant ") + montantCarte(v.total) << QStringLiteral("Payé ") + montantCarte(v.paye)
          << QStringLiteral("Solde ") + montantCarte(v.solde);
        if (v.retrait)
            t << QStringLiteral("Retrait: ") + v.dateRetraitTexte + QStringLiteral(" (") + texteDelai(*v.retrait, Horloge::maintenant()) +
                     QLatin1Char(')');
    }
    return t.join(QStringLiteral(", "));
}

// Lists the pressable parts of a card in a fixed order: the menu, the invoices, then the debt
// buttons from left to right as named. The position in this list is how BoutonCarteAccessible
// finds its button again, so a new kind of button inserted in the middle shifts the later ones. A
// customer with no debt has the menu alone; a debt with two debt buttons gives positions 0 to 3.
QList<ClientCarteDelegue::Bouton> ClientCarteDelegue::boutons(const QRect& ligne, const QVariantMap& client) const
{
    const Zones z = zones(ligne, client);
    const QString nom = GestionClientsState::_s(client.value(QStringLiteral("client")));
    QList<Bouton> r;
    r << Bouton{Bouton::Menu, QString(), QStringLiteral("Actions du client"), QStringLiteral("Ouvre le menu des actions de ") + nom, z.menu};
    // zones() leaves this rectangle null for a customer without debt, and the button then does not
    // exist.
    if (!z.factures.isNull())
        r << Bouton{Bouton::Factures, QString(), QStringLiteral("Voir les factures / détail"),
                    QStringLiteral("Ouvre les factures à crédit de ") + nom, z.factures};
    // The label doubles as the key that boutonDette carries, so rewording a label also changes
    // what the receiver gets.
    for (const auto& [libelle, rect] : z.boutons)
        r << Bouton{Bouton::Dette, libelle, libelle, libelle + QStringLiteral(" : dette de ") + nom, rect};
    return r;
}

// The one way out for every press, from the mouse or from an accessibility tool. The global point
// matters only for the menu, which needs a place to open.
void ClientCarteDelegue::appuyer(const Bouton& b, const QVariantMap& client, const QPoint& global)
{
    switch (b.sorte) {
    case Bouton::Menu: emit menuDemande(client, global); break;
    case Bouton::Factures: emit facturesDemandees(client); break;
    case Bouton::Dette: emit boutonDette(client, b.cle); break;
    }
}

// ---- Accessibility ------------------------------------------------------------------------
//
// The cards are painted, so an item view alone would give a screen reader one flat item per
// customer. The list of cards gets its own accessible tree instead: one item per card, named
// and described from the model's accessible roles, holding its painted buttons as buttons that
// can be pressed.

namespace carte_client {

// Gives null for a null view as well as for a view with another delegate, so callers test one
// result for both.
ClientCarteDelegue* delegueDe(QAbstractItemView* vue) { return vue ? qobject_cast<ClientCarteDelegue*>(vue->itemDelegate()) : nullptr; }

class CarteAccessible;

// The root of the accessible tree. Its cards are made on first request and remembered by row, as
// ids of Qt's accessibility registry and not as pointers.
class ListeCartesAccessible : public QAccessibleWidget {
public:
    explicit ListeCartesAccessible(QAbstractItemView* vue) : QAccessibleWidget(vue, QAccessible::List) {}
    ~ListeCartesAccessible() override
    {
        // The registry owns the card interfaces, so they are removed through their ids; a plain
        // delete would leave the registry holding dead pointers.
        for (const QAccessible::Id id : std::as_const(_cartes)) QAccessible::deleteAccessibleInterface(id);
    }
    QAbstractItemView* vue() const { return static_cast<QAbstractItemView*>(widget()); }
    int childCount() const override { return vue()->model() ? vue()->model()->rowCount() : 0; }
    QAccessibleInterface* child(int i) const override;
    int indexOfChild(const QAccessibleInterface* c) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return QStringLiteral("Liste des clients");
        return QAccessibleWidget::text(t);
    }

private:
    mutable QHash<int, QAccessible::Id> _cartes;
};

// One painted button of a card, found again from the card's row each time it is asked, so
// that it follows the list as it scrolls, filters and reloads.
class BoutonCarteAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    BoutonCarteAccessible(QAbstractItemView* vue, int rang, int indice) : _vue(vue), _rang(rang), _indice(indice) {}
    // A button is valid only as long as the lookup still finds it, so an interface kept by a
    // screen reader turns invalid by itself when its row or its debt button disappears.
    bool isValid() const override { return bouton().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _vue ? _vue->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const auto b = bouton();
        if (!b) return {};
        if (t == QAccessible::Name) return b->nom;
        if (t == QAccessible::Description) return b->description;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const auto b = bouton();
        // Zones are in viewport coordinates, while screen readers expect screen coordinates.
        return b ? QRect(_vue->viewport()->mapToGlobal(b->zone.topLeft()), b->zone.size()) : QRect();
    }
    QAccessible::Role role() const override
    {
        const auto b = bouton();
        return b && b->sorte == ClientCarteDelegue::Bouton::Menu ? QAccessible::ButtonMenu : QAccessible::Button;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const auto b = bouton();
        // bouton() is empty when the view is gone, so testing it first keeps _vue from being used
        // when null. A button scrolled out of the viewport is reported as invisible but still
        // exists.
        if (!b || !_vue->viewport()->rect().intersects(b->zone)) s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        const auto b = bouton();
        if (!b) return {};
        // The menu button offers the show menu action first and a plain press second; doAction()
        // does the same thing for both.
        return b->sorte == ClientCarteDelegue::Bouton::Menu ? QStringList{showMenuAction(), pressAction()} : QStringList{pressAction()};
    }
    void doAction(const QString& action) override
    {
        const auto b = bouton();
        if (!b || (action != pressAction() && action != showMenuAction())) return;
        ClientCarteDelegue* d = delegueDe(_vue);
        if (!d) return;
        // There is no mouse position here, so the centre of the button stands in for it and the
        // menu opens there. The customer's map is read again at this moment, so the press acts on
        // what the row holds now.
        d->appuyer(*b, _vue->model()->index(_rang, 0).data(Qt::UserRole).toMap(), _vue->viewport()->mapToGlobal(b->zone.center()));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Lays the card out again at each call and picks the button at _indice. The row is checked
    // first, then the position: if a card with four buttons is reloaded without its debt, only
    // position 0 is left and positions 1 to 3 give nullopt.
    std::optional<ClientCarteDelegue::Bouton> bouton() const
    {
        ClientCarteDelegue* d = delegueDe(_vue);
        if (!d || !_vue->model() || _rang >= _vue->model()->rowCount()) return std::nullopt;
        const QModelIndex i = _vue->model()->index(_rang, 0);
        const auto b = d->boutons(_vue->visualRect(i), i.data(Qt::UserRole).toMap());
        if (_indice >= b.size()) return std::nullopt;
        return b[_indice];
    }
    QPointer<QAbstractItemView> _vue;
    int _rang, _indice;
};

// One card of the list, tied to a row number and not to a customer: after a reload or a filter the
// same interface speaks for whichever customer now stands in that row. Its name and description
// come from the model's accessible roles, its rectangle and buttons from the delegate's layout.
class CarteAccessible : public QAccessibleInterface {
public:
    CarteAccessible(QAbstractItemView* vue, int rang) : _vue(vue), _rang(rang) {}
    ~CarteAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(_boutons)) QAccessible::deleteAccessibleInterface(id);
    }
    // The other methods call this, or a check that includes it, before index(), which uses the
    // view and its model without testing them.
    bool isValid() const override { return _vue && _vue->model() && _rang < _vue->model()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _vue ? _vue->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override { return {}; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The card is laid out once and its buttons hit-tested where their interfaces place them.
        ClientCarteDelegue* d = delegueDe(_vue);
        if (!d || !isValid()) return nullptr;
        const QModelIndex i = index();
        const auto b = d->boutons(_vue->visualRect(i), i.data(Qt::UserRole).toMap());
        for (qsizetype k = 0; k < b.size(); ++k)
            if (QRect(_vue->viewport()->mapToGlobal(b[k].zone.topLeft()), b[k].zone.size()).contains(x, y))
                if (QAccessibleInterface* c = enfant(int(k))) return c;
        return nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(_vue.data()); }
    QAccessibleInterface* child(int i) const override
    {
        if (i < 0 || i >= childCount()) return nullptr;
        return enfant(i);
    }
    int childCount() const override
    {
        ClientCarteDelegue* d = delegueDe(_vue);
        if (!d || !isValid()) return 0;
        const QModelIndex i = index();
        // The count comes from a fresh layout and not from _boutons, which holds only the buttons
        // asked for so far and may still hold some that the card no longer has.
        return int(d->boutons(_vue->visualRect(i), i.data(Qt::UserRole).toMap()).size());
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        // Only buttons already handed out can be recognised. That is enough, because a button not
        // yet asked for has no interface that a caller could pass in.
        for (auto it = _boutons.cbegin(); it != _boutons.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == c) return it.key();
        return -1;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return index().data(Qt::AccessibleTextRole).toString();
        if (t == QAccessible::Description) return index().data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        ClientCarteDelegue* d = delegueDe(_vue);
        if (!d || !isValid()) return {};
        const QModelIndex i = index();
        // The card's own rectangle is given, not the row's: the row also holds the margins, the
        // space beside a centred card and the extra room under the last one.
        const QRect c = d->zones(_vue->visualRect(i), i.data(Qt::UserRole).toMap()).carte;
        return QRect(_vue->viewport()->mapToGlobal(c.topLeft()), c.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        if (isValid() && _vue->selectionModel() && _vue->selectionModel()->isSelected(index())) s.selected = true;
        if (isValid() && !_vue->viewport()->rect().intersects(_vue->visualRect(index()))) s.invisible = true;
        return s;
    }

private:
    QModelIndex index() const { return _vue->model()->index(_rang, 0); }
    // The interface of the button at `i`, made the first time it is asked for (`i` is known to
    // be one of the card's buttons).
    QAccessibleInterface* enfant(int i) const
    {
        auto it = _boutons.constFind(i);
        if (it == _boutons.cend()) {
            auto* b = new BoutonCarteAccessible(_vue, _rang, i);
            // Registering gives the ownership to Qt and returns the id that is remembered here;
            // the destructor uses it to take the button away again.
            it = _boutons.insert(i, QAccessible::registerAccessibleInterface(b));
        }
        return QAccessible::accessibleInterface(*it);
    }
    QPointer<QAbstractItemView> _vue;
    int _rang;
    mutable QHash<int, QAccessible::Id> _boutons;
};

// The parent is looked up through the view's interface, which returns the same registered card
// each time, so the tree is consistent upwards and downwards. A row beyond the end gives null.
QAccessibleInterface* BoutonCarteAccessible::parent() const
{
    QAccessibleInterface* liste = QAccessible::queryAccessibleInterface(_vue.data());
    return liste ? liste->child(_rang) : nullptr;
}

QAccessibleInterface* ListeCartesAccessible::child(int i) const
{
    if (i < 0 || i >= childCount()) return nullptr;
    auto it = _cartes.constFind(i);
    // The card is made once per row and kept even when the list shrinks. The range check above
    // hides it until the row exists again, and then the same interface is reused.
    if (it == _cartes.cend()) it = _cartes.insert(i, QAccessible::registerAccessibleInterface(new CarteAccessible(vue(), i)));
    return QAccessible::accessibleInterface(*it);
}

int ListeCartesAccessible::indexOfChild(const QAccessibleInterface* c) const
{
    for (auto it = _cartes.cbegin(); it != _cartes.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == c) return it.key();
    return -1;
}

QAccessibleInterface* ListeCartesAccessible::childAt(int x, int y) const
{
    // The search is by row, so a point in the margin beside a card still finds that card.
    const QModelIndex i = vue()->indexAt(vue()->viewport()->mapFromGlobal(QPoint(x, y)));
    return i.isValid() ? child(i.row()) : nullptr;
}

// Qt calls this for each object that needs an interface. A null result, for anything but a view
// using this delegate, lets Qt go on to its other factories.
QAccessibleInterface* fabrique(const QString&, QObject* o)
{
    auto* vue = qobject_cast<QAbstractItemView*>(o);
    return delegueDe(vue) ? new ListeCartesAccessible(vue) : nullptr;
}
}

// Gives the delegate the view whose width it lays cards out for. The view should already have this
// delegate set, otherwise the method stops after storing the pointer and the exchange of the
// accessible interface below is skipped.
void ClientCarteDelegue::setVue(QAbstractItemView* vue)
{
    _vue = vue;
    if (!vue || vue->itemDelegate() != this) return;
    // An interface made for the view before it had this delegate (a change of its name sends
    // one) would be the plain list's: it gives way to the list of cards.
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(vue);
    if (i && !dynamic_cast<carte_client::ListeCartesAccessible*>(i)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
}

void activerAccessibiliteCartes()
{
    // The initialiser of a static local runs once, so the factory is installed a single time
    // however many delegates are created.
    static const bool fait = [] {
        QAccessible::installFactory(carte_client::fabrique);
        return true;
    }();
    Q_UNUSED(fait);
}

// The live viewport width wins, so the layout follows a resize; _largeur serves only while there
// is no view.
int ClientCarteDelegue::largeur() const { return _vue ? _vue->viewport()->width() : _largeur; }

// Computes every rectangle of a card from the row's top left corner and the available width; the
// height of ligne is not used. During the work h is the height used so far, counted from the
// card's top edge. The result must not depend on anything paint() cannot see, since drawing and
// hit tests call this separately.
ClientCarteDelegue::Zones ClientCarteDelegue::zones(const QRect& ligne, const QVariantMap& client) const
{
    const ValeursCarte v = ValeursCarte::depuis(client);
    // Taken first, because the local largeur declared below hides the method of that name.
    const int _largeur = largeur();
    Zones z;
    // The card is capped and centred, and a view narrower than 200 is laid out as if it had 200.
    // At 1200 wide the card takes 980 and starts 110 in; at 360 it takes 360 - 12 = 348 and starts
    // at the margin of 6.
    const int largeur = std::min(carte_client::largeurMax, std::max(200, _largeur) - 2 * carte_client::marge);
    const int x = ligne.left() + std::max(carte_client::marge, (std::max(200, _largeur) - largeur) / 2);
    int h = carte_client::bande + (carte_client::texteUtile(v.detail) ? carte_client::ligneDetail : 0);
    z.menu = QRect(x + largeur - 44, ligne.top() + carte_client::marge + 12, 36, 36);
    if (v.enDette) {
        h += carte_client::ligneFinances;
        // A date under the amounts needs a full line for its badge, 28 pixels. Beside the amounts,
        // the badge sits within their row and only the date text below it runs over, so 18 are
        // enough.
        if (v.retrait) h += carte_client::retraitDessous(largeur, v.dateRetraitTexte) ? 28 : 18;
        const int yBoutons = ligne.top() + carte_client::marge + h + 4;
        const QString libelle = QStringLiteral("Voir les factures / détail");
        // The added 22 pixels make room for the icon that paint() draws at the left of the label.
        z.factures = QRect(x + 12, yBoutons, carte_client::largeurBouton(libelle) + 22, carte_client::hauteurBouton);
        // The debt buttons stand at the right and go to a line of their own when they do not fit.
        const QStringList noms = _etat._boutonsDette(client);
        int total = 0;
        for (const QString& n : noms) total += carte_client::largeurBouton(n) + carte_client::ecartBoutons;
        // The debt buttons share the line of the invoices button only if they all fit. With x at 6
        // and a width of 348 the limit is 342; if the invoices button ends at 250, total may be at
        // most 342 - 250 - 16 = 76, and at 80 all the debt buttons move down together.
        const bool memeLigne = z.factures.right() + 16 + total <= x + largeur - 12;
        int droite = x + largeur - 12;
        int y = yBoutons;
        if (!memeLigne && !noms.isEmpty()) {
            y += carte_client::ligneBoutons;
            h += carte_client::ligneBoutons;
        }
        QList<QPair<QString, QRect>> places;
        // Placed from the right edge inwards, last name first, and prepended so that the list
        // keeps the order of noms. With the limit at 342 and widths of 80 and 70, the second
        // button starts at 272 and the first at 342 - 70 - 8 - 80 = 184.
        for (qsizetype i = noms.size() - 1; i >= 0; --i) {
            const int w = carte_client::largeurBouton(noms[i]);
            if (droite - w < x + 12) {   // still too narrow: one more line
                y += carte_client::ligneBoutons;
                // Each added line moves y and h together; raising only y would let the buttons
                // hang out of the card.
                h += carte_client::ligneBoutons;
                droite = x + largeur - 12;
            }
            places.prepend(qMakePair(noms[i], QRect(droite - w, y, w, carte_client::hauteurBouton)));
            droite -= w + carte_client::ecartBoutons;
        }
        z.boutons = places;
        // This counts the line that holds the invoices button; lines added for the debt buttons
        // are already in h.
        h += carte_client::ligneBoutons;
    }
    // Six pixels close the card at the bottom, and the row adds the margin above and below. A
    // customer with no debt and no detail gives h 60, a card of 66 and a row of 78; a debt without
    // detail or pickup, with its buttons on one line, gives 60 + 48 + 40 = 148, then 154 and 166.
    z.carte = QRect(x, ligne.top() + carte_client::marge, largeur, h + 6);
    z.hauteur = h + 6 + 2 * carte_client::marge;
    return z;
}

QSize ClientCarteDelegue::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Only the height is wanted here, so the row can be placed at the origin.
    const Zones z = zones(QRect(0, 0, largeur(), 0), index.data(Qt::UserRole).toMap());
    // Room under the last card for the floating add button.
    const bool derniere = index.row() == index.model()->rowCount() - 1;
    // The extra room goes into the row and not into the zones, so the last card is no taller than
    // the others.
    return {std::max(200, largeur()), z.hauteur + (derniere ? 80 : 0)};
}

// Draws one card over the rectangles of zones(). y starts under the band and moves down by the
// same constants, under the same conditions, as h does there; a change to one has to be made in
// the other.
void ClientCarteDelegue::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariantMap l = index.data(Qt::UserRole).toMap();
    const ValeursCarte v = ValeursCarte::depuis(l);
    const Zones z = zones(option.rect, l);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect c = z.carte;
    QPainterPath forme;
    // The half pixel inset centres the one pixel border on the pixel grid, which keeps it sharp
    // under antialiasing.
    forme.addRoundedRect(QRectF(c).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p->fillPath(forme, option.palette.base());
    // The selection shows only in the border, which takes the accent colour in place of grey.
    p->setPen(QPen(option.state & QStyle::State_Selected ? v.accent : QColor(0xdd, 0xdd, 0xdd), 1));
    p->drawPath(forme);
    // Clipped so that the square band and the left strip follow the rounded corners. The clipping
    // ends once both are filled.
    p->setClipPath(forme);
    // The accent marks the left edge and tints the upper band.
    QColor teinte = v.accent;
    teinte.setAlpha(28);
    p->fillRect(QRect(c.left(), c.top(), c.width(), carte_client::bande), teinte);
    p->fillRect(QRect(c.left(), c.top(), 5, c.height()), v.accent);
    p->setClipping(false);

    // Avatar, name, telephone, menu.
    const QRect avatar(c.left() + 16, c.top() + 10, 40, 40);
    p->setPen(Qt::NoPen);
    p->setBrush(v.accent);
    p->drawEllipse(avatar);
    p->setPen(Qt::white);
    p->setFont(carte_client::police(18, true));
    p->drawText(avatar, Qt::AlignCenter, v.nom.isEmpty() ? QStringLiteral("?") : v.nom.left(1).toUpper());
    const int xTexte = avatar.right() + 12;
    // The text stops 8 pixels before the menu button; a longer name is cut with an ellipsis.
    const int lTexte = z.menu.left() - 8 - xTexte;
    p->setPen(option.palette.text().color());
    p->setFont(carte_client::police(15, true));
    const QFontMetrics fmNom(p->font());
    const bool avecTel = carte_client::texteUtile(v.tel);
    // Without a telephone the name moves from 10 to 20 pixels down, which centres its 20 pixel
    // line on the avatar, whose middle is at 30.
    p->drawText(QRect(xTexte, c.top() + (avecTel ? 10 : 20), lTexte, 20), Qt::AlignLeft | Qt::AlignVCenter,
                fmNom.elidedText(v.nom, Qt::ElideRight, lTexte));
    if (avecTel) {
        p->setFont(carte_client::police(13));
        p->setPen(carte_client::grisTexte);
        p->drawText(QRect(xTexte, c.top() + 31, lTexte, 18), Qt::AlignLeft | Qt::AlignVCenter, v.tel);
    }
    p->drawPixmap(z.menu.adjusted(6, 6, -6, -6), pixmapIcone(QStringLiteral("more_vert"), 24, option.palette.text().color()));

    int y = c.top() + carte_client::bande;
    if (carte_client::texteUtile(v.detail)) {
        p->setFont(carte_client::police(13));
        p->setPen(carte_client::grisTexte);
        const QFontMetrics fm(p->font());
        const QString une = QString(v.detail).replace(QLatin1Char('\n'), QLatin1Char(' '));
        p->drawText(QRect(c.left() + 16, y, c.width() - 32, carte_client::ligneDetail), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(une, Qt::ElideRight, c.width() - 32));
        y += carte_client::ligneDetail;
    }
    if (v.enDette) {
        p->setPen(QColor(0xe0, 0xe0, 0xe0));
        p->drawLine(c.left() + 12, y + 2, c.right() - 12, y + 2);
        // Financial row: three labelled amounts.
        struct Chip { QString libelle; double valeur; QColor couleur; };
        const Chip chips[] = {{QStringLiteral("Montant"), v.total, QColor(0x75, 0x75, 0x75)},
                              {QStringLiteral("Payé"), v.paye, carte_client::vertCarte},
                              {QStringLiteral("Solde"), v.solde, v.solde > 0 ? carte_client::rougeCarte : carte_client::vertCarte}};
        const bool dessous = v.retrait && carte_client::retraitDessous(c.width(), v.dateRetraitTexte);
        // The amounts share what the date leaves. On a card of 500 with a date 100 wide that is
        // 356, so each amount gets 118; on a card of 360 the date goes below and each gets 328 / 3
        // = 109.
        const int largeurFin = v.retrait && !dessous ? c.width() - 32 - carte_client::largeurRetrait(v.dateRetraitTexte) - 12 : c.width() - 32;
        const int wChip = largeurFin / 3;
        for (int i = 0; i < 3; ++i) {
            const QRect r(c.left() + 16 + i * wChip, y + 6, wChip, carte_client::ligneFinances - 6);
            p->setFont(carte_client::police(11));
            p->setPen(carte_client::grisTexte);
            p->drawText(QRect(r.left(), r.top(), r.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, chips[i].libelle);
            p->setFont(carte_client::police(14, true));
            p->setPen(chips[i].couleur);
            p->drawText(QRect(r.left(), r.top() + 16, r.width(), 22), Qt::AlignLeft | Qt::AlignVCenter, montantCarte(chips[i].valeur));
        }
        if (v.retrait) {
            const QString delai = texteDelai(*v.retrait, Horloge::maintenant());
            const bool retard = delai == QLatin1String("En retard");
            p->setFont(carte_client::police(12, true));
            const int wBadge = QFontMetrics(p->font()).horizontalAdvance(delai) + 20;
            // Both positions stay inside the height that zones() reserved. Below the amounts, the
            // badge takes 2 + 22 of the 28 extra pixels; beside them, the date line ends 51 pixels
            // under y, within 48 + 18.
            const int yBadge = dessous ? y + carte_client::ligneFinances + 2 : y + 8;
            const QRect badge(dessous ? c.left() + 16 : c.right() - 16 - wBadge, yBadge, wBadge, 22);
            p->setPen(Qt::NoPen);
            p->setBrush(retard ? QColor(0xff, 0xeb, 0xee) : QColor(0xe3, 0xf2, 0xfd));
            p->drawRoundedRect(badge, 11, 11);
            p->setPen(retard ? carte_client::rougeCarte : QColor(0x15, 0x65, 0xc0));
            p->drawText(badge, Qt::AlignCenter, delai);
            p->setFont(carte_client::police(11));
            p->setPen(carte_client::grisTexte);
            const QString ligneRetrait = QStringLiteral("Retrait: ") + v.dateRetraitTexte;
            const int wRetrait = QFontMetrics(p->font()).horizontalAdvance(ligneRetrait);
            if (dessous)
                p->drawText(QRect(badge.right() + 10, badge.top(), wRetrait, 22), Qt::AlignLeft | Qt::AlignVCenter, ligneRetrait);
            else
                p->drawText(QRect(c.right() - 16 - wRetrait, badge.bottom() + 4, wRetrait, 18), Qt::AlignRight | Qt::AlignVCenter, ligneRetrait);
        }
        // The invoices button and the debt buttons.
        p->setFont(carte_client::police(13, true));
        p->setPen(QColor(0x15, 0x65, 0xc0));
        p->drawPixmap(QRect(z.factures.left() + 2, z.factures.top() + 5, 20, 20), pixmapIcone(QStringLiteral("receipt_long"), 20, QColor(0x15, 0x65, 0xc0)));
        p->drawText(z.factures.adjusted(26, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Voir les factures / détail"));
        for (const auto& [nom, r] : z.boutons) {
            // The colour is chosen by the label itself, so a label other than these two, or a
            // reworded one, falls back to dark blue.
            const QColor couleur = nom == QStringLiteral("Clôturer") ? carte_client::rougeCarte : nom == QLatin1String("Payer") ? carte_client::vertCarte : carte_client::bleuFonce;
            p->setPen(QPen(couleur, 1));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            p->drawText(r, Qt::AlignCenter, nom);
        }
    }
    p->restore();
}

// Turns a left button release into a press of the part under it. A return of true marks the event
// as handled; any other event or a click elsewhere on the card returns false and is left to the
// view.
bool ClientCarteDelegue::editorEvent(QEvent* e, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (e->type() != QEvent::MouseButtonRelease) return false;
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() != Qt::LeftButton) return false;
    const QVariantMap l = index.data(Qt::UserRole).toMap();
    // A click presses the same parts, in the same order, as an accessibility tool does.
    const QPoint pos = me->position().toPoint();
    // option.rect is the row as laid out in the viewport, the same frame as the mouse position, so
    // the zones can be compared with it directly. The first button that holds the point takes the
    // click.
    for (const Bouton& b : boutons(option.rect, l))
        if (b.zone.contains(pos)) {
            appuyer(b, l, me->globalPosition().toPoint());
            return true;
        }
    return false;
}
}
