/*
 * Decides which addresses may be shown in the program and builds the pieces that web screens
 * share. The same address test serves twice: urlDeLaPage applies it to the address a screen starts
 * from, and PageWebFiltree applies it to the main-frame navigations that the engine submits. The
 * permission prompts and the bar take the calling screen as context or parent, so they end with
 * it.
 */
#include "web/page_web.h"
#include "components/icone.h"
#include "components/logo.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>

namespace zolt::web {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to its file.
const char* const bleuWeb = "#002060";

bool adresseWebAcceptee(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString schema = url.scheme().toLower();
    return schema == u"https" || schema == u"http";
}

std::optional<QUrl> urlDeLaPage(const QString& adresse)
{
    // Tolerant: a caller may put a value with blanks in the query as it is; it is encoded.
    const QUrl url(adresse.trimmed(), QUrl::TolerantMode);
    // Text without a scheme is refused too: "exemple.com/a" parses as a path alone, so its host is
    // empty.
    if (!adresseWebAcceptee(url)) return std::nullopt;
    return url;
}

QString messageAdresseRefusee() { return QStringLiteral("Lien invalide : https://… attendu."); }

PageWebFiltree::PageWebFiltree(QObject* parent) : QWebEnginePage(parent) {}
PageWebFiltree::PageWebFiltree(QWebEngineProfile* profil, QObject* parent) : QWebEnginePage(profil, parent) {}

bool PageWebFiltree::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Frames inside the page skip the test and are left to the engine's own decision.
    if (isMainFrame && !adresseWebAcceptee(url)) return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void confierPermissionsALUtilisateur(QWidget* ecran, QWebEnginePage* page)
{
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, ecran,
                     [ecran, page](const QUrl& origine, QWebEnginePage::Feature f) {
                         // The user decides, not the screen.
                         QPointer<QWebEnginePage> garde(page);
                         auto* q = new QMessageBox(QMessageBox::Question, QStringLiteral("Autorisation"),
                                                   origine.host() + QStringLiteral(" demande un accès à un périphérique de l'appareil."),
                                                   QMessageBox::Yes | QMessageBox::No, ecran);
                         // The box frees itself once closed; otherwise each request would leave
                         // one attached to the screen until the screen ended.
                         q->setAttribute(Qt::WA_DeleteOnClose);
                         // The page can be destroyed while the question is open, hence the guarded
                         // pointer. Any result but Yes counts as a refusal.
                         QObject::connect(q, &QMessageBox::finished, ecran, [garde, origine, f](int r) {
                             if (garde)
                                 garde->setFeaturePermission(origine, f,
                                                             r == QMessageBox::Yes ? QWebEnginePage::PermissionGrantedByUser
                                                                                   : QWebEnginePage::PermissionDeniedByUser);
                         });
                         // open() returns at once, so the answer arrives later through finished.
                         q->open();
                     });
}

namespace {
QToolButton* boutonBarreWeb(const QString& texte, const QString& nom, const QString& nomIcone, int taille, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setText(texte);
    b->setToolTip(texte);
    b->setAccessibleName(texte);
    b->setIconSize(QSize(taille, taille));
    b->setStyleSheet(QStringLiteral("QToolButton{color:white;border:none;font-weight:bold;padding:6px;}"));
    poserIcone(b, nomIcone, QColor(Qt::white));
    return b;
}
}

// The buttons come back unconnected: the caller wires their clicks.
BarreHautWeb creerBarreHautWeb(QWidget* ecran, bool avecTitre, int tailleIconeAccueil)
{
    BarreHautWeb b{};
    b.barre = new QWidget(ecran);
    b.barre->setObjectName(QStringLiteral("barreHaut"));
    b.barre->setAutoFillBackground(true);
    // The background rule selects by object name, so it must match the name set above.
    b.barre->setStyleSheet(QStringLiteral("QWidget#barreHaut{background:%1;} QLabel{color:white;}").arg(QLatin1String(bleuWeb)));
    auto* lh = new QHBoxLayout(b.barre);
    b.retour = boutonBarreWeb(QStringLiteral("Retour"), QStringLiteral("retour"), QStringLiteral("arrow_back"), 20, b.barre);
    lh->addWidget(b.retour);
    if (avecTitre) {
        b.titre = new QLabel(b.barre);
        b.titre->setObjectName(QStringLiteral("titre"));
        // Tags in a page's title are shown as characters, not rendered.
        b.titre->setTextFormat(Qt::PlainText);
        // With its width hint ignored, a long title cannot widen the window.
        b.titre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lh->addWidget(b.titre, 1);
    } else {
        // Takes the title's place in pushing home and the logo to the right.
        lh->addStretch(1);
    }
    b.accueil = boutonBarreWeb(QStringLiteral("Accueil"), QStringLiteral("accueil"), QStringLiteral("home"), tailleIconeAccueil, b.barre);
    lh->addWidget(b.accueil);
    lh->addWidget(new Logo(28, b.barre));
    return b;
}

QProgressBar* creerBarreChargement(QWidget* parent)
{
    auto* barre = new QProgressBar(parent);
    barre->setObjectName(QStringLiteral("progression"));
    barre->setAccessibleName(QStringLiteral("Chargement de la page"));
    barre->setTextVisible(false);
    barre->setFixedHeight(3);
    return barre;
}
}
