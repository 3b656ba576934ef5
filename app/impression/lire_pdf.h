#pragma once
#include "services/pdf/rendu_pdf.h"
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace zolt {

// The file name a viewer shows for a path: the part after the last slash or backslash.
QString nomFichierPdf(const QString& chemin);

// Shares a file through the native share sheet, with a text and, for a mail, a subject; the
// error text (in French) when it failed.
std::optional<QString> partagerFichier(const QString& chemin, const QString& texte, const QString& sujet = {});

// The program's PDF reader: pages one at a time, zoom, print (routed as a document) and share.
// The file must stay in place while it is shown: printing reads it again.
class LirePDF : public QWidget {
    Q_OBJECT
public:
    explicit LirePDF(QString chemin, QWidget* parent = nullptr);
    ~LirePDF() override;
    bool chargement() const { return _chargement; }
    bool echec() const { return _echec; }
    QString texteErreur() const { return _texteErreur; }
    int pageCourante() const { return _page; }
    int nombrePages() const { return _pages; }
    double zoom() const { return _zoom; }
    // The image of the page shown (tests, accessibility).
    QImage imagePage() const { return _image; }
    // The size the page is shown at (the zoom scales it).
    QSize taillePageAffichee() const;
    void allerPage(int page);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void chargerPdf();
    void appliquerZoom(double z);
    void rendre();
    void redessiner();
    QCoro::Task<> imprimer();
    void partager();
    void toast(const QString& texte);

    QString _chemin;
    RenduPdf _rendu;
    bool _chargement = true;
    bool _echec = false;
    QString _texteErreur;
    int _page = 1;
    int _pages = 0;
    double _zoom = 1.0;
    QImage _image;

    QLabel* _titre;
    QLabel* _compteur;
    QWidget* _groupeZoom;
    QToolButton* _zoomArriere;
    QLabel* _niveauZoom;
    QToolButton* _zoomAvant;
    QPushButton* _partager;
    QPushButton* _imprimer;
    QStackedWidget* _corps;
    QLabel* _erreur;
    QScrollArea* _defilement;
    QLabel* _vuePage;
    QWidget* _basDePage;
    QProgressBar* _progres;
    QPushButton* _premiere;
    QPushButton* _precedente;
    QLabel* _libellePage;
    QPushButton* _suivante;
    QPushButton* _derniere;
};
}
