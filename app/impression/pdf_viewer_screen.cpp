/*
 * Shows a PDF through two cooperating widgets: a page view that opens and draws the file, and a
 * screen around it with the buttons, the counter and the error page. The screen sends page
 * requests to the view and learns the outcome through signals, from which it updates its own copy
 * of the page and count. A retry discards the view and builds another on the same path. Page
 * numbers count from 0 in both widgets, and 1 is added for display.
 */
#include "impression/pdf_viewer_screen.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "impression/impression_routee.h"
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

// ---- Page view --------------------------------------------------------------------------------

VuePagesPdf::VuePagesPdf(QString chemin, QWidget* parent) : QWidget(parent), _chemin(std::move(chemin))
{
    setObjectName(QStringLiteral("vuePagesPdf"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    _defilement = new QScrollArea(this);
    _defilement->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _defilement->setBackgroundRole(QPalette::Dark);
    _image = new QLabel(_defilement);
    _image->setObjectName(QStringLiteral("imagePage"));
    _image->setAccessibleName(QStringLiteral("Page du document"));
    // The label is not resized by the scroll area; rendre() sets its size after each drawing.
    _defilement->setWidget(_image);
    _defilement->viewport()->installEventFilter(this);
    l->addWidget(_defilement);
    // Reports come once the viewer is listening, as a native view would send them.
    QTimer::singleShot(0, this, &VuePagesPdf::ouvrir);
}

// creee goes out before the file is opened, so the screen holds its controller even if opening
// fails. A failure ends with erreur and neither rendue nor pageChangee.
void VuePagesPdf::ouvrir()
{
    emit creee(this);
    QString texte;
    if (!_rendu.ouvrir(_chemin, &texte)) {
        emit erreur(texte);
        return;
    }
    _page = 0;
    // If this first page cannot be drawn, erreurPage goes out before rendue and pageChangee. Those
    // two do not clear the failure in the screen, so the error page stays.
    rendre();
    emit rendue(_rendu.pages());
    emit pageChangee(_page, _rendu.pages());
}

void VuePagesPdf::allerPage(int page)
{
    if (!_rendu.estOuvert() || _rendu.pages() == 0) return;
    // Out-of-range numbers are brought back to the nearest page; with no pages the call has
    // already returned, since the bounds would be reversed.
    _page = std::clamp(page, 0, _rendu.pages() - 1);
    rendre();
    emit pageChangee(_page, _rendu.pages());
}

void VuePagesPdf::rendre()
{
    // A resize can arrive before ouvrir() has run, so a closed document must be accepted here.
    if (!_rendu.estOuvert()) return;
    const QSizeF taille = _rendu.taillePage(_page);
    const double largeur = std::max(200, _defilement->viewport()->width() - 24);
    const double ratio = devicePixelRatioF();
    // The cap applies before the device ratio: a viewport of 1214 pixels and a page 595 points
    // wide give 1190 / 595 = 2, and a ratio of 2 makes that 4 device pixels per point. Past 3 the
    // page stops growing and is narrower than the view.
    QImage image = _rendu.rendre(_page, std::min(largeur / std::max(1.0, taille.width()), 3.0) * ratio);
    if (image.isNull()) {
        // This signal carries a number counted from 1, ready for the message, unlike pageChangee.
        // The label keeps its previous picture.
        emit erreurPage(_page + 1, QStringLiteral("page illisible"));
        return;
    }
    // Tells Qt that the extra pixels are density, not size. The label is then sized in logical
    // pixels, here 2380 / 2 = 1190.
    image.setDevicePixelRatio(ratio);
    _image->setPixmap(QPixmap::fromImage(image));
    _image->resize(image.size() / ratio);
}

bool VuePagesPdf::eventFilter(QObject* o, QEvent* e)
{
    if (o == _defilement->viewport() && e->type() == QEvent::Resize) {
        auto* r = static_cast<QResizeEvent*>(e);
        // A change of height alone leaves the scale as it was, so nothing is drawn again.
        if (r->oldSize().width() != r->size().width()) rendre();
    }
    return QWidget::eventFilter(o, e);
}

// ---- Second viewer ----------------------------------------------------------------------------

PDFViewerScreen::PDFViewerScreen(const QFileInfo& fichier, QWidget* parent) : QWidget(parent), _chemin(fichier.filePath())
{
    setObjectName(QStringLiteral("PDFViewerScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    auto* barre = new BarreEcran(nomFichierPdf(_chemin), this);
    barre->ajouterRetour(this);
    barre->titre()->setTextFormat(Qt::PlainText);
    _compteur = new QLabel(barre);
    _compteur->setObjectName(QStringLiteral("compteurPages"));
    _compteur->setPalette(barre->palette());
    barre->ajouterAction(_compteur);
    _partager = bouton(QStringLiteral("Partager"), barre, QStringLiteral("boutonPartager"));
    _imprimer = bouton(QStringLiteral("Imprimer"), barre, QStringLiteral("boutonImprimer"));
    barre->ajouterAction(_partager);
    barre->ajouterAction(_imprimer);
    racine->addWidget(barre);

    _corps = new QStackedWidget(this);
    auto* pageVue = new QWidget(_corps);
    auto* lv = new QVBoxLayout(pageVue);
    lv->setContentsMargins(0, 0, 0, 0);
    _attente = new QProgressBar(pageVue);
    _attente->setObjectName(QStringLiteral("chargementPdf"));
    _attente->setAccessibleName(QStringLiteral("Chargement du PDF"));
    // The bar is a busy indicator: with both ends at 0 it shows activity without a percentage.
    _attente->setRange(0, 0);
    _attente->setTextVisible(false);
    lv->addWidget(_attente);
    // A container of its own lets nouvelleVue() swap the page view without disturbing the progress
    // bar above it.
    _conteneurVue = new QWidget(pageVue);
    auto* lc = new QVBoxLayout(_conteneurVue);
    lc->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(_conteneurVue, 1);
    _corps->addWidget(pageVue);

    QPushButton* reessayer = nullptr;
    auto* pageErreur = pageErreurPdf(QStringLiteral("Impossible d'ouvrir le document"), _corps, &_erreur, &reessayer);
    // The error page is added second, so it has index 1, the value redessiner() uses.
    _corps->addWidget(pageErreur);
    racine->addWidget(_corps, 1);

    const BarreBasPdf bas = barreBasPdf(this);
    _basDePage = bas.barre;
    _progres = bas.progres;
    _premiere = bas.premiere;
    _precedente = bas.precedente;
    _libellePage = bas.libellePage;
    _suivante = bas.suivante;
    _derniere = bas.derniere;
    racine->addWidget(_basDePage);

    connect(_premiere, &QPushButton::clicked, this, [this] { allerA(0); });
    connect(_precedente, &QPushButton::clicked, this, [this] { allerA(_page - 1); });
    connect(_suivante, &QPushButton::clicked, this, [this] { allerA(_page + 1); });
    connect(_derniere, &QPushButton::clicked, this, [this] { allerA(_pages - 1); });
    // The flags must be reset before nouvelleVue(), which ends by drawing the controls from them.
    // No signal handler clears _echec, so this is the way out of a failure.
    connect(reessayer, &QPushButton::clicked, this, [this] {
        _chargement = true;
        _echec = false;
        _texteErreur.clear();
        nouvelleVue();
    });
    connect(_imprimer, &QPushButton::clicked, this, [this] { imprimer(); });
    connect(_partager, &QPushButton::clicked, this, [this] {
        if (const auto e = partagerFichier(_chemin, QStringLiteral("Partager le document PDF")))
            toast(QStringLiteral("Erreur lors du partage : ") + *e);
    });
    // Called last because it ends in redessiner(), which needs the widgets created above.
    nouvelleVue();
}

void PDFViewerScreen::nouvelleVue()
{
    // A new generation: a fresh page view on the same file replaces the old one.
    ++_generation;
    // Until the new view emits creee, the page buttons do nothing; this also avoids calling a view
    // that is about to be deleted.
    _controleur = nullptr;
    // The search runs before the new view is created, so it finds only earlier ones. Their
    // deletion waits for the event loop.
    for (auto* ancienne : _conteneurVue->findChildren<VuePagesPdf*>(QString(), Qt::FindDirectChildrenOnly)) ancienne->deleteLater();
    auto* vue = new VuePagesPdf(_chemin, _conteneurVue);
    _conteneurVue->layout()->addWidget(vue);
    // Connecting after construction loses no signal, because the view opens its file from a
    // zero-delay timer, once control is back in the event loop.
    connect(vue, &VuePagesPdf::creee, this, [this](VuePagesPdf* c) { _controleur = c; });
    connect(vue, &VuePagesPdf::rendue, this, [this](int pages) {
        _chargement = false;
        _pages = std::max(0, pages);
        redessiner();
    });
    connect(vue, &VuePagesPdf::pageChangee, this, [this](int page, int pages) {
        _page = std::max(0, page);
        _pages = pages;
        redessiner();
    });
    connect(vue, &VuePagesPdf::erreur, this, [this](const QString& e) {
        _chargement = false;
        _echec = true;
        _texteErreur = e;
        redessiner();
    });
    // One unreadable page puts the whole screen in failure. A retry starts again at the first
    // page, as the new view resets its index.
    connect(vue, &VuePagesPdf::erreurPage, this, [this](int page, const QString& e) {
        _chargement = false;
        _echec = true;
        _texteErreur = QStringLiteral("Page %1 : %2").arg(page).arg(e);
        redessiner();
    });
    redessiner();
}

void PDFViewerScreen::allerA(int page)
{
    if (!_controleur || _pages == 0) return;
    // _page is not changed here; it follows when the view answers with pageChangee.
    _controleur->allerPage(std::clamp(page, 0, _pages - 1));
}

void PDFViewerScreen::redessiner()
{
    const bool charge = !_chargement && !_echec;
    // The view's page also serves while loading, with the busy bar above the container, so only a
    // failure switches to index 1.
    _corps->setCurrentIndex(_echec ? 1 : 0);
    _attente->setVisible(_chargement);
    _erreur->setText(_texteErreur);
    _compteur->setVisible(charge && _pages > 0);
    _compteur->setText(QStringLiteral("%1 / %2").arg(_page + 1).arg(_pages));
    _partager->setEnabled(!_echec);
    _imprimer->setEnabled(!_echec);
    _basDePage->setVisible(charge && _pages != 0);
    // In thousandths, with 1 added to the index: index 2 of 8 pages gives 375.
    _progres->setValue(_pages < 1 ? 0 : int(std::lround(1000.0 * (_page + 1) / _pages)));
    _libellePage->setText(QStringLiteral("%1 / %2").arg(_page + 1).arg(_pages));
    _premiere->setEnabled(_page >= 1);
    _precedente->setEnabled(_page >= 1);
    // The last index is _pages - 1; with no pages the comparison is 0 < -1, so the button is
    // disabled.
    _suivante->setEnabled(_page < _pages - 1);
    _derniere->setEnabled(_page < _pages - 1);
}

void PDFViewerScreen::toast(const QString& texte) { BandeauMessage::afficher(this, texte, couleurs::neutre, 4000, false); }

QCoro::Task<> PDFViewerScreen::imprimer()
{
    QPointer<PDFViewerScreen> moi = this;
    try {
        QFile f(_chemin);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("Fichier introuvable");
        // The bytes are read once, before the wait, so later changes to the file do not affect
        // this print, unlike in LirePDF, whose builder opens the file itself.
        const ConstructeurPdf constructeur = constructeurFixe(f.readAll());
        const OptionsImpression options;   // A4, "Document"
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::document, options);
    } catch (const std::exception& e) {
        // The screen may have been closed during the wait; the error then has nowhere to appear
        // and is dropped.
        if (moi) toast(QStringLiteral("Erreur lors de l'impression : ") + QString::fromUtf8(e.what()));
    }
}
}
