#pragma once
#include "impression/imprimantes_reseau.h"
#include <QDialog>
#include <QFrame>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zolt {

// The dialog that searches the local network for printers, or takes a typed address. It ends
// accepted with the chosen printer (choisie()), or rejected with nothing.
class RechercheReseauDialog : public QDialog {
    Q_OBJECT
public:
    explicit RechercheReseauDialog(QWidget* parent = nullptr);
    std::optional<ImprimanteReseau> choisie() const { return _choisie; }
    bool fini() const { return _fini; }
    double progres() const { return _progres; }
    QList<ImprimanteReseau> trouvees() const { return _trouvees; }
    // The line shown for a printer found: its label, then address, IPP, port 9100, sizes, PDF.
    static QString sousTitre(const ImprimanteReseau& i);

private:
    QCoro::Task<> rechercher();
    QCoro::Task<> valider();
    void redessiner();
    void choisir(const ImprimanteReseau& i);

    double _progres = 0;
    bool _fini = false;
    int _generation = 0;
    QList<ImprimanteReseau> _trouvees;
    std::optional<ImprimanteReseau> _choisie;
    QLabel* _indice;
    QProgressBar* _barre;
    QListWidget* _liste;
    QLineEdit* _adresse;
    QLabel* _erreurAdresse;
    QPushButton* _ok;
    QPushButton* _encore;
};

// The Wi-Fi printers block of the printer services screen: the network document printer, its
// test page, and the search that adds one.
class BlocReseauMobile : public QFrame {
    Q_OBJECT
public:
    explicit BlocReseauMobile(QWidget* parent = nullptr);
    QString testEnCours() const { return _testEnCours; }

private:
    void redessiner();
    QCoro::Task<> ajouter();
    QCoro::Task<> pageDeTest();
    QCoro::Task<> tester(ImprimanteReseau imprimante);

    QString _testEnCours;
    QFrame* _carte;
    QLabel* _titreCarte;
    QToolButton* _test;
    QToolButton* _oublier;
    QPushButton* _rechercher;
};
}
