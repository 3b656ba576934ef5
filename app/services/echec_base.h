#pragma once
#include <QString>
#include <exception>

namespace zolt {

// What a user can do about a database failure: it decides the sentence he reads.
enum class CauseEchecBase { Occupee, DisquePlein, LectureSeule, Inaccessible, ValeurRefusee, Endommagee, Disque, Memoire, Autre };

// The cause of a failure caught around a database write: SQLite's code when it is SQLite's, the
// memory when it ran out, anything else unknown.
CauseEchecBase causeEchecBase(const std::exception& e);

// What the user reads when a database write fails: `quoi`, the sentence that says what was not
// saved (« Le comptage n'a pas été enregistré. »), then why and what to do, in French. SQLite's
// own text, with the statement it names, goes to the log only. A failure that is not the
// database's (the program's own French refusal) is shown as it is, after `quoi`.
QString messageEchecBase(const std::exception& e, const QString& quoi = {});

// The text of a failure where the program's own refusals read alone (a status beside other
// causes, a server's answer): a database failure, or the memory running out, as
// messageEchecBase says it after `quoi`; any other failure's text as it is.
QString texteEchec(const std::exception& e, const QString& quoi);
}
