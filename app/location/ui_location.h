#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QMessageBox;
class QPushButton;
class QWidget;

namespace zolt {

// The rental screens' small dialogs.
namespace ui_location {

// A question with "Annuler" and a confirming button; gives whether it was confirmed.
QCoro::Task<bool> confirmer(QWidget* parent, QString nom, QString titre, QString texte, QString nomAnnuler, QString texteOui, QString nomOui);

// A picker (calendar, time field) in a small dialog with "OK" and "Annuler": the value read from
// it when confirmed, nothing when cancelled.
QCoro::Task<std::optional<QString>> choisir(QWidget* parent, QString nom, QWidget* editeur, std::function<QString()> lire);

// The text of a failure caught while saving: a database failure as `quoi` (what was not saved)
// then why in French, any other after `prefixe`.
QString texteErreur(std::exception_ptr e, const QString& quoi, const QString& prefixe);
}
}
