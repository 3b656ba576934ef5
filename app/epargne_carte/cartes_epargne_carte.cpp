/*
 * Draws and runs the sheets for a member's cards: choosing an active card, putting boxes on it or
 * paying it out, and selling a new one. The card list closes itself and hands the chosen card to
 * the members screen, which goes on to the operation or the passbook. The two sheets that write
 * follow one course: check the entries, lock the sheet, await the service, close, then have the
 * screen print the receipt. Sheet and screen are both watched through QPointer, since either may
 * be gone when an awaited call returns. A static counter in each writing class tells how many of
 * its writes are under way.
 */
#include "epargne_carte/cartes_epargne_carte.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "epargne_carte/epargne_carte_service.h"
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

using namespace epargne_carte;

namespace {
// The text may be empty: OperationCarteSheet passes none, and its majContenu() writes the text and
// the accessible name later. The grey for the disabled state has to be spelled out, because the
// background set here would otherwise also colour a locked button.
QPushButton* grandBouton(QWidget* parent, const QString& texte, const QString& nom, const QString& icone, const QString& fond)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setAccessibleName(texte);
    b->setMinimumHeight(48);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;} QPushButton:disabled{background:#9E9E9E;}").arg(fond));
    poserIcone(b, icone, Qt::white);
    return b;
}

// The label is named after its field with "Libelle" added, so nombreCases gives
// nombreCasesLibelle. OperationCarteSheet relies on that name to find the label again and change
// its text.
QLineEdit* champEtiquete(QWidget* parent, QLayout* l, const QString& libelle, const QString& nom)
{
    auto* lib = new QLabel(libelle, parent);
    lib->setObjectName(nom + QStringLiteral("Libelle"));
    auto* e = new QLineEdit(parent);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    lib->setBuddy(e);
    l->addWidget(lib);
    l->addWidget(e);
    return e;
}

// Takes two grid rows, the label at `ligne` and the list just below. That is why the new card
// sheet puts its month and year at row 2: the stake and the currency already fill rows 0 and 1.
QComboBox* listeEtiquetee(QWidget* parent, QGridLayout* g, int ligne, int colonne, const QString& libelle, const QStringList& choix, const QString& nom)
{
    auto* lib = new QLabel(libelle, parent);
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    c->addItems(choix);
    lib->setBuddy(c);
    g->addWidget(lib, ligne, colonne);
    g->addWidget(c, ligne + 1, colonne);
    return c;
}

// One line of the withdrawal summary: the label left, the amount and its currency right.
QWidget* soldeLine(QWidget* parent, const QString& libelle, const QString& devise, double montant, bool gras = false)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    auto* g = new QLabel(libelle, w);
    auto* dr = new QLabel(money(montant) + QLatin1Char(' ') + devise, w);
    // Every row of the summary gives its amount this same object name, so a search by name alone
    // finds several labels.
    dr->setObjectName(QStringLiteral("ligneSolde"));
    // The amount is announced with the row it belongs to, not as a second reading of the label.
    dr->setAccessibleName(libelle + QStringLiteral(" : ") + dr->text());
    if (gras) {
        g->setStyleSheet(QStringLiteral("font-weight:bold;"));
        dr->setStyleSheet(QStringLiteral("font-weight:bold;color:#002060;"));
    }
    h->addWidget(g);
    h->addStretch(1);
    h->addWidget(dr);
    return w;
}
}

// ---------------------------------------------------------------------------------------------

CartesActivesSheet::CartesActivesSheet(MembresEpargneCarteScreen* ecran, QVariantMap membre, const QList<QVariantMap>& cartes)
    : FeuilleBas(ecran, 0.7, QStringLiteral("CartesActivesSheet")), _ecran(ecran), _membre(std::move(membre)), _cartes(cartes)
{
    // The row of an item is used as its index in _cartes by ouvrirCarte() and ouvrirCarnet(). The
    // items must therefore keep the order of that list; sorting or filtering the widget would open
    // the wrong card.
    _liste = listeTitree(QStringLiteral("Cartes actives — ") + nomComplet(_membre), QStringLiteral("listeCartes"));
    _liste->setStyleSheet(QStringLiteral("QListWidget::item{background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #002060,stop:1 #1F4E99);color:white;"
                                         "border-radius:10px;padding:10px;margin:4px;} QListWidget::item:selected{border:2px solid #FFC107;}"));
    for (const auto& c : _cartes) {
        auto* item = new QListWidgetItem(QStringLiteral("N° ") + s(c.value("numero")) + QStringLiteral("\nMise : ") + money(d(c.value("mise"))) + QLatin1Char(' ') +
                                         s(c.value("devise")) + QStringLiteral("\nPériode : ") + s(c.value("mois")) + QLatin1Char(' ') + s(c.value("annee")) +
                                         QStringLiteral("\nToucher pour opérer"));
        item->setIcon(icone(QStringLiteral("credit_card"), Qt::white));
        _liste->addItem(item);
    }
    // "Toucher pour opérer": a click opens the card, as Enter and a double-click do.
    connect(_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { ouvrirCarte(_liste->row(i)); });
    connect(_liste, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { ouvrirCarte(_liste->row(i)); });
    // With a row selected from the start, the Carnet button works before the list is touched. An
    // empty list leaves currentRow() at -1, which ouvrirCarnet() turns away.
    if (!_cartes.isEmpty()) _liste->setCurrentRow(0);
    // The selected card's passbook, outside the list so that every user reaches it.
    auto* carnet = new QPushButton(QStringLiteral("Carnet"), panneau());
    carnet->setObjectName(QStringLiteral("carnetCarte"));
    carnet->setAccessibleName(QStringLiteral("Carnet"));
    poserIcone(carnet, QStringLiteral("menu_book"), bleu);
    connect(carnet, &QPushButton::clicked, this, [this] { ouvrirCarnet(_liste->currentRow()); });
    panneau()->layout()->addWidget(carnet);
}

void CartesActivesSheet::ouvrirCarnet(int rang)
{
    if (rang < 0 || rang >= _cartes.size()) return;
    // The card, the member and the screen are copied to locals before fermer(), so that nothing
    // after it reads a member of a sheet that may be going away.
    const QVariantMap carte = _cartes[rang], membre = _membre;
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    fermer();
    if (ecran) ecran->_genCarnet(membre, carte);
}

// Closes the list, then has the screen show the operation. A double-click emits itemClicked and
// then itemActivated, and both lead here; _carteOuverte is set by the first call and makes the
// second return. The flag is not reset, as the sheet is closed once a card is opened. A rank
// outside the list returns before the flag is set, so it does not block a later valid choice.
void CartesActivesSheet::ouvrirCarte(int rang)
{
    if (_carteOuverte || rang < 0 || rang >= _cartes.size()) return;
    _carteOuverte = true;
    const QVariantMap carte = _cartes[rang], membre = _membre;
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    fermer();
    if (ecran) ecran->_showOperation(membre, carte);
}

// ---------------------------------------------------------------------------------------------

OperationCarteSheet::OperationCarteSheet(MembresEpargneCarteScreen* ecran, QVariantMap membre, QVariantMap carte, Etat etat)
    : FeuilleBas(ecran, 0.75, QStringLiteral("OperationCarteSheet")), _ecran(ecran), _membre(std::move(membre)), _carte(std::move(carte)), _etat(std::move(etat))
{
    // Deposit is the opening mode whenever the agent may deposit, even if withdrawal is allowed
    // too.
    _mode = _etat.droitDepot ? QStringLiteral("depot") : QStringLiteral("retrait");
    const QString devise = s(_carte.value("devise"));
    const double mise = d(_carte.value("mise"));
    auto* l = enteteFeuille(panneau(), QStringLiteral("Opération — Carte N° ") + s(_carte.value("numero")));
    auto* sous = new QLabel(nomComplet(_membre) + QStringLiteral("  •  Mise : ") + money(mise) + QLatin1Char(' ') + devise, panneau());
    sous->setObjectName(QStringLiteral("sousTitre"));
    sous->setStyleSheet(QStringLiteral("color:grey;font-size:12px;"));
    l->addWidget(sous);

    auto* chips = new QHBoxLayout;
    const auto chip = [&](const QString& texte, const QString& nom, const QString& mode) {
        auto* b = new QPushButton(texte, panneau());
        b->setObjectName(nom);
        b->setAccessibleName(texte);
        b->setCheckable(true);
        b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #002060;border-radius:14px;padding:6px;} QPushButton:checked{background:#002060;color:white;}"));
        // The mode is captured by value because the click comes long after the constructor's
        // locals are gone. The outer lambda may capture by reference, as it is called only inside
        // the constructor.
        connect(b, &QPushButton::clicked, this, [this, mode] { choisirMode(mode); });
        chips->addWidget(b, 1);
        return b;
    };
    _chipDepot = chip(QStringLiteral("Dépôt"), QStringLiteral("chipDepot"), QStringLiteral("depot"));
    _chipRetrait = chip(QStringLiteral("Retrait"), QStringLiteral("chipRetrait"), QStringLiteral("retrait"));
    _chipDepot->setVisible(_etat.droitDepot);
    _chipRetrait->setVisible(_etat.droitRetrait);
    l->addLayout(chips);

    _zoneDepot = new QWidget(panneau());
    auto* ld = new QVBoxLayout(_zoneDepot);
    ld->setContentsMargins(0, 0, 0, 0);
    _cases = champEtiquete(_zoneDepot, ld, QString(), QStringLiteral("nombreCases"));
    // The label was created with no text; majContenu() fills it with the number of boxes still
    // free.
    _libCases = _zoneDepot->findChild<QLabel*>(QStringLiteral("nombreCasesLibelle"));
    _cases->setInputMethodHints(Qt::ImhDigitsOnly);
    // majContenu() also writes to _total and _bouton, which are created further down. Nothing may
    // put text in this field before then, or the signal would reach pointers not yet set.
    connect(_cases, &QLineEdit::textChanged, this, [this] { majContenu(); });
    auto* ligneTotal = new QFrame(_zoneDepot);
    ligneTotal->setStyleSheet(QStringLiteral("background:#E8EEF8;border-radius:8px;"));
    auto* ht = new QHBoxLayout(ligneTotal);
    ht->addWidget(new QLabel(QStringLiteral("Montant total"), ligneTotal));
    ht->addStretch(1);
    _total = new QLabel(ligneTotal);
    _total->setObjectName(QStringLiteral("montantTotal"));
    _total->setAccessibleName(QStringLiteral("Montant total"));
    _total->setStyleSheet(QStringLiteral("font-weight:bold;color:#002060;"));
    ht->addWidget(_total);
    ld->addWidget(ligneTotal);
    // Written once and not refreshed by majContenu(), since a recorded deposit closes the sheet.
    _deja = new QLabel(QStringLiteral("Cases déjà déposées : %1 / 31").arg(_etat.deja), _zoneDepot);
    _deja->setObjectName(QStringLiteral("casesDeja"));
    _deja->setStyleSheet(QStringLiteral("color:grey;font-size:12px;"));
    ld->addWidget(_deja);
    l->addWidget(_zoneDepot);

    _zoneRetrait = new QFrame(panneau());
    _zoneRetrait->setObjectName(QStringLiteral("resumeRetrait"));
    // The selector keeps the background and the rounded corners to this frame. Without it the
    // properties would also apply to the widgets inside, the separator line included.
    _zoneRetrait->setStyleSheet(QStringLiteral("#resumeRetrait{background:#FFF3E0;border-radius:8px;}"));
    auto* lr = new QVBoxLayout(_zoneRetrait);
    // The four figures are shown as they came in _etat.solde; the balance is not worked out again
    // here from the other three. retirer() pays out that same "solde" entry, so the sum shown is
    // the sum sent to the service.
    lr->addWidget(soldeLine(_zoneRetrait, QStringLiteral("Total déposé"), devise, d(_etat.solde.value("depot"))));
    lr->addWidget(soldeLine(_zoneRetrait, QStringLiteral("Total retiré"), devise, d(_etat.solde.value("retrait"))));
    lr->addWidget(soldeLine(_zoneRetrait, QStringLiteral("Frais"), devise, d(_etat.solde.value("frais"))));
    auto* trait = new QFrame(_zoneRetrait);
    trait->setFrameShape(QFrame::HLine);
    lr->addWidget(trait);
    lr->addWidget(soldeLine(_zoneRetrait, QStringLiteral("Solde à retirer"), devise, d(_etat.solde.value("solde")), true));
    l->addWidget(_zoneRetrait);
    l->addStretch(1);
    _bouton = grandBouton(panneau(), QString(), QStringLiteral("validerOperation"), QStringLiteral("savings"), QStringLiteral("#2E7D32"));
    // The returned task is dropped. A QCoro task starts at once and runs on without its handle, so
    // the coroutine can outlive both this call and the sheet.
    connect(_bouton, &QPushButton::clicked, this, [this] { valider(); });
    l->addWidget(_bouton);
    // Comes last because it touches the chips, both zones, the field, the total and the button,
    // which must all exist by now.
    majContenu();
}

// The boxes still free on the card, held between 0 and the size of a card. With 31 boxes, 28
// already deposited leave 3, and a count above 31 gives 0 instead of a negative number in the
// label.
int OperationCarteSheet::restantes() const { return std::clamp(EpargneCarteService::boitesParCarte - _etat.deja, 0, EpargneCarteService::boitesParCarte); }

void OperationCarteSheet::choisirMode(const QString& mode)
{
    if (_occupe) return;
    // The right is tested here as well as by hiding the chip, because this method is public and
    // can be called without a click. A refused or unknown mode leaves the current one in place.
    if ((mode == QLatin1String("depot") && _etat.droitDepot) || (mode == QLatin1String("retrait") && _etat.droitRetrait)) _mode = mode;
    // Runs even when the mode did not change: a click on a checkable button flips its state, so
    // pressing the chip already chosen would uncheck it. majContenu() sets both chips again from
    // _mode.
    majContenu();
}

// The one place that turns _mode, _occupe and the typed count into what the sheet shows. It is
// called after each change of one of them and can be repeated freely, as it sets every value
// afresh.
void OperationCarteSheet::majContenu()
{
    const bool depot = _mode == QLatin1String("depot");
    _chipDepot->setChecked(depot);
    _chipRetrait->setChecked(!depot);
    _zoneDepot->setVisible(depot);
    _zoneRetrait->setVisible(!depot);
    _libCases->setText(QStringLiteral("Nombre de cases (max %1)").arg(restantes()));
    _cases->setAccessibleName(_libCases->text());
    bool ok = false;
    const int n = _cases->text().trimmed().toInt(&ok);
    // A preview while typing: 4 boxes at a stake of 500 show 2000, and an empty or unreadable
    // field counts as 0. Nothing is refused here; deposer() reads the field again before it
    // writes.
    _total->setText(money((ok ? n : 0) * d(_carte.value("mise"))) + QLatin1Char(' ') + s(_carte.value("devise")));
    _total->setAccessibleName(QStringLiteral("Montant total : ") + _total->text());
    if (_occupe) _bouton->setText(QStringLiteral("Veuillez patienter..."));
    else _bouton->setText(depot ? QStringLiteral("Enregistrer le dépôt") : QStringLiteral("Retirer"));
    _bouton->setAccessibleName(_bouton->text());
    // The whole sheet is set again, disabled colour included, because setStyleSheet() replaces the
    // previous one. Green stands for a deposit, orange for a withdrawal.
    _bouton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;} QPushButton:disabled{background:#9E9E9E;}")
                               .arg(depot ? QStringLiteral("#2E7D32") : QStringLiteral("#EF6C00")));
    poserIcone(_bouton, depot ? QStringLiteral("savings") : QStringLiteral("payments"), Qt::white);
}

// Locks or frees the controls during a write. _occupe is set before majContenu() runs, as the
// button's text depends on it; the flag also stops valider() and choisirMode() when they are
// called from code.
void OperationCarteSheet::majOccupe(bool oui)
{
    _occupe = oui;
    for (QWidget* w : QList<QWidget*>{_chipDepot, _chipRetrait, _cases, _bouton}) w->setEnabled(!oui);
    majContenu();
}

QCoro::Task<> OperationCarteSheet::valider()
{
    if (_occupe) co_return;
    // Nothing follows either await, since the sheet may no longer exist when it returns.
    if (_mode == QLatin1String("depot")) co_await deposer();
    else co_await retirer();
}

// Checks the count, writes the deposit, then reads the new balance for the receipt. After the
// first await, members may be used only once `moi` has been tested; the rest works on copies held
// by the coroutine.
QCoro::Task<> OperationCarteSheet::deposer()
{
    QPointer<OperationCarteSheet> moi(this);
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    // Read once, so the operation and its receipt carry the same day even if midnight passes
    // during the write.
    const QString date = aujourdhui();
    // A whole count of boxes; the bound of a card is checked below in its own words.
    const nombres::Saisie lu = nombres::lireSaisie(_cases->text(), {.decimales = 0});
    // Written as a negated comparison so that a value which is not a number is refused along with
    // 0 and negative counts.
    if (!lu || !(lu.valeur > 0)) {
        message(ecran, QStringLiteral("Nombre de cases invalide."), BarreMessage::orange());
        co_return;
    }
    // The boxes already on the card count too: 28 deposited and 4 typed make 32, which is refused,
    // while 3 are accepted. The bound is tested before the conversion to int, so the cast below
    // only meets small values.
    if (lu.valeur > EpargneCarteService::boitesParCarte || _etat.deja + lu.valeur > EpargneCarteService::boitesParCarte) {
        message(ecran, QStringLiteral("Total des cases ne peut dépasser 31."), BarreMessage::orange());
        co_return;
    }
    const int n = int(lu.valeur);
    majOccupe(true);
    // Raised before the first await and lowered after the catch blocks, so success and a caught
    // failure both bring it back. Being static, it can still be lowered when the sheet has gone.
    ++_enCours;
    const QVariantMap membre = _membre, carte = _carte;
    const double mise = d(carte.value("mise"));
    auto& service = EpargneCarteService::instance();
    bool ecrit = false;
    try {
        const OperationEcrite op = co_await service.addDepot(date, s(carte.value("devise")), s(carte.value("iu")), s(membre.value("iu")), nomComplet(membre), mise, n);
        ecrit = true;
        if (moi) fermer();
        message(ecran, QStringLiteral("Dépôt enregistré."), BarreMessage::vert());
        // Asked for after the write, so the receipt shows a balance that includes this deposit;
        // _etat.solde dates from the opening of the sheet.
        const QVariantMap solde = co_await service.getSolde(s(carte.value("iu")));
        // The amount is the count times the stake: 4 boxes at 500 print 2000. After it come the
        // balance, the number of boxes and the identifier returned by the write.
        if (ecran) ecran->_printRecu(ecran->donneesRecu(QStringLiteral("depot"), QStringLiteral("Dépôt"), membre, carte, date, n * mise, d(solde.value("solde")), n, op.iu));
    } catch (const SqliteErreur& e) {
        if (moi) majOccupe(false);
        // Once written, only the receipt's figures can have failed.
        if (ecrit)
            message(ecran, messageEchecBase(e, QStringLiteral("Le dépôt est enregistré, mais son reçu n'a pas pu être préparé.")), BarreMessage::rouge());
        else
            message(ecran, messageEchecBase(e, QStringLiteral("Le dépôt n'a pas été enregistré.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (moi) majOccupe(false);
        message(ecran, QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
    }
    --_enCours;
}

QCoro::Task<> OperationCarteSheet::retirer()
{
    QPointer<OperationCarteSheet> moi(this);
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    const QString date = aujourdhui();
    // NaN fails the `> 0` test and is refused by its negation; positive infinity passes that test
    // and is stopped by isfinite().
    const double montant = d(_etat.solde.value("solde"));
    // A balance that is no finite sum (a row written before typed amounts were checked) pays nothing out.
    if (!(montant > 0) || !std::isfinite(montant)) {
        message(ecran, QStringLiteral("Aucun solde à retirer."), BarreMessage::orange());
        co_return;
    }
    majOccupe(true);
    ++_enCours;
    const QVariantMap membre = _membre, carte = _carte;
    auto& service = EpargneCarteService::instance();
    try {
        const OperationEcrite op = co_await service.addRetrait(date, s(carte.value("devise")), s(carte.value("iu")), s(membre.value("iu")), nomComplet(membre),
                                                              d(carte.value("mise")), montant);
        if (moi) fermer();
        message(ecran, QStringLiteral("Retrait enregistré."), BarreMessage::vert());
        // The two zeros are the balance left, since the whole of it was paid out, and the number
        // of boxes, which has no meaning for a withdrawal. No second read of the balance is
        // needed, unlike after a deposit.
        if (ecran) ecran->_printRecu(ecran->donneesRecu(QStringLiteral("retrait"), QStringLiteral("Retrait"), membre, carte, date, montant, 0, 0, op.iu));
    } catch (const SqliteErreur& e) {
        if (moi) majOccupe(false);
        message(ecran, messageEchecBase(e, QStringLiteral("Le retrait n'a pas été enregistré.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (moi) majOccupe(false);
        message(ecran, QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
    }
    --_enCours;
}

// ---------------------------------------------------------------------------------------------

const QStringList NouvelleCarteSheet::devises = {QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("EURO"), QStringLiteral("FCFA")};
// Kept in calendar order: the constructor picks the current month by its position. The chosen name
// itself, not its number, is what goes into the card.
const QStringList NouvelleCarteSheet::mois = {QStringLiteral("Janvier"), QStringLiteral("Février"), QStringLiteral("Mars"), QStringLiteral("Avril"),
                                              QStringLiteral("Mai"), QStringLiteral("Juin"), QStringLiteral("Juillet"), QStringLiteral("Août"),
                                              QStringLiteral("Septembre"), QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};

// bounded(90000) gives 0 to 89999, so the result runs from 10000 to 99999 and has five digits with
// no leading zero. It is only a proposal, which the agent can overwrite.
QString NouvelleCarteSheet::genNumero() { return QString::number(10000 + QRandomGenerator::global()->bounded(90000)); }

NouvelleCarteSheet::NouvelleCarteSheet(MembresEpargneCarteScreen* ecran, QVariantMap membre)
    : FeuilleBas(ecran, 0.75, QStringLiteral("NouvelleCarteSheet")), _ecran(ecran), _membre(std::move(membre))
{
    auto* l = enteteFeuille(panneau(), QStringLiteral("Nouvelle carte — ") + nomComplet(_membre));
    _prix = champEtiquete(panneau(), l, QStringLiteral("Montant de la carte à payer"), QStringLiteral("prixCarte"));
    // A price of 5 is proposed as 5.00. With no price above 0 the field stays empty, which
    // enregistrer() reads as 0. The screen is used directly here, so it must exist at
    // construction; later uses go through the QPointer.
    _prix->setText(ecran->prixCarte > 0 ? QString::number(ecran->prixCarte, 'f', 2) : QString());
    _numero = champEtiquete(panneau(), l, QStringLiteral("Numéro de la carte (5 chiffres)"), QStringLiteral("numeroCarte"));
    _numero->setText(genNumero());
    auto* g = new QGridLayout;
    auto* libMise = new QLabel(QStringLiteral("Mise (épargne / jour)"), panneau());
    _mise = new QLineEdit(panneau());
    _mise->setObjectName(QStringLiteral("miseCarte"));
    _mise->setAccessibleName(QStringLiteral("Mise (épargne / jour)"));
    libMise->setBuddy(_mise);
    g->addWidget(libMise, 0, 0);
    g->addWidget(_mise, 1, 0);
    _devise = listeEtiquetee(panneau(), g, 0, 1, QStringLiteral("Devise"), devises, QStringLiteral("deviseCarte"));
    // The screen's currency is proposed only if the list offers it; an empty or unlisted one falls
    // back to USD.
    _devise->setCurrentText(devises.contains(ecran->deviseCarte) ? ecran->deviseCarte : QStringLiteral("USD"));
    g->setColumnStretch(0, 2);
    g->setColumnStretch(1, 1);
    const QDate jour = Horloge::maintenant().date();
    QStringList annees;
    // Runs up to and including the current year, so the selection made below finds its entry.
    for (int a = 2020; a <= jour.year(); ++a) annees << QString::number(a);
    _mois = listeEtiquetee(panneau(), g, 2, 0, QStringLiteral("Mois"), mois, QStringLiteral("moisCarte"));
    // Months count from 1 and list positions from 0: March, month 3, selects position 2, "Mars".
    _mois->setCurrentIndex(jour.month() - 1);
    _annee = listeEtiquetee(panneau(), g, 2, 1, QStringLiteral("Année"), annees, QStringLiteral("anneeCarte"));
    _annee->setCurrentText(QString::number(jour.year()));
    l->addLayout(g);
    l->addStretch(1);
    _bouton = grandBouton(panneau(), QStringLiteral("Enregistrer"), QStringLiteral("enregistrerCarte"), QStringLiteral("add_card"), QStringLiteral("#2E7D32"));
    connect(_bouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    l->addWidget(_bouton);
}

// Locks every field as well as the button, so what is on screen stays what was sent. After a
// failure the fields are freed with their contents kept, ready for another try.
void NouvelleCarteSheet::majOccupe(bool oui)
{
    _occupe = oui;
    for (QWidget* w : QList<QWidget*>{_prix, _numero, _mise, _devise, _mois, _annee, _bouton}) w->setEnabled(!oui);
    _bouton->setText(oui ? QStringLiteral("Veuillez patienter...") : QStringLiteral("Enregistrer"));
}

// Validates the stake, the price and the number in that order and stops at the first one refused.
// The sheet is locked only after the last check, so these early exits have nothing to undo.
QCoro::Task<> NouvelleCarteSheet::enregistrer()
{
    if (_occupe) co_return;
    QPointer<NouvelleCarteSheet> moi(this);
    QPointer<MembresEpargneCarteScreen> ecran = _ecran;
    // The stake is money of the card's currency and must be above 0; the price, of the card
    // price's currency (the card's when none is set), may be left empty or be 0 (a card given
    // away). What does not read is refused with its reason.
    const QString laDevise = _devise->currentText();
    const QString devisePrix = ecran && !ecran->deviseCarte.isEmpty() ? ecran->deviseCarte : laDevise;
    const nombres::Saisie laMise = nombres::lireSaisieMontant(_mise->text(), laDevise);
    if (!laMise || !(laMise.valeur > 0)) {
        // The reader's reason is added only when something was typed and could not be read. An
        // empty field, or a 0 that reads well but is too small, gets the short message alone.
        const bool raison = !laMise && !_mise->text().trimmed().isEmpty();
        message(ecran, QStringLiteral("Mise invalide.") + (raison ? QLatin1Char(' ') + laMise.erreur : QString()), BarreMessage::orange());
        co_return;
    }
    const nombres::Saisie lePrix = nombres::lireSaisieMontant(_prix->text(), devisePrix, {.videVautZero = true});
    if (!lePrix) {
        message(ecran, QStringLiteral("Montant de la carte invalide. ") + lePrix.erreur, BarreMessage::orange());
        co_return;
    }
    const double mise = laMise.valeur, prix = lePrix.valeur;
    const QString numero = _numero->text().trimmed();
    if (numero.isEmpty()) {
        message(ecran, QStringLiteral("Numéro requis."), BarreMessage::orange());
        co_return;
    }
    majOccupe(true);
    ++_enCours;
    const QString date = aujourdhui();
    const QVariantMap membre = _membre;
    // The same map goes to addCarte() and to the receipt, so its keys serve both. It is filled
    // from the fields before the await, while the sheet is certain to exist.
    QVariantMap carte;
    carte.insert("iu_membre", s(membre.value("iu")));
    carte.insert("date_operation", date);
    carte.insert("mise", mise);
    carte.insert("devise", _devise->currentText());
    carte.insert("numero", numero);
    carte.insert("mois", _mois->currentText());
    carte.insert("annee", _annee->currentText());
    // Passed on as the screen holds it, possibly empty, unlike devisePrix, which falls back to the
    // card's own currency for reading the price.
    const QString deviseCarte = ecran ? ecran->deviseCarte : QString();
    auto& service = EpargneCarteService::instance();
    // Tells the two database failures apart. If the card is written and the balance query then
    // fails, the message says that the card exists, so that the agent does not sell it a second
    // time.
    bool ecrit = false;
    try {
        const QString iu = co_await service.addCarte(carte, deviseCarte, nomComplet(membre), prix);
        ecrit = true;
        if (moi) fermer();
        message(ecran, QStringLiteral("Carte créée."), BarreMessage::vert());
        const QVariantMap solde = co_await service.getSolde(iu);
        if (ecran) {
            // The amount printed is the price of the card, not its stake, and the box count is 0
            // because a sale deposits none.
            QVariantMap recu = ecran->donneesRecu(QStringLiteral("carte"), QStringLiteral("Achat de carte"), membre, carte, date, prix, d(solde.value("solde")), 0, iu);
            ecran->_printRecu(recu);
        }
    } catch (const SqliteErreur& e) {
        if (moi) majOccupe(false);
        if (ecrit)
            message(ecran, messageEchecBase(e, QStringLiteral("La carte est créée, mais son reçu n'a pas pu être préparé.")), BarreMessage::rouge());
        else
            message(ecran, messageEchecBase(e, QStringLiteral("La carte n'a pas été créée.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        if (moi) majOccupe(false);
        message(ecran, QStringLiteral("Erreur : ") + texteErreurEpargneCarte(e), BarreMessage::rouge());
    }
    --_enCours;
}
}
