/*
 * Builds the two bottom sheets that send a notification, one to merchants and one to parents, on a
 * shared base. A reachability check fills the coloured line while the operator writes the message.
 * The Envoyer button calls the virtual envoyer(), which validates the input, and the subclass then
 * assembles the fields, marks the sheet busy and hands over to poster(). That coroutine closes the
 * sheet on success, or unlocks it and says why it failed. The coroutines hold a QPointer to their
 * sheet, because it may be gone before the answer comes.
 */
#include "console_operateur/feuilles_envoi_console.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "console_operateur/console_filtres.h"
#include "services/reglages_installation.h"
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
const QString scriptPushConsole = QStringLiteral("/zolt/mob/api_push.php");
const QString scriptSaasConsole = QStringLiteral("/zolt/mob/api_saas_notifications.php");

// The chip is only checkable; it becomes exclusive when deuxPuces() puts it in a button group.
QPushButton* puceConsole(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setCheckable(true);
    b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #B0BEC5;border-radius:14px;padding:4px 14px;}"
                                    "QPushButton:checked{background:#E3F2FD;border-color:#1565C0;color:#0D47A1;}"));
    return b;
}
}

FeuilleEnvoiConsole::FeuilleEnvoiConsole(QWidget* ecran, const QString& nom, QString jeton)
    : FeuilleBas(ecran, 0.78, nom), _jeton(std::move(jeton))
{
    // The shared parts append themselves to this layout, so the order of the calls in a subclass
    // constructor is the order on screen.
    _corps = new QVBoxLayout(panneau());
    _corps->setContentsMargins(20, 14, 20, 16);
    _corps->setSpacing(8);
}

void FeuilleEnvoiConsole::entete(const QString& nomIcone, const QString& titre)
{
    auto* h = new QHBoxLayout;
    auto* ic = new QLabel(panneau());
    ic->setPixmap(icone(nomIcone).pixmap(22, 22));
    h->addWidget(ic);
    auto* t = new QLabel(titre, panneau());
    t->setObjectName(QStringLiteral("titreFeuille"));
    t->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    t->setWordWrap(true);
    h->addWidget(t, 1);
    auto* fermerBouton = new QToolButton(panneau());
    fermerBouton->setObjectName(QStringLiteral("fermerFeuille"));
    fermerBouton->setIcon(icone(QStringLiteral("close")));
    fermerBouton->setToolTip(QStringLiteral("Fermer"));
    fermerBouton->setAccessibleName(QStringLiteral("Fermer"));
    connect(fermerBouton, &QToolButton::clicked, this, &FeuilleBas::fermer);
    h->addWidget(fermerBouton);
    _corps->addLayout(h);
}

QButtonGroup* FeuilleEnvoiConsole::deuxPuces(const QString& premier, const QString& nomPremier, const QString& second, const QString& nomSecond)
{
    auto* ligne = new QHBoxLayout;
    // A QButtonGroup is exclusive by default, so checking one chip unchecks the other. The ids
    // given below are what checkedId() returns to lienLibre() and tous().
    auto* groupe = new QButtonGroup(this);
    auto* a = puceConsole(premier, nomPremier, panneau());
    auto* b = puceConsole(second, nomSecond, panneau());
    // A choice made from code does not emit idClicked, so each subclass gives its field the
    // matching first state itself: the link starts hidden, the number visible.
    a->setChecked(true);
    groupe->addButton(a, 0);
    groupe->addButton(b, 1);
    ligne->addWidget(a);
    ligne->addWidget(b);
    ligne->addStretch(1);
    _corps->addLayout(ligne);
    return groupe;
}

QLineEdit* FeuilleEnvoiConsole::champIcone(const QString& nom, const QString& libelle, const QString& nomIcone, Qt::InputMethodHints clavier)
{
    auto* c = new QLineEdit(panneau());
    c->setObjectName(nom);
    c->setPlaceholderText(libelle);
    c->setAccessibleName(libelle);
    c->setInputMethodHints(clavier);
    actionChamp(c, icone(nomIcone), BordChamp::Debut, libelle);
    _corps->addWidget(c);
    return c;
}

void FeuilleEnvoiConsole::champsTitreMessage()
{
    _titre = new QLineEdit(QStringLiteral("ZOLT"), panneau());
    _titre->setObjectName(QStringLiteral("champTitre"));
    _titre->setAccessibleName(QStringLiteral("Titre"));
    _titre->setPlaceholderText(QStringLiteral("Titre"));
    _corps->addWidget(_titre);
    _message = new QPlainTextEdit(panneau());
    _message->setObjectName(QStringLiteral("champMessage"));
    _message->setAccessibleName(QStringLiteral("Message"));
    _message->setPlaceholderText(QStringLiteral("Message"));
    // Room for four lines of the current font plus 16 pixels: a line spacing of 20 gives a height
    // of 96.
    _message->setFixedHeight(_message->fontMetrics().lineSpacing() * 4 + 16);
    _corps->addWidget(_message);
}

void FeuilleEnvoiConsole::ligneEtBouton()
{
    _ligne = new QLabel(panneau());
    _ligne->setObjectName(QStringLiteral("ligneJoignables"));
    _ligne->setWordWrap(true);
    _corps->addWidget(_ligne);
    _envoyer = new QPushButton(icone(QStringLiteral("send")), QStringLiteral("Envoyer"), panneau());
    _envoyer->setObjectName(QStringLiteral("boutonEnvoyer"));
    _envoyer->setMinimumHeight(40);
    // The virtual call is resolved at click time, when the subclass is fully built, so its own
    // envoyer() runs.
    connect(_envoyer, &QPushButton::clicked, this, [this] { envoyer(); });
    _corps->addWidget(_envoyer);
    _corps->addStretch(1);
}

// Needs the label made by ligneEtBouton(), so a subclass calls that first. The sentence is also
// set as the accessible name, to keep both in step.
void FeuilleEnvoiConsole::majLigne(const std::optional<Joignables>& r)
{
    const LigneJoignables l = ligneJoignables(r);
    _ligne->setText(l.texte);
    _ligne->setAccessibleName(l.texte);
    // The background is the text colour at alpha 28 of 255, about 11 %. It is written with HexArgb
    // because the plain colour name drops the alpha.
    QColor fond = l.couleur;
    fond.setAlpha(28);
    _ligne->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:8px;padding:8px;}")
                              .arg(l.couleur.name(), fond.name(QColor::HexArgb)));
    // The parents' sheet hides the line until its first check, and this brings it back.
    _ligne->setVisible(true);
}

// The flag and the button change together: _envoi makes a further envoyer() return at once, and
// the greyed button shows that a send is running. A failed send must call this with false, or the
// sheet stays locked.
void FeuilleEnvoiConsole::setEnvoi(bool oui)
{
    _envoi = oui;
    _envoyer->setEnabled(!oui);
    _envoyer->setText(oui ? QStringLiteral("Envoi…") : QStringLiteral("Envoyer"));
}

QString FeuilleEnvoiConsole::titreSaisi() const { return _titre->text().trimmed(); }
QString FeuilleEnvoiConsole::messageSaisi() const { return _message->toPlainText().trimmed(); }

QCoro::Task<> FeuilleEnvoiConsole::poster(QString script, ChampsFormulaire champs, bool avecEntreprises)
{
    // Two guards, because the lifetimes differ: the sheet may be closed during the request while
    // the window behind it is still there to show the result.
    QPointer<FeuilleEnvoiConsole> moi(this);
    QPointer<QWidget> fenetre(parentWidget());
    const ReponseApi r = co_await envoyerConsole(script, _jeton, champs);
    if (r.succes()) {
        const QString texte = messageEnvoiConsole(r.json, avecEntreprises);
        // A success is announced even when the sheet has gone; a failure, further down, is
        // reported only if the sheet is still there.
        if (fenetre) BarreMessage::afficher(fenetre, texte, BarreMessage::vert());
        if (moi) moi->fermer();
        co_return;
    }
    if (!moi) co_return;
    // The button comes back and the typed text is untouched, so the operator can correct it or try
    // again.
    setEnvoi(false);
    QString texte = r.message();
    // The server's own message comes first and « Échec. » replaces an empty one. When r.ok is
    // false, the connection message takes the place of either.
    if (texte.isEmpty()) texte = QStringLiteral("Échec.");
    if (!r.ok) texte = QStringLiteral("Connexion impossible.");
    annoncer(texte, BarreMessage::rouge());
}

void FeuilleEnvoiConsole::annoncer(const QString& texte, const QColor& couleur) { BarreMessage::afficher(parentWidget(), texte, couleur); }

// ---- merchants ---------------------------------------------------------------------------

FeuilleEnvoiMarchands::FeuilleEnvoiMarchands(QWidget* ecran, QString jeton, ChampsFormulaire filtres, int cibles, QString idm,
                                             QString entreprise)
    : FeuilleEnvoiConsole(ecran, QStringLiteral("envoiMarchands"), std::move(jeton)), _filtres(std::move(filtres)), _idm(std::move(idm))
{
    // The initialiser list has moved idm into _idm, so only the member may be read here. Without
    // an idm the title reads « Notifier 12 entreprise(s) »; with one it names the merchant, or
    // shows the idm if the name is empty.
    const QString titre = _idm.isEmpty() ? QStringLiteral("Notifier ") + QString::number(cibles) + QStringLiteral(" entreprise(s)")
                                         : QStringLiteral("Notifier : ") + (entreprise.isEmpty() ? _idm : entreprise);
    entete(QStringLiteral("notifications_active"), titre);
    champsTitreMessage();
    auto* lienTitre = new QLabel(QStringLiteral("Joindre un lien (bouton « Consulter »)"), panneau());
    _corps->addWidget(lienTitre);
    _typeLien = deuxPuces(QStringLiteral("Aucun"), QStringLiteral("puceAucun"), QStringLiteral("Lien libre"), QStringLiteral("puceLienLibre"));
    _lien = champIcone(QStringLiteral("champLien"), QStringLiteral("https://…"), QStringLiteral("link"), Qt::ImhUrlCharactersOnly);
    _lien->setVisible(false);
    // A hidden field keeps its text, but envoyer() checks and sends it only while the free-link
    // chip is chosen.
    connect(_typeLien, &QButtonGroup::idClicked, this, [this](int id) { _lien->setVisible(id == 1); });
    ligneEtBouton();
    // Shows the check as running before verifier() starts, since that coroutine only updates the
    // line once the answer is there.
    majLigne(std::nullopt);
    // The check starts before the sheet shows, once per opening.
    verifier();
}

bool FeuilleEnvoiMarchands::lienLibre() const { return _typeLien->checkedId() == 1; }

QCoro::Task<> FeuilleEnvoiMarchands::verifier()
{
    QPointer<FeuilleEnvoiMarchands> moi(this);
    // The type entreprise stands for the whole filtered group; entreprise_one with the idm narrows
    // the question to one merchant.
    ChampsFormulaire cible = champsDe(QStringLiteral("cible_type"), QStringLiteral("entreprise"));
    if (!_idm.isEmpty()) cible = champsDe(QStringLiteral("cible_type"), QStringLiteral("entreprise_one"), QStringLiteral("idm"), _idm);
    const Joignables j = co_await joignablesConsole(_jeton, _filtres, cible);
    if (!moi) co_return;
    _joignables = j;
    majLigne(j);
}

void FeuilleEnvoiMarchands::envoyer()
{
    if (_envoi) return;
    const QString message = messageSaisi();
    if (message.isEmpty()) return annoncer(QStringLiteral("Saisissez le message."), BarreMessage::orange());
    const QString lien = _lien->text().trimmed();
    if (lienLibre() && lien.isEmpty()) return annoncer(QStringLiteral("Saisissez le lien à joindre."), BarreMessage::orange());
    // The receiving inbox opens the link in a browser: only web addresses go out.
    if (lienLibre() && !lienConsoleValide(lien)) return annoncer(QStringLiteral("Lien invalide : https://… attendu."), BarreMessage::orange());
    // These are the filters copied when the sheet was opened, so later changes on the screen do
    // not move the target. They head the request for a single merchant too.
    ChampsFormulaire champs = _filtres;
    const QString titre = titreSaisi().isEmpty() ? QStringLiteral("ZOLT") : titreSaisi();
    champs << qMakePair(QStringLiteral("action"), _idm.isEmpty() ? QStringLiteral("envoyer_groupe") : QStringLiteral("envoyer"))
           << qMakePair(QStringLiteral("titre"), titre) << qMakePair(QStringLiteral("message"), message)
           << qMakePair(QStringLiteral("lien_type"), lienLibre() ? QStringLiteral("free") : QStringLiteral("none"));
    if (lienLibre()) champs << qMakePair(QStringLiteral("lien"), lien);
    // The idm and the action go together: envoyer carries one, envoyer_groupe does not.
    if (!_idm.isEmpty()) champs << qMakePair(QStringLiteral("idm"), _idm);
    // The sheet is locked before the request starts, so a click during the wait finds _envoi set.
    setEnvoi(true);
    poster(scriptSaasConsole, champs, true);
}

// ---- parents -----------------------------------------------------------------------------

FeuilleEnvoiParents::FeuilleEnvoiParents(QWidget* ecran, QString jeton)
    : FeuilleEnvoiConsole(ecran, QStringLiteral("envoiParents"), std::move(jeton))
{
    entete(QStringLiteral("groups"), QStringLiteral("Notifier des parents"));
    _mode = deuxPuces(QStringLiteral("Un numéro"), QStringLiteral("puceUnNumero"), QStringLiteral("Tous les parents"),
                      QStringLiteral("puceTousParents"));
    _tel = champIcone(QStringLiteral("champNumeroParent"), QStringLiteral("Numéro (parent)"), QStringLiteral("phone"),
                      Qt::ImhDialableCharactersOnly);
    champsTitreMessage();
    ligneEtBouton();
    _ligne->setVisible(false);   // nothing before the first result
    // Each change of the number restarts this single-shot timer, so digits typed less than 500 ms
    // apart lead to one check rather than one per digit.
    _minuterieTel = new QTimer(this);
    _minuterieTel->setSingleShot(true);
    _minuterieTel->setInterval(500);
    connect(_minuterieTel, &QTimer::timeout, this, [this] { reloadJoi(); });
    connect(_tel, &QLineEdit::textChanged, this, [this] { _minuterieTel->start(); });
    // A change of mode is a finished choice, so it is checked at once without the delay used for
    // typing.
    connect(_mode, &QButtonGroup::idClicked, this, [this](int id) {
        _tel->setVisible(id == 0);
        reloadJoi();
    });
    // The first check runs once the sheet is on screen.
    QTimer::singleShot(0, this, [this] { reloadJoi(); });
}

bool FeuilleEnvoiParents::tous() const { return _mode->checkedId() == 1; }

QCoro::Task<> FeuilleEnvoiParents::reloadJoi()
{
    QPointer<FeuilleEnvoiParents> moi(this);
    // _joignables keeps the previous result while the new check runs; verification() is how a
    // caller tells that it is out of date.
    _verification = true;
    majLigne(std::nullopt);
    ChampsFormulaire cible = champsDe(QStringLiteral("cible_type"), QStringLiteral("parent_all"));
    if (!tous()) cible = champsDe(QStringLiteral("cible_type"), QStringLiteral("parent_one"), QStringLiteral("tel"), _tel->text().trimmed());
    // The merchants' filters do not apply to parents. An empty set is sent all the same, so that
    // the request starts with the same fields, idm_admin among them.
    const ChampsFormulaire filtres = champsFiltresConsole(FiltresConsole{}, ReglagesInstallation::idmOperateur());
    const Joignables j = co_await joignablesConsole(_jeton, filtres, cible);
    if (!moi) co_return;
    _joignables = j;
    _verification = false;
    majLigne(j);
}

void FeuilleEnvoiParents::envoyer()
{
    if (_envoi) return;
    // The number is required in single mode only, the message in both modes.
    if (!tous() && _tel->text().trimmed().isEmpty()) return annoncer(QStringLiteral("Saisissez le numéro."), BarreMessage::orange());
    if (messageSaisi().isEmpty()) return annoncer(QStringLiteral("Saisissez le message."), BarreMessage::orange());
    // One number is sent to directly; only a send to all parents goes through the question below.
    if (!tous()) return envoyerConfirme();
    auto* q = new QMessageBox(QMessageBox::Question, QStringLiteral("Confirmer"), QStringLiteral("Envoyer cette notification à TOUS les parents ?"),
                              QMessageBox::NoButton, this);
    q->setObjectName(QStringLiteral("confirmerTousParents"));
    q->setAttribute(Qt::WA_DeleteOnClose);
    q->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("annulerTousParents"));
    QPushButton* oui = q->addButton(QStringLiteral("Envoyer"), QMessageBox::AcceptRole);
    oui->setObjectName(QStringLiteral("confirmerEnvoiParents"));
    QPointer<FeuilleEnvoiParents> moi(this);
    // The box is opened without blocking, so the answer arrives through this signal. Both buttons
    // raise it, and only the one kept in oui sends.
    connect(q, &QMessageBox::buttonClicked, this, [moi, oui](QAbstractButton* b) {
        if (moi && b == oui) moi->envoyerConfirme();
    });
    q->open();
}

void FeuilleEnvoiParents::envoyerConfirme()
{
    const QString idm = ReglagesInstallation::idmOperateur();
    ChampsFormulaire champs;
    // The two actions take different fields. All parents need idm_admin and a title that falls
    // back to ZOLT when empty; one number needs idm, tel, the title as typed and a route.
    if (tous())
        champs = champsDe(QStringLiteral("action"), QStringLiteral("push_all_parents"), QStringLiteral("idm_admin"), idm, QStringLiteral("titre"),
                          titreSaisi().isEmpty() ? QStringLiteral("ZOLT") : titreSaisi(), QStringLiteral("message"), messageSaisi());
    else
        champs = champsDe(QStringLiteral("action"), QStringLiteral("push_tel"), QStringLiteral("idm"), idm, QStringLiteral("tel"),
                          _tel->text().trimmed(), QStringLiteral("titre"), titreSaisi(), QStringLiteral("message"), messageSaisi(),
                          QStringLiteral("route"), QStringLiteral("notifications"));
    setEnvoi(true);
    // The last argument leaves the merchants' count out of the success message, as the recipients
    // here are parents.
    poster(scriptPushConsole, champs, false);
}

}
