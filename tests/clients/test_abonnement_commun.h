/*
 * Prepares a merchant with known preferences and a stopped clock, so that dates, invoice numbers
 * and file names can be compared as exact texts. Its helpers write customers and formulas straight
 * into the database, answer the date picker and run command-line tools on the PDFs produced. A
 * test class derives from it and must call its SetUp and TearDown if it overrides them.
 */
#pragma once
// Shared by the subscription tests: a signed-in merchant with a fixed clock, a subscribed
// customer's row, formulas, service lines, and the date picker driven as a user does.
#include "marchand_de_test.h"
#include "navigateur_de_test.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include <QCalendarWidget>
#include <QDialog>
#include <QImage>
#include <QProcess>
#include <QPushButton>

namespace zolt::test {

class AvecAbonnes : public AvecMarchand {
protected:
    void SetUp() override
    {
        AvecMarchand::SetUp();
        // Tests rely on this exact time: it gives the invoice number FS20250303090507 and the file
        // name fiche_prestation_250303_090507.pdf.
        Horloge::fixer(QDateTime(QDate(2025, 3, 3), QTime(9, 5, 7)));
        prefs().setString("nom", "Kasa Mbuyi");
        prefs().setString("id", "7");
        prefs().setString("devise", "USD");
        serveur().garderRequetes(50);
    }
    void TearDown() override
    {
        // Open dialogs go first and the clock is released before the base class ends, so neither
        // carries over into the next test.
        supprimerDialoguesOuverts();
        Horloge::liberer();
        AvecMarchand::TearDown();
    }

    // A customer's row as the customers screen writes it; `autres` overrides or adds columns.
    void client(const QString& nom, const QString& iu, const QVariantMap& autres = {})
    {
        QVariantMap l = {{"client", nom}, {"tel", "0811111111"}, {"idm", idm}, {"id_suc", idsuc}, {"iu", iu}, {"status", "0"}, {"etat", "ok"}};
        // insert replaces the value of a key already present, so a test can override a default
        // such as tel as well as add a column.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) l.insert(it.key(), it.value());
        bdd().insert("clients", l);
    }
    // The currency is a QVariant so that a formula without one can be written.
    qint64 formule(const QString& description, double prix, const QString& frequence, const QVariant& devise, const QString& iu,
                   const QString& status = "0")
    {
        return bdd().insert("formules", {{"description", description}, {"prix", prix}, {"frequence", frequence}, {"devise", devise},
                                         {"idm", idm}, {"id_suc", idsuc}, {"iu", iu}, {"status", status}});
    }
    // value(0) gives an empty map when no row has this key, so a missing customer reads as empty
    // columns.
    QVariantMap ligneClient(const QString& iu) { return bdd().rawQuery("SELECT * FROM clients WHERE iu = ?", {iu}).value(0); }

    // Answers the open date picker with that day.
    static bool repondreDate(const QDate& jour)
    {
        QDialog* d = nullptr;
        // False means that the picker never appeared; callers assert on the result before they
        // read the chosen date.
        if (!attendreQue([&] { return (d = dialogue<QDialog>("choixDate")) != nullptr; })) return false;
        d->findChild<QCalendarWidget*>("calendrier")->setSelectedDate(jour);
        d->findChild<QPushButton*>("validerDate")->click();
        return true;
    }

    static void photo(QWidget* w, const QString& nom)
    {
        // Pictures are written only when this variable names a folder; otherwise the call does
        // nothing.
        const QString dossier = qEnvironmentVariable("ZOLT_PHOTOS");
        if (!dossier.isEmpty()) w->grab().save(dossier + "/" + nom + ".png");
    }

    static QString sortieOutil(const QString& outil, const QStringList& args)
    {
        QProcess p;
        p.start(outil, args);
        // Waits with no time limit. Only standard output is returned, so a tool that cannot start
        // gives an empty text.
        p.waitForFinished(-1);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};
}
