#include "banque_cooperative/produits_coopec_screen.h"
#include "banque_cooperative/coopec_donnees.h"
#include "banque_cooperative/ui_coopec.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

ProduitsCoopecScreen::ProduitsCoopecScreen(const QString& nomClasse, const QString& titre, const QString& table, QWidget* parent)
    : QWidget(parent), _table(table)
{
    setObjectName(nomClasse);
    setAccessibleName(nomClasse);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* barre = coopec_ui::barre(this, titre, [this] {
        if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(QStringLiteral("DashboardCoopecScreen")));
    });
    _champRecherche = new QLineEdit(barre);
    _champRecherche->setObjectName(QStringLiteral("rechercheProduits"));
    _champRecherche->setPlaceholderText(QStringLiteral("Rechercher un produit..."));
    _champRecherche->setAccessibleName(QStringLiteral("Rechercher un produit..."));
    _champRecherche->setMaximumWidth(320);
    // The search only filters the rows the next refresh reads; it reloads nothing by itself.
    connect(_champRecherche, &QLineEdit::textChanged, this, [this](const QString& t) { _recherche = t; });
    connect(_champRecherche, &QLineEdit::returnPressed, this, [this] { _refreshProduits(); });
    static_cast<QBoxLayout*>(barre->layout())->insertWidget(2, _champRecherche);
    l->addWidget(barre);
    _pile = new QStackedWidget(this);
    auto* attente = new QLabel(QStringLiteral("Chargement..."), _pile);
    attente->setAlignment(Qt::AlignCenter);
    _pile->addWidget(attente);
    _liste = new QListWidget(_pile);
    _liste->setObjectName(QStringLiteral("listeProduits"));
    _liste->setAccessibleName(titre);
    _liste->setSpacing(4);
    _pile->addWidget(_liste);
    _pile->setCurrentIndex(1);
    l->addWidget(_pile, 1);
    _initDatabase();
}

QCoro::Task<> ProduitsCoopecScreen::_initDatabase()
{
    QPointer<ProduitsCoopecScreen> moi(this);
    co_await _loadIdm();
    if (!moi) co_return;
    co_await _refreshProduits();
}

QCoro::Task<> ProduitsCoopecScreen::_loadIdm()
{
    _idm = prefs().texte(QStringLiteral("idm"));
    co_return;
}

QCoro::Task<> ProduitsCoopecScreen::_refreshProduits()
{
    if (_idm.isEmpty()) co_return;
    QPointer<ProduitsCoopecScreen> moi(this);
    _chargement = true;
    afficher();
    co_await bdd().database();
    if (!moi) co_return;
    try {
        _produits = coopec::produits(_table, _idm, _recherche);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement des produits: ") + QString::fromUtf8(e.what()));
    }
    _chargement = false;
    afficher();
}

void ProduitsCoopecScreen::keyPressEvent(QKeyEvent* e)
{
    // F5 stands for pulling the list down.
    if (e->key() == Qt::Key_F5) _refreshProduits();
    else QWidget::keyPressEvent(e);
}

void ProduitsCoopecScreen::afficher()
{
    _pile->setCurrentIndex(_chargement ? 0 : 1);
    if (_chargement) return;
    _liste->clear();
    for (const auto& p : std::as_const(_produits)) {
        QString t = texteOuVide(p.value(QStringLiteral("nom")));
        const QString categorie = texteOuVide(p.value(QStringLiteral("categorie")));
        if (!categorie.isEmpty()) t += QStringLiteral("\nCatégorie: ") + categorie;
        _liste->addItem(t);
    }
}

ProduitEpargneCoopecScreen::ProduitEpargneCoopecScreen(QWidget* parent)
    : ProduitsCoopecScreen(QStringLiteral("ProduitEpargneCoopecScreen"), QStringLiteral("Produits d'épargne"), QStringLiteral("epargne_produit"), parent)
{
}

ProduitCreditCoopecScreen::ProduitCreditCoopecScreen(QWidget* parent)
    : ProduitsCoopecScreen(QStringLiteral("ProduitCreditCoopecScreen"), QStringLiteral("Produits de crédit"), QStringLiteral("credit_produit"), parent)
{
}
}
