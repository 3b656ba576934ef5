/*
 * Asks for a date in a small calendar dialog and hands the answer back through a coroutine. The
 * dialog is opened without a nested event loop: the coroutine suspends until the dialog finishes,
 * then reads the calendar and schedules the dialog's deletion.
 */
#include "components/choix_date.h"
#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

QCoro::Task<std::optional<QDate>> choisirDate(QWidget* ecran, QDate initiale, QDate premiere, QDate derniere)
{
    // The dialog belongs to the screen, which may be destroyed during the wait; the guarded
    // pointer then becomes null instead of dangling.
    QPointer<QDialog> d = new QDialog(ecran);
    d->setObjectName(QStringLiteral("DialogueDate"));
    d->setWindowTitle(QStringLiteral("Choisir une date"));
    auto* l = new QVBoxLayout(d);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setAccessibleName(QStringLiteral("Calendrier"));
    cal->setLocale(QLocale(QLocale::French));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setGridVisible(true);
    cal->setDateRange(premiere, derniere);
    cal->setSelectedDate(initiale);
    l->addWidget(cal);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annuler"));
    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    boutons->addWidget(annuler);
    boutons->addWidget(ok);
    l->addLayout(boutons);
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    // Activating a day, by double click or Enter, accepts at once without the OK button.
    QObject::connect(cal, &QCalendarWidget::activated, d, &QDialog::accept);
    d->setWindowModality(Qt::WindowModal);
    d->open();
    const int r = co_await qCoro(d.data(), &QDialog::finished);
    std::optional<QDate> choix;
    // Tested before anything is read, as the calendar dies with the dialog. Without a dialog, or
    // after a refusal, the result stays empty.
    if (d) {
        if (r == QDialog::Accepted) choix = cal->selectedDate();
        d->deleteLater();
    }
    co_return choix;
}
}
