/*
 * Runs a mobile money payment of one school fee, from the balance shown to the receipt recorded at
 * the school's server. payer() checks the entry, sends the request and keeps the accepted
 * transaction in the preferences. Two timers then run: tic() counts the wait down and sonder()
 * asks the gateway for the outcome. A paid transaction goes through confirme() to the server and
 * leaves the preferences once recorded; reprendrePaiementParent() finishes one that was left
 * there. The flags _occupe and _fini steer the sheet, and are set before afficher() redraws it.
 */
#include "ecole/parent_paiement_frais.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "ecole/parent_api.h"
#include "ecole/parent_outils.h"
#include "paiement_mobile/etat_paiement.h"
#include "plateforme/horloge.h"
#include "services/passerelle_mobile_money.h"
#include "services/preferences_service.h"
#include "services/reveils.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
// Shared by all payment sheets and read when the timers start, so a change made through
// setCadences() applies from the next payment on.
int ppfSecondeMs = 1000;
int ppfSondageMs = 5000;
// One key, hence one kept transaction: a newer payment overwrites the previous one. That is why
// code that removes the entry compares the TransactionID first.
const QString cleEnAttente = QStringLiteral("parent_paiement_en_attente");
const QColor bleu(0x15, 0x65, 0xC0);
const QColor rouge(0xC6, 0x28, 0x28);

QString ouDefaut(const QString& v, const QString& defaut) { return v.isEmpty() ? defaut : v; }

// Sends a kept transaction to the server and forgets it on success; on failure it stays in the
// preferences for a later attempt. The object is taken by value, as it must live on across the
// waits.
QCoro::Task<bool> enregistrerEnAttente(QJsonObject p)
{
    ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("enregistrer_paiement_frais"), p.value(QStringLiteral("telephone")).toString(),
                                                               p.value(QStringLiteral("idm")).toString());
    // These names are both the keys written by garderEnAttente() and the fields sent. A key
    // missing from the kept object would go out as an empty text, without any error.
    for (const char* c : {"id_suc", "matricule", "facture", "frais_code", "frais_label", "montant", "devise", "mode", "annee", "TransactionID"})
        champs.append(qMakePair(QString::fromLatin1(c), p.value(QLatin1String(c)).toString()));
    const ReponseParent r = co_await ParentApi::appeler(champs, 25, true);
    if (!r.succes()) co_return false;
    // Forget the transaction only if it is still the one kept (a newer one replaces it).
    if (paiementParentEnAttente().value(QStringLiteral("TransactionID")) == p.value(QStringLiteral("TransactionID"))) prefs().remove(cleEnAttente);
    qInfo().noquote() << QStringLiteral("✅ [espace parent] Paiement ") + p.value(QStringLiteral("facture")).toString() + QStringLiteral(" enregistré");
    co_return true;
}
}

// Leaves the sign to the caller: payer() is where an amount that is not above zero is refused.
nombres::Saisie montantSaisiParent(const QString& texte, const QString& devise)
{
    return nombres::lireSaisieMontant(texte, devise, {.negatif = true});
}

// Adds the prefix unless the number already starts with it: "812345678" and "243812345678" both
// give "243812345678".
QString numeroPayeurParent(const QString& saisi)
{
    const QString t = saisi.trimmed();
    return t.startsWith(QLatin1String("243")) ? t : QStringLiteral("243") + t;
}

// A balance of zero gives an empty field rather than "0.00".
static QString texteMontant(double v) { return v > 0 ? ParentApi::deuxDecimales(v) : QString(); }

// Stores the values as texts, the amount included, because enregistrerEnAttente() reads them back
// with toString(), which gives an empty text for a JSON number. The telephone kept is that of the
// parent's account, not the paying number.
void FeuillePaiementFrais::garderEnAttente(double montant) const
{
    const QJsonObject enAttente{{"TransactionID", _transactionId},  {"facture", _reference},      {"frais_code", _e.code},
                                {"frais_label", _e.libelle},        {"montant", ParentApi::deuxDecimales(montant)},
                                {"devise", _e.devise},              {"mode", _reseau},            {"annee", _annee},
                                {"idm", _e.idm},                    {"id_suc", _e.idSuc},         {"matricule", _e.matricule},
                                {"telephone", _e.telephone}};
    prefs().setString(cleEnAttente, QString::fromUtf8(QJsonDocument(enAttente).toJson(QJsonDocument::Compact)));
}

// The gateway's request, written by the gateway's exchange in its order: the paying number
// goes there only, and the parent, not a signed-in user, is who asks.
QByteArray FeuillePaiementFrais::corpsDemande(double montant, const QString& numero) const
{
    PasserelleMobileMoney::MembresDemande m;
    // The same amount fills three members of the request, so a partial payment is presented to the
    // gateway as a complete one of that amount; the balance of the fee is not sent.
    m.montant = montant;
    m.telephone = numeroPayeurParent(numero);
    m.codeDevise = _codeDevise;
    m.nom = _e.nomEnfant;
    m.modePaiement = _reseau;
    m.produit = _reference;
    m.montantTotal = montant;
    m.montantPaye = montant;
    m.idm = _e.idm;
    m.idsuc = _e.idSuc;
    m.nomClient = _e.nomEnfant;
    m.user = QStringLiteral("Parent");
    return PasserelleMobileMoney::corpsDemandeTexte(m);
}

void FeuillePaiementFrais::setCadences(int secondeMs, int sondageMs)
{
    ppfSecondeMs = secondeMs;
    ppfSondageMs = sondageMs;
}

// An absent or unreadable entry gives an empty object, whose values read as empty texts. Callers
// therefore test the TransactionID and need no separate check.
QJsonObject paiementParentEnAttente() { return QJsonDocument::fromJson(prefs().texte(cleEnAttente).toUtf8()).object(); }

// Asks the gateway about the kept transaction: code "0" has it recorded at the server, "1" drops
// it, and any other answer leaves it for a later call. The result is true when this pass recorded
// a payment.
QCoro::Task<bool> reprendrePaiementParent()
{
    // One pass at a time. A screen that asks while another's pass runs (the child's page closing its
    // sheet, then the dashboard opening) makes that pass look once more, and waits for it: the
    // screen still shown is then the one told the payment was recorded.
    static bool enCours = false, redemande = false, dernier = false;
    static quint64 passes = 0;
    static Reveils finsDePasse(QCoreApplication::instance());
    if (enCours) {
        redemande = true;
        // Counting passes tells a waiter which end it is waiting for: if 4 have ended, it waits
        // until the count reaches 5. The loop goes back to waiting if it is woken before that.
        const quint64 attendue = passes + 1;
        while (passes < attendue) co_await finsDePasse.attendre();
        co_return dernier;
    }
    enCours = true;
    bool enregistre = false;
    // Every way out ends the pass, a failure too (an answer that does not read, a refused write):
    // the screens waiting for it hear its end, and a later one runs its own.
    struct Fin {
        // A reference, so that the destructor reads the final value and not the false of the
        // start.
        const bool& enregistre;
        ~Fin()
        {
            // The state is complete before the waiters are woken: a resumed one reads passes and
            // dernier at once, and a new call must find enCours cleared.
            enCours = false;
            dernier = enregistre;
            ++passes;
            finsDePasse.reveiller();
        }
    } const fin{enregistre};
    do {
        // Cleared before the entry is read, so a request arriving during the waits below sets it
        // again and causes another round.
        redemande = false;
        const QJsonObject p = paiementParentEnAttente();
        const QString id = p.value(QStringLiteral("TransactionID")).toString();
        // Nothing is kept, either from the start or because the previous round recorded it.
        if (id.isEmpty()) break;
        const PasserelleMobileMoney::Etat e = co_await PasserelleMobileMoney::etatTransaction(id, std::chrono::seconds(10));
        if (e.code == QLatin1String("0")) {
            const bool fait = co_await enregistrerEnAttente(p);
            // Accumulated over the rounds: a second round that finds nothing more to record must
            // not turn a true result back to false.
            enregistre = enregistre || fait;
        } else if (e.code == QLatin1String("1") && paiementParentEnAttente().value(QStringLiteral("TransactionID")).toString() == id) {
            prefs().remove(cleEnAttente);
        }
    } while (redemande);
    co_return enregistre;
}

FeuillePaiementFrais::FeuillePaiementFrais(QWidget* ecran, const EntreePaiementFrais& e, std::function<void()> fin)
    : FeuilleBas(ecran, 0.92, QStringLiteral("FeuillePaiementFrais")), _e(e), _fin(std::move(fin)), _couleur(parent_ui::bleuGris), _annee(e.annee),
      _reste(e.montant), _du(e.montant)
{
    // The gateway's code for the currency: "FC" or "fc" becomes "CDF", "usd" becomes "USD". The
    // server still receives the currency as given in _e.devise.
    _codeDevise = e.devise.toUpper() == QLatin1String("FC") ? QStringLiteral("CDF") : e.devise.toUpper();
    connect(&_minuteur, &QTimer::timeout, this, &FeuillePaiementFrais::tic);
    // Wrapped in a lambda because sonder() is a coroutine: its task is dropped and it runs on by
    // itself.
    connect(&_sondage, &QTimer::timeout, this, [this] { sonder(); });

    auto* racine = new QVBoxLayout(panneau());
    racine->setContentsMargins(0, 0, 0, 0);
    auto* defile = new QScrollArea(panneau());
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defile);
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(18, 14, 18, 18);
    l->setSpacing(10);
    auto* tete = new QHBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Payer un frais"), contenu);
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    tete->addWidget(titre, 1);
    auto* fermer = new QPushButton(contenu);
    fermer->setObjectName(QStringLiteral("fermerPaiement"));
    fermer->setAccessibleName(QStringLiteral("Fermer"));
    fermer->setToolTip(QStringLiteral("Fermer"));
    fermer->setFlat(true);
    poserIcone(fermer, QStringLiteral("close"));
    connect(fermer, &QPushButton::clicked, this, [this] {
        stopTimers();
        this->fermer();
    });
    tete->addWidget(fermer);
    l->addLayout(tete);

    _resume = new QLabel(contenu);
    _resume->setObjectName(QStringLiteral("resumePaiement"));
    _resume->setWordWrap(true);
    _resume->setTextFormat(Qt::RichText);
    _resume->setStyleSheet(QStringLiteral("background:#F5F7FA;border-radius:10px;padding:10px;"));
    l->addWidget(_resume);

    auto champ = [&](const QString& etiquette, QWidget* w) {
        auto* et = new QLabel(etiquette, contenu);
        l->addWidget(et);
        l->addWidget(w);
        w->setAccessibleName(etiquette);
        return et;
    };
    _annees = new QComboBox(contenu);
    _annees->setObjectName(QStringLiteral("anneePaiement"));
    _annees->addItems(e.annees);
    // A year absent from the list gives index -1, which selects nothing, while _annee keeps the
    // year received.
    _annees->setCurrentIndex(int(e.annees.indexOf(_annee)));
    // The activated signal comes from the user's choice and not from setCurrentIndex(). Picking
    // the current year again is ignored, which avoids a needless request that would overwrite a
    // typed amount.
    connect(_annees, &QComboBox::activated, this, [this](int i) {
        const QString a = _annees->itemText(i);
        if (a == _annee) return;
        _annee = a;
        majSolde();
    });
    QLabel* etAnnee = champ(QStringLiteral("Année scolaire"), _annees);
    etAnnee->setVisible(!e.annees.isEmpty());
    _annees->setVisible(!e.annees.isEmpty());
    _reseaux = new QComboBox(contenu);
    _reseaux->setObjectName(QStringLiteral("reseau"));
    _reseaux->addItems({QStringLiteral("M-Pesa"), QStringLiteral("Orange Money"), QStringLiteral("Airtel Money")});
    // Connected after the items are added, so _reseau keeps its own initial value until another
    // network is picked; that value has to agree with the first item.
    connect(_reseaux, &QComboBox::currentTextChanged, this, [this](const QString& r) { _reseau = r; });
    champ(QStringLiteral("Réseau Mobile Money"), _reseaux);
    _montant = new QLineEdit(contenu);
    _montant->setObjectName(QStringLiteral("montant"));
    // Restricts the characters, not the form: "1.2.3" can still be typed, and payer() does the
    // actual reading of the amount.
    _montant->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), _montant));
    _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A first proposal from the caller's figure; majSolde() replaces it when the server's balance
    // arrives.
    if (e.montant > 0) _montant->setText(ParentApi::deuxDecimales(e.montant));
    champ(QStringLiteral("Montant à payer (") + _codeDevise + QStringLiteral(")"), _montant);
    _numero = new QLineEdit(e.telephone, contenu);
    _numero->setObjectName(QStringLiteral("numeroPayeur"));
    _numero->setPlaceholderText(QStringLiteral("Peut être différent de votre numéro"));
    _numero->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    champ(QStringLiteral("Numéro Mobile Money (qui paie)"), _numero);
    auto* aide = new QLabel(QStringLiteral("La demande de PIN arrivera sur ce numéro."), contenu);
    aide->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    l->addWidget(aide);
    _ligneStatut = new QLabel(contenu);
    _ligneStatut->setObjectName(QStringLiteral("statutPaiement"));
    _ligneStatut->setWordWrap(true);
    l->addWidget(_ligneStatut);
    _principal = new QPushButton(contenu);
    _principal->setObjectName(QStringLiteral("payer"));
    _principal->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;border-radius:8px;padding:10px;font-weight:bold;}"
                                             "QPushButton:disabled{background:#90A4AE;}"));
    // The same button pays and, once _fini is set, closes the sheet. After a refused payment it
    // therefore closes too, whereas after an expired wait it offers to pay again.
    connect(_principal, &QPushButton::clicked, this, [this] {
        if (_fini) {
            stopTimers();
            this->fermer();
            return;
        }
        payer();
    });
    l->addWidget(_principal);
    l->addStretch();
    defile->setWidget(contenu);
    racine->addWidget(defile);
    redessiner();
}

FeuillePaiementFrais::~FeuillePaiementFrais() { stopTimers(); }

// The press stops here and does not reach FeuilleBas, so a click beside the fields has no effect
// on a payment under way.
void FeuillePaiementFrais::mousePressEvent(QMouseEvent*) {}

// Keys that the focused field leaves unhandled, such as Escape, end here instead of going on to
// the base class or the parent.
void FeuillePaiementFrais::keyPressEvent(QKeyEvent* e) { e->accept(); }

void FeuillePaiementFrais::showEvent(QShowEvent* e)
{
    FeuilleBas::showEvent(e);
    // A widget can be shown several times. Loading the balance again on a later show would replace
    // the amount the parent has typed.
    if (_premierAffichage) return;
    _premierAffichage = true;
    majSolde();
}

void FeuillePaiementFrais::stopTimers()
{
    _minuteur.stop();
    _sondage.stop();
}

// Redraws the whole sheet, not just the status line, so callers set _occupe and _fini before
// calling it; otherwise the button and fields would show the previous state.
void FeuillePaiementFrais::afficher(const QString& texte, const QColor& couleur)
{
    _statut = texte;
    _couleur = couleur;
    redessiner();
}

// Derives all that is displayed from the fields, so it can be called at any time. While the
// balance is reloaded for another year, the figures already known stay visible; the "Calcul" line
// appears for the first load alone.
void FeuillePaiementFrais::redessiner()
{
    const QString d = _e.devise;
    auto montant = [&](double v) { return ParentApi::deuxDecimales(v) + QStringLiteral(" ") + d; };
    QStringList r;
    // The summary is rich text, so the texts received are escaped: a label with "<" in it would
    // otherwise be taken for markup.
    r << QStringLiteral("<b>") + _e.libelle.toHtmlEscaped() + QStringLiteral("</b>");
    r << QStringLiteral("Élève : ") + _e.nomEnfant.toHtmlEscaped();
    if (!_annee.isEmpty()) r << QStringLiteral("Année scolaire : ") + _annee.toHtmlEscaped();
    if (_chargementMontant && !_montantConnu) {
        r << QStringLiteral("<span style='color:#546E7A'>Calcul du montant dû…</span>");
    } else if (_montantConnu) {
        if (!_remise.isEmpty())
            r << QStringLiteral("<span style='color:#6A1B9A'>Plein ") + montant(_plein) + QStringLiteral("  •  ") + _remise.toHtmlEscaped() + QStringLiteral("</span>");
        r << QStringLiteral("Total à payer : ") + montant(_du);
        r << QStringLiteral("<span style='color:#2E7D32'>Déjà payé : ") + montant(_paye) + QStringLiteral("</span>");
        // Red while something remains due, green once the fee is settled.
        r << QStringLiteral("<span style='color:%1'>Reste à payer : ").arg(_reste > 0 ? QStringLiteral("#C62828") : QStringLiteral("#2E7D32")) + montant(_reste)
                 + QStringLiteral("</span>");
    } else if (_reste > 0) {
        r << QStringLiteral("<span style='color:#C62828'>Reste dû : ") + montant(_reste) + QStringLiteral("</span>");
    }
    _resume->setText(r.join(QStringLiteral("<br>")));
    _annees->setEnabled(!_occupe);
    _reseaux->setEnabled(!_occupe);
    _montant->setReadOnly(_occupe);
    _numero->setReadOnly(_occupe);
    // The state is said as it comes, not each second of the countdown; written before the line
    // shows, so that its first state is said as it appears.
    ecrireEtatPaiement(_ligneStatut, _statut, _occupe ? _statut + QStringLiteral(" (") + QString::number(_compte) + QStringLiteral("s)") : QString());
    _ligneStatut->setVisible(!_statut.isEmpty());
    _ligneStatut->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(_couleur.name()));
    _principal->setText(_fini ? QStringLiteral("Fermer") : _occupe ? QStringLiteral("Paiement en cours…") : QStringLiteral("Payer"));
    _principal->setAccessibleName(_principal->text());
    _principal->setEnabled(_fini || !_occupe);
}

// Asks the server for the balance of the fee in the chosen year. A failed answer shows no message
// and keeps the figures held, starting with the amount the sheet was opened with.
QCoro::Task<> FeuillePaiementFrais::majSolde()
{
    if (_occupe) co_return;
    QPointer<FeuillePaiementFrais> moi(this);
    _chargementMontant = true;
    redessiner();
    ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("get_solde_frais"), _e.telephone, _e.idm, _e.matricule);
    if (!moi) co_return;
    champs.append(qMakePair(QStringLiteral("frais_code"), _e.code));
    champs.append(qMakePair(QStringLiteral("devise"), _e.devise));
    champs.append(qMakePair(QStringLiteral("annee"), _annee));
    const ReponseParent r = co_await ParentApi::appeler(champs, 20);
    if (!moi) co_return;
    if (r.succes()) {
        // A number as given, a text read as a decimal, anything else keeps the value held. « nan »
        // or « inf » is no remaining amount: with it the payment would escape the check of what
        // is still owed.
        auto num2 = [&r](const char* cle, double avant) {
            const QJsonValue v = r.donnees.value(QLatin1String(cle));
            bool ok = v.isDouble();
            const double d = ok ? v.toDouble() : v.toString().trimmed().toDouble(&ok);
            return (v.isDouble() || v.isString()) && ok && std::isfinite(d) ? d : avant;
        };
        _reste = num2("solde", _reste);
        _du = num2("du", _du);
        _paye = num2("paye", _paye);
        // Falls back on _du, so it must follow the line that reads it: without a "plein" in the
        // answer and with 80 due, the full price is 80 as well.
        _plein = num2("plein", _du);
        _remise = ParentApi::texte(r.donnees.value(QStringLiteral("remise")));
        _montantConnu = true;
        // The payment may have started while the balance was loading; the amount displayed must
        // then stay the one that was sent.
        if (!_occupe) _montant->setText(texteMontant(_reste));
    }
    // Reached on failure too, so that the "Calcul" line does not stay on.
    _chargementMontant = false;
    redessiner();
}

// The entry is checked before _occupe is set, so a refusal leaves the fields open for correction.
// From then on, the ways out that end the attempt clear _occupe again, or the sheet would stay
// locked.
QCoro::Task<> FeuillePaiementFrais::payer()
{
    if (_occupe) co_return;
    QPointer<FeuillePaiementFrais> moi(this);
    const QString numero = _numero->text().trimmed();
    const nombres::Saisie lu = montantSaisiParent(_montant->text(), _codeDevise);
    const double montant = lu.valeur;
    if (numero.isEmpty()) {
        afficher(QStringLiteral("Veuillez saisir le numéro qui paie."), parent_ui::orange);
        co_return;
    }
    // Written as a negation so that a value that is not a number is refused too, as its comparison
    // with 0 is false. The reader's own message is added when the text could not be read.
    if (!lu || !(montant > 0)) {
        afficher(QStringLiteral("Montant invalide.") + (lu ? QString() : QLatin1Char(' ') + lu.erreur), parent_ui::orange);
        co_return;
    }
    // The field is filled with the remainder at two decimals, which can round it up: 33.336 is
    // proposed as 33.34, and the margin of 0.01 keeps that from being refused.
    if (_reste > 0 && nombres::depasse(montant, _reste + 0.01, _codeDevise)) {
        afficher(QStringLiteral("Le montant dépasse le reste dû (") + ParentApi::deuxDecimales(_reste) + QStringLiteral(" ") + _codeDevise + QStringLiteral(")."),
                 parent_ui::orange);
        co_return;
    }
    // Set before the first wait, so a second click during the sending returns at the top and sends
    // no second request.
    _occupe = true;
    _fini = false;
    afficher(QStringLiteral("Envoi de la demande de paiement…"), bleu);
    // The clock to the second: "FS" followed by 14 digits. It names the payment at the gateway and
    // on the receipt.
    _reference = QStringLiteral("FS") + Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QByteArray corps = corpsDemande(montant, numero);
    const PasserelleMobileMoney::Acceptation a = co_await PasserelleMobileMoney::envoyerDemande(corps, std::chrono::seconds(30));
    if (!moi) co_return;
    // No readable answer came back, which is kept apart from a refusal: the message below speaks
    // of the connection, not of the payment.
    if (!a.lue) {
        _occupe = false;
        afficher(texte_parent::connexionReessayez, rouge);
        co_return;
    }
    if (!a.acceptee) {
        _occupe = false;
        afficher(ouDefaut(a.erreur, QStringLiteral("Échec de l'initialisation du paiement.")), rouge);
        co_return;
    }
    _transactionId = a.transactionId;
    // Without an identifier there is nothing to ask the gateway about, so neither the kept entry
    // nor the timers are started.
    if (_transactionId.isEmpty()) {
        _occupe = false;
        afficher(QStringLiteral("Transaction non initialisée."), rouge);
        co_return;
    }
    // Kept until the server has recorded it: a close, a quit or the end of the wait loses nothing.
    garderEnAttente(montant);
    // The count shown and the moment it ends are both 90 seconds and have to change together:
    // tic() lowers the count by at least one each time, so a later deadline alone would not
    // lengthen the wait.
    _compte = 90;
    _echeanceMs = Horloge::msDepuisEpoque() + 90'000;
    afficher(QStringLiteral("En attente du PIN — validez le paiement sur le téléphone."), parent_ui::orange);
    _minuteur.start(ppfSecondeMs);
    _sondage.stop();
    _sondage.start(ppfSondageMs);
}

// The countdown reads the clock, so a test (or a sleeping machine) that moves time on ends it.
void FeuillePaiementFrais::tic()
{
    const qint64 reste = _echeanceMs - Horloge::msDepuisEpoque();
    // Rounds the time left up to whole seconds and lowers the count by at least one. From 90 with
    // 88,400 ms left, both sides give 89; after a pause with 12,300 ms left it jumps to 13. A
    // deadline already passed gives 0.
    _compte = std::max<qint64>(0, std::min<qint64>(_compte - 1, (reste + 999) / 1000));
    if (_compte > 0) {
        redessiner();
        return;
    }
    stopTimers();
    if (_fini) return;
    // The parent may pay again, as _fini stays false. The transaction remains in the preferences,
    // so a payment validated late can still be recorded by reprendrePaiementParent().
    _occupe = false;
    afficher(QStringLiteral("Délai dépassé. Si vous avez payé, patientez puis vérifiez la situation."), parent_ui::bleuGris);
}

QCoro::Task<> FeuillePaiementFrais::sonder()
{
    if (_fini) {
        _sondage.stop();
        co_return;
    }
    // One question at a time: a request allowed 10 seconds can outlast the 5 seconds between two
    // ticks.
    if (_enVol) co_return;
    QPointer<FeuillePaiementFrais> moi(this);
    _enVol = true;
    const QString id = _transactionId;
    const PasserelleMobileMoney::Etat e = co_await PasserelleMobileMoney::etatTransaction(id, std::chrono::seconds(10));
    if (!moi) co_return;
    _enVol = false;
    // An empty code says nothing about the outcome, so the status stays as it is and the next tick
    // asks again.
    if (_fini || e.code.isEmpty()) co_return;
    if (e.code == QLatin1String("0")) {
        // Timers stopped and _fini set before the recording is awaited, so that neither a
        // countdown nor another poll changes the state meanwhile.
        stopTimers();
        _fini = true;
        _occupe = false;
        afficher(QStringLiteral("Paiement réussi. Enregistrement du reçu…"), parent_ui::vert);
        co_await confirme(nombres::lireMontant(paiementParentEnAttente().value(QStringLiteral("montant"))));
        co_return;
    }
    if (e.code == QLatin1String("1")) {
        stopTimers();
        _fini = true;
        _occupe = false;
        // A transaction that failed has nothing to record. The entry is removed if it is still
        // this one; a newer payment's entry is left alone.
        if (paiementParentEnAttente().value(QStringLiteral("TransactionID")).toString() == id) prefs().remove(cleEnAttente);
        afficher(ouDefaut(e.message, QStringLiteral("Paiement échoué.")), rouge);
        co_return;
    }
    // Any other code means the outcome is still open: the message is shown and both timers go on.
    afficher(ouDefaut(e.message, QStringLiteral("Validation par le réseau en cours…")), parent_ui::orange);
}

QCoro::Task<> FeuillePaiementFrais::confirme(double)
{
    QPointer<FeuillePaiementFrais> moi(this);
    // Copied out of the sheet because the sheet can be closed and destroyed while the server
    // answers; the caller must still be told.
    std::function<void()> fin = _fin;
    const QJsonObject p = paiementParentEnAttente();
    const bool fait = co_await enregistrerEnAttente(p);
    // Only the display depends on the sheet being alive. If recording failed, the parent is still
    // told that the payment succeeded, and the kept entry allows another attempt.
    if (moi) {
        _enregistre = fait;
        if (fait) afficher(QStringLiteral("Paiement réussi et enregistré. Reçu disponible."), parent_ui::vert);
        else afficher(QStringLiteral("Paiement réussi. Le reçu apparaîtra sous peu."), parent_ui::vert);
    }
    // Called whether or not the recording succeeded, and also when the sheet is gone.
    if (fin) fin();
}

// Closing the sheet does not by itself run `fin`: it runs after a paid transaction, once recording
// it has been tried.
FeuillePaiementFrais* showFraisPaymentSheet(QWidget* ecran, const EntreePaiementFrais& e, std::function<void()> fin)
{
    auto* f = new FeuillePaiementFrais(ecran, e, std::move(fin));
    f->ouvrir();
    return f;
}
}
