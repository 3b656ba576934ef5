// Download, proof and hand-over of the update package.
#include "maj/app_update_service.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/lecture_bornee.h"
#include "services/preferences_service.h"
#include "maj/update_dialogues.h"
#include "services/travail_en_fond.h"
#include <QCborMap>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

namespace zolt {

namespace {
// The transfer failed (connection, time-out, server status): nothing was kept.
struct ErreurTransfert : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The user cancelled the transfer.
struct ErreurAnnulation : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The update folder or the package file could not be made or written.
struct ErreurFichier : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The "Exception: " prefix ends up in the banner, since telechargerEtInstaller shows this text
// after "Mise à jour impossible : ". Being a plain runtime_error, it misses the handlers of the
// three types above and is sorted as Echec::autre.
std::runtime_error exception(const QString& texte) { return std::runtime_error(("Exception: " + texte).toStdString()); }

// The lower-case hexadecimal SHA-256 of the whole file, read as a stream; none when unreadable.
std::optional<QString> empreinteFichier(const QString& chemin)
{
    // An empty file also has a valid digest, so the callers rule out a length of 0 themselves
    // before they trust the result.
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f)) return std::nullopt;
    return QString::fromLatin1(h.result().toHex());
}

// Kept out of the coroutines: g++ 12 destroys the temporaries of a conditional expression
// twice inside a coroutine.
QString ou(const QString& texte, const QString& repli) { return texte.isEmpty() ? repli : texte; }
// Status 404 gives "HTTP 404". Status 0, which stands for no HTTP answer at all, gives the network
// error text instead. The result goes to the journal; the user gets a fixed sentence about the
// connection.
std::string raisonTransfert(int statut, const QString& texte)
{
    return (statut >= 400 ? QStringLiteral("HTTP %1").arg(statut) : texte).toStdString();
}
}

// Creates the folder on demand and throws when it cannot. paquetPret turns that throw into "not
// ready", while telechargerEtInstaller reports it as a file error.
QString AppUpdateService::dossierMaj()
{
    const QString dossier = Dossiers::donnees() + QStringLiteral("/maj");
    if (!QDir().mkpath(dossier)) throw ErreurFichier("dossier de mise à jour impossible à créer : " + dossier.toStdString());
    return dossier;
}

// Returns the path of the build's package only when its size and digest both match. A file that
// fails either test, or that has no published digest to match, is deleted on the way. With taille
// 1000, a file of 900 bytes is removed without being hashed; with taille 0 the size test is
// skipped and the digest alone decides.
std::optional<QString> AppUpdateService::paquetPret(const VersionDistante& v)
{
    // The file of a download under way is not finished yet: it is neither ready nor stale.
    if (_telechargement) return std::nullopt;
    try {
        const QString chemin = dossierMaj() + '/' + maj::nomPaquet(v.build);
        const QFileInfo fichier(chemin);
        if (!fichier.exists()) return std::nullopt;
        const qint64 longueur = fichier.size();
        // Only a file proven by its digest is ever installed.
        if (v.sha256 && longueur > 0 && (v.taille < 1 || longueur == v.taille)) {
            const auto empreinte = empreinteFichier(chemin);
            // An unreadable file has not been proven wrong, so it is left in place.
            if (!empreinte) return std::nullopt;
            if (*empreinte == *v.sha256) return chemin;
        }
        QFile::remove(chemin);
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

// Must run before lancerInstallation, because the program may end soon after the hand-over.
// nettoyerAnciensPaquets later reads maj_build_attendu to decide whether the package is still
// needed.
void AppUpdateService::memoriserAttente(const VersionDistante& v)
{
    auto& p = prefs();
    p.setInt(QStringLiteral("maj_build_attendu"), v.build);
    p.setString(QStringLiteral("maj_version_attendue"), v.version);
    p.setInt(QStringLiteral("maj_build_precedent"), buildDe(infoLocale()));
}

void AppUpdateService::annulerTelechargement()
{
    // _transfert is set only while a reply is running, so a call during the confirmation or the
    // verification does nothing.
    if (!_transfert) return;
    // Set before abort(), which can finish the reply at once: telecharger reads this flag to tell
    // the user's choice from a failed connection.
    _annule = true;
    _transfert->abort();
}

// Runs the whole update: refuse, confirm, download, verify, install. The arguments are taken by
// value because the coroutine can outlive its caller's variables, and the QPointer turns null if
// the widget is destroyed meanwhile.
QCoro::Task<> AppUpdateService::telechargerEtInstaller(VersionDistante v, QPointer<QWidget> ecran)
{
    if (_telechargement) co_return;
    // Once _generation has moved on, this run is obsolete. Each co_await below is followed by a
    // comparison, and a new suspension point needs one too before it touches the shared state.
    const int generation = _generation;
    if (!paquetPret(v)) {
        // Refused before anything is asked or fetched: a package that cannot be proven, or an
        // address that could be tampered with on the way.
        if (!v.sha256) {
            infoBandeau(QStringLiteral("Mise à jour impossible : Exception: empreinte SHA-256 absente"), 10000);
            co_return;
        }
        if (!maj::adresseAutorisee(QUrl(v.url))) {
            infoBandeau(QStringLiteral("Mise à jour impossible : Exception: adresse de téléchargement non sécurisée (HTTPS requis)"), 10000);
            co_return;
        }
    }
    const bool accepte = co_await maj::confirmerInstallation(ecran, v);
    // _telechargement is tested again because another call may have started a download while the
    // question was open.
    if (generation != _generation || !accepte || _telechargement) co_return;

    // Checked afresh rather than reusing the first answer, since the file may have changed while
    // the dialog was open.
    if (const auto pret = paquetPret(v)) {
        arreterMinuterieMessage();
        setBandeau(MajBandeau{MajPhase::verification, v, false, QStringLiteral("Fichier déjà téléchargé · installation…"), std::nullopt, false});
        montrerBandeau();
        try {
            memoriserAttente(v);
            // The banner is hidden first because lancerInstallation may show its own error there,
            // which a later hide would wipe out.
            cacherBandeau();
            lancerInstallation(v, *pret);
        } catch (const std::exception& e) {
            infoBandeau(QStringLiteral("Installation impossible : ") + QString::fromUtf8(e.what()), 8000);
        }
        co_return;
    }

    _telechargement = true;
    _annule = false;
    arreterMinuterieMessage();
    setBandeau(MajBandeau{MajPhase::telechargement, v, false, QStringLiteral("Connexion…"), std::nullopt, false});
    montrerBandeau();

    // The handlers below only note what happened; the flags are then reset and the message chosen
    // in one place after the try block.
    enum class Echec { aucun, transfert, annulation, fichier, autre } echec = Echec::aucun;
    QString texte;
    try {
        const QString dossier = dossierMaj();
        const QString nom = maj::nomPaquet(v.build);
        // Clears packages of other builds before the transfer needs the room. A leftover of the
        // same name is kept here, but telecharger truncates it when it opens the file.
        viderDossierSauf(dossier, nom);
        const QString chemin = dossier + '/' + nom;
        co_await telecharger(v, chemin, generation);
        // telecharger returns without throwing when the generation has changed, so a normal return
        // does not yet mean that the file is there.
        if (generation != _generation) co_return;

        setBandeau(MajBandeau{MajPhase::verification, v, false, QStringLiteral("Vérification du fichier…"), std::nullopt, false});
        const qint64 longueur = QFileInfo(chemin).size();
        // An answer above the announced size was already refused by telecharger, so this catches a
        // short one, such as 900 bytes for 1000 announced.
        if (v.taille >= 1 && longueur != v.taille)
            throw exception(QStringLiteral("taille inattendue (%1 ≠ %2)").arg(longueur).arg(v.taille));
        if (longueur == 0) throw exception(QStringLiteral("fichier vide"));
        // The digest is computed beside the interface. The future is a named local: g++ 12
        // destroys the temporaries of a co_await expression twice.
        const auto calculer = [chemin] { return empreinteFichier(chemin); };
        // The lambda owns a copy of the path, so the worker thread does not depend on this
        // coroutine's frame.
        QFuture<std::optional<QString>> calcul = QtConcurrent::run(poolTravauxCourts(), calculer);
        const std::optional<QString> empreinte = co_await calcul;
        if (generation != _generation) co_return;
        if (!empreinte) throw ErreurFichier("fichier illisible");
        if (!v.sha256 || *empreinte != *v.sha256) throw exception(QStringLiteral("empreinte SHA-256 différente"));

        memoriserAttente(v);
        cacherBandeau();
        lancerInstallation(v, chemin);
    } catch (const ErreurAnnulation&) {
        echec = Echec::annulation;
    } catch (const ErreurTransfert& e) {
        echec = Echec::transfert;
        texte = QString::fromUtf8(e.what());
    } catch (const ErreurFichier& e) {
        echec = Echec::fichier;
        texte = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        echec = Echec::autre;
        texte = QString::fromUtf8(e.what());
    }
    // An obsolete run must leave before the resets below, as the flags may by now belong to a
    // newer one.
    if (generation != _generation) co_return;
    // Has to come before the paquetPret call below, which returns at once while _telechargement is
    // true and would then leave a bad package on disk.
    _telechargement = false;
    _transfert = nullptr;
    _annule = false;
    if (echec == Echec::aucun) co_return;

    // The cancellation handler leaves texte empty, hence the replacement word.
    journal(QStringLiteral("⚠️ [AppUpdate] téléchargement: ") + ou(texte, QStringLiteral("annulé")));
    // What is left on disk stays only when it is a proven package.
    if (echec != Echec::transfert && echec != Echec::annulation) paquetPret(v);
    // Lower case lets one search find the words in any case: "No space left on device" leads to
    // the disk space message even when the exception was not an ErreurFichier.
    const QString minuscule = texte.toLower();
    if (echec == Echec::annulation)
        infoBandeau(QStringLiteral("Téléchargement annulé."), 6000);
    else if (echec == Echec::transfert)
        infoBandeau(QStringLiteral("Téléchargement impossible : vérifiez la connexion, puis réessayez."), 8000);
    else if (echec == Echec::fichier || minuscule.contains(QLatin1String("space")) || minuscule.contains(QLatin1String("espace")))
        infoBandeau(QStringLiteral("Espace insuffisant sur l'appareil pour la mise à jour. Libérez de la place, puis réessayez."), 10000);
    else
        infoBandeau(QStringLiteral("Mise à jour impossible : ") + texte, 10000);
}

// Fetches the package into chemin and returns normally only when it was written whole or the
// generation changed. Other ends throw a type that tells the caller which message to show. Size
// and digest are left to the caller.
QCoro::Task<> AppUpdateService::telecharger(VersionDistante v, QString chemin, int generation)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErreurFichier(("écriture impossible : " + fichier.errorString()).toStdString());

    QNetworkRequest requete{QUrl(v.url)};
    requete.setRawHeader("Cache-Control", "no-cache");
    requete.setTransferTimeout(_delais.delaiTelechargement);
    // With this policy Qt holds each redirect until redirectAllowed is emitted, so the handler
    // below can judge every hop and not just the first address.
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reponse = ApiHttp::instance().reseau().get(requete);
    _transfert = reponse;

    bool ecritureRatee = false;
    bool redirectionRefusee = false;
    QObject::connect(reponse, &QNetworkReply::redirected, reponse, [reponse, &redirectionRefusee](const QUrl& cible) {
        if (maj::adresseAutorisee(cible)) {
            emit reponse->redirectAllowed();
        } else {
            redirectionRefusee = true;
            reponse->abort();
        }
    });
    // Written to the file as it comes, never more than the announced size (or the cap of a
    // package without one): an endless answer is cut there, and nothing more is read.
    const qint64 plafond = v.taille >= 1 ? v.taille : tailleMaxPaquet;
    auto* lecture = new LectureBornee(reponse, plafond, [&fichier](const QByteArray& morceau) { return fichier.write(morceau) == morceau.size(); });
    QObject::connect(reponse, &QNetworkReply::downloadProgress, this, [this, v, generation](qint64 recus, qint64 annonce) {
        if (generation != _generation || !_telechargement) return;
        std::optional<double> fraction;
        // Qt reports a total of 0 or less when the server gives no length; the published size then
        // serves, and without that either the line shows only the bytes received.
        const QString message = maj::messageProgression(recus, annonce > 0 ? annonce : v.taille, &fraction);
        setBandeau(MajBandeau{MajPhase::telechargement, v, false, message, fraction, false});
    });

    co_await qCoro(reponse).waitForFinished();
    // Must come before the two results are read and before the file is closed, since the writer
    // lambda still uses it.
    lecture->prendre();
    const bool tropGrand = lecture->depassee();
    if (lecture->sortieRatee()) ecritureRatee = true;
    // The handlers hold references to locals of this coroutine, so none may fire after this point.
    QObject::disconnect(reponse, nullptr, nullptr, nullptr);
    if (!fichier.flush()) ecritureRatee = true;
    fichier.close();
    const auto erreur = reponse->error();
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString texteErreur = reponse->errorString();
    reponse->deleteLater();
    if (_transfert == reponse) _transfert = nullptr;

    // _annule counts only for the current generation; in an obsolete run it may speak of another
    // download.
    const bool annule = generation == _generation && _annule;
    if (annule || generation != _generation || redirectionRefusee || ecritureRatee || tropGrand || erreur != QNetworkReply::NoError || statut >= 400)
        QFile::remove(chemin);   // no partial file is ever left
    if (generation != _generation) co_return;
    // The order of these tests matters. A refused redirect and a cancellation both abort the reply
    // and so also leave a network error; tested last, that error cannot hide the real cause.
    if (redirectionRefusee) throw exception(QStringLiteral("adresse de téléchargement non sécurisée (HTTPS requis)"));
    if (tropGrand)
        throw exception(v.taille >= 1 ? QStringLiteral("paquet plus grand que sa taille annoncée (%1 octets) : téléchargement interrompu").arg(v.taille)
                                      : QStringLiteral("paquet trop volumineux (plus de %1 Mo) : téléchargement interrompu").arg(tailleMaxPaquet >> 20));
    if (annule) throw ErreurAnnulation("annulé");
    if (ecritureRatee) throw ErreurFichier("écriture du paquet impossible");
    if (erreur != QNetworkReply::NoError || statut >= 400)
        throw ErreurTransfert(raisonTransfert(statut, texteErreur));
}

// Installs a package already on disk, without any download. False means nothing was launched: no
// proven package, a refusal, an obsolete run or preferences that could not be written. True means
// the launch was attempted; lancerInstallation reports its own failure in the banner.
QCoro::Task<bool> AppUpdateService::installerPaquetPret(VersionDistante v, QPointer<QWidget> ecran)
{
    const auto pret = paquetPret(v);
    if (!pret) co_return false;
    const int generation = _generation;
    const bool accepte = co_await maj::confirmerInstallation(ecran, v);
    if (generation != _generation || !accepte) co_return false;
    try {
        memoriserAttente(v);
    } catch (const std::exception& e) {
        infoBandeau(QStringLiteral("Installation impossible : ") + QString::fromUtf8(e.what()), 8000);
        co_return false;
    }
    cacherBandeau();
    lancerInstallation(v, *pret);
    co_return true;
}

void AppUpdateService::fermerBase()
{
    try {
        auto& base = DatabaseService::instance();
        if (!base.estOuverte()) return;
        try {
            // Moves the write-ahead log into the main database file and empties it. A failure here
            // is ignored so that the close still takes place.
            base.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        } catch (...) {
        }
        base.close();
    } catch (const std::exception& e) {
        journal(QStringLiteral("[AppUpdate] fermeture base : ") + QString::fromUtf8(e.what()));
    }
}

void AppUpdateService::rouvrirBase()
{
    try {
        DatabaseService::instance().init();
    } catch (const std::exception& e) {
        journal(QStringLiteral("[AppUpdate] réouverture base : ") + QString::fromUtf8(e.what()));
    }
}

void AppUpdateService::lancerInstallation(const VersionDistante& v, const QString& chemin)
{
    // Remembered before the hand-over so that surRetourAuPremierPlan can offer the package again
    // if the user comes back without having installed it.
    _attente = v;
    fermerBase();
    // The desktop's package handler takes the proven package from here.
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::ouvrirFichier), QStringLiteral("ouvrir"),
                                                      QCborMap{{QStringLiteral("chemin"), chemin}});
    if (!r.ok) {
        const QString erreur = r.message.isEmpty() ? r.code : r.message;
        journal(QStringLiteral("⚠️ [AppUpdate] installation: ") + erreur);
        infoBandeau(QStringLiteral("Installation impossible : ") + erreur + QStringLiteral(". Ouvrez le fichier ") + chemin +
                        QStringLiteral(" manuellement."),
                    12000);
        // The program goes on: the database it closed for the installer opens again.
        rouvrirBase();
        return;
    }
    journal(QStringLiteral("📦 [AppUpdate] paquet du build ") + QString::number(v.build) + QStringLiteral(" confié à l'installeur : ") + chemin);
    // The end is delayed by finProgramme rather than immediate, and nothing happens when no
    // _finProgramme callback is set.
    planifier(_delais.finProgramme, [this] {
        if (_finProgramme) _finProgramme(0);
    });
}

QCoro::Task<> AppUpdateService::surRetourAuPremierPlan()
{
    if (!_attente) co_return;
    const int generation = _generation;
    co_await QCoro::sleepFor(std::chrono::milliseconds(_delais.retourPremierPlan));
    if (generation != _generation || !_attente) co_return;
    try {
        const VersionDistante v = *_attente;
        // Cleared after the copy, so one hand-over leads to one offer at most. With build 58
        // awaited, a program at 58 cleans the folder, while one still at 57 shows the ready banner
        // if the package is still proven.
        _attente.reset();
        if (buildDe(infoLocale()) >= v.build) {
            nettoyerAnciensPaquets();
            co_return;
        }
        if (!paquetPret(v)) co_return;
        arreterMinuterieMessage();
        setBandeau(MajBandeau{MajPhase::pret, v, false, {}, std::nullopt, false});
        montrerBandeau();
    } catch (...) {
        _attente.reset();
    }
}

void AppUpdateService::nettoyerAnciensPaquets()
{
    try {
        // The path is built here and not through dossierMaj, which would create the folder just to
        // clean it.
        const QString dossier = Dossiers::donnees() + QStringLiteral("/maj");
        if (!QFileInfo(dossier).isDir()) return;
        const qint64 attendu = prefs().getInt(QStringLiteral("maj_build_attendu")).value_or(0);
        // An installation started but not finished keeps its package for a later "Installer".
        if (attendu > 0 && buildDe(infoLocale()) < attendu)
            viderDossierSauf(dossier, maj::nomPaquet(attendu));
        else
            viderDossierSauf(dossier, {});
    } catch (...) {
    }
}

// Empties the folder except for the entry named nomGarde; an empty name keeps nothing.
void AppUpdateService::viderDossierSauf(const QString& dossier, const QString& nomGarde)
{
    const QDir d(dossier);
    if (!d.exists()) return;
    const auto entrees = d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entrees) {
        if (!nomGarde.isEmpty() && e.fileName() == nomGarde) continue;
        // A link to a folder also answers true to isDir(). It is removed as a link, because a
        // recursive removal would reach into the folder it points to.
        if (e.isDir() && !e.isSymLink())
            QDir(e.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(e.absoluteFilePath());
    }
}
}
