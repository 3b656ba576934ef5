#pragma once
#include "change/feuille_historique_caisse.h"
#include "change/feuille_mouvement_caisse.h"
#include "change/feuille_rapport_caisse.h"
#include "change/journal_caisse.h"
#include "change/mouvements_caisse.h"
#include "components/ecran_module.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QJsonValue>
#include <QDate>
#include <QPair>
#include <QPointer>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QAction;
class QFrame;
class QMenu;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace zolt {

// How much cash each cashier of the exchange desk holds per currency, from the cash ledger:
// the user's own balances and, for an administrator, every cashier's per branch.
class SoldeCaisseChangePage : public EcranModule {
    Q_OBJECT
public:
    explicit SoldeCaisseChangePage(QWidget* parent = nullptr);

    bool isAdmin() const { return _role == QStringLiteral("Admin"); }
    bool chargement() const { return _chargement; }
    const QList<QVariantMap>& soldes() const { return _soldes; }

    QCoro::Task<> _load();
    QCoro::Task<> _loadSoldes();

    // The hand-entered movements: each opens its sheet once its lists are loaded.
    QCoro::Task<> _openInitialForm();
    QCoro::Task<> _openDispatchForm();
    QCoro::Task<> _openRestitutionForm();
    // The sheet open now, if any.
    FeuilleMouvementCaisse* feuille() const { return _feuille; }

    // The history of hand-entered movements, reloaded at every change of its filters; an
    // administrator deletes from it. Finishes when the sheet closes.
    QCoro::Task<> _showHistorySheet();
    QCoro::Task<QList<QVariantMap>> _loadHistory(QString debut, QString fin, QString recherche);
    QCoro::Task<> _confirmDeleteOperation(QVariantMap ligne);
    FeuilleHistoriqueCaisse* feuilleHistorique() const { return _historique; }

    // The statement of a period: its settings sheet, then the PDF's options.
    QCoro::Task<> _openReportConfig();
    FeuilleRapportCaisse* feuilleRapport() const { return _rapport; }

    // The copy of a period with the server (local mode only).
    QCoro::Task<> _importerDonnees();
    QCoro::Task<> _exporterDonnees();

    QMenu* menu() const { return _menu; }
    // True while a history load, a deletion, a report or a copy started here still runs.
    bool travailEnCours() const { return _travaux > 0; }

    // Reads an answer of the ledger's script: the JSON value, or throws with a French message.
    static QJsonValue _decode(const ReponseApi& reponse);
    // The local balances per branch, cashier and currency of the merchant; one cashier's rows
    // only when one is named (empty: every cashier, as an administrator sees them).
    static Lignes soldesLocaux(const QString& idm, const QString& caissier);
    static double _toDouble(const QVariant& v);
    static QString _newIu();

private:
    void montrer();
    ContexteCaisse contexte() const;
    QWidget* rangeeActions(QWidget* parent);
    QPushButton* boutonAction(QWidget* parent, const QString& texte, const QString& nom, const QString& icone, const QString& couleur);
    void ouvrirFeuille(FeuilleMouvementCaisse* f);
    QCoro::Task<> _enregistrerFeuille(QPointer<FeuilleMouvementCaisse> f);
    QCoro::Task<> _ouvrirTransfert(FeuilleMouvementCaisse::Genre genre);
    template <typename Feuille>
    QCoro::Task<> _choisirSuccursale(QPointer<Feuille> f);
    ChampsFormulaire champsSoldes() const;
    // The cashier whose balances are shown; empty for an administrator (all of them).
    QString caissierVu() const;
    void erreurChargement(const QString& texte);
    QCoro::Task<> _rechargerHistorique();
    QCoro::Task<> _choisirPlageHistorique();
    QCoro::Task<> _enregistrerRapport(QPointer<FeuilleRapportCaisse> f);
    QCoro::Task<> _showPdfOptions(QByteArray pdf);
    QCoro::Task<std::optional<QPair<QDate, QDate>>> _pickPeriod(QString aide);
    // Who and where a statement covers, and how its header names them.
    struct ParametresRapportCaisse {
        QString caissier, idSuc, portee, libelleCaissier;
    };
    ParametresRapportCaisse parametresRapport(const FeuilleRapportCaisse* f) const;

    // Counts the work of a coroutine of this screen while it lives.
    struct Travail {
        QPointer<SoldeCaisseChangePage> ecran;
        explicit Travail(SoldeCaisseChangePage* e) : ecran(e) { ++e->_travaux; }
        ~Travail() { if (ecran) --ecran->_travaux; }
        Travail(const Travail&) = delete;
        Travail& operator=(const Travail&) = delete;
    };

    bool _enLigne = false;
    bool _conditionne = false;
    QString _idm, _idsuc, _role, _nom, _email, _nomSuccursale;
    bool _chargement = true;
    QList<QVariantMap> _soldes;

    QStackedWidget* _pages = nullptr;
    QVBoxLayout* _cartes = nullptr;
    QFrame* _barreErreur = nullptr;
    QLabel* _texteErreur = nullptr;
    QPointer<FeuilleMouvementCaisse> _feuille;
    QPointer<FeuilleHistoriqueCaisse> _historique;
    QPointer<FeuilleRapportCaisse> _rapport;
    QMenu* _menu = nullptr;
    QAction* _actionImporter = nullptr;
    QAction* _actionExporter = nullptr;
    int _generationHistorique = 0;
    int _travaux = 0;
};
}
