/*
 * Runs the exchange desk, where a cashier takes one currency and gives back another, with the
 * franc "FC" on exactly one side. Each edit of the amount, the rate, the client or a currency
 * recomputes the sum to give back, weighs it against the cashier's balance of the day and
 * refreshes the display. Saving reads the fields again, then stores the exchange as a till receipt
 * and an expense, the same tables the balance is computed from. A receipt can follow, and it
 * relies on the computed sum still held by the screen, so it is made before the form is reset.
 */
#include "change/ecrans_change.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/logo.h"
#include "impression/lire_pdf.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The pivot of the rates, compared with the text of the two currency lists, so it must stay
// identical to the entry they offer.
const QString franc = QStringLiteral("FC");

// An empty preference is treated like a missing one, so the default replaces both.
QString prefOu(const char* cle, const QString& defaut)
{
    const QString v = prefs().texte(QString::fromLatin1(cle));
    return v.isEmpty() ? defaut : v;
}

// A rate from the preferences: "1.0" when missing, 1 when it is not a number.
double tauxPref(const char* cle)
{
    // A decimal comma is accepted: "2800,5" is read as 2800.5.
    bool ok = false;
    const double v = prefOu(cle, QStringLiteral("1.0")).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 1.0;
}

// The rate typed at the desk: above 0, at most the four decimals the rates are kept with.
const nombres::ReglesSaisie reglesTauxBureau{.decimales = 4, .zeroPermis = false};

// Expects a query that names its aggregate "s" and returns it in the first row; no row counts as
// 0.
double somme(const Lignes& l) { return l.isEmpty() ? 0.0 : guichet::nombre(l.first().value(QStringLiteral("s"))); }
}

// Builds the form first, connects the signals next and loads the preferences last. That order
// matters, because loading ends in a computation that writes to the labels and the button created
// here.
BureauChangeScreen::BureauChangeScreen(QWidget* parent) : EcranModule(QStringLiteral("BureauChangeScreen"), QStringLiteral("Bureau de Change"), parent)
{
    ajouterAction(new Logo(32));
    QVBoxLayout* c = guichet::corpsVide(this);
    auto* carte = new QFrame(this);
    carte->setObjectName(QStringLiteral("carteBureauChange"));
    carte->setMaximumWidth(760);
    carte->setStyleSheet(QStringLiteral("QFrame#carteBureauChange{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    auto* form = new QFormLayout(carte);
    _date = new QDateEdit(carte);
    _date->setObjectName(QStringLiteral("champDate"));
    _date->setAccessibleName(QStringLiteral("Date de l'opération"));
    _date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    _date->setCalendarPopup(true);
    _date->setDateRange(QDate(2000, 1, 1), QDate(2101, 12, 31));
    _date->setDate(Horloge::maintenant().date());
    form->addRow(QStringLiteral("Date de l'opération"), _date);
    const QStringList devises{QStringLiteral("USD"), franc, QStringLiteral("FCFA"), QStringLiteral("EURO")};
    _provenance = new QComboBox(carte);
    _provenance->setObjectName(QStringLiteral("choixProvenance"));
    _provenance->setAccessibleName(QStringLiteral("Provenance"));
    _restitution = new QComboBox(carte);
    _restitution->setObjectName(QStringLiteral("choixRestitution"));
    _restitution->setAccessibleName(QStringLiteral("Restitution"));
    for (auto* cb : {_provenance, _restitution}) cb->addItems(devises);
    // The opening pair, USD to FC, has the franc on one side and is therefore valid. The lists are
    // not connected yet, so filling them starts no computation.
    _provenance->setCurrentText(QStringLiteral("USD"));
    _restitution->setCurrentText(franc);
    auto* paire = new QHBoxLayout;
    auto* libProv = new QLabel(QStringLiteral("Provenance"), carte);
    libProv->setBuddy(_provenance);
    auto* libRest = new QLabel(QStringLiteral("Restitution"), carte);
    libRest->setBuddy(_restitution);
    paire->addWidget(libProv);
    paire->addWidget(_provenance, 1);
    paire->addSpacing(12);
    paire->addWidget(libRest);
    paire->addWidget(_restitution, 1);
    form->addRow(paire);
    const auto champ = [carte](const char* nom, const QString& libelle) {
        auto* e = new QLineEdit(carte);
        e->setObjectName(QString::fromLatin1(nom));
        e->setAccessibleName(libelle);
        return e;
    };
    _taux = champ("champTaux", QStringLiteral("Taux"));
    _montant = champ("champMontant", QStringLiteral("Montant"));
    _client = champ("champClient", QStringLiteral("Client"));
    guichet::filtreDecimal(_taux);
    guichet::filtreDecimal(_montant);
    form->addRow(QStringLiteral("Taux"), _taux);
    form->addRow(QStringLiteral("Montant"), _montant);
    form->addRow(QStringLiteral("Client"), _client);
    auto* boite = new QFrame(carte);
    boite->setStyleSheet(QStringLiteral("QFrame{background:#E3F2FD;border-radius:8px;}"));
    auto* lb = new QVBoxLayout(boite);
    lb->addWidget(new QLabel(QStringLiteral("Montant à remettre"), boite));
    _remis = new QLabel(boite);
    _remis->setObjectName(QStringLiteral("montantARemettre"));
    QFont gras = _remis->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.5);
    _remis->setFont(gras);
    lb->addWidget(_remis);
    form->addRow(boite);
    // The text is fixed; montrer only shows or hides it according to the pair chosen.
    _paire = new QLabel(QStringLiteral("Choisissez FC d'un côté du change"), carte);
    _paire->setObjectName(QStringLiteral("avertissementPaire"));
    _paire->setStyleSheet(QStringLiteral("color:#EF6C00;"));
    form->addRow(_paire);
    _enregistrer = guichet::boutonNomme(QStringLiteral("ENREGISTRER"), QStringLiteral("boutonEnregistrer"), carte);
    _enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:10px;border-radius:6px;font-weight:bold;}"
                                               "QPushButton:disabled{background:#BDBDBD;}"));
    form->addRow(_enregistrer);
    _solde = new QLabel(carte);
    _solde->setObjectName(QStringLiteral("soldeDisponible"));
    form->addRow(_solde);
    _insuffisant = new QLabel(carte);
    _insuffisant->setObjectName(QStringLiteral("soldeInsuffisant"));
    _insuffisant->setStyleSheet(QStringLiteral("color:#D32F2F;"));
    form->addRow(_insuffisant);
    c->addWidget(carte, 0, Qt::AlignHCenter | Qt::AlignTop);
    c->addStretch(1);

    // Amount and rate change the result. The client does not, but typing there also recomputes and
    // so reads the balance again.
    connect(_montant, &QLineEdit::textChanged, this, [this] { _calculate(); });
    connect(_taux, &QLineEdit::textChanged, this, [this] { _calculate(); });
    connect(_client, &QLineEdit::textChanged, this, [this] { _calculate(); });
    // A change of currency goes through the choice of rate, which then recomputes; a rate typed by
    // hand is replaced at that moment.
    connect(_provenance, &QComboBox::currentTextChanged, this, [this] { _updateTauxBasedOnSelection(); });
    connect(_restitution, &QComboBox::currentTextChanged, this, [this] { _updateTauxBasedOnSelection(); });
    connect(_enregistrer, &QPushButton::clicked, this, [this] { _saveTransaction(); });
    _loadPreferences();
}

// Besides the rates, this reads the identifiers that both filter the balance queries and mark the
// rows saved, so the two stay in step. It ends by filling the rate field, which needs the rates
// already loaded.
void BureauChangeScreen::_loadPreferences()
{
    _tauxVente = tauxPref("taux_vente");
    _tauxAchat = tauxPref("taux_achat");
    _idm = prefs().texte(QStringLiteral("idm"));
    _idsuc = prefs().texte(QStringLiteral("idsuc"));
    _nom = prefs().texte(QStringLiteral("nom"));
    _email = prefs().texte(QStringLiteral("email"));
    _nomSuccursale = prefs().texte(QStringLiteral("nomsuccursale"));
    _updateTauxBasedOnSelection();
}

// An exclusive or: USD to FC and FC to EURO pass, while USD to EURO and FC to FC do not.
bool BureauChangeScreen::paireValide() const { return (_provenance->currentText() == franc) != (_restitution->currentText() == franc); }

void BureauChangeScreen::_updateTauxBasedOnSelection()
{
    // Francs given for another currency take the purchase rate; any other combination, including
    // an invalid pair, shows the sale rate.
    const bool versDevise = _provenance->currentText() == franc && _restitution->currentText() != franc;
    // Without the blocker, setting the text would trigger the computation through textChanged, and
    // the explicit call below would run it a second time.
    const QSignalBlocker bloque(_taux);
    _taux->setText(guichet::nombreSimple(versDevise ? _tauxAchat : _tauxVente));
    _calculate();
}

// Adds up, per currency, what this cashier took in today and subtracts what was spent. Till rows
// are matched by e-mail and expenses by name, as _saveTransaction writes them. A row without a
// currency counts under the preferred one.
QMap<QString, double> BureauChangeScreen::getSoldeParDevise() const
{
    QMap<QString, double> entrees, sorties;
    try {
        const QString jour = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd"));
        const QString parDefaut = prefOu("devise", franc);
        const double ventes = somme(bdd().rawQuery(QStringLiteral("SELECT COALESCE(SUM(tot_pv - remise), 0) AS s FROM ventes WHERE idm = ? AND id_suc = ? "
                                                                  "AND status = '0' AND date_operation = ? AND id_user = ?"),
                                                   {_idm, _idsuc, jour, _email}));
        // Sales carry no currency in this query, so their net sum goes to the default currency,
        // and only when it is positive.
        if (ventes > 0) entrees[parDefaut] += ventes;
        // A table name cannot be a bound parameter, so it is joined to the text from this fixed
        // pair; the values remain bound.
        for (const char* table : {"approvisionner_caisse", "solde_caisse"})
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT devise, COALESCE(SUM(montant), 0) AS s FROM ") + QString::fromLatin1(table) +
                                                        QStringLiteral(" WHERE idm = ? AND id_suc = ? AND status = '0' AND caisse = ? AND date_operation = ? GROUP BY devise"),
                                                {_idm, _idsuc, _email, jour})) {
                const QString d = l.value(QStringLiteral("devise")).toString();
                entrees[d.isEmpty() ? parDefaut : d] += guichet::nombre(l.value(QStringLiteral("s")));
            }
        // The placeholders begin with the day here, whereas the till query ends with it, so the
        // argument list follows a different order.
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT devise, COALESCE(SUM(montant), 0) AS s FROM depenses WHERE status = '0' AND date_operation = ? "
                                                           "AND idm = ? AND id_suc = ? AND user = ? GROUP BY devise"),
                                            {jour, _idm, _idsuc, _nom})) {
            const QString d = l.value(QStringLiteral("devise")).toString();
            sorties[d.isEmpty() ? parDefaut : d] += guichet::nombre(l.value(QStringLiteral("s")));
        }
    } catch (const std::exception& e) {
        // A failed read is logged and yields an empty map; the caller then finds 0 in every
        // currency, which does not cover a positive sum to give back.
        journal(QStringLiteral("Erreur dans getSoldeParDevise: ") + QString::fromUtf8(e.what()));
        return {};
    }
    QMap<QString, double> soldes;
    // With 100 USD received and 30 spent, the balance is 70. The next loop adds currencies that
    // only went out: 20 EURO spent with no entry gives -20.
    for (auto it = entrees.cbegin(); it != entrees.cend(); ++it) soldes[it.key()] = it.value() - sorties.value(it.key());
    for (auto it = sorties.cbegin(); it != sorties.cend(); ++it)
        if (!soldes.contains(it.key())) soldes[it.key()] = -it.value();
    return soldes;
}

// Sets the sum to give back, the available balance and the funds flag together, then refreshes the
// display. Each early exit also ends in montrer, so the labels do not keep the figures of a
// previous amount.
void BureauChangeScreen::_calculate()
{
    if (_montant->text().isEmpty()) {
        _montantRemis = 0;
        // With no amount there is nothing to cover, so the funds flag must not disable the button.
        _fondsSuffisants = true;
        _soldeDisponible = 0;
        montrer();
        return;
    }
    const QString source = _provenance->currentText(), cible = _restitution->currentText();
    // What does not read counts as no amount here, and the sell rate stands in for a rate that
    // does not read; saving refuses either with its reason.
    const nombres::Saisie montantLu = nombres::lireSaisieMontant(_montant->text(), source);
    if (!montantLu) {
        // No amount to weigh: saving says why, so the button stays available.
        _montantRemis = 0;
        _fondsSuffisants = true;
        _soldeDisponible = 0;
        montrer();
        return;
    }
    const double montant = montantLu.valeur;
    const nombres::Saisie tauxLu = nombres::lireSaisie(_taux->text(), reglesTauxBureau);
    const double taux = tauxLu ? tauxLu.valeur : _tauxVente;
    // Only an exchange with the franc on exactly one side has a rate here.
    if (!paireValide())
        _montantRemis = 0;
    else if (source == franc)
        _montantRemis = taux == 0 ? 0.0 : montant / taux;
    else
        _montantRemis = montant * taux;
    if (!cible.isEmpty() && montant > 0) {
        // The balance is read again from the database at each computation with a positive amount,
        // so an exchange just saved for today is counted. The comparison concerns the currency
        // given back, not the one received.
        _soldes = getSoldeParDevise();
        _soldeDisponible = _soldes.value(cible, 0.0);
        _fondsSuffisants = nombres::couvre(_soldeDisponible, _montantRemis, cible);
    }
    montrer();
}

// Touches widgets only and reads the state left by _calculate, so it must be called after any
// change to that state or to _enregistrement.
void BureauChangeScreen::montrer()
{
    const QString cible = _restitution->currentText();
    _remis->setText(guichet::montant(_montantRemis) + QLatin1Char(' ') + cible);
    const bool valide = paireValide();
    _paire->setVisible(!valide);
    // Three independent conditions: enough funds, a valid pair and no saving in progress. Dropping
    // the last would leave the button active during the waits of a save.
    _enregistrer->setEnabled(_fondsSuffisants && valide && !_enregistrement);
    _solde->setText(QStringLiteral("Solde disponible en ") + cible + QStringLiteral(": ") + guichet::montant(_soldeDisponible));
    _solde->setStyleSheet(_fondsSuffisants ? QStringLiteral("color:#2E7D32;") : QStringLiteral("color:#D32F2F;"));
    _insuffisant->setText(QStringLiteral("Solde insuffisant en ") + cible + QStringLiteral(" pour cette opération"));
    _insuffisant->setVisible(!_fondsSuffisants);
}

// Checks the fields in order, each refusal leaving them as typed, then writes both rows and offers
// a receipt. The saving flag is raised before the first wait, so a second click returns at once.
QCoro::Task<> BureauChangeScreen::_saveTransaction()
{
    QPointer<BureauChangeScreen> moi(this);
    if (_enregistrement) co_return;
    if (_montant->text().isEmpty()) {
        guichet::_showSnackbar(this, QStringLiteral("Veuillez remplir tous les champs obligatoires"), BarreMessage::orange());
        co_return;
    }
    if (!paireValide()) {
        guichet::_showSnackbar(this, QStringLiteral("Choisissez FC d'un côté du change"), BarreMessage::orange());
        co_return;
    }
    // The amount received in its currency's cents and a rate above 0: anything else is refused
    // with its reason before the funds are weighed, and the fields keep their text.
    const nombres::Saisie montantLu = nombres::lireSaisieMontant(_montant->text(), _provenance->currentText(), {.zeroPermis = false});
    if (!montantLu) {
        guichet::_showSnackbar(this, QStringLiteral("Montant : ") + montantLu.erreur, BarreMessage::rouge());
        co_return;
    }
    const nombres::Saisie tauxLu = nombres::lireSaisie(_taux->text(), reglesTauxBureau);
    if (!tauxLu) {
        guichet::_showSnackbar(this, QStringLiteral("Taux : ") + tauxLu.erreur, BarreMessage::rouge());
        co_return;
    }
    if (!_fondsSuffisants) {
        guichet::_showSnackbar(this, QStringLiteral("Solde insuffisant pour effectuer cette opération"), BarreMessage::rouge());
        co_return;
    }
    _enregistrement = true;
    montrer();
    // Values are copied out of the fields before the wait, since the fields can still be edited
    // while the database is being opened.
    const double montant = montantLu.valeur;
    const double taux = tauxLu.valeur;
    const QString client = _client->text(), date = _date->date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString source = _provenance->currentText(), cible = _restitution->currentText();
    const double remis = _montantRemis;
    const QDateTime maintenant = Horloge::maintenant();
    // The time in milliseconds becomes the "iu" of both rows, which ties the receipt and the
    // expense of one exchange together.
    const QString cle = QString::number(maintenant.toMSecsSinceEpoch());
    const QString paire = source + QStringLiteral(" vers ") + cible + QStringLiteral(" (Taux : ") + nombres::reelCourt(taux) + QLatin1Char(')');
    try {
        co_await bdd().database();
        if (!moi) co_return;
        // Money received, in the source currency. The e-mail in "caisse" and the status "0" are
        // what the balance query looks for, so the row counts as an entry on its operation date.
        QVariantMap entree{{QStringLiteral("date_operation"), date}, {QStringLiteral("montant"), montant}, {QStringLiteral("devise"), source},
                           {QStringLiteral("caisse"), _email},         {QStringLiteral("nom_caissier"), _nom}, {QStringLiteral("provenance"), source},
                           {QStringLiteral("nom_provenance"), client}, {QStringLiteral("libelle"), QStringLiteral("Change devise ") + paire},
                           {QStringLiteral("idm"), _idm},             {QStringLiteral("id_suc"), _idsuc},    {QStringLiteral("client"), client},
                           {QStringLiteral("iu"), cle},               {QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("etat"), QStringLiteral("no")}};
        // Money given back, in the target currency. "user" holds the cashier's name because the
        // balance query filters expenses on it.
        QVariantMap sortie{{QStringLiteral("motif"), QStringLiteral("Remise Change devise ") + paire},
                           {QStringLiteral("categorie"), QStringLiteral("Change")},
                           {QStringLiteral("montant"), remis},
                           {QStringLiteral("mois"), maintenant.toString(QStringLiteral("MM"))},
                           {QStringLiteral("annee"), maintenant.toString(QStringLiteral("yyyy"))},
                           {QStringLiteral("date_operation"), date},
                           {QStringLiteral("beneficiaire"), client},
                           {QStringLiteral("user"), _nom},
                           {QStringLiteral("status"), QStringLiteral("0")},
                           {QStringLiteral("id_user"), _email},
                           {QStringLiteral("idm"), _idm},
                           {QStringLiteral("id_suc"), _idsuc},
                           {QStringLiteral("iu"), cle},
                           {QStringLiteral("devise"), cible}};
        // The cash received and the cash given back are one exchange: both rows or neither.
        bdd().transaction([&](Transaction& t) {
            t.insert(QStringLiteral("approvisionner_caisse"), entree, Conflit::Remplacer);
            t.insert(QStringLiteral("depenses"), sortie, Conflit::Remplacer);
        });
        // Announced after the transaction has returned; if it throws, neither table is reported as
        // written.
        AutoSyncService::instance().notifyWrite(QStringLiteral("approvisionner_caisse"));
        AutoSyncService::instance().notifyWrite(QStringLiteral("depenses"));
    } catch (const std::exception& e) {
        if (!moi) co_return;
        // Lowering the flag makes the button available again, and the form keeps its content for
        // another attempt.
        _enregistrement = false;
        montrer();
        guichet::_showSnackbar(this, QStringLiteral("Erreur lors de l'enregistrement: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return;
    }
    // The exchange is already stored, so the answer decides only on the receipt. The saving flag
    // stays up during the question, which keeps the button disabled.
    const bool recu = co_await guichet::demander(this, QStringLiteral("dialogueOperationReussie"), QStringLiteral("Opération réussie"),
                                                QStringLiteral("Voulez-vous générer le reçu de transaction ?"), QStringLiteral("Non"), QStringLiteral("Oui"));
    if (!moi) co_return;
    // Must come before the reset, because voucher reads the sum to give back and both currencies
    // from the screen.
    if (recu) _generateAndPrintReceipt(client, montant, taux);
    // Clearing the amount already triggers a computation, but the flag is still up at that point;
    // the last montrer is the one that enables the button. The rate stays in place for the next
    // client.
    _montant->clear();
    _client->clear();
    _montantRemis = 0;
    _fondsSuffisants = true;
    _soldeDisponible = 0;
    _enregistrement = false;
    montrer();
    guichet::_showSnackbar(this, QStringLiteral("Transaction enregistrée avec succès"), BarreMessage::vert());
}

// Lays out the receipt on a 210 by 148 mm page. The client, amount, rate and time come from the
// caller, while the sum given back and the currencies come from the current state of the screen.
QByteArray BureauChangeScreen::voucher(const QString& client, double montant, double taux, const QDateTime& quand) const
{
    DocumentPdf d(FormatPdf::millimetres(210, 148, 20));
    d.texte(_nomSuccursale, {18, true, Qt::AlignHCenter});
    d.texte(prefOu("adresse", QStringLiteral("Adresse non définie")), {12, false, Qt::AlignHCenter});
    d.texte(QStringLiteral("Tel: ") + prefOu("telephone", QStringLiteral("000000000")), {12, false, Qt::AlignHCenter});
    d.espace(10);
    d.texte(QStringLiteral("BON DE CHANGE"), {16, true, Qt::AlignHCenter});
    d.separateur(1, 5);
    d.ligne(QStringLiteral("Date: ") + quand.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
            QStringLiteral("N°: change_") + QString::number(quand.toMSecsSinceEpoch()), {10});
    d.espace(20);
    TableauPdf t;
    // Two untitled columns, the value twice as wide as its label.
    t.colonnes = {{QString(), 1}, {QString(), 2}};
    t.entete = {10, true};
    t.corps = {10};
    t.fondEntete = QColor();
    t.traits = TableauPdf::Traits::Grille;
    t.marge = 8;
    t.lignes = {{QStringLiteral("Client"), client},
                {QStringLiteral("Montant"), guichet::montant(montant) + QLatin1Char(' ') + _provenance->currentText()},
                {QStringLiteral("Taux"), guichet::montant(taux)},
                {QStringLiteral("À remettre"), guichet::montant(_montantRemis) + QLatin1Char(' ') + _restitution->currentText()}};
    for (int i = 0; i < t.lignes.size(); ++i) t.stylesLignes.insert(i, StyleRangee{});
    d.tableau(t);
    d.espace(30);
    d.texte(QStringLiteral("Signature"), {10, true, Qt::AlignRight});
    d.espace(40);
    d.texte(QStringLiteral("Le Caissier"), {12, false, Qt::AlignRight});
    d.texte(prefOu("nom", QStringLiteral("Caissier")), {12, false, Qt::AlignRight});
    return d.construire(QStringLiteral("Bon de change"));
}

// Returns the path of the receipt, or an empty string when it could not be written.
QString BureauChangeScreen::_generateAndPrintReceipt(const QString& client, double montant, double taux)
{
    // Read once, so the file name, the printed number and the printed date all refer to the same
    // instant.
    const QDateTime quand = Horloge::maintenant();
    const QString chemin = QDir::temp().filePath(QStringLiteral("bon_change_") + QString::number(quand.toMSecsSinceEpoch()) + QStringLiteral(".pdf"));
    QFile f(chemin);
    // The document is built only if the file opens, since the condition stops at the first
    // failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(voucher(client, montant, taux, quand)) < 0) {
        guichet::_showSnackbar(this, QStringLiteral("Erreur lors de l'enregistrement: ") + f.errorString(), BarreMessage::rouge());
        return {};
    }
    // Closing flushes the buffered bytes to disk before the file is handed over for sharing.
    f.close();
    // A sharing error is shown as a warning, but the receipt remains on disk and its path is still
    // returned.
    if (const auto erreur = partagerFichier(chemin, QStringLiteral("bon_change.pdf")))
        guichet::_showSnackbar(this, *erreur, BarreMessage::orange());
    return chemin;
}
}
