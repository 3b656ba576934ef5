#pragma once
#include "impression/police_recu.h"
#include <QImage>
#include <QString>

namespace zolt {

// Where a receipt's header reads the company from, and what it shows when a preference is not
// set.
struct SourceEntete {
    QString entreprise = QStringLiteral("Mon Entreprise");
    QString adresse = QStringLiteral("Adresse non définie");
    QString telephone = QStringLiteral("Non disponible");
    bool defautSiVide = true;   // an empty preference takes its default too, not only a missing one
    QString cleMention = QStringLiteral("mention_facture");
    bool logo = true;           // the receipt logo read with the rest
};

// The company's identity at the head of a receipt and its own line at the foot, read from the
// preferences when the receipt opens.
struct EnteteRecu {
    QString entreprise, adresse, telephone;
    QString mention;     // the company's line under the receipt
    QString zolt;        // "oui" when the application's credit lines go at the foot
    QString operateur;   // the signed-in user's name
    QImage logo;

    static EnteteRecu lire(const SourceEntete& source = {});
    void lireLogo();

    // The head of an A4 or roll document: the font scale, the logo, the company, its address and
    // telephone.
    template <class Document>
    void poser(Document& d) const
    {
        d.taille = [](double t) { return PoliceRecu::auto_(t); };
        d.logo = logo;
        d.entreprise = entreprise;
        d.adresse = adresse;
        d.telephone = telephone;
    }
    // The signatures under an A4: the cashier's on the left, over the operator's name, and the
    // other party's on the right.
    template <class Document>
    void poserSignatures(Document& d, const QString& signatureDroite, const QString& nomDroite) const
    {
        d.signatureGauche = QStringLiteral("Signature du caissier");
        d.nomGauche = operateur;
        d.signatureDroite = signatureDroite;
        d.nomDroite = nomDroite;
    }
    // The foot: the company's mention and the application's lines.
    template <class Document>
    void poserPied(Document& d) const
    {
        d.mention = mention;
        d.mentionApplication = zolt == QLatin1String("oui");
    }
};
}
