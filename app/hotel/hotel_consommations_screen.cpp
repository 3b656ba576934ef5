/*
 * Shows what one stay consumed, lets the user add or remove lines, and leads on to the stay's
 * invoices. The constructor builds the widgets once and starts _load, which reads the lines
 * through the service into _consommations and has remplir rebuild the cards and the totals from
 * that list. _ajouter and _supprimer write through the service and then run _load again, so the
 * screen shows what was stored and not a local edit. These three are coroutines that may outlast
 * the screen: each holds a guarded pointer to it and tests that pointer after a wait before
 * touching a member.
 */
#include "hotel/hotel_consommations_screen.h"
#include "components/vider_disposition.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "hotel/locataires_mois.h"
#include "services/sqlite_db.h"
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

using hotel::montantFr;
using hotel::reel;
using hotel::texteOu;

namespace {
// The largest quantity one consumption line may carry.
constexpr double quantiteMaximale = 1e6;

// A line with no quantity, or a null one, counts as 1, the same default the add dialog gives an
// empty quantity field. A stored 0 is not null and is read as it stands.
double qteConsommation(const QVariantMap& c)
{
    const QVariant v = c.value(QStringLiteral("qte"));
    return v.isNull() || !v.isValid() ? 1.0 : reel(v);
}
}

// The stay is moved into _sejour, so the body must read the member: the parameter is empty by
// then.
HotelConsommationsScreen::HotelConsommationsScreen(QVariantMap sejour, QWidget* parent) : QWidget(parent), _sejour(std::move(sejour))
{
    setObjectName(QStringLiteral("HotelConsommationsScreen"));
    _cadre = hotel::cadreEcranHotel(this, QStringLiteral("Conso · ") + hotel::valeurTexte(_sejour, "client_nom"), [this] { _load(); });
    _contenu = new QWidget(_cadre.pages);
    _contenu->setObjectName(QStringLiteral("contenuConso"));
    auto* l = new QVBoxLayout(_contenu);
    l->setContentsMargins(12, 8, 12, 0);
    _aucune = new QLabel(QStringLiteral("Aucune consommation."), _contenu);
    _aucune->setObjectName(QStringLiteral("aucuneConso"));
    _cartes = hotel::colonneCartes(_contenu, l, QStringLiteral("listeConso"), _aucune);

    // The bar fixed at the bottom: totals per currency on the left, the invoicing on the right.
    auto* barre = new QFrame(_contenu);
    barre->setObjectName(QStringLiteral("barreTotalConso"));
    barre->setStyleSheet(QStringLiteral("QFrame#barreTotalConso{border-top:1px solid #E0E0E0;}"));
    auto* lb = new QHBoxLayout(barre);
    lb->setContentsMargins(4, 8, 4, 8);
    auto* gauche = new QVBoxLayout;
    gauche->setSpacing(2);
    auto* legende = new QLabel(QStringLiteral("Total conso"), barre);
    legende->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    gauche->addWidget(legende);
    // Holds one label per currency; remplir empties and refills it on each load, while the caption
    // above it stays.
    _totaux = new QVBoxLayout;
    _totaux->setSpacing(0);
    gauche->addLayout(_totaux);
    lb->addLayout(gauche, 1);
    auto* facturer = new QPushButton(QStringLiteral("Facturer"), barre);
    facturer->setObjectName(QStringLiteral("facturerConso"));
    poserIcone(facturer, QStringLiteral("receipt_long"));
    facturer->setMinimumHeight(38);
    lb->addWidget(facturer, 0, Qt::AlignVCenter);
    // Kept clear of the floating "Ajouter" button at the bottom right.
    lb->addSpacing(140);
    connect(facturer, &QPushButton::clicked, this, [this] { _facturer(); });
    l->addWidget(barre);
    _cadre.pages->addWidget(_contenu);

    // A child of the screen and not of a page, so switching the pages of _cadre leaves it alone.
    auto* flottant = new hotel::BoutonFlottant(QStringLiteral("Ajouter"), QStringLiteral("add"), QStringLiteral("ajouterConso"), this);
    connect(flottant, &QPushButton::clicked, this, [this] { _ajouter(); });
    // Must come last: the coroutine runs at once up to its first wait, and it uses _cadre,
    // _contenu and the layouts built above. Its task is not awaited here, so the constructor
    // returns while the read goes on.
    _load();
}

QString HotelConsommationsScreen::_devise() const { return texteOu(_sejour.value(QStringLiteral("devise")), QStringLiteral("FC")); }

// Adds up the stored "montant" of each line rather than price times quantity. A line without a
// currency counts in the stay's: for a stay in FC, lines of 10 USD, 5 with no currency and 3 USD
// give 13 USD and 5 FC.
MontantsParDevise HotelConsommationsScreen::_totauxParDevise() const
{
    MontantsParDevise m;
    for (const QVariantMap& c : _consommations) m.ajouter(texteOu(c.value(QStringLiteral("devise")), _devise()), reel(c.value(QStringLiteral("montant"))));
    return m;
}

// Rebuilds the cards and the totals from _consommations alone. Both layouts are emptied first,
// which is what lets it run after every load without doubling the lines.
void HotelConsommationsScreen::remplir()
{
    hotel::viderCartes(_cartes);
    // Cards go in at 0, 1, 2 and so on, which keeps the order of the list and leaves whatever else
    // the layout holds below them.
    int i = 0;
    for (const QVariantMap& c : std::as_const(_consommations)) {
        // Reads as quantity × unit price = amount and currency. The amount is the stored one, the
        // same figure the totals add up.
        QString sous = hotel::reelSimple(qteConsommation(c)) + QStringLiteral(" × ") + montantFr(reel(c.value(QStringLiteral("pu")))) + QStringLiteral(" = ")
                       + montantFr(reel(c.value(QStringLiteral("montant")))) + QLatin1Char(' ') + hotel::valeurTexte(c, "devise");
        const QString date = HotelService::fmtDateConso(c.value(QStringLiteral("date_conso")));
        // An undated line keeps a single row of text instead of ending in a blank one.
        if (!date.isEmpty()) sous += QLatin1Char('\n') + date;
        auto* supprimer = hotel::boutonSupprimer(nullptr, QStringLiteral("supprimerConso"), hotel::valeurTexte(c, "libelle"));
        // The record is captured by value: c refers to an element of _consommations, a list that
        // the next load replaces while the button may still be there.
        connect(supprimer, &QToolButton::clicked, this, [this, c] { _supprimer(c); });
        // "restaurant" is the source _ajouter writes for a product taken from stock; any other
        // value gets the icon and colour of a service.
        const bool stock = hotel::valeurTexte(c, "source") == QLatin1String("restaurant");
        QWidget* carte = hotel::carteLigne(_cartes->parentWidget(), QStringLiteral("carteConso"), hotel::valeurTexte(c, "libelle"), sous, {supprimer},
                                           stock ? QStringLiteral("restaurant") : QStringLiteral("room_service"),
                                           stock ? QColor(0xEF, 0x6C, 0x00) : QColor(0x15, 0x65, 0xC0));
        _cartes->insertWidget(i++, carte);
    }
    _aucune->setVisible(_consommations.isEmpty());
    viderDisposition(_totaux);
    QStringList lignes;
    const MontantsParDevise totaux = _totauxParDevise();
    // With no consumption there is no currency to list, so one zero line in the stay's currency
    // keeps the bar from standing blank.
    if (totaux.estVide()) lignes << QStringLiteral("0.00 ") + _devise();
    for (const auto& [devise, montant] : totaux.entrees()) lignes << montantFr(montant) + QLatin1Char(' ') + devise;
    for (const QString& t : lignes) {
        auto* ligne = new QLabel(t, _contenu);
        ligne->setObjectName(QStringLiteral("totalConso"));
        ligne->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
        _totaux->addWidget(ligne);
    }
}

// Reads the stay's lines and shows them. Loads can overlap, for instance when a line is removed
// while a read is still under way, so each takes a generation number and an answer that is no
// longer valid is dropped, be it a result or a failure.
QCoro::Task<> HotelConsommationsScreen::_load()
{
    QPointer<HotelConsommationsScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    const int generation = _chargement.commencer(_cadre);
    Lignes lignes;
    try {
        lignes = co_await service.getConsommations(hotel::valeurTexte(_sejour, "iu"));
    } catch (const SqliteErreur& e) {
        // The pointer is tested before the generation because _chargement is itself a member of
        // the screen.
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e, QStringLiteral("Les consommations n'ont pas pu être chargées."));
        co_return;
    } catch (const std::exception& e) {
        if (moi && _chargement.valable(this, generation)) _chargement.echouer(_cadre, e);
        co_return;
    }
    if (!moi || !_chargement.valable(this, generation)) co_return;
    _consommations = lignes;
    // From here to the end nothing waits, so the screen cannot close midway and one test of the
    // pointer is enough.
    _chargement.enCours = false;
    remplir();
    // The page is shown once it is filled, so the lines of an earlier load do not appear as if
    // they were the new ones.
    _cadre.pages->setCurrentWidget(_contenu);
}

// Takes the record by value, so the coroutine keeps its own copy whatever becomes of the clicked
// card. When the service fails, the list stays as it was and a message is shown if the screen is
// still open.
QCoro::Task<> HotelConsommationsScreen::_supprimer(QVariantMap consommation)
{
    QPointer<HotelConsommationsScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    try {
        co_await service.supprimerConsommation(hotel::valeurTexte(consommation, "iu"));
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La consommation n'a pas été supprimée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    // Reads everything again instead of dropping one card, which keeps cards and totals drawn from
    // the same answer.
    if (moi) co_await _load();
}

// Does nothing when the screen sits in no navigator; that is tested first, so no invoice screen is
// created without a place to go. The whole stay record is handed over under the key "sejour".
void HotelConsommationsScreen::_facturer()
{
    Navigateur* nav = navigateurDe(this);
    if (!nav) return;
    nav->push(creerEcran(QStringLiteral("HotelFacturesScreen"), {{QStringLiteral("sejour"), _sejour}}));
}

// The dialog may close while the service answers, hence the guarded pointer to its list; the
// result list is shared so that it lives as long as the last search using it.
QCoro::Task<> HotelConsommationsScreen::_chercherProduits(QString texteRecherche, QPointer<QListWidget> liste, std::shared_ptr<Lignes> trouves)
{
    QPointer<HotelConsommationsScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    // Taken before the wait. If "ri" is search 4 and "riz" is search 5, a late answer to 4 finds
    // _recherche at 5 and is dropped. The counter belongs to the screen and goes on rising from
    // one dialog to the next.
    const int numero = ++_recherche;
    Lignes produits;
    try {
        produits = co_await service.getProduits(texteRecherche);
    } catch (const SqliteErreur& e) {
        if (moi && liste) hotel::signalerEchec(this, e, QStringLiteral("Les produits n'ont pas pu être chargés."));
        co_return;
    } catch (const std::exception& e) {
        if (moi && liste) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    // The latest typed text wins.
    if (!moi || !liste || numero != _recherche) co_return;
    *trouves = produits;
    liste->clear();
    for (const QVariantMap& p : produits) {
        // Giving the list as parent also appends the item to it, so there is no separate add.
        auto* it = new QListWidgetItem(hotel::valeurTexte(p, "produit") + QLatin1Char('\n') + QStringLiteral("PU ") + montantFr(reel(p.value(QStringLiteral("pv"))))
                                           + QLatin1Char(' ') + hotel::valeurTexte(p, "devise") + QStringLiteral(" · stock ") + hotel::valeurTexte(p, "qte"),
                                       liste);
        // The full record travels with the item, and the click handler in _ajouter reads it back
        // from there.
        it->setData(Qt::UserRole, p);
    }
}

// Builds the dialog, waits for its answer, then saves one line. The lambdas below share the chosen
// product and the currency rule, so the label, the check and the saved line agree.
QCoro::Task<> HotelConsommationsScreen::_ajouter()
{
    QPointer<HotelConsommationsScreen> moi(this);
    // A service of this operation's own: it outlives the screen while a call is under way.
    HotelService service;
    auto* f = new hotel::FormulaireHotel(this, QStringLiteral("Ajouter une consommation"), QStringLiteral("formulaireConso"),
                                         QStringLiteral("confirmerConso"));
    f->activerDefilement();
    QWidget* p = f->panneau();
    f->enregistrer()->setText(QStringLiteral("Ajouter"));
    poserIcone(f->enregistrer(), QStringLiteral("add"));

    // The two sources, exactly one selected.
    auto* segments = new QWidget(p);
    auto* ls = new QHBoxLayout(segments);
    ls->setContentsMargins(0, 0, 0, 0);
    ls->setSpacing(0);
    // Exclusive by default: clicking the checked segment leaves it checked, and checking one
    // releases the other.
    auto* groupe = new QButtonGroup(segments);
    const auto segment = [&](const QString& t, const QString& nom) {
        auto* b = new QPushButton(t, segments);
        b->setObjectName(nom);
        b->setCheckable(true);
        b->setStyleSheet(QStringLiteral("QPushButton{padding:8px;border:1px solid #90A4AE;}"
                                        "QPushButton:checked{background:#E3F2FD;font-weight:bold;}"));
        groupe->addButton(b);
        ls->addWidget(b, 1);
        return b;
    };
    QPushButton* segStock = segment(QStringLiteral("Produit (stock)"), QStringLiteral("sourceStock"));
    QPushButton* segLibre = segment(QStringLiteral("Libre"), QStringLiteral("sourceLibre"));
    segStock->setChecked(true);
    f->champs()->addWidget(segments);

    // The stock side: search, the products found, then the chosen one.
    auto* blocStock = new QWidget(p);
    auto* lst = new QVBoxLayout(blocStock);
    lst->setContentsMargins(0, 0, 0, 0);
    QLineEdit* recherche = hotel::champRecherche(blocStock, QStringLiteral("rechercheProduitConso"), QStringLiteral("Rechercher un produit"));
    lst->addWidget(recherche);
    auto* produits = new QListWidget(blocStock);
    produits->setObjectName(QStringLiteral("produitsConso"));
    produits->setMaximumHeight(160);
    lst->addWidget(produits);
    auto* choisi = new QFrame(blocStock);
    choisi->setObjectName(QStringLiteral("produitChoisiConso"));
    choisi->setStyleSheet(QStringLiteral("QFrame#produitChoisiConso{border:1px solid #A5D6A7;border-radius:8px;background:#F1F8E9;}"));
    auto* lc = new QHBoxLayout(choisi);
    auto* texteChoisi = new QLabel(choisi);
    texteChoisi->setObjectName(QStringLiteral("texteProduitChoisi"));
    texteChoisi->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    lc->addWidget(texteChoisi, 1);
    lc->addWidget(etiquetteIcone(QStringLiteral("check_circle"), 22, QColor(0x2E, 0x7D, 0x32), choisi));
    choisi->setVisible(false);
    lst->addWidget(choisi);
    f->champs()->addWidget(blocStock);

    auto* blocLibre = new QWidget(p);
    blocLibre->setLayout(new QVBoxLayout);
    blocLibre->layout()->setContentsMargins(0, 0, 0, 0);
    QLineEdit* libelle = f->ligne(QStringLiteral("Libellé *"), QStringLiteral("libelleConso"), {}, blocLibre);
    f->champs()->addWidget(blocLibre);

    auto* rangee = new QWidget(p);
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    QWidget* gauche = f->colonne(rangee);
    QWidget* droite = f->colonne(rangee);
    lr->addWidget(gauche, 1);
    lr->addWidget(droite, 1);
    QLineEdit* qte = f->ligne(QStringLiteral("Quantité"), QStringLiteral("quantiteConso"), QStringLiteral("1"), gauche);
    qte->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLineEdit* pu = f->ligne(QStringLiteral("Prix unitaire (") + _devise() + QLatin1Char(')'), QStringLiteral("prixConso"), {}, droite);
    pu->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The form returns the field without its label, so the label is found through its buddy link.
    // It stays null if none matches, and rafraichir tests for that.
    QLabel* libellePrix = nullptr;
    for (auto* lab : droite->findChildren<QLabel*>())
        if (lab->buddy() == pu) libellePrix = lab;
    f->champs()->addWidget(rangee);

    auto trouves = std::make_shared<Lignes>();
    // Held by shared pointer because the lambdas capture by value: each copy must see the product
    // that a later click stores.
    auto produit = std::make_shared<QVariantMap>();
    const QString deviseSejour = _devise();
    const auto deviseProduit = [produit, deviseSejour] { return texteOu(produit->value(QStringLiteral("devise")), deviseSejour); };
    // Brings the dialog in line with the chosen source and product. For a stay in FC and a product
    // priced in USD, the price label says USD on the stock side and goes back to FC under "Libre";
    // the typed price is left as it is.
    const auto rafraichir = [=] {
        const bool stock = segStock->isChecked();
        blocStock->setVisible(stock);
        blocLibre->setVisible(!stock);
        produits->setVisible(produit->isEmpty());
        choisi->setVisible(!produit->isEmpty());
        const QString devise = stock && !produit->isEmpty() ? deviseProduit() : deviseSejour;
        if (libellePrix) libellePrix->setText(QStringLiteral("Prix unitaire (") + devise + QLatin1Char(')'));
        pu->setAccessibleName(QStringLiteral("Prix unitaire (") + devise + QLatin1Char(')'));
    };
    connect(groupe, &QButtonGroup::buttonClicked, f, [rafraichir](QAbstractButton*) { rafraichir(); });
    // Every change of the text starts a search of its own, and _chercherProduits sorts out which
    // answer counts.
    connect(recherche, &QLineEdit::textChanged, this,
            [this, produits, trouves](const QString& t) { _chercherProduits(t, QPointer<QListWidget>(produits), trouves); });
    connect(produits, &QListWidget::itemClicked, f, [=](QListWidgetItem* it) {
        *produit = it->data(Qt::UserRole).toMap();
        const double prix = reel(produit->value(QStringLiteral("pv")));
        // The label holds markup, so the product's name is escaped: a "<" in it would otherwise be
        // read as a tag.
        texteChoisi->setText(QStringLiteral("<b>") + hotel::valeurTexte(*produit, "produit").toHtmlEscaped() + QStringLiteral("</b><br>PU ") + montantFr(prix)
                             + QStringLiteral(" · stock ") + hotel::valeurTexte(*produit, "qte"));
        // Replaces any price typed before. The field can still be edited, and its content, not the
        // product's price, is what gets saved.
        pu->setText(hotel::reelSimple(prix));
        rafraichir();
    });
    // The price must be above 0 in the currency's cents; the quantity may be a fraction (2,5 kg)
    // or below 0 (a line taken back), and an empty one is a quantity of 1.
    const nombres::ReglesSaisie reglesPrix{.zeroPermis = false};
    // Three decimals allow a weight to the gram, such as 0,125 kg.
    const nombres::ReglesSaisie reglesQuantite{.decimales = 3, .maximum = quantiteMaximale, .negatif = true};
    // Used both by the check and by the save, so a blank field is checked as 1 and stored as 1.
    const auto quantiteTapee = [qte] { return qte->text().trimmed().isEmpty() ? QStringLiteral("1") : qte->text(); };
    // The same choice as the label in rafraichir. A product picked earlier has no say once "Libre"
    // is selected.
    const auto deviseChoisie = [segStock, produit, deviseProduit, deviseSejour] {
        return segStock->isChecked() && !produit->isEmpty() ? deviseProduit() : deviseSejour;
    };
    // Decides whether the form may be accepted: what the selected source needs first, then the
    // quantity, then the price in the currency of the line. Fields of the other source are not
    // looked at.
    f->valide = [=] {
        if (segStock->isChecked() && produit->isEmpty()) return false;
        if (segLibre->isChecked() && libelle->text().trimmed().isEmpty()) return false;
        const nombres::Saisie q = nombres::lireSaisie(quantiteTapee(), reglesQuantite);
        if (!q) {
            f->signaler(QStringLiteral("Quantité : ") + q.erreur);
            return false;
        }
        return f->montant(pu, deviseChoisie(), reglesPrix).has_value();
    };
    // Needed once by hand: setChecked does not emit buttonClicked, so both blocks would otherwise
    // be visible at the start.
    rafraichir();
    // A search on an empty text fills the picker before anything is typed.
    _chercherProduits({}, QPointer<QListWidget>(produits), trouves);
    const bool confirme = co_await f->executer();
    // The form was created with the screen as its parent, so its fields are not read once the
    // screen is gone.
    if (!confirme || !moi) co_return;
    const bool stock = segStock->isChecked();
    const QString devise = deviseChoisie();
    // Read with the same rules as in the check that let the form through, which is why the value
    // is taken without testing for an error.
    const double quantite = nombres::lireSaisie(quantiteTapee(), reglesQuantite).valeur;
    const double prix = nombres::lireSaisieMontant(pu->text(), devise, reglesPrix).valeur;
    const QString lib = stock ? hotel::valeurTexte(*produit, "produit") : libelle->text().trimmed();
    // A free-text line carries product 0. For example "Pressing" at 5000 with a blank quantity is
    // saved with product 0, source "service", price 5000 and quantity 1.
    const qint64 idProduit = stock ? produit->value(QStringLiteral("id")).toLongLong() : 0;
    try {
        co_await service.ajouterConsommation(devise, idProduit, hotel::valeurTexte(_sejour, "iu"), lib,
                                              stock ? QStringLiteral("restaurant") : QStringLiteral("service"), prix, quantite);
    } catch (const SqliteErreur& e) {
        if (moi) hotel::signalerEchec(this, e, QStringLiteral("La consommation n'a pas été ajoutée."));
        co_return;
    } catch (const std::exception& e) {
        if (moi) hotel::signalerEchec(this, QString::fromUtf8(e.what()));
        co_return;
    }
    if (moi) co_await _load();
}
}
