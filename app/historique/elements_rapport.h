#pragma once
#include <QDate>
#include <QString>
#include <functional>
#include <tuple>
#include <utility>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace zolt {

class FeuilleBas;

// Pieces shared by the report sheets.
namespace elements_rapport {
// A drag handle, an icon, the title and a close button that closes the sheet.
void entete(FeuilleBas* feuille, QBoxLayout* l, const QString& icone, const QString& titre);
// A bordered button with a calendar icon and the date as "dd/MM/yyyy".
QPushButton* boutonDate(QWidget* parent, const QString& nom, const QString& etiquette);
void montrerDate(QPushButton* b, const QDate& d);
// The sheet's two date buttons side by side, each under its small label, added to `l`; a click
// calls `surClic(true)` for the first and `surClic(false)` for the second.
std::pair<QPushButton*, QPushButton*> ligneDates(QWidget* parent, QBoxLayout* l, const std::pair<QString, QString>& etiquettes,
                                                 const std::pair<QString, QString>& noms, const std::function<void(bool)>& surClic);
// The sheet's foot: the per-currency totals (rich text) over a red "Exporter PDF" button that
// calls `exporter`, added to `l`. Named "piedRapport<nom>", "totaux<nom>" and "exporterRapport<nom>".
std::pair<QWidget*, QLabel*> piedExport(QWidget* parent, QBoxLayout* l, const QString& nom, const std::function<void()>& exporter);
// The date picker from 1 January 2020 to the last day given; nothing when dismissed.
QCoro::Task<std::optional<QDate>> choisirDate(QWidget* parent, QDate initiale, QDate derniere = QDate(2100, 1, 1));
// Reads a preference, the fallback when it is missing.
QString pref(const QString& cle, const QString& repli = {});
}
}
