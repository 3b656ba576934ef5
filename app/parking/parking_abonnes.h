#pragma once
#include "parking/ecran_parking.h"
#include <QDate>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <memory>

class QStackedWidget;

namespace zolt {

class FeuilleBas;
class ListeAdaptative;

// The register of parking subscribers: listed with the validity of their subscription, created
// (a first payment cashed with its receipt), edited and withdrawn.
class ParkingAbonnesScreen : public EcranParking {
    Q_OBJECT
public:
    explicit ParkingAbonnesScreen(QWidget* parent = nullptr);

    FeuilleBas* _openForm(const QVariantMap& abonne = {});
    QCoro::Task<> _confirmDelete(QVariantMap abonne);
    QList<QVariantMap> _tarifsAbonnement() const;
    // "Actif" or "Expiré", and the end date under it when there is one.
    static QWidget* _validiteChip(const QVariantMap& abonne, QWidget* parent);
    static std::optional<QDate> _parseDate(const QVariant& v);
    // The same day of next month (a missing day runs over into the month after).
    static QDate finParDefaut(const QDate& aujourdhui);

    const QList<QVariantMap>& abonnes() const { return _abonnes; }
    ListeAdaptative* liste() const { return _liste; }

protected:
    QList<GenreLigne> _aLire() const override { return {GenreLigne::Abonne, GenreLigne::Tarif}; }
    void _recevoir(const QList<QList<QVariantMap>>& lues) override;
    void afficher() override;

private:
    QWidget* _actions(const QVariantMap& a, QWidget* parent);
    ActionsLigne _actionsMenu(const QVariantMap& a);
    QCoro::Task<> _enregistrer(QPointer<FeuilleBas> f, std::shared_ptr<OperationParking> op, bool edition);
    QList<QVariantMap> _abonnes;
    QList<QVariantMap> _tarifs;
    ListeAdaptative* _liste;
};
}
