/*
 * Moves staff records and photos between the local table "travailleurs" and the server. Loading,
 * saving and deactivating follow the online flag of the ContextePersonnel they receive, while the
 * manual exchanges contact the server whatever that flag says. Local edits set "etat" to 'no', and
 * a reception leaves such rows alone. Most failures travel as ErreurPersonnel with a text for the
 * user, but some functions answer with a message or an empty string instead.
 */
#include "personnel/personnel_service.h"
#include "services/lecture_bornee.h"
#include "personnel/regles_personnel.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/schema/tables_paresseuses.h"
#include <QDir>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <qcoro/qcoronetworkreply.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt::personnel {

// Each script serves several operations, chosen by the "action" field that is sent with the
// request.
const char* const scriptPersonnel = "/zolt/mob/api_personnel.php";
const char* const scriptPresence = "/zolt/mob/api_presence_travailleur.php";

namespace {
// An empty preference counts as unset and gives the fallback.
QString prefPersonnel(const char* cle, const QString& repli)
{
    const QString v = prefs().texte(QString::fromLatin1(cle));
    return v.isEmpty() ? repli : v;
}

// Text for the journal only, such as "action=get&idm=5". The request is built from the fields
// themselves, so nothing is URL-encoded here.
QString corpsJournal(const ChampsFormulaire& champs)
{
    QStringList l;
    for (const auto& [k, v] : champs) l << k + QLatin1Char('=') + v;
    return l.join(QLatin1Char('&'));
}

QString texteDe(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }
}

// Takes a snapshot of the preferences: a later change of branch or mode does not reach a context
// that has already been read.
ContextePersonnel ContextePersonnel::lire()
{
    ContextePersonnel c;
    // Only the exact text "oui" selects the online mode; an unset preference means local work.
    c.enLigne = prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    c.idm = prefPersonnel("idm", QStringLiteral("default_idm"));
    c.idSuc = prefPersonnel("idsuc", QStringLiteral("default_id_suc"));
    // The same preference as idSuc but without the fallback. With no branch set, new rows are
    // stored under "default_id_suc", while this one stays empty and makes requeteSuccursale drop
    // its branch condition.
    c.filtreSuc = prefs().texte(QStringLiteral("idsuc"));
    c.nomSuccursale = prefPersonnel("nomsuccursale", QStringLiteral("Ma succursale"));
    c.role = prefs().texte(QStringLiteral("role"));
    return c;
}

// Returns only a reply whose status is "success"; every other outcome is thrown, so callers need
// not look at the status again. The manual photo import passes true for enLigne to get past the
// offline refusal.
QCoro::Task<QVariantMap> appelPersonnel(bool enLigne, QString action, ChampsFormulaire champs, std::chrono::milliseconds delai)
{
    if (!enLigne) throw ErreurPersonnel(QStringLiteral("Mode hors ligne"));
    champs.prepend(qMakePair(QStringLiteral("action"), action));
    journal(QStringLiteral("📡 API call: ") + action + QStringLiteral(" avec body: ") + corpsJournal(champs));
    // An action missing from this test is treated as a write and sent once. A new read action has
    // to be added here to be repeatable.
    const bool lecture = action == QLatin1String("get") || action == QLatin1String("sync");
    const QString script = QString::fromLatin1(scriptPersonnel);
    ReponseApi r;
    // Reads may be sent twice; writes never.
    if (lecture) r = co_await ApiHttp::instance().postLecture(script, champs, delai);
    else r = co_await ApiHttp::postUnique(script, champs, delai);
    // Status 0 stands for no HTTP answer at all, so it is tested before the other checks, which
    // would describe it less well.
    if (r.statutHttp == 0) throw ErreurPersonnel(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    // Logged before the checks, so a refused or unreadable reply leaves a trace too. The cut is at
    // 2000 bytes, which may split an accented letter at the end.
    journal(QStringLiteral("📡 Réponse brute (") + QString::number(r.statutHttp) + QStringLiteral("): ") + QString::fromUtf8(r.corps.left(2000)));
    if (r.statutHttp != 200) throw ErreurPersonnel(QStringLiteral("HTTP ") + QString::number(r.statutHttp));
    if (!r.jsonValide) throw ErreurPersonnel(QStringLiteral("Réponse invalide"));
    if (r.status() != QLatin1String("success")) {
        const QString m = r.message();
        throw ErreurPersonnel(m.isEmpty() ? QStringLiteral("Erreur API") : m);
    }
    co_return r.json.toVariantMap();
}

// Unlike appelPersonnel, it returns the reply even when its status is not "success" or the HTTP
// code is not 200, as long as the body is valid JSON. The caller must judge the status, for
// example with exigerSucces, and says itself whether the request is a read.
QCoro::Task<QVariantMap> appelPresence(QString action, ChampsFormulaire champs, std::chrono::milliseconds delai, bool lecture)
{
    champs.prepend(qMakePair(QStringLiteral("action"), action));
    const QString script = QString::fromLatin1(scriptPresence);
    ReponseApi r;
    if (lecture) r = co_await ApiHttp::instance().postLecture(script, champs, delai);
    else r = co_await ApiHttp::postUnique(script, champs, delai);
    if (r.statutHttp == 0) throw ErreurPersonnel(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    if (!r.jsonValide) throw ErreurPersonnel(QStringLiteral("Réponse invalide du serveur"));
    co_return r.json.toVariantMap();
}

// The server's own message wins over the fallback, and the prefix goes before either: prefix
// "Erreur : " with an empty message and fallback "échec" throws "Erreur : échec".
void exigerSucces(const QVariantMap& reponse, const QString& repli, const QString& prefixe)
{
    if (reponse.value(QStringLiteral("status")).toString() == QLatin1String("success")) return;
    const QString m = reponse.value(QStringLiteral("message")).toString();
    throw ErreurPersonnel(prefixe + (m.isEmpty() ? repli : m));
}

// A missing "data", or one that is no list, gives an empty list, and elements that are not objects
// are dropped. A caller that must tell "no list" from "no rows" has to test the type itself, as
// chargerTravailleurs does.
QVariantList donnees(const QVariantMap& reponse)
{
    const QVariant d = reponse.value(QStringLiteral("data"));
    QVariantList l;
    if (d.typeId() != QMetaType::QVariantList) return l;
    for (const QVariant& v : d.toList())
        if (v.typeId() == QMetaType::QVariantMap) l << v;
    return l;
}

// The select must already hold a WHERE clause with one placeholder, for idm, since the branch
// condition is added with AND. The values are bound in the order idm, branch, then those of suite,
// so placeholders in suite come last.
Lignes requeteSuccursale(const QString& select, const QString& idm, const QString& idSuc, const QString& suite, const QVariantList& valeursSuite)
{
    QString sql = select;
    QVariantList args{idm};
    if (!idSuc.isEmpty()) {
        sql += QStringLiteral(" AND id_suc = ?");
        args << idSuc;
    }
    return bdd().rawQuery(sql + suite, args + valeursSuite);
}

// Does nothing when the table exists. A failure is only logged, so the caller gets no sign of it
// and meets the problem at its next query.
void assurerTableTravailleurs()
{
    try {
        if (!bdd().rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='travailleurs';")).isEmpty()) return;
        for (const auto& t : schema::tablesParesseuses())
            if (QLatin1String(t.nom) == QLatin1String("travailleurs"))
                bdd().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS travailleurs ") + t.definition());
        journal(QStringLiteral("Table 'travailleurs' créée."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur création table: ") + QString::fromUtf8(e.what()));
    }
}

// Online, the rows come from the server; otherwise from the local table, limited to those with
// status '0', which leaves out deactivated workers.
QCoro::Task<QVariantList> chargerTravailleurs(ContextePersonnel c)
{
    QVariantList lignes;
    if (c.enLigne) {
        const QVariantMap r = co_await appelPersonnel(true, QStringLiteral("get"), champsDe("idm", c.idm, "id_suc", c.filtreSuc));
        // Tested here because donnees would turn a reply without a list into an empty one, and the
        // screen would show an empty staff instead of an error.
        if (r.value(QStringLiteral("data")).typeId() != QMetaType::QVariantList) throw ErreurPersonnel(QStringLiteral("Réponse sans liste de travailleurs"));
        for (const QVariant& v : donnees(r)) {
            QVariantMap m = v.toMap();
            // Amounts become numbers whether the JSON held text or numbers. Keys that are absent
            // stay absent and are not filled with 0.
            for (const char* k : {"salaire", "prime", "avance"})
                if (m.contains(QString::fromLatin1(k))) m.insert(QString::fromLatin1(k), versDouble(m.value(QString::fromLatin1(k))));
            lignes << m;
        }
        co_return lignes;
    }
    co_await DatabaseService::instance().init();
    // In the order they were recorded, whichever index finds the branch's rows.
    for (const auto& l : requeteSuccursale(QStringLiteral("SELECT * FROM travailleurs WHERE status = '0' AND idm = ?"), c.idm, c.filtreSuc, QStringLiteral(" ORDER BY id")))
        lignes << QVariant(l);
    co_return lignes;
}

// Keeps the workers whose "nom" or "iu" contains the query, ignoring case: "du" finds "Dupont" and
// "Durand". The order is kept, and an empty query returns the whole list.
QVariantList filtrerTravailleurs(const QVariantList& travailleurs, const QString& requete)
{
    const QString q = requete.toLower();
    if (q.isEmpty()) return travailleurs;
    QVariantList l;
    for (const QVariant& v : travailleurs) {
        const QVariantMap m = v.toMap();
        if (texteDe(m, "nom").toLower().contains(q) || texteDe(m, "iu").toLower().contains(q)) l << v;
    }
    return l;
}

QString dossierPhotos() { return Dossiers::documents() + QStringLiteral("/images_travailleurs"); }

// Copies the chosen picture into the application's folder and returns the new path, so the row no
// longer depends on the source file. The name comes from the clock in milliseconds.
QString persisterPhoto(const QString& source)
{
    if (!QDir().mkpath(dossierPhotos())) throw ErreurPersonnel(QStringLiteral("dossier des photos impossible à créer"));
    const QString cible = dossierPhotos() + QStringLiteral("/trav_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".jpg");
    // QFile::copy refuses to overwrite, so a file already bearing that name has to go first.
    QFile::remove(cible);
    if (!QFile::copy(source, cible)) throw ErreurPersonnel(QStringLiteral("photo illisible : ") + source);
    return cible;
}

// An id of 0 means a new worker; any other value is the row to change. Each refusal is thrown
// before the worker's row is written.
QCoro::Task<> enregistrerTravailleur(ContextePersonnel c, QVariantMap ligne, qint64 id, QString photoChoisie)
{
    const QString nom = ligne.value(QStringLiteral("nom")).toString();
    if (nom.trimmed().isEmpty()) throw ErreurPersonnel(QStringLiteral("Le nom est obligatoire"));
    ligne.insert(QStringLiteral("idm"), c.idm);
    // Saving always makes the worker active and, with "etat" at 'no', marks the row as changed
    // here, which protects it from being overwritten by recevoirTravailleurs.
    ligne.insert(QStringLiteral("status"), QStringLiteral("0"));
    ligne.insert(QStringLiteral("etat"), QStringLiteral("no"));
    // A new worker always joins the current branch, even if the row names another. An edited one
    // keeps the branch in its row and gets the current one only if the row has none.
    if (!ligne.contains(QStringLiteral("id_suc")) || id == 0) ligne.insert(QStringLiteral("id_suc"), c.idSuc);
    // Online, the row goes out as JSON and the method ends here: the duplicate checks below do not
    // run and photoChoisie is not used.
    if (c.enLigne) {
        const QString json = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(ligne)).toJson(QJsonDocument::Compact));
        if (id == 0) co_await appelPersonnel(true, QStringLiteral("add"), champsDe("data", json));
        else co_await appelPersonnel(true, QStringLiteral("update"), champsDe("id", QString::number(id), "data", json));
        co_return;
    }
    co_await DatabaseService::instance().init();
    const QString iu = ligne.value(QStringLiteral("iu")).toString();
    // The test on id lets an edited worker keep his own number. Deactivated workers count too, so
    // their numbers are not free again, whereas the name check below looks only at active ones.
    if (!bdd().rawQuery(QStringLiteral("SELECT id FROM travailleurs WHERE idm = ? AND iu = ? AND id <> ? LIMIT 1"), {c.idm, iu, id}).isEmpty())
        throw ErreurPersonnel(QStringLiteral("Matricule déjà utilisé"));
    if (!bdd().rawQuery(QStringLiteral("SELECT id FROM travailleurs WHERE idm = ? AND nom = ? AND status = '0' AND id <> ? LIMIT 1"), {c.idm, nom, id})
             .isEmpty())
        throw ErreurPersonnel(QStringLiteral("Nom déjà enregistré"));
    // Copied only after both duplicate checks, so a refused save leaves no stray file in the photo
    // folder.
    if (!photoChoisie.isEmpty()) ligne.insert(QStringLiteral("photo"), persisterPhoto(photoChoisie));
    if (id == 0) bdd().insert(QStringLiteral("travailleurs"), ligne, Conflit::Remplacer);
    else bdd().update(QStringLiteral("travailleurs"), ligne, QStringLiteral("id = ?"), {id});
}

// Nothing is deleted locally: status '1' takes the worker out of the lists, and "etat" at 'no'
// keeps a reception from bringing the old state back before the change is sent.
QCoro::Task<> desactiverTravailleur(ContextePersonnel c, qint64 id)
{
    if (c.enLigne) {
        co_await appelPersonnel(true, QStringLiteral("delete"), champsDe("id", QString::number(id)));
        co_return;
    }
    co_await DatabaseService::instance().init();
    bdd().update(QStringLiteral("travailleurs"), {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                 QStringLiteral("id = ?"), {id});
}

// Sends all rows of the account, from every branch and including deactivated workers, so the
// server also learns of departures. The identifiers are read without the fallbacks of
// ContextePersonnel.
QCoro::Task<QString> envoyerTravailleurs()
{
    const QString idm = prefs().texte(QStringLiteral("idm")), idSuc = prefs().texte(QStringLiteral("idsuc"));
    co_await DatabaseService::instance().init();
    QJsonArray rows;
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM travailleurs WHERE idm = ?"), {idm})) rows.append(QJsonObject::fromVariantMap(l));
    // Stops before any request, so an empty local table is never sent.
    if (rows.isEmpty()) throw ErreurPersonnel(QStringLiteral("Aucune donnée"));
    const QString json = QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    // The server may take long on a large staff, but not forever.
    const ReponseApi r = co_await ApiHttp::postUnique(QStringLiteral("/zolt/mob/sync_travailleurs.php"), champsDe("travailleurs", json, "idm", idm, "id_suc", idSuc),
                                                      std::chrono::seconds(30));
    if (r.statutHttp == 0) throw ErreurPersonnel(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    // An HTTP error gives an empty string, which the caller can tell from a message; no answer at
    // all is thrown instead.
    if (r.statutHttp != 200) co_return QString();
    if (r.status() == QLatin1String("success")) co_return QStringLiteral("Synchronisation réussie");
    co_return r.message().isEmpty() ? QStringLiteral("Erreur") : r.message();
}

// Merges the server's list into the local table row by row. Workers missing from the list are left
// as they are, and a refusal by the server is returned as text, not thrown.
QCoro::Task<QString> recevoirTravailleurs()
{
    const QString idm = prefs().texte(QStringLiteral("idm")), idSuc = prefs().texte(QStringLiteral("idsuc"));
    if (idm.isEmpty()) throw ErreurPersonnel(QStringLiteral("ID utilisateur manquant"));
    const ChampsFormulaire champs = champsDe("idm", idm, "id_suc", idSuc);
    const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/recuperer_travailleurs.php"), champs, std::chrono::seconds(20));
    if (r.statutHttp == 0) throw ErreurPersonnel(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    if (r.statutHttp != 200) co_return QString();
    const QJsonValue liste = r.json.value(QStringLiteral("travailleurs"));
    // Checked before the database is touched, so a reply without a proper list changes nothing
    // locally.
    if (r.status() != QLatin1String("success") || !liste.isArray()) co_return r.message().isEmpty() ? QStringLiteral("Erreur") : r.message();
    co_await DatabaseService::instance().init();
    for (const QJsonValue& v : liste.toArray()) {
        QVariantMap ligne = v.toObject().toVariantMap();
        // The server's row number never replaces the local one; its row is written as sent,
        // whatever flag it came with.
        ligne.remove(QStringLiteral("id"));
        ligne.remove(QStringLiteral("etat"));
        // A worker is recognised by number, account and branch together, all taken from the
        // received row. The same number in another branch is therefore a different worker and gets
        // a row of its own.
        const Lignes existantes = bdd().rawQuery(QStringLiteral("SELECT id FROM travailleurs WHERE iu = ? AND idm = ? AND id_suc = ?"),
                                                 {ligne.value(QStringLiteral("iu")).toString(), ligne.value(QStringLiteral("idm")).toString(),
                                                  ligne.value(QStringLiteral("id_suc")).toString()});
        // Unknown workers are inserted, known ones updated. The update's IS NOT also accepts a row
        // whose "etat" is NULL; with <> the comparison would yield NULL and that row would never
        // be refreshed.
        if (existantes.isEmpty()) bdd().insertRecu(QStringLiteral("travailleurs"), ligne, Conflit::Remplacer);
        // A worker changed here that waits to go up keeps his change.
        else bdd().updateRecu(QStringLiteral("travailleurs"), ligne, QStringLiteral("id = ? AND etat IS NOT 'no'"), {existantes.first().value(QStringLiteral("id"))});
    }
    co_return QStringLiteral("Import réussi");
}

// A slash or backslash marks a file on this device; a bare name such as "photo.jpg" does not count
// as a local path.
bool cheminLocal(const QString& photo) { return photo.contains(QLatin1Char('/')) || photo.contains(QLatin1Char('\\')); }

// One fixed name per worker, so a new import replaces the earlier file. Characters other than
// ASCII letters, digits, "_" and "-" become "_", which keeps separators out of the name: "A 12/é"
// gives "srv_A_12__.jpg".
QString cheminPhotoServeur(const QString& iu)
{
    QString nom = iu;
    for (QChar& c : nom)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-')) c = QLatin1Char('_');
    return dossierPhotos() + QStringLiteral("/srv_") + nom + QStringLiteral(".jpg");
}

// Reports failure in the returned value instead of throwing for an unreadable file or a bad reply,
// so a batch can go on. The first part holds the name given by the server, the second the error
// text.
QCoro::Task<EnvoiPhoto> envoyerPhoto(QString idm, QString matricule, QString chemin)
{
    auto* fichier = new QFile(chemin);
    if (!fichier->open(QIODevice::ReadOnly)) {
        // The file has no parent yet at this point, so it must be deleted by hand.
        delete fichier;
        co_return EnvoiPhoto{QString(), QStringLiteral("Photo non envoyée : fichier illisible (") + chemin + QLatin1Char(')')};
    }
    auto* corps = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The file is read while the request is being sent, and setBodyDevice does not take ownership.
    // As a child of the multipart, it lives exactly as long as the body that needs it.
    fichier->setParent(corps);
    for (const auto& [nom, valeur] : champsDe("action", "upload_photo", "idm", idm, "matricule", matricule)) {
        QHttpPart champ;
        champ.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(nom));
        champ.setBody(valeur.toUtf8());
        corps->append(champ);
    }
    QHttpPart photo;
    photo.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/jpeg"));
    photo.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"photo\"; filename=\"photo.jpg\""));
    photo.setBodyDevice(fichier);
    corps->append(photo);
    QNetworkAccessManager reseau;
    QNetworkRequest requete(ApiHttp::adresse(QString::fromLatin1(scriptPersonnel)));
    requete.setTransferTimeout(40000);
    QNetworkReply* reponse = reseau.post(requete, corps);
    // Completes the chain of ownership: the reply owns the multipart, which owns the file, so the
    // single deleteLater below frees all three.
    corps->setParent(reponse);
    auto* lecture = new LectureBornee(reponse);
    co_await reponse;
    // The bytes and the error text are both taken before the reply is scheduled for deletion.
    const QByteArray octets = lecture->prendre();
    const QString erreurReseau = reponse->error() == QNetworkReply::NoError ? QString() : reponse->errorString();
    reponse->deleteLater();
    // Skips any text the server printed before the JSON object. Without a brace, indexOf gives -1,
    // qMax turns it into 0, and the whole reply is parsed and rejected just below.
    const QJsonDocument d = QJsonDocument::fromJson(octets.mid(qMax(qsizetype(0), octets.indexOf('{'))));
    // The network error is used only when there is no JSON object; a refusal with a JSON body
    // shows the server's own message.
    if (!d.isObject()) co_return EnvoiPhoto{QString(), QStringLiteral("Photo non envoyée : ") + (erreurReseau.isEmpty() ? QStringLiteral("réponse illisible") : erreurReseau)};
    const QJsonObject o = d.object();
    if (o.value(QStringLiteral("status")).toString() == QLatin1String("success")) co_return EnvoiPhoto{o.value(QStringLiteral("photo")).toString(), QString()};
    const QString m = o.value(QStringLiteral("message")).toString();
    co_return EnvoiPhoto{QString(), QStringLiteral("Photo : ") + (m.isEmpty() ? QStringLiteral("échec") : m)};
}

// Sends the photos of active workers one after the other. A failed upload lowers the count without
// stopping the rest: two successes out of three give "Photos exportées : 2/3".
QCoro::Task<QString> exporterPhotos(QString idm)
{
    co_await DatabaseService::instance().init();
    int tentees = 0, faites = 0;
    const Lignes travailleurs = bdd().rawQuery(QStringLiteral("SELECT iu, photo FROM travailleurs WHERE idm = ? AND status = ?"), {idm, QStringLiteral("0")});
    for (const auto& t : travailleurs) {
        const QString photo = t.value(QStringLiteral("photo")).toString();
        // Skips workers without a photo, photos known only by a server name and files that have
        // disappeared; none of them counts as an attempt.
        if (photo.isEmpty() || photo == QLatin1String("no") || !cheminLocal(photo) || !QFile::exists(photo)) continue;
        ++tentees;
        const EnvoiPhoto e = co_await envoyerPhoto(idm, t.value(QStringLiteral("iu")).toString(), photo);
        if (!e.nom.isEmpty()) ++faites;
    }
    if (tentees == 0) co_return QStringLiteral("Aucune photo locale à exporter.");
    co_return QStringLiteral("Photos exportées : %1/%2").arg(faites).arg(tentees);
}

// Fetches the server's list, then downloads each photo, stores it under the name from
// cheminPhotoServeur and points the local row to it.
QCoro::Task<QString> importerPhotos(QString idm, QString idSuc)
{
    const QVariantMap r = co_await appelPersonnel(true, QStringLiteral("sync"), champsDe("idm", idm, "id_suc", idSuc), std::chrono::seconds(30));
    if (!QDir().mkpath(dossierPhotos())) throw ErreurPersonnel(QStringLiteral("dossier des photos impossible à créer"));
    int tentees = 0, faites = 0;
    const QVariantList lignes = donnees(r);
    for (const QVariant& v : lignes) {
        const QVariantMap t = v.toMap();
        const QString photo = t.value(QStringLiteral("photo")).toString(), adresse = t.value(QStringLiteral("photo_url")).toString();
        if (photo.isEmpty() || adresse.isEmpty() || photo == QLatin1String("no")) continue;
        ++tentees;
        const ReponseApi image = co_await ApiHttp::getUnique(adresse, std::chrono::seconds(40));
        // No answer at all ends the import, as the next photos would likely wait for the same
        // delay. An HTTP error or an empty body concerns one photo, which is skipped but still
        // counted as attempted.
        if (image.statutHttp == 0) throw ErreurPersonnel(image.erreur.isEmpty() ? QStringLiteral("délai dépassé") : image.erreur);
        if (image.statutHttp != 200 || image.corps.isEmpty()) continue;
        const QString iu = t.value(QStringLiteral("iu")).toString(), cible = cheminPhotoServeur(iu);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write keeps the previous photo. The row is updated after the commit and so never points
        // to a half-written file.
        QSaveFile f(cible);
        if (!f.open(QIODevice::WriteOnly) || f.write(image.corps) != image.corps.size() || !f.commit()) throw ErreurPersonnel(f.errorString());
        // Where this device keeps the server's photo: its own, never sent, and the row's flag as it was.
        bdd().execute(QStringLiteral("UPDATE travailleurs SET photo = ? WHERE iu = ? AND idm = ?"), {cible, iu, idm});
        ++faites;
    }
    if (tentees == 0) co_return QStringLiteral("Aucune photo serveur à importer.");
    co_return QStringLiteral("Photos importées : %1/%2").arg(faites).arg(tentees);
}

// An empty string means no token is available, whether the server refused or could not be reached.
// Errors are logged and not passed on, so the caller needs only to test for an empty result.
QCoro::Task<QString> jetonPresence(QString idm, QString idSuc, QDate jour)
{
    try {
        const QVariantMap r = co_await appelPresence(QStringLiteral("jeton_presence"),
                                                     champsDe("idm", idm, "id_suc", idSuc, "date", jour.toString(QStringLiteral("yyyy-MM-dd"))),
                                                     std::chrono::seconds(10), true);
        if (r.value(QStringLiteral("status")).toString() == QLatin1String("success")) co_return r.value(QStringLiteral("jeton")).toString();
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [presence] jeton du jour indisponible : ") + QString::fromUtf8(e.what()));
    }
    co_return QString();
}
}
