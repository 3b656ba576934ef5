// The demo server keeps one product per code: the rows the devices download and the products its
// own scripts list are the same rows, at the same figure, whichever road wrote them.
#include "../stock/outils_stock_tests.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include "services/stock_service.h"
#include <QJsonArray>
#include <ostream>

namespace zolt::test {
namespace {

QString json(const QJsonValue& v)
{
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

class ServeurUnProduit : public AvecStock {
public:
    using AvecMarchand::idm;
    using AvecMarchand::idsuc;
    const QString bc = QStringLiteral("6100200300");

    ReponseApi poster(const QString& script, const ChampsFormulaire& champs) { return attendre(ApiHttp::instance().post(script, champs)); }
    // The server holds the product under its key at 12.
    void produitDuServeur(const QString& suc = {})
    {
        demo::stockerLignes(serveur(), "produits", idm,
                            {QJsonObject{{"produit", "Savon"}, {"barcode", bc}, {"qte", 12}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                         {"nature", "Produit"}, {"iu", "PR-SAVON"}, {"devise", "USD"}, {"idm", idm},
                                         {"id_suc", suc.isEmpty() ? idsuc : suc}}});
    }
    // The live product rows the devices download for the code in the branch.
    QList<QJsonObject> telecharges(const QString& suc = {})
    {
        QList<QJsonObject> r;
        for (const auto& o : demo::lignesDeSuccursale(serveur(), "produits", idm, suc.isEmpty() ? idsuc : suc))
            if (StockService::bcStr(o.value("barcode").toVariant()) == bc && o.value("status").toVariant().toString() != QLatin1String("1")) r << o;
        return r;
    }
    // The live products the server's own scripts list for the code in the branch.
    Lignes listes(const QString& suc = {})
    {
        return demo::stock::base(serveur()).query("SELECT iu, qte, produit FROM srv_produits WHERE idm = ? AND id_suc = ? AND barcode = ? "
                                                  "AND status = '0' ORDER BY id",
                                                  {idm, suc.isEmpty() ? idsuc : suc, bc});
    }
    // One product of the code in the branch, at that figure, in both readings.
    void unSeul(double figure, const QString& suc = {}, const QString& cle = {})
    {
        const auto t = telecharges(suc);
        ASSERT_EQ(t.size(), 1) << "rows downloaded";
        EXPECT_DOUBLE_EQ(t.first().value("qte").toVariant().toDouble(), figure);
        const Lignes l = listes(suc);
        ASSERT_EQ(l.size(), 1) << "rows the scripts list";
        EXPECT_DOUBLE_EQ(l.first().value("qte").toDouble(), figure);
        EXPECT_EQ(l.first().value("iu").toString(), t.first().value("iu").toString());
        EXPECT_DOUBLE_EQ(demo::stock::produit(serveur(), idm, suc.isEmpty() ? idsuc : suc, bc).value("qte").toDouble(), figure);
        if (!cle.isEmpty()) EXPECT_EQ(t.first().value("iu").toString(), cle);
    }
};

struct CasEnvoi {
    const char* nom;
    QJsonValue cle;   // the key the sender holds for the product
    double qte;       // the quantity cached on the sender
};
void PrintTo(const CasEnvoi& c, std::ostream* os) { *os << c.nom; }

const CasEnvoi envois[] = {
    {"sous la clé d'un autre appareil", "DEV-B-41", 40},
    {"sans clé", QJsonValue(), 40},
    {"sous la clé du serveur, une autre quantité", "PR-SAVON", 3},
    {"sous la clé du serveur, la même quantité", "PR-SAVON", 12},
};

class ServeurUnProduitParEnvoi : public ServeurUnProduit, public ::testing::WithParamInterface<CasEnvoi> {};

// The history's upload of a product the server holds: the same product, its key and its figure kept,
// its sheet taken; every reader sees one row at the server's figure.
TEST_P(ServeurUnProduitParEnvoi, AProductSentAgainUpdatesTheServersProduct)
{
    produitDuServeur();
    QJsonObject p{{"id", 5}, {"produit", "Savon de Marseille"}, {"barcode", bc}, {"qte", GetParam().qte}, {"pa", 2}, {"pv", 4},
                  {"status", "0"}, {"nature", "Produit"}, {"idm", idm}, {"id_suc", idsuc}, {"etat", "no"}};
    if (!GetParam().cle.isNull()) p.insert("iu", GetParam().cle);
    for (int fois = 0; fois < 2; ++fois) {
        const ReponseApi r = poster("/zolt/mob/sync_produits.php", champsDe("produits", json(QJsonArray{p}), "idm", idm, "idsuc", idsuc,
                                                                             "vendre_sans_stock", ""));
        ASSERT_TRUE(r.succes()) << r.corps.toStdString();
        SCOPED_TRACE(fois);
        unSeul(12, {}, "PR-SAVON");
        EXPECT_EQ(telecharges().first().value("produit").toString(), "Savon de Marseille");
        EXPECT_EQ(listes().first().value("produit").toString(), "Savon de Marseille");
    }
}

INSTANTIATE_TEST_SUITE_P(Envois, ServeurUnProduitParEnvoi, ::testing::ValuesIn(envois));

// A product the server does not hold yet, sent by the history: the devices download it, and the
// server's scripts list it, at the quantity it came with.
TEST_F(ServeurUnProduit, AProductNewToTheServerIsDownloadedAndListed)
{
    const QJsonObject p{{"produit", "Savon"}, {"barcode", bc}, {"qte", 9}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                        {"nature", "Produit"}, {"iu", "DEV-A-1"}, {"idm", idm}, {"id_suc", idsuc}};
    ASSERT_TRUE(poster("/zolt/mob/sync_produits.php", champsDe("produits", json(QJsonArray{p}), "idm", idm, "idsuc", idsuc)).succes());
    unSeul(9, {}, "DEV-A-1");
}

// The roads of the server's own scripts that make or move a product: what they do is in the rows
// the devices download, at the figure the scripts read.
struct CasRoute {
    const char* nom;
    std::function<void(ServeurUnProduit&)> faire;
    double figure;
    QString succursale;   // where the product is read, the test's branch when empty
};
void PrintTo(const CasRoute& c, std::ostream* os) { *os << c.nom; }

class ServeurUnProduitParRoute : public ServeurUnProduit, public ::testing::WithParamInterface<CasRoute> {
public:
    void inventaire(double compte)
    {
        const QString code = "INV-" + bc;
        ASSERT_TRUE(poster("/zolt/mob/api_inventaire.php", champsDe("action", "create", "idm", idm, "id_suc", idsuc, "code", code, "user", "Kasa")).succes());
        const QJsonArray lignes{QJsonObject{{"barcode", bc}, {"produit", "Savon"}, {"stock_theorique", 12}, {"stock_compte", compte}, {"pa", 2}}};
        ASSERT_TRUE(poster("/zolt/mob/api_inventaire.php", champsDe("action", "save_counts", "idm", idm, "id_suc", idsuc, "code", code, "data", json(lignes))).succes());
        ASSERT_TRUE(poster("/zolt/mob/api_inventaire.php", champsDe("action", "close", "idm", idm, "id_suc", idsuc, "code", code, "user", "Kasa")).succes());
    }
    void operation(const QString& action, const QJsonObject& data)
    {
        const ReponseApi r = poster("/zolt/mob/api_entrees.php", champsDe("action", action, "idm", idm, "id_suc", idsuc, "data", json(data)));
        ASSERT_TRUE(r.succes()) << r.corps.toStdString();
    }
};

const CasRoute routesDuServeur[] = {
    {"inventaire validé sur le serveur", [](ServeurUnProduit& t) { static_cast<ServeurUnProduitParRoute&>(t).inventaire(9); }, 9, {}},
    {"inventaire validé deux fois",
     [](ServeurUnProduit& t) {
         auto& u = static_cast<ServeurUnProduitParRoute&>(t);
         u.inventaire(15);
         u.poster("/zolt/mob/api_inventaire.php", champsDe("action", "close", "idm", u.idm, "id_suc", u.idsuc, "code", "INV-" + u.bc, "user", "Kasa"));
     },
     15, {}},
    {"entrée des opérations de stock",
     [](ServeurUnProduit& t) {
         static_cast<ServeurUnProduitParRoute&>(t).operation(
             "insert_operation", QJsonObject{{"idm", t.idm}, {"id_suc", t.idsuc}, {"barcode", t.bc}, {"operation", "Entree"}, {"qte", 5},
                                             {"pa", 2}, {"pv", 3}, {"iu", "OP-1"}, {"num", "OP-1"}, {"date_operation", "2026-12-15"}});
     },
     17, {}},
    {"transfert, succursale de départ",
     [](ServeurUnProduit& t) {
         static_cast<ServeurUnProduitParRoute&>(t).operation(
             "insert_transfert", QJsonObject{{"idm", t.idm}, {"id_suc_prov", t.idsuc}, {"id_suc_dest", "S9"}, {"barcode", t.bc}, {"qte", 5},
                                             {"iu", "TR-1"}, {"num", "TR-1"}, {"date_operation", "2026-12-15"}});
     },
     7, {}},
    {"transfert, succursale d'arrivée",
     [](ServeurUnProduit& t) {
         static_cast<ServeurUnProduitParRoute&>(t).operation(
             "insert_transfert", QJsonObject{{"idm", t.idm}, {"id_suc_prov", t.idsuc}, {"id_suc_dest", "S9"}, {"barcode", t.bc}, {"qte", 5},
                                             {"iu", "TR-1"}, {"num", "TR-1"}, {"date_operation", "2026-12-15"}});
     },
     5, "S9"},
};

TEST_P(ServeurUnProduitParRoute, WhatTheServersScriptsDoIsDownloaded)
{
    produitDuServeur();
    GetParam().faire(*this);
    unSeul(GetParam().figure, GetParam().succursale);
}

INSTANTIATE_TEST_SUITE_P(Routes, ServeurUnProduitParRoute, ::testing::ValuesIn(routesDuServeur));

// A product made by the server's form, with its entry: downloaded, at the entry's quantity, under
// the id the form answered; deleted by the catalogue, the devices download its deletion.
TEST_F(ServeurUnProduit, TheFormsProductAndItsDeletionAreDownloaded)
{
    const QJsonObject fiche{{"produit", "Savon"}, {"barcode", bc}, {"pa", 2}, {"pv", 3}, {"status", "0"}, {"nature", "Produit"},
                            {"iu", "FORM-1"}, {"idm", idm}, {"id_suc", idsuc}, {"qte", 30}};
    const QJsonObject entree{{"qte", 8}, {"pa", 2}, {"pv", 3}, {"iu", "FORM-E1"}, {"num", "FORM-E1"}, {"date_operation", "2026-12-15"}};
    const ReponseApi r = poster("/zolt/mob/api_ajout_produit.php",
                                champsDe("action", "add_product", "idm", idm, "id_suc", idsuc, "data", json(fiche), "mouvement", json(entree)));
    ASSERT_TRUE(r.succes()) << r.corps.toStdString();
    unSeul(8, {}, "FORM-1");
    const qint64 id = r.json.value("id").toVariant().toLongLong();
    EXPECT_EQ(demo::stock::base(serveur()).scalaire("SELECT iu FROM srv_produits WHERE id = ?", {id}).toString(), "FORM-1");
    ASSERT_TRUE(poster("/zolt/mob/api_produits.php", champsDe("action", "delete_produit", "idm", idm, "id_suc", idsuc, "id", QString::number(id),
                                                              "user", "Kasa"))
                    .succes());
    EXPECT_TRUE(telecharges().isEmpty());
    EXPECT_TRUE(listes().isEmpty());
    const auto copie = demo::ligneStockee(serveur(), "produits", idm, "FORM-1");
    ASSERT_TRUE(copie.has_value());
    EXPECT_EQ(copie->value("status").toVariant().toString(), "1");
    EXPECT_DOUBLE_EQ(copie->value("qte").toVariant().toDouble(), 0) << "the stock left leaves by a movement the devices download";
}
}
}
