#pragma once
#include "serveur_demo.h"
#include <QDate>
#include <QString>

// The staff scripts: workers, their photos, service hours, attendance and the check-in page,
// over the generic row store (tables "travailleurs", "horaires_service", "presences_travailleur").
namespace demo::personnel {
// The branch's check-in token of a day, the one the attendance QR code ends with.
QString jetonDuJour(ServeurDemo& s, const QString& idm, const QString& idSuc, const QDate& jour);
}
