#include "comptes/login_page.h"
#include "comptes/aide_flottant.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/son.h"
#include "comptes/database_helper.h"
#include "demarrage/home_screen.h"
#include "comptes/login_page_windows.h"
#include "comptes/mot_de_passe_oublie.h"
#include "components/navigateur.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "comptes/registration_form.h"
#include "comptes/amorcage_references.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/jeton_operateur.h"
#include "comptes/location_service.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "components/theme_provider.h"
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
constexpr int dureeToastLong = 3500;

// The maker's notice at the bottom of the sign-in card.
QWidget* piedConnexion(QWidget* parent, double echelle)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("piedConnexion"));
    auto* l = new QVBoxLayout(w);
    auto* trait = new QFrame(w);
    trait->setFrameShape(QFrame::HLine);
    l->addWidget(trait);
    const int annee = Horloge::maintenant().date().year();
    for (const QString& t : {QStringLiteral("© 2019-%1 Norvanta. Tous droits réservés.").arg(annee),
                             QStringLiteral("Groupe Norvanta — la famille de produits ZOLT")}) {
        auto* lab = new QLabel(t, w);
        lab->setAlignment(Qt::AlignCenter);
        lab->setWordWrap(true);
        lab->setStyleSheet(QStringLiteral("color:grey;font-size:%1px;").arg(int(11 * echelle)));
        l->addWidget(lab);
    }
    return w;
}

QWidget* ecranOuNavigateur(const QPointer<QWidget>& ecran)
{
    return ecran ? ecran.data() : static_cast<QWidget*>(Navigateur::racine());
}

void versAccueil(const QPointer<QWidget>& ecran)
{
    if (!ecranToujoursAffiche(ecran)) return;
    if (auto* n = navigateurDe(ecran)) n->replaceScreen(ecran, new HomeScreen);
}
}

PageConnexion::PageConnexion(Disposition d, QWidget* parent) : QWidget(parent), _disposition(d)
{
    construire();
    _aide = new AideFab(ThemeProvider::instance().estSombre(), [] { ThemeProvider::instance().toggleTheme(); }, this);
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, [this] {
        _aide->setSombre(ThemeProvider::instance().estSombre());
        update();
    });
    // The position is asked as soon as the page shows; the page does not wait for it.
    latitudeEtLongitude();
}

void PageConnexion::construire()
{
    const bool bureau = _disposition == Disposition::Bureau;
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* defil = new QScrollArea(this);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* fond = new QWidget(defil);
    auto* lf = new QVBoxLayout(fond);
    lf->addStretch();
    auto* carte = new QFrame(fond);
    carte->setObjectName(QStringLiteral("carteConnexion"));
    if (bureau) carte->setFixedWidth(420);
    else carte->setMaximumWidth(420);
    auto* l = new QVBoxLayout(carte);
    l->setSpacing(10);

    l->addWidget(new Logo(64, carte), 0, Qt::AlignHCenter);
    auto* titre = new QLabel(bureau ? QStringLiteral("Connexion") : QStringLiteral("Se connecter"), carte);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setAlignment(Qt::AlignCenter);
    titre->setStyleSheet(QStringLiteral("font-size:22px;font-weight:bold;"));
    l->addWidget(titre);
    auto* slogan = new QLabel(bureau ? QStringLiteral("Simplifier, gérer, maximiser, réussir")
                                     : QStringLiteral("Simplifier, Gérer, Maximiser, Réussir"),
                              carte);
    slogan->setAlignment(Qt::AlignCenter);
    slogan->setStyleSheet(QStringLiteral("color:grey;"));
    l->addWidget(slogan);

    auto* etiquetteEmail = new QLabel(QStringLiteral("Email"), carte);
    _email = new QLineEdit(carte);
    _email->setObjectName(QStringLiteral("email"));
    _email->setAccessibleName(QStringLiteral("Email"));
    _email->setPlaceholderText(QStringLiteral("Email"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    etiquetteEmail->setBuddy(_email);
    l->addWidget(ligneIcone(QStringLiteral("email"), 16, etiquetteEmail));
    l->addWidget(_email);
    _suggestions = new QListWidget(carte);
    _suggestions->setObjectName(QStringLiteral("suggestions"));
    _suggestions->setAccessibleName(QStringLiteral("Adresses déjà utilisées"));
    _suggestions->setFixedHeight(150);
    _suggestions->hide();
    l->addWidget(_suggestions);

    auto* etiquetteMdp = new QLabel(QStringLiteral("Mot de passe"), carte);
    auto* ligneMdp = new QHBoxLayout;
    _mdp = new QLineEdit(carte);
    _mdp->setObjectName(QStringLiteral("motDePasse"));
    _mdp->setAccessibleName(QStringLiteral("Mot de passe"));
    _mdp->setPlaceholderText(QStringLiteral("Mot de passe"));
    _mdp->setEchoMode(QLineEdit::Password);
    etiquetteMdp->setBuddy(_mdp);
    _oeil = new QToolButton(carte);
    _oeil->setObjectName(QStringLiteral("afficherMotDePasse"));
    _oeil->setAccessibleName(QStringLiteral("Afficher le mot de passe"));
    ligneMdp->addWidget(_mdp, 1);
    ligneMdp->addWidget(_oeil);
    l->addWidget(ligneIcone(QStringLiteral("lock"), 16, etiquetteMdp));
    l->addLayout(ligneMdp);

    auto* oublie = new QPushButton(QStringLiteral("Mot de passe oublié ?"), carte);
    oublie->setObjectName(QStringLiteral("motDePasseOublie"));
    oublie->setAccessibleName(oublie->text());
    oublie->setFlat(true);
    l->addWidget(oublie, 0, Qt::AlignRight);

    _bouton = new QPushButton(bureau ? QStringLiteral("Se connecter") : QStringLiteral("Connexion"), carte);
    _bouton->setObjectName(QStringLiteral("boutonConnexion"));
    _bouton->setAccessibleName(_bouton->text());
    _bouton->setMinimumHeight(52);
    _bouton->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:8px;font-weight:bold;}"
                                          "QPushButton:disabled{background:#5a6d96;}"));
    _spinner = new QProgressBar(carte);
    _spinner->setObjectName(QStringLiteral("attenteConnexion"));
    _spinner->setAccessibleName(QStringLiteral("Connexion en cours"));
    _spinner->setRange(0, 0);
    _spinner->setTextVisible(false);
    _spinner->setFixedHeight(bureau ? 8 : 4);
    _spinner->hide();
    l->addWidget(_bouton);
    l->addWidget(_spinner);

    auto* separateur = new QHBoxLayout;
    auto* g = new QFrame(carte);
    g->setFrameShape(QFrame::HLine);
    auto* d = new QFrame(carte);
    d->setFrameShape(QFrame::HLine);
    separateur->addWidget(g, 1);
    separateur->addWidget(new QLabel(QStringLiteral("ou"), carte));
    separateur->addWidget(d, 1);
    l->addLayout(separateur);
    auto* creer = new QPushButton(QStringLiteral("Créer un compte"), carte);
    creer->setObjectName(QStringLiteral("creerCompte"));
    creer->setAccessibleName(creer->text());
    creer->setMinimumHeight(52);
    creer->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #002060;border-radius:8px;color:#002060;}"));
    l->addWidget(creer);
    l->addWidget(piedConnexion(carte, bureau ? 1.1 : 1.0));

    lf->addWidget(carte, 0, Qt::AlignHCenter);
    lf->addStretch();
    defil->setWidget(fond);
    racine->addWidget(defil);

    _visible = true;
    basculerVisibilite();   // the password starts hidden

    connect(_oeil, &QToolButton::clicked, this, &PageConnexion::basculerVisibilite);
    connect(_email, &QLineEdit::textChanged, this, &PageConnexion::_fetchSuggestions);
    connect(_suggestions, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        _email->setText(item->data(Qt::UserRole).toString());
        _suggestions->clear();
        _suggestions->hide();
    });
    connect(_bouton, &QPushButton::clicked, this, [this] { _login(); });
    connect(oublie, &QPushButton::clicked, this, [this] {
        if (auto* n = navigateurDe(this)) n->push(new MotDePasseOublieScreen);
    });
    connect(creer, &QPushButton::clicked, this, [this] { ouvrirInscription(); });
}

void PageConnexion::basculerVisibilite()
{
    _visible = !_visible;
    _mdp->setEchoMode(_visible ? QLineEdit::Normal : QLineEdit::Password);
    // An open eye while the text shows, a crossed one while it is hidden.
    poserIcone(_oeil, _visible ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
    _oeil->setToolTip(_visible ? QStringLiteral("Masquer le mot de passe") : QStringLiteral("Afficher le mot de passe"));
}

void PageConnexion::setChargement(bool actif)
{
    _chargement = actif;
    _bouton->setEnabled(!actif);
    if (_disposition == Disposition::Bureau) {
        _bouton->setVisible(!actif);
        _spinner->setVisible(actif);
    } else {
        _bouton->setText(actif ? QString() : QStringLiteral("Connexion"));
        _spinner->setVisible(actif);
    }
}

void PageConnexion::_fetchSuggestions(const QString& texte)
{
    _suggestions->clear();
    if (texte.isEmpty()) {
        _suggestions->hide();
        return;
    }
    const QStringList adresses = DatabaseHelper::getEmails(texte);
    for (const QString& a : adresses) {
        auto* item = new QListWidgetItem(a, _suggestions);
        poserIcone(item, QStringLiteral("history"));
        item->setData(Qt::UserRole, a);
    }
    _suggestions->setVisible(!adresses.isEmpty());
}

QCoro::Task<> PageConnexion::latitudeEtLongitude() { co_await LocationService::latitudeEtLongitude(); }

QCoro::Task<> PageConnexion::_playClickSound() { co_await jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/intro.mp3")); }

QCoro::Task<> PageConnexion::_insertOrUpdateUser(QVariantMap fiche, QString mdp) { co_await ConnexionService::insertOrUpdateUser(fiche, mdp); }

void PageConnexion::chargementDe(QWidget* ecran, bool actif)
{
    if (auto* p = qobject_cast<PageConnexion*>(ecran)) p->setChargement(actif);
}

QCoro::Task<> PageConnexion::synchroniserCategories()
{
    co_await AmorcageReferences::synchroniserCategories(this, &PageConnexion::chargementDe);
}

QCoro::Task<> PageConnexion::synchroniserCategoriesLibelles()
{
    co_await AmorcageReferences::synchroniserCategoriesLibelles(this, &PageConnexion::chargementDe);
}

void PageConnexion::echangeEchoue(const QString& email, const QString& mdp, const ErreurConnexion& e)
{
    const QString message = messageErreurConnexion(e);
    if (_disposition == Disposition::Portrait) {
        loginAndSaveUser(email, mdp);   // not awaited
        BarreMessage::afficher(this, message, BarreMessage::neutre(), 6000);
        journal(QStringLiteral("⚠️ [Connexion] ") + e.texte);
    } else {
        BarreMessage::afficher(this, message, BarreMessage::neutre(), 6000);
        loginAndSaveUser(email, mdp);   // not awaited
    }
}

QCoro::Task<> PageConnexion::_login()
{
    QPointer<PageConnexion> garde(this);
    const QString email = _email->text();
    const QString mdp = _mdp->text();
    if (email.isEmpty() || mdp.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Tous les champs sont requis"), BarreMessage::neutre(), 2000);
        co_return;
    }
    if (_chargement) co_return;
    setChargement(true);
    auto& p = prefs();
    const ChampsFormulaire champs = {{QStringLiteral("email"), email},
                                     {QStringLiteral("mdp"), mdp},
                                     {QStringLiteral("latitude"), p.texte(QStringLiteral("latitude"))},
                                     {QStringLiteral("longitude"), p.texte(QStringLiteral("longitude"))}};
    const ReponseApi r =
        co_await ApiHttp::instance().post(QString::fromLatin1(ConnexionService::scriptConnexion), champs, std::chrono::seconds(10));
    if (!garde) co_return;
    if (!r.ok || (r.statutHttp == 200 && !r.jsonValide)) {
        echangeEchoue(email, mdp, ErreurConnexion::depuis(r));
    } else if (r.statutHttp != 200) {
        BarreMessage::afficher(this, QStringLiteral("Erreur de connexion au serveur"), BarreMessage::neutre(), 4000);
    } else if (r.status() != QLatin1String("success")) {
        BarreMessage::afficher(this, r.message(), BarreMessage::neutre(), 4000);
    } else {
        try {
            co_await enregistrerEnLigne(r.json.toVariantMap(), mdp);
        } catch (const std::exception& ex) {
            if (garde) echangeEchoue(email, mdp, ErreurConnexion{ErreurConnexion::Genre::Autre, QString::fromUtf8(ex.what())});
        }
    }
    if (garde) garde->setChargement(false);
}

QCoro::Task<> PageConnexion::enregistrerEnLigne(QVariantMap reponse, QString mdp)
{
    QPointer<PageConnexion> garde(this);
    const Disposition d = _disposition;
    co_await ConnexionService::ecrireEnregistrement(ConnexionService::entreesEnLigne(reponse, d, mdp), reponse);
    co_await JetonOperateur::retenir(reponse);
    if (d == Disposition::Portrait) LocationService::pushLocationToServer();   // not awaited
    reponse.insert(QStringLiteral("zolt"), QStringLiteral("oui"));
    co_await ConnexionService::insertOrUpdateUser(reponse, mdp);
    co_await jouerSon(QPointer<QWidget>(garde.data()), QStringLiteral("audio/intro.mp3"));
    if (d == Disposition::Portrait && garde) {
        garde->synchroniserCategories();
        garde->synchroniserCategoriesLibelles();
    }
    BarreMessage::afficher(ecranOuNavigateur(QPointer<QWidget>(garde.data())), QStringLiteral("Connexion réussie"), BarreMessage::vert(),
                           dureeToastLong);
    versAccueil(QPointer<QWidget>(garde.data()));
}

QCoro::Task<> PageConnexion::loginAndSaveUser(QString email, QString mdp)
{
    QPointer<PageConnexion> garde(this);
    const Disposition d = _disposition;
    try {
        co_await bdd().init();
        ConnexionService::assurerColonnesLogin();
        const auto ligne = ConnexionService::chercherHorsLigne(email, mdp);
        if (!ligne) {
            journal(QStringLiteral("Aucun utilisateur trouvé avec ces identifiants."));
            co_return;
        }
        QVariantMap copie = *ligne;
        // The row carries no administrator password worth copying: an offline sign-in keeps the
        // one this device already has.
        copie.remove(QStringLiteral("mdp_admin"));
        copie.remove(QStringLiteral("mdpadmin"));
        copie.remove(QStringLiteral("mdp"));
        co_await ConnexionService::ecrireEnregistrement(ConnexionService::entreesHorsLigne(*ligne, mdp, d), copie);
        LocationService::pushLocationToServer();   // not awaited
        journal(QStringLiteral("Connexion réussie et données enregistrées !"));
        co_await jouerSon(QPointer<QWidget>(garde.data()), QStringLiteral("audio/intro.mp3"));
        if (d == Disposition::Bureau && garde) {
            garde->synchroniserCategories();
            garde->synchroniserCategoriesLibelles();
        }
        BarreMessage::afficher(ecranOuNavigateur(QPointer<QWidget>(garde.data())), QStringLiteral("Connexion réussie"),
                               BarreMessage::vert(), dureeToastLong);
        versAccueil(QPointer<QWidget>(garde.data()));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la connexion et de l'enregistrement des données : ") + QString::fromUtf8(e.what()));
    }
}

LoginPage::LoginPage(QWidget* parent) : PageConnexion(Disposition::Portrait, parent) { setObjectName(QStringLiteral("LoginPage")); }

void LoginPage::ouvrirInscription()
{
    if (auto* n = navigateurDe(this)) n->push(new RegistrationForm);
}

QWidget* creerPageConnexion(bool portrait)
{
    if (portrait) return new LoginPage;
    return new LoginPageWindows;
}
}
