/*
 * Builds the editor's screen and runs its actions on one document, _doc. Canvas gestures, panel
 * controls and tools change _doc and raise _revision, then rafraichir brings the widgets in line
 * with the state. Slow work runs on copies in a worker while _occupe is set; after each wait a
 * coroutine checks that the screen still exists, then looks at _doc again before storing a result.
 * Saves record the revision they wrote in _revisionEcrite, and both autosave and export write
 * through _ecrivain to _cheminSortie.
 */
#include "notavo/notavo_screen.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "components/logo.h"
#include "notavo/notavo_canevas.h"
#include "notavo/notavo_dialogues.h"
#include "notavo/notavo_ecriture.h"
#include "notavo/notavo_pdf.h"
#include "notavo/notavo_polices.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/travail_en_fond.h"
#include <QAbstractButton>
#include <QCborMap>
#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace zolt {
namespace {
const QColor bleuNotavo(0x00, 0x20, 0x60);
const QColor rougeNotavo(0xC6, 0x28, 0x28);
// From this width in pixels the editing and preview panes stand side by side; below it one pane
// shows at a time.
constexpr int largeurDeuxVolets = 900;
constexpr int intervalleAutosaveMs = 30000;

// A colour dot of the panel: a disc with a ring, amber when it is the element's colour.
class Pastille : public QAbstractButton {
public:
    Pastille(quint32 couleur, bool active, QWidget* parent) : QAbstractButton(parent), _couleur(couleur), _active(active)
    {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        // The number is padded to eight hex digits and put in capitals, then the prefix goes back
        // to small letters: 0xFF002060 gives "pastille_FF002060".
        setObjectName(QStringLiteral("pastille_%1").arg(couleur, 8, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("PASTILLE"), QLatin1String("pastille")));
        // The mask drops the alpha byte, and the capitals apply to the whole name: "COULEUR
        // #002060".
        setAccessibleName(QStringLiteral("Couleur #%1").arg(couleur & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper());
        setCheckable(true);
        setChecked(active);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ring follows the value given at construction, not the button's checked state, so
        // showing a new choice takes a new disc.
        p.setPen(QPen(_active ? QColor(0xFF, 0xB3, 0x00) : QColor(0xBD, 0xBD, 0xBD), 2));
        p.setBrush(QColor::fromRgba(_couleur));
        p.drawEllipse(QRectF(3, 3, 20, 20));
    }

private:
    quint32 _couleur;
    bool _active;
};

// Lets a sheet's panel be dragged taller, from its fraction at opening up to a limit: a press on
// the panel outside its list, then a move upwards (or back down, never below the start).
class GlisseurFeuille : public QObject {
public:
    // The sheet owns this object, so a caller can create it and keep no pointer.
    GlisseurFeuille(FeuilleBas* feuille, double depart, double limite)
        : QObject(feuille), _feuille(feuille), _panneau(feuille->panneau()), _depart(depart), _limite(limite), _fraction(depart)
    {
        _panneau->installEventFilter(this);
        // The sheet says it goes before its children are destroyed, the panel among them, and the
        // panel still gets events then: the filter ends with the sheet, not with the panel's last event.
        connect(feuille, &QObject::destroyed, this, [this] { _panneau->removeEventFilter(this); });
    }
    double fraction() const { return _fraction; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        QWidget* fenetre = _feuille->parentWidget();
        // Events of any other object pass through, as do those that arrive while the sheet has no
        // parent to measure against.
        if (o != _panneau || !fenetre) return false;
        if (e->type() == QEvent::MouseButtonPress) {
            _glisse = true;
            _y = static_cast<QMouseEvent*>(e)->globalPosition().y();
            return true;
        }
        if (e->type() == QEvent::MouseMove && _glisse) {
            const double y = static_cast<QMouseEvent*>(e)->globalPosition().y();
            // The move is counted as a share of the window's height: 80 pixels up in a window of
            // 800 takes 0.6 to 0.7. Up is a smaller y, hence the order of the subtraction.
            _fraction = std::clamp(_fraction + (_y - y) / std::max(1, fenetre->height()), _depart, _limite);
            // Measuring from the last position, not from the press, makes a drag past the limit
            // respond at once when it turns back.
            _y = y;
            _feuille->setFraction(_fraction);
            return true;
        }
        // Ends the drag but lets the event through to the panel.
        if (e->type() == QEvent::MouseButtonRelease) _glisse = false;
        return false;
    }

private:
    FeuilleBas* _feuille;
    QFrame* _panneau;
    double _depart, _limite, _fraction;
    bool _glisse = false;
    double _y = 0;
};

// The body's two layouts follow its width: it tells the screen when it is resized.
class CorpsNotavo : public QStackedWidget {
public:
    std::function<void()> redimensionne;
    using QStackedWidget::QStackedWidget;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QStackedWidget::resizeEvent(e);
        // The callback is set after construction, so an earlier resize finds it empty.
        if (redimensionne) redimensionne();
    }
};

QToolButton* boutonIcone(const QString& nom, const QString& texte, const QString& icone, QWidget* parent, const QColor& couleur = bleuNotavo)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    // The button shows an icon without text, so the tooltip and the accessible name carry its
    // meaning.
    b->setToolTip(texte);
    poserIcone(b, icone, couleur);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* texteCentre(const QString& texte, const QString& style, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    // Keeps Qt from reading a text that looks like markup as rich text.
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

QByteArray lireFichier(const QString& chemin, bool* ok)
{
    // ok tells a file that could not be opened from an empty one: both give empty bytes, but an
    // empty file sets ok to true.
    QFile f(chemin);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

// The path a native picker answered, or none when the user cancelled or no picker exists.
std::optional<QString> cheminChoisi(const ReponseCanal& r)
{
    if (!r.ok || !r.valeur.isString() || r.valeur.toString().isEmpty()) return std::nullopt;
    return r.valeur.toString();
}

std::optional<QString> choisirImage(const QString& titre, int qualite)
{
    return cheminChoisi(Canaux::instance().appeler(QString::fromLatin1(canal::images), QStringLiteral("choisir"),
                                                   QCborMap{{QStringLiteral("titre"), titre}, {QStringLiteral("qualite"), qualite}}));
}

void ouvrirAvecLeSysteme(const QString& chemin)
{
    Canaux::instance().appeler(QString::fromLatin1(canal::ouvrirFichier), QStringLiteral("ouvrir"), QCborMap{{QStringLiteral("chemin"), chemin}});
}

// Room for a row that scrolls sideways: its horizontal scroll bar shows below it when narrow.
int hauteurDefilement(const QWidget* w) { return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w) + 4; }

QSlider* curseur(const QString& nom, const QString& texte, int min, int max, int valeur, QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(nom);
    s->setAccessibleName(texte);
    s->setRange(min, max);
    // An element's value may lie outside the slider's range: a width of 900 on a 100 to 700 slider
    // shows as 700. Callers connect valueChanged after this returns, so setting the start value
    // does not edit the element.
    s->setValue(std::clamp(valeur, min, max));
    s->setMinimumWidth(120);
    return s;
}
}

// The order matters: the views and the toolbar must exist before the first rafraichir, which
// writes to widgets of both, and the faces are registered on this thread before _precharger starts
// looking them up in a worker.
NotavoScreen::NotavoScreen(QWidget* parent)
    : EcranModule(QStringLiteral("NotavoScreen"), QStringLiteral("Notavo"), parent), _police(policeParDefaut()), _ecrivain(new EcrivainNotavo(this))
{
    if (auto* barre = findChild<QFrame*>(QStringLiteral("barreModule")))
        barre->setStyleSheet(QStringLiteral("QFrame#barreModule{background:#002060;} QLabel{color:white;} QToolButton{color:white;border:none;}"));
    // The title holds markup for its small second line, so the label must read rich text; the
    // accessible name repeats it without tags.
    titre()->setTextFormat(Qt::RichText);
    setTitre(QStringLiteral("Notavo<br><span style=\"font-size:11px;font-weight:normal;\">Modifier le document</span>"));
    titre()->setAccessibleName(QStringLiteral("Notavo — Modifier le document"));

    _badge = new QWidget;
    _badge->setObjectName(QStringLiteral("badgeEnregistre"));
    auto* lb = new QHBoxLayout(_badge);
    lb->setContentsMargins(0, 0, 8, 0);
    lb->setSpacing(4);
    lb->addWidget(etiquetteIcone(QStringLiteral("cloud_done"), 18, Qt::white, _badge));
    lb->addWidget(new QLabel(QStringLiteral("Enregistré"), _badge));
    _badge->hide();
    ajouterAction(_badge);
    auto* logo = new Logo(36);
    logo->setObjectName(QStringLiteral("logoProduit"));
    logo->setAccessibleName(QStringLiteral("ZOLT"));
    ajouterAction(logo);
    auto* menu = new QToolButton;
    menu->setObjectName(QStringLiteral("menuNotavo"));
    menu->setAccessibleName(QStringLiteral("Menu"));
    menu->setToolTip(QStringLiteral("Menu"));
    poserIcone(menu, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(menu);
    menu->setIconSize(QSize(24, 24));
    auto* m = new QMenu(menu);
    m->setObjectName(QStringLiteral("menuNotavoEntrees"));
    // Each entry carries a fixed key, both in its object name and as its data, so it can be found
    // without relying on the displayed text.
    const auto entree = [this, m](const char* valeur, const QString& texte, const QString& icone, std::function<void()> action) {
        QAction* a = m->addAction(zolt::icone(icone, bleuNotavo), texte);
        a->setObjectName(QStringLiteral("menu_") + QLatin1String(valeur));
        a->setData(QLatin1String(valeur));
        connect(a, &QAction::triggered, this, std::move(action));
    };
    entree("image", QStringLiteral("Importer une image"), QStringLiteral("image"), [this] { _importerImage(); });
    entree("pdf", QStringLiteral("Importer un PDF"), QStringLiteral("picture_as_pdf"), [this] { _importerPdf(); });
    entree("folder", QStringLiteral("Ouvrir le dossier du fichier"), QStringLiteral("folder_open"), [this] { _ouvrirDossier(); });
    entree("reset", QStringLiteral("Nouveau document"), QStringLiteral("restart_alt"), [this] { _nouveauDocument(); });
    menu->setMenu(m);
    ouvrirMenuAuClic(menu);
    ajouterAction(menu);

    corps()->setContentsMargins(0, 0, 0, 0);
    corps()->setSpacing(0);
    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("pagesNotavo"));
    _vuePreparation = _preparation();
    _vueAttente = new QWidget(_pages);
    auto* la = new QVBoxLayout(_vueAttente);
    auto* roue = new QProgressBar(_vueAttente);
    roue->setObjectName(QStringLiteral("attenteImport"));
    roue->setAccessibleName(QStringLiteral("Chargement"));
    // An empty range makes the bar show activity without a percentage.
    roue->setRange(0, 0);
    roue->setTextVisible(false);
    roue->setFixedWidth(160);
    la->addWidget(roue, 0, Qt::AlignCenter);
    _vueDocument = _corps();
    _vueAccueil = _accueil();
    for (QWidget* w : {_vuePreparation, _vueAttente, _vueDocument, _vueAccueil}) _pages->addWidget(w);
    corps()->insertWidget(0, _pages, 1);
    // The builder makes a QFrame and returns it as a QWidget, which is what makes this cast valid.
    _barre = static_cast<QFrame*>(_barreOutils());
    corps()->insertWidget(1, _barre);
    assurerPolicesNotavo();
    rafraichir();
    // Runs up to its first wait and returns here, so the constructor ends while the faces are
    // still being checked.
    _precharger();
}

NotavoScreen::~NotavoScreen()
{
    // Stops the autosave from firing while the screen is being taken down.
    if (_autosaveTimer) _autosaveTimer->stop();
}

void NotavoScreen::toast(const QString& texte) { BarreMessage::afficher(this, texte); }

QWidget* NotavoScreen::_preparation()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("_preparation"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(32, 24, 32, 24);
    l->addStretch();
    l->addWidget(etiquetteIcone(QStringLiteral("download"), 56, bleuNotavo, w), 0, Qt::AlignHCenter);
    l->addWidget(texteCentre(QStringLiteral("Préparation des outils…"), QStringLiteral("font-size:18px;font-weight:bold;color:#002060;"), w));
    l->addWidget(texteCentre(QStringLiteral("Téléchargement unique des polices. Ensuite, Notavo fonctionne entièrement hors ligne."), {}, w));
    // Kept as a member, like the percentage below, because rafraichir updates both as _precharger
    // advances.
    _barrePreparation = new QProgressBar(w);
    _barrePreparation->setObjectName(QStringLiteral("progressionPolices"));
    _barrePreparation->setAccessibleName(QStringLiteral("Préparation des polices"));
    _barrePreparation->setTextVisible(false);
    _barrePreparation->setFixedWidth(320);
    l->addWidget(_barrePreparation, 0, Qt::AlignHCenter);
    _textePreparation = texteCentre(QStringLiteral("0 %"), {}, w);
    _textePreparation->setObjectName(QStringLiteral("pourcentPolices"));
    l->addWidget(_textePreparation);
    l->addStretch();
    return w;
}

QWidget* NotavoScreen::_accueil()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("_accueil"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(32, 24, 32, 24);
    l->addStretch();
    l->addWidget(etiquetteIcone(QStringLiteral("description"), 64, bleuNotavo, w), 0, Qt::AlignHCenter);
    l->addWidget(texteCentre(QStringLiteral("Importer un document à modifier"), QStringLiteral("font-size:18px;font-weight:bold;color:#002060;"), w));
    auto* aide = texteCentre(QStringLiteral("Choisissez un fichier PDF (multi-pages géré) ou une image du document, puis ajoutez vos mentions et votre "
                                            "signature. Le résultat s'exporte en PDF."),
                             QStringLiteral("color:#555;"), w);
    aide->setMaximumWidth(520);
    // Centred by stretches rather than by alignment, so the wrapped text gets its full height.
    auto* ligneAide = new QHBoxLayout;
    ligneAide->addStretch(1);
    ligneAide->addWidget(aide, 10);
    ligneAide->addStretch(1);
    l->addLayout(ligneAide);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* pdf = new QPushButton(icone(QStringLiteral("picture_as_pdf"), Qt::white), QStringLiteral("Importer un PDF"), w);
    pdf->setObjectName(QStringLiteral("accueilImporterPdf"));
    pdf->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:8px;padding:10px 18px;font-weight:bold;}"));
    auto* image = new QPushButton(icone(QStringLiteral("image"), bleuNotavo), QStringLiteral("Importer une image"), w);
    image->setObjectName(QStringLiteral("accueilImporterImage"));
    image->setStyleSheet(QStringLiteral("QPushButton{color:#002060;border:1px solid #002060;border-radius:8px;padding:10px 18px;font-weight:bold;}"));
    for (QPushButton* b : {pdf, image}) {
        b->setAccessibleName(b->text());
        b->setCursor(Qt::PointingHandCursor);
        boutons->addWidget(b);
    }
    boutons->addStretch();
    l->addLayout(boutons);
    l->addStretch();
    connect(pdf, &QPushButton::clicked, this, [this] { _importerPdf(); });
    connect(image, &QPushButton::clicked, this, [this] { _importerImage(); });
    return w;
}

QWidget* NotavoScreen::_corps()
{
    auto* corps = new CorpsNotavo;
    corps->setObjectName(QStringLiteral("_corps"));
    _dispositions = corps;
    // Gives a canvas its way back to the document: gestures arrive with the element's index in
    // _doc.elems. The two editing canvases get it; the preview of the wide layout does not.
    const auto branchements = [this](CanevasPage* c) {
        c->onSelect = [this](int i) { selectionner(i); };
        c->onDeplacer = [this](int i, double dx, double dy) { deplacer(i, dx, dy); };
        c->onRedimensionner = [this](int i, double dx, double dy) { redimensionner(i, dx, dy); };
    };
    const auto volet = [](const QString& titre, const QString& nom, CanevasPage* canevas, QWidget* parent) {
        auto* v = new QWidget(parent);
        v->setObjectName(nom);
        auto* l = new QVBoxLayout(v);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        auto* bande = new QLabel(titre, v);
        bande->setObjectName(QStringLiteral("bande_") + nom);
        bande->setStyleSheet(QStringLiteral("background:#E8ECF4;color:#002060;font-weight:bold;padding:6px 12px;"));
        l->addWidget(bande);
        l->addWidget(canevas, 1);
        return v;
    };
    auto* large = new QWidget(corps);
    large->setObjectName(QStringLiteral("deuxVolets"));
    auto* ll = new QHBoxLayout(large);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    _canevasEdition = new CanevasPage(true);
    _canevasApercu = new CanevasPage(false);
    branchements(_canevasEdition);
    ll->addWidget(volet(QStringLiteral("Édition"), QStringLiteral("voletEdition"), _canevasEdition, large), 1);
    auto* ligne = new QFrame(large);
    ligne->setFixedWidth(1);
    ligne->setStyleSheet(QStringLiteral("background:#C8CED9;"));
    ll->addWidget(ligne);
    ll->addWidget(volet(QStringLiteral("Aperçu fidèle"), QStringLiteral("voletApercu"), _canevasApercu, large), 1);
    // Added first, so the two-pane layout is index 0 and the single pane index 1, as placerCorps
    // expects.
    corps->addWidget(large);

    auto* etroit = new QWidget(corps);
    etroit->setObjectName(QStringLiteral("unVolet"));
    auto* le = new QVBoxLayout(etroit);
    le->setContentsMargins(0, 6, 0, 0);
    le->setSpacing(6);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addStretch();
    _segEdition = new QPushButton(icone(QStringLiteral("edit"), bleuNotavo), QStringLiteral("Édition"), etroit);
    _segApercu = new QPushButton(icone(QStringLiteral("visibility"), bleuNotavo), QStringLiteral("Aperçu"), etroit);
    _segEdition->setObjectName(QStringLiteral("segmentEdition"));
    _segApercu->setObjectName(QStringLiteral("segmentApercu"));
    for (QPushButton* b : {_segEdition, _segApercu}) {
        b->setAccessibleName(b->text());
        b->setCheckable(true);
        // With the two buttons exclusive, checking one unchecks the other.
        b->setAutoExclusive(true);
        b->setMinimumWidth(120);
        segments->addWidget(b);
    }
    _segEdition->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #002060;border-top-left-radius:16px;border-bottom-left-radius:16px;padding:6px 12px;color:#002060;}"
                                              "QPushButton:checked{background:#D6DEEE;font-weight:bold;}"));
    _segApercu->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #002060;border-left:none;border-top-right-radius:16px;border-bottom-right-radius:16px;padding:6px 12px;color:#002060;}"
                                             "QPushButton:checked{background:#D6DEEE;font-weight:bold;}"));
    segments->addStretch();
    le->addLayout(segments);
    _canevasEtroit = new CanevasPage(true);
    _canevasEtroit->setObjectName(QStringLiteral("canevasEtroit"));
    branchements(_canevasEtroit);
    le->addWidget(_canevasEtroit, 1);
    corps->addWidget(etroit);
    // Listens to clicked, not toggled: rafraichir sets the checked state itself, and that must not
    // call back into this handler.
    connect(_segEdition, &QPushButton::clicked, this, [this] {
        _apercu = false;
        rafraichir(false);
    });
    connect(_segApercu, &QPushButton::clicked, this, [this] {
        _apercu = true;
        rafraichir(false);
    });
    corps->redimensionne = [this] { placerCorps(); };

    // A child of the stack but not one of its pages, so it can lie over whichever layout is shown;
    // placerCorps gives it its size.
    _voile = new QWidget(corps);
    _voile->setObjectName(QStringLiteral("voileOccupe"));
    _voile->setAttribute(Qt::WA_StyledBackground);
    _voile->setStyleSheet(QStringLiteral("QWidget#voileOccupe{background:rgba(0,0,0,90);}"));
    auto* lv = new QVBoxLayout(_voile);
    auto* roue = new QProgressBar(_voile);
    roue->setRange(0, 0);
    roue->setTextVisible(false);
    roue->setFixedWidth(160);
    roue->setAccessibleName(QStringLiteral("Traitement en cours"));
    lv->addWidget(roue, 0, Qt::AlignCenter);
    _voile->hide();
    return corps;
}

void NotavoScreen::placerCorps()
{
    // Exactly 900 pixels already counts as wide.
    const bool large = _dispositions->width() >= largeurDeuxVolets;
    _dispositions->setCurrentIndex(large ? 0 : 1);
    // The veil is in no layout, so its size must follow the body by hand, and raising it keeps it
    // above the page just chosen.
    _voile->setGeometry(_dispositions->rect());
    _voile->raise();
}

QPushButton* NotavoScreen::_outil(const QString& nomIcone, const QString& libelle, const QString& nom, std::function<void()> action, bool primaire)
{
    // Made without a parent: the layout it is added to gives it one.
    auto* b = new QPushButton(icone(nomIcone, primaire ? QColor(Qt::white) : bleuNotavo), libelle);
    b->setObjectName(nom);
    b->setAccessibleName(libelle);
    b->setIconSize(QSize(18, 18));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(primaire ? QStringLiteral("QPushButton{background:#002060;color:white;border-radius:8px;padding:7px 14px;font-weight:bold;}")
                              : QStringLiteral("QPushButton{color:#002060;border:1px solid #8C9BB8;border-radius:8px;padding:7px 12px;}"));
    connect(b, &QPushButton::clicked, this, std::move(action));
    return b;
}

QWidget* NotavoScreen::_barreOutils()
{
    auto* barre = new QFrame;
    barre->setObjectName(QStringLiteral("_barreOutils"));
    barre->setStyleSheet(QStringLiteral("QFrame#_barreOutils{background:palette(base);border-top:1px solid #DDE2EA;}"));
    // Kept so that construirePanneau can insert the selection's panel above the two rows.
    _lignesBarre = new QVBoxLayout(barre);
    _lignesBarre->setContentsMargins(10, 6, 10, 8);
    _lignesBarre->setSpacing(4);

    auto* rangPages = new QWidget(barre);
    rangPages->setObjectName(QStringLiteral("rangPages"));
    auto* lp = new QHBoxLayout(rangPages);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addStretch();
    _pagePrecedente = boutonIcone(QStringLiteral("pagePrecedente"), QStringLiteral("Page précédente"), QStringLiteral("chevron_left"), rangPages);
    _textePage = new QLabel(rangPages);
    _textePage->setObjectName(QStringLiteral("textePage"));
    _textePage->setStyleSheet(QStringLiteral("font-weight:bold;color:#002060;padding:0 6px;"));
    _pageSuivante = boutonIcone(QStringLiteral("pageSuivante"), QStringLiteral("Page suivante"), QStringLiteral("chevron_right"), rangPages);
    _pivoter = boutonIcone(QStringLiteral("pivoterPage"), QStringLiteral("Pivoter la page"), QStringLiteral("rotate_right"), rangPages);
    _deplacerAvant = boutonIcone(QStringLiteral("deplacerAvant"), QStringLiteral("Déplacer avant"), QStringLiteral("arrow_back"), rangPages);
    _deplacerApres = boutonIcone(QStringLiteral("deplacerApres"), QStringLiteral("Déplacer après"), QStringLiteral("arrow_forward"), rangPages);
    _supprimerPageBtn = boutonIcone(QStringLiteral("supprimerPage"), QStringLiteral("Supprimer la page"), QStringLiteral("delete"), rangPages, rougeNotavo);
    for (QWidget* w : std::initializer_list<QWidget*>{_pagePrecedente, _textePage, _pageSuivante, _pivoter, _deplacerAvant, _deplacerApres, _supprimerPageBtn})
        lp->addWidget(w);
    lp->addStretch();
    connect(_pagePrecedente, &QToolButton::clicked, this, [this] { _changerPage(-1); });
    connect(_pageSuivante, &QToolButton::clicked, this, [this] { _changerPage(1); });
    connect(_pivoter, &QToolButton::clicked, this, [this] { _pivoterPage(); });
    connect(_deplacerAvant, &QToolButton::clicked, this, [this] { _deplacerPage(-1); });
    connect(_deplacerApres, &QToolButton::clicked, this, [this] { _deplacerPage(1); });
    connect(_supprimerPageBtn, &QToolButton::clicked, this, &NotavoScreen::_supprimerPage);
    auto* defilePages = new QScrollArea(barre);
    defilePages->setWidget(rangPages);
    defilePages->setWidgetResizable(true);
    defilePages->setFrameShape(QFrame::NoFrame);
    defilePages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured once the buttons are in the row. The fixed height includes the scroll bar's, so the
    // bar does not cover the buttons when the window is narrow.
    defilePages->setFixedHeight(rangPages->sizeHint().height() + hauteurDefilement(defilePages));
    _lignesBarre->addWidget(defilePages);

    auto* outils = new QWidget(barre);
    outils->setObjectName(QStringLiteral("rangOutils"));
    auto* lo = new QHBoxLayout(outils);
    lo->setContentsMargins(0, 0, 0, 0);
    lo->setSpacing(8);
    lo->addWidget(_outil(QStringLiteral("text_fields"), QStringLiteral("Mention"), QStringLiteral("outilMention"), [this] { _ajouterMention(); }));
    lo->addWidget(_outil(QStringLiteral("crop_square"), QStringLiteral("Masquer"), QStringLiteral("outilMasquer"), [this] { _ajouterMasque(); }));
    lo->addWidget(_outil(QStringLiteral("content_copy"), QStringLiteral("Dupliquer zone"), QStringLiteral("outilDupliquer"), [this] { _dupliquerZone(); }));
    lo->addWidget(_outil(QStringLiteral("draw"), QStringLiteral("Signer"), QStringLiteral("outilSigner"), [this] { _dessinerSignature(); }));
    lo->addWidget(_outil(QStringLiteral("image"), QStringLiteral("Signature (image)"), QStringLiteral("outilSignatureImage"), [this] { _importerSignature(); }));
    lo->addWidget(_outil(QStringLiteral("font_download"), QStringLiteral("Police"), QStringLiteral("outilPolice"), [this] { _choisirPolice(); }));
    lo->addWidget(_outil(QStringLiteral("picture_as_pdf"), QStringLiteral("Exporter"), QStringLiteral("outilExporter"), [this] { _exporter(); }, true));
    lo->addStretch();
    auto* defileOutils = new QScrollArea(barre);
    defileOutils->setWidget(outils);
    defileOutils->setWidgetResizable(true);
    defileOutils->setFrameShape(QFrame::NoFrame);
    defileOutils->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defileOutils->setFixedHeight(outils->sizeHint().height() + hauteurDefilement(defileOutils));
    _lignesBarre->addWidget(defileOutils);
    return barre;
}

// Rebuilds the panel from the current selection instead of updating its controls, so their start
// values come from the element as it is now.
void NotavoScreen::construirePanneau()
{
    if (_panneau) {
        // Out of the bar at once (a search by name must not find it), deleted once its own
        // click has returned.
        _panneau->hide();
        _panneau->setParent(nullptr);
        _panneau->deleteLater();
        _panneau = nullptr;
    }
    Elem* e = _doc.selection();
    // Remembers the index the panel was built for, -1 for none; rafraichir compares it with the
    // selection to see whether the panel is out of date.
    _panneauPour = e ? *_doc.sel : -1;
    if (!e) return;
    auto* p = new QFrame(_barre);
    p->setObjectName(QStringLiteral("_panneauSelection"));
    p->setStyleSheet(QStringLiteral("QFrame#_panneauSelection{background:rgba(0,32,96,13);border-radius:10px;}"));
    auto* l = new QHBoxLayout(p);
    l->setContentsMargins(8, 6, 8, 6);
    const QString icone = e->type == QLatin1String("text") ? QStringLiteral("text_fields")
                          : e->type == QLatin1String("cover") ? QStringLiteral("crop_square")
                                                              : QStringLiteral("draw");
    l->addWidget(etiquetteIcone(icone, 22, bleuNotavo, p), 0, Qt::AlignTop);
    // An element that is neither text nor cover gets the picture controls, the same split as in
    // the PDF drawing.
    QWidget* controles = e->type == QLatin1String("text")    ? _controlesTexte(*e, p)
                         : e->type == QLatin1String("cover") ? _controlesCover(*e, p)
                                                              : _controlesSignature(*e, p);
    l->addWidget(controles, 1);
    auto* supprimer = boutonIcone(QStringLiteral("supprimerElement"), QStringLiteral("Supprimer"), QStringLiteral("delete"), p, rougeNotavo);
    connect(supprimer, &QToolButton::clicked, this, &NotavoScreen::_supprimerSelection);
    l->addWidget(supprimer, 0, Qt::AlignTop);
    _lignesBarre->insertWidget(0, p);
    p->show();
    _panneau = p;
}

// The element is read here only for start values. The handlers do not keep the reference: they go
// through modifierSelection, which finds the selected element again, because elems may have moved
// in memory by then.
QWidget* NotavoScreen::_controlesTexte(Elem& e, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    auto* champ = new QPlainTextEdit(e.texte, w);
    champ->setObjectName(QStringLiteral("texteMention"));
    champ->setAccessibleName(QStringLiteral("Texte de la mention"));
    champ->setPlaceholderText(QStringLiteral("Texte (Entrée = nouvelle ligne)"));
    const int ligne = champ->fontMetrics().lineSpacing();
    const auto ajusterHauteur = [champ, ligne] {
        // The field grows from one line to three, then scrolls: with lines of 16 pixels it is 30,
        // 46 or 62 pixels high.
        const int lignes = std::clamp(int(champ->document()->blockCount()), 1, 3);
        champ->setFixedHeight(lignes * ligne + 14);
    };
    ajusterHauteur();
    connect(champ, &QPlainTextEdit::textChanged, this, [this, champ, ajusterHauteur] {
        ajusterHauteur();
        // Passes false because a rebuilt panel would take away the field the user is typing in.
        modifierSelection([t = champ->toPlainText()](Elem& m) { m.texte = t; }, false);
    });
    l->addWidget(champ);

    auto* rang = new QWidget(w);
    auto* lr = new QHBoxLayout(rang);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    const auto chip = [this, rang](const QString& nom, const QString& texte, std::function<void()> action) {
        auto* c = new QPushButton(texte, rang);
        c->setObjectName(nom);
        c->setAccessibleName(texte);
        c->setCursor(Qt::PointingHandCursor);
        c->setStyleSheet(QStringLiteral("QPushButton{font-size:12px;border:1px solid #C5CCD8;border-radius:12px;padding:3px 10px;background:palette(base);}"));
        connect(c, &QPushButton::clicked, this, std::move(action));
        return c;
    };
    // A mention without a font of its own shows the document's default.
    lr->addWidget(chip(QStringLiteral("chipPolice"), QStringLiteral("Aa · ") + e.police.value_or(_police), [this] { _choisirPolice(); }));
    // Counts the page as 842 points high: the default size of 0.03 shows as "25 pt". _saisirTaille
    // starts its dialog from the same conversion.
    lr->addWidget(chip(QStringLiteral("chipTaille"), QString::number(std::lround(e.taille * 842)) + QStringLiteral(" pt"), [this] { _saisirTaille(); }));
    auto* reduire = boutonIcone(QStringLiteral("reduireTaille"), QStringLiteral("Réduire"), QStringLiteral("text_decrease"), rang);
    auto* agrandir = boutonIcone(QStringLiteral("agrandirTaille"), QStringLiteral("Agrandir"), QStringLiteral("text_increase"), rang);
    // One step is 0.005 of the page height, about 4 points on this scale. Both buttons stay
    // between 0.012 and 0.12, roughly 10 to 101 points.
    connect(reduire, &QToolButton::clicked, this, [this] { modifierSelection([](Elem& m) { m.taille = std::clamp(m.taille - 0.005, 0.012, 0.12); }); });
    connect(agrandir, &QToolButton::clicked, this, [this] { modifierSelection([](Elem& m) { m.taille = std::clamp(m.taille + 0.005, 0.012, 0.12); }); });
    lr->addWidget(reduire);
    lr->addWidget(agrandir);
    const auto style = [this, rang](const QString& lettre, const QString& nom, const QString& texte, bool actif, bool italique, std::function<void(Elem&)> f) {
        auto* b = new QPushButton(lettre, rang);
        b->setObjectName(nom);
        b->setAccessibleName(texte);
        b->setToolTip(texte);
        b->setCheckable(true);
        b->setChecked(actif);
        b->setFixedSize(30, 30);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton{font-weight:bold;%1border-radius:6px;%2}")
                             .arg(italique ? QStringLiteral("font-style:italic;") : QString(),
                                  actif ? QStringLiteral("background:rgba(0,32,96,30);border:1px solid #002060;color:#002060;")
                                        : QStringLiteral("background:transparent;border:1px solid #9E9E9E;color:#424242;")));
        // The change flips the element's own flag and does not read the button, so the document
        // decides the state and the button only displays it.
        connect(b, &QPushButton::clicked, this, [this, f] { modifierSelection(f); });
        return b;
    };
    lr->addWidget(style(QStringLiteral("B"), QStringLiteral("styleGras"), QStringLiteral("Gras"), e.gras, false, [](Elem& m) { m.gras = !m.gras; }));
    lr->addWidget(style(QStringLiteral("I"), QStringLiteral("styleItalique"), QStringLiteral("Italique"), e.italique, true, [](Elem& m) { m.italique = !m.italique; }));
    // All four values have full alpha, the byte on the left, so a mention's colour is opaque.
    for (quint32 c : {0xFF000000u, 0xFF002060u, 0xFFC62828u, 0xFF1B7A3Du}) {
        auto* d = new Pastille(c, e.couleur == c, rang);
        connect(d, &QAbstractButton::clicked, this, [this, c] { modifierSelection([c](Elem& m) { m.couleur = c; }); });
        lr->addWidget(d);
    }
    lr->addStretch();
    auto* defile = new QScrollArea(w);
    defile->setWidget(rang);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defile->setFixedHeight(rang->sizeHint().height() + hauteurDefilement(defile));
    l->addWidget(defile);
    return w;
}

QWidget* NotavoScreen::_controlesCover(Elem& e, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral("Couleur"), w));
    // White comes first and matches the colour Elem::masque starts with, so a new mask opens with
    // that disc ringed.
    for (quint32 c : {0xFFFFFFFFu, 0xFF000000u, 0xFF002060u, 0xFFC62828u}) {
        auto* d = new Pastille(c, e.couleur == c, w);
        connect(d, &QAbstractButton::clicked, this, [this, c] { modifierSelection([c](Elem& m) { m.couleur = c; }); });
        l->addWidget(d);
    }
    l->addStretch();
    auto* aide = new QLabel(QStringLiteral("Coin ↘ = taille"), w);
    aide->setStyleSheet(QStringLiteral("color:#666;"));
    l->addWidget(aide);
    return w;
}

QWidget* NotavoScreen::_controlesSignature(Elem& e, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto* rang = new QHBoxLayout;
    rang->addWidget(new QLabel(QStringLiteral("Taille"), w));
    // The slider works in thousandths of the page width: 0.3 shows as 300, and the range allows
    // 0.1 to 0.7.
    auto* taille = curseur(QStringLiteral("curseurTaille"), QStringLiteral("Taille"), 100, 700, int(std::lround(e.largeur * 1000)), w);
    // The panel is kept during the drag, since a rebuild would replace the slider under the
    // pointer.
    connect(taille, &QSlider::valueChanged, this, [this](int v) { modifierSelection([v](Elem& m) { m.largeur = v / 1000.0; }, false); });
    rang->addWidget(taille, 1);
    // Only _importerSignature stores source bytes. A drawn signature or a copied zone has none, so
    // it gets no background controls.
    const bool source = !e.imageSource.isEmpty();
    if (source) {
        rang->addWidget(new QLabel(QStringLiteral("Sans fond"), w));
        auto* bascule = new Interrupteur(w);
        bascule->setObjectName(QStringLiteral("sansFond"));
        bascule->setAccessibleName(QStringLiteral("Sans fond"));
        bascule->setChecked(e.sansFond);
        // The switch shows the element's state: it moves once the cleaning has answered.
        connect(bascule, &QAbstractButton::clicked, this, [this, bascule] {
            // The click has already flipped the switch, so this puts it back before the work
            // starts.
            bascule->setChecked(!bascule->isChecked());
            _basculerFond();
        });
        rang->addWidget(bascule);
    }
    l->addLayout(rang);
    // Threshold and contrast mean something only while the cleaned picture is shown.
    if (source && e.sansFond) {
        const auto ligneCurseur = [this, w, l](const QString& texte, QSlider* s) {
            auto* r = new QHBoxLayout;
            auto* t = new QLabel(texte, w);
            t->setMinimumWidth(80);
            r->addWidget(t);
            r->addWidget(s, 1);
            l->addLayout(r);
            // Moving a slider only stores its number; the picture is processed again once, on
            // release, and not at every step of the drag.
            connect(s, &QSlider::sliderReleased, this, [this] { _retraiterSignature(); });
        };
        auto* seuil = curseur(QStringLiteral("curseurSeuil"), QStringLiteral("Seuil fond"), 120, 250, int(std::lround(e.seuil)), w);
        connect(seuil, &QSlider::valueChanged, this, [this](int v) { modifierSelection([v](Elem& m) { m.seuil = v; }, false); });
        ligneCurseur(QStringLiteral("Seuil fond"), seuil);
        // Hundredths of the contrast: 60 to 220 stands for 0.6 to 2.2, and 100 leaves the colours
        // as they are.
        auto* contraste = curseur(QStringLiteral("curseurContraste"), QStringLiteral("Contraste"), 60, 220, int(std::lround(e.contraste * 100)), w);
        connect(contraste, &QSlider::valueChanged, this, [this](int v) { modifierSelection([v](Elem& m) { m.contraste = v / 100.0; }, false); });
        ligneCurseur(QStringLiteral("Contraste"), contraste);
    }
    return w;
}

// Brings the widgets in line with the state and changes nothing in the document, so it can be
// called after any step. Pass false to keep the current panel, for instance while one of its
// controls is in use.
void NotavoScreen::rafraichir(bool reconstruirePanneau)
{
    const bool pages = !_doc.pages.isEmpty();
    // The tests run from strongest to weakest: the preparation view hides everything until _pret,
    // the waiting view shows only when there is no page to keep on screen, then come the document
    // and the home view.
    QWidget* vue = !_pret ? _vuePreparation : (_occupe && !pages) ? _vueAttente : pages ? _vueDocument : _vueAccueil;
    _pages->setCurrentWidget(vue);
    _barre->setVisible(_pret && pages);
    _badge->setVisible(_enregistre);
    // Nothing done yet shows as a moving bar; after that it counts in thousandths, so 19 of 76
    // faces gives 250.
    if (_progression == 0) _barrePreparation->setRange(0, 0);
    else {
        _barrePreparation->setRange(0, 1000);
        _barrePreparation->setValue(int(std::lround(_progression * 1000)));
    }
    _textePreparation->setText(QString::number(std::lround(_progression * 100)) + QStringLiteral(" %"));
    if (pages) {
        // The canvases get the address of _doc. It is a member, so that address holds even when
        // its lists are replaced.
        _canevasEdition->montrer(&_doc, _police);
        _canevasApercu->montrer(&_doc, _police);
        _canevasEtroit->setEditable(!_apercu);
        _canevasEtroit->montrer(&_doc, _police);
        _segEdition->setChecked(!_apercu);
        _segApercu->setChecked(_apercu);
    }
    placerCorps();
    // With pages on screen, work in progress shows as a veil over them; without pages, the waiting
    // view chosen above plays that part.
    _voile->setVisible(_occupe && pages);
    const int n = int(_doc.pages.size());
    _textePage->setText(QStringLiteral("Page %1/%2").arg(_doc.page + 1).arg(n));
    _pagePrecedente->setEnabled(_doc.page >= 1);
    _pageSuivante->setEnabled(_doc.page < n - 1);
    _deplacerAvant->setEnabled(_doc.page >= 1);
    _deplacerApres->setEnabled(_doc.page < n - 1);
    _supprimerPageBtn->setEnabled(n >= 2);
    const int pour = _doc.selection() ? *_doc.sel : -1;
    // A selection that moved to another index rebuilds the panel even when the caller asked to
    // keep it; otherwise it would show one element's values and edit another.
    if (reconstruirePanneau || pour != _panneauPour) construirePanneau();
}

// The step for a document change: the raised revision is what later tells unsaved work from saved.
void NotavoScreen::changer(bool reconstruirePanneau)
{
    ++_revision;
    rafraichir(reconstruirePanneau);
}

void NotavoScreen::modifierSelection(const std::function<void(Elem&)>& changement, bool reconstruirePanneau)
{
    Elem* e = _doc.selection();
    // Without a valid selection nothing runs and the revision stays, so a late signal from a
    // control does not mark the document as changed.
    if (!e) return;
    changement(*e);
    changer(reconstruirePanneau);
}

void NotavoScreen::selectionner(int index)
{
    // An index outside the list is ignored and the current selection stays.
    if (index < 0 || index >= _doc.elems.size()) return;
    _doc.sel = index;
    // Selecting is not an edit, so the revision is left alone; a new index still gets its panel
    // through the comparison in rafraichir.
    rafraichir(false);
}

void NotavoScreen::deplacer(int index, double dx, double dy)
{
    _doc.deplacer(index, dx, dy);
    // Runs during a drag, so the panel is kept; the element stays the same and only its place has
    // changed.
    changer(false);
}

void NotavoScreen::redimensionner(int index, double dx, double dy)
{
    _doc.redimensionner(index, dx, dy);
    changer(false);
}

// Looks up every style of the font table, one at a time in a worker, and redraws the progress
// between lookups. The editor stays on its preparation view until the last one has answered, found
// or not.
QCoro::Task<> NotavoScreen::_precharger()
{
    QPointer<NotavoScreen> moi(this);
    // The table gives 76 entries: 18 families with four styles and two with regular and bold
    // alone.
    QList<QPair<QString, StylePolice>> chargeurs;
    for (const PoliceDef& d : tablePolices())
        for (StylePolice s : d.styles()) chargeurs.append({d.famille, s});
    int faits = 0;
    for (const auto& [famille, style] : chargeurs) {
        // Plain copies, so the worker's function owns its values and does not refer to the loop's.
        const QString f = famille;
        const StylePolice s = style;
        auto travail = calculerEnFond([f, s] { return resoudrePolice(f, s); });
        const std::optional<QString> fichier = co_await std::move(travail);
        if (!moi) co_return;
        // A missing face does not stop the loop; it only leads to the message at the end.
        if (!fichier) _horsLigne = true;
        _progression = double(++faits) / chargeurs.size();
        rafraichir(false);
    }
    _pret = true;
    rafraichir();
    if (_horsLigne) toast(QStringLiteral("Hors ligne : certaines polices seront disponibles à la prochaine connexion."));
}

void NotavoScreen::_demarrerAutosave()
{
    // The old timer goes first, so two never run together and a newly imported document gets a
    // full interval before its first autosave.
    if (_autosaveTimer) {
        _autosaveTimer->stop();
        _autosaveTimer->deleteLater();
    }
    _autosaveTimer = new QTimer(this);
    _autosaveTimer->setObjectName(QStringLiteral("autosave"));
    _autosaveTimer->setInterval(intervalleAutosaveMs);
    connect(_autosaveTimer, &QTimer::timeout, this, [this] { _autosauver(); });
    _autosaveTimer->start();
}

QCoro::Task<QByteArray> NotavoScreen::construire()
{
    // The build works on a copy: the user may go on editing while it runs.
    DocumentNotavo copie = _doc;
    const QString police = _police;
    // The worker owns the copy, so it reads nothing of the screen and may finish even after the
    // screen is gone.
    auto travail = calculerEnFond([copie = std::move(copie), police] { return construirePdf(copie, police); });
    co_return co_await std::move(travail);
}

QCoro::Task<> NotavoScreen::_autosauver()
{
    // An imported picture has no output path until it is exported once, so no autosave happens
    // before that. The _autosaveEnCours test keeps a slow save from being joined by the next
    // tick's.
    if (_occupe || _autosaveEnCours || _doc.pages.isEmpty() || !_cheminSortie || !modifie()) co_return;
    QPointer<NotavoScreen> moi(this);
    _autosaveEnCours = true;
    // Taken before the build, so edits made while it runs leave _revision above the number
    // recorded as written.
    const quint64 revision = _revision;
    const QByteArray octets = co_await construire();
    if (!moi) co_return;
    bool ok = false;
    // The path is tested again because importing a picture during the build clears it.
    if (!octets.isEmpty() && _cheminSortie) {
        // A file this editor did not write is never replaced without asking: the autosave
        // cannot ask, so it writes beside it under a free name, which the export then keeps.
        if (!_ecrivain->libre(*_cheminSortie)) _cheminSortie = _ecrivain->cheminLibre(*_cheminSortie);
        ok = co_await _ecrivain->ecrire(*_cheminSortie, octets);
        if (!moi) co_return;
    }
    // Cleared before the result is tested, or one failed write would block every later autosave.
    _autosaveEnCours = false;
    if (!ok) co_return;
    // The larger number is kept: an import or an export that finished meanwhile may have recorded
    // a newer revision.
    _revisionEcrite = std::max(_revisionEcrite, revision);
    _enregistre = true;
    rafraichir(false);
    // Hides the badge after two seconds. With this screen as its context, the call is dropped if
    // the screen goes first.
    QTimer::singleShot(2000, this, [this] {
        _enregistre = false;
        rafraichir(false);
    });
}

QCoro::Task<> NotavoScreen::_importerPdf()
{
    QPointer<NotavoScreen> moi(this);
    // Set before the picker opens, so an autosave tick that comes meanwhile does nothing. Each way
    // out below must clear it, cancelling included.
    _occupe = true;
    rafraichir(false);
    const std::optional<QString> chemin =
        cheminChoisi(Canaux::instance().appeler(QString::fromLatin1(canal::fichiers), QStringLiteral("ouvrir"),
                                                QCborMap{{QStringLiteral("titre"), QStringLiteral("Importer un PDF")},
                                                         {QStringLiteral("filtre"), QStringLiteral("PDF (*.pdf)")}}));
    if (!chemin) {
        _occupe = false;
        rafraichir(false);
        co_return;
    }
    bool lu = false;
    const QByteArray octets = lireFichier(*chemin, &lu);
    // Starts as unreadable, so a file that could not be read falls into the same branch as one
    // that is not a PDF.
    ImportPdf import;
    if (lu) {
        auto travail = calculerEnFond([octets] { return importerPagesPdf(octets); });
        import = co_await std::move(travail);
    }
    if (!moi) co_return;
    _occupe = false;
    if (!lu || !import.lisible) {
        rafraichir(false);
        toast(QStringLiteral("Import PDF impossible."));
        co_return;
    }
    // The file opened but no page rendered; the document on screen is kept, as in the branch
    // above.
    if (import.pages.isEmpty()) {
        rafraichir(false);
        toast(QStringLiteral("Aucune page à afficher."));
        co_return;
    }
    const QFileInfo info(*chemin);
    _dossierSource = info.absolutePath();
    // The export goes beside the source under another name: "contrat.v2.pdf" gives
    // "contrat.v2_notavo.pdf".
    _cheminSortie = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_notavo.pdf");
    _doc.remplacerPages(std::move(import.pages));
    _revisionEcrite = ++_revision;   // nothing to save until the user changes something
    _demarrerAutosave();
    rafraichir();
}

QCoro::Task<> NotavoScreen::_importerImage()
{
    const std::optional<QString> chemin = choisirImage(QStringLiteral("Importer une image"), 92);
    if (!chemin) co_return;
    bool lu = false;
    const QByteArray octets = lireFichier(*chemin, &lu);
    if (!lu) {
        toast(QStringLiteral("Import impossible."));
        co_return;
    }
    // Decoded only to check the picture and get its proportions; the page keeps the file's own
    // bytes, without another encoding.
    const QImage image = QImage::fromData(octets);
    if (image.isNull() || image.height() <= 0) {
        toast(QStringLiteral("Image illisible."));
        co_return;
    }
    // The previous document's folder and path must not serve this one. The first export then
    // builds a new path in the documents folder.
    _dossierSource.reset();
    _cheminSortie.reset();
    _doc.remplacerPages({DocPage{octets, double(image.width()) / image.height()}});
    // Both numbers are made equal, so a freshly imported picture counts as saved.
    _revisionEcrite = ++_revision;
    _demarrerAutosave();
    rafraichir();
}

void NotavoScreen::_nouveauDocument()
{
    // Empties the document but leaves _cheminSortie and _dossierSource, which the next import sets
    // or clears.
    _doc.pages.clear();
    _doc.elems.clear();
    _doc.sel.reset();
    _doc.page = 0;
    _revisionEcrite = ++_revision;
    rafraichir();
}

void NotavoScreen::_ouvrirDossier()
{
    // The imported PDF's folder comes first, then the folder of the output file, which is all
    // there is after a picture was imported and exported.
    const std::optional<QString> dossier = _dossierSource ? _dossierSource
                                          : _cheminSortie ? std::optional<QString>(QFileInfo(*_cheminSortie).absolutePath())
                                                          : std::nullopt;
    if (!dossier) {
        toast(QStringLiteral("Aucun dossier : exportez d'abord le document."));
        return;
    }
    ouvrirAvecLeSysteme(*dossier);
}

void NotavoScreen::_ajouterMention()
{
    if (_doc.pages.isEmpty()) {
        toast(QStringLiteral("Importez d'abord un document."));
        return;
    }
    _doc.ajouter(Elem::mention(_doc.page));
    // Leaves the preview of the narrow layout, where the new element could not be moved or edited.
    _apercu = false;
    changer();
}

void NotavoScreen::_ajouterMasque()
{
    if (_doc.pages.isEmpty()) {
        toast(QStringLiteral("Importez d'abord un document."));
        return;
    }
    _doc.ajouter(Elem::masque(_doc.page));
    // As for a mention, the single pane returns to editing so the mask can be placed.
    _apercu = false;
    changer();
}

void NotavoScreen::_supprimerSelection()
{
    // Without a selection the revision must not rise.
    if (!_doc.selection()) return;
    _doc.supprimerSelection();
    changer();
}

QCoro::Task<> NotavoScreen::_choisirPolice()
{
    QPointer<NotavoScreen> moi(this);
    // The sheet may be destroyed while this coroutine waits, hence the guarded pointer.
    QPointer<FeuilleBas> feuille = new FeuilleBas(this, 0.6, QStringLiteral("FeuillePolices"));
    QListWidget* liste = feuille->listeTitree(QStringLiteral("Choisir une police"), QStringLiteral("listePolices"));
    new GlisseurFeuille(feuille, 0.6, 0.92);
    for (const PoliceDef& d : tablePolices()) {
        auto* item = new QListWidgetItem(d.libelle, liste);
        QFont f = faceEcran(d.libelle, d.libelle, false, false).font(12);
        // Replaces the 12 points given above, so the rows have the same text height whatever the
        // display's resolution.
        f.setPixelSize(16);
        item->setFont(f);
        item->setData(Qt::UserRole, d.libelle);
        item->setSizeHint(QSize(0, 38));
        if (d.libelle == _police) poserIcone(item, QStringLiteral("check"), bleuNotavo);
    }
    // Shared with the click handler, so the answer outlives the sheet; it stays empty when the
    // sheet closes without a choice.
    auto choix = std::make_shared<QString>();
    connect(liste, &QListWidget::itemClicked, feuille, [choix, f = feuille](QListWidgetItem* item) {
        *choix = item->data(Qt::UserRole).toString();
        if (f) f->fermer();
    });
    feuille->ouvrir();
    co_await FeuilleBas::attendreFermeture(feuille);
    if (!moi || choix->isEmpty()) co_return;
    const QString libelle = *choix;
    // Read after the wait, since the selection may have changed while the sheet was open.
    Elem* e = _doc.selection();
    if (e && e->type == QLatin1String("text")) {
        QPointer<FeuilleBas> portee = new FeuilleBas(this, 0.34, QStringLiteral("FeuillePortee"));
        QListWidget* l = portee->listeTitree(QStringLiteral("Appliquer « ") + libelle + QStringLiteral(" » à :"), QStringLiteral("listePortee"));
        (new QListWidgetItem(QStringLiteral("Toutes les mentions"), l))->setData(Qt::UserRole, QStringLiteral("all"));
        (new QListWidgetItem(QStringLiteral("Cet élément seulement"), l))->setData(Qt::UserRole, QStringLiteral("element"));
        auto reponse = std::make_shared<QString>();
        connect(l, &QListWidget::itemClicked, portee, [reponse, f = portee](QListWidgetItem* item) {
            *reponse = item->data(Qt::UserRole).toString();
            if (f) f->fermer();
        });
        portee->ouvrir();
        co_await FeuilleBas::attendreFermeture(portee);
        if (!moi) co_return;
        if (*reponse == QLatin1String("all")) {
            // The label becomes the document's default and the mentions drop their own, so they
            // follow the default from now on, later changes included.
            _police = libelle;
            for (Elem& m : _doc.elems)
                if (m.type == QLatin1String("text")) m.police.reset();
        } else if (*reponse == QLatin1String("element")) {
            // The second sheet was another wait, so the pointer e is no longer used and the
            // selection is looked up again.
            if (Elem* s = _doc.selection()) s->police = libelle;
        } else {
            co_return;
        }
    } else {
        // With no mention selected there is nothing to ask: the choice sets the default, and
        // mentions with a label of their own keep it.
        _police = libelle;
    }
    changer();
}

QCoro::Task<> NotavoScreen::_saisirTaille()
{
    const Elem* e = _doc.selection();
    // Checked here as well as on the chip, because the element's type decides whether taille means
    // anything.
    if (!e || e->type != QLatin1String("text")) co_return;
    QPointer<NotavoScreen> moi(this);
    QPointer<DialogueTaille> d = new DialogueTaille(int(std::lround(e->taille * 842)), this);
    d->setModal(true);
    d->open();
    const int resultat = co_await qCoro(d.data(), &QDialog::finished);
    // The text is read before the dialog is deleted, and the dialog may already be gone along with
    // the screen.
    const QString texte = d ? d->texte() : QString();
    if (d) d->deleteLater();
    if (!moi || resultat != QDialog::Accepted) co_return;
    // An entry that gives no size leaves the mention as it was, with no message.
    if (const std::optional<double> taille = tailleSaisie(texte)) modifierSelection([t = *taille](Elem& m) { m.taille = t; });
}

QCoro::Task<> NotavoScreen::_dessinerSignature()
{
    if (_doc.pages.isEmpty()) {
        toast(QStringLiteral("Importez d'abord un document."));
        co_return;
    }
    QPointer<NotavoScreen> moi(this);
    QPointer<SignaturePad> pad = new SignaturePad(this);
    pad->setModal(true);
    pad->open();
    const int resultat = co_await qCoro(pad.data(), &QDialog::finished);
    const QByteArray png = pad ? pad->png() : QByteArray();
    if (pad) pad->deleteLater();
    // The pages are tested again: the document may have been emptied while the pad was open.
    if (!moi || resultat != QDialog::Accepted || png.isEmpty() || _doc.pages.isEmpty()) co_return;
    // Stores no source bytes, so a drawn signature has a size slider but no background switch.
    _doc.ajouter(Elem::signature(_doc.page, png));
    changer();
}

QCoro::Task<> NotavoScreen::_importerSignature()
{
    if (_doc.pages.isEmpty()) {
        toast(QStringLiteral("Importez d'abord un document."));
        co_return;
    }
    const std::optional<QString> chemin = choisirImage(QStringLiteral("Signature (image)"), 100);
    if (!chemin) co_return;
    bool lu = false;
    const QByteArray octets = lireFichier(*chemin, &lu);
    if (!lu || octets.isEmpty()) {
        toast(QStringLiteral("Import de signature impossible."));
        co_return;
    }
    QPointer<NotavoScreen> moi(this);
    _occupe = true;
    rafraichir(false);
    // The same values as Elem's defaults for seuil and contraste, so the sliders show what this
    // first cleaning used.
    auto travail = calculerEnFond([octets] { return traiterSignature(octets, 200, 1.0); });
    const QByteArray propre = co_await std::move(travail);
    if (!moi) co_return;
    _occupe = false;
    // A new document may have been started during the cleaning; there is then no page to put the
    // signature on.
    if (_doc.pages.isEmpty()) {
        rafraichir();
        co_return;
    }
    // When the cleaning fails, the picked bytes are placed as they are and sansFond stays false,
    // so the switch tells what is shown.
    Elem e = Elem::signature(_doc.page, propre.isEmpty() ? octets : propre);
    // The untouched bytes are kept so that each later cleaning starts from them and not from a
    // picture already cut out.
    e.imageSource = octets;
    e.sansFond = !propre.isEmpty();
    _doc.ajouter(std::move(e));
    changer();
}

QCoro::Task<> NotavoScreen::_basculerFond()
{
    Elem* e = _doc.selection();
    if (!e || e->imageSource.isEmpty() || _occupe) co_return;
    QPointer<NotavoScreen> moi(this);
    // The index and the source bytes stand for the element across the wait; the pointer e could
    // dangle if elems changes meanwhile.
    const int index = *_doc.sel;
    const bool voulu = !e->sansFond;
    const QByteArray source = e->imageSource;
    const double seuil = e->seuil, contraste = e->contraste;
    _occupe = true;
    rafraichir(false);
    // Not a ?: around the co_await: g++ 12 may destroy its temporaries twice.
    QByteArray resultat = source;
    // Turning the background back on needs no work: the source bytes are the picture.
    if (voulu) {
        auto travail = calculerEnFond([source, seuil, contraste] { return traiterSignature(source, seuil, contraste); });
        resultat = co_await std::move(travail);
    }
    if (!moi) co_return;
    _occupe = false;
    // The same index may now hold another element, or none. Matching source bytes are the sign
    // that the result still belongs here; otherwise it is dropped.
    if (!resultat.isEmpty() && index < _doc.elems.size() && _doc.elems[index].imageSource == source) {
        _doc.elems[index].image = resultat;
        _doc.elems[index].sansFond = voulu;
        ++_revision;
    }
    rafraichir();
}

// Cleans the source again with the slider values of the moment. It does nothing when the
// background is shown or another job is running.
QCoro::Task<> NotavoScreen::_retraiterSignature()
{
    Elem* e = _doc.selection();
    if (!e || e->imageSource.isEmpty() || !e->sansFond || _occupe) co_return;
    QPointer<NotavoScreen> moi(this);
    const int index = *_doc.sel;
    const QByteArray source = e->imageSource;
    // Copied for the worker, which must not read the element while the interface may change it.
    const double seuil = e->seuil, contraste = e->contraste;
    _occupe = true;
    rafraichir(false);
    auto travail = calculerEnFond([source, seuil, contraste] { return traiterSignature(source, seuil, contraste); });
    const QByteArray resultat = co_await std::move(travail);
    if (!moi) co_return;
    _occupe = false;
    if (!resultat.isEmpty() && index < _doc.elems.size() && _doc.elems[index].imageSource == source) {
        _doc.elems[index].image = resultat;
        ++_revision;
    }
    // The panel is kept: the sliders already show the values just used.
    rafraichir(false);
}

void NotavoScreen::_changerPage(int delta)
{
    const int cible = _doc.page + delta;
    if (cible < 0 || cible >= _doc.pages.size()) return;
    _doc.page = cible;
    // The selected element belongs to the page being left; its panel would otherwise stay open
    // over the new page.
    _doc.sel.reset();
    // Turning pages is a change of view, so the revision does not rise.
    rafraichir();
}

QCoro::Task<> NotavoScreen::_pivoterPage()
{
    if (_doc.pages.isEmpty() || _occupe) co_return;
    QPointer<NotavoScreen> moi(this);
    _occupe = true;
    rafraichir(false);
    // The turn (decode, rotate, encode) runs in a worker; the result replaces the page only if
    // the same page is still there.
    const DocPage avant = _doc.pages[_doc.page];
    // The page number is kept because the user may be on another page when the turn is ready.
    const int page = _doc.page;
    auto travail = calculerEnFond([avant] { return DocumentNotavo::pageTournee(avant); });
    const std::optional<DocPage> tournee = co_await std::move(travail);
    if (!moi) co_return;
    _occupe = false;
    // Compares addresses, not contents. QByteArray copies share their data and avant keeps it
    // alive, so an equal address means the page still holds the very picture that was turned,
    // without comparing large pictures byte by byte.
    if (tournee && page < _doc.pages.size() && _doc.pages[page].image.constData() == avant.image.constData()) {
        _doc.appliquerPivot(page, *tournee);
        changer();
        co_return;
    }
    rafraichir(false);
}

void NotavoScreen::_deplacerPage(int delta)
{
    // A move past either end answers false and must not count as a change.
    if (_doc.deplacerPage(delta)) changer();
}

void NotavoScreen::_supprimerPage()
{
    if (!_doc.supprimerPage()) {
        toast(QStringLiteral("Le document doit garder au moins une page."));
        return;
    }
    changer();
}

QCoro::Task<> NotavoScreen::_dupliquerZone()
{
    if (_doc.pages.isEmpty()) {
        toast(QStringLiteral("Importez d'abord un document."));
        co_return;
    }
    QPointer<NotavoScreen> moi(this);
    // A copy, so the selector and the cut work on the same picture even if the document changes
    // meanwhile.
    const DocPage page = _doc.pages[_doc.page];
    QPointer<ZoneSelector> d = new ZoneSelector(page.image, page.ratio, this);
    d->setModal(true);
    d->open();
    co_await qCoro(d.data(), &QDialog::finished);
    const std::optional<QRectF> zone = d ? d->zone() : std::nullopt;
    if (d) d->deleteLater();
    // The dialog's result code is not looked at: having a zone or not is what decides.
    if (!moi || !zone) co_return;
    _occupe = true;
    rafraichir(false);
    const QByteArray image = page.image;
    const QRectF z = *zone;
    auto travail = calculerEnFond([image, z] { return decouperZone(image, z); });
    const QByteArray png = co_await std::move(travail);
    if (!moi) co_return;
    _occupe = false;
    if (png.isEmpty() || _doc.pages.isEmpty()) {
        rafraichir(false);
        // When the cut failed because the page's picture does not decode, no message is shown; the
        // other failures are told.
        if (!png.isEmpty() || !QImage::fromData(image).isNull()) toast(QStringLiteral("Duplication impossible."));
        co_return;
    }
    // The copy starts at the zone's own width, held between 0.08 and 0.8, at a fixed place on the
    // page that is current now.
    _doc.ajouter(Elem::copieZone(_doc.page, png, z.width()));
    changer();
}

// Returns the path really written, which can differ from the one first planned, or none when the
// write failed or the screen went away during the question.
QCoro::Task<std::optional<QString>> NotavoScreen::_ecrireFichier(QByteArray octets)
{
    QPointer<NotavoScreen> moi(this);
    if (!_cheminSortie) {
        const QString dossier = _dossierSource.value_or(Dossiers::documents());
        QDir().mkpath(dossier);
        // The time in milliseconds in the name keeps exports of different moments apart.
        _cheminSortie = dossier + QStringLiteral("/notavo_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
    }
    QString cible = *_cheminSortie;
    if (!_ecrivain->libre(cible)) {
        // A file the editor did not write (the user's own, or one changed since) is replaced
        // only on the user's word; otherwise the document goes beside it under a free name.
        const QString autre = _ecrivain->cheminLibre(cible);
        QPointer<QMessageBox> q = new QMessageBox(QMessageBox::Question, QStringLiteral("Remplacer le fichier"),
                                                  QStringLiteral("Remplacer « ") + QFileInfo(cible).fileName() + QStringLiteral(" » ?"),
                                                  QMessageBox::NoButton, this);
        q->setObjectName(QStringLiteral("questionRemplacer"));
        q->setInformativeText(QStringLiteral("Ce fichier existe déjà. Sinon, le document est enregistré sous « ") + QFileInfo(autre).fileName() +
                              QStringLiteral(" »."));
        QPushButton* remplacer = q->addButton(QStringLiteral("Remplacer"), QMessageBox::AcceptRole);
        remplacer->setObjectName(QStringLiteral("remplacerFichier"));
        QPushButton* garder = q->addButton(QStringLiteral("Garder l'original"), QMessageBox::RejectRole);
        garder->setObjectName(QStringLiteral("garderFichier"));
        // Enter keeps the existing file, so replacing it takes a deliberate choice.
        q->setDefaultButton(garder);
        q->open();
        co_await qCoro(q.data(), &QDialog::finished);
        // Closing the box in any other way counts as keeping the file.
        const bool oui = q && q->clickedButton() == remplacer;
        if (q) q->deleteLater();
        if (!moi) co_return std::nullopt;
        if (!oui) cible = autre;
        // Remembered for the next saves: once written, the file counts as the editor's own and the
        // question does not come back unless it changes.
        _cheminSortie = cible;
    }
    // Only local values are used after this wait, which is why moi is not tested again.
    const bool ok = co_await _ecrivain->ecrire(cible, octets);
    if (!ok) co_return std::nullopt;
    co_return cible;
}

// Takes the bytes by value, so they live as long as the coroutine and can still be shared after a
// failed write.
QCoro::Task<> NotavoScreen::_optionsPdf(QByteArray octets)
{
    QPointer<NotavoScreen> moi(this);
    // Read before the write, so a change made while it runs is not recorded as saved.
    const quint64 revision = _revision;
    const std::optional<QString> chemin = co_await _ecrireFichier(octets);
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    if (chemin) _revisionEcrite = std::max(_revisionEcrite, revision);
    QPointer<FeuilleBas> feuille = new FeuilleBas(this, 0.34, QStringLiteral("FeuilleOptionsPdf"));
    auto* l = new QVBoxLayout(feuille->panneau());
    l->setContentsMargins(18, 14, 18, 18);
    // A failed write still opens the sheet, under a neutral title and with sharing as its only
    // action.
    auto* titre = new QLabel(chemin ? QStringLiteral("Enregistré : ") + QFileInfo(*chemin).fileName() : QStringLiteral("Document prêt"), feuille->panneau());
    titre->setObjectName(QStringLiteral("titreOptionsPdf"));
    titre->setWordWrap(true);
    titre->setTextFormat(Qt::PlainText);
    titre->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;color:#002060;"));
    l->addWidget(titre);
    // Captures by reference, which holds because it is called only within this function; the click
    // handler it connects keeps its own copies.
    const auto option = [&](const QString& nom, const QString& texte, const QString& ic, std::function<void()> action) {
        auto* b = new QPushButton(icone(ic, bleuNotavo), texte, feuille->panneau());
        b->setObjectName(nom);
        b->setAccessibleName(texte);
        b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:10px;border:none;font-size:14px;}"));
        connect(b, &QPushButton::clicked, feuille, [f = feuille, action] {
            if (f) f->fermer();
            action();
        });
        l->addWidget(b);
    };
    if (chemin) {
        const QString c = *chemin;
        option(QStringLiteral("ouvrirPdf"), QStringLiteral("Ouvrir le PDF"), QStringLiteral("picture_as_pdf"), [c] { ouvrirAvecLeSysteme(c); });
        option(QStringLiteral("ouvrirDossierPdf"), QStringLiteral("Ouvrir le dossier"), QStringLiteral("folder_open"),
               [c] { ouvrirAvecLeSysteme(QFileInfo(c).absolutePath()); });
    }
    option(QStringLiteral("partagerPdf"), QStringLiteral("Partager"), QStringLiteral("share"), [octets] {
        // The share sheet takes files: the bytes go to a temporary "notavo.pdf".
        const QString temp = Dossiers::temporaire() + QStringLiteral("/notavo.pdf");
        // Without the temporary file there is nothing to hand over, so sharing ends here silently.
        if (!ecrireFichierEntier(temp, octets)) return;
        Canaux::instance().appeler(QString::fromLatin1(canal::partage), QStringLiteral("partager"),
                                   QCborMap{{QStringLiteral("fichiers"), QCborArray{temp}}, {QStringLiteral("sujet"), QStringLiteral("notavo.pdf")}});
    });
    l->addStretch();
    feuille->ouvrir();
    // Waiting here keeps _exporter from ending, and so from clearing _occupe, until the sheet is
    // closed.
    co_await FeuilleBas::attendreFermeture(feuille);
}

QCoro::Task<> NotavoScreen::_exporter()
{
    // A second click during an export is ignored.
    if (_doc.pages.isEmpty() || _occupe) co_return;
    QPointer<NotavoScreen> moi(this);
    _occupe = true;
    rafraichir(false);
    const QByteArray octets = co_await construire();
    if (!moi) co_return;
    if (octets.isEmpty()) toast(QStringLiteral("Export impossible."));
    else co_await _optionsPdf(octets);
    // The screen may have gone while the sheet was open, so this test comes before any member is
    // touched.
    if (!moi) co_return;
    // Reached after success and failure alike; left set, it would block autosaves and later
    // exports.
    _occupe = false;
    rafraichir(false);
}
}
