#pragma once
#include "components/ecran_module.h"
#include "ecole/presence_calc.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonObject>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QDialog;

namespace zolt {

class SectionOptionClasseSelector;

// The roll call of a class for a date: each learner's arrival and departure (with an early leave
// and its reason), everybody's arrival at once and, for an administrator, the removal of a
// learner's attendance of the date; on the local table or through the attendance script.
class PresenceEcoleScreen : public EcranModule {
    Q_OBJECT
public:
    explicit PresenceEcoleScreen(QWidget* parent = nullptr);
    ~PresenceEcoleScreen() override;

    // "arrivee", "sortie", or "complet" when nothing was recorded.
    QCoro::Task<QString> _pointer(QString classe, QString matricule, QString nom, QString option, QString section, QString sens, QString source,
                                  QString heure = {}, QString motifSortie = {}, bool prematuree = false);
    QCoro::Task<> _loadRoster();
    QCoro::Task<> _pointerLigne(QVariantMap ligne, QString sens, QString heure, QString motifSortie = {}, bool prematuree = false);
    QCoro::Task<> _toutPresent();
    QDialog* _deletePresenceEcole(const QVariantMap& ligne);
    // The departure sheet of a row; "Enregistrer la sortie" records.
    QDialog* _pointerSortie(const QVariantMap& ligne);

    // Reads a learner's card, records his arrival or departure after the scan mode, shows the
    // result and tells his guardian.
    QCoro::Task<> _scan();
    QDialog* _showScanResult(const QString& nom, const QString& classe, const QString& fait, const QString& heure);
    static QString _faitLabel(const QString& fait, const QString& heure);
    // Asks the server to tell the guardian of a recorded arrival or departure.
    QCoro::Task<> _notifierTuteur(QString fait, QString heure, QString matricule);
    // The green text of a delivered notice, or nothing when nothing was delivered.
    static std::optional<QString> texteNotification(const QJsonObject& notif);

    void choisirClasse(const QString& section, const QString& option, const QString& classe);
    void choisirDate(const QDate& date);
    bool _isAdmin() const { return _role == QLatin1String("Admin"); }
    // Whole months and days from one date to another (0, 0 when the second is not later).
    static std::pair<int, int> _resteCalendaire(const QDate& reference, const QDate& fin);

    // Tests.
    bool occupe() const { return _chargements > 0 || _enCours > 0 || _notices > 0; }
    void choisirModeScan(bool arrivee);
    const Lignes& roster() const { return _roster; }
    QDate date() const { return _date; }
    const PresenceConfig& config() const { return _config; }
    QString texteCarteAnnee() const;

private:
    QCoro::Task<> _chargerConfig();
    QCoro::Task<QJsonObject> _post(ChampsFormulaire champs);
    void redessiner();
    void majScanner();
    QWidget* _rosterCard(const QVariantMap& ligne);
    // Puts the row's marks, texts and buttons on its card.
    void majCarte(QWidget* carte, const QVariantMap& ligne);
    // The shown row of that learner (empty when none).
    QVariantMap ligneRoster(const QString& matricule) const;
    QString dateTexte() const { return _date.toString(QStringLiteral("yyyy-MM-dd")); }

    QString _idm, _idsuc, _online, _nom, _role, _annee;
    QString _section, _option, _classe;
    QDate _date;
    QString _modeScan = QStringLiteral("arrivee");
    Lignes _roster, _rosterDessine;
    PresenceConfig _config;
    int _chargements = 0, _enCours = 0, _notices = 0;
    quint64 _generation = 0;

    QWidget* _filtres;
    QPushButton* _barreMasquee;
    QLineEdit* _champDate;
    QRadioButton* _scanArrivee;
    QRadioButton* _scanSortie;
    QCheckBox* _sms;
    QProgressBar* _progres;
    QLabel* _carteAnnee;
    QLabel* _compte;
    QPushButton* _toutPresentBouton;
    QLabel* _vide;
    QListWidget* _liste;
    QPushButton* _scanner;
};
}
