#pragma once
#include "hotel/documents_locataire.h"
#include "hotel/hotel_service.h"
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zolt {

// One long-stay tenant: the summary with the deposit balance and its worth in rent units, the
// unpaid months, the rent months with their instalments and the deposit movements; every money
// operation on the tenant starts here (rent, deposit, regularisation, cancellation, reports).
class HotelLocataireDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit HotelLocataireDetailScreen(QVariantMap locataire, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<> _encaisserLoyer();
    QCoro::Task<> _mouvementGarantie();
    QCoro::Task<> _regulariserMois();
    QCoro::Task<> _detailTranches(QVariantMap mois);
    QCoro::Task<> _annulerLigne(QString iu, bool loyer, QString mots);
    QCoro::Task<> _recuLoyer(QString datePaiement, QString periode, QString statut, double deduction, double du, double paye,
                             double reste, std::optional<double> tranche = std::nullopt);
    QCoro::Task<> _recuGarantie(QString motif, QString type, double montant);
    QCoro::Task<> _historiqueLoyersDates();
    QCoro::Task<> _situationClientPdf();
    // The live month of that period (a copy); empty when none.
    QVariantMap _loyerDe(const QString& periode) const;

    bool chargement() const { return _loading; }
    double soldeGarantie() const { return _solde; }
    const Lignes& loyers() const { return _loyers; }
    const Lignes& garanties() const { return _garanties; }
    QString _garantieEquiv() const;
    Lignes _moisImpayes() const;
    // Operations in progress (a write, a reload, a document): tests wait for 0.
    int occupe() const { return _occupe; }
    void ajusterOccupe(int d) { _occupe += d; }

private:
    void dessiner();
    QString devise() const;
    QCoro::Task<> _recuFormatChoisi(QString titre, QString prefixe, QList<hotel::LigneRecu> lignes);

    QVariantMap _locataire;
    HotelService _service;
    bool _loading = true;
    int _generation = 0;
    int _occupe = 0;
    double _solde = 0;
    Lignes _garanties;
    Lignes _loyers;
    QString _mode = QStringLiteral("mois");
    double _prixUnite = 0;
    QString _role;
    QStringList _modes{QStringLiteral("Cash")};
    QStackedWidget* _pages;
    QLabel* _erreur;
    QWidget* _contenu = nullptr;
    QWidget* _corps = nullptr;
    QVBoxLayout* _colonne = nullptr;
    QToolButton* _pdf;
};
}
