#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt::restaurant::reseau {

// On the shop's local network one device holds a table's order at a time. The serving device
// keeps who holds each table; the other devices ask it before their first line on a table
// (POST /tables/prendre) and give the table back once they have no open line on it
// (POST /tables/rendre). Both routes sit behind the shop's key and are idempotent: asking again
// for a table one holds, or giving back a table one no longer holds, changes nothing.

// This device's identifier, drawn once and kept in the preferences.
QString identifiantAppareil();

// The refusal shown when another device holds the table.
inline const QString messageTableServie = QStringLiteral("Table servie sur un autre appareil");

// ---- Serving device -------------------------------------------------------------------------
struct Tenue {
    bool accordee = false;
    QString detenteur;   // the device that holds the table after the request
};
// Gives the table to the device unless another holds it.
// A hold asked over the network carries the peer address it came from (empty on the serving
// device itself): only the same device from the same address holds it or gives it back.
Tenue prendre(const QString& iuTable, const QString& appareil, const QString& adresse = {});
// Gives the table back when this device holds it (or nobody does); false when another holds it.
bool rendre(const QString& iuTable, const QString& appareil, const QString& adresse = {});
// Frees a table whatever device holds it (a device lost with the table), behind the
// administrator's guard on the serving device's screen.
void liberer(const QString& iuTable);
// Gives back the table, when this device holds it and no open line is left on it here.
void rendreSiVide(const QString& iuTable, const QString& appareil);
// The same for every table the device holds (at each load of the tables).
void rendreTablesVides(const QString& appareil);
std::optional<QString> detenteur(const QString& iuTable);
// Adds the two routes to the local-network server (once).
void installerRoutes();

// ---- Client device --------------------------------------------------------------------------
struct ReponseReseau {
    int statut = 0;         // 0: no answer
    QJsonObject json;
    QString erreur;
    bool delai = false;     // no answer within the time allowed
    QByteArray corps;
};
// Requests to the serving device wait this long for its answer.
constexpr int delaiReseauMs = 60000;
// One GET of a path of the serving device, with the shop's key.
QCoro::Task<ReponseReseau> lire(QString adresse, QString cle, QString chemin);
// One POST of a JSON body to the serving device, with the shop's key.
QCoro::Task<ReponseReseau> poster(QString adresse, QString cle, QString chemin, QJsonObject corps);
// Asks the serving device for the table; throws RefusResto with messageTableServie when another
// device holds it, or with the connection's message when no answer came.
QCoro::Task<> demanderTable(QString adresse, QString cle, QString iuTable);
// Gives the table back; true when the serving device confirmed.
QCoro::Task<bool> rendreTable(QString adresse, QString cle, QString iuTable);

// The tables this device holds as confirmed by the serving device: they stay writable while the
// serving device is away.
bool tenueConfirmee(const QString& iuTable);
// Asks for the table unless already confirmed; then the table is kept as confirmed.
QCoro::Task<> tenirTable(QString adresse, QString cle, QString iuTable);
// The table goes back, through the local-network outbox (EnvoisServeurLocal), when no open line
// is left on it on this device.
QCoro::Task<> rendreSiVideClient(QString adresse, QString cle, QString iuTable);
// The same for every table this device holds (at each load of the tables), to the serving device
// of the preference `server_url` with the key kept on this device.
QCoro::Task<> rendreTablesVidesClient();
}
