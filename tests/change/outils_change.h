#pragma once
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/caisse_change_service.h"
#include "services/database_service.h"
#include <QJsonObject>

namespace zolt::test {

// An exchange-desk cashier "kasa@change.cd" (Kasa) of merchant "M1", branch "S1", on
// 18 December 2026 at 10:00, with the cash ledger in use and outflows conditioned; local unless
// a case switches to the server.
class ChangeTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"email", "kasa@change.cd"}, {"nom", "Kasa"},
                                                            {"role", "Caissier"}, {"entreprise", "Change Lumière"}, {"secteur", "CHANGE ET MOBILE MONEY"},
                                                            {"gestion_solde_caisse", "oui"}, {"solde_conditionne_sortie", "oui"}})
            prefs().setString(k, v);
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        serveur().garderRequetes(200);
    }
    void TearDown() override
    {
        f.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // The program's window, when a case opens a screen.
    std::unique_ptr<Fenetre> f;
    // A new window showing a new screen of that class; waits for its first load when it has one.
    template <typename T>
    T* ouvrirEcran(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new T;
        f->nav->push(e);
        if constexpr (requires { e->chargement(); }) EXPECT_TRUE(attendreQue([&] { return !e->chargement(); }));
        return e;
    }
    void enLigne(bool oui = true) { prefs().setString("internet_only", oui ? "oui" : "non"); }
    static Lignes requete(const QString& sql, const QVariantList& a = {}) { return DatabaseService::instance().rawQuery(sql, a); }

    // A live movement of the ledger, written as another screen or device would have.
    void mouvementLocal(const QString& devise, const QString& sens, double montant, const QString& caissier = "kasa@change.cd",
                        const QString& idSuc = "S1", const QString& status = "0", const QString& nom = "Kasa")
    {
        static int n = 0;
        DatabaseService::instance().insert("caisse_change", {{"iu", QString("T%1").arg(++n)}, {"idm", "M1"}, {"id_suc", idSuc},
                                                             {"caissier_iu", caissier}, {"caissier_nom", nom}, {"devise", devise},
                                                             {"sens", sens}, {"montant", montant}, {"type", sens == "entree" ? "INITIAL" : "DEPENSE"},
                                                             {"date_operation", "2026-12-17"}, {"status", status}});
    }
    void mouvementServeur(const QString& devise, const QString& sens, double montant, const QString& caissier = "kasa@change.cd",
                          const QString& idSuc = "S1", const QString& nom = "Kasa")
    {
        static int n = 0;
        demo::stockerLignes(serveur(), "caisse_change", "M1",
                            {QJsonObject{{"iu", QString("SRV%1").arg(++n)}, {"idm", "M1"}, {"id_suc", idSuc}, {"caissier_iu", caissier},
                                         {"caissier_nom", nom}, {"devise", devise}, {"sens", sens}, {"montant", QString::number(montant)},
                                         {"type", "INITIAL"}, {"date_operation", "2026-12-17"}, {"status", "0"}}});
    }
    QList<demo::Requete> postes(const QString& script, const QString& action) const
    {
        QList<demo::Requete> r;
        for (const auto& q : const_cast<ChangeTest*>(this)->serveur().requetesVers(script))
            if (q.champ("action") == action) r.append(q);
        return r;
    }
};
}
