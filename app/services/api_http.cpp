/*
 * Builds an address and a body, sends them over Qt's network client and turns the reply, or its
 * failure, into a ReponseApi. The public calls differ in body format and retry rule; all end in
 * envoyer, which holds the deadline, the size limit, the one retry and the JSON reading. The
 * shared instance reuses one network client: when a connection failure is retried, that client is
 * set aside until its last reply has gone and a new one takes its place. The calls sent only once
 * use a client of their own.
 */
#include "services/api_http.h"
#include "services/lecture_bornee.h"
#include <QHostAddress>
#include "plateforme/journal.h"
#include "services/preferences_service.h"
#include "services/reponse_lot.h"
#include "services/travail_en_fond.h"
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

namespace zolt {

ApiHttp& ApiHttp::instance()
{
    static ApiHttp a;
    return a;
}

QNetworkAccessManager& ApiHttp::reseau()
{
    if (!_reseau) _reseau = std::make_unique<QNetworkAccessManager>();
    return *_reseau;
}

namespace {
// Clients left after a cut connection, while the calls they still carry end there.
QList<QPointer<QNetworkAccessManager>>& clientsRetires()
{
    static QList<QPointer<QNetworkAccessManager>> l;
    return l;
}

// Deleting a client deletes its replies and leaves their calls waiting for ever: the old one
// goes once its last reply has gone.
void retirerApresSesAppels(QNetworkAccessManager* ancien)
{
    if (!ancien) return;
    clientsRetires().removeIf([](const QPointer<QNetworkAccessManager>& c) { return c.isNull(); });
    clientsRetires().append(ancien);
    auto retirerSiVide = [ancien] {
        if (ancien->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly).isEmpty()) ancien->deleteLater();
    };
    // destroyed is emitted while the reply is still being taken apart; the zero timer puts the
    // check after that. With the client as context, the check is dropped if renouveler deletes the
    // client first.
    for (QNetworkReply* r : ancien->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        QObject::connect(r, &QObject::destroyed, ancien, [ancien, retirerSiVide] { QTimer::singleShot(0, ancien, retirerSiVide); });
    retirerSiVide();
}
}

// Drops every call under way (a reset), on the current client and on those left after a cut.
void ApiHttp::renouveler()
{
    for (const QPointer<QNetworkAccessManager>& c : std::as_const(clientsRetires())) delete c.data();
    clientsRetires().clear();
    _reseau = std::make_unique<QNetworkAccessManager>();
}

QString ApiHttp::urlServeur()
{
    QString url = qEnvironmentVariable("ZOLT_SERVEUR");
    if (url.isEmpty()) {
        try {
            url = PreferencesService::instance().init().texte(QStringLiteral("serveur_url"));
        } catch (...) {
        }
    }
    // Trailing slashes go so that adresse, which puts one before the path, does not double it: a
    // base ending in "8765/" and "/zolt/mob/x.php" join with a single slash.
    if (url.isEmpty()) url = QString::fromLatin1(urlParDefaut);
    while (url.endsWith('/')) url.chop(1);
    return url;
}

bool ApiHttp::adresseSure(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString schema = url.scheme().toLower();
    if (schema == QLatin1String("https")) return true;
    if (schema != QLatin1String("http")) return false;
    const QString hote = url.host().toLower();
    if (hote == QLatin1String("localhost")) return true;
    const QHostAddress adresse(hote);
    return !adresse.isNull() && adresse.isLoopback();
}

QUrl ApiHttp::adresse(const QString& cheminOuUrl)
{
    if (cheminOuUrl.startsWith(QLatin1String("http://")) || cheminOuUrl.startsWith(QLatin1String("https://")))
        return QUrl(cheminOuUrl);
    return QUrl(urlServeur() + (cheminOuUrl.startsWith('/') ? cheminOuUrl : '/' + cheminOuUrl));
}

QByteArray ApiHttp::encoderFormulaire(const ChampsFormulaire& champs)
{
    QByteArray corps;
    // The order of the fields and any duplicates are kept. The fields ("a", "1+1") and ("b", "")
    // become "a=1%2B1&b=", so an empty value still sends its name.
    for (const auto& [cle, valeur] : champs) {
        if (!corps.isEmpty()) corps += '&';
        corps += QUrl::toPercentEncoding(cle) + '=' + QUrl::toPercentEncoding(valeur);
    }
    return corps;
}

bool ApiHttp::lireJson(const QByteArray& corps, QJsonObject& sortie, QString* erreur)
{
    // A warning printed before the object is skipped and the parse starts at the brace. Text after
    // the closing brace still fails the parse, and so does a brace inside the leading text; sortie
    // is then left untouched.
    const qsizetype debut = corps.indexOf('{');
    if (debut < 0) {
        if (erreur) *erreur = QStringLiteral("réponse sans objet JSON");
        return false;
    }
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(corps.mid(debut), &e);
    if (e.error != QJsonParseError::NoError || !doc.isObject()) {
        if (erreur) *erreur = e.error != QJsonParseError::NoError ? erreurJsonFrancaise(e) : QStringLiteral("réponse sans objet JSON");
        return false;
    }
    sortie = doc.object();
    return true;
}

// Keeps the default retry rule, SiJamaisParti, as a form may store something: it is sent again
// only when the connection was refused or the host not found. The reference parameters are read
// into new values before the first suspension, so they need not outlive the call.
QCoro::Task<ReponseApi> ApiHttp::post(const QString& cheminOuUrl, const ChampsFormulaire& champs, std::chrono::milliseconds delai)
{
    co_return co_await envoyer(Methode::Post, adresse(cheminOuUrl), encoderFormulaire(champs),
                               "application/x-www-form-urlencoded", delai, {});
}

QCoro::Task<ReponseApi> ApiHttp::postLecture(const QString& cheminOuUrl, const ChampsFormulaire& champs,
                                             std::chrono::milliseconds delai, qint64 tailleMax)
{
    co_return co_await envoyer(Methode::Post, adresse(cheminOuUrl), encoderFormulaire(champs),
                               "application/x-www-form-urlencoded", delai, {}, Reprise::SurToutEchecDeConnexion, tailleMax);
}

QCoro::Task<ReponseApi> ApiHttp::postUnique(const QString& cheminOuUrl, const ChampsFormulaire& champs,
                                            std::chrono::milliseconds delai, qint64 tailleMax)
{
    // Lives in the coroutine's frame until the answer is in. Since nothing else uses its client,
    // neither another call's retry nor renouveler can cut this request.
    ApiHttp seul;
    co_return co_await seul.envoyer(Methode::Post, adresse(cheminOuUrl), encoderFormulaire(champs),
                                    "application/x-www-form-urlencoded", delai, {}, Reprise::Jamais, tailleMax);
}

QCoro::Task<ReponseApi> ApiHttp::getUnique(const QString& cheminOuUrl, std::chrono::milliseconds delai)
{
    ApiHttp seul;
    co_return co_await seul.envoyer(Methode::Get, adresse(cheminOuUrl), {}, {}, delai, {}, Reprise::Jamais);
}

bool ApiHttp::lireJsonStrict(const QByteArray& corps, QJsonObject& sortie, QString* erreur)
{
    // Refuses the leading text that lireJson would skip, so a page or a warning with an object
    // somewhere inside does not pass for an answer.
    if (!corps.trimmed().startsWith('{')) {
        if (erreur) *erreur = QStringLiteral("réponse non JSON");
        return false;
    }
    return lireJson(corps, sortie, erreur);
}

QCoro::Task<ReponseApi> ApiHttp::postJson(const QString& cheminOuUrl, const QJsonObject& corps, std::chrono::milliseconds delai)
{
    co_return co_await envoyer(Methode::Post, adresse(cheminOuUrl), QJsonDocument(corps).toJson(QJsonDocument::Compact),
                               "application/json", delai, {});
}

QCoro::Task<ReponseApi> ApiHttp::postJsonTexte(const QString& cheminOuUrl, QByteArray corps, std::chrono::milliseconds delai)
{
    co_return co_await envoyer(Methode::Post, adresse(cheminOuUrl), std::move(corps), "application/json", delai, {});
}

QCoro::Task<ReponseApi> ApiHttp::get(const QString& cheminOuUrl, const QUrlQuery& requete, std::chrono::milliseconds delai,
                                     const QList<QPair<QByteArray, QByteArray>>& entetes)
{
    QUrl url = adresse(cheminOuUrl);
    // A given query replaces the one already in the address; an empty one leaves it as it is.
    if (!requete.isEmpty()) url.setQuery(requete);
    co_return co_await envoyer(Methode::Get, url, {}, {}, delai, entetes, Reprise::SurToutEchecDeConnexion);
}

namespace {
// The request cannot have reached the server: sending it again cannot store anything twice.
bool jamaisParti(QNetworkReply::NetworkError e)
{
    return e == QNetworkReply::ConnectionRefusedError || e == QNetworkReply::HostNotFoundError;
}

// The answer did not arrive whole: the connection failed below HTTP (cut, reset, time-out, a
// broken chunk or length), whatever status its first bytes carried.
bool erreurDeTransport(QNetworkReply::NetworkError e)
{
    // Qt's codes 201 to 299 and 401 to 499 come from an HTTP status, so they are left out: a 404
    // is ContentNotFoundError, 203, and counts as an answer, while RemoteHostClosedError, 2, does
    // not.
    const int code = int(e);
    return (code >= 1 && code <= 199) || (code >= 300 && code <= 399);
}

bool erreurDeConnexion(QNetworkReply::NetworkError e)
{
    return jamaisParti(e) || e == QNetworkReply::RemoteHostClosedError || e == QNetworkReply::TemporaryNetworkFailureError ||
           e == QNetworkReply::NetworkSessionFailedError || e == QNetworkReply::UnknownNetworkError;
}

QString messageFrancais(QNetworkReply::NetworkError e, bool delai)
{
    // Aborting a reply gives OperationCanceledError, which is how envoyer's deadline ends one;
    // hence the time-out text for it.
    if (delai || e == QNetworkReply::TimeoutError || e == QNetworkReply::OperationCanceledError)
        return QStringLiteral("Délai d'attente dépassé. Vérifiez votre connexion internet.");
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("Impossible de joindre le serveur. Vérifiez votre connexion internet.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Connexion sécurisée impossible avec le serveur.");
    default:
        return QStringLiteral("Erreur réseau. Veuillez réessayer.");
    }
}
}

namespace {
// A request body that can be read once. Qt's HTTP client sends a request again on its own when
// the server closes the connection before answering, as long as it can rewind the body: for a
// write that must reach the server at most once per attempt (a payment), it cannot rewind this
// one, so the attempt ends in an error the caller treats as an unknown outcome.
class CorpsLuUneFois : public QIODevice {
public:
    explicit CorpsLuUneFois(QByteArray donnees) : _donnees(std::move(donnees)) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    // A sequential device has no position to go back to: this is what stops Qt from rewinding the
    // body.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return _donnees.size() - _lu + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return _lu >= _donnees.size(); }

protected:
    qint64 readData(char* sortie, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, _donnees.size() - _lu);
        // -1 tells Qt the body is finished; 0 means nothing was read this time, and is left for a
        // zero-length read before the end.
        if (n <= 0) return _lu >= _donnees.size() ? -1 : 0;
        std::memcpy(sortie, _donnees.constData() + _lu, size_t(n));
        _lu += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _donnees;
    qint64 _lu = 0;
};
}

// Makes one attempt, or two when reprise allows it, and returns the first HTTP answer or the last
// failure. Parameters come by value because the coroutine goes on after its caller's temporaries
// are gone.
QCoro::Task<ReponseApi> ApiHttp::envoyer(Methode m, QUrl url, QByteArray corps, QByteArray typeContenu,
                                         std::chrono::milliseconds delai, QList<QPair<QByteArray, QByteArray>> entetes,
                                         Reprise reprise, qint64 tailleMax)
{
    ReponseApi r;
    // One deadline for the whole call, retry included.
    QElapsedTimer depuis;
    depuis.start();
    for (int essai = 0; essai < 2; ++essai) {
        // With a 20 s limit and a first failure after 3 s, the second attempt gets 17 s. At least
        // 1 ms, since Qt reads a transfer time-out of 0 as none.
        const qint64 resteMs = std::max<qint64>(1, qint64(delai.count()) - depuis.elapsed());
        QNetworkRequest req(url);
        req.setTransferTimeout(int(resteMs));
        if (!typeContenu.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, typeContenu);
        for (const auto& [n, v] : entetes) req.setRawHeader(n, v);
        QNetworkReply* reponse = nullptr;
        if (m == Methode::Post && reprise == Reprise::Jamais) {
            // A sequential body has no size Qt can ask for, so its length is given here; without
            // buffering, Qt sends straight from the device rather than from a rewindable copy in
            // memory.
            req.setHeader(QNetworkRequest::ContentLengthHeader, corps.size());
            req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            auto* unique = new CorpsLuUneFois(corps);
            reponse = reseau().post(req, unique);
            // The reply owns the body from here: it must last as long as the sending and goes with
            // it.
            unique->setParent(reponse);
        } else {
            reponse = m == Methode::Post ? reseau().post(req, corps) : reseau().get(req);
        }
        // The transfer time-out restarts with each byte: a deadline from the start bounds the
        // exchange; the size announced or read so far bounds the answer.
        QTimer echeance;
        echeance.setSingleShot(true);
        QObject::connect(&echeance, &QTimer::timeout, reponse, &QNetworkReply::abort);
        echeance.start(std::chrono::milliseconds(resteMs));
        auto* lecture = new LectureBornee(reponse, tailleMax);
        co_await qCoro(reponse).waitForFinished();
        echeance.stop();
        const auto erreur = reponse->error();
        r = ReponseApi{};
        r.statutHttp = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.adresseFinale = reponse->url();
        r.corps = lecture->prendre();
        const bool tropGrande = lecture->depassee();
        // Status, error and body are already taken: the reply may be destroyed at the next
        // suspension, so nothing below may touch it.
        reponse->deleteLater();
        // Tested before the error: an answer over the limit is reported as such and is not
        // retried, whatever error the reply ended with.
        if (tropGrande) {
            r.erreur = LectureBornee::message(tailleMax);
            break;
        }
        if (r.statutHttp > 0 && !erreurDeTransport(erreur)) {
            r.ok = true;
            // A large body is parsed in a worker; a small one costs less than the trip.
            if (r.corps.size() > 64 * 1024) {
                struct Lu {
                    QJsonObject json;
                    QString erreur;
                    bool valide = false;
                };
                // The worker gets its own handle on the body and returns its own object; r is
                // written only back here, after the wait.
                QFuture<Lu> lecture = QtConcurrent::run(poolTravauxCourts(), [corps = r.corps] {
                    Lu l;
                    l.valide = lireJson(corps, l.json, &l.erreur);
                    return l;
                });
                const Lu lu = co_await lecture;
                r.json = lu.json;
                r.jsonValide = lu.valide;
                r.erreurJson = lu.erreur;
            } else {
                r.jsonValide = lireJson(r.corps, r.json, &r.erreurJson);
            }
            // An error status with a JSON body leaves erreur empty, as the body can speak for
            // itself; a 200 without JSON leaves it empty too and is told by jsonValide and
            // erreurJson.
            if (erreur != QNetworkReply::NoError && !r.jsonValide)
                r.erreur = QStringLiteral("Erreur du serveur (HTTP %1).").arg(r.statutHttp);
            co_return r;
        }
        // What came may hold a whole acknowledgement, yet the server's answer was cut: it counts
        // for nothing.
        const bool coupee = r.statutHttp > 0;
        r.corps.clear();
        r.statutHttp = 0;
        r.delaiDepasse = erreur == QNetworkReply::OperationCanceledError || erreur == QNetworkReply::TimeoutError;
        r.erreur = coupee && !r.delaiDepasse ? QStringLiteral("Réponse du serveur incomplète : la connexion a été coupée avant la fin.")
                                             : messageFrancais(erreur, r.delaiDepasse);
        // A connection cut after sending is retried for get and postLecture, but not for post, as
        // the server may already have acted on it.
        const bool reprendre = reprise == Reprise::SurToutEchecDeConnexion ? erreurDeConnexion(erreur)
                               : reprise == Reprise::SiJamaisParti       ? jamaisParti(erreur)
                                                                         : false;
        if (essai == 0 && reprendre && depuis.elapsed() < qint64(delai.count())) {
            // A kept connection may have gone stale: try once more on a new client. The other
            // calls under way on the old one end there.
            retirerApresSesAppels(_reseau.release());
            _reseau = std::make_unique<QNetworkAccessManager>();
            continue;
        }
        break;
    }
    // Only failures get here: an HTTP answer has returned above. The query is removed, so its
    // values do not reach the journal.
    journal(QStringLiteral("⚠️ [HTTP] ") + url.toString(QUrl::RemoveQuery) + QStringLiteral(" : ") + r.erreur);
    co_return r;
}
}
