#pragma once
#include <QObject>

namespace zolt {

// Receipt header and body font sizes.
class PoliceRecu : public QObject {
    Q_OBJECT
public:
    static PoliceRecu& instance();
    static constexpr double enteteParDefaut = 13;
    static constexpr double normalParDefaut = 11;
    double entete() const { return _entete; }
    double normal() const { return _normal; }
    void definir(double entete, double normal);
    // Reads taille_entete and taille_normal as decimal texts; 13 and 11 when absent or not numbers.
    static void charger();
signals:
    void change();
private:
    double _entete = enteteParDefaut;
    double _normal = normalParDefaut;
};
}
