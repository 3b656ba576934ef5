/*
 * Shows a member's savings accounts with the deposits per currency, and records new deposits from
 * a sheet opened over that screen. Data goes one way: the constructor builds an empty page,
 * _initData reads the identifiers that the queries need, _chargerComptes fills _comptes and
 * _totaux, and afficher turns those two fields into cards. The sheet works on its own copy of the
 * member and accounts and reaches the screen only through a reload callback. After a successful
 * deposit it closes, reloads the cards, opens the receipt, and only then waits for the upload.
 */
#include "banque_cooperative/detail_coopec_screen.h"
#include "banque_cooperative/coopec_donnees.h"
#include "banque_cooperative/envoi_coopec.h"
#include "banque_cooperative/impression_coopec_screen.h"
#include "ecrans_secteur/barre_finance.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
QString champ(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }
// Uploads still running, counted across all sheets. It lives outside the class because an upload
// goes on after its sheet has closed.
int envois = 0;
}

// The argument is moved into membre and is no longer usable, so the body reads the field.
DetailCoopecScreen::DetailCoopecScreen(QVariantMap m, QWidget* parent) : QWidget(parent), membre(std::move(m))
{
    setObjectName(QStringLiteral("DetailCoopecScreen"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Détails de ") + champ(membre, "nom"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // Going back pops only while this screen is the navigator's current one, so a late press
    // cannot remove another screen.
    l->addWidget(barre_finance::barre(this, QStringLiteral("Détails de ") + champ(membre, "nom"), [this] {
        if (auto* nav = navigateurDe(this); nav && nav->courant() == this) nav->pop();
    }));
    auto* defil = new QScrollArea(this);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(defil);
    auto* lp = new QVBoxLayout(page);
    lp->setContentsMargins(16, 16, 16, 16);
    _vide = new QLabel(QStringLiteral("Aucun compte d'épargne trouvé"), page);
    _vide->setObjectName(QStringLiteral("aucunCompte"));
    _vide->setAlignment(Qt::AlignCenter);
    // Hidden until afficher has a result, otherwise the page would announce that there is no
    // account while the load is still running.
    _vide->hide();
    lp->addWidget(_vide);
    _cartes = new QVBoxLayout;
    lp->addLayout(_cartes);
    lp->addStretch(1);
    defil->setWidget(page);
    l->addWidget(defil, 1);
    auto* ajouter = new QPushButton(QStringLiteral("+"), this);
    ajouter->setObjectName(QStringLiteral("ajouterOperation"));
    ajouter->setAccessibleName(QStringLiteral("Nouvelle opération"));
    ajouter->setToolTip(QStringLiteral("Nouvelle opération"));
    ajouter->setFixedSize(56, 56);
    ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:28px;font-size:24px;}"));
    connect(ajouter, &QPushButton::clicked, this, &DetailCoopecScreen::_ouvrirFormulaireOperation);
    auto* pied = new QHBoxLayout;
    pied->setContentsMargins(16, 0, 16, 16);
    pied->addStretch(1);
    pied->addWidget(ajouter);
    l->addLayout(pied);
    // Must stay last: the coroutine starts running at once and may reach afficher, which needs
    // _vide and _cartes to exist.
    _initData();
}

// The identifiers are read before the load because both queries filter on them. Later reloads call
// _chargerComptes directly and keep the values read here.
QCoro::Task<> DetailCoopecScreen::_initData()
{
    auto& p = prefs();
    _idm = p.texte(QStringLiteral("idm"));
    _idsuc = p.texte(QStringLiteral("idsuc"));
    _email = p.texte(QStringLiteral("email"));
    co_await _chargerComptes();
}

QCoro::Task<> DetailCoopecScreen::_chargerComptes()
{
    // The screen can be destroyed during the wait for the database. Nothing suspends after that
    // wait, so one check right behind it covers the rest of the method.
    QPointer<DetailCoopecScreen> moi(this);
    co_await bdd().database();
    if (!moi) co_return;
    try {
        _comptes = coopec::comptesMembre(_idm, champ(membre, "tmp"));
        // First of two passes: the accounts appear at once, with 0 or the totals of the previous
        // load, and the second pass puts in the new sums.
        afficher();
        // Sums are gathered in a local table and stored in one go, so an exception halfway leaves
        // the previous totals whole. The key is the currency: two accounts in USD share one entry,
        // and both cards show the same amount.
        QHash<QString, double> totaux;
        for (const auto& c : std::as_const(_comptes)) {
            const QString devise = champ(c, "devise");
            totaux.insert(devise, _totalDepots(champ(membre, "tmp"), devise));
        }
        _totaux = totaux;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur chargement des comptes: ") + QString::fromUtf8(e.what()));
    }
    _chargement = false;
    afficher();
}

double DetailCoopecScreen::_totalDepots(const QString& tmp, const QString& devise) const { return coopec::totalDepots(tmp, devise, _idm, _idsuc); }

// Rebuilds the whole list from _comptes and _totaux, so it can be called again after either one
// changes.
void DetailCoopecScreen::afficher()
{
    while (QLayoutItem* i = _cartes->takeAt(0)) {
        if (QWidget* w = i->widget()) {
            // deleteLater acts only once control is back in the event loop; without hiding, the
            // old card would stay visible among the new ones until then.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item, and deleting it does not delete the widget it held.
        delete i;
    }
    _vide->setVisible(_comptes.isEmpty());
    for (const auto& c : std::as_const(_comptes)) {
        // The parent of _vide is the scrolled page, which has no field of its own.
        auto* carte = new QFrame(_vide->parentWidget());
        carte->setObjectName(QStringLiteral("carteCompte"));
        // The selector keeps the border on the card; a bare rule would also apply to the labels
        // inside it.
        carte->setStyleSheet(QStringLiteral("#carteCompte{background:white;border:1px solid #E0E0E0;border-radius:10px;}"));
        auto* v = new QVBoxLayout(carte);
        auto* compte = new QLabel(QStringLiteral("Compte: ") + champ(c, "compta"), carte);
        compte->setStyleSheet(QStringLiteral("font-weight:bold;"));
        v->addWidget(compte);
        v->addWidget(new QLabel(QStringLiteral("Devise: ") + champ(c, "devise"), carte));
        auto* depots = new QLabel(QStringLiteral("Dépôts: ") + nombres::reelCourt(_totaux.value(champ(c, "devise"), 0.0)), carte);
        depots->setObjectName(QStringLiteral("depots"));
        v->addWidget(depots);
        carte->setAccessibleName(compte->text());
        _cartes->addWidget(carte);
    }
}

// Gives the cards as text in display order, account|currency|total, from the same fields and
// number format as afficher.
QStringList DetailCoopecScreen::cartes() const
{
    QStringList l;
    for (const auto& c : _comptes)
        l << champ(c, "compta") + QLatin1Char('|') + champ(c, "devise") + QLatin1Char('|') + nombres::reelCourt(_totaux.value(champ(c, "devise"), 0.0));
    return l;
}

void DetailCoopecScreen::_ouvrirFormulaireOperation()
{
    QPointer<DetailCoopecScreen> moi(this);
    // The sheet gets the accounts as they are at this press; a later reload does not change an
    // open sheet. The callback holds a guarded pointer because it may run once the screen is gone.
    auto* f = new OperationFormSheet(this, membre, _comptes, [moi] {
        if (moi) moi->_chargerComptes();
    });
    f->ouvrir();
}

// ---------------------------------------------------------------------------------------------

OperationFormSheet::OperationFormSheet(QWidget* ecran, QVariantMap membre, Lignes comptes, std::function<void()> recharger)
    : FeuilleBas(ecran, 0.5, QStringLiteral("OperationFormSheet")), _ecran(ecran), _membre(std::move(membre)), _comptes(std::move(comptes)),
      _recharger(std::move(recharger))
{
    auto* l = new QVBoxLayout(panneau());
    auto* titre = new QLabel(QStringLiteral("Nouvelle opération"), panneau());
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    _boutonCompte = new QPushButton(QStringLiteral("Sélectionner un compte"), panneau());
    _boutonCompte->setObjectName(QStringLiteral("choixCompte"));
    _boutonCompte->setAccessibleName(QStringLiteral("Compte"));
    poserIcone(_boutonCompte, QStringLiteral("arrow_drop_down"));
    // Puts the arrow to the right of the text.
    _boutonCompte->setLayoutDirection(Qt::RightToLeft);
    connect(_boutonCompte, &QPushButton::clicked, this, [this] { _choisirCompte(); });
    l->addWidget(_boutonCompte);
    auto* etiquette = new QLabel(QStringLiteral("Montant *"), panneau());
    l->addWidget(etiquette);
    _montant = new QLineEdit(panneau());
    _montant->setObjectName(QStringLiteral("montant"));
    _montant->setAccessibleName(QStringLiteral("Montant *"));
    _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    etiquette->setBuddy(_montant);
    l->addWidget(_montant);
    _erreurMontant = new QLabel(panneau());
    _erreurMontant->setObjectName(QStringLiteral("erreurMontant"));
    _erreurMontant->setStyleSheet(QStringLiteral("color:#C62828;"));
    _erreurMontant->hide();
    l->addWidget(_erreurMontant);
    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), panneau());
    enregistrer->setObjectName(QStringLiteral("enregistrerOperation"));
    connect(enregistrer, &QPushButton::clicked, this, [this] { _enregistrerOperation(); });
    connect(_montant, &QLineEdit::returnPressed, this, [this] { _enregistrerOperation(); });
    l->addWidget(enregistrer);
    l->addStretch(1);
}

int OperationFormSheet::envoisEnCours() { return envois; }

// An empty _compte means that no account is chosen. The whole row is kept, since recording needs
// its currency and its iu as well as the label shown.
void OperationFormSheet::choisir(const QVariantMap& compte)
{
    _compte = compte;
    _boutonCompte->setText(champ(compte, "compta"));
}

QCoro::Task<> OperationFormSheet::_choisirCompte()
{
    QPointer<OperationFormSheet> moi(this);
    QPointer<QDialog> d = new QDialog(this);
    d->setObjectName(QStringLiteral("choisirCompte"));
    d->setWindowTitle(QStringLiteral("Choisir un compte"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("Choisir un compte"), d));
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeComptes"));
    liste->setAccessibleName(QStringLiteral("Choisir un compte"));
    for (const auto& c : std::as_const(_comptes)) {
        auto* i = new QListWidgetItem(champ(c, "compta") + QStringLiteral("\nDevise: ") + champ(c, "devise"), liste);
        // The row travels with the item, so the choice does not have to be found again from its
        // text.
        i->setData(Qt::UserRole, c);
    }
    l->addWidget(liste);
    // Shared between the handlers and the waiting coroutine. It stays empty when the dialog is
    // dismissed, which is how a cancelled choice is told apart below.
    auto choix = std::make_shared<QVariantMap>();
    connect(liste, &QListWidget::itemClicked, d.data(), [d, choix](QListWidgetItem* i) {
        *choix = i->data(Qt::UserRole).toMap();
        d->accept();
    });
    // Activation covers the keyboard. Where a single click also activates, both handlers store the
    // same row.
    connect(liste, &QListWidget::itemActivated, d.data(), [d, choix](QListWidgetItem* i) {
        *choix = i->data(Qt::UserRole).toMap();
        d->accept();
    });
    d->setWindowModality(Qt::WindowModal);
    // open returns immediately, unlike exec, and the coroutine then waits for finished without a
    // nested event loop.
    d->open();
    co_await qCoro(d.data(), &QDialog::finished);
    // The dialog is a child of the sheet and can disappear with it, hence separate checks on the
    // two pointers.
    if (d) d->deleteLater();
    if (!moi || choix->isEmpty()) co_return;
    choisir(*choix);
}

QCoro::Task<> OperationFormSheet::_enregistrerOperation()
{
    // A second press while the deposit is being recorded does nothing.
    if (_enCours) co_return;
    const QString texte = _montant->text().trimmed();
    // Cents of the chosen account's currency (of the cent until one is chosen). A sign reads, so
    // that an amount below zero meets the recording's own refusal below, as 0 does.
    const nombres::Saisie lu = nombres::lireSaisieMontant(texte, champ(_compte, "devise"), {.negatif = true});
    // An empty refusal means the amount was read. Blank input is tested first: "   " is trimmed to
    // "" and asks for an amount instead of being called invalid. Each attempt sets the label
    // again, so a corrected amount clears the earlier message.
    const QString refus = texte.isEmpty() ? QStringLiteral("Veuillez saisir un montant") : !lu ? QStringLiteral("Montant invalide : ") + lu.erreur : QString();
    _erreurMontant->setText(refus);
    _erreurMontant->setVisible(!refus.isEmpty());
    if (!refus.isEmpty()) co_return;
    if (_compte.isEmpty()) {
        BarreMessage::afficher(_ecran, QStringLiteral("Veuillez sélectionner un compte"), BarreMessage::rouge());
        co_return;
    }
    // Raised only once the checks have passed, so a refused entry leaves the form usable.
    _enCours = true;
    // Stays empty when recording throws. The method then stops before closing, and the sheet keeps
    // the typed amount and chosen account for another try.
    QVariantMap recu;
    try {
        recu = coopec::enregistrerDepot(_membre, champ(_compte, "iu"), lu.valeur);
    } catch (const ErreurCoopec& e) {
        BarreMessage::afficher(_ecran, e.message(), BarreMessage::rouge());
    } catch (const SqliteErreur& e) {
        BarreMessage::afficher(_ecran, messageEchecBase(e, QStringLiteral("Le dépôt n'a pas été enregistré.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de l'enregistrement: ") + QString::fromUtf8(e.what()));
        BarreMessage::afficher(_ecran, QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    _enCours = false;
    if (recu.isEmpty()) co_return;
    // Copied before fermer so that the reload and the receipt do not read the members of a closed
    // sheet. The guarded pointer also turns null if the screen itself goes away.
    QPointer<QWidget> ecran = _ecran;
    const auto recharger = _recharger;
    BarreMessage::afficher(ecran, QStringLiteral("Dépôt enregistré avec succès!"), BarreMessage::vert());
    fermer();
    if (recharger) recharger();
    // Without a navigator the receipt is skipped, but the upload still takes place.
    if (auto* nav = ecran ? navigateurDe(ecran) : nullptr) nav->push(new ImpressionCoopecScreen(recu, false));
    // The uploads run on after the sheet has closed; their messages then show nowhere.
    ++envois;
    co_await coopec::envoyerTransaction(this, recu.value(QStringLiteral("idtrans")).toString());
    // Touches only the file-level counter, so it does not depend on the sheet still existing after
    // the wait.
    --envois;
}
}
