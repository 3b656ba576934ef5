#pragma once
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace zolt {

class ClientAjustement;
class ClientCarteDelegue;
class ClientFormulaire;
class ClientsModele;
class GestionClientsState;

// The customers screen: the merchant's customers as cards with their debts, a search in the
// title bar, the add button, the screen menu and each card's actions menu.
class GestionClients : public QWidget {
    Q_OBJECT
public:
    explicit GestionClients(QWidget* parent = nullptr);
    GestionClientsState& etat() { return *_etat; }
    QListView* liste() const { return _liste; }
    ClientCarteDelegue* delegue() const { return _delegue; }

    // The card's actions menu for a customer, its entries named by their value.
    QMenu* menuCarte(const QVariantMap& client);
    void _handlePopupMenu(const QString& valeur, const QVariantMap& client);

    ClientFormulaire* _showAddClientModal();
    ClientFormulaire* _showEditClientModal(const QVariant& id, const QString& detail, const QString& nom, const QString& tel,
                                           const QString& adresse);
    QCoro::Task<> _confirmDelete(QVariant id);

    // The card's debt buttons.
    QCoro::Task<> _confirmerAnnulation(QVariantMap client);
    // The customer's credit invoices, with the collection dialog at once for "Payer".
    void _ouvrirEncaissement(const QVariantMap& client, bool encaisser);
    QCoro::Task<> _ouvrirAjuster(QVariantMap client, double dette);
    ClientAjustement* _showPaymentModal10(const QVariantMap& client, double dette);
    // The sheet open now, if any.
    ClientFormulaire* formulaire() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void redessiner();
    void retour();
    void ouvrirLien(const QString& url);
    void placerBoutonAjout();
    QMenu* construireMenuEcran(QWidget* parent);

    GestionClientsState* _etat;
    ClientsModele* _modele;
    ClientCarteDelegue* _delegue;
    QLineEdit* _recherche;
    QStackedWidget* _corps;
    QListView* _liste;
    QPushButton* _ajouter;
    QToolButton* _menuBouton;
    QTimer* _horloge;
    QPointer<ClientFormulaire> _formulaire;
    QString _signatureMenu;   // the settings the screen menu was built for
};
}
