#pragma once
#include <QImage>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QLabel;

namespace zolt {

// Reads a code (QR code or barcode) and closes itself with its text. This machine has no
// camera: the code comes from a keyboard-wedge scanner typing into the focused field and
// ending with Enter, or from an image or a saved receipt PDF chosen with "Ouvrir une image…".
class ScannerScreen : public QWidget {
    Q_OBJECT
public:
    explicit ScannerScreen(QWidget* parent = nullptr);
    // The text of the first code read, or nothing when the user left.
    std::optional<QString> resultat() const { return _resultat; }

    // Pushes a scanner and waits until it closes.
    static QCoro::Task<std::optional<QString>> scanner(QWidget* depuis);

    // The text of the first code found in an image, or in the pages of a PDF file.
    static QString decoderImage(const QImage& image);
    static QString decoderFichier(const QString& chemin);

    void terminer(const QString& texte);

signals:
    void termine();

private:
    void ouvrirImage();

    std::optional<QString> _resultat;
    bool _fini = false;
    QLineEdit* _saisie;
    QLabel* _erreur;
};
}
