/*
 * Maps the font labels stored in a document to faces that really exist, for the export and for the
 * screen. policeDef turns a label into a family, and resoudrePolice asks the font database whether
 * that family has a face of the wanted style. planifierPolices looks up once what a whole export
 * needs and settles the fallbacks, so that drawing only reads the plan; faceEcran answers for a
 * single mention at a time.
 */
#include "notavo/notavo_polices.h"
#include "notavo/notavo_document.h"
#include "services/pdf/polices_pdf.h"
#include <QFontDatabase>
#include "components/polices_embarquees.h"

namespace zolt {

QList<StylePolice> PoliceDef::styles() const
{
    if (!italiques) return {StylePolice::Normal, StylePolice::Gras};
    return {StylePolice::Normal, StylePolice::Gras, StylePolice::Italique, StylePolice::GrasItalique};
}

const QList<PoliceDef>& tablePolices()
{
    // Built once and kept for the life of the program, so the references that policeDef and
    // policeParDefaut hand out stay valid.
    static const QList<PoliceDef> table = {
        {QStringLiteral("Arial (Arimo)"), QStringLiteral("Arimo")},
        {QStringLiteral("Times New Roman (Tinos)"), QStringLiteral("Tinos")},
        {QStringLiteral("Calibri (Carlito)"), QStringLiteral("Carlito")},
        {QStringLiteral("Courier New (Cousine)"), QStringLiteral("Cousine")},
        {QStringLiteral("Roboto"), QStringLiteral("Roboto")},
        {QStringLiteral("Open Sans"), QStringLiteral("Open Sans")},
        {QStringLiteral("Lato"), QStringLiteral("Lato")},
        {QStringLiteral("Montserrat"), QStringLiteral("Montserrat")},
        {QStringLiteral("Merriweather"), QStringLiteral("Merriweather")},
        {QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans")},
        {QStringLiteral("Nunito"), QStringLiteral("Nunito")},
        {QStringLiteral("Raleway"), QStringLiteral("Raleway")},
        {QStringLiteral("Oswald"), QStringLiteral("Oswald"), false},
        {QStringLiteral("Poppins"), QStringLiteral("Poppins")},
        {QStringLiteral("Lora"), QStringLiteral("Lora")},
        {QStringLiteral("Playfair Display"), QStringLiteral("Playfair Display")},
        {QStringLiteral("Roboto Slab"), QStringLiteral("Roboto Slab"), false},
        {QStringLiteral("Roboto Mono"), QStringLiteral("Roboto Mono")},
        {QStringLiteral("Source Code Pro"), QStringLiteral("Source Code Pro")},
        {QStringLiteral("Ubuntu"), QStringLiteral("Ubuntu")},
    };
    return table;
}

const PoliceDef& policeDef(const QString& libelle)
{
    for (const PoliceDef& d : tablePolices())
        if (d.libelle == libelle) return d;
    return tablePolices().first();
}

void assurerPolicesNotavo()
{
    // Registers the typefaces the program carries once; cheap on every later call.
    assurerPolicesEmbarquees();
}

std::optional<QString> resoudrePolice(const QString& famille, StylePolice style)
{
    // Must come before the family test, or a face carried by the program could be reported
    // missing.
    assurerPolicesNotavo();
    if (!QFontDatabase::hasFamily(famille)) return std::nullopt;
    const bool gras = style == StylePolice::Gras || style == StylePolice::GrasItalique;
    const bool italique = style == StylePolice::Italique || style == StylePolice::GrasItalique;
    // A face of that weight class and slant must exist: the database would otherwise draw a
    // synthesised bold or a slanted regular, which is not the face the document asked for.
    for (const QString& s : QFontDatabase::styles(famille)) {
        const int poids = QFontDatabase::weight(famille, s);
        // Bold accepts weights 600 to 800 and regular 400 to 599: a Medium face passes as regular,
        // while Light (300) and Black (900) match neither.
        const bool estGras = poids >= QFont::DemiBold && poids <= QFont::ExtraBold;
        const bool estNormal = poids >= QFont::Normal && poids < QFont::DemiBold;
        if (QFontDatabase::italic(famille, s) != italique) continue;
        if (gras ? estGras : estNormal) return famille;
    }
    return std::nullopt;
}

QString familleHelvetica()
{
    // The choice is made on the first call and kept, even if fonts are registered later.
    static const QString nom = [] {
        const QString urw = QStringLiteral("Nimbus Sans");
        return QFontDatabase::hasFamily(urw) ? urw : PolicesPdf::famille();
    }();
    return nom;
}

QFont FacePolice::font(double taille) const
{
    QFont f(famille);
    // Without merging, a character the face lacks is not borrowed from another font.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    // Qt needs a size above zero, so a tiny or negative one becomes 0.5.
    f.setPointSizeF(std::max(0.5, taille));
    f.setBold(gras);
    f.setItalic(italique);
    return f;
}

const FacePolice& FacesLibelle::pour(bool g, bool i) const
{
    if (g && i) return grasItalique;
    if (i) return italique;
    if (g) return gras;
    return normal;
}

const FacesLibelle& PlanPolices::pour(const std::optional<QString>& police) const
{
    // The plan must hold at least one entry, even when police has a value, since the fallback
    // argument is evaluated first. planifierPolices ensures it by starting its list with the
    // default label.
    const QString cherche = police.value_or(libelles.first().libelle);
    for (const FacesLibelle& f : libelles)
        if (f.libelle == cherche) return f;
    return libelles.first();
}

PlanPolices planifierPolices(const DocumentNotavo& doc, const QString& policeDefautDoc, const ResolveurPolice& resoudre)
{
    bool besoinGras = false, besoinItalique = false, besoinGrasItalique = false;
    QStringList libelles{policeDefautDoc};
    for (const Elem& e : doc.elems) {
        if (e.type != QLatin1String("text")) continue;
        // Bold italic asks for the two simpler styles as well; bold is what replaces a missing
        // bold italic.
        if (e.gras && e.italique) besoinGrasItalique = besoinGras = besoinItalique = true;
        else if (e.gras) besoinGras = true;
        else if (e.italique) besoinItalique = true;
        if (e.police && !libelles.contains(*e.police)) libelles << *e.police;
    }
    PlanPolices plan;
    for (const QString& libelle : libelles) {
        const PoliceDef& d = policeDef(libelle);
        // Notes the lookup before making it, so chargements also names faces that were not found.
        // With Lato as the only label and one italic mention it holds "Lato/normal" and
        // "Lato/italique".
        const auto charger = [&](StylePolice s, const char* nom) {
            plan.chargements << d.famille + QLatin1Char('/') + QLatin1String(nom);
            return resoudre(d.famille, s);
        };
        FacesLibelle f;
        f.libelle = libelle;
        const auto normal = charger(StylePolice::Normal, "normal");
        f.normal = normal ? FacePolice{*normal, false, false} : FacePolice{familleHelvetica(), false, false};
        // Starts every style from the regular face, so a style that is not needed or has no italic
        // still has a usable face.
        f.gras = f.italique = f.grasItalique = f.normal;
        if (besoinGras) {
            const auto g = charger(StylePolice::Gras, "gras");
            f.gras = g ? FacePolice{*g, true, false} : FacePolice{familleHelvetica(), true, false};
        }
        if (besoinItalique && d.italiques) {
            if (const auto i = charger(StylePolice::Italique, "italique")) f.italique = FacePolice{*i, false, true};
        }
        if (besoinGrasItalique) {
            const auto gi = d.italiques ? charger(StylePolice::GrasItalique, "grasItalique") : std::nullopt;
            // Uses f.gras, so the bold step must have run before this one.
            f.grasItalique = gi ? FacePolice{*gi, true, true} : f.gras;
        }
        plan.libelles << f;
    }
    return plan;
}

FacePolice faceEcran(const std::optional<QString>& police, const QString& policeDefautDoc, bool gras, bool italique)
{
    const PoliceDef& d = policeDef(police.value_or(policeDefautDoc));
    const StylePolice s = gras && italique ? StylePolice::GrasItalique : gras ? StylePolice::Gras : italique ? StylePolice::Italique : StylePolice::Normal;
    if (resoudrePolice(d.famille, s)) return {d.famille, gras, italique};
    if (resoudrePolice(d.famille, StylePolice::Normal)) {
        // A missing italic shows upright, a missing bold italic as the bold face.
        if (gras && resoudrePolice(d.famille, StylePolice::Gras)) return {d.famille, true, false};
        if (!gras) return {d.famille, false, false};
    }
    return {familleHelvetica(), gras, italique};
}
}
