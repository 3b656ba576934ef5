#pragma once
#include "services/pdf/rendu_pdf.h"
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace zolt {

// A page view over a PDF file: pages fitted to the width, first page first. It reports, after
// it is shown, its creation, the end of rendering (page count), page changes and errors.
class VuePagesPdf : public QWidget {
    Q_OBJECT
public:
    VuePagesPdf(QString chemin, QWidget* parent = nullptr);
    void allerPage(int page);   // counted from 0
    int page() const { return _page; }

signals:
    void creee(VuePagesPdf* controleur);
    void rendue(int pages);
    void pageChangee(int page, int pages);
    void erreur(const QString& texte);
    void erreurPage(int page, const QString& texte);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ouvrir();
    void rendre();
    QString _chemin;
    RenduPdf _rendu;
    int _page = 0;
    QScrollArea* _defilement;
    QLabel* _image;
};

// The second viewer: the page view with a page counter, print and share, no zoom.
class PDFViewerScreen : public QWidget {
    Q_OBJECT
public:
    explicit PDFViewerScreen(const QFileInfo& fichier, QWidget* parent = nullptr);
    bool chargement() const { return _chargement; }
    bool echec() const { return _echec; }
    QString texteErreur() const { return _texteErreur; }
    int pageCourante() const { return _page; }
    int nombrePages() const { return _pages; }
    void allerA(int page);

private:
    void nouvelleVue();
    void redessiner();
    QCoro::Task<> imprimer();
    void toast(const QString& texte);

    QString _chemin;
    bool _chargement = true;
    bool _echec = false;
    QString _texteErreur;
    int _page = 0;
    int _pages = 0;
    int _generation = 0;
    QPointer<VuePagesPdf> _controleur;

    QLabel* _compteur;
    QPushButton* _partager;
    QPushButton* _imprimer;
    QStackedWidget* _corps;
    QWidget* _conteneurVue;
    QProgressBar* _attente;
    QLabel* _erreur;
    QWidget* _basDePage;
    QProgressBar* _progres;
    QPushButton* _premiere;
    QPushButton* _precedente;
    QLabel* _libellePage;
    QPushButton* _suivante;
    QPushButton* _derniere;
};
}
