// The record of received copies holds only what a receiving road wrote. A statement of this
// device that leaves a row's flag as it is (the stock's recompute of a product, an invoice's paid
// amount moved by a payment made here) records nothing: a row sent from here stays this device's
// own, and « Exporter » sends it again. A user's change of a received row leaves the record and
// goes up once.
#include "plateforme/horloge.h"
#include "services/dashboard_import_service.h"
#include "services/database_service.h"
#include "services/stock_service.h"
#include "totaux_trois_appareils.h"

namespace zolt::test {
namespace {

class CopiesRecuesLocales : public TroisAppareils {
protected:
    void SetUp() override
    {
        TroisAppareils::SetUp();
        secteur = QStringLiteral("HOTEL");
    }
    QString aujourdhui() const { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }

    void produit(const QString& iu, const QString& bc)
    {
        bdd().insert("produits", {{"produit", "Savon " + bc}, {"barcode", bc}, {"qte", 0}, {"pa", 1}, {"pv", 2}, {"idm", idm}, {"id_suc", idsuc},
                                  {"status", "0"}, {"nature", "Produit"}, {"iu", iu}});
    }
    void facture(const QString& iu)
    {
        bdd().insert("hotel_factures", {{"iu", iu}, {"numero", iu}, {"montant_total", 100.0}, {"montant_paye", 0.0}, {"solde", 100.0},
                                        {"devise", "USD"}, {"statut", "emise"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"},
                                        {"date_creation", aujourdhui()}});
    }
    // What this device does of its own to the row: an entry of the product, with its recompute, as
    // every stock writer makes it; a payment of the invoice.
    void toucher(const QString& table, const QString& iu)
    {
        if (table == QLatin1String("produits")) {
            const QString bc = bdd().db().scalaire("SELECT barcode FROM produits WHERE iu = ?", {iu}).toString();
            bdd().transaction([&](Transaction& t) {
                StockService::ensureReportInitial(t, bc, idsuc, idm);
                t.insert("entre_sorties", {{"produit", "Savon"}, {"barcode", bc}, {"qte", 4}, {"operation", "Entree"}, {"status", "0"}, {"idm", idm},
                                           {"id_suc", idsuc}, {"iu", "ES-" + iu}, {"num", "ES-" + iu}, {"date_operation", aujourdhui()}, {"pa", 1}, {"pv", 2}});
                StockService::recomputeProduit(t, bc, idsuc, idm);
            });
        } else {
            const qint64 id = bdd().db().scalaire("SELECT id FROM hotel_factures WHERE iu = ?", {iu}).toLongLong();
            bdd().insert("hotel_paiements", {{"iu", "HPA-" + iu}, {"id_facture", id}, {"iu_facture", iu}, {"montant", 30.0}, {"devise", "USD"},
                                             {"mode_paiement", "Cash"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}});
        }
    }
    bool notee(const QString& table, const QString& iu)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM copies_recues r JOIN %1 t ON t.rowid = r.id WHERE r.tbl = ? AND t.iu = ?)")
                                       .arg(table),
                                   {table, iu})
                   .toLongLong() != 0;
    }
    QString etat(const QString& table, const QString& iu)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT etat FROM %1 WHERE iu = ?").arg(table), {iu}).toString();
    }
    // The current device's upload alone, without the receptions of a pass.
    void envoyer()
    {
        AutoSyncService& sync = AutoSyncService::instance();
        ASSERT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        attendre(sync.syncNow(true, true));
        ASSERT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
    }
    void importer()
    {
        ASSERT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, secteur)));
    }
};

// A row this device sent and one it received, each then touched by this device's own statements.
struct CasLocal {
    const char* table;
    const char* ici;     // written and sent by A
    const char* recue;   // written and sent by C, received by A
};

TEST_F(CopiesRecuesLocales, UnCalculLocalNeFaitPasDUneLigneEnvoyeeUneCopieRecue)
{
    const CasLocal cas[] = {{"produits", "PR-A", "PR-C"}, {"hotel_factures", "HFA-A", "HFA-C"}};
    sur("C");
    produit("PR-C", "300");
    facture("HFA-C");
    passe("C");
    if (HasFatalFailure()) return;
    sur("A");
    importer();
    if (HasFatalFailure()) return;
    produit("PR-A", "100");
    facture("HFA-A");
    envoyer();
    if (HasFatalFailure()) return;
    for (const CasLocal& c : cas) {
        SCOPED_TRACE(c.table);
        ASSERT_EQ(etat(c.table, c.ici), "ok");
        ASSERT_EQ(etat(c.table, c.recue), "ok");
        EXPECT_FALSE(notee(c.table, c.ici));
        EXPECT_TRUE(notee(c.table, c.recue));
        toucher(c.table, c.ici);
        toucher(c.table, c.recue);
        // Moved here without its flag: the sent row is still this device's own, the received one
        // still the server's copy.
        EXPECT_EQ(etat(c.table, c.ici), "ok");
        EXPECT_FALSE(notee(c.table, c.ici));
        EXPECT_TRUE(notee(c.table, c.recue));
    }
    envoyer();
    if (HasFatalFailure()) return;

    // « Exporter » of the month sends A's own invoice again, never C's; products go up whole, as
    // before the recompute.
    const qsizetype depuis = marque();
    const QDate jour = Horloge::maintenant().date();
    attendre(AutoSyncService::instance().exportForce(QDate(jour.year(), jour.month(), 1), QDate(jour.year(), jour.month(), jour.daysInMonth())));
    const QStringList postees = envoyesDepuis(depuis);
    for (const auto& [iu, fois] : {std::pair{"HFA-A", 1}, std::pair{"HFA-C", 0}, std::pair{"PR-A", 1}, std::pair{"PR-C", 1}})
        EXPECT_EQ(postees.count(QString::fromLatin1(iu)), fois) << iu << " : " << postees.join(' ').toStdString();
}

TEST_F(CopiesRecuesLocales, UneModificationDUneCopieRecueMonteUneFois)
{
    sur("C");
    facture("HFA-C");
    passe("C");
    if (HasFatalFailure()) return;
    sur("A");
    importer();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(notee("hotel_factures", "HFA-C"));
    EXPECT_EQ(bdd().update("hotel_factures", {{"client_nom", "Modifié ici"}}, "iu = ?", {"HFA-C"}), 1);
    EXPECT_FALSE(notee("hotel_factures", "HFA-C"));
    const qsizetype depuis = marque();
    passe("A");
    if (HasFatalFailure()) return;
    passe("A");
    if (HasFatalFailure()) return;
    EXPECT_EQ(envoyesDepuis(depuis).count("HFA-C"), 1) << envoyesDepuis(depuis).join(' ').toStdString();
    bool trouvee = false;
    for (const QJsonObject& o : demo::lignesStockees(serveur(), "hotel_factures", idm))
        if (o.value("iu").toString() == QLatin1String("HFA-C")) {
            trouvee = true;
            EXPECT_EQ(o.value("client_nom").toString(), "Modifié ici");
        }
    EXPECT_TRUE(trouvee);
}
}
}
