/*
 * Builds the cards and the frame of the hospital's list screens. A card turns a mouse drag into an
 * edit, delete or tap signal and leaves the action itself to the screen that listens. The frame
 * calls the derived screen's recharger whenever the search text changes; that screen is expected
 * to empty the column with viderCartes and fill it again with ajouterCarte. Both methods rely on a
 * stretch that stays the last item of the column. Two helpers complete it: a check of required
 * fields and the title bar of pushed screens.
 */
#include "hopital/registre_hopital.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/vue_web.h"
#include "hopital/hopital_commun.h"
#include "services/api_http.h"
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt::hopital {

CarteHopital::CarteHopital(const QString& titre, const QString& sousTitre, const QString& icone, const QColor& couleur, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("carteHopital"));
    setAccessibleName(titre);
    setAccessibleDescription(sousTitre);
    // The rule is tied to the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would draw the border around every label of the card as well.
    setStyleSheet(QStringLiteral("QFrame#carteHopital{background:palette(base);border:1px solid #E0E0E0;border-radius:10px;}"));
    // Created before the other children, the hint lies beneath them, so the icon and the texts
    // stay visible during a drag. It belongs to no layout; montrerFond gives it its size.
    _fond = new QLabel(this);
    _fond->setObjectName(QStringLiteral("fondGlissement"));
    _fond->hide();
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 8, 8, 8);
    auto* avatar = etiquetteIcone(icone, 28, couleur, this);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setProperty("couleur", couleur.name());
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    // A white icon stands on a dark disc, a coloured one on a light disc.
    avatar->setStyleSheet(couleur == QColor(Qt::white) ? QStringLiteral("background:#78909C;border-radius:20px;")
                                                        : QStringLiteral("background:#ECEFF1;border-radius:20px;"));
    h->addWidget(avatar);
    auto* textes = new QVBoxLayout;
    _titre = new QLabel(titre, this);
    _titre->setObjectName(QStringLiteral("titreCarte"));
    _titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:14px;"));
    _sousTitre = new QLabel(sousTitre, this);
    _sousTitre->setObjectName(QStringLiteral("sousTitreCarte"));
    _sousTitre->setWordWrap(true);
    textes->addWidget(_titre);
    textes->addWidget(_sousTitre);
    h->addLayout(textes, 1);
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("menuCarte"));
    _bouton = boutonOutil(this, QStringLiteral("boutonMenuCarte"), QStringLiteral("Actions de ") + titre, QStringLiteral("more_vert"));
    _bouton->setMenu(_menu);
    ouvrirMenuAuClic(_bouton);
    h->addWidget(_bouton);
}

void CarteHopital::mousePressEvent(QMouseEvent* e)
{
    // Only the left button starts a drag. An empty _depart means that no drag is running, and the
    // two handlers below then ignore the movement.
    if (e->button() == Qt::LeftButton) _depart = e->position().toPoint();
    QFrame::mousePressEvent(e);
}

void CarteHopital::mouseMoveEvent(QMouseEvent* e)
{
    // The raw distance is passed on, since montrerFond does its own right-to-left test. Flipping
    // the sign here too would cancel it and show the wrong hint.
    if (_depart) montrerFond(e->position().toPoint().x() - _depart->x());
    QFrame::mouseMoveEvent(e);
}

void CarteHopital::mouseReleaseEvent(QMouseEvent* e)
{
    if (_depart && e->button() == Qt::LeftButton) {
        int dx = e->position().toPoint().x() - _depart->x();
        // After this flip a positive distance means start edge to end edge in both reading
        // directions.
        if (layoutDirection() == Qt::RightToLeft) dx = -dx;
        // The drag is closed and the hint hidden before any signal leaves, so a slot that opens a
        // dialog or reloads the list finds the card at rest.
        _depart.reset();
        _fond->hide();
        // The limits are strict: 81 pixels edits, -81 deletes, 9 or less either way is a tap. From
        // 10 to 80 nothing is emitted, which lets the user give up a drag by moving back. Vertical
        // movement is not measured.
        if (dx > seuilGlissement) emit modifier();
        else if (dx < -seuilGlissement) emit supprimer();
        else if (std::abs(dx) < 10) emit touchee();
    }
    QFrame::mouseReleaseEvent(e);
}

// Shows which action the drag is heading for. The 10 pixel limit is the one that separates a tap
// from a drag on release, so a tap never flashes the hint. The hint appears well before the action
// is certain: at 30 pixels it shows, but releasing there does nothing.
void CarteHopital::montrerFond(int dx)
{
    if (std::abs(dx) < 10) {
        _fond->hide();
        return;
    }
    const bool edition = (layoutDirection() == Qt::RightToLeft) ? dx < 0 : dx > 0;
    _fond->setText(edition ? QStringLiteral("  ✎ Modifier") : QStringLiteral("Supprimer 🗑  "));
    _fond->setAlignment((edition ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    _fond->setStyleSheet(edition ? QStringLiteral("background:#2E7D32;color:white;border-radius:10px;")
                                 : QStringLiteral("background:#C62828;color:white;border-radius:10px;"));
    // Taken again on each move, because no layout resizes the hint when the card changes size.
    _fond->setGeometry(rect());
    _fond->show();
}

// popup returns at once, whereas exec would hold this handler until the menu closes.
void CarteHopital::contextMenuEvent(QContextMenuEvent* e) { _menu->popup(e->globalPos()); }

RegistreHopital::RegistreHopital(const QString& nom, const QString& indication, QWidget* parent) : QWidget(parent)
{
    // The object name is the screen's class, for tests; the register shows no title of its own,
    // so a screen reader hears its search field and list, never the class name.
    setObjectName(nom);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* barre = new QHBoxLayout;
    barre->setContentsMargins(8, 8, 8, 8);
    auto* retour = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retour, &QToolButton::clicked, this, [this] { allerAccueilSeul(this); });
    barre->addWidget(retour);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("recherche"));
    _recherche->setPlaceholderText(indication);
    _recherche->setAccessibleName(indication);
    effacementNomme(_recherche, QStringLiteral("Effacer la recherche"));
    // Runs on each change of the text, typed, cleared or set by code. Nothing in this constructor
    // calls recharger, which is still pure virtual at this point; the derived screen has to ask
    // for its first load itself.
    connect(_recherche, &QLineEdit::textChanged, this, [this] { recharger(); });
    barre->addWidget(_recherche, 1);
    auto* logo = new Logo(32, this);
    logo->setObjectName(QStringLiteral("logo"));
    barre->addWidget(logo);
    auto* menu = boutonOutil(this, QStringLiteral("menuRegistre"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    _menu = new QMenu(menu);
    menu->setMenu(_menu);
    ouvrirMenuAuClic(menu);
    barre->addWidget(menu);
    racine->addLayout(barre);
    _occupation = new QProgressBar(this);
    _occupation->setObjectName(QStringLiteral("envoiEnCours"));
    _occupation->setAccessibleName(QStringLiteral("Synchronisation en cours"));
    // Equal bounds of 0 make Qt show a moving busy bar instead of a percentage.
    _occupation->setRange(0, 0);
    _occupation->setMaximumHeight(4);
    _occupation->setTextVisible(false);
    _occupation->hide();
    racine->addWidget(_occupation);
    auto* defil = new QScrollArea(this);
    defil->setObjectName(QStringLiteral("defilement"));
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    _contenu = new QWidget(defil);
    _contenu->setObjectName(QStringLiteral("listeCartes"));
    _liste = new QVBoxLayout(_contenu);
    // The bottom margin of 80 clears the round button, which takes 56 pixels plus a gap of 20, so
    // the last card can be scrolled out from under it.
    _liste->setContentsMargins(12, 4, 12, 80);
    // This stretch must remain the last item: it pushes the cards to the top, and viderCartes and
    // ajouterCarte count on it.
    _liste->addStretch(1);
    defil->setWidget(_contenu);
    racine->addWidget(defil, 1);
    // Kept out of the layouts so that it can float over the list; resizeEvent places it.
    _ajouter = new QPushButton(QStringLiteral("+"), this);
    _ajouter->setObjectName(QStringLiteral("ajouter"));
    _ajouter->setAccessibleName(QStringLiteral("Ajouter"));
    _ajouter->setFixedSize(56, 56);
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#1565C0;color:white;border-radius:28px;font-size:26px;}"));
}

QList<CarteHopital*> RegistreHopital::cartes() const { return _contenu->findChildren<CarteHopital*>(); }
bool RegistreHopital::occupe() const { return envoiEnCours(); }

void RegistreHopital::viderCartes()
{
    // Stops at one item, the final stretch. deleteLater lets a card whose own signal led here
    // finish its mouse handler, and the widget is therefore still valid on the following line.
    // Removing the parent at once takes the card out of cartes() before it is really destroyed.
    // Deleting the layout item does not delete its widget.
    while (_liste->count() > 1) {
        QLayoutItem* it = _liste->takeAt(0);
        if (it->widget()) it->widget()->deleteLater();
        if (it->widget()) it->widget()->setParent(nullptr);
        delete it;
    }
}

void RegistreHopital::ajouterCarte(CarteHopital* carte)
{
    carte->setParent(_contenu);
    // Inserts just before the stretch: with two cards the count is 3, so the new one goes to index
    // 2, after both. Cards thus appear in the order they are added.
    _liste->insertWidget(_liste->count() - 1, carte);
}

void RegistreHopital::message(const QString& texte, const QColor& fond)
{
    // The default argument is an invalid colour, which selects the neutral one.
    BarreMessage::afficher(this, texte, fond.isValid() ? fond : BarreMessage::neutre());
}

QAction* RegistreHopital::entreeMenu(const QString& texte, const QString& nom)
{
    QAction* a = _menu->addAction(texte);
    a->setObjectName(nom);
    return a;
}

QAction* RegistreHopital::entreeEnvoiMessages(const QString& texte, const QString& categorie)
{
    QAction* a = entreeMenu(texte, QStringLiteral("envoyerMessage"));
    connect(a, &QAction::triggered, this, [this, categorie] {
        // The address is put together at the click, so it carries the sector, merchant and branch
        // in force then, not those of when the menu was built.
        const QString adresse = ApiHttp::urlServeur() + QStringLiteral("/zolt/mob/connexion_envoisms.php?secteur=") + pref(QStringLiteral("secteur"))
                                + QStringLiteral("&idm=") + idm() + QStringLiteral("&idsuc=") + idsuc() + QStringLiteral("&categorie=") + categorie;
        ouvrirVueWeb(this, adresse, GenreVueWeb::Simple);
    });
    return a;
}

void RegistreHopital::occupationChangee(bool occupe) { _occupation->setVisible(occupe); }

void RegistreHopital::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Keeps the button 20 pixels from the right and bottom edges: in a 400 by 700 screen it lands
    // at 324, 624. raise puts it back above the scroll area.
    _ajouter->move(width() - _ajouter->width() - 20, height() - _ajouter->height() - 20);
    _ajouter->raise();
}

// A text of spaces alone counts as empty. The check stops at the first such text, so one message
// appears however many are missing; an empty list passes.
bool champsRemplis(QWidget* ecran, const QStringList& textes)
{
    for (const auto& t : textes)
        if (t.trimmed().isEmpty()) {
            BarreMessage::afficher(ecran, QStringLiteral("Tous les champs sont requis!"), BarreMessage::rouge());
            return false;
        }
    return true;
}
}

namespace zolt::hopital {
// The widgets belong to ecran, but the returned layout has no parent yet: the caller must add it
// to the screen's own layout. Unlike the register's arrow, which goes to the home screen, this one
// pops a single screen, and does nothing when no navigator is found.
QHBoxLayout* barreDeuxLignes(QWidget* ecran, const QString& titre, const QString& sousTitre, const QString& nomSousTitre)
{
    auto* barre = new QHBoxLayout;
    auto* retour = boutonOutil(ecran, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    QObject::connect(retour, &QToolButton::clicked, ecran, [ecran] {
        if (auto* nav = navigateurDe(ecran)) nav->pop();
    });
    barre->addWidget(retour);
    auto* titres = new QVBoxLayout;
    auto* t = new QLabel(titre, ecran);
    t->setObjectName(QStringLiteral("titre"));
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    auto* st = new QLabel(sousTitre, ecran);
    st->setObjectName(nomSousTitre);
    st->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    titres->addWidget(t);
    titres->addWidget(st);
    barre->addLayout(titres, 1);
    barre->addWidget(new Logo(32, ecran));
    return barre;
}
}
