/*
 * Collects one debt payment in a bottom sheet and hands the choice back to the caller, without
 * recording or converting anything. The sheet starts from the whole debt, the pivot currency and
 * the unpaid rows. The typed amount passes two gates: the validator refuses a bad edit at once,
 * and the reader judges the whole text when the button is pressed. A valid press stores the choice
 * in a result shared with the waiting coroutine, then closes the sheet, which lets the coroutine
 * return.
 */
#include "clients/encaissement.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace zolt {

// Judges the whole text, not the last character typed: once commas have become points, one point
// at most may remain, with up to three digits after it. « 12,345 » passes; « 1,000.5 » splits into
// three parts and is refused. Empty text passes so the field can be cleared, and a lone « , »
// passes too and is left to the reader.
bool FiltreMontantRecu::accepte(const QString& texte)
{
    for (const QChar c : texte)
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char(',')) return false;
    QString t = texte;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return true;
    const QStringList parties = t.split(QLatin1Char('.'));
    if (parties.size() > 2) return false;
    return parties.size() < 2 || parties[1].size() <= 3;
}

// No Intermediate answer: QLineEdit drops an edit judged Invalid, so a half-typed « 12, » has to
// count as Acceptable.
QValidator::State FiltreMontantRecu::validate(QString& texte, int&) const { return accepte(texte) ? Acceptable : Invalid; }

nombres::Saisie lireMontantRecu(const QString& texte, const QString& devise)
{
    return nombres::lireSaisieMontant(texte, devise, {.zeroPermis = false});
}

const QStringList& modesEncaissement()
{
    static const QStringList m{QStringLiteral("Cash"),         QStringLiteral("MPESA"),     QStringLiteral("Orange Money"),
                               QStringLiteral("Airtel Money"), QStringLiteral("AfriMoney"), QStringLiteral("Banque")};
    return m;
}

// The final lookup makes an empty or unlisted mode give false instead of passing for a mobile one.
bool estModeMobile(const QString& mode) { return mode != QLatin1String("Cash") && mode != QLatin1String("Banque") && modesEncaissement().contains(mode); }

// The pivot goes first so that the combo box starts on it. « USD » gives USD, FC; « EUR » gives
// EUR, FC, USD; an empty pivot is skipped.
QStringList devisesRecues(const QString& pivot)
{
    QStringList r;
    for (const QString& d : {pivot, QStringLiteral("FC"), QStringLiteral("USD")})
        if (!d.isEmpty() && !r.contains(d)) r << d;
    return r;
}

// The context is taken by value because the coroutine suspends: the copy in its frame outlives the
// caller's object.
QCoro::Task<std::optional<ChoixEncaissement>> demanderEncaissement(QWidget* ecran, ContexteEncaissement c)
{
    auto* feuille = new FeuilleBas(ecran, 0.72, QStringLiteral("feuilleEncaissement"));
    QPointer<FeuilleBas> garde(feuille);
    QWidget* p = feuille->panneau();
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(22, 14, 22, 18);
    l->setSpacing(10);

    auto* titre = new QLabel(QStringLiteral("Encaisser un paiement"), p);
    titre->setObjectName(QStringLiteral("titreEncaissement"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* dette = new QLabel(QStringLiteral("Dette totale : ") + nombres::montantDeuxDecimales(c.totalRestant) + QLatin1Char(' ') + c.deviseTotal, p);
    dette->setObjectName(QStringLiteral("detteTotale"));
    dette->setStyleSheet(QStringLiteral("color:#616161;"));
    l->addWidget(dette);

    auto* ligneMontant = new QHBoxLayout;
    auto* colMontant = new QVBoxLayout;
    auto* labMontant = new QLabel(QStringLiteral("Montant reçu *"), p);
    // Fixed notation with a point and two decimals, whatever the locale, so the prefilled text
    // obeys the filter; the default notation could give an exponent for a large debt.
    auto* montant = new QLineEdit(QString::number(c.totalRestant, 'f', 2), p);
    montant->setObjectName(QStringLiteral("montantRecu"));
    montant->setAccessibleName(QStringLiteral("Montant reçu *"));
    montant->setValidator(new FiltreMontantRecu(montant));
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    labMontant->setBuddy(montant);
    colMontant->addWidget(labMontant);
    colMontant->addWidget(montant);
    auto* colDevise = new QVBoxLayout;
    auto* labDevise = new QLabel(QStringLiteral("Devise reçue"), p);
    auto* devise = new QComboBox(p);
    devise->setObjectName(QStringLiteral("deviseRecue"));
    devise->setAccessibleName(QStringLiteral("Devise reçue"));
    devise->addItems(devisesRecues(c.pivot));
    labDevise->setBuddy(devise);
    colDevise->addWidget(labDevise);
    colDevise->addWidget(devise);
    ligneMontant->addLayout(colMontant, 2);
    ligneMontant->addLayout(colDevise, 1);
    l->addLayout(ligneMontant);

    auto* note = new QLabel(QStringLiteral("Sera converti au taux courant vers ") + c.pivot + QStringLiteral(" avant imputation."), p);
    note->setObjectName(QStringLiteral("noteConversion"));
    note->setStyleSheet(QStringLiteral("color:#546E7A;font-size:12px;"));
    note->setWordWrap(true);
    note->hide();
    l->addWidget(note);

    auto* labMode = new QLabel(QStringLiteral("Mode de paiement"), p);
    auto* mode = new QComboBox(p);
    mode->setObjectName(QStringLiteral("modePaiement"));
    mode->setAccessibleName(QStringLiteral("Mode de paiement"));
    mode->addItems(modesEncaissement());
    labMode->setBuddy(mode);
    l->addWidget(labMode);
    l->addWidget(mode);

    auto* ligneSwitch = new QHBoxLayout;
    auto* textes = new QVBoxLayout;
    auto* labSwitch = new QLabel(QStringLiteral("Régler la plus ancienne d'abord"), p);
    auto* sousTitre = new QLabel(QStringLiteral("Le trop-perçu passe automatiquement à la facture suivante."), p);
    sousTitre->setStyleSheet(QStringLiteral("color:#757575;font-size:12px;"));
    sousTitre->setWordWrap(true);
    textes->addWidget(labSwitch);
    textes->addWidget(sousTitre);
    auto* plusAncienne = new Interrupteur(p);
    plusAncienne->setObjectName(QStringLiteral("plusAncienneDabord"));
    plusAncienne->setAccessibleName(QStringLiteral("Régler la plus ancienne d'abord"));
    plusAncienne->setChecked(true);
    ligneSwitch->addLayout(textes, 1);
    ligneSwitch->addWidget(plusAncienne, 0, Qt::AlignVCenter);
    l->addLayout(ligneSwitch);

    auto* labFacture = new QLabel(QStringLiteral("Facture à régler"), p);
    auto* facture = new QComboBox(p);
    facture->setObjectName(QStringLiteral("factureARegler"));
    facture->setAccessibleName(QStringLiteral("Facture à régler"));
    for (const QVariantMap& r : c.factures) {
        const QString numero = r.value(QStringLiteral("facture")).toString();
        // The invoice number is kept as item data, so the choice is read back without taking the
        // displayed text apart.
        facture->addItem(numero + QStringLiteral(" · reste ") + nombres::montantDeuxDecimales(nombres::lireMontant(r.value(QStringLiteral("reste")))),
                         numero);
    }
    labFacture->setBuddy(facture);
    // Hidden by hand, since the switch was checked before its signal is connected and no toggle
    // will do it.
    labFacture->hide();
    facture->hide();
    l->addWidget(labFacture);
    l->addWidget(facture);
    auto* erreur = new QLabel(p);
    erreur->setObjectName(QStringLiteral("erreurMontantRecu"));
    erreur->setStyleSheet(QStringLiteral("color:#C62828;"));
    erreur->setWordWrap(true);
    erreur->hide();
    l->addWidget(erreur);
    l->addStretch(1);

    auto* encaisser = new QPushButton(QStringLiteral("Encaisser"), p);
    encaisser->setObjectName(QStringLiteral("validerEncaissement"));
    encaisser->setAccessibleName(QStringLiteral("Encaisser"));
    poserIcone(encaisser, QStringLiteral("payments"), Qt::white);
    encaisser->setMinimumHeight(44);
    encaisser->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;font-weight:bold;border-radius:6px;}"));
    l->addWidget(encaisser);

    QObject::connect(devise, &QComboBox::currentTextChanged, note, [note, pivot = c.pivot](const QString& d) { note->setVisible(d != pivot); });
    QObject::connect(plusAncienne, &QAbstractButton::toggled, facture, [facture, labFacture](bool on) {
        facture->setVisible(!on);
        labFacture->setVisible(!on);
    });

    // Stays empty unless a valid press fills it, so closing the sheet any other way gives no
    // choice.
    auto resultat = std::make_shared<std::optional<ChoixEncaissement>>();
    QObject::connect(encaisser, &QPushButton::clicked, feuille, [=] {
        const QString recue = devise->currentText().isEmpty() ? c.pivot : devise->currentText();
        // An amount that does not read keeps the sheet open with its reason and the typed text.
        const nombres::Saisie lu = lireMontantRecu(montant->text(), recue);
        erreur->setText(lu.erreur);
        erreur->setVisible(!lu);
        if (!lu) return;
        ChoixEncaissement ch;
        ch.montant = lu.valeur;
        ch.devise = recue;
        ch.mode = mode->currentText().isEmpty() ? QStringLiteral("Cash") : mode->currentText();
        // With no row in the list the index is -1 and the invoice stays unset, which means oldest
        // first even with the switch off.
        if (!plusAncienne->isChecked() && facture->currentIndex() >= 0) ch.facture = facture->currentData().toString();
        *resultat = ch;
        // Must follow the assignment: closing wakes the coroutine, which then reads the result.
        feuille->fermer();
    });

    // As tall as its content, at most 90 % of the window.
    const int hauteurFenetre = std::max(1, ecran->window()->height());
    // Replaces the 0.72 given at construction. A content of 380 in a window of 900 gives 540 / 900
    // = 0.6; one of 800 gives 1.07, cut to 0.9. The cast keeps the division from being an integer
    // one, which would give 0 here.
    feuille->setFraction(std::min(0.9, double(p->sizeHint().height() + 160) / hauteurFenetre));
    feuille->ouvrir();
    montant->setFocus();
    // Past this point only the shared result is read, not the sheet or its fields, which may be
    // gone once it has closed.
    co_await FeuilleBas::attendreFermeture(feuille);
    co_return *resultat;
}
}
