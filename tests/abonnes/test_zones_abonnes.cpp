// The subscriber zones, locally (with the reconciliation against the demo server) and online.
#include "abonnes/zones_abonnes_screen.h"
#include "components/registre_ecrans.h"
#include "outils_abonnes.h"
#include "pilotage_ecrans.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/service_locator.h"
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Adds, renames and deletes subscriber zones through the screen and compares the local table, the
// server table and the requests sent between them. Locally a change is written on the device first
// and a reconciliation then carries it to the server and brings back what other devices did.
// Online the server alone holds the zones. Since reconciliation runs in the background, the tests
// wait for its result, or for it to be idle, before they count requests or change the server's
// rows.
class ZonesAbonnes : public AvecFenetre {
protected:
    void SetUp() override
    {
        AvecFenetre::SetUp();
        preparer({{"idm", "M1"}, {"idsuc", "S1"}, {"role", "admin"}, {"internet_only", "non"}});
        // Has the demo server keep its requests, which the local test reads back to see what was
        // sent.
        serveur().garderRequetes(200);
    }
    ZonesAbonnesScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = qobject_cast<ZonesAbonnesScreen*>(creerEcran("ZonesAbonnesScreen"));
        EXPECT_NE(e, nullptr);
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // Returns right after the click, without waiting for the write, so the caller waits for the
    // effect it expects.
    void saisirZone(ZonesAbonnesScreen* e, const char* bouton, const QString& nom)
    {
        cliquer(e, bouton);
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueZone")) != nullptr; }));
        saisir(d, "champNomZone", nom);
        cliquer(d, "boutonEnregistrer");
    }
    // Keeps the order of the screen's zones. The tests compare whole lists and pick rows by
    // number, so this order matters.
    QStringList noms(ZonesAbonnesScreen* e)
    {
        QStringList l;
        for (const auto& z : e->zones()) l << z.value("nom").toString();
        return l;
    }
    // Reads the server's own table, to set against what the device holds in db.
    Lignes cote(const QString& sql) { return serveur().stockage().query(sql); }
};

TEST(CleZone, MillisecondsThenFourRandomDigits)
{
    const QString a = ZonesAbonnesScreen::_nouvelIu();
    // 13 digits of milliseconds since 1970 and 4 random ones make 17, so two keys made in the same
    // millisecond can still differ.
    EXPECT_TRUE(QRegularExpression("^\\d{17}$").match(a).hasMatch()) << a.toStdString();
    // Only the first letter of each word changes; the double space stays as typed.
    EXPECT_EQ(ZonesAbonnesScreen::majusculeParMot("gombe nord  est"), "Gombe Nord  Est");
}

TEST_F(ZonesAbonnes, LocalZonesAreWrittenReconciledAndSoftDeleted)
{
    auto* e = ouvrir();
    EXPECT_EQ(trouver<QLabel>(e, "texteAucuneZone")->text(), "Aucune zone. Ajoutez-en une avec le bouton +.");
    // A name made only of spaces counts as empty and writes nothing. The fixed pause leaves time
    // for a wrong write to show up.
    saisirZone(e, "boutonAjouterZone", "   ");
    patienter(200);
    EXPECT_TRUE(db.rawQuery("SELECT 1 FROM zones_abonnes").isEmpty());
    saisirZone(e, "boutonAjouterZone", "limete");
    // Typed as "limete", stored with its capital.
    ASSERT_TRUE(attendreQue([&] { return noms(e) == QStringList{"Limete"}; }));
    // The reconciliation gave the zone its server number.
    ASSERT_TRUE(attendreQue([&] { return db.rawQuery("SELECT etat FROM zones_abonnes WHERE etat='ok'").size() == 1; }));
    EXPECT_NE(db.rawQuery("SELECT id_enligne FROM zones_abonnes").first().value("id_enligne").toInt(), 0);

    // Another device's zone comes down, and a rename made there reaches this device, which holds
    // no change of that zone; reconciliations with nothing changed here send no zone.
    ASSERT_TRUE(attendreQue([e] { return !e->reconciliation(); }));
    // Read once the reconciliation is idle, so that requests from this index on belong to the
    // refreshes below and not to the sending of Limete.
    const qsizetype avant = serveur().requetesVers("/zolt/mob/api_zones.php").size();
    serveur().stockage().execute("INSERT INTO zones_abonnes (nom, idm, id_suc, iu, status) VALUES ('Gombe', 'M1', 'S9', 'Z9', '0')");
    serveur().stockage().execute("UPDATE zones_abonnes SET nom='Limete Est' WHERE nom='Limete'");
    cliquer(e, "boutonActualiser");
    ASSERT_TRUE(attendreQue([&] { return db.rawQuery("SELECT 1 FROM zones_abonnes WHERE iu='Z9'").size() == 1; }));
    cliquer(e, "boutonActualiser");
    // Gombe was created under S9 and this device is S1, yet it is listed: zones are shared across
    // the idm. The list is in name order, which puts Gombe in row 0.
    ASSERT_TRUE(attendreQue([&] { return noms(e) == (QStringList{"Gombe", "Limete Est"}); }));
    // Two refreshes in a row must update the zone that came down, not insert it twice.
    EXPECT_EQ(db.rawQuery("SELECT 1 FROM zones_abonnes WHERE iu='Z9'").size(), 1);
    ASSERT_TRUE(attendreQue([e] { return !e->reconciliation(); }));
    const QList<demo::Requete> requetes = serveur().requetesVers("/zolt/mob/api_zones.php");
    // Without a new request the loop below would check nothing and still pass.
    ASSERT_GT(requetes.size(), avant);
    for (qsizetype i = avant; i < requetes.size(); ++i) EXPECT_EQ(requetes.at(i).champ("zones"), "[]");
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("zones_abonnes.png"));

    // Row 1 is Limete Est, after Gombe.
    trouver<QListWidget>(e, "listeZones")->setCurrentRow(1);
    saisirZone(e, "boutonRenommer", "Limete Ouest");
    ASSERT_TRUE(attendreQue([&] { return noms(e).contains("Limete Ouest"); }));
    trouver<QListWidget>(e, "listeZones")->setCurrentRow(0);
    cliquer(e, "boutonSupprimer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueSupprimerZone")) != nullptr; }));
    cliquer(d, "boutonConfirmerSuppression");
    ASSERT_TRUE(attendreQue([&] { return noms(e) == QStringList{"Limete Ouest"}; }));
    // The row stays with status '1' instead of being removed, so the deletion itself can be sent
    // to the server, which must show the same status.
    EXPECT_EQ(db.rawQuery("SELECT status FROM zones_abonnes WHERE iu='Z9'").first().value("status"), "1");
    ASSERT_TRUE(attendreQue([&] { return cote("SELECT status FROM zones_abonnes WHERE iu='Z9'").value(0).value("status") == "1"; }));
}

TEST_F(ZonesAbonnes, OnlineTheServerKeepsTheZonesAndOnlyAdministratorsDelete)
{
    // Replaces the values of SetUp, and has to come before the screen is opened.
    prefs().setString("internet_only", "oui");
    prefs().setString("role", "Caissier");
    auto* e = ouvrir();
    // A cashier does not see the delete button, but can still add a zone, as the next step shows.
    EXPECT_FALSE(trouver<QPushButton>(e, "boutonSupprimer")->isVisible());
    saisirZone(e, "boutonAjouterZone", "Ngaliema");
    ASSERT_TRUE(attendreQue([&] { return noms(e) == QStringList{"Ngaliema"}; }));
    // Online the zone is listed without any local copy.
    EXPECT_TRUE(db.rawQuery("SELECT 1 FROM zones_abonnes").isEmpty());
    // The server row carries the S1 of the preferences.
    EXPECT_EQ(cote("SELECT id_suc FROM zones_abonnes").value(0).value("id_suc"), "S1");
}
}
