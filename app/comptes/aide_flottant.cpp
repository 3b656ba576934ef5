/*
 * Draws a round help button that stays in the bottom right corner of its parent, and builds the
 * sheet it opens. A click on AideFab calls showAideSheet, which fills a FeuilleBas with three tabs
 * (about, parents, tools), opens it and waits for it to close. The buttons built here close the
 * sheet first and then act, by opening a link, switching the theme or pushing a screen. Their
 * handlers hold the sheet and the screen by QPointer, because either may be gone when the click
 * comes. Links and the version number go through Canaux, and tool screens come from the screen
 * registry.
 */
#include "comptes/aide_flottant.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecole/parent_onglet.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "services/preferences_service.h"
#include "services/reglages_installation.h"
#include <QCborMap>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <array>

namespace zolt {

namespace {
// Kept as text because it serves both inside style sheets and as the source of a QColor.
const QString bleuMarque = QStringLiteral("#002060");

// Chips that wrap onto as many lines as they need.
class Rangement : public QLayout {
public:
    explicit Rangement(QWidget* parent, int ecart) : QLayout(parent), _ecart(ecart) {}
    // A QLayout subclass has to delete its own items. The loop ends when takeAt(0) returns null on
    // the empty list; the chips themselves belong to the parent widget.
    ~Rangement() override
    {
        while (auto* i = takeAt(0)) delete i;
    }
    void addItem(QLayoutItem* i) override { _items.append(i); }
    int count() const override { return int(_items.size()); }
    // QList::value gives null for an index out of range, which is how Qt's walks over a layout
    // know where to stop.
    QLayoutItem* itemAt(int i) const override { return _items.value(i); }
    // QList::takeAt requires a valid index, so the range is tested here and null is returned
    // outside it, as QLayout expects.
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < _items.size() ? _items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the placement: the height is measured for the width w and no chip moves.
    // Sharing disposer with setGeometry keeps the announced height equal to the one really used.
    int heightForWidth(int w) const override { return disposer(QRect(0, 0, w, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        QSize s;
        // The width and the height are maximised separately: chips of 80x24 and 120x22 give
        // 120x24. This is the room for the largest chip, not for all of them; the wrapped height
        // comes from heightForWidth.
        for (auto* i : _items) s = s.expandedTo(i->minimumSize());
        return s + QSize(2 * contentsMargins().left(), 2 * contentsMargins().top());
    }
    void setGeometry(const QRect& r) override
    {
        // The base class records the rectangle, which geometry() returns; the chips are placed
        // only by the call after it.
        QLayout::setGeometry(r);
        disposer(r, true);
    }

private:
    // Places the chips from left to right and returns the height used, moving them only if
    // appliquer is true. Example with a rectangle 230 wide at 0,0, a left margin of 30 and a gap
    // of 6: chips of 100, 80 and 60 by 24 start at x = 30 and 136, then 222 + 60 passes the right
    // edge 229, so the third goes to x = 30, y = 30. The result is 30 + 24 = 54.
    int disposer(const QRect& r, bool appliquer) const
    {
        const QRect zone = r.adjusted(contentsMargins().left(), contentsMargins().top(), -contentsMargins().right(), 0);
        int x = zone.x(), y = zone.y(), hauteurLigne = 0;
        for (auto* i : _items) {
            const QSize s = i->sizeHint();
            // hauteurLigne is 0 only while the line has no chip. A chip wider than the whole zone
            // is therefore placed on its line and does not leave an empty one above it.
            if (x + s.width() > zone.right() && hauteurLigne > 0) {
                x = zone.x();
                y += hauteurLigne + _ecart;
                hauteurLigne = 0;
            }
            if (appliquer) i->setGeometry(QRect(QPoint(x, y), s));
            x += s.width() + _ecart;
            // The tallest chip sets the step to the next line, so chips of different heights do
            // not overlap.
            hauteurLigne = qMax(hauteurLigne, s.height());
        }
        // The rectangle's own top is taken off: the caller wants a height, not a position. With no
        // chip this is just the top margin.
        return y + hauteurLigne - r.y();
    }
    QList<QLayoutItem*> _items;
    int _ecart;
};

// Hands the link to the platform through the channel and returns whether it accepted. The address
// goes fully encoded, so the space of a mail subject travels as %20.
bool ouvrirLien(const QUrl& url)
{
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::liens), QStringLiteral("ouvrir"),
                                                      QCborMap{{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
    return r.ok;
}

void _openEmail()
{
    // The subject is added as a query item, so that QUrl does the escaping and not the text
    // assembled here.
    QUrl url(QStringLiteral("mailto:") + ReglagesInstallation::emailContact());
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("subject"), QStringLiteral("Contact ZOLT"));
    url.setQuery(q);
    ouvrirLien(url);
}

void _openWhatsApp()
{
    ouvrirLien(QUrl(QStringLiteral("https://") + ReglagesInstallation::hoteDiscussion() + '/' + ReglagesInstallation::numeroSupport()));
}

// Builds one of the large buttons of the about page. couleur tints the background and the border,
// while couleurTexte colours the label and the icon; they differ where the tint would be too light
// to read.
QPushButton* _action(const QString& symbole, const QString& libelle, const QString& couleur, const QString& couleurTexte,
                     const QString& nom, QWidget* parent)
{
    const QColor c(couleur);
    auto* b = new QPushButton(QStringLiteral("  ") + libelle + QStringLiteral("   ›"), parent);
    b->setObjectName(nom);
    poserIcone(b, symbole, QColor(couleurTexte));
    b->setIconSize(QSize(22, 22));
    // Without this a screen reader would take the button's text, with its padding spaces and its
    // arrow.
    b->setAccessibleName(libelle);
    b->setCursor(Qt::PointingHandCursor);
    // Each arg() fills every occurrence of the lowest marker left, so %2 to %4 serve both the
    // background and the border. "#25D366" gives rgba(37,211,102,26) for the background, about 10
    // % opaque, and 77, about 30 %, for the border.
    b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:14px;border-radius:14px;font-size:15px;font-weight:600;"
                                    "color:%1;background:rgba(%2,%3,%4,26);border:1px solid rgba(%2,%3,%4,77);}")
                         .arg(couleurTexte)
                         .arg(c.red())
                         .arg(c.green())
                         .arg(c.blue()));
    return b;
}

QWidget* _feature(const QString& symbole, const QString& titre, const QString& texte, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 4, 0, 4);
    l->addWidget(etiquetteIcone(symbole, 22, QColor(bleuMarque), w), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    auto* t = new QLabel(titre, w);
    t->setStyleSheet(QStringLiteral("font-size:13.5px;font-weight:bold;"));
    t->setWordWrap(true);
    auto* d = new QLabel(texte, w);
    d->setStyleSheet(QStringLiteral("font-size:12px;color:grey;"));
    d->setWordWrap(true);
    col->addWidget(t);
    col->addWidget(d);
    // The stretch gives the text column all the width left by the icon, which the two wrapped
    // labels need.
    l->addLayout(col, 1);
    return w;
}

const QStringList& libellesSecteurs()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid for the
    // whole run.
    static const QStringList s = {
        "Vente en gros et détail", "Supermarché", "Salon de beauté", "Salon de coiffure mixte", "Pressing", "Pharmacie", "Hôpital",
        "Clinique", "Centre de santé", "Cabinet médical", "Fast-food", "Restaurant", "Hôtel", "Appartements", "Bar et terrasse",
        "Location des biens", "Imprimerie", "École", "Université", "Centre de formation", "Salle de jeux", "Cybercafé et bureautique",
        "Photographie", "Agence de voyage", "PME", "Boulangerie / Pâtisserie", "ONG", "Transport et logistique", "Location de bus",
        "Agence de fret", "Épargne et crédit", "Épargne à la carte", "Change et Mobile Money", "Collecte des taxes", "Station-service",
        "Service abonnement", "Salle de sport", "Parking"};
    return s;
}

QWidget* _sectorsWrap(bool sombre, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("secteurs"));
    // The wrapping layout makes the block's height depend on the sheet's width, so adding a label
    // to the list needs no other change here.
    auto* l = new Rangement(w, 6);
    l->setContentsMargins(30, 0, 0, 0);
    for (const QString& s : libellesSecteurs()) {
        auto* puce = new QLabel(s, w);
        puce->setObjectName(QStringLiteral("puceSecteur"));
        // The dark variant uses translucent white, since the navy text and tint of the light one
        // would hardly show on a dark background.
        puce->setStyleSheet(sombre ? QStringLiteral("QLabel{color:rgba(255,255,255,179);background:rgba(255,255,255,20);"
                                                    "border-radius:12px;padding:4px 10px;}")
                                   : QStringLiteral("QLabel{color:#002060;background:rgba(0,32,96,15);border:1px solid rgba(0,32,96,46);"
                                                    "border-radius:12px;padding:4px 10px;}"));
        l->addWidget(puce);
    }
    return w;
}

// Builds the about page for one value of sombre, which is not followed afterwards; the theme
// button closes the sheet, and the next one is built with the value given then. The page is
// returned without a parent, and the tab widget takes ownership of it.
QWidget* pageAPropos(FeuilleBas* feuille, bool sombre, std::function<void()> basculer)
{
    auto* defil = new QScrollArea;
    defil->setObjectName(QStringLiteral("pageAPropos"));
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* c = new QWidget(defil);
    auto* l = new QVBoxLayout(c);
    l->setContentsMargins(18, 14, 18, 24);
    // The buttons' handlers run long after this function returns; the guarded pointer turns null
    // if the sheet is destroyed first.
    QPointer<FeuilleBas> f(feuille);
    auto* whatsapp = _action(QStringLiteral("chat"), QStringLiteral("Nous écrire sur WhatsApp"), QStringLiteral("#25D366"),
                             QStringLiteral("#128C4B"), QStringLiteral("ecrireWhatsApp"), c);
    auto* email = _action(QStringLiteral("email"), QStringLiteral("Nous envoyer un email"), bleuMarque, bleuMarque,
                          QStringLiteral("envoyerEmail"), c);
    // The label and the icon name the mode the click leads to, not the current one: with sombre
    // true the button offers the light mode.
    const QString texteTheme = sombre ? QStringLiteral("Passer en mode clair") : QStringLiteral("Passer en mode sombre");
    auto* theme = _action(sombre ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), texteTheme, QStringLiteral("#512DA8"),
                          QStringLiteral("#512DA8"), QStringLiteral("basculerTheme"), c);
    // Every card closes the sheet before it acts.
    QObject::connect(whatsapp, &QPushButton::clicked, c, [f] {
        if (f) f->fermer();
        _openWhatsApp();
    });
    QObject::connect(email, &QPushButton::clicked, c, [f] {
        if (f) f->fermer();
        _openEmail();
    });
    // basculer is copied into the handler, so it outlives this call. It is tested because calling
    // an empty std::function throws.
    QObject::connect(theme, &QPushButton::clicked, c, [f, basculer] {
        if (f) f->fermer();
        if (basculer) basculer();
    });
    l->addWidget(whatsapp);
    l->addWidget(email);
    l->addWidget(theme);
    auto* titre = new QLabel(QStringLiteral("À propos de ZOLT"), c);
    titre->setStyleSheet(QStringLiteral("color:%1;font-size:16px;font-weight:bold;margin-top:12px;").arg(bleuMarque));
    l->addWidget(titre);
    auto* para = new QLabel(QStringLiteral("ZOLT est une solution de gestion complète qui s'adapte à votre métier : gestion financière, "
                                           "opérations spécifiques du quotidien, stock, ventes, services, facturation et rapports — "
                                           "pensée pour la réalité de chaque activité."),
                            c);
    para->setWordWrap(true);
    l->addWidget(para);
    // Each entry holds the icon's symbol, the title and the text, in the order _feature takes
    // them. The last one ends with a colon and introduces the chips added just after the loop, so
    // new entries go before it.
    const QList<std::array<QString, 3>> atouts = {
        {"signal_cellular_alt", "Avec ou sans Internet", "Travaillez hors ligne ; vos données se synchronisent automatiquement au retour de la connexion."},
        {"devices", "Multi-plateforme", "Disponible sur Android, Windows, iOS et macOS - vos données vous suivent partout."},
        {"badge", "Gestion des travailleurs & paie",
         "Paiement des salaires, avances sur salaire, états de paie, gestion des présences, et génération de cartes de service "
         "professionnelles et personnalisées."},
        {"account_balance_wallet", "Paiement par Mobile Money",
         "M-PESA, Orange Money, Airtel Money, Afrimoney. ZOLT ne détient aucun portefeuille : la redistribution est instantanée. "
         "Le client paie, l'argent arrive aussitôt sur le compte Mobile Money de l'entreprise, l'opération est validée et la facture "
         "imprimée."},
        {"security", "Sécurisé - accès par rôle", "Chaque utilisateur n'accède qu'à ce qui le concerne (Admin, Caissier, Présence…)."},
        {"favorite_border", "À l'écoute de nos clients",
         "Plus de 700 entreprises nous font déjà confiance. Nous écoutons vos suggestions pour que ZOLT s'adapte fidèlement à votre "
         "activité — de la gestion financière aux opérations spécifiques de votre quotidien."},
        {"apps", "Gestion multi-secteurs", "Un seul outil adapté à des dizaines de métiers :"},
    };
    for (const auto& a : atouts) l->addWidget(_feature(a[0], a[1], a[2], c));
    l->addWidget(_sectorsWrap(sombre, c));
    // The year is put into the configured footer text through its arg() marker and is read when
    // the page is built.
    auto* pied = new QLabel(ReglagesInstallation::piedAide().arg(Horloge::maintenant().date().year()), c);
    pied->setObjectName(QStringLiteral("piedAide"));
    pied->setAlignment(Qt::AlignCenter);
    pied->setStyleSheet(QStringLiteral("color:grey;font-size:11px;margin-top:12px;"));
    l->addWidget(pied);
    // Takes up the spare height, so that a short page stays packed at the top.
    l->addStretch();
    defil->setWidget(c);
    return defil;
}
}

// The "@" alone picks the rule: an entry that has one is judged as an e-mail address and never as
// a telephone, and everything else, an empty entry included, goes to the telephone check.
bool identifiantParentValide(const QString& saisie)
{
    const QString t = saisie.trimmed();
    return t.contains('@') ? emailParentValide(t) : telephoneParentValide(t);
}

namespace {
// Takes charge of nouveau: it goes to the navigator of the screen, or is deleted when there is
// none, so the caller must not use it afterwards.
void ouvrirEcran(QWidget* ecran, QWidget* nouveau)
{
    if (auto* nav = navigateurDe(ecran)) nav->push(nouveau);
    else delete nouveau;
}

QWidget* pageParent(FeuilleBas* feuille, QWidget* ecran)
{
    QPointer<FeuilleBas> f(feuille);
    // The parents' tab is given a way to close the sheet and not the sheet itself, so it does not
    // depend on FeuilleBas.
    return creerOngletParent([f] {
        if (f) f->fermer();
    }, ecran);
}

// The description comes before the title in the parameters but under it on the button. Inside this
// function icone is the parameter and hides the function of that name.
QPushButton* _toolTile(const QString& description, const QString& icone, const QString& titre, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("  ") + titre + QStringLiteral("\n") + description, parent);
    b->setAccessibleName(titre);
    poserIcone(b, icone, QColor(bleuMarque));
    b->setIconSize(QSize(28, 28));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:12px;border-radius:12px;background:rgba(0,32,96,15);"
                                    "border:1px solid rgba(0,32,96,46);}"));
    return b;
}

QWidget* pageOutils(FeuilleBas* feuille, QWidget* ecran)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("_OutilsTabView"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(18, 14, 18, 24);
    auto* titre = new QLabel(QStringLiteral("Outils ZOLT"), w);
    titre->setStyleSheet(QStringLiteral("color:%1;font-size:16px;font-weight:bold;").arg(bleuMarque));
    l->addWidget(titre);
    l->addWidget(new QLabel(QStringLiteral("Des utilitaires pratiques, directement dans l'application."), w));
    QPointer<FeuilleBas> f(feuille);
    // The screen is guarded apart from the sheet, as it is still needed after the sheet closes, to
    // carry the message or the new screen.
    QPointer<QWidget> e(ecran);
    // Each entry holds the title, the description, the icon's symbol and the registry name of the
    // screen. The last one also forms the button's object name, as in "outilNotavoScreen".
    const QList<std::array<QString, 4>> tuiles = {
        {"Notavo", "Modifier un document : ajouter des mentions, signer et exporter en PDF.", "edit_note", "NotavoScreen"},
        {"ZOLT Printer Services", "Connecter et tester une imprimante — ticket, facture A4, étiquette. Aucun compte requis.", "print",
         "PrinterServicesScreen"},
    };
    for (const auto& t : tuiles) {
        auto* b = _toolTile(t[1], t[2], t[0], w);
        b->setObjectName(QStringLiteral("outil") + t[3]);
        // A copy for the handler: t refers into tuiles, which is gone by the time of a click.
        const QString ecranOutil = t[3];
        QObject::connect(b, &QPushButton::clicked, w, [f, e, ecranOutil] {
            if (f) f->fermer();
            // Tested before the tool is created, so no screen is built that would have nowhere to
            // go.
            if (!e) return;
            // A null result means that the registry cannot supply this screen here; the user is
            // told so on the screen beneath, the sheet being closed already.
            QWidget* outil = creerEcranDisponible(ecranOutil);
            if (!outil) {
                BarreMessage::afficher(e, QStringLiteral("Outil indisponible sur cet appareil."), BarreMessage::orange(), 4000);
                return;
            }
            ouvrirEcran(e, outil);
        });
        l->addWidget(b);
    }
    l->addStretch();
    return w;
}
}

QCoro::Task<> showAideSheet(QWidget* ecran, bool sombre, const std::function<void()>& basculerTheme)
{
    // Without a screen there is nothing to attach the sheet to, and the task completes at once.
    if (!ecran) co_return;
    auto* feuille = new FeuilleBas(ecran, 0.86, QStringLiteral("FeuilleAide"));
    auto* l = new QVBoxLayout(feuille->panneau());
    l->setContentsMargins(0, 10, 0, 0);
    auto* barre = new QFrame(feuille->panneau());
    barre->setFixedSize(42, 4);
    barre->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    l->addWidget(barre, 0, Qt::AlignHCenter);
    l->addSpacing(12);
    auto* entete = new QHBoxLayout;
    entete->setContentsMargins(18, 0, 18, 0);
    entete->addWidget(new Logo(40, feuille->panneau()));
    auto* colonne = new QVBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Aide & à propos"), feuille->panneau());
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    colonne->addWidget(titre);
    // Left empty at first: it is filled after the sheet opens, and stays empty if the version
    // cannot be had.
    auto* version = new QLabel(feuille->panneau());
    version->setObjectName(QStringLiteral("versionAide"));
    version->setStyleSheet(QStringLiteral("font-size:10.5px;color:grey;"));
    version->setMinimumHeight(2);
    colonne->addWidget(version);
    entete->addLayout(colonne, 1);
    l->addLayout(entete);

    auto* onglets = new QTabWidget(feuille->panneau());
    onglets->setObjectName(QStringLiteral("ongletsAide"));
    onglets->setAccessibleName(QStringLiteral("Aide & à propos"));
    onglets->setStyleSheet(QStringLiteral("QTabBar::tab:selected{color:#002060;border-bottom:2px solid #002060;} QTabBar::tab{color:grey;}"));
    // basculerTheme is a reference that may end with the caller's expression. Its copy is made
    // here, ahead of the first wait, and this order must be kept.
    onglets->addTab(pageAPropos(feuille, sombre, basculerTheme), QStringLiteral("À propos"));
    onglets->addTab(pageParent(feuille, ecran), QStringLiteral("Espace Parent"));
    onglets->addTab(pageOutils(feuille, ecran), QStringLiteral("Outils"));
    l->addWidget(onglets, 1);

    feuille->ouvrir();
    // The version comes from the package-information service when it answers.
    QPointer<QLabel> v(version);
    // appeler returns its answer directly, so it holds up the interface while it runs. The zero
    // timer puts it off until control is back in the event loop, after the sheet is opened; with
    // version as context, it is dropped if the label dies first.
    QTimer::singleShot(0, version, [v] {
        const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::paquet), QStringLiteral("version"));
        if (!v || !r.ok) return;
        const QString numero = r.valeur[QStringLiteral("version")].toString();
        QString build = r.valeur[QStringLiteral("build")].toString();
        // toString() gives an empty text for a CBOR integer, so a build sent as a number is read a
        // second time as one.
        if (build.isEmpty() && r.valeur[QStringLiteral("build")].isInteger()) build = QString::number(r.valeur[QStringLiteral("build")].toInteger());
        // With no build at all, the last part of the version stands in: "2.4.17" gives "17", shown
        // as "Version 2.4.17 (build 17)". A version without a dot is repeated whole.
        if (build.isEmpty()) build = numero.section('.', -1);
        v->setText(QStringLiteral("Version ") + numero + QStringLiteral(" (build ") + build + ')');
    });
    // Keeps the task pending until the sheet closes, so a caller can await the end of the visit.
    co_await FeuilleBas::attendreFermeture(feuille);
}

// ecran becomes the parent and is used at once below, so it must not be null.
AideFab::AideFab(bool sombre, std::function<void()> basculerTheme, QWidget* ecran)
    : QToolButton(ecran), _sombre(sombre), _basculer(std::move(basculerTheme))
{
    setObjectName(QStringLiteral("AideFab"));
    setText(QStringLiteral("?"));
    setToolTip(QStringLiteral("Aide & à propos"));
    setAccessibleName(QStringLiteral("Aide & à propos"));
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton{background:#002060;color:white;border-radius:20px;font-weight:bold;font-size:18px;}"));
    // The task is not awaited: the sheet lives on by itself after the click. _sombre is read at
    // each click, so a change through setSombre shows in the next sheet.
    connect(this, &QToolButton::clicked, this, [this] { showAideSheet(parentWidget(), _sombre, _basculer); });
    // A child gets no event when its parent is resized, so the button watches the parent's events
    // to keep to its corner.
    ecran->installEventFilter(this);
    placer();
    raise();
}

void AideFab::placer()
{
    if (!parentWidget()) return;
    // Leaves 16 pixels to the right and below: in a parent of 400x700 the 40-pixel button goes to
    // 344, 644.
    move(parentWidget()->width() - width() - 16, parentWidget()->height() - height() - 16);
    // Widgets added to the parent later are stacked above the button; raising it at each placement
    // brings it back to the front.
    raise();
}

bool AideFab::eventFilter(QObject* o, QEvent* e)
{
    // Show counts as well as Resize, so the button is placed again from the size the parent has
    // when it appears.
    if (o == parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) placer();
    // The event is only observed: the base class's answer is passed on, and the parent still
    // handles its own resize.
    return QToolButton::eventFilter(o, e);
}
}
