// What the exchange and mobile-money home reads besides the lists: the period's sums per currency
// of the agent's operations and of the exchange operations ("totaux_devise"), over the rows the
// other scripts stored.
#include "scripts_sync.h"
#include <QJsonArray>
#include <QMap>
#include <functional>

namespace demo {
namespace {

QString mmaTexte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return {};
}

// The live rows of the merchant, of the branch when one is given, whose day lies in the period.
QList<QJsonObject> mmaPeriode(ServeurDemo& s, const Requete& r, const QString& table)
{
    const QString idSuc = r.champ("id_suc"), debut = r.champ("date_debut"), fin = r.champ("date_fin");
    QList<QJsonObject> l;
    for (const auto& o : lignesStockees(s, table, r.champ("idm"))) {
        if (mmaTexte(o.value("status")) != "0" || (!idSuc.isEmpty() && mmaTexte(o.value("id_suc")) != idSuc)) continue;
        const QString jour = mmaTexte(o.value("date_operation")).left(10);
        if (jour.size() < 10 || jour < debut || jour > fin) continue;
        l.append(o);
    }
    return l;
}

// One {devise, total} element per currency, in the order of first appearance.
QJsonArray mmaTotaux(const QList<QJsonObject>& lignes, const QString& montant, const QString& devise, bool totalEnTexte,
                     const std::function<bool(const QJsonObject&)>& garder = {})
{
    QStringList ordre;
    QMap<QString, double> sommes;
    for (const auto& o : lignes) {
        if (garder && !garder(o)) continue;
        const QString d = mmaTexte(o.value(devise));
        if (!sommes.contains(d)) ordre << d;
        sommes[d] += mmaTexte(o.value(montant)).toDouble();
    }
    QJsonArray a;
    for (const QString& d : ordre) {
        const double t = sommes.value(d);
        a.append(QJsonObject{{"devise", d}, {"total", totalEnTexte ? QJsonValue(QString::number(t, 'f', 2)) : QJsonValue(t)}});
    }
    return a;
}

Reponse mmaTotauxOperations(const Requete& r, ServeurDemo& s)
{
    if (r.champ("idm").isEmpty()) return Reponse::erreur("idm manquant");
    const auto lignes = mmaPeriode(s, r, "operations_mobile_money");
    const auto de = [](const char* operation) {
        return [op = QString::fromLatin1(operation)](const QJsonObject& o) { return mmaTexte(o.value("operation")) == op; };
    };
    return Reponse::json(QJsonObject{{"status", "success"},
                                     {"depot", mmaTotaux(lignes, "montant", "devise", false, de("DEPOT"))},
                                     {"retrait", mmaTotaux(lignes, "montant", "devise", false, de("RETRAIT"))},
                                     {"frais", mmaTotaux(lignes, "montant", "devise", false, de("FRAIS DE RETRAIT"))}});
}

// The exchange sums come as text, as the product's server writes them.
Reponse mmaTotauxChange(const Requete& r, ServeurDemo& s)
{
    if (r.champ("idm").isEmpty()) return Reponse::erreur("idm manquant");
    const auto lignes = mmaPeriode(s, r, "operations_changes");
    return Reponse::json(QJsonObject{{"status", "success"},
                                     {"recu", mmaTotaux(lignes, "montant_recu", "provenance", true)},
                                     {"restitue", mmaTotaux(lignes, "montant_remis", "restituer", true)},
                                     {"profit", mmaTotaux(lignes, "profit", "devise_profit", true)}});
}

Inscription mmaInscription([](ServeurDemo& s) {
    s.routeAction("/zolt/mob/api_operations_mobile_money.php", "totaux_devise", mmaTotauxOperations);
    s.routeAction("/zolt/mob/api_operations_change.php", "totaux_devise", mmaTotauxChange);
});
}
}
