#pragma once
#include "hotel/hotel_service.h"
#include <QHash>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace zolt {

class ListeAdaptative;

// The branch's long-stay tenants with their rent, deposit balance and unpaid months, as a table
// from 820 pixels wide and as cards below; the way to the tenant form, the tenant's detail, the
// situation report of all tenants and the deletion of a tenant.
class HotelLocatairesScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelLocatairesScreen(QWidget* parent = nullptr);
    static constexpr int largeurTable = 820;

    QCoro::Task<> _load();
    // The tenant form: a new tenant for an empty record.
    QCoro::Task<> _editer(QVariantMap locataire = {});
    QCoro::Task<> _rapportSituation();
    void _ouvrirDetail(const QVariantMap& locataire);
    QCoro::Task<> _menuLocataire(QVariantMap locataire);
    QCoro::Task<> _supprimerLocataire(QVariantMap locataire);

    bool chargement() const { return _loading; }
    const Lignes& locataires() const { return _locataires; }
    double solde(const QString& iu) const { return _soldes.value(iu); }
    int impayes(const QString& iu) const { return _impayes.value(iu); }
    ListeAdaptative* liste() const { return _liste; }

private:
    void remplir();
    QString sousTitre(const QVariantMap& l) const;

    HotelService _service;
    bool _loading = true;
    int _generation = 0;
    Lignes _locataires;
    QHash<QString, double> _soldes;
    QHash<QString, int> _impayes;
    QString _role;
    QStackedWidget* _pages;
    QLabel* _erreur;
    QLabel* _aucun;
    ListeAdaptative* _liste;
    QToolButton* _rapport;
};
}
