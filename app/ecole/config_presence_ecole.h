#pragma once
#include "components/ecran_module.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace zolt {

class EcoleDataService;

// The calendar attendance is counted against: the classes' timetable profiles, the public
// holidays, and for each school year its first and last day and its holiday periods.
class ConfigPresenceEcoleScreen : public EcranModule {
    Q_OBJECT
public:
    explicit ConfigPresenceEcoleScreen(QWidget* parent = nullptr);
    ~ConfigPresenceEcoleScreen() override;

    QCoro::Task<> _recharger();
    QCoro::Task<> _upsert(QString table, QString iu, QVariantMap valeurs, QString prefixe);
    QCoro::Task<> _delete(QString table, QString iu);
    QCoro::Task<> _majBornes(std::optional<QVariantMap> annee, QString debut, QString fin);
    QDialog* _formProfil(const std::optional<QVariantMap>& profil);
    QDialog* _formFerie();
    QDialog* _formVacance();
    QDialog* _confirmDelete(const QString& question, const QString& table, const QString& iu);
    // The day objects of a timetable by day key; anything but a JSON object gives none.
    static QVariantMap _decodeGrille(const QString& grille);
    // The stored timetable completed with the days it lacks (Monday to Friday open, 08:00-16:00).
    static QVariantMap grilleComplete(const QString& grille);
    // "lun, mar, mer" for the open days, or "—".
    static QString joursActifsTexte(const QString& grille);

    void choisirAnnee(const QString& annee);

    // Tests.
    bool occupe() const { return _chargements > 0 || _ecritures > 0; }
    QString anneeChoisie() const { return _annee; }
    const Lignes& profils() const { return _profils; }
    const Lignes& feries() const { return _feries; }
    const Lignes& vacances() const { return _vacances; }
    const Lignes& annees() const { return _annees; }

private:
    QCoro::Task<> ecrireFormulaire(QPointer<QDialog> d, QPushButton* bouton, QString table, QString iu, QVariantMap valeurs, QString prefixe);
    std::optional<QVariantMap> ligneAnnee() const;
    void redessiner();
    QWidget* ongletProfils();
    QWidget* ongletFeries();
    QWidget* ongletAnnee();

    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    QString _idm, _idsuc, _annee;
    bool _online = false;
    Lignes _profils, _feries, _classes, _annees, _vacances;
    int _chargements = 0, _ecritures = 0;

    QProgressBar* _progres;
    QTabWidget* _onglets;
};
}
