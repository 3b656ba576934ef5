#include "comptes/location_service.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QCborMap>
#include <QJsonObject>

namespace zolt {

namespace {
ReponseCanal appeler(const QString& methode, const QCborValue& arguments = {})
{
    return Canaux::instance().appeler(QString::fromLatin1(canal::geolocalisation), methode, arguments);
}

QString texteReel(std::optional<double> v) { return v ? texteValeur(QVariant(*v)) : QString(); }
}

LocationService& LocationService::instance()
{
    static LocationService s;
    return s;
}

void LocationService::reinitialiser()
{
    _latitude.reset();
    _longitude.reset();
}

LocationService::Permission LocationService::permissionDepuis(const QString& texte)
{
    if (texte == QLatin1String("refusee")) return Permission::Refusee;
    if (texte == QLatin1String("refusee_definitivement")) return Permission::RefuseeDefinitivement;
    if (texte == QLatin1String("pendant_utilisation")) return Permission::PendantUtilisation;
    if (texte == QLatin1String("toujours")) return Permission::Toujours;
    return Permission::Indeterminee;
}

bool LocationService::isLocationServiceEnabled() const
{
    const ReponseCanal r = appeler(QStringLiteral("serviceActif"));
    return r.ok && r.valeur.toBool();
}

LocationService::Permission LocationService::checkPermission() const
{
    const ReponseCanal r = appeler(QStringLiteral("permission"));
    return r.ok ? permissionDepuis(r.valeur.toString()) : Permission::Refusee;
}

LocationService::Permission LocationService::requestPermission() const
{
    const ReponseCanal r = appeler(QStringLiteral("demanderPermission"));
    return r.ok ? permissionDepuis(r.valeur.toString()) : Permission::Refusee;
}

QCoro::Task<bool> LocationService::getCurrentLocation()
{
    try {
        if (!isLocationServiceEnabled()) {
            journal(QStringLiteral("Localisation désactivée."));
            co_return false;
        }
        Permission p = checkPermission();
        if (p == Permission::Refusee) {
            p = requestPermission();
            if (p == Permission::Refusee) {
                journal(QStringLiteral("Permission refusée."));
                co_return false;
            }
        }
        if (p == Permission::RefuseeDefinitivement) {
            journal(QStringLiteral("Permission refusée définitivement."));
            co_return false;
        }
        const ReponseCanal r = appeler(QStringLiteral("position"), QCborMap{{QStringLiteral("precision"), QStringLiteral("haute")}});
        if (!r.ok) throw std::runtime_error((r.message.isEmpty() ? r.code : r.message).toStdString());
        const QCborValue lat = r.valeur[QStringLiteral("latitude")];
        const QCborValue lng = r.valeur[QStringLiteral("longitude")];
        _latitude = lat.isDouble() || lat.isInteger() ? std::optional<double>(lat.toDouble()) : std::nullopt;
        _longitude = lng.isDouble() || lng.isInteger() ? std::optional<double>(lng.toDouble()) : std::nullopt;
        journal(QStringLiteral("Position: ") + texteReel(_latitude) + QStringLiteral(", ") + texteReel(_longitude));
        co_return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur position: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<> LocationService::latitudeEtLongitude()
{
    auto& s = instance();
    if (co_await s.getCurrentLocation()) {
        const QString lat = texteValeur(QVariant(s.latitude().value_or(0.0)));
        const QString lng = texteValeur(QVariant(s.longitude().value_or(0.0)));
        journal(QStringLiteral("Lat: ") + lat + QStringLiteral(", Lng: ") + lng);
        try {
            auto& p = prefs();
            p.setString(QStringLiteral("latitude"), lat);
            p.setString(QStringLiteral("longitude"), lng);
            journal(QStringLiteral("📍 Coordonnées enregistrées."));
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur position: ") + QString::fromUtf8(e.what()));
        }
    } else {
        journal(QStringLiteral("Impossible d'obtenir la position"));
    }
}

QCoro::Task<bool> LocationService::pushLocationToServer(bool capture)
{
    try {
        // Held, not referred to: the store outlives a reset of the services while this waits.
        const std::shared_ptr<PreferencesStore> magasin = PreferencesService::instance().partage();
        PreferencesStore& p = *magasin;
        const QString idm = p.texte(QStringLiteral("idm"));
        const QString email = p.texte(QStringLiteral("email"));
        if (idm.isEmpty() && email.isEmpty()) co_return false;
        QString lat = p.texte(QStringLiteral("latitude"));
        QString lng = p.texte(QStringLiteral("longitude"));
        if (capture || lat.isEmpty() || lng.isEmpty()) {
            auto& s = instance();
            if (co_await s.getCurrentLocation()) {
                lat = texteReel(s.latitude());
                lng = texteReel(s.longitude());
                p.setString(QStringLiteral("latitude"), lat);
                p.setString(QStringLiteral("longitude"), lng);
            }
        }
        if (lat.isEmpty() || lng.isEmpty()) co_return false;
        const QString dateMaj = Horloge::maintenant().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const ChampsFormulaire champs = {{QStringLiteral("action"), QStringLiteral("update_location")},
                                         {QStringLiteral("idm"), idm},
                                         {QStringLiteral("email"), email},
                                         {QStringLiteral("latitude"), lat},
                                         {QStringLiteral("longitude"), lng},
                                         {QStringLiteral("table"), QStringLiteral("utilisateurs")},
                                         {QStringLiteral("date_maj"), dateMaj}};
        const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_geolocation.php"), champs, std::chrono::seconds(18));
        if (!r.ok || r.statutHttp != 200 || !r.succes()) co_return false;
        const auto champ = [&r](const char* cle, const QString& repli) {
            const QJsonValue v = r.json.value(QLatin1String(cle));
            return v.isUndefined() || v.isNull() ? repli : texteValeur(v);
        };
        static const char* const lieux[] = {"pays", "ville", "etat", "commune", "quartier", "avenue"};
        for (const char* cle : lieux) p.setString(QLatin1String(cle), champ(cle, QString()));
        p.setString(QStringLiteral("date_derniere_localisation"), champ("date_derniere_localisation", dateMaj));
        p.setString(QStringLiteral("latitude"), champ("latitude", lat));
        p.setString(QStringLiteral("longitude"), champ("longitude", lng));
        co_return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Position] envoi impossible : ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}
}
