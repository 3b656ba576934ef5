/*
 * Shows rental goods as a grid of square tiles coloured by state, with a search box and commands
 * to add, edit, delete and send them. The constructor builds the widgets, then a coroutine opens
 * the database and triggers the first load. From there data flows one way: _fetchTables fills
 * _biens and _locations, the search narrows _biens into _affiches, afficher turns that into tiles
 * and placerTuiles gives them their cells. A tap goes through toucher and a signal, while adding
 * and editing go through ChampsBien and a dialog coroutine. Writes end in apresChangement, which
 * starts the sending and reloads. Coroutines hold a QPointer to the screen because it can be
 * destroyed while they wait.
 */
#include "location/biens_location_screen.h"
#include "location/ui_location.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "impression/ui_impression.h"
#include "location/location_items.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace bl = biens_location;

namespace {
// A missing key hands texteOuVide an invalid QVariant, so callers may pass an empty map, as the
// add dialog does.
QString champ(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }


// A value that is not in the list gives indexOf -1, which leaves the box with no selection and an
// empty currentText. Without the explicit index, addItems would select the first entry, and the
// add dialog could not tell an untouched box from a chosen one.
QComboBox* listeChoix(const QStringList& valeurs, const QString& choisie, QWidget* parent, const QString& nom)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(nom);
    c->addItems(valeurs);
    c->setCurrentIndex(valeurs.indexOf(choisie));
    return c;
}
}

BiensLocationScreen::BiensLocationScreen(QWidget* parent) : EcranModule(QStringLiteral("BiensLocationScreen"), QStringLiteral("Location"), parent)
{
    ajouterAction(new Logo(35, this));
    auto* menu = boutonIcone(QStringLiteral("more_vert"), QStringLiteral("Menu"), this, QStringLiteral("menuBiens"));
    auto* m = new QMenu(menu);
    // Does nothing when there is no root navigator or when no screen can be created for the name.
    // The menu handlers capture it by copy because this local ends with the constructor.
    const auto ouvrir = [this](const QString& nom, const QVariantMap& args) {
        if (auto* nav = Navigateur::racine())
            if (QWidget* e = creerEcranDisponible(nom, args)) nav->push(e);
    };
    // Import and export open the same screen; only the onglet argument tells them apart, 1 here
    // and 0 for the export.
    m->addAction(QStringLiteral("Importer les Biens"), this, [ouvrir] { ouvrir(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 1}}); })
        ->setObjectName(QStringLiteral("actionImporterBiens"));
    m->addAction(QStringLiteral("Exporter les Biens"), this, [ouvrir] { ouvrir(QStringLiteral("SyncStatsScreen"), {{QStringLiteral("onglet"), 0}}); })
        ->setObjectName(QStringLiteral("actionExporterBiens"));
    m->addAction(QStringLiteral("Ventes"), this, [ouvrir] { ouvrir(QStringLiteral("VentesScreen"), {}); })->setObjectName(QStringLiteral("actionVentes"));
    menu->setMenu(m);
    ouvrirMenuAuClic(menu);
    ajouterAction(menu);

    auto* tete = new QVBoxLayout;
    tete->setContentsMargins(12, 8, 12, 4);
    _sousTitre = new QLabel(QStringLiteral("0 bien·s"), this);
    _sousTitre->setObjectName(QStringLiteral("compteBiens"));
    tete->addWidget(_sousTitre);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("rechercheBiens"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un bien"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    tete->addWidget(_recherche);
    corps()->addLayout(tete);

    _defilement = new QScrollArea(this);
    _defilement->setObjectName(QStringLiteral("grilleBiens"));
    _defilement->setWidgetResizable(true);
    _defilement->setFrameShape(QFrame::NoFrame);
    // The viewport is watched rather than the screen, because the tile side is computed from the
    // viewport's width.
    _defilement->viewport()->installEventFilter(this);
    _grille = new QWidget(_defilement);
    _grilleLayout = new QGridLayout(_grille);
    _grilleLayout->setContentsMargins(8, 8, 8, 8);
    _grilleLayout->setSpacing(2);
    // Keeps a short list packed in the top left corner; without it the layout would spread the
    // fixed-size tiles over the spare room.
    _grilleLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    _defilement->setWidget(_grille);
    corps()->addWidget(_defilement, 1);

    auto* ajout = bouton(QStringLiteral("+"), this, QStringLiteral("ajouterBien"));
    ajout->setAccessibleName(QStringLiteral("Ajouter un bien"));
    ajout->setFixedSize(56, 56);
    ajout->setStyleSheet(QStringLiteral("QPushButton{background:#1565C0;color:white;border-radius:28px;font-size:26px;}"));
    auto* ligneAjout = new QHBoxLayout;
    ligneAjout->setContentsMargins(12, 4, 16, 12);
    ligneAjout->addStretch();
    ligneAjout->addWidget(ajout);
    corps()->addLayout(ligneAjout);

    // A veil over the whole screen during a sending. It belongs to no layout, so its geometry must
    // be set by hand, in envoiBiens and on resize.
    _attente = new QLabel(QStringLiteral("Envoi en cours…"), this);
    _attente->setObjectName(QStringLiteral("envoiEnCours"));
    _attente->setAlignment(Qt::AlignCenter);
    _attente->setStyleSheet(QStringLiteral("background:rgba(0,0,0,90);color:white;font-size:16px;"));
    _attente->hide();

    connect(ajout, &QPushButton::clicked, this, [this] { ouvrirAjout(); });
    // toucher only emits the signal; this connection is what makes a tap reach ouvrirDialogue.
    connect(this, &BiensLocationScreen::dialogueDemande, this, &BiensLocationScreen::ouvrirDialogue);
    const QDate aujourdhui = Horloge::maintenant().date();
    // QDate months run from 1 to 12 and the list from 0, so March (3) reads index 2.
    _mois = bl::mois().at(aujourdhui.month() - 1);
    _annee = QString::number(aujourdhui.year());
    connect(_recherche, &QLineEdit::textChanged, this, [this] { _filterTables(); });

    auto& p = prefs();
    // These values are read once and used for the life of the screen, whereas "id" and "role" are
    // read again each time they are needed.
    _idm = p.texte(QStringLiteral("idm"));
    _suc = p.texte(QStringLiteral("idsuc"));
    _nom = p.texte(QStringLiteral("nom"));
    _email = p.texte(QStringLiteral("email"));
    // The pointer is a parameter and not a capture: a coroutine copies its parameters into its
    // frame, but captures stay in the lambda object, a temporary that is gone after the first
    // suspension. The returned task is dropped, and the coroutine still runs to its end.
    [](QPointer<BiensLocationScreen> moi) -> QCoro::Task<> {
        co_await DatabaseService::instance().init();
        // The screen may have been closed while the database was opening; nothing below may touch
        // it then.
        if (!moi) co_return;
        bl::verifierTables();
        if (moi->_idm.isEmpty()) journal(QStringLiteral("Erreur : idm introuvable dans les préférences"));
        else
            for (const auto& c : bdd().rawQuery(QStringLiteral("SELECT categorie FROM categories WHERE idm = ?"), {moi->_idm}))
                moi->_categories << texteOuVide(c.value(QStringLiteral("categorie")));
        // Both calls come before _fetchTables, so the first display reads the tables after them.
        bl::miseAJourDevise(QStringLiteral("paiementloyer"));
        bl::miseAJourDevise(QStringLiteral("biens"));
        moi->_fetchTables();
        moi->_getSalesCount();
    }(QPointer<BiensLocationScreen>(this));
}

// Reloads goods and current rentals, then applies the search text again so that a reload keeps the
// user's filter. With a closed database or a missing idm or idsuc it returns before clearing
// anything, and the grid stays as it was.
void BiensLocationScreen::_fetchTables()
{
    if (!DatabaseService::instance().estOuverte()) return;
    if (_idm.isEmpty() || _suc.isEmpty()) {
        journal(QStringLiteral("Les valeurs idm ou id_suc manquent dans les préférences"));
        return;
    }
    _biens.clear();
    QStringList ius;
    for (const auto& b : bl::charger(_idm, _suc)) {
        _biens.append(b);
        // "no" in the client column marks a good without a client, so its iu is left out of the
        // rental lookup. With clients "no", "A" and "B", two iu are asked for.
        if (champ(b, "client") != QLatin1String("no")) ius << champ(b, "iu");
    }
    try {
        _locations = bl::locations(ius);
    } catch (const SqliteErreur& e) {
        // A failed read empties the map rather than keeping rentals from an earlier load. The
        // goods are still shown, and bl::etat then judges them without a rental.
        _locations.clear();
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Les locations en cours n'ont pas pu être lues.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        _locations.clear();
        BarreMessage::afficher(this, QStringLiteral("Erreur récupération client : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    _affiches = bl::filtrer(_biens, _recherche->text());
    afficher();
}

// The figure comes from bl::compter and not from _affiches, so typing in the search box does not
// change it. If the count throws, the previous _compte is written back to the label.
void BiensLocationScreen::_getSalesCount()
{
    // The value only decides whether to count; it is not passed to the query. When it is empty the
    // label keeps its current text.
    if (prefs().texte(QStringLiteral("id")).isEmpty()) {
        journal(QStringLiteral("L'identifiant de facture est vide dans les préférences"));
        return;
    }
    try {
        _compte = bl::compter(_idm, _suc);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du comptage des ventes : ") + QString::fromUtf8(e.what()));
    }
    _sousTitre->setText(QString::number(_compte) + QStringLiteral(" bien·s"));
}

void BiensLocationScreen::_filterTables()
{
    // Filters the full list in memory and not the previous result, so erasing a character brings
    // goods back without a database read.
    _affiches = bl::filtrer(_biens, _recherche->text());
    afficher();
}

// Common end of an addition, an edit and a deletion. envoiBiens is not awaited: it runs to its
// first suspension and returns here, so the grid is reloaded from the local database without
// waiting for the sending to finish.
void BiensLocationScreen::apresChangement()
{
    envoiBiens();
    _fetchTables();
    _getSalesCount();
}

void BiensLocationScreen::afficher()
{
    // takeAt hands over the layout item but not its widget, so both must be released. The tile
    // goes through deleteLater because a handler of that tile may still be running.
    while (QLayoutItem* i = _grilleLayout->takeAt(0)) {
        if (QWidget* w = i->widget()) w->deleteLater();
        delete i;
    }
    // The cells given here are provisional; placerTuiles sets the size, row and column of each
    // tile.
    for (const QVariant& v : _affiches) _grilleLayout->addWidget(tuile(v.toMap()));
    placerTuiles();
}

// Lays out the existing tiles again without rebuilding them, so it can run on each resize. The
// window width picks the column count and the viewport width picks the side. The 16 and the 2
// repeat the margins (8 + 8) and the spacing set in the constructor and must change with them.
void BiensLocationScreen::placerTuiles()
{
    const int largeurFenetre = window()->width();
    _colonnes = largeurFenetre >= 1200 ? 8 : largeurFenetre >= 800 ? 6 : 3;
    const int disponible = _defilement->viewport()->width() - 16;
    // With a window of 1000 and a viewport of 960 there are 6 columns: 960 - 16 = 944, less 5 gaps
    // of 2 leaves 934, and 934 / 6 gives 155. The floor of 40 keeps tiles usable in a very narrow
    // view, where a row may then be wider than the viewport.
    const int cote = std::max(40, (disponible - 2 * (_colonnes - 1)) / _colonnes);
    // The tiles are collected before any is removed, since removing during the walk would shift
    // the indices and skip some. removeWidget only takes them out of the layout; they stay alive
    // as children of _grille.
    QList<QWidget*> tuiles;
    for (int i = 0; i < _grilleLayout->count(); ++i)
        if (QWidget* w = _grilleLayout->itemAt(i)->widget()) tuiles << w;
    for (QWidget* w : tuiles) _grilleLayout->removeWidget(w);
    for (int k = 0; k < tuiles.size(); ++k) {
        tuiles[k]->setFixedSize(cote, cote);
        // Fills row by row: with 6 columns, tile 7 goes to row 1, column 1.
        _grilleLayout->addWidget(tuiles[k], k / _colonnes, k % _colonnes);
    }
}

// The event is passed on to the base class in every case, so the scroll area still handles its own
// resize.
bool BiensLocationScreen::eventFilter(QObject* o, QEvent* e)
{
    if (o == _defilement->viewport() && e->type() == QEvent::Resize) {
        placerTuiles();
        _attente->setGeometry(rect());
    }
    return EcranModule::eventFilter(o, e);
}

// Builds one tile, whose handlers capture a copy of the row. They act on the good as it was read,
// which holds because each reload replaces the tiles.
QPushButton* BiensLocationScreen::tuile(const QVariantMap& bien)
{
    const QString iu = champ(bien, "iu");
    const auto trouvee = _locations.constFind(iu);
    // No entry means either that the good has no client, so its iu was never asked for, or that no
    // rental was found for it.
    const std::optional<QVariantMap> location = trouvee == _locations.cend() ? std::nullopt : std::optional<QVariantMap>(*trouvee);
    const bl::Etat etat = bl::etat(bien, location, Horloge::maintenant());
    auto* t = new QPushButton(_grille);
    t->setObjectName(QStringLiteral("tuileBien"));
    t->setAccessibleName(champ(bien, "nom"));
    // White for a free good, red for an exceeded one, blue for any other state. The text colour
    // follows the same split, white on the two coloured backgrounds.
    const QString fond = etat.nature == bl::Etat::libre ? QStringLiteral("white") : etat.nature == bl::Etat::depasse ? QStringLiteral("#E53935") : QStringLiteral("#1E88E5");
    const QString texte = etat.nature == bl::Etat::libre ? QStringLiteral("palette(window-text)") : QStringLiteral("white");
    t->setProperty("etat", int(etat.nature));
    // The object name in the selector keeps the background on the button itself, while the QLabel
    // rule reaches the labels inside it. Those labels set only fonts in their own sheets, so this
    // colour still applies to them.
    t->setStyleSheet(QStringLiteral("QPushButton#tuileBien{background:%1;border:1px solid #CFD8DC;border-radius:6px;} QLabel{color:%2;}").arg(fond, texte));
    auto* v = new QVBoxLayout(t);
    v->setContentsMargins(6, 6, 6, 6);
    auto* nom = new QLabel(champ(bien, "nom") + QLatin1Char(' '), t);
    nom->setObjectName(QStringLiteral("nomTuile"));
    nom->setWordWrap(true);
    nom->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    v->addWidget(nom);
    auto* prix = new QLabel(location_items::nombreStocke(bien.value(QStringLiteral("prix"))) + QStringLiteral(" / ") + champ(bien, "frequence"), t);
    prix->setObjectName(QStringLiteral("prixTuile"));
    prix->setWordWrap(true);
    prix->setStyleSheet(QStringLiteral("font-size:12px;"));
    v->addWidget(prix);
    if (etat.nature != bl::Etat::libre) {
        auto* client = new QLabel(champ(bien, "client"), t);
        client->setObjectName(QStringLiteral("clientTuile"));
        client->setWordWrap(true);
        client->setStyleSheet(QStringLiteral("font-size:11px;"));
        v->addWidget(client);
    }
    v->addStretch();
    // The labels cover the button; making them transparent to the mouse lets clicks and
    // right-clicks land on the button beneath.
    for (QLabel* l : t->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The edit and the deletion of a tile are in its context menu.
    t->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* modifier = new QAction(QStringLiteral("Modifier"), t);
    modifier->setObjectName(QStringLiteral("actionModifierBien"));
    connect(modifier, &QAction::triggered, this, [this, bien] { ouvrirModification(bien); });
    auto* supprimer = new QAction(QStringLiteral("Supprimer"), t);
    supprimer->setObjectName(QStringLiteral("actionSupprimerBien"));
    connect(supprimer, &QAction::triggered, this, [this, bien] { confirmerSuppression(bien); });
    t->addAction(modifier);
    t->addAction(supprimer);
    connect(t, &QPushButton::clicked, this, [this, bien] { toucher(bien); });
    return t;
}

// Works out the state again at the time of the tap instead of reusing the tile's colour, which
// dates from when the tile was built. _dernier is updated even when the answer is aucun, in which
// case no signal is sent.
void BiensLocationScreen::toucher(const QVariantMap& bien)
{
    const auto trouvee = _locations.constFind(champ(bien, "iu"));
    const std::optional<QVariantMap> location = trouvee == _locations.cend() ? std::nullopt : std::optional<QVariantMap>(*trouvee);
    const bl::Etat e = bl::etat(bien, location, Horloge::maintenant());
    _dernier = bl::dialoguePour(bien, e);
    if (_dernier != bl::Dialogue::aucun) emit dialogueDemande(_dernier, bien, e.retard);
}

// The message is taken by value because some callers drop the task at once, and their string would
// be gone while the box is still open. The box is a child of the screen and can die with it, hence
// the guard before deleteLater.
QCoro::Task<> BiensLocationScreen::information(QString message)
{
    auto* q = new QMessageBox(QMessageBox::Information, QStringLiteral("Information"), message, QMessageBox::NoButton, this);
    q->setObjectName(QStringLiteral("information"));
    q->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole)->setObjectName(QStringLiteral("okInformation"));
    QPointer<QMessageBox> garde(q);
    co_await executerDialogue(q);
    if (garde) garde->deleteLater();
}

namespace {
// The fields of a good, in the order the dialog lays them; the labels differ between adding and
// editing.
struct ChampsBien {
    // Plain pointers to widgets owned by the dialog. Copies of this struct are cheap and share the
    // same widgets, but none may be used once the dialog is destroyed.
    QLineEdit *nom, *prix, *tva;
    QComboBox *categorie, *devise, *frequence;

    ChampsBien(QDialog* d, QFormLayout* f, const QVariantMap& bien, const QStringList& categories, bool ajout)
    {
        const auto ligne = [d](const QString& nomObjet, const QString& texte) {
            auto* e = new QLineEdit(texte, d);
            e->setObjectName(nomObjet);
            return e;
        };
        nom = ligne(QStringLiteral("champNomBien"), champ(bien, "nom"));
        prix = ligne(QStringLiteral("champPrixBien"), location_items::nombreStocke(bien.value(QStringLiteral("prix"))));
        tva = ligne(QStringLiteral("champTvaBien"), location_items::nombreStocke(bien.value(QStringLiteral("tva"))));
        categorie = listeChoix(categories, champ(bien, "categorie"), d, QStringLiteral("champCategorieBien"));
        devise = listeChoix(bl::devises(), champ(bien, "devise"), d, QStringLiteral("champDeviseBien"));
        frequence = listeChoix(bl::frequences(), champ(bien, "frequence"), d, QStringLiteral("champFrequenceBien"));
        const QList<QPair<QString, QWidget*>> lignes =
            ajout ? QList<QPair<QString, QWidget*>>{{QStringLiteral("Nom du bien"), nom}, {QStringLiteral("Catégorie"), categorie},
                                                   {QStringLiteral("Prix"), prix}, {QStringLiteral("TVA"), tva},
                                                   {QStringLiteral("Devise"), devise}, {QStringLiteral("Fréquence de location"), frequence}}
                  : QList<QPair<QString, QWidget*>>{{QStringLiteral("Nom"), nom}, {QStringLiteral("Prix"), prix},
                                                   {QStringLiteral("TVA"), tva}, {QStringLiteral("Catégorie"), categorie},
                                                   {QStringLiteral("Devise"), devise}, {QStringLiteral("Fréquence"), frequence}};
        for (const auto& [libelle, w] : lignes) f->addRow(libelle, w);
    }
    bl::Saisie entree() const
    {
        // The order must match the members of bl::Saisie: name, category, frequency, currency,
        // price, tax. All six values are strings, so a swap would compile and store them in the
        // wrong places.
        return {nom->text(), categorie->currentText(), frequence->currentText(), devise->currentText(), prix->text(), tva->text()};
    }
};

// A dialog of a good; its buttons come after the fields, the confirming one returned.
QDialog* dialogueBien(QWidget* parent, const QString& nom, const QString& titre, QFormLayout** f)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    *f = new QFormLayout(d);
    return d;
}

// The confirming button has ActionRole, so pressing it does not close the dialog. The caller must
// connect it, check the entry and call accept itself. Cancel rejects the dialog directly.
QPushButton* boutonsBien(QDialog* d, QFormLayout* f, const QString& nomAnnuler, const QString& texteOui, const QString& nomOui)
{
    auto* boutons = new QDialogButtonBox(d);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(nomAnnuler);
    auto* oui = boutons->addButton(texteOui, QDialogButtonBox::ActionRole);
    oui->setObjectName(nomOui);
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    f->addRow(boutons);
    return oui;
}

// Runs the dialog of a good; its entry once accepted, nothing when cancelled or gone.
QCoro::Task<std::optional<bl::Saisie>> saisieAcceptee(QDialog* d, ChampsBien champs)
{
    QPointer<QDialog> garde(d);
    const int r = co_await executerDialogue(d);
    // The dialog is a child of the screen and may have been destroyed during the wait; the fields
    // can be read only after this test.
    if (!garde) co_return std::nullopt;
    const bl::Saisie s = champs.entree();
    d->deleteLater();
    if (r != QDialog::Accepted) co_return std::nullopt;
    co_return s;
}
}

QCoro::Task<> BiensLocationScreen::ouvrirAjout()
{
    QPointer<BiensLocationScreen> moi(this);
    QStringList categories;
    // Read afresh on each opening, whereas ouvrirModification uses the _categories loaded when the
    // screen was created.
    for (const auto& c : bdd().rawQuery(QStringLiteral("SELECT categorie FROM categories WHERE idm = ?"), {_idm})) {
        const QString nom = texteOuVide(c.value(QStringLiteral("categorie")));
        categories << (nom.isEmpty() ? QStringLiteral("Nom inconnu") : nom);
    }
    QFormLayout* f = nullptr;
    auto* d = dialogueBien(this, QStringLiteral("dialogueAjoutBien"), QStringLiteral("Ajouter un bien"), &f);
    const ChampsBien champs(d, f, {}, categories, true);
    auto* ajouter = boutonsBien(d, f, QStringLiteral("annulerAjoutBien"), QStringLiteral("Ajouter"), QStringLiteral("confirmerAjoutBien"));
    // An incomplete entry keeps the dialog open with its values.
    connect(ajouter, &QPushButton::clicked, d, [=, this] {
        // An index of -1 means nothing was chosen. This test leaves out the tax and the currency;
        // refusSaisie then receives the whole entry. The information box is not awaited, and
        // without accept the dialog stays open.
        if (champs.nom->text().isEmpty() || champs.categorie->currentIndex() < 0 || champs.frequence->currentIndex() < 0 || champs.prix->text().isEmpty()) {
            information(QStringLiteral("Veuillez remplir tous les champs."));
            return;
        }
        if (const auto refus = bl::refusSaisie(champs.entree())) {
            information(*refus);
            return;
        }
        d->accept();
    });
    const auto saisie = co_await saisieAcceptee(d, champs);
    // The screen is tested before any member is used, since it may have gone while the dialog was
    // open.
    if (!moi || !saisie) co_return;
    const bl::Saisie& s = *saisie;
    // Holds either the refusal returned by bl::ajouter or the text of an exception. C++ forbids
    // co_await inside a catch block, so the message is kept here and shown afterwards.
    std::optional<QString> refus;
    try {
        refus = bl::ajouter(s, _idm, _suc);
    } catch (const SqliteErreur& e) {
        refus = messageEchecBase(e, QStringLiteral("Le bien n'a pas été ajouté."));
    } catch (const std::exception& e) {
        refus = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
    }
    // Runs after a refusal too, and before the message is awaited: once that wait ends the screen
    // may be gone, and nothing touches it any more.
    apresChangement();
    if (refus) co_await information(*refus);
}

// The row is taken by value so that the coroutine owns it: the tile that supplied it can be
// replaced while the dialog is open.
QCoro::Task<> BiensLocationScreen::ouvrirModification(QVariantMap bien)
{
    QPointer<BiensLocationScreen> moi(this);
    QFormLayout* f = nullptr;
    auto* d = dialogueBien(this, QStringLiteral("dialogueModifierBien"), QStringLiteral("Modifier"), &f);
    const ChampsBien champs(d, f, bien, _categories, false);
    auto* enregistrer = boutonsBien(d, f, QStringLiteral("annulerModifierBien"), QStringLiteral("Enregistrer"), QStringLiteral("enregistrerBien"));
    // A price or a rate that does not read keeps the dialog open with its values.
    connect(enregistrer, &QPushButton::clicked, d, [=, this] {
        if (const auto refus = bl::refusSaisie(champs.entree())) {
            information(*refus);
            return;
        }
        d->accept();
    });
    const auto saisie = co_await saisieAcceptee(d, champs);
    if (!moi || !saisie) co_return;
    const bl::Saisie& s = *saisie;
    std::optional<QString> refus;
    try {
        refus = bl::modifier(bien.value(QStringLiteral("id")).toLongLong(), s);
    } catch (const SqliteErreur& e) {
        // An exception is reported in the message bar and leaves refus empty; a refusal returned
        // by bl::modifier is shown in a box after the reload.
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le bien n'a pas été modifié.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    apresChangement();
    if (refus) co_await information(*refus);
}

QCoro::Task<> BiensLocationScreen::confirmerSuppression(QVariantMap bien)
{
    QPointer<BiensLocationScreen> moi(this);
    const bool ok = co_await ui_location::confirmer(this, QStringLiteral("confirmationSuppressionBien"), QStringLiteral("Supprimer ") + champ(bien, "nom") + QStringLiteral(" ?"),
                                                    QStringLiteral("Êtes-vous sûr de vouloir supprimer cet élément ?"), QStringLiteral("annulerSuppressionBien"),
                                                    QStringLiteral("Supprimer"), QStringLiteral("confirmerSuppressionBien"));
    if (!moi || !ok) co_return;
    // The role is read at the moment of deletion and handed to bl::supprimer, which answers with a
    // message when it refuses. That path ends without apresChangement, so it starts neither a
    // sending nor a reload.
    const auto refus = bl::supprimer(bien.value(QStringLiteral("id")).toLongLong(), prefs().texte(QStringLiteral("role")));
    if (refus) {
        co_await information(*refus);
        co_return;
    }
    apresChangement();
}

// Lets one sending run at a time. A call made during a sending only sets _envoiDemande, and the
// running loop then goes round once more. Three changes during one sending therefore cause one
// further sending, not three.
QCoro::Task<> BiensLocationScreen::envoiBiens()
{
    QPointer<BiensLocationScreen> moi(this);
    if (_envoi) {
        _envoiDemande = true;
        co_return;
    }
    _envoi = true;
    _attente->setGeometry(rect());
    // Brings the veil above the sibling widgets, including those created after it.
    _attente->raise();
    _attente->show();
    do {
        // Cleared before the sending, so a request that arrives during the wait survives to the
        // loop test. Clearing it afterwards would lose that change until the next call.
        _envoiDemande = false;
        bl::Envoi r;
        try {
            r = co_await bl::envoyer();
        } catch (const std::exception& e) {
            // Turns an exception into an ordinary failed result, so the loop still ends normally,
            // _envoi is reset and the veil is hidden.
            r = {false, QString::fromUtf8(e.what())};
        }
        // Even _envoi must not be written once the screen is gone, so the coroutine leaves without
        // any cleanup.
        if (!moi) co_return;
        // Success is shown to the user, while a failure goes only to the journal and is not
        // retried unless another request came in.
        if (r.succes) BarreMessage::afficher(this, r.message, BarreMessage::vert());
        else journal(r.message);
    } while (_envoiDemande);
    _envoi = false;
    _attente->hide();
}
}
