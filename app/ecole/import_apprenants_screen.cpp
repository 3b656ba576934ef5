/*
 * Joins a class selector, a file panel and an import service into one screen. The selector's
 * callback stores the section, option and class; a chosen file then fills the row list and its
 * count goes to the panel, whose callback reads the rows back by index to draw the preview.
 * Importing hands those rows and the chosen class to the service, empties the list when a result
 * comes back and opens a summary. A class must be chosen before a file, and the coroutines check
 * that the screen still exists after the panel's work.
 */
#include "ecole/import_apprenants_screen.h"
#include "components/barre_message.h"
#include "ecole/section_option_classe_selector.h"
#include "ecran_import/resume_import.h"
#include <QListWidgetItem>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QColor bleuImport{0x15, 0x65, 0xC0};
}

ImportApprenantsScreen::ImportApprenantsScreen(QWidget* parent)
    : EcranModule(QStringLiteral("ImportApprenantsScreen"), QStringLiteral("Importer des apprenants"), parent),
      _service(std::make_shared<ApprenantsExcelService>())
{
    auto* contenu = new QWidget(this);
    auto* racine = new QVBoxLayout(contenu);
    // Until the selector reports a class, `_classe` stays unset and both choosing a file and
    // importing return early.
    _selecteur = new SectionOptionClasseSelector(
        [this](auto s, auto o, auto c) {
            _section = s;
            _option = o;
            _classe = c;
        },
        false, {}, {}, {}, contenu);
    _selecteur->setObjectName(QStringLiteral("selecteurImport"));
    racine->addWidget(_selecteur);
    // Each learner shows as the full name, then the sex, the birth date and the former school.
    _panneau = new PanneauImport({QStringLiteral("boutonModele"), QStringLiteral("boutonChoisirFichier"), QStringLiteral("ligneFichier"),
                                  QStringLiteral("indicationImport"), QStringLiteral("apercuImport"), QStringLiteral("boutonImporter")},
                                 {QStringLiteral("Choisissez la classe puis un fichier."), QStringLiteral("apprenant(s)"), QStringLiteral("Apprenants du fichier"),
                                  QStringLiteral("Aucune ligne exploitable dans le fichier."),
                                  {QStringLiteral("apprenant"), QStringLiteral("apprenants"), QStringLiteral("Aucun apprenant n'a été importé.")}},
                                 [this](QListWidgetItem& item, int i) {
                                     // The index counts over the whole of `_lignes`, so the rows
                                     // must be in the list before the panel learns how many there
                                     // are.
                                     const auto& l = _lignes.at(i);
                                     // Trimming removes the blanks left at either end when the
                                     // first or last name part is empty.
                                     const QString titre = (l.value(QStringLiteral("nom")) + QLatin1Char(' ') + l.value(QStringLiteral("postnom")) +
                                                            QLatin1Char(' ') + l.value(QStringLiteral("prenom")))
                                                               .trimmed();
                                     const QString sous = l.value(QStringLiteral("sexe")) + QStringLiteral(" • ") + l.value(QStringLiteral("date_naissance")) +
                                                          QStringLiteral(" • ") + l.value(QStringLiteral("ecole_provenance"));
                                     // Numbering follows the file and not the page: index 20, the
                                     // first row of the second page, shows as "21.".
                                     item.setText(QString::number(i + 1) + QStringLiteral(".  ") + titre + QLatin1Char('\n') + sous);
                                     // Assistive tools get the name alone, without the number and
                                     // the second line.
                                     item.setData(Qt::AccessibleTextRole, titre);
                                 },
                                 contenu);
    racine->addWidget(_panneau, 1);
    corps()->insertWidget(0, contenu, 1);

    // These handlers start coroutines and drop the returned task; each goes on by itself after its
    // first wait, possibly past the life of the screen.
    connect(_panneau->boutonModele(), &QPushButton::clicked, this, [this] { _telechargerModele(); });
    connect(_panneau->boutonChoisir(), &QPushButton::clicked, this, [this] { _choisirFichier(); });
    connect(_panneau->boutonImporter(), &QPushButton::clicked, this, [this] { _importer(); });
}

ImportApprenantsScreen::~ImportApprenantsScreen() = default;

QCoro::Task<> ImportApprenantsScreen::_choisirFichier()
{
    // Becomes null if the screen is destroyed while the file is being chosen or read; members may
    // be touched after the wait only once it has been tested.
    QPointer<ImportApprenantsScreen> moi = this;
    if (!_classe || _classe->isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Choisissez d'abord la section, l'option et la classe."), BarreMessage::orange());
        co_return;
    }
    auto choix =
        _panneau->choisir<QList<ApprenantsExcelService::Ligne>>([](const QString& chemin) { return ApprenantsExcelService::lireFichier(chemin); });
    std::optional<TableurChoisi<QList<ApprenantsExcelService::Ligne>>> lu = co_await std::move(choix);
    // Without a result the rows of an earlier file stay in place.
    if (!moi || !lu) co_return;
    _lignes = std::move(lu->lu);
    // Comes after the rows are stored, because the preview reads them through `_lignes`.
    _panneau->charger(lu->nomFichier, int(_lignes.size()));
}

QCoro::Task<> ImportApprenantsScreen::_importer()
{
    // Also stops a second click while an import is running, which would write the same rows twice
    // over.
    if (_lignes.isEmpty() || _panneau->importEnCours() || !_classe || _classe->isEmpty()) co_return;
    QPointer<ImportApprenantsScreen> moi = this;
    // Copied before the wait, so a selection changed during the import does not redirect it to
    // another class.
    const QString classe = _classe.value_or(QString()), option = _option.value_or(QString()), section = _section.value_or(QString());
    // The service outlives the screen while the import runs.
    auto import = _panneau->importer<QHash<QString, int>>([this, service = _service, classe, option, section](RapportImport rapport) {
        return service->importer(_lignes, classe, std::move(rapport), option, section);
    });
    std::optional<ImportFini<QHash<QString, int>>> fin = co_await std::move(import);
    if (!moi || !fin) co_return;
    // A further click finds no rows and does nothing until a file is chosen again, also after an
    // import that stopped part-way.
    _lignes.clear();
    co_await _showResultDialog(fin->resultat, fin->nombre, fin->erreur, fin->reprise);
}

QCoro::Task<> ImportApprenantsScreen::_showResultDialog(QHash<QString, int> r, int total, QString erreur, QString reprise)
{
    const int importes = r.value(QStringLiteral("imported")), ignores = r.value(QStringLiteral("ignored"));
    const bool enLigne = r.value(QStringLiteral("online")) == 1;
    // Stopped part-way, the import wrote whole batches: it is incomplete, not failed.
    const bool partiel = !reprise.isEmpty();
    // With no error, 0 imported and 12 ignored is a finished import, while 0 and 0 is a failed
    // one. An error after 30 imported rows, with a `reprise` text, is incomplete. Failure is
    // tested first, so 0 and 0 stays failed even with that text.
    const bool echoue = (!erreur.isEmpty() && !partiel) || (importes == 0 && ignores == 0);
    ResumeImport d(this, echoue ? IssueImport::echouee : partiel ? IssueImport::incomplete : IssueImport::terminee,
                   {QStringLiteral("resultatImport"), QStringLiteral("titreResultat"), QStringLiteral("boutonOk")});
    d.ligne(QStringLiteral("group"), ResumeImport::vert, QString::number(importes) + QStringLiteral(" apprenant(s) importé(s) sur ") + QString::number(total),
            QStringLiteral("ligneImportes"));
    if (ignores > 0)
        d.ligne(QStringLiteral("content_copy"), ResumeImport::orange, QString::number(ignores) + QStringLiteral(" ignoré(s) — déjà existant(s), non ré-insérés"),
                QStringLiteral("ligneIgnores"));
    // Tells where the rows went, from the service's own "online" count and not from the current
    // setting.
    d.ligne(enLigne ? QStringLiteral("cloud_done") : QStringLiteral("storage"), bleuImport,
            enLigne ? QStringLiteral("Données envoyées en ligne (MySQL)") : QStringLiteral("Enregistrées en local — seront synchronisées en ligne automatiquement"),
            QStringLiteral("ligneStockage"));
    if (!erreur.isEmpty())
        d.ligne(QStringLiteral("error_outline"), ResumeImport::rouge, QStringLiteral("Erreur : ") + erreur, QStringLiteral("ligneErreur"))
            ->setStyleSheet(QStringLiteral("color:#C62828;"));
    if (partiel) d.ligne(QStringLiteral("replay"), bleuImport, reprise, QStringLiteral("ligneReprise"));
    co_await d.montrer();
}

QCoro::Task<> ImportApprenantsScreen::_telechargerModele()
{
    _panneau->enregistrerModele(ApprenantsExcelService::modeleRows(), QStringLiteral("Apprenants"), QStringLiteral("modele_apprenants.xlsx"));
    co_return;
}
}
