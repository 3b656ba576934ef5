/*
 * Asks for a day or a period through window-modal dialogs written as coroutines, so the caller
 * waits for the answer without a nested event loop. The import and export entry points each fill a
 * FormePeriode and hand it to choisirPeriode, which builds the dialog and opens choisirDate above
 * it when a date button is clicked. The two ends of the period live in shared values that the
 * buttons' handlers change and the final result reads. Cancelling gives an empty optional at each
 * level.
 */
#include "synchronisation/choix_date.h"
#include "components/icone.h"
#include "plateforme/horloge.h"
#include <QCalendarWidget>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
// Runs the dialog modally and gives whether it was accepted; the dialog is deleted afterwards.
QCoro::Task<bool> executerDialogue(QDialog* d)
{
    d->setWindowModality(Qt::WindowModal);
    d->open();
    const int r = co_await qCoro(d, &QDialog::finished);
    // Deletion is deferred to the event loop because choisirDate still reads its calendar just
    // after this coroutine returns; an immediate delete would lose the chosen day.
    d->deleteLater();
    co_return r == QDialog::Accepted;
}
}

// The arguments are taken by value: the coroutine stays suspended while the dialog is open, and
// references to the caller's temporaries could dangle by then.
QCoro::Task<std::optional<QDate>> choisirDate(QWidget* parent, QString aide, QDate initiale, QDate minimum, QDate maximum)
{
    auto* d = new QDialog(parent);
    d->setObjectName(QStringLiteral("choixDate"));
    d->setWindowTitle(aide);
    auto* l = new QVBoxLayout(d);
    auto* texte = new QLabel(aide, d);
    texte->setObjectName(QStringLiteral("aideDate"));
    l->addWidget(texte);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setAccessibleName(aide);
    cal->setLocale(QLocale(QLocale::French));
    // The bounds come before the selection, so that the initial day is set against the requested
    // range and not the calendar's default one.
    cal->setMinimumDate(minimum);
    cal->setMaximumDate(maximum);
    cal->setSelectedDate(initiale);
    l->addWidget(cal);
    auto* boutons = new QDialogButtonBox(d);
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("annulerDate"));
    auto* ok = boutons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("validerDate"));
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    QPointer<QCalendarWidget> garde(cal);
    const bool accepte = co_await executerDialogue(d);
    // The calendar may have been destroyed along with its parent during the wait; that counts as a
    // cancel.
    if (!accepte || !garde) co_return std::nullopt;
    co_return garde->selectedDate();
}

namespace {
// What sets the import and export period dialogs apart.
struct FormePeriode {
    QString nom;
    QString titre;
    QString icone;   // before the title, when given
    // Small grey text under the title; no label is made when it is empty.
    QString note;
    QString action;
    QString nomAction;
    // End proposed when the dialog opens, time of day included; it is returned unchanged if the
    // user touches neither date.
    QDateTime fin;
};

// The start proposed is the first of the current month at 00:00, the end is the one in forme.
// Opened on 17 March, the import proposes 1 to 31 March, and the export 1 March up to the present
// moment.
QCoro::Task<std::optional<QPair<QDateTime, QDateTime>>> choisirPeriode(QWidget* parent, FormePeriode forme)
{
    const QDate jour = Horloge::maintenant().date();
    auto* d = new QDialog(parent);
    d->setObjectName(forme.nom);
    d->setWindowTitle(forme.titre);
    // Shared ownership lets the click handlers and the coroutines they launch keep the values
    // alive even if the dialog goes away first.
    auto debut = std::make_shared<QDateTime>(QDate(jour.year(), jour.month(), 1), QTime(0, 0));
    auto fin = std::make_shared<QDateTime>(forme.fin);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(forme.titre, d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    l->addWidget(forme.icone.isEmpty() ? static_cast<QWidget*>(titre) : ligneIcone(forme.icone, 20, titre));
    if (!forme.note.isEmpty()) {
        auto* note = new QLabel(forme.note, d);
        note->setObjectName(QStringLiteral("notePeriode"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
        l->addWidget(note);
    }
    // Captures by reference, which holds because it is called just below, before the first
    // suspension. The handlers that outlive this stretch of code capture by copy.
    auto ligne = [&](const QString& nom, const QString& libelle) {
        auto* b = new QPushButton(d);
        b->setObjectName(nom);
        b->setAccessibleName(libelle);
        b->setStyleSheet(QStringLiteral("text-align:left;padding:8px;"));
        poserIcone(b, QStringLiteral("calendar_today"));
        l->addWidget(b);
        return b;
    };
    auto* bDebut = ligne(QStringLiteral("dateDebut"), QStringLiteral("Date de début"));
    auto* bFin = ligne(QStringLiteral("dateFin"), QStringLiteral("Date de fin"));
    auto afficher = [=] {
        bDebut->setText(QStringLiteral("Date de début : ") + debut->date().toString(QStringLiteral("dd/MM/yyyy")));
        bFin->setText(QStringLiteral("Date de fin : ") + fin->date().toString(QStringLiteral("dd/MM/yyyy")));
    };
    afficher();
    QObject::connect(bDebut, &QPushButton::clicked, d, [=] {
        // The inner lambda captures nothing and receives all it needs as parameters. Parameters
        // are copied into the coroutine's frame, whereas captures would die with the temporary
        // lambda at the first suspension.
        [](QDialog* d, std::shared_ptr<QDateTime> debut, std::shared_ptr<QDateTime> fin, std::function<void()> afficher) -> QCoro::Task<> {
            QPointer<QDialog> g(d);
            const QString aide = QStringLiteral("Date de début");
            const QDate initiale = debut->date();
            const QDate premier(2019, 1, 1);
            const QDate dernier(2100, 1, 1);
            const auto c = co_await choisirDate(d, aide, initiale, premier, dernier);
            // The period dialog may be gone once the calendar closes, and its buttons with it, so
            // nothing is touched in that case or after a cancel.
            if (!g || !c) co_return;
            *debut = QDateTime(*c, QTime(0, 0));
            // Keeps the end from preceding the start. With an end on 10 March, choosing 15 March
            // as start moves the end to 15 March at 00:00; an end later on the start day itself
            // keeps its time.
            if (*fin < *debut) *fin = *debut;
            afficher();
        }(d, debut, fin, afficher);
    });
    QObject::connect(bFin, &QPushButton::clicked, d, [=] {
        [](QDialog* d, std::shared_ptr<QDateTime> debut, std::shared_ptr<QDateTime> fin, std::function<void()> afficher) -> QCoro::Task<> {
            QPointer<QDialog> g(d);
            const QString aide = QStringLiteral("Date de fin");
            const QDate initiale = fin->date();
            // The current start is the earliest day offered, so this side needs no correction
            // afterwards; choosing that same day is allowed.
            const QDate premier = debut->date();
            const QDate dernier(2100, 1, 1);
            const auto c = co_await choisirDate(d, aide, initiale, premier, dernier);
            if (!g || !c) co_return;
            *fin = QDateTime(*c, QTime(0, 0));
            afficher();
        }(d, debut, fin, afficher);
    });
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("annulerPeriode"));
    QPushButton* action = boutons->addButton(forme.action, QDialogButtonBox::AcceptRole);
    action->setObjectName(forme.nomAction);
    if (!forme.icone.isEmpty()) poserIcone(action, forme.icone);
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    l->addWidget(boutons);
    const bool accepte = co_await executerDialogue(d);
    if (!accepte) co_return std::nullopt;
    // The dialog is already due for deletion here, but the values are held by the shared pointers
    // and not by its widgets.
    co_return qMakePair(*debut, *fin);
}
}

// Uses the common dialog without icon or note and drops the times from its result. The proposed
// end is the last day of the current month, taken from daysInMonth, so February gives 28 or 29.
QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriodeImport(QWidget* parent)
{
    const QDate jour = Horloge::maintenant().date();
    FormePeriode forme{QStringLiteral("ImportDateRangePicker"), QStringLiteral("Sélectionner la période"), {}, {}, QStringLiteral("Importer"),
                       QStringLiteral("importerPeriode"), QDateTime(QDate(jour.year(), jour.month(), jour.daysInMonth()), QTime(0, 0))};
    const auto p = co_await choisirPeriode(parent, forme);
    if (!p) co_return std::nullopt;
    co_return qMakePair(p->first.date(), p->second.date());
}

// Passes the current moment as the end, so that an untouched period runs up to now, and keeps the
// times in the result.
QCoro::Task<std::optional<QPair<QDateTime, QDateTime>>> choisirPeriodeExport(QWidget* parent)
{
    FormePeriode forme{QStringLiteral("ExportDateRangePicker"), QStringLiteral("Exporter les données"), QStringLiteral("upload"),
                       QStringLiteral("Les tables avec date (ventes, entrées, dépenses...) seront filtrées par période. Les tables de référence "
                                      "(produits, clients...) seront exportées en totalité."),
                       QStringLiteral("Exporter"), QStringLiteral("exporterPeriode"), Horloge::maintenant()};
    const auto p = co_await choisirPeriode(parent, forme);
    co_return p;
}
}
