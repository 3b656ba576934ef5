/*
 * Prepares a local database, fixed preferences and a stopped clock for each treasury test, then
 * offers helpers that insert cash rows and open a screen in a test window. The default values of
 * the row helpers match the preferences (merchant M1, branch S1, the cashier's email, FC), so a
 * row inserted with defaults belongs to the signed-in user. A test inserts its rows and changes
 * its preferences first, then opens the screen or calls the report functions. The window stays in
 * the fixture until the teardown, which removes the dialogs before it.
 */
#pragma once
// A merchant's branch signed in on this device, with the cash-desk screens one click away.
#include "components/navigateur.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QJsonObject>
#include <QListView>

namespace zolt::test {

class AvecTresorerie : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nomsuccursale", "Gombe");
        p.setString("entreprise", "Kasa Market");
        p.setString("adresse", "12 avenue du Commerce");
        p.setString("telephone", "0990000000");
        p.setString("nom", "Kasa");
        p.setString("email", "kasa@boutique.cd");
        p.setString("role", "Admin");
        p.setString("devise", "FC");
        // Starts each test on the local tables; a test of the online path sets this to "oui"
        // itself before reading the settings.
        p.setString("internet_only", "non");
        p.setString("secteur", "VENTE EN GROS ET DETAIL");
        // File names and dates built from the clock become predictable: 10:15:30 on 18 March 2026
        // gives the suffix 260318_101530 of a saved report.
        Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(10, 15, 30)));
        serveur().garderRequetes(80);
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        // Destroyed here and not with the fixture object, whose members outlive TearDown;
        // otherwise the screen would still exist while the base class cleans up.
        f.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }

    // The label fills both libelle and nom_provenance, while the client is fixed to "Apporteur".
    // Returns the id of the new row.
    qint64 entree(const QString& iu, const QString& jour, const QString& libelle, double montant, const QString& devise = "FC",
                  const QString& suc = "S1", const QString& statut = "0", const QString& etat = "no", const QString& mode = "Cash",
                  const QString& caisse = "kasa@boutique.cd")
    {
        return bdd().insert("approvisionner_caisse", {{"iu", iu}, {"date_operation", jour}, {"libelle", libelle}, {"nom_provenance", libelle},
                                                      {"montant", montant}, {"devise", devise}, {"id_suc", suc}, {"idm", "M1"}, {"status", statut},
                                                      {"etat", etat}, {"mode_paiement", mode}, {"caisse", caisse}, {"nom_caissier", "Kasa"},
                                                      {"client", "Apporteur"}});
    }
    // The last arguments are caisse then mode, the reverse of entree. Both are strings, so
    // swapping them compiles and stores the wrong values.
    qint64 solde(const QString& iu, const QString& jour, double montant, const QString& devise = "FC", const QString& etat = "no",
                 const QString& caisse = "kasa@boutique.cd", const QString& mode = "Cash")
    {
        return bdd().insert("solde_caisse", {{"iu", iu}, {"date_operation", jour}, {"montant", montant}, {"devise", devise}, {"id_suc", "S1"},
                                             {"idm", "M1"}, {"status", "0"}, {"etat", etat}, {"caisse", caisse}, {"mode_paiement", mode}});
    }

    // T cannot be deduced from a lambda, so callers name the screen:
    // ouvrir<GestionCompteScreen>(...). If pret does not become true in time, the test is marked
    // failed but goes on with the returned pointer.
    template <typename T>
    T* ouvrir(const std::function<bool(T*)>& pret, int largeur = 1366, int hauteur = 800)
    {
        f = std::make_unique<Fenetre>(largeur, hauteur);
        auto* e = new T;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e, pret] { return pret(e); }));
        return e;
    }

    // Reads the first value of the first row as text; no row gives an empty string. Values come in
    // the order of the column names and not of the SELECT, so the query should ask for one column
    // only.
    QString colonne(const QString& sql) { return bdd().rawQuery(sql).value(0).values().value(0).toString(); }

    std::unique_ptr<Fenetre> f;
};
}
