// The branches screen, the branch picker and switcher, and the live status, driven through their
// widgets against the demo server.
#include <QJsonArray>
#include "components/feuille_bas.h"
#include "utilisateurs/succursale_picker.h"
#include "utilisateurs/succursale_switcher.h"
#include "tableau_de_bord/dashboard.h"
#include "tableau_de_bord/routage_accueil.h"
#include "marchand_de_test.h"
#include "verif_icones.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "utilisateurs/succursales_service.h"
#include "utilisateurs/succursales_screen.h"
#include "utilisateurs/succursales_status_screen.h"
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <sys/inotify.h>
#include <unistd.h>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace zolt::test {
namespace {

// Acts through the window as a user would, then checks the result on several sides: the widgets,
// the preferences, the local table and the demo server's own storage. This base opens the branches
// page from the dashboard; the fixtures derived from it build their own host for the switcher, the
// picker and the status window. They share one window pointer, so opening a new host destroys the
// former one with its widgets. Work finishes on the event loop, so tests wait for a state before
// reading it. Role and connection mode have to be set before the screen that reads them is opened.
class Succursales : public AvecMarchand {
protected:
    std::unique_ptr<Fenetre> f;

    // The window goes first, so that no screen is still alive when the base takes down what the
    // screens work with.
    void TearDown() override
    {
        f.reset();
        AvecMarchand::TearDown();
    }

    // Opens the page by the path a user takes, from the dashboard's menu, and returns it once its
    // first load is over. Preferences and rows that the load must see have to be in place before
    // the call.
    SuccursalPage* ouvrirPage()
    {
        f = std::make_unique<Fenetre>();
        f->nav->push(new Dashboard);
        entreeMenu(f->courant(), "menuDashboard", "Succursales");
        auto* p = qobject_cast<SuccursalPage*>(f->courant());
        EXPECT_NE(p, nullptr);
        // Lets the event loop turn first, so that a load queued at opening can start; otherwise
        // the wait below could find the page idle before it has begun.
        patienter(10);
        EXPECT_TRUE(attendreQue([p] { return !p->etat().busy; }, 20000));
        return p;
    }

    // Gives null when no card for this id is displayed, which the tests use to prove absence. Call
    // it again after a search, switch or edit instead of keeping the pointer.
    QFrame* carte(SuccursalPage* p, const QString& id) { return trouverAffiche<QFrame>(p, "succursale_" + id); }

    // Looks again until the dialog exists and returns the pointer found by the last try. On a
    // timeout it records the failure and returns null, so a caller that uses the dialog should
    // assert on it.
    template <typename T = QDialog>
    T* attendreDialogue(const QString& nom)
    {
        T* d = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue<T>(nom)) != nullptr; })) << nom.toStdString();
        return d;
    }

    // The long limit covers dialogs that close after a server's answer. A failed ASSERT leaves
    // this helper only; the calling test goes on.
    void attendreDialogueFerme(const QString& nom)
    {
        ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>(nom) == nullptr; }, 20000)) << nom.toStdString();
    }

    // Writes the local table and leaves the server alone; a branch for the online mode has to be
    // added to the demo server instead. Without a merchant, the row belongs to the fixture's own.
    void ajouterSuccursaleLocale(const QString& id, const QString& nom, const QString& secteur, const QString& marchand = {})
    {
        bdd().insert("succursal", {{"id_suc", id}, {"nom_succursal", nom}, {"secteur", secteur}, {"idm", marchand.isEmpty() ? idm : marchand}});
    }

    // The query must name its result "n". A COUNT without grouping gives one row even on an empty
    // table, so first() has something to read.
    int compter(const QString& sql, const QVariantList& args = {}) { return bdd().rawQuery(sql, args).first().value("n").toInt(); }
};

TEST_F(Succursales, EnLigneAjoutRechercheModificationEtBascule)
{
    // Set before the page opens, because its first load already depends on the mode.
    prefs().setString("internet_only", "oui");
    SuccursalPage* p = ouvrirPage();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(trouver<QLabel>(p, "compteSuccursales")->text(), "1 enregistrée·s");
    // The server's list is mirrored into the local table.
    EXPECT_EQ(compter("SELECT COUNT(*) AS n FROM succursal WHERE idm = ? AND id_suc = ?", {idm, idsuc}), 1);
    ASSERT_NE(carte(p, idsuc), nullptr);
    EXPECT_EQ(trouver<QWidget>(carte(p, idsuc), "basculer"), nullptr) << "la succursale courante n'a pas de bascule";

    cliquer(p, "ajouter");
    auto* d = attendreDialogue("DialogueAjoutSuccursale");
    ASSERT_NE(d, nullptr);
    // Saving with an empty name must keep the dialog open with its message; the same dialog is
    // then filled in and saved.
    cliquer(d, "enregistrer");
    EXPECT_TRUE(trouver<QLabel>(d, "erreurNom")->isVisible());
    EXPECT_EQ(trouver<QLabel>(d, "erreurNom")->text(), "Champ requis");
    EXPECT_EQ(trouver<QComboBox>(d, "secteur")->currentText(), "VENTE EN GROS ET DETAIL");
    // The list of sectors is fixed, so adding or removing one changes this number.
    EXPECT_EQ(trouver<QComboBox>(d, "secteur")->count(), 38);
    saisir(d, "nomSuccursale", "Dépôt Limete");
    choisir(d, "secteur", "HOTEL");
    cliquer(d, "enregistrer");
    attendreDialogueFerme("DialogueAjoutSuccursale");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Succursale ajoutée avec succès"); }, 20000));
    // The count is read only after the reload that follows the addition; before that it may still
    // say 1.
    ASSERT_TRUE(attendreQue([p] { return !p->etat().busy; }));
    EXPECT_EQ(trouver<QLabel>(p, "compteSuccursales")->text(), "2 enregistrée·s");
    // The new id is read from the server's storage, since it is the server that gives it. It then
    // serves to find the card and the local row.
    const auto serveurLignes = serveur().stockage().query("SELECT id FROM succursales_gerees WHERE idm = ? AND nom_succursal = 'Dépôt Limete'", {idm});
    ASSERT_EQ(serveurLignes.size(), 1);
    const QString depot = serveurLignes.first().value("id").toString();
    EXPECT_EQ(compter("SELECT COUNT(*) AS n FROM succursal WHERE idm = ?", {idm}), 2);

    // Search by sector, in lower case; leaving search shows every branch again.
    cliquer(p, "rechercher");
    // In search mode the bar holds the field and its close button only.
    EXPECT_TRUE(trouver<QLineEdit>(p, "champRecherche")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(p, "menuSuccursales")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(p, "titre")->isVisible());
    // "hot" is found in the sector HOTEL and not in the name "Dépôt Limete", so this match can
    // come from the sector alone.
    saisir(p, "champRecherche", "hot");
    EXPECT_EQ(p->etat().filtrees.size(), 1);
    EXPECT_NE(carte(p, depot), nullptr);
    EXPECT_EQ(carte(p, idsuc), nullptr);
    saisir(p, "champRecherche", "zzz");
    EXPECT_EQ(trouver<QLabel>(p, "aucuneSuccursale")->text(), "Aucun résultat");
    cliquer(p, "fermerRecherche");
    EXPECT_NE(carte(p, idsuc), nullptr);
    EXPECT_NE(carte(p, depot), nullptr);

    // Switching from this screen writes the three preferences only.
    cliquer(carte(p, depot), "basculer");
    d = attendreDialogue("DialogueBasculerSuccursale");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLabel>(d, "question")->text(), "Voulez-vous basculer vers \"Dépôt Limete\" ?\nSecteur : HOTEL");
    cliquer(d, "confirmer");
    EXPECT_TRUE(f->aAffiche("Succursale changée"));
    EXPECT_EQ(prefs().texte("idsuc"), depot);
    EXPECT_EQ(prefs().texte("nomsuccursale"), "Dépôt Limete");
    EXPECT_EQ(prefs().texte("secteur"), "HOTEL");
    // Unlike the switcher, this screen stays where it is after a switch.
    EXPECT_EQ(f->route(), "SuccursalPage");
    // The card is looked up on each try and tested for null first, because the list is refreshed
    // after the switch. The button must leave the new current branch and appear on the former one.
    ASSERT_TRUE(attendreQue([&] { return carte(p, depot) && !trouver<QWidget>(carte(p, depot), "basculer"); }));
    EXPECT_NE(trouver<QWidget>(carte(p, idsuc), "basculer"), nullptr);

    // Editing the current branch updates its preferences; editing another leaves them.
    cliquer(carte(p, depot), "modifier");
    d = attendreDialogue("DialogueModifSuccursale");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLabel>(d, "titreDialogue")->text(), "Modifier la succursale \n" + depot);
    EXPECT_EQ(trouver<QComboBox>(d, "secteur")->currentText(), "HOTEL");
    // The name field is called "nom" here and "nomSuccursale" in the dialog that adds a branch.
    saisir(d, "nom", "Dépôt Limete Sud");
    choisir(d, "secteur", "PARKING");
    cliquer(d, "modifier");
    attendreDialogueFerme("DialogueModifSuccursale");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Succursale modifiée"); }, 20000));
    EXPECT_EQ(prefs().texte("nomsuccursale"), "Dépôt Limete Sud");
    EXPECT_EQ(prefs().texte("secteur"), "PARKING");
    // The local copy follows the edit as well, so the new name does not depend on a later import.
    EXPECT_EQ(bdd().rawQuery("SELECT nom_succursal FROM succursal WHERE id_suc = ?", {depot}).first().value("nom_succursal").toString(),
              "Dépôt Limete Sud");
    // Waits for the page to be idle, so the next edit starts from the refreshed cards.
    ASSERT_TRUE(attendreQue([p] { return !p->etat().busy; }));
    cliquer(carte(p, idsuc), "modifier");
    d = attendreDialogue("DialogueModifSuccursale");
    saisir(d, "nom", "Siège");
    cliquer(d, "modifier");
    attendreDialogueFerme("DialogueModifSuccursale");
    ASSERT_TRUE(attendreQue([p] { return !p->etat().busy; }));
    EXPECT_EQ(prefs().texte("nomsuccursale"), "Dépôt Limete Sud");
    // An empty name is sent; the server refuses it and nothing changes.
    cliquer(carte(p, idsuc), "modifier");
    d = attendreDialogue("DialogueModifSuccursale");
    saisir(d, "nom", "");
    cliquer(d, "modifier");
    attendreDialogueFerme("DialogueModifSuccursale");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Le nom de la succursale est obligatoire."); }, 20000));
    // Proves that the empty name really reached the server: this dialog does not stop it, unlike
    // the one that adds a branch.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_succursal.php").last().champ("nom_succursal"), "");

    // The back arrow leads to the main dashboard, which routes by the sector now stored.
    cliquer(p, "retour");
    ASSERT_EQ(f->route(), "Dashboard");
    // The dashboard hands over to the home of the sector now stored.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardParkingScreen"; }));
}

// Goes through the failures one by one by calling the state's methods directly, since the messages
// and the flags are what matter here, not the dialogs.
TEST_F(Succursales, AjoutRefuseOuServeurInjoignable)
{
    prefs().setString("internet_only", "non");
    SuccursalPage* p = ouvrirPage();
    // An error without a message gets a general text. The next answer is a plain HTTP failure,
    // where the code 500 is shown instead.
    serveur().forcer("/zolt/mob/api_succursal.php", demo::Reponse::json({{"status", "error"}}));
    attendre(p->etat()._addSuccursal("X", "PME"));
    EXPECT_TRUE(f->aAffiche("Erreur inconnue"));
    serveur().forcer("/zolt/mob/api_succursal.php", demo::Reponse::brut("panne", "text/plain", 500));
    attendre(p->etat()._addSuccursal("X", "PME"));
    EXPECT_TRUE(f->aAffiche("Erreur serveur (500)"));
    serveur().nePlusForcer("/zolt/mob/api_succursal.php");
    // From here the connection itself fails, which has its own wording, separate from an error the
    // server sends.
    serveur().arreter();
    attendre(p->etat()._addSuccursal("X", "PME"));
    EXPECT_TRUE(f->aAffiche("Erreur de connexion au serveur. Vérifier votre connexion internet."));
    attendre(p->etat().synchroniserCategories());
    EXPECT_TRUE(f->aAffiche("Erreur de connexion"));
    // The flag must come down after every failure above, because the page counts as loading while
    // it is up.
    EXPECT_FALSE(p->etat().busy);
    // No refused or failed addition may leave a local row behind.
    EXPECT_EQ(compter("SELECT COUNT(*) AS n FROM succursal"), 0);
}

TEST_F(Succursales, ImportDesSuccursalesEtNettoyage)
{
    // Four unusable ids are planted: "0", the text "null", an empty text and a real NULL. Opening
    // the page must remove them all.
    ajouterSuccursaleLocale("0", "Zéro", "PME");
    ajouterSuccursaleLocale("null", "Nulle", "PME");
    ajouterSuccursaleLocale("", "Vide", "PME");
    // Written in plain SQL because the helper takes its id as a text and is meant for ordinary
    // rows; this one needs a true NULL.
    bdd().execute("INSERT INTO succursal (nom_succursal, idm, id_suc) VALUES ('Sans', ?, NULL)", {idm});
    // This branch exists on the server only. The table is still empty once the page is open, so it
    // is the import from the menu that brings it in.
    const QString autre = demo::succursales::ajouter(serveur(), idm, "Annexe", "ECOLE");
    SuccursalPage* p = ouvrirPage();
    ASSERT_TRUE(attendreQue([&] { return compter("SELECT COUNT(*) AS n FROM succursal") == 0; }));
    EXPECT_EQ(trouver<QLabel>(p, "aucuneSuccursale")->text(), "Aucune succursale");

    entreeMenu(p, "menuSuccursales", "importer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Synchronisation terminée"); }, 20000));
    // Two branches are expected: the merchant's own and "Annexe".
    ASSERT_TRUE(attendreQue([p] { return !p->etat().busy && p->etat().succursales.size() == 2; }));
    EXPECT_NE(carte(p, autre), nullptr);
    EXPECT_EQ(trouver<QLabel>(carte(p, autre), "details")->text(), "ECOLE\n" + autre);
    // Importing again keeps one row per branch.
    entreeMenu(p, "menuSuccursales", "importer");
    ASSERT_TRUE(attendreQue([p] { return !p->etat().busy; }, 20000));
    // Leaves a little time for a late write to land, so that a duplicate row would be counted.
    patienter(50);
    EXPECT_EQ(compter("SELECT COUNT(*) AS n FROM succursal WHERE idm = ?", {idm}), 2);
}

TEST_F(Succursales, CopieDesProduitsDeuxFoisSansDoublon)
{
    ajouterSuccursaleLocale("A1", "Alpha", "PME");
    ajouterSuccursaleLocale("B2", "Beta", "PME");
    // Quantity and totals are set to non-zero values, so that the zeros expected in the copies can
    // only come from the copy itself.
    auto produit = [this](const QString& suc, const QVariant& barcode, const QString& nom, double pv, const QString& iu) {
        bdd().insert("produits", {{"produit", nom}, {"barcode", barcode}, {"pa", pv / 2}, {"pv", pv}, {"qte", 7}, {"tot_pa", 7 * pv / 2},
                                  {"tot_pv", 7 * pv}, {"idm", idm}, {"id_suc", suc}, {"iu", iu}, {"etat", "ok"}, {"status", 0},
                                  {"devise", "USD"}});
    };
    produit("A1", "6001", "Riz 5 kg", 12.5, "VEKa");
    produit("A1", "6002", "Huile 1 l", 4, "VEKb");
    // One product has a null barcode and the next an empty one. Neither may be taken for a
    // duplicate of the other.
    produit("A1", QVariant(), "Sachet", 0.1, "VEKc");
    produit("A1", "", "Service emballage", 1, "VEKd");
    produit("A1", "6003", "Savon", 2, "VEKe");
    // The target already holds barcode 6003 under another name and price. The source's product is
    // skipped for its barcode, which leaves 4 copied and 1 ignored.
    produit("B2", "6003", "Savon (déjà là)", 2.5, "VEKf");
    SuccursalPage* p = ouvrirPage();

    // Runs one copy through the dialog. The button must stay off with no branch or only the source
    // chosen, and the work must be over once the dialog has closed. Its assertions leave the
    // lambda only, not the test.
    auto copier = [&](const QString& source, const QString& cible) {
        entreeMenu(p, "menuSuccursales", "copierProduits");
        auto* d = attendreDialogue("DialogueCopieProduits");
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(trouver<QPushButton>(d, "copier")->isEnabled());
        choisir(d, "source", source);
        EXPECT_FALSE(trouver<QPushButton>(d, "copier")->isEnabled());
        choisir(d, "cible", cible);
        cliquer(d, "copier");
        attendreDialogueFerme("DialogueCopieProduits");
        ASSERT_FALSE(p->etat().copyBusy);
    };

    // Taken before the copy, so that a synchronisation already finished by the time of the check
    // can still be noticed.
    const int passes = AutoSyncService::instance().passesEffectuees();
    copier("Alpha", "Beta");
    EXPECT_TRUE(f->aAffiche("Copie terminée: 4 copiés, 1 ignorés")) << f->messages().join(" | ").toStdString();
    const auto copies = bdd().rawQuery("SELECT * FROM produits WHERE id_suc = 'B2' ORDER BY id");
    // The product that was already there plus four copies. Sorted by id, it comes first, which
    // puts the first copy, the rice, at index 1.
    ASSERT_EQ(copies.size(), 5);
    QSet<QString> cles;
    for (const auto& c : copies) cles.insert(c.value("iu").toString());
    EXPECT_EQ(cles.size(), 5) << "chaque copie a sa propre clé";
    const QVariantMap riz = copies[1];
    EXPECT_EQ(riz.value("produit").toString(), "Riz 5 kg");
    EXPECT_DOUBLE_EQ(riz.value("pv").toDouble(), 12.5);
    // A copy carries the product's description and price but no stock: quantity and both totals
    // start at zero, though the source had 7.
    EXPECT_DOUBLE_EQ(riz.value("qte").toDouble(), 0);
    EXPECT_DOUBLE_EQ(riz.value("tot_pv").toDouble(), 0);
    EXPECT_DOUBLE_EQ(riz.value("tot_pa").toDouble(), 0);
    // The state changes from "ok" to "no", which marks the copy as not yet uploaded.
    EXPECT_EQ(riz.value("etat").toString(), "no");
    EXPECT_EQ(riz.value("devise").toString(), "USD");
    EXPECT_TRUE(riz.value("iu").toString().startsWith("CP6001_B2_"));
    EXPECT_EQ(compter("SELECT COUNT(*) AS n FROM produits WHERE id_suc = 'B2' AND produit IN ('Sachet', 'Service emballage')"), 2);
    // The source is untouched; the copies wait for their upload.
    EXPECT_EQ(compter("SELECT COUNT(*) AS n FROM produits WHERE id_suc = 'A1' AND qte = 7"), 5);
    // Either the delay before the synchronisation is still running or a pass has already happened;
    // which one is seen depends on timing, so both are accepted.
    EXPECT_TRUE(AutoSyncService::instance().debounceArme() || AutoSyncService::instance().passesEffectuees() > passes);

    copier("Alpha", "Beta");
    // All five are now known in the target. Those with a barcode cannot be recognised by their
    // key, which has a random end; the two without one get the same key each time.
    EXPECT_TRUE(f->aAffiche("Copie terminée: 0 copiés, 5 ignorés")) << f->messages().join(" | ").toStdString();
    EXPECT_EQ(compter("SELECT COUNT(*) AS n FROM produits WHERE id_suc = 'B2'"), 5);

    // The dialog lets the same branch be chosen twice; the refusal comes after the click, and the
    // dialog still closes.
    copier("Beta", "Beta");
    EXPECT_TRUE(f->aAffiche("Les succursales doivent être différentes"));
    // Called directly, because a source that does not exist cannot be picked in the list. The busy
    // flag must come down on this early exit too.
    attendre(p->etat()._copyProductsBetweenSuccursals("ZZ", "B2"));
    EXPECT_TRUE(f->aAffiche("Aucun produit trouvé dans la source"));
    EXPECT_FALSE(p->etat().copyBusy);
}

// Counts the replacements of a file that Linux reports (the rename that ends each atomic write).
class RemplacementsFichier {
public:
    // Watches the folder and not the file: a rename puts a new file under the same name, and a
    // watch on the old file would stay with the old one. Counting starts here, so create the
    // object just before the write to measure.
    explicit RemplacementsFichier(const QString& fichier) : _nom(QFile::encodeName(QFileInfo(fichier).fileName()))
    {
        // Non-blocking, so that reading an empty queue returns at once and ends the loop in
        // nombre() instead of hanging the test.
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(_fd, QFile::encodeName(QFileInfo(fichier).absolutePath()).constData(), IN_MOVED_TO | IN_CREATE);
    }
    // Closing the descriptor also ends the watch and drops its unread events.
    ~RemplacementsFichier() { ::close(_fd); }
    // Reads the events waiting in the queue and adds those for the watched name to a running
    // total. The total is not reset between calls; a fresh count needs a new object.
    int nombre()
    {
        // The bytes are read as inotify_event records below, so the buffer must have their
        // alignment.
        alignas(inotify_event) char tampon[16 * 1024];
        for (ssize_t lus; (lus = ::read(_fd, tampon, sizeof tampon)) > 0;)
            for (char* p = tampon; p < tampon + lus;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                // An event about the folder itself has no name, hence the length test. Events for
                // other files, such as the temporary one written before the rename, are passed
                // over.
                if (e->len > 0 && _nom == e->name) ++_compte;
                // Records vary in size: the name follows the fixed part and its length, padding
                // included, is in len. Stepping by the structure alone would land inside the name.
                p += sizeof(inotify_event) + e->len;
            }
        return _compte;
    }

private:
    // The bare file name in the system's encoding, because events carry names relative to the
    // watched folder.
    QByteArray _nom;
    int _fd = -1;
    int _compte = 0;
};

class Bascule : public Succursales {
protected:
    // One "id|name" entry for each callback, in order. It belongs to the fixture, so it survives a
    // second call to hote().
    QStringList rappels;
    // Optional hook run inside the callback, which lets a test look at the state in the middle of
    // a switch.
    std::function<void()> pendantRappel;

    // Puts a switcher on a fresh host screen and waits until it has loaded its branches. Call it
    // again after changing the role, the mode or the branches; pointers from the former window are
    // no longer valid then.
    SuccursaleSwitcher* hote()
    {
        f = std::make_unique<Fenetre>();
        auto* ecran = new QWidget;
        ecran->setObjectName("EcranHote");
        auto* s = new SuccursaleSwitcher([this](const QString& id, const QString& nom) {
            rappels << id + "|" + nom;
            if (pendantRappel) pendantRappel();
        }, ecran);
        f->nav->push(ecran);
        EXPECT_TRUE(attendreQue([s] { return s->charge(); }, 20000));
        return s;
    }
};

TEST_F(Bascule, AdministrateurChangeDeSuccursaleEtArriveSurSonAccueil)
{
    ajouterSuccursaleLocale(idsuc, "Principale", "VENTE EN GROS ET DETAIL");
    ajouterSuccursaleLocale("77", "Parking Nord", "PARKING");
    ajouterSuccursaleLocale("78", "annexe", "");
    SuccursaleSwitcher* s = hote();
    // Asks whether the button would show within the window, so the answer is not tied to the
    // window itself being on screen.
    ASSERT_TRUE(s->bouton()->isVisibleTo(f->fenetre.get()));
    EXPECT_EQ(s->bouton()->toolTip(), "Changer de succursale");
    // Plain order: a name in lower case comes after the capitalised ones.
    ASSERT_EQ(s->entrees().size(), 3);
    EXPECT_EQ(s->entrees().last().value("nom_succursal").toString(), "annexe");

    cliquer(s, "changerSuccursale");
    auto* liste = trouver<QListWidget>(f->superpose<FeuilleBas>("FeuilleChangerSuccursale"), "listeSuccursales");
    ASSERT_NE(liste, nullptr);
    // The tick must be on the current branch's row and on no other.
    for (int i = 0; i < liste->count(); ++i)
        EXPECT_EQ(liste->item(i)->data(roleIcone).toString() == "check_circle", liste->item(i)->text().contains("Principale")) << i;
    EXPECT_EQ(bilanIcones(liste).defauts, QStringList());
    toucherLigne(liste, "Parking Nord");
    // The dashboard hands over to the sector's home on its first turn of the event loop: a
    // wait for the dashboard itself may look only once the parking's home is shown.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardParkingScreen"; }));
    EXPECT_EQ(prefs().texte("idsuc"), "77");
    EXPECT_EQ(prefs().texte("nomsuccursale"), "Parking Nord");
    EXPECT_EQ(prefs().texte("secteur"), "PARKING");
    // The callback runs once for the tap, with the new id and name.
    EXPECT_EQ(rappels, QStringList({"77|Parking Nord"}));
    // Ties the screen reached to the routing rule, so the two cannot drift apart unnoticed.
    EXPECT_EQ(cibleAccueil("Admin", "PARKING", ""), "DashboardParkingScreen");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardParkingScreen"; }));
}

TEST_F(Bascule, LeTableauDeBordPasseLaMainALAccueilDuSecteur)
{
    ajouterSuccursaleLocale(idsuc, "Principale", "VENTE EN GROS ET DETAIL");
    ajouterSuccursaleLocale("77", "Parking Nord", "PARKING");
    SuccursaleSwitcher* s = hote();
    // Without this starting point, finding the wake-up armed after the switch would prove nothing.
    ASSERT_FALSE(AutoSyncService::instance().kickArme());
    // Called directly, with no waiting in between, so the next two checks see the state before the
    // event loop has turned.
    s->_appliquer("77", "Parking Nord", "PARKING");
    // The synchronisation is woken by the switch itself, before the dashboard has routed.
    EXPECT_TRUE(AutoSyncService::instance().kickArme());
    EXPECT_EQ(f->route(), "Dashboard");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardParkingScreen"; })) << f->route().toStdString();
    // The sector's home is alone on the stack, so there is no way back to the host or to the
    // dashboard it replaced.
    EXPECT_EQ(f->nav->profondeur(), 1);
}

TEST_F(Bascule, SecteurVideGardeLeSecteurEtBranchementCourantRebascule)
{
    ajouterSuccursaleLocale(idsuc, "Principale", "VENTE EN GROS ET DETAIL");
    ajouterSuccursaleLocale("78", "Annexe", "");
    SuccursaleSwitcher* s = hote();
    // An empty name or sector leaves the stored one as it was; only the id moves to 78.
    s->_appliquer("78", "", "");
    EXPECT_EQ(prefs().texte("idsuc"), "78");
    EXPECT_EQ(prefs().texte("nomsuccursale"), "Principale");
    EXPECT_EQ(prefs().texte("secteur"), "VENTE EN GROS ET DETAIL");

    // Tapping the current branch still switches in full.
    s = hote();
    cliquer(s, "changerSuccursale");
    toucherLigne(trouver<QListWidget>(f->superpose<FeuilleBas>("FeuilleChangerSuccursale"), "listeSuccursales"), "Annexe");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "Dashboard"; }));
    // One callback from the direct call and one from the tap, although 78 was already the current
    // branch.
    EXPECT_EQ(rappels.size(), 2);
}

// A crash between two writes must never leave the new branch with the old name and sector: the
// three preferences go in one replacement of the file, from the switcher and from the screen.
TEST_F(Bascule, LesTroisPreferencesPartentEnUnSeulRemplacementDuFichier)
{
    ajouterSuccursaleLocale(idsuc, "Principale", "VENTE EN GROS ET DETAIL");
    ajouterSuccursaleLocale("77", "Parking Nord", "PARKING");
    SuccursaleSwitcher* s = hote();
    // Created once the host has loaded, so that writes made while opening it are not counted.
    auto remplacements = std::make_unique<RemplacementsFichier>(prefs().chemin());
    // Minus one would show that the callback never ran, which a starting value of 0 would hide.
    int avantRappel = -1;
    // Counted inside the callback, before the following screens have a chance to write preferences
    // of their own.
    pendantRappel = [&] { avantRappel = remplacements->nombre(); };
    s->_appliquer("77", "Parking Nord", "PARKING");
    EXPECT_EQ(avantRappel, 1);
    EXPECT_EQ(prefs().texte("nomsuccursale"), "Parking Nord");

    // The state alone is enough here, without its page, since only the preference writes are
    // measured.
    SuccursalPageState ecran;
    remplacements = std::make_unique<RemplacementsFichier>(prefs().chemin());
    ecran.basculer({{"id_suc", idsuc}, {"nom_succursal", "Principale"}, {"secteur", "VENTE EN GROS ET DETAIL"}});
    EXPECT_EQ(remplacements->nombre(), 1);
    // A second store reads the file again, so these values are what is on disk and not what the
    // first store holds in memory.
    PreferencesStore relue(prefs().chemin());
    relue.charger();
    EXPECT_EQ(relue.texte("idsuc"), idsuc);
    EXPECT_EQ(relue.texte("nomsuccursale"), "Principale");
    EXPECT_EQ(relue.texte("secteur"), "VENTE EN GROS ET DETAIL");
}

TEST_F(Bascule, CacheeSansDroitsOuSansChoix)
{
    ajouterSuccursaleLocale(idsuc, "Principale", "PME");
    SuccursaleSwitcher* s = hote();
    EXPECT_FALSE(s->bouton()->isVisibleTo(f->fenetre.get())) << "une seule succursale";
    ajouterSuccursaleLocale("77", "Parking Nord", "PARKING");
    // The role is compared exactly: "admin" in lower case is refused like "User". The two branches
    // are there, so only the role can hide the button.
    for (const char* role : {"User", "admin"}) {
        prefs().setString("role", role);
        s = hote();
        EXPECT_FALSE(s->bouton()->isVisibleTo(f->fenetre.get())) << role;
        EXPECT_TRUE(s->entrees().isEmpty()) << role;
    }
    // Online, a refused list hides it as well.
    prefs().setString("role", "Admin");
    prefs().setString("internet_only", "oui");
    serveur().forcer("/zolt/mob/api_succursal.php", demo::Reponse::json({{"status", "error"}, {"message", "non"}}));
    // Two branches are still in the local table, yet the button stays hidden: online, a refused
    // list is not replaced by the local one.
    s = hote();
    EXPECT_FALSE(s->bouton()->isVisibleTo(f->fenetre.get()));
    serveur().nePlusForcer("/zolt/mob/api_succursal.php");
    demo::succursales::ajouter(serveur(), idm, "En ligne 2", "PME");
    s = hote();
    EXPECT_TRUE(s->bouton()->isVisibleTo(f->fenetre.get()));
    // These are the server's two branches; the local "Parking Nord" is not mixed in.
    EXPECT_EQ(s->entrees().size(), 2);
}

class Selecteur : public Succursales {
protected:
    // Two levels: the outer one is filled once the picker has answered, the inner one only if a
    // choice was made. Closing the sheet gives a filled outer value with nothing inside.
    std::optional<std::optional<SuccursaleChoice>> resultat;

    // Merchant and mode are taken by value because the coroutine goes on after the call returns.
    // The output pointer must stay valid until the answer arrives; here it points to a member of
    // the fixture.
    static QCoro::Task<> choisirDans(QWidget* ecran, QString marchand, bool enLigne, std::optional<std::optional<SuccursaleChoice>>* sortie)
    {
        *sortie = co_await showSuccursalePicker(ecran, bdd(), marchand, enLigne);
    }

    QListWidget* ouvrir(bool enLigne)
    {
        f = std::make_unique<Fenetre>();
        auto* ecran = new QWidget;
        ecran->setObjectName("Rapport");
        f->nav->push(ecran);
        // Clears the answer of an earlier opening, which a test would otherwise take for the new
        // one.
        resultat.reset();
        // Not awaited: the picker stays open while the test taps in it, and the answer comes later
        // through the pointer.
        choisirDans(ecran, idm, enLigne, &resultat);
        QListWidget* l = nullptr;
        EXPECT_TRUE(attendreQue([&] {
            auto* feuille = f->superpose<FeuilleBas>("FeuilleChoixSuccursale");
            return (l = trouver<QListWidget>(feuille, "listeSuccursales")) != nullptr;
        }, 20000));
        return l;
    }
};

TEST_F(Selecteur, ChoixUneToutesOuAucune)
{
    // Inserted out of order, so the sorting shows, and with one branch of another merchant that
    // must not be listed.
    ajouterSuccursaleLocale("2", "beta", "PME");
    ajouterSuccursaleLocale("1", "Alpha", "PME");
    ajouterSuccursaleLocale("3", "Gamma", "PME", "autre");
    QListWidget* l = ouvrir(false);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count(), 4);   // all, divider, two branches
    EXPECT_EQ(l->item(0)->text(), "Toutes les succursales");
    EXPECT_EQ(l->item(0)->data(roleIcone).toString(), "public");
    EXPECT_TRUE(l->item(2)->text().contains("Alpha"));
    EXPECT_TRUE(l->item(2)->text().contains("ID: 1"));
    EXPECT_TRUE(l->item(3)->text().contains("beta"));
    toucherLigne(l, "beta");
    ASSERT_TRUE(attendreQue([&] { return resultat.has_value(); }));
    EXPECT_EQ(**resultat, (SuccursaleChoice{"2", "beta"}));

    l = ouvrir(false);
    toucherLigne(l, "Toutes les succursales");
    ASSERT_TRUE(attendreQue([&] { return resultat.has_value(); }));
    // "All branches" is a real choice with an empty id, and so differs from closing the sheet,
    // which gives no choice at all.
    EXPECT_EQ(**resultat, SuccursaleChoice::toutes());
    EXPECT_TRUE((*resultat)->id.isEmpty());

    ouvrir(false);
    QTest::keyClick(f->superpose<FeuilleBas>("FeuilleChoixSuccursale"), Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([&] { return resultat.has_value(); }));
    // The picker has answered, but with no choice: the caller can tell a cancel from "all
    // branches".
    EXPECT_FALSE(resultat->has_value());
}

TEST_F(Selecteur, ListeEnLigneEtSesReplis)
{
    // Two row shapes: a numeric id with the name under "succursal", then a text "id_suc" without a
    // name, which is shown as "Sans nom".
    QJsonArray data = {QJsonObject{{"id", 41}, {"succursal", "Marché central"}}, QJsonObject{{"id_suc", "42"}}};
    // The list is still read in spite of a notice before the JSON, an HTML type and a code 500:
    // the content decides, not the status.
    serveur().forcer("/zolt/mob/api_liste_succursale.php", demo::Reponse::brut("Notice: x\n" + QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson(), "text/html", 500));
    const auto liste = attendre(loadSuccursalesList(bdd(), idm, true));
    ASSERT_EQ(liste.size(), 2);
    EXPECT_EQ(liste[0].value("id_suc").toString(), "41");
    EXPECT_EQ(liste[0].value("nom_succursal").toString(), "Marché central");
    EXPECT_EQ(liste[1].value("id_suc").toString(), "42");
    EXPECT_EQ(liste[1].value("nom_succursal").toString(), "Sans nom");
    serveur().forcer("/zolt/mob/api_liste_succursale.php", demo::Reponse::json({{"status", "error"}}));
    QListWidget* l = ouvrir(true);
    // The row for all branches and its divider remain, so a report can still be opened when the
    // list is refused.
    EXPECT_EQ(l->count(), 2) << "seulement « Toutes les succursales »";
    serveur().nePlusForcer("/zolt/mob/api_liste_succursale.php");
    const auto reelle = attendre(loadSuccursalesList(bdd(), idm, true));
    ASSERT_EQ(reelle.size(), 1);
    EXPECT_EQ(reelle[0].value("id_suc").toString(), idsuc);
    EXPECT_EQ(reelle[0].value("nom_succursal").toString(), "Principale");
}

class Statut : public Succursales {
protected:
    // Opens the status window by tapping the cloud on the dashboard. The role, the clock and the
    // server's sales must be set before, since the first refresh starts from here.
    SuccursalesStatusModal* ouvrirStatut()
    {
        f = std::make_unique<Fenetre>();
        f->nav->push(new Dashboard);
        // The dashboard's page comes with its figures, read in a worker.
        auto* d = qobject_cast<Dashboard*>(f->courant());
        EXPECT_TRUE(d && attendreQue([d] { return !d->chargementFigures(); }));
        cliquer(f->courant(), "boutonCloud");
        auto* m = f->superpose<SuccursalesStatusModal>("SuccursalesStatusModal");
        EXPECT_NE(m, nullptr);
        return m;
    }
    // Finds a line by its place in the list, counted from 0, and only if it is displayed.
    QWidget* ligne(SuccursalesStatusModal* m, int i) { return trouverAffiche<QWidget>(m, QString("ligne_%1").arg(i)); }
};

TEST_F(Statut, LibellesDesSuccursalesEtDonneesPerimees)
{
    // The clock is fixed before the window opens, so that ages, colours and the time in the footer
    // come out the same on every run.
    Horloge::fixer(QDateTime(QDate(2025, 6, 15), QTime(12, 0, 0)));
    const QString parking = demo::succursales::ajouter(serveur(), idm, "Parking Nord", "PARKING");
    const QString depot = demo::succursales::ajouter(serveur(), idm, "Dépôt", "");
    demo::succursales::definirDerniereVente(serveur(), idsuc, "2025-06-15 11:30:00");
    // Exactly three days before the fixed time, which is the first age shown in red.
    demo::succursales::definirDerniereVente(serveur(), parking, "2025-06-12 12:00:00");
    Q_UNUSED(depot);
    SuccursalesStatusModal* m = ouvrirStatut();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->minuterieActive());
    ASSERT_TRUE(attendreQue([m] { return !m->chargement(); }, 20000));
    ASSERT_EQ(m->lignes().size(), 3);
    struct Attendu {
        QString nom, libelle, couleur, bulle;
    };
    const Attendu attendus[] = {{"Principale", "il y a 30 min", "vert", "2025-06-15 11:30:00"},
                                {"Parking Nord", "il y a 3 j", "rouge", "2025-06-12 12:00:00"},
                                {"Dépôt", "Aucune vente enregistrée", "gris", "Aucune vente"}};
    for (int i = 0; i < 3; ++i) {
        QWidget* l = ligne(m, i);
        ASSERT_NE(l, nullptr) << i;
        EXPECT_EQ(trouver<QLabel>(l, "nom")->accessibleName(), attendus[i].nom);
        EXPECT_EQ(trouver<QLabel>(l, "libelle")->text(), attendus[i].libelle);
        EXPECT_EQ(trouver<QLabel>(l, "libelle")->toolTip(), attendus[i].bulle);
        EXPECT_EQ(l->property("couleur").toString(), attendus[i].couleur);
    }
    EXPECT_EQ(trouver<QLabel>(ligne(m, 1), "secteur")->text(), "PARKING");
    // An empty sector gets no label at all, not an empty one.
    EXPECT_EQ(trouver<QLabel>(ligne(m, 2), "secteur"), nullptr);
    EXPECT_EQ(trouver<QLabel>(m, "piedStatut")->text(), "Mise à jour auto · dernière à 12:00:00");

    // The server goes away: the lines stay, with the stale-data notice; the footer keeps its time.
    serveur().arreter();
    // Moves the clock by 15 seconds, so a footer wrongly renewed by the failed refresh would read
    // 12:00:15.
    Horloge::avancer(15'000);
    cliquer(m, "rafraichir");
    ASSERT_TRUE(attendreQue([m] { return !m->chargement(); }, 20000));
    EXPECT_EQ(m->lignes().size(), 3);
    ASSERT_TRUE(m->erreur().has_value());
    EXPECT_TRUE(trouver<QLabel>(m, "donneesPerimees")->isVisible());
    EXPECT_EQ(trouver<QLabel>(m, "donneesPerimees")->text(), "Données périmées — " + *m->erreur());
    EXPECT_EQ(trouver<QLabel>(m, "piedStatut")->text(), "Mise à jour auto · dernière à 12:00:00");
    EXPECT_EQ(glyphesRestants(m), QStringList());
    EXPECT_GE(bilanIcones(m).vues, 6);
    EXPECT_EQ(bilanIcones(m).defauts, QStringList());

    // The guarded pointer turns null when the window is destroyed, so this proves that closing
    // deletes it and does not just hide it.
    QPointer<SuccursalesStatusModal> garde(m);
    cliquer(m, "fermer");
    ASSERT_TRUE(attendreQue([&] { return !garde; }));
}

TEST_F(Statut, ReponsesInattendues)
{
    const QString chemin = "/zolt/mob/api_succursales_status.php";
    // One row with a JSON null as name and the text "null" as last sale, to show how each is
    // displayed.
    const QByteArray okJson = QJsonDocument(QJsonObject{{"status", "success"},
                                                        {"data", QJsonArray{QJsonObject{{"nom", QJsonValue()}, {"last_sys", "null"}}}}})
                                  .toJson(QJsonDocument::Compact);
    struct Cas {
        demo::Reponse reponse;
        QString erreur;
    };
    // Longer than the 120 characters the message keeps. The answer also has two spaces on each
    // side; they are removed before the cut, or they would take up part of the 120.
    const QString longue = QString(130, 'x');
    const Cas cas[] = {
        {demo::Reponse::brut("oops", "text/plain", 500), "Erreur HTTP 500"},
        {demo::Reponse::brut("  " + longue.toUtf8() + "  ", "text/html"), "Réponse serveur inattendue:\n" + longue.left(120)},
        {demo::Reponse::json({{"status", "error"}}), "Erreur serveur inconnue"},
        {demo::Reponse::json({{"status", "error"}, {"message", "Marchand inconnu"}}), "Marchand inconnu"},
    };
    SuccursalesStatusModal* m = ouvrirStatut();
    // The first refresh must succeed before any answer is forced, because the cases below expect
    // its line to stay on screen.
    ASSERT_TRUE(attendreQue([m] { return !m->chargement(); }, 20000));
    for (const auto& c : cas) {
        serveur().forcer(chemin, c.reponse);
        attendre(m->_fetch(true));
        EXPECT_EQ(m->erreur().value_or(""), c.erreur);
        // One line from the first refresh stays on screen under the notice.
        EXPECT_EQ(m->lignes().size(), 1);
    }
    // A warning line before the JSON is skipped; a "null" text means no sale.
    serveur().forcer(chemin, demo::Reponse::brut("Warning: deprecated\n" + okJson, "text/html"));
    attendre(m->_fetch(false));
    // A successful refresh clears the error left by the last case.
    EXPECT_FALSE(m->erreur());
    ASSERT_EQ(m->lignes().size(), 1);
    EXPECT_EQ(m->lignes()[0].nom, "—");
    EXPECT_EQ(m->lignes()[0].libelle, "Aucune vente enregistrée");
    // The tooltip keeps the server's raw text even when the label reads it as no sale.
    EXPECT_EQ(trouver<QLabel>(ligne(m, 0), "libelle")->toolTip(), "null");

    // With no line, the error fills the body with "Réessayer".
    serveur().forcer(chemin, demo::Reponse::json({{"status", "success"}, {"data", QJsonArray()}}));
    attendre(m->_fetch(true));
    // A successful empty answer does replace the former lines, unlike an error. This also prepares
    // the next step, which needs an empty list.
    EXPECT_TRUE(trouver<QLabel>(m, "aucuneSuccursale")->isVisible());
    serveur().forcer(chemin, demo::Reponse::json({{"status", "error"}, {"message", "Panne"}}));
    attendre(m->_fetch(true));
    EXPECT_TRUE(trouver<QLabel>(m, "texteErreur")->isVisible());
    EXPECT_EQ(trouver<QLabel>(m, "texteErreur")->text(), "Panne");
    serveur().nePlusForcer(chemin);
    cliquer(m, "reessayer");
    // Waits for both the end of loading and the absence of an error, so the old "Panne" cannot
    // pass for the new result.
    ASSERT_TRUE(attendreQue([m] { return !m->chargement() && !m->erreur(); }, 20000));
    EXPECT_EQ(m->lignes().size(), 1);
}

TEST_F(Statut, SansMarchandEtReserveALAdministrateur)
{
    // Without a merchant the window reports the missing preference itself, and no request reaches
    // the server.
    prefs().remove("idm");
    SuccursalesStatusModal* m = ouvrirStatut();
    ASSERT_TRUE(attendreQue([m] { return !m->chargement(); }));
    EXPECT_EQ(m->erreur().value_or(""), "idm introuvable dans les préférences.");
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_succursales_status.php").isEmpty());
    m->fermer();
    // The refresh timer must stop on closing, or it would go on asking for a window that is gone.
    EXPECT_FALSE(m->minuterieActive());

    prefs().setString("role", "User");
    // A new window and dashboard are built after the role has changed, so none of the
    // administrator's screen is left over.
    f = std::make_unique<Fenetre>();
    f->nav->push(new Dashboard);
    auto* accueil = qobject_cast<Dashboard*>(f->courant());
    ASSERT_TRUE(accueil && attendreQue([accueil] { return !accueil->chargementFigures(); }));
    // Another role's tap on the cloud explains where the data lives instead.
    cliquer(f->courant(), "boutonCloud");
    EXPECT_EQ(f->superpose<SuccursalesStatusModal>("SuccursalesStatusModal"), nullptr);
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueNuage")) != nullptr; }));
    cliquer(d, "ok");
}
}
}
