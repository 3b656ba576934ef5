#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

// The data side of the branches screen: the merchant's branches from the server (online mode)
// or from the local mirror `succursal`, their creation and edition on the server, the switch of
// the current branch, and the copy of one branch's products into another. No widget here: the
// screen listens to `change` and `message`.
class SuccursalPageState : public QObject {
    Q_OBJECT
public:
    static constexpr const char* script = "/zolt/mob/api_succursal.php";

    explicit SuccursalPageState(QObject* parent = nullptr);

    // The sectors a branch may take, in the order the branch form shows them.
    static const QStringList& secteurs();

    QList<QVariantMap> succursales;   // all branches
    QList<QVariantMap> filtrees;      // those matching the search text
    QString recherche;
    bool busy = false;
    bool copyBusy = false;
    QString idsucCourant;
    QString idm;
    QString mode = QStringLiteral("non");

    bool enLigne() const { return mode == QLatin1String("oui"); }

    // Cleaning and loading, started together when the screen opens.
    void initState();
    QCoro::Task<> _initializeData();
    void _loadSettings();
    void _loadUserInfo();
    QCoro::Task<> _cleanInvalidSuccursals();
    QCoro::Task<> _loadSuccursals();
    QCoro::Task<> synchroniserCategories();

    void setRecherche(const QString& texte);
    void _filterSuccursals();

    QCoro::Task<> _addSuccursal(QString nom, QString secteur);
    QCoro::Task<> _updateSuccursal(QString id, QString nom, QString secteur);
    // "Confirmer" of the switch dialog: the three preferences and the screen's current branch.
    void basculer(const QVariantMap& succursale);
    QCoro::Task<> _copyProductsBetweenSuccursals(QString source, QString cible);

    // Row key of the copy of a product into a branch. A product with a barcode gets the shared
    // copy key (cleCopieProduit: "CP", barcode, branch, seconds, four random characters); one without a barcode gets a key
    // made from its own key, so that copies of different products never share a key and a second
    // copy of the same product is recognised.
    static QString cleCopie(const QVariantMap& produit, const QString& cible, qint64 secondes);
    static bool aUnCodeBarre(const QVariantMap& produit);

signals:
    void change();
    void message(const QString& texte);

private:
    void toast(const QString& t) { emit message(t); }
    void setBusy(bool b);
    // Keeps one row of `succursal` per (id_suc, idm): updates it, or inserts it when absent.
    static void mirroir(const QString& idSuc, const QVariant& nom, const QVariant& secteur, const QString& idm);
};
}
