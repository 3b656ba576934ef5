#include "ventes/paiement_mobile_screen.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/son.h"
#include "factures/imprimer_screen.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
int pmVerificationMs = 5000;
int pmSecondeMs = 1000;
}

void PaiementMobileScreen::setCadences(int verificationMs, int secondeMs)
{
    pmVerificationMs = verificationMs;
    pmSecondeMs = secondeMs;
}

QString PaiementMobileScreen::couleurReseau(const QString& mode)
{
    if (mode == QLatin1String("MPESA")) return QStringLiteral("#00A65A");
    if (mode == QLatin1String("Orange Money")) return QStringLiteral("#FF6600");
    if (mode == QLatin1String("Airtel Money")) return QStringLiteral("#E50F19");
    if (mode == QLatin1String("AfriMoney")) return QStringLiteral("#9F0588");
    return QStringLiteral("#2196F3");
}

QString PaiementMobileScreen::numeroEnvoye(const QString& saisi)
{
    return QStringLiteral("243") + (saisi.size() >= 9 ? saisi.right(9) : saisi);
}

PaiementMobileScreen::PaiementMobileScreen(ParametresPaiementMobile p, QWidget* parent) : QWidget(parent), _p(std::move(p))
{
    setObjectName(QStringLiteral("PaiementMobileScreen"));
    _tauxTexte = prefs().texte(QStringLiteral("taux"));
    QString source = _p.devise;
    if (source.isEmpty()) source = prefs().texte(QStringLiteral("devise"));
    if (source.isEmpty()) source = QStringLiteral("FC");
    _deviseSource = _devise = source;
    connect(&_verification, &QTimer::timeout, this, [this] { verifier(); });
    connect(&_compteARebours, &QTimer::timeout, this, [this] {
        if (_secondesRestantes < 1) {
            arreterMinuteries();
            _statut = QStringLiteral("delai");
            _message = QStringLiteral("Délai dépassé. Le paiement a peut-être abouti — vérifiez à nouveau.");
            _occupe = false;
            _delaiDepasse = true;
        } else {
            --_secondesRestantes;
        }
        rafraichir();
    });
    construire();
    _montant->setText(QString::number(_p.montant - nombres::lireNombreStrict(_p.remise), 'f', 2));
    _calculerResteAPayer();
    rafraichir();
}

PaiementMobileScreen::~PaiementMobileScreen() { arreterMinuteries(); }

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

    auto* carte = new QFrame;
    carte->setObjectName(QStringLiteral("carteSaisie"));
    carte->setFrameShape(QFrame::StyledPanel);
    auto* lc = new QVBoxLayout(carte);
    auto* labNum = new QLabel(QStringLiteral("Numéro Mobile money"));
    auto* hn = new QHBoxLayout;
    hn->addWidget(etiquetteIcone(QStringLiteral("phone"), 22, QColor(couleur)));
    _numero = new QLineEdit(_p.telephone);
    _numero->setObjectName(QStringLiteral("numeroMobile"));
    _numero->setAccessibleName(QStringLiteral("Numéro Mobile money"));
    _numero->setPlaceholderText(QStringLiteral("Entrez le numéro mobile money du Client"));
    _numero->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    labNum->setBuddy(_numero);
    hn->addWidget(_numero, 1);
    lc->addWidget(labNum);
    lc->addLayout(hn);
    auto* labMontant = new QLabel(QStringLiteral("Montant à payer"));
    auto* hm = new QHBoxLayout;
    _montant = new QLineEdit;
    _montant->setObjectName(QStringLiteral("montantMobile"));
    _montant->setAccessibleName(QStringLiteral("Montant à payer"));
    _montant->setPlaceholderText(QStringLiteral("Entrez le montant"));
    _montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    labMontant->setBuddy(_montant);
    _choixDevise = new QComboBox;
    _choixDevise->setObjectName(QStringLiteral("deviseMobile"));
    _choixDevise->setAccessibleName(QStringLiteral("Devise"));
    _choixDevise->addItems({QStringLiteral("FC"), QStringLiteral("USD")});
    _choixDevise->setCurrentIndex(_choixDevise->findText(_devise));
    hm->addWidget(_montant, 1);
    hm->addWidget(_choixDevise);
    lc->addWidget(labMontant);
    lc->addLayout(hm);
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
        arreterMinuteries();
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
    QString couleur = QStringLiteral("#546E7A");
    if (_statut == QLatin1String("succes")) couleur = QStringLiteral("#2E7D32");
    else if (_statut == QLatin1String("echec")) couleur = QStringLiteral("#C62828");
    else if (_statut == QLatin1String("envoi")) couleur = _occupe ? QStringLiteral("#1565C0") : QStringLiteral("#C62828");
    else if (_statut == QLatin1String("pin") || _statut == QLatin1String("reseau")) couleur = _occupe ? QStringLiteral("#EF6C00") : QStringLiteral("#C62828");
    QString icone_;
    if (_occupe) icone_ = QStringLiteral("hourglass_top");
    else if (_statut == QLatin1String("succes")) icone_ = QStringLiteral("check_circle");
    else if (_statut == QLatin1String("delai")) icone_ = QStringLiteral("timer_off");
    else if (_statut != QLatin1String("idle")) icone_ = QStringLiteral("cancel");
    _etat->setText((icone_.isEmpty() ? QString() : htmlIcone(icone_, 18) + QStringLiteral("&nbsp;")) + _message.toHtmlEscaped());
    _etat->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(couleur));
    _secondes->setText(_secondesRestantes >= 1 ? QString::number(_secondesRestantes) + QStringLiteral(" s") : QString());
    _secondes->setStyleSheet(QStringLiteral("color:%1;").arg(couleur));
    _confirmer->setEnabled(!_occupe);
    _confirmer->setText(_occupe ? QStringLiteral("…") : QStringLiteral("CONFIRMER LE PAIEMENT"));
    _reverifier->setVisible(_delaiDepasse && !_occupe);
}

void PaiementMobileScreen::arreterMinuteries()
{
    _verification.stop();
    _compteARebours.stop();
}

QCoro::Task<> PaiementMobileScreen::_confirmerPaiement()
{
    if (_occupe) co_return;
    QPointer<PaiementMobileScreen> moi(this);
    _arrete = false;
    _delaiDepasse = false;
    if (_numero->text().isEmpty()) {
        _message = QStringLiteral("Veuillez remplir tous les champs obligatoires");
        rafraichir();
        co_return;
    }
    _occupe = true;
    _statut = QStringLiteral("envoi");
    _message = QStringLiteral("Envoi de la demande de paiement…");
    rafraichir();
    const QDateTime t = Horloge::maintenant();
    const QString reference = QStringLiteral("FS") + t.toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString telephone = numeroEnvoye(_numero->text());
    const double montant = nombres::lireNombreStrict(_montant->text());
    QJsonObject req;
    req.insert(QStringLiteral("Amount"), montant);
    req.insert(QStringLiteral("Telephone"), telephone);
    req.insert(QStringLiteral("PayType"), QStringLiteral("1"));
    req.insert(QStringLiteral("CurrencyCode"), _devise == QLatin1String("FC") ? QStringLiteral("CDF") : _devise);
    req.insert(QStringLiteral("email"), prefs().texte(QStringLiteral("email")));
    req.insert(QStringLiteral("nom"), _p.client);
    req.insert(QStringLiteral("adresse"), QString());
    req.insert(QStringLiteral("modePaiement"), _p.mode);
    req.insert(QStringLiteral("produit"), reference);
    req.insert(QStringLiteral("montantTotal"), _p.montant);
    req.insert(QStringLiteral("montantPaye"), montant);
    req.insert(QStringLiteral("idm"), prefs().texte(QStringLiteral("idm")));
    req.insert(QStringLiteral("idsuc"), prefs().texte(QStringLiteral("idsuc")));
    req.insert(QStringLiteral("nomClient"), _p.client);
    req.insert(QStringLiteral("user"), prefs().texte(QStringLiteral("nom")));
    req.insert(QStringLiteral("soldeLivraison"), 0);
    qInfo().noquote() << QStringLiteral("Données envoyées: ") + QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact));
    const ReponseApi r = co_await ApiHttp::instance().postJson(QStringLiteral("/qirma/mob/process_payment_tarvixpos.php"), req, std::chrono::seconds(20));
    if (!moi) co_return;
    qInfo().noquote() << QStringLiteral("Réponse du serveur: ") + QString::fromUtf8(r.corps.left(500));
    if (!r.ok || r.delaiDepasse) {
        _message = QStringLiteral("Erreur! Veuillez vérifier votre connexion internet, puis réessayez.");
        _occupe = false;
    } else {
        const QJsonDocument d = QJsonDocument::fromJson(r.corps.trimmed());
        if (!d.isObject()) {
            _message = QStringLiteral("Format de réponse invalide");
            _occupe = false;
        } else if (d.object().value(QStringLiteral("ResponseStatus")).toVariant().toString() != QLatin1String("Success")) {
            const QJsonValue err = d.object().value(QStringLiteral("ResponseError"));
            _message = err.isUndefined() || err.isNull() ? QStringLiteral("Échec du paiement") : err.toVariant().toString();
            _occupe = false;
        } else {
            _statut = QStringLiteral("pin");
            _message = QStringLiteral("En attente du PIN — le client doit valider sur son téléphone.");
            _transactionId = d.object().value(QStringLiteral("TransactionID")).toVariant().toString();
            if (_transactionId.isEmpty()) {
                _statut = QStringLiteral("envoi");
                _message = QStringLiteral("TransactionID non reçu");
                _occupe = false;
            } else {
                _montantEnvoye = montant;
                _deviseEnvoyee = _devise;
                _startTransactionCheck(telephone, reference);
            }
        }
    }
    rafraichir();
}

void PaiementMobileScreen::_startTransactionCheck(const QString& telephone, const QString& reference)
{
    _reference = reference;
    _telephoneEnvoye = telephone;
    _arrete = false;
    prefs().setStrings({{QStringLiteral("facture"), reference}, {QStringLiteral("client"), _p.client}});
    if (_transactionId.isEmpty()) return;
    _startCountdown();
    _verification.start(pmVerificationMs);
}

void PaiementMobileScreen::_startCountdown()
{
    _secondesRestantes = 60;
    _compteARebours.start(pmSecondeMs);
}

void PaiementMobileScreen::_resumeCheck()
{
    if (_transactionId.isEmpty() || _occupe) return;
    _occupe = true;
    _delaiDepasse = false;
    _arrete = false;
    _statut = QStringLiteral("reseau");
    _message = QStringLiteral("Nouvelle vérification en cours…");
    _startTransactionCheck(_telephoneEnvoye, _reference);
    rafraichir();
}

QCoro::Task<> PaiementMobileScreen::verifier()
{
    QPointer<PaiementMobileScreen> moi(this);
    if (_arrete) {
        _verification.stop();
        co_return;
    }
    if (_verificationEnCours) co_return;
    _verificationEnCours = true;
    const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/qirma/mob/transactionid_tarvixpos.php"),
                                                                  champsDe(QStringLiteral("transactionId"), _transactionId), std::chrono::seconds(20));
    if (!moi) co_return;
    const QJsonDocument d = QJsonDocument::fromJson(r.corps.trimmed());
    if (!r.ok || r.delaiDepasse || !d.isObject()) {
        qWarning().noquote() << QStringLiteral("Erreur vérification: ") + (r.erreur.isEmpty() ? QStringLiteral("réponse illisible") : r.erreur);
        _verificationEnCours = false;
        co_return;
    }
    qInfo().noquote() << QStringLiteral("Vérification transaction: ") + QString::fromUtf8(r.corps.left(300));
    const QJsonObject o = d.object();
    const QJsonValue code = o.value(QStringLiteral("code"));
    const QString message = o.value(QStringLiteral("message")).toString();
    if (code.isString() && code.toString() == QLatin1String("0")) {
        arreterMinuteries();
        _arrete = true;
        _statut = QStringLiteral("succes");
        rafraichir();
        co_await terminer();
        if (moi) moi->_verificationEnCours = false;
        co_return;
    }
    if (code.isString() && code.toString() == QLatin1String("1")) {
        arreterMinuteries();
        _arrete = true;
        _statut = QStringLiteral("echec");
        _message = message.isEmpty() ? QStringLiteral("Paiement échoué") : message;
        _occupe = false;
        _delaiDepasse = false;
    } else {
        _statut = QStringLiteral("reseau");
        _message = message.isEmpty() ? QStringLiteral("Validation par le réseau en cours…") : message;
    }
    _verificationEnCours = false;
    rafraichir();
}

QCoro::Task<> PaiementMobileScreen::terminer()
{
    QPointer<PaiementMobileScreen> moi(this);
    emit paiementConfirme();
    if (_p.sortieParking) co_return;
    jouerSon(QPointer<QWidget>(this), QStringLiteral("audio/livechat.mp3"));
    if (_p.finalisation || _p.finalisationConfirmee) {
        try {
            if (_p.finalisationConfirmee)
                co_await _p.finalisationConfirmee(_montantEnvoye, _deviseEnvoyee);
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
