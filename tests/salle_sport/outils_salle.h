/*
 * Gives the gym tests a common starting state and shorthand for filling it. SetUp opens the
 * database, then sets the merchant, branch, role and local mode in the preferences and pins the
 * clock, so dates and keys are predictable. The row helpers all end in one insert that fills in
 * missing defaults and writes the same row to the device and the demo server, which lets a case
 * run in either mode on equal data.
 */
#pragma once
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_salle_sport.h"
#include "plateforme/dossiers.h"
#include "services/database_service.h"
#include <QDir>
#include <QFile>

namespace zolt::test {

// The newest document written to the temporary folder under that prefix (empty when none).
inline QByteArray dernierPdfSalle(const QString& prefixe)
{
    const QDir d(Dossiers::temporaire());
    // QDir::Time sorts newest first, so the first entry is the latest document.
    const QStringList l = d.entryList({prefixe + "_*.pdf"}, QDir::Files, QDir::Time);
    if (l.isEmpty()) return {};
    QFile fichier(d.filePath(l.first()));
    fichier.open(QIODevice::ReadOnly);
    return fichier.readAll();
}

// A gym merchant "M1" on branch "S1", local unless a case switches it online, on
// 18 December 2026 at 10:00; its rows are written on the device and on the demo server alike.
class SalleTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nom", "Coach Amani");
        p.setString("nomsuccursale", "Salle Centre");
        p.setString("role", "Admin");
        p.setString("internet_only", "non");
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    }
    void TearDown() override
    {
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    void enLigne(bool oui) { prefs().setString("internet_only", oui ? "oui" : "non"); }

    void ajouter(const QString& table, QVariantMap ligne)
    {
        // Defaults apply only to missing keys, so a case can pass id_suc "S2" or status "1" to
        // build a row that should stay hidden.
        if (!ligne.contains("idm")) ligne.insert("idm", "M1");
        if (!ligne.contains("id_suc")) ligne.insert("id_suc", "S1");
        if (!ligne.contains("status")) ligne.insert("status", "0");
        bdd().insert(table, ligne);
        demo::salle::ajouterLigneSalle(serveur(), table, ligne);
    }
    void abonne(const QString& iu, const QString& nom, const QString& tel = {}, const QVariantMap& plus = {})
    {
        QVariantMap l{{"iu", iu}, {"nom", nom}, {"telephone", tel}};
        // Inserted last, so a key in plus replaces the one set above.
        l.insert(plus);
        ajouter("abonnes_salle", l);
    }
    void presence(const QString& iu, const QString& nom, const QString& jour, const QString& heure = "08:15", const QString& suc = "S1")
    {
        // Static, so the count runs on across the tests of one process: a case can't expect its
        // first row to be PG1.
        static int n = 0;
        ajouter("presences_gym", {{"iu", QStringLiteral("PG%1").arg(++n)}, {"iu_abonne", iu}, {"nom_abonne", nom}, {"date_presence", jour},
                                  {"heure", heure}, {"id_suc", suc}});
    }
    // Counts from the same day the clock is fixed to in SetUp; the two dates must change together.
    // For example jour(-1) gives 2026-12-17 and jour(30) gives 2027-01-17.
    static QString jour(int decalage) { return QDate(2026, 12, 18).addDays(decalage).toString("yyyy-MM-dd"); }
};
}
