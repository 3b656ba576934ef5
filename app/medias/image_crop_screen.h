#pragma once
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;

namespace zolt {

// Crops a picked picture before it is used: the picture fitted in the frame, "Annuler" leaves
// without a file, "Valider" writes it 800 pixels wide as "crop_<ms>.png" in the temporary folder.
class ImageCropScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int largeurSortie = 800;

    ImageCropScreen(const QString& image, bool option, QWidget* parent = nullptr);

    // Pushes the screen over the given one and completes when it is left: the cropped file,
    // or nothing when the user leaves without validating.
    static QCoro::Task<std::optional<QString>> ouvrir(QWidget* ecran, QString image);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void valider();
    void quitter();
    void ajusterApercu();

    QImage _image;
    QLabel* _apercu;
    std::shared_ptr<std::optional<QString>> _resultat = std::make_shared<std::optional<QString>>();
};
}
