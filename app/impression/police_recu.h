#pragma once
#include <QObject>

namespace zolt {

// Scales the font sizes that receipt layouts ask for by the merchant's two settings: the header
// size (taille_entete, 13 by default) and the body size (taille_normal, 11 by default).
class PoliceRecu : public QObject {
    Q_OBJECT
public:
    static PoliceRecu& instance();
    static constexpr double enteteParDefaut = 13;
    static constexpr double corpsParDefaut = 11;
    static constexpr double tailleMin = 4;
    static constexpr double tailleMax = 48;

    double reglageEntete() const { return _entete; }
    double reglageCorps() const { return _corps; }
    void definir(double entete, double corps);

    // Reads the two settings (texts holding numbers); a missing or unreadable value gives its
    // default. A store error stops the reading and leaves what was not yet read as it was.
    static void charger();

    // Sizes in points, bounded to 4..48.
    static double entete(double taille);
    static double corps(double taille);
    // A size of 13 pt or more is a heading, anything smaller body text. ("auto" is a keyword.)
    static double auto_(double taille);

    void reinitialiser() { definir(enteteParDefaut, corpsParDefaut); }

signals:
    void change();

private:
    double _entete = enteteParDefaut;
    double _corps = corpsParDefaut;
};
}
