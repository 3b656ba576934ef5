#pragma once
#include "services/sqlite_db.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace zolt {

// Compares this device's stock with the server's and records the products that still differ
// (the gaps, local table stock_ecarts, never uploaded) once the local journal has been completed
// with what the server holds. An administrator settles each gap: keep this device's quantity
// (a traced "Inventaire" correction goes to the server and the other devices), take the server's
// quantity (this device only), or put it aside. Local mode only: online, a comparison does
// nothing and counts as done. Merchant and branch are always the signed-in user's.
class StockReconciliationService : public QObject {
    Q_OBJECT
public:
    // The holder of the gap counter, which the synchronisation screen's stock card follows.
    static StockReconciliationService& instance();
    int ecarts() const { return _ecarts; }

    // Runs a comparison; true when it ran to the end or in online mode, false when it could not
    // (already running, no merchant, no server answer). Never throws.
    static QCoro::Task<bool> reconcilier();
    // The gaps of the merchant and branch by product name; sets the counter.
    static Lignes charger();
    // The number of gaps (the counter as it was when they cannot be read).
    static int rafraichirCompteur();
    // Keeps this device's quantity for each listed gap; the number settled. Errors reach the
    // caller and undo the whole list.
    static int garderLocal(const QStringList& barcodes);
    // Aligns each listed product on the server's quantity; the number aligned. Fails with
    // "Serveur injoignable : réessayez avec une connexion." without server sheets.
    static QCoro::Task<int> prendreServeur(QStringList barcodes);
    // Removes the listed gaps without touching any stock; the number of rows removed.
    static int _retirer(const QStringList& barcodes);
    static void _assurerTable(SqliteDb& ex);

    // "réconciliation : N ligne(s) de journal ajoutée(s), M écart(s) à décider", or the error.
    static QString dernierResume() { return instance()._resume; }
    static bool comparaisonEnCours() { return instance()._enCours; }
    static QString messageInjoignable();
    // Why the last comparison that could not run was put off ("serveur injoignable" only when the
    // server did not answer; "aucun compte connecté", "réception du journal en cours", ...).
    static QString raisonReport() { return instance()._raisonReport; }

    // Makes each synchronisation pass of local mode run a comparison while the preference
    // stock_rebase_requis holds and a merchant is signed in.
    static void brancherSurSynchronisation();
    void reinitialiser();

signals:
    void ecartsChange(int n);

private:
    StockReconciliationService();
    void definirEcarts(int n);
    int _ecarts = 0;
    bool _enCours = false;
    QString _resume = QStringLiteral("réconciliation : aucune comparaison depuis le démarrage");
    QString _raisonReport;
};
}
