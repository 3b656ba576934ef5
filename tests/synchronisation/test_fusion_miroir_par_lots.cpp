// A large download merged while the device works online only (5,000 sale lines of the week, in
// a hundred batches of fifty lines whatever the machine): the merge commits in short batches on the window's
// thread, so a writer of another process that asks for the lock every few milliseconds gets it
// between two batches and never waits long beside the merge's length, the window turns meanwhile
// (a call queued to it during the merge runs, and writes, before the merge ends), every line lands
// once, the totals the database keeps equal their rows, and the same download merged again doubles
// nothing.
#include "outils_sync.h"
#include "plateforme/horloge.h"
#include "services/ecriture_par_lots.h"
#include "services/mirror_service.h"
#include "sonde_verrou.h"
#include <QJsonObject>
#include <QMetaObject>
#include <QTimer>

using namespace zolt;
using namespace zolt::test;

namespace {

class FusionMiroirParLots : public SyncTest {
protected:
    static constexpr int lignesRecues = 5000;
    static constexpr int produitsSuivis = 50;

    // The server holds the day's sale lines of another device, some of products whose stock this
    // device follows.
    void venduAilleurs()
    {
        demo::stockerLignes(serveur(), "ventes", "M1",
                            ventesDUnAutreAppareil(lignesRecues, Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))));
    }
    // Products of this branch whose stock the database keeps from their journal: an entry of 1,000 each.
    void produitsSuivisIci() { produitsAvecJournal(bdd().db(), produitsSuivis, 1, 1000); }
    // One whole copy of the server's data, now, as the online mode makes it.
    void copier()
    {
        prefs().setString("internet_only", "oui");
        prefs().remove("mirror_last_ms");
        attendre(MirrorService::instance().importSilencieux());
        prefs().setString("internet_only", "non");
    }
    int recues() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE idm = 'M1' AND iu LIKE 'VR%'")).toInt(); }
};

TEST_F(FusionMiroirParLots, CinqMilleLignesRecuesLaissentLeVerrouAuxAutresEtLaFenetreTourne)
{
    venduAilleurs();
    produitsSuivisIci();
    bdd().db().exec(QStringLiteral("CREATE TABLE essai_fenetre (id INTEGER PRIMARY KEY, vues INTEGER)"));

    // The window during the merge: a timer that sees it half-way queues a call to the window, which
    // writes what it sees when it runs.
    int vuesAuTic = -1, vuesALAppel = -1;
    bool appelFait = false;
    QTimer guet;
    guet.setInterval(1);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        if (vuesAuTic >= 0) return;
        const int n = recues();
        if (n == 0 || n == lignesRecues) return;
        vuesAuTic = n;
        QMetaObject::invokeMethod(
            &guet,
            [&] {
                vuesALAppel = recues();
                bdd().insert("essai_fenetre", {{"vues", vuesALAppel}});
                appelFait = true;
            },
            Qt::QueuedConnection);
    });

    // A unit is a group of fifty lines with the stock of the products they touched.
    EcritureParLots::fixerUnitesParLot(1);
    const SondeVerrou::Bilan s = SondeVerrou::pendant(DatabaseService::instance().chemin(), [&] {
        guet.start();
        copier();
        guet.stop();
    });
    EXPECT_EQ(s.ecart(20), "") << s.resume();

    EXPECT_GT(vuesAuTic, 0) << "la fenêtre n'a pas tourné pendant la fusion";
    EXPECT_TRUE(appelFait);
    EXPECT_GT(vuesALAppel, 0);
    EXPECT_LT(vuesALAppel, lignesRecues) << "l'appel mis en file a attendu la fin de la fusion";
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM essai_fenetre WHERE vues < ?"), {lignesRecues}).toInt(), 1);

    // Every line once, as received, not to be sent back.
    EXPECT_EQ(recues(), lignesRecues);
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(DISTINCT iu) FROM ventes WHERE idm = 'M1' AND iu LIKE 'VR%'")).toInt(), lignesRecues);
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE iu LIKE 'VR%' AND etat <> 'ok'")).toInt(), 0);
    // The kept totals are there to compare (takings per table, the followed products' stock) and equal their rows.
    EXPECT_GT(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM recettes_courses WHERE idm = 'M1'")).toInt(), 0);
    // A line in ten was sold on a table, at 2 USD.
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT TOTAL(montant) FROM recettes_courses WHERE idm = 'M1' AND id_suc = 'S1' AND devise = 'USD'")).toDouble(),
              2.0 * (lignesRecues / 10));
    EXPECT_EQ(ecartsDesTotaux(), QString());

    // The same download merged again (the next whole copy): nothing doubles, no total moves.
    const QString avant = bdd().db().scalaire(QStringLiteral("SELECT (SELECT COUNT(*) FROM ventes) || ':' || (SELECT TOTAL(qte) FROM produits) || ':' || "
                                                             "(SELECT TOTAL(montant) FROM recettes_courses)")).toString();
    copier();
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT (SELECT COUNT(*) FROM ventes) || ':' || (SELECT TOTAL(qte) FROM produits) || ':' || "
                                                 "(SELECT TOTAL(montant) FROM recettes_courses)")).toString(),
              avant);
    EXPECT_EQ(ecartsDesTotaux(), QString());
}
}
