#pragma once
#include <QJsonArray>
#include "ecrans_secteur/registre_guichet.h"
#include <QPair>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QStandardItem;

namespace zolt {

class Transaction;

// The merchant's currency codes: add, rename, soft-delete, search and, on this device, copy to
// and from the server. Local table `devises`, or the server script in online-only mode.
class DevisesPage : public RegistreGuichet {
    Q_OBJECT
public:
    explicit DevisesPage(QWidget* parent = nullptr);

    // The stored form of a code: letters and digits only, upper case, five at most.
    static QString _sanitizeDevise(const QString& texte);

    const QList<QVariantMap>& devises() const { return lignes(); }
    const QList<QVariantMap>& affichees() const { return filtrees(); }

    QCoro::Task<> _loadDevises();
    QCoro::Task<> _saveDevise();
    QCoro::Task<> _deleteDevise(int id);
    QCoro::Task<> _exporterDevises();
    QCoro::Task<> _importerDevises();
    // The server's currencies merged into the local table, each written as sent (not flagged for
    // upload: it comes from there) over the row of its key, taking the server's code and status
    // unless that row waits to go up here; a currency without a key on either side is known by
    // its code, and a local one takes the server's key. The currencies added; `majs` counts the
    // known ones.
    static int fusionnerImport(Transaction& t, const QString& idm, const QJsonArray& recues, int& majs);
    // The server's currencies of the merchant, asked and merged as above in one transaction: the
    // additions and the known ones. Throws on a server or database failure.
    static QCoro::Task<QPair<int, int>> recevoirDuServeur(QString idm);
    // The merchant's currencies waiting to go up, sent with their keys (one left without a key is
    // given one first) and marked sent once the server took them: the server's additions and
    // updates, or nothing (and no request) when none waits. Throws on a server failure.
    static QCoro::Task<std::optional<QPair<int, int>>> envoyerAuServeur(QString idm);
    void _showDetails(const QVariantMap& ligne);

protected:
    QList<QStandardItem*> cellules(const QVariantMap& ligne) const override;
    void viderChamps() override;
    void remplirChamps(const std::optional<QVariantMap>& devise) override;
    QVariantMap lue(const QVariantMap& brute, bool duServeur) const override;
    QCoro::Task<> sauver() override { return _saveDevise(); }
    QCoro::Task<> retirer(int id) override { return _deleteDevise(id); }

private:
    void _init();

    QLineEdit* _champDevise = nullptr;
};
}
