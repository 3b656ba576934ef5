#include "ventes/paiement_mobile_screen.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/saisie_mobile_money.h"
#include "components/son.h"
#include "factures/imprimer_screen.h"
#include "impression/ui_impression.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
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
    barre->ajouterRetour(this);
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
    connect(annuler, &QPushButton::clicked, this, [this] {
        _passerelle.arreter();
        if (Navigateur* n = navigateurDe(this)) n->pop();
    });
    l->addWidget(annuler);
    l->addStretch(1);
}

void PaiementMobileScreen::_calculerResteAPayer()
{
    const double taux = _getTaux();
    auto conv = [&](double v) {
        if (_deviseSource == _devise || taux <= 0) return v;
        if (_deviseSource == QLatin1String("USD") && _devise == QLatin1String("FC")) return v * taux;
        if (_deviseSource == QLatin1String("FC") && _devise == QLatin1String("USD")) return v / taux;
        return v;
    };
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
    const QString couleur = PasserelleMobileMoney::couleurStatut(statut, occupe);
    const QString icone_ = occupe && statut != QLatin1String("succes") ? QStringLiteral("hourglass_top") : PasserelleMobileMoney::iconeStatut(statut, occupe);
    _etat->setText((icone_.isEmpty() ? QString() : htmlIcone(icone_, 18) + QStringLiteral("&nbsp;")) + _passerelle.message().toHtmlEscaped());
    _etat->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleur));
    const int secondes = _passerelle.secondesRestantes();
    _secondes->setText(secondes >= 1 ? QString::number(secondes) + QStringLiteral(" s") : QString());
    _secondes->setStyleSheet(QStringLiteral("color:%1;").arg(couleur));
    _confirmer->setEnabled(!occupe);
    _confirmer->setText(occupe ? QStringLiteral("…") : QStringLiteral("CONFIRMER LE PAIEMENT"));
    _reverifier->setVisible(_passerelle.relanceProposee() && !occupe);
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
    QPointer<PaiementMobileScreen> moi(this);
    emit paiementConfirme();
    if (_p.sortieParking) co_return;
    jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
    if (_p.finalisation || _p.finalisationConfirmee) {
        try {
            if (_p.finalisationConfirmee)
                co_await _p.finalisationConfirmee(_passerelle.montantEnvoye(), _passerelle.deviseEnvoyee());
            else
                co_await _p.finalisation();
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Erreur finalisation (onFinalize): ") + QString::fromUtf8(e.what());
            co_return;
        }
    }
    if (!moi || !ecranToujoursAffiche(moi)) co_return;
    Navigateur* n = navigateurDe(moi);
    if (!n) co_return;
    if (_p.remplacerParImpression) n->replaceScreen(moi, new ImprimerScreen);
    else if (n->courant() == moi) n->pop();
}
}
