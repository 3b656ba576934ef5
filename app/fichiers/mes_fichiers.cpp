/*
 * Shows the PDF files of one folder as a searchable list of cards, each of which opens, shares or
 * deletes its file. A load reads the folder in the background and fills _tous, the search narrows
 * that to _affiches, and afficher turns the shared state into one of four pages: waiting, error,
 * nothing found, or the list. The list itself holds light rows, and garnirVisibles puts a card on
 * those in view after a display, a scroll or a resize. A confirmed deletion ends with a new load,
 * so the list comes from the folder again.
 */
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "fichiers/ecrans_fichiers.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "services/travail_en_fond.h"
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QScrollBar>
#include <QTimer>
#include <memory>
#include <functional>

namespace zolt {
namespace {

const QColor bleuMarque(0x00, 0x20, 0x60);

// The values are page indexes of _pages, so they must keep the order in which the constructor adds
// the pages: waiting 0, error 1, empty 2, list 3.
enum VueFichiers { vueAttente, vueErreur, vueVide, vueListe };

// A one-line text cut with an ellipsis at the width it is given.
class TexteCoupe : public QLabel {
public:
    using QLabel::QLabel;
    // However long the name, the card keeps to the list's width: the text is cut instead.
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }
    // The small preferred width keeps a long name from widening the layout. The real width comes
    // from the stretch the card gives its text column.
    QSize sizeHint() const override { return {20, QLabel::sizeHint().height()}; }

protected:
    // Replaces QLabel's own drawing. The cut is worked out at each paint from the current width,
    // so text() keeps the whole name and a wider card shows more of it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

// A card that runs its action when pressed anywhere outside its buttons.
class CarteFichier : public QFrame {
public:
    CarteFichier(std::function<void()> action, QWidget* parent) : QFrame(parent), _action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The action runs on release and only if the pointer is still inside, so dragging off the
        // card cancels the press. The card's buttons accept their own mouse events, so pressing
        // one does not also open the file.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) _action();
    }

private:
    std::function<void()> _action;
};

// An icon button of a card, named for screen readers and by its tip.
QToolButton* boutonCarte(const QString& nom, const QString& texte, const QString& icon, const QColor& couleur, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    b->setToolTip(texte);
    poserIcone(b, icon, couleur);
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(40, 40);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}}

MesFichiers::MesFichiers(QWidget* parent) : EcranModule(QStringLiteral("MesFichiers"), QStringLiteral("Fichiers Sauvegardés"), parent)
{
    if (auto* barre = findChild<QFrame*>(QStringLiteral("barreModule")))
        barre->setStyleSheet(QStringLiteral("QFrame#barreModule{background:#002060;} QLabel{color:white;} QToolButton{color:white;border:none;}"));
    auto* logo = new Logo(36);
    logo->setObjectName(QStringLiteral("logoProduit"));
    logo->setAccessibleName(QStringLiteral("ZOLT"));
    ajouterAction(logo);

    auto* contenu = new QWidget(this);
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    _recherche = new QLineEdit(contenu);
    _recherche->setObjectName(QStringLiteral("rechercheFichier"));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un fichier"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un fichier..."));
    actionChamp(_recherche, icone(QStringLiteral("search"), bleuMarque), BordChamp::Debut, QStringLiteral("Rechercher"));
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    _recherche->setMinimumHeight(40);
    l->addWidget(_recherche);

    _pages = new QStackedWidget(contenu);
    auto* attente = new QWidget(_pages);
    auto* la = new QVBoxLayout(attente);
    auto* roue = new QProgressBar(attente);
    roue->setObjectName(QStringLiteral("attenteFichiers"));
    roue->setAccessibleName(QStringLiteral("Chargement"));
    // An empty range, 0 to 0, makes the bar a moving busy sign with no percentage.
    roue->setRange(0, 0);
    roue->setTextVisible(false);
    roue->setFixedWidth(160);
    la->addWidget(roue, 0, Qt::AlignCenter);
    _pages->addWidget(attente);
    // Each call also adds its label as the next page, so the order of the calls fixes the page
    // numbers listed in VueFichiers.
    const auto texteCentre = [this](const QString& nom) {
        auto* t = new QLabel(_pages);
        t->setObjectName(nom);
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true);
        // These labels show error texts and what the user typed, so markup characters in them must
        // appear as they are.
        t->setTextFormat(Qt::PlainText);
        _pages->addWidget(t);
        return t;
    };
    _texteErreur = texteCentre(QStringLiteral("erreurFichiers"));
    _texteVide = texteCentre(QStringLiteral("aucunFichier"));
    _liste = new QListWidget(_pages);
    _liste->setObjectName(QStringLiteral("listeFichiers"));
    _liste->setAccessibleName(QStringLiteral("Fichiers sauvegardés"));
    _liste->setFrameShape(QFrame::NoFrame);
    _liste->setSelectionMode(QAbstractItemView::NoSelection);
    _liste->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _liste->setSpacing(4);
    _liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _liste->setResizeMode(QListView::Adjust);
    _pages->addWidget(_liste);
    connect(_liste->verticalScrollBar(), &QScrollBar::valueChanged, this, &MesFichiers::garnirVisibles);
    // Scrolling is caught by the signal above, but a taller window uncovers rows without moving
    // the scroll bar, hence this watch on the viewport's resizes.
    _liste->viewport()->installEventFilter(this);
    l->addWidget(_pages, 1);
    corps()->insertWidget(0, contenu, 1);

    connect(_recherche, &QLineEdit::textChanged, this, &MesFichiers::_filterFiles);
    // Must come last: the coroutine runs at once up to its first wait, and on the way afficher
    // already uses _pages.
    _refreshFiles();
}

QCoro::Task<> MesFichiers::_refreshFiles()
{
    QPointer<MesFichiers> moi(this);
    // Only the last load asked for is shown: an older one that ends later is dropped.
    const quint64 numero = ++_chargements;
    _chargement = true;
    afficher();
    // The path is read before the background job starts and captured by copy, so the job touches
    // nothing of this screen.
    const QString dossier = Dossiers::norvanta();
    // The task is named: g++ 12 may destroy a temporary of a co_await expression twice.
    auto lecture = calculerEnFond([dossier] { return listerFichiersPdf(dossier); });
    ListeFichiers r = co_await std::move(lecture);
    // The screen may have been destroyed during the wait, so moi is tested before any member is
    // read. If loads 1 and 2 were both started, _chargements is 2: load 1 stops here and leaves
    // _chargement true until load 2 ends.
    if (!moi || numero != _chargements) co_return;
    _chargement = false;
    _erreur = r.erreur;
    // A load shows every file whatever the search holds; the next keystroke filters again.
    _tous = std::move(r.entrees);
    _affiches = _tous;
    afficher();
}

void MesFichiers::_filterFiles()
{
    // While a load runs, or after one failed, typing leaves the waiting or error page in place.
    if (_chargement || !_erreur.isEmpty()) return;
    _affiches = filtrerFichiers(_tous, _recherche->text());
    afficher();
}

void MesFichiers::afficher()
{
    // Loading is tested before the error, so a reload after a failure shows the waiting page
    // although _erreur still holds the old text.
    if (_chargement) {
        _pages->setCurrentIndex(vueAttente);
        return;
    }
    if (!_erreur.isEmpty()) {
        _texteErreur->setText(QStringLiteral("Erreur: ") + _erreur);
        _pages->setCurrentIndex(vueErreur);
        return;
    }
    // Clearing the rows also discards the cards set on them. It can move the scroll bar and so
    // call garnirVisibles, which returns at once on an empty list.
    _liste->clear();
    if (_affiches.isEmpty()) {
        const QString cherche = _recherche->text();
        _texteVide->setText(cherche.isEmpty() ? QStringLiteral("Aucun fichier PDF trouvé")
                                              : QStringLiteral("Aucun résultat pour \"%1\"").arg(cherche));
        _pages->setCurrentIndex(vueVide);
        return;
    }
    // Rows are plain items of one height; a card is built only for a row that comes into view,
    // so thousands of files cost no thousands of widgets at each keystroke.
    if (_hauteurCarte == 0) {
        // One throwaway card is measured the first time and its height is kept for all later
        // lists. _affiches is known not to be empty here, so first() is valid.
        std::unique_ptr<QWidget> modele(carte(_affiches.first()));
        _hauteurCarte = modele->sizeHint().height();
    }
    _liste->setUpdatesEnabled(false);
    for (const EntreeFichier& e : std::as_const(_affiches)) {
        // An item made with the list as parent appends itself, so row i stands for
        // _affiches.at(i). garnirVisibles relies on this match.
        auto* item = new QListWidgetItem(_liste);
        item->setData(Qt::UserRole, e.chemin);
        item->setText(e.nom());
        // The width of 0 asks for nothing: the row takes the width of the list, and the height is
        // what makes the scroll range right before any card exists.
        item->setSizeHint(QSize(0, _hauteurCarte));
    }
    _liste->setUpdatesEnabled(true);
    _pages->setCurrentIndex(vueListe);
    garnirVisibles();
}

void MesFichiers::garnirVisibles()
{
    if (_liste->count() == 0) return;
    const QRect vue = _liste->viewport()->rect();
    // Rows are spaced by 4 pixels, so the probe is set 4 pixels in from the corner to meet a row
    // and not the gap above it. If no row is found there, filling starts at row 0.
    const QModelIndex haut = _liste->indexAt(vue.topLeft() + QPoint(4, 4));
    int premier = haut.isValid() ? haut.row() : 0;
    // The 2 extra rows cover those partly visible at the top and bottom. With a view 400 high and
    // cards of 70, 400 / 70 gives 5, so parPage is 7; from row 0 of a 6-row list, dernier is
    // min(7, 5) = 5.
    const int parPage = vue.height() / std::max(1, _hauteurCarte) + 2;
    const int dernier = std::min<int>(premier + parPage, std::min<int>(_liste->count(), _affiches.size()) - 1);
    for (int i = premier; i <= dernier; ++i) {
        QListWidgetItem* item = _liste->item(i);
        // A row that already has its card keeps it, so scrolling back builds nothing twice. The
        // list takes ownership of the card.
        if (!_liste->itemWidget(item)) _liste->setItemWidget(item, carte(_affiches.at(i)));
    }
}

bool MesFichiers::eventFilter(QObject* o, QEvent* e)
{
    // The filter sees the event before the viewport has handled it, so the filling waits for the
    // next turn of the event loop, when the rows are laid out. Passing this as context drops the
    // call if the screen is destroyed first.
    if (o == _liste->viewport() && e->type() == QEvent::Resize) QTimer::singleShot(0, this, &MesFichiers::garnirVisibles);
    return EcranModule::eventFilter(o, e);
}

// Returns a card without a parent: the caller owns it, either to measure and delete it or to give
// it to the list. The actions hold their own copy of the entry, so they stay valid when _affiches
// is replaced.
QWidget* MesFichiers::carte(const EntreeFichier& e)
{
    auto* c = new CarteFichier([this, e] { ouvrir(e); }, nullptr);
    c->setObjectName(QStringLiteral("carteFichier"));
    c->setAccessibleName(e.nom());
    c->setStyleSheet(QStringLiteral("QFrame#carteFichier{background:palette(base);border:1px solid #D6DCE8;border-radius:8px;}"));
    auto* h = new QHBoxLayout(c);
    h->setContentsMargins(12, 8, 8, 8);
    h->setSpacing(12);
    auto* ic = etiquetteIcone(QStringLiteral("picture_as_pdf"), 36, bleuMarque, c);
    ic->setObjectName(QStringLiteral("iconePdf"));
    h->addWidget(ic);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto* nom = new TexteCoupe(e.nom(), c);
    nom->setObjectName(QStringLiteral("nomFichier"));
    QFont f = nom->font();
    f.setBold(true);
    nom->setFont(f);
    nom->setToolTip(e.nom());
    textes->addWidget(nom);
    auto* date = new QLabel(e.modification.toString(QStringLiteral("dd/MM/yyyy HH:mm")), c);
    date->setObjectName(QStringLiteral("dateFichier"));
    textes->addWidget(date);
    auto* taille = new QLabel(tailleEnKo(e.taille), c);
    taille->setObjectName(QStringLiteral("tailleFichier"));
    textes->addWidget(taille);
    h->addLayout(textes, 1);
    auto* partager = boutonCarte(QStringLiteral("boutonPartager"), QStringLiteral("Partager"), QStringLiteral("share"), QColor(0x15, 0x65, 0xC0), c);
    // The card's buttons say the file they act on.
    partager->setAccessibleName(QStringLiteral("Partager ") + e.nom());
    connect(partager, &QToolButton::clicked, this, [this, e] { _shareFile(e); });
    h->addWidget(partager);
    auto* supprimer = boutonCarte(QStringLiteral("boutonSupprimer"), QStringLiteral("Supprimer"), QStringLiteral("delete"), QColor(0xD3, 0x2F, 0x2F), c);
    supprimer->setAccessibleName(QStringLiteral("Supprimer ") + e.nom());
    connect(supprimer, &QToolButton::clicked, this, [this, e] { _confirmDelete(e); });
    h->addWidget(supprimer);
    return c;
}

void MesFichiers::ouvrir(const EntreeFichier& e)
{
    if (auto* nav = navigateurDe(this)) nav->push(new LirePDF(e.chemin));
}

void MesFichiers::_shareFile(const EntreeFichier& e)
{
    // A returned value means failure and carries its text; without one, nothing is displayed here.
    if (const auto erreur = partagerFichier(e.chemin, QStringLiteral("Partage du fichier ") + e.nom()))
        BarreMessage::afficher(this, QStringLiteral("Erreur lors du partage: ") + *erreur);
}

// The entry is taken by value because the coroutine outlives the click: a reload during the
// question can destroy the card whose button held the original.
QCoro::Task<> MesFichiers::_confirmDelete(EntreeFichier e)
{
    QPointer<MesFichiers> moi(this);
    auto* q = new QMessageBox(QMessageBox::Question, QStringLiteral("Confirmation"),
                              QStringLiteral("Voulez-vous vraiment supprimer \"%1\" ?").arg(e.nom()), QMessageBox::NoButton, this);
    q->setObjectName(QStringLiteral("confirmationSuppression"));
    q->setTextFormat(Qt::PlainText);
    q->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("boutonAnnuler"));
    auto* oui = q->addButton(QStringLiteral("Supprimer"), QMessageBox::AcceptRole);
    oui->setObjectName(QStringLiteral("boutonConfirmerSuppression"));
    oui->setStyleSheet(QStringLiteral("color:#D32F2F;font-weight:bold;"));
    co_await executerDialogue(q);
    // The dialog is a child of the screen and is destroyed with it, so neither q nor oui may be
    // touched before this test.
    if (!moi) co_return;
    // Closing the dialog by any other way than this button, Escape included, counts as a refusal.
    const bool confirme = q->clickedButton() == oui;
    q->deleteLater();
    if (!confirme) co_return;
    // A file that cannot be removed leaves the list as it is, without a word.
    if (!QFile::remove(e.chemin)) co_return;
    BarreMessage::afficher(this, QStringLiteral("Fichier \"%1\" supprimé").arg(e.nom()));
    // Nothing of the screen is used after this wait, so moi needs no second test.
    co_await _refreshFiles();
}
}
