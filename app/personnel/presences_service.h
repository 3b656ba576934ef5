#pragma once
#include "personnel/personnel_service.h"
#include "personnel/regles_personnel.h"
#include <QDate>
#include <QMap>

namespace zolt::personnel {

// A branch's week as the service-hours screen shows it.
struct JourService {
    QString debut = QStringLiteral("08:00");
    QString fin = QStringLiteral("17:00");
    bool actif = true;
};
struct SemaineService {
    QMap<QString, JourService> jours;   // by French day name; every day present
    int tolere = 0;
    SemaineService();
};

// The branch's week: every day 08:00–17:00 worked, overlaid with what the server or the table
// holds. A failed read is silent and keeps what was read before it.
QCoro::Task<SemaineService> chargerHoraires(ContextePersonnel c);
// Writes the seven days (and the one tolerance) of the branch: online in one request, locally
// in one transaction that revives a deleted day instead of adding a second one.
QCoro::Task<> enregistrerHoraires(ContextePersonnel c, SemaineService s);

// The weekday's hours that rate an event: the branch's own row first, else the merchant's
// newest; an inactive or missing day gives the empty schedule.
Horaire horaireDuJour(const QString& idm, const QString& idSuc, const QString& jour);

// Where an event is recorded from: the card scan ("qr_app") or the list's manual entry ("manuel").
struct PosteDePointage {
    QString idm, idSuc;
    bool scan = false;
    QString source() const { return scan ? QStringLiteral("qr_app") : QStringLiteral("manuel"); }
};

// Records an arrival ("arrivee") or a departure ("depart") of a worker on the device and returns
// the message to show; an event of a kind already recorded that day writes nothing.
QCoro::Task<QString> enregistrerOffline(PosteDePointage p, QVariantMap travailleur, QString type, QDate date, QString heure);

// A new attendance row of the day for the worker.
QVariantMap nouvelleLignePresence(const PosteDePointage& p, const QVariantMap& travailleur, const QDate& date, const Horaire& h);

// The branch's attendance of the period held by the server, merged into the table in one
// transaction: a known key takes the server's status, any other row is added (table columns
// only). The synchronisation is told once, after the commit.
struct ImportPresences {
    int ajouts = 0, majs = 0;
};
QCoro::Task<ImportPresences> importerPresences(QString idm, QString idSuc, QString debut, QString fin);
}
