// The totals the database keeps as sums of rows, read from their one list: each kept table
// follows its rows through every kind of write (a row added, its amount or key changed, cancelled,
// removed), and the school's step puts drifted totals back on their rows and marks those it moves.
#include "fixture.h"
#include "services/database_service.h"
#include "services/schema/totaux_ecole.h"
#include "services/schema/totaux_liste.h"
#include "services/schema/version_v68.h"
#include "services/schema/version_v70.h"
#include <QRegularExpression>
#include <functional>

using namespace zolt;

namespace {

class TotauxTenus : public test::ZoltTest {
protected:
    // The differences of one kept table's totals, as the failure's text.
    static std::string ecartsDe(SqliteDb& db, const totaux::TableTenue& d)
    {
        std::string r;
        for (const auto& [c, e] : d.tenus.sommes)
            for (const auto& x : totaux::ecarts(db, d.tenus.table + QLatin1Char('.') + c))
                r += x.total.toStdString() + " [" + x.cle.toStdString() + "] " + std::to_string(x.tenu) + " / " + std::to_string(x.frais) + "\n";
        return r;
    }
};

// A row of the source with every column the totals read: keys of one of two values, amounts,
// a live status, a readable date.
QVariantMap rangee(const totaux::TableTenue& d, const QString& cle, double montant)
{
    static int rang = 0;
    QVariantMap r{{QStringLiteral("iu"), QStringLiteral("T%1").arg(++rang)}};
    for (QString c : d.tenus.colonnesLues.split(QLatin1Char(','))) {
        c = c.trimmed();
        if (c == QLatin1String("status")) r.insert(c, QStringLiteral("0"));
        else if (c == QLatin1String("date_operation")) r.insert(c, QStringLiteral("2026-01-05"));
        else if (c == QLatin1String("sens")) r.insert(c, montant > 20 ? QStringLiteral("entree") : QStringLiteral("sortie"));
        else if (QStringList{"montant", "montant_recu", "montant_remis", "profit", "tot_pv"}.contains(c)) r.insert(c, montant);
        else if (QStringList{"remise", "tva"}.contains(c)) r.insert(c, montant / 10);
        else r.insert(c, cle);
    }
    return r;
}

TEST_F(TotauxTenus, ChaqueTableTenueSuitSesLignesAChaqueEcriture)
{
    ouvrirBase();
    auto& b = DatabaseService::instance();
    for (const totaux::TableTenue* d : {&totaux::soldesCaisseChange(), &totaux::joursMobileMoney(), &totaux::joursChanges(), &totaux::recettesCourses(),
                                        &totaux::depensesCourses(), &totaux::taxesParJour()}) {
        const QString source = d->tenus.source;
        SCOPED_TRACE(d->tenus.table.toStdString());
        ASSERT_TRUE(b.db().tableExiste(d->tenus.table));
        qint64 premier = 0, second = 0;
        struct Ecriture {
            const char* quoi;
            std::function<void()> faire;
        };
        const QList<Ecriture> ecritures{
            {"deux lignes ajoutées", [&] {
                 premier = b.insert(source, rangee(*d, "A", 40));
                 second = b.insert(source, rangee(*d, "B", 15.25));
             }},
            {"une troisième sous la même clé", [&] { b.insert(source, rangee(*d, "A", 2.5)); }},
            {"un montant changé", [&] {
                 QVariantMap m = rangee(*d, "A", 55.75);
                 b.update(source, m, "id = ?", {premier});
             }},
            {"une ligne passée sous l'autre branche", [&] { b.update(source, {{"id_suc", "B"}}, "id = ?", {premier}); }},
            {"une ligne annulée", [&] { b.update(source, {{"status", "1"}}, "id = ?", {second}); }},
            {"une ligne annulée rendue vivante", [&] { b.update(source, {{"status", "0"}}, "id = ?", {second}); }},
            {"une ligne effacée", [&] { b.remove(source, "id = ?", {premier}); }},
            {"toutes effacées", [&] { b.remove(source); }},
        };
        for (const Ecriture& e : ecritures) {
            e.faire();
            EXPECT_EQ(ecartsDe(b.db(), *d), "") << e.quoi;
        }
        EXPECT_EQ(b.db().scalaire("SELECT COUNT(*) FROM " + d->tenus.table).toInt(), 0) << "a key without rows keeps no total";
    }
}

TEST_F(TotauxTenus, LEtapeDesEcolesRemetLesTotauxEnRetardSurLeursLignesEtLesEnvoie)
{
    prefs().setString("annee", "2025-2026");
    SqliteDb& db = ouvrirBase();
    // A file of the program before the step: its totals moved only where a road moved them.
    for (const auto& l : db.query("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'totaux_ecole_%'"))
        db.exec("DROP TRIGGER " + l.value("name").toString());
    db.exec("DROP TABLE ecole_annee_courante");
    const auto paiement = [&](const char* code, const char* frais, double pv, const char* annee, const char* status = "0") {
        db.execute("INSERT INTO ventes (barcode, id_categorie, id_produit, pv, tot_pv, operation, status, idm, id_suc, iu, etat) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, 'M1', 'S1', ?, 'ok')",
                   {code, frais, frais, pv, pv, annee, status, QStringLiteral("%1%2%3").arg(code, frais).arg(pv)});
    };
    paiement("E1", "FRSC", 100, "2025-2026");
    paiement("E1", "TRANS", 7, "2025-2026");
    paiement("E1", "FRSC", 40, "2024-2025");
    paiement("E1", "FRSC", 9, "2025-2026", "1");
    paiement("E2", "FRSC", 50, "2025-2026");
    for (const auto& [code, paye] : {std::pair{"E1", 0.0}, std::pair{"E2", 50.0}})
        db.execute("INSERT INTO apprenants (code, paye, idm, id_suc, etat) VALUES (?, ?, 'M1', 'S1', 'ok')", {code, paye});
    for (const auto& [annee, paye] : {std::pair{"2025-2026", 107.0}, std::pair{"2024-2025", 80.0}})
        db.execute("INSERT INTO inscriptions_ecole (iu, matricule, annee_scolaire, montant_paye, idm, id_suc, status, etat) "
                   "VALUES (?, 'E1', ?, ?, 'M1', 'S1', '0', 'ok')",
                   {QStringLiteral("INS") + annee, annee, paye});
    EXPECT_FALSE(totaux::ecarts(db, "inscriptions_ecole.montant_paye").isEmpty());

    MigrationV68().upgrade(db, prefs());
    EXPECT_TRUE(totaux::ecarts(db).isEmpty());
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT paye FROM apprenants WHERE code = 'E1'").toDouble(), 100);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT montant_paye FROM inscriptions_ecole WHERE annee_scolaire = '2024-2025'").toDouble(), 40);
    // Only the rows it moved go up again.
    EXPECT_EQ(db.scalaire("SELECT GROUP_CONCAT(code || ':' || etat) FROM (SELECT * FROM apprenants ORDER BY code)").toString(), "E1:no,E2:ok");
    EXPECT_EQ(db.scalaire("SELECT GROUP_CONCAT(annee_scolaire || ':' || etat) FROM (SELECT * FROM inscriptions_ecole ORDER BY annee_scolaire)").toString(),
              "2024-2025:no,2025-2026:ok");
    // Run again, it changes nothing.
    db.exec("UPDATE apprenants SET etat = 'ok'; UPDATE inscriptions_ecole SET etat = 'ok'");
    MigrationV68().upgrade(db, prefs());
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM apprenants WHERE etat = 'no'").toInt() + db.scalaire("SELECT COUNT(*) FROM inscriptions_ecole WHERE etat = 'no'").toInt(), 0);
    // Without a current year the learners' school fee counts nothing, as the payment sheet reads it.
    totaux_ecole::suivreAnnee(db, QString());
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT TOTAL(paye) FROM apprenants").toDouble(), 0);
    EXPECT_TRUE(totaux::ecarts(db).isEmpty());
}

TEST_F(TotauxTenus, LEtapeDesComptesRemetLesComptesEnRetardSurLeursOperationsPuisLesSuit)
{
    SqliteDb& db = ouvrirBase();
    // A file of the program before the step: an operation deleted from the history left its
    // account as it was.
    for (const auto& l : db.query("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'totaux_comptes_%'"))
        db.exec("DROP TRIGGER " + l.value("name").toString());
    db.exec("INSERT INTO comptes_epargne (iu_membre, numero_compte, iu_produit, devise, entree, sortie, interet, status) VALUES ('MB1', 'A1', 'PE1', 'FC', 90, 4, 0, '0')");
    db.exec("INSERT INTO comptes_credit (iu_membre, numero_compte, iu_produit, devise, octroi, rembours, penalite, taux, status) "
            "VALUES ('MB1', 'K1', 'PC1', 'FC', 500, 0, 0, 25, '0')");
    const auto op = [&](const char* iu, const char* numero, const char* produit, const char* type, const char* operation, double montant, const char* statut) {
        db.execute("INSERT INTO operations (iu, iu_membre, numero_compte, iu_produit, type, operation, montant, devise, status, idm, id_suc) "
                   "VALUES (?, 'MB1', ?, ?, ?, ?, ?, 'FC', ?, 'M1', 'S1')",
                   {iu, numero, produit, type, operation, montant, statut});
    };
    op("C1", "A1", "PE1", "Epargne", "depot", 90, "0");
    op("C2", "A1", "PE1", "Epargne", "retrait", 4, "1");   // deleted
    op("C3", "K1", "PC1", "Credit", "octroi", 500, "0");
    op("C4", "K1", "PC1", "Credit", "Taux interet", 25, "0");
    op("C5", "K1", "PC1", "Credit", "remboursement", 60, "0");   // received, its account not moved
    EXPECT_FALSE(totaux::ecarts(db, "comptes_epargne.sortie").isEmpty());
    EXPECT_FALSE(totaux::ecarts(db, "comptes_credit.rembours").isEmpty());

    MigrationV70().upgrade(db, prefs());
    EXPECT_TRUE(totaux::ecarts(db).isEmpty());
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT sortie FROM comptes_epargne").toDouble(), 0);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT rembours FROM comptes_credit").toDouble(), 60);
    // From then on the accounts follow their operations.
    db.exec("UPDATE operations SET status = '1' WHERE iu = 'C5'; UPDATE operations SET status = '0' WHERE iu = 'C2'");
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT rembours FROM comptes_credit").toDouble(), 0);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT sortie FROM comptes_epargne").toDouble(), 4);
    EXPECT_TRUE(totaux::ecarts(db).isEmpty());
}

TEST_F(TotauxTenus, LaListeNommeChaqueTotalUneFoisAvecSesTablesEtSesDeuxRequetes)
{
    QSet<QString> noms;
    for (const auto& t : totaux::liste()) {
        EXPECT_FALSE(noms.contains(t.nom)) << t.nom.toStdString();
        noms.insert(t.nom);
        EXPECT_TRUE(t.nom.contains(QLatin1Char('.'))) << t.nom.toStdString();
        EXPECT_TRUE(t.tables.contains(t.nom.section(QLatin1Char('.'), 0, 0))) << t.nom.toStdString();
        for (const QString& q : {t.tenu, t.frais}) EXPECT_TRUE(q.contains(QRegularExpression("AS cle, .+ AS valeur FROM "))) << q.toStdString();
    }
    for (const char* n : {"inscriptions_ecole.montant_paye", "apprenants.paye", "caisse_change_soldes.entrees", "caisse_change_soldes.sorties",
                          "operations_mobile_money_jours.montant", "operations_changes_jours.profit", "recettes_courses.montant",
                          "depenses_courses.montant", "taxes_par_jour.montant", "consultations.montant_paye", "hotel_factures.montant_paye",
                          "comptes_epargne.entree", "comptes_epargne.sortie", "comptes_epargne.interet", "comptes_credit.octroi", "comptes_credit.rembours",
                          "comptes_credit.penalite", "comptes_credit.taux", "totaux_epargne_carte.solde", "totaux_epargne_carte.lignes", "produits.qte"})
        EXPECT_TRUE(noms.contains(QString::fromLatin1(n))) << n;
}
}
