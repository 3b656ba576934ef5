#pragma once
#include "change/feuille_mouvement_caisse.h"
#include "change/mouvements_caisse.h"
#include "components/ecran_module.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QJsonValue>
#include <QPointer>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QFrame;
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
    QCoro::Task<> _choisirSuccursale(QPointer<FeuilleMouvementCaisse> f);
    ChampsFormulaire champsSoldes() const;
    // The cashier whose balances are shown; empty for an administrator (all of them).
    QString caissierVu() const;
    void erreurChargement(const QString& texte);

    bool _enLigne = false;
    bool _conditionne = false;
    QString _idm, _idsuc, _role, _nom, _email, _nomSuccursale;
    bool _chargement = true;
    QList<QVariantMap> _soldes;

    QStackedWidget* _pages = nullptr;
    QVBoxLayout* _cartes = nullptr;
    QFrame* _barreErreur = nullptr;
    QLabel* _texteErreur = nullptr;
    QTimer* _minuterieErreur = nullptr;
    QPointer<FeuilleMouvementCaisse> _feuille;
};
}
