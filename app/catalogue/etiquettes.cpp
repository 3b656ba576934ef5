/*
 * Prepares barcode labels and draws them as a PDF, one page per label. tous builds the text lines
 * from the product and the stored settings, the small parsers turn typed text into bounded
 * numbers, and construirePdf takes the result in a Parametres. Sizes are in millimetres up to
 * construirePdf, which converts them to points. Line settings are written by enregistrer and read
 * by tous under the keys made by etCle, so both must use the same field names.
 */
#include "catalogue/etiquettes.h"
#include "services/nombres.h"
#include "services/pdf/codes_pdf.h"
#include "services/pdf/ecriture_pdf.h"
#include "services/pdf/format_pdf.h"
#include "services/preferences_store.h"
#include "services/texte_valeur.h"
#include <QLocale>
#include <QPainter>
#include <cmath>

namespace zolt::etiquettes {

namespace {
constexpr double etMm = 72.0 / 25.4;

// For the line "prix" and the field "taille" the key is etq_prix_taille. Changing the form would
// orphan the stored settings.
QString etCle(const TexteEtiquette& t, const char* champ) { return QStringLiteral("etq_") + t.cle + QLatin1Char('_') + QString::fromUtf8(champ); }

// The text cut into at most `max` lines of the width (words kept whole when they fit).
QStringList etCouper(const QString& texte, const QFontMetricsF& m, double largeur, int max)
{
    QStringList lignes;
    QString reste = texte.trimmed();
    // Each turn takes at least one character, so the loop ends even when the width is too small
    // for one. Text left after the last allowed line is dropped.
    while (!reste.isEmpty() && lignes.size() < max) {
        int n = int(reste.size());
        while (n > 1 && m.horizontalAdvance(reste.left(n)) > largeur) --n;
        if (n < reste.size()) {
            // Looks one character past the cut, so a word that ends exactly at the limit stays
            // whole. If 10 characters of "Savon doux bio" fit, the blank at index 10 is found and
            // the line is "Savon doux"; a word with no blank before the cut is split.
            const int blanc = reste.left(n + 1).lastIndexOf(QLatin1Char(' '));
            if (blanc > 0) n = blanc;
        }
        lignes << reste.left(n).trimmed();
        reste = reste.mid(n).trimmed();
    }
    return lignes;
}
}

// The position in this list is the format number used by the sheet and returned by formatPour, so
// the order matters.
const QList<Format>& formats()
{
    static const QList<Format> f = {{QStringLiteral("70 × 50 mm"), 70, 50},
                                    {QStringLiteral("50 × 30 mm"), 50, 30},
                                    {QStringLiteral("40 × 30 mm"), 40, 30},
                                    {QStringLiteral("40 × 50 mm"), 40, 50}};
    return f;
}

const QList<quint32>& couleurs()
{
    static const QList<quint32> c = {0xFF000000, 0xFF616161, 0xFFC62828, 0xFF1565C0, 0xFF2E7D32, 0xFFEF6C00};
    return c;
}

const QList<double>& marges()
{
    static const QList<double> m = {0, 0.5, 1.0, 1.5, 2.0, 3.0};
    return m;
}

QList<TexteEtiquette> tous(const PreferencesStore& p, const QString& barcode, const QString& entreprise, const QString& nom, const QString& prix)
{
    QList<TexteEtiquette> l = {
        {QStringLiteral("code"), QStringLiteral("Code-barres (chiffres)"), barcode, 1, true, 10, 0xFF000000, true},
        {QStringLiteral("nom"), QStringLiteral("Nom du produit"), nom, 2, true, 9, 0xFF000000, false},
        {QStringLiteral("prix"), QStringLiteral("Prix de vente"), prix, 1, !prix.isEmpty(), 11, 0xFF000000, true},
        {QStringLiteral("entreprise"), QStringLiteral("Nom de l'entreprise"), entreprise, 1, false, 8, 0xFF616161, false},
    };
    // A stored setting replaces the default, field by field. A line stored as visible may have no
    // content; construirePdf skips it then.
    for (auto& t : l) {
        if (const auto v = p.getBool(etCle(t, "visible"))) t.visible = *v;
        if (const auto v = p.getDouble(etCle(t, "taille"))) t.taille = *v;
        if (const auto v = p.getInt(etCle(t, "couleur"))) t.couleur = quint32(*v);
        if (const auto v = p.getBool(etCle(t, "gras"))) t.gras = *v;
    }
    return l;
}

void enregistrer(PreferencesStore& p, const QList<TexteEtiquette>& lignes, double fraction, double marge)
{
    for (const auto& t : lignes) {
        p.setBool(etCle(t, "visible"), t.visible);
        p.setDouble(etCle(t, "taille"), t.taille);
        // An opaque colour such as 0xFF000000 is 4278190080, above the largest signed 32-bit
        // value, so it is widened before being stored.
        p.setInt(etCle(t, "couleur"), qint64(t.couleur));
        p.setBool(etCle(t, "gras"), t.gras);
    }
    p.setDouble(QStringLiteral("etiquette_marge_mm"), marge);
    p.setDouble(QStringLiteral("etiquette_codebarres"), fraction);
}

QString textePrix(const QVariant& pv, const QString& devise)
{
    bool ok = false;
    const double prix = texteOuVide(pv).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    // Written as a negated comparison so that NaN is refused along with zero and negative prices.
    if (!ok || !(prix > 0)) return {};
    // Two decimals are forced so that a point is present and the trimming stops there: 100 becomes
    // "100.00", "100." and then "100". 1500 goes from "1,500.00" to "1,500", and the comma then
    // becomes a blank.
    QString t = QLocale(QLocale::English, QLocale::UnitedStates).toString(prix, 'f', 2);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t.replace(QLatin1Char(','), QLatin1Char(' ')) + QLatin1Char(' ') + devise;
}

std::optional<double> lireMm(const QString& texte)
{
    // A length of a label: at most a metre, to the hundredth of a millimetre; « 1e308 » is no size
    // to lay a page out at.
    const nombres::Saisie s = nombres::lireSaisie(texte, {.decimales = 2, .maximum = 1000, .montant = false});
    if (!s) return std::nullopt;
    return s.valeur;
}

double largeurUtile(const QString& champ, double largeur)
{
    const auto v = lireMm(champ);
    // The upper bound is raised to 8 because std::clamp needs ordered bounds, and a custom width
    // being typed can be below 8.
    if (v && *v > 0) return std::clamp(*v, 8.0, std::max(8.0, largeur));
    return largeur;
}

int nombreEtiquettes(const QString& champ)
{
    bool ok = false;
    const int n = champ.trimmed().toInt(&ok);
    if (!ok || n < 1) return 1;
    return std::min(n, 200);
}

int formatPour(double largeur, double hauteur)
{
    // Width and height must both match exactly, in that order: 50 × 30 gives 1, while 30 × 50
    // gives -1.
    for (int i = 0; i < formats().size(); ++i)
        if (formats()[i].largeur == largeur && formats()[i].hauteur == hauteur) return i;
    return -1;
}

QByteArray construirePdf(const Parametres& p)
{
    const double W = p.largeur, H = p.hauteur, m = p.marge, t = p.margeHaut;
    // The width has to be at least 4 for these bounds to be ordered; the sheet refuses anything
    // under 10.
    const double Uu = std::clamp(p.largeurUtile, 4.0, W);
    // The strip the printer cannot reach is added to the right margin. With 70 mm, 60 usable and a
    // margin of 0.5, the right margin is 10.5 and the box is 59 wide, which adds up to 70.
    const FormatPdf format{W * etMm, H * etMm, m * etMm, t * etMm, (W - Uu + m) * etMm, m * etMm};
    const double boiteL = std::clamp(Uu - 2 * m, 1.0, Uu) * etMm, boiteH = std::clamp(H - t - m, 1.0, H) * etMm;
    QList<TexteEtiquette> imprimees;
    for (const auto& l : p.lignes)
        if (l.visible && !l.contenu.trimmed().isEmpty()) imprimees.append(l);
    // When there is text, the bars leave it at least a fifth of the box. A 30 mm label at 0.8 asks
    // for 24 mm, but with margins of 0.5 the box is 29 mm and the bars get 23.2.
    const double codeH = std::clamp(H * p.fraction * etMm, 6.0, std::max(6.0, imprimees.isEmpty() ? boiteH : boiteH * 0.8));

    EcriturePdf e(QStringLiteral("Étiquette"));
    // Each line's font and its cut text, measured once for every page.
    struct Place {
        QFont police;
        QColor couleur;
        QStringList lignes;
        double hauteurLigne;
    };
    QList<Place> places;
    // This sum must mirror the vertical steps of the drawing loop, 1 mm after the bars and 0.4 mm
    // before each text, or centring would be off.
    double total = codeH + 1 * etMm;
    for (const auto& l : imprimees) {
        Place pl;
        pl.police = e.police(l.taille, l.gras);
        pl.couleur = QColor::fromRgba(l.couleur);
        const QFontMetricsF mf = e.mesures(pl.police);
        pl.hauteurLigne = mf.height();
        pl.lignes = etCouper(l.contenu, mf, boiteL, std::max(1, l.lignes));
        total += 0.4 * etMm + pl.hauteurLigne * pl.lignes.size();
        places.append(pl);
    }
    const QRectF boite(format.margeGauche, format.margeHaut, boiteL, boiteH);
    // Content taller than the box starts at the top, so the bars stay whole and the clip cuts the
    // last lines.
    const double depart = p.centrer ? boite.top() + std::max(0.0, (boiteH - total) / 2) : boite.top();
    for (int n = 0; n < std::max(1, p.nombre); ++n) {
        QPainter& pe = e.nouvellePage(format);
        // Paired with restore() so that the clip, font and pen of one label do not carry over to
        // the painter's later use.
        pe.save();
        pe.setClipRect(boite);
        double y = depart;
        CodesPdf::dessiner(pe, QRectF(boite.left(), y, boiteL, codeH), TypeCode::Code128, p.barcode);
        y += codeH + 1 * etMm;
        for (const auto& pl : places) {
            y += 0.4 * etMm;
            pe.setFont(pl.police);
            pe.setPen(pl.couleur);
            for (const auto& ligne : pl.lignes) {
                pe.drawText(QRectF(boite.left(), y, boiteL, pl.hauteurLigne), int(Qt::AlignHCenter | Qt::AlignTop), ligne);
                y += pl.hauteurLigne;
            }
        }
        pe.restore();
    }
    return e.finir();
}
}
