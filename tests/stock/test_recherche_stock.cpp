// The stock screen's search page on this device: whether it goes through the products' pieces
// of three or six letters or along the name index, the page is the one the walk of the name
// index alone gives, at two catalogue sizes and after products change.
#include "outils_stock_tests.h"
#include "services/database_service.h"
#include "services/schema/version_v67.h"
#include "stock/entree_stock.h"
#include <QSet>

namespace zolt::test {
namespace {

class RechercheStock : public AvecStock {
protected:
    // The page as the walk of the name index reads it, every product tested in its order.
    QList<QVariantMap> pageParLeNom(const QString& recherche, int offset)
    {
        QString sql = "SELECT * FROM produits WHERE status = '0' AND nature != 'Service' AND idm = ? AND id_suc = ?";
        QVariantList args = {idm, idsuc};
        if (!recherche.isEmpty()) {
            sql += " AND (produit LIKE ? OR barcode LIKE ?)";
            args << "%" + recherche + "%" << "%" + recherche + "%";
        }
        args << EntreesScreen::taillePage << offset;
        QList<QVariantMap> page;
        for (const auto& l : bdd().rawQuery(sql + " ORDER BY produit ASC LIMIT ? OFFSET ?", args)) page << l;
        return page;
    }

    // Products `debut` to `fin`: names shared by several products, names in capitals and with
    // accents, barcodes of the shop's own numbering, missing ones, services, other branches,
    // deleted products, products without a nature or a name, with an empty name,
    // and long names.
    void remplir(int debut, int fin)
    {
        bdd().transaction([&](Transaction& t) {
            for (int i = debut; i < fin; ++i) {
                QString nom = QString("Produit %1").arg(i);
                if (i % 7 == 0) nom = QString("Café moulu %1").arg(i % 50);
                if (i % 11 == 0) nom = QString("CAFÉ CRÈME %1").arg(i % 5);
                if (i % 13 == 0) nom = "Lait";
                if (i % 37 == 0) nom = QString("Jus \"Maison\" %1").arg(i);
                if (i % 103 == 0) nom = "";
                if (i % 43 == 0) nom = QString("Boîte %1 ").arg(i) + QString(180, 'x') + QString(" fin %1").arg(i);
                QVariantMap l = {{"produit", i % 101 == 0 ? QVariant() : QVariant(nom)},
                                 {"barcode", i % 17 == 0 ? QVariant() : QVariant(QString("6001%1").arg(i, 9, 10, QLatin1Char('0')))},
                                 {"qte", i % 9},
                                 {"idm", idm},
                                 {"id_suc", i % 19 == 0 ? QString("autre") : idsuc},
                                 {"status", i % 23 == 0 ? "1" : "0"},
                                 {"nature", i % 29 == 0 ? QVariant("Service") : i % 31 == 0 ? QVariant() : QVariant("Produit")},
                                 {"etat", "ok"}};
                t.insert("produits", l);
            }
        });
    }

    void comparerRecherches()
    {
        const QStringList recherches = {"000004", "00001", "produit 12", "PRODUIT 12", "Café", "CAFÉ", "café crème", "afé", "Lait",
                                        "12", "1%2", "_12", "6001000000", "introuvable", "", "É C", "duit 1",
                                        "\"Maison\"", "Jus \"Ma", "s \"", "\"\"\"", "CRÈME 3", "crème 3", "Produit 1234",
                                        "6001000003700", "xxx fin 8", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx fin 1", "Boîte 86 x"};
        for (const QString& r : recherches)
            for (const int offset : {0, 30, 60}) {
                SCOPED_TRACE(QString("« %1 » à %2").arg(r).arg(offset).toStdString());
                EXPECT_EQ(EntreesScreen::pageLocale(idm, idsuc, r, offset), pageParLeNom(r, offset));
            }
    }

    // Once a search has brought it up to date, the index of pieces holds every product's name
    // and barcode as they are, and nothing else.
    void indexCoherent()
    {
        EntreesScreen::pageLocale(idm, idsuc, "Produit", 0);
        EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM produits_fragments_attente").value(0).value("n").toInt(), 0);
        for (const char* sql : {"SELECT rowid, produit, barcode FROM produits_fragments EXCEPT SELECT id, produit, barcode FROM produits",
                                "SELECT id, produit, barcode FROM produits EXCEPT SELECT rowid, produit, barcode FROM produits_fragments"})
            EXPECT_TRUE(bdd().rawQuery(sql).isEmpty()) << sql;
        EXPECT_NO_THROW(bdd().execute("INSERT INTO produits_fragments (produits_fragments, rank) VALUES ('integrity-check', 1)"));
        // The six-letter pieces, cut here as LIKE compares: ASCII letters in small letters, the
        // other characters as they are, counted as SQLite counts them.
        QSet<QString> attendus;
        for (const auto& l : bdd().rawQuery("SELECT id, produit, barcode FROM produits")) {
            const QString nom = l.value("produit").toString();
            for (const char* colonne : {"produit", "barcode"}) {
                QList<uint> texte = l.value(colonne).toString().toUcs4();
                for (uint& c : texte)
                    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
                for (qsizetype debut = 0; debut + 6 <= texte.size(); ++debut)
                    attendus << QString::fromUcs4(reinterpret_cast<const char32_t*>(texte.constData() + debut), 6) + '|' + nom + '|' + l.value("id").toString();
            }
        }
        QSet<QString> tenus;
        for (const auto& l : bdd().rawQuery("SELECT morceau || '|' || produit || '|' || id AS m FROM produits_morceaux")) tenus << l.value("m").toString();
        EXPECT_EQ(tenus.size(), attendus.size());
        EXPECT_TRUE(tenus == attendus) << "morceaux en trop : " << (tenus - attendus).size() << ", manquants : " << (attendus - tenus).size();
    }
};

TEST_F(RechercheStock, EverySearchGivesThePageOfTheNameIndexAtTwoSizes)
{
    remplir(0, 400);
    comparerRecherches();
    remplir(400, 4000);
    comparerRecherches();
    // A fragment of barcode that few products hold, and one that many do: each page is full.
    EXPECT_EQ(EntreesScreen::pageLocale(idm, idsuc, "000004", 0).size(), EntreesScreen::taillePage);
    EXPECT_EQ(EntreesScreen::pageLocale(idm, idsuc, "Produit", 60).size(), EntreesScreen::taillePage);
    indexCoherent();
}

TEST_F(RechercheStock, RenamedRecodedDeletedAndNewProductsAreFoundAsTheyAreNow)
{
    remplir(0, 600);
    // The pieces have caught up with the products before they change.
    EntreesScreen::pageLocale(idm, idsuc, "Produit", 0);
    bdd().execute("UPDATE produits SET produit = 'Savon ' || id WHERE id % 5 = 0");
    bdd().execute("UPDATE produits SET barcode = '9900' || id WHERE id % 8 = 0");
    bdd().execute("DELETE FROM produits WHERE id % 9 = 0");
    bdd().insert("produits", {{"produit", "Savon neuf"}, {"barcode", "99004242"}, {"qte", 1}, {"idm", idm}, {"id_suc", idsuc},
                              {"status", "0"}, {"nature", "Produit"}, {"etat", "no"}});
    for (const QString& r : {"Savon", "avon 1", "99004", "9900424", "Produit 4", "000004"}) {
        SCOPED_TRACE(r.toStdString());
        EXPECT_EQ(EntreesScreen::pageLocale(idm, idsuc, r, 0), pageParLeNom(r, 0));
        EXPECT_FALSE(pageParLeNom(r, 0).isEmpty());
    }
    comparerRecherches();
    indexCoherent();
}

TEST_F(RechercheStock, AFileOfAnOlderVersionCutsThePiecesOfItsProductsAsTheyAreNow)
{
    // Products the three-letter pieces have not caught up with yet when the file moves to the
    // version of the six-letter ones: renamed, deleted and new.
    remplir(0, 500);
    EntreesScreen::pageLocale(idm, idsuc, "Produit", 0);
    bdd().execute("DROP TABLE produits_morceaux");
    bdd().execute("UPDATE produits SET produit = 'Savon ' || id WHERE id % 6 = 0");
    bdd().execute("DELETE FROM produits WHERE id % 10 = 0");
    remplir(500, 700);
    MigrationV67().upgrade(bdd().db(), prefs());
    for (const QString& r : {"Savon 1", "avon 12", "Produit 1", "roduit 60", "000006"}) {
        SCOPED_TRACE(r.toStdString());
        EXPECT_EQ(EntreesScreen::pageLocale(idm, idsuc, r, 0), pageParLeNom(r, 0));
        EXPECT_FALSE(pageParLeNom(r, 0).isEmpty());
    }
    indexCoherent();
}

TEST_F(RechercheStock, TheOpenScreenCatchesUpAFreshCatalogueBeforeAnySearch)
{
    remplir(0, 2500);
    const auto enAttente = [] { return bdd().rawQuery("SELECT COUNT(*) AS n FROM produits_fragments_attente").value(0).value("n").toInt(); };
    ASSERT_EQ(enAttente(), 2500);
    EntreesScreen ecran;
    EXPECT_TRUE(attendreQue([&] { return enAttente() == 0; }));
    indexCoherent();
}

TEST_F(RechercheStock, CharactersOutsideTheFirstPlaneCountOnceInTheLengthOfTheSearch)
{
    // « u🍺 » is two characters but three UTF-16 units: too short for the three-letter pieces.
    remplir(0, 300);
    for (const char* nom : {"Bière u🍺 blonde", "BIÈRE U🍺 BRUNE", "u🍺", "Jus 🍺🍺🍺🍺🍺 frais", "ou🍺x", "🍺"})
        bdd().insert("produits", {{"produit", QString::fromUtf8(nom)}, {"barcode", QVariant()}, {"qte", 1}, {"idm", idm}, {"id_suc", idsuc},
                                  {"status", "0"}, {"nature", "Produit"}, {"etat", "ok"}});
    for (const char* r : {"u🍺", "U🍺", "🍺", "🍺🍺", "u🍺x", "ère u🍺", "🍺🍺🍺🍺🍺", "s 🍺🍺🍺🍺🍺", "e u🍺 b"}) {
        const QString recherche = QString::fromUtf8(r);
        SCOPED_TRACE(recherche.toStdString());
        EXPECT_FALSE(pageParLeNom(recherche, 0).isEmpty());
        EXPECT_EQ(EntreesScreen::pageLocale(idm, idsuc, recherche, 0), pageParLeNom(recherche, 0));
    }
}

TEST_F(RechercheStock, WithoutItsTriggersTheIndexOfPiecesIsLeftAside)
{
    remplir(0, 300);
    // The pieces no longer follow the products: the search walks the name index.
    bdd().execute("DROP TRIGGER produits_fragments_modification");
    bdd().execute("UPDATE produits SET barcode = '8800' || id WHERE id % 4 = 0");
    const auto page = EntreesScreen::pageLocale(idm, idsuc, "8800", 0);
    EXPECT_FALSE(page.isEmpty());
    EXPECT_EQ(page, pageParLeNom("8800", 0));
}
}
}
