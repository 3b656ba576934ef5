/*
 * Shows a product catalogue that can be searched, edited and exchanged with the server, driven by
 * a ReglagesCatalogue; the savings and credit screens at the end differ mainly in the settings
 * they pass. refreshProduits reads the rows, afficher turns them into list items that carry their
 * row, and the dialogs work from that copy. A save goes from inputs to texts by column, then
 * checks, then values, then the database, then a new refresh. Deleting changes a state column.
 * Sending and receiving are coroutines that copy the settings and test that the screen still
 * exists after waiting.
 */
#include "produits_financiers/catalogue_produits.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/liste_responsive.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/schema/tables_v1.h"
#include "services/schema/version_v75.h"
#include "services/texte_valeur.h"
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
// A refusal met while sending (no rows, an HTTP status, the server's answer), as opposed to the
// client's own errors.
struct ErreurEnvoi : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The disc takes the icon's colour at opacity 40 out of 255, so the icon drawn in the full colour
// stands out on it. The icon is half the size and starts a quarter in: for 48 pixels, a 24-pixel
// icon at (12, 12), hence centred.
QPixmap disqueIcone(const QString& nom, const QColor& couleur, int taille)
{
    QPixmap p(taille, taille);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setBrush(QColor(couleur.red(), couleur.green(), couleur.blue(), 40));
    peintre.setPen(Qt::NoPen);
    peintre.drawEllipse(0, 0, taille, taille);
    peintre.drawPixmap(taille / 4, taille / 4, pixmapIcone(nom, taille / 2, couleur));
    return p;
}

// Here the disc has the full colour and the letter is white, half as high as the disc: 24 pixels
// for 48. The text must come after the ellipse, which would otherwise cover it.
QPixmap disqueLettre(const QString& lettre, const QColor& couleur, int taille)
{
    QPixmap p(taille, taille);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setBrush(couleur);
    peintre.setPen(Qt::NoPen);
    peintre.drawEllipse(0, 0, taille, taille);
    QFont police = peintre.font();
    police.setBold(true);
    police.setPixelSize(taille / 2);
    peintre.setFont(police);
    // The pen was switched off so that the disc has no outline, but text is drawn with the pen:
    // without this line the letter would not appear.
    peintre.setPen(Qt::white);
    peintre.drawText(QRect(0, 0, taille, taille), Qt::AlignCenter, lettre);
    return p;
}

// The texts the dialog's inputs hold, by column (a choice without value gives an empty text).
QMap<QString, QString> saisiesDe(QDialog* d, const QList<ChampCatalogue>& champs)
{
    // Each input bears its column as object name, so of the three typed searches the one for its
    // kind of widget finds it. Hidden inputs are found as well; their texts are set aside later,
    // by valeursFormulaire.
    QMap<QString, QString> s;
    for (const auto& c : champs) {
        if (auto* e = d->findChild<QLineEdit*>(c.colonne)) s.insert(c.colonne, e->text());
        if (auto* b = d->findChild<QComboBox*>(c.colonne)) s.insert(c.colonne, b->currentIndex() >= 0 ? b->currentText() : QString());
        if (auto* p = d->findChild<QPlainTextEdit*>(c.colonne)) s.insert(c.colonne, p->toPlainText());
    }
    return s;
}
}

// The base class is built first, while the strings of reglages are still intact, and the move into
// _r comes after it. The body must therefore read _r and no longer reglages.
CatalogueProduitsScreen::CatalogueProduitsScreen(ReglagesCatalogue reglages, QWidget* parent)
    : EcranModule(reglages.nomEcran, reglages.titreEcran, parent), _r(std::move(reglages))
{
    // The search box takes the title's place in the bar: it is inserted just after the hidden
    // title, with a stretch of 1 to fill the width.
    titre()->hide();
    _recherche = new QLineEdit(titre()->parentWidget());
    _recherche->setObjectName(QStringLiteral("rechercheProduits"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un produit..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher un produit"));
    _recherche->setStyleSheet(QStringLiteral("QLineEdit{background:white;color:black;border-radius:4px;padding:4px;}"));
    if (auto* l = qobject_cast<QBoxLayout*>(titre()->parentWidget()->layout())) l->insertWidget(l->indexOf(titre()) + 1, _recherche, 1);
    // The text is stored at each keystroke even when the list is not reloaded, so a later refresh,
    // whether from Enter, F5 or a save, filters by what the box holds at that moment.
    connect(_recherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        recherche = t;
        if (_r.rechargerALaFrappe) refreshProduits();
    });
    connect(_recherche, &QLineEdit::returnPressed, this, [this] { refreshProduits(); });
    // F5 stands for pulling the list down.
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, [this] { refreshProduits(); });
    ajouterAction(new Logo(32, this));
    auto* menuBtn = new QToolButton(this);
    menuBtn->setObjectName(QStringLiteral("menuProduits"));
    menuBtn->setAccessibleName(QStringLiteral("Menu"));
    menuBtn->setAutoRaise(true);
    poserIcone(menuBtn, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(menuBtn);
    _menu = new QMenu(menuBtn);
    QAction* importer = _menu->addAction(icone(QStringLiteral("download")), QStringLiteral("Importer les Produits"));
    importer->setObjectName(QStringLiteral("importerProduits"));
    // The returned task can be dropped: a QCoro task starts at once and goes on without its
    // handle. This holds for the other exchanges and for the delete dialog started from a click.
    connect(importer, &QAction::triggered, this, [this] { recevoirProduits(); });
    QAction* exporter = _menu->addAction(icone(QStringLiteral("upload")), QStringLiteral("Exporter les Produits"));
    exporter->setObjectName(QStringLiteral("exporterProduits"));
    connect(exporter, &QAction::triggered, this, [this] { envoiProduits(); });
    menuBtn->setMenu(_menu);
    ouvrirMenuAuClic(menuBtn);
    ajouterAction(menuBtn);

    auto* colonne = new QWidget(this);
    auto* v = new QVBoxLayout(colonne);
    v->setContentsMargins(12, 12, 12, 12);
    _liste = new QListWidget(colonne);
    _liste->setObjectName(QStringLiteral("listeProduits"));
    _liste->setAccessibleName(_r.titreEcran);
    _liste->setIconSize(QSize(48, 48));
    _liste->setSpacing(2);
    _liste->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(_liste, 1);
    // Each card's actions: for the selected card, and in its context menu.
    auto* actions = new QHBoxLayout;
    auto* ajouter = new QPushButton(QStringLiteral("Ajouter"), colonne);
    ajouter->setObjectName(QStringLiteral("ajouterProduit"));
    poserIcone(ajouter, QStringLiteral("add"));
    auto* modifier = new QPushButton(QStringLiteral("Modifier"), colonne);
    modifier->setObjectName(QStringLiteral("modifierProduit"));
    poserIcone(modifier, QStringLiteral("edit"));
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), colonne);
    supprimer->setObjectName(QStringLiteral("supprimerProduit"));
    poserIcone(supprimer, QStringLiteral("delete"), QColor(0xE5, 0x39, 0x35));
    actions->addWidget(ajouter);
    actions->addWidget(modifier);
    actions->addWidget(supprimer);
    actions->addStretch(1);
    v->addLayout(actions);
    corps()->addWidget(new ListeResponsive(colonne, this), 1);
    connect(ajouter, &QPushButton::clicked, this, [this] { showAddDialog(); });
    connect(modifier, &QPushButton::clicked, this, [this] {
        const QVariantMap l = ligneChoisie();
        if (!l.isEmpty()) showEditDialog(l);
    });
    connect(supprimer, &QPushButton::clicked, this, [this] {
        const QVariantMap l = ligneChoisie();
        if (!l.isEmpty()) showDeleteDialog(l.value(QStringLiteral("id")).toLongLong(), texteOuVide(l.value(_r.colonneNom)));
    });
    // The policy set on the list makes Qt emit this signal instead of opening a menu itself. The
    // point is in viewport coordinates, which is what itemAt expects and why the viewport maps it
    // to the screen. A click beside the cards opens nothing.
    connect(_liste, &QListWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QListWidgetItem* item = _liste->itemAt(p);
        if (!item) return;
        // The row is copied out of the item before the menu opens. exec runs its own event loop,
        // during which a refresh may clear the list and free the item; the actions then still hold
        // their own copy.
        const QVariantMap l = item->data(Qt::UserRole).toMap();
        QMenu menu(this);
        connect(menu.addAction(icone(QStringLiteral("edit")), QStringLiteral("Modifier")), &QAction::triggered, this, [this, l] { showEditDialog(l); });
        connect(menu.addAction(icone(QStringLiteral("delete"), QColor(0xE5, 0x39, 0x35)), QStringLiteral("Supprimer")), &QAction::triggered, this,
                [this, l] { showDeleteDialog(l.value(QStringLiteral("id")).toLongLong(), texteOuVide(l.value(_r.colonneNom))); });
        menu.exec(_liste->viewport()->mapToGlobal(p));
    });
    if (auto* retour = findChild<QToolButton*>(QStringLiteral("retour"))) {
        // Its clicks only: a cut of every connection would also cut the one through which the
        // screen reader's cache forgets the button once it is freed.
        QObject::disconnect(retour, &QAbstractButton::clicked, nullptr, nullptr);
        connect(retour, &QToolButton::clicked, this, [this] {
            if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(_r.ecranRetour));
        });
    }
    // The order matters: the first read needs the table, so the check that creates it comes first.
    // Both handle database errors themselves, so a failed read leaves an empty list and not a
    // failed constructor.
    checkAndCreateProduitsTable();
    refreshProduits();
}

// Creates the settings' table when the database lacks it, from the definition that schema::tableV1
// gives for that name. A closed database or a name without definition ends the check quietly, and
// an exception is written to the journal. An existing table is left as it is, whatever its
// columns.
void CatalogueProduitsScreen::checkAndCreateProduitsTable()
{
    auto& db = DatabaseService::instance();
    if (!db.estOuverte()) return;
    try {
        if (!db.rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {_r.table}).isEmpty()) {
            journal(QStringLiteral("La table '%1' existe déjà.").arg(_r.table));
            return;
        }
        const auto* t = schema::tableV1(_r.table);
        if (!t) return;
        // A table name cannot be a bound parameter in SQL, so it is put into the text. It comes
        // from the settings and not from an input, and must remain so. The index and the cache
        // reset follow because both concern the table that now exists.
        db.execute(QStringLiteral("CREATE TABLE %1 %2").arg(_r.table, t->definition()));
        index_ecriture::creer(db.db(), _r.table);
        DatabaseService::viderCacheColonnes();
        journal(QStringLiteral("La table '%1' a été créée avec succès.").arg(_r.table));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table '%1': ").arg(_r.table) + QString::fromUtf8(e.what()));
    }
}

// Reads the merchant's living rows that match the search into produits, then redraws. It serves as
// the common last step of the add, edit, delete and import paths. It returns before drawing when
// the database is closed or no merchant is known, and in those cases produitsAffiches is not
// emitted.
void CatalogueProduitsScreen::refreshProduits()
{
    auto& db = DatabaseService::instance();
    if (!db.estOuverte()) return;
    // Without a merchant there is nothing of its own to show: the list stays as it is.
    const QString idm = prefs().texte(QStringLiteral("idm"));
    if (idm.isEmpty()) return;
    QStringList conditions;
    // The searched columns share the one parameter ?3. For the savings screen this gives "produit
    // LIKE ?3 OR categorie LIKE ?3 OR frequence_interet LIKE ?3". The settings must name at least
    // one column: with none the query would hold "AND ()", which SQLite refuses.
    for (const QString& c : _r.colonnesRecherche) conditions << c + QStringLiteral(" LIKE ?3");
    const QString succursale = _r.parSuccursale ? QStringLiteral(" AND id_suc = ?2") : QString();
    const QString ordre = _r.ordre.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + _r.ordre;
    try {
        // Numbered parameters: ?2 may go unused, and SQLite still counts it up to ?4.
        produits = db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE idm = ?1%2 AND %3 = ?4 AND (%4)%5")
                                   .arg(_r.table, succursale, _r.colonneEtat, conditions.join(QStringLiteral(" OR ")), ordre),
                               {idm, prefs().texte(QStringLiteral("idsuc")), QLatin1Char('%') + recherche + QLatin1Char('%'), _r.etatVivant});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement produits: ") + QString::fromUtf8(e.what()));
    }
    // Also reached after a failed read: the assignment did not take place then, so the rows of the
    // previous read are drawn again.
    afficher();
}

QString CatalogueProduitsScreen::nombre(const QVariant& v)
{
    const double d = v.isNull() ? 0 : v.toDouble();
    // The fewest decimals that read back the same value, at least one.
    for (int p = 1; p < 16; ++p) {
        const QString essai = QString::number(d, 'f', p);
        if (essai.toDouble() == d) return essai;
    }
    return QString::number(d, 'f', 16);
}

// Rebuilds the list from produits. Clearing it frees the items and drops the selection, so after a
// refresh the buttons for editing and deleting do nothing until a card is chosen again.
void CatalogueProduitsScreen::afficher()
{
    _liste->clear();
    for (const auto& l : produits) {
        const QString nom = texteOuVide(l.value(_r.colonneNom));
        QStringList lignes{nom};
        // sousTitre, aDroite and icone are optional functions of the settings, each tested before
        // its call because calling an empty std::function throws. Their texts become further lines
        // under the name, and a catalogue without icone gets a grey default.
        if (_r.sousTitre) lignes << _r.sousTitre(l);
        if (_r.aDroite) {
            QStringList droite = _r.aDroite(l);
            droite.removeAll(QString());   // an empty value leaves no dangling separator
            lignes << droite.join(QStringLiteral(" · "));
        }
        const auto [nomIcone, couleur] = _r.icone ? _r.icone(l) : qMakePair(QStringLiteral("savings"), QColor(Qt::gray));
        // With badgeLettre the badge shows the first letter of the name in upper case, or "?" when
        // the name is empty, and the icon's name then goes unused; the colour serves both kinds of
        // badge.
        const QPixmap badge = _r.badgeLettre ? disqueLettre(nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper(), couleur, 48)
                                             : disqueIcone(nomIcone, couleur, 48);
        // Giving the list as parent both appends the item and hands it over, so the clear above is
        // what frees it. The whole row is stored in it for ligneChoisie and the context menu,
        // which then need no index into produits.
        auto* item = new QListWidgetItem(QIcon(badge), lignes.join(QLatin1Char('\n')), _liste);
        item->setData(Qt::UserRole, l);
    }
    emit produitsAffiches();
}

// An empty map means that no card is selected. Callers must test for it before opening the edit
// dialog, since ouvrirDialogue takes an empty row as a request to add a product.
QVariantMap CatalogueProduitsScreen::ligneChoisie() const
{
    QListWidgetItem* i = _liste->currentItem();
    return i ? i->data(Qt::UserRole).toMap() : QVariantMap();
}

// A field may bring its own reader, which receives the other inputs too because its reading can
// depend on them, as the savings contribution depends on the currency. The check before a save and
// valeursFormulaire both go through here, so the number accepted is the number stored.
nombres::Saisie CatalogueProduitsScreen::lireNombre(const ChampCatalogue& champ, const QMap<QString, QString>& saisies)
{
    const QString texte = saisies.value(champ.colonne);
    return champ.lire ? champ.lire(texte, saisies) : nombres::lireSaisie(texte, champ.regles);
}

// Turns the texts into typed values by column. A field the category does not show gets 0 or an
// empty text and is not left out, so an edit overwrites what the former category had stored: going
// from DAT to TOTTINE writes 0.0 in pourcentage_dat. The numbers shown must have passed the check
// in enregistrerFormulaire, because their value is taken here without testing for an error.
QVariantMap CatalogueProduitsScreen::valeursFormulaire(const QString& categorie, const QMap<QString, QString>& saisies) const
{
    QVariantMap v{{QStringLiteral("categorie"), categorie}};
    const QStringList visibles = _r.champsVisibles ? _r.champsVisibles(categorie) : QStringList();
    for (const auto& c : _r.champs) {
        const bool montre = visibles.contains(c.colonne);
        if (c.sorte == ChampCatalogue::Sorte::Nombre) {
            v.insert(c.colonne, montre ? lireNombre(c, saisies).valeur : 0.0);
        } else if (c.sorte == ChampCatalogue::Sorte::Entier) {
            v.insert(c.colonne, montre ? qint64(lireNombre(c, saisies).valeur) : qint64(0));
        } else
            v.insert(c.colonne, montre ? saisies.value(c.colonne) : QString());
    }
    return v;
}

QDialog* CatalogueProduitsScreen::showAddDialog() { return ouvrirDialogue({}); }

QDialog* CatalogueProduitsScreen::showEditDialog(const QVariantMap& ligne) { return ouvrirDialogue(ligne); }

// Builds the dialog for both uses: an empty row means adding, any other row is the one to edit. It
// is opened without blocking and frees itself on closing, so a caller must not keep the returned
// pointer past that point; the result goes through enregistrerFormulaire and not through a return
// value.
QDialog* CatalogueProduitsScreen::ouvrirDialogue(const QVariantMap& ligne)
{
    const bool ajout = ligne.isEmpty();
    const QString nomLigne = texteOuVide(ligne.value(_r.colonneNom));
    auto* d = new QDialog(this);
    d->setObjectName(ajout ? QStringLiteral("ajouterProduitDialogue") : QStringLiteral("modifierProduitDialogue"));
    // Three cases: the add title, the edit title of the settings, or, where that one is empty,
    // "Modifier : " followed by the product's name.
    d->setWindowTitle(ajout ? _r.titreAjout : _r.titreModif.isEmpty() ? QStringLiteral("Modifier : ") + nomLigne : _r.titreModif);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setMinimumWidth(420);
    auto* v = new QVBoxLayout(d);
    auto* titreD = new QLabel(d->windowTitle(), d);
    titreD->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    v->addWidget(titreD);
    auto* f = new QFormLayout;
    auto* nom = new QLineEdit(nomLigne, d);
    nom->setObjectName(QStringLiteral("produit"));
    nom->setAccessibleName(ajout ? _r.libelleNomAjout : _r.libelleNomModif);
    f->addRow(nom->accessibleName(), nom);
    auto* categorie = new QComboBox(d);
    categorie->setObjectName(QStringLiteral("categorie"));
    categorie->setAccessibleName(_r.libelleCategorie);
    categorie->addItems(_r.categories);
    categorie->setPlaceholderText(_r.libelleCategorie);
    const QString categorieLigne = texteOuVide(ligne.value(QStringLiteral("categorie")));
    // A stored category that the settings do not list is added to the choices; without it the box
    // would open with no category and the edit could not keep the stored one.
    if (!categorieLigne.isEmpty() && !_r.categories.contains(categorieLigne)) categorie->addItem(categorieLigne);
    // addItems may select the first entry by itself, so the index is set explicitly. A new product
    // has an empty category, which findText does not find among the listed ones: the index becomes
    // -1 and the placeholder shows until a choice is made.
    categorie->setCurrentIndex(categorie->findText(categorieLigne));
    // The loop runs one step past the last field so that the category can also stand at the end.
    // With 3 fields and a rangCategorie of 7, qBound gives 3: the fields take steps 0 to 2, and
    // step 3 adds the category and then leaves before reading a fourth field.
    for (int i = 0; i <= _r.champs.size(); ++i) {
        if (i == qBound(0, _r.rangCategorie, int(_r.champs.size()))) f->addRow(_r.libelleCategorie, categorie);
        if (i == _r.champs.size()) break;
        const ChampCatalogue& c = _r.champs[i];
        QWidget* w = nullptr;
        if (c.sorte == ChampCatalogue::Sorte::Choix) {
            auto* b = new QComboBox(d);
            b->addItems(c.choix);
            b->setPlaceholderText(c.libelle);
            // indexOf gives -1 for a new product or a value outside the choices, which leaves the
            // box without a selection; saisiesDe then reads an empty text.
            b->setCurrentIndex(c.choix.indexOf(texteOuVide(ligne.value(c.colonne))));
            w = b;
        } else if (c.sorte == ChampCatalogue::Sorte::Paragraphe) {
            auto* p = new QPlainTextEdit(texteOuVide(ligne.value(c.colonne)), d);
            // Tab moves on to the next input here, as in the single-line ones, instead of
            // inserting a tab character.
            p->setTabChangesFocus(true);
            // Three lines high.
            p->setFixedHeight(p->fontMetrics().lineSpacing() * 3 + 2 * p->frameWidth() + 8);
            w = p;
        } else {
            auto* e = new QLineEdit(d);
            if (c.sorte == ChampCatalogue::Sorte::Nombre) {
                e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
                // When adding, the number inputs stay empty and do not start at "0.0": the
                // settings' check looks for empty texts, and a prefilled zero would pass for an
                // answer.
                if (!ajout) e->setText(nombre(ligne.value(c.colonne)));
            } else if (c.sorte == ChampCatalogue::Sorte::Entier) {
                e->setInputMethodHints(Qt::ImhDigitsOnly);
                if (!ajout) e->setText(QString::number(ligne.value(c.colonne).toLongLong()));
            } else if (!ajout) {
                e->setText(texteOuVide(ligne.value(c.colonne)));
            }
            w = e;
        }
        // The column as object name is the link that saisiesDe and the hiding below rely on. It
        // must be unique in the dialog, so a field may not use "produit" or "categorie", which the
        // two fixed inputs already bear.
        w->setObjectName(c.colonne);
        w->setAccessibleName(c.libelle);
        f->addRow(c.libelle, w);
    }
    v->addLayout(f);
    // The inputs a category does not show are hidden and emptied.
    const auto montrer = [this, d, f, categorie](bool vider) {
        const QStringList visibles = _r.champsVisibles ? _r.champsVisibles(categorie->currentIndex() >= 0 ? categorie->currentText() : QString()) : QStringList();
        for (const auto& c : _r.champs) {
            QWidget* w = d->findChild<QWidget*>(c.colonne);
            const bool montre = visibles.contains(c.colonne);
            f->setRowVisible(w, montre);
            if (montre || !vider) continue;
            if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
            if (auto* b = qobject_cast<QComboBox*>(w)) b->setCurrentIndex(-1);
        }
    };
    // The first call hides without emptying, so that opening a product does not alter its inputs.
    // The signal is connected after the stored category has been selected, hence the emptying
    // starts with the user's first change. Both need the rows to be in the form layout already, as
    // setRowVisible looks them up there.
    montrer(false);
    connect(categorie, &QComboBox::currentIndexChanged, d, [montrer] { montrer(true); });
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("Annuler"));
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    const QString texteOk = ajout ? _r.boutonAjout : QStringLiteral("Modifier");
    auto* ok = new QPushButton(texteOk, d);
    ok->setObjectName(texteOk);
    h->addWidget(annuler);
    h->addWidget(ok);
    v->addLayout(h);
    QPointer<QDialog> garde(d);
    // A new product has no id and gets 0 here; the add path does not use it.
    const qint64 id = ligne.value(QStringLiteral("id")).toLongLong();
    connect(ok, &QPushButton::clicked, d, [this, garde, nom, categorie, ok, ajout, id] {
        if (garde && ok->isEnabled()) enregistrerFormulaire(garde, nom, categorie, ok, ajout, id);
    });
    d->open();
    return d;
}

// Says whether another product already bears this name. Without doublonSurTable it compares with
// the rows in memory and does not look at sauf, which suits its one use in that mode, the add.
// Otherwise it asks the table, and sauf is the id of the row being edited, so that saving a
// product under its unchanged name does not clash with itself.
bool CatalogueProduitsScreen::nomPris(const QString& nom, qint64 sauf) const
{
    if (!_r.doublonSurTable) {
        for (const auto& p : produits)
            if (texteOuVide(p.value(_r.colonneNom)) == nom) return true;
        return false;
    }
    // Exact comparison, case and accents included; deleted products free their name.
    const Lignes l = DatabaseService::instance().rawQuery(
        QStringLiteral("SELECT id FROM %1 WHERE idm = ? AND %2 = ? AND %3 = ?").arg(_r.table, _r.colonneNom, _r.colonneEtat),
        {prefs().texte(QStringLiteral("idm")), nom, _r.etatVivant});
    for (const auto& x : l)
        if (x.value(QStringLiteral("id")).toLongLong() != sauf) return true;
    return false;
}

// Saves the dialog in a fixed order: the settings' check, the numbers, the values, the duplicate
// name, then the write. A refusal leaves the function before the write, with a message. The same
// values map serves both the edit and the add; the add then completes it with the columns that
// identify the new row.
void CatalogueProduitsScreen::enregistrerFormulaire(QDialog* d, QLineEdit* nom, QComboBox* categorie, QPushButton* ok, bool ajout, qint64 id)
{
    const QString texteNom = _r.rognerNom ? nom->text().trimmed() : nom->text();
    // With nothing selected the index is -1 and the category is taken as empty, which lets the
    // settings' check refuse it.
    const QString cat = categorie->currentIndex() >= 0 ? categorie->currentText() : QString();
    const QMap<QString, QString> saisies = saisiesDe(d, _r.champs);
    // The check reads the name as typed: blanks alone count as a name.
    if (_r.verifier)
        if (const auto refus = _r.verifier(nom->text(), cat, saisies)) {
            BarreMessage::afficher(this, *refus, BarreMessage::orange());
            return;
        }
    // Every number shown must read as its input says (no « inf », exponent or letter, nothing
    // over its bound): otherwise nothing is written and the dialog keeps what was typed.
    const QStringList visibles = _r.champsVisibles ? _r.champsVisibles(cat) : QStringList();
    for (const auto& c : _r.champs) {
        // Numbers the category does not show are skipped: their inputs may be empty, and
        // valeursFormulaire stores 0 for them without reading the text.
        if ((c.sorte != ChampCatalogue::Sorte::Nombre && c.sorte != ChampCatalogue::Sorte::Entier) || !visibles.contains(c.colonne)) continue;
        if (const nombres::Saisie lu = lireNombre(c, saisies); !lu) {
            BarreMessage::afficher(this, c.libelle + QStringLiteral(" : ") + lu.erreur, BarreMessage::orange());
            return;
        }
    }
    QVariantMap valeurs = valeursFormulaire(cat, saisies);
    valeurs.insert(_r.colonneNom, texteNom);
    // A later insert replaces an earlier one with the same key, so the order sets the priority: a
    // fixed column wins over an input, completer sees the inputs, the name and the fixed columns
    // together and may change them, and the time in sys is written last.
    for (auto it = _r.colonnesFixes.cbegin(); it != _r.colonnesFixes.cend(); ++it) valeurs.insert(it.key(), it.value());
    if (_r.completer) _r.completer(valeurs);
    valeurs.insert(QStringLiteral("sys"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    auto& db = DatabaseService::instance();
    if (!ajout) {
        if (_r.doublonSurTable && nomPris(texteNom, id)) {
            BarreMessage::afficher(this, _r.messageDoublonModif, BarreMessage::orange());
            return;
        }
        ok->setEnabled(false);   // a second press while the save runs does nothing
        try {
            db.update(_r.table, valeurs, QStringLiteral("id = ?"), {id});
        } catch (const SqliteErreur& e) {
            BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le produit n'a pas été modifié.")), BarreMessage::rouge());
            if (_r.doublonSurTable) {
                ok->setEnabled(true);   // what was typed stays, to try again
                return;
            }
        } catch (const std::exception& e) {
            BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
            if (_r.doublonSurTable) {
                ok->setEnabled(true);   // what was typed stays, to try again
                return;
            }
        }
        d->accept();
        refreshProduits();
        if (!_r.messageModif.isEmpty()) BarreMessage::afficher(this, _r.messageModif, BarreMessage::vert());
        if (_r.envoiApresModification) envoiProduits();
        return;
    }
    // The -1 stands for "no row to leave out", since the new product is not in the table yet. With
    // doublonSurTable the dialog stays open so that the name can be corrected; otherwise it
    // closes.
    if (_r.testDoublon && nomPris(texteNom, -1)) {
        BarreMessage::afficher(this, QStringLiteral("Ce produit existe déjà !"), BarreMessage::orange());
        if (!_r.doublonSurTable) d->accept();
        return;
    }
    ok->setEnabled(false);
    // The key is made before the insert and kept in a local because it is used twice: stored in
    // the row, then given to envoiProduitsUN to pick out that same row.
    const QString iu = generateRandomIU();
    valeurs.insert(QStringLiteral("iu"), iu);
    valeurs.insert(QStringLiteral("idm"), prefs().texte(QStringLiteral("idm")));
    if (_r.parSuccursale) valeurs.insert(QStringLiteral("id_suc"), prefs().texte(QStringLiteral("idsuc")));
    valeurs.insert(_r.colonneEtat, _r.etatVivant);
    // Written after everything else, so a column given in colonnesAjout replaces the form's value,
    // and even the living state set just above. Edits do not receive these columns.
    for (auto it = _r.colonnesAjout.cbegin(); it != _r.colonnesAjout.cend(); ++it) valeurs.insert(it.key(), it.value());
    try {
        db.insert(_r.table, valeurs);
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le produit n'a pas été ajouté.")), BarreMessage::rouge());
        // After a failed insert the button must be enabled again if the dialog stays, or what was
        // typed could no longer be submitted. In the other mode the dialog closes.
        if (_r.doublonSurTable) ok->setEnabled(true);
        else d->accept();
        return;
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        if (_r.doublonSurTable) ok->setEnabled(true);
        else d->accept();
        return;
    }
    refreshProduits();
    d->accept();
    if (!_r.messageAjout.isEmpty()) BarreMessage::afficher(this, _r.messageAjout, BarreMessage::vert());
    // An add sends just the new row, found by its key, whereas an edit or a deletion sends the
    // whole catalogue.
    if (_r.envoiApresModification) envoiProduitsUN(iu);
}

// Asks before deleting, then hands over to deleteProduit. The name is taken by value because the
// coroutine waits for the answer, long after the caller's argument may be gone. The role is tested
// here only when the settings ask for it before the question; deleteProduit tests it in both
// cases.
QCoro::Task<> CatalogueProduitsScreen::showDeleteDialog(qint64 id, QString nom)
{
    QPointer<CatalogueProduitsScreen> moi(this);
    if (_r.roleAvantConfirmation && prefs().texte(QStringLiteral("role")) != QLatin1String("Admin")) {
        BarreMessage::afficher(this, _r.refusSuppression, BarreMessage::orange(), 4000);
        co_return;
    }
    QString texte = _r.texteConfirmation;
    // The name is inserted only where the settings' text has a place for it: QString::arg without
    // a marker would leave the text as it is and print a warning.
    if (texte.contains(QLatin1String("%1"))) texte = texte.arg(nom);
    const QString nomDialogue = QStringLiteral("confirmerSuppressionProduit");
    const QString titreDialogue = _r.titreConfirmation;
    const bool oui = co_await confirmerSuppressionDialogue(this, nomDialogue, titreDialogue, texte);
    // The screen may have been closed while the question was open, so the guard is tested before
    // anything is called on it.
    if (moi && oui) moi->deleteProduit(id);
}

// Marks the row as deleted by writing etatSupprime in its state column. The row stays in the
// table: refreshProduits no longer shows it, its name becomes free for nomPris, and a later send
// still carries it, which lets the server learn of the deletion. After an error the method stops
// before the refresh.
void CatalogueProduitsScreen::deleteProduit(qint64 id)
{
    if (prefs().texte(QStringLiteral("role")) != QLatin1String("Admin")) {
        BarreMessage::afficher(this, _r.refusSuppression, BarreMessage::rouge(), 4000);
        return;
    }
    try {
        DatabaseService::instance().update(_r.table, {{_r.colonneEtat, _r.etatSupprime}}, QStringLiteral("id = ?"), {id});
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(this, messageEchecBase(e, QStringLiteral("Le produit n'a pas été supprimé.")), BarreMessage::rouge());
        return;
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        return;
    }
    refreshProduits();
    if (!_r.messageSuppression.isEmpty()) BarreMessage::afficher(this, _r.messageSuppression, BarreMessage::vert());
    if (_r.envoiApresModification) envoiProduits();
}

// Draws 10 characters out of 62 (26 capitals, 26 small letters, 10 digits). bounded(62) gives 0 to
// 61, so the index stays within the text.
QString CatalogueProduitsScreen::generateRandomIU()
{
    static const QString lettres = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QRandomGenerator g(QRandomGenerator::global()->generate());
    QString cle;
    for (int i = 0; i < 10; ++i) cle += lettres.at(g.bounded(int(lettres.size())));
    return cle;
}

// Both public sends share envoyer: a key limits it to the row with that iu, an empty text means
// the whole catalogue.
QCoro::Task<> CatalogueProduitsScreen::envoiProduitsUN(QString iu) { return envoyer(iu); }

QCoro::Task<> CatalogueProduitsScreen::envoiProduits() { return envoyer(QString()); }

// Sends the rows as one JSON array in a form field, then shows the outcome. Errors end in a
// message or the journal and do not leave the coroutine, so the flags are put back after a failure
// too. The settings are copied because the screen, and _r with it, may vanish during the wait.
QCoro::Task<> CatalogueProduitsScreen::envoyer(QString iu)
{
    // One send at a time: two sends of the same rows could reach the server out of order. A send
    // asked meanwhile becomes one more send of the whole catalogue when the running one ends.
    if (_envoiEnCours) {
        _renvoyerTout = true;
        co_return;
    }
    QPointer<CatalogueProduitsScreen> moi(this);
    const ReglagesCatalogue r = _r;
    _envoiEnCours = true;
    isLoading = true;
    // A counter, since a send and a reception can overlap: each adds one at its start and takes it
    // back at its end.
    ++_echanges;
    QString cle = iu;
    for (;;) {
        // Read again at each pass, so a repeated send uses the merchant and branch of that moment
        // and not those of the first one.
        const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
        try {
            auto& db = DatabaseService::instance();
            // Every row of the merchant (of the branch when rows have one), deleted ones included.
            QString ou = QStringLiteral("idm = ?");
            QVariantList args{idm};
            if (r.parSuccursale) {
                ou += QStringLiteral(" AND id_suc = ?");
                args << idsuc;
            }
            if (!cle.isEmpty()) {
                ou += QStringLiteral(" AND iu = ?");
                args << cle;
            }
            const Lignes lignes = db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY id").arg(r.table, ou), args);
            if (lignes.isEmpty()) throw ErreurEnvoi("Aucune donnée à synchroniser !");
            QJsonArray tableau;
            for (const auto& l : lignes) tableau.append(QJsonObject::fromVariantMap(l));
            const QString corps = QString::fromUtf8(QJsonDocument(tableau).toJson(QJsonDocument::Compact));
            const ChampsFormulaire champs = champsDe(r.champEnvoi, corps, "idm", idm, "idsuc", idsuc);
            const std::chrono::seconds delai(10);
            const ReponseApi rep = co_await ApiHttp::postUnique(r.scriptEnvoi, champs, delai);
            // The answer is tested from the outside in: the exchange itself, the HTTP status, the
            // JSON, then the server's own status. Each test relies on the ones before it, as a
            // status field means nothing in an answer that is not valid JSON.
            if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
            if (rep.statutHttp != 200) throw ErreurEnvoi(QStringLiteral("Erreur serveur : %1").arg(rep.statutHttp).toStdString());
            if (!rep.jsonValide) throw ErreurEnvoi("Réponse invalide");
            if (rep.status() != QLatin1String("success")) throw ErreurEnvoi(rep.message().toStdString());
            if (moi) BarreMessage::afficher(moi, r.messageEnvoi, BarreMessage::vert(), 4000);
        } catch (const SqliteErreur& e) {
            // The rows to send could not be read: what to do, in French.
            if (moi && r.afficherErreurEnvoi) BarreMessage::afficher(moi, messageEchecBase(e, QStringLiteral("Le catalogue n'a pas été envoyé.")), BarreMessage::rouge(), 4000);
        } catch (const std::exception& e) {
            // The catalogue stays as it is; the user may send it again from the menu. The
            // refusals of the steps above read as exceptions, the client's errors as they are.
            QString texte = QString::fromUtf8(e.what());
            // The cast tells the refusals thrown above from other errors. An HTTP status of 500
            // thus shows as "Erreur : Exception: Erreur serveur : 500", while an exchange that
            // failed shows "Erreur : " and its own text.
            if (dynamic_cast<const ErreurEnvoi*>(&e)) texte.prepend(QStringLiteral("Exception: "));
            journal(QStringLiteral("Erreur synchronisation produits: ") + texte);
            if (moi && r.afficherErreurEnvoi) BarreMessage::afficher(moi, QStringLiteral("Erreur : ") + texte, BarreMessage::rouge(), 4000);
        }
        // This test must precede the members read below: if the screen was freed during the wait,
        // this is no longer valid and there are no flags left to put back.
        if (!moi) co_return;
        if (!_renvoyerTout) break;
        // The mark is cleared before the next pass, so that a request made during that pass counts
        // again. The key is emptied as well: a send that began with one row repeats with the whole
        // catalogue, which covers whatever was changed meanwhile.
        _renvoyerTout = false;
        cle.clear();
    }
    // Nothing waits between the test of _renvoyerTout and this line, so on the interface's thread
    // no request can slip in between and be lost.
    _envoiEnCours = false;
    isLoading = false;
    --_echanges;
}

// Fetches the catalogue and merges it into the table: a row whose key columns match is updated,
// another is inserted. The outcome is gathered in message and ok and shown once at the end. Local
// rows the server does not send are left untouched.
QCoro::Task<> CatalogueProduitsScreen::recevoirProduits()
{
    QPointer<CatalogueProduitsScreen> moi(this);
    const ReglagesCatalogue r = _r;
    const QString idm = prefs().texte(QStringLiteral("idm")), idsuc = prefs().texte(QStringLiteral("idsuc"));
    isLoading = true;
    ++_echanges;
    QString message;
    bool ok = false;
    // Both identifiers go into the request, so without either of them nothing is asked and the
    // message alone is shown.
    if (idm.isEmpty() || idsuc.isEmpty()) {
        message = QStringLiteral("Erreur : ID utilisateur ou succursale manquant !");
    } else {
        try {
            const ChampsFormulaire champs = champsDe("idm", idm, "id_suc", idsuc);
            const std::chrono::seconds delai(20);
            const ReponseApi rep = co_await ApiHttp::postUnique(r.scriptReception, champs, delai);
            // Tested before the general failure so that a wait of more than 20 seconds gets its
            // own message.
            if (rep.delaiDepasse) throw std::runtime_error("Délai d'attente de la requête dépassé");
            if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
            if (rep.statutHttp != 200) {
                message = QStringLiteral("Erreur serveur : %1.").arg(rep.statutHttp);
            } else {
                if (!rep.jsonValide) throw std::runtime_error("Réponse invalide");
                const QJsonValue data = rep.json.value(QStringLiteral("data"));
                // A refusal or an answer without data is no exception: the server's message is
                // shown as it is, or messageAucun when there is none. An empty list is different:
                // it passes, the loop writes nothing and the reception counts as successful.
                if (rep.status() != QLatin1String("success") || data.isUndefined() || data.isNull()) {
                    message = rep.message();
                    if (message.isEmpty()) message = r.messageAucun;
                } else {
                    // Rows that are not a list of objects are a failure, not an empty catalogue.
                    if (!data.isArray()) throw std::runtime_error("les données reçues ne sont pas une liste");
                    auto& db = DatabaseService::instance();
                    for (const QJsonValue& v : data.toArray()) {
                        if (!v.isObject()) throw std::runtime_error("une ligne reçue n'est pas un objet");
                        const QVariantMap o = v.toObject().toVariantMap();
                        QVariantList cle;
                        QStringList conditions;
                        // Values and conditions are filled in the same order because the "?" are
                        // bound by position. Two key columns a and b give "a = ? AND b = ?" with
                        // their two values. cleFusion must hold at least one column, otherwise the
                        // WHERE would be empty and the query refused.
                        for (const QString& c : r.cleFusion) {
                            cle << texteOuVide(o.value(c));
                            conditions << c + QStringLiteral(" = ?");
                        }
                        // A missing field leaves the column without value unless the settings
                        // give it one; an insert also writes its own columns, defaults included.
                        const auto recu = [&o](const QString& c, const QVariant& defaut) { return o.contains(c) && !o.value(c).isNull() ? o.value(c) : defaut; };
                        QVariantMap valeurs;
                        // These columns are written on update as well as on insert, so one that is
                        // missing from the answer replaces the local value by its default or by no
                        // value. Columns outside this list keep their local value on an update.
                        for (const QString& c : r.colonnesFusion) valeurs.insert(c, recu(c, r.defautsFusion.value(c)));
                        const QString ou = conditions.join(QStringLiteral(" AND "));
                        if (!db.rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(r.table, ou), cle).isEmpty()) {
                            db.update(r.table, valeurs, ou, cle);
                        } else {
                            // Columns given once, when the row is created: an update leaves them
                            // alone.
                            for (auto it = r.defautsInsertion.cbegin(); it != r.defautsInsertion.cend(); ++it) valeurs.insert(it.key(), recu(it.key(), it.value()));
                            // The key is written last and in the very form used for the lookup, so
                            // the next reception finds this row and updates it instead of adding
                            // it twice.
                            for (int i = 0; i < r.cleFusion.size(); ++i) valeurs.insert(r.cleFusion[i], cle[i]);
                            db.insert(r.table, valeurs);
                        }
                    }
                    ok = true;
                    message = r.messageReception;
                }
            }
        } catch (const SqliteErreur& e) {
            message = messageEchecBase(e, QStringLiteral("La réception du catalogue n'a pas abouti."));
        } catch (const std::exception& e) {
            message = QStringLiteral("Erreur lors de la synchronisation : ") + QString::fromUtf8(e.what());
        }
    }
    // The rows have been written even if the screen is gone, since that part uses just the copied
    // settings and the shared database. What follows touches the screen and needs it alive.
    if (!moi) co_return;
    if (ok) refreshProduits();
    BarreMessage::afficher(this, message, ok ? BarreMessage::vert() : BarreMessage::rouge(), 4000);
    isLoading = false;
    --_echanges;
}

// ---- The savings catalogue ---------------------------------------------------------------

namespace {
// The settings' functions below use these constants without capturing them, which is possible
// because they live as long as the program. They are set during static initialisation, so
// reglagesEpargne must not be called from another file's static initialisation.
const QString fermee = QStringLiteral("COTISATION FERMEE");
const QString dat = QStringLiteral("DAT");
// An input left empty (blanks alone leave it empty); what it holds is read after the checks.
bool vide(const QMap<QString, QString>& s, const char* c) { return s.value(QLatin1String(c)).trimmed().isEmpty(); }
}

// Describes the savings catalogue. It returns the settings by value and needs no object, because
// the constructor calls it to build its base class, before the screen itself exists.
ReglagesCatalogue ProduitEpargneScreen::reglagesEpargne()
{
    ReglagesCatalogue r;
    r.nomEcran = QStringLiteral("ProduitEpargneScreen");
    r.table = QStringLiteral("produit_epargne");
    r.titreEcran = QStringLiteral("Produits Epargne");
    r.titreAjout = QStringLiteral("Ajouter un Produit ou Libellé");
    r.libelleNomAjout = QStringLiteral("Nom du Produit ou libellé");
    r.libelleNomModif = QStringLiteral("Nom du Produit");
    // The column names here and below go straight into the SQL, so each must exist in the table
    // under exactly this spelling.
    r.colonnesRecherche = {QStringLiteral("produit"), QStringLiteral("categorie"), QStringLiteral("frequence_interet")};
    r.categories = {QStringLiteral("COTISATION OUVERTE"), fermee, dat, QStringLiteral("TOTTINE"), QStringLiteral("COURANT")};
    using S = ChampCatalogue::Sorte;
    // The contribution is money of the currency typed beside it (its cents); the rates are percentages.
    const auto cotisation = [](const QString& texte, const QMap<QString, QString>& s) {
        // The currency is the one in the dialog at the moment of reading and not the stored one,
        // so changing it also changes how the amount is read.
        return nombres::lireSaisieMontant(texte, s.value(QStringLiteral("devise")).trimmed());
    };
    r.champs = {{QStringLiteral("montant_cotisation"), QStringLiteral("Montant de cotisation"), S::Nombre, {}, {}, cotisation},
                {QStringLiteral("devise"), QStringLiteral("Devise"), S::Texte, {}},
                {QStringLiteral("pourcentage_dat"), QStringLiteral("Pourcentage DAT (%)"), S::Nombre, {}, ChampCatalogue::pourcentage()},
                {QStringLiteral("pourcentage_retrait"), QStringLiteral("Pourcentage Retrait (%)"), S::Nombre, {}, ChampCatalogue::pourcentage()},
                {QStringLiteral("frequence_interet"), QStringLiteral("Fréquence d'Intérêt"), S::Choix,
                 {QStringLiteral("Journalier"), QStringLiteral("Hebdo"), QStringLiteral("Mensuel"), QStringLiteral("Annuel")}}};
    // Decides what the dialog shows, what is checked and what is stored. "COTISATION OUVERTE", or
    // no category, shows no field, so its product is saved with zeros and empty texts in these
    // columns.
    r.champsVisibles = [](const QString& c) -> QStringList {
        if (c == fermee) return {QStringLiteral("montant_cotisation"), QStringLiteral("devise")};
        if (c == dat) return {QStringLiteral("pourcentage_dat"), QStringLiteral("pourcentage_retrait"), QStringLiteral("frequence_interet")};
        if (c == QLatin1String("TOTTINE") || c == QLatin1String("COURANT")) return {QStringLiteral("pourcentage_retrait")};
        return {};
    };
    // Gives the first refusal met, or nullopt to let the save go on. The tests follow the fields
    // that champsVisibles shows for the category; asking for a hidden one would block the save
    // without an input to fill. It looks for missing answers only: whether a text is a proper
    // number is checked afterwards.
    r.verifier = [](const QString& nom, const QString& c, const QMap<QString, QString>& s) -> std::optional<QString> {
        if (nom.isEmpty() || c.isEmpty()) return QStringLiteral("Veuillez remplir le nom du produit et la catégorie !");
        if (c == fermee && vide(s, "montant_cotisation")) return QStringLiteral("Veuillez saisir le montant de cotisation !");
        if (c == dat && (vide(s, "pourcentage_dat") || vide(s, "pourcentage_retrait") || s.value(QStringLiteral("frequence_interet")).isEmpty()))
            return QStringLiteral("Veuillez remplir tous les champs !");
        if ((c == QLatin1String("TOTTINE") || c == QLatin1String("COURANT")) && vide(s, "pourcentage_retrait"))
            return QStringLiteral("Veuillez saisir le pourcentage de retrait !");
        return std::nullopt;
    };
    r.colonnesFixes = {{QStringLiteral("date_debut"), QString()}};
    r.scriptEnvoi = QStringLiteral("/zolt/mob/sync_produits_epargne.php");
    r.champEnvoi = QStringLiteral("produits_epargne");
    r.scriptReception = QStringLiteral("/zolt/mob/recuperer_produits_epargne.php");
    // The merge overwrites these columns with what the server holds. status is among them, so the
    // state of a product comes from the server along with its name and rates.
    r.colonnesFusion = {QStringLiteral("produit"), QStringLiteral("categorie"), QStringLiteral("pourcentage_dat"), QStringLiteral("pourcentage_retrait"),
                        QStringLiteral("montant_cotisation"), QStringLiteral("devise"), QStringLiteral("frequence_interet"), QStringLiteral("date_debut"),
                        QStringLiteral("sys"), QStringLiteral("status")};
    r.messageEnvoi = QStringLiteral("Produits d'épargne synchronisés en ligne avec succès !");
    r.messageReception = QStringLiteral("Produits d'épargne importés avec succès !");
    r.messageAucun = QStringLiteral("Aucun produit d'épargne trouvé");
    // The line depends on the category. An amount of 5 in USD reads "5.0 USD" after its symbol, a
    // DAT gives three lines, and a category outside these cases gives none, which leaves the name
    // and the category on the card.
    r.sousTitre = [](const QVariantMap& l) -> QStringList {
        const QString c = texteOuVide(l.value(QStringLiteral("categorie")));
        const auto n = [&l](const char* col) { return CatalogueProduitsScreen::nombre(l.value(QLatin1String(col))); };
        if (c == fermee) return {QStringLiteral("💰 ") + n("montant_cotisation") + QLatin1Char(' ') + texteOuVide(l.value(QStringLiteral("devise")))};
        if (c == dat)
            return {QStringLiteral("📈 DAT: ") + n("pourcentage_dat") + QLatin1Char('%'), QStringLiteral("💰 Retrait: ") + n("pourcentage_retrait") + QLatin1Char('%'),
                    QStringLiteral("🔄 Fréquence: ") + texteOuVide(l.value(QStringLiteral("frequence_interet")))};
        if (c == QLatin1String("COURANT") || c == QLatin1String("TOTTINE")) return {QStringLiteral("💰 Retrait: ") + n("pourcentage_retrait") + QLatin1Char('%')};
        return {};
    };
    r.aDroite = [](const QVariantMap& l) { return QStringList{texteOuVide(l.value(QStringLiteral("categorie")))}; };
    r.icone = [](const QVariantMap& l) -> QPair<QString, QColor> {
        const QString c = texteOuVide(l.value(QStringLiteral("categorie")));
        if (c == QLatin1String("COTISATION OUVERTE")) return {QStringLiteral("payments"), QColor(0x8E, 0x24, 0xAA)};
        if (c == fermee) return {QStringLiteral("payments"), QColor(0xE5, 0x39, 0x35)};
        if (c == dat) return {QStringLiteral("trending_up"), QColor(0x1E, 0x88, 0xE5)};
        if (c == QLatin1String("TOTTINE")) return {QStringLiteral("groups"), QColor(0xFB, 0x8C, 0x00)};
        if (c == QLatin1String("COURANT")) return {QStringLiteral("account_balance"), QColor(0x43, 0xA0, 0x47)};
        // Reached by a category that is not in the list above, an empty one included, so that the
        // card still gets a badge.
        return {QStringLiteral("account_balance"), QColor(0x75, 0x75, 0x75)};
    };
    return r;
}

// The base constructor runs first: it has already tried to create the table and made the first
// read when the columns are checked here.
ProduitEpargneScreen::ProduitEpargneScreen(QWidget* parent) : CatalogueProduitsScreen(reglagesEpargne(), parent)
{
    ajouterColonnesProduitEpargne();
}

// Adds the two columns a local table may lack. SQLite has no "if not exists" for a column, so the
// existing names are read first; adding one twice would be an error. Rows already present get NULL
// in a new column, which nombre shows as "0.0". Running it again at each opening changes nothing
// once both columns are there.
void ProduitEpargneScreen::ajouterColonnesProduitEpargne()
{
    auto& db = DatabaseService::instance();
    if (!db.estOuverte()) return;
    try {
        QSet<QString> colonnes;
        for (const auto& c : db.rawQuery(QStringLiteral("PRAGMA table_info(produit_epargne)"))) colonnes << texteOuVide(c.value(QStringLiteral("name")));
        for (const auto& [nom, type] : {std::pair{"montant_cotisation", "REAL"}, std::pair{"devise", "TEXT"}}) {
            if (colonnes.contains(QLatin1String(nom))) continue;
            db.execute(QStringLiteral("ALTER TABLE produit_epargne ADD COLUMN %1 %2").arg(QLatin1String(nom), QLatin1String(type)));
            journal(QStringLiteral("✅ Colonne %1 ajoutée.").arg(QLatin1String(nom)));
        }
        // The columns may just have changed, so the cache is emptied after the changes and not
        // before, when it could be filled again with the former list.
        DatabaseService::viderCacheColonnes();
        journal(QStringLiteral("✅ Mise à jour terminée."));
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur lors de la mise à jour de produit_epargne : ") + QString::fromUtf8(e.what()));
    }
}

// ---- The credit catalogue ----------------------------------------------------------------

ReglagesCatalogue ProduitCreditScreen::reglagesCredit()
{
    // Same structure as the savings settings, but simpler: the category is stored and shown in the
    // choice, and has no influence on the fields.
    ReglagesCatalogue r;
    r.nomEcran = QStringLiteral("ProduitCreditScreen");
    r.table = QStringLiteral("produit_credit");
    r.titreEcran = QStringLiteral("Produits Crédit");
    r.titreAjout = QStringLiteral("Ajouter un Produit de Crédit");
    r.libelleNomAjout = QStringLiteral("Nom du Produit");
    r.libelleNomModif = QStringLiteral("Nom du Produit");
    r.colonnesRecherche = {QStringLiteral("produit"), QStringLiteral("categorie"), QStringLiteral("mode_remboursement")};
    r.categories = {QStringLiteral("CREDIT COURT TERME"), QStringLiteral("COURT MOYEN TERME"), QStringLiteral("CREDIT LONG TERME")};
    using S = ChampCatalogue::Sorte;
    r.champs = {{QStringLiteral("taux"), QStringLiteral("Taux d'intérêt (%)"), S::Nombre, {}, ChampCatalogue::pourcentage()},
                {QStringLiteral("pourcentage_penalite"), QStringLiteral("Pourcentage Pénalité (%)"), S::Nombre, {}, ChampCatalogue::pourcentage()},
                {QStringLiteral("mode_remboursement"), QStringLiteral("Mode de Remboursement"), S::Choix, {QStringLiteral("DEGRESSIF"), QStringLiteral("CONSTANT")}}};
    // The three fields are shown whatever the category, even before one is chosen, so changing it
    // empties nothing. The check below can therefore require all of them without looking at the
    // category.
    r.champsVisibles = [](const QString&) {
        return QStringList{QStringLiteral("taux"), QStringLiteral("pourcentage_penalite"), QStringLiteral("mode_remboursement")};
    };
    r.verifier = [](const QString& nom, const QString& c, const QMap<QString, QString>& s) -> std::optional<QString> {
        // One message covers every missing answer. The rates are tested without their blanks,
        // while the repayment mode comes from a list and needs no trimming.
        if (nom.isEmpty() || c.isEmpty() || vide(s, "taux") || vide(s, "pourcentage_penalite") || s.value(QStringLiteral("mode_remboursement")).isEmpty())
            return QStringLiteral("Veuillez remplir tous les champs !");
        return std::nullopt;
    };
    r.scriptEnvoi = QStringLiteral("/zolt/mob/sync_produits_credit.php");
    r.champEnvoi = QStringLiteral("produits_credit");
    r.scriptReception = QStringLiteral("/zolt/mob/recuperer_produits_credit.php");
    r.colonnesFusion = {QStringLiteral("produit"), QStringLiteral("categorie"), QStringLiteral("taux"), QStringLiteral("pourcentage_penalite"),
                        QStringLiteral("mode_remboursement"), QStringLiteral("sys"), QStringLiteral("status")};
    r.messageEnvoi = QStringLiteral("Produits de crédit synchronisés en ligne avec succès !");
    r.messageReception = QStringLiteral("Produits de crédit importés avec succès !");
    r.messageAucun = QStringLiteral("Aucun produit de crédit trouvé");
    // The card shows the product's key, then its rate: a taux of 12.5 reads "Taux: 12.5%".
    r.sousTitre = [](const QVariantMap& l) {
        return QStringList{texteOuVide(l.value(QStringLiteral("iu"))), QStringLiteral("Taux: ") + CatalogueProduitsScreen::nombre(l.value(QStringLiteral("taux"))) + QLatin1Char('%')};
    };
    // afficher joins these two with a separator: a penalty of 2 with DEGRESSIF gives "Pénalité:
    // 2.0% · DEGRESSIF". Without a mode the empty text is dropped and the penalty stands alone.
    r.aDroite = [](const QVariantMap& l) {
        return QStringList{QStringLiteral("Pénalité: ") + CatalogueProduitsScreen::nombre(l.value(QStringLiteral("pourcentage_penalite"))) + QLatin1Char('%'),
                           texteOuVide(l.value(QStringLiteral("mode_remboursement")))};
    };
    r.icone = [](const QVariantMap&) { return qMakePair(QStringLiteral("credit_card"), QColor(0x1E, 0x88, 0xE5)); };
    return r;
}

// Nothing to add after the base constructor, which already does the table check and the first read
// with the credit settings.
ProduitCreditScreen::ProduitCreditScreen(QWidget* parent) : CatalogueProduitsScreen(reglagesCredit(), parent) {}
}
