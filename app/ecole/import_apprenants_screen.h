#pragma once
#include "components/ecran_module.h"
#include "ecole/apprenants_excel_service.h"
#include "ecran_import/panneau_import.h"
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class SectionOptionClasseSelector;

// A whole class of learners from a spreadsheet: the class chosen first, the file's learners
// previewed by pages of 20, then written in one action (or sent to the server when working
// online), with a summary of what was imported and ignored. Also saves the blank template.
class ImportApprenantsScreen : public EcranModule {
    Q_OBJECT
public:
    explicit ImportApprenantsScreen(QWidget* parent = nullptr);
    ~ImportApprenantsScreen() override;

    static constexpr int lignesParPage = PanneauImport::lignesParPage;

    QCoro::Task<> _choisirFichier();
    QCoro::Task<> _importer();
    QCoro::Task<> _telechargerModele();

    // Tests.
    const QList<ApprenantsExcelService::Ligne>& lignes() const { return _lignes; }
    int page() const { return _panneau->page(); }
    int nombrePages() const { return _panneau->nombrePages(); }
    bool importEnCours() const { return _panneau->importEnCours(); }
    SectionOptionClasseSelector* selecteur() const { return _selecteur; }

private:
    // `reprise` not empty: a failure stopped the import after it wrote learners, and the same
    // sheet imported again completes it.
    QCoro::Task<> _showResultDialog(QHash<QString, int> resultat, int total, QString erreur, QString reprise = {});

    std::shared_ptr<ApprenantsExcelService> _service;
    std::optional<QString> _section, _option, _classe;
    QList<ApprenantsExcelService::Ligne> _lignes;
    SectionOptionClasseSelector* _selecteur;
    PanneauImport* _panneau;
};
}
