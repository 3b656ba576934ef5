#pragma once
#include "clients/recu_dette.h"
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QHBoxLayout;

namespace zolt {

// A debt payment on its way to the credit engine: already converted to the pivot currency, with
// the key that lets the engine apply it once however many times it is sent.
struct PaiementCredit {
    QString mode;
    QString devise;                  // always the pivot
    std::optional<QString> facture;  // none: oldest first
    double montant = 0;
    QString cle;
};

// The debt of one customer: the unpaid credit invoices, a row for a previous debt that no
// invoice explains, the totals per currency; debt payments are collected here and their
// receipts produced. Opened from the customers screen with the customer's name and telephone.
class CreditFacturesScreen : public QWidget {
    Q_OBJECT
public:
    CreditFacturesScreen(QString client, QString telephone = {}, bool encaisserAuDemarrage = false, QWidget* parent = nullptr);

    QString client() const { return _client; }
    QList<QVariantMap> factures() const { return _factures; }
    QList<TotauxDevise> totaux() const { return _totaux; }
    double totalRestant() const { return _totalRestant; }
    QString pivot() const { return _pivot; }
    bool chargement() const { return _chargement; }
    bool encaissementEnCours() const { return _encaissementEnCours; }
    std::optional<QByteArray> dernierRecu() const { return _dernierRecu; }
    std::optional<PaiementCredit> paiementNonConfirme() const { return _nonConfirme; }
    QString fichierRecu() const { return _fichierRecu; }

    QCoro::Task<> _load();
    QCoro::Task<> _encaisser();
    QCoro::Task<> _appliquerPaiement(PaiementCredit p);
    QCoro::Task<> _recuPaiement(QString mode, QString devise, double montant);
    void _showPdfOptionsBytes(QByteArray pdf);
    // The currency written beside the whole debt: that of the first row.
    QString _dev() const;

    // The day of an ISO date and time ("2024-03-05T10:00:00" gives "2024-03-05"); other texts whole.
    static QString dateAffichee(const QString& date);
    static constexpr const char* messageDetteAnterieure =
        "Dette antérieure à la mise à jour : sans détail par article. Elle reste payable via « Encaisser ».";

signals:
    void charge();
    void paiementTraite();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void afficher();
    void placerBoutons();
    void ouvrirLigne(QListWidgetItem* item);
    QCoro::Task<> ouvrirOptionsRecu(QByteArray pdf, QString chemin);

    QString _client, _telephone;
    bool _encaisserAuDemarrage;
    QList<QVariantMap> _factures;
    QList<TotauxDevise> _totaux;
    double _totalRestant = 0;
    QString _pivot = QStringLiteral("FC");
    bool _chargement = true;
    bool _estAdmin = false;
    bool _encaissementLance = false;
    bool _encaissementEnCours = false;
    std::optional<QByteArray> _dernierRecu;
    QString _fichierRecu;
    std::optional<PaiementCredit> _nonConfirme;
    // The invoice detail this screen last opened, while it exists.
    QPointer<QWidget> _detail;

    QStackedWidget* _pages = nullptr;
    QLabel* _erreur = nullptr;
    QLabel* _compte = nullptr;
    QHBoxLayout* _cartes = nullptr;
    QStackedWidget* _listeOuVide = nullptr;
    QListWidget* _liste = nullptr;
    QWidget* _zone = nullptr;
    QPushButton* _imprimer = nullptr;
    QPushButton* _encaisserBouton = nullptr;
    QPushButton* _reessayer = nullptr;
};
}
