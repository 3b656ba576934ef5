/*
 * Lays out the profits report and returns it as PDF bytes. Each part is measured first, then
 * handed to the page builder as a height and a painter that draws inside the rectangle it is
 * given, so the height formula and the drawing steps of a part must change together. The parts are
 * added in reading order: title band, information box, days table, totals; the footer painter goes
 * in with the final build. The painters capture by value, so each holds its own copy of the texts
 * and sizes it draws.
 */
#include "tableau_de_bord/rapport_benefices.h"
#include "plateforme/horloge.h"
#include "tableau_de_bord/pages_pdf.h"
#include <QLocale>
#include <QPainterPath>

namespace zolt {

namespace {
const QColor navyRapport{0x00, 0x20, 0x60};
const QColor boiteRapport{0xea, 0xf0, 0xf2};

// French number style with two decimals: 1234.5 gives 1234,50 with a narrow blank after the
// thousands digit.
QString montantRapport(double v) { return QLocale(QLocale::French).toString(v, 'f', 2); }

void boiteArrondie(QPainter& p, const QRectF& r, const QColor& c, double rayon)
{
    QPainterPath chemin;
    chemin.addRoundedRect(r, rayon, rayon);
    p.fillPath(chemin, c);
}

// Entries "label: value" side by side, 20 apart, wrapping onto further lines 3 apart.
struct EntreesInfo {
    QList<QPair<QString, QString>> entrees;
    // Places the entries without drawing them, so the box height is known before its block is
    // added. Each position is relative to the box's inner corner and carries the entry's index.
    // With largeur 100, h 12 and widths 40, 30 and 50, the first two land at x 0 and 60; the third
    // would end at 160, so it goes to x 0, y 15, and hauteur becomes 27.
    QList<QList<QPair<QPointF, int>>> positions(const QFontMetricsF& gras, const QFontMetricsF& normal, double largeur, double& hauteur) const
    {
        QList<QList<QPair<QPointF, int>>> lignes(1);
        double x = 0, y = 0;
        const double h = qMax(gras.height(), normal.height());
        for (int i = 0; i < entrees.size(); ++i) {
            const double w = gras.horizontalAdvance(entrees[i].first + QStringLiteral(": ")) + normal.horizontalAdvance(entrees[i].second);
            // The x > 0 test keeps an entry wider than the whole line at the start of its line,
            // instead of leaving an empty line before it.
            if (x > 0 && x + w > largeur) {
                x = 0;
                y += h + 3;
                lignes.append(QList<QPair<QPointF, int>>{});
            }
            lignes.last().append({QPointF(x, y), i});
            x += w + 20;
        }
        hauteur = y + h;
        return lignes;
    }
};
}

QByteArray construireRapportBenefices(const DonneesRapportBenefices& d)
{
    const FormatPdf format = FormatPdf::points(595.28, 841.89, 20);
    EcriturePdf e(QStringLiteral("Rapport des bénéfices"));
    const double largeur = format.zoneUtile().width();
    const QFont fEntreprise = e.police(18, true);
    const QFont fSuc = e.police(11);
    QFont fTitre = e.police(12, true);
    fTitre.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const QFont f9 = e.police(9);
    const QFont f9g = e.police(9, true);
    const QFont f8 = e.police(8);
    const QFont f11g = e.police(11, true);
    const QFont fPied = e.police(8);
    // Height kept for the footer: one text line plus a gap of 8 above it. The footer painter at
    // the end takes the same 8 off again, so both places must agree.
    const double pied = e.mesures(fPied).height() + 8;
    PagesPdf doc(format, pied);

    // Title band.
    const QString entreprise = d.entreprise.isEmpty() ? QStringLiteral("ZOLT") : d.entreprise;
    // The branch gets its own line only when it adds something: an empty one, or one equal to the
    // company name, is left out.
    const bool ligneSuc = !d.succursaleUtilisateur.isEmpty() && d.succursaleUtilisateur != d.entreprise;
    const double hE = e.mesures(fEntreprise).height(), hS = e.mesures(fSuc).height(), hT = e.mesures(fTitre).height();
    // The same steps as y takes in the painter below. With text heights 22, 14 and 15 the band is
    // 12 + 22 + 14 + 3 + 15 + 12 = 78 high, or 64 without the branch line.
    const double hBande = 12 + hE + (ligneSuc ? hS : 0) + 3 + hT + 12;
    doc.bloc(hBande, [=](QPainter& p, const QRectF& z) {
        boiteArrondie(p, z, navyRapport, 6);
        p.setPen(Qt::white);
        const QRectF in = z.adjusted(16, 12, -16, -12);
        double y = in.top();
        p.setFont(fEntreprise);
        p.drawText(QRectF(in.left(), y, in.width(), hE), Qt::AlignCenter, entreprise);
        y += hE;
        if (ligneSuc) {
            p.setFont(fSuc);
            p.drawText(QRectF(in.left(), y, in.width(), hS), Qt::AlignCenter, d.succursaleUtilisateur);
            y += hS;
        }
        y += 3;
        p.setFont(fTitre);
        p.drawText(QRectF(in.left(), y, in.width(), hT), Qt::AlignCenter, QStringLiteral("Rapport des bénéfices").toUpper());
    });

    // Information box.
    EntreesInfo info;
    const QString periode = d.debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  →  ") + d.fin.toString(QStringLiteral("dd/MM/yyyy"));
    const QList<QPair<QString, QString>> toutes{{QStringLiteral("Adresse"), d.adresse},
                                                {QStringLiteral("Tél"), d.telephone},
                                                {QStringLiteral("Agent"), d.agent},
                                                {QStringLiteral("Date"), d.generation.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                                                {QStringLiteral("Période"), periode},
                                                {QStringLiteral("Succursale"), d.idSuc.isEmpty() ? QStringLiteral("Toutes") : d.libelleSuc},
                                                {QStringLiteral("Jours"), QString::number(d.donnees.jours.size())}};
    // Entries with a blank value are dropped, label included, so no bare "Tél: " is printed; the
    // others keep the order of the list.
    for (const auto& en : toutes)
        if (!en.second.trimmed().isEmpty()) info.entrees.append(en);
    double hInfo = 0;
    // The 16 is the inner margin of 8 on both sides. The label is measured in bold and the value
    // in normal, as they are drawn.
    const auto positions = info.positions(e.mesures(f9g), e.mesures(f9), largeur - 16, hInfo);
    // 8 of space above the box, 16 for its inner margins and 10 of space below: for hInfo 26 the
    // block is 60 high and the box 42.
    doc.bloc(8 + hInfo + 16 + 10, [=](QPainter& p, const QRectF& z) {
        const QRectF boite(z.left(), z.top() + 8, z.width(), hInfo + 16);
        boiteArrondie(p, boite, boiteRapport, 4);
        const QFontMetricsF mg(f9g);
        for (const auto& ligne : positions)
            for (const auto& [pos, i] : ligne) {
                // Label and value on one baseline, so that text extraction reads them as one line.
                const QPointF o = boite.topLeft() + QPointF(8, 8) + pos + QPointF(0, mg.ascent());
                const QString libelle = info.entrees[i].first + QStringLiteral(": ");
                p.setPen(Qt::black);
                p.setFont(f9g);
                p.drawText(o, libelle);
                p.setFont(f9);
                p.drawText(o + QPointF(mg.horizontalAdvance(libelle), 0), info.entrees[i].second);
            }
    });

    // The days table.
    const QStringList devisesTable = d.donnees.profit.keys();   // QMap keys: ascending text order
    const double colDate = largeur * 0.28;
    // The currencies share what the date column leaves: with a width of 500 and two currencies,
    // 140 for the date and 180 each. Without any currency the test avoids a division by zero.
    const double colDevise = devisesTable.isEmpty() ? 0 : (largeur - colDate) / devisesTable.size();
    // Shared by the header and the rows, which keeps their columns aligned. Text 0 is the date and
    // text i goes into currency column i - 1, so the texts must follow the order of devisesTable.
    auto cellules = [=](QPainter& p, const QRectF& z, const QStringList& textes) {
        p.drawText(QRectF(z.left() + 6, z.top(), colDate - 6, z.height()), Qt::AlignLeft | Qt::AlignVCenter, textes.value(0));
        for (int i = 1; i < textes.size(); ++i)
            p.drawText(QRectF(z.left() + colDate + (i - 1) * colDevise, z.top(), colDevise - 6, z.height()), Qt::AlignRight | Qt::AlignVCenter,
                       textes[i]);
    };
    QStringList entete{QStringLiteral("Date")};
    entete += devisesTable;
    doc.entete(22, [=](QPainter& p, const QRectF& z) {
        p.fillRect(z, navyRapport);
        p.setPen(Qt::white);
        p.setFont(f9g);
        cellules(p, z, entete);
    });
    // Read once before the loop, so rows whose date text can't be parsed all show the same day
    // even if midnight passes meanwhile.
    const QDate aujourdhui = Horloge::maintenant().date();
    for (int i = 0; i < d.donnees.jours.size(); ++i) {
        const JourProfit& j = d.donnees.jours[i];
        QDate date = QDate::fromString(j.date, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) date = aujourdhui;
        QStringList textes{date.toString(QStringLiteral("dd/MM/yyyy"))};
        for (const auto& dev : devisesTable) {
            // A currency without sales that day reads as 0 and prints as "-", which keeps the
            // later columns in place. An amount that only rounds to zero, such as 0.001, still
            // prints as 0,00.
            const double v = j.totaux.value(dev);
            textes.append(v == 0 ? QStringLiteral("-") : montantRapport(v));
        }
        // i starts at 0, so the second, fourth and following even rows get the grey background and
        // the others a thin line below.
        const bool pair = i % 2 == 1;
        doc.ligne(18, [=](QPainter& p, const QRectF& z) {
            if (pair) {
                p.fillRect(z, QColor(0xf5, 0xf5, 0xf5));
            } else {
                p.setPen(QPen(QColor(0xe0, 0xe0, 0xe0), 0.5));
                p.drawLine(z.bottomLeft(), z.bottomRight());
            }
            p.setPen(Qt::black);
            p.setFont(f9);
            cellules(p, z, textes);
        });
    }
    doc.finTableau();

    // Totals: per currency of the profits and the charges, gross, charges and net.
    QStringList devisesTotaux = devisesTable;
    for (const auto& dev : d.donnees.charges.keys())
        if (!devisesTotaux.contains(dev)) devisesTotaux.append(dev);
    // Currencies that only have charges were appended at the end; sorting puts them in their
    // place. Profits in CDF and USD with charges in EUR and USD give CDF, EUR, USD.
    std::sort(devisesTotaux.begin(), devisesTotaux.end());
    QList<QPair<QString, QString>> paires;
    for (const auto& dev : devisesTotaux) {
        // A currency missing on one side counts 0 there: charges of 50 without any profit give
        // gross 0,00, charges "- 50,00" and net -50,00.
        const double brut = d.donnees.profit.value(dev), charges = d.donnees.charges.value(dev);
        paires.append({QStringLiteral("Bénéfice brut (") + dev + QLatin1Char(')'), montantRapport(brut)});
        paires.append({QStringLiteral("Charges (") + dev + QLatin1Char(')'), QStringLiteral("- ") + montantRapport(charges)});
        paires.append({QStringLiteral("Bénéfice net (") + dev + QLatin1Char(')'), montantRapport(brut - charges)});
    }
    // Without any currency the box is left out, which also keeps the division by paires.size()
    // below from meeting zero.
    if (!paires.isEmpty()) {
        const double h8 = e.mesures(f8).height(), h11 = e.mesures(f11g).height();
        // 8 of space above the box, 8 of margin inside at top and bottom, two label lines, a gap
        // of 2 and the amount. Two lines are reserved because a label may wrap in a narrow column;
        // a shorter one is aligned to the bottom, right above its amount.
        doc.bloc(8 + 8 + 2 * h8 + 2 + h11 + 8, [=](QPainter& p, const QRectF& z) {
            const QRectF boite(z.left(), z.top() + 8, z.width(), z.height() - 8);
            boiteArrondie(p, boite, boiteRapport, 4);
            const QRectF in = boite.adjusted(12, 8, -12, -8);
            // All figures stand in one row, three per currency: two currencies on an inner width
            // of 510 give six columns of 85.
            const double w = in.width() / paires.size();
            for (int i = 0; i < paires.size(); ++i) {
                const QRectF c(in.left() + i * w, in.top(), w, in.height());
                p.setFont(f8);
                p.setPen(QColor(0x61, 0x61, 0x61));
                p.drawText(QRectF(c.left() + 2, c.top(), c.width() - 4, 2 * h8), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, paires[i].first);
                p.setFont(f11g);
                p.setPen(navyRapport);
                p.drawText(QRectF(c.left(), c.top() + 2 * h8 + 2, c.width(), h11), Qt::AlignHCenter | Qt::AlignVCenter, paires[i].second);
            }
        });
    }
    return doc.construire(e, [=](QPainter& p, const QRectF&, int numero, int total) {
        const QRectF zone = format.zoneUtile();
        p.setFont(fPied);
        p.setPen(QColor(0x75, 0x75, 0x75));
        p.drawText(QRectF(zone.left(), zone.bottom() - pied + 8, zone.width(), pied - 8), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("ZOLT par Norvanta  •  Page %1/%2").arg(numero).arg(total));
    });
}
}
