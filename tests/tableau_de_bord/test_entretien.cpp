// The start's housekeeping: default rows, column repairs on an old database and at a second
// start, the journal's back-fill, the company logo download and the payment modes service.
#include "outils_tableau.h"
#include "plateforme/dossiers.h"
#include "scripts_tableau_de_bord.h"
#include "services/database_service.h"
#include "services/mode_paiement_service.h"
#include "tableau_de_bord/entretien_dashboard.h"
#include <QDir>

namespace zolt::test {
namespace {

QStringList colonnes(const QString& table)
{
    QStringList l;
    for (const auto& r : bdd().rawQuery("PRAGMA table_info(" + table + ")")) l << r.value("name").toString();
    return l;
}

// Reads the rows whatever their status, deleted ones included, in order of insertion. It therefore
// shows what is stored, not what the payment service would offer.
QStringList modes(const QString& idm)
{
    QStringList l;
    for (const auto& r : bdd().rawQuery("SELECT compte FROM compte_tresorerie WHERE idm = ? ORDER BY id", {idm})) l << r.value("compte").toString();
    return l;
}

// Returns a set, so the order in which the system lists the folder does not matter. Names keep
// their capitals: "Logo.PNG" and "logo.png" are different elements.
QSet<QString> fichiersDe(const QString& dossier)
{
    const QStringList l = QDir(dossier).entryList(QDir::Files);
    return QSet<QString>(l.begin(), l.end());
}

class Entretien : public TableauTest {};

TEST_F(Entretien, UneVieilleBaseRecoitSesColonnesEtUnSecondDemarrageNeChangeRien)
{
    // A database from before the unit columns and the user rights.
    bdd().execute("DROP TABLE produits");
    bdd().execute("CREATE TABLE produits (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, barcode TEXT, idm TEXT, id_suc TEXT, status TEXT)");
    bdd().execute("DROP TABLE login");
    bdd().execute("CREATE TABLE login (id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT, role TEXT)");
    bdd().execute("DROP TABLE journaliers");
    bdd().execute("CREATE TABLE journaliers (id INTEGER PRIMARY KEY AUTOINCREMENT, montant REAL, devise TEXT, idm TEXT, id_suc TEXT,"
                  " date_operation TEXT, status TEXT)");
    // This row exists before the repair and has no payment mode or collector, so it shows that old
    // rows are completed and not only new ones.
    bdd().execute("INSERT INTO journaliers (montant, devise, idm) VALUES (10, 'USD', 'M1')");
    // A column cached before the repair must not hide the new one from later inserts.
    bdd().insert("produits", {{"produit", "Riz"}, {"unite_base", "KG"}});
    // The second round runs on tables that already have the columns, where adding one again would
    // be an error in SQLite. The repair has to notice them and leave them alone.
    for (int demarrage = 0; demarrage < 2; ++demarrage) {
        entretien::reparerColonnes(bdd(), &prefs());
        for (const char* c : {"unite_base", "unite_gros", "qte_par_gros"}) EXPECT_TRUE(colonnes("produits").contains(c)) << c;
        for (const char* c : {"voir_vente_jour", "ajouter_stock", "ajouter_produit", "acces_caisse", "faire_vente", "ec_voir_tous_membres",
                              "ec_supprimer_operation"})
            EXPECT_TRUE(colonnes("login").contains(c)) << c;
        for (const char* c : {"type_entree", "numero_lot"}) EXPECT_TRUE(colonnes("entre_sorties").contains(c)) << c;
        for (const char* c : {"unite_vente", "pv_gros"}) EXPECT_TRUE(colonnes("ventes").contains(c)) << c;
    }
    // Plain SQL that names only the address, so the rights read next come from the defaults
    // declared on the columns and not from the application.
    bdd().execute("INSERT INTO login (email) VALUES ('a@b.cd')");
    const auto droits = bdd().rawQuery("SELECT voir_vente_jour, acces_caisse, faire_vente, ec_supprimer_membre FROM login").first();
    // The default here is "no", while the other refused rights use "non". Code that compares this
    // right must know the difference.
    EXPECT_EQ(droits.value("voir_vente_jour").toString(), "no");
    EXPECT_EQ(droits.value("acces_caisse").toString(), "non");
    EXPECT_EQ(droits.value("faire_vente").toString(), "oui");
    EXPECT_EQ(droits.value("ec_supprimer_membre").toString(), "non");
    // The same insert as before the repair, now expected to keep its unit: this shows that the
    // column list in use was refreshed.
    bdd().insert("produits", {{"produit", "Sucre"}, {"unite_base", "KG"}});
    EXPECT_EQ(bdd().rawQuery("SELECT unite_base FROM produits WHERE produit='Sucre'").first().value("unite_base").toString(), "KG");
    // The journal: payment mode, collector and user filled where empty, without marking rows for upload.
    const auto j = bdd().rawQuery("SELECT mode_paiement, iduser, user FROM journaliers").first();
    EXPECT_EQ(j.value("mode_paiement").toString(), "Cash");
    EXPECT_EQ(j.value("iduser").toString(), "kasa@boutique.cd");
    EXPECT_EQ(j.value("user").toString(), "Kasa Mbuyi");
}

TEST_F(Entretien, LeRemplissageDuJournalGardeCeQuiEstDejaLa)
{
    prefs().remove("email");
    // Only the user is empty in this first row, and the second lacks all three values. An empty
    // string counts as missing, but a value already there is not overwritten.
    bdd().insert("journaliers", {{"montant", 5}, {"idm", "M1"}, {"mode_paiement", "MPESA"}, {"iduser", "autre@x.cd"}, {"user", ""}});
    bdd().insert("journaliers", {{"montant", 6}, {"idm", "M1"}, {"mode_paiement", ""}});
    entretien::ajouterColonnesJournalisers(bdd(), "", "Kasa Mbuyi");
    const auto l = bdd().rawQuery("SELECT mode_paiement, iduser, user FROM journaliers ORDER BY id");
    EXPECT_EQ(l[0].value("mode_paiement").toString(), "MPESA");
    EXPECT_EQ(l[0].value("iduser").toString(), "autre@x.cd");
    EXPECT_EQ(l[0].value("user").toString(), "Kasa Mbuyi");
    EXPECT_EQ(l[1].value("mode_paiement").toString(), "Cash");
    // With no address to fill in, the collector stays without a real value. Both an empty string
    // and "no" are accepted as that.
    EXPECT_TRUE(l[1].value("iduser").toString().isEmpty() || l[1].value("iduser").toString() == "no");
}

TEST_F(Entretien, LesModesEtUnitesParDefautNeSontAjoutesQuUneFois)
{
    bdd().insert("compte_tresorerie", {{"compte", "Cash"}, {"idm", "M1"}, {"status", 0}});
    // Status 1 marks a deleted mode. It must still count as present, or each start would bring
    // back a mode the merchant has removed.
    bdd().insert("compte_tresorerie", {{"compte", "MPESA"}, {"idm", "M1"}, {"status", 1}});
    for (int demarrage = 0; demarrage < 2; ++demarrage) {
        entretien::insertDefaultComptes(bdd(), "M1");
        entretien::insertDefaultUnites(bdd(), "M1");
    }
    // The two rows already there keep their place and four are added after them, once, although
    // the insertion ran twice.
    EXPECT_EQ(modes("M1"), QStringList({"Cash", "MPESA", "Carte bancaire", "Orange Money", "Airtel Money", "AfriMoney"}));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM unite_mesure WHERE idm='M1'").first().value("n").toInt(), 2);
    // Without a merchant the rows are seeded with an empty one.
    entretien::insertDefaultComptes(bdd(), "");
    // The rows are counted per merchant: those of "M1" do not stop the six defaults from being
    // added for the empty one.
    EXPECT_EQ(modes("").size(), 6);
}

TEST_F(Entretien, LeLogoTelechargeRemplaceLAncienSeulementSIlEstUneImage)
{
    const QString img = Dossiers::documents() + "/img";
    QDir().mkpath(img);
    // An ASSERT inside a lambda leaves only the lambda, so a failed write is reported but does not
    // stop the test. The content is plain text, enough for a file that is only to be kept or
    // removed.
    auto ecrire = [&](const QString& nom) {
        QFile f(img + "/" + nom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ancien");
    };
    ecrire("logo.jpg");
    ecrire("Logo.PNG");
    Dashboard* d = ouvrir();
    // Not an image: the old logos stay and nothing is written.
    prefs().setString("logo", demo::tableau::adresseFauxLogo(serveur()));
    // The downloaded content has to be recognised as an image before the old files are removed,
    // otherwise a bad address would leave the company without a logo.
    attendre(d->checkAndDownloadLogo());
    EXPECT_EQ(fichiersDe(img), QSet<QString>({"Logo.PNG", "logo.jpg"}));
    // A PNG address written in capitals with a four-letter JPEG ending keeps that ending.
    prefs().setString("logo", demo::tableau::adresseLogo(serveur()) + "?f=LOGO.JPEG");
    attendre(d->checkAndDownloadLogo());
    // Both earlier files are gone, so old logos are matched without regard to capitals or ending,
    // and a single one remains.
    EXPECT_EQ(fichiersDe(img), QSet<QString>({"logo.jpeg"}));
    EXPECT_FALSE(QImage(img + "/logo.jpeg").isNull());
    EXPECT_TRUE(f->aAffiche("Logo mis à jour"));
    prefs().setString("logo", demo::tableau::adresseLogo(serveur()));
    attendre(d->checkAndDownloadLogo());
    EXPECT_EQ(fichiersDe(img), QSet<QString>({"logo.png"}));
    // "no" is no address: nothing changes.
    prefs().setString("logo", "no");
    attendre(d->checkAndDownloadLogo());
    EXPECT_EQ(fichiersDe(img), QSet<QString>({"logo.png"}));
}

class ModesPaiement : public TableauTest {};

TEST_F(ModesPaiement, LocalementLesModesVivantsOuLesDefautsOuCash)
{
    auto& s = PaymentModeService::instance();
    bdd().execute("DELETE FROM compte_tresorerie");
    // An empty table gives the default list, and the call also stores it, as the count of six rows
    // shows further down.
    EXPECT_EQ(attendre(s.getPaymentModes(false)), PaymentModeService::modesParDefaut());
    bdd().execute("UPDATE compte_tresorerie SET status = 1");
    // Rows that are all deleted are not the same as no rows: the answer is "Cash" alone and the
    // defaults are not inserted a second time.
    EXPECT_EQ(attendre(s.getPaymentModes(false)), QStringList({"Cash"}));
    EXPECT_EQ(modes("M1").size(), 6);
    // A live row with a blank name must not be offered. Only the named one comes back, and "Cash"
    // is not added to it.
    bdd().insert("compte_tresorerie", {{"compte", ""}, {"idm", "M1"}, {"status", 0}});
    bdd().insert("compte_tresorerie", {{"compte", "Caisse 2"}, {"idm", "M1"}, {"status", 0}});
    EXPECT_EQ(attendre(s.getPaymentModes(false)), QStringList({"Caisse 2"}));
    prefs().remove("idm");
    EXPECT_EQ(attendre(s.getPaymentModes(false)), QStringList({"Cash"}));
}

TEST_F(ModesPaiement, EnLigneLaListeDuServeurOuCash)
{
    auto& s = PaymentModeService::instance();
    auto& db = demo::tableau::base(serveur());
    // This goes into the demo server's own database, not the local one. The ampersand checks that
    // a name arrives unchanged, and the row with status 1 that deleted modes are left out.
    db.execute("INSERT INTO compte_tresorerie (compte, idm, status) VALUES ('Cash', 'M1', 0), ('M-Pesa & Co', 'M1', 0), ('Vieux', 'M1', 1)");
    EXPECT_EQ(attendre(s.getPaymentModes(true)), QStringList({"Cash", "M-Pesa & Co"}));
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/get_payment_modes.php").last().champ("idm"), "M1");
    // Each pair is a forced answer and the list expected from it. A valid body with status 500 is
    // refused, an empty list and an object both give "Cash", and numbers are turned into text: 2.5
    // becomes "2.5".
    const QList<QPair<demo::Reponse, QStringList>> cas = {
        {demo::Reponse::brut("[\"A\"]", "application/json", 500), {"Cash"}},
        {demo::Reponse::brut("[]", "application/json"), {"Cash"}},
        {demo::Reponse::brut("[1, 2.5]", "application/json"), {"1", "2.5"}},
        {demo::Reponse::brut("{\"status\":\"success\"}", "application/json"), {"Cash"}},
    };
    for (const auto& [rep, attendu] : cas) {
        serveur().forcer("/zolt/mob/get_payment_modes.php", rep);
        EXPECT_EQ(attendre(s.getPaymentModes(true)), attendu) << rep.corps.toStdString();
    }
    // A server that does not answer in time gives "Cash" too.
    demo::Reponse lente = demo::Reponse::brut("[\"A\"]", "application/json");
    // The delay in milliseconds has to stay longer than the service is willing to wait. A shorter
    // one would let the valid list ["A"] arrive, and the fallback would not be tested.
    lente.delaiMs = 21000;
    serveur().forcer("/zolt/mob/get_payment_modes.php", lente);
    EXPECT_EQ(attendre(s.getPaymentModes(true)), QStringList({"Cash"}));
}
}
}
