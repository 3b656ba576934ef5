// A learner's paid school fee and his enrolment's paid total, kept on rows the devices send as a
// value, end at the sum of the payments on every device and on the server, whichever device
// sends first: A and B in the school screens change E1's payments offline, C only downloads in
// the background and follows no school year.
#include "ecole/ecole_data_service.h"
#include "ecole/terms.h"
#include "historique/suppression_vente.h"
#include "services/database_service.h"
#include "totaux_trois_appareils.h"
#include <QJsonObject>

namespace zolt::test {
namespace {

const QString annee = QStringLiteral("2025-2026");

class TotauxEcoleTroisAppareils : public TroisAppareils {
protected:
    void SetUp() override
    {
        TroisAppareils::SetUp();
        Terms::setSecteur(QStringLiteral("ECOLE"));
        secteur = QStringLiteral("ECOLE");
        // C follows no school year: it never chose one and opens no school screen.
        reglages = [this](const QString& appareil) {
            if (appareil != QLatin1String("C")) prefs().setString("annee", annee);
        };
    }
    void TearDown() override
    {
        Terms::setSecteur(QString());
        TroisAppareils::TearDown();
    }

    // The device in the school screens: each opening follows the device's school year.
    void ecranEcole(const QString& appareil)
    {
        sur(appareil);
        EcoleDataService::suivreAnneeCourante(bdd().db());
    }
    QString payer(const QString& appareil, const QString& code, double montant)
    {
        ecranEcole(appareil);
        const QString cle = QStringLiteral("PAI-%1-%2").arg(appareil).arg(++_paiements);
        bdd().insert(QStringLiteral("ventes"), {{"produit", "FRSC"},       {"id_produit", "FRSC"},        {"id_categorie", "FRSC"},
                                                {"qte", 1},                {"pv", montant},               {"tot_pv", montant},
                                                {"operation", annee},      {"barcode", code},             {"status", "0"},
                                                {"idm", idm},              {"id_suc", idsuc},             {"iu", cle},
                                                {"facture", "FS" + cle},   {"nature", "PAIEMENT FRAIS"},  {"date_operation", "2025-10-01"}});
        return cle;
    }
    // The history's deletion of that payment.
    void supprimer(const QString& appareil, const QString& cle)
    {
        ecranEcole(appareil);
        const qint64 id = bdd().db().scalaire(QStringLiteral("SELECT id FROM ventes WHERE iu = ?"), {cle}).toLongLong();
        ASSERT_GT(id, 0) << cle.toStdString();
        SuppressionVente::supprimerLocale(bdd(), id, idm, idsuc, QStringLiteral("Caissier"));
        EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT status || etat FROM ventes WHERE id = ?"), {id}).toString(), "1no");
    }
    // "learner's paid / enrolment's paid" on the current device, and on the server.
    QString figures(const QString& appareil, const QString& code)
    {
        sur(appareil);
        return bdd().db().scalaire(QStringLiteral("SELECT (SELECT GROUP_CONCAT(paye) FROM apprenants WHERE code = ?1) || ' / ' || "
                                                  "IFNULL((SELECT GROUP_CONCAT(montant_paye) FROM inscriptions_ecole WHERE matricule = ?1), '-')"),
                                   {code})
            .toString()
            .replace(QStringLiteral(".0"), QString());
    }
    QString auServeur(const QString& code)
    {
        QStringList paye, inscrit;
        for (const QJsonObject& o : demo::lignesStockees(serveur(), QStringLiteral("apprenants"), idm))
            if (o.value("code").toString() == code) paye << QString::number(o.value("paye").toVariant().toDouble());
        for (const QJsonObject& o : demo::lignesStockees(serveur(), QStringLiteral("inscriptions_ecole"), idm))
            if (o.value("matricule").toString() == code) inscrit << QString::number(o.value("montant_paye").toVariant().toDouble());
        return paye.join(QLatin1Char(',')) + QStringLiteral(" / ") + (inscrit.isEmpty() ? QStringLiteral("-") : inscrit.join(QLatin1Char(',')));
    }
    // The live school fee of that year of the learner in the device's own payments.
    double sommeIci(const QString& appareil, const QString& code)
    {
        sur(appareil);
        return bdd().db().scalaire(QStringLiteral("SELECT TOTAL(pv) FROM ventes WHERE barcode = ? AND id_categorie = 'FRSC' AND operation = ? AND status = '0'"),
                                   {code, annee}).toDouble();
    }

private:
    int _paiements = 0;
};

struct Ordre {
    const char* nom;
    QStringList premier;   // the devices' first passes after the offline changes
};

TEST_F(TotauxEcoleTroisAppareils, LeTotalPayeDUnApprenantEstLaSommeDeSesPaiementsPartoutDansLesDeuxOrdres)
{
    const QList<Ordre> ordres{{"B puis A", {"B", "A", "C"}}, {"A puis B", {"A", "B", "C"}}};
    int n = 0;
    for (const Ordre& o : ordres) {
        SCOPED_TRACE(o.nom);
        // A school of its own for each order: other keys, other learners.
        const QString e1 = QStringLiteral("E%1-1").arg(++n);
        ecranEcole("A");
        for (int i = 1; i <= 4; ++i)
            bdd().insert(QStringLiteral("apprenants"), {{"code", QStringLiteral("E%1-%2").arg(n).arg(i)}, {"nom", "Eleve"}, {"prenom", QString::number(i)},
                                                        {"classe", "6B"}, {"section", "SC"}, {"tot_frais", 100.0}, {"idm", idm}, {"id_suc", idsuc},
                                                        {"iu", QStringLiteral("APP-%1-%2").arg(n).arg(i)}, {"status", "0"}});
        const QString dix = payer("A", e1, 10);
        tour({"A", "B", "C", "A", "B", "C"});
        if (HasFatalFailure()) return;
        for (const char* a : {"A", "B", "C"}) EXPECT_EQ(figures(a, e1).section(' ', 0, 0), "10") << a;
        ASSERT_EQ(auServeur(e1).section(' ', 0, 0), "10");

        // Offline, A deletes that payment and B pays 24 for the same learner.
        supprimer("A", dix);
        if (HasFatalFailure()) return;
        payer("B", e1, 24);
        ecranEcole("B");
        tour(o.premier);
        // Two quiet passes of every device.
        tour({"A", "B", "C", "A", "B", "C"});
        if (HasFatalFailure()) return;
        for (const char* a : {"A", "B", "C"}) {
            EXPECT_DOUBLE_EQ(sommeIci(a, e1), 24) << a;
            EXPECT_EQ(figures(a, e1).section(' ', 0, 0), "24") << a;
            sur(a);
            EXPECT_EQ(ecartsIci(), "") << a;
        }
        EXPECT_EQ(auServeur(e1).section(' ', 0, 0), "24");
        // Then nothing more goes up.
        const qsizetype depuis = marque();
        tour({"A", "B", "C"});
        EXPECT_EQ(envoyesDepuis(depuis), QStringList());
    }
}
}
}
