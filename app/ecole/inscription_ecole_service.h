#pragma once
#include "services/sqlite_db.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class EcoleDataService;
class Transaction;

// What an enrolment write sets besides its key. On an existing enrolment, empty identity fields
// and fields not given are left as they are.
struct ChampsInscription {
    QString classe, section, optiona, nomComplet, sexe;
    std::optional<QString> statut, typeInscription;
    std::optional<double> fraisTotal, montantPaye;
    std::optional<QString> fraisDetail;
};

// The learners' enrolments per school year (`inscriptions_ecole`), in the local table or through
// the online school script. An enrolment is found by its matricule and school year within the
// branch; an empty matricule reads and writes none.
class InscriptionEcoleService {
public:
    InscriptionEcoleService();
    ~InscriptionEcoleService();

    void refresh();
    QString anneeCourante() const { return _annee; }

    // Live enrolments of the branch matching each filter given (empty: no filter), latest year
    // first, then by name.
    QCoro::Task<Lignes> getInscriptions(QString annee, QString matricule, QString classe = {}, QString section = {},
                                        QString optiona = {}, QString statut = {});
    QCoro::Task<std::optional<QVariantMap>> getInscription(QString annee, QString matricule);
    // Every live enrolment of the learner, latest year first.
    QCoro::Task<Lignes> getParcours(QString matricule);
    // Creates the learner's enrolment of that year or changes the existing one (its key and
    // first source kept). Returns the enrolment's key; an empty year or matricule writes nothing
    // and returns an empty text.
    QCoro::Task<QString> upsertInscription(QString annee, QString matricule, QString source, ChampsInscription champs = {});
    // Enrols the learner in the current school year when he is not yet; an existing enrolment is
    // left as it is. Failures reach the caller.
    QCoro::Task<> assurerInscriptionCourante(QVariantMap apprenant);
    // What enrolling learners in a transaction of their own writer needs from the preferences
    // and the years, read on the caller's thread.
    struct ContexteInscription {
        QString idm, idSuc, annee, codeAnnee, nom;
        qint64 baseCles = 0;   // the enrolments' keys: "INS" + the last 12 digits of base + position
    };
    QCoro::Task<ContexteInscription> contexteInscription();
    // assurerInscriptionCourante for each learner, locally, in the writer's transaction (a worker
    // thread may hold it): the learners enrolled already are left as they are.
    static void assurerInscriptionsCourantes(Transaction& t, const QList<QVariantMap>& apprenants, const ContexteInscription& c);
    // The year's paid total on the learner's enrolment, which is made when missing. Failures are
    // swallowed: online the payment stands on the server without it.
    QCoro::Task<> majMontantPaye(QString annee, QString matricule, double total);
    // Locally, inside the caller's transaction: the year's paid total of the learner's enrolment
    // (made when missing) becomes the sum of his live payments of that year over every fee.
    // Written with the payment rows it sums, a stop between the two can never leave it behind.
    void majMontantPayeLocal(Transaction& t, const QString& annee, const QString& matricule);
    // Writes one school-fee payment row (`operation` the school year, `barcode` the matricule)
    // into the local ledger and its enrolment's paid total, in one transaction with what `aussi`
    // writes. A row whose key is there already is not written again (false); the total is set
    // all the same. Failures reach the caller and leave nothing written.
    bool enregistrerPaiementLocal(const QVariantMap& ligne, const std::function<void(Transaction&)>& aussi = {});

    // The learner's fee scale of a school year. For the current year the stored scale is completed
    // with the school fee (when above 0) and the fee types that concern him, codes already there
    // kept in place; a grown scale is stored back on an existing enrolment. Other years: the
    // stored scale as it is.
    // Without fee types (nothing given) the stored scale is returned as it is.
    QCoro::Task<QVariantList> baremeAnnee(QString annee, std::optional<Lignes> typesFrais, QString matricule, double totFrais);
    // Writes one fee scale (lines of `code`, `libelle`, `montant`, `devise`) into the live
    // enrolments of a year, of one class when given; without `ecraser`, only into those that have
    // no scale yet. Returns how many were written; an empty year writes none.
    QCoro::Task<int> appliquerBareme(QString annee, QString classe, bool ecraser, QVariantList lignes);
    // Scale lines as JSON with their keys in reading order (code, libelle, montant, devise, ...).
    static QString encoderBaremeOrdonne(const QVariantList& lignes);
    // Once per installation, locally: each learner's yearly fee of the current year becomes the
    // net school fee of his stored scale. A failure leaves it to the next opening.
    QCoro::Task<> backfillTotFraisNet();
    // Closes the departure year of each learner with the decision ("promu", "redoublant",
    // "parti", "diplome") and, for the first two, opens his arrival enrolment (with the
    // re-enrolment lines merged into its scale); a promoted learner's row takes the arrival class.
    // Locally the whole run is one transaction. Returns how many learners were processed.
    QCoro::Task<int> passageClasse(QString anneeArrivee, QString anneeDepart, QString classeArrivee, Lignes entrees,
                                   QVariantList lignesReinscription, QString optionArrivee, QString sectionArrivee, QString decision);
    // Gives each learner's arrival enrolment back as it was before the promotion (removing only
    // what the promotion made), sets his departure enrolment back to "inscrit" and his row back
    // to the departure class. Locally one transaction.
    QCoro::Task<int> annulerPassage(QString anneeArrivee, QString anneeDepart, Lignes entrees);
    // Soft-deletes a learner's enrolment of a year.
    QCoro::Task<> deleteInscription(QString annee, QString matricule);
    // Scale lines by code in their first order: added lines are appended, or replace the line of
    // their code when `remplacer`.
    static QVariantList fusionnerBareme(const QVariantList& base, const QVariantList& ajout, bool remplacer);
    // The texts that name a class: the value and the code and name of every class it designates.
    QCoro::Task<QSet<QString>> aliasClasse(QString classe);
    // The code of the school year of that name; empty when none or unreadable.
    QCoro::Task<QString> _codeAnnee(QString nom);
    // Whether a fee type concerns a learner: its public ("nouveaux", "anciens") and its class
    // scope (a list of class codes or names; empty: every class).
    static bool fraisConcerne(const QVariantMap& type, const QSet<QString>& noms, const QString& classe, bool nouveau, bool strict = false);
    // The scale lines worth showing: the school fee, lines paid on this year, and lines whose fee
    // type concerns the learner (a line of a vanished fee type only when not strict).
    static QVariantList filtrerBaremeAffichage(const QVariantList& bareme, const QSet<QString>& noms, const QString& classe,
                                               const Lignes& types, bool nouveau, const QHash<QString, double>& payes, bool strict);

    // The fee scale lines of a `frais_detail` text; anything unreadable gives none.
    static QVariantList decoderBareme(const QString& fraisDetail);
    // The amount due on the first line of that fee code; nothing when no line has it.
    static std::optional<double> netDansBareme(const QVariantList& lignes, const QString& code);
    // The net after a discount of that kind ("gratuit", "pct", "montant"; any other: none),
    // never below 0, rounded to the cent.
    static double netApresRemise(const QString& type, double plein, double valeur);
    // "Gratuité", "Bourse 25 %", "Réduction 10.00USD", or empty for a line without discount.
    static QString libelleRemise(const QVariantMap& ligne);
    // Grants (or, without a kind, removes) a discount on one line of the learner's scale of that
    // year and stores the scale in his enrolment; the school fee's net becomes his `tot_frais`.
    // Nothing when he has no enrolment that year or the scale has no such line.
    QCoro::Task<std::optional<QVariantList>> appliquerRemiseLigne(QString annee, QVariantList baremeAffiche, QString code,
                                                                   QString matricule, QString motif, double valeur,
                                                                   std::optional<QString> type);

private:
    void _ensure();
    void assurerTableMemo();
    std::optional<QVariantMap> lireLocale(Transaction& t, const QString& annee, const QString& matricule);
    // The enrolment row an upsert writes: a new one complete, an existing one reduced to what
    // the caller means to change.
    QVariantMap rangeeInscription(const std::optional<QVariantMap>& existante, const QString& annee, const QString& matricule,
                                  const QString& source, const ChampsInscription& champs) const;
    static void ecrireRangee(Transaction& t, const std::optional<QVariantMap>& existante, QVariantMap r);
    QString ecrireLocale(Transaction& t, const QString& annee, const QString& matricule, const QString& source, const QVariantMap& champs);
    void ficheLocale(Transaction& t, const QString& matricule, QVariantMap valeurs);
    std::optional<QVariantMap> memoPassage(const QString& anneeArrivee, const QString& matricule);
    QCoro::Task<QString> upsertEnLigne(QString annee, QString matricule, QVariantMap champs, QString source = QStringLiteral("passage"));
    // Stores a scale on the learner's enrolment of that year, its source kept (or this one).
    QCoro::Task<> stockerBareme(QString annee, QString matricule, QVariantList bareme, QString source);
    bool enLigne() const { return _online == QLatin1String("oui"); }

    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    QString _idm, _idSuc, _online = QStringLiteral("non"), _annee, _nom;
    bool _charge = false;
};
}
