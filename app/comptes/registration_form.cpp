#include "comptes/registration_form.h"
#include "comptes/aide_flottant.h"
#include "components/barre_message.h"
#include "comptes/code_inscription_dialog.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/son.h"
#include "components/vue_web.h"
#include "components/whatsapp_phone_field.h"
#include "demarrage/home_screen.h"
#include "comptes/login_page.h"
#include "components/navigateur.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "comptes/amorcage_references.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "comptes/location_service.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "services/reglages_installation.h"
#include "services/texte_valeur.h"
#include "components/theme_provider.h"
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QString champObligatoire = QStringLiteral("Champ obligatoire");

// The record a registration stores, in its written order.
const QStringList& clesInscription()
{
    static const QStringList c = {"id", "nom", "role", "email", "password", "entreprise", "idm", "idsuc", "adresse", "telephone",
                                  "info", "taux", "vendre_sans_stock", "tva", "convertir_enfc", "devise", "modifier_vente",
                                  "modifier_date", "mention_facture", "secteur", "nomsuccursale", "mention_proforma", "civilite",
                                  "supprimer_vente", "voir_rapport_vente", "annee", "exporter", "voir_vente_jour", "ajouter_stock",
                                  "ajouter_produit", "caissier", "zolt", "logo", "mdp_admin"};
    return c;
}

QList<EntreeEnregistrement> entreesInscription(const QVariantMap& reponse, Disposition d, const QString& mdpSaisi)
{
    QList<EntreeEnregistrement> r;
    for (const QString& cle : clesInscription()) {
        if (cle == QLatin1String("password")) {
            const QVariant v = reponse.value(QStringLiteral("mdp"));
            r.append({cle, valeurVide(v) ? mdpSaisi : texteValeur(v)});
        } else if (cle == QLatin1String("zolt")) {
            r.append({cle, QStringLiteral("oui")});
        } else if (cle == QLatin1String("logo")) {
            r.append({cle, QStringLiteral("no")});   // a new account has no logo
        } else if (cle == QLatin1String("mdp_admin")) {
            if (d == Disposition::Portrait) r.append({cle, ReglagesInstallation::mdpAdminParDefaut()});
        } else {
            r.append({cle, texteValeur(reponse.value(cle))});
        }
    }
    return r;
}

QLabel* titreSection(const QString& icone, const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(htmlIcone(icone, 18) + QStringLiteral("&nbsp;&nbsp;") + texte.toUpper().toHtmlEscaped(), parent);
    l->setObjectName(QStringLiteral("titreSection"));
    l->setStyleSheet(QStringLiteral("font-weight:bold;color:#002060;border-bottom:1px solid #c8d0e0;padding-top:10px;"));
    return l;
}
}

const QStringList& FormulaireInscription::devises()
{
    static const QStringList d = {"FC", "USD", "EURO", "FCFA"};
    return d;
}

QStringList FormulaireInscription::secteurs(Disposition d)
{
    QStringList s = {"VENTE EN GROS ET DETAIL", "SALON DE BEAUTE", "SALON DE COIFFURE MIXTE", "SUPERMARCHE", "PRESSING", "PHARMACIE",
                     "HOPITAL", "CLINIQUE", "CENTRE DE SANTE", "CABINET MEDICAL", "FAST-FOOD", "RESTAURANT", "HOTEL", "APPARTEMENTS",
                     "BAR ET TERASSE", "LOCATION DES BIENS", "IMPRIMERIE", "ECOLE", "SALLE DE JEUX", "CYBERCAFE ET BUREAUTIQUE",
                     "CENTRE DE FORMATION", "PHOTOGRAPHIE", "AGENCE DE VOYAGE", "PME", "BOULANGERIE / PATISSERIE", "ONG",
                     "TRANSPORT ET LOGISTIQUE", "EPARGNE ET CREDIT", "COLLECTE DES TAXES / PAIEMENTS", "STATION SERVICE",
                     "AGENCE DE FRET", "CHANGE ET MOBILE MONEY", "LOCATION BUS AUX ENTREPRISES", "SERVICE ABONNEMENT",
                     "SALLE DE SPORT", "UNIVERSITE", "EPARGNE A LA CARTE", "PARKING"};
    if (d == Disposition::Bureau) s.move(27, 25);   // "EPARGNE ET CREDIT" before "ONG" on the desktop
    return s;
}

QString FormulaireInscription::adresseMentionsLegales()
{
    QString site = ReglagesInstallation::siteFabricant();
    if (site.isEmpty()) site = ApiHttp::urlServeur();
    while (site.endsWith('/')) site.chop(1);
    return site + QStringLiteral("/mentions_legales_norvanta.php");
}

FormulaireInscription::FormulaireInscription(Disposition d, QWidget* parent) : QWidget(parent), _disposition(d)
{
    construire();
    _aide = new AideFab(ThemeProvider::instance().estSombre(), [] { ThemeProvider::instance().toggleTheme(); }, this);
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, [this] { _aide->setSombre(ThemeProvider::instance().estSombre()); });
    checkAndCreateLoginTable();   // not awaited
}

void FormulaireInscription::construire()
{
    const bool bureau = _disposition == Disposition::Bureau;
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* defil = new QScrollArea(this);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* fond = new QWidget(defil);
    fond->setObjectName(QStringLiteral("fondInscription"));
    fond->setStyleSheet(QStringLiteral("QWidget#fondInscription{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #e8eefc,stop:1 #ffffff);}"));
    auto* lf = new QVBoxLayout(fond);

    auto* logo = new Logo(72, fond);
    lf->addWidget(logo, 0, Qt::AlignHCenter);
    if (bureau) {
        auto* t = new QLabel(QStringLiteral("La solution ultime pour gérer votre entreprise efficacement!"), fond);
        t->setObjectName(QStringLiteral("titre"));
        t->setAlignment(Qt::AlignCenter);
        t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
        lf->addWidget(t);
    } else {
        auto* t = new QLabel(QStringLiteral("Créer votre compte"), fond);
        t->setObjectName(QStringLiteral("titre"));
        t->setAlignment(Qt::AlignCenter);
        t->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
        auto* st = new QLabel(QStringLiteral("La solution ultime pour gérer votre entreprise"), fond);
        st->setAlignment(Qt::AlignCenter);
        lf->addWidget(t);
        lf->addWidget(st);
    }

    auto* carte = new QFrame(fond);
    carte->setObjectName(QStringLiteral("carteInscription"));
    carte->setMaximumWidth(460);
    carte->setStyleSheet(QStringLiteral("QFrame#carteInscription{background:palette(base);border-radius:14px;}"));
    auto* l = new QVBoxLayout(carte);

    // A required input under its label, with its hidden error line below.
    const auto ajouter = [&](const QString& libelle, const QString& nom, QWidget* c) {
        auto* e = new QLabel(libelle, carte);
        c->setObjectName(nom);
        c->setAccessibleName(libelle);
        e->setBuddy(c);
        auto* err = new QLabel(carte);
        err->setObjectName(QStringLiteral("erreur_") + nom);
        err->setStyleSheet(QStringLiteral("color:#c62828;"));
        err->hide();
        _erreurs.insert(c, err);
        l->addWidget(e);
        l->addWidget(c);
        l->addWidget(err);
    };
    const auto champ = [&](const QString& libelle, const QString& nom) {
        auto* c = new QLineEdit(carte);
        c->setPlaceholderText(libelle);
        ajouter(libelle, nom, c);
        return c;
    };
    const auto liste = [&](const QString& libelle, const QString& nom, const QStringList& valeurs) {
        auto* c = new QComboBox(carte);
        c->addItems(valeurs);
        c->setPlaceholderText(libelle);
        c->setCurrentIndex(-1);   // nothing preselected
        ajouter(libelle, nom, c);
        return c;
    };

    l->addWidget(titreSection(QStringLiteral("person"), QStringLiteral("Identité"), carte));
    _nom = champ(QStringLiteral("Nom et prénom"), QStringLiteral("nom"));
    l->addWidget(titreSection(QStringLiteral("business"), QStringLiteral("Entreprise"), carte));
    _entreprise = champ(QStringLiteral("Nom de l'entreprise"), QStringLiteral("entreprise"));
    _adresse = champ(QStringLiteral("Adresse"), QStringLiteral("adresse"));
    l->addWidget(titreSection(QStringLiteral("work"), QStringLiteral("Activité"), carte));
    _devise = liste(QStringLiteral("Devise"), QStringLiteral("devise"), devises());
    _secteur = liste(QStringLiteral("Secteur"), QStringLiteral("secteur"), secteurs(_disposition));
    l->addWidget(titreSection(QStringLiteral("contact_mail"), QStringLiteral("Coordonnées & accès"), carte));
    _tel = new WhatsappPhoneField(QStringLiteral("Numéro WhatsApp"),
                                  [this](const QString& numero, const QString& indicatif, const QString&, bool valide) {
                                      _telephone = numero;
                                      _indicatif = indicatif;
                                      _telephoneValide = valide;
                                  },
                                  {}, true, QStringLiteral("CD"), carte);
    l->addWidget(_tel);
    _email = champ(QStringLiteral("Email"), QStringLiteral("email"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _mdp = champ(QStringLiteral("Mot de passe"), QStringLiteral("motDePasse"));
    _mdp->setEchoMode(QLineEdit::Password);
    _oeil = new QToolButton(carte);
    _oeil->setObjectName(QStringLiteral("afficherMotDePasse"));
    _oeil->setAccessibleName(QStringLiteral("Afficher le mot de passe"));
    poserIcone(_oeil, QStringLiteral("visibility_off"));
    l->addWidget(_oeil, 0, Qt::AlignRight);

    _bouton = new QPushButton(QStringLiteral("S'enregistrer"), carte);
    _bouton->setObjectName(QStringLiteral("sEnregistrer"));
    _bouton->setAccessibleName(QStringLiteral("S'enregistrer"));
    _bouton->setMinimumHeight(48);
    _bouton->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:8px;font-weight:bold;}"
                                          "QPushButton:disabled{background:#5a6d96;}"));
    _spinner = new QProgressBar(carte);
    _spinner->setRange(0, 0);
    _spinner->setTextVisible(false);
    _spinner->setFixedHeight(4);
    _spinner->setAccessibleName(QStringLiteral("Inscription en cours"));
    _spinner->hide();
    l->addWidget(_bouton);
    l->addWidget(_spinner);

    auto* conditions = new QLabel(QStringLiteral("<a href=\"mentions\">En cliquant sur S'enregistrer, j'accepte les conditions d'utilisation et "
                                                 "la politique de confidentialité disponibles ici.</a>"),
                                  carte);
    conditions->setObjectName(QStringLiteral("conditions"));
    conditions->setAccessibleName(QStringLiteral("Conditions d'utilisation et politique de confidentialité"));
    conditions->setWordWrap(true);
    conditions->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->addWidget(conditions);
    connect(conditions, &QLabel::linkActivated, this, [this] { ouvrirVueWeb(this, adresseMentionsLegales()); });

    auto* separateur = new QHBoxLayout;
    auto* g = new QFrame(carte);
    g->setFrameShape(QFrame::HLine);
    auto* d = new QFrame(carte);
    d->setFrameShape(QFrame::HLine);
    separateur->addWidget(g, 1);
    separateur->addWidget(new QLabel(QStringLiteral("ou"), carte));
    separateur->addWidget(d, 1);
    l->addLayout(separateur);
    auto* connexion = new QPushButton(QStringLiteral("Se connecter"), carte);
    connexion->setObjectName(QStringLiteral("seConnecter"));
    connexion->setAccessibleName(connexion->text());
    connexion->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #002060;border-radius:8px;color:#002060;padding:10px;}"));
    l->addWidget(connexion);

    // Centred by stretches rather than by an alignment, so that the card is as tall as its
    // wrapped texts need at the width it gets.
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(carte, 100);
    centre->addStretch(1);
    lf->addLayout(centre);
    const int annee = Horloge::maintenant().date().year();
    for (const QString& t : {QStringLiteral("Norvanta © 2019 - %1").arg(annee), QStringLiteral("Une société du groupe Norvanta"),
                             QStringLiteral("Produits ZOLT"), QStringLiteral("Tous les droits sont reservés.")}) {
        auto* lab = new QLabel(t, fond);
        lab->setAlignment(Qt::AlignCenter);
        lab->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
        lf->addWidget(lab);
    }
    lf->addStretch();
    defil->setWidget(fond);
    racine->addWidget(defil);

    connect(_oeil, &QToolButton::clicked, this, [this] {
        _mdpVisible = !_mdpVisible;
        _mdp->setEchoMode(_mdpVisible ? QLineEdit::Normal : QLineEdit::Password);
        poserIcone(_oeil, _mdpVisible ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
    });
    connect(_bouton, &QPushButton::clicked, this, [this] { _submitForm(); });
    connect(connexion, &QPushButton::clicked, this, [this] {
        if (auto* n = navigateurDe(this)) n->replaceScreen(this, pageConnexion());
    });
}

void FormulaireInscription::setOccupe(bool actif)
{
    _occupe = actif;
    _bouton->setEnabled(!actif);
    _bouton->setText(actif ? QString() : QStringLiteral("S'enregistrer"));
    _spinner->setVisible(actif);
}

bool FormulaireInscription::validerFormulaire()
{
    bool ok = true;
    for (auto it = _erreurs.cbegin(); it != _erreurs.cend(); ++it) {
        bool vide = false;
        if (auto* e = qobject_cast<QLineEdit*>(it.key())) vide = e->text().isEmpty();   // blanks are accepted
        else if (auto* c = qobject_cast<QComboBox*>(it.key())) vide = c->currentIndex() < 0;
        it.value()->setText(vide ? champObligatoire : QString());
        it.value()->setVisible(vide);
        ok = ok && !vide;
    }
    if (!_tel->valider().isEmpty()) ok = false;
    return ok;
}

QCoro::Task<> FormulaireInscription::checkAndCreateLoginTable()
{
    QPointer<FormulaireInscription> garde(this);
    // The device's identity is only written to the console; the sign-up sends it empty.
    const ReponseCanal id = Canaux::instance().appeler(QString::fromLatin1(canal::appareil), QStringLiteral("identifiant"));
    journal(QStringLiteral("📱 Appareil : ") + (id.ok ? id.valeur.toString() : QStringLiteral("identifiant indisponible")));
    co_await LocationService::latitudeEtLongitude();
    try {
        co_await bdd().init();
        ConnexionService::checkAndCreateLoginTable();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création/mise à jour de la table 'login': ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> FormulaireInscription::latitudeEtLongitude() { co_await LocationService::latitudeEtLongitude(); }
QCoro::Task<> FormulaireInscription::_playClickSound() { co_await jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/intro.mp3")); }
QCoro::Task<> FormulaireInscription::_insertOrUpdateUser(QVariantMap fiche, QString mdp) { co_await ConnexionService::insertOrUpdateUser(fiche, mdp); }

QCoro::Task<> FormulaireInscription::synchroniserCategories()
{
    co_await AmorcageReferences::synchroniserCategories(this, nullptr, AmorcageReferences::Variante::Inscription);
}

void FormulaireInscription::echec(const QString& erreur)
{
    journal(QStringLiteral("❌ [Inscription] ") + erreur);
    BarreMessage::afficher(this, QStringLiteral("Inscription non prise en compte"), BarreMessage::rouge(), 4000);
    auto* feuille = new FeuilleBas(this, 0.55, QStringLiteral("FeuilleEchecInscription"));
    auto* l = new QVBoxLayout(feuille->panneau());
    l->setContentsMargins(20, 16, 20, 16);
    auto* titre = new QLabel(QStringLiteral("Echec de Création de compte, vérifiez votre connexion internet, puis réessayez\nDétails de utilisateur"),
                             feuille->panneau());
    titre->setObjectName(QStringLiteral("titreEchec"));
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;"));
    l->addWidget(titre);
    if (_disposition == Disposition::Bureau) {
        auto* e = new QLabel(erreur, feuille->panneau());
        e->setObjectName(QStringLiteral("texteErreur"));
        e->setWordWrap(true);
        l->addWidget(e);
    }
    const QString devise = _devise->currentIndex() < 0 ? QStringLiteral("Non définie") : _devise->currentText();
    for (const QString& ligne : {QStringLiteral("Nom : ") + _nom->text(), QStringLiteral("Nom utilisateur : ") + _email->text(),
                                 QStringLiteral("Entreprise : ") + _entreprise->text(), QStringLiteral("Adresse : ") + _adresse->text(),
                                 QStringLiteral("Téléphone : ") + _telephone, QStringLiteral("Devise sélectionnée : ") + devise}) {
        auto* lab = new QLabel(ligne, feuille->panneau());
        lab->setObjectName(QStringLiteral("detailEchec"));
        l->addWidget(lab);
    }
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), feuille->panneau());
    fermer->setObjectName(QStringLiteral("fermerEchec"));
    fermer->setAccessibleName(fermer->text());
    connect(fermer, &QPushButton::clicked, feuille, &FeuilleBas::fermer);
    l->addWidget(fermer);
    l->addStretch();
    feuille->ouvrir();
    BarreMessage::afficher(this, QStringLiteral("Erreur de traitement"), BarreMessage::rouge(), 4000);
}

QCoro::Task<> FormulaireInscription::_submitForm()
{
    if (_occupe) co_return;
    if (!validerFormulaire()) co_return;
    if (!_telephoneValide || _telephone.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Numéro WhatsApp invalide. Choisissez le pays et saisissez un numéro correct."),
                               BarreMessage::orange(), 4000);
        co_return;
    }
    QPointer<FormulaireInscription> garde(this);
    setOccupe(true);
    const QString mdp = _mdp->text();
    auto& p = prefs();
    const ChampsFormulaire champs = {{QStringLiteral("nom"), _nom->text()},
                                     {QStringLiteral("entreprise"), _entreprise->text()},
                                     {QStringLiteral("telephone"), _telephone},
                                     {QStringLiteral("code_pays"), _indicatif},
                                     {QStringLiteral("email"), _email->text()},
                                     {QStringLiteral("devise"), _devise->currentText()},
                                     {QStringLiteral("mdp"), mdp},
                                     {QStringLiteral("adresse"), _adresse->text()},
                                     {QStringLiteral("secteur"), _secteur->currentText()},
                                     {QStringLiteral("device_id"), QString()},
                                     {QStringLiteral("device_name"), QString()},
                                     {QStringLiteral("user_login"), _email->text()},
                                     {QStringLiteral("latitude"), p.texte(QStringLiteral("latitude"))},
                                     {QStringLiteral("longitude"), p.texte(QStringLiteral("longitude"))},
                                     {QStringLiteral("otp"), QStringLiteral("1")}};
    const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/signup.php"), champs, std::chrono::seconds(60));
    if (!garde) co_return;
    try {
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (r.statutHttp != 200) {
            BarreMessage::afficher(this, QStringLiteral("Erreur d'inscription"), BarreMessage::rouge(), 4000);
        } else {
            if (!r.jsonValide) throw std::runtime_error(r.erreurJson.toStdString());
            QJsonObject reponse = r.json;
            bool continuer = true;
            if (reponse.value(QStringLiteral("status")).toString() == QLatin1String("otp_requis")) {
                continuer = false;
                if (ecranToujoursAffiche(garde)) {
                    const auto verifiee = co_await CodeInscriptionDialog::ouvrir(garde, reponse);
                    if (!garde) co_return;
                    if (verifiee) {
                        reponse = *verifiee;
                        continuer = true;
                    }
                }
            }
            if (continuer) {
                if (reponse.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
                    const QJsonValue m = reponse.value(QStringLiteral("message"));
                    if (!m.isString()) throw std::runtime_error("message de refus illisible");
                    BarreMessage::afficher(this, m.toString(), BarreMessage::orange(), 4000);
                } else {
                    co_await enregistrer(reponse, mdp);
                }
            }
        }
    } catch (const std::exception& e) {
        if (garde) echec(QString::fromUtf8(e.what()));
    }
    if (garde) garde->setOccupe(false);
}

QCoro::Task<> FormulaireInscription::enregistrer(QJsonObject reponse, QString mdp)
{
    QPointer<FormulaireInscription> garde(this);
    const Disposition d = _disposition;
    QVariantMap fiche = reponse.toVariantMap();
    co_await ConnexionService::ecrireEnregistrement(entreesInscription(fiche, d, mdp), std::nullopt);
    LocationService::pushLocationToServer();   // not awaited
    if (d == Disposition::Portrait) fiche.insert(QStringLiteral("zolt"), QStringLiteral("oui"));
    co_await ConnexionService::insertOrUpdateUser(fiche, mdp);
    co_await jouerSon(QPointer<QWidget>(garde.data()), QStringLiteral("audio/intro.mp3"));
    AmorcageReferences::synchroniserCategories(garde.data(), nullptr, AmorcageReferences::Variante::Inscription);
    QWidget* ou = garde ? static_cast<QWidget*>(garde.data()) : static_cast<QWidget*>(Navigateur::racine());
    BarreMessage::afficher(ou, QStringLiteral("Connexion réussie"), BarreMessage::vert(), 3500);
    if (ecranToujoursAffiche(garde))
        if (auto* n = navigateurDe(garde)) n->replaceScreen(garde, new HomeScreen);
}

RegistrationForm::RegistrationForm(QWidget* parent) : FormulaireInscription(Disposition::Portrait, parent)
{
    setObjectName(QStringLiteral("RegistrationForm"));
}

QWidget* RegistrationForm::pageConnexion() const { return new LoginPage; }
}
