#pragma once
#include "parking/ecran_parking.h"
#include <QList>
#include <QPointer>
#include <QVariantMap>

class QGridLayout;
class QStackedWidget;

namespace zolt {

class FeuilleBas;

// The car park's places as coloured tiles with their counts by status; a tap marks a place
// free, occupied, reserved or out of service, or edits or deletes it.
class ParkingPlacesScreen : public EcranParking {
    Q_OBJECT
public:
    explicit ParkingPlacesScreen(QWidget* parent = nullptr);

    int _count(const QString& statut) const;
    FeuilleBas* _tileActions(const QVariantMap& place);
    QCoro::Task<> _changerStatut(QVariantMap place, QString statut);
    QCoro::Task<> _confirmDelete(QVariantMap place);
    FeuilleBas* _openForm(const QVariantMap& place = {});
    static QString _statutLabel(const QString& statut);
    static QColor _statutColor(const QString& statut);
    // Columns of the grid for an available width: width / 150, from 2 to 8.
    static int colonnesPour(int largeur);

    const QList<QVariantMap>& places() const { return _places; }
    int colonnes() const { return _colonnes; }

protected:
    void resizeEvent(QResizeEvent* e) override;

protected:
    QList<GenreLigne> _aLire() const override { return {GenreLigne::Place}; }
    void _recevoir(const QList<QList<QVariantMap>>& lues) override;
    void afficher() override;

private:
    QList<QVariantMap> _places;
    QWidget* _barre;
    QWidget* _grille;
    QGridLayout* _lGrille;
    int _colonnes = 2;
};
}
