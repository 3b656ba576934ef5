#pragma once
#include <QJsonArray>
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "services/api_http.h"
#include <QDate>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace zolt {

class Transaction;

// The exchange desk's working screen: the branch's currency pairs with their buy and sell rates,
// direction and applied rate (add, modify, search, delete), and the exchange operation a pair
// opens: computed while the amount is typed, checked against the cashier's cash, recorded with
// its two cash movements, and replaced by its receipt. Local tables or the server scripts in
// online-only mode.
class ChangeServicesPage : public EcranModule {
    Q_OBJECT
public:
    explicit ChangeServicesPage(QWidget* parent = nullptr);

    // The rate a pair applies: its buy rate unless its rate type is "vente".
    static double tauxApplique(const QVariantMap& paire);
    // The amount to give for R received: R × rate, or R ÷ rate for "diviser" (0 for a zero rate).
    static double _calculerMontantRemis(const QVariantMap& paire, double recu);
    // The profit in the currency given, signed: R×V − R×A ("multiplier"), R÷A − R÷V ("diviser"),
    // a zero-rate term counting 0; a sell rate below the buy rate gives a loss.
    static double _calculerProfit(const QVariantMap& paire, double recu);

    const QList<QVariantMap>& services() const { return _services; }
    const QList<QVariantMap>& affiches() const { return _filtres; }
    const QStringList& devises() const { return _devises; }
    bool chargement() const { return _chargement; }
    bool isAdmin() const { return _admin; }
    bool enregistrementEnCours() const { return _enregistrementOperation; }
    double montantARemettre() const { return _montantRemis; }
    double profit() const { return _profit; }
    FeuilleBas* feuilleOperation() const { return _feuilleOperation; }

    QCoro::Task<> _loadData();
    QCoro::Task<> _loadDevises();
    QCoro::Task<> _loadServices();
    void _showForm(const std::optional<QVariantMap>& service = std::nullopt);
    QCoro::Task<> _saveService();
    QCoro::Task<> _deleteService(int id);
    QCoro::Task<bool> _combinationExists(QString provenance, QString restituer, std::optional<int> idModifie);
    void _openOperationModal(const QVariantMap& paire);
    void updateCalcul();
    // The amount received as typed, 0 when it is no amount above 0 in the pair's source currency.
    double montantRecuSaisi() const;
    void _showClientDialog(double recu);
    QCoro::Task<> _saveOperation(QString client, QString telephone, double recu);

    // Recorded operations: history, report, and the copy to and from the server.
    QCoro::Task<QList<QVariantMap>> _loadOperations(std::optional<QDate> fin, std::optional<QDate> debut);
    QString _scopeIdSuc() const;
    static QVariantMap _coerceOperation(const QVariantMap& ligne);
    // The server's copy of the operations merged into the local table by their key, each written
    // as sent (not flagged for upload: it comes from there): a new one added, a known one takes
    // the server's columns unless it waits to go up here; rows without a key are skipped. The
    // rows added; `majs` counts the known ones.
    static int fusionnerImport(Transaction& t, const QString& idm, const QJsonArray& recues, int& majs);
    void _showHistoryBottomSheet();
    QCoro::Task<> _deleteOperation(int id);
    QCoro::Task<> _selectDateRangeForReport();
    QCoro::Task<> _generateChangeOperationsReport(QString debut, QString fin);
    QByteArray rapportOperations(const QList<QVariantMap>& operations, const QString& debut, const QString& fin) const;
    QCoro::Task<> _selectSyncRange(bool exporter);
    QCoro::Task<> _importOperations(QDate debut, QDate fin);
    QCoro::Task<> _exporterOperations(QDate debut, QDate fin);
    FeuilleBas* feuilleHistorique() const { return _feuilleHistorique; }
    const QList<QVariantMap>& historique() const { return _historique; }
    bool historiqueEnChargement() const { return _chargementHistorique; }

    static QCoro::Task<QJsonObject> _postProduits(ChampsFormulaire champs, int secondes = 15, bool unique = false);
    static QCoro::Task<QJsonObject> _postOperations(ChampsFormulaire champs, int secondes = 15, bool unique = false,
                                                    qint64 tailleMax = ApiHttp::tailleMaxParDefaut);

private:
    void _init();
    void _ensureColumnsExist();
    void _ensureOperationsColumnsExist();
    void _filterServices();
    void _resetForm();
    void setChargement(bool oui);
    void montrer();
    std::optional<QVariantMap> choisi() const;
    QCoro::Task<> validerFormulaire(QPointer<QPushButton> bouton, QString texte);

    bool _enLigne = false;
    QString _role;
    bool _admin = false;
    bool _chargement = true;
    QStringList _devises;
    QList<QVariantMap> _services;
    QList<QVariantMap> _filtres;
    QString _recherche;
    QTimer* _minuterieRecherche = nullptr;

    // The pair form's values; they outlive the sheet, so a refused save keeps them.
    QString _fProvenance, _fRestituer, _fOperation, _fTypeTaux, _fTauxAchat, _fTauxVente;
    std::optional<int> _fId;
    // The last save refused a rate that does not read: the sheet stays open for a correction.
    bool _tauxRefuse = false;
    bool _formEnregistrement = false;
    QPointer<FeuilleBas> _feuilleForm;

    // The open exchange operation.
    std::optional<QVariantMap> _paireChoisie;
    double _montantRemis = 0;
    double _profit = 0;
    bool _enregistrementOperation = false;
    QPointer<FeuilleBas> _feuilleOperation;
    QPointer<QLineEdit> _champMontant;
    QPointer<QLabel> _texteRemis;
    QPointer<QLabel> _texteProfit;

    // The history sheet's period and rows.
    QCoro::Task<> applyFilter();
    void montrerHistorique();
    QCoro::Task<std::optional<QPair<QDate, QDate>>> periode(QString nom, QString titre, QString bouton, QString manque, QColor couleur);
    QPointer<FeuilleBas> _feuilleHistorique;
    std::optional<QDate> _hDebut, _hFin;
    QList<QVariantMap> _historique;
    bool _chargementHistorique = false;

    QLineEdit* _champRecherche = nullptr;
    QStackedWidget* _pages = nullptr;
    QLabel* _vide = nullptr;
    QStandardItemModel* _modele = nullptr;
    QTableView* _vue = nullptr;
    QPushButton* _modifier = nullptr;
    QPushButton* _supprimer = nullptr;
    QPushButton* _operation = nullptr;
};
}
