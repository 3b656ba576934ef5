#pragma once
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>
#include <memory>
#include <qcoro/qcorotask.h>

namespace zolt {

// Where the learners screens of a school's local network keep the register: this device's own
// tables (the serving device) or the serving device over the network (a client device). Every
// failure is thrown as an ErreurEcole whose text the screen shows as it stands.
class LearnerBackend {
public:
    virtual ~LearnerBackend() = default;
    virtual bool distant() const = 0;

    // The branch's live learners matching the search text.
    virtual QCoro::Task<Lignes> liste(QString idm, QString idsuc, QString texte) = 0;
    // Whether a live learner of the record's branch bears its three names.
    virtual QCoro::Task<bool> nomsPris(QVariantMap record) = 0;
    // Whether another live learner of the record's branch holds its matricule.
    virtual QCoro::Task<bool> codePris(QVariantMap record) = 0;
    // Adds the learner under a matricule the serving device makes free.
    virtual QCoro::Task<> inserer(QVariantMap record) = 0;
    virtual QCoro::Task<> modifier(qint64 id, QVariantMap record) = 0;
    virtual QCoro::Task<> supprimer(qint64 id) = 0;
    // The learner's live payments of the branch.
    virtual QCoro::Task<Lignes> historique(QString code, QString idm, QString idsuc) = 0;
    // Records the payment where the register lives (and, on a client, keeps a copy here that
    // the serving device uploads, not this one); the row as recorded, invoice number included.
    virtual QCoro::Task<QVariantMap> enregistrerPaiement(QVariantMap ligne) = 0;
};

std::unique_ptr<LearnerBackend> backendLocalEcole();
// `adresse` as typed (paths are appended to it), `cle` the branch's local-network key.
std::unique_ptr<LearnerBackend> backendReseauEcole(QString adresse, QString cle);
}
