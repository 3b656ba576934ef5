// A change made on one device reaches the server and the merchant's other device, whatever road
// wrote it: device A makes the road's rows and sends them, B downloads them; A then runs the road
// (through the screens' own functions) and its background upload pass, B its background downloads,
// and every synchronised row the road added or changed on A is, column for column, what the
// server's store and B hold. No case says what its road writes: it is read on A.
#include "appareils_de_test.h"
#include "route_ecriture.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/journal_pull_service.h"
#include "services/refs_pull_service.h"
#include "services/sync_registry.h"
#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace zolt::test::ecritures {

namespace {

// The road and the sector whose tables it writes.
struct CasDeuxAppareils {
    const char* route;
    const char* secteur;
};
inline void PrintTo(const CasDeuxAppareils& c, std::ostream* os) { *os << c.route; }

const CasDeuxAppareils casDeuxAppareils[] = {
    {"hopital_admission", "HOPITAL"},
    {"hopital_soin_facture", "HOPITAL"},
    {"hopital_sortie", "HOPITAL"},
    {"hopital_paiement_consultation", "HOPITAL"},
    {"ecole_passage_classe", "ECOLE"},
    {"location_contrat_paiement_retour", "TRANSPORT ET LOGISTIQUE"},
    {"salle_sport_paiement_annule", "SALLE DE SPORT"},
    {"transport_cloture_course", "TRANSPORT ET LOGISTIQUE"},
    {"parking_sortie", "PARKING"},
    {"personnel_depart", ""},
};

// The columns that name a row of this device (its own row number, or another row's), which each
// device numbers for itself, and the product's stock figures, which each works out from its journal.
bool colonneDeLAppareil(const QString& table, const QString& colonne)
{
    static const QSet<QString> locales{QStringLiteral("id"), QStringLiteral("id_enligne"), QStringLiteral("id_item")};
    static const QSet<QString> stock{QStringLiteral("qte"), QStringLiteral("tot_pa"), QStringLiteral("tot_pv")};
    return locales.contains(colonne) || (table == QLatin1String("produits") && stock.contains(colonne));
}

// Two values of one column, the server's JSON and the devices' SQLite types aside.
bool memeValeur(const QVariant& a, const QVariant& b)
{
    const QString ta = a.isNull() ? QString() : a.toString(), tb = b.isNull() ? QString() : b.toString();
    if (ta == tb) return true;
    bool na = false, nb = false;
    const double da = ta.toDouble(&na), db = tb.toDouble(&nb);
    return na && nb && std::abs(da - db) < 1e-6;
}

class DeuxAppareils : public BancDeRoutes, public ::testing::WithParamInterface<CasDeuxAppareils> {
protected:
    std::unique_ptr<AppareilsDeTest> appareils;
    QString secteur;

    void SetUp() override
    {
        BancDeRoutes::SetUp();
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }
    // The device, signed in as the merchant's same user; the clock as it stood.
    Banc sur(const QString& appareil)
    {
        const QDateTime instant = Horloge::maintenant();
        if (appareils->courant() != appareil) {
            appareils->passerA(appareil);
            ouvrirBase();
            for (const auto& [cle, valeur] : {std::pair<const char*, QString>{"idm", "1001"}, {"idsuc", "2001"}, {"nom", "Kasa Mbuyi"}, {"role", "Admin"},
                                              {"internet_only", "non"}, {"secteur", secteur}})
                prefs().setString(cle, valeur);
        }
        Horloge::fixer(instant);
        return banc();
    }
    // The tables the sector synchronises, that the file holds with their flag.
    QList<SyncSpec> tables(SqliteDb& db) const
    {
        QList<SyncSpec> r;
        for (const SyncSpec& s : SyncRegistry::pourSecteur(secteur)) {
            const auto colonnes = DatabaseService::colonnesDe(db, QString::fromUtf8(s.table));
            if (colonnes && colonnes->contains(QString::fromUtf8(s.etatCol)) && colonnes->contains(QStringLiteral("iu"))) r.append(s);
        }
        return r;
    }
    // The background upload pass, once any pass the writes started is over.
    void passe()
    {
        AutoSyncService& sync = AutoSyncService::instance();
        ASSERT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        attendre(sync.syncNow(true, true));
        ASSERT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
    }
    // The background downloads: the journal and the reference tables.
    void telecharger()
    {
        attendre(JournalPullService::instance().pullDelta(true));
        attendre(RefsPullService::instance().pull());
    }
    // Table → key → row, of the sector's tables.
    QHash<QString, QHash<QString, QVariantMap>> photo(SqliteDb& db)
    {
        QHash<QString, QHash<QString, QVariantMap>> p;
        for (const SyncSpec& s : tables(db))
            for (const QVariantMap& l : db.query(QStringLiteral("SELECT * FROM %1 WHERE idm = '1001'").arg(identifiant(QString::fromUtf8(s.table)))))
                if (!l.value(QStringLiteral("iu")).toString().isEmpty()) p[QString::fromUtf8(s.table)].insert(l.value(QStringLiteral("iu")).toString(), l);
        return p;
    }
};

TEST_P(DeuxAppareils, UnChangementFaitSurAEstAuServeurEtSurB)
{
    const CasDeuxAppareils& cas = GetParam();
    secteur = QString::fromUtf8(cas.secteur);
    Route route;
    for (Route& r : toutesLesRoutes())
        if (r.nom == cas.route) route = std::move(r);
    ASSERT_EQ(route.nom, cas.route) << "route absente de la table";

    // A makes the road's rows and sends them all, as a device that has synchronised; B downloads them.
    {
        Banc a = sur("A");
        if (route.preparer) route.preparer(a);
        route.semer(a, 0, 2);
        if (route.avant) route.avant(a, 0);
        AutoSyncService::instance().preparerTables(a.db);
        for (const SyncSpec& s : tables(a.db))
            a.db.execute(QStringLiteral("UPDATE %1 SET %2 = 'no' WHERE %2 IS NOT 'no'").arg(identifiant(QString::fromUtf8(s.table)), identifiant(QString::fromUtf8(s.etatCol))));
        passe();
    }
    sur("B");
    telecharger();

    // A runs the road on rows the server and B already hold.
    QHash<QString, QHash<QString, QVariantMap>> avant, apres;
    {
        Banc a = sur("A");
        avant = photo(a.db);
        route.parcourir(a, 0);
        apres = photo(a.db);
        passe();
    }
    QStringList changees;
    QList<std::tuple<QString, QString, QStringList>> aVerifier;
    for (auto t = apres.cbegin(); t != apres.cend(); ++t)
        for (auto l = t.value().cbegin(); l != t.value().cend(); ++l) {
            const QVariantMap ancienne = avant.value(t.key()).value(l.key());
            const QString drapeau = SyncRegistry::etatColDe(t.key()).value_or(QString());
            QStringList colonnes;
            for (auto c = l.value().cbegin(); c != l.value().cend(); ++c)
                if (c.key() != drapeau && !colonneDeLAppareil(t.key(), c.key()) && (ancienne.isEmpty() || !memeValeur(ancienne.value(c.key()), c.value())))
                    colonnes << c.key();
            if (colonnes.isEmpty()) continue;
            aVerifier.append({t.key(), l.key(), colonnes});
            changees << t.key() + '/' + l.key();
        }
    ASSERT_FALSE(aVerifier.isEmpty()) << "la route n'a rien changé de synchronisé sur A";

    sur("B");
    telecharger();
    const QHash<QString, QHash<QString, QVariantMap>> surB = photo(DatabaseService::instance().db());
    QStringList ecarts;
    for (const auto& [table, iu, colonnes] : aVerifier) {
        const QVariantMap ligneA = apres.value(table).value(iu);
        QVariantMap auServeur;
        for (const QJsonObject& o : demo::lignesStockees(serveur(), table, QStringLiteral("1001")))
            if (o.value(QStringLiteral("iu")).toVariant().toString() == iu) auServeur = o.toVariantMap();
        const QVariantMap ligneB = surB.value(table).value(iu);
        for (const QString& c : colonnes) {
            if (auServeur.isEmpty() || !memeValeur(auServeur.value(c), ligneA.value(c)))
                ecarts << QStringLiteral("serveur %1/%2 %3 : %4 au lieu de %5")
                              .arg(table, iu, c, auServeur.isEmpty() ? QStringLiteral("absente") : auServeur.value(c).toString(), ligneA.value(c).toString());
            if (ligneB.isEmpty() || !memeValeur(ligneB.value(c), ligneA.value(c)))
                ecarts << QStringLiteral("B %1/%2 %3 : %4 au lieu de %5")
                              .arg(table, iu, c, ligneB.isEmpty() ? QStringLiteral("absente") : ligneB.value(c).toString(), ligneA.value(c).toString());
        }
    }
    EXPECT_TRUE(ecarts.isEmpty()) << "lignes changées sur A : " << changees.join(QStringLiteral(", ")).toStdString() << "\n"
                                  << ecarts.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cas, DeuxAppareils, ::testing::ValuesIn(casDeuxAppareils),
                         [](const ::testing::TestParamInfo<CasDeuxAppareils>& i) { return std::string(i.param.route); });
}
}
