#include "epargne_credit/photos_echanges.h"
#include "services/lecture_bornee.h"
#include "epargne_credit/membres_echanges.h"
#include "epargne_credit/photos_membres.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/archive_zip.h"
#include "services/database_service.h"
#include "services/texte_valeur.h"
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <qcoro/qcoronetworkreply.h>

namespace zolt::photos_echanges {

namespace {
constexpr int lotEnvoi = 200;
constexpr int lotTelechargement = 500;
// A batch of photos has two minutes to travel: a server that never answers does not hold the
// register's overlay up for ever.
constexpr auto delaiLot = std::chrono::seconds(120);

QString fichierTemporaire()
{
    return Dossiers::assurer(Dossiers::temporaire()) + QStringLiteral("/images_batch_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".zip");
}

// One multipart post of the fields and the archive, sent once; the body as it came.
QCoro::Task<QByteArray> envoyerLot(ChampsFormulaire champs, QString fichier)
{
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
    const QByteArray octets = f.readAll();
    f.close();
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [cle, valeur] : champs) {
        QHttpPart p;
        p.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(cle));
        p.setBody(valeur.toUtf8());
        multi->append(p);
    }
    QHttpPart zip;
    zip.setHeader(QNetworkRequest::ContentDispositionHeader,
                  QStringLiteral("form-data; name=\"images_zip\"; filename=\"%1\"").arg(QFileInfo(fichier).fileName()));
    zip.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/zip"));
    zip.setBody(octets);
    multi->append(zip);
    QNetworkRequest requete(ApiHttp::adresse(QStringLiteral("/zolt/mob/sync_images_export.php")));
    requete.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    requete.setTransferTimeout(int(std::chrono::milliseconds(delaiLot).count()));
    QPointer<QNetworkReply> reponse = ApiHttp::instance().reseau().post(requete, multi);
    multi->setParent(reponse);
    auto* lecture = new LectureBornee(reponse);
    co_await qCoro(reponse.data()).waitForFinished();
    if (!reponse) throw std::runtime_error("La requête a échoué.");
    if (lecture->depassee()) {
        reponse->deleteLater();
        throw std::runtime_error(LectureBornee::message(lecture->tailleMax()).toStdString());
    }
    const QByteArray corps = lecture->prendre();
    const bool transport = reponse->error() != QNetworkReply::NoError && reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
    const QString erreur = reponse->errorString();
    reponse->deleteLater();
    if (transport) throw std::runtime_error(erreur.toStdString());
    co_return corps;
}

QJsonObject metadonnee(const QString& iu, const QString& nom, const QFileInfo& info)
{
    return QJsonObject{{"iu", iu}, {"image_name", nom}, {"file_size", info.size()},
                       {"modified", info.lastModified().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))}};
}
}

QString _computeFileHash(const QString& fichier)
{
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Read in blocks: a photo is never held whole beside its digest.
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f)) return {};
    return QString::fromLatin1(h.result().toHex());
}

Comparaison _comparerImages(const QJsonArray& images)
{
    Comparaison c;
    for (const QJsonValue& v : images) {
        const QJsonObject o = v.toObject();
        const QString nom = o.value(QStringLiteral("image_name")).toString();
        c.noms.insert(o.value(QStringLiteral("iu")).toString(), nom);
        const QString chemin = photos_membres::chemin(nom);
        journal(QStringLiteral("chemin : ") + chemin);
        if (chemin.isEmpty()) continue;   // a name that is not a plain file name is never a path
        const bool aJour = QFile::exists(chemin) && o.contains(QStringLiteral("hash")) && _computeFileHash(chemin) == o.value(QStringLiteral("hash")).toString();
        if (!aJour) c.aTelecharger << nom;
    }
    return c;
}

void _updateLocalImageNames(const QMap<QString, QString>& noms, const QString& idm, const QString& idsuc)
{
    // One transaction for every name, each row found by its key on the members' key index: a
    // statement and a commit per name, each scanning the register, took seconds for a few
    // thousand photos.
    membres_echanges::assurerColonneImage();
    auto& db = DatabaseService::instance();
    db.transaction([&](Transaction& t) {
        for (auto it = noms.cbegin(); it != noms.cend(); ++it) {
            if (!archive_zip::nomSimple(it.value())) continue;
            t.update(QStringLiteral("membres_epargne"), {{QStringLiteral("image_name"), it.value()}}, QStringLiteral("iu = ? AND idm = ? AND id_suc = ?"),
                     {it.key(), idm, idsuc});
        }
    });
}

QCoro::Task<int> exportImagesToServer(QString idm, QString idsuc)
{
    const Lignes lignes = DatabaseService::instance().rawQuery(
        QStringLiteral("SELECT id, iu, image_name FROM membres_epargne WHERE idm = ? AND id_suc = ? AND status = '0' AND image_name IS NOT NULL AND image_name <> '' "
                       "ORDER BY id"),
        {idm, idsuc});
    if (lignes.isEmpty()) {
        journal(QStringLiteral("Aucune image locale à envoyer"));
        co_return 0;
    }
    int total = 0;
    for (int debut = 0; debut < lignes.size(); debut += lotEnvoi) {
        const Lignes lot = lignes.mid(debut, lotEnvoi);
        QList<QPair<QString, QByteArray>> entrees;
        QJsonArray meta;
        for (const auto& l : lot) {
            const QString nom = texteOuVide(l.value(QStringLiteral("image_name")));
            const QString chemin = photos_membres::chemin(nom);
            QFile f(chemin);
            if (chemin.isEmpty() || !f.open(QIODevice::ReadOnly)) continue;
            entrees.append(qMakePair(nom, f.readAll()));
            meta.append(metadonnee(texteOuVide(l.value(QStringLiteral("iu"))), nom, QFileInfo(chemin)));
        }
        const QString fichier = fichierTemporaire();
        QFile sortie(fichier);
        const QByteArray zip = archive_zip::ecrire(entrees);
        if (!sortie.open(QIODevice::WriteOnly) || sortie.write(zip) != zip.size()) throw std::runtime_error(sortie.errorString().toStdString());
        sortie.close();
        const int numero = debut / lotEnvoi;
        const ChampsFormulaire champs = champsDe("idm", idm, "id_suc", idsuc, "batch_index", QString::number(numero), "metadata",
                                                 QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact)));
        const QByteArray corps = co_await envoyerLot(champs, fichier);
        const QJsonObject o = QJsonDocument::fromJson(corps).object();
        if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            const QString m = o.value(QStringLiteral("message")).toString();
            throw std::runtime_error((m.isEmpty() ? QStringLiteral("Erreur lot %1").arg(numero) : m).toStdString());
        }
        QFile::remove(fichier);
        total += int(lot.size());
    }
    journal(QStringLiteral("%1 images exportées avec succès").arg(total));
    co_return total;
}

QCoro::Task<Import> importImagesFromServer(QString idm, QString idsuc)
{
    Import resultat;
    const ReponseApi liste = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/sync_images_import.php"), champsDe("idm", idm, "id_suc", idsuc),
                                                                      std::chrono::seconds(30));
    if (!liste.ok) throw std::runtime_error(liste.erreur.toStdString());
    if (liste.statutHttp != 200) throw std::runtime_error("Erreur serveur");
    if (liste.status() != QLatin1String("success")) throw std::runtime_error(liste.message().toStdString());
    const QJsonArray images = liste.json.value(QStringLiteral("images")).toArray();
    if (images.isEmpty()) {
        journal(QStringLiteral("Aucune image distante trouvée"));
        co_return resultat;
    }
    const Comparaison comparaison = _comparerImages(images);
    const QMap<QString, QString>& noms = comparaison.noms;
    const QStringList& aTelecharger = comparaison.aTelecharger;
    if (aTelecharger.isEmpty()) journal(QStringLiteral("Toutes les images sont déjà à jour"));
    for (int debut = 0; debut < aTelecharger.size(); debut += lotTelechargement) {
        const QStringList lot = aTelecharger.mid(debut, lotTelechargement);
        const ChampsFormulaire champs =
            champsDe("idm", idm, "id_suc", idsuc, "images", QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(lot)).toJson(QJsonDocument::Compact)));
        const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/sync_images_download.php"), champs, delaiLot);
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (r.statutHttp != 200) throw std::runtime_error(QStringLiteral("Erreur téléchargement lot %1").arg(debut).toStdString());
        const QString fichier = fichierTemporaire();
        QFile f(fichier);
        if (!f.open(QIODevice::WriteOnly) || f.write(r.corps) != r.corps.size()) throw std::runtime_error(f.errorString().toStdString());
        f.close();
        for (const auto& [nom, octets] : archive_zip::lire(r.corps)) {
            if (!archive_zip::nomSimple(nom)) continue;
            QFile photo(photos_membres::chemin(nom));
            if (!photo.open(QIODevice::WriteOnly | QIODevice::Truncate) || photo.write(octets) != octets.size())
                throw std::runtime_error(photo.errorString().toStdString());
        }
        QFile::remove(fichier);
        resultat.telecharges += int(lot.size());
    }
    _updateLocalImageNames(noms, idm, idsuc);
    resultat.nomsEcrits = true;
    if (!aTelecharger.isEmpty()) journal(QStringLiteral("%1 images importées avec succès").arg(resultat.telecharges));
    co_return resultat;
}
}
