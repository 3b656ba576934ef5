#pragma once
#include "hotel/hotel_service.h"
#include "hotel/outils_ecrans_hotel.h"
#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace zolt {

class BarreEcran;

// The branch's hotel invoices with a search, and where they are made: the invoice of one stay
// with a discount, or a company's consolidated invoice over a period. A new invoice opens at
// once in its detail. Opened with a stay, that stay is invoiced once the list has loaded.
class HotelFacturesScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelFacturesScreen(QVariantMap sejour = {}, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    Lignes _facturesFiltrees() const;
    QCoro::Task<> _choisirSejour();
    // The discount typed (commas read as points, 0 when it does not read); nothing when cancelled.
    QCoro::Task<std::optional<double>> _demanderRemise();
    QCoro::Task<> _facturerSejour(QVariantMap sejour);
    QCoro::Task<> _factureSociete();
    void _ouvrir(const QVariantMap& facture);

    // "payee" green, "partiel" orange, "annulee" grey, anything else blue.
    static QColor _couleurStatut(const QString& statut);

    bool chargement() const { return _chargement.enCours; }
    const Lignes& factures() const { return _factures; }
    QMenu* menuAjout() const { return _menuAjout; }

protected:
    // A tap on an invoice's card opens it.
    bool eventFilter(QObject* objet, QEvent* e) override;

private:
    void remplir();
    QCoro::Task<> _premierChargement();
    // Reloads, then opens the invoice of that key when the list holds it.
    QCoro::Task<> _ouvrirApresCreation(QString iu);

    QVariantMap _sejourInitial;
    hotel::ChargementEcran _chargement;
    Lignes _factures;
    hotel::CadreEcranHotel _cadre;
    QWidget* _contenu = nullptr;
    QLineEdit* _recherche = nullptr;
    QLabel* _aucune = nullptr;
    QVBoxLayout* _cartes = nullptr;
    QMenu* _menuAjout = nullptr;
};

// One hotel invoice: its totals, paid amounts and balances per currency, its lines and its
// payments; an instalment collected in one currency, the invoice cancelled, and its document
// on A4 or on the roll.
class HotelFactureDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelFactureDetailScreen(QVariantMap facture, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<> _encaisser();
    QCoro::Task<> _annuler();
    // The document in the roll or the A4 format, from the state last loaded.
    QByteArray _buildPdf(bool rouleau) const;
    // Writes it to the temporary folder, then offers to show, share or save it. Returns the
    // temporary file's path.
    QCoro::Task<QString> _exporter(bool rouleau);

    QString _devise() const;
    bool _toutPaye() const;
    static QList<QVariantMap> _parseLignes(const QVariantMap& facture);

    bool chargement() const { return _chargement.enCours; }
    const QVariantMap& facture() const { return _f; }
    const HotelService::Soldes& figures() const { return _soldes; }
    const QStringList& modes() const { return _modes; }
    QMenu* menu() const { return _menu; }

private:
    void remplir();
    void majActions();

    QVariantMap _f;
    QList<QVariantMap> _lignes;
    Lignes _paiements;
    HotelService::Soldes _soldes;
    QStringList _modes{QStringLiteral("Cash")};
    hotel::ChargementEcran _chargement;
    hotel::CadreEcranHotel _cadre;
    BarreEcran* _barre = nullptr;
    QWidget* _contenu = nullptr;
    QVBoxLayout* _corps = nullptr;
    QMenu* _menu = nullptr;
    QAction* _actionAnnuler = nullptr;
    hotel::BoutonFlottant* _boutonEncaisser = nullptr;
};
}
