#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zolt {

// A one-page A4 cash voucher (money out of the till, or into it): the branch's heading, the
// voucher's title, a framed block with its number and date, labelled detail lines and the
// amount, then a signature block per role. Every voucher of the tills shares this page.
struct BonA4 {
    QString succursale;
    QString info;        // the company's information line; left out with its gap when empty
    QString adresse;     // at most two lines
    QString telephone;
    QString titre;       // "BON DE SORTIE"
    QString numero;
    QString date;
    QList<QPair<QString, QString>> details;   // label, value: at most two lines each
    QString montant;                          // already formatted, with its currency
    QStringList signatures;                   // role words, spread from left to right
};

QByteArray construireBonA4(const BonA4& bon);
}
