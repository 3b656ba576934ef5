#include "ecole/import_apprenants_screen.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "ecole/section_option_classe_selector.h"
#include "ecran_import/choix_tableur.h"
#include "plateforme/canaux.h"
#include <QCborMap>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QColor vertImport{0x2E, 0x7D, 0x32}, rougeImport{0xC6, 0x28, 0x28}, orangeImport{0xEF, 0x6C, 0x00}, bleuImport{0x15, 0x65, 0xC0};

QWidget* ligneResultat(const QString& icone, const QColor& couleur, const QString& texte, QWidget* parent, const QString& nom = {})
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    if (!nom.isEmpty()) l->setObjectName(nom);
    return ligneIcone(icone, 20, l, couleur);
}
}

ImportApprenantsScreen::ImportApprenantsScreen(QWidget* parent)
    : EcranModule(QStringLiteral("ImportApprenantsScreen"), QStringLiteral("Importer des apprenants"), parent),
      _service(std::make_shared<ApprenantsExcelService>())
{
    auto* contenu = new QWidget(this);
    auto* racine = new QVBoxLayout(contenu);
    _selecteur = new SectionOptionClasseSelector(
        [this](auto s, auto o, auto c) {
            _section = s;
            _option = o;
            _classe = c;
        },
        false, {}, {}, {}, contenu);
    _selecteur->setObjectName(QStringLiteral("selecteurImport"));
    racine->addWidget(_selecteur);
    auto* boutons = new QHBoxLayout;
    auto* modele = new QPushButton(QStringLiteral("Modèle"), contenu);
    modele->setObjectName(QStringLiteral("boutonModele"));
    modele->setAccessibleName(modele->text());
    poserIcone(modele, QStringLiteral("download"));
    _choisir = new QPushButton(QStringLiteral("Choisir un fichier"), contenu);
    _choisir->setObjectName(QStringLiteral("boutonChoisirFichier"));
    _choisir->setAccessibleName(_choisir->text());
    poserIcone(_choisir, QStringLiteral("upload_file"));
    boutons->addWidget(modele);
    boutons->addWidget(_choisir);
    racine->addLayout(boutons);
    _fichier = new QLabel(contenu);
    _fichier->setObjectName(QStringLiteral("ligneFichier"));
    QFont gras = _fichier->font();
    gras.setBold(true);
    _fichier->setFont(gras);
    racine->addWidget(_fichier);
    _zoneProgres = new QWidget(contenu);
    auto* lp = new QVBoxLayout(_zoneProgres);
    lp->setContentsMargins(0, 0, 0, 0);
    _progres = new QProgressBar(_zoneProgres);
    _progres->setTextVisible(false);
    _texteProgres = new QLabel(_zoneProgres);
    _texteProgres->setObjectName(QStringLiteral("texteProgres"));
    lp->addWidget(_progres);
    lp->addWidget(_texteProgres);
    racine->addWidget(_zoneProgres);
    _vide = new QLabel(QStringLiteral("Choisissez la classe puis un fichier."), contenu);
    _vide->setObjectName(QStringLiteral("indicationImport"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setStyleSheet(QStringLiteral("color:#757575;"));
    racine->addWidget(_vide, 1);
    _apercu = new QListWidget(contenu);
    _apercu->setObjectName(QStringLiteral("apercuImport"));
    _apercu->setAccessibleName(QStringLiteral("Apprenants du fichier"));
    racine->addWidget(_apercu, 1);
    _pager = new QWidget(contenu);
    auto* lpg = new QHBoxLayout(_pager);
    _precedente = new QToolButton(_pager);
    _precedente->setObjectName(QStringLiteral("pagePrecedente"));
    _precedente->setAccessibleName(QStringLiteral("Page précédente"));
    poserIcone(_precedente, QStringLiteral("chevron_left"));
    _numeroPage = new QLabel(_pager);
    _numeroPage->setObjectName(QStringLiteral("numeroPage"));
    _suivante = new QToolButton(_pager);
    _suivante->setObjectName(QStringLiteral("pageSuivante"));
    _suivante->setAccessibleName(QStringLiteral("Page suivante"));
    poserIcone(_suivante, QStringLiteral("chevron_right"));
    lpg->addStretch();
    lpg->addWidget(_precedente);
    lpg->addWidget(_numeroPage);
    lpg->addWidget(_suivante);
    lpg->addStretch();
    racine->addWidget(_pager);
    _importerBouton = new QPushButton(contenu);
    _importerBouton->setObjectName(QStringLiteral("boutonImporter"));
    _importerBouton->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;padding:8px;}"));
    poserIcone(_importerBouton, QStringLiteral("check"), Qt::white);
    racine->addWidget(_importerBouton);
    corps()->insertWidget(0, contenu, 1);

    connect(modele, &QPushButton::clicked, this, [this] { _telechargerModele(); });
    connect(_choisir, &QPushButton::clicked, this, [this] { _choisirFichier(); });
    connect(_importerBouton, &QPushButton::clicked, this, [this] { _importer(); });
    connect(_precedente, &QToolButton::clicked, this, [this] {
        if (_page > 0) --_page, build();
    });
    connect(_suivante, &QToolButton::clicked, this, [this] {
        if (_page + 1 < nombrePages()) ++_page, build();
    });
    build();
}

ImportApprenantsScreen::~ImportApprenantsScreen() = default;

void ImportApprenantsScreen::build()
{
    const bool charge = !_lignes.isEmpty();
    const int n = int(_lignes.size());
    _fichier->setVisible(charge);
    _fichier->setText(QStringLiteral("Fichier : ") + _nomFichier + QStringLiteral(" — ") + QString::number(n) + QStringLiteral(" apprenant(s) détecté(s)"));
    _zoneProgres->setVisible(_importing);
    _choisir->setEnabled(!_importing);
    progression(_done, _total);
    _vide->setVisible(!charge);
    _apercu->setVisible(charge);
    _apercu->clear();
    for (int i = _page * lignesParPage; i < std::min(n, _page * lignesParPage + lignesParPage); ++i) {
        const auto& l = _lignes[i];
        const QString titre = (l.value(QStringLiteral("nom")) + QLatin1Char(' ') + l.value(QStringLiteral("postnom")) + QLatin1Char(' ')
                               + l.value(QStringLiteral("prenom")))
                                  .trimmed();
        const QString sous = l.value(QStringLiteral("sexe")) + QStringLiteral(" • ") + l.value(QStringLiteral("date_naissance")) + QStringLiteral(" • ")
                             + l.value(QStringLiteral("ecole_provenance"));
        auto* item = new QListWidgetItem(QString::number(i + 1) + QStringLiteral(".  ") + titre + QLatin1Char('\n') + sous, _apercu);
        item->setData(Qt::AccessibleTextRole, titre);
    }
    const int pages = nombrePages();
    _pager->setVisible(charge && pages > 1);
    _precedente->setEnabled(_page > 0);
    _suivante->setEnabled(_page + 1 < pages);
    _numeroPage->setText(QStringLiteral("Page ") + QString::number(_page + 1) + QStringLiteral(" / ") + QString::number(pages));
    _importerBouton->setVisible(charge && !_importing);
    _importerBouton->setText(QStringLiteral("Importer ") + QString::number(n) + QStringLiteral(" apprenant(s)"));
    _importerBouton->setAccessibleName(_importerBouton->text());
}

void ImportApprenantsScreen::progression(int fait, int total)
{
    _done = fait;
    _total = total;
    _texteProgres->setText(QStringLiteral("Import en cours… ") + QString::number(fait) + QStringLiteral(" / ") + QString::number(total));
    if (total > 0) {
        _progres->setRange(0, total);
        _progres->setValue(fait);
    } else {
        _progres->setRange(0, 0);
    }
}

QCoro::Task<> ImportApprenantsScreen::_choisirFichier()
{
    QPointer<ImportApprenantsScreen> moi = this;
    if (!_classe || _classe->isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Choisissez d'abord la section, l'option et la classe."), BarreMessage::orange());
        co_return;
    }
    auto choix = choisirEtLireTableur<QList<ApprenantsExcelService::Ligne>>(
        QPointer<QWidget>(this),
        {QStringLiteral("Tableur (*.xlsx *.csv)"), QStringLiteral("Erreur lecture : "), QStringLiteral("Aucune ligne exploitable dans le fichier.")},
        [](const QString& chemin) { return ApprenantsExcelService::lireFichier(chemin); },
        [](const QList<ApprenantsExcelService::Ligne>& l) { return l.isEmpty(); },
        [moi](const QString& texte, const QColor& fond) { BarreMessage::afficher(moi, texte, fond); });
    std::optional<TableurChoisi<QList<ApprenantsExcelService::Ligne>>> lu = co_await std::move(choix);
    if (!moi || !lu) co_return;
    _lignes = std::move(lu->lu);
    _nomFichier = lu->nomFichier;
    _page = 0;
    build();
}

QCoro::Task<> ImportApprenantsScreen::_importer()
{
    if (_lignes.isEmpty() || _importing || !_classe || _classe->isEmpty()) co_return;
    QPointer<ImportApprenantsScreen> moi = this;
    _importing = true;
    _done = 0;
    _total = int(_lignes.size());
    build();
    const int n = int(_lignes.size());
    // The service outlives the screen while the import runs.
    std::shared_ptr<ApprenantsExcelService> service = _service;
    const QString classe = _classe.value_or(QString()), option = _option.value_or(QString()), section = _section.value_or(QString());
    QHash<QString, int> resultat;
    QString erreur;
    try {
        auto tache = service->importer(_lignes, classe, [moi](int fait, int total) {
            if (moi) moi->progression(fait, total);
        }, option, section);
        resultat = co_await tache;
    } catch (const std::exception& e) {
        resultat.clear();
        resultat.insert(QStringLiteral("online"), 0);
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _importing = false;
    _lignes.clear();
    _nomFichier.clear();
    _page = 0;
    build();
    _showResultDialog(resultat, n, erreur);
}

void ImportApprenantsScreen::_showResultDialog(const QHash<QString, int>& r, int total, const QString& erreur)
{
    const int importes = r.value(QStringLiteral("imported")), ignores = r.value(QStringLiteral("ignored"));
    const bool enLigne = r.value(QStringLiteral("online")) == 1;
    const bool echoue = !erreur.isEmpty() || (importes == 0 && ignores == 0);
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("resultatImport"));
    const QString titre = echoue ? QStringLiteral("Import échoué") : QStringLiteral("Import terminé");
    d->setWindowTitle(titre);
    d->setAccessibleName(titre);
    auto* l = new QVBoxLayout(d);
    auto* entete = new QLabel(titre, d);
    entete->setObjectName(QStringLiteral("titreResultat"));
    QFont f = entete->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    entete->setFont(f);
    l->addWidget(ligneIcone(echoue ? QStringLiteral("error") : QStringLiteral("check_circle"), 26, entete, echoue ? rougeImport : vertImport));
    l->addWidget(ligneResultat(QStringLiteral("group"), vertImport,
                               QString::number(importes) + QStringLiteral(" apprenant(s) importé(s) sur ") + QString::number(total), d,
                               QStringLiteral("ligneImportes")));
    if (ignores > 0)
        l->addWidget(ligneResultat(QStringLiteral("content_copy"), orangeImport,
                                   QString::number(ignores) + QStringLiteral(" ignoré(s) — déjà existant(s), non ré-insérés"), d,
                                   QStringLiteral("ligneIgnores")));
    l->addWidget(enLigne ? ligneResultat(QStringLiteral("cloud_done"), bleuImport, QStringLiteral("Données envoyées en ligne (MySQL)"), d,
                                         QStringLiteral("ligneStockage"))
                         : ligneResultat(QStringLiteral("storage"), bleuImport,
                                         QStringLiteral("Enregistrées en local — seront synchronisées en ligne automatiquement"), d,
                                         QStringLiteral("ligneStockage")));
    if (!erreur.isEmpty()) {
        auto* e = new QLabel(QStringLiteral("Erreur : ") + erreur, d);
        e->setObjectName(QStringLiteral("ligneErreur"));
        e->setWordWrap(true);
        e->setStyleSheet(QStringLiteral("color:#C62828;"));
        l->addWidget(ligneIcone(QStringLiteral("error_outline"), 20, e, rougeImport));
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    ok->setObjectName(QStringLiteral("boutonOk"));
    connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(ok, 0, Qt::AlignRight);
    d->open();
}

QCoro::Task<> ImportApprenantsScreen::_telechargerModele()
{
    try {
        const QByteArray octets = SpreadsheetReader::buildXlsxBytes(ApprenantsExcelService::modeleRows(), QStringLiteral("Apprenants"));
        const ReponseCanal choix = Canaux::instance().appeler(QString::fromLatin1(canal::fichiers), QStringLiteral("enregistrer"),
                                                              QCborMap{{QStringLiteral("titre"), QStringLiteral("Enregistrer le modèle")},
                                                                       {QStringLiteral("nom"), QStringLiteral("modele_apprenants.xlsx")},
                                                                       {QStringLiteral("filtre"), QStringLiteral("Excel (*.xlsx)")}});
        if (!choix.ok) co_return;
        QString chemin = choix.valeur.toString();
        if (chemin.isEmpty()) co_return;
        if (!chemin.toLower().endsWith(QLatin1String(".xlsx"))) chemin += QStringLiteral(".xlsx");
        QSaveFile fichier(chemin);
        if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size() || !fichier.commit())
            throw std::runtime_error(fichier.errorString().toStdString());
        BarreMessage::afficher(this, QStringLiteral("Modèle enregistré : ") + chemin, BarreMessage::vert());
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur modèle : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    co_return;
}
}
