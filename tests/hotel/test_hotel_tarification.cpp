// Billing units, room amounts and check-out figures of a stay, by the hotel's night rule.
#include "hotel/hotel_tarification.h"
#include "hotel/hotel_service.h"
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>

using namespace zolt;
using namespace zolt::hotel;

namespace {
QDateTime t(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

struct CasUnites {
    const char* entree;
    const char* sortie;
    const char* mode;
    const char* type;
    const char* cutoff;
    double unites;
};

class Unites : public ::testing::TestWithParam<CasUnites> {};
}

TEST_P(Unites, SuiventLaRegleDeNuitee)
{
    const CasUnites& c = GetParam();
    EXPECT_EQ(calculerUnites(t(c.entree), QString::fromLatin1(c.cutoff), QString::fromLatin1(c.mode), QString::fromLatin1(c.type),
                             t(c.sortie)),
              c.unites)
        << c.entree << " → " << c.sortie << " " << c.mode << " " << c.type;
}

INSTANTIATE_TEST_SUITE_P(
    ExemplesDeLaTarification, Unites,
    ::testing::Values(
        // Started periods of 24 hours; the seconds are dropped.
        CasUnites{"2024-03-15T14:00:00", "2024-03-17T11:00:00", "nuitee", "24h", "10:00", 2},
        CasUnites{"2024-03-15T14:00:00", "2024-03-16T14:00:00", "nuitee", "24h", "10:00", 1},
        CasUnites{"2024-03-15T14:00:00", "2024-03-16T14:01:00", "nuitee", "24h", "10:00", 2},
        CasUnites{"2024-03-15T14:00:00", "2024-03-16T14:00:59", "nuitee", "24h", "10:00", 1},
        // Passages of the cut-off hour.
        CasUnites{"2024-03-15T22:00:00", "2024-03-16T09:00:00", "nuitee", "cutoff", "10:00", 1},
        CasUnites{"2024-03-15T22:00:00", "2024-03-16T10:00:00", "nuitee", "cutoff", "10:00", 1},
        CasUnites{"2024-03-15T22:00:00", "2024-03-17T10:00:00", "nuitee", "cutoff", "10:00", 2},
        CasUnites{"2024-03-15T08:00:00", "2024-03-16T10:00:00", "nuitee", "cutoff", "10:00", 2},
        CasUnites{"2024-03-15T10:00:00", "2024-03-16T10:00:00", "nuitee", "cutoff", "10:00", 1},
        CasUnites{"2024-03-15T10:00:00", "2024-03-16T09:59:00", "nuitee", "cutoff", "10:00", 1},
        // "12" is noon; a text that is no hour is 10:00.
        CasUnites{"2024-03-15T11:00:00", "2024-03-16T12:00:00", "nuitee", "cutoff", "12", 2},
        CasUnites{"2024-03-15T11:00:00", "2024-03-16T11:00:00", "nuitee", "cutoff", "", 1},
        CasUnites{"2024-03-15T09:00:00", "2024-03-16T11:00:00", "nuitee", "cutoff", "", 2},
        // Hours, half days, months.
        CasUnites{"2024-03-15T14:00:00", "2024-03-15T16:10:00", "heure", "24h", "10:00", 3},
        CasUnites{"2024-03-15T00:00:00", "2024-03-15T13:00:00", "demi_journee", "24h", "10:00", 2},
        CasUnites{"2024-03-01T00:00:00", "2024-03-31T00:00:00", "mois", "24h", "10:00", 1},
        CasUnites{"2024-03-01T00:00:00", "2024-04-01T00:00:00", "mois", "24h", "10:00", 2},
        // An exit at or before the entry is one unit in every mode.
        CasUnites{"2024-03-15T14:00:00", "2024-03-15T14:00:00", "heure", "24h", "10:00", 1},
        CasUnites{"2024-03-15T14:00:00", "2024-03-14T14:00:00", "mois", "24h", "10:00", 1},
        CasUnites{"2024-03-15T14:00:00", "2024-03-10T14:00:00", "nuitee", "cutoff", "10:00", 1}));

TEST(Tarification, UnJourDeChangementDHeureCompteLesHeuresReellement)
{
    // The spring change in Paris: 30 to 31 March 2024 lasts 23 hours.
    const QByteArray ancien = qgetenv("TZ");
    qputenv("TZ", "Europe/Paris");
    tzset();
    const QDateTime entree = t("2024-03-30T12:00:00");
    ASSERT_EQ(entree.offsetFromUtc(), 3600);
    EXPECT_EQ(entree.secsTo(t("2024-03-31T12:00:00")), 23 * 3600);
    EXPECT_EQ(calculerUnites(entree, "10:00", "nuitee", "24h", t("2024-03-31T12:00:00")), 1);
    EXPECT_EQ(calculerUnites(entree, "10:00", "nuitee", "24h", t("2024-03-31T13:01:00")), 2);
    EXPECT_EQ(calculerUnites(entree, "10:00", "heure", "24h", t("2024-03-31T12:00:00")), 23);
    // The cut-offs go in steps of exactly 24 hours: after the change the first one falls at 11:00.
    EXPECT_EQ(calculerUnites(entree, "10:00", "nuitee", "cutoff", t("2024-03-31T10:30:00")), 1);
    EXPECT_EQ(calculerUnites(entree, "10:00", "nuitee", "cutoff", t("2024-04-01T11:00:00")), 2);
    // A night is 24 hours to the end, so the planned exit lands an hour later on the clock.
    EXPECT_EQ(finDepuisQuantite(entree, "nuitee", 1), t("2024-03-31T13:00:00"));
    if (ancien.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", ancien);
    tzset();
}

TEST(Tarification, FinDepuisQuantiteEtUnitesFacturees)
{
    EXPECT_EQ(finDepuisQuantite(t("2024-03-15T14:00:00"), "nuitee", 0), t("2024-03-16T14:00:00"));
    EXPECT_EQ(finDepuisQuantite(t("2024-03-15T14:00:00"), "heure", 3), t("2024-03-15T17:00:00"));
    EXPECT_EQ(finDepuisQuantite(t("2024-03-15T00:00:00"), "demi_journee", 2), t("2024-03-16T00:00:00"));
    EXPECT_EQ(finDepuisQuantite(t("2024-03-01T00:00:00"), "mois", 1), t("2024-03-31T00:00:00"));

    const QVariantMap config{{"nuitee_type", "24h"}, {"heure_cutoff", "10:00"}};
    // Planned 3 nights: leaving after 1 pays 3, after 4 pays 4.
    const QVariantMap s{{"date_entree", "2024-03-15T14:00:00"}, {"date_sortie_prevue", "2024-03-18T14:00:00"}, {"mode_tarif", "nuitee"}};
    EXPECT_EQ(unitesFacturees(s, config, t("2024-03-16T14:00:00")), 3);
    EXPECT_EQ(unitesFacturees(s, config, t("2024-03-19T14:00:00")), 4);
    // Without a planned exit only the real units count; an entry that does not read counts from the exit.
    EXPECT_EQ(unitesFacturees({{"date_entree", "2024-03-15T14:00:00"}}, config, t("2024-03-16T15:00:00")), 2);
    EXPECT_EQ(unitesFacturees({{"date_entree", "abc"}}, config, t("2024-03-16T15:00:00")), 1);
}

TEST(Tarification, MontantDeLaChambreEtChiffresDuDepart)
{
    const QVariantMap config;
    const QDateTime maintenant = t("2024-03-19T14:00:00");
    QVariantMap s{{"date_entree", "2024-03-15T14:00:00"}, {"date_sortie_prevue", "2024-03-18T14:00:00"},
                  {"prix_unitaire", 100.0}, {"devise", "FC"}, {"statut", "en_cours"}, {"acompte", 50.0}, {"montant_paye", 200.0}};
    EXPECT_EQ(montantChambre(s, config, maintenant), 400);
    // A closed stay costs its stored units less the discount, never below 0.
    QVariantMap close = s;
    close.insert({{"statut", "cloture"}, {"nb_unites", 2.0}, {"remise", 500.0}});
    EXPECT_EQ(montantChambre(close, config, maintenant), 0);
    close.insert("remise", 30.0);
    EXPECT_EQ(montantChambre(close, config, maintenant), 170);

    InfosCheckout i = checkoutInfoAvecConfig(s, config, maintenant);
    EXPECT_EQ(i.unitesReel, 4);
    EXPECT_EQ(i.unitesPrevu, 3);
    EXPECT_EQ(i.depassement, 1);
    EXPECT_EQ(i.supplement, 100);
    EXPECT_EQ(i.montantChambre, 400);
    // The deposit and the payment at arrival are not added together.
    EXPECT_EQ(i.dejaPaye, 200);

    // Room 100 FC, consumptions 20 FC and 5 USD, nothing paid.
    QVariantMap sans = s;
    sans.insert({{"acompte", 0.0}, {"montant_paye", 0.0}, {"date_sortie_prevue", "2024-03-16T14:00:00"}});
    i = checkoutInfoAvecConfig(sans, config, t("2024-03-16T14:00:00"));
    ajouterConsommations(i, {{{"montant", 20.0}, {"devise", "FC"}}, {{"montant", 5.0}, {"devise", "USD"}}});
    EXPECT_EQ(i.totalParDevise.entrees(), (QList<MontantsParDevise::Entree>{{"FC", 120.0}, {"USD", 5.0}}));
    EXPECT_EQ(i.resteParDevise, i.totalParDevise);
    EXPECT_EQ(i.totalConso, 25);

    // A deposit of 150 FC against 120 FC: nothing left in FC, 30 to refund; a consumption
    // without currency counts in the stay's.
    sans.insert("acompte", 150.0);
    i = checkoutInfoAvecConfig(sans, config, t("2024-03-16T14:00:00"));
    ajouterConsommations(i, {{{"montant", 20.0}, {"devise", ""}}});
    EXPECT_EQ(i.total, 120);
    EXPECT_EQ(i.reste, 0);
    EXPECT_EQ(i.tropPercu, 30);
    EXPECT_FALSE(i.resteParDevise.contient("FC"));
}

TEST(Tarification, ConflitsDemiOuvertsEtNumerosExacts)
{
    const QList<QVariantMap> resas{{{"iu", "HRE1"}, {"chambre_numero", "12"}, {"client_nom", "Mbuyi"},
                                    {"date_debut", "2024-03-10T14:00:00"}, {"date_fin", "2024-03-12T14:00:00"}}};
    const QList<QVariantMap> sejours{{{"chambre_numero", "7"}, {"client_nom", "Ilunga"},
                                      {"date_entree", "2024-03-10T14:00:00"}, {"date_sortie_prevue", "2024-03-12T14:00:00"}}};
    EXPECT_EQ(conflitDansListes(resas, sejours, "12", t("2024-03-12T14:00:00"), t("2024-03-14T14:00:00"), {}), "");
    EXPECT_EQ(conflitDansListes(resas, sejours, "12", t("2024-03-11T14:00:00"), t("2024-03-13T14:00:00"), {}),
              "Réservation Mbuyi du 2024-03-10 au 2024-03-12");
    EXPECT_EQ(conflitDansListes(resas, sejours, "12", t("2024-03-11T14:00:00"), t("2024-03-13T14:00:00"), "HRE1"), "");
    EXPECT_EQ(conflitDansListes(resas, sejours, "12 ", t("2024-03-11T14:00:00"), t("2024-03-13T14:00:00"), {}), "");
    EXPECT_EQ(conflitDansListes(resas, sejours, "7", t("2024-03-09T14:00:00"), t("2024-03-10T15:00:00"), {}), "Séjour en cours (Ilunga)");
}

TEST(Tarification, FormatsDAffichage)
{
    EXPECT_EQ(HotelService::fmtDateConso(QString("2024-03-05T07:09:00")), "05/03/2024 07:09");
    EXPECT_EQ(HotelService::fmtDateConso(QString("abc")), "abc");
    EXPECT_EQ(HotelService::fmtDateConso(QString("null")), "");
    EXPECT_EQ(HotelService::fmtDateConso(QString()), "");
    EXPECT_EQ(HotelService::fmtDateConso(QVariant()), "");
    EXPECT_EQ(HotelService::_fmtQte(2.0), "2");
    EXPECT_EQ(HotelService::_fmtQte(0.5), "0.5");
    EXPECT_EQ(HotelService::_fmtQte(1.5), "1.5");
    EXPECT_EQ(HotelService::_fmtQte(0.75), "0.8");
    EXPECT_EQ(HotelService::_jour(t("2024-03-05T23:59:00")), "2024-03-05");
}
