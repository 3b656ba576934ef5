#pragma once
#include <QString>
#include <QToolButton>
#include <functional>
#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace zolt {

// A round photo with a small camera badge: the photo picked in it, else the picture at the web
// address, else the stored local file, else the initials. A tap offers "Webcam" or "Fichier
// image"; the picture obtained is reduced and handed to the callback as a file.
class PhotoPickerAvatar : public QToolButton {
    Q_OBJECT
public:
    PhotoPickerAvatar(QString photoUrl, QString photoLocale, QString initiales, int rayon, std::function<void(const QString&)> choisi,
                      QWidget* parent = nullptr);

    // The picked file, once made small, shown and handed on; an empty path hands nothing.
    void prendre(const QString& fichier);
    QCoro::Task<> choisirFichier();
    QString photoChoisie() const { return _choisie; }
    // What the control shows: "choisie", "web", "locale" or "initiales".
    QString source() const { return _source; }

private:
    QCoro::Task<> chargerWeb();
    void dessiner(const QImage& image);

    QString _url, _locale, _initiales, _choisie, _source;
    int _rayon;
    std::function<void(const QString&)> _choisi;
};
}
