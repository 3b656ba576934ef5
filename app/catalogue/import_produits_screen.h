#pragma once
#include "catalogue/import_produits_service.h"
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zolt {

// Loads a product spreadsheet, previews its rows by pages of 20, imports them with a progress
// display and sums up what happened. It also saves the blank template.
class ImportProduitsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImportProduitsScreen(QWidget* parent = nullptr);
    ~ImportProduitsScreen() override;

    static constexpr int lignesParPage = 20;

    QCoro::Task<> _choisirFichier();
    QCoro::Task<> _telechargerModele();
    QCoro::Task<> _importer();

    // State, for the screen's tests.
    const QList<LigneImport>& lignes() const { return _rows; }
    int page() const { return _page; }
    int nombrePages() const { return int((_rows.size() + lignesParPage - 1) / lignesParPage); }
    bool importEnCours() const { return _importing; }

private:
    QCoro::Task<> _showResultDialog(ResultatImport r, int nombreLignes, QString devise, QString erreur);
    void build();
    void progression(int fait, int total);
    void afficherProgres();

    std::shared_ptr<ProduitsExcelService> _service;
    QList<LigneImport> _rows;
    QString _nomFichier;
    int _page = 0;
    bool _importing = false;
    int _done = 0;
    int _total = 0;

    QPushButton* _choisir;
    QLabel* _fichier;
    QWidget* _zoneProgres;
    QProgressBar* _progres;
    QLabel* _texteProgres;
    QLabel* _vide;
    QListWidget* _apercu;
    QWidget* _pager;
    QToolButton* _precedente;
    QLabel* _numeroPage;
    QToolButton* _suivante;
    QPushButton* _importerBouton;
};
}
