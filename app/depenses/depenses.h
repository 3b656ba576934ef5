#pragma once
#include "components/ecran_module.h"
#include "depenses/depenses_donnees.h"
#include "depenses/formulaire_depense.h"
#include "depenses/liste_depenses.h"
#include <QDate>
#include <QMap>
#include <optional>
#include <QPointer>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QButtonGroup;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QToolButton;

namespace zolt {

namespace carte { struct Pages; struct Contenu; }
namespace depenses {
// The card of one expense in the lists of both expense screens.
carte::Contenu carteDepense(const Depense& depense, bool avecTypeEtMode);
carte::Contenu carteDepense(const QVariantMap& ligne, bool avecTypeEtMode);
}

// The expenses ledger that every sector shares: the live expenses of a period, newest first,
// searched, filtered by period and (administrators) by branch; cancels, prints exit vouchers
// and records expenses through its form. Local table, or the server in online-only mode.
class DepensesScreen : public EcranModule {
    Q_OBJECT
public:
    explicit DepensesScreen(QWidget* parent = nullptr);
    ~DepensesScreen() override;

    // The rows listed, by column name.
    QList<QVariantMap> lignes() const;
    bool chargement() const { return _chargement; }
    bool envoiEnCours() const { return _envois > 0; }
    QDate debut() const { return _depStart; }
    QDate fin() const { return _depEnd; }
    QString cleRapide() const { return _cleRapide; }
    QString succursaleChoisie() const { return _idSucChoisie; }
    QStringList modesPaiement() const { return _modesPaiement; }
    FormulaireDepense* formulaire() const { return _formulaire; }
    // Completes when the opening sequence has ended (the first load may still run).
    bool ouvert() const { return _ouvert; }

    QCoro::Task<> fetchDepenses();
    void _applyDepQuick(const QString& cle);
    void showAddDepenseBottomSheet();
    QCoro::Task<bool> _saveDepense(QVariantMap ligne);
    QCoro::Task<> envoiDepenses();
    QCoro::Task<> changeDepenseStatus(QVariant id);
    QCoro::Task<> _printBonDeSortie(QVariantMap ligne);
    // The report's period dialog: {"startDate", "endDate"}, or nothing when cancelled.
    QCoro::Task<std::optional<QMap<QString, QDate>>> _selectDateRange();
    QCoro::Task<> _openDepensesReport(QDate debut, QDate fin);
    // The expense row the form's entries make.
    QVariantMap ligneDuFormulaire(double montant) const;

private:
    QCoro::Task<> _initApp();
    QCoro::Task<> _pickDepRange();
    QCoro::Task<> _chooseSuccursale();
    QCoro::Task<> _enregistrerFormulaire();
    QCoro::Task<> _supprimerChoisie(bool balayage);
    QCoro::Task<std::optional<QString>> _choisirCategorie(QWidget* parent);
    QCoro::Task<std::optional<QVariantMap>> _choisirTravailleur(QWidget* parent);
    void _afficher();
    void _majTitre();
    void _majPeriode();
    void ouvrirEcran(const QString& nom, const QVariantMap& arguments = {});
    void resizeEvent(QResizeEvent* e) override;
    void _construireMenu();
    QCoro::Task<> _rapport();

    depenses::Contexte _ctx;
    QList<depenses::Depense> _lignes;
    bool _chargement = true;
    QString _recherche;
    int _envois = 0;
    bool _enregistrement = false;
    bool _ouvert = false;
    QString _idSucChoisie, _nomSucChoisie;
    QDate _depStart, _depEnd;
    QString _cleRapide = QStringLiteral("month");
    QStringList _modesPaiement{QStringLiteral("Cash")};
    QString _categorie;   // the form's category, kept between openings
    quint64 _generation = 0;

    QPushButton* _periode = nullptr;
    QButtonGroup* _chips = nullptr;
    ListeDepenses _liste;
    QMenu* _menu = nullptr;
    QPointer<FormulaireDepense> _formulaire;
};
}
