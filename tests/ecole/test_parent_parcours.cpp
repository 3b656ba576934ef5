// A child's career in the parents' space: the time left in a year, arrival times, the figures of
// a year from raw attendance rows and the school's calendar, then the screen against the demo
// server's school rows, its failures and its reload.
#include "ecole/parent_enfant_screen.h"
#include "ecole/parent_outils.h"
#include "ecole/parent_parcours_screen.h"
#include "outils_parents.h"
#include "plateforme/horloge.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrlQuery>

namespace zolt::test {
namespace {

// The hour defaults to midnight, and several cases rest on that: a year's last day is given as its
// 00:00, so a moment later on the same day is already past it.
QDateTime instant(int a, int m, int j, int h = 0, int min = 0) { return QDateTime(QDate(a, m, j), QTime(h, min)); }

// The expected pairs follow one rule: take the difference in months and in days, then, while the
// days are below 0, give up one month and add the length of the month before the end's, stepping
// back one month at each borrow.
TEST(ParcoursParentCalculs, TempsRestantEmprunteTantQueLesJoursRestentNegatifs)
{
    struct Cas {
        QDateTime maintenant, fin;
        int mois, jours;
    };
    // From 20 January to 5 March the raw difference is 2 months and -15 days; borrowing February
    // gives 14 days in 2028 and 13 in 2026. From 31 January to 1 March 2026 it is 2 months and -30
    // days: February's 28 leaves -2, January's 31 then gives 29, with no month left. The hour does
    // not shorten the count (noon on the 6th to the 13th is still 7 days), and an end already
    // reached gives 0 and 0.
    const std::vector<Cas> cas = {
        {instant(2026, 1, 10), instant(2026, 6, 25), 5, 15},
        {instant(2028, 1, 20), instant(2028, 3, 5), 1, 14},    // February of 29 days
        {instant(2026, 1, 20), instant(2026, 3, 5), 1, 13},    // February of 28 days
        {instant(2026, 1, 31), instant(2026, 3, 1), 0, 29},    // one borrow leaves -2: February, then January
        {instant(2028, 1, 31), instant(2028, 3, 1), 0, 30},
        {instant(2025, 12, 30), instant(2026, 3, 1), 1, 30},   // -29 + 28 = -1, then December's 31
        {instant(2026, 3, 31), instant(2026, 5, 1), 1, 0},
        {instant(2026, 3, 6, 12), instant(2026, 3, 13), 0, 7},
        {instant(2026, 6, 15, 8), instant(2026, 6, 16), 0, 1},
        {instant(2026, 6, 15, 8), instant(2026, 6, 15), 0, 0}, // the last day's midnight is past
        {instant(2026, 6, 15), instant(2026, 6, 15), 0, 0},
        {instant(2026, 7, 1), instant(2026, 6, 30), 0, 0},
    };
    for (const Cas& c : cas) {
        const auto [mois, jours] = parcours_parent::resteCalendaire(c.maintenant, c.fin);
        EXPECT_EQ(mois, c.mois) << c.maintenant.toString(Qt::ISODate).toStdString() << " -> " << c.fin.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(jours, c.jours) << c.maintenant.toString(Qt::ISODate).toStdString() << " -> " << c.fin.toString(Qt::ISODate).toStdString();
        // Guards the borrowing loop itself: stopping after a single borrow would leave -2 days for
        // 31 January to 1 March 2026.
        EXPECT_GE(jours, 0);
    }
}

TEST(ParcoursParentCalculs, HeuresDArriveeEtDatesDePresence)
{
    // An arrival is read as minutes since midnight: 07:50:30 is 7 x 60 + 50 = 470, its seconds
    // dropped. Spaces around it and one-digit parts are accepted, but without a colon between two
    // numbers there is no time, which differs from an arrival at 0.
    const std::vector<std::pair<QString, std::optional<int>>> heures = {
        {"07:50:30", 470}, {" 08:05 ", 485}, {"8:5", 485}, {"8h05", std::nullopt}, {"08", std::nullopt}, {"ab:10", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [texte, attendu] : heures) EXPECT_EQ(parcours_parent::heureEnMinutes(texte), attendu) << texte.toStdString();

    // Stricter than the arrival times: the hour needs two digits, so "7:25" after a date gives
    // nothing. A bad time voids the whole value instead of falling back to the day's midnight, and
    // 30 February is refused as a day. The +01:00 is expected to change nothing: the hour stays as
    // written, in local time.
    const std::vector<std::pair<QString, std::optional<QDateTime>>> dates = {
        {"2026-03-02", instant(2026, 3, 2)},
        {"2026-03-02 07:25:00", instant(2026, 3, 2, 7, 25)},
        {"2026-03-02T07:25", instant(2026, 3, 2, 7, 25)},
        {"2026-03-02 07:25:10.250+01:00", QDateTime(QDate(2026, 3, 2), QTime(7, 25, 10, 250))},
        {"2026-03-02 7:25", std::nullopt},
        {"2026-03-02 07:61", std::nullopt},
        {"x026-03-02", std::nullopt},
        {"2026-02-30", std::nullopt},
        {"02/03/2026", std::nullopt},
        {"pas une date", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [texte, attendu] : dates) EXPECT_EQ(parcours_parent::instantPresence(texte), attendu) << texte.toStdString();

    // An empty label counts as missing, so the search goes on, and "motif" wins over "nom". A row
    // that holds just its date gives an empty text; the date is not used as a label.
    EXPECT_EQ(parcours_parent::libelleFerieVacances({{"libelle", ""}, {"motif", "Noël"}, {"nom", "x"}}), "Noël");
    EXPECT_EQ(parcours_parent::libelleFerieVacances({{"intitule", "Pâques"}}), "Pâques");
    EXPECT_EQ(parcours_parent::libelleFerieVacances({{"date_ferie", "2026-01-01"}}), "");
    EXPECT_EQ(parcours_parent::couleurMention("Irrégulier"), QColor(0xC6, 0x28, 0x28));
    EXPECT_EQ(parcours_parent::couleurMention("Assez régulier"), QColor(0xEF, 0x6C, 0x00));
    // The dash is the mention of a year with nothing to count, so it gets a neutral grey instead
    // of the colour of a good or bad one.
    EXPECT_EQ(parcours_parent::couleurMention("—"), QColor(0x75, 0x75, 0x75));
    EXPECT_EQ(parcours_parent::couleurMention("Régulier et ponctuel"), QColor(0x2E, 0x7D, 0x32));
}

// A raw attendance row cut down to the two fields these figures need: the day, and the arrival,
// which may be empty.
QVariantMap presence(const char* date, const char* arrivee) { return {{"date_presence", date}, {"heure_arrivee", arrivee}}; }

// Year "T1" from Monday 2 to Friday 13 March 2026: a public holiday on the 4th and a school
// holiday on the 12th and 13th leave 7 working days; class "6e A" starts at 07:30.
PresenceConfig calendrierT1()
{
    // The grid is JSON text held inside a row's field, so it is serialised here and not passed as
    // a nested map. It names Monday to Friday; the case of year "T2", Friday to Sunday, expects 1
    // working day.
    const QString grille = QString::fromUtf8(QJsonDocument(QJsonObject{{"lundi", QJsonObject{{"actif", true}, {"debut", "07:30"}}},
                                                                       {"mardi", QJsonObject{{"actif", true}, {"debut", "07:30"}}},
                                                                       {"mercredi", QJsonObject{{"actif", true}, {"debut", "07:30"}}},
                                                                       {"jeudi", QJsonObject{{"actif", true}, {"debut", "07:30"}}},
                                                                       {"vendredi", QJsonObject{{"actif", true}, {"debut", "07:30"}}}})
                                                 .toJson(QJsonDocument::Compact));
    // The four lists go in by position: timetables, public holidays, school holidays, years. T1
    // has 10 weekdays; less the 4th, the 12th and the 13th, 7 are left. The holiday of the 5th has
    // status "1" and must not count, or the total would be 6.
    return PresenceConfig({{{"status", "0"}, {"portee", "classes"}, {"classes", "6e A"}, {"grille", grille}}},
                          {{{"status", "0"}, {"date_ferie", "2026-03-04"}, {"annuel", "0"}}, {{"status", "1"}, {"date_ferie", "2026-03-05"}}},
                          {{{"status", "0"}, {"annee_scolaire", "T1"}, {"date_debut", "2026-03-12"}, {"date_fin", "2026-03-13"}}},
                          {{{"nom", "T1"}, {"date_debut", "2026-03-02"}, {"date_fin", "2026-03-13"}}, {{"nom", "T2"}, {"date_debut", "2026-03-06"}, {"date_fin", "2026-03-08"}}});
}

// Shared by several cases below, so changing a row moves more than one expected result. At noon on
// the 6th, T1 has the 2nd, 3rd and 5th as days present: two rows on the 2nd make one day, and the
// 6th has an empty arrival and one still to come. The late arrivals are 10 and 6 minutes, a mean
// of 8.
const QList<QVariantMap> presencesT1{
    presence("2026-03-02 07:25:00", "07:25"),     // on time
    presence("2026-03-02", "07:40"),              // the same day again, 10 minutes late
    presence("2026-03-03T07:36:00", "07:36:10"),  // 6 minutes late
    presence("2026-03-05", "8h05"),               // present, the time does not read
    presence("2026-03-06", ""),                   // no arrival: absent
    presence("2026-03-06 13:00:00", "13:00"),     // after now in the first cases
    presence("2026-02-27", "07:30"),              // before the year
    presence("pas une date", "07:30"),
};

TEST(ParcoursParentCalculs, ChiffresDUneAnnee)
{
    struct Cas {
        const char* nom;
        QString annee, classe;
        // The moment is handed to the calculation as an argument, so these cases need no fixed
        // clock.
        QDateTime maintenant;
        QList<QVariantMap> presences;
        StatsAnneeParent attendu;
    };
    // Most arguments are integers taken by position, so a swap would still compile. The order is
    // working days so far, present, absent, mean delay, mention, working days of the whole year,
    // months left, days left, and whether the year's dates are known.
    const auto stats = [](int ouvres, int presents, int absents, int retard, const char* mention, int ouvresAnnee, int mois, int jours, bool bornes) {
        StatsAnneeParent s;
        s.ouvres = ouvres, s.presents = presents, s.absents = absents, s.retardMoyen = retard, s.mention = QString::fromUtf8(mention);
        s.ouvresAnnee = ouvresAnnee, s.moisRestants = mois, s.joursRestants = jours, s.bornesConnues = bornes;
        return s;
    };
    // With 3 days out of 4, a delay of 8 gives "Assez régulier" and a delay of 0 gives "Ponctuel".
    // For the unknown year T9 the records start on 27 February: that day plus the 2nd, 3rd, 5th
    // and 6th make 5 working days, 4 of them attended. Weekend attendance gives 3 present for 1
    // working day, and absences stop at 0 instead of -2. Delays of 5 and 6 average 5.5, rounded to
    // 6, which loses "et ponctuel"; arrivals on time stay out of the mean.
    const std::vector<Cas> cas = {
        {"year under way", "T1", "6e A", instant(2026, 3, 6, 12), presencesT1, stats(4, 3, 1, 8, "Assez régulier", 7, 0, 7, true)},
        {"class without its profile starts at 08:00", "T1", "Autre", instant(2026, 3, 6, 12), presencesT1, stats(4, 3, 1, 0, "Ponctuel", 7, 0, 7, true)},
        {"year unknown: span of the records", "T9", "6e A", instant(2026, 3, 6, 12), presencesT1, stats(5, 4, 1, 8, "Assez régulier", 5, 0, 0, false)},
        {"no date at all", "T9", "6e A", instant(2026, 3, 6, 12), {}, stats(0, 0, 0, 0, "—", 0, 0, 0, false)},
        {"not started: its first day alone", "T1", "6e A", instant(2026, 2, 20), {}, stats(1, 0, 1, 0, "Irrégulier", 7, 0, 21, true)},
        {"finished: up to its last day", "T1", "6e A", instant(2026, 4, 1), {}, stats(7, 0, 7, 0, "Irrégulier", 7, 0, 0, true)},
        {"weekend attendance: more present days than working days", "T2", "6e A", instant(2026, 4, 1),
         {presence("2026-03-06", "07:30"), presence("2026-03-07", "07:30"), presence("2026-03-08", "07:30")}, stats(1, 3, 0, 0, "Régulier et ponctuel", 1, 0, 0, true)},
        {"a record later than the last day's midnight is out", "T2", "6e A", instant(2026, 4, 1),
         {presence("2026-03-06", "07:30"), presence("2026-03-08 07:30:00", "07:30")}, stats(1, 1, 0, 0, "Régulier et ponctuel", 1, 0, 0, true)},
        {"a mean of 5.5 minutes rounds to 6: not punctual", "T1", "6e A", instant(2026, 3, 6, 12),
         {presence("2026-03-02", "07:35"), presence("2026-03-03", "07:36"), presence("2026-03-05", "07:30"), presence("2026-03-06", "07:20")},
         stats(4, 4, 0, 6, "Régulier", 7, 0, 7, true)},
        {"a mean of 5 minutes is punctual", "T1", "6e A", instant(2026, 3, 6, 12),
         {presence("2026-03-02", "07:35"), presence("2026-03-03", "07:35"), presence("2026-03-05", "07:30"), presence("2026-03-06", "07:20")},
         stats(4, 4, 0, 5, "Régulier et ponctuel", 7, 0, 7, true)},
    };
    // Built once and const: the cases differ by year, class, moment and rows, never by calendar.
    const PresenceConfig calendrier = calendrierT1();
    for (const Cas& c : cas) {
        const StatsAnneeParent s = parcours_parent::statsAnnee(calendrier, c.presences, c.annee, c.classe, c.maintenant);
        const StatsAnneeParent& a = c.attendu;
        // Expectations and not assertions, so a wrong case shows all its figures at once, under
        // its name.
        EXPECT_EQ(s.ouvres, a.ouvres) << c.nom;
        EXPECT_EQ(s.presents, a.presents) << c.nom;
        EXPECT_EQ(s.absents, a.absents) << c.nom;
        EXPECT_EQ(s.retardMoyen, a.retardMoyen) << c.nom;
        EXPECT_EQ(s.mention, a.mention) << c.nom;
        EXPECT_EQ(s.ouvresAnnee, a.ouvresAnnee) << c.nom;
        EXPECT_EQ(s.moisRestants, a.moisRestants) << c.nom;
        EXPECT_EQ(s.joursRestants, a.joursRestants) << c.nom;
        EXPECT_EQ(s.bornesConnues, a.bornesConnues) << c.nom;
    }
}

// Fixture of the screen tests: a pupil with two enrolled years, one finished and one under way, on
// a clock held at Friday 20 March 2026. The counts expected in the first test are worked out from
// these rows and that date, so a change to either means computing them again.
class ParcoursParent : public EspaceParent {
protected:
    const QString matricule = QStringLiteral("250101000001");
    // The number repeats the constant above and has to stay equal to it, since the seeded rows are
    // tied to the pupil through it.
    QVariantMap enfant{{"nom_complet", "Kabila Junior"}, {"matricule", "250101000001"}, {"id_suc", "S1"}, {"classe_nom", "1ère A"}, {"idm", "M77"}};

    void SetUp() override
    {
        EspaceParent::SetUp();
        // Fixed before the screens exist: days elapsed, time left and the progress bar depend on
        // today's date.
        Horloge::fixer(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        semerApprenant("M77", matricule, "Kabila", {{"tel_tutaire", telParent}});
        // Stamps the school and branch on a row, replacing what the row holds for them, but sets
        // the status only when absent. That is how the public holiday J2 keeps its "1" and stands
        // for a deleted row.
        const auto ligne = [&](const char* table, QJsonObject o) {
            o.insert("idm", "M77");
            o.insert("id_suc", "S1");
            if (!o.contains("status")) o.insert("status", "0");
            semerLigne(QString::fromLatin1(table), "M77", o);
        };
        // Enrolments and the timetable refer to a class by its code, while the cards show its
        // name: C1 must come out as "1ère A".
        ligne("classes", {{"iu", "K1"}, {"code", "C1"}, {"nom", "1ère A"}});
        ligne("classes", {{"iu", "K0"}, {"code", "C0"}, {"nom", "6e Primaire"}});
        ligne("anneescolaire", {{"iu", "A1"}, {"nom", "2024-2025"}, {"date_debut", "2024-09-02"}, {"date_fin", "2025-06-30"}});
        ligne("anneescolaire", {{"iu", "A2"}, {"nom", "2025-2026"}, {"date_debut", "2025-09-01"}, {"date_fin", "2026-06-30"}});
        ligne("inscriptions_ecole", {{"iu", "I1"}, {"matricule", matricule}, {"annee_scolaire", "2024-2025"}, {"classe", "C0"}, {"statut", "promu"}});
        ligne("inscriptions_ecole", {{"iu", "I2"}, {"matricule", matricule}, {"annee_scolaire", "2025-2026"}, {"classe", "C1"}, {"statut", "inscrit"}});
        // Covers C1 alone. C0, the class of the finished year, has no timetable, so its arrivals
        // are measured against 08:00.
        ligne("horaires_classe", {{"iu", "H1"}, {"nom", "Matin"}, {"portee", "classes"}, {"classes", "C1"},
                                  {"grille", R"({"lundi":{"actif":true,"debut":"07:30"},"mardi":{"actif":true,"debut":"07:30"},)"
                                             R"("mercredi":{"actif":true,"debut":"07:30"},"jeudi":{"actif":true,"debut":"07:30"},)"
                                             R"("vendredi":{"actif":true,"debut":"07:30"}})"}});
        // Dated 2026 but yearly, so it also takes a working day from the year that ended on 30
        // June 2025.
        ligne("jours_feries", {{"iu", "J1"}, {"date_ferie", "2026-06-30"}, {"annuel", "1"}, {"libelle", "Indépendance"}});
        ligne("jours_feries", {{"iu", "J2"}, {"date_ferie", "2026-01-01"}, {"libelle", "Supprimé"}, {"status", "1"}});
        // Named through "motif" instead of "libelle", and it falls within the school holiday
        // below, so 25 December must not be taken off twice.
        ligne("jours_feries", {{"iu", "J3"}, {"date_ferie", "2025-12-25"}, {"annuel", "0"}, {"motif", "Noël"}});
        ligne("vacances_ecole", {{"iu", "W1"}, {"annee_scolaire", "2025-2026"}, {"date_debut", "2025-12-20"}, {"date_fin", "2026-01-04"}, {"nom", "Vacances de Noël"}});
        ligne("fraisAutres", {{"iu", "F1"}, {"code", "TEN"}, {"nom", "Tenue"}, {"montant", 40}});
        ligne("ventes", {{"iu", "V1"}, {"barcode", matricule}, {"id_categorie", "FRSC"}, {"operation", "2025-2026"}, {"tot_pv", 100}});
        int n = 0;
        // The rows carry no school year: the dates alone place the last one, of May 2025, in the
        // finished year. The empty arrival of 4 March must not count as a day present.
        for (const auto& [date, arrivee] : std::vector<std::pair<const char*, const char*>>{
                 {"2026-03-02", "07:30"}, {"2026-03-03", "07:45"}, {"2026-03-04", ""}, {"2026-03-05", "07:35:20"}, {"2025-05-12", "07:40"}})
            ligne("presences_ecole", {{"iu", QStringLiteral("P%1").arg(++n)}, {"matricule", matricule}, {"date_presence", date}, {"heure_arrivee", arrivee}});
        connecter(telParent);
    }

    void TearDown() override
    {
        // The fixed clock is static state that would outlive this test, so it is released here.
        Horloge::liberer();
        EspaceParent::TearDown();
    }

    // Opens the screen directly, without going through the child's page, and returns once its
    // loading flag has dropped. The callers then read message() to know whether the load
    // succeeded.
    ParentParcoursScreen* ouvrir(Fenetre& f)
    {
        auto* p = new ParentParcoursScreen(telParent, "M77", "Complexe Lumière", enfant);
        f.nav->push(p);
        attendreQue([&] { return !p->loading(); }, 30000);
        return p;
    }

    // Comparing the whole list checks the number of labels as well as their words and order; a
    // name that no label bears gives an empty list.
    static QStringList textesDe(QWidget* w, const QString& nom)
    {
        QStringList t;
        for (auto* l : w->findChildren<QLabel*>(nom)) t << l->text();
        return t;
    }

    // The year cards share one object name, so the accessible name tells them apart. Returns null
    // when no card matches, which callers check before reading inside it.
    static QWidget* carteAnnee(QWidget* p, const QString& annee)
    {
        for (auto* c : p->findChildren<QWidget*>("carteAnnee"))
            if (c->accessibleName() == QStringLiteral("Année ") + annee) return c;
        return nullptr;
    }

    // Searches in two steps because the figure's label is named "valeur" and not after the figure:
    // the tile is found first, then the label within it. The tile must exist, as the label is read
    // at once.
    static QString chiffre(QWidget* carte, const char* nom) { return trouver<QLabel>(trouver(carte, QString::fromLatin1(nom)), "valeur")->text(); }
};

TEST_F(ParcoursParent, LaPageDeLEnfantOuvreLeParcoursDeChaqueAnnee)
{
    Fenetre f(1366, 800);
    auto* page = new ParentEnfantScreen(telParent, "M77", "Complexe Lumière", enfant);
    f.nav->push(page);
    // Lets the child's page finish its two loads first, so that the click meets a settled page.
    attendreQue([&] { return !page->fraisEnCours() && !page->presencesEnCours(); }, 30000);
    auto* bouton = trouver<QToolButton>(page, "Parcours (toutes les années)");
    ASSERT_NE(bouton, nullptr);
    bouton->click();
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<ParentParcoursScreen*>(f.courant()) != nullptr; }));
    auto* p = qobject_cast<ParentParcoursScreen*>(f.courant());
    ASSERT_TRUE(attendreQue([&] { return !p->loading(); }, 30000));
    ASSERT_TRUE(p->message().isEmpty()) << p->message().toStdString();

    // One call, its fields in order, with the token of the sign-in.
    const auto demandes = appels("get_parcours_enfant");
    ASSERT_EQ(demandes.size(), 1);
    QStringList cles;
    // Reads the raw body instead of looking fields up by name, because the order of the fields is
    // part of what is checked.
    for (const auto& [cle, valeur] : QUrlQuery(QString::fromUtf8(demandes[0].corps)).queryItems()) cles << cle;
    EXPECT_EQ(cles, (QStringList{"action", "telephone", "token", "idm", "matricule"}));
    EXPECT_EQ(demandes[0].champ("telephone"), telParent);
    EXPECT_EQ(demandes[0].champ("token"), attendre(ParentApi::jeton()));
    EXPECT_EQ(demandes[0].champ("idm"), "M77");
    EXPECT_EQ(demandes[0].champ("matricule"), matricule);

    EXPECT_EQ(textesDe(p, "nomEleve"), QStringList{"Kabila Junior"});
    EXPECT_EQ(textesDe(p, "ecoleMatricule"), QStringList{"Complexe Lumière  •  Matricule 250101000001"});

    // The calendar: live rows only, in date order, closed at first.
    auto* calendrier = trouver(p, "carteCalendrier");
    ASSERT_NE(calendrier, nullptr);
    EXPECT_EQ(textesDe(calendrier, "sousTitreCalendrier"), QStringList{"1 période(s) de congé  •  2 jour(s) férié(s)"});
    EXPECT_EQ(textesDe(calendrier, "ligneVacances"), QStringList{"Du 2025-12-20 au 2026-01-04  —  Vacances de Noël"});
    // The June holiday is seeded first, so this order shows that the list is sorted by date. The
    // deleted J2 is missing, and the two labels come from different fields.
    EXPECT_EQ(textesDe(calendrier, "ligneFerie"), (QStringList{"2025-12-25  —  Noël", "2026-06-30  —  Indépendance"}));
    // Only J1 is marked yearly; J3 holds "0", which must not earn the badge.
    EXPECT_EQ(calendrier->findChildren<QLabel*>("badgeAnnuel").size(), 1);
    EXPECT_FALSE(trouver(calendrier, "contenu")->isVisible());
    trouver<QToolButton>(calendrier, "bascule")->click();
    EXPECT_TRUE(trouver(calendrier, "contenu")->isVisible());

    // The years in the order received, latest first; only the first is open.
    const auto cartes = p->findChildren<QWidget*>("carteAnnee");
    ASSERT_EQ(cartes.size(), 2);
    QWidget* courante = carteAnnee(p, "2025-2026");
    QWidget* passee = carteAnnee(p, "2024-2025");
    ASSERT_TRUE(courante && passee);
    EXPECT_TRUE(trouver(courante, "contenu")->isVisible());
    EXPECT_FALSE(trouver(passee, "contenu")->isVisible());
    EXPECT_EQ(textesDe(courante, "titreAnnee"), QStringList{"Année 2025-2026"});
    EXPECT_EQ(textesDe(courante, "puceClasse"), QStringList{"1ère A"});
    EXPECT_EQ(textesDe(courante, "puceStatut"), QStringList{"inscrit"});
    EXPECT_EQ(textesDe(passee, "puceClasse"), QStringList{"6e Primaire"});
    EXPECT_EQ(textesDe(passee, "puceStatut"), QStringList{"promu"});

    // This year, to Friday 20 March: 145 weekdays less the 10 of the school holiday; the whole
    // year has 217 less those 10 and the yearly public holiday of 30 June. Three days present
    // (one row has no arrival), late 15 and 5 minutes against the class's 07:30 start.
    EXPECT_EQ(chiffre(courante, "statPresences"), "3");
    // 145 - 10 = 135 working days so far, less the 3 present. 25 December lies within the 10
    // already removed.
    EXPECT_EQ(chiffre(courante, "statAbsences"), "132");
    // (15 + 5) / 2 = 10. The arrival at 07:30 is on time and left out of the mean, which would
    // otherwise be about 7, and the 20 seconds of 07:35:20 are dropped.
    EXPECT_EQ(chiffre(courante, "statRetard"), "10 min");
    EXPECT_EQ(textesDe(courante, "puceMention"), QStringList{"Irrégulier"});
    // The whole year has 217 - 10 - 1 = 206 working days, and 20 March to 30 June is 3 months and
    // 10 days.
    EXPECT_EQ(textesDe(courante, "progression"), QStringList{"Progression : 135/206 jours  •  il reste 3 mois 10 j"});
    // The bar counts in thousandths: 135 / 206 is 0.6553, cut to 655.
    EXPECT_EQ(trouver<QProgressBar>(courante, "barreProgression")->value(), 655);
    EXPECT_EQ(textesDe(courante, "libelleFrais"), (QStringList{"Frais Scolaire", "Tenue"}));
    EXPECT_EQ(textesDe(courante, "resteFrais"), (QStringList{"Reste 200.00 USD", "Reste 40.00 USD"}));
    EXPECT_EQ(textesDe(courante, "duPayeFrais"), (QStringList{"Dû 300.00  •  Payé 100.00 USD", "Dû 40.00  •  Payé 0.00 USD"}));

    // Last year, finished: counted to its end (216 weekdays less 30 June, yearly), no time left,
    // a full bar; its class has no profile, so 07:40 is not late against 08:00.
    EXPECT_EQ(chiffre(passee, "statPresences"), "1");
    EXPECT_EQ(chiffre(passee, "statRetard"), "0 min");
    // 216 - 1 = 215 working days, less the single day present.
    EXPECT_EQ(chiffre(passee, "statAbsences"), "214");
    EXPECT_EQ(textesDe(passee, "progression"), QStringList{"Progression : 215/215 jours"});
    EXPECT_EQ(trouver<QProgressBar>(passee, "barreProgression")->value(), 1000);
    trouver<QToolButton>(passee, "bascule")->click();
    EXPECT_TRUE(trouver(passee, "contenu")->isVisible());
    // Lets the opened card take its place before the picture is drawn. The pictures are for
    // looking at; no check depends on them.
    QCoreApplication::processEvents();
    f.fenetre->grab().save(QStringLiteral("/tmp/parent_parcours_1366.png"));

    f.fenetre->resize(480, 800);
    // The navigator is given the new size explicitly along with the window, so the narrow picture
    // shows the page laid out at 480 pixels.
    f.nav->setGeometry(0, 0, 480, 800);
    QCoreApplication::processEvents();
    f.fenetre->grab().save(QStringLiteral("/tmp/parent_parcours_480.png"));
}

TEST_F(ParcoursParent, LignesDeFraisEtAnneesSansDonnees)
{
    // A and B sit on either side of a ten-thousandth, and both must read as settled. C gives no
    // balance, so it has to come from 50 - 20 = 30. D has no amounts at all and must show zeros,
    // keeping its discount's text.
    const QJsonArray frais{QJsonObject{{"libelle", "A"}, {"du", 10}, {"paye", 9.99995}, {"solde", 0.00005}, {"devise", "USD"}},
                           QJsonObject{{"libelle", "B"}, {"du", 10}, {"paye", 9.9998}, {"solde", 0.0002}, {"devise", "USD"}},
                           QJsonObject{{"libelle", "C"}, {"du", 50}, {"paye", 20}, {"devise", "FC"}, {"remise", "Remise fratrie"}, {"plein", 60}},
                           QJsonObject{{"libelle", "D"}, {"remise", "Bourse"}, {"devise", "USD"}}};
    // Takes the place of the demo server's answer for this one action. The answer gives no school
    // years, hence no bounds, and puts plain text where lists are expected, which must read as
    // empty and not as a failure.
    serveur().routeAction("/zolt/mob/api_parent_mobile.php", "get_parcours_enfant", [frais](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"},
                                    {"inscriptions", QJsonArray{QJsonObject{{"annee_scolaire", "2025-2026"}, {"classe", ""}},
                                                                QJsonObject{{"annee_scolaire", "2030-2031"}, {"statut", ""}}}},
                                    {"frais_resume", QJsonObject{{"2025-2026", frais}, {"2030-2031", "pas une liste"}}},
                                    {"feries", QJsonArray{QJsonObject{{"date_ferie", "2026-01-01"}, {"status", "1"}}}},
                                    {"presences", "pas une liste"}});
    });
    Fenetre f(1366, 800);
    ParentParcoursScreen* p = ouvrir(f);
    ASSERT_TRUE(p->message().isEmpty());
    EXPECT_EQ(trouver(p, "carteCalendrier"), nullptr) << "a deleted holiday alone shows no calendar";
    QWidget* annee = carteAnnee(p, "2025-2026");
    ASSERT_NE(annee, nullptr);
    EXPECT_EQ(textesDe(annee, "puceClasse"), QStringList{"—"});
    EXPECT_TRUE(annee->findChildren<QLabel*>("puceStatut").isEmpty());
    // With no dates and no attendance there are 0 working days, so no mention can be given.
    EXPECT_EQ(textesDe(annee, "puceMention"), QStringList{"—"});
    EXPECT_EQ(annee->findChildren<QLabel*>("progression").size(), 0) << "a year without dates shows no progress";
    const QStringList restes = textesDe(annee, "resteFrais");
    EXPECT_EQ(restes, (QStringList{"Reste 0.00 USD", "Reste 0.00 USD", "Reste 30.00 FC", "Reste 0.00 USD"}));
    // These labels follow the order of the fee rows, so indexes 0, 1 and 2 are A, B and C.
    const auto labels = annee->findChildren<QLabel*>("resteFrais");
    EXPECT_TRUE(labels[0]->styleSheet().contains(parent_ui::vert.name())) << "0.00005 is settled";
    EXPECT_TRUE(labels[1]->styleSheet().contains(parent_ui::vert.name())) << "0.0002 reads 0.00: settled at the cent";
    EXPECT_TRUE(labels[2]->styleSheet().contains(parent_ui::orange.name()));
    // Two texts for four rows: A and B have no discount and so no such label. D has no full price,
    // so its discount stands alone.
    EXPECT_EQ(textesDe(annee, "remiseFrais"), (QStringList{"Plein 60.00 FC  •  Remise fratrie", "Bourse"}));
    EXPECT_EQ(textesDe(annee, "duPayeFrais")[2], "Dû 50.00  •  Payé 20.00 FC");
    EXPECT_EQ(textesDe(annee, "duPayeFrais")[3], "Dû 0.00  •  Payé 0.00 USD");
    QWidget* future = carteAnnee(p, "2030-2031");
    ASSERT_NE(future, nullptr);
    EXPECT_EQ(textesDe(future, "aucunFrais"), QStringList{"—"}) << "an entry that is not a list shows a dash";

    // No enrolment at all: the header, then the empty text.
    serveur().routeAction("/zolt/mob/api_parent_mobile.php", "get_parcours_enfant",
                          [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::json({{"status", "success"}}); });
    // Reloads the same screen instead of opening another, so the check that follows also proves
    // that the earlier year cards are removed.
    p->_load();
    ASSERT_TRUE(attendreQue([&] { return !p->loading(); }, 30000));
    EXPECT_TRUE(p->findChildren<QWidget*>("carteAnnee").isEmpty());
    ASSERT_NE(trouver<QLabel>(p, "aucuneAnnee"), nullptr);
    EXPECT_EQ(trouver<QLabel>(p, "aucuneAnnee")->text(), "Aucune année enregistrée pour cet élève.");
    EXPECT_EQ(textesDe(p, "nomEleve"), QStringList{"Kabila Junior"});
}

TEST_F(ParcoursParent, EchecsPuisReessayer)
{
    // Three outcomes are told apart: a refusal with its message shows that message; a readable
    // answer without success or message shows "Erreur."; a broken answer shows "Connexion
    // impossible.". A list holding a number belongs to the last group, unlike a field that is not
    // a list at all, which the previous test expects to be taken as empty.
    const std::vector<EchecParent> cas = {
        {"refus", demo::Reponse::erreur("Accès refusé."), "Accès refusé."},
        {"refus sans message", demo::Reponse::json({{"status", "non"}}), "Erreur."},
        {"JSON qui n'est pas un objet", demo::Reponse::brut("[1,2]", "application/json"), "Erreur."},
        {"élément de liste qui n'est pas un objet", demo::Reponse::json({{"status", "success"}, {"presences", QJsonArray{1}}}), "Connexion impossible."},
        {"corps qui n'est pas du JSON", demo::Reponse::brut("<html>", "text/html"), "Connexion impossible."},
        {"coupure", demo::Reponse::coupure(), "Connexion impossible."},
    };
    for (const auto& c : cas) {
        serveur().routeAction("/zolt/mob/api_parent_mobile.php", "get_parcours_enfant", [r = c.reponse](const demo::Requete&, demo::ServeurDemo&) { return r; });
        // A new window for each case, so that a message left by the case before cannot pass for
        // this one's.
        Fenetre f(1366, 800);
        ParentParcoursScreen* p = ouvrir(f);
        EXPECT_EQ(p->message(), c.message) << c.nom;
        EXPECT_EQ(trouver<QLabel>(p, "messageParcours")->text(), c.message) << c.nom;
        EXPECT_TRUE(trouver<QPushButton>(p, "reessayer")->isVisible()) << c.nom;
        EXPECT_FALSE(trouver(p, "listeParcours")->isVisible()) << c.nom;
    }

    // A failure after a success keeps the lists behind the error view; "Réessayer" loads again.
    int appelsServeur = 0;
    // Calls 1 and 3 succeed and call 2 returns HTML. The call's number is written into the year,
    // "2021" then "2023", so the card on screen tells which answer it came from.
    serveur().routeAction("/zolt/mob/api_parent_mobile.php", "get_parcours_enfant", [&appelsServeur](const demo::Requete&, demo::ServeurDemo&) {
        ++appelsServeur;
        if (appelsServeur == 2) return demo::Reponse::brut("<html>", "text/html");
        return demo::Reponse::json({{"status", "success"},
                                    {"inscriptions", QJsonArray{QJsonObject{{"annee_scolaire", QStringLiteral("202%1").arg(appelsServeur)}}}}});
    });
    Fenetre f(1366, 800);
    ParentParcoursScreen* p = ouvrir(f);
    ASSERT_EQ(p->inscriptions().size(), 1);
    p->_load();
    ASSERT_TRUE(attendreQue([&] { return !p->loading(); }, 30000));
    EXPECT_EQ(p->message(), "Connexion impossible.");
    // The data and the view part ways here: the enrolments stay in memory while their cards are
    // gone.
    EXPECT_EQ(p->inscriptions().size(), 1) << "the last lists survive, hidden";
    EXPECT_TRUE(p->findChildren<QWidget*>("carteAnnee").isEmpty());
    trouver<QPushButton>(p, "reessayer")->click();
    ASSERT_TRUE(attendreQue([&] { return !p->loading(); }, 30000));
    EXPECT_TRUE(p->message().isEmpty());
    // The opening, the direct reload and the retry button make three calls; a higher count would
    // mean a load that nobody asked for.
    EXPECT_EQ(appelsServeur, 3);
    ASSERT_NE(carteAnnee(p, "2023"), nullptr) << "a later success replaces everything";
    EXPECT_TRUE(trouver(p, "listeParcours")->isVisible());
}
}
}
