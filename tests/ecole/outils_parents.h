#pragma once
// Learners of two schools in the demo server's store, linked to parents by telephone and
// e-mail, and a signed-in parent, for the parents' space screens.
#include "ecole/parent_api.h"
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/secrets.h"
#include "scripts_parents.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "substitut_ecran.h"
#include <QJsonObject>
#include <QLabel>

namespace zolt::test {

// An answer of the parents' script that a screen cannot use, and the text it shows for it.
struct EchecParent {
    const char* nom;
    demo::Reponse reponse;
    QString message;
};

class EspaceParent : public ZoltTest {
protected:
    const QString telParent = QStringLiteral("0812345678");

    void SetUp() override
    {
        ZoltTest::SetUp();
        Secrets::reinitialiser();
        attendre(Secrets::effacer(QStringLiteral("parent_token")));
        serveur().garderRequetes(300);
    }

    void TearDown() override
    {
        attendre(Secrets::effacer(QStringLiteral("parent_token")));
        ZoltTest::TearDown();
    }

    // A live learner of a school's branch S1 in the server's store.
    void semerApprenant(const QString& idm, const QString& code, const QString& nom, const QJsonObject& plus = {})
    {
        QJsonObject o{{"iu", idm + code}, {"code", code}, {"nom", nom}, {"postnom", "no"}, {"prenom", "Junior"}, {"idm", idm},
                      {"id_suc", "S1"}, {"status", "0"}, {"tot_frais", 300}, {"sexe", "F"}, {"classe", "C1"}};
        for (auto it = plus.begin(); it != plus.end(); ++it) o.insert(it.key(), it.value());
        demo::stockerLignes(serveur(), QStringLiteral("apprenants"), idm, {o});
    }

    void semerLigne(const QString& table, const QString& idm, const QJsonObject& o) { demo::stockerLignes(serveur(), table, idm, {o}); }

    // A parent signed in as the code check leaves it: telephone in the preferences, the token the
    // server handed out, in the credential store.
    void connecter(const QString& tel)
    {
        const ReponseParent demande = attendre(ParentApi::appeler(champsDe(QStringLiteral("action"), QStringLiteral("request_otp"), QStringLiteral("telephone"), tel), 25, true));
        ASSERT_TRUE(demande.succes()) << demande.message.toStdString();
        const ReponseParent r = attendre(ParentApi::appeler(champsDe(QStringLiteral("action"), QStringLiteral("verify_otp"), QStringLiteral("telephone"), tel,
                                                                     QStringLiteral("code"), serveur().dernierCode(tel)),
                                                            20, true));
        ASSERT_TRUE(r.succes()) << r.message.toStdString();
        attendre(ParentApi::enregistrerConnexion(tel, r.donnees.value(QStringLiteral("token")).toString()));
    }

    // The requests that reached the parents' script with that action.
    QList<demo::Requete> appels(const QString& action)
    {
        QList<demo::Requete> r;
        for (const auto& q : serveur().requetesVers(QStringLiteral("/zolt/mob/api_parent_mobile.php")))
            if (q.champ(QStringLiteral("action")) == action) r << q;
        return r;
    }

    // The texts of every label under a widget.
    static QStringList textes(QWidget* w)
    {
        QStringList t;
        for (auto* l : w->findChildren<QLabel*>()) t << l->text();
        return t;
    }
};
}
