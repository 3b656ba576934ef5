/*
 * Shows a live camera and saves one shot as a JPEG. Listing the devices opens a stream on the
 * first one; then either its start signal unlocks the capture, or a timer runs out and an error
 * page offers a retry. The state lives in a few members (device list, selection, stream, ready,
 * capturing, error) and afficher redraws the page from them, so a change to them has to be
 * followed by a call to it. A capture is encoded in the background, its path is stored in a shared
 * result, and the page is left.
 */
#include "medias/webcam_capture_screen.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "medias/apercu_camera.h"
#include "medias/page_media.h"
#include "medias/fichiers_temporaires.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>

namespace zolt {

namespace {
const QString& texteDelaiWebcam()
{
    // Linux asks nobody for the camera: a camera that does not start is held by another
    // program, or the account may not open it (the "video" group).
    static const QString t = QStringLiteral(
        "ZOLT n'a pas pu accéder à la caméra.\n"
        "\n"
        "Elle est peut-être utilisée par une autre application, ou votre compte\n"
        "n'a pas le droit de l'ouvrir (groupe « video »).\n"
        "Fermez l'autre application ou faites ajouter votre compte au groupe, puis réessayez.");
    return t;
}
}

// The three pages are added in the order afficher relies on, since it selects them by index: 0
// waiting, 1 live, 2 error. No camera is touched while building; that is left to the queued call
// at the end.
WebcamCaptureScreen::WebcamCaptureScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebcamCaptureScreen"));
    const PageMedia page = construirePageMedia(this, QStringLiteral("Prendre une photo (webcam)"));
    _choix = new QComboBox(this);
    _choix->setObjectName(QStringLiteral("choixWebcam"));
    _choix->setAccessibleName(QStringLiteral("Webcam"));
    _choix->setVisible(false);
    page.actions->addWidget(_choix);

    _corps = new QStackedWidget(this);
    _corps->setObjectName(QStringLiteral("corpsWebcam"));
    // 0: the device list is awaited.
    auto* attente = new QWidget(_corps);
    auto* la = new QVBoxLayout(attente);
    la->addWidget(indicateurAttente(attente, QStringLiteral("listeWebcams"), QStringLiteral("Recherche des webcams")), 0, Qt::AlignCenter);
    _corps->addWidget(attente);
    // 1: the live picture and the capture bar.
    auto* direct = new QWidget(_corps);
    auto* ld = new QVBoxLayout(direct);
    ld->setContentsMargins(0, 0, 0, 0);
    ld->setSpacing(0);
    _apercu = new ApercuCamera(ApercuCamera::Remplissage::Ajuster, {}, direct);
    auto* centre = new QVBoxLayout(_apercu);
    _demarrage = indicateurAttente(_apercu, QStringLiteral("demarrageWebcam"), QStringLiteral("Démarrage de la caméra"));
    centre->addWidget(_demarrage, 0, Qt::AlignCenter);
    ld->addWidget(_apercu, 1);
    auto* bande = new QFrame(direct);
    bande->setObjectName(QStringLiteral("barreCapture"));
    bande->setStyleSheet(QStringLiteral("#barreCapture{background:black;}"));
    auto* lb = new QHBoxLayout(bande);
    lb->setContentsMargins(12, 12, 12, 12);
    _capture = bouton(QStringLiteral("Capturer la photo"), bande, QStringLiteral("boutonCapturer"));
    _capture->setMinimumWidth(220);
    lb->addStretch(1);
    lb->addWidget(_capture);
    lb->addStretch(1);
    ld->addWidget(bande);
    _corps->addWidget(direct);
    // 2: the error view.
    auto* vueErreur = new QWidget(_corps);
    vueErreur->setObjectName(QStringLiteral("vueErreurWebcam"));
    auto* le = new QVBoxLayout(vueErreur);
    le->setContentsMargins(32, 24, 32, 24);
    le->addStretch(1);
    le->addWidget(etiquetteIcone(QStringLiteral("videocam_off"), 64, QColor(0xbd, 0xbd, 0xbd), vueErreur), 0, Qt::AlignHCenter);
    _message = new QLabel(vueErreur);
    _message->setObjectName(QStringLiteral("messageWebcam"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setStyleSheet(QStringLiteral("color:#e0e0e0;font-size:15px;"));
    le->addWidget(_message);
    auto* boutons = new QHBoxLayout;
    auto* reessayer = bouton(QStringLiteral("Réessayer"), vueErreur, QStringLiteral("boutonReessayer"));
    poserIcone(reessayer, QStringLiteral("refresh"));
    auto* annuler = bouton(QStringLiteral("Annuler"), vueErreur, QStringLiteral("boutonAnnuler"));
    boutons->addStretch(1);
    boutons->addWidget(reessayer);
    boutons->addWidget(annuler);
    boutons->addStretch(1);
    le->addLayout(boutons);
    le->addStretch(1);
    _corps->addWidget(vueErreur);
    page.corps->addWidget(_corps, 1);

    // A member that also has a parent: members are destroyed before the base class deletes its
    // children, and the timer has left the child list by then, so it is not deleted twice.
    _minuteur.setParent(this);
    _minuteur.setObjectName(QStringLiteral("delaiWebcam"));
    _minuteur.setSingleShot(true);
    _minuteur.setInterval(delaiCamera);
    connect(&_minuteur, &QTimer::timeout, this, [this] {
        if (_pret) return;
        // A camera silent this long is given up: one starting later would not be shown.
        delete _flux;
        // Cleared so that capturer and afficher see that there is no stream any more.
        _flux = nullptr;
        _erreur = texteDelaiWebcam();
        afficher();
    });
    // The activated signal comes from a choice by the user; setCurrentIndex in afficher does not
    // emit it, so a refresh cannot reopen a stream.
    connect(_choix, &QComboBox::activated, this, &WebcamCaptureScreen::changerAppareil);
    connect(_capture, &QPushButton::clicked, this, [this] { capturer(); });
    connect(reessayer, &QPushButton::clicked, this, &WebcamCaptureScreen::listerAppareils);
    connect(annuler, &QPushButton::clicked, this, &WebcamCaptureScreen::quitter);
    afficher();
    // Queued, so that the constructor ends and the page can be pushed before the devices are
    // listed, which happens on this same thread.
    QMetaObject::invokeMethod(this, &WebcamCaptureScreen::listerAppareils, Qt::QueuedConnection);
}

// Ends the timer and the stream while the widgets they act on still exist; left to the parent's
// clean-up, the stream would go only after this class's own members.
WebcamCaptureScreen::~WebcamCaptureScreen()
{
    _minuteur.stop();
    delete _flux;
}

// Counts from 1 for the user: index 0 named "HD Cam" gives "Webcam 1 (HD Cam)", and a blank name
// gives just "Webcam 1".
QString WebcamCaptureScreen::libelleAppareil(int index, const AppareilVideo& appareil)
{
    QString t = QStringLiteral("Webcam ") + QString::number(index + 1);
    if (const QString nom = appareil.nom.trimmed(); !nom.isEmpty()) t += QStringLiteral(" (") + nom + QLatin1Char(')');
    return t;
}

// Starts over, at the first opening and on each retry. No list means that the query failed and
// gave a reason, an empty list means that it found no camera, and otherwise the first device is
// opened.
void WebcamCaptureScreen::listerAppareils()
{
    _erreur.clear();
    _pret = false;
    afficher();
    QString raison;
    const std::optional<QList<AppareilVideo>> liste = camera::appareils(&raison);
    if (!liste) {
        _erreur = QStringLiteral("Webcam indisponible : ") + raison;
    } else if (liste->isEmpty()) {
        _appareils.clear();
        _erreur = QStringLiteral("Aucune webcam détectée sur cet ordinateur.");
    } else {
        _appareils = *liste;
        _selection = 0;
        ouvrirFlux();
    }
    afficher();
}

void WebcamCaptureScreen::ouvrirFlux()
{
    // A new stream for the selected device: the previous one stops with its object.
    delete _flux;
    _flux = nullptr;
    _pret = false;
    _apercu->montrer({});
    auto* flux = new FluxCamera(_appareils.value(_selection).id, FluxCamera::Mode::Photo, this);
    _flux = flux;
    // Connected before the stream is opened, so that a start or a first picture that comes at once
    // is not lost.
    connect(flux, &FluxCamera::demarre, this, &WebcamCaptureScreen::cameraDemarree);
    connect(flux, &FluxCamera::image, _apercu, &ApercuCamera::montrer);
    armerMinuteur();
    // A stream that cannot open never runs: the time-out says so, as for a busy camera.
    flux->ouvrir();
}

// Each new stream gets the full delay, whatever was left of the one before.
void WebcamCaptureScreen::armerMinuteur()
{
    _minuteur.stop();
    _minuteur.start(delaiCamera);
}

void WebcamCaptureScreen::cameraDemarree()
{
    _minuteur.stop();
    _pret = true;
    afficher();
}

void WebcamCaptureScreen::changerAppareil(int index)
{
    // A change is refused while a camera is still starting, so a stream is not swapped before it
    // has answered or been given up.
    if (index == _selection || index < 0 || index >= _appareils.size() || !_pret) return;
    _selection = index;
    ouvrirFlux();
    afficher();
}

void WebcamCaptureScreen::afficher()
{
    // An error wins over a known device list; without an error, the waiting page stays up until
    // there are devices.
    if (!_erreur.isEmpty()) {
        _message->setText(_erreur);
        _corps->setCurrentIndex(2);
    } else {
        _corps->setCurrentIndex(_appareils.isEmpty() ? 0 : 1);
    }
    _demarrage->setVisible(!_pret);
    // The chooser: only with two devices or more, usable only while a camera runs.
    if (_choix->count() != _appareils.size() || (_appareils.size() > 1 && _choix->itemText(0) != libelleAppareil(0, _appareils.first()))) {
        _choix->clear();
        for (int i = 0; i < _appareils.size(); ++i) _choix->addItem(libelleAppareil(i, _appareils.at(i)));
    }
    _choix->setCurrentIndex(_selection);
    _choix->setVisible(_appareils.size() > 1);
    _choix->setEnabled(_pret && !_enCapture);
    _capture->setEnabled(_pret && _flux && !_enCapture);
    _capture->setText(_enCapture ? QStringLiteral("Capture...") : QStringLiteral("Capturer la photo"));
    _capture->setAccessibleName(_capture->text());
    poserIcone(_capture, _enCapture ? QStringLiteral("hourglass_top") : QStringLiteral("photo_camera"));
}

QCoro::Task<> WebcamCaptureScreen::capturer()
{
    if (!_flux || !_pret || _enCapture) co_return;
    QPointer<WebcamCaptureScreen> moi(this);
    // Stays set after a success, so no second shot can start while the page is leaving.
    _enCapture = true;
    afficher();
    QString raison;
    const std::optional<QImage> image = _flux->capturer(&raison);
    QString chemin;
    if (image) {
        chemin = cheminTemporaireHorodate(QStringLiteral("webcam_"), QStringLiteral("jpg"));
        // A real JPEG, whatever the camera gave; encoding a large photo takes a while.
        QFuture<QString> ecriture = ecrireImageEnFond(*image, chemin, FormatImage::Jpeg);
        // From here the reason tells of the write instead of the shot; empty means that the file
        // is there.
        raison = co_await ecriture;
        if (!moi) co_return;
    }
    if (!image || !raison.isEmpty()) {
        _enCapture = false;
        afficher();
        BarreMessage::afficher(this, QStringLiteral("Capture échouée : ") + raison, BarreMessage::rouge());
        co_return;
    }
    *_resultat = chemin;
    // The result is stored first, because leaving the page ends the wait of the caller that reads
    // it.
    quitter();
}

void WebcamCaptureScreen::quitter() { quitterPage(this); }

// The awaiting task holds its own share of the page's result and reads it after the page is
// destroyed; a page closed without a shot leaves it empty.
QCoro::Task<std::optional<QString>> WebcamCaptureScreen::ouvrir(QWidget* depuis)
{
    auto* page = new WebcamCaptureScreen;
    return pousserEtAttendre(depuis, page, page->_resultat);
}
}
