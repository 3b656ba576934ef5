#include "factures/credit_service.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QMap>
#include <stdexcept>

namespace zolt {

double CreditService::versPivot(double montant, const QString& devise, const QString& pivot, double taux)
{
    const QString d = devise.toUpper(), p = pivot.toUpper();
    if (d == p) return montant;
    if (d == QLatin1String("USD") && p == QLatin1String("FC")) return montant * taux;
    if (d == QLatin1String("FC") && p == QLatin1String("USD") && taux > 0) return montant / taux;
    return montant;
}

QCoro::Task<QList<QVariantMap>> CreditService::facturesNonSoldees(QString client)
{
    QList<QVariantMap> r;
    if (client.trimmed().isEmpty()) co_return r;
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm"));
    QString pivot = p.texte(QStringLiteral("devise"));
    if (pivot.isEmpty()) pivot = QStringLiteral("FC");
    const double taux = nombres::lireTaux(p.texte(QStringLiteral("taux")));

    if (p.texte(QStringLiteral("internet_only")) == QLatin1String("oui")) {
        ChampsFormulaire champs;
        champs << qMakePair(QStringLiteral("action"), QStringLiteral("get_factures")) << qMakePair(QStringLiteral("idm"), idm)
               << qMakePair(QStringLiteral("client"), client) << qMakePair(QStringLiteral("pivot"), pivot)
               << qMakePair(QStringLiteral("taux"), QString::number(taux));
        const QString script = QStringLiteral("/zolt/mob/api_credit.php");
        const ReponseApi rep = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(25));
        if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
        if (rep.statutHttp != 200) throw std::runtime_error("HTTP " + std::to_string(rep.statutHttp));
        const QJsonValue data = rep.json.value(QStringLiteral("data"));
        if (!data.isArray()) co_return r;
        for (const QJsonValue& v : data.toArray()) {
            QVariantMap m = v.toObject().toVariantMap();
            for (const char* k : {"total", "paye", "reste"}) m[QLatin1String(k)] = nombres::lireMontant(m.value(QLatin1String(k)));
            r << m;
        }
        co_return r;
    }

    auto& db = bdd();
    co_await db.init();
    struct Facture {
        double total = 0, paye = 0;
        bool credit = false;
        QString date;
    };
    QMap<QString, Facture> factures;
    // "facture <> ''" also leaves out a missing number. Written as "IS NOT NULL" it would let
    // SQLite walk the merchant's whole invoice index rather than the client's lines.
    for (const auto& l : db.rawQuery(QStringLiteral("SELECT facture, tot_pv, tva, remise, devise, status, date_operation FROM ventes "
                                                    "WHERE client = ? AND idm = ? AND (delete_time IS NULL OR delete_time IN ('', 'no')) "
                                                    "AND facture <> '' AND CAST(status AS TEXT) IN ('0', '5')"),
                                     {client, idm})) {
        Facture& f = factures[texteOuVide(l.value("facture"))];
        const double v = nombres::lireMontant(l.value("tot_pv")) + nombres::lireMontant(l.value("tva")) - nombres::lireMontant(l.value("remise"));
        f.total += versPivot(v, texteOuVide(l.value("devise")), pivot, taux);
        if (texteOuVide(l.value("status")) == QLatin1String("5")) f.credit = true;
        const QString d = texteOuVide(l.value("date_operation"));
        if (f.date.isEmpty() || (!d.isEmpty() && d < f.date)) f.date = d;
    }
    for (const auto& l : db.rawQuery(QStringLiteral("SELECT facture, montant, devise FROM journaliers WHERE client = ? AND idm = ? "
                                                    "AND CAST(status AS TEXT) <> '1'"),
                                     {client, idm})) {
        auto it = factures.find(texteOuVide(l.value("facture")));
        if (it != factures.end()) it->paye += versPivot(nombres::lireMontant(l.value("montant")), texteOuVide(l.value("devise")), pivot, taux);
    }
    QList<QPair<QString, QString>> ordre;
    for (auto it = factures.cbegin(); it != factures.cend(); ++it) {
        if (!it->credit || it->total - it->paye <= 0.009) continue;
        ordre << qMakePair(it->date, it.key());
    }
    std::sort(ordre.begin(), ordre.end());
    for (const auto& [date, numero] : ordre) {
        const Facture& f = factures[numero];
        r << QVariantMap{{"facture", numero}, {"total", f.total}, {"paye", f.paye}, {"reste", f.total - f.paye}, {"date", f.date}, {"devise", pivot}};
    }
    co_return r;
}
}
