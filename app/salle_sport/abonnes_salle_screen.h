#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "salle_sport/abonnes_salle_service.h"
#include "salle_sport/paiements_salle.h"
#include <QPointer>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace zolt {
class ListeAdaptative;
class FeuilleHistoriqueSalle;
class FeuillePaiementSalle;

// The member form: a bottom sheet for a new member or one being edited.
class FeuilleAbonne : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleAbonne(QWidget* ecran, const QVariantMap& abonne, const QString& deviseParDefaut);
    // The values to write, or nothing (with the message) when the name is missing.
    std::optional<QVariantMap> valeurs(QString* message) const;
    QPushButton* valider() const { return _valider; }

private:
    QLineEdit *_nom, *_tel, *_adresse, *_precision, *_acces, *_coachingMontant;
    QComboBox *_sexe, *_devise, *_profession;
    QCheckBox* _coaching;
    QLabel *_lPrecision, *_lCoachingMontant;
    QPushButton* _valider;
};

// The gym's members: search, the state of each one's subscriptions, add, edit and delete; a
// table from 900 pixels wide, cards below.
class AbonnesSalleScreen : public EcranModule {
    Q_OBJECT
public:
    explicit AbonnesSalleScreen(bool coachingSeulement = false, QWidget* parent = nullptr);

    QCoro::Task<> _fetch();
    QCoro::Task<> _loadEcheances();
    void _applyFilter();
    FeuilleAbonne* _showAbonneForm(const QVariantMap& abonne = {});
    QCoro::Task<> _saveAbonne(QVariantMap valeurs, QString iu);
    QCoro::Task<> _deleteAbonne(QVariantMap abonne);
    void _onAbonneAction(const QString& action, const QVariantMap& abonne);
    static std::optional<int> _daysLeft(const QString& echeance);

    FeuillePaiementSalle* _showPaiement(const QVariantMap& abonne);
    QCoro::Task<bool> _persistPaiement(salle::Paiement p);
    // Collects a mobile-money payment first when its mode asks for it, then records it.
    QCoro::Task<> _encaisser(salle::Paiement p);
    FeuilleHistoriqueSalle* _showHistory(const QVariantMap& abonne);
    QCoro::Task<> _deletePaiement(QVariantMap paiement, QPointer<FeuilleHistoriqueSalle> feuille, QVariantMap abonne);
    void _reimprimer(const QVariantMap& paiement, const QVariantMap& abonne);
    bool _isAdmin() const;

    // The member's QR and its sheet; the three member lists.
    QDialog* _showQr(const QVariantMap& abonne);
    QCoro::Task<> _shareQrPdf(QString valeur, QString nom);
    FeuilleBas* _chooseReport();
    QCoro::Task<> _generateReport(QString genre);
    // The chip texts of a member ("Salle : J-3", ...), in their order.
    QStringList puces(const QVariantMap& abonne) const;

    // The members shown, as rows by column name.
    QVariantList affiches() const;
    bool chargement() const { return _chargement; }
    ListeAdaptative* liste() const { return _liste; }
    QLineEdit* recherche() const { return _recherche; }
    // The member menu's entries for this member.
    static QStringList entreesMenu(const QVariantMap& abonne);

protected:
    void resizeEvent(QResizeEvent* e) override;
    // A tap on a member's card opens the payment dialog.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void afficher();
    void placerAjouter();
    QWidget* puce(const QString& libelle, std::optional<int> jours, QWidget* parent) const;
    QWidget* boutonMenu(const QVariantMap& abonne, QWidget* parent);
    QWidget* actionsLigne(const QVariantMap& abonne, QWidget* parent);
    void dire(const QString& m, const QColor& couleur);

    bool _coachingSeulement;
    salle::ContexteSalle _ctx;
    QString _devise;
    QList<salle::AbonneSalle> _charges, _affiches;
    salle::EcheancesResume _echeances;
    bool _chargement = false;
    QLineEdit* _recherche;
    QProgressBar* _progres;
    QStackedWidget* _pile;
    QLabel* _vide;
    ListeAdaptative* _liste;
    QPushButton* _ajouter;
};
}
