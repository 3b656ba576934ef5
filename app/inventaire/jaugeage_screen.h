#pragma once
#include "components/ecran_module.h"
#include "services/nombres.h"
#include <QList>
#include <QMap>
#include <QPair>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zolt {

// A service station's tank gauging: the measured height of liquid in a tank becomes litres by
// linear interpolation in that tank's calibration table. Nothing is stored.
class JaugeageScreen : public EcranModule {
    Q_OBJECT
public:
    using Table = QList<QPair<double, double>>;   // height (cm) -> volume (litres), by height

    explicit JaugeageScreen(QWidget* parent = nullptr);

    static const QMap<QString, Table>& tables();
    // Volume of the table at that height: 0 at or below the first point, the capacity at or
    // above the last one, 0 for a height that is not a number.
    static double interpoler(const Table& table, double hauteur);
    // The same, for the tank selected on screen.
    double convertirEnLitres(double hauteur) const;
    // The height typed, in centimetres to the hundredth (a comma or a point before them, empty
    // is 0); a refusal carries its French reason.
    static nombres::Saisie lireHauteur(const QString& texte);
    // Shortest decimal form with at least one decimal (12 -> "12.0").
    static QString hauteurTexte(double hauteur);

    QString citerne() const { return _citerne; }
    double hauteur() const { return _hauteur; }
    double volume() const { return _volume; }

private:
    void recalculer();
    void enregistrer();

    QComboBox* _choix;
    QLineEdit* _champ;
    QLabel* _resultat;
    QPushButton* _enregistrer;
    QString _citerne = QStringLiteral("Citerne A");
    double _hauteur = 0;
    double _volume = 0;
};
}
