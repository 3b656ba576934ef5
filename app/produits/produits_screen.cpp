/*
 * Shows the products catalogue of the current merchant and branch and leads from it to the add,
 * edit and units screens. The constructor builds the widgets and ends by filling the table from
 * the local database. The rows read are kept beside the table in the same order, which is how a
 * table row is turned back into the product handed to the edit form.
 */
#include "produits/produits_screen.h"
#include "components/icone.h"
#include "components/bouton_outil.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "produits/ajoutproduit.h"
#include "produits/modifier_produit.h"
#include "produits/unite_mesure.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "tableau_de_bord/dashboard.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

ProduitsScreen::ProduitsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProduitsScreen"));
    auto* racine = new QVBoxLayout(this);
    auto* barre = new QHBoxLayout;
    auto* retour = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retour, &QToolButton::clicked, this, [this] {
        // The dashboard and the two product forms replace this screen, while the units screen is
        // pushed over it and pops itself to come back here.
        if (auto* nav = navigateurDe(this)) nav->replace(new Dashboard);
    });
    barre->addWidget(retour);
    auto* titre = new QLabel(QStringLiteral("Produits"), this);
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    barre->addWidget(titre, 1);
    barre->addWidget(new Logo(28, this));
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuProduits"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    ouvrirMenuAuClic(menuBtn);
    auto* menu = new QMenu(menuBtn);
    QAction* unites = menu->addAction(QStringLiteral("Unite"));
    unites->setObjectName(QStringLiteral("Unite"));
    connect(unites, &QAction::triggered, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new GestionUniteMesureScreen);
    });
    menuBtn->setMenu(menu);
    barre->addWidget(menuBtn);
    racine->addLayout(barre);

    _table = new QTableWidget(0, 5, this);
    _table->setObjectName(QStringLiteral("tableProduits"));
    _table->setAccessibleName(QStringLiteral("Produits"));
    _table->setHorizontalHeaderLabels({QStringLiteral("Produit"), QStringLiteral("Code-barres"), QStringLiteral("Prix de vente"),
                                       QStringLiteral("Stock"), QStringLiteral("Nature")});
    _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    _table->verticalHeader()->hide();
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    racine->addWidget(_table, 1);

    auto* ajouter = bouton(QStringLiteral("+"), this, QStringLiteral("ajouter"));
    ajouter->setAccessibleName(QStringLiteral("Ajouter un produit"));
    ajouter->setToolTip(QStringLiteral("Ajouter un produit"));
    ajouter->setFixedSize(56, 56);
    ajouter->setStyleSheet(QStringLiteral("QPushButton{border-radius:28px;background:#002060;color:white;font-size:24px;}"));
    connect(ajouter, &QPushButton::clicked, this, [this] {
        if (auto* nav = navigateurDe(this)) nav->replace(new AjouterProduitScreen);
    });
    auto* modifierB = bouton(QStringLiteral("Modifier"), this, QStringLiteral("modifier"));
    modifierB->setAccessibleName(QStringLiteral("Modifier le produit choisi"));
    // With no row chosen currentRow() is -1, which modifier() ignores, so the button can stay
    // enabled on an empty table.
    connect(modifierB, &QPushButton::clicked, this, [this] { modifier(_table->currentRow()); });
    connect(_table, &QTableWidget::cellDoubleClicked, this, [this](int r, int) { modifier(r); });
    auto* pied = new QHBoxLayout;
    pied->addWidget(modifierB);
    pied->addStretch();
    pied->addWidget(ajouter);
    racine->addLayout(pied);
    // Comes last because it writes to _table.
    recharger();
}

int ProduitsScreen::nombreProduits() const { return _table->rowCount(); }

void ProduitsScreen::modifier(int ligne)
{
    // `ligne` indexes _lignes directly, so the table must keep the query's order: turning on
    // sorting in the view would open the wrong product.
    if (ligne < 0 || ligne >= _lignes.size()) return;
    if (auto* nav = navigateurDe(this)) nav->replace(new ModifierProduitScreen(_lignes[ligne]));
}

void ProduitsScreen::recharger()
{
    try {
        // Returns with the table as it was, hence empty when the screen has just been built.
        if (!bdd().estOuverte()) return;
        auto& p = PreferencesService::instance().init();
        // The cast lets a status held as the number 0 or as the text "0" match alike; a NULL
        // status matches neither and leaves the product out.
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE idm = ? "
                                                       "AND id_suc = ? AND CAST(status AS TEXT) = '0' ORDER BY produit"),
                                        {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))});
        // Assigned only once the query has succeeded, so a failed read leaves both the kept rows
        // and the table on their previous content.
        _lignes = l;
        _table->setRowCount(int(l.size()));
        for (int r = 0; r < l.size(); ++r) {
            // Display text only: a stock of 12.5 shows as "12.50", while the row in _lignes keeps
            // the full value for the edit form.
            const QStringList c = {texteOuVide(l[r].value("produit")), StockService::bcStr(l[r].value("barcode")),
                                   texteValeur(l[r].value("pv")) + QLatin1Char(' ') + texteOuVide(l[r].value("devise")),
                                   QString::number(StockService::_toDouble(l[r].value("qte")), 'f', 2), texteOuVide(l[r].value("nature"))};
            for (int i = 0; i < c.size(); ++i) _table->setItem(r, i, new QTableWidgetItem(c[i]));
        }
    } catch (const std::exception& e) {
        // The failure goes to the log alone and stops here, since the constructor also runs this
        // method.
        journal(QStringLiteral("❌ Produits : ") + QString::fromUtf8(e.what()));
    }
}
}
