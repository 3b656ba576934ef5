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
namespace {
const QString oui = QStringLiteral("oui");
const QString non = QStringLiteral("non");

QString ouiNon(bool on) { return on ? oui : non; }

// A read-only field that acts when tapped (civility, sizes, school hours).
class ChampTouche : public QLineEdit {
public:
    std::function<void()> surTouche;
    using QLineEdit::QLineEdit;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseReleaseEvent(e);
        if (surTouche && isEnabled()) surTouche();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (surTouche && isEnabled() && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            surTouche();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

// A card of the settings list that opens a page when pressed, by mouse or keyboard; its
// subtitle wraps so that the card follows the page's width.
class CarteEntree : public QPushButton {
public:
    CarteEntree(const QString& nom, const QString& nomIcone, const QString& titre, const QString& sousTitre, QWidget* parent)
        : QPushButton(parent)
    {
        setObjectName(nom);
        setAccessibleName(titre);
        setAccessibleDescription(sousTitre);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:1px solid #d0d7e2;border-radius:10px;padding:10px;}"));
        auto* l = new QHBoxLayout(this);
        auto* i = etiquetteIcone(nomIcone, 22, QColor(0x0d, 0x47, 0xa1), this);
        i->setStyleSheet(QStringLiteral("border:none;"));
        l->addWidget(i, 0, Qt::AlignTop);
        auto* textes = new QVBoxLayout;
        auto* t = new QLabel(titre, this);
        t->setStyleSheet(QStringLiteral("font-weight:bold;border:none;"));
        auto* st = new QLabel(sousTitre, this);
        st->setWordWrap(true);
        st->setStyleSheet(QStringLiteral("color:#616161;border:none;"));
        textes->addWidget(t);
        textes->addWidget(st);
        l->addLayout(textes, 1);
        auto* chevron = etiquetteIcone(QStringLiteral("chevron_right"), 22, QColor(0x75, 0x75, 0x75), this);
        chevron->setStyleSheet(QStringLiteral("border:none;"));
        l->addWidget(chevron);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }
};

QFrame* carte(QWidget* parent, const QString& nom)
{
    auto* c = new QFrame(parent);
    c->setObjectName(nom);
    c->setFrameShape(QFrame::StyledPanel);
    c->setStyleSheet(QStringLiteral("QFrame#%1{border:1px solid #d0d7e2;border-radius:10px;background:palette(base);}").arg(nom));
    return c;
}

QLabel* titreGras(const QString& texte, QWidget* parent)
{
    auto* t = new QLabel(texte, parent);
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("font-weight:bold;"));
    return t;
}

QLabel* note(const QString& texte, QWidget* parent)
{
    auto* t = new QLabel(texte, parent);
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("color:#616161;"));
    return t;
}

// A labelled text field with its save button at its end.
QLineEdit* champAvecEnregistrer(QVBoxLayout* l, QWidget* parent, const QString& nom, const QString& libelle,
                                const QString& valeur, std::function<void()> enregistrer)
{
    auto* etiquette = new QLabel(libelle, parent);
    auto* ligne = new QHBoxLayout;
    auto* e = new QLineEdit(valeur, parent);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    etiquette->setBuddy(e);
    auto* b = new QToolButton(parent);
    b->setObjectName(nom + QStringLiteral("_enregistrer"));
    poserIcone(b, QStringLiteral("save"));
    b->setToolTip(QStringLiteral("Enregistrer"));
    b->setAccessibleName(QStringLiteral("Enregistrer ") + libelle.trimmed());
    QObject::connect(b, &QToolButton::clicked, parent, [enregistrer] { enregistrer(); });
    ligne->addWidget(e, 1);
    ligne->addWidget(b);
    l->addWidget(etiquette);
    l->addLayout(ligne);
    return e;
}

QPixmap pixmapRonde(const QString& fichier, int taille)
{
    QPixmap source(fichier);
    QPixmap r(taille, taille);
    r.fill(Qt::transparent);
    if (source.isNull()) return r;
    source = source.scaled(taille, taille, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter p(&r);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath chemin;
    chemin.addEllipse(0, 0, taille, taille);
    p.setClipPath(chemin);
    p.drawPixmap((taille - source.width()) / 2, (taille - source.height()) / 2, source);
    p.setClipping(false);
    p.setPen(QPen(Qt::white, 3));
    p.drawEllipse(1, 1, taille - 2, taille - 2);
    return r;
}

}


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
    auto* fond = new QWidget;
    auto* centre = new QHBoxLayout(fond);
    _page = new QWidget(fond);
    _page->setObjectName(QStringLiteral("sectionsProfil"));
    _page->setMaximumWidth(760);
    centre->addWidget(_page);
    _colonne = new QVBoxLayout(_page);
    _colonne->setSpacing(10);
    defilement->setWidget(fond);
    racine->addWidget(defilement, 1);

    _indicateurEnregistrement = new QProgressBar(this);
    _indicateurEnregistrement->setObjectName(QStringLiteral("indicateurEnregistrement"));
    _indicateurEnregistrement->setRange(0, 0);
    _indicateurEnregistrement->setFixedSize(120, 12);
    _indicateurEnregistrement->hide();

    _chargementPanneau = new QWidget(this);
    _chargementPanneau->setObjectName(QStringLiteral("chargementProfil"));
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

    _initData();
}

void ProfileScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _chargementPanneau->setGeometry(rect());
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
    if (!ecranToujoursAffiche(this)) return;
    BarreMessage::afficher(this, texte, fond.isValid() ? fond : BarreMessage::neutre(), 4000);
}

// ---------------------------------------------------------------------------------------------
// Loading

QCoro::Task<> ProfileScreen::_initData()
{
    QPointer<ProfileScreen> moi = this;
    try {
        // All loads start together; the two that wait (secrets, the server) are awaited last.
        auto profil = profil::_loadUserProfile();
        auto email = profil::_loadEmailStatus();
        profil::_loadRole(_etat);
        profil::_loadTotCaValue(_etat);
        profil::_initQuantiteVente(_etat);
        profil::_loadPositionAndLogo(_etat);
        profil::_loadZoneSetting(_etat);
        const auto identite = co_await profil;
        if (!moi) co_return;
        profil::appliquer(_etat, identite);
        const auto e = co_await email;
        if (!moi) co_return;
        _etat.emailVerifie = e.verifie;
        _etat.emailAffiche = e.adresse;
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Profil] chargement : ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    _etat.chargement = false;
    construirePage();
    _chargementPanneau->hide();
    emit charge();
}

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
    _colonne->addWidget(_profileHeaderCard());
    _colonne->addWidget(_emailVerifSection());
    if (_etat.secteurZone == QLatin1String("SERVICE ABONNEMENT")) _colonne->addWidget(_zoneSection());

    auto* formulaire = new QWidget(_page);
    formulaire->setObjectName(QStringLiteral("formulaireProfil"));
    auto* lf = new QVBoxLayout(formulaire);
    lf->setContentsMargins(0, 0, 0, 0);
    auto* ligneModifier = new QHBoxLayout;
    ligneModifier->addStretch();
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
    if (_etat.estAdmin()) {
        auto* reinit = new QPushButton(QStringLiteral("Réinitialiser"), formulaire);
        reinit->setObjectName(QStringLiteral("reinitialiser"));
        reinit->setAccessibleName(reinit->text());
        reinit->setStyleSheet(QStringLiteral("QPushButton{background:#c62828;color:white;padding:10px;border-radius:8px;}"));
        connect(reinit, &QPushButton::clicked, this, [this] {
            if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, new RestaurerPage);
        });
        lf->addWidget(reinit);
    }
    _colonne->addWidget(formulaire);
    _colonne->addStretch();
    appliquerIdentite();
    actualiser();
}

QWidget* ProfileScreen::_profileHeaderCard()
{
    auto* c = new QFrame(_page);
    c->setObjectName(QStringLiteral("carteEntete"));
    c->setStyleSheet(QStringLiteral("QFrame#carteEntete{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #1565c0,stop:1 #42a5f5);"
                                    "border-radius:14px;} QFrame#carteEntete QLabel{color:white;}"));
    auto* l = new QHBoxLayout(c);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(16);
    auto* cadre = new QWidget(c);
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
    _nomEntreprise->setMaximumHeight(_nomEntreprise->fontMetrics().lineSpacing() * 2 * 14 / 10 + 4);
    _nomEntreprise->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
    droite->addWidget(_nomEntreprise);
    auto* puces = new QHBoxLayout;
    puces->setSpacing(6);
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
    connect(modifierLogo, &QPushButton::clicked, this, [this] {
        if (!_etat.logoOccupe) _editLogo();
    });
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
    if (!_logo) return;
    if (_etat.logoLocal) {
        const QPixmap p = pixmapRonde(*_etat.logoLocal, 78);
        _logo->setPixmap(p);
        _logo->setStyleSheet({});
    } else {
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
        QPointer<ProfileScreen> moi = this;
        const QString adresse = _etat.emailAffiche;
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
    const QList<QPair<QString, QString>> lignes = {{QStringLiteral("pays"), QStringLiteral("Pays")},
                                                   {QStringLiteral("etat"), QStringLiteral("Province / État")},
                                                   {QStringLiteral("commune"), QStringLiteral("Commune")},
                                                   {QStringLiteral("date_derniere_localisation"), QStringLiteral("Position mise à jour")}};
    for (const auto& [cle, libelle] : lignes) {
        auto* _posRow = new QLabel(c);
        _posRow->setObjectName(QStringLiteral("position_") + cle);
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
    if (_etat.actualisationPosition) co_return;
    QPointer<ProfileScreen> moi = this;
    _etat.actualisationPosition = true;
    actualiser();
    const bool ok = co_await LocationService::pushLocationToServer(true);
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    auto& p = prefs();
    for (const QString& cle : profil::clesPosition())
        if (const auto v = p.getString(cle)) _etat.position.insert(cle, *v);
    _etat.actualisationPosition = false;
    actualiser();
    _toast(ok ? QStringLiteral("Position actualisée.")
              : QStringLiteral("Impossible d'actualiser la position (vérifiez GPS et connexion)."));
}

// ---------------------------------------------------------------------------------------------
// Identity form

namespace {
enum class Editeur { Tous, Admin, Personne, AdminSeul, Touche };
struct ChampIdentite {
    const char* cle;
    const char* libelle;
    Editeur editeur;
    const char* message;
    bool deuxLignes = false;
    bool masque = false;
};
const ChampIdentite champsIdentite[] = {
    {"nom", "Nom", Editeur::Tous, "Veuillez entrer votre nom"},
    {"telephone", "Téléphone (WhatsApp)", Editeur::Admin, nullptr},
    {"taux", "Taux de change", Editeur::Admin, "Veuillez entrer le taux de change"},
    {"zolt", "Mention Zolt", Editeur::AdminSeul, "Veuillez entrer oui ou non"},
    {"mdpadmin", "Mot de passe Admin pour suppression", Editeur::AdminSeul, "Veuillez entrer le mot de passe", false, true},
    {"entreprise", "Entreprise", Editeur::Admin, "Veuillez saisir nom de entreprise"},
    {"nomsuccursale", "Nom de la succursale", Editeur::Admin, "Veuillez saisir nom de la succursale"},
    {"secteur", "Secteur", Editeur::Personne, "Veuillez saisir nom du secteur"},
    {"adresse", "Adresse", Editeur::Admin, "Veuillez entrer adresse", true},
    {"civilite", "Civilité", Editeur::Touche, "Veuillez choisir votre civilité"},
    {"email", "Email", Editeur::Personne, "Veuillez entrer votre email"},
    {"password", "Mot de passe", Editeur::Tous, "Veuillez entrer un mot de passe", false, true},
    {"role", "Rôle", Editeur::Personne, "Veuillez saisir le rôle"},
    {"info", "RCCM et IDNAT.", Editeur::Admin, nullptr},
    {"convertir_enfc", "Convertir en FC", Editeur::Admin, nullptr},
    {"modifier_vente", "Modifier prix de vente", Editeur::Personne, nullptr},
    {"mention_facture", "Note de bas de Facture", Editeur::Admin, nullptr, true},
    {"mention_proforma", "Note de bas de Facture Pro forma", Editeur::Admin, nullptr, true},
    {"taille_entete", "Taille pour entête de Facture / Reçu", Editeur::Touche, nullptr},
    {"taille_normal", "Taille pour le corps de Facture / Reçu", Editeur::Touche, nullptr},
};
}

void ProfileScreen::construireIdentite(QVBoxLayout* l)
{
    const bool admin = _etat.estAdmin();
    QWidget* parent = l->parentWidget();
    for (const auto& c : champsIdentite) {
        const QString cle = QString::fromLatin1(c.cle);
        const QString libelle = QString::fromUtf8(c.libelle);
        if (c.editeur == Editeur::AdminSeul && !admin) continue;
        if (cle == QLatin1String("telephone")) {
            const QString stocke = _etat.champ(cle);
            _telephone = new WhatsappPhoneField(
                libelle,
                [this](const QString& numero, const QString& indicatif, const QString&, bool valide) {
                    _etat.telephoneInternational = numero;
                    _etat.indicatif = indicatif;
                    _etat.telephoneValide = valide || numero.isEmpty();
                },
                stocke == QLatin1String("null") ? QString() : stocke, admin, QStringLiteral("CD"), parent);
            _telephone->setObjectName(QStringLiteral("tel_") + stocke);
            l->addWidget(_telephone);
            continue;
        }
        auto* etiquette = new QLabel(libelle, parent);
        l->addWidget(etiquette);
        QWidget* champ = nullptr;
        if (c.deuxLignes) {
            auto* e = new QPlainTextEdit(parent);
            e->setObjectName(QStringLiteral("champ_") + cle);
            e->setAccessibleName(libelle);
            e->setTabChangesFocus(true);
            e->setFixedHeight(e->fontMetrics().lineSpacing() * 2 + 18);
            e->setReadOnly(!(admin || c.editeur == Editeur::Tous));
            _champsMultiples.insert(cle, e);
            champ = e;
        } else {
            QLineEdit* e = nullptr;
            if (c.editeur == Editeur::Touche) {
                auto* t = new ChampTouche(parent);
                t->setReadOnly(true);
                t->setCursor(Qt::PointingHandCursor);
                if (cle == QLatin1String("civilite")) t->surTouche = [this] { _selectCivilite(); };
                else t->surTouche = [this, cle] { _showFontSizeDialog(cle); };
                e = t;
            } else {
                e = new QLineEdit(parent);
                const bool editable = c.editeur == Editeur::Tous || ((c.editeur == Editeur::Admin || c.editeur == Editeur::AdminSeul) && admin);
                e->setReadOnly(!editable);
            }
            e->setObjectName(QStringLiteral("champ_") + cle);
            e->setAccessibleName(libelle);
            if (c.masque) {
                e->setEchoMode(QLineEdit::Password);
                if (cle == QLatin1String("password")) {
                    auto* bouton = new QToolButton(parent);
                    bouton->setObjectName(QStringLiteral("afficherMotDePasse"));
                    bouton->setText(QStringLiteral("◐"));
                    bouton->setAccessibleName(QStringLiteral("Afficher le mot de passe"));
                    connect(bouton, &QToolButton::clicked, this, [this, e] {
                        _etat.mdpMasque = !_etat.mdpMasque;
                        e->setEchoMode(_etat.mdpMasque ? QLineEdit::Password : QLineEdit::Normal);
                    });
                    auto* ligne = new QHBoxLayout;
                    ligne->addWidget(e, 1);
                    ligne->addWidget(bouton);
                    etiquette->setBuddy(e);
                    l->addLayout(ligne);
                    _champs.insert(cle, e);
                    auto* erreur = new QLabel(parent);
                    erreur->setObjectName(QStringLiteral("erreur_") + cle);
                    erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
                    erreur->hide();
                    _erreurs.insert(cle, erreur);
                    l->addWidget(erreur);
                    continue;
                }
            }
            if (e->isReadOnly() && c.editeur != Editeur::Touche) e->setStyleSheet(QStringLiteral("QLineEdit{background:#f1f3f6;}"));
            _champs.insert(cle, e);
            champ = e;
        }
        etiquette->setBuddy(champ);
        l->addWidget(champ);
        if (c.message || cle == QLatin1String("password")) {
            auto* erreur = new QLabel(parent);
            erreur->setObjectName(QStringLiteral("erreur_") + cle);
            erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
            erreur->hide();
            _erreurs.insert(cle, erreur);
            l->addWidget(erreur);
        }
    }
}

void ProfileScreen::appliquerIdentite()
{
    for (auto it = _champs.begin(); it != _champs.end(); ++it) {
        if (it.key() == QLatin1String("taille_entete")) it.value()->setText(_etat.tailleEntete);
        else if (it.key() == QLatin1String("taille_normal")) it.value()->setText(_etat.tailleNormal);
        else it.value()->setText(_etat.champ(it.key()));
    }
    for (auto it = _champsMultiples.begin(); it != _champsMultiples.end(); ++it) it.value()->setPlainText(_etat.champ(it.key()));
    // The telephone field is built anew when the stored number changes.
    const QString stocke = _etat.champ(QStringLiteral("telephone"));
    if (_telephone && _telephone->objectName() != QStringLiteral("tel_") + stocke) {
        auto* ancien = _telephone;
        auto* l = qobject_cast<QVBoxLayout*>(ancien->parentWidget()->layout());
        const int index = l ? l->indexOf(ancien) : -1;
        _telephone = new WhatsappPhoneField(
            QStringLiteral("Téléphone (WhatsApp)"),
            [this](const QString& numero, const QString& indicatif, const QString&, bool valide) {
                _etat.telephoneInternational = numero;
                _etat.indicatif = indicatif;
                _etat.telephoneValide = valide || numero.isEmpty();
            },
            stocke == QLatin1String("null") ? QString() : stocke, _etat.estAdmin(), QStringLiteral("CD"), ancien->parentWidget());
        _telephone->setObjectName(QStringLiteral("tel_") + stocke);
        if (l && index >= 0) l->insertWidget(index, _telephone);
        ancien->deleteLater();
    }
}

void ProfileScreen::lireFormulaire()
{
    for (auto it = _champs.cbegin(); it != _champs.cend(); ++it)
        if (!it.key().startsWith(QLatin1String("taille_"))) _etat.identite.insert(it.key(), it.value()->text());
    for (auto it = _champsMultiples.cbegin(); it != _champsMultiples.cend(); ++it)
        _etat.identite.insert(it.key(), it.value()->toPlainText());
}

bool ProfileScreen::validerFormulaire()
{
    bool valide = true;
    for (const auto& c : champsIdentite) {
        const QString cle = QString::fromLatin1(c.cle);
        QLabel* erreur = _erreurs.value(cle);
        if (!erreur) continue;
        const QString texte = _champsMultiples.contains(cle) ? _champsMultiples[cle]->toPlainText() : _champs[cle]->text();
        QString message;
        if (texte.isEmpty() && c.message) message = QString::fromUtf8(c.message);
        else if (cle == QLatin1String("password") && !texte.isEmpty() && texte.size() < 6)
            message = QStringLiteral("Le mot de passe doit contenir au moins 6 caractères");
        erreur->setText(message);
        erreur->setVisible(!message.isEmpty());
        valide = valide && message.isEmpty();
    }
    return valide;
}

QCoro::Task<> ProfileScreen::_saveProfileChanges()
{
    if (_etat.enregistrement) co_return;
    if (!validerFormulaire()) co_return;
    if (_etat.estAdmin() && !_etat.telephoneValide) {
        _toast(QStringLiteral("Numéro de téléphone invalide (format WhatsApp attendu)."));
        co_return;
    }
    QPointer<ProfileScreen> moi = this;
    lireFormulaire();
    _etat.enregistrement = true;
    actualiser();
    const auto r = co_await profil::enregistrerProfil(_etat);
    if (!moi) co_return;
    if (r.succes) {
        if (_etat.estAdmin())
        {
            const bool exiger = _etat.on(QString::fromLatin1(AdminGuard::cleExiger));
            const QString mdpAdmin = _etat.champ(QString::fromLatin1(secret::mdpAdmin));
            co_await AdminGuard::enregistrer(exiger, mdpAdmin);
        }
        if (!moi) co_return;
        rechargerProfil();
    }
    _toast(r.message);
    _etat.enregistrement = false;
    actualiser();
}

QCoro::Task<> ProfileScreen::_selectCivilite()
{
    QPointer<ProfileScreen> moi = this;
    auto* d = new QDialog(window());
    d->setObjectName(QStringLiteral("DialogueCivilite"));
    d->setWindowTitle(QStringLiteral("Civilité"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(titreGras(QStringLiteral("Civilité"), d));
    QString choix;
    for (const char* c : {"Mr.", "Mme", "Mlle"}) {
        auto* b = new QPushButton(QString::fromUtf8(c), d);
        b->setObjectName(QStringLiteral("civilite_") + QString::fromUtf8(c));
        b->setAccessibleName(b->text());
        connect(b, &QPushButton::clicked, d, [d, b, &choix] {
            choix = b->text();
            d->accept();
        });
        l->addWidget(b);
    }
    d->setModal(true);
    d->open();
    const int r = co_await qCoro(d, &QDialog::finished);
    const QString choisi = choix;
    d->deleteLater();
    if (!moi || r != QDialog::Accepted || choisi.isEmpty()) co_return;
    if (auto* e = _champs.value(QStringLiteral("civilite"))) e->setText(choisi);
}

// ---------------------------------------------------------------------------------------------
// Refresh of everything that follows the state

void ProfileScreen::actualiser()
{
    if (!_modifier) return;
    _modifier->setEnabled(!_etat.enregistrement);
    _indicateurEnregistrement->setVisible(_etat.enregistrement);
    if (_etat.enregistrement) _indicateurEnregistrement->raise();

    // Header card: it reads what was last typed in the form.
    const QString entreprise = _champs.value(QStringLiteral("entreprise")) ? _champs[QStringLiteral("entreprise")]->text().trimmed() : QString();
    _nomEntreprise->setText(entreprise.isEmpty() ? QStringLiteral("Mon entreprise") : entreprise);
    const QString succursale = _champs.value(QStringLiteral("nomsuccursale")) ? _champs[QStringLiteral("nomsuccursale")]->text().trimmed() : QString();
    const QString taux = _champs.value(QStringLiteral("taux")) ? _champs[QStringLiteral("taux")]->text() : QString();
    const QList<QPair<QLabel*, QString>> puces = {{_puceRole, _etat.role},
                                                  {_puceSuccursale, succursale},
                                                  {_puceDevise, profil::_libelleDeviseDefaut(_etat.devise, taux)}};
    for (const auto& [puce, texte] : puces) {
        // The text keeps its spaces as they are; the chip is one line.
        puce->setText(htmlIcone(puce->property("icone").toString(), 14) + QStringLiteral("&nbsp;") +
                      texte.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
        puce->setAccessibleName(texte);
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
    const QString accent = _etat.emailVerifie ? QStringLiteral("#2e7d32") : QStringLiteral("#1565c0");
    _emailStatut->setStyleSheet(QStringLiteral("color:%1;").arg(accent));
    poserIcone(_emailIcone, _etat.emailVerifie ? QStringLiteral("verified") : QStringLiteral("mail"), 22, Qt::white);
    _emailIcone->setStyleSheet(QStringLiteral("background:%1;border-radius:20px;").arg(accent));
    _carteEmail->setStyleSheet(QStringLiteral("QFrame#carteEmail{border:1px solid %1;border-radius:10px;}").arg(accent));
    _confirmerEmail->setVisible(!_etat.emailVerifie);

    // Position card.
    for (auto it = _lignesPosition.begin(); it != _lignesPosition.end(); ++it) {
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
    for (const auto& [section, condition] : std::as_const(_conditionnels)) section->setVisible(condition());
    const QStringList quantites = {QStringLiteral("one"), QStringLiteral("zero5"), QStringLiteral("zero25")};
    for (int i = 0; i < _quantites.size(); ++i) _quantites[i]->setChecked(_etat.quantiteVente == quantites[i]);
    if (_equivalence) {
        const QString devise = _etat.devise.value_or(QString());
        _equivalence->setText(QStringLiteral("Équivalence: ") + _valeurs[QStringLiteral("points_fidelite")]->text() +
                              QStringLiteral(" point(s) = ") + _valeurs[QStringLiteral("montant_points")]->text() +
                              QLatin1Char(' ') + devise);
    }
    if (_margeActuelle)
        _margeActuelle->setText(QStringLiteral("Définir le pourcentage afin de générer le prix de vente de chaque produit sur base de "
                                               "son prix ou coût d'achat.\nMarge actuelle appliqué est ") +
                                _etat.valeur(QStringLiteral("valeur_marge_commercial")) + QStringLiteral("%"));
}

// ---------------------------------------------------------------------------------------------
// Settings sections

Interrupteur* ProfileScreen::interrupteur(QVBoxLayout* l, const QString& cle, const QString& libelle, const QString& texteNote)
{
    QWidget* parent = l->parentWidget();
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("ligne_") + cle);
    auto* lv = new QVBoxLayout(ligne);
    lv->setContentsMargins(0, 2, 0, 2);
    auto* lh = new QHBoxLayout;
    auto* etiquette = new QLabel(libelle, ligne);
    etiquette->setWordWrap(true);
    auto* s = new Interrupteur(ligne);
    s->setObjectName(QStringLiteral("interrupteur_") + cle);
    s->setAccessibleName(libelle.trimmed());
    etiquette->setBuddy(s);
    lh->addWidget(etiquette, 3);
    lh->addWidget(s, 1, Qt::AlignRight);
    lv->addLayout(lh);
    if (!texteNote.isEmpty()) lv->addWidget(note(texteNote, ligne));
    // The switch shows the stored position: a handler that waits keeps it until it ends.
    connect(s, &Interrupteur::clicked, this, [this, s, cle](bool on) {
        s->setChecked(_etat.on(cle));
        basculer(cle, on);
    });
    _interrupteurs.insert(cle, s);
    l->addWidget(ligne);
    return s;
}

void ProfileScreen::siAllume(QWidget* section, std::function<bool()> condition)
{
    _conditionnels.append({section, std::move(condition)});
}

// A card mention: two lines, 80 characters at most, stored as typed on every change.
void ProfileScreen::mentionDeCarte(QVBoxLayout* l, QWidget* parent, const QString& cle, const QString& libelle)
{
    auto* et = new QLabel(libelle, parent);
    et->setObjectName(QStringLiteral("etiquette_") + cle);
    auto* mention = new QPlainTextEdit(_etat.valeur(cle), parent);
    mention->setObjectName(QStringLiteral("valeur_") + cle);
    mention->setAccessibleName(libelle);
    mention->setPlaceholderText(QStringLiteral("Ex : Cette carte est strictement personnelle."));
    mention->setFixedHeight(mention->fontMetrics().lineSpacing() * 2 + 18);
    mention->setTabChangesFocus(true);
    et->setBuddy(mention);
    connect(mention, &QPlainTextEdit::textChanged, this, [mention, cle] {
        if (mention->toPlainText().size() > 80) {
            mention->setPlainText(mention->toPlainText().left(80));
            mention->moveCursor(QTextCursor::End);
            return;
        }
        prefs().setString(cle, mention->toPlainText());
    });
    l->addWidget(et);
    l->addWidget(mention);
}

void ProfileScreen::construireReglages(QVBoxLayout* lf)
{
    auto* sections = new QWidget(_page);
    sections->setObjectName(QStringLiteral("reglagesProfil"));
    auto* l = new QVBoxLayout(sections);
    l->setContentsMargins(0, 8, 0, 8);
    lf->addWidget(sections);
    const QString secteur = _etat.champ(QStringLiteral("secteur"));
    const bool admin = _etat.estAdmin();
    auto& p = prefs();

    interrupteur(l, QStringLiteral("tot_ca"), QStringLiteral("Afficher le total mensuel du client sur la facture : "));
    interrupteur(l, QStringLiteral("ventes_credit_actif"), QStringLiteral("Désactiver les ventes à crédit : "));
    interrupteur(l, QStringLiteral("qte_dans_proforma"), QStringLiteral("Afficher Quantité dans les factures pro forma : "));
    interrupteur(l, QStringLiteral("aligner_entete_pied_gauche"),
                 QStringLiteral("Aligner le bloc d'en bas d'Entête et pied de page de la facture à gauche ?  "));

    // 5. The sector's manual.
    auto* tutoriel = new CarteEntree(QStringLiteral("tutoriel"), QStringLiteral("open_in_new"), QStringLiteral("Tutoriel et guide d'utilisation"),
                                     QStringLiteral("Manuel du secteur : fonctionnalités, cas d'usage et nouveautés."), sections);
    connect(tutoriel, &QPushButton::clicked, this, [this] { _ouvrirTutoriel(); });
    l->addWidget(tutoriel);

    // 6. School block.
    if (isEcoleSector(secteur)) {
        auto* bloc = new QWidget(sections);
        bloc->setObjectName(QStringLiteral("blocEcole"));
        auto* lb = new QVBoxLayout(bloc);
        lb->setContentsMargins(0, 0, 0, 0);
        interrupteur(lb, QStringLiteral("ne_pas_afficher_reste_payer"),
                     QStringLiteral("Ne pas afficher les totaux synthèses pour chaque frais sur le reçu ?  "));
        // The learner word follows the sector: a student at a university, a pupil elsewhere.
        const QString eleve = Terms::eleveMin();
        auto* titre = titreGras(QStringLiteral("Présence & carte d'") + eleve + QStringLiteral(" (") + Terms::secteur() + QStringLiteral(")"), bloc);
        titre->setObjectName(QStringLiteral("titreEcole"));
        lb->addWidget(titre);
        lb->addWidget(note(QStringLiteral("Horaires officiels utilisés pour calculer les retards d'arrivée et de sortie."), bloc));
        auto* heures = new QHBoxLayout;
        for (bool debut : {true, false}) {
            const QString cle = debut ? QStringLiteral("ecole_heure_debut") : QStringLiteral("ecole_heure_fin");
            const QString libelle = debut ? QStringLiteral("Heure début de cours") : QStringLiteral("Heure fin de cours");
            auto* boite = new QVBoxLayout;
            auto* e = new ChampTouche(bloc);
            e->setObjectName(QStringLiteral("valeur_") + cle);
            e->setAccessibleName(libelle);
            e->setReadOnly(true);
            e->setText(_etat.valeur(cle));
            e->surTouche = [this, debut] { _pickEcoleHeure(debut); };
            auto* et = new QLabel(libelle, bloc);
            et->setBuddy(e);
            boite->addWidget(et);
            boite->addWidget(e);
            heures->addLayout(boite);
            _valeurs.insert(cle, e);
        }
        lb->addLayout(heures);
        interrupteur(lb, QStringLiteral("ecole_samedi_ouvre"), QStringLiteral("Le samedi est-il un jour ouvré (compté dans la présence) ?"));
        interrupteur(lb, QStringLiteral("ecole_commerce"),
                     QStringLiteral("Afficher les fonctions commerciales (produits, stock, catégories, bénéfices, pro forma, bureau de "
                                    "change…) dans le menu ?"));
        mentionDeCarte(lb, bloc, QStringLiteral("ecole_card_mention"), QStringLiteral("Mention bas de carte d'") + eleve);
        l->addWidget(bloc);
    }

    // 7. Worker card mention.
    mentionDeCarte(l, sections, QStringLiteral("carte_service_mention"), QStringLiteral("Mention bas de carte de service (travailleurs)"));

    // 8. Gym check-in model.
    if (secteur == QLatin1String("SALLE DE SPORT")) {
        auto* bloc = carte(sections, QStringLiteral("blocGym"));
        auto* lb = new QVBoxLayout(bloc);
        lb->addWidget(titreGras(QStringLiteral("Modèle de prélèvement de présence des abonnés"), bloc));
        lb->addWidget(note(QStringLiteral("Choisissez comment l'abonné enregistre sa venue à la salle. Un seul modèle est actif à la fois."), bloc));
        auto* groupe = new QButtonGroup(bloc);
        const QList<std::array<QString, 3>> modeles = {
            {QStringLiteral("A"), QStringLiteral("A — QR de l'abonné scanné à l'accueil"),
             QStringLiteral("Chaque abonné a son QR personnel. Un poste à l'accueil le scanne avec l'application. Présence physique garantie.")},
            {QStringLiteral("B"), QStringLiteral("B — QR de la salle scanné par l'abonné"),
             QStringLiteral("Une affiche QR à l'entrée. L'abonné scanne avec son propre smartphone, ouvre la page web de la salle et "
                            "s'identifie. Aucun matériel requis.")},
            {QStringLiteral("C"), QStringLiteral("C — QR tournant (anti-fraude)"),
             QStringLiteral("Le QR affiché à l'accueil change toutes les 30–60 s. L'abonné scanne avec son tél ; la présence n'est "
                            "validée que si le jeton est encore frais. Garantit la présence réelle.")}};
        for (const auto& m : modeles) {
            auto* r = new QRadioButton(m[1], bloc);
            r->setObjectName(QStringLiteral("gym_") + m[0]);
            r->setAccessibleName(m[1]);
            r->setChecked(_etat.valeur(QStringLiteral("gym_checkin_model")) == m[0]);
            groupe->addButton(r);
            connect(r, &QRadioButton::clicked, this, [this, v = m[0]] { _setGymCheckinModel(v); });
            lb->addWidget(r);
            auto* n = note(m[2], bloc);
            n->setContentsMargins(24, 0, 0, 4);
            lb->addWidget(n);
        }
        l->addWidget(bloc);
    }

    // 9. Card savings.
    if (secteur == QLatin1String("EPARGNE A LA CARTE")) {
        auto* bloc = carte(sections, QStringLiteral("blocCarteEpargne"));
        auto* lb = new QVBoxLayout(bloc);
        lb->addWidget(titreGras(QStringLiteral("Prix de la carte d'épargne"), bloc));
        lb->addWidget(note(QStringLiteral("Montant proposé par défaut à l'achat d'une nouvelle carte (modifiable à la création)."), bloc));
        auto* ligne = new QHBoxLayout;
        auto* prix = new QLineEdit(_etat.valeur(QStringLiteral("prix_carte_epargne")), bloc);
        prix->setObjectName(QStringLiteral("valeur_prix_carte_epargne"));
        prix->setAccessibleName(QStringLiteral("Prix de la carte"));
        prix->setPlaceholderText(QStringLiteral("Prix de la carte"));
        connect(prix, &QLineEdit::textChanged, this, [](const QString& t) { prefs().setString(QStringLiteral("prix_carte_epargne"), t.trimmed()); });
        auto* devise = new QComboBox(bloc);
        devise->setObjectName(QStringLiteral("valeur_devise_carte"));
        devise->setAccessibleName(QStringLiteral("Devise de la carte"));
        devise->addItems({QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("EURO"), QStringLiteral("FCFA")});
        devise->setCurrentText(_etat.valeur(QStringLiteral("devise_carte")));
        connect(devise, &QComboBox::currentTextChanged, this, [this](const QString& t) {
            _etat.valeurs.insert(QStringLiteral("devise_carte"), t);
            prefs().setString(QStringLiteral("devise_carte"), t);
        });
        ligne->addWidget(prix, 2);
        ligne->addWidget(devise, 1);
        lb->addLayout(ligne);
        l->addWidget(bloc);
    }

    // 10. Default quantity.
    {
        auto* bloc = new QWidget(sections);
        bloc->setObjectName(QStringLiteral("blocQuantite"));
        auto* lb = new QVBoxLayout(bloc);
        lb->setContentsMargins(0, 0, 0, 0);
        lb->addWidget(titreGras(QStringLiteral("Quantité par défaut"), bloc));
        auto* ligne = new QHBoxLayout;
        const QList<QPair<QString, QString>> pas = {{QStringLiteral("1"), QStringLiteral("one")},
                                                    {QStringLiteral("0.5"), QStringLiteral("zero5")},
                                                    {QStringLiteral("0.25"), QStringLiteral("zero25")}};
        for (const auto& [libelle, valeur] : pas) {
            auto* s = new Interrupteur(bloc);
            s->setObjectName(QStringLiteral("quantite_") + valeur);
            s->setAccessibleName(libelle);
            auto* et = new QLabel(libelle, bloc);
            et->setBuddy(s);
            ligne->addWidget(et);
            connect(s, &Interrupteur::clicked, this, [this, valeur = valeur](bool on) {
                // Turning the lit switch off does nothing: one step is always chosen.
                if (on && prefs().setString(QStringLiteral("quantite_vente"), valeur)) _etat.quantiteVente = valeur;
                actualiser();
            });
            _quantites.append(s);
            ligne->addWidget(s);
        }
        ligne->addStretch();
        lb->addLayout(ligne);
        l->addWidget(bloc);
    }

    interrupteur(l, QStringLiteral("service_abonnement"), QStringLiteral("Proposez-vous des services en abonnement? "));
    if (isHotelSector(secteur))
        interrupteur(l, QStringLiteral("hotel_ancienne_config"),
                     QStringLiteral("Utiliser l'ancienne configuration hôtel (tableau de bord d'origine) ? "));
    interrupteur(l, QStringLiteral("envoyer_sms"), QStringLiteral("Envoyer SMS aux clients pour chaque transaction? "));
    interrupteur(l, QStringLiteral("vente_gros_detail"),
                 QStringLiteral("Vendre en gros et détail en tenant compte de nombre de pièces dans un carton ou paquet ?"));
    interrupteur(l, QStringLiteral("gerer_fournisseur"), QStringLiteral("Gérer les produits par Fournisseur"));
    interrupteur(l, QStringLiteral("gerer_les_produits_avec_date_expiration"), QStringLiteral("Gérer les produits avec date expiration"));
    interrupteur(l, QStringLiteral("reservation_facture"), QStringLiteral("Activer la réservation des factures"));

    // 18. Invoice title and number prefix.
    if (admin) {
        interrupteur(l, QStringLiteral("personaliser_facture"), QStringLiteral("Personnaliser le nom et numéro de la facture"));
        auto* c = carte(sections, QStringLiteral("carteFacture"));
        auto* lc = new QVBoxLayout(c);
        lc->addWidget(titreGras(QStringLiteral("Personnaliser les éléments de facture"), c));
        auto* initial = champAvecEnregistrer(lc, c, QStringLiteral("valeur_valeur_initial_facture"), QStringLiteral("Initial de la facture"),
                                             _etat.champ(QStringLiteral("valeur_initial_facture")), [this] { _saveFacture(true); });
        initial->setMaxLength(4);
        auto* mention = champAvecEnregistrer(lc, c, QStringLiteral("valeur_mention_facture_personalise"), QStringLiteral("Mention facture"),
                                             _etat.champ(QStringLiteral("mention_facture_personalise")), [this] { _saveFacture(false); });
        mention->setMaxLength(25);
        _valeurs.insert(QStringLiteral("valeur_initial_facture"), initial);
        _valeurs.insert(QStringLiteral("mention_facture_personalise"), mention);
        siAllume(c, [this] { return _etat.on(QStringLiteral("personaliser_facture")); });
        l->addWidget(c);
    }

    interrupteur(l, QStringLiteral("fidelite_client"), QStringLiteral("Gérer la fidelité des clients"));
    interrupteur(l, QStringLiteral("ne_pas_afficher_total_converti_sur_facture"), QStringLiteral("Ne pas afficher le total converti sur la facture"));
    interrupteur(l, QStringLiteral("internet_only"), QStringLiteral("Dépendre à 100% d'internet"));
    interrupteur(l, QStringLiteral("auto_sync_active"), QStringLiteral("Envoi automatique des données en ligne"));

    // 23. The synchronisation statistics.
    auto* donnees = new CarteEntree(QStringLiteral("donneesEnLigne"), QStringLiteral("cloud_upload"), QStringLiteral("Données en ligne (statistiques)"),
                                    QStringLiteral("Voir les enregistrements non encore envoyés et forcer l'envoi"), sections);
    connect(donnees, &QPushButton::clicked, this, [this] { ouvrirDonneesEnLigne(0); });
    l->addWidget(donnees);

    interrupteur(l, QStringLiteral("vente_stock_insuffisant"), QStringLiteral("Autoriser la vente même si le stock est insuffisant"));
    interrupteur(l, QStringLiteral("convertir_total_usd"),
                 QStringLiteral("Convertir le total en USD dans le rapport des ventes\n(si la période est uniquement en FC, via le taux)"));

    // 26. Lots order.
    {
        auto* ligne = new QHBoxLayout;
        auto* et = new QLabel(QStringLiteral("Écoulement des lots à la vente\n(produits avec date d'expiration)"), sections);
        auto* choix = new QComboBox(sections);
        choix->setObjectName(QStringLiteral("valeur_ordre_lots_vente"));
        choix->setAccessibleName(QStringLiteral("Écoulement des lots à la vente"));
        choix->addItem(QStringLiteral("Ancien lot d'abord"), QStringLiteral("croissant"));
        choix->addItem(QStringLiteral("Récent lot d'abord"), QStringLiteral("decroissant"));
        const int i = choix->findData(_etat.valeur(QStringLiteral("ordre_lots_vente")));
        choix->setCurrentIndex(i < 0 ? 0 : i);
        et->setBuddy(choix);
        connect(choix, &QComboBox::activated, this, [this, choix](int) {
            const QString v = choix->currentData().toString();
            if (prefs().setString(QStringLiteral("ordre_lots_vente"), v)) _etat.valeurs.insert(QStringLiteral("ordre_lots_vente"), v);
        });
        ligne->addWidget(et, 1);
        ligne->addWidget(choix);
        l->addLayout(ligne);
    }

    // 27. Exchange cash ledger.
    if (secteur == QLatin1String("CHANGE ET MOBILE MONEY")) {
        interrupteur(l, QStringLiteral("gestion_solde_caisse"), QStringLiteral("Gérer le solde de caisse"));
        interrupteur(l, QStringLiteral("solde_conditionne_sortie"), QStringLiteral("Conditionner les sorties par les fonds disponibles"));
        siAllume(l->itemAt(l->count() - 1)->widget(), [this] { return _etat.on(QStringLiteral("gestion_solde_caisse")); });
    }

    // 28. Loyalty.
    {
        auto* bloc = new QWidget(sections);
        bloc->setObjectName(QStringLiteral("blocFidelite"));
        auto* lb = new QVBoxLayout(bloc);
        lb->setContentsMargins(0, 0, 0, 0);
        interrupteur(lb, QStringLiteral("ne_pas_considerer_point_par_produit"),
                     QStringLiteral("Ne pas considérer les points par produits mais point par valeur total de facture"));
        auto* c = carte(bloc, QStringLiteral("carteFidelite"));
        auto* lc = new QVBoxLayout(c);
        lc->addWidget(titreGras(QStringLiteral("Paramètres de fidélité"), c));
        const QString devise = _etat.devise.value_or(QString());
        for (bool utilisation : {false, true}) {
            lc->addWidget(new QLabel(utilisation ? QStringLiteral("2. Utilisation des points") : QStringLiteral("1. Cumule des points"), c));
            auto* paire = new QHBoxLayout;
            const QString clePoints = utilisation ? QStringLiteral("points_fidelite_utilisation") : QStringLiteral("points_fidelite");
            const QString cleMontant = utilisation ? QStringLiteral("montant_points_utilisation") : QStringLiteral("montant_points");
            for (const QString& cle : {clePoints, cleMontant}) {
                auto* boite = new QVBoxLayout;
                const QString libelle = cle == clePoints ? QStringLiteral("Nbre de pts") : QStringLiteral("Montant ") + devise;
                auto* e = champAvecEnregistrer(boite, c, QStringLiteral("valeur_") + cle, libelle, _etat.valeur(cle),
                                               [this, utilisation] { _sauvegarderPointsFidelite(utilisation); });
                _valeurs.insert(cle, e);
                paire->addLayout(boite);
            }
            lc->addLayout(paire);
            // Typing saves the pair once both fields hold text, after the frame is drawn.
            for (const QString& cle : {clePoints, cleMontant}) {
                const QString autre = cle == clePoints ? cleMontant : clePoints;
                // Any change (typed or set through the accessibility layer); the value it saved is
                // not saved again.
                connect(_valeurs[cle], &QLineEdit::textChanged, this, [this, cle, autre, utilisation](const QString& t) {
                    if (t.isEmpty() || _valeurs[autre]->text().isEmpty() || t == _etat.valeur(cle)) return;
                    QTimer::singleShot(0, this, [this, utilisation] { _sauvegarderPointsFidelite(utilisation); });
                });
            }
        }
        {
            auto* boite = new QVBoxLayout;
            auto* e = champAvecEnregistrer(boite, c, QStringLiteral("valeur_nombre_jour_point"), QStringLiteral("Validité des points en Jours"),
                                           _etat.valeur(QStringLiteral("nombre_jour_point")), [this] { _saveNombreJourPoints(); });
            _valeurs.insert(QStringLiteral("nombre_jour_point"), e);
            connect(e, &QLineEdit::textChanged, this, [this](const QString& t) {
                if (!t.isEmpty() && t != _etat.valeur(QStringLiteral("nombre_jour_point")))
                    QTimer::singleShot(0, this, [this] { _saveNombreJourPoints(); });
            });
            lc->addLayout(boite);
        }
        _equivalence = new QLabel(c);
        _equivalence->setObjectName(QStringLiteral("equivalence"));
        lc->addWidget(_equivalence);
        lb->addWidget(c);

        auto* cp = carte(bloc, QStringLiteral("cartePointsProduit"));
        auto* lp = new QVBoxLayout(cp);
        lp->addWidget(titreGras(QStringLiteral("Points par produit"), cp));
        lp->addWidget(note(QStringLiteral("Définir le nombre de points pour tous les produits"), cp));
        auto* points = champAvecEnregistrer(lp, cp, QStringLiteral("valeur_points_produit"), QStringLiteral("Points par produit"), {},
                                            [this] { _sauvegarderPointsProduit(); });
        points->setPlaceholderText(QStringLiteral("Saisir le nombre de points"));
        _valeurs.insert(QStringLiteral("points_produit"), points);
        auto* appliquer = new QPushButton(QStringLiteral("Appliquer"), cp);
        appliquer->setObjectName(QStringLiteral("appliquerPointsProduit"));
        appliquer->setAccessibleName(QStringLiteral("Appliquer les points par produit"));
        appliquer->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;padding:8px;border-radius:8px;}"));
        connect(appliquer, &QPushButton::clicked, this, [this] { _sauvegarderPointsProduit(); });
        lp->addWidget(appliquer);
        lp->addWidget(note(QStringLiteral("Cette action mettra à jour tous vos produits avec le nombre de points saisi"), cp));
        lb->addWidget(cp);
        siAllume(bloc, [this] { return _etat.on(QStringLiteral("fidelite_client")); });
        l->addWidget(bloc);
    }

    // 29. Commercial margin.
    interrupteur(l, QStringLiteral("activer_marge_commercial"),
                 QStringLiteral("Activer la marge commerciale pour générer automatiquement les prix de vente"));
    {
        auto* c = carte(sections, QStringLiteral("carteMarge"));
        auto* lc = new QVBoxLayout(c);
        lc->addWidget(titreGras(QStringLiteral("Marge commerciale"), c));
        _margeActuelle = note({}, c);
        _margeActuelle->setObjectName(QStringLiteral("margeActuelle"));
        lc->addWidget(_margeActuelle);
        auto* et = new QLabel(QStringLiteral("Marge commerciale en %"), c);
        auto* marge = new QLineEdit(_etat.valeur(QStringLiteral("valeur_marge_commercial")), c);
        marge->setObjectName(QStringLiteral("valeur_marge"));
        marge->setAccessibleName(et->text());
        marge->setPlaceholderText(QStringLiteral("Saisir la Marge commerciale en %"));
        et->setBuddy(marge);
        _valeurs.insert(QStringLiteral("marge"), marge);
        lc->addWidget(et);
        lc->addWidget(marge);
        auto* appliquer = new QPushButton(QStringLiteral("Appliquer"), c);
        appliquer->setObjectName(QStringLiteral("appliquerMarge"));
        appliquer->setAccessibleName(QStringLiteral("Appliquer la marge"));
        appliquer->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;padding:8px;border-radius:8px;}"));
        connect(appliquer, &QPushButton::clicked, this, [this] { _sauvegarderMargeProduit(); });
        lc->addWidget(appliquer);
        lc->addWidget(note(QStringLiteral("Cette action modifiera les prix de vente de tous vos produits en appliquant le pourcentage saisi."), c));
        siAllume(c, [this] { return _etat.on(QStringLiteral("activer_marge_commercial")); });
        l->addWidget(c);
    }

    interrupteur(l, QStringLiteral("payer_abonnement_date_stricte"),
                 QStringLiteral("Trouver la date de réabonnement sur base de la date de souscription ? (uniquement pour les service "
                                "d'abonnement)"));

    // 31. Administrator block.
    if (admin) {
        interrupteur(l, QStringLiteral("conditionner_suppression_commande"),
                     QStringLiteral("Conditionner la suppression ou la modification par un mot de passe Admin ?"),
                     QStringLiteral("Désactivé par défaut. Une fois activé, le mot de passe est demandé pour supprimer une ligne du panier, "
                                    "changer sa quantité, son prix ou sa remise, et pour rajouter de la quantité à un article déjà encaissé."));
        if (_etat.conditionMessagerie) {
            interrupteur(l, QStringLiteral("messagerie_financiere"), QStringLiteral("Messagerie financière ?"),
                         QStringLiteral("Courrier attestant un mouvement de fonds : montant en chiffres et en toutes lettres, signature et "
                                        "cachet. Exportable en PDF ou en image haute définition."));
            auto* lettre = new QPushButton(QStringLiteral("Générer une messagerie financière"), sections);
            lettre->setObjectName(QStringLiteral("genererMessagerie"));
            lettre->setAccessibleName(lettre->text());
            connect(lettre, &QPushButton::clicked, this, [this] {
                if (auto* nav = navigateurDe(this)) nav->push(new MessagerieFinanciereScreen);
            });
            siAllume(lettre, [this] { return _etat.on(QStringLiteral("messagerie_financiere")); });
            l->addWidget(lettre);
            auto* cachet = new QPushButton(QStringLiteral("Cachet sur les reçus"), sections);
            cachet->setObjectName(QStringLiteral("cachetRecus"));
            cachet->setAccessibleName(cachet->text());
            cachet->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #1565c0;color:#1565c0;padding:8px;border-radius:8px;}"));
            connect(cachet, &QPushButton::clicked, this, [this] {
                if (auto* nav = navigateurDe(this)) nav->push(new CachetRecuScreen);
            });
            l->addWidget(cachet);
        }
        if (p.texte(QStringLiteral("dime_autorisee")) == oui)
            interrupteur(l, QStringLiteral("dime_active"), QStringLiteral("Calculer la dîme (1/10, part de Dieu) ?"),
                         QStringLiteral("Ajoute au rapport de profit, par devise, une colonne 1/10 calculée sur le solde (entrées moins "
                                        "sorties), puis le solde net après dîme."));
    }

    // 32-33. Update card and printers.
    l->addWidget(new MiseAJourSection(sections));
    auto* imprimantes = new CarteEntree(QStringLiteral("imprimantes"), QStringLiteral("print"), QStringLiteral("Imprimantes"),
                                        QStringLiteral("Tickets, factures A4, étiquettes : ajouter, tester et choisir l'imprimante de ce poste"),
                                        sections);
    connect(imprimantes, &QPushButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new PrinterServicesScreen);
    });
    l->addWidget(imprimantes);

    interrupteur(l, QStringLiteral("colonne_emplacement_produit"), QStringLiteral("Ajouter la colonne emplacement des produits ?"));
    interrupteur(l, QStringLiteral("afficher_qrcode"), QStringLiteral("Générer et afficher le QRCode sur chaque facture ou reçu imprimé ?"));
    interrupteur(l, QStringLiteral("afficher_logo"), QStringLiteral("Ne pas afficher le logo sur la facture ou reçu"));
    interrupteur(l, QStringLiteral("reseau_local_serveur"), QStringLiteral("Désigner cet appareil comme étant serveur local "));
    {
        auto* serveurLocal = new ServerManager(sections);
        siAllume(serveurLocal, [this] { return _etat.on(QStringLiteral("reseau_local_serveur")); });
        l->addWidget(serveurLocal);
    }
    interrupteur(l, QStringLiteral("reseau_local"), QStringLiteral("Dépendre de serveur local pour le stock?"));
    interrupteur(l, QStringLiteral("clients_pre"), QStringLiteral("Vendre aux clients pré-enregistrés ?  "));

    // Exchange rates: only where the store already turned the exchange operations on.
    if (_etat.on(QStringLiteral("operation_change"))) {
        auto* c = carte(sections, QStringLiteral("carteTaux"));
        auto* lc = new QVBoxLayout(c);
        _valeurs.insert(QStringLiteral("taux_achat"),
                        champAvecEnregistrer(lc, c, QStringLiteral("valeur_taux_achat"), QStringLiteral("Taux d'Achat"),
                                             _etat.valeur(QStringLiteral("taux_achat")), [this] { _saveTaux(true); }));
        _valeurs.insert(QStringLiteral("taux_vente"),
                        champAvecEnregistrer(lc, c, QStringLiteral("valeur_taux_vente"), QStringLiteral("Taux de Vente"),
                                             _etat.valeur(QStringLiteral("taux_vente")), [this] { _saveTaux(false); }));
        siAllume(c, [this] { return _etat.on(QStringLiteral("operation_change")); });
        l->addWidget(c);
    }
}

// ---------------------------------------------------------------------------------------------
// Switches

QCoro::Task<> ProfileScreen::basculer(QString cle, bool on)
{
    if (cle == QLatin1String("internet_only")) co_return co_await basculerEnLigne(on);
    if (cle == QLatin1String("conditionner_suppression_commande")) co_return co_await basculerMdpAdmin(on);
    if (cle == QLatin1String("dime_active")) co_return co_await basculerDime(on);
    // A failing write ends here: the switch keeps its position and nothing is said.
    if (!prefs().setString(cle, ouiNon(on))) co_return;
    _etat.interrupteurs.insert(cle, on);
    // A device is either the local server or a client of one, never both.
    const QString autre = cle == QLatin1String("reseau_local_serveur") ? QStringLiteral("reseau_local")
                          : cle == QLatin1String("reseau_local")       ? QStringLiteral("reseau_local_serveur")
                                                                       : QString();
    if (!autre.isEmpty() && on) {
        _etat.interrupteurs.insert(autre, false);
        prefs().setString(autre, non);
    }
    if (cle == QLatin1String("messagerie_financiere") && !ecranToujoursAffiche(this)) co_return;
    actualiser();
    if (cle == QLatin1String("hotel_ancienne_config"))
        _toast(on ? QStringLiteral("Ancienne configuration hôtel activée. Rouvrez le tableau de bord.")
                  : QStringLiteral("Nouveau module Hôtel réactivé. Rouvrez le tableau de bord."));
    if (cle == QLatin1String("auto_sync_active") && on) AutoSyncService::instance().kick();
}

QCoro::Task<> ProfileScreen::basculerEnLigne(bool on)
{
    QPointer<ProfileScreen> moi = this;
    const bool joignable = co_await AutoSyncService::instance().ping();
    if (!moi) co_return;
    auto& p = prefs();
    if (on) {
        if (joignable) {
            // Everything waiting is sent while the device is still in local mode.
            co_await montrerDialogueEnvoiSync(this);
            if (!moi) co_return;
            _toast(QStringLiteral("Données locales envoyées en ligne."), BarreMessage::vert());
        } else {
            _toast(QStringLiteral("Mode 100% internet activé, mais la connexion est absente : les données locales n'ont pas été envoyées. "
                                  "Pensez à « Données en ligne » → Tout envoyer maintenant."),
                   BarreMessage::orange());
        }
        if (!p.setString(QStringLiteral("internet_only"), oui)) co_return;
        _etat.interrupteurs.insert(QStringLiteral("internet_only"), true);
        actualiser();
        co_return;
    }
    if (!p.setString(QStringLiteral("internet_only"), non)) co_return;
    p.setBool(QStringLiteral("stock_rebase_requis"), true);
    _etat.interrupteurs.insert(QStringLiteral("internet_only"), false);
    actualiser();
    // The last seven days come back inside the import dialog; its outcome, not its opening,
    // decides the message.
    bool importe = false;
    if (joignable && ecranToujoursAffiche(this)) {
        const QDateTime fin = Horloge::maintenant();
        const QDateTime debut = fin.addSecs(-604800);
        const QString secteur = prefs().texte(QStringLiteral("secteur"));
        importe = co_await importAll(this, debut, fin, secteur);
        if (!moi) co_return;
    }
    if (importe) {
        _toast(QStringLiteral("Mode hors ligne activé : les données des 7 derniers jours ont été importées sur cet appareil."),
               BarreMessage::vert());
    } else {
        _toast(QStringLiteral("Mode hors ligne activé, mais la connexion est absente : importez les données plus tard depuis « Données "
                              "en ligne » (onglet Importer)."),
               BarreMessage::orange());
    }
}

QCoro::Task<> ProfileScreen::basculerMdpAdmin(bool on)
{
    QPointer<ProfileScreen> moi = this;
    PreferencesStore& magasin = prefs();
    QString mdp = co_await AdminGuard::mdpDepuis(magasin);
    if (!moi) co_return;
    if (on && mdp.isEmpty()) {
        const auto nouveau = co_await _demanderNouveauMdpAdmin();
        if (!moi || !nouveau || nouveau->isEmpty()) co_return;
        mdp = *nouveau;
        if (auto* e = _champs.value(QString::fromLatin1(secret::mdpAdmin))) e->setText(mdp);
    }
    const bool accepte = co_await AdminGuard::enregistrer(on, mdp);
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    _etat.interrupteurs.insert(QString::fromLatin1(AdminGuard::cleExiger), on);
    actualiser();
    _toast(!accepte ? QStringLiteral("Réglage enregistré sur cet appareil (serveur injoignable : il sera renvoyé à la prochaine sauvegarde du profil).")
           : on     ? QStringLiteral("Mot de passe Admin exigé pour toute suppression / modification.")
                    : QStringLiteral("Option désactivée."));
}

QCoro::Task<std::optional<QString>> ProfileScreen::_demanderNouveauMdpAdmin()
{
    QPointer<ProfileScreen> moi = this;
    auto* d = new QDialog(window());
    d->setObjectName(QStringLiteral("DialogueNouveauMdpAdmin"));
    d->setWindowTitle(QStringLiteral("Mot de passe Admin de suppression"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(titreGras(QStringLiteral("Mot de passe Admin de suppression"), d));
    l->addWidget(note(QStringLiteral("Ce mot de passe sera demandé pour supprimer ou modifier une ligne de panier. Communiquez-le "
                                     "uniquement aux personnes autorisées."),
                      d));
    QLineEdit* champs[2] = {};
    const char* libelles[2] = {"Mot de passe", "Confirmer"};
    for (int i = 0; i < 2; ++i) {
        auto* et = new QLabel(QString::fromUtf8(libelles[i]), d);
        champs[i] = new QLineEdit(d);
        champs[i]->setObjectName(i == 0 ? QStringLiteral("nouveauMdp") : QStringLiteral("confirmerMdp"));
        champs[i]->setAccessibleName(et->text());
        champs[i]->setEchoMode(QLineEdit::Password);
        et->setBuddy(champs[i]);
        l->addWidget(et);
        l->addWidget(champs[i]);
    }
    auto* erreur = new QLabel(d);
    erreur->setObjectName(QStringLiteral("erreurNouveauMdp"));
    erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    l->addWidget(erreur);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annulerMdp"));
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), d);
    enregistrer->setObjectName(QStringLiteral("enregistrerMdp"));
    for (auto* b : {annuler, enregistrer}) {
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
    }
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    l->addLayout(boutons);
    QString choisi;
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(enregistrer, &QPushButton::clicked, d, [d, erreur, &choisi, a = champs[0], b = champs[1]] {
        const QString premier = a->text().trimmed();
        if (premier.size() < 4) return erreur->setText(QStringLiteral("4 caractères minimum."));
        if (premier != b->text().trimmed()) return erreur->setText(QStringLiteral("Les deux saisies diffèrent."));
        choisi = premier;
        d->accept();
    });
    d->setModal(true);
    d->open();
    champs[0]->setFocus();
    const int r = co_await qCoro(d, &QDialog::finished);
    const QString resultat = choisi;
    d->deleteLater();
    if (!moi || r != QDialog::Accepted) co_return std::nullopt;
    co_return resultat;
}

QCoro::Task<> ProfileScreen::basculerDime(bool on)
{
    QPointer<ProfileScreen> moi = this;
    const bool accepte = co_await OptionsTenant::activerDime(on);
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    _etat.interrupteurs.insert(QStringLiteral("dime_active"), on);
    actualiser();
    _toast(!accepte ? QStringLiteral("Réglage enregistré sur cet appareil (serveur injoignable : il repartira à la prochaine sauvegarde du profil).")
           : on     ? QStringLiteral("Dîme activée : la colonne 1/10 apparaît dans le rapport de profit.")
                    : QStringLiteral("Dîme désactivée."));
}

// ---------------------------------------------------------------------------------------------
// Value settings

void ProfileScreen::_sauvegarderPointsFidelite(bool utilisation)
{
    const QString clePoints = utilisation ? QStringLiteral("points_fidelite_utilisation") : QStringLiteral("points_fidelite");
    const QString cleMontant = utilisation ? QStringLiteral("montant_points_utilisation") : QStringLiteral("montant_points");
    const QString points = _valeurs[clePoints]->text();
    const QString montant = _valeurs[cleMontant]->text();
    if (points.isEmpty() || montant.isEmpty()) {
        _toast(QStringLiteral("Veuillez remplir tous les champs"));
        return;
    }
    auto& p = prefs();
    if (!p.setString(clePoints, points) || !p.setString(cleMontant, montant)) return;
    _etat.valeurs.insert(clePoints, points);
    _etat.valeurs.insert(cleMontant, montant);
    actualiser();
    _toast(utilisation ? QStringLiteral("Paramètres pour utilisation des points de fidélité sauvegardés")
                       : QStringLiteral("Paramètres de cumule des points de fidélité sauvegardés"));
}

void ProfileScreen::_saveNombreJourPoints()
{
    const QString t = _valeurs[QStringLiteral("nombre_jour_point")]->text();
    if (!prefs().setString(QStringLiteral("nombre_jour_point"), t)) return;
    _etat.valeurs.insert(QStringLiteral("nombre_jour_point"), t);
    _toast(QStringLiteral("Nombre de jours valides pour les points enregistré"));
}

void ProfileScreen::_sauvegarderPointsProduit()
{
    QLineEdit* champ = _valeurs[QStringLiteral("points_produit")];
    const QString texte = champ->text().trimmed();
    if (texte.isEmpty()) return _toast(QStringLiteral("Veuillez saisir le nombre de points"));
    bool ok = false;
    const int points = texte.toInt(&ok);
    if (!ok || points <= 0) return _toast(QStringLiteral("Le nombre de points doit être supérieur à 0"));
    const QString idm = prefs().texte(QStringLiteral("idm"));
    if (idm.isEmpty()) return _toast(QStringLiteral("Erreur: IDM non trouvé"));
    try {
        // Every branch of the merchant: points follow the product, wherever it is sold.
        const int n = DatabaseService::instance().rawUpdate(
            QStringLiteral("UPDATE produits SET point = ?, etat = 'no' WHERE idm = ? AND status = 0"), {points, idm});
        _toast(QString::number(n) + QStringLiteral(" produits mis à jour avec ") + QString::number(points) + QStringLiteral(" points"));
        champ->clear();
    } catch (const std::exception& e) {
        _toast(QStringLiteral("Erreur lors de la mise à jour: ") + QString::fromUtf8(e.what()));
    }
}

void ProfileScreen::_saveTaux(bool achat)
{
    const QString cle = achat ? QStringLiteral("taux_achat") : QStringLiteral("taux_vente");
    if (!prefs().setString(cle, _valeurs[cle]->text())) return;
    _toast(achat ? QStringLiteral("Taux d'achat enregistré") : QStringLiteral("Taux de vente enregistré"));
}

void ProfileScreen::_saveFacture(bool initial)
{
    const QString cle = initial ? QStringLiteral("valeur_initial_facture") : QStringLiteral("mention_facture_personalise");
    const QString texte = _valeurs[cle]->text().trimmed();
    const int limite = initial ? 4 : 25;
    if (texte.size() > limite) return _toast(QStringLiteral("Maximum %1 caractères autorisés").arg(limite));
    if (!prefs().setString(cle, texte)) {
        _toast(QStringLiteral("Erreur lors de la sauvegarde: ") + QStringLiteral("écriture des préférences impossible"), BarreMessage::rouge());
        return;
    }
    _etat.identite.insert(cle, texte);
    _toast((initial ? QStringLiteral("Valeur initiale sauvegardée: ") : QStringLiteral("Mention facture sauvegardée: ")) + texte,
           BarreMessage::vert());
}

QCoro::Task<> ProfileScreen::_pickEcoleHeure(bool debut)
{
    QPointer<ProfileScreen> moi = this;
    const QString cle = debut ? QStringLiteral("ecole_heure_debut") : QStringLiteral("ecole_heure_fin");
    const auto [h, m] = profil::_parseHHmm(_etat.valeur(cle), debut ? 8 : 16);
    auto* d = new QDialog(window());
    d->setObjectName(QStringLiteral("DialogueHeure"));
    d->setWindowTitle(debut ? QStringLiteral("Heure début de cours") : QStringLiteral("Heure fin de cours"));
    auto* l = new QVBoxLayout(d);
    auto* choix = new QTimeEdit(QTime(h, m), d);
    choix->setObjectName(QStringLiteral("choixHeure"));
    choix->setAccessibleName(d->windowTitle());
    choix->setDisplayFormat(QStringLiteral("HH:mm"));
    l->addWidget(choix);
    auto* boutons = new QDialogButtonBox(d);
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("annulerHeure"));
    auto* valider = boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    valider->setObjectName(QStringLiteral("validerHeure"));
    connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    d->setModal(true);
    d->open();
    const int r = co_await qCoro(d, &QDialog::finished);
    const QTime t = choix->time();
    d->deleteLater();
    if (!moi || r != QDialog::Accepted) co_return;
    const QString texte = t.toString(QStringLiteral("HH:mm"));
    if (!prefs().setString(cle, texte)) co_return;
    _etat.valeurs.insert(cle, texte);
    if (auto* e = _valeurs.value(cle)) e->setText(texte);
}

QCoro::Task<> ProfileScreen::_showFontSizeDialog(QString cle)
{
    QPointer<ProfileScreen> moi = this;
    auto* d = new QDialog(window());
    d->setObjectName(QStringLiteral("DialogueTaillePolice"));
    d->setWindowTitle(QStringLiteral("Choisir la taille de police"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(titreGras(QStringLiteral("Choisir la taille de police"), d));
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeTailles"));
    liste->setAccessibleName(QStringLiteral("Choisir la taille de police"));
    liste->addItems(profil::taillesPolice());
    l->addWidget(liste);
    QString choisi;
    connect(liste, &QListWidget::itemClicked, d, [d, &choisi](QListWidgetItem* i) {
        choisi = i->text();
        d->accept();
    });
    d->resize(260, 360);
    d->setModal(true);
    d->open();
    const int r = co_await qCoro(d, &QDialog::finished);
    const QString taille = choisi;
    d->deleteLater();
    if (!moi || r != QDialog::Accepted || taille.isEmpty()) co_return;
    if (!prefs().setString(cle, taille)) co_return;
    if (cle == QLatin1String("taille_entete")) _etat.tailleEntete = taille;
    else _etat.tailleNormal = taille;
    if (auto* e = _champs.value(cle)) e->setText(taille);
}

void ProfileScreen::_setGymCheckinModel(const QString& modele)
{
    if (prefs().setString(QStringLiteral("gym_checkin_model"), modele)) _etat.valeurs.insert(QStringLiteral("gym_checkin_model"), modele);
}

void ProfileScreen::_ouvrirTutoriel()
{
    ouvrirVueWeb(this, profil::_urlTutoriel(_etat.champ(QStringLiteral("secteur"))), GenreVueWeb::Simple);
}

QCoro::Task<> ProfileScreen::_sauvegarderMargeProduit()
{
    QPointer<ProfileScreen> moi = this;
    QLineEdit* champ = _valeurs[QStringLiteral("marge")];
    const QString texte = champ->text().trimmed();
    if (texte.isEmpty()) co_return _toast(QStringLiteral("Veuillez saisir un pourcentage de marge"));
    const auto marge = MargeCommerciale::lireMarge(texte);
    if (!marge) co_return _toast(QStringLiteral("Veuillez saisir une valeur numérique valide"));
    if (*marge <= 0) co_return _toast(QStringLiteral("Le pourcentage de marge doit être supérieur à 0"));
    const QString idm = prefs().texte(QStringLiteral("idm"));
    const QString idsuc = prefs().texte(QStringLiteral("idsuc"));
    if (idm.isEmpty()) co_return _toast(QStringLiteral("Erreur: IDM non trouvé"));
    const QString saisi = champ->text();
    const auto bilan = co_await confirmerMarge(this, *marge, idm, idsuc);
    if (!moi || !bilan) co_return;
    champ->clear();
    if (bilan->aucunProduit) co_return _toast(QStringLiteral("Aucun produit à mettre à jour"));
    prefs().setString(QStringLiteral("valeur_marge_commercial"), saisi);
    profil::_loadTotCaValue(_etat);
    profil::_initQuantiteVente(_etat);
    champ->setText(_etat.valeur(QStringLiteral("valeur_marge_commercial")));
    rechargerProfil();
    actualiser();
    _showResultDialog(this, bilan->misAJour, *marge);
}

// ---------------------------------------------------------------------------------------------
// Logo

QCoro::Task<> ProfileScreen::_editLogo()
{
    QPointer<ProfileScreen> moi = this;
    try {
        const ReponseCanal choix = Canaux::instance().appeler(QString::fromLatin1(canal::images), QStringLiteral("choisir"),
                                                              QCborMap{{QStringLiteral("titre"), QStringLiteral("Logo de l'entreprise")},
                                                                       {QStringLiteral("source"), QStringLiteral("galerie")}});
        if (!choix.ok) throw std::runtime_error(choix.message.toStdString());
        if (!moi || !choix.valeur.isString() || choix.valeur.toString().isEmpty()) co_return;
        const QString choisi = choix.valeur.toString();
        const auto recadre = co_await ImageCropScreen::ouvrir(this, choisi);
        if (!moi || !recadre) co_return;
        _etat.logoOccupe = true;
        actualiser();
        const auto garde = profil::_saveLogoLocally(*recadre);
        QPixmapCache::clear();
        if (garde && moi) {
            _etat.logoLocal = garde;
            actualiser();
        }
        const QString aEnvoyer = garde.value_or(*recadre);
        const bool envoye = co_await profil::_uploadLogoFile(aEnvoyer);
        if (envoye) prefs().remove(QStringLiteral("logo_pending"));
        else prefs().setString(QStringLiteral("logo_pending"), oui);
        if (!moi) co_return;
        _etat.envoiLogoEnAttente = !envoye;
        _etat.logoOccupe = false;
        actualiser();
        _toast(envoye ? QStringLiteral("Logo mis à jour.")
                      : QStringLiteral("Logo enregistré sur l'appareil. Envoi en ligne échoué — appuyez sur « Envoyer le logo » une fois "
                                       "la connexion rétablie."));
    } catch (const std::exception& e) {
        if (!moi) co_return;
        _etat.logoOccupe = false;
        actualiser();
        _toast(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> ProfileScreen::_retryUploadLogo()
{
    QPointer<ProfileScreen> moi = this;
    const auto fichier = _etat.logoLocal ? _etat.logoLocal : profil::_resolveLocalLogo();
    if (!fichier) co_return _toast(QStringLiteral("Aucun logo local à envoyer."));
    _etat.logoOccupe = true;
    actualiser();
    const QString aEnvoyer = *fichier;
    const bool envoye = co_await profil::_uploadLogoFile(aEnvoyer);
    if (envoye) prefs().remove(QStringLiteral("logo_pending"));
    if (!moi) co_return;
    if (envoye) _etat.envoiLogoEnAttente = false;
    _etat.logoOccupe = false;
    actualiser();
    _toast(envoye ? QStringLiteral("Logo envoyé en ligne.") : QStringLiteral("Envoi impossible — vérifiez votre connexion, puis réessayez."));
}

QCoro::Task<> ProfileScreen::_telechargerLogo()
{
    QPointer<ProfileScreen> moi = this;
    const QString adresse = prefs().texte(QStringLiteral("logo")).trimmed();
    if (adresse.isEmpty()) co_return _toast(QStringLiteral("Aucun logo configuré. Envoyez d'abord un logo depuis cette page."));
    _etat.logoOccupe = true;
    actualiser();
    try {
        const QUrlQuery aucune;
        const std::chrono::milliseconds delai = std::chrono::seconds(30);
        const ReponseApi r = co_await ApiHttp::instance().get(adresse, aucune, delai);
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (r.statutHttp != 200) {
            if (moi) _toast(QStringLiteral("Téléchargement impossible (code %1).").arg(r.statutHttp));
        } else {
            const QString fichier = profil::enregistrerLogoTelecharge(r.corps, adresse);
            QPixmapCache::clear();
            if (moi) {
                _etat.logoLocal = fichier;
                _toast(QStringLiteral("Logo mis à jour."));
            }
        }
    } catch (const std::exception& e) {
        if (moi) _toast(QStringLiteral("Erreur lors du téléchargement du logo : ") + QString::fromUtf8(e.what()));
    }
    if (!moi) co_return;
    _etat.logoOccupe = false;
    actualiser();
}
}
