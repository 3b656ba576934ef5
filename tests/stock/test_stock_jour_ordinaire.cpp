// A shop's stock on an ordinary day: a product comes from the server (its figure without the
// opening stock its sender holds) or holds its stock in its cache alone (an older product, the
// local network's product route), then the day's entries, sales, receptions and inventories go
// through the roads a user takes (the movement dialog, the till, the journal's download from the
// demo server, the inventory's count), and the program starts again as it does every morning: the
// stock shown is the right one all along, it is its journal's, and neither the start's repair, nor
// the reconciliation, nor another download changes it.
#include "inventaire/inventaire_service.h"
#include "outils_stock_tests.h"
#include "saisie_mouvement.h"
#include "scripts_sync.h"
#include "services/ecriture_en_fond.h"
#include "services/journal_pull_service.h"
#include "services/schema/totaux_liste.h"
#include "services/stock_reconciliation_service.h"
#include "ventes/caisse_service.h"
#include <QJsonObject>
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace {

// What a product's day is made of.
struct Etape {
    enum Sorte {
        Entree,       // typed in the movement dialog
        Vente,        // sold at the till
        EntreeRecue,  // made on another device, and received
        VentesRecues, // two sale lines of `qte` made on another device, received in one page
        Inventaire,   // counted at this figure on the inventory's count page, then validated
    };
    Sorte sorte;
    double qte;
};

// A movement of the product the server already holds when the product is received, dated
// `jour`; `pageSuivante`: served in a later page of the journal than the product's row.
struct EntreeServeur {
    double qte;
    const char* jour;
    bool pageSuivante = false;
};

struct Cas {
    const char* nom;
    bool recu;                       // received from the server, else a cached stock alone
    double stockDepart;              // the server's figure, or the cache
    QList<EntreeServeur> serveur;    // the server's movements of it, received with it
    QList<Etape> jour;
    double attendu;
};
void PrintTo(const Cas& c, std::ostream* os) { *os << c.nom; }

const Cas cas[] = {
    {"recu, entree de 20", true, 12, {}, {{Etape::Entree, 20}}, 32},
    {"recu, vente de 3 puis entree de 20", true, 12, {}, {{Etape::Vente, 3}, {Etape::Entree, 20}}, 29},
    {"recu, entree de 20 d'un autre appareil", true, 12, {}, {{Etape::EntreeRecue, 20}}, 32},
    {"cache, entree de 20", false, 12, {}, {{Etape::Entree, 20}}, 32},
    {"cache, vente de 3 puis entree de 20", false, 12, {}, {{Etape::Vente, 3}, {Etape::Entree, 20}}, 29},
    {"cache, entree de 20 d'un autre appareil", false, 12, {}, {{Etape::EntreeRecue, 20}}, 32},
    {"stock de 2, vente de 5 puis livraison de 10", false, 2, {}, {{Etape::Vente, 5}, {Etape::Entree, 10}}, 7},
    {"recu, compte a 40 a l'inventaire", true, 12, {}, {{Etape::Inventaire, 40}}, 40},
    {"recu avec son entree de 5 du mois dernier", true, 12, {{5, "2026-11-15"}}, {}, 12},
    {"recu, son entree de 12 d'il y a trois jours dans une page suivante", true, 12, {{12, "2026-12-12", true}}, {}, 12},
    {"recu, son entree de 12 dans une page suivante, puis une vente", true, 12, {{12, "2026-12-12", true}}, {{Etape::Vente, 3}}, 9},
    {"entree de 12 puis deux ventes d'un autre appareil", false, 0, {}, {{Etape::Entree, 12}, {Etape::VentesRecues, 1}}, 10},
    {"cache, deux ventes d'un autre appareil", false, 12, {}, {{Etape::VentesRecues, 1}}, 10},
    {"recu, deux ventes d'un autre appareil", true, 12, {}, {{Etape::VentesRecues, 2}}, 8},
};

class StockJourOrdinaire : public AvecStock, public ::testing::WithParamInterface<Cas> {
protected:
    const QString bc = QStringLiteral("6100200300");

    QJsonObject ligneServeur(const QVariantMap& v)
    {
        QJsonObject o = QJsonObject::fromVariantMap(v);
        o.insert(QStringLiteral("idm"), idm);
        o.insert(QStringLiteral("id_suc"), idsuc);
        return o;
    }
    QJsonObject entreeServeur(const QString& code, double q, const QString& jour, const QString& iu)
    {
        return ligneServeur({{"produit", "Savon " + code}, {"barcode", code}, {"qte", q}, {"operation", "Entree"}, {"status", "0"},
                             {"iu", iu}, {"num", iu}, {"date_operation", jour}, {"pa", 2}, {"pv", 3}, {"etat", "no"}});
    }
    QJsonObject venteServeur(double q, const QString& iu)
    {
        return ligneServeur({{"produit", "Savon"}, {"barcode", bc}, {"qte", q}, {"pv", 3}, {"tot_pv", 3 * q}, {"nature", "Produit"},
                             {"status", "0"}, {"iu", iu}, {"facture", "F-" + iu}, {"date_operation", "2026-12-15"}, {"etat", "no"}});
    }
    // The background download, called again while a call ends on its page limit.
    void recevoir()
    {
        for (int i = 0; i < 50; ++i) {
            attendre(JournalPullService::instance().pullDelta(true));
            if (!JournalPullService::instance().dernierResume().contains(QStringLiteral("· 8 pages"))) return;
        }
        ADD_FAILURE() << "la réception ne finit pas";
    }
    std::optional<double> stock()
    {
        const Lignes l = bdd().db().query("SELECT qte FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {idm, idsuc, bc});
        if (l.isEmpty()) return std::nullopt;
        return l.first().value("qte").toDouble();
    }
    double journal() { return StockService::sommeJournal(bdd().db(), bc, idsuc, idm, false); }
    QString ecartsDesTotaux()
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(bdd().db())) r << QStringLiteral("%1 [%2] : %3 tenu, %4 compté").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(QStringLiteral(" | "));
    }
    // The product's figure and its journal, as the screens and the engine read them.
    void verifier(double attendu, const char* moment)
    {
        SCOPED_TRACE(moment);
        EXPECT_EQ(stock(), std::optional<double>(attendu));
        EXPECT_DOUBLE_EQ(journal(), attendu);
        EXPECT_EQ(ecartsDesTotaux(), QString());
    }

    // The program starts again on the same folders and repairs the stock as its synchronisation
    // does at every start, in a worker committing in short batches.
    void demarrer()
    {
        redemarrer();
        const QString m = idm, s = idsuc;
        const auto bilan = attendre(ecrireEnFond(DatabaseService::instance().chemin(), [m, s](Transaction& t, const RapportEcriture&) {
            return StockService::autoGuerison(t.db(), m, s, [&t] { t.pointDeLot(); });
        }));
        EXPECT_TRUE(bilan.execute);
    }


    void compter(double compte)
    {
        InventaireService s;
        const QString code = attendre(s.creer("2026-12-15", idsuc, QString()));
        // The count page opened: its products' stock anchored in the journal.
        const QHash<QString, double> stocks = attendre(s.poserReports(Lignes{QVariantMap{{"barcode", bc}}}, idsuc));
        const double theorique = stocks.value(bc);
        attendre(s.sauverLigne(code, bc, idsuc, "Savon", compte, 2.0, theorique));
        const QVariantMap r = attendre(s.valider(code, idsuc));
        EXPECT_EQ(r.value("nb_ecarts").toInt(), 1);
    }
};

TEST_P(StockJourOrdinaire, LeStockEstJusteAvantEtApresLeDemarrageEtUneReception)
{
    const Cas& c = GetParam();
    int cles = 0;
    const auto cle = [&cles] { return QStringLiteral("SRV%1").arg(++cles); };
    if (c.recu) {
        // The product row first, then its movements: those served in a later page come after three
        // movements of other products, the journal's pages holding one movement each.
        // The server keeps the product's figure by the movements it stores: the product stands at
        // the starting figure once its later movements are in.
        QList<QJsonObject> avant, apres;
        double plusTard = 0;
        for (const EntreeServeur& e : c.serveur) {
            (e.pageSuivante ? apres : avant) << entreeServeur(bc, e.qte, QString::fromLatin1(e.jour), cle());
            if (e.pageSuivante) plusTard += e.qte;
        }
        demo::stockerLignes(serveur(), "entre_sorties", idm, avant);
        demo::stockerLignes(serveur(), "produits", idm,
                            {ligneServeur({{"produit", "Savon"}, {"barcode", bc}, {"qte", c.stockDepart - plusTard}, {"pa", 2}, {"pv", 3},
                                           {"status", "0"}, {"nature", "Produit"}, {"iu", "PR-SAVON"}, {"devise", "USD"}})});
        if (!apres.isEmpty()) {
            demo::definirTaillePage(serveur(), 1);
            for (int i = 0; i < 3; ++i)
                demo::stockerLignes(serveur(), "entre_sorties", idm, {entreeServeur(QStringLiteral("AUTRE%1").arg(i), 1, "2026-12-14", cle())});
            demo::stockerLignes(serveur(), "entre_sorties", idm, apres);
        }
        recevoir();
        // Right at once, whatever page brought what.
        verifier(c.stockDepart, "reçu");
    } else {
        produit("Savon", bc, c.stockDepart);
    }

    SaisieMouvement saisie;
    for (const Etape& e : c.jour) {
        switch (e.sorte) {
        case Etape::Entree:
            EXPECT_EQ(saisie.enregistrer(bc, "Entree", QString::number(e.qte)), "✅ Quantité ajoutée avec succès !");
            break;
        case Etape::Vente:
            vendreALaCaisse(bc, e.qte);
            break;
        case Etape::EntreeRecue:
            demo::stockerLignes(serveur(), "entre_sorties", idm, {entreeServeur(bc, e.qte, "2026-12-15", cle())});
            recevoir();
            break;
        case Etape::VentesRecues:
            demo::definirTaillePage(serveur(), 500);
            demo::stockerLignes(serveur(), "ventes", idm,
                                {venteServeur(e.qte, cle()), venteServeur(e.qte, cle())});
            recevoir();
            break;
        case Etape::Inventaire:
            compter(e.qte);
            break;
        }
    }
    saisie.fermer();
    verifier(c.attendu, "le jour même");

    demarrer();
    verifier(c.attendu, "après le démarrage");
    // The next morning's start too.
    Horloge::fixer(Horloge::maintenant().addDays(1));
    demarrer();
    verifier(c.attendu, "le lendemain");

    // The reconciliation completes the journal and recomputes the branch before it compares (a
    // product the server does not hold makes it stop there).
    EXPECT_EQ(attendre(StockReconciliationService::reconcilier()), c.recu);
    verifier(c.attendu, "après la réconciliation");

    recevoir();
    verifier(c.attendu, "après une réception");
}

INSTANTIATE_TEST_SUITE_P(Journee, StockJourOrdinaire, ::testing::ValuesIn(cas),
                         [](const ::testing::TestParamInfo<Cas>& i) { return std::to_string(i.index); });
}
