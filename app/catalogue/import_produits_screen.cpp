#include "catalogue/import_produits_screen.h"
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/icone.h"
#include "components/theme_provider.h"
#include "ecran_import/choix_tableur.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include "services/travail_en_fond.h"
#include <QCborMap>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <new>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
const QColor importBleuFonce(0x00, 0x20, 0x60);
const QColor importVert(0x2e, 0x7d, 0x32);
const QColor importOrange(0xef, 0x6c, 0x00);
const QColor importOrangeFonce(0xe6, 0x4a, 0x19);
const QColor importBleu(0x19, 0x76, 0xd2);
const QColor importBleuGris(0x54, 0x6e, 0x7a);
const QColor importRouge(0xc6, 0x28, 0x28);
const QColor importGris(0x75, 0x75, 0x75);

enum ImportRoles { importRoleNumero = Qt::UserRole + 1, importRoleSousTitre };

// One preview entry: the row's position in a dark-blue disc, the name, then its figures.
class ImportDelegue : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {200, option.fontMetrics.height() * 2 + 22};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (o.state & QStyle::State_Selected) p->fillRect(o.rect, o.palette.highlight().color().lighter(185));
        p->setPen(o.palette.mid().color());
        p->drawLine(o.rect.bottomLeft() + QPoint(60, 0), o.rect.bottomRight());
        const int diametre = 34;
        const QRect disque(o.rect.left() + 14, o.rect.center().y() - diametre / 2, diametre, diametre);
        p->setPen(Qt::NoPen);
        p->setBrush(importBleuFonce);
        p->drawEllipse(disque);
        QFont petite = o.font;
        petite.setPointSizeF(petite.pointSizeF() * 0.8);
        petite.setBold(true);
        p->setFont(petite);
        p->setPen(Qt::white);
        p->drawText(disque, Qt::AlignCenter, index.data(importRoleNumero).toString());
        const int gauche = disque.right() + 14;
        const int largeur = o.rect.right() - 10 - gauche;
        const int hauteur = o.fontMetrics.height();
        QFont titre = o.font;
        titre.setBold(true);
        p->setFont(titre);
        p->setPen(o.palette.text().color());
        const QRect zoneTitre(gauche, o.rect.top() + 8, largeur, hauteur + 2);
        p->drawText(zoneTitre, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titre).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, largeur));
        p->setFont(o.font);
        p->setPen(importGris);
        const QRect zoneSous(gauche, zoneTitre.bottom() + 2, largeur, hauteur + 2);
        p->drawText(zoneSous, Qt::AlignLeft | Qt::AlignVCenter,
                    o.fontMetrics.elidedText(index.data(importRoleSousTitre).toString(), Qt::ElideRight, largeur));
        p->restore();
    }
};

QString importSousTitre(const LigneImport& l)
{
    QString s = QStringLiteral("PA ") + l.value(QStringLiteral("pa")) + QStringLiteral(" • PV ") + l.value(QStringLiteral("pv")) +
                QStringLiteral(" • Qté ") + l.value(QStringLiteral("qte")) + QStringLiteral(" • ") + l.value(QStringLiteral("categorie")) +
                QStringLiteral(" • ") + l.value(QStringLiteral("nature"));
    if (!l.value(QStringLiteral("devise")).trimmed().isEmpty()) s += QStringLiteral(" • ") + l.value(QStringLiteral("devise"));
    return s;
}

// One line of the summary: an icon in its colour, then the text.
QWidget* ligne(const QString& nomIcone, const QColor& couleur, const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    l->setObjectName(QStringLiteral("ligneResume"));
    return ligneIcone(nomIcone, 20, l, couleur);
}

QLabel* importPetitTexte(const QString& texte, const QColor& couleur, const QString& nom, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, couleur);
    l->setPalette(p);
    return l;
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

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(16, 14, 16, 14);
    corps->setSpacing(10);
    racine->addLayout(corps, 1);

    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(12);
    auto* modele = bouton(QStringLiteral("Modèle"), this, QStringLiteral("modele"));
    poserIcone(modele, QStringLiteral("download"), importBleuFonce);
    modele->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #002060;border-radius:6px;padding:8px;color:#002060;font-weight:bold;"
                                         "background:transparent;}"));
    _choisir = bouton(QStringLiteral("Choisir un fichier"), this, QStringLiteral("choisirFichier"));
    poserIcone(_choisir, QStringLiteral("upload_file"), Qt::white);
    _choisir->setStyleSheet(styleBoutonPrincipal() + QStringLiteral("QPushButton{border-radius:6px;padding:8px;}"));
    boutons->addWidget(modele, 1);
    boutons->addWidget(_choisir, 1);
    corps->addLayout(boutons);
    connect(modele, &QPushButton::clicked, this, [this] { _telechargerModele(); });
    connect(_choisir, &QPushButton::clicked, this, [this] { _choisirFichier(); });

    _fichier = new QLabel(this);
    _fichier->setObjectName(QStringLiteral("fichierCharge"));
    _fichier->setWordWrap(true);
    QFont ff = _fichier->font();
    ff.setBold(true);
    ff.setPointSizeF(ff.pointSizeF() * 0.9);
    _fichier->setFont(ff);
    corps->addWidget(_fichier);

    _zoneProgres = new QWidget(this);
    auto* lp = new QVBoxLayout(_zoneProgres);
    lp->setContentsMargins(0, 0, 0, 0);
    _progres = new QProgressBar(_zoneProgres);
    _progres->setObjectName(QStringLiteral("progresImport"));
    _progres->setAccessibleName(QStringLiteral("Progression de l'import"));
    _progres->setTextVisible(false);
    _progres->setFixedHeight(8);
    _texteProgres = new QLabel(_zoneProgres);
    _texteProgres->setObjectName(QStringLiteral("texteProgres"));
    lp->addWidget(_progres);
    lp->addWidget(_texteProgres);
    corps->addWidget(_zoneProgres);

    _vide = new QLabel(QStringLiteral("Choisissez un fichier Excel/CSV."), this);
    _vide->setObjectName(QStringLiteral("apercuVide"));
    _vide->setAlignment(Qt::AlignCenter);
    QPalette pv = _vide->palette();
    pv.setColor(QPalette::WindowText, importGris);
    _vide->setPalette(pv);
    corps->addWidget(_vide, 1);

    _apercu = new QListWidget(this);
    _apercu->setObjectName(QStringLiteral("apercu"));
    _apercu->setAccessibleName(QStringLiteral("Aperçu des produits"));
    _apercu->setItemDelegate(new ImportDelegue(_apercu));
    _apercu->setUniformItemSizes(true);
    _apercu->setFrameShape(QFrame::NoFrame);
    corps->addWidget(_apercu, 1);

    _pager = new QWidget(this);
    auto* lpg = new QHBoxLayout(_pager);
    lpg->setContentsMargins(0, 0, 0, 0);
    _precedente = boutonIcone(QStringLiteral("chevron_left"), QStringLiteral("Page précédente"), _pager, QStringLiteral("pagePrecedente"));
    _numeroPage = new QLabel(_pager);
    _numeroPage->setObjectName(QStringLiteral("numeroPage"));
    _suivante = boutonIcone(QStringLiteral("chevron_right"), QStringLiteral("Page suivante"), _pager, QStringLiteral("pageSuivante"));
    lpg->addStretch(1);
    lpg->addWidget(_precedente);
    lpg->addWidget(_numeroPage);
    lpg->addWidget(_suivante);
    lpg->addStretch(1);
    corps->addWidget(_pager);
    connect(_precedente, &QToolButton::clicked, this, [this] {
        if (_page > 0) --_page;
        build();
    });
    connect(_suivante, &QToolButton::clicked, this, [this] {
        if (_page + 1 < nombrePages()) ++_page;
        build();
    });

    _importerBouton = bouton(QString(), this, QStringLiteral("importer"));
    poserIcone(_importerBouton, QStringLiteral("check"), Qt::white);
    _importerBouton->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;font-weight:bold;border-radius:6px;padding:10px;}"));
    corps->addWidget(_importerBouton);
    connect(_importerBouton, &QPushButton::clicked, this, [this] { _importer(); });

    build();
}

void ImportProduitsScreen::build()
{
    const bool charge = !_rows.isEmpty();
    _choisir->setEnabled(!_importing);
    _fichier->setVisible(charge);
    _fichier->setText(QStringLiteral("Fichier : ") + _nomFichier + QStringLiteral(" — ") + QString::number(_rows.size()) +
                      QStringLiteral(" produit(s) détecté(s)"));

    _zoneProgres->setVisible(_importing);
    afficherProgres();

    _vide->setVisible(!charge);
    _apercu->setVisible(charge);
    _apercu->clear();
    if (charge) {
        const int debut = _page * lignesParPage;
        const int fin = std::min(int(_rows.size()), debut + lignesParPage);
        for (int i = debut; i < fin; ++i) {
            const LigneImport& l = _rows.at(i);
            auto* item = new QListWidgetItem(l.value(QStringLiteral("produit")), _apercu);
            item->setData(importRoleNumero, i + 1);
            item->setData(importRoleSousTitre, importSousTitre(l));
            item->setData(Qt::AccessibleDescriptionRole, importSousTitre(l));
        }
    }
    const int pages = nombrePages();
    _pager->setVisible(charge && pages > 1);
    _precedente->setEnabled(_page > 0);
    _suivante->setEnabled(_page + 1 < pages);
    _numeroPage->setText(QStringLiteral("Page ") + QString::number(_page + 1) + QStringLiteral(" / ") + QString::number(pages));

    _importerBouton->setVisible(charge && !_importing);
    _importerBouton->setText(QStringLiteral("Importer ") + QString::number(_rows.size()) + QStringLiteral(" produit(s)"));
    _importerBouton->setAccessibleName(_importerBouton->text());
}

QCoro::Task<> ImportProduitsScreen::_choisirFichier()
{
    QPointer<ImportProduitsScreen> moi = this;
    auto choix = choisirEtLireTableur<QList<LigneImport>>(
        QPointer<QWidget>(this),
        {QStringLiteral("Tableur (*.xlsx *.csv)"), QStringLiteral("Erreur lecture : "), QStringLiteral("Aucun produit exploitable dans le fichier.")},
        [](const QString& chemin) { return ProduitsExcelService::lireFichier(chemin); }, [](const QList<LigneImport>& l) { return l.isEmpty(); },
        [moi](const QString& texte, const QColor& fond) { BarreMessage::afficher(moi, texte, fond); });
    std::optional<TableurChoisi<QList<LigneImport>>> lu = co_await std::move(choix);
    if (!moi || !lu) co_return;
    // The rows of a file chosen before are freed by a worker, as are these once imported.
    libererEnFond(std::exchange(_rows, std::move(lu->lu)));
    _nomFichier = lu->nomFichier;
    _page = 0;
    build();
}

QCoro::Task<> ImportProduitsScreen::_telechargerModele()
{
    try {
        const QByteArray octets = SpreadsheetReader::buildXlsxBytes(ProduitsExcelService::modeleRows(), QStringLiteral("Produits"));
        const ReponseCanal choix = Canaux::instance().appeler(QString::fromLatin1(canal::fichiers), QStringLiteral("enregistrer"),
                                                              QCborMap{{QStringLiteral("titre"), QStringLiteral("Enregistrer le modèle")},
                                                                       {QStringLiteral("nom"), QStringLiteral("modele_produits.xlsx")},
                                                                       {QStringLiteral("filtre"), QStringLiteral("Excel (*.xlsx)")}});
        if (!choix.ok) co_return;
        QString chemin = choix.valeur.toString();
        if (chemin.isEmpty()) co_return;
        if (!chemin.toLower().endsWith(QLatin1String(".xlsx"))) chemin += QStringLiteral(".xlsx");
        QSaveFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit())
            throw std::runtime_error(f.errorString().toStdString());
        BarreMessage::afficher(this, QStringLiteral("Modèle enregistré : ") + chemin, BarreMessage::vert());
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur modèle : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    co_return;
}

ImportProduitsScreen::~ImportProduitsScreen()
{
    libererEnFond(std::move(_rows));
}

void ImportProduitsScreen::afficherProgres()
{
    // The text first: whoever watches the bar move reads the figures it shows.
    _texteProgres->setText(QStringLiteral("Import en cours… ") + QString::number(_done) + QStringLiteral(" / ") + QString::number(_total));
    if (_total > 0) {
        _progres->setRange(0, _total);
        _progres->setValue(_done);
    } else {
        _progres->setRange(0, 0);   // a moving bar until the first report
    }
}

void ImportProduitsScreen::progression(int fait, int total)
{
    // A report comes every few hundred rows: only the bar and its text change.
    _done = fait;
    _total = total;
    afficherProgres();
}

QCoro::Task<> ImportProduitsScreen::_importer()
{
    if (_rows.isEmpty() || _importing) co_return;
    QPointer<ImportProduitsScreen> moi = this;
    _importing = true;
    _done = 0;
    _total = int(_rows.size());
    build();
    const QString devise = PreferencesService::instance().init().texte(QStringLiteral("devise"), QStringLiteral("FC"));
    const int nombre = int(_rows.size());
    // The service outlives the screen while the import runs.
    std::shared_ptr<ProduitsExcelService> service = _service;
    ResultatImport resultat;
    QString erreur;
    try {
        auto tache = service->importer(_rows, [moi](int fait, int total) {
            if (moi) moi->progression(fait, total);
        });
        resultat = co_await tache;
        erreur = resultat.erreur;
    } catch (const std::bad_alloc&) {
        resultat = ResultatImport{};
        erreur = SpreadsheetReader::messageMemoire;
    } catch (const std::exception& e) {
        resultat = ResultatImport{};
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _importing = false;
    // The worker has let go of its share of the rows: the screen holds the last one.
    libererEnFond(std::move(_rows));
    _rows.clear();
    _nomFichier.clear();
    _page = 0;
    build();
    co_await _showResultDialog(resultat, nombre, devise, erreur);
}

QCoro::Task<> ImportProduitsScreen::_showResultDialog(ResultatImport r, int nombreLignes, QString devise, QString erreur)
{
    const bool echoue = (!erreur.isEmpty() && r.nonEnvoyees == 0) || (r.imported == 0 && r.ignored == 0);
    const bool incomplet = !echoue && r.nonEnvoyees > 0;
    QPointer<QDialog> d = new QDialog(this);
    d->setObjectName(QStringLiteral("resumeImport"));
    const QString titre = echoue ? QStringLiteral("Import échoué") : incomplet ? QStringLiteral("Import incomplet") : QStringLiteral("Import terminé");
    d->setWindowTitle(titre);
    d->setMinimumWidth(std::min(460, std::max(280, width() - 40)));
    auto* l = new QVBoxLayout(d);
    l->setSpacing(10);
    auto* entete = new QLabel(titre, d);
    entete->setObjectName(QStringLiteral("titreResume"));
    QFont ft = entete->font();
    ft.setBold(true);
    ft.setPointSizeF(ft.pointSizeF() * 1.2);
    entete->setFont(ft);
    l->addWidget(ligneIcone(echoue ? QStringLiteral("error") : incomplet ? QStringLiteral("warning") : QStringLiteral("check_circle"), 26, entete,
                            echoue ? importRouge : incomplet ? importOrange : importVert));
    l->addWidget(ligne(QStringLiteral("inventory_2"), importVert,
                       QString::number(r.imported) + QStringLiteral(" produit(s) importé(s) sur ") + QString::number(nombreLignes), d));
    if (r.ignored > 0)
        l->addWidget(ligne(QStringLiteral("content_copy"), importOrange,
                           QString::number(r.ignored) + QStringLiteral(" ignoré(s) — déjà existant(s), non ré-insérés"), d));
    if (r.online)
        l->addWidget(ligne(QStringLiteral("cloud_done"), importBleu, QStringLiteral("Données envoyées en ligne (MySQL)"), d));
    else
        l->addWidget(ligne(QStringLiteral("storage"), importBleuGris, QStringLiteral("Enregistrées en local — seront synchronisées en ligne automatiquement"), d));
    if (r.nonEnvoyees > 0)
        l->addWidget(ligne(QStringLiteral("cloud_off"), importRouge,
                           QString::number(r.nonEnvoyees) + QStringLiteral(" ligne(s) non importée(s) — le serveur ne les a pas prises"), d));
    if (r.sansDevise > 0)
        l->addWidget(ligne(QStringLiteral("currency_exchange"), importOrangeFonce,
                           QString::number(r.sansDevise) + QStringLiteral(" ligne(s) sans devise → devise par défaut « ") + devise +
                               QStringLiteral(" » appliquée"),
                           d));
    if (!erreur.isEmpty()) l->addWidget(importPetitTexte(QStringLiteral("Erreur : ") + erreur, importRouge, QStringLiteral("erreurResume"), d));
    if (erreur.isEmpty() && r.imported > 0 && !r.online)
        l->addWidget(importPetitTexte(QStringLiteral("Astuce : à la prochaine connexion, la synchro pousse ces produits vers le serveur."),
                                      importGris, QStringLiteral("astuceResume"), d));
    auto* ok = bouton(QStringLiteral("OK"), d, QStringLiteral("ok"));
    ok->setDefault(true);
    auto* rangee = new QHBoxLayout;
    rangee->addStretch(1);
    rangee->addWidget(ok);
    l->addLayout(rangee);
    connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    d->setWindowModality(Qt::WindowModal);
    d->open();
    // Waited on directly: the dialog is deleted only once it has answered, so nothing resumes
    // this frame twice.
    co_await qCoro(d.data(), &QDialog::finished);
    if (d) d->deleteLater();
}
}
