#pragma once
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

class QPainter;

namespace zolt {

// Qr corrects errors at level M; QrNiveauL at level L (cards and attendance codes, whose
// modules stay larger at one size).
enum class TypeCode { Ean13, Code128, Qr, QrNiveauL };

// A code as vector shapes: the dark rectangles of its bars or modules, in the encoder's own
// units, inside a symbol of the given size (quiet zones included).
struct CodeVectoriel {
    QSizeF taille;
    QList<QRectF> rectangles;
};

class CodesPdf {
public:
    // Encodes with libzint. Nothing when the data cannot be encoded (an EAN-13 with letters or
    // a wrong check digit, empty data); the reason is then in *erreur when given.
    static std::optional<CodeVectoriel> vectoriser(TypeCode type, const QString& donnees, QString* erreur = nullptr);

    // Draws the code in black inside the box: bars stretched to the box, a QR code square and
    // centred. No human-readable text (the caller writes it with the document's font).
    // False, and nothing drawn, when the data cannot be encoded.
    static bool dessiner(QPainter& peintre, const QRectF& boite, TypeCode type, const QString& donnees);
    static void dessiner(QPainter& peintre, const QRectF& boite, const CodeVectoriel& code, bool carre);
};
}
