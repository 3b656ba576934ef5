/*
 * Builds the bottom sheet where a cashier settles a sale. Its fields write each edit into
 * `_saisie` on the sales screen, and the labels are worked out again from that screen by
 * `redessiner`, so both show the same state. Edits to the amount or its currency also pass through
 * `checkMontant`, and discount edits through `majRemise`. Submitting checks the input, then either
 * saves through the sales screen and opens printing, or closes the sheet and pushes the
 * mobile-money screen. Lookups of clients and points are coroutines, so they check that the sheet
 * still exists before they touch it again.
 */
#include "ventes/paiement_sheet.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/theme_provider.h"
#include "services/conversion_devise.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "ventes/appercu_ventes.h"
#include "ventes/fidelite_service.h"
#include "ventes/paiement_mobile_screen.h"
#include "plateforme/horloge.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
// Compared by exact, case-sensitive text. A sector listed here gets the amount, detail and date
// fields, and `validateAndSubmit` then refuses an empty amount.
const QStringList psSecteursMontant{
        "PRESSING", "IMPRIMERIE", "CYBERCAFE ET BUREAUTIQUE", "VENTE EN GROS ET DETAIL", "PHARMACIE", "BAR ET TERASSE", "HOTEL", "APPARTEMENTS",
        "LOCATION DES BIENS", "PHOTOGRAPHIE", "CENTRE DE FORMATION", "SALON DE BEAUTE", "AGENCE DE VOYAGE", "AGENCE DE FRET", "CENTRE DE SANTE",
        "HOPITAL", "CLINIQUE", "CABINET MEDICAL", "PME", "BOULANGERIE / PATISSERIE", "BUREAU DE TRANSFERT ET CHANGE", "EPARGNE ET CREDIT",
        "COLLECTE DES TAXES / PAIEMENTS"};

// For labels only: the French locale writes a decimal comma and groups thousands. Values put back
// into input fields use `QString::number`, which writes a point.
QString psFr(double v) { return QLocale(QLocale::French).toString(v, 'f', 2); }
// Rounds to whole points, halves away from zero: 12.5 gives "13". The 'f' format keeps a large
// balance out of exponent notation.
QString psPts(double v) { return QString::number(std::round(v), 'f', 0); }

// The text given here also becomes the object name and the accessible name. Those two stay the
// same when `redessiner` swaps the visible text for "…".
QPushButton* psBouton(const QString& texte, const QString& fond, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(texte);
    b->setAccessibleName(texte);
    b->setMinimumHeight(42);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:6px;padding:0 18px;}"
                                    "QPushButton:disabled{background:#9aa0a6;}")
                             .arg(fond));
    return b;
}
}

bool FeuillePaiement::secteurMontantPaye(const QString& s) { return psSecteursMontant.contains(s); }
// Decides the patient wording, the birth date label and the address field.
bool FeuillePaiement::secteurSante(const QString& s)
{
    return s == QLatin1String("HOPITAL") || s == QLatin1String("CLINIQUE") || s == QLatin1String("CABINET MEDICAL") || s == QLatin1String("CENTRE DE SANTE");
}
// A mode that matches here leaves the normal save for the mobile-money screen. The match is exact,
// so a mode offered by `modesPaiement()` under another spelling would be saved like any other.
bool FeuillePaiement::modeMobile(const QString& m)
{
    return m == QLatin1String("MPESA") || m == QLatin1String("Orange Money") || m == QLatin1String("Airtel Money") || m == QLatin1String("AfriMoney");
}

// Widgets come first, then the signal and the first redraw, because `redessiner` uses the labels
// and buttons without testing most of them.
FeuillePaiement::FeuillePaiement(AppercuVentes* ecran) : FeuilleBas(ecran, 0.86, QStringLiteral("feuillePaiement")), _ecran(ecran)
{
    // Single shot with a restart at each keystroke: the points are looked up once, 600 ms after
    // the typing stops, not for each letter.
    _fideliteTimer.setSingleShot(true);
    _fideliteTimer.setInterval(600);
    // Reads the name when the timer fires, so it is the last one typed.
    connect(&_fideliteTimer, &QTimer::timeout, this, [this] { refreshFidelite(_nomEnAttente); });
    construire();
    // Each opening starts with the loyalty box cleared; a name kept from before refreshes it.
    ecran->_saisie.utiliserPoints = false;
    const QString nom = ecran->_saisie.client.trimmed();
    if (!nom.isEmpty()) {
        QPointer<FeuillePaiement> moi(this);
        // The pointers and the name are passed as parameters, not captured: parameters are copied
        // into the coroutine's frame, while the captures of this temporary lambda would be gone
        // once it suspends.
        [](QPointer<FeuillePaiement> f, QPointer<AppercuVentes> e, QString n) -> QCoro::Task<> {
            if (!e) co_return;
            co_await e->calculerSoldeClient(n);
            if (f) f->_fideliteRafraichie = true;
        }(moi, ecran, nom);
    }
    // Disables or enables the two buttons when a save starts or ends.
    connect(ecran, &AppercuVentes::processingChange, this, [this] { redessiner(); });
    redessiner();
}

// Adds the label and then the field, in that order. `construire` counts on it when it fetches the
// label as the item before last. `nom` is the object name, `libelle` the visible and accessible
// one.
QLineEdit* FeuillePaiement::champ(const QString& libelle, const QString& nom, QVBoxLayout* l)
{
    auto* lab = new QLabel(libelle);
    auto* e = new QLineEdit;
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    lab->setBuddy(e);
    l->addWidget(lab);
    l->addWidget(e);
    return e;
}

// Each input receives its stored value before its signal is connected. Otherwise filling the form
// would run the handlers, and with them `redessiner`, while later widgets do not exist yet. Fields
// that a sector does not use are not created, so the code that reads them tests the pointer.
void FeuillePaiement::construire()
{
    AppercuVentes* ec = _ecran;
    const QString secteur = ec->secteur();
    auto* externe = new QVBoxLayout(panneau());
    externe->setContentsMargins(0, 8, 0, 0);
    auto* poignee = new QFrame;
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    externe->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    auto* l = new QVBoxLayout(corps);
    l->setContentsMargins(20, 8, 20, 16);
    l->setSpacing(6);
    defile->setWidget(corps);
    externe->addWidget(defile, 1);

    auto* titre = new QLabel(QStringLiteral("Montant à payer"));
    titre->setStyleSheet(QStringLiteral("font-size:15px;color:#555;"));
    l->addWidget(titre);
    _entete = new QLabel;
    _entete->setObjectName(QStringLiteral("montantAPayer"));
    _entete->setStyleSheet(QStringLiteral("font-size:22px;font-weight:bold;"));
    l->addWidget(_entete);
    _pointsEntete = new QLabel;
    _pointsEntete->setObjectName(QStringLiteral("pointsAchat"));
    _pointsEntete->setStyleSheet(QStringLiteral("color:#2e7d32;"));
    l->addWidget(_pointsEntete);

    _boiteFidelite = new QFrame;
    _boiteFidelite->setObjectName(QStringLiteral("boiteFidelite"));
    _boiteFidelite->setStyleSheet(QStringLiteral("QFrame#boiteFidelite{border:1px solid #c8e6c9;border-radius:8px;background:#f1f8e9;}"));
    auto* bf = new QVBoxLayout(_boiteFidelite);
    auto* tf = new QHBoxLayout;
    tf->addWidget(etiquetteIcone(QStringLiteral("card_giftcard"), 20, QColor(0x2e, 0x7d, 0x32)));
    tf->addWidget(new QLabel(QStringLiteral("<b>Fidélité du client</b>")), 1);
    bf->addLayout(tf);
    // Adds one "label, value" row to the loyalty box and returns the value label, which
    // `redessiner` fills.
    auto ligneFid = [bf](const QString& libelle, const QString& nom, bool gras) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(libelle), 1);
        auto* v = new QLabel;
        v->setObjectName(nom);
        v->setAccessibleName(libelle);
        v->setStyleSheet(gras ? QStringLiteral("font-weight:bold;") : QStringLiteral("font-weight:600;"));
        h->addWidget(v);
        bf->addLayout(h);
        return v;
    };
    _ancienSolde = ligneFid(QStringLiteral("Ancien solde"), QStringLiteral("ancienSolde"), false);
    _pointsAchat = ligneFid(QStringLiteral("Points de cet achat"), QStringLiteral("pointsCetAchat"), false);
    _nouveauSolde = ligneFid(QStringLiteral("Nouveau solde estimé"), QStringLiteral("nouveauSolde"), true);
    // Grouped in one widget so that the separator, the value and the button appear or disappear
    // together.
    _recompense = new QWidget;
    auto* rl = new QVBoxLayout(_recompense);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* sep = new QFrame;
    sep->setFrameShape(QFrame::HLine);
    rl->addWidget(sep);
    auto* rh = new QHBoxLayout;
    rh->addWidget(new QLabel(QStringLiteral("Récompense disponible")), 1);
    _valeurRecompense = new QLabel;
    _valeurRecompense->setObjectName(QStringLiteral("valeurRecompense"));
    rh->addWidget(_valeurRecompense);
    rl->addLayout(rh);
    auto* utiliser = new QPushButton(QStringLiteral("Utiliser les points (remise)"));
    utiliser->setObjectName(QStringLiteral("utiliserPoints"));
    connect(utiliser, &QPushButton::clicked, this, [this] {
        AppercuVentes* e = _ecran;
        if (!e) return;
        // An empty shop currency counts as USD, the same fallback that `redessiner` uses to show
        // the reward.
        e->_saisie.deviseRemise = e->devise().isEmpty() ? QStringLiteral("USD") : e->devise();
        _deviseRemise->setCurrentText(e->_saisie.deviseRemise);
        _remise->setText(QString::number(e->valeurRecompense(), 'f', 2));   // clears the flag through the field's change...
        e->_saisie.utiliserPoints = true;                                      // ...so it is set after
        // Needed even though the field's handler calls it too: `setText` with an unchanged text
        // emits nothing, and the total after discount would then not be worked out.
        majRemise();
    });
    rl->addWidget(utiliser);
    bf->addWidget(_recompense);
    l->addWidget(_boiteFidelite);

    const bool sante = secteurSante(secteur);
    _client = champ(sante ? QStringLiteral("Nom du Patient") : QStringLiteral("Nom du client"), QStringLiteral("client"), l);
    // `champ` has just added two items, so count - 2 is the label. It is kept because `redessiner`
    // adds " *" to it when the name becomes mandatory.
    _libelleClient = qobject_cast<QLabel*>(l->itemAt(l->count() - 2)->widget());
    _client->setText(ec->_saisie.client);
    _suggestions = new QListWidget;
    _suggestions->setObjectName(QStringLiteral("suggestionsClients"));
    _suggestions->setAccessibleName(QStringLiteral("Clients trouvés"));
    _suggestions->setMaximumHeight(200);
    _suggestions->hide();
    l->addWidget(_suggestions);
    connect(_suggestions, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        // The row number is an index into `_clientsTrouves`, which `montrerSuggestions` lists in
        // the same order. The bounds test covers a click that arrives after the results have
        // changed.
        const int i = _suggestions->row(it);
        if (i < 0 || i >= _clientsTrouves.size()) return;
        // A copy, not a reference: `selectClient` empties `_clientsTrouves`, and the row is still
        // read after it.
        const QVariantMap row = _clientsTrouves.at(i);
        selectClient(row);
        // Called directly because `selectClient` blocks the name field's signal, so the delayed
        // refresh is not started by the selection.
        refreshFidelite(row.value(QStringLiteral("client")).toString());
    });
    _tel = champ(QStringLiteral("Téléphone"), QStringLiteral("telephone"), l);
    _libelleTel = qobject_cast<QLabel*>(l->itemAt(l->count() - 2)->widget());
    _tel->setText(ec->_saisie.tel);
    _tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(_tel, &QLineEdit::textChanged, this, [this](const QString& t) { if (_ecran) _ecran->_saisie.tel = t; });
    // Each keystroke searches for clients at once, while the points wait for the timer.
    connect(_client, &QLineEdit::textChanged, this, [this](const QString& t) {
        AppercuVentes* e = _ecran;
        if (!e) return;
        e->_saisie.client = t;
        searchClients(t);
        scheduleFidelite(t);
        // An amount left empty is filled with the total when the name changes; one already typed
        // is kept. With a total of 45.5 the field becomes "45.50", and its own handler then stores
        // it.
        if (_montant && _montant->text().trimmed().isEmpty()) {
            _montant->setText(QString::number(e->totalAPayer(), 'f', 2));
        }
        // Sectors without an amount field have nowhere to type it, so the total is stored
        // directly.
        if (!_montant) e->_saisie.montant = QString::number(e->totalAPayer(), 'f', 2);
        redessiner();
    });

    // Either condition is enough for the amount field, but the detail and date need the first and
    // the currency selector needs the second. A sector can therefore have the amount without the
    // others.
    if (secteurMontantPaye(secteur) || secteurAvecSelecteurDeviseMontant(secteur)) {
        _montant = champ(QStringLiteral("Montant payé"), QStringLiteral("montantPaye"), l);
        _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        _montant->setText(ec->_saisie.montant);
        _erreur = new QLabel;
        _erreur->setObjectName(QStringLiteral("erreurMontant"));
        _erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
        _erreur->hide();
        l->addWidget(_erreur);
        connect(_montant, &QLineEdit::textChanged, this, [this](const QString& t) {
            if (!_ecran) return;
            _ecran->_saisie.montant = t;
            // What does not read counts 0 here; "Enregistrer" refuses it with its reason.
            _montantPaye = _ecran->lireMontantPaye().valeur;
            // This redraw updates the difference at each keystroke; `checkMontant` redraws again
            // only when the amount crosses the total.
            redessiner();
            checkMontant();
        });
    }
    if (secteurMontantPaye(secteur)) {
        auto* ld = new QLabel(QStringLiteral("Détail supplémentaire"));
        _detail = new QTextEdit;
        _detail->setObjectName(QStringLiteral("detail"));
        _detail->setAccessibleName(QStringLiteral("Détail supplémentaire"));
        _detail->setPlaceholderText(QStringLiteral("Saisissez des détails supplémentaires..."));
        _detail->setFixedHeight(64);
        _detail->setPlainText(ec->_saisie.detail);
        ld->setBuddy(_detail);
        connect(_detail, &QTextEdit::textChanged, this, [this] { if (_ecran) _ecran->_saisie.detail = _detail->toPlainText(); });
        l->addWidget(ld);
        l->addWidget(_detail);
        const QString libDate = sante ? QStringLiteral("Date de naissance") : QStringLiteral("Date de clôture");
        auto* lab = new QLabel(libDate);
        auto* h = new QHBoxLayout;
        _date = new QLineEdit(ec->_saisie.date);
        _date->setObjectName(QStringLiteral("date"));
        _date->setAccessibleName(libDate);
        // Read-only, so a new date can only come from the calendar, as yyyy-MM-dd.
        // `redirectToMobilePayment` parses that same format.
        _date->setReadOnly(true);
        lab->setBuddy(_date);
        auto* cal = new QToolButton;
        cal->setObjectName(QStringLiteral("choisirDate"));
        cal->setAccessibleName(QStringLiteral("Choisir la date"));
        poserIcone(cal, QStringLiteral("calendar_today"));
        connect(cal, &QToolButton::clicked, this, [this] {
            auto* d = new QDialog(this);
            d->setObjectName(QStringLiteral("dialogueDate"));
            d->setWindowTitle(QStringLiteral("Choisir une date"));
            auto* v = new QVBoxLayout(d);
            auto* c = new QCalendarWidget;
            c->setLocale(QLocale(QLocale::French));
            c->setMinimumDate(QDate(1900, 1, 1));
            c->setMaximumDate(QDate(3100, 1, 1));
            // The calendar opens on the application's current day, not on the date already in the
            // field.
            c->setSelectedDate(Horloge::maintenant().date());
            v->addWidget(c);
            // `activated` fires on a double click or Enter; a single click only moves the
            // selection. With the dialog as context, the connection ends when the dialog is
            // destroyed.
            connect(c, &QCalendarWidget::activated, d, [this, d](const QDate& date) {
                _date->setText(date.toString(QStringLiteral("yyyy-MM-dd")));
                if (_ecran) _ecran->_saisie.date = _date->text();
                d->accept();
            });
            // `open()` returns at once, so the dialog cannot live on the stack: it deletes itself
            // when closed.
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->open();
        });
        h->addWidget(_date, 1);
        h->addWidget(cal);
        l->addWidget(lab);
        l->addLayout(h);
    }
    if (sante) {
        _adresse = champ(QStringLiteral("Adresse"), QStringLiteral("adresse"), l);
        _adresse->setText(ec->_saisie.adresse);
        connect(_adresse, &QLineEdit::textChanged, this, [this](const QString& t) { if (_ecran) _ecran->_saisie.adresse = t; });
    }
    if (secteurAvecSelecteurDeviseMontant(secteur)) {
        auto* lab = new QLabel(QStringLiteral("Devise"));
        _deviseMontant = new QComboBox;
        _deviseMontant->setObjectName(QStringLiteral("deviseMontant"));
        _deviseMontant->setAccessibleName(QStringLiteral("Devise"));
        _deviseMontant->addItems({QStringLiteral("USD"), QStringLiteral("EURO"), QStringLiteral("FC"), QStringLiteral("FCFA")});
        _deviseMontant->setCurrentText(ec->_saisie.deviseMontant);
        lab->setBuddy(_deviseMontant);
        // The same number can cover the total in one currency and fall short in another, so a
        // currency change runs the same check as an amount change.
        connect(_deviseMontant, &QComboBox::currentTextChanged, this, [this](const QString& d) {
            if (_ecran) _ecran->_saisie.deviseMontant = d;
            redessiner();
            checkMontant();
        });
        l->addWidget(lab);
        l->addWidget(_deviseMontant);
        // These two labels exist only along with the currency selector; `redessiner` tests
        // `_difference` before it uses either.
        _difference = new QLabel;
        _difference->setObjectName(QStringLiteral("difference"));
        _equivalent = new QLabel;
        _equivalent->setObjectName(QStringLiteral("equivalentUsd"));
        _equivalent->setStyleSheet(QStringLiteral("color:grey;"));
        l->addWidget(_difference);
        l->addWidget(_equivalent);
    }
    auto* labRemise = new QLabel(QStringLiteral("Remise"));
    auto* hr = new QHBoxLayout;
    _remise = new QLineEdit(ec->_saisie.remise);
    _remise->setObjectName(QStringLiteral("remise"));
    _remise->setAccessibleName(QStringLiteral("Remise"));
    _remise->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    labRemise->setBuddy(_remise);
    _deviseRemise = new QComboBox;
    _deviseRemise->setObjectName(QStringLiteral("deviseRemise"));
    _deviseRemise->setAccessibleName(QStringLiteral("Devise de la remise"));
    _deviseRemise->addItems({QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("FCFA"), QStringLiteral("EURO")});
    _deviseRemise->setCurrentText(ec->_saisie.deviseRemise);
    auto* pct = new QPushButton(QStringLiteral("Remise en %"));
    pct->setObjectName(QStringLiteral("remisePourcent"));
    hr->addWidget(_remise, 1);
    hr->addWidget(_deviseRemise);
    hr->addWidget(pct);
    l->addWidget(labRemise);
    l->addLayout(hr);
    connect(_remise, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!_ecran) return;
        _ecran->_saisie.remise = t;
        // Any change of the text drops the use of points, since the discount may no longer match
        // the reward. Code that sets the field for a reward must raise the flag afterwards.
        _ecran->_saisie.utiliserPoints = false;
        majRemise();
    });
    connect(_deviseRemise, &QComboBox::currentTextChanged, this, [this](const QString& d) {
        if (!_ecran || d.isEmpty()) return;
        _ecran->_saisie.deviseRemise = d;
        // The total after discount depends on the currency only when there is a discount to
        // convert. At zero the line is left as it was, hidden if nothing was ever entered.
        if (_ecran->lireRemise().valeur > 0) majRemise();
        redessiner();
    });
    connect(pct, &QPushButton::clicked, this, [this] { _ouvrirModalRemise(); });

    auto* labMode = new QLabel(QStringLiteral("Mode de paiement"));
    _mode = new QPushButton;
    _mode->setObjectName(QStringLiteral("modePaiement"));
    _mode->setAccessibleName(QStringLiteral("Mode de paiement"));
    _mode->setStyleSheet(QStringLiteral("text-align:left;padding:6px 10px;"));
    _mode->setMinimumHeight(34);
    labMode->setBuddy(_mode);
    connect(_mode, &QPushButton::clicked, this, [this] {
        if (!_ecran) return;
        // A second sheet opened over this one. The choice is stored and redrawn before it closes,
        // so the button already shows the new mode.
        auto* f = new FeuilleBas(this, 0.5, QStringLiteral("feuilleModes"));
        QListWidget* liste = f->listeTitree(QStringLiteral("Mode de paiement"), QStringLiteral("listeModes"));
        liste->addItems(_ecran->modesPaiement());
        connect(liste, &QListWidget::itemClicked, f, [this, f](QListWidgetItem* it) {
            if (_ecran) _ecran->_saisie.modePaiement = it->text();
            redessiner();
            f->fermer();
        });
        f->ouvrir();
    });
    l->addWidget(labMode);
    l->addWidget(_mode);
    _apresRemise = new QLabel;
    _apresRemise->setObjectName(QStringLiteral("totalApresRemise"));
    _apresRemise->setStyleSheet(QStringLiteral("font-weight:bold;"));
    l->addWidget(_apresRemise);

    auto* boutons = new QHBoxLayout;
    _ignorer = psBouton(QStringLiteral("Ignorer"), QStringLiteral("#757575"), this);
    _enregistrer = psBouton(QStringLiteral("Enregistrer"), QStringLiteral("#2e7d32"), this);
    boutons->addWidget(_ignorer, 1);
    boutons->addWidget(_enregistrer, 1);
    l->addLayout(boutons);
    // Goes straight to the sales screen, without the discount, amount and client checks of
    // `validateAndSubmit`.
    connect(_ignorer, &QPushButton::clicked, this, [this] { if (_ecran) _ecran->_handleIgnore(); });
    connect(_enregistrer, &QPushButton::clicked, this, [this] {
        if (!_ecran) return;
        // With credit sales switched off, the only button records without the payment details.
        if (_ecran->ventesCreditActif() == QLatin1String("oui")) _ecran->_handleIgnore();
        else validateAndSubmit();
    });
}

// Writes labels, button texts, visibility and enabled states, but no input field. That is why the
// fields' handlers can call it freely: it cannot trigger them again.
void FeuillePaiement::redessiner()
{
    AppercuVentes* e = _ecran;
    if (!e) return;
    const QString d = e->_deviseAffichageTotal();
    const double total = e->totalAPayer();
    _entete->setText(psFr(total) + QLatin1Char(' ') + d);
    _pointsEntete->setVisible(e->fideliteActive() && e->pointsAchat() > 0);
    _pointsEntete->setText(QStringLiteral("+ ") + psPts(e->pointsAchat()) + QStringLiteral(" pts fidélité"));
    // Once a refresh has finished, the box shows even for a balance of 0; before that it shows
    // only if points are already known.
    _boiteFidelite->setVisible(e->fideliteActive() && (_fideliteRafraichie || e->soldePoints() > 0));
    _ancienSolde->setText(psPts(e->soldePoints()) + QStringLiteral(" pts"));
    _pointsAchat->setText(QStringLiteral("+ ") + psPts(e->pointsAchat()) + QStringLiteral(" pts"));
    // Balance plus this purchase: 120 and 15 give 135. Points being used as a discount are not
    // deducted here.
    _nouveauSolde->setText(psPts(e->soldePoints() + e->pointsAchat()) + QStringLiteral(" pts"));
    _recompense->setVisible(e->soldePoints() > 0 && e->valeurRecompense() > 0);
    _valeurRecompense->setText(QString::number(e->valeurRecompense(), 'f', 2) + QLatin1Char(' ')
                               + (e->devise().isEmpty() ? QStringLiteral("USD") : e->devise()));
    // An amount below the total leaves a debt, so the name and phone are marked with " *",
    // matching what `validateAndSubmit` requires.
    const bool inferieur = getIsMontantInferieur();
    const QString base = secteurSante(e->secteur()) ? QStringLiteral("Nom du Patient") : QStringLiteral("Nom du client");
    _libelleClient->setText(base + (inferieur ? QStringLiteral(" *") : QString()));
    _libelleTel->setText(QStringLiteral("Téléphone") + (inferieur ? QStringLiteral(" *") : QString()));
    if (_erreur) {
        _erreur->setText(_erreurMontant);
        _erreur->setVisible(!_erreurMontant.isEmpty());
    }
    if (_difference) {
        const double r = e->taux();
        double D = 0;
        if (e->devise() == QLatin1String("FC")) {
            // For a total of 28000 FC at a rate of 2800, 12 USD received gives 12 × 2800 - 28000 =
            // 5600 FC. A positive result means more was received than due, a negative one that
            // some is still owed.
            D = e->_saisie.deviseMontant == QLatin1String("USD") ? _montantPaye * r - total : _montantPaye - total;
            // The 5600 FC above shows as 2.00 USD. A rate of 0 shows 0.00 instead of dividing by
            // it.
            _equivalent->setText(QStringLiteral("Équivalent en USD : ") + QString::number(r > 0 ? D / r : 0, 'f', 2));
            _equivalent->show();
        } else {
            D = _montantPaye - total;
            _equivalent->hide();
        }
        _difference->setText(QStringLiteral("Différence : ") + QString::number(D, 'f', 2));
    }
    _mode->setText(e->_saisie.modePaiement + QStringLiteral("  ▾"));
    _apresRemise->setText(_texteTotalApresRemise);
    // Stays hidden until a discount has been worked out once, because the text starts empty.
    _apresRemise->setVisible(!_texteTotalApresRemise.isEmpty());
    // The buttons follow the credit switch, the sector and the amount received.
    const bool occupe = e->_isProcessing();
    if (e->ventesCreditActif() == QLatin1String("oui")) {
        const QString s = e->secteur();
        // Narrower than `secteurSante`: "CENTRE DE SANTE" is not in this test, so its button still
        // depends on the amount.
        const bool soins = s == QLatin1String("HOPITAL") || s == QLatin1String("CLINIQUE") || s == QLatin1String("CABINET MEDICAL");
        _ignorer->hide();
        // Takes the look of "Ignorer" because in this mode a click on it runs `_handleIgnore`.
        _enregistrer->setStyleSheet(_ignorer->styleSheet());
        _enregistrer->setVisible(!soins && _montantCouvert);
    } else {
        _ignorer->show();
        _enregistrer->show();
    }
    // Both are locked while the screen is processing, so that a second click cannot submit the
    // same sale again.
    _ignorer->setEnabled(!occupe);
    _enregistrer->setEnabled(!occupe);
    _ignorer->setText(occupe ? QStringLiteral("…") : QStringLiteral("Ignorer"));
    _enregistrer->setText(occupe ? QStringLiteral("…") : QStringLiteral("Enregistrer"));
}

// True when the amount received does not cover the total. An amount that does not read counts 0,
// so it is below any total of at least 0.01.
bool FeuillePaiement::getIsMontantInferieur() const
{
    AppercuVentes* e = _ecran;
    if (!e) return false;
    const QString affichage = e->_deviseAffichageTotal();
    // The amount is brought into the total's currency before the two are compared.
    const double montant = convertirVersDeviseTotal(deviseSaisieEffective(e->_saisie.deviseMontant, affichage, e->secteur()), affichage,
                                                    e->lireMontantPaye().valeur, e->taux());
    // Both sides are cut to hundredths, so a smaller gap is not a debt: 10.00 against 10.009
    // compares 1000 with 1000 and counts as covered, while 9.50 gives 950 and does not.
    return std::trunc(montant * 100) < std::trunc(e->totalAPayer() * 100);
}

void FeuillePaiement::checkMontant()
{
    // `_montantCouvert` should be the opposite of `getIsMontantInferieur()`, so equal values mean
    // that it is out of date. Only then is it flipped and the sheet redrawn, which sets whether
    // the credit-mode button shows.
    if (_montantCouvert == getIsMontantInferieur()) {
        _montantCouvert = !_montantCouvert;
        redessiner();
    }
}

// Brings the discount into the total's currency, subtracts it and keeps the result as text for
// `redessiner`. It reads `_saisie`, so the discount and its currency must be stored there before
// the call.
void FeuillePaiement::majRemise()
{
    AppercuVentes* e = _ecran;
    if (!e) return;
    const double remise = e->_convertirRemisePourAffichage(e->_saisie.deviseRemise, e->lireRemise().valeur);
    // Never below zero: a total of 100 with a discount of 15 leaves 85, and one of 120 leaves 0.
    _totalApresRemise = std::max(0.0, e->totalAPayer() - remise);
    _texteTotalApresRemise = QStringLiteral("Total après remise : ") + psFr(_totalApresRemise) + QLatin1Char(' ') + e->_deviseAffichageTotal();
    redessiner();
}

void FeuillePaiement::_ouvrirModalRemise()
{
    AppercuVentes* e = _ecran;
    if (!e) return;
    // The total is read once, when the dialog opens, and both the preview and the applied discount
    // use that value.
    const double T = e->totalAPayer();
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueRemisePourcent"));
    d->setWindowTitle(QStringLiteral("Remise en %"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    auto* lab = new QLabel(QStringLiteral("Pourcentage"));
    auto* h = new QHBoxLayout;
    auto* p = new QLineEdit;
    p->setObjectName(QStringLiteral("pourcentage"));
    p->setAccessibleName(QStringLiteral("Pourcentage"));
    lab->setBuddy(p);
    h->addWidget(p, 1);
    h->addWidget(new QLabel(QStringLiteral("%")));
    auto* erreur = new QLabel;
    erreur->setObjectName(QStringLiteral("erreurPourcentage"));
    erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    erreur->setWordWrap(true);
    erreur->hide();
    auto* r = new QLabel;
    r->setObjectName(QStringLiteral("remiseCalculee"));
    auto* t = new QLabel;
    t->setObjectName(QStringLiteral("totalCalcule"));
    l->addWidget(lab);
    l->addLayout(h);
    l->addWidget(erreur);
    l->addWidget(r);
    l->addWidget(t);
    auto* boutons = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("Annuler"));
    auto* appliquer = new QPushButton(QStringLiteral("Appliquer"));
    appliquer->setObjectName(QStringLiteral("Appliquer"));
    boutons->addStretch(1);
    boutons->addWidget(annuler);
    boutons->addWidget(appliquer);
    l->addLayout(boutons);
    // A percentage is at most 100, to the hundredth; what does not read counts 0 while typing.
    const auto pourcentage = [p] { return nombres::lireSaisie(p->text(), {.decimales = 2, .maximum = 100, .videVautZero = true, .montant = false}); };
    // Refreshes the preview and returns the discount, so "Appliquer" uses the very figure shown.
    // With a total of 250, 10 % gives 25 off and 225 left.
    auto calcul = [p, r, t, T, pourcentage] {
        const double R = pourcentage().valeur * T / 100;
        r->setText(QStringLiteral("Remise: ") + psFr(R));
        t->setText(QStringLiteral("Total après remise: ") + psFr(T - R));
        return R;
    };
    calcul();
    connect(p, &QLineEdit::textChanged, d, calcul);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(appliquer, &QPushButton::clicked, d, [this, d, calcul, pourcentage, erreur] {
        // The preview accepts unreadable text as 0, but applying does not: the reason is shown and
        // the dialog stays open with the text kept.
        if (const nombres::Saisie lu = pourcentage(); !lu) {
            erreur->setText(lu.erreur);
            erreur->show();
            return;
        }
        const double R = calcul();
        if (_ecran) {
            // A percentage of the total is in the total's currency, so the selector must follow.
            // For 10 % of 50000 FC, the 5000 written below would otherwise be taken as 5000 of
            // whatever currency was selected. It is set before the text, whose handler converts at
            // once.
            _ecran->_saisie.deviseRemise = _ecran->_deviseAffichageTotal();
            _deviseRemise->setCurrentText(_ecran->_saisie.deviseRemise);
            _remise->setText(QString::number(R, 'f', 2));
            // Set explicitly because the field's handler does not run when the new text equals the
            // old one; a reward chosen earlier would then stay marked as used.
            _ecran->_saisie.utiliserPoints = false;
        }
        d->accept();
        majRemise();
    });
    d->open();
}

// Started without being awaited, at each change of the name. `query` is taken by value so that it
// outlives the handler that passed it. Online it asks the service, offline the local table, and
// both fill the same list of rows.
QCoro::Task<> FeuillePaiement::searchClients(QString query)
{
    QPointer<FeuillePaiement> moi(this);
    QList<QVariantMap> trouves;
    try {
        if (FideliteService::enLigne()) {
            const QJsonValue r = co_await FideliteService::appeler(QStringLiteral("get_clients_by_name"),
                                                                   champsDe(QStringLiteral("query"), query, QStringLiteral("idm"),
                                                                            prefs().texte(QStringLiteral("idm")), QStringLiteral("idsuc"),
                                                                            prefs().texte(QStringLiteral("idsuc"))),
                                                                   false);
            // An answer that is not an array leaves the list empty, which hides the suggestions.
            if (r.isArray())
                for (const auto& v : r.toArray()) trouves.append(v.toObject().toVariantMap());
        } else {
            RequeteOptions o;
            o.where = QStringLiteral("(client LIKE ? OR tel LIKE ?) AND idm = ? AND status = 0");
            // Finds the text anywhere in the name or the phone: "mar" becomes "%mar%". It is bound
            // twice, in the order of the question marks, with the `idm` last.
            const QString motif = QLatin1Char('%') + query + QLatin1Char('%');
            o.whereArgs = {motif, motif, prefs().texte(QStringLiteral("idm"))};
            trouves = DatabaseService::instance().query(QStringLiteral("clients"), o);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Erreur searchClients online: ") + QString::fromUtf8(e.what());
        // A failed search ends as "no result": rows already added are dropped and the cashier can
        // go on typing a new name.
        trouves.clear();
    }
    // The sheet may have been closed during the request; its members must not be touched then.
    if (!moi) co_return;
    _clientsTrouves = trouves;
    montrerSuggestions();
}

// Keeps the rows in the order of `_clientsTrouves`, since a click finds its client by row number.
void FeuillePaiement::montrerSuggestions()
{
    _suggestions->clear();
    for (const auto& c : std::as_const(_clientsTrouves))
        _suggestions->addItem(c.value(QStringLiteral("client")).toString() + QLatin1Char('\n') + c.value(QStringLiteral("tel")).toString());
    _suggestions->setVisible(!_clientsTrouves.isEmpty());
}

void FeuillePaiement::selectClient(const QVariantMap& row)
{
    const QString nom = row.value(QStringLiteral("client")).toString();
    {
        // Without the blocker, setting the name would start a new search and bring the suggestions
        // back. It also silences the handler that stores the name, hence the direct write to
        // `_saisie`. The block ends with these braces, so the phone field below still stores its
        // own value.
        const QSignalBlocker b(_client);
        _client->setText(nom);
        if (_ecran) _ecran->_saisie.client = nom;
    }
    _tel->setText(row.value(QStringLiteral("tel")).toString());
    _clientsTrouves.clear();
    montrerSuggestions();
    if (_ecran) _ecran->calculerSoldeClient(nom);
}

// `start()` on a running timer restarts it, so each new letter pushes the refresh back.
void FeuillePaiement::scheduleFidelite(const QString& nom)
{
    _nomEnAttente = nom;
    _fideliteTimer.start();
}

// Loads the client's balance, then the points of this purchase, and shows the loyalty box. An
// empty name changes nothing.
QCoro::Task<> FeuillePaiement::refreshFidelite(QString nom)
{
    nom = nom.trimmed();
    if (nom.isEmpty()) co_return;
    // A refresh that runs at once, after a click on a suggestion, replaces the one still waiting
    // from the typing.
    _fideliteTimer.stop();
    QPointer<FeuillePaiement> moi(this);
    QPointer<AppercuVentes> e = _ecran;
    if (!e) co_return;
    co_await e->calculerSoldeClient(nom);
    // Screen and sheet can each go away during an await. The screen is tested before its next
    // call, the sheet only before the redraw that needs it.
    if (!e) co_return;
    const double pts = co_await e->calculerSommePointsVentesOptimise();
    qInfo().noquote() << QStringLiteral("[FIDELITE] client=%1 solde=%2 achat=%3").arg(nom).arg(e ? e->soldePoints() : 0).arg(pts);
    if (!moi) co_return;
    _fideliteRafraichie = true;
    redessiner();
}

// The order matters: the discount is checked for every mode, mobile payment then leaves, and only
// the other modes check the amount and the client before saving. Each refusal returns with the
// sheet open and the input kept.
QCoro::Task<> FeuillePaiement::validateAndSubmit()
{
    QPointer<FeuillePaiement> moi(this);
    QPointer<AppercuVentes> e = _ecran;
    if (!e) co_return;
    const QString nom = _client->text().trimmed(), tel = _tel->text().trimmed();
    const QString montant = _montant ? _montant->text().trimmed() : QString();
    // The discount goes with the sale on every path: one that does not read stops here, kept.
    if (const nombres::Saisie remise = e->lireRemise(); !remise) {
        BarreMessage::afficher(e, QStringLiteral("Remise : ") + remise.erreur, BarreMessage::rouge());
        co_return;
    }
    // Leaves before the amount checks, because the mobile screen asks for the total and not for
    // what was typed as received.
    if (modeMobile(e->_saisie.modePaiement)) {
        redirectToMobilePayment();
        co_return;
    }
    // Only a filled amount is judged here. An empty one is refused further down, and only in the
    // sectors that require it.
    if (_montant && !montant.isEmpty()) {
        if (const nombres::Saisie lu = e->lireMontantPaye(); !lu) {
            _erreurMontant = lu.erreur;
            redessiner();
            co_return;
        }
    }
    // Collected in a flag, not returned at once, so a missing name and a missing phone are both
    // reported in one attempt.
    bool valide = true;
    if (getIsMontantInferieur()) {
        if (nom.isEmpty()) {
            BarreMessage::afficher(e, QStringLiteral("Le nom du client est obligatoire."), BarreMessage::rouge());
            valide = false;
        }
        if (tel.isEmpty()) {
            BarreMessage::afficher(e, QStringLiteral("Le numéro de téléphone est obligatoire."), BarreMessage::rouge());
            valide = false;
        }
    }
    if (secteurMontantPaye(e->secteur())) {
        if (montant.isEmpty()) {
            _erreurMontant = QStringLiteral("Montant payé est obligatoire.");
            redessiner();
            co_return;
        }
        // Removes the message of an earlier attempt now that the amount reads, even if the client
        // check then stops the save.
        _erreurMontant.clear();
        redessiner();
    }
    if (!valide) co_return;
    bool enregistre = false;
    try {
        enregistre = co_await e->_handleSave(nom, tel);
    } catch (const std::exception&) {
        co_return;   // the save showed its message; the sheet stays open
    }
    // The screen is tested again because it may have closed during the save. Printing opens only
    // if the save returned true.
    if (enregistre && e) e->ouvrirImpression();
}

// Copies all that the payment needs into the parameters, closes the sheet, then pushes the payment
// screen. The fields are read first because nothing of the sheet is kept by the recording.
void FeuillePaiement::redirectToMobilePayment()
{
    AppercuVentes* e = _ecran;
    if (!e) return;
    ParametresPaiementMobile p;
    p.mode = e->_saisie.modePaiement;
    p.client = _client->text().trimmed();
    p.telephone = _tel->text().trimmed();
    p.montant = e->totalAPayer();
    p.libelle = _detail ? _detail->toPlainText().trimmed() : QString();
    const QDate choisie = QDate::fromString(_date ? _date->text() : QString(), QStringLiteral("yyyy-MM-dd"));
    // With no date field, or a text that is not a valid yyyy-MM-dd date, the application's current
    // day is used.
    p.date = (choisie.isValid() ? choisie : Horloge::maintenant().date()).toString(QStringLiteral("yyyy-MM-dd"));
    // The discount as read, so that the payment screen counts the amount the sale records.
    const double remise = e->lireRemise().valeur;
    // An empty text stands for no discount. `montant` above stays the total before discount; the
    // two travel separately.
    p.remise = remise > 0 ? nombres::reelCourt(remise) : QString();
    p.devise = e->_deviseAffichageTotal();
    p.remplacerParImpression = true;
    // The sale is saved at the amount the checkout computed: the customer is asked for exactly that.
    p.montantVerrouille = true;
    p.appelant = QStringLiteral("vente");
    const QString nom = p.client, tel = p.telephone;
    // The recording runs later, from the payment screen, when the sales screen may be gone. The
    // guarded pointer then turns null instead of dangling, and the name and phone are held as
    // copies.
    QPointer<AppercuVentes> ecran(e);
    p.finalisation = [ecran, nom, tel]() { return AppercuVentes::finaliserPaiementMobile(ecran, nom, tel); };
    // Looked up from the sales screen and before closing, so the push does not depend on the
    // sheet.
    Navigateur* n = navigateurDe(e);
    fermer();
    if (n) n->push(new PaiementMobileScreen(p));
}
}
