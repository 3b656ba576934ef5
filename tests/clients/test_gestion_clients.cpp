// The customers screen over the local table and over the server's customer scripts: the table
// check, the two background uploads, the list by role, the search, the cards and their menu,
// the customer form's add, change and delete rules, and the SMS page address.
#include "clients/client_carte.h"
#include "clients/client_formulaire.h"
#include "clients/gestion_clients.h"
#include "outils_gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "components/ecran_module.h"
#include "components/vue_web.h"
#include "synchronisation/sync_stats_screen.h"
#include "components/registre_ecrans.h"
#include "substitut_ecran.h"
#include "marchand_de_test.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include <QCborMap>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QUrlQuery>
#include <functional>
#include <vector>

namespace zolt::test {
namespace test_gestion_clients {

// Covers the customers screen and its state object, both on the local tables and, once
// internet_only is "oui", on the server's scripts. Rows are seeded with ajouterLocal() or stored
// on the demo server; the screen is then worked through its list, card menus and form, or
// GestionClientsState is called directly after _loadPrefs(). Results are read from the displayed
// list, the table, the messages and the requests the server kept. Background uploads finish later
// than the action that started them, so their effects, such as etat turning to "ok", are waited
// for.
class GestionClientsTest : public AvecGestionClients<AvecMarchand> {
protected:
    void SetUp() override
    {
        AvecMarchand::SetUp();
        // Several tests look back at earlier requests, so the server is told to keep 200 of them.
        serveur().garderRequetes(200);
    }

    // Inserts a live customer of the current branch that counts as already sent. The key is "C"
    // plus the first six characters of the name in capitals: "Solde" gives "CSOLDE". Names that
    // begin alike get the same key, so pass iu in plus when the key matters.
    qint64 ajouterLocal(const QString& nom, const QVariantMap& plus = {})
    {
        QVariantMap l{{"client", nom}, {"tel", "inconnu"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"},
                      {"iu", "C" + nom.toUpper().left(6)}, {"etat", "ok"}};
        // insert() replaces the default stored under the same column, so a value in plus wins.
        for (auto it = plus.cbegin(); it != plus.cend(); ++it) l.insert(it.key(), it.value());
        return bdd().insert("clients", l);
    }

    // Gives an empty map when no row has this id, so a missing row fails the comparison instead of
    // crashing the test.
    QVariantMap ligne(qint64 id) { return bdd().rawQuery("SELECT * FROM clients WHERE id = ?", {id}).value(0); }


    // Names in display order, after the role and search filters.
    QStringList noms(GestionClients* e)
    {
        QStringList r;
        for (const auto& l : e->etat().clientsAffiches) r << l.value("client").toString();
        return r;
    }

    // Clicks a part of the card of that customer in the list.
    void cliquerCarte(GestionClients* e, const QString& nom, const std::function<QRect(const ClientCarteDelegue::Zones&)>& zone)
    {
        // Cards are painted by a delegate and are not widgets, so a click has to be aimed at a
        // computed rectangle of the viewport.
        QListView* v = e->liste();
        for (int i = 0; i < v->model()->rowCount(); ++i) {
            const QModelIndex idx = v->model()->index(i, 0);
            if (idx.data().toString() != nom) continue;
            // Scrolling comes before visualRect(), whose result depends on the scroll position; a
            // card outside the view could not be clicked.
            v->scrollTo(idx);
            // The zones are computed from the same row data the delegate paints, so the click
            // lands where the card really shows the part.
            const auto z = e->delegue()->zones(v->visualRect(idx), idx.data(Qt::UserRole).toMap());
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, zone(z).center());
            return;
        }
        // Records the failure and returns; the calling test goes on, so its later checks may fail
        // as well.
        ADD_FAILURE() << "pas de carte " << nom.toStdString();
    }

    void entreeCarte(GestionClients* e, const QString& nom, const QString& valeur)
    {
        cliquerCarte(e, nom, [](const auto& z) { return z.menu; });
        QMenu* m = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (m = dialogue<QMenu>("menuCarte")) != nullptr; }, 5000));
        // Menu actions are found by object name, which carries the entry's value.
        QAction* a = m->findChild<QAction*>(valeur);
        ASSERT_NE(a, nullptr) << valeur.toStdString();
        a->trigger();
        // trigger() runs the action but leaves the menu open; closing it keeps the next search for
        // "menuCarte" from finding this one.
        m->close();
    }

    // Rows of all customer uploads in one list, oldest request first. A customer sent twice
    // appears twice.
    QList<QJsonObject> envoisClients()
    {
        QList<QJsonObject> r;
        for (const auto& q : serveur().requetesVers("/zolt/mob/sync_clients.php"))
            for (const QJsonValue& v : QJsonDocument::fromJson(q.champ("clients").toUtf8()).array()) r << v.toObject();
        return r;
    }
};

TEST_F(GestionClientsTest, LaTableCreeeParLEcranALesColonnesDansLOrdre)
{
    // The fixture's table is removed so that the columns can come from the screen's own creation
    // code alone.
    bdd().execute("DROP TABLE clients");
    GestionClientsState etat;
    etat._ensureClientsTable();
    etat._ensureClientsTable();   // again: nothing happens
    QStringList colonnes;
    for (const auto& c : bdd().rawQuery("PRAGMA table_info(clients)")) colonnes << c.value("name").toString();
    EXPECT_EQ(colonnes.join(','),
              "id,client,tel,idm,id_suc,email,etat,id_enligne,date_depot,date_retrait,montant,montant_paye,montant_restant,status_commande,"
              "numero_ticket,status,description,iu,date_debut,date_fin,garantie,prix_loyer,description_garantie,nature_garantie,frequence,"
              "bien,heure_debut,heure_fin,iutable,adresse,validate,sys,points,total_achat,derniere_visite");
}

TEST_F(GestionClientsTest, LEnvoiDUnClientParSaCleNeTrouveQueLaSuccursaleCourante)
{
    // Both rows share the key and both wait; the branch is the one thing that can decide which
    // goes up.
    ajouterLocal("Ailleurs", {{"iu", "CMEME"}, {"id_suc", "autre"}, {"etat", "no"}});
    ajouterLocal("Ici", {{"iu", "CMEME"}, {"etat", "no"}});
    // No row id is given: the customer is looked up by key.
    attendre(GestionClientsState::_syncClientsBackground(std::nullopt, "CMEME"));
    const auto envois = envoisClients();
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].value("client").toString(), "Ici");
    EXPECT_TRUE(envois[0].contains("id"));
    // The server keeps it under its key; the row sent is marked sent, the other branch's waits.
    ASSERT_EQ(demo::lignesStockees(serveur(), "clients", idm).size(), 1);
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM clients WHERE client = 'Ici'").value(0).value("etat").toString(), "ok");
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM clients WHERE client = 'Ailleurs'").value(0).value("etat").toString(), "no");
}

TEST_F(GestionClientsTest, LEnvoiDesVentesLaisseLeCreditEnAttenteEtGardeLePanier)
{
    auto vente = [&](const QString& facture, const QString& status) {
        bdd().insert("ventes", {{"facture", facture}, {"client", "Mbuyi"}, {"idm", idm}, {"id_suc", idsuc}, {"status", status},
                                {"etat", "no"}, {"iu", "V" + facture}, {"tot_pv", 10.0}, {"devise", "USD"}});
    };
    vente("F1", "0");
    vente("F2", "5");
    vente("F3", "3");
    // A refused upload must mark nothing, so all three sales still wait and the next call sends
    // them afresh.
    serveur().forcer("/zolt/mob/sync_ventes.php", demo::Reponse::erreur("Compte suspendu"));
    attendre(GestionClientsState::_syncVentesBackground());
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM ventes WHERE etat = 'no'").value(0).value("n").toInt(), 3);
    serveur().nePlusForcer("/zolt/mob/sync_ventes.php");

    attendre(GestionClientsState::_syncVentesBackground());
    // last() is needed because the refused request was recorded too.
    const auto envoi = serveur().requetesVers("/zolt/mob/sync_ventes.php").last();
    QStringList envoyees;
    for (const QJsonValue& v : QJsonDocument::fromJson(envoi.champ("ventes").toUtf8()).array()) envoyees << v.toObject().value("facture").toString();
    // Sorted because the order of the sales in the upload is not part of what is checked.
    envoyees.sort();
    EXPECT_EQ(envoyees, QStringList({"F1", "F2"}));
    QStringList etats;
    for (const auto& l : bdd().rawQuery("SELECT facture, etat FROM ventes ORDER BY facture")) etats << l.value("facture").toString() + "=" + l.value("etat").toString();
    // F1 is sent and marked. F2, with status "5", is sent but stays "no", so it goes up again next
    // time. F3, with status "3", is not sent at all.
    EXPECT_EQ(etats, QStringList({"F1=ok", "F2=no", "F3=no"}));
}

TEST_F(GestionClientsTest, LaListeSuitLeRoleEtLaRechercheTrouveNomTelephoneEtDetail)
{
    ajouterLocal("Kabila Jean", {{"tel", "0811111111"}});
    ajouterLocal("Mwamba Rose", {{"email", "Livraison à Gombe"}});
    // Of the five rows, three are live customers of this merchant; the last two seeded, one
    // deleted and one of another merchant, must not appear for either role.
    ajouterLocal("Autre Succursale", {{"id_suc", "autre"}});
    ajouterLocal("Supprimé", {{"status", "1"}});
    ajouterLocal("Autre Marchand", {{"idm", "999"}});
    {
        // The inner block closes the first window before the role changes, so the second screen
        // starts from the new preference.
        Fenetre f;
        GestionClients* e = ouvrir(f);
        EXPECT_EQ(e->etat().clientsAffiches.size(), 3);
        struct Cas { const char* texte; QStringList attendus; };
        // The search ignores case and matches inside the name, the phone and the detail, which is
        // stored in the email column. An empty text brings everyone back.
        const Cas cas[] = {{"kabila", {"Kabila Jean"}}, {"1111", {"Kabila Jean"}}, {"GOMBE", {"Mwamba Rose"}}, {"", {"Kabila Jean", "Mwamba Rose", "Autre Succursale"}}};
        for (const auto& c : cas) {
            saisir(e, "rechercheClient", c.texte);
            QStringList n = noms(e);
            EXPECT_EQ(n, c.attendus) << c.texte;
        }
        // A reload shows every customer even while the search box holds a text.
        saisir(e, "rechercheClient", "kabila");
        attendre(e->etat()._fetchClients());
        EXPECT_EQ(e->liste()->model()->rowCount(), 3);
    }
    prefs().setString("role", "User");
    Fenetre f;
    GestionClients* e = ouvrir(f);
    // A "User" sees the current branch alone: two of the three customers remain.
    EXPECT_EQ(noms(e).size(), 2);
    EXPECT_FALSE(noms(e).contains("Autre Succursale"));
}

// The list is read again after every change: each row reads exactly as the table holds it
// (an empty text as an empty text, a missing value as missing, numbers in their own type), the
// changed ones as they now are, and the search follows them.
TEST_F(GestionClientsTest, UnRechargementLitChaqueLigneTelleQuEnTable)
{
    const qint64 a = ajouterLocal("Kabila Jean", {{"tel", "0811111111"}});
    const qint64 b = ajouterLocal("Mwamba Rose", {{"derniere_visite", "2026-12-01"}});
    const qint64 c = ajouterLocal("Tshala Marie", {{"email", "Livraison à Gombe"}, {"points", 4}});
    GestionClientsState etat;
    // Must come before the first load, since the state takes the merchant, branch and role from
    // the preferences.
    etat._loadPrefs();
    // The expected rows are read straight from the table after each change, so whole rows are
    // compared without writing out their columns.
    const auto table = [&] { return bdd().rawQuery("SELECT * FROM clients WHERE idm = ? AND status = '0'", {idm}); };
    // Sets the search, collects the names, then clears it again. Without the clearing, the next
    // comparison of clientsAffiches with clients would see a filtered list.
    const auto trouves = [&](const QString& texte) {
        etat.setRecherche(texte);
        QStringList r;
        for (const auto& l : etat.clientsAffiches) r << l.value("client").toString();
        etat.setRecherche({});
        return r;
    };
    attendre(etat._fetchClients());
    ASSERT_EQ(etat.clients.size(), 3);
    EXPECT_EQ(etat.clients, table());
    EXPECT_EQ(etat.clients[0].value("derniere_visite").typeId(), QMetaType::QString) << "an empty text is not a missing value";

    struct Cas {
        const char* nom;
        std::function<void()> changer;
        QString recherche;
        QStringList attendus;
    };
    // The cases build on one another and cannot be reordered: "0899" finds Kabila Jean because the
    // first case changed his phone. "rose" finds nobody once the name has become "Mwamba Rosé", as
    // the search tells e from é.
    const std::vector<Cas> cas = {
        {"un téléphone changé", [&] { bdd().execute("UPDATE clients SET tel = '0899999999' WHERE id = ?", {a}); }, "9999", {"Kabila Jean"}},
        {"un nom accentué", [&] { bdd().execute("UPDATE clients SET client = 'Mwamba Rosé' WHERE id = ?", {b}); }, "rosé", {"Mwamba Rosé"}},
        {"un montant réel", [&] { bdd().execute("UPDATE clients SET montant_restant = 1500.25 WHERE id = ?", {c}); }, "gombe", {"Tshala Marie"}},
        {"un entier devenu réel", [&] { bdd().execute("UPDATE clients SET points = 2.5 WHERE id = ?", {c}); }, "", {"Kabila Jean", "Mwamba Rosé", "Tshala Marie"}},
        {"un texte vidé", [&] { bdd().execute("UPDATE clients SET derniere_visite = '' WHERE id = ?", {b}); }, "rose", {}},
        {"un texte effacé", [&] { bdd().execute("UPDATE clients SET derniere_visite = NULL WHERE id = ?", {a}); }, "0899", {"Kabila Jean"}},
        {"un client retiré", [&] { bdd().execute("UPDATE clients SET status = '1' WHERE id = ?", {a}); }, "", {"Mwamba Rosé", "Tshala Marie"}},
        {"un client ajouté", [&] { ajouterLocal("Ilunga Paul", {{"tel", "0977777777"}}); }, "0977", {"Ilunga Paul"}},
        {"rien de changé", [] {}, "marie", {"Tshala Marie"}},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        k.changer();
        // The same state object is reloaded each time, so rows left over from the previous load
        // would show up as differences from the table.
        attendre(etat._fetchClients());
        EXPECT_EQ(etat.clients, table());
        EXPECT_EQ(etat.clientsAffiches, etat.clients);
        // Run after the list comparison, this shows that the search works on the new values: a
        // removed customer is no longer found, an added one is.
        EXPECT_EQ(trouves(k.recherche), k.attendus);
    }
}

TEST_F(GestionClientsTest, SansClientLaListeDitAucunClient)
{
    Fenetre f;
    GestionClients* e = ouvrir(f);
    // The notice is a label of its own; it must be present and visible, not merely exist behind an
    // empty list.
    auto* vide = trouver<QLabel>(e, "aucunClient");
    ASSERT_NE(vide, nullptr);
    EXPECT_TRUE(vide->isVisible());
    EXPECT_EQ(vide->text(), "Aucun client");
}

TEST_F(GestionClientsTest, EnLigneLaListeVientDuServeurToutesSuccursalesPourLAdministrateur)
{
    // This preference moves reading from the local table to the server; the rows are therefore
    // stored there, one of them deleted (C3).
    prefs().setString("internet_only", "oui");
    demo::stockerLignes(serveur(), "clients", idm,
                        {QJsonObject{{"client", "Ilunga"}, {"iu", "C1"}, {"id_suc", idsuc}, {"status", "0"}, {"montant", 50.0}},
                         QJsonObject{{"client", "Tshisekedi"}, {"iu", "C2"}, {"id_suc", "autre"}, {"status", "0"}},
                         QJsonObject{{"client", "Parti"}, {"iu", "C3"}, {"id_suc", idsuc}, {"status", "1"}}});
    Fenetre f;
    GestionClients* e = ouvrir(f);
    EXPECT_EQ(noms(e), QStringList({"Ilunga", "Tshisekedi"}));
    const auto q = serveur().requetesVers("/zolt/mob/api_get_clients.php").last();
    // The second argument is returned when the field is missing. Getting "" and not "absent"
    // proves that the field was sent empty, which for an administrator asks for all branches.
    EXPECT_EQ(q.champ("id_suc", "absent"), "");
    EXPECT_EQ(q.champ("role"), "Admin");

    // The error is forced after a successful load, so there is a list that the failed reload could
    // wrongly clear.
    serveur().forcer("/zolt/mob/api_get_clients.php", demo::Reponse::erreur("Base indisponible"));
    attendre(e->etat()._fetchClients());
    EXPECT_TRUE(f.aAffiche("Erreur chargement: Base indisponible"));
    EXPECT_EQ(noms(e).size(), 2);   // the previous list stays
}

TEST_F(GestionClientsTest, ValeursDeLaCarte)
{
    struct Cas {
        QVariantMap ligne;
        bool enDette;
        QColor accent;
    };
    // With 60 left of 100 the accent is orange while the order is "encours" and dark blue once it
    // is "clos". With nothing left it is green, yet an order still "encours" counts as a debt.
    // Amounts that do not read, such as "abc" or a missing value, count as zero, so the last row
    // owes nothing.
    const Cas cas[] = {
        {{{"montant", 100.0}, {"montant_paye", 40.0}, {"montant_restant", 60.0}, {"status_commande", "encours"}}, true, QColor(0xef, 0x6c, 0x00)},
        {{{"montant", 100.0}, {"montant_paye", 40.0}, {"montant_restant", 60.0}, {"status_commande", "clos"}}, true, QColor(0x00, 0x20, 0x60)},
        {{{"montant", 100.0}, {"montant_paye", 100.0}, {"montant_restant", 0.0}, {"status_commande", "encours"}}, true, QColor(0x2e, 0x7d, 0x32)},
        {{{"montant", "abc"}, {"montant_paye", QVariant()}, {"montant_restant", "0"}}, false, QColor(0x2e, 0x7d, 0x32)},
    };
    for (const auto& c : cas) {
        const ValeursCarte v = ValeursCarte::depuis(c.ligne);
        EXPECT_EQ(v.enDette, c.enDette);
        EXPECT_EQ(v.accent, c.accent) << v.accent.name().toStdString();
    }
    const QDateTime maintenant(QDate(2025, 3, 10), QTime(8, 0));
    // Whole days and hours only: the extra 59 minutes are dropped, not rounded up to 6h.
    EXPECT_EQ(texteDelai(maintenant.addSecs(2 * 86400 + 5 * 3600 + 59 * 60), maintenant), "2j 5h");
    // The exact moment is not late yet; one second past it is.
    EXPECT_EQ(texteDelai(maintenant, maintenant), "0j 0h");
    EXPECT_EQ(texteDelai(maintenant.addSecs(-1), maintenant), "En retard");
    // Free text, an empty value and an impossible date (month 13) all give no date, so no delay
    // can be computed from them.
    for (const char* t : {"inconnu", "", "demain", "2025-13-40"}) EXPECT_FALSE(dateRetrait(t).has_value()) << t;
    // A date without a time is read as midnight at its start.
    EXPECT_EQ(dateRetrait("2025-03-12"), QDateTime(QDate(2025, 3, 12), QTime(0, 0)));
    EXPECT_EQ(dateRetrait("2025-03-12 14:30:00"), QDateTime(QDate(2025, 3, 12), QTime(14, 30)));
}

TEST_F(GestionClientsTest, LeMenuDUneCarteSuitLaDetteEtAppelleLeNumeroStocke)
{
    // This customer owes 100, which must take away the entries that would change or delete him.
    ajouterLocal("Doit", {{"montant", 100.0}, {"montant_restant", 100.0}, {"status_commande", "encours"}});
    ajouterLocal("Solde", {{"tel", "inconnu"}});
    QStringList liens;
    // Takes the place of the channel that opens links, so addresses are recorded and no
    // application starts. The handler keeps a reference to liens, which must outlive the calls.
    Canaux::instance().enregistrer(canal::liens, gestionnaireCbor([&liens](const QString&, const QCborValue& a) {
        liens << a.toMap().value(QStringLiteral("url")).toString();
        return ReponseCanal::succes();
    }));
    Fenetre f;
    GestionClients* e = ouvrir(f);
    // Builds the menu from the displayed row without opening it and returns the object names in
    // menu order. An unknown name gives an empty list.
    const auto actions = [&](const QString& nom) {
        QStringList r;
        for (const auto& l : e->etat().clientsAffiches)
            if (l.value("client") == nom)
                for (QAction* a : e->menuCarte(l)->actions()) r << a->objectName();
        return r;
    };
    EXPECT_FALSE(actions("Doit").contains("Modifier"));
    EXPECT_FALSE(actions("Doit").contains("Supprimer"));
    EXPECT_EQ(actions("Solde"), QStringList({"Voir détail", "Appeler", "Envoyer message WhatsApp", "Modifier", "Supprimer"}));

    entreeCarte(e, "Solde", "Appeler");
    entreeCarte(e, "Solde", "Envoyer message WhatsApp");
    // The stored number goes into the address as it is, even the placeholder "inconnu".
    EXPECT_EQ(liens, QStringList({"tel:inconnu", "https://wa.me/inconnu"}));
    entreeCarte(e, "Solde", "Voir détail");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("detailsClient")) != nullptr; }, 5000));
    // The identifier shown is the key iu and not the row number, and a missing email reads
    // "inconnu".
    EXPECT_EQ(trouver<QLabel>(d, "texteDetail")->text(), "Nom: Solde\nTél: inconnu\nEmail: inconnu\nID: CSOLDE");
    d->close();
}

TEST_F(GestionClientsTest, AjoutParLaFeuilleAvecCleUniqueEtNomsEnDouble)
{
    // The two names prepare opposite outcomes: "Ancien" belongs to a deleted customer and may be
    // reused; "Vivant" is live in another branch and still blocks the name.
    ajouterLocal("Ancien", {{"status", "1"}});
    ajouterLocal("Vivant", {{"id_suc", "autre"}});
    Fenetre f;
    GestionClients* e = ouvrir(f);

    cliquer(e, "ajouterClient");
    ClientFormulaire* feuille = e->formulaire();
    ASSERT_NE(feuille, nullptr);
    // Spaces alone count as an empty name.
    saisir(feuille, "nomClient", "   ");
    cliquer(feuille, "enregistrer");
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Veuillez remplir le nom."); }));

    saisir(feuille, "nomClient", "Vivant");
    cliquer(feuille, "enregistrer");
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Un client avec ce nom existe déjà."); }));
    // After a refusal the form stays open with the typed name, so the same sheet is corrected and
    // saved again below.
    ASSERT_FALSE(feuille->estFermee());
    EXPECT_EQ(trouver<QLineEdit>(feuille, "nomClient")->text(), "Vivant");

    // A name held only by a deleted customer is free.
    saisir(feuille, "nomClient", " Ancien ");
    saisir(feuille, "telephone", "0990000000");
    trouver<QPlainTextEdit>(feuille, "detail")->setPlainText("Client fidèle\nPaie le vendredi");
    // The form may be deleted once it closes, so the raw pointer must not be used after the save;
    // the QPointer becomes null in that case.
    QPointer<ClientFormulaire> garde(feuille);
    cliquer(feuille, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Client ajouté avec succès."); }));
    ASSERT_TRUE(attendreQue([&] { return !garde || garde->estFermee(); }));
    // Finding the row under "Ancien" also shows that the spaces typed around the name were
    // trimmed.
    const auto ajoutes = bdd().rawQuery("SELECT * FROM clients WHERE client = 'Ancien' AND status = '0'");
    ASSERT_EQ(ajoutes.size(), 1);
    // The key is "C", then 14 digits, then four capitals or digits: 19 characters in all.
    EXPECT_TRUE(QRegularExpression("^C\\d{14}[A-Z0-9]{4}$").match(ajoutes[0].value("iu").toString()).hasMatch()) << ajoutes[0].value("iu").toString().toStdString();
    EXPECT_EQ(ajoutes[0].value("tel").toString(), "0990000000");
    EXPECT_EQ(ajoutes[0].value("id_suc").toString(), idsuc);
    // The customer's own upload sends him and marks him sent once the server took him.
    EXPECT_TRUE(attendreQue([&] { return !envoisClients().isEmpty(); }));
    // The row is read again at each try, because etat changes when the server's answer arrives,
    // after the success message.
    EXPECT_TRUE(attendreQue([&] { return ligne(ajoutes[0].value("id").toLongLong()).value("etat").toString() == QLatin1String("ok"); }));
    EXPECT_TRUE(attendreQue([&] { return noms(e).contains("Ancien"); }));
}

TEST_F(GestionClientsTest, ModificationGardeLesValeursPrisesEtLeNomDUnDebiteur)
{
    // Starts with the placeholder "inconnu" as its key, which the first change must replace with a
    // real one.
    const qint64 moi = ajouterLocal("Kasongo", {{"tel", "0811"}, {"email", "inconnu"}, {"iu", "inconnu"}});
    ajouterLocal("Voisin", {{"tel", "0822"}, {"email", "inconnu"}});
    ajouterLocal("Parti", {{"tel", "0833"}, {"status", "1"}});
    ajouterLocal("Etranger", {{"tel", "0844"}, {"idm", "999"}});
    GestionClientsState etat;
    // Collects each message the state emits; the list is cleared before each change so that a
    // check sees that change alone.
    QStringList messages;
    QObject::connect(&etat, &GestionClientsState::message, [&](const QString& t, const QColor&, auto) { messages << t; });
    etat._loadPrefs();

    struct Cas {
        QString tel, detail;
        QString telAttendu;
        bool conserve;
    };
    const Cas cas[] = {{"0822", "inconnu", "0811", true},   // a live customer of the merchant holds it
                       {"0833", "inconnu", "0833", false},  // a deleted customer does not
                       {"0844", "inconnu", "0844", false},  // nor another merchant's
                       {"", "inconnu", "", false}};         // a blank is nobody's
    // The cases run in turn on the same customer, each starting from what the one before left: the
    // refused "0822" leaves "0811", which "0833" then replaces.
    for (const auto& c : cas) {
        messages.clear();
        // The arguments run id, detail, phone, name. The name is passed unchanged, so the phone is
        // the value under test.
        attendre(etat._updateClient(moi, c.detail, c.tel, "Kasongo", ""));
        EXPECT_EQ(ligne(moi).value("tel").toString(), c.telAttendu) << c.tel.toStdString();
        EXPECT_EQ(messages.contains("Valeurs conservées : le téléphone (déjà utilisé par un autre client)."), c.conserve) << messages.join('|').toStdString();
        // A value that is held back does not cancel the change; the other fields are still saved
        // and the success message is shown.
        EXPECT_TRUE(messages.contains("Modification effectuée."));
    }
    EXPECT_TRUE(ligne(moi).value("iu").toString().startsWith("C"));
    // A local change puts the row back among those waiting for upload.
    EXPECT_EQ(ligne(moi).value("etat").toString(), "no");

    // No rename while the customer owes.
    bdd().update("clients", {{"montant", 80.0}, {"montant_restant", 80.0}}, "id = ?", {moi});
    messages.clear();
    attendre(etat._updateClient(moi, "inconnu", "0899", "Kasongo Pierre", ""));
    EXPECT_EQ(ligne(moi).value("client").toString(), "Kasongo");
    // The phone in the same call is accepted: the debt protects the name and not the whole row.
    EXPECT_EQ(ligne(moi).value("tel").toString(), "0899");
    EXPECT_TRUE(messages.contains("Valeurs conservées : le nom (le client a encore une dette).")) << messages.join('|').toStdString();

    // Nothing left to write.
    const qint64 autre = ajouterLocal("Seul", {{"tel", "0700"}});
    // Gives the first customer the detail "Note", so that each value proposed below already
    // belongs to someone: the detail to him, the phone and the name to "Voisin".
    bdd().update("clients", {{"email", "Note"}}, "id = ?", {moi});
    messages.clear();
    attendre(etat._updateClient(autre, "Note", "0822", "Voisin", ""));
    EXPECT_TRUE(messages.contains("Aucune modification valide.")) << messages.join('|').toStdString();
    // When every proposed value is held back, the row keeps its name and the message says that
    // nothing was valid.
    EXPECT_EQ(ligne(autre).value("client").toString(), "Seul");
}

TEST_F(GestionClientsTest, EnLigneAjoutModificationAvecAvertissementsEtSuppression)
{
    prefs().setString("internet_only", "oui");
    Fenetre f;
    GestionClients* e = ouvrir(f);
    cliquer(e, "ajouterClient");
    ClientFormulaire* feuille = e->formulaire();
    ASSERT_NE(feuille, nullptr);
    saisir(feuille, "nomClient", "Lukaku");
    saisir(feuille, "telephone", "0811");
    cliquer(feuille, "enregistrer");
    EXPECT_FALSE(feuille->bouton()->isEnabled());   // off while the server answers
    ASSERT_TRUE(attendreQue([&] { return noms(e).contains("Lukaku"); }));
    // A second save while the first runs sends nothing.
    auto premier = e->etat()._addClient("Bakambu", "0822", "", "");
    auto second = e->etat()._addClient("Bakambu", "0822", "", "");
    EXPECT_TRUE(attendre(std::move(premier)));
    EXPECT_FALSE(attendre(std::move(second)));
    int ajouts = 0;
    // Adds 1 for each add_client request. One for "Lukaku" and one for the two "Bakambu" calls
    // make 2.
    for (const auto& q : serveur().requetesVers("/zolt/mob/api_clients.php")) ajouts += q.champ("action") == "add_client";
    EXPECT_EQ(ajouts, 2);
    ASSERT_TRUE(attendreQue([&] { return noms(e).contains("Bakambu"); }));
    EXPECT_TRUE(bdd().rawQuery("SELECT * FROM clients WHERE client = 'Lukaku'").isEmpty());   // nothing written here
    // The duplicate is refused by the server this time, hence the "Erreur ajout: " prefix. The
    // form stays open after it and has to be closed by hand.
    cliquer(e, "ajouterClient");
    saisir(e->formulaire(), "nomClient", "Lukaku");
    cliquer(e->formulaire(), "enregistrer");
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Erreur ajout: Un client avec ce nom existe déjà."); }));
    e->formulaire()->fermer();

    entreeCarte(e, "Lukaku", "Modifier");
    ClientFormulaire* edition = e->formulaire();
    ASSERT_NE(edition, nullptr);
    EXPECT_EQ(trouver<QLineEdit>(edition, "telephone")->text(), "0811");
    // "0822" already belongs to "Bakambu", so the server keeps "0811" but saves the address sent
    // with it. The user sees both the warning and the success message.
    saisir(edition, "telephone", "0822");
    saisir(edition, "adresse", "Avenue du Commerce 12");
    cliquer(edition, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Modification effectuée."); }));
    EXPECT_TRUE(f.aAffiche("Téléphone conservé : déjà utilisé par un autre client."));
    // The server's stored rows are read directly, which shows what was saved there whatever the
    // screen displays.
    const auto stockes = demo::lignesStockees(serveur(), "clients", idm);
    QJsonObject lukaku;
    for (const auto& o : stockes)
        if (o.value("client") == "Lukaku") lukaku = o;
    EXPECT_EQ(lukaku.value("tel").toString(), "0811");
    EXPECT_EQ(lukaku.value("adresse").toString(), "Avenue du Commerce 12");

    entreeCarte(e, "Lukaku", "Supprimer");
    auto* d = dialogue<QDialog>("confirmationSuppression");
    ASSERT_NE(d, nullptr);
    cliquer(d, "confirmer");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Client supprimé."); }));
    EXPECT_EQ(noms(e), QStringList({"Bakambu"}));
    // The card was already gone; a fresh read from the server shows that the deletion was made
    // there and not just in the displayed list.
    attendre(e->etat()._fetchClients());
    EXPECT_EQ(noms(e), QStringList({"Bakambu"}));
}

TEST_F(GestionClientsTest, SuppressionLocaleRetireLaCarteSansRechargerMemeFiltree)
{
    const qint64 id = ajouterLocal("Mutombo");
    ajouterLocal("Mukendi");
    Fenetre f;
    GestionClients* e = ouvrir(f);
    // The filter matches the customer to be deleted and not "Mukendi", so the displayed list must
    // become empty while the full list keeps one row.
    saisir(e, "rechercheClient", "muto");
    // The number of requests before the deletion, compared later to see that the background upload
    // has left.
    const int chargements = int(serveur().requetes().size());
    entreeCarte(e, "Mutombo", "Supprimer");
    cliquer(dialogue<QDialog>("confirmationSuppression"), "confirmer");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Client supprimé."); }));
    EXPECT_TRUE(noms(e).isEmpty());
    EXPECT_EQ(e->etat().clients.size(), 1);
    // A local deletion is a change of status; the row stays so that it can be sent to the server.
    EXPECT_EQ(ligne(id).value("status").toString(), "1");
    // The deletion goes up with the customer's upload, which marks it sent once the server took it.
    EXPECT_TRUE(attendreQue([&] { return int(serveur().requetes().size()) > chargements; }));   // the background upload
    EXPECT_TRUE(attendreQue([&] { return ligne(id).value("etat").toString() == QLatin1String("ok"); }));
    const auto auServeur = demo::ligneStockee(serveur(), "clients", idm, ligne(id).value("iu").toString());
    ASSERT_TRUE(auServeur.has_value());
    // Going through a variant accepts the status as a number or as text.
    EXPECT_EQ(auServeur->value("status").toVariant().toString(), "1");
}

TEST_F(GestionClientsTest, LaPageSmsRecoitSesValeursEncodees)
{
    // The "&" is the point of this value: sent as it is, it would end the parameter and cut the
    // sector to "VENTE ".
    prefs().setString("secteur", "VENTE & DETAIL");
    GestionClientsState etat;
    etat._loadPrefs();
    const QUrl u(etat.adresseSms());
    EXPECT_EQ(u.path(), "/zolt/mob/connexion_envoisms.php");
    // A space becomes %20 and "&" becomes %26; the plain "&" at the end of the expected text
    // separates the next parameter.
    EXPECT_TRUE(etat.adresseSms().contains("secteur=VENTE%20%26%20DETAIL&")) << etat.adresseSms().toStdString();
    const QUrlQuery q(u);
    // Full decoding is asked for because the default form may leave some characters escaped.
    EXPECT_EQ(q.queryItemValue("secteur", QUrl::FullyDecoded), "VENTE & DETAIL");
    EXPECT_EQ(q.queryItemValue("categorie"), "clients");
    EXPECT_EQ(q.queryItemValue("idsuc"), idsuc);
}
TEST_F(GestionClientsTest, LeMenuOuvreImportExportEtSmsEtLeRetourMetLAccueil)
{
    QStringList pages;
    QList<GenreVueWeb> genres;
    // Stands in for the web view: it records each address and kind and returns a plain widget, so
    // no page is loaded.
    enregistrerFabriqueVueWebParGenre([&pages, &genres](GenreVueWeb genre, const QString& adresse) -> QWidget* {
        pages << adresse;
        genres << genre;
        auto* w = new QWidget;
        w->setObjectName("PageWeb");
        return w;
    });
    // The home screen is replaced under the name the registry gives it, so going back builds a
    // bare widget that is easy to recognise.
    SubstitutEcran accueil(RegistreEcrans::instance().nomAccueil(), [](const QVariantMap&) -> QWidget* {
        auto* w = new QWidget;
        w->setObjectName("Accueil");
        return w;
    });
    Fenetre f;
    // A page is placed under the customers screen, so the back button has something it could
    // return to; the test shows it goes home instead.
    f.nav->push(new QWidget);
    GestionClients* e = ouvrir(f);
    for (const char* entree : {"Importer", "Exporter"}) {
        entreeMenu(e, "menuClients", entree);
        ASSERT_NE(qobject_cast<SyncStatsScreen*>(f.courant()), nullptr) << entree;
        // Back to the customers screen, whose menu the next entry is opened from.
        f.nav->pop();
    }
    // The dashboard's customers card opens this screen.
    std::unique_ptr<QWidget> depuisCarte(creerEcran("GestionClients"));
    EXPECT_NE(qobject_cast<GestionClients*>(depuisCarte.get()), nullptr);
    depuisCarte.reset();
    entreeMenu(e, "menuClients", "SMS");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("/zolt/mob/connexion_envoisms.php?secteur=")) << pages[0].toStdString();
    EXPECT_EQ(genres[0], GenreVueWeb::Simple);
    f.nav->pop();
    const int profondeur = f.nav->profondeur();
    cliquer(e, "retour");
    EXPECT_EQ(f.courant()->objectName(), "Accueil");
    // The depth is unchanged: home takes the place of the customers screen and is not stacked on
    // top of it.
    EXPECT_EQ(f.nav->profondeur(), profondeur);
    // The recorder refers to pages and genres, which end with this test, so it must not stay
    // registered.
    enregistrerFabriqueVueWeb({});
}
TEST_F(GestionClientsTest, UneReponseAncienneNeRemplacePasLaListeDUnChargementPlusRecent)
{
    prefs().setString("internet_only", "oui");
    demo::stockerLignes(serveur(), "clients", idm, {QJsonObject{{"client", "Frais"}, {"iu", "C1"}, {"id_suc", idsuc}, {"status", "0"}}});
    GestionClientsState etat;
    etat._loadPrefs();
    demo::Reponse ancienne = demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{QJsonObject{{"client", "Ancien"}}}}});
    // The delay makes the first answer arrive after the second load has finished, the order this
    // test is about.
    ancienne.delaiMs = 1500;
    serveur().forcer("/zolt/mob/api_get_clients.php", ancienne);
    auto lente = etat._fetchClients();
    // Waits until the first request has reached the server and taken the slow reply. Lifting the
    // forced reply earlier would let both loads receive the fresh list.
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/api_get_clients.php").size() == 1; }));
    serveur().nePlusForcer("/zolt/mob/api_get_clients.php");
    attendre(etat._fetchClients());
    // The old answer arrives here, after the recent list is in place, and must be dropped.
    attendre(std::move(lente));
    ASSERT_EQ(etat.clients.size(), 1);
    EXPECT_EQ(etat.clients.first().value("client").toString(), "Frais");
    // The dropped answer must not leave the state marked as loading either.
    EXPECT_FALSE(etat.loading);
}
}
}
