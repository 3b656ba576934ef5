#pragma once
#include "services/api_http.h"
#include <QDate>
#include <QJsonValue>
#include <optional>
#include <QString>
#include <utility>

namespace zolt {

// What narrows the operator console's list of client merchants; the empty text means no filter.
struct FiltresConsole {
    QString recherche;
    QString pays;
    QString etat;
    QString commune;
    QString sysDebut;   // registration date from, "yyyy-MM-dd"
    QString sysFin;     // registration date to
    QString preset;     // the registration-date preset last chosen
};

// The fields every list, count, reachability and send request starts with, in the server's order.
ChampsFormulaire champsFiltresConsole(const FiltresConsole& f, const QString& idmAdmin);
// A registration date as the server reads it.
QString fmtSys(const QDate& d);
// The dates a preset stands for, from today's date: ("", "") for an unknown or empty preset.
std::pair<QString, QString> datesPresetSys(const QString& preset, const QDate& aujourdhui);
// A number of the server's answer given as a number or as decimal text; nothing otherwise.
std::optional<int> entierServeur(const QJsonValue& v);
}
