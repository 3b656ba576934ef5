/*
 * Gives the hospital tests one seeded profile and shortcuts to drive a screen. SetUp opens the
 * base and fills the preferences, and the seeding helpers write rows straight into that base under
 * the same merchant and, by default, the same branch. A test seeds its rows, opens a screen
 * through the fixture's window, then acts on its cards, dialogs and sheets and reads the rows
 * back. The window belongs to the fixture, so opening a second screen replaces the first one's
 * window.
 */
#pragma once
#include "fixture.h"
#include "hopital/admission_hopital.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QTemporaryFile>

namespace zolt::test {

// The text of a PDF as pdftotext reads it, narrow and plain no-break spaces as blanks.
inline QString texteDePdf(const QByteArray& pdf)
{
    QTemporaryFile f;
    f.open();
    f.write(pdf);
    // pdftotext opens the file by its path in another process, so bytes still in Qt's write buffer
    // would be absent from what it reads.
    f.flush();
    QProcess p;
    p.start("pdftotext", {"-layout", f.fileName(), "-"});
    // Waits up to Qt's default of thirty seconds. If the program cannot start, the text comes back
    // empty and no error is raised here.
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ');
}

// A health merchant "M1" on branch "S1", an administrator, with the window of the program.
class HopitalTest : public ZoltTest {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("role", "Admin");
        prefs().setString("secteur", "HOPITAL");
        prefs().setString("nom", "Agent Mbuyi");
        prefs().setString("email", "agent@clinique.cd");
        serveur().garderRequetes(50);
    }
    void TearDown() override
    {
        // The window goes before the clock is released and before the parent's teardown, so its
        // screens are destroyed while both are still in place.
        f.reset();
        // The held time is shared by the whole process, and would otherwise carry over into the
        // next test.
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    template <typename T, typename... A>
    T* ouvrir(int largeur, A&&... args)
    {
        // The new window is built before the assignment destroys the old one, so the two exist
        // together for a moment. Pointers kept into the earlier window must not be used
        // afterwards.
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new T(std::forward<A>(args)...);
        f->nav->push(e);
        QCoreApplication::processEvents();
        return e;
    }
    void capture(QWidget* e, const QString& nom)
    {
        QCoreApplication::processEvents();
        e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom + ".png"));
    }
    static QDialog* dialogueOuvert(const QString& nom)
    {
        // The wait's result is dropped on purpose: after a timeout the second lookup returns null,
        // which callers check with ASSERT_NE.
        attendreQue([&] { return dialogue(nom) != nullptr; }, 3000);
        return dialogue<QDialog>(nom);
    }
    // Triggers the entry of a card's menu, found by the card's title.
    template <typename E>
    static void actionCarte(E* e, const QString& titre, const QString& action)
    {
        for (auto* c : e->cartes())
            if (c->titre()->text() == titre) {
                // The type of the card depends on E, so the compiler needs the word "template" to
                // parse the call. The entry is matched by its object name, not its visible text.
                QAction* a = c->menu()->template findChild<QAction*>(action);
                // A fatal assertion leaves this function alone, and the calling test goes on to
                // its next line.
                ASSERT_NE(a, nullptr) << action.toStdString();
                a->trigger();
                return;
            }
        FAIL() << "carte absente : " << titre.toStdString();
    }
    template <typename E>
    static QStringList titres(E* e)
    {
        QStringList l;
        for (auto* c : e->cartes()) l << c->titre()->text();
        return l;
    }
    static void choisirDansFeuille(const QString& nom, const QString& mots)
    {
        // The list is named after its sheet: "FeuilleMedecins" is looked up as
        // "liste_FeuilleMedecins".
        ASSERT_TRUE(attendreQue([&] { return trouverPartout<QListWidget>("liste_" + nom) != nullptr; }, 3000)) << nom.toStdString();
        toucherLigne(trouverPartout<QListWidget>("liste_" + nom), mots);
    }
    static QVariantMap ligne(const QString& sql, const QVariantList& args = {})
    {
        // With no matching row this is an empty map, whose values read as "" or 0.
        return bdd().rawQuery(sql, args).value(0);
    }
    static void chambre(const QString& code, int max, double tarif, const QString& suc = "S1")
    {
        bdd().insert("chambresHopital", {{"code", code}, {"description", "Chambre " + code}, {"type", "Multiple"}, {"nombre_max", max},
                                         {"tarif", tarif}, {"idm", "M1"}, {"id_suc", suc}, {"iu", "C" + code + suc}});
    }
    static void lit(const QString& code, const QString& ch, const QString& suc = "S1")
    {
        // No patient is given, so codepatient keeps the column's "no", the mark of a free bed.
        bdd().insert("admissionHopital", {{"code", code}, {"description", "Lit " + code}, {"codechambre", ch}, {"idm", "M1"}, {"id_suc", suc},
                                          {"iu", "L" + code + suc}});
    }
    // Patient "P1" (Mr. Kabila Jean) in bed "L1" of room "A" (20 a day) since 15 December 2026,
    // the clock on 18 December 2026 at 14:30; the stay's key.
    QString sejourKabila()
    {
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(14, 30)));
        chambre("A", 4, 20);
        lit("L1", "A");
        patient("P1", "Kabila", "Jean");
        bdd().update("patients", {{"genre", "Mr."}, {"date_naissance", "1990-05-04"}}, "iu = 'P1'");
        // Five days from 15 December run to the 20th, so the stay is still open on the 18th, three
        // days in.
        return bdd().transaction([&](Transaction& t) { return hopital::ouvrirSejour(t, {"P1", "Kabila Jean", "A", "L1", 5, QDate(2026, 12, 15)}, nullptr); });
    }
    static void patient(const QString& iu, const QString& nom, const QString& prenom, const QString& suc = "S1")
    {
        bdd().insert("patients", {{"iu", iu}, {"nom", nom}, {"prenom", prenom}, {"idm", "M1"}, {"id_suc", suc}, {"telephone", "0990000000"},
                                  {"status", "0"}});
    }
};
}
