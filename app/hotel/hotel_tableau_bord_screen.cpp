/*
 * Builds and fills two screens of the hotel module, a dashboard of figures and alerts and a grid
 * of room states by day. Both follow one path: the constructor lays out a fixed frame, `_load`
 * awaits a `HotelService` call, stores the result in members, and `remplir` rebuilds the widgets
 * from those members before the finished page is shown. `remplir` takes no arguments, so the
 * members must be set before it runs. A number drawn from `_chargement` at the start of a load is
 * checked after the wait, before anything is kept or reported. On the dashboard, a resize only
 * places the existing tiles again and reads no data.
 */
#include "hotel/hotel_tableau_bord_screen.h"
#include "components/vider_disposition.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "services/sqlite_db.h"
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using hotel::valeurTexte;

namespace {
// Rounds to a whole number with French digit grouping, so 1234.6 reads as 1 235. The text is for
// display: `hotel::reel` does not strip group separators and would read it back as 0.
QString entier(double v) { return QLocale(QLocale::French, QLocale::France).toString(v, 'f', 0); }

// The help text also serves as accessible name, since a button made without `texte` shows nothing
// but its icon.
QToolButton* boutonBarre(QWidget* parent, const QString& nom, const QString& icone, const QString& aide, const QString& texte = {})
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setToolTip(aide);
    b->setAccessibleName(aide);
    b->setAutoRaise(true);
    // White on the title bar's blue, as its back arrow.
    poserIcone(b, icone, Qt::white);
    b->setStyleSheet(QStringLiteral("QToolButton{color:white;font-weight:bold;}"));
    if (!texte.isEmpty()) {
        b->setText(texte);
        // A tool button shows its icon alone by default, so the text set above would stay hidden
        // without this style.
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return b;
}

// Wrapping is on for each label made here; a caller that needs a single line turns it off
// afterwards, as the occupancy rate does.
QLabel* libelle(const QString& t, QWidget* parent, const QString& css, const QString& nom = {})
{
    auto* l = new QLabel(t, parent);
    l->setStyleSheet(css);
    l->setWordWrap(true);
    if (!nom.isEmpty()) l->setObjectName(nom);
    return l;
}
}

// ============================================================================ Occupancy dashboard

HotelTableauBordScreen::HotelTableauBordScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HotelTableauBordScreen"));
    BarreEcran* barre = nullptr;
    // `barre` is filled in by this call, so the buttons can only be created after it. The callback
    // handed over starts the same load as the refresh button.
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Tableau de bord"), [this] { _load(); }, &barre);
    auto* actualiser = boutonBarre(barre, QStringLiteral("actualiserTableau"), QStringLiteral("refresh"), QStringLiteral("Actualiser"));
    barre->ajouterAction(actualiser);
    connect(actualiser, &QToolButton::clicked, this, [this] { _load(); });
    _defil = new QScrollArea(_cadre.pages);
    // The page takes the width of the scroll area, so its content reflows instead of keeping a
    // size of its own.
    _defil->setWidgetResizable(true);
    _defil->setFrameShape(QFrame::NoFrame);
    _page = new QWidget(_defil);
    _page->setObjectName(QStringLiteral("pageTableau"));
    _corps = new QVBoxLayout(_page);
    _defil->setWidget(_page);
    _cadre.pages->addWidget(_defil);
    // Comes last because the coroutine starts running at once and uses `_cadre` straight away,
    // while `remplir` needs `_corps`. The returned task is dropped, so errors have to be dealt
    // with inside `_load`.
    _load();
}

QString HotelTableauBordScreen::_fmtMap(const MontantsParDevise& m)
{
    if (m.estVide()) return QStringLiteral("0");
    QStringList l;
    // Currencies stand side by side and are never summed, for example "1 235 USD · 40 000 FC".
    for (const auto& [d, v] : m.entrees()) l << entier(v) + QLatin1Char(' ') + d;
    return l.join(QStringLiteral(" · "));
}

// The rate is compared before any rounding: 79.6 is displayed as 80 % but is still orange.
QColor HotelTableauBordScreen::couleurTaux(double taux)
{
    if (taux >= 80) return QColor(0xC6, 0x28, 0x28);
    if (taux >= 50) return QColor(0xEF, 0x6C, 0x00);
    return QColor(0x2E, 0x7D, 0x32);
}

int HotelTableauBordScreen::colonnesPour(int largeur) { return largeur >= 1200 ? 4 : largeur >= 700 ? 3 : 2; }

QCoro::Task<> HotelTableauBordScreen::_load()
{
    // The screen may be destroyed while the call is awaited. After the wait, `moi` has to be
    // tested before any member is touched, which is why it stands first in each condition below.
    QPointer<HotelTableauBordScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    const int generation = _chargement.commencer(_cadre);
    // The results go through locals, so a load that fails or is dropped leaves the previous
    // `_stats` and `_alertes` as they were.
    hotel::StatistiquesHotel stats;
    hotel::AlertesHotel alertes;
    try {
        // One call returns both parts, so the figures and the alerts on screen come from the same
        // `Apercu`.
        const HotelService::Apercu a = co_await service.apercu();
        stats = a.statistiques;
        alertes = a.alertes;
    } catch (const SqliteErreur& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e, QStringLiteral("Le tableau de bord n'a pas pu être chargé."));
        co_return;
    } catch (const std::exception& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e);
        co_return;
    }
    // A reply that no longer counts stops here without touching `enCours`, the stored data or the
    // visible page.
    if (!moi || !_chargement.valable(this, generation)) co_return;
    _stats = stats;
    _alertes = alertes;
    _chargement.enCours = false;
    remplir();
    _cadre.pages->setCurrentWidget(_defil);
}

QWidget* HotelTableauBordScreen::_kpi(const QString& icone, const QString& titre, const QString& valeur, const QColor& couleur, const QString& nom)
{
    auto* t = new QFrame(_page);
    t->setObjectName(nom);
    t->setAccessibleName(titre);
    t->setAccessibleDescription(valeur);
    // The rule is tied to the object name because QLabel derives from QFrame: a plain QFrame
    // selector would also draw the border and background around the labels inside. `nom` therefore
    // has to be usable as a style sheet identifier.
    t->setStyleSheet(QStringLiteral("QFrame#%1{background:palette(base);border:1px solid #E0E0E0;border-radius:12px;}").arg(nom));
    auto* l = new QVBoxLayout(t);
    l->addWidget(etiquetteIcone(icone, 26, couleur, t));
    l->addWidget(libelle(titre, t, QStringLiteral("color:#757575;font-size:12px;border:none;")));
    l->addWidget(libelle(valeur, t, QStringLiteral("font-weight:bold;font-size:17px;border:none;"), QStringLiteral("valeurKpi")));
    // Takes up the spare height, so the icon and texts stay at the top when `disposerTuiles` makes
    // the tile taller than its content.
    l->addStretch(1);
    return t;
}

// The count is part of the heading, as in "Loyers en retard (3)", and the accessible name repeats
// the finished text.
QWidget* HotelTableauBordScreen::_section(const QString& titre, int nombre, const QString& icone, const QColor& couleur)
{
    auto* s = new QWidget(_page);
    s->setObjectName(QStringLiteral("sectionAlerte"));
    auto* l = new QHBoxLayout(s);
    l->setContentsMargins(0, 12, 0, 2);
    l->addWidget(etiquetteIcone(icone, 20, couleur, s));
    auto* t = libelle(titre + QStringLiteral(" (") + QString::number(nombre) + QLatin1Char(')'), s, QStringLiteral("font-weight:bold;font-size:15px;"),
                      QStringLiteral("titreSection"));
    l->addWidget(t, 1);
    s->setAccessibleName(t->text());
    return s;
}

QWidget* HotelTableauBordScreen::_tile(const QString& titre, const QString& sousTitre, const QString& icone, const QColor& couleur)
{
    return hotel::carteLigne(_page, QStringLiteral("tuileAlerte"), titre, sousTitre, {}, icone, couleur);
}

void HotelTableauBordScreen::remplir()
{
    // Emptied before the layout is, so that the list holds no pointer to a tile of the previous
    // fill while the old content is being removed.
    _tuiles.clear();
    viderDisposition(_corps);
    // Occupancy card.
    auto* carte = new QFrame(_page);
    carte->setObjectName(QStringLiteral("carteOccupation"));
    carte->setStyleSheet(QStringLiteral("QFrame#carteOccupation{background:palette(base);border:1px solid #E0E0E0;border-radius:12px;}"));
    auto* lc = new QVBoxLayout(carte);
    auto* haut = new QHBoxLayout;
    haut->addWidget(libelle(QStringLiteral("Taux d'occupation"), carte, QStringLiteral("font-weight:bold;border:none;")), 1);
    auto* taux = libelle(entier(_stats.taux) + QStringLiteral(" %"), carte,
                         QStringLiteral("font-weight:bold;font-size:22px;border:none;color:%1;").arg(couleurTaux(_stats.taux).name()),
                         QStringLiteral("tauxOccupation"));
    // Keeps the number and its percent sign on one line next to the stretching title.
    taux->setWordWrap(false);
    haut->addWidget(taux);
    lc->addLayout(haut);
    auto* barre = new QProgressBar(carte);
    barre->setObjectName(QStringLiteral("barreOccupation"));
    // A range of 1000 gives the bar steps of a tenth of a percent: 62.5 becomes 625. The value is
    // clamped, so a rate of 120 simply fills the bar, while the label above shows the rate
    // unclamped.
    barre->setRange(0, 1000);
    barre->setValue(int(std::clamp(_stats.taux / 100.0, 0.0, 1.0) * 1000));
    barre->setTextVisible(false);
    barre->setFixedHeight(10);
    barre->setStyleSheet(QStringLiteral("QProgressBar{background:#EEEEEE;border:none;border-radius:5px;}"
                                        "QProgressBar::chunk{background:%1;border-radius:5px;}")
                             .arg(couleurTaux(_stats.taux).name()));
    lc->addWidget(barre);
    lc->addWidget(libelle(QString::number(_stats.chambresOccupees) + QStringLiteral(" occupée(s) · ") + QString::number(_stats.chambresLibres)
                              + QStringLiteral(" libre(s) · ") + QString::number(_stats.chambresTotal) + QStringLiteral(" au total"),
                          carte, QStringLiteral("color:#757575;border:none;"), QStringLiteral("detailOccupation")));
    _corps->addWidget(carte);

    // The order of this list is the order on screen, since `disposerTuiles` places tiles by index.
    // The two money tiles put the count on a first line and the amounts per currency on a second,
    // so they can need more height than the others.
    _tuiles = {_kpi(QStringLiteral("bed"), QStringLiteral("Séjours en cours"), QString::number(_stats.sejoursEnCours), QColor(0x2E, 0x7D, 0x32),
                    QStringLiteral("kpiSejours")),
               _kpi(QStringLiteral("event_available"), QStringLiteral("Réservations"), QString::number(_stats.reservations), QColor(0x00, 0x89, 0x7B),
                    QStringLiteral("kpiReservations")),
               _kpi(QStringLiteral("receipt_long"), QStringLiteral("Factures impayées"),
                    QString::number(_stats.impayesN) + QLatin1Char('\n') + _fmtMap(_stats.impayes), QColor(0x51, 0x2D, 0xA8), QStringLiteral("kpiImpayes")),
               _kpi(QStringLiteral("warning"), QStringLiteral("Loyers en retard"), QString::number(_stats.retardN) + QLatin1Char('\n') + _fmtMap(_stats.arrieres),
                    QColor(0xC6, 0x28, 0x28), QStringLiteral("kpiRetards"))};
    _grille = new QGridLayout;
    _grille->setSpacing(10);
    _corps->addLayout(_grille);
    // Needs both the new `_tuiles` and the new `_grille`: until this call the tiles belong to the
    // page but sit in no layout.
    disposerTuiles();

    // Works for stays and reservations alike, as both kinds of row carry `client_nom` and
    // `chambre_numero`.
    const auto chambre = [](const QVariantMap& l) { return valeurTexte(l, "client_nom") + QStringLiteral(" · Ch. ") + valeurTexte(l, "chambre_numero"); };
    // A heading is added even when its list is empty and then reads "(0)", so the four sections
    // keep their places from one load to the next.
    _corps->addWidget(_section(QStringLiteral("Départs prévus aujourd'hui"), int(_alertes.departs.size()), QStringLiteral("logout"), QColor(0x15, 0x65, 0xC0)));
    for (const QVariantMap& s : std::as_const(_alertes.departs))
        _corps->addWidget(_tile(chambre(s), QStringLiteral("Sortie prévue aujourd'hui"), QStringLiteral("logout"), QColor(0x15, 0x65, 0xC0)));
    _corps->addWidget(_section(QStringLiteral("Arrivées prévues aujourd'hui"), int(_alertes.arrivees.size()), QStringLiteral("login"), QColor(0x2E, 0x7D, 0x32)));
    for (const QVariantMap& r : std::as_const(_alertes.arrivees))
        _corps->addWidget(_tile(chambre(r), QStringLiteral("Réservation à honorer"), QStringLiteral("login"), QColor(0x2E, 0x7D, 0x32)));
    _corps->addWidget(_section(QStringLiteral("Réservations non honorées (no-show)"), int(_alertes.noshow.size()), QStringLiteral("report"),
                               QColor(0xEF, 0x6C, 0x00)));
    for (const QVariantMap& r : std::as_const(_alertes.noshow))
        _corps->addWidget(_tile(chambre(r), QStringLiteral("Arrivée passée : ") + hotel::partieDate(r.value(QStringLiteral("date_debut"))),
                                QStringLiteral("report"), QColor(0xEF, 0x6C, 0x00)));
    _corps->addWidget(_section(QStringLiteral("Loyers en retard"), int(_alertes.loyersRetard.size()), QStringLiteral("money_off"), QColor(0xC6, 0x28, 0x28)));
    // What is left is the due amount minus the paid one, in the rent's own currency: 300 due and
    // 120 paid gives "Reste 180". Amounts that cannot be read count as 0 through `hotel::reel`.
    for (const QVariantMap& l : std::as_const(_alertes.loyersRetard))
        _corps->addWidget(_tile(valeurTexte(l, "locataire") + QStringLiteral(" · ") + valeurTexte(l, "periode"),
                                QStringLiteral("Reste ") + entier(hotel::reel(l.value(QStringLiteral("du"))) - hotel::reel(l.value(QStringLiteral("paye"))))
                                    + QLatin1Char(' ') + valeurTexte(l, "devise"),
                                QStringLiteral("money_off"), QColor(0xC6, 0x28, 0x28)));
    _corps->addStretch(1);
}

void HotelTableauBordScreen::disposerTuiles()
{
    // A resize can arrive before the first load has finished, when there is no grid yet.
    if (!_grille) return;
    const int largeur = width();
    // From 900 pixels, a centred column about 1000 wide.
    const int marge = largeur >= 900 ? std::max(16, (largeur - 1000) / 2) : 16;
    _corps->setContentsMargins(marge, 12, marge, 16);
    const int colonnes = colonnesPour(largeur);
    const int utile = std::min(largeur, 1000) - 32;
    // The 10 is the grid spacing set in `remplir` and must change with it. At 1400 wide there are
    // 4 columns and 968 usable pixels, so a tile counts as (968 - 30) / 4 = 234 wide and, at a
    // ratio of 1.9, 123 high.
    const int largeurTuile = std::max(120, (utile - (colonnes - 1) * 10) / colonnes);
    const int hauteur = int(largeurTuile / (largeur >= 900 ? 1.9 : 1.5));
    for (int i = 0; i < _tuiles.size(); ++i) {
        // Taken out first because a new column count changes the cell: with 3 columns the fourth
        // tile goes to row 1, column 0, with 4 it stays in row 0. Removing a widget from a layout
        // does not delete it.
        _grille->removeWidget(_tuiles[i]);
        _grille->addWidget(_tuiles[i], i / colonnes, i % colonnes);
        // The size hint wins when the text needs more room than the ratio gives, as with several
        // currencies.
        _tuiles[i]->setMinimumHeight(std::max(hauteur, _tuiles[i]->sizeHint().height()));
    }
}

void HotelTableauBordScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    disposerTuiles();
}

// ============================================================================ Planning grid

HotelPlanningScreen::HotelPlanningScreen(QWidget* parent) : QWidget(parent), _debut(Horloge::maintenant())
{
    setObjectName(QStringLiteral("HotelPlanningScreen"));
    BarreEcran* barre = nullptr;
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Planning d'occupation"), [this] { _load(); }, &barre);
    auto* moins = boutonBarre(barre, QStringLiteral("moinsSept"), QStringLiteral("chevron_left"), QStringLiteral("-7 jours"), QStringLiteral("-7 jours"));
    auto* plus = boutonBarre(barre, QStringLiteral("plusSept"), QStringLiteral("chevron_right"), QStringLiteral("+7 jours"), QStringLiteral("+7 jours"));
    barre->ajouterAction(moins);
    barre->ajouterAction(plus);
    connect(moins, &QToolButton::clicked, this, [this] { _decaler(-7); });
    connect(plus, &QToolButton::clicked, this, [this] { _decaler(7); });
    // This label and the scroll area are two pages of the same stack; `_load` picks one depending
    // on whether there are rooms.
    _aucune = new QLabel(QStringLiteral("Aucune chambre à afficher."), _cadre.pages);
    _aucune->setObjectName(QStringLiteral("aucunePlanning"));
    _aucune->setAlignment(Qt::AlignCenter);
    _aucune->setStyleSheet(QStringLiteral("color:#757575;"));
    _cadre.pages->addWidget(_aucune);
    _defil = new QScrollArea(_cadre.pages);
    _defil->setFrameShape(QFrame::NoFrame);
    // The grid keeps its own size and scrolls in both directions instead of being squeezed into
    // the window. This is why `remplir` has to size the content itself.
    _defil->setWidgetResizable(false);
    _cadre.pages->addWidget(_defil);
    _load();
}

// The legend and the cells both take their colours from here, so they cannot drift apart.
QColor HotelPlanningScreen::_couleur(const QString& etat)
{
    if (etat == QLatin1String("occupee")) return QColor(0xEF, 0x53, 0x50);
    if (etat == QLatin1String("reservee")) return QColor(0xFF, 0xA7, 0x26);
    return QColor(0x81, 0xC7, 0x84);
}

void HotelPlanningScreen::_decaler(int jours)
{
    // The start moves before the load because `_load` reads it. It stays moved if the load fails,
    // so trying again asks for the same period.
    _debut = _debut.addSecs(qint64(jours) * 24 * 3600);
    _load();
}

QCoro::Task<> HotelPlanningScreen::_load()
{
    QPointer<HotelPlanningScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    const int generation = _chargement.commencer(_cadre);
    hotel::PlanningHotel p;
    try {
        // The time of day in `_debut` plays no part; the planning is asked for by date.
        p = co_await service.planning(_debut.date());
    } catch (const SqliteErreur& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e, QStringLiteral("Le planning n'a pas pu être chargé."));
        co_return;
    } catch (const std::exception& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e);
        co_return;
    }
    if (!moi || !_chargement.valable(this, generation)) co_return;
    _planning = p;
    _chargement.enCours = false;
    remplir();
    // The cast gives both branches a common type, as QLabel and QScrollArea pointers do not
    // convert to one another.
    _cadre.pages->setCurrentWidget(_planning.chambres.isEmpty() ? static_cast<QWidget*>(_aucune) : _defil);
}

void HotelPlanningScreen::remplir()
{
    // `takeWidget` hands ownership back to the caller, so the old grid must be deleted here. On
    // the first fill it returns null, and deleting null does nothing.
    delete _defil->takeWidget();
    _contenu = new QWidget;
    _contenu->setObjectName(QStringLiteral("grillePlanning"));
    auto* l = new QVBoxLayout(_contenu);
    l->setContentsMargins(12, 10, 12, 12);
    // Legend.
    auto* legende = new QHBoxLayout;
    for (const auto& [etat, texte] : QList<QPair<QString, QString>>{{QStringLiteral("libre"), QStringLiteral("Libre")},
                                                                    {QStringLiteral("occupee"), QStringLiteral("Occupée")},
                                                                    {QStringLiteral("reservee"), QStringLiteral("Réservée")}}) {
        auto* carre = new QLabel(_contenu);
        carre->setFixedSize(14, 14);
        carre->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(_couleur(etat).name()));
        legende->addWidget(carre);
        auto* t = new QLabel(texte, _contenu);
        t->setObjectName(QStringLiteral("legendePlanning"));
        legende->addWidget(t);
        legende->addSpacing(12);
    }
    legende->addStretch(1);
    l->addLayout(legende);
    auto* grille = new QGridLayout;
    grille->setSpacing(2);
    const int largeurJour = 46, largeurChambre = 90, hauteur = 40;
    const auto entete = [&](const QString& t, bool large) {
        auto* c = new QLabel(t, _contenu);
        c->setObjectName(QStringLiteral("entetePlanning"));
        c->setAlignment(Qt::AlignCenter);
        // Headers share the fixed widths of the cells below them, which keeps the columns aligned.
        c->setFixedSize(large ? largeurChambre : largeurJour, hauteur);
        c->setStyleSheet(QStringLiteral("background:#0D47A1;color:white;font-weight:bold;font-size:11px;"));
        return c;
    };
    static const char* const noms[7] = {"Lu", "Ma", "Me", "Je", "Ve", "Sa", "Di"};
    grille->addWidget(entete(QStringLiteral("Chambre"), true), 0, 0);
    for (int j = 0; j < _planning.jours.size(); ++j) {
        const QDate d = _planning.jours.at(j);
        // `dayOfWeek` runs from 1 for Monday to 7 for Sunday, hence the minus one; this counts on
        // valid dates in `jours`. The fourth of March on a Monday reads "Lu" above "4/3".
        grille->addWidget(entete(QString::fromLatin1(noms[d.dayOfWeek() - 1]) + QLatin1Char('\n') + QString::number(d.day()) + QLatin1Char('/')
                                     + QString::number(d.month()),
                                 false),
                          0, j + 1);
    }
    for (int r = 0; r < _planning.chambres.size(); ++r) {
        const QString numero = _planning.chambres.at(r);
        auto* nom = new QLabel(_contenu);
        nom->setObjectName(QStringLiteral("chambrePlanning"));
        nom->setFixedSize(largeurChambre, hauteur);
        // A long room number is cut with an ellipsis at 82 pixels, and the tooltip keeps it whole.
        nom->setText(nom->fontMetrics().elidedText(numero, Qt::ElideRight, largeurChambre - 8));
        nom->setStyleSheet(QStringLiteral("font-weight:bold;padding-left:4px;"));
        nom->setToolTip(numero);
        grille->addWidget(nom, r + 1, 0);
        for (int j = 0; j < _planning.jours.size(); ++j) {
            // Row 0 and column 0 hold the headers, so room r on day j lands in cell (r + 1, j +
            // 1).
            const QString etat = _planning.etat(numero, _planning.jours.at(j));
            auto* c = new QLabel(_contenu);
            c->setObjectName(QStringLiteral("cellulePlanning"));
            c->setFixedSize(largeurJour, hauteur);
            c->setAlignment(Qt::AlignCenter);
            c->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(_couleur(etat).name()));
            // Puts room, day and state into words, since the cell itself shows just a colour and
            // perhaps an icon.
            c->setAccessibleName(numero + QLatin1Char(' ') + _planning.jours.at(j).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + etat);
            if (etat == QLatin1String("occupee")) c->setPixmap(pixmapIcone(QStringLiteral("bed"), 20, Qt::white));
            if (etat == QLatin1String("reservee")) c->setPixmap(pixmapIcone(QStringLiteral("event"), 20, Qt::white));
            grille->addWidget(c, r + 1, j + 1);
        }
    }
    l->addLayout(grille);
    l->addStretch(1);
    // The scroll area does not resize its widget, so the content has to take its full size before
    // it is handed over. `setWidget` then makes the scroll area its owner.
    _contenu->adjustSize();
    _defil->setWidget(_contenu);
}
}
