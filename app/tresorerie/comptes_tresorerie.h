#pragma once
#include "services/sqlite_db.h"
#include <QString>
#include <QStringList>
#include <chrono>
#include <qcoro/qcorotask.h>

namespace zolt {

// The merchant's treasury accounts (`compte_tresorerie`): the payment modes money enters and
// leaves under. No row key, no upload flag: only the manual upload and download carry them.
namespace comptes_tresorerie {

inline const QString table = QStringLiteral("compte_tresorerie");
inline const QString scriptEnvoi = QStringLiteral("/zolt/mob/sync_comptetreso.php");
inline const QString scriptReception = QStringLiteral("/zolt/mob/recuperer_comptetreso.php");

// Whether the name is one of the six system accounts, case included ("cash" is not).
bool estParDefaut(const QString& compte);

// Keeps one row per (name, merchant): the live row with the smallest id, else the smallest id.
// Gives the number of rows removed.
int supprimerDoublons();
// Creates the table when missing and then seeds the merchant's six defaults; true when created.
bool creerSiAbsente(const QString& idm);
// Rebuilds the table with only its key as constraint, in one transaction, when an older layout
// left another constraint (a unique name); true when rebuilt.
bool retirerContraintes();
int nombreVivants(const QString& idm);
// The merchant's live accounts by name.
Lignes vivants(const QString& idm);

enum class Ajout { Cree, Existe };
// A trimmed name that no row of the merchant carries, whatever its status.
Ajout ajouter(const QString& idm, const QString& compte);
void supprimer(const QVariant& id);

// The upload of every row of the merchant; throws "Aucune donnée à synchroniser !",
// "Erreur serveur" or the network's error; gives the answer's message when the server refused
// (empty on success).
QCoro::Task<QString> envoyer(QString idm);
// The download: the server's status wins for the names it knows; names known only here stay.
// Gives true when the server sent a list; throws on a network, HTTP or decoding error.
QCoro::Task<bool> recevoir(QString idm, std::chrono::milliseconds delai = std::chrono::seconds(10));
}
}
