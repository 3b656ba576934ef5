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
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "services/service_locator.h"
#include "services/spreadsheet_reader.h"
#include "utilisateurs/succursale_picker.h"
#include <QCborMap>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString texteDeLigne(const QVariantMap& l, const char* champ) { return l.value(QLatin1String(champ)).toString(); }

// A row that names a subscriber already live under the same name and telephone.
bool dejaEnregistre(const QVariantMap& ligne, const QList<AbonneRegistre>& abonnes)
{
    const QString nom = texteDeLigne(ligne, "nom").trimmed(), tel = texteDeLigne(ligne, "telephone").trimmed();
    if (tel.isEmpty()) return false;
    for (const AbonneRegistre& a : abonnes)
        if (a.status != QLatin1String("1") && a.nom.trimmed().compare(nom, Qt::CaseInsensitive) == 0 && a.telephone.trimmed() == tel) return true;
    return false;
}
}

QCoro::Task<> AbonnesServiceScreen::_downloadTemplate()
{
    QPointer<AbonnesServiceScreen> moi(this);
    QString chemin;
    try {
        const QByteArray octets = SpreadsheetReader::buildXlsxBytes(SpreadsheetReader::templateRows(), QStringLiteral("Abonnes"));
        const QString dossier = Dossiers::assurer(QDir(Dossiers::documents()).filePath(QStringLiteral("Norvanta")));
        chemin = QDir(dossier).filePath(QStringLiteral("modele_abonnes.xlsx"));
        QSaveFile f(chemin);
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
    const QString idSuc = succursale->id.isEmpty() ? _r.idSuc : succursale->id;
    const ReponseCanal choix = Canaux::instance().appeler(QString::fromLatin1(canal::fichiers), QStringLiteral("ouvrir"),
                                                          QCborMap{{QStringLiteral("titre"), QStringLiteral("Choisir un fichier")},
                                                                   {QStringLiteral("filtre"), QStringLiteral("Tableur (*.xlsx *.csv *.xls)")}});
    if (!moi || !choix.ok) co_return;
    const QString chemin = choix.valeur.toString();
    if (chemin.isEmpty()) co_return;
    AbonnesDuTableur lu;
    QString erreur;
    try {
        auto lecture = AbonnesService::lireTableur(chemin);
        lu = co_await lecture;
    } catch (const ErreurFormatTableur& e) {
        erreur = QString::fromUtf8(e.what());
    } catch (const std::bad_alloc&) {
        erreur = SpreadsheetReader::messageMemoire;
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lecture du fichier: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        _snack(erreur, BarreMessage::rouge());
        co_return;
    }
    if (lu.abonnes.isEmpty()) {
        _snack(QStringLiteral("Aucune ligne exploitable dans le fichier."), BarreMessage::orange());
        co_return;
    }
    // The file never sets a zone: with zones managed, the user picks the one of the whole import.
    if (_r.parZone && !_r.zones.isEmpty()) {
        auto choixZone = _pickZoneImport();
        const std::optional<QString> zone = co_await std::move(choixZone);
        if (!moi || !zone) co_return;
        for (QVariantMap& l : lu.abonnes) l.insert(QStringLiteral("zone"), *zone);
    }
    _showExcelPreview(lu.abonnes, succursale->nom, idSuc, lu.enTeteReconnu);
}

QCoro::Task<std::optional<QString>> AbonnesServiceScreen::_pickZoneImport()
{
    auto* f = new FeuilleBas(this, 0.6, QStringLiteral("feuilleZoneImport"));
    QListWidget* l = f->listeTitree(QStringLiteral("Importer dans quelle zone ?"), QStringLiteral("listeZoneImport"));
    (new QListWidgetItem(QStringLiteral("Aucune zone (tout)"), l))->setData(Qt::UserRole, QString());
    for (const QVariantMap& z : std::as_const(_r.zones))
        (new QListWidgetItem(RegistreAbonnes::_s(z.value(QStringLiteral("nom"))), l))->setData(Qt::UserRole, RegistreAbonnes::_s(z.value(QStringLiteral("iu"))));
    auto choix = std::make_shared<std::optional<QString>>();
    connect(l, &QListWidget::itemClicked, f, [f, choix](QListWidgetItem* i) {
        *choix = i->data(Qt::UserRole).toString();
        f->fermer();
    });
    f->ouvrir();
    co_await FeuilleBas::attendreFermeture(f);
    co_return *choix;
}

FeuilleBas* AbonnesServiceScreen::_showExcelPreview(QList<QVariantMap> lignes, QString nomSuccursale, QString idSuc, bool enTete)
{
    auto* f = new FeuilleBas(this, 0.75, QStringLiteral("feuilleApercuImport"));
    QListWidget* liste = f->listeTitree(QStringLiteral("Aperçu de l'importation"), QStringLiteral("listeApercuImport"));
    auto* l = qobject_cast<QVBoxLayout*>(f->panneau()->layout());
    int prestations = 0;
    int doublons = 0;
    for (int i = 0; i < lignes.size(); ++i) {
        const QVariantMap& ligne = lignes.at(i);
        const int n = abonnes::nombrePrestations(ligne);
        prestations += n;
        QStringList details;
        if (!texteDeLigne(ligne, "categorie").isEmpty()) details << texteDeLigne(ligne, "categorie");
        if (!texteDeLigne(ligne, "telephone").isEmpty()) details << texteDeLigne(ligne, "telephone");
        if (!texteDeLigne(ligne, "cout_unit_prestation").isEmpty())
            details << texteDeLigne(ligne, "cout_unit_prestation") + QLatin1Char(' ') + texteDeLigne(ligne, "devise");
        details << QStringLiteral("Nb prest: ") + QString::number(n);
        QString texte = QString::number(i + 1) + QStringLiteral(". ") + texteDeLigne(ligne, "nom") + QLatin1Char('\n') + details.join(QStringLiteral(" • "));
        auto* item = new QListWidgetItem(liste);
        if (dejaEnregistre(ligne, _r.tous)) {
            ++doublons;
            texte += QStringLiteral("\nDéjà enregistré : même nom et même téléphone");
            poserIcone(item, QStringLiteral("warning"), QColor(0xEF, 0x6C, 0x00));
        }
        item->setText(texte);
    }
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
        confirmer->setEnabled(false);
        confirmer->setText(QStringLiteral("Importation..."));
        // Runs to its end even when the sheet or the screen is closed meanwhile.
        [](QPointer<AbonnesServiceScreen> ecran, QPointer<FeuilleBas> feuille, QList<QVariantMap> lignes, QString idSuc) -> QCoro::Task<> {
            auto import = AbonnesService::insertAbonnesBulk(lignes, idSuc);
            const ResultatImportAbonnes r = co_await std::move(import);
            if (feuille) feuille->fermer();
            if (!ecran) co_return;
            if (!r.erreur.isEmpty()) {
                ecran->_snack(r.erreur, BarreMessage::rouge());
                co_return;
            }
            ecran->_snack(QString::number(r.abonnes) + QStringLiteral(" abonné(s) et ") + QString::number(r.prestations) + QStringLiteral(" prestation(s) importés."),
                          BarreMessage::vert());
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
    if (titulaires.isEmpty()) return;
    ouvrirCartes(titulaires.first(), titulaires);
}

void AbonnesServiceScreen::ouvrirCartes(const QVariantMap& courant, const QList<QVariantMap>& titulaires)
{
    QVariantList liste;
    for (const QVariantMap& a : titulaires) liste.append(a);
    if (auto* n = navigateurDe(this))
        n->push(creerEcran(QStringLiteral("CarteAbonneScreen"), {{QStringLiteral("abonne"), courant}, {QStringLiteral("abonnes"), liste}}));
}
}
