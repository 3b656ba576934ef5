#pragma once
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QDialog;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace zolt {

class DatabaseService;

// The merchant's subscriber zones (every branch's): listed, added, renamed and (by an
// administrator) deleted, locally or online; locally reconciled with the server after each load
// and each change.
class ZonesAbonnesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ZonesAbonnesScreen(QWidget* parent = nullptr);

    bool chargement() const { return _chargement; }
    // A reconciliation with the server is running (or waits to run again).
    bool reconciliation() const { return _syncEnCours; }
    const QList<QVariantMap>& zones() const { return _zones; }
    bool estAdmin() const { return _role.toLower() == QLatin1String("admin"); }

    QCoro::Task<> _charger();
    QCoro::Task<> _syncArrierePlan();
    // Sends the zones waiting to go up and merges the server's answer.
    QCoro::Task<> _reconcilier();
    // Adds a zone (without `zone`) or renames it; false when nothing was written.
    QCoro::Task<bool> _ecrire(QString nom, QVariantMap zone);
    QCoro::Task<> _effacer(QVariantMap zone);
    void _enregistrer(const QVariantMap& zone = {});
    void _supprimer(const QVariantMap& zone);
    // The time in milliseconds followed by four random digits.
    static QString _nouvelIu();
    // Each word begins with a capital, as the name field writes it.
    static QString majusculeParMot(const QString& texte);

private:
    void montrer();
    DatabaseService& _db;
    QString _idm, _idSuc, _mode = QStringLiteral("non"), _role;
    bool _chargement = true;
    // One reconciliation at a time: two in flight could reach the server out of order and let
    // the older list undo a later change (a deletion coming back, say).
    bool _syncEnCours = false;
    bool _syncARefaire = false;
    QList<QVariantMap> _zones;
    QStackedWidget* _pages = nullptr;
    QListWidget* _liste = nullptr;
    QPushButton* _renommer = nullptr;
    QPushButton* _supprimerBouton = nullptr;
};
}
