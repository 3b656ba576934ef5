#pragma once
// A session of counts for the inventory benchmarks, each one more than its product's stock as the
// count screen shows it (its page lays the opening balance and recomputes the stock first), saved
// as the clerk types them.
#include "mesures.h"
#include "inventaire/inventaire_service.h"
#include "services/database_service.h"
#include "services/stock_service.h"
#include <QPair>
#include <QStringList>

namespace zolt::bench {

inline QString sessionComptee(InventaireService& inventaire, const QStringList& codes, const QString& idSuc, const QString& idm)
{
    const QString session = executer(inventaire.creer(QStringLiteral("2026-12-15"), idSuc, QStringLiteral("Bench")));
    QList<QPair<QString, double>> stocks;
    bdd().transaction([&](Transaction& t) {
        for (const QString& bc : codes) {
            StockService::ensureReportInitial(t, bc, idSuc, idm);
            stocks << qMakePair(bc, StockService::recomputeProduit(t, bc, idSuc, idm).value_or(0));
        }
    });
    for (const auto& [bc, stock] : stocks) executer(inventaire.sauverLigne(session, bc, idSuc, QStringLiteral("P"), stock + 1, 1.0, stock));
    return session;
}
}
