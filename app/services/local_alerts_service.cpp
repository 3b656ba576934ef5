/*
 * Holds the latest pending count and two alert texts in memory and compares them once a minute
 * with fixed hours of the day. The three setters store their value and start the timer, whose tick
 * goes through `verifier` to `montrer`, then to `afficher` and the notifications channel. The day
 * each alert last fired is kept in the preferences, so a restart within the same hour does not
 * repeat it.
 */
#include "services/local_alerts_service.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/preferences_service.h"
#include <QCborMap>

namespace zolt {

LocalAlertsService& LocalAlertsService::instance()
{
    static LocalAlertsService* s = new LocalAlertsService;
    return *s;
}

LocalAlertsService::LocalAlertsService()
{
    _horloge.setInterval(60'000);
    connect(&_horloge, &QTimer::timeout, this, [this] { verifier(); });
}

void LocalAlertsService::assurerHorloge()
{
    // Starting an active QTimer begins its interval again: without this test, updates arriving
    // less than a minute apart would keep putting off the check.
    if (!_horloge.isActive()) _horloge.start();
}

void LocalAlertsService::reprogrammerAlertesPending(int enAttente)
{
    _enAttente = std::max(0, enAttente);
    assurerHorloge();
}

void LocalAlertsService::reprogrammerAlerteMatin(const QString& texte)
{
    _matin = texte;
    assurerHorloge();
}

void LocalAlertsService::reprogrammerAlerteRecettes(const QString& texte)
{
    _recettes = texte;
    assurerHorloge();
}

bool LocalAlertsService::afficher(int id, const QString& titre, const QString& texte)
{
    const auto r = Canaux::instance().appeler(QString::fromLatin1(canal::notifications), QStringLiteral("afficher"),
                                              QCborMap{{QStringLiteral("id"), id}, {QStringLiteral("titre"), titre}, {QStringLiteral("texte"), texte}});
    if (!r.ok) journal(QStringLiteral("🔔 ") + titre + QStringLiteral(" : ") + texte);
    return r.ok;
}

void LocalAlertsService::afficherMaintenantMac(const QString& titre, const QString& texte)
{
    afficher(9107, titre.isEmpty() ? QStringLiteral("ZOLT") : titre, texte);
}

void LocalAlertsService::montrer(const QString& marque, int id, int heure, const QString& titre, const QString& texte)
{
    const QDateTime t = Horloge::maintenant();
    // The whole hour matches, so 15 covers 15:00 to 15:59. An empty text leaves before the day is
    // marked: with 0 rows at 15:10 and 3 at 15:20, the alert still appears at 15:20.
    if (texte.isEmpty() || t.time().hour() != heure) return;
    auto& p = PreferencesService::instance().init();
    const QString jour = t.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (p.texte(marque) == jour) return;
    p.setString(marque, jour);
    afficher(id, titre, texte);
}

void LocalAlertsService::verifier()
{
    // An exception must not leave a slot called by Qt's event loop. One thrown by an alert skips
    // those after it until the next tick.
    try {
        const QString texte = _enAttente <= 0 ? QString()
                              : _enAttente == 1 ? QStringLiteral("1 enregistrement attend d'être envoyé en ligne.")
                                                : QStringLiteral("%1 enregistrements attendent d'être envoyés en ligne.").arg(_enAttente);
        montrer(QStringLiteral("alerte_pend15_jour"), 9101, 15, QStringLiteral("Données non envoyées en ligne"), texte);
        montrer(QStringLiteral("alerte_pend18_jour"), 9102, 18, QStringLiteral("Données non envoyées en ligne"), texte);
        montrer(QStringLiteral("alerte_matin_jour"), 9103, 7, QStringLiteral("Alerte stock"), _matin);
        montrer(QStringLiteral("alerte_recettes_jour"), 9104, 19, QStringLiteral("Recettes du jour"), _recettes);
    } catch (const std::exception& e) {
        journal(QStringLiteral("LocalAlerts: ") + QString::fromUtf8(e.what()));
    }
}

void LocalAlertsService::reinitialiser()
{
    _horloge.stop();
    _enAttente = 0;
    _matin.clear();
    _recettes.clear();
}
}
