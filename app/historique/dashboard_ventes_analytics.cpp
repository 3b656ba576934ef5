/*
 * Shows two sales cards side by side or stacked: a monthly trend per currency and a ring chart by
 * category, each with its own filters. Widgets are built at construction, but nothing is read
 * until the first show, when _init takes the preferences, loads years and currencies, then starts
 * both cards. A filter change stores the choice and calls _loadTrend or _loadPie, which read from
 * the server or the local database according to _online, keep the rows and repaint. A generation
 * counter per card drops late answers. Style and width changes repaint from the rows already held.
 */
#include "historique/dashboard_ventes_analytics.h"
#include "components/vue_liste.h"
#include "components/vider_disposition.h"
#include "components/feuille_bas.h"
#include "components/graphiques.h"
#include "components/icone.h"
#include "historique/elements_rapport.h"
#include "historique/requetes_rapports.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/lecture_en_fond.h"
#include "services/nombres.h"
#include "services/service_locator.h"
#include "utilisateurs/succursale_picker.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <set>

namespace zolt {

using elements_rapport::pref;

namespace {

const QColor bleuTitre(0x00, 0x20, 0x60);

QString m2(double v) { return nombres::montantAuPlusDeuxDecimales(v); }

QWidget* indicateur(QWidget* parent)
{
    auto* p = new QProgressBar(parent);
    // An empty range from 0 to 0 puts QProgressBar in its busy state, moving without a percentage,
    // since the reads report no progress.
    p->setRange(0, 0);
    p->setTextVisible(false);
    p->setMaximumWidth(160);
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->addStretch();
    l->addWidget(p, 0, Qt::AlignHCenter);
    l->addStretch();
    return w;
}

QLabel* messageGris(const QString& t, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color:#757575;"));
    return l;
}

// Stacks a small caption over an existing widget and returns the wrapper, which becomes the
// widget's parent. Callers keep their own pointer to the inner widget for its signals and put the
// wrapper in the filter grid.
QWidget* champ(const QString& etiquette, QWidget* dedans, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto* lab = new QLabel(etiquette, w);
    lab->setStyleSheet(QStringLiteral("color:#607D8B;font-size:11px;"));
    lab->setBuddy(dedans);
    dedans->setParent(w);
    // A field is named by its label; a button that shows its choice is announced as it shows,
    // the label as its description.
    if (qobject_cast<QAbstractButton*>(dedans)) dedans->setAccessibleDescription(etiquette);
    else dedans->setAccessibleName(etiquette);
    l->addWidget(lab);
    l->addWidget(dedans);
    return w;
}

QComboBox* liste(const char* nom, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(nom));
    // The width hint then comes from the minimum length set below and not from the longest item,
    // so filling the list later with years or currencies does not push the card wider.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(6);
    return c;
}

// A picker's button: the chosen name, cut with an ellipsis when the field is narrower than it,
// the whole name in its tooltip. The fields keep one width whatever was chosen.
class BoutonChoix : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Keeps the full name apart from the button's text, which may be a shortened form. Reading the
    // name back from text() would lose the cut letters for good.
    void poserNom(const QString& nom)
    {
        _nom = nom;
        elider();
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QPushButton::resizeEvent(e);
        // The cut depends on the width, so it is made again from the full name at each resize:
        // widening the button brings letters back.
        elider();
    }

private:
    void elider()
    {
        // The padding, the border and the gap after the icon, as the style sheet below sets them.
        const int place = std::max(0, width() - iconSize().width() - 22);
        // With a width of 148 and a 16-pixel icon, 148 - 16 - 22 leaves 110 pixels for the name.
        // The floor of 0 covers a button still narrower than its icon and padding.
        const QString t = fontMetrics().elidedText(_nom, Qt::ElideRight, place);
        // Setting the text makes a button refresh its geometry, so it is left alone when the
        // shortened name has not changed, which is common during a resize.
        if (t != text()) setText(t);
        setToolTip(t == _nom ? QString() : _nom);
    }
    QString _nom;
};

// The cast is unchecked: pass only buttons made by choix(), which builds a BoutonChoix behind the
// QPushButton pointer. Any other button here would be undefined behaviour.
void nommer(QPushButton* b, const QString& nom) { static_cast<BoutonChoix*>(b)->poserNom(nom); }

QPushButton* choix(const char* nom, const QString& icone, QWidget* parent)
{
    auto* b = new BoutonChoix(parent);
    b->setObjectName(QLatin1String(nom));
    poserIcone(b, icone);
    b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:4px 6px;border:1px solid #B0BEC5;border-radius:6px;}"));
    return b;
}

// Fields of a card placed in a grid: one per row below 340, two from 340, then 148 wide each.
void placerFiltres(QGridLayout* g, const QList<QWidget*>& champs, int largeur)
{
    // The grid's items are its own, not the fields': they go, the fields stay in the card.
    while (QLayoutItem* item = g->takeAt(0)) delete item;
    // 158 is a field of 148 plus the grid's gap of 10, and the added 10 stands for the gap the
    // last field does not need. A width of 632 gives 642 / 158 = 4 fields, which take 4 * 148 + 3
    // * 10 = 622.
    const int parLigne = largeur < 340 ? 1 : (largeur < 560 ? 2 : std::max(1, (largeur + 10) / 158));
    for (int i = 0; i < champs.size(); ++i) {
        // The three cases must follow the same limits as parLigne above, or the fields would
        // overflow their row. At 400 wide, two fields get (400 - 10) / 2 = 195 each. The minimum
        // of 60 keeps the size valid when the panel has no real width yet and largeur is tiny or
        // negative.
        champs[i]->setFixedWidth(std::max(60, largeur < 340 ? largeur : (largeur < 560 ? (largeur - 10) / 2 : 148)));
        g->addWidget(champs[i], i / parLigne, i % parLigne, Qt::AlignLeft | Qt::AlignTop);
    }
}

// Builds the frame with its icon and title row already in a QVBoxLayout; construire casts the
// frame's layout back to that type to add the rest. The title label is handed out through
// etiquette when the caller has to change it later, and nullptr is accepted when it does not.
QFrame* carte(const QString& icone, const QString& titre, QLabel** etiquette, QWidget* parent)
{
    auto* c = new QFrame(parent);
    c->setObjectName(QStringLiteral("carteAnalyse"));
    // The selector names the frame's object name, so the border and background stay on the card
    // and do not spread to the frames and labels inside it.
    c->setStyleSheet(QStringLiteral("QFrame#carteAnalyse{background:palette(base);border:1px solid #D0D7E2;border-radius:12px;}"));
    auto* l = new QVBoxLayout(c);
    auto* h = new QHBoxLayout;
    h->addWidget(etiquetteIcone(icone, 22, bleuTitre, c));
    auto* t = new QLabel(titre, c);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;color:#002060;"));
    h->addWidget(t, 1);
    l->addLayout(h);
    if (etiquette) *etiquette = t;
    return c;
}
}

// Series and slices pick their colour with a literal i % 12, so the list must keep at least twelve
// entries. The thirteenth series or slice starts again at the first colour.
const QList<QColor>& DashboardVentesAnalytics::palette()
{
    static const QList<QColor> p = {QColor(0xFF002060), QColor(0xFF0057B8), QColor(0xFF0096C7), QColor(0xFF00B4D8),
                                    QColor(0xFF90E0EF), QColor(0xFF023E8A), QColor(0xFF48CAE4), QColor(0xFF1B4332),
                                    QColor(0xFF40916C), QColor(0xFFF4A261), QColor(0xFFE76F51), QColor(0xFF9D4EDD)};
    return p;
}

// Month names in calendar order: index 0 is month 1. The charts use this list as their twelve
// categories, so its order must match the order in which the values are appended.
QStringList DashboardVentesAnalytics::mois()
{
    return {QStringLiteral("Janvier"), QStringLiteral("Février"), QStringLiteral("Mars"),     QStringLiteral("Avril"),
            QStringLiteral("Mai"),     QStringLiteral("Juin"),    QStringLiteral("Juillet"),  QStringLiteral("Août"),
            QStringLiteral("Septembre"), QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};
}

QStringList DashboardVentesAnalytics::moisCourts()
{
    return {QStringLiteral("Jan"), QStringLiteral("Fév"), QStringLiteral("Mar"), QStringLiteral("Avr"), QStringLiteral("Mai"), QStringLiteral("Juin"),
            QStringLiteral("Juil"), QStringLiteral("Aoû"), QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Déc")};
}

namespace {
// One of the card's reads, in a worker on a connection of its own: a year of a large shop's sales
// grouped by month or category held the window's thread as the dashboard appeared.
QCoro::Task<Lignes> lireRequete(RequeteSql q)
{
    // The request is moved into the closure, so the worker owns its SQL and arguments and depends
    // on nothing in the widget that asked for them.
    co_return co_await lireEnFond([q = std::move(q)](SqliteDb& db) { return db.query(q.sql, q.args); });
}

// The monthly sales, and the cash entries unless one product is chosen, per currency.
QList<LigneTendance> tendanceHorsLigne(SqliteDb& db, const RequeteSql& ventes, const std::optional<RequeteSql>& caisse)
{
    QList<LigneTendance> rows;
    // Maps "month|currency" to a position in rows, so that a cash entry finds the sales row it
    // belongs to. Sales of March in USD are filed under "3|USD".
    QHash<QString, int> indice;
    const auto lire = [](const QVariant& v) { return v.isNull() ? 0.0 : DashboardVentesAnalytics::_d(v); };
    for (const auto& r : db.query(ventes.sql, ventes.args)) {
        LigneTendance t{int(DashboardVentesAnalytics::_d(r.value("m"))), r.value("devise").isNull() ? QString() : r.value("devise").toString(),
                        lire(r.value("ca")), lire(r.value("qte"))};
        indice.insert(QString::number(t.m) + QLatin1Char('|') + t.devise, int(rows.size()));
        rows << t;
    }
    if (caisse) {
        for (const auto& r : db.query(caisse->sql, caisse->args)) {
            const int m = int(DashboardVentesAnalytics::_d(r.value("m")));
            const QString dev = r.value("devise").isNull() ? QString() : r.value("devise").toString();
            const QString cle = QString::number(m) + QLatin1Char('|') + dev;
            // Cash entries add to the amount and leave the quantity alone. If "3|USD" holds sales
            // of 200 and the cash query gives 50 for the same key, the row becomes 250 with its
            // quantity unchanged.
            if (indice.contains(cle)) rows[indice.value(cle)].ca += lire(r.value("ca"));
            else {
                indice.insert(cle, int(rows.size()));
                // A month with cash entries but no sales in that currency still needs a row, with
                // a quantity of 0, or its money would be missing from the chart and the totals.
                rows << LigneTendance{m, dev, lire(r.value("ca")), 0};
            }
        }
    }
    return rows;
}
}

// Turns a database or JSON value into a finite number by way of its text, so numbers and numeric
// strings are both accepted: " 12.5 " gives 12.5. Null, unreadable text, text with a decimal
// comma, infinity and NaN all give 0, which keeps the sums and axis limits finite.
double DashboardVentesAnalytics::_d(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    bool ok = false;
    const double x = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(x) ? x : 0;
}

// Sets up the widgets without reading any data, so a panel that is never shown costs no query. The
// category card starts on the current month.
DashboardVentesAnalytics::DashboardVentesAnalytics(QWidget* parent)
    : QFrame(parent), _db(ServiceLocator().databaseService()), _pieMonth(Horloge::maintenant().date().month())
{
    setObjectName(QStringLiteral("DashboardVentesAnalytics"));
    setAccessibleName(QStringLiteral("Analyse des ventes"));
    construire();
}

void DashboardVentesAnalytics::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    if (_demarre) return;
    // Set before the deferred call, so hiding and showing the panel again does not start a second
    // load.
    _demarre = true;
    // A zero delay lets the show event finish first, so the busy page can appear before the work
    // begins. With this as the context object, the call is dropped if the panel is destroyed in
    // the meantime.
    QTimer::singleShot(0, this, [this] { _init(); });
}

void DashboardVentesAnalytics::construire()
{
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    // The order of insertion fixes the page numbers used elsewhere: 0 is the busy indicator, 1 the
    // two cards. _init moves to page 1 once the filter lists are filled.
    _pages = new QStackedWidget(this);
    racine->addWidget(_pages);
    _pages->addWidget(indicateur(_pages));
    auto* contenu = new QWidget(_pages);
    _cartes = new QBoxLayout(QBoxLayout::TopToBottom, contenu);
    _cartes->setContentsMargins(0, 0, 0, 0);
    _cartes->setSpacing(12);
    _pages->addWidget(contenu);

    // The trend card.
    auto* ct = carte(QStringLiteral("show_chart"), QStringLiteral("Tendance des ventes"), &_titreTendance, contenu);
    _carteTendance = ct;
    auto* lt = static_cast<QVBoxLayout*>(ct->layout());
    _filtresTendance = new QGridLayout;
    _filtresTendance->setSpacing(10);
    _anneeT = liste("anneeTendance", ct);
    _produit = choix("produitTendance", QStringLiteral("inventory_2"), ct);
    _sucT = choix("succursaleTendance", QStringLiteral("store"), ct);
    _deviseT = liste("deviseTendance", ct);
    _style = liste("styleGraphique", ct);
    const QStringList styles = {QStringLiteral("Courbe"), QStringLiteral("Ligne"), QStringLiteral("Aire"), QStringLiteral("Barres"),
                                QStringLiteral("Pointillé")};
    // The item data is the style number that peindreTendance tests: 0 curve, 1 straight line, 2
    // area, 3 bars, 4 dotted. Item positions and numbers must stay equal, since the current style
    // is also selected by index.
    for (int i = 0; i < styles.size(); ++i) _style->addItem(styles[i], i);
    _style->setCurrentIndex(_chartStyle);
    _champsTendance = {champ(QStringLiteral("Année"), _anneeT, ct), champ(QStringLiteral("Produit"), _produit, ct),
                       champ(QStringLiteral("Succursale"), _sucT, ct), champ(QStringLiteral("Devise"), _deviseT, ct),
                       champ(QStringLiteral("Graphique"), _style, ct)};
    lt->addLayout(_filtresTendance);
    _chips = new QWidget(ct);
    _chips->setObjectName(QStringLiteral("totauxTendance"));
    // A layout built with a widget as its parent installs itself there. peindreTendance fetches it
    // back from _chips and casts it to QHBoxLayout, so the type must stay the same.
    new QHBoxLayout(_chips);
    _chips->layout()->setContentsMargins(0, 0, 0, 0);
    lt->addWidget(_chips);
    // Its pages are numbered by insertion: 0 busy, 1 the message for no data, 2 the chart. The
    // category card's stack below follows the same order, and both paint methods rely on it.
    _zoneTendance = new QStackedWidget(ct);
    _zoneTendance->setFixedHeight(260);
    _zoneTendance->addWidget(indicateur(_zoneTendance));
    auto* videT = messageGris(QStringLiteral("Aucune donnée pour ces critères."), _zoneTendance);
    videT->setObjectName(QStringLiteral("videTendance"));
    _zoneTendance->addWidget(videT);
    _vueTendance = graphiques::creerVue(_zoneTendance);
    _vueTendance->setObjectName(QStringLiteral("graphiqueTendance"));
    _zoneTendance->addWidget(_vueTendance);
    lt->addWidget(_zoneTendance);
    _legendeTendance = new QLabel(ct);
    _legendeTendance->setObjectName(QStringLiteral("legendeTendance"));
    _legendeTendance->setTextFormat(Qt::RichText);
    lt->addWidget(_legendeTendance);
    lt->addStretch();

    // The category card.
    auto* cp = carte(QStringLiteral("pie_chart"), QStringLiteral("Ventes par catégorie"), nullptr, contenu);
    _carteCamembert = cp;
    auto* lc = static_cast<QVBoxLayout*>(cp->layout());
    _filtresCamembert = new QGridLayout;
    _filtresCamembert->setSpacing(10);
    _anneeP = liste("anneeCamembert", cp);
    _moisP = liste("moisCamembert", cp);
    // The list position counts from 0 but the stored month from 1, so choisirMois receives 1 to 12
    // and selects the item at month - 1.
    for (int i = 0; i < 12; ++i) _moisP->addItem(mois()[i], i + 1);
    _deviseP = liste("deviseCamembert", cp);
    _sucP = choix("succursaleCamembert", QStringLiteral("store"), cp);
    _champsCamembert = {champ(QStringLiteral("Année"), _anneeP, cp), champ(QStringLiteral("Mois"), _moisP, cp),
                        champ(QStringLiteral("Devise"), _deviseP, cp), champ(QStringLiteral("Succursale"), _sucP, cp)};
    lc->addLayout(_filtresCamembert);
    _zoneCamembert = new QStackedWidget(cp);
    _zoneCamembert->setFixedHeight(200);
    _zoneCamembert->addWidget(indicateur(_zoneCamembert));
    auto* videP = messageGris(QStringLiteral("Aucune vente ce mois-ci."), _zoneCamembert);
    videP->setObjectName(QStringLiteral("videCamembert"));
    _zoneCamembert->addWidget(videP);
    _vueCamembert = graphiques::creerVue(_zoneCamembert);
    _vueCamembert->setObjectName(QStringLiteral("graphiqueCamembert"));
    _zoneCamembert->addWidget(_vueCamembert);
    lc->addWidget(_zoneCamembert);
    _legendeCamembert = new QLabel(cp);
    _legendeCamembert->setObjectName(QStringLiteral("legendeCamembert"));
    _legendeCamembert->setTextFormat(Qt::RichText);
    lc->addWidget(_legendeCamembert);
    lc->addStretch();

    // The stretches 9 and 3 share the width three to one when the cards stand side by side.
    // disposer repeats this ratio to work out the field widths, so the two must change together.
    _cartes->addWidget(ct, 9);
    _cartes->addWidget(cp, 3);

    // activated fires on a user's choice and not when code changes the index. remplirListes and
    // the setters can therefore select an item without starting a load or calling themselves
    // again.
    connect(_anneeT, &QComboBox::activated, this, [this](int i) { choisirAnneeTendance(_anneeT->itemData(i).toString()); });
    connect(_deviseT, &QComboBox::activated, this, [this](int i) { choisirDeviseTendance(_deviseT->itemData(i).toString()); });
    connect(_style, &QComboBox::activated, this, [this](int i) { choisirStyle(_style->itemData(i).toInt()); });
    connect(_produit, &QPushButton::clicked, this, [this] { _showProductPicker(); });
    connect(_sucT, &QPushButton::clicked, this, [this] { _chooseSuc(); });
    connect(_anneeP, &QComboBox::activated, this, [this](int i) { choisirAnneeCamembert(_anneeP->itemData(i).toString()); });
    connect(_moisP, &QComboBox::activated, this, [this](int i) { choisirMois(_moisP->itemData(i).toInt()); });
    connect(_deviseP, &QComboBox::activated, this, [this](int i) { choisirDeviseCamembert(_deviseP->itemData(i).toString()); });
    connect(_sucP, &QPushButton::clicked, this, [this] { _choosePieSuc(); });
    disposer();
}

void DashboardVentesAnalytics::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    disposer();
}

// Chooses between side by side and stacked cards, then lays out both filter grids for the width
// each card will have. It computes these widths from the panel's own width because the new
// direction has not been applied to the children yet.
void DashboardVentesAnalytics::disposer()
{
    const bool large = width() >= 900;
    const bool change = large != _large;
    _large = large;
    _cartes->setDirection(large ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // 12 is the gap between the cards, and 24 more is taken off each one. A panel 1212 wide gives
    // 1200 * 9 / 12 - 24 = 876 for the trend fields and 1200 * 3 / 12 - 24 = 276 for the category
    // fields, which then stand one per row.
    const int lt = large ? (width() - 12) * 9 / 12 - 24 : width() - 24;
    const int lp = large ? (width() - 12) * 3 / 12 - 24 : width() - 24;
    placerFiltres(_filtresTendance, _champsTendance, lt);
    placerFiltres(_filtresCamembert, _champsCamembert, lp);
    // Crossing the 900 limit swaps short and full month names, so the chart is drawn again, but
    // not at each resize step. Before _ready no rows or filters have been set up to draw.
    if (change && _ready) peindreTendance();
}

void DashboardVentesAnalytics::remplirListes()
{
    // Refills a list and selects the current value again. A value that is not among the items
    // falls back to the first one, and an empty list gets no selection. With toutes, the first
    // item carries an empty string, which the queries receive when no currency is chosen.
    const auto remplir = [](QComboBox* c, const QStringList& items, const QString& courant, bool toutes) {
        c->clear();
        if (toutes) c->addItem(QStringLiteral("Toutes"), QString());
        for (const auto& x : items) c->addItem(x, x);
        const int i = c->findData(courant);
        c->setCurrentIndex(i >= 0 ? i : (c->count() ? 0 : -1));
    };
    remplir(_anneeT, _years, _trendYear, false);
    remplir(_anneeP, _years, _pieYear, false);
    remplir(_deviseT, _devises, _trendDevise, true);
    remplir(_deviseP, _devises, _pieDevise, true);
    _moisP->setCurrentIndex(_pieMonth - 1);
    nommer(_produit, _productName);
    nommer(_sucT, _trendSucName);
    nommer(_sucP, _pieSucName);
}

// Sends one read action with the idm and returns the "data" array as maps. A failed request or an
// unreadable answer throws, and the callers catch it; a readable answer that reports no success
// gives an empty list, just as if there were no data.
QCoro::Task<QList<QVariantMap>> DashboardVentesAnalytics::_post(QString action, QList<QPair<QString, QString>> champs)
{
    ChampsFormulaire f = champsDe("action", action, "idm", _idm);
    f.append(champs);
    const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_dashboard_analytics.php"), f,
                                                                  std::chrono::seconds(25));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (!r.jsonValide) throw std::runtime_error("Réponse illisible du serveur");
    QList<QVariantMap> l;
    if (!r.succes()) co_return l;
    for (const QJsonValue& v : r.json.value(QStringLiteral("data")).toArray()) l << v.toObject().toVariantMap();
    co_return l;
}

// Returns a list that is never empty, so the year filters have something to select: a failure or
// an empty result gives the current year alone. After the wait it uses only its own locals, so it
// can finish even if the panel has gone.
QCoro::Task<QStringList> DashboardVentesAnalytics::_loadYears()
{
    QStringList ans;
    try {
        QList<QVariantMap> l;
        if (_online) l = co_await _post(QStringLiteral("years"), ChampsFormulaire());
        else {
            l = co_await lireRequete(requetes_analyse::annees(_idm));
        }
        for (const auto& r : l) {
            const QString y = r.value("y").isNull() ? QString() : r.value("y").toString();
            // Keeps values of exactly four characters, which drops null, empty and malformed years
            // before they reach the filters.
            if (y.size() == 4) ans << y;
        }
    } catch (const std::exception&) {
        ans.clear();
    }
    if (ans.isEmpty()) ans << QString::number(Horloge::maintenant().date().year());
    co_return ans;
}

QCoro::Task<QStringList> DashboardVentesAnalytics::_loadDevises()
{
    QStringList d;
    try {
        QList<QVariantMap> l;
        if (_online) l = co_await _post(QStringLiteral("devises"), ChampsFormulaire());
        else {
            l = co_await lireRequete(requetes_analyse::devises(_idm));
        }
        for (const auto& r : l) {
            const QString x = r.value("devise").isNull() ? QString() : r.value("devise").toString();
            if (!x.isEmpty()) d << x;
        }
    } catch (const std::exception&) {
        // A failure is treated as no known currency: the filters then offer "Toutes" alone and the
        // cards can still load.
        d.clear();
    }
    co_return d;
}

QCoro::Task<> DashboardVentesAnalytics::_init()
{
    // The panel may be destroyed during a wait, while the coroutine goes on. This pointer becomes
    // null in that case and is tested before members are touched again.
    QPointer<DashboardVentesAnalytics> moi = this;
    _demarre = true;
    _idm = pref(QStringLiteral("idm"));
    _idSuc = pref(QStringLiteral("idsuc"));
    _online = pref(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    const QString secteur = pref(QStringLiteral("secteur")).toUpper();
    _ecole = secteur == QLatin1String("ECOLE") || secteur == QLatin1String("UNIVERSITE");
    // The trend card opens on the user's own branch. The category card's branch is not set here
    // and keeps the value it already had.
    _trendSuc = _idSuc;
    _trendSucName = pref(QStringLiteral("nomsuccursale"), QStringLiteral("Ma succursale"));
    _titreTendance->setText(_ecole ? QStringLiteral("Tendance des entrées caisse") : QStringLiteral("Tendance des ventes"));
    // Both tasks start running when called, so the two reads overlap. Awaiting each call where it
    // is made would run them one after the other.
    auto annees = _loadYears();
    auto devises = _loadDevises();
    const QStringList y = co_await annees;
    const QStringList d = co_await devises;
    if (!moi) co_return;
    _years = y;
    _devises = d;
    const QString courante = QString::number(Horloge::maintenant().date().year());
    // Prefers the current year when it is listed, otherwise takes the first one returned. With
    // 2021 and 2020 in the list and a later current year, both cards open on 2021.
    const QString choisie = _years.contains(courante) ? courante : (_years.isEmpty() ? QString() : _years.first());
    _trendYear = _pieYear = choisie;
    // From here on a change of layout may repaint the trend. The years, currencies and chosen year
    // are already in place at this point.
    _ready = true;
    remplirListes();
    _pages->setCurrentIndex(1);
    auto t = _loadTrend();
    auto p = _loadPie();
    co_await t;
    co_await p;
}

QCoro::Task<QList<LigneTendance>> DashboardVentesAnalytics::_trendOffline()
{
    // The requests are built from the filters before the wait, so a filter changed while the
    // worker runs cannot mix into this read.
    const RequeteSql ventes = requetes_analyse::tendanceVentes(_idm, _trendYear, _trendSuc, _trendDevise, _barcode);
    std::optional<RequeteSql> caisse;
    if (_barcode.isEmpty()) caisse = requetes_analyse::tendanceEncaissements(_idm, _trendYear, _trendSuc, _trendDevise);
    // Nothing of the card is read after the wait: it may be gone.
    co_return co_await lireEnFond([ventes, caisse](SqliteDb& db) { return tendanceHorsLigne(db, ventes, caisse); });
}

// Marks the card busy, reads rows for the current filters, then publishes them and repaints. The
// rows are gathered in a local list, so _trendRows keeps its previous content until this load is
// known to be the newest.
QCoro::Task<> DashboardVentesAnalytics::_loadTrend()
{
    QPointer<DashboardVentesAnalytics> moi = this;
    // Each load takes the next number. If load 5 is still waiting when a filter change starts load
    // 6, then 5 finds _trendGen at 6 when it returns and leaves without touching the rows or the
    // busy flag, even if it failed.
    const quint64 ma = ++_trendGen;
    _trendLoading = true;
    peindreTendance();
    QList<LigneTendance> rows;
    try {
        if (_online) {
            const auto l = co_await _post(QStringLiteral("trend"), champsDe("annee", _trendYear, "id_suc", _trendSuc, "devise", _trendDevise,
                                                                             "barcode", _barcode));
            for (const auto& it : l) {
                bool ok = false;
                const int m = it.value("m").toString().toInt(&ok);
                // An unreadable month becomes 0, which matches none of the months 1 to 12 drawn by
                // the chart.
                rows << LigneTendance{ok ? m : 0, it.value("devise").isNull() ? QString() : it.value("devise").toString(), _d(it.value("ca")),
                                      _d(it.value("qte"))};
            }
        } else {
            rows = co_await _trendOffline();
        }
    } catch (const std::exception&) {
        // A failed read ends like an empty one: the card shows its message for no data and leaves
        // the busy state.
        rows.clear();
    }
    // Only the newest load of the card shows its rows.
    if (!moi || ma != _trendGen) co_return;
    _trendRows = rows;
    _trendLoading = false;
    peindreTendance();
}

// Reads the category rows from the local database. A null category is filed under "Autre", as in
// the online path, so both sources give _pieAgg the same names.
QCoro::Task<QList<LigneCategorie>> DashboardVentesAnalytics::_pieOffline()
{
    const Lignes lignes = co_await lireRequete(requetes_analyse::parCategorie(_idm, _pieYear, _pieMonth, _pieDevise, _pieSuc));
    QList<LigneCategorie> rows;
    for (const auto& r : lignes)
        rows << LigneCategorie{r.value("cat").isNull() ? QStringLiteral("Autre") : r.value("cat").toString(),
                               r.value("devise").isNull() ? QString() : r.value("devise").toString(), _d(r.value("val"))};
    co_return rows;
}

QCoro::Task<> DashboardVentesAnalytics::_loadPie()
{
    QPointer<DashboardVentesAnalytics> moi = this;
    const quint64 ma = ++_pieGen;
    _pieLoading = true;
    peindreCamembert();
    QList<LigneCategorie> rows;
    try {
        if (_online) {
            // The server request carries the month as two digits, so 3 is sent as "03". The local
            // query takes the plain integer.
            const QString mois = QStringLiteral("%1").arg(_pieMonth, 2, 10, QLatin1Char('0'));
            const auto l = co_await _post(QStringLiteral("pie"), champsDe("annee", _pieYear, "mois", mois, "devise", _pieDevise, "id_suc", _pieSuc));
            for (const auto& it : l)
                rows << LigneCategorie{it.value("cat").isNull() || !it.contains("cat") ? QStringLiteral("Autre") : it.value("cat").toString(),
                                       it.value("devise").isNull() ? QString() : it.value("devise").toString(), _d(it.value("val"))};
        } else {
            rows = co_await _pieOffline();
        }
    } catch (const std::exception&) {
        rows.clear();
    }
    // Same rule as for the trend: a load overtaken by a newer one, or whose panel has gone, must
    // not change the rows or clear the busy flag.
    if (!moi || ma != _pieGen) co_return;
    _pieRows = rows;
    _pieLoading = false;
    peindreCamembert();
}

// Lists the currencies to draw, one series each. A chosen currency gives a single series even
// without rows; otherwise the set removes duplicates and sorts, so colours do not depend on the
// order of the rows. The result is never empty: without any row it holds one unnamed currency.
QStringList DashboardVentesAnalytics::_seriesDevises() const
{
    if (!_trendDevise.isEmpty()) return {_trendDevise};
    std::set<QString> d;
    for (const auto& r : _trendRows) d.insert(r.devise);
    QStringList l(d.begin(), d.end());
    if (l.isEmpty()) l << QString();
    return l;
}

// Gives the height of one point: the amount for all products, the quantity once a product is
// chosen. A month with no row gives 0, so each series has twelve values. The first matching row
// answers, which relies on one row per month and currency.
double DashboardVentesAnalytics::_valMois(int m, const QString& devise) const
{
    for (const auto& r : _trendRows)
        if (r.m == m && r.devise == devise) return _barcode.isEmpty() ? r.ca : r.qte;
    return 0;
}

// Groups the rows by category, since one category can come in several rows, such as one per
// currency, and puts the largest first. indice holds positions in agg and not pointers, because
// append may move the elements.
QList<QPair<QString, double>> DashboardVentesAnalytics::_pieAgg() const
{
    QList<QPair<QString, double>> agg;
    QHash<QString, int> indice;
    for (const auto& r : _pieRows) {
        auto it = indice.find(r.cat);
        if (it == indice.end()) {
            it = indice.insert(r.cat, int(agg.size()));
            agg.append({r.cat, 0});
        }
        agg[*it].second += r.val;
    }
    // A stable sort keeps categories of equal value in the order they first appeared, so their
    // colours and legend places do not swap between two paints of the same rows.
    std::stable_sort(agg.begin(), agg.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return agg;
}

// Redraws the whole card from _trendRows and the flags, so it may be called at any time after
// construction. The totals come first and are refreshed in every state: during a load they still
// show the previous rows while the chart gives way to the busy page.
void DashboardVentesAnalytics::peindreTendance()
{
    // Totals per currency in the order of the rows, then the quantity.
    auto* lc = _chips->layout();
    // The totals are rebuilt at each paint, and the number of currencies may differ from last
    // time, so the old ones go first.
    viderDisposition(lc);
    const auto chip = [&](const QString& label, const QString& valeur, const QColor& c) {
        auto* w = new QLabel(QStringLiteral("<span style='color:#757575;font-size:11px'>%1</span><br><b>%2</b>").arg(label.toHtmlEscaped(), valeur),
                             _chips);
        w->setObjectName(QStringLiteral("chip"));
        w->setAccessibleName(label + QStringLiteral(" ") + valeur);
        w->setStyleSheet(QStringLiteral("background:rgba(%1,%2,%3,26);border-radius:8px;padding:4px 8px;color:%4;")
                             .arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.name()));
        lc->addWidget(w);
    };
    QStringList ordre;
    QHash<QString, double> ca;
    double qte = 0;
    for (const auto& r : _trendRows) {
        // A hash has no fixed order, so the order in which currencies first appear is kept apart
        // in this list.
        if (!ordre.contains(r.devise)) ordre << r.devise;
        ca[r.devise] += r.ca;
        qte += r.qte;
    }
    for (const auto& d : ordre) chip(QStringLiteral("CA ") + d, m2(ca.value(d)), QColor(0x2E, 0x7D, 0x32));
    chip(QStringLiteral("Quantité"), m2(qte), bleuTitre);
    static_cast<QHBoxLayout*>(lc)->addStretch();

    if (_trendLoading) {
        _zoneTendance->setCurrentIndex(0);
        return;
    }
    if (_trendRows.isEmpty()) {
        _zoneTendance->setCurrentIndex(1);
        // The legend stands outside the stacked pages, so the one from the previous chart would
        // stay under the message if it were not cleared.
        _legendeTendance->clear();
        return;
    }
    _zoneTendance->setCurrentIndex(2);
    const QStringList series = _seriesDevises();
    const QStringList noms = _large ? mois() : moisCourts();
    double max = 0;
    graphiques::Graphique g;
    g.marges = QMargins(4, 4, 4, 4);
    g.inclinerSiEtroit = true;
    if (_chartStyle == 3) {
        graphiques::Barres barres;
        barres.categories = noms;
        barres.largeur = series.size() == 1 ? 0.5 : 0.8;
        for (int i = 0; i < series.size(); ++i) {
            graphiques::SerieBarres set{series[i].isEmpty() ? QStringLiteral("—") : series[i], palette()[i % 12], true, {}, {}};
            for (int m = 1; m <= 12; ++m) {
                const double v = _valMois(m, series[i]);
                max = std::max(max, v);
                set.valeurs.append(v);
            }
            barres.series << set;
        }
        // Leaves a tenth of free space above the tallest bar: a maximum of 500 gives an axis up to
        // 550. When all values are 0 the axis ends at 1, since a height of 0 would leave no range
        // to draw in.
        barres.haut = max > 0 ? max * 1.1 : 1;
        g.contenu = barres;
    } else {
        graphiques::Lignes lignes;
        lignes.categories = noms;
        lignes.axe = graphiques::Lignes::Axe::Bandes;
        for (int i = 0; i < series.size(); ++i) {
            graphiques::SerieLignes ligne{series[i], palette()[i % 12], {}};
            // Styles 0 and 2 both take the curved stroke; 2 differs by the filled area added
            // below. Style 3 never gets here, as the bars are handled in the other branch.
            ligne.trait = _chartStyle == 4 ? graphiques::Trait::Pointille
                          : _chartStyle == 1 ? graphiques::Trait::Droit
                                             : graphiques::Trait::Courbe;
            ligne.points = 5;
            if (_chartStyle == 2) ligne.aire = graphiques::Aire::SousLaLigne;
            // The twelve values are appended from January on, months without sales included, so
            // that each value stands over the name at the same index.
            for (int m = 0; m < 12; ++m) {
                const double v = _valMois(m + 1, series[i]);
                max = std::max(max, v);
                ligne.valeurs.append(v);
            }
            lignes.series << ligne;
        }
        lignes.hautY = max > 0 ? max * 1.1 : 1;
        g.contenu = lignes;
    }
    graphiques::dessiner(_vueTendance, g);
    // The legend: one entry per series, when there are two or more or a currency is named.
    QStringList legende;
    // Each series gets an entry, even when there is only one, and an empty currency is shown as a
    // dash. The colour uses the same index as the drawing above, so both loops must go through
    // series in the same order.
    for (int i = 0; i < series.size(); ++i)
        legende << QStringLiteral("<span style='color:%1'>■</span> %2").arg(palette()[i % 12].name(), series[i].isEmpty() ? QStringLiteral("—") : series[i].toHtmlEscaped());
    _legendeTendance->setText(legende.join(QStringLiteral("&nbsp;&nbsp;&nbsp;")));
}

void DashboardVentesAnalytics::peindreCamembert()
{
    if (_pieLoading) {
        _zoneCamembert->setCurrentIndex(0);
        return;
    }
    const auto agg = _pieAgg();
    double total = 0;
    for (const auto& a : agg) total += a.second;
    // Beyond the empty case, a total of 0 or less gives no meaningful shares, and the divisions by
    // total below depend on this test.
    if (_pieRows.isEmpty() || total <= 0) {
        _zoneCamembert->setCurrentIndex(1);
        _legendeCamembert->clear();
        return;
    }
    _zoneCamembert->setCurrentIndex(2);
    graphiques::Camembert camembert;
    // The factor 0.8 is the same as taille below, so the two must change together to keep the
    // ring's proportions. The result is about 0.41.
    camembert.trou = 28.0 / 55.0 * 0.8;
    camembert.taille = 0.8;
    camembert.bordure = 2;
    camembert.titresDroits = true;
    for (int i = 0; i < agg.size(); ++i) {
        // The share in percent decides whether a slice carries text: 45 out of 900 is 5, below the
        // limit of 6, so the slice is drawn without a label. Its percentage can still be read in
        // the legend.
        const double part = agg[i].second / total * 100;
        camembert.tranches.append({part >= 6 ? QString::number(std::lround(part)) + QLatin1Char('%') : QString(), agg[i].second,
                                   palette()[i % 12], part >= 6});
    }
    graphiques::dessiner(_vueCamembert, {camembert, QMargins(0, 0, 0, 0), true});
    QStringList lignes;
    // The list is sorted, so these are the eight largest categories at most. Later ones keep their
    // slice but get no line, and the percentages listed then need not add up to 100.
    for (int i = 0; i < std::min<qsizetype>(8, agg.size()); ++i)
        lignes << QStringLiteral("<span style='color:%1'>■</span> %2 — %3  (%4%)")
                      .arg(palette()[i % 12].name(), agg[i].first.toHtmlEscaped(), m2(agg[i].second))
                      .arg(total > 0 ? std::lround(agg[i].second / total * 100) : 0);
    _legendeCamembert->setText(lignes.join(QStringLiteral("<br>")));
}

QCoro::Task<> DashboardVentesAnalytics::choisirAnneeTendance(QString annee)
{
    // An empty year keeps the current one, since the queries work on one year and the list has no
    // entry for all of them.
    if (!annee.isEmpty()) _trendYear = annee;
    co_await _loadTrend();
}

QCoro::Task<> DashboardVentesAnalytics::choisirDeviseTendance(QString devise)
{
    // Unlike the year, an empty currency is a real choice: it stands for all of them, and the
    // chart then draws one series per currency found.
    _trendDevise = devise;
    co_await _loadTrend();
}

// An empty barcode means all products. The choice changes more than a filter: with a barcode the
// chart plots quantities instead of amounts, and the offline read leaves out the cash entries. An
// empty name gets the general label.
QCoro::Task<> DashboardVentesAnalytics::choisirProduit(QString barcode, QString nom)
{
    _barcode = barcode;
    _productName = nom.isEmpty() ? QStringLiteral("Tous les produits") : nom;
    nommer(_produit, _productName);
    co_await _loadTrend();
}

QCoro::Task<> DashboardVentesAnalytics::choisirSuccursaleTendance(QString id, QString nom)
{
    _trendSuc = id;
    _trendSucName = nom;
    nommer(_sucT, nom);
    co_await _loadTrend();
}

// The style does not affect the data, so the rows held are drawn again without a new read. A
// number outside 0 to 4 falls back to 2, the area style.
void DashboardVentesAnalytics::choisirStyle(int style)
{
    _chartStyle = style >= 0 && style <= 4 ? style : 2;
    _style->setCurrentIndex(_chartStyle);
    peindreTendance();
}

QCoro::Task<> DashboardVentesAnalytics::choisirAnneeCamembert(QString annee)
{
    if (!annee.isEmpty()) _pieYear = annee;
    co_await _loadPie();
}

QCoro::Task<> DashboardVentesAnalytics::choisirMois(int m)
{
    // A month outside 1 to 12 becomes January, which keeps the index on the next line between 0
    // and 11.
    _pieMonth = m >= 1 && m <= 12 ? m : 1;
    _moisP->setCurrentIndex(_pieMonth - 1);
    co_await _loadPie();
}

QCoro::Task<> DashboardVentesAnalytics::choisirDeviseCamembert(QString devise)
{
    _pieDevise = devise;
    co_await _loadPie();
}

QCoro::Task<> DashboardVentesAnalytics::choisirSuccursaleCamembert(QString id, QString nom)
{
    _pieSuc = id;
    _pieSucName = nom;
    nommer(_sucP, nom);
    co_await _loadPie();
}

// Waits for the branch picker, then applies the choice and reloads the trend. When nothing was
// chosen, or the panel went away in the meantime, the filter stays as it was. An empty id means
// all branches and gets its own label here.
QCoro::Task<> DashboardVentesAnalytics::_chooseSuc()
{
    QPointer<DashboardVentesAnalytics> moi = this;
    const auto c = co_await showSuccursalePicker(this, _db, _idm, _online);
    if (moi && c) co_await choisirSuccursaleTendance(c->id, c->id.isEmpty() ? QStringLiteral("Toutes les succursales") : c->nom);
}

QCoro::Task<> DashboardVentesAnalytics::_choosePieSuc()
{
    QPointer<DashboardVentesAnalytics> moi = this;
    const auto c = co_await showSuccursalePicker(this, _db, _idm, _online);
    if (moi && c) co_await choisirSuccursaleCamembert(c->id, c->id.isEmpty() ? QStringLiteral("Toutes les succursales") : c->nom);
}

// Fetches one page of products for the picker, starting at offset. A failure gives an empty page,
// which the picker takes as the end of the list. The online limit of 25 must equal the page size
// tested in ChoixProduit::charger, or paging would stop too early.
QCoro::Task<QList<QVariantMap>> DashboardVentesAnalytics::_queryProducts(QString recherche, int offset)
{
    try {
        if (_online)
            co_return co_await _post(QStringLiteral("products"), champsDe("q", recherche, "offset", QString::number(offset), "limit", "25"));
        co_await _db.init();
        const RequeteSql q = requetes_analyse::produits(_idm, recherche, offset);
        co_return _db.rawQuery(q.sql, q.args);
    } catch (const std::exception&) {
        co_return QList<QVariantMap>();
    }
}

namespace {
// The product picker's list and paging.
class ChoixProduit : public QObject {
public:
    // The sheet is the parent, so this object and its timer disappear with it. Typing, scrolling
    // and clicking all come together here, and the result is left in choix for _showProductPicker
    // to collect.
    ChoixProduit(DashboardVentesAnalytics* panneau, FeuilleBas* feuille, QListWidget* liste, QLineEdit* recherche)
        : QObject(feuille), _panneau(panneau), _feuille(feuille), _liste(liste), _recherche(recherche)
    {
        _minuterie.setSingleShot(true);
        _minuterie.setInterval(300);
        connect(&_minuterie, &QTimer::timeout, this, [this] {
            _texte = _recherche->text();
            charger(true);
        });
        // Each keystroke restarts the single-shot timer, so a query is considered only after 300
        // ms without typing and not for every letter.
        connect(_recherche, &QLineEdit::textChanged, this, [this] { _minuterie.start(); });
        suivreDefilement(_liste, this, [this] {
            auto* b = _liste->verticalScrollBar();
            // Asks for the next page shortly before the end of the scroll range, as long as the
            // last page was full and none is on its way.
            if (b->maximum() - b->value() < 200 && _encore && !_charge) charger(false);
        });
        connect(_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
            // The closing row that shows the loading text carries this flag. It is not a product,
            // so a click on it must not close the sheet.
            if (it->data(Qt::UserRole + 1).toBool()) return;
            // The choice is stored before the sheet closes, because the handler of its closing
            // signal reads it.
            choix = qMakePair(it->data(Qt::UserRole).toString(), it->data(Qt::UserRole + 2).toString());
            _feuille->fermer();
        });
    }
    QCoro::Task<> charger(bool reset)
    {
        // One page at a time: _offset advances only when a page has arrived, so a second call
        // during the wait would fetch the same rows again and list them twice.
        if (_charge) co_return;
        if (reset) {
            _offset = 0;
            _encore = true;
            _produits.clear();
        }
        if (!_encore) co_return;
        QPointer<ChoixProduit> moi = this;
        _charge = true;
        peindre();
        const auto page = co_await _panneau->_queryProducts(_texte, _offset);
        // Closing the sheet during the wait can destroy this object, and all that follows uses its
        // members.
        if (!moi) co_return;
        _produits.append(page);
        _offset += int(page.size());
        // A full page suggests more to come, a shorter one ends the list. With exactly 50 products
        // a third request is made, which returns nothing and stops the paging.
        _encore = page.size() == 25;
        _charge = false;
        peindre();
    }
    // Rebuilds the list from _produits, before a read to show the loading row and after it to add
    // the new products. The roles of a row are the barcode, the mark of the closing row (+1) and
    // the plain name (+2), since the visible text also contains the code.
    void peindre()
    {
        _liste->clear();
        auto* tous = new QListWidgetItem(icone(QStringLiteral("select_all")), QStringLiteral("Tous les produits"), _liste);
        QFont f = tous->font();
        f.setBold(true);
        tous->setFont(f);
        // The empty code is what choisirProduit takes as no product filter, so this first row is
        // the way back to all products.
        tous->setData(Qt::UserRole, QString());
        tous->setData(Qt::UserRole + 2, QStringLiteral("Tous les produits"));
        for (const auto& p : _produits) {
            const QString code = p.value("barcode").isNull() ? QString() : p.value("barcode").toString();
            const QString nom = p.value("produit").isNull() ? QString() : p.value("produit").toString();
            auto* it = new QListWidgetItem(icone(QStringLiteral("inventory_2")), nom + QStringLiteral("\nCode: ") + code, _liste);
            it->setData(Qt::UserRole, code);
            it->setData(Qt::UserRole + 2, nom);
        }
        auto* fin = new QListWidgetItem(_charge ? QStringLiteral("Chargement…") : QString(), _liste);
        fin->setData(Qt::UserRole + 1, true);
        fin->setFlags(Qt::NoItemFlags);
        fin->setSizeHint(QSize(10, 40));
    }
    std::optional<QPair<QString, QString>> choix;

private:
    DashboardVentesAnalytics* _panneau;
    FeuilleBas* _feuille;
    QListWidget* _liste;
    QLineEdit* _recherche;
    QTimer _minuterie;
    QList<QVariantMap> _produits;
    QString _texte;
    int _offset = 0;
    bool _encore = true, _charge = false;
};
}

// Opens the product sheet, waits for it to close and applies the choice, if there is one. Search,
// paging and clicks are handled by ChoixProduit in the meantime.
QCoro::Task<> DashboardVentesAnalytics::_showProductPicker()
{
    QPointer<DashboardVentesAnalytics> moi = this;
    auto* feuille = new FeuilleBas(this, 0.75, QStringLiteral("FeuilleChoixProduit"));
    auto* l = new QVBoxLayout(feuille->panneau());
    auto* titre = new QLabel(QStringLiteral("Choisir un produit"), feuille->panneau());
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    auto* recherche = new QLineEdit(feuille->panneau());
    recherche->setObjectName(QStringLiteral("rechercheProduit"));
    recherche->setAccessibleName(QStringLiteral("Rechercher un produit"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher (nom ou code-barres)…"));
    actionChamp(recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    l->addWidget(recherche);
    auto* liste = new QListWidget(feuille->panneau());
    liste->setObjectName(QStringLiteral("listeProduits"));
    liste->setAccessibleName(QStringLiteral("Choisir un produit"));
    l->addWidget(liste, 1);
    auto* choix = new ChoixProduit(this, feuille, liste, recherche);
    // The picker belongs to the sheet and may be destroyed before the closing handler runs, so the
    // handler goes through this guarded pointer.
    QPointer<ChoixProduit> garde = choix;
    std::optional<QPair<QString, QString>> resultat;
    // The choice is copied out at the closing signal, since the picker may no longer exist after
    // the wait. resultat is captured by reference and lives in this coroutine's frame, which is
    // kept while it waits for the sheet.
    connect(feuille, &FeuilleBas::fermee, this, [garde, &resultat] {
        if (garde) resultat = garde->choix;
    });
    feuille->ouvrir();
    recherche->setFocus();
    // Not awaited: the first page arrives while the sheet is already open and usable, and the
    // coroutine goes on to wait for the closing.
    choix->charger(true);
    co_await FeuilleBas::attendreFermeture(feuille);
    // Closing the sheet without a click leaves resultat empty, so the current product stays and no
    // reload takes place.
    if (moi && resultat) co_await choisirProduit(resultat->first, resultat->second);
}
}
