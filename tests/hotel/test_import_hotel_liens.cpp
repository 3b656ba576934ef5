// A hotel row names its parent here by this device's row number of the parent; the copy the
// server serves holds its writer's number, another device's row. A writes a stay, its invoice,
// the invoice's payment, a consumption, a tenant with a deposit and a rent, and sends them; B,
// whose own rows took the low row numbers, receives them by the dashboard import: each row points
// at its own parent on B, found by the parent's key, or at none where the parent is unknown; so
// does each on R, which receives them by the background pass.
#include "plateforme/horloge.h"
#include "services/dashboard_import_service.h"
#include "services/database_service.h"
#include "totaux_trois_appareils.h"

namespace zolt::test {
namespace {

class ImportHotelLiens : public TroisAppareils {
protected:
    void SetUp() override
    {
        TroisAppareils::SetUp();
        secteur = QStringLiteral("HOTEL");
    }

    QVariantMap commun(const QString& iu) const { return {{"iu", iu}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}}; }
    qint64 idDe(const QString& table, const QString& iu)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT id FROM %1 WHERE idm = ? AND iu = ?").arg(table), {idm, iu}).toLongLong();
    }
    void ecrire(const QString& table, const QString& iu, QVariantMap v)
    {
        v.insert(commun(iu));
        bdd().insert(table, v);
    }
};

// A child row received: its link column, and the parent it must name (empty: none, 0).
struct LienAttendu {
    const char* table;
    const char* iu;
    const char* colonne;
    const char* parent;
    const char* iuParent;
};

// Each receiving device and its road: B by the dashboard import, R by the background pass's
// receptions.
const std::pair<const char*, bool> receveurs[] = {{"B", true}, {"R", false}};

TEST_F(ImportHotelLiens, ChaqueLigneRecueDesigneSonPropreParentParSaCle)
{
    // The receivers' own rows first: their stays, invoices and tenants hold the row numbers A's
    // rows hold on A.
    for (const auto& [nom, parImport] : receveurs) {
        sur(QString::fromLatin1(nom));
        for (int i = 1; i <= 3; ++i) {
            const QString s = QStringLiteral("%1%2").arg(QLatin1String(nom)).arg(i);
            ecrire("hotel_sejours", "HSE-" + s, {{"chambre_numero", "9"}, {"client_nom", "Local"}});
            ecrire("hotel_factures", "HFA-" + s, {{"numero", s}, {"montant_total", 10.0}, {"solde", 10.0}});
            ecrire("hotel_locataires", "HLC-" + s, {{"nom", "Voisin"}});
        }
    }

    sur(QStringLiteral("A"));
    ecrire("hotel_sejours", "HSE-A", {{"chambre_numero", "1"}, {"client_nom", "Kabila"}});
    const qint64 sejour = idDe("hotel_sejours", "HSE-A");
    ecrire("hotel_factures", "HFA-A", {{"numero", "A-1"}, {"sejour_iu", "HSE-A"}, {"id_sejour", sejour}, {"montant_total", 80.0}, {"solde", 80.0}});
    const qint64 facture = idDe("hotel_factures", "HFA-A");
    ecrire("hotel_paiements", "HPA-A", {{"iu_facture", "HFA-A"}, {"id_facture", facture}, {"montant", 30.0}});
    ecrire("hotel_consommations", "HCO-A", {{"id_sejour", sejour}, {"libelle", "Eau"}, {"montant", 2.0}});
    ecrire("hotel_locataires", "HLC-A", {{"nom", "Tshala"}});
    const qint64 locataire = idDe("hotel_locataires", "HLC-A");
    ecrire("hotel_garanties", "HGA-A", {{"id_locataire", locataire}, {"montant", 50.0}});
    ecrire("hotel_loyers", "HLY-A", {{"id_locataire", locataire}, {"periode", "2026-10"}, {"montant_du", 40.0}});
    ASSERT_LE(sejour, 3);
    ASSERT_LE(facture, 3);
    ASSERT_LE(locataire, 3);
    passe(QStringLiteral("A"));
    if (HasFatalFailure()) return;

    // Rows another sender gave with their parent's key, one of them naming a parent no device has,
    // and each with its sender's number of the parent.
    const auto enfant = [this](const char* iu, const char* colonne, const char* cle, const char* parent) {
        QJsonObject o{{"iu", iu}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"etat", "ok"}, {"montant", 5.0}};
        o.insert(QLatin1String(colonne), 1);
        o.insert(QLatin1String(cle), QLatin1String(parent));
        return o;
    };
    demo::stockerLignes(serveur(), "hotel_consommations", idm,
                        {enfant("HCO-CLE", "id_sejour", "iu_sejour", "HSE-A"), enfant("HCO-ORPHELINE", "id_sejour", "iu_sejour", "HSE-NULLE-PART")});
    demo::stockerLignes(serveur(), "hotel_garanties", idm, {enfant("HGA-CLE", "id_locataire", "iu_locataire", "HLC-A")});
    demo::stockerLignes(serveur(), "hotel_loyers", idm, {enfant("HLY-CLE", "id_locataire", "iu_locataire", "HLC-A")});
    demo::stockerLignes(serveur(), "hotel_paiements", idm, {enfant("HPA-ORPHELIN", "id_facture", "iu_facture", "HFA-NULLE-PART")});

    const LienAttendu cas[] = {
        {"hotel_factures", "HFA-A", "id_sejour", "hotel_sejours", "HSE-A"},
        {"hotel_paiements", "HPA-A", "id_facture", "hotel_factures", "HFA-A"},
        {"hotel_consommations", "HCO-CLE", "id_sejour", "hotel_sejours", "HSE-A"},
        {"hotel_garanties", "HGA-CLE", "id_locataire", "hotel_locataires", "HLC-A"},
        {"hotel_loyers", "HLY-CLE", "id_locataire", "hotel_locataires", "HLC-A"},
        // A parent that is not here: no link, rather than B's row of the sender's number.
        {"hotel_consommations", "HCO-ORPHELINE", "id_sejour", "hotel_sejours", ""},
        {"hotel_paiements", "HPA-ORPHELIN", "id_facture", "hotel_factures", ""},
        // A's rows written with A's number of their stay or tenant: they went up with its key.
        {"hotel_consommations", "HCO-A", "id_sejour", "hotel_sejours", "HSE-A"},
        {"hotel_garanties", "HGA-A", "id_locataire", "hotel_locataires", "HLC-A"},
        {"hotel_loyers", "HLY-A", "id_locataire", "hotel_locataires", "HLC-A"},
    };
    for (const auto& [nom, parImport] : receveurs) {
    SCOPED_TRACE(nom);
    if (parImport) {
        sur(QString::fromLatin1(nom));
        ASSERT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, secteur)));
    } else {
        passe(QString::fromLatin1(nom));
        if (HasFatalFailure()) return;
    }
    for (const LienAttendu& c : cas) {
        SCOPED_TRACE(std::string(c.table) + " " + c.iu);
        const QString table = QString::fromLatin1(c.table);
        ASSERT_GT(idDe(table, QString::fromLatin1(c.iu)), 0);
        const qint64 lien = bdd().db().scalaire(QStringLiteral("SELECT %1 FROM %2 WHERE idm = ? AND iu = ?").arg(QLatin1String(c.colonne), table),
                                                {idm, QString::fromLatin1(c.iu)}).toLongLong();
        const qint64 attendu = *c.iuParent ? idDe(QString::fromLatin1(c.parent), QString::fromLatin1(c.iuParent)) : 0;
        if (*c.iuParent) ASSERT_GT(attendu, 3);
        EXPECT_EQ(lien, attendu);
        EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT etat FROM %1 WHERE idm = ? AND iu = ?").arg(table), {idm, QString::fromLatin1(c.iu)}).toString(),
                  "ok");
    }
    // The invoice counts the payment it received, found by its key.
    EXPECT_NEAR(bdd().db().scalaire(QStringLiteral("SELECT montant_paye FROM hotel_factures WHERE iu = 'HFA-A'")).toDouble(), 30.0, 0.001);
    }
}

// A row received before its parent names it by its key only; the parent, when it arrives, is the
// one it links to, whatever row numbers this device's other rows hold. A row naming another
// parent stays unlinked.
struct AvantSonParent {
    const char* table;
    const char* colonne;
    const char* cle;
    const char* parent;
};

TEST_F(ImportHotelLiens, UneLigneRecueAvantSonParentLeRejointASonArrivee)
{
    const AvantSonParent cas[] = {{"hotel_factures", "id_sejour", "sejour_iu", "hotel_sejours"},
                                  {"hotel_consommations", "id_sejour", "iu_sejour", "hotel_sejours"},
                                  {"hotel_garanties", "id_locataire", "iu_locataire", "hotel_locataires"},
                                  {"hotel_loyers", "id_locataire", "iu_locataire", "hotel_locataires"}};
    sur(QStringLiteral("B"));
    ecrire("hotel_sejours", "HSE-B1", {{"chambre_numero", "9"}});
    ecrire("hotel_locataires", "HLC-B1", {{"nom", "Voisin"}});
    for (const AvantSonParent& c : cas) {
        SCOPED_TRACE(c.table);
        const QString t = QString::fromLatin1(c.table), parent = QStringLiteral("P-%1").arg(t);
        for (const char* iu : {"T", "U"})
            bdd().db().execute(QStringLiteral("INSERT INTO %1 (iu, %2, %3, idm, id_suc, status, etat) VALUES (?1, 0, ?2, ?3, ?4, '0', 'ok')")
                                   .arg(t, QLatin1String(c.colonne), QLatin1String(c.cle)),
                               {QStringLiteral("%1-%2").arg(t, QLatin1String(iu)), QLatin1String(iu) == QLatin1String("T") ? parent : parent + "-AUTRE", idm,
                                idsuc});
        bdd().db().execute(QStringLiteral("INSERT INTO %1 (iu, idm, id_suc, status, etat) VALUES (?1, ?2, ?3, '0', 'ok')").arg(QLatin1String(c.parent)),
                           {parent, idm, idsuc});
        const qint64 id = idDe(QString::fromLatin1(c.parent), parent);
        ASSERT_GT(id, 1);
        const auto lien = [&](const char* iu) {
            return bdd().db().scalaire(QStringLiteral("SELECT %1 FROM %2 WHERE iu = ?").arg(QLatin1String(c.colonne), t), {QStringLiteral("%1-%2").arg(t, QLatin1String(iu))})
                .toLongLong();
        };
        EXPECT_EQ(lien("T"), id);
        EXPECT_EQ(lien("U"), 0);
        EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT etat FROM %1 WHERE iu = ?").arg(t), {t + "-T"}).toString(), "ok");
    }
}

// A row written here names its parent by this device's row number and takes the parent's key,
// which its upload carries; a row received keeps the key it came with, none taken from its
// sender's number.
TEST_F(ImportHotelLiens, UneLigneEcriteIciPrendLaCleDeSonParent)
{
    sur(QStringLiteral("B"));
    ecrire("hotel_sejours", "HSE-1", {{"chambre_numero", "1"}});
    ecrire("hotel_locataires", "HLC-1", {{"nom", "Tshala"}});
    const qint64 sejour = idDe("hotel_sejours", "HSE-1"), locataire = idDe("hotel_locataires", "HLC-1");
    ecrire("hotel_consommations", "HCO-1", {{"id_sejour", sejour}, {"libelle", "Eau"}});
    ecrire("hotel_garanties", "HGA-1", {{"id_locataire", locataire}, {"montant", 5.0}});
    ecrire("hotel_loyers", "HLY-1", {{"id_locataire", locataire}, {"periode", "2026-10"}});
    bdd().db().execute("INSERT INTO hotel_consommations (iu, id_sejour, idm, id_suc, status, etat) VALUES ('HCO-RECUE', ?1, ?2, ?3, '0', 'ok')",
                       {sejour, idm, idsuc});
    const auto cle = [&](const char* table, const char* colonne, const char* iu) {
        return bdd().db().scalaire(QStringLiteral("SELECT %1 FROM %2 WHERE iu = ?").arg(QLatin1String(colonne), QLatin1String(table)), {QLatin1String(iu)}).toString();
    };
    EXPECT_EQ(cle("hotel_consommations", "iu_sejour", "HCO-1"), "HSE-1");
    EXPECT_EQ(cle("hotel_garanties", "iu_locataire", "HGA-1"), "HLC-1");
    EXPECT_EQ(cle("hotel_loyers", "iu_locataire", "HLY-1"), "HLC-1");
    EXPECT_EQ(cle("hotel_consommations", "iu_sejour", "HCO-RECUE"), "");
}
}
}
