// The three transport reference registers on their one template, and the buses' register: local
// and online writes, search, soft deletion, and the manual push and pull against the demo server.
#include "outils_transport.h"
#include "scripts_registres_transport.h"
#include "scripts_sync.h"
#include "services/refs_pull_service.h"
#include "transport/bus_gestion.h"
#include "transport/registres_transport.h"
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {
// Describes one register page so that the same test body can run on each. drapeau names the column
// holding the upload flag ('no' waiting, 'ok' sent or received). It is "etat_sync" for
// sieges_engins because that table's own "etat" holds the seat's state, such as "Disponible";
// writing the flag to "etat" there would overwrite that state.
struct Membre {
    const char* classe;
    const char* table;
    const char* champNom;
    const char* colonneNom;
    const char* ajoute;
    const char* supprime;
    const char* drapeau;
};
// The order counts: the online test takes membres[0] as the destinations entry.
const Membre membres[] = {
    {"DestinationsPage", "destination_libelle", "Libellé de la destination *", "libelle", "Destination ajoutée avec succès",
     "Destination supprimée avec succès", "etat"},
    {"EnginsPage", "sieges_engins", "Nom du siège *", "nom", "Engin ajouté avec succès", "Engin supprimé avec succès", "etat_sync"},
    {"ChauffeursPage", "chauffeurs", "Nom du chauffeur *", "nom", "Chauffeur ajouté avec succès", "Chauffeur supprimé avec succès", "etat"},
};

// Opens one register page at a time in a window of its own and drives it through its labels and
// buttons. The bus tests derive from it to reuse the window, the request log and confirmer.
class Registres : public TransportTest {
protected:
    // The window under test. A page pointer returned by ouvrir belongs to this window's
    // navigation, so treat it as dead once f is reset or ouvrir is called again.
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        TransportTest::SetUp();
        // Many tests assert on the requests the server received, or on there being none, so the
        // log is set up before a page can send its first one.
        serveur().garderRequetes(50);
    }
    void TearDown() override
    {
        // The window goes first, so that no page is still there when the base class takes down
        // what it works on.
        f.reset();
        TransportTest::TearDown();
    }
    // Returns the page once its first load has ended, so callers can read lignes() at once. A
    // class name other than the first two opens the drivers' page, so a misspelt name gives the
    // wrong page and not an error.
    RegistreTransport* ouvrir(const QString& classe, int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        RegistreTransport* r = nullptr;
        if (classe == "DestinationsPage") r = new DestinationsPage;
        else if (classe == "EnginsPage") r = new EnginsPage;
        else r = new ChauffeursPage;
        f->nav->push(r);
        // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in
        // a function that returns a pointer.
        EXPECT_TRUE(attendreQue([r] { return !r->chargement(); }));
        return r;
    }
    void remplir(RegistreTransport* r, const Membre& m, const QString& nom)
    {
        saisir(r, m.champNom, nom);
        // Only the destinations' form has an amount. The decimal comma is deliberate: "12,5" must
        // be stored as 12.5.
        if (QString(m.classe) == "DestinationsPage") saisir(r, "Montant *", "12,5");
    }
    // Answers the confirmation that a deletion is waiting on. Callers start supprimer without
    // waiting for it, call this, and only then wait for the deletion; waiting first would block,
    // since nobody would press the button.
    static void confirmer(const QString& bouton)
    {
        QMessageBox* b = nullptr;
        // The lambda both polls for the box and stores it in b. A failed ASSERT leaves only this
        // helper, so the calling test goes on.
        ASSERT_TRUE(attendreQue([&] { return (b = dialogue<QMessageBox>("confirmationSuppression")) != nullptr; }));
        trouver<QPushButton>(b, bouton)->click();
    }
};
}

// Runs add, second add, edit and soft deletion on each register while the device works locally,
// reading the table itself after each step and not only the screen.
TEST_F(Registres, AjoutModificationEtSuppressionLocales)
{
    for (const Membre& m : membres) {
        auto* r = ouvrir(m.classe);
        cliquer(r, r->def().titreAjout);
        ASSERT_TRUE(r->formulaireVisible()) << m.classe;
        remplir(r, m, "Premier");
        cliquer(r, "validerRegistre");
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(m.ajoute); })) << m.classe;
        // The success message does not prove that the list has been read again, so the row count
        // is awaited together with the end of the load.
        ASSERT_TRUE(attendreQue([&] { return !r->chargement() && r->lignes().size() == 1; })) << m.classe;
        const QVariantMap l = local(QStringLiteral("SELECT * FROM %1").arg(m.table)).first();
        // The key is a fourteen-digit time, here 2026-12-18 09:30:15, followed by four capitals or
        // digits. The time part is the same for both rows of this test, so only the last four
        // characters keep the keys apart.
        EXPECT_TRUE(QRegularExpression("^20261218093015[A-Z0-9]{4}$").match(l.value("iu").toString()).hasMatch()) << l.value("iu").toString().toStdString();
        EXPECT_EQ(l.value("idm").toString(), "M1");
        EXPECT_EQ(l.value("status").toString(), "0");
        if (QString(m.classe) == "DestinationsPage") EXPECT_EQ(l.value("montant").toDouble(), 12.5);
        // Two rows of one second get distinct keys.
        cliquer(r, r->def().titreAjout);
        remplir(r, m, "Second");
        cliquer(r, "validerRegistre");
        ASSERT_TRUE(attendreQue([&] { return !r->chargement() && r->lignes().size() == 2; })) << m.classe;
        const Lignes cles = local(QStringLiteral("SELECT DISTINCT iu FROM %1").arg(m.table));
        EXPECT_EQ(cles.size(), 2) << m.classe;
        // Editing from the row's action.
        r->liste()->setCurrentRow(0);
        // Each list item carries its whole row. The copy is taken before the edit because the list
        // is loaded again afterwards, and its id is still needed for the deletion below.
        const QVariantMap premiere = r->liste()->item(0)->data(Qt::UserRole).toMap();
        cliquer(r, "Modifier");
        EXPECT_EQ(trouver<QLineEdit>(r, m.champNom)->text(), premiere.value(m.colonneNom).toString());
        saisir(r, m.champNom, "Renommé");
        cliquer(r, "validerRegistre");
        // Waits on the table as well as the screen: the old rows are still listed until the
        // reload, so the end of loading alone could be seen too early.
        ASSERT_TRUE(attendreQue([&] { return !r->chargement() && !local(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = 'Renommé'").arg(m.table, m.colonneNom)).isEmpty(); }))
            << m.classe;
        // A deletion marks the row deleted and waiting for upload, even once acknowledged.
        bdd().rawUpdate(QStringLiteral("UPDATE %1 SET %2 = 'ok'").arg(m.table, m.drapeau));
        // Started but not awaited: it stops at its confirmation box, which the next line answers.
        auto suppression = r->supprimer(premiere.value("id"));
        confirmer("Supprimer");
        attendre(std::move(suppression));
        EXPECT_TRUE(f->aAffiche(m.supprime)) << m.classe;
        const QVariantMap supprimee = local(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(m.table), {premiere.value("id")}).first();
        EXPECT_EQ(supprimee.value("status").toString(), "1") << m.classe;
        // The flag was set to 'ok' just above, so 'no' here can only come from the deletion.
        // Without that change the deletion would stay on this device, since exports skip rows
        // flagged 'ok'.
        EXPECT_EQ(supprimee.value(m.drapeau).toString(), "no") << m.classe;
        // The deleted row is still in the table with status 1, but the page no longer lists it.
        EXPECT_EQ(r->lignes().size(), 1) << m.classe;
        // Local writes must not touch the transport API; they only leave rows flagged for a later
        // export.
        EXPECT_TRUE(serveur().requetesVers(TransportApi::script).isEmpty());
        f.reset();
    }
}

// Calls valeursFormulaire directly: it returns no value and fills the message when the form is
// refused, so nothing is written by this test.
TEST_F(Registres, ChecksDuFormulaireDesDestinations)
{
    auto* r = ouvrir("DestinationsPage");
    cliquer(r, "Ajouter une destination");
    // The first case leaves both fields empty and expects the label's message, which fixes the
    // order of the checks. "1e3" is there because a general number parser would read it as 1000,
    // while the form must refuse it.
    const struct {
        const char* nom;
        const char* montant;
        const char* message;
    } cas[] = {{"", "", "Le libellé de la destination est requis"},
               {"Goma", "", "Le montant est requis"},
               {"Goma", "1e3", "Veuillez entrer un montant valide"},
               {"Goma", "abc", "Veuillez entrer un montant valide"}};
    for (const auto& c : cas) {
        saisir(r, "Libellé de la destination *", c.nom);
        saisir(r, "Montant *", c.montant);
        QString message;
        EXPECT_FALSE(r->valeursFormulaire(&message).has_value()) << c.message;
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
    // A name of blanks passes; the currency is the drop-down's, and its cents: the CFA franc has
    // none.
    saisir(r, "Libellé de la destination *", "  ");
    saisir(r, "Montant *", "12,5");
    choisir(r, "Devise *", "FCFA");
    {
        // Same amount as accepted elsewhere in dollars, refused here only because of the currency.
        // The refusal is checked, not its wording.
        QString refus;
        EXPECT_FALSE(r->valeursFormulaire(&refus).has_value());
    }
    saisir(r, "Montant *", "12");
    QString message;
    const auto v = r->valeursFormulaire(&message);
    ASSERT_TRUE(v.has_value());
    QStringList cles;
    for (const auto& p : *v) cles << p.first;
    // The values are an ordered list, so position 2 below is the currency. Neither the key nor the
    // upload flag is among them: the form does not supply these.
    EXPECT_EQ(cles, (QStringList{"libelle", "montant", "devise", "idm", "id_suc", "status"}));
    EXPECT_EQ(v->at(2).second.toString(), "FCFA");
    patienter(30);
    r->window()->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("registre_destinations_1366.png"));
}

TEST_F(Registres, RechercheEtEtatVide)
{
    ajouter("destination_libelle", {{"iu", "D1"}, {"libelle", "Goma"}, {"montant", 1500.0}, {"devise", "USD"}});
    ajouter("destination_libelle", {{"iu", "D2"}, {"libelle", "Bukavu"}, {"montant", 30.0}, {"devise", "FCFA"}});
    auto* r = ouvrir("DestinationsPage", 420);
    EXPECT_EQ(r->affichees().size(), 2);
    // Search ignores case and covers the currency: "usd" finds Goma, priced in USD, and not
    // Bukavu, priced in FCFA.
    saisir(r, "recherche", "usd");
    EXPECT_EQ(r->affichees().size(), 1);
    saisir(r, "recherche", "150");   // 1500.0 as text
    EXPECT_EQ(r->affichees().size(), 1);
    saisir(r, "recherche", "zzz");
    EXPECT_TRUE(r->affichees().isEmpty());
    EXPECT_EQ(trouver<QLabel>(r, "texteVide")->text(), "Aucun résultat pour \"zzz\"");
    r->window()->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("registre_destinations_420.png"));
    cliquer(r, "Effacer la recherche");
    EXPECT_EQ(r->affichees().size(), 2);
    // The display writes FCFA as "FC" and puts two decimals on a whole amount.
    EXPECT_EQ(RegistreTransport::_formatCurrency("FCFA", 30), "FC 30,00");
    // The thousands separator is U+202F, a narrow no-break space. It is written as a code because
    // it looks like an ordinary space in the source, and a plain space would fail the comparison.
    EXPECT_EQ(RegistreTransport::_formatCurrency("USD", 1500), "$ 1" + QString(QChar(0x202F)) + "500,00");
    // A state the page does not know gets the "help" icon.
    EXPECT_EQ(RegistreTransport::_getEtatIcon("Bizarre"), "help");
    EXPECT_EQ(RegistreTransport::_formatDate("2026-12-18 09:30:15"), "18/12/2026 09:30");
    // Text that is not a date is shown as it stands.
    EXPECT_EQ(RegistreTransport::_formatDate("hier"), "hier");
}

// Online, destinations are written through the transport API and drivers through a script of their
// own; in both cases the server holds the row and the list is read back from it.
TEST_F(Registres, EnLigneDestinationsParLApiEtChauffeursParLeurScript)
{
    enLigne(true);
    referencesDeBase();
    auto* r = ouvrir("DestinationsPage");
    EXPECT_EQ(r->lignes().size(), 2);
    cliquer(r, "Ajouter une destination");
    remplir(r, membres[0], "Kisangani");
    cliquer(r, "validerRegistre");
    ASSERT_TRUE(attendreQue([&] { return !r->chargement() && r->lignes().size() == 3; }));
    // An online add leaves no local row, so there is nothing for a later export to send a second
    // time.
    EXPECT_TRUE(local("SELECT 1 FROM destination_libelle WHERE libelle = 'Kisangani'").isEmpty());
    // The online write is the row's one copy: the background synchronisation's pulls serve it too.
    const auto stockeeSous = [&](const QString& table, const QString& colonne, const QString& valeur) {
        // Gives the status of the stored row whose column holds that value, or "absent", so that a
        // missing row cannot be mistaken for a live one ("0") or a deleted one ("1").
        for (const QJsonObject& o : demo::lignesStockees(serveur(), table, "M1"))
            if (o.value(colonne).toString() == valeur) return o.value("status").toVariant().toString();
        return QStringLiteral("absent");
    };
    EXPECT_EQ(stockeeSous("destination_libelle", "libelle", "Kisangani"), "0");
    f.reset();
    auto* c = ouvrir("ChauffeursPage");
    EXPECT_EQ(c->lignes().size(), 1);
    cliquer(c, "Ajouter un chauffeur");
    saisir(c, "Nom du chauffeur *", "Paul Mwamba");
    cliquer(c, "validerRegistre");
    ASSERT_TRUE(attendreQue([&] { return !c->chargement() && c->lignes().size() == 2; }));
    const auto reqs = serveur().requetesVers("/zolt/mob/api_chauffeurs.php");
    QStringList actions;
    for (const auto& q : reqs) actions << q.champ("action");
    // The exact sequence matters: the load on opening, the write, then one reload. A missing
    // reload or a repeated add would both show here.
    EXPECT_EQ(actions, (QStringList{"get_chauffeurs", "add_chauffeur", "get_chauffeurs"}));
    // Pins the order of the fields and the encoding, a space being %20 and not a plus sign. Only
    // the start is compared because the last four characters of the key vary.
    EXPECT_TRUE(QString::fromUtf8(reqs.at(1).corps).startsWith("action=add_chauffeur&nom=Paul%20Mwamba&idm=M1&id_suc=S1&status=0&iu=20261218093015"));
    // The id needed for the deletion is taken from the reloaded list, since this row has no local
    // copy to read it from.
    QVariantMap paul;
    for (const QVariant& v : c->lignes())
        if (v.toMap().value("nom") == "Paul Mwamba") paul = v.toMap();
    auto suppression = c->supprimer(paul.value("id"));
    confirmer("Supprimer");
    attendre(std::move(suppression));
    EXPECT_EQ(c->lignes().size(), 1);
    // Deletion is soft on the server too: the row stays in the store with status 1, which is how
    // other devices can learn of it.
    EXPECT_EQ(stockeeSous("chauffeurs", "nom", "Paul Mwamba"), "1");
    // A refused load keeps the rows and says why.
    serveur().forcer("/zolt/mob/api_chauffeurs.php", demo::Reponse::brut("panne", "text/plain", 503));
    attendre(c->charger());
    EXPECT_TRUE(f->aAffiche("Erreur de chargement: Exception: Erreur serveur (503)"));
    EXPECT_EQ(c->lignes().size(), 1);
}

// Follows the upload flag through an export and an import on the seats' page: what is waiting goes
// up once, what is received is never waiting, and a failure leaves the flag alone.
TEST_F(Registres, ExporterPuisImporterFusionneParCle)
{
    auto* r = ouvrir("EnginsPage");
    const QString envoi = "/zolt/mob/sync_sieges_engins.php";
    attendre(r->envoyer());
    EXPECT_TRUE(f->aAffiche("Aucun siège à synchroniser"));
    // With nothing to send the page must stop before the network, not post an empty list.
    EXPECT_TRUE(serveur().requetesVers(envoi).isEmpty());
    // Rows received, or sent and taken, are not this device's to send.
    bdd().insert("sieges_engins", {{"iu", "SG1"}, {"nom", "A1"}, {"etat", "Disponible"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat_sync", "ok"}});
    bdd().insert("sieges_engins", {{"iu", "SG2"}, {"nom", "A2"}, {"etat", "Occupé"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}, {"etat_sync", "ok"}});
    attendre(r->envoyer());
    EXPECT_TRUE(f->aAffiche("Aucun siège à synchroniser"));
    // Changed here: waiting to go up, as every local write leaves them.
    bdd().rawUpdate("UPDATE sieges_engins SET etat_sync = 'no'");
    // Both rows count, SG2 included although its status is 1: the selection goes by the flag, not
    // by the status.
    ASSERT_EQ(registres::aEnvoyer(r->def(), "M1", "S1").size(), 2);
    attendre(r->envoyer());
    EXPECT_TRUE(f->aAffiche("Sièges engins synchronisés avec succès !"));
    EXPECT_EQ(distant("sieges_engins").size(), 2);   // deleted rows go too
    // One copy on the server for both roads: the background pulls serve what was pushed.
    EXPECT_EQ(demo::lignesStockees(serveur(), "sieges_engins", "M1").size(), 2);
    // Sent: neither the next export nor the background pass sends them again.
    EXPECT_TRUE(registres::aEnvoyer(r->def(), "M1", "S1").isEmpty());
    EXPECT_EQ(local("SELECT COUNT(*) n FROM sieges_engins WHERE etat_sync = 'ok'").first().value("n").toInt(), 2);
    // The server's copy changes (another device's push); the pull refreshes the matching row and
    // adds the new one.
    demo::registres::stocker(serveur(), "sieges_engins", "M1",
                             {{{"iu", "SG1"}, {"nom", "A1 bis"}, {"etat", "Disponible"}, {"id_suc", "S1"}, {"status", "1"}},
                              {{"iu", "SG9"}, {"nom", "B9"}, {"id_suc", "S1"}, {"status", "0"}, {"id", 999}}});
    attendre(r->recevoir());
    EXPECT_TRUE(f->aAffiche("Sièges engins importés avec succès !"));
    const Lignes l = local("SELECT iu, nom, status, etat_sync, id FROM sieges_engins ORDER BY iu");
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l.at(0).value("nom").toString(), "A1 bis");
    // SG1 was live here and is deleted by the pull, so the server's status replaces the local one
    // along with the name.
    EXPECT_EQ(l.at(0).value("status").toString(), "1");
    // The refresh is the server's copy: neither upload sends it back.
    EXPECT_EQ(l.at(0).value("etat_sync").toString(), "ok");
    EXPECT_EQ(l.at(2).value("iu").toString(), "SG9");
    // The id sent by the server, 999, is not kept: ids are local to each device and rows are
    // matched by iu. Copying it could clash with another local row.
    EXPECT_NE(l.at(2).value("id").toInt(), 999);
    EXPECT_EQ(l.at(2).value("etat_sync").toString(), "ok");
    EXPECT_TRUE(registres::aEnvoyer(r->def(), "M1", "S1").isEmpty());
    // The list is not reloaded by the pull.
    EXPECT_TRUE(r->lignes().isEmpty());
    // A row changed while its export is on the way stays to send, with its new value.
    bdd().update("sieges_engins", {{"nom", "A9"}}, "iu = 'SG9'");
    // The update above gives only the name, yet the row is exported next: writing through update()
    // puts the flag back to 'no' by itself. The delay then leaves time to change the row again
    // while the answer is awaited.
    demo::Reponse lente = demo::Reponse::json({{"status", "success"}});
    lente.delaiMs = 500;
    serveur().forcer(envoi, lente);
    serveur().oublierRequetes();
    auto exportLent = r->envoyer();
    // Once the server has the request, its body is fixed with "A9". Changing the row before this
    // point could put "A9 bis" in the export itself and test nothing.
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers(envoi).isEmpty(); }));
    bdd().update("sieges_engins", {{"nom", "A9 bis"}}, "iu = 'SG9'");
    attendre(std::move(exportLent));
    serveur().nePlusForcer(envoi);
    // The success answer concerns "A9" only. If it marked the row as sent by its key alone, "A9
    // bis" would be flagged 'ok' and never go up.
    const Lignes restantes = registres::aEnvoyer(r->def(), "M1", "S1");
    ASSERT_EQ(restantes.size(), 1);
    EXPECT_EQ(restantes.first().value("nom").toString(), "A9 bis");
    // Server failures, each with its own wording.
    serveur().forcer("/zolt/mob/recuperer_sieges_engins.php", demo::Reponse::brut("x", "text/plain", 500));
    attendre(r->recevoir());
    EXPECT_TRUE(f->aAffiche("Erreur serveur : 500"));
    serveur().forcer(envoi, demo::Reponse::brut("x", "text/plain", 500));
    attendre(r->envoyer());
    EXPECT_TRUE(f->aAffiche("Erreur : Exception: Erreur serveur : 500"));
    // A failed export leaves its rows to export.
    EXPECT_EQ(registres::aEnvoyer(r->def(), "M1", "S1").size(), 1);
    // An answer that arrives normally but reports an error status is told to the user as having no
    // data, unlike the HTTP failure above, which gives its code.
    serveur().forcer("/zolt/mob/recuperer_sieges_engins.php", demo::Reponse::json({{"status", "error"}}));
    attendre(r->recevoir());
    EXPECT_TRUE(f->aAffiche("Aucune donnée"));
    // The waiting dialog must be closed after failures as well as successes, or it would stay over
    // the page.
    EXPECT_EQ(dialogue("AttenteRegistre"), nullptr);
    // Without a branch the import is refused before it sends anything; the request log is emptied
    // first so that the check below counts this attempt alone.
    prefs().setString("idsuc", "");
    serveur().oublierRequetes();
    attendre(r->recevoir());
    EXPECT_TRUE(f->aAffiche("ID utilisateur ou succursale manquant !"));
    EXPECT_TRUE(serveur().requetes().isEmpty());
}

namespace {
// The buses have their own screen class, so opening it and filling its dialog are done here, while
// the window and the confirmation helper come from the base fixture.
class RegistreBus : public Registres {
protected:
    BusScreen* ouvrirBus(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* b = new BusScreen;
        f->nav->push(b);
        EXPECT_TRUE(attendreQue([b] { return !b->chargement(); }));
        return b;
    }
    // Fills the open bus dialog and presses its action.
    static void dialogueBus(const QString& immat, const QString& places, const QString& action)
    {
        QWidget* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue("DialogueBus")) != nullptr; }));
        saisir(d, "Immatriculation", immat);
        // The blanks are there to be removed: the test expects "Yutong" in the table.
        saisir(d, "Marque", " Yutong ");
        saisir(d, "Places", places);
        cliquer(d, action);
    }
};
}

// Takes one bus through its whole life on a device: added, refused as a duplicate, edited,
// exported, refreshed by an import and deleted. Each step relies on the state the previous one
// left, so their order cannot be changed freely.
TEST_F(RegistreBus, AjoutDoublonModificationSuppressionEtEchanges)
{
    auto* b = ouvrirBus();
    attendre(b->_exporterBus());
    EXPECT_TRUE(f->aAffiche("Exception: Aucune donnée à synchroniser !"));
    cliquer(b, "Ajouter un bus");
    dialogueBus(" 1234ab01 ", "45", "Ajouter");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Bus ajouté avec succès"); }));
    ASSERT_EQ(b->bus().size(), 1);
    const QVariantMap l = local("SELECT * FROM bus").first();
    // The plate is stored without its blanks but in the case it was typed; the capitals in the
    // list below are only display.
    EXPECT_EQ(l.value("immatriculation").toString(), "1234ab01");
    EXPECT_EQ(l.value("marque").toString(), "Yutong");
    EXPECT_EQ(l.value("nb_places").toInt(), 45);
    EXPECT_TRUE(l.value("iu").toString().startsWith("VEK"));
    EXPECT_EQ(b->liste()->item(0)->text(), "1234AB01\nYutong\n45 places");
    // Same plate, other case and blanks: refused.
    cliquer(b, "Ajouter un bus");
    dialogueBus("1234AB01", "2,5", "Ajouter");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Ce bus existe déjà (immatriculation identique)"); }));
    EXPECT_EQ(local("SELECT COUNT(*) n FROM bus").first().value("n").toInt(), 1);
    // A number of places that is not whole reads as 0 and not as 2.
    EXPECT_EQ(BusScreen::lirePlaces("2,5"), 0);
    b->_showEditBusDialog(b->bus().first().toMap());
    dialogueBus("5678CD02", "", "Modifier");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Bus modifié avec succès"); }));
    // The places were left empty in the edit, so the list drops that line instead of showing a
    // zero.
    EXPECT_EQ(b->liste()->item(0)->text(), "5678CD02\nYutong");
    b->window()->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("bus_1366.png"));
    attendre(b->_exporterBus());
    EXPECT_TRUE(f->aAffiche("Bus synchronisés en ligne avec succès !"));
    const auto envoi = serveur().requetesVers("/zolt/mob/sync_bus.php");
    ASSERT_EQ(envoi.size(), 1);
    // %5B%7B is "[{" encoded: the buses travel as a JSON array inside one form field.
    EXPECT_TRUE(QString::fromUtf8(envoi.first().corps).startsWith("bus=%5B%7B"));
    EXPECT_EQ(distant("bus").size(), 1);
    // One copy on the server for both roads, and the bus sent is not sent again.
    EXPECT_EQ(demo::lignesStockees(serveur(), "bus", "M1").size(), 1);
    EXPECT_EQ(local("SELECT etat FROM bus").first().value("etat").toString(), "ok");
    attendre(b->_exporterBus());
    EXPECT_TRUE(f->aAffiche("Exception: Aucune donnée à synchroniser !"));
    // Still the single request of the first export: the refused one sent nothing.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_bus.php").size(), 1);
    // Another device's push: a changed make refreshes the local bus, a new bus is added, both
    // written as received.
    const QString iu = local("SELECT iu FROM bus").first().value("iu").toString();
    // The first bus reuses the local key, so it must refresh the existing row; BX is unknown here
    // and must be added, even though it comes without a make.
    demo::registres::stocker(serveur(), "bus", "M1",
                             {{{"iu", iu}, {"immatriculation", "5678CD02"}, {"marque", "Higer"}, {"id_suc", "S1"}, {"status", "0"}},
                              {{"immatriculation", "9999ZZ09"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "BX"}}});
    attendre(b->_importerBus());
    EXPECT_TRUE(f->aAffiche("Bus importés avec succès!"));
    // Unlike the registers' import, this one reloads the list, so the new bus appears without
    // leaving the screen.
    EXPECT_TRUE(attendreQue([&] { return b->bus().size() == 2; }));
    EXPECT_EQ(local("SELECT marque FROM bus WHERE immatriculation = '5678CD02'").first().value("marque").toString(), "Higer");
    EXPECT_EQ(local("SELECT COUNT(*) n FROM bus WHERE etat = 'ok'").first().value("n").toInt(), 2);
    auto suppression = b->_deleteBus(b->bus().first().toMap());
    confirmer("Supprimer");
    attendre(std::move(suppression));
    EXPECT_TRUE(f->aAffiche("Bus supprimé avec succès"));
    EXPECT_EQ(b->bus().size(), 1);
    EXPECT_EQ(local("SELECT COUNT(*) n FROM bus WHERE status = '1' AND etat = 'no'").first().value("n").toInt(), 1);
    // The deleted bus was the Higer, 5678CD02, so an empty result shows that search does not bring
    // deleted buses back.
    saisir(b, "recherche", "higer");
    EXPECT_TRUE(b->affiches().isEmpty());
    prefs().setString("idm", "");
    attendre(b->_importerBus());
    EXPECT_TRUE(f->aAffiche("Erreur : ID utilisateur manquant !"));
}

namespace {
// A bus the device holds before « Importer », and the copy another device sent the server.
struct CasFusionBus {
    const char* nom;
    QVariantMap local;
    QVariantMap serveur;
    QStringList attendu;   // the device's rows of the case afterwards: "iu|plate|make|status|flag"
    bool commeLeFond;      // the background pull gives the device the same
};
}

// « Importer » finds a bus by its key, as the background pull does, so that both give the device
// the same buses: a plate changed on another device renames the bus instead of adding a second
// one; a bus of the same plate under another key is another row of the server's; a bus waiting to
// go up or deleted here keeps its copy. A bus an earlier program left without a key is found by
// its plate and takes the server's key.
TEST_F(RegistreBus, LImportTrouveUnBusParSaCleEtUnBusSansCleParSaPlaque)
{
    prefs().setString("secteur", "TRANSPORT ET LOGISTIQUE");
    // Builds a bus row and leaves the flag column out when etat is empty, as in the server's
    // copies. The 'ok' expected after an import is therefore set by the device and not copied from
    // the answer.
    const auto bus = [](const char* iu, const char* plaque, const char* marque, const char* status, const char* etat) {
        QVariantMap l{{"iu", iu}, {"immatriculation", plaque}, {"marque", marque}, {"modele", ""}, {"nb_places", 30}, {"id_suc", "S1"}, {"status", status}};
        if (etat[0] != '\0') l.insert("etat", etat);
        return l;
    };
    // For example, K1 is found by its key, so its plate goes from P1 to Q1 in the same row and one
    // line is expected. K4 has K3's plate under another key, so two lines are. K5, flagged 'no',
    // keeps P5 and Isuzu. The last two cases are checked on the import alone.
    const CasFusionBus cas[] = {
        {"plaque changée ailleurs", bus("K1", "P1", "Isuzu", "0", "ok"), bus("K1", "Q1", "Higer", "0", ""), {"K1|Q1|Higer|0|ok"}, true},
        {"même plaque, autre bus", bus("K3", "P3", "Isuzu", "0", "ok"), bus("K4", "P3", "Higer", "0", ""), {"K3|P3|Isuzu|0|ok", "K4|P3|Higer|0|ok"}, true},
        {"en attente d'envoi", bus("K5", "P5", "Isuzu", "0", "no"), bus("K5", "Q5", "Higer", "0", ""), {"K5|P5|Isuzu|0|no"}, true},
        {"supprimé ailleurs", bus("K7", "P7", "Isuzu", "0", "ok"), bus("K7", "P7", "Isuzu", "1", ""), {"K7|P7|Isuzu|1|ok"}, true},
        {"supprimé ici", bus("K6", "P6", "Isuzu", "1", "ok"), bus("K6", "P6", "Higer", "0", ""), {"K6|P6|Isuzu|1|ok"}, false},
        {"sans clé, d'un programme antérieur", bus("", "P2", "Isuzu", "0", "ok"), bus("K2", "P2", "Higer", "0", ""), {"K2|P2|Higer|0|ok"}, false},
    };
    // Selects by the keys and plates of both copies, so that a duplicate left under the old plate
    // or the old key appears as an extra line. Sorting by key makes the result comparable with the
    // expected list.
    const auto lignesDuCas = [&](const CasFusionBus& c) {
        QStringList r;
        for (const auto& l : local("SELECT * FROM bus WHERE iu IN (?, ?) OR immatriculation IN (?, ?) ORDER BY iu",
                                   {c.local.value("iu"), c.serveur.value("iu"), c.local.value("immatriculation"), c.serveur.value("immatriculation")}))
            r << QStringList{l.value("iu").toString(), l.value("immatriculation").toString(), l.value("marque").toString(), l.value("status").toString(),
                             l.value("etat").toString()}
                     .join('|');
        return r;
    };
    // Puts the device back to the start of the case, removing with the same filter whatever an
    // import left, so that both roads begin from identical rows.
    const auto poserLocal = [&](const CasFusionBus& c) {
        bdd().rawUpdate("DELETE FROM bus WHERE iu IN (?, ?) OR immatriculation IN (?, ?)",
                        {c.local.value("iu"), c.serveur.value("iu"), c.local.value("immatriculation"), c.serveur.value("immatriculation")});
        QVariantMap l = c.local;
        l.insert("idm", "M1");
        bdd().insert("bus", l);
    };
    // The cases share one database and one server. This works because no key or plate occurs in
    // two cases, so rows left by earlier ones are not selected.
    for (const CasFusionBus& c : cas) {
        SCOPED_TRACE(c.nom);
        poserLocal(c);
        demo::registres::stocker(serveur(), "bus", "M1", {c.serveur});
        auto* b = ouvrirBus();
        attendre(b->_importerBus());
        EXPECT_TRUE(f->aAffiche("Bus importés avec succès!"));
        EXPECT_EQ(lignesDuCas(c), c.attendu);
        if (!c.commeLeFond) continue;
        // The same start, and the background pull alone.
        poserLocal(c);
        // The pull service is a single instance used by each case, so it is reset before its pull
        // and does not start from what the previous one left in it.
        RefsPullService::instance().reinitialiser();
        attendre(RefsPullService::instance().pull());
        EXPECT_EQ(lignesDuCas(c), c.attendu) << "passe de fond";
    }
}

TEST_F(RegistreBus, EnLigneParLApiDeTransport)
{
    enLigne(true);
    ajouter("bus", {{"immatriculation", "B2"}, {"iu", "IB2"}});
    ajouter("bus", {{"immatriculation", "a1"}, {"iu", "IB1"}});
    auto* b = ouvrirBus(420);
    ASSERT_EQ(b->bus().size(), 2);
    b->_showEditBusDialog(b->bus().first().toMap());
    dialogueBus("A1-NEUF", "30", "Modifier");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Bus modifié avec succès"); }));
    bool trouve = false;
    // The server's table is read, not the screen: plate and places must be on the same row for the
    // edit to count.
    for (const auto& l : distant("bus")) trouve = trouve || (l.value("immatriculation") == "A1-NEUF" && l.value("nb_places").toInt() == 30);
    EXPECT_TRUE(trouve);
    b->window()->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("bus_420.png"));
    serveur().forcer(TransportApi::script, demo::Reponse::erreur("Refusé"));
    attendre(b->_loadBuses());
    EXPECT_TRUE(f->aAffiche("Chargement des bus impossible : Exception: Refusé"));
    // A refused reload keeps the buses already shown instead of emptying the list.
    EXPECT_EQ(b->bus().size(), 2);
}

TEST_F(Registres, LaFlecheRetourRemplaceLeRegistreParLAccueilTransport)
{
    for (const Membre& m : membres) {
        auto* r = ouvrir(m.classe);
        cliquer(r, "Retour");
        EXPECT_TRUE(attendreQue([&] { return f->route() == "TransportLogistiqueDashboard"; })) << m.classe;
        // A depth of 1 shows that the home page took the register's place; had it been pushed on
        // top, the register would still lie beneath it.
        EXPECT_EQ(f->nav->profondeur(), 1) << m.classe;
        f.reset();
    }
}

TEST_F(RegistreBus, UnEnvoiSansReponseAbandonneAuBoutDeDixSecondes)
{
    auto* b = ouvrirBus();
    cliquer(b, "Ajouter un bus");
    dialogueBus("1234AB01", "45", "Ajouter");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Bus ajouté avec succès"); }));
    // The answer would come long after ten times the time-out: an export that ends at all ended
    // on its own time-out, and one that waited for the answer fails the wait below.
    const int delai = 10'000;
    // With a time-out of 10 s, the answer is due after 300 s and the test waits at most 100 s, so
    // the three outcomes cannot be confused.
    demo::Reponse muette = demo::Reponse::json({{"status", "success"}});
    muette.delaiMs = 30 * delai;
    serveur().forcer("/zolt/mob/sync_bus.php", muette);
    QElapsedTimer t;
    t.start();
    bool fini = false;
    // The callback runs whether the export succeeded or threw, so fini means only that it ended;
    // the messages checked below tell which.
    executerEnBoucle(b->_exporterBus(), [&](std::exception_ptr) { fini = true; });
    // The lower bound that follows is 9 s: a timer firing 5 % early would end at 9.5 s and still
    // pass, while an export that gave up at once would not.
    ASSERT_TRUE(attendreQue([&] { return fini; }, 10 * delai));
    // Not before the time-out: a busy machine only makes it later (a coarse timer may fire up to
    // 5 % early).
    EXPECT_GE(t.elapsed(), delai * 9 / 10);
    EXPECT_TRUE(f->aAffiche("Exception: Délai d'attente dépassé. Vérifiez votre connexion internet."));
    EXPECT_FALSE(f->aAffiche("Bus synchronisés en ligne avec succès !"));
    // The screen must be usable again after the time-out, not left in its loading state.
    EXPECT_FALSE(b->chargement());
    serveur().nePlusForcer("/zolt/mob/sync_bus.php");
}
