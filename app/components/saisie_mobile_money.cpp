/*
 * Builds the card's two labelled rows, the number and the amount with its currency, and hands back
 * pointers to the parts a page needs. It connects no signal and lists no currency: reading the
 * fields and filling the box are left to the page.
 */
#include "components/saisie_mobile_money.h"
#include "components/icone.h"
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zolt {

SaisieMobileMoney carteSaisieMobileMoney(const QString& couleur, const QString& telephone)
{
    SaisieMobileMoney s;
    // The colour goes into a style sheet here and into QColor for the icons, so it must be written
    // in a form both read; "red" gives "border:2px solid red".
    const QString focus = QStringLiteral("QLineEdit:focus{border:2px solid %1;border-radius:4px;}").arg(couleur);
    // The card has no parent, so the caller owns it until it is placed in a page. The widgets made
    // below have none either at first: they become the card's children when their row joins its
    // layout.
    s.carte = new QFrame;
    s.carte->setObjectName(QStringLiteral("carteSaisie"));
    s.carte->setFrameShape(QFrame::StyledPanel);
    s.disposition = new QVBoxLayout(s.carte);

    auto* labNum = new QLabel(QStringLiteral("Numéro Mobile money"));
    auto* hn = new QHBoxLayout;
    hn->addWidget(etiquetteIcone(QStringLiteral("phone"), 22, QColor(couleur)));
    s.numero = new QLineEdit(telephone);
    s.numero->setObjectName(QStringLiteral("numeroMobile"));
    s.numero->setAccessibleName(QStringLiteral("Numéro Mobile money"));
    s.numero->setPlaceholderText(QStringLiteral("Entrez le numéro mobile money du Client"));
    s.numero->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    s.numero->setStyleSheet(focus);
    labNum->setBuddy(s.numero);
    hn->addWidget(s.numero, 1);
    s.disposition->addWidget(labNum);
    s.disposition->addLayout(hn);

    auto* labMontant = new QLabel(QStringLiteral("Montant à payer"));
    auto* hm = new QHBoxLayout;
    hm->addWidget(etiquetteIcone(QStringLiteral("payments"), 22, QColor(couleur)));
    s.montant = new QLineEdit;
    s.montant->setObjectName(QStringLiteral("montantMobile"));
    s.montant->setAccessibleName(QStringLiteral("Montant à payer"));
    s.montant->setPlaceholderText(QStringLiteral("Entrez le montant"));
    // The hint shapes an on-screen keyboard and validates nothing; text from a real keyboard
    // arrives as typed.
    s.montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    s.montant->setStyleSheet(focus);
    labMontant->setBuddy(s.montant);
    s.devises = new QComboBox;
    s.devises->setObjectName(QStringLiteral("deviseMobile"));
    s.devises->setAccessibleName(QStringLiteral("Devise"));
    hm->addWidget(s.montant, 1);
    hm->addWidget(s.devises);
    s.disposition->addWidget(labMontant);
    s.disposition->addLayout(hm);
    return s;
}
}
