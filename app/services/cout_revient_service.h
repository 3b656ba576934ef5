#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

namespace zolt {

// One charge line of a product's cost price.
struct ChargeRevient {
    QString iu;   // empty for a line never stored
    QString libelle;
    double montant = 0;

    static ChargeRevient depuis(const QVariantMap& m);
    // A number unchanged; any other value read as text with a decimal comma or point; 0 when unreadable.
    static double _d(const QVariant& v);
};

// The charge lines of the products of the current branch, in the local table or, online-only,
// on the server.
class CoutRevientService {
public:
    static CoutRevientService& instance();

    // The live lines of the product; every failure gives an empty list.
    QCoro::Task<QList<ChargeRevient>> lire(QString barcode);
    // Stores the lines as the product's whole set. Throws when they were not stored (database
    // error, server unreachable or refusing), so that the caller can say so.
    QCoro::Task<> enregistrer(QString barcode, QList<ChargeRevient> lignes);
    // The sum of the amounts rounded to four decimals.
    static double total(const QList<ChargeRevient>& lignes);
};
}
