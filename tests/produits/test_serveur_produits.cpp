// The demo server's product upload, as the history and the background upload send it.
#include "../stock/outils_stock_tests.h"
#include "scripts_stock.h"
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QJsonArray>

namespace zolt::test {
namespace {

// Posts products to the demo server through envoyer() and reads its table back with lignes(), in
// order of id, so that a product sent again shows up either as an updated row or as an extra one.
class ServeurProduits : public AvecStock {
protected:
    ReponseApi envoyer(const QJsonArray& produits)
    {
        return attendre(ApiHttp::instance().post(
            "/zolt/mob/sync_produits.php",
            champsDe("produits", QString::fromUtf8(QJsonDocument(produits).toJson(QJsonDocument::Compact)), "idm", idm, "idsuc", idsuc)));
    }
    Lignes lignes() { return demo::stock::base(serveur()).query("SELECT barcode, produit, iu FROM srv_produits WHERE idm = ? ORDER BY id", {idm}); }
};

TEST_F(ServeurProduits, AProductSentAgainUpdatesItsRowByKeyAndKeepsItsBarcodeAsText)
{
    // The code leaves as the number 12.0 and must be stored as the text 12; sent later as the text
    // 0013, it must keep its zeros.
    QJsonObject p{{"iu", "P1"}, {"produit", "Fanta"}, {"barcode", 12.0}, {"pv", 3}};
    ASSERT_TRUE(envoyer({p}).succes());
    ASSERT_TRUE(envoyer({p}).succes());
    ASSERT_EQ(lignes().size(), 1);
    EXPECT_EQ(lignes()[0].value("barcode").toString(), "12");
    p.insert("barcode", "0013");
    p.insert("produit", "Fanta orange");
    ASSERT_TRUE(envoyer({p}).succes());
    ASSERT_EQ(lignes().size(), 1) << "même clé, même produit";
    EXPECT_EQ(lignes()[0].value("barcode").toString(), "0013");
    EXPECT_EQ(lignes()[0].value("produit").toString(), "Fanta orange");
    // Without a key the barcode names the product.
    ASSERT_TRUE(envoyer({QJsonObject{{"produit", "Coca"}, {"barcode", "0013"}}}).succes());
    // Coca has no iu, so its code 0013 leads to the row of P1, which takes the new name.
    EXPECT_EQ(lignes().size(), 1);
    EXPECT_EQ(lignes()[0].value("produit").toString(), "Coca");
}
}
}
