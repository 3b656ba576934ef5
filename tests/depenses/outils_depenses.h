/*
 * Prepares a signed-in merchant's branch over a local database and a test server, and gives the
 * expense tests their helpers. SetUp opens the database, writes the session preferences and
 * freezes the clock, so a test can insert rows first and then open a screen that reads them. The
 * window is kept in f, which the screen helper fills and TearDown empties before the base fixture
 * is torn down. Rows inserted with the default arguments carry the same merchant and branch codes
 * as the preferences, M1 and S1.
 */
#pragma once
// A merchant's branch signed in on this device, with the expenses screens one click away.
#include "components/navigateur.h"
#include "depenses/depenses.h"
#include "depenses/formulaire_depense.h"
#include "depenses/retrait_bureau.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include <QJsonObject>
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QListView>

namespace zolt::test {

class AvecDepenses : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nomsuccursale", "Gombe");
        p.setString("nom", "Kasa");
        p.setString("email", "kasa@boutique.cd");
        p.setString("role", "Admin");
        p.setString("internet_only", "non");
        p.setString("secteur", "VENTE EN GROS ET DETAIL");
        // With the clock fixed in March 2026, results that depend on today's date stay the same
        // whenever the tests run, such as the budget's period of 01/01/2026 to 31/12/2026.
        Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(10, 15, 30)));
        serveur().garderRequetes(50);
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        // As a member, f would otherwise live until the fixture's destructor, which runs after the
        // base TearDown.
        f.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }

    // The category is "Loyer" whatever the motif. A test that needs another category, or none,
    // inserts its row directly.
    qint64 depense(const QString& iu, const QString& jour, const QString& motif, double montant, const QString& devise = "FC",
                   const QString& suc = "S1", const QString& statut = "0", const QString& idm = "M1")
    {
        return bdd().insert("depenses", {{"iu", iu}, {"date_operation", jour}, {"motif", motif}, {"categorie", "Loyer"}, {"montant", montant},
                                         {"devise", devise}, {"id_suc", suc}, {"idm", idm}, {"status", statut}, {"beneficiaire", "Bailleur"},
                                         {"type_depense", "Charge"}, {"mode_paiement", "Cash"}, {"user", "Kasa"}});
    }

    // Each call replaces f and so destroys the previous window; don't use a screen from an earlier
    // call afterwards. If loading never ends the test is marked failed, but the screen is still
    // returned.
    template <typename T>
    T* ouvrir(int largeur = 1366, int hauteur = 800)
    {
        f = std::make_unique<Fenetre>(largeur, hauteur);
        auto* e = new T;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }

    static QStringList motifs(const QList<QVariantMap>& lignes)
    {
        QStringList r;
        for (const auto& l : lignes) r << l.value("motif").toString();
        return r;
    }

    // The texts of the cards shown (not hidden by the search).
    static QStringList motifsAffiches(QWidget* ecran)
    {
        auto* v = trouver<QListView>(ecran, "listeDepenses");
        QStringList r;
        // The search hides rows in the view and leaves them in the model, so counting the model's
        // rows alone would include those filtered out.
        for (int i = 0; i < v->model()->rowCount(); ++i)
            if (!v->isRowHidden(i)) r << v->model()->index(i, 0).data().toString();
        return r;
    }

    // If several rows share the motif the last one ends up current; if none matches, the current
    // row is unchanged.
    void choisirLigne(QWidget* ecran, const QString& motif)
    {
        auto* v = trouver<QListView>(ecran, "listeDepenses");
        for (int i = 0; i < v->model()->rowCount(); ++i)
            if (v->model()->index(i, 0).data().toString() == motif) v->setCurrentIndex(v->model()->index(i, 0));
    }

    // Meant for a query that selects one column. With no row, value(0) yields defaults instead of
    // failing, and the result is an empty string.
    QString colonne(const QString& sql) { return bdd().rawQuery(sql).value(0).values().value(0).toString(); }

    std::unique_ptr<Fenetre> f;
};
}
