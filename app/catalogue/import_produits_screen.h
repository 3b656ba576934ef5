#pragma once
#include "catalogue/import_produits_service.h"
#include "ecran_import/panneau_import.h"
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

namespace zolt {

// Loads a product spreadsheet, previews its rows by pages of 20, imports them with a progress
// display and sums up what happened. It also saves the blank template.
class ImportProduitsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImportProduitsScreen(QWidget* parent = nullptr);
    ~ImportProduitsScreen() override;

    static constexpr int lignesParPage = PanneauImport::lignesParPage;

    QCoro::Task<> _choisirFichier();
    QCoro::Task<> _telechargerModele();
    QCoro::Task<> _importer();

    // State, for the screen's tests.
    const QList<LigneImport>& lignes() const { return _rows; }
    int page() const { return _panneau->page(); }
    int nombrePages() const { return _panneau->nombrePages(); }
    bool importEnCours() const { return _panneau->importEnCours(); }

private:
    // `reprise` not empty: a failure stopped the import after it wrote rows, and the same sheet
    // imported again completes it.
    QCoro::Task<> _showResultDialog(ResultatImport r, int nombreLignes, QString devise, QString erreur, QString reprise = {});

    std::shared_ptr<ProduitsExcelService> _service;
    QList<LigneImport> _rows;
    PanneauImport* _panneau;
};
}
