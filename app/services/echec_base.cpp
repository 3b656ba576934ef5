/*
 * Turns an exception caught around a database write into a sentence the user can act on. The
 * exception is first reduced to a cause, the cause picks the advice, and the advice follows the
 * sentence saying what was not saved. Exceptions that are neither SQLite's nor a lack of memory
 * keep their own text, so their type is tested as well as their cause.
 */
#include "services/echec_base.h"
#include "plateforme/journal.h"
#include "services/sqlite_db.h"
#include <new>
#include <sqlite3.h>

namespace zolt {

CauseEchecBase causeEchecBase(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e)) return CauseEchecBase::Memoire;
    const auto* s = dynamic_cast<const SqliteErreur*>(&e);
    if (!s) return CauseEchecBase::Autre;
    // SQLite's extended codes keep the primary code in their low byte. A unique constraint
    // failure, 2067, gives 2067 & 0xff = 19, which is SQLITE_CONSTRAINT; without the mask it would
    // fall to the default.
    switch (s->code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return CauseEchecBase::Occupee;
    case SQLITE_FULL: return CauseEchecBase::DisquePlein;
    case SQLITE_READONLY: return CauseEchecBase::LectureSeule;
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return CauseEchecBase::Inaccessible;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE: return CauseEchecBase::ValeurRefusee;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return CauseEchecBase::Endommagee;
    case SQLITE_IOERR: return CauseEchecBase::Disque;
    case SQLITE_NOMEM: return CauseEchecBase::Memoire;
    default: return CauseEchecBase::Autre;
    }
}

namespace {
QString pourquoi(CauseEchecBase c)
{
    switch (c) {
    case CauseEchecBase::Occupee: return QStringLiteral("La base de données est occupée par un autre enregistrement : réessayez dans un instant.");
    case CauseEchecBase::DisquePlein: return QStringLiteral("Le disque est plein : libérez de la place, puis réessayez.");
    case CauseEchecBase::LectureSeule:
        return QStringLiteral("Le fichier des données est en lecture seule : vérifiez ses droits d'écriture, puis réessayez.");
    case CauseEchecBase::Inaccessible:
        return QStringLiteral("Le fichier des données n'a pas pu être ouvert : vérifiez son dossier et ses droits, puis réessayez.");
    case CauseEchecBase::ValeurRefusee:
        return QStringLiteral("Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez.");
    case CauseEchecBase::Endommagee: return QStringLiteral("Le fichier des données est endommagé : restaurez une sauvegarde.");
    case CauseEchecBase::Disque: return QStringLiteral("Le disque n'a pas pu être lu ou écrit : vérifiez-le, puis réessayez.");
    case CauseEchecBase::Memoire: return QStringLiteral("La mémoire manque : fermez d'autres programmes, puis réessayez.");
    // Leaves the switch for the general sentence below, which a SQLite code without a case of its
    // own also gets.
    case CauseEchecBase::Autre: break;
    }
    return QStringLiteral("Une erreur de la base de données l'en a empêché : réessayez ; si elle revient, redémarrez le programme.");
}
}

QString texteEchec(const std::exception& e, const QString& quoi)
{
    // The type is tested apart from the cause because a SQLite failure can also be classed Autre,
    // and its raw text must not reach the user.
    if (dynamic_cast<const SqliteErreur*>(&e) || causeEchecBase(e) == CauseEchecBase::Memoire) return messageEchecBase(e, quoi);
    return QString::fromUtf8(e.what());
}

QString messageEchecBase(const std::exception& e, const QString& quoi)
{
    const QString debut = quoi.isEmpty() ? QStringLiteral("L'enregistrement n'a pas été fait.") : quoi;
    const CauseEchecBase c = causeEchecBase(e);
    const QString technique = QString::fromUtf8(e.what());
    // Autre alone does not tell a refusal of the program from an unlisted SQLite code; the cast
    // does. Only the latter goes on to the log and the general advice.
    if (c == CauseEchecBase::Autre && !dynamic_cast<const SqliteErreur*>(&e)) {
        // The program's own refusal, already in French and meant to be read.
        return technique.isEmpty() ? debut : debut + QLatin1Char(' ') + technique;
    }
    journal(QStringLiteral("⚠️ [Base] ") + debut + QStringLiteral(" — ") + technique);
    return debut + QLatin1Char(' ') + pourquoi(c);
}
}
