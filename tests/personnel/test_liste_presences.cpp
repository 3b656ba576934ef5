// The attendance list: the period's rows, the manual check-in, deletion by an administrator, the
// exchange with the server and the report's summary and text.
#include "components/liste_adaptative.h"
#include "outils_impression.h"
#include "outils_personnel.h"
#include "personnel/presences_travailleur_screen.h"
#include "personnel/rapport_presences.h"
#include "scripts_sync.h"
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

using namespace zolt;
using namespace zolt::personnel;
using namespace zolt::test;

namespace {
// Fixture for the screen's tests. Rows are written to the local table before the screen opens, the
// screen is awaited until idle, and results are read from its own list or from the table through
// the inherited presences().
class ListePresences : public EcranPersonnelTest<PresencesTravailleurScreen> {
protected:
    // Each call replaces the window held in f, so a screen from an earlier call must not be used
    // afterwards. The wait is an EXPECT, so a load that never ends is reported and the pointer is
    // still returned.
    PresencesTravailleurScreen* ouvrir(PresencesTravailleurScreen* e = nullptr, int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        if (!e) e = new PresencesTravailleurScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
        return e;
    }
    void presence(const QString& iu, const QString& nom, const QString& jour, const QVariantMap& plus = {})
    {
        // The counter lives as long as the process, so a row's default iu depends on what ran
        // before. A test that needs to know the iu passes its own in plus.
        static int n = 0;
        QVariantMap l{{"iu", QStringLiteral("P%1").arg(++n)}, {"iu_travailleur", iu}, {"nom_travailleur", nom}, {"date_presence", jour}, {"idm", "M1"},
                      {"id_suc", "S1"}, {"status", "0"}, {"heure_arrivee", "08:00"}, {"statut_arrivee", "a_lheure"}};
        // Inserting a map replaces the values of keys already present, so plus can override a
        // default such as id_suc as well as add a column.
        l.insert(plus);
        bdd().insert("presences_travailleur", l);
    }
    // Gives "name@date" in the order the screen holds the rows, so one comparison checks content
    // and sorting together.
    static QStringList noms(PresencesTravailleurScreen* e)
    {
        QStringList l;
        for (const QVariant& v : e->presences()) l << v.toMap().value("nom_travailleur").toString() + "@" + v.toMap().value("date_presence").toString();
        return l;
    }
    // Finds the button by object name, not by its label. The ASSERT leaves only this helper, so if
    // the box never opens the test goes on and fails at its next check.
    void confirmer(const QString& bouton)
    {
        QMessageBox* q = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (q = dialogue<QMessageBox>("confirmationSuppressionPresence")) != nullptr; }));
        for (QAbstractButton* b : q->buttons())
            if (b->objectName() == bouton) b->click();
    }
};
}

// The five rows each probe one filter: the first day of the period, the day before it, another
// branch and a deleted row. What remains is listed with the latest date first.
TEST_F(ListePresences, PeriodeSuccursaleEtLargeur)
{
    presence("A", "Amani", "2026-12-18");
    presence("B", "Bisimwa", "2026-12-01");
    presence("C", "Hors période", "2026-11-30");
    presence("D", "Autre agence", "2026-12-10", {{"id_suc", "S2"}});
    presence("E", "Supprimé", "2026-12-10", {{"status", "1"}});
    auto* e = ouvrir();
    EXPECT_EQ(e->succursale(), "S1");
    EXPECT_EQ(e->nomSuccursale(), "Agence Gombe");
    EXPECT_EQ(e->barrePeriode()->text(), "Du 01/12/2026 au 18/12/2026    Modifier");
    EXPECT_EQ(noms(e), (QStringList{"Amani@2026-12-18", "Bisimwa@2026-12-01"}));
    EXPECT_TRUE(e->liste()->enTable());
    // One day's period includes that day.
    e->setPeriode(QDate(2026, 12, 1), QDate(2026, 12, 1));
    // Changing the period starts a new load, and the list is only compared once that has ended.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    EXPECT_EQ(noms(e), QStringList{"Bisimwa@2026-12-01"});
    // Every branch from the register.
    auto* toutes = ouvrir(new PresencesTravailleurScreen("", "Toutes les succursales", true), 819);
    EXPECT_EQ(toutes->nomSuccursale(), "Toutes les succursales");
    // Amani, Bisimwa and the row of S2 make three. Dropping the branch filter still leaves out 30
    // November and the row with status 1.
    EXPECT_EQ(toutes->presences().size(), 3);
    EXPECT_FALSE(toutes->liste()->enTable());
}

// 18 December 2026 is a Friday, so the Friday timetable applies. A scan at 08:20 less the 5
// minutes is kept as 08:15, which is still after 08:00 and therefore "retard".
TEST_F(ListePresences, PointageManuelEtSuppressionParAdministrateur)
{
    horaire("Vendredi", "08:00", "17:00", 5);
    travailleur("261", "Amani", {{"fonction", "Caissier"}});
    travailleur("262", "Bisimwa");
    auto* e = ouvrir();
    ASSERT_EQ(e->travailleurs().size(), 2);
    FeuillePointage* s = e->_manualPointer();
    ASSERT_NE(s, nullptr);
    // Index 0 is not a worker, which is why saving before a choice is refused and the first worker
    // stands at 1.
    EXPECT_EQ(s->travailleur()->itemText(1), "Amani — Caissier");
    s->enregistrer()->click();
    EXPECT_TRUE(f->aAffiche("Choisissez un travailleur."));
    s->travailleur()->setCurrentIndex(1);
    s->heure()->setTime(QTime(8, 20));
    s->enregistrer()->click();
    // Both conditions are needed: the row must have reached the list and the screen must have
    // finished its work before the message and the row are read.
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && e->presences().size() == 1; }));
    EXPECT_TRUE(f->aAffiche("Arrivée enregistrée à 08:15 (scan 08:20, tolérance -5 min)."));
    const QVariantMap ligne = e->presences().first().toMap();
    EXPECT_EQ(ligne.value("source"), "manuel");
    EXPECT_EQ(ligne.value("statut_arrivee"), "retard");
    EXPECT_NE(trouver(e->liste()->vueTable(), "Supprimer"), nullptr);
    cliquer(e->liste()->vueTable(), "Supprimer");
    confirmer("Annuler");
    // After a cancel there is no event to wait for, so a short pause gives a wrong deletion the
    // time to show.
    patienter(50);
    EXPECT_EQ(e->presences().size(), 1);
    cliquer(e->liste()->vueTable(), "Supprimer");
    confirmer("Supprimer");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && e->presences().isEmpty(); }));
    // The row leaves the screen's list but stays in the table with status 1: deleting marks it and
    // does not erase it.
    EXPECT_EQ(presences().first()["status"], "1");
    // A role spelt in small letters deletes nothing and sees no delete button.
    prefs().setString("role", "admin");
    presence("262", "Bisimwa", "2026-12-18");
    auto* e2 = ouvrir();
    EXPECT_EQ(trouver(e2->liste()->vueTable(), "Supprimer"), nullptr);
    // Calling the method directly goes round the absent button and shows that the role is checked
    // in the deletion itself too.
    attendre(e2->_deletePresence(e2->presences().first().toMap()));
    EXPECT_TRUE(f->aAffiche("Seul un administrateur peut supprimer une présence."));
}

// Works on rows built by hand, without a screen. The delay is given once as the number 12 and once
// as the text "3", and both must count: 12 + 3 = 15 minutes.
TEST_F(ListePresences, SyntheseEtRapport)
{
    const QVariantList lignes{QVariantMap{{"iu_travailleur", "A"}, {"nom_travailleur", "Amani"}, {"date_presence", "2026-12-17"}, {"statut_arrivee", "retard"},
                                          {"minutes_ecart_arrivee", 12}, {"heure_arrivee", "08:12"}, {"heure_retour", QVariant()}},
                              QVariantMap{{"iu_travailleur", "A"}, {"nom_travailleur", "Amani"}, {"date_presence", "2026-12-18"}, {"statut_arrivee", "retard"},
                                          {"minutes_ecart_arrivee", "3"}, {"statut_depart", "anticipe"}, {"heure_arrivee", "08:03"}, {"heure_retour", "16:00"}},
                              QVariantMap{{"iu_travailleur", "B"}, {"nom_travailleur", "Bisimwa"}, {"date_presence", "2026-12-18"}, {"statut_arrivee", "avance"},
                                          {"minutes_ecart_arrivee", -4}}};
    const auto s = synthesePresences(lignes);
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].nom, "Amani");
    EXPECT_EQ(s[0].jours, 2);
    EXPECT_EQ(s[0].retards, 2);
    EXPECT_EQ(s[0].minutesRetard, 15);
    EXPECT_EQ(s[0].departsAnticipes, 1);
    // Bisimwa's -4 is an early arrival, so it adds no late day. The report prints it without its
    // sign, as "Avance 4 min".
    EXPECT_EQ(s[1].retards, 0);
    const QByteArray pdf = rapportPresences({"Zolt Demo", "Agence Gombe", "Furaha", QDate(2026, 12, 1), QDate(2026, 12, 18)}, lignes);
    const QString t = pdftotext(pdf, {"-raw"});
    // "Amani 2 2 15 1" is the summary row: days, late arrivals, minutes late, early departures.
    // The -raw option keeps a row's cells together in the extracted text.
    for (const char* attendu : {"Rapport de présence des travailleurs", "Période : 01/12/2026 au 18/12/2026", "Succursale : Agence Gombe",
                                "Synthèse par travailleur", "Amani 2 2 15 1", "Retard 12 min", "Avance 4 min", "Édité le 18/12/2026 à 10:00 par Furaha"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    const QSizeF a4 = taillePagePdf(pdf);
    // 210 mm × 72 / 25.4 gives 595.28 points, the width of A4.
    EXPECT_NEAR(a4.width(), 595.3, 0.5);
    // Without company, branch or rows the report is still produced, with "ZOLT" and "Toutes" in
    // place of the names and a sentence in place of the table.
    const QString vide = pdftotext(rapportPresences({{}, {}, "Furaha", QDate(2026, 12, 1), QDate(2026, 12, 18)}, {}), {"-raw"});
    EXPECT_TRUE(vide.contains("Aucune présence enregistrée sur cette période."));
    EXPECT_TRUE(vide.contains("Succursale : Toutes"));
    EXPECT_TRUE(vide.contains("ZOLT"));
}

TEST_F(ListePresences, RapportDepuisLEcranSauvegarde)
{
    auto* e = ouvrir();
    e->_rapportPdf();
    // The message does not stop the report: the dialog opens all the same and can be saved.
    EXPECT_TRUE(f->aAffiche("Aucune présence locale. Utilisez « Importer » pour récupérer les pointages web."));
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("rapportPdf")) != nullptr; }));
    cliquer(d, "Sauvegarder");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // The stamp reads 18 December 2026, 10:00:00. Only the end of the path is compared because the
    // folder before it depends on the machine.
    EXPECT_TRUE(e->dernierRapport().endsWith("/Norvanta/rapport_presence_261218_100000.pdf")) << e->dernierRapport().toStdString();
    EXPECT_TRUE(QFile::exists(e->dernierRapport()));
}

TEST_F(ListePresences, EnLigneImportEtExport)
{
    enLigne(true);
    // The server holds a row the device has with another status, and a new one with a column
    // the table does not have.
    presence("A", "Amani", "2026-12-18", {{"iu", "PX1"}, {"heure_arrivee", "07:00"}, {"etat", "ok"}});
    // One changed here since, which waits to go up: it keeps its change.
    presence("D", "Dorcas", "2026-12-16", {{"iu", "PX3"}});
    demo::stockerLignes(serveur(), "presences_travailleur", "M1",
                        {QJsonObject{{"iu", "PX1"}, {"iu_travailleur", "A"}, {"nom_travailleur", "Amani"}, {"date_presence", "2026-12-18"}, {"idm", "M1"},
                                     {"id_suc", "S1"}, {"status", "1"}, {"heure_arrivee", "09:00"}},
                         QJsonObject{{"iu", "PX3"}, {"iu_travailleur", "D"}, {"nom_travailleur", "Dorcas"}, {"date_presence", "2026-12-16"}, {"idm", "M1"},
                                     {"id_suc", "S1"}, {"status", "1"}},
                         QJsonObject{{"iu", "PX2"}, {"iu_travailleur", "B"}, {"nom_travailleur", "Bisimwa"}, {"date_presence", "2026-12-17"}, {"idm", "M1"},
                                     {"id_suc", "S1"}, {"status", "0"}, {"colonne_serveur", "x"}}});
    auto* e = ouvrir();
    EXPECT_EQ(e->presences().size(), 1);   // the live row of the server
    entreeMenu(e, "Menu", "import");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // PX2 is the addition and PX1 the update. PX3 is counted in neither, since its local row lacks
    // the "ok" in etat that PX1 has.
    EXPECT_TRUE(f->aAffiche("Import : 1 ajout(s), 1 mise(s) à jour"));
    const Lignes l = presences();
    // PX2 came in although the table has no colonne_serveur: the import drops the unknown column
    // and keeps the row.
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0]["status"], "1");
    // The update took the server's status but not its 09:00, so the local arrival time survives an
    // import.
    EXPECT_EQ(l[0]["heure_arrivee"], "07:00");
    EXPECT_EQ(l[1]["iu"], "PX3");
    EXPECT_EQ(l[1]["status"], "0") << "a change waiting to go up stays";
    EXPECT_EQ(l[2]["iu"], "PX2");
    for (int i = 0; i < 300; ++i) presence("C", "Chance", "2026-12-05", {{"iu", QStringLiteral("PY%1").arg(i)}});
    serveur().garderRequetes(10);
    entreeMenu(e, "Menu", "export");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }, 20000));
    // 3 rows after the import plus 300 new ones. The total takes in PX1, which has status 1, and
    // PX2, which has just come from the server.
    EXPECT_TRUE(f->aAffiche("Export terminé : 303 enregistrement(s)"));
    int envois = 0;
    // Adding the comparison counts 1 for an export request and 0 for another action sent to the
    // same address. Two requests for 303 rows show that the export is cut into batches.
    for (const auto& r : serveur().requetesVers("/zolt/mob/api_presence_travailleur.php")) envois += r.champ("action") == "sync_export";
    EXPECT_EQ(envois, 2);
}
