/*
 * Runs the home screen of tax collection, with one page for administrators (period, branch,
 * counts, charts, shortcuts) and another for other roles (today's own collections). Data comes
 * from the server or the local database depending on _session.enLigne, lands in members such as
 * _totaux and _pieData, and afficher() then builds the whole page again from them. _initAndLoad
 * reads the session, runs the loads one after the other and starts the timer last, whose ticks
 * refresh the figures without a progress bar. Coroutines that touch members after a wait check a
 * QPointer first, because the screen may be gone by then.
 */
#include "ecrans_secteur/accueil_secteur.h"
#include "taxes/dashboard_taxes.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "comptes/email_verification_service.h"
#include "comptes/logout_service.h"
#include "impression/ui_impression.h"
#include "notifications/notification_bell.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/logo_telechargement.h"
#include "services/preferences_service.h"
#include "stock/stock_ecarts_screen.h"
#include "taxes/gestion_taxes.h"
#include "taxes/libelles_taxes_screen.h"
#include "utilisateurs/succursale_picker.h"
#include "utilisateurs/succursale_switcher.h"
#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace zolt {

namespace {
const QString dashCleData = QStringLiteral("data");

// One menu entry. The key serves twice: as the action's object name and as what the click handler
// in reconstruireMenu() compares, so renaming a key means changing the handler too. An empty ecran
// marks an entry that the handler must treat by its key.
struct DefMenuTaxes {
    const char* cle;
    const char* libelle;
    const char* icone;
    // Who sees the entry: PasUser tests the role text against "User", Admin asks the session, and
    // Local depends on the mode, showing the entry when the session is not online.
    enum Condition { Toujours, Admin, PasUser, Local } condition;
    const char* ecran;
};
// The order of the rows is the order in the menu.
const DefMenuTaxes defsMenuTaxes[] = {
    {"logo", "Télécharger logo", "download", DefMenuTaxes::Admin, ""},
    {"succursale", "Succursale", "store", DefMenuTaxes::Admin, "SuccursalPage"},
    {"succursale_filter", "Choisir une succursale", "filter_list", DefMenuTaxes::Admin, ""},
    {"tresor", "Compte de trésorerie", "account_balance", DefMenuTaxes::Admin, "ApprovisionCaissePage"},
    {"depenses", "Dépenses", "money_off", DefMenuTaxes::Admin, "DepensesScreen"},
    {"travailleurs", "Travailleurs", "badge", DefMenuTaxes::Admin, "GestionPersonnel"},
    {"mobilemoney", "Transactions Mobile Money", "phone_android", DefMenuTaxes::Admin, "TransactionMobileMoneyScreen"},
    {"chercher", "Chercher reçu", "qr_code_scanner", DefMenuTaxes::PasUser, "ChercherRecuTaxesScreen"},
    {"export", "Exporter les données en ligne", "cloud_upload", DefMenuTaxes::Local, ""},
    {"import", "Importer les données en local", "cloud_download", DefMenuTaxes::Local, "SyncStatsScreen"},
    {"profil", "Profil", "person", DefMenuTaxes::Toujours, "ProfileScreen"},
    {"Annonces", "Annonces", "campaign", DefMenuTaxes::Toujours, "AnnoncesScreen"},
    {"Fichiers Sauvegardés", "Fichiers Sauvegardés", "folder", DefMenuTaxes::Toujours, "MesFichiers"},
    {"Contact", "Nous contacter", "contact_support", DefMenuTaxes::Toujours, "ContactPage"},
    {"logout", "Déconnexion", "logout", DefMenuTaxes::Toujours, ""},
};

struct DefRapide {
    const char* libelle;
    const char* icone;
    // Written as 0xRRGGBB without an alpha part; QColor::fromRgb ignores alpha and makes the
    // colour opaque.
    QRgb couleur;
    const char* ecran;   // empty: an action of the home
};
// The click handler in construireAdmin() recognises "Exporter", "Opérations" and "Rapport" by
// their label, so rewording one of these also changes what its button does. Their empty ecran
// could not be opened.
const DefRapide defsRapides[] = {
    {"Libellés", "label", 0x1565C0, "LibellesTaxesScreen"},       {"Contribuables", "people", 0x2E7D32, "ContribuablesTaxesScreen"},
    {"Opérations", "receipt_long", 0x6A1B9A, ""},                  {"Services", "receipt", 0xEF6C00, "ServicesTaxesScreen"},
    {"Chercher", "qr_code_scanner", 0x00838F, "ChercherRecuTaxesScreen"}, {"Rapport", "picture_as_pdf", 0xC62828, ""},
    {"Exporter", "upload", 0x37474F, ""},
};

QFrame* dashCarte(const QString& nom, QWidget* parent)
{
    auto* c = new QFrame(parent);
    c->setObjectName(nom);
    // The selector names the frame itself because QLabel derives from QFrame: a plain QFrame rule
    // would draw the border around each text inside the card too.
    c->setStyleSheet(QStringLiteral("QFrame#%1{background:white;border:1px solid #E0E0E0;border-radius:12px;}").arg(nom));
    return c;
}

QLabel* dashTexte(const QString& t, const QString& nom, QWidget* parent, const QString& style = {})
{
    auto* l = new QLabel(t, parent);
    l->setObjectName(nom);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// A count sent as a number or a text; nothing when it does not read as an integer.
std::optional<int> dashEntier(const QJsonValue& v)
{
    bool ok = false;
    // Numbers pass through text so that toInt also judges them: 12 gives "12" and is accepted,
    // 12.5 fails instead of being cut to 12, and 2147483648 fails because it exceeds an int. A
    // missing value reads as an empty text and fails too.
    const int n = (v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : v.toString()).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}
}

DashboardTaxesScreen::DashboardTaxesScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardTaxesScreen"));
    // A screen reader names the screen by the title it shows, never by its class: the branch's
    // name once it is known.
    nommerParSonTitre(this, QStringLiteral("Collecte des Taxes"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    auto* barre = new QWidget(this);
    barre->setObjectName(QStringLiteral("barreTaxes"));
    barre->setAttribute(Qt::WA_StyledBackground);
    barre->setStyleSheet(QStringLiteral("#barreTaxes{background:#002060;} #barreTaxes QLabel{color:white;}"));
    auto* lb = new QHBoxLayout(barre);
    lb->setContentsMargins(16, 6, 8, 6);
    auto* titres = new QVBoxLayout;
    _titre = dashTexte(QStringLiteral("Collecte des Taxes"), QStringLiteral("titreTaxes"), barre, QStringLiteral("font-size:17px;font-weight:bold;"));
    _sousTitre = dashTexte(QStringLiteral("Collecte des Taxes"), QStringLiteral("sousTitreTaxes"), barre, QStringLiteral("font-size:11px;"));
    titres->addWidget(_titre);
    titres->addWidget(_sousTitre);
    lb->addLayout(titres, 1);
    // A change of branch runs the whole start again, which reads the session afresh.
    lb->addWidget(new SuccursaleSwitcher([this](const QString&, const QString&) { _initAndLoad(); }, barre));
    lb->addWidget(new NotificationBell(Qt::white, barre));
    auto* actualiser = new QToolButton(barre);
    actualiser->setObjectName(QStringLiteral("actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    actualiser->setAutoRaise(true);
    poserIcone(actualiser, QStringLiteral("refresh"), Qt::white);
    connect(actualiser, &QToolButton::clicked, this, [this] { actualiserTout(); });
    lb->addWidget(actualiser);
    lb->addWidget(new Logo(36, barre));
    auto* menuBtn = new QToolButton(barre);
    menuBtn->setObjectName(QStringLiteral("menuTaxes"));
    menuBtn->setAccessibleName(QStringLiteral("Menu"));
    menuBtn->setAutoRaise(true);
    poserIcone(menuBtn, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(menuBtn);
    _menu = new QMenu(menuBtn);
    // Rebuilt at each opening, since the entries depend on the role and the mode the session has
    // at that moment.
    connect(_menu, &QMenu::aboutToShow, this, &DashboardTaxesScreen::reconstruireMenu);
    menuBtn->setMenu(_menu);
    ouvrirMenuAuClic(menuBtn);
    lb->addWidget(menuBtn);
    l->addWidget(barre);

    _defil = new QScrollArea(this);
    // The controls inside are the stops; the pane around them says nothing.
    _defil->setFocusPolicy(Qt::NoFocus);
    _defil->setObjectName(QStringLiteral("pageTaxes"));
    _defil->setWidgetResizable(true);
    _defil->setFrameShape(QFrame::NoFrame);
    l->addWidget(_defil, 1);
    _voile = new VoileTaxes(_defil);

    _refreshTimer = new QTimer(this);
    // Ten seconds between ticks. The timer is only set up here; _initAndLoad starts it once the
    // first loads are over, so no tick competes with them.
    _refreshTimer->setInterval(10000);
    connect(_refreshTimer, &QTimer::timeout, this, [this] { _refreshTick(); });
    reconstruireMenu();
    // Draws a first page from the initial values, so there is something to see while _initAndLoad
    // waits for data.
    afficher();
    _initAndLoad();
}

DashboardTaxesScreen::~DashboardTaxesScreen() { _refreshTimer->stop(); }

// ---- Periods ----

QString DashboardTaxesScreen::_dateFrom() const
{
    // The dates go out as yyyy-MM-dd, a form whose alphabetical order is the order of time, which
    // the BETWEEN of the local queries relies on. An unknown period, or "custom" without a chosen
    // range, falls through to today.
    const QDateTime maintenant = Horloge::maintenant();
    const QDate auj = maintenant.date();
    // Counted back from the present moment, unlike month and year, which start on their first
    // calendar day: on the 15th, "week" starts on the 8th and "month" on the 1st.
    if (_period == QLatin1String("week")) return maintenant.addSecs(-7 * 24 * 3600).date().toString(QStringLiteral("yyyy-MM-dd"));
    if (_period == QLatin1String("month")) return QDate(auj.year(), auj.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
    if (_period == QLatin1String("year")) return QDate(auj.year(), 1, 1).toString(QStringLiteral("yyyy-MM-dd"));
    if (_period == QLatin1String("custom") && _customRange) return _customRange->first.toString(QStringLiteral("yyyy-MM-dd"));
    return auj.toString(QStringLiteral("yyyy-MM-dd"));
}

// Apart from a chosen range, each period ends today; the current month or year is not extended to
// its last day.
QString DashboardTaxesScreen::_dateTo() const
{
    if (_period == QLatin1String("custom") && _customRange) return _customRange->second.toString(QStringLiteral("yyyy-MM-dd"));
    return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString DashboardTaxesScreen::_periodLabel() const
{
    // Follows the same keys as _dateFrom(), so a new period needs a line in both. An unknown key,
    // or "custom" without a range, gives an empty label.
    if (_period == QLatin1String("day")) return QStringLiteral("Aujourd'hui");
    if (_period == QLatin1String("week")) return QStringLiteral("7 derniers jours");
    if (_period == QLatin1String("month")) return QStringLiteral("Ce mois");
    if (_period == QLatin1String("year")) return QStringLiteral("Cette année");
    if (_period == QLatin1String("custom") && _customRange)
        return _customRange->first.toString(QStringLiteral("dd/MM/yy")) + QStringLiteral(" — ") + _customRange->second.toString(QStringLiteral("dd/MM/yy"));
    return {};
}

// Sets the period and redraws, but loads nothing: the figures remain those of the previous period
// until _loadData() runs. Without a range the earlier custom one is kept.
void DashboardTaxesScreen::setPeriode(const QString& cle, std::optional<QPair<QDate, QDate>> plage)
{
    _period = cle;
    if (plage) _customRange = plage;
    afficher();
}

void DashboardTaxesScreen::_selectPeriod(const QString& cle)
{
    // The period is not switched yet: _pickCustomRange does it once a range is confirmed, so a
    // cancelled choice leaves the current period in force.
    if (cle == QLatin1String("custom")) {
        _pickCustomRange();
        return;
    }
    _period = cle;
    afficher();
    _loadData();
}

QCoro::Task<> DashboardTaxesScreen::_pickCustomRange()
{
    // The calendar may stay open long enough for this screen to be destroyed. The pointer then
    // turns null, and no member may be touched before it has been checked.
    QPointer<DashboardTaxesScreen> moi(this);
    const QDate auj = Horloge::maintenant().date();
    // Opens on the last chosen range, or on today alone the first time. The picker is bounded by 1
    // January 2020 and today.
    const QDate debut = _customRange ? _customRange->first : auj, fin = _customRange ? _customRange->second : auj;
    const std::optional<QPair<QDate, QDate>> plage = co_await choisirPeriodeCalendriers(this, debut, fin, QDate(2020, 1, 1), auj);
    if (!moi || !plage) co_return;
    _period = QStringLiteral("custom");
    _customRange = plage;
    afficher();
    co_await _loadData();
}

// ---- Loads ----

QMap<QString, double> DashboardTaxesScreen::additionner(const QList<QVariantMap>& lignes)
{
    // Sums per currency; rows whose currency taxes::devise turns into the same text are added
    // together, so 10 and "5.5" of one currency give 15.5. The map sorts by currency, which fixes
    // the order of the cards and lets mettreAJourChiffres() pair them with the totals by position.
    QMap<QString, double> t;
    for (const QVariantMap& l : lignes) {
        const QVariant total = l.value(QStringLiteral("total"));
        double v = 0;
        // A missing or null total counts as 0 but still creates its currency in the map.
        if (total.isValid() && !total.isNull()) {
            bool ok = true;
            // A text is read with a decimal point whatever the system's language: "12.5" passes,
            // while "12,5" and an empty text fail. One unreadable total throws and gives up the
            // whole sum, so the caller keeps its earlier figures rather than a partial total.
            v = total.typeId() == QMetaType::QString ? total.toString().trimmed().toDouble(&ok) : total.toDouble(&ok);
            if (!ok) throw std::runtime_error("total illisible : " + total.toString().toStdString());
        }
        t[taxes::devise(l.value(QStringLiteral("devise")))] += v;
    }
    return t;
}

// Reads the same rows from either source. No value means the server gave no usable answer and
// callers keep what they have; an empty list is an answer and replaces it. The parameters are
// taken by value because the coroutine still needs them after it has been suspended.
QCoro::Task<std::optional<QList<QVariantMap>>> DashboardTaxesScreen::lignesDe(bool enLigne, ChampsFormulaire champs, QString cle, QString sql, QVariantList args)
{
    QList<QVariantMap> lignes;
    if (enLigne) {
        const std::optional<QJsonObject> r = co_await taxes::lire(champs, 30);
        if (!r) co_return std::nullopt;
        const QJsonValue data = r->value(cle);
        // A list that is absent or null counts as empty; anything else that is not an array is an
        // error and throws, to be logged by the caller.
        if (!data.isUndefined() && !data.isNull() && !data.isArray()) throw std::runtime_error("la réponse n'a pas de liste " + cle.toStdString());
        for (const auto& v : data.toArray()) lignes.append(v.toObject().toVariantMap());
    } else {
        // The query below is synchronous, so the database is awaited first.
        co_await bdd().database();
        lignes = bdd().rawQuery(sql, args);
    }
    co_return lignes;
}

// Adds the condition and its argument together, so that placeholders and arguments stay in step.
// Call it after the arguments already in the text and before any GROUP BY is appended. The column
// is pasted into the SQL as it stands and must be a name written in the code.
void DashboardTaxesScreen::filtrerSuccursale(QString& sql, QVariantList& args, const QString& portee, const QString& colonne)
{
    // An empty scope means all branches: nothing is added.
    if (portee.isEmpty()) return;
    sql += QStringLiteral(" AND ") + colonne + QStringLiteral(" = ?");
    args << portee;
}

// Shared by the administrator's and the agent's totals; erreur is the prefix of the log line. It
// catches standard exceptions itself, so a failed load leaves _totaux as it was and the caller
// goes on with its next step.
QCoro::Task<> DashboardTaxesScreen::chargerTotaux(ChampsFormulaire champs, QString sql, QVariantList args, QString erreur)
{
    QPointer<DashboardTaxesScreen> moi(this);
    try {
        const std::optional<QList<QVariantMap>> lignes = co_await lignesDe(_session.enLigne, champs, dashCleData, sql, args);
        if (!moi) co_return;
        // Another status than 200 leaves the totals as they were.
        if (lignes) _totaux = additionner(*lignes);
        afficher();
    } catch (const std::exception& e) {
        journal(erreur + taxes::messageDe(e));
    }
}

// Runs at construction and again after a change of branch. The loads follow one another, with a
// check after each wait because the screen may have been closed in between.
QCoro::Task<> DashboardTaxesScreen::_initAndLoad()
{
    QPointer<DashboardTaxesScreen> moi(this);
    AutoSyncService::instance().kick();
    // Queued so that both checks run from the event loop: the first call comes from the
    // constructor, and they should find a finished screen.
    QMetaObject::invokeMethod(
        this,
        [moi] {
            if (!moi) return;
            EmailVerificationService::check(moi);
            proposerEcartsStock(moi);
        },
        Qt::QueuedConnection);
    // Read before the loads, which take the account, the role and the mode from it.
    _session = taxes::Session::lire();
    afficher();
    co_await _loadStats();
    if (!moi) co_return;
    co_await _loadData();
    if (!moi) co_return;
    co_await _loadUsers();
    if (!moi) co_return;
    // Reached once the loads have been tried, whether they succeeded or not, since they log their
    // errors instead of passing them on.
    _demarre = true;
    _startRefreshTimer();
}

QCoro::Task<> DashboardTaxesScreen::actualiserTout()
{
    // Pulling the page down: the counts, then the view of the role.
    QPointer<DashboardTaxesScreen> moi(this);
    // The page of the other roles shows no counts, so they are not asked for.
    if (_session.admin()) co_await _loadStats();
    if (!moi) co_return;
    co_await _loadData();
}

void DashboardTaxesScreen::_startRefreshTimer()
{
    // Gives the next tick a full interval from now, also when the timer was already running.
    _refreshTimer->stop();
    _refreshTimer->start();
}

// Loads what the role's page shows. While _loading is true both pages show a progress bar in place
// of figures, so the redraw made by chargerTotaux() midway does not show new totals beside old
// charts.
QCoro::Task<> DashboardTaxesScreen::_loadData()
{
    QPointer<DashboardTaxesScreen> moi(this);
    _loading = true;
    afficher();
    if (_session.admin()) {
        co_await _loadTotaux();
        if (!moi) co_return;
        co_await _loadPieData();
        if (!moi) co_return;
        co_await _loadLineData();
    } else {
        co_await _loadTotauxUser();
    }
    if (!moi) co_return;
    // Reached after a failed load too, because the loads catch their standard exceptions;
    // otherwise the progress bar would stay.
    _loading = false;
    afficher();
}

QCoro::Task<> DashboardTaxesScreen::_loadTotaux()
{
    QPointer<DashboardTaxesScreen> moi(this);
    // Branch and dates are fixed once, so the server's fields and the local query describe the
    // same selection. An unset filter becomes an empty text, which means all branches. BETWEEN
    // includes both end dates.
    const QString portee = _filterSuc.value_or(QString()), du = _dateFrom(), au = _dateTo();
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("totaux_periode"), "idm", _session.idm, "id_suc", portee, "date_from", du, "date_to", au);
    QString sql = QStringLiteral("SELECT devise, SUM(montant) AS total FROM operations_paiement_taxes WHERE idm = ? AND date_operation BETWEEN ? AND ? AND status = '0'");
    QVariantList args{_session.idm, du, au};
    filtrerSuccursale(sql, args, portee, QStringLiteral("id_suc"));
    // Comes after the branch filter, whose condition still belongs to the WHERE.
    sql += QStringLiteral(" GROUP BY devise");
    const QString erreur = QStringLiteral("Totaux erreur: ");
    co_await chargerTotaux(champs, sql, args, erreur);
}

QCoro::Task<> DashboardTaxesScreen::_loadTotauxUser()
{
    QPointer<DashboardTaxesScreen> moi(this);
    // This view is about today whatever _period holds, so both dates are the same day.
    const QString auj = Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("totaux_periode"), "idm", _session.idm, "id_suc", QString(), "date_from", auj, "date_to", auj,
                                            "user_filter", _session.email);
    // Locally a payment belongs to the agent if either its user is the session's email or its
    // nom_user is the session's name. The parentheses matter: without them the OR would let rows
    // of other accounts, days and statuses through.
    const QString sql = QStringLiteral("SELECT devise, SUM(montant) AS total FROM operations_paiement_taxes WHERE idm = ? AND date_operation = ? "
                                       "AND (user = ? OR nom_user = ?) AND status = '0' GROUP BY devise");
    const QVariantList args{_session.idm, auj, _session.email, _session.nom};
    const QString erreur = QStringLiteral("TotauxUser erreur: ");
    co_await chargerTotaux(champs, sql, args, erreur);
}

QCoro::Task<> DashboardTaxesScreen::_loadStats()
{
    QPointer<DashboardTaxesScreen> moi(this);
    // A copy, so that the whole load keeps one account and one mode even if _session is read again
    // during a wait.
    const taxes::Session s = _session;
    try {
        if (s.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("stats_taxes"), "idm", s.idm);
            const std::optional<QJsonObject> r = co_await taxes::lire(champs, 30);
            // Without an answer the old counts stay. With one, a count that is missing or
            // unreadable becomes 0 here, whereas _refreshTick() keeps the previous figure.
            if (!moi || !r) co_return;
            const QJsonObject d = r->value(QStringLiteral("data")).toObject();
            _nbServices = dashEntier(d.value(QStringLiteral("nb_services"))).value_or(0);
            _nbLibelles = dashEntier(d.value(QStringLiteral("nb_libelles"))).value_or(0);
            _nbContribuables = dashEntier(d.value(QStringLiteral("nb_contribuables"))).value_or(0);
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            // A table name cannot be a bound parameter, so it is pasted into the text; the calls
            // below pass fixed names. The idm is bound as usual.
            const auto compte = [&s](const char* table) {
                return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS c FROM %1 WHERE idm = ? AND status = '0'").arg(QLatin1String(table)), {s.idm})
                    .value(0)
                    .value(QStringLiteral("c"))
                    .toInt();
            };
            _nbServices = compte("services_taxes");
            _nbLibelles = compte("libelles_taxes");
            _nbContribuables = compte("contribuables");
        }
        afficher();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Stats erreur: ") + taxes::messageDe(e));
    }
}

QCoro::Task<> DashboardTaxesScreen::_loadUsers()
{
    QPointer<DashboardTaxesScreen> moi(this);
    const taxes::Session s = _session;
    try {
        QStringList users;
        if (s.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_users"), "idm", s.idm);
            const std::optional<QJsonObject> r = co_await taxes::lire(champs, 10);
            if (!moi) co_return;
            if (r)
                for (const auto& v : r->value(QStringLiteral("data")).toArray()) {
                    const QJsonObject o = v.toObject();
                    // The presence of the key decides, not its content: an entry that has a
                    // username key is listed by it even if blank, and the email is not tried.
                    // Blank names are removed below.
                    users << taxes::texte(o.value(taxes::selon(o.contains(QStringLiteral("username")), QStringLiteral("username"), QStringLiteral("email"))).toVariant());
                }
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT DISTINCT email FROM login WHERE idm = ? ORDER BY nom"), {s.idm}))
                users << taxes::texte(l.value(QStringLiteral("email")));
        }
        users.removeAll(QString());
        _users = users;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Users erreur: ") + taxes::messageDe(e));
    }
}

QCoro::Task<> DashboardTaxesScreen::_loadPieData()
{
    QPointer<DashboardTaxesScreen> moi(this);
    // Same selection as _loadTotaux(), so that the shares per service and the totals speak of the
    // same payments.
    const QString portee = _filterSuc.value_or(QString()), du = _dateFrom(), au = _dateTo();
    const taxes::Session s = _session;
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("totaux_par_service"), "idm", s.idm, "id_suc", portee, "date_from", du, "date_to", au);
    // The service's current name, whatever its status; the name stored with the payment otherwise.
    QString sql = QStringLiteral("SELECT COALESCE((SELECT s.nom_service FROM services_taxes s WHERE s.iu = o.iu_service_taxes LIMIT 1), o.nom_service) "
                                 "AS nom_service, COALESCE(NULLIF(o.devise, ''), 'FC') AS devise, SUM(o.montant) AS total FROM operations_paiement_taxes o "
                                 "WHERE o.idm = ? AND o.date_operation BETWEEN ? AND ? AND o.status = '0'");
    QVariantList args{s.idm, du, au};
    filtrerSuccursale(sql, args, portee, QStringLiteral("o.id_suc"));
    // 1 and 2 are the name and currency computed above, so payments stored under a service's old
    // and new names fall in one group as long as the service is found. The order matters as well:
    // the detail list takes the first ten rows without sorting them.
    sql += QStringLiteral(" GROUP BY 1, 2 ORDER BY total DESC");
    try {
        const std::optional<QList<QVariantMap>> lignes = co_await lignesDe(s.enLigne, champs, dashCleData, sql, args);
        // A failed or absent answer leaves the earlier rows in place.
        if (moi && lignes) _pieData = *lignes;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Pie data erreur: ") + taxes::messageDe(e));
    }
}

QCoro::Task<> DashboardTaxesScreen::_loadLineData()
{
    QPointer<DashboardTaxesScreen> moi(this);
    // Branch but no dates: the monthly trend does not follow the chosen period.
    const QString portee = _filterSuc.value_or(QString());
    const taxes::Session s = _session;
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("tendance_mensuelle"), "idm", s.idm, "id_suc", portee);
    // Locally each day's sums are those the database keeps with every write of a payment; then
    // per month. A file whose kept totals could not be made sums its payments per day, read in
    // the order of the period index.
    QString jours = QStringLiteral("SELECT jour, devise, montant AS total FROM taxes_par_jour WHERE idm = ?");
    QString joursSommes = QStringLiteral("SELECT date_operation AS jour, devise, SUM(montant) AS total FROM operations_paiement_taxes WHERE idm = ? AND status = '0'");
    // Two argument lists, because each query receives its own branch condition and thus its own
    // extra argument.
    QVariantList args{s.idm}, argsSommes{s.idm};
    filtrerSuccursale(jours, args, portee, QStringLiteral("id_suc"));
    filtrerSuccursale(joursSommes, argsSommes, portee, QStringLiteral("id_suc"));
    // The first seven characters of a day are its month: "2024-03-15" gives "2024-03". A blank
    // currency is counted as FC. The parenthesis opened here is closed by each of the two queries
    // built below.
    const QString parMois = QStringLiteral("SELECT substr(jour, 1, 7) AS mois, COALESCE(NULLIF(devise, ''), 'FC') AS devise, SUM(total) AS total FROM (");
    const QString sql = parMois + jours + QStringLiteral(") GROUP BY 1, 2 ORDER BY 1");
    // The grouping per day is added only now, since the branch condition had to come before it.
    const QString sqlSommes = parMois + joursSommes + QStringLiteral(" GROUP BY date_operation, devise) GROUP BY 1, 2 ORDER BY 1");
    bool sansTotaux = false;
    try {
        const std::optional<QList<QVariantMap>> lignes = co_await lignesDe(s.enLigne, champs, dashCleData, sql, args);
        if (moi && lignes) _lineData = *lignes;
    } catch (const std::exception& e) {
        // Only a failed local query leads to the second attempt; after a server error the earlier
        // curve simply stays.
        sansTotaux = !s.enLigne;
        journal(QStringLiteral("Line data erreur: ") + taxes::messageDe(e));
    }
    if (!sansTotaux || !moi) co_return;
    try {
        // false forces the local branch of lignesDe(), which ignores the fields and the list's
        // name. A second failure is logged and leaves _lineData unchanged.
        const std::optional<QList<QVariantMap>> lignes = co_await lignesDe(false, champs, dashCleData, sqlSommes, argsSommes);
        if (moi && lignes) _lineData = *lignes;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Line data erreur: ") + taxes::messageDe(e));
    }
}

// The silent refresh: it never sets _loading, so the page keeps its content while the tick waits.
// It brings the totals and the counts up to date, but not the charts.
QCoro::Task<> DashboardTaxesScreen::_refreshTick()
{
    QPointer<DashboardTaxesScreen> moi(this);
    // Nothing is fetched under the busy veil or for a screen that is not visible. The timer keeps
    // running, so the figures catch up at the first tick after that.
    if (_busy || !isVisible()) co_return;
    if (!_session.admin()) {
        co_await _loadTotauxUser();
        co_return;
    }
    const taxes::Session s = _session;
    const QString portee = _filterSuc.value_or(QString()), du = _dateFrom(), au = _dateTo();
    try {
        QMap<QString, double> totaux;
        std::optional<int> services, libelles, contribuables;
        if (s.enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("refresh_dashboard"), "idm", s.idm, "id_suc", portee, "date_from", du, "date_to", au);
            const std::optional<QJsonObject> r = co_await taxes::lire(champs, 8);
            if (!moi || !r) co_return;
            QList<QVariantMap> lignes;
            for (const auto& v : r->value(QStringLiteral("totaux")).toArray()) lignes.append(v.toObject().toVariantMap());
            totaux = additionner(lignes);
            const QJsonObject stats = r->value(QStringLiteral("stats")).toObject();
            // Left without a value when absent or unreadable, so that the previous figure can
            // stand in for it further down.
            services = dashEntier(stats.value(QStringLiteral("nb_services")));
            libelles = dashEntier(stats.value(QStringLiteral("nb_libelles")));
            contribuables = dashEntier(stats.value(QStringLiteral("nb_contribuables")));
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            QString sql = QStringLiteral("SELECT devise, SUM(montant) AS total FROM operations_paiement_taxes WHERE idm = ? AND date_operation BETWEEN ? AND ? "
                                         "AND status = '0'");
            QVariantList args{s.idm, du, au};
            filtrerSuccursale(sql, args, portee, QStringLiteral("id_suc"));
            QList<QVariantMap> lignes;
            for (const auto& l : bdd().rawQuery(sql + QStringLiteral(" GROUP BY devise"), args)) lignes.append(l);
            totaux = additionner(lignes);
            // Tells "no result" from a count of zero: a null leaves the previous figure, a 0
            // replaces it.
            const auto compte = [&s](const char* table) -> std::optional<int> {
                const QVariant c = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS c FROM %1 WHERE idm = ? AND status = '0'").arg(QLatin1String(table)), {s.idm})
                                       .value(0)
                                       .value(QStringLiteral("c"));
                return c.isNull() ? std::nullopt : std::optional<int>(c.toInt());
            };
            services = compte("services_taxes");
            libelles = compte("libelles_taxes");
            contribuables = compte("contribuables");
        }
        const int nbServices = services.value_or(_nbServices), nbLibelles = libelles.value_or(_nbLibelles),
                  nbContribuables = contribuables.value_or(_nbContribuables);
        // Most ticks find the same figures and leave the page alone; a moved figure is written
        // into its label in place, and only a new or vanished currency builds the page again
        // (the charts do not follow the tick).
        const bool change = totaux != _totaux || nbServices != _nbServices || nbLibelles != _nbLibelles || nbContribuables != _nbContribuables;
        // The old totals are kept because their currencies tell whether the cards on screen still
        // fit. From FC 100 to FC 150 the label is rewritten; if USD appears as well, the sets
        // differ and the page is rebuilt.
        const QMap<QString, double> avant = _totaux;
        _totaux = totaux;
        _nbServices = nbServices;
        _nbLibelles = nbLibelles;
        _nbContribuables = nbContribuables;
        if (change && !mettreAJourChiffres(avant)) afficher();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Rafraîchissement taxes: ") + taxes::messageDe(e));
    }
}

QCoro::Task<> DashboardTaxesScreen::_chooseSuccursale()
{
    QPointer<DashboardTaxesScreen> moi(this);
    const std::optional<SuccursaleChoice> choix = co_await showSuccursalePicker(this, bdd(), _session.idm, _session.enLigne);
    // A closed picker changes nothing, neither the filter nor the name shown.
    if (!moi || !choix) co_return;
    _filterSuc.reset();
    // An empty id is the choice of all branches. The filter then stays unset, and an unset filter
    // is also what gives the branch pill its grey look.
    if (!choix->id.isEmpty()) _filterSuc = choix->id;
    _filterSucNom = choix->nom;
    afficher();
    co_await _loadData();
}

// _busy also suspends the refresh ticks, so each call with true needs one with false on all paths
// that leave the screen alive.
void DashboardTaxesScreen::setBusy(bool oui)
{
    _busy = oui;
    _voile->setVisible(oui);
    // Lifts the veil above its siblings, since afficher() may have put a newer page into the
    // scroll area.
    if (oui) _voile->raise();
}

QCoro::Task<> DashboardTaxesScreen::_downloadLogo()
{
    QPointer<DashboardTaxesScreen> moi(this);
    const QString adresse = prefs().texte(QStringLiteral("logo"));
    // A new account's record carries the word "no" where the address would be: it has no logo.
    if (adresse.trimmed().isEmpty() || adresse.trimmed() == QLatin1String("no")) {
        BarreMessage::afficher(this, QStringLiteral("Aucune URL de logo configurée"), BarreMessage::neutre(), 4000);
        co_return;
    }
    // Set after the early return above, which therefore has nothing to undo.
    setBusy(true);
    QString message;
    bool erreur = false;
    try {
        const QString dossier = Dossiers::documents() + QStringLiteral("/img");
        const std::chrono::milliseconds delai = std::chrono::seconds(15);
        co_await telechargerLogo(dossier, adresse, delai);
        message = QStringLiteral("Logo téléchargé avec succès");
    } catch (const ErreurLogo& e) {
        erreur = true;
        // A copy, because remove() changes the text in place. It drops the prefix so that two
        // announcements do not follow each other: "Échec du téléchargement: délai" ends up as
        // "Erreur téléchargement logo: délai".
        QString m = e.message();
        message = QStringLiteral("Erreur téléchargement logo: ") + m.remove(QStringLiteral("Échec du téléchargement: "));
    } catch (const std::exception& e) {
        erreur = true;
        message = QStringLiteral("Erreur téléchargement logo: ") + taxes::messageDe(e);
    }
    // Success and failure meet here, so the veil is lifted and the message shown in both cases,
    // unless the screen has gone during the download.
    if (!moi) co_return;
    setBusy(false);
    BarreMessage::afficher(this, message, erreur ? BarreMessage::rouge() : BarreMessage::vert(), 4000);
}

// Tab 0 is the export; the menu's import entry opens the same screen on tab 1.
void DashboardTaxesScreen::_showExportDialog() { ouvrir(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}}); }

void DashboardTaxesScreen::ouvrir(const QString& ecran, const QVariantMap& arguments)
{
    // The screen is created only when there is a navigator to receive it, so none is left without
    // an owner.
    if (Navigateur* n = navigateurDe(this)) n->push(creerEcran(ecran, arguments));
}

// Opens the labels and resumes when that screen is destroyed, then reads today's totals again, as
// they may have changed in the meantime. Meant for the agent's page: _loadTotauxUser() fills
// _totaux with the agent's own sums.
QCoro::Task<> DashboardTaxesScreen::ouvrirLibelles()
{
    QPointer<DashboardTaxesScreen> moi(this);
    Navigateur* n = navigateurDe(this);
    if (!n) co_return;
    auto* ecran = new LibellesTaxesScreen;
    n->push(ecran);
    co_await attendreDestruction(ecran);
    if (!moi) co_return;
    co_await _loadTotauxUser();
}

// ---- Menu ----

void DashboardTaxesScreen::reconstruireMenu()
{
    // Deletes the earlier actions and their connections with them, so repeated openings do not
    // pile up entries.
    _menu->clear();
    for (const auto& d : defsMenuTaxes) {
        // One condition per entry, read from the session as it is now. An entry that fails its
        // test is left out, not greyed.
        const bool montre = d.condition == DefMenuTaxes::Toujours || (d.condition == DefMenuTaxes::Admin && _session.admin()) ||
                            (d.condition == DefMenuTaxes::PasUser && _session.role != QStringLiteral("User")) ||
                            (d.condition == DefMenuTaxes::Local && !_session.enLigne);
        if (!montre) continue;
        const QString cle = QString::fromUtf8(d.cle);
        QAction* a = _menu->addAction(icone(QString::fromLatin1(d.icone)), QString::fromUtf8(d.libelle));
        // The sign-out entry bears the name every home gives it.
        a->setObjectName(cle == QLatin1String("logout") ? QStringLiteral("Deconnexion") : cle);
        const QString ecran = QString::fromLatin1(d.ecran);
        // Key and screen name are captured by value because the click comes after this loop has
        // ended. The last branch opens a screen by name, so an entry without one needs its own
        // branch before it.
        connect(a, &QAction::triggered, this, [this, cle, ecran] {
            if (cle == QLatin1String("logo")) _downloadLogo();
            else if (cle == QLatin1String("succursale_filter")) _chooseSuccursale();
            else if (cle == QLatin1String("export")) _showExportDialog();
            else if (cle == QLatin1String("import")) ouvrir(ecran, {{QStringLiteral("onglet"), 1}});
            else if (cle == QLatin1String("logout")) LogoutService::logout(this);
            else ouvrir(ecran);
        });
    }
}

QStringList DashboardTaxesScreen::entreesMenu()
{
    // Rebuilds first, so the list matches the current session even if the menu was never opened.
    reconstruireMenu();
    QStringList l;
    for (QAction* a : _menu->actions()) l << a->text();
    return l;
}

// ---- Views ----

void DashboardTaxesScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int avant = _largeur;
    _largeur = e->size().width();
    // The layouts change at 500 and 700 pixels.
    const auto palier = [](int w) { return (w >= 700 ? 2 : 0) + (w > 500 ? 1 : 0); };
    if (palier(avant) != palier(_largeur)) afficher();
}

void DashboardTaxesScreen::afficher()
{
    // Everything below reads members only, so any change of state can be shown by calling this
    // again; widgets of the previous page must not be used afterwards.
    _titre->setText(_session.nomSuccursale.isEmpty() ? QStringLiteral("Collecte des Taxes") : _session.nomSuccursale);
    Navigateur::renommer(this);
    const QString sous = _session.admin() ? _filterSucNom : QStringLiteral("Collecte des Taxes");
    // The subtitle gets a third of the width, but at least 120 pixels: 300 at a width of 900, 120
    // at 300. The tooltip keeps the full text for when it is cut.
    _sousTitre->setText(_sousTitre->fontMetrics().elidedText(sous, Qt::ElideRight, qMax(120, width() / 3)));
    _sousTitre->setToolTip(sous);
    // The page is built afresh; the old one goes once the event that asked for it is over (a
    // chip's click runs inside the old page).
    if (QWidget* ancienne = _defil->takeWidget()) {
        // takeWidget() hands the page's ownership back, so it has to be deleted here. Hiding it at
        // once keeps it off the screen until then.
        ancienne->hide();
        ancienne->deleteLater();
    }
    _page = new QWidget;
    _page->setObjectName(QStringLiteral("contenuTaxes"));
    _page->setStyleSheet(QStringLiteral("#contenuTaxes{background:#F5F7FA;}"));
    _corps = new QVBoxLayout(_page);
    _corps->setSpacing(12);
    // A width of 0 is replaced by a desktop one, which selects the wide layout.
    const int largeur = width() > 0 ? width() : 1366;
    const bool large = largeur >= 700;
    const int marge = large ? 20 : 14;
    _corps->setContentsMargins(marge, marge, marge, marge);
    if (_session.admin()) construireAdmin(_corps, large);
    else construireAgent(_corps, large);
    _corps->addStretch(1);
    // Done last: a scroll area wants the page's layout in place before it receives the page. From
    // here on the scroll area owns it.
    _defil->setWidget(_page);
}

// Writes new figures into the labels already on screen, which spares a rebuild. It returns false
// when the page does not have the expected shape, and the caller then rebuilds.
bool DashboardTaxesScreen::mettreAJourChiffres(const QMap<QString, double>& avant)
{
    // Refuses a page without count cards (loading, or another role's) and a changed set of
    // currencies, which would need more or fewer cards.
    if (!_page || !_session.admin() || _loading || avant.keys() != _totaux.keys()) return false;
    // Texts are gathered first and written at the end, so that a label missing halfway leaves the
    // page untouched instead of half updated.
    QList<QPair<QLabel*, QString>> ecritures;
    // The cards are found by object name, "compte_" plus the icon's name, as construireAdmin()
    // builds it. A changed icon there must be changed here as well.
    for (const auto& [ic, valeur] : {qMakePair(QStringLiteral("receipt"), _nbServices), qMakePair(QStringLiteral("label"), _nbLibelles),
                                     qMakePair(QStringLiteral("people"), _nbContribuables)}) {
        auto* carte = _page->findChild<QFrame*>(QStringLiteral("compte_") + ic);
        auto* v = carte ? carte->findChild<QLabel*>(QStringLiteral("valeur")) : nullptr;
        if (!v) return false;
        ecritures.append({v, QString::number(valeur)});
    }
    // Without totals the page has no "totaux" row, and looking for one would force a rebuild for
    // nothing.
    if (!_totaux.isEmpty()) {
        auto* ligne = _page->findChild<QWidget*>(QStringLiteral("totaux"));
        if (!ligne) return false;
        // The cards were created while walking the sorted map, and the search returns children in
        // that order, so card i belongs to the i-th currency. The size test guards this pairing.
        const QList<QFrame*> cartes = ligne->findChildren<QFrame*>(QStringLiteral("total"), Qt::FindDirectChildrenOnly);
        if (cartes.size() != _totaux.size()) return false;
        int i = 0;
        for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it, ++i) {
            auto* m = cartes.at(i)->findChild<QLabel*>(QStringLiteral("montant"));
            if (!m) return false;
            ecritures.append({m, taxes::montant(it.value())});
        }
    }
    for (const auto& [label, texte] : ecritures) label->setText(texte);
    return true;
}

// Fills the administrator's page from top to bottom: choices, counts and totals, charts, detail,
// shortcuts. The widgets hang on _page, so they go away with it at the next redraw.
void DashboardTaxesScreen::construireAdmin(QVBoxLayout* l, bool large)
{
    // The period chips and the branch pill.
    auto* puces = new QHBoxLayout;
    // The second text of each pair is the key stored in _period and must be one that _dateFrom()
    // and _periodLabel() know.
    const QList<QPair<QString, QString>> periodes{{QStringLiteral("Auj."), QStringLiteral("day")},
                                                  {QStringLiteral("Semaine"), QStringLiteral("week")},
                                                  {QStringLiteral("Mois"), QStringLiteral("month")},
                                                  {QStringLiteral("Année"), QStringLiteral("year")},
                                                  {QStringLiteral("Personnalisé"), QStringLiteral("custom")}};
    for (const auto& [libelle, cle] : periodes) {
        auto* b = new QPushButton(libelle, _page);
        b->setObjectName(QStringLiteral("periode_") + cle);
        b->setCheckable(true);
        b->setChecked(_period == cle);
        b->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #CFD8DC;border-radius:14px;padding:4px 12px;}"
                                        "QPushButton:checked{background:#002060;color:white;border-color:#002060;}"));
        // A plain copy for the lambda: cle is a structured binding that refers to the list, which
        // no longer exists when the chip is clicked.
        const QString c = cle;
        connect(b, &QPushButton::clicked, this, [this, c] { _selectPeriod(c); });
        puces->addWidget(b);
    }
    auto* pilule = new QPushButton(_filterSucNom, _page);
    pilule->setObjectName(QStringLiteral("succursalePill"));
    poserIcone(pilule, QStringLiteral("storefront"), _filterSuc ? QColor(Qt::white) : QColor(0x60, 0x60, 0x60));
    pilule->setStyleSheet(_filterSuc ? QStringLiteral("QPushButton{background:#002060;color:white;border-radius:14px;padding:4px 12px;}")
                                     : QStringLiteral("QPushButton{background:#ECEFF1;color:#455A64;border-radius:14px;padding:4px 12px;}"));
    connect(pilule, &QPushButton::clicked, this, [this] { _chooseSuccursale(); });
    if (large) {
        puces->addStretch(1);
        puces->addWidget(pilule);
        l->addLayout(puces);
    } else {
        puces->addStretch(1);
        l->addLayout(puces);
        l->addWidget(pilule, 0, Qt::AlignLeft);
    }
    l->addWidget(dashTexte(_periodLabel(), QStringLiteral("legendePeriode"), _page, QStringLiteral("color:#757575;font-size:11px;")));
    // While loading, the page ends after the choices, so another period or branch can still be
    // picked.
    if (_loading) {
        l->addWidget(taxes::barreAttente(_page));
        return;
    }
    const QList<std::tuple<QString, int, QString, QColor>> comptes{{QStringLiteral("Services"), _nbServices, QStringLiteral("receipt"), QColor(0xEF6C00)},
                                                                   {QStringLiteral("Libellés"), _nbLibelles, QStringLiteral("label"), QColor(0x1565C0)},
                                                                   {QStringLiteral("Contribuables"), _nbContribuables, QStringLiteral("people"), QColor(0x2E7D32)}};
    // The icon's name also becomes part of the card's object name, by which mettreAJourChiffres()
    // finds it; the label named "valeur" is the one it rewrites.
    const auto carteCompte = [this, large](const QString& titre, int valeur, const QString& ic, const QColor& couleur) {
        QFrame* c = dashCarte(QStringLiteral("compte_") + ic, _page);
        // The casts give both sides of the conditional one common type, which it needs: icon
        // beside the text when wide, above it when narrow.
        QBoxLayout* lc = large ? static_cast<QBoxLayout*>(new QHBoxLayout(c)) : static_cast<QBoxLayout*>(new QVBoxLayout(c));
        lc->addWidget(etiquetteIcone(ic, 28, couleur, c), 0, large ? Qt::AlignVCenter : Qt::AlignHCenter);
        auto* textes = new QVBoxLayout;
        auto* v = dashTexte(QString::number(valeur), QStringLiteral("valeur"), c, QStringLiteral("font-size:20px;font-weight:bold;"));
        textes->addWidget(v, 0, large ? Qt::AlignLeft : Qt::AlignHCenter);
        textes->addWidget(dashTexte(titre, QStringLiteral("titre"), c, QStringLiteral("color:#616161;")), 0, large ? Qt::AlignLeft : Qt::AlignHCenter);
        lc->addLayout(textes, 1);
        // A Tab stop heard as it is seen: what it counts, then the figure.
        accueil::carteAuClavier(c);
        accueil::nommerCarte(c, {titre, v->text()});
        return c;
    };
    const auto ligneTotaux = [this]() {
        // One card per currency; the page scrolls sideways when they are more than its width.
        auto* contenu = new QWidget(_page);
        contenu->setObjectName(QStringLiteral("totaux"));
        auto* h = new QHBoxLayout(contenu);
        h->setContentsMargins(0, 0, 0, 0);
        // Same order as the map's currencies, one card each; the names "totaux", "total" and
        // "montant" are relied on by mettreAJourChiffres().
        for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it) {
            QFrame* c = dashCarte(QStringLiteral("total"), contenu);
            auto* v = new QVBoxLayout(c);
            v->addWidget(dashTexte(it.key(), QStringLiteral("devise"), c, QStringLiteral("color:#757575;font-size:11px;")));
            v->addWidget(dashTexte(taxes::montant(it.value()), QStringLiteral("montant"), c, QStringLiteral("font-size:18px;font-weight:bold;color:#002060;")));
            accueil::carteAuClavier(c);
            accueil::nommerCarte(c, {it.key(), taxes::montant(it.value())});
            c->setMinimumWidth(160);
            h->addWidget(c);
        }
        h->addStretch(1);
        return contenu;
    };
    if (large) {
        auto* kpi = new QHBoxLayout;
        for (const auto& [titre, valeur, ic, couleur] : comptes) kpi->addWidget(carteCompte(titre, valeur, ic, couleur));
        l->addLayout(kpi);
        // With no totals the wide page just leaves the row out, while the narrow one says so in a
        // sentence.
        if (!_totaux.isEmpty()) l->addWidget(ligneTotaux());
    } else {
        if (_totaux.isEmpty())
            l->addWidget(dashTexte(QStringLiteral("Aucune opération sur cette période"), QStringLiteral("aucuneOperation"), _page, QStringLiteral("color:#757575;")));
        else
            l->addWidget(ligneTotaux());
        auto* grille = new QGridLayout;
        int i = 0;
        for (const auto& [titre, valeur, ic, couleur] : comptes) grille->addWidget(carteCompte(titre, valeur, ic, couleur), 0, i++);
        l->addLayout(grille);
    }

    if (large) {
        auto* graphes = new QHBoxLayout;
        graphes->addWidget(carteRepartition(), 1);
        graphes->addWidget(carteTendance(), 1);
        l->addLayout(graphes);
    } else {
        l->addWidget(carteRepartition());
        l->addWidget(carteTendance());
    }

    // The collection per service, the ten largest.
    QFrame* detail = dashCarte(QStringLiteral("detailParService"), _page);
    auto* ld = new QVBoxLayout(detail);
    ld->addWidget(dashTexte(QStringLiteral("Détail par service"), QStringLiteral("titreDetail"), detail, QStringLiteral("font-weight:bold;color:#002060;")));
    // The explicit int is needed because size() has another integer type than 10 and std::min
    // wants one type. With three rows three are shown, and with none the card has only its title.
    for (int i = 0; i < std::min<int>(10, _pieData.size()); ++i) {
        const QVariantMap& r = _pieData.at(i);
        const QVariant nom = r.value(QStringLiteral("nom_service"));
        auto* h = new QHBoxLayout;
        // "Service" stands in for a name that is null or absent; an empty text is shown as it is.
        h->addWidget(dashTexte(nom.isNull() || !nom.isValid() ? QStringLiteral("Service") : nom.toString(), QStringLiteral("ligneService"), detail), 1);
        h->addWidget(dashTexte(taxes::devise(r.value(QStringLiteral("devise"))) + QLatin1Char(' ') + taxes::montant(taxes::nombre(r.value(QStringLiteral("total")))),
                               QStringLiteral("totalService"), detail, QStringLiteral("font-weight:bold;")));
        ld->addLayout(h);
    }
    l->addWidget(detail);

    l->addWidget(dashTexte(QStringLiteral("Accès rapide"), QStringLiteral("titreAcces"), _page, QStringLiteral("font-weight:bold;font-size:15px;")));
    auto* grille = new QGridLayout;
    grille->setSpacing(10);
    // The seven shortcuts fill one row when wide, a row of four and one of three above 500 pixels,
    // and rows of two below that.
    const int colonnes = large ? 7 : (width() > 500 ? 4 : 2);
    int i = 0;
    for (const auto& d : defsRapides) {
        const QString libelle = QString::fromUtf8(d.libelle), ecran = QString::fromLatin1(d.ecran);
        auto* b = new QToolButton(_page);
        b->setObjectName(QStringLiteral("rapide_") + libelle);
        b->setText(libelle);
        b->setAccessibleName(libelle);
        b->setIcon(icone(QString::fromLatin1(d.icone), QColor::fromRgb(d.couleur)));
        b->setIconSize(QSize(28, 28));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumHeight(72);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        b->setStyleSheet(QStringLiteral("QToolButton{background:white;border:1px solid #E0E0E0;border-radius:12px;padding:6px;}"));
        // The three labels tested here are those without a screen name in defsRapides; the others
        // open theirs.
        connect(b, &QToolButton::clicked, this, [this, libelle, ecran] {
            if (libelle == QStringLiteral("Exporter")) _showExportDialog();
            else if (libelle == QStringLiteral("Opérations")) _showOpsSheet();
            else if (libelle == QStringLiteral("Rapport")) _showRapportDialog();
            else ouvrir(ecran);
        });
        // With four columns, shortcut 5 lands in row 1, column 1, both counted from 0.
        grille->addWidget(b, i / colonnes, i % colonnes);
        ++i;
    }
    l->addLayout(grille);
}

// Fills the page of the roles without administration: greeting, today's collections and two
// actions. The widgets are created once, and the width then decides how they are arranged.
void DashboardTaxesScreen::construireAgent(QVBoxLayout* l, bool large)
{
    const QString salut = _session.nom.isEmpty() ? QStringLiteral("Bonjour") : QStringLiteral("Bonjour, ") + _session.nom;
    // The French locale is named explicitly, so day and month are written in French whatever the
    // system's language.
    const QString date = QLocale(QLocale::French).toString(Horloge::maintenant().date(), QStringLiteral("dddd d MMMM yyyy"));
    QFrame* accueil = dashCarte(QStringLiteral("carteAgent"), _page);
    auto* la = new QVBoxLayout(accueil);
    la->addWidget(dashTexte(salut, QStringLiteral("salutation"), accueil, QStringLiteral("font-size:18px;font-weight:bold;color:#002060;")));
    la->addWidget(dashTexte(date, QStringLiteral("dateJour"), accueil, QStringLiteral("color:#616161;")));

    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer un paiement"), _page);
    enregistrer->setObjectName(QStringLiteral("enregistrerPaiement"));
    poserIcone(enregistrer, QStringLiteral("payments"), Qt::white);
    enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:12px;border-radius:8px;font-weight:bold;}"));
    auto* exporter = new QPushButton(QStringLiteral("Exporter les opérations"), _page);
    exporter->setObjectName(QStringLiteral("exporterOperations"));
    poserIcone(exporter, QStringLiteral("upload"));
    exporter->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid #002060;color:#002060;padding:10px;border-radius:8px;}"));
    // Goes through ouvrirLibelles() and not ouvrir(), so that the totals are read again on return.
    connect(enregistrer, &QPushButton::clicked, this, [this] { ouvrirLibelles(); });
    connect(exporter, &QPushButton::clicked, this, [this] { _showExportDialog(); });

    // The parent is a parameter because the boxes sit inside the greeting card when wide and
    // directly on the page when narrow.
    const auto boites = [this](QWidget* parent) {
        auto* w = new QWidget(parent);
        auto* g = new QGridLayout(w);
        g->setContentsMargins(0, 0, 0, 0);
        int i = 0;
        for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it, ++i) {
            QFrame* c = dashCarte(QStringLiteral("total"), w);
            auto* v = new QVBoxLayout(c);
            v->addWidget(dashTexte(it.key(), QStringLiteral("devise"), c, QStringLiteral("color:#757575;font-size:11px;")));
            v->addWidget(dashTexte(taxes::montant(it.value()), QStringLiteral("montant"), c, QStringLiteral("font-size:18px;font-weight:bold;color:#002060;")));
            // A local variable is also called accueil, but a name before :: is looked up among
            // namespaces and types only, so this still reaches the namespace.
            accueil::carteAuClavier(c);
            accueil::nommerCarte(c, {it.key(), taxes::montant(it.value())});
            // Three boxes to a row: the fifth currency, i = 4, goes to row 1, column 1.
            g->addWidget(c, i / 3, i % 3);
        }
        return w;
    };
    const auto attente = [](QWidget* parent) { return taxes::barreAttente(parent); };
    if (large) {
        auto* h = new QHBoxLayout;
        la->addWidget(dashTexte(QStringLiteral("Collectes du jour"), QStringLiteral("titreCollectes"), accueil, QStringLiteral("font-weight:bold;")));
        // Loading is tested first, as empty totals mean "no collection" only once the load is
        // over.
        if (_loading) la->addWidget(attente(accueil));
        else if (_totaux.isEmpty()) la->addWidget(dashTexte(QStringLiteral("Aucune collecte aujourd'hui"), QStringLiteral("aucuneCollecte"), accueil, QStringLiteral("color:#757575;")));
        else la->addWidget(boites(accueil));
        // The stretch factors 3 and 2 give the card three fifths of the width and the buttons the
        // rest.
        h->addWidget(accueil, 3);
        auto* boutons = new QVBoxLayout;
        boutons->addWidget(enregistrer);
        boutons->addWidget(exporter);
        boutons->addStretch(1);
        h->addLayout(boutons, 2);
        l->addLayout(h);
        // The rest is the narrow arrangement, which would place the same widgets a second time.
        return;
    }
    l->addWidget(accueil);
    l->addWidget(dashTexte(QStringLiteral("Vos collectes du jour"), QStringLiteral("titreCollectes"), _page, QStringLiteral("font-weight:bold;")));
    if (_loading) l->addWidget(attente(_page));
    else if (_totaux.isEmpty())
        l->addWidget(dashTexte(QStringLiteral("Aucune collecte enregistrée aujourd'hui"), QStringLiteral("aucuneCollecte"), _page,
                               QStringLiteral("color:#757575;background:white;border-radius:8px;padding:12px;")));
    else l->addWidget(boites(_page));
    // On a narrow page the actions follow the totals, in one column.
    l->addWidget(enregistrer);
    l->addWidget(exporter);
}
}
