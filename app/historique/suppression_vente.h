#pragma once
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// Deleting one sale line: the line stays in `ventes` with status 1 and who deleted it when,
// and its product's stock is recomputed without it.
class SuppressionVente {
public:
    // Role "User" deletes only with the right supprimer_vente "oui"; every other role may.
    static bool autorise(const QString& role, const QString& droit);
    // "yyyy-MM-dd à HH:mm" at the program's clock.
    static QString horodatage();

    // On this device. Returns the message the user sees; throws on a database failure (the
    // transaction is then undone).
    static QString supprimerLocale(DatabaseService& db, qint64 id, const QString& idm, const QString& brancheUtilisateur,
                                   const QString& utilisateur);
    // Through the server. Throws with the reason.
    static QCoro::Task<> supprimerEnLigne(QVariantMap ligne, QString utilisateur);

    // Pushes after a local deletion; the message to show (success, nothing to send, the
    // server's refusal, no network).
    static QCoro::Task<QString> envoyerVentes(DatabaseService& db);
    static QCoro::Task<QString> envoyerProduit(DatabaseService& db, QString barcode);
};
}
