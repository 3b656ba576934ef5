#pragma once
// What the stock engine's own files share: the savepoint a step runs whole in, and the rebuild of
// opening balances that the products' quantities and the server's figures both lay. Internal to
// the stock engine.
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantList>
#include <functional>

namespace zolt::stock_interne {

// Runs f inside a savepoint of its own: all of it or nothing, whether or not the caller
// already has a transaction open.
template <typename F>
void toutOuRien(SqliteDb& db, const QString& nom, F&& f)
{
    db.exec(QStringLiteral("SAVEPOINT ") + nom);
    try {
        f();
        db.exec(QStringLiteral("RELEASE ") + nom);
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK TO ") + nom);
            db.exec(QStringLiteral("RELEASE ") + nom);
        } catch (...) {
        }
        throw;
    }
}

// What a rebuild lays the opening balances from, beyond the products' quantities.
struct OptionsRebatir {
    // The products are those of temp.zolt_figures_recues, each with the opening stock its sender
    // holds for it when the received row carried one, and the server's position its figure stands
    // at when the server gave one.
    bool figures = false;
};

// The rebuild of the opening balances of the products that `filtreSur` keeps (the condition it
// gives on a barcode column, its values in `args` after the merchant ?1 and the branch ?2), with
// the journal summed in the same savepoint that writes them.
void rebatirReports(SqliteDb& ex, const QString& idSuc, const QString& idm, const std::function<QString(const QString&)>& filtreSur,
                    const QVariantList& args, const OptionsRebatir& o = {});
}
