#pragma once
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// The branch's fresh rows sent straight to the server after a payment, one script after the
// other. Each push catches its own failures and writes one console line.
class EnvoisJour {
public:
    struct Rappels {
        std::function<void(bool)> occupe;                 // a push starts (true) or ends (false)
        std::function<void(const QString&)> message;      // a refusal the user must see
    };
    EnvoisJour(DatabaseService& db, Rappels rappels) : _db(db), _rappels(std::move(rappels)) {}

    // All of them, in order: products of the invoice (unless a local-network client), sales,
    // stock movements, journal rows, then tables and waiters for the restaurant and the salon.
    QCoro::Task<> tout();

    QCoro::Task<> envoiProduitsFacture();
    QCoro::Task<> envoiVentesJour();
    QCoro::Task<> envoiEntreesJour();
    QCoro::Task<> envoiJournaliers();
    QCoro::Task<> envoiTables();
    QCoro::Task<> envoiServeurs();

private:
    void occupe(bool o) const
    {
        if (_rappels.occupe) _rappels.occupe(o);
    }
    DatabaseService& _db;
    Rappels _rappels;
};
}
