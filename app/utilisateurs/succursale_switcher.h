#pragma once
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QToolButton;

namespace zolt {
class DatabaseService;

// The merchant's branches as (id_suc, nom_succursal, secteur) entries: from the local mirror
// ordered by name, or from the server in online mode (an element without id_suc gives its id).
// Never fails: an error writes its console line under the label and gives the empty list.
QCoro::Task<QList<QVariantMap>> listeSuccursalesMarchand(DatabaseService& db, bool enLigne, QString idm, QString etiquette);

// The app-bar button by which an administrator makes another branch the current one of this
// device. It shows only to the role "Admin" when the merchant has at least two branches. A
// switch stores the branch in the signed-in user's record, re-evaluates the initial-import
// badge, wakes the synchronisation, calls the host back and reopens the main dashboard, which
// routes to the new branch's sector.
class SuccursaleSwitcher : public QWidget {
    Q_OBJECT
public:
    using Rappel = std::function<void(const QString& id, const QString& nom)>;
    explicit SuccursaleSwitcher(Rappel rappel, QWidget* parent = nullptr);

    bool charge() const { return _charge; }
    bool estAdmin() const { return _estAdmin; }
    const QList<QVariantMap>& entrees() const { return _entrees; }
    QString courant() const { return _idsuc; }
    QToolButton* bouton() const { return _bouton; }

    QCoro::Task<> _charger();
    QCoro::Task<QList<QVariantMap>> _loadSuccursalesList();
    QCoro::Task<> _ouvrirSelecteur();
    void _appliquer(const QString& id, const QString& nom, const QString& secteur);

signals:
    void charged();

private:
    void actualiser();

    Rappel _rappel;
    bool _estAdmin = false;
    bool _enLigne = false;
    QString _idm;
    QString _idsuc;
    QList<QVariantMap> _entrees;
    bool _charge = false;
    DatabaseService& _db;
    QToolButton* _bouton;
};
}
