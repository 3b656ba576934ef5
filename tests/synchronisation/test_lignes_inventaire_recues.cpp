// A count line is its product's: the dashboard import finds it by its own key and names its
// product by the code that product holds here. A product that gave up the code 100 for 200 (the
// change learned here) keeps one line per inventory, under 200, whatever code the server's copy
// of the line still carries.
#include "fixture.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/dashboard_import_service.h"
#include "services/stock_service.h"
#include <QJsonObject>

namespace zolt::test {
namespace {

class LignesInventaireRecues : public ZoltTest {
protected:
    const QString idm = QStringLiteral("M41"), idsuc = QStringLiteral("S1");
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        for (const auto& [cle, valeur] : {std::pair<const char*, QString>{"idm", idm}, {"idsuc", idsuc}, {"secteur", "BOUTIQUE"}, {"role", "Admin"},
                                          {"internet_only", "non"}, {"nom", "Caissier"}})
            prefs().setString(QString::fromLatin1(cle), valeur);
    }
    // A row held here as the server's copy.
    void recue(const QString& table, const QVariantMap& v)
    {
        QStringList cols, marques;
        QVariantList args;
        for (auto it = v.cbegin(); it != v.cend(); ++it) {
            cols << it.key();
            marques << QStringLiteral("?");
            args << it.value();
        }
        cols << "idm" << "id_suc" << "etat";
        marques << "?" << "?" << "'ok'";
        args << idm << idsuc;
        bdd().db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(','), marques.join(',')), args);
    }
    QJsonObject ligneServeur(const char* iu, const char* inventaire, const char* code, double compte) const
    {
        return QJsonObject{{"iu", iu},       {"code", inventaire}, {"barcode", code},     {"produit", "Savon"},     {"stock_theorique", 1.0},
                           {"stock_compte", compte}, {"pa", 1.0}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"etat", "ok"}};
    }
};

TEST_F(LignesInventaireRecues, UneLigneSuitSonProduitEtSeTrouveParSaCle)
{
    recue("produits", {{"iu", "P-SAVON"}, {"barcode", "200"}, {"produit", "Savon"}, {"qte", 0}, {"status", "0"}, {"nature", "Produit"}});
    recue("produits", {{"iu", "P-SEL"}, {"barcode", "300"}, {"produit", "Sel"}, {"qte", 0}, {"status", "0"}, {"nature", "Produit"}});
    StockService::noterChangementDeCode(bdd().db(), idsuc, idm, "P-SAVON", "100", "200");
    recue("inventaires", {{"iu", "INV1"}, {"code", "INV1"}, {"statut", "en_cours"}, {"status", "0"}});
    // The line counted the soap under 100 and followed it to 200 here.
    recue("inventaire_lignes", {{"iu", "INV1_100"}, {"code", "INV1"}, {"barcode", "200"}, {"produit", "Savon"}, {"stock_compte", 3}});
    recue("inventaire_lignes", {{"iu", "INV1_300"}, {"code", "INV1"}, {"barcode", "300"}, {"produit", "Sel"}, {"stock_compte", 4}});

    demo::stockerLignes(serveur(), "inventaires",
                        idm, {QJsonObject{{"iu", "INV1"}, {"code", "INV1"}, {"statut", "en_cours"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}},
                              QJsonObject{{"iu", "INV2"}, {"code", "INV2"}, {"statut", "en_cours"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}}});
    demo::stockerLignes(serveur(), "inventaire_lignes", idm,
                        {// The server's copy still names the soap by its old code.
                         ligneServeur("INV1_100", "INV1", "100", 7),
                         // A line this device never had, under the old code.
                         ligneServeur("INV2_100", "INV2", "100", 5),
                         // A line under its product's code: merged as it is.
                         ligneServeur("INV1_300", "INV1", "300", 6)});

    ASSERT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, "BOUTIQUE")));

    // Every line of the branch: its key, its inventory, its product's code and its count.
    QStringList lignes;
    for (const QVariantMap& l : bdd().db().query(QStringLiteral("SELECT iu, code, barcode, stock_compte, etat FROM inventaire_lignes "
                                                                "WHERE idm = ? AND id_suc = ? ORDER BY iu"),
                                                 {idm, idsuc}))
        lignes << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(l.value("iu").toString(), l.value("code").toString(), l.value("barcode").toString())
                      .arg(l.value("stock_compte").toDouble())
                      .arg(l.value("etat").toString());
    EXPECT_EQ(lignes.join('\n').toStdString(), "INV1_100 INV1 200 7 ok\n"
                                               "INV1_300 INV1 300 6 ok\n"
                                               "INV2_100 INV2 200 5 ok");
}
}
}
