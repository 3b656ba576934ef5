/*
 * Pins how row keys are built, how sector names are classified, and which tables the sync and pull
 * registries give each sector. The key cases fix the process-wide clock and release it at their
 * end. The sector and registry cases need no setup: they compare literal sector names with
 * expected flags, counts and positions, so an entry added, removed or moved in a registry has to
 * be matched here.
 */
#include "services/iu_util.h"
#include "services/sector_terms.h"
#include "services/sync_registry.h"
#include "plateforme/horloge.h"
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace zolt;

TEST(RowKeys, KeyIsPrefixTimeAndFourSecureCharacters)
{
    // Only EXPECT checks stand between fixing and releasing the clock: a failed ASSERT would
    // return early and leave it fixed for the cases that follow.
    Horloge::fixer(QDateTime::fromMSecsSinceEpoch(1765900000123));
    const QString iu = newIu("12");
    EXPECT_TRUE(QRegularExpression("^VEK121765900000123[A-Z0-9]{4}$").match(iu).hasMatch()) << iu.toStdString();
    // Without a user part the key is 3 letters, 13 digits of milliseconds and 4 drawn characters:
    // 20. With "12" above it is 22.
    EXPECT_EQ(newIu({}).size(), 20);
    Horloge::liberer();
}

// Keys of one stamp differ only by their four drawn characters: none of the draws comes twice,
// whether the clock stands still for tens of thousands of keys (some hundred pairs would meet on
// the draws alone) or a stamp is taken just before its second ends and drawn in the next one.
TEST(RowKeys, NoKeyIsGivenTwiceWithinAProcess)
{
    Horloge::fixer(QDateTime::fromMSecsSinceEpoch(1765900000999));
    QSet<QString> vus;
    // Four characters out of 36 give 1,679,616 suffixes, and 20,000 keys make about 200 million
    // pairs, so independent draws would collide about 119 times.
    for (int i = 0; i < 20000; ++i) vus.insert(newIu("x"));
    EXPECT_EQ(vus.size(), 20000);

    // Bare suffixes carry no stamp to tell them apart. Starting at millisecond 999, a step of 1 ms
    // enters the next second, and the 6000 draws on both sides must still all differ.
    QSet<QString> suffixes;
    for (int i = 0; i < 3000; ++i) suffixes.insert(rand4());
    Horloge::avancer(1);   // the next second
    for (int i = 0; i < 3000; ++i) suffixes.insert(rand4());
    EXPECT_EQ(suffixes.size(), 6000);
    for (const QString& s : std::as_const(suffixes)) EXPECT_TRUE(QRegularExpression("^[A-Z0-9]{4}$").match(s).hasMatch()) << s.toStdString();
    Horloge::liberer();
}

TEST(SectorTests, TableOfCases)
{
    struct Cas { const char* secteur; bool ecole; bool hotel; bool credit; };
    // The two tests treat spaces and accents differently: " ECOLE" and "ÉCOLE" are no schools,
    // while " hôtel " is a hotel. Credit is wider than both: "HOTELS" is neither, yet sells on
    // credit.
    const Cas cas[] = {
        {"ECOLE", true, false, true},
        {"ecole", true, false, true},
        {"Universite", true, false, true},
        {" ECOLE", false, false, true},
        {"ÉCOLE", false, false, true},
        {" hôtel ", false, true, true},
        {"Location des biens", false, true, true},
        {"HOTELS", false, false, true},
        {"", false, false, false},
        {"   ", false, false, false},
        {" restaurant ", false, false, false},
        {"Salon de coiffure mixte", false, false, false},
        {"SUPERMARCHE", false, false, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.secteur);
        const QString s = QString::fromUtf8(c.secteur);
        EXPECT_EQ(isEcoleSector(s), c.ecole);
        EXPECT_EQ(isHotelSector(s), c.hotel);
        EXPECT_EQ(secteurVendACredit(s), c.credit);
    }
}

TEST(SyncRegistryTest, EntriesPerSectorFollowTheRegistryOrder)
{
    ASSERT_EQ(SyncRegistry::specs().size(), 88);
    QSet<QString> tables, actions, labels;
    for (const auto& s : SyncRegistry::specs()) {
        tables.insert(s.table);
        actions.insert(s.action);
        labels.insert(s.label);
    }
    // The sets hold QString, so duplicates are found by text and not by pointer; a size of 88
    // means no two entries share a table, action or label.
    EXPECT_EQ(tables.size(), 88);
    EXPECT_EQ(actions.size(), 88);
    EXPECT_EQ(labels.size(), 88);

    struct Cas { const char* secteur; int n; const char* dernier; };
    // Case matters for some sectors: "restaurant" gets the same 34 entries as a blank sector,
    // "RESTAURANT" gets 36.
    const Cas cas[] = {
        {"", 34, "horaires_service"},
        {"restaurant", 34, "horaires_service"},
        {"RESTAURANT", 36, "horaires_service"},
        {"SALON DE COIFFURE MIXTE", 36, "horaires_service"},
        {"ecole", 44, "presences_ecole"},
        {"PARKING", 39, "parking_tickets"},
        {"TRANSPORT ET LOGISTIQUE", 43, "loc_contrats"},
        {"LOCATION BUS AUX ENTREPRISES", 43, "loc_contrats"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.secteur);
        const auto l = SyncRegistry::pourSecteur(QString::fromUtf8(c.secteur));
        EXPECT_EQ(l.size(), c.n);
        EXPECT_STREQ(l.last().table, c.dernier);
    }
    // The count rises from 34 to 36 while horaires_service stays last, so a sector's own tables
    // come in at their registry position and are not appended.
    const auto resto = SyncRegistry::pourSecteur("RESTAURANT");
    EXPECT_STREQ(resto[28].table, "paiementloyer");
    EXPECT_STREQ(resto[29].table, "tbl");
    EXPECT_STREQ(resto[30].table, "serveurs");
    EXPECT_STREQ(resto[31].table, "jours_feries");
}

TEST(SyncRegistryTest, FlagColumnsFiltersAndReferences)
{
    EXPECT_EQ(SyncRegistry::etatColDe("parking_tickets"), "etat_sync");
    EXPECT_EQ(SyncRegistry::etatColDe("ventes"), "etat");
    EXPECT_FALSE(SyncRegistry::etatColDe("login").has_value());
    EXPECT_FALSE(SyncRegistry::contient("login"));
    for (const auto& s : SyncRegistry::specs()) {
        // A null extraWhere means no extra filter; an empty string would fail the last branch.
        if (QLatin1String(s.table) == "ventes") EXPECT_STREQ(s.extraWhere, "status <> '3'");
        else if (QLatin1String(s.table) == "entre_sorties") EXPECT_STREQ(s.extraWhere, "operation <> 'Report initial'");
        else EXPECT_EQ(s.extraWhere, nullptr) << s.table;
    }
    // These counts fit the sync registry less the five tables excluded below: 88 - 5 = 83 for all
    // sectors, and 34 - 5 = 29 for a blank one.
    EXPECT_EQ(PullRegistry::references().size(), 83);
    const auto refs = PullRegistry::referencesPour("");
    ASSERT_EQ(refs.size(), 29);
    EXPECT_EQ(refs.first().table, "categories");
    EXPECT_EQ(refs.last().table, "horaires_service");
    for (const auto& r : PullRegistry::references()) {
        EXPECT_TRUE(r.reference);
        for (const char* exclue : {"ventes", "entre_sorties", "produits", "inventaires", "inventaire_lignes"})
            EXPECT_NE(r.table, QLatin1String(exclue));
    }
    const auto journal = PullRegistry::journalPour("PARKING");
    ASSERT_EQ(journal.size(), 3);
    EXPECT_EQ(journal[0].cle, "v");
    EXPECT_EQ(journal[2].table, "produits");
}
