#include "web/my_in_app_web_view.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "web/page_web.h"
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <utility>

namespace zolt {

namespace {
// The pages of this screen keep no page cache (a merchant's account and messaging pages change
// from one visit to the next); the rest is as the engine's default profile keeps it (off the
// record). The profile lives as long as the program: a page still going away at the end would
// otherwise outlive it.
QWebEngineProfile* profilSansCache()
{
    static QWebEngineProfile* profil = [] {
        auto* p = new QWebEngineProfile;
        p->setHttpCacheType(QWebEngineProfile::NoCache);
        return p;
    }();
    return profil;
}
}

MyInAppWebView::MyInAppWebView(const QString& adresse, QWidget* parent) : QWidget(parent), _adresse(adresse)
{
    setObjectName(QStringLiteral("MyInAppWebView"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const web::BarreHautWeb barreHaut = web::creerBarreHautWeb(this, false, 28);
    l->addWidget(barreHaut.barre);

    _corps = new QStackedWidget(this);
    _pageVue = new QWidget(_corps);
    _dispositionVue = new QVBoxLayout(_pageVue);
    _dispositionVue->setContentsMargins(0, 0, 0, 0);
    _dispositionVue->setSpacing(0);
    _barre = web::creerBarreChargement(_pageVue);
    _barre->setRange(0, 0);
    _dispositionVue->addWidget(_barre);
    _corps->addWidget(_pageVue);

    auto* pageErreur = new QWidget(_corps);
    pageErreur->setObjectName(QStringLiteral("pageErreur"));
    auto* le = new QVBoxLayout(pageErreur);
    le->addStretch();
    le->addWidget(etiquetteIcone(QStringLiteral("error"), 64, QColor(Qt::red), pageErreur), 0, Qt::AlignHCenter);
    auto* texte = new QLabel(QStringLiteral("Erreur de chargement de la page"), pageErreur);
    texte->setObjectName(QStringLiteral("texteErreur"));
    texte->setAlignment(Qt::AlignCenter);
    le->addWidget(texte);
    auto* reessayerBtn = new QPushButton(QStringLiteral("Réessayer"), pageErreur);
    reessayerBtn->setObjectName(QStringLiteral("reessayer"));
    reessayerBtn->setAccessibleName(QStringLiteral("Réessayer"));
    le->addWidget(reessayerBtn, 0, Qt::AlignHCenter);
    le->addStretch();
    _corps->addWidget(pageErreur);
    l->addWidget(_corps, 1);

    connect(barreHaut.retour, &QToolButton::clicked, this, &MyInAppWebView::retour);
    connect(barreHaut.accueil, &QToolButton::clicked, this, &MyInAppWebView::_goHome);
    connect(reessayerBtn, &QPushButton::clicked, this, &MyInAppWebView::reessayer);
    creerVue();
}

MyInAppWebView::~MyInAppWebView()
{
    // The page goes while the screen is whole: its last events find nothing to change.
    delete std::exchange(_vue, nullptr);
}

void MyInAppWebView::creerVue()
{
    _erreur = false;
    _corps->setCurrentIndex(0);
    majProgression(0);
    const auto url = web::urlDeLaPage(_adresse);
    if (!url) {
        montrerErreur();
        return;
    }
    _vue = new QWebEngineView(_pageVue);
    _vue->setObjectName(QStringLiteral("vueWeb"));
    _vue->setPage(new web::PageWebFiltree(profilSansCache(), _vue));
    _dispositionVue->addWidget(_vue, 1);
    web::confierPermissionsALUtilisateur(this, _vue->page());
    // A view put aside after an error may still speak: only the current one is heard.
    QWebEngineView* vue = _vue;
    connect(vue->page(), &QWebEnginePage::loadingChanged, this, [this, vue](const QWebEngineLoadingInfo& info) {
        if (vue == _vue) surChargement(info);
    });
    connect(vue, &QWebEngineView::loadProgress, this, [this, vue](int v) {
        if (vue == _vue) majProgression(v / 100.0);
    });
    _vue->load(*url);
}

void MyInAppWebView::surChargement(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        _erreur = false;
        majProgression(0);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        _erreur = false;
        majProgression(1);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        montrerErreur();
        break;
    }
}

void MyInAppWebView::montrerErreur()
{
    // The web view goes away: "Réessayer" starts a new one from the screen's address.
    _erreur = true;
    if (_vue) {
        _vue->hide();
        _vue->deleteLater();
        _vue = nullptr;
    }
    majProgression(0);
    _corps->setCurrentIndex(1);
}

void MyInAppWebView::majProgression(double p)
{
    _progression = p;
    _barre->setVisible(p < 1 && !_erreur);
}

void MyInAppWebView::reessayer()
{
    if (!_erreur) return;
    creerVue();
}

void MyInAppWebView::retour()
{
    if (_vue && _vue->history()->canGoBack()) {
        _vue->back();
        return;
    }
    if (auto* n = navigateurDe(this)) n->pop();
}

void MyInAppWebView::_goHome()
{
    allerAccueilSeul(this);
}
}
