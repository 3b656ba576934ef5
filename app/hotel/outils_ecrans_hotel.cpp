/*
 * Builds the widgets the hotel screens share: the loading frame, card lists, search field,
 * quantity counter, floating button, bottom-sheet form and confirmations. A screen makes its frame
 * once, then takes a number from ChargementEcran::commencer for each load and checks it with
 * valable before using the answer; failures go to the frame's error page. Card lists depend on a
 * final stretch that colonneCartes adds and viderCartes leaves in place. A form is filled through
 * ligne and choix, then executer opens it and gives back whether it closed through its save button
 * with its check passed.
 */
#include "hotel/outils_ecrans_hotel.h"
#include "components/vider_disposition.h"
#include "ecrans_secteur/pages_chargement.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/theme_provider.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "hotel/locataires_mois.h"
#include "impression/ui_impression.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt::hotel {

const QStringList& devisesHotel()
{
    static const QStringList d{QStringLiteral("FC"), QStringLiteral("USD")};
    return d;
}

// A stored currency outside the offered list falls back to the first one, so a selector filled
// from devisesHotel always has a matching entry.
QString deviseOfferte(const QString& devise) { return devisesHotel().contains(devise) ? devise : devisesHotel().first(); }

CadreEcranHotel cadreEcranHotel(QWidget* ecran, const QString& titre, std::function<void()> reessayer, BarreEcran** barre)
{
    QVBoxLayout* colonne = pages_chargement::colonneAvecBarre(ecran, titre, barre);
    // The retry callback is moved into the pages, which run it when the user asks for another try
    // after a failure.
    const auto p = pages_chargement::creerPagesChargement(ecran, std::move(reessayer));
    colonne->addWidget(p.pages, 1);
    return {p.pages, p.erreur};
}

// Each load takes a new number, which the caller keeps for valable. If load 1 is still waiting
// when load 2 starts, generation is 2 and the late answer of load 1 is refused.
int ChargementEcran::commencer(const CadreEcranHotel& c)
{
    enCours = true;
    c.pages->setCurrentIndex(0);
    return ++generation;
}

// To be asked after a wait and before touching the screen: the answer must belong to the latest
// load and the screen must still be displayed.
bool ChargementEcran::valable(const QWidget* ecran, int numero) const { return numero == generation && ecranToujoursAffiche(ecran); }

// Failing does not change the number, so a caller has to check valable first; otherwise an
// outdated load would cover the current one with its error and clear its enCours.
void ChargementEcran::echouer(const CadreEcranHotel& c, const std::exception& e)
{
    enCours = false;
    afficherEchec(c, QString::fromUtf8(e.what()));
}

// Database errors have their own overload: the message is built from the error and from `quoi`,
// instead of showing the raw exception text.
void ChargementEcran::echouer(const CadreEcranHotel& c, const SqliteErreur& e, const QString& quoi)
{
    enCours = false;
    afficherEchec(c, messageEchecBase(e, quoi));
}

void afficherEchec(const CadreEcranHotel& c, const QString& erreur)
{
    pages_chargement::afficherEchecChargement({c.pages, c.erreur}, erreur);
}

QString uniteDuMode(const QString& mode)
{
    if (mode == QLatin1String("heure")) return QStringLiteral("heure(s)");
    if (mode == QLatin1String("demi_journee")) return QStringLiteral("demi-journée(s)");
    if (mode == QLatin1String("mois")) return QStringLiteral("mois");
    // Any unknown or empty mode is counted in nights, the same default as calculerUnites, so the
    // label agrees with the quantity computed.
    return QStringLiteral("nuit(s)");
}

// Takes what precedes the T: "2024-05-01T14:00:00" gives "2024-05-01". A text without a T comes
// back whole, and an absent value gives an empty text.
QString partieDate(const QVariant& v) { return v.toString().section(QLatin1Char('T'), 0, 0); }

// Carries milliseconds, unlike ecrireInstant, which stops at the seconds. No zone is written, and
// an invalid instant gives an empty text.
QString isoLocal(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

QString valeurTexte(const QVariantMap& ligne, const char* cle) { return ligne.value(QString::fromLatin1(cle)).toString(); }

QString montantEnDevise(double montant, const QString& devise) { return montantFr(montant) + QLatin1Char(' ') + devise; }

QString reelSimple(double v)
{
    // Fifteen significant digits hide binary rounding (0.1 + 0.2 reads 0.3). A whole number then
    // gains ".0", so 3 reads "3.0"; a text in exponent form such as "1e+20" is left as it is.
    QString s = QString::number(v, 'g', 15);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

QLineEdit* champRecherche(QWidget* parent, const QString& nom, const QString& indication)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(nom);
    // The accessible name is set apart from the placeholder, which changes from screen to screen
    // and describes what can be searched.
    e->setAccessibleName(QStringLiteral("Rechercher"));
    e->setPlaceholderText(indication);
    effacementNomme(e, QStringLiteral("Effacer la recherche"));
    actionChamp(e, zolt::icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    return e;
}

// Places the caller's "nothing to show" label above a scrolling column and returns the column's
// layout. Cards must be inserted before its last item, the stretch; the label's visibility is left
// to the caller.
QVBoxLayout* colonneCartes(QWidget* contenu, QVBoxLayout* dans, const QString& nom, QLabel* aucun)
{
    aucun->setAlignment(Qt::AlignCenter);
    aucun->setWordWrap(true);
    aucun->setStyleSheet(QStringLiteral("color:#757575;padding:32px;"));
    dans->addWidget(aucun);
    auto* defil = new QScrollArea(contenu);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* cartes = new QWidget(defil);
    cartes->setObjectName(nom);
    auto* liste = new QVBoxLayout(cartes);
    // The 80 pixels at the bottom let the last card scroll clear of a BoutonFlottant, which takes
    // 48 pixels of height plus a margin of 20.
    liste->setContentsMargins(0, 4, 0, 80);
    liste->setSpacing(8);
    // Pushes the cards to the top when they do not fill the height. viderCartes counts on this
    // being the last item.
    liste->addStretch(1);
    defil->setWidget(cartes);
    dans->addWidget(defil, 1);
    return liste;
}

void viderCartes(QVBoxLayout* liste)
{
    // Stops at one item so that the final stretch survives and the layout can be filled again.
    while (liste->count() > 1) {
        QLayoutItem* it = liste->takeAt(0);
        // takeAt hands over the layout item but not its widget, so the two are disposed of
        // separately. The widget's removal is deferred, as the refill may have been started by a
        // button on that very card.
        retirerPlusTard(it->widget());
        delete it;
    }
}

void afficherDisponibilite(QLabel* ligne, const QString& conflit)
{
    // An empty text is the sign of a free room, as conflictless results of the tariff functions
    // are empty; anything else is shown as the reason.
    if (conflit.isEmpty()) {
        ligne->setText(QStringLiteral("✔ Chambre disponible sur cette période."));
        ligne->setStyleSheet(QStringLiteral("background:#E8F5E9;color:#2E7D32;padding:6px;border-radius:4px;"));
    } else {
        ligne->setText(QStringLiteral("✖ Occupée : ") + conflit);
        ligne->setStyleSheet(QStringLiteral("background:#FFEBEE;color:#C62828;padding:6px;border-radius:4px;"));
    }
}

void CompteurQuantite::afficher(const QString& mode, int n) const
{
    duree->setText(QStringLiteral("Durée : ") + uniteDuMode(mode));
    quantite->setText(QString::number(n));
    // The minus button works from 2 upwards, so pressing it cannot bring the quantity below 1, the
    // smallest number of units a stay can have.
    moins->setEnabled(n >= 2);
}

// Only lays out the widgets: the labels stay empty until afficher is called, and the caller keeps
// the number and connects both buttons. The struct holds plain pointers; the widgets belong to
// `parent`.
CompteurQuantite compteurQuantite(QWidget* parent, QVBoxLayout* dans, const QString& nomQuantite)
{
    CompteurQuantite c;
    auto* ligne = new QHBoxLayout;
    c.duree = new QLabel(parent);
    c.moins = new QToolButton(parent);
    c.moins->setObjectName(QStringLiteral("moinsQuantite"));
    c.moins->setAccessibleName(QStringLiteral("Moins"));
    c.moins->setIcon(zolt::icone(QStringLiteral("remove")));
    c.quantite = new QLabel(parent);
    c.quantite->setObjectName(nomQuantite);
    c.plus = new QToolButton(parent);
    c.plus->setObjectName(QStringLiteral("plusQuantite"));
    c.plus->setAccessibleName(QStringLiteral("Plus"));
    c.plus->setIcon(zolt::icone(QStringLiteral("add")));
    ligne->addWidget(c.duree);
    ligne->addStretch(1);
    ligne->addWidget(c.moins);
    ligne->addWidget(c.quantite);
    ligne->addWidget(c.plus);
    dans->addLayout(ligne);
    return c;
}

void signalerEchec(QWidget* ecran, const QString& erreur)
{
    BarreMessage::afficher(ecran, QStringLiteral("Erreur : ") + erreur, BarreMessage::rouge(), 6000);
}

void signalerEchec(QWidget* ecran, const SqliteErreur& e, const QString& quoi)
{
    BarreMessage::afficher(ecran, messageEchecBase(e, quoi), BarreMessage::rouge(), 6000);
}

BoutonFlottant::BoutonFlottant(const QString& texte, const QString& icone, const QString& nom, QWidget* ecran)
    : QPushButton(texte, ecran)
{
    setObjectName(nom);
    setAccessibleName(texte);
    poserIcone(this, icone, Qt::white);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    setStyleSheet(QStringLiteral("QPushButton{background:#1565C0;color:white;border-radius:24px;padding:0 20px;font-weight:bold;}"
                                 "QPushButton:pressed{background:#0D47A1;}"));
    // The button sits in no layout, so it has to watch its screen's events to stay in the corner.
    ecran->installEventFilter(this);
    placer();
    raise();
}

bool BoutonFlottant::eventFilter(QObject* o, QEvent* e)
{
    // Showing matters as well as resizing, since the screen may not have its final size when the
    // button is built. Raising again puts the button back above siblings created after it.
    if (o == parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
        placer();
        raise();
    }
    // The event is passed on, not consumed, so the screen still handles its own resize.
    return QPushButton::eventFilter(o, e);
}

void BoutonFlottant::placer()
{
    adjustSize();
    // At least 96 wide for short texts, with a fixed height of 48 that matches the 24 pixel corner
    // radius. On a 400 by 700 screen a button 120 wide goes to x = 260, y = 632.
    const QSize s(qMax(sizeHint().width(), 96), 48);
    resize(s);
    move(parentWidget()->width() - s.width() - 20, parentWidget()->height() - s.height() - 20);
}

QWidget* carteLigne(QWidget* parent, const QString& nom, const QString& titre, const QString& sousTitre,
                    const QList<QToolButton*>& actions, const QString& icone, const QColor& couleur)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(nom);
    carte->setAccessibleName(titre);
    carte->setAccessibleDescription(sousTitre);
    // The rule is tied to the card's object name so that its border and background do not spread
    // to the labels inside. `nom` must therefore be usable as a style sheet identifier.
    carte->setStyleSheet(QStringLiteral("QFrame#%1{background:palette(base);border:1px solid #E0E0E0;border-radius:10px;}").arg(nom));
    auto* h = new QHBoxLayout(carte);
    h->setContentsMargins(12, 8, 8, 8);
    if (!icone.isEmpty()) {
        auto* badge = new QLabel(carte);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        QColor teinte = couleur;
        // The badge's background is the icon's own colour at 40 out of 255, about 16 percent.
        // HexArgb is needed below because the default colour name leaves the alpha out.
        teinte.setAlpha(40);
        badge->setStyleSheet(QStringLiteral("background:%1;border-radius:20px;").arg(teinte.name(QColor::HexArgb)));
        badge->setPixmap(pixmapIcone(icone, 24, couleur));
        h->addWidget(badge);
    }
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto* t = new QLabel(titre, carte);
    t->setObjectName(QStringLiteral("titreCarte"));
    t->setStyleSheet(QStringLiteral("font-weight:bold;border:none;background:transparent;"));
    t->setWordWrap(true);
    auto* s = new QLabel(sousTitre, carte);
    s->setObjectName(QStringLiteral("sousTitreCarte"));
    s->setStyleSheet(QStringLiteral("color:#616161;border:none;background:transparent;"));
    s->setWordWrap(true);
    textes->addWidget(t);
    textes->addWidget(s);
    h->addLayout(textes, 1);
    for (auto* a : actions) {
        // The card takes over the buttons given by the caller, so they disappear with it when the
        // list is emptied.
        a->setParent(carte);
        h->addWidget(a);
    }
    return carte;
}

namespace {
QToolButton* boutonAction(QWidget* parent, const QString& nom, const QString& action, const QString& objet,
                          const QString& ic, const QColor& couleur)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    // Said with the row it acts on ("Modifier 12"), as the tooltip shows the action alone: a
    // reader going down the list hears which row each button is for.
    b->setAccessibleName(objet.trimmed().isEmpty() ? action : action + QLatin1Char(' ') + objet.trimmed());
    b->setToolTip(action);
    b->setAutoRaise(true);
    b->setIcon(icone(ic, couleur));
    b->setIconSize(QSize(22, 22));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* libelleChamp(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setStyleSheet(QStringLiteral("color:#616161;font-size:12px;"));
    return l;
}
}

QToolButton* boutonModifier(QWidget* parent, const QString& nom, const QString& objet)
{
    return boutonAction(parent, nom, QStringLiteral("Modifier"), objet, QStringLiteral("edit"), QColor(0x15, 0x65, 0xC0));
}

// Only makes the button. Asking before deleting is up to the caller, with
// confirmerSuppressionHotel.
QToolButton* boutonSupprimer(QWidget* parent, const QString& nom, const QString& objet)
{
    return boutonAction(parent, nom, QStringLiteral("Supprimer"), objet, QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28));
}

// Lays the sheet out in a fixed order: handle, title, fields, error, save button. The field column
// is empty here and is filled afterwards by ligne and choix, which is why it is kept in _champs.
FormulaireHotel::FormulaireHotel(QWidget* ecran, const QString& titre, const QString& nom, const QString& nomEnregistrer)
    : FeuilleBas(ecran, 0.6, nom)
{
    // A screen reader names the form as it shows itself, never by its object name.
    setAccessibleName(titre);
    auto* l = new QVBoxLayout(panneau());
    l->setContentsMargins(20, 10, 20, 16);
    auto* poignee = new QFrame(panneau());
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    l->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* t = new QLabel(titre, panneau());
    t->setObjectName(QStringLiteral("titreFeuille"));
    t->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(t);
    _champs = new QVBoxLayout;
    _champs->setSpacing(6);
    l->addLayout(_champs);
    _enregistrer = new QPushButton(QStringLiteral("Enregistrer"), panneau());
    _enregistrer->setObjectName(nomEnregistrer);
    // No fixed accessible name: Qt announces the text, so a sheet that renames its button
    // ("Réserver", "Check-in + encaisser") is announced as it shows.
    _enregistrer->setMinimumHeight(40);
    _enregistrer->setStyleSheet(styleBoutonPrincipal());
    _erreur = new QLabel(panneau());
    _erreur->setObjectName(QStringLiteral("erreurFormulaire"));
    _erreur->setWordWrap(true);
    _erreur->setStyleSheet(QStringLiteral("color:#C62828;"));
    _erreur->hide();
    l->addWidget(_erreur);
    l->addSpacing(8);
    l->addWidget(_enregistrer);
    l->addStretch(1);
    // The previous error is cleared before the check, which may then set a new one. A refusal
    // leaves the sheet open with its input intact. _confirme is set before closing because
    // executer reads it as soon as the closing is noticed.
    connect(_enregistrer, &QPushButton::clicked, this, [this] {
        signaler({});
        if (valide && !valide()) return;
        _confirme = true;
        fermer();
    });
}

// Call it before adding fields: those added earlier stay above the scroll area, and later ones go
// inside it.
void FormulaireHotel::activerDefilement()
{
    _defil = new QScrollArea(panneau());
    _defil->setWidgetResizable(true);
    _defil->setFrameShape(QFrame::NoFrame);
    _interieur = new QWidget(_defil);
    auto* l = new QVBoxLayout(_interieur);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    _defil->setWidget(_interieur);
    // Must come before _champs is redirected, since the scroll area goes into the outer column
    // while the next fields go into the inner one.
    _champs->addWidget(_defil, 1);
    _champs = l;
}

void FormulaireHotel::placerPanneau(const QSize& fenetre)
{
    // As tall as its content, within nine tenths of the window; fields that scroll count whole.
    int voulu = panneau()->sizeHint().height();
    // A scroll area's own hint is bounded, so it is replaced by its content's. A panel hint of 400
    // that includes 150 for the area, with 500 of fields, asks for 750; in a window 800 high it
    // gets 720 and the fields scroll.
    if (_defil) voulu += _interieur->sizeHint().height() - _defil->sizeHint().height();
    const int h = qMin(int(fenetre.height() * 0.9), voulu);
    panneau()->setGeometry(0, fenetre.height() - h, fenetre.width(), h);
}

QCoro::Task<bool> FormulaireHotel::executer()
{
    // The sheet may be destroyed while the coroutine waits, for instance with its screen. The
    // guarded pointer is tested before _confirme is read, and a destroyed sheet counts as not
    // confirmed.
    QPointer<FormulaireHotel> moi(this);
    ouvrir();
    co_await attendreFermeture(this);
    co_return moi && _confirme;
}

// Reads an amount under the rules of its currency. On failure it shows the reason itself and
// returns nothing, so a `valide` callback only has to return false.
std::optional<double> FormulaireHotel::montant(const QLineEdit* champ, const QString& devise, nombres::ReglesSaisie regles)
{
    const nombres::Saisie s = nombres::lireSaisieMontant(champ->text(), devise, regles);
    if (!s) {
        // The field's label leads the reason, so that a form of several amounts names the wrong one.
        QString nom = champ->accessibleName();
        // Drops the required-field mark, so "Montant *" leads the message as "Montant : ...".
        if (nom.endsWith(QStringLiteral(" *"))) nom.chop(2);
        signaler(nom.isEmpty() ? s.erreur : nom + QStringLiteral(" : ") + s.erreur);
        return std::nullopt;
    }
    return s.valeur;
}

void FormulaireHotel::signaler(const QString& erreur)
{
    _erreur->setText(erreur);
    _erreur->setVisible(!erreur.isEmpty());
    // The added line makes the content taller, so the panel is placed again to make room for it.
    if (!erreur.isEmpty()) placer();
}

// Without a `parent` the field goes into the scrolling column if there is one, else into the
// panel. A given `parent` must already have a layout, as the widgets made by colonne do.
QLineEdit* FormulaireHotel::ligne(const QString& libelle, const QString& nom, const QString& texte, QWidget* parent)
{
    QWidget* p = parent ? parent : _interieur ? _interieur : panneau();
    auto* e = new QLineEdit(texte, p);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    auto* l = libelleChamp(libelle, p);
    // Ties the visible label to its field, so assistive tools can relate the two.
    l->setBuddy(e);
    if (parent) {
        parent->layout()->addWidget(l);
        parent->layout()->addWidget(e);
    } else {
        _champs->addWidget(l);
        _champs->addWidget(e);
    }
    return e;
}

QComboBox* FormulaireHotel::choix(const QString& libelle, const QString& nom, const QStringList& codes, const QString& courant,
                                  QWidget* parent)
{
    QWidget* p = parent ? parent : _interieur ? _interieur : panneau();
    auto* c = new QComboBox(p);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    c->addItems(codes);
    // A stored code missing from the list gives -1, raised to 0: the first code is then selected
    // instead of nothing.
    c->setCurrentIndex(qMax(0, codes.indexOf(courant)));
    auto* l = libelleChamp(libelle, p);
    l->setBuddy(c);
    if (parent) {
        parent->layout()->addWidget(l);
        parent->layout()->addWidget(c);
    } else {
        _champs->addWidget(l);
        _champs->addWidget(c);
    }
    return c;
}

// A group of fields to pass as `parent` to ligne and choix, for instance to show or hide them
// together. It is not added to the form: the caller places it.
QWidget* FormulaireHotel::colonne(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    return w;
}

// The texts are taken by value because the coroutine outlives the call that started it; references
// to the caller's temporaries could dangle during the wait.
QCoro::Task<bool> confirmerHotel(QWidget* ecran, QString titre, QString texte, QString non, QString oui)
{
    Question q{.nom = QStringLiteral("DialogueConfirmation"),
               .titre = titre,
               .nomTexte = QStringLiteral("texteConfirmation"),
               .texte = texte,
               .non = non,
               .nomNon = QStringLiteral("refuserConfirmation"),
               .oui = oui,
               .nomOui = QStringLiteral("accepterConfirmation")};
    const bool confirme = co_await poserQuestion(ecran, std::move(q));
    co_return confirme;
}

QCoro::Task<bool> confirmerSuppressionHotel(QWidget* ecran, QString texte)
{
    // Arguments made before the wait: g++ 12 may destroy temporaries of a co_await twice.
    const QString titre = QStringLiteral("Supprimer");
    const QString non = QStringLiteral("Annuler");
    // The title also serves as the accepting button's text, so that button names the action
    // instead of saying yes.
    const bool oui = co_await confirmerHotel(ecran, titre, texte, non, titre);
    co_return oui;
}
}
