// Reachability and the small scripts every client relies on. The probe's body says "ok".
#include "plateforme/horloge.h"
#include "serveur_demo.h"
#include <QDateTime>

namespace {
demo::Inscription inscriptionBase([](demo::ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/ping.php"), [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"}, {"message", "ok"},
                                    {"time", zolt::Horloge::maintenantUtc().toString(Qt::ISODate)}});
    });
});
}
