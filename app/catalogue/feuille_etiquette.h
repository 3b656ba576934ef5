/*
 * Declares the sheet that holds a barcode label's settings while they are edited. The constructor
 * receives the barcode, the text lines, the format and a custom size; the owner then reads
 * genere() and, when it is true, takes the chosen values from the const getters. Outside code can
 * read these settings but not write them, except the friend class.
 */
#pragma once
#include "catalogue/etiquettes.h"
#include "components/feuille_bas.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace zolt {

// "Étiquette code-barres": a preview drawn to scale and the label's settings. Closing it through
// "Générer l'étiquette" sets genere(); "Fermer" or a tap outside forgets every change.
class FeuilleEtiquette : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleEtiquette(QWidget* ecran, const QString& barcode, const QList<etiquettes::TexteEtiquette>& lignes, int format, double largeurPerso,
                     double hauteurPerso);
    bool genere() const { return _genere; }

    double largeur() const;          // the current label width (mm)
    double hauteur() const;
    double largeurUtile() const;
    int nombre() const;
    int format() const { return _format; }
    double marge() const { return _marge; }
    double margeHaut() const { return _margeHaut; }
    bool centrer() const { return _centrer; }
    double fraction() const { return _fraction; }
    // Refers to the sheet's own list, so copy it if it must outlive the sheet.
    const QList<etiquettes::TexteEtiquette>& lignes() const { return _lignes; }

private:
    void construire();
    void majVue();
    void generer();

    QString _barcode;
    QList<etiquettes::TexteEtiquette> _lignes;
    int _format;
    double _marge, _margeHaut, _fraction;
    bool _centrer;
    // Starts false, so a sheet closed without setting it counts as not generated.
    bool _genere = false;

    QWidget* _apercu;
    QLineEdit* _largeurPerso;
    QLineEdit* _hauteurPerso;
    QWidget* _zonePerso;
    QLineEdit* _utile;
    QLineEdit* _nombre;
    QList<QPushButton*> _chipsFormat, _chipsMarge, _chipsMargeHaut, _chipsPosition;
    QList<QWidget*> _detailsLigne;
    QList<QPushButton*> _boutonsGras;
    QList<QList<QPushButton*>> _nuanciers;
    QList<QLabel*> _taillesLigne;

    friend class ApercuEtiquette;
};
}
