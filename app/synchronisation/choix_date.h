#pragma once
#include <QDate>
#include <QDateTime>
#include <QPair>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// A modal calendar with a help line; the chosen day, or nothing when cancelled.
QCoro::Task<std::optional<QDate>> choisirDate(QWidget* parent, QString aide, QDate initiale, QDate minimum, QDate maximum);

// "Sélectionner la période": a start and an end day (the end never before the start), or
// nothing when cancelled.
QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriodeImport(QWidget* parent);

// "Exporter les données": a start day (at 00:00) and an end, the current moment until a day is
// picked; nothing when cancelled.
QCoro::Task<std::optional<QPair<QDateTime, QDateTime>>> choisirPeriodeExport(QWidget* parent);
}
