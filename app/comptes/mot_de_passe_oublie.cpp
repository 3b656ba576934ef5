#include "comptes/mot_de_passe_oublie.h"
#include "services/lecture_bornee.h"
#include "components/icone.h"
#include "components/barre_message.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "services/api_http.h"
#include "services/texte_valeur.h"
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qcoro/qcoronetworkreply.h>
#include <stdexcept>

namespace zolt {

namespace {
// The error texts are shown after "Erreur : ", like the platform's own exceptions.
std::runtime_error exception(const QString& message) { return std::runtime_error(("Exception: " + message).toStdString()); }

QWidget* _info(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("background:rgba(0,32,96,15);border-radius:10px;padding:12px;"));
    return l;
}

QWidget* _tabScroll(QWidget* contenu)
{
    auto* d = new QScrollArea;
    d->setWidgetResizable(true);
    d->setFrameShape(QFrame::NoFrame);
    d->setWidget(contenu);
    return d;
}

QString messageOu(const QJsonObject& o, const QString& repli)
{
    const QJsonValue m = o.value(QStringLiteral("message"));
    return m.isUndefined() || m.isNull() ? repli : texteValeur(m);
}
}

MotDePasseOublieScreen::MotDePasseOublieScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MotDePasseOublieScreen"));
    auto* racine = new QVBoxLayout(this);
    auto* colonne = new QWidget(this);
    colonne->setObjectName(QStringLiteral("colonne"));
    auto* l = new QVBoxLayout(colonne);
    l->addWidget(new Logo(72, colonne), 0, Qt::AlignHCenter);
    auto* titre = new QLabel(QStringLiteral("Mot de passe oublié"), colonne);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setAlignment(Qt::AlignCenter);
    titre->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
    l->addWidget(titre);
    auto* sous = new QLabel(QStringLiteral("Choisissez le moyen qui vous convient parmi les trois options ci-dessous (Email, SMS ou Demande)."),
                            colonne);
    sous->setWordWrap(true);
    sous->setAlignment(Qt::AlignCenter);
    sous->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    l->addWidget(sous);
    _onglets = new QTabWidget(colonne);
    _onglets->setObjectName(QStringLiteral("onglets"));
    _onglets->setAccessibleName(QStringLiteral("Moyens de récupération"));
    _onglets->addTab(_emailTabContent(), icone(QStringLiteral("email")), QStringLiteral("Email"));
    _onglets->addTab(_smsTabContent(), icone(QStringLiteral("sms")), QStringLiteral("SMS"));
    _onglets->addTab(_requestTabContent(), icone(QStringLiteral("headset_mic")), QStringLiteral("Demande"));
    l->addWidget(_onglets, 1);
    l->addWidget(_footer());
    racine->addWidget(colonne, 1);
}

QLineEdit* MotDePasseOublieScreen::_field(QWidget* parent, const QString& libelle, const QString& nom, const QString& icone,
                                          Qt::InputMethodHints clavier)
{
    auto* e = new QLabel(libelle, parent);
    auto* c = new QLineEdit(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    c->setPlaceholderText(libelle);
    c->setInputMethodHints(clavier);
    e->setBuddy(c);
    parent->layout()->addWidget(ligneIcone(icone, 16, e));
    parent->layout()->addWidget(c);
    return c;
}

QPushButton* MotDePasseOublieScreen::_primary(QWidget* parent, const QString& libelle, const QString& nom, Onglet& o)
{
    auto* b = new QPushButton(libelle, parent);
    b->setObjectName(nom);
    b->setAccessibleName(libelle);
    b->setFixedHeight(50);
    b->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;border-radius:8px;font-weight:bold;}"
                                    "QPushButton:disabled{background:#5a6d96;}"));
    o.bouton = b;
    o.libelle = libelle;
    parent->layout()->addWidget(b);
    return b;
}

void MotDePasseOublieScreen::setOccupe(Onglet& o, bool occupe)
{
    o.occupe = occupe;
    o.bouton->setEnabled(!occupe);
    o.bouton->setText(occupe ? QStringLiteral("Veuillez patienter…") : o.libelle);
    poserIcone(o.bouton, occupe ? QStringLiteral("hourglass_empty") : QString(), QColor(Qt::white));
}

QWidget* MotDePasseOublieScreen::_emailTabContent()
{
    auto* c = new QWidget;
    auto* l = new QVBoxLayout(c);
    l->addWidget(_info(QStringLiteral("Saisissez l'adresse email de votre compte. Si elle y est liée, votre mot de passe vous sera envoyé "
                                      "par email de façon instantanée (pensez à vérifier vos spams)."),
                       c));
    _email = _field(c, QStringLiteral("Adresse email"), QStringLiteral("adresseEmail"), QStringLiteral("email"), Qt::ImhEmailCharactersOnly);
    auto* b = _primary(c, QStringLiteral("Recevoir par email"), QStringLiteral("recevoirParEmail"), _ongletEmail);
    connect(b, &QPushButton::clicked, this, [this] { _recoverEmail(); });
    l->addStretch();
    return _tabScroll(c);
}

QWidget* MotDePasseOublieScreen::_smsTabContent()
{
    auto* c = new QWidget;
    auto* l = new QVBoxLayout(c);
    l->addWidget(_info(QStringLiteral("Recevez vos identifiants par SMS de façon instantanée sur le numéro lié à votre compte."), c));
    _telSms = _field(c, QStringLiteral("Votre numéro de téléphone"), QStringLiteral("telephoneSms"), QStringLiteral("phone"),
                     Qt::ImhDialableCharactersOnly);
    auto* b = _primary(c, QStringLiteral("Recevoir par SMS"), QStringLiteral("recevoirParSms"), _ongletSms);
    connect(b, &QPushButton::clicked, this, [this] { _recoverSms(); });
    l->addStretch();
    return _tabScroll(c);
}

QWidget* MotDePasseOublieScreen::_requestTabContent()
{
    auto* c = new QWidget;
    auto* l = new QVBoxLayout(c);
    l->addWidget(_info(QStringLiteral("Vous ne parvenez pas à récupérer votre mot de passe ? Envoyez-nous une demande : notre équipe vous "
                                      "recontactera dans un délai maximum de 24 heures."),
                       c));
    _nomAide = _field(c, QStringLiteral("Votre nom complet"), QStringLiteral("nomComplet"), QStringLiteral("person"), Qt::ImhNone);
    _entrepriseAide = _field(c, QStringLiteral("Nom de votre entreprise"), QStringLiteral("nomEntreprise"), QStringLiteral("business"), Qt::ImhNone);
    _telAide = _field(c, QStringLiteral("Votre numéro de téléphone"), QStringLiteral("telephoneDemande"), QStringLiteral("phone"),
                      Qt::ImhDialableCharactersOnly);
    auto* b = _primary(c, QStringLiteral("Envoyer la demande"), QStringLiteral("envoyerDemande"), _ongletAide);
    connect(b, &QPushButton::clicked, this, [this] { _requestHelp(); });
    l->addStretch();
    return _tabScroll(c);
}

QWidget* MotDePasseOublieScreen::_footer()
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    auto* retour = new QPushButton(QStringLiteral("Retour à la connexion"), w);
    poserIcone(retour, QStringLiteral("arrow_back"));
    retour->setObjectName(QStringLiteral("retourConnexion"));
    retour->setAccessibleName(QStringLiteral("Retour à la connexion"));
    retour->setFlat(true);
    connect(retour, &QPushButton::clicked, this, [this] {
        if (auto* n = navigateurDe(this)) n->pop();
    });
    l->addWidget(retour, 0, Qt::AlignHCenter);
    auto* notice = new QLabel(QStringLiteral("© Norvanta — ZOLT. Tous droits réservés."), w);
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    l->addWidget(notice);
    return w;
}

void MotDePasseOublieScreen::resizeEvent(QResizeEvent* e)
{
    // A centred column 520 wide on a window of 720 or more; the whole width on a narrower one.
    const int marge = width() >= 720 ? (width() - 520) / 2 : 9;
    layout()->setContentsMargins(marge, 9, marge, 9);
    QWidget::resizeEvent(e);
}

QCoro::Task<QJsonObject> MotDePasseOublieScreen::_post(QList<QPair<QString, QString>> champs)
{
    // A plain post, without the shared client's retry: a help request must not be sent twice.
    QNetworkRequest req(ApiHttp::adresse(QString::fromLatin1(script)));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    req.setTransferTimeout(25000);
    QNetworkReply* reponse = ApiHttp::instance().reseau().post(req, ApiHttp::encoderFormulaire(champs));
    auto* lecture = new LectureBornee(reponse);
    co_await qCoro(reponse).waitForFinished();
    reponse->deleteLater();
    if (lecture->depassee()) throw exception(LectureBornee::message(lecture->tailleMax()));
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (statut == 0) throw std::runtime_error(reponse->errorString().toStdString());
    if (statut != 200) throw exception(QStringLiteral("Serveur indisponible (HTTP %1).").arg(statut));
    const QByteArray corps = lecture->prendre();
    const QByteArray debut = corps.trimmed();
    if (!debut.startsWith('{') && !debut.startsWith('[')) throw exception(QStringLiteral("Réponse invalide du serveur. Réessayez plus tard."));
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(debut, &e);
    if (e.error != QJsonParseError::NoError) throw std::runtime_error(("FormatException: " + e.errorString()).toStdString());
    if (!doc.isObject()) throw std::runtime_error("TypeError: la réponse n'est pas un objet JSON");
    co_return doc.object();
}

QCoro::Task<> MotDePasseOublieScreen::_recoverEmail()
{
    const QString email = _email->text().trimmed();
    if (email.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez saisir votre email."), BarreMessage::orange());
        co_return;
    }
    QPointer<MotDePasseOublieScreen> garde(this);
    const QList<QPair<QString, QString>> champs = {{QStringLiteral("action"), QStringLiteral("recover_email")},
                                                   {QStringLiteral("email"), email}};
    const auto o = co_await envoyer(_ongletEmail, champs);
    if (!garde || !o) co_return;
    const bool ok = o->value(QStringLiteral("status")).toString() == QLatin1String("success");
    BarreMessage::afficher(this, messageOu(*o, QStringLiteral("Demande envoyée.")), ok ? BarreMessage::vert() : BarreMessage::orange());
}

QCoro::Task<> MotDePasseOublieScreen::_recoverSms()
{
    const QString tel = _telSms->text().trimmed();
    if (tel.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez saisir votre numéro."), BarreMessage::orange());
        co_return;
    }
    QPointer<MotDePasseOublieScreen> garde(this);
    const QList<QPair<QString, QString>> champs = {{QStringLiteral("action"), QStringLiteral("recover_sms")},
                                                   {QStringLiteral("telephone"), tel}};
    const auto o = co_await envoyer(_ongletSms, champs);
    if (!garde || !o) co_return;
    if (texteValeur(o->value(QStringLiteral("status"))) == QLatin1String("success")) {
        QString t = messageOu(*o, QStringLiteral("SMS envoyé."));
        if (o->contains(QStringLiteral("solde")))
            t += QStringLiteral(" Il reste ") + texteValeur(o->value(QStringLiteral("solde"))) + QStringLiteral(" SMS.");
        BarreMessage::afficher(this, t, BarreMessage::vert());
    } else {
        BarreMessage::afficher(this, messageOu(*o, QStringLiteral("Numéro non reconnu.")), BarreMessage::orange());
    }
}

QCoro::Task<> MotDePasseOublieScreen::_requestHelp()
{
    const QString nom = _nomAide->text().trimmed();
    const QString tel = _telAide->text().trimmed();
    if (nom.isEmpty() || tel.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Nom et téléphone sont obligatoires."), BarreMessage::orange());
        co_return;
    }
    QPointer<MotDePasseOublieScreen> garde(this);
    const QList<QPair<QString, QString>> champs = {{QStringLiteral("action"), QStringLiteral("request_help")},
                                                   {QStringLiteral("nom"), nom},
                                                   {QStringLiteral("entreprise"), _entrepriseAide->text().trimmed()},
                                                   {QStringLiteral("telephone"), tel}};
    const auto o = co_await envoyer(_ongletAide, champs);
    if (!garde || !o) co_return;
    const bool ok = o->value(QStringLiteral("status")).toString() == QLatin1String("success");
    BarreMessage::afficher(this, messageOu(*o, QStringLiteral("Demande envoyée.")), ok ? BarreMessage::vert() : BarreMessage::orange());
    if (ok) {
        _nomAide->clear();
        _entrepriseAide->clear();
        _telAide->clear();
    }
}

QCoro::Task<std::optional<QJsonObject>> MotDePasseOublieScreen::envoyer(Onglet& onglet, QList<QPair<QString, QString>> champs)
{
    QPointer<MotDePasseOublieScreen> garde(this);
    setOccupe(onglet, true);
    std::optional<QJsonObject> reponse;
    try {
        reponse = co_await _post(champs);
    } catch (const std::exception& e) {
        if (garde) BarreMessage::afficher(this, QStringLiteral("Erreur : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    if (garde) setOccupe(onglet, false);
    co_return reponse;
}
}
