/*
 * Decides whether a protected action may go on, by comparing a typed password with the
 * administrator's one. autoriser is the usual entry: it asks actif for the state of the guard and
 * hands over to verifier, which shows the dialog and judges the entry through _correspond.
 * appliquerDepuisConnexion and enregistrer fill the two settings the others read, one from the
 * account's data and one from a user's choice. Since the methods are coroutines, the screen and
 * the services can change during a wait, so the screen is held by a QPointer and tested again
 * before it is used.
 */
#include "comptes/admin_guard.h"
#include "components/icone.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "plateforme/secrets.h"
#include "services/api_http.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

// The map comes by value, so the coroutine owns it across its wait. prefs is a reference and is
// used only before that wait; keep it so, or the caller must hold the store until the task ends.
QCoro::Task<> AdminGuard::appliquerDepuisConnexion(PreferencesStore& prefs, QVariantMap compte)
{
    const QVariant v = compte.value(QStringLiteral("exiger_mdp_suppression"));
    // A present value is reduced to two states: "oui" stays "oui", and anything else, such as "1",
    // becomes "non".
    if (!valeurVide(v))
        prefs.setString(QString::fromLatin1(cleExiger), texteValeur(v) == QLatin1String("oui") ? QStringLiteral("oui") : QStringLiteral("non"));
    QVariant m = compte.value(QStringLiteral("mdpadmin"));
    // The second key is tried only when the first is missing, null or the text "null". An empty
    // text under the first key does not lead to the second.
    if (!m.isValid() || m.isNull() || texteValeur(m) == QLatin1String("null")) m = compte.value(QStringLiteral("mdp_admin"));
    if (m.isValid() && !m.isNull()) {
        const QString t = texteValeur(m);
        // A blank password is skipped, so it cannot erase the one already stored. The text is
        // trimmed because _correspond compares it with a trimmed entry.
        if (!t.trimmed().isEmpty() && t != QLatin1String("null"))
            co_await Secrets::ecrire(QString::fromLatin1(secret::mdpAdmin), t.trimmed());
    }
}

QCoro::Task<QString> AdminGuard::mdpDepuis(PreferencesStore&)
{
    // An absent value becomes an empty text, so callers have a single case to test for "no
    // password".
    const QString m = (co_await Secrets::lire(QString::fromLatin1(secret::mdpAdmin))).value_or(QString()).trimmed();
    if (m.isEmpty() || m == QLatin1String("null") || m == QLatin1String("no")) co_return QString();
    co_return m;
}

QCoro::Task<bool> AdminGuard::actif()
{
    // Held, not referred to: the store outlives a reset of the services while this waits.
    const std::shared_ptr<PreferencesStore> magasin = PreferencesService::instance().partage();
    PreferencesStore& p = *magasin;
    // The switch is tested first, so the credential store is not read when it is off. With the
    // switch on but no password set, the guard still counts as off: autoriser then lets the action
    // through without asking.
    if (p.texte(QString::fromLatin1(cleExiger)) != QLatin1String("oui")) co_return false;
    co_return !(co_await mdpDepuis(p)).isEmpty();
}

bool AdminGuard::_correspond(const QString& saisi, const QString& mdpAdmin, const QString& mdpUtilisateur)
{
    // Only the entry is trimmed here. A blank entry is refused at once, and an empty reference
    // password matches nothing, so with both references empty every entry is refused.
    const QString t = saisi.trimmed();
    if (t.isEmpty()) return false;
    return (!mdpAdmin.isEmpty() && t == mdpAdmin) || (!mdpUtilisateur.isEmpty() && t == mdpUtilisateur);
}

QCoro::Task<bool> AdminGuard::autoriser(QWidget* ecran, QString raison)
{
    QPointer<QWidget> garde(ecran);
    // This test comes before the one on the screen: with the guard off the answer is true even if
    // the screen closed during the wait.
    if (!(co_await actif())) co_return true;
    if (!ecranToujoursAffiche(garde)) co_return false;
    co_return co_await verifier(garde, raison);
}

QCoro::Task<bool> AdminGuard::verifier(QWidget* ecran, QString raison)
{
    QPointer<QWidget> garde(ecran);
    const std::shared_ptr<PreferencesStore> magasin = PreferencesService::instance().partage();
    PreferencesStore& p = *magasin;
    const QString mdpAdmin = co_await mdpDepuis(p);
    QString mdpUtilisateur;
    // The user's own password is accepted too, but only for the role "Admin". For other roles
    // mdpUtilisateur stays empty and _correspond ignores it.
    if (p.texte(QStringLiteral("role")) == QLatin1String("Admin"))
        mdpUtilisateur = (co_await Secrets::lire(QString::fromLatin1(secret::motDePasse))).value_or(QString());
    // Both reads are waits during which the screen may be destroyed; this test must stay ahead of
    // garde->window().
    if (!ecranToujoursAffiche(garde)) co_return false;

    // The parent is the top-level window, so the dialog does not depend on the life of the screen
    // alone.
    auto* d = new QDialog(garde->window());
    d->setObjectName(QStringLiteral("DialogueAutorisationAdmin"));
    d->setWindowTitle(QStringLiteral("Autorisation Admin"));
    d->setAccessibleName(QStringLiteral("Autorisation Admin"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Autorisation Admin"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* defil = new QScrollArea(d);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defil);
    auto* lc = new QVBoxLayout(contenu);
    auto* texte = new QLabel(raison.isEmpty() ? QStringLiteral("Cette action exige le mot de passe Admin.")
                                              : QStringLiteral("Cette action exige le mot de passe Admin :\n") + raison,
                             contenu);
    texte->setObjectName(QStringLiteral("raison"));
    texte->setWordWrap(true);
    auto* aide = new QLabel(QStringLiteral("Réglage d'entreprise. Un Admin peut le désactiver dans Profil → « Conditionner la suppression "
                                           "ou la modification par un mot de passe Admin »."),
                            contenu);
    aide->setWordWrap(true);
    aide->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    auto* champ = new QLineEdit(contenu);
    champ->setObjectName(QStringLiteral("mdpAdmin"));
    champ->setEchoMode(QLineEdit::Password);
    champ->setPlaceholderText(QStringLiteral("Mot de passe Admin"));
    champ->setAccessibleName(QStringLiteral("Mot de passe Admin"));
    actionChamp(champ, icone(QStringLiteral("lock")), BordChamp::Debut, QStringLiteral("Mot de passe Admin"));
    auto* etiquette = new QLabel(QStringLiteral("Mot de passe Admin"), contenu);
    etiquette->setBuddy(champ);
    lc->addWidget(texte);
    lc->addWidget(aide);
    lc->addWidget(ligneIcone(QStringLiteral("lock"), 16, etiquette));
    lc->addWidget(champ);
    defil->setWidget(contenu);
    l->addWidget(defil, 1);
    auto* lb = new QHBoxLayout;
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annuler"));
    auto* valider = new QPushButton(QStringLiteral("Valider"), d);
    valider->setObjectName(QStringLiteral("valider"));
    for (auto* b : {annuler, valider}) {
        // QDialog clicks an auto-default button on Enter. Without this, Enter in the field would
        // also press a button besides firing returnPressed.
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
    }
    lb->addStretch();
    lb->addWidget(annuler);
    lb->addWidget(valider);
    l->addLayout(lb);

    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // The lambda copies both passwords. A wrong entry leaves the dialog open for another try, with
    // the message on the screen, or on the dialog if the screen is gone.
    QObject::connect(valider, &QPushButton::clicked, d, [d, champ, mdpAdmin, mdpUtilisateur, garde] {
        if (_correspond(champ->text(), mdpAdmin, mdpUtilisateur)) {
            d->accept();
            return;
        }
        BarreMessage::afficher(garde ? garde.data() : d, QStringLiteral("Mot de passe incorrect"), BarreMessage::rouge(), 4000);
    });
    // Enter answers at once: a wrong password there refuses without a message.
    QObject::connect(champ, &QLineEdit::returnPressed, d, [d, champ, mdpAdmin, mdpUtilisateur] {
        d->done(_correspond(champ->text(), mdpAdmin, mdpUtilisateur) ? QDialog::Accepted : QDialog::Rejected);
    });

    d->setModal(true);
    // open() returns at once, and the result arrives through the finished signal awaited below.
    // Closing by accept, reject or done emits it, so every way out resumes the coroutine.
    d->open();
    champ->setFocus();
    const int resultat = co_await qCoro(d, &QDialog::finished);
    // The dialog itself emits finished, so it is deleted from the event loop and not in the middle
    // of its own signal.
    d->deleteLater();
    co_return resultat == QDialog::Accepted;
}

QCoro::Task<bool> AdminGuard::enregistrer(bool exiger, QString mdp)
{
    // Both settings are stored here before the server is asked, so a false result does not undo
    // them on the device.
    prefs().setString(QString::fromLatin1(cleExiger), exiger ? QStringLiteral("oui") : QStringLiteral("non"));
    co_await Secrets::ecrire(QString::fromLatin1(secret::mdpAdmin), mdp.trimmed());
    // Read after the waits: the store may have been replaced meanwhile.
    const std::shared_ptr<PreferencesStore> magasin = PreferencesService::instance().partage();
    PreferencesStore& p = *magasin;
    const QString mdpUtilisateur = (co_await Secrets::lire(QString::fromLatin1(secret::motDePasse))).value_or(QString());
    const ChampsFormulaire champs = {{QStringLiteral("action"), QStringLiteral("set")},
                                     {QStringLiteral("idm"), p.texte(QStringLiteral("idm"))},
                                     {QStringLiteral("email"), p.texte(QStringLiteral("email"))},
                                     {QStringLiteral("password"), mdpUtilisateur},
                                     {QStringLiteral("exiger"), exiger ? QStringLiteral("oui") : QStringLiteral("non")},
                                     {QStringLiteral("mdpadmin"), mdp.trimmed()}};
    const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_securite_admin.php"), champs, std::chrono::seconds(15));
    co_return r.succes();
}
}
