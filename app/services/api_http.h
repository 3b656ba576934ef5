#pragma once
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QString>
#include <QUrlQuery>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace zolt {

using ChampsFormulaire = QList<QPair<QString, QString>>;

namespace detail {
inline void ajouterChamps(ChampsFormulaire&) {}
template <typename C, typename V, typename... R>
void ajouterChamps(ChampsFormulaire& c, const C& cle, const V& valeur, const R&... reste)
{
    c.append(qMakePair(QString(cle), QString(valeur)));
    ajouterChamps(c, reste...);
}
}

// Form fields from alternating names and values, without a braced list (which g++ 12 fails to
// compile inside a coroutine).
template <typename... A>
ChampsFormulaire champsDe(const A&... clesEtValeurs)
{
    static_assert(sizeof...(A) % 2 == 0, "un nom pour chaque valeur");
    ChampsFormulaire c;
    detail::ajouterChamps(c, clesEtValeurs...);
    return c;
}

// The answer of a server call. `ok` means an HTTP answer arrived (any status); `json` holds the
// object found in the body, even with text before the first "{". `erreur` is a short French
// message when no usable answer came.
struct ReponseApi {
    bool ok = false;
    int statutHttp = 0;
    QByteArray corps;
    QJsonObject json;
    bool jsonValide = false;
    QString erreurJson;   // why the body held no JSON object, when an answer came without one
    bool delaiDepasse = false;
    QString erreur;
    QUrl adresseFinale;   // the address that answered, after any redirection

    QString status() const { return json.value(QStringLiteral("status")).toString(); }
    QString message() const { return json.value(QStringLiteral("message")).toString(); }
    bool succes() const { return jsonValide && status() == QLatin1String("success"); }
};

// The one client of the product's server: form POST or GET, a time-out per call, one retry on a
// fresh connection after a connection error. A call's time-out is a deadline from its start (a
// server that trickles bytes cannot hold it longer), its answer is cut off past a size, and a
// body that ends before its announced length is a transport failure, never an answer.
class ApiHttp {
public:
    static ApiHttp& instance();

    // The server's base address: ZOLT_SERVEUR, then the preference serveur_url, then the demo
    // server on loopback.
    static QString urlServeur();
    static constexpr const char* urlParDefaut = "http://127.0.0.1:8765";
    // The largest answer a call reads unless it names its own limit.
    static constexpr qint64 tailleMaxParDefaut = 32LL * 1024 * 1024;
    // A path ("/zolt/mob/x.php") becomes a full address on the server; a full address stays.
    static QUrl adresse(const QString& cheminOuUrl);
    // An address that may receive a secret or a package: HTTPS (certificates checked), or
    // plain HTTP to this machine only.
    static bool adresseSure(const QUrl& url);

    QCoro::Task<ReponseApi> post(const QString& cheminOuUrl, const ChampsFormulaire& champs,
                                 std::chrono::milliseconds delai = std::chrono::seconds(20));
    // A read (pulls, mirror): sent again once on a fresh connection after any connection error,
    // since reading twice changes nothing.
    QCoro::Task<ReponseApi> postLecture(const QString& cheminOuUrl, const ChampsFormulaire& champs,
                                        std::chrono::milliseconds delai = std::chrono::seconds(20), qint64 tailleMax = tailleMaxParDefaut);
    // One request on a connection of its own, never sent again (uploads, probes, commands).
    static QCoro::Task<ReponseApi> postUnique(const QString& cheminOuUrl, const ChampsFormulaire& champs,
                                              std::chrono::milliseconds delai, qint64 tailleMax = tailleMaxParDefaut);
    static QCoro::Task<ReponseApi> getUnique(const QString& cheminOuUrl, std::chrono::milliseconds delai);
    QCoro::Task<ReponseApi> postJson(const QString& cheminOuUrl, const QJsonObject& corps,
                                     std::chrono::milliseconds delai = std::chrono::seconds(20));
    // The same with a body already written, for a peer that reads the members in their order
    // (a QJsonObject sorts them).
    QCoro::Task<ReponseApi> postJsonTexte(const QString& cheminOuUrl, QByteArray corps,
                                          std::chrono::milliseconds delai = std::chrono::seconds(20));
    QCoro::Task<ReponseApi> get(const QString& cheminOuUrl, const QUrlQuery& requete = {},
                                std::chrono::milliseconds delai = std::chrono::seconds(20),
                                const QList<QPair<QByteArray, QByteArray>>& entetes = {});

    // Form body with every field percent-encoded ("+" included).
    static QByteArray encoderFormulaire(const ChampsFormulaire& champs);
    // Reads the JSON object of a body, skipping any text before the first "{".
    static bool lireJson(const QByteArray& corps, QJsonObject& sortie, QString* erreur = nullptr);

    // Strict reading: the body, leading blanks removed, must begin with "{".
    static bool lireJsonStrict(const QByteArray& corps, QJsonObject& sortie, QString* erreur = nullptr);

    QNetworkAccessManager& reseau();
    void renouveler();

private:
    ApiHttp() = default;
    enum class Methode { Get, Post };
    enum class Reprise { SiJamaisParti, SurToutEchecDeConnexion, Jamais };
    QCoro::Task<ReponseApi> envoyer(Methode m, QUrl url, QByteArray corps, QByteArray typeContenu,
                                    std::chrono::milliseconds delai, QList<QPair<QByteArray, QByteArray>> entetes,
                                    Reprise reprise = Reprise::SiJamaisParti, qint64 tailleMax = tailleMaxParDefaut);
    std::unique_ptr<QNetworkAccessManager> _reseau;
};
}
