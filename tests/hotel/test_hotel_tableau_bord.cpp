// The overview: branch figures, today's alerts, the 14-day planning, and their two screens,
// locally and online.
#include "hotel/hotel_statistiques.h"
#include "hotel/hotel_tableau_bord_screen.h"
#include "components/registre_ecrans.h"
#include "outils_hotel.h"
#include "pilotage_ecrans.h"
#include <QDir>
#include <QLabel>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
QVariantMap piece(const char* numero, const char* statut) { return {{"numero", numero}, {"statut", statut}}; }

// The names of the date keys are parameters because stays use date_entree and date_sortie_prevue,
// while reservations use date_debut and date_fin.
QVariantMap periodeDe(const char* chambre, const char* cleDebut, const char* debut, const char* cleFin, const char* fin, const char* client = "X")
{
    return {{"chambre_numero", chambre}, {cleDebut, debut}, {cleFin, fin}, {"client_nom", client}};
}

// Ten significant digits hide the rounding noise of binary sums such as 250.4 + 0.01. The
// currencies keep the order of entrees(), so the expected strings below also fix that order.
QString montantsEnTexte(const MontantsParDevise& m)
{
    QStringList l;
    for (const auto& [d, v] : m.entrees()) l << QStringLiteral("%1 %2").arg(QString::number(v, 'g', 10), d);
    return l.join(", ");
}

// One month of rent: the amount due, the amount paid and the part taken from the deposit. A month
// is settled by the last two together.
QVariantMap mois(const char* periode, double du, double paye, double deduit, const char* devise = "FC")
{
    return {{"periode", periode}, {"montant_du", du}, {"montant_paye", paye}, {"deduit_garantie", deduit}, {"devise", devise}};
}
}

TEST(HotelApercu, StatistiquesDeLaSuccursale)
{
    Lignes chambres;
    for (int i = 0; i < 3; ++i) chambres << piece("o", "occupee");
    for (int i = 0; i < 5; ++i) chambres << piece("l", "libre");
    chambres << piece("r", "reservee") << piece("m", "maintenance");
    // The last two invoices carry no currency and count as FC. The unpaid FC total is therefore
    // 250.4 + 0.01 = 250.41, and the 40 received on the paid invoice goes to FC as well.
    const Lignes factures{{{"statut", "emise"}, {"solde", 250.4}, {"devise", "FC"}},
                          {{"statut", "partiel"}, {"solde", 30.6}, {"montant_paye", 9.4}, {"devise", "USD"}},
                          {{"statut", "annulee"}, {"solde", 99.0}, {"montant_paye", 1.0}, {"devise", "FC"}},
                          {{"statut", "payee"}, {"solde", 0.004}, {"montant_paye", 40.0}},
                          {{"statut", "emise"}, {"solde", 0.01}}};
    const Lignes retards{{{"du", 100.0}, {"paye", 30.0}, {"devise", "FC"}}, {{"du", 50.0}, {"paye", 0.0}, {"devise", "USD"}}};
    // The stays and the reservations are empty maps: only their number matters here, two and one.
    const auto s = hotel::statistiquesDe(chambres, {{}, {}}, {{}}, factures, retards);
    EXPECT_EQ(s.chambresTotal, 10);
    EXPECT_EQ(s.chambresOccupees, 3);
    EXPECT_EQ(s.chambresLibres, 5);
    // 3 occupied rooms out of 10. Reserved rooms and rooms under maintenance count in the total,
    // but neither as occupied nor as free.
    EXPECT_DOUBLE_EQ(s.taux, 30.0);
    EXPECT_EQ(s.sejoursEnCours, 2);
    EXPECT_EQ(s.reservations, 1);
    // A cancelled invoice counts nowhere; a balance of a cent is unpaid, less than half a cent is not.
    EXPECT_EQ(s.impayesN, 3);
    EXPECT_EQ(montantsEnTexte(s.impayes), "250.41 FC, 30.6 USD");
    // USD comes first because currencies appear in the order they are met, and the FC amount of
    // the cancelled invoice before it is skipped.
    EXPECT_EQ(montantsEnTexte(s.encaisse), "9.4 USD, 40 FC");
    EXPECT_EQ(s.retardN, 2);
    // Arrears are what is due less what is paid, per currency: 100 - 30 = 70 FC and 50 - 0 = 50
    // USD.
    EXPECT_EQ(montantsEnTexte(s.arrieres), "70 FC, 50 USD");
    // With no rooms at all, the rate is 0 instead of the result of a division by zero.
    EXPECT_DOUBLE_EQ(hotel::statistiquesDe({}, {}, {}, {}, {}).taux, 0.0);
}

TEST(HotelApercu, LoyersEnRetardAvecCeQueLaGarantieACouvert)
{
    // Each month tests one rule. In 2025-03, 60 paid and 40 from the deposit cover the 100 due. In
    // 2025-01 the gap of 0.0001 is ignored, while the gap of 0.01 in 2024-12 is late. The month
    // without a period is skipped although nothing was paid, and a tenant with no rents adds
    // nothing.
    const Lignes locataires{{{"nom", "Kabila"},
                             {"loyers", QVariantList{mois("2025-04", 100, 0, 0), mois("2025-03", 100, 60, 40), mois("2025-02", 100, 60, 0),
                                                     mois("2025-01", 100, 99.9999, 0), mois("2024-12", 100, 99.99, 0, ""), mois("", 100, 0, 0)}}},
                            {{"nom", "Mbuyi"}, {"loyers", QVariantList{}}}};
    const Lignes r = hotel::loyersEnRetardDe(locataires, "2025-03");
    ASSERT_EQ(r.size(), 2);
    // The future month and the month the deposit settled are not late.
    EXPECT_EQ(r[0].value("periode").toString(), "2025-02");
    EXPECT_DOUBLE_EQ(r[0].value("paye").toDouble(), 60.0);
    EXPECT_EQ(r[1].value("periode").toString(), "2024-12");
    // The month was given an empty currency, which is read as FC.
    EXPECT_EQ(r[1].value("devise").toString(), "FC");
    EXPECT_EQ(r[1].value("locataire").toString(), "Kabila");
}

TEST(HotelApercu, AlertesDuJour)
{
    const QDateTime maintenant = QDateTime::fromString("2025-03-10T09:30:00", Qt::ISODate);
    // Departures go by the day, not the hour: "Part" leaves at 12:00, still ahead of the 09:30
    // clock, and is listed already. "Reste" leaves tomorrow and is not.
    const Lignes enCours{periodeDe("1", "date_entree", "2025-03-08T12:00:00.000", "date_sortie_prevue", "2025-03-10T12:00:00.000", "Part"),
                         periodeDe("2", "date_entree", "2025-03-08T12:00:00.000", "date_sortie_prevue", "2025-03-11T12:00:00.000", "Reste")};
    // An arrival later today is expected, and one dated before today is a no-show even while its
    // nights are still running. The third start date is not in ISO form, so that reservation
    // appears in neither list.
    const Lignes reservations{periodeDe("3", "date_debut", "2025-03-10T23:00:00.000", "date_fin", "2025-03-11T10:00:00.000", "Ce soir"),
                              periodeDe("4", "date_debut", "2025-03-09T14:00:00.000", "date_fin", "2025-03-12T10:00:00.000", "Hier"),
                              periodeDe("5", "date_debut", "10/03/2025", "date_fin", "2025-03-12T10:00:00.000", "Illisible")};
    const auto a = hotel::alertesDe(enCours, reservations, {{{"locataire", "L"}}}, maintenant);
    const auto noms = [](const Lignes& l) {
        QStringList n;
        for (const auto& x : l) n << x.value("client_nom").toString();
        return n;
    };
    EXPECT_EQ(noms(a.departs), QStringList{"Part"});
    EXPECT_EQ(noms(a.arrivees), QStringList{"Ce soir"});
    EXPECT_EQ(noms(a.noshow), QStringList{"Hier"});
    EXPECT_EQ(a.loyersRetard.size(), 1);
}

TEST(HotelApercu, PlanningSurQuatorzeJours)
{
    // Room 102 is listed twice, first free and then under maintenance, to show which of the two
    // wins.
    const Lignes chambres{piece("101", "maintenance"), piece("102", "libre"), piece("103", "occupee"), piece("104", "libre"), piece("102", "maintenance")};
    // The stay of 20 March in room 104 lies inside a reservation of the same room, from 19 to 21
    // March.
    const Lignes enCours{periodeDe("101", "date_entree", "2025-03-10T18:00:00.000", "date_sortie_prevue", "2025-03-12T10:00:00.000"),
                         periodeDe("104", "date_entree", "2025-03-20T18:00:00.000", "date_sortie_prevue", "2025-03-20T22:00:00.000")};
    // The first reservation ends at midnight on 12 March, and the 12th is still expected to be
    // covered. The last one has an unreadable start and must colour no day, although its end lies
    // beyond the planning.
    const Lignes reservations{periodeDe("104", "date_debut", "2025-03-10T00:00:00.000", "date_fin", "2025-03-12T00:00:00.000"),
                              periodeDe("104", "date_debut", "2025-03-19T00:00:00.000", "date_fin", "2025-03-21T00:00:00.000"),
                              periodeDe("101", "date_debut", "illisible", "date_fin", "2025-03-30T00:00:00.000")};
    const auto p = hotel::planningDe(chambres, enCours, reservations, QDate(2025, 3, 9));
    ASSERT_EQ(p.jours.size(), 14);
    EXPECT_EQ(p.jours.first(), QDate(2025, 3, 9));
    EXPECT_EQ(p.jours.last(), QDate(2025, 3, 22));
    // A number met twice keeps its first place and the later room.
    EXPECT_EQ(p.chambres, (QStringList{"101", "102", "103", "104"}));
    // Writes a room's fourteen days as one letter each, so a whole row can be compared at a
    // glance. The four states begin with different letters.
    const auto ligne = [&](const char* c) {
        QStringList l;
        for (const QDate& j : p.jours) l << p.etat(c, j).left(1);
        return l.join("");
    };
    // occupee o, reservee r, maintenance m, libre l; both end days covered.
    EXPECT_EQ(ligne("101"), "mooommmmmmmmmm");
    EXPECT_EQ(ligne("102"), "mmmmmmmmmmmmmm");
    // Room 103 has no stay at all: its own status "occupee" fills each day.
    EXPECT_EQ(ligne("103"), "oooooooooooooo");
    // The reservation shows on 19 and 21 March, but on the 20th the stay takes precedence over it.
    EXPECT_EQ(ligne("104"), "lrrrllllllrorl");
}

namespace {
class ApercuEcrans : public HotelEcranDeuxModes {
protected:
    // Opens the named screen in a new window and returns once its first load is over. T must be
    // the class registered under that name, because the static_cast checks nothing. The wait uses
    // EXPECT since a fatal ASSERT cannot be used in a function that returns a value.
    template <typename T>
    T* ouvrir(const char* nom, int largeur = 1366)
    {
        // The fixture keeps the window, so the returned pointer stays valid after this method
        // ends. Opening another screen replaces the window.
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = static_cast<T*>(creerEcran(nom));
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // Saves an image of the screen in the folder named by ZOLT_CAPTURES, or in the test's own
    // folder if that is not set. The suffix keeps the online run from overwriting the local one.
    void capture(QWidget* e, const QString& nom)
    {
        // Lets pending layout and paint events run before the image is taken.
        QCoreApplication::processEvents();
        e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom + (GetParam() ? "_enligne.png" : ".png")));
    }
    // The titles include their counts, so comparing them checks both the order of the sections and
    // the number of alerts in each.
    static QStringList sections(QWidget* e)
    {
        QStringList l;
        for (auto* s : e->findChildren<QLabel*>("titreSection")) l << s->text();
        return l;
    }
};
}

TEST_P(ApercuEcrans, TableauDeBordSansChambrePuisAvecLesMouvementsDuJour)
{
    auto* e = ouvrir<HotelTableauBordScreen>("HotelTableauBordScreen");
    EXPECT_EQ(trouver<QLabel>(e, "tauxOccupation")->text(), "0 %");
    EXPECT_EQ(trouver<QLabel>(e, "detailOccupation")->text(), "0 occupée(s) · 0 libre(s) · 0 au total");
    EXPECT_EQ(trouver<QWidget>(e, "kpiImpayes")->accessibleDescription(), "0\n0");
    EXPECT_EQ(sections(e), (QStringList{"Départs prévus aujourd'hui (0)", "Arrivées prévues aujourd'hui (0)",
                                        "Réservations non honorées (no-show) (0)", "Loyers en retard (0)"}));

    // The bookings are set around 10 March 2025, the day the screen takes as today: Amani leaves
    // that day, Bola was due the day before and Chantal arrives that evening.
    for (const char* n : {"101", "102", "103"}) attendre(h.saveChambre({{"numero", n}}));
    attendre(h.checkinSejour({{"chambre_numero", "101"}, {"client_nom", "Amani"}, {"date_entree", "2025-03-08T12:00:00.000"},
                              {"date_sortie_prevue", "2025-03-10T12:00:00.000"}, {"prix_unitaire", 40.0}, {"devise", "FC"}},
                             chambre(h, "101").value("iu").toString(), {}));
    attendre(h.saveReservation({{"chambre_numero", "102"}, {"client_nom", "Bola"}, {"date_debut", "2025-03-09T14:00:00.000"},
                                {"date_fin", "2025-03-11T10:00:00.000"}, {"devise", "FC"}}));
    attendre(h.saveReservation({{"chambre_numero", "103"}, {"client_nom", "Chantal"}, {"date_debut", "2025-03-10T20:00:00.000"},
                                {"date_fin", "2025-03-11T10:00:00.000"}, {"devise", "FC"}}));
    cliquer(e, "actualiserTableau");
    // Waiting for the end of loading alone could succeed before the refresh has started; the count
    // of three rooms proves that the new figures are in.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->stats().chambresTotal == 3; }));
    // One room of three occupied: 33 % in green.
    EXPECT_EQ(trouver<QLabel>(e, "tauxOccupation")->text(), "33 %");
    EXPECT_TRUE(trouver<QLabel>(e, "tauxOccupation")->styleSheet().contains("#2e7d32"));
    EXPECT_EQ(trouver<QWidget>(e, "kpiSejours")->accessibleDescription(), "1");
    // Bola's missed arrival still counts as a reservation, next to Chantal's.
    EXPECT_EQ(trouver<QWidget>(e, "kpiReservations")->accessibleDescription(), "2");
    EXPECT_EQ(sections(e), (QStringList{"Départs prévus aujourd'hui (1)", "Arrivées prévues aujourd'hui (1)",
                                        "Réservations non honorées (no-show) (1)", "Loyers en retard (0)"}));
    QStringList tuiles;
    for (auto* t : e->findChildren<QWidget*>("tuileAlerte")) tuiles << t->accessibleName() + " | " + t->accessibleDescription();
    // The tiles follow the order of the sections: departures, arrivals, then no-shows.
    EXPECT_EQ(tuiles, (QStringList{"Amani · Ch. 101 | Sortie prévue aujourd'hui", "Chantal · Ch. 103 | Réservation à honorer",
                                   "Bola · Ch. 102 | Arrivée passée : 2025-03-09"}));
    capture(e, "tableau_bord_1366");
    // The navigator is resized along with the window. At 600 the width is under 700, the limit
    // below which colonnesPour gives two columns.
    f->fenetre->resize(600, 800);
    f->nav->resize(600, 800);
    QCoreApplication::processEvents();
    capture(e, "tableau_bord_600");
}

TEST(HotelApercu, FormatsEtCouleursDuTableau)
{
    MontantsParDevise m;
    m.ajouter("FC", 250.40);
    m.ajouter("USD", 30.60);
    // Each currency is rounded to a whole number on its own: 250.40 gives 250 and 30.60 gives 31.
    EXPECT_EQ(HotelTableauBordScreen::_fmtMap(m), "250 FC · 31 USD");
    EXPECT_EQ(HotelTableauBordScreen::_fmtMap({}), "0");
    // Rates of about 33.3, 55.6, 80 and 79.5 with the colour expected for each. Red starts at
    // exactly 80. The last case, 35 of 44, would round to 80 but stays orange, so the colour must
    // be chosen from the unrounded rate.
    struct Cas {
        double taux;
        QColor couleur;
    } cas[] = {{3 * 100.0 / 9, QColor(0x2E, 0x7D, 0x32)}, {5 * 100.0 / 9, QColor(0xEF, 0x6C, 0x00)},
               {80, QColor(0xC6, 0x28, 0x28)}, {35 * 100.0 / 44, QColor(0xEF, 0x6C, 0x00)}};
    for (const auto& c : cas) EXPECT_EQ(HotelTableauBordScreen::couleurTaux(c.taux), c.couleur) << c.taux;
    // The limits belong to the wider layout: 1200 already gives four columns and 700 already gives
    // three.
    EXPECT_EQ(HotelTableauBordScreen::colonnesPour(1200), 4);
    EXPECT_EQ(HotelTableauBordScreen::colonnesPour(1199), 3);
    EXPECT_EQ(HotelTableauBordScreen::colonnesPour(700), 3);
    EXPECT_EQ(HotelTableauBordScreen::colonnesPour(699), 2);
}

TEST_P(ApercuEcrans, PlanningEtSesDecalages)
{
    auto* e = ouvrir<HotelPlanningScreen>("HotelPlanningScreen");
    // No room exists yet when the screen opens, so the message for an empty planning is shown.
    EXPECT_TRUE(trouver<QLabel>(e, "aucunePlanning")->isVisible());
    attendre(h.saveChambre({{"numero", "101"}}));
    attendre(h.checkinSejour({{"chambre_numero", "101"}, {"client_nom", "Amani"}, {"date_entree", "2025-03-10T09:00:00.000"},
                              {"date_sortie_prevue", "2025-03-12T10:00:00.000"}, {"prix_unitaire", 40.0}, {"devise", "FC"}},
                             chambre(h, "101").value("iu").toString(), {}));
    // Moves the first day from 10 to 17 March. The room and the stay were saved after the screen
    // opened, so it is the reload behind the arrows that brings them in.
    cliquer(e, "plusSept");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    EXPECT_EQ(e->planning().jours.first(), QDate(2025, 3, 17));
    cliquer(e, "moinsSept");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && !e->planning().chambres.isEmpty(); }));
    QStringList entetes;
    for (auto* l : e->findChildren<QLabel*>("entetePlanning")) entetes << l->text();
    // One heading for the room column and fourteen for the days. Heading 1 is thus the first day,
    // Monday 10 March, and heading 7 is Sunday 16 March.
    ASSERT_EQ(entetes.size(), 15);
    EXPECT_EQ(entetes.at(0), "Chambre");
    EXPECT_EQ(entetes.at(1), "Lu\n10/3");
    EXPECT_EQ(entetes.at(7), "Di\n16/3");
    QStringList cellules;
    for (auto* c : e->findChildren<QLabel*>("cellulePlanning")) cellules << c->accessibleName();
    // One room over fourteen days gives fourteen cells, so a cell's index is its distance in days
    // from 10 March.
    ASSERT_EQ(cellules.size(), 14);
    EXPECT_EQ(cellules.at(0), "101 2025-03-10 occupee");
    EXPECT_EQ(cellules.at(2), "101 2025-03-12 occupee");
    EXPECT_EQ(cellules.at(3), "101 2025-03-13 occupee");   // the room's own status stays "occupee" while the stay runs
    capture(e, "planning_1366");
}

// Runs the screen tests with false, then true; the suffix in the test name tells which mode
// failed.
INSTANTIATE_TEST_SUITE_P(Modes, ApercuEcrans, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });
