/*
 * Shows a scanning page that takes a code from the camera, from a reader typing into the text
 * field, or from a picture or PDF file. Asking for camera access either opens a stream, whose
 * images go to both the preview and the decoder, or leaves state fields from which the page to
 * show is worked out. A code from any source ends in the same closing step, which acts once, keeps
 * the text, signals it and leaves the page. A caller awaits the static entry point, which resumes
 * when the page is destroyed and returns the text, or nothing if the user left without a code.
 */
#include "historique/scanner_screen.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "medias/apercu_camera.h"
#include "medias/decodeur_codes.h"
#include "medias/page_media.h"
#include "plateforme/camera.h"
#include "plateforme/canaux.h"
#include "plateforme/journal.h"
#include "services/pdf/rendu_pdf.h"
#include <QCborMap>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
// A page of the body: an icon, a title, a text and its buttons, centred.
QWidget* pageMessageScanner(const QString& icone, const QString& titre, QLabel* texte, const QList<QWidget*>& boutons, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* centre = new QHBoxLayout(page);
    // A column of at most 560 across, so that a long text wraps inside it at its full height.
    auto* colonne = new QWidget(page);
    colonne->setMaximumWidth(560);
    // The 1:4:1 stretches give the column about two thirds of the width until it reaches its
    // maximum; past that the side stretches take the rest and keep it centred.
    centre->addStretch(1);
    centre->addWidget(colonne, 4);
    centre->addStretch(1);
    auto* l = new QVBoxLayout(colonne);
    l->setContentsMargins(16, 24, 16, 24);
    l->addStretch(1);
    l->addWidget(etiquetteIcone(icone, 64, QColor(0x75, 0x75, 0x75), colonne), 0, Qt::AlignHCenter);
    auto* t = new QLabel(titre, colonne);
    t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    l->addWidget(t);
    // The callers create this label without a parent, so the column becomes its owner here.
    texte->setParent(colonne);
    texte->setWordWrap(true);
    texte->setAlignment(Qt::AlignCenter);
    l->addWidget(texte);
    for (QWidget* b : boutons) l->addWidget(b, 0, Qt::AlignHCenter);
    l->addStretch(1);
    return page;
}

// Fallback text for a camera error that arrives without a usable message. The string is static, so
// the returned reference stays valid after the call.
const QString& messageCameraScanner()
{
    static const QString t = QStringLiteral("Impossible de démarrer la caméra. Fermez les autres applications qui l'utilisent puis réessayez.");
    return t;
}
}

ScannerScreen::ScannerScreen(QWidget* parent) : QWidget(parent), _decodeur(new DecodeurCodes(this))
{
    setObjectName(QStringLiteral("ScannerScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(QStringLiteral("Scanner un code"), this);
    barre->ajouterRetour(this);
    barre->findChild<QToolButton*>(QStringLiteral("boutonRetour"))->setAutoRaise(true);   // on the bar's own colour
    _lampe = boutonIcone(QStringLiteral("flash_on"), QStringLiteral("Lampe"), this, QStringLiteral("boutonLampe"));
    _lampe->setVisible(false);
    barre->ajouterAction(_lampe);
    racine->addWidget(barre);

    // The pages go in as waiting, preview, error, refusal. afficher() uses the numeric value of
    // Vue as the stack index, so this order and the enum's must change together.
    _corps = new QStackedWidget(this);
    _corps->setObjectName(QStringLiteral("corpsScanner"));
    auto* pageAttente = new QWidget(_corps);
    auto* la = new QVBoxLayout(pageAttente);
    la->addWidget(indicateurAttente(pageAttente, QStringLiteral("preparationCamera"), QStringLiteral("Préparation de la caméra")), 0, Qt::AlignCenter);
    _corps->addWidget(pageAttente);
    _apercu = new ApercuCamera(ApercuCamera::Remplissage::Couvrir, QStringLiteral("Placez le code dans le cadre"), _corps);
    _corps->addWidget(_apercu);
    _corps->addWidget(construireErreur());
    _corps->addWidget(construireRefus());
    racine->addWidget(_corps, 1);

    // The wedge scanner and the picture files stay below the camera.
    auto* bas = new QVBoxLayout;
    bas->setContentsMargins(40, 12, 40, 16);
    _saisie = new QLineEdit(this);
    _saisie->setObjectName(QStringLiteral("saisieScanner"));
    _saisie->setAccessibleName(QStringLiteral("Code scanné"));
    _saisie->setPlaceholderText(QStringLiteral("Scannez le code avec le lecteur"));
    bas->addWidget(_saisie);
    auto* image = bouton(QStringLiteral("Ouvrir une image…"), this, QStringLiteral("boutonOuvrirImage"));
    bas->addWidget(image);
    _erreur = new QLabel(this);
    _erreur->setObjectName(QStringLiteral("erreurScanner"));
    _erreur->setStyleSheet(QStringLiteral("color: #c62828;"));
    _erreur->setAlignment(Qt::AlignCenter);
    bas->addWidget(_erreur);
    racine->addLayout(bas);

    // Return on an empty field is ignored, so the page stays open instead of closing with an empty
    // code.
    connect(_saisie, &QLineEdit::returnPressed, this, [this] {
        if (!_saisie->text().isEmpty()) terminer(_saisie->text());
    });
    connect(image, &QPushButton::clicked, this, &ScannerScreen::ouvrirImage);
    // The stream exists only after access has been granted, and preparer() may replace it, so the
    // pointer is read at each click rather than captured.
    connect(_lampe, &QToolButton::clicked, this, [this] {
        if (_flux) _flux->basculerLampe();
    });
    connect(_decodeur, &DecodeurCodes::detection, this, &ScannerScreen::surDetection);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ScannerScreen::etatApplication);
    // A wedge scanner types like a keyboard, so its characters reach this field only while it has
    // the focus.
    _saisie->setFocus();
    afficher();
    // Asked once the page stands, so that a slow answer never delays its first frame.
    QMetaObject::invokeMethod(this, &ScannerScreen::preparer, Qt::QueuedConnection);
}

// Deleting the stream by hand also takes it off this widget's list of children, so the base
// destructor does not delete it a second time.
ScannerScreen::~ScannerScreen()
{
    // The stream closes before the reader, whose last picture may still be read.
    delete _flux;
    _flux = nullptr;
}

// Builds a full message page from its own action button and a flat button that leaves the screen.
// The caller keeps the label and the action, since their text or visibility changes later, and
// connects the action itself.
QWidget* ScannerScreen::pageMessage(const QString& nom, const QString& icone, const QString& titre, QLabel* texte, QPushButton* action,
                                    const QString& quitter, const QString& nomQuitter)
{
    auto* sortie = bouton(quitter, _corps, nomQuitter);
    sortie->setFlat(true);
    connect(sortie, &QPushButton::clicked, this, &ScannerScreen::quitter);
    auto* page = pageMessageScanner(icone, titre, texte, {action, sortie}, _corps);
    page->setObjectName(nom);
    return page;
}

QWidget* ScannerScreen::construireErreur()
{
    _messageErreurCamera = new QLabel;
    _messageErreurCamera->setObjectName(QStringLiteral("messageErreurCamera"));
    auto* reessayer = bouton(QStringLiteral("Réessayer"), _corps, QStringLiteral("boutonReessayer"));
    poserIcone(reessayer, QStringLiteral("refresh"));
    connect(reessayer, &QPushButton::clicked, this, &ScannerScreen::reessayer);
    return pageMessage(QStringLiteral("vueErreurCamera"), QStringLiteral("videocam_off"), QStringLiteral("Caméra indisponible"), _messageErreurCamera,
                       reessayer, QStringLiteral("Fermer"), QStringLiteral("boutonFermer"));
}

QWidget* ScannerScreen::construireRefus()
{
    _texteRefus = new QLabel;
    _texteRefus->setObjectName(QStringLiteral("texteRefus"));
    _autoriser = bouton(QStringLiteral("Autoriser"), _corps, QStringLiteral("boutonAutoriser"));
    poserIcone(_autoriser, QStringLiteral("photo_camera"));
    // This runs the whole permission sequence again, unlike the retry button of the error page,
    // which restarts an existing stream when there is one.
    connect(_autoriser, &QPushButton::clicked, this, &ScannerScreen::preparer);
    return pageMessage(QStringLiteral("vueRefusCamera"), QStringLiteral("no_photography"), QStringLiteral("Accès à la caméra requis"), _texteRefus,
                       _autoriser, QStringLiteral("Annuler"), QStringLiteral("boutonAnnuler"));
}

void ScannerScreen::quitter() { quitterPage(this); }

// The order of the tests is the priority of the states. A stream that fails after access was
// granted has both _cameraPrete and an error text, and must show the error; a computer without a
// camera has the error text alone and must not fall through to the refusal page.
ScannerScreen::Vue ScannerScreen::vue() const
{
    if (_preparation) return Vue::Preparation;
    if (!_erreurCamera.isEmpty()) return Vue::ErreurCamera;
    if (_cameraPrete) return Vue::Camera;
    return Vue::Refus;
}

// Brings every visible part in line with the state fields. Nothing calls it automatically, so code
// that changes _preparation, _erreurCamera, _cameraPrete, _bloquee or _flux has to call it
// afterwards.
void ScannerScreen::afficher()
{
    const Vue v = vue();
    _corps->setCurrentIndex(int(v));
    _lampe->setVisible(v == Vue::Camera && _flux);
    _messageErreurCamera->setText(_erreurCamera);
    // Linux has no settings page for the camera: a blocked camera is opened to the account by
    // the system's "video" group, so the page says so and has nothing to open.
    _texteRefus->setText(_bloquee ? QStringLiteral("La permission caméra est bloquée. Votre compte doit pouvoir utiliser la caméra "
                                                   "(groupe « video ») ; relancez ensuite l'application.")
                                  : QStringLiteral("Autorisez l'accès à la caméra pour scanner les codes-barres et QR codes."));
    _autoriser->setVisible(!_bloquee);
}

void ScannerScreen::preparer()
{
    if (_fini) return;
    _preparation = true;
    _erreurCamera.clear();
    afficher();
    ReponseCanal r = camera::permission(false);
    // The first call passes false and the second, made only when access is not already granted,
    // passes true. A failed first call is not repeated; its message is handled below.
    if (r.ok && r.valeur.toString() != QLatin1String("accorde")) r = camera::permission(true);
    _preparation = false;
    // A failed call is logged but sets no error text, so vue() ends on the refusal page rather
    // than the camera error page.
    if (!r.ok) {
        journal(QStringLiteral("Scanner : erreur de préparation caméra : ") + r.message);
        _cameraPrete = false;
        afficher();
        return;
    }
    const QString reponse = r.valeur.toString();
    if (reponse == QLatin1String("accorde")) {
        _cameraPrete = true;
        _bloquee = false;
        // A repeated run drops the former stream first, so that two never feed the preview and
        // decoder together. Deleting a null pointer on the first run does nothing.
        delete _flux;
        _flux = new FluxCamera(QString(), FluxCamera::Mode::Codes, this);
        connect(_flux, &FluxCamera::image, this, [this](const QImage& i) {
            _apercu->montrer(i);
            if (!_fini) _decodeur->soumettre(i);
        });
        // Both signals are connected before ouvrir(), so an image or an error emitted during the
        // opening itself is not lost.
        connect(_flux, &FluxCamera::erreur, this, &ScannerScreen::erreurCamera);
        afficher();
        _flux->ouvrir();
        return;
    }
    _cameraPrete = false;
    // Either answer hides the button that asks again; any other refusal leaves it visible for a
    // new attempt.
    _bloquee = reponse == QLatin1String("bloque") || reponse == QLatin1String("restreint");
    // A computer without a video input cannot be granted anything: it is a camera fault.
    if (reponse == QLatin1String("aucune_camera")) _erreurCamera = QStringLiteral("Aucune caméra détectée sur cet ordinateur.");
    afficher();
}

void ScannerScreen::erreurCamera(const QString& message)
{
    // vue() recognises an error by its text not being empty, so a message of "" would leave the
    // preview showing and one of "  " would give a page without an explanation. Both are replaced
    // by the standard text.
    _erreurCamera = message.trimmed().isEmpty() ? messageCameraScanner() : message;
    afficher();
}

// Without a stream, as when no camera was found, everything starts again from the permission. With
// one, it is stopped and started in place and permission is not asked again.
void ScannerScreen::reessayer()
{
    _erreurCamera.clear();
    if (!_flux) {
        preparer();
        return;
    }
    _flux->arreter();
    _flux->demarrer();
    afficher();
}

void ScannerScreen::etatApplication(Qt::ApplicationState etat)
{
    if (!_flux || !_cameraPrete) return;
    // Every state other than active stops the stream, including a window that is visible but has
    // lost the focus.
    if (etat == Qt::ApplicationActive) _flux->demarrer();
    else _flux->arreter();
}

// Keeps the first text that is not empty: for "", "123", "456" the result is "123" and the rest is
// dropped.
void ScannerScreen::surDetection(const QStringList& textes)
{
    if (_fini) return;
    for (const QString& t : textes) {
        if (t.isEmpty()) continue;
        terminer(t);
        return;
    }
}

// The flag is set first, so a second detection or key press cannot signal twice. The result is
// stored before termine() because the slot in scanner() reads it during the signal, and the page
// is left last because that slot needs it alive.
void ScannerScreen::terminer(const QString& texte)
{
    if (_fini) return;
    _fini = true;
    _resultat = texte;
    if (_flux) _flux->arreter();
    emit termine();
    quitter();
}

QString ScannerScreen::decoderImage(const QImage& source)
{
    const QStringList textes = DecodeurCodes::lire(source);
    return textes.isEmpty() ? QString() : textes.first();
}

// The leading bytes decide the format, not the file name, so a PDF named .png is still read as a
// PDF. Pages are tried in order and the first code stops the search. A file that cannot be opened,
// a damaged one and one without a code all return an empty string.
QString ScannerScreen::decoderFichier(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray octets = f.readAll();
    if (octets.startsWith("%PDF")) {
        RenduPdf rendu;
        if (!rendu.ouvrirOctets(octets)) return {};
        for (int p = 0; p < rendu.pages(); ++p)
            if (const QString t = decoderImage(rendu.rendre(p, 4)); !t.isEmpty()) return t;
        return {};
    }
    return decoderImage(QImage::fromData(octets));
}

void ScannerScreen::ouvrirImage()
{
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::fichiers), QStringLiteral("ouvrir"),
                                                      QCborMap{{QStringLiteral("titre"), QStringLiteral("Ouvrir une image…")},
                                                               {QStringLiteral("filtre"), QStringLiteral("Images et PDF (*.png *.jpg *.jpeg *.pdf)")}});
    if (!r.ok) {
        _erreur->setText(r.message.isEmpty() ? QStringLiteral("Choix de fichier indisponible") : r.message);
        return;
    }
    const QString chemin = r.valeur.toString();
    // An empty path means nothing was chosen, and the page simply stays open.
    if (chemin.isEmpty()) return;
    const QString texte = decoderFichier(chemin);
    if (texte.isEmpty()) _erreur->setText(QStringLiteral("Aucun code lisible dans ce fichier"));
    else terminer(texte);
}

// Completes when the page is gone, however it was left. With no navigator around the calling
// widget it returns nothing at once and creates no page.
QCoro::Task<std::optional<QString>> ScannerScreen::scanner(QWidget* depuis)
{
    auto* n = navigateurDe(depuis);
    if (!n) co_return std::nullopt;
    QPointer<ScannerScreen> s = new ScannerScreen;
    std::optional<QString> resultat;
    // The result is copied out during the signal because the page no longer exists after the wait.
    // The captured reference stays valid since the coroutine is suspended, with its locals alive,
    // until the page is destroyed.
    QObject::connect(s, &ScannerScreen::termine, s, [&resultat, s] { resultat = s->resultat(); });
    n->push(s);
    co_await attendreDestruction(s);
    co_return resultat;
}
}
