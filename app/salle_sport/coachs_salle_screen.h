#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "salle_sport/panneau_presences.h"
#include "salle_sport/abonnes_salle_service.h"
#include "salle_sport/ui_salle.h"
#include <optional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace zolt {
class ListeAdaptative;

// The coach form: a bottom sheet for a new coach or one being edited.
class FeuilleCoach : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleCoach(QWidget* ecran, const QVariantMap& coach, const QString& deviseParDefaut);
    // The values to write, or nothing (with the message) when the name is missing.
    std::optional<QVariantMap> valeurs(QString* message) const;
    QPushButton* valider() const { return _valider; }

private:
    QLineEdit *_nom, *_tel, *_adresse, *_precision, *_salaire;
    QComboBox *_sexe, *_specialite, *_devise;
    QDateEdit* _embauche;
    QCheckBox* _actif;
    QLabel* _lPrecision;
    QPushButton* _valider;
};

// The branch's coaches: search, add, edit, delete and each one's QR; a table from 820 pixels
// wide, cards below.
class CoachsSalleScreen : public EcranModule {
    Q_OBJECT
public:
    explicit CoachsSalleScreen(QWidget* parent = nullptr);

    QCoro::Task<> _fetchCoachs();
    void _applyFilter();
    FeuilleCoach* _showCoachForm(const QVariantMap& edit = {});
    QCoro::Task<> _saveCoach(QVariantMap valeurs, QString iu);
    QCoro::Task<> _deleteCoach(QVariantMap coach);
    QDialog* _showQr(const QVariantMap& coach);
    // Checks the coach in for today ("manuel" from the register, "qr_coach" by scan).
    QCoro::Task<> _addPresence(QVariantMap coach, QString source);
    QCoro::Task<> _loadPresences();
    QCoro::Task<> _pickDate();
    FeuilleBas* _manualCheckin();
    QCoro::Task<> _scanCoach();
    // The coaches' check-in page address as a QR, signed with the branch's key.
    QCoro::Task<> _showCoachWebQr();
    QCoro::Task<> _shareQrPdf(QString token, QString nom);
    QCoro::Task<> _shareCoachWebQrPdf(QString adresse);
    QCoro::Task<> _reportCoachs();
    QCoro::Task<> _reportPresencesCoach();
    QCoro::Task<QVariantList> _fetchPresencesRange(QDate debut, QDate fin);

    const QVariantList& affiches() const { return _affiches; }
    bool chargement() const { return _chargement; }
    bool occupe() const { return _enCours > 0 || _presences->occupe(); }
    ListeAdaptative* liste() const { return _cadre.liste; }
    PanneauPresences* presences() const { return _presences; }
    QTabWidget* onglets() const { return _onglets; }
    QLineEdit* recherche() const { return _recherche; }

private:
    void afficher();
    QWidget* boutonsCoach(const QVariantMap& coach, QWidget* parent);
    void dire(const QString& m, const QColor& couleur);

    salle::ContexteSalle _c;
    QString _devise;
    QVariantList _charges, _affiches;
    bool _chargement = false;
    int _enCours = 0;
    QLineEdit* _recherche;
    salle::CadreListe _cadre;
    QTabWidget* _onglets;
    PanneauPresences* _presences;
};
}
