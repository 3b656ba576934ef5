#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

class PreferencesStore;

// Carries a product edit (its name, and its prices when applied to every branch) to the
// merchant's other branches on the server. A request that cannot be delivered waits in a queue
// kept in the preferences, which each local synchronisation pass sends again, oldest first.
class ProduitPropagationService {
public:
    static constexpr int tailleMaxFile = 500;
    static constexpr const char* cleFile = "propagation_produits_attente";

    // True when delivered or when there was nothing to send; false when queued.
    static QCoro::Task<bool> propager(QString barcode, QVariantMap champs, QString idm, QString sucOrigine);
    // The number of queued requests delivered; the first refusal stops the drain.
    static QCoro::Task<int> vider();

    static QCoro::Task<bool> _envoyer(QJsonObject requete);
    static void _enfiler(const QJsonObject& requete);
    static void _enfiler(PreferencesStore& p, const QJsonObject& requete);
    static QJsonArray _lire(const PreferencesStore& p);
};
}
