// An inventory's validation while other writers write between its batches: the till selling the
// counted products, a validation cut half-way and run again, a session validated a second time.
// The batches are counted in units, so where each one ends is the same on any machine, and the
// other writer is let in at a chosen commit of the validation, never after a time.
#include "inventaire/inventaire_service.h"
#include "outils_inventaire_tests.h"
#include "services/ecriture_par_lots.h"
#include "services/schema/totaux_liste.h"
#include "services/stock_service.h"
#include "ventes/caisse_service.h"
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>

using namespace zolt;

namespace test_validation_et_autres_ecritures {

constexpr int nbProduits = 40;
constexpr int unitesParLot = 4;
constexpr double pa = 5;
constexpr double stockInitial = 20;
// Gaps that do not cancel out, so that the value of the gaps tells which were written.
constexpr double ecarts[] = {-3, 0, 2, 4};

QString codeBarre(int i) { return QStringLiteral("CA%1").arg(i, 3, 10, QLatin1Char('0')); }
double ecartDe(int i) { return ecarts[i % 4]; }

// The validation's worker held right after one of its commits, the write lock free, until the
// test lets it go: another writer then lands between two of its batches.
struct ArretApresUnLot {
    explicit ArretApresUnLot(int lot) : _etat(std::make_shared<Etat>())
    {
        _etat->lot = lot;
        auto e = _etat;
        SqliteDb::observerPas([e](const PasInstruction& m) {
            // The worker is the thread that lists the session's lines.
            if (m.sql.startsWith(QLatin1String("SELECT id FROM inventaire_lignes"))) e->travail.store(QThread::currentThread());
            if (QThread::currentThread() != e->travail.load() || m.sql.trimmed() != QLatin1String("COMMIT")) return;
            if (++e->commits != e->lot) return;
            e->atteint = true;
            // Bounded only so that a failed case cannot hang the run.
            e->libre.tryAcquire(1, 120000);
        });
    }
    ~ArretApresUnLot()
    {
        liberer();
        SqliteDb::observerPas({});
    }
    bool atteint() const { return _etat->atteint.load(); }
    // The worker's commits so far.
    int commits() const { return _etat->commits.load(); }
    void liberer()
    {
        if (!_etat->libere.exchange(true)) _etat->libre.release(1);
    }

private:
    struct Etat {
        int lot = 0;
        std::atomic<QThread*> travail{nullptr};
        std::atomic<int> commits{0};
        std::atomic<bool> atteint{false};
        std::atomic<bool> libere{false};
        QSemaphore libre;
    };
    std::shared_ptr<Etat> _etat;
};

class ValidationEtAutresEcritures : public test::AvecInventaire {
protected:
    void SetUp() override
    {
        AvecInventaire::SetUp();
        // The cashier of the till, user U7 of the branch; no upload pass marks rows meanwhile.
        for (const auto& [cle, valeur] : {std::pair{"id", "U7"}, {"email", "kasa@boutique.cd"}, {"devise", "FC"},
                                          {"secteur", "VENTE EN GROS ET DETAIL"}, {"auto_sync_active", "non"}})
            prefs().setString(cle, valeur);
        CaisseService::oublierCles();
        // Named in the order of their barcodes: the page, and so the session's lines, list them so.
        for (int i = 0; i < nbProduits; ++i)
            produit(QStringLiteral("Article %1").arg(i, 3, 10, QLatin1Char('0')), codeBarre(i), stockInitial, {{"pa", pa}});
    }

    // A session counted as the count screen counts: its page anchors each product's stock in its
    // journal and gives it as the theoretical stock, each count differing from it by its gap.
    QString sessionComptee()
    {
        const QString code = attendre(service.creer("2026-12-15", "S1", "Mensuel"));
        const Lignes page = attendre(service.produitsPage(0, "", "S1"));
        EXPECT_EQ(page.size(), nbProduits);
        for (const auto& p : page) {
            const QString bc = p.value("barcode").toString();
            const double theorique = p.value("qte").toDouble();
            attendre(service.sauverLigne(code, bc, "S1", p.value("produit").toString(), theorique + ecartDe(bc.mid(2).toInt()), pa, theorique));
        }
        return code;
    }
    // The till sells `q` of each product: its cart lines added, then the sale paid in cash.
    static void vendre(const QStringList& codes, double q)
    {
        for (const QString& bc : codes) {
            const auto p = CaisseService::produitParCode(bc, "M1", "S1");
            ASSERT_TRUE(p.has_value()) << bc.toStdString();
            CaisseService::ajouterLocal(*p, q);
        }
        VenteCaisse v;
        v.devise = "FC";
        v.totalTtc = CaisseService::totaux(CaisseService::lignesPanier("U7", "M1", "S1"), 0, false).ttc;
        v.montantRecu = QString::number(v.totalTtc, 'f', 0);
        CaisseService::validerLocal(v);
    }
    // The session's figures as its gaps make them: the lines whose gap moves the stock, and their value.
    static QPair<int, double> chiffresAttendus()
    {
        int n = 0;
        double v = 0;
        for (int i = 0; i < nbProduits; ++i)
            if (ecartDe(i) != 0) {
                ++n;
                v += ecartDe(i) * pa;
            }
        return {n, v};
    }
    QVariantMap sessionStockee(const QString& code)
    {
        return bdd().rawQuery("SELECT * FROM inventaires WHERE code = ?", {code}).value(0);
    }
    int mouvementsInventaire() { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Inventaire'").toInt(); }
    // Products whose stock differs from their journal, and any other kept total that differs from its rows.
    static QString ecartsDesTotaux()
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(bdd().db()))
            r << QStringLiteral("%1 [%2] : %3 tenu, %4 compté").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(QStringLiteral(" | "));
    }
    // The validation's result and the session stored: validated, with the figures of its gaps.
    void verifierChiffres(const QVariantMap& r, const QString& code)
    {
        const auto [nb, valeur] = chiffresAttendus();
        EXPECT_EQ(r.value("nb_produits").toInt(), nbProduits);
        EXPECT_EQ(r.value("nb_ecarts").toInt(), nb);
        EXPECT_NEAR(r.value("valeur_ecart").toDouble(), valeur, 1e-9);
        const QVariantMap s = sessionStockee(code);
        EXPECT_EQ(s.value("statut").toString(), "valide");
        EXPECT_EQ(s.value("nb_produits").toInt(), nbProduits);
        EXPECT_EQ(s.value("nb_ecarts").toInt(), nb);
        EXPECT_NEAR(s.value("valeur_ecart").toDouble(), valeur, 1e-9);
        EXPECT_EQ(s.value("etat").toString(), "no");
    }

    InventaireService service;
};

// The till sells counted products while the validation runs, between two of its batches: the
// products whose lines it had reached and those it had not. Each ends at its count less what was
// sold, its stock equal to its journal, and the session's figures are its gaps.
TEST_F(ValidationEtAutresEcritures, UneVenteFaiteEntreDeuxLotsDeLaValidationResteComptee)
{
    const QString code = sessionComptee();
    EcritureParLots::fixerUnitesParLot(unitesParLot);
    // After its third batch: the first 12 lines are written, the others not yet reached.
    constexpr int lotsAvant = 3;
    ArretApresUnLot arret(lotsAvant);
    auto validation = service.valider(code, "S1");
    ASSERT_TRUE(attendreQue([&] { return arret.atteint(); }));
    const int atteintes = lotsAvant * unitesParLot;
    // The lines of the committed batches moved, those of the batch in progress not yet.
    int dejaEcrits = 0;
    for (int i = 0; i < atteintes; ++i) dejaEcrits += ecartDe(i) != 0;
    EXPECT_EQ(mouvementsInventaire(), dejaEcrits);

    // Sold: two products already validated, the 28 products not yet reached.
    constexpr double vendu = 3;
    QStringList vendus;
    for (int i = atteintes - 2; i < nbProduits; ++i) vendus << codeBarre(i);
    ASSERT_NO_FATAL_FAILURE(vendre(vendus, vendu));
    arret.liberer();
    const QVariantMap r = attendre(std::move(validation));
    EXPECT_GT(arret.commits(), lotsAvant) << "la validation s'est poursuivie en d'autres lots après la vente";

    verifierChiffres(r, code);
    for (int i = 0; i < nbProduits; ++i) {
        const QString bc = codeBarre(i);
        SCOPED_TRACE(bc.toStdString());
        const double sortie = vendus.contains(bc) ? vendu : 0;
        EXPECT_NEAR(stockLocal(bc), stockInitial + ecartDe(i) - sortie, 1e-4);
        const Lignes m = bdd().rawQuery("SELECT qte, new_qte, etat FROM entre_sorties WHERE barcode = ? AND operation = 'Inventaire'", {bc});
        ASSERT_EQ(m.size(), ecartDe(i) != 0 ? 1 : 0);
        if (m.isEmpty()) continue;
        EXPECT_DOUBLE_EQ(m[0].value("qte").toDouble(), ecartDe(i));
        EXPECT_DOUBLE_EQ(m[0].value("new_qte").toDouble(), stockInitial + ecartDe(i));
        EXPECT_EQ(m[0].value("etat").toString(), "no");
    }
    EXPECT_EQ(ecartsDesTotaux(), "");
    // The sale itself is whole: one paid line per product sold.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE status = '0' AND qte = ?", {vendu}).toInt(), vendus.size());
}

// A validation cut by a failure after some of its batches leaves them and the session open; run
// again, it writes each missing movement once and ends with the figures of the whole session,
// those of the cut run's batches included, as an uncut run does.
TEST_F(ValidationEtAutresEcritures, UneValidationCoupeeReprendEtCompteToutLaSession)
{
    const QString code = sessionComptee();
    EcritureParLots::fixerUnitesParLot(unitesParLot);
    // The movement of line 22 is refused: the batch of lines 21 to 24 is undone, the five before stay.
    db->exec(QStringLiteral("CREATE TRIGGER coupure BEFORE INSERT ON entre_sorties WHEN NEW.barcode = '%1' "
                            "BEGIN SELECT RAISE(ABORT, 'coupure'); END")
                 .arg(codeBarre(22)));
    EXPECT_FALSE(erreurDe(service.valider(code, "S1")).isEmpty());
    int avant = 0;
    for (int i = 0; i < 20; ++i) avant += ecartDe(i) != 0;
    EXPECT_EQ(mouvementsInventaire(), avant);
    EXPECT_EQ(sessionStockee(code).value("statut").toString(), "en_cours");
    db->exec("DROP TRIGGER coupure");

    verifierChiffres(attendre(service.valider(code, "S1")), code);
    EXPECT_EQ(mouvementsInventaire(), chiffresAttendus().first);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM (SELECT num FROM entre_sorties WHERE operation = 'Inventaire' GROUP BY num HAVING COUNT(*) > 1)").toInt(), 0);
    for (int i = 0; i < nbProduits; ++i) EXPECT_NEAR(stockLocal(codeBarre(i)), stockInitial + ecartDe(i), 1e-4) << codeBarre(i).toStdString();
    EXPECT_EQ(ecartsDesTotaux(), "");
}

// A session validated a second time is refused in French and writes nothing: its figures, its
// upload marks, the journal and the stock stay as the first validation left them.
TEST_F(ValidationEtAutresEcritures, UneSessionValideeDeuxFoisGardeSesChiffresEtNEcritRien)
{
    const QString code = sessionComptee();
    const QVariantMap premiere = attendre(service.valider(code, "S1"));
    const auto [nbAttendus, valeurAttendue] = chiffresAttendus();
    EXPECT_EQ(premiere.value("nb_ecarts").toInt(), nbAttendus);
    // Sent since: the rows are marked as sent.
    for (const char* table : {"inventaires", "inventaire_lignes", "entre_sorties", "produits"})
        db->exec(QStringLiteral("UPDATE %1 SET etat = 'ok'").arg(QLatin1String(table)));
    const QVariantMap avant = sessionStockee(code);

    // Every write of the inventory's tables, the stock's and the sales', from any connection.
    auto ecritures = std::make_shared<std::atomic<int>>(0);
    SqliteDb::observerPas([ecritures](const PasInstruction& m) {
        const QString sql = m.sql.trimmed();
        bool ecrit = false;
        for (const char* mot : {"INSERT", "UPDATE", "DELETE", "REPLACE"}) ecrit |= sql.startsWith(QLatin1String(mot), Qt::CaseInsensitive);
        bool table = false;
        for (const char* t : {"inventaires", "inventaire_lignes", "entre_sorties", "produits", "ventes"}) table |= sql.contains(QLatin1String(t));
        if (ecrit && table) ++*ecritures;
    });
    const QString refus = erreurDe(service.valider(code, "S1"));
    SqliteDb::observerPas({});
    EXPECT_EQ(refus, "Exception: " + InventaireService::refusValidation());
    EXPECT_EQ(InventaireService::refusValidation(),
              "Cet inventaire est déjà validé : ses écarts sont déjà dans le stock, il n'est pas validé une seconde fois.");
    EXPECT_EQ(ecritures->load(), 0);
    EXPECT_EQ(sessionStockee(code), avant);
    EXPECT_EQ(avant.value("nb_ecarts").toInt(), nbAttendus);
    EXPECT_NEAR(avant.value("valeur_ecart").toDouble(), valeurAttendue, 1e-9);
    EXPECT_EQ(mouvementsInventaire(), nbAttendus);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt(), 0);
    for (int i = 0; i < nbProduits; ++i) EXPECT_NEAR(stockLocal(codeBarre(i)), stockInitial + ecartDe(i), 1e-4);
    // The session takes no count either, and stays validated.
    EXPECT_EQ(attendre(service.etat(code, "S1")), InventaireService::EtatSession::Validee);
}
}
