// A purge of the server's sales or stock movements and the stock figures it keeps from them: a
// product keeps the figure it had (the devices lay a new opening balance so that each product
// keeps its stock), and what the rows of a code no product holds yet moved, kept for the product
// that comes to hold it, counts only the rows that stay.
#include "fixture.h"
#include "scripts_sync.h"
#include "services/api_http.h"
#include <QJsonObject>

using namespace zolt;
using namespace zolt::test;

namespace {

const QString clePurge = QStringLiteral("PU12-RG34-ST56-OC78K");

struct CasPurgeStock {
    const char* script;
    double figureTenue;     // the figure of the product the server holds, after the purge
    double figureArrivee;   // the figure of the product sent after the purge with an opening stock of 6
};

// The product held: 10 + 5 in − 2 sold = 13. The code no product holds: 4 in − 1 sold = 3.
const CasPurgeStock casPurgesStock[] = {
    {"restaurerentrees.php", 13, 6 - 1},
    {"restaurerventes.php", 13, 6 + 4},
    {"restaurerclients.php", 13, 6 + 3},
};

class PurgesStockAuServeur : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        demo::definirClePurge(serveur(), clePurge);
    }

    static QJsonObject produit(const QString& iu, const QString& code)
    {
        return {{"iu", iu}, {"barcode", code}, {"produit", "Savon " + code}, {"nature", "Produit"}, {"id_suc", "S1"},
                {"pa", 4},  {"pv", 6},         {"status", "0"}};
    }
    static QJsonObject mouvement(const QString& iu, const QString& code, double qte)
    {
        return {{"iu", iu}, {"barcode", code}, {"operation", "Entree"}, {"qte", qte}, {"status", "0"}, {"id_suc", "S1"}, {"date_operation", "2025-10-01"}};
    }
    static QJsonObject vente(const QString& iu, const QString& code, double qte)
    {
        return {{"iu", iu},      {"barcode", code}, {"nature", "Produit"}, {"qte", qte}, {"pv", 6}, {"tot_pv", 6 * qte},
                {"status", "0"}, {"id_suc", "S1"},  {"date_operation", "2025-10-01"}};
    }
    double figure(const QString& idm, const QString& iu)
    {
        return demo::ligneStockee(serveur(), "produits", idm, iu).value_or(QJsonObject{{"qte", -1}}).value("qte").toVariant().toDouble();
    }
    void purger(const char* script, const QString& idm)
    {
        const ReponseApi r = attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/") + QLatin1String(script),
                                                               champsDe(QStringLiteral("idm"), idm, QStringLiteral("cle"), clePurge)));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
    }
};

TEST_F(PurgesStockAuServeur, UnProduitGardeSaFigureEtUnCodeSansProduitNeCompteQueLesLignesQuiRestent)
{
    for (const CasPurgeStock& c : casPurgesStock) {
        SCOPED_TRACE(c.script);
        const QString idm = QStringLiteral("M-") + QString::fromLatin1(c.script).section('.', 0, 0);
        QJsonObject tenu = produit("SP1", "111");
        tenu.insert("_base", 10);
        demo::stockerLignes(serveur(), "produits", idm, {tenu});
        demo::stockerLignes(serveur(), "entre_sorties", idm, {mouvement("ES1", "111", 5), mouvement("ES2", "222", 4)});
        demo::stockerLignes(serveur(), "ventes", idm, {vente("SV1", "111", 2), vente("SV2", "222", 1)});
        ASSERT_EQ(figure(idm, "SP1"), 13);
        purger(c.script, idm);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(figure(idm, "SP1"), c.figureTenue);
        // The product of the other code goes up now, with the opening stock its sender laid.
        QJsonObject arrive = produit("SP2", "222");
        arrive.insert("_base", 6);
        arrive.insert("qte", 6);
        demo::stockerLignes(serveur(), "produits", idm, {arrive});
        EXPECT_EQ(figure(idm, "SP2"), c.figureArrivee);
    }
}
}
