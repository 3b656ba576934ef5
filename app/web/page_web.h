#pragma once
#include <QUrl>
#include <QWebEnginePage>
#include <optional>

class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;
class QWebEngineProfile;

namespace zolt::web {

// Only web pages open inside the program: an address whose scheme is not https or http
// (file, javascript, a custom scheme, ...) is refused, and so is one without a host.
bool adresseWebAcceptee(const QUrl& url);
// The screen's address read as a URL, or nothing when it is refused.
std::optional<QUrl> urlDeLaPage(const QString& adresse);
// The text of the error page of a refused address.
QString messageAdresseRefusee();

// A page that never leaves the web: a link, a redirection by script or a form that would take
// the page to another scheme is not followed, and the page stays where it is.
class PageWebFiltree : public QWebEnginePage {
    Q_OBJECT
public:
    explicit PageWebFiltree(QObject* parent);
    PageWebFiltree(QWebEngineProfile* profil, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

// The page's requests for the camera, the microphone and the like are put to the user.
void confierPermissionsALUtilisateur(QWidget* ecran, QWebEnginePage* page);

// The blue bar over both web screens: back at the left, the title (when asked), home and the logo.
struct BarreHautWeb {
    QWidget* barre;
    QToolButton* retour;
    QLabel* titre; // nullptr without a title
    QToolButton* accueil;
};
BarreHautWeb creerBarreHautWeb(QWidget* ecran, bool avecTitre, int tailleIconeAccueil);
// The thin bar along the page's top edge while it loads.
QProgressBar* creerBarreChargement(QWidget* parent);

extern const char* const bleuWeb;
}
