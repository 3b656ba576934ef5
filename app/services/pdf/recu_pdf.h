#pragma once
#include "services/pdf/mise_en_page_pdf.h"
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace zolt {

// The receipts of the sectors' operations, laid out once here; each receipt fills in its words.
// Every font size passes through `taille`, the merchant's receipt font rule.
using EchellePolice = std::function<double(double)>;
using LignesRecu = QList<QPair<QString, QString>>;

// An A4 receipt: the company and logo at the left of the header, the title, a QR code and the
// reference at the right; the people concerned; a table of two columns (1 : 2) whose first row
// is its header; the amount in a box across the page; an optional shaded box of details; the
// two signatures; a rule, the QR code again, its caption and the reference.
struct RecuA4 {
    EchellePolice taille = [](double t) { return t; };
    QImage logo;
    QString entreprise, adresse, telephone, infos;
    QString libelleTelephone = QStringLiteral("Téléphone: ");
    QString marque;   // a red mark above the title (a reprint's "DUPLICATA"); none when empty
    QString titre, reference, texteQr;
    QStringList infosGauche, infosDroite;
    QString titreDetails;
    LignesRecu tableau;
    QString libelleMontant = QStringLiteral("MONTANT TOTAL");
    QString montant, devise;   // no amount box when the amount is empty
    QString titreCaracteristiques;
    LignesRecu caracteristiques;   // shown only when not empty
    QString signatureGauche, nomGauche, signatureDroite, nomDroite;   // no signatures when both labels are empty
    QString legendeQr;
    QString mention;                 // the company's own line under the receipt; none when empty
    bool mentionApplication = false; // the application's credit lines at the foot

    QByteArray construire(const QString& titreDocument) const;
};

// A roll receipt: as wide as the roll, on pages of the given height (no page margins, 2 points
// inside), the stamp over every page; a centred column of the logo, the company, the titles, the
// label and value rows, the amount box, the QR code, the mention and the application's footer.
struct RecuRouleau {
    double largeur = 164.40944881889766;    // 58 mm
    double hauteurPage = 226.7716535433071; // 80 mm
    EchellePolice taille = [](double t) { return t; };
    CalquePdf calque;
    QImage logo;
    QString entreprise, adresse, telephone;
    QString marque;   // a red line before the titles (a reprint's "*** DUPLICATA ***"); none when empty
    QStringList titres;
    LignesRecu lignes;
    QString libelleMontant = QStringLiteral("MONTANT");
    QString montant, devise;   // no amount box when the amount is empty
    QString texteQr;
    QString mention;              // none when empty or "null"
    bool mentionApplication = false;

    QByteArray construire(const QString& titreDocument) const;
};
}
