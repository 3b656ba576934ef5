// The cooperative's members: downloaded with their accounts (new, modified and unchanged
// counts, skipped rows, the password kept only as a digest), listed, searched, hidden and edited.
#include "banque_cooperative/coopec_donnees.h"
#include "banque_cooperative/membres_coopec_screen.h"
#include "outils_coopec.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

// The tests play the server and the device against each other: surServeur() puts rows on the fake
// server, the download functions bring them into the local table, and local() reads them back by
// tmp, which holds the server's id. The fixture's member Mado, tmp 7781, is already on the device,
// so she stands for an existing row and any other id for a new one.
class MembresCoopec : public CoopecTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The window is destroyed before the base fixture is taken down, since its screen must not
        // outlive what that fixture provides.
        f.reset();
        CoopecTest::TearDown();
    }
    void surServeur(int id, const QString& nom, QVariantMap plus = {})
    {
        QVariantMap m{{"id", id}, {"nom", nom}, {"prenom", "P"}, {"civilite", "M"}, {"telephone", "0990"}, {"idm", "M1"}, {"idsuc", "S1"},
                      {"compte", "C-" + QString::number(id)}, {"mdp", "secret"}, {"nbre_parts", 3}, {"montant", 10}};
        // insert() replaces an existing key, so a test passes only the columns that differ from
        // the defaults above.
        for (auto it = plus.cbegin(); it != plus.cend(); ++it) m.insert(it.key(), it.value());
        demo::coopec::ajouterMembre(serveur(), m);
    }
    static QVariantMap local(const QString& tmp) { return bdd().query("membres", {{}, "tmp = ?", {tmp}}).value(0); }
    MembresCoopecScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new MembresCoopecScreen;
        f->nav->push(e);
        // The screen has finished loading when it shows either rows or its empty text. Waiting for
        // rows alone would time out when there are no members.
        EXPECT_TRUE(attendreQue([&] { return trouver<QListWidget>(e, "listeMembres")->count() > 0 || trouverAffiche<QWidget>(e, "texteVide"); }));
        patienter(20);
        return e;
    }
    static QStringList titres(MembresCoopecScreen* e)
    {
        QStringList l;
        auto* liste = trouver<QListWidget>(e, "listeMembres");
        // An item's text has several lines and the first one is the name, so the part before the
        // first line break is the title.
        for (int i = 0; i < liste->count(); ++i) l << liste->item(i)->text().section('\n', 0, 0);
        return l;
    }
};

TEST_F(MembresCoopec, ADownloadCountsNewModifiedAndUnchangedMembersAndKeepsNoPasswordInClear)
{
    surServeur(7781, "Mado", {{"postnom", "Kasa"}, {"prenom", "Lunda"}, {"telephone", "0990001122"}});
    surServeur(8000, "Neuf");
    surServeur(8001, "AutreSuc", {{"idsuc", "S2"}});
    auto b = attendre(coopec::recevoirMembres());
    // Mado differs on the device (no mdp, no parts): modified; Neuf is new.
    EXPECT_EQ(b.nouveaux, 1);
    EXPECT_EQ(b.modifies, 1);
    EXPECT_EQ(b.inchanges, 0);
    const QVariantMap neuf = local("8000");
    EXPECT_EQ(neuf.value("nom").toString(), "Neuf");
    EXPECT_EQ(neuf.value("nbre_parts").toInt(), 3);
    EXPECT_EQ(neuf.value("compte").toString(), "C-8000");
    EXPECT_NE(neuf.value("mdp").toString(), "secret");
    // The stored value has 64 characters where the password "secret" has six, so it is not the
    // received text.
    EXPECT_EQ(neuf.value("mdp").toString().size(), 64);
    // The server sent C-7781, but the account is written only when the row is created, as it was
    // for 8000 above.
    EXPECT_EQ(local("7781").value("compte").toString(), "");   // the first value received is never written over
    // A second download of the same rows changes nothing; a local correction comes back.
    bdd().update("membres", {{"telephone", "0111"}, {"compte", "MONCOMPTE"}}, "tmp = ?", {"8000"});
    b = attendre(coopec::recevoirMembres());
    EXPECT_EQ(b.nouveaux, 0);
    EXPECT_EQ(b.modifies, 1);
    // Mado is counted as unchanged although her account differs from the server's, so that column
    // takes no part in the comparison. The same password also has to give the same digest again,
    // or no row could ever be unchanged.
    EXPECT_EQ(b.inchanges, 1);
    EXPECT_EQ(local("8000").value("telephone").toString(), "0990");
    EXPECT_EQ(local("8000").value("compte").toString(), "MONCOMPTE");
    // A hidden member comes back live; a changed password counts as a change.
    bdd().update("membres", {{"delete_status", 1}}, "tmp = ?", {"7781"});
    // The row is sent again in full with only mdp changed, so the second modification can come
    // from nothing but the password.
    demo::coopec::ajouterMembre(serveur(), {{"id", 8000}, {"nom", "Neuf"}, {"prenom", "P"}, {"civilite", "M"}, {"telephone", "0990"}, {"idm", "M1"},
                                            {"idsuc", "S1"}, {"compte", "C-8000"}, {"mdp", "autre"}, {"nbre_parts", 3}, {"montant", 10}});
    b = attendre(coopec::recevoirMembres());
    EXPECT_EQ(b.modifies, 2);
    EXPECT_EQ(local("7781").value("delete_status").toInt(), 0);
    // Rows without their key, merchant or branch are skipped and counted nowhere.
    const QJsonArray incomplets{QJsonObject{{"nom", "SansId"}, {"idm", "M1"}, {"idsuc", "S1"}}, QJsonObject{{"id", 9}, {"nom", "SansSuc"}, {"idm", "M1"}},
                                QJsonObject{{"id", 10}, {"nom", "SucVide"}, {"idm", "M1"}, {"idsuc", ""}}};
    // The forced reply takes the place of the server's own list, so the three zero counts concern
    // the incomplete rows only.
    serveur().forcer("/zolt/mob/recuperer_membresCoopec.php", demo::Reponse::json({{"status", "success"}, {"data", incomplets}}));
    b = attendre(coopec::recevoirMembres());
    EXPECT_EQ(b.nouveaux + b.modifies + b.inchanges, 0);
    EXPECT_TRUE(bdd().query("membres", {{}, "nom LIKE 'Sans%' OR nom = 'SucVide'"}).isEmpty());
}

// Numbers may reach the device as text. Compared as strings, 10.0 would become "10" and differ
// from "10.0", and the member would be counted as modified at each download. Null and empty text
// remain different, letters keep their case, and 3 is not rounded to match 3.5.
TEST_F(MembresCoopec, NumbersSentAsTextCompareByValue)
{
    EXPECT_TRUE(coopec::memeValeur(QVariant(3), QVariant(QString("3"))));
    EXPECT_TRUE(coopec::memeValeur(QVariant(10.0), QVariant(QString("10.0"))));
    EXPECT_TRUE(coopec::memeValeur(QVariant(), QVariant()));
    EXPECT_FALSE(coopec::memeValeur(QVariant(QString("")), QVariant()));
    EXPECT_FALSE(coopec::memeValeur(QVariant(QString("a")), QVariant(QString("A"))));
    EXPECT_FALSE(coopec::memeValeur(QVariant(3), QVariant(3.5)));
}

TEST_F(MembresCoopec, AccountsAreDownloadedByKeyAndMalformedOnesSkipped)
{
    demo::coopec::ajouterSolde(serveur(), {{"id", 501}, {"idmemb", 7781}, {"id_produit", 4}, {"idm", "M1"}, {"idsuc", "S1"}, {"devise", "FC"},
                                           {"compta", "3301"}, {"compta_principal", "33"}, {"compta_secondaire", "330"}, {"compta_indiv", "3301"},
                                           {"categorie", "EPARGNE A VUE"}, {"solde", 150}});
    demo::coopec::ajouterSolde(serveur(), {{"id", 900}, {"idmemb", 8000}, {"id_produit", 4}, {"idm", "M1"}, {"idsuc", "S1"}, {"devise", "USD"}, {"compta", "9"}});
    // The member number "x" is not a number, so this account is skipped. It is missing from the
    // first counts and from the two unchanged rows of the second download.
    demo::coopec::ajouterSolde(serveur(), {{"id", 901}, {"idmemb", "x"}, {"id_produit", 4}, {"idm", "M1"}, {"idsuc", "S1"}, {"devise", "USD"}});
    auto b = attendre(coopec::recevoirSoldes());
    EXPECT_EQ(b.nouveaux, 1);
    EXPECT_EQ(b.modifies, 1);   // 501 gains its balance
    EXPECT_EQ(b.inchanges, 0);
    b = attendre(coopec::recevoirSoldes());
    EXPECT_EQ(b.inchanges, 2);
    // The server's id becomes the local key iu, by which a later download finds the account again.
    EXPECT_EQ(bdd().query("solde_epargne", {{}, "iu = '900'"}).value(0).value("idmemb").toInt(), 8000);
    EXPECT_EQ(bdd().query("solde_epargne", {{}, "iu = '501'"}).value(0).value("solde").toDouble(), 150);
}

TEST_F(MembresCoopec, ServerRefusalsShowTheirTextsAndChangeNothing)
{
    struct Cas {
        demo::Reponse reponse;
        QString attendu;
    };
    // The cases cover an HTTP error, a refusal without a message (a default text is shown), a
    // refusal with one (the server's text is shown), a body that is not JSON, and a cut
    // connection. The last two end with a detail that varies, so the messages are compared by
    // their beginning.
    const QList<Cas> cas{
        {demo::Reponse::json({{"status", "error"}}, 500), "Erreur serveur : 500."},
        {demo::Reponse::json({{"status", "error"}}), "Aucun membre trouvé"},
        {demo::Reponse::json({{"status", "error"}, {"message", "Compte suspendu"}}), "Compte suspendu"},
        {demo::Reponse::brut("pas du json", "text/plain"), "Erreur lors de la synchronisation : "},
        {demo::Reponse::coupure(), "Erreur lors de la synchronisation : "},
    };
    auto* e = ouvrir();
    for (const Cas& c : cas) {
        serveur().forcer("/zolt/mob/recuperer_membresCoopec.php", c.reponse);
        serveur().garderRequetes(10);
        attendre(e->recevoirMembresEpargne());
        EXPECT_TRUE(attendreQue([&] {
            for (const QString& m : f->messages())
                if (m.startsWith(c.attendu)) return true;
            return false;
        })) << c.attendu.toStdString();
        // A failed member download ends the run: the accounts are not even requested.
        EXPECT_TRUE(serveur().requetesVers("/zolt/mob/recuperer_soldes_epargneCoopec.php").isEmpty());
        // The waiting dialog must be closed on failure too, or the user would stay blocked behind
        // it.
        EXPECT_EQ(dialogue<QDialog>("attenteSynchro"), nullptr);
        serveur().garderRequetes(0);
    }
    prefs().setString("idsuc", "");
    attendre(e->recevoirMembresEpargne());
    EXPECT_TRUE(f->aAffiche("Erreur : ID utilisateur ou succursale manquant !"));
    // Mado is still the only member, so no refusal added or removed a row.
    EXPECT_EQ(bdd().query("membres").size(), 1);
}

TEST_F(MembresCoopec, TheScreenDownloadsThenCountsAndTheListShowsNewRowsAtItsNextQuery)
{
    surServeur(8000, "Neuf");
    demo::coopec::ajouterSolde(serveur(), {{"id", 900}, {"idmemb", 8000}, {"id_produit", 4}, {"idm", "M1"}, {"idsuc", "S1"}, {"devise", "USD"}});
    auto* e = ouvrir();
    EXPECT_EQ(titres(e), QStringList{"Mado Kasa Lunda"});
    attendre(e->recevoirMembresEpargne());
    EXPECT_TRUE(f->aAffiche("Membres synchronisés : 1 nouveaux, 0 modifiés, 0 inchangés"));
    EXPECT_TRUE(f->aAffiche("Soldes synchronisés : 1 nouveaux, 0 modifiés, 0 inchangés"));
    // The download writes to the table but does not refresh the list; the new member appears when
    // the search below runs a new query.
    EXPECT_EQ(titres(e), QStringList{"Mado Kasa Lunda"});
    // "e" occurs in "Neuf" but nowhere in "Mado Kasa Lunda", so the expected list shows both that
    // the new row was read and that the filter was applied.
    saisir(e, "rechercheMembres", "e");
    ASSERT_TRUE(attendreQue([&] { return titres(e).size() == 1 && titres(e).first() == "Neuf P"; }));
}

TEST_F(MembresCoopec, SearchMatchesNamesAndTelephoneAndHiddenMembersNeverShow)
{
    membre({{"nom", "Bisimwa"}, {"prenom", "Anne"}, {"tmp", "2"}, {"telephone", "0811223344"}});
    // The hidden member has the same telephone and first name as Bisimwa, so the search on
    // "1122334" would return two rows if hidden members were not left out.
    membre({{"nom", "Cache"}, {"prenom", "Anne"}, {"tmp", "3"}, {"telephone", "0811223344"}, {"delete_status", 1}});
    auto* e = ouvrir();
    EXPECT_EQ(titres(e), (QStringList{"Bisimwa Anne", "Mado Kasa Lunda"}));
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("membres_coopec_1366.png"));
    for (const auto& [recherche, attendu] : QList<QPair<QString, QStringList>>{{"1122334", {"Bisimwa Anne"}},
                                                                               {"kas", {"Mado Kasa Lunda"}},
                                                                               {"lund", {"Mado Kasa Lunda"}},
                                                                               {"zzz", {}}}) {
        saisir(e, "rechercheMembres", recherche);
        // The init capture copies attendu because a structured binding cannot be captured by
        // reference before C++20.
        ASSERT_TRUE(attendreQue([&, attendu = attendu] { return titres(e) == attendu; })) << recherche.toStdString();
    }
    // This relies on "zzz" being the last search of the loop, the one that leaves the list empty.
    EXPECT_NE(trouverAffiche<QWidget>(e, "texteVide"), nullptr);
}

TEST_F(MembresCoopec, AMemberIsHiddenAfterConfirmationOnly)
{
    auto* e = ouvrir();
    // The deletion takes the local id of the row, not the server's number held in tmp.
    const qint64 id = mado().value("id").toLongLong();
    auto refus = e->_confirmDelete(id, "Mado");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("confirmation") != nullptr; }));
    cliquer(dialogue<QDialog>("confirmation"), "annulerConfirmation");
    attendre(std::move(refus));
    // The refused confirmation is tried first, while the member is still live; after the accepted
    // one there would be nothing left to protect.
    EXPECT_EQ(mado().value("delete_status").toInt(), 0);
    auto accord = e->_confirmDelete(id, "Mado");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("confirmation") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue<QDialog>("confirmation"), "texteConfirmation")->text(), "Voulez-vous vraiment supprimer Mado ?");
    cliquer(dialogue<QDialog>("confirmation"), "validerConfirmation");
    attendre(std::move(accord));
    // The row stays in the table with its mark set, so hiding a member erases none of its data.
    EXPECT_EQ(bdd().query("membres", {{}, "tmp = '7781'"}).value(0).value("delete_status").toInt(), 1);
    EXPECT_TRUE(f->aAffiche("Membre supprimé"));
    ASSERT_TRUE(attendreQue([&] { return titres(e).isEmpty(); }));
}

}
