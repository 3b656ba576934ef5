#pragma once
#include "services/sqlite_db.h"
#include <QColor>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;
class CleHorloge;
class Transaction;

// A text that several fields show and edit, kept by the screen's state so that the form shows
// the same values each time it opens.
class ControleurTexte : public QObject {
    Q_OBJECT
public:
    explicit ControleurTexte(const QString& texte = {}, QObject* parent = nullptr) : QObject(parent), _texte(texte) {}
    QString text() const { return _texte; }
    void setText(const QString& t);

signals:
    void textChanged(const QString& texte);

private:
    QString _texte;
};

// The seven values the members register hands to a member's page, in its order.
struct MembreOperations {
    QString membreIu, membreTelephone, membreNomComplet, membreType, secteurCompte, membreIdSuc, membreSuccursale;
};

// A refusal of the server or of an exchange, with the text shown to the user.
class ErreurEpargne : public std::runtime_error {
public:
    explicit ErreurEpargne(const QString& m) : std::runtime_error(m.toStdString()), _message(m) {}
    QString message() const { return _message; }

private:
    QString _message;
};

// Totals of a member's savings, per currency: deposits and interest, withdrawals and fees, balance.
struct StatsEpargne {
    double total_depot = 0, total_retrait = 0, solde = 0;
};
// Totals of a member's credits, per currency: grants and their interest, repayments, penalties,
// and the balance grants − (repayments + penalties).
struct StatsCredit {
    double total_octroi = 0, total_rembours = 0, total_penalite = 0, solde = 0;
};

// The state of a member's operations page: the form's choices, the catalogues, the member's
// accounts and statistics, the recording and the exchanges of the member's operations. It works
// on the local database or, in online mode, through the savings-and-credit script.
class OperationsScreenState : public QObject {
    Q_OBJECT
public:
    explicit OperationsScreenState(MembreOperations membre, QObject* parent = nullptr);

    const QString membreIu, membreTelephone, membreNomComplet, membreType, secteurCompte, membreIdSuc, membreSuccursale;

    DatabaseService& _db;
    const QStringList _typesOperation{QStringLiteral("Cotisation"), QStringLiteral("Epargne"), QStringLiteral("Credit"), QStringLiteral("Produit"),
                                      QStringLiteral("Service")};
    const QStringList _devises{QStringLiteral("FC"), QStringLiteral("USD"), QStringLiteral("FCFA"), QStringLiteral("EURO")};
    const QStringList _operationsEpargne{QStringLiteral("depot"), QStringLiteral("retrait")};
    const QStringList _operationsCredit{QStringLiteral("octroi"), QStringLiteral("rembours")};
    QStringList _modesPaiement{QStringLiteral("Cash")};
    QString _compteEpargne, _compteCredit;
    Lignes _comptesEpargne, _comptesCredit;
    QMap<QString, StatsEpargne> _statsEpargne;
    QMap<QString, StatsCredit> _statsCredit;
    bool _chargement = true;
    QString _role;
    bool _enLigne = false;
    bool _enregistrementEnCours = false;
    ControleurTexte* _montantController;
    QString _typeOperation, _nomProduit, _operation, _devise;
    Lignes _produitsEpargne, _produitsCredit;
    QVariantMap _produitSelectionne;
    QString _idm;
    ControleurTexte *_typeOperationController = nullptr, *_compteEpargneController = nullptr, *_compteCreditController = nullptr,
                    *_produitController = nullptr, *_operationController = nullptr, *_deviseController = nullptr, *_paymentController = nullptr;

    void initState();
    void _initialiseControllers();
    QCoro::Task<> _initApp();
    QCoro::Task<> _loadPaymentModes();
    QCoro::Task<> _loadProduits();
    QCoro::Task<> _chargerComptesMembre();
    QString _genererNumeroCompte() const;
    QCoro::Task<> checkAndCreateCompteEpargneTable();
    QCoro::Task<> checkAndCreateCompteCreditTable();
    QCoro::Task<> _chargerStatistiques();
    QCoro::Task<QVariantMap> _apiEpargnePost(QList<QPair<QString, QString>> champs);
    static Lignes _apiListe(const QVariant& valeur);
    static QString _formatMontant(double v);

    // The pickers' effects on the form.
    void _onTypeOperationChange(const QString& type);
    void choisirProduit(const QVariantMap& produit);
    void choisirOperation(const QString& code);
    void choisirDevise(const QString& devise);
    void choisirCompteEpargne(const QString& numero);
    void choisirCompteCredit(const QString& numero);
    void choisirModePaiement(const QString& mode);
    // The catalogue and the operations the type offers.
    // The four savings types; "Credit" and no type at all take the credit lists.
    bool familleEpargne() const
    {
        return _typeOperation == QLatin1String("Epargne") || _typeOperation == QLatin1String("Cotisation") || _typeOperation == QLatin1String("Produit") ||
               _typeOperation == QLatin1String("Service");
    }
    const Lignes& produitsDuType() const { return familleEpargne() ? _produitsEpargne : _produitsCredit; }
    const QStringList& operationsDuType() const { return familleEpargne() ? _operationsEpargne : _operationsCredit; }
    const Lignes& _getProduitsList() const { return produitsDuType(); }
    const QStringList& _getOperationsList() const { return operationsDuType(); }
    static QString libelleOperation(const QString& code);

    // Records the operation of the form; false while another recording of this page runs.
    QCoro::Task<> _enregistrerOperation();
    QCoro::Task<> _enregistrerOperationEnLigne(double montant);
    bool recordingBusy() const { return _enregistrementEnCours; }

    // After an operation, inside the caller's transaction: its account row, which the database
    // already moved by the operation, is written when it is not here yet (it then takes its
    // operations' sums); a credit account names the member's savings account.
    void _mettreAJourCompteEpargne(Transaction& t, const QString& membre, const QString& numero, const QString& produit, const QString& devise);
    void _mettreAJourCompteCredit(Transaction& t, const QString& membre, const QString& numero, const QString& produit, const QString& devise);
    // The member's credit accounts name his savings account.
    void _lierComptesCredit();

    // The new-account sheet's creation ("Epargne" or "Credit"); the message it shows.
    QCoro::Task<bool> creerCompte(QString type, QString numero, QVariantMap produit, QString devise);

    // The member's operations sent to the server, and the server's merged back.
    QCoro::Task<> envoiOperations();
    QCoro::Task<> recevoirOperations();

    // The history (live rows, newest first) and the situation's accounts.
    QCoro::Task<Lignes> _getAllOperations();
    QCoro::Task<QPair<Lignes, Lignes>> _chargerSituationComptes();
    QCoro::Task<> _supprimerOperationHybride(QVariantMap ligne);
    // The receipt data of a history row, read from the local tables.
    QVariantMap donneesReimpression(const QVariantMap& ligne);

    // The keys of an online recording whose outcome is unknown, kept for a retry of the same form.
    struct EssaiEnLigne {
        QString formulaire, numero;
        std::shared_ptr<CleHorloge> cle;
    };
    EssaiEnLigne _essaiEnAttente;

signals:
    void message(const QString& texte, const QColor& fond);
    void redessiner();
    void recuDemande(const QVariantMap& transaction);

private:
    QCoro::Task<> enregistrerLocal(double montant);
    void afficher(const QString& texte, const QColor& fond);
    void mettreAJourChamps();
};

// The uploads of savings operations, one at a time across the process, within the table's turn
// of the uploads: a second upload waits for the first to end, so two uploads of the same rows
// never reach the server out of order, and a row the first sent and marked is not sent again.
namespace envoi_operations {
// Sends the rows waiting to go up (upload flag 'no') that the condition selects from `operations`
// (SQL without "WHERE"), giving the number sent; throws ErreurEpargne with the reason.
QCoro::Task<int> envoyer(QString condition, QVariantList arguments);
constexpr int delaiMs = 10000;
}

// Downloaded operations merged into the local table in one transaction: a known key (for the
// merchant, any branch) takes the received status, an unknown one is added with a local id.
struct FusionOperations {
    int nouvelles = 0, modifiees = 0, inchangees = 0;
};
FusionOperations fusionnerOperations(DatabaseService& db, const Lignes& recues, const QString& idm, const QString& suc);

// Account numbers: the currency digit, the time (yyyyMMddHHmmss) and two random digits.
QString numeroCompteEpargne(const QString& devise);
}
