/*
 * Shows a school branch's learners as a searchable list of cards and runs the actions on them,
 * either on the device's own tables or through the local network. Search text starts a load
 * through the chosen backend; its answer becomes the screen's list, which is then handed to the
 * card model. As the view nears its end, the model asks the screen for the next page of the same
 * search. Loads are coroutines, so each one checks after waiting that the screen still exists and
 * that its answer is still wanted. A change of server address or key must drop the cached backend
 * before the next load.
 */
#include "ecole/apprenants_reseau_screen.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/dialogue_serveur_local.h"
#include "components/icone.h"
#include "components/son.h"
#include "components/vue_web.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/ecole_data_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "ecole/rapport_ecole.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/server_api.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QAbstractListModel>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString champListe(const QVariantMap& l, const char* c) { return texteEcole(l, c); }
}

// The learners' cards over the search's rows: a card's text is made when the view draws it, so a
// search matching thousands of learners reads and lays out only the screenful shown.
class ModeleApprenantsReseau : public QAbstractListModel {
public:
    ModeleApprenantsReseau(QObject* parent, std::function<void()> suite)
        : QAbstractListModel(parent), _icone(icone(QStringLiteral("person"), QColor(0x75, 0x75, 0x75))), _suite(std::move(suite))
    {
    }
    // Swaps in the list of another search. redessiner calls this even when just the progress bar
    // has changed, so a list of the same search returns early: a reset would cost the view its
    // scroll position and current card.
    void remplacer(ApprenantsTrouves liste)
    {
        if (liste.memeRecherche(_liste)) return;
        beginResetModel();
        _liste = std::move(liste);
        endResetModel();
    }
    // Appends a page under the rows already held. The range is worked out before the list grows:
    // with 200 rows held and a page of 200, rows 200 to 399 are announced. An empty page announces
    // nothing, since its range would end before it starts, but it is still handed to the list.
    void ajouterPage(const ApprenantsTrouves& page)
    {
        if (page.taille() > 0) beginInsertRows({}, _liste.taille(), _liste.taille() + page.taille() - 1);
        _liste.ajouter(page);
        if (page.taille() > 0) endInsertRows();
    }
    // A flat list: a valid parent is a card, and cards have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : _liste.taille(); }
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && !_liste.complet(); }
    // The view calls this when canFetchMore says yes. The rows do not arrive during the call:
    // _suite starts a load, and ajouterPage announces them once it has answered.
    void fetchMore(const QModelIndex& parent) override
    {
        if (!parent.isValid()) _suite();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        switch (role) {
        // Three lines to a card: the full name, then "section / option / class", then the code and
        // the guardian's phone. The view sizes cards alike, so a change in the number of lines
        // must hold for all of them.
        case Qt::DisplayRole: {
            const QVariantMap l = _liste.ligne(index.row());
            return nomCompletReseau(l) + QLatin1Char('\n') + champListe(l, "section") + QStringLiteral(" / ") + champListe(l, "optiona")
                   + QStringLiteral(" / ") + champListe(l, "classe") + QStringLiteral(" \n") + champListe(l, "code") + QStringLiteral("   ·   ")
                   + champListe(l, "tel_tutaire");
        }
        // A screen reader hears the name alone instead of the three lines.
        case Qt::AccessibleTextRole: return nomCompletReseau(_liste.ligne(index.row()));
        case Qt::DecorationRole: return _icone;
        default: return {};
        }
    }

private:
    ApprenantsTrouves _liste;
    // Built once in the constructor and shared by the cards, so drawing a row does not make an
    // icon.
    QIcon _icone;
    // The screen's loader of the next page; the model itself knows nothing of the backend.
    std::function<void()> _suite;
};

// Builds the widgets, then the menu, then starts the first load. demarrer comes last because it
// runs at once up to its first wait and what follows uses the view, the model and the progress
// bar.
ApprenantsReseauScreen::ApprenantsReseauScreen(const QString& nomClasse, bool client, QWidget* parent)
    : EcranModule(nomClasse, QStringLiteral("Apprenants"), parent), _client(client)
{
    retourAuTableauDeBord(this);
    titre()->hide();
    _champRecherche = champRechercheEcole(QStringLiteral("Rechercher un Apprenant..."));
    _champRecherche->setMinimumWidth(220);
    // The text is stored before the load starts, because refreshData reads it from _recherche and
    // takes no argument.
    connect(_champRecherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _recherche = t;
        refreshData();
    });
    ajouterAction(_champRecherche);
    _menu = boutonOutil(nullptr, QStringLiteral("menuApprenants"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    _menu->setPopupMode(QToolButton::InstantPopup);
    ajouterAction(_menu);

    auto* contenu = new QWidget(this);
    auto* racine = new QVBoxLayout(contenu);
    racine->setContentsMargins(0, 0, 0, 0);
    _progres = barreAttenteEcole(QStringLiteral("chargementApprenants"), contenu, 4);
    racine->addWidget(_progres);
    _modele = new ModeleApprenantsReseau(this, [this] { chargerSuite(); });
    _vue = vueCartesEcole(_modele, QStringLiteral("cartesApprenants"), QStringLiteral("Apprenants"), contenu);
    // Every card has the same three lines: the view sizes one card, not each of thousands, and a
    // line longer than the card ends in an ellipsis.
    _vue->setUniformItemSizes(true);
    _vue->setWordWrap(false);
    _vue->setTextElideMode(Qt::ElideRight);
    // Activating a card, by Enter or the platform's click gesture, goes straight to payment, as
    // the "Payer" button does.
    connect(_vue, &QAbstractItemView::activated, this, [this](const QModelIndex& i) { showPaymentDialog(_liste.ligne(i.row())); });
    racine->addWidget(_vue, 1);

    auto* pied = new QHBoxLayout;
    // Makes a footer button that acts on the chosen card. With no card chosen ligneChoisie gives
    // an empty map and the click does nothing, so the actions can count on a row. A null colour
    // keeps the default style.
    const auto bouton = [&](const QString& texte, const QString& nom, const char* couleur, std::function<void(const QVariantMap&)> action) {
        auto* b = boutonEcole(texte, nom, contenu);
        if (couleur) b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;padding:4px 12px;}").arg(QLatin1String(couleur)));
        connect(b, &QPushButton::clicked, this, [this, action] {
            if (const QVariantMap l = ligneChoisie(); !l.isEmpty()) action(l);
        });
        pied->addWidget(b);
    };
    bouton(QStringLiteral("Payer"), QStringLiteral("boutonPayer"), "#2e7d32", [this](const QVariantMap& l) { showPaymentDialog(l); });
    bouton(QStringLiteral("Détail"), QStringLiteral("boutonDetail"), "#1565c0", [this](const QVariantMap& l) { _showDetailBottomSheet(l); });
    bouton(QStringLiteral("Modifier"), QStringLiteral("boutonModifier"), nullptr, [this](const QVariantMap& l) { showApprenantDialog(l); });
    bouton(QStringLiteral("Supprimer"), QStringLiteral("boutonSupprimer"), nullptr, [this](const QVariantMap& l) { confirmerSuppression(l); });
    pied->addStretch();
    auto* plus = boutonAjoutEcole(QStringLiteral("Ajouter un apprenant"), contenu);
    connect(plus, &QPushButton::clicked, this, [this] { showApprenantDialog(); });
    pied->addWidget(plus);
    racine->addLayout(pied);
    corps()->insertWidget(0, contenu, 1);

    construireMenu();
    redessiner();
    demarrer();
}

ApprenantsReseauScreen::~ApprenantsReseauScreen() = default;

// The two screens differ by their class name and by the flag: false works on this device's tables,
// true on the serving device's through the network.
ApprenantsServeurScreen::ApprenantsServeurScreen(QWidget* parent) : ApprenantsReseauScreen(QStringLiteral("ApprenantsServeurScreen"), false, parent) {}
ApprenantsClientScreen::ApprenantsClientScreen(QWidget* parent) : ApprenantsReseauScreen(QStringLiteral("ApprenantsClientScreen"), true, parent) {}

// Made at first use and kept. The network backend is given the address and key of that moment, so
// code changing either must reset _backend. Callers hold the shared pointer across their waits,
// which keeps the object alive if a reset happens meanwhile.
std::shared_ptr<LearnerBackend> ApprenantsReseauScreen::backend()
{
    if (!_backend) _backend = _client ? backendReseauEcole(_adresse, _cle) : backendLocalEcole();
    return _backend;
}

void ApprenantsReseauScreen::construireMenu()
{
    auto* menu = new QMenu(_menu);
    const auto ajouter = [&](const QString& texte, const QString& valeur, std::function<void()> f) {
        QAction* a = menu->addAction(texte);
        a->setObjectName(valeur);
        connect(a, &QAction::triggered, this, std::move(f));
    };
    ajouter(QStringLiteral("Importer les Apprenants"), QStringLiteral("Importer"), [this] { recevoirApprenants(); });
    ajouter(QStringLiteral("Exporter les Apprenants"), QStringLiteral("Exporter"), [this] { envoiApprenants(); });
    ajouter(QStringLiteral("Envoyer SMS ou Email aux Parents"), QStringLiteral("Envoyer SMS ou Email aux Parents"),
            [this] { ouvrirVueWeb(this, adresseMessagerie(), GenreVueWeb::Simple); });
    ajouter(QStringLiteral("Liste des Apprenants"), QStringLiteral("Liste des Apprenants"), [this] { showListeDialog(); });
    ajouter(QStringLiteral("Recouvrement"), QStringLiteral("Recouvrement"), [this] { showRecouvrerAutreDialog(); });
    if (_client) ajouter(QStringLiteral("Configurer Serveur"), QStringLiteral("Serveur"), [this] { _showServerUrlDialog(); });
    _menu->setMenu(menu);
}

// Address of the messaging page, carrying the sector and branch from the preferences, "no" where
// one is not set. Values are percent-encoded before they join the query, as QUrlQuery leaves a
// bare "+" or "&" alone: "a+b" goes out as "a%2Bb" and cannot be read as "a b".
QString ApprenantsReseauScreen::adresseMessagerie()
{
    QUrl u = ApiHttp::adresse(QStringLiteral("/zolt/mob/connexion_envoisms.php"));
    QUrlQuery q;
    for (const char* c : {"secteur", "idm", "idsuc"})
        q.addQueryItem(QString::fromLatin1(c), QString::fromLatin1(QUrl::toPercentEncoding(prefs().texte(QString::fromLatin1(c), QStringLiteral("no")))));
    q.addQueryItem(QStringLiteral("categorie"), QStringLiteral("parents"));
    u.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return u.toString(QUrl::FullyEncoded);
}

// First load, begun by the constructor. The database must be open before the table check and any
// reading. The serving side then loads at once, while a client first needs its server address and
// the stored key.
QCoro::Task<> ApprenantsReseauScreen::demarrer()
{
    QPointer<ApprenantsReseauScreen> moi(this);
    co_await bdd().database();
    if (!moi) co_return;
    checkAndCreateProduitsTable();
    if (!_client) {
        co_await refreshData();
        co_return;
    }
    _adresse = prefs().texte(QStringLiteral("server_url"));
    _configure = !_adresse.isEmpty();
    const auto cle = co_await Secrets::lire(QString::fromLatin1(ServeurLocal::cleSecrete));
    if (!moi) co_return;
    _cle = cle.value_or(QString());
    // A backend made before the key was read would hold the old values; the next call to backend()
    // builds one with the new.
    _backend.reset();
    if (!_configure) {
        _showServerUrlDialog();
        // The list is read once the address dialog is closed, whatever its answer.
        if (_dialogueServeur) {
            connect(_dialogueServeur, &QDialog::finished, this, [this] { refreshData(); });
            co_return;
        }
    }
    co_await refreshData();
}

// Acts on the learners table, not on one of products. demarrer calls it on client devices too,
// before it looks at _client.
void ApprenantsReseauScreen::checkAndCreateProduitsTable() { apprenants_reseau::assurerTable(); }

void ApprenantsReseauScreen::_showServerUrlDialog()
{
    // Both the menu and the start can ask for this dialog; one already there is kept rather than
    // doubled.
    if (_dialogueServeur) return;
    QPointer<ApprenantsReseauScreen> moi(this);
    _dialogueServeur = ouvrirDialogueServeurLocal(this, QStringLiteral("configurationServeur"), _cle, [moi](const QString& adresse, const QString& cle) {
        if (!moi) return;
        moi->_adresse = adresse;
        moi->_configure = true;
        // A key left empty in the dialog keeps the current one; a new one is also written to the
        // stored secrets for the next start.
        if (!cle.isEmpty()) {
            moi->_cle = cle;
            Secrets::ecrire(QString::fromLatin1(ServeurLocal::cleSecrete), cle);
        }
        // Dropped before checkServer, whose success reloads the list and must do so through the
        // new address and key.
        moi->_backend.reset();
        moi->checkServer(adresse);
    });
}

// Tries a simple request on the server and reloads the list if the answer passes. The address is
// taken by value and the other arguments are locals, so all of them live in the coroutine's frame
// for as long as the call waits.
QCoro::Task<> ApprenantsReseauScreen::checkServer(QString adresse)
{
    QPointer<ApprenantsReseauScreen> moi(this);
    const QString cle = _cle;
    const QString chemin = QStringLiteral("/utilisateurs");
    const QByteArray methode("GET"), corps;
    const ReponseServeurLocal r = co_await client_serveur_local::appeler(adresse, cle, methode, chemin, corps, client_serveur_local::delaiParDefautMs);
    if (!moi) co_return;
    if (client_serveur_local::journaliserVerification(r)) refreshData();
}

// Loads the list for the current search text. Typing "a" then "ab" starts loads 1 and 2; if 1
// answers last, its number no longer equals _generation and its rows or its error are ignored. A
// failed load leaves the previous list on screen.
QCoro::Task<> ApprenantsReseauScreen::refreshData()
{
    QPointer<ApprenantsReseauScreen> moi(this);
    // Every keystroke starts a load; only the latest one's answer is shown.
    const quint64 generation = ++_generation;
    const QString idm = prefs().texte(QStringLiteral("idm"), QStringLiteral("no")), idsuc = prefs().texte(QStringLiteral("idsuc"), QStringLiteral("no"));
    const QString texte = _recherche;
    const std::shared_ptr<LearnerBackend> source = backend();
    try {
        ApprenantsTrouves l = co_await source->liste(idm, idsuc, texte);
        if (!moi) co_return;
        if (generation == _generation) {
            _liste = std::move(l);
            // Set together with _liste, so that chargerSuite asks for more of the search shown and
            // not of the text being typed.
            _texteListe = texte;
        }
    } catch (const std::exception& e) {
        if (!moi) co_return;
        if (generation == _generation) {
            // A client's user is told of the failure, the network being a common cause; the
            // serving device writes it to the journal alone.
            if (_client) {
                journal(texteErreurEcole(e));
                BarreMessage::afficher(this, texteErreurEcole(e), BarreMessage::rouge());
            } else {
                journal(QStringLiteral("Erreur de lecture des apprenants : ") + texteErreurEcole(e));
            }
        }
    }
    // Counts loads that have ended, including failed and overtaken ones.
    ++_chargements;
    redessiner();
}

// Loads the page after the rows held. The view may ask again while a page is on its way, so
// _suiteEnCours lets one request through at a time; otherwise the same rows could be added twice.
QCoro::Task<> ApprenantsReseauScreen::chargerSuite()
{
    if (_suiteEnCours || _liste.complet()) co_return;
    QPointer<ApprenantsReseauScreen> moi(this);
    _suiteEnCours = true;
    // Kept to recognise the search after the wait, when _liste may already hold another one.
    const ApprenantsTrouves liste = _liste;
    const QString idm = prefs().texte(QStringLiteral("idm"), QStringLiteral("no")), idsuc = prefs().texte(QStringLiteral("idsuc"), QStringLiteral("no"));
    const std::shared_ptr<LearnerBackend> source = backend();
    try {
        // The number of rows held is also the start of the next page: with 200 held, positions 0
        // to 199, the page begins at 200.
        const ApprenantsTrouves page = co_await source->liste(idm, idsuc, _texteListe, liste.taille());
        if (!moi) co_return;
        // A search typed meanwhile has replaced the list: its page is dropped.
        if (liste.memeRecherche(_liste)) _modele->ajouterPage(page);
    } catch (const SqliteErreur& e) {
        if (!moi) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La suite de la liste n'a pas pu être chargée.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!moi) co_return;
        journal(texteErreurEcole(e));
        BarreMessage::afficher(this, texteErreurEcole(e), BarreMessage::rouge());
    }
    // Reached after a failure as well, so that a later scroll can ask for the page again.
    _suiteEnCours = false;
}

// Brings the view in line with the screen's state. The current row is read first because a model
// reset clears it, and it is put back by position if the new list is long enough: after a search
// it may be another learner.
void ApprenantsReseauScreen::redessiner()
{
    const int choisie = _vue->currentIndex().row();
    _modele->remplacer(_liste);
    if (choisie >= 0 && choisie < _modele->rowCount()) _vue->setCurrentIndex(_modele->index(choisie, 0));
    _progres->setVisible(_enChargement);
}

QVariantMap ApprenantsReseauScreen::ligneChoisie() const
{
    const QModelIndex i = _vue->currentIndex();
    return i.isValid() ? _liste.ligne(i.row()) : QVariantMap();
}

// Marks the start of a long task. Tasks may overlap, so they are counted: with two running, the
// end of the first brings _travaux from 2 to 1 and the bar stays; the second brings it to 0 and
// hides it. Each call needs one finirTravail, on failure too.
void ApprenantsReseauScreen::commencerTravail()
{
    ++_travaux;
    _enChargement = true;
    redessiner();
}

void ApprenantsReseauScreen::finirTravail()
{
    --_travaux;
    _enChargement = _travaux > 0;
    redessiner();
}

void ApprenantsReseauScreen::confirmerSuppression(const QVariantMap& apprenant)
{
    QPushButton* oui = nullptr;
    QDialog* d = dialogueSuppressionEcole(this, QStringLiteral("Êtes-vous sûr de vouloir supprimer cet apprenant ?"), &oui);
    const qint64 id = apprenant.value(QStringLiteral("id")).toLongLong();
    QPointer<QDialog> dialogue(d);
    connect(oui, &QPushButton::clicked, this, [this, dialogue, id] {
        // The lambda captures nothing and takes its values as parameters: a coroutine's parameters
        // are kept in its frame, whereas captures would die with the lambda object at the first
        // wait. The dialog closes once the deletion and the reload have ended, whatever their
        // result, unless it has gone already.
        [](QPointer<ApprenantsReseauScreen> moi, QPointer<QDialog> d, qint64 id) -> QCoro::Task<> {
            co_await moi->deleteApprenant(id);
            if (d) d->accept();
        }(this, dialogue, id);
    });
    d->open();
}

QCoro::Task<> ApprenantsReseauScreen::deleteApprenant(qint64 id)
{
    QPointer<ApprenantsReseauScreen> moi(this);
    // The role must be exactly "Admin"; a role not set reads as "no" and is refused, before the
    // backend is touched.
    if (prefs().texte(QStringLiteral("role"), QStringLiteral("no")) != QLatin1String("Admin")) {
        BarreMessage::afficher(this, QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer."),
                               BarreMessage::neutre(), 4000);
        co_return;
    }
    const std::shared_ptr<LearnerBackend> source = backend();
    try {
        co_await source->supprimer(id);
    } catch (const SqliteErreur& e) {
        if (moi) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("L'apprenant n'a pas été supprimé.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur ") + texteErreurEcole(e) + QLatin1Char(' '), BarreMessage::rouge());
    }
    if (!moi) co_return;
    // Reloads after a failure too, so the list shows what the backend really holds.
    co_await refreshData();
}

QCoro::Task<> ApprenantsReseauScreen::_playClickSound()
{
    co_await jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
}

// Frame shared by the long forms: a title, a scrolling page and two buttons below it that stay in
// sight. It is returned unopened and with neither button connected; the caller fills the page,
// connects them and opens it. The dialog deletes itself on closing, so its pointers must not be
// used after that.
DialogueDefilantReseau dialogueDefilantReseau(QWidget* parent, const QString& nom, const QString& titre, const QString& nomAnnuler,
                                              const QString& nomEnregistrer)
{
    auto* d = new QDialog(parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    d->setAccessibleName(titre.trimmed());
    d->setMinimumSize(480, 560);
    auto* racine = new QVBoxLayout(d);
    racine->addWidget(titreDialogueEcole(titre, d));
    auto* defil = new QScrollArea(d);
    defil->setWidgetResizable(true);
    auto* page = new QWidget(defil);
    defil->setWidget(page);
    racine->addWidget(defil, 1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = boutonEcole(QStringLiteral("Annuler"), nomAnnuler, d);
    auto* enregistrer = boutonEcole(QStringLiteral("Enregistrer"), nomEnregistrer, d);
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    racine->addLayout(boutons);
    return {d, page, annuler, enregistrer};
}

// The branch's rows of status '0' in a table. An SQL table name cannot be a bound parameter and is
// joined to the text as it stands, so it must be a fixed name from the code; the two branch values
// are bound.
Lignes ApprenantsReseauScreen::lignesBranche(const char* table)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table) + QStringLiteral(" WHERE idm = ? AND id_suc = ? AND status = '0'"),
                          {prefs().texte(QStringLiteral("idm"), QStringLiteral("no")), prefs().texte(QStringLiteral("idsuc"), QStringLiteral("no"))});
}

// Opens a list of choices, given as pairs of shown text and value, and passes the clicked value to
// `choisi`. Cancelling closes it without calling `choisi`. It returns at once, before any choice,
// and the dialog deletes itself on closing.
QDialog* ApprenantsReseauScreen::feuilleChoix(QWidget* parent, const QString& nom, const QString& titre, const QList<QPair<QString, QString>>& entrees,
                                              std::function<void(const QString&)> choisi)
{
    auto* f = new QDialog(parent);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->setObjectName(nom);
    f->setWindowTitle(titre);
    f->setAccessibleName(titre);
    f->setMinimumWidth(380);
    auto* l = new QVBoxLayout(f);
    l->addWidget(titreDialogueEcole(titre, f));
    auto* liste = new QListWidget(f);
    liste->setObjectName(nom + QStringLiteral("Liste"));
    liste->setAccessibleName(titre);
    for (const auto& [texte, valeur] : entrees) {
        auto* i = new QListWidgetItem(texte, liste);
        i->setData(Qt::UserRole, valeur);
        // A separator line between a fixed first entry and the table's rows.
        if (valeur.isNull()) i->setFlags(Qt::NoItemFlags);
    }
    l->addWidget(liste, 1);
    auto* annuler = boutonEcole(QStringLiteral("Annuler"), QStringLiteral("annulerChoix"), f);
    l->addWidget(annuler, 0, Qt::AlignRight);
    QObject::connect(annuler, &QPushButton::clicked, f, &QDialog::reject);
    QObject::connect(liste, &QListWidget::itemClicked, f, [f, choisi](QListWidgetItem* i) {
        // A click on a separator must neither close the sheet nor pass on its null value.
        if (!(i->flags() & Qt::ItemIsEnabled)) return;
        const QString v = i->data(Qt::UserRole).toString();
        // The value has been copied and the sheet is closed before the callback runs, so `choisi`
        // may open a dialog of its own without this one in front.
        f->accept();
        choisi(v);
    });
    f->open();
    return f;
}
}
