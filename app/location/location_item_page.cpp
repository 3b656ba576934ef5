/*
 * Shows the items that can be let as a searchable list of cards, with sheets to view, add or edit
 * one. Each load or write is a coroutine that raises a busy counter, awaits the matching
 * location_items function, checks that the page still exists, reports the outcome and lowers the
 * counter. The loaded rows stay whole in one list while a second holds those matching the search;
 * the display is redrawn from the second. A successful save or deletion reloads everything instead
 * of patching the list. Export and import share one runner with a counter of its own.
 */
#include "location/location_item_page.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/liste_responsive.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "location/location_operation_page.h"
#include "plateforme/journal.h"
#include "services/echec_base.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include "services/transport_api.h"
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The look of a category: its colour serves the chip, the icon and its tinted background, and the
// mark in the form's list.
struct Codage {
    QColor couleur;
    QString icone;
};

// Matching is exact and case-sensitive against the stored code; an empty or unknown category falls
// to grey with the event icon, so a card always has something to draw.
Codage codageCategorie(const QString& c)
{
    if (c == QLatin1String("VEHICULE")) return {QColor(0x1E88E5), QStringLiteral("local_shipping")};
    if (c == QLatin1String("MATERIEL")) return {QColor(0xFB8C00), QStringLiteral("build")};
    if (c == QLatin1String("ENGINS")) return {QColor(0x43A047), QStringLiteral("agriculture")};
    if (c == QLatin1String("EVENEMENTIEL")) return {QColor(0x8E24AA), QStringLiteral("event")};
    return {QColor(0x757575), QStringLiteral("event")};
}

// The map is built on the first call and kept. A type outside it, empty included, gets the same
// grey as an unknown category.
QColor couleurTarif(const QString& t)
{
    static const QMap<QString, QColor> c = {{"HEURE", QColor(0x00897B)}, {"JOUR", QColor(0x3949AB)}, {"SEMAINE", QColor(0xF4511E)}, {"MOIS", QColor(0x6D4C41)}};
    return c.value(t, QColor(0x757575));
}

QColor couleurDevise(const QString& d)
{
    static const QMap<QString, QColor> c = {{"USD", QColor(0x43A047)}, {"FC", QColor(0x1E88E5)}, {"EURO", QColor(0xFB8C00)}, {"FCFA", QColor(0x8E24AA)}};
    return c.value(d, QColor(0x757575));
}

// The background is the text colour at alpha 40 of 255, about 16 %, written as #AARRGGBB: 1E88E5
// gives #281e88e5. The style sheet needs the HexArgb form, since the plain name() drops the alpha
// and would hide the text on its own colour.
QLabel* puce(const QString& texte, const QColor& couleur, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:8px;padding:2px 8px;}")
                         .arg(couleur.name(), QColor(couleur.red(), couleur.green(), couleur.blue(), 40).name(QColor::HexArgb)));
    return l;
}

// The fallback serves a missing key as well as an empty value, because value() on a missing key
// gives an invalid QVariant. It is for display and form defaults; nothing is written back to the
// map.
QString texteOu(const QVariantMap& m, const char* cle, const QString& repli)
{
    const QString v = texteOuVide(m.value(QString::fromLatin1(cle)));
    return v.isEmpty() ? repli : v;
}

// Builds a choice list whose entries carry a coloured disc with the value's first letter. The
// value is both the label and the item data, and the form reads it back through currentData(), so
// the data must stay the exact stored code.
QComboBox* liste(const QStringList& valeurs, const QString& choisie, QColor (*couleur)(const QString&), QWidget* parent, const QString& nom)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    for (const QString& v : valeurs) {
        QPixmap rond(18, 18);
        rond.fill(Qt::transparent);
        QPainter p(&rond);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(couleur(v));
        p.setPen(Qt::NoPen);
        p.drawEllipse(0, 0, 18, 18);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 18, 18), Qt::AlignCenter, v.left(1));
        // Painting has to end before the pixmap is handed to the icon, as a pixmap must not be
        // copied while a painter is active on it.
        p.end();
        c->addItem(QIcon(rond), v, v);
    }
    // indexOf gives -1 for a value outside the list, and the max turns it into 0: the first entry
    // is then selected instead of an empty box. With VEHICULE first, an unknown category opens on
    // VEHICULE.
    c->setCurrentIndex(std::max<qsizetype>(0, valeurs.indexOf(choisie)));
    return c;
}

// Gives the category colour the same signature as couleurTarif and couleurDevise, so that liste()
// can take any of the three as a plain function pointer.
QColor couleurCategorie(const QString& c) { return codageCategorie(c).couleur; }
}

// Builds the widgets once, wires them, then starts the first load. The menu actions and buttons
// drop the tasks they start: a QCoro task runs on without its handle, and each coroutine watches
// for the page's deletion itself.
LocationItemPage::LocationItemPage(QWidget* parent) : EcranModule(QStringLiteral("LocationItemPage"), QStringLiteral("Articles à louer"), parent)
{
    auto* menu = boutonIcone(QStringLiteral("more_vert"), QStringLiteral("Menu"), this, QStringLiteral("menuLocationItems"));
    menu->setPopupMode(QToolButton::InstantPopup);
    auto* m = new QMenu(menu);
    m->addAction(QStringLiteral("Opérations"), this, [this] {
        if (auto* nav = Navigateur::racine()) nav->replaceScreen(this, new LocationOperationPage);
    })->setObjectName(QStringLiteral("actionOperations"));
    m->addAction(QStringLiteral("Importer"), this, [this] { importer(); })->setObjectName(QStringLiteral("actionImporter"));
    m->addAction(QStringLiteral("Exporter "), this, [this] { exporter(); })->setObjectName(QStringLiteral("actionExporter"));
    menu->setMenu(m);
    ajouterAction(menu);

    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("rechercheArticles"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un article..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un article"));
    actionChamp(_recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));

    _zone = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement..."), _zone);
    attente->setAlignment(Qt::AlignCenter);
    auto* pageVide = new QWidget(_zone);
    auto* vv = new QVBoxLayout(pageVide);
    auto* iconeVide = new QLabel(pageVide);
    poserIcone(iconeVide, QStringLiteral("inventory_2"), 64);
    iconeVide->setAlignment(Qt::AlignCenter);
    _vide = new QLabel(pageVide);
    _vide->setObjectName(QStringLiteral("texteVide"));
    _vide->setAlignment(Qt::AlignCenter);
    _vide->setWordWrap(true);
    _effacer = bouton(QStringLiteral("Effacer la recherche"), pageVide, QStringLiteral("effacerRecherche"));
    vv->addStretch();
    vv->addWidget(iconeVide);
    vv->addWidget(_vide);
    vv->addWidget(_effacer, 0, Qt::AlignCenter);
    vv->addStretch();
    _liste = new QListWidget(_zone);
    _liste->setObjectName(QStringLiteral("listeArticles"));
    _liste->setAccessibleName(QStringLiteral("Articles à louer"));
    _liste->setSpacing(4);
    // The order of these three additions fixes the indexes afficher() selects: 0 waiting, 1 empty,
    // 2 list. Moving one means changing the numbers there.
    _zone->addWidget(attente);
    _zone->addWidget(pageVide);
    _zone->addWidget(_liste);

    auto* colonne = new QWidget(this);
    auto* v = new QVBoxLayout(colonne);
    v->setContentsMargins(12, 12, 12, 12);
    v->addWidget(_recherche);
    v->addWidget(_zone, 1);
    auto* ajout = bouton(QStringLiteral("Ajouter un article"), colonne, QStringLiteral("ajouterArticle"));
    poserIcone(ajout, QStringLiteral("add"));
    v->addWidget(ajout, 0, Qt::AlignRight);
    corps()->addWidget(new ListeResponsive(colonne, this), 1);

    connect(_recherche, &QLineEdit::textChanged, this, [this] { filtrer(); });
    // Clearing the field emits textChanged, which runs filtrer(); the button needs no refresh of
    // its own.
    connect(_effacer, &QPushButton::clicked, _recherche, &QLineEdit::clear);
    connect(ajout, &QPushButton::clicked, this, [this] { ouvrirFormulaire(); });
    // The whole row travels in the list item's UserRole data, so the details need no lookup by
    // position, which the search would shift.
    connect(_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { afficherDetails(i->data(Qt::UserRole).toMap()); });
    // Kept last: the coroutine runs at once up to its first wait, and its occuper(1) already
    // redraws through _zone, which must exist by then.
    charger();
}

// A counter and not a flag, because the operations nest: a save holds 1, the reload it awaits
// brings it to 2 then back to 1, and the save button comes back only when the save itself returns
// it to 0. Each +1 needs its -1 on every path where the page survives. It also redraws, so callers
// set their data before calling it.
void LocationItemPage::occuper(int delta)
{
    _occupe += delta;
    if (_boutonSauver) _boutonSauver->setEnabled(_occupe == 0);
    afficher();
}

void LocationItemPage::message(const QString& texte, const QColor& fond) { BarreMessage::afficher(this, texte, fond); }

// Reads the rows again and keeps the previous ones when the read fails, so an error leaves the
// list on screen with a red message above it. Failures are caught here and never reach the caller.
QCoro::Task<> LocationItemPage::charger()
{
    // The page can be closed during the wait. The QPointer turns null when it is destroyed, and
    // after each wait it is tested before any member is touched.
    QPointer<LocationItemPage> moi(this);
    occuper(1);
    QString erreur;
    QVariantList lignes;
    try {
        lignes = co_await location_items::charger();
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les articles n'ont pas pu être chargés."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur de chargement: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (erreur.isEmpty()) _lignes = lignes;
    else {
        journal(QStringLiteral("Erreur lors du chargement des articles: ") + erreur);
        message(erreur, BarreMessage::rouge());
    }
    // The filter is applied with the text as it stands now, since the user may have typed during
    // the wait. It comes before occuper(-1), whose redraw shows _affichees.
    _affichees = location_items::filtrer(_lignes, _recherche->text());
    occuper(-1);
}

// Always starts from the full rows, so shortening the search brings items back without reading the
// store again.
void LocationItemPage::filtrer()
{
    _affichees = location_items::filtrer(_lignes, _recherche->text());
    afficher();
}

// Chooses one of the three pages from the current state and rebuilds the cards from _affichees. It
// may be called at any time and as often as needed.
void LocationItemPage::afficher()
{
    // The waiting page shows only when there is nothing to display yet. A reload with rows already
    // present leaves them visible, without a flash of the loading text.
    if (_occupe > 0 && _lignes.isEmpty()) {
        _zone->setCurrentIndex(0);
        return;
    }
    if (_affichees.isEmpty()) {
        // The same page serves two cases: no item at all, or none for the search. The clear button
        // makes sense only in the second, so it follows the text.
        const QString t = _recherche->text();
        _vide->setText(t.isEmpty() ? QStringLiteral("Aucun article trouvé") : QStringLiteral("Aucun résultat pour \"%1\"").arg(t));
        _effacer->setVisible(!t.isEmpty());
        _zone->setCurrentIndex(1);
        return;
    }
    // The cards go with their items here, which is why the actions of a card keep a copy of the
    // row and refer to the page, not to the card.
    _liste->clear();
    for (const QVariant& v : _affichees) {
        const QVariantMap item = v.toMap();
        auto* ligne = new QListWidgetItem(_liste);
        ligne->setData(Qt::UserRole, item);
        ligne->setData(Qt::AccessibleTextRole, texteOu(item, "designation", QStringLiteral("Sans désignation")));
        QWidget* c = carte(item);
        // A list widget does not size a row from the widget placed on it; without this hint the
        // card would be cut to the height of an empty line.
        ligne->setSizeHint(c->sizeHint());
        _liste->setItemWidget(ligne, c);
    }
    _zone->setCurrentIndex(2);
}

// Builds the card of one row: icon, name, three chips, creation time and an action menu. The
// caller places it in the list, which then owns it.
QWidget* LocationItemPage::carte(const QVariantMap& item)
{
    auto* c = new QFrame(_liste);
    c->setObjectName(QStringLiteral("carteArticle"));
    c->setFrameShape(QFrame::StyledPanel);
    const QString cat = texteOuVide(item.value(QStringLiteral("categorie")));
    const QString tarif = texteOuVide(item.value(QStringLiteral("type_tarification")));
    const QString devise = texteOuVide(item.value(QStringLiteral("devise")));
    const Codage codage = codageCategorie(cat);
    auto* h = new QHBoxLayout(c);
    auto* ic = new QLabel(c);
    poserIcone(ic, codage.icone, 28, codage.couleur);
    ic->setFixedSize(44, 44);
    ic->setAlignment(Qt::AlignCenter);
    // The same tint as the chips, the category colour at alpha 40, so the icon stays readable on
    // it.
    ic->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(QColor(codage.couleur.red(), codage.couleur.green(), codage.couleur.blue(), 40).name(QColor::HexArgb)));
    h->addWidget(ic, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    auto* nom = new QLabel(texteOu(item, "designation", QStringLiteral("Sans désignation")), c);
    QFont f = nom->font();
    f.setBold(true);
    nom->setFont(f);
    v->addWidget(nom);
    auto* puces = new QHBoxLayout;
    puces->addWidget(puce(cat, codage.couleur, c));
    puces->addWidget(puce(tarif, couleurTarif(tarif), c));
    // Currency and amount are joined by location_items::prix: 1500 in USD reads as $ 1 500,00. The
    // chip's colour comes from the stored code, not from the symbol, so FC and FCFA differ by
    // colour though both show FC.
    puces->addWidget(puce(location_items::prix(item.value(QStringLiteral("prix_unitaire")), devise), couleurDevise(devise), c));
    puces->addStretch();
    v->addLayout(puces);
    auto* ajoute = new QLabel(QStringLiteral("Ajouté le: ") + location_items::date(item.value(QStringLiteral("sys"))), c);
    ajoute->setObjectName(QStringLiteral("dateAjout"));
    v->addWidget(ajoute);
    h->addLayout(v, 1);
    auto* menu = new QToolButton(c);
    menu->setObjectName(QStringLiteral("menuArticle"));
    menu->setAccessibleName(QStringLiteral("Actions"));
    poserIcone(menu, QStringLiteral("more_vert"));
    menu->setPopupMode(QToolButton::InstantPopup);
    auto* m = new QMenu(menu);
    // The row is captured by value: the form or the deletion works on the item as it was when the
    // card was drawn, even if the list is rebuilt meanwhile.
    m->addAction(QStringLiteral("Modifier"), this, [this, item] { ouvrirFormulaire(item); })->setObjectName(QStringLiteral("actionModifier"));
    m->addAction(QStringLiteral("Supprimer"), this, [this, item] { supprimer(item); })->setObjectName(QStringLiteral("actionSupprimer"));
    menu->setMenu(m);
    h->addWidget(menu, 0, Qt::AlignTop);
    return c;
}

// Read-only sheet over one row. Missing texts get a placeholder, so each line is present whatever
// the row holds; the two buttons hand the same row to the form or to the deletion.
void LocationItemPage::afficherDetails(const QVariantMap& item)
{
    auto* feuille = new FeuilleBas(this, 0.75, QStringLiteral("detailsArticle"));
    auto* v = new QVBoxLayout(feuille->panneau());
    auto* titre = new QLabel(texteOu(item, "designation", QStringLiteral("Détails de l'article")), feuille->panneau());
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titre->setFont(f);
    v->addWidget(titre);
    auto* grille = new QFormLayout;
    // Captures by reference, which holds because it is called only inside this method, while the
    // sheet and the grid exist.
    const auto ligne = [&](const QString& libelle, const QString& valeur) {
        auto* l = new QLabel(libelle, feuille->panneau());
        l->setFixedWidth(120);
        grille->addRow(l, new QLabel(valeur, feuille->panneau()));
    };
    const QString nd = QStringLiteral("Non défini");
    const QString nr = QStringLiteral("Non renseigné");
    ligne(QStringLiteral("Désignation"), texteOu(item, "designation", nd));
    ligne(QStringLiteral("Catégorie"), texteOu(item, "categorie", nd));
    ligne(QStringLiteral("Type tarif"), texteOu(item, "type_tarification", nd));
    ligne(QStringLiteral("Prix unitaire"), location_items::prix(item.value(QStringLiteral("prix_unitaire")), texteOuVide(item.value(QStringLiteral("devise")))));
    ligne(QStringLiteral("Devise"), texteOu(item, "devise", QStringLiteral("USD")));
    ligne(QStringLiteral("État"), texteOu(item, "etat", nd));
    ligne(QStringLiteral("Code"), texteOu(item, "code", nd));
    ligne(QStringLiteral("IDM"), texteOu(item, "idm", nr));
    ligne(QStringLiteral("ID Succursale"), texteOu(item, "id_suc", nr));
    ligne(QStringLiteral("IU"), texteOu(item, "iu", nr));
    ligne(QStringLiteral("Date création"), location_items::date(item.value(QStringLiteral("sys"))));
    v->addLayout(grille);
    v->addStretch();
    auto* boutons = new QHBoxLayout;
    auto* modifier = bouton(QStringLiteral("MODIFIER"), feuille->panneau(), QStringLiteral("detailsModifier"));
    auto* suppr = bouton(QStringLiteral("SUPPRIMER"), feuille->panneau(), QStringLiteral("detailsSupprimer"));
    boutons->addWidget(modifier);
    boutons->addWidget(suppr);
    v->addLayout(boutons);
    // The details close before the form opens, so the two sheets are not stacked. Both buttons
    // follow this order.
    connect(modifier, &QPushButton::clicked, this, [this, feuille, item] {
        feuille->fermer();
        ouvrirFormulaire(item);
    });
    connect(suppr, &QPushButton::clicked, this, [this, feuille, item] {
        feuille->fermer();
        supprimer(item);
    });
    feuille->ouvrir();
}

// One form for both uses: an empty map means a new item, any other map an edit of the row its id
// names. _idEdite carries that choice up to the save, and the title, icon and button label follow
// it.
void LocationItemPage::ouvrirFormulaire(const QVariantMap& item)
{
    if (item.isEmpty()) {
        // A new item starts from the defaults of SaisieItem, so nothing of a previously edited
        // item shows in it.
        _saisie = {};
        _idEdite.reset();
    } else {
        _idEdite = item.value(QStringLiteral("id")).toLongLong();
        _saisie.designation = texteOuVide(item.value(QStringLiteral("designation")));
        _saisie.prix = texteOuVide(item.value(QStringLiteral("prix_unitaire")));
        // These fallbacks are the first entries of the lists, the same ones liste() would select
        // for an unknown value.
        _saisie.categorie = texteOu(item, "categorie", QStringLiteral("VEHICULE"));
        _saisie.typeTarif = texteOu(item, "type_tarification", QStringLiteral("HEURE"));
        _saisie.devise = texteOu(item, "devise", QStringLiteral("USD"));
    }
    const bool edition = _idEdite.has_value();
    auto* feuille = new FeuilleBas(this, 0.8, QStringLiteral("formulaireArticle"));
    auto* v = new QVBoxLayout(feuille->panneau());
    auto* entete = new QHBoxLayout;
    auto* ic = new QLabel(feuille->panneau());
    poserIcone(ic, edition ? QStringLiteral("edit") : QStringLiteral("add_circle"), 24);
    entete->addWidget(ic);
    entete->addWidget(new QLabel(edition ? QStringLiteral("Modifier l'article") : QStringLiteral("Ajouter un article"), feuille->panneau()), 1);
    auto* fermer = boutonIcone(QStringLiteral("close"), QStringLiteral("Fermer"), feuille->panneau(), QStringLiteral("fermerFormulaire"));
    entete->addWidget(fermer);
    v->addLayout(entete);
    auto* form = new QFormLayout;
    auto* designation = new QLineEdit(_saisie.designation, feuille->panneau());
    designation->setObjectName(QStringLiteral("champDesignation"));
    auto* cat = liste(location_items::categories(), _saisie.categorie, &couleurCategorie, feuille->panneau(), QStringLiteral("champCategorie"));
    auto* tarif = liste(location_items::typesTarif(), _saisie.typeTarif, &couleurTarif, feuille->panneau(), QStringLiteral("champTarif"));
    auto* devise = liste(location_items::devises(), _saisie.devise, &couleurDevise, feuille->panneau(), QStringLiteral("champDevise"));
    auto* prix = new QLineEdit(_saisie.prix, feuille->panneau());
    prix->setObjectName(QStringLiteral("champPrix"));
    prix->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    form->addRow(QStringLiteral("Désignation *"), designation);
    form->addRow(QStringLiteral("Catégorie *"), cat);
    form->addRow(QStringLiteral("Type de tarification *"), tarif);
    form->addRow(QStringLiteral("Devise *"), devise);
    form->addRow(QStringLiteral("Prix unitaire *"), prix);
    v->addLayout(form);
    v->addStretch();
    auto* boutons = new QHBoxLayout;
    _boutonSauver = bouton(edition ? QStringLiteral("MODIFIER") : QStringLiteral("AJOUTER"), feuille->panneau(), QStringLiteral("sauverArticle"));
    // The sheet can be opened while a load runs; the button then starts disabled and occuper()
    // enables it when the counter is back to 0.
    _boutonSauver->setEnabled(_occupe == 0);
    auto* annuler = bouton(QStringLiteral("ANNULER"), feuille->panneau(), QStringLiteral("annulerArticle"));
    boutons->addWidget(_boutonSauver);
    boutons->addWidget(annuler);
    v->addLayout(boutons);
    connect(fermer, &QToolButton::clicked, feuille, &FeuilleBas::fermer);
    connect(annuler, &QPushButton::clicked, feuille, &FeuilleBas::fermer);
    // occuper() tests this pointer before using it. Resetting it on closing keeps a later counter
    // change from reaching the button of a closed sheet.
    connect(feuille, &FeuilleBas::fermee, this, [this] { _boutonSauver = nullptr; });
    connect(_boutonSauver, &QPushButton::clicked, this, [=, this] {
        // Filled by position: designation, price, category, pricing type, currency. Reordering the
        // fields of SaisieItem would put values in the wrong ones, and as all are texts the
        // compiler would not object.
        _saisie = {designation->text(), prix->text(), cat->currentData().toString(), tarif->currentData().toString(), devise->currentData().toString()};
        // A refused entry keeps the sheet open with what was typed, its reason shown.
        double lu = 0;
        if (const auto refus = location_items::verifier(_saisie, lu)) {
            message(*refus, BarreMessage::orange());
            return;
        }
        // The entry and the id are passed by value and live in the coroutine, so closing the sheet
        // right after takes nothing from the save. The sheet therefore closes before the write has
        // ended; its outcome comes as a message on the page.
        enregistrer(_saisie, _idEdite);
        feuille->fermer();
    });
    feuille->ouvrir();
}

// An id means an update, none an addition. The save stays counted as busy through the reload that
// follows it, so another one cannot be started from the button before the list is fresh.
QCoro::Task<> LocationItemPage::enregistrer(location_items::SaisieItem saisie, std::optional<qint64> id)
{
    QPointer<LocationItemPage> moi(this);
    double prix = 0;
    // Checked again although the form did so, since this method does not rely on its caller. The
    // refusal comes before occuper(1), so there is no counter to restore.
    if (const auto refus = location_items::verifier(saisie, prix)) {
        message(*refus, BarreMessage::orange());
        co_return;
    }
    occuper(1);
    QString erreur;
    try {
        if (id) co_await location_items::modifier(*id, saisie);
        else co_await location_items::ajouter(saisie);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, id ? QStringLiteral("L'article n'a pas été modifié.") : QStringLiteral("L'article n'a pas été ajouté."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors de la sauvegarde: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) {
        journal(QStringLiteral("Erreur lors de la sauvegarde: ") + erreur);
        message(erreur, BarreMessage::rouge());
        // Leaving early must give back the +1 taken above, or the button would stay disabled and
        // chargementEnCours() true.
        occuper(-1);
        co_return;
    }
    message(id ? QStringLiteral("Article modifié avec succès") : QStringLiteral("Article ajouté avec succès"), id ? QColor(0x1E88E5) : BarreMessage::vert());
    _saisie = {};
    _idEdite.reset();
    co_await charger();
    // The reload is a wait too: the page may have gone during it, so the first test is not enough.
    if (!moi) co_return;
    occuper(-1);
}

// Asks first, then deletes and reloads. The item comes by value because the coroutine outlives the
// call, and the card or sheet that started it may be gone by the answer.
QCoro::Task<> LocationItemPage::supprimer(QVariantMap item)
{
    QPointer<LocationItemPage> moi(this);
    auto* q = new QMessageBox(QMessageBox::Question, QStringLiteral("Confirmer la suppression"),
                              QStringLiteral("Voulez-vous vraiment supprimer cet article ?"), QMessageBox::NoButton, this);
    q->setObjectName(QStringLiteral("confirmationSuppression"));
    q->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("boutonAnnulerSuppression"));
    auto* oui = q->addButton(QStringLiteral("Supprimer"), QMessageBox::AcceptRole);
    oui->setObjectName(QStringLiteral("boutonConfirmerSuppression"));
    oui->setStyleSheet(QStringLiteral("color:#D32F2F;"));
    co_await executerDialogue(q);
    // The box is a child of the page and dies with it, so this test must come before q is read.
    if (!moi) co_return;
    // Only the confirming button counts: Annuler, Escape or closing the box all give another
    // answer and leave the item alone.
    const bool ok = q->clickedButton() == oui;
    q->deleteLater();
    if (!ok) co_return;
    occuper(1);
    QString erreur;
    try {
        // Only the row's status changes there; the item leaves the list because charger() reads
        // status 0 alone.
        co_await location_items::supprimer(item.value(QStringLiteral("id")).toLongLong());
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("L'article n'a pas été supprimé."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors de la suppression: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (erreur.isEmpty()) {
        message(QStringLiteral("Article supprimé avec succès"), BarreMessage::vert());
        co_await charger();
        if (!moi) co_return;
    } else {
        journal(QStringLiteral("Erreur lors de la suppression: ") + erreur);
        message(erreur, BarreMessage::rouge());
    }
    occuper(-1);
}

// Runs the exchange it is given and shows its result. Exceptions are turned into a failed
// Resultat, so a single line at the end reports every case in green or red.
QCoro::Task<> LocationItemPage::echanger(QCoro::Task<location_items::Resultat> (*echange)())
{
    QPointer<LocationItemPage> moi(this);
    // Counted apart from _occupe: an exchange neither disables the save button nor brings the
    // waiting page, yet auRepos() stays false until it ends.
    ++_echange;
    location_items::Resultat r;
    try {
        r = co_await echange();
    } catch (const SqliteErreur& e) {
        r = {false, messageEchecBase(e, QStringLiteral("L'échange des articles n'a pas abouti."))};
    } catch (const std::exception& e) {
        r = {false, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what())};
    }
    if (!moi) co_return;
    --_echange;
    message(r.message, r.succes ? BarreMessage::vert() : BarreMessage::rouge());
}

// The qualified names matter: they take the functions of the location_items namespace, not these
// members of the same name. Neither method is a coroutine; each hands on the task of echanger().
QCoro::Task<> LocationItemPage::exporter() { return echanger(&location_items::exporter); }
QCoro::Task<> LocationItemPage::importer() { return echanger(&location_items::importer); }
}
