/*
 * Supplies the parts home screens are built from: the stored profile, start-up checks, the top bar
 * and its menu, the scrolling body, cards and the logo download. Menu entries are plain data:
 * remplirMenu turns the permitted ones into actions that hand back their value, entreePermise
 * finds the entry of a value under the same rules, and ouvrirEntree opens its screen through the
 * navigator. Cards are placed by GrilleCartes and get their keys and focus ring from
 * carteAuClavier. Callbacks that run later hold the home by a QPointer, since it may be closed
 * meanwhile.
 */
#include "ecrans_secteur/accueil_secteur.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/texte_affiche.h"
#include "components/theme_provider.h"
#include "comptes/email_verification_service.h"
#include "notifications/notification_bell.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/logo_telechargement.h"
#include "services/preferences_service.h"
#include "stock/stock_ecarts_screen.h"
#include "utilisateurs/succursale_switcher.h"
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt::accueil {

namespace {
QLabel* texte(const QString& t, QWidget* parent, const QString& nom, const QString& style)
{
    auto* l = new QLabel(t, parent);
    if (!nom.isEmpty()) l->setObjectName(nom);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}
}

// The letter case of the stored role does not matter: "Admin" and "ADMIN" both pass, an empty role
// does not.
bool Profil::admin() const { return role.toLower() == QLatin1String("admin"); }

Profil Profil::lire()
{
    auto& p = prefs();
    Profil u;
    // Each field from its preference.
    const std::pair<QString*, const char*> champs[] = {{&u.idm, "idm"},   {&u.idSuc, "idsuc"},           {&u.email, "email"},
                                                       {&u.nom, "nom"},   {&u.role, "role"},             {&u.entreprise, "entreprise"},
                                                       {&u.secteur, "secteur"}, {&u.nomSuccursale, "nomsuccursale"}};
    for (const auto& [champ, cle] : champs) *champ = p.texte(QString::fromLatin1(cle));
    // Only the exact text "oui" counts as online; any other value leaves the field false.
    u.enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    return u;
}

void demarrer(QWidget* accueil, const OptionsDemarrage& o)
{
    if (o.synchronisation) AutoSyncService::instance().kick();
    // Queued, so the checks run from the event loop once the caller has returned, and not in the
    // middle of building the home. The options are captured by copy because the caller's reference
    // may be gone by then.
    QMetaObject::invokeMethod(accueil, [o, moi = QPointer<QWidget>(accueil)] {
        if (!moi || (o.siAffiche && !ecranToujoursAffiche(moi))) return;
        if (o.verificationEmail) EmailVerificationService::check(moi);
        // The preference is read when the queued call runs, so it is the value of that moment that
        // decides.
        if (o.ecartsStock && !(o.ecartsEnLocalSeulement && prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui")))
            proposerEcartsStock(moi);
    }, Qt::QueuedConnection);
}

// Fills the bar from left to right: the title, which takes the spare width, then the branch
// switcher, the optional bell, the logo and the menu button. The home must have no layout yet, as
// one is installed on it here. The menu is returned empty; avantMenu, when given, runs each time
// it is about to show and can refill it.
BarreAccueil barre(QWidget* accueil, const OptionsBarre& o)
{
    BarreAccueil b;
    b.racine = new QVBoxLayout(accueil);
    b.racine->setContentsMargins(0, 0, 0, 0);
    b.racine->setSpacing(0);
    b.barre = new QFrame(accueil);
    b.barre->setObjectName(o.nom);
    // The "#name" selector keeps the background to the bar itself, where a bare rule would also
    // reach its children.
    b.barre->setStyleSheet(QStringLiteral("#%1{background:%2;}").arg(o.nom, o.fond) + o.styleEnfants);
    b.ligne = new QHBoxLayout(b.barre);
    b.ligne->setContentsMargins(o.marges);
    b.titre = texte(o.titre.texte, b.barre, o.titre.nom, o.titre.style);
    if (o.sousTitre.texte.isEmpty()) {
        b.ligne->addWidget(b.titre, 1);
    } else {
        auto* titres = new QVBoxLayout;
        titres->setSpacing(0);
        titres->addWidget(b.titre);
        titres->addWidget(texte(o.sousTitre.texte, b.barre, o.sousTitre.nom, o.sousTitre.style));
        b.ligne->addLayout(titres, 1);
    }
    // The switcher's callback outlives this call, so it takes copies instead of the options
    // reference. The home is tested after changee has run, because that call may have closed it.
    const std::function<void()> changee = o.succursaleChangee;
    const bool retour = o.retourAccueil;
    b.ligne->addWidget(new SuccursaleSwitcher(
        [changee, retour, moi = QPointer<QWidget>(accueil)](const QString&, const QString&) {
            if (changee) changee();
            if (retour && moi) allerAccueil(moi);
        },
        b.barre));
    if (o.cloche) b.ligne->addWidget(new NotificationBell(Qt::white, b.barre));
    b.logo = new Logo(o.tailleLogo, b.barre);
    b.ligne->addWidget(b.logo);
    auto* bouton = new QToolButton(b.barre);
    bouton->setObjectName(o.nomBoutonMenu);
    bouton->setAccessibleName(QStringLiteral("Menu"));
    bouton->setToolTip(QStringLiteral("Menu"));
    bouton->setAutoRaise(true);
    poserIcone(bouton, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(bouton);
    b.menu = new QMenu(bouton);
    if (!o.nomMenu.isEmpty()) b.menu->setObjectName(o.nomMenu);
    if (o.avantMenu) QObject::connect(b.menu, &QMenu::aboutToShow, accueil, o.avantMenu);
    bouton->setMenu(b.menu);
    ouvrirMenuAuClic(bouton);
    b.ligne->addWidget(bouton);
    b.racine->addWidget(b.barre);
    return b;
}

// Adds a scrolling body below what the root layout already holds, and returns the inner widget
// with its layout for the caller to fill. The body follows the pane's width up to largeurMax;
// beyond that it stays centred, with equal room on both sides.
Colonne colonne(QWidget* accueil, QVBoxLayout* racine, int largeurMax)
{
    auto* defil = new QScrollArea(accueil);
    // The controls of the body are the stops; the pane around them says nothing.
    defil->setFocusPolicy(Qt::NoFocus);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    defil->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* fond = new QWidget(defil);
    auto* centre = new QHBoxLayout(fond);
    Colonne c;
    c.corps = new QWidget(fond);
    c.corps->setMaximumWidth(largeurMax);
    centre->addWidget(c.corps);
    c.disposition = new QVBoxLayout(c.corps);
    c.disposition->setSpacing(12);
    defil->setWidget(fond);
    racine->addWidget(defil, 1);
    return c;
}

QPushButton* boutonTheme(QWidget* accueil, QVBoxLayout* racine, const QString& fond, int cote, const QMargins& marges)
{
    auto* b = new QPushButton(accueil);
    b->setObjectName(QStringLiteral("basculerTheme"));
    b->setToolTip(QStringLiteral("Basculer le mode sombre"));
    b->setAccessibleName(QStringLiteral("Basculer le mode sombre"));
    b->setFixedSize(cote, cote);
    // A radius of half the side makes the button a disc: a side of 48 gives 24px.
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border-radius:%2px;}").arg(fond).arg(cote / 2));
    // The icon shows the mode a click leads to, so the dark theme shows "light_mode". The click
    // handler switches the theme first and then calls this again, so that it reads the new state.
    const auto iconeTheme = [b] {
        poserIcone(b, ThemeProvider::instance().estSombre() ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), Qt::white);
    };
    iconeTheme();
    QObject::connect(b, &QPushButton::clicked, b, [iconeTheme] {
        ThemeProvider::instance().toggleTheme();
        iconeTheme();
    });
    rangeeBas(racine, b, marges);
    return b;
}

void rangeeBas(QVBoxLayout* racine, QWidget* bouton, const QMargins& marges)
{
    auto* bas = new QHBoxLayout;
    bas->setContentsMargins(marges);
    // The stretch takes the spare width and pushes the button to the right end.
    bas->addStretch(1);
    bas->addWidget(bouton);
    racine->addLayout(bas);
}

void remplirMenu(QMenu* menu, const QList<EntreeMenu>& entrees, bool admin, bool enLigne, const QString& valeurDeconnexion,
                 const std::function<void(const QString&)>& choisi)
{
    // Clearing deletes the actions the menu owns along with their connections, so a refill neither
    // doubles an entry nor calls choisi twice.
    menu->clear();
    for (const EntreeMenu& e : entrees) {
        // The rules add up: an entry marked both admin and local shows only to an administrator
        // who is not online. Separators go through the same test.
        if ((e.admin && !admin) || (e.local && enLigne)) continue;
        if (e.libelle == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        // A "&" of the text shows as itself, never as a shortcut mark.
        const QString texte = texteSansRaccourci(e.libelle);
        QAction* a = e.icone.isEmpty() ? menu->addAction(texte) : menu->addAction(icone(e.icone), texte);
        // The sign-out entry carries the name every home gives it.
        a->setObjectName(e.valeur == valeurDeconnexion ? QStringLiteral("Deconnexion") : e.valeur);
        // The action fires long after this loop, when the list behind e may no longer exist, so
        // the value is copied into the handler.
        const QString valeur = e.valeur;
        QObject::connect(a, &QAction::triggered, menu, [choisi, valeur] { choisi(valeur); });
    }
}

const QList<EntreeMenu>& entreesCommunes()
{
    // Built at the first call and kept for the whole run, so the returned reference stays valid.
    // The logo and sign-out entries carry no screen name: their value is what tells the caller
    // which action to take.
    static const QList<EntreeMenu> entrees{
        {.libelle = QStringLiteral("Succursales"), .valeur = QStringLiteral("Succursales"), .admin = true, .ecran = QStringLiteral("SuccursalPage")},
        {.libelle = QStringLiteral("Travailleurs"), .valeur = QStringLiteral("Travailleurs"), .admin = true, .ecran = QStringLiteral("GestionPersonnel")},
        {.libelle = QStringLiteral("Transactions Mobile Money"), .valeur = QStringLiteral("Transactions Mobile Money"), .admin = true,
         .ecran = QStringLiteral("TransactionMobileMoneyScreen")},
        {.libelle = QStringLiteral("Fichiers Sauvegardés"), .valeur = QStringLiteral("Fichiers Sauvegardés"), .ecran = QStringLiteral("MesFichiers")},
        {.libelle = QStringLiteral("Télécharger logo"), .valeur = QStringLiteral("Télécharger")},
        {.libelle = QStringLiteral("Annonces"), .valeur = QStringLiteral("Annonces"), .ecran = QStringLiteral("AnnoncesScreen")},
        {.libelle = QStringLiteral("Nous contacter"), .valeur = QStringLiteral("Contact"), .ecran = QStringLiteral("ContactPage")},
        {.libelle = QStringLiteral("Déconnexion"), .valeur = QStringLiteral("Déconnexion")},
    };
    return entrees;
}

// The list is taken by value, so the caller's own stays as it was. The home's entries come first,
// so in entreePermise they win over a common entry of the same value.
QList<EntreeMenu> avecEntreesCommunes(QList<EntreeMenu> propres) { return propres << entreesCommunes(); }

const QList<EntreeMenu>& entreesPied()
{
    // The sign-out value here is "logout", not the "Déconnexion" of entreesCommunes. The
    // valeurDeconnexion given to remplirMenu must match the list in use, or the action does not
    // get its shared object name.
    static const QList<EntreeMenu> entrees{
        {.libelle = QStringLiteral("-")},
        {.libelle = QStringLiteral("Profil"), .valeur = QStringLiteral("profil"), .ecran = QStringLiteral("ProfileScreen")},
        {.libelle = QStringLiteral("Télécharger le logo"), .valeur = QStringLiteral("logo")},
        {.libelle = QStringLiteral("Annonces"), .valeur = QStringLiteral("Annonces"), .ecran = QStringLiteral("AnnoncesScreen")},
        {.libelle = QStringLiteral("Fichiers Sauvegardés"), .valeur = QStringLiteral("Fichiers Sauvegardés"), .ecran = QStringLiteral("MesFichiers")},
        {.libelle = QStringLiteral("Nous contacter"), .valeur = QStringLiteral("Contact"), .ecran = QStringLiteral("ContactPage")},
        {.libelle = QStringLiteral("Déconnexion"), .valeur = QStringLiteral("logout")},
    };
    return entrees;
}

QList<EntreeMenu> avecEntreesPied(QList<EntreeMenu> propres) { return propres << entreesPied(); }

// The first entry with the value decides: if it is refused, the search ends with null even when a
// later one has the same value. The result points into the given list, so it must not be used once
// that list is changed or destroyed.
const EntreeMenu* entreePermise(const QList<EntreeMenu>& entrees, const QString& valeur, bool admin, bool enLigne)
{
    for (const EntreeMenu& e : entrees) {
        if (e.valeur != valeur || e.libelle == QLatin1String("-")) continue;
        if ((e.admin && !admin) || (e.local && enLigne)) return nullptr;
        return &e;
    }
    return nullptr;
}

// Returns the new screen only when it was pushed over the home. Null means either that no
// navigator was found, in which case no screen is created, or that the screen took the home's
// place, so null alone is no sign of failure.
QWidget* ouvrirEcran(QWidget* accueil, const QString& ecran, const QVariantMap& arguments, bool remplace)
{
    auto* nav = navigateurDe(accueil);
    if (!nav) return nullptr;
    QWidget* w = creerEcran(ecran, arguments);
    if (remplace) {
        nav->replaceScreen(accueil, w);
        return nullptr;
    }
    nav->push(w);
    return w;
}

QWidget* ouvrirEntree(QWidget* accueil, const EntreeMenu& e) { return ouvrirEcran(accueil, e.ecran, e.arguments, e.remplace); }

QStringList textesMenu(const QMenu* menu, bool separateurs)
{
    QStringList l;
    for (QAction* a : menu->actions()) {
        // As the menu shows them: a doubled "&" shows one.
        if (!a->isSeparator()) l << QString(a->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        else if (separateurs) l << QStringLiteral("-");
    }
    return l;
}

void placerCartes(QGridLayout* grille, const QList<QWidget*>& cartes, int colonnes, bool etirer)
{
    // Removal takes the cards out of the layout only; they remain children of their widget.
    // Without it, a card placed again would be held by two cells.
    for (QWidget* c : cartes) grille->removeWidget(c);
    // Cards fill row after row: with 3 columns, the card of index 4 goes to row 1, column 1. The
    // column count must be at least 1.
    for (int i = 0; i < cartes.size(); ++i) grille->addWidget(cartes.at(i), i / colonnes, i % colonnes);
    // Columns no longer used go back to a stretch of 0; otherwise, after a change from 4 columns
    // to 2, the two empty ones would still take half the width.
    if (etirer)
        for (int c = 0; c < 4; ++c) grille->setColumnStretch(c, c < colonnes ? 1 : 0);
}

void GrilleCartes::placer(int largeur)
{
    const int n = colonnesPour(largeur);
    if (hauteur) {
        // The width left for one card: 1000 less a retrait of 40 and two gaps of 20 leaves 920, so
        // 306 for each of 3 columns.
        const int colonne = (largeur - retrait - grille->horizontalSpacing() * (n - 1)) / n;
        const int h = hauteur(colonne, n);
        for (QWidget* c : std::as_const(cartes)) c->setFixedHeight(h);
    }
    // Heights are set at each call, since they depend on the width, but the cards are placed again
    // only when the number of columns changes or the grid does not hold them all yet, as on the
    // first call.
    if (n == colonnes && grille->count() >= cartes.size()) return;
    colonnes = n;
    placerCartes(grille, cartes, n, etirer);
}

namespace {
// The focus ring over a card: drawn by a child laid over it, so that every card, framed by a
// style sheet or painted by hand, shows its focus the same way; clicks go through it.
class AnneauFocus : public QWidget {
public:
    explicit AnneauFocus(QWidget* carte) : QWidget(carte)
    {
        // The ring covers the whole card, so without this it would take the clicks meant for the
        // card.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        // Dark blue outside, white inside: seen on a white card as on a coloured one.
        p.setPen(QPen(QColor(0x0D, 0x47, 0xA1), 3));
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 12, 12);
        p.setPen(QPen(Qt::white, 2));
        // With an inset of 4, the 2 px pen covers 3 to 5 from the edge, right against the blue
        // one, which covers 0 to 3.
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 10, 10);
    }
};

// The keys and the focus of a card.
class ClavierCarte : public QObject {
public:
    // The card is the parent of both this object and the ring, so they are destroyed with it. An
    // empty ouvrir is allowed: a button card is then clicked, and any other card keeps its keys.
    ClavierCarte(QWidget* carte, std::function<void()> ouvrir) : QObject(carte), _carte(carte), _ouvrir(std::move(ouvrir)), _anneau(new AnneauFocus(carte))
    {
        carte->installEventFilter(this);
    }

protected:
    // Answering true keeps the event from the card. That happens only for the keys handled here;
    // focus and resize events are watched and passed on.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != _carte) return false;
        switch (e->type()) {
        case QEvent::KeyPress: {
            const auto* k = static_cast<QKeyEvent*>(e);
            const bool touche = k->key() == Qt::Key_Space || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Select;
            // The keypad flag is masked out so that Enter on the numeric pad counts, while
            // Ctrl+Enter or Shift+Space go on to the card.
            if (!touche || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
            auto* bouton = qobject_cast<QAbstractButton*>(_carte);
            // A card that handles its keys itself, or opens nothing, keeps them.
            if (!_ouvrir && !bouton) return false;
            // A key held down opens the card once: its repeats are swallowed without a second
            // call.
            if (k->isAutoRepeat()) return true;
            if (_ouvrir) _ouvrir();
            else bouton->click();
            return true;
        }
        // A button card clicks on the release of Space: the press above has opened it already.
        case QEvent::KeyRelease: {
            const auto* k = static_cast<QKeyEvent*>(e);
            return (_ouvrir || qobject_cast<QAbstractButton*>(_carte)) && (k->key() == Qt::Key_Space || k->key() == Qt::Key_Select);
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
            // No layout manages the ring, so it takes the card's size here. It is raised as well,
            // because children added to the card after it would otherwise cover it.
            _anneau->setGeometry(_carte->rect());
            _anneau->setVisible(_carte->hasFocus());
            if (_anneau->isVisible()) _anneau->raise();
            return false;
        default: return false;
        }
    }

private:
    QWidget* _carte;
    std::function<void()> _ouvrir;
    AnneauFocus* _anneau;
};
}

// Makes the card a Tab stop that opens by keyboard. Its inner panes are searched at this moment,
// so call it once the card is filled: a pane added later keeps its own focus policy.
void carteAuClavier(QWidget* carte, std::function<void()> ouvrir)
{
    carte->setFocusPolicy(Qt::StrongFocus);
    // Panes inside the card (a list of figures per currency) are no Tab stop of their own.
    for (QWidget* w : carte->findChildren<QWidget*>())
        if (qobject_cast<QAbstractScrollArea*>(w)) w->setFocusPolicy(Qt::NoFocus);
    new ClavierCarte(carte, std::move(ouvrir));
}

// Joins the texts that are not blank with single spaces: " Ventes ", "" and "12" give "Ventes 12".
// It can be called at each refresh, as the name and the text are set only when they differ.
void nommerCarte(QWidget* carte, const QStringList& textes)
{
    QStringList l;
    // Each text as shown: the no-break spaces of an amount stay (a reader keeps its digits together).
    for (const QString& t : textes)
        if (const QString s = t.trimmed(); !s.isEmpty()) l << s;
    const QString nom = l.join(QLatin1Char(' '));
    if (carte->accessibleName() != nom) carte->setAccessibleName(nom);
    // A button card that has a text holds all it shows in it, as its name does: the title alone
    // would be what tools that read the text find.
    if (auto* b = qobject_cast<QAbstractButton*>(carte); b && !b->text().isEmpty() && b->text() != nom) b->setText(nom);
}

// Draws the card's background and border and returns the rectangle used, for the caller to paint
// its content in. The painter keeps the pen, brush and antialiasing set here.
QRectF cadreCarte(QPainter& p, const QAbstractButton* carte, const QColor& couleur, qreal rayon)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the outer half of the 2 px focus border, which the widget's
    // edge would cut off.
    const QRectF r = QRectF(carte->rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(carte->hasFocus() ? couleur : QColor(0xE0, 0xE0, 0xE0), carte->hasFocus() ? 2 : 1));
    p.setBrush(carte->isDown() ? carte->palette().alternateBase() : carte->palette().base());
    p.drawRoundedRect(r, rayon, rayon);
    return r;
}

// Adds a currency at the left and its amount at the right. With nomLigne the pair gets a widget of
// its own, which is returned; without it, it is a bare layout and the answer is null.
QWidget* ligneDevise(QVBoxLayout* lignes, QWidget* parent, const QString& devise, const QString& montant, const OptionsLigneDevise& o)
{
    QWidget* ligne = nullptr;
    QHBoxLayout* h = nullptr;
    if (o.nomLigne.isEmpty()) {
        h = new QHBoxLayout;
    } else {
        ligne = new QWidget(parent);
        ligne->setObjectName(o.nomLigne);
        h = new QHBoxLayout(ligne);
        h->setContentsMargins(o.marges);
        // From here on the labels are created inside the row's widget, not directly in the parent
        // given.
        parent = ligne;
    }
    h->addWidget(texte(devise, parent, o.nomDevise, o.styleDevise));
    h->addStretch(1);
    h->addWidget(texte(montant, parent, o.nomMontant, o.styleMontant));
    if (!ligne) {
        lignes->addLayout(h);
        return nullptr;
    }
    lignes->addWidget(ligne);
    // Shown now, not on the layout's later turn: a reading of the home finds it at once.
    ligne->show();
    return ligne;
}

// The options are taken by value so that the coroutine owns them: a reference could be dead once
// the download resumes. The home is checked again after the wait, before it is used.
QCoro::Task<> rafraichirLogo(QWidget* accueil, OptionsLogo o)
{
    QPointer<QWidget> moi(accueil);
    const QString adresse = prefs().texte(QStringLiteral("logo"));
    if (adresse.trimmed().isEmpty()) {
        if (!o.sansAdresse.isEmpty()) BarreMessage::afficher(accueil, o.sansAdresse, BarreMessage::neutre(), 4000);
        co_return;
    }
    if (o.travaux) ++*o.travaux;
    QString erreur;
    bool ecrit = false;
    try {
        // An empty answer is neither a success nor an error: ecrit stays false and no message is
        // shown.
        ecrit = !(co_await telechargerLogo(o.dossier, adresse, o.delai)).isEmpty();
    } catch (const ErreurLogo& e) {
        erreur = e.message();
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    // Logged before the home is checked, so a failure leaves a trace even when the screen has been
    // closed meanwhile.
    if (!erreur.isEmpty()) journal(o.journal + erreur);
    if (!moi) co_return;
    // The count belongs to the home, alive as long as it is.
    if (o.travaux) --*o.travaux;
    if (o.siAffiche && !ecranToujoursAffiche(moi)) co_return;
    if (!erreur.isEmpty()) {
        // With an empty o.erreur the failure is not shown on screen and stays in the log only.
        if (!o.erreur.isEmpty()) BarreMessage::afficher(moi, o.erreur + erreur, BarreMessage::rouge(), 4000);
    } else if (ecrit) {
        BarreMessage::afficher(moi, QStringLiteral("Logo mis à jour avec succès"), BarreMessage::vert(), 4000);
    }
}
}
