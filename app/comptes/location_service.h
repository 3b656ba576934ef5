#pragma once
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// Where the signed-in user's computer is: a position from the platform's geolocation service
// (channel "zolt/geolocalisation"), kept in the preferences latitude and longitude, and
// reported to the server, which answers with the place names.
class LocationService {
public:
    enum class Permission { Refusee, RefuseeDefinitivement, PendantUtilisation, Toujours, Indeterminee };

    static LocationService& instance();

    bool isLocationServiceEnabled() const;
    Permission checkPermission() const;
    Permission requestPermission() const;
    // True when a position was obtained and kept in the instance; never fails outward.
    QCoro::Task<bool> getCurrentLocation();

    std::optional<double> latitude() const { return _latitude; }
    std::optional<double> longitude() const { return _longitude; }

    // True when the server recorded the position; never fails outward, shows nothing.
    static QCoro::Task<bool> pushLocationToServer(bool capture = false);
    // The screens' position capture: stores latitude and longitude when a position comes.
    static QCoro::Task<> latitudeEtLongitude();

    static Permission permissionDepuis(const QString& texte);
    // Tests.
    void reinitialiser();

private:
    LocationService() = default;
    std::optional<double> _latitude;
    std::optional<double> _longitude;
};
}
