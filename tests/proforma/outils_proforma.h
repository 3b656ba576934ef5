#pragma once
// A signed-in user of a branch, products on the device and on the server with the same
// identifiers, and helpers to drive the pro-forma screens.
#include "components/navigateur.h"
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include <QJsonObject>
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include <QProcess>

namespace zolt::test {

class ProformaTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        Horloge::fixer(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 3)));
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("id", "7");
        p.setString("nom", "Kasa Mbuyi");
        p.setString("email", "kasa@boutique.cd");
        p.setString("nomsuccursale", "Boutique Kasa");
        p.setString("entreprise", "Boutique Kasa");
        p.setString("info", "Vente de matériel");
        p.setString("adresse", "12 avenue du Commerce");
        p.setString("telephone", "0812345678");
        p.setString("internet_only", "non");
    }
    void TearDown() override
    {
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    void enLigne(bool oui) { prefs().setString("internet_only", oui ? "oui" : "non"); }

    // The same product on the device and on the server, under the same identifier.
    qint64 produit(const QString& nom, double pa, double pv, double tva, const QString& nature = {}, const QString& suc = "S1")
    {
        const QVariantMap l = {{"produit", nom}, {"barcode", "BC" + nom}, {"pa", pa}, {"pv", pv}, {"tva", tva}, {"qte", 50.0}, {"idm", "M1"},
                               {"id_suc", suc}, {"status", "0"}, {"nature", nature}, {"etat", "ok"}, {"id_categorie", "3"}};
        const qint64 id = bdd().insert("produits", l);
        demo::stock::base(serveur()).execute(
            "INSERT INTO srv_produits (id, produit, pa, pv, tva, qte, idm, id_suc, barcode, nature, status, id_categorie) "
            "VALUES (?, ?, ?, ?, ?, 50, 'M1', ?, ?, ?, '0', '3')",
            {id, nom, pa, pv, tva, suc, "BC" + nom, nature});
        return id;
    }
    // A line of the table as another writer left it.
    qint64 ligne(const QVariantMap& valeurs)
    {
        QVariantMap l = {{"produit", "Riz"}, {"id_produit", "1"}, {"qte", 1.0}, {"pv", 10.0}, {"pa", 6.0}, {"tot_pv", 10.0}, {"status", "0"},
                         {"facture", "F1"},  {"client", "Mukendi"}, {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", "2026-12-14"},
                         {"iu", QString("T%1").arg(++_lignes)}, {"etat", "ok"}};
        l.insert(valeurs);
        return bdd().insert("proforma", l);
    }
    int _lignes = 0;
    // The server holds the device's lines as the background upload sent them.
    void serveurConnaitLesLignes()
    {
        QList<QJsonObject> rangs;
        for (const auto& r : bdd().rawQuery("SELECT * FROM proforma")) rangs << QJsonObject::fromVariantMap(r);
        demo::stockerLignes(serveur(), "proforma", "M1", rangs);
    }

    static void photo(QWidget* w, const QString& nom)
    {
        const QString dossier = qEnvironmentVariable("ZOLT_PHOTOS");
        if (dossier.isEmpty()) return;
        // Laid out as the user sees it: the views lay their items out on the next turns.
        patienter(150);
        w->window()->grab().save(dossier + "/" + nom + ".png");
        // And on a narrow window.
        QWidget* fenetre = w->window();
        const QSize avant = fenetre->size();
        fenetre->resize(420, 800);
        for (auto* n : fenetre->findChildren<Navigateur*>()) n->setGeometry(0, 0, 420, 800);
        patienter(150);
        fenetre->grab().save(dossier + "/" + nom + "_etroit.png");
        fenetre->resize(avant);
        for (auto* n : fenetre->findChildren<Navigateur*>()) n->setGeometry(QRect(QPoint(), avant));
        patienter(50);
    }
};
}
