#pragma once
// A sector's screens under test: the merchant's preferences, the clock held on 18 December 2026
// at 10:00, the demo server keeping its requests, and one window per screen a case opens.
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QDateTime>
#include <QList>
#include <QPair>
#include <memory>

namespace zolt::test {

class SecteurTest : public ZoltTest {
protected:
    // Called by the sector's SetUp after ZoltTest::SetUp.
    void preparerSecteur(const QList<QPair<QString, QString>>& preferences, int requetesGardees)
    {
        ouvrirBase();
        for (const auto& [cle, valeur] : preferences) prefs().setString(cle, valeur);
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        serveur().garderRequetes(requetesGardees);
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
};
}
