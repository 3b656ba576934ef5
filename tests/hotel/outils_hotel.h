#pragma once
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "hotel/hotel_service.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"

namespace zolt::test {

// A merchant "M1" on branch "S1", working locally unless a case switches it online (the demo
// server of the fixture then answers the hotel script).
class HotelTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("nom", "Agent Kasa");
        prefs().setString("email", "agent@hotel.cd");
    }
    void TearDown() override
    {
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // The French message the operation failed with; empty when it succeeded.
    template <typename T>
    static QString erreurDe(QCoro::Task<T>&& tache)
    {
        try {
            attendre(std::move(tache));
        } catch (const hotel::ErreurHotel& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    void enLigne(bool oui) { prefs().setString("internet_only", oui ? "oui" : "non"); }
    static QDateTime t(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

    QVariantMap chambre(HotelService& h, const QString& numero)
    {
        for (const auto& c : attendre(h.getChambres()))
            if (c.value("numero").toString() == numero) return c;
        return {};
    }
    QVariantMap sejourEnCours(HotelService& h, const QString& iu)
    {
        for (const auto& s : attendre(h.getSejours("en_cours")))
            if (s.value("iu").toString() == iu) return s;
        return {};
    }
};

// Every case runs locally and online.
class HotelDeuxModes : public HotelTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        HotelTest::SetUp();
        enLigne(GetParam());
    }
};

// A screen case in both modes: its window, the service, the clock on 10 March 2025 at 09:30
// (a case may set another moment); the window goes before the case ends.
class HotelEcranDeuxModes : public HotelDeuxModes {
protected:
    std::unique_ptr<Fenetre> f;
    HotelService h;
    void SetUp() override
    {
        HotelDeuxModes::SetUp();
        Horloge::fixer(t("2025-03-10T09:30:00"));
    }
    void TearDown() override
    {
        f.reset();
        HotelDeuxModes::TearDown();
    }
};
}
