/*
 * Shows the restaurant till as three panels (tables, products, the selected table's bill) and
 * carries a sale from the choice of a table to its checkout. The actions on tables, lines and
 * payments ask estEnLigne() afresh, then either work on the local database at once or await the
 * server, and both ways end in the same drawing methods. The lines in _lignes are the shared
 * state: _afficherPanier() turns them into rows, totals and change, and sets _ttc, which the
 * points and the checkout read afterwards. The coroutines can outlive the screen, so they hold a
 * QPointer to it and test it after a wait before touching a member.
 */
#include "restaurant/caisserestodesktop.h"
#include "components/vider_disposition.h"
#include "restaurant/commande_table.h"
#include "restaurant/rapport_ventes_serveur.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "components/theme_provider.h"
#include "factures/imprimer_screen.h"
#include "impression/impression_routee.h"
#include "inventaire/carte_inventaire.h"
#include "plateforme/journal.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "restaurant/echange_tables.h"
#include "restaurant/elements_resto.h"
#include "historique/sales_report_service.h"
#include "ventes/import_export_ventes.h"
#include "restaurant/tickets_resto.h"
#include "services/echec_base.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "ventes/modify_product_dialog.h"
#include "components/bouton_outil.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSignalBlocker>
#include <QKeySequence>
#include <QShortcut>
#include <tuple>
#include <QDialog>
#include <QListWidget>
#include <optional>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The object name is what findChild() looks up, as resizeEvent() does for the product search.
// Without a hint, the label serves as the placeholder too.
QLineEdit* champResto(QWidget* parent, const QString& nom, const QString& libelle, const QString& indice = {})
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    e->setPlaceholderText(indice.isEmpty() ? libelle : indice);
    return e;
}

// The caption is also the object name and the accessible name, so changing the wording changes the
// name under which the button can be looked up.
QPushButton* boutonResto(QWidget* parent, const QString& texte, const QString& icone = {})
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(texte);
    b->setAccessibleName(texte);
    if (!icone.isEmpty()) poserIcone(b, icone);
    return b;
}

// Why the server's products could not be shown.
QString messageProduits(const std::optional<QJsonObject>& r)
{
    // No object at all means that no usable HTTP answer came, so the connection is named; an
    // object without success goes on to the server's own message.
    if (!r) return QStringLiteral("Produits : serveur injoignable. Vérifiez la connexion.");
    QString m = r->value(QStringLiteral("message")).toString();
    // toString() gives an empty string when the field is missing or is not text, so both cases end
    // in this wording.
    if (m.isEmpty()) m = QStringLiteral("réponse serveur invalide");
    return QStringLiteral("Produits : ") + m + QStringLiteral(" (api_caisse_resto.php à mettre à jour ?)");
}

// The value goes through Panier::nombre() first, then gets two decimals with a point whatever the
// locale: 2.5 gives "2.50".
QString deuxDecimales(const QVariant& v) { return QString::number(Panier::nombre(v), 'f', 2); }

// A row of widgets that wraps: what no longer fits the width goes on a further row, each row
// centred, so that the ticket buttons and the key chips stay whole on a narrow bill panel.
class RangeeRepliable : public QWidget {
public:
    // The same gap separates the widgets of a row and the rows themselves.
    RangeeRepliable(int ecart, QWidget* parent) : QWidget(parent), _ecart(ecart)
    {
        _rangs = new QVBoxLayout(this);
        _rangs->setContentsMargins(0, 0, 0, 0);
        _rangs->setSpacing(_ecart);
        // The width comes from the panel; the widest widget alone sets the least width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The widget becomes a child of this one, not of a row, so ranger() can throw its row layouts
    // away and lay the same widgets again.
    void ajouter(QWidget* w)
    {
        w->setParent(this);
        _elements << w;
        // The horizontal policy is Ignored, so this minimum alone keeps the panel from squeezing
        // the row below its widest widget: widths of 60 then 90 leave a minimum of 90. It grows
        // with additions and does not shrink.
        setMinimumWidth(std::max(minimumWidth(), w->sizeHint().width()));
        ranger();
    }

protected:
    // A new width can move the breaks. ranger() returns early when they stay where they were, so a
    // resize by a few pixels rebuilds nothing.
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        ranger();
    }

private:
    // Fills the rows greedily in the order of addition. With a gap of 4 and a width of 200,
    // widgets of 80, 90 and 60 give a first row of 80 + 4 + 90 = 174; 174 + 4 + 60 = 238 exceeds
    // 200, so the third widget opens a second row.
    void ranger()
    {
        QList<QList<QWidget*>> lignes;
        int occupe = 0;
        for (QWidget* w : _elements) {
            const int l = w->sizeHint().width();
            // The test for an empty list opens the first row whatever the width. A widget wider
            // than the panel still gets a row, and lignes.last() below has a row to return.
            if (lignes.isEmpty() || occupe + _ecart + l > width()) {
                lignes.append(QList<QWidget*>());
                occupe = l;
            } else {
                occupe += _ecart + l;
            }
            lignes.last() << w;
        }
        // Same breaks as the last time, so the layouts stay. This also ends the round in which
        // updateGeometry() below brings another resize, which comes back here.
        if (lignes == _lignes) return;
        _lignes = lignes;
        // Deleting a layout item does not delete the widget it holds: the widgets remain children
        // of this one and are laid again below. A row is emptied of its items before it is deleted
        // itself.
        while (QLayoutItem* rang = _rangs->takeAt(0)) {
            if (QLayout* l = rang->layout())
                while (QLayoutItem* x = l->takeAt(0)) delete x;
            delete rang;
        }
        for (const auto& ligne : lignes) {
            auto* h = new QHBoxLayout;
            h->setSpacing(_ecart);
            // This stretch and its twin after the widgets share the spare width equally, which
            // centres the row.
            h->addStretch(1);
            for (QWidget* w : ligne) h->addWidget(w);
            h->addStretch(1);
            _rangs->addLayout(h);
        }
        // Another number of rows means another height, so the parent layout is told to ask for the
        // size again.
        updateGeometry();
    }

    int _ecart;
    QVBoxLayout* _rangs = nullptr;
    // In order of addition, which is also the order of display.
    QList<QWidget*> _elements;
    // The breaks now on screen, kept to be compared with the next computation.
    QList<QList<QWidget*>> _lignes;
};

// The till's tiles: 4 to a row on a window of 1200 px or more, 3 from 800, else 2.
int colonnesTuiles(int largeur) { return largeur >= 1200 ? 4 : largeur >= 800 ? 3 : 2; }

// A line's currency: its own, else the main one, else francs.
QString deviseLigne(const QVariantMap& l, const QString& principale)
{
    // A line without a currency of its own therefore counts in the main currency's subtotal on the
    // bill.
    const QString d = texteOuVide(l.value(QStringLiteral("devise")));
    if (!d.isEmpty()) return d;
    return principale.isEmpty() ? QStringLiteral("FC") : principale;
}

}

// Builds widgets and connections only; the data come later from _demarrer(). The role, the sector
// and the right to see reports are read here once for the buttons and the menu, so a change of
// these preferences shows there when the screen is built again.
RestaurantManagementScreen::RestaurantManagementScreen(QWidget* parent)
    : EcranModule(QStringLiteral("RestaurantManagementScreen"), QStringLiteral("Restaurant"), parent)
{
    // The connections from this button to this screen are cut before the new one is made,
    // otherwise one click would also run the handler wired by the base class.
    if (auto* retourBtn = findChild<QToolButton*>(QStringLiteral("retour"))) {
        retourBtn->disconnect(this);
        connect(retourBtn, &QToolButton::clicked, this, [this] { allerAccueilSeul(this); });
    }
    const auto& p = prefs();
    // The title is read as HTML, so both names are escaped below: a branch named "A & B <C>" would
    // otherwise be taken for markup.
    titre()->setTextFormat(Qt::RichText);
    setTitre(p.texte(QStringLiteral("nomsuccursale")).toHtmlEscaped() + QStringLiteral("<br><span style='font-size:small;color:#CFD8DC;'>") +
                     p.texte(QStringLiteral("nom")).toHtmlEscaped() + QStringLiteral("</span>"));
    // Announced as shown: the branch, then the user.
    titre()->setAccessibleName(p.texte(QStringLiteral("nomsuccursale")) + QStringLiteral(", ") + p.texte(QStringLiteral("nom")));
    // A sun while the theme is dark, a moon otherwise.
    auto* theme = boutonOutil(this, QStringLiteral("basculerTheme"), QStringLiteral("Basculer le mode sombre"),
                              ThemeProvider::instance().estSombre() ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"));
    connect(theme, &QToolButton::clicked, this, [theme] {
        ThemeProvider::instance().toggleTheme();
        // Read after the toggle, so the icon already matches the new theme.
        poserIcone(theme, ThemeProvider::instance().estSombre() ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"));
    });
    ajouterAction(theme);
    if (p.texte(QStringLiteral("role")) == QLatin1String("Admin")) {
        auto* nouvelleTable = boutonOutil(this, QStringLiteral("ajouterTable"), QStringLiteral("Ajouter une table"), QStringLiteral("add"));
        connect(nouvelleTable, &QToolButton::clicked, this, [this] { demanderNouvelleTable(); });
        ajouterAction(nouvelleTable);
    }
    ajouterAction(new Logo(32));
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuCaisseResto"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    auto* menu = new QMenu(menuBtn);
    menu->setObjectName(QStringLiteral("menuCaisseRestaurant"));
    menuBtn->setMenu(menu);
    ouvrirMenuAuClic(menuBtn);
    // Adds a menu entry whose value is both the object name and the data of the action. The
    // caption is separate from it, so the wording can change without changing the name used to
    // find the action.
    const auto entree = [this, menu](const QString& texte, const QString& valeur, std::function<void()> f) {
        QAction* a = menu->addAction(texte);
        a->setObjectName(valeur);
        a->setData(valeur);
        connect(a, &QAction::triggered, this, f);
    };
    // Opens a registered screen by name; without a navigator, or when no screen is given for the
    // name, the click does nothing. The menu entries keep their own copy of this lambda, since
    // they fire long after the constructor has returned.
    const auto pousser = [this](const QString& nom) {
        if (auto* n = navigateurDe(this))
            if (QWidget* e = creerEcranDisponible(nom)) n->push(e);
    };
    const bool rapports = p.texte(QStringLiteral("voir_rapport_vente")) == QLatin1String("oui");
    entree(QStringLiteral("Importer les Tables"), QStringLiteral("importer"), [this] {
        // The two exchanges are started one after the other without waiting, so they can overlap.
        // Each counts itself in _chargements and reloads the tables at its end, which keeps the
        // progress bar up until the slower one is done.
        echanger(restaurant::recevoirTables());
        echanger(restaurant::recevoirServeurs());
    });
    entree(QStringLiteral("Version Mobile"), QStringLiteral("Version Mobile"), [pousser] { pousser(QStringLiteral("TablesScreen")); });
    entree(QStringLiteral("Exporter les Tables"), QStringLiteral("envoi"), [this] {
        echanger(restaurant::envoiTables());
        echanger(restaurant::envoiServeurs());
    });
    if (p.texte(QStringLiteral("role")) == QLatin1String("Admin"))
        entree(QStringLiteral("Rapport des Ventes par Serveur"), QStringLiteral("rapport_serveur"), [this] { RapportVentesServeur::show(this); });
    if (rapports) {
        entree(QStringLiteral("Historique Mensuelle des Ventes"), QStringLiteral("Historique des Ventes"), [pousser] { pousser(QStringLiteral("HistoriqueVentes")); });
        entree(QStringLiteral("Rapport des Ventes"), QStringLiteral("Rapport des Ventes"), [this] { SalesReportService::generateSalesReport(this); });
        entree(QStringLiteral("Factures"), QStringLiteral("Factures"), [pousser] { pousser(QStringLiteral("HistoriqueFactureScreen")); });
        entree(QStringLiteral("Liste des commandes en cours"), QStringLiteral("RRRRRRR"), [this] { imprimerCommandesEnCours(); });
    }
    entree(QStringLiteral("Importer les Ventes"), QStringLiteral("Importer les Ventes"),
           [this] { SalesImportExportService::recevoirVentesEtJournaliers(QPointer<QWidget>(this)); });
    entree(QStringLiteral("Exporter les Ventes"), QStringLiteral("Exporter les Ventes"),
           [this] { SalesImportExportService::envoiVentesEtJournaliers(QPointer<QWidget>(this)); });
    ajouterAction(menuBtn);

    QVBoxLayout* c = corps();
    // Removes the first item already in the body so that the panels take its place. takeAt() hands
    // over the item, hence the delete, and gives null on an empty layout, which delete accepts.
    delete c->takeAt(0);
    auto* panneaux = new QHBoxLayout;
    c->addLayout(panneaux, 1);

    // Tables.
    auto* colTables = new QVBoxLayout;
    auto* chercheTable = champResto(this, QStringLiteral("rechercheTable"), QStringLiteral("Rechercher une table"), QStringLiteral("Rechercher une table..."));
    actionChamp(chercheTable, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    colTables->addWidget(chercheTable);
    _tables = new QStandardItemModel(this);
    // The number of columns is passed as a function because it depends on the window's width,
    // which is not settled yet and changes later.
    _vueTables = restaurant::grilleTables(_tables, QStringLiteral("listeTables"), this, [this] { return colonnesTuiles(width()); });
    colTables->addWidget(_vueTables, 1);
    connect(chercheTable, &QLineEdit::textChanged, this, [this](const QString& t) { _filtrer(_vueTables, _tables, t); });
    // The whole table row travels in the tile's carte::Donnees role, so the handlers need no query
    // to know which table was touched.
    connect(_vueTables, &QListView::clicked, this, [this](const QModelIndex& i) { choisirServeurPuisTable(i.data(carte::Donnees).toMap()); });
    connect(_vueTables, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = _vueTables->indexAt(pos);
        if (!i.isValid()) return;
        // A copy, because menu.exec() below runs its own event loop: a reload finishing meanwhile
        // clears the model, and the index would no longer stand for this table.
        const QVariantMap t = i.data(carte::Donnees).toMap();
        QMenu menu(this);
        // The role is read at each opening of this menu, unlike the button in the title bar, which
        // is decided when the screen is built.
        if (prefs().texte(QStringLiteral("role")) == QLatin1String("Admin"))
            menu.addAction(QStringLiteral("Ajouter"), this, [this] { demanderNouvelleTable(); });
        menu.addAction(QStringLiteral("Modifier"), this, [this, t] { demanderRenommer(t); });
        menu.addAction(QStringLiteral("Supprimer"), this, [this, t] { demanderSuppression(t); });
        // For a scrolling view the signal gives the position in the viewport's coordinates, so it
        // is mapped from the viewport and not from the view.
        menu.exec(_vueTables->viewport()->mapToGlobal(pos));
    });

    // Products: a tap on "Ajouter au panier" (or the row's menu, or a double click) adds a unit.
    auto* colProduits = new QVBoxLayout;
    auto* chercheProduit = champResto(this, QStringLiteral("rechercheProduit"), QStringLiteral("Rechercher un produit"), QStringLiteral("Rechercher un produit..."));
    actionChamp(chercheProduit, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    colProduits->addWidget(chercheProduit);
    _produits = new QStandardItemModel(this);
    _vueProduits = carte::vue(_produits, QStringLiteral("listeProduits"), QStringLiteral("Produits"), this);
    // The view emits customContextMenuRequested, used below, under this policy only.
    _vueProduits->setContextMenuPolicy(Qt::CustomContextMenu);
    _vueProduits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    colProduits->addWidget(_vueProduits, 1);
    auto* ajouter = boutonResto(this, QStringLiteral("Ajouter au panier"), QStringLiteral("add_shopping_cart"));
    colProduits->addWidget(ajouter);
    connect(chercheProduit, &QLineEdit::textChanged, this, [this](const QString& t) { _filtrer(_vueProduits, _produits, t); });
    // Shared by the button, the double click and the row's menu. With no current product
    // _produitChoisi() gives an empty map and nothing is added.
    const auto ajouterChoisi = [this] {
        const QVariantMap p = _produitChoisi();
        if (!p.isEmpty()) ajouterProduit(p);
    };
    connect(ajouter, &QPushButton::clicked, this, ajouterChoisi);
    auto* modifier = boutonResto(this, QStringLiteral("Modifier"), QStringLiteral("edit"));
    colProduits->addWidget(modifier);
    connect(modifier, &QPushButton::clicked, this, [this] {
        const QVariantMap p = _produitChoisi();
        if (!p.isEmpty()) modifierProduit(p);
    });
    connect(_vueProduits, &QListView::doubleClicked, this, ajouterChoisi);
    connect(_vueProduits, &QListView::customContextMenuRequested, this, [this, ajouterChoisi](const QPoint& pos) {
        const QModelIndex i = _vueProduits->indexAt(pos);
        if (!i.isValid()) return;
        // Both entries of this menu act on the current product, so the row under the pointer is
        // made current before the menu opens.
        _vueProduits->setCurrentIndex(i);
        QMenu menu(this);
        menu.addAction(QStringLiteral("Ajouter au panier"), this, ajouterChoisi);
        menu.addAction(QStringLiteral("Modifier"), this, [this] { modifierProduit(_produitChoisi()); });
        menu.exec(_vueProduits->viewport()->mapToGlobal(pos));
    });

    // The bill.
    auto* colNote = new QVBoxLayout;
    _entete = new QLabel(this);
    _entete->setObjectName(QStringLiteral("enteteTable"));
    _entete->setAlignment(Qt::AlignHCenter);
    colNote->addWidget(_entete);
    // The take-away box and the ticket buttons exist in this sector only, which is why imprimer()
    // tests the _emporter pointer before reading it.
    if (p.texte(QStringLiteral("secteur")) == QLatin1String("RESTAURANT")) {
        auto* rang = new RangeeRepliable(4, this);
        _emporter = new QCheckBox(QStringLiteral("Emporter"), this);
        _emporter->setObjectName(QStringLiteral("emporter"));
        rang->ajouter(_emporter);
        const QList<QPair<QString, restaurant::Ticket>> tickets{{QStringLiteral("Cuisine"), restaurant::Ticket::Cuisine},
                                                                 {QStringLiteral("Boisson"), restaurant::Ticket::Boisson},
                                                                 {QStringLiteral("Divers"), restaurant::Ticket::Divers}};
        for (const auto& [texte, genre] : tickets) {
            auto* b = boutonResto(this, texte);
            // A plain copy for the lambda, which runs long after this local list is gone.
            const restaurant::Ticket g = genre;
            connect(b, &QPushButton::clicked, this, [this, g] { imprimer(g); });
            rang->ajouter(b);
        }
        auto* client = boutonResto(this, QStringLiteral("Client"));
        connect(client, &QPushButton::clicked, this, [this] { imprimerAddition(); });
        rang->ajouter(client);
        colNote->addWidget(rang);
    }
    _panier = new QTableWidget(0, 4, this);
    _panier->setObjectName(QStringLiteral("panierTable"));
    _panier->setAccessibleName(QStringLiteral("Articles de la table"));
    _panier->setHorizontalHeaderLabels({QStringLiteral("Article"), QStringLiteral("Qté"), QStringLiteral("P.U"), QStringLiteral("Total")});
    // The article takes what the figures leave, so that a narrow panel still shows every column.
    _panier->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The call above sets every column, so the exception for column 0 has to come after it.
    _panier->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _panier->verticalHeader()->hide();
    _panier->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _panier->setAlternatingRowColors(true);
    colNote->addWidget(_panier, 1);
    // The totals table: bold labels on the left two thirds, amounts on the right third; its rows
    // are laid again with each change of the bill.
    auto* grille = new QWidget(this);
    grille->setObjectName(QStringLiteral("totaux"));
    _totaux = new QGridLayout(grille);
    _totaux->setContentsMargins(0, 0, 0, 0);
    _totaux->setVerticalSpacing(0);
    _totaux->setHorizontalSpacing(0);
    _totaux->setColumnStretch(0, 2);
    _totaux->setColumnStretch(1, 1);
    colNote->addWidget(grille);
    // This label lives as long as the screen: _afficherPanier() moves it into the last row of the
    // totals at each redraw, while the labels around it are replaced.
    _ttcLabel = new QLabel(this);
    _ttcLabel->setObjectName(QStringLiteral("totalTtc"));
    auto* form = new QFormLayout;
    _recu = champResto(this, QStringLiteral("montantRecu"), QStringLiteral("Montant reçu"));
    // With a dollar rate, "USD" reads the amount as dollars, completed by francs.
    auto* rangRecu = new QHBoxLayout;
    rangRecu->addWidget(_recu, 1);
    _usd = new QCheckBox(QStringLiteral("USD"), this);
    _usd->setObjectName(QStringLiteral("usd"));
    _usd->setAccessibleName(QStringLiteral("Montant reçu en dollars"));
    // Hidden until _demarrer() has read the rate: without one, dollars cannot be converted.
    _usd->hide();
    rangRecu->addWidget(_usd);
    form->addRow(QStringLiteral("Montant reçu"), rangRecu);
    _recuFc = champResto(this, QStringLiteral("montantRecuFc"), QStringLiteral("Montant reçu FC"));
    _libelleRecuFc = new QLabel(QStringLiteral("Montant reçu FC"), this);
    _libelleRecuFc->setBuddy(_recuFc);
    form->addRow(_libelleRecuFc, _recuFc);
    _recuFc->hide();
    _libelleRecuFc->hide();
    // Ticking the box changes what the number in the first field stands for, so the change is
    // computed again although no text was edited.
    connect(_usd, &QCheckBox::toggled, this, [this](bool oui) {
        _recuFc->setVisible(oui);
        _libelleRecuFc->setVisible(oui);
        _afficherPanier();
    });
    connect(_recuFc, &QLineEdit::textChanged, this, [this] { _afficherPanier(); });
    _client = champResto(this, QStringLiteral("nomClient"), QStringLiteral("Nom du client"));
    _telephone = champResto(this, QStringLiteral("telephone"), QStringLiteral("Téléphone"));
    auto* rangClient = new QHBoxLayout;
    rangClient->addWidget(_client, 3);
    rangClient->addWidget(_telephone, 2);
    form->addRow(QStringLiteral("Nom du client"), rangClient);
    // Known customers who owe nothing, suggested while the name is typed.
    _suggestions = new QListWidget(this);
    _suggestions->setObjectName(QStringLiteral("suggestionsClients"));
    _suggestions->setAccessibleName(QStringLiteral("Clients suggérés"));
    _suggestions->setMaximumHeight(110);
    _suggestions->hide();
    form->addRow(_suggestions);
    _fidelite = new QLabel(this);
    _fidelite->setObjectName(QStringLiteral("pointsFidelite"));
    _fidelite->setStyleSheet(QStringLiteral("color:#6A1B9A;font-weight:bold;"));
    _fidelite->setWordWrap(true);
    _fidelite->hide();
    form->addRow(_fidelite);
    // A single shot that _planifierSolde() starts again at each edit of the name: the loyalty
    // balance is asked once typing has paused for 600 ms, not at each letter.
    _minuterieSolde = new QTimer(this);
    _minuterieSolde->setSingleShot(true);
    _minuterieSolde->setInterval(600);
    connect(_minuterieSolde, &QTimer::timeout, this, [this] { _calculerSolde(_client->text().trimmed()); });
    connect(_client, &QLineEdit::textChanged, this, [this](const QString& t) {
        _chercherClients(t);
        _planifierSolde(t);
        _afficherFidelite();
    });
    connect(_suggestions, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        // Copied out of the item first, since clear() below deletes it.
        const QVariantMap c = it->data(Qt::UserRole).toMap();
        {
            // Without the blocker, setText() would emit textChanged and start another search for
            // the customer just picked.
            const QSignalBlocker b(_client);
            _client->setText(texteOuVide(c.value(QStringLiteral("client"))));
        }
        _telephone->setText(texteOuVide(c.value(QStringLiteral("tel"))));
        _suggestions->clear();
        _suggestions->hide();
    });
    _mode = new QComboBox(this);
    _mode->setObjectName(QStringLiteral("modePaiement"));
    _mode->setAccessibleName(QStringLiteral("Mode de paiement"));
    // The text shown is what validerVente() hands to the checkout as the mode of payment, so
    // renaming an entry changes the recorded value too.
    _mode->addItems({QStringLiteral("Cash"), QStringLiteral("Carte bancaire"), QStringLiteral("MPESA"), QStringLiteral("Orange Money"),
                     QStringLiteral("Airtel Money"), QStringLiteral("AfriMoney"), QStringLiteral("Autre")});
    form->addRow(QStringLiteral("Mode de paiement"), _mode);
    colNote->addLayout(form);
    _rendu = new QLabel(this);
    _rendu->setObjectName(QStringLiteral("rendu"));
    colNote->addWidget(_rendu);
    connect(_recu, &QLineEdit::textChanged, this, [this] { _afficherPanier(); });
    auto* valider = boutonResto(this, QStringLiteral("Valider la Vente"), QStringLiteral("check_circle"));
    valider->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;padding:8px;border-radius:6px;}"));
    connect(valider, &QPushButton::clicked, this, [this] { validerVente(); });
    colNote->addWidget(valider);
    // The footer: the keyboard's three shortcuts, then the maker's credit.
    auto* puces = new RangeeRepliable(4, this);
    puces->setObjectName(QStringLiteral("raccourcis"));
    // Each entry gives the keys as shown, the caption of the chip and the field that receives the
    // focus.
    const QList<std::tuple<QString, QString, QWidget*>> raccourcis{{QStringLiteral("Ctrl+A"), QStringLiteral("Table"), chercheTable},
                                                                   {QStringLiteral("Ctrl+Z"), QStringLiteral("Produit"), chercheProduit},
                                                                   {QStringLiteral("Ctrl+Espace"), QStringLiteral("Montant reçu"), _recu}};
    for (const auto& [touches, libelle, cible] : raccourcis) {
        auto* puce = new QLabel(QStringLiteral("<b>") + touches + QStringLiteral("</b>&nbsp;") + libelle, this);
        puce->setStyleSheet(QStringLiteral("font-size:9pt;color:#616161;background:#ECEFF1;border:1px solid #CFD8DC;border-radius:6px;padding:2px 6px;"));
        puces->ajouter(puce);
        // The chip shows the French name of the space bar, while the key sequence is built from
        // the name Qt knows, "Space".
        auto* raccourci = new QShortcut(QKeySequence(touches == QLatin1String("Ctrl+Espace") ? QStringLiteral("Ctrl+Space") : touches), this);
        // The keys act while the focus is inside this screen, so other screens of the same window
        // keep them for their own use.
        raccourci->setContext(Qt::WidgetWithChildrenShortcut);
        QWidget* champ = cible;
        connect(raccourci, &QShortcut::activated, champ, [champ] { champ->setFocus(Qt::ShortcutFocusReason); });
    }
    colNote->addWidget(puces);
    auto* credit = new QLabel(QStringLiteral("ZOLT par Norvanta © ") + QString::number(Horloge::maintenant().date().year()), this);
    credit->setAlignment(Qt::AlignHCenter);
    credit->setStyleSheet(QStringLiteral("font-size:8.5pt;color:#9E9E9E;"));
    colNote->addWidget(credit);

    panneaux->addLayout(colTables, 3);
    panneaux->addLayout(colProduits, 2);
    panneaux->addLayout(colNote, 3);
    // Kept so that resizeEvent() can change the proportions of the three panels.
    _panneaux = panneaux;
    // Put in no layout on purpose: the bar floats over the body and _majAttente() places it.
    _attente = new QProgressBar(this);
    _attente->setObjectName(QStringLiteral("attenteCaisse"));
    _attente->setAccessibleName(QStringLiteral("Chargement"));
    // Equal bounds turn the bar into a busy indicator without a percentage, as the length of a
    // wait is not known.
    _attente->setRange(0, 0);
    _attente->setTextVisible(false);
    _attente->hide();
    // The zero delay lets the constructor finish: _demarrer() runs from the event loop, and not at
    // all if the screen is destroyed before.
    QTimer::singleShot(0, this, [this] { _demarrer(); });
}

// A counter and not a flag, because exchanges overlap: two of them take it through 1, 2, 1, 0 and
// the bar goes away at 0. Whoever adds 1 has to give it back on each way out that leaves the
// screen alive, or the bar stays.
void RestaurantManagementScreen::_occuper(int n)
{
    _chargements += n;
    _majAttente();
}

void RestaurantManagementScreen::_majAttente()
{
    // While a line is recorded or the server is asked, a progress bar stands over the body.
    _attente->setVisible(_chargements > 0 || _occupe);
    // isVisible() is also false while the screen itself is not shown; the bar is then placed by
    // the next resizeEvent(). On a body of 1000 by 600 it lands at x = (1000 - 240) / 2 = 380 and
    // y = (600 - 8) / 2 = 296.
    if (_attente->isVisible()) {
        _attente->setGeometry((width() - 240) / 2, (height() - 8) / 2, 240, 8);
        _attente->raise();
    }
}

void RestaurantManagementScreen::resizeEvent(QResizeEvent* e)
{
    EcranModule::resizeEvent(e);
    // The bar belongs to no layout, so it has to be centred again by hand.
    _majAttente();
    // 3 : 2 : 3 on a wide window, 2 : 1 : 2 otherwise.
    const bool large = width() > 1200;
    _panneaux->setStretch(0, large ? 3 : 2);
    _panneaux->setStretch(1, large ? 2 : 1);
    _panneaux->setStretch(2, large ? 3 : 2);
    // The cards have one shape on each side of 1200 px, so they are rebuilt when that limit is
    // crossed and not at each resize: from 1300 to 1250 the method stops here, from 1250 to 1100
    // it goes on.
    if (_produitsEtroits == !large) return;
    _produitsEtroits = !large;
    Lignes produits;
    // The products are read back from the cards before _remplirProduits() clears the model, which
    // saves a query and also suits a list that came from the server.
    for (int i = 0; i < _produits->rowCount(); ++i) produits << _produits->item(i)->data(carte::Donnees).toMap();
    _remplirProduits(produits);
    // Rebuilt rows come back visible, so the search still typed in the field is applied again.
    if (auto* recherche = findChild<QLineEdit*>(QStringLiteral("rechercheProduit"))) _filtrer(_vueProduits, _produits, recherche->text());
}

// First load of the screen. The order counts: the database is opened first, then the currency and
// the rate are set, because the totals drawn at the end depend on both.
QCoro::Task<> RestaurantManagementScreen::_demarrer()
{
    QPointer<RestaurantManagementScreen> moi(this);
    // The screen can be closed during this wait, hence the test that follows; the synchronous
    // queries further down rely on the database being open.
    co_await bdd().database();
    if (!moi) co_return;
    const auto& p = prefs();
    // Lines and products without a currency get the user's before any total is made.
    Panier::reparerDevises(p);
    _devise = p.texte(QStringLiteral("devise"));
    // Both an empty preference and the word "non" mean that no currency was chosen, and francs are
    // taken.
    if (_devise.isEmpty() || _devise == QLatin1String("non")) _devise = QStringLiteral("FC");
    _taux = restaurant::tauxDocuments();
    _usd->setVisible(_taux > 0);
    // The table selected last is taken up again from the preferences, where choisirTable() wrote
    // it.
    _tableid = p.texte(QStringLiteral("iutable"));
    _nomTable = p.texte(QStringLiteral("nomtab"));
    _serveur = p.texte(QStringLiteral("serveur"));
    if (restaurant::estEnLigne()) {
        // Online too, the products are first looked for in the local database; the server reload
        // that follows brings the tables and the bill.
        _chargerProduits();
        co_await _actualiserEnLigne(true);
        if (!moi) co_return;
    } else {
        recharger();
    }
    // Set last in both modes, once the first load has gone through.
    _pret = true;
}

// The full reload: lines left empty on the table are purged and, in local mode, the products are
// read again. _actualiser() is the lighter one used after a change to the bill. Online, the work
// is started here and goes on after the method has returned.
void RestaurantManagementScreen::recharger()
{
    if (restaurant::estEnLigne()) {
        _actualiserEnLigne(true);
        return;
    }
    _chargerTables();
    _chargerProduits();
    // Purged before the bill is drawn, so that empty lines do not appear on it.
    if (!_tableid.isEmpty()) restaurant::purgerLignesVides(_tableid);
    _afficherPanier();
}

void RestaurantManagementScreen::_actualiser()
{
    if (restaurant::estEnLigne()) {
        _actualiserEnLigne(false);
        return;
    }
    // Comes before _calculerPoints(), which reads the _ttc computed here.
    _afficherPanier();
    _chargerTables();
    _calculerPoints();
}

// Asks for everything about the till in turn: purge if wanted, tables, their open totals, the
// selected table's lines, then the figures per product. It is mostly started without being
// awaited, so it catches refusals itself.
QCoro::Task<> RestaurantManagementScreen::_actualiserEnLigne(bool purger)
{
    // Only the latest reload shows its result: an older one answering late changes nothing.
    QPointer<RestaurantManagementScreen> moi(this);
    // Reload 4 is waiting, the user picks another table and reload 5 starts: when 4 gets its
    // answers, 4 differs from _generation and its lines are dropped.
    const int generation = ++_generation;
    // A copy, so that all the requests of one reload concern the same table even if the selection
    // changes during a wait.
    const QString tableid = _tableid;
    _occuper(1);
    try {
        if (purger) co_await restaurant::en_ligne::purger(tableid);
        if (!moi) co_return;
        const Lignes tables = co_await restaurant::en_ligne::tables();
        if (!moi) co_return;
        QStringList cles;
        for (const auto& t : tables) cles << texteOuVide(t.value(QStringLiteral("iu")));
        const QMap<QString, double> ouverts = co_await restaurant::en_ligne::totauxParTable(cles);
        if (!moi) co_return;
        const Lignes lignes = co_await restaurant::en_ligne::lignes(tableid);
        if (!moi) co_return;
        // Nothing is drawn until the tables, the totals and the lines have all arrived, so the
        // grid and the bill change together and a failure halfway leaves both as they were.
        if (generation == _generation) {
            _remplirTables(tables, ouverts);
            _lignes = lignes;
            _afficherPanier();
            // After _afficherPanier(), which has just brought _ttc up to date.
            _calculerPoints();
        }
        // The cards' figures per product, as the server counts the table's cart; without an
        // answer the figures shown stay.
        const auto chiffres = co_await restaurant::en_ligne::chiffresTable(tableid);
        if (!moi) co_return;
        // Tested again, since another wait has passed since the lines were drawn and a newer
        // reload may have started.
        if (chiffres && generation == _generation) _appliquerChiffres(*chiffres);
    } catch (const restaurant::RefusResto& r) {
        // The refusal of an outdated reload stays silent; the newer one reports for itself.
        if (moi && generation == _generation) BarreMessage::afficher(this, r.texte(), BarreMessage::rouge(), 4000);
    }
    // Reached after success, after a refusal and by an outdated reload alike, so the count stays
    // balanced. The early returns above happen when the screen is gone and there is no counter
    // left to correct.
    if (moi) _occuper(-1);
}

void RestaurantManagementScreen::_chargerTables()
{
    // Online, tables and bill come from the same chain of requests, so asking for the tables
    // refreshes the bill as well.
    if (restaurant::estEnLigne()) {
        _actualiserEnLigne(false);
        return;
    }
    const auto& p = prefs();
    // COALESCE keeps the rows whose status is null: in SQL, NULL <> '1' is not true and the row
    // would be left out.
    const Lignes tables = bdd().rawQuery(QStringLiteral("SELECT * FROM tbl WHERE idm = ? AND id_suc = ? AND COALESCE(status, '0') <> '1' ORDER BY nom_tbl"),
                                         {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))});
    _remplirTables(tables, restaurant::totauxOuverts(_devise));
}

void RestaurantManagementScreen::_remplirTables(const Lignes& tables, const QMap<QString, double>& ouverts)
{
    _tables->clear();
    // Kept beside the tiles because _tableModifiable() needs the open total of a table later.
    _ouverts = ouverts;
    // The tiles take their shade from the palette in use when they are built: a window colour with
    // a lightness under 128 counts as dark.
    const bool sombre = palette().color(QPalette::Window).lightness() < 128;
    // A table missing from the totals gets 0 from value(), that is, no open bill.
    for (const auto& t : tables) _tables->appendRow(restaurant::tuileTable(t, ouverts.value(texteOuVide(t.value(QStringLiteral("iu")))), sombre, carte::Donnees));
    restaurant::ajusterTuiles(_vueTables, _tables, colonnesTuiles(width()));
}

void RestaurantManagementScreen::_chargerProduits()
{
    const auto& p = prefs();
    // Consumables are left out of the list, while a product with no nature recorded stays in,
    // thanks to COALESCE.
    const Lignes produits = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE idm = ? AND id_suc = ? AND COALESCE(status, '0') <> '1' "
                                                          "AND COALESCE(nature, '') <> 'Consommable' ORDER BY produit"),
                                           {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))});
    // Online, an empty mirror asks the server for the whole list.
    if (produits.isEmpty() && restaurant::estEnLigne()) _chargerProduitsServeur();
    // With an empty mirror this clears the panel, and the request started above fills it when the
    // answer comes.
    _remplirProduits(produits);
}

QCoro::Task<> RestaurantManagementScreen::_chargerProduitsServeur()
{
    QPointer<RestaurantManagementScreen> moi(this);
    const auto r = co_await restaurant::apiResto(champsDe("action", "get_produits"));
    if (!moi) co_return;
    // A success without a list counts as a failure and gets a message, while a success with an
    // empty list is accepted and simply shows no product.
    if (r && r->value(QStringLiteral("status")).toString() == QLatin1String("success") && r->value(QStringLiteral("data")).isArray()) {
        Lignes l;
        for (const auto& v : r->value(QStringLiteral("data")).toArray()) l << v.toObject().toVariantMap();
        // The products go straight to the cards; this method does not write them to the local
        // database.
        _remplirProduits(l);
        co_return;
    }
    BarreMessage::afficher(this, messageProduits(r), BarreMessage::rouge(), 4000);
}

void RestaurantManagementScreen::_remplirProduits(const Lignes& produits)
{
    _produits->clear();
    _rangsProduits.clear();
    for (const auto& pr : produits) {
        // The row count before the card is appended is the row the card will take: 0 for the first
        // product, 1 for the next. This index has to be rebuilt together with the model, as
        // _appliquerChiffres() trusts it to find a card.
        _rangsProduits.insert(Panier::identifiant(pr.value(QStringLiteral("id"))), _produits->rowCount());
        _produits->appendRow(_carteProduit(pr));
    }
}

// Builds a new card from the product row and the figures in _surNote, so _surNote has to be up to
// date before the call. The row itself is stored in the card, from where the other methods read it
// back.
QStandardItem* RestaurantManagementScreen::_carteProduit(const QVariantMap& pr) const
{
    carte::Contenu c;
    const QString nom = texteOuVide(pr.value(QStringLiteral("produit")));
    c.titre = nom.isEmpty() ? QStringLiteral("Sans nom") : nom;
    // What the selected table's bill holds of it; a product on the bill has an amber disc.
    const ChiffresProduit surNote = _surNote.value(Panier::identifiant(pr.value(QStringLiteral("id"))));
    c.lignes << QStringLiteral("Quantité : ") + QString::number(surNote.totalCount, 'f', 2)
             << QStringLiteral("Total: ") + QString::number(surNote.totalMontant, 'f', 2);
    // On a narrow window the price and the stock join the lines under the title instead of
    // standing on the right.
    QStringList& chiffres = _produitsEtroits ? c.lignes : c.droite;
    chiffres << QStringLiteral("Prix: ") + (valeurVide(pr.value(QStringLiteral("pv"))) ? QStringLiteral("0") : texteValeur(pr.value(QStringLiteral("pv"))));
    // A service has no stock, so the line is left out rather than shown as 0.
    if (texteOuVide(pr.value(QStringLiteral("nature"))) != QLatin1String("Service"))
        chiffres << QStringLiteral("En stock : ") + (valeurVide(pr.value(QStringLiteral("qte"))) ? QStringLiteral("0") : texteValeur(pr.value(QStringLiteral("qte"))));
    c.icone = QStringLiteral("restaurant");
    c.couleurIcone = surNote.totalCount > 0 ? QColor(0xF9, 0xA8, 0x25) : QColor(0x2E, 0x7D, 0x32);
    return carte::item(c, pr);
}

void RestaurantManagementScreen::_majCartesProduits()
{
    // Online, the server counts the bill's figures per product (after each reload).
    if (restaurant::estEnLigne()) return;
    // Per product of the bill: the sum of its quantities and of its amounts with tax.
    QHash<qint64, ChiffresProduit> surNote;
    for (const QVariantMap& l : _lignes) {
        // The first access to a product creates its entry, and further lines of the same product
        // add to it: 2 units for 20 with 3.20 of tax and 1 unit for 10 with 1.60 give a count of 3
        // and an amount of 34.80. The discount is summed apart and not taken off that amount.
        ChiffresProduit& c = surNote[Panier::identifiant(l.value(QStringLiteral("id_produit")))];
        c.totalCount += Panier::nombre(l.value(QStringLiteral("qte")));
        c.totalMontant += Panier::nombre(l.value(QStringLiteral("tot_pv"))) + Panier::nombre(l.value(QStringLiteral("tva")));
        c.remise += Panier::nombre(l.value(QStringLiteral("remise")));
    }
    _appliquerChiffres(surNote);
}

void RestaurantManagementScreen::_appliquerChiffres(const QHash<qint64, ChiffresProduit>& surNote)
{
    // Only the cards whose figures changed are drawn again: a tap changes one.
    QSet<qint64> changes;
    // Two passes are needed: this one finds products that are new on the bill or whose figures
    // moved, the next one finds products that left it and whose card must return to 0.
    for (auto it = surNote.cbegin(); it != surNote.cend(); ++it)
        if (!(_surNote.value(it.key()) == it.value())) changes << it.key();
    for (auto it = _surNote.cbegin(); it != _surNote.cend(); ++it)
        if (!surNote.contains(it.key())) changes << it.key();
    // Replaced before the cards are drawn, because _carteProduit() reads the figures from this
    // member.
    _surNote = surNote;
    for (const qint64 id : changes) {
        const int rang = _rangsProduits.value(id, -1);
        // A product can be on the bill without having a card in the list; it is passed over.
        if (rang < 0) continue;
        // The product row is taken from the old card before setItem() puts the new one in its
        // place and deletes the old.
        _produits->setItem(rang, _carteProduit(_produits->item(rang)->data(carte::Donnees).toMap()));
    }
}

// Serves both panels; the view passed in decides which fields are searched. Rows are hidden and
// not removed, so the row numbers kept in _rangsProduits stay right. An empty text shows every
// row.
void RestaurantManagementScreen::_filtrer(QListView* vue, QStandardItemModel* modele, const QString& texte)
{
    // Both sides are put in lower case and compared by content: "ca" finds "Coca" as well as
    // "Café".
    const QString t = texte.toLower();
    for (int i = 0; i < modele->rowCount(); ++i) {
        const QVariantMap l = modele->item(i)->data(carte::Donnees).toMap();
        const QString nom = texteOuVide(l.value(vue == _vueTables ? QStringLiteral("nom_tbl") : QStringLiteral("produit"))).toLower();
        // A table is found by its waiter too, a product by its barcode.
        const QString code = texteOuVide(l.value(vue == _vueTables ? QStringLiteral("serveur") : QStringLiteral("barcode"))).toLower();
        vue->setRowHidden(i, !t.isEmpty() && !nom.contains(t) && !code.contains(t));
    }
}

QVariantMap RestaurantManagementScreen::_produitChoisi() const
{
    // Goes by the current item of the view. An empty map means that nothing is chosen, and the
    // callers test for it.
    const QModelIndex i = _vueProduits->currentIndex();
    return i.isValid() ? i.data(carte::Donnees).toMap() : QVariantMap();
}

void RestaurantManagementScreen::demanderNouvelleTable()
{
    // "Ajouter" starts the addition with the name as typed and closes the dialog at once; a tap
    // outside closes it. The field opens with the last name typed in either table dialog.
    QPointer<RestaurantManagementScreen> moi(this);
    const auto d = restaurant::dialogueNom(this, QStringLiteral("dialogueTable"), QStringLiteral("Ajouter une table"), _nomSaisi, QStringLiteral("Nom de la table"),
                                           QStringLiteral("nomTable"), QStringLiteral("Ajouter"), QStringLiteral("Ajouter"), false, [moi](const QString& nom) {
                                               if (moi) moi->_ajouterTable(nom);
                                           });
    connect(d.champ, &QLineEdit::textChanged, this, [this](const QString& t) { _nomSaisi = t; });
}

bool RestaurantManagementScreen::_tableModifiable(const QVariantMap& table)
{
    // Only an administrator changes a table, and only one without an open bill.
    if (_ouverts.value(texteOuVide(table.value(QStringLiteral("iu")))) == 0 && prefs().texte(QStringLiteral("role")) == QLatin1String("Admin")) return true;
    BarreMessage::afficher(this, QStringLiteral("Vous ne pouvez pas supprimer cette table."), BarreMessage::orange(), 4000);
    return false;
}

void RestaurantManagementScreen::demanderRenommer(QVariantMap table)
{
    if (!_tableModifiable(table)) return;
    // The current name replaces what was last typed, so the dialog opens on the name to be
    // corrected.
    _nomSaisi = texteOuVide(table.value(QStringLiteral("nom_tbl")));
    QPointer<RestaurantManagementScreen> moi(this);
    const auto d = restaurant::dialogueNom(this, QStringLiteral("dialogueTable"), QStringLiteral("Modifier la table"), _nomSaisi, QStringLiteral("Nom de la table"),
                                           QStringLiteral("nomTable"), QStringLiteral("Modifier"), QStringLiteral("Modifier"), true,
                                           [moi, table](const QString& nom) {
                                               if (moi) moi->_renommerTable(table, nom);
                                           });
    connect(d.champ, &QLineEdit::textChanged, this, [this](const QString& t) { _nomSaisi = t; });
}

void RestaurantManagementScreen::demanderSuppression(QVariantMap table)
{
    if (!_tableModifiable(table)) return;
    QPointer<RestaurantManagementScreen> moi(this);
    restaurant::dialogueSuppressionTable(this, QStringLiteral("Voulez-vous vraiment supprimer cette table ?"), [moi, table] {
        if (moi) moi->supprimerTable(table);
    });
}

// The name is taken by value: a coroutine goes on after its caller has returned, and a reference
// could then point to a string that is gone.
QCoro::Task<> RestaurantManagementScreen::_ajouterTable(QString nom)
{
    QPointer<RestaurantManagementScreen> moi(this);
    try {
        if (restaurant::estEnLigne()) co_await restaurant::en_ligne::ajouterTable(nom);
        else restaurant::ajouterTable(nom);
    } catch (const restaurant::RefusResto& r) {
        if (moi) BarreMessage::afficher(this, r.texte(), BarreMessage::orange(), 4000);
    }
    // Also reached after a refusal, unlike renaming and deletion, which stop there: the tables are
    // read again in both cases.
    if (moi) _chargerTables();
}

QCoro::Task<> RestaurantManagementScreen::_renommerTable(QVariantMap table, QString nom)
{
    QPointer<RestaurantManagementScreen> moi(this);
    try {
        // The change is addressed by the row's id; iu, compared further down, is the key by which
        // the screen and the bill lines know the table.
        if (restaurant::estEnLigne()) co_await restaurant::en_ligne::renommerTable(texteOuVide(table.value(QStringLiteral("id"))), nom);
        else restaurant::renommerTable(table.value(QStringLiteral("id")), nom);
    } catch (const restaurant::RefusResto& r) {
        if (moi) BarreMessage::afficher(this, r.texte(), BarreMessage::orange(), 4000);
        co_return;
    }
    if (!moi) co_return;
    // When the renamed table is the selected one, the heading and the stored name follow, or the
    // old name would come back with the next tickets and the next start.
    if (texteOuVide(table.value(QStringLiteral("iu"))) == _tableid) {
        _nomTable = nom;
        prefs().setString(QStringLiteral("nomtab"), _nomTable);
        _afficherPanier();
    }
    _chargerTables();
}

QCoro::Task<> RestaurantManagementScreen::supprimerTable(QVariantMap table)
{
    QPointer<RestaurantManagementScreen> moi(this);
    try {
        if (restaurant::estEnLigne()) co_await restaurant::en_ligne::supprimerTable(texteOuVide(table.value(QStringLiteral("id"))));
        else restaurant::supprimerTable(table.value(QStringLiteral("id")));
    } catch (const restaurant::RefusResto& r) {
        if (moi) BarreMessage::afficher(this, r.texte(), BarreMessage::orange(), 4000);
        co_return;
    }
    if (!moi) co_return;
    // Deleting the selected table also ends the selection. The three preferences are emptied
    // together with the members, so that the next start does not take up a table that no longer
    // exists.
    if (texteOuVide(table.value(QStringLiteral("iu"))) == _tableid) {
        _tableid.clear();
        _nomTable.clear();
        _serveur.clear();
        prefs().setStrings({{QStringLiteral("iutable"), QString()}, {QStringLiteral("nomtab"), QString()}, {QStringLiteral("serveur"), QString()}});
        _afficherPanier();
    }
    _chargerTables();
}

// Makes sure a table has a waiter before opening it. The map is a copy of the tile's data,
// completed here with the name picked and put back into the tile.
QCoro::Task<> RestaurantManagementScreen::choisirServeurPuisTable(QVariantMap table)
{
    QPointer<RestaurantManagementScreen> moi(this);
    // Read once, so that the list of waiters and the assignment go the same way even if the
    // preference changes during a wait.
    const bool enLigne = restaurant::estEnLigne();
    const QString actuel = texteOuVide(table.value(QStringLiteral("serveur")));
    // An empty field and the word "no" both stand for a table without a waiter. Otherwise the
    // table opens at once, without any question.
    if (actuel.isEmpty() || actuel == QLatin1String("no")) {
        QStringList noms;
        // The cache is shared with the running request, so it stays alive even if the screen is
        // closed before the answer.
        if (enLigne) noms = co_await restaurant::en_ligne::serveurs(_cacheServeurs);
        else noms = restaurant::serveurs();
        if (!moi) co_return;
        // Stays empty when there is no waiter to offer or none is picked; the table is then opened
        // without one.
        std::optional<QString> nom;
        if (!noms.isEmpty())
            nom = co_await restaurant::feuilleServeurs(this, noms, QStringLiteral("Sélectionner un serveur"), QStringLiteral("Rechercher un serveur"));
        if (!moi) co_return;
        if (nom) {
            table.insert(QStringLiteral("serveur"), *nom);
            try {
                if (enLigne) co_await restaurant::en_ligne::donnerServeur(texteOuVide(table.value(QStringLiteral("id"))), *nom);
                else restaurant::donnerServeur(table.value(QStringLiteral("id")), *nom);
            } catch (const restaurant::RefusResto& r) {
                if (moi) BarreMessage::afficher(this, r.texte(), BarreMessage::rouge(), 4000);
            }
            if (!moi) co_return;
            // choisirTable() reads the waiter from the tile, and online the grid is reloaded only
            // after that call, so the tile is updated here first.
            for (int k = 0; k < _tables->rowCount(); ++k)
                if (texteOuVide(_tables->item(k)->data(carte::Donnees).toMap().value(QStringLiteral("iu"))) == texteOuVide(table.value(QStringLiteral("iu"))))
                    _tables->item(k)->setData(table, carte::Donnees);
            if (!enLigne) _chargerTables();
        }
    }
    choisirTable(texteOuVide(table.value(QStringLiteral("iu"))));
}

// Finds the table among the tiles on hand and takes its name and waiter from there. A key that no
// tile carries changes nothing: the previous selection stays.
void RestaurantManagementScreen::choisirTable(const QString& iu)
{
    for (int i = 0; i < _tables->rowCount(); ++i) {
        const QVariantMap t = _tables->item(i)->data(carte::Donnees).toMap();
        if (texteOuVide(t.value(QStringLiteral("iu"))) != iu) continue;
        _tableid = iu;
        _nomTable = texteOuVide(t.value(QStringLiteral("nom_tbl")));
        _serveur = texteOuVide(t.value(QStringLiteral("serveur")));
        // The three values describe one selection and are written together; _demarrer() reads them
        // back.
        prefs().setStrings({{QStringLiteral("iutable"), _tableid}, {QStringLiteral("nomtab"), _nomTable}, {QStringLiteral("serveur"), _serveur}});
        if (restaurant::estEnLigne()) {
            // The lines of the previous table are dropped at once, or they would stand under the
            // new table's name until the server has answered.
            _lignes.clear();
            _afficherPanier();
            _actualiserEnLigne(true);
            return;
        }
        // Purge, draw, then points: the bill has to be read without its empty lines, and the
        // points depend on the total that the drawing computes.
        restaurant::purgerLignesVides(_tableid);
        _afficherPanier();
        _calculerPoints();
        return;
    }
}

// Draws all that depends on the bill: heading, lines, totals, change, loyalty and product cards.
// It runs at each keystroke in the amount fields as well, so it has to stay free of server
// requests.
void RestaurantManagementScreen::_afficherPanier()
{
    QString entete = _nomTable.isEmpty() ? QStringLiteral("Aucune table") : _nomTable;
    if (!_serveur.isEmpty() && _serveur != QLatin1String("no")) entete += QStringLiteral(" • ") + _serveur;
    _entete->setText(entete);
    // Local lines are read again from the database at each call. Online, _lignes holds what the
    // last reload brought, and this method works on that.
    if (!restaurant::estEnLigne()) _lignes = _tableid.isEmpty() ? Lignes() : Panier::lignes(restaurant::contexteTable(_tableid, _serveur));
    const Lignes& lignes = _lignes;
    _panier->setRowCount(int(lignes.size()));
    for (int i = 0; i < lignes.size(); ++i) {
        const QVariantMap& l = lignes.at(i);
        // The order of these four texts has to match the column headers. The total is the amount
        // before tax, which is added in the totals below.
        const QStringList cellules{texteOuVide(l.value(QStringLiteral("produit"))), deuxDecimales(l.value(QStringLiteral("qte"))),
                                   deuxDecimales(l.value(QStringLiteral("pv"))) + QLatin1Char(' '), deuxDecimales(l.value(QStringLiteral("tot_pv"))) + QLatin1Char(' ')};
        // setItem() takes ownership of the new cell and deletes the one that was there.
        for (int j = 0; j < cellules.size(); ++j) _panier->setItem(i, j, new QTableWidgetItem(cellules.at(j)));
    }
    const restaurant::TotauxTable t = restaurant::totauxDe(lignes, _devise, _taux);
    // Kept in a member because the loyalty points and the credit test of validerVente() use it
    // later.
    _ttc = t.ttc;
    const auto fmt = [](double v) { return nombres::montantDeuxDecimales(v); };
    // Each currency's own TTC, in the order the lines first name it, shown only beside another.
    QStringList devises;
    QMap<QString, double> ttcDevise;
    for (const QVariantMap& l : lignes) {
        const QString d = deviseLigne(l, _devise);
        if (!devises.contains(d)) devises << d;
        // For each line: amount, plus tax, minus discount. 100 with 16 of tax and 10 of discount
        // adds 106 to its currency.
        ttcDevise[d] += Panier::nombre(l.value(QStringLiteral("tot_pv"))) + Panier::nombre(l.value(QStringLiteral("tva"))) -
                        Panier::nombre(l.value(QStringLiteral("remise")));
    }
    QList<std::tuple<QString, QString, QString>> rangs{{QStringLiteral("Total HT"), fmt(t.ht), QStringLiteral("totalHt")},
                                                       {QStringLiteral("Total TVA"), fmt(t.tva), QStringLiteral("totalTva")},
                                                       {QStringLiteral("Total Remise"), fmt(t.remise), QStringLiteral("totalRemise")}};
    // A bill with lines in USD, FC and USD gets two more rows, "TTC USD" then "TTC FC", between
    // the discount and the general total. With a single currency they would repeat that total.
    if (devises.size() > 1)
        for (const QString& d : devises)
            rangs.append({QStringLiteral("TTC ") + d, fmt(ttcDevise.value(d)) + QLatin1Char(' ') + d, QStringLiteral("ttc_") + d});
    rangs.append({QStringLiteral("Total TTC"), fmt(t.ttc) + QLatin1Char(' ') + _devise, QStringLiteral("totalTtc")});
    // takeAt() only detaches the item from the grid, so the labels have to be retired separately.
    // _ttcLabel is spared because the last row uses it again.
    while (QLayoutItem* it = _totaux->takeAt(0)) {
        if (it->widget() && it->widget() != _ttcLabel) retirerPlusTard(it->widget());
        delete it;
    }
    for (int i = 0; i < rangs.size(); ++i) {
        const auto& [libelle, montant, nom] = rangs.at(i);
        // The general total is the last row whatever the number of currencies; it takes the
        // lasting label and the dark style.
        const bool dernier = i == rangs.size() - 1;
        auto* l = new QLabel(libelle, _totaux->parentWidget());
        QLabel* v = dernier ? _ttcLabel : new QLabel(_totaux->parentWidget());
        v->setObjectName(nom);
        v->setText(montant);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const QString style = dernier ? QStringLiteral("background:#0D47A1;color:white;font-weight:bold;padding:6px;") : QStringLiteral("padding:2px 6px;");
        l->setStyleSheet(style + QStringLiteral("font-weight:bold;"));
        v->setStyleSheet(style);
        _totaux->addWidget(l, i, 0);
        _totaux->addWidget(v, i, 1);
    }
    // The change is worked out in francs. With a bill of 10 USD at a rate of 2800, the due is
    // 28000; 30000 francs received give 2000 back, also shown as 2000 / 2800 = 0.71 $. In the
    // other cases the total is compared as it stands.
    const double enFc = _devise == QLatin1String("USD") && _taux > 0 ? t.ttc * _taux : t.ttc;
    const double rendu = montantRecuFc() - enFc;
    // The second line needs a rate, and the same test keeps the division away from zero.
    _rendu->setText(QStringLiteral("À remettre au client : ") + fmt(rendu) +
                    (_taux > 0 ? QStringLiteral(" FC\nsoit ") + fmt(rendu / _taux) + QStringLiteral(" $") : QString()));
    _afficherFidelite();
    _majCartesProduits();
    // A negative result is what the customer still owes and turns red; exactly 0 is green.
    _rendu->setStyleSheet(rendu >= 0 ? QStringLiteral("color:#2E7D32;font-weight:bold;") : QStringLiteral("color:#C62828;font-weight:bold;"));
}

QCoro::Task<> RestaurantManagementScreen::ajouterProduit(QVariantMap produit)
{
    // A tap while the previous one is recorded does nothing.
    if (_occupe) co_return;
    QPointer<RestaurantManagementScreen> moi(this);
    // A flag and not a counter: taps made meanwhile are dropped, not queued. Each way out below
    // that leaves the screen alive has to lower it, or no product could be added any more.
    _occupe = true;
    _majAttente();
    try {
        if (restaurant::estEnLigne()) co_await restaurant::en_ligne::ajouterUnite(produit, _tableid, _serveur);
        else restaurant::ajouterUnite(produit, _tableid, _serveur);
    } catch (const restaurant::RefusResto& r) {
        if (moi) {
            _occupe = false;
            _majAttente();
            // A refusal brings its own text, shown as it is in orange. Other failures go to the
            // next handler, which adds a general wording and shows it in red.
            BarreMessage::afficher(this, r.texte(), BarreMessage::orange(), 4000);
        }
        co_return;
    } catch (const std::exception& e) {
        if (moi) {
            _occupe = false;
            _majAttente();
            BarreMessage::afficher(this, QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("L'article n'a pas été ajouté à la table.")),
                                   BarreMessage::rouge(), 6000);
        }
        co_return;
    }
    if (!moi) co_return;
    // Lowered before the refresh, so that the next tap is accepted while the tables and the points
    // are still being reloaded.
    _occupe = false;
    _majAttente();
    _actualiser();
}

// Returns the editor when it could be opened at once. It returns null without a table, and also
// online, where the editor opens later from _modifierProduitEnLigne().
ModifyProductDialog* RestaurantManagementScreen::modifierProduit(const QVariantMap& produit)
{
    if (_tableid.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez choisir une table!"), BarreMessage::orange(), 4000);
        return nullptr;
    }
    const qint64 id = Panier::identifiant(produit.value(QStringLiteral("id")));
    // Online, the product's figures on the table come from the server before the editor opens.
    if (restaurant::estEnLigne()) {
        _modifierProduitEnLigne(produit);
        return nullptr;
    }
    const ContextePanier c = restaurant::contexteTable(_tableid, _serveur);
    return _ouvrirModification(produit, Panier::chiffres({id}, c).value(id));
}

QCoro::Task<> RestaurantManagementScreen::_modifierProduitEnLigne(QVariantMap produit)
{
    QPointer<RestaurantManagementScreen> moi(this);
    const QString tableid = _tableid;
    _occuper(1);
    // This call gives zeros instead of throwing, so no handler is needed and the count is given
    // back in one place.
    const ChiffresProduit chiffres = co_await restaurant::en_ligne::chiffresProduit(Panier::identifiant(produit.value(QStringLiteral("id"))), tableid);
    if (!moi) co_return;
    _occuper(-1);
    // The figures belong to the table that was selected when they were asked. If another one has
    // been chosen since, the editor is not opened.
    if (tableid == _tableid) _ouvrirModification(produit, chiffres);
}

ModifyProductDialog* RestaurantManagementScreen::_ouvrirModification(const QVariantMap& produit, const ChiffresProduit& chiffres)
{
    // The table's context and the user's rights are fixed when the editor opens, and the local
    // save below uses these copies.
    const ContextePanier c = restaurant::contexteTable(_tableid, _serveur);
    const qint64 id = Panier::identifiant(produit.value(QStringLiteral("id")));
    const DroitsVente d = DroitsVente::depuis(prefs());
    ModifyProductDialog::Entrees e;
    const QString nom = texteOuVide(produit.value(QStringLiteral("produit")));
    e.titre = nom.isEmpty() ? QStringLiteral("Sans nom") : nom;
    e.quantite = chiffres.totalCount;
    e.remise = chiffres.remise;
    e.remiseProduit = Panier::nombre(produit.value(QStringLiteral("remise")));
    e.prix = Panier::nombre(produit.value(QStringLiteral("pv")));
    // A product without a wholesale price is offered at its normal price in the wholesale field.
    e.prixGros = valeurVide(produit.value(QStringLiteral("prix_gros"))) ? e.prix : Panier::nombre(produit.value(QStringLiteral("prix_gros")));
    e.stock = Panier::nombre(produit.value(QStringLiteral("qte")));
    e.nature = texteOuVide(produit.value(QStringLiteral("nature")));
    e.parGros = Panier::nombre(produit.value(QStringLiteral("qte_par_gros")));
    e.prixModifiable = d.modifierPrix;
    e.sansStockPermis = d.depassementPermis();
    QPointer<RestaurantManagementScreen> moi(this);
    const QString nature = e.nature;
    const double stock = e.stock;
    // Runs when the editor is confirmed, long after this method has returned, so it holds copies
    // of what it needs and a guarded pointer to the screen.
    e.enregistrer = [moi, id, nature, stock, c, d](double quantite, double remise, double prix, bool gros) {
        if (!moi) return;
        const Panier::Modification m = restaurant::commande::modification(quantite, remise, prix, gros);
        if (restaurant::estEnLigne()) {
            moi->_modifierEnLigne(id, m);
            return;
        }
        try {
            Panier::modifier(id, nature, m, stock, c, d);
            // A change can leave an empty line behind, so the table is purged before the bill is
            // drawn again.
            restaurant::purgerLignesVides(c.tableid);
        } catch (const std::exception& ex) {
            BarreMessage::afficher(moi, QStringLiteral("Erreur lors de la sauvegarde: ") + texteEchec(ex, QStringLiteral("La ligne n'a pas été enregistrée.")),
                                   BarreMessage::rouge(), 6000);
            // Nothing is refreshed after a failure: the bill shown remains the one from before the
            // change.
            return;
        }
        moi->_actualiser();
    };
    auto* dlg = new ModifyProductDialog(e, this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the dialog and returns at once, so the object lives on the heap and deletes
    // itself when closed. The pointer returned is valid until then.
    dlg->open();
    return dlg;
}

namespace {
// "Montant reçu" holds dollars when the USD box is ticked, francs when the main currency is the
// dollar at a rate, else the main currency; "Montant reçu FC" always francs.
nombres::Saisie lireRecuResto(const QLineEdit* e, const QString& devise)
{
    // An empty field reads as 0 and not as an error, so that dollars alone can be entered without
    // filling the franc field.
    return nombres::lireSaisieMontant(e->text(), devise, {.videVautZero = true});
}
// With the box ticked the answer is USD. Unticked, a till in USD at a rate of 2800 reads francs, a
// till in USD without a rate reads dollars, and a till in FC reads francs.
QString deviseRecuResto(bool usd, const QString& devise, double taux)
{
    if (usd) return QStringLiteral("USD");
    return devise == QLatin1String("USD") && taux > 0 ? QStringLiteral("FC") : devise;
}
}

// Adds up what was received, in francs when a conversion applies: 10 dollars at 2800 plus 5000
// francs give 33000. Without a rate and in a currency other than francs, the result is the plain
// amount in that currency, and validerVente() allows for it.
double RestaurantManagementScreen::montantRecuFc() const
{
    // What does not read counts 0 in the change shown; the validation refuses it.
    const bool usd = _usd->isChecked() && _taux > 0;
    const double a = lireRecuResto(_recu, deviseRecuResto(usd, _devise, _taux)).valeur;
    return usd ? a * _taux + lireRecuResto(_recuFc, QStringLiteral("FC")).valeur : a;
}

// Reads the fields by the same rules as montantRecuFc(), so that an amount is judged in the
// currency in which it is counted. An empty text means that there is nothing to refuse.
QString RestaurantManagementScreen::refusMontantsRecus() const
{
    const bool usd = _usd->isChecked() && _taux > 0;
    if (const nombres::Saisie a = lireRecuResto(_recu, deviseRecuResto(usd, _devise, _taux)); !a)
        return QStringLiteral("Montant reçu : ") + a.erreur;
    // The franc field matters only while dollars are in use; a slip left in it after the box was
    // unticked does not block the sale.
    if (const nombres::Saisie fc = lireRecuResto(_recuFc, QStringLiteral("FC")); usd && !fc) return QStringLiteral("Montant reçu FC : ") + fc.erreur;
    return {};
}

QCoro::Task<> RestaurantManagementScreen::_chercherClients(QString texte)
{
    QPointer<RestaurantManagementScreen> moi(this);
    // Each search takes a number. If "Jo" is typed while the search for "J" is waiting, the
    // counter is at 2 when the answer to 1 arrives, and the test further down drops it.
    const int demande = ++_rechercheClients;
    Lignes clients;
    if (restaurant::estEnLigne()) {
        const auto r = co_await restaurant::apiResto(champsDe("action", "search_clients", "query", texte));
        if (!moi) co_return;
        // Without a usable answer the suggestions stay as they were.
        if (!r || r->value(QStringLiteral("status")).toString() != QLatin1String("success") || !r->value(QStringLiteral("data")).isArray()) co_return;
        for (const auto& v : r->value(QStringLiteral("data")).toArray()) clients << v.toObject().toVariantMap();
    } else {
        const auto& p = prefs();
        // The typed text is searched in both the name and the phone number. A balance that was
        // never filled in counts as 0, so such a customer is suggested.
        clients = bdd().rawQuery(QStringLiteral("SELECT * FROM clients WHERE (client LIKE ? OR tel LIKE ?) AND idm = ? AND id_suc = ? "
                                                "AND COALESCE(montant_restant, 0) <= 0"),
                                 {QStringLiteral("%") + texte + QStringLiteral("%"), QStringLiteral("%") + texte + QStringLiteral("%"),
                                  p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))});
    }
    if (demande != _rechercheClients) co_return;
    _suggestions->clear();
    for (const auto& c : clients) {
        const QString tel = texteOuVide(c.value(QStringLiteral("tel")));
        auto* it = new QListWidgetItem(texteOuVide(c.value(QStringLiteral("client"))) + (tel.isEmpty() ? QString() : QStringLiteral(" • ") + tel));
        // The whole customer row goes with the entry, so that picking it fills the name and the
        // phone number without another query.
        it->setData(Qt::UserRole, c);
        _suggestions->addItem(it);
    }
    // The focus is tested because an answer can come late: the list does not open once the user
    // has moved on to another field.
    _suggestions->setVisible(_suggestions->count() > 0 && _client->hasFocus());
}

void RestaurantManagementScreen::_planifierSolde(const QString& texte)
{
    if (!FideliteService::active()) return;
    // Stopping and starting again pushes the request back by the full delay at each edit.
    _minuterieSolde->stop();
    if (!texte.trimmed().isEmpty()) {
        _minuterieSolde->start();
        return;
    }
    _solde = {};
    // Raising the number makes a balance request still under way outdated; otherwise its answer
    // would bring back the balance of the name just erased.
    ++_rechercheSolde;
    _afficherFidelite();
}

QCoro::Task<> RestaurantManagementScreen::_calculerSolde(QString client)
{
    QPointer<RestaurantManagementScreen> moi(this);
    const int demande = ++_rechercheSolde;
    const SoldeFidelite s = co_await FideliteService::instance().calculerSoldeClient(client, false);
    // The number has moved if a newer request was made or the name was erased, and this balance is
    // then dropped.
    if (!moi || demande != _rechercheSolde) co_return;
    _solde = s;
    _afficherFidelite();
}

// Works from _ttc, so it has to be called after _afficherPanier(). Three sources are tried in
// order: the amount of the bill, then, when points go by product, the server or the local lines.
QCoro::Task<> RestaurantManagementScreen::_calculerPoints()
{
    if (!FideliteService::active() || _tableid.isEmpty()) co_return;
    QPointer<RestaurantManagementScreen> moi(this);
    double points = 0;
    if (const auto parMontant = restaurant::pointsParMontant(_ttc)) {
        points = *parMontant;
    } else if (restaurant::estEnLigne()) {
        const auto r = co_await restaurant::apiResto(champsDe("action", "get_points_panier_table", "tableid", _tableid));
        if (!moi) co_return;
        // Without a successful answer the points stay at 0 and are shown as such.
        if (r && r->value(QStringLiteral("status")).toString() == QLatin1String("success"))
            points = Panier::nombre(r->value(QStringLiteral("totalpoint")).toVariant());
    } else {
        points = FideliteService::pointsTable(_tableid, _ttc);
    }
    _points = points;
    _afficherFidelite();
}

void RestaurantManagementScreen::_afficherFidelite()
{
    // Only for a named client while loyalty is on.
    const bool montrer = FideliteService::active() && !_client->text().trimmed().isEmpty();
    _fidelite->setVisible(montrer);
    if (!montrer) return;
    QString texte = QStringLiteral("Fidélité — gagne ") + QString::number(_points, 'f', 1) + QStringLiteral(" pt(s) • Solde : ") +
                    QString::number(_solde.points, 'f', 1) + QStringLiteral(" pt(s)");
    // The worth in money is added only when the balance is worth something.
    if (_solde.valeur > 0)
        texte += QStringLiteral(" (≈ ") + nombres::montantDeuxDecimales(_solde.valeur) + QLatin1Char(' ') + (_devise.isEmpty() ? QStringLiteral("FC") : _devise) +
                 QLatin1Char(')');
    _fidelite->setText(texte);
}

// Wraps an import or an export of tables or waiters: the exchange has been running since the
// caller created it, and this coroutine takes it over, shows the progress bar and reloads the
// tables at the end.
QCoro::Task<> RestaurantManagementScreen::echanger(QCoro::Task<QString> echange)
{
    QPointer<RestaurantManagementScreen> moi(this);
    _occuper(1);
    // A task can be moved but not copied, hence the move. Its result is the text to show, and an
    // empty one shows nothing.
    const QString message = co_await std::move(echange);
    if (!moi) co_return;
    _occuper(-1);
    if (!message.isEmpty()) BarreMessage::afficher(this, message, BarreMessage::orange(), 4000);
    _chargerTables();
}

QCoro::Task<> RestaurantManagementScreen::_modifierEnLigne(qint64 id, Panier::Modification m)
{
    QPointer<RestaurantManagementScreen> moi(this);
    _occuper(1);
    try {
        co_await restaurant::en_ligne::modifierLigne(id, m, _tableid, _serveur);
        // Started before this exchange gives its unit back: the counter goes 1, 2, 1, so the
        // progress bar does not blink between the change and the reload.
        if (moi) _actualiserEnLigne(true);
    } catch (const restaurant::RefusResto& r) {
        if (moi) BarreMessage::afficher(this, r.texte(), BarreMessage::rouge(), 4000);
    }
    if (moi) _occuper(-1);
}

QCoro::Task<> RestaurantManagementScreen::imprimer(restaurant::Ticket genre)
{
    QPointer<RestaurantManagementScreen> moi(this);
    try {
        // Without a take-away box on the screen the ticket counts as eaten on site.
        co_await restaurant::imprimerTicket(genre, _tableid, _nomTable, _serveur, _emporter && _emporter->isChecked());
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, texteEchec(e, QStringLiteral("Le ticket n'a pas été imprimé.")), BarreMessage::rouge(), 4000);
    }
}

QCoro::Task<> RestaurantManagementScreen::imprimerCommandesEnCours()
{
    QPointer<RestaurantManagementScreen> moi(this);
    try {
        QByteArray pdf;
        if (restaurant::estEnLigne()) {
            const auto r = co_await restaurant::apiResto(champsDe("action", "get_report_tables"));
            if (!moi) co_return;
            // Thrown inside the try block, so that a missing answer is reported by the same
            // handler as a printing failure.
            if (!r) throw restaurant::RefusResto(restaurant::messageConnexion().toStdString());
            Lignes l;
            for (const auto& v : r->value(QStringLiteral("data")).toArray()) l << v.toObject().toVariantMap();
            pdf = restaurant::commandesEnCoursPdf(l);
        } else {
            pdf = restaurant::commandesEnCoursPdf();
        }
        // An empty document means there is nothing to print, and the printing step is skipped.
        if (pdf.isEmpty()) co_return;
        const ConstructeurPdf constructeur = constructeurFixe(pdf);
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::recu);
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("Le document n'a pas été imprimé.")), BarreMessage::rouge(), 4000);
    }
}

QCoro::Task<> RestaurantManagementScreen::imprimerAddition()
{
    QPointer<RestaurantManagementScreen> moi(this);
    try {
        // Copied before the wait: the user may select another table while the lines are on their
        // way, and the bill must carry the name that goes with its lines.
        const QString nomTable = _nomTable, serveur = _serveur;
        QByteArray pdf;
        if (restaurant::estEnLigne()) {
            // The lines are asked again instead of using _lignes, so the printed bill follows what
            // the server holds at that moment.
            const Lignes lignes = co_await restaurant::en_ligne::lignes(_tableid);
            if (!moi) co_return;
            pdf = restaurant::additionPdf(lignes, nomTable, serveur);
        } else {
            pdf = restaurant::additionPdf(_tableid, nomTable, serveur);
        }
        const ConstructeurPdf constructeur = constructeurFixe(pdf);
        co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::recu);
    } catch (const std::exception& e) {
        if (moi) BarreMessage::afficher(this, QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("Le document n'a pas été imprimé.")), BarreMessage::rouge(), 4000);
    }
}

// Checks the payment, records the sale and moves on to the printing screen. A refusal or a failure
// leaves the table selected and the fields filled, so the user can correct and try again.
QCoro::Task<> RestaurantManagementScreen::validerVente()
{
    QPointer<RestaurantManagementScreen> moi(this);
    // A second click while the sale is being recorded is ignored, so that one bill is not recorded
    // twice.
    if (_enregistrement) co_return;
    // An empty field would read as 0, that is, a sale entirely on credit. It has to be typed, so a
    // forgotten amount does not pass for one.
    if (_recu->text().isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez renseigner le montant reçu!"), BarreMessage::orange(), 4000);
        co_return;
    }
    // A typing slip in an amount is refused before anything is written; the fields keep it.
    if (const QString refus = refusMontantsRecus(); !refus.isEmpty()) {
        BarreMessage::afficher(this, refus, BarreMessage::orange(), 4000);
        co_return;
    }
    // The amount received in the main currency, by the same rule as the change shown.
    const double recu = _devise == QLatin1String("USD") && _taux > 0 ? montantRecuFc() / _taux : montantRecuFc();
    // One cent of tolerance absorbs rounding: on a bill of 100, 99.995 received is taken as paid,
    // since 99.99 does not exceed it, whereas 90 is a sale on credit and needs a name to charge it
    // to.
    if (nombres::depasse(_ttc - 0.01, recu) && _client->text().trimmed().isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Vente à crédit : le nom du client est obligatoire."), BarreMessage::orange(), 4000);
        co_return;
    }
    // Raised after the checks, which return without lowering it, and lowered on each way out below
    // where the screen still exists.
    _enregistrement = true;
    // A snapshot of the form: edits made while the server is answering do not reach the sale being
    // recorded.
    restaurant::Encaissement e;
    e.tableid = _tableid;
    e.nomTable = _nomTable;
    e.serveur = _serveur;
    e.client = _client->text();
    e.telephone = _telephone->text();
    e.modePaiement = _mode->currentText();
    e.recu = recu;
    e.devise = _devise;
    e.taux = _taux;
    try {
        if (restaurant::estEnLigne()) co_await restaurant::en_ligne::encaisser(e);
        else restaurant::encaisser(e);
    } catch (const restaurant::RefusResto& r) {
        if (!moi) co_return;
        BarreMessage::afficher(this, r.texte(), BarreMessage::orange(), 4000);
        _enregistrement = false;
        co_return;
    } catch (const std::exception& ex) {
        // Logged before the test on the screen, so that the failure leaves a trace even if the
        // screen has been closed meanwhile.
        journal(QStringLiteral("Erreur encaissement table: ") + QString::fromUtf8(ex.what()));
        if (!moi) co_return;
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + texteEchec(ex, QStringLiteral("L'encaissement de la table n'a pas été enregistré.")),
                               BarreMessage::rouge(), 4000);
        _enregistrement = false;
        co_return;
    }
    if (!moi) co_return;
    _enregistrement = false;
    // The bill is closed, so the selection is dropped before the reload; the tables are then drawn
    // with their new open totals and no table is selected.
    _tableid.clear();
    _nomTable.clear();
    _serveur.clear();
    recharger();
    if (auto* nav = navigateurDe(this)) nav->push(new ImprimerScreen);
}
}
