#pragma once
#include <QImage>
#include <QObject>
#include <QString>

namespace zolt {

// The stamp laid over receipts: on or off, image, size, opacity and position (0..5).
class CachetRecu : public QObject {
    Q_OBJECT
public:
    static CachetRecu& instance();
    bool actif() const { return _actif; }
    QString chemin() const { return _chemin; }
    double taille() const { return _taille; }
    double opacite() const { return _opacite; }
    int position() const { return _position; }
    const QImage& image() const { return _image; }
    // Reads the stamp settings; any error turns the stamp off.
    static void charger();
signals:
    void change();
private:
    bool _actif = false;
    QString _chemin;
    double _taille = 35;
    double _opacite = 0.85;
    int _position = 5;
    QImage _image;
};
}
