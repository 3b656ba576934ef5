#pragma once
#include "hopital/hopital_commun.h"
#include "hopital/sejour_hopital.h"
#include "services/sqlite_db.h"
#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;

namespace zolt {

// The running figures of a hospital stay, read from the database.
struct FiguresSejour {
    int jours = 0;
    double hebergement = 0;
    double totalAPayer = 0;
    double totalPaye = 0;
    double solde = 0;
    QString devise;
    QString dateDebut;
    QString telephone;
    QString nom, prenom, dateNaissance, genre;
    Lignes elements;    // billed items of the open stay
    Lignes paiements;   // receipts of the stay
    bool complet = false;   // false when a row was missing or the start date unreadable
};

// The screen of one hospitalised patient in one bed: the stay's care lines with a search, the
// stay's figures and its invoice. Built with the bed's code, the room's code, the room's daily
// rate, the patient's key, the patient's name and the stay's key.
class Traitementpatient : public QWidget, public hopital::OccupationEnvois {
    Q_OBJECT
public:
    Traitementpatient(const QString& codeLit, const QString& codeChambre, double tarif, const QString& idPatient, const QString& nomPatient,
                      const QString& iuHospital, QWidget* parent = nullptr);

    // Reads the care lines of the running stay of this bed, and shows them.
    void _loadSoins();
    // Narrows the lines shown to the search text.
    void _filterSoins();
    // The stay's figures, read afresh from the database at each call.
    FiguresSejour infoPatient() const;
    static FiguresSejour figures(const QString& idPatient, const QString& iuHospital, double tarif, const QDateTime& maintenant);
    // Builds the stay's invoice and hands it to the printing layer.
    QCoro::Task<> _openSalesReportFacture();
    // The stay's invoice as a PDF.
    static QByteArray facture(const FiguresSejour& f, const QDateTime& maintenant);

    const Lignes& soins() const { return _soins; }
    const Lignes& soinsAffiches() const { return _affiches; }
    QString codeLit() const { return _codeLit; }
    QString codeChambre() const { return _codeChambre; }
    QString idPatient() const { return _idPatient; }
    QString iuHospital() const { return _iuHospital; }
    QMenu* menu() const { return _menu; }
    hopital::LitOccupe lit() const { return {_codeLit, _codeChambre, _idPatient, _nomPatient, _iuHospital, _tarif}; }

    // Replaces the add dialog's product suggestions by the branch's live products whose name or
    // category holds the typed text, at each keystroke.
    static void searchClients(QListWidget* suggestions, const QString& texte);
    // The add dialog "Ajouter Traitement"; its values stay with the screen between openings.
    QCoro::Task<> _showModal();
    // The edit dialog "Modifier Traitement" of line `soin`.
    QCoro::Task<> _showupdateConfirmationDialog(QVariantMap soin);
    // Asks, then marks the line deleted, reloads and uploads.
    QCoro::Task<> _showDeleteConfirmationDialog(qint64 id);
    // The check-off "Traitement journalier" of line `soin`.
    QCoro::Task<> pointer(QVariantMap soin);
    // The payment dialog "Payer les Frais " and the discharge dialog, their figures read at opening.
    QCoro::Task<> _openPayer();
    QCoro::Task<> _openSortie();
    // Prints the exit voucher of the closed stay `cleSortie`.
    QCoro::Task<> _openBonsdeSortie(QString cleSortie, int jours);
    // The doctor choice "Sélectionnez un médecin", then the prescription signed by that doctor.
    QCoro::Task<> _selectDateRangeRDV();
    QCoro::Task<> _openSalesReportRDV(QString iuMedecin);
    // Prints the treatment detail of the bed's open care lines.
    QCoro::Task<> _openSalesReportRDV10();
    // True once this screen's stay was discharged.
    bool sorti() const { return _sorti; }

protected:
    void occupationChangee(bool occupe) override;

private:
    void afficher();
    QWidget* carte(const QVariantMap& soin);
    // The lines a care card shows, as its row announces them.
    static QStringList lignesSoin(const QVariantMap& soin);
    // The care line of the chosen row (empty when none is chosen).
    QVariantMap soinChoisi() const;
    // A card's actions, also in the row's context menu and in the buttons under the list.
    enum class ActionSoin { Pointer, Modifier, Supprimer };
    void agir(ActionSoin action, const QVariantMap& soin);
    QList<QPushButton*> _actionsSoin;
    void apresEcritureSoin();
    hopital::SoinSaisi _saisie;
    bool _sorti = false;
    QAction* _entreeSortie = nullptr;
    QString _codeLit, _codeChambre;
    double _tarif;
    QString _idPatient, _nomPatient, _iuHospital;
    bool _chargement = false;
    Lignes _soins, _affiches;
    QLineEdit* _recherche;
    QListWidget* _liste;
    QProgressBar* _occupation;
    QMenu* _menu;
};
}
