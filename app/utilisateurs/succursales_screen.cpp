/*
 * Shows the merchant's branches as cards, with search, import, addition, editing, switching and
 * product copying. The page holds widgets and the search mode, while a state object holds the
 * lists and busy flags and does the work. User actions call the state, whose change signal makes
 * the page rebuild its cards, and whose message signal shows a message bar. The dialogs that add,
 * edit or copy hand over to a coroutine that blocks their dismissal, awaits the state and then
 * closes them.
 */
#include "utilisateurs/succursales_screen.h"
#include "components/icone.h"
#include "components/bouton_outil.h"
#include "services/texte_valeur.h"
#include "components/barre_message.h"
#include "components/logo.h"
#include "components/registre_ecrans.h"
#include "components/navigateur.h"
#include "utilisateurs/succursales_service.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The object name lets the button be looked up, and the label doubles as its accessible name
// unless the caller replaces it.
QPushButton* bouton(QWidget* parent, const QString& nom, const QString& libelle)
{
    auto* b = new QPushButton(libelle, parent);
    b->setObjectName(nom);
    b->setAccessibleName(libelle);
    return b;
}

QWidget* indicateur(QWidget* parent)
{
    auto* p = new QProgressBar(parent);
    // An equal minimum and maximum of 0 turn the bar into a continuous busy indicator, as no
    // progress figure is available.
    p->setRange(0, 0);
    p->setTextVisible(false);
    p->setMaximumWidth(160);
    p->setAccessibleName(QStringLiteral("Chargement"));
    return p;
}
}

// The dialog deletes itself once closed. Code that may run after the closing must therefore hold
// it through a QPointer.
DialogueSuccursale::DialogueSuccursale(QWidget* parent, const QString& nom, const QString& titre) : QDialog(parent)
{
    setObjectName(nom);
    setWindowTitle(titre);
    setAccessibleName(titre);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
}

// Escape, the window's close button and Cancel all arrive here. While a save is running the
// request is ignored, so the dialog stays until the coroutine accepts it.
void DialogueSuccursale::reject()
{
    if (!_enregistrement) QDialog::reject();
}

SuccursalPage::SuccursalPage(QWidget* parent) : QWidget(parent), _etat(new SuccursalPageState(this))
{
    setObjectName(QStringLiteral("SuccursalPage"));
    auto* racine = new QVBoxLayout(this);

    // App bar.
    auto* barre = new QHBoxLayout;
    auto* retourBtn = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retourBtn, &QToolButton::clicked, this, [this] { retour(); });
    barre->addWidget(retourBtn);
    auto* titres = new QVBoxLayout;
    _titre = new QLabel(QStringLiteral("Succursales"), this);
    _titre->setObjectName(QStringLiteral("titre"));
    _titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("compteSuccursales"));
    _compte->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    titres->addWidget(_titre);
    titres->addWidget(_compte);
    _recherche = new QLineEdit(this);
    _recherche->setObjectName(QStringLiteral("champRecherche"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher..."));
    _recherche->setAccessibleName(QStringLiteral("Rechercher"));
    // The field shares the column of the title and the count; _toggleSearch shows either it or
    // them.
    _recherche->hide();
    titres->addWidget(_recherche);
    barre->addLayout(titres, 1);
    _boutonRecherche = boutonOutil(this, QStringLiteral("rechercher"), QStringLiteral("Rechercher"), QStringLiteral("search"));
    connect(_boutonRecherche, &QToolButton::clicked, this, [this] { _toggleSearch(); });
    barre->addWidget(_boutonRecherche);
    _fermerRecherche = boutonOutil(this, QStringLiteral("fermerRecherche"), QStringLiteral("Fermer la recherche"), QStringLiteral("close"));
    _fermerRecherche->hide();
    connect(_fermerRecherche, &QToolButton::clicked, this, [this] { _toggleSearch(); });
    barre->addWidget(_fermerRecherche);
    _logo = new Logo(28, this);
    barre->addWidget(_logo);
    _menu = boutonOutil(this, QStringLiteral("menuSuccursales"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    ouvrirMenuAuClic(_menu);
    auto* menu = new QMenu(_menu);
    menu->setObjectName(QStringLiteral("menuActions"));
    auto* importer = menu->addAction(QStringLiteral("Importer les Succursales"));
    importer->setObjectName(QStringLiteral("importer"));
    // The import starts at once, whereas the copy entry opens a dialog first because it needs two
    // branches.
    connect(importer, &QAction::triggered, this, [this] { _etat->synchroniserCategories(); });
    auto* copier = menu->addAction(QStringLiteral("Copier les produits"));
    copier->setObjectName(QStringLiteral("copierProduits"));
    connect(copier, &QAction::triggered, this, [this] { _showCopyProductsDialog(); });
    _menu->setMenu(menu);
    barre->addWidget(_menu);
    racine->addLayout(barre);

    // Body: progress, list or empty text, under a busy veil.
    _corps = new QStackedWidget(this);
    _corps->setObjectName(QStringLiteral("corps"));
    auto* chargement = new QWidget(_corps);
    auto* lc = new QVBoxLayout(chargement);
    lc->addWidget(indicateur(chargement), 0, Qt::AlignCenter);
    // Pages are chosen by number in redessiner: 0 is the progress, 1 the list, 2 the empty text.
    // Changing the order in which they are added means changing those numbers too.
    _corps->addWidget(chargement);
    auto* defilement = new QScrollArea(_corps);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    _liste = new QWidget;
    _liste->setObjectName(QStringLiteral("listeSuccursales"));
    _liste->setAccessibleName(QStringLiteral("Succursales"));
    _listeLayout = new QVBoxLayout(_liste);
    // This stretch must remain the last item: it pushes the cards to the top, and redessiner
    // counts on it when it clears and fills the layout.
    _listeLayout->addStretch();
    defilement->setWidget(_liste);
    _corps->addWidget(defilement);
    _vide = new QLabel(_corps);
    _vide->setObjectName(QStringLiteral("aucuneSuccursale"));
    _vide->setAlignment(Qt::AlignCenter);
    _corps->addWidget(_vide);
    racine->addWidget(_corps, 1);

    _ajouter = bouton(this, QStringLiteral("ajouter"), QStringLiteral("+"));
    // "+" tells a screen reader nothing, so the accessible name set from the label is replaced.
    _ajouter->setAccessibleName(QStringLiteral("Ajouter une succursale"));
    _ajouter->setToolTip(QStringLiteral("Ajouter une succursale"));
    _ajouter->setFixedSize(56, 56);
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{border-radius:28px;background:#002060;color:white;font-size:24px;}"
                                           "QPushButton:disabled{background:#8892a8;}"));
    connect(_ajouter, &QPushButton::clicked, this, [this] { _showAddSuccursalDialog(); });
    racine->addWidget(_ajouter, 0, Qt::AlignRight);

    // The veil is in no layout, since it has to lie over the body. Its geometry is copied from
    // _corps on each resize and each redraw.
    _voile = new QWidget(this);
    _voile->setObjectName(QStringLiteral("voileOccupe"));
    _voile->setAttribute(Qt::WA_StyledBackground);
    // The selector by name keeps the dark background off the progress bar inside the veil.
    _voile->setStyleSheet(QStringLiteral("#voileOccupe{background:rgba(0,0,0,90);}"));
    auto* lv = new QVBoxLayout(_voile);
    lv->addWidget(indicateur(_voile), 0, Qt::AlignCenter);
    _voile->hide();

    // The connections are made before initState, so that a change or message it emits at once is
    // not lost. The redraw before it gives the page a first content.
    connect(_recherche, &QLineEdit::textChanged, _etat, &SuccursalPageState::setRecherche);
    connect(_etat, &SuccursalPageState::change, this, [this] { redessiner(); });
    connect(_etat, &SuccursalPageState::message, this, [this](const QString& t) { BarreMessage::afficher(this, t); });
    redessiner();
    _etat->initState();
}

void SuccursalPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _voile->setGeometry(_corps->geometry());
}

// Goes to the dashboard rather than popping one page from the navigator.
void SuccursalPage::retour()
{
    allerAccueil(this);
}

// Swaps the app bar between its normal and search forms; the same method serves the search button
// and the close button.
void SuccursalPage::_toggleSearch()
{
    _modeRecherche = !_modeRecherche;
    // The mode is already off when the text is cleared, so a redraw caused by the emptied search
    // shows the full list. Clearing an empty field emits no signal.
    if (!_modeRecherche) _recherche->clear();
    _titre->setVisible(!_modeRecherche);
    _compte->setVisible(!_modeRecherche);
    _recherche->setVisible(_modeRecherche);
    _boutonRecherche->setVisible(!_modeRecherche);
    _menu->setVisible(!_modeRecherche);
    _logo->setVisible(!_modeRecherche);
    _fermerRecherche->setVisible(_modeRecherche);
    if (_modeRecherche) _recherche->setFocus();
}

// Builds the card of one branch. The click handlers keep their own copy of the map, because the
// list it comes from can be replaced while the card is shown.
QWidget* SuccursalPage::carte(const QVariantMap& s)
{
    const QString id = texteOuVide(s.value(QStringLiteral("id_suc")));
    auto* c = new QFrame(_liste);
    c->setObjectName(QStringLiteral("succursale_") + id);
    c->setFrameShape(QFrame::StyledPanel);
    auto* l = new QHBoxLayout(c);
    auto* textes = new QVBoxLayout;
    const QString nom = texteOuVide(s.value(QStringLiteral("nom_succursal")));
    auto* n = new QLabel(nom.isEmpty() ? QStringLiteral("Sans nom") : nom, c);
    n->setObjectName(QStringLiteral("nom"));
    n->setStyleSheet(QStringLiteral("font-weight:bold;"));
    auto* d = new QLabel(texteOuVide(s.value(QStringLiteral("secteur"))) + QLatin1Char('\n') + id, c);
    d->setObjectName(QStringLiteral("details"));
    d->setStyleSheet(QStringLiteral("color:grey;"));
    textes->addWidget(n);
    textes->addWidget(d);
    l->addLayout(textes, 1);
    auto* modifier = boutonOutil(c, QStringLiteral("modifier"), QStringLiteral("Modifier"), QStringLiteral("edit"));
    connect(modifier, &QToolButton::clicked, this, [this, s] { _showEditSuccursalDialog(s); });
    l->addWidget(modifier);
    // The current branch gets no switch button. The comparison is made when the card is built, so
    // a change of branch appears at the next redraw.
    if (id != _etat->idsucCourant) {
        auto* basculer = boutonOutil(c, QStringLiteral("basculer"), QStringLiteral("Basculer vers cette succursale"), QStringLiteral("swap_horiz"));
        connect(basculer, &QToolButton::clicked, this, [this, s] { _showSwitchSuccursalDialog(s); });
        l->addWidget(basculer);
    }
    return c;
}

// Rebuilds the whole page content from the state: count, busy veil, cards, then the visible page.
// No card is reused, so the method can be called after any change.
void SuccursalPage::redessiner()
{
    _compte->setText(QString::number(_etat->succursales.size()) + QStringLiteral(" enregistrée·s"));
    // Two separate flags can keep the page busy, and it is released when both are down.
    const bool occupe = _etat->busy || _etat->copyBusy;
    _ajouter->setEnabled(!occupe);
    // The body may have moved since the last resize event, so the veil is placed again before it
    // is shown.
    _voile->setGeometry(_corps->geometry());
    _voile->setVisible(occupe);
    if (occupe) _voile->raise();

    // Stops at one item, the final stretch. With 3 cards the count goes from 4 to 1 in three
    // turns, always taking index 0.
    while (_listeLayout->count() > 1) {
        QLayoutItem* it = _listeLayout->takeAt(0);
        if (QWidget* w = it->widget()) {
            // Out of the tree at once: only the cards shown can be found.
            w->hide();
            w->setParent(nullptr);
            // The deletion is deferred because a redraw may start from a signal of the card
            // itself, which must outlive its delivery.
            w->deleteLater();
        }
        // takeAt hands over the layout item, which does not own the widget, so it is deleted
        // separately.
        delete it;
    }
    // The filtered list counts in search mode alone; the count in the app bar is that of all the
    // branches.
    const auto& liste = _modeRecherche ? _etat->filtrees : _etat->succursales;
    // Inserts just before the stretch and so keeps the order of the list: with two cards in place
    // the count is 3 and the next card goes to index 2.
    for (const auto& s : liste) _listeLayout->insertWidget(_listeLayout->count() - 1, carte(s));
    if (occupe)
        _corps->setCurrentIndex(0);
    else if (liste.isEmpty()) {
        // The text depends on the search: with 4 branches and a search that matches none, it reads
        // "Aucun résultat"; with no branch and no search, "Aucune succursale".
        _vide->setText(_etat->recherche.isEmpty() ? QStringLiteral("Aucune succursale") : QStringLiteral("Aucun résultat"));
        _corps->setCurrentIndex(2);
    } else
        _corps->setCurrentIndex(1);
}

// Builds the addition dialog and returns while it is open. The rest happens in the handler of the
// save button, then in _enregistrerAjout.
void SuccursalPage::_showAddSuccursalDialog()
{
    auto* d = new DialogueSuccursale(this, QStringLiteral("DialogueAjoutSuccursale"), QStringLiteral("Ajouter une succursale"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Ajouter une succursale"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* form = new QFormLayout;
    auto* nom = new QLineEdit(d);
    nom->setObjectName(QStringLiteral("nomSuccursale"));
    nom->setAccessibleName(QStringLiteral("Nom de la succursale"));
    form->addRow(QStringLiteral("Nom de la succursale"), nom);
    auto* erreur = new QLabel(QStringLiteral("Champ requis"), d);
    erreur->setObjectName(QStringLiteral("erreurNom"));
    erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    erreur->hide();
    form->addRow(QString(), erreur);
    auto* secteur = new QComboBox(d);
    secteur->setObjectName(QStringLiteral("secteur"));
    secteur->setAccessibleName(QStringLiteral("Secteur"));
    secteur->addItems(SuccursalPageState::secteurs());
    form->addRow(QStringLiteral("Secteur"), secteur);
    l->addLayout(form);
    auto* boutons = new QHBoxLayout;
    auto* annuler = bouton(d, QStringLiteral("annuler"), QStringLiteral("Annuler"));
    auto* enregistrer = bouton(d, QStringLiteral("enregistrer"), QStringLiteral("Enregistrer"));
    auto* attente = indicateur(d);
    attente->hide();
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    boutons->addWidget(attente);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<DialogueSuccursale> garde(d);
    // The dialog is the context of the connection and the parent of the captured widgets, so the
    // handler cannot run once they are gone. The QPointer is for the coroutine, which can outlive
    // the dialog.
    connect(enregistrer, &QPushButton::clicked, d, [this, garde, nom, secteur, erreur, annuler, enregistrer, attente] {
        // An empty name shows the error line and leaves the dialog open for correction; nothing is
        // sent.
        if (nom->text().isEmpty()) {
            erreur->show();
            return;
        }
        erreur->hide();
        // The fields are frozen and the save button gives way to the indicator, so the values
        // shown are those sent and a second click cannot start a second save.
        nom->setReadOnly(true);
        secteur->setEnabled(false);
        annuler->setEnabled(false);
        enregistrer->hide();
        attente->show();
        _enregistrerAjout(garde, nom->text(), secteur->currentText());
    });
    // open does not block, unlike exec, so the focus is set on a dialog already shown.
    d->open();
    nom->setFocus();
}

// Name and sector are taken by value because the widgets they come from may vanish during the
// wait.
QCoro::Task<> SuccursalPage::_enregistrerAjout(QPointer<DialogueSuccursale> d, QString nom, QString secteur)
{
    QPointer<SuccursalPage> moi(this);
    // Runs before the first suspension, within the click itself, so there is no moment when the
    // dialog could be dismissed with the save under way.
    if (d) d->setEnregistrement(true);
    co_await _etat->_addSuccursal(nom, secteur);
    // Page and dialog are both tested, as either may have been destroyed meanwhile. The dialog
    // closes whatever the call returned; this method reports nothing to the user itself.
    if (moi && d) {
        d->setEnregistrement(false);
        d->accept();
    }
}

// Same course as the addition dialog, with the fields filled from the card's copy of the branch.
// The identifier appears in the title and cannot be edited.
void SuccursalPage::_showEditSuccursalDialog(const QVariantMap& s)
{
    const QString id = texteOuVide(s.value(QStringLiteral("id_suc")));
    auto* d = new DialogueSuccursale(this, QStringLiteral("DialogueModifSuccursale"), QStringLiteral("Modifier la succursale"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Modifier la succursale \n") + id, d);
    titre->setObjectName(QStringLiteral("titreDialogue"));
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* form = new QFormLayout;
    auto* nom = new QLineEdit(texteOuVide(s.value(QStringLiteral("nom_succursal"))), d);
    nom->setObjectName(QStringLiteral("nom"));
    nom->setAccessibleName(QStringLiteral("Nom"));
    form->addRow(QStringLiteral("Nom"), nom);
    auto* secteur = new QComboBox(d);
    secteur->setObjectName(QStringLiteral("secteur"));
    secteur->setAccessibleName(QStringLiteral("Secteur"));
    secteur->addItems(SuccursalPageState::secteurs());
    const QString stocke = texteOuVide(s.value(QStringLiteral("secteur")));
    // A sector outside the list is kept as it is rather than silently replaced.
    if (!stocke.isEmpty() && secteur->findText(stocke) < 0) secteur->insertItem(0, stocke);
    // An unlisted sector was inserted at 0 just above, so findText finds any stored one. An empty
    // sector shows the first entry, which is then what a save sends.
    secteur->setCurrentIndex(stocke.isEmpty() ? 0 : secteur->findText(stocke));
    form->addRow(QStringLiteral("Secteur"), secteur);
    l->addLayout(form);
    auto* boutons = new QHBoxLayout;
    auto* annuler = bouton(d, QStringLiteral("annuler"), QStringLiteral("Annuler"));
    auto* modifier = bouton(d, QStringLiteral("modifier"), QStringLiteral("Modifier"));
    auto* attente = indicateur(d);
    attente->hide();
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(modifier);
    boutons->addWidget(attente);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<DialogueSuccursale> garde(d);
    // The identifier is captured when the dialog opens, so the save targets that branch even if
    // the list is reloaded meanwhile.
    connect(modifier, &QPushButton::clicked, d, [this, garde, id, nom, secteur, annuler, modifier, attente] {
        nom->setReadOnly(true);
        secteur->setEnabled(false);
        annuler->setEnabled(false);
        modifier->hide();
        attente->show();
        _enregistrerModification(garde, id, nom->text(), secteur->currentText());
    });
    d->open();
}

// Holds the dialog as _enregistrerAjout does, raising the flag before the wait and testing both
// pointers after it.
QCoro::Task<> SuccursalPage::_enregistrerModification(QPointer<DialogueSuccursale> d, QString id, QString nom, QString secteur)
{
    QPointer<SuccursalPage> moi(this);
    if (d) d->setEnregistrement(true);
    co_await _etat->_updateSuccursal(id, nom, secteur);
    if (moi && d) {
        d->setEnregistrement(false);
        d->accept();
    }
}

void SuccursalPage::_showSwitchSuccursalDialog(const QVariantMap& s)
{
    auto* d = new DialogueSuccursale(this, QStringLiteral("DialogueBasculerSuccursale"), QStringLiteral("Basculer vers cette succursale"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Basculer vers cette succursale"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* question = new QLabel(QStringLiteral("Voulez-vous basculer vers \"") + texteOuVide(s.value(QStringLiteral("nom_succursal"))) +
                                    QStringLiteral("\" ?\nSecteur : ") + texteOuVide(s.value(QStringLiteral("secteur"))),
                                d);
    question->setObjectName(QStringLiteral("question"));
    question->setWordWrap(true);
    l->addWidget(question);
    auto* boutons = new QHBoxLayout;
    auto* annuler = bouton(d, QStringLiteral("annuler"), QStringLiteral("Annuler"));
    auto* confirmer = bouton(d, QStringLiteral("confirmer"), QStringLiteral("Confirmer"));
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(confirmer);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // The switch is not awaited and the dialog closes right after the call, so the saving flag is
    // not used here.
    connect(confirmer, &QPushButton::clicked, d, [this, d, s] {
        _etat->basculer(s);
        d->accept();
    });
    d->open();
}

// Asks for a source and a target branch, both left unset at first so that neither is taken by
// default.
void SuccursalPage::_showCopyProductsDialog()
{
    auto* d = new DialogueSuccursale(this, QStringLiteral("DialogueCopieProduits"), QStringLiteral("Copier les produits"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Copier les produits"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    l->addWidget(new QLabel(QStringLiteral("Sélectionnez la source et la cible"), d));
    auto* form = new QFormLayout;
    // Fills a box from the full list, even when a search is active. Each entry carries its
    // identifier as data, so two branches with the same name remain distinct.
    auto remplir = [this, d](const QString& nom, const QString& libelle) {
        auto* c = new QComboBox(d);
        c->setObjectName(nom);
        c->setAccessibleName(libelle);
        c->setPlaceholderText(libelle);
        for (const auto& s : _etat->succursales) {
            const QString n = texteOuVide(s.value(QStringLiteral("nom_succursal")));
            c->addItem(n.isEmpty() ? QStringLiteral("Sans nom") : n, texteOuVide(s.value(QStringLiteral("id_suc"))));
        }
        // Index -1 means no selection and lets the placeholder appear.
        c->setCurrentIndex(-1);
        return c;
    };
    auto* source = remplir(QStringLiteral("source"), QStringLiteral("Succursale source"));
    auto* cible = remplir(QStringLiteral("cible"), QStringLiteral("Succursale cible"));
    form->addRow(QStringLiteral("Succursale source"), source);
    form->addRow(QStringLiteral("Succursale cible"), cible);
    l->addLayout(form);
    auto* boutons = new QHBoxLayout;
    auto* annuler = bouton(d, QStringLiteral("annuler"), QStringLiteral("Annuler"));
    auto* copier = bouton(d, QStringLiteral("copier"), QStringLiteral("Copier"));
    copier->setEnabled(false);
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(copier);
    l->addLayout(boutons);
    // Copying needs both choices: a source at index 2 with a target still at -1 leaves the button
    // disabled. Each box triggers the test, so the order of choosing does not matter.
    auto activer = [source, cible, copier] { copier->setEnabled(source->currentIndex() >= 0 && cible->currentIndex() >= 0); };
    connect(source, &QComboBox::currentIndexChanged, d, activer);
    connect(cible, &QComboBox::currentIndexChanged, d, activer);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<DialogueSuccursale> garde(d);
    connect(copier, &QPushButton::clicked, d, [this, garde, source, cible, copier, annuler] {
        // Disabled at once, so a second click cannot start another copy. The boxes are read next,
        // by identifier rather than by name.
        copier->setEnabled(false);
        annuler->setEnabled(false);
        _copier(garde, source->currentData().toString(), cible->currentData().toString());
    });
    d->open();
}

// The dialog stays open for the whole copy: the flag makes reject ignore Escape and the close
// button until the wait ends.
QCoro::Task<> SuccursalPage::_copier(QPointer<DialogueSuccursale> d, QString source, QString cible)
{
    QPointer<SuccursalPage> moi(this);
    if (d) d->setEnregistrement(true);
    co_await _etat->_copyProductsBetweenSuccursals(source, cible);
    // If the page or the dialog has gone, nothing remains to close and the coroutine simply ends.
    if (moi && d) {
        d->setEnregistrement(false);
        d->accept();
    }
}
}
