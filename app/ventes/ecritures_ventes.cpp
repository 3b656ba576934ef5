/*
 * Hands sales writes to JournalAttente; a throw surfaces when the task is awaited.
 */
#include "ventes/ecritures_ventes.h"
#include "services/journal_attente.h"

namespace zolt {

QCoro::Task<QJsonValue> EcrituresVentes::ecrire(QString genre, QJsonObject donnees) { co_return JournalAttente::appliquer(genre, donnees); }
}
