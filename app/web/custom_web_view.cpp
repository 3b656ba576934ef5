/*
 * Shows one web address under a title bar, with a progress bar while it loads and an error page in
 * place of the browser when it fails. The constructor builds the widgets, connects the page's
 * signals and then starts the load; from there surChargement() drives the screen. Failures are
 * turned into an icon, a title and a message, which _setError() displays. The error flag ties the
 * parts together: it keeps the progress bar hidden until a new load starts or the user refreshes.
 * Once destruction begins, the load, progress and title handlers do nothing.
 */
#include "web/custom_web_view.h"
#include "components/icone.h"
#include "web/page_web.h"
#include "components/registre_ecrans.h"
#include "components/navigateur.h"
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace zolt {

namespace {
// Chromium's network error codes of the four named causes.
constexpr int pasDInternet = 106;       // ERR_INTERNET_DISCONNECTED
constexpr int delaiDepasse = 7;         // ERR_TIMED_OUT
constexpr int delaiConnexion = 118;     // ERR_CONNECTION_TIMED_OUT
constexpr int nomIntrouvable = 105;     // ERR_NAME_NOT_RESOLVED
constexpr int nomIntrouvableDns = 137;  // ERR_NAME_RESOLUTION_FAILED
constexpr int connexionRefusee = 102;   // ERR_CONNECTION_REFUSED
constexpr int connexionEchouee = 104;   // ERR_CONNECTION_FAILED
constexpr int adresseInjoignable = 109; // ERR_ADDRESS_UNREACHABLE
}

CustomWebView::CustomWebView(const QString& adresse, QWidget* parent) : QWidget(parent), _adresse(adresse)
{
    setObjectName(QStringLiteral("CustomWebView"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    const web::BarreHautWeb barreHaut = web::creerBarreHautWeb(this, true, 20);
    auto* btnRetour = barreHaut.retour;
    auto* btnAccueil = barreHaut.accueil;
    _titreBarre = barreHaut.titre;
    l->addWidget(barreHaut.barre);

    _corps = new QStackedWidget(this);
    auto* pageVue = new QWidget(_corps);
    auto* lv = new QVBoxLayout(pageVue);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    _barre = web::creerBarreChargement(pageVue);
    _barre->setStyleSheet(QStringLiteral("QProgressBar{border:none;} QProgressBar::chunk{background:%1;}").arg(QLatin1String(web::bleuWeb)));
    _vue = new QWebEngineView(pageVue);
    // Set before anything below calls page() or settings(): the load signal, the cache type and
    // the permissions must be attached to this page, and replacing it later would lose them.
    _vue->setPage(new web::PageWebFiltree(_vue));
    _vue->setObjectName(QStringLiteral("vueWeb"));
    lv->addWidget(_barre);
    lv->addWidget(_vue, 1);
    // Added first, so the browser is index 0 of the stack and the error page index 1. The other
    // methods switch between them by these numbers.
    _corps->addWidget(pageVue);

    auto* pageErreur = new QWidget(_corps);
    pageErreur->setObjectName(QStringLiteral("pageErreur"));
    auto* le = new QVBoxLayout(pageErreur);
    le->addStretch();
    _iconeErreur = new QLabel(pageErreur);
    _iconeErreur->setObjectName(QStringLiteral("iconeErreur"));
    _iconeErreur->setAlignment(Qt::AlignCenter);
    _titreErreur = new QLabel(pageErreur);
    _titreErreur->setObjectName(QStringLiteral("titreErreur"));
    _titreErreur->setAlignment(Qt::AlignCenter);
    _titreErreur->setStyleSheet(QStringLiteral("font-weight:bold;font-size:18px;"));
    _messageErreur = new QLabel(pageErreur);
    _messageErreur->setObjectName(QStringLiteral("messageErreur"));
    _messageErreur->setAlignment(Qt::AlignCenter);
    _messageErreur->setWordWrap(true);
    _messageErreur->setStyleSheet(QStringLiteral("color:grey;"));
    auto* actualiserBtn = new QPushButton(QStringLiteral("Actualiser"), pageErreur);
    poserIcone(actualiserBtn, QStringLiteral("refresh"));
    actualiserBtn->setObjectName(QStringLiteral("actualiser"));
    actualiserBtn->setAccessibleName(QStringLiteral("Actualiser"));
    for (QWidget* w : {static_cast<QWidget*>(_iconeErreur), static_cast<QWidget*>(_titreErreur),
                       static_cast<QWidget*>(_messageErreur)})
        le->addWidget(w);
    le->addWidget(actualiserBtn, 0, Qt::AlignHCenter);
    le->addStretch();
    _corps->addWidget(pageErreur);
    l->addWidget(_corps, 1);

    // Page cache on; a secure page runs no plain-HTTP script or frame, which anyone on the
    // way could rewrite.
    _vue->settings()->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    // The cache type belongs to the profile, so it applies to other pages that share this profile
    // too.
    _vue->page()->profile()->setHttpCacheType(QWebEngineProfile::DiskHttpCache);

    connect(btnRetour, &QToolButton::clicked, this, &CustomWebView::retour);
    connect(btnAccueil, &QToolButton::clicked, this, &CustomWebView::_goHome);
    connect(actualiserBtn, &QPushButton::clicked, this, &CustomWebView::actualiser);
    // This signal carries the status, the error code and its domain, which the choice of error
    // page needs; loadFinished would give just a success flag.
    connect(_vue->page(), &QWebEnginePage::loadingChanged, this, &CustomWebView::surChargement);
    // Qt reports progress from 0 to 100, while majProgression() works from 0 to 1: 50 becomes 0.5.
    connect(_vue, &QWebEngineView::loadProgress, this, [this](int v) {
        if (!_enDestruction) majProgression(v / 100.0);
    });
    connect(_vue, &QWebEngineView::titleChanged, this, [this](const QString& t) {
        if (_enDestruction) return;
        _titre = t.trimmed();
        majTitre();
    });
    web::confierPermissionsALUtilisateur(this, _vue->page());

    majProgression(0);
    majTitre();
    // The load comes last: a refused address fills the error page at once, inside this call, and
    // an accepted one needs the handlers connected.
    charger();
}

void CustomWebView::charger()
{
    // A refused address gives no URL and never reaches the browser, whose own URL then stays
    // empty. actualiser() relies on this to come back here.
    const auto url = web::urlDeLaPage(_adresse);
    if (!url) {
        _setError(QStringLiteral("link_off"), QStringLiteral("Lien invalide"), web::messageAdresseRefusee());
        return;
    }
    _vue->load(*url);
}

CustomWebView::~CustomWebView()
{
    // The page answers its pending title requests while it goes: it must go while this screen
    // is still whole, and those late answers change nothing.
    _enDestruction = true;
    // Deleted here instead of by the QWidget destructor, which runs after this class's members are
    // gone. The view removes itself from its parent, so it isn't deleted twice.
    delete _vue;
}

// Gives the text for the title bar, hiding titles that are really addresses, as a browser may
// report before the page has a title. The prefixes are compared in lower case but the title keeps
// its own: "About:blank" becomes "Navigation web", while "About us" has no colon after "about" and
// is returned unchanged.
QString CustomWebView::_displayTitle(const QString& titrePage)
{
    const QString t = titrePage.trimmed();
    const QString bas = t.toLower();
    for (const char* debut : {"http://", "https://", "www.", "about:", "data:"})
        if (bas.startsWith(QLatin1String(debut))) return QStringLiteral("Navigation web");
    return t.isEmpty() ? QStringLiteral("Navigation web") : t;
}

// Picks the error page for a load that failed without an HTTP status. The order of the tests
// matters: a timeout during name resolution is worded as a timeout, because the codes 7 and 118
// are tested before resolutionNom.
CustomWebView::PageErreur CustomWebView::erreurReseau(int codeErreur, bool resolutionNom, const QString& description)
{
    // Chromium gives these codes as negative numbers and the constants above are positive: -106
    // becomes 106 and matches pasDInternet.
    const int c = std::abs(codeErreur);
    if (c == pasDInternet)
        return {QStringLiteral("wifi_off"), QStringLiteral("Pas de connexion Internet"), QStringLiteral("Vérifiez votre connexion, puis réessayez.")};
    if (c == delaiDepasse || c == delaiConnexion)
        return {QStringLiteral("timer"), QStringLiteral("Délai dépassé"), QStringLiteral("Le serveur met trop de temps à répondre.")};
    // The flag catches name resolution failures whose code is neither 105 nor 137.
    if (resolutionNom || c == nomIntrouvable || c == nomIntrouvableDns)
        return {QStringLiteral("cloud_off"), QStringLiteral("Serveur introuvable"),
                QStringLiteral("Impossible de joindre le serveur. Vérifiez votre connexion.")};
    if (c == connexionRefusee || c == connexionEchouee || c == adresseInjoignable)
        return {QStringLiteral("cloud_off"), QStringLiteral("Connexion impossible"), QStringLiteral("Le serveur est injoignable pour le moment.")};
    const QString d = description.trimmed();
    return {QStringLiteral("warning"), QStringLiteral("Erreur de chargement"), d.isEmpty() ? QStringLiteral("Une erreur s'est produite.") : d};
}

// Returns nothing below 400, which leaves the browser on display. From 500 up the status goes into
// a common server message, so 502 gives "Erreur serveur (502)"; 404 and 403 have their own
// wording, and the rest, such as 429, gives "Erreur (429)".
std::optional<CustomWebView::PageErreur> CustomWebView::erreurHttp(int statut)
{
    if (statut < 400) return std::nullopt;
    if (statut >= 500)
        return PageErreur{QStringLiteral("dns"), QStringLiteral("Erreur serveur (%1)").arg(statut),
                          QStringLiteral("Le serveur a rencontré un problème. Réessayez plus tard.")};
    if (statut == 404)
        return PageErreur{QStringLiteral("search_off"), QStringLiteral("Page introuvable (404)"), QStringLiteral("La page demandée n'existe pas ou plus.")};
    if (statut == 403)
        return PageErreur{QStringLiteral("lock"), QStringLiteral("Accès refusé (403)"),
                          QStringLiteral("Vous n'avez pas l'autorisation d'accéder à cette page.")};
    return PageErreur{QStringLiteral("warning"), QStringLiteral("Erreur (%1)").arg(statut), QStringLiteral("La page n'a pas pu être chargée.")};
}

void CustomWebView::surChargement(const QWebEngineLoadingInfo& info)
{
    if (_enDestruction) return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // A new load clears the previous failure and brings the browser back, whether it came from
        // a refresh or from the page itself.
        _erreur = false;
        _corps->setCurrentIndex(0);
        majProgression(0);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    // A stopped load ends like a successful one: what has arrived stays visible and the bar goes
    // away.
    case QWebEngineLoadingInfo::LoadStoppedStatus: {
        // The title is asked from the page; progress and title apply once it answers.
        QPointer<CustomWebView> garde(this);
        // The answer comes later, when this screen may be gone or going: the guarded pointer
        // covers the first case and the flag the second.
        _vue->page()->runJavaScript(QStringLiteral("document.title"), [garde](const QVariant& v) {
            if (!garde || garde->_enDestruction) return;
            garde->majProgression(1);
            const QString t = v.toString().trimmed();
            // An empty answer leaves the last known title in place.
            if (!t.isEmpty()) {
                garde->_titre = t;
                garde->majTitre();
            }
        });
        break;
    }
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        // An HTTP answer with an error status; the HTTP error domain is a network failure
        // (a connection dropped before any answer), worded as one.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            if (const auto p = erreurHttp(info.errorCode())) _setError(p->icone, p->titre, p->message);
            break;
        }
        const auto p = erreurReseau(info.errorCode(), info.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain,
                                    info.errorString());
        _setError(p.icone, p.titre, p.message);
        break;
    }
    }
}

void CustomWebView::_setError(const QString& icone, const QString& titre, const QString& message)
{
    // The flag outlasts this call, so a late progress signal from the failed load can't show the
    // bar again.
    _erreur = true;
    majProgression(1);
    poserIcone(_iconeErreur, icone, 56, QColor(QLatin1String(web::bleuWeb)));
    _titreErreur->setText(titre);
    _messageErreur->setText(message);
    _corps->setCurrentIndex(1);
}

void CustomWebView::majProgression(double p)
{
    _progression = p;
    const bool visible = p < 1 && !_erreur;
    _barre->setVisible(visible);
    if (p <= 0) {
        // A range of 0 to 0 makes Qt draw a busy bar with no percentage, used until the first real
        // progress arrives. After that 0.5 shows as 50 out of 100.
        _barre->setRange(0, 0);
    } else {
        _barre->setRange(0, 100);
        _barre->setValue(int(p * 100));
    }
}

void CustomWebView::majTitre()
{
    const QString t = _displayTitle(_titre);
    _titreBarre->setText(t);
    _titreBarre->setAccessibleName(t);
}

void CustomWebView::actualiser()
{
    // Cleared before majProgression(0), which would otherwise keep the bar hidden.
    _erreur = false;
    _corps->setCurrentIndex(0);
    majProgression(0);
    // With no URL in the browser there is nothing to reload, so the address is checked again from
    // the start; a refused one shows the same error page.
    if (_vue->url().isEmpty())
        charger();
    else
        _vue->reload();
}

// Goes back within the pages visited first, and leaves the screen when that history is exhausted.
// Without a navigator around this widget, the last step does nothing.
void CustomWebView::retour()
{
    if (_vue->history()->canGoBack()) {
        _vue->back();
        return;
    }
    if (auto* n = navigateurDe(this)) n->pop();
}

void CustomWebView::_goHome()
{
    allerAccueilSeul(this);
}
}
