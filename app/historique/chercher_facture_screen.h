#pragma once
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QDialog>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>


class QLabel;
class QPushButton;
class QProgressBar;

namespace zolt {

class DatabaseService;

// Finds a paid invoice from the QR code of its receipt and leads to its duplicate.
class ChercherFactureScreen : public QWidget {
    Q_OBJECT
public:
    struct Resultat {
        QString client, date, facture;
        QList<QVariantMap> totaux;   // devise, total
    };

    explicit ChercherFactureScreen(QWidget* parent = nullptr);
    bool recherche() const { return _recherche; }
    QDialog* feuille() const { return _feuille; }

    // The invoice number of a receipt's code: the text before " -- " (the A4 code adds the
    // client after it), trimmed.
    static QString numeroDuCode(const QString& texte);

    QCoro::Task<> ouvrirScanner();
    QCoro::Task<> chercher(QString texte);

private:
    QCoro::Task<Resultat> trouver(QString numero);
    void afficherResultat(const Resultat& r);
    void afficherErreur(const QString& message);

    DatabaseService& _db;
    bool _recherche = false;
    QPointer<QDialog> _feuille;
    QLabel* _dernierScan;
    QPushButton* _scanner;
    QProgressBar* _progres;
};
}
