/*
 * Holds the settings of the stamp drawn on receipts, keeps them in the preference store, and
 * builds the function that paints the stamp on a page. The single instance is filled by charger,
 * which also loads the image bytes; enregistrer changes values and the store but not those bytes,
 * so charger must follow it for a new image or a newly enabled stamp to take effect. calque then
 * turns the current state into a self-contained painting function, using the limits of largeurPour
 * and opaciteEffective.
 */
#include "impression/cachet_recu.h"
#include "services/preferences_service.h"
#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zolt {

Qt::Alignment alignementDe(PositionCachet p)
{
    switch (p) {
    case PositionCachet::hautGauche: return Qt::AlignTop | Qt::AlignLeft;
    case PositionCachet::hautDroite: return Qt::AlignTop | Qt::AlignRight;
    case PositionCachet::centre: return Qt::AlignCenter;
    case PositionCachet::basGauche: return Qt::AlignBottom | Qt::AlignLeft;
    case PositionCachet::basCentre: return Qt::AlignBottom | Qt::AlignHCenter;
    // The last position leaves the switch and shares the final return, which also covers a value
    // outside the enum. Without a default case, compilers that check enum switches can point out a
    // position added later.
    case PositionCachet::basDroite: break;
    }
    return Qt::AlignBottom | Qt::AlignRight;
}

QString libelleDe(PositionCachet p)
{
    switch (p) {
    case PositionCachet::hautGauche: return QStringLiteral("En haut à gauche");
    case PositionCachet::hautDroite: return QStringLiteral("En haut à droite");
    case PositionCachet::centre: return QStringLiteral("Au centre");
    case PositionCachet::basGauche: return QStringLiteral("En bas à gauche");
    case PositionCachet::basCentre: return QStringLiteral("En bas au centre");
    case PositionCachet::basDroite: break;
    }
    return QStringLiteral("En bas à droite");
}

CachetRecu& CachetRecu::instance()
{
    static CachetRecu c;
    return c;
}

void CachetRecu::reinitialiser()
{
    // Only memory is reset; the stored preferences stay and charger brings them back. These values
    // match the fallbacks used in charger.
    _actif = false;
    _chemin.clear();
    _taille = 35;
    _opacite = 0.85;
    _position = PositionCachet::basDroite;
    _image.clear();
    emit change();
}

namespace {
// Accepts a number stored as a double or as an integer. A NaN or infinite double is treated as
// absent, so the integer is tried next and the caller's default applies last.
std::optional<double> reel(PreferencesStore& p, const char* cle)
{
    const QString c = QString::fromLatin1(cle);
    if (const auto d = p.getDouble(c); d && std::isfinite(*d)) return d;
    if (const auto i = p.getInt(c)) return double(*i);
    return std::nullopt;
}
}

void CachetRecu::charger()
{
    auto& c = instance();
    try {
        auto& p = PreferencesService::instance().init();
        c._actif = p.texte(QString::fromLatin1(cleActif)) == QLatin1String("oui");
        c._chemin = p.texte(QString::fromLatin1(cleChemin));
        c._taille = reel(p, cleTaille).value_or(35);
        c._opacite = reel(p, cleOpacite).value_or(0.85);
        const qint64 index = p.getInt(QString::fromLatin1(clePosition)).value_or(5);
        // Clamped before the cast so that the enum holds a declared position: a stored 9 becomes
        // 5, bottom right, and -1 becomes 0, top left.
        c._position = PositionCachet(std::clamp<qint64>(index, 0, 5));
        // Emptied first so that the earlier image does not survive when the stamp is off or its
        // file cannot be read.
        c._image.clear();
        if (c._actif && !c._chemin.isEmpty() && QFile::exists(c._chemin)) {
            QFile f(c._chemin);
            if (f.open(QIODevice::ReadOnly)) c._image = f.readAll();
        }
    } catch (...) {
        c._actif = false;
        c._image.clear();
    }
    emit c.change();
}

void CachetRecu::enregistrer(const ReglagesCachet& r)
{
    auto& c = instance();
    auto& p = PreferencesService::instance().init();
    // A failed write throws at once: later values are not handled, change is not emitted, and the
    // values already set in memory remain.
    auto verifier = [](bool ok) {
        if (!ok) throw std::runtime_error("Enregistrement des réglages du cachet impossible.");
    };
    if (r.actif_) {
        c._actif = *r.actif_;
        verifier(p.setString(QString::fromLatin1(cleActif), *r.actif_ ? QStringLiteral("oui") : QStringLiteral("non")));
    }
    if (r.chemin_) {
        c._chemin = *r.chemin_;
        verifier(p.setString(QString::fromLatin1(cleChemin), *r.chemin_));
    }
    if (r.taille_) {
        c._taille = *r.taille_;
        verifier(p.setDouble(QString::fromLatin1(cleTaille), *r.taille_));
    }
    if (r.opacite_) {
        c._opacite = *r.opacite_;
        verifier(p.setDouble(QString::fromLatin1(cleOpacite), *r.opacite_));
    }
    if (r.position_) {
        c._position = *r.position_;
        verifier(p.setInt(QString::fromLatin1(clePosition), int(*r.position_)));
    }
    emit c.change();
}

double CachetRecu::largeurPour(double largeurPagePt)
{
    // NaN would pass through std::clamp unchanged, hence the test first. On a page 200 points
    // wide, 35 gives 70 points, and 2 is raised to 5 %, giving 10 points.
    const double t = std::isfinite(instance()._taille) ? instance()._taille : 35;
    return largeurPagePt * std::clamp(t, 5.0, 90.0) / 100.0;
}

double CachetRecu::opaciteEffective()
{
    const double o = std::isfinite(instance()._opacite) ? instance()._opacite : 0.85;
    return std::clamp(o, 0.1, 1.0);
}

CalquePdf CachetRecu::calque(double largeurPagePt)
{
    const auto& c = instance();
    if (c._image.isEmpty()) return {};
    QImage image;
    // Bytes that do not decode leave the receipt without a stamp rather than failing it.
    if (!image.loadFromData(c._image) || image.isNull()) return {};
    const double largeur = largeurPour(largeurPagePt);
    const double opacite = opaciteEffective();
    const Qt::Alignment alignement = alignementDe(c._position);
    // Everything is captured by value, so later setting changes do not affect a receipt already
    // prepared. With a 200 by 600 page, a width of 70 and a 400 by 200 image, the stamp measures
    // 70 by 35 and, at bottom right, starts at (126, 561).
    return [image, largeur, opacite, alignement](QPainter& p, const QRectF& page) {
        const QRectF zone = page.adjusted(4, 4, -4, -4);
        // The box is the stamp width; the image fits in it, proportions kept, within the page.
        QSizeF taille = QSizeF(image.size()).scaled(QSizeF(largeur, zone.height()), Qt::KeepAspectRatio);
        if (taille.width() > largeur) taille.scale(largeur, taille.height(), Qt::KeepAspectRatio);
        const QSizeF boite(largeur, taille.height());
        double x = zone.left(), y = zone.top();
        if (alignement & Qt::AlignRight) x = zone.right() - boite.width();
        else if (alignement & Qt::AlignHCenter) x = zone.left() + (zone.width() - boite.width()) / 2;
        if (alignement & Qt::AlignBottom) y = zone.bottom() - boite.height();
        else if (alignement & Qt::AlignVCenter) y = zone.top() + (zone.height() - boite.height()) / 2;
        // An image limited by the page height is narrower than its box and is centred in it: 59.2
        // wide in a box of 70 shifts by 5.4.
        const QRectF cible(x + (boite.width() - taille.width()) / 2, y, taille.width(), taille.height());
        // Opacity is painter state; without save and restore, whatever is painted next on the page
        // would be translucent too.
        p.save();
        p.setOpacity(opacite);
        p.drawImage(cible, image);
        p.restore();
    };
}
}
