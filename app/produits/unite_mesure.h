/*
 * A widget screen that keeps the merchant's units in _unites and reaches the database and the
 * server through coroutines. The tasks return without a value, so their results show in the
 * members that the test accessors read. The two messages and the single server call are private
 * helpers shared by the public operations.
 */
#pragma once
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace zolt {

// The merchant's units of measure with their usual container: listed, added, removed, and
// exchanged with the server on request. "PIECES" and "KG" are the system's own units.
class GestionUniteMesureScreen : public QWidget {
    Q_OBJECT
public:
    explicit GestionUniteMesureScreen(QWidget* parent = nullptr);

    QCoro::Task<> _loadSettings();
    void checkAndCreateUniteMesure();
    void _insertDefaultUnitesIfNeeded();
    QCoro::Task<> _loadUnites();
    QCoro::Task<> _getUniteCount();
    QCoro::Task<> _showAddUniteDialog();
    // The texts and the map are taken by value: a coroutine may resume after its caller's
    // arguments are gone, and a reference would then dangle.
    QCoro::Task<> _addUnite(QString unite, QString contenant);
    QCoro::Task<> _confirmDelete(QVariantMap unite);
    QCoro::Task<> _deleteUnite(qint64 id);
    QCoro::Task<> _exporterUnites();
    QCoro::Task<> _importerUnites();
    static bool estUniteSysteme(const QString& unite);

    // Tests.
    bool demarre() const { return _demarre; }
    bool occupe() const { return _occupe; }
    int compte() const { return _compte; }
    QList<QVariantMap> unites() const { return _unites; }

private:
    void redessiner();
    QVariantMap uniteChoisie() const;
    QCoro::Task<QJsonObject> _callApi(QString action, QList<QPair<QString, QString>> champs);
    void _showError(const QString& m);
    void _showSuccess(const QString& m);

    QString _mode = QStringLiteral("non");
    QString _idm;
    QList<QVariantMap> _unites;
    int _compte = 0;
    bool _chargement = true, _occupe = false, _demarre = false;
    // These pointers have no initial value, so none may be read before it is assigned.
    QLabel* _sousTitre;
    QStandardItemModel* _modele;
    QStackedWidget* _corps;
    QListView* _liste;
    QPushButton* _action;
};
}
