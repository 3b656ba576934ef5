#pragma once
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QWebEngineView;
class QWebEngineLoadingInfo;

namespace zolt {

// A web page shown inside the program, with its title, a back button, a home button and an
// error page worded by the cause of the failure.
class CustomWebView : public QWidget {
    Q_OBJECT
public:
    explicit CustomWebView(const QString& adresse, QWidget* parent = nullptr);
    ~CustomWebView() override;

    // The title shown in the top bar for a page title.
    static QString _displayTitle(const QString& titrePage);

    struct PageErreur {
        QString icone;
        QString titre;
        QString message;
    };
    // Error page of a network failure (the web engine's error code) and of an HTTP status;
    // nothing for a status below 400.
    static PageErreur erreurReseau(int codeErreur, bool resolutionNom, const QString& description);
    static std::optional<PageErreur> erreurHttp(int statut);

    bool enErreur() const { return _erreur; }
    double progression() const { return _progression; }
    QString titrePage() const { return _titre; }
    QWebEngineView* vue() const { return _vue; }

    void _setError(const QString& icone, const QString& titre, const QString& message);
    void _goHome();
    void retour();
    void actualiser();

private:
    void charger();
    void surChargement(const QWebEngineLoadingInfo& info);
    void majProgression(double p);
    void majTitre();

    QString _adresse;
    QWebEngineView* _vue;
    QStackedWidget* _corps;
    QProgressBar* _barre;
    QLabel* _titreBarre;
    QLabel* _iconeErreur;
    QLabel* _titreErreur;
    QLabel* _messageErreur;
    double _progression = 0;
    bool _erreur = false;
    bool _enDestruction = false;
    QString _titre;
};
}
