#pragma once
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace zolt {

using ChampsFormulaire = QList<QPair<QString, QString>>;

// The answer of a server call. `ok` means an HTTP answer arrived (any status); `json` holds the
// object found in the body, even with text before the first "{". `erreur` is a short French
// message when no usable answer came.
struct ReponseApi {
    bool ok = false;
    int statutHttp = 0;
    QByteArray corps;
    QJsonObject json;
    bool jsonValide = false;
    bool delaiDepasse = false;
    QString erreur;

    QString status() const { return json.value(QStringLiteral("status")).toString(); }
    QString message() const { return json.value(QStringLiteral("message")).toString(); }
    bool succes() const { return jsonValide && status() == QLatin1String("success"); }
};

// The one client of the product's server: form POST or GET, a time-out per call, one retry on a
// fresh connection after a connection error.
class ApiHttp {
public:
    static ApiHttp& instance();

    // The server's base address: ZOLT_SERVEUR, then the preference serveur_url, then the demo
    // server on loopback.
    static QString urlServeur();
    static constexpr const char* urlParDefaut = "http://127.0.0.1:8765";
    // A path ("/zolt/mob/x.php") becomes a full address on the server; a full address stays.
    static QUrl adresse(const QString& cheminOuUrl);

    QCoro::Task<ReponseApi> post(const QString& cheminOuUrl, const ChampsFormulaire& champs,
                                 std::chrono::milliseconds delai = std::chrono::seconds(20));
    QCoro::Task<ReponseApi> postJson(const QString& cheminOuUrl, const QJsonObject& corps,
                                     std::chrono::milliseconds delai = std::chrono::seconds(20));
    QCoro::Task<ReponseApi> get(const QString& cheminOuUrl, const QUrlQuery& requete = {},
                                std::chrono::milliseconds delai = std::chrono::seconds(20),
                                const QList<QPair<QByteArray, QByteArray>>& entetes = {});

    // Form body with every field percent-encoded ("+" included).
    static QByteArray encoderFormulaire(const ChampsFormulaire& champs);
    // Reads the JSON object of a body, skipping any text before the first "{".
    static bool lireJson(const QByteArray& corps, QJsonObject& sortie, QString* erreur = nullptr);

    QNetworkAccessManager& reseau();
    void renouveler();

private:
    ApiHttp() = default;
    enum class Methode { Get, Post };
    QCoro::Task<ReponseApi> envoyer(Methode m, QUrl url, QByteArray corps, QByteArray typeContenu,
                                    std::chrono::milliseconds delai, QList<QPair<QByteArray, QByteArray>> entetes);
    std::unique_ptr<QNetworkAccessManager> _reseau;
};
}
