/*
 * Prepares a test of the stock on a fixed day, 2026-12-15, with a signed-in profile in local mode
 * and an open local database. Each row writer starts from a complete default row, lets the
 * caller's `autres` map replace or add columns, then inserts it directly. A test that needs the
 * server calls enLigne() and fills the demo store through produitServeur(). The remaining helpers
 * turn an outcome, such as an error, a stock or a PDF, into a plain value to compare.
 */
#pragma once
// A signed-in branch (merchant M1, branch S1) with products, movements and sales written
// straight into the local tables, or into the demo server's store for the online mode.
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <functional>

namespace zolt::test {

class AvecInventaire : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        db = &ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nom", "Kasa Mbuyi");
        p.setString("nomsuccursale", "Principale");
        p.setString("entreprise", "Boutique Kasa");
        p.setString("role", "Admin");
        p.setString("internet_only", "non");
    }
    void TearDown() override
    {
        // Released so that the fixed date does not carry over into the next test of the same
        // process.
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    void enLigne() { prefs().setString("internet_only", "oui"); }

    qint64 produit(const QString& nom, const QString& barcode, double qte, const QVariantMap& autres = {})
    {
        QVariantMap l = {{"produit", nom}, {"barcode", barcode}, {"pa", 2.0}, {"pv", 3.0}, {"qte", qte}, {"idm", "M1"},
                         {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}, {"etat", "ok"}};
        // insert() replaces the value of an existing key, so the caller wins over the defaults:
        // {{"qte", 0}} overrides the argument, and an unknown key becomes one more column.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) l.insert(it.key(), it.value());
        return bdd().insert("produits", l);
    }
    void mouvement(const QString& barcode, const QString& operation, double qte, const QVariantMap& autres = {})
    {
        // The counter is shared with vente(), so keys differ within a test: a movement then a sale
        // give MVT-1 and V-2. Only the movement's row is written here; the product's qte is not
        // touched by this helper.
        QVariantMap l = {{"barcode", barcode}, {"operation", operation}, {"qte", qte}, {"status", "0"}, {"idm", "M1"},
                         {"id_suc", "S1"}, {"date_operation", "2026-12-01"}, {"etat", "no"},
                         {"iu", QString("MVT-%1").arg(++_n)}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) l.insert(it.key(), it.value());
        bdd().insert("entre_sorties", l);
    }
    void vente(const QString& barcode, double qte, const QVariantMap& autres = {})
    {
        QVariantMap l = {{"barcode", barcode}, {"qte", qte}, {"nature", "Produit"}, {"status", "0"}, {"idm", "M1"},
                         {"id_suc", "S1"}, {"iu", QString("V-%1").arg(++_n)}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) l.insert(it.key(), it.value());
        bdd().insert("ventes", l);
    }
    // A product of the server's store.
    void produitServeur(const QString& nom, const QString& barcode, double qte, const QVariantMap& autres = {})
    {
        // report and qte start equal; overriding qte alone through `autres` leaves report at the
        // argument's value.
        QVariantMap l = {{"produit", nom}, {"barcode", barcode}, {"pa", 2.0}, {"pv", 3.0}, {"report", qte}, {"qte", qte},
                         {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) l.insert(it.key(), it.value());
        QStringList cols, marques;
        QVariantList args;
        // One pass fills the three lists, which keeps each value under its column. The names go
        // into the SQL text itself, so the keys of `autres` must be real columns of srv_produits.
        for (auto it = l.cbegin(); it != l.cend(); ++it) {
            cols << it.key();
            marques << "?";
            args << it.value();
        }
        demo::stock::base(serveur()).execute(QString("INSERT INTO srv_produits (%1) VALUES (%2)").arg(cols.join(','), marques.join(',')), args);
    }
    // The text of the error a call ends with, empty when it succeeds.
    static QString erreurDe(QCoro::Task<QVariantMap>&& t)
    {
        try {
            attendre(std::move(t));
        } catch (const std::exception& e) {
            // Only standard exceptions become text; anything else passes through and fails the
            // test.
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    double stockLocal(const QString& barcode)
    {
        // Takes the first row with that barcode, whatever its merchant or branch. With no row,
        // value(0) is an empty map and the result is 0, the same as an exhausted stock.
        return bdd().rawQuery("SELECT qte FROM produits WHERE barcode = ?", {barcode}).value(0).value("qte").toDouble();
    }

    // The text of a PDF through pdftotext (layout kept), and its first page's size in points.
    static QString textePdf(const QByteArray& pdf)
    {
        QTemporaryFile f;
        f.open();
        f.write(pdf);
        // Flushed because another process reads the file by its name; the file object must also
        // outlive that process, as its destructor deletes the file.
        f.flush();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), QStringList{"-layout", f.fileName(), "-"});
        // Waits without a time limit. If pdftotext cannot start, the result is an empty text.
        p.waitForFinished(-1);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static QString taillePage(const QByteArray& pdf)
    {
        QTemporaryFile f;
        f.open();
        f.write(pdf);
        f.flush();
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), QStringList{f.fileName()});
        p.waitForFinished(-1);
        // The label is 10 characters long, so "Page size:  595 x 842 pts" gives "595 x 842 pts".
        for (const auto& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
            if (l.startsWith("Page size:")) return l.mid(10).trimmed();
        return {};
    }
    // A picture of the widget at that size, for a look at its layout (when ZOLT_PHOTOS is set).
    static void photo(QWidget* w, const QString& nom)
    {
        const QString dossier = qEnvironmentVariable("ZOLT_PHOTOS");
        if (dossier.isEmpty()) return;
        // The folder must already exist: save() does not create it, and its result is ignored.
        w->grab().save(dossier + "/" + nom + ".png");
    }

    // Set by SetUp() to the database ouvrirBase() returns by reference; the fixture does not
    // delete it.
    SqliteDb* db = nullptr;
    int _n = 0;
};
}
