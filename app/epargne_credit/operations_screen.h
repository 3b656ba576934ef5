#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "epargne_credit/operations_screen_state.h"
#include <QLineEdit>
#include <QPointer>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QDialog;

namespace zolt {



// A read-only field that a tap opens a picker from.
class ChampChoix : public QLineEdit {
    Q_OBJECT
public:
    ChampChoix(const QString& nom, const QString& indice, QWidget* parent = nullptr);
signals:
    void touche();

protected:
    void mouseReleaseEvent(class QMouseEvent* e) override;
};

// A list dialog: tapping a line calls `choisi` with its index and closes the dialog.
QDialog* dialogueChoix(QWidget* parent, const QString& titre, const QString& nom, const QStringList& lignes, std::function<void(int)> choisi,
                       int choixCourant = -1);

// The page of one member of a savings-and-credit organisation: totals per currency, the accounts
// situation, the history with reprint and deletion, the exchanges with the server and the form
// that records an operation.
class OperationsScreen : public EcranModule {
    Q_OBJECT
public:
    explicit OperationsScreen(MembreOperations membre, QWidget* parent = nullptr);
    static OperationsScreen* depuisArguments(const QVariantMap& a);

    OperationsScreenState& state() { return *_state; }

    void _showOperationBottomSheet();
    void _showSituationMembreBottomSheet();
    void _showHistoriqueOperationsBottomSheet();
    FeuilleBas* feuilleOperation() const { return _feuilleOperation; }
    // The titles of the main view's sections, by sector.
    QString titreEpargne() const;
    QString titreCredit() const;

private:
    void build();
    void _buildEpargneCards(QVBoxLayout* v);
    void _buildCreditCards(QVBoxLayout* v);
    void ouvrirRecu(const QVariantMap& transaction);
    void remplirHistorique(QWidget* liste, QLabel* pied, const Lignes& lignes, const QString& recherche, const QString& saisie,
                           std::function<void()> recharger);
    QWidget* _buildOperationCard(const QVariantMap& ligne, std::function<void()> apresSuppression);
    void confirmDelete(const QVariantMap& ligne, std::function<void()> apresSuppression);
    void reimprimerOperation(const QVariantMap& ligne);
    void _showAjouterCompteBottomSheet(const QString& type);

    OperationsScreenState* _state;
    QStackedWidget* _pile;
    QWidget* _contenu;
    QVBoxLayout* _sections;
    QPushButton* _nouvelle;
    QPointer<FeuilleBas> _feuilleOperation;
};
}
