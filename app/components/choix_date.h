#pragma once
#include <QDate>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {
// A calendar in French in a modal dialog ("DialogueDate"): the date picked, or nothing when the
// user cancels or the screen goes away.
QCoro::Task<std::optional<QDate>> choisirDate(QWidget* ecran, QDate initiale, QDate premiere, QDate derniere);
}
