#pragma once
#include "abonnes/registre_abonnes.h"
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace zolt {

class FeuilleBas;
class ModeleAbonnes;

// The subscribers screen of the subscription sector: the register (its data in RegistreAbonnes),
// searched and filtered by zone, with the subscriber form, the detail sheet and deletion.
class AbonnesServiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit AbonnesServiceScreen(QWidget* parent = nullptr);

    RegistreAbonnes& registre() { return _r; }
    bool chargement() const { return _chargement; }
    bool pret() const { return _pret; }

    QCoro::Task<> _init();
    QCoro::Task<> _fetchData();
    FeuilleBas* _choisirZone(bool automatique = false);
    QDialog* _showAbonneForm(const QVariantMap& abonne = {});
    void _confirmDelete(const QVariantMap& abonne);
    QDialog* _showDetail(const QVariantMap& abonne);
    void _snack(const QString& texte, const QColor& fond);

    // Prestations: the sheet (code typed by the subscriber), the card path, the history.
    QDialog* _showPrestationSheet(const QVariantMap& abonne);
    QDialog* _saisirCodeAbonne();
    QCoro::Task<> _scanPrestation(QString code);
    QCoro::Task<> _enregistrerPrestationDirecte(QVariantMap abonne);
    QDialog* _showHistorique(const QVariantMap& abonne);

    // Payments: the payer (cash or mobile money), the bill of unpaid prestations, the payments sheet.
    QCoro::Task<QDialog*> _showPayer(QVariantMap abonne);
    QCoro::Task<> _genererFacture(QVariantMap abonne);
    QDialog* _showPaiements(const QVariantMap& abonne = {});

    // The spreadsheet import and its model; the cards of the shown subscribers.
    QCoro::Task<> _downloadTemplate();
    QCoro::Task<> _showExcelImport();
    QCoro::Task<std::optional<QString>> _pickZoneImport();
    // The preview's lines, numbered, and their counts, made in a worker from the rows and the
    // live subscribers.
    struct ApercuImport {
        QStringList lignes;
        QList<bool> dejaEnregistrees;
        int prestations = 0, doublons = 0;
    };
    static QCoro::Task<ApercuImport> _apercuImport(QList<QVariantMap> lignes, QList<AbonneRegistre> abonnes);
    FeuilleBas* _showExcelPreview(QList<QVariantMap> lignes, QString nomSuccursale, QString idSuc, bool enTete, ApercuImport apercu);
    void _genererCartes();

    // The exchange with the server, for a period the user picks.
    QCoro::Task<> _importWithRange();
    QCoro::Task<> _exportWithRange();

private:
    void montrer();
    void ouvrirCartes(const QVariantMap& courant, const QList<QVariantMap>& titulaires);
    // The card menu of one subscriber, in the register's order.
    QMenu* menuAbonne(const QVariantMap& a);
    void resizeEvent(QResizeEvent* e) override;
    QVariantMap choisi() const;
    QCoro::Task<> ecrire(QVariantMap abonne, QVariantMap valeurs);
    QCoro::Task<> supprimer(QVariantMap abonne);
    QCoro::Task<bool> enregistrerPrestation(QVariantMap abonne, QString date, QString devise, QString observation, double montant, QString succes);
    void ouvrirRecu(const QVariantMap& abonne, const QList<QVariantMap>& lignes, const QString& numero,
                    const QString& titre = QStringLiteral("REÇU DE PRESTATIONS"), const QString& mode = {});
    QCoro::Task<> payer(QVariantMap abonne, QList<QVariantMap> prestations, QList<QPair<QString, double>> montants, QString mode);
    QCoro::Task<> payerMobile(QVariantMap abonne, QList<QVariantMap> prestations, QString devise, double montant, QString mode);

    RegistreAbonnes _r;
    bool _chargement = false;
    bool _pret = false;
    QLabel* _compte = nullptr;
    QLineEdit* _recherche = nullptr;
    QPushButton* _zone = nullptr;
    QProgressBar* _progres = nullptr;
    QStackedWidget* _pages = nullptr;
    ModeleAbonnes* _modele = nullptr;
    QTableView* _vue = nullptr;
    QPushButton* _modifier = nullptr;
    QPushButton* _supprimer = nullptr;
    QPushButton* _detail = nullptr;
    QPushButton* _prestation = nullptr;
    QPushButton* _historique = nullptr;
    QPushButton* _payer = nullptr;
    QPushButton* _facture = nullptr;
    QPushButton* _actions = nullptr;
    QList<QPushButton*> _boutonsLarges;
};
}
