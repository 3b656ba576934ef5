/*
 * Loads the day's figures from the local tables or the server and turns them into three
 * per-currency lists that listeners read after the change signal. A start or a tick reads the
 * profile first, since its mode and identifiers decide the source and the filters. Both loaders
 * build local lists, then hand them to one function that publishes totals and balances together.
 * Standard exceptions thrown by a load are logged, and the totals published last stay in place.
 */
#include "epargne_credit/dashboard_controller.h"
#include "epargne_credit/operations_screen_state.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <memory>

namespace zolt {

namespace {
std::unique_ptr<DashboardController>& registre()
{
    static std::unique_ptr<DashboardController> c;
    return c;
}

// Finds the currency by exact text, then overwrites its amount or adds to it; an unknown currency
// is appended. With USD at 20, a value of 5 gives 5 when replacing and 25 when adding.
void ajouter(MontantsDevises& m, const QString& devise, double v, bool remplacerValeur)
{
    for (auto& [d, x] : m)
        if (d == devise) {
            x = remplacerValeur ? v : x + v;
            return;
        }
    m.append({devise, v});
}
}

DashboardController& DashboardController::enregistre()
{
    auto& c = registre();
    if (!c) {
        c.reset(new DashboardController);
        c->onInit();
    }
    return *c;
}

void DashboardController::oublier()
{
    auto& c = registre();
    if (!c) return;
    // The timer stops before the deferred deletion, so no new tick starts while the object waits
    // for the event loop. The emptied registry lets the next call to enregistre build a fresh
    // controller.
    c->onClose();
    // Work in flight checks its pointer to the controller after each wait.
    c.release()->deleteLater();
}

void DashboardController::onInit()
{
    QPointer<DashboardController> moi(this);
    // The pointer is a parameter rather than a capture: a coroutine copies its parameters into its
    // frame, while a lambda's captures would vanish with this local closure when onInit returns.
    auto demarrer = [](QPointer<DashboardController> moi) -> QCoro::Task<> {
        if (!moi) co_return;
        co_await moi->_loadUserInfo();
        if (!moi) co_return;
        co_await moi->_loadDashboardData();
    };
    demarrer(moi);
    _timer = new QTimer(this);
    _timer->setInterval(3000);
    connect(_timer, &QTimer::timeout, this, [this] { tic(); });
    _timer->start();
}

void DashboardController::onClose()
{
    if (_timer) _timer->stop();
}

QCoro::Task<> DashboardController::tic()
{
    if (_enCours) co_return;
    QPointer<DashboardController> moi(this);
    co_await _loadUserInfo();
    if (!moi) co_return;
    co_await _loadDashboardData1();
}

QCoro::Task<> DashboardController::_loadUserInfo()
{
    try {
        profil = accueil::Profil::lire();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement user info: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

QCoro::Task<> DashboardController::_loadDashboardData()
{
    QPointer<DashboardController> moi(this);
    isLoading = true;
    emit change();
    // The reload every 3 s reads the day's rows of the branch through the schema's index.
    co_await charger(true);
    if (!moi) co_return;
    isLoading = false;
    emit change();
}

// The quiet variant used by ticks: isLoading stays as it is, so the cards remain visible, and the
// 30 s spacing applies.
QCoro::Task<> DashboardController::_loadDashboardData1()
{
    QPointer<DashboardController> moi(this);
    co_await charger(false);
    if (moi) emit change();
}

QCoro::Task<> DashboardController::charger(bool force)
{
    QPointer<DashboardController> moi(this);
    // Stays up during the wait for the server too. It is lowered after success and after a caught
    // exception alike; left up, it would make every later tick return at once.
    _enCours = true;
    try {
        if (profil.enLigne) {
            co_await _loadStatsOnline(force);
        } else {
            co_await _loadTotalMembres();
            if (!moi) co_return;
            co_await _loadTotauxJour();
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement dashboard: ") + QString::fromUtf8(e.what()));
    }
    if (moi) _enCours = false;
}

QCoro::Task<> DashboardController::_loadTotalMembres()
{
    // The home shows after start-up opened the database; a controller outliving its database
    // (a reset) reads nothing until one is open again.
    auto& db = DatabaseService::instance();
    if (!db.estOuverte()) co_return;
    try {
        // The identifiers are read again here and the local totals loaded next use the same pair,
        // so this count has to run before them.
        profil.idm = prefs().texte(QStringLiteral("idm"));
        profil.idSuc = prefs().texte(QStringLiteral("idsuc"));
        totalMembres = db.db().scalaire(QStringLiteral("SELECT COUNT(*) FROM membres_epargne WHERE status = '0' AND idm = ? AND id_suc = ?"), {profil.idm, profil.idSuc}).toInt();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement total membres: ") + QString::fromUtf8(e.what()));
    }
}

// The balances cover the currencies of both lists. Entries of USD 100 and CDF 5000 with outgoings
// of USD 30 and EUR 10 first give 100, 5000 and 0, then 70, 5000 and -10. Adding 0 creates a
// missing currency and leaves a present one unchanged.
void DashboardController::remplacer(const MontantsDevises& entrees, const MontantsDevises& sorties)
{
    MontantsDevises s;
    for (const auto& [d, v] : entrees) ajouter(s, d, v, true);
    for (const auto& [d, v] : sorties) ajouter(s, d, 0, false);
    for (auto& [d, v] : s) {
        double sortie = 0;
        for (const auto& [ds, vs] : sorties)
            if (ds == d) sortie = vs;
        v -= sortie;
    }
    totauxEntrees = entrees;
    totauxSorties = sorties;
    soldes = s;
}

QCoro::Task<> DashboardController::_loadTotauxJour()
{
    auto& db = DatabaseService::instance();
    if (!db.estOuverte()) co_return;
    try {
        const QString jour = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd"));
        // Only the operation list is pasted into the SQL, from the two literals below; the other
        // values are bound in the order of the question marks. Operations are limited to the
        // signed-in user, while the expenses further down cover the branch.
        const auto groupes = [&](const QString& ops) {
            return db.rawQuery(QStringLiteral("SELECT devise, SUM(montant) AS total FROM operations WHERE idm = ? AND id_suc = ? AND operation IN (%1) "
                                              "AND status = '0' AND date_operation = ? AND id_user = ? GROUP BY devise")
                                   .arg(ops),
                               {profil.idm, profil.idSuc, jour, profil.email});
        };
        MontantsDevises entrees, sorties;
        for (const auto& l : groupes(QStringLiteral("'depot','rembours'")))
            ajouter(entrees, texteOuVide(l.value(QStringLiteral("devise"))), l.value(QStringLiteral("total")).toDouble(), true);
        for (const auto& l : groupes(QStringLiteral("'retrait','octroi'")))
            ajouter(sorties, texteOuVide(l.value(QStringLiteral("devise"))), l.value(QStringLiteral("total")).toDouble(), false);
        for (const auto& l : db.rawQuery(QStringLiteral("SELECT devise, SUM(montant) AS total FROM depenses WHERE idm = ? AND id_suc = ? AND status = '0' "
                                                        "AND date_operation = ? GROUP BY devise"),
                                         {profil.idm, profil.idSuc, jour}))
            ajouter(sorties, texteOuVide(l.value(QStringLiteral("devise"))), l.value(QStringLiteral("total")).toDouble(), false);
        // Reached only once the three queries have succeeded, so a failure leaves the previous
        // totals whole.
        remplacer(entrees, sorties);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement totaux jour: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> DashboardController::_loadStatsOnline(bool force)
{
    const QDateTime maintenant = Horloge::maintenant();
    if (!force && _lastOnlineLoad.secsTo(maintenant) < 30) co_return;
    // Stamped before the request goes out, so a failed attempt also uses up the spacing. After a
    // load at 12:00:00, an unforced call at 12:00:29 returns and one at 12:00:30 asks again.
    _lastOnlineLoad = maintenant;
    ++_requetes;
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_stats_jour"), "idm", profil.idm, "id_suc", profil.idSuc, "date",
                                             maintenant.toString(QStringLiteral("yyyy-MM-dd")), "id_user", profil.email);
    const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_epargne_credit_mobile.php"), champs, std::chrono::seconds(20));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (!r.jsonValide) throw std::runtime_error("Réponse invalide");
    if (r.status() != QLatin1String("success")) throw std::runtime_error(r.message().toStdString());
    bool ok = false;
    const int membres = texteValeur(r.json.value(QStringLiteral("total_membres"))).toInt(&ok);
    totalMembres = ok ? membres : 0;
    MontantsDevises entrees, sorties;
    // A missing or non-array field reads as an empty array and adds nothing; an absent or null
    // currency is kept under an empty name.
    const auto lire = [](const QJsonValue& v, MontantsDevises& m, bool remplacerValeur) {
        for (const auto& e : v.toArray()) {
            const QJsonObject o = e.toObject();
            const QJsonValue d = o.value(QStringLiteral("devise"));
            const QString devise = d.isUndefined() || d.isNull() ? QString() : d.isString() ? d.toString() : texteValeur(d);
            ajouter(m, devise, nombres::lireNombreStrict(o.value(QStringLiteral("total")).toVariant()), remplacerValeur);
        }
    };
    lire(r.json.value(QStringLiteral("entrees")), entrees, true);
    lire(r.json.value(QStringLiteral("sorties")), sorties, false);
    lire(r.json.value(QStringLiteral("depenses")), sorties, false);
    remplacer(entrees, sorties);
}
}
