#include "paiement_mobile/paiement_mobile_abonne.h"
#include "ecrans_secteur/confirmations.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/saisie_mobile_money.h"
#include "components/son.h"
#include "impression/ui_impression.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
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
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
QString deuxDecimales(double v) { return QString::number(v, 'f', 2); }
}

PaiementMobileAbonne::PaiementMobileAbonne(ParametresPaiementMobileAbonne p, QWidget* parent) : QWidget(parent), _p(std::move(p))
{
    setObjectName(QStringLiteral("PaiementMobileAbonne"));
    _selectedDevise = _p.devise;
    connect(&_passerelle, &PasserelleMobileMoney::change, this, [this] { rafraichir(); });
    connect(&_passerelle, &PasserelleMobileMoney::paye, this, [this](const QString& m) { confirme(m); });
    construire();
    rafraichir();
    // The remaining amount is first computed once the page is shown.
    QTimer::singleShot(0, this, [this] { _calculerResteAPayer(); });
}

PaiementMobileAbonne::~PaiementMobileAbonne() { _passerelle.arreter(); }

QCoro::Task<std::optional<PaiementMobileConfirme>> PaiementMobileAbonne::ouvrir(QWidget* depuis, ParametresPaiementMobileAbonne p)
{
    Navigateur* n = navigateurDe(depuis);
    if (!n) co_return std::nullopt;
    QPointer<PaiementMobileAbonne> page = new PaiementMobileAbonne(std::move(p));
    std::optional<PaiementMobileConfirme> resultat;
    QObject::connect(page, &PaiementMobileAbonne::termine, page, [&resultat, page] { resultat = page->resultat(); });
    n->push(page);
    co_await attendreDestruction(page);
    co_return resultat;
}

double PaiementMobileAbonne::_getTaux() const
{
    bool ok = false;
    const double t = prefs().texte(QStringLiteral("taux")).trimmed().toDouble(&ok);
    return ok && std::isfinite(t) ? t : 2800;
}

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
    const double reste = _montantTotalDansDeviseSelectionnee() - nombres::lireNombreStrict(_montant->text());
    const QString montant = deuxDecimales(reste);
    _reste->setText(QStringLiteral("Reste à payer: ") + montant + QLatin1Char(' ') + _selectedDevise);
    const QString couleur = montant.startsWith(QLatin1Char('-'))      ? QStringLiteral("#C62828")
                            : montant == QLatin1String("0.00")        ? QStringLiteral("#2E7D32")
                                                                      : QStringLiteral("#EF6C00");
    _reste->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleur));
    _resteCalcule = true;
}

void PaiementMobileAbonne::choisirDevise(const QString& devise)
{
    if (devise.isEmpty() || devise == _selectedDevise) return;
    _selectedDevise = devise;
    // The amount typed is taken to be in the other of the two currencies FC and USD.
    const double v = nombres::lireNombreStrict(_montant->text());
    const double t = _getTaux();
    if (v > 0 && t > 0 && (devise == QLatin1String("FC") || devise == QLatin1String("USD"))) {
        const QSignalBlocker b(_montant);
        _montant->setText(deuxDecimales(devise == QLatin1String("FC") ? v * t : v / t));
    }
    _calculerResteAPayer();
}

void PaiementMobileAbonne::construire()
{
    const QString couleur = PasserelleMobileMoney::couleurReseau(_p.modePaiement);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreEcran(QStringLiteral("Paiement ") + _p.modePaiement, this);
    auto* retour = boutonIcone(QStringLiteral("arrow_back"), QStringLiteral("Retour"), barre, QStringLiteral("boutonRetour"));
    retour->setAutoRaise(true);
    barre->ligne()->insertWidget(0, retour);
    connect(retour, &QToolButton::clicked, this, [this] { quitter(); });
    QPalette pal = barre->palette();
    pal.setColor(QPalette::Window, QColor(couleur));
    barre->setPalette(pal);
    racine->addWidget(barre);

    auto* defile = new QScrollArea(this);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    corps->setMaximumWidth(760);
    auto* l = new QVBoxLayout(corps);
    l->setContentsMargins(24, 16, 24, 16);
    l->setSpacing(10);
    auto* cadre = new QWidget;
    auto* centre = new QHBoxLayout(cadre);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(corps);
    defile->setWidget(cadre);
    racine->addWidget(defile, 1);
    const SaisieMobileMoney saisie = carteSaisieMobileMoney(couleur, _p.telephone);
    auto* carte = saisie.carte;
    auto* lc = saisie.disposition;
    _numero = saisie.numero;
    _montant = saisie.montant;
    _montant->setText(deuxDecimales(_p.montant));
    _montant->setReadOnly(_p.verrouille);
    _devises = saisie.devises;
    for (const QString& d : {QStringLiteral("FC"), QStringLiteral("USD"), _p.devise})
        if (!d.isEmpty() && _devises->findText(d) < 0) _devises->addItem(d);
    _devises->setCurrentIndex(_devises->findText(_selectedDevise));
    _devises->setEnabled(!_p.verrouille);
    _reste = new QLabel;
    _reste->setObjectName(QStringLiteral("resteAPayer"));
    lc->addWidget(_reste);
    l->addWidget(carte);
    connect(_montant, &QLineEdit::textChanged, this, [this] { _calculerResteAPayer(); });
    connect(_devises, &QComboBox::currentTextChanged, this, [this](const QString& d) { choisirDevise(d); });

    auto* banniere = new QFrame;
    banniere->setObjectName(QStringLiteral("barreStatut"));
    banniere->setAutoFillBackground(true);
    auto* hb = new QHBoxLayout(banniere);
    _roue = new QProgressBar;
    _roue->setObjectName(QStringLiteral("roueStatut"));
    _roue->setRange(0, 0);
    _roue->setTextVisible(false);
    _roue->setFixedSize(22, 22);
    _iconeStatut = new QLabel;
    _iconeStatut->setFixedSize(22, 22);
    _etat = new QLabel;
    _etat->setObjectName(QStringLiteral("messageStatut"));
    _etat->setAccessibleName(QStringLiteral("Statut du paiement"));
    _etat->setWordWrap(true);
    _secondes = new QLabel;
    _secondes->setObjectName(QStringLiteral("compteARebours"));
    hb->addWidget(_roue);
    hb->addWidget(_iconeStatut);
    hb->addWidget(_etat, 1);
    hb->addWidget(_secondes);
    l->addWidget(banniere);

    _confirmer = bouton(QStringLiteral("CONFIRMER LE PAIEMENT"), this, QStringLiteral("confirmerPaiement"));
    _confirmer->setMinimumHeight(46);
    _confirmer->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:6px;}"
                                             "QPushButton:disabled{background:#9aa0a6;}")
                                      .arg(couleur));
    connect(_confirmer, &QPushButton::clicked, this, [this] { _confirmerPaiement(); });
    l->addWidget(_confirmer);
    _reverifier = bouton(QStringLiteral("Vérifier à nouveau"), this, QStringLiteral("verifierANouveau"));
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
    const auto ligne = [ld](const QString& gauche, const QString& droite, const QString& style = {}) {
        auto* h = new QHBoxLayout;
        auto* g = new QLabel(gauche);
        auto* v = new QLabel(droite);
        v->setAccessibleName(gauche);
        v->setWordWrap(true);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (!style.isEmpty()) {
            g->setStyleSheet(style);
            v->setStyleSheet(style);
        }
        h->addWidget(g);
        h->addWidget(v, 1);
        ld->addLayout(h);
    };
    ligne(QStringLiteral("Opération:"), _p.libelle);
    ligne(QStringLiteral("Client:"), _p.nomClient);
    ligne(QStringLiteral("Mode de paiement:"), _p.modePaiement);
    auto* regle = new QFrame;
    regle->setFrameShape(QFrame::HLine);
    ld->addWidget(regle);
    ligne(QStringLiteral("Montant:"), deuxDecimales(_p.montant) + QLatin1Char(' ') + _p.devise,
          QStringLiteral("font-size:16px;font-weight:bold;color:%1;").arg(couleur));
    l->addWidget(details);

    auto* annuler = bouton(QStringLiteral("ANNULER"), this, QStringLiteral("annulerPaiement"));
    annuler->setMinimumHeight(40);
    connect(annuler, &QPushButton::clicked, this, [this] { quitter(); });
    l->addWidget(annuler);
    l->addStretch(1);
}

void PaiementMobileAbonne::rafraichir()
{
    const QString statut = _passerelle.statut();
    const bool occupe = _passerelle.occupe();
    const QString couleur = PasserelleMobileMoney::couleurStatut(statut, occupe);
    const bool roue = occupe && statut != QLatin1String("succes");
    _roue->setVisible(roue);
    const QString icone_ = roue ? QString() : PasserelleMobileMoney::iconeStatut(statut, occupe);
    _iconeStatut->setVisible(!icone_.isEmpty());
    if (!icone_.isEmpty()) poserIcone(_iconeStatut, icone_, 20, Qt::white);
    _etat->setText(_passerelle.message());
    auto* banniere = _etat->parentWidget();
    banniere->setStyleSheet(QStringLiteral("#barreStatut{background:%1;border-radius:6px;} #barreStatut QLabel{color:white;font-weight:bold;}").arg(couleur));
    const int secondes = _passerelle.secondesRestantes();
    _secondes->setText(secondes >= 1 ? QString::number(secondes) + QStringLiteral(" s") : QString());
    _confirmer->setEnabled(!occupe);
    _confirmer->setText(occupe ? QStringLiteral("…") : QStringLiteral("CONFIRMER LE PAIEMENT"));
    _reverifier->setVisible(_passerelle.relanceProposee() && !occupe);
}

QCoro::Task<> PaiementMobileAbonne::_confirmerPaiement()
{
    if (_passerelle.occupe()) co_return;
    QString numero = _numero->text();
    if (numero.size() >= 9) numero = numero.right(9);
    DemandePaiementMobile d;
    d.mode = _p.modePaiement;
    d.client = _p.nomClient;
    d.numero = numero;
    d.montant = nombres::lireNombreStrict(_montant->text());
    d.devise = _selectedDevise;
    d.montantTotal = _p.montant;
    d.montantObligatoire = true;
    auto demande = _passerelle.demander(d);
    co_await std::move(demande);
}

QCoro::Task<> PaiementMobileAbonne::confirme(QString message)
{
    QPointer<PaiementMobileAbonne> moi(this);
    _resultat = PaiementMobileConfirme{_passerelle.montantEnvoye(), _passerelle.deviseEnvoyee(), _passerelle.transactionId()};
    qInfo().noquote() << QStringLiteral("✅ [mobile money] Paiement confirmé, référence ") + _passerelle.transactionId() + QStringLiteral(" : ") + message;
    auto son = jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
    co_await std::move(son);
    if (!moi) co_return;
    fermer();
}

void PaiementMobileAbonne::fermer()
{
    _passerelle.arreter();
    emit termine();
    Navigateur* n = navigateurDe(this);
    // The navigator keeps its last screen: a page alone in it is closed all the same.
    if (!(n && n->courant() == this && n->pop())) deleteLater();
}

void PaiementMobileAbonne::quitter()
{
    if (!_passerelle.referenceEnAttente()) {
        fermer();
        return;
    }
    QPointer<PaiementMobileAbonne> moi(this);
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
