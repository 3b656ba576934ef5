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

void LocalAlertsService::montrer(const QString& cle, int heure, const QString& titre, const QString& texte)
{
    const QDateTime t = Horloge::maintenant();
    if (texte.isEmpty() || t.time().hour() != heure) return;
    auto& p = PreferencesService::instance().init();
    const QString jour = t.date().toString(Qt::ISODate);
    const QString clePref = QStringLiteral("alerte_locale_") + cle + QLatin1Char('_') + QString::number(heure);
    if (p.texte(clePref) == jour) return;
    p.setString(clePref, jour);
    const auto r = Canaux::instance().appeler(QString::fromLatin1(canal::notifications), QStringLiteral("afficher"),
                                              QCborMap{{QStringLiteral("titre"), titre}, {QStringLiteral("texte"), texte}});
    if (!r.ok) journal(QStringLiteral("🔔 ") + titre + QStringLiteral(" : ") + texte);
}

void LocalAlertsService::verifier()
{
    try {
        if (_enAttente > 0) {
            const QString texte = _enAttente == 1 ? QStringLiteral("1 enregistrement attend d'être envoyé en ligne.")
                                                  : QStringLiteral("%1 enregistrements attendent d'être envoyés en ligne.").arg(_enAttente);
            for (int h : {15, 18}) montrer(QStringLiteral("pending"), h, QStringLiteral("Données non envoyées en ligne"), texte);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("LocalAlerts pending: ") + QString::fromUtf8(e.what()));
    }
    try {
        montrer(QStringLiteral("matin"), 7, QStringLiteral("Alerte stock"), _matin);
    } catch (const std::exception& e) {
        journal(QStringLiteral("LocalAlerts matin: ") + QString::fromUtf8(e.what()));
    }
    try {
        montrer(QStringLiteral("recettes"), 19, QStringLiteral("Recettes du jour"), _recettes);
    } catch (const std::exception& e) {
        journal(QStringLiteral("LocalAlerts recettes: ") + QString::fromUtf8(e.what()));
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
