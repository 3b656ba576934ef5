/*
 * Shows a PDF file one page at a time in a widget, with zoom, printing and sharing, and offers two
 * helpers, for file names and sharing, that other viewers use too. Loading opens the file;
 * afterwards a click on a page or zoom button changes the state fields, rendre() turns them into a
 * picture and redessiner() brings the controls in line. The current page counts from 1 here while
 * the renderer counts from 0, so the shift is made at each renderer call. A change in the width of
 * the view draws the page again without touching the other controls.
 */
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "impression/impression_routee.h"
#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

// Backslashes become slashes first, so one search serves both styles: "C:\docs\a.pdf" gives
// "a.pdf". A path without a separator comes back whole, and one that ends in a separator gives an
// empty name.
QString nomFichierPdf(const QString& chemin)
{
    QString c = chemin;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype i = c.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? c : c.mid(i + 1);
}

std::optional<QString> partagerFichier(const QString& chemin, const QString& texte, const QString& sujet)
{
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::partage), QStringLiteral("partager"),
                                                      QCborMap{{QStringLiteral("fichiers"), QCborArray{chemin}},
                                                               {QStringLiteral("texte"), texte},
                                                               {QStringLiteral("sujet"), sujet}});
    if (r.ok) return std::nullopt;
    // The code stands in when the channel gives no message. A failure with both empty still
    // returns a filled optional, so callers must test the optional and not the text.
    return r.message.isEmpty() ? r.code : r.message;
}

namespace {
// redessiner() passes these values to setCurrentIndex(), so their order must match the order in
// which the constructor adds the pages to _corps.
enum Page { pageChargement, pageErreur, pageDocument };
}

LirePDF::LirePDF(QString chemin, QWidget* parent) : QWidget(parent), _chemin(std::move(chemin))
{
    setObjectName(QStringLiteral("LirePDF"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto* barre = new BarreEcran(QString(), this);
    barre->ajouterRetour(this);
    _titre = barre->titre();
    _titre->setText(nomFichierPdf(_chemin));
    _titre->setToolTip(_chemin);
    // A label left to detect the format could read a file name holding tags as rich text; plain
    // text shows the name as it is.
    _titre->setTextFormat(Qt::PlainText);
    _titre->setMinimumWidth(40);
    _compteur = new QLabel(barre);
    _compteur->setObjectName(QStringLiteral("compteurPages"));
    _compteur->setPalette(barre->palette());
    barre->ajouterAction(_compteur);

    _groupeZoom = new QWidget(barre);
    _groupeZoom->setObjectName(QStringLiteral("groupeZoom"));
    auto* lz = new QHBoxLayout(_groupeZoom);
    lz->setContentsMargins(0, 0, 0, 0);
    _zoomArriere = boutonIcone(QStringLiteral("zoom_out"), QStringLiteral("Zoom arrière"), _groupeZoom, QStringLiteral("zoomArriere"));
    _niveauZoom = new QLabel(_groupeZoom);
    _niveauZoom->setObjectName(QStringLiteral("niveauZoom"));
    _niveauZoom->setPalette(barre->palette());
    _zoomAvant = boutonIcone(QStringLiteral("zoom_in"), QStringLiteral("Zoom avant"), _groupeZoom, QStringLiteral("zoomAvant"));
    auto* reinit = boutonIcone(QStringLiteral("youtube_searched_for"), QStringLiteral("Réinitialiser le zoom"), _groupeZoom, QStringLiteral("zoomReinitialiser"));
    lz->addWidget(_zoomArriere);
    lz->addWidget(_niveauZoom);
    lz->addWidget(_zoomAvant);
    lz->addWidget(reinit);
    barre->ajouterAction(_groupeZoom);
    _partager = bouton(QStringLiteral("Partager"), barre, QStringLiteral("boutonPartager"));
    _imprimer = bouton(QStringLiteral("Imprimer"), barre, QStringLiteral("boutonImprimer"));
    barre->ajouterAction(_partager);
    barre->ajouterAction(_imprimer);
    racine->addWidget(barre);

    _corps = new QStackedWidget(this);
    auto* attente = new QProgressBar(_corps);
    attente->setObjectName(QStringLiteral("chargementPdf"));
    attente->setAccessibleName(QStringLiteral("Chargement du PDF"));
    // An equal minimum and maximum turn the bar into a busy indicator, since opening reports no
    // progress.
    attente->setRange(0, 0);
    attente->setTextVisible(false);
    auto* pageAttente = new QWidget(_corps);
    auto* la = new QVBoxLayout(pageAttente);
    la->addStretch();
    la->addWidget(attente);
    la->addStretch();
    _corps->addWidget(pageAttente);

    QPushButton* reessayer = nullptr;
    auto* pageErreurW = pageErreurPdf(QStringLiteral("Erreur de chargement du PDF"), _corps, &_erreur, &reessayer);
    _corps->addWidget(pageErreurW);

    _defilement = new QScrollArea(_corps);
    _defilement->setObjectName(QStringLiteral("vuePages"));
    _defilement->setAlignment(Qt::AlignCenter);
    _defilement->setBackgroundRole(QPalette::Dark);
    _vuePage = new QLabel(_defilement);
    // The label stretches the pixmap to its own size. rendre() relies on this when the zoom asks
    // for more pixels than it renders.
    _vuePage->setScaledContents(true);
    _vuePage->setObjectName(QStringLiteral("imagePage"));
    _vuePage->setAccessibleName(QStringLiteral("Page du document"));
    // The scroll area is not told to resize its widget, so the label keeps the size rendre() gives
    // it and scroll bars appear once that exceeds the view.
    _defilement->setWidget(_vuePage);
    _corps->addWidget(_defilement);
    // The filter sits on the viewport because its width, which a vertical scroll bar can reduce,
    // sets the scale of the page.
    _defilement->viewport()->installEventFilter(this);
    racine->addWidget(_corps, 1);

    const BarreBasPdf bas = barreBasPdf(this);
    _basDePage = bas.barre;
    _progres = bas.progres;
    bas.rangee->setAutoFillBackground(true);
    QPalette blanc = bas.rangee->palette();
    blanc.setColor(QPalette::Window, Qt::white);
    bas.rangee->setPalette(blanc);
    _premiere = bas.premiere;
    _precedente = bas.precedente;
    _libellePage = bas.libellePage;
    _suivante = bas.suivante;
    _derniere = bas.derniere;
    racine->addWidget(_basDePage);

    connect(_zoomArriere, &QToolButton::clicked, this, [this] { appliquerZoom(_zoom - 0.5); });
    connect(_zoomAvant, &QToolButton::clicked, this, [this] { appliquerZoom(_zoom + 0.5); });
    connect(reinit, &QToolButton::clicked, this, [this] { appliquerZoom(1.0); });
    connect(reessayer, &QPushButton::clicked, this, [this] { chargerPdf(); });
    connect(_premiere, &QPushButton::clicked, this, [this] { allerPage(1); });
    connect(_precedente, &QPushButton::clicked, this, [this] { allerPage(_page - 1); });
    connect(_suivante, &QPushButton::clicked, this, [this] { allerPage(_page + 1); });
    connect(_derniere, &QPushButton::clicked, this, [this] { allerPage(_pages); });
    connect(_imprimer, &QPushButton::clicked, this, [this] { imprimer(); });
    connect(_partager, &QPushButton::clicked, this, [this] { partager(); });
    // Loading comes last: it calls redessiner(), which dereferences the widget pointers, and these
    // have no value until the lines above set them.
    chargerPdf();
}

LirePDF::~LirePDF() = default;

// Runs at construction and again from the retry button. The earlier failure is cleared first, and
// the zoom is kept across a retry.
void LirePDF::chargerPdf()
{
    _chargement = true;
    _echec = false;
    _texteErreur.clear();
    redessiner();
    QString erreur;
    if (!_rendu.ouvrir(_chemin, &erreur)) {
        _echec = true;
        _chargement = false;
        _texteErreur = QStringLiteral("Exception: ") + erreur;
        redessiner();
        return;
    }
    // The count and the current page must be set before rendre(), which reads _page, and before
    // redessiner(), which writes both in the counter.
    _pages = _rendu.pages();
    _page = 1;
    _chargement = false;
    rendre();
    redessiner();
}

void LirePDF::allerPage(int page)
{
    // Out-of-range requests are dropped, not brought back into range. With no pages, _pages is 0
    // and no number passes.
    if (!_rendu.estOuvert() || page < 1 || page > _pages) return;
    _page = page;
    rendre();
    redessiner();
}

void LirePDF::appliquerZoom(double z)
{
    // A step past either end lands on the limit: 5.0 + 0.5 stays 5.0. redessiner() tests these
    // same limits to disable the zoom buttons, so change them together.
    _zoom = std::clamp(z, 1.0, 5.0);
    rendre();
    redessiner();
}

// Two scales are at work: the label gets the size the zoom asks for, the image a capped number of
// pixels. For a page 595 points wide in a viewport of 619 pixels, the width is 619 - 24 = 595, so
// zoom 4 shows 4 pixels per point. At a device ratio of 1 the image is made at 3, about 1785
// pixels wide, and the label stretches it to 2380.
void LirePDF::rendre()
{
    if (!_rendu.estOuvert()) {
        _image = QImage();
        _vuePage->clear();
        return;
    }
    // The page fits the width of the view at 100 %; zoom scales it from the top-left corner.
    // The image itself stops at 3 pixels per point (about 216 dpi) so that a zoomed A4 page
    // does not cost hundreds of megabytes; beyond that it is shown enlarged.
    const QSizeF taille = _rendu.taillePage(_page - 1);
    // The floor of 200 keeps the scale positive when the viewport is tiny or not laid out yet.
    const double largeurVue = std::max(200, _defilement->viewport()->width() - 24);
    // The lower bound of 1 on the page width prevents a division by zero.
    const double affiche = largeurVue / std::max(1.0, taille.width()) * _zoom;
    const double ratio = devicePixelRatioF();
    _image = _rendu.rendre(_page - 1, std::min(affiche * ratio, 3.0 * ratio));
    _vuePage->setPixmap(QPixmap::fromImage(_image));
    _vuePage->resize((taille * affiche).toSize());
}

QSize LirePDF::taillePageAffichee() const { return _vuePage->size(); }

// Watches the viewport without consuming the event: it is passed on whether or not the page was
// drawn again.
bool LirePDF::eventFilter(QObject* o, QEvent* e)
{
    if (o == _defilement->viewport() && e->type() == QEvent::Resize && _rendu.estOuvert()) {
        // Only a change of width changes the page's scale.
        auto* r = static_cast<QResizeEvent*>(e);
        if (r->oldSize().width() != r->size().width()) rendre();
    }
    return QWidget::eventFilter(o, e);
}

void LirePDF::redessiner()
{
    const bool charge = !_chargement && !_echec;
    // Loading wins over failure, and the document page is what remains when neither flag is set.
    _corps->setCurrentIndex(_chargement ? pageChargement : _echec ? pageErreur : pageDocument);
    _erreur->setText(_texteErreur);
    _erreur->setVisible(!_texteErreur.isEmpty());
    _compteur->setVisible(charge);
    _compteur->setText(QStringLiteral("%1/%2").arg(_page).arg(_pages));
    _groupeZoom->setVisible(!_echec);
    _zoomArriere->setEnabled(_zoom > 1.0);
    _zoomAvant->setEnabled(_zoom < 5.0);
    _niveauZoom->setText(QString::number(std::lround(_zoom * 100)) + QLatin1Char('%'));
    // Sharing and printing work from the path, not from the opened document, so they stay enabled
    // while loading and stop only on failure.
    _partager->setEnabled(!_echec);
    _imprimer->setEnabled(!_echec);
    _basDePage->setVisible(charge && _pages != 0);
    // The progress is in thousandths: page 3 of 8 gives 375. An empty document gives 0 and skips
    // the division.
    _progres->setValue(_pages < 1 ? 0 : int(std::lround(1000.0 * _page / _pages)));
    _libellePage->setText(QStringLiteral("Page %1 / %2").arg(_page).arg(_pages));
    _premiere->setEnabled(_page >= 2);
    _precedente->setEnabled(_page >= 2);
    _suivante->setEnabled(_page < _pages);
    _derniere->setEnabled(_page < _pages);
}

void LirePDF::toast(const QString& texte) { BandeauMessage::afficher(this, texte, couleurs::neutre, 4000, false); }

// The widget may be destroyed while the print is awaited. The path is therefore copied for the
// builder, and after the wait the widget is reached only through the QPointer, which is null once
// it is gone.
QCoro::Task<> LirePDF::imprimer()
{
    QPointer<LirePDF> moi = this;
    const QString chemin = _chemin;
    // The file is read when the page is built, so the print is of the file as it is now.
    ConstructeurPdf lire = [chemin](FormatPdf) -> QCoro::Task<QByteArray> {
        QFile f(chemin);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("Fichier introuvable");
        co_return f.readAll();
    };
    const OptionsImpression options;   // A4, "Document"
    try {
        co_await ImpressionRoutee::layoutPdf(lire, UsageImpression::document, options);
    } catch (const std::exception& e) {
        if (moi) toast(QStringLiteral("Erreur d'impression : ") + QString::fromUtf8(e.what()));
    }
}

void LirePDF::partager()
{
    // The optional is filled only on failure, so a successful share shows nothing here.
    if (const auto erreur = partagerFichier(_chemin, QStringLiteral("Partager le document PDF")))
        toast(QStringLiteral("Erreur lors du partage : ") + *erreur);
}
}
