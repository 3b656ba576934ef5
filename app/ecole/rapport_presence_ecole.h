#pragma once
#include "components/ecran_module.h"
#include "ecole/presence_calc.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QPointer>
#include <memory>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zolt {

class EcoleDataService;

// A class's attendance as two PDF reports: one day (arrival, departure, gaps to the school's
// hours, early leaves) and a period (days present and absent against the working days, rate,
// cumulated gaps).
class RapportPresenceEcoleScreen : public EcranModule {
    Q_OBJECT
public:
    explicit RapportPresenceEcoleScreen(QWidget* parent = nullptr);
    ~RapportPresenceEcoleScreen() override;

    QCoro::Task<> _genererParJour();
    QCoro::Task<> _genererAnalyse();
    QCoro::Task<Lignes> _rosterClasseOffline(QString debut, QString fin);
    QCoro::Task<Lignes> _analyseOffline();
    int _joursOuvres(const QDate& debut, const QDate& fin) const;
    // "1h15", "-0h05"; `plus` puts "+" before a positive duration.
    static QString duree(int minutes, bool plus);

    void choisirClasse(const QString& classe);
    void choisirMode(int mode);
    void choisirJour(const QDate& jour) { _jour = jour; }
    void choisirPeriode(const QDate& debut, const QDate& fin) { _debut = debut, _fin = fin; }

    // Tests.
    bool occupe() const { return _occupe || _chargement; }
    QByteArray dernierPdf() const { return _dernierPdf; }
    QString dernierPrefixe() const { return _dernierPrefixe; }

private:
    QCoro::Task<> _init();
    QCoro::Task<QJsonObject> _post(ChampsFormulaire champs);
    QCoro::Task<> livrer(QByteArray pdf, QString prefixe);
    std::optional<QVariantMap> _profilPourClasse(const QString& classe) const;
    QSet<int> _joursActifs(const std::optional<QVariantMap>& profil) const;
    QString _sucLabel() const;
    void redessiner();

    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    QString _idm, _idsuc, _annee, _classe, _libelleClasse, _heureDebut, _heureFin;
    bool _online = false, _samedi = false, _occupe = false, _chargement = true;
    int _mode = 0;
    QDate _jour, _debut, _fin;
    QStringList _annees;
    Lignes _classes, _horaires;
    PresenceConfig _config;
    QByteArray _dernierPdf;
    QString _dernierPrefixe;

    QComboBox* _choixAnnee;
    QLabel* _libelleAnnee;
    QPushButton* _jourBouton;
    QPushButton* _debutBouton;
    QPushButton* _finBouton;
    QPushButton* _generer;
};
}
