#pragma once
#include "salle_sport/abonnes_salle_service.h"

namespace zolt::salle {

// The specialities the coach form offers, in their order (the last is "Autre").
const QStringList& specialites();
// Every value but "non", an absent one included, is an active coach.
bool coachActif(const QVariantMap& coach);
// The live coaches of the branch, active or not, by name without regard to case.
QCoro::Task<QVariantList> chargerCoachs(ContexteSalle c);
// The coaches whose name, telephone or speciality holds the trimmed, lower-cased query.
QVariantList filtrerCoachs(const QVariantList& coachs, const QString& requete);
// A new coach (empty key: the values get their key, token, creation time and flags) or the
// edited fields of a coach.
QCoro::Task<> enregistrerCoach(ContexteSalle c, QVariantMap valeurs, QString iu);
QCoro::Task<> supprimerCoach(ContexteSalle c, QString iu);
}
