/*
 * Builds a multipart POST from the text fields and one file, then suspends until the reply
 * finishes. The reply is watched through a guarded pointer and its body goes through a bounded
 * reader, so after the wait the checks run in order: reply gone, body too large, transport
 * failure.
 */
#include "services/envoi_multipart.h"
#include "services/lecture_bornee.h"
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QPointer>
#include <qcoro/qcoronetworkreply.h>

namespace zolt {

QCoro::Task<QByteArray> envoyerMultipart(QString chemin, ChampsFormulaire champs, PartieMultipart fichier, std::chrono::milliseconds delai)
{
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [cle, valeur] : champs) {
        QHttpPart p;
        p.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(cle));
        p.setBody(valeur.toUtf8());
        multi->append(p);
    }
    // The file name sits between quotes in the header, so a quote inside it would end it early:
    // `a"b.png` leaves as `a_b.png`.
    QHttpPart f;
    QString nomFichier = fichier.nomFichier;
    nomFichier.replace(QLatin1Char('"'), QLatin1Char('_'));
    f.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(fichier.nom, nomFichier));
    f.setHeader(QNetworkRequest::ContentTypeHeader, fichier.type);
    f.setBody(fichier.octets);
    multi->append(f);
    QNetworkRequest requete(ApiHttp::adresse(chemin));
    requete.setTransferTimeout(int(delai.count()));
    QPointer<QNetworkReply> reponse = ApiHttp::instance().reseau().post(requete, multi);
    // The reply owns the form, which must live as long as the upload reads it.
    multi->setParent(reponse);
    auto* lecture = new LectureBornee(reponse);
    co_await qCoro(reponse.data()).waitForFinished();
    if (!reponse) throw ErreurEnvoiMultipart("la requête a été interrompue");
    if (lecture->depassee()) {
        reponse->deleteLater();
        throw ErreurEnvoiMultipart(LectureBornee::message(lecture->tailleMax()).toStdString());
    }
    const QByteArray corps = lecture->prendre();
    // Qt also reports an error for a 404 or a 500, but those carry a status and their body is
    // returned; a refused connection has none and throws.
    const bool transport = reponse->error() != QNetworkReply::NoError && reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
    const QString erreur = reponse->errorString();
    reponse->deleteLater();
    if (transport) throw ErreurEnvoiMultipart(erreur.toStdString());
    co_return corps;
}
}
