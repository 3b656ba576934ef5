#pragma once
#include "parking/ecran_parking.h"
#include <QList>
#include <QPointer>
#include <QVariantMap>

class QStackedWidget;

namespace zolt {

class FeuilleBas;
class ListeAdaptative;

// The tariff grid: tariffs billed by the slice, by the day or as a subscription price, with the
// lost-ticket penalty; listed for one branch or all, created, edited and withdrawn.
class ParkingTarifsScreen : public EcranParking {
    Q_OBJECT
public:
    explicit ParkingTarifsScreen(QWidget* parent = nullptr);

    // The form for a new tariff (no row) or for that row.
    FeuilleBas* _openForm(const QVariantMap& tarif = {});
    QCoro::Task<> _confirmDelete(QVariantMap tarif);
    static QString _modeLabel(const QVariant& mode);

    const QList<QVariantMap>& tarifs() const { return _tarifs; }
    ListeAdaptative* liste() const { return _liste; }

protected:
    QList<GenreLigne> _aLire() const override { return {GenreLigne::Tarif}; }
    void _recevoir(const QList<QList<QVariantMap>>& lues) override;
    void afficher() override;

private:
    QWidget* _actions(const QVariantMap& t, QWidget* parent);
    ActionsLigne _actionsMenu(const QVariantMap& t);
    QList<QVariantMap> _tarifs;
    ListeAdaptative* _liste;
};
}
