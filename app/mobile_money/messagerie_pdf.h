#pragma once
#include <QByteArray>
#include <QString>

namespace zolt {

// One financial letter as the composer hands it over. Texts may carry surrounding spaces (the
// layout trims them); an empty image means none.
struct MessagerieDoc {
    QString entete;         // company name of the letterhead
    QString sousTitre;      // nature of the document, second line of the letterhead
    QString reference;
    QString lieu;
    QString date;           // as typed
    QString destinataire;
    QString banque;         // bank details, one item per line
    QString objet;
    QString formuleAppel;
    QString corps;          // paragraphs separated by blank lines, amounts already written in
    QString pour;           // mention above the signature
    QString signataire;
    QString fonction;
    QString pied;           // legal mentions, one per line
    QByteArray imageLogo;   // encoded image files (PNG, JPEG...)
    QByteArray imageSignature;
    QByteArray imageCachet;
    double tailleLogo = 62;   // heights in points
    double tailleSignature = 46;
    double tailleCachet = 125;
};

// The letter laid out as a one-page A4 PDF in the shape of a French business letter: letterhead,
// reference and place-date, addressee, bank details, subject, salutation, justified paragraphs,
// mention, stamp and signatory, legal mentions at the foot. Contents taller than the page are cut
// above the legal mentions: the letter never runs onto a second page. Throws std::runtime_error
// (French message) when an image cannot be decoded.
QByteArray composerMessagerie(const MessagerieDoc& doc);

// The text with the typographic characters that a plain PDF font may lack replaced by their
// plain forms: no-break and thin spaces, curly quotes, dashes, the ellipsis and the minus sign.
QString lisiblePdf(const QString& texte);
}
