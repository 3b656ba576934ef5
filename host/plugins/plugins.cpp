/*
 * Connects the application's channels to the Linux desktop: dialogs, mail, links, network,
 * notifications and the camera. `enregistrerPlugins` pairs channel names with functions and
 * registers those that exist. A registered function receives a method name and a CBOR argument,
 * and answers with a value or with a failure code and a French message. Notifications and the
 * camera keep an object between calls, made at the first one; the other functions hold nothing
 * from one call to the next.
 */
#include "plugins/plugins.h"
#include "plugins/module_camera.h"
#include "components/logo.h"
#include "plateforme/modules.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QHash>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QUrl>
#include <functional>

namespace hote {
using zolt::ReponseCanal;

namespace {
ReponseCanal inconnue(const QString& methode)
{
    return ReponseCanal::echec(QStringLiteral("methode_inconnue"), QStringLiteral("Méthode inconnue : ") + methode);
}

ReponseCanal appareil(const QString& m, const QCborValue&)
{
    if (m != QLatin1String("identifiant")) return inconnue(m);
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty()) {
        QFile f(QStringLiteral("/etc/machine-id"));
        if (f.open(QIODevice::ReadOnly)) id = f.readAll().trimmed();
    }
    // An empty identifier is refused rather than returned, since it could not tell one machine
    // from another.
    if (id.isEmpty()) return ReponseCanal::echec(QStringLiteral("indisponible"), QStringLiteral("Identifiant de l'appareil indisponible"));
    return ReponseCanal::succes(QString::fromLatin1(id));
}

// Each dialog blocks until the user answers. A cancel is a success carrying an undefined value, so
// callers must tell it from a path; failure is kept for an unknown method.
ReponseCanal fichiers(const QString& m, const QCborValue& a)
{
    const QString titre = a[QStringLiteral("titre")].toString();
    const QString filtre = a[QStringLiteral("filtre")].toString();
    const QString dossier = a[QStringLiteral("dossier")].toString();
    if (m == QLatin1String("ouvrir")) {
        const QString f = QFileDialog::getOpenFileName(nullptr, titre, dossier, filtre);
        return ReponseCanal::succes(f.isEmpty() ? QCborValue() : QCborValue(f));
    }
    if (m == QLatin1String("enregistrer")) {
        // With `dossier` at `/tmp` and `nom` at `liste.csv`, the dialog proposes `/tmp/liste.csv`.
        // Only the path is returned; no file is written here.
        const QString f = QFileDialog::getSaveFileName(nullptr, titre, dossier + '/' + a[QStringLiteral("nom")].toString(), filtre);
        return ReponseCanal::succes(f.isEmpty() ? QCborValue() : QCborValue(f));
    }
    if (m == QLatin1String("dossier")) {
        const QString f = QFileDialog::getExistingDirectory(nullptr, titre, dossier);
        return ReponseCanal::succes(f.isEmpty() ? QCborValue() : QCborValue(f));
    }
    return inconnue(m);
}

ReponseCanal images(const QString& m, const QCborValue& a)
{
    if (m != QLatin1String("choisir")) return inconnue(m);
    const QString f = QFileDialog::getOpenFileName(nullptr, a[QStringLiteral("titre")].toString(), {},
                                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
    return ReponseCanal::succes(f.isEmpty() ? QCborValue() : QCborValue(f));
}

ReponseCanal ouvrirFichier(const QString& m, const QCborValue& a)
{
    if (m != QLatin1String("ouvrir")) return inconnue(m);
    const QString chemin = a[QStringLiteral("chemin")].toString();
    if (!QFile::exists(chemin)) return ReponseCanal::echec(QStringLiteral("introuvable"), QStringLiteral("Fichier introuvable"));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(chemin))
        ? ReponseCanal::succes(true)
        : ReponseCanal::echec(QStringLiteral("echec"), QStringLiteral("Aucune application pour ouvrir ce fichier"));
}

// Hands the files, the subject and the text to the desktop's mail composer (xdg-email, or the
// program named by ZOLT_XDG_EMAIL); without one, opens the first file's folder so that the user
// can attach it by hand. Arguments go to the program as a list, never through a shell.
ReponseCanal partage(const QString& m, const QCborValue& a)
{
    if (m != QLatin1String("partager")) return inconnue(m);
    QStringList fichiers;
    for (const QCborValue& v : a[QStringLiteral("fichiers")].toArray()) {
        const QFileInfo f(v.toString());
        // One missing path, or a folder, refuses the whole share before any program is started.
        if (!f.isFile()) return ReponseCanal::echec(QStringLiteral("introuvable"), QStringLiteral("Fichier introuvable : ") + v.toString());
        // Absolute, so the path still holds if the mail program works from another folder.
        fichiers << f.absoluteFilePath();
    }
    if (fichiers.isEmpty()) return ReponseCanal::echec(QStringLiteral("invalide"), QStringLiteral("Aucun fichier à partager"));
    const QString sujet = a[QStringLiteral("sujet")].toString(), texte = a[QStringLiteral("texte")].toString();
    const QString nom = qEnvironmentVariable("ZOLT_XDG_EMAIL", QStringLiteral("xdg-email"));
    // An absolute path is used only if it can be run; a bare name is looked up in PATH. An empty
    // result in either case leads to the folder fallback below.
    const QString programme = QFileInfo(nom).isAbsolute() ? (QFileInfo(nom).isExecutable() ? nom : QString()) : QStandardPaths::findExecutable(nom);
    if (!programme.isEmpty()) {
        // Subject S, no text and two files give `--subject S --attach /a --attach /b`; empty texts
        // add no option.
        QStringList args;
        if (!sujet.isEmpty()) args << QStringLiteral("--subject") << sujet;
        if (!texte.isEmpty()) args << QStringLiteral("--body") << texte;
        for (const QString& f : fichiers) args << QStringLiteral("--attach") << f;
        // True once the program has started, whatever the user then does with the message. A
        // failed start falls through to the folder.
        if (QProcess::startDetached(programme, args)) return ReponseCanal::succes(true);
    }
    const QUrl dossier = QUrl::fromLocalFile(QFileInfo(fichiers.first()).absolutePath());
    return QDesktopServices::openUrl(dossier) ? ReponseCanal::succes(true)
                                              : ReponseCanal::echec(QStringLiteral("echec"), QStringLiteral("Aucune application pour partager ce fichier"));
}

ReponseCanal dossiers(const QString& m, const QCborValue&)
{
    if (m == QLatin1String("support")) return ReponseCanal::succes(zolt::Dossiers::donnees());
    if (m == QLatin1String("documents")) return ReponseCanal::succes(zolt::Dossiers::documents());
    if (m == QLatin1String("temporaire")) return ReponseCanal::succes(zolt::Dossiers::temporaire());
    return inconnue(m);
}

ReponseCanal liens(const QString& m, const QCborValue& a)
{
    const QUrl url(a[QStringLiteral("url")].toString());
    if (m == QLatin1String("peutOuvrir")) {
        // Web pages always have a browser; other schemes (tel:, mailto:) only when the desktop
        // names a handler for them.
        const QString schema = url.scheme().toLower();
        if (schema == QLatin1String("http") || schema == QLatin1String("https")) return ReponseCanal::succes(true);
        if (schema.isEmpty()) return ReponseCanal::succes(false);
        // xdg-mime prints the handler's name, or nothing when the scheme has none. The caller is
        // held for up to 3 seconds.
        QProcess p;
        p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + schema});
        const bool fini = p.waitForFinished(3000);
        // `fini` is tested first: the exit code means nothing for a program that could not start
        // or is still running, and both cases answer false.
        return ReponseCanal::succes(fini && p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty());
    }
    if (m != QLatin1String("ouvrir")) return inconnue(m);
    // A text such as `boutique/page` parses as a valid URL without a scheme, hence the second
    // test.
    if (!url.isValid() || url.scheme().isEmpty()) return ReponseCanal::echec(QStringLiteral("invalide"), QStringLiteral("Lien invalide"));
    return QDesktopServices::openUrl(url) ? ReponseCanal::succes(true)
                                          : ReponseCanal::echec(QStringLiteral("echec"), QStringLiteral("Impossible d'ouvrir le lien"));
}

ReponseCanal paquet(const QString& m, const QCborValue&)
{
    if (m != QLatin1String("version")) return inconnue(m);
    return ReponseCanal::succes(QCborMap{{QStringLiteral("version"), QCoreApplication::applicationVersion()},
                                         {QStringLiteral("nom"), QCoreApplication::applicationName()}});
}

// The machine's wireless IPv4 address: the first running, non-loopback interface whose name
// says it is wireless; without one, the first private IPv4 address of a running interface.
// ZOLT_ADRESSE_WIFI replaces the lookup (tests and demos).
bool adressePrivee(const QHostAddress& a)
{
    // The second block fixes 12 bits: a second byte from 16 to 31 is inside, 32 is outside.
    for (const char* reseau : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16"})
        if (a.isInSubnet(QHostAddress::parseSubnet(QLatin1String(reseau)))) return true;
    return false;
}

ReponseCanal reseau(const QString& m, const QCborValue&)
{
    if (m != QLatin1String("adresseWifi")) return inconnue(m);
    const QString impose = qEnvironmentVariable("ZOLT_ADRESSE_WIFI");
    if (!impose.isEmpty()) return ReponseCanal::succes(impose);
    // Two passes, so a wireless address wins even when a wired interface is listed first.
    for (const auto& i : QNetworkInterface::allInterfaces()) {
        if (!(i.flags() & QNetworkInterface::IsRunning) || (i.flags() & QNetworkInterface::IsLoopBack)) continue;
        // The name stands in where the system does not report the type: `wlan0` and `wlp2s0` both
        // start with `wl`.
        if (i.type() != QNetworkInterface::Wifi && !i.name().startsWith(QLatin1String("wl"))) continue;
        for (const auto& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) return ReponseCanal::succes(e.ip().toString());
    }
    // A wired till serves the shop too: the first private IPv4 address of a running interface.
    for (const auto& i : QNetworkInterface::allInterfaces()) {
        // Any kind of interface counts here, wireless or not, so only the private ranges tell a
        // local network's address from a public one.
        if (!(i.flags() & QNetworkInterface::IsRunning) || (i.flags() & QNetworkInterface::IsLoopBack)) continue;
        for (const auto& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && adressePrivee(e.ip())) return ReponseCanal::succes(e.ip().toString());
    }
    return ReponseCanal::echec(QStringLiteral("indisponible"), QStringLiteral("Aucune adresse Wi-Fi"));
}
}

namespace {
// Desktop notifications: the freedesktop Notify service of the session bus, where the desktop
// has one (running or started on demand); else the tray's message where there is a tray. An
// alert shown again under the same identifier replaces its previous bubble (`replaces_id`), so
// that a day's reminders never pile up.
class NotificationsBureau {
public:
    ReponseCanal appeler(const QString& m, const QCborValue& a)
    {
        if (m != QLatin1String("afficher")) return inconnue(m);
        const int id = int(a[QStringLiteral("id")].toInteger());
        const QString titre = a[QStringLiteral("titre")].toString(), texte = a[QStringLiteral("texte")].toString();
        // Tried before the tray, whose messages carry no identifier and so cannot replace one
        // another. Success is answered as soon as the call is sent; a later refusal by the desktop
        // only reaches the journal.
        if (serviceNotify()) {
            notifier(id, titre, texte);
            return ReponseCanal::succes(true);
        }
        if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
            // Made at the first message and reused after that, so there is one icon in the tray
            // however many alerts come; the application object owns it.
            if (!_plateau) {
                zolt::Logo logo(64);
                _plateau = new QSystemTrayIcon(QIcon(logo.grab()), qApp);
                _plateau->show();
            }
            _plateau->showMessage(titre, texte);
            return ReponseCanal::succes(true);
        }
        return ReponseCanal::echec(QStringLiteral("indisponible"), QStringLiteral("Aucun service de notifications sur ce bureau"));
    }

private:
    static constexpr const char* service = "org.freedesktop.Notifications";

    static bool serviceNotify()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()) return false;
        const QString nom = QString::fromLatin1(service);
        if (bus.interface()->isServiceRegistered(nom)) return true;
        // A service not yet running still counts if the bus can start it: it is then among the
        // activatable names, and the `Notify` call itself starts it.
        const QDBusReply<QStringList> activables = bus.interface()->call(QStringLiteral("ListActivatableNames"));
        return activables.isValid() && activables.value().contains(nom);
    }

    // Sent without waiting: the desktop's answer (the bubble's number) is kept when it comes.
    void notifier(int id, const QString& titre, const QString& texte)
    {
        QDBusMessage appel = QDBusMessage::createMethodCall(QString::fromLatin1(service), QStringLiteral("/org/freedesktop/Notifications"),
                                                            QString::fromLatin1(service), QStringLiteral("Notify"));
        // Order and types must match the `Notify` signature, hence the explicit uint and int. A
        // first alert 7 sends 0, meaning a new bubble; if the desktop answers 42, the next alert 7
        // sends 42 and takes that bubble's place. The -1 leaves the display time to the desktop.
        appel << QStringLiteral("ZOLT") << uint(_bulles.value(id, 0)) << QString() << titre << texte << QStringList() << QVariantMap() << int(-1);
        auto* suivi = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(appel), qApp);
        // Runs after `notifier` has returned, so `id` is captured by value; `this` stays valid
        // because the one instance is a static. On an error the number held for `id` is left as it
        // was.
        QObject::connect(suivi, &QDBusPendingCallWatcher::finished, qApp, [this, id](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<uint> r = *w;
            if (r.isValid()) _bulles.insert(id, r.value());
            else zolt::journal(QStringLiteral("⚠️ [notifications] ") + r.error().message());
            w->deleteLater();
        });
    }

    // From the caller's identifier to the desktop's bubble number. Held in memory only, so a
    // restart forgets the earlier bubbles.
    QHash<int, uint> _bulles;
    QSystemTrayIcon* _plateau = nullptr;
};

ReponseCanal notifications(const QString& m, const QCborValue& a)
{
    // One instance for all calls: the bubble numbers and the tray icon must outlive each call.
    static NotificationsBureau bureau;
    return bureau.appeler(m, a);
}
}

namespace {
// Loads the camera module the first time the camera is asked for.
ModuleCamera* moduleCamera()
{
    // Initialised once, at the first call. A null result is kept too, so a module that failed to
    // load is not tried again before a restart.
    static ModuleCamera* module =
        zolt::chargerInterface<ModuleCamera>(QStringLiteral("zolt_camera"), QStringLiteral("⚠️ [camera] module de caméra introuvable : "));
    return module;
}

ReponseCanal camera(const QString& m, const QCborValue& a)
{
    ModuleCamera* module = moduleCamera();
    if (!module) return ReponseCanal::echec(QStringLiteral("non_implemente"), QStringLiteral("Caméra non disponible sur cet appareil"));
    return module->appeler(m, a);
}
}

// Returns the names that were registered, in the order of the list; a service without a function,
// or whose registration threw a standard exception, is absent.
QStringList enregistrerPlugins(zolt::Canaux& canaux)
{
    using F = std::function<ReponseCanal(const QString&, const QCborValue&)>;
    // The order of the native services; nullptr: no implementation on this system yet.
    const QList<QPair<const char*, F>> services = {
        {zolt::canal::audio, nullptr},
        {zolt::canal::camera, camera},
        {zolt::canal::appareil, appareil},
        {zolt::canal::fichiers, fichiers},
        {zolt::canal::images, images},
        {"zolt/push_base", nullptr},
        {"zolt/push", nullptr},
        {zolt::canal::vueWeb, nullptr},
        {zolt::canal::notifications, notifications},
        {"zolt/fuseau_horaire", nullptr},
        {zolt::canal::geolocalisation, nullptr},
        {zolt::canal::scanner, nullptr},
        {zolt::canal::reseau, reseau},
        {zolt::canal::ouvrirFichier, ouvrirFichier},
        {zolt::canal::paquet, paquet},
        {zolt::canal::dossiers, dossiers},
        {zolt::canal::rendusPdf, nullptr},
        {zolt::canal::impression, nullptr},
        {zolt::canal::partage, partage},
        {zolt::canal::preferences, nullptr},
        {zolt::canal::sqlite, nullptr},
        {zolt::canal::liens, liens},
    };
    QStringList faits;
    for (const auto& [nom, f] : services) {
        // A function built from nullptr is empty and tests false, so its channel is left
        // unregistered here.
        if (!f) continue;
        // Caught for each service, so one that fails does not keep those after it from being
        // registered.
        try {
            canaux.enregistrer(QString::fromLatin1(nom), zolt::gestionnaireCbor(f));
            faits.append(QString::fromLatin1(nom));
        } catch (const std::exception& e) {
            zolt::journal(QStringLiteral("⚠️ Service natif %1 indisponible : %2").arg(QString::fromLatin1(nom), QString::fromUtf8(e.what())));
        }
    }
    return faits;
}
}
