#pragma once
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>

namespace zolt::apprenants_reseau {

// The learners register of the serving device of a school's local network, on this device's own
// tables through the database gateway (every write flags its rows for the upload). The serving
// device's screen calls these directly; its local-network routes call the same ones for the
// client devices, so both kinds of device see one register. Parameterised SQL only.

// Makes the learners table when the schema has not (it normally has), with its columns and
// defaults; says in the console whether it was there.
void assurerTable();

// The eleven columns a search looks in.
inline constexpr const char* colonnesRecherche[] = {"sexe", "postnom", "prenom", "code", "tel_mere", "tel_pere",
                                                    "nom", "tel_tutaire", "section", "classe", "optiona"};

// The branch's live learners of which one of the eleven columns contains the text (ASCII letters
// without regard to case; "%" and "_" act as wildcards). An empty text gives them all.
Lignes rechercher(const QString& idm, const QString& idsuc, const QString& texte);
// The same learners' ids only, in the same order: a keystroke can match every learner of a large
// branch, and reading whole rows is what costs (the screen reads the rows it shows).
QList<qint64> rechercherIds(const QString& idm, const QString& idsuc, const QString& texte);
// A page of those ids: `nombre` of them from the `depart`-th on. A text too short for the index
// of pieces is tested learner by learner, and a page stops the test at its last learner.
QList<qint64> rechercherIds(const QString& idm, const QString& idsuc, const QString& texte, int depart, int nombre);
// The learners of these ids, in their order (whatever their status; an id no row has is left out).
Lignes lignesParIds(const QList<qint64>& ids);
// The same learners as a JSON array of objects, written straight from the rows (the list route
// of the client devices answers it for every keystroke): all of them, or `nombre` from the
// `depart`-th on.
QByteArray rechercherEnJson(const QString& idm, const QString& idsuc, const QString& texte, int depart = 0, int nombre = -1);
// The same on a connection of the caller's (a worker's own).
QByteArray rechercherEnJson(SqliteDb& db, const QString& idm, const QString& idsuc, const QString& texte, int depart = 0, int nombre = -1);
// A search holding NUL matches no learner: SQLite would read its pattern only up to the NUL,
// and a text cut there could match every learner.
inline bool rechercheSansReponse(const QString& texte) { return texte.contains(QChar(u'\0')); }
// No field of a learner's record takes more characters than this over the network.
inline constexpr int longueurMaxChamp = 2000;
// How many learners a client device asks for at a time: a screenful and more, never the whole
// branch at a keystroke.
inline constexpr int pageListe = 200;
// The branch's live learners bearing exactly these three names.
Lignes memesNoms(const QString& nom, const QString& postnom, const QString& prenom, const QString& idm, const QString& idsuc);
// The branch's live learners other than `id` holding that matricule.
Lignes autresAvecCode(const QString& code, const QString& idm, const QString& idsuc, qint64 id);
// A new matricule: yyMMddHHmmss of the first second from now that no live learner of the branch
// holds.
QString nouveauMatricule(const QString& idm, const QString& idsuc);
// Adds the learner of the record's branch (`idm`, `id_suc`) under a free matricule and a key of
// its own; returns the row as stored.
QVariantMap inserer(QVariantMap record);
// Changes a live learner of the record's branch: the one of the record's key when it gives one,
// else the row `id`. A learner deleted here stays so; his key, status, upload flag and kept paid
// fee are never taken from the record, and the change is marked to go up from here.
enum class Modification { Faite, Introuvable, SupprimeIci };
Modification modifierApprenant(qint64 id, QVariantMap record);
// The same; the number of rows changed.
int modifier(qint64 id, QVariantMap record);
// Marks the learner deleted; the number of rows changed.
int supprimer(qint64 id);

// The learner's live payments of the branch, every fee and school year.
Lignes historique(const QString& code, const QString& idm, const QString& idsuc);
// The school fee ("FRSC") the learner paid in that school year.
double totalScolaire(const QString& code, const QString& idm, const QString& idsuc, const QString& annee);
// Writes that total to `paye` of the learner's rows of the branch whose value differs; the rows
// changed.
int majPaye(const QString& code, const QString& idm, const QString& idsuc, const QString& annee);
// Records a fee payment row of the branch as this device's own: its invoice number "FS" + the 14
// digits moves to the next second the branch does not hold, its key is those digits and four
// random characters; a school fee updates the learner's `paye` for the preference `annee`.
// Returns the row as stored.
QVariantMap enregistrerPaiement(QVariantMap ligne);
}
