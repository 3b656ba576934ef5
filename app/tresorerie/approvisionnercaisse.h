#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "tresorerie/caisse_store.h"
#include <QPointer>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QStringListModel;
class QToolButton;

namespace zolt {

namespace carte { struct Pages; }

// The add form "Nouvelle Entrée" of the cash top-up screen: it holds the entries; the screen
// checks and records them when "Enregistrer" is pressed (signal enregistrer).
class FormulaireEntree : public FeuilleBas {
    Q_OBJECT
public:
    FormulaireEntree(QWidget* ecran, const tresorerie::Contexte& contexte, const QStringList& modes, const QString& modeParDefaut,
                     const QStringList& libelles);

    QString numero() const;
    QString date() const;
    QString montant() const;
    QString devise() const;
    QString modePaiement() const;
    QString categorie() const;
    bool factureDemandee() const;
    QString numeroFacture() const;
    QString client() const;
    QString libelle() const;
    void setEnregistrement(bool enCours);

signals:
    void enregistrer();

protected:
    // A form of at most 760 px, centred at the bottom: a wide window keeps the screen around it.
    void placerPanneau(const QSize& fenetre) override;

private:
    QCoro::Task<> proposer(QLineEdit* champ, QStringListModel* modele, QString colonne);

    tresorerie::Contexte _ctx;
    QLineEdit* _numero = nullptr;
    QDateEdit* _date = nullptr;
    QLineEdit* _montant = nullptr;
    QComboBox* _devise = nullptr;
    QComboBox* _mode = nullptr;
    QComboBox* _categorie = nullptr;
    QLabel* _libFacture = nullptr;
    QLineEdit* _facture = nullptr;
    QLineEdit* _client = nullptr;
    QLineEdit* _libelle = nullptr;
    QPushButton* _enregistrer = nullptr;
};

// "Entrées Trésorerie": the branch's cash entries, searched, added with their voucher, printed
// again and deleted; the menu reaches the synchronisation, the entries report and the opening
// balances. Local tables, or the server in online-only mode.
class ApprovisionCaissePage : public EcranModule {
    Q_OBJECT
public:
    explicit ApprovisionCaissePage(QWidget* parent = nullptr);
    ~ApprovisionCaissePage() override;

    bool chargement() const { return _chargement; }
    bool ouvert() const { return _ouvert; }
    bool envoiEnCours() const { return _envois > 0; }
    const QList<QVariantMap>& entrees() const { return _entrees; }
    QList<QVariantMap> entreesAffichees() const;
    QStringList modesPaiement() const { return _modes; }
    QString modeParDefaut() const { return _modeParDefaut; }
    FormulaireEntree* formulaire() const { return _formulaire; }

    QCoro::Task<> _fetchApprovisionnements();
    void _filterApprovisionnements(const QString& texte);
    QCoro::Task<> _showAddApprovisionBottomSheet();
    QCoro::Task<> _confirmDeleteApprovisionnement(QVariantMap entree);
    QCoro::Task<> _printBonEntree(QVariantMap entree);
    QCoro::Task<> _openApprovisionnementReport(QDate debut, QDate fin);
    // The voucher number the form offers: the local time, then four random characters.
    static QString generateIU();
    // The entry the form's fields make (the amount 0 when it does not read).
    QVariantMap entreeDuFormulaire() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> _initialize();
    QCoro::Task<> _enregistrer();
    QCoro::Task<> _envois2(QDate jour);
    QCoro::Task<> _rapport();
    void _afficher();
    QVariantMap _choisie() const;

    tresorerie::Contexte _ctx;
    QList<QVariantMap> _entrees, _affichees;
    QString _recherche;
    bool _chargement = true;
    bool _ouvert = false;
    bool _enregistrement = false;
    int _envois = 0;
    QStringList _modes{QStringLiteral("Cash")};
    QString _modeParDefaut = QStringLiteral("Cash");

    QLineEdit* _champRecherche = nullptr;
    QStandardItemModel* _modele = nullptr;
    std::shared_ptr<carte::Pages> _pages;
    QPushButton* _supprimer = nullptr;
    QPushButton* _imprimer = nullptr;
    QToolButton* _ajouter = nullptr;
    QMenu* _menu = nullptr;
    QPointer<FormulaireEntree> _formulaire;
};
}
