/*
 * Gives the cooperative tests a known starting state: a session written to the preferences, a
 * clock held at one instant, and one member with two accounts in the local database. Cases add
 * their own rows through the helpers, which fill in the merchant, the branch and the live flag,
 * then run a screen against them. The derived fixture adds a window that is shared by the screens
 * a case opens and destroyed before the base fixture tears down.
 */
#pragma once
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_banque_cooperative.h"
#include "services/database_service.h"

namespace zolt::test {

// A cooperative "M1" on branch "S1", user 12 (Amani, Admin), on 18 December 2026 at 10:00.
// The member Mado Kasa (key 7781, a man) has a savings account in FC (key 501) and one in USD
// (key 502) on the device.
class CoopecTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"},
                                                            {"idsuc", "S1"},
                                                            {"email", "caisse@coop.cd"},
                                                            {"id", "12"},
                                                            {"nom", "Amani"},
                                                            {"role", "Admin"},
                                                            {"entreprise", "Coop Lumière"},
                                                            {"adresse", "Av. du Lac 12"},
                                                            {"telephone", "0990000000"},
                                                            {"nomsuccursale", "Agence Centre"},
                                                            {"secteur", "LUMBank"}})
            prefs().setString(k, v);
        // Held until TearDown releases it, so the default day of `operation`, 2026-12-18, is also
        // today's date by this clock.
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        membre({{"nom", "Mado"}, {"postnom", "Kasa"}, {"prenom", "Lunda"}, {"tmp", "7781"}, {"civilite", "M"}, {"telephone", "0990001122"}});
        compte("501", "FC", "3301");
        compte("502", "USD", "3302");
    }
    void TearDown() override
    {
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Defaults go in only for keys the caller left out, so a case can pass delete_status 1 or
    // idsuc S2 and have it kept.
    qint64 membre(QVariantMap m)
    {
        for (auto [k, v] : QList<QPair<QString, QVariant>>{{"idm", "M1"}, {"idsuc", "S1"}, {"delete_status", 0}})
            if (!m.contains(k)) m.insert(k, v);
        return bdd().insert("membres", m);
    }
    void compte(const QString& iu, const QString& devise, const QString& compta, const QString& idmemb = "7781")
    {
        bdd().insert("solde_epargne", {{"iu", iu}, {"idmemb", idmemb.toLongLong()}, {"devise", devise}, {"compta", compta}, {"compta_principal", "33"},
                                       {"compta_secondaire", "330"}, {"compta_indiv", compta}, {"id_produit", 4}, {"categorie", "EPARGNE A VUE"},
                                       {"idm", "M1"}, {"idsuc", "S1"}, {"delete_status", 0}});
    }
    static QVariantMap mado()
    {
        return bdd().query("membres", {{}, "tmp = ?", {"7781"}}).value(0);
    }
    // One operation row as a deposit writes it.
    void operation(const QString& idtrans, double montant, const QString& devise, const QString& jour = "2026-12-18", const QString& op = "depot",
                   int supprime = 0, const QString& suc = "S1", const QString& membre = "7781")
    {
        // USD points at account 502 and any other currency at 501, whoever the member is: a row
        // written for another member still names Mado's accounts.
        bdd().insert("operationsCoopec", {{"idtrans", idtrans}, {"montant", montant}, {"devise", devise}, {"date_operation", jour}, {"operation", op},
                                          {"libelle", op}, {"idmemb", membre}, {"idm", "M1"}, {"idsuc", suc}, {"delete_status", supprime},
                                          {"id_sous_compte", devise == "USD" ? "502" : "501"}});
    }
};

// The same, with the program's window: a screen pushed on it by `ouvrir`, the window closed at
// the end of each case.
class CoopecEcranTest : public CoopecTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The window and its screens go first, before the base fixture releases the clock and
        // tears down what they were reading.
        f.reset();
        CoopecTest::TearDown();
    }
    // The first call makes the window; later calls push onto the same one, above the screens
    // already there. Nothing is awaited here, so a case that depends on a finished load must wait
    // for it.
    template <typename T>
    T* ouvrir()
    {
        if (!f) f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new T;
        f->nav->push(e);
        return e;
    }
};
}
