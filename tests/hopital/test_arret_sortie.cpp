// A discharge killed in a child process while its transaction commits, then run again on the same
// profile: the restart finds the stay untouched (bed occupied, nothing archived, no closed stay),
// and the discharge then goes through whole. A stay's receipt deleted from the history likewise:
// the restart finds the receipt live and the stay's paid amount on it, then the deletion moves both.
#include "historique/suppression_vente.h"
#include "hopital/admission_hopital.h"
#include "hopital/sejour_hopital.h"
#include "fixture.h"
#include "processus_enfant.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace test_arret_sortie {

// Set by the update hook and read by the commit hook. It stays true once set, so the first commit
// after a write to the watched table is the one that stops.
bool litLibere = false;

// The discharge writes the bed's table; the receipt case points this at another table before it
// installs the hooks.
const char* tableAttendue = "admissionHopital";

// SQLite calls this for a row inserted, updated or deleted on the hooked connection, while the
// transaction is still open. The kind of change and the row are ignored: a write to the watched
// table is enough.
void surEcriture(void*, int, const char*, const char* table, sqlite3_int64)
{
    if (std::strcmp(table, tableAttendue) == 0) litLibere = true;
}

// Every row of the discharge is written: the commit stops for good and the parent kills the child.
int surCommit(void*)
{
    // Zero lets a commit go on, while another value would turn it into a rollback. Commits that
    // have not touched the watched table pass through here.
    if (!litLibere) return 0;
    std::printf("DANS_LA_TRANSACTION\n");
    // Output to a pipe is held in a buffer, and the loop below does not return to empty it.
    // Without the flush the parent would wait for a line that stays in the child.
    std::fflush(stdout);
    // pause() returns after a handled signal, hence the loop: the transaction must stay open until
    // the process is killed.
    for (;;) ::pause();
}

// The child's side. The DISABLED_ prefix keeps these cases out of an ordinary run, and
// entrerEnMarchand makes them skip when the profile variable gives no profile.
class EnfantSortie : public ZoltTest {
protected:
    // The child's merchant on the profile its parent names, the clock held and the base open, its
    // path printed for the parent; false when the parent did not start the case.
    bool entrerEnMarchand(const char* variableProfil)
    {
        // Returns before the preferences or the base are touched, so a case started without its
        // parent writes nothing to them.
        if (entrerDansLeProfil(variableProfil).isEmpty()) return false;
        // Both runs hold the same time, which makes the discharge key predictable: 10:00:00 on 18
        // December gives "BS20261218100000".
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@b.cd"}}) prefs().setString(k, v);
        auto& db = DatabaseService::instance();
        db.ouvrirSynchrone();
        std::printf("BASE=%s\n", qPrintable(db.chemin()));
        return true;
    }
};

class ArretSortie : public ArretEnfantTest {};

TEST_F(EnfantSortie, DISABLED_Sortie)
{
    if (!entrerEnMarchand("ZOLT_TEST_ENFANT_SORTIE")) GTEST_SKIP() << "lancé par ArretSortie";
    auto& db = DatabaseService::instance();
    // The profile outlives the killed run. Seeding just when it is empty lets the restart work on
    // what the first run left behind, instead of on fresh rows.
    if (db.db().scalaire("SELECT COUNT(*) FROM patients").toInt() == 0) {
        db.insert("chambresHopital", {{"code", "A"}, {"tarif", 20.0}, {"nombre_max", 2}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "CA"}});
        db.insert("admissionHopital", {{"code", "L1"}, {"codechambre", "A"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "LL1"}});
        db.insert("patients", {{"iu", "P1"}, {"nom", "Kabila"}, {"prenom", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        db.transaction([&](Transaction& t) { hopital::ouvrirSejour(t, {"P1", "Kabila Jean", "A", "L1", 5, QDate(2026, 12, 15)}, nullptr); });
        db.insert("soins", {{"description", "Perfusion"}, {"idpatient", "P1"}, {"codechambre", "A"}, {"codelit", "L1"}, {"idm", "M1"}, {"id_suc", "S1"},
                            {"iu", "S1"}});
        db.insert("facturepatient", {{"idpatient", "P1"}, {"prix", 40.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "F1"}});
    }
    // Read from the base and not kept from the seeding, because the restart skips the seeding.
    const QString stay = db.db().scalaire("SELECT iu_hospital FROM patients WHERE iu = 'P1'").toString();
    // Counts closed stays, beds held by P1 and archived care lines, before the discharge. The
    // parent looks for 0, 1 and 0 in the restart's output.
    std::printf("AVANT=%d OCCUPE=%d ARCHIVES=%d\n", db.db().scalaire("SELECT COUNT(*) FROM litigeHopital").toInt(),
                db.db().scalaire("SELECT COUNT(*) FROM admissionHopital WHERE codepatient = 'P1'").toInt(),
                db.db().scalaire("SELECT COUNT(*) FROM soins WHERE etat = 'archive'").toInt());
    // The hooks come after the seeding, whose own commits write to the bed's table and would stop
    // the child too early. Without the variable the discharge runs to its end, as the restart
    // needs.
    if (qEnvironmentVariableIsSet("ZOLT_TEST_ARRET_SORTIE")) {
        sqlite3_update_hook(db.db().handle(), surEcriture, nullptr);
        sqlite3_commit_hook(db.db().handle(), surCommit, nullptr);
    }
    QString erreur;
    const hopital::Sortie s = hopital::sortirPatient({"L1", "A", "P1", "Kabila Jean", stay, 20}, &erreur);
    // Reached when the commit was not held; the parent finds the new key in this line.
    std::printf("SORTIE=%s %s\n", qPrintable(s.cle), qPrintable(erreur));
    std::fflush(stdout);
}

TEST_F(ArretSortie, AKillWhileTheDischargeCommitsLeavesNoHalfOfIt)
{
    QByteArray s2;
    int code = -1;
    // A fatal failure inside the helper returns from the helper alone. The wrapper ends this test
    // too, before it reads an output and an exit code that were not filled in.
    ASSERT_NO_FATAL_FAILURE(arreterPuisRelancer({"EnfantSortie.DISABLED_Sortie", "ZOLT_TEST_ENFANT_SORTIE", "ZOLT_TEST_ARRET_SORTIE"}, s2, code));
    EXPECT_EQ(code, 0) << s2.toStdString();
    // The restart found no part of the killed discharge.
    EXPECT_TRUE(s2.contains("AVANT=0 OCCUPE=1 ARCHIVES=0")) << s2.toStdString();
    EXPECT_TRUE(s2.contains("SORTIE=BS20261218100000")) << s2.toStdString();
    sqlite3* db = ouvrirBaseEnfant(s2);
    ASSERT_NE(db, nullptr) << s2.toStdString();
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM litigeHopital"), 1);
    // The invoice of 40 plus three days, 15 to 18 December, at 20 a day: 100.
    EXPECT_EQ(valeurSql(db, "SELECT montant FROM litigeHopital"), 40 + 3 * 20);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM soins WHERE etat = 'archive'"), 1);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM facturepatient WHERE etat = 'archive'"), 1);
    // The base holds one bed and one patient, so a count of 1 here and on the next line means that
    // both sides of the link were released.
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM admissionHopital WHERE codepatient = 'no'"), 1);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM patients WHERE code_lit = 'no'"), 1);
    sqlite3_close(db);
}

TEST_F(EnfantSortie, DISABLED_SuppressionRecu)
{
    if (!entrerEnMarchand("ZOLT_TEST_ENFANT_RECU")) GTEST_SKIP() << "lancé par ArretSortie";
    auto& db = DatabaseService::instance();
    // The closed stay is the last of the three seeded rows, so its presence shows that the seeding
    // went through.
    if (db.db().scalaire("SELECT COUNT(*) FROM litigeHopital").toInt() == 0) {
        db.insert("patients", {{"iu", "P1"}, {"nom", "Kabila"}, {"prenom", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        // The receipt belongs to the stay by id_produit, which holds the same "UH1" as the
        // iu_hospital of the closed stay below.
        db.insert("ventes", {{"id_produit", "UH1"}, {"pv", 200.0}, {"status", "0"}, {"nature", "HOSPITALISATION"}, {"idm", "M1"}, {"id_suc", "S1"},
                             {"iu", "R1"}});
        db.insert("litigeHopital", {{"iu", "BS1"}, {"iu_hospital", "UH1"}, {"idpatient", "P1"}, {"montant", 500.0}, {"paye", 200.0}, {"status", 0},
                                    {"idm", "M1"}, {"id_suc", "S1"}});
    }
    // Prints the stay's paid amount, then the sum of the live receipts. TOTAL gives 0 rather than
    // null when no row matches, and %g drops the decimals, so 200.0 prints as "200".
    std::printf("AVANT=%g/%g\n", db.db().scalaire("SELECT paye FROM litigeHopital").toDouble(),
                db.db().scalaire("SELECT TOTAL(pv) FROM ventes WHERE status = '0'").toDouble());
    if (qEnvironmentVariableIsSet("ZOLT_TEST_ARRET_RECU")) {
        // Must be set before the hooks: the stop then falls on the commit that carries the change
        // to the receipt's row.
        tableAttendue = "ventes";
        sqlite3_update_hook(db.db().handle(), surEcriture, nullptr);
        sqlite3_commit_hook(db.db().handle(), surCommit, nullptr);
    }
    const qint64 id = db.db().scalaire("SELECT id FROM ventes WHERE iu = 'R1'").toLongLong();
    std::printf("SUPPRESSION=%s\n", qPrintable(SuppressionVente::supprimerLocale(db, id, "M1", "S1", "Agent")));
    std::fflush(stdout);
}

TEST_F(ArretSortie, AKillWhileAStayReceiptsDeletionCommitsLeavesTheStayOnItsReceipts)
{
    QByteArray s2;
    int code = -1;
    ASSERT_NO_FATAL_FAILURE(arreterPuisRelancer({"EnfantSortie.DISABLED_SuppressionRecu", "ZOLT_TEST_ENFANT_RECU", "ZOLT_TEST_ARRET_RECU"}, s2, code));
    EXPECT_EQ(code, 0) << s2.toStdString();
    // Both figures still agree after the kill. A receipt deleted on its own would have shown
    // 200/0, and a paid amount lowered on its own 0/200.
    EXPECT_TRUE(s2.contains("AVANT=200/200")) << s2.toStdString();
    sqlite3* db = ouvrirBaseEnfant(s2);
    ASSERT_NE(db, nullptr) << s2.toStdString();
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM ventes WHERE status = '0'"), 0);
    // Taking the receipt of 200 off the 200 paid leaves 0 on the stay, and the patient's own paid
    // figure must read 0 as well.
    EXPECT_EQ(valeurSql(db, "SELECT paye FROM litigeHopital"), 0);
    EXPECT_EQ(valeurSql(db, "SELECT total_paye_hospit FROM patients"), 0);
    sqlite3_close(db);
}
}
