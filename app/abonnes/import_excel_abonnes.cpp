// The register's spreadsheet side: the model to download, the import with its branch, zone and
// preview, and the cards of the shown subscribers.
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/abonnes_service_screen.h"
#include "abonnes/tableur_abonnes.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecran_import/choix_tableur.h"
#include "ecran_import/panneau_import.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "services/service_locator.h"
#include "services/spreadsheet_reader.h"
#include "utilisateurs/succursale_picker.h"
#include "services/travail_en_fond.h"
#include <QCborMap>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QVBoxLayout>
#include <memory>

namespace zolt {

namespace {
// Writes the model spreadsheet, leads the user through an import and opens the cards of the
// displayed subscribers. An import goes from the branch to the file, then the zone when zones are
// managed, then a preview computed in a worker; nothing is written until the preview's button
// hands the rows to AbonnesService::insertAbonnesBulk. Branch, zones and subscribers come from the
// screen's _r, which is read again through _fetchData after the import. The screen can be
// destroyed during a wait, so a QPointer to it is tested before it is used again.
QString texteDeLigne(const QVariantMap& l, const char* champ) { return l.value(QLatin1String(champ)).toString(); }

// The live subscribers by name (case folded, trimmed) and telephone (trimmed): a row naming one of
// them under the same name and telephone is flagged. Rows without a telephone never are.
QString cleDoublon(const QString& nom, const QString& telephone) { return nom.trimmed().toCaseFolded() + QChar(0x1F) + telephone.trimmed(); }
}

// Success is silent when the file opens. A failure to build or write the model ends in a red
// message, while a model that is written but cannot be opened gets a green one with its path,
// since the file is there to be found.
QCoro::Task<> AbonnesServiceScreen::_downloadTemplate()
{
    QPointer<AbonnesServiceScreen> moi(this);
    QString chemin;
    try {
        const QByteArray octets = SpreadsheetReader::buildXlsxBytes(SpreadsheetReader::templateRows(), QStringLiteral("Abonnes"));
        const QString dossier = Dossiers::assurer(QDir(Dossiers::documents()).filePath(QStringLiteral("Norvanta")));
        chemin = QDir(dossier).filePath(QStringLiteral("modele_abonnes.xlsx"));
        QSaveFile f(chemin);
        // QSaveFile writes beside the target and replaces it only at commit, so a failed open or a
        // short write leaves an earlier model as it was. The tests run in this order: commit is
        // reached only once the full byte count is written.
        if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit())
            throw std::runtime_error(f.errorString().toStdString());
    } catch (const std::exception& e) {
        _snack(QStringLiteral("Erreur génération du modèle: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    const ReponseCanal r = Canaux::instance().appeler(QString::fromLatin1(canal::ouvrirFichier), QStringLiteral("ouvrir"), QCborMap{{QStringLiteral("chemin"), chemin}});
    if (moi && !r.ok) _snack(QStringLiteral("Modèle enregistré : ") + chemin, BarreMessage::vert());
}

QCoro::Task<> AbonnesServiceScreen::_showExcelImport()
{
    QPointer<AbonnesServiceScreen> moi(this);
    auto choixSuc = showSuccursalePicker(this, ServiceLocator().databaseService(), _r.idm, _r.enLigneActif());
    const std::optional<SuccursaleChoice> succursale = co_await std::move(choixSuc);
    if (!moi || !succursale) co_return;
    // A choice with an empty id falls back to the register's own branch; the preview still shows
    // the name that was picked.
    const QString idSuc = succursale->id.isEmpty() ? _r.idSuc : succursale->id;
    auto choix = choisirEtLireTableur<AbonnesDuTableur>(
        QPointer<QWidget>(this),
        {QStringLiteral("Tableur (*.xlsx *.csv *.xls)"), QStringLiteral("Erreur lecture du fichier: "), QStringLiteral("Aucune ligne exploitable dans le fichier.")},
        [](const QString& chemin) { return AbonnesService::lireTableur(chemin); }, [](const AbonnesDuTableur& l) { return l.abonnes.isEmpty(); },
        [moi](const QString& texte, const QColor& fond) {
            if (moi) moi->_snack(texte, fond);
        });
    std::optional<TableurChoisi<AbonnesDuTableur>> choisi = co_await std::move(choix);
    if (!moi || !choisi) co_return;
    AbonnesDuTableur lu = std::move(choisi->lu);
    // The file never sets a zone: with zones managed, the user picks the one of the whole import.
    if (_r.parZone && !_r.zones.isEmpty()) {
        auto choixZone = _pickZoneImport();
        const std::optional<QString> zone = co_await std::move(choixZone);
        // No value means the sheet was closed without a choice, which abandons the import. An
        // empty string is a choice, "Aucune zone", and goes on: the loop below then writes an
        // empty zone into the rows, over whatever they held.
        if (!moi || !zone) co_return;
        for (QVariantMap& l : lu.abonnes) l.insert(QStringLiteral("zone"), *zone);
    }
    // The rows are passed as a copy, not moved, because the preview sheet needs them again to
    // import them.
    auto preparation = _apercuImport(lu.abonnes, _r.tous);
    ApercuImport apercu = co_await std::move(preparation);
    if (!moi) co_return;
    _showExcelPreview(std::move(lu.abonnes), succursale->nom, idSuc, lu.enTeteReconnu, std::move(apercu));
}

// Builds the preview's texts and duplicate flags away from the interface thread. Both lists come
// by value, so the worker never reads the screen's own, which may change or vanish meanwhile.
QCoro::Task<AbonnesServiceScreen::ApercuImport> AbonnesServiceScreen::_apercuImport(QList<QVariantMap> lignes, QList<AbonneRegistre> abonnes)
{
    auto travail = calculerEnFond([lignes = std::move(lignes), abonnes = std::move(abonnes)]() mutable {
        QSet<QString> connus;
        // Subscribers with status "1" are left out, so a row matching one of them is not flagged.
        // For example, " ALPHA " with "099 " gives the key "alpha", the separator, then "099"; the
        // separator keeps the end of a name from being read as the start of a number.
        for (const AbonneRegistre& a : std::as_const(abonnes))
            if (a.status != QLatin1String("1") && !a.telephone.trimmed().isEmpty()) connus.insert(cleDoublon(a.nom, a.telephone));
        abonnes = {};
        ApercuImport r;
        r.lignes.reserve(lignes.size());
        r.dejaEnregistrees.reserve(lignes.size());
        for (int i = 0; i < lignes.size(); ++i) {
            const QVariantMap& ligne = lignes.at(i);
            // The import counts with this same function when it prepares the rows, so the total
            // announced and the prestations written follow one rule.
            const int n = abonnes::nombrePrestations(ligne);
            r.prestations += n;
            QStringList details;
            if (!texteDeLigne(ligne, "categorie").isEmpty()) details << texteDeLigne(ligne, "categorie");
            if (!texteDeLigne(ligne, "telephone").isEmpty()) details << texteDeLigne(ligne, "telephone");
            if (!texteDeLigne(ligne, "cout_unit_prestation").isEmpty())
                details << texteDeLigne(ligne, "cout_unit_prestation") + QLatin1Char(' ') + texteDeLigne(ligne, "devise");
            details << QStringLiteral("Nb prest: ") + QString::number(n);
            // The first row, with a category Eau, telephone 099, cost 5, currency USD and 3
            // prestations, reads "1. " and the name, then on a second line "Eau • 099 • 5 USD • Nb
            // prest: 3". Empty fields leave no gap, as only filled ones enter details.
            QString texte = QString::number(i + 1) + QStringLiteral(". ") + texteDeLigne(ligne, "nom") + QLatin1Char('\n') + details.join(QStringLiteral(" • "));
            const QString tel = texteDeLigne(ligne, "telephone");
            // The comparison is with the register alone: two identical rows of the sheet do not
            // flag each other. The flag only informs, and a flagged row is still handed to the
            // import.
            const bool deja = !tel.trimmed().isEmpty() && connus.contains(cleDoublon(texteDeLigne(ligne, "nom"), tel));
            if (deja) {
                ++r.doublons;
                texte += QStringLiteral("\nDéjà enregistré : même nom et même téléphone");
            }
            // Text and flag are appended together for each row, so the same index serves both
            // lists when the preview is filled.
            r.lignes.append(std::move(texte));
            r.dejaEnregistrees.append(deja);
        }
        lignes = {};
        return r;
    });
    co_return co_await std::move(travail);
}

// Gives the iu of the zone clicked, an empty string for "Aucune zone", or no value when the sheet
// closes without a click.
QCoro::Task<std::optional<QString>> AbonnesServiceScreen::_pickZoneImport()
{
    auto* f = new FeuilleBas(this, 0.6, QStringLiteral("feuilleZoneImport"));
    QListWidget* l = f->listeTitree(QStringLiteral("Importer dans quelle zone ?"), QStringLiteral("listeZoneImport"));
    (new QListWidgetItem(QStringLiteral("Aucune zone (tout)"), l))->setData(Qt::UserRole, QString());
    for (const QVariantMap& z : std::as_const(_r.zones))
        (new QListWidgetItem(RegistreAbonnes::_s(z.value(QStringLiteral("nom"))), l))->setData(Qt::UserRole, RegistreAbonnes::_s(z.value(QStringLiteral("iu"))));
    // Shared between the click handler and this coroutine, so the choice can still be read after
    // the sheet has closed.
    auto choix = std::make_shared<std::optional<QString>>();
    connect(l, &QListWidget::itemClicked, f, [f, choix](QListWidgetItem* i) {
        *choix = i->data(Qt::UserRole).toString();
        // Closing is what ends the wait below, so the choice has to be stored first.
        f->fermer();
    });
    f->ouvrir();
    co_await FeuilleBas::attendreFermeture(f);
    co_return *choix;
}

FeuilleBas* AbonnesServiceScreen::_showExcelPreview(QList<QVariantMap> lignes, QString nomSuccursale, QString idSuc, bool enTete, ApercuImport a)
{
    auto* f = new FeuilleBas(this, 0.75, QStringLiteral("feuilleApercuImport"));
    QListWidget* liste = f->listeTitree(QStringLiteral("Aperçu de l'importation"), QStringLiteral("listeApercuImport"));
    // The summary and the button are placed through this pointer, so the panel must be laid out by
    // a QVBoxLayout; the cast gives null for any other layout.
    auto* l = qobject_cast<QVBoxLayout*>(f->panneau()->layout());
    // Taken out now because a is moved away before the summary is written.
    const int prestations = a.prestations, doublons = a.doublons;
    liste->setLayoutMode(QListView::Batched);
    // A sheet of ten thousand rows fills while the window answers.
    auto lignesApercu = std::make_shared<const ApercuImport>(std::move(a));
    // The callback holds a share of the data, which therefore lasts until the filling is over,
    // even after this function has returned.
    remplirApercu(liste, 0, int(lignesApercu->lignes.size()), [lignesApercu](QListWidgetItem& item, int i) {
        if (lignesApercu->dejaEnregistrees.at(i)) poserIcone(&item, QStringLiteral("warning"), QColor(0xEF, 0x6C, 0x00));
        item.setText(lignesApercu->lignes.at(i));
    });
    QStringList resume{QStringLiteral("Succursale : ") + nomSuccursale,
                       QString::number(lignes.size()) + QStringLiteral(" abonné(s) • ") + QString::number(prestations) + QStringLiteral(" prestation(s) à générer"),
                       enTete ? QStringLiteral("En-tête reconnu") : QStringLiteral("Ordre des colonnes par défaut")};
    if (doublons > 0) resume << QString::number(doublons) + QStringLiteral(" ligne(s) semblent déjà enregistrées (signalées ci-dessous).");
    auto* texteResume = new QLabel(resume.join(QLatin1Char('\n')), f->panneau());
    texteResume->setObjectName(QStringLiteral("resumeImport"));
    texteResume->setWordWrap(true);
    l->insertWidget(2, texteResume);
    auto* confirmer = bouton(QStringLiteral("Confirmer l'importation"), f->panneau(), QStringLiteral("boutonConfirmerImport"));
    confirmer->setMinimumHeight(44);
    l->addWidget(confirmer);
    QPointer<AbonnesServiceScreen> moi(this);
    QPointer<FeuilleBas> feuille(f);
    connect(confirmer, &QPushButton::clicked, f, [=] {
        // Disabled before the import starts, so a second click cannot launch the same rows twice.
        // It is not enabled again: the sheet closes when the import ends.
        confirmer->setEnabled(false);
        confirmer->setText(QStringLiteral("Importation..."));
        // Runs to its end even when the sheet or the screen is closed meanwhile.
        [](QPointer<AbonnesServiceScreen> ecran, QPointer<FeuilleBas> feuille, QList<QVariantMap> lignes, QString idSuc) -> QCoro::Task<> {
            // What the coroutine needs comes as parameters, which are copied into its frame.
            // Captures would belong to the lambda object, gone as soon as the calling statement
            // ends, while the import is still waiting.
            auto import = AbonnesService::insertAbonnesBulk(lignes, idSuc);
            const ResultatImportAbonnes r = co_await std::move(import);
            if (feuille) feuille->fermer();
            // With the screen gone the import has still run; only its report and the reload are
            // dropped.
            if (!ecran) co_return;
            // An error with nothing to resume, such as a sheet refused for its number of
            // prestations, is shown alone and the register is not reloaded. An error that comes
            // with a reprise goes on to the totals below.
            if (!r.erreur.isEmpty() && r.reprise.isEmpty()) {
                ecran->_snack(r.erreur, BarreMessage::rouge());
                co_return;
            }
            QString bilan = QString::number(r.abonnes) + QStringLiteral(" abonné(s) et ") + QString::number(r.prestations) + QStringLiteral(" prestation(s) importés.");
            if (r.dejaPresents > 0) bilan += QStringLiteral(" ") + QString::number(r.dejaPresents) + QStringLiteral(" abonné(s) déjà présent(s).");
            // Stopped part-way: what was written, what was not and why, and how to finish.
            if (!r.reprise.isEmpty()) bilan += QLatin1Char(' ') + r.erreur + QLatin1Char(' ') + r.reprise;
            ecran->_snack(bilan, r.reprise.isEmpty() ? BarreMessage::vert() : BarreMessage::orange());
            // Reloads after a partial import too, since the rows written before the stop are kept.
            co_await ecran->_fetchData();
        }(moi, feuille, lignes, idSuc);
    });
    f->ouvrir();
    return f;
}

void AbonnesServiceScreen::_genererCartes()
{
    if (_r.affiches.isEmpty()) {
        _snack(QStringLiteral("Aucun abonné à imprimer."), BarreMessage::orange());
        return;
    }
    const QList<QVariantMap> titulaires = _r.fiches(_r.affiches);
    // first() below needs a list that is not empty, and fiches is asked again here even though
    // affiches held something.
    if (titulaires.isEmpty()) return;
    ouvrirCartes(titulaires.first(), titulaires);
}

// The card screen is created by its class name and receives its data in a variant map, hence the
// list rebuilt as a QVariantList. "abonne" is the card to show and "abonnes" the whole set.
// Without a navigator around this widget, nothing opens.
void AbonnesServiceScreen::ouvrirCartes(const QVariantMap& courant, const QList<QVariantMap>& titulaires)
{
    QVariantList liste;
    for (const QVariantMap& a : titulaires) liste.append(a);
    if (auto* n = navigateurDe(this))
        n->push(creerEcran(QStringLiteral("CarteAbonneScreen"), {{QStringLiteral("abonne"), courant}, {QStringLiteral("abonnes"), liste}}));
}
}
