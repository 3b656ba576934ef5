// A child's page in the parents' space: fees per year and currency, attendance over a range and
// the card with the matricule's QR code, against the demo server's school rows.
#include "ecole/parent_enfant_screen.h"
#include "outils_parents.h"
#include "plateforme/horloge.h"
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QToolButton>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
// Text results as UTF-8, as every other reader of this program builds them (one definition).
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace zolt::test {
namespace {

// Fixture with one learner, Kabila, and fixed rows of fees and attendance whose sums are worked
// out in the tests. The clock is fixed as well, because the page derives its first period from
// today's date.
class PageEnfant : public EspaceParent {
protected:
    const QString matricule = QStringLiteral("250101000001");
    // The blanks around the section and the empty option are deliberate: the card test expects
    // "1ère A • Primaire", with the section trimmed and the option left out without a stray
    // separator.
    QVariantMap enfant{{"nom_complet", "Kabila Junior"}, {"matricule", "250101000001"}, {"id_suc", "S1"}, {"classe_nom", "1ère A"},
                       {"section_nom", " Primaire "}, {"option_nom", ""}, {"genre", "Fille"}, {"idm", "M77"}};

    void SetUp() override
    {
        EspaceParent::SetUp();
        // Fixed before a page is built. Seen from 20 March 2026, the first period runs from 1
        // March to 20 March.
        Horloge::fixer(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        semerApprenant("M77", matricule, "Kabila", {{"tel_tutaire", telParent}});
        semerLigne("anneescolaire", "M77", {{"iu", "A1"}, {"nom", "2024-2025"}, {"idm", "M77"}, {"id_suc", "S1"}, {"status", "0"}});
        semerLigne("anneescolaire", "M77", {{"iu", "A2"}, {"nom", "2025-2026"}, {"idm", "M77"}, {"id_suc", "S1"}, {"status", "0"}});
        semerLigne("fraisAutres", "M77", {{"iu", "F1"}, {"code", "TEN"}, {"nom", "Tenue"}, {"montant", 40}, {"idm", "M77"}, {"id_suc", "S1"}, {"status", "0"}});
        // A payment of 100 towards the school fee of 2025-2026, tied to the learner by the
        // matricule in its barcode. It lowers the balance of that year from 300 to 200 and leaves
        // 2024-2025 untouched.
        semerLigne("ventes", "M77", {{"iu", "V1"}, {"barcode", matricule}, {"id_categorie", "FRSC"}, {"operation", "2025-2026"}, {"tot_pv", 100},
                                     {"idm", "M77"}, {"id_suc", "S1"}, {"status", "0"}});
        // Three days in March and one in February. P2 has no times and so counts as an absence, P3
        // is an early departure whose reason "no" means none, and P4 is an early departure with a
        // reason but without a leaving time.
        for (const auto& p : {QJsonObject{{"iu", "P1"}, {"date_presence", "2026-03-02"}, {"heure_arrivee", "07:30"}, {"heure_sortie", "15:00"}},
                              QJsonObject{{"iu", "P2"}, {"date_presence", "2026-03-03"}},
                              QJsonObject{{"iu", "P3"}, {"date_presence", "2026-03-04"}, {"heure_arrivee", "07:40"}, {"heure_sortie", "10:00"},
                                          {"sortie_prematuree", "oui"}, {"motif_sortie", "no"}},
                              QJsonObject{{"iu", "P4"}, {"date_presence", "2026-02-10"}, {"heure_arrivee", "07:30"}, {"sortie_prematuree", "oui"},
                                          {"motif_sortie", "Malade"}}}) {
            // The loop variable is const, so the keys shared by the four rows are added to a copy.
            QJsonObject o = p;
            o.insert("matricule", matricule);
            o.insert("idm", "M77");
            o.insert("id_suc", "S1");
            semerLigne("presences_ecole", "M77", o);
        }
        connecter(telParent);
    }

    void TearDown() override
    {
        // The fixed time is global and would outlast this test, so it is released here, before the
        // base cleans up.
        Horloge::liberer();
        EspaceParent::TearDown();
    }

    // Opens the page and waits for both of its loads, fees and attendance, which run apart from
    // each other. The result of the wait is dropped, so the tests read the page's error texts
    // first or compare its contents.
    ParentEnfantScreen* ouvrir(Fenetre& f, const QVariantMap& e)
    {
        auto* p = new ParentEnfantScreen(telParent, "M77", "Complexe Lumière", e);
        f.nav->push(p);
        attendreQue([&] { return !p->fraisEnCours() && !p->presencesEnCours(); }, 30000);
        return p;
    }

    // Collects the texts of the labels sharing one object name, in the order in which the page
    // holds them; the comparisons depend on that order.
    static QStringList textesDe(QWidget* w, const QString& nom)
    {
        QStringList t;
        for (auto* l : w->findChildren<QLabel*>(nom)) t << l->text();
        return t;
    }
};

// Checks the two text functions alone, without a page. For USD, 100 + 20.50 is due and 40 paid,
// which leaves 80.50; the given balance of 0 is ignored. The currencies come in the order in which
// they first appear.
TEST_F(PageEnfant, TotauxEtRemisesSeCalculentCommeAnnonce)
{
    EXPECT_EQ(lignesTotauxParDevise({{{"devise", "USD"}, {"du", 100}, {"paye", 40}, {"solde", 0}},
                               {{"devise", "FC"}, {"du", 5000}, {"paye", 0}},
                               {{"devise", "USD"}, {"du", 20.5}, {"paye", 0}}}),
              (QStringList{"Total USD — Dû 120.50 · Payé 40.00 · Reste 80.50", "Total FC — Dû 5000.00 · Payé 0.00 · Reste 5000.00"}));
    struct Cas {
        QVariantMap ligne;
        QString attendu;
    };
    // The full price is shown only beside a reduction: without a reduction the line is empty, and
    // without a full price the reduction stands alone.
    const std::vector<Cas> cas = {
        {{{"remise", "Bourse"}, {"plein", 120}, {"devise", "USD"}}, "Plein 120.00USD  •  Bourse"},
        {{{"remise", "Bourse"}, {"devise", "USD"}}, "Bourse"},
        {{{"plein", 120}, {"devise", "USD"}}, ""},
    };
    for (const auto& c : cas) EXPECT_EQ(ligneRemise(c.ligne), c.attendu);
}

// Opens the page without naming a year, takes over the one the server answers with, then changes
// to the other year and expects the balances to follow.
TEST_F(PageEnfant, LesFraisDeLAnneeChoisieParLeServeurPuisUneAutreAnnee)
{
    Fenetre f(1366, 800);
    ParentEnfantScreen* p = ouvrir(f, enfant);
    ASSERT_TRUE(p->erreurFrais().isEmpty()) << p->erreurFrais().toStdString();
    EXPECT_EQ(trouver<QLabel>(p, "titreEcran")->text(), "Kabila Junior");
    const auto demandes = appels("get_situation_frais");
    ASSERT_EQ(demandes.size(), 1);
    // An empty year leaves the choice to the server; the year in its answer becomes the one shown
    // in the list.
    EXPECT_EQ(demandes[0].champ("annee"), "");
    EXPECT_EQ(demandes[0].champ("matricule"), matricule);
    EXPECT_EQ(demandes[0].champ("token"), attendre(ParentApi::jeton()));
    EXPECT_EQ(p->annee(), "2025-2026");
    EXPECT_EQ(trouver<QComboBox>(p, "anneeScolaire")->currentText(), "2025-2026");
    EXPECT_EQ(textesDe(p, "nomFrais"), (QStringList{"Frais Scolaire", "Tenue"}));
    EXPECT_EQ(textesDe(p, "etatFrais"), (QStringList{"Reste", "Reste"}));
    EXPECT_EQ(textesDe(p, "fraisReste"), (QStringList{"200.00 USD", "40.00 USD"}));
    // The school fee of 300 and the outfit of 40 make 340 due. With 100 paid, 240 remains, the sum
    // of the two balances above.
    EXPECT_EQ(textesDe(p, "totalDevise"), QStringList{"Total USD — Dû 340.00 · Payé 100.00 · Reste 240.00"});
    EXPECT_EQ(p->findChildren<QPushButton*>("payerFrais").size(), 2);

    // The other year has no payment: its school fee is whole again.
    p->choisirAnnee("2024-2025");
    // Also waits for the second request to be recorded, since a page that has not yet started it
    // would look finished.
    ASSERT_TRUE(attendreQue([&] { return appels("get_situation_frais").size() == 2 && !p->fraisEnCours(); }));
    EXPECT_EQ(appels("get_situation_frais")[1].champ("annee"), "2024-2025");
    // The full 300 returns because the payment belongs to the other year. The outfit was not paid
    // in either case and stays at 40.
    EXPECT_EQ(textesDe(p, "fraisReste"), (QStringList{"300.00 USD", "40.00 USD"}));
}

// Uses a made-up answer to reach cases the seeded rows do not give: a fee paid up to a rounding
// remainder, a fee without a label, a balance that differs from the sums, and a year missing from
// the list.
TEST_F(PageEnfant, UnFraisRegleNOffrePasDePaiementEtUneAnneeHorsListeVaEnTete)
{
    serveur().routeAction("/zolt/mob/api_parent_mobile.php", "get_situation_frais", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"},
                                    {"annee", "2026-2027"},
                                    {"data", QJsonArray{QJsonObject{{"libelle", "Minerval"}, {"devise", "USD"}, {"du", 50}, {"paye", 49.99995}},
                                                        QJsonObject{{"devise", "USD"}, {"du", 10}, {"paye", 0}, {"solde", 4},
                                                                    {"remise", "Fratrie"}, {"plein", 12}}}}});
    });
    Fenetre f(1366, 800);
    ParentEnfantScreen* p = ouvrir(f, enfant);
    // The answer names a year but brings no list of years, so the year is put into the list, where
    // it stands alone.
    EXPECT_EQ(p->annees(), QStringList{"2026-2027"});
    // For the first fee 50 - 49.99995 leaves 0.00005, too little to count as owed, so it is
    // settled.
    EXPECT_EQ(textesDe(p, "etatFrais"), (QStringList{"Réglé", "Reste"}));
    EXPECT_EQ(textesDe(p, "nomFrais"), (QStringList{"Minerval", "Frais"}));
    EXPECT_EQ(textesDe(p, "remiseFrais"), QStringList{"Plein 12.00USD  •  Fratrie"});
    // A balance given by the server wins over the difference: the second fee shows 4.00, although
    // 10 is due and nothing is paid.
    EXPECT_EQ(textesDe(p, "fraisReste"), (QStringList{"0.00 USD", "4.00 USD"}));
    // Totals come from the sums, not from the balances given.
    EXPECT_EQ(textesDe(p, "totalDevise"), QStringList{"Total USD — Dû 60.00 · Payé 50.00 · Reste 10.00"});
    // Only the unsettled fee offers a payment.
    EXPECT_EQ(p->findChildren<QPushButton*>("payerFrais").size(), 1);
}

// Reads the attendance over three periods: the one the page opens with, a month with one early
// departure, and a month without rows.
TEST_F(PageEnfant, LaPresenceSuitLaPeriodeEtSesSorties)
{
    Fenetre f(1366, 800);
    ParentEnfantScreen* p = ouvrir(f, enfant);
    ASSERT_TRUE(p->erreurPresences().isEmpty()) << p->erreurPresences().toStdString();
    EXPECT_EQ(trouver<QLabel>(p, "textePeriode")->text(), "Du 01/03/2026 au 20/03/2026");
    const auto d = appels("get_presences_enfant");
    ASSERT_EQ(d.size(), 1);
    // The request carries the dates as year-month-day, while the page shows them as
    // day/month/year.
    EXPECT_EQ(d[0].champ("date_debut"), "2026-03-01");
    EXPECT_EQ(d[0].champ("date_fin"), "2026-03-20");
    // P1 and P3 have an arrival time and count as present. P2 has a row but no time, so it does
    // not count, and its times are shown as dashes.
    EXPECT_EQ(trouver<QLabel>(p, "joursPresents")->text(), "2");
    EXPECT_EQ(trouver<QLabel>(p, "sortiesPrematurees")->text(), "1");
    EXPECT_EQ(textesDe(p, "heuresPresence"),
              (QStringList{"Arrivée 07:30   •   Sortie 15:00", "Arrivée —   •   Sortie —", "Arrivée 07:40   •   Sortie 10:00"}));
    // The stored reason "no" is not shown as a reason; the February row below has a real one and
    // appends it.
    EXPECT_EQ(textesDe(p, "sortiePrematuree"), QStringList{"Retour prématuré"});
    QList<bool> presents;
    for (auto* b : p->findChildren<QLabel*>("badgePresence")) presents << b->property("present").toBool();
    EXPECT_EQ(presents, (QList<bool>{true, false, true}));

    p->definirPeriode(QDate(2026, 2, 1), QDate(2026, 2, 28));
    // The wait looks only at the loading flag, so it depends on definirPeriode raising that flag
    // before it returns; otherwise it could end on the old rows.
    ASSERT_TRUE(attendreQue([&] { return !p->presencesEnCours(); }));
    EXPECT_EQ(trouver<QLabel>(p, "textePeriode")->text(), "Du 01/02/2026 au 28/02/2026");
    EXPECT_EQ(textesDe(p, "sortiePrematuree"), QStringList{"Retour prématuré — Malade"});
    p->definirPeriode(QDate(2025, 1, 1), QDate(2025, 1, 31));
    ASSERT_TRUE(attendreQue([&] { return !p->presencesEnCours(); }));
    EXPECT_TRUE(trouver<QLabel>(p, "aucunePresence") != nullptr);
    EXPECT_EQ(trouver<QLabel>(p, "joursPresents")->text(), "0");
}

// Checks the card by reading its QR code back with a decoder, then the name and initial when the
// child's data has gaps.
TEST_F(PageEnfant, LaCarteMontreLeQrDuMatriculeEtLInitiale)
{
    Fenetre f(1366, 800);
    ParentEnfantScreen* p = ouvrir(f, enfant);
    trouver<QTabWidget>(p, "ongletsEnfant")->setCurrentIndex(2);
    EXPECT_EQ(trouver<QLabel>(p, "carteMatricule")->text(), "Matricule : 250101000001");
    EXPECT_EQ(trouver<QLabel>(p, "carteClasse")->text(), "1ère A • Primaire");
    EXPECT_EQ(trouver<QLabel>(p, "carteGenre")->text(), "Fille");
    // One grey byte per pixel, the layout which ZXing's Lum format expects.
    const QImage qr = trouver<QLabel>(p, "qrMatricule")->pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(qr.size(), QSize(130, 130));
    ZXing::DecodeHints options;
    options.setTryHarder(true);
    // The row length is passed separately because QImage pads its rows to multiples of 4 bytes:
    // 130 pixels take 132 bytes. ZXing reads the image's own memory without copying it, so the
    // image has to outlive this call.
    const ZXing::Result r = ZXing::ReadBarcode({qr.constBits(), qr.width(), qr.height(), ZXing::ImageFormat::Lum, int(qr.bytesPerLine())}, options);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(QString::fromStdString(r.text()), matricule);
    f.nav->pop();

    struct Cas {
        const char* nom;
        QVariantMap enfant;
        QString nomAffiche, initiale;
    };
    // A missing name and an empty one are different cases. Without the key the page says
    // "Apprenant" with the initial A; with an empty value the name stays empty and the initial
    // becomes a question mark.
    const std::vector<Cas> cas = {
        {"sans nom", {{"matricule", "1"}}, "Apprenant", "A"},
        {"nom vide", {{"matricule", "1"}, {"nom_complet", ""}}, "", "?"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ParentEnfantScreen* q = ouvrir(f, c.enfant);
        EXPECT_EQ(q->nom(), c.nomAffiche);
        EXPECT_EQ(trouver<QWidget>(q, "carteApprenant")->findChild<QLabel*>("avatar")->property("initiale").toString(), c.initiale);
        f.nav->pop();
    }
}

// The forced answer covers the whole address, so both loads fail and each shows the text. After
// that one refresh has to bring both back.
TEST_F(PageEnfant, LesEchecsDeChargementRemplacentLOngletEtLeRafraichissementRelance)
{
    struct Cas {
        const char* nom;
        demo::Reponse forcee;
        QString attendu;
    };
    const std::vector<Cas> cas = {
        {"refus", demo::Reponse::erreur("Apprenant introuvable."), "Apprenant introuvable."},
        {"refus sans message", demo::Reponse::json({{"status", "non"}}), "Erreur."},
        {"coupure", demo::Reponse::coupure(), "Connexion impossible."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        serveur().forcer("/zolt/mob/api_parent_mobile.php", c.forcee);
        Fenetre f(1366, 800);
        ParentEnfantScreen* p = ouvrir(f, enfant);
        EXPECT_EQ(p->erreurFrais(), c.attendu);
        EXPECT_EQ(p->erreurPresences(), c.attendu);
        EXPECT_TRUE(trouver<QLabel>(p, "erreurFrais")->isVisible());
        // The year list is hidden along with the fees, so no year can be chosen over an error.
        EXPECT_FALSE(trouver<QComboBox>(p, "anneeScolaire")->isVisible());
        // Lifted before the refresh, which would otherwise meet the same failure again.
        serveur().nePlusForcer("/zolt/mob/api_parent_mobile.php");
        trouver<QToolButton>(p, "Rafraîchir")->click();
        ASSERT_TRUE(attendreQue([&] { return !p->fraisEnCours() && !p->presencesEnCours(); }));
        EXPECT_TRUE(p->erreurFrais().isEmpty());
        EXPECT_EQ(textesDe(p, "nomFrais").size(), 2);
    }
}

// Goes from the list of payable fees to the payment sheet, closes the sheet, then tries again with
// a server that has nothing to pay.
TEST_F(PageEnfant, ChoisirUnFraisAPayerListeLesPayablesOuLeDit)
{
    Fenetre f(1366, 800);
    ParentEnfantScreen* p = ouvrir(f, enfant);
    cliquer(p, "payerUnFrais");
    QListWidget* liste = nullptr;
    // The list appears only after the server has answered. The condition also stores the pointer
    // it finds, so that the checks below use the very list that ended the wait.
    ASSERT_TRUE(attendreQue([&] {
        auto* s = f.superpose<QWidget>("choixFrais");
        liste = s ? s->findChild<QListWidget*>("listeFraisPayables") : nullptr;
        return liste != nullptr;
    }));
    ASSERT_EQ(liste->count(), 2);
    // The amount is what is left to pay, 200, and not the full fee of 300.
    EXPECT_EQ(liste->item(0)->text(), "Frais Scolaire\nMontant : 200.00 USD");
    // The list is asked for the year shown on the page, although none was chosen by hand.
    EXPECT_EQ(appels("list_frais_payables").last().champ("annee"), "2025-2026");
    toucherLigne(liste, "Tenue");
    auto* feuille = f.superpose<QWidget>("FeuillePaiementFrais");
    ASSERT_NE(feuille, nullptr);
    EXPECT_TRUE(trouver<QLabel>(feuille, "resumePaiement")->text().contains("Tenue"));
    // The sheet opens with the whole balance of the chosen fee already filled in.
    EXPECT_EQ(trouver<QLineEdit>(feuille, "montant")->text(), "40.00");
    trouver<QPushButton>(feuille, "fermerPaiement")->click();
    ASSERT_TRUE(attendreQue([&] { return !f.superpose<QWidget>("FeuillePaiementFrais"); }));

    serveur().routeAction("/zolt/mob/api_parent_mobile.php", "list_frais_payables", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{}}});
    });
    cliquer(p, "payerUnFrais");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Aucun frais disponible pour le paiement."); }));
    // An empty list opens no empty choice; the message takes its place.
    EXPECT_EQ(f.superpose<QWidget>("choixFrais"), nullptr);
}
}
}
