/*
 * Declares the bus screen, whose loads fill one list and whose search narrows it into a second one
 * that is drawn. Its coroutines take their arguments by value, because they go on running after
 * the caller's own copies are gone.
 */
#pragma once
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zolt {

// The branch's buses: searched, added and edited in dialogs, deleted softly, pushed to and
// pulled from the server by hand.
class BusScreen : public QWidget {
    Q_OBJECT
public:
    explicit BusScreen(QWidget* parent = nullptr);

    QCoro::Task<> _loadBuses();
    void _filterBuses();
    void _showAddBusDialog();
    void _showEditBusDialog(const QVariantMap& bus);
    QCoro::Task<> _addBus(QString immatriculation, QString marque, QString modele, int places);
    QCoro::Task<> _updateBus(QVariantMap bus, QString immatriculation, QString marque, QString modele, int places);
    QCoro::Task<> _deleteBus(QVariantMap bus);
    QCoro::Task<> _exporterBus();
    QCoro::Task<> _importerBus();

    const QVariantList& bus() const { return _bus; }
    const QVariantList& affiches() const { return _affiches; }
    bool chargement() const { return _chargement; }
    QListWidget* liste() const { return _liste; }
    // The seats typed: a whole number from 0 to placesMaximales, else 0.
    static int lirePlaces(const QString& texte);
    static constexpr double placesMaximales = 1000;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void afficher();
    void dialogueBus(const QString& titre, const QString& action, const QVariantMap& bus);

    // _bus holds the rows as loaded, _affiches those that match the search, in the same order.
    // _affiches is only ever rebuilt from _bus.
    QVariantList _bus, _affiches;
    bool _chargement = false;
    // Set at construction: true works on the server, false on the local table.
    bool _enLigne = false;
    QString _idm, _idsuc;
    QLineEdit* _recherche;
    QListWidget* _liste;
    QWidget* _vide;
    QLabel* _etat;
    QPushButton* _ajouter;
};
}
