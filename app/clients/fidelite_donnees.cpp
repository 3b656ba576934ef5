/*
 * Reads and changes loyalty-point movements, values them in money and asks the user for days,
 * keeping no state between calls. The preferences supply a Contexte, whose enLigne flag sends each
 * load, report or deletion either to the local gestion_fidelite table or to the server script.
 * Both routes give rows as Lignes, whose values s and d turn into plain texts and numbers whatever
 * type they arrived in. A report takes two steps: chargerRapport fetches the sums per customer,
 * then agreger cleans and merges the names. The pickers are coroutines that resume when their
 * dialog closes.
 */
#include "clients/fidelite_donnees.h"
#include "clients/rapport_clients_page.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <stdexcept>
#include <qcoro/qcorosignal.h>

namespace zolt::fidelite {

namespace {
using namespace std::chrono_literals;
const QString scriptFd = QStringLiteral("/zolt/mob/api_fidelite_mobile.php");

// The fallback stands in only for a key that has no value: a stored empty text is returned as it
// is.
QString prefFd(const QString& cle, const QString& repli = {})
{
    const auto v = PreferencesService::instance().getString(cle);
    return v ? *v : repli;
}

// A setting read as a real, the fallback when its text does not read as a number.
double reelFd(const QString& texte, double repli)
{
    bool ok = false;
    const double v = texte.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(v) ? v : repli;
}

// Year first and zero-padded, so that comparing these texts, as BETWEEN does in the queries,
// follows the order of the days.
QString jourFd(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
}

QString s(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }

double d(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return 0;
    // The listed numeric types skip the text route; any other type goes through its text, so "3,5"
    // gives 3.5 and "abc" gives 0.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double r = v.toDouble();
        // One infinite or NaN value would spoil the sums it enters, so it counts as 0.
        return std::isfinite(r) ? r : 0;
    }
    default:
        return reelFd(v.toString(), 0);
    }
}

Contexte Contexte::lire()
{
    Contexte c;
    c.idm = prefFd(QStringLiteral("idm"));
    c.idSuc = prefFd(QStringLiteral("idsuc"));
    // Only the exact text "oui" selects the server route; a missing setting means the local table.
    c.enLigne = prefFd(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    return c;
}

Reglages Reglages::lire()
{
    Reglages r;
    // The rates stay texts here and are parsed in equivalent, which picks its own fallback for
    // unreadable ones.
    r.devise = prefFd(QStringLiteral("devise"), QStringLiteral("FC"));
    r.nePasConsiderer = prefFd(QStringLiteral("ne_pas_considerer_point_par_produit"), QStringLiteral("non"));
    r.montantPoints = prefFd(QStringLiteral("montant_points"), QStringLiteral("1"));
    r.pointsFidelite = prefFd(QStringLiteral("points_fidelite"), QStringLiteral("1"));
    r.montantPointsUtilisation = prefFd(QStringLiteral("montant_points_utilisation"), QStringLiteral("1"));
    r.pointsFideliteUtilisation = prefFd(QStringLiteral("points_fidelite_utilisation"), QStringLiteral("1"));
    return r;
}

double equivalent(double points, const Reglages& r)
{
    if (r.nePasConsiderer == QLatin1String("oui")) {
        // The rate for spending: with 100 points worth 5, 250 points give 250 / 100 * 5 = 12.5. An
        // unreadable setting falls back to 0 here, which makes the result 0, as do zero or
        // negative points.
        const double q = reelFd(r.pointsFideliteUtilisation, 0), m = reelFd(r.montantPointsUtilisation, 0);
        return q > 0 && points > 0 ? points / q * m : 0;
    }
    // The other rate: with an amount of 1000 for 10 points, 25 points give 25 * (1000 / 10) =
    // 2500. Unreadable settings fall back to 1, and the test on n avoids a division by zero.
    // Unlike above, a negative number of points keeps its sign.
    const double a = reelFd(r.montantPoints, 1), n = reelFd(r.pointsFidelite, 1);
    return n > 0 ? points * (a / n) : 0;
}

QCoro::Task<> assurerTable()
{
    try {
        DatabaseService& db = ServiceLocator().databaseService();
        co_await db.init();
        // Looking the table up first lets the log tell an existing table from a new one, which IF
        // NOT EXISTS alone would hide.
        if (!db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='gestion_fidelite'")).isEmpty()) {
            journal(QStringLiteral("La table 'gestion_fidelite' existe déjà."));
            co_return;
        }
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS gestion_fidelite(id INTEGER PRIMARY KEY AUTOINCREMENT, client TEXT, "
                                  "date_operation TEXT,facture TEXT,status TEXT,iu TEXT,type TEXT,user TEXT,etat TEXT,telephone TEXT,"
                                  "point REAL,idm TEXT,id_suc TEXT)"));
        journal(QStringLiteral("La table 'gestion_fidelite' a été créée avec succès."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'gestion_fidelite': ") + QString::fromUtf8(e.what()));
    }
}

// The arguments are taken by value because a coroutine may resume after the caller's own variables
// are gone. An exception raised on the local route is not caught here and reaches the caller.
QCoro::Task<Lignes> chargerMouvements(Contexte c, QString client, QString type, std::optional<QDate> debut, std::optional<QDate> fin)
{
    const QString du = debut ? jourFd(*debut) : QStringLiteral("2000-01-01");
    const QString au = fin ? jourFd(*fin) : QStringLiteral("2099-12-31");
    if (!c.enLigne) {
        DatabaseService& db = ServiceLocator().databaseService();
        co_await db.init();
        RequeteOptions o;
        // The values are bound in the order of the question marks, so whereArgs must change
        // together with this text. BETWEEN includes both bounds.
        o.where = QStringLiteral("client = ? AND type = ? AND idm = ? AND id_suc = ? AND status != '1' AND date_operation BETWEEN ? AND ?");
        o.whereArgs = {client, type, c.idm, c.idSuc, du, au};
        o.orderBy = QStringLiteral("date_operation DESC");
        co_return db.query(QStringLiteral("gestion_fidelite"), o);
    }
    Lignes r;
    const ReponseApi rep = co_await ApiHttp::instance().postLecture(
        scriptFd, champsDe("action", "get_historique_client", "idm", c.idm, "id_suc", c.idSuc, "client", client, "type", type, "date_debut", du,
                         "date_fin", au),
        12s);
    if (!rep.succes()) co_return r;
    for (const QJsonValue& v : rep.json.value(QStringLiteral("data")).toArray())
        if (v.isObject()) r << v.toObject().toVariantMap();
    co_return r;
}

QCoro::Task<> supprimerMouvement(Contexte c, qint64 id)
{
    if (!c.enLigne) {
        DatabaseService& db = ServiceLocator().databaseService();
        co_await db.init();
        // The row stays in the table; the loads and the report leave it out by testing its status.
        db.update(QStringLiteral("gestion_fidelite"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"), {id});
        co_return;
    }
    // A deletion is sent once: a repeat after a lost answer would be harmless, but the answer
    // must say that the server took it, or the movement is still there.
    const ReponseApi rep = co_await ApiHttp::postUnique(
        scriptFd, champsDe("action", "delete_fidelite", "idm", c.idm, "id_suc", c.idSuc, "id", QString::number(id)), 12s);
    // The tests go from the request itself to the content of its answer, and the first that fails
    // gives the text thrown. Returning normally therefore means that the server reported success.
    if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
    if (!rep.jsonValide) throw std::runtime_error("Réponse illisible du serveur");
    if (!rep.succes()) {
        const QString m = rep.message().isEmpty() ? QStringLiteral("Suppression refusée par le serveur") : rep.message();
        throw std::runtime_error(m.toStdString());
    }
}

QCoro::Task<Lignes> chargerRapport(Contexte c, QDate debut, QDate fin)
{
    Lignes source;
    if (c.enLigne) {
        const ReponseApi rep = co_await ApiHttp::instance().postLecture(
            scriptFd, champsDe("action", "get_rapport_fidelite", "idm", c.idm, "id_suc", c.idSuc, "date_debut", jourFd(debut), "date_fin", jourFd(fin)),
            20s);
        // Here a failed request throws, where chargerMouvements returns an empty list, so the
        // caller does not take it for a period without movements.
        if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
        if (!rep.jsonValide) throw std::runtime_error(rep.erreurJson.isEmpty() ? "Réponse illisible du serveur" : rep.erreurJson.toStdString());
        if (rep.status() != QLatin1String("success")) throw std::runtime_error(("Exception: " + rep.message()).toStdString());
        for (const QJsonValue& v : rep.json.value(QStringLiteral("data")).toArray()) source << v.toObject().toVariantMap();
    } else {
        DatabaseService& db = ServiceLocator().databaseService();
        co_await db.init();
        // One pass gives both totals: a movement adds its points to the column of its type and 0
        // to the other. A customer who only spent 30 points still gets a row, with 0 and 30.
        source = db.rawQuery(QStringLiteral("SELECT client, SUM(CASE WHEN type = 'Entree' THEN point ELSE 0 END) AS pts_cumul, "
                                            "SUM(CASE WHEN type = 'Sortie' THEN point ELSE 0 END) AS pts_utilise FROM gestion_fidelite "
                                            "WHERE idm = ? AND id_suc = ? AND status != '1' AND date_operation BETWEEN ? AND ? "
                                            "GROUP BY client ORDER BY pts_cumul DESC"),
                             {c.idm, c.idSuc, jourFd(debut), jourFd(fin)});
    }
    co_return source;
}

QList<LigneRapport> agreger(const Lignes& source)
{
    QList<LigneRapport> r;
    // Maps a trimmed name to its index in r, which keeps the source's order while finding repeats.
    // It holds indexes, not pointers, because append may move the elements. "Client A" with 10
    // points and "Client A " with 5 become one line of 15.
    QHash<QString, int> place;
    for (const auto& l : source) {
        const QString nom = s(l.value(QStringLiteral("client"))).trimmed();
        if (nom.isEmpty()) continue;
        auto it = place.find(nom);
        if (it == place.end()) {
            it = place.insert(nom, int(r.size()));
            r.append({nom, 0, 0});
        }
        r[*it].cumul += d(l.value(QStringLiteral("pts_cumul")));
        r[*it].utilise += d(l.value(QStringLiteral("pts_utilise")));
    }
    return r;
}

QString prefixeFichier(const QString& client)
{
    QString p = QStringLiteral("fidelite_") + client;
    // Characters are replaced one for one, control characters below 0x20 included: "A/B" gives
    // "fidelite_A_B".
    for (QChar& ch : p)
        if (QStringLiteral("/\\:*?\"<>|").contains(ch) || ch.unicode() < 0x20) ch = QLatin1Char('_');
    return p;
}

QCoro::Task<std::optional<QDate>> choisirJour(QWidget* parent, QString titre, QDate initiale, QDate premier, QDate dernier)
{
    // The parent may destroy the dialog while the coroutine waits. The QPointer then turns null,
    // and the calendar, a child of the dialog, must not be touched either.
    QPointer<QDialog> d = new QDialog(parent);
    d->setObjectName(QStringLiteral("choixJour"));
    d->setWindowTitle(titre);
    auto* l = new QVBoxLayout(d);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setAccessibleName(titre);
    cal->setLocale(QLocale(QLocale::French, QLocale::France));
    cal->setDateRange(premier, dernier);
    cal->setSelectedDate(initiale);
    l->addWidget(cal);
    auto* boutons = rapport_clients::boutonsDialogue(d, QStringLiteral("Annuler"), QStringLiteral("annulerJour"), QStringLiteral("OK"),
                                                     QStringLiteral("validerJour"));
    l->addWidget(boutons);
    const int r = co_await executerDialogue(d);
    std::optional<QDate> choix;
    if (d && r == QDialog::Accepted) choix = cal->selectedDate();
    // deleteLater leaves the destruction to the event loop, since code of the dialog may still be
    // on the stack when the coroutine resumes.
    if (d) d->deleteLater();
    co_return choix;
}

QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriode(QWidget* parent, QDate premier, QDate dernier)
{
    const QDate aujourdhui = Horloge::maintenant().date();
    QPointer<QDialog> d = new QDialog(parent);
    d->setObjectName(QStringLiteral("choixPeriodeFidelite"));
    d->setWindowTitle(QStringLiteral("Choisir période"));
    auto* f = new QFormLayout(d);
    // Both fields open on today, so validating at once gives a one-day period when the bounds
    // contain today.
    auto* debut = new QDateEdit(aujourdhui, d);
    auto* fin = new QDateEdit(aujourdhui, d);
    for (auto* e : {debut, fin}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setDateRange(premier, dernier);
    }
    debut->setObjectName(QStringLiteral("debutPeriode"));
    fin->setObjectName(QStringLiteral("finPeriode"));
    debut->setAccessibleName(QStringLiteral("Date de début"));
    fin->setAccessibleName(QStringLiteral("Date de fin"));
    f->addRow(QStringLiteral("Date de début"), debut);
    f->addRow(QStringLiteral("Date de fin"), fin);
    // The end follows a later start, so that the period is never reversed.
    QObject::connect(debut, &QDateEdit::dateChanged, fin, [fin](QDate v) {
        // With the end on the 5th, moving the start to the 10th moves the end to the 10th, and the
        // new minimum then bars earlier days. Moving the start back to the 3rd lowers the minimum
        // but leaves the end on the 10th.
        if (fin->date() < v) fin->setDate(v);
        fin->setMinimumDate(v);
    });
    auto* boutons = rapport_clients::boutonsDialogue(d, QStringLiteral("Annuler"), QStringLiteral("annulerPeriode"), QStringLiteral("Valider"),
                                                     QStringLiteral("validerPeriode"));
    f->addRow(boutons);
    const int r = co_await executerDialogue(d);
    std::optional<QPair<QDate, QDate>> choix;
    // The two fields die with the dialog, so they are read only after checking that it still
    // exists.
    if (d && r == QDialog::Accepted) choix = qMakePair(debut->date(), fin->date());
    if (d) d->deleteLater();
    co_return choix;
}
}
