#pragma once
#include "components/feuille_bas.h"
#include "epargne_carte/outils_epargne_carte.h"
#include "services/sqlite_db.h"
#include <QColor>
#include <QDate>
#include <QDialog>
#include <optional>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zolt {

// The register of the branch's card-savings members: search, the member's cards and operations,
// the member form and the deletion, each under the user's rights.
class MembresEpargneCarteScreen : public QWidget {
    Q_OBJECT
public:
    explicit MembresEpargneCarteScreen(QWidget* parent = nullptr);

    QCoro::Task<> _init();
    QCoro::Task<> _fetch();
    void _showMembreForm(const QVariantMap& edit = {});
    QCoro::Task<> _confirmDelete(QVariantMap membre);
    // The entries of a member's menu, chosen by the rights when it opens.
    QStringList entreesMenu() const;
    QCoro::Task<> _showCartesOperation(QVariantMap membre);
    QCoro::Task<> _showOperation(QVariantMap membre, QVariantMap carte);
    void _showNouvelleCarte(const QVariantMap& membre);
    void _showHistorique();
    // The passbook of an active card as a PDF, then what to do with it.
    QCoro::Task<> _genCarnet(QVariantMap membre, QVariantMap carte);
    QCoro::Task<> _genCarnetArchive(QVariantMap carte);
    void _showCartesArchivees();
    // Asks for a period (the last 30 days by default); nothing when cancelled.
    QCoro::Task<std::optional<QPair<QDate, QDate>>> _pickPeriode();
    // The period reports, each under the right to see reports.
    void _showRapportsMenu();
    QStringList entreesRapports() const;
    QCoro::Task<> _rapportOperations(QString operation, QString titre);
    QCoro::Task<> _rapportSituation();
    QCoro::Task<> _rapportProfit();
    QCoro::Task<> _rapportAgent();
    bool _isAdmin() const { return role.toLower() == QLatin1String("admin"); }
    // Counts the screen busy and asks for the period, given as the service's "yyyy-MM-dd" texts
    // (both days included); the caller ends the busy count. Cancelled: not busy, nothing given.
    QCoro::Task<std::optional<QPair<QString, QString>>> periodeEnTexte();
    void _showSyncMenu();
    QCoro::Task<> _runSync(bool exporter);
    void _showLoader();
    void _closeLoader();
    bool synchronisationEnCours() const { return _synchro > 0; }
    // Opens the receipt of a sale, a deposit or a withdrawal over the screen.
    void _printRecu(const QVariantMap& recu);
    // The receipt data of a deposit or a withdrawal; `iu` is the operation's own key.
    QVariantMap donneesRecu(const QString& type, const QString& titre, const QVariantMap& membre, const QVariantMap& carte, const QString& date,
                            double montant, double solde, int cases, const QString& iu) const;
    QVariantMap dernierRecu() const { return _dernierRecu; }

    // For the sheets, documents and tests.
    const Lignes& membres() const { return _membres; }
    bool chargement() const { return _chargement > 0; }
    bool demarre() const { return _demarre; }
    QString entreprise, adresse, telephone, succursale, nomUtilisateur, role;
    QString devise = QStringLiteral("USD"), deviseCarte = QStringLiteral("USD");
    double prixCarte = 0;
    QByteArray logo;
    bool enLigneSeulement = false;

protected:
    void keyPressEvent(class QKeyEvent* e) override;
    void showEvent(class QShowEvent* e) override;

private:
    void afficher();
    void majDroits();
    QVariantMap choisi() const;
    void remplirMenu(QMenu* menu, const QVariantMap& membre);
    // Asks for the period, reads its operations (and expenses for the profit) and offers the PDF.
    QCoro::Task<> genererRapport(QString genre, QString titre, QString prefixe, QString agent = {});
    // The agent chosen in the list; empty when the dialog is dismissed.
    QCoro::Task<QString> choisirAgent(QStringList agents);
    // Closes the loader, then shows the failure in red or offers the document.
    QCoro::Task<> livrerPdf(QByteArray pdf, QString erreur, QString prefixe);
    QCoro::Task<> genererPdfCarte(QString iuCarte, QString prefixe, std::function<QByteArray(const Lignes&)> construire);

    Lignes _membres;
    QVariantMap _dernierRecu;
    QPointer<QDialog> _loader;
    int _synchro = 0;
    int _chargement = 0;
    bool _demarre = false;
    QLineEdit* _recherche;
    QProgressBar* _progres;
    QStackedWidget* _pile;
    QListWidget* _liste;
    QToolButton* _rapports;
    QToolButton* _sync;
    QToolButton* _menu;
    QPushButton* _ajouter;
    QToolButton* _actions;
};

// The member form: a new member, or the corrections of one.
class MembreEpargneCarteSheet : public FeuilleBas {
    Q_OBJECT
public:
    static const QStringList professions;
    MembreEpargneCarteSheet(MembresEpargneCarteScreen* ecran, QVariantMap edit);
    QCoro::Task<> enregistrer();
    bool occupe() const { return _occupe; }
    static int enCours() { return _enCours; }

private:
    void majProfession();
    void majOccupe(bool oui);
    QPointer<MembresEpargneCarteScreen> _ecran;
    QVariantMap _edit;
    bool _occupe = false;
    static inline int _enCours = 0;
    QLineEdit *_nom, *_prenom, *_tel, *_preciser, *_adresse, *_axe, *_parrain;
    QComboBox *_profession, *_civilite, *_etatCivil, *_relation;
    QLabel* _libPreciser;
    QPushButton* _bouton;
};
}
