#pragma once
#include "components/ecran_module.h"
#include "ecole/apprenants_excel_service.h"
#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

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

    static constexpr int lignesParPage = 20;

    QCoro::Task<> _choisirFichier();
    QCoro::Task<> _importer();
    QCoro::Task<> _telechargerModele();

    // Tests.
    const QList<ApprenantsExcelService::Ligne>& lignes() const { return _lignes; }
    int page() const { return _page; }
    int nombrePages() const { return int((_lignes.size() + lignesParPage - 1) / lignesParPage); }
    bool importEnCours() const { return _importing; }
    SectionOptionClasseSelector* selecteur() const { return _selecteur; }

private:
    void _showResultDialog(const QHash<QString, int>& resultat, int total, const QString& erreur);
    void build();
    void progression(int fait, int total);

    std::shared_ptr<ApprenantsExcelService> _service;
    std::optional<QString> _section, _option, _classe;
    QList<ApprenantsExcelService::Ligne> _lignes;
    QString _nomFichier;
    int _page = 0, _done = 0, _total = 0;
    bool _importing = false;
    SectionOptionClasseSelector* _selecteur;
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
