#include "comptes/code_inscription_dialog.h"
#include "components/icone.h"
#include "services/api_http.h"
#include "services/texte_valeur.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

int CodeInscriptionDialog::_entier(const QJsonValue& v, int defaut)
{
    if (v.isUndefined() || v.isNull()) return defaut;
    bool ok = false;
    const int n = texteValeur(v).trimmed().toInt(&ok);
    return ok ? n : defaut;
}

QString CodeInscriptionDialog::_messageEnvoi(const QJsonObject& r)
{
    QStringList canaux;
    const bool parWhatsapp = r.value(QStringLiteral("whatsapp")).isBool() && r.value(QStringLiteral("whatsapp")).toBool();
    const bool parEmail = r.value(QStringLiteral("email")).isBool() && r.value(QStringLiteral("email")).toBool();
    const auto texte = [&r](const char* cle) {
        const QJsonValue v = r.value(QLatin1String(cle));
        return v.isUndefined() || v.isNull() ? QString() : texteValeur(v);
    };
    if (parWhatsapp) canaux.append(QStringLiteral("par WhatsApp au ") + texte("telephone_masque"));
    if (parEmail) canaux.append(QStringLiteral("par e-mail à ") + texte("email_masque"));
    if (canaux.isEmpty()) {
        const QJsonValue m = r.value(QStringLiteral("message"));
        return m.isUndefined() || m.isNull() ? QStringLiteral("Un code de vérification vous a été envoyé.") : texteValeur(m);
    }
    QString t = QStringLiteral("Code envoyé ") + canaux.join(QStringLiteral(" et ")) + QStringLiteral(". Il est valable ") +
                QString::number(_entier(r.value(QStringLiteral("expire_minutes")), 15)) + QStringLiteral(" minutes.");
    if (parWhatsapp && parEmail)
        t += QStringLiteral("\n\nC'est le MÊME code sur WhatsApp et par e-mail : utilisez celui que vous recevez en premier.");
    if (parEmail) t += QStringLiteral("\nPas d'e-mail ? Regardez dans « Spam » ou « Indésirables ».");
    return t;
}

CodeInscriptionDialog::CodeInscriptionDialog(const QJsonObject& reponse, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CodeInscriptionDialog"));
    setWindowTitle(QStringLiteral("Vérification de votre compte"));
    setAccessibleName(windowTitle());
    const QJsonValue ref = reponse.value(QStringLiteral("ref"));
    _ref = ref.isUndefined() || ref.isNull() ? QString() : texteValeur(ref);

    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(windowTitle(), this);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    _message = new QLabel(_messageEnvoi(reponse), this);
    _message->setObjectName(QStringLiteral("messageEnvoi"));
    _message->setWordWrap(true);
    l->addWidget(_message);
    auto* ligne = new QHBoxLayout;
    _code = new QLineEdit(this);
    _code->setObjectName(QStringLiteral("code"));
    _code->setAccessibleName(QStringLiteral("Code à 6 chiffres"));
    _code->setPlaceholderText(QStringLiteral("______"));
    _code->setMaxLength(6);
    _code->setAlignment(Qt::AlignCenter);
    _code->setInputMethodHints(Qt::ImhDigitsOnly);
    _code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), _code));
    QFont f = _code->font();
    f.setPointSizeF(f.pointSizeF() * 1.8);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 12);
    _code->setFont(f);
    _boutonColler = new QToolButton(this);
    _boutonColler->setObjectName(QStringLiteral("collerCode"));
    poserIcone(_boutonColler, QStringLiteral("content_paste"));
    _boutonColler->setToolTip(QStringLiteral("Coller le code"));
    _boutonColler->setAccessibleName(QStringLiteral("Coller le code"));
    ligne->addWidget(_code, 1);
    ligne->addWidget(_boutonColler);
    l->addLayout(ligne);
    _erreur = new QLabel(this);
    _erreur->setObjectName(QStringLiteral("erreurCode"));
    _erreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    _erreur->setWordWrap(true);
    l->addWidget(_erreur);
    _renvoyerBtn = new QPushButton(this);
    _renvoyerBtn->setObjectName(QStringLiteral("renvoyerCode"));
    poserIcone(_renvoyerBtn, QStringLiteral("refresh"));
    _renvoyerBtn->setAccessibleName(QStringLiteral("Renvoyer le code"));
    _renvoyerBtn->setFlat(true);
    _renvoyerBtn->setAutoDefault(false);
    l->addWidget(_renvoyerBtn, 0, Qt::AlignLeft);
    _barre = new QProgressBar(this);
    _barre->setRange(0, 0);
    _barre->setFixedHeight(3);
    _barre->setTextVisible(false);
    _barre->setAccessibleName(QStringLiteral("Vérification en cours"));
    l->addWidget(_barre);
    auto* lb = new QHBoxLayout;
    _annuler = new QPushButton(QStringLiteral("Annuler"), this);
    _annuler->setObjectName(QStringLiteral("annuler"));
    _valider = new QPushButton(QStringLiteral("Valider"), this);
    _valider->setObjectName(QStringLiteral("valider"));
    for (auto* b : {_annuler, _valider}) {
        b->setAccessibleName(b->text());
        b->setAutoDefault(false);
    }
    lb->addStretch();
    lb->addWidget(_annuler);
    lb->addWidget(_valider);
    l->addLayout(lb);

    _minuteur.setInterval(1000);
    connect(&_minuteur, &QTimer::timeout, this, [this] {
        if (!isVisible()) {
            _minuteur.stop();
            return;
        }
        _restantes = qMax(0, _restantes - 1);
        if (_restantes == 0) _minuteur.stop();
        actualiser();
    });
    connect(_annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(_valider, &QPushButton::clicked, this, [this] { _verifier(); });
    connect(_renvoyerBtn, &QPushButton::clicked, this, [this] { _renvoyer(); });
    connect(_boutonColler, &QToolButton::clicked, this, [this] { _coller(); });
    connect(_code, &QLineEdit::returnPressed, this, [this] { _verifier(); });
    // Typed, pasted or set through the accessibility layer: six digits are checked at once.
    connect(_code, &QLineEdit::textChanged, this, [this](const QString& t) {
        _erreur->clear();
        if (t.size() == 6) _verifier();
    });
    _lancerMinuteur(_entier(reponse.value(QStringLiteral("delai_renvoi")), 60));
}

void CodeInscriptionDialog::reject()
{
    if (_occupe) return;
    QDialog::reject();
}

void CodeInscriptionDialog::_lancerMinuteur(int secondes)
{
    _restantes = secondes;
    _minuteur.stop();
    _minuteur.start();
    actualiser();
}

void CodeInscriptionDialog::actualiser()
{
    _renvoyerBtn->setText(_restantes >= 1 ? QStringLiteral("Renvoyer le code (%1 s)").arg(_restantes) : QStringLiteral("Renvoyer le code"));
    _renvoyerBtn->setEnabled(_restantes <= 0 && !_occupe);
    _barre->setVisible(_occupe);
    _code->setEnabled(!_occupe);
    _boutonColler->setEnabled(!_occupe);
    _annuler->setEnabled(!_occupe);
    _valider->setEnabled(!_occupe);
    _erreur->setVisible(!_erreur->text().isEmpty());
}

void CodeInscriptionDialog::erreur(const QString& texte)
{
    _erreur->setText(texte);
    actualiser();
}

QCoro::Task<std::optional<QJsonObject>> CodeInscriptionDialog::_appeler(QList<QPair<QString, QString>> champs)
{
    QPointer<CodeInscriptionDialog> garde(this);
    const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs, std::chrono::seconds(45));
    if (!garde) co_return std::nullopt;
    if (!r.ok) {
        erreur(QStringLiteral("Pas de connexion au serveur. Vérifiez votre connexion internet, puis réessayez."));
        co_return std::nullopt;
    }
    if (r.statutHttp != 200) {
        erreur(QStringLiteral("Le serveur ne répond pas correctement (%1). Réessayez.").arg(r.statutHttp));
        co_return std::nullopt;
    }
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.corps.trimmed(), &e);
    if (e.error != QJsonParseError::NoError) {
        erreur(QStringLiteral("Pas de connexion au serveur. Vérifiez votre connexion internet, puis réessayez."));
        co_return std::nullopt;
    }
    if (!doc.isObject()) {
        erreur(QStringLiteral("Réponse inattendue du serveur. Réessayez."));
        co_return std::nullopt;
    }
    co_return doc.object();
}

QCoro::Task<> CodeInscriptionDialog::_verifier()
{
    QString chiffres;
    for (const QChar c : _code->text())
        if (c.isDigit()) chiffres.append(c);
    if (chiffres.size() != 6) {
        erreur(QStringLiteral("Saisissez le code à 6 chiffres reçu."));
        co_return;
    }
    if (_occupe) co_return;
    _occupe = true;
    _erreur->clear();
    actualiser();
    QPointer<CodeInscriptionDialog> garde(this);
    const QList<QPair<QString, QString>> champs = {{QStringLiteral("action"), QStringLiteral("verifier")},
                                                   {QStringLiteral("ref"), _ref},
                                                   {QStringLiteral("code"), chiffres}};
    const auto reponse = co_await _appeler(champs);
    if (!garde || !isVisible()) co_return;
    _occupe = false;
    actualiser();
    if (!reponse) co_return;
    if (reponse->value(QStringLiteral("status")).toString() == QLatin1String("success")) {
        _resultat = *reponse;
        accept();
        co_return;
    }
    const QJsonValue m = reponse->value(QStringLiteral("message"));
    erreur(m.isUndefined() || m.isNull() ? QStringLiteral("Code refusé.") : texteValeur(m));
    const QString code = reponse->value(QStringLiteral("code")).toString();
    if (code == QLatin1String("incorrect") || code == QLatin1String("invalide")) {
        // Emptied by the program: the refusal just shown stays.
        const QSignalBlocker bloque(_code);
        _code->clear();
    }
}

QCoro::Task<> CodeInscriptionDialog::_renvoyer()
{
    if (_occupe || _restantes > 0) co_return;
    _occupe = true;
    _erreur->clear();
    actualiser();
    QPointer<CodeInscriptionDialog> garde(this);
    const QList<QPair<QString, QString>> champs = {{QStringLiteral("action"), QStringLiteral("renvoyer")}, {QStringLiteral("ref"), _ref}};
    const auto reponse = co_await _appeler(champs);
    if (!garde || !isVisible()) co_return;
    _occupe = false;
    actualiser();
    if (!reponse) co_return;
    if (reponse->value(QStringLiteral("status")).toString() == QLatin1String("otp_envoye")) {
        {
            const QSignalBlocker bloque(_code);
            _code->clear();
        }
        _message->setText(_messageEnvoi(*reponse));
        _lancerMinuteur(_entier(reponse->value(QStringLiteral("delai_renvoi")), 60));
        co_return;
    }
    const QJsonValue m = reponse->value(QStringLiteral("message"));
    erreur(m.isUndefined() || m.isNull() ? QStringLiteral("Envoi impossible.") : texteValeur(m));
    if (reponse->value(QStringLiteral("code")).toString() == QLatin1String("attendre"))
        _lancerMinuteur(_entier(reponse->value(QStringLiteral("attendre")), 60));
}

QCoro::Task<> CodeInscriptionDialog::_coller()
{
    QString texte = QGuiApplication::clipboard()->text();
    texte.remove(' ');
    static const QRegularExpression six(QStringLiteral("\\d{6}"));
    const auto m = six.match(texte);
    if (!isVisible()) co_return;
    if (!m.hasMatch()) {
        erreur(QStringLiteral("Aucun code à 6 chiffres dans le presse-papiers."));
        co_return;
    }
    {
        QSignalBlocker bloque(_code);
        _code->setText(m.captured());
    }
    co_await _verifier();
}

QCoro::Task<std::optional<QJsonObject>> CodeInscriptionDialog::ouvrir(QWidget* ecran, QJsonObject reponseInscription)
{
    if (!ecran) co_return std::nullopt;
    QPointer<CodeInscriptionDialog> d = new CodeInscriptionDialog(reponseInscription, ecran->window());
    d->setModal(true);
    d->open();
    d->_code->setFocus();
    co_await qCoro(d.data(), &QDialog::finished);
    if (!d) co_return std::nullopt;
    const auto r = d->_resultat;
    d->_minuteur.stop();
    d->deleteLater();
    co_return r;
}
}
