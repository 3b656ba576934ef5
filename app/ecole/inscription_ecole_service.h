#pragma once
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class EcoleDataService;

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
    QCoro::Task<Lignes> getInscriptions(QString annee, QString matricule);
    QCoro::Task<std::optional<QVariantMap>> getInscription(QString annee, QString matricule);
    // Enrols the learner in the current school year when he is not yet; an existing enrolment is
    // left as it is. Failures reach the caller.
    QCoro::Task<> assurerInscriptionCourante(QVariantMap apprenant);
    // The year's paid total on the learner's enrolment, which is made when missing. Failures are
    // swallowed: the payment stands without it.
    QCoro::Task<> majMontantPaye(QString annee, QString matricule, double total);

private:
    void _ensure();

    std::unique_ptr<EcoleDataService> _donnees;
    QString _idm, _idSuc, _online = QStringLiteral("non"), _annee, _nom;
    bool _charge = false;
};
}
