#pragma once
#include <QWidget>

class QProgressBar;
class QStackedWidget;
class QVBoxLayout;
class QWebEngineLoadingInfo;
class QWebEngineView;

namespace zolt {

// The plainer web page screen: a bar with back, home and the logo, the page, and one error
// page whatever the cause ("Réessayer" loads the screen's address again in a new view).
class MyInAppWebView : public QWidget {
    Q_OBJECT
public:
    explicit MyInAppWebView(const QString& adresse, QWidget* parent = nullptr);
    ~MyInAppWebView() override;

    bool enErreur() const { return _erreur; }
    double progression() const { return _progression; }
    // The web view, absent while the error page is shown.
    QWebEngineView* vue() const { return _vue; }

    void _goHome();
    void retour();
    void reessayer();

private:
    void creerVue();
    void surChargement(const QWebEngineLoadingInfo& info);
    void majProgression(double p);
    void montrerErreur();

    QString _adresse;
    QWebEngineView* _vue = nullptr;
    QWidget* _pageVue;
    QVBoxLayout* _dispositionVue;
    QStackedWidget* _corps;
    QProgressBar* _barre;
    double _progression = 0;
    bool _erreur = false;
};
}
