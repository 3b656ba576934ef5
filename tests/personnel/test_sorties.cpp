// Exits during service: the arrival rule, reasons suggested again, returns, deletion by an
// administrator, the period bounds, online recording and the report.
#include "components/liste_adaptative.h"
#include "outils_impression.h"
#include "outils_personnel.h"
#include "personnel/sorties_travailleur_screen.h"
#include "personnel/presences_service.h"
#include "scripts_sync.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QJsonObject>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::personnel;
using namespace zolt::test;

namespace {
class Sorties : public EcranPersonnelTest<SortiesTravailleurScreen> {
protected:
    // Waits for the first load, so the list can be read at once. An empty branch means all
    // branches, as the report's header shows. The wait uses EXPECT because ASSERT cannot be used
    // in a function that returns a value.
    SortiesTravailleurScreen* ouvrir(const QString& suc = "S1", const QString& libelle = "Agence Gombe", int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new SortiesTravailleurScreen(suc, libelle);
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->occupe(); }));
        return e;
    }
    // Clicks the form's own button and waits for the screen to be idle. It says nothing about
    // success: a refused save also ends idle, so callers check the message.
    void enregistrer(SortiesTravailleurScreen* e, FeuilleSortie* s)
    {
        s->enregistrer()->click();
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    }
    // Records the arrival directly through the service, for 18 December at 08:00, without going
    // through the scan screen.
    void arrivee(const QString& iu, const QString& nom)
    {
        attendre(enregistrerOffline(PosteDePointage{"M1", "S1", false}, {{"iu", iu}, {"nom", nom}}, "arrivee", QDate(2026, 12, 18), "08:00"));
    }
};
}

TEST_F(Sorties, SortieApresArriveeRetourEtSuppression)
{
    travailleur("261", "Amani");
    auto* e = ouvrir();
    EXPECT_EQ(trouver<QLabel>(e, "videSorties")->text(), "🚶 Aucune sortie sur cette période");
    FeuilleSortie* s = e->_openForm();
    ASSERT_NE(s, nullptr);
    // The reason is still empty, and this is refused before the arrival rule is looked at.
    enregistrer(e, s);
    EXPECT_TRUE(f->aAffiche("Veuillez indiquer le motif."));
    s->motif()->setText("  Banque  ");
    s->sortie()->setTime(QTime(10, 30));
    enregistrer(e, s);
    EXPECT_TRUE(f->aAffiche("Erreur : Amani doit d'abord enregistrer sa présence d'arrivée du jour avant de pouvoir enregistrer une sortie ou un retour."));
    // The refusal must come before any write, so the table is still empty.
    EXPECT_TRUE(bdd().rawQuery("SELECT id FROM sorties_travailleur").isEmpty());
    arrivee("261", "Amani");
    // The same form is saved again without retyping: it stayed open with its reason and time after
    // the refusal, and only the arrival was missing.
    enregistrer(e, s);
    EXPECT_TRUE(f->aAffiche("Sortie enregistrée"));
    ASSERT_EQ(e->sorties().size(), 1);
    const QVariantMap sortie = e->sorties().first().toMap();
    EXPECT_EQ(sortie.value("motif"), "Banque");
    EXPECT_EQ(sortie.value("statut"), "sortie");
    // The key is made of a prefix, M1, the date 20261218, the time 100000 and four variable
    // characters. The time is that of the clock, not the 10:30 typed in the form.
    EXPECT_TRUE(QRegularExpression("^STZM120261218100000[A-Z0-9]{4}$").match(sortie.value("iu").toString()).hasMatch()) << sortie.value("iu").toString().toStdString();
    EXPECT_EQ(e->motifs(), QStringList{"Banque"});
    EXPECT_EQ(trouver<QLabel>(e->liste()->vueTable(), "statutSortie")->text(), "En cours");
    // Closes the exit from the row as it was read before; the status becomes "complet" and the
    // list is refreshed by the time the call ends.
    attendre(e->_cloturer(sortie, "11:15"));
    EXPECT_TRUE(f->aAffiche("Retour enregistré"));
    EXPECT_EQ(e->sorties().first().toMap().value("statut"), "complet");
    EXPECT_EQ(trouver<QLabel>(e->liste()->vueTable(), "statutSortie")->text(), "Revenu");
    // A completed exit no longer offers the button, so its return cannot be entered twice from the
    // list.
    EXPECT_EQ(trouver(e->liste()->vueTable(), "Enregistrer le retour"), nullptr);
    // A second exit with its return at once, in the same second: its own key, complete at once.
    FeuilleSortie* s2 = e->_openForm();
    s2->motif()->setText("Banque");
    // This option has to be clicked for the return time to be saved with the exit.
    s2->avecRetour()->click();
    s2->retour()->setTime(QTime(12, 0));
    enregistrer(e, s2);
    ASSERT_EQ(e->sorties().size(), 2);
    // The clock has not moved, so only the variable end of the key separates the two rows.
    EXPECT_EQ(bdd().rawQuery("SELECT DISTINCT iu FROM sorties_travailleur").size(), 2);
    EXPECT_EQ(bdd().rawQuery("SELECT id FROM sorties_travailleur WHERE statut = 'complet'").size(), 2);
    // Both rows belong to Amani on the same date, so the confirmation text checked below holds
    // whichever row is clicked.
    cliquer(e->liste()->vueTable(), "Supprimer");
    QMessageBox* q = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (q = dialogue<QMessageBox>("confirmationSuppressionSortie")) != nullptr; }));
    EXPECT_TRUE(q->text().startsWith("Supprimer la sortie de « Amani » du 2026-12-18 ?"));
    // The button is chosen by object name, because its position in a message box depends on the
    // platform's style.
    for (QAbstractButton* b : q->buttons())
        if (b->objectName() == "Supprimer") b->click();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Sortie supprimée."); }));
    // The message may appear before the list is reloaded, so the count is read only once the
    // screen is idle.
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    EXPECT_EQ(e->sorties().size(), 1);
}

TEST_F(Sorties, PeriodeRapportEtNonAdministrateur)
{
    travailleur("261", "Amani");
    prefs().setString("entreprise", "Zolt Demo");
    prefs().setString("nom", "Furaha");
    // The status says "sortie" although a return time is present, and the date falls outside the
    // second period chosen below.
    bdd().insert("sorties_travailleur", {{"iu", "S1X"}, {"iu_travailleur", "261"}, {"nom_travailleur", "Amani"}, {"date_sortie", "2026-12-10"},
                                         {"motif", "Mission"}, {"heure_sortie", "09:00"}, {"heure_retour", "10:00"}, {"statut", "sortie"}, {"idm", "M1"},
                                         {"id_suc", "S1"}, {"status", "0"}});
    auto* e = ouvrir("", "");
    ASSERT_EQ(e->sorties().size(), 1);
    EXPECT_EQ(trouver<QLabel>(e->liste()->vueTable(), "statutSortie")->text(), "Revenu");   // a return time means back, whatever the status
    e->setPeriode(QDate(2026, 12, 15), QDate(2026, 12, 18));
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    EXPECT_TRUE(e->sorties().isEmpty());
    // With nothing to export no dialog opens, so the call can simply be awaited.
    attendre(e->_openReport());
    EXPECT_TRUE(f->aAffiche("Aucune donnée à exporter sur cette période."));
    e->setPeriode(QDate(2026, 12, 1), QDate(2026, 12, 18));
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->sorties().isEmpty(); }));
    // This time the result is not awaited: the call ends only after its dialog is closed, which
    // the test does itself further down.
    e->_openReport();
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] {
        // The dialog is a separate top-level window and is recognised by its title; hidden ones
        // are ignored.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dd = qobject_cast<QDialog*>(w); dd && dd->isVisible() && w->windowTitle() == "Rapport généré") d = dd;
        return d != nullptr;
    }));
    // The file is read while the dialog is still open. If it cannot be opened the bytes are empty,
    // and the checks below fail.
    const QByteArray pdf = [&] {
        QFile fichier(e->dernierRapport());
        return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
    }();
    d->reject();
    const QSizeF taille = taillePagePdf(pdf);
    // 841.89 points is the long side of A4, so the page is in landscape.
    EXPECT_NEAR(taille.width(), 841.89, 0.5);
    const QString t = pdftotext(pdf, {"-raw"});
    for (const char* attendu : {"SORTIES & DÉPLACEMENTS DES TRAVAILLEURS", "Période : du 01/12/2026 au 18/12/2026", "Succursale : Toutes", "Agent : Furaha",
                                "Mission", "Revenu", "Total : 1 sortie(s)", "Page 1/1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // Closing the dialog lets the pending report call finish before the role is changed and the
    // window replaced.
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    prefs().setString("role", "User");
    // ouvrir() replaces the window in f, so the first screen must not be used from here on.
    auto* e2 = ouvrir();
    EXPECT_EQ(trouver(e2->liste()->vueTable(), "Supprimer"), nullptr);
    // Calls the deletion directly, because hiding the button is not enough: the method must check
    // the role as well.
    attendre(e2->_deleteSortie(e2->sorties().first().toMap()));
    EXPECT_TRUE(f->aAffiche("Seul un administrateur peut supprimer une sortie."));
}

TEST_F(Sorties, EnLigneSansRegleDArrivee)
{
    enLigne(true);
    // The worker exists on the server only, and no arrival is recorded for them; the exit is
    // accepted all the same.
    demo::stockerLignes(serveur(), "travailleurs", "M1",
                        {QJsonObject{{"iu", "261"}, {"nom", "Amani"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"telephone", "0990"}}});
    auto* e = ouvrir();
    FeuilleSortie* s = e->_openForm();
    ASSERT_NE(s, nullptr);
    s->motif()->setText("Course");
    enregistrer(e, s);
    EXPECT_TRUE(f->aAffiche("Sortie enregistrée"));
    ASSERT_EQ(e->sorties().size(), 1);
    EXPECT_EQ(e->motifs(), QStringList{"Course"});
    attendre(e->_cloturer(e->sorties().first().toMap(), "11:00"));
    EXPECT_EQ(e->sorties().first().toMap().value("heure_retour"), "11:00");
    // In online mode neither the exit nor its return leaves a row in the local table.
    EXPECT_TRUE(bdd().rawQuery("SELECT id FROM sorties_travailleur").isEmpty());
}
