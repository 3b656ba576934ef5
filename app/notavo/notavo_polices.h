#pragma once
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zolt {

struct DocumentNotavo;

enum class StylePolice { Normal, Gras, Italique, GrasItalique };

// An entry of the editor's font table: the label shown and stored, the typeface family, and
// whether it has italic faces (two entries have only regular and bold).
struct PoliceDef {
    QString libelle;
    QString famille;
    bool italiques = true;
    // The styles the entry offers, in loading order (regular, bold, then the italic ones).
    QList<StylePolice> styles() const;
};

// The table's 20 entries in order.
const QList<PoliceDef>& tablePolices();
// The entry of that label; a label not in the table counts as the first entry.
const PoliceDef& policeDef(const QString& libelle);
inline const QString& policeParDefaut() { return tablePolices().first().libelle; }

// Where a family's face of that style comes from: the family as the font database names it,
// when a face of that style is installed or shipped with the program; none otherwise (the
// caller then takes the fallback its rules name). Fonts shipped with the program are registered
// on the first call.
std::optional<QString> resoudrePolice(const QString& famille, StylePolice style);

// Registers the faces shipped with the program with the font database, once; on the interface
// thread before the first lookup (the screen does it when it opens).
void assurerPolicesNotavo();

// The stand-in for the PDF's built-in Helvetica, embedded like every other face.
QString familleHelvetica();

// A face ready to draw: the family, and the bold and italic it is drawn with (never a
// synthesised style).
struct FacePolice {
    QString famille;
    bool gras = false;
    bool italique = false;
    QFont font(double taille) const;
};

// The faces of one label for an export, each style as the export's rules resolve it.
struct FacesLibelle {
    QString libelle;
    FacePolice normal, gras, italique, grasItalique;
    const FacePolice& pour(bool g, bool i) const;
};

// The faces an export uses: the default label first, then each mention's own label, with the
// styles some mention needs loaded for every label. `chargements` names each face looked up
// ("Lato/gras"), in order.
struct PlanPolices {
    QList<FacesLibelle> libelles;
    QStringList chargements;
    const FacesLibelle& pour(const std::optional<QString>& police) const;
};
// Looks a face up (resoudrePolice, or a stand-in that tests give).
using ResolveurPolice = std::function<std::optional<QString>(const QString& famille, StylePolice style)>;
PlanPolices planifierPolices(const DocumentNotavo& doc, const QString& policeDefautDoc, const ResolveurPolice& resoudre = resoudrePolice);

// The face a mention is shown with on screen: its label's family (the default's when it has
// none), in the style it asks for where that style exists.
FacePolice faceEcran(const std::optional<QString>& police, const QString& policeDefautDoc, bool gras, bool italique);
}
