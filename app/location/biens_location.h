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
// The price or TVA rate that does not read (a price in the currency's cents, a rate of at most
// 100 %; empty reads 0), as the field and the reason; nothing when both read.
std::optional<QString> refusSaisie(const Saisie& s);
// The refusal to show, or nothing once the good is inserted.
std::optional<QString> ajouter(const Saisie& s, const QString& idm, const QString& suc);
// The refusal to show, or nothing once the good is rewritten.
std::optional<QString> modifier(qint64 id, const Saisie& s);
// The refusal to show when the role may not delete, or nothing once the good is marked deleted.
std::optional<QString> supprimer(qint64 id, const QString& role);

// --- Renting out, rent payments and closings -------------------------------------------------

// Who records and where.
struct Contexte {
    QString idm, suc, nom, email;
};

// The numbers of one save: the row key (14 digits and a suffix), the invoice number "FS" and 14
// digits (moved to the next free second while the branch holds it), the day, month and year.
struct Numeros {
    QString iu, facture, jour, mois, annee;
};
Numeros numeros(const Contexte& c);

// Units, TVA amount (price × units × TVA ÷ 100) and total of a rent-out.
struct Calcul {
    double unites = 0;
    double tva = 0;
    double total = 0;
};
Calcul calculer(const QVariantMap& bien, const QString& unites);

// The end of a rental: by the hour from the start time, otherwise by the day at "23:59".
struct Fin {
    QString date, heure;
    bool calculee = false;
};
Fin finLocation(const QString& dateDebut, const QString& heureDebut, const QString& unites, const Fin& precedente);

struct SaisieLocation {
    QString client, telephone, unites, montant, dateDebut, heureDebut;
    bool garantie = false;
    QString valeurGarantie, natureGarantie, descriptionGarantie;
};
struct Location {
    Fin fin;
    QString facture;
    bool recu = false;   // false: the record only (no units), the dialog stays open
};
// Refuses (throws) a missing name or telephone and a number of units that is not whole; writes
// the rental record, the receipt row or the part payment and the good's columns in one
// transaction.
Location louer(const QVariantMap& bien, const SaisieLocation& s, const Fin& precedente, const Contexte& c);

// One month's payment; the refusal when that good's month and year are already paid.
std::optional<QString> payerMois(const QVariantMap& bien, const QString& montant, const QString& mois, const QString& annee,
                                 const Contexte& c, QString* facture = nullptr);
// The good freed (its five rental columns back to "no"), by its key.
void liberer(const QVariantMap& bien);
// An overdue rental settled: the receipt of the amount when above 0, and the good freed.
void reglerRetard(const QVariantMap& bien, qint64 retard, double montant, const Contexte& c, QString* facture = nullptr);

const QStringList& mois();

// Posts every good of the branch (deleted ones too); the message of the outcome, empty when
// there was nothing to send. `succes` tells the success message from a console one.
struct Envoi {
    bool succes = false;
    QString message;
};
QCoro::Task<Envoi> envoyer();
}
}
