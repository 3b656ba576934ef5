/*
 * Opens the database, stores the merchant's preferences and fixes the clock before a test, then
 * frees the clock ahead of the base fixture's own teardown. The helpers write through the service
 * itself and wait for its result with attendre, so test data follows the same rules as real
 * entries. membreEtCarte creates the member first, since the card needs its key, and returns the
 * card key that depot and solde take.
 */
#pragma once
#include "epargne_carte/epargne_carte_service.h"
#include "fixture.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"

namespace zolt::test {

// A card-savings merchant "M1" on branch "S1", agent "agent@ec.cd" (Jean), on 18 December 2026
// at 10:00, local unless a case switches to the server.
class EpargneCarteTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"email", "agent@ec.cd"}, {"nom", "Jean"}, {"role", "Agent"},
                                                            {"entreprise", "Epargne Lumière"}, {"secteur", "EPARGNE A LA CARTE"}})
            prefs().setString(k, v);
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    }
    void TearDown() override
    {
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    static EpargneCarteService& svc() { return EpargneCarteService::instance(); }
    void enLigne(bool oui = true) { prefs().setString("internet_only", oui ? "oui" : "non"); }
    static Lignes requete(const QString& sql, const QVariantList& a = {}) { return DatabaseService::instance().rawQuery(sql, a); }

    // A member and a card of stake `mise` sold without price; returns the card's key.
    QString membreEtCarte(const QString& nom = "Kasa", double mise = 500, const QString& devise = "FC", QString* iuMembre = nullptr)
    {
        const QString m = attendre(svc().addMembre({{"nom", nom}, {"prenom", "Lea"}, {"telephone", "0990001122"}}));
        if (iuMembre) *iuMembre = m;
        // The number C-1 is the same at every call, so two cards made here differ by their key,
        // not by their number.
        return attendre(svc().addCarte({{"iu_membre", m}, {"date_operation", "2026-12-18"}, {"mise", mise}, {"devise", devise}, {"numero", "C-1"},
                                        {"mois", "Décembre"}, {"annee", "2026"}},
                                       QString(), nom + " Lea", 0));
    }
    OperationEcrite depot(const QString& carte, int cases, double mise = 500, const QString& devise = "FC")
    {
        // Stake and currency are not read from the card: a caller who changed them in
        // membreEtCarte must repeat them here.
        return attendre(svc().addDepot("2026-12-18", devise, carte, "m", "Kasa Lea", mise, cases));
    }
    double solde(const QString& carte) { return attendre(svc().getSolde(carte)).value("solde").toDouble(); }
};
}
