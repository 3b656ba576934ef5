#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <array>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// Sums of one currency over a customer's unpaid rows: total, paid, remaining.
struct TotauxDevise {
    QString devise;
    std::array<double, 3> sommes{0, 0, 0};
};

// The rows' total, paid and remaining amounts summed per currency (a null currency counts as
// ""), in the order the currencies first appear; a missing amount counts 0.
QList<TotauxDevise> totauxParDevise(const QList<QVariantMap>& lignes);

// What a debt payment receipt states: the payment just applied and what is still owed.
struct DonneesRecuDette {
    QString entreprise, succursale, agent, client, date, mode, devise;
    double montant = 0;
    QList<QVariantMap> factures;   // the unpaid rows as they stand after the payment
};

// The width of the debt receipt when no roll is chosen: 58 mm.
constexpr double largeurRecuDetteParDefaut = 164.40944881889766;
// A PDF page may not be taller than this: a longer receipt goes on over several pages.
constexpr double hauteurMaxPagePdf = 14400;

// The roll receipt of a debt payment: one page as long as its content on the chosen roll's
// width, font sizes scaled by the merchant's receipt settings.
QByteArray construireRecuDette(const DonneesRecuDette& d);

enum class ChoixRecu { Aucun, Afficher, Imprimer, Partager, Sauvegarder };

// The dialog "Reçu généré": view, print, share or save. Closing it otherwise chooses nothing.
QCoro::Task<ChoixRecu> demanderActionRecu(QWidget* ecran);

// Carries out the choice on the PDF written at `temporaire`: the viewer, the system print
// dialog, the share sheet, or a copy in the "Norvanta" folder then shown. Errors are logged only.
QCoro::Task<> executerActionRecu(QWidget* ecran, ChoixRecu choix, QString temporaire, QByteArray pdf);
}
