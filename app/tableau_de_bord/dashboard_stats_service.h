#pragma once
#include "services/sqlite_db.h"
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// The seventeen figure texts of the main dashboard, ready to display. Each field is named after
// the key under which the server sends it.
struct DashboardStats {
    QString total_produits = QStringLiteral("-");
    QString total_biens = QStringLiteral("0.00");
    QString total_ventes = QStringLiteral("-");
    QString total_clients = QStringLiteral("0");
    QString total_categories = QStringLiteral("0");
    QString total_entrees = QStringLiteral("0.00");
    QString totaux_tresorerie = QStringLiteral("0.00");
    QString total_depenses = QStringLiteral("0.00");
    QString solde_tresorerie = QStringLiteral("0.00");
    QString total_benefices = QStringLiteral("0.00");
    QString total_tables = QStringLiteral("0");
    QString total_medecins = QStringLiteral("0");
    QString total_frais_autres = QStringLiteral("0");
    QString total_proformas = QStringLiteral("0");
    QString total_options = QStringLiteral("0");
    QString total_annees = QStringLiteral("0");
    QString taux_absence_mois = QStringLiteral("0%");

    // Missing or null keys keep their default; a value that is not a text throws.
    static DashboardStats fromJson(const QJsonObject& data);
    QJsonObject toJson() const;
    bool operator==(const DashboardStats&) const = default;
};

// What the local computation works on.
struct ParametresStats {
    QString idm;
    QString idSuc;               // empty: every branch of the merchant
    QString secteur;
    QString voirRapportVente;    // sales-report right
    QString voirVenteJour;       // day-sales right
    QString deviseRepli;         // currency of rows without one
    QString aujourdhui;          // yyyy-MM-dd
};

// Runs one SELECT and returns its rows; throws on a database error.
using ExecuteurRequete = std::function<Lignes(const QString& sql, const QVariantList& args)>;

// The dashboard's figures for today, from the local database or, in online-only mode, from the
// server. Never fails: a failing query gives that figure's zero, a failing server call the
// default record.
class DashboardStatsService {
public:
    // The figures read the program's database, on a connection of their own.
    explicit DashboardStatsService(DatabaseService&) {}

    QCoro::Task<DashboardStats> loadAll(std::optional<QString> idSucOverride = std::nullopt);

    // The local rules over any database holding the program's tables (the demo server computes
    // its answer with them too).
    static DashboardStats calculerLocal(const ExecuteurRequete& executer, const ParametresStats& p);

private:
    QCoro::Task<DashboardStats> _loadOnline(ParametresStats p);
};
}
