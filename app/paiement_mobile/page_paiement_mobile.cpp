/*
 * Builds and refreshes the shared parts of a mobile-money payment page, which a subclass assembles
 * in its own order. construireCadre comes first: it takes the colour from the network's name and
 * fills the pointers to the entry card's fields, and the other builders add to the column it
 * returns. The refresh methods then copy the gateway's state into those widgets, so each needs its
 * builder to have run. At the end laisserEntendre keeps an outcome on screen for a while, and its
 * wait depends on two file-level variables shared between pages.
 */
#include "paiement_mobile/page_paiement_mobile.h"
#include "paiement_mobile/etat_paiement.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/reveils.h"
#include <QComboBox>
#include <qcoro/qcorotimer.h>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

PagePaiementMobile::PagePaiementMobile(const QString& nomObjet, QWidget* parent) : QWidget(parent) { setObjectName(nomObjet); }

QVBoxLayout* PagePaiementMobile::construireCadre(const Cadre& c)
{
    // Set before anything is built: the bar, the entry card and later the confirm button all take
    // this colour.
    _couleur = PasserelleMobileMoney::couleurReseau(c.mode);
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreEcran(QStringLiteral("Paiement ") + c.mode, this);
    if (c.titreCentre) barre->titre()->setAlignment(Qt::AlignCenter);
    if (c.retour) {
        auto* retour = boutonIcone(QStringLiteral("arrow_back"), QStringLiteral("Retour"), barre, QStringLiteral("boutonRetour"));
        retour->setAutoRaise(true);
        barre->ligne()->insertWidget(0, retour);
        connect(retour, &QToolButton::clicked, this, c.retour);
    }
    QPalette pal = barre->palette();
    pal.setColor(QPalette::Window, QColor(_couleur));
    barre->setPalette(pal);
    racine->addWidget(barre);

    auto* defile = new QScrollArea(this);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget;
    auto* l = new QVBoxLayout(corps);
    l->setContentsMargins(24, 16, 24, 16);
    l->setSpacing(10);
    if (c.colonneCentree) {
        // The scroll area stretches its own widget to the full width, so the 760 px limit sits on
        // an inner widget, which the outer one's layout centres in the space left.
        corps->setMaximumWidth(760);
        auto* cadre = new QWidget;
        auto* centre = new QHBoxLayout(cadre);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(corps);
        defile->setWidget(cadre);
    } else {
        defile->setWidget(corps);
    }
    racine->addWidget(defile, 1);

    // The page keeps the whole card as well as direct pointers to its fields, since ajouterReste
    // still needs the card's layout.
    _saisie = carteSaisieMobileMoney(_couleur, c.telephone);
    _numero = _saisie.numero;
    _montant = _saisie.montant;
    _devises = _saisie.devises;
    l->addWidget(_saisie.carte);
    return l;
}

// Needs construireCadre to have run, because the line goes into the entry card's own layout and
// not into the page's column. It has no text until the first afficherReste.
void PagePaiementMobile::ajouterReste()
{
    _reste = new QLabel;
    _reste->setObjectName(QStringLiteral("resteAPayer"));
    _saisie.disposition->addWidget(_reste);
}

// Without roueEtIcone, _roue and _iconeStatut stay null. A page that calls rafraichirBanniere,
// which uses both without a test, has to pass true.
void PagePaiementMobile::ajouterBanniere(QVBoxLayout* colonne, bool roueEtIcone)
{
    auto* banniere = new QFrame;
    banniere->setObjectName(QStringLiteral("barreStatut"));
    auto* hb = new QHBoxLayout(banniere);
    if (roueEtIcone) {
        banniere->setAutoFillBackground(true);
        _roue = new QProgressBar;
        _roue->setObjectName(QStringLiteral("roueStatut"));
        // A range of 0 to 0 makes Qt show a busy indicator instead of a measured progress.
        _roue->setRange(0, 0);
        _roue->setTextVisible(false);
        _roue->setFixedSize(22, 22);
        _iconeStatut = new QLabel;
        _iconeStatut->setFixedSize(22, 22);
        hb->addWidget(_roue);
        hb->addWidget(_iconeStatut);
    }
    _etat = new QLabel;
    _etat->setObjectName(QStringLiteral("messageStatut"));
    // Its text is what a screen reader says as the payment moves on: the caption only describes it.
    _etat->setAccessibleDescription(QStringLiteral("Statut du paiement"));
    _etat->setWordWrap(true);
    _secondes = new QLabel;
    _secondes->setObjectName(QStringLiteral("compteARebours"));
    hb->addWidget(_etat, 1);
    hb->addWidget(_secondes);
    colonne->addWidget(banniere);
}

void PagePaiementMobile::ajouterBoutons(QVBoxLayout* colonne, std::function<void()> confirmer)
{
    _confirmer = bouton(QStringLiteral("CONFIRMER LE PAIEMENT"), this, QStringLiteral("confirmerPaiement"));
    _confirmer->setMinimumHeight(46);
    // The disabled state needs its own rule, or a refused button would keep the network's colour
    // and look ready.
    _confirmer->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:6px;}"
                                             "QPushButton:disabled{background:#9aa0a6;}")
                                  .arg(_couleur));
    connect(_confirmer, &QPushButton::clicked, this, std::move(confirmer));
    colonne->addWidget(_confirmer);
    _reverifier = bouton(QStringLiteral("Vérifier à nouveau"), this, QStringLiteral("verifierANouveau"));
    poserIcone(_reverifier, QStringLiteral("refresh"));
    connect(_reverifier, &QPushButton::clicked, this, [this] { _passerelle.reprendre(); });
    colonne->addWidget(_reverifier);
}

QVBoxLayout* PagePaiementMobile::ajouterDetails(QVBoxLayout* colonne)
{
    auto* details = new QFrame;
    details->setObjectName(QStringLiteral("detailTransaction"));
    details->setFrameShape(QFrame::StyledPanel);
    auto* ld = new QVBoxLayout(details);
    auto* td = new QLabel(QStringLiteral("DÉTAIL DE LA TRANSACTION"));
    td->setStyleSheet(QStringLiteral("font-weight:bold;"));
    ld->addWidget(td);
    colonne->addWidget(details);
    return ld;
}

void PagePaiementMobile::ligneDetail(QVBoxLayout* details, const QString& libelle, const QString& valeur, const QString& styleValeur,
                                     const QString& styleLibelle)
{
    auto* h = new QHBoxLayout;
    auto* g = new QLabel(libelle);
    auto* v = new QLabel(valeur);
    // Announced as it shows (the value), its row's label as its description.
    v->setAccessibleDescription(libelle);
    v->setWordWrap(true);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!styleLibelle.isEmpty()) g->setStyleSheet(styleLibelle);
    if (!styleValeur.isEmpty()) v->setStyleSheet(styleValeur);
    h->addWidget(g);
    // The stretch gives the value all the width its label leaves, which lets it sit at the right
    // edge and wrap only when it must.
    h->addWidget(v, 1);
    details->addLayout(h);
}

void PagePaiementMobile::trait(QVBoxLayout* details)
{
    auto* regle = new QFrame;
    regle->setFrameShape(QFrame::HLine);
    details->addWidget(regle);
}

QPushButton* PagePaiementMobile::ajouterAnnuler(QVBoxLayout* colonne, std::function<void()> annuler)
{
    auto* b = bouton(QStringLiteral("ANNULER"), this, QStringLiteral("annulerPaiement"));
    b->setMinimumHeight(40);
    connect(b, &QPushButton::clicked, this, std::move(annuler));
    colonne->addWidget(b);
    return b;
}

void PagePaiementMobile::rafraichirBanniere(bool occupe, bool ecrireMessage)
{
    const QString statut = _passerelle.statut();
    const QString couleur = PasserelleMobileMoney::couleurStatut(statut, occupe);
    // The spinner and the icon exclude each other: the icon's name is asked for only when the
    // spinner is off, and an empty name hides the icon's label. A payment already at "succes"
    // shows no spinner even while the gateway is busy.
    const bool roue = occupe && statut != QLatin1String("succes");
    _roue->setVisible(roue);
    const QString icone_ = roue ? QString() : PasserelleMobileMoney::iconeStatut(statut, occupe);
    _iconeStatut->setVisible(!icone_.isEmpty());
    if (!icone_.isEmpty()) poserIcone(_iconeStatut, icone_, 20, Qt::white);
    if (ecrireMessage) ecrireEtat(_erreurSaisie.isEmpty() ? _passerelle.message() : _erreurSaisie);
    // The label's parent is the banner, whose layout adopted it in ajouterBanniere. Naming the
    // banner in the sheet sets its background and its labels' white text in one go.
    _etat->parentWidget()->setStyleSheet(
        QStringLiteral("#barreStatut{background:%1;border-radius:6px;} #barreStatut QLabel{color:white;font-weight:bold;}").arg(couleur));
    // Below one second the countdown is emptied: 12 gives "12 s", 0 gives nothing.
    const int secondes = _passerelle.secondesRestantes();
    _secondes->setText(secondes >= 1 ? QString::number(secondes) + QStringLiteral(" s") : QString());
}

void PagePaiementMobile::ecrireEtat(const QString& message, const QString& affiche) { ecrireEtatPaiement(_etat, message, affiche); }

void PagePaiementMobile::rafraichirBoutons(bool bloque, bool attente, bool occupe)
{
    _confirmer->setEnabled(!bloque);
    _confirmer->setText(attente ? QStringLiteral("…") : QStringLiteral("CONFIRMER LE PAIEMENT"));
    _reverifier->setVisible(_passerelle.relanceProposee() && !occupe);
}

void PagePaiementMobile::afficherReste(double reste, const QString& devise)
{
    const QString montant = deuxDecimales(reste);
    _reste->setText(QStringLiteral("Reste à payer: ") + montant + QLatin1Char(' ') + devise);
    // The colour is chosen from the rounded text, so it agrees with what is read: 0.004 shows
    // "0.00" and is green, 0.01 is orange, and -5 shows "-5.00" and is red.
    const QString couleur = montant.startsWith(QLatin1Char('-')) ? QStringLiteral("#C62828")
                            : montant == QLatin1String("0.00")  ? QStringLiteral("#2E7D32")
                                                                : QStringLiteral("#EF6C00");
    _reste->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleur));
}

std::optional<double> PagePaiementMobile::montantSaisi(const QString& devise)
{
    const nombres::Saisie lu = nombres::lireSaisieMontant(_montant->text(), devise, {.zeroPermis = false});
    // Rewritten at each call, so an accepted amount also clears an earlier refusal. The banner
    // shows the change at its next refresh.
    _erreurSaisie = lu ? QString() : QStringLiteral("Montant invalide : ") + lu.erreur;
    if (!lu) return std::nullopt;
    return lu.valeur;
}

// Leaves _erreurSaisie alone, unlike montantSaisi, so that text still being typed puts no error in
// the banner. An empty field counts as 0.
double PagePaiementMobile::montantEnCours(const QString& devise) const
{
    return nombres::lireSaisieMontant(_montant->text(), devise, {.videVautZero = true}).valeur;
}

double PagePaiementMobile::tauxPreferences()
{
    bool ok = false;
    const double t = prefs().texte(QStringLiteral("taux")).trimmed().toDouble(&ok);
    // Text that is no number, or that reads as infinite or NaN, gives 2800. A rate of zero or
    // below passes through, and convertirFcUsd tests for it.
    return ok && std::isfinite(t) ? t : 2800;
}

namespace {
bool ppmIssueRetenue = false;
// Departures allowed and not yet used; a held page takes one as it leaves.
int ppmDepartsPermis = 0;

// The held pages, woken when a departure is allowed or the hold is lifted; each looks again
// whether it may go (one departure serves one page, the others wait on).
Reveils& ppmDeparts()
{
    // Created at its first use, when the application object it is given must already exist.
    static Reveils r(QCoreApplication::instance());
    return r;
}
}

void PagePaiementMobile::retenirIssue(bool retenue)
{
    ppmIssueRetenue = retenue;
    // Permits left from an earlier hold are dropped, so a new one starts with none. The waiting
    // pages are woken after both values are written, since they test them on waking.
    ppmDepartsPermis = 0;
    ppmDeparts().reveiller();
}

void PagePaiementMobile::laisserPartir()
{
    // A permit given before a page waits is kept, and the next page to arrive passes at once.
    ++ppmDepartsPermis;
    ppmDeparts().reveiller();
}

QCoro::Task<> PagePaiementMobile::laisserEntendre()
{
    if (!ppmIssueRetenue) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(dureeAnnonceMs));
        co_return;
    }
    while (ppmIssueRetenue && ppmDepartsPermis == 0) co_await ppmDeparts().attendre();
    // When the hold was lifted the loop ends with no permit left, and taking one would bring the
    // count below zero. With two permits and three held pages, two leave and the third waits on.
    if (ppmDepartsPermis > 0) --ppmDepartsPermis;
}

QString PagePaiementMobile::deuxDecimales(double v) { return QString::number(v, 'f', 2); }

// Ten digits such as 0812345678 become 812345678; a number of fewer than nine signs is returned
// whole.
QString PagePaiementMobile::neufDerniers(const QString& numero) { return numero.size() >= 9 ? numero.right(9) : numero; }

// At 2800, 10 USD become 28000 FC and 7000 FC become 2.5 USD. A rate of zero or below returns the
// amount as it came, which also keeps the division away from zero.
double PagePaiementMobile::convertirFcUsd(double montant, const QString& de, const QString& vers, double taux)
{
    if (de == vers || taux <= 0) return montant;
    if (de == QLatin1String("USD") && vers == QLatin1String("FC")) return montant * taux;
    if (de == QLatin1String("FC") && vers == QLatin1String("USD")) return montant / taux;
    return montant;
}
}
