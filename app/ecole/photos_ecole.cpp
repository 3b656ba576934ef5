// Learner photos to and from the server, and the card template bundles.
#include "ecole/ecole_data_service.h"
#include "cartes/modeles_carte_serveur.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/envoi_multipart.h"
#include "services/texte_valeur.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <optional>

namespace zolt {

namespace {
using PartieFichier = PartieMultipart;

// One multipart form POST; the school's screens read its failures as their own errors.
QCoro::Task<QByteArray> postMultipart(QString chemin, ChampsFormulaire champs, PartieFichier fichier, std::chrono::milliseconds delai)
{
    // The message is copied into a QString because the text behind e.what() ends with the
    // exception. The throw after the handler is reached on failure alone, since success has
    // already returned the body.
    QString erreur;
    try {
        co_return co_await envoyerMultipart(chemin, champs, fichier, delai);
    } catch (const ErreurEnvoiMultipart& e) {
        erreur = QString::fromStdString(e.what());
    }
    throw ErreurEcole(erreur);
}

// The answer object of a script whose status is not tested; `repli` when it is no object.
QJsonObject objetReponse(const QByteArray& corps, const QString& repli)
{
    // Three checks run in order: text that is not JSON gives the parser's message, JSON that is
    // not an object gives `repli`, and an object whose status is not "success" gives the server's
    // own message.
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(corps, &e);
    if (e.error != QJsonParseError::NoError) throw ErreurEcole(e.errorString());
    if (!d.isObject()) throw ErreurEcole(repli);
    const QJsonObject o = d.object();
    if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) throw ErreurEcole(o.value(QStringLiteral("message")).toString());
    return o;
}

QString textePhoto(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QString::fromLatin1(c))); }
}

QString EcoleDataService::_localPhotosDir() { return Dossiers::assurer(Dossiers::documents() + QStringLiteral("/images_apprenants")); }

// A separator is what tells the two kinds of photo value apart: "apr_17.jpg" is taken as a name on
// the server, while "/home/x/apr_17.jpg" is taken as a path on a device. Export and import both
// sort their rows by this test.
bool EcoleDataService::_isLocalPath(const QString& texte) { return texte.contains(QLatin1Char('/')) || texte.contains(QLatin1Char('\\')); }

// Both paths are made canonical, so links and ".." are resolved before they are compared. A file
// that does not exist has an empty canonical path and is refused. The added slash keeps a sibling
// such as "images_apprenants2" from matching as a prefix.
bool EcoleDataService::dansDossierPhotos(const QString& chemin)
{
    const QString dossier = QFileInfo(_localPhotosDir()).canonicalFilePath();
    const QString fichier = QFileInfo(chemin).canonicalFilePath();
    return !dossier.isEmpty() && !fichier.isEmpty() && fichier.startsWith(dossier + QLatin1Char('/'));
}

// Reads the whole file into memory before posting it, and returns the name the server gave the
// photo. The name is empty when the answer has no "photo" text, which exportImagesApprenants
// counts as a failure.
QCoro::Task<QString> EcoleDataService::uploadPhotoOnline(QString matricule, QString fichier)
{
    _ensure();
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly)) throw ErreurEcole(f.errorString());
    PartieFichier partie{QStringLiteral("photo"), QFileInfo(fichier).fileName(), QByteArrayLiteral("image/jpeg"), f.readAll()};
    const QByteArray corps = co_await postMultipart(QStringLiteral("/zolt/mob/api_ecole_mobile.php"),
                                                    champsDe("action", "upload_photo", "idm", _idm, "matricule", matricule), partie,
                                                    std::chrono::seconds(40));
    const QJsonObject o = objetReponse(corps, QStringLiteral("Upload échoué"));
    co_return o.value(QStringLiteral("photo")).toString();
}

// Online, the file goes first because the learner's record must carry the name found in the
// answer; the caller's row is then sent with that name in place of its old photo. Offline, the
// picture is copied into the local folder and the row receives that path. The result is therefore
// a server name or a local path.
QCoro::Task<QString> EcoleDataService::updateApprenantPhoto(QString matricule, QString fichier, QVariantMap apprenant)
{
    _ensure();
    if (online()) {
        const QString nom = co_await uploadPhotoOnline(matricule, fichier);
        apprenant.insert(QStringLiteral("photo"), nom);
        co_await updateApprenantOnline(matricule, champsDeLigne(apprenant));
        co_return nom;
    }
    const QString copie = _localPhotosDir() + QStringLiteral("/apr_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".jpg");
    // QFile::copy refuses to overwrite, so a file already holding this millisecond's name has to
    // go first.
    QFile::remove(copie);
    if (!QFile::copy(fichier, copie)) throw ErreurEcole(QStringLiteral("Copie de la photo impossible."));
    QVariantMap v;
    v.insert(QStringLiteral("photo"), copie);
    _db.update(QStringLiteral("apprenants"), v, QStringLiteral("idm=? AND code=?"), {_idm, matricule});
    co_return copie;
}

QCoro::Task<Lignes> EcoleDataService::_serverApprenants()
{
    _ensure();
    co_return co_await _postAction(champsDe("action", "get_apprenants", "idm", _idm, "id_suc", _idSuc));
}

// Works in two passes: the first picks the rows to send, so the total is fixed before progress is
// reported, and the second sends them one at a time. With five rows of which three have an
// existing local file, one of them outside the photo folder, the total is 3 and that one counts as
// a failure without being sent.
QCoro::Task<EcoleDataService::Transfert> EcoleDataService::exportImagesApprenants(ProgresPhotos progres)
{
    _ensure();
    co_await _db.database();
    const Lignes lignes = _db.rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE idm=? AND status=0"), {_idm});
    Lignes gardees;
    for (const auto& l : lignes) {
        const QString photo = textePhoto(l, "photo");
        // "no" is treated like an empty photo. Rows dropped here are left out of the total, so
        // they count neither as sent nor as failed.
        if (photo.isEmpty() || photo == QLatin1String("no") || !_isLocalPath(photo) || !QFileInfo::exists(photo)) continue;
        gardees << l;
    }
    Transfert t;
    t.total = int(gardees.size());
    int fait = 0;
    for (const auto& l : std::as_const(gardees)) {
        const QString photo = textePhoto(l, "photo");
        // Only the program's own photo folder is sent: a path a row was given elsewhere is not read.
        if (!dansDossierPhotos(photo)) {
            ++t.fail;
        } else {
            try {
                const QString nom = co_await uploadPhotoOnline(textePhoto(l, "code"), photo);
                if (nom.isEmpty())
                    ++t.fail;
                else
                    ++t.ok;
            } catch (const std::exception&) {
                // A failed upload is counted and the loop goes on, so ok and fail add up to the
                // total at the end.
                ++t.fail;
            }
        }
        if (progres) progres(++fait, t.total);
    }
    co_return t;
}

// The reverse of the export: it keeps server rows whose photo is a bare name, downloads each
// picture and points the local row at the saved file. As in the export, a failure is counted and
// the next row is tried.
QCoro::Task<EcoleDataService::Transfert> EcoleDataService::importImagesApprenants(ProgresPhotos progres)
{
    _ensure();
    const Lignes serveur = co_await _serverApprenants();
    const QString dossier = _localPhotosDir();
    Lignes gardees;
    for (const auto& l : serveur) {
        const QString photo = textePhoto(l, "photo");
        if (!photo.isEmpty() && photo != QLatin1String("no") && !_isLocalPath(photo)) gardees << l;
    }
    Transfert t;
    t.total = int(gardees.size());
    int fait = 0;
    static const QRegularExpression interdit(QStringLiteral("[^A-Za-z0-9_]"));
    for (const auto& l : std::as_const(gardees)) {
        const QString matricule = textePhoto(l, "code");
        // The address supplied in the row wins; photoUrl builds one from the photo name when it is
        // missing.
        const QString adresse = textePhoto(l, "photo_url").isEmpty() ? photoUrl(textePhoto(l, "photo")) : textePhoto(l, "photo_url");
        try {
            const ReponseApi r = co_await ApiHttp::getUnique(adresse, std::chrono::seconds(40));
            if (!r.ok || r.statutHttp != 200 || r.corps.isEmpty()) {
                ++t.fail;
            } else {
                // Characters other than ASCII letters, digits and underscore are dropped, so the
                // code cannot add a folder to the path: "AB-12/3" gives "srv_AB123.jpg". The name
                // holds no time, so a later import replaces the same file.
                const QString chemin = dossier + QStringLiteral("/srv_") + QString(matricule).remove(interdit) + QStringLiteral(".jpg");
                QFile f(chemin);
                // The write is tried only once the file is open, and a short write counts as an
                // error too. The throw lands in the handler below, before the database is touched,
                // so the row keeps its previous photo.
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(r.corps) != r.corps.size()) throw ErreurEcole(f.errorString());
                f.close();
                co_await _db.database();
                // Where this device keeps the server's photo: its own, never sent, and the row's
                // flag as it was.
                _db.execute(QStringLiteral("UPDATE apprenants SET photo = ? WHERE idm = ? AND code = ?"), {chemin, _idm, matricule});
                ++t.ok;
            }
        } catch (const std::exception&) {
            ++t.fail;
        }
        if (progres) progres(++fait, t.total);
    }
    co_return t;
}

QCoro::Task<QString> EcoleDataService::downloadCardTemplates(QString kind)
{
    _ensure();
    std::optional<QString> erreur;
    try {
        co_return co_await cartes::telechargerModelesCarte(_idm, kind);
    } catch (const cartes::ErreurModelesCarte& e) {
        erreur = e.message();
    }
    throw ErreurEcole(*erreur);
}

QCoro::Task<> EcoleDataService::uploadCardTemplates(QString bundle, QString kind)
{
    _ensure();
    std::optional<QString> erreur;
    try {
        co_await cartes::envoyerModelesCarte(_idm, bundle, kind);
    } catch (const cartes::ErreurModelesCarte& e) {
        erreur = e.message();
    }
    // Unlike the download, success also reaches this point, so the optional must be tested. It
    // also keeps an error with an empty message distinct from no error.
    if (erreur) throw ErreurEcole(*erreur);
}
}
