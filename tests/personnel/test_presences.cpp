// Recording arrivals and departures on the device, rated against the weekday's service hours.
#include "outils_personnel.h"
#include "personnel/presences_service.h"
#include "scripts_sync.h"
#include <QJsonObject>

using namespace zolt;
using namespace zolt::personnel;
using namespace zolt::test;

namespace {
// Records arrivals and departures through enregistrerOffline and reads the stored rows back to
// check times, ratings and messages. Most tests first set the weekday's hours, because the rating
// and the tolerance come from them. An arrival and a departure of the same worker and day share
// one row, so the order of the calls within a test matters. The last test imports rows from the
// demo server over a local one.
class Presences : public PersonnelTest {
protected:
    // The telephone is null on purpose: the stored row must hold an empty text instead.
    QVariantMap amani{{"iu", "260000000001"}, {"nom", "Amani Kasongo"}, {"telephone", QVariant()}};
    // This date is a Friday, so the hours set for "Vendredi" apply to it.
    const QDate vendredi{2026, 12, 18};
    QString pointer(const QString& type, const QString& heure, bool scan = false, QDate jour = {})
    {
        const PosteDePointage p{"M1", "S1", scan};
        // An invalid date, the default, stands for the Friday above; attendre waits for the
        // asynchronous result and gives back its message.
        return attendre(enregistrerOffline(p, amani, type, jour.isValid() ? jour : vendredi, heure));
    }
};
}

TEST_F(Presences, HoraireDuJourChoisiParSuccursaleEtActivite)
{
    EXPECT_TRUE(horaireDuJour("M1", "S1", "Vendredi").debut.isEmpty());
    horaire("Vendredi", "07:00", "15:00", 5);
    // Inserted second, so it is the newest row: that is what the fallback for a branch without
    // hours picks.
    horaire("Vendredi", "09:00", "18:00", 2, {{"id_suc", "S2"}});
    // The screen's own branch wins over another branch's newer row; without it the newest row.
    EXPECT_EQ(horaireDuJour("M1", "S1", "Vendredi").debut, "07:00");
    EXPECT_EQ(horaireDuJour("M1", "S9", "Vendredi").debut, "09:00");
    EXPECT_EQ(horaireDuJour("M1", "", "Vendredi").tolere, 2);
    // Another merchant's hours never apply.
    EXPECT_TRUE(horaireDuJour("M2", "S1", "Vendredi").debut.isEmpty());
    // Only "oui" in lower case makes the hours count; "Oui" is ignored just like "non".
    const struct {
        QVariant actif;
        bool utilise;
    } cas[] = {{"non", false}, {"Oui", false}, {QVariant(), true}, {"oui", true}};
    for (const auto& c : cas) {
        // Clears the previous case's row, which could otherwise be found in place of the one under
        // test.
        bdd().execute("DELETE FROM horaires_service");
        // An absent value takes the column's default ("oui").
        horaire("Lundi", "08:00", "17:00", 3, c.actif.isValid() ? QVariantMap{{"actif", c.actif}} : QVariantMap{});
        EXPECT_EQ(horaireDuJour("M1", "S1", "Lundi").debut.isEmpty(), !c.utilise) << c.actif.toString().toStdString();
    }
}

TEST_F(Presences, ArriveePuisDepartSurUneLigne)
{
    horaire("Vendredi", "08:00", "17:00", 10);
    // The tolerance is taken off the scanned time: 08:11 - 10 min = 08:01. That is still 1 minute
    // after 08:00, hence "retard" with a gap of 1. The row keeps both the adjusted and the real
    // time.
    EXPECT_EQ(pointer("arrivee", "08:11"), "Arrivée enregistrée à 08:01 (scan 08:11, tolérance -10 min).");
    Lignes l = presences();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["heure_arrivee"], "08:01");
    EXPECT_EQ(l[0]["heure_arrivee_reelle"], "08:11");
    EXPECT_EQ(l[0]["statut_arrivee"], "retard");
    EXPECT_EQ(l[0]["minutes_ecart_arrivee"].toInt(), 1);
    EXPECT_EQ(l[0]["jour_semaine"], "Vendredi");
    EXPECT_EQ(l[0]["source"], "manuel");
    EXPECT_EQ(l[0]["telephone"], "");
    EXPECT_EQ(l[0]["etat"], "no");
    EXPECT_TRUE(l[0]["iu"].toString().startsWith("PTZM1")) << l[0]["iu"].toString().toStdString();
    // A second arrival changes nothing.
    EXPECT_EQ(pointer("arrivee", "09:00"), "Arrivée déjà enregistrée à 08:01.");
    EXPECT_EQ(presences()[0]["heure_arrivee_reelle"], "08:11");
    // Marks the row as already sent, so that the departure can be seen to set etat back to "no".
    bdd().execute("UPDATE presences_travailleur SET etat = 'ok'");
    EXPECT_EQ(pointer("depart", "17:30"), "Départ enregistré à 17:30.");
    l = presences();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["statut_depart"], "supplementaire");
    // The tolerance of 10 does not touch a departure: 17:30 is stored as it is, 30 minutes after
    // 17:00.
    EXPECT_EQ(l[0]["minutes_ecart_depart"].toInt(), 30);
    EXPECT_EQ(l[0]["etat"], "no");
    EXPECT_EQ(pointer("depart", "18:00"), "Départ déjà enregistré à 17:30.");
}

TEST_F(Presences, DepartAvantArriveeEtLigneSupprimee)
{
    horaire("Vendredi", "08:00", "17:00", 0);
    // A departure alone creates the row and the later arrival completes it, so there is still one
    // row. One minute before 17:00 is enough for "anticipe".
    EXPECT_EQ(pointer("depart", "16:59"), "Départ enregistré à 16:59.");
    EXPECT_EQ(pointer("arrivee", "08:00"), "Arrivée enregistrée à 08:00.");
    Lignes l = presences();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["statut_depart"], "anticipe");
    EXPECT_EQ(l[0]["statut_arrivee"], "a_lheure");
    // A deleted row blocks nothing: the next event makes a new row with a new key.
    bdd().execute("UPDATE presences_travailleur SET status = '1'");
    EXPECT_EQ(pointer("arrivee", "08:30"), "Arrivée enregistrée à 08:30.");
    l = presences();
    ASSERT_EQ(l.size(), 2);
    EXPECT_NE(l[0]["iu"], l[1]["iu"]);
    // A live row from the server with no departure yet (NULL) lets the departure in.
    bdd().execute("UPDATE presences_travailleur SET heure_retour = NULL WHERE id = ?", {l[1]["id"]});
    EXPECT_EQ(pointer("depart", "17:00"), "Départ enregistré à 17:00.");
}

TEST_F(Presences, MessagesDuScanEtJourSansHoraire)
{
    horaire("Vendredi", "08:00", "17:00", 10);
    // 08:05 - 10 min = 07:55, 5 minutes before the start. With the scan flag the message names the
    // worker and the stored source is qr_app.
    EXPECT_EQ(pointer("arrivee", "08:05", true), "Arrivée de Amani Kasongo à 07:55 (scan 08:05, tolérance -10 min) — en avance de 5 min.");
    EXPECT_EQ(presences()[0]["source"], "qr_app");
    EXPECT_EQ(pointer("depart", "17:00", true), "Départ de Amani Kasongo enregistré à 17:00.");
    // Saturday has no hours: recorded, not rated.
    EXPECT_EQ(pointer("arrivee", "08:05", true, QDate(2026, 12, 19)), "Arrivée de Amani Kasongo à 08:05.");
    const Lignes l = presences();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1]["statut_arrivee"], "non_defini");
    EXPECT_EQ(l[1]["jour_semaine"], "Samedi");
}

TEST_F(Presences, DeuxTravailleursDeLaMemeMillisecondeOntDeuxLignes)
{
    const PosteDePointage p{"M1", "S1", false};
    const QVariantMap autre{{"iu", "260000000002"}, {"nom", "Bisimwa"}, {"telephone", "0990"}};
    attendre(enregistrerOffline(p, amani, "arrivee", vendredi, "08:00"));
    // Recorded straight after the first with the same date and time, so the row key cannot rest on
    // the clock alone.
    attendre(enregistrerOffline(p, autre, "arrivee", vendredi, "08:00"));
    EXPECT_EQ(presences().size(), 2);
}

// The server's presences are written as sent: a row known here takes the server's status, a new
// one is added, and neither goes back up over another device's change.
TEST_F(Presences, LesPresencesImporteesRestentEnvoyees)
{
    pointer("arrivee", "08:00");
    bdd().execute("UPDATE presences_travailleur SET etat = 'ok'");
    QJsonObject connue = QJsonObject::fromVariantMap(presences().first());
    // The id belongs to the local table; the server's copy is matched by its iu.
    connue.remove("id");
    connue.insert("status", "1");
    // Sent as "no" so that the final "ok" can only come from the import; the new row, copied from
    // this one, carries it too.
    connue.insert("etat", "no");
    QJsonObject nouvelle = connue;
    nouvelle.insert("iu", "PTZ-AUTRE");
    nouvelle.insert("status", "0");
    demo::stockerLignes(serveur(), "presences_travailleur", "M1", {connue, nouvelle});
    const ImportPresences n = attendre(importerPresences("M1", "S1", "2026-12-01", "2026-12-31"));
    // The known iu is updated and takes status "1" from the server, while the unknown one is
    // inserted: one of each.
    EXPECT_EQ(n.majs, 1);
    EXPECT_EQ(n.ajouts, 1);
    const Lignes l = bdd().rawQuery("SELECT iu, status, etat FROM presences_travailleur ORDER BY id");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0]["status"], "1");
    for (const auto& p : l) EXPECT_EQ(p["etat"], "ok") << p["iu"].toString().toStdString();
}
