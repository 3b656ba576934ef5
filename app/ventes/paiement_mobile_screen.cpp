#include "ventes/paiement_mobile_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/saisie_mobile_money.h"
#include "components/son.h"
#include "factures/imprimer_screen.h"
#include "impression/ui_impression.h"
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

PaiementMobileScreen::PaiementMobileScreen(ParametresPaiementMobile p, QWidget* parent) : QWidget(parent), _p(std::move(p))
{
    setObjectName(QStringLiteral("PaiementMobileScreen"));
    _tauxTexte = prefs().texte(QStringLiteral("taux"));
    QString source = _p.devise;
    if (source.isEmpty()) source = prefs().texte(QStringLiteral("devise"));
    if (source.isEmpty()) source = QStringLiteral("FC");
    _deviseSource = _devise = source;
    connect(&_passerelle, &PasserelleMobileMoney::change, this, [this] { rafraichir(); });
    connect(&_passerelle, &PasserelleMobileMoney::paye, this, [this] { terminer(); });
    construire();
    _montant->setText(QString::number(_p.montant - nombres::lireNombreStrict(_p.remise), 'f', 2));
    if (_p.montantVerrouille) _montant->setReadOnly(true);
    _calculerResteAPayer();
    rafraichir();
}

PaiementMobileScreen::~PaiementMobileScreen() { _passerelle.arreter(); }

double PaiementMobileScreen::_getTaux() const
{
    bool ok = false;
    const double t = _tauxTexte.trimmed().toDouble(&ok);
    return ok && std::isfinite(t) ? t : 2800;
}

void PaiementMobileScreen::construire()
{
    const QString couleur = couleurReseau(_p.mode);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreEcran(QStringLiteral("Paiement ") + _p.mode, this);
    barre->titre()->setAlignment(Qt::AlignCenter);
    // Leaving asks first while a payment is in suspense: the arrow does what "ANNULER" does.
    auto* retour = boutonIcone(QStringLiteral("arrow_back"), QStringLiteral("Retour"), barre, QStringLiteral("boutonRetour"));
    retour->setAutoRaise(true);
    barre->ligne()->insertWidget(0, retour);
    connect(retour, &QToolButton::clicked, this, [this] { quitter(); });
    QPalette pal = barre->palette();
    pal.setColor(QPalette::Window, QColor(couleur));
    barre->setPalette(pal);
    racine->addWidget(barre);
    auto* defile = new QScrollArea;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    auto* l = new QVBoxLayout(corps);
    l->setContentsMargins(24, 16, 24, 16);
    l->setSpacing(10);
    defile->setWidget(corps);
    racine->addWidget(defile, 1);

    const SaisieMobileMoney saisie = carteSaisieMobileMoney(couleur, _p.telephone);
    auto* carte = saisie.carte;
    auto* lc = saisie.disposition;
    _numero = saisie.numero;
    _montant = saisie.montant;
    _choixDevise = saisie.devises;
    _choixDevise->addItems({QStringLiteral("FC"), QStringLiteral("USD")});
    _choixDevise->setCurrentIndex(_choixDevise->findText(_devise));
    _optionReste = new QComboBox;
    _optionReste->setObjectName(QStringLiteral("optionReste"));
    _optionReste->setAccessibleName(QStringLiteral("Option pour le reste à payer"));
    _optionReste->addItem(QStringLiteral("Reste est payé en cash"), QStringLiteral("cash"));
    _optionReste->addItem(QStringLiteral("Reste sera payé plus tard"), QStringLiteral("later"));
    lc->addWidget(_optionReste);
    _reste = new QLabel;
    _reste->setObjectName(QStringLiteral("resteAPayer"));
    lc->addWidget(_reste);
    l->addWidget(carte);
    connect(_montant, &QLineEdit::textChanged, this, [this] { _calculerResteAPayer(); rafraichir(); });
    connect(_choixDevise, &QComboBox::currentTextChanged, this, [this](const QString& d) { _convertirMontant(d); });

    auto* etat = new QFrame;
    etat->setObjectName(QStringLiteral("barreStatut"));
    auto* he = new QHBoxLayout(etat);
    _etat = new QLabel;
    _etat->setObjectName(QStringLiteral("messageStatut"));
    _etat->setWordWrap(true);
    _secondes = new QLabel;
    _secondes->setObjectName(QStringLiteral("compteARebours"));
    he->addWidget(_etat, 1);
    he->addWidget(_secondes);
    l->addWidget(etat);

    _confirmer = new QPushButton(QStringLiteral("CONFIRMER LE PAIEMENT"));
    _confirmer->setObjectName(QStringLiteral("confirmerPaiement"));
    _confirmer->setAccessibleName(QStringLiteral("CONFIRMER LE PAIEMENT"));
    _confirmer->setMinimumHeight(46);
    _confirmer->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:6px;}"
                                             "QPushButton:disabled{background:#9aa0a6;}")
                                      .arg(couleur));
    connect(_confirmer, &QPushButton::clicked, this, [this] { _confirmerPaiement(); });
    l->addWidget(_confirmer);
    _reverifier = new QPushButton(QStringLiteral("Vérifier à nouveau"));
    _reverifier->setObjectName(QStringLiteral("verifierANouveau"));
    poserIcone(_reverifier, QStringLiteral("refresh"));
    connect(_reverifier, &QPushButton::clicked, this, [this] { _resumeCheck(); });
    l->addWidget(_reverifier);
    _reessayer = new QPushButton(QStringLiteral("Réessayer l'enregistrement"));
    _reessayer->setObjectName(QStringLiteral("reessayerEnregistrement"));
    _reessayer->setAccessibleName(QStringLiteral("Réessayer l'enregistrement"));
    poserIcone(_reessayer, QStringLiteral("refresh"));
    _reessayer->setMinimumHeight(40);
    connect(_reessayer, &QPushButton::clicked, this, [this] { reessayerEnregistrement(); });
    l->addWidget(_reessayer);

    auto* details = new QFrame;
    details->setObjectName(QStringLiteral("detailTransaction"));
    details->setFrameShape(QFrame::StyledPanel);
    auto* ld = new QVBoxLayout(details);
    auto* td = new QLabel(QStringLiteral("DÉTAIL DE LA TRANSACTION"));
    td->setStyleSheet(QStringLiteral("font-weight:bold;"));
    ld->addWidget(td);
    auto ligne = [ld](const QString& gauche, const QString& droite, const QString& style = {}) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(gauche), 1);
        auto* v = new QLabel(droite);
        v->setAccessibleName(gauche);
        if (!style.isEmpty()) v->setStyleSheet(style);
        h->addWidget(v);
        ld->addLayout(h);
    };
    const double remise = nombres::lireNombreStrict(_p.remise);
    ligne(QStringLiteral("Client:"), _p.client);
    ligne(QStringLiteral("Mode de paiement:"), _p.mode);
    ligne(QStringLiteral("Montant initial:"), QString::number(_p.montant, 'f', 2) + _deviseSource);
    if (remise > 0) ligne(QStringLiteral("Remise appliquée:"), QStringLiteral("-") + QString::number(remise, 'f', 2) + _deviseSource);
    auto* regle = new QFrame;
    regle->setFrameShape(QFrame::HLine);
    ld->addWidget(regle);
    ligne(QStringLiteral("Montant final:"), QString::number(_p.montant - remise, 'f', 2) + _deviseSource,
          QStringLiteral("font-size:16px;font-weight:bold;color:%1;").arg(couleur));
    if (!_p.libelle.isEmpty()) ligne(QStringLiteral("Détails:"), _p.libelle);
    ligne(QStringLiteral("Date clôture :"), _p.date);
    ligne(QStringLiteral("Devise par défaut :"), _deviseSource);
    ligne(QStringLiteral("Taux :"), _tauxTexte);
    l->addWidget(details);
    auto* annuler = new QPushButton(QStringLiteral("ANNULER"));
    annuler->setObjectName(QStringLiteral("annulerPaiement"));
    annuler->setMinimumHeight(40);
    connect(annuler, &QPushButton::clicked, this, [this] { quitter(); });
    l->addWidget(annuler);
    l->addStretch(1);
}

double PaiementMobileScreen::montantEnDevise(double montant, const QString& de, const QString& vers) const
{
    const double taux = _getTaux();
    if (de == vers || taux <= 0) return montant;
    if (de == QLatin1String("USD") && vers == QLatin1String("FC")) return montant * taux;
    if (de == QLatin1String("FC") && vers == QLatin1String("USD")) return montant / taux;
    return montant;
}

void PaiementMobileScreen::_calculerResteAPayer()
{
    auto conv = [&](double v) { return montantEnDevise(v, _deviseSource, _devise); };
    const double reste = conv(_p.montant) - conv(nombres::lireNombreStrict(_p.remise)) - nombres::lireNombreStrict(_montant->text());
    _resteTexte = QStringLiteral("Reste à payer: ") + QString::number(reste, 'f', 2) + QLatin1Char(' ') + _devise;
}

void PaiementMobileScreen::_convertirMontant(const QString& devise)
{
    if (devise.isEmpty() || devise == _devise) return;
    _devise = devise;
    const double v = nombres::lireNombreStrict(_montant->text());
    if (v > 0) {
        const double t = _getTaux();
        const QSignalBlocker b(_montant);
        _montant->setText(QString::number(devise == QLatin1String("FC") ? v * t : v / t, 'f', 2));
    }
    _calculerResteAPayer();
    rafraichir();
}

void PaiementMobileScreen::rafraichir()
{
    const double reste = nombres::lireNombreStrict(_resteTexte.mid(_resteTexte.indexOf(QLatin1Char(':')) + 1).section(QLatin1Char(' '), 1, 1));
    const QString couleurReste = reste < 0 ? QStringLiteral("#C62828") : (std::abs(reste) < 0.005 ? QStringLiteral("#2E7D32") : QStringLiteral("#EF6C00"));
    _reste->setText(_resteTexte);
    _reste->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleurReste));
    _optionReste->setVisible(reste > 0.005);
    const QString statut = _passerelle.statut();
    const bool occupe = _passerelle.occupe();
    const bool echec = _enregistrement == Enregistrement::Echoue;
    const QString couleur = echec ? QStringLiteral("#C62828") : PasserelleMobileMoney::couleurStatut(statut, occupe);
    QString icone_ = occupe && statut != QLatin1String("succes") ? QStringLiteral("hourglass_top") : PasserelleMobileMoney::iconeStatut(statut, occupe);
    if (echec) icone_ = QStringLiteral("error");
    _etat->setText((icone_.isEmpty() ? QString() : htmlIcone(icone_, 18) + QStringLiteral("&nbsp;")) + message().toHtmlEscaped());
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

QString PaiementMobileScreen::message() const
{
    if (!_passerelle.paiementConfirme()) return _passerelle.message();
    switch (_enregistrement) {
    case Enregistrement::Fait: return _passerelle.message();
    case Enregistrement::Echoue: return QStringLiteral("Paiement confirmé, enregistrement non effectué : ") + _erreurEnregistrement;
    default: return QStringLiteral("Paiement confirmé, enregistrement en cours…");
    }
}

bool PaiementMobileScreen::paiementEnSuspens() const
{
    return _passerelle.referenceEnAttente() || (_passerelle.paiementConfirme() && _enregistrement != Enregistrement::Fait);
}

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
    DemandePaiementMobile d;
    d.mode = _p.mode;
    d.client = _p.client;
    d.numero = _numero->text();
    d.montant = nombres::lireNombreStrict(_montant->text());
    d.devise = _devise;
    d.montantTotal = _p.montant;
    d.codeTexteSeul = true;
    d.referenceUnique = true;
    auto demande = _passerelle.demander(d);
    co_await std::move(demande);
    if (!moi) co_return;
    // The till reads the invoice number and the customer of the payment under way.
    if (_passerelle.referenceEnAttente())
        prefs().setStrings({{QStringLiteral("facture"), _passerelle.reference()}, {QStringLiteral("client"), _p.client}});
}

void PaiementMobileScreen::_resumeCheck() { _passerelle.reprendre(); }

QCoro::Task<> PaiementMobileScreen::terminer()
{
    emit paiementConfirme();
    if (!_p.sortieParking) jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
    co_await enregistrer();
}

QCoro::Task<> PaiementMobileScreen::reessayerEnregistrement()
{
    if (_enregistrement != Enregistrement::Echoue) co_return;
    co_await enregistrer();
}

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
    const double montantConfirme = _passerelle.montantEnvoye();
    const QString deviseConfirmee = _passerelle.deviseEnvoyee();
    QString deviseParking = p.parking ? p.parking->deviseTicket() : QString();
    if (deviseParking.isEmpty()) deviseParking = prefs().texte(QStringLiteral("devise"));
    if (deviseParking.isEmpty()) deviseParking = QStringLiteral("FC");
    const double montantParking = montantEnDevise(montantConfirme, deviseConfirmee, deviseParking);
    QString erreur;
    try {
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
        erreur = QString::fromUtf8(e.what());
        if (erreur.isEmpty()) erreur = QStringLiteral("erreur inconnue");
    }
    if (!erreur.isEmpty()) {
        qWarning().noquote() << (p.sortieParking ? QStringLiteral("Erreur finalisation parking: ") : QStringLiteral("Erreur finalisation (onFinalize): ")) + erreur;
        if (!moi) co_return;
        _enregistrement = Enregistrement::Echoue;
        _erreurEnregistrement = erreur;
        rafraichir();
        co_return;
    }
    qInfo().noquote() << QStringLiteral("✅ [mobile money] Paiement ") + transaction + QStringLiteral(" enregistré");
    try {
        paiements_mobile_suspendus::oublier(transaction);
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("⚠️ [mobile money] Paiement en suspens non effacé: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _enregistrement = Enregistrement::Fait;
    rafraichir();
    if (p.sortieParking) {
        jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
        if (!ecranToujoursAffiche(this)) co_return;
        auto recu = p.parking->proposerRecu(this, montantParking, deviseParking);
        co_await std::move(recu);
        if (!moi || !ecranToujoursAffiche(moi)) co_return;
        emit termine(true);
        if (Navigateur* n = navigateurDe(this); n && n->courant() == this) n->pop();
        co_return;
    }
    if (!ecranToujoursAffiche(this)) co_return;
    Navigateur* n = navigateurDe(this);
    if (!n) co_return;
    emit termine(false);
    if (p.remplacerParImpression) n->replaceScreen(this, new ImprimerScreen);
    else if (n->courant() == this) n->pop();
}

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
QCoro::Task<bool> demanderQuitterPaiementPms(QWidget* ecran, bool confirme)
{
    auto* d = new QDialog(ecran ? ecran->window() : nullptr);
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
    if (_quitterEnCours) co_return;
    QPointer<PaiementMobileScreen> moi(this);
    if (paiementEnSuspens()) {
        _quitterEnCours = true;
        const bool confirme = _passerelle.paiementConfirme();
        const bool partir = co_await demanderQuitterPaiementPms(this, confirme);
        if (!moi) co_return;
        _quitterEnCours = false;
        if (!partir) co_return;
        // The answer may have come while the question was open: only what is still in suspense is kept.
        if (paiementEnSuspens()) {
            try {
                garderEnSuspens();
            } catch (const std::exception& e) {
                BarreMessage::afficher(this, QStringLiteral("Paiement non conservé : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
                co_return;
            }
        }
    }
    _passerelle.arreter();
    emit termine(false);
    if (Navigateur* n = navigateurDe(this); n && n->courant() == this) n->pop();
}
}
