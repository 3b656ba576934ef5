#pragma once
#include "hotel/hotel_service.h"
#include "hotel/outils_ecrans_hotel.h"
#include <QTime>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace zolt {

// How the hotel counts its nights (24 hours or a daily cut-off hour), its default currency and
// its tariff grid. The screen edits the values only: pricing reads them through the service.
class HotelConfigScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelConfigScreen(QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<> _saveConfig();
    QCoro::Task<> _choisirHeureCoupure();
    // A new tariff for an empty record.
    QCoro::Task<> _editerTarif(QVariantMap tarif = {});
    QCoro::Task<> _supprimerTarif(QVariantMap tarif);

    // The time the picker opens at for a stored cut-off text: the hour (10 when unreadable) and
    // the minute (0 when absent or unreadable), each held within its range.
    static QTime heureDepuisTexte(const QString& texte);

    bool chargement() const { return _loading; }
    const QVariantMap& config() const { return _config; }
    QString nuiteeType() const { return _nuiteeType; }
    QString heureCoupure() const { return _heureCutoff; }
    QString devise() const { return _devise; }
    const Lignes& tarifs() const { return _tarifs; }

private:
    void appliquer();
    void remplirTarifs();

    HotelService _service;
    bool _loading = true;
    int _generation = 0;
    QVariantMap _config;
    QString _nuiteeType = QStringLiteral("24h");
    QString _heureCutoff = QStringLiteral("10:00");
    QString _devise = QStringLiteral("FC");
    Lignes _tarifs;

    hotel::CadreEcranHotel _cadre;
    QRadioButton* _choix24h;
    QRadioButton* _choixCutoff;
    QWidget* _blocCoupure;
    QPushButton* _champCoupure;
    QLabel* _valeurCoupure;
    QComboBox* _choixDevise;
    QLabel* _compte;
    QLabel* _aucun;
    QVBoxLayout* _listeTarifs;
};
}
