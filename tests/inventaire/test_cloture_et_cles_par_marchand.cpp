// The server's online close of a count is whole or absent, and the keys of its movements and
// sessions are each merchant's own: two merchants whose devices made the same key keep a row each,
// and a store an earlier server made, where a key was unique across merchants, is upgraded so.
#include "inventaire/inventaire_service.h"
#include "outils_inventaire_tests.h"
#include "services/api_http.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace zolt;

namespace {

class ClotureEtClesParMarchand : public test::AvecInventaire {
protected:
    InventaireService service;

    SqliteDb& magasin() { return demo::stock::base(serveur()); }
    QJsonObject poster(const QString& script, ChampsFormulaire champs)
    {
        const ReponseApi r = attendre(ApiHttp::instance().post(script, champs));
        EXPECT_TRUE(r.jsonValide) << r.corps.toStdString();
        return r.json;
    }
    // A movement of the merchant's device as its day's push sends it.
    void pousser(const QString& idm, const QString& iu, const QString& status, double qte)
    {
        const QJsonArray e{QJsonObject{{"iu", iu}, {"idm", idm}, {"id_suc", "S1"}, {"barcode", "111"}, {"produit", "Eau"}, {"operation", "Entree"},
                                       {"qte", qte}, {"status", status}, {"date_operation", "2026-12-15"}}};
        const QJsonObject r = poster("/zolt/mob/sync_entrees.php",
                                     champsDe("idm", idm, "entrees", QString::fromUtf8(QJsonDocument(e).toJson(QJsonDocument::Compact))));
        EXPECT_EQ(r.value("status").toString(), "success") << r.value("message").toString().toStdString();
    }
    // The merchant `idm`'s count of `code` on the server's pages: a session, one line, the close.
    QJsonObject compterEtClore(const QString& idm, const QString& code, double compte)
    {
        const QString script = QStringLiteral("/zolt/mob/api_inventaire.php");
        poster(script, champsDe("action", "create", "idm", idm, "id_suc", "S1", "code", code, "user", "Kasa"));
        const QJsonArray l{QJsonObject{{"barcode", "111"}, {"produit", "Eau"}, {"stock_theorique", 0}, {"stock_compte", compte}, {"pa", 2}}};
        poster(script, champsDe("action", "save_counts", "idm", idm, "id_suc", "S1", "code", code, "data",
                                QString::fromUtf8(QJsonDocument(l).toJson(QJsonDocument::Compact))));
        return poster(script, champsDe("action", "close", "idm", idm, "id_suc", "S1", "code", code, "user", "Kasa"));
    }
    double stockServeur(const QString& idm, const QString& code) { return demo::stock::produit(serveur(), idm, "S1", code).value("qte").toDouble(); }
    // The merchants holding a movement of that key, with its status, in merchant order.
    QString tenantsDe(const QString& iu)
    {
        QStringList r;
        for (const QVariantMap& m : magasin().query("SELECT idm, status FROM srv_mouvements WHERE iu = ? ORDER BY idm", {iu}))
            r << m.value("idm").toString() + ":" + m.value("status").toString();
        return r.join(' ');
    }
};

// A close that fails on its second line writes nothing: no movement, no stock moved, no row for
// the devices, the session still open; done again once the fault is gone, it adjusts each product
// once.
TEST_F(ClotureEtClesParMarchand, UneClotureQuiEchoueEnRouteNeLaisseRien)
{
    enLigne();
    produitServeur("Eau", "111", 10);
    produitServeur("Riz", "222", 5);
    const QString code = attendre(service.creer("2026-12-15", "S1", ""));
    attendre(service.sauverLigne(code, "111", "S1", "Eau", 7, 2, 10));
    attendre(service.sauverLigne(code, "222", "S1", "Riz", 3, 2, 5));
    magasin().exec("CREATE TEMP TRIGGER panne_de_cloture BEFORE INSERT ON srv_mouvements WHEN NEW.barcode = '222' BEGIN SELECT RAISE(ABORT, 'panne'); END");
    EXPECT_EQ(erreurDe(service.valider(code, "S1")),
              "Exception: La validation de l'inventaire a échoué : rien n'en a été enregistré, elle peut être refaite.");
    EXPECT_DOUBLE_EQ(stockServeur("M1", "111"), 10);
    EXPECT_DOUBLE_EQ(stockServeur("M1", "222"), 5);
    EXPECT_EQ(magasin().scalaire("SELECT COUNT(*) FROM srv_mouvements WHERE operation = 'Inventaire'").toInt(), 0);
    EXPECT_EQ(magasin().scalaire("SELECT COUNT(*) FROM srv_inventaire_lignes WHERE mouvement IS NOT NULL").toInt(), 0);
    EXPECT_TRUE(demo::lignesStockees(serveur(), "entre_sorties", "M1").isEmpty());
    const auto ouvertes = attendre(service.sessions());
    ASSERT_EQ(ouvertes.size(), 1);
    EXPECT_EQ(ouvertes[0].value("statut").toString(), "en_cours");

    magasin().exec("DROP TRIGGER panne_de_cloture");
    const QVariantMap r = attendre(service.valider(code, "S1"));
    EXPECT_EQ(r.value("nb_ecarts").toInt(), 2);
    EXPECT_DOUBLE_EQ(stockServeur("M1", "111"), 7);
    EXPECT_DOUBLE_EQ(stockServeur("M1", "222"), 3);
    EXPECT_EQ(demo::lignesStockees(serveur(), "entre_sorties", "M1").size(), 2);
}

// Two merchants whose devices made the same keys (a session's code, so its movements', and a
// pushed movement's): each keeps its own row, its own stock moved once, and a row sent again by
// one (a deletion) changes that merchant's row only.
TEST_F(ClotureEtClesParMarchand, LesMemesClesChezDeuxMarchandsFontDeuxLignes)
{
    produitServeur("Eau", "111", 10);
    produitServeur("Eau", "111", 20, {{"idm", "M2"}});
    for (const auto& [idm, compte] : {std::pair{"M1", 7.0}, std::pair{"M2", 12.0}}) {
        SCOPED_TRACE(idm);
        const QJsonObject r = compterEtClore(idm, "INV-COMMUN", compte);
        EXPECT_EQ(r.value("status").toString(), "success") << r.value("message").toString().toStdString();
        EXPECT_DOUBLE_EQ(stockServeur(idm, "111"), compte);
    }
    EXPECT_EQ(tenantsDe("INV-COMMUN_111"), "M1:0 M2:0");
    EXPECT_EQ(magasin().scalaire("SELECT COUNT(*) FROM srv_inventaires WHERE code = 'INV-COMMUN' AND statut = 'valide'").toInt(), 2);

    pousser("M1", "MV-COMMUN", "0", 4);
    pousser("M2", "MV-COMMUN", "0", 6);
    EXPECT_EQ(tenantsDe("MV-COMMUN"), "M1:0 M2:0");
    EXPECT_DOUBLE_EQ(stockServeur("M1", "111"), 11);
    EXPECT_DOUBLE_EQ(stockServeur("M2", "111"), 18);
    pousser("M2", "MV-COMMUN", "1", 6);
    EXPECT_EQ(tenantsDe("MV-COMMUN"), "M1:0 M2:1");
    EXPECT_DOUBLE_EQ(stockServeur("M1", "111"), 11);
    EXPECT_DOUBLE_EQ(stockServeur("M2", "111"), 12);
}

// A store an earlier server made, its movement keys and session codes unique across merchants:
// its rows, their numbers and the triggers on its tables are kept, and the same key then comes
// from another merchant as a row of its own; the lookups of a merchant's key use an index.
TEST_F(ClotureEtClesParMarchand, UnMagasinAncienPrendLesClesParMarchand)
{
    SqliteDb& brut = serveur().stockage();
    brut.exec("CREATE TABLE srv_mouvements (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, id_produit TEXT,"
              " operation TEXT, qte REAL DEFAULT 0, user TEXT, date_operation TEXT, pa REAL DEFAULT 0, pv REAL DEFAULT 0,"
              " provenance TEXT, destination TEXT, barcode TEXT, status TEXT DEFAULT '0', id_user TEXT, idm TEXT, id_suc TEXT,"
              " num TEXT, iu TEXT UNIQUE, type_entree TEXT, qte_gros REAL DEFAULT 0, new_qte REAL DEFAULT 0, qte_detail REAL DEFAULT 0,"
              " qte_par_gros REAL DEFAULT 0, numero_facture TEXT, date_expiration TEXT, numero_lot TEXT, fournisseur TEXT,"
              " devise TEXT, motif TEXT, delete_user TEXT DEFAULT 'no', delete_time TEXT DEFAULT 'no');"
              "CREATE TABLE srv_inventaires (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE, idm TEXT, id_suc TEXT,"
              " user TEXT, date_operation TEXT, statut TEXT DEFAULT 'en_cours', nb_produits INTEGER DEFAULT 0,"
              " nb_ecarts INTEGER DEFAULT 0, valeur_ecart REAL DEFAULT 0, note TEXT, status TEXT DEFAULT '0');"
              "CREATE TABLE suivi_ancien (iu TEXT);"
              "INSERT INTO srv_mouvements (id, iu, idm, id_suc, barcode, operation, qte) VALUES (9, 'MV-ANCIEN', 'M1', 'S1', '111', 'Entree', 3);"
              "DELETE FROM srv_mouvements WHERE id = 9;"
              "INSERT INTO srv_mouvements (id, iu, idm, id_suc, barcode, operation, qte) VALUES (5, 'MV-ANCIEN', 'M1', 'S1', '111', 'Entree', 3);"
              "INSERT INTO srv_inventaires (code, idm, id_suc, statut) VALUES ('INV-ANCIEN', 'M1', 'S1', 'valide');"
              "CREATE TRIGGER suivi_des_mouvements AFTER INSERT ON srv_mouvements BEGIN INSERT INTO suivi_ancien (iu) VALUES (NEW.iu); END;");
    pousser("M2", "MV-ANCIEN", "0", 6);
    EXPECT_EQ(tenantsDe("MV-ANCIEN"), "M1:0 M2:0");
    EXPECT_EQ(brut.scalaire("SELECT id FROM srv_mouvements WHERE idm = 'M1' AND iu = 'MV-ANCIEN'").toInt(), 5);
    // No number given before is given again.
    EXPECT_GT(brut.scalaire("SELECT id FROM srv_mouvements WHERE idm = 'M2' AND iu = 'MV-ANCIEN'").toInt(), 9);
    EXPECT_EQ(brut.scalaire("SELECT group_concat(iu, ' ') FROM suivi_ancien").toString(), "MV-ANCIEN");

    const QJsonObject r = compterEtClore("M2", "INV-ANCIEN", 4);
    EXPECT_EQ(r.value("status").toString(), "success") << r.value("message").toString().toStdString();
    EXPECT_EQ(brut.scalaire("SELECT group_concat(idm || ':' || statut, ' ') FROM (SELECT idm, statut FROM srv_inventaires WHERE code = 'INV-ANCIEN' "
                            "ORDER BY idm)")
                  .toString(),
              "M1:valide M2:valide");
    const struct {
        const char* table;
        const char* requete;
    } cles[] = {{"srv_mouvements", "SELECT 1 FROM srv_mouvements WHERE idm = 'M1' AND iu = 'X'"},
                {"srv_inventaires", "SELECT * FROM srv_inventaires WHERE idm = 'M1' AND id_suc = 'S1' AND code = 'X'"}};
    for (const auto& [table, requete] : cles) {
        SCOPED_TRACE(table);
        QStringList plan;
        for (const QVariantMap& l : brut.query(QStringLiteral("EXPLAIN QUERY PLAN ") + QLatin1String(requete))) plan << l.value("detail").toString();
        EXPECT_TRUE(plan.join(' ').contains(QStringLiteral("INDEX %1_cle (idm=? AND ").arg(QLatin1String(table)))) << plan.join(" | ").toStdString();
        EXPECT_FALSE(brut.scalaire("SELECT sql FROM sqlite_master WHERE name = ?", {QString::fromLatin1(table)}).toString().contains("UNIQUE"));
    }
}
}
