/*
 * Turns a code's text into dark rectangles with libzint, then paints them scaled into a box.
 * Encoding copies the shapes out of the symbol, so the result outlives libzint's memory and can be
 * drawn repeatedly. The drawing overload that takes text runs both steps and paints nothing when
 * encoding yields no value.
 */
#include "services/pdf/codes_pdf.h"
#include <QPainter>
#include <memory>
#include <zint.h>

namespace zolt {

std::optional<CodeVectoriel> CodesPdf::vectoriser(TypeCode type, const QString& donnees, QString* erreur)
{
    // Failures leave through here, pairing the reason with the empty result; on success *erreur
    // keeps its former content.
    auto dire = [&](const QString& m) {
        if (erreur) *erreur = m;
        return std::nullopt;
    };
    if (donnees.isEmpty()) return dire(QStringLiteral("Code vide"));
    // Owning the symbol this way frees it, with its vector shapes, on every return below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> s(ZBarcode_Create(), ZBarcode_Delete);
    if (!s) return dire(QStringLiteral("Encodeur indisponible"));
    switch (type) {
    case TypeCode::Ean13: s->symbology = BARCODE_EANX; break;
    case TypeCode::Code128: s->symbology = BARCODE_CODE128; break;
    case TypeCode::Qr:
        s->symbology = BARCODE_QRCODE;
        s->option_1 = 2;   // error correction M
        break;
    case TypeCode::QrNiveauL:
        s->symbology = BARCODE_QRCODE;
        s->option_1 = 1;
        break;
    }
    s->input_mode = UNICODE_MODE;
    s->show_hrt = 0;
    if (type == TypeCode::Ean13) {
        // Twelve digits get their check digit computed; thirteen must carry the right one.
        bool chiffres = true;
        // isDigit also accepts digits of other scripts, hence the ASCII bound.
        for (QChar c : donnees) chiffres = chiffres && c.isDigit() && c.unicode() < 128;
        if (!chiffres || (donnees.size() != 12 && donnees.size() != 13))
            return dire(QStringLiteral("Un EAN-13 compte 12 ou 13 chiffres"));
    }
    const QByteArray utf8 = donnees.toUtf8();
    const int r = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    // Codes below ZINT_ERROR are warnings: the symbol is still usable, so encoding goes on.
    if (r >= ZINT_ERROR) return dire(QString::fromUtf8(s->errtxt));
    if (ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector) return dire(QString::fromUtf8(s->errtxt));
    CodeVectoriel c;
    c.taille = QSizeF(s->vector->width, s->vector->height);
    for (auto* r = s->vector->rectangles; r; r = r->next)
        if (r->colour <= 0 || r->colour == 7) c.rectangles.append(QRectF(r->x, r->y, r->width, r->height));
    // Rejecting an empty size here also keeps the divisions in dessiner away from zero.
    if (c.rectangles.isEmpty() || c.taille.isEmpty()) return dire(QStringLiteral("Code vide"));
    return c;
}

void CodesPdf::dessiner(QPainter& p, const QRectF& boite, const CodeVectoriel& code, bool carre)
{
    QRectF cible = boite;
    if (carre) {
        // A box of 100 by 60 gives a square of 60, starting 20 in from the left.
        const double cote = std::min(boite.width(), boite.height());
        cible = QRectF(0, 0, cote, cote);
        cible.moveCenter(boite.center());
    }
    // Each axis has its own scale: a symbol 100 units wide in a 200 pt box gives sx = 2, so a bar
    // at 10, 3 wide, lands 20 from the edge and 6 wide.
    const double sx = cible.width() / code.taille.width();
    const double sy = cible.height() / code.taille.height();
    // The caller gets its own pen, brush and render hints back at restore.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Antialiasing off: neighbouring modules must meet without hairline gaps when rasterised.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& r : code.rectangles)
        p.drawRect(QRectF(cible.x() + r.x() * sx, cible.y() + r.y() * sy, r.width() * sx, r.height() * sy));
    p.restore();
}

bool CodesPdf::dessiner(QPainter& p, const QRectF& boite, TypeCode type, const QString& donnees)
{
    const auto code = vectoriser(type, donnees);
    if (!code) return false;
    dessiner(p, boite, *code, type == TypeCode::Qr || type == TypeCode::QrNiveauL);
    return true;
}
}
