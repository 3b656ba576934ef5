#pragma once
#include "services/api_http.h"
#include <QColor>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// How many of the chosen recipients exist and how many have the application; −1 when the server
// could not say.
struct Joignables {
    int selected = -1;
    int joignables = -1;
};

// The line a sending sheet shows about its recipients.
struct LigneJoignables {
    QString texte;
    QColor couleur;
    QString icone;
};

// The console's requests carry the operator's token last; the server refuses them without it.
QCoro::Task<ReponseApi> posterConsole(QString jeton, ChampsFormulaire champs, std::chrono::milliseconds delai);
// A send: one request, never repeated by the client (a notification must not go out twice).
QCoro::Task<ReponseApi> envoyerConsole(QString script, QString jeton, ChampsFormulaire champs);
// The reachability of a target: the filter fields, "joignables", then the target's fields.
QCoro::Task<Joignables> joignablesConsole(QString jeton, ChampsFormulaire filtres, ChampsFormulaire cible);
// Nothing yet: the check is running.
LigneJoignables ligneJoignables(const std::optional<Joignables>& resultat);
// "Notification envoyée : ok / tokens appareil(s)…" from a send's success answer; with the
// merchants' count when the answer carries one.
QString messageEnvoiConsole(const QJsonObject& reponse, bool avecEntreprises);
// A link a notification may carry: an absolute http or https address.
bool lienConsoleValide(const QString& lien);
}
