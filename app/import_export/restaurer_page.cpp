/*
 * Purges the merchant's data on the server and then on this device, with one button per kind of
 * purge. definitions() drives both the buttons and the confirmation dialog; the dialog hands the
 * action to executer, which checks the password, pauses uploads, looks for unsent rows, reads the
 * purge key and posts the request. appliquerLocal changes the local database only after the server
 * has accepted, so a refusal or a lost connection leaves the device's rows alone. _motDePasse
 * carries the typed password from the dialog to executer, and _occupe keeps a second purge from
 * being confirmed while one runs.
 */
#include "import_export/restaurer_page.h"
#include "components/barre_message.h"
#include "components/ecran_titre.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/son.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/cles_serveur_dialog.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
const QString suite = QStringLiteral(" Veuillez saisir votre mot de passe administrateur pour confirmer.");

// Each action that appliquerLocal handles has an entry in the list, so the first entry is only a
// fallback that gives the function a result on every path.
RestaurerPage::Definition definitionDe(RestaurerPage::Action a)
{
    for (const auto& d : RestaurerPage::definitions())
        if (d.action == a) return d;
    return RestaurerPage::definitions().front();
}

// Uploads stay paused for as long as it lives.
struct PauseEnvoi {
    PauseEnvoi() = default;
    PauseEnvoi(const PauseEnvoi&) = delete;
    PauseEnvoi& operator=(const PauseEnvoi&) = delete;
    // Runs on each way out of the coroutine that holds it, early returns and exceptions included.
    // tenue stays false until the pause is obtained, so nothing is resumed that was not paused.
    ~PauseEnvoi()
    {
        if (tenue) AutoSyncService::reprendreEnvoi();
    }
    bool tenue = false;
};

// The typed password is tried against the logins whose role is Admin until one matches; no user
// name is asked, so any administrator in this database can confirm. Without such a login the
// answer is false.
bool estAdministrateur(const QString& saisi)
{
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT mdp FROM login WHERE role = 'Admin'")))
        if (MotDePasse::verifier(saisi, texteOuVide(l.value(QStringLiteral("mdp"))))) return true;
    return false;
}

// False both when the columns cannot be had and when idm is not among them. vider relies on it: a
// table without idm cannot be limited to one merchant and is left untouched.
bool tableAvecIdm(SqliteDb& db, const QString& table)
{
    const auto colonnes = DatabaseService::colonnesDe(db, table);
    return colonnes && colonnes->contains(QStringLiteral("idm"));
}

// The server's own message comes first. Without valid JSON, or with an empty message, the start of
// the raw body is used, cut to 200 characters so that a long error page cannot fill the message
// bar.
QString raisonRefus(const ReponseApi& r)
{
    if (r.jsonValide && !r.message().isEmpty()) return r.message();
    return QString::fromUtf8(r.corps).trimmed().left(200);
}

// The merchant's branches, the current one first.
QStringList succursales(SqliteDb& db, const QString& idm)
{
    QStringList r;
    const QString courante = PreferencesService::instance().init().texte(QStringLiteral("idsuc"));
    if (!courante.isEmpty()) r << courante;
    // Branches are found through the product rows, so this must run while produits still has them;
    // a branch without products appears only if it is the current one. The contains test keeps the
    // current branch from being listed twice.
    for (const auto& l : db.query(QStringLiteral("SELECT DISTINCT id_suc FROM produits WHERE idm = ? AND COALESCE(id_suc, '') <> ''"), {idm})) {
        const QString s = texteOuVide(l.value(QStringLiteral("id_suc")));
        if (!s.isEmpty() && !r.contains(s)) r << s;
    }
    return r;
}
}

const QList<RestaurerPage::Definition>& RestaurerPage::definitions()
{
    // Order of the values in an entry: action, button name, button label, dialog title, dialog
    // text, server script, tables to check for unsent rows, success message, prefix of the refusal
    // message. The constructor creates the buttons in the order of the entries. An empty table
    // list makes executer skip the check of unsent rows.
    static const QList<Definition> d = {
        {Action::Stock, QStringLiteral("reinitialiserStock"), QStringLiteral("RÉINITIALISER LE STOCK"), QStringLiteral("REINITIALISER LE STOCK"),
         QStringLiteral("Cette action remettra la quantité de stock de vos produits à 0.") + suite, QStringLiteral("restaurerstock.php"), {},
         QStringLiteral("Quantités des produits réinitialisées avec succès!"), QStringLiteral("Erreur lors de la réinitialisation: ")},
        {Action::Produits, QStringLiteral("supprimerProduits"), QStringLiteral("SUPPRIMER TOUS LES PRODUITS"),
         QStringLiteral("Suppression définitive des produits"),
         QStringLiteral("Cette action supprimera définitivement la liste de vos produits et stock.") + suite, QStringLiteral("restaurerproduit.php"),
         {}, QStringLiteral("Données des produits supprimées avec succès!"), QStringLiteral("Erreur lors de la suppression: ")},
        {Action::Entrees, QStringLiteral("supprimerEntrees"), QStringLiteral("SUPPRIMER LES ENTREES STOCK"),
         QStringLiteral("Suppression définitive des entrées / sorties Stock"),
         QStringLiteral("Cette action supprimera définitivement toutes vos données des entrées / sorties stock.") + suite,
         QStringLiteral("restaurerentrees.php"), {QStringLiteral("entre_sorties")},
         QStringLiteral("Données des entrées/sorties supprimées avec succès!"), QStringLiteral("Erreur lors de la suppression: ")},
        {Action::Clients, QStringLiteral("supprimerClients"), QStringLiteral("SUPPRIMER TOUS LES CLIENTS"),
         QStringLiteral("Suppression définitive des clients"),
         QStringLiteral("Cette action supprimera définitivement tous vos clients.") + suite, QStringLiteral("restaurerclients.php"),
         {QStringLiteral("clients"), QStringLiteral("journaliers")}, QStringLiteral("Données des clients supprimées avec succès!"),
         QStringLiteral("Erreur lors de la suppression: ")},
        {Action::Ventes, QStringLiteral("supprimerVentes"), QStringLiteral("SUPPRIMER TOUTES LES VENTES"),
         QStringLiteral("Suppression Définitive des Ventes"),
         QStringLiteral("Cette action supprimera définitivement toutes vos données ventes enregistrées.") + suite,
         QStringLiteral("restaurerventes.php"), {QStringLiteral("ventes"), QStringLiteral("journaliers")},
         QStringLiteral("Données des ventes supprimées avec succès!"), QStringLiteral("Erreur lors de la suppression: ")},
        {Action::Tout, QStringLiteral("supprimerTout"), QStringLiteral("SUPPRIMER TOUTES LES DONNÉES"), QStringLiteral("Supprimer tout"),
         QStringLiteral("Cette action supprimera définitivement toutes vos données.") + suite, QStringLiteral("restaurer.php"), {},
         QStringLiteral("Données supprimées avec succès!"), QStringLiteral("Erreur lors de la suppression des données: ")},
    };
    return d;
}

const QStringList& RestaurerPage::tablesCompletes()
{
    // The Tout case of appliquerLocal walks this list. A name may stand here even if a device has
    // no such table, since vider skips a table whose columns or idm are not found.
    static const QStringList t = {"admissionHopital", "anneescolaire",   "apprenants", "approvisionner_caisse", "biens",
                                  "bons_commandes",   "chambresHopital", "categories", "classes",               "clients",
                                  "consultations",    "depenses",        "entre_sorties", "facturepatient",     "fournisseurs",
                                  "fraisAutres",      "journaliers",     "libelle_caisse", "litigeHopital",     "medecins",
                                  "optionsEcole",     "paiementcoiffeurs", "paiementloyer", "patients",         "personnelsHopital",
                                  "produits",         "sections",        "serveurs",   "soins",                 "solde_caisse",
                                  "tbl",              "ventes"};
    return t;
}

RestaurerPage::RestaurerPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RestaurerPage"));
    QVBoxLayout* corps = construireEcranTitre(this, QStringLiteral("Réinitialisation"));
    // The product's logo at the end of the title bar, as on the other screens of the data tools.
    if (auto* barre = qobject_cast<QHBoxLayout*>(layout()->itemAt(0)->layout())) {
        auto* logo = new Logo(32, this);
        logo->setObjectName(QStringLiteral("logoProduit"));
        logo->setAccessibleName(QStringLiteral("ZOLT"));
        barre->addWidget(logo);
    }
    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defilement);
    contenu->setMaximumWidth(560);
    auto* l = new QVBoxLayout(contenu);
    l->addWidget(etiquetteIcone(QStringLiteral("warning"), 72, BarreMessage::rouge(), contenu), 0, Qt::AlignHCenter);
    auto* attention = new QLabel(QStringLiteral("ATTENTION!"), contenu);
    attention->setStyleSheet(QStringLiteral("font-weight:bold;font-size:20px;color:#c62828;"));
    l->addWidget(attention, 0, Qt::AlignHCenter);
    auto* phrase = new QLabel(
        QStringLiteral("Certaines actions supprimeront définitivement toutes vos données locales et distantes. Elles sont irréversibles."), contenu);
    phrase->setWordWrap(true);
    phrase->setAlignment(Qt::AlignCenter);
    l->addWidget(phrase);
    for (const auto& d : definitions()) {
        auto* b = new QPushButton(d.libelle, contenu);
        b->setObjectName(d.bouton);
        b->setMinimumHeight(40);
        b->setStyleSheet(QStringLiteral("background:#c62828;color:white;font-weight:bold;"));
        const Action a = d.action;
        connect(b, &QPushButton::clicked, this, [this, a] { ouvrirConfirmation(a); });
        l->addWidget(b);
        _boutons << b;
    }
    _indicateur = new QProgressBar(contenu);
    _indicateur->setObjectName(QStringLiteral("purgeEnCours"));
    _indicateur->setAccessibleName(QStringLiteral("Purge en cours"));
    // An empty range makes Qt show a moving bar without a percentage, as the progress of a purge
    // is not known.
    _indicateur->setRange(0, 0);
    _indicateur->setTextVisible(false);
    _indicateur->hide();
    l->addWidget(_indicateur);
    l->addStretch();
    defilement->setWidget(contenu);
    defilement->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    corps->addWidget(defilement);
}

void RestaurerPage::occuper(bool oui)
{
    _occupe = oui;
    for (auto* b : _boutons) b->setVisible(!oui);
    _indicateur->setVisible(oui);
}

void RestaurerPage::ouvrirConfirmation(Action a)
{
    const Definition def = definitionDe(a);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("confirmationPurge"));
    d->setWindowTitle(def.titre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    // The dialog takes the height its texts need, the error line included when it shows.
    l->setSizeConstraint(QLayout::SetFixedSize);
    auto* titre = new QLabel(def.titre, d);
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* texte = new QLabel(def.texte, d);
    texte->setObjectName(QStringLiteral("textePurge"));
    texte->setWordWrap(true);
    // A wrapped text asks for its height at this width: the dialog is laid out around it.
    texte->setFixedWidth(420);
    texte->setMinimumHeight(texte->heightForWidth(420));
    l->addWidget(texte);
    auto* libelle = new QLabel(QStringLiteral("Mot de passe Admin"), d);
    l->addWidget(libelle);
    auto* champ = new QLineEdit(d);
    champ->setObjectName(QStringLiteral("motDePasseAdmin"));
    champ->setAccessibleName(QStringLiteral("Mot de passe Admin"));
    champ->setEchoMode(QLineEdit::Password);
    // Set before textChanged is connected, so filling the field here does not run the handler.
    champ->setText(_motDePasse);
    libelle->setBuddy(champ);
    l->addWidget(champ);
    auto* erreur = new QLabel(QStringLiteral("Veuillez saisir votre mot de passe"), d);
    erreur->setObjectName(QStringLiteral("erreurMotDePasse"));
    erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    erreur->hide();
    l->addWidget(erreur);
    connect(champ, &QLineEdit::textChanged, this, [this, erreur](const QString& t) {
        // The member follows each change of the text, because executer reads the password from it
        // and not from the field.
        _motDePasse = t;
        if (!t.isEmpty()) erreur->hide();
    });
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annulerPurge"));
    auto* confirmer = new QPushButton(QStringLiteral("Confirmer"), d);
    confirmer->setObjectName(QStringLiteral("confirmerPurge"));
    confirmer->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold;"));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(confirmer);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(confirmer, &QPushButton::clicked, this, [this, a, d, erreur] {
        // An empty password stops here with the line under the field; a wrong one is found by
        // executer. The dialog stays open in both cases for another try.
        if (_motDePasse.isEmpty()) {
            erreur->show();
            return;
        }
        // The page's buttons are hidden during a purge, but this one stays clickable in the open
        // dialog. executer sets the flag before its first wait, so a second click is dropped.
        if (_occupe) return;
        executer(a, d);
    });
    d->open();
}

// Gives true when the count over the tables is zero; otherwise it shows a dialog, waits until it
// closes and gives false. The parameters are taken by value because a coroutine may still need
// them after the caller's own objects are gone.
QCoro::Task<bool> RestaurerPage::_verifierNonEnvoyes(QString idm, QStringList tables)
{
    QPointer<RestaurerPage> moi(this);
    int total = 0;
    QStringList notes;
    for (const auto& t : tables) {
        int n = 0;
        try {
            // etat = 'no' marks a row not sent yet. The table name is written into the query
            // because a bound value cannot stand for a name; idm is bound.
            n = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS c FROM %1 WHERE idm = ? AND etat = 'no'").arg(t), {idm}).value(0).value("c").toInt();
        } catch (const std::exception&) {
            n = 0;   // a table this device lacks holds nothing to lose
        }
        // With 2 rows in clients and 5 in journaliers, total is 7 and the dialog names "2 dans
        // clients, 5 dans journaliers"; a table with none is not mentioned.
        if (n > 0) {
            total += n;
            notes << QStringLiteral("%1 dans %2").arg(n).arg(t);
        }
    }
    if (total == 0) co_return true;
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("purgeImpossible"));
    d->setWindowTitle(QStringLiteral("Purge impossible pour le moment"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Purge impossible pour le moment"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* texte = new QLabel(QString::number(total) + QStringLiteral(" ligne(s) n'ont pas encore été envoyées au serveur (") + notes.join(QStringLiteral(", ")) +
                                 QStringLiteral("). Les purger maintenant les perdrait définitivement.\n\nOuvrez Synchronisation → « Tout envoyer "
                                                "maintenant », attendez « passe terminée », puis revenez."),
                             d);
    texte->setObjectName(QStringLiteral("texteNonEnvoyes"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("okNonEnvoyes"));
    connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(ok, 0, Qt::AlignRight);
    d->open();
    QPointer<QDialog> garde(d);
    co_await qCoro(d, &QDialog::finished);
    // The dialog does not delete itself on close, so it is released here, unless it was already
    // destroyed with the page, its parent.
    if (garde) garde->deleteLater();
    co_return false;
}

// Called by executer once the server has accepted the purge. Exceptions pass to the caller, which
// tells the user that the device's data were not erased.
void RestaurerPage::appliquerLocal(Action a, const QString& idm)
{
    // One transaction over only the tables the action names: a failure leaves them all as they were.
    bdd().transaction([&](Transaction& t) {
        SqliteDb& db = t.db();
        auto vider = [&](const QString& table) {
            if (tableAvecIdm(db, table)) db.execute(QStringLiteral("DELETE FROM %1 WHERE idm = ?").arg(identifiant(table)), {idm});
        };
        // Must come after the deletions and in the same transaction, so that the stock service
        // works on the rows that are left and a failure in it brings the deleted ones back.
        auto rebaser = [&] {
            for (const auto& suc : succursales(db, idm)) StockService::rebaselineApresPurge(db, suc, idm);
        };
        switch (a) {
        // No rebaser here: produits is in the list too, so the merchant keeps no product whose
        // stock would need it.
        case Action::Tout:
            for (const auto& table : tablesCompletes()) vider(table);
            break;
        case Action::Ventes:
            vider(QStringLiteral("ventes"));
            // journaliers is emptied by this purge and by that of the clients, which is why both
            // entries of definitions() name it among the tables to check.
            vider(QStringLiteral("journaliers"));
            rebaser();
            break;
        case Action::Clients:
            vider(QStringLiteral("clients"));
            vider(QStringLiteral("journaliers"));
            break;
        case Action::Entrees:
            vider(QStringLiteral("entre_sorties"));
            rebaser();
            break;
        case Action::Produits:
            vider(QStringLiteral("produits"));
            break;
        case Action::Stock:
            // The product rows and their other columns stay; only the quantity and the two totals
            // go to zero, in all the merchant's branches.
            db.execute(QStringLiteral("UPDATE produits SET qte = 0, tot_pa = 0, tot_pv = 0 WHERE idm = ?"), {idm});
            rebaser();
            break;
        }
    });
}

QCoro::Task<> RestaurerPage::executer(Action a, QWidget* dialogue)
{
    QPointer<RestaurerPage> moi(this);
    QPointer<QWidget> confirmation(dialogue);
    const Definition def = definitionDe(a);
    const QString saisi = _motDePasse;
    occuper(true);
    const QString idm = PreferencesService::instance().init().texte(QStringLiteral("idm"));
    // idm limits the local changes to one merchant and goes to the server with the request, so
    // nothing starts without it.
    if (idm.isEmpty()) {
        occuper(false);
        BarreMessage::afficher(this, QStringLiteral("Aucun IDM trouvé"), BarreMessage::rouge());
        co_return;
    }
    if (!estAdministrateur(saisi)) {
        occuper(false);
        BarreMessage::afficher(this, QStringLiteral("Mot de passe incorrect ou vous n'êtes pas administrateur"), BarreMessage::rouge());
        co_return;
    }
    // No upload may start between the check of unsent rows and the local purge: a row sent
    // meanwhile would be purged on the server after it arrived.
    PauseEnvoi pause;
    co_await AutoSyncService::pauserEnvoi();
    // Set before the page is checked: if the page vanished during the wait, the return just below
    // still resumes uploads.
    pause.tenue = true;
    // The page may be destroyed during any co_await from here on, so moi is tested after each one
    // before a member is used again.
    if (!moi) co_return;
    if (!def.aVerifier.isEmpty()) {
        const bool libre = co_await _verifierNonEnvoyes(idm, def.aVerifier);
        if (!moi) co_return;
        if (!libre) {
            occuper(false);
            co_return;
        }
    }
    const QString nomCle = QString::fromLatin1(ClesServeurDialog::secretClePurge);
    const std::optional<QString> cle = co_await Secrets::lire(nomCle);
    if (!moi) co_return;
    // A key never stored and a key stored empty are treated alike; the request is not sent in
    // either case.
    if (!cle || cle->isEmpty()) {
        occuper(false);
        BarreMessage::afficher(this, QStringLiteral("Aucune clé de purge sur cet appareil : saisissez-la dans « Clés du serveur »."),
                               BarreMessage::rouge());
        co_return;
    }
    const QString chemin = QStringLiteral("/zolt/mob/") + def.script;
    const ChampsFormulaire champs = champsDe("idm", idm, "cle", *cle);
    const ReponseApi r = co_await ApiHttp::postUnique(chemin, champs, std::chrono::seconds(60));
    if (!moi) co_return;
    // Three outcomes follow: no usable answer, an answer that is not an HTTP 200 with success, or
    // acceptance, which alone reaches the local purge. For a sales purge, a status 500 whose body
    // is the plain text "Table absente" shows "Erreur lors de la suppression: Table absente".
    bool reussi = false;
    if (!r.ok) {
        BarreMessage::afficher(this, QStringLiteral("Erreur de connexion: ") + r.erreur, BarreMessage::rouge());
    } else if (r.statutHttp != 200 || !r.succes()) {
        BarreMessage::afficher(this, def.refus + raisonRefus(r), BarreMessage::rouge());
    } else {
        try {
            appliquerLocal(a, idm);
            reussi = true;
            BarreMessage::afficher(this, def.succes, BarreMessage::vert());
            jouerSon(this, QStringLiteral("audio/intro.mp3"));
        } catch (const std::exception& e) {
            BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les données n'ont pas été effacées de cet appareil.")), BarreMessage::rouge());
        }
    }
    // The page becomes free before the chained run, which sets the busy state again itself; only
    // the confirm click tests _occupe, so the chain is not blocked. That run repeats the password
    // check and the later steps from the start. It needs the confirmation dialog to exist still:
    // closing the dialog deletes it and makes the pointer null.
    occuper(false);
    // The products gone, their movements follow, with their own check of unsent rows.
    if (reussi && a == Action::Produits && confirmation) executer(Action::Entrees, confirmation);
}
}
