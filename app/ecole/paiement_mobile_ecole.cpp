/*
 * Drives a school fee payment by mobile money, from the amount typed to the receipt screen. The
 * inherited gateway object sends the request and reports back through two signals: `change` keeps
 * or drops the pending sale and refreshes the page, `paye` starts the recording. The sale row is
 * built from the page's arguments and from the amount and currency the gateway sent, not from what
 * the fields hold by then. Recording must succeed before the preferences are set, the guardian is
 * told and the receipt opens; if it fails, the page stays and offers a retry. The coroutines can
 * outlive the page, so they test a guarded pointer after waiting before they touch a member.
 */
#include "ecole/paiement_mobile_ecole.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/saisie_mobile_money.h"
#include "components/son.h"
#include "ecole/attente_paiement_mobile_ecole.h"
#include "ecole/ecole_data_service.h"
#include "ecole/notif_paiement_ecole.h"
#include "ecole/terms.h"
#include "factures/imprimer_screen.h"
#include "impression/ui_impression.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
QString ouNA(const QString& v) { return v.isEmpty() ? QStringLiteral("N/A") : v; }
}

PaiementMobileEcoleScreen::PaiementMobileEcoleScreen(QVariantMap arguments, QWidget* parent)
    : PagePaiementMobile(QStringLiteral("PaiementMobileEcoleScreen"), parent), _a(std::move(arguments))
{
    _apprenant = _a.value(QStringLiteral("apprenant")).toMap();
    _montantDu = nombres::lireNombreStrict(_a.value(QStringLiteral("montant")));
    _deviseFrais = arg("devise");
    _selectedDevise = _deviseFrais;
    // Must come before construire(), which reads the Terms labels once and puts them in the detail
    // lines.
    Terms::setSecteur(prefs().texte(QStringLiteral("secteur")));
    // The pending sale is dealt with before the display, so the reference is on the device by the
    // time the page shows the new state.
    connect(&_passerelle, &PasserelleMobileMoney::change, this, [this] {
        suivreAttente();
        rafraichir();
    });
    connect(&_passerelle, &PasserelleMobileMoney::paye, this, [this](const QString& m) { confirme(m); });
    construire();
    rafraichir();
    // Filling the field in construire() triggers no calculation, because its signal is connected
    // afterwards; this first one runs when control is back in the event loop.
    QTimer::singleShot(0, this, [this] { _calculerResteAPayer(); });
}

// The body of a destructor runs before the members are destroyed, so the gateway is stopped while
// the fields its signals use still exist.
PaiementMobileEcoleScreen::~PaiementMobileEcoleScreen() { _passerelle.arreter(); }

QString PaiementMobileEcoleScreen::arg(const char* cle) const { return texteOuVide(_a.value(QString::fromLatin1(cle))); }

double PaiementMobileEcoleScreen::_getTaux() const { return tauxPreferences(); }

QString PaiementMobileEcoleScreen::resteTexte() const { return _reste->text(); }

double PaiementMobileEcoleScreen::_getResteAPayerValue() const
{
    // The remainder as its line shows it, to the cent.
    return std::round(_resteAPayer * 100) / 100;
}

nombres::Saisie PaiementMobileEcoleScreen::montantTape() const
{
    return nombres::lireSaisieMontant(_montant->text(), _selectedDevise, {.videVautZero = true});
}

void PaiementMobileEcoleScreen::_calculerResteAPayer()
{
    // The amount due is converted afresh from the fee's own currency each time, so switching back
    // and forth adds up no rounding errors on it.
    const double du = convertirFcUsd(_montantDu, _deviseFrais, _selectedDevise, _getTaux());
    // While it is typed, an amount that does not read yet counts as nothing paid.
    const nombres::Saisie lu = montantTape();
    // With 100 due and 60 typed the remainder is 40 and the option appears. Typing 120 gives -20,
    // which is displayed but hides the option.
    _resteAPayer = du - (lu ? lu.valeur : 0);
    afficherReste(_resteAPayer, _selectedDevise);
    _optionReste->setVisible(_getResteAPayerValue() > 0);
}

void PaiementMobileEcoleScreen::_convertirMontant(const QString& devise)
{
    if (devise.isEmpty() || devise == _selectedDevise) return;
    // Read before `_selectedDevise` changes: the text in the field is still an amount of the
    // former currency and must be checked by its rules.
    const nombres::Saisie lu = montantTape();
    _selectedDevise = devise;
    const double v = lu ? lu.valeur : 0;
    const double t = _getTaux();
    // Without a rate above 0, or with nothing readable typed, the text stays as it is and just the
    // currency changes. At a rate of 2000, 10 USD becomes 20000 FC and 5000 FC becomes 2.5 USD.
    if (v > 0 && t > 0) {
        // Holds back textChanged while the converted text is written; the remainder is worked out
        // once, at the end of the method.
        const QSignalBlocker b(_montant);
        _montant->setText(deuxDecimales(devise == QLatin1String("FC") ? v * t : v / t));
    }
    _calculerResteAPayer();
}

void PaiementMobileEcoleScreen::construire()
{
    Cadre cadre;
    cadre.mode = arg("mode");
    cadre.telephone = arg("telephone");
    // Comes first, as the amount field, the currency list and the input layout used below are not
    // created here.
    QVBoxLayout* l = construireCadre(cadre);
    _montant->setText(deuxDecimales(_montantDu));
    _devises->addItems({QStringLiteral("FC"), QStringLiteral("USD")});
    // findText gives -1 for a currency outside the two listed, and the list then stands on its
    // first entry, FC.
    _devises->setCurrentIndex(std::max(0, _devises->findText(_selectedDevise)));
    _optionReste = new QWidget;
    auto* lo = new QHBoxLayout(_optionReste);
    lo->setContentsMargins(0, 0, 0, 0);
    lo->addWidget(new QLabel(QStringLiteral("Option pour le reste à payer")));
    _choixReste = new QComboBox;
    _choixReste->setObjectName(QStringLiteral("optionReste"));
    _choixReste->addItem(QStringLiteral("Reste est payé en cash"), QStringLiteral("cash"));
    _choixReste->addItem(QStringLiteral("Reste sera payé plus tard"), QStringLiteral("later"));
    lo->addWidget(_choixReste, 1);
    _saisie.disposition->addWidget(_optionReste);
    ajouterReste();
    // These two connections come after the fields are filled. Earlier, adding the entries would
    // select FC and convert the amount of a USD fee, and the calculation would use `_optionReste`
    // before it exists.
    connect(_montant, &QLineEdit::textChanged, this, [this] { _calculerResteAPayer(); });
    connect(_devises, &QComboBox::currentTextChanged, this, [this](const QString& d) { _convertirMontant(d); });

    ajouterBanniere(l, true);
    ajouterBoutons(l, [this] { _confirmerPaiement(); });
    // A payment the gateway confirmed but that could not be written is offered again, never lost.
    _reessayer = bouton(QStringLiteral("Réessayer"), this, QStringLiteral("reessayerEnregistrement"));
    poserIcone(_reessayer, QStringLiteral("refresh"));
    _reessayer->setVisible(false);
    // The retry records the sale again from the same confirmed request and sends nothing new to
    // the gateway.
    connect(_reessayer, &QPushButton::clicked, this, [this] { apresEnregistrement(_messageSucces); });
    l->addWidget(_reessayer);

    QVBoxLayout* ld = ajouterDetails(l);
    // Set once from the fee due, in the fee's currency; later typing or a change of currency does
    // not alter the detail lines.
    const QString montant = deuxDecimales(_montantDu) + QLatin1Char(' ') + _deviseFrais;
    ligneDetail(ld, Terms::etudiant() + QLatin1Char(':'), arg("client"));
    ligneDetail(ld, QStringLiteral("Mode de paiement:"), arg("mode"));
    ligneDetail(ld, QStringLiteral("Frais:"), arg("code_frais"));
    ligneDetail(ld, Terms::anneeScolaire() + QLatin1Char(':'), arg("annee"));
    ligneDetail(ld, QStringLiteral("Montant initial:"), montant);
    trait(ld);
    const QString style = QStringLiteral("font-size:16px;font-weight:bold;color:%1;").arg(_couleur);
    ligneDetail(ld, QStringLiteral("Montant final:"), montant, style, style);
    if (!arg("description").isEmpty()) ligneDetail(ld, QStringLiteral("Détails:"), arg("description"));
    ligneDetail(ld, QStringLiteral("Date:"), arg("date"));
    ligneDetail(ld, Terms::classe() + QLatin1Char(':'), ouNA(texteOuVide(_apprenant.value(QStringLiteral("classe")))));
    ligneDetail(ld, QStringLiteral("Section:"), ouNA(texteOuVide(_apprenant.value(QStringLiteral("section")))));
    ligneDetail(ld, QStringLiteral("Code:"), ouNA(texteOuVide(_apprenant.value(QStringLiteral("code")))));

    ajouterAnnuler(l, [this] {
        _passerelle.arreter();
        Navigateur* n = navigateurDe(this);
        // The page leaves through the navigator if it is the one on top. When there is no
        // navigator, another page is on top or pop() refuses, the page deletes itself instead.
        if (!(n && n->courant() == this && n->pop())) deleteLater();
    });
    l->addStretch(1);
}

void PaiementMobileEcoleScreen::rafraichir()
{
    const bool occupe = _passerelle.occupe() || _enCours;
    // isHidden() tells whether the button was hidden explicitly. isVisible() would also be false
    // while the page itself is not shown yet, as in the constructor's first refresh.
    rafraichirBanniere(occupe, _reessayer->isHidden() || _passerelle.statut() != QLatin1String("succes"));
    // The first flag stays true once the payment is recorded, while the other two fall back when
    // the work ends.
    rafraichirBoutons(occupe || _enregistre, occupe, occupe);
}

QCoro::Task<> PaiementMobileEcoleScreen::_confirmerPaiement()
{
    // Refuses a second request while one is under way, and any request after the sale has been
    // recorded.
    if (_passerelle.occupe() || _enregistre) co_return;
    // Nothing goes to the gateway for an amount that is not one of the currency's cents above 0;
    // the field keeps the text for a correction.
    if (_numero->text().isEmpty() || _montant->text().trimmed().isEmpty()) {
        ecrireEtat(QStringLiteral("Veuillez remplir tous les champs obligatoires"));
        co_return;
    }
    if (const nombres::Saisie lu = nombres::lireSaisieMontant(_montant->text(), _selectedDevise, {.zeroPermis = false}); !lu) {
        ecrireEtat(QStringLiteral("Montant invalide : ") + lu.erreur);
        co_return;
    }
    DemandePaiementMobile d;
    d.mode = arg("mode");
    d.client = arg("client");
    d.numero = neufDerniers(_numero->text());
    // The text has just been read under the stricter rule that refuses zero, so this reading in
    // the same currency holds a valid amount.
    d.montant = montantTape().valeur;
    d.devise = _selectedDevise;
    d.montantTotal = _montantDu;
    PreferencesService::instance().prefs().setStrings({{QStringLiteral("client"), arg("client")}});
    auto demande = _passerelle.demander(d);
    co_await std::move(demande);
}

// Fits a fee payment into the columns of a general sale. The fee code serves as product and
// category, `operation` holds the school year while `annee` holds the calendar year, and the
// learner's code, section and class go to `barcode`, `tableid` and `print_resto`. With a quantity
// of 1 and no purchase price, `pv` and `tot_pv` are the same amount.
QVariantMap PaiementMobileEcoleScreen::ligneVente() const
{
    // What the payer's account was charged: the amount and currency of the confirmed request.
    const double montant = _passerelle.montantEnvoye();
    const QString devise = _passerelle.deviseEnvoyee().isEmpty() ? _deviseFrais : _passerelle.deviseEnvoyee();
    const QString codeFrais = arg("code_frais");
    const QString client = arg("client");
    QVariantMap row;
    row.insert(QStringLiteral("produit"), arg("libelle"));
    row.insert(QStringLiteral("id_produit"), codeFrais);
    row.insert(QStringLiteral("mois"), arg("mois"));
    row.insert(QStringLiteral("annee"), arg("annee_civile"));
    row.insert(QStringLiteral("iu"), arg("iu"));
    row.insert(QStringLiteral("facture"), arg("facture"));
    row.insert(QStringLiteral("id_categorie"), codeFrais);
    row.insert(QStringLiteral("qte"), 1);
    row.insert(QStringLiteral("pa"), 0);
    row.insert(QStringLiteral("pv"), montant);
    row.insert(QStringLiteral("date_operation"), arg("date"));
    row.insert(QStringLiteral("idm"), arg("idm"));
    row.insert(QStringLiteral("id_suc"), arg("idsuc"));
    row.insert(QStringLiteral("status"), 0);
    row.insert(QStringLiteral("tot_pa"), 0);
    row.insert(QStringLiteral("tot_pv"), montant);
    row.insert(QStringLiteral("devise"), devise);
    row.insert(QStringLiteral("operation"), arg("annee"));
    row.insert(QStringLiteral("id_user"), arg("email"));
    row.insert(QStringLiteral("barcode"), texteOuVide(_apprenant.value(QStringLiteral("code"))));
    row.insert(QStringLiteral("tableid"), texteOuVide(_apprenant.value(QStringLiteral("section"))));
    row.insert(QStringLiteral("serveur"), client);
    row.insert(QStringLiteral("print_resto"), texteOuVide(_apprenant.value(QStringLiteral("classe"))));
    row.insert(QStringLiteral("nature"), QStringLiteral("PAIEMENT FRAIS"));
    row.insert(QStringLiteral("client"), client);
    row.insert(QStringLiteral("tel_client"), arg("telephone"));
    row.insert(QStringLiteral("mode_paiement"), arg("mode"));
    row.insert(QStringLiteral("user"), arg("user"));
    return row;
}

// Failure leaves as an exception, never as false. The caller goes by `_enregistre`, which is set
// only after the write has returned.
QCoro::Task<bool> PaiementMobileEcoleScreen::_enregistrerVenteHybride()
{
    QPointer<PaiementMobileEcoleScreen> moi(this);
    co_await attente_mobile_ecole::enregistrerVenteFrais(ligneVente());
    // The write is done but the page is gone: the coroutine ends without touching a member.
    if (!moi) co_return true;
    _enregistre = true;
    co_return true;
}

void PaiementMobileEcoleScreen::suivreAttente()
{
    // Kept on this device before the first status check: a payment confirmed after this page
    // is gone is recorded when the register next opens.
    const QString reference = _passerelle.transactionId();
    // `change` can arrive many times for one request; comparing references stores the row once for
    // each new one.
    if (!reference.isEmpty() && reference != _referenceMemorisee && !_enregistre) {
        _referenceMemorisee = reference;
        attente_mobile_ecole::memoriser(reference, ligneVente());
    }
    if (_passerelle.statut() == QLatin1String("echec") && !_referenceMemorisee.isEmpty()) {
        // The pending sale is dropped by its `iu`, which the stored row carries too. Clearing the
        // reference lets a new attempt be kept in its turn.
        attente_mobile_ecole::oublier(arg("iu"));
        _referenceMemorisee.clear();
    }
}

QCoro::Task<> PaiementMobileEcoleScreen::confirme(QString message)
{
    // Kept for the retry button, which passes the same message on when a later attempt succeeds.
    _messageSucces = message;
    co_await apresEnregistrement(message);
}

QCoro::Task<> PaiementMobileEcoleScreen::apresEnregistrement(QString message)
{
    // Stops a repeated signal or a press on the retry button from writing the sale twice;
    // `_enCours` is set before the first wait, so no second call can slip in between.
    if (_enregistre || _enCours) co_return;
    QPointer<PaiementMobileEcoleScreen> moi(this);
    _enCours = true;
    _reessayer->setVisible(false);
    rafraichir();
    QString erreur;
    try {
        auto t = _enregistrerVenteHybride();
        co_await std::move(t);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le paiement confirmé n'a pas été enregistré."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur lors de l'enregistrement: ") + texteErreurEcole(e);
    }
    if (!moi) co_return;
    _enCours = false;
    if (!_enregistre) {
        qWarning().noquote() << QStringLiteral("⚠️ [mobile money] Paiement confirmé non enregistré, référence ") + _passerelle.transactionId();
        // Shown before rafraichir(), which looks at this button's state to refresh the banner.
        _reessayer->setVisible(true);
        rafraichir();
        ecrireEtat(erreur.isEmpty() ? QStringLiteral("Erreur lors de l'enregistrement: ") : erreur);
        emit enregistrement(false);
        co_return;
    }
    rafraichir();
    PreferencesService::instance().prefs().setStrings(
        {{QStringLiteral("facture"), arg("facture")}, {QStringLiteral("client"), arg("client")}, {QStringLiteral("ann"), arg("annee")}});
    const QVariantMap row = ligneVente();
    // The task is not awaited: the notice goes its own way and neither delays the receipt nor
    // undoes a recorded payment. The amount and currency are those charged, which can differ from
    // the fee due.
    notifierPaiementParentEcole(texteOuVide(_apprenant.value(QStringLiteral("code"))), arg("client"), row.value(QStringLiteral("devise")).toString(),
                                arg("facture"), arg("code_frais"), arg("libelle"), row.value(QStringLiteral("pv")).toDouble(), arg("idm"),
                                arg("idsuc"), arg("annee"), arg("telephone"), texteOuVide(_apprenant.value(QStringLiteral("tot_frais"))),
                                prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui"));
    ecrireEtat(message.isEmpty() ? QStringLiteral("Paiement réussi") : message);
    emit enregistrement(true);
    auto son = jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
    co_await std::move(son);
    if (!moi) co_return;
    // Leaves the success message readable for a second. Since the timer is tied to the page, it
    // does not fire if the page is destroyed meanwhile.
    QTimer::singleShot(1000, this, [this] {
        if (auto* n = navigateurDe(this)) n->pushAndRemoveAll(new ImprimerScreen);
    });
}
}
