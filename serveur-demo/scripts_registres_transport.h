#pragma once
#include "serveur_demo.h"
#include <QList>
#include <QString>
#include <QVariantMap>

namespace demo::registres {

// The buses, destinations, seats and drivers: tables whose rows the server keeps once for every road
// that writes them (the registers' push, the background synchronisation's upload, the online
// screens), under one rule, so that the register's pull and the synchronisation's pulls serve
// the same copy of each row.
bool tenueUneFois(const QString& table);

// Stores rows of such a table as a device wrote them, each under its key: the later write of a
// key wins, but a deletion is final: a live copy of a row the server holds deleted is not taken,
// and the deleted row is served again to the pulls, so a device whose live copy was refused
// receives the deletion. The copy goes into the synchronisation's store and into the transport
// scripts' table that the online screens list. Runs inside the caller's transaction, if any.
void stocker(ServeurDemo& s, const QString& table, const QString& idm, const QList<QVariantMap>& lignes);
}
