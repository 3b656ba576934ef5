#pragma once
// A shop's devices of one branch (A, B, a third C that signs in later) and the demo server, each
// device with its own folders: the roads a clerk takes, as the tests' support calls them, and the
// readings of a product's stock on the current device and on the server.
#include "appareils_de_test.h"
#include "historique/suppression_vente.h"
#include "inventaire/inventaire_service.h"
#include "outils_stock_tests.h"
#include "pilotage_ecrans.h"
#include "produits/ajoutproduit.h"
#include "produits/modifier_produit.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/dashboard_import_service.h"
#include "services/journal_pull_service.h"
#include "services/schema/totaux_liste.h"
#include "services/stock_reconciliation_service.h"
#include "services/stock_service.h"
#include <memory>

namespace zolt::test {

class BoutiqueAppareils : public AvecStock {
protected:
    std::unique_ptr<AppareilsDeTest> appareils;

    void SetUp() override
    {
        AvecStock::SetUp();
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }
    // The product of code `ancien` opened in its edit form on this device, the barcode typed anew
    // and saved; true once the form went back to the products' list, and `messages` what the
    // window showed then.
    bool changerCodeAuFormulaire(const QString& ancien, const QString& nouveau, QStringList* messages = nullptr)
    {
        const QVariantMap p = bdd().db().query("SELECT * FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {idm, idsuc, ancien}).value(0);
        if (p.isEmpty()) return false;
        Fenetre f(1366, 800);
        auto* e = new ModifierProduitScreen(p);
        f.nav->push(e);
        if (!attendreQue([e] { return e->charge(); })) return false;
        saisir(e, "barcode", nouveau);
        QPointer<ModifierProduitScreen> garde(e);
        cliquer(e, "modifier");
        if (!attendreQue([&] { return !garde || !garde->enregistrement(); })) return false;
        const bool revenu = attendreQue([&] { return f.route() == "ProduitsScreen"; });
        if (messages) *messages = f.messages();
        return revenu;
    }
    // The device `nom`, signed in as the merchant's administrator; each device's user has an id of
    // its own, which its row keys begin with.
    void sur(const QString& nom)
    {
        if (appareils->courant() == nom) return;
        const QDateTime instant = Horloge::maintenant();
        const bool nouveau = appareils->passerA(nom);
        ouvrirBase();
        if (nouveau) {
            auto& p = prefs();
            for (const auto& [cle, valeur] : {std::pair{"email", "kasa@boutique.cd"}, std::pair{"nomsuccursale", "Principale"},
                                              std::pair{"secteur", "VENTE EN GROS ET DETAIL"}, std::pair{"role", "Admin"},
                                              std::pair{"internet_only", "non"}, std::pair{"nom", "Kasa Mbuyi"}, std::pair{"devise", "USD"}})
                p.setString(QString::fromLatin1(cle), QString::fromLatin1(valeur));
            p.setString("idm", idm);
            p.setString("idsuc", idsuc);
            p.setString("id", nom == QLatin1String("A") ? "7" : nom == QLatin1String("B") ? "8" : "9");
        }
        // The background upload runs when a case asks for a pass, never by itself meanwhile.
        AutoSyncService::instance().setDelaiEnvoi(600000);
        Horloge::fixer(instant);
    }
    std::optional<double> stockDe(const QString& bc)
    {
        const Lignes l = bdd().db().query("SELECT qte FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {idm, idsuc, bc});
        if (l.isEmpty()) return std::nullopt;
        return l.first().value("qte").toDouble();
    }
    // The server's live rows of the product of that code.
    QList<QJsonObject> produitsDuServeur(const QString& bc)
    {
        QList<QJsonObject> r;
        const auto stockees = demo::lignesStockees(serveur(), "produits", idm);
        for (const auto& l : stockees)
            if (StockService::bcStr(l.value("barcode").toVariant()) == bc && l.value("status").toVariant().toString() != QLatin1String("1")) r << l;
        return r;
    }
    // The server's own figure of the product it holds under the code, -1 when it holds none.
    double figureDuServeur(const QString& bc)
    {
        const auto l = produitsDuServeur(bc);
        return l.isEmpty() ? -1 : l.first().value("qte").toVariant().toDouble();
    }
    // A product typed in the add-product form of this device and saved, as a clerk makes it: its
    // opening stock is written as the form writes it. The form's category is one of this device.
    void produitAuFormulaire(const QString& nom, const QString& bc, double q)
    {
        if (bdd().db().scalaire("SELECT COUNT(*) FROM categories WHERE categorie = 'Savons' AND idm = ?", {idm}).toInt() == 0)
            bdd().insert("categories", {{"categorie", "Savons"}, {"id_enligne", "CAT-SAVONS"}, {"idm", idm}, {"status", "0"}, {"iu", "CAT-SAVONS"}});
        Fenetre f(1366, 800);
        auto* e = new AjouterProduitScreen;
        f.nav->push(e);
        ASSERT_TRUE(attendreQue([e] { return e->demarre(); }));
        saisir(e, "nom", nom);
        saisir(e, "coutRevient", "2");
        saisir(e, "prixVente", "3");
        choisir(e, "nature", "Produit");
        saisir(e, "quantite", QString::number(q));
        saisir(e, "barcode", bc);
        choisir(e, "categorie", "Savons");
        cliquer(e, "enregistrer");
        EXPECT_TRUE(attendreQue([e] { return !e->enregistrement(); }));
        EXPECT_TRUE(f.aAffiche("✅ Produit ajouté avec succès !")) << f.messages().join(" | ").toStdString();
    }
    int lignesDuServeur(const QString& bc) { return int(produitsDuServeur(bc).size()); }
    QString ecartsDesTotaux()
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(bdd().db())) r << QStringLiteral("%1 [%2] : %3 tenu, %4 compté").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(QStringLiteral(" | "));
    }
    void recevoir()
    {
        for (int i = 0; i < 50; ++i) {
            attendre(JournalPullService::instance().pullDelta(true));
            if (!JournalPullService::instance().dernierResume().contains(QStringLiteral("· 8 pages"))) return;
        }
        ADD_FAILURE() << "la réception ne finit pas";
    }
    void passe() { attendre(AutoSyncService::instance().syncNow(true, true)); }
    bool importer() { return attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, prefs().texte("secteur"))); }
    // A sale line of the product, found by its quantity, deleted here as the sales history does.
    void supprimerVente(const QString& bc, double q)
    {
        const QVariant id = bdd().db().scalaire("SELECT id FROM ventes WHERE barcode = ? AND qte = ? AND CAST(status AS TEXT) = '0' ORDER BY id LIMIT 1",
                                                {bc, q});
        ASSERT_TRUE(id.isValid() && !id.isNull()) << "aucune vente de " << q;
        SuppressionVente::supprimerLocale(bdd(), id.toLongLong(), idm, idsuc, QStringLiteral("Kasa Mbuyi"));
    }
    // The product's figure and its journal, as the screens and the engine read them.
    void verifier(const QString& bc, double attendu, const std::string& moment)
    {
        SCOPED_TRACE(moment);
        EXPECT_EQ(stockDe(bc), std::optional<double>(attendu));
        EXPECT_DOUBLE_EQ(StockService::sommeJournal(bdd().db(), bc, idsuc, idm, false), attendu);
        EXPECT_EQ(ecartsDesTotaux(), QString());
    }

    // The clock of the shop's day, at a moment of it; it only moves forward.
    static void a(int h, int m, int s = 0) { Horloge::fixer(QDateTime(QDate(2026, 12, 15), QTime(h, m, s))); }
    // The server holds « Savon » of code `bc` and key `iu` at `qte`, and A and B have received it.
    void savonSurLesDeux(const QString& bc, const QString& iu, double qte)
    {
        demo::stockerLignes(serveur(), "produits", idm,
                            {QJsonObject{{"produit", "Savon"}, {"barcode", bc}, {"qte", qte}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                         {"nature", "Produit"}, {"iu", iu}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
        for (const char* d : {"A", "B"}) {
            sur(QString::fromLatin1(d));
            recevoir();
            ASSERT_EQ(stockDe(bc), std::optional<double>(qte)) << d;
        }
    }
    // The day ends: each device sends and receives (A, B, then A again, so that each holds the
    // other's rows); then the figure of the product of code `bc` on A, on B and on the server.
    void partout(const QString& bc, double attendu)
    {
        for (const char* d : {"A", "B", "A"}) {
            sur(QString::fromLatin1(d));
            passe();
            recevoir();
        }
        for (const char* d : {"A", "B"}) {
            sur(QString::fromLatin1(d));
            verifier(bc, attendu, std::string("sur ") + d);
        }
        EXPECT_DOUBLE_EQ(figureDuServeur(bc), attendu) << "sur le serveur";
    }
};

// The same shop counting one product (`bc`) on the device signed in.
class CompteDUnProduit : public BoutiqueAppareils {
protected:
    explicit CompteDUnProduit(QString code) : bc(std::move(code)) {}
    const QString bc;
    InventaireService service;
    QString session;

    // The count's line saved on this device against the stock its journal holds (`montre`).
    void sauver(double compte, double montre)
    {
        session = attendre(service.creer(Horloge::maintenant().date().toString("yyyy-MM-dd"), idsuc, QString()));
        const QHash<QString, double> stocks = attendre(service.poserReports(Lignes{QVariantMap{{"barcode", bc}}}, idsuc));
        ASSERT_DOUBLE_EQ(stocks.value(bc, -1), montre) << "le stock que montre la page de comptage";
        attendre(service.sauverLigne(session, bc, idsuc, "Savon", compte, 2.0, stocks.value(bc)));
    }
    void valider()
    {
        const QVariantMap r = attendre(service.valider(session, idsuc));
        ASSERT_EQ(r.value("nb_ecarts").toInt(), 1);
    }
};
}
