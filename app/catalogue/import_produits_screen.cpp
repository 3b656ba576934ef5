/*
 * Takes a product sheet from the file chosen by the user to a dialog that sums up its import.
 * `_rows` is the state the steps share: choosing a file replaces it, the panel's callback reads it
 * by index to fill the preview, and importing hands it to the service, then empties it. The
 * buttons start coroutines, and the screen can be destroyed while one of them waits, so those that
 * use its members after a wait check first that it still exists. A file has to be chosen before an
 * import does anything.
 */
#include "catalogue/import_produits_screen.h"
#include "components/registre_ecrans.h"
#include "ecran_import/resume_import.h"
#include "impression/ui_impression.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include "services/travail_en_fond.h"
#include <QListWidgetItem>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QColor importBleuFonce(0x00, 0x20, 0x60);
const QColor importOrangeFonce(0xe6, 0x4a, 0x19);
const QColor importBleu(0x19, 0x76, 0xd2);
const QColor importBleuGris(0x54, 0x6e, 0x7a);
const QColor importGris(0x75, 0x75, 0x75);

// Shows the cells as text, before the import's rules turn them into numbers: "PA 800 • PV 1000 •
// Qté 120 • Hygiène • Produit • FC".
QString importSousTitre(const LigneImport& l)
{
    QString s = QStringLiteral("PA ") + l.value(QStringLiteral("pa")) + QStringLiteral(" • PV ") + l.value(QStringLiteral("pv")) +
                QStringLiteral(" • Qté ") + l.value(QStringLiteral("qte")) + QStringLiteral(" • ") + l.value(QStringLiteral("categorie")) +
                QStringLiteral(" • ") + l.value(QStringLiteral("nature"));
    // A blank currency adds nothing here, not even a separator; the default one is only given
    // during the import.
    if (!l.value(QStringLiteral("devise")).trimmed().isEmpty()) s += QStringLiteral(" • ") + l.value(QStringLiteral("devise"));
    return s;
}
}

ImportProduitsScreen::ImportProduitsScreen(QWidget* parent)
    : QWidget(parent), _service(std::make_shared<ProduitsExcelService>(ServiceLocator().databaseService()))
{
    setObjectName(QStringLiteral("ImportProduitsScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto* barre = new BarreEcran(QStringLiteral("Importer des produits"), this);
    QPalette pb = barre->palette();
    pb.setColor(QPalette::Window, importBleuFonce);
    barre->setPalette(pb);
    barre->titre()->setPalette(pb);
    barre->ajouterRetour(this);
    racine->addWidget(barre);

    // Each product shows as its name, its prices, quantity, category, nature and currency.
    _panneau = new PanneauImport({QStringLiteral("modele"), QStringLiteral("choisirFichier"), QStringLiteral("fichierCharge"), QStringLiteral("apercuVide"),
                                  QStringLiteral("apercu"), QStringLiteral("importer")},
                                 {QStringLiteral("Choisissez un fichier Excel/CSV."), QStringLiteral("produit(s)"), QStringLiteral("Aperçu des produits"),
                                  QStringLiteral("Aucun produit exploitable dans le fichier."),
                                  {QStringLiteral("produit"), QStringLiteral("produits"), QStringLiteral("Aucun produit n'a été importé.")}},
                                 [this](QListWidgetItem& item, int i) {
                                     // `i` counts from 0 over the whole of `_rows`, so the count
                                     // given to charger() must be the size of this same list. The
                                     // number shown starts at 1.
                                     const LigneImport& l = _rows.at(i);
                                     const QString sous = importSousTitre(l);
                                     item.setText(l.value(QStringLiteral("produit")));
                                     item.setData(PanneauImport::roleNumero, i + 1);
                                     item.setData(PanneauImport::roleSousTitre, sous);
                                     item.setData(Qt::AccessibleDescriptionRole, sous);
                                 },
                                 this);
    _panneau->entreesSurDeuxLignes();
    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(16, 14, 16, 14);
    corps->addWidget(_panneau);
    racine->addLayout(corps, 1);
    // The slots drop the task they get back: a QCoro task runs on after its handle is gone.
    connect(_panneau->boutonModele(), &QPushButton::clicked, this, [this] { _telechargerModele(); });
    connect(_panneau->boutonChoisir(), &QPushButton::clicked, this, [this] { _choisirFichier(); });
    connect(_panneau->boutonImporter(), &QPushButton::clicked, this, [this] { _importer(); });
}

QCoro::Task<> ImportProduitsScreen::_choisirFichier()
{
    QPointer<ImportProduitsScreen> moi = this;
    auto choix = _panneau->choisir<QList<LigneImport>>([](const QString& chemin) { return ProduitsExcelService::lireFichier(chemin); });
    std::optional<TableurChoisi<QList<LigneImport>>> lu = co_await std::move(choix);
    // With nothing read, the rows and preview of the file chosen before stay as they were.
    if (!moi || !lu) co_return;
    // The rows of a file chosen before are freed by a worker, as are these once imported.
    libererEnFond(std::exchange(_rows, std::move(lu->lu)));
    // The count comes from `_rows`, since the list in `lu` has just been moved out.
    _panneau->charger(lu->nomFichier, int(_rows.size()));
}

QCoro::Task<> ImportProduitsScreen::_telechargerModele()
{
    // The template's headings are ones the parser recognises, so a filled-in template is read back
    // without its first line becoming a product.
    _panneau->enregistrerModele(ProduitsExcelService::modeleRows(), QStringLiteral("Produits"), QStringLiteral("modele_produits.xlsx"));
    // Makes this function a coroutine; without it, a Task would have to be returned by hand.
    co_return;
}

ImportProduitsScreen::~ImportProduitsScreen()
{
    // An import still running keeps its own share of the list, so giving up this one takes no rows
    // from it.
    libererEnFond(std::move(_rows));
}

QCoro::Task<> ImportProduitsScreen::_importer()
{
    if (_rows.isEmpty() || _panneau->importEnCours()) co_return;
    QPointer<ImportProduitsScreen> moi = this;
    const QString devise = PreferencesService::instance().init().texte(QStringLiteral("devise"), QStringLiteral("FC"));
    // The service outlives the screen while the import runs.
    auto import = _panneau->importer<ResultatImport>(
        [this, service = _service](RapportImport rapport) { return service->importer(_rows, std::move(rapport)); });
    std::optional<ImportFini<ResultatImport>> fin = co_await std::move(import);
    if (!moi || !fin) co_return;
    // The worker has let go of its share of the rows: the screen holds the last one.
    libererEnFond(std::move(_rows));
    // A moved-from list has no promised content. Emptied for certain, it makes a second click on
    // import stop at the first test, and the sheet has to be chosen again, even to complete a
    // partial import.
    _rows.clear();
    // The online import does not throw for a refused slice: it leaves the message in
    // `resultat.erreur`, used when the run itself reports no error.
    co_await _showResultDialog(fin->resultat, fin->nombre, devise, fin->erreur.isEmpty() ? fin->resultat.erreur : fin->erreur, fin->reprise);
}

// The parameters are taken by value because the coroutine's frame must own them while the dialog
// is awaited.
QCoro::Task<> ImportProduitsScreen::_showResultDialog(ResultatImport r, int nombreLignes, QString devise, QString erreur, QString reprise)
{
    // Stopped part-way, the import wrote whole batches: it is incomplete, not failed.
    const bool partiel = !reprise.isEmpty();
    // An error alone does not mean failure. With 200 rows imported and 100 refused by the server,
    // `nonEnvoyees` is 100 and the outcome is incomplete; with all 300 refused, nothing was
    // imported or ignored and it is failed. A sheet whose products all exist already (0 imported,
    // 50 ignored, no error) counts as finished.
    const bool echoue = (!erreur.isEmpty() && r.nonEnvoyees == 0 && !partiel) || (r.imported == 0 && r.ignored == 0);
    const bool incomplet = !echoue && (r.nonEnvoyees > 0 || partiel);
    ResumeImport d(this, echoue ? IssueImport::echouee : incomplet ? IssueImport::incomplete : IssueImport::terminee,
                   {QStringLiteral("resumeImport"), QStringLiteral("titreResume"), QStringLiteral("ok")});
    const QString nom = QStringLiteral("ligneResume");
    d.ligne(QStringLiteral("inventory_2"), ResumeImport::vert,
            QString::number(r.imported) + QStringLiteral(" produit(s) importé(s) sur ") + QString::number(nombreLignes), nom);
    // In a local import a name repeated in the sheet counts here too: three rows of one new name
    // give 1 imported and 2 ignored.
    if (r.ignored > 0)
        d.ligne(QStringLiteral("content_copy"), ResumeImport::orange,
                QString::number(r.ignored) + QStringLiteral(" ignoré(s) — déjà existant(s), non ré-insérés"), nom);
    if (r.online)
        d.ligne(QStringLiteral("cloud_done"), importBleu, QStringLiteral("Données envoyées en ligne (MySQL)"), nom);
    else
        d.ligne(QStringLiteral("storage"), importBleuGris, QStringLiteral("Enregistrées en local — seront synchronisées en ligne automatiquement"), nom);
    // Counted by whole slices: one refused slice adds all its rows.
    if (r.nonEnvoyees > 0)
        d.ligne(QStringLiteral("cloud_off"), ResumeImport::rouge,
                QString::number(r.nonEnvoyees) + QStringLiteral(" ligne(s) non importée(s) — le serveur ne les a pas prises"), nom);
    if (r.sansDevise > 0)
        d.ligne(QStringLiteral("currency_exchange"), importOrangeFonce,
                QString::number(r.sansDevise) + QStringLiteral(" ligne(s) sans devise → devise par défaut « ") + devise + QStringLiteral(" » appliquée"), nom);
    if (!erreur.isEmpty()) d.note(QStringLiteral("Erreur : ") + erreur, ResumeImport::rouge, QStringLiteral("erreurResume"));
    if (partiel) d.ligne(QStringLiteral("replay"), importBleu, reprise, QStringLiteral("repriseResume"));
    if (erreur.isEmpty() && r.imported > 0 && !r.online)
        d.note(QStringLiteral("Astuce : à la prochaine connexion, la synchro pousse ces produits vers le serveur."), importGris,
               QStringLiteral("astuceResume"));
    // The dialog lives in this coroutine's frame, so the wait is what keeps it alive until it is
    // closed.
    co_await d.montrer();
}
}
