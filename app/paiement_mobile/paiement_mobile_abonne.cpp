/*
 * Runs one payment on its own page and hands the confirmed result to the coroutine that opened it.
 * ouvrir pushes the page and waits until it is destroyed; meanwhile the confirm button sends a
 * request, the gateway's change signal redraws the banner and buttons, and its paye signal starts
 * confirme, which stores the result. Confirming and cancelling both end in fermer, which emits
 * termine while the page can still be read. The remaining amount is computed again whenever the
 * typed amount or the currency changes.
 */
#include "paiement_mobile/paiement_mobile_abonne.h"
#include "ecrans_secteur/confirmations.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "impression/ui_impression.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt {

PaiementMobileAbonne::PaiementMobileAbonne(ParametresPaiementMobileAbonne p, QWidget* parent)
    : PagePaiementMobile(QStringLiteral("PaiementMobileAbonne"), parent), _p(std::move(p))
{
    // Set before construire, which selects this currency in the list.
    _selectedDevise = _p.devise;
    connect(&_passerelle, &PasserelleMobileMoney::change, this, [this] { rafraichir(); });
    connect(&_passerelle, &PasserelleMobileMoney::paye, this, [this](const QString& m) { confirme(m); });
    construire();
    rafraichir();
    // The remaining amount is first computed once the page is shown.
    QTimer::singleShot(0, this, [this] { _calculerResteAPayer(); });
}

// Covers a page destroyed without passing through fermer, for example together with its parent.
PaiementMobileAbonne::~PaiementMobileAbonne() { _passerelle.arreter(); }

QCoro::Task<std::optional<PaiementMobileConfirme>> PaiementMobileAbonne::ouvrir(QWidget* depuis, ParametresPaiementMobileAbonne p)
{
    Navigateur* n = navigateurDe(depuis);
    // Without a navigator the page has nowhere to go, and the caller gets the same empty answer as
    // for a page left unpaid.
    if (!n) co_return std::nullopt;
    QPointer<PaiementMobileAbonne> page = new PaiementMobileAbonne(std::move(p));
    std::optional<PaiementMobileConfirme> resultat;
    // The result is copied out on termine because the page no longer exists when the wait below
    // ends. The captured variable lives in this coroutine's frame, which remains while it is
    // suspended.
    QObject::connect(page, &PaiementMobileAbonne::termine, page, [&resultat, page] { resultat = page->resultat(); });
    n->push(page);
    co_await attendreDestruction(page);
    co_return resultat;
}

double PaiementMobileAbonne::_getTaux() const { return tauxPreferences(); }

// With 28000 FC due at a rate of 2800, choosing USD gives 10. A pair other than FC and USD keeps
// the figure unchanged.
double PaiementMobileAbonne::_montantTotalDansDeviseSelectionnee() const
{
    const double r = _getTaux();
    if (_selectedDevise == _p.devise) return _p.montant;
    if (_p.devise == QLatin1String("FC") && _selectedDevise == QLatin1String("USD")) return r > 0 ? _p.montant / r : _p.montant;
    if (_p.devise == QLatin1String("USD") && _selectedDevise == QLatin1String("FC")) return _p.montant * r;
    return _p.montant;
}

QString PaiementMobileAbonne::resteTexte() const { return _reste->text(); }

void PaiementMobileAbonne::_calculerResteAPayer()
{
    afficherReste(_montantTotalDansDeviseSelectionnee() - montantEnCours(_selectedDevise), _selectedDevise);
    _resteCalcule = true;
}

void PaiementMobileAbonne::choisirDevise(const QString& devise)
{
    // Empty text means the list has no selection, and choosing the same currency again must not
    // convert the amount a second time.
    if (devise.isEmpty() || devise == _selectedDevise) return;
    // Kept so that the typed text is read in the currency it was typed in, the selected one having
    // already changed.
    const QString avant = _selectedDevise;
    _selectedDevise = devise;
    // The amount typed is taken to be in the other of the two currencies FC and USD.
    const double v = montantEnCours(avant);
    const double t = _getTaux();
    if (v > 0 && t > 0 && (devise == QLatin1String("FC") || devise == QLatin1String("USD"))) {
        // Without the blocker, setText would fire textChanged and the remaining amount would be
        // computed here and again below. At 2800, 10.00 typed in USD becomes 28000.00 in FC.
        const QSignalBlocker b(_montant);
        _montant->setText(deuxDecimales(devise == QLatin1String("FC") ? v * t : v / t));
    }
    _calculerResteAPayer();
}

void PaiementMobileAbonne::construire()
{
    Cadre cadre;
    cadre.mode = _p.modePaiement;
    cadre.telephone = _p.telephone;
    cadre.retour = [this] { quitter(); };
    QVBoxLayout* l = construireCadre(cadre);
    // Filled before textChanged is connected: that handler writes into the label made by
    // ajouterReste, which is still null here.
    _montant->setText(deuxDecimales(_p.montant));
    _montant->setReadOnly(_p.verrouille);
    // An amount due in neither FC nor USD adds a third choice, and the search keeps a currency
    // from being listed twice. The first entry added becomes the current one by itself, so
    // choisirDevise is connected only once the right currency is selected.
    for (const QString& d : {QStringLiteral("FC"), QStringLiteral("USD"), _p.devise})
        if (!d.isEmpty() && _devises->findText(d) < 0) _devises->addItem(d);
    _devises->setCurrentIndex(_devises->findText(_selectedDevise));
    _devises->setEnabled(!_p.verrouille);
    ajouterReste();
    connect(_montant, &QLineEdit::textChanged, this, [this] { _calculerResteAPayer(); });
    connect(_devises, &QComboBox::currentTextChanged, this, [this](const QString& d) { choisirDevise(d); });

    // The spinner and icon are required here, as rafraichir goes through rafraichirBanniere.
    ajouterBanniere(l, true);
    ajouterBoutons(l, [this] { _confirmerPaiement(); });

    QVBoxLayout* ld = ajouterDetails(l);
    ligneDetail(ld, QStringLiteral("Opération:"), _p.libelle);
    ligneDetail(ld, QStringLiteral("Client:"), _p.nomClient);
    ligneDetail(ld, QStringLiteral("Mode de paiement:"), _p.modePaiement);
    trait(ld);
    const QString style = QStringLiteral("font-size:16px;font-weight:bold;color:%1;").arg(_couleur);
    ligneDetail(ld, QStringLiteral("Montant:"), deuxDecimales(_p.montant) + QLatin1Char(' ') + _p.devise, style, style);

    ajouterAnnuler(l, [this] { quitter(); });
    l->addStretch(1);
}

void PaiementMobileAbonne::rafraichir()
{
    const bool occupe = _passerelle.occupe();
    rafraichirBanniere(occupe, true);
    // One flag plays all three parts: while the gateway is busy, confirming is refused, its button
    // shows "…" and checking again is hidden.
    rafraichirBoutons(occupe, occupe, occupe);
}

QCoro::Task<> PaiementMobileAbonne::_confirmerPaiement()
{
    // A click that arrives while a request is running starts no second one.
    if (_passerelle.occupe()) co_return;
    // An amount that does not read is refused here, with its reason in the banner; nothing is sent.
    const std::optional<double> montant = montantSaisi(_selectedDevise);
    // Needed in both cases: it shows the reason for a refusal, or takes an earlier one off the
    // banner before the request is sent.
    rafraichir();
    if (!montant) co_return;
    DemandePaiementMobile d;
    d.mode = _p.modePaiement;
    d.client = _p.nomClient;
    d.numero = neufDerniers(_numero->text());
    d.montant = *montant;
    d.devise = _selectedDevise;
    d.montantTotal = _p.montant;
    d.montantObligatoire = true;
    // The end of this wait is not read as an outcome; a confirmation comes through the paye signal
    // and confirme.
    auto demande = _passerelle.demander(d);
    co_await std::move(demande);
}

QCoro::Task<> PaiementMobileAbonne::confirme(QString message)
{
    // The page can be closed during the sound or the pause, so its survival is tested after each
    // wait, before a member is used.
    QPointer<PaiementMobileAbonne> moi(this);
    // Stored before the first wait, so that a page closed through fermer during the sound still
    // delivers its payment.
    _resultat = PaiementMobileConfirme{_passerelle.montantEnvoye(), _passerelle.deviseEnvoyee(), _passerelle.transactionId()};
    qInfo().noquote() << QStringLiteral("✅ [mobile money] Paiement confirmé, référence ") + _passerelle.transactionId() + QStringLiteral(" : ") + message;
    auto son = jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
    co_await std::move(son);
    if (!moi) co_return;
    auto annonce = laisserEntendre();
    co_await std::move(annonce);
    if (!moi) co_return;
    fermer();
}

void PaiementMobileAbonne::fermer()
{
    _passerelle.arreter();
    // Must come before the page is popped or deleted, because the handler in ouvrir reads the
    // result from it.
    emit termine();
    Navigateur* n = navigateurDe(this);
    // The navigator keeps its last screen: a page alone in it is closed all the same.
    if (!(n && n->courant() == this && n->pop())) deleteLater();
}

void PaiementMobileAbonne::quitter()
{
    // With no reference pending the page closes at once. Otherwise closing is left to the
    // dialogue's callback.
    if (!_passerelle.referenceEnAttente()) {
        fermer();
        return;
    }
    QPointer<PaiementMobileAbonne> moi(this);
    // Copied now, as the callback may run when the page and its gateway are gone.
    const QString reference = _passerelle.transactionId();
    confirmation::confirmer(this, QStringLiteral("dialogueQuitterPaiement"), QStringLiteral("Paiement en attente"),
                       QStringLiteral("Le paiement de référence ") + reference +
                           QStringLiteral(" attend encore la validation du client. Si vous quittez, il ne sera pas enregistré ici, même s'il aboutit. Quitter quand même ?"),
                       QStringLiteral("Rester"), QStringLiteral("Quitter"), [moi, reference] {
        qWarning().noquote() << QStringLiteral("⚠️ [mobile money] Page quittée avant la réponse de la passerelle, référence ") + reference;
        if (moi) moi->fermer();
    });
}
}
