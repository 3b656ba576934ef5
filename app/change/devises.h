#pragma once
#include <QJsonArray>
#include "ecrans_secteur/registre_guichet.h"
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
    // The server's codes merged into the local table, a code known in any letter case taking
    // the server's status, a new one added as received (not flagged for upload: it comes from
    // there). The codes added; `majs` counts the known ones.
    static int fusionnerImport(Transaction& t, const QString& idm, const QJsonArray& recues, int& majs);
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
