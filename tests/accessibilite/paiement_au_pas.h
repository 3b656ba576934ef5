#pragma once
// A mobile-money payment walked through its states in step with Orca: each next state shows only
// once Orca has said the one before, never after a time tuned to how fast this run's Orca is (a
// machine that slows down mid-run would make it drop a state). The demo gateway answers the
// page's status checks with an unreadable reply until the case lets the payment move on: a page
// ignores such a reply and asks again at its next check, so its state stays on screen meanwhile.
#include "orca_entendu.h"
#include "scripts_appercu_ventes.h"
#include "serveur_demo.h"
#include <QStringList>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace zolt::test {

class PaiementAuPas {
public:
    // The gateway's checks of every payment of `serveur` wait from now on.
    explicit PaiementAuPas(demo::ServeurDemo& serveur) : _serveur(serveur) { _serveur.forcer(chemin(), demo::Reponse::brut({}, "text/plain")); }
    ~PaiementAuPas() { _serveur.nePlusForcer(chemin()); }
    PaiementAuPas(const PaiementAuPas&) = delete;
    PaiementAuPas& operator=(const PaiementAuPas&) = delete;

    // The payment's next state at the page's next check: after the wait for the PIN, the
    // network's check (every later check says it is still pending); after that, its confirmation.
    void avancer()
    {
        _serveur.nePlusForcer(chemin());
        demo::definirVerificationsAvantConfirmation(_serveur, ++_pas == 1 ? std::numeric_limits<int>::max() : 1);
    }

    // The payment goes through `etats`, in order, as Orca says them: each is awaited on the page
    // (`montre` gives its status line's words), then Orca is let say it (after the first `depuis`
    // utterances), and only then does the gateway answer the next check. Each wait's cap is the
    // one of every wait on Orca: only a hang reaches it. Whether Orca said every state.
    bool entendre(const QStringList& etats, const std::function<QString()>& montre, int depuis)
    {
        for (qsizetype i = 0; i < etats.size(); ++i) {
            const QString& etat = etats.at(i);
            if (i > 0) avancer();
            if (!QTest::qWaitFor([&] { return montre().contains(etat); }, orca::plafondMs)) {
                ADD_FAILURE() << "la page ne montre pas « " << etat.toStdString() << " » ; elle montre « " << montre().toStdString() << " »";
                return false;
            }
            if (!orca::laisserDire(etat, depuis)) {
                ADD_FAILURE() << "Orca n'a pas dit « " << etat.toStdString() << " » ; il a dit : " << orca::ditDepuis(depuis).toStdString();
                return false;
            }
        }
        return true;
    }

    // The gateway's cadences under which a page waits out its countdown only on a hang: its 60
    // seconds last as long as a wait on Orca may, a check at each of them.
    static constexpr int secondeMs = orca::plafondMs / 60;

private:
    static QString chemin() { return QStringLiteral("/qirma/mob/transactionid_tarvixpos.php"); }
    demo::ServeurDemo& _serveur;
    int _pas = 0;
};
}
