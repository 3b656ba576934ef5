/*
 * Builds the profile page and keeps its header, cards and switches in step with one state object,
 * _etat. The constructor lays out an empty scrolled column under a loading panel and starts
 * _initData(), which fills _etat and then builds the cards. From then on a reload changes _etat
 * and calls actualiser(), which rewrites the widgets. The header also reads the company, branch
 * and rate from the form fields. Coroutines keep a QPointer to the screen and test it after a
 * wait, since the screen can be destroyed meanwhile.
 */
#include "profil/profile_screen.h"
#include "abonnes/zones_abonnes_screen.h"
#include "comptes/admin_guard.h"
#include "comptes/email_verification_service.h"
#include "comptes/location_service.h"
#include "ecole/terms.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/vue_web.h"
#include "components/whatsapp_phone_field.h"
#include "impression/cachet_recu_screen.h"
#include "import_export/restaurer_page.h"
#include "impression/printer_services_screen.h"
#include "maj/section_mise_a_jour.h"
#include "medias/image_crop_screen.h"
#include "mobile_money/messagerie_financiere_screen.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "profil/dialogue_import_periode.h"
#include "profil/marge_commerciale.h"
#include "profil/outils_profil.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/options_tenant.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "synchronisation/dialogue_envoi_sync.h"
#include "synchronisation/server_manager.h"
#include "synchronisation/sync_stats_screen.h"
#include "components/registre_ecrans.h"
#include "utilisateurs/gestion_utilisateurs.h"
#include <QButtonGroup>
#include <QCborMap>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

using namespace profil_ui;

// Creates the frame of the page and leaves _colonne empty: the cards depend on loaded values, such
// as the sector and the role, so construirePage() adds them once the loads have ended.
ProfileScreen::ProfileScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProfileScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);
    construireBarre(racine);

    auto* defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("defilementProfil"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns and deletes it. Its layout is in place before that call, as QScrollArea requires.
    auto* fond = new QWidget;
    auto* centre = new QHBoxLayout(fond);
    _page = new QWidget(fond);
    _page->setObjectName(QStringLiteral("sectionsProfil"));
    // In a window wider than 760 pixels the sections stop growing and the horizontal layout leaves
    // the spare width on both sides of them.
    _page->setMaximumWidth(760);
    centre->addWidget(_page);
    _colonne = new QVBoxLayout(_page);
    _colonne->setSpacing(10);
    defilement->setWidget(fond);
    racine->addWidget(defilement, 1);

    // This bar and the loading panel belong to no layout. They float over the page, so
    // resizeEvent() has to place them and raise() decides that they are drawn above the scroll
    // area.
    _indicateurEnregistrement = new QProgressBar(this);
    _indicateurEnregistrement->setObjectName(QStringLiteral("indicateurEnregistrement"));
    // A range of 0 to 0 makes a QProgressBar show a busy animation instead of a percentage, as the
    // length of a save is not known.
    _indicateurEnregistrement->setRange(0, 0);
    _indicateurEnregistrement->setFixedSize(120, 12);
    _indicateurEnregistrement->hide();

    _chargementPanneau = new QWidget(this);
    _chargementPanneau->setObjectName(QStringLiteral("chargementProfil"));
    // The panel paints its own background, otherwise the column under it would show through until
    // the cards are ready.
    _chargementPanneau->setAutoFillBackground(true);
    auto* lc = new QVBoxLayout(_chargementPanneau);
    lc->addStretch();
    auto* roue = new QProgressBar(_chargementPanneau);
    roue->setRange(0, 0);
    roue->setFixedWidth(160);
    lc->addWidget(roue, 0, Qt::AlignHCenter);
    lc->addWidget(new QLabel(QStringLiteral("Chargement du profil..."), _chargementPanneau), 0, Qt::AlignHCenter);
    lc->addStretch();
    _chargementPanneau->raise();

    // Has to stay the last step: the coroutine runs at once up to its first real wait, and its
    // later part fills _colonne and hides _chargementPanneau, so both must exist by now.
    _initData();
}

void ProfileScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _chargementPanneau->setGeometry(rect());
    // Centres the bar across the page and puts its top edge at half the height. With a page of 800
    // by 600 and a bar 120 wide, x is (800 - 120) / 2 = 340 and y is 300.
    _indicateurEnregistrement->move((width() - _indicateurEnregistrement->width()) / 2, height() / 2);
}

void ProfileScreen::construireBarre(QVBoxLayout* racine)
{
    auto* barre = new QHBoxLayout;
    barre->setContentsMargins(8, 6, 8, 6);
    auto* retourBtn = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retourBtn, &QToolButton::clicked, this, [this] { retour(); });
    barre->addWidget(retourBtn);
    auto* titre = new QLabel(QStringLiteral("Profil"), this);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    barre->addWidget(titre, 1);
    barre->addWidget(new Logo(35, this));
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuProfil"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    ouvrirMenuAuClic(menuBtn);
    auto* menu = new QMenu(menuBtn);
    // Borrows menu and the other locals by reference, so it may be used just inside this function.
    // The action is copied into the connection and outlives the call. The first argument becomes
    // the object name of the entry, by which it can be found.
    auto entree = [&](const QString& valeur, const QString& texte, std::function<void()> action) {
        auto* a = menu->addAction(texte);
        a->setObjectName(valeur);
        connect(a, &QAction::triggered, this, action);
    };
    // The role decides the first entry: read now, the loads come later.
    if (estAdmin(prefs().texte(QStringLiteral("role"))))
        entree(QStringLiteral("utilisateurs"), QStringLiteral("Gestion des utilisateurs"), [this] {
            if (auto* nav = navigateurDe(this)) nav->push(new GestionUtilisateursScreen);
        });
    entree(QStringLiteral("logo"), QStringLiteral("Télécharger le logo"), [this] { _telechargerLogo(); });
    // The number is the tab on which SyncStatsScreen opens: 0 for the export and 1 for the import
    // entry below.
    entree(QStringLiteral("exporter"), QStringLiteral("Exporter les données"), [this] { ouvrirDonneesEnLigne(0); });
    entree(QStringLiteral("importer"), QStringLiteral("Importer les données"), [this] { ouvrirDonneesEnLigne(1); });
    menuBtn->setMenu(menu);
    barre->addWidget(menuBtn);
    racine->addLayout(barre);
}

void ProfileScreen::retour()
{
    // Back always lands on the main dashboard, which routes to the sector's home again. The
    // home that opened this page lies underneath: it goes too, or every round trip through the
    // profile would leave one more home behind.
    allerAccueilSeul(this);
}

void ProfileScreen::ouvrirDonneesEnLigne(int onglet)
{
    if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(onglet));
}

void ProfileScreen::_toast(const QString& texte, const QColor& fond)
{
    // Coroutines call this after long waits, when another screen may cover this one or have taken
    // its place; the message is then dropped.
    if (!ecranToujoursAffiche(this)) return;
    // The default argument is an invalid QColor, which selects the neutral bar. A caller passes a
    // colour only to mark a message as something else.
    BarreMessage::afficher(this, texte, fond.isValid() ? fond : BarreMessage::neutre(), 4000);
}

// ---------------------------------------------------------------------------------------------
// Loading

QCoro::Task<> ProfileScreen::_initData()
{
    // Becomes null when the screen is deleted. Every co_await below gives the event loop a chance
    // to do that, so the pointer is tested before _etat or a widget is touched again.
    QPointer<ProfileScreen> moi = this;
    try {
        // All loads start together; the two that wait (secrets, the server) are awaited last.
        auto profil = profil::_loadUserProfile();
        auto email = profil::_loadEmailStatus();
        // The five calls from here on read preferences and the disk without waiting, so they
        // complete while the secrets and the e-mail request are still under way. Each fills its
        // own part of _etat.
        profil::_loadRole(_etat);
        profil::_loadTotCaValue(_etat);
        profil::_initQuantiteVente(_etat);
        profil::_loadPositionAndLogo(_etat);
        profil::_loadZoneSetting(_etat);
        const auto identite = co_await profil;
        if (!moi) co_return;
        // Applied as soon as the identity is known, before the wait for the server, so a failing
        // e-mail request cannot lose it.
        profil::appliquer(_etat, identite);
        const auto e = co_await email;
        if (!moi) co_return;
        _etat.emailVerifie = e.verifie;
        _etat.emailAffiche = e.adresse;
    } catch (const std::exception& e) {
        // A failed load is logged and not passed on. The page is still built below with whatever
        // reached _etat before the exception.
        journal(QStringLiteral("⚠️ [Profil] chargement : ") + QString::fromUtf8(e.what()));
    }
    // Tested again because the catch branch arrives here too, and the screen may have gone during
    // the wait that threw.
    if (!moi) co_return;
    _etat.chargement = false;
    // The page is built while the panel still covers it, and charge() goes out last, so a listener
    // finds the cards complete and filled.
    construirePage();
    _chargementPanneau->hide();
    emit charge();
}

// Reads the identity and the role again after they may have changed in the store. The order
// matters at the end: actualiser() takes the header texts from the form fields, so
// appliquerIdentite() runs before it.
QCoro::Task<> ProfileScreen::rechargerProfil()
{
    QPointer<ProfileScreen> moi = this;
    const auto p = co_await profil::_loadUserProfile();
    if (!moi) co_return;
    profil::appliquer(_etat, p);
    profil::_loadRole(_etat);
    appliquerIdentite();
    actualiser();
}

// Refreshes the e-mail card alone. It leaves the identity in _etat and the fields of the form as
// they are, so text typed and not yet saved stays in place.
QCoro::Task<> ProfileScreen::chargerEmail()
{
    QPointer<ProfileScreen> moi = this;
    const auto e = co_await profil::_loadEmailStatus();
    if (!moi) co_return;
    _etat.emailVerifie = e.verifie;
    _etat.emailAffiche = e.adresse;
    actualiser();
}

// ---------------------------------------------------------------------------------------------
// Page

void ProfileScreen::construirePage()
{
    // Cards are appended to _colonne and nothing clears it first, so this runs once per screen. A
    // second call would show each card twice and leave the members pointing at the newer copies.
    _colonne->addWidget(_profileHeaderCard());
    _colonne->addWidget(_emailVerifSection());
    // An exact comparison is enough, because _loadZoneSetting() has already trimmed the sector and
    // put it in capitals. For other sectors _zone stays null.
    if (_etat.secteurZone == QLatin1String("SERVICE ABONNEMENT")) _colonne->addWidget(_zoneSection());

    auto* formulaire = new QWidget(_page);
    formulaire->setObjectName(QStringLiteral("formulaireProfil"));
    auto* lf = new QVBoxLayout(formulaire);
    lf->setContentsMargins(0, 0, 0, 0);
    auto* ligneModifier = new QHBoxLayout;
    ligneModifier->addStretch();
    // A non-null _modifier is what actualiser() takes as proof that the page exists. From here
    // until _positionSection() has run, that test would pass while _actualiserPosition is still
    // null, so nothing in between may call actualiser().
    _modifier = new QPushButton(QStringLiteral("Modifier"), formulaire);
    poserIcone(_modifier, QStringLiteral("save"));
    _modifier->setObjectName(QStringLiteral("modifier"));
    _modifier->setAccessibleName(QStringLiteral("Modifier"));
    connect(_modifier, &QPushButton::clicked, this, [this] { _saveProfileChanges(); });
    ligneModifier->addWidget(_modifier);
    lf->addLayout(ligneModifier);
    construireIdentite(lf);
    construireReglages(lf);
    lf->addWidget(_positionSection());
    // Decided from the role held in _etat when the page is built. The button is not added later if
    // the role changes while the screen stays open.
    if (_etat.estAdmin()) {
        auto* reinit = new QPushButton(QStringLiteral("Réinitialiser"), formulaire);
        reinit->setObjectName(QStringLiteral("reinitialiser"));
        reinit->setAccessibleName(reinit->text());
        reinit->setStyleSheet(QStringLiteral("QPushButton{background:#c62828;color:white;padding:10px;border-radius:8px;}"));
        connect(reinit, &QPushButton::clicked, this, [this] {
            // Replaces this screen instead of pushing a page over it, so going back from the reset
            // does not return to a profile built from the old data.
            if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, new RestaurerPage);
        });
        lf->addWidget(reinit);
    }
    _colonne->addWidget(formulaire);
    _colonne->addStretch();
    // Identity first, then the refresh: the header card copies its company, branch and rate from
    // the form fields.
    appliquerIdentite();
    actualiser();
}

QWidget* ProfileScreen::_profileHeaderCard()
{
    auto* c = new QFrame(_page);
    c->setObjectName(QStringLiteral("carteEntete"));
    // The selectors carry the object name of the card, so the gradient stays on the card itself
    // and the labels inside it get just the white text.
    c->setStyleSheet(QStringLiteral("QFrame#carteEntete{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #1565c0,stop:1 #42a5f5);"
                                    "border-radius:14px;} QFrame#carteEntete QLabel{color:white;}"));
    auto* l = new QHBoxLayout(c);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(16);
    auto* cadre = new QWidget(c);
    // The logo and its badge overlap, which a layout would not allow, so both are placed by hand.
    // The badge starts at 56 and is 26 wide, ending at 82, two pixels inside the 84 pixel frame.
    cadre->setFixedSize(84, 84);
    _logo = new QLabel(cadre);
    _logo->setObjectName(QStringLiteral("logoEntreprise"));
    _logo->setGeometry(0, 0, 78, 78);
    _logo->setAlignment(Qt::AlignCenter);
    _badgeLogo = new QToolButton(cadre);
    _badgeLogo->setObjectName(QStringLiteral("badgeLogo"));
    _badgeLogo->setAccessibleName(QStringLiteral("Modifier le logo"));
    _badgeLogo->setGeometry(56, 56, 26, 26);
    _badgeLogo->setIconSize(QSize(16, 16));
    _badgeLogo->setStyleSheet(QStringLiteral("QToolButton{background:white;border-radius:13px;}"));
    connect(_badgeLogo, &QToolButton::clicked, this, [this] {
        if (!_etat.logoOccupe) _editLogo();
    });
    l->addWidget(cadre, 0, Qt::AlignTop);

    auto* droite = new QVBoxLayout;
    droite->setSpacing(6);
    _nomEntreprise = new QLabel(c);
    _nomEntreprise->setObjectName(QStringLiteral("nomEntreprise"));
    _nomEntreprise->setWordWrap(true);
    // Leaves room for about two lines of the 20px title, measured from the label's font before the
    // style sheet enlarges it, hence the factor of 14/10. With a line spacing of 16: 16 * 2 * 14 /
    // 10 = 44 in whole numbers, plus 4 gives 48.
    _nomEntreprise->setMaximumHeight(_nomEntreprise->fontMetrics().lineSpacing() * 2 * 14 / 10 + 4);
    _nomEntreprise->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
    droite->addWidget(_nomEntreprise);
    auto* puces = new QHBoxLayout;
    puces->setSpacing(6);
    // The icon name is kept as a property of the label, because actualiser() writes the icon and
    // the text together as one piece of rich text each time and needs the name again.
    auto _headerChip = [c](const QString& icone, const QString& nom) {
        auto* p = new QLabel(c);
        p->setObjectName(nom);
        p->setProperty("icone", icone);
        p->setTextFormat(Qt::RichText);
        p->setStyleSheet(QStringLiteral("background:rgba(255,255,255,0.22);border-radius:11px;padding:3px 10px;"));
        return p;
    };
    _puceRole = _headerChip(QStringLiteral("badge"), QStringLiteral("puceRole"));
    _puceSuccursale = _headerChip(QStringLiteral("store"), QStringLiteral("puceSuccursale"));
    _puceDevise = _headerChip(QStringLiteral("payments"), QStringLiteral("puceDevise"));
    for (auto* p : {_puceRole, _puceSuccursale, _puceDevise}) puces->addWidget(p);
    puces->addStretch();
    droite->addLayout(puces);
    auto* actions = new QHBoxLayout;
    auto* modifierLogo = new QPushButton(QStringLiteral("Modifier le logo"), c);
    poserIcone(modifierLogo, QStringLiteral("image"), Qt::white);
    modifierLogo->setObjectName(QStringLiteral("modifierLogo"));
    modifierLogo->setAccessibleName(QStringLiteral("Modifier le logo"));
    modifierLogo->setFlat(true);
    modifierLogo->setCursor(Qt::PointingHandCursor);
    modifierLogo->setStyleSheet(QStringLiteral("QPushButton{color:white;text-decoration:underline;border:none;text-align:left;}"));
    // Unlike the badge, this button is not disabled while a logo operation runs, so the test of
    // logoOccupe is what prevents a second one from starting.
    connect(modifierLogo, &QPushButton::clicked, this, [this] {
        if (!_etat.logoOccupe) _editLogo();
    });
    // Shown by actualiser() only while envoiLogoEnAttente is set, that is, when a logo is still
    // marked as waiting to be sent.
    _envoyerLogo = new QPushButton(QStringLiteral("Envoyer le logo"), c);
    poserIcone(_envoyerLogo, QStringLiteral("cloud_upload"), QColor(0x15, 0x65, 0xc0));
    _envoyerLogo->setObjectName(QStringLiteral("envoyerLogo"));
    _envoyerLogo->setAccessibleName(QStringLiteral("Envoyer le logo"));
    _envoyerLogo->setStyleSheet(QStringLiteral("QPushButton{background:white;color:#1565c0;border-radius:8px;padding:4px 10px;}"));
    connect(_envoyerLogo, &QPushButton::clicked, this, [this] {
        if (!_etat.logoOccupe) _retryUploadLogo();
    });
    actions->addWidget(modifierLogo);
    actions->addWidget(_envoyerLogo);
    actions->addStretch();
    droite->addLayout(actions);
    l->addLayout(droite, 1);
    return c;
}

void ProfileScreen::afficherLogo()
{
    // The label exists only once the header card has been built.
    if (!_logo) return;
    if (_etat.logoLocal) {
        const QPixmap p = pixmapRonde(*_etat.logoLocal, 78);
        _logo->setPixmap(p);
        // Removes the white disc of the placeholder, which would otherwise remain behind the
        // picture after the first logo has been chosen.
        _logo->setStyleSheet({});
    } else {
        // Without a local logo, a 40 pixel shop icon stands on a white disc; the radius of 39 is
        // half of the 78 pixel label.
        _logo->setPixmap(pixmapIcone(QStringLiteral("storefront"), 40, QColor(0x15, 0x65, 0xc0)));
        _logo->setStyleSheet(QStringLiteral("background:white;border-radius:39px;"));
    }
}

QWidget* ProfileScreen::_emailVerifSection()
{
    auto* c = carte(_page, QStringLiteral("carteEmail"));
    _carteEmail = c;
    auto* l = new QHBoxLayout(c);
    _emailIcone = new QLabel(c);
    _emailIcone->setFixedSize(40, 40);
    _emailIcone->setAlignment(Qt::AlignCenter);
    l->addWidget(_emailIcone);
    auto* textes = new QVBoxLayout;
    textes->addWidget(titreGras(QStringLiteral("Adresse email"), c));
    _emailAdresse = new QLabel(c);
    _emailAdresse->setObjectName(QStringLiteral("adresseEmail"));
    _emailStatut = new QLabel(c);
    _emailStatut->setObjectName(QStringLiteral("statutEmail"));
    textes->addWidget(_emailAdresse);
    textes->addWidget(_emailStatut);
    l->addLayout(textes, 1);
    _confirmerEmail = new QPushButton(QStringLiteral("Confirmer"), c);
    _confirmerEmail->setObjectName(QStringLiteral("confirmerEmail"));
    _confirmerEmail->setAccessibleName(_confirmerEmail->text());
    connect(_confirmerEmail, &QPushButton::clicked, this, [this]() -> QCoro::Task<> {
        // The pointer lives in the coroutine frame, while this is reached through the lambda,
        // which disappears with the connection when the screen dies. After the dialog, moi is
        // therefore tested before anything else is used.
        QPointer<ProfileScreen> moi = this;
        const QString adresse = _etat.emailAffiche;
        // The outcome of the dialog is not looked at: the status is asked for again in any case,
        // so the card shows what the server answers.
        co_await EmailVerificationService::showVerifyDialog(this, adresse);
        if (moi) co_await chargerEmail();
    });
    l->addWidget(_confirmerEmail);
    return c;
}

QWidget* ProfileScreen::_zoneSection()
{
    auto* c = carte(_page, QStringLiteral("carteZones"));
    auto* l = new QVBoxLayout(c);
    auto* ligne = new QHBoxLayout;
    auto* textes = new QVBoxLayout;
    textes->addWidget(titreGras(QStringLiteral("Gérer les abonnés par zone"), c));
    textes->addWidget(note(QStringLiteral("Si activé : on choisit d'abord une zone dans l'écran des abonnés."), c));
    ligne->addLayout(textes, 1);
    _zone = new Interrupteur(c);
    _zone->setObjectName(QStringLiteral("gererParZone"));
    _zone->setAccessibleName(QStringLiteral("Gérer les abonnés par zone"));
    _zone->setChecked(_etat.gererParZone);
    connect(_zone, &Interrupteur::clicked, this, [this](bool on) { _setGererParZone(on); });
    ligne->addWidget(_zone);
    l->addLayout(ligne);
    auto* zones = new QPushButton(QStringLiteral("Gérer les zones"), c);
    poserIcone(zones, QStringLiteral("map"));
    zones->setObjectName(QStringLiteral("gererZones"));
    zones->setAccessibleName(QStringLiteral("Gérer les zones"));
    zones->setFlat(true);
    zones->setStyleSheet(QStringLiteral("text-align:left;"));
    connect(zones, &QPushButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new ZonesAbonnesScreen);
    });
    l->addWidget(zones);
    return c;
}

// The switch follows the value read back from the store rather than the click, so it shows what
// has really been kept. The null test covers the sectors for which the zones card is not built.
void ProfileScreen::_setGererParZone(bool on)
{
    prefs().setString(QStringLiteral("gerer_par_zone"), ouiNon(on));
    _etat.gererParZone = prefs().texte(QStringLiteral("gerer_par_zone")) == oui;
    if (_zone) _zone->setChecked(_etat.gererParZone);
}

QWidget* ProfileScreen::_positionSection()
{
    auto* c = carte(_page, QStringLiteral("cartePosition"));
    auto* l = new QVBoxLayout(c);
    auto* titre = new QHBoxLayout;
    titre->addWidget(etiquetteIcone(QStringLiteral("location_on"), 20, QColor(0x0d, 0x47, 0xa1), c));
    titre->addWidget(titreGras(QStringLiteral("Ma position"), c), 1);
    l->addLayout(titre);
    // The keys are preference keys, a subset of those in clesPosition(). This list fixes the order
    // on screen; the hash filled below has no order of its own and serves just to find a label by
    // key.
    const QList<QPair<QString, QString>> lignes = {{QStringLiteral("pays"), QStringLiteral("Pays")},
                                                   {QStringLiteral("etat"), QStringLiteral("Province / État")},
                                                   {QStringLiteral("commune"), QStringLiteral("Commune")},
                                                   {QStringLiteral("date_derniere_localisation"), QStringLiteral("Position mise à jour")}};
    for (const auto& [cle, libelle] : lignes) {
        auto* _posRow = new QLabel(c);
        _posRow->setObjectName(QStringLiteral("position_") + cle);
        // The caption is kept apart from the text, since actualiser() writes the whole line anew
        // from the caption and the current value.
        _posRow->setProperty("libelle", libelle);
        _lignesPosition.insert(cle, _posRow);
        l->addWidget(_posRow);
    }
    _actualiserPosition = new QPushButton(c);
    _actualiserPosition->setObjectName(QStringLiteral("actualiserPosition"));
    _actualiserPosition->setAccessibleName(QStringLiteral("Actualiser ma position"));
    _actualiserPosition->setIconSize(QSize(18, 18));
    connect(_actualiserPosition, &QPushButton::clicked, this, [this] { _refreshPosition(); });
    l->addWidget(_actualiserPosition);
    return c;
}

QCoro::Task<> ProfileScreen::_refreshPosition()
{
    // The flag is set before the first wait, so a second click during the search for the position
    // ends here.
    if (_etat.actualisationPosition) co_return;
    QPointer<ProfileScreen> moi = this;
    _etat.actualisationPosition = true;
    actualiser();
    const bool ok = co_await LocationService::pushLocationToServer(true);
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    auto& p = prefs();
    // Runs after a failure too. A key that the store lacks leaves the value already shown, instead
    // of blanking the line.
    for (const QString& cle : profil::clesPosition())
        if (const auto v = p.getString(cle)) _etat.position.insert(cle, *v);
    _etat.actualisationPosition = false;
    actualiser();
    _toast(ok ? QStringLiteral("Position actualisée.")
              : QStringLiteral("Impossible d'actualiser la position (vérifiez GPS et connexion)."));
}

// ---------------------------------------------------------------------------------------------
// Refresh of everything that follows the state

void ProfileScreen::actualiser()
{
    // Null until construirePage() has started, which makes an early call harmless. The widgets
    // used below without a test all belong to the same construction.
    if (!_modifier) return;
    // While a save is running the button is disabled, so the form cannot be sent twice, and the
    // busy bar is lifted above the cards.
    _modifier->setEnabled(!_etat.enregistrement);
    _indicateurEnregistrement->setVisible(_etat.enregistrement);
    if (_etat.enregistrement) _indicateurEnregistrement->raise();

    // Header card: it reads what was last typed in the form.
    const QString entreprise = _champs.value(QStringLiteral("entreprise")) ? _champs[QStringLiteral("entreprise")]->text().trimmed() : QString();
    // A company name left empty or made of spaces gives the general title, so the header never
    // shows an empty line.
    _nomEntreprise->setText(entreprise.isEmpty() ? QStringLiteral("Mon entreprise") : entreprise);
    const QString succursale = _champs.value(QStringLiteral("nomsuccursale")) ? _champs[QStringLiteral("nomsuccursale")]->text().trimmed() : QString();
    const QString taux = _champs.value(QStringLiteral("taux")) ? _champs[QStringLiteral("taux")]->text() : QString();
    const QList<QPair<QLabel*, QString>> puces = {{_puceRole, _etat.role},
                                                  {_puceSuccursale, succursale},
                                                  {_puceDevise, profil::_libelleDeviseDefaut(_etat.devise, taux)}};
    // The text is escaped before its spaces become &nbsp; entities; the other way round the
    // ampersands of these entities would be escaped and shown. "A & B" becomes
    // "A&nbsp;&amp;&nbsp;B".
    for (const auto& [puce, texte] : puces) {
        // The text keeps its spaces as they are; the chip is one line.
        puce->setText(htmlIcone(puce->property("icone").toString(), 14) + QStringLiteral("&nbsp;") +
                      texte.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
        // The label holds markup and an icon, so the plain text is given separately for screen
        // readers.
        puce->setAccessibleName(texte);
        // An empty text hides the chip: without a currency _libelleDeviseDefaut() returns an empty
        // string and the currency chip disappears.
        puce->setVisible(!texte.isEmpty());
    }
    afficherLogo();
    poserIcone(_badgeLogo, _etat.logoOccupe ? QStringLiteral("hourglass_empty") : QStringLiteral("edit"), QColor(0x15, 0x65, 0xc0));
    _badgeLogo->setEnabled(!_etat.logoOccupe);
    _envoyerLogo->setVisible(_etat.envoiLogoEnAttente);

    // E-mail card.
    _emailAdresse->setText(_etat.emailAffiche.isEmpty() ? QStringLiteral("—") : _etat.emailAffiche);
    _emailStatut->setTextFormat(Qt::RichText);
    _emailStatut->setText(_etat.emailVerifie ? htmlIcone(QStringLiteral("check_circle"), 14) + QStringLiteral("&nbsp;Confirmée")
                                             : htmlIcone(QStringLiteral("warning"), 14) + QStringLiteral("&nbsp;Non confirmée"));
    _emailStatut->setAccessibleName(_etat.emailVerifie ? QStringLiteral("Confirmée") : QStringLiteral("Non confirmée"));
    // One colour, green when confirmed and blue when not, is shared by the status text, the disc
    // behind the icon and the border of the card.
    const QString accent = _etat.emailVerifie ? QStringLiteral("#2e7d32") : QStringLiteral("#1565c0");
    _emailStatut->setStyleSheet(QStringLiteral("color:%1;").arg(accent));
    poserIcone(_emailIcone, _etat.emailVerifie ? QStringLiteral("verified") : QStringLiteral("mail"), 22, Qt::white);
    _emailIcone->setStyleSheet(QStringLiteral("background:%1;border-radius:20px;").arg(accent));
    _carteEmail->setStyleSheet(QStringLiteral("QFrame#carteEmail{border:1px solid %1;border-radius:10px;}").arg(accent));
    _confirmerEmail->setVisible(!_etat.emailVerifie);

    // Position card.
    for (auto it = _lignesPosition.begin(); it != _lignesPosition.end(); ++it) {
        // An empty value is replaced by a wording that agrees with the French noun: "non défini"
        // for pays, "non définie" for the others. The date goes through _formatMaj(), which has
        // its own word for an empty value.
        const QString v = _etat.position.value(it.key());
        QString texte;
        if (it.key() == QLatin1String("date_derniere_localisation")) texte = profil::_formatMaj(v);
        else texte = v.isEmpty() ? (it.key() == QLatin1String("pays") ? QStringLiteral("non défini") : QStringLiteral("non définie")) : v;
        it.value()->setText(QStringLiteral("• ") + it.value()->property("libelle").toString() + QStringLiteral(" : ") + texte);
    }
    _actualiserPosition->setText(_etat.actualisationPosition ? QStringLiteral("Actualisation…") : QStringLiteral("Actualiser ma position"));
    poserIcone(_actualiserPosition, _etat.actualisationPosition ? QStringLiteral("hourglass_empty") : QStringLiteral("my_location"));
    _actualiserPosition->setEnabled(!_etat.actualisationPosition);

    // Switches and the sections they govern.
    for (auto it = _interrupteurs.begin(); it != _interrupteurs.end(); ++it) it.value()->setChecked(_etat.on(it.key()));
    // The conditions are evaluated again at each refresh, so sections open and close with the
    // state without links between individual switches.
    for (const auto& [section, condition] : std::as_const(_conditionnels)) section->setVisible(condition());
    // The order must match the order in which the switches were added to _quantites, as they are
    // paired by index. With quantiteVente at "zero5", index 1 is on and the other two are off.
    const QStringList quantites = {QStringLiteral("one"), QStringLiteral("zero5"), QStringLiteral("zero25")};
    for (int i = 0; i < _quantites.size(); ++i) _quantites[i]->setChecked(_etat.quantiteVente == quantites[i]);
    // Follows the text in the two fields, saved or not. Both must have been registered in _valeurs
    // when _equivalence exists, as operator[] would insert a null pointer for a missing key.
    if (_equivalence) {
        const QString devise = _etat.devise.value_or(QString());
        _equivalence->setText(QStringLiteral("Équivalence: ") + _valeurs[QStringLiteral("points_fidelite")]->text() +
                              QStringLiteral(" point(s) = ") + _valeurs[QStringLiteral("montant_points")]->text() +
                              QLatin1Char(' ') + devise);
    }
    // In contrast to the line above, the margin comes from _etat, so it is the applied value and
    // not one being typed.
    if (_margeActuelle)
        _margeActuelle->setText(QStringLiteral("Définir le pourcentage afin de générer le prix de vente de chaque produit sur base de "
                                               "son prix ou coût d'achat.\nMarge actuelle appliqué est ") +
                                _etat.valeur(QStringLiteral("valeur_marge_commercial")) + QStringLiteral("%"));
}
}
