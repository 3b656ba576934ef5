#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace zolt::cartes {

// A card template of the user's own design: background images of the two faces, typeface,
// palette, text tone, size factors and the shift of the verso block. It says nothing of who
// holds the card, so every card designer (workers, subscribers, pupils) shares it. Values are
// kept as read: the editor limits what it offers and the drawing applies its own bounds.
struct ModeleCarte {
    QString id = QStringLiteral("tpl_0");
    QString name = QStringLiteral("Mon modèle");
    QString rectoBg, versoBg, font;
    double fontScale = 1, qrScale = 1, photoScale = 1;
    int paletteIndex = 0;
    bool lightText = false, showHeader = true, showBottomMatricule = false;
    double vTop = 0, vRight = 0, vBottom = 0, vLeft = 0;
    double rectoNameScale = 1, rectoInfoScale = 1, versoNameScale = 1, versoMatriculeScale = 1, versoScanScale = 1;
    int nameCase = 0;

    // Never fails on an object: a member of the wrong type takes its default.
    static ModeleCarte fromJson(const QJsonObject& o);
    // The 22 members (a JSON object keeps them sorted by name).
    QJsonObject toJson() const;
    // The same members as compact JSON text, in field order, as stored and carried in bundles.
    QByteArray enTexte() const;
    // A new template on the given palette, with a fresh id.
    static ModeleCarte blank(int palette);
    bool operator==(const ModeleCarte&) const = default;
};

// "tpl_" and the time in microseconds since the epoch (from the program's clock; two ids asked
// within one millisecond still differ).
QString nouvelIdModele();

// The stored list: a JSON array of templates. Text that is not an array loads nothing;
// elements that are not objects are skipped.
QList<ModeleCarte> lireModeles(const QString& json);
QString ecrireModeles(const QList<ModeleCarte>& modeles);
// An object's members as compact JSON text in the order given (members absent from it are left out).
QByteArray objetOrdonne(const QJsonObject& o, const QStringList& ordre);

// The holder's name in the template's letter case: 1 capitals, 2 small letters, 3 first letter
// of each space-separated word in capitals (empty words stay empty), otherwise unchanged.
QString casseNom(const QString& nom, int nameCase);

// The verso's QR side and the factor of its texts: the code grows with `qrScale`, the texts
// shrink to leave it room.
struct DispositionVerso {
    double cote, facteurTexte;
};
DispositionVerso dispositionVerso(const ModeleCarte& m);
}
