#pragma once
#include "ecole/presence_calc.h"
#include "services/sqlite_db.h"
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QStackedWidget;
class QTabWidget;

namespace zolt {

class EcoleDataService;
class InscriptionEcoleService;

// One fee of one year (or, in the total, of all years).
struct LigneFraisParcours {
    QString code, libelle, devise;
    std::optional<double> montant;   // absent: known only from payments
    double paye = 0;
    int annees = 1;
};

// One school year of a learner's career.
struct AnneeParcours {
    QString annee, classe, section, optiona, statut, typeInscription;
    int joursPresence = 0;
    QList<LigneFraisParcours> lignes;
    bool baremeEnregistre = false;
};

// The attendance figures of one year; the default stands for a year without figures.
struct StatsPresence {
    int joursOuvres = 0, presents = 0, absents = 0, retardMoyen = 0;
    QString mention = QStringLiteral("—");
};

// The totals of one currency over a list of fee lines.
struct TotalDevise {
    QString devise;
    double du = 0, paye = 0;
    QString libelle() const { return devise.isEmpty() ? QStringLiteral("TOTAL") : QStringLiteral("TOTAL ") + devise; }
};

// A learner's career: every year he was enrolled or paid in, with the year's fees and his
// attendance, and the fees of all years together.
class ParcoursEleve {
public:
    explicit ParcoursEleve(QVariantMap apprenant);
    ~ParcoursEleve();

    QCoro::Task<> _charger();
    void _calculerStats();
    QList<LigneFraisParcours> _totalGeneral() const;
    static QList<TotalDevise> totauxParDevise(const QList<LigneFraisParcours>& lignes);
    static QString mentionPour(int joursOuvres, int presents, int retardMoyen);
    static QString _fmtDuree(int minutes);
    // Status label and whether the year is the current one decide the text.
    QString statutAffiche(const AnneeParcours& a) const;
    QString nomRef(const QHash<QString, QString>& ref, const QString& code) const;

    // Fee statement of a year, or of all years without one; the learner's record sheet of a year.
    QByteArray documentFrais(const AnneeParcours* annee) const;
    QByteArray documentFiche(const AnneeParcours& annee) const;
    // "frais_2024-2025", "frais_total", "fiche_<matricule>_<year>", with anything but letters,
    // digits, "-" and "_" made "_".
    static QString nomFichier(const QString& base);

    const QVariantMap& apprenant() const { return _apprenant; }
    QString matricule() const { return _matricule; }
    QString nomComplet() const { return _nomComplet; }
    QString anneeCourante() const { return _anneeCourante; }
    bool chargement() const { return _chargement; }
    QString erreur() const { return _erreur; }
    const QList<AnneeParcours>& annees() const { return _annees; }
    const QHash<QString, StatsPresence>& stats() const { return _stats; }
    bool statsCalculees() const { return _statsCalculees; }
    bool online() const;
    QHash<QString, QString> _classes, _sections, _options;

private:
    QVariantMap _apprenant;
    QString _matricule, _nomComplet, _anneeCourante, _erreur;
    bool _chargement = true, _statsCalculees = false;
    QList<AnneeParcours> _annees;
    QHash<QString, StatsPresence> _stats;
    PresenceConfig _config;
    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    std::unique_ptr<InscriptionEcoleService> _inscriptions;
};

// The career sheet over the learners screen: one tab per year and a total tab, each with its
// PDF export.
class ParcoursEleveSheet : public QDialog {
    Q_OBJECT
public:
    explicit ParcoursEleveSheet(QVariantMap apprenant, QWidget* parent = nullptr);
    ~ParcoursEleveSheet() override;

    ParcoursEleve& parcours() { return *_parcours; }
    bool occupe() const { return _parcours->chargement() || !_parcours->statsCalculees() || _exports > 0; }
    QCoro::Task<> exporter(QByteArray pdf, QString base);

private:
    QCoro::Task<> demarrer();
    void construire();
    QWidget* vueAnnee(const AnneeParcours& a);
    QWidget* vueTotal();
    QWidget* tableauFrais(const QList<LigneFraisParcours>& lignes, bool bareme, bool avecAnnees);
    QWidget* blocPresence(const AnneeParcours& a);
    QWidget* blocDetails(const AnneeParcours& a);

    std::unique_ptr<ParcoursEleve> _parcours;
    QStackedWidget* _corps;
    QTabWidget* _onglets = nullptr;
    int _exports = 0;
};

// Opens the sheet for that learner over the screen.
ParcoursEleveSheet* showParcoursEleveSheet(QWidget* ecran, const QVariantMap& apprenant);
}
