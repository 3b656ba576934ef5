#pragma once
// The amounts a person types into the school's money forms, and how a test types them.
#include "pilotage_ecrans.h"
#include <QLineEdit>
#include <QStringList>
#include <QTest>

namespace zolt::test {

// What users typed: amounts that are no sum of money (endless, not a number, exponents), a sign,
// grouped thousands with a decimal comma, more cents than the currency has, and a plain amount.
inline const QStringList saisiesMontants = {QStringLiteral("inf"),      QStringLiteral("nan"),      QStringLiteral("1e308"),
                                            QStringLiteral("1e400"),    QStringLiteral("-5"),       QStringLiteral("1 500,50"),
                                            QStringLiteral("1500.505"), QStringLiteral("1500")};

// Types the amount into the field key by key. A field that lets through only digits and decimal
// marks must keep every other key out; the text is then put there whole, as the field's other
// sources do (a remembered preference, a stored line), so that the reader behind it is judged too.
inline void taperMontant(QLineEdit* champ, const QString& texte)
{
    ASSERT_NE(champ, nullptr);
    champ->clear();
    QTest::keyClicks(champ, texte);
    if (champ->validator()) {
        for (const QChar c : champ->text())
            EXPECT_TRUE(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',')) << texte.toStdString() << " -> " << champ->text().toStdString();
        champ->setText(texte);
    }
    ASSERT_EQ(champ->text(), texte);
}
}
