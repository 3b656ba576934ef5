#pragma once
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"

namespace zolt::test {

// A merchant "M1" on branch "S1" ("Agence Gombe"), an administrator, local unless a case switches
// it online, on Friday 18 December 2026 at 10:00.
class PersonnelTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nomsuccursale", "Agence Gombe");
        p.setString("role", "Admin");
        p.setString("internet_only", "non");
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    }
    void TearDown() override
    {
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    void enLigne(bool oui) { prefs().setString("internet_only", oui ? "oui" : "non"); }

    // A worker row on the device; the values given replace the defaults.
    qint64 travailleur(const QString& iu, const QString& nom, const QVariantMap& plus = {})
    {
        QVariantMap l{{"iu", iu}, {"nom", nom}, {"civilite", "Mr"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"devise", "USD"},
                      {"salaire", 100.0}, {"prime", 0.0}, {"telephone", ""}, {"photo", "no"}};
        l.insert(plus);
        return bdd().insert("travailleurs", l);
    }
    // One weekday's hours on the device.
    void horaire(const QString& jour, const QString& debut, const QString& fin, int tolere, const QVariantMap& plus = {})
    {
        QVariantMap l{{"jour", jour}, {"heure_debut", debut}, {"heure_fin", fin}, {"minutes_tolere", tolere}, {"idm", "M1"}, {"id_suc", "S1"},
                      {"status", "0"}, {"actif", "oui"}, {"iu", "HS_" + jour + QString::number(++_n)}};
        l.insert(plus);
        bdd().insert("horaires_service", l);
    }
    Lignes presences() { return bdd().rawQuery("SELECT * FROM presences_travailleur ORDER BY id"); }

private:
    int _n = 0;
};

// A screen of the area in the test's window, whose own work ends before the case does.
template <typename Ecran>
class EcranPersonnelTest : public PersonnelTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        if (f)
            for (auto* e : f->fenetre->findChildren<Ecran*>()) attendreQue([e] { return !e->occupe(); });
        f.reset();
        PersonnelTest::TearDown();
    }
};
}
