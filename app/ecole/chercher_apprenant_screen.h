#pragma once
#include "components/ecran_module.h"
#include "ecole/ecole_data_service.h"
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zolt {

// Finds a learner from the QR code of his card (his matricule) and shows his placement, guardian
// and fee balance. It changes nothing.
class ChercherApprenantScreen : public EcranModule {
    Q_OBJECT
public:
    explicit ChercherApprenantScreen(QWidget* parent = nullptr);

    bool recherche() const { return _recherche; }
    std::optional<QString> dernierCode() const { return _dernierCode; }
    std::optional<QVariantMap> apprenant() const { return _apprenant; }
    QString erreur() const { return _erreur; }

    // Opens the scanner and looks up the code it brings back; leaving it changes nothing.
    QCoro::Task<> _openScanner();
    QCoro::Task<> _search(QString code);

    // A learner's names joined by single blanks, trimmed; its first letter in capitals or "?".
    static QString nomComplet(const QVariantMap& a);
    static QString initiale(const QString& nomComplet);
    // Two decimals, a point, no grouping: "1500.00".
    static QString montant(double valeur);

private:
    void afficher();
    QWidget* feuille(const QVariantMap& a);

    EcoleDataService _service;
    bool _recherche = false;
    std::optional<QString> _dernierCode;
    std::optional<QVariantMap> _apprenant;
    QString _erreur;

    QLabel* _code;
    QPushButton* _scanner;
    QProgressBar* _progres;
    QFrame* _boiteErreur;
    QLabel* _texteErreur;
    QWidget* _feuille = nullptr;
    QWidget* _contenu;
};
}
