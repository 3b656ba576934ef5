#include "ecole/parent_apprenants_screen.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecole/parent_api.h"
#include "ecole/parent_outils.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QString styleBoutonPlein = QStringLiteral("QPushButton{background:#002060;color:white;border-radius:8px;padding:10px;font-weight:bold;}"
                                                "QPushButton:disabled{background:#90A4AE;}");
}

ParentApprenantsScreen::ParentApprenantsScreen(const QString& telephone, const QString& email, QWidget* parent)
    : QWidget(parent), _telArgument(telephone.trimmed()), _email(email.trimmed()), _telephone(telephone.trimmed())
{
    setObjectName(QStringLiteral("ParentApprenantsScreen"));
    _pages = parent_ui::pagesAvecAttente(this, parent_ui::bandeauRetour(this, QStringLiteral("Mes enfants")), QStringLiteral("chargementEnfants"));

    auto* erreur = new QWidget(_pages);
    auto* le = new QVBoxLayout(erreur);
    le->addStretch();
    auto* signe = new QLabel(erreur);
    poserIcone(signe, QStringLiteral("person_search"), 56, QColor(Qt::gray));
    le->addWidget(signe, 0, Qt::AlignHCenter);
    _texteErreur = parent_ui::texteGris(QString(), erreur);
    _texteErreur->setObjectName(QStringLiteral("messageErreur"));
    _texteErreur->setMaximumWidth(520);
    le->addWidget(_texteErreur, 0, Qt::AlignHCenter);
    auto* reessayer = parent_ui::bouton(QStringLiteral("Réessayer"), QStringLiteral("reessayer"), erreur,
                                        QStringLiteral("QPushButton{border:1px solid #002060;color:#002060;border-radius:8px;padding:6px 18px;}"));
    connect(reessayer, &QPushButton::clicked, this, [this] { _check(); });
    le->addWidget(reessayer, 0, Qt::AlignHCenter);
    le->addStretch();
    _pages->addWidget(erreur);

    auto* contenu = new QWidget(_pages);
    auto* lco = new QVBoxLayout(contenu);
    lco->setContentsMargins(16, 16, 16, 16);
    auto* ligneEntete = new QHBoxLayout;
    auto* famille = new QLabel(contenu);
    poserIcone(famille, QStringLiteral("family_restroom"), 26, QColor(QStringLiteral("#002060")));
    ligneEntete->addWidget(famille);
    _entete = new QLabel(contenu);
    _entete->setObjectName(QStringLiteral("nombreEnfants"));
    _entete->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;color:#002060;"));
    ligneEntete->addWidget(_entete, 1);
    lco->addLayout(ligneEntete);
    auto* note = parent_ui::texteGris(QStringLiteral("Les noms et photos de vos enfants s'afficheront après la saisie du code."), contenu);
    note->setAlignment(Qt::AlignLeft);
    lco->addWidget(note);
    lco->addStretch();

    // The code bar, fixed at the bottom.
    auto* barreCode = new QWidget(contenu);
    barreCode->setObjectName(QStringLiteral("barreCode"));
    barreCode->setMaximumWidth(560);
    auto* lb = new QVBoxLayout(barreCode);
    if (_byEmail()) {
        auto* t = new QLabel(QStringLiteral("Connexion gratuite : votre code sera envoyé par email à ") + _email + QStringLiteral("."), barreCode);
        t->setWordWrap(true);
        lb->addWidget(t);
        _recevoir = parent_ui::bouton(QStringLiteral("Recevoir mon code par email (gratuit)"), QStringLiteral("recevoirCode"), barreCode, styleBoutonPlein);
        lb->addWidget(_recevoir);
        auto* spam = parent_ui::texteGris(QStringLiteral("Vérifiez aussi votre dossier spam/courrier indésirable."), barreCode);
        lb->addWidget(spam);
    } else {
        auto* et = new QLabel(QStringLiteral("Votre numéro"), barreCode);
        lb->addWidget(et);
        _votreNumero = new QLineEdit(barreCode);
        _votreNumero->setObjectName(QStringLiteral("votreNumero"));
        _votreNumero->setAccessibleName(et->text());
        _votreNumero->setReadOnly(true);
        et->setBuddy(_votreNumero);
        lb->addWidget(_votreNumero);
        _recevoir = parent_ui::bouton(QStringLiteral("Recevoir mon code (OTP)"), QStringLiteral("recevoirCode"), barreCode, styleBoutonPlein);
        lb->addWidget(_recevoir);
    }
    poserIcone(_recevoir, QStringLiteral("key"), Qt::white);
    connect(_recevoir, &QPushButton::clicked, this, [this] { _recevoirCode(); });
    auto* bas = new QHBoxLayout;
    bas->addStretch(1);
    bas->addWidget(barreCode, 1000);
    bas->addStretch(1);
    lco->addLayout(bas);
    _pages->addWidget(contenu);

    redessiner();
    _check();
}

void ParentApprenantsScreen::redessiner()
{
    _pages->setCurrentIndex(_loading ? 0 : !_message.isEmpty() ? 1 : 2);
    _texteErreur->setText(_message);
    _entete->setText(QString::number(_nbEnfants) + QStringLiteral(" enfant(s) lié(s) à ce numéro"));
    if (_votreNumero) _votreNumero->setText(_telephone);
    _recevoir->setEnabled(!_sending);
    _recevoir->setText(_sending ? QStringLiteral("Envoi du code…")
                                : _byEmail() ? QStringLiteral("Recevoir mon code par email (gratuit)") : QStringLiteral("Recevoir mon code (OTP)"));
}

QString ParentApprenantsScreen::texteSelonMode(const QString& email, const QString& telephone) const { return _byEmail() ? email : telephone; }

ChampsFormulaire ParentApprenantsScreen::champsPour(const QString& actionEmail, const QString& actionTelephone, const QString& telephone) const
{
    if (_byEmail()) return champsDe(QStringLiteral("action"), actionEmail, QStringLiteral("email"), _email);
    return champsDe(QStringLiteral("action"), actionTelephone, QStringLiteral("telephone"), telephone);
}

void ParentApprenantsScreen::_snack(const QString& texte, const QColor& couleur)
{
    if (!ecranToujoursAffiche(this)) return;
    BarreMessage::afficher(this, texte, couleur, 4000);
}

QCoro::Task<> ParentApprenantsScreen::_check()
{
    QPointer<ParentApprenantsScreen> moi(this);
    _loading = true;
    _message.clear();
    redessiner();
    const ChampsFormulaire champs = champsPour(QStringLiteral("check_email"), QStringLiteral("check_phone"), _telArgument);
    const ReponseParent r = co_await ParentApi::appeler(champs, 20);
    if (!moi) co_return;
    if (r.succes()) {
        const QJsonObject& o = r.donnees;
        // Before the code the server tells only how many children match; a full list (an older
        // server) counts the same way.
        _nbEnfants = o.contains(QStringLiteral("nb_enfants")) ? ParentApi::entier(o.value(QStringLiteral("nb_enfants")))
                                                               : int(o.value(QStringLiteral("enfants")).toArray().size());
        const QString tel = ParentApi::texte(o.value(QStringLiteral("telephone")));
        if (!tel.isEmpty()) _telephone = tel;
        if (_nbEnfants == 0) _message = texteSelonMode(
            QStringLiteral("Aucun apprenant n'est lié à cet email. Vérifiez que c'est bien l'adresse communiquée à l'école."),
            QStringLiteral("Aucun apprenant n'est lié à ce numéro. Vérifiez que c'est bien le numéro communiqué à l'école (tuteur, père ou mère)."));
        else if (_byEmail() && o.value(QStringLiteral("telephone_associe")) == QJsonValue(false))
            _message = QStringLiteral("Aucun numéro de téléphone n'est associé à cet email dans la fiche de l'apprenant. Contactez l'école ou "
                                      "connectez-vous par téléphone.");
    } else {
        _message = r.texteEchec(texteSelonMode(QStringLiteral("Email non reconnu."), QStringLiteral("Numéro non reconnu.")), texte_parent::connexionInternet);
    }
    _loading = false;
    redessiner();
}

QCoro::Task<> ParentApprenantsScreen::_recevoirCode()
{
    if (_sending) co_return;
    QPointer<ParentApprenantsScreen> moi(this);
    _sending = true;
    redessiner();
    const ChampsFormulaire champs = champsPour(QStringLiteral("request_otp_email"), QStringLiteral("request_otp"), _telephone);
    const ReponseParent r = co_await ParentApi::appeler(champs, 25, true);
    if (!moi) co_return;
    if (r.succes()) {
        const QString tel = ParentApi::texte(r.donnees.value(QStringLiteral("telephone")));
        if (_byEmail() && !tel.isEmpty()) _telephone = tel;
        redessiner();
        // `_sending` stays set until the dialog closes: a new code only after this one.
        _otpDialog();
        co_return;
    }
    if (r.refus()) _snack(r.texteEchec(QStringLiteral("Échec de l'envoi du code."), {}), BarreMessage::orange());
    else _snack(texte_parent::connexionReessayez, BarreMessage::rouge());
    _sending = false;
    redessiner();
}

void ParentApprenantsScreen::_otpDialog()
{
    auto* d = new QDialog(this);
    _dialogue = d;
    d->setObjectName(QStringLiteral("dialogueCode"));
    d->setWindowTitle(QStringLiteral("Code de connexion"));
    d->setModal(true);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Code de connexion"), d);
    titre->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(titre);
    auto* texte = new QLabel(_byEmail() ? QStringLiteral("Saisissez le code reçu par email à ") + _email + QStringLiteral(".")
                                        : QStringLiteral("Saisissez le code reçu par SMS au ") + _telephone + QStringLiteral("."),
                             d);
    texte->setObjectName(QStringLiteral("texteCode"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* champ = new QLineEdit(d);
    champ->setObjectName(QStringLiteral("code"));
    champ->setAccessibleName(QStringLiteral("Code"));
    champ->setMaxLength(6);
    champ->setAlignment(Qt::AlignCenter);
    champ->setPlaceholderText(QStringLiteral("••••••"));
    champ->setInputMethodHints(Qt::ImhDigitsOnly);
    champ->setStyleSheet(QStringLiteral("font-size:24px;letter-spacing:8px;padding:6px;"));
    l->addWidget(champ);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    _annuler = parent_ui::bouton(QStringLiteral("Annuler"), QStringLiteral("annuler"), d);
    _seConnecter = parent_ui::bouton(QStringLiteral("Se connecter"), QStringLiteral("seConnecter"), d, styleBoutonPlein);
    boutons->addWidget(_annuler);
    boutons->addWidget(_seConnecter);
    l->addLayout(boutons);
    connect(_annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(_seConnecter, &QPushButton::clicked, this, [this, champ] {
        const QString code = champ->text().trimmed();
        if (code.size() < 4 || _verification) return;
        verifierCode(code);
    });
    connect(champ, &QLineEdit::returnPressed, _seConnecter, &QPushButton::click);
    connect(d, &QDialog::finished, this, [this, d] {
        _sending = false;
        _verification = false;
        _seConnecter = nullptr;
        _annuler = nullptr;
        d->deleteLater();
        redessiner();
    });
    d->resize(380, d->sizeHint().height());
    d->open();
}

QCoro::Task<> ParentApprenantsScreen::verifierCode(QString code)
{
    QPointer<ParentApprenantsScreen> moi(this);
    QPointer<QDialog> dialogue = _dialogue;
    _verification = true;
    auto occupe = [this](bool oui) {
        if (_seConnecter) {
            _seConnecter->setEnabled(!oui);
            _seConnecter->setText(oui ? QStringLiteral("Connexion…") : QStringLiteral("Se connecter"));
        }
        if (_annuler) _annuler->setEnabled(!oui);
    };
    occupe(true);
    // In e-mail mode the check names the address; the server answers the telephone it keeps.
    ChampsFormulaire champs = champsDe(QStringLiteral("action"), QStringLiteral("verify_otp"), QStringLiteral("telephone"), _telephone);
    if (_byEmail()) champs.append(qMakePair(QStringLiteral("email"), _email));
    champs.append(qMakePair(QStringLiteral("code"), code));
    const ReponseParent r = co_await ParentApi::appeler(champs, 20, true);
    if (!moi) co_return;
    if (!r.succes()) {
        _verification = false;
        occupe(false);
        if (r.refus()) _snack(r.texteEchec(QStringLiteral("Code incorrect."), {}), BarreMessage::orange());
        else _snack(texte_parent::connexionReessayez, BarreMessage::rouge());
        co_return;
    }
    const QString tel = ParentApi::texte(r.donnees.value(QStringLiteral("telephone")));
    if (!tel.isEmpty()) _telephone = tel;
    const QString telephone = _telephone;
    co_await ParentApi::enregistrerConnexion(telephone, ParentApi::texte(r.donnees.value(QStringLiteral("token"))));
    if (dialogue) dialogue->accept();
    if (!moi || !ecranToujoursAffiche(this)) co_return;
    if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(QStringLiteral("ParentDashboard"), {{QStringLiteral("telephone"), telephone}}));
}
}
