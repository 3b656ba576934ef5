#pragma once
#include "services/pdf/format_pdf.h"
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <optional>

namespace zolt {

// Where the stamp sits on the receipt; the index is what the preferences store.
enum class PositionCachet { hautGauche, hautDroite, centre, basGauche, basCentre, basDroite };

// Alignment of a position inside a rectangle (shared by the receipts and the settings preview).
Qt::Alignment alignementDe(PositionCachet p);
QString libelleDe(PositionCachet p);

// The values CachetRecu::enregistrer writes; the absent ones are left alone.
struct ReglagesCachet {
    std::optional<bool> actif_;
    std::optional<QString> chemin_;
    std::optional<double> taille_;
    std::optional<double> opacite_;
    std::optional<PositionCachet> position_;
};

// The stamp (a seal or a signature) laid over the pages of the receipts that ask for it.
class CachetRecu : public QObject {
    Q_OBJECT
public:
    static CachetRecu& instance();
    bool actif() const { return _actif; }
    QString chemin() const { return _chemin; }
    double taillePct() const { return _taille; }
    double opacite() const { return _opacite; }
    PositionCachet position() const { return _position; }
    // The image file's bytes, read by charger when the stamp is on; empty when none.
    const QByteArray& image() const { return _image; }

    // Reads the stamp settings and, when the stamp is on, its image. A store error turns the
    // stamp off; a missing or unreadable file only leaves the receipts without a stamp.
    static void charger();
    // Sets then stores each value given, in order; the image is read again only by charger.
    // Throws std::runtime_error when the preference store fails.
    static void enregistrer(const ReglagesCachet& r);
    // The overlay a receipt of that page width draws over each page, or nothing (an empty
    // function) when no stamp image is loaded.
    static CalquePdf calque(double largeurPagePt);
    // What the overlay uses: the stamp width for a page width (5 to 90 % of it) and the opacity
    // (0.1 to 1).
    static double largeurPour(double largeurPagePt);
    static double opaciteEffective();

    static constexpr const char* cleActif = "cachet_recu_actif";
    static constexpr const char* cleChemin = "cachet_recu_chemin";
    static constexpr const char* cleTaille = "cachet_recu_taille";
    static constexpr const char* cleOpacite = "cachet_recu_opacite";
    static constexpr const char* clePosition = "cachet_recu_position";

    void reinitialiser();

signals:
    void change();

private:
    bool _actif = false;
    QString _chemin;
    double _taille = 35;
    double _opacite = 0.85;
    PositionCachet _position = PositionCachet::basDroite;
    QByteArray _image;
};
}
