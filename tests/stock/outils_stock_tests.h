#pragma once
// Helpers of the stock tests: a signed-in merchant (from the users tests), products and
// movements written straight into the local tables, and the server's copy of them.
#include "marchand_de_test.h"
#include "plateforme/horloge.h"
#include "scripts_stock.h"
#include "services/sqlite_db.h"
#include "ventes/caisse_service.h"
#include <QImage>
#include <QProcess>

namespace zolt::test {

class AvecStock : public AvecMarchand {
protected:
    void SetUp() override
    {
        AvecMarchand::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        prefs().setString("nom", "Kasa Mbuyi");
        prefs().setString("id", "7");
        prefs().setString("devise", "USD");
    }
    void TearDown() override
    {
        Horloge::liberer();
        AvecMarchand::TearDown();
    }

    qint64 produit(const QString& nom, const QString& barcode, double qte, const QVariant& nature = "Produit",
                   const QString& suc = {}, const QVariantMap& autres = {})
    {
        QVariantMap l = {{"produit", nom}, {"barcode", barcode}, {"pa", 2.0}, {"pv", 3.0}, {"qte", qte},
                         {"idm", idm}, {"id_suc", suc.isEmpty() ? idsuc : suc}, {"status", "0"}, {"nature", nature},
                         {"devise", "USD"}, {"etat", "ok"}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) l.insert(it.key(), it.value());
        return bdd().insert("produits", l);
    }
    qint64 mouvement(const QString& barcode, const QString& operation, double qte, const QVariantMap& autres = {})
    {
        QVariantMap l = {{"barcode", barcode}, {"operation", operation}, {"qte", qte}, {"status", "0"}, {"idm", idm},
                         {"id_suc", idsuc}, {"date_operation", "2026-12-15"}, {"etat", "no"}, {"pa", 2.0},
                         {"produit", "P " + barcode}, {"iu", QString("TEST-%1").arg(++_mouvements)}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) l.insert(it.key(), it.value());
        return bdd().insert("entre_sorties", l);
    }
    int _mouvements = 0;
    // A sale of `q` pieces of the product at the till, paid in cash, as the clerk makes it.
    void vendreALaCaisse(const QString& barcode, double q)
    {
        const auto p = CaisseService::produitParCode(barcode, idm, idsuc);
        ASSERT_TRUE(p.has_value());
        CaisseService::ajouterLocal(*p, q);
        encaisserLePanier();
    }
    // The till's open cart paid in cash: its lines become the sale.
    void encaisserLePanier()
    {
        VenteCaisse v;
        v.client = QStringLiteral("Client de passage");
        v.telephone = "0812345678";
        v.devise = "USD";
        v.totalTtc = CaisseService::totaux(CaisseService::lignesPanier(prefs().texte("id"), idm, idsuc), 0, false).ttc;
        v.montantRecu = QString::number(v.totalTtc);
        EXPECT_FALSE(CaisseService::validerLocal(v).isEmpty());
    }
    double qte(qint64 id) { return bdd().rawQuery("SELECT qte FROM produits WHERE id = ?", {id}).value(0).value("qte").toDouble(); }
    Lignes serveurMouvements()
    {
        return demo::stock::base(serveur()).query("SELECT * FROM srv_mouvements ORDER BY id");
    }

    // A screenshot of the widget, for a look at the layout.
    static void photo(QWidget* w, const QString& nom)
    {
        const QString dossier = qEnvironmentVariable("ZOLT_PHOTOS");
        if (dossier.isEmpty()) return;
        w->grab().save(dossier + "/" + nom + ".png");
    }

    // The text of a PDF file through pdftotext (layout kept).
    static QString textePdf(const QString& chemin)
    {
        QProcess p;
        p.start("pdftotext", {"-layout", chemin, "-"});
        p.waitForFinished(-1);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};
}
