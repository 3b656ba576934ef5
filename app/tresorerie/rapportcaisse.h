#pragma once
#include "components/ecran_module.h"
#include "tresorerie/rapport_caisse_donnees.h"
#include <QDate>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace zolt {

// "Rapport de Trésorerie": a period, a branch (administrators), an account and a user, then
// one button that lays the treasury report out as a PDF to save, show or share.
class RapportCaisseScreen : public EcranModule {
    Q_OBJECT
public:
    explicit RapportCaisseScreen(QWidget* parent = nullptr);

    bool pret() const { return _pret; }
    bool generation() const { return _generation; }
    const QStringList& choixComptes() const { return _comptes; }
    const QList<QVariantMap>& choixUtilisateurs() const { return _utilisateurs; }
    QString idSuccursale() const { return _idSuc; }
    // The last document laid out, read back from the file it was written to (for the tests).
    QByteArray dernierPdf() const;

    // The dates as the pickers give them; a start after the end clears the end.
    void choisirDebut(const QDate& jour);
    bool choisirFin(const QDate& jour);
    void choisirCompte(const QString& compte);
    void choisirUtilisateur(int index);

    QCoro::Task<> _selectDateDebut();
    QCoro::Task<> _selectDateFin();
    QCoro::Task<> _showPaymentModeModal();
    QCoro::Task<> _showUserSelectionDialog();
    QCoro::Task<> _chooseSuccursale();
    QCoro::Task<> _generateAndShowPdf();
    // "Sauvegarder", "Afficher", "Partager" or "Annuler" for the working copy.
    QCoro::Task<> _showPdfOptionsDialog(QString copie, QString periode);
    // Copies the working copy into the Norvanta folder and shows it; the saved path.
    QString _savePdfToAppDirectory(const QString& copie);

private:
    QCoro::Task<> _charger();
    void _majSuccursale();

    rapport_caisse::Reglages _reglages;
    QStringList _comptes;
    QList<QVariantMap> _utilisateurs;
    QDate _debut, _fin;
    QString _idSuc, _nomSuc;
    bool _pret = false;
    bool _generation = false;
    QString _cheminPdf;   // the last document written
    QLineEdit* _champDebut = nullptr;
    QLineEdit* _champFin = nullptr;
    QPushButton* _succursale = nullptr;
    QLineEdit* _champCompte = nullptr;
    QLineEdit* _champUtilisateur = nullptr;
    QPushButton* _generer = nullptr;
};
}
