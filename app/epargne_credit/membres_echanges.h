#pragma once
#include "services/sqlite_db.h"
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt::membres_echanges {

// Adds the photo name column to the members table when it lacks it (tables made before photos),
// and the index of the members' keys.
void assurerColonneImage();

// The outcome of an exchange of members, as the register shows it.
struct Resultat {
    bool ok = false;      // green when true, else red
    QString texte;
};

// Sends the branch's members (all, or only the member of key `iu`) to the server, deleted ones
// included. Never throws: a failure is told in the result ("❌ Erreur : ...").
QCoro::Task<Resultat> envoyer(QString idm, QString idsuc, QString iu = {});

// The counts of a download.
struct Comptes {
    int nouveaux = 0, modifies = 0, inchanges = 0;
};
// Receives the branch's members and merges them row by row by `iu`, `idm`, `id_suc`: unchanged
// rows stay, others are rewritten, new ones inserted; nothing is deleted. Never throws; `ok`
// when the rows were merged (the caller reloads its page before showing the counts).
QCoro::Task<Resultat> recevoir(QString idm, QString idsuc);
// Merges the server's member objects into the local table; the counts.
Comptes fusionner(const QVariantList& data);

// A new member's key: yyMMddHHmmss of the clock and four random digits, drawn at most 12 times
// while `prise` says the key is taken; nothing when all 12 were taken.
std::optional<QString> genererCle(const std::function<bool(const QString&)>& prise);
}
