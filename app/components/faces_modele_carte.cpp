#include "components/faces_modele_carte.h"
#include "components/polices_embarquees.h"
#include "services/pdf/polices_pdf.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <algorithm>
#include <cmath>

namespace zolt::cartes {

const std::array<Palette, 6>& palettes()
{
    static const std::array<Palette, 6> p{{{"Bleu nuit", 0xFF002060, 0xFFFFC107, 0xFFEAF0FB, 0xFFFFFFFF},
                                           {"Émeraude", 0xFF0B6E4F, 0xFF8BD3B0, 0xFFE6F4EE, 0xFFFFFFFF},
                                           {"Bordeaux", 0xFF7B1E2B, 0xFFD9A441, 0xFFF7E9E9, 0xFFFFFFFF},
                                           {"Indigo", 0xFF3F3D9C, 0xFF9C97F0, 0xFFECEBFB, 0xFFFFFFFF},
                                           {"Ardoise", 0xFF22252B, 0xFF00B8A9, 0xFFEDEEF0, 0xFFFFFFFF},
                                           {"Océan", 0xFF0277BD, 0xFF7FD3FF, 0xFFE3F4FD, 0xFFFFFFFF}}};
    return p;
}

const QStringList& famillesModele()
{
    static const QStringList f{QStringLiteral("Montserrat"), QStringLiteral("Poppins"), QStringLiteral("Lato"),
                               QStringLiteral("Roboto"),     QStringLiteral("Oswald"),  QStringLiteral("Raleway"),
                               QStringLiteral("Nunito"),     QStringLiteral("Playfair Display"), QStringLiteral("Merriweather")};
    return f;
}

QString familleModele(const QString& font)
{
    static QMutex verrou;
    static QHash<QString, QString> connues;
    if (font.isEmpty() || !famillesModele().contains(font)) return PolicesPdf::famille();
    // The families with no Debian package are carried by the program itself.
    if (assurerPolicesEmbarquees().contains(font)) return font;
    QMutexLocker l(&verrou);
    if (auto it = connues.constFind(font); it != connues.constEnd()) return *it;
    // Debian's font packages keep each family in its own folder (fonts-lato, fonts-roboto...):
    // its regular and bold faces are registered; a family without files falls back.
    QString trouvee;
    QString dossier = font.toLower();
    dossier.remove(QLatin1Char(' '));
    const QString compact = QString(font).remove(QLatin1Char(' '));
    // Some packages keep the faces one folder further down (fonts-roboto: unhinted/RobotoTTF/).
    for (const QString& racine : {QStringLiteral("/usr/share/fonts/truetype/"), QStringLiteral("/usr/share/fonts/opentype/")}) {
        QDirIterator it(racine + dossier, {compact + QStringLiteral("-Regular.ttf"), compact + QStringLiteral("-Bold.ttf")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const int id = QFontDatabase::addApplicationFont(it.next());
            const QStringList noms = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (!noms.isEmpty() && trouvee.isEmpty()) trouvee = noms.first();
        }
    }
    if (trouvee.isEmpty()) trouvee = PolicesPdf::famille();
    connues.insert(font, trouvee);
    return trouvee;
}

namespace {
using Sorte = ElementCarte::Sorte;

// Sizes of the two renderings (screen units / points).
struct Tailles {
    double gauche, haut, droite, bas;
    double logo, ecartLogo, entreprise, titre, espacementTitre, ecartCorps;
    double photoBase, photoMin, photoMax, rayonPhoto, ecartPhoto;
    double nom, barre, boiteLibelle, libelle, valeur, espaceLigne, numeroBas, espacementBas, mention;
    double interligneTitre;
    int poidsValeur;
};
const Tailles ecran{9, 8, 9, 7, 24, 6, 11, 6.5, 0.6, 6, 62, 42, 96, 8, 9, 13, 36, 54, 7, 9, 1.5, 7, 0.5, 6.5, 0, QFont::DemiBold};
const Tailles pdf{10, 8, 10, 7, 26, 7, 10.5, 6, 0.8, 5, 66, 44, 104, 6, 10, 12.5, 38, 48, 6.5, 8.5, 1.8, 6.5, 0.8, 6, -1.5, QFont::Bold};

// Factors read from elsewhere are kept as they are; drawing holds them to sizes a card can show.
double borne(double v) { return std::isfinite(v) ? std::clamp(v, 0.1, 4.0) : 1.0; }
// A verso shift past the card's own size only moves the block out of sight.
double borneMarge(double v) { return std::isfinite(v) ? std::clamp(v, -300.0, 300.0) : 0.0; }

struct Teintes {
    QColor texte, libelle, entete, fondRecto, fondVerso, primaire, accent, clair;
};

Teintes teintes(const ModeleCarte& m, CibleFace cible)
{
    const Palette& p = palettes().at(std::clamp(m.paletteIndex, 0, 5));
    const QColor primaire = QColor::fromRgba(p.primaire), accent = QColor::fromRgba(p.accent), clair = QColor::fromRgba(p.clair);
    const bool e = cible == CibleFace::Ecran;
    if (!m.lightText)
        return {e ? QColor::fromRgba(0xDD000000) : QColor(Qt::black), QColor(0x61, 0x61, 0x61), primaire, clair, QColor(Qt::white), primaire, accent, clair};
    return {QColor(Qt::white), e ? QColor::fromRgba(0xB3FFFFFF) : QColor::fromRgba(0xD9FFFFFF), QColor(Qt::white), primaire, primaire, primaire, accent, clair};
}

QFont policeFace(const QString& famille, double taille, int poids = QFont::Normal, bool italique = false, double espacement = 0)
{
    QFont f(famille);
    f.setPointSizeF(std::max(0.5, taille));
    f.setWeight(QFont::Weight(poids));
    f.setItalic(italique);
    if (espacement != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, espacement);
    return f;
}

ElementCarte elementRectangle(const QRectF& r, const QColor& c, double rayon = 0)
{
    ElementCarte e;
    e.zone = r;
    e.couleur = c;
    e.rayon = rayon;
    return e;
}

ElementCarte elementTexte(const QRectF& r, const QString& t, const QFont& f, const QColor& c, int lignes, Qt::Alignment a = Qt::AlignLeft, bool ellipse = false,
                   double interligne = 0)
{
    ElementCarte e;
    e.sorte = Sorte::Texte;
    e.zone = r;
    e.texte = t;
    e.police = f;
    e.couleur = c;
    e.lignes = lignes;
    e.alignement = a;
    e.ellipse = ellipse;
    e.interligne = interligne;
    return e;
}

// The ground (image to cover, else flat colour) and the scrim that keeps texts readable on it.
void fond(FaceElements& face, const QImage& image, const QColor& uni, bool clair, CibleFace cible, bool recto)
{
    const QRectF tout(QPointF(0, 0), face.taille);
    if (!image.isNull()) {
        ElementCarte e;
        e.sorte = Sorte::Image;
        e.zone = tout;
        e.image = image;
        face.elements << e;
    } else {
        face.elements << elementRectangle(tout, uni);
    }
    ElementCarte v;
    v.sorte = Sorte::Degrade;
    v.zone = tout;
    if (cible == CibleFace::Pdf) {
        v.opacite = 0.42;
        v.couleur = clair ? QColor(0, 0, 0) : QColor(255, 255, 255);
        v.couleurHaut = clair ? QColor::fromRgbF(0.2, 0.2, 0.2) : QColor::fromRgbF(0.88, 0.88, 0.88);
    } else if (clair) {
        v.couleur = QColor(0, 0, 0, qRound(255 * 0.55));
        v.couleurHaut = QColor(0, 0, 0, qRound(255 * (recto ? 0.15 : 0.20)));
    } else {
        v.couleur = QColor(255, 255, 255, qRound(255 * (recto ? 0.65 : 0.70)));
        v.couleurHaut = QColor(255, 255, 255, qRound(255 * (recto ? 0.30 : 0.35)));
    }
    face.elements << v;
}

QString entreprise(const DonneesCarte& d) { return d.entreprise.isEmpty() ? d.entrepriseVide : d.entreprise.toUpper(); }

bool renseignee(const QString& v) { return !v.isEmpty() && v != QLatin1String("no"); }
}

double cotePhoto(const ModeleCarte& m, CibleFace cible)
{
    const Tailles& t = cible == CibleFace::Ecran ? ecran : pdf;
    const double s = std::isfinite(m.photoScale) ? m.photoScale : 1;
    return std::clamp(s * t.photoBase, t.photoMin, t.photoMax);
}

FaceElements rectoModele(const ModeleCarte& m, const DonneesCarte& d, const QImage& image, CibleFace cible, double largeurEcran)
{
    const bool surEcran = cible == CibleFace::Ecran;
    const Tailles& t = surEcran ? ecran : pdf;
    const Teintes c = teintes(m, cible);
    const QString famille = familleModele(m.font);
    const double f = borne(m.fontScale) * d.reduction;
    FaceElements face;
    face.taille = surEcran ? QSizeF(largeurEcran, largeurEcran * hauteurId1 / largeurId1) : QSizeF(largeurId1, hauteurId1);
    face.rayonCoins = surEcran ? 10 : 0;
    fond(face, image, c.fondRecto, m.lightText, cible, true);

    const QRectF contenu(t.gauche, t.haut, face.taille.width() - t.gauche - t.droite, face.taille.height() - t.haut - t.bas);
    // Header: laid out even when hidden, so that the body stays where it is.
    const bool logo = !d.logo.isNull();
    const double xTexte = contenu.x() + (logo ? t.logo + t.ecartLogo : 0), wTexte = contenu.right() - xTexte;
    const QFont fe = policeFace(famille, t.entreprise * f, QFont::Bold), ft = policeFace(famille, t.titre * f, QFont::Normal, false, t.espacementTitre);
    const double h1 = hauteurTexte(entreprise(d), fe, wTexte, 2, t.interligneTitre), h2 = hauteurTexte(d.titre, ft, wTexte, 1);
    const double hEntete = std::max(logo ? t.logo : 0.0, h1 + h2);
    if (m.showHeader) {
        if (logo) {
            ElementCarte cercle;
            cercle.sorte = Sorte::Image;
            cercle.zone = QRectF(contenu.x(), contenu.y() + (hEntete - t.logo) / 2, t.logo, t.logo);
            cercle.rond = true;
            cercle.couleur = Qt::white;
            cercle.image = d.logo;
            face.elements << cercle;
        }
        const double y = contenu.y() + (hEntete - h1 - h2) / 2;
        face.elements << elementTexte(QRectF(xTexte, y, wTexte, h1), entreprise(d), fe, c.entete, 2, Qt::AlignLeft, surEcran, t.interligneTitre);
        face.elements << elementTexte(QRectF(xTexte, y + h1, wTexte, h2), d.titre, ft, c.libelle, 1, Qt::AlignLeft, surEcran);
    }

    // Bottom row: the number at the left and/or the mention at the right.
    double bas = contenu.bottom();
    if (m.showBottomMatricule || !d.mention.isEmpty()) {
        const QFont fn = policeFace(famille, t.numeroBas * f, QFont::Bold, false, t.espacementBas), fm = policeFace(famille, t.mention * f, QFont::Normal, true);
        const QString numero = d.prefixeBas + d.numero;
        const double wNumero = m.showBottomMatricule ? std::min(contenu.width(), largeurTexte(numero, fn) + 2) : 0;
        const double hn = m.showBottomMatricule ? hauteurTexte(numero, fn, contenu.width(), 1) : 0;
        const double hm = d.mention.isEmpty() ? 0 : hauteurTexte(d.mention, fm, std::max(1.0, contenu.width() - wNumero), 1);
        const double h = std::max(hn, hm);
        bas -= h;
        if (m.showBottomMatricule) face.elements << elementTexte(QRectF(contenu.x(), bas + (h - hn), wNumero, hn), numero, fn, c.texte, 1);
        if (!d.mention.isEmpty())
            face.elements << elementTexte(QRectF(contenu.x() + wNumero, bas + (h - hm), contenu.width() - wNumero, hm), d.mention, fm, c.libelle, 1, Qt::AlignRight,
                                   surEcran);
    }

    // Body: the photo frame, then the name, the accent bar and the information lines.
    const double haut = contenu.y() + hEntete + t.ecartCorps;
    const QRectF corps(contenu.x(), haut, contenu.width(), std::max(0.0, bas - haut));
    double x = corps.x();
    if (d.afficherPhoto) {
        const double s = cotePhoto(m, cible);
        ElementCarte cadre;
        cadre.sorte = Sorte::Image;
        cadre.zone = QRectF(corps.x(), corps.y(), s, s);
        cadre.rayon = t.rayonPhoto;
        cadre.couleur = surEcran ? QColor(c.clair.red(), c.clair.green(), c.clair.blue(), qRound(255 * 0.9)) : c.clair;
        cadre.image = d.photo;
        cadre.bordure = c.entete;
        cadre.epaisseur = 1.5;
        cadre.coupe = corps;
        if (d.photo.isNull()) {
            face.elements << cadre;
            const QFont fi = policeFace(famille, surEcran ? 0.4 * s : 24, QFont::Bold);
            const QString ini = d.initiales.isEmpty() ? QStringLiteral("?") : d.initiales;
            const double hi = hauteurTexte(ini, fi, s, 1);
            ElementCarte initiales = elementTexte(QRectF(cadre.zone.x(), cadre.zone.y() + (s - hi) / 2, s, hi), ini, fi, c.primaire, 1, Qt::AlignHCenter);
            initiales.coupe = corps;
            face.elements << initiales;
        } else {
            face.elements << cadre;
        }
        x += s + t.ecartPhoto;
    }
    const double w = corps.right() - x;
    double y = corps.y();
    QList<ElementCarte> colonne;
    const QString nom = casseNom(d.nom, m.nameCase);
    const QFont fnom = policeFace(famille, t.nom * f * borne(m.rectoNameScale), QFont::Bold);
    const double hNom = hauteurTexte(nom, fnom, w, 2, t.interligneTitre);
    colonne << elementTexte(QRectF(x, y, w, hNom), nom, fnom, c.entete, 2, Qt::AlignLeft, surEcran, t.interligneTitre);
    y += hNom + 3;
    colonne << elementRectangle(QRectF(x, y, t.barre, 2), c.accent);
    y += 2 + 4;
    const double fi = f * borne(m.rectoInfoScale);
    const QFont fl = policeFace(famille, t.libelle * fi, QFont::Bold), fv = policeFace(famille, t.valeur * fi, t.poidsValeur);
    for (const auto& [libelle, valeur] : d.lignes) {
        if (!renseignee(valeur)) continue;
        const double hl = hauteurTexte(libelle.toUpper(), fl, t.boiteLibelle, 0), hv = hauteurTexte(valeur, fv, w - t.boiteLibelle, 1);
        colonne << elementTexte(QRectF(x, y, t.boiteLibelle, hl), libelle.toUpper(), fl, c.libelle, 0);
        colonne << elementTexte(QRectF(x + t.boiteLibelle, y, w - t.boiteLibelle, hv), valeur, fv, c.texte, 1, Qt::AlignLeft, surEcran);
        y += std::max(hl, hv) + t.espaceLigne;
    }
    for (ElementCarte& e : colonne) e.coupe = corps;
    face.elements << colonne;
    return face;
}

FaceElements versoModele(const ModeleCarte& m, const DonneesCarte& d, const QImage& image, CibleFace cible)
{
    const bool surEcran = cible == CibleFace::Ecran;
    const Teintes c = teintes(m, cible);
    const QString famille = familleModele(m.font);
    FaceElements face;
    face.taille = QSizeF(largeurId1, hauteurId1);
    face.rayonCoins = surEcran ? 10 : 0;
    fond(face, image, c.fondVerso, m.lightText, cible, false);

    const DispositionVerso dv = dispositionVerso(m);
    const double q = std::isfinite(dv.cote) ? dv.cote : 71.2, e = std::isfinite(dv.facteurTexte) ? dv.facteurTexte : 0.7625;
    const QRectF interieur(8, 6, face.taille.width() - 16, face.taille.height() - 12);
    const double w = interieur.width();
    const QFont fe = policeFace(famille, 10 * e, QFont::Bold), fn = policeFace(famille, 9.5 * e * borne(m.versoNameScale), QFont::Bold),
                fm = policeFace(famille, 7.5 * e * borne(m.versoMatriculeScale)), fs = policeFace(famille, 6.5 * e * borne(m.versoScanScale));
    const QString nom = casseNom(d.nom, m.nameCase), numero = d.libelleNumeroVerso + d.numero;
    const double he = m.showHeader ? hauteurTexte(entreprise(d), fe, w, 1) : 0;
    const double boite = q + 8;
    const double hn = hauteurTexte(nom, fn, w, 1), hm = hauteurTexte(numero, fm, w, 0), hs = hauteurTexte(d.texteScan, fs, w, 2);
    const double hauteur = (m.showHeader ? he + 6 : 0) + boite + 5 + hn + hm + 3 + hs;
    const double libre = interieur.height() - hauteur;
    const double dx = borneMarge(m.vLeft) - borneMarge(m.vRight);
    double y = surEcran ? interieur.y() + 0.29 * libre + (borneMarge(m.vTop) - borneMarge(m.vBottom))
                        : interieur.y() + 0.71 * libre - (25 + borneMarge(m.vBottom) - borneMarge(m.vTop));
    const double x = interieur.x() + dx;
    if (m.showHeader) {
        face.elements << elementTexte(QRectF(x, y, w, he), entreprise(d), fe, c.texte, 1, Qt::AlignHCenter, surEcran);
        y += he + 6;
    }
    ElementCarte code;
    code.sorte = Sorte::Qr;
    code.zone = QRectF(x + (w - boite) / 2, y, boite, boite);
    code.couleur = Qt::white;
    code.rayon = 4;
    code.bordure = QColor(0xE0, 0xE0, 0xE0);
    code.epaisseur = 0.8;
    code.texte = d.numero;
    // The code itself in its square, inside the white margin of 4.
    ElementCarte boiteCode = code;
    boiteCode.sorte = Sorte::Rectangle;
    face.elements << boiteCode;
    code.zone = code.zone.adjusted(4, 4, -4, -4);
    code.couleur = QColor();
    code.bordure = QColor();
    face.elements << code;
    y += boite + 5;
    face.elements << elementTexte(QRectF(x, y, w, hn), nom, fn, c.texte, 1, Qt::AlignHCenter, surEcran);
    y += hn;
    face.elements << elementTexte(QRectF(x, y, w, hm), numero, fm, c.libelle, 0, Qt::AlignHCenter);
    y += hm + 3;
    face.elements << elementTexte(QRectF(x, y, w, hs), d.texteScan, fs, c.libelle, 2, Qt::AlignHCenter, surEcran);
    return face;
}
}
