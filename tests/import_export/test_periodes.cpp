// The import and export period dialogs: their opening period, the export's note and moment.
#include "outils_import.h"
#include "plateforme/horloge.h"
#include "synchronisation/choix_date.h"
#include <QDialog>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Drives the import and export period dialogs as a user would: the helper starts the dialog's
// coroutine, waits for its window, clicks the named button and hands back what the coroutine gave.
// The clock is fixed before a dialog opens, because the opening period is derived from it.
class Periodes : public ImportTest {
protected:
    template <typename T>
    std::optional<T> repondre(QCoro::Task<std::optional<T>>&& tache, const QString& dialogueNom, const QString& bouton, QStringList* textes = nullptr)
    {
        std::optional<T> r;
        bool fini = false;
        // The lambda captures nothing and takes the task and both references as parameters:
        // parameters live in the coroutine's frame, while the captures of a temporary lambda would
        // be gone after its first suspension.
        executerEnBoucle([](QCoro::Task<std::optional<T>> t, std::optional<T>& r, bool& fini) -> QCoro::Task<> {
            r = co_await t;
            fini = true;
        }(std::move(tache), r, fini), [](std::exception_ptr) {});
        QDialog* d = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(dialogueNom)) != nullptr; }));
        if (!d) return std::nullopt;
        // The button texts are read before the click, while the dialog is still open.
        if (textes)
            for (auto* b : d->findChildren<QPushButton*>()) *textes << b->text();
        cliquer(d, bouton);
        EXPECT_TRUE(attendreQue([&] { return fini; }));
        return r;
    }
};
}

TEST_F(Periodes, TheImportDialogOpensOnTheWholeCurrentMonth)
{
    struct Cas {
        QDate jour, fin;
    };
    // A month of 31 days, a leap February and the last day of a year: 10 February 2028 must give 1
    // to 29 February.
    for (const auto& c : {Cas{QDate(2026, 3, 15), QDate(2026, 3, 31)}, Cas{QDate(2028, 2, 10), QDate(2028, 2, 29)}, Cas{QDate(2026, 12, 31), QDate(2026, 12, 31)}}) {
        SCOPED_TRACE(c.jour.toString(Qt::ISODate).toStdString());
        Horloge::fixer(QDateTime(c.jour, QTime(14, 5)));
        QStringList textes;
        const auto p = repondre(choisirPeriodeImport(nullptr), "ImportDateRangePicker", "importerPeriode", &textes);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->first, QDate(c.jour.year(), c.jour.month(), 1));
        EXPECT_EQ(p->second, c.fin);
        EXPECT_TRUE(textes.contains("Date de fin : " + c.fin.toString("dd/MM/yyyy")));
    }
}

TEST_F(Periodes, TheExportDialogEndsAtTheMomentItOpenedAndCancelGivesNothing)
{
    // The seconds matter: the period must end at 14:05:33 exactly, while it starts at midnight on
    // the 1st.
    const QDateTime maintenant(QDate(2026, 3, 15), QTime(14, 5, 33));
    Horloge::fixer(maintenant);
    QStringList textes;
    const auto p = repondre(choisirPeriodeExport(nullptr), "ExportDateRangePicker", "exporterPeriode", &textes);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->first, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(p->second, maintenant);
    EXPECT_TRUE(textes.contains("Exporter"));
    EXPECT_FALSE(repondre(choisirPeriodeExport(nullptr), "ExportDateRangePicker", "annulerPeriode").has_value());
}
