#pragma once
#include "hotel/hotel_service.h"
#include "hotel/outils_ecrans_hotel.h"
#include "services/montants_par_devise.h"
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QListWidget;
class QVBoxLayout;

namespace zolt {

// What a stay consumed besides its room: products served from the shop's stock and free-text
// services, each removable at once, totalled per currency, and the stay's invoicing.
class HotelConsommationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelConsommationsScreen(QVariantMap sejour, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<> _ajouter();
    QCoro::Task<> _supprimer(QVariantMap consommation);
    void _facturer();

    // The stay's currency, "FC" when it has none.
    QString _devise() const;
    // Per currency, in the order the currencies first appear (the newest consumption's first).
    MontantsParDevise _totauxParDevise() const;

    bool chargement() const { return _chargement.enCours; }
    const Lignes& consommations() const { return _consommations; }

private:
    void remplir();
    // One search of the add dialog's product picker; an answer older than the latest typed text
    // is dropped.
    QCoro::Task<> _chercherProduits(QString texte, QPointer<QListWidget> liste, std::shared_ptr<Lignes> trouves);

    QVariantMap _sejour;
    hotel::ChargementEcran _chargement;
    int _recherche = 0;
    Lignes _consommations;
    hotel::CadreEcranHotel _cadre;
    QWidget* _contenu = nullptr;
    QLabel* _aucune = nullptr;
    QVBoxLayout* _cartes = nullptr;
    QVBoxLayout* _totaux = nullptr;
};
}
