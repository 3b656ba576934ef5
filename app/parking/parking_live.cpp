/*
 * Shows the vehicles now parked and runs their exits, new entries and lost-ticket penalties. A
 * load fills the tickets, the lower-cased search keys and the list model in one order, so one
 * index serves all three; a search then only chooses which indexes the view paints. Database work
 * and printing run in coroutines that hold the screen through a QPointer and look at it again
 * after a wait, because the user may have left meanwhile. Entry and exit forms prepare one shared
 * operation per form, so a second click after a failure resumes that operation instead of starting
 * another. An exit paid by mobile money leaves this path and goes to its own payment page.
 */
#include "parking/parking_live.h"
#include "components/bandeau_ecran.h"
#include "components/texte_affiche.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "historique/scanner_screen.h"
#include "parking/parking_pdf.h"
#include "parking/sortie_mobile_parking.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include "ventes/paiement_mobile_screen.h"
#include "components/navigateur.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include <QAbstractListModel>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace zolt {

namespace {
const QStringList plVehicules{QStringLiteral("Voiture"), QStringLiteral("Moto"), QStringLiteral("Camion"), QStringLiteral("Bus"), QStringLiteral("Autre")};
// Must keep the 19-character layout that plSecondes reads by position: the current time is written
// with it and read back, so another layout would make every duration in the list show "0 min".
const QString plFormatHeure = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString plOuTiret(const QVariant& v)
{
    const QString t = texteParking(v);
    return t.isEmpty() ? QStringLiteral("-") : t;
}

// A stored time "yyyy-MM-dd HH:mm:ss" as seconds of the wall clock, read by hand: for every row
// shown at each keystroke, the general date parser and the local-time conversion behind it cost
// more than the rest of the row. Anything else does not read.
std::optional<qint64> plSecondes(const QString& t)
{
    // The size is tested first because the separators and digits after it are read by fixed
    // position, which a shorter text would not have.
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':') return std::nullopt;
    const auto nombre = [&t](int debut, int longueur) {
        int v = 0;
        for (int i = debut; i < debut + longueur; ++i) {
            const char16_t c = t[i].unicode();
            // A character that is not a digit turns the whole part into -1, which the range tests
            // below refuse for hours, minutes and seconds: "1a" as the hour does not read.
            if (c < u'0' || c > u'9') return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const QDate d(nombre(0, 4), nombre(5, 2), nombre(8, 2));
    const int h = nombre(11, 2), m = nombre(14, 2), s = nombre(17, 2);
    // The calendar is checked as well as the ranges, so "2023-02-30 10:00:00" has the right shape
    // and still gives nothing.
    if (!d.isValid() || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    // Days and time of day become one count, so a stay across midnight is a plain subtraction:
    // from 23:50:00 to 00:10:00 the next day is 1200 seconds, or 20 minutes. No time zone enters,
    // so the result is meaningful only as a difference with another value from this function.
    return d.toJulianDay() * 86400 + h * 3600 + m * 60 + s;
}

// The time parked until `maintenant` (read once for every row shown), in whole minutes as the
// fee rule counts them: 0 for an entry time that does not read or lies ahead.
QString plDuree(const QVariantMap& ticket, std::optional<qint64> maintenant)
{
    const auto entree = plSecondes(texteParking(ticket.value(QStringLiteral("heure_entree"))));
    // Either time missing gives 0. From 08:15:30 to 10:20:00 there are 7470 seconds, which the
    // division below cuts to 124 whole minutes, shown as "2h 04".
    const qint64 secondes = entree && maintenant ? *maintenant - *entree : 0;
    return ParkingLiveScreen::_fmtDuree(secondes <= 0 ? 0 : int(secondes / 60));
}

// A ticket counts as a subscriber's as soon as abonne_id holds some text. The note, the vehicle
// label and the exit dialog all rely on this one test.
bool plAbonne(const QVariantMap& t) { return !texteParking(t.value(QStringLiteral("abonne_id"))).isEmpty(); }

QPushButton* plBoutonPrincipal(const QString& texte, const QString& couleur, QWidget* parent)
{
    // A push button takes a single "&" in its text as a shortcut mark, and labels such as
    // "Encaisser & sortir" contain one. The untouched text goes to the object name and the
    // accessible name.
    auto* b = new QPushButton(texteSansRaccourci(texte), parent);
    b->setObjectName(texte);
    b->setAccessibleName(texte);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:10px;padding:10px 14px;}"
                                    "QPushButton:disabled{background:#94A3B8;}")
                         .arg(couleur));
    return b;
}

// One line of the exit dialog: the label in grey at the left, the value in bold at the right.
QWidget* plLigne(const QString& libelle, const QString& valeur, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 2, 0, 2);
    auto* g = new QLabel(libelle, w);
    g->setStyleSheet(QStringLiteral("color:#64748B;"));
    auto* d = new QLabel(valeur, w);
    // The label is part of the object name, so renaming a line of the dialog also changes the name
    // its value is found by, for instance "valeur_Plaque".
    d->setObjectName(QStringLiteral("valeur_") + libelle);
    d->setStyleSheet(QStringLiteral("font-weight:bold;"));
    d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(g);
    l->addWidget(d, 1);
    return w;
}

// What a row of present vehicles shows of its ticket.
QString plNote(const QVariantMap& t)
{
    // The subscription is tested before the amount paid, in the same order as plVehicule and the
    // exit dialog, so a subscriber's ticket that also carries an amount is presented as a
    // subscription everywhere.
    if (plAbonne(t)) return QStringLiteral("Abonné");
    if (ParkingService::_d(t.value(QStringLiteral("montant_paye"))) > 0) return QStringLiteral("Forfait payé — sortie libre");
    return {};
}

QString plVehicule(const QVariantMap& t)
{
    QString vehicule = texteParking(t.value(QStringLiteral("type_vehicule")));
    if (plAbonne(t))
        vehicule += QStringLiteral(" (Abonné)");
    else if (ParkingService::_d(t.value(QStringLiteral("montant_paye"))) > 0)
        vehicule += QStringLiteral(" (Forfait payé)");
    return vehicule;
}
}

// One present vehicle as the list paints it: the texts are made once per load, the time parked
// at each fill from the entry time read once.
struct VehiculePresent {
    // Used to find the selected vehicle again after a refill, when its row number may have
    // changed.
    QString id;
    QString plaque;
    QString vehicule;   // the type with "(Abonné)" or "(Forfait payé)"
    QString type;
    QString code;
    QString entree;
    QString note;
    // Empty when the entry time does not read; the duration is then shown as "0 min".
    std::optional<qint64> entreeSecondes;
    int ticket = 0;     // its place among the screen's tickets
};

// The present vehicles and the rows a search keeps, as indexes into them: a keystroke changes
// the indexes and the view paints the rows in sight, no widget per row.
class ModelePresents : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void charger(QList<VehiculePresent> v)
    {
        beginResetModel();
        _tous = std::move(v);
        // The shown rows are indexes into the list just replaced, so they are dropped within the
        // same reset. The model stays empty until montrer gives new ones.
        _montres.clear();
        endResetModel();
    }
    // Takes indexes into the list given to charger, with the clock reading and the layout they are
    // to be painted with. All of it changes inside one reset, so the view never sees new rows with
    // the old layout. A reset also clears the view's current row, which the caller has to set
    // again.
    void montrer(QList<int> lignes, std::optional<qint64> maintenant, bool table)
    {
        beginResetModel();
        _montres = std::move(lignes);
        _maintenant = maintenant;
        _table = table;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_montres.size()); }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (!i.isValid() || i.row() >= _montres.size()) return {};
        // The view paints through its delegate; the plate is the plain text of a row for whatever
        // else asks the model, and the accessible text holds everything the row shows.
        if (role == Qt::DisplayRole) return plOuTiretTexte(vehicule(i.row()).plaque);
        if (role == Qt::AccessibleTextRole) return textes(i.row()).join(QStringLiteral(" · "));
        return {};
    }
    // Goes from a row on screen to a vehicle in two steps: with _montres holding {0, 4}, row 1 is
    // vehicle 4. There is no bounds test here, so the row must be below rowCount().
    const VehiculePresent& vehicule(int ligne) const { return _tous.at(_montres.at(ligne)); }
    bool table() const { return _table; }
    QString duree(const VehiculePresent& v) const
    {
        // Counts as plDuree does, from seconds already read. The two must stay alike, or the list
        // and _elapsed would disagree for the same ticket.
        const qint64 s = v.entreeSecondes && _maintenant ? *_maintenant - *v.entreeSecondes : 0;
        return ParkingLiveScreen::_fmtDuree(s <= 0 ? 0 : int(s / 60));
    }
    QStringList textes(int ligne) const
    {
        const VehiculePresent& v = vehicule(ligne);
        // Five texts for the table's first five columns; the sixth holds only the painted button.
        // A card has three lines, or four with a note, and paint() relies on the note being at
        // index 3 to colour it green.
        if (_table) return {plOuTiretTexte(v.plaque), v.vehicule, v.code, v.entree, duree(v)};
        QStringList l{plOuTiretTexte(v.plaque), v.type + QStringLiteral(" · ") + v.code, QStringLiteral("Entré : ") + v.entree + QStringLiteral("  ·  ") + duree(v)};
        if (!v.note.isEmpty()) l << v.note;
        return l;
    }
    static QString plOuTiretTexte(const QString& t) { return t.isEmpty() ? QStringLiteral("-") : t; }

private:
    QList<VehiculePresent> _tous;
    // Indexes into _tous in display order, each valid only until the next charger.
    QList<int> _montres;
    // One clock reading shared by all rows. Durations do not advance by themselves: they change
    // when montrer is called again, after a load, a search or a change of layout.
    std::optional<qint64> _maintenant;
    bool _table = false;
};

namespace {
const QStringList plEntetes{QStringLiteral("Plaque"), QStringLiteral("Véhicule"), QStringLiteral("Ticket"), QStringLiteral("Entrée"), QStringLiteral("Durée"),
                            QStringLiteral("Action")};

// The table's six columns across a row's width; the header uses the same.
QList<QRect> plColonnes(const QRect& r)
{
    // Shares of the first five columns; the sixth takes the rest. A row 1000 px wide gives 180,
    // 220, 220, 180 and 100, and the last column starts at 900 and is 100 wide.
    static const double parts[] = {0.18, 0.22, 0.22, 0.18, 0.10};
    QList<QRect> c;
    int x = r.left();
    for (const double p : parts) {
        const int w = int(r.width() * p);
        c << QRect(x, r.top(), w, r.height());
        x += w;
    }
    // Each width above is cut to whole pixels, so the last column absorbs what the cuts leave and
    // the columns always end at the row's edge. The + 1 is there because QRect::right() is the
    // last pixel inside the rectangle.
    c << QRect(x, r.top(), r.right() - x + 1, r.height());
    return c;
}

// Where a row paints its exit button: the start of the table's last column, or the card's right.
QRect plBoutonLigne(const QRect& r, bool table)
{
    // Painting, click detection and rectSortie all go through this function, so the button reacts
    // exactly where it is drawn. In a card row from x = 0 to 399 the button starts at 399 - 14 -
    // 84 = 301.
    const QSize taille(84, 30);
    const int x = table ? plColonnes(r).last().left() + 8 : r.right() - 14 - taille.width();
    return QRect(QPoint(x, r.top() + (r.height() - taille.height()) / 2), taille);
}

void plPeindreBouton(QPainter* p, const QRect& r, const QFont& police)
{
    // Leaves its own pen, brush and font on the painter; the caller saves and restores the painter
    // around it.
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0x25, 0x63, 0xEB));
    p->drawRoundedRect(r, 8, 8);
    p->setPen(Qt::white);
    p->setFont(police);
    p->drawText(r, Qt::AlignCenter, QStringLiteral("Sortie"));
}

QFont plPoliceGrasse(const QFont& base, int pixels = 0)
{
    QFont f = base;
    f.setBold(true);
    // With 0 the size of the base font is kept, as setPixelSize needs a value above zero.
    if (pixels > 0) f.setPixelSize(pixels);
    return f;
}

// Paints a row and its exit button without any widget, and turns a click on the painted button
// into a call with the row number. The model is cast without a check, so the view must use
// ModelePresents directly: a proxy model in between would make each of those casts invalid.
class DelegueVehicule : public QStyledItemDelegate {
public:
    DelegueVehicule(std::function<void(int)> sortie, QObject* parent) : QStyledItemDelegate(parent), _sortie(std::move(sortie)) {}

    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const auto* m = static_cast<const ModelePresents*>(i.model());
        const int ligne = o.fontMetrics.height();
        // The 400 and 300 are only hints of width; what matters is the height, which is the same
        // for every row of a layout, as the view's uniform item sizes require.
        if (m->table()) return {400, qMax(44, ligne + 20)};
        // Room for the note line on every card: the rows keep one height, which the view lays out
        // without asking each row.
        return {300, 26 + QFontMetrics(plPoliceGrasse(o.font, 15)).height() + 3 * (ligne + 4)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const auto* m = static_cast<const ModelePresents*>(i.model());
        const QStringList t = m->textes(i.row());
        // Selected and focused are separate states: the first changes the background or the frame,
        // the second adds the dashed outline at the end.
        const bool choisi = o.state & QStyle::State_Selected;
        const QColor texte(0x0F, 0x17, 0x2A), gris(0x47, 0x55, 0x69);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QRect cadre = o.rect;
        if (m->table()) {
            p->fillRect(o.rect, choisi ? QColor(0xDB, 0xEA, 0xFE) : i.row() % 2 ? QColor(0xF8, 0xFA, 0xFC) : QColor(Qt::white));
            p->setPen(QColor(0xE2, 0xE8, 0xF0));
            p->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
            // The same cut as the column titles, so texts and titles stay aligned at any width.
            const QList<QRect> c = plColonnes(o.rect);
            for (int k = 0; k < t.size(); ++k) {
                const QFont police = k == 0 ? plPoliceGrasse(o.font) : o.font;
                const QRect zone = c.at(k).adjusted(8, 0, -6, 0);
                p->setFont(police);
                p->setPen(k == 0 ? texte : gris);
                p->drawText(zone, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(police).elidedText(t.at(k), Qt::ElideRight, zone.width()));
            }
        } else {
            // The card is drawn a little inside its row, which leaves a gap between neighbours;
            // the focus outline below follows this smaller frame.
            cadre = o.rect.adjusted(2, 3, -2, -3);
            p->setPen(QColor(choisi ? 0x25 : 0xE2, choisi ? 0x63 : 0xE8, choisi ? 0xEB : 0xF0));
            p->setBrush(choisi ? QColor(0xEF, 0xF6, 0xFF) : QColor(Qt::white));
            // A one-pixel line is centred on its coordinates, so the half-pixel shift puts it on
            // whole pixels and keeps the smoothed border sharp.
            p->drawRoundedRect(QRectF(cadre).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
            const QRect bouton = plBoutonLigne(o.rect, false);
            int y = cadre.top() + 10;
            for (int k = 0; k < t.size(); ++k) {
                const QFont police = k == 0 ? plPoliceGrasse(o.font, 15) : o.font;
                const QFontMetrics fm(police);
                // The text stops 12 px before the button, and longer text is elided there.
                // Vertically, lines start 13 px below the row's top (3 of gap, 10 of padding), and
                // the height from sizeHint leaves the same 13 px under a fourth line.
                const QRect zone(cadre.left() + 12, y, bouton.left() - 12 - (cadre.left() + 12), fm.height());
                p->setFont(police);
                p->setPen(k == 0 ? texte : k == 3 ? QColor(0x15, 0x80, 0x3D) : gris);
                p->drawText(zone, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(t.at(k), Qt::ElideRight, zone.width()));
                y += fm.height() + 4;
            }
        }
        plPeindreBouton(p, plBoutonLigne(o.rect, m->table()), o.font);
        if (o.state & QStyle::State_HasFocus) {
            p->setPen(QPen(QColor(0x25, 0x63, 0xEB), 1, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(cadre.adjusted(1, 1, -2, -2));
        }
        p->restore();
    }

    bool editorEvent(QEvent* e, QAbstractItemModel* modele, const QStyleOptionViewItem& o, const QModelIndex& i) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            const auto* souris = static_cast<QMouseEvent*>(e);
            const bool table = static_cast<const ModelePresents*>(modele)->table();
            // The exit opens on release of the left button inside the painted button. A click
            // anywhere else in the row goes on to the base class and merely selects.
            if (souris->button() == Qt::LeftButton && plBoutonLigne(o.rect, table).contains(souris->position().toPoint())) {
                _sortie(i.row());
                // Reports the event as handled, so the base class does not process the same
                // release a second time.
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, modele, o, i);
    }

private:
    std::function<void(int)> _sortie;
};

// The rows whose plate or ticket code holds the search, lower-cased.
QList<int> plFiltrer(const QString& recherche, const QList<QPair<QString, QString>>& cles)
{
    // Spaces around the search are ignored and the keys arrive already lower-cased, so " AB1 "
    // finds the plate "xab123". An empty search keeps every row. The indexes come out in rising
    // order, which keeps the list in the order of the load.
    const QString q = recherche.trimmed().toLower();
    QList<int> l;
    l.reserve(cles.size());
    for (int i = 0; i < int(cles.size()); ++i)
        if (q.isEmpty() || cles.at(i).first.contains(q) || cles.at(i).second.contains(q)) l << i;
    return l;
}
}

// The table's column titles, over the view's columns.
class EnteteVehicules : public QWidget {
public:
    EnteteVehicules(QListView* vue, QWidget* parent) : QWidget(parent), _vue(vue)
    {
        setObjectName(QStringLiteral("enteteVehicules"));
        // Fixed from the font in use when the header is built, with 8 px above and below the text.
        setFixedHeight(fontMetrics().height() + 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xF1, 0xF5, 0xF9));
        const QFont police = plPoliceGrasse(font());
        p.setFont(police);
        p.setPen(QColor(0x33, 0x41, 0x55));
        // The width is the view's viewport and not this widget's: a vertical scroll bar narrows
        // the rows but not the header, and the titles would drift away from their columns.
        const QList<QRect> c = plColonnes(QRect(0, 0, _vue->viewport()->width(), height()));
        for (int k = 0; k < plEntetes.size(); ++k) {
            const QRect zone = c.at(k).adjusted(8, 0, -6, 0);
            p.drawText(zone, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(police).elidedText(plEntetes.at(k), Qt::ElideRight, zone.width()));
        }
    }

private:
    QListView* _vue;
};

// Builds the whole screen once: the list and its model exist from the start, and later loads only
// refill them. The starting selection state is set before _init(), which comes last because
// everything it may touch has to exist by then.
ParkingLiveScreen::ParkingLiveScreen(QWidget* parent) : EcranParking(QStringLiteral("ParkingLiveScreen"), QStringLiteral("Parking en direct"), parent)
{
    auto* actualiser = boutonLigneParking(this, QStringLiteral("Actualiser"), QStringLiteral("refresh"), Qt::white);
    ajouterAction(actualiser);
    connect(actualiser, &QToolButton::clicked, this, [this] { _loadAll(); });
    auto* menuBtn = boutonLigneParking(this, QStringLiteral("Menu"), QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(menuBtn);
    auto* menu = new QMenu(menuBtn);
    QAction* perdu = menu->addAction(QStringLiteral("Ticket perdu (pénalité)"));
    perdu->setObjectName(QStringLiteral("ticketPerdu"));
    connect(perdu, &QAction::triggered, this, [this] { _ticketPerdu(); });
    menuBtn->setMenu(menu);
    ouvrirMenuAuClic(menuBtn);
    ajouterAction(menuBtn);

    corps()->setSpacing(10);
    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(12);
    auto* entree = plBoutonPrincipal(QStringLiteral("ENTRÉE"), QStringLiteral("#16A34A"), this);
    auto* sortie = plBoutonPrincipal(QStringLiteral("SORTIE (scan)"), QStringLiteral("#2563EB"), this);
    poserIcone(entree, QStringLiteral("login"), Qt::white);
    poserIcone(sortie, QStringLiteral("qr_code_scanner"), Qt::white);
    entree->setMinimumHeight(56);
    sortie->setMinimumHeight(56);
    connect(entree, &QPushButton::clicked, this, [this] { _nouvelleEntree(); });
    connect(sortie, &QPushButton::clicked, this, [this] { _scannerSortie(); });
    boutons->addWidget(entree);
    boutons->addWidget(sortie);
    corps()->addLayout(boutons);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("recherche"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher plaque ou ticket…"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher plaque ou ticket…"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    corps()->addWidget(_recherche);
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("compteVehicules"));
    corps()->addWidget(_compte);
    // afficher picks pages by number, so they must be added in this order: 0 for loading, 1 for no
    // vehicle, 2 for the list.
    _pile = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement…"), _pile);
    attente->setAlignment(Qt::AlignCenter);
    _pile->addWidget(attente);
    auto* vide = new QLabel(QStringLiteral("Aucun véhicule en stationnement."), _pile);
    vide->setObjectName(QStringLiteral("aucunVehicule"));
    vide->setAlignment(Qt::AlignCenter);
    _pile->addWidget(vide);

    _zoneListe = new QWidget(_pile);
    _zoneListe->setObjectName(QStringLiteral("listeVehicules"));
    auto* lz = new QVBoxLayout(_zoneListe);
    lz->setContentsMargins(0, 0, 0, 0);
    lz->setSpacing(0);
    _vue = new QListView(_zoneListe);
    _vue->setObjectName(QStringLiteral("vueVehicules"));
    _vue->setAccessibleName(QStringLiteral("Véhicules présents"));
    _vue->setFrameShape(QFrame::NoFrame);
    // The view measures one row and applies its height to all, which is correct only while
    // sizeHint does not depend on the row's content.
    _vue->setUniformItemSizes(true);
    _vue->setSelectionMode(QAbstractItemView::SingleSelection);
    _vue->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _vue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _vue->setMouseTracking(false);
    _modele = new ModelePresents(_vue);
    _vue->setModel(_modele);
    // The delegate knows only row numbers; _sortieLigne turns them into tickets.
    _vue->setItemDelegate(new DelegueVehicule([this](int ligne) { _sortieLigne(ligne); }, _vue));
    _entete = new EnteteVehicules(_vue, _zoneListe);
    lz->addWidget(_entete);
    lz->addWidget(_vue, 1);
    // Enter (or a double click) on a row opens its exit; its context menu holds the same.
    connect(_vue, &QAbstractItemView::activated, this, [this](const QModelIndex& i) { _sortieLigne(i.row()); });
    // One action owned by the view and lent to each context menu, so it outlives the menus, which
    // delete themselves on closing.
    auto* sortieMenu = new QAction(QStringLiteral("Sortie"), _vue);
    sortieMenu->setObjectName(QStringLiteral("Sortie"));
    connect(sortieMenu, &QAction::triggered, this, [this] { _sortieLigne(_vue->currentIndex().row()); });
    _vue->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_vue, &QWidget::customContextMenuRequested, this, [this, sortieMenu](const QPoint& pos) {
        const QModelIndex i = _vue->indexAt(pos);
        if (!i.isValid()) return;
        // The action acts on the current row, so the row under the pointer has to become current
        // before the menu opens.
        _vue->setCurrentIndex(i);
        auto* m = new QMenu(this);
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->addAction(sortieMenu);
        m->popup(_vue->viewport()->mapToGlobal(pos));
    });
    // Model resets clear the current row without sending this signal, which is why afficher also
    // calls _majSelection itself.
    connect(_vue->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { _majSelection(); });
    auto* basListe = new QHBoxLayout;
    basListe->setContentsMargins(0, 8, 0, 0);
    _sortieSelection = new QPushButton(QStringLiteral("Sortie"), _zoneListe);
    _sortieSelection->setObjectName(QStringLiteral("sortieSelection"));
    _sortieSelection->setStyleSheet(QStringLiteral("QPushButton{background:#2563EB;color:white;border-radius:8px;padding:8px 18px;}"
                                                   "QPushButton:disabled{background:#94A3B8;}"));
    connect(_sortieSelection, &QPushButton::clicked, this, [this] { _sortieLigne(_vue->currentIndex().row()); });
    basListe->addStretch();
    basListe->addWidget(_sortieSelection);
    lz->addLayout(basListe);
    // The width of this zone decides between table and cards, so its own resizes are watched
    // rather than the screen's.
    _zoneListe->installEventFilter(this);
    _pile->addWidget(_zoneListe);
    corps()->addWidget(_pile, 1);
    connect(_recherche, &QLineEdit::textChanged, this, [this] { afficher(); });
    _majSelection();
    _init();
}

// During a load a change of width is left alone, because the afficher that ends the load reads the
// width again. The event goes on to the base class in every case.
bool ParkingLiveScreen::eventFilter(QObject* o, QEvent* e)
{
    // Crossing 820 px lays the rows out the other way: they are painted again, nothing is built.
    if (o == _zoneListe && e->type() == QEvent::Resize && enTable() != _modele->table() && !_chargement) afficher();
    return EcranParking::eventFilter(o, e);
}

// 820 px is already the table and 819 px still cards.
bool ParkingLiveScreen::enTable() const { return _zoneListe->width() >= 820; }

// A row outside the list gives an empty list of texts, where the model itself would fail on the
// index.
QStringList ParkingLiveScreen::textesLigne(int ligne) const { return ligne >= 0 && ligne < _modele->rowCount() ? _modele->textes(ligne) : QStringList(); }

// The rectangle is in the coordinates of the view's viewport, and follows the layout last given to
// the model.
QRect ParkingLiveScreen::rectSortie(int ligne) const { return plBoutonLigne(_vue->visualRect(_modele->index(ligne)), _modele->table()); }

// Reads tickets, tariffs and payment means, then replaces the screen's copies together. All three
// queries finish before the first member is assigned, so a failure in any of them leaves the
// previous list usable, and the screen shows it again after the message.
QCoro::Task<> ParkingLiveScreen::_loadAll()
{
    QPointer<ParkingLiveScreen> moi(this);
    if (_nomSuc.isEmpty() && !_filtreSuc.isEmpty()) _nomSuc = QStringLiteral("Ma succursale");
    majSousTitre();
    // The service and the branch are copied into the coroutine: the screen may be destroyed while
    // a query is pending, and its members could then no longer be read.
    ParkingService s = _service;
    const QString suc = _filtreSuc;
    _chargement = true;
    // Counts work in progress. Each path that ends with the screen still alive must take its step
    // back down; once the screen is gone the counter is gone with it, so those paths simply
    // return.
    ++_travaux;
    afficher();
    try {
        const QList<QVariantMap> tickets = co_await s.getTicketsEnCours(suc);
        const QList<QVariantMap> tarifs = co_await s.getTarifs(suc);
        const QStringList comptes = co_await s.getComptes();
        // Nothing of the screen may be touched before this test, since it may have been closed
        // during any of the waits above.
        if (!moi) co_return;
        _tickets = tickets;
        // The search reads these at every keystroke, the rows paint these: made once per load.
        _cles.clear();
        _cles.reserve(tickets.size());
        QList<VehiculePresent> vehicules;
        vehicules.reserve(tickets.size());
        for (int i = 0; i < int(tickets.size()); ++i) {
            const QVariantMap& t = tickets.at(i);
            VehiculePresent v;
            v.id = texteParking(t.value(QStringLiteral("id")));
            v.plaque = texteParking(t.value(QStringLiteral("plaque")));
            v.type = texteParking(t.value(QStringLiteral("type_vehicule")));
            v.vehicule = plVehicule(t);
            v.code = texteParking(t.value(QStringLiteral("code_ticket")));
            v.entree = texteParking(t.value(QStringLiteral("heure_entree")));
            v.note = plNote(t);
            v.entreeSecondes = plSecondes(v.entree);
            // The ticket's position is kept because rows are filtered: it leads from a painted row
            // back to the full ticket needed for the exit.
            v.ticket = i;
            // Appended once per ticket, in the order of _tickets, even when plate or code is
            // empty. Skipping one would shift every later index and open the exit of another
            // vehicle.
            _cles.append({v.plaque.toLower(), v.code.toLower()});
            vehicules << std::move(v);
        }
        _modele->charger(std::move(vehicules));
        _tarifs = tarifs;
        _comptes = comptes;
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        _dire(messageEchecBase(e, QStringLiteral("Les véhicules présents n'ont pas pu être chargés.")), true);
    } catch (const std::exception& e) {
        if (!moi) co_return;
        _dire(QStringLiteral("Erreur de chargement : ") + QString::fromUtf8(e.what()), true);
    }
    // Failed loads come here too, so the loading state always ends and the list returns.
    if (!moi) co_return;
    --_travaux;
    _chargement = false;
    afficher();
}

QList<QVariantMap> ParkingLiveScreen::_filtered() const
{
    QList<QVariantMap> l;
    // The keys and _tickets are replaced in the same load, so an index from the filter is valid in
    // both.
    for (const int i : plFiltrer(_recherche->text(), _cles)) l << _tickets.at(i);
    return l;
}

// Expects minutes of 0 or more. 59 gives "59 min", 60 gives "1h 00" and 125 gives "2h 05"; days
// are not split off, so 1500 gives "25h 00".
QString ParkingLiveScreen::_fmtDuree(int minutes)
{
    const int h = minutes / 60;
    const int reste = minutes % 60;
    if (h == 0) return QString::number(reste) + QStringLiteral(" min");
    return QString::number(h) + QStringLiteral("h ") + QStringLiteral("%1").arg(reste, 2, 10, QLatin1Char('0'));
}

// The clock is written as text and read back by plSecondes, so that both ends of the stay are
// counted the same way from their written form.
QString ParkingLiveScreen::_elapsed(const QVariantMap& ticket) const { return plDuree(ticket, plSecondes(Horloge::maintenant().toString(plFormatHeure))); }

QList<QVariantMap> ParkingLiveScreen::_tarifsPourEntree() const
{
    QList<QVariantMap> l;
    for (const auto& t : _tarifs)
        if (texteParking(t.value(QStringLiteral("mode"))) != QLatin1String("abonnement")) l << t;
    return l;
}

std::optional<QVariantMap> ParkingLiveScreen::tarifById(const QString& id) const
{
    // The empty id is the "Aucun (gratuit)" choice, which means no tariff and not a failed search.
    if (id.isEmpty()) return std::nullopt;
    // Looks only among the tariffs offered at entry, so the id of a subscription tariff gives
    // nothing here, whereas _sortie searches them all.
    for (const auto& t : _tarifsPourEntree())
        if (texteParking(t.value(QStringLiteral("id"))) == id) return t;
    return std::nullopt;
}

double ParkingLiveScreen::_penaliteDefaut() const
{
    // The first tariff with a penalty above zero wins, in the order they were loaded. With none,
    // the dialog starts at 0.00 and the cashier has to type an amount before it is accepted.
    for (const auto& t : _tarifs) {
        const double p = ParkingService::_d(t.value(QStringLiteral("penalite_perte")));
        if (p > 0) return p;
    }
    return 0;
}

void ParkingLiveScreen::_sortieLigne(int ligne)
{
    // Callers pass currentIndex().row() without a test; it is -1 when nothing is selected and is
    // ignored here.
    if (ligne >= 0 && ligne < _modele->rowCount()) _sortie(_tickets.at(_modele->vehicule(ligne).ticket));
}

void ParkingLiveScreen::_majSelection()
{
    // Keeps three things in step with the current row: the remembered ticket id, whether the
    // button can be used, and its accessible name, which includes the plate since the visible text
    // is the same for all vehicles.
    const QModelIndex i = _vue->currentIndex();
    _idSelection = i.isValid() ? _modele->vehicule(i.row()).id : QString();
    _sortieSelection->setEnabled(i.isValid());
    _sortieSelection->setAccessibleName(i.isValid() ? QStringLiteral("Sortie ") + _modele->vehicule(i.row()).plaque : QStringLiteral("Sortie"));
}

// Brings the page, the count and the rows in line with the search, the load state and the width.
// It is the single place that fills the model's shown rows, so any change to one of those three
// has to end here.
void ParkingLiveScreen::afficher()
{
    QList<int> l = plFiltrer(_recherche->text(), _cles);
    // Counts the rows the search keeps, not all vehicles present: with 12 parked and 3 matching,
    // it says 3. It must come before the list is moved into the model.
    _compte->setText(QString::number(l.size()) + QStringLiteral(" véhicule(s) présent(s)"));
    if (_chargement) {
        // The progress page shows once the event loop turns with the load still running: a
        // local load ends within the call, and switching to the page and back would lay out and
        // paint the rows again for a page nobody can see.
        QPointer<ParkingLiveScreen> moi(this);
        QMetaObject::invokeMethod(this, [moi] {
            if (moi && moi->_chargement) moi->_pile->setCurrentIndex(0);
        }, Qt::QueuedConnection);
        return;
    }
    // The same page serves an empty car park and a search without a match. The model is not
    // touched in that case, so the remembered selection survives and can return when the search is
    // widened.
    if (l.isEmpty()) {
        _pile->setCurrentIndex(1);
        return;
    }
    // The ticket selected stays selected while the search still shows it.
    const QString garde = _idSelection;
    _modele->montrer(std::move(l), plSecondes(Horloge::maintenant().toString(plFormatHeure)), enTable());
    _entete->setVisible(_modele->table());
    if (!garde.isEmpty())
        for (int i = 0; i < _modele->rowCount(); ++i)
            if (_modele->vehicule(i).id == garde) {
                // Restores the row by ticket id, as its number may have changed. If the search no
                // longer shows the ticket while others remain, the loop finds nothing and
                // _majSelection below forgets it, so clearing the search does not select it again.
                _vue->selectionModel()->setCurrentIndex(_modele->index(i), QItemSelectionModel::ClearAndSelect);
                break;
            }
    _majSelection();
    _pile->setCurrentIndex(2);
}

// Builds the entry sheet and returns it once open, without waiting for the user. All later work
// starts from the button's handler, which keeps the state of the attempt between clicks.
FeuilleBas* ParkingLiveScreen::_nouvelleEntree()
{
    auto* f = new FeuilleBas(this, 0.92, QStringLiteral("FeuilleEntree"));
    QVBoxLayout* c = formulaire(f, QStringLiteral("Nouvelle entrée"));
    QWidget* p = f->panneau();
    auto* plaque = champParking(p, c, QStringLiteral("Plaque / Immatriculation"));
    // textEdited fires for the user's typing and not for setText, so upper-casing here does not
    // call itself. setText sends the cursor to the end, hence the saved position: without it, a
    // letter corrected mid-plate would throw the cursor to the end.
    connect(plaque, &QLineEdit::textEdited, plaque, [plaque](const QString& s) {
        const int pos = plaque->cursorPosition();
        plaque->setText(s.toUpper());
        plaque->setCursorPosition(pos);
    });
    auto* vehicule = choixParking(p, c, QStringLiteral("Type de véhicule"), plVehicules);
    QStringList libelles{QStringLiteral("Aucun (gratuit)")};
    // Runs parallel to the labels: each tariff adds one entry to both, and the first pair is the
    // free choice with its empty id.
    QStringList ids{QString()};
    for (const auto& t : _tarifsPourEntree()) {
        libelles << texteParking(t.value(QStringLiteral("libelle"))) + QStringLiteral(" — ") +
                        (t.value(QStringLiteral("prix")).isNull() ? QStringLiteral("0") : texteParking(t.value(QStringLiteral("prix")))) +
                        QLatin1Char(' ') + texteParking(t.value(QStringLiteral("devise")));
        ids << texteParking(t.value(QStringLiteral("id")));
    }
    auto* tarif = choixParking(p, c, QStringLiteral("Tarif appliqué"), libelles, ids);
    // Proposes the first real tariff when there is one. It is done before the change handler is
    // connected, so the currency label is set by the explicit majZone() further down.
    if (ids.size() > 1) tarif->setCurrentIndex(1);
    auto* place = champParking(p, c, QStringLiteral("Place (facultatif)"));
    auto* ligneSwitch = new QHBoxLayout;
    auto* libSwitch = new QLabel(QStringLiteral("Encaisser maintenant (forfait)"), p);
    auto* forfait = new Interrupteur(p);
    forfait->setObjectName(QStringLiteral("Encaisser maintenant (forfait)"));
    forfait->setAccessibleName(QStringLiteral("Encaisser maintenant (forfait)"));
    libSwitch->setBuddy(forfait);
    ligneSwitch->addWidget(libSwitch, 1);
    ligneSwitch->addWidget(forfait);
    c->addLayout(ligneSwitch);
    auto* explication = new QLabel(QStringLiteral("Paiement unique à l'entrée : l'engin sort à n'importe quel moment, sans payer par heure ni abonnement."), p);
    explication->setWordWrap(true);
    explication->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
    c->addWidget(explication);
    auto* zonePaiement = new QWidget(p);
    zonePaiement->setObjectName(QStringLiteral("zoneForfait"));
    auto* lz = new QVBoxLayout(zonePaiement);
    lz->setContentsMargins(0, 0, 0, 0);
    auto* ligneMontant = new QHBoxLayout;
    auto* colMontant = new QVBoxLayout;
    auto* montant = champParking(zonePaiement, colMontant, QStringLiteral("Montant du forfait"));
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ligneMontant->addLayout(colMontant, 1);
    auto* deviseLbl = new QLabel(zonePaiement);
    deviseLbl->setObjectName(QStringLiteral("deviseForfait"));
    ligneMontant->addWidget(deviseLbl, 0, Qt::AlignBottom);
    lz->addLayout(ligneMontant);
    auto* mode = choixParking(zonePaiement, lz, QStringLiteral("Moyen de paiement"), _comptes);
    c->addWidget(zonePaiement);
    auto* valider = plBoutonPrincipal(QStringLiteral("Valider l'entrée & imprimer le ticket"), QStringLiteral("#16A34A"), p);
    c->addWidget(valider);
    auto* note = new QLabel(QStringLiteral("Un ticket avec QR sera généré. Le véhicule apparaîtra dans les présents."), p);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;"));
    c->addWidget(note);
    c->addStretch();

    const QString deviseService = _service.config().devise;
    const auto deviseDe = [this, tarif, deviseService] {
        const auto t = tarifById(valeurChoisie(tarif));
        if (t && t->contains(QStringLiteral("devise"))) return texteParking(t->value(QStringLiteral("devise")));
        return deviseService;
    };
    // Shows the payment fields only while the switch is on. The currency beside the amount is the
    // tariff's, or the service's when no tariff is chosen.
    const auto majZone = [=] {
        zonePaiement->setVisible(forfait->isChecked());
        const auto t = tarifById(valeurChoisie(tarif));
        const QString d = t ? texteParking(t->value(QStringLiteral("devise"))) : QString();
        deviseLbl->setText(d.isEmpty() ? deviseService : d);
    };
    connect(forfait, &QAbstractButton::toggled, f, [=, this](bool on) {
        // Only an empty amount is filled in, so switching off and on again keeps what the user
        // typed.
        if (on && montant->text().trimmed().isEmpty()) {
            const auto t = tarifById(valeurChoisie(tarif));
            if (t && t->contains(QStringLiteral("prix"))) montant->setText(texteParking(t->value(QStringLiteral("prix"))));
        }
        majZone();
    });
    connect(tarif, &QComboBox::currentIndexChanged, f, [=, this] {
        const auto t = tarifById(valeurChoisie(tarif));
        // Here the amount is replaced even if it was typed, because it belonged to the tariff just
        // left.
        if (forfait->isChecked() && t && t->contains(QStringLiteral("prix"))) montant->setText(texteParking(t->value(QStringLiteral("prix"))));
        majZone();
    });
    majZone();

    // Shared between the click handler and the coroutine, and as long-lived as the handler: this
    // is what lets a second click know what the first one achieved.
    auto op = std::make_shared<OperationParking>();
    QPointer<FeuilleBas> feuille(f);
    connect(valider, &QPushButton::clicked, f, [=, this] {
        const QString pl = plaque->text().trimmed().toUpper();
        if (pl.isEmpty()) return _dire(QStringLiteral("Saisissez la plaque."), true);
        const bool paye = forfait->isChecked();
        double somme = 0;
        if (paye) {
            const nombres::Saisie lu = nombres::lireSaisieMontant(montant->text(), deviseDe());
            if (!lu) return _dire(refusSaisieParking(QStringLiteral("Saisissez le montant du forfait."), montant->text(), lu), true);
            somme = lu.valeur;
            // Written as a negation so that a value that is not a number is refused together with
            // zero and negative amounts.
            if (!(somme > 0)) return _dire(QStringLiteral("Saisissez le montant du forfait."), true);
        }
        // Once the ticket is written only what is missing is sent again, under the same keys.
        if (!op->premierFait) {
            const QString devise = deviseDe();
            const QString moyen = paye ? valeurChoisie(mode) : QString();
            // The row is built again from the fields on every attempt that has not yet written the
            // ticket, so a correction made after a failure is taken into account.
            QVariantMap ligne = _service.ligneEntree(devise, moyen, place->text().trimmed(), pl, valeurChoisie(tarif), somme, valeurChoisie(vehicule));
            if (!op->ligne.isEmpty()) {
                // The new row takes back the iu and the code_ticket of the first attempt. Without
                // this, a retry after an unclear failure could record the same vehicle twice under
                // two codes.
                ligne.insert(QStringLiteral("iu"), op->ligne.value(QStringLiteral("iu")));
                ligne.insert(QStringLiteral("code_ticket"), op->ligne.value(QStringLiteral("code_ticket")));
            }
            QVariantMap enc;
            if (paye) {
                // Built after the earlier code has been put back, since the payment quotes the
                // ticket code: the other way round, it would name a code that the ticket does not
                // have.
                enc = _service.ligneEncaissement(QStringLiteral("Stationnement forfait ") + pl, moyen, pl, QStringLiteral("ticket"), somme,
                                                 texteParking(ligne.value(QStringLiteral("code_ticket"))), devise);
                if (!op->encaissement.isEmpty()) enc.insert(QStringLiteral("iu"), op->encaissement.value(QStringLiteral("iu")));
            }
            op->genre = OperationParking::Genre::Entree;
            op->ligne = ligne;
            op->encaissement = enc;
        }
        attente(valider, QStringLiteral("Veuillez patienter..."));
        // Returns at the coroutine's first wait; the sheet is passed as a QPointer because it may
        // be closed before the answer comes.
        _validerEntree(feuille, op);
    });
    f->ouvrir();
    plaque->setFocus();
    return f;
}

QCoro::Task<> ParkingLiveScreen::_validerEntree(QPointer<FeuilleBas> f, std::shared_ptr<OperationParking> op)
{
    QPointer<ParkingLiveScreen> moi(this);
    QPointer<QWidget> conteneur(f.data());
    // On false the sheet stays open with its fields, and the operation stays with the handler for
    // the next click. Only a completed operation goes on to close, print and reload.
    const bool ok = co_await _executer(conteneur, op);
    if (!moi || !ok) co_return;
    const OperationParking resultat = *op;
    if (f) f->fermer();
    ++_travaux;
    // Printing comes before the reload. _imprimerTicket catches its own errors, so a printer
    // failure does not prevent the new vehicle from appearing in the list.
    co_await _imprimerTicket(resultat.ligne);
    if (!moi) co_return;
    co_await _loadAll();
    if (moi) --_travaux;
}

QCoro::Task<> ParkingLiveScreen::_imprimerTicket(QVariantMap ticket)
{
    QPointer<ParkingLiveScreen> moi(this);
    try {
        const QByteArray pdf = ParkingPdf::genererTicketEntree(ticket);
        if (!moi) co_return;
        const QString prefixe = QStringLiteral("ticket_parking");
        co_await ParkingPdf::showOptions(this, pdf, prefixe);
    } catch (const std::exception& e) {
        // The ticket is already recorded at this point, and the message says so, so that the
        // cashier does not enter the vehicle a second time.
        if (moi) _dire(QStringLiteral("Ticket créé mais impression impossible : ") + QString::fromUtf8(e.what()), true);
    }
}

// Opens the exit dialog for one ticket and decides what is due. Subscribers and prepaid tickets
// get a note and no payment fields; others get an amount the cashier can change. Returns without
// waiting for the answer.
QDialog* ParkingLiveScreen::_sortie(const QVariantMap& ticket)
{
    // The exit time and the minutes are fixed when the dialog opens. The amount proposed and the
    // duration recorded therefore agree, however long the dialog stays open.
    const QString maintenant = Horloge::maintenant().toString(plFormatHeure);
    const int minutes = ParkingService::dureeMinutes(texteParking(ticket.value(QStringLiteral("heure_entree"))), maintenant);
    const bool abonne = plAbonne(ticket);
    const double payeEntree = ParkingService::_d(ticket.value(QStringLiteral("montant_paye")));
    const bool forfaitPaye = !abonne && payeEntree > 0;
    std::optional<QVariantMap> tarif;
    const QString tarifId = texteParking(ticket.value(QStringLiteral("tarif_id")));
    if (!tarifId.isEmpty())
        for (const auto& t : _tarifs)
            if (texteParking(t.value(QStringLiteral("id"))) == tarifId) {
                tarif = t;
                break;
            }
    // Nothing is due for a subscriber, for a prepaid ticket, or when the ticket's tariff is absent
    // from the loaded list. In the last case the field still appears, filled with 0.00, and the
    // cashier may type an amount.
    const double du = (abonne || forfaitPaye || !tarif) ? 0 : ParkingService::computeMontant(*tarif, minutes);
    QString devise = texteParking(ticket.value(QStringLiteral("devise")));
    if (devise.isEmpty()) devise = _service.config().devise;

    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("SortieVehicule"));
    d->setWindowTitle(QStringLiteral("Sortie du véhicule"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(380);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Sortie du véhicule"), d);
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    l->addWidget(plLigne(QStringLiteral("Plaque"), plOuTiret(ticket.value(QStringLiteral("plaque"))), d));
    l->addWidget(plLigne(QStringLiteral("Ticket"), plOuTiret(ticket.value(QStringLiteral("code_ticket"))), d));
    l->addWidget(plLigne(QStringLiteral("Entrée"), plOuTiret(ticket.value(QStringLiteral("heure_entree"))), d));
    l->addWidget(plLigne(QStringLiteral("Sortie"), maintenant, d));
    l->addWidget(plLigne(QStringLiteral("Durée"), _fmtDuree(minutes), d));
    // Both stay null when there is nothing to pay, and the handler below uses that to tell whether
    // there are fields to read.
    QLineEdit* montant = nullptr;
    QComboBox* mode = nullptr;
    if (abonne || forfaitPaye) {
        auto* n = new QLabel(abonne ? QStringLiteral("Abonné — sortie gratuite")
                                    : QStringLiteral("Forfait déjà payé à l'entrée (") + QString::number(payeEntree, 'f', 2) + QLatin1Char(' ') + devise +
                                          QStringLiteral(") — sortie libre"),
                             d);
        n->setObjectName(QStringLiteral("noteSortie"));
        n->setWordWrap(true);
        n->setStyleSheet(QStringLiteral("color:#15803D;font-weight:bold;"));
        l->addWidget(n);
    } else {
        auto* ligneMontant = new QHBoxLayout;
        auto* colMontant = new QVBoxLayout;
        montant = champParking(d, colMontant, QStringLiteral("Montant à payer"));
        montant->setText(QString::number(du, 'f', 2));
        montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        ligneMontant->addLayout(colMontant, 1);
        ligneMontant->addWidget(new QLabel(devise, d), 0, Qt::AlignBottom);
        l->addLayout(ligneMontant);
        auto* colMode = new QVBoxLayout;
        mode = choixParking(d, colMode, QStringLiteral("Moyen de paiement"), _comptes);
        l->addLayout(colMode);
    }
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    const QString texteValider = (abonne || forfaitPaye) ? QStringLiteral("Valider la sortie") : QStringLiteral("Encaisser & sortir");
    auto* valider = plBoutonPrincipal(texteValider, QStringLiteral("#2563EB"), d);
    valider->setObjectName(QStringLiteral("validerSortie"));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(valider);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);

    auto op = std::make_shared<OperationParking>();
    QPointer<QDialog> dialogue(d);
    // The handler holds its own copies of the ticket, minutes and currency, so a reload that
    // replaces _tickets while the dialog is open does not affect it.
    connect(valider, &QPushButton::clicked, d, [=, this] {
        // Once the first part is written, the operation is sent again exactly as it was prepared:
        // reading the fields anew could make the payment differ from the exit already recorded.
        if (!op->premierFait) {
            // A field left empty is a free exit; what is typed must be an amount of the ticket's
            // currency, or nothing is recorded and the dialog keeps it for a correction.
            double somme = 0;
            if (montant) {
                nombres::ReglesSaisie regles;
                regles.videVautZero = true;
                const nombres::Saisie lu = nombres::lireSaisieMontant(montant->text(), devise, regles);
                if (!lu) return _dire(lu.erreur, true);
                somme = lu.valeur;
            }
            const QString choisi = mode ? valeurChoisie(mode) : QString();
            const QString id = texteParking(ticket.value(QStringLiteral("id")));
            op->genre = OperationParking::Genre::Sortie;
            // Covers three cases without a new payment: subscriber, prepaid, and an amount of
            // zero, which is recorded as a free exit under the means chosen in the dialog.
            if (abonne || forfaitPaye || !(somme > 0)) {
                QString m = choisi;
                if (abonne) m = QStringLiteral("Abonnement");
                else if (forfaitPaye) {
                    // A prepaid exit keeps the payment means and the amount of the entry: a ticket
                    // prepaid 500 leaves with 500 and not 0, so what was collected is not erased
                    // from it.
                    m = texteParking(ticket.value(QStringLiteral("mode_paiement")));
                    if (m.isEmpty()) m = QStringLiteral("Forfait");
                }
                op->ligne = _service.champsSortie(minutes, m, id, forfaitPaye ? payeEntree : 0);
                // An empty payment tells _validerSortie that there is no receipt to print. It also
                // removes a payment prepared by an earlier attempt whose amount has since been set
                // to zero.
                op->encaissement.clear();
            } else if (ParkingService::reseauMobile(choisi)) {
                // Nothing is recorded here for mobile money: the dialog closes and the payment
                // page takes over. The dialog is deleted later, from the event loop, so the
                // handler's copies are still valid on the next line.
                if (dialogue) dialogue->accept();
                _sortieMobile(ticket, minutes, devise, choisi, somme);
                return;
            } else {
                const QString pl = texteParking(ticket.value(QStringLiteral("plaque")));
                op->ligne = _service.champsSortie(minutes, choisi, id, somme);
                QVariantMap enc = _service.ligneEncaissement(QStringLiteral("Stationnement ") + pl.trimmed(), choisi, pl, QStringLiteral("ticket"), somme,
                                                             texteParking(ticket.value(QStringLiteral("code_ticket"))), devise, id);
                // Same rule as for an entry: a retry builds the payment again from the fields but
                // keeps the iu of the first one.
                if (!op->encaissement.isEmpty()) enc.insert(QStringLiteral("iu"), op->encaissement.value(QStringLiteral("iu")));
                op->encaissement = enc;
            }
        }
        attente(annuler);
        attente(valider);
        _validerSortie(dialogue, op, ticket, minutes, devise);
    });
    d->open();
    return d;
}

QCoro::Task<> ParkingLiveScreen::_validerSortie(QPointer<QDialog> d, std::shared_ptr<OperationParking> op, QVariantMap ticket, int minutes, QString devise)
{
    QPointer<ParkingLiveScreen> moi(this);
    QPointer<QWidget> conteneur(d.data());
    // On false the dialog remains, so the cashier can click again with the same operation.
    const bool ok = co_await _executer(conteneur, op);
    if (!moi || !ok) co_return;
    const OperationParking resultat = *op;
    if (d) d->accept();
    ++_travaux;
    // Free exits stop after the message and the reload; only a collected amount leads to a
    // receipt.
    if (resultat.encaissement.isEmpty()) {
        _dire(QStringLiteral("Sortie enregistrée."));
        co_await _loadAll();
        if (moi) --_travaux;
        co_return;
    }
    // The list is read again before the receipt is offered, so the vehicle is gone from it while
    // the print options are on screen.
    co_await _loadAll();
    if (!moi) co_return;
    try {
        OptionsRecuParking o;
        o.codeTicket = texteParking(ticket.value(QStringLiteral("code_ticket")));
        o.entree = texteParking(ticket.value(QStringLiteral("heure_entree")));
        o.sortie = Horloge::maintenant().toString(plFormatHeure);
        o.dureeMinutes = minutes;
        // The means and the amount come from the recorded operation and not from the dialog, which
        // is closed by now.
        const QByteArray pdf = ParkingPdf::genererRecu(devise, QStringLiteral("Stationnement"), resultat.encaissement.value(QStringLiteral("mode_paiement")).toString(),
                                                       texteParking(ticket.value(QStringLiteral("plaque"))),
                                                       resultat.encaissement.value(QStringLiteral("montant")).toDouble(), o);
        const QString prefixe = QStringLiteral("recu_parking");
        co_await ParkingPdf::showOptions(this, pdf, prefixe);
    } catch (const std::exception& e) {
        // The exit and its payment are already recorded, so a receipt that cannot be made is only
        // logged and does not look like a failed exit.
        journal(QStringLiteral("⚠️ [Parking] reçu de sortie : ") + QString::fromUtf8(e.what()));
    }
    if (moi) --_travaux;
}

// Hands the exit to the mobile payment page without recording anything itself. The ticket data
// goes twice, in the page's parameters and in the SortieMobileParking object; both are filled from
// the same values and must stay equal.
void ParkingLiveScreen::_sortieMobile(const QVariantMap& ticket, int minutes, const QString& devise, const QString& reseau, double montant)
{
    Navigateur* n = navigateurDe(this);
    if (!n) return;
    SortieMobileParking::Ticket t;
    t.id = texteParking(ticket.value(QStringLiteral("id")));
    t.code = texteParking(ticket.value(QStringLiteral("code_ticket")));
    t.plaque = texteParking(ticket.value(QStringLiteral("plaque")));
    t.devise = devise;
    t.minutes = minutes;
    ParametresPaiementMobile p;
    p.mode = reseau;
    p.client = t.plaque;
    p.montant = montant;
    p.libelle = QStringLiteral("Stationnement");
    p.date = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd"));
    p.remise = QStringLiteral("0");
    p.devise = devise;
    p.remplacerParImpression = true;
    p.sortieParking = true;
    p.ticketId = t.id;
    p.ticketCode = t.code;
    p.plaque = t.plaque;
    p.deviseParking = devise;
    p.dureeMinutes = minutes;
    p.appelant = QStringLiteral("parking");
    p.parking = std::make_shared<SortieMobileParking>(t, reseau);
    auto* ecran = new PaiementMobileScreen(std::move(p));
    // Paid, abandoned or failed, the list is read again once the payment page is gone: an exit
    // not recorded leaves the vehicle present.
    QPointer<ParkingLiveScreen> moi(this);
    // Registered before the page is pushed, so its closing cannot be missed.
    apresFermeture(ecran, this, [moi] {
        if (moi) moi->_loadAll();
    });
    n->push(ecran);
}

QCoro::Task<> ParkingLiveScreen::_scannerSortie()
{
    QPointer<ParkingLiveScreen> moi(this);
    const std::optional<QString> lu = co_await ScannerScreen::scanner(this);
    // A scan given up or a blank code ends here without a message.
    if (!moi || !lu || lu->trimmed().isEmpty()) co_return;
    ParkingService s = _service;
    const QString code = lu->trimmed();
    ++_travaux;
    std::optional<QVariantMap> ticket;
    try {
        // The code is looked up through the service and not in the loaded list, so a ticket that
        // is already closed can be recognised and named as such below.
        ticket = co_await s.getTicketByCode(code);
    } catch (const SqliteErreur& e) {
        if (moi) {
            // The counter goes down on the error paths too, but only if the screen still exists.
            --_travaux;
            _dire(messageEchecBase(e, QStringLiteral("Le ticket n'a pas pu être lu.")), true);
        }
        co_return;
    } catch (const std::exception& e) {
        if (moi) {
            --_travaux;
            _dire(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), true);
        }
        co_return;
    }
    if (!moi) co_return;
    --_travaux;
    if (!ticket) {
        _dire(QStringLiteral("Ticket introuvable. Utilisez « Ticket perdu » si nécessaire."), true);
        co_return;
    }
    const QString etat = texteParking(ticket->value(QStringLiteral("etat")));
    // Only a ticket in this state opens the exit dialog, which keeps a closed ticket from being
    // charged again by scanning it twice.
    if (etat == QLatin1String("en_cours")) {
        _sortie(*ticket);
        co_return;
    }
    _dire(QStringLiteral("Ce ticket est déjà clôturé (") + etat + QStringLiteral(")."), true);
}

// Collects a penalty for a lost ticket. Nothing here closes a ticket or reloads the list, so the
// vehicle's own exit is still made from its row. The plate may be left empty; only the amount is
// checked.
QDialog* ParkingLiveScreen::_ticketPerdu()
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("TicketPerdu"));
    d->setWindowTitle(QStringLiteral("Ticket perdu — pénalité"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(360);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Ticket perdu — pénalité"), d);
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    auto* plaque = champParking(d, l, QStringLiteral("Plaque"));
    connect(plaque, &QLineEdit::textEdited, plaque, [plaque](const QString& s) {
        const int pos = plaque->cursorPosition();
        plaque->setText(s.toUpper());
        plaque->setCursorPosition(pos);
    });
    auto* ligne = new QHBoxLayout;
    auto* col = new QVBoxLayout;
    auto* penalite = champParking(d, col, QStringLiteral("Pénalité"));
    penalite->setText(QString::number(_penaliteDefaut(), 'f', 2));
    ligne->addLayout(col, 1);
    ligne->addWidget(new QLabel(_service.config().devise, d), 0, Qt::AlignBottom);
    l->addLayout(ligne);
    auto* mode = choixParking(d, l, QStringLiteral("Moyen de paiement"), _comptes);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* encaisser = plBoutonPrincipal(QStringLiteral("Encaisser"), QStringLiteral("#DC2626"), d);
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(encaisser);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<QDialog> dialogue(d);
    connect(encaisser, &QPushButton::clicked, d, [=, this] {
        // Unlike the exit dialog, no rule is given here that makes an empty field count as zero,
        // and a zero that does read is refused just below.
        const nombres::Saisie lu = nombres::lireSaisieMontant(penalite->text(), _service.config().devise);
        if (!lu) return _dire(refusSaisieParking(QStringLiteral("Montant invalide."), penalite->text(), lu), true);
        const double somme = lu.valeur;
        if (!(somme > 0)) return _dire(QStringLiteral("Montant invalide."), true);
        attente(annuler);
        attente(encaisser);
        _encaisserPenalite(dialogue, plaque->text().trimmed(), valeurChoisie(mode), somme);
    });
    d->open();
    return d;
}

QCoro::Task<> ParkingLiveScreen::_encaisserPenalite(QPointer<QDialog> d, QString plaque, QString mode, double penalite)
{
    QPointer<ParkingLiveScreen> moi(this);
    ParkingService s = _service;
    ++_travaux;
    try {
        const QString libelle = QStringLiteral("Pénalité ticket perdu ") + plaque;
        const QString type = QStringLiteral("penalite");
        // Everything after this wait must test the screen again, and the dialog separately, since
        // either may have gone.
        co_await s.enregistrerEncaissement(libelle, mode, plaque, type, penalite);
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        --_travaux;
        // Gives the dialog back with its fields as typed, so the cashier can try again.
        if (d) reactiver(d);
        _dire(messageEchecBase(e, QStringLiteral("La pénalité n'a pas été enregistrée.")), true);
        co_return;
    } catch (const std::exception& e) {
        if (!moi) co_return;
        --_travaux;
        if (d) reactiver(d);
        _dire(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), true);
        co_return;
    }
    if (!moi) co_return;
    // The dialog closes only once the payment is recorded, and before the receipt is made, so a
    // printing problem cannot lead to collecting the penalty again.
    if (d) d->accept();
    _dire(QStringLiteral("Pénalité encaissée."));
    try {
        const QByteArray pdf = ParkingPdf::genererRecu(s.config().devise, QStringLiteral("Pénalité ticket perdu"), mode, plaque, penalite);
        const QString prefixe = QStringLiteral("recu_penalite");
        co_await ParkingPdf::showOptions(this, pdf, prefixe);
    } catch (const std::exception& e) {
        // As with the exit receipt, the failure is only logged because the payment stands, and the
        // counter below still comes down.
        journal(QStringLiteral("⚠️ [Parking] reçu de pénalité : ") + QString::fromUtf8(e.what()));
    }
    if (moi) --_travaux;
}
}
