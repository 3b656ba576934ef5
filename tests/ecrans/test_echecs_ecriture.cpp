// A write the database refuses, on screens of several areas and sectors: the user reads what was
// not saved and what to do, in French, never SQLite's text nor the statement it ran, and nothing
// is written.
#include "ecrans_qui_ecrivent.h"
#include "marchand_de_test.h"
#include "navigateur_de_test.h"
#include "services/database_service.h"

namespace zolt::test {
namespace test_echecs_ecriture {

class EchecsEcriture : public AvecEcransQuiEcrivent {
protected:
    void TearDown() override
    {
        bdd().db().exec("PRAGMA query_only = 0");
        supprimerDialoguesOuverts();
        AvecEcransQuiEcrivent::TearDown();
    }
    int lignes(const char* table) { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(); }
};

TEST_F(EchecsEcriture, UneEcritureRefuseeDitEnFrancaisCeQuiNAPasEteEnregistre)
{
    const QList<EcranQuiEcrit> cas = ecransQuiEcrivent();
    const QString lectureSeule = QStringLiteral(" Le fichier des données est en lecture seule : vérifiez ses droits d'écriture, puis réessayez.");
    for (const EcranQuiEcrit& c : cas) {
        SCOPED_TRACE(c.nom);
        Fenetre f(1366, 800);
        QWidget* e = c.ouvrir(f);
        const int avant = lignes(c.table);
        const QString modifiees = bdd().db().scalaire("SELECT group_concat(etat || status) FROM bons_commandes").toString();
        bdd().db().exec("PRAGMA query_only = 1");
        c.ecrire(f, e);
        EXPECT_TRUE(attendreQue([&] { return f.aAffiche(c.quoi + lectureSeule); })) << f.messages().join(" | ").toStdString();
        bdd().db().exec("PRAGMA query_only = 0");
        for (const QString& m : f.messages())
            for (const char* anglais : {"readonly", "attempt", "INSERT", "UPDATE", "DELETE", "database"})
                EXPECT_FALSE(m.contains(QLatin1String(anglais), Qt::CaseInsensitive)) << m.toStdString();
        EXPECT_EQ(lignes(c.table), avant);
        EXPECT_EQ(bdd().db().scalaire("SELECT group_concat(etat || status) FROM bons_commandes").toString(), modifiees);
        supprimerDialoguesOuverts();
    }
}
}
}
