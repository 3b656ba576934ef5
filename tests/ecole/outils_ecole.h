#pragma once
// A school branch signed in on this device, with helpers that seed its structure and learners
// in the local tables and in the demo server's store, so both data modes can be compared.
#include "ecole/terms.h"
#include "pilotage_ecrans.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include <QJsonObject>

namespace zolt::test {

class AvecEcole : public ZoltTest {
protected:
    const QString idm = QStringLiteral("M77"), idsuc = QStringLiteral("S1");

    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", idm);
        p.setString("idsuc", idsuc);
        p.setString("secteur", "ECOLE");
        p.setString("role", "Admin");
        p.setString("internet_only", "non");
        Terms::setSecteur(QStringLiteral("ECOLE"));
        serveur().garderRequetes(200);
    }

    void TearDown() override
    {
        Terms::setSecteur(QString());
        ZoltTest::TearDown();
    }

    void enLigne(bool oui) { prefs().setString("internet_only", oui ? "oui" : "non"); }

    // One row in the local table and the same row in the server's store.
    void semer(const QString& table, QVariantMap ligne, const QString& suc = {})
    {
        ligne.insert(QStringLiteral("idm"), idm);
        ligne.insert(QStringLiteral("id_suc"), suc.isEmpty() ? idsuc : suc);
        if (!ligne.contains(QStringLiteral("status"))) ligne.insert(QStringLiteral("status"), QStringLiteral("0"));
        if (!ligne.contains(QStringLiteral("iu")))
            ligne.insert(QStringLiteral("iu"), table + QString::number(++_cles));
        bdd().insert(table, ligne);
        QJsonObject o = QJsonObject::fromVariantMap(ligne);
        demo::stockerLignes(serveur(), table, idm, {o});
    }

    void semerReference(const QString& table, const QString& nom, const QString& code, const QString& parent = {})
    {
        QVariantMap l{{"nom", nom}, {"code", code}};
        if (table == QLatin1String("optionsEcole")) l.insert(QStringLiteral("section"), parent);
        if (table == QLatin1String("classes")) l.insert(QStringLiteral("optiona"), parent);
        semer(table, l);
    }

    void semerApprenant(const QString& code, const QString& nom, const QString& prenom, const QVariantMap& plus = {})
    {
        QVariantMap l{{"code", code}, {"nom", nom}, {"postnom", "no"}, {"prenom", prenom}};
        for (auto it = plus.cbegin(); it != plus.cend(); ++it) l.insert(it.key(), it.value());
        semer(QStringLiteral("apprenants"), l);
    }

    // A learner's live payment in the local ledger: his paid totals are the sums of such rows.
    void semerPaiement(const QString& code, double montant, const QString& annee, const QString& frais = QStringLiteral("FRSC"))
    {
        const QString cle = QStringLiteral("PAI") + QString::number(++_cles);
        bdd().insert(QStringLiteral("ventes"), {{"produit", frais},       {"id_produit", frais}, {"id_categorie", frais},     {"qte", 1},
                                                {"pv", montant},          {"tot_pv", montant},   {"operation", annee},        {"barcode", code},
                                                {"status", "0"},          {"idm", idm},          {"id_suc", idsuc},           {"iu", cle},
                                                {"facture", "FS" + cle},  {"nature", "PAIEMENT FRAIS"}, {"date_operation", "2025-10-01"}});
    }

    // The fields of the last request the server received at that script.
    QList<demo::Requete> requetesVers(const QString& script) { return serveur().requetesVers(QStringLiteral("/zolt/mob/") + script); }

private:
    int _cles = 0;
};
}
