#pragma once
// The frame of the subscriber screens' tests: the database gateway and the program's window,
// closed before the fixture's folders go.
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "services/database_service.h"
#include "services/service_locator.h"
#include <initializer_list>
#include <memory>
#include <utility>

namespace zolt::test {

class AvecFenetre : public ZoltTest {
protected:
    DatabaseService& db = ServiceLocator().databaseService();
    std::unique_ptr<Fenetre> f;
    // Opens the database and sets the preferences given.
    void preparer(std::initializer_list<std::pair<const char*, const char*>> preferences)
    {
        ouvrirBase();
        for (const auto& [cle, valeur] : preferences) prefs().setString(cle, valeur);
    }
    void TearDown() override
    {
        f.reset();
        ZoltTest::TearDown();
    }
};
}
