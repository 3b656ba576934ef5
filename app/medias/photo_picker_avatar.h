#pragma once
#include <QImage>
#include <QString>
#include <QToolButton>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zolt {

// A round photo with a small camera badge: the photo picked in it, else the picture at the web
// address, else the stored local file, else the initials. A tap offers "Webcam" or "Fichier
// image"; the picture obtained is reduced, shown and handed to the callback as a file.
class PhotoPickerAvatar : public QToolButton {
    Q_OBJECT
public:
    PhotoPickerAvatar(QString photoUrl, QString photoLocale, QString initiales, int rayon, std::function<void(const QString&)> choisi,
                      QWidget* parent = nullptr);

    // The picked file, once made small, shown and handed on; an empty path hands nothing.
    void prendre(const QString& fichier);
    // The two sources of the menu.
    QCoro::Task<> choisirFichier();
    QCoro::Task<> choisirWebcam();
    QString photoChoisie() const { return _choisie; }
    // What the control shows: "choisie", "web", "locale" or "initiales".
    QString source() const { return _source; }
    // The disc as drawn now (badge included).
    QImage rendu() const { return _rendu; }

private:
    QCoro::Task<> chargerWeb();
    void garder(const QString& fichier);
    void dessiner(const QImage& image, bool initiales);

    QString _url, _locale, _initiales, _choisie, _source;
    int _rayon;
    std::function<void(const QString&)> _choisi;
    QImage _rendu;
};
}
