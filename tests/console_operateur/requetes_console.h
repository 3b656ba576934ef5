#pragma once
#include "serveur_demo.h"
#include <QStringList>
#include <QUrlQuery>

namespace zolt::test {
// The requests the demo server received at a script with that action, oldest first.
inline QList<demo::Requete> requetesAction(demo::ServeurDemo& s, const QString& chemin, const QString& action)
{
    QList<demo::Requete> r;
    for (const auto& q : s.requetesVers(chemin))
        if (q.champ(QStringLiteral("action")) == action) r << q;
    return r;
}

// A form request's field names in the order they were sent.
inline QStringList nomsChampsRequete(const demo::Requete& q)
{
    QStringList noms;
    for (const auto& p : QUrlQuery(QString::fromUtf8(q.corps)).queryItems()) noms << p.first;
    return noms;
}
}
