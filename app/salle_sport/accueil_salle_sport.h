#pragma once
#include <QDate>
#include <QString>
#include <QVariantList>
#include <qcoro/qcorotask.h>

namespace zolt {
class DatabaseService;

namespace salle {

// What the gym home shows: five counters and its four panels over a period.
struct ChiffresAccueil {
    int abonnes = 0, coaching = 0, presencesJour = 0, echeances7j = 0, coachsPresents = 0;
    QVariantList heures, assidus, dormants, revenus;
};

// Whose figures and over which days. An empty branch means every branch of the merchant.
struct FiltreAccueil {
    QString idm, idSuc;
    QDate debut, fin;
    QDate aujourdhui;   // the clock's local day
};

// The figures from the local tables. A member is dormant when never seen or last seen more than
// 14 days before the local day (the clock's, not the database's UTC day).
ChiffresAccueil chiffresLocaux(DatabaseService& db, const FiltreAccueil& f);
// The same from the gym's server script (three posts, one after the other).
QCoro::Task<ChiffresAccueil> chiffresEnLigne(FiltreAccueil f);

// Revenue rows gathered per currency, in the order the currencies first appear: coaching rows
// ("SALLE_COACHING") apart, every other category counted as access.
struct RevenuDevise {
    QString devise;
    double acces = 0, coaching = 0;
    bool operator==(const RevenuDevise&) const = default;
};
QList<RevenuDevise> revenusParDevise(const QVariantList& lignes);
}
}
