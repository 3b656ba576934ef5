/*
 * Turns sales and expense rows into profit figures. The two query functions build SQL with its
 * bound values and hand both to the executor they receive; agreger folds the profit rows into days
 * and period sums, and finExclue gives the upper bound both queries expect. Nothing is kept
 * between calls.
 */
#include "tableau_de_bord/profit_service.h"
#include <algorithm>

namespace zolt::profit {

QString cleDevise(const QVariant& devise, const QString& defaut)
{
    if (devise.isNull()) return defaut;
    const QString d = devise.toString();
    // Blanks only decide whether the text is empty: " USD" comes back with its blank and is a key
    // of its own.
    return d.trimmed().isEmpty() ? defaut : d;
}

double nombre(const QVariant& v)
{
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toDouble();
    bool ok = false;
    // Parsing expects a decimal point whatever the system language: " 12.5 " gives 12.5, "12,5"
    // gives 0.
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

Lignes requeteProfit(const ExecuteurRequete& executer, const QString& idm, const QString& idSuc, const QString& debut,
                     const QString& finExclue, const QString& deviseDefaut)
{
    // Without its own COALESCE, a null amount would make the whole subtraction null and SUM would
    // skip the line: 100, 60 and a null discount give 40.
    QString sql = QStringLiteral("SELECT substr(date_operation,1,10) AS jour, COALESCE(NULLIF(devise,''), ?) AS devise,"
                                 " SUM(COALESCE(tot_pv,0) - COALESCE(tot_pa,0) - COALESCE(remise,0)) AS profit FROM ventes WHERE idm = ?");
    QVariantList args{deviseDefaut, idm};
    if (!idSuc.isEmpty()) {
        sql += QStringLiteral(" AND id_suc = ?");
        args.append(idSuc);
    }
    // The number 0 against the text column selects the paid lines (status "0") only.
    sql += QStringLiteral(" AND status = ? AND date_operation >= ? AND date_operation < ? GROUP BY jour, devise ORDER BY jour DESC");
    // Values follow the order of the placeholders. Dates compare as text: below "2024-04-01",
    // "2024-03-31 18:05" still counts.
    args << 0 << debut << finExclue;
    return executer(sql, args);
}

Lignes requeteCharges(const ExecuteurRequete& executer, const QString& idm, const QString& idSuc, const QString& debut,
                      const QString& finExclue, const QString& deviseDefaut)
{
    QString sql = QStringLiteral("SELECT COALESCE(NULLIF(devise,''), ?) AS devise, SUM(montant) AS total FROM depenses WHERE idm = ?");
    QVariantList args{deviseDefaut, idm};
    if (!idSuc.isEmpty()) {
        sql += QStringLiteral(" AND id_suc = ?");
        args.append(idSuc);
    }
    // The cast matches a status stored as the number 0 or as the text "0".
    sql += QStringLiteral(" AND CAST(status AS TEXT) = '0' AND type_depense = ? AND date_operation >= ? AND date_operation < ? GROUP BY devise");
    args << QStringLiteral("Charge") << debut << finExclue;
    return executer(sql, args);
}

QList<JourProfit> agreger(const Lignes& lignes, const QString& deviseDefaut, QMap<QString, double>& periode)
{
    QMap<QString, QMap<QString, double>> parJour;
    for (const auto& l : lignes) {
        QString jour = l.value(QStringLiteral("jour")).isNull() ? QString() : l.value(QStringLiteral("jour")).toString();
        if (jour.size() >= 10) jour = jour.left(10);
        if (jour.isEmpty()) continue;
        const QString devise = cleDevise(l.value(QStringLiteral("devise")), deviseDefaut);
        const double p = nombre(l.value(QStringLiteral("profit")));
        // Adding merges rows that end up under one currency: USD 10 and an empty currency 5, with
        // USD as default, give 15. periode is not cleared first, so it must come in empty.
        parJour[jour][devise] += p;
        periode[devise] += p;
    }
    QList<JourProfit> jours;
    for (auto it = parJour.cbegin(); it != parJour.cend(); ++it) jours.append({it.key(), it.value()});
    // QMap iterates in ascending key order and yyyy-MM-dd text sorts like dates, so reversing puts
    // the latest day first whatever the order of the rows.
    std::reverse(jours.begin(), jours.end());
    return jours;
}

QString finExclue(const QDate& fin) { return fin.addDays(1).toString(QStringLiteral("yyyy-MM-dd")); }
}
