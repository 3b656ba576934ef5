// A count made on the server's pages is the shelf at its moment too. The shop holds « Savon » on the
// demo server and on B, a till that works on its own tables; A works online only and counts on the
// server's inventory pages (the page of products, each count saved, the session closed) while B
// sells and counts. Whatever reaches the server after a count, the server, B and the online page
// show the product as its latest count plus the rows made after it: a sale made before the count
// and received after it is in the count, one made after it is on top, and of two counts the later
// stands.
#include "../stock/boutique_appareils.h"
#include "inventaire/inventaire_service.h"
#include <cctype>
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace inventaire_en_ligne_au_moment {

class CompteEnLigne : public BoutiqueAppareils {
protected:
    const QString bc = QStringLiteral("6100200888");

    // The clock of the shop's day; it only moves forward.
    static void a(int h, int m, int s = 0) { Horloge::fixer(QDateTime(QDate(2026, 12, 15), QTime(h, m, s))); }

    // The server holds « Savon » at `qte`, and B has received it.
    void savon(double qte)
    {
        demo::stockerLignes(serveur(), "produits", idm,
                            {QJsonObject{{"produit", "Savon"}, {"barcode", bc}, {"qte", qte}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                         {"nature", "Produit"}, {"iu", "PR-SAVON-EN-LIGNE"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
        sur("B");
        recevoir();
        ASSERT_EQ(stockDe(bc), std::optional<double>(qte));
    }
    // A, online only: every inventory operation goes to the server's script.
    void surA()
    {
        sur("A");
        prefs().setString("internet_only", "oui");
    }

    // An inventory on the server's pages: the session opened, the product's page loaded (its
    // stock as the page shows it, which the count screen sends with each count).
    struct SessionEnLigne {
        QString code;
        double page = -1;
    };
    SessionEnLigne ouvrirEnLigne()
    {
        surA();
        SessionEnLigne s;
        s.code = attendre(InventaireService().creer(Horloge::maintenant().date().toString("yyyy-MM-dd"), idsuc, ""));
        s.page = stockDeLaPage();
        EXPECT_GE(s.page, 0) << "le produit n'est pas sur la page";
        return s;
    }
    // The stock the online page of products shows, -1 when it lists no such product.
    double stockDeLaPage()
    {
        surA();
        for (const auto& p : attendre(InventaireService().produitsPage(0, "", idsuc)))
            if (StockService::bcStr(p.value("barcode")) == bc) return InventaireService::nombre(p.value("qte"));
        return -1;
    }
    void compterEnLigne(const SessionEnLigne& s, double q)
    {
        surA();
        attendre(InventaireService().sauverLigne(s.code, bc, idsuc, "Savon", q, 2, s.page));
    }
    void cloreEnLigne(const SessionEnLigne& s)
    {
        surA();
        const QVariantMap r = attendre(InventaireService().valider(s.code, idsuc));
        EXPECT_EQ(r.value("nb_produits").toInt(), 1);
    }
    // A count of B on its own tables, validated there (not sent).
    void compterSurB(double q)
    {
        sur("B");
        InventaireService service;
        const QString code = attendre(service.creer(Horloge::maintenant().date().toString("yyyy-MM-dd"), idsuc, ""));
        attendre(service.sauverLigne(code, bc, idsuc, "Savon", q, 2, *stockDe(bc)));
        attendre(service.valider(code, idsuc));
        verifier(bc, q, "B après sa validation");
    }
    void vendreSurB(double q)
    {
        sur("B");
        vendreALaCaisse(bc, q);
    }
    void envoyerB()
    {
        sur("B");
        passe();
    }
    // The day ends: B sends and receives, twice; then the figure of B, of the server and of the
    // online page.
    void partout(double attendu)
    {
        sur("B");
        for (int i = 0; i < 2; ++i) {
            passe();
            recevoir();
        }
        verifier(bc, attendu, "sur B");
        EXPECT_DOUBLE_EQ(figureDuServeur(bc), attendu) << "sur le serveur";
        EXPECT_EQ(lignesDuServeur(bc), 1) << "une ligne du produit sur le serveur";
        EXPECT_DOUBLE_EQ(stockDeLaPage(), attendu) << "sur la page en ligne";
    }
};

// The shelf holds 33 at the start, as the server and B do; each case ends at the shop's figure.
enum class Deroule {
    // B sells 3 at 11:01, not sent; A loads its page (33), counts 30 at 11:05, closes; B sends.
    VenduAvantRecuApres,
    // The same, B sending between A's count and its close.
    VenduAvantRecuEntre,
    // B sells 3 at 11:01; A loads its page (33); B sends; A counts 30 at 11:05 and closes.
    VenduAvantRecuApresLaPage,
    // B sells 3 at 11:05:10; A counts 30 at 11:05:40, the same minute; B sends after the close.
    MemeMinute,
    // B sells 2 at 11:01 (1 more is missing), A counts 30 at 11:05 and closes; B sells 3 at 11:10 and
    // sends both sales.
    VenduApresRecuApres,
    // A loads its page (33); B sells 2 at 11:01 and sends; A counts 30 at 11:05; B sells 3 at 11:08
    // and sends; A closes at 11:10.
    VenduApresRecuEntre,
    // A counts 30 at 11:00 and closes; B, which has not received it, counts 25 at 11:05.
    EnLignepuisB,
    // B counts 25 at 11:00, not sent; A counts 30 at 11:05 and closes; B sends.
    BPuisEnLigneRecuApres,
    // B counts 25 at 11:00; A loads its page (33); B sends; A counts 30 at 11:05 and closes.
    BPuisEnLigneRecuAvantLeCompte,
    // Two sessions on the server's pages: 30 counted at 11:00 in the first, 28 at 11:05 in the
    // second, which closes first; the first closes at 11:10.
    DeuxEnLigneLePlusAncienClosApres,
};

struct Cas {
    const char* nom;
    Deroule deroule;
    double attendu;
};
void PrintTo(const Cas& c, std::ostream* os) { *os << c.nom; }

const Cas cas[] = {
    {"vendu sur B avant le compte, recu apres la cloture", Deroule::VenduAvantRecuApres, 30},
    {"vendu sur B avant le compte, recu entre le compte et la cloture", Deroule::VenduAvantRecuEntre, 30},
    {"vendu sur B avant le compte, recu apres le chargement de la page", Deroule::VenduAvantRecuApresLaPage, 30},
    {"vendu sur B dans la minute du compte, avant lui", Deroule::MemeMinute, 30},
    {"vendu sur B apres le compte, recu apres la cloture", Deroule::VenduApresRecuApres, 27},
    {"vendu sur B apres le compte, recu avant la cloture", Deroule::VenduApresRecuEntre, 27},
    {"compte en ligne puis compte de B", Deroule::EnLignepuisB, 25},
    {"compte de B puis compte en ligne, B envoie apres la cloture", Deroule::BPuisEnLigneRecuApres, 30},
    {"compte de B puis compte en ligne, B envoie avant le compte", Deroule::BPuisEnLigneRecuAvantLeCompte, 30},
    {"deux comptes en ligne, le plus ancien clos apres", Deroule::DeuxEnLigneLePlusAncienClosApres, 28},
};

class UnCompteEnLigne : public CompteEnLigne, public ::testing::WithParamInterface<Cas> {};

TEST_P(UnCompteEnLigne, LeStockEstLeDernierCompteEtCeQuiEstFaitApres)
{
    const Cas& c = GetParam();
    a(10, 0);
    savon(33);
    switch (c.deroule) {
    case Deroule::VenduAvantRecuApres:
    case Deroule::VenduAvantRecuEntre: {
        a(11, 1);
        vendreSurB(3);
        a(11, 4);
        const auto s = ouvrirEnLigne();
        EXPECT_DOUBLE_EQ(s.page, 33);
        a(11, 5);
        compterEnLigne(s, 30);
        if (c.deroule == Deroule::VenduAvantRecuEntre) {
            a(11, 5, 30);
            envoyerB();
            EXPECT_DOUBLE_EQ(figureDuServeur(bc), 30) << "le serveur a reçu la vente";
        }
        a(11, 6);
        cloreEnLigne(s);
        EXPECT_DOUBLE_EQ(figureDuServeur(bc), 30) << "après la clôture";
        break;
    }
    case Deroule::VenduAvantRecuApresLaPage: {
        a(11, 1);
        vendreSurB(3);
        a(11, 2);
        const auto s = ouvrirEnLigne();
        a(11, 3);
        envoyerB();
        a(11, 5);
        compterEnLigne(s, 30);
        a(11, 6);
        cloreEnLigne(s);
        break;
    }
    case Deroule::MemeMinute: {
        a(11, 4);
        const auto s = ouvrirEnLigne();
        a(11, 5, 10);
        vendreSurB(3);
        a(11, 5, 40);
        compterEnLigne(s, 30);
        a(11, 6);
        cloreEnLigne(s);
        break;
    }
    case Deroule::VenduApresRecuApres: {
        a(11, 1);
        vendreSurB(2);
        a(11, 4);
        const auto s = ouvrirEnLigne();
        a(11, 5);
        compterEnLigne(s, 30);
        a(11, 6);
        cloreEnLigne(s);
        a(11, 10);
        vendreSurB(3);
        break;
    }
    case Deroule::VenduApresRecuEntre: {
        a(11, 0);
        const auto s = ouvrirEnLigne();
        a(11, 1);
        vendreSurB(2);
        envoyerB();
        a(11, 5);
        compterEnLigne(s, 30);
        a(11, 8);
        vendreSurB(3);
        envoyerB();
        EXPECT_DOUBLE_EQ(figureDuServeur(bc), 28) << "le serveur a reçu les deux ventes";
        a(11, 10);
        cloreEnLigne(s);
        break;
    }
    case Deroule::EnLignepuisB: {
        a(10, 30);
        const auto s = ouvrirEnLigne();
        a(11, 0);
        compterEnLigne(s, 30);
        a(11, 1);
        cloreEnLigne(s);
        a(11, 5);
        compterSurB(25);
        break;
    }
    case Deroule::BPuisEnLigneRecuApres:
    case Deroule::BPuisEnLigneRecuAvantLeCompte: {
        a(11, 0);
        compterSurB(25);
        a(11, 2);
        const auto s = ouvrirEnLigne();
        if (c.deroule == Deroule::BPuisEnLigneRecuAvantLeCompte) {
            a(11, 3);
            envoyerB();
            EXPECT_DOUBLE_EQ(figureDuServeur(bc), 25) << "le serveur a reçu le compte de B";
        }
        a(11, 5);
        compterEnLigne(s, 30);
        a(11, 6);
        cloreEnLigne(s);
        break;
    }
    case Deroule::DeuxEnLigneLePlusAncienClosApres: {
        a(10, 50);
        const auto premiere = ouvrirEnLigne();
        a(11, 0);
        compterEnLigne(premiere, 30);
        a(11, 4);
        const auto seconde = ouvrirEnLigne();
        a(11, 5);
        compterEnLigne(seconde, 28);
        a(11, 6);
        cloreEnLigne(seconde);
        EXPECT_DOUBLE_EQ(figureDuServeur(bc), 28) << "après la clôture du second";
        a(11, 10);
        cloreEnLigne(premiere);
        break;
    }
    }
    a(12, 0);
    partout(c.attendu);
}

INSTANTIATE_TEST_SUITE_P(EnLigne, UnCompteEnLigne, ::testing::ValuesIn(cas), [](const ::testing::TestParamInfo<Cas>& i) {
    std::string n = i.param.nom;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// A count saved again stands at its last save: the sale B made between the two saves, and sent
// only after the close, is in it.
TEST_F(CompteEnLigne, UnCompteEnregistreDeNouveauEstLeRayonASaDerniereSauvegarde)
{
    a(10, 0);
    savon(33);
    a(11, 0);
    const auto s = ouvrirEnLigne();
    compterEnLigne(s, 33);
    a(11, 2);
    vendreSurB(3);
    a(11, 5);
    compterEnLigne(s, 29);
    a(11, 6);
    cloreEnLigne(s);
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), 29);
    a(12, 0);
    partout(29);
}

// What the server keeps of a closed count follows its effect: a sale made before the count and
// received after the close reworks the count's effect, and the server's history list, the
// catalogue's journal of the product and the inventory's gaps show the reworked one, as the
// online device asks them, not the gap of the close.
struct CasCopie {
    const char* nom;
    double vendu;      // sold on B at 11:01, sent after the close
    double effet;      // the count's effect once the sale is in
    int nbEcarts;      // the inventory's gaps then
};
void PrintTo(const CasCopie& c, std::ostream* os) { *os << c.nom; }

class CopiesDuCompte : public CompteEnLigne, public ::testing::WithParamInterface<CasCopie> {
protected:
    ReponseApi poster(const char* script, const ChampsFormulaire& champs)
    {
        surA();
        return attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/") + QLatin1String(script), champs));
    }
    static QString jour() { return Horloge::maintenant().date().toString(Qt::ISODate); }
    // The server's history list of the day: the quantities of the live count movements of the product.
    QList<double> comptesDeLHistorique()
    {
        const ReponseApi r = poster("api_historique_entree.php",
                                    champsDe("action", "get_list", "idm", idm, "id_suc", idsuc, "startDate", jour(), "endDate", jour()));
        EXPECT_TRUE(r.succes()) << r.message().toStdString();
        QList<double> q;
        for (const auto& v : r.json.value("data").toArray())
            if (v.toObject().value("operation").toString() == "Inventaire" && v.toObject().value("barcode").toString() == bc)
                q << v.toObject().value("qte").toDouble();
        return q;
    }
    // The catalogue's journal of the product for the day: its count movements' quantities, and the
    // figure its opening balance and rows add up to.
    struct Journal {
        QList<double> comptes;
        double fin = 0;
    };
    Journal journalDuCatalogue()
    {
        const ReponseApi r = poster("api_produits.php", champsDe("action", "get_mouvements", "idm", idm, "id_suc", idsuc, "barcode", bc,
                                                                "startDate", jour(), "endDate", jour()));
        EXPECT_TRUE(r.succes()) << r.message().toStdString();
        Journal j;
        j.fin = r.json.value("report").toString().toDouble();
        for (const auto& v : r.json.value("data").toArray()) {
            const QJsonObject o = v.toObject();
            if (o.value("source").toString() == "vente") {
                j.fin -= o.value("qte").toDouble();
            } else if (o.value("operation").toString() == "Inventaire") {
                j.comptes << o.value("qte").toDouble();
                j.fin += o.value("qte").toDouble();
            }
        }
        return j;
    }
    // The inventory session as the online device lists it.
    QVariantMap session(const QString& code)
    {
        surA();
        const auto sessions = attendre(InventaireService().sessions());
        for (const auto& s : sessions)
            if (s.value("code").toString() == code) return s;
        ADD_FAILURE() << "session absente de la liste";
        return {};
    }
};

const CasCopie casCopies[] = {
    {"la vente explique tout l'ecart", 3, 0, 0},
    {"la vente explique une partie de l'ecart", 2, -1, 1},
};

TEST_P(CopiesDuCompte, LHistoriqueLeJournalEtLesEcartsSuiventLEffetDuCompte)
{
    const CasCopie& c = GetParam();
    a(10, 0);
    savon(33);
    a(11, 1);
    vendreSurB(c.vendu);
    a(11, 4);
    const auto s = ouvrirEnLigne();
    a(11, 5);
    compterEnLigne(s, 30);
    a(11, 6);
    cloreEnLigne(s);
    // At the close the server knows nothing of the sale: the count moved the shelf by 3.
    EXPECT_EQ(comptesDeLHistorique(), QList<double>{-3}) << "à la clôture";
    EXPECT_EQ(session(s.code).value("nb_ecarts").toInt(), 1) << "à la clôture";
    EXPECT_DOUBLE_EQ(session(s.code).value("valeur_ecart").toDouble(), -6) << "à la clôture";

    a(11, 10);
    envoyerB();
    ASSERT_DOUBLE_EQ(figureDuServeur(bc), 30) << "la vente est dans le compte";
    EXPECT_EQ(comptesDeLHistorique(), QList<double>{c.effet}) << "l'historique garde l'écart de la clôture";
    const Journal j = journalDuCatalogue();
    EXPECT_EQ(j.comptes, QList<double>{c.effet}) << "le journal du produit garde l'écart de la clôture";
    EXPECT_DOUBLE_EQ(j.fin, 30) << "le journal du produit n'aboutit pas au stock";
    const QVariantMap inv = session(s.code);
    EXPECT_EQ(inv.value("nb_ecarts").toInt(), c.nbEcarts) << "les écarts de l'inventaire";
    EXPECT_DOUBLE_EQ(inv.value("valeur_ecart").toDouble(), c.effet * 2) << "la valeur des écarts de l'inventaire";
    EXPECT_EQ(inv.value("nb_produits").toInt(), 1);

    a(12, 0);
    partout(30);
    EXPECT_EQ(comptesDeLHistorique(), QList<double>{c.effet}) << "à la fin du jour";
    EXPECT_EQ(session(s.code).value("nb_ecarts").toInt(), c.nbEcarts) << "à la fin du jour";
}

INSTANTIATE_TEST_SUITE_P(EnLigne, CopiesDuCompte, ::testing::ValuesIn(casCopies), [](const ::testing::TestParamInfo<CasCopie>& i) {
    std::string n = i.param.nom;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});
}
