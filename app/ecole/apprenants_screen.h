#pragma once
#include "components/ecran_module.h"
#include "ecole/rapport_ecole.h"
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace zolt {

class EcoleDataService;
class InscriptionEcoleService;
struct LigneDetailFrais;
class SectionOptionClasseSelector;

// The learners of the branch, page by page: searched as the user types, filtered by section,
// option and class, shown as a table (wide) or cards (narrow); the start of adding, editing,
// deleting and the learner's card. The role "PRESENCE_CARTE" sees cards only.
class ApprenantsScreen : public EcranModule {
    Q_OBJECT
public:
    explicit ApprenantsScreen(QWidget* parent = nullptr);
    ~ApprenantsScreen() override;

    static constexpr int taillePage = 30;
    static constexpr int largeurTableau = 820;

    QCoro::Task<> refreshData();
    QCoro::Task<> _loadMore();
    void _onSearchChanged(const QString& texte);
    // The card screen of one learner (the row menu's "Carte").
    void ouvrirCarte(const QVariantMap& ligne);

    // The learner form, empty or on a learner row.
    void showApprenantDialog(const std::optional<QVariantMap>& apprenant = std::nullopt);
    // Local save of the form's record (an update when it carries the row's `id`).
    QCoro::Task<> addOrUpdateApprenant(QVariantMap record, bool isUpdate);
    // Online save of the form's record; true when the learner and his enrolment are stored.
    QCoro::Task<bool> enregistrerEnLigne(QVariantMap record, bool edition);
    QCoro::Task<> envoiApprenants1(QString matricule);
    void _confirmDeleteApprenant(const QVariantMap& ligne);
    QCoro::Task<> deleteApprenant(qint64 id, QString matricule);
    // The school fee payment sheet of one learner.
    void showPaymentDialog(const QVariantMap& apprenant);
    QCoro::Task<> _loadPaymentModes();
    static bool _isMobileMoneyMode(const QString& mode);
    const QStringList& modesPaiement() const { return _modes; }
    // What the sheet hands to the save.
    struct Paiement {
        QString annee, codeFrais, libelle, montant, devise, date, payePar, telephone, mode;
    };
    // Validates and records one payment (or hands it to mobile money); true when the sheet may
    // close. Its messages are shown here.
    QCoro::Task<bool> enregistrerPaiement(QVariantMap apprenant, Paiement p);
    // "Information" and one "OK": returns at once.
    void showMyModal(const QString& message);
    // A new matricule: the 12 digits yyMMddHHmmss of the first second no live learner of the
    // branch holds.
    static QString _genMatricule();

    // Reports. Each opens the waiting dialog, then hands its document to the PDF options.
    QCoro::Task<> _printHistoriquePaiement(Lignes paiements, QVariantMap apprenant);
    void showRecouvrerAutreDialog();
    QCoro::Task<> _openRecouvrementReport(QString option, QString section, QString classe, QString selection, QString codeFrais, QString annee);
    // The rows of a collection list: learners whose due (`tot_frais`) and paid (`paye`) pass the
    // criterion or the minimum amount, numbered, with due, paid, balance and currency.
    static QList<QStringList> lignesRecouvrement(const Lignes& apprenants, const QString& selection, const QString& codeFrais,
                                                 const QString& deviseFrais, const QString& deviseUtilisateur);
    void showListeDialog();
    QCoro::Task<> _openListeReport(QString option, QString section, QString classe);
    // Every local photo to the server (true) or every server photo to this device (false), under a
    // progress dialog, with one closing message.
    QCoro::Task<> _syncImagesApprenants(bool exporter);
    // The learner's fees of a school year, fee by fee, in a sheet that prints them.
    QCoro::Task<> _showDetailBottomSheet(QVariantMap apprenant);
    QCoro::Task<> _printFraisDetails(QList<LigneDetailFrais> lignes, QVariantMap apprenant, QString annee, std::optional<QString> classe,
                                     std::optional<QString> option, std::optional<QString> section);
    // The learners new to the school in a school year.
    QCoro::Task<> showNouveauxInscritsDialog();
    QCoro::Task<> _openNouveauxInscritsReport(QString codeAnnee, QString nomAnnee, QString classe, QString option, QString section);

    // Tests.
    const QByteArray& dernierPdf() const { return _dernierPdf; }
    const QString& dernierPrefixe() const { return _dernierPrefixe; }
    int rapportsEnCours() const { return _rapports; }
    const Lignes& lignes() const { return _lignes; }
    bool chargement() const { return _chargement || _pageEnCours; }
    bool plusDePages() const { return _plus; }
    bool cartesSeules() const { return _role == QLatin1String("PRESENCE_CARTE"); }
    bool tableauAffiche() const;
    int envoisEnCours() const { return _envois; }
    QStringList ecolesDeProvenance() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> demarrer();
    void checkAndCreateProduitsTable();
    void redessiner();
    void construireMenu();
    void construireFiltres();
    QVariantMap ligneChoisie() const;
    void menuLigne(const QVariantMap& ligne, const QPoint& global);
    // Pushes the card screen; the list is read again when it closes.
    void pousserEcranCartes(const QVariantMap& arguments);
    QCoro::Task<> imprimerCartes();
    // A report starts: counted, its waiting dialog open, the company and the print time read.
    struct DebutRapport {
        QPointer<QDialog> chargeur;
        EnteteRapportEcole entete;
        QString date;
    };
    DebutRapport debutRapport();
    QCoro::Task<> livrerRapport(QPointer<QDialog> chargeur, QByteArray pdf, QString prefixe);
    void echecRapport(QPointer<QDialog> chargeur, const QString& texte);
    QCoro::Task<> choisirAnneeRapport(QPointer<QDialog> d, QPointer<QLineEdit> champ, QString nom);

    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    std::unique_ptr<InscriptionEcoleService> _inscriptions;
    Lignes _lignes;
    QString _recherche, _role;
    std::optional<QString> _section, _option, _classe;
    int _page = 0;
    bool _plus = true, _pageEnCours = false, _chargement = false;
    quint64 _generation = 0;   // a refresh starts a new generation; older pages are dropped
    int _envois = 0;
    int _rapports = 0;
    QByteArray _dernierPdf;
    QString _dernierPrefixe;
    QTimer _minuterie;
    QStringList _modes{QStringLiteral("Cash")};

    QLineEdit* _champRecherche;
    QToolButton* _filtre;
    QToolButton* _menu;
    QWidget* _panneauFiltres;
    QVBoxLayout* _placeSelecteur;
    QPointer<SectionOptionClasseSelector> _selecteur;
    QPushButton* _reinitialiser;
    QProgressBar* _progres;
    QStackedWidget* _pages;
    QStandardItemModel* _modeleTableau;
    QStandardItemModel* _modeleCartes;
    QTableView* _tableau;
    QListView* _cartes;
    QPushButton* _boutonModifier;
    QPushButton* _boutonSupprimer;
    QPushButton* _boutonCarte;
    QPushButton* _boutonPayer;
    QPushButton* _boutonDetail;
};
}
