/*
 * Sets up a transport merchant's device and its demo server with matching data, so that a case can
 * act on one side and compare both. SetUp fixes the identity in the preferences and stops the
 * clock. The reference rows and the open trip are then written to the local database and to the
 * server from the same map. Cases read the two sides back with local() and distant(), and turn a
 * failed task into its message with erreurDe().
 */
#pragma once
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_transport.h"
#include "services/database_service.h"
#include "services/transport_api.h"
#include "transport/transport_service.h"

namespace zolt::test {

// A transport merchant "M1" on branch "S1", working locally unless a case switches it online,
// with its reference rows written both on the device and on the demo server.
class TransportTest : public ZoltTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the database is opened, since ajouter() and
        // courseOuverte() write to it.
        ZoltTest::SetUp();
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nom", "Agent Mbuyi");
        p.setString("email", "agent@transport.cd");
        p.setString("entreprise", "Trans Kivu");
        p.setString("role", "Admin");
        p.setString("internet_only", "non");
        // A fixed time makes keys and dates drawn from this clock predictable. TearDown must
        // release it, or later tests would inherit it.
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 30, 15, 250)));
    }
    void TearDown() override
    {
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    void enLigne(bool oui) { prefs().setString("internet_only", oui ? "oui" : "non"); }

    // A reference row in the local table and the same row on the server.
    void ajouter(const QString& table, QVariantMap ligne)
    {
        // The merchant is always forced to M1, while a branch or status given by the caller is
        // kept. The map is taken by value, so the caller's own is not changed.
        ligne.insert("idm", "M1");
        if (!ligne.contains("id_suc")) ligne.insert("id_suc", "S1");
        if (!ligne.contains("status")) ligne.insert("status", "0");
        bdd().insert(table, ligne);
        demo::transport::ajouterLigneTransport(serveur(), table, ligne);
    }
    void referencesDeBase()
    {
        ajouter("destination_libelle", {{"iu", "D1"}, {"libelle", "Goma"}, {"montant", 5000.0}, {"devise", "FC"}});
        // D2 and SV2 have an empty currency, for cases where a row names none.
        ajouter("destination_libelle", {{"iu", "D2"}, {"libelle", "Bukavu"}, {"montant", 12.0}, {"devise", ""}});
        ajouter("chauffeurs", {{"iu", "C1"}, {"nom", "Jean Kabila"}});
        for (int i = 1; i <= 3; ++i)
            ajouter("sieges_engins", {{"id", i}, {"iu", QStringLiteral("SG%1").arg(i)}, {"nom", QStringLiteral("A%1").arg(i)}, {"etat", "Disponible"}, {"occupant", ""}});
        ajouter("services_transport", {{"iu", "SV1"}, {"libelle", "Bagage"}, {"montant", 1000.0}, {"devise", "FC"}, {"description", "Soute"}});
        ajouter("services_transport", {{"iu", "SV2"}, {"libelle", "Colis"}, {"montant", 500.0}, {"devise", ""}});
        ajouter("services_transport", {{"iu", "SV3"}, {"libelle", "Repas"}, {"montant", 2.5}, {"devise", "USD"}});
    }
    // A trip open on this device as the opening leaves it.
    void courseOuverte(const QString& devise = "FC")
    {
        // The trip lives in two places, the preferences and the courses_transport row, and both
        // must carry the same number and key. It refers to D1 and C1 but does not create them;
        // referencesDeBase() does.
        CourseEnCours c;
        c.numero = "20261218080000";
        c.courseIu = "CIU1";
        c.destinationIu = "D1";
        c.destinationLibelle = "Goma";
        c.destinationDevise = devise;
        c.destinationMontant = 5000;
        c.chauffeur = "Jean Kabila";
        c.chauffeurIu = "C1";
        c.kilometreDepart = "1200";
        // On failure this leaves only courseOuverte(), before any row is written; the calling case
        // goes on.
        ASSERT_TRUE(c.ecrire(prefs()));
        const QVariantMap ligne{{"iu", "CIU1"}, {"numero_course", c.numero}, {"statut", "en_cours"}, {"idm", "M1"}, {"id_suc", "S1"},
                                {"status", "0"}, {"date_operation", "2026-12-18"}, {"devise", devise}};
        bdd().insert("courses_transport", ligne);
        demo::transport::ajouterLigneTransport(serveur(), "courses_transport", ligne);
    }
    Lignes local(const QString& sql, const QVariantList& args = {}) { return bdd().rawQuery(sql, args); }
    Lignes distant(const QString& table) { return demo::transport::lignesTransport(serveur(), table, "M1"); }

    // Gives the message of the exception the task ends with, or an empty string when it finishes
    // normally. The task must be a temporary or moved in.
    template <typename T>
    static QString erreurDe(QCoro::Task<T>&& tache)
    {
        try {
            attendre(std::move(tache));
        } catch (const ErreurTransport& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};
}
