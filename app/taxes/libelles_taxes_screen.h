#pragma once
#include "taxes/gestion_taxes.h"
#include <QStringList>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace zolt {

// The merchant's tax items, each with its service and fixed amount, where taxes are collected:
// each tile's "Payer" opens the payment sheet. An administrator also creates, changes and
// deletes items and copies them to and from the server.
class LibellesTaxesScreen : public GestionTaxes {
    Q_OBJECT
public:
    explicit LibellesTaxesScreen(QWidget* parent = nullptr);

    // The key under which a payment confirmed by mobile money waits to be stored again.
    static constexpr const char* clePaiementEnAttente = "taxes_paiement_en_attente";

    QCoro::Task<> _loadAll();
    void _showLibelleModal(const std::optional<QVariantMap>& item = std::nullopt);
    QCoro::Task<> _save();
    void _showPaymentSheet(const QVariantMap& item);
    QCoro::Task<QList<QVariantMap>> _searchContribuable(QString texte);
    // Records one payment of the sheet's item; does nothing while another is being recorded.
    QCoro::Task<> _processPayment();
    // Sends again, with its own key, the payment confirmed by mobile money that was not stored.
    QCoro::Task<> _reessayer();

    const QStringList& modes() const { return _modes; }
    const QStringList& devises() const { return _devises; }
    const QList<QVariantMap>& services() const { return _services; }
    int colonnes() const { return _colonnes; }
    bool enregistrementEnCours() const { return _enregistrement; }
    std::optional<QVariantMap> paiementEnAttente() const;

    // The payment record of one item, as stored, posted and printed.
    static QVariantMap enregistrement(const QVariantMap& item, const taxes::Session& s, const QString& mode, const QString& cle, const QString& code,
                                      const QString& nom, const QString& tel);

protected:
    QString texteLigne(const QVariantMap& ligne) const override;
    QString iconeLigne(const QVariantMap&) const override { return QStringLiteral("label"); }
    bool correspond(const QVariantMap& ligne, const QString& recherche) const override;
    void ouvrirFeuille(const std::optional<QVariantMap>& ligne) override { _showLibelleModal(ligne); }
    void afficherLignes() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QCoro::Task<> _loadServices();
    QCoro::Task<> _loadPaymentModes();
    void _loadDevises();
    QWidget* tuile(const QVariantMap& item);
    void placerTuiles();
    void montrerEnAttente();
    // Stores the record (the server or the local table); throws on failure.
    static QCoro::Task<> stocker(QVariantMap record, bool enLigne);
    void ouvrirRecu(const QVariantMap& record);
    QCoro::Task<> proposer(QString texte);

    QStringList _modes{QStringLiteral("Cash")};
    QStringList _devises{QStringLiteral("FC"), QStringLiteral("USD")};
    QList<QVariantMap> _services;
    bool _enregistrement = false;   // the screen's recording of a payment runs
    int _colonnes = 2;
    QList<QWidget*> _tuiles;

    QScrollArea* _defilement = nullptr;
    QWidget* _grille = nullptr;
    QGridLayout* _grilleLayout = nullptr;
    QFrame* _enAttente = nullptr;
    QLabel* _texteEnAttente = nullptr;

    // The item sheet.
    std::optional<QString> _cleEditee;
    std::optional<QString> _serviceChoisi;
    QString _deviseChoisie = QStringLiteral("FC");
    QPointer<QComboBox> _choixService, _choixDevise;
    QPointer<QLineEdit> _champLibelle, _champMontant;

    // The payment sheet.
    QVariantMap _itemPaye;
    QString _modeChoisi;
    QString _codeChoisi, _nomChoisi, _telChoisi;
    bool _feuilleOccupee = false;
    QPointer<FeuilleBas> _feuillePaiement;
    QPointer<QListWidget> _propositions;
    QPointer<QLabel> _choisi;
    QPointer<QPushButton> _boutonPayer;
    int _demandeProposition = 0;
};
}
