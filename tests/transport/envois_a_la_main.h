#pragma once
// An upload by hand of a table's waiting rows, two at once and beside a background pass in
// either order: each waiting row reaches the server once, by whichever road read it first, and
// none is left waiting. Shared by the sectors whose screens send a table's rows by hand.
#include "fixture.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <optional>

namespace zolt::test {

struct RouteALaMain {
    const char* nom;
    QString table;
    QString drapeau;                                     // the table's upload flag
    std::function<void(const QString& cle)> ajouter;     // a row waiting to go up, under its own key
    std::function<QCoro::Task<>()> envoyer;              // the upload by hand
    QString script;                                      // the script it posts to
    QString champ;                                       // the field that carries the rows
    QString action;                                      // the background pass's action; empty when it does not send the table
};

// The rows the requests since the `depuis`-th carried: those to the road's script and those of
// the background pass's action.
inline int lignesRecues(const demo::ServeurDemo& s, qsizetype depuis, const RouteALaMain& c)
{
    int n = 0;
    const QList<demo::Requete>& r = s.requetes();
    for (qsizetype i = depuis; i < r.size(); ++i) {
        const demo::Requete& q = r.at(i);
        if (q.chemin == c.script) n += int(QJsonDocument::fromJson(q.champ(c.champ).toUtf8()).array().size());
        else if (!c.action.isEmpty() && q.chemin == QLatin1String("/zolt/mob/api_auto_sync.php") && q.champ("action") == c.action)
            n += int(QJsonDocument::fromJson(q.champ("data").toUtf8()).array().size());
    }
    return n;
}

// A fixture of a sector's tests, with the run of a road as the heading says (its server keeps
// the requests: garderRequetes).
template <typename Base>
class AvecEnvoisALaMain : public Base {
protected:
    void chaqueLigneUneFois(const RouteALaMain& c)
    {
    demo::ServeurDemo& serveur = this->serveur();
    SCOPED_TRACE(c.nom);
    const auto enAttente = [&] {
        return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 'no'").arg(c.table, c.drapeau)).toInt();
    };
    const auto calme = [] { EXPECT_TRUE(Base::attendreQue([] { return !AutoSyncService::instance().passeEnCours(); })); };
    const auto ajouter = [&](const QString& prefixe) {
        const int avant = enAttente();
        for (int i = 1; i <= 3; ++i) c.ajouter(QStringLiteral("%1-%2%3").arg(QString::fromLatin1(c.nom), prefixe).arg(i));
        ASSERT_EQ(enAttente(), avant + 3);
    };
    ASSERT_EQ(enAttente(), 0) << "the case starts with nothing waiting";

    if (!c.action.isEmpty()) {
        // The pass alone sends the table: beside it, each row goes by one road or the other.
        ajouter(QStringLiteral("A"));
        const qsizetype avant = serveur.requetes().size();
        Base::attendre(AutoSyncService::instance().syncNow(true, true));
        calme();
        ASSERT_EQ(lignesRecues(serveur, avant, c), 3) << "the background pass sends the table";
        ASSERT_EQ(enAttente(), 0);
    }

    ajouter(QStringLiteral("K"));
    qsizetype avant = serveur.requetes().size();
    {
        QCoro::Task<> premier = c.envoyer();
        QCoro::Task<> second = c.envoyer();
        Base::attendre(std::move(premier));
        Base::attendre(std::move(second));
    }
    EXPECT_EQ(lignesRecues(serveur, avant, c), 3) << "two uploads at once";
    EXPECT_EQ(enAttente(), 0);

    if (c.action.isEmpty()) return;
    for (const bool passeDAbord : {false, true}) {
        SCOPED_TRACE(passeDAbord ? "la passe puis l'envoi" : "l'envoi puis la passe");
        ajouter(passeDAbord ? QStringLiteral("P") : QStringLiteral("E"));
        avant = serveur.requetes().size();
        std::optional<QCoro::Task<>> passe;
        if (passeDAbord) passe.emplace(AutoSyncService::instance().syncNow(true, true));
        QCoro::Task<> envoi = c.envoyer();
        if (!passeDAbord) passe.emplace(AutoSyncService::instance().syncNow(true, true));
        Base::attendre(std::move(envoi));
        Base::attendre(std::move(*passe));
        calme();
        EXPECT_EQ(lignesRecues(serveur, avant, c), 3) << "an upload beside a pass";
        EXPECT_EQ(enAttente(), 0);
    }
}
};
}
