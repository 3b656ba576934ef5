#include "comptes/email_verification_service.h"
#include "components/icone.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "services/reglages_installation.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <qcoro/qcorosignal.h>

namespace zolt {

QString EmailVerificationService::texteAvertissement()
{
    return QStringLiteral("Confirmez votre adresse email pour sécuriser votre compte et pouvoir récupérer votre mot de passe en cas "
                          "d'oubli. Besoin d'aide ? ") +
           ReglagesInstallation::telephoneSupport() + QStringLiteral(" · ") + ReglagesInstallation::emailContact();
}

QCoro::Task<> EmailVerificationService::check(QWidget* ecran)
{
    QPointer<QWidget> garde(ecran);
    // Held, not referred to: the store outlives a reset of the services while this waits.
    const std::shared_ptr<PreferencesStore> magasin = PreferencesService::instance().partage();
    PreferencesStore& p = *magasin;
    if (p.getBool(QStringLiteral("email_verifie")).value_or(false)) {
        PushService::setEmailWarning(false);
        co_return;
    }
    const QString email = p.texte(QStringLiteral("email"));
    const QString idm = p.texte(QStringLiteral("idm"));
    if (email.isEmpty() && idm.isEmpty()) co_return;
    const qint64 n = Horloge::msDepuisEpoque();
    bool verifie = p.getBool(QStringLiteral("email_verifie")).value_or(false);
    if (n - p.getInt(QStringLiteral("email_status_ms")).value_or(0) > intervalleStatutMs) {
        p.setInt(QStringLiteral("email_status_ms"), n);
        const ChampsFormulaire champs = {{QStringLiteral("action"), QStringLiteral("status")},
                                         {QStringLiteral("username"), email},
                                         {QStringLiteral("idm"), idm}};
        const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs, std::chrono::seconds(15));
        // An answer arriving after a sign-out (or another account's sign-in) is not this
        // account's any more: writing its address back would look like a signed-in user.
        if (p.texte(QStringLiteral("email")) != email || p.texte(QStringLiteral("idm")) != idm) co_return;
        if (r.succes()) {
            verifie = texteValeur(r.json.value(QStringLiteral("verifie"))) == QLatin1String("1");
            p.setBool(QStringLiteral("email_verifie"), verifie);
            const QJsonValue e = r.json.value(QStringLiteral("email"));
            const QString adresse = e.isNull() || e.isUndefined() ? QString() : texteValeur(e);
            if (!adresse.isEmpty()) p.setString(QStringLiteral("email"), adresse);
        }
    }
    if (verifie) {
        PushService::setEmailWarning(false);
        co_return;
    }
    PushService::setEmailWarning(true, texteAvertissement());
    if (!ecranToujoursAffiche(garde)) co_return;
    if (n - p.getInt(QStringLiteral("email_modal_ms")).value_or(0) > intervalleDialogueMs) {
        p.setInt(QStringLiteral("email_modal_ms"), n);
        if (ecranToujoursAffiche(garde)) showVerifyDialog(garde, p.texte(QStringLiteral("email")));   // not awaited
    }
}

namespace {
// One open dialog and its state.
class DialogueVerification : public QDialog {
public:
    DialogueVerification(QWidget* parent, const QString& username) : QDialog(parent)
    {
        setObjectName(QStringLiteral("DialogueVerificationEmail"));
        setWindowTitle(QStringLiteral("Confirmer votre adresse email"));
        setAccessibleName(windowTitle());
        auto* l = new QVBoxLayout(this);
        auto* titre = new QLabel(windowTitle(), this);
        titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
        l->addWidget(titre);
        auto* intro = new QLabel(QStringLiteral("Confirmez votre adresse email : elle sécurise votre compte et permet de récupérer votre "
                                                "mot de passe en cas d'oubli."),
                                 this);
        intro->setWordWrap(true);
        l->addWidget(intro);
        adresse = new QLineEdit(username, this);
        adresse->setObjectName(QStringLiteral("adresseEmail"));
        adresse->setAccessibleName(QStringLiteral("Votre adresse email"));
        adresse->setPlaceholderText(QStringLiteral("Votre adresse email"));
        l->addWidget(etiquette(QStringLiteral("Votre adresse email"), adresse));
        l->addWidget(adresse);
        etiquetteCode = etiquette(QStringLiteral("Code reçu par email"), nullptr);
        code = new QLineEdit(this);
        code->setObjectName(QStringLiteral("codeEmail"));
        code->setAccessibleName(QStringLiteral("Code reçu par email"));
        code->setPlaceholderText(QStringLiteral("Code reçu par email"));
        code->setInputMethodHints(Qt::ImhDigitsOnly);
        etiquetteCode->setBuddy(code);
        l->addWidget(etiquetteCode);
        l->addWidget(code);
        message = new QLabel(this);
        message->setObjectName(QStringLiteral("message"));
        message->setWordWrap(true);
        l->addWidget(message);
        attente = new QWidget(this);
        auto* la = new QHBoxLayout(attente);
        auto* barre = new QProgressBar(attente);
        barre->setRange(0, 0);
        barre->setFixedWidth(40);
        barre->setAccessibleName(QStringLiteral("Veuillez patienter…"));
        la->addWidget(barre);
        la->addWidget(new QLabel(QStringLiteral("Veuillez patienter…"), attente));
        l->addWidget(attente);
        auto* lb = new QHBoxLayout;
        plusTard = bouton(QStringLiteral("Plus tard"), QStringLiteral("plusTard"));
        envoyer = bouton(QStringLiteral("Envoyer le code"), QStringLiteral("envoyerCode"));
        renvoyer = bouton(QStringLiteral("Renvoyer"), QStringLiteral("renvoyer"));
        confirmer = bouton(QStringLiteral("Confirmer"), QStringLiteral("confirmer"));
        poserIcone(confirmer, QStringLiteral("check"), QColor(Qt::white));
        confirmer->setAccessibleName(QStringLiteral("Confirmer"));
        confirmer->setStyleSheet(QStringLiteral("QPushButton{background:#2e7d32;color:white;}"));
        lb->addWidget(plusTard);
        lb->addStretch();
        lb->addWidget(envoyer);
        lb->addWidget(renvoyer);
        lb->addWidget(confirmer);
        l->addLayout(lb);
        connect(plusTard, &QPushButton::clicked, this, &QDialog::reject);
        actualiser();
    }

    QLabel* etiquette(const QString& t, QWidget* buddy)
    {
        auto* e = new QLabel(t, this);
        if (buddy) e->setBuddy(buddy);
        return e;
    }

    QPushButton* bouton(const QString& t, const QString& nom)
    {
        auto* b = new QPushButton(t, this);
        b->setObjectName(nom);
        b->setAccessibleName(t);
        b->setAutoDefault(false);
        return b;
    }

    void afficherMessage(const QString& t, const QColor& c)
    {
        message->setText(t);
        message->setStyleSheet(QStringLiteral("color:%1;").arg(c.name()));
        actualiser();
    }

    void actualiser()
    {
        adresse->setEnabled(!occupe && !codeEnvoye);
        etiquetteCode->setVisible(codeEnvoye);
        code->setVisible(codeEnvoye);
        code->setEnabled(!occupe);
        message->setVisible(!message->text().isEmpty());
        attente->setVisible(occupe);
        envoyer->setVisible(!codeEnvoye);
        renvoyer->setVisible(codeEnvoye);
        confirmer->setVisible(codeEnvoye);
        for (auto* b : {plusTard, envoyer, renvoyer, confirmer}) b->setEnabled(!occupe);
    }

    QLineEdit* adresse;
    QLineEdit* code;
    QLabel* etiquetteCode;
    QLabel* message;
    QWidget* attente;
    QPushButton *plusTard, *envoyer, *renvoyer, *confirmer;
    bool occupe = false;
    bool codeEnvoye = false;
};

// Posts the action for the signed-in account with the dialog busy; nothing when the dialog
// closed meanwhile (the result is dropped).
QCoro::Task<std::optional<ReponseApi>> poster(QPointer<DialogueVerification> d, QString action, QString cle, QString valeur)
{
    d->occupe = true;
    d->actualiser();
    auto& p = prefs();
    const ChampsFormulaire champs = {{QStringLiteral("action"), action},
                                     {QStringLiteral("username"), p.texte(QStringLiteral("email"))},
                                     {QStringLiteral("idm"), p.texte(QStringLiteral("idm"))},
                                     {cle, valeur}};
    const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(EmailVerificationService::script), champs, std::chrono::seconds(25));
    if (!d || !d->isVisible()) co_return std::nullopt;
    d->occupe = false;
    co_return r;
}

QCoro::Task<> envoyerCode(QPointer<DialogueVerification> d, QPointer<QWidget> ecran)
{
    const QString adresse = d->adresse->text().trimmed();
    if (adresse.isEmpty() || !adresse.contains('@') || !adresse.contains('.')) {
        d->afficherMessage(QStringLiteral("Saisissez une adresse email valide."), BarreMessage::rouge());
        co_return;
    }
    const auto reponse = co_await poster(d, QStringLiteral("envoyer_otp"), QStringLiteral("email"), adresse);
    if (!reponse) co_return;
    const ReponseApi& r = *reponse;
    if (!r.jsonValide) {
        d->afficherMessage(QStringLiteral("Connexion impossible. Réessayez."), BarreMessage::rouge());
        BarreMessage::afficher(ecran ? ecran.data() : d.data(), QStringLiteral("Erreur réseau"), BarreMessage::rouge(), 4000);
        co_return;
    }
    const QJsonValue m = r.json.value(QStringLiteral("message"));
    if (r.succes()) {
        d->codeEnvoye = true;
        d->afficherMessage(m.isUndefined() || m.isNull() ? QStringLiteral("Code envoyé.") : texteValeur(m), BarreMessage::vert());
        d->code->setFocus();
    } else {
        d->afficherMessage(m.isUndefined() || m.isNull() ? QStringLiteral("Échec de l'envoi.") : texteValeur(m), BarreMessage::rouge());
    }
}

QCoro::Task<> confirmerCode(QPointer<DialogueVerification> d, QPointer<QWidget> ecran)
{
    const QString code = d->code->text().trimmed();
    if (code.isEmpty()) {
        d->afficherMessage(QStringLiteral("Saisissez le code reçu par email."), BarreMessage::rouge());
        co_return;
    }
    const auto reponse = co_await poster(d, QStringLiteral("verifier_otp"), QStringLiteral("code"), code);
    if (!reponse) co_return;
    const ReponseApi& r = *reponse;
    if (!r.jsonValide) {
        d->afficherMessage(QStringLiteral("Connexion impossible. Réessayez."), BarreMessage::rouge());
        co_return;
    }
    if (r.succes()) {
        auto& p = prefs();
        p.setBool(QStringLiteral("email_verifie"), true);
        const QJsonValue e = r.json.value(QStringLiteral("email"));
        const QString adresse = e.isNull() || e.isUndefined() ? QString() : texteValeur(e);
        if (!adresse.isEmpty()) p.setString(QStringLiteral("email"), adresse);
        PushService::setEmailWarning(false);
        QWidget* ou = ecran ? ecran.data() : d->parentWidget();
        d->accept();
        BarreMessage::afficher(ou, QStringLiteral("Adresse email confirmée. Merci !"), BarreMessage::vert(), 4000);
        co_return;
    }
    const QJsonValue m = r.json.value(QStringLiteral("message"));
    d->afficherMessage(m.isUndefined() || m.isNull() ? QStringLiteral("Code incorrect.") : texteValeur(m), BarreMessage::rouge());
}
}

QCoro::Task<> EmailVerificationService::showVerifyDialog(QWidget* ecran, QString username)
{
    QPointer<QWidget> garde(ecran);
    if (!garde) co_return;
    QPointer<DialogueVerification> d = new DialogueVerification(garde->window(), username);
    QObject::connect(d->envoyer, &QPushButton::clicked, d, [d, garde] { envoyerCode(d, garde); });
    QObject::connect(d->renvoyer, &QPushButton::clicked, d, [d, garde] { envoyerCode(d, garde); });
    QObject::connect(d->confirmer, &QPushButton::clicked, d, [d, garde] { confirmerCode(d, garde); });
    d->setModal(true);
    d->open();
    co_await qCoro(d.data(), &QDialog::finished);
    if (d) d->deleteLater();
}
}
