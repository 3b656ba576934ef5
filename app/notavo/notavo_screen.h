#pragma once
#include "components/ecran_module.h"
#include "notavo/notavo_document.h"
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QFrame;

namespace zolt {

class CanevasPage;
class EcrivainNotavo;

// The PDF editor: a PDF (every page) or a photo of a document becomes pictures of pages, over
// which the user places mentions, masks, signatures and copies of page zones, rearranges, turns
// and deletes pages, and exports a new PDF with its faces embedded. It keeps nothing once closed.
// Renders, builds and writes run off the interface thread; one file write at a time.
class NotavoScreen : public EcranModule {
    Q_OBJECT
public:
    explicit NotavoScreen(QWidget* parent = nullptr);
    ~NotavoScreen() override;

    const DocumentNotavo& document() const { return _doc; }
    bool pret() const { return _pret; }
    bool occupe() const { return _occupe; }
    bool horsLigne() const { return _horsLigne; }
    double progression() const { return _progression; }
    bool apercu() const { return _apercu; }
    bool enregistre() const { return _enregistre; }
    const QString& police() const { return _police; }
    std::optional<QString> cheminSortie() const { return _cheminSortie; }
    std::optional<QString> dossierSource() const { return _dossierSource; }
    QTimer* minuterieAutosave() const { return _autosaveTimer; }
    // Changes not yet in the output file.
    bool modifie() const { return _revision != _revisionEcrite; }

    // The actions of the menu, the tool bar and the panels.
    QCoro::Task<> _importerPdf();
    QCoro::Task<> _importerImage();
    void _nouveauDocument();
    void _ouvrirDossier();
    void _ajouterMention();
    void _ajouterMasque();
    void _supprimerSelection();
    QCoro::Task<> _choisirPolice();
    QCoro::Task<> _saisirTaille();
    QCoro::Task<> _dessinerSignature();
    QCoro::Task<> _importerSignature();
    QCoro::Task<> _basculerFond();
    QCoro::Task<> _retraiterSignature();
    QCoro::Task<> _pivoterPage();
    void _deplacerPage(int delta);
    void _supprimerPage();
    void _changerPage(int delta);
    QCoro::Task<> _dupliquerZone();
    QCoro::Task<> _exporter();
    // One tick of the periodic autosave (also run by tests rather than waiting 30 s).
    QCoro::Task<> _autosauver();
    // The element changes the canvases' gestures make.
    void selectionner(int index);
    void deplacer(int index, double dx, double dy);
    void redimensionner(int index, double dx, double dy);
    // Changes the selected element in place (the panel's controls).
    void modifierSelection(const std::function<void(Elem&)>& changement, bool reconstruirePanneau = true);

private:
    QCoro::Task<> _precharger();
    void _demarrerAutosave();
    QCoro::Task<std::optional<QString>> _ecrireFichier(QByteArray octets);
    QCoro::Task<> _optionsPdf(QByteArray octets);
    QCoro::Task<QByteArray> construire();
    void changer(bool reconstruirePanneau = true);
    void rafraichir(bool reconstruirePanneau = true);
    void placerCorps();
    void construirePanneau();
    QWidget* _controlesTexte(Elem& e, QWidget* parent);
    QWidget* _controlesCover(Elem& e, QWidget* parent);
    QWidget* _controlesSignature(Elem& e, QWidget* parent);
    QWidget* _preparation();
    QWidget* _accueil();
    QWidget* _corps();
    QWidget* _barreOutils();
    QPushButton* _outil(const QString& icone, const QString& libelle, const QString& nom, std::function<void()> action, bool primaire = false);
    void toast(const QString& texte);
    void montrerPret();

    DocumentNotavo _doc;
    bool _occupe = false;
    bool _apercu = false;
    QString _police;
    bool _pret = false;
    double _progression = 0;
    bool _horsLigne = false;
    std::optional<QString> _cheminSortie;
    std::optional<QString> _dossierSource;
    QTimer* _autosaveTimer = nullptr;
    bool _enregistre = false;
    bool _autosaveEnCours = false;
    quint64 _revision = 0, _revisionEcrite = 0;
    EcrivainNotavo* _ecrivain;

    QWidget* _badge;
    QStackedWidget* _pages;
    QWidget* _vuePreparation;
    QWidget* _vueAttente;
    QWidget* _vueDocument;
    QWidget* _vueAccueil;
    QProgressBar* _barrePreparation;
    QLabel* _textePreparation;
    QStackedWidget* _dispositions;
    CanevasPage* _canevasEdition;
    CanevasPage* _canevasApercu;
    CanevasPage* _canevasEtroit;
    QPushButton* _segEdition;
    QPushButton* _segApercu;
    QWidget* _voile;
    QFrame* _barre;
    QWidget* _panneau = nullptr;
    QVBoxLayout* _lignesBarre;
    QLabel* _textePage;
    QToolButton* _pagePrecedente;
    QToolButton* _pageSuivante;
    QToolButton* _deplacerAvant;
    QToolButton* _deplacerApres;
    QToolButton* _supprimerPageBtn;
    QToolButton* _pivoter;
    int _panneauPour = -1;
};
}
