#pragma once
#include "plateforme/camera.h"
#include <QList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace zolt {

class ApercuCamera;

// Takes one still photo with one of the computer's cameras and hands back the path of the
// JPEG file written in the temporary folder ("webcam_<ms>.jpg"); nothing when the user leaves.
class WebcamCaptureScreen : public QWidget {
    Q_OBJECT
public:
    // Without a running camera after this long, the camera is taken for busy or forbidden.
    static constexpr std::chrono::milliseconds delaiCamera{12000};

    explicit WebcamCaptureScreen(QWidget* parent = nullptr);
    ~WebcamCaptureScreen() override;

    // Pushes the page over the given screen and completes when it is left.
    static QCoro::Task<std::optional<QString>> ouvrir(QWidget* depuis);

    // "Webcam 1", then " (name)" when the device has one.
    static QString libelleAppareil(int index, const AppareilVideo& appareil);

    const QList<AppareilVideo>& appareils() const { return _appareils; }
    int selection() const { return _selection; }
    bool pret() const { return _pret; }
    bool enCapture() const { return _enCapture; }
    QString erreur() const { return _erreur; }
    std::optional<QString> resultat() const { return *_resultat; }

    void listerAppareils();
    void changerAppareil(int index);
    QCoro::Task<> capturer();

private:
    void ouvrirFlux();
    void armerMinuteur();
    void cameraDemarree();
    void afficher();
    void quitter();

    QList<AppareilVideo> _appareils;
    int _selection = 0;
    FluxCamera* _flux = nullptr;
    bool _pret = false;
    bool _enCapture = false;
    QString _erreur;
    QTimer _minuteur;
    std::shared_ptr<std::optional<QString>> _resultat = std::make_shared<std::optional<QString>>();

    QComboBox* _choix;
    QStackedWidget* _corps;
    ApercuCamera* _apercu;
    QProgressBar* _demarrage;
    QPushButton* _capture;
    QLabel* _message;
};
}
