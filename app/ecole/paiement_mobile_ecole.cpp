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
#include "services/nombres.h"
#include "services/preferences_service.h"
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
QString deuxDecimalesMobile(double v) { return QString::number(v, 'f', 2); }
QString ouNA(const QString& v) { return v.isEmpty() ? QStringLiteral("N/A") : v; }
}

PaiementMobileEcoleScreen::PaiementMobileEcoleScreen(QVariantMap arguments, QWidget* parent)
    : QWidget(parent), _a(std::move(arguments))
{
    setObjectName(QStringLiteral("PaiementMobileEcoleScreen"));
    _apprenant = _a.value(QStringLiteral("apprenant")).toMap();
    _montantDu = nombres::lireNombreStrict(_a.value(QStringLiteral("montant")));
    _deviseFrais = arg("devise");
    _selectedDevise = _deviseFrais;
    Terms::setSecteur(prefs().texte(QStringLiteral("secteur")));
    connect(&_passerelle, &PasserelleMobileMoney::change, this, [this] {
        suivreAttente();
        rafraichir();
    });
    connect(&_passerelle, &PasserelleMobileMoney::paye, this, [this](const QString& m) { confirme(m); });
    construire();
    rafraichir();
    QTimer::singleShot(0, this, [this] { _calculerResteAPayer(); });
}

PaiementMobileEcoleScreen::~PaiementMobileEcoleScreen() { _passerelle.arreter(); }

QString PaiementMobileEcoleScreen::arg(const char* cle) const { return texteOuVide(_a.value(QString::fromLatin1(cle))); }

double PaiementMobileEcoleScreen::_getTaux() const
{
    bool ok = false;
    const double t = prefs().texte(QStringLiteral("taux")).trimmed().toDouble(&ok);
    return ok && std::isfinite(t) ? t : 2800;
}

QString PaiementMobileEcoleScreen::resteTexte() const { return _reste->text(); }

double PaiementMobileEcoleScreen::_getResteAPayerValue() const
{
    const QStringList mots = _reste->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return mots.size() >= 2 ? nombres::lireNombreStrict(mots.at(mots.size() - 2)) : 0;
}

void PaiementMobileEcoleScreen::_calculerResteAPayer()
{
    const double r = _getTaux();
    double du = _montantDu;
    if (_selectedDevise != _deviseFrais && r > 0) {
        if (_deviseFrais == QLatin1String("USD") && _selectedDevise == QLatin1String("FC")) du = _montantDu * r;
        else if (_deviseFrais == QLatin1String("FC") && _selectedDevise == QLatin1String("USD")) du = _montantDu / r;
    }
    const QString montant = deuxDecimalesMobile(du - nombres::lireNombreStrict(_montant->text()));
    _reste->setText(QStringLiteral("Reste à payer: ") + montant + QLatin1Char(' ') + _selectedDevise);
    const QString couleur = montant.startsWith(QLatin1Char('-'))  ? QStringLiteral("#C62828")
                            : montant == QLatin1String("0.00")    ? QStringLiteral("#2E7D32")
                                                                  : QStringLiteral("#EF6C00");
    _reste->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleur));
    _optionReste->setVisible(_getResteAPayerValue() > 0);
}

void PaiementMobileEcoleScreen::_convertirMontant(const QString& devise)
{
    if (devise.isEmpty() || devise == _selectedDevise) return;
    _selectedDevise = devise;
    const double v = nombres::lireNombreStrict(_montant->text());
    const double t = _getTaux();
    if (v > 0 && t > 0) {
        const QSignalBlocker b(_montant);
        _montant->setText(deuxDecimalesMobile(devise == QLatin1String("FC") ? v * t : v / t));
    }
    _calculerResteAPayer();
}

void PaiementMobileEcoleScreen::construire()
{
    const QString couleur = PasserelleMobileMoney::couleurReseau(arg("mode"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreEcran(QStringLiteral("Paiement ") + arg("mode"), this);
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

    const SaisieMobileMoney saisie = carteSaisieMobileMoney(couleur, arg("telephone"));
    _numero = saisie.numero;
    _montant = saisie.montant;
    _montant->setText(deuxDecimalesMobile(_montantDu));
    _devises = saisie.devises;
    _devises->addItems({QStringLiteral("FC"), QStringLiteral("USD")});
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
    saisie.disposition->addWidget(_optionReste);
    _reste = new QLabel;
    _reste->setObjectName(QStringLiteral("resteAPayer"));
    saisie.disposition->addWidget(_reste);
    l->addWidget(saisie.carte);
    connect(_montant, &QLineEdit::textChanged, this, [this] { _calculerResteAPayer(); });
    connect(_devises, &QComboBox::currentTextChanged, this, [this](const QString& d) { _convertirMontant(d); });

    auto* banniere = new QFrame;
    banniere->setObjectName(QStringLiteral("barreStatut"));
    auto* hb = new QHBoxLayout(banniere);
    _roue = new QProgressBar;
    _roue->setRange(0, 0);
    _roue->setTextVisible(false);
    _roue->setFixedSize(22, 22);
    _iconeStatut = new QLabel;
    _iconeStatut->setFixedSize(22, 22);
    _etat = new QLabel;
    _etat->setObjectName(QStringLiteral("messageStatut"));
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
    // A payment the gateway confirmed but that could not be written is offered again, never lost.
    _reessayer = bouton(QStringLiteral("Réessayer"), this, QStringLiteral("reessayerEnregistrement"));
    poserIcone(_reessayer, QStringLiteral("refresh"));
    _reessayer->setVisible(false);
    connect(_reessayer, &QPushButton::clicked, this, [this] { apresEnregistrement(_messageSucces); });
    l->addWidget(_reessayer);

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
        // Announced as it shows (the value), its row's label as its description.
        v->setAccessibleDescription(gauche);
        v->setWordWrap(true);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->setStyleSheet(style);
        v->setStyleSheet(style);
        h->addWidget(g);
        h->addWidget(v, 1);
        ld->addLayout(h);
    };
    const QString montant = deuxDecimalesMobile(_montantDu) + QLatin1Char(' ') + _deviseFrais;
    ligne(Terms::etudiant() + QLatin1Char(':'), arg("client"));
    ligne(QStringLiteral("Mode de paiement:"), arg("mode"));
    ligne(QStringLiteral("Frais:"), arg("code_frais"));
    ligne(Terms::anneeScolaire() + QLatin1Char(':'), arg("annee"));
    ligne(QStringLiteral("Montant initial:"), montant);
    auto* regle = new QFrame;
    regle->setFrameShape(QFrame::HLine);
    ld->addWidget(regle);
    ligne(QStringLiteral("Montant final:"), montant, QStringLiteral("font-size:16px;font-weight:bold;color:%1;").arg(couleur));
    if (!arg("description").isEmpty()) ligne(QStringLiteral("Détails:"), arg("description"));
    ligne(QStringLiteral("Date:"), arg("date"));
    ligne(Terms::classe() + QLatin1Char(':'), ouNA(texteOuVide(_apprenant.value(QStringLiteral("classe")))));
    ligne(QStringLiteral("Section:"), ouNA(texteOuVide(_apprenant.value(QStringLiteral("section")))));
    ligne(QStringLiteral("Code:"), ouNA(texteOuVide(_apprenant.value(QStringLiteral("code")))));
    l->addWidget(details);

    auto* annuler = bouton(QStringLiteral("ANNULER"), this, QStringLiteral("annulerPaiement"));
    annuler->setMinimumHeight(40);
    connect(annuler, &QPushButton::clicked, this, [this] {
        _passerelle.arreter();
        Navigateur* n = navigateurDe(this);
        if (!(n && n->courant() == this && n->pop())) deleteLater();
    });
    l->addWidget(annuler);
    l->addStretch(1);
}

void PaiementMobileEcoleScreen::rafraichir()
{
    const QString statut = _passerelle.statut();
    const bool occupe = _passerelle.occupe() || _enCours;
    const QString couleur = PasserelleMobileMoney::couleurStatut(statut, occupe);
    const bool roue = occupe && statut != QLatin1String("succes");
    _roue->setVisible(roue);
    const QString icone_ = roue ? QString() : PasserelleMobileMoney::iconeStatut(statut, occupe);
    _iconeStatut->setVisible(!icone_.isEmpty());
    if (!icone_.isEmpty()) poserIcone(_iconeStatut, icone_, 20, Qt::white);
    if (_reessayer->isHidden() || statut != QLatin1String("succes")) _etat->setText(_passerelle.message());
    _etat->parentWidget()->setStyleSheet(
        QStringLiteral("#barreStatut{background:%1;border-radius:6px;} #barreStatut QLabel{color:white;font-weight:bold;}").arg(couleur));
    const int secondes = _passerelle.secondesRestantes();
    _secondes->setText(secondes >= 1 ? QString::number(secondes) + QStringLiteral(" s") : QString());
    _confirmer->setEnabled(!occupe && !_enregistre);
    _confirmer->setText(occupe ? QStringLiteral("…") : QStringLiteral("CONFIRMER LE PAIEMENT"));
    _reverifier->setVisible(_passerelle.relanceProposee() && !occupe);
}

QCoro::Task<> PaiementMobileEcoleScreen::_confirmerPaiement()
{
    if (_passerelle.occupe() || _enregistre) co_return;
    // The whole text goes when it is shorter than nine signs; the gateway adds the country code.
    QString numero = _numero->text();
    if (numero.size() >= 9) numero = numero.right(9);
    DemandePaiementMobile d;
    d.mode = arg("mode");
    d.client = arg("client");
    d.numero = numero;
    d.montant = nombres::lireNombreStrict(_montant->text());
    d.devise = _selectedDevise;
    d.montantTotal = _montantDu;
    PreferencesService::instance().prefs().setStrings({{QStringLiteral("client"), arg("client")}});
    auto demande = _passerelle.demander(d);
    co_await std::move(demande);
}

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

QCoro::Task<bool> PaiementMobileEcoleScreen::_enregistrerVenteHybride()
{
    QPointer<PaiementMobileEcoleScreen> moi(this);
    co_await attente_mobile_ecole::enregistrerVenteFrais(ligneVente());
    if (!moi) co_return true;
    _enregistre = true;
    co_return true;
}

void PaiementMobileEcoleScreen::suivreAttente()
{
    // Kept on this device before the first status check: a payment confirmed after this page
    // is gone is recorded when the register next opens.
    const QString reference = _passerelle.transactionId();
    if (!reference.isEmpty() && reference != _referenceMemorisee && !_enregistre) {
        _referenceMemorisee = reference;
        attente_mobile_ecole::memoriser(reference, ligneVente());
    }
    if (_passerelle.statut() == QLatin1String("echec") && !_referenceMemorisee.isEmpty()) {
        attente_mobile_ecole::oublier(arg("iu"));
        _referenceMemorisee.clear();
    }
}

QCoro::Task<> PaiementMobileEcoleScreen::confirme(QString message)
{
    _messageSucces = message;
    co_await apresEnregistrement(message);
}

QCoro::Task<> PaiementMobileEcoleScreen::apresEnregistrement(QString message)
{
    if (_enregistre || _enCours) co_return;
    QPointer<PaiementMobileEcoleScreen> moi(this);
    _enCours = true;
    _reessayer->setVisible(false);
    rafraichir();
    QString erreur;
    try {
        auto t = _enregistrerVenteHybride();
        co_await std::move(t);
    } catch (const std::exception& e) {
        erreur = texteErreurEcole(e);
    }
    if (!moi) co_return;
    _enCours = false;
    if (!_enregistre) {
        qWarning().noquote() << QStringLiteral("⚠️ [mobile money] Paiement confirmé non enregistré, référence ") + _passerelle.transactionId();
        _reessayer->setVisible(true);
        rafraichir();
        _etat->setText(QStringLiteral("Erreur lors de l'enregistrement: ") + erreur);
        emit enregistrement(false);
        co_return;
    }
    rafraichir();
    PreferencesService::instance().prefs().setStrings(
        {{QStringLiteral("facture"), arg("facture")}, {QStringLiteral("client"), arg("client")}, {QStringLiteral("ann"), arg("annee")}});
    const QVariantMap row = ligneVente();
    notifierPaiementParentEcole(texteOuVide(_apprenant.value(QStringLiteral("code"))), arg("client"), row.value(QStringLiteral("devise")).toString(),
                                arg("facture"), arg("code_frais"), arg("libelle"), row.value(QStringLiteral("pv")).toDouble(), arg("idm"),
                                arg("idsuc"), arg("annee"), arg("telephone"), texteOuVide(_apprenant.value(QStringLiteral("tot_frais"))),
                                prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui"));
    _etat->setText(message.isEmpty() ? QStringLiteral("Paiement réussi") : message);
    emit enregistrement(true);
    auto son = jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
    co_await std::move(son);
    if (!moi) co_return;
    QTimer::singleShot(1000, this, [this] {
        if (auto* n = navigateurDe(this)) n->pushAndRemoveAll(new ImprimerScreen);
    });
}
}
