#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zolt {

// A posted request to the savings-and-credit script: the answer when its status is "success",
// else an ErreurEpargne with the server's message, "Erreur serveur" or "Réponse invalide".
QCoro::Task<QVariantMap> apiEpargnePost(QList<QPair<QString, QString>> champs, int delaiSecondes);
// The back arrow of a sector screen: a new home in its place, the pages below kept.
void retourAccueilEpargne(QWidget* ecran);
// A number of an answer: numbers stay, any other value is read as text with a point, 0 otherwise.
double _apiNum(const QVariant& valeur);

// The members situation report, holding its filters: the branch's currencies and the savings
// and credit products. Its back arrow leads to a new savings-and-credit home.
class RecouvrementMembresScreen : public EcranModule {
    Q_OBJECT
public:
    explicit RecouvrementMembresScreen(QWidget* parent = nullptr);
    QStringList devises;
    Lignes produitsEpargne, produitsCredit;
    QString secteur;
    bool enLigne = false;
    QCoro::Task<> _loadDevises();
    QCoro::Task<> _loadProduits();
    bool chargementsFinis() const { return _finis == 2; }
    // The currency dialog of a kind ("Épargne" or "Crédit"), then its product dialog.
    void _showDeviseSelectionModal(const QString& type);
    void _showProduitSelectionModal(const QString& type, const QString& devise);
    // One report: the data gathered, the PDF written and offered; `produit` null for all.
    QCoro::Task<> _generateReport(QString type, QString devise, std::optional<QString> produit, QString produitIu);
    bool enCours() const { return _enCours; }
    QByteArray dernierPdf() const { return _dernierPdf; }
    QString dernierFichier() const { return _dernierFichier; }

private:
    void afficher();
    QComboBox *_devise, *_produit;
    QPushButton *_epargne, *_credit;
    QLabel* _choix;
    QByteArray _dernierPdf;
    QString _dernierFichier, _deviseChoisie;
    std::optional<QString> _produitChoisi;
    int _finis = 0;
    bool _enCours = false;
};

// The sector's cash report, holding its filters: the users (all of them first) and the payment
// modes ("Tous" first).
class RapportCaisseScreenFinances : public EcranModule {
    Q_OBJECT
public:
    explicit RapportCaisseScreenFinances(QWidget* parent = nullptr);
    bool enLigne = false;
    QString secteur;
    Lignes utilisateurs;
    QStringList modesPaiement;
    QCoro::Task<> _init();
    QCoro::Task<> _loadUsers();
    QCoro::Task<> _loadPaymentModes();
    bool chargementFini() const { return _fini; }
    // The period's dates; a start after the end clears the end, an end before the start is refused.
    void setDateDebut(const QDate& d);
    void setDateFin(const QDate& d);
    // One run: the filters checked, the data gathered, the PDF written and offered.
    QCoro::Task<> _generateAndShowPdf();
    bool enCours() const { return _enCours; }
    // The last PDF written by a run.
    QByteArray dernierPdf() const { return _dernierPdf; }

private:
    void afficher();
    QComboBox *_utilisateur, *_mode;
    QLineEdit *_debut, *_fin;
    QPushButton* _generer;
    QDate _dateDebut, _dateFin;
    QByteArray _dernierPdf;
    bool _fini = false;
    bool _enCours = false;
};
}
