#pragma once
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QStringList>

namespace zolt {

// Reads barcodes and QR codes from camera pictures away from the interface thread, one picture
// at a time: a picture that comes while another is being read waits in place of any earlier
// waiting one, so a slow reading skips pictures instead of piling them up.
class DecodeurCodes : public QObject {
    Q_OBJECT
public:
    explicit DecodeurCodes(QObject* parent = nullptr);
    ~DecodeurCodes() override;

    // Every code found in the whole picture, as its raw text, in reading order (top to bottom,
    // then left to right): every matrix code (QR and the like), and one bar code.
    static QStringList lire(const QImage& image);

    void soumettre(const QImage& image);
    bool occupe() const { return _occupe; }

signals:
    // The codes of one picture; a picture whose codes are those just reported is not reported
    // again, nor a picture without any code.
    void detection(const QStringList& textes);

private:
    void lancer(const QImage& image);
    void fini(const QStringList& textes);

    QFuture<QStringList> _travail;
    bool _occupe = false;
    QImage _enAttente;
    QStringList _derniere;
};
}
