#pragma once
#include <QImage>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zolt {

class ApercuCamera;
class DecodeurCodes;
class FluxCamera;

// Reads a code (QR code or barcode) and closes itself with its text. The camera's pictures are
// searched whole for codes; a keyboard-wedge scanner typing into the field and ending with Enter,
// or an image or a saved receipt PDF chosen with "Ouvrir une image…", give a code too.
class ScannerScreen : public QWidget {
    Q_OBJECT
public:
    // What the body shows.
    enum class Vue { Preparation, Camera, ErreurCamera, Refus };

    explicit ScannerScreen(QWidget* parent = nullptr);
    ~ScannerScreen() override;
    // The text of the first code read, or nothing when the user left.
    std::optional<QString> resultat() const { return _resultat; }

    // Pushes a scanner and waits until it closes.
    static QCoro::Task<std::optional<QString>> scanner(QWidget* depuis);

    // The text of the first code found in an image, or in the pages of a PDF file.
    static QString decoderImage(const QImage& image);
    static QString decoderFichier(const QString& chemin);

    void terminer(const QString& texte);
    // The codes of one camera picture, in the reader's order: the first with a text ends the page.
    void surDetection(const QStringList& textes);

    Vue vue() const;
    bool cameraPrete() const { return _cameraPrete; }
    bool permissionBloquee() const { return _bloquee; }
    FluxCamera* flux() const { return _flux; }

signals:
    void termine();

private:
    void ouvrirImage();
    // Asks for the camera and starts it (again by "Autoriser").
    void preparer();
    void reessayer();
    void erreurCamera(const QString& message);
    void etatApplication(Qt::ApplicationState etat);
    void afficher();
    QWidget* construireErreur();
    QWidget* construireRefus();
    // A page of the body: its icon, title and text, its action, and a button that leaves.
    QWidget* pageMessage(const QString& nom, const QString& icone, const QString& titre, QLabel* texte, QPushButton* action,
                         const QString& quitter, const QString& nomQuitter);
    void quitter();

    std::optional<QString> _resultat;
    bool _fini = false;
    bool _preparation = true;
    bool _cameraPrete = false;
    bool _bloquee = false;
    QString _erreurCamera;
    FluxCamera* _flux = nullptr;
    DecodeurCodes* _decodeur;
    QStackedWidget* _corps;
    ApercuCamera* _apercu;
    QToolButton* _lampe;
    QLabel* _messageErreurCamera;
    QLabel* _texteRefus;
    QPushButton* _autoriser;
    QLineEdit* _saisie;
    QLabel* _erreur;
};
}
