// A school branch of 2,000 learners in 40 classes with a year of attendance (400,000 rows): a
// class's roll call for a date (target p95 under 20 ms) beside the same reads on raw sqlite3, a
// class's attendance analysis over the year with its PDF, a learner's career sheet over five
// school years, and a 60-learner promotion with its undo.
#include "mesures.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/parcours_eleve_ecole.h"
#include "ecole/presence_ecole_screen.h"
#include "ecole/rapport_presence_ecole.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

// Times the school's attendance, career and promotion code on one generated database, which
// ecole() builds at its first call, before the timed loops. Learners, classes and days are
// computed from indexes, so a benchmark names its class or learner through classeDe() and
// matriculeDe() instead of searching for it. The screens work through the event loop: a benchmark
// starts an action, then attendreQue() runs events until the screen is free or its dialog is
// shown. The promotion undoes itself in each run, to leave the shared data as it found it.
constexpr int classes = 40;
constexpr int parClasse = 50;
// These learners come on top of the 2,000: indexes 2000 to 2059, in a class of their own.
constexpr int promus = 60;
const QDate rentree(2025, 9, 1);
const char* const anneesCarriere[] = {"2021-2022", "2022-2023", "2023-2024", "2024-2025", "2025-2026"};

// Two digits at least: 7 gives C07, the code that AppelDuJourBrut writes out in its queries.
QString classeDe(int i) { return QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')); }
QString matriculeDe(int i) { return QStringLiteral("MAT%1").arg(i, 6, 10, QLatin1Char('0')); }

// The school days of the year, Monday to Friday, from the first of September.
QList<QDate> joursDeClasse()
{
    QList<QDate> jours;
    // Stops at a count, not at a date. 1 September 2025 is a Monday, so 200 days make 40 full
    // weeks and end on Friday 5 June 2026. Public holidays are not left out.
    for (QDate d = rentree; jours.size() < 200; d = d.addDays(1))
        if (d.dayOfWeek() <= 5) jours << d;
    return jours;
}

// The school shared by the benchmarks. Everything is written in one transaction, from the years
// and classes to the learners, their attendance, one long career and the class to promote.
struct Ecole {
    QTemporaryDir dossier;
    qint64 presences = 0;
    Ecole()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"role", "Admin"}, {"secteur", "ECOLE"}, {"devise", "USD"},
                                      {"annee", "2025-2026"}, {"ecole_heure_debut", "07:30"}, {"ecole_heure_fin", "15:30"}});
        const QList<QDate> jours = joursDeClasse();
        DatabaseService::instance().transaction([&](Transaction& t) {
            for (const char* a : anneesCarriere)
                t.db().execute(QStringLiteral("INSERT INTO anneescolaire (code, nom, date_debut, date_fin, idm, id_suc, status, iu) VALUES (?, ?, ?, ?, 'M1', 'S1', '0', ?)"),
                                   {QString::fromLatin1(a), QString::fromLatin1(a), QString::fromLatin1(a).left(4) + QStringLiteral("-09-01"),
                                    QString::fromLatin1(a).right(4) + QStringLiteral("-06-30"), QStringLiteral("A") + QString::fromLatin1(a)});
            // Two classes more than the 40 with attendance: C40 holds the learners to promote and
            // C41 is where they go.
            for (int c = 0; c < classes + 2; ++c)
                t.db().execute(QStringLiteral("INSERT INTO classes (code, nom, idm, id_suc, status, iu) VALUES (?, ?, 'M1', 'S1', '0', ?)"),
                                   {classeDe(c), QStringLiteral("Classe ") + classeDe(c), QStringLiteral("K") + classeDe(c)});
            t.db().execute(QStringLiteral("INSERT INTO jours_feries (date_ferie, annuel, libelle, idm, id_suc, status, iu) VALUES ('2026-06-30', '1', "
                                              "'Indépendance', 'M1', 'S1', '0', 'J1')"));
            // ?3 appears twice, so a single binding fills both the code and the iu with the
            // matricule.
            bench::insererBrut("INSERT INTO apprenants (nom, postnom, prenom, sexe, classe, section, optiona, code, iu, idm, id_suc, tot_frais, status) "
                               "VALUES (?1, 'Post', 'Prenom', 'F', ?2, 'SC', 'BIO', ?3, ?3, 'M1', 'S1', 500, '0')",
                               classes * parClasse + promus, [](sqlite3_stmt* st, int i) {
                                   bench::lierTexte(st, 1, QStringLiteral("Nom%1").arg(i).toUtf8());
                                   // Learner 123 is in 123 / 50 = 2, C02; from 2000 on, the
                                   // learners go to C40 and get no attendance.
                                   bench::lierTexte(st, 2, (i < classes * parClasse ? classeDe(i / parClasse) : classeDe(classes)).toUtf8());
                                   bench::lierTexte(st, 3, matriculeDe(i).toUtf8());
                               });
            // A year of attendance: every learner of the 40 classes on every school day.
            const int n = classes * parClasse * int(jours.size());
            bench::insererBrut("INSERT INTO presences_ecole (matricule, nom_complet, classe, section, optiona, annee_scolaire, date_presence, "
                               "heure_arrivee, heure_sortie, sortie_prematuree, idm, id_suc, status, iu) VALUES (?1, ?2, ?3, 'SC', 'BIO', '2025-2026', ?4, "
                               "?5, '15:30', 'non', 'M1', 'S1', '0', ?6)",
                               n, [&](sqlite3_stmt* st, int k) {
                                   // Writes one whole day after another. Row 4123 is learner 123
                                   // on day 2, 3 September 2025, in C02, arriving at 15 + 125 % 30
                                   // = 20 minutes past seven.
                                   const int eleve = k % (classes * parClasse), jour = k / (classes * parClasse);
                                   bench::lierTexte(st, 1, matriculeDe(eleve).toUtf8());
                                   bench::lierTexte(st, 2, QStringLiteral("Nom%1 Prenom").arg(eleve).toUtf8());
                                   bench::lierTexte(st, 3, classeDe(eleve / parClasse).toUtf8());
                                   bench::lierTexte(st, 4, jours[jour].toString(Qt::ISODate).toUtf8());
                                   // The minutes stay between 15 and 44, so they have two digits
                                   // without padding and fall on both sides of the 07:30 start.
                                   bench::lierTexte(st, 5, QStringLiteral("07:%1").arg(15 + (eleve + jour) % 30).toUtf8());
                                   bench::lierTexte(st, 6, QStringLiteral("P%1").arg(k).toUtf8());
                               });
            presences = n;
            // The career: the first learner enrolled five years, with a payment each year.
            for (const char* a : anneesCarriere) {
                t.db().execute(QStringLiteral("INSERT INTO inscriptions_ecole (matricule, nom_complet, annee_scolaire, classe, section, optiona, statut, "
                                                  "frais_total, idm, id_suc, status, iu) VALUES (?, 'Nom0 Prenom', ?, 'C00', 'SC', 'BIO', 'promu', 500, 'M1', "
                                                  "'S1', '0', ?)"),
                                   {matriculeDe(0), QString::fromLatin1(a), QStringLiteral("I") + QString::fromLatin1(a)});
                // The payment is tied to the learner by barcode and to the school year by
                // operation; its date is the same for the five years and does not tell them apart.
                t.db().execute(QStringLiteral("INSERT INTO ventes (iu, facture, barcode, id_categorie, produit, operation, pv, tot_pv, devise, nature, "
                                                  "date_operation, idm, id_suc, status) VALUES (?, ?, ?, 'FRSC', 'Frais Scolaire', ?, 200, 200, 'USD', "
                                                  "'PAIEMENT FRAIS', '2025-10-01', 'M1', 'S1', '0')"),
                                   {QStringLiteral("V") + QString::fromLatin1(a), QStringLiteral("FS") + QString::fromLatin1(a), matriculeDe(0),
                                    QString::fromLatin1(a)});
            }
            // The class to promote: 60 learners enrolled in the closing year.
            for (int i = 0; i < promus; ++i)
                t.db().execute(QStringLiteral("INSERT INTO inscriptions_ecole (matricule, nom_complet, annee_scolaire, classe, section, optiona, statut, "
                                                  "idm, id_suc, status, iu) VALUES (?, ?, '2024-2025', ?, 'SC', 'BIO', 'inscrit', 'M1', 'S1', '0', ?)"),
                                   {matriculeDe(classes * parClasse + i), QStringLiteral("Promu %1").arg(i), classeDe(classes),
                                    QStringLiteral("IP%1").arg(i)});
        });
    }
};

Ecole& ecole()
{
    // Built at the first call, so the QApplication must already exist; the fill is paid once for
    // the whole process.
    static Ecole e;
    return e;
}

// Tests the condition before waiting, so it returns at once if it already holds. It has no time
// limit: the condition must be one that the running events will bring about.
void attendreQue(const std::function<bool()>& condition)
{
    while (!condition()) bench::attendreEvenement();
}

QDialog* dialogueRapport()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QLatin1String("DialogueRapportGenere")) return d;
    return nullptr;
}

void AppelDuJour(benchmark::State& state)
{
    ecole();
    PresenceEcoleScreen ecran;
    ecran.resize(1366, 800);
    ecran.show();
    // The screen's first load must end before a class is chosen, and the class's load before the
    // timing starts.
    attendreQue([&] { return !ecran.occupe(); });
    ecran.choisirClasse(QString(), QString(), classeDe(7));
    attendreQue([&] { return !ecran.occupe(); });
    const QList<QDate> jours = joursDeClasse();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // 37 shares no factor with 200, so the dates go 0, 37, 74 and so on through the whole
            // year before one repeats: a run does not ask again for the day just loaded.
            ecran.choisirDate(jours[(i++ * 37) % jours.size()]);
            attendreQue([&] { return !ecran.occupe(); });
            n = ecran.roster().size();
        });
    bench::rapporterP95(state, c, 20, n);
}

void AppelDuJourBrut(benchmark::State& state)
{
    ecole();
    const QList<QDate> jours = joursDeClasse();
    Chrono c;
    qint64 n = 0;
    int i = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The same sequence of dates as AppelDuJour, to compare like with like.
            const QByteArray date = jours[(i++ * 37) % jours.size()].toString(Qt::ISODate).toUtf8();
            n = bench::lignesBrutes("SELECT * FROM apprenants WHERE idm=? AND classe=? AND status='0' ORDER BY nom COLLATE NOCASE", {"M1", "C07"});
            // Each learner of the class has one row a day, so n is 50 + 50 = 100, where the
            // screen's benchmark counts only its roster.
            n += bench::lignesBrutes("SELECT * FROM presences_ecole WHERE idm=? AND classe=? AND date_presence=? AND status='0' ORDER BY id", {"M1", "C07", date});
        });
    bench::rapporterP95(state, c, 0, n);
}

void AnalyseAnnee(benchmark::State& state)
{
    ecole();
    RapportPresenceEcoleScreen ecran;
    attendreQue([&] { return !ecran.occupe(); });
    ecran.choisirClasse(classeDe(12));
    ecran.choisirMode(1);
    ecran.choisirPeriode(rentree, QDate(2026, 6, 30));
    Chrono c;
    qint64 octets = 0;
    for (auto _ : state) {
        c.mesurer([&] {
            ecran._genererAnalyse();
            // The measured time ends when the report dialog is visible, with the PDF made.
            attendreQue([] { return dialogueRapport() != nullptr; });
        });
        // Here the count given to the report is the size of the PDF in bytes, not a number of
        // rows.
        octets = ecran.dernierPdf().size();
        // The wait above guarantees a visible dialog, so the pointer is not null. Left open, it
        // would satisfy the next run's wait at once and cut its time short.
        dialogueRapport()->reject();
        attendreQue([&] { return !ecran.occupe(); });
    }
    bench::rapporterP95(state, c, 0, octets);
}

void CarriereCinqAns(benchmark::State& state)
{
    ecole();
    // Learner 0 is the only one with five enrolments and a payment for each year.
    const QVariantMap apprenant{{"code", matriculeDe(0)}, {"nom", "Nom0"}, {"prenom", "Prenom"}, {"classe", "C00"}, {"tot_frais", 500}};
    qint64 annees = 0;
    const auto ouvrir = [&] {
        // A new object each time, so nothing kept in a former sheet shortens the load. The
        // statistics are computed from what the load brought, hence the order.
        ParcoursEleve p(apprenant);
        bench::executer(p._charger());
        p._calculerStats();
        annees = p.annees().size();
    };
    // The first sheet of a device builds the attendance index by class and year: timed apart.
    Chrono premiere, c;
    // Must run before the loop, or the index would be built inside the first measured run and
    // weigh on its p95.
    premiere.mesurer(ouvrir);
    for (auto _ : state) c.mesurer(ouvrir);
    bench::rapporterP95(state, c, 0, annees);
    state.counters["premiere_ouverture_ms"] = premiere.p95();
}

void PromotionEtAnnulation(benchmark::State& state)
{
    ecole();
    Lignes entrees;
    // Matches the enrolments written for 2024-2025 in Ecole: same matricules, class, section and
    // status.
    for (int i = 0; i < promus; ++i)
        entrees << QVariantMap{{"matricule", matriculeDe(classes * parClasse + i)}, {"nom_complet", QStringLiteral("Promu %1").arg(i)}, {"classe", classeDe(classes)},
                               {"section", "SC"}, {"optiona", "BIO"}, {"statut", "inscrit"}};
    Chrono promotion, annulation;
    qint64 n = 0;
    for (auto _ : state) {
        InscriptionEcoleService s;
        // The new year comes first, then the closing one; the learners pass from C40 to C41.
        promotion.mesurer([&] { n = bench::executer(s.passageClasse("2025-2026", "2024-2025", classeDe(classes + 1), entrees, {}, "", "", "promu")); });
        // Needed as much as measured: it removes the effect of the promotion, so each run starts
        // from learners not yet promoted. n adds the results of both calls.
        annulation.mesurer([&] { n += bench::executer(s.annulerPassage("2025-2026", "2024-2025", entrees)); });
    }
    // Two durations are reported as counters of their own, since a single p95 would mix the
    // promotion with its undo.
    state.counters["p95_promotion_ms"] = promotion.p95();
    state.counters["p95_annulation_ms"] = annulation.p95();
    state.counters["lignes"] = double(n);
}
}

int main(int argc, char** argv)
{
    // Set only when nothing is chosen, so the screens can be watched on a real display by giving
    // the variable a value. It must precede the QApplication, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A day inside 2025-2026, the year the database is opened on and the one that holds the
    // attendance.
    Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 30)));
    bench::enregistrerMs("appel d'une classe pour une date, 400 000 présences (cible p95 < 20 ms)", AppelDuJour, 60);
    bench::enregistrerMs("appel d'une classe pour une date, sqlite3 brut", AppelDuJourBrut, 60);
    bench::enregistrerMs("analyse de l'année d'une classe de 50 (lignes et PDF)", AnalyseAnnee, 5);
    bench::enregistrerMs("fiche de parcours sur 5 années scolaires", CarriereCinqAns, 10);
    bench::enregistrerMs("passage de 60 apprenants puis son annulation", PromotionEtAnnulation, 5);
    // Reads the options that QApplication left in argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
