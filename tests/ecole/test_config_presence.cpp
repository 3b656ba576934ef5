/*
 * Drives the attendance settings screen through its dialogs, then checks the stored rows and the
 * calendar calculated from them. The clock is fixed, because the dialogs take their default dates
 * from it. One test follows a profile, a public holiday, year bounds and a holiday period from
 * entry to storage, first locally and then online, and feeds the screen's reloaded lists to
 * PresenceConfig. The other checks that a period ending before it starts is refused. Saving is
 * asynchronous, so each step waits for the screen to be idle before reading anything back.
 */
#include "ecole/config_presence_ecole.h"
#include "ecole/presence_calc.h"
#include "outils_ecole.h"
#include "plateforme/horloge.h"
#include <QCheckBox>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QCalendarWidget>

namespace zolt::test {
namespace {

class ConfigPresence : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        // A Monday at 09:00. Both parts matter: the day gives the default dates expected below,
        // and the hour makes midnight of the same day an earlier moment.
        Horloge::fixer(QDateTime(QDate(2025, 10, 6), QTime(9, 0)));
        prefs().setString("annee", "");
        semerReference(QStringLiteral("classes"), QStringLiteral("6e A"), QStringLiteral("6A"), QStringLiteral("GEN"));
        semerReference(QStringLiteral("classes"), QStringLiteral("5e A"), QStringLiteral("5A"), QStringLiteral("GEN"));
        semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2024-2025"), QStringLiteral("A24"));
        semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2025-2026"), QStringLiteral("A25"));
    }
    void TearDown() override
    {
        // The fixed clock is set through a static call and would outlast this test, so it is
        // released here.
        Horloge::liberer();
        AvecEcole::TearDown();
    }
    ConfigPresenceEcoleScreen* ouvrir(Fenetre& f)
    {
        auto* e = new ConfigPresenceEcoleScreen;
        f.nav->push(e);
        // The screen is busy loading after the push, and the tests need its lists filled. EXPECT
        // is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(attendreQue([e] { return !e->occupe(); }));
        return e;
    }
    static QWidget* onglet(ConfigPresenceEcoleScreen* e, int i) { return trouver<QTabWidget>(e, "ongletsConfig")->widget(i); }
    // Reads the live rows, those of status "0", from the demo server or the local database, so the
    // same checks serve both modes. Deleted rows keep their place in the table under another
    // status and are left out.
    Lignes table(bool online, const QString& t)
    {
        Lignes r;
        if (online) {
            for (const QJsonObject& o : demo::lignesStockees(serveur(), t, idm))
                if (o.value("status").toString() == "0") r << o.toVariantMap();
            return r;
        }
        return bdd().rawQuery("SELECT * FROM " + t + " WHERE status='0' ORDER BY id");
    }
};

TEST_F(ConfigPresence, UnProfilUnFerieDesBornesEtDesVacancesFontLeCalendrier)
{
    for (bool online : {false, true}) {
        enLigne(online);
        Fenetre f(1366, 800);
        auto* e = ouvrir(f);
        EXPECT_EQ(e->anneeChoisie(), QStringLiteral("2025-2026")) << online;   // first year by name descending
        // A profile for class 5A only, open on Saturday, Monday starting at 07:30.
        QDialog* d = e->_formProfil(std::nullopt);
        // Saving without a name is refused and the dialog stays usable: the same one is filled in
        // and saved below.
        cliquer(d, "boutonEnregistrer");
        EXPECT_TRUE(f.aAffiche(QStringLiteral("Nom requis.")));
        saisir(d, "champNomProfil", "Vacation soir");
        trouver<QRadioButton>(d, "porteeSelection")->setChecked(true);
        auto* classes = trouver<QListWidget>(d, "listeClassesProfil");
        ASSERT_EQ(classes->count(), 2);
        for (int i = 0; i < classes->count(); ++i)
            if (classes->item(i)->data(Qt::UserRole).toString() == "5A") classes->item(i)->setCheckState(Qt::Checked);
        trouver<QCheckBox>(d, "actif_samedi")->setChecked(true);
        trouver<QTimeEdit>(d, "debut_lundi")->setTime(QTime(7, 30));
        cliquer(d, "boutonEnregistrer");
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->profils().isEmpty(); })) << online;
        const QVariantMap p = table(online, "horaires_classe").value(0);
        EXPECT_EQ(p.value("portee").toString(), QStringLiteral("selection"));
        EXPECT_EQ(p.value("classes").toString(), QStringLiteral("5A"));
        // Only Saturday was ticked, so Monday to Friday are active by default and Sunday is not.
        // The stored grid still has all seven days, as the next check shows.
        EXPECT_EQ(ConfigPresenceEcoleScreen::joursActifsTexte(p.value("grille").toString()), QStringLiteral("lun, mar, mer, jeu, ven, sam"));
        EXPECT_EQ(QJsonDocument::fromJson(p.value("grille").toString().toUtf8()).object().size(), 7);
        if (!online) EXPECT_TRUE(p.value("iu").toString().startsWith("HOR"));
        // A yearly public holiday.
        d = e->_formFerie();
        saisir(d, "champLibelleFerie", "Fête nationale");
        trouver<QCheckBox>(d, "reconduire")->setChecked(true);
        cliquer(d, "boutonAjouter");
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->feries().isEmpty(); }));
        EXPECT_EQ(table(online, "jours_feries").value(0).value("annuel").toString(), QStringLiteral("1"));
        // No date was entered: the holiday took the day of the fixed clock.
        EXPECT_EQ(table(online, "jours_feries").value(0).value("date_ferie").toString(), QStringLiteral("2025-10-06"));
        // Year bounds, then a holiday period refused, then accepted.
        attendre(e->_majBornes(e->annees().value(0), "2025-09-01", ""));
        QVariantMap annee;
        // Two years are seeded, so the row is found by name rather than by position.
        for (const auto& a : table(online, "anneescolaire"))
            if (a.value("nom").toString() == "2025-2026") annee = a;
        EXPECT_EQ(annee.value("date_debut").toString(), QStringLiteral("2025-09-01"));
        d = e->_formVacance();
        saisir(d, "champLibelleVacances", "Toussaint");
        cliquer(d, "boutonAjouter");
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->vacances().isEmpty(); }));
        const QVariantMap v = table(online, "vacances_ecole").value(0);
        EXPECT_EQ(v.value("annee_scolaire").toString(), QStringLiteral("2025-2026"));
        EXPECT_EQ(v.value("date_debut").toString(), QStringLiteral("2025-10-06"));
        // Without any date picked, the period starts today and ends six days later, 6 to 12
        // October, and belongs to the year chosen on the screen.
        EXPECT_EQ(v.value("date_fin").toString(), QStringLiteral("2025-10-12"));
        // The calendar built from these rows.
        const PresenceConfig c(e->profils(), e->feries(), e->vacances(), e->annees());
        // Day 1 is Monday, and 07:30 is 7 × 60 + 30 = 450 minutes after midnight.
        EXPECT_EQ(PresenceConfig::startMinJour(c.profilPourClasse("5A"), 1), 450);
        // The profile covers a selection holding only 5A, so 6A gets no profile at all.
        EXPECT_FALSE(c.profilPourClasse("6A"));
        // Entered for 2025 but marked yearly, the holiday also falls on 6 October 2030.
        EXPECT_TRUE(c.estFerie(QDate(2030, 10, 6)));
        // Deleting the profile.
        auto* conf = e->_confirmDelete("Supprimer ce profil d'horaire ?", "horaires_classe", p.value("iu").toString());
        cliquer(conf, "boutonOui");
        ASSERT_TRUE(attendreQue([e] { return !e->occupe() && e->profils().isEmpty(); }));
        EXPECT_TRUE(table(online, "horaires_classe").isEmpty());
        // Reset the server's rows written by the local pass so that the online pass starts empty.
        for (const char* t : {"horaires_classe", "jours_feries", "vacances_ecole"}) bdd().execute(QStringLiteral("UPDATE %1 SET status='1'").arg(t));
    }
}

TEST_F(ConfigPresence, UnePeriodeQuiFinitAvantDeCommencerEstRefusee)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    QDialog* d = e->_formVacance();
    // "Au" picked as today at midnight while "Du" holds the current moment.
    auto* au = trouver<QPushButton>(d, "champAu");
    cliquer(d, "champAu");
    QDialog* cal = nullptr;
    // The calendar opens as a separate dialog; the condition stores it in cal as soon as it
    // exists.
    ASSERT_TRUE(attendreQue([&] { return (cal = dialogue<QDialog>("choixDate")) != nullptr; }));
    // Emitting the signal stands for the user's double click or Enter on a day.
    emit trouver<QCalendarWidget>(cal, QString())->activated(QDate(2025, 10, 6));
    EXPECT_EQ(au->text(), QStringLiteral("2025-10-06"));
    cliquer(d, "boutonAjouter");
    // Both dates are 6 October, but 00:00 comes before 09:00, so the comparison takes the time
    // into account. The dialog stays open for a correction.
    EXPECT_TRUE(f.aAffiche(QStringLiteral("La date de fin précède le début.")));
    EXPECT_TRUE(d->isVisible());
    d->reject();
    // The six missing days are added to "lundi", making seven, and the unknown key "autre" is
    // kept, making eight.
    EXPECT_EQ(ConfigPresenceEcoleScreen::grilleComplete(R"({"lundi":{"actif":false},"autre":{"x":1}})").size(), 8);
}
}
}
