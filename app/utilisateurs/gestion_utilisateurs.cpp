#include "utilisateurs/gestion_utilisateurs.h"
#include "components/icone.h"
#include "components/bouton_outil.h"
#include "services/texte_valeur.h"
#include "components/barre_message.h"
#include "components/logo.h"
#include "components/vue_web.h"
#include "utilisateurs/horaires_service_screen.h"
#include "components/navigateur.h"
#include "services/preferences_service.h"
#include "utilisateurs/utilisateurs_service.h"
#include "utilisateurs/user_form.h"
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
struct StyleRole {
    QString couleur;
    QString icone;
};

StyleRole styleDe(const QString& role)
{
    if (role == QLatin1String("Admin")) return {QStringLiteral("#c62828"), QStringLiteral("admin_panel_settings")};
    if (role == QLatin1String("Appro")) return {QStringLiteral("#ef6c00"), QStringLiteral("inventory_2")};
    return {QStringLiteral("#1565c0"), QStringLiteral("person")};
}
}

UserForm* GestionUtilisateursScreen::formulaire() const { return _formulaire; }

GestionUtilisateursScreen::GestionUtilisateursScreen(QWidget* parent)
    : QWidget(parent), _etat(new GestionUtilisateursScreenState(this))
{
    setObjectName(QStringLiteral("GestionUtilisateursScreen"));
    auto* racine = new QVBoxLayout(this);

    // The role is read once, when the screen opens, like the rest of the state.
    QString role;
    try {
        role = prefs().texte(QStringLiteral("role"));
    } catch (...) {
    }

    auto* barre = new QHBoxLayout;
    auto* retour = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retour, &QToolButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->pop();
    });
    barre->addWidget(retour);
    auto* titre = new QLabel(QStringLiteral("Utilisateurs"), this);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    barre->addWidget(titre, 1);
    barre->addWidget(new Logo(35, this));
    auto* actualiser = boutonOutil(this, QStringLiteral("actualiser"), QStringLiteral("Actualiser"), QStringLiteral("refresh"));
    connect(actualiser, &QToolButton::clicked, this, [this] { _etat->_fetchUsers(); });
    barre->addWidget(actualiser);
    if (role == QLatin1String("Admin")) {
        auto* menuBtn = boutonOutil(this, QStringLiteral("menuUtilisateurs"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
        ouvrirMenuAuClic(menuBtn);
        auto* menu = new QMenu(menuBtn);
        auto entree = [this, menu](const QString& nom, const QString& libelle, auto action) {
            auto* a = menu->addAction(libelle);
            a->setObjectName(nom);
            connect(a, &QAction::triggered, this, action);
        };
        entree(QStringLiteral("add"), QStringLiteral("Ajouter un utilisateur"), [this] { _showAddModal(); });
        entree(QStringLiteral("import"), QStringLiteral("Importer les utilisateurs"), [this] { _etat->_importFromServer(); });
        entree(QStringLiteral("export"), QStringLiteral("Exporter les utilisateurs"), [this] { _etat->_exportToServer(); });
        entree(QStringLiteral("horaires"), QStringLiteral("Horaires de service"), [this] {
            if (auto* nav = navigateurDe(this)) nav->push(new HorairesServiceScreen);
        });
        menuBtn->setMenu(menu);
        barre->addWidget(menuBtn);
    }
    racine->addLayout(barre);

    auto* ligneRecherche = new QHBoxLayout;
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("rechercheUtilisateur"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un utilisateur..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un utilisateur"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    ligneRecherche->addWidget(_recherche, 1);
    _effacer = boutonOutil(this, QStringLiteral("effacerRecherche"), QStringLiteral("Effacer la recherche"), QStringLiteral("close"));
    _effacer->hide();
    connect(_effacer, &QToolButton::clicked, _recherche, &QLineEdit::clear);
    ligneRecherche->addWidget(_effacer);
    racine->addLayout(ligneRecherche);
    connect(_recherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _effacer->setVisible(!t.isEmpty());
        _etat->setRecherche(t);
    });

    auto* ligneCompte = new QHBoxLayout;
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("compteUtilisateurs"));
    ligneCompte->addWidget(_compte, 1);
    _modeIcone = etiquetteIcone(QString(), 16, QColor(), this);
    _modeIcone->setObjectName(QStringLiteral("iconeModeDonnees"));
    ligneCompte->addWidget(_modeIcone);
    _mode = new QLabel(this);
    _mode->setObjectName(QStringLiteral("modeDonnees"));
    ligneCompte->addWidget(_mode);
    racine->addLayout(ligneCompte);

    _corps = new QStackedWidget(this);
    _corps->setObjectName(QStringLiteral("corps"));
    auto* chargement = new QWidget(_corps);
    auto* lc = new QVBoxLayout(chargement);
    auto* barreAttente = new QProgressBar(chargement);
    barreAttente->setRange(0, 0);
    barreAttente->setTextVisible(false);
    barreAttente->setMaximumWidth(180);
    barreAttente->setAccessibleName(QStringLiteral("Chargement"));
    lc->addWidget(barreAttente, 0, Qt::AlignCenter);
    _corps->addWidget(chargement);
    auto* defilement = new QScrollArea(_corps);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    _grille = new QWidget;
    _grille->setObjectName(QStringLiteral("listeUtilisateurs"));
    _grille->setAccessibleName(QStringLiteral("Utilisateurs"));
    _grilleLayout = new QGridLayout(_grille);
    _grilleLayout->setAlignment(Qt::AlignTop);
    defilement->setWidget(_grille);
    _corps->addWidget(defilement);
    _corps->addWidget(pageVide(QStringLiteral("group"), QStringLiteral("Aucun utilisateur trouvé"), QStringLiteral("aucunUtilisateur"), _corps));
    racine->addWidget(_corps, 1);
    _corps->installEventFilter(this);

    if (role == QLatin1String("Admin")) {
        _ajouter = new QPushButton(QStringLiteral("Ajouter"), this);
        poserIcone(_ajouter, QStringLiteral("person_add"));
        _ajouter->setObjectName(QStringLiteral("ajouterUtilisateur"));
        _ajouter->setAccessibleName(QStringLiteral("Ajouter"));
        _ajouter->setMinimumHeight(44);
        connect(_ajouter, &QPushButton::clicked, this, [this] { _showAddModal(); });
        racine->addWidget(_ajouter, 0, Qt::AlignRight);
    }

    connect(_etat, &GestionUtilisateursScreenState::change, this, [this] { redessiner(); });
    connect(_etat, &GestionUtilisateursScreenState::message, this, &GestionUtilisateursScreen::_toast);
    redessiner();
    _etat->_init();
}

void GestionUtilisateursScreen::_toast(const QString& message, bool erreur)
{
    BarreMessage::afficher(this, message, erreur ? BarreMessage::rouge() : BarreMessage::vert(), 3000);
}

int GestionUtilisateursScreen::colonnesPour(int largeur) { return largeur > 700 ? 2 : 1; }

bool GestionUtilisateursScreen::eventFilter(QObject* o, QEvent* e)
{
    // The number of columns follows the width the cards have.
    if (o == _corps && e->type() == QEvent::Resize && colonnesPour(_corps->width()) != _colonnes) redessiner();
    return QWidget::eventFilter(o, e);
}

void GestionUtilisateursScreen::redessiner()
{
    const auto& e = *_etat;
    const qsizetype n = e.filteredUsers.size();
    _compte->setText(QString::number(n) + QStringLiteral(" utilisateur") + (n > 1 ? QStringLiteral("s") : QString()));
    _compte->setVisible(!e.loading);
    _mode->setText(e.enLigne() ? QStringLiteral("En ligne") : QStringLiteral("Local"));
    poserIcone(_modeIcone, e.enLigne() ? QStringLiteral("cloud") : QStringLiteral("storage"), 16);
    if (_ajouter) _ajouter->setEnabled(!e.busy);

    while (QLayoutItem* it = _grilleLayout->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            // Out of the tree at once: only the cards shown can be found.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete it;
    }
    _colonnes = colonnesPour(_corps->width());
    for (qsizetype i = 0; i < n; ++i) _grilleLayout->addWidget(_userCard(e.filteredUsers[i]), int(i / _colonnes), int(i % _colonnes));
    // Cards keep the height of their content: the room left goes below the last row.
    const int lignes = int((n + _colonnes - 1) / _colonnes);
    for (int r = 0; r < _grilleLayout->rowCount(); ++r) _grilleLayout->setRowStretch(r, r == lignes ? 1 : 0);
    if (lignes >= _grilleLayout->rowCount()) _grilleLayout->setRowStretch(lignes, 1);
    _corps->setCurrentIndex(e.loading ? 0 : n > 0 ? 1 : 2);
}

QWidget* GestionUtilisateursScreen::_userCard(const QVariantMap& u)
{
    const QString nom = texteOuVide(u.value(QStringLiteral("nom")));
    const QString role = texteOuVide(u.value(QStringLiteral("role")));
    const QString email = texteOuVide(u.value(QStringLiteral("username")));
    const StyleRole style = styleDe(role);
    auto* c = new QFrame(_grille);
    c->setObjectName(QStringLiteral("carte_") + (email.isEmpty() ? texteOuVide(u.value(QStringLiteral("id"))) : email));
    c->setFrameShape(QFrame::StyledPanel);
    c->setMinimumHeight(110);
    auto* l = new QHBoxLayout(c);
    auto* avatar = new QLabel(nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper(), c);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("border-radius:20px;color:white;font-weight:bold;background:%1;").arg(style.couleur));
    l->addWidget(avatar, 0, Qt::AlignTop);
    auto* textes = new QVBoxLayout;
    auto* ligneNom = new QHBoxLayout;
    auto* nomComplet = new QLabel(texteOuVide(u.value(QStringLiteral("civilite"))) + QLatin1Char(' ') + nom, c);
    nomComplet->setObjectName(QStringLiteral("nomComplet"));
    nomComplet->setStyleSheet(QStringLiteral("font-weight:bold;"));
    ligneNom->addWidget(nomComplet, 1);
    auto* badge = new QLabel(role, c);
    badge->setObjectName(QStringLiteral("role"));
    badge->setStyleSheet(QStringLiteral("border-radius:8px;padding:2px 6px;color:white;font-size:10px;background:%1;").arg(style.couleur));
    ligneNom->addWidget(ligneIcone(style.icone, 14, badge, QColor(style.couleur)));
    textes->addLayout(ligneNom);
    auto ligne = [c, textes](const QString& nomObjet, const QString& valeur, const QString& icone) {
        if (valeur.isEmpty()) return;
        auto* lbl = new QLabel(valeur, c);
        lbl->setObjectName(nomObjet);
        lbl->setStyleSheet(QStringLiteral("color:#555;font-size:11px;"));
        textes->addWidget(ligneIcone(icone, 13, lbl, QColor(0x55, 0x55, 0x55)));
    };
    ligne(QStringLiteral("email"), email, QStringLiteral("email"));
    ligne(QStringLiteral("telephone"), texteOuVide(u.value(QStringLiteral("tel_agent"))), QStringLiteral("phone"));
    QString succursale = texteOuVide(u.value(QStringLiteral("nom_succursale")));
    if (succursale.isEmpty()) succursale = texteOuVide(u.value(QStringLiteral("nomsuccursale")));
    ligne(QStringLiteral("succursale"), succursale, QStringLiteral("store"));
    auto* position = new QLabel(formatLocDate(u.value(QStringLiteral("date_derniere_localisation"))), c);
    position->setObjectName(QStringLiteral("position"));
    position->setStyleSheet(QStringLiteral("color:grey;font-size:10px;"));
    textes->addWidget(ligneIcone(QStringLiteral("location_on"), 12, position, QColor(Qt::gray)));
    l->addLayout(textes, 1);

    auto* actions = new QVBoxLayout;
    auto* localiser = boutonOutil(c, QStringLiteral("localiser"), QStringLiteral("Localiser"), QStringLiteral("place"));
    connect(localiser, &QToolButton::clicked, this, [this, u] { _localiser(u); });
    actions->addWidget(localiser);
    if (_etat->estAdmin()) {
        auto* menuBtn = boutonOutil(c, QStringLiteral("actionsUtilisateur"), QStringLiteral("Actions"), QStringLiteral("more_vert"));
        ouvrirMenuAuClic(menuBtn);
        auto* menu = new QMenu(menuBtn);
        auto* modifier = menu->addAction(QStringLiteral("Modifier"));
        modifier->setObjectName(QStringLiteral("modifier"));
        connect(modifier, &QAction::triggered, this, [this, u] { _showEditModal(u); });
        if (role != QLatin1String("Admin")) {
            auto* supprimer = menu->addAction(QStringLiteral("Supprimer"));
            supprimer->setObjectName(QStringLiteral("supprimer"));
            connect(supprimer, &QAction::triggered, this, [this, u] { _deleteUser(u); });
        }
        menuBtn->setMenu(menu);
        actions->addWidget(menuBtn);
    }
    actions->addStretch();
    l->addLayout(actions);
    return c;
}

void GestionUtilisateursScreen::_showAddModal()
{
    if (!_etat->estAdmin()) {
        _toast(QStringLiteral("Seul un Admin peut ajouter des utilisateurs"), true);
        return;
    }
    _showUserForm(std::nullopt);
}

void GestionUtilisateursScreen::_showEditModal(const QVariantMap& user)
{
    if (!_etat->estAdmin()) {
        _toast(QStringLiteral("Seul un Admin peut modifier des utilisateurs"), true);
        return;
    }
    _showUserForm(user);
}

UserForm* GestionUtilisateursScreen::_showUserForm(std::optional<QVariantMap> user)
{
    if (_formulaire) _formulaire->fermer();
    auto* f = new UserForm(*_etat, std::move(user), this);
    connect(f, &UserForm::toast, this, &GestionUtilisateursScreen::_toast);
    connect(f, &UserForm::enregistre, this, [this] { _etat->_fetchUsers(); });
    _formulaire = f;
    f->ouvrir();
    return f;
}

QCoro::Task<> GestionUtilisateursScreen::_deleteUser(QVariantMap user)
{
    if (!_etat->estAdmin()) co_return;
    if (texteOuVide(user.value(QStringLiteral("role"))) == QLatin1String("Admin")) {
        _toast(QStringLiteral("Impossible de supprimer un administrateur"), true);
        co_return;
    }
    QPointer<GestionUtilisateursScreen> moi(this);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("DialogueSuppression"));
    d->setWindowTitle(QStringLiteral("Confirmer la suppression"));
    d->setAccessibleName(QStringLiteral("Confirmer la suppression"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Confirmer la suppression"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    const QString nom = texteOuVide(user.value(QStringLiteral("nom")));
    auto* question = new QLabel(QStringLiteral("Supprimer ") + (nom.isEmpty() ? QStringLiteral("cet utilisateur") : nom) + QStringLiteral(" ?"), d);
    question->setObjectName(QStringLiteral("question"));
    l->addWidget(question);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annuler"));
    annuler->setAccessibleName(QStringLiteral("Annuler"));
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), d);
    supprimer->setObjectName(QStringLiteral("supprimer"));
    supprimer->setAccessibleName(QStringLiteral("Supprimer"));
    supprimer->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold;"));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(supprimer);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(supprimer, &QPushButton::clicked, d, &QDialog::accept);
    d->open();
    // The answer arrives queued: the dialog must outlive it.
    const int resultat = co_await qCoro(d, &QDialog::finished);
    d->deleteLater();
    if (!moi || resultat != QDialog::Accepted) co_return;
    co_await _etat->_deleteUser(user);
}

void GestionUtilisateursScreen::_localiser(const QVariantMap& user)
{
    const auto adresse = adresseLocalisation(user);
    if (!adresse) {
        _toast(QStringLiteral("Position non disponible pour cet utilisateur."), true);
        return;
    }
    ouvrirVueWeb(this, *adresse);
}
}
