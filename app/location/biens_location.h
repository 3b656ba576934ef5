#pragma once
#include "services/sqlite_db.h"
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The goods a branch rents by the hour, day, month or year: the register's rows, their rental
// state read from the latest rental record of each, and their upload to the server.
namespace biens_location {

const QStringList& devises();
const QStringList& frequences();

// The two tables, created from their definitions when missing (checked first).
void verifierTables();
// Rows of `biens` or `paiementloyer` without a currency take the preference `devise` ("USD").
void miseAJourDevise(const QString& table);

// The branch's live goods, in storage order.
Lignes charger(const QString& idm, const QString& suc);
// The live goods counted for the title.
int compter(const QString& idm, const QString& suc);
// The goods whose name, category or renter holds the lower-cased text.
QVariantList filtrer(const QVariantList& biens, const QString& recherche);

// The rental record of each good (its latest row of `clients` by `iutable`), read at once.
QHash<QString, QVariantMap> locations(const QStringList& ius);

struct Etat {
    enum Nature { libre, loue, depasse } nature = libre;
    qint64 retard = 0;   // whole hours or days past the end
    bool avecLocation = false;
};
// A good is rented when its `client` is not "no"; only an hourly or daily rental is ever overdue.
Etat etat(const QVariantMap& bien, const std::optional<QVariantMap>& location, const QDateTime& maintenant);

// Where a tap on a tile leads.
enum class Dialogue { louer, depasse, cloturer, paiementMensuel, aucun };
Dialogue dialoguePour(const QVariantMap& bien, const Etat& e);

struct Saisie {
    QString nom, categorie, frequence, devise;
    QString prix, tva;   // as typed
};
// The refusal to show, or nothing once the good is inserted.
std::optional<QString> ajouter(const Saisie& s, const QString& idm, const QString& suc);
void modifier(qint64 id, const Saisie& s);
// The refusal to show when the role may not delete, or nothing once the good is marked deleted.
std::optional<QString> supprimer(qint64 id, const QString& role);

// Posts every good of the branch (deleted ones too); the message of the outcome, empty when
// there was nothing to send. `succes` tells the success message from a console one.
struct Envoi {
    bool succes = false;
    QString message;
};
QCoro::Task<Envoi> envoyer();
}
}
