#pragma once
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace zolt {

class Transaction;

// The edit-product form: one product of the current branch, its prices carried to the other
// branches on request, its name always, and a barcode change applied on the server first, then
// through the local journal, sales and product rows.
class ModifierProduitScreen : public QWidget {
    Q_OBJECT
public:
    explicit ModifierProduitScreen(const QVariantMap& produit, QWidget* parent = nullptr);

    QCoro::Task<> _loadSettingsAndData();
    QCoro::Task<> _loadLists();
    QCoro::Task<> _loadNbSuccursales();
    QCoro::Task<> _rafraichirStockReel();
    QCoro::Task<QJsonObject> _callApi(QString action, QList<QPair<QString, QString>> champs);
    void _updatePrixGros();
    // The choice sheet of a read-only field, with a search; the units sheet (base unit and its
    // container, or the container alone).
    void _showCategoryModal(const QString& colonne);
    void _showUniteMesureModal(bool modeBase);
    QCoro::Task<> _composerCoutRevient();
    QCoro::Task<> _modifierProduit();
    QCoro::Task<std::optional<bool>> _demanderPorteePrix();
    QCoro::Task<> _changerBarcodeServeur(QString ancien, QString nouveau);
    // Rewrites the old barcode in the journal, the sales and the other rows of the merchant,
    // inside the caller's transaction; the upload flags stay as they are.
    void _cascadeBarcodeLocal(Transaction& t, const QString& ancien, const QString& nouveau);

    // Tests.
    bool charge() const { return !_chargement; }
    bool enregistrement() const { return _enregistrement; }
    bool stockRafraichi() const { return _stockRafraichi; }
    int nbSuccursales() const { return _nbSuccursales; }
    bool enLigne() const { return _internetOnly == QLatin1String("oui"); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void construire();
    QLineEdit* champ(const QString& colonne, const QString& libelle, const QString& texte, bool lectureSeule = false);
    QLineEdit* choix(const QString& colonne, const QString& libelle, const QString& texte);
    void remplirChoix(QLineEdit* c, const QStringList& entrees);
    void option(QWidget* champ, bool visible);
    void finEnregistrement(const QString& erreur);
    QString texteChoix(const QString& colonne) const;
    bool opt(const QString& cle) const { return _options.value(cle) == QLatin1String("oui"); }

    QVariantMap _produit;
    QString _internetOnly = QStringLiteral("non");
    QString _idm, _idSuc;
    QHash<QString, QString> _options;
    bool _chargement = true, _enregistrement = false, _stockRafraichi = false;
    int _nbSuccursales = 1;
    QStringList _categories, _fournisseurs, _emplacements;
    QList<QVariantMap> _unites;

    QHash<QString, QLineEdit*> _champs;
    QHash<QString, QLineEdit*> _choix;
    QHash<QString, QStringList> _entrees;
    QFormLayout* _formulaire = nullptr;
    QLabel* _requisPv = nullptr;
    QPushButton* _modifier = nullptr;
    QStackedLayout* _pile = nullptr;
    QWidget *_chargementVue = nullptr, *_vueFormulaire = nullptr, *_voile = nullptr;
};
}
