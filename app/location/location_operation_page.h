#pragma once
#include "components/ecran_module.h"
#include "location/location_contrats.h"
#include <QHash>
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QScrollArea;
class QLabel;
class QStackedWidget;

namespace zolt {

class FeuilleBas;

// The rental operations board: every item of the branch as a card, the rented ones with their
// occupant and the time left on their active contract; a card opens the contract form. Its menu
// sends the contracts of a period to the server and reads them back.
class LocationOperationPage : public EcranModule {
    Q_OBJECT
public:
    explicit LocationOperationPage(QWidget* parent = nullptr);

    bool auRepos() const { return _occupe == 0 && !_charge; }
    const QVariantList& items() const { return _items; }
    const QHash<qint64, QVariantMap>& contrats() const { return _contrats; }
    bool enLigne() const { return _enLigne; }

    QCoro::Task<> _loadItems();
    QCoro::Task<> _showContratModal(QVariantMap item);
    QCoro::Task<> envoyerLocContrats();
    QCoro::Task<> recevoirLocContrats();
    // The period dialog; nothing when cancelled.
    QCoro::Task<std::optional<QPair<QDate, QDate>>> demanderPeriode();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QCoro::Task<> echanger(bool envoi);
    void afficher();
    void ajusterCartes();
    QWidget* carte(const QVariantMap& item);

    QString _idm, _suc;
    bool _enLigne = false;
    int _occupe = 0;
    bool _charge = false;
    bool _relire = false;
    QVariantList _items;
    QHash<qint64, QVariantMap> _contrats;
    QStackedWidget* _zone;
    QScrollArea* _defilement;
    QWidget* _grille;
    QGridLayout* _grilleLayout;
};
}
