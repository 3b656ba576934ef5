#pragma once
#include "services/api_http.h"
#include <QJsonArray>
#include <QJsonValue>
#include <stdexcept>
#include <chrono>

namespace zolt::abonnes {

// A refusal or a failure of the sector's online scripts, with the text the screens show.
class ErreurApiAbonnes : public std::runtime_error {
public:
    explicit ErreurApiAbonnes(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    QString message() const { return _message; }

private:
    QString _message;
};

inline constexpr const char* cheminApiAbonnes = "/zolt/mob/api_abonnes.php";
inline constexpr const char* cheminApiZones = "/zolt/mob/api_zones.php";

// The online scripts of the subscription sector (subscribers, prestations, payments, zones):
// every call is a form POST with `action`, the merchant and (unless told otherwise) the branch
// taken from the preferences; the answer is a JSON object whose `status` is "success".
class ApiAbonnes {
public:
    enum class Genre { Lecture, Ecriture };

    // The answer's `data` (null when absent). Throws ErreurApiAbonnes with the answer's
    // `message`, "Erreur API" when the answer is no JSON object, or the transport's French text.
    // A write is sent once only: it may record a payment or a prestation.
    static QCoro::Task<QJsonValue> appeler(QString chemin, QString action, ChampsFormulaire champs, std::chrono::milliseconds delai,
                                           Genre genre, bool avecSuccursale = true);

    // The rows of a `data` list, as maps from column to value.
    static QList<QVariantMap> lignes(const QJsonValue& data);
    // A real as the scripts take it: its shortest decimal text with a point, ".0" kept when whole.
    static QString reel(double v);
    // The text of a failed answer (nullopt when the answer is a success).
    static std::optional<QString> echec(const ReponseApi& r);
};
}
