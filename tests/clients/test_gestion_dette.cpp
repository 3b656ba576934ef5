// The debt actions of a customer's card: which buttons a card offers, the adjustment sheet's
// reading of the new debt, and the adjustment itself locally and through the server (the same
// totals both ways), followed by the payment voucher.
#include "clients/client_ajustement.h"
#include "clients/gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "marchand_de_test.h"
#include "outils_impression.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>

namespace zolt::test {
namespace test_gestion_dette {

// These tests drive the customer debt actions at two levels: directly on GestionClientsState,
// where a debt change is computed and stored, and through the screens, where real clicks lead from
// a button to a confirmation and then to the result. The shared fixture supplies a merchant, a
// local database, preferences and a fake server that keeps its requests for inspection. The
// internet_only preference selects the local or the server path, so it must be set before
// _loadPrefs reads it. Results are observed through signals, stored rows, recorded requests and
// the text of the printed PDF.
class DetteTest : public AvecMarchand {
protected:
    void SetUp() override
    {
        AvecMarchand::SetUp();
        serveur().garderRequetes(100);
    }
};

TEST_F(DetteTest, BoutonsSelonLEtatLeRoleEtLesFacturesACredit)
{
    struct Cas {
        const char* role;
        const char* statut;
        double montant, paye;
        bool avecFactures;
        QStringList attendus;
    };
    // The rows isolate one condition each. "Clôturer" depends on the status being "encours", even
    // with nothing owed; "Payer" on a positive remainder, such as 100 - 40 = 60, even when the
    // status is "clos"; "Ajuster" needs an Admin, an "encours" status and no credit invoices.
    const Cas cas[] = {
        {"Admin", "encours", 100, 100, false, {"Clôturer", "Ajuster"}},
        {"User", "encours", 100, 100, false, {"Clôturer"}},
        {"Admin", "encours", 100, 40, true, {"Clôturer", "Payer"}},
        {"Admin", "encours", 100, 40, false, {"Clôturer", "Payer", "Ajuster"}},
        {"Admin", "clos", 100, 40, false, {"Payer"}},
        {"Admin", "clos", 100, 100, false, {}},
    };
    for (const auto& c : cas) {
        GestionClientsState etat;
        etat.reglages.role = c.role;
        // Credit invoices are matched by customer name, so putting the name in the set is enough
        // to withdraw "Ajuster".
        if (c.avecFactures) etat.clientsCredit.insert("Mbuyi");
        const QVariantMap client{{"client", "Mbuyi"}, {"status_commande", c.statut}, {"montant", c.montant}, {"montant_paye", c.paye}};
        // Comparing whole lists fixes the order of the buttons as well as their presence.
        EXPECT_EQ(etat._boutonsDette(client), c.attendus) << c.role << " " << c.statut << " " << c.montant - c.paye;
    }
}

TEST_F(DetteTest, LaNouvelleDetteSeLitAvecUneVirguleEtDesBlancsEntreLesMilliers)
{
    struct Cas { const char* texte; bool lu; double attendu; };
    // Zero is a valid debt, while a negative one is not. "1e308" is a finite number and is still
    // refused, and so is "12,505" with its three decimals. For refused texts the expected 0 is
    // only a filler that is never compared.
    const Cas cas[] = {{"1250,50", true, 1250.5}, {" 300.25 ", true, 300.25}, {"0", true, 0}, {"1 250,50", true, 1250.5},
                       {"abc", false, 0},        {"", false, 0},             {"inf", false, 0}, {"1e308", false, 0},
                       {"-5", false, 0},         {"12,505", false, 0}};
    for (const auto& c : cas) {
        const nombres::Saisie s = ClientAjustement::lireDette(QString::fromUtf8(c.texte));
        EXPECT_EQ(s.ok, c.lu) << c.texte;
        // A refused text must come with a message, because the sheet has to tell the user why
        // nothing happened.
        if (c.lu) EXPECT_DOUBLE_EQ(s.valeur, c.attendu) << c.texte;
        else EXPECT_FALSE(s.erreur.isEmpty()) << c.texte;
    }

    Fenetre f;
    auto* feuille = new ClientAjustement(f.fenetre.get(), "Mbuyi", 1500);
    feuille->ouvrir();
    // The spy is in place before the refused attempt, so the single signal counted at the end also
    // proves that "-5" emitted nothing.
    QSignalSpy confirme(feuille, &ClientAjustement::confirme);
    EXPECT_EQ(feuille->champ()->text(), "1500.00");
    saisir(feuille, "nouvelleDette", "-5");
    cliquer(feuille, "enregistrer");
    EXPECT_TRUE(f.aAffiche(QString::fromUtf8("Montant invalide. Le montant ne peut pas être négatif.")));
    EXPECT_EQ(feuille->champ()->text(), "-5");
    // A refusal stops before the confirmation and leaves the typed text in place to be corrected.
    EXPECT_EQ(dialogue<QDialog>("confirmerAjustement"), nullptr);

    saisir(feuille, "nouvelleDette", "1250,50");
    cliquer(feuille, "enregistrer");
    QDialog* d = nullptr;
    // The lambda stores the dialog in d while it waits, and the ASSERT ends the test before a null
    // d could be used.
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerAjustement")) != nullptr; }, 5000));
    // The question groups thousands with a narrow no-break space and uses a decimal comma, unlike
    // the field, which shows "1500.00".
    EXPECT_EQ(trouver<QLabel>(d, "question")->text(), QString::fromUtf8("Ramener la dette de 1\u202f500,00 à 1\u202f250,50 pour Mbuyi ?"));
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return confirme.size() == 1; }, 5000));
    // The signal carries the new debt itself, not the difference of 249.5 from the old one.
    EXPECT_DOUBLE_EQ(confirme.first().first().toDouble(), 1250.5);
}

TEST_F(DetteTest, LAjustementDonneLesMemesTotauxEnLocalEtEnLigne)
{
    struct Cas { double nouvelle; double montant; const char* statut; };
    // The amount already paid stays at 200 and the total is rebuilt from it: 200 + 1250.5 =
    // 1450.5. A new debt of 0 gives a total of 200, equal to what was paid, which closes the
    // account.
    const Cas cas[] = {{1250.5, 1450.5, "encours"}, {0, 200, "clos"}};
    for (const auto& c : cas) {
        // Locally: the customer row.
        const qint64 id = bdd().insert("clients", {{"client", "Mbuyi"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"iu", "CMBUYI"},
                                                   {"montant", 900.0}, {"montant_paye", "200"}, {"montant_restant", 700.0}, {"etat", "ok"},
                                                   {"status_commande", "encours"}});
        GestionClientsState local;
        local._loadPrefs();
        QSignalSpy bon(&local, &GestionClientsState::bonDePaiement);
        const QVariantMap client = bdd().rawQuery("SELECT * FROM clients WHERE id = ?", {id}).first();
        EXPECT_TRUE(attendre(local._adjustClient(client, c.nouvelle)));
        const auto l = bdd().rawQuery("SELECT * FROM clients WHERE id = ?", {id}).first();
        EXPECT_DOUBLE_EQ(l.value("montant").toDouble(), c.montant);
        EXPECT_DOUBLE_EQ(l.value("montant_restant").toDouble(), c.nouvelle);
        EXPECT_EQ(l.value("status_commande").toString(), c.statut);
        EXPECT_EQ(l.value("etat").toString(), "no");
        ASSERT_EQ(bon.size(), 1);
        // The voucher signal carries, in order, the customer, the new total, the amount paid and
        // the remaining debt.
        EXPECT_EQ(bon.first().value(0).toString(), "Mbuyi");
        EXPECT_DOUBLE_EQ(bon.first().value(1).toDouble(), c.montant);
        EXPECT_DOUBLE_EQ(bon.first().value(2).toDouble(), 200);
        EXPECT_DOUBLE_EQ(bon.first().value(3).toDouble(), c.nouvelle);
        bdd().execute("DELETE FROM clients");

        // Online: the server's row, the same totals.
        prefs().setString("internet_only", "oui");
        demo::stockerLignes(serveur(), "clients", idm,
                            {QJsonObject{{"client", "Mbuyi"}, {"iu", "CENLIGNE"}, {"id_suc", idsuc}, {"status", "0"}, {"montant", 900.0},
                                         {"montant_paye", 200.0}, {"montant_restant", 700.0}}});
        GestionClientsState enLigne;
        enLigne._loadPrefs();
        attendre(enLigne._fetchClients());
        // The local row's background upload may have reached the server too: take the server's own.
        const auto parCle = [](const auto& lignes) {
            for (const auto& l : lignes)
                if (l.value("iu") == "CENLIGNE") return l;
            // The fallback must have exactly the type of the copied row, hence the decay. The call
            // to first() sits inside decltype and is never evaluated, so an empty list is
            // harmless.
            return std::decay_t<decltype(lignes.first())>();
        };
        const QVariantMap duServeur = parCle(enLigne.clients);
        ASSERT_FALSE(duServeur.isEmpty());
        EXPECT_TRUE(attendre(enLigne._adjustClient(duServeur, c.nouvelle)));
        const auto q = serveur().requetesVers("/zolt/mob/api_clients.php").last();
        // The total is sent as text, so the comparison goes through the same formatter.
        EXPECT_EQ(q.champ("montant"), GestionClientsState::reelCourt(c.montant));
        const QJsonObject o = parCle(demo::lignesStockees(serveur(), "clients", idm));
        EXPECT_DOUBLE_EQ(o.value("montant").toDouble(), c.montant);
        EXPECT_DOUBLE_EQ(o.value("montant_restant").toDouble(), c.nouvelle);
        EXPECT_EQ(o.value("status_commande").toString(), c.statut);
        // Without this reset the next round's local half would take the server path.
        prefs().setString("internet_only", "non");
    }
    // A whole number keeps one decimal, so 1500 becomes "1500.0".
    EXPECT_EQ(GestionClientsState::reelCourt(1500), "1500.0");
    EXPECT_EQ(GestionClientsState::reelCourt(1250.5), "1250.5");
}

TEST_F(DetteTest, UnRefusDuServeurNAjusteRienNiNImprime)
{
    prefs().setString("internet_only", "oui");
    serveur().forcer("/zolt/mob/api_clients.php", demo::Reponse::erreur("Client verrouillé"));
    GestionClientsState etat;
    etat._loadPrefs();
    QSignalSpy bon(&etat, &GestionClientsState::bonDePaiement);
    QStringList messages;
    QObject::connect(&etat, &GestionClientsState::message, [&](const QString& t, const QColor&, auto) { messages << t; });
    EXPECT_FALSE(attendre(etat._adjustClient({{"id", 3}, {"client", "Mbuyi"}, {"montant_paye", 0.0}}, 10)));
    // Exact equality means one message only, with the server's own text kept after the prefix.
    EXPECT_EQ(messages, QStringList({"Erreur ajustement: Exception: Client verrouillé"}));
    EXPECT_EQ(bon.size(), 0);
}
// "Ajuster" is for a previous debt only: unpaid invoices of more than 0.5 refuse it.
TEST_F(DetteTest, AjusterRefuseDesFacturesACreditActivesPuisImprimeLeBon)
{
    auto credit = [&](const QString& client, double montant) {
        bdd().insert("ventes", {{"facture", "F-" + client}, {"client", client}, {"idm", idm}, {"id_suc", idsuc}, {"status", "5"},
                                {"delete_time", "no"}, {"tot_pv", montant}, {"devise", "FC"}, {"date_operation", "2026-12-01"}, {"iu", "V" + client}});
    };
    // The two amounts sit on either side of the 0.5 threshold, so "Petit" stays adjustable despite
    // an unpaid invoice and "Gros" does not.
    credit("Petit", 0.4);
    credit("Gros", 0.6);
    FauxDialogue faux;
    Fenetre f;
    auto* e = new GestionClients;
    f.nav->push(e);
    // The screen must finish loading first, since the refusal depends on the credit customers it
    // has read.
    ASSERT_TRUE(attendreQue([e] { return !e->etat().loading; }));
    const QVariantMap petit{{"id", 1}, {"client", "Petit"}, {"montant", 1500.0}, {"montant_paye", 0.0}, {"iu", "CP"}};
    // The map holds just a name, which is enough for the refusal.
    attendre(e->_ouvrirAjuster(QVariantMap{{"client", "Gros"}}, 10));
    QDialog* refus = dialogue<QDialog>("ajusterIndisponible");
    ASSERT_NE(refus, nullptr);
    EXPECT_EQ(refus->windowTitle(), "Ajuster indisponible");
    cliquer(refus, "fermer");

    // The wait ends once the sheet is open, not when it closes, so the test can go on to fill it
    // in.
    attendre(e->_ouvrirAjuster(petit, 1500));
    auto* feuille = f.superpose<ClientAjustement>("FeuilleAjustement");
    ASSERT_NE(feuille, nullptr);
    saisir(feuille, "nouvelleDette", "1250,50");
    cliquer(feuille, "enregistrer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerAjustement")) != nullptr; }, 5000));
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Dette ajustée."); }));
    // No documents printer chosen: the voucher goes through the print dialog.
    ASSERT_TRUE(attendreQue([&] { return faux.ouvertures().size() == 1; }, 10000));
    // The voucher prints the adjusted debt with a decimal point and no thousands separator; the
    // 0.4 invoice is not added to it.
    EXPECT_TRUE(pdftotext(faux.ouvertures().first().pdf, {"-raw"}).contains("Total restant: 1250.50FC"));
}

TEST_F(DetteTest, CloturerAnnuleToutesLesDettesApresConfirmation)
{
    // The same debt of 1500 exists twice, as an unpaid invoice and as the customer's balance, and
    // closing has to clear both.
    bdd().insert("ventes", {{"facture", "F1"}, {"client", "Mbuyi"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "5"}, {"delete_time", "no"},
                            {"tot_pv", 1500.0}, {"devise", "FC"}, {"date_operation", "2026-12-01"}, {"iu", "V1"}});
    bdd().insert("clients", {{"client", "Mbuyi"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"iu", "CM"}, {"montant", 1500.0},
                             {"montant_paye", 0.0}, {"montant_restant", 1500.0}, {"status_commande", "encours"}});
    Fenetre f;
    auto* e = new GestionClients;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->etat().loading && e->liste()->model()->rowCount() == 1; }));
    EXPECT_TRUE(e->etat().clientsCredit.contains("Mbuyi"));
    const QModelIndex idx = e->liste()->model()->index(0, 0);
    // The buttons are areas computed by the delegate rather than widgets, so the test asks for
    // their rectangles and clicks inside the list's viewport.
    const auto z = e->delegue()->zones(e->liste()->visualRect(idx), idx.data(Qt::UserRole).toMap());
    QStringList boutons;
    for (const auto& [nom, r] : z.boutons) boutons << nom;
    // This has to hold before the click below, which takes the first area to be "Clôturer".
    ASSERT_EQ(boutons, QStringList({"Clôturer", "Payer"}));
    QTest::mouseClick(e->liste()->viewport(), Qt::LeftButton, {}, z.boutons.first().second.center());
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("annulerDette")) != nullptr; }, 5000));
    EXPECT_EQ(trouver<QLabel>(d, "question")->text(),
              QString::fromUtf8("Annuler TOUTE la dette de Mbuyi (toutes les factures) ?\n\nSolde actuel : 1500.0. Cette action solde toutes les dettes "
                                "d'un seul coup et ne peut pas être défaite."));
    cliquer(d, "annulerLaDette");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Toutes les dettes du client ont été annulées."); }));
    // The state is read again only when no load is running, otherwise the credit set could still
    // be the old one.
    ASSERT_TRUE(attendreQue([&] { return !e->etat().loading; }));
    EXPECT_FALSE(e->etat().clientsCredit.contains("Mbuyi"));
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT montant_restant FROM clients WHERE client = 'Mbuyi'").first().value("montant_restant").toDouble(), 0);
}
}
}
