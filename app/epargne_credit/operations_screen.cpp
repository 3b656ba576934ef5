/*
 * Draws the operations page of one member: savings and credit cards per currency, and the bottom
 * sheets that enter an operation, open an account, show the situation and list the history. The
 * page computes little itself: it reads the fields of `_state`, hands the user's choices to its
 * methods, and redraws when it emits `redessiner`. Choices go through `dialogueChoix`, which gives
 * back a row index that the caller maps onto its own list. Loads, account creation and deletion
 * run in coroutines that hold the page and sheet by QPointer and test them after a wait, because
 * either may have been closed meanwhile.
 */
#include "epargne_credit/operations_screen.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "epargne_credit/impression_transaction.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Shared by the statistic cards, the chips and the history, so that a kind of account keeps one
// colour throughout. The blue also marks balances.
const QColor vertType(0x2E, 0x7D, 0x32), orangeType(0xEF, 0x6C, 0x00), bleuType(0x15, 0x65, 0xC0);

// The match is exact and case-sensitive. A contribution takes the green of savings, and an empty
// or unknown type falls through to blue.
QColor getTypeColor(const QString& type)
{
    if (type == QLatin1String("Epargne") || type == QLatin1String("Cotisation")) return vertType;
    if (type == QLatin1String("Credit")) return orangeType;
    return bleuType;
}

// Takes the operation's stored code, not its label: "depot" gives the downward arrow, while an
// unknown code gives the neutral exchange icon.
QString getOperationIcon(const QString& op)
{
    if (op == QLatin1String("depot")) return QStringLiteral("arrow_downward");
    if (op == QLatin1String("retrait")) return QStringLiteral("arrow_upward");
    if (op == QLatin1String("octroi")) return QStringLiteral("add_card");
    if (op == QLatin1String("rembours")) return QStringLiteral("payment");
    return QStringLiteral("swap_horiz");
}

// The scale multiplies the font's own point size, so 10 points at 1.2 become 12. It needs a font
// sized in points, since pointSizeF() is -1 for one sized in pixels; a scale of 1 leaves the size
// untouched.
QLabel* texte(const QString& t, QWidget* parent, bool gras = false, double echelle = 1, const QString& nom = {})
{
    auto* l = new QLabel(t, parent);
    QFont f = l->font();
    f.setBold(gras);
    if (echelle != 1) f.setPointSizeF(f.pointSizeF() * echelle);
    l->setFont(f);
    if (!nom.isEmpty()) l->setObjectName(nom);
    return l;
}

// A card's chip of a currency code.
QLabel* puce(const QString& t, const QColor& c, QWidget* parent)
{
    auto* l = texte(t, parent, true);
    // name() writes the colour as #rrggbb, the form a style sheet reads: orangeType becomes
    // #ef6c00.
    l->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:8px;padding:2px 8px;").arg(c.name()));
    return l;
}

// An object name a style sheet can select: the label's letters without their accents.
QString nomValeur(const QString& libelle)
{
    QString n;
    // Form D splits "é" into "e" and a combining accent; the accent is no letter and is dropped.
    // "Dépôts" gives "stat_Depots" and "Rembours." gives "stat_Rembours": a dot left in the name
    // would be read as syntax by the card's style selector.
    for (const QChar c : libelle.normalized(QString::NormalizationForm_D))
        if (c.isLetterOrNumber() && c.unicode() < 128) n += c;
    return QStringLiteral("stat_") + n;
}

// Takes a widget out of its parent at once (searches no longer find it) and frees it later.
void retirer(QLayoutItem* i)
{
    // The layouts emptied through here hold widgets and stretches directly. A nested layout would
    // be deleted without its widgets, which would stay on screen under their parent, so rows added
    // to such a layout must be wrapped in a widget.
    if (QWidget* w = i->widget()) {
        // Without a parent the widget counts as a window of its own until it is freed, so it is
        // hidden first. deleteLater lets a widget whose own signal led to the redraw finish its
        // handler.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    // takeAt hands the item to the caller. Deleting a widget's item does not delete the widget,
    // hence the separate steps above.
    delete i;
}
}

// A line edit used as a button: read-only, its text is set by code, and a click emits `touche`, to
// which the owner answers with a choice dialog.
ChampChoix::ChampChoix(const QString& nom, const QString& indice, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(nom);
    setReadOnly(true);
    setPlaceholderText(indice);
    setCursor(Qt::PointingHandCursor);
}

void ChampChoix::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class finishes its own handling before `touche` goes out, because the slot may open
    // a dialog over the field.
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) emit touche();
}

// Opens the list and returns at once; the answer comes later through `choisi`, as the index of the
// clicked row in `lignes`. A `choixCourant` that is no row, such as the -1 of indexOf, ticks
// nothing. Closing the dialog without a click on a row calls nothing.
QDialog* dialogueChoix(QWidget* parent, const QString& titre, const QString& nom, const QStringList& lignes, std::function<void(int)> choisi, int choixCourant)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    // The dialog frees itself on closing, so the returned pointer must not be kept beyond that.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    v->addWidget(texte(titre, d, true, 1.2));
    auto* liste = new QListWidget(d);
    liste->setObjectName(nom + QStringLiteral("_liste"));
    liste->setAccessibleName(titre);
    for (int i = 0; i < lignes.size(); ++i) {
        auto* item = new QListWidgetItem(lignes[i], liste);
        if (i == choixCourant) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            poserIcone(item, QStringLiteral("check"));
        }
    }
    v->addWidget(liste);
    // `choisi` is copied into the slot because this function has returned long before the click.
    QObject::connect(liste, &QListWidget::itemClicked, d, [d, liste, choisi](QListWidgetItem* item) {
        // The row is read before accept() begins closing the dialog that owns the list. The
        // callback comes after it, so whatever it opens or shows does not sit behind a dialog that
        // is still modal.
        const int i = liste->row(item);
        d->accept();
        if (choisi) choisi(i);
    });
    // Room for the title plus 36 per row, with a ceiling: 3 rows give 90 + 108 = 198, 10 rows give
    // 450, and from 11 rows on (486) the height stays at 480 and the list scrolls. An empty list
    // is sized as one row, 126.
    d->resize(360, std::min(480, 90 + 36 * int(std::max<qsizetype>(1, lignes.size()))));
    d->open();
    return d;
}

OperationsScreen* OperationsScreen::depuisArguments(const QVariantMap& a)
{
    // A key missing from the arguments gives an empty text. The values below are passed by
    // position, so their order has to follow the fields of MembreOperations.
    const auto v = [&](const char* cle) { return a.value(QString::fromLatin1(cle)).toString(); };
    return new OperationsScreen({v("membreIu"), v("membreTelephone"), v("membreNomComplet"), v("membreType"), v("secteurCompte"), v("membreIdSuc"),
                                 v("membreSuccursale")});
}

// Makes the fixed frame once: the menu, the stack and the button. Later redraws replace only what
// `_sections` holds, so a widget that must survive them belongs outside that layout.
OperationsScreen::OperationsScreen(MembreOperations membre, QWidget* parent)
    : EcranModule(QStringLiteral("OperationsScreen"), membre.membreNomComplet, parent), _state(new OperationsScreenState(membre, this))
{
    auto* sousTitre = texte(membre.membreTelephone + QStringLiteral(" - ") + membre.membreType, this, false, 0.9, QStringLiteral("sousTitre"));
    sousTitre->setStyleSheet(QStringLiteral("color:grey;"));
    ajouterAction(sousTitre);
    auto* menu = new QToolButton(this);
    menu->setObjectName(QStringLiteral("menuOperations"));
    menu->setAccessibleName(QStringLiteral("Menu"));
    poserIcone(menu, QStringLiteral("more_vert"));
    auto* m = new QMenu(menu);
    m->setObjectName(QStringLiteral("menuOperationsListe"));
    m->addAction(QStringLiteral("Situation"), this, &OperationsScreen::_showSituationMembreBottomSheet)->setObjectName(QStringLiteral("Situation"));
    m->addAction(QStringLiteral("Historique"), this, &OperationsScreen::_showHistoriqueOperationsBottomSheet)->setObjectName(QStringLiteral("Historique"));
    m->addAction(QStringLiteral("Importer"), this, [this] { _state->recevoirOperations(); })->setObjectName(QStringLiteral("Importer"));
    m->addAction(QStringLiteral("Exporter"), this, [this] { _state->envoiOperations(); })->setObjectName(QStringLiteral("Exporter"));
    menu->setMenu(m);
    ouvrirMenuAuClic(menu);
    ajouterAction(menu);

    // build() selects the pages by number: the loading text must be added first (0) and the
    // statistics second (1).
    _pile = new QStackedWidget(this);
    auto* chargement = texte(QStringLiteral("Chargement..."), _pile, false, 1, QStringLiteral("chargement"));
    chargement->setAlignment(Qt::AlignCenter);
    _pile->addWidget(chargement);
    auto* defilement = new QScrollArea(_pile);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    _contenu = new QWidget(defilement);
    _contenu->setObjectName(QStringLiteral("vueStatistiques"));
    _sections = new QVBoxLayout(_contenu);
    _sections->setContentsMargins(16, 16, 16, 80);
    defilement->setWidget(_contenu);
    _pile->addWidget(defilement);
    corps()->addWidget(_pile, 1);
    _nouvelle = new QPushButton(QStringLiteral("Nouvelle opération"), this);
    _nouvelle->setObjectName(QStringLiteral("boutonNouvelleOperation"));
    poserIcone(_nouvelle, QStringLiteral("add"));
    corps()->addWidget(_nouvelle, 0, Qt::AlignHCenter);
    connect(_nouvelle, &QPushButton::clicked, this, &OperationsScreen::_showOperationBottomSheet);

    // The signals are connected once the widgets exist and before initState(): a `redessiner`
    // emitted during it runs build(), which needs `_pile` and `_sections`, and a message emitted
    // earlier would be lost.
    connect(_state, &OperationsScreenState::redessiner, this, &OperationsScreen::build);
    connect(_state, &OperationsScreenState::message, this, [this](const QString& t, const QColor& c) { BarreMessage::afficher(this, t, c); });
    connect(_state, &OperationsScreenState::recuDemande, this, &OperationsScreen::ouvrirRecu);
    _state->initState();
    // Draws the first view even when initState() has emitted nothing yet.
    build();
}

// Any sector other than exactly "ONG", an empty one included, gets the savings wording. The title
// also enters the section's object name, as in "section_Cotisation_USD", so changing the wording
// changes what a search by name finds.
QString OperationsScreen::titreEpargne() const { return _state->secteurCompte == QLatin1String("ONG") ? QStringLiteral("Cotisation") : QStringLiteral("Epargne"); }
QString OperationsScreen::titreCredit() const { return _state->secteurCompte == QLatin1String("ONG") ? QStringLiteral("Emprunts") : QStringLiteral("Crédit"); }

// Throws away every section and makes it again from the state's two statistics maps. No pointer to
// a card or section may therefore be kept from one redraw to the next.
void OperationsScreen::build()
{
    // The sections are rebuilt during loading too, behind the loading text, so they are ready when
    // the page is switched.
    _pile->setCurrentIndex(_state->_chargement ? 0 : 1);
    while (QLayoutItem* i = _sections->takeAt(0)) retirer(i);
    _buildEpargneCards(_sections);
    _buildCreditCards(_sections);
    // The loop above took out the previous stretch with the sections, so it is added again to keep
    // them at the top.
    _sections->addStretch(1);
}

namespace {
QWidget* boiteVide(const QString& icone, const QString& message, QWidget* parent)
{
    auto* b = new QFrame(parent);
    b->setObjectName(QStringLiteral("boiteVide"));
    // The selector names the box, so that the grey background and rounded corners do not pass to
    // the icon and the label inside it. It must stay equal to the object name set above.
    b->setStyleSheet(QStringLiteral("#boiteVide{background:#eeeeee;border-radius:10px;}"));
    auto* h = new QHBoxLayout(b);
    h->addWidget(etiquetteIcone(icone, 24, Qt::gray, b));
    h->addWidget(texte(message, b));
    h->addStretch(1);
    return b;
}

// The card's object name comes from its label, and its amount is a child named "valeur". An amount
// can thus be found as "valeur" under "stat_Solde", within the section of its currency.
QWidget* _buildStatCard(const QString& icone, const QString& libelle, const QString& valeur, const QColor& c, QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(nomValeur(libelle));
    carte->setFixedWidth(160);
    // A QLabel is itself a QFrame, so a plain QFrame rule would also draw a border around the
    // labels of the card. The name read here has to be set beforehand.
    carte->setStyleSheet(QStringLiteral("QFrame#%1{border:1px solid %2;border-radius:10px;}").arg(carte->objectName(), c.name()));
    auto* v = new QVBoxLayout(carte);
    auto* h = new QHBoxLayout;
    h->addWidget(etiquetteIcone(icone, 18, c, carte));
    h->addWidget(texte(libelle, carte));
    h->addStretch(1);
    v->addLayout(h);
    auto* l = texte(valeur, carte, true);
    l->setObjectName(QStringLiteral("valeur"));
    // The visible text may be cut short, so the whole amount stays available in the tooltip, and
    // in the accessible name below.
    l->setToolTip(valeur);
    l->setMinimumWidth(0);
    // Measured with the label's own bold font, which is wider than the regular one. The elision
    // width of 136 has to stay below the card's fixed width of 160, which must also hold the
    // layout's margins.
    const QFontMetrics fm(l->font());
    l->setText(fm.elidedText(valeur, Qt::ElideRight, 136));
    l->setAccessibleName(libelle + QLatin1Char(' ') + valeur);
    v->addWidget(l);
    return carte;
}

// One currency's block: a chip and a title over a row of cards that scrolls sideways. The cards
// appear in the order of the list, and the object name joins title and currency, so that two
// currencies under one title remain distinct.
QWidget* section(const QString& devise, const QString& titre, const QColor& c, const QList<QWidget*>& cartes, QWidget* parent)
{
    auto* s = new QWidget(parent);
    s->setObjectName(QStringLiteral("section_") + titre + QLatin1Char('_') + devise);
    auto* v = new QVBoxLayout(s);
    v->setContentsMargins(0, 8, 0, 8);
    auto* h = new QHBoxLayout;
    h->addWidget(puce(devise, c, s));
    h->addWidget(texte(titre, s, true, 1.1));
    h->addStretch(1);
    v->addLayout(h);
    auto* rangee = new QScrollArea(s);
    rangee->setFrameShape(QFrame::NoFrame);
    rangee->setWidgetResizable(true);
    // The row has a fixed height because its cards extend sideways: four credit cards take at
    // least 4 × 160 = 640 in width, and a narrower page scrolls them instead of squeezing them.
    rangee->setFixedHeight(100);
    auto* interieur = new QWidget(rangee);
    auto* hr = new QHBoxLayout(interieur);
    hr->setContentsMargins(0, 0, 0, 0);
    // The caller makes the cards before this row exists and gives them `_contenu` as parent. The
    // row takes them over here, so that they are freed with the section at the next redraw.
    for (QWidget* w : cartes) {
        w->setParent(interieur);
        hr->addWidget(w);
    }
    hr->addStretch(1);
    rangee->setWidget(interieur);
    v->addWidget(rangee);
    return s;
}
}

// One section per currency key: amounts in different currencies are never added together here. The
// balance arrives computed in `solde`, so its rule is to be changed in the state and not on this
// page.
void OperationsScreen::_buildEpargneCards(QVBoxLayout* v)
{
    if (_state->_statsEpargne.isEmpty()) {
        v->addWidget(boiteVide(QStringLiteral("savings"), QStringLiteral("Aucune opération d'épargne ou cotisation"), _contenu));
        return;
    }
    for (auto it = _state->_statsEpargne.cbegin(); it != _state->_statsEpargne.cend(); ++it) {
        // Captures the iterator by reference to append the current currency, so it is used within
        // one turn of the loop and made anew for the next.
        const auto m = [&](double x) { return OperationsScreenState::_formatMontant(x) + QLatin1Char(' ') + it.key(); };
        v->addWidget(section(it.key(), titreEpargne(), vertType,
                             {_buildStatCard(QStringLiteral("arrow_downward"), QStringLiteral("Dépôts"), m(it->total_depot), vertType, _contenu),
                              _buildStatCard(QStringLiteral("arrow_upward"), QStringLiteral("Retraits"), m(it->total_retrait), Qt::red, _contenu),
                              _buildStatCard(QStringLiteral("account_balance_wallet"), QStringLiteral("Solde"), m(it->solde), bleuType, _contenu)},
                             _contenu));
    }
}

// Same plan as the savings cards, with a fourth card for penalties. The two sets are tested apart,
// so a member with savings alone still gets the empty box for credit.
void OperationsScreen::_buildCreditCards(QVBoxLayout* v)
{
    if (_state->_statsCredit.isEmpty()) {
        v->addWidget(boiteVide(QStringLiteral("credit_card"), QStringLiteral("Aucune opération de crédit"), _contenu));
        return;
    }
    for (auto it = _state->_statsCredit.cbegin(); it != _state->_statsCredit.cend(); ++it) {
        const auto m = [&](double x) { return OperationsScreenState::_formatMontant(x) + QLatin1Char(' ') + it.key(); };
        v->addWidget(section(it.key(), titreCredit(), orangeType,
                             {_buildStatCard(QStringLiteral("add_card"), QStringLiteral("Octroi"), m(it->total_octroi), orangeType, _contenu),
                              _buildStatCard(QStringLiteral("payment"), QStringLiteral("Rembours."), m(it->total_rembours), vertType, _contenu),
                              _buildStatCard(QStringLiteral("warning"), QStringLiteral("Pénalité"), m(it->total_penalite), Qt::red, _contenu),
                              _buildStatCard(QStringLiteral("account_balance_wallet"), QStringLiteral("Solde"), m(it->solde), bleuType, _contenu)},
                             _contenu));
    }
}

void OperationsScreen::ouvrirRecu(const QVariantMap& transaction)
{
    // Serves both the receipt the state asks for through `recuDemande` and a reprint from the
    // history. When no navigator is found around the page, nothing opens.
    if (auto* nav = navigateurDe(this)) nav->push(new ImpressionTransaction(transaction));
}

// The form keeps no values of its own. Its fields mirror the state's controllers, each choice
// calls a method of the state, and `rafraichir` shows the result on `redessiner`. A sheet opened
// again therefore starts from whatever the controllers hold at that time.
void OperationsScreen::_showOperationBottomSheet()
{
    // A second click while the sheet is open does nothing. A sheet that is closed but still exists
    // does not keep a new one from opening.
    if (_feuilleOperation && !_feuilleOperation->estFermee()) return;
    auto& s = *_state;
    auto* f = new FeuilleBas(this, 0.9, QStringLiteral("feuilleOperation"));
    _feuilleOperation = f;
    auto* v = new QVBoxLayout(f->panneau());
    auto* entete = new QHBoxLayout;
    entete->addWidget(etiquetteIcone(QStringLiteral("add_circle"), 28, bleuType, f->panneau()));
    auto* noms = new QVBoxLayout;
    // The sheet's title, which names it for a screen reader; the member it is for below.
    auto* titre = texte(QStringLiteral("Nouvelle opération"), f->panneau(), true, 1.2);
    titre->setObjectName(QStringLiteral("titreFeuille"));
    noms->addWidget(titre);
    noms->addWidget(texte(s.membreNomComplet, f->panneau(), true));
    auto* tel = texte(s.membreTelephone, f->panneau());
    tel->setStyleSheet(QStringLiteral("color:grey;"));
    noms->addWidget(tel);
    entete->addLayout(noms, 1);
    auto* fermer = new QToolButton(f->panneau());
    fermer->setObjectName(QStringLiteral("fermerFeuille"));
    fermer->setAccessibleName(QStringLiteral("Fermer"));
    poserIcone(fermer, QStringLiteral("close"));
    entete->addWidget(fermer);
    v->addLayout(entete);
    auto* trait = new QFrame(f->panneau());
    trait->setFrameShape(QFrame::HLine);
    v->addWidget(trait);
    auto* defil = new QScrollArea(f->panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* formulaire = new QWidget(defil);
    formulaire->setMaximumWidth(760);
    auto* fv = new QVBoxLayout(formulaire);
    defil->setWidget(formulaire);
    v->addWidget(defil, 1);
    connect(fermer, &QToolButton::clicked, f, &FeuilleBas::fermer);

    // Binds one way, from controller to field. The field is the connection's context object: the
    // controllers belong to the state and outlive the sheet, and the link must end with the field.
    const auto lier = [](QLineEdit* champ, ControleurTexte* c) {
        // The controller signals changes only, so the text it already holds is copied once by
        // hand.
        champ->setText(c->text());
        connect(c, &ControleurTexte::textChanged, champ, [champ](const QString& t) {
            // The amount field also writes to its controller. Without this test each typed
            // character would come back as a setText, which moves the cursor to the end of the
            // field.
            if (champ->text() != t) champ->setText(t);
        });
    };
    // Puts a label above its field and names the field for a screen reader. The label is returned
    // so that it can be hidden along with its field, as the operation's is. It captures local
    // variables by reference and so may be called only while this function runs.
    const auto etiquetteChamp = [&](const QString& libelle, QWidget* champ) {
        auto* l = texte(libelle, formulaire, true);
        l->setBuddy(champ);
        champ->setAccessibleName(libelle);
        fv->addWidget(l);
        fv->addWidget(champ);
        return l;
    };
    // 1. Type.
    auto* type = new ChampChoix(QStringLiteral("champType"), QStringLiteral("Sélectionnez le type"), formulaire);
    lier(type, s._typeOperationController);
    etiquetteChamp(QStringLiteral("Type opération"), type);
    connect(type, &ChampChoix::touche, this, [this] {
        auto& s = *_state;
        // indexOf gives -1 while no type is chosen, and the dialog then ticks no row.
        dialogueChoix(this, QStringLiteral("Type d'opération"), QStringLiteral("dialogueType"), s._typesOperation,
                      [this](int i) { _state->_onTypeOperationChange(_state->_typesOperation.value(i)); }, int(s._typesOperation.indexOf(s._typeOperation)));
    });
    // 2. Account (savings or credit), with its add button.
    auto* zoneCompte = new QWidget(formulaire);
    auto* hc = new QVBoxLayout(zoneCompte);
    hc->setContentsMargins(0, 0, 0, 0);
    auto* libelleCompte = texte(QString(), zoneCompte, true);
    auto* ligneCompte = new QHBoxLayout;
    // Not bound to a controller: this field shows the credit or the savings account depending on
    // the type, so `rafraichir` sets its text, label and placeholder.
    auto* compte = new ChampChoix(QStringLiteral("champCompte"), QString(), zoneCompte);
    libelleCompte->setBuddy(compte);
    auto* ajouter = new QToolButton(zoneCompte);
    ajouter->setObjectName(QStringLiteral("ajouterCompte"));
    ajouter->setToolTip(QStringLiteral("Ajouter un nouveau compte"));
    ajouter->setAccessibleName(QStringLiteral("Ajouter un nouveau compte"));
    poserIcone(ajouter, QStringLiteral("add"));
    ligneCompte->addWidget(compte, 1);
    ligneCompte->addWidget(ajouter);
    hc->addWidget(libelleCompte);
    hc->addLayout(ligneCompte);
    fv->addWidget(zoneCompte);
    // 3. Product, 4. amount, 5. operation, 6. currency, 7. payment mode.
    auto* produit = new ChampChoix(QStringLiteral("champProduit"), QStringLiteral("Sélectionnez le produit"), formulaire);
    lier(produit, s._produitController);
    etiquetteChamp(QStringLiteral("Produit ou catégorie"), produit);
    auto* montant = new QLineEdit(formulaire);
    montant->setObjectName(QStringLiteral("champMontant"));
    montant->setPlaceholderText(QStringLiteral("0.00"));
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    lier(montant, s._montantController);
    // Typed or set through the accessibility layer; each side sets the other only on a change.
    connect(montant, &QLineEdit::textChanged, s._montantController, &ControleurTexte::setText);
    etiquetteChamp(QStringLiteral("Montant"), montant);
    auto* operation = new ChampChoix(QStringLiteral("champOperation"), QStringLiteral("Sélectionnez l'opération"), formulaire);
    lier(operation, s._operationController);
    auto* libelleOperation = etiquetteChamp(QStringLiteral("Opération"), operation);
    auto* devise = new ChampChoix(QStringLiteral("champDevise"), QStringLiteral("Sélectionnez la devise"), formulaire);
    lier(devise, s._deviseController);
    etiquetteChamp(QStringLiteral("Devise"), devise);
    auto* paiement = new ChampChoix(QStringLiteral("champPaiement"), QString(), formulaire);
    lier(paiement, s._paymentController);
    etiquetteChamp(QStringLiteral("Mode de paiement"), paiement);
    // 8. Product details card.
    auto* details = new QFrame(formulaire);
    details->setObjectName(QStringLiteral("detailsProduit"));
    details->setStyleSheet(QStringLiteral("#detailsProduit{background:#e3f2fd;border-radius:10px;}"));
    auto* dv = new QVBoxLayout(details);
    fv->addWidget(details);
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer l'opération"), formulaire);
    enregistrer->setObjectName(QStringLiteral("boutonEnregistrer"));
    fv->addWidget(enregistrer);
    fv->addStretch(1);

    // Brings the changing parts of the form in line with the state. It reads everything anew and
    // keeps nothing between calls, so it can run after any change. The widgets are captured as
    // pointers by value, because the local variables end with this function.
    const auto rafraichir = [this, libelleCompte, compte, ajouter, zoneCompte, operation, libelleOperation, details, dv, enregistrer] {
        auto& s = *_state;
        const bool credit = s._typeOperation == QLatin1String("Credit");
        const bool epargne = s._typeOperation == QLatin1String("Epargne") || s._typeOperation == QLatin1String("Cotisation");
        zoneCompte->setVisible(credit || epargne);
        // From here on, a type that is not "Credit" is treated as savings. With no type chosen the
        // texts are still set, but the line above has hidden the whole account zone.
        const bool aComptes = credit ? !s._comptesCredit.isEmpty() : !s._comptesEpargne.isEmpty();
        const QString libelle = credit ? (aComptes ? QStringLiteral("Numéro de compte crédit") : QStringLiteral("Numéro de compte crédit (provisoire)"))
                                       : QStringLiteral("Numéro de compte");
        libelleCompte->setText(libelle);
        compte->setAccessibleName(libelle);
        compte->setPlaceholderText(aComptes ? QStringLiteral("Sélectionnez le compte")
                                            : (credit ? QStringLiteral("Aucun compte crédit") : QStringLiteral("Aucun compte épargne")));
        compte->setText(credit ? s._compteCredit : s._compteEpargne);
        // Passes the kind of account to the add button's slot, which reads it at click time.
        // "Cotisation" becomes "Epargne" here, so the new account sheet receives one of two
        // values.
        ajouter->setProperty("typeCompte", credit ? QStringLiteral("Credit") : QStringLiteral("Epargne"));
        const bool produitChoisi = !s._produitSelectionne.isEmpty();
        // The operation and its label appear once a product is chosen, and disappear again if the
        // state clears the product.
        operation->setVisible(produitChoisi);
        libelleOperation->setVisible(produitChoisi);
        while (QLayoutItem* i = dv->takeAt(0)) retirer(i);
        details->setVisible(produitChoisi && s.secteurCompte != QLatin1String("ONG"));
        // Asks whether the card is shown within its parent, not on screen. The first refresh runs
        // before the sheet opens, when isVisible() is still false for everything in it, and the
        // details of a product already chosen would be left out.
        if (details->isVisibleTo(details->parentWidget())) {
            const auto v = [&](const char* c) { return texteOuVide(s._produitSelectionne.value(QString::fromLatin1(c))); };
            dv->addWidget(texte(QStringLiteral("📋 Détails du produit"), details, true));
            const auto ligne = [&](const QString& l, const QString& val) {
                auto* w = new QWidget(details);
                auto* h = new QHBoxLayout(w);
                h->setContentsMargins(0, 0, 0, 0);
                auto* lb = texte(l, w, true);
                lb->setStyleSheet(QStringLiteral("color:#616161;"));
                h->addWidget(lb);
                h->addWidget(texte(val, w));
                h->addStretch(1);
                dv->addWidget(w);
            };
            if (s.familleEpargne()) {
                ligne(QStringLiteral("📈 DAT:"), v("pourcentage_dat") + QLatin1Char('%'));
                ligne(QStringLiteral("💸 Retrait:"), v("pourcentage_retrait") + QLatin1Char('%'));
                ligne(QStringLiteral("🕒 Fréquence:"), v("frequence_interet"));
            } else {
                ligne(QStringLiteral("📈 Taux:"), v("taux") + QLatin1Char('%'));
                ligne(QStringLiteral("⚠️ Pénalité:"), v("pourcentage_penalite") + QLatin1Char('%'));
                ligne(QStringLiteral("🔁 Remboursement:"), v("mode_remboursement"));
            }
        }
        // Blocks a second save while one is running. The button follows `_enregistrementEnCours`
        // only at a refresh, so the state has to emit `redessiner` when it sets or clears that
        // flag.
        enregistrer->setEnabled(!s._enregistrementEnCours);
    };
    // Called once by hand, so that the sheet opens with the right fields shown.
    rafraichir();
    // The sheet is the context object: the state lives on after it, and without this link the next
    // `redessiner` would reach freed widgets.
    connect(&s, &OperationsScreenState::redessiner, f, rafraichir);

    connect(compte, &ChampChoix::touche, this, [this] {
        auto& s = *_state;
        if (s._typeOperation == QLatin1String("Credit")) {
            // With no account there is nothing to list, and the field's placeholder already says
            // so.
            if (s._comptesCredit.isEmpty()) return;
            QStringList l;
            // One entry of three lines per account, in the order of `_comptesCredit`, since the
            // clicked row is used as an index into that list.
            for (const auto& c : s._comptesCredit)
                l << texteOuVide(c.value(QStringLiteral("numero_compte"))) + QLatin1Char('\n') + texteOuVide(c.value(QStringLiteral("nom_produit"))) +
                         QStringLiteral(" - ") + texteOuVide(c.value(QStringLiteral("devise"))) + QStringLiteral("\nSolde: ") +
                         OperationsScreenState::_formatMontant(c.value(QStringLiteral("octroi")).toDouble() - c.value(QStringLiteral("rembours")).toDouble()) +
                         QLatin1Char(' ') + texteOuVide(c.value(QStringLiteral("devise")));
            dialogueChoix(this, QStringLiteral("Compte crédit"), QStringLiteral("dialogueCompteCredit"), l, [this](int i) {
                // The row is looked up in the state at click time. value(i) gives an empty row if
                // the list has become shorter than the index while the dialog was open.
                _state->choisirCompteCredit(texteOuVide(_state->_comptesCredit.value(i).value(QStringLiteral("numero_compte"))));
            });
        } else {
            if (s._comptesEpargne.isEmpty()) return;
            QStringList l;
            for (const auto& c : s._comptesEpargne)
                l << texteOuVide(c.value(QStringLiteral("numero_compte"))) + QLatin1Char('\n') + texteOuVide(c.value(QStringLiteral("nom_produit"))) +
                         QStringLiteral(" - ") + texteOuVide(c.value(QStringLiteral("devise")));
            dialogueChoix(this, QStringLiteral("Comptes"), QStringLiteral("dialogueComptes"), l, [this](int i) {
                _state->choisirCompteEpargne(texteOuVide(_state->_comptesEpargne.value(i).value(QStringLiteral("numero_compte"))));
            });
        }
    });
    connect(ajouter, &QToolButton::clicked, this, [this, ajouter] { _showAjouterCompteBottomSheet(ajouter->property("typeCompte").toString()); });
    connect(produit, &ChampChoix::touche, this, [this] {
        // A copy travels with the dialog, so that the clicked row still means the product
        // displayed there even if the state reloads its products meanwhile.
        const Lignes catalogue = _state->produitsDuType();
        QStringList l;
        for (const auto& p : catalogue) l << texteOuVide(p.value(QStringLiteral("produit")));
        if (l.isEmpty()) l << QStringLiteral("Aucun produit disponible");
        dialogueChoix(this, QStringLiteral("Produit ou catégorie"), QStringLiteral("dialogueProduit"), l, [this, catalogue](int i) {
            // An empty catalogue still shows one line, "Aucun produit disponible". A click on it
            // gives row 0, and 0 < 0 is false, so nothing is chosen.
            if (i < catalogue.size()) _state->choisirProduit(catalogue[i]);
        });
    });
    connect(operation, &ChampChoix::touche, this, [this] {
        // The dialog shows labels while the state is given the code. The index links the two, so
        // operationsDuType() has to return the same order when the dialog opens and when a row is
        // clicked.
        QStringList l;
        for (const QString& c : _state->operationsDuType()) l << OperationsScreenState::libelleOperation(c);
        dialogueChoix(this, QStringLiteral("Opération"), QStringLiteral("dialogueOperation"), l,
                      [this](int i) { _state->choisirOperation(_state->operationsDuType().value(i)); });
    });
    connect(devise, &ChampChoix::touche, this, [this] {
        dialogueChoix(this, QStringLiteral("Devise"), QStringLiteral("dialogueDevise"), _state->_devises,
                      [this](int i) { _state->choisirDevise(_state->_devises.value(i)); });
    });
    connect(paiement, &ChampChoix::touche, this, [this] {
        dialogueChoix(this, QStringLiteral("Mode de paiement"), QStringLiteral("dialoguePaiement"), _state->_modesPaiement,
                      [this](int i) { _state->choisirModePaiement(_state->_modesPaiement.value(i)); });
    });
    connect(enregistrer, &QPushButton::clicked, this, [this] { _state->_enregistrerOperation(); });
    // Loads the statistics again however the sheet is closed, so that the cards behind it count
    // the operations saved from it.
    connect(f, &FeuilleBas::fermee, this, [this] { _state->_chargerStatistiques(); });
    f->ouvrir();
}

// Works on a draft: the product, the currency and the number stay in this sheet until creerCompte
// receives them, and cancelling drops them. `type` is the add button's property, "Credit" or
// "Epargne".
void OperationsScreen::_showAjouterCompteBottomSheet(const QString& type)
{
    auto& s = *_state;
    auto* f = new FeuilleBas(this, 0.7, QStringLiteral("feuilleNouveauCompte"));
    auto* v = new QVBoxLayout(f->panneau());
    auto* tete = new QHBoxLayout;
    tete->addWidget(etiquetteIcone(type == QLatin1String("Credit") ? QStringLiteral("credit_card") : QStringLiteral("account_balance"), 28, QColor(0x0D, 0x47, 0xA1),
                                   f->panneau()));
    tete->addWidget(texte(QStringLiteral("Créer un nouveau compte ") + type, f->panneau(), true, 1.2), 1);
    v->addLayout(tete);
    v->addWidget(texte(QStringLiteral("Client: ") + s.membreNomComplet, f->panneau()));
    // The generated number is a proposal: the field can be edited, and creation takes the text it
    // holds at the click.
    auto* numero = new QLineEdit(s._genererNumeroCompte(), f->panneau());
    numero->setObjectName(QStringLiteral("champNumeroCompte"));
    numero->setAccessibleName(QStringLiteral("Numéro de compte"));
    QAction* nouveau = actionChamp(numero, icone(QStringLiteral("refresh")), BordChamp::Fin, QStringLiteral("Nouveau numéro"));
    nouveau->setObjectName(QStringLiteral("nouveauNumeroCompte"));
    // A fresh number follows the form's currency, not the sheet's.
    connect(nouveau, &QAction::triggered, numero, [this, numero] { numero->setText(_state->_genererNumeroCompte()); });
    v->addWidget(texte(QStringLiteral("Numéro de compte"), f->panneau(), true));
    v->addWidget(numero);
    // The form's own list of the kind: the merchant's live products, or online the server's.
    Lignes catalogue = type == QLatin1String("Credit") ? s._produitsCredit : s._produitsEpargne;
    // Sorts a copy, so the state's own list keeps its order. The comparison goes by character
    // code: capitals come before small letters, and a name beginning with "É" comes after one
    // beginning with "Z".
    std::sort(catalogue.begin(), catalogue.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value(QStringLiteral("produit")).toString() < b.value(QStringLiteral("produit")).toString();
    });
    auto* produit = new ChampChoix(QStringLiteral("champProduitCompte"), QStringLiteral("Appuyez pour sélectionner"), f->panneau());
    produit->setAccessibleName(QStringLiteral("Produit ou catégorie"));
    // The chosen product is shared by the slots of the field, of its dialog and of the create
    // button. They all run after this function has returned, so a local variable would no longer
    // exist.
    auto choisi = std::make_shared<QVariantMap>();
    if (!s._nomProduit.isEmpty() && !s._produitSelectionne.isEmpty()) *choisi = s._produitSelectionne;
    produit->setText(texteOuVide(choisi->value(QStringLiteral("produit"))));
    v->addWidget(texte(QStringLiteral("Produit ou catégorie"), f->panneau(), true));
    v->addWidget(produit);
    auto* devise = new ChampChoix(QStringLiteral("champDeviseCompte"), QStringLiteral("Appuyez pour sélectionner"), f->panneau());
    devise->setAccessibleName(QStringLiteral("Devise"));
    devise->setText(s._devise);
    v->addWidget(texte(QStringLiteral("Devise"), f->panneau(), true));
    v->addWidget(devise);
    auto* note = texte(QStringLiteral("* Si vous sélectionnez un produit différent, le formulaire principal sera mis à jour"), f->panneau());
    note->setStyleSheet(QStringLiteral("color:gray;font-size:11px;"));
    note->setWordWrap(true);
    v->addWidget(note);
    auto* selection = texte(QString(), f->panneau());
    selection->setObjectName(QStringLiteral("produitSelectionneCompte"));
    selection->setStyleSheet(QStringLiteral("border:1px solid #90CAF9;border-radius:6px;padding:6px;"));
    v->addWidget(selection);
    // To be called after each change of `choisi`, which signals nothing by itself. The line is
    // hidden while no product is chosen.
    const auto montrerChoix = [selection, choisi] {
        selection->setVisible(!choisi->isEmpty());
        selection->setText(QStringLiteral("Produit sélectionné: ") + texteOuVide(choisi->value(QStringLiteral("produit"))));
    };
    montrerChoix();
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), f->panneau());
    annuler->setObjectName(QStringLiteral("annulerCompte"));
    connect(annuler, &QPushButton::clicked, f, &FeuilleBas::fermer);
    auto* creer = new QPushButton(QStringLiteral("Créer le compte"), f->panneau());
    creer->setObjectName(QStringLiteral("boutonCreerCompte"));
    boutons->addWidget(annuler);
    boutons->addWidget(creer);
    v->addLayout(boutons);
    v->addStretch(1);
    // The sorted copy goes into the slot and on into the dialog's callback, so row i remains
    // product i whatever the state loads later.
    connect(produit, &ChampChoix::touche, f, [this, catalogue, produit, choisi, montrerChoix] {
        QStringList l;
        int courant = -1;
        for (const auto& p : catalogue) {
            // The current product is recognised by name. l.size() is read before the name is
            // appended, so it is the row this product is about to take: 0 for the first, 1 for the
            // second. If several rows have that name, the last is ticked.
            if (!choisi->isEmpty() && texteOuVide(p.value(QStringLiteral("produit"))) == texteOuVide(choisi->value(QStringLiteral("produit")))) courant = int(l.size());
            l << texteOuVide(p.value(QStringLiteral("produit")));
        }
        dialogueChoix(this, QStringLiteral("Sélectionner un produit"), QStringLiteral("dialogueProduitCompte"), l,
                      [catalogue, produit, choisi, montrerChoix](int i) {
                          *choisi = catalogue.value(i);
                          produit->setText(texteOuVide(choisi->value(QStringLiteral("produit"))));
                          montrerChoix();
                      },
                      courant);
    });
    connect(devise, &ChampChoix::touche, f, [this, devise] {
        dialogueChoix(this, QStringLiteral("Sélectionner une devise"), QStringLiteral("dialogueDeviseCompte"), _state->_devises,
                      [this, devise](int i) { devise->setText(_state->_devises.value(i)); }, int(_state->_devises.indexOf(devise->text())));
    });
    connect(creer, &QPushButton::clicked, f, [this, f, type, numero, choisi, devise, creer] {
        // Disabled before the work starts, so that a second click cannot ask for the account
        // twice. It is enabled again only when creation reports failure.
        creer->setEnabled(false);
        // The lambda captures nothing on purpose. The lambda object ends with this slot while its
        // coroutine may still be waiting, so captures would be gone; parameters are copied into
        // the coroutine's frame and last as long as it does.
        auto tache = [](QPointer<OperationsScreen> moi, QPointer<FeuilleBas> f, QPointer<QPushButton> b, QString type, QString numero, QVariantMap produit,
                        QString devise) -> QCoro::Task<> {
            if (!moi) co_return;
            OperationsScreenState& s = moi->state();
            // `s` belongs to the page, which may be destroyed during this wait, so it is not used
            // afterwards. The texts were read from the fields before the call, so closing the
            // sheet does not affect them.
            const bool ok = co_await s.creerCompte(type, numero, produit, devise);
            // Success closes the sheet. Failure leaves it open with its entries for another try.
            // The pointers are tested because the user may already have closed it.
            if (ok && f) f->fermer();
            else if (b) b->setEnabled(true);
        };
        tache(this, f, creer, type, numero->text(), *choisi, devise->text());
    });
    f->ouvrir();
}

// The sheet opens with a loading text, and a coroutine then replaces the content of
// `corpsSituation` with an error, a notice that there is no account, or the tables and totals.
void OperationsScreen::_showSituationMembreBottomSheet()
{
    auto* f = new FeuilleBas(this, 0.8, QStringLiteral("feuilleSituation"));
    auto* v = new QVBoxLayout(f->panneau());
    auto* entete = new QHBoxLayout;
    entete->addWidget(etiquetteIcone(QStringLiteral("bar_chart"), 28, bleuType, f->panneau()));
    auto* noms = new QVBoxLayout;
    noms->addWidget(texte(QStringLiteral("Situation financière"), f->panneau(), true, 1.2));
    noms->addWidget(texte(_state->membreNomComplet, f->panneau()));
    entete->addLayout(noms, 1);
    auto* fermer = new QToolButton(f->panneau());
    fermer->setObjectName(QStringLiteral("fermerSituation"));
    fermer->setAccessibleName(QStringLiteral("Fermer"));
    poserIcone(fermer, QStringLiteral("close"));
    connect(fermer, &QToolButton::clicked, f, &FeuilleBas::fermer);
    entete->addWidget(fermer);
    v->addLayout(entete);
    auto* corpsSituation = new QWidget(f->panneau());
    corpsSituation->setObjectName(QStringLiteral("corpsSituation"));
    auto* cv = new QVBoxLayout(corpsSituation);
    cv->addWidget(texte(QStringLiteral("Chargement de la situation..."), corpsSituation));
    v->addWidget(corpsSituation, 1);
    f->ouvrir();
    auto charger = [](QPointer<OperationsScreen> moi, QPointer<QWidget> zone) -> QCoro::Task<> {
        if (!moi) co_return;
        OperationsScreenState& s = moi->state();
        // Read before the wait, because the page and its state may no longer exist after it.
        const bool ong = s.secteurCompte == QLatin1String("ONG");
        QString erreur;
        QPair<Lignes, Lignes> comptes;
        try {
            comptes = co_await s._chargerSituationComptes();
        } catch (const std::exception& e) {
            // Keeps just the text, so that failure and success share the same test below before
            // anything is drawn.
            erreur = QString::fromUtf8(e.what());
        }
        // Closing the sheet during the load frees the zone. The result is then dropped without a
        // message.
        if (!moi || !zone) co_return;
        // The cast relies on `corpsSituation` having been given a QVBoxLayout above; the two must
        // be changed together.
        auto* cv = static_cast<QVBoxLayout*>(zone->layout());
        while (QLayoutItem* i = cv->takeAt(0)) retirer(i);
        if (!erreur.isEmpty()) {
            cv->addWidget(etiquetteIcone(QStringLiteral("error"), 32, Qt::red, zone));
            cv->addWidget(texte(QStringLiteral("Erreur: ") + erreur, zone, false, 1, QStringLiteral("erreurSituation")));
            cv->addStretch(1);
            co_return;
        }
        if (comptes.first.isEmpty() && comptes.second.isEmpty()) {
            cv->addWidget(etiquetteIcone(QStringLiteral("info"), 32, Qt::gray, zone));
            cv->addWidget(texte(QStringLiteral("Aucun compte trouvé"), zone, false, 1, QStringLiteral("aucunCompte")));
            cv->addStretch(1);
            co_return;
        }
        // A QHash has no fixed order, so this list remembers the currencies in the order they are
        // first met, for the totals at the end.
        QStringList ordre;
        QHash<QString, double> totaux;
        // Adds up per currency, with "N/A" standing for an empty one. Balances of 100 USD, 5000
        // CDF and 50 USD give the order USD, CDF and the totals 150 and 5000. A new key starts at
        // 0.
        const auto cumuler = [&](const QString& d, double x) {
            const QString cle = d.isEmpty() ? QStringLiteral("N/A") : d;
            if (!ordre.contains(cle)) ordre << cle;
            totaux[cle] += x;
        };
        // The last column is set in bold because both callers put the balance there. A row shorter
        // than the headings leaves empty cells, as value(c) gives an empty text beyond its end.
        const auto table = [&](const QString& nom, const QStringList& colonnes, const QList<QStringList>& lignes) {
            auto* t = new QTableWidget(int(lignes.size()), int(colonnes.size()), zone);
            t->setObjectName(nom);
            t->setAccessibleName(nom);
            t->setHorizontalHeaderLabels(colonnes);
            t->verticalHeader()->hide();
            t->setEditTriggers(QAbstractItemView::NoEditTriggers);
            t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
            for (int r = 0; r < lignes.size(); ++r)
                for (int c = 0; c < colonnes.size(); ++c) {
                    auto* it = new QTableWidgetItem(lignes[r].value(c));
                    if (c == colonnes.size() - 1) {
                        QFont fo = it->font();
                        fo.setBold(true);
                        it->setFont(fo);
                    }
                    t->setItem(r, c, it);
                }
            // The minimum height grows with the rows: 3 rows give 40 + 96 = 136.
            t->setMinimumHeight(40 + 32 * int(lignes.size()));
            cv->addWidget(t);
        };
        // A missing, null or non-numeric column counts as 0.
        const auto n = [](const QVariantMap& l, const char* c) { return l.value(QString::fromLatin1(c)).toDouble(); };
        if (!comptes.first.isEmpty()) {
            cv->addWidget(puce(ong ? QStringLiteral("COMPTE COTISATION") : QStringLiteral("COMPTES ÉPARGNE"), vertType, zone));
            QList<QStringList> lignes;
            for (const auto& l : comptes.first) {
                // The savings balance is what came in less what went out: interest is already in.
                const double solde = n(l, "entree") - n(l, "sortie");
                cumuler(texteOuVide(l.value(QStringLiteral("devise"))), solde);
                lignes << QStringList{texteOuVide(l.value(QStringLiteral("numero_compte"))), texteOuVide(l.value(QStringLiteral("nom_produit"))),
                                      texteOuVide(l.value(QStringLiteral("devise"))), OperationsScreenState::_formatMontant(n(l, "entree")),
                                      OperationsScreenState::_formatMontant(n(l, "sortie")), OperationsScreenState::_formatMontant(solde)};
            }
            table(QStringLiteral("tableEpargne"), {"N° Compte", "Produit", "Devise", "Dépôt", "Retrait", "Solde"}, lignes);
        }
        if (!comptes.second.isEmpty()) {
            cv->addWidget(puce(QStringLiteral("COMPTES CRÉDIT"), orangeType, zone));
            QList<QStringList> lignes;
            for (const auto& l : comptes.second) {
                const double solde = n(l, "octroi") - n(l, "rembours") - n(l, "penalite");
                cumuler(texteOuVide(l.value(QStringLiteral("devise"))), solde);
                lignes << QStringList{texteOuVide(l.value(QStringLiteral("numero_compte"))), texteOuVide(l.value(QStringLiteral("nom_produit"))),
                                      texteOuVide(l.value(QStringLiteral("devise"))), OperationsScreenState::_formatMontant(n(l, "octroi")),
                                      OperationsScreenState::_formatMontant(n(l, "rembours")), OperationsScreenState::_formatMontant(solde)};
            }
            table(QStringLiteral("tableCredit"), {"N° Compte", "Produit", "Devise", "Octroi", "Rembours.", "Solde"}, lignes);
        }
        QStringList total;
        // One line per currency, in the order in which the tables above met them.
        for (const QString& d : ordre) total << OperationsScreenState::_formatMontant(totaux.value(d)) + QLatin1Char(' ') + d;
        cv->addWidget(texte(QStringLiteral("Total général"), zone, true, 1.1));
        cv->addWidget(texte(total.join(QLatin1Char('\n')), zone, true, 1, QStringLiteral("totalGeneral")));
        cv->addStretch(1);
    };
    // Runs up to its first wait at once, then returns to the event loop. `this` and the zone
    // become QPointers as they are passed.
    charger(this, corpsSituation);
}

// Returns a frame without a parent; it belongs to the caller until a layout takes it.
// `apresSuppression` is handed on to confirmDelete, which runs it after a successful deletion.
QWidget* OperationsScreen::_buildOperationCard(const QVariantMap& l, std::function<void()> apresSuppression)
{
    const QString type = texteOuVide(l.value(QStringLiteral("type"))), op = texteOuVide(l.value(QStringLiteral("operation")));
    const QColor c = getTypeColor(type);
    auto* carte = new QFrame;
    carte->setObjectName(QStringLiteral("carteOperation"));
    // All the cards share one object name, so this property tells which operation a card shows.
    carte->setProperty("iu", texteOuVide(l.value(QStringLiteral("iu"))));
    carte->setStyleSheet(QStringLiteral("QFrame#carteOperation{border:1px solid %1;border-radius:10px;}").arg(c.name()));
    auto* v = new QVBoxLayout(carte);
    auto* entete = new QFrame(carte);
    entete->setObjectName(QStringLiteral("enteteCarte"));
    // The type's colour at 30/255 opacity as a light tint. HexArgb is needed to keep the alpha, as
    // the default name drops it: the green becomes #1e2e7d32, where 1e is 30.
    entete->setStyleSheet(QStringLiteral("QFrame#enteteCarte{background:%1;border-radius:8px;}").arg(QColor(c.red(), c.green(), c.blue(), 30).name(QColor::HexArgb)));
    auto* h = new QHBoxLayout(entete);
    h->addWidget(etiquetteIcone(getOperationIcon(op), 22, c, entete));
    auto* titres = new QVBoxLayout;
    auto* lib = texte(OperationsScreenState::libelleOperation(op).toUpper(), entete, true);
    lib->setStyleSheet(QStringLiteral("color:%1;").arg(c.name()));
    titres->addWidget(lib);
    auto* date = texte(texteOuVide(l.value(QStringLiteral("date_operation"))), entete);
    date->setStyleSheet(QStringLiteral("color:grey;"));
    titres->addWidget(date);
    h->addLayout(titres, 1);
    h->addWidget(puce(QStringLiteral("#") + texteOuVide(l.value(QStringLiteral("iu"))), c, entete));
    v->addWidget(entete);
    // Fills a missing or empty column with "N/A", so that no caption stands without a value. The
    // payment mode below is left out altogether when empty.
    const auto ouNA = [&](const char* cle) {
        const QString t = texteOuVide(l.value(QString::fromLatin1(cle)));
        return t.isEmpty() ? QStringLiteral("N/A") : t;
    };
    auto* corpsCarte = new QHBoxLayout;
    auto* gauche = new QVBoxLayout;
    gauche->addWidget(texte(QStringLiteral("Type"), carte));
    gauche->addWidget(texte(ouNA("type"), carte, true));
    gauche->addWidget(texte(QStringLiteral("N° Compte"), carte));
    gauche->addWidget(texte(ouNA("numero_compte"), carte, true));
    gauche->addWidget(texte(QStringLiteral("Produit"), carte));
    gauche->addWidget(texte(ouNA("nom_produit"), carte, true));
    const QString mode = texteOuVide(l.value(QStringLiteral("mode_paiement")));
    if (!mode.isEmpty()) gauche->addWidget(texte(QStringLiteral("Mode: ") + mode, carte));
    corpsCarte->addLayout(gauche, 1);
    auto* montant = puce(OperationsScreenState::_formatMontant(l.value(QStringLiteral("montant")).toDouble()) + QLatin1Char(' ') +
                             texteOuVide(l.value(QStringLiteral("devise"))),
                         c, carte);
    montant->setObjectName(QStringLiteral("montantOperation"));
    corpsCarte->addWidget(montant, 0, Qt::AlignTop);
    v->addLayout(corpsCarte);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    // The card's buttons say the operation they act on: its kind, its amount and its number.
    const QString operation = (OperationsScreenState::libelleOperation(op) + QLatin1Char(' ') + montant->text() + QStringLiteral(" #") +
                               texteOuVide(l.value(QStringLiteral("iu")))).simplified();
    auto* reimprimer = new QPushButton(QStringLiteral("Réimprimer"), carte);
    reimprimer->setObjectName(QStringLiteral("boutonReimprimer"));
    reimprimer->setAccessibleName(QStringLiteral("Réimprimer ") + operation);
    poserIcone(reimprimer, QStringLiteral("print"));
    boutons->addWidget(reimprimer);
    // The row is copied into the slot, because the sheet's list may be loaded again while the card
    // still exists.
    connect(reimprimer, &QPushButton::clicked, this, [this, l] { reimprimerOperation(l); });
    // The role is read when the card is made, so a change of role shows at the next rebuild of the
    // list. For any value other than "Admin" the button is not created at all.
    if (_state->_role == QLatin1String("Admin")) {
        auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), carte);
        supprimer->setObjectName(QStringLiteral("boutonSupprimer"));
        supprimer->setAccessibleName(QStringLiteral("Supprimer ") + operation);
        supprimer->setStyleSheet(QStringLiteral("color:#c62828;"));
        poserIcone(supprimer, QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28));
        boutons->addWidget(supprimer);
        connect(supprimer, &QPushButton::clicked, this, [this, l, apresSuppression] { confirmDelete(l, apresSuppression); });
    }
    v->addLayout(boutons);
    return carte;
}

// Asks first and deletes only from the confirm button's slot. The function returns as soon as the
// dialog is open, so the row and the callback are copied into that slot.
void OperationsScreen::confirmDelete(const QVariantMap& l, std::function<void()> apresSuppression)
{
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueConfirmation"));
    d->setWindowTitle(QStringLiteral("Confirmation"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* h = new QHBoxLayout;
    h->addWidget(etiquetteIcone(QStringLiteral("warning"), 24, QColor(0xEF, 0x6C, 0x00), d));
    h->addWidget(texte(QStringLiteral("Confirmation"), d, true, 1.2));
    h->addStretch(1);
    v->addLayout(h);
    v->addWidget(texte(QStringLiteral("Voulez-vous vraiment supprimer cette opération ?\n\nOpération: ") +
                           OperationsScreenState::libelleOperation(texteOuVide(l.value(QStringLiteral("operation")))) + QStringLiteral("\nMontant: ") +
                           OperationsScreenState::_formatMontant(l.value(QStringLiteral("montant")).toDouble()) + QLatin1Char(' ') +
                           texteOuVide(l.value(QStringLiteral("devise"))),
                       d));
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), d);
    supprimer->setObjectName(QStringLiteral("boutonConfirmerSuppression"));
    supprimer->setStyleSheet(QStringLiteral("color:#c62828;"));
    boutons->addWidget(annuler);
    boutons->addWidget(supprimer);
    v->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(supprimer, &QPushButton::clicked, this, [this, d, l, apresSuppression] {
        // accept() closes the dialog, which is freed later by the event loop, so the values
        // captured by this slot can still be copied into the task below.
        d->accept();
        // Captures nothing, as in the account sheet, since the dialog and this slot are gone
        // before the deletion ends. The row and the callback travel as parameters.
        auto tache = [](QPointer<OperationsScreen> moi, QVariantMap ligne, std::function<void()> apres) -> QCoro::Task<> {
            if (!moi) co_return;
            OperationsScreenState& s = moi->state();
            QString erreur;
            try {
                co_await s._supprimerOperationHybride(ligne);
            } catch (const std::exception& e) {
                erreur = QString::fromUtf8(e.what());
            }
            // If the page was closed during the wait, there is nowhere left to show an error and
            // no list to reload.
            if (!moi) co_return;
            // After a failure the callback is skipped, so the history keeps showing the operation.
            if (!erreur.isEmpty()) {
                BarreMessage::afficher(moi, QStringLiteral("Erreur: ") + erreur, BarreMessage::rouge());
                co_return;
            }
            if (apres) apres();
        };
        tache(this, l, apresSuppression);
    });
    d->open();
}

void OperationsScreen::reimprimerOperation(const QVariantMap& l)
{
    try {
        // donneesReimpression may throw while it gathers the receipt's data. The error is then
        // shown on the page and no receipt opens.
        ouvrirRecu(_state->donneesReimpression(l));
    } catch (const std::exception& e) {
        BarreMessage::afficher(this, QStringLiteral("Erreur lors de la réimpression: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}

// Rebuilds the history's cards and its footer. `recherche` must already be in small letters,
// because the rows are lowered before comparing; `saisie` is the same text as typed, for the
// message. `liste` must have a QVBoxLayout.
void OperationsScreen::remplirHistorique(QWidget* liste, QLabel* pied, const Lignes& lignes, const QString& recherche, const QString& saisie,
                                         std::function<void()> recharger)
{
    auto* v = static_cast<QVBoxLayout*>(liste->layout());
    while (QLayoutItem* i = v->takeAt(0)) retirer(i);
    const auto passe = [&](const QVariantMap& l) {
        if (recherche.isEmpty()) return true;
        // Each column is searched by itself, so a text that spans two of them finds nothing, while
        // "50" finds an operation number 1504. The amount is compared in the form texteValeur
        // gives, which need not be the formatted one on the card.
        for (const char* c : {"iu", "date_operation", "montant", "devise", "operation", "type", "numero_compte"}) {
            const QVariant x = l.value(QString::fromLatin1(c));
            if (x.isValid() && !x.isNull() && texteValeur(x).toLower().contains(recherche)) return true;
        }
        return false;
    };
    int n = 0;
    for (const auto& l : lignes) {
        if (!passe(l)) continue;
        ++n;
        // After a deletion the sheet's list loads again; the deletion itself sends the member's rows.
        v->addWidget(_buildOperationCard(l, recharger));
    }
    // The two cases differ in wording and icon: without a search the member has no operation, with
    // one the filter let nothing through.
    if (n == 0) {
        v->addWidget(etiquetteIcone(recherche.isEmpty() ? QStringLiteral("inbox") : QStringLiteral("search_off"), 40, Qt::gray, liste), 0, Qt::AlignHCenter);
        v->addWidget(texte(recherche.isEmpty() ? QStringLiteral("Aucune opération trouvée") : QStringLiteral("Aucun résultat pour \"") + saisie + QLatin1Char('"'),
                           liste, false, 1, QStringLiteral("historiqueVide")),
                     0, Qt::AlignHCenter);
    }
    v->addStretch(1);
    // The total counts all the loaded rows and the second number those shown. With 12 rows and 3
    // matches the footer reads "Total: 12 opération(s) — 3 résultat(s)".
    pied->setText(QStringLiteral("Total: %1 opération(s)").arg(lignes.size()) + (recherche.isEmpty() ? QString() : QStringLiteral(" — %1 résultat(s)").arg(n)));
}

void OperationsScreen::_showHistoriqueOperationsBottomSheet()
{
    auto* f = new FeuilleBas(this, 0.9, QStringLiteral("feuilleHistorique"));
    auto* v = new QVBoxLayout(f->panneau());
    auto* entete = new QHBoxLayout;
    entete->addWidget(etiquetteIcone(QStringLiteral("history"), 28, bleuType, f->panneau()));
    auto* noms = new QVBoxLayout;
    noms->addWidget(texte(QStringLiteral("Historique des opérations"), f->panneau(), true, 1.2));
    noms->addWidget(texte(QStringLiteral("Toutes les transactions"), f->panneau()));
    entete->addLayout(noms, 1);
    auto* fermer = new QToolButton(f->panneau());
    fermer->setObjectName(QStringLiteral("fermerHistorique"));
    fermer->setAccessibleName(QStringLiteral("Fermer"));
    poserIcone(fermer, QStringLiteral("close"));
    connect(fermer, &QToolButton::clicked, f, &FeuilleBas::fermer);
    entete->addWidget(fermer);
    v->addLayout(entete);
    auto* ligneRecherche = new QHBoxLayout;
    auto* recherche = new QLineEdit(f->panneau());
    recherche->setObjectName(QStringLiteral("rechercheHistorique"));
    recherche->setAccessibleName(QStringLiteral("Rechercher"));
    recherche->setPlaceholderText(QStringLiteral("Rechercher par N° opération, montant, date..."));
    actionChamp(recherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    auto* effacer = new QToolButton(f->panneau());
    effacer->setObjectName(QStringLiteral("effacerRecherche"));
    effacer->setAccessibleName(QStringLiteral("Effacer la recherche"));
    poserIcone(effacer, QStringLiteral("clear"));
    effacer->hide();
    ligneRecherche->addWidget(recherche, 1);
    ligneRecherche->addWidget(effacer);
    v->addLayout(ligneRecherche);
    auto* defil = new QScrollArea(f->panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* liste = new QWidget(defil);
    liste->setObjectName(QStringLiteral("listeHistorique"));
    auto* lv = new QVBoxLayout(liste);
    lv->addWidget(texte(QStringLiteral("Chargement des opérations..."), liste));
    defil->setWidget(liste);
    v->addWidget(defil, 1);
    auto* pied = texte(QString(), f->panneau(), true, 1, QStringLiteral("piedHistorique"));
    v->addWidget(pied);
    // Holds the last loaded rows, so that each keystroke filters in memory instead of loading
    // again. It is shared because the slots and the loading coroutine outlive this function.
    auto lignes = std::make_shared<Lignes>();
    // Tells "not loaded yet" from "loaded and empty". Without it, typing during the first load
    // would replace the loading text with a notice that nothing was found.
    auto charge = std::make_shared<bool>(false);
    // Created empty and filled further down, because the display and the reload need each other:
    // the display gives the reload to each card, and the reload ends by displaying.
    auto recharger = std::make_shared<std::function<void()>>();
    // Weakly held here: the reload itself holds this display.
    const auto afficherListe = [this, liste, pied, recherche, lignes, charge, effacer, rw = std::weak_ptr<std::function<void()>>(recharger)] {
        effacer->setVisible(!recherche->text().isEmpty());
        const auto r = rw.lock();
        // The text goes in twice, in small letters for matching and as typed for the message. The
        // cards receive a copy of the reload, or an empty function if it no longer exists.
        if (*charge) remplirHistorique(liste, pied, *lignes, recherche->text().toLower(), recherche->text(), r ? *r : std::function<void()>());
    };
    connect(recherche, &QLineEdit::textChanged, f, afficherListe);
    // Clearing the field emits textChanged, which filters the list again and hides this button, so
    // no further call is needed.
    connect(effacer, &QToolButton::clicked, recherche, &QLineEdit::clear);
    auto charger = [](QPointer<OperationsScreen> moi, std::shared_ptr<Lignes> lignes, std::shared_ptr<bool> charge, QPointer<FeuilleBas> f,
                      std::function<void()> afficher) -> QCoro::Task<> {
        if (!moi) co_return;
        OperationsScreenState& s = moi->state();
        const Lignes l = co_await s._getAllOperations();
        // The display uses plain pointers to widgets of the sheet, so it may run only while the
        // sheet exists.
        if (!moi || !f) co_return;
        *lignes = l;
        *charge = true;
        // Comes after the rows and the flag are set, since the display leaves the list alone while
        // the flag is false.
        afficher();
    };
    // A deletion still in progress keeps its own copy of the reload and may call it after the
    // sheet has gone. This pointer is then null, and the load ends without touching the widgets.
    QPointer<FeuilleBas> feuille(f);
    *recharger = [this, lignes, charge, feuille, afficherListe, charger] { charger(this, lignes, charge, feuille, afficherListe); };
    // The sheet keeps its reload for as long as it lives.
    connect(f, &QObject::destroyed, [recharger] {});
    f->ouvrir();
    // Started after the sheet is opened, so that the loading text is on screen during the wait,
    // and after the reload is filled, since the first display already passes it to the cards.
    charger(this, lignes, charge, f, afficherListe);
}
}
