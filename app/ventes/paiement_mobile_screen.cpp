/*
 * Takes a mobile-money payment from the typed amount to its recording by the calling screen.
 * _passerelle sends the request and follows it: its change signal repaints the screen through
 * rafraichir, and its paye signal starts terminer, which leads to enregistrer. Confirmation and
 * recording are separate states, because money already received may fail to be recorded and must
 * then be recorded again, not requested again. The back arrow and the cancel button both go
 * through quitter, which keeps a payment still in suspense on the device before closing.
 */
#include "ventes/paiement_mobile_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/saisie_mobile_money.h"
#include "components/son.h"
#include "factures/imprimer_screen.h"
#include "impression/ui_impression.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "plateforme/horloge.h"
#include "services/preferences_service.h"
#include "ventes/paiements_mobile_suspendus.h"
#include "ventes/sortie_parking_mobile.h"
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

void PaiementMobileScreen::setCadences(int verificationMs, int secondeMs) { PasserelleMobileMoney::setCadences(verificationMs, secondeMs); }

QString PaiementMobileScreen::couleurReseau(const QString& mode) { return PasserelleMobileMoney::couleurReseau(mode); }

QString PaiementMobileScreen::numeroEnvoye(const QString& saisi) { return PasserelleMobileMoney::numeroEnvoye(saisi); }

PaiementMobileScreen::PaiementMobileScreen(ParametresPaiementMobile p, QWidget* parent)
    : PagePaiementMobile(QStringLiteral("PaiementMobileScreen"), parent), _p(std::move(p))
{
    // The rate is read once here, so every conversion on this screen uses the same one even if the
    // preference changes meanwhile.
    _tauxTexte = prefs().texte(QStringLiteral("taux"));
    QString source = _p.devise;
    if (source.isEmpty()) source = prefs().texte(QStringLiteral("devise"));
    if (source.isEmpty()) source = QStringLiteral("FC");
    // _deviseSource stays the currency of the amounts passed in, while _devise follows the
    // currency box. They start equal, so the opening amount needs no conversion.
    _deviseSource = _devise = source;
    connect(&_passerelle, &PasserelleMobileMoney::change, this, [this] { rafraichir(); });
    connect(&_passerelle, &PasserelleMobileMoney::paye, this, [this] { terminer(); });
    construire();
    // The field opens at the net amount: 100 with a discount of 10 gives 90.00.
    _montant->setText(QString::number(_p.montant - nombres::lireNombreStrict(_p.remise), 'f', 2));
    // Read-only stops typing but not setText, so changing the currency still converts a locked
    // amount.
    if (_p.montantVerrouille) _montant->setReadOnly(true);
    _calculerResteAPayer();
    rafraichir();
}

// Also covers a screen destroyed without passing through quitter.
PaiementMobileScreen::~PaiementMobileScreen() { _passerelle.arreter(); }

// Falls back to 2800 when the preference is empty, is not a plain number or is not finite. The
// parsing ignores the system's locale, so a rate must use a decimal point.
double PaiementMobileScreen::_getTaux() const
{
    bool ok = false;
    const double t = _tauxTexte.trimmed().toDouble(&ok);
    return ok && std::isfinite(t) ? t : 2800;
}

void PaiementMobileScreen::construire()
{
    Cadre cadre;
    cadre.mode = _p.mode;
    cadre.telephone = _p.telephone;
    cadre.titreCentre = true;
    cadre.colonneCentree = false;
    // Leaving asks first while a payment is in suspense: the arrow does what "ANNULER" does.
    cadre.retour = [this] { quitter(); };
    QVBoxLayout* l = construireCadre(cadre);
    _devises->addItems({QStringLiteral("FC"), QStringLiteral("USD")});
    _devises->setCurrentIndex(_devises->findText(_devise));
    _optionReste = new QComboBox;
    _optionReste->setObjectName(QStringLiteral("optionReste"));
    _optionReste->setAccessibleName(QStringLiteral("Option pour le reste à payer"));
    _optionReste->addItem(QStringLiteral("Reste est payé en cash"), QStringLiteral("cash"));
    _optionReste->addItem(QStringLiteral("Reste sera payé plus tard"), QStringLiteral("later"));
    _saisie.disposition->addWidget(_optionReste);
    ajouterReste();
    // Both connections come after the currency box is filled and set, so that filling it does not
    // start a conversion.
    connect(_montant, &QLineEdit::textChanged, this, [this] { _calculerResteAPayer(); rafraichir(); });
    connect(_devises, &QComboBox::currentTextChanged, this, [this](const QString& d) { _convertirMontant(d); });

    ajouterBanniere(l, false);
    ajouterBoutons(l, [this] { _confirmerPaiement(); });
    // Shown by rafraichir only after a failed recording; it repeats the recording and never the
    // payment request.
    _reessayer = bouton(QStringLiteral("Réessayer l'enregistrement"), this, QStringLiteral("reessayerEnregistrement"));
    poserIcone(_reessayer, QStringLiteral("refresh"));
    _reessayer->setMinimumHeight(40);
    connect(_reessayer, &QPushButton::clicked, this, [this] { reessayerEnregistrement(); });
    l->addWidget(_reessayer);

    QVBoxLayout* ld = ajouterDetails(l);
    // These rows are written once in _deviseSource and do not follow the currency box, so they
    // keep showing what was originally due.
    const double remise = nombres::lireNombreStrict(_p.remise);
    ligneDetail(ld, QStringLiteral("Client:"), _p.client);
    ligneDetail(ld, QStringLiteral("Mode de paiement:"), _p.mode);
    ligneDetail(ld, QStringLiteral("Montant initial:"), QString::number(_p.montant, 'f', 2) + _deviseSource);
    if (remise > 0) ligneDetail(ld, QStringLiteral("Remise appliquée:"), QStringLiteral("-") + QString::number(remise, 'f', 2) + _deviseSource);
    trait(ld);
    ligneDetail(ld, QStringLiteral("Montant final:"), QString::number(_p.montant - remise, 'f', 2) + _deviseSource,
                QStringLiteral("font-size:16px;font-weight:bold;color:%1;").arg(_couleur));
    if (!_p.libelle.isEmpty()) ligneDetail(ld, QStringLiteral("Détails:"), _p.libelle);
    ligneDetail(ld, QStringLiteral("Date clôture :"), _p.date);
    ligneDetail(ld, QStringLiteral("Devise par défaut :"), _deviseSource);
    ligneDetail(ld, QStringLiteral("Taux :"), _tauxTexte);
    ajouterAnnuler(l, [this] { quitter(); });
    l->addStretch(1);
}

double PaiementMobileScreen::montantEnDevise(double montant, const QString& de, const QString& vers) const
{
    return convertirFcUsd(montant, de, vers, _getTaux());
}

// Total minus discount minus typed amount, all in the currency now selected: 100 less 10 with 60
// typed leaves "Reste à payer: 30.00 USD". Typing more than is due gives a negative remainder.
// rafraichir parses this text again, so its colon and spaces are part of a contract between the
// two methods.
void PaiementMobileScreen::_calculerResteAPayer()
{
    auto conv = [&](double v) { return montantEnDevise(v, _deviseSource, _devise); };
    const double remise = nombres::lireNombreStrict(_p.remise);
    const double reste = conv(_p.montant) - conv(remise) - montantEnCours(_devise);
    _resteTexte = QStringLiteral("Reste à payer: ") + QString::number(reste, 'f', 2) + QLatin1Char(' ') + _devise;
}

void PaiementMobileScreen::_convertirMontant(const QString& devise)
{
    if (devise.isEmpty() || devise == _devise) return;
    // The typed figure is still in the old currency, so that currency must be remembered before
    // _devise changes.
    const QString avant = _devise;
    _devise = devise;
    const double v = montantEnCours(avant);
    // An amount of zero has nothing to convert, and the text is then left as typed.
    if (v > 0) {
        const double t = _getTaux();
        // Without the blocker, setText would recalculate and repaint through textChanged, and the
        // calls below would do it a second time.
        const QSignalBlocker b(_montant);
        // At 2800, 10 USD becomes 28000.00 FC. Rounding to two decimals means a round trip can
        // drift: 1000 FC becomes 0.36 USD, which converts back to 1008.00 FC.
        _montant->setText(QString::number(devise == QLatin1String("FC") ? v * t : v / t, 'f', 2));
    }
    _calculerResteAPayer();
    rafraichir();
}

// Redraws everything that depends on the amount, the gateway or the recording, and changes none of
// those states. Any code that alters one of them has to call it afterwards.
void PaiementMobileScreen::rafraichir()
{
    // What follows the colon is " 30.00 USD"; its leading space makes section 0 empty, so the
    // number is section 1.
    const double reste = nombres::lireNombreStrict(_resteTexte.mid(_resteTexte.indexOf(QLatin1Char(':')) + 1).section(QLatin1Char(' '), 1, 1));
    // Red means more than the amount due, green means settled to within half a cent, and orange
    // means something is left.
    const QString couleurReste = reste < 0 ? QStringLiteral("#C62828") : (std::abs(reste) < 0.005 ? QStringLiteral("#2E7D32") : QStringLiteral("#EF6C00"));
    _reste->setText(_resteTexte);
    _reste->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleurReste));
    _optionReste->setVisible(reste > 0.005);
    const QString statut = _passerelle.statut();
    const bool occupe = _passerelle.occupe();
    const bool echec = _enregistrement == Enregistrement::Echoue;
    // A failed recording overrides the gateway's colour and icon, which would otherwise still
    // describe the payment itself.
    const QString couleur = echec ? QStringLiteral("#C62828") : PasserelleMobileMoney::couleurStatut(statut, occupe);
    QString icone_ = occupe && statut != QLatin1String("succes") ? QStringLiteral("hourglass_top") : PasserelleMobileMoney::iconeStatut(statut, occupe);
    if (echec) icone_ = QStringLiteral("error");
    // The banner shows the state after its icon; a screen reader hears the state as it comes.
    const QString etat = message();
    ecrireEtat(etat, etat.isEmpty() ? QString() : (icone_.isEmpty() ? QString() : htmlIcone(icone_, 18) + QStringLiteral("&nbsp;")) + etat.toHtmlEscaped());
    _etat->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleur));
    const int secondes = _passerelle.secondesRestantes();
    _secondes->setText(secondes >= 1 ? QString::number(secondes) + QStringLiteral(" s") : QString());
    _secondes->setStyleSheet(QStringLiteral("color:%1;").arg(couleur));
    // A confirmed payment is never asked again, recorded or not.
    const bool bloque = occupe || _passerelle.paiementConfirme();
    _confirmer->setEnabled(!bloque);
    _confirmer->setText(occupe && !echec ? QStringLiteral("…") : QStringLiteral("CONFIRMER LE PAIEMENT"));
    _reverifier->setVisible(_passerelle.relanceProposee() && !occupe);
    _reessayer->setVisible(echec);
}

// Until the payment is confirmed, an input error takes precedence over the gateway's message.
// Afterwards the recording state decides, and the default case covers both a recording not yet
// started and one under way.
QString PaiementMobileScreen::message() const
{
    if (!_passerelle.paiementConfirme()) return _erreurSaisie.isEmpty() ? _passerelle.message() : _erreurSaisie;
    switch (_enregistrement) {
    case Enregistrement::Fait: return _passerelle.message();
    case Enregistrement::Echoue: return QStringLiteral("Paiement confirmé, enregistrement non effectué : ") + _erreurEnregistrement;
    default: return QStringLiteral("Paiement confirmé, enregistrement en cours…");
    }
}

// True while the customer's answer is awaited, and also after confirmation until the recording is
// done. quitter relies on it to decide whether to ask and whether to keep the payment.
bool PaiementMobileScreen::paiementEnSuspens() const
{
    return _passerelle.referenceEnAttente() || (_passerelle.paiementConfirme() && _enregistrement != Enregistrement::Fait);
}

// Names the origin stored with a suspended payment. An explicit name wins, then a parking exit,
// then the print-screen option tells a sale from a credit.
QString PaiementMobileScreen::appelant() const
{
    if (!_p.appelant.isEmpty()) return _p.appelant;
    if (_p.sortieParking) return QStringLiteral("parking");
    return _p.remplacerParImpression ? QStringLiteral("vente") : QStringLiteral("credit");
}

QCoro::Task<> PaiementMobileScreen::_confirmerPaiement()
{
    if (_passerelle.occupe()) co_return;
    QPointer<PaiementMobileScreen> moi(this);
    // An amount that does not read is refused here, with its reason in the banner; nothing is sent.
    const std::optional<double> montant = montantSaisi(_devise);
    rafraichir();
    if (!montant) co_return;
    DemandePaiementMobile d;
    d.mode = _p.mode;
    d.client = _p.client;
    d.numero = _numero->text();
    d.montant = *montant;
    d.devise = _devise;
    d.montantTotal = _p.montant;
    d.codeTexteSeul = true;
    d.referenceUnique = true;
    auto demande = _passerelle.demander(d);
    co_await std::move(demande);
    // The screen may have been destroyed during the wait; `moi` is then null and no member may be
    // touched.
    if (!moi) co_return;
    // The till reads the invoice number and the customer of the payment under way.
    if (_passerelle.referenceEnAttente())
        prefs().setStrings({{QStringLiteral("facture"), _passerelle.reference()}, {QStringLiteral("client"), _p.client}});
}

void PaiementMobileScreen::_resumeCheck() { _passerelle.reprendre(); }

// paiementConfirme tells listeners that the money is confirmed, not that it is recorded. A parking
// exit plays its sound later, once enregistrer has succeeded.
QCoro::Task<> PaiementMobileScreen::terminer()
{
    emit paiementConfirme();
    if (!_p.sortieParking) jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
    co_await enregistrer();
}

QCoro::Task<> PaiementMobileScreen::reessayerEnregistrement()
{
    // The first click moves the state to EnCours before anything is awaited, so a second click
    // stops here.
    if (_enregistrement != Enregistrement::Echoue) co_return;
    co_await enregistrer();
}

// Hands the confirmed payment to the caller's recording function, then leaves the screen. It can
// start from the paye signal or from the retry button; the guard and the state set before the
// first wait keep two runs from overlapping, and a finished recording is never repeated.
QCoro::Task<> PaiementMobileScreen::enregistrer()
{
    if (!_passerelle.paiementConfirme() || _enregistrement == Enregistrement::EnCours || _enregistrement == Enregistrement::Fait) co_return;
    QPointer<PaiementMobileScreen> moi(this);
    _enregistrement = Enregistrement::EnCours;
    _erreurEnregistrement.clear();
    rafraichir();
    // What the recording uses is copied before the first wait: the screen may close meanwhile.
    const ParametresPaiementMobile p = _p;
    const QString transaction = _passerelle.transactionId();
    // The recording uses the amount and currency that were sent, not the field, whose content may
    // have changed since.
    const double montantConfirme = _passerelle.montantEnvoye();
    const QString deviseConfirmee = _passerelle.deviseEnvoyee();
    // The ticket's currency comes first, then the preference, then FC. With 10 USD confirmed, a
    // ticket in FC and a rate of 2800, the parking exit is recorded as 28000 FC.
    QString deviseParking = p.parking ? p.parking->deviseTicket() : QString();
    if (deviseParking.isEmpty()) deviseParking = prefs().texte(QStringLiteral("devise"));
    if (deviseParking.isEmpty()) deviseParking = QStringLiteral("FC");
    const double montantParking = montantEnDevise(montantConfirme, deviseConfirmee, deviseParking);
    QString erreur;
    try {
        // One branch runs at most, and parking has priority. The function that takes the confirmed
        // amount is preferred to the one without arguments; with neither given there is nothing to
        // record, and the payment counts as recorded.
        if (p.sortieParking) {
            if (!p.parking) throw std::runtime_error("sortie de parking inconnue");
            auto tache = p.parking->enregistrer(montantParking, deviseParking);
            co_await std::move(tache);
        } else if (p.finalisationConfirmee) {
            auto tache = p.finalisationConfirmee(montantConfirme, deviseConfirmee);
            co_await std::move(tache);
        } else if (p.finalisation) {
            auto tache = p.finalisation();
            co_await std::move(tache);
        }
    } catch (const std::exception& e) {
        erreur = texteEchec(e, QStringLiteral("Le paiement reçu n'a pas été enregistré."));
        // An empty text means success in the test below, so a failure without a message must be
        // given one.
        if (erreur.isEmpty()) erreur = QStringLiteral("erreur inconnue");
    }
    if (!erreur.isEmpty()) {
        // Logged before the check on `moi`, so that a failure leaves a trace even when the screen
        // is gone.
        qWarning().noquote() << (p.sortieParking ? QStringLiteral("Erreur finalisation parking: ") : QStringLiteral("Erreur finalisation (onFinalize): ")) + erreur;
        if (!moi) co_return;
        _enregistrement = Enregistrement::Echoue;
        _erreurEnregistrement = erreur;
        rafraichir();
        co_return;
    }
    qInfo().noquote() << QStringLiteral("✅ [mobile money] Paiement ") + transaction + QStringLiteral(" enregistré");
    // The suspended entry is dropped only after the recording succeeded, and even if the screen
    // has closed. Failing to drop it is only logged, because reporting a failed recording here
    // would offer a retry of something already done.
    try {
        paiements_mobile_suspendus::oublier(transaction);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("⚠️ [mobile money] Paiement en suspens non effacé: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    // From here paiementEnSuspens is false, so leaving no longer asks a question.
    _enregistrement = Enregistrement::Fait;
    rafraichir();
    if (p.sortieParking) {
        jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
        if (!ecranToujoursAffiche(this)) co_return;
        auto recu = p.parking->proposerRecu(this, montantParking, deviseParking);
        co_await std::move(recu);
        // The receipt step may last long enough for the user to leave, so both existence and
        // display are checked again before navigating.
        if (!moi || !ecranToujoursAffiche(moi)) co_return;
        emit termine(true);
        // Popping only when this screen is on top avoids closing another one opened over it.
        if (Navigateur* n = navigateurDe(this); n && n->courant() == this) n->pop();
        co_return;
    }
    if (!ecranToujoursAffiche(this)) co_return;
    auto annonce = laisserEntendre();
    co_await std::move(annonce);
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    Navigateur* n = navigateurDe(this);
    if (!n) co_return;
    emit termine(false);
    // Replacing puts the print screen in this screen's place; otherwise the caller's screen
    // underneath is shown again.
    if (p.remplacerParImpression) n->replaceScreen(this, new ImprimerScreen);
    else if (n->courant() == this) n->pop();
}

// Stores the payment as the gateway knows it, with the amount and currency sent and its latest
// status. It lets a storage failure through as an exception, which quitter turns into a message.
void PaiementMobileScreen::garderEnSuspens()
{
    PaiementMobileSuspendu s;
    s.transactionId = _passerelle.transactionId();
    s.reference = _passerelle.reference();
    s.montant = _passerelle.montantEnvoye();
    s.devise = _passerelle.deviseEnvoyee();
    s.appelant = appelant();
    s.etat = _passerelle.statut();
    s.date = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    paiements_mobile_suspendus::garder(s);
    qInfo().noquote() << QStringLiteral("📲 [mobile money] Paiement ") + s.transactionId + QStringLiteral(" (") + s.etat +
                             QStringLiteral(") gardé sur cet appareil");
}

namespace {
// Asks whether to leave and returns true only for "Quitter". "Rester" and the Escape key both
// reject the dialog, so the default outcome is to stay. `confirme` only chooses between the two
// explanations.
QCoro::Task<bool> demanderQuitterPaiementPms(QWidget* ecran, bool confirme)
{
    auto* d = new QDialog(ecran ? ecran->window() : nullptr);
    // The dialog frees itself on closing, so only the result code is used after the wait.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("dialoguePaiementEnSuspens"));
    d->setWindowTitle(QStringLiteral("Paiement en cours"));
    d->setAccessibleName(QStringLiteral("Paiement en cours"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Paiement en cours"));
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* texte = new QLabel(confirme ? QStringLiteral("Le paiement est confirmé mais n'est pas encore enregistré. "
                                                       "Si vous quittez, il sera gardé sur cet appareil.")
                                      : QStringLiteral("Le client n'a pas encore validé le paiement. "
                                                       "Si vous quittez, il sera gardé sur cet appareil."));
    texte->setObjectName(QStringLiteral("texteSuspens"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* rang = new QHBoxLayout;
    rang->addStretch();
    auto* rester = new QPushButton(QStringLiteral("Rester"));
    rester->setObjectName(QStringLiteral("rester"));
    auto* partir = new QPushButton(QStringLiteral("Quitter"));
    partir->setObjectName(QStringLiteral("quitterPaiement"));
    partir->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#C62828;padding:4px 14px;}"));
    QObject::connect(rester, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(partir, &QPushButton::clicked, d, &QDialog::accept);
    rang->addWidget(rester);
    rang->addWidget(partir);
    l->addLayout(rang);
    const int r = co_await executerDialogue(d);
    co_return r == QDialog::Accepted;
}
}

QCoro::Task<> PaiementMobileScreen::quitter()
{
    // The arrow and the cancel button can both arrive here while the question is open; the flag
    // prevents a second dialog.
    if (_quitterEnCours) co_return;
    QPointer<PaiementMobileScreen> moi(this);
    if (paiementEnSuspens()) {
        _quitterEnCours = true;
        // Read before asking, for the wording only; the payment may be confirmed or recorded while
        // the dialog is open.
        const bool confirme = _passerelle.paiementConfirme();
        const bool partir = co_await demanderQuitterPaiementPms(this, confirme);
        if (!moi) co_return;
        // Reset even when the user stays, otherwise the screen could not be left later.
        _quitterEnCours = false;
        if (!partir) co_return;
        // The answer may have come while the question was open: only what is still in suspense is kept.
        if (paiementEnSuspens()) {
            try {
                garderEnSuspens();
            } catch (const std::exception& e) {
                BarreMessage::afficher(this, QStringLiteral("Paiement non conservé : ") + texteEchec(e, QStringLiteral("Le paiement en suspens n'a pas été enregistré.")),
                                       BarreMessage::rouge());
                // When the payment cannot be kept, the screen stays open and the gateway is not
                // stopped, so the payment can still be followed here.
                co_return;
            }
        }
    }
    // Reached only when nothing is in suspense or the payment has been kept, so following it can
    // stop.
    _passerelle.arreter();
    emit termine(false);
    if (Navigateur* n = navigateurDe(this); n && n->courant() == this) n->pop();
}
}
