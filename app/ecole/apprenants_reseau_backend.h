#pragma once
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <qcoro/qcorotask.h>

namespace zolt {

// The learners a search found, in its order. The serving device's own search keeps only their ids
// and reads a block of rows when one of them is first asked for: a keystroke can match all of a
// large branch's learners, and only the rows shown are needed. A client device keeps the serving
// device's answer as it came and turns a row into fields when it is asked for. Copies share the
// rows read.
class ApprenantsTrouves {
public:
    ApprenantsTrouves();
    // Learners of this device's table, by id; `complet` when the search has no more.
    static ApprenantsTrouves depuisIds(QList<qint64> ids, bool complet = true);
    // A client device's first page; `complet` when the serving device has no more.
    static ApprenantsTrouves depuisJson(QJsonArray rangs, bool complet = true);
    int taille() const;
    // Whether every learner found is here (a client device reads the rest a page at a time).
    bool complet() const;
    // The next page's rows, for every copy.
    void ajouter(const ApprenantsTrouves& page);
    // The row, or an empty map outside the list.
    QVariantMap ligne(int i) const;
    // Every row, read now.
    Lignes toutes() const;
    // Whether both are copies of one search's answer.
    bool memeRecherche(const ApprenantsTrouves& autre) const { return _d == autre._d; }

private:
    struct Donnees;
    std::shared_ptr<Donnees> _d;
};

// Where the learners screens of a school's local network keep the register: this device's own
// tables (the serving device) or the serving device over the network (a client device). Every
// failure is thrown as an ErreurEcole whose text the screen shows as it stands.
class LearnerBackend {
public:
    virtual ~LearnerBackend() = default;
    virtual bool distant() const = 0;

    // The branch's live learners matching the search text, a page from the `depart`-th on: a
    // keystroke waits for a screenful, not for the whole branch.
    virtual QCoro::Task<ApprenantsTrouves> liste(QString idm, QString idsuc, QString texte, int depart = 0) = 0;
    // Whether a live learner of the record's branch bears its three names.
    virtual QCoro::Task<bool> nomsPris(QVariantMap record) = 0;
    // Whether another live learner of the record's branch holds its matricule.
    virtual QCoro::Task<bool> codePris(QVariantMap record) = 0;
    // Adds the learner under a matricule the serving device makes free. `cleDemande` is the
    // user's action's key (client_serveur_local::nouvelleCleDemande): the serving device adds
    // the learner once for it, however often the request reaches it.
    virtual QCoro::Task<> inserer(QVariantMap record, QByteArray cleDemande = {}) = 0;
    virtual QCoro::Task<> modifier(qint64 id, QVariantMap record) = 0;
    virtual QCoro::Task<> supprimer(qint64 id) = 0;
    // The learner's live payments of the branch.
    virtual QCoro::Task<Lignes> historique(QString code, QString idm, QString idsuc) = 0;
    // Records the payment where the register lives (and, on a client, keeps a copy here that
    // the serving device uploads, not this one); the row as recorded, invoice number included.
    // Once for its action's key, as a learner added.
    virtual QCoro::Task<QVariantMap> enregistrerPaiement(QVariantMap ligne, QByteArray cleDemande = {}) = 0;
};

std::unique_ptr<LearnerBackend> backendLocalEcole();
// `adresse` as typed (paths are appended to it), `cle` the branch's local-network key.
std::unique_ptr<LearnerBackend> backendReseauEcole(QString adresse, QString cle);
}
