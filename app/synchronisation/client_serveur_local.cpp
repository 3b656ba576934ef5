/*
 * Sends one HTTP request to the local server and turns whatever happens into a ReponseServeurLocal
 * instead of an exception. The caller builds the path with segment and may attach an identifier
 * from nouvelleCleDemande; appeler then checks the address, sends, waits and sorts the outcome
 * into a state. That state drives the rest: texteEchec turns it into a message for the user,
 * journaliserVerification into a log line and a yes or no.
 */
#include "synchronisation/client_serveur_local.h"
#include "services/lecture_bornee.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "synchronisation/server_api.h"
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <qcoro/qcoronetworkreply.h>

namespace zolt {

// An Ok answer gives an empty text. Autre leaves the switch and shows the recorded error, as in
// "Erreur: Erreur serveur: 404".
QString ReponseServeurLocal::texteEchec() const
{
    switch (etat) {
    case Etat::Ok: return {};
    case Etat::Connexion: return QStringLiteral("Pas de connexion au serveur");
    case Etat::Delai: return QStringLiteral("Timeout - Serveur non joignable");
    case Etat::Occupe: return QStringLiteral("Le serveur local est occupé par un autre enregistrement : réessayez dans un instant.");
    case Etat::Autre: break;
    }
    return QStringLiteral("Erreur: ") + erreur;
}

namespace client_serveur_local {

bool journaliserVerification(const ReponseServeurLocal& r)
{
    switch (r.etat) {
    case ReponseServeurLocal::Etat::Ok: journal(QStringLiteral("✅ Connexion réussie au serveur.")); return true;
    case ReponseServeurLocal::Etat::Delai: journal(QStringLiteral("⏱️ Le serveur a mis trop de temps à répondre.")); break;
    case ReponseServeurLocal::Etat::Connexion: journal(QStringLiteral("⚠️ Erreur lors de la connexion : ") + r.erreur); break;
    case ReponseServeurLocal::Etat::Occupe:
    case ReponseServeurLocal::Etat::Autre:
        // A status of 0 means that no usable HTTP answer came, for example with an invalid
        // address, so the error text is logged instead of a number.
        if (r.statut) journal(QStringLiteral("❌ Réponse du serveur non valide : ") + QString::number(r.statut));
        else journal(QStringLiteral("⚠️ Erreur lors de la connexion : ") + r.erreur);
        break;
    }
    return false;
}

// Slashes are encoded too, so a value cannot split the path: "A/B 1" becomes "A%2FB%201".
QString segment(const QString& valeur) { return QString::fromLatin1(QUrl::toPercentEncoding(valeur)); }

QByteArray nouvelleCleDemande()
{
    // 128 bits of the system's random source: two actions of any devices never share one.
    quint32 mots[4];
    QRandomGenerator::system()->fillRange(mots);
    // Four words of 4 bytes make 16 bytes, written as 32 hexadecimal digits that fit in a header.
    return QByteArray(reinterpret_cast<const char*>(mots), sizeof(mots)).toHex();
}

QCoro::Task<ReponseServeurLocal> appeler(QString adresse, QString cle, QByteArray methode, QString chemin, QByteArray corps, int delaiMs,
                                         QByteArray cleDemande)
{
    ReponseServeurLocal r;
    if (!adresse.startsWith(QLatin1String("http://")) && !adresse.startsWith(QLatin1String("https://"))) {
        r.erreur = QStringLiteral("Adresse du serveur invalide : ") + adresse;
        co_return r;
    }
    // The path is kept as written: its segments are already encoded by the caller.
    const QUrl url(adresse + chemin, QUrl::StrictMode);
    if (!url.isValid()) {
        r.erreur = QStringLiteral("Adresse du serveur invalide : ") + adresse;
        co_return r;
    }
    QNetworkRequest q(url);
    q.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    q.setRawHeader(ServeurLocal::nomEnteteCle, cle.toUtf8());
    if (!cleDemande.isEmpty()) q.setRawHeader(ServeurLocal::nomEnteteDemande, cleDemande);
    // When this delay runs out Qt cancels the request, which is why OperationCanceledError is
    // sorted as Delai further down.
    q.setTransferTimeout(delaiMs);
    QNetworkReply* reponse = nullptr;
    auto& reseau = ApiHttp::instance().reseau();
    if (methode == "GET") reponse = reseau.get(q);
    else if (methode == "POST") reponse = reseau.post(q, corps);
    else if (methode == "PUT") reponse = reseau.put(q, corps);
    else if (methode == "DELETE") reponse = reseau.deleteResource(q);
    else reponse = reseau.sendCustomRequest(q, methode, corps);
    QPointer<QNetworkReply> garde(reponse);
    auto* lecture = new LectureBornee(reponse);
    co_await qCoro(reponse).waitForFinished();
    // The reply can be destroyed during the wait; neither it nor lecture is touched after that.
    if (!garde) {
        r.etat = ReponseServeurLocal::Etat::Connexion;
        co_return r;
    }
    r.statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.corps = lecture->prendre();
    // Clearing the status makes a reply marked depassee a failure, even if the server had answered
    // 200.
    if (lecture->depassee()) r.statut = 0;
    const auto erreur = reponse->error();
    if (r.statut == 0) {
        r.erreur = reponse->errorString();
        r.etat = (erreur == QNetworkReply::OperationCanceledError || erreur == QNetworkReply::TimeoutError) ? ReponseServeurLocal::Etat::Delai
                                                                                                          : ReponseServeurLocal::Etat::Connexion;
    } else if (r.statut == 503) {
        r.erreur = QStringLiteral("Erreur serveur: 503");
        r.etat = ReponseServeurLocal::Etat::Occupe;
        bool lu = false;
        const int s = reponse->rawHeader("Retry-After").trimmed().toInt(&lu);
        // Only a positive whole number of seconds is kept, such as "30"; the header's date form
        // fails the conversion and leaves the field unset.
        if (lu && s > 0) r.reessayerApresS = s;
    } else if (r.statut != 200) {
        // Just 200 counts as success, so 201 or 204 also end here. The body read above stays in
        // corps for the caller, and etat keeps its initial value.
        r.erreur = QStringLiteral("Erreur serveur: ") + QString::number(r.statut);
    } else {
        r.etat = ReponseServeurLocal::Etat::Ok;
    }
    reponse->deleteLater();
    co_return r;
}
}
}
