/*
 * Lets the school publish announcements to a group or to one learner, and lists or deletes those
 * already published. Every request goes through appelCommuniques(), and the reply is turned into
 * fields that redessiner() and redessinerListe() show. A change of target restarts a short timer,
 * and the recipients are counted when it runs out. Publishing keeps _publication set from the
 * click until the list and the count have been reloaded, which holds the button disabled. Since
 * the screen may close during any wait, each coroutine tests a QPointer to it before touching a
 * member again.
 */
#include "ecole/communiques_ecole_screen.h"
#include "components/bandeau_ecran.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/interrupteur.h"
#include "components/navigateur.h"
#include "ecole/parent_api.h"
#include "ecole/parent_outils.h"
#include "ecole/section_option_classe_selector.h"
#include "services/api_http.h"
#include "services/preferences_service.h"
#include <QButtonGroup>
#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
const QString scriptCommuniques = QStringLiteral("/zolt/mob/api_communiques_ecole.php");

// Reads and writes take different routes in ApiHttp: a request that changes something goes through
// postUnique, one that only asks goes through postLecture. The caller decides with `ecrit`, so a
// new action that modifies data must pass true. The fields are taken by value because they have to
// live in the coroutine while the reply is awaited.
QCoro::Task<ReponseParent> appelCommuniques(ChampsFormulaire champs, int secondes, bool ecrit)
{
    if (ecrit) {
        const ReponseApi r = co_await ApiHttp::postUnique(scriptCommuniques, champs, std::chrono::seconds(secondes));
        co_return ParentApi::lire(r);
    }
    const ReponseApi r = co_await ApiHttp::instance().postLecture(scriptCommuniques, champs, std::chrono::seconds(secondes));
    co_return ParentApi::lire(r);
}

// A count sent as an integer or its text; anything else (7.5, a word) reads 0.
int entierStrict(const QJsonValue& v)
{
    // toInt() accepts the text only as a whole: "12" and " 12 " give 12, while "7.5", "12 élèves"
    // and an empty text give 0.
    bool ok = false;
    const int n = ParentApi::texte(v).trimmed().toInt(&ok);
    return ok ? n : 0;
}
}

// Builds the whole form first and only then reads the identifiers and starts the requests, because
// setModeApprenant(), redessiner() and the replies all use widgets created here.
CommuniquesEcoleScreen::CommuniquesEcoleScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CommuniquesEcoleScreen"));
    // Each start() on a running timer begins the 500 ms again, so typing a matricule quickly sends
    // one count after the last key and not one per key.
    _minuterie.setSingleShot(true);
    _minuterie.setInterval(500);
    connect(&_minuterie, &QTimer::timeout, this, [this] { _refreshCount(); });

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const BandeauEcran b = parent_ui::bandeauRetour(this, QStringLiteral("Communiqués"));
    l->addWidget(b.barre);
    QWidget* col = nullptr;
    l->addWidget(parent_ui::zoneCentree(this, 760, &col), 1);
    auto* c = new QVBoxLayout(col);
    c->setSpacing(10);

    auto* titre = new QLabel(QStringLiteral("Nouveau communiqué"), col);
    titre->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    c->addWidget(titre);
    auto* segments = new QHBoxLayout;
    auto* groupe = new QButtonGroup(this);
    // The order of this list matters: buttons() gives the buttons back in the order they were
    // added, and the connections below rely on index 0 being the group and index 1 the learner.
    for (const auto& [texte, nom] : {std::pair{QStringLiteral("À un groupe"), QStringLiteral("modeGroupe")},
                                     std::pair{QStringLiteral("À un apprenant"), QStringLiteral("modeApprenant")}}) {
        auto* bt = parent_ui::bouton(texte, nom, col,
                                     QStringLiteral("QPushButton{border:1px solid #90A4AE;padding:6px 14px;}"
                                                    "QPushButton:checked{background:#0D47A1;color:white;border-color:#0D47A1;}"));
        bt->setCheckable(true);
        groupe->addButton(bt);
        segments->addWidget(bt);
    }
    segments->addStretch();
    // setChecked() does not emit clicked(), so this only paints the button. The mode itself is set
    // by the setModeApprenant(false) call at the end of the constructor.
    groupe->buttons().first()->setChecked(true);
    connect(groupe->buttons().at(0), &QPushButton::clicked, this, [this] { setModeApprenant(false); });
    connect(groupe->buttons().at(1), &QPushButton::clicked, this, [this] { setModeApprenant(true); });
    c->addLayout(segments);

    _blocGroupe = new QWidget(col);
    auto* lg = new QVBoxLayout(_blocGroupe);
    lg->setContentsMargins(0, 0, 0, 0);
    auto* aide = new QLabel(QStringLiteral("Laissez vide pour toute l'école, ou précisez la cible :"), _blocGroupe);
    aide->setStyleSheet(QStringLiteral("color:grey;"));
    lg->addWidget(aide);
    // Left empty here: setModeApprenant() puts a new selector in this place each time the group
    // mode is chosen.
    _placeSelecteur = new QVBoxLayout;
    lg->addLayout(_placeSelecteur);
    c->addWidget(_blocGroupe);
    _blocApprenant = new QWidget(col);
    auto* lap = new QVBoxLayout(_blocApprenant);
    lap->setContentsMargins(0, 0, 0, 0);
    _matricule = new QLineEdit(_blocApprenant);
    _matricule->setObjectName(QStringLiteral("matricule"));
    _matricule->setPlaceholderText(QStringLiteral("Matricule de l'apprenant"));
    _matricule->setAccessibleName(QStringLiteral("Matricule de l'apprenant"));
    actionChamp(_matricule, icone(QStringLiteral("badge")), BordChamp::Debut, QStringLiteral("Matricule"));
    // textEdited is emitted for the user's typing only, not for setText(), so filling the field
    // from code would not start a count.
    connect(_matricule, &QLineEdit::textEdited, this, [this] { _scheduleCount(); });
    lap->addWidget(_matricule);
    c->addWidget(_blocApprenant);

    _titre = new QLineEdit(col);
    _titre->setObjectName(QStringLiteral("titre"));
    _titre->setPlaceholderText(QStringLiteral("Titre (optionnel)"));
    _titre->setAccessibleName(QStringLiteral("Titre (optionnel)"));
    c->addWidget(_titre);
    _message = new QPlainTextEdit(col);
    _message->setObjectName(QStringLiteral("message"));
    _message->setPlaceholderText(QStringLiteral("Message"));
    _message->setAccessibleName(QStringLiteral("Message"));
    // Three lines of text plus 16 pixels for the edges: with a line spacing of 18 the height is
    // 70.
    _message->setFixedHeight(_message->fontMetrics().lineSpacing() * 3 + 16);
    // Typing stops at the limit and a longer paste keeps its beginning.
    connect(_message, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = _message->toPlainText();
        if (t.size() > longueurMax) {
            // setPlainText() would emit textChanged again and re-enter this handler, so the
            // signals are blocked while the text is cut. The counter is still brought up to date
            // by the redessiner() call after the block.
            QSignalBlocker bloque(_message);
            _message->setPlainText(t.left(longueurMax));
            // setPlainText() sends the cursor back to the start; without this move the next key
            // would be inserted at the beginning of the message.
            _message->moveCursor(QTextCursor::End);
        }
        redessiner();
    });
    c->addWidget(_message);
    _restants = new QLabel(col);
    _restants->setObjectName(QStringLiteral("caracteresRestants"));
    _restants->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    c->addWidget(_restants);
    _destinataires = new QLabel(col);
    _destinataires->setObjectName(QStringLiteral("destinataires"));
    c->addWidget(_destinataires);
    auto* ligneSms = new QHBoxLayout;
    auto* textesSms = new QVBoxLayout;
    auto* ts = new QLabel(QStringLiteral("Envoyer aussi le communiqué par SMS"), col);
    textesSms->addWidget(ts);
    auto* ss = new QLabel(QStringLiteral("Le contenu est envoyé aux tuteurs concernés (coché par défaut)"), col);
    ss->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    textesSms->addWidget(ss);
    ligneSms->addLayout(textesSms, 1);
    _sms = new Interrupteur(col);
    _sms->setObjectName(QStringLiteral("envoyerSms"));
    _sms->setAccessibleName(ts->text());
    _sms->setChecked(true);
    ligneSms->addWidget(_sms);
    c->addLayout(ligneSms);
    _boutonPublier = parent_ui::bouton(QStringLiteral("Publier le communiqué"), QStringLiteral("publier"), col,
                                 QStringLiteral("QPushButton{background:#0D47A1;color:white;border-radius:8px;font-weight:bold;}"
                                                "QPushButton:disabled{background:#90A4AE;}"));
    _boutonPublier->setFixedHeight(48);
    poserIcone(_boutonPublier, QStringLiteral("campaign"), Qt::white);
    connect(_boutonPublier, &QPushButton::clicked, this, &CommuniquesEcoleScreen::_publier);
    c->addWidget(_boutonPublier);
    auto* trait = new QFrame(col);
    trait->setFrameShape(QFrame::HLine);
    c->addWidget(trait);
    auto* titreListe = new QLabel(QStringLiteral("Communiqués publiés"), col);
    titreListe->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    c->addWidget(titreListe);
    _liste = new QVBoxLayout;
    _liste->setSpacing(8);
    c->addLayout(_liste);
    c->addStretch();

    _idm = prefs().texte(QStringLiteral("idm"));
    _idsuc = prefs().texte(QStringLiteral("idsuc"));
    // Creates the first selector and sets which block is visible. It also starts the timer, which
    // is stopped on the next line because the count is requested directly below; otherwise the
    // same count would be sent twice.
    setModeApprenant(false);
    _minuterie.stop();
    // The list is drawn once while still empty, so "Aucun communiqué." is in place until
    // _loadListe() brings the rows.
    redessinerListe();
    // Both requests start here without waiting for each other; the replies can come in either
    // order, as they fill separate fields.
    _refreshCount();
    _loadListe();
}

// Gives the target as four texts in a fixed order: section, option, class, matricule. The callers
// read them by index, c[0] to c[3], so the order must not change. Only one kind of target is
// filled: the learner mode blanks the first three, the group mode the last. Four blanks in group
// mode mean the whole school, as the help text on the form says.
QStringList CommuniquesEcoleScreen::cibles() const
{
    if (_modeApprenant) return {QString(), QString(), QString(), _matricule->text().trimmed()};
    return {_section.value_or(QString()), _option.value_or(QString()), _classe.value_or(QString()), QString()};
}

void CommuniquesEcoleScreen::setModeApprenant(bool apprenant)
{
    _modeApprenant = apprenant;
    // The selector comes back empty, so the codes it reported are forgotten with it.
    _section.reset();
    _option.reset();
    _classe.reset();
    // The old selector is replaced and not reset. deleteLater() leaves its removal to the event
    // loop, after the current click has been handled.
    if (_selecteur) _selecteur->deleteLater();
    if (!apprenant) {
        // The callback holds a QPointer and not `this`, so a late call from the selector does
        // nothing once the screen is gone.
        QPointer<CommuniquesEcoleScreen> moi(this);
        _selecteur = new SectionOptionClasseSelector(
            [moi](auto s, auto o, auto c) {
                if (moi) moi->cibleChoisie(s, o, c);
            },
            false);
        _selecteur->setObjectName(QStringLiteral("selecteurCible"));
        // The selector is made without a parent; adding it to this layout gives it to _blocGroupe,
        // which then owns it.
        _placeSelecteur->addWidget(_selecteur);
    }
    _blocGroupe->setVisible(!apprenant);
    _blocApprenant->setVisible(apprenant);
    redessiner();
    // The mode is part of the target, so the number shown no longer applies and a new count is
    // due.
    _scheduleCount();
}

// Takes over the selector's three codes together, so a level that is cleared there is cleared here
// too; cibles() sends a missing one as an empty text.
void CommuniquesEcoleScreen::cibleChoisie(std::optional<QString> section, std::optional<QString> option, std::optional<QString> classe)
{
    _section = section;
    _option = option;
    _classe = classe;
    _scheduleCount();
}

void CommuniquesEcoleScreen::_scheduleCount() { _minuterie.start(); }

void CommuniquesEcoleScreen::redessiner()
{
    // size() counts UTF-16 units, the same measure the cut in the constructor uses: "é" typed as
    // one character counts 1, most emoji count 2. With 10 units typed, the label ends in "10/"
    // followed by the limit. The 154 in the label is plain text and does not follow longueurMax,
    // so both have to change together.
    const int n = int(_message->toPlainText().size());
    _restants->setText(QStringLiteral("SMS : 154 caractères max (") + QString::number(longueurMax - n) + QStringLiteral(" restants)    ")
                       + QString::number(n) + QStringLiteral("/") + QString::number(longueurMax));
    _destinataires->setText(_comptage ? QStringLiteral("Calcul des destinataires…") : QString::number(_nb) + QStringLiteral(" destinataire(s)"));
    // Only a running publication disables the button. A count in progress or a count of 0 does not
    // prevent publishing.
    _boutonPublier->setEnabled(!_publication);
    _boutonPublier->setText(_publication ? QStringLiteral("Publication…") : QStringLiteral("Publier le communiqué"));
}

void CommuniquesEcoleScreen::note(const QString& texte, const QColor& couleur)
{
    // Called after waits, when the screen may exist but no longer be the one displayed; the
    // message is then dropped.
    if (!ecranToujoursAffiche(this)) return;
    BarreMessage::afficher(this, texte, couleur, 4000);
}

QCoro::Task<> CommuniquesEcoleScreen::_refreshCount()
{
    // Without the school's identifier there is nothing to count for, so no request is sent and the
    // label stays as it is.
    if (_idm.isEmpty()) co_return;
    QPointer<CommuniquesEcoleScreen> moi(this);
    _comptage = true;
    redessiner();
    // The target is read now, when the timer has run out, and not when the change was made, so the
    // request carries the latest choice.
    const QStringList c = cibles();
    const ChampsFormulaire champs = champsDe(QStringLiteral("action"), QStringLiteral("count_destinataires"), QStringLiteral("idm"), _idm,
                                             QStringLiteral("cible_section"), c[0], QStringLiteral("cible_optiona"), c[1],
                                             QStringLiteral("cible_classe"), c[2], QStringLiteral("cible_matricule"), c[3]);
    const ReponseParent r = co_await appelCommuniques(champs, 15, false);
    if (!moi) co_return;
    // A failed reply leaves the former number in place, while a reply that succeeds without a
    // readable number sets it to 0.
    if (r.succes()) _nb = entierStrict(r.donnees.value(QStringLiteral("nb_destinataires")));
    // Cleared on success and on failure alike; otherwise the label would stay on "Calcul des
    // destinataires…".
    _comptage = false;
    redessiner();
}

QCoro::Task<> CommuniquesEcoleScreen::_loadListe()
{
    QPointer<CommuniquesEcoleScreen> moi(this);
    const ReponseParent r = co_await appelCommuniques(champsDe(QStringLiteral("action"), QStringLiteral("list_communiques"), QStringLiteral("idm"), _idm), 15, false);
    // On failure the rows already shown stay, without a message. apresPublication() and
    // _supprimer() await this same method to refresh the list after a change.
    if (!moi || !r.succes()) co_return;
    _publies = ParentApi::lignes(r.donnees.value(QStringLiteral("data")));
    redessinerListe();
}

void CommuniquesEcoleScreen::redessinerListe()
{
    // The cards are rebuilt from _publies each time, so the former ones must go first or the rows
    // would appear twice.
    parent_ui::vider(_liste);
    if (_publies.isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucun communiqué."));
        vide->setObjectName(QStringLiteral("aucunCommunique"));
        vide->setStyleSheet(QStringLiteral("color:grey;"));
        _liste->addWidget(vide);
        return;
    }
    for (const QVariantMap& c : _publies) _liste->addWidget(_communiqueCard(c));
}

QWidget* CommuniquesEcoleScreen::_communiqueCard(const QVariantMap& c)
{
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("carteCommunique"));
    // The rule names the object because the labels in the card are QFrames as well and would
    // otherwise each get the border.
    f->setStyleSheet(QStringLiteral("QFrame#carteCommunique{background:white;border:1px solid #E0E0E0;border-radius:10px;}"));
    auto* l = new QVBoxLayout(f);
    auto* tete = new QHBoxLayout;
    QString titre = ParentApi::texte(c, "titre").trimmed();
    // The title is optional on the form, so a row with an empty or blank one is shown under a
    // general heading.
    if (titre.isEmpty()) titre = QStringLiteral("Communiqué");
    auto* t = new QLabel(titre, f);
    t->setObjectName(QStringLiteral("titreCommunique"));
    t->setStyleSheet(QStringLiteral("font-weight:bold;"));
    tete->addWidget(t, 1);
    // The tag appears only for the exact value "oui". A row marked so but without a number shows
    // "SMS: 0".
    if (ParentApi::texte(c, "sms_envoye") == QLatin1String("oui")) {
        QString nb = ParentApi::texte(c, "nb_destinataires");
        if (nb.isEmpty()) nb = QStringLiteral("0");
        auto* tag = parent_ui::puce(QStringLiteral("SMS: ") + nb, parent_ui::vert, f);
        tag->setObjectName(QStringLiteral("tagSms"));
        tete->addWidget(tag);
    }
    auto* corbeille = new QPushButton(f);
    corbeille->setObjectName(QStringLiteral("supprimerCommunique"));
    corbeille->setAccessibleName(QStringLiteral("Supprimer"));
    corbeille->setToolTip(QStringLiteral("Supprimer"));
    corbeille->setFlat(true);
    poserIcone(corbeille, QStringLiteral("delete"), QColor(0xC6, 0x28, 0x28));
    // The identifier is copied into the click handler because `c` refers to a row of _publies, and
    // that list is replaced at each reload.
    const QString id = ParentApi::texte(c, "id");
    connect(corbeille, &QPushButton::clicked, this, [this, id] { _supprimer(id); });
    tete->addWidget(corbeille);
    l->addLayout(tete);
    auto* m = new QLabel(ParentApi::texte(c, "message"), f);
    m->setWordWrap(true);
    l->addWidget(m);
    auto* d = new QLabel(ParentApi::texte(c, "date_creation"), f);
    d->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    l->addWidget(d);
    return f;
}

QString CommuniquesEcoleScreen::typeCommunique() const { return _modeApprenant ? QStringLiteral("individuel") : QStringLiteral("ordinaire"); }

// Checks what the user has to fill in and explains what is missing; the sending itself is left to
// _envoyerCommunique(). A message made only of blanks counts as empty.
void CommuniquesEcoleScreen::_publier()
{
    if (_message->toPlainText().trimmed().isEmpty()) {
        note(QStringLiteral("Saisissez le message du communiqué."), BarreMessage::orange());
        return;
    }
    // Without this test, an empty matricule would send four blank targets, the same as a message
    // to the whole school apart from its type.
    if (_modeApprenant && _matricule->text().trimmed().isEmpty()) {
        note(QStringLiteral("Indiquez le matricule de l'apprenant."), BarreMessage::orange());
        return;
    }
    _envoyerCommunique();
}

QCoro::Task<> CommuniquesEcoleScreen::_envoyerCommunique()
{
    const QString message = _message->toPlainText().trimmed();
    // The second test stops another publication while one is under way, even if the call does not
    // come from the button.
    if (message.isEmpty() || _publication) co_return;
    QPointer<CommuniquesEcoleScreen> moi(this);
    _publication = true;
    redessiner();
    // The target and the form fields are read before the wait, so what the user types meanwhile
    // does not alter the announcement being sent.
    const QStringList c = cibles();
    ChampsFormulaire champs = champsDe(QStringLiteral("action"), QStringLiteral("create_communique"), QStringLiteral("idm"), _idm, QStringLiteral("id_suc"), _idsuc);
    champs.append(qMakePair(QStringLiteral("type"), typeCommunique()));
    champs.append(qMakePair(QStringLiteral("titre"), _titre->text().trimmed()));
    champs.append(qMakePair(QStringLiteral("message"), message));
    // Sent as the text "1" or "0", following the switch, which starts checked.
    champs.append(qMakePair(QStringLiteral("send_sms"), QString::number(_sms->isChecked() ? 1 : 0)));
    champs.append(qMakePair(QStringLiteral("cible_section"), c[0]));
    champs.append(qMakePair(QStringLiteral("cible_optiona"), c[1]));
    champs.append(qMakePair(QStringLiteral("cible_classe"), c[2]));
    champs.append(qMakePair(QStringLiteral("cible_matricule"), c[3]));
    const ReponseParent r = co_await appelCommuniques(champs, 60, true);
    if (!moi) co_return;
    if (r.succes()) {
        // A missing "sms" or "push" part does not fail: toObject() then gives an empty object, and
        // its "message" is an undefined value.
        const QString sms = ParentApi::texte(r.donnees.value(QStringLiteral("sms")).toObject().value(QStringLiteral("message")));
        const QString push = ParentApi::texte(r.donnees.value(QStringLiteral("push")).toObject().value(QStringLiteral("message")));
        qInfo().noquote() << QStringLiteral("COMMUNIQUE ▶ SMS: ") + sms;
        qInfo().noquote() << QStringLiteral("COMMUNIQUE ▶ PUSH: ") + push;
        // With "3 SMS" and "2 notifications" in the reply, the bar reads "Communiqué publié. 3 SMS
        // · 2 notifications". The separator is added only when there is a push text.
        QString texte = QStringLiteral("Communiqué publié. ") + sms;
        if (!push.isEmpty()) texte += QStringLiteral(" · ") + push;
        // _publication is still set on this path; apresPublication() clears it when its reloads
        // are done.
        co_await apresPublication(texte);
        co_return;
    }
    // A refusal carries the server's own reason, with "Échec." as the fallback text; any other
    // failure is shown as a connection problem. In both cases the form keeps its content, so the
    // user can try again without retyping.
    if (r.refus()) note(r.texteEchec(QStringLiteral("Échec."), {}), BarreMessage::rouge());
    else note(texte_parent::connexionReessayez, BarreMessage::rouge());
    _publication = false;
    redessiner();
}

QCoro::Task<> CommuniquesEcoleScreen::apresPublication(QString texte)
{
    QPointer<CommuniquesEcoleScreen> moi(this);
    note(texte, BarreMessage::vert());
    // Only the title and the message are emptied. The target and the SMS switch stay, so the count
    // requested below is for the same recipients. Clearing a filled message also triggers
    // redessiner(), which is why the button must still be marked as publishing at this point.
    _titre->clear();
    _message->clear();
    // The button reads "Publication…" until the list and the count are fresh.
    co_await _loadListe();
    if (!moi) co_return;
    co_await _refreshCount();
    if (!moi) co_return;
    // Reached whether or not the two reloads succeeded, since neither reports a failure to this
    // method; the button is thus given back in both cases.
    _publication = false;
    redessiner();
}

// Asks for confirmation, sends the deletion, then reloads the list before saying how it went. `id`
// is a copy, as the card it came from may be rebuilt while the dialog is open.
QCoro::Task<> CommuniquesEcoleScreen::_supprimer(QString id)
{
    QPointer<CommuniquesEcoleScreen> moi(this);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("dialogueSuppressionCommunique"));
    d->setWindowTitle(QStringLiteral("Supprimer le communiqué"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Supprimer le communiqué"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    l->addWidget(titre);
    l->addWidget(new QLabel(QStringLiteral("Ce communiqué ne sera plus visible par les parents."), d));
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = parent_ui::bouton(QStringLiteral("Annuler"), QStringLiteral("annuler"), d);
    auto* supprimer = parent_ui::bouton(QStringLiteral("Supprimer"), QStringLiteral("supprimer"), d, QStringLiteral("QPushButton{color:#C62828;font-weight:bold;}"));
    boutons->addWidget(annuler);
    boutons->addWidget(supprimer);
    l->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(supprimer, &QPushButton::clicked, d, &QDialog::accept);
    // open() returns at once and the coroutine waits for finished() instead, so the event loop
    // keeps running and no nested loop is started as with exec().
    d->open();
    const int choix = co_await qCoro(d, &QDialog::finished);
    // The dialog is a child of the screen and is destroyed with it, so the screen has to be tested
    // before `d` is used again.
    if (!moi) co_return;
    d->deleteLater();
    // Closing the dialog with Escape counts as a rejection, the same as "Annuler"; only
    // "Supprimer" goes further.
    if (choix != QDialog::Accepted) co_return;
    const ReponseParent r = co_await appelCommuniques(champsDe(QStringLiteral("action"), QStringLiteral("delete_communique"), QStringLiteral("idm"), _idm,
                                                               QStringLiteral("id"), id),
                                                      60, true);
    if (!moi) co_return;
    // When the call itself failed, the method ends here without reloading, and the list stays as
    // it was.
    if (r.exception()) {
        note(QStringLiteral("Erreur suppression."), BarreMessage::rouge());
        co_return;
    }
    // The list is refreshed before the message, so "Communiqué supprimé." does not appear above a
    // list that has yet to be reloaded. `r` is a local of the coroutine, so the result of the
    // deletion is still there after this wait.
    co_await _loadListe();
    if (!moi) co_return;
    // A refusal says why; the list, reloaded, still holds the communiqué.
    if (r.refus()) note(r.texteEchec(QStringLiteral("Erreur suppression."), {}), BarreMessage::rouge());
    else note(QStringLiteral("Communiqué supprimé."), BarreMessage::vert());
}
}
