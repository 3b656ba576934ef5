/*
 * Builds the parts shared by the till screens: the bar with its cart and menu buttons, the search
 * line, the product buttons, and the openings of the preview, the line editor and the sale by
 * amount. construireTill() assembles the bar and search line and returns the pointers in a Till,
 * for the caller to connect and update. No state is kept here between calls; what must last is
 * captured in the signal handlers, and screens are reached through the navigator found from the
 * calling widget.
 */
#include "ventes/ventes_serveur_barre.h"
#include "components/bandeau_ecran.h"
#include "components/registre_ecrans.h"
#include "components/ecran_module.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "services/texte_valeur.h"
#include "ventes/caisse_service.h"
#include "ventes/modify_product_dialog.h"
#include "ventes/ventes_par_total.h"
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt::barreTill {

// Replaces what a click on the button named "retour" does, so that it leads home; a screen without
// such a button is left as it is. Handlers that must survive have to be connected to clicked after
// this call.
void retourAccueil(EcranModule* ecran)
{
    auto* r = ecran->findChild<QToolButton*>(QStringLiteral("retour"));
    if (!r) return;
    // Its clicks only: a cut of every connection would also cut the one through which the
    // screen reader's cache forgets the button once it is freed.
    QObject::disconnect(r, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(r, &QToolButton::clicked, ecran, [ecran] {
        allerAccueil(ecran);
    });
}

// The menu is emptied and filled again at each opening, so its entries follow the state of that
// moment. The handler keeps its own copy of remplir for the life of the button; whatever remplir
// captures by reference must live as long.
QToolButton* boutonMenu(EcranModule* ecran, const QString& nom, const std::function<void(QMenu*)>& remplir)
{
    auto* b = new QToolButton;
    b->setObjectName(nom);
    b->setAccessibleName(QStringLiteral("Menu"));
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    poserIcone(b, QStringLiteral("more_vert"), Qt::white);
    survolSurBarreSombre(b);
    ouvrirMenuAuClic(b);
    b->setMenu(new QMenu(b));
    QObject::connect(b->menu(), &QMenu::aboutToShow, b, [b, remplir] {
        b->menu()->clear();
        remplir(b->menu());
    });
    ecran->ajouterAction(b);
    return b;
}

QLabel* sousTitre(EcranModule* ecran, const QString& nom)
{
    auto* l = new QLabel;
    l->setObjectName(nom);
    l->setStyleSheet(QStringLiteral("color:#CFD8DC;"));
    ecran->ajouterAction(l);
    return l;
}

QToolButton* boutonPanier(EcranModule* ecran)
{
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("boutonPanier"));
    b->setAccessibleName(QStringLiteral("Panier"));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(24, 24));
    poserIcone(b, QStringLiteral("shopping_cart"), Qt::white);
    ecran->ajouterAction(b);
    return b;
}

void afficherCompte(QToolButton* panier, int lignes)
{
    // The count shows only when the cart holds a line.
    panier->setText(lignes > 0 ? QString::number(lignes) : QString());
    panier->setAccessibleDescription(QString::number(lignes));
}

QLineEdit* ligneRecherche(EcranModule* ecran, const QString& nom, const QString& indication, QToolButton** scanner)
{
    auto* ligne = new QHBoxLayout;
    auto* loupe = new QLabel;
    poserIcone(loupe, QStringLiteral("search"), 22);
    ligne->addWidget(loupe);
    auto* champ = new QLineEdit;
    champ->setObjectName(nom);
    champ->setPlaceholderText(indication);
    champ->setAccessibleName(indication);
    champ->setMinimumHeight(34);
    ligne->addWidget(champ, 1);
    auto* s = new QToolButton;
    s->setObjectName(QStringLiteral("ouvrirScanner"));
    s->setAccessibleName(QStringLiteral("Scanner"));
    s->setToolTip(QStringLiteral("Scanner"));
    poserIcone(s, QStringLiteral("photo_camera"));
    ligne->addWidget(s);
    ecran->corps()->addLayout(ligne);
    // The scanner button is an optional result: a null pointer means the caller does not want it,
    // yet the button is still placed in the line.
    if (scanner) *scanner = s;
    return champ;
}

Entrees::Entrees(QMenu* menu, QWidget* ecran) : _menu(menu), _ecran(ecran) {}

void Entrees::ajouter(const QString& valeur, const QString& libelle, const QString& ic, std::function<void()> effet)
{
    QAction* a = _menu->addAction(icone(ic), libelle);
    a->setObjectName(valeur);
    // The menu is the context object and owns the action, so clearing the menu at its next opening
    // also ends this connection.
    QObject::connect(a, &QAction::triggered, _menu, std::move(effet));
}

void Entrees::pousser(const QString& valeur, const QString& libelle, const QString& ic, std::function<QWidget*()> fabrique)
{
    // The handler captures copies and not this, since the Entrees object may be gone when the
    // entry is chosen. The QPointer turns null if the screen is destroyed first.
    QPointer<QWidget> ecran = _ecran;
    ajouter(valeur, libelle, ic, [ecran, fabrique] {
        if (!ecran) return;
        // The screen is built only once a navigator is found to receive it, so nothing is created
        // without an owner.
        if (Navigateur* n = navigateurDe(ecran)) n->push(fabrique());
    });
}

// The screen must already have its "retour" button and its body. Actions are added in the order
// subtitle, cart, logo, menu. The body's existing layout items are then taken out, so a screen's
// own content has to be laid out after this call, below the search line.
Till construireTill(EcranModule* ecran, const std::function<void(QMenu*)>& remplir)
{
    Till t;
    retourAccueil(ecran);
    t.sousTitre = sousTitre(ecran, QStringLiteral("dateTill"));
    t.panier = boutonPanier(ecran);
    ecran->ajouterAction(new Logo(30));
    t.menu = boutonMenu(ecran, QStringLiteral("menuTill"), remplir);
    while (ecran->corps()->count()) delete ecran->corps()->takeAt(0);
    ecran->corps()->setContentsMargins(12, 8, 12, 8);
    t.champ = ligneRecherche(ecran, QStringLiteral("rechercheProduit"), QStringLiteral("Rechercher un produit..."), &t.scanner);
    return t;
}

// Both buttons start disabled, and the caller connects and enables them. The context menu needs
// the list to have the Qt::CustomContextMenu policy, without which Qt does not emit the signal.
BoutonsProduit boutonsProduit(EcranModule* ecran, QListView* liste)
{
    BoutonsProduit b;
    auto* actions = new QHBoxLayout;
    b.ajouter = new QPushButton(icone(QStringLiteral("add_shopping_cart")), QStringLiteral("Ajouter au panier"));
    b.ajouter->setObjectName(QStringLiteral("ajouterProduit"));
    b.vendre = new QPushButton(icone(QStringLiteral("edit")), QStringLiteral("Vendre"));
    b.vendre->setObjectName(QStringLiteral("vendreProduit"));
    for (QPushButton* bouton : {b.ajouter, b.vendre}) {
        bouton->setAccessibleName(bouton->text());
        bouton->setEnabled(false);
        actions->addWidget(bouton);
    }
    actions->addStretch();
    ecran->corps()->addLayout(actions);
    // The pointer is copied because b is a local that is gone when the menu opens.
    QPushButton* ajouter = b.ajouter;
    QObject::connect(liste, &QListView::customContextMenuRequested, ecran, [liste, ajouter](const QPoint& pos) {
        const QModelIndex i = liste->indexAt(pos);
        if (!i.isValid()) return;
        // The row under the pointer becomes current before the menu shows, so the button's click
        // applies to it and not to the row selected earlier.
        liste->setCurrentIndex(i);
        QMenu m;
        QAction* a = m.addAction(icone(QStringLiteral("add_shopping_cart")), QStringLiteral("Ajouter au panier"));
        QAction* choisi = m.exec(liste->viewport()->mapToGlobal(pos));
        // exec() returns null when the menu is dismissed, which matches no action. Going through
        // click() keeps one path for both gestures, and a disabled button ignores it.
        if (choisi == a) ajouter->click();
    });
    return b;
}

// The result says whether the preview screen could be created. Without a navigator to take
// ownership, the new screen is deleted at once.
bool ouvrirApercu(QWidget* ecran)
{
    QWidget* e = creerEcranDisponible(QStringLiteral("AppercuVentes"));
    if (!e) return false;
    if (Navigateur* n = navigateurDe(ecran)) n->push(e);
    else delete e;
    return true;
}

void ouvrirEditeurLigne(QWidget* ecran, const QVariantMap& produit, double qtePanier, double remisePanier, bool prixModifiable,
                        bool sansStockPermis, std::function<void(double, double, double, bool)> enregistrer)
{
    auto n = [&produit](const char* c) { return CaisseService::nnum(produit.value(QString::fromLatin1(c))); };
    ModifyProductDialog::Entrees e;
    e.titre = produit.value("produit").isNull() ? QStringLiteral("Sans nom") : texteOuVide(produit.value("produit"));
    e.quantite = qtePanier;
    e.remise = remisePanier;
    e.remiseProduit = n("remise");
    // Only a missing or null wholesale price falls back to the sale price; a stored 0 is not null
    // and is passed on through nnum.
    e.prixGros = produit.value("prix_gros").isNull() ? n("pv") : n("prix_gros");
    e.prix = n("pv");
    e.stock = n("qte");
    // A missing nature counts as "Produit" here, whereas ouvrirVenteParTotal() passes it on
    // through texteOuVide with no such default.
    e.nature = produit.value("nature").isNull() ? QStringLiteral("Produit") : texteOuVide(produit.value("nature"));
    e.parGros = n("qte_par_gros");
    e.prixModifiable = prixModifiable;
    e.sansStockPermis = sansStockPermis;
    e.enregistrer = std::move(enregistrer);
    auto* d = new ModifyProductDialog(std::move(e), ecran);
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> moi(ecran);
    // finished comes on acceptance and on rejection alike, so the click sounds however the dialog
    // ends.
    QObject::connect(d, &QDialog::finished, ecran, [moi] {
        if (moi) jouerSon(moi.data(), QStringLiteral("audio/click.mp3"));
    });
    // open() returns at once, with the dialog still showing; this is why it deletes itself on
    // closing and why its inputs were moved into it.
    d->open();
}

void ouvrirVenteParTotal(QWidget* ecran, const QVariantMap& produit, double qtePanier)
{
    VentesParTotalScreen::Entrees e;
    e.nature = texteOuVide(produit.value("nature"));
    e.idCategorie = texteOuVide(produit.value("id_categorie"));
    e.barcode = texteOuVide(produit.value("barcode"));
    e.idProduit = produit.value("id").toLongLong();
    e.produit = texteOuVide(produit.value("produit"));
    e.pa = CaisseService::nnum(produit.value("pa"));
    e.pv = CaisseService::nnum(produit.value("pv"));
    e.stock = CaisseService::nnum(produit.value("qte"));
    e.tva = CaisseService::nnum(produit.value("tva"));
    e.quantitePanier = qtePanier;
    // The screen works on this copy of the product's values, taken at opening, and is created only
    // if there is a navigator to push it on.
    if (Navigateur* nav = navigateurDe(ecran)) nav->push(new VentesParTotalScreen(std::move(e)));
}
}
