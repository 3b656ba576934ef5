#pragma once
// A loopback page server and a window with a navigation stack, for the web page screens.
#include "components/navigateur.h"
#include "fixture.h"
#include "web/vues_web.h"
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <atomic>
#include <memory>

namespace zolt::test {

// As root, the web engine runs without its sandbox; the program's plug-in does the same.
inline const bool moteurWebPrepare = [] {
    web::preparerMoteur();
    return true;
}();

class AvecPagesWeb : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        // A page titled by `titre`, answering `statut`, with a missing image and a link; with
        // `vers`, a redirection there instead.
        serveur().route("/page.php", [](const demo::Requete& r, demo::ServeurDemo&) {
            if (!r.champ("vers").isEmpty()) {
                auto rep = demo::Reponse::brut("", "text/html; charset=utf-8", 302);
                rep.entetes.append({"Location", r.champ("vers").toUtf8()});
                return rep;
            }
            const QByteArray corps = "<html><head><title>" + r.champ("titre", "Page").toUtf8() +
                                     "</title></head><body><img src='/absente.png'><a id='lien' href='/page.php?titre=Suite'>suite</a>"
                                     "</body></html>";
            return demo::Reponse::brut(corps, "text/html; charset=utf-8", r.champ("statut", "200").toInt());
        });
        serveur().route("/coupee.php", [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::coupure(); });
        // Fails with 503 while `pannes` is above zero, then serves a page.
        serveur().route("/instable.php", [this](const demo::Requete&, demo::ServeurDemo&) {
            if (pannes > 0) {
                --pannes;
                return demo::Reponse::brut("<html><body>indisponible</body></html>", "text/html; charset=utf-8", 503);
            }
            return demo::Reponse::brut("<html><head><title>Revenue</title></head><body>ok</body></html>", "text/html; charset=utf-8");
        });
        fenetre = std::make_unique<QWidget>();
        fenetre->resize(1000, 700);
        nav = new Navigateur(fenetre.get());
        nav->resize(1000, 700);
        fenetre->show();
        base = new QWidget;
        base->setObjectName("Appelant");
        nav->push(base);
    }
    void TearDown() override
    {
        fenetre.reset();
        ZoltTest::TearDown();
    }
    template <class Vue>
    Vue* ouvrir(const QString& chemin)
    {
        auto* v = new Vue(serveur().url() + chemin);
        nav->push(v);
        return v;
    }

    // The home button of a page leaves only the main dashboard.
    template <class Vue>
    void verifierAccueilSeul()
    {
        auto* v = ouvrir<Vue>("/page.php");
        QTest::mouseClick(v->template findChild<QToolButton*>("accueil"), Qt::LeftButton);
        EXPECT_EQ(nav->profondeur(), 1);
        EXPECT_EQ(nav->nomCourant(), "Dashboard");
    }

    std::unique_ptr<QWidget> fenetre;
    Navigateur* nav = nullptr;
    QWidget* base = nullptr;
    std::atomic<int> pannes = 0;
};
}
