// A product's code changed on the server while a table orders it: the restaurant's scripts (the
// till's and the table orders') keep the table's line under the code the product holds now,
// whichever code the order or the line editor sends and whether the line was there before the
// change, one line per product; and they list and find the product under its new code.
#include "fixture.h"
#include "scripts_factures.h"
#include "scripts_sync.h"
#include "services/api_http.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace zolt;
using namespace zolt::test;

namespace {

const QString ancien = QStringLiteral("5400100200");
const QString nouveau = QStringLiteral("5400100999");

enum class Script { Caisse, Commandes };
enum class Geste { Tape, Editeur };

struct CasRestoAncienCode {
    const char* nom;
    Script script;
    bool ligneAvant;      // the table ordered the product before the change (under the old code)
    Geste geste;          // what follows the change
    QString code;         // the code the order or the editor sends after the change
    double qte;           // the line's quantity at the end
};

const CasRestoAncienCode casResto[] = {
    {"caisse, ligne d'avant, tape sous l'ancien code", Script::Caisse, true, Geste::Tape, ancien, 2},
    {"caisse, ligne d'avant, tape sous le nouveau code", Script::Caisse, true, Geste::Tape, nouveau, 2},
    {"caisse, ligne d'avant, éditeur sous le nouveau code", Script::Caisse, true, Geste::Editeur, nouveau, 3},
    {"caisse, première tape après, sous l'ancien code", Script::Caisse, false, Geste::Tape, ancien, 1},
    {"commandes, ligne d'avant, ajout sous l'ancien code", Script::Commandes, true, Geste::Tape, ancien, 2},
    {"commandes, ligne d'avant, éditeur", Script::Commandes, true, Geste::Editeur, nouveau, 3},
    {"commandes, premier ajout après, sous l'ancien code", Script::Commandes, false, Geste::Tape, ancien, 1},
};

class RestoAncienCode : public ZoltTest {
protected:
    QString idm;
    int n = 0;

    // The product as the devices sent it: its copy for the restaurant's scripts and its row in the
    // synchronisation's store, under key P5 and the old code.
    void semer()
    {
        const QJsonObject p{{"id", 5},          {"produit", "Fanta"}, {"barcode", ancien}, {"nature", "Produit"}, {"pa", 500},
                            {"pv", 1000},       {"tva", 0},           {"devise", "FC"},    {"id_categorie", "BOISSON"},
                            {"idm", idm},       {"id_suc", "S1"},     {"status", "0"},     {"qte", 10},
                            {"qte_par_gros", 1}, {"iu", "P5"}};
        demo::lignes_recues::stocker(serveur(), "produits", idm, QJsonArray{p});
        demo::stockerLignes(serveur(), "produits", idm, {p});
        demo::lignes_recues::stocker(serveur(), "tbl", idm,
                                     QJsonArray{QJsonObject{{"nom_tbl", "Terrasse"}, {"iu", "T1"}, {"idm", idm}, {"id_suc", "S1"}, {"status", "0"}}});
    }
    ReponseApi poster(const QString& script, const ChampsFormulaire& champs)
    {
        return attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/") + script, champs));
    }
    void changerCode()
    {
        const ReponseApi r = poster(QStringLiteral("api_produit_update.php"),
                                    champsDe(QStringLiteral("action"), QStringLiteral("changer_barcode"), QStringLiteral("idm"), idm,
                                             QStringLiteral("ancien"), ancien, QStringLiteral("nouveau"), nouveau));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
    }
    // One unit of the product on the table, as the till or the table orders screen sends it.
    void taper(Script script, const QString& code)
    {
        const QString iu = QStringLiteral("L%1-%2").arg(++n).arg(idm);
        ReponseApi r;
        if (script == Script::Caisse) {
            r = poster(QStringLiteral("api_caisse_resto.php"),
                       champsDe(QStringLiteral("action"), QStringLiteral("enregistrer_vente"), QStringLiteral("idm"), idm, QStringLiteral("id_suc"),
                                QStringLiteral("S1"), QStringLiteral("iu"), iu, QStringLiteral("tableid"), QStringLiteral("T1"),
                                QStringLiteral("id_produit"), QStringLiteral("5"), QStringLiteral("produit"), QStringLiteral("Fanta"),
                                QStringLiteral("barcode"), code, QStringLiteral("nature"), QStringLiteral("Produit"), QStringLiteral("pv"),
                                QStringLiteral("1000"), QStringLiteral("pa"), QStringLiteral("500"), QStringLiteral("categorie_resto"),
                                QStringLiteral("BOISSON"), QStringLiteral("date_operation"), QStringLiteral("2025-10-01")));
        } else {
            const QJsonObject d{{"idm", idm},       {"id_suc", "S1"},  {"iu", iu},           {"tableid", "T1"},   {"id_produit", "5"},
                                {"produit", "Fanta"}, {"barcode", code}, {"nature", "Produit"}, {"qte", 1},          {"qte_vente", 1},
                                {"qte_par_gros", 1}, {"pv", 1000},     {"pa", 500},          {"tot_pv", 1000},    {"tot_pa", 500},
                                {"tva", 0},          {"remise", 0},    {"status", "3"},      {"unite_vente", "detail"},
                                {"categorie_resto", "BOISSON"}, {"print_resto", "no"}, {"date_operation", "2025-10-01"}};
            r = poster(QStringLiteral("api_ventes_resto_mobile.php"),
                       champsDe(QStringLiteral("action"), QStringLiteral("add_vente"), QStringLiteral("data"),
                                QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact))));
        }
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
    }
    // The product's line set to 3 units from the line editor.
    void editer(Script script, const QString& code)
    {
        ReponseApi r;
        if (script == Script::Caisse) {
            r = poster(QStringLiteral("api_caisse_resto.php"),
                       champsDe(QStringLiteral("action"), QStringLiteral("modifier_vente"), QStringLiteral("idm"), idm, QStringLiteral("id_suc"),
                                QStringLiteral("S1"), QStringLiteral("tableid"), QStringLiteral("T1"), QStringLiteral("id_produit"), QStringLiteral("5"),
                                QStringLiteral("produit"), QStringLiteral("Fanta"), QStringLiteral("barcode"), code, QStringLiteral("nature"),
                                QStringLiteral("Produit"), QStringLiteral("unite_vente"), QStringLiteral("detail"), QStringLiteral("qte_converti"),
                                QStringLiteral("3"), QStringLiteral("qte_controller"), QStringLiteral("3"), QStringLiteral("pv"), QStringLiteral("1000"),
                                QStringLiteral("pa"), QStringLiteral("500"), QStringLiteral("tot_pv"), QStringLiteral("3000"), QStringLiteral("tot_pa"),
                                QStringLiteral("1500"), QStringLiteral("iu"), QStringLiteral("ED-") + idm, QStringLiteral("date_operation"),
                                QStringLiteral("2025-10-01")));
        } else {
            r = poster(QStringLiteral("api_ventes_resto_mobile.php"),
                       champsDe(QStringLiteral("action"), QStringLiteral("update_vente"), QStringLiteral("idm"), idm, QStringLiteral("id_suc"),
                                QStringLiteral("S1"), QStringLiteral("table_iu"), QStringLiteral("T1"), QStringLiteral("produit_id"), QStringLiteral("5"),
                                QStringLiteral("new_qte"), QStringLiteral("3"), QStringLiteral("new_pv"), QStringLiteral("1000"),
                                QStringLiteral("new_remise"), QStringLiteral("0")));
        }
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
    }
    // The table's open lines as the store keeps them: "code × quantity" each.
    QStringList lignesDeLaTable()
    {
        QStringList r;
        for (const auto& l : demo::lignes_recues::lire(serveur(), "ventes", idm))
            if (l.value("status").toString() == "3" && l.value("tableid").toString() == "T1")
                r << QStringLiteral("%1 x %2").arg(l.value("barcode").toString()).arg(l.value("qte").toDouble());
        return r;
    }
    // The codes under which a script lists the product, and whether a search by the new code finds it.
    QString codeListe(Script script)
    {
        const ReponseApi r = script == Script::Caisse
                                 ? poster(QStringLiteral("api_caisse_resto.php"),
                                          champsDe(QStringLiteral("action"), QStringLiteral("get_produits"), QStringLiteral("idm"), idm,
                                                   QStringLiteral("id_suc"), QStringLiteral("S1")))
                                 : poster(QStringLiteral("api_ventes_resto_mobile.php"),
                                          champsDe(QStringLiteral("action"), QStringLiteral("search_produits"), QStringLiteral("idm"), idm,
                                                   QStringLiteral("id_suc"), QStringLiteral("S1"), QStringLiteral("query"), nouveau));
        QStringList codes;
        for (const QJsonValue& v : r.json.value("data").toArray()) codes << v.toObject().value("barcode").toVariant().toString();
        return codes.join(',');
    }
};

TEST_F(RestoAncienCode, LaLigneDeLaTableSuitLeCodeQueSonProduitTientMaintenant)
{
    for (const CasRestoAncienCode& c : casResto) {
        SCOPED_TRACE(c.nom);
        idm = QStringLiteral("M-R%1").arg(&c - casResto);
        semer();
        if (c.ligneAvant) taper(c.script, ancien);
        changerCode();
        ASSERT_FALSE(HasFatalFailure());
        if (c.geste == Geste::Tape) taper(c.script, c.code);
        else editer(c.script, c.code);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(lignesDeLaTable(), QStringList{QStringLiteral("%1 x %2").arg(nouveau).arg(c.qte)});
        EXPECT_EQ(codeListe(c.script), nouveau);
    }
}
}
