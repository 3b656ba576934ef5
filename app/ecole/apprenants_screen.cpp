#include "ecole/apprenants_screen.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "ecole/attente_paiement_mobile_ecole.h"
#include "ecole/parcours_eleve_ecole.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/vue_liste.h"
#include "ecole/cles_ecole.h"
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "ecole/outils_ecrans_ecole.h"
#include "services/envoi_par_lots.h"
#include "ecole/section_option_classe_selector.h"
#include "ecole/terms.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QAbstractItemView>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
QString val(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QString::fromLatin1(c))); }

QString prefApprenants(const char* cle, const QString& repli = {})
{
    return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(repli);
}

QString nomComplet(const QVariantMap& l) { return (val(l, "nom") + QLatin1Char(' ') + val(l, "postnom") + QLatin1Char(' ') + val(l, "prenom")).trimmed(); }

QString placement(const QVariantMap& l) { return val(l, "section") + QStringLiteral(" / ") + val(l, "optiona") + QStringLiteral(" / ") + val(l, "classe"); }

// The learner's picture: his local photo file when it exists, else his initials on a light disc.
QPixmap avatar(const QVariantMap& l, int rayon)
{
    const int d = 2 * rayon;
    QPixmap p(d, d);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPainterPath disque;
    disque.addEllipse(0, 0, d, d);
    const QString photo = val(l, "photo");
    QImage image;
    if (!photo.isEmpty() && photo != QLatin1String("no") && QFileInfo::exists(photo)) image.load(photo);
    if (!image.isNull()) {
        peintre.setClipPath(disque);
        peintre.drawImage(QRect(0, 0, d, d), image.scaled(d, d, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        return p;
    }
    peintre.fillPath(disque, QColor(0xE3, 0xF2, 0xFD));
    QString initiales = (val(l, "nom").left(1) + val(l, "prenom").left(1)).toUpper();
    if (initiales.isEmpty()) initiales = QStringLiteral("?");
    QFont f = peintre.font();
    f.setBold(true);
    f.setPixelSize(int(rayon * 0.7));
    peintre.setFont(f);
    peintre.setPen(QColor(0x0D, 0x47, 0xA1));
    peintre.drawText(QRect(0, 0, d, d), Qt::AlignCenter, initiales);
    return p;
}

}

ApprenantsScreen::ApprenantsScreen(QWidget* parent)
    : EcranModule(QStringLiteral("ApprenantsScreen"), Terms::etudiants(), parent), _donnees(std::make_shared<EcoleDataService>()),
      _inscriptions(std::make_unique<InscriptionEcoleService>())
{
    retourAuTableauDeBord(this);
    _champRecherche = champRechercheEcole(QStringLiteral("Rechercher un ") + Terms::etudiant() + QStringLiteral("..."));
    connect(_champRecherche, &QLineEdit::textChanged, this, &ApprenantsScreen::_onSearchChanged);
    ajouterAction(_champRecherche);
    _minuterie.setSingleShot(true);
    _minuterie.setInterval(400);
    connect(&_minuterie, &QTimer::timeout, this, [this] {
        _recherche = _champRecherche->text();
        refreshData();
    });
    _filtre = boutonOutil(nullptr, QStringLiteral("filtre"), QStringLiteral("Filtrer"), QStringLiteral("filter_list"));
    _filtre->setCheckable(true);
    ajouterAction(_filtre);
    _menu = boutonOutil(nullptr, QStringLiteral("menuApprenants"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    _menu->setPopupMode(QToolButton::InstantPopup);
    ajouterAction(_menu);

    auto* contenu = new QWidget(this);
    auto* racine = new QVBoxLayout(contenu);
    racine->setContentsMargins(0, 0, 0, 0);
    _panneauFiltres = new QWidget(contenu);
    _panneauFiltres->setObjectName(QStringLiteral("panneauFiltres"));
    auto* lf = new QHBoxLayout(_panneauFiltres);
    lf->setContentsMargins(0, 0, 0, 0);
    _placeSelecteur = new QVBoxLayout;
    lf->addLayout(_placeSelecteur, 1);
    _reinitialiser = boutonEcole(QStringLiteral("Réinitialiser la liste"), QStringLiteral("reinitialiserListe"), _panneauFiltres);
    lf->addWidget(_reinitialiser, 0, Qt::AlignBottom);
    _panneauFiltres->hide();
    racine->addWidget(_panneauFiltres);
    connect(_filtre, &QToolButton::toggled, this, [this](bool ouvert) {
        poserIcone(_filtre, ouvert ? QStringLiteral("filter_list_off") : QStringLiteral("filter_list"), QColor(Qt::white));
        if (ouvert) construireFiltres();
        _panneauFiltres->setVisible(ouvert);
    });
    connect(_reinitialiser, &QPushButton::clicked, this, [this] {
        _section.reset();
        _option.reset();
        _classe.reset();
        construireFiltres();
        refreshData();
    });

    _progres = barreAttenteEcole(QStringLiteral("chargementApprenants"), contenu, 4);
    racine->addWidget(_progres);

    _pages = new QStackedWidget(contenu);
    _modeleTableau = new QStandardItemModel(this);
    _tableau = vueListe(_modeleTableau, QStringLiteral("tableauApprenants"), Terms::etudiants(), _pages);
    _tableau->setIconSize(QSize(36, 36));
    _tableau->verticalHeader()->setDefaultSectionSize(44);
    _tableau->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_tableau, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = _tableau->indexAt(p);
        if (i.isValid()) menuLigne(_lignes.value(i.row()), _tableau->viewport()->mapToGlobal(p));
    });
    connect(_tableau, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == _modeleTableau->columnCount() - 1)
            menuLigne(_lignes.value(i.row()), _tableau->viewport()->mapToGlobal(_tableau->visualRect(i).center()));
    });
    _pages->addWidget(_tableau);
    _modeleCartes = new QStandardItemModel(this);
    _cartes = vueCartesEcole(_modeleCartes, QStringLiteral("cartesApprenants"), Terms::etudiants(), _pages);
    _cartes->setIconSize(QSize(60, 60));
    connect(_cartes, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = _cartes->indexAt(p);
        if (i.isValid()) menuLigne(_lignes.value(i.row()), _cartes->viewport()->mapToGlobal(p));
    });
    _pages->addWidget(_cartes);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(_tableau), static_cast<QAbstractItemView*>(_cartes)})
        suivreDefilement(v, this, [this, v] {
            // Near the end of the list, the next page.
            if (v->verticalScrollBar()->value() >= v->verticalScrollBar()->maximum() - 300) _loadMore();
        });
    racine->addWidget(_pages, 1);

    auto* pied = new QHBoxLayout;
    _boutonPayer = boutonEcole(QStringLiteral("Payer"), QStringLiteral("boutonPayer"), contenu);
    _boutonPayer->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;padding:4px 12px;}"));
    connect(_boutonPayer, &QPushButton::clicked, this, [this] {
        if (const auto l = ligneChoisie(); !l.isEmpty()) showPaymentDialog(l);
    });
    connect(_cartes, &QAbstractItemView::activated, this, [this](const QModelIndex& i) {
        if (!cartesSeules()) showPaymentDialog(_lignes.value(i.row()));
    });
    _boutonDetail = boutonEcole(QStringLiteral("Détail"), QStringLiteral("boutonDetail"), contenu);
    _boutonDetail->setStyleSheet(QStringLiteral("QPushButton{background:#1565c0;color:white;padding:4px 12px;}"));
    connect(_boutonDetail, &QPushButton::clicked, this, [this] {
        if (const auto l = ligneChoisie(); !l.isEmpty()) _showDetailBottomSheet(l);
    });
    _boutonCarte = boutonEcole(QStringLiteral("Carte"), QStringLiteral("boutonCarte"), contenu);
    _boutonModifier = boutonEcole(QStringLiteral("Modifier"), QStringLiteral("boutonModifier"), contenu);
    _boutonSupprimer = boutonEcole(QStringLiteral("Supprimer"), QStringLiteral("boutonSupprimer"), contenu);
    connect(_boutonCarte, &QPushButton::clicked, this, [this] {
        if (const auto l = ligneChoisie(); !l.isEmpty()) ouvrirCarte(l);
    });
    connect(_boutonModifier, &QPushButton::clicked, this, [this] {
        if (const auto l = ligneChoisie(); !l.isEmpty()) showApprenantDialog(l);
    });
    connect(_boutonSupprimer, &QPushButton::clicked, this, [this] {
        if (const auto l = ligneChoisie(); !l.isEmpty()) _confirmDeleteApprenant(l);
    });
    pied->addWidget(_boutonPayer);
    pied->addWidget(_boutonDetail);
    pied->addWidget(_boutonCarte);
    pied->addWidget(_boutonModifier);
    pied->addWidget(_boutonSupprimer);
    pied->addStretch();
    auto* plus = boutonAjoutEcole(QStringLiteral("Ajouter un ") + Terms::etudiantMin(), contenu);
    connect(plus, &QPushButton::clicked, this, [this] { showApprenantDialog(); });
    pied->addWidget(plus);
    racine->addLayout(pied);
    corps()->insertWidget(0, contenu, 1);
    // The row actions act on the chosen learner: enabled only while one is chosen.
    const auto majActions = [this] {
        const bool choisi = !ligneChoisie().isEmpty();
        for (QPushButton* b : {_boutonPayer, _boutonDetail, _boutonCarte, _boutonModifier, _boutonSupprimer}) b->setEnabled(choisi);
    };
    for (QAbstractItemView* v : std::initializer_list<QAbstractItemView*>{_tableau, _cartes}) {
        connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this, majActions);
        connect(v->model(), &QAbstractItemModel::modelReset, this, majActions);
        connect(v->model(), &QAbstractItemModel::rowsRemoved, this, majActions);
    }
    majActions();

    construireMenu();
    redessiner();
    demarrer();
}

ApprenantsScreen::~ApprenantsScreen() = default;

QCoro::Task<> ApprenantsScreen::demarrer()
{
    QPointer<ApprenantsScreen> self(this);
    // A device of a local network works with its own register.
    const bool serveurLocal = prefApprenants("reseau_local_serveur") == QLatin1String("oui");
    if (serveurLocal || prefApprenants("reseau_local") == QLatin1String("oui")) {
        const QString autre = serveurLocal ? QStringLiteral("ApprenantsServeurScreen") : QStringLiteral("ApprenantsClientScreen");
        QTimer::singleShot(0, this, [this, autre] {
            if (auto* nav = navigateurDe(this)) nav->replace(creerEcran(autre));
        });
    }
    Terms::ensure();
    _role = prefApprenants("role");
    titre()->setText(Terms::etudiants());
    _champRecherche->setPlaceholderText(QStringLiteral("Rechercher un ") + Terms::etudiant() + QStringLiteral("..."));
    _champRecherche->setAccessibleName(_champRecherche->placeholderText());
    _filtre->setToolTip(QStringLiteral("Filtrer par section/option/") + Terms::classeMin());
    construireMenu();
    co_await bdd().database();
    if (!self) co_return;
    checkAndCreateProduitsTable();
    co_await _loadPaymentModes();
    if (!self) co_return;
    _donnees->refresh();
    // The yearly fees follow the net school fee of the stored scales (once per installation).
    _inscriptions->refresh();
    co_await _inscriptions->backfillTotFraisNet();
    if (!self) co_return;
    co_await refreshData();
    if (!self) co_return;
    // Mobile-money payments whose page closed before the payer confirmed are asked about once.
    const QStringList recus = co_await attente_mobile_ecole::verifierEnAttente();
    if (!self || recus.isEmpty()) co_return;
    BarreMessage::afficher(this, QStringLiteral("Paiement mobile money confirmé et enregistré : ") + recus.join(QStringLiteral(", ")));
    co_await refreshData();
}

void ApprenantsScreen::checkAndCreateProduitsTable() { apprenants_reseau::assurerTable(); }

void ApprenantsScreen::construireMenu()
{
    auto* menu = new QMenu(_menu);
    auto ajouter = [&](const QString& texte, const QString& valeur, std::function<void()> f) {
        QAction* a = menu->addAction(texte);
        a->setObjectName(valeur);
        connect(a, &QAction::triggered, this, std::move(f));
    };
    auto pousser = [this](const QString& nom, QVariantMap arguments) {
        if (auto* nav = navigateurDe(this)) nav->push(creerEcran(nom, arguments));
    };
    ajouter(QStringLiteral("Imprimer les cartes (filtre courant)"), QStringLiteral("Imprimer cartes"), [this] { imprimerCartes(); });
    if (!cartesSeules()) {
        ajouter(QStringLiteral("Importer les ") + Terms::etudiants(), QStringLiteral("Importer"),
                [pousser] { pousser(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 1}}); });
        ajouter(QStringLiteral("Importer ") + Terms::etudiants() + QStringLiteral(" (Excel)"), QStringLiteral("ImporterExcel"), [this] {
            auto* nav = navigateurDe(this);
            if (!nav) return;
            QWidget* ecran = creerEcran(QStringLiteral("ImportApprenantsScreen"));
            QPointer<ApprenantsScreen> moi(this);
            apresFermeture(ecran, this, [moi] {
                if (moi) moi->refreshData();
            });
            nav->push(ecran);
        });
        ajouter(QStringLiteral("Exporter les ") + Terms::etudiants(), QStringLiteral("Exporter"),
                [pousser] { pousser(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}}); });
        ajouter(QStringLiteral("Communiqués aux parents"), QStringLiteral("Communiqués aux parents"),
                [pousser] { pousser(QStringLiteral("CommuniquesEcoleScreen"), {}); });
        ajouter(QStringLiteral("Liste des ") + Terms::etudiants(), QStringLiteral("Liste des Apprenants"), [this] { showListeDialog(); });
        ajouter(QStringLiteral("Liste des nouveaux inscrits"), QStringLiteral("Nouveaux inscrits"), [this] { showNouveauxInscritsDialog(); });
        ajouter(QStringLiteral("Passage de ") + Terms::classeMin() + QStringLiteral(" (fin d'année)"), QStringLiteral("Passage de classe"),
                [pousser] { pousser(QStringLiteral("PassageClasseScreen"), {}); });
        ajouter(QStringLiteral("Barème des frais par année"), QStringLiteral("Baremes frais"),
                [pousser] { pousser(QStringLiteral("BaremesFraisAnneeScreen"), {}); });
        ajouter(QStringLiteral("Frais non payés (réinscriptions...)"), QStringLiteral("Frais non payes"),
                [pousser] { pousser(QStringLiteral("RapportReinscriptionsScreen"), {}); });
        ajouter(QStringLiteral("Recouvrement"), QStringLiteral("Recouvrement"), [this] { showRecouvrerAutreDialog(); });
        ajouter(QStringLiteral("Exporter les images (vers serveur)"), QStringLiteral("Exporter images"), [this] { _syncImagesApprenants(true); });
        ajouter(QStringLiteral("Importer les images (depuis serveur)"), QStringLiteral("Importer images"), [this] { _syncImagesApprenants(false); });
    }
    delete _menu->menu();
    _menu->setMenu(menu);
}

void ApprenantsScreen::construireFiltres()
{
    // A new selector after a reset starts with nothing chosen; the filters stay the screen's.
    if (_selecteur) _selecteur->deleteLater();
    _selecteur = new SectionOptionClasseSelector(
        [this](auto s, auto o, auto c) {
            _section = s;
            _option = o;
            _classe = c;
            _reinitialiser->setEnabled(_section || _option || _classe);
            refreshData();
        },
        true, std::nullopt, std::nullopt, std::nullopt, _panneauFiltres);
    _placeSelecteur->addWidget(_selecteur);
    _reinitialiser->setEnabled(_section || _option || _classe);
}

void ApprenantsScreen::_onSearchChanged(const QString&) { _minuterie.start(); }

QCoro::Task<> ApprenantsScreen::refreshData()
{
    QPointer<ApprenantsScreen> self(this);
    ++_generation;
    _page = 0;
    _plus = true;
    _lignes.clear();
    _chargement = true;
    // A page of an older search may still be on its way: it no longer holds this one back.
    _pageEnCours = false;
    redessiner();
    co_await _loadMore();
    if (!self) co_return;
    _chargement = false;
    redessiner();
}

QCoro::Task<> ApprenantsScreen::_loadMore()
{
    QPointer<ApprenantsScreen> self(this);
    if (_pageEnCours || !_plus) co_return;
    _pageEnCours = true;
    const quint64 generation = _generation;
    const int offset = _page * taillePage;
    const QString classe = _classe.value_or(QString()), option = _option.value_or(QString()), section = _section.value_or(QString());
    const QString recherche = _recherche;
    try {
        Lignes page = co_await std::shared_ptr(_donnees)->getApprenants(classe, option, section, recherche, taillePage, offset);
        if (!self) co_return;
        // Only the latest search's and filters' pages are shown.
        if (generation != _generation) co_return;
        _lignes.append(page);
        ++_page;
        if (page.size() < taillePage) _plus = false;
    } catch (const SqliteErreur& e) {
        if (!self) co_return;
        if (generation != _generation) co_return;
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La liste n'a pas pu être chargée.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (!self) co_return;
        if (generation != _generation) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur de chargement : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
    _pageEnCours = false;
    redessiner();
}

bool ApprenantsScreen::tableauAffiche() const { return _pages->currentWidget() == _tableau; }

void ApprenantsScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    // The bar's title takes the spare room: the search keeps a readable width on a wide window.
    _champRecherche->setMinimumWidth(width() >= largeurTableau ? 300 : 120);
    redessiner();
}

void ApprenantsScreen::redessiner()
{
    const bool seules = cartesSeules();
    const int ligneTableau = _tableau->currentIndex().row(), ligneCarte = _cartes->currentIndex().row();
    _modeleTableau->clear();
    _modeleTableau->setHorizontalHeaderLabels({QString(), QStringLiteral("Nom complet"), QStringLiteral("Matricule"),
                                               QStringLiteral("Section / Option / Classe"), QStringLiteral("Tél. tuteur"), QStringLiteral("Actions")});
    _modeleCartes->clear();
    const QString actions = seules ? QStringLiteral("Carte · Modifier") : QStringLiteral("Payer · Détail · Carte · Modifier · Supprimer");
    for (const auto& l : std::as_const(_lignes)) {
        const QString nom = nomComplet(l);
        auto* photo = new QStandardItem(QIcon(avatar(l, 18)), QString());
        photo->setData(QStringLiteral("Photo de ") + nom, Qt::AccessibleTextRole);
        auto* cNom = new QStandardItem(nom);
        QFont gras = cNom->font();
        gras.setBold(true);
        cNom->setFont(gras);
        auto* cActions = new QStandardItem(icone(QStringLiteral("more_horiz"), QColor(0x0D, 0x47, 0xA1)), actions);
        _modeleTableau->appendRow({photo, cNom, new QStandardItem(val(l, "code")), new QStandardItem(placement(l)),
                                   new QStandardItem(val(l, "tel_tutaire")), cActions});
        auto* carte = new QStandardItem(QIcon(avatar(l, 30)), nom + QLatin1Char('\n') + placement(l) + QLatin1Char('\n') + val(l, "code")
                                                                  + QStringLiteral("   ·   ") + val(l, "tel_tutaire"));
        carte->setData(nom, Qt::AccessibleTextRole);
        _modeleCartes->appendRow(carte);
    }
    _tableau->resizeColumnsToContents();
    _tableau->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    if (ligneTableau >= 0 && ligneTableau < _modeleTableau->rowCount()) _tableau->selectRow(ligneTableau);
    if (ligneCarte >= 0 && ligneCarte < _modeleCartes->rowCount()) _cartes->setCurrentIndex(_modeleCartes->index(ligneCarte, 0));
    _pages->setCurrentWidget(width() >= largeurTableau ? static_cast<QWidget*>(_tableau) : _cartes);
    _progres->setVisible(_chargement || _pageEnCours || _envois > 0);
    _boutonSupprimer->setVisible(!seules);
    _boutonPayer->setVisible(!seules);
    _boutonDetail->setVisible(!seules);
}

QVariantMap ApprenantsScreen::ligneChoisie() const
{
    const QModelIndex i = tableauAffiche() ? _tableau->currentIndex() : _cartes->currentIndex();
    return i.isValid() ? _lignes.value(i.row()) : QVariantMap();
}

void ApprenantsScreen::menuLigne(const QVariantMap& ligne, const QPoint& global)
{
    QMenu m(this);
    QAction* payer = cartesSeules() ? nullptr : m.addAction(QStringLiteral("Payer"));
    QAction* detail = cartesSeules() ? nullptr : m.addAction(QStringLiteral("Détail"));
    QAction* parcours = cartesSeules() ? nullptr : m.addAction(QStringLiteral("Parcours"));
    QAction* carte = m.addAction(QStringLiteral("Carte"));
    QAction* modifier = m.addAction(QStringLiteral("Modifier"));
    QAction* supprimer = cartesSeules() ? nullptr : m.addAction(QStringLiteral("Supprimer"));
    QAction* choix = m.exec(global);
    if (!choix) return;
    if (choix == payer) showPaymentDialog(ligne);
    if (choix == detail) _showDetailBottomSheet(ligne);
    if (choix == parcours) showParcoursEleveSheet(this, ligne);
    if (choix == carte) ouvrirCarte(ligne);
    if (choix == modifier) showApprenantDialog(ligne);
    if (choix == supprimer) _confirmDeleteApprenant(ligne);
}

void ApprenantsScreen::ouvrirCarte(const QVariantMap& ligne)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("apprenant"), ligne);
    pousserEcranCartes(arguments);
}

void ApprenantsScreen::pousserEcranCartes(const QVariantMap& arguments)
{
    auto* nav = navigateurDe(this);
    if (!nav) return;
    QWidget* ecran = creerEcran(QStringLiteral("CarteEleveScreen"), arguments);
    // The card screen can store a new photo for a learner: the list reads its rows again once
    // that screen is closed, so it does not keep showing the old picture.
    apresFermeture(ecran, this, [this] { refreshData(); });
    nav->push(ecran);
}

QCoro::Task<> ApprenantsScreen::imprimerCartes()
{
    QPointer<ApprenantsScreen> self(this);
    try {
        const Lignes tous = co_await std::shared_ptr(_donnees)->getApprenants(_classe.value_or(QString()), _option.value_or(QString()),
                                                             _section.value_or(QString()), _recherche, 20000, 0);
        if (!self) co_return;
        if (tous.isEmpty()) {
            BarreMessage::afficher(this, QStringLiteral("Aucun ") + Terms::etudiantMin() + QStringLiteral(" à imprimer."));
            co_return;
        }
        QVariantList liste;
        for (const auto& l : tous) liste << l;
        QVariantMap arguments;
        arguments.insert(QStringLiteral("apprenant"), tous.first());
        arguments.insert(QStringLiteral("apprenants"), liste);
        pousserEcranCartes(arguments);
    } catch (const SqliteErreur& e) {
        if (self) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les cartes n'ont pas pu être préparées.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (self) BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
    }
}

QStringList ApprenantsScreen::ecolesDeProvenance() const
{
    QStringList r;
    for (const auto& l : _lignes) {
        const QString e = val(l, "ecole_provenance").trimmed();
        if (!e.isEmpty() && !r.contains(e)) r << e;
    }
    std::sort(r.begin(), r.end());
    return r;
}

void ApprenantsScreen::showMyModal(const QString& message)
{
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("dialogueInformation"));
    d->setWindowTitle(QStringLiteral("Information"));
    d->setAccessibleName(QStringLiteral("Information"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Information"), d);
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    l->addWidget(titre);
    auto* texte = new QLabel(message, d);
    texte->setObjectName(QStringLiteral("messageInformation"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* ok = boutonEcole(QStringLiteral("OK"), QStringLiteral("boutonOk"), d);
    connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(ok, 0, Qt::AlignRight);
    d->open();
}

QString ApprenantsScreen::_genMatricule()
{
    const QString idm = prefApprenants("idm", QStringLiteral("no")), idsuc = prefApprenants("idsuc", QStringLiteral("no"));
    // A matricule held by a live learner of the branch moves on to the next free second.
    const QDateTime instant = secondeLibre([&](const QString& chiffres) {
        return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM apprenants WHERE code=? AND idm=? AND id_suc=? AND status='0'"),
                                   {chiffres.mid(2), idm, idsuc})
                   .toInt()
               > 0;
    });
    return chiffresSeconde(instant).mid(2);
}

QCoro::Task<> ApprenantsScreen::addOrUpdateApprenant(QVariantMap record, bool isUpdate)
{
    QPointer<ApprenantsScreen> self(this);
    const QString idm = prefApprenants("idm", QStringLiteral("no")), idsuc = prefApprenants("idsuc", QStringLiteral("no"));
    QString message;
    // A record may come whole from a row already sent (the local network's form sends one): the
    // change made here goes up whatever flag it carries.
    record.remove(QStringLiteral("etat"));
    try {
        if (isUpdate) {
            const qint64 id = record.value(QStringLiteral("id")).toLongLong();
            if (bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM apprenants WHERE code=? AND idm=? AND id_suc=? AND id<>? AND status='0'"),
                                    {val(record, "code"), idm, idsuc, id})
                    .toInt()
                > 0) {
                showMyModal(QStringLiteral("Le code existe déjà."));
                co_return;
            }
            // A learner still keyed "no" gets a key of his own, which the uploads require.
            const QString iu = bdd().db().scalaire(QStringLiteral("SELECT iu FROM apprenants WHERE id=?"), {id}).toString();
            if (iu.isEmpty() || iu == QLatin1String("no")) record.insert(QStringLiteral("iu"), newIu(QStringLiteral("APR")));
            record.insert(QStringLiteral("idm"), idm);
            record.insert(QStringLiteral("id_suc"), idsuc);
            bdd().update(QStringLiteral("apprenants"), record, QStringLiteral("id=?"), {id});
            message = Terms::etudiant() + QStringLiteral(" modifié avec succès!");
        } else {
            if (bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM apprenants WHERE nom=? AND postnom=? AND prenom=? AND idm=? AND id_suc=? "
                                                   "AND status='0'"),
                                    {val(record, "nom"), val(record, "postnom"), val(record, "prenom"), idm, idsuc})
                    .toInt()
                > 0) {
                showMyModal(QStringLiteral("Un ") + Terms::etudiantMin() + QStringLiteral(" avec ces informations existe déjà."));
                co_return;
            }
            record.insert(QStringLiteral("idm"), idm);
            record.insert(QStringLiteral("id_suc"), idsuc);
            record.insert(QStringLiteral("code"), _genMatricule());
            record.insert(QStringLiteral("iu"), newIu(QStringLiteral("APR")));
            record.remove(QStringLiteral("id"));
            bdd().insert(QStringLiteral("apprenants"), record, Conflit::Remplacer);
            message = Terms::etudiant() + QStringLiteral("(e) ") + val(record, "nom") + QStringLiteral(" enregistré(e) avec succès!");
        }
    } catch (const SqliteErreur& e) {
        if (self) showMyModal(messageEchecBase(e, QStringLiteral("La fiche n'a pas été enregistrée.")));
        co_return;
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Enregistrement apprenant : ") + QString::fromUtf8(e.what()));
        if (self) showMyModal(QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // The success is told only once the learner and his enrolment of the year both exist.
    try {
        _inscriptions->refresh();
        co_await _inscriptions->assurerInscriptionCourante(record);
        if (self) showMyModal(message);
    } catch (const SqliteErreur& e) {
        if (self) showMyModal(messageEchecBase(e, QStringLiteral("L'inscription de l'année n'a pas été enregistrée.")));
    } catch (const std::exception& e) {
        if (self) showMyModal(QStringLiteral("Erreur : ") + texteErreurEcole(e));
    }
    if (!self) co_return;
    envoiApprenants1(val(record, "code"));
    refreshData();
}

QCoro::Task<bool> ApprenantsScreen::enregistrerEnLigne(QVariantMap record, bool edition)
{
    QPointer<ApprenantsScreen> self(this);
    QString matricule = val(record, "code");
    try {
        _donnees->refresh();
        if (edition) {
            co_await std::shared_ptr(_donnees)->updateApprenantOnline(matricule, EcoleDataService::champsDeLigne(record));
        } else {
            record.insert(QStringLiteral("iu"), newIu(QStringLiteral("APR")));
            const QJsonObject r = co_await std::shared_ptr(_donnees)->addApprenantOnline(EcoleDataService::champsDeLigne(record));
            if (const QString code = r.value(QStringLiteral("code")).toVariant().toString(); !code.isEmpty()) matricule = code;
        }
        record.insert(QStringLiteral("code"), matricule);
        _inscriptions->refresh();
        co_await _inscriptions->assurerInscriptionCourante(record);
    } catch (const SqliteErreur& e) {
        if (self) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La fiche n'a pas été enregistrée.")), BarreMessage::rouge());
        co_return false;
    } catch (const std::exception& e) {
        if (self) BarreMessage::afficher(this, QStringLiteral("Erreur : ") + texteErreurEcole(e), BarreMessage::rouge());
        co_return false;
    }
    if (!self) co_return true;
    co_await refreshData();
    if (self) BarreMessage::afficher(this, Terms::etudiant() + QStringLiteral(" enregistré ✔"), BarreMessage::vert());
    co_return true;
}

QCoro::Task<> ApprenantsScreen::envoiApprenants1(QString matricule)
{
    QPointer<ApprenantsScreen> self(this);
    const QString idm = prefApprenants("idm"), idsuc = prefApprenants("idsuc");
    ++_envois;
    redessiner();
    try {
        if (matricule.isEmpty()) throw ErreurEcole(QStringLiteral("Aucune donnée à synchroniser !"));
        // The learner's row only when it changed here and waits to go up, within the table's turn
        // of the uploads, marked sent once the server took it: a received learner is not posted
        // back over another device's change, and the background pass does not send it again.
        EnvoiEnAttente envoi;
        envoi.table = QStringLiteral("apprenants");
        envoi.condition = QStringLiteral("idm=? AND id_suc=? AND code=?");
        envoi.arguments = {idm, idsuc, matricule};
        const ResultatEnAttente r = co_await envoyerEnAttente(envoi, [idm, idsuc](const Lignes& aEnvoyer) -> QCoro::Task<QString> {
            QJsonArray rangs;
            for (const auto& l : aEnvoyer) rangs.append(QJsonObject::fromVariantMap(l));
            co_await envoyerLignesEcole(QStringLiteral("sync_apprenants.php"), QStringLiteral("apprenants"), rangs, idm, idsuc);
            co_return QString();
        });
        if (r.lignes == 0) throw ErreurEcole(QStringLiteral("Aucune donnée à synchroniser !"));
        if (self) BarreMessage::afficher(this, Terms::etudiants() + QStringLiteral(" synchronisés en ligne avec succès !"), BarreMessage::vert());
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ sync_apprenants.php : ") + texteErreurEcole(e));
    }
    if (!self) co_return;
    --_envois;
    redessiner();
}

void ApprenantsScreen::_confirmDeleteApprenant(const QVariantMap& ligne)
{
    QPushButton* oui = nullptr;
    QDialog* d = dialogueSuppressionEcole(this, QStringLiteral("Êtes-vous sûr de vouloir supprimer cet ") + Terms::etudiantMin() + QStringLiteral(" ?"), &oui);
    const qint64 id = ligne.value(QStringLiteral("id")).toLongLong();
    const QString code = val(ligne, "code");
    auto executer = [](QPointer<ApprenantsScreen> self, QPointer<QDialog> d, qint64 id, QString code) -> QCoro::Task<> {
        co_await self->deleteApprenant(id, code);
        if (d) d->accept();
    };
    connect(oui, &QPushButton::clicked, this, [this, d, id, code, executer] { executer(this, d, id, code); });
    d->open();
}

QCoro::Task<> ApprenantsScreen::deleteApprenant(qint64 id, QString matricule)
{
    QPointer<ApprenantsScreen> self(this);
    if (prefApprenants("role", QStringLiteral("no")) != QLatin1String("Admin")) {
        BarreMessage::afficher(this, QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer."),
                               BarreMessage::rouge(), 4000);
        co_return;
    }
    try {
        if (prefApprenants("internet_only", QStringLiteral("non")) == QLatin1String("oui")) {
            _donnees->refresh();
            co_await std::shared_ptr(_donnees)->deleteApprenantOnline(matricule);
        } else {
            QVariantMap v;
            v.insert(QStringLiteral("status"), 1);
            bdd().update(QStringLiteral("apprenants"), v, QStringLiteral("id=?"), {id});
            envoiApprenants1(matricule);
        }
    } catch (const SqliteErreur& e) {
        if (self) BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("La fiche n'a pas été supprimée.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (self) BarreMessage::afficher(this, QStringLiteral("Erreur ") + texteErreurEcole(e) + QLatin1Char(' '), BarreMessage::rouge());
    }
    if (self) refreshData();
}
}
