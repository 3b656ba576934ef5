// The subscribers' import stopped part-way, for real: by the disk full (the worker's connection
// may grow the file by a few pages), or by another process holding the write lock from the end
// of the third batch. The batches before the failure stay, each subscriber with his prestations;
// the import says what they wrote, what was not and why; and the same sheet imported again, which
// takes up the cut run's key base, writes the rest and nothing twice.
#include "abonnes/abonnes_import_export_service.h"
#include "arrets_import.h"
#include "cles_synchronisees.h"
#include "outils_abonnes.h"
#include "services/ecriture_par_lots.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class ImportAbonnesCoupe : public AvecFenetre {
protected:
    void SetUp() override
    {
        AvecFenetre::SetUp();
        preparer({{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Lubo"}, {"email", "lubo@zolt.cd"}, {"internet_only", "non"}, {"auto_sync_active", "non"}});
    }
    static QList<QVariantMap> feuille(int n)
    {
        QList<QVariantMap> r;
        for (int i = 0; i < n; ++i)
            r << QVariantMap{{"nom", QStringLiteral("Abonné %1").arg(i)}, {"telephone", QStringLiteral("08%1").arg(i, 8, 10, QLatin1Char('0'))},
                             {"nombre_prestation", "2"}, {"cout_unit_prestation", "5"}, {"devise", "USD"}};
        return r;
    }
    int compte(const QString& sql) { return db.db().scalaire(sql).toInt(); }
};

TEST_F(ImportAbonnesCoupe, UnImportCoupeDitCeQuIlAEcritEtLaMemeFeuilleLeTermineSansDoublon)
{
    constexpr int lignes = 600;
    const QString reprise = QStringLiteral("Importez à nouveau le même fichier pour terminer : ce qui est déjà importé ne sera pas écrit deux fois.");
    for (const CasCoupure& c : casDeCoupure()) {
        SCOPED_TRACE(c.quoi);
        db.execute("DELETE FROM prestation_abonnes");
        db.execute("DELETE FROM abonnes_service");
        // Each case a sheet of its own, so that the second does not take up the first's keys.
        QList<QVariantMap> l = feuille(lignes);
        for (QVariantMap& x : l) x.insert("adresse", QString::fromLatin1(c.quoi));
        EcritureParLots::fixerUnitesParLot(100);
        const ResultatImportAbonnes coupe = sousCoupure(c.coupure, db.chemin(), 40, 3,
                                                        [&] { return attendre(AbonnesService::insertAbonnesBulk(l, "S1")); });
        const int ecrits = compte("SELECT COUNT(*) FROM abonnes_service");
        EXPECT_GT(ecrits, 0);
        EXPECT_LT(ecrits, lignes);
        EXPECT_EQ(ecrits % 100, 0);
        if (c.coupure == Coupure::verrouTenu) EXPECT_EQ(ecrits, 300);
        EXPECT_EQ(coupe.abonnes, ecrits);
        EXPECT_EQ(coupe.prestations, 2 * ecrits);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM prestation_abonnes"), 2 * ecrits) << "chacun avec ses prestations";
        EXPECT_EQ(coupe.erreur, QStringLiteral("Les %1 derniers abonnés du fichier n'ont pas été écrits. ").arg(lignes - ecrits) + c.pourquoi);
        EXPECT_EQ(coupe.reprise, reprise);

        const ResultatImportAbonnes suite = attendre(AbonnesService::insertAbonnesBulk(l, "S1"));
        EXPECT_EQ(suite.erreur, QString());
        EXPECT_EQ(suite.dejaPresents, ecrits);
        EXPECT_EQ(suite.abonnes, lignes - ecrits);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM abonnes_service"), lignes);
        EXPECT_EQ(compte("SELECT COUNT(DISTINCT nom) FROM abonnes_service"), lignes);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM prestation_abonnes"), 2 * lignes);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM (SELECT iu FROM prestation_abonnes UNION ALL SELECT iu FROM abonnes_service)"),
                  compte("SELECT COUNT(*) FROM (SELECT iu FROM prestation_abonnes UNION SELECT iu FROM abonnes_service)"))
            << "une clé donnée deux fois";
        EXPECT_TRUE(clesSynchronisees(db.db()));
    }
}
}
