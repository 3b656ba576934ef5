// A consumption, a deposit or a rent written online names its parent there by the server's row
// number and by the parent's key; a device importing them links each to its own row of the parent,
// found by that key, whatever row numbers its own rows took. A child written online before its
// parent reached the server keeps the parent's key, and is linked as well.
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/dashboard_import_service.h"
#include "services/database_service.h"
#include "script_hotel_en_ligne.h"
#include "totaux_trois_appareils.h"

namespace zolt::test {
namespace {

class EnfantsEnLigneImportes : public TroisAppareils {
protected:
    void SetUp() override
    {
        TroisAppareils::SetUp();
        secteur = QStringLiteral("HOTEL");
    }
    void ecrireEnLigne(ChampsFormulaire champs)
    {
        champs << qMakePair(QStringLiteral("idm"), idm) << qMakePair(QStringLiteral("id_suc"), idsuc);
        const ReponseApi r = attendre(ApiHttp::instance().post(scriptHotelEnLigne, champs));
        ASSERT_TRUE(r.jsonValide) << r.corps.toStdString();
        EXPECT_EQ(r.json.value("status").toString(), "success") << r.json.value("message").toString().toStdString();
    }
    qint64 idDe(const QString& table, const QString& iu)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT id FROM %1 WHERE idm = ? AND iu = ?").arg(table), {idm, iu}).toLongLong();
    }
};

ChampsFormulaire sejour(const char* iu, const char* chambre)
{
    return champsDe("action", "save_sejour", "iu", iu, "chambre_numero", chambre, "client_nom", "Kabila", "date_entree", "2026-12-02T12:00:00",
                    "date_sortie_prevue", "2026-12-04T10:00:00");
}

// A child written online and the parent the device must link it to.
struct EnfantEnLigne {
    const char* table;
    const char* iu;
    const char* lien;
    const char* parent;
    const char* iuParent;
};

TEST_F(EnfantsEnLigneImportes, LeDispositifLieChaqueEnfantEcritEnLigneASonParent)
{
    // The device's own stays and tenants take the low row numbers, which the server's rows hold.
    sur(QStringLiteral("B"));
    for (int i = 1; i <= 3; ++i) {
        for (const char* table : {"hotel_sejours", "hotel_locataires"})
            bdd().insert(QString::fromLatin1(table), {{"iu", QStringLiteral("%1-LOCAL-%2").arg(QLatin1String(table)).arg(i)}, {"idm", idm}, {"id_suc", idsuc},
                                                       {"status", "0"}});
    }

    ecrireEnLigne(sejour("HSE-EL", "101"));
    ecrireEnLigne(champsDe("action", "save_locataire", "iu", "HLC-EL", "nom", "Tshala"));
    ecrireEnLigne(champsDe("action", "ajouter_consommation", "iu", "HCO-EL", "iu_sejour", "HSE-EL", "libelle", "Eau", "qte", "1", "pu", "2"));
    ecrireEnLigne(champsDe("action", "add_garantie", "iu", "HGA-EL", "iu_locataire", "HLC-EL", "type", "depot", "montant", "50"));
    ecrireEnLigne(champsDe("action", "enregistrer_loyer", "iu", "HLY-EL", "iu_locataire", "HLC-EL", "periode", "2026-10", "montant_du", "300",
                           "montant_paye", "300"));
    ecrireEnLigne(champsDe("action", "payer_tranche_loyer", "iu", "HLY-TRANCHE", "iu_locataire", "HLC-EL", "periode", "2026-12", "montant_du", "300",
                           "montant_tranche", "100", "iu_tranche", "HTR-1"));
    // Written before their parent is on the server; the parent comes next.
    ecrireEnLigne(champsDe("action", "ajouter_consommation", "iu", "HCO-AVANT", "iu_sejour", "HSE-TARD", "libelle", "Pain", "qte", "1", "pu", "1"));
    ecrireEnLigne(champsDe("action", "add_garantie", "iu", "HGA-AVANT", "iu_locataire", "HLC-TARD", "type", "depot", "montant", "20"));
    ecrireEnLigne(champsDe("action", "enregistrer_loyer", "iu", "HLY-AVANT", "iu_locataire", "HLC-TARD", "periode", "2026-11", "montant_du", "300",
                           "montant_paye", "300"));
    ecrireEnLigne(sejour("HSE-TARD", "102"));
    ecrireEnLigne(champsDe("action", "save_locataire", "iu", "HLC-TARD", "nom", "Mbuyi"));
    if (HasFatalFailure()) return;

    ASSERT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, secteur)));
    const EnfantEnLigne cas[] = {
        {"hotel_consommations", "HCO-EL", "id_sejour", "hotel_sejours", "HSE-EL"},
        {"hotel_garanties", "HGA-EL", "id_locataire", "hotel_locataires", "HLC-EL"},
        {"hotel_loyers", "HLY-EL", "id_locataire", "hotel_locataires", "HLC-EL"},
        {"hotel_loyers", "HLY-TRANCHE", "id_locataire", "hotel_locataires", "HLC-EL"},
        {"hotel_consommations", "HCO-AVANT", "id_sejour", "hotel_sejours", "HSE-TARD"},
        {"hotel_garanties", "HGA-AVANT", "id_locataire", "hotel_locataires", "HLC-TARD"},
        {"hotel_loyers", "HLY-AVANT", "id_locataire", "hotel_locataires", "HLC-TARD"},
    };
    for (const EnfantEnLigne& c : cas) {
        SCOPED_TRACE(std::string(c.table) + " " + c.iu);
        const QString table = QString::fromLatin1(c.table);
        ASSERT_GT(idDe(table, QString::fromLatin1(c.iu)), 0);
        const qint64 parent = idDe(QString::fromLatin1(c.parent), QString::fromLatin1(c.iuParent));
        ASSERT_GT(parent, 3);
        EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT %1 FROM %2 WHERE idm = ? AND iu = ?").arg(QLatin1String(c.lien), table),
                                      {idm, QString::fromLatin1(c.iu)}).toLongLong(),
                  parent);
    }
}
}
}
