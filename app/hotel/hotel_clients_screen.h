#pragma once
#include "hotel/hotel_service.h"
#include "hotel/outils_ecrans_hotel.h"
#include <QDate>
#include <QImage>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zolt {

// The stays of a period, running or closed, searchable by name, company, telephone or room;
// each opens the client file of that stay.
class HotelClientsScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelClientsScreen(QWidget* parent = nullptr);

    QCoro::Task<> _load();
    // Picks the start (true) or the end of the period, then reloads.
    QCoro::Task<> _pickDate(bool debut);
    void _ouvrir(const QVariantMap& sejour);
    void setPeriode(const QDate& debut, const QDate& fin);

    bool chargement() const { return _chargement.enCours; }
    const Lignes& sejours() const { return _sejours; }
    QDate debut() const { return _debut; }
    QDate fin() const { return _fin; }

protected:
    bool eventFilter(QObject* objet, QEvent* e) override;

private:
    void remplir();
    void majPeriode();

    QDate _debut, _fin;
    hotel::ChargementEcran _chargement;
    Lignes _sejours;
    hotel::CadreEcranHotel _cadre;
    QWidget* _contenu = nullptr;
    QLineEdit* _recherche = nullptr;
    QPushButton* _boutonDebut = nullptr;
    QPushButton* _boutonFin = nullptr;
    QLabel* _aucun = nullptr;
    QVBoxLayout* _cartes = nullptr;
};

// The client file of one stay: the client and identity captured at check-in, the stay, what it
// has cost so far and what remains per currency; and its A4 document.
class HotelFicheClientScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelFicheClientScreen(QVariantMap sejour, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QByteArray _genererPdf() const;
    QCoro::Task<> _exporterPdf();
    QCoro::Task<> _showPdfOptions(QString fichier);

    // The identity lines (label, value) captured at check-in, in the file's fixed order.
    static QList<QPair<QString, QString>> lignesIdentite(const QVariantMap& infos);
    static QVariantMap lireInfos(const QVariant& infosJson);

    bool chargement() const { return _chargement.enCours; }
    bool exportEnCours() const { return _exportant; }
    const hotel::ActiviteSejour& activite() const { return _activite; }

private:
    void remplir();
    void majExport();
    bool estSociete() const;
    QList<QPair<QString, QString>> lignesClient() const;
    QList<QPair<QString, QString>> lignesSejour(bool avecDuree) const;

    QVariantMap _sejour;
    hotel::ChargementEcran _chargement;
    bool _exportant = false;
    hotel::ActiviteSejour _activite;
    QVariantMap _infos;
    QString _entreprise, _adresse, _telephone;
    QImage _logo;
    hotel::CadreEcranHotel _cadre;
    QWidget* _contenu = nullptr;
    QVBoxLayout* _corps = nullptr;
    QToolButton* _exportBarre = nullptr;
    QPushButton* _exportBas = nullptr;
};
}
