/*
 * Schedules the update checks, asks the server for the newest build and keeps the content of the
 * banner that offers it. demarrer arms the timers; a check goes through interroger, which tries
 * the PHP endpoint and then the static descriptor, and proposer turns a newer record into banner
 * content. setBandeau stores that content and emits bandeauChange, from which the widget redraws
 * itself. Delayed steps and waiting checks compare the _generation they started with, so raising
 * it in reinitialiser makes them give up. Preferences carry the last check, the postponement and
 * the expected build from one run to the next.
 */
#include "maj/app_update_service.h"
#include "maj/maj_bandeau.h"
#include "components/navigateur.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "maj/update_dialogues.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
constexpr const char* plateforme = "linux";
constexpr const char* scriptMaj = "/zolt/mob/app_update.php";
constexpr const char* descripteur = "/zolt/app/version.json";
constexpr qint64 sixHeures = 6LL * 3600 * 1000;
constexpr qint64 vingtQuatreHeures = 24LL * 3600 * 1000;

// A missing key and a store that throws both read as 0. For a stored time, 0 means long ago, so
// the check it would hold back goes ahead.
qint64 entierPref(const QString& cle)
{
    try {
        return prefs().getInt(cle).value_or(0);
    } catch (...) {
        return 0;
    }
}

QString maintenantMs() { return QString::number(Horloge::msDepuisEpoque()); }

// The fields go in the query, each percent-encoded ("+" included), in the order given.
QString adresseAvec(const QString& chemin, const ChampsFormulaire& champs)
{
    QUrl url = ApiHttp::adresse(chemin);
    url.setQuery(QString::fromLatin1(ApiHttp::encoderFormulaire(champs)));
    return url.toString(QUrl::FullyEncoded);
}

QList<QPair<QByteArray, QByteArray>> entetesSansCache() { return {{"Cache-Control", "no-cache"}}; }

// A GET abandoned when it has not completed within `limite`, whatever the server trickles.
struct Course {
    RelaisFin relais;
    std::optional<ReponseApi> reponse;
    // Set by whichever ends first, the answer or the time limit; the other side tests it and then
    // does nothing, so relais is signalled once.
    bool fini = false;
    QTimer limite;
};

// Runs detached from getLimite. Its shared pointer keeps the Course alive until the request ends,
// even when getLimite has already given up and returned.
QCoro::Task<> mener(QCoro::Task<ReponseApi> tache, std::shared_ptr<Course> course)
{
    ReponseApi r = co_await tache;
    // The limit passed first: the waiting side has moved on, so the late answer is dropped.
    if (course->fini) co_return;
    course->reponse = std::move(r);
    course->fini = true;
    course->relais.finir();
}

ReponseApi refusNonSecurisee(const QUrl& adresse)
{
    // The query is cut from the logged address because it can carry the device id and the user's
    // fields.
    journal(QStringLiteral("⚠️ [AppUpdate] adresse non sécurisée refusée : ") + adresse.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
    ReponseApi r;
    r.erreur = QStringLiteral("adresse non sécurisée (HTTPS requis)");
    return r;
}

// The update information names the package and carries its digest: it is asked, and its answer
// read, only where no one on the way can change it (HTTPS, whose certificate Qt checks, or this
// machine), redirections included.
QCoro::Task<std::optional<ReponseApi>> getLimite(QString adresse, int reception, int limite)
{
    // Tested before anything is sent, since the query itself holds device and user fields.
    if (!maj::adresseAutorisee(QUrl(adresse))) co_return refusNonSecurisee(QUrl(adresse));
    auto course = std::make_shared<Course>();
    course->limite.setSingleShot(true);
    // The timer belongs to the Course, so a strong pointer in its own handler would form a cycle
    // and the Course would never be freed.
    std::weak_ptr<Course> faible = course;
    QObject::connect(&course->limite, &QTimer::timeout, &course->relais, [faible] {
        if (auto c = faible.lock(); c && !c->fini) {
            c->fini = true;
            c->relais.finir();
        }
    });
    // This bounds the whole exchange, while `reception` bounds silence. With 30 s and 20 s, a
    // server sending one byte every 10 s never goes silent for too long but is still cut off at 30
    // s.
    course->limite.start(limite);
    mener(ApiHttp::instance().get(adresse, {}, std::chrono::milliseconds(reception), entetesSansCache()), course);
    // When the answer came before this line, the signal has already passed and the timer no longer
    // emits once fini is set, so waiting here would never end.
    if (!course->fini) co_await qCoro(&course->relais, &RelaisFin::fini);
    // A redirection can lead elsewhere than the address tested at the start, so the final one is
    // tested before the answer is used. An empty result from here on means that the limit passed.
    if (course->reponse && course->reponse->ok && !maj::adresseAutorisee(course->reponse->adresseFinale))
        co_return refusNonSecurisee(course->reponse->adresseFinale);
    co_return course->reponse;
}

// Why a request gave no usable answer, for the console. (Kept out of the coroutines: g++ 12
// destroys the temporaries of a conditional expression twice inside a coroutine.)
QString raison(const std::optional<ReponseApi>& r)
{
    // The order matters: no answer at all, then the transport's own text, then an HTTP status such
    // as "HTTP 503", and last a reply that arrived but could not be read.
    if (!r) return QStringLiteral("délai dépassé");
    if (!r->erreur.isEmpty()) return r->erreur;
    if (r->statutHttp >= 400) return QStringLiteral("HTTP %1").arg(r->statutHttp);
    return QStringLiteral("réponse illisible");
}

// Reads the product name that the Linux kernel exposes from the firmware. When the file cannot be
// opened or is blank, as can happen on a virtual machine, the CPU architecture stands in.
QString modeleMachine()
{
    QFile f(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
    if (f.open(QIODevice::ReadOnly)) {
        const QString nom = QString::fromUtf8(f.readAll()).trimmed();
        if (!nom.isEmpty()) return nom;
    }
    return QSysInfo::currentCpuArchitecture();
}
}

AppUpdateService& AppUpdateService::instance()
{
    // Never destroyed: its timers and pending steps must not outlive the application object.
    static auto* s = new AppUpdateService;
    return *s;
}

AppUpdateService::AppUpdateService()
{
    _minuterieMessage = new QTimer(this);
    _minuterieMessage->setSingleShot(true);
    connect(_minuterieMessage, &QTimer::timeout, this, [this] { cacherBandeau(); });
    _periodique = new QTimer(this);
    connect(_periodique, &QTimer::timeout, this, [this] { verifierAuto(); });
    _finProgramme = [](int code) { QCoreApplication::exit(code); };
}

// Runs f after ms unless reinitialiser has raised the generation meanwhile; the timer still fires
// then, but f is skipped.
void AppUpdateService::planifier(int ms, std::function<void()> f)
{
    QTimer::singleShot(ms, this, [this, generation = _generation, f = std::move(f)] {
        if (generation == _generation) f();
    });
}

// Each call replaces the arguments; the schedule below is armed by the first call alone, until
// reinitialiser clears _demarre.
void AppUpdateService::demarrer(const QStringList& arguments)
{
    _arguments = arguments;
    if (_demarre) return;
    _demarre = true;

    // Static, because reinitialiser does not undo this connection: a second demarrer would
    // otherwise add another and handle each return to the foreground twice. Under a plain
    // QCoreApplication there is no such signal to connect.
    static bool observateur = false;
    if (!observateur && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        observateur = true;
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState etat) {
            if (etat == Qt::ApplicationActive) surRetourAuPremierPlan();
        });
    }

    for (const QString& a : arguments) {
        if (!maj::estLienMaj(a)) continue;
        journal(QStringLiteral("🔗 [AppUpdate] lien de mise à jour reçu"));
        // Forced, so that a user who followed the link gets a message even when there is nothing
        // to install. The break below means one check however many links were passed.
        planifier(_delais.lien, [this] { surNotificationMaj(true); });
        break;
    }
    planifier(0, [this] { nettoyerAnciensPaquets(); });
    planifier(_delais.confirmation, [this] { confirmerApresMaj(); });
    // With the default delays the confirmation comes at 12 s, the first check at 40 s, then one
    // attempt each hour, which verifierAuto thins out to one successful check per six hours.
    planifier(_delais.premiereVerification, [this] { verifierAuto(); });
    _periodique->stop();
    _periodique->start(_delais.periode);
}

// ---------------------------------------------------------------------------------------------
// Installed identity and device identity

InfoPaquet AppUpdateService::infoLocale()
{
    // Parsed once and kept until reinitialiser.
    if (!_info) _info = maj::lireVersionApplication(QCoreApplication::applicationVersion());
    return *_info;
}

QString AppUpdateService::sourceInstallation()
{
    try {
        return infoLocale().source;
    } catch (...) {
        return {};
    }
}

// Fills _deviceId, _modele and _os, so it has to run before an address containing them is built.
void AppUpdateService::preparerIdentiteAppareil()
{
    if (_identitePrete) return;
    // Set before the work, so a failure is not retried in this run; the fields it left empty are
    // sent empty.
    _identitePrete = true;
    const ReponseCanal appareil = Canaux::instance().appeler(QString::fromLatin1(canal::appareil), QStringLiteral("identifiant"));
    try {
        auto& p = prefs();
        _deviceId = p.texte(QStringLiteral("maj_device_id"));
        if (_deviceId.isEmpty()) {
            // A random id, made once: nothing of the machine's own identity leaves with it.
            auto* alea = QRandomGenerator::system();
            // Each step adds one hexadecimal digit, 4 random bits, so the id holds 128 bits. It is
            // stored at once and read back on later runs.
            for (int i = 0; i < 32; ++i) _deviceId += QString::number(alea->bounded(16), 16);
            p.setString(QStringLiteral("maj_device_id"), _deviceId);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("[AppUpdate] identité de l'appareil: ") + QString::fromUtf8(e.what()));
    }
    // If the channel does not answer ok, model and system stay empty.
    if (appareil.ok) {
        _modele = modeleMachine();
        _os = QStringLiteral("Linux ") + QSysInfo::kernelVersion();
    }
}

// Returns the four fields in a fixed order, with an empty value for one that is absent or
// unreadable, so the server receives the same field names each time.
QList<QPair<QString, QString>> AppUpdateService::champsUtilisateur() const
{
    ChampsFormulaire champs;
    for (const char* cle : {"idm", "idsuc", "username", "secteur"}) {
        QString valeur;
        try {
            auto& p = prefs();
            const QString k = QString::fromLatin1(cle);
            // A value may have been stored as text or as an integer; text is tried first.
            if (auto t = p.getString(k)) valeur = *t;
            else if (auto n = p.getInt(k)) valeur = QString::number(*n);
        } catch (...) {
        }
        champs.append({QString::fromLatin1(cle), valeur});
    }
    return champs;
}

// ---------------------------------------------------------------------------------------------
// Checks

bool AppUpdateService::estPlusRecente(const VersionDistante& v) { return buildDe(infoLocale()) < v.build; }

// A buildMin below 1 means no minimum. With a minimum of 95, an installed build 90 makes the
// update mandatory and build 95 does not.
bool AppUpdateService::estObligatoire(const VersionDistante& v)
{
    return v.obligatoire || (v.buildMin >= 1 && buildDe(infoLocale()) < v.buildMin);
}

// The quiet check: it reports nothing when it fails or finds nothing new.
QCoro::Task<> AppUpdateService::verifierAuto()
{
    // Any banner content, even a plain message, holds the check back so that it does not replace
    // what the user is reading.
    if (_interrogation || _telechargement || _bandeau) co_return;
    // interroger writes this key on success, manual and forced checks included. After a success at
    // 08:00 the ticks until 14:00 return here; after a failure the next tick tries again.
    if (Horloge::msDepuisEpoque() - entierPref(QStringLiteral("maj_derniere_verif")) < sixHeures) co_return;
    const int generation = _generation;
    const auto v = co_await interroger();
    if (generation != _generation || !v || !estPlusRecente(*v)) co_return;
    const bool obligatoire = estObligatoire(*v);
    // The postponement holds for one build and for 24 hours. If build 120 was put off this
    // morning, build 121 is offered at once, and a mandatory update ignores the delay.
    if (!obligatoire && entierPref(QStringLiteral("maj_reportee_build")) == v->build &&
        Horloge::msDepuisEpoque() - entierPref(QStringLiteral("maj_reportee_a")) < vingtQuatreHeures)
        co_return;
    proposer(*v, obligatoire);
}

// Gives the newest record, or nothing when neither source had a usable one. Only a result that was
// obtained updates _dernierResultat and the check times.
QCoro::Task<std::optional<VersionDistante>> AppUpdateService::interroger()
{
    // A second caller starts no request and does not wait: it gets the last successful result,
    // which is empty if there has been none.
    if (_interrogation) co_return _dernierResultat;
    const int generation = _generation;
    _interrogation = true;
    std::optional<VersionDistante> r;
    try {
        r = co_await interrogerApi();
        // After a reinitialiser the _interrogation flag may already belong to a newer request, so
        // an outdated one leaves without touching it. The same reason guards the line that clears
        // the flag at the end.
        if (generation != _generation) co_return std::nullopt;
        if (!r) r = co_await interrogerSecours();
        if (generation != _generation) co_return std::nullopt;
        if (r) {
            _dernierResultat = r;
            _derniereVerif = Horloge::maintenant();
            prefs().setInt(QStringLiteral("maj_derniere_verif"), Horloge::msDepuisEpoque());
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("[AppUpdate] interrogation: ") + QString::fromUtf8(e.what()));
        r.reset();
    }
    if (generation == _generation) _interrogation = false;
    co_return r;
}

QString AppUpdateService::adresseDerniere()
{
    // Must come first: it fills the device fields read below.
    preparerIdentiteAppareil();
    const InfoPaquet info = infoLocale();
    QString canalDemande;
    try {
        canalDemande = prefs().texte(QStringLiteral("maj_canal"));
    } catch (...) {
    }
    // A missing, empty or unreadable channel preference falls back to stable.
    if (canalDemande.isEmpty()) canalDemande = QStringLiteral("stable");
    ChampsFormulaire champs = {{"action", "derniere"},
                     {"plateforme", plateforme},
                     {"canal", canalDemande},
                     {"build", QString::number(buildDe(info))},
                     {"version", info.version},
                     {"device", _deviceId}};
    champs += champsUtilisateur();
    champs += ChampsFormulaire{{"modele", _modele}, {"os", _os}, {"source", sourceInstallation()}, {"build_type", "play"}, {"t", maintenantMs()}};
    return adresseAvec(QString::fromLatin1(scriptMaj), champs);
}

QString AppUpdateService::adresseInstallee(qint64 build, qint64 precedent)
{
    preparerIdentiteAppareil();
    const InfoPaquet info = infoLocale();
    ChampsFormulaire champs = {{"action", "installee"},
                     {"plateforme", plateforme},
                     {"build", QString::number(build)},
                     {"build_precedent", QString::number(precedent)},
                     {"version", info.version},
                     {"device", _deviceId}};
    champs += champsUtilisateur();
    champs += ChampsFormulaire{{"modele", _modele}, {"os", _os}, {"source", sourceInstallation()}, {"t", maintenantMs()}};
    return adresseAvec(QString::fromLatin1(scriptMaj), champs);
}

QString AppUpdateService::adresseHistorique()
{
    return adresseAvec(QString::fromLatin1(scriptMaj), {{"action", "historique"}, {"plateforme", plateforme}, {"limite", "20"}, {"t", maintenantMs()}});
}

// The descriptor is a plain file, so the changing time in `t` gives each request its own address
// and a cache cannot answer with an older copy.
QString AppUpdateService::adresseSecours() { return adresseAvec(QString::fromLatin1(descripteur), {{"t", maintenantMs()}}); }

// Returning nothing sends interroger on to the descriptor; returning a record, even an empty one,
// settles the question.
QCoro::Task<std::optional<VersionDistante>> AppUpdateService::interrogerApi()
{
    const QString adresse = adresseDerniere();
    const auto r = co_await getLimite(adresse, _delais.delaiReception, _delais.limiteRequete);
    if (!r) {
        journal(QStringLiteral("[AppUpdate] API MySQL indisponible: délai dépassé"));
        co_return std::nullopt;
    }
    if (!r->ok || (!r->jsonValide && !r->erreur.isEmpty())) {
        journal(QStringLiteral("[AppUpdate] API MySQL indisponible: ") + raison(r));
        co_return std::nullopt;
    }
    if (!r->jsonValide) {
        journal(QStringLiteral("[AppUpdate] API MySQL indisponible: réponse illisible"));
        co_return std::nullopt;
    }
    if (r->json.value(QStringLiteral("status")).toString() != QLatin1String("ok")) co_return std::nullopt;
    const QJsonValue version = r->json.value(QStringLiteral("version"));
    // An ok status without a version object is a valid answer, no build published, so it yields
    // the empty record rather than a failure and the descriptor is not consulted.
    if (!version.isObject()) co_return VersionDistante::vide();
    const VersionDistante v = VersionDistante::fromJson(version.toObject());
    // A record without a build number or a package address could not be offered, so it counts as
    // no answer.
    if (v.build < 1 || v.url.isEmpty()) co_return std::nullopt;
    co_return v;
}

// Reads the entry named after the platform, shaped like {"linux": {...}}, with no status field
// around it. Its record has to meet the same two conditions as the endpoint's.
QCoro::Task<std::optional<VersionDistante>> AppUpdateService::interrogerSecours()
{
    const auto r = co_await getLimite(adresseSecours(), _delais.delaiReception, _delais.limiteRequete);
    if (!r || !r->ok) {
        journal(QStringLiteral("[AppUpdate] secours version.json: ") + raison(r));
        co_return std::nullopt;
    }
    if (!r->jsonValide) co_return std::nullopt;
    const QJsonValue objet = r->json.value(QLatin1String(plateforme));
    if (!objet.isObject()) co_return std::nullopt;
    const VersionDistante v = VersionDistante::fromJson(objet.toObject());
    if (v.build < 1 || v.url.isEmpty()) co_return std::nullopt;
    co_return v;
}

// A check asked for from outside the schedule: neither the six-hour spacing nor a postponement
// applies. Without force it stays silent unless there is something to offer.
QCoro::Task<> AppUpdateService::surNotificationMaj(bool force)
{
    if (_telechargement) co_return;
    const int generation = _generation;
    const auto v = co_await interroger();
    if (generation != _generation) co_return;
    if (v && estPlusRecente(*v)) {
        proposer(*v, estObligatoire(*v));
    } else if (v && force) {
        infoBandeau(QStringLiteral("Votre application est déjà à jour (version ") + infoLocale().version + QStringLiteral(")."), 6000);
    } else if (!v && force) {
        infoBandeau(QStringLiteral("Serveur injoignable : réessayez avec une connexion."), 8000);
    }
}

void AppUpdateService::proposer(const VersionDistante& v, bool obligatoire)
{
    const bool store = modePlay();
    // The timer of an earlier message would otherwise run out and hide this offer.
    arreterMinuterieMessage();
    // A proven package already on disk leads straight to the install step, with no second
    // download.
    if (!store && paquetPret(v))
        setBandeau(MajBandeau{MajPhase::pret, v, obligatoire, {}, std::nullopt, false});
    else
        setBandeau(MajBandeau{MajPhase::proposition, v, obligatoire, {}, std::nullopt, store});
    montrerBandeau();
}

QCoro::Task<EtatMaj> AppUpdateService::verifierManuel()
{
    const auto v = co_await interroger();
    if (!v) co_return EtatMaj::injoignable;
    co_return estPlusRecente(*v) ? EtatMaj::disponible : EtatMaj::aJour;
}

// Returns an empty list on failure too, so a caller cannot tell that from a server with no
// history. Entries that are not objects are skipped.
QCoro::Task<QList<VersionDistante>> AppUpdateService::historique()
{
    QList<VersionDistante> liste;
    const auto r = co_await getLimite(adresseHistorique(), _delais.delaiReception, _delais.limiteRequete);
    if (!r || (!r->ok && !r->erreur.isEmpty())) {
        journal(QStringLiteral("[AppUpdate] historique: ") + raison(r));
        co_return liste;
    }
    if (!r->jsonValide) co_return liste;
    const QJsonValue versions = r->json.value(QStringLiteral("versions"));
    if (!versions.isArray()) co_return liste;
    for (const QJsonValue& e : versions.toArray())
        if (e.isObject()) liste.append(VersionDistante::fromJson(e.toObject()));
    co_return liste;
}

void AppUpdateService::reporter()
{
    // Copied before cacherBandeau empties _bandeau. A message banner has no version, so closing it
    // this way records no postponement.
    const std::optional<VersionDistante> v = _bandeau ? _bandeau->version : std::nullopt;
    cacherBandeau();
    if (!v) return;
    try {
        auto& p = prefs();
        p.setInt(QStringLiteral("maj_reportee_build"), v->build);
        p.setInt(QStringLiteral("maj_reportee_a"), Horloge::msDepuisEpoque());
    } catch (const std::exception& e) {
        journal(QStringLiteral("[AppUpdate] report: ") + QString::fromUtf8(e.what()));
    }
}

// With build 120 expected, running 119 returns and leaves the keys in place; running 120 or
// anything later confirms. An expected build below 1 means that no installation was pending.
void AppUpdateService::confirmerApresMaj()
{
    try {
        auto& p = prefs();
        const qint64 attendu = p.getInt(QStringLiteral("maj_build_attendu")).value_or(0);
        if (attendu < 1) return;
        const InfoPaquet info = infoLocale();
        const qint64 installe = buildDe(info);
        // Still the old build: the installation did not happen; the keys wait for the next start.
        if (installe < attendu) return;
        const qint64 precedent = p.getInt(QStringLiteral("maj_build_precedent")).value_or(0);
        // Removed before the server is told, so the confirmation is sent once even if the request
        // fails. The previous build has to be read before this.
        p.removeAll({QStringLiteral("maj_build_attendu"), QStringLiteral("maj_version_attendue"),
                     QStringLiteral("maj_build_precedent"), QStringLiteral("maj_reportee_build")});
        confirmerAuServeur(installe, precedent);
        Navigateur* nav = Navigateur::racine();
        // Without a current screen the user's message is skipped, but the server has been told
        // already.
        if (nav && nav->courant()) maj::montrerMajInstallee(nav->courant(), info.version, info.build);
    } catch (const std::exception& e) {
        journal(QStringLiteral("[AppUpdate] confirmation: ") + QString::fromUtf8(e.what()));
    }
}

// Starts the request and returns without waiting; its outcome goes to the log.
void AppUpdateService::confirmerAuServeur(qint64 build, qint64 precedent) { confirmerAuServeurTache(build, precedent, _generation); }

QCoro::Task<> AppUpdateService::confirmerAuServeurTache(qint64 build, qint64 precedent, int generation)
{
    const QString adresse = adresseInstallee(build, precedent);
    const auto r = co_await getLimite(adresse, _delais.delaiReception, _delais.limiteRequete);
    if (generation != _generation) co_return;
    if (r && r->ok && r->statutHttp < 400)
        journal(QStringLiteral("[AppUpdate] installation confirmée au serveur (build ") + QString::number(build) + ')');
    else
        journal(QStringLiteral("[AppUpdate] confirmation serveur: ") + raison(r));
}

// ---------------------------------------------------------------------------------------------
// Banner

QWidget* AppUpdateService::widgetBandeau() const { return _widgetBandeau; }

// The content is replaced before the signal, because listeners read it back through bandeau().
void AppUpdateService::setBandeau(std::optional<MajBandeau> b)
{
    _bandeau = std::move(b);
    emit bandeauChange();
}

void AppUpdateService::arreterMinuterieMessage() { _minuterieMessage->stop(); }

// Creates the widget for the current content, so setBandeau comes first. If the window took the
// widget down with it, the QPointer is null and a new one is made.
void AppUpdateService::montrerBandeau()
{
    if (_widgetBandeau) return;   // it redraws itself with the new content
    Navigateur* nav = Navigateur::racine();
    if (!nav) {
        // The first screen is not built yet: try again later, as often as needed.
        planifier(_delais.reessaiBandeau, [this] {
            if (_bandeau) montrerBandeau();
        });
        return;
    }
    auto* bandeau = new BandeauMiseAJour(nav->window());
    _widgetBandeau = bandeau;
    bandeau->show();
    bandeau->raise();
}

// Called from the banner's own Fermer and Plus tard buttons, hence deleteLater: deleting the
// widget here would destroy the button whose click is still being handled.
void AppUpdateService::cacherBandeau()
{
    arreterMinuterieMessage();
    setBandeau(std::nullopt);
    if (_widgetBandeau) {
        _widgetBandeau->hide();
        _widgetBandeau->deleteLater();
    }
    _widgetBandeau = nullptr;
}

// Shows a message that hides itself after dureeMs. Starting a running timer restarts it, so a
// second message gets its full time.
void AppUpdateService::infoBandeau(const QString& message, int dureeMs)
{
    setBandeau(MajBandeau{MajPhase::info, std::nullopt, false, message, std::nullopt, false});
    montrerBandeau();
    _minuterieMessage->start(dureeMs);
}

// ---------------------------------------------------------------------------------------------

void AppUpdateService::reinitialiser()
{
    // Raised before the transfer is aborted: abort() can emit finished before it returns, and code
    // resumed there must find the new generation and the cancel flag.
    ++_generation;
    if (_transfert) {
        _annule = true;
        _transfert->abort();
    }
    _transfert = nullptr;
    _annule = false;
    _arguments.clear();
    _demarre = false;
    _interrogation = false;
    _telechargement = false;
    _attente.reset();
    _info.reset();
    _identitePrete = false;
    _deviceId.clear();
    _modele.clear();
    _os.clear();
    _minuterieMessage->stop();
    _periodique->stop();
    _bandeau.reset();
    // Deleted at once, so nothing of the old banner is left on return. For that reason this must
    // not be called from a click inside the banner.
    if (_widgetBandeau) delete _widgetBandeau.data();
    _widgetBandeau = nullptr;
    _dernierResultat.reset();
    _derniereVerif.reset();
    _delais = Delais{};
    _finProgramme = [](int code) { QCoreApplication::exit(code); };
    // Sent last, when listeners can read a fully reset state.
    emit bandeauChange();
}
}
