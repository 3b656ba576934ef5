// The console's sending sheets (one merchant, the merchants targeted, parents) and the reserved
// options, against the demo server: the reachability line, the requests in order, the refusals
// of missing input, and what lands in the recipients' inboxes.
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "requetes_console.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/liste_adaptative.h"
#include "console_operateur/console_api.h"
#include "console_operateur/feuilles_envoi_console.h"
#include "console_operateur/saas_notifications_screen.h"
#include "plateforme/secrets.h"
#include "scripts_comptes.h"
#include "scripts_console_operateur.h"
#include "services/jeton_operateur.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QUrlQuery>

using namespace zolt;
using namespace zolt::test;

namespace {
// Merchant sends and all the reachability checks, those for parents included, go to this script;
// the sends to parents go to the next one. The tests pick the script accordingly when they count
// requests.
const QString scriptSaas = QStringLiteral("/zolt/mob/api_saas_notifications.php");
const QString scriptPush = QStringLiteral("/zolt/mob/api_push.php");

// Opens the console on a known population: six merchants, four in Congo and two in Gabon, and two
// parents. Merchants 5 and 6 and the first parent have the application. The window owns the
// screen, so e is valid only as long as f is.
class EnvoiConsole : public ZoltTest {
protected:
    std::unique_ptr<Fenetre> f;
    SaasNotificationsScreen* e = nullptr;
    void SetUp() override
    {
        ZoltTest::SetUp();
        serveur().garderRequetes(500);
        // The idm run from 600000001 to 600000006 and the sys dates from 1 to 6 December, so the
        // newest-first table shows merchant 6, then 5. The patterns leave room for one digit,
        // which keeps i below 10.
        for (int i = 1; i <= 6; ++i)
            demo::console::ajouterMarchand(serveur(), {{"idm", QStringLiteral("60000000%1").arg(i)},
                                                       {"entreprise", QStringLiteral("Marchand %1").arg(i)},
                                                       {"pays", i <= 4 ? "Congo" : "Gabon"},
                                                       {"sys", QStringLiteral("2026-12-0%1 08:00:00").arg(i)}});
        // Merchants 5 and 6 (Gabon) and one parent have polled their inbox once: they have the application.
        lecteur("600000005");
        lecteur("600000006");
        lecteur("0990000001");
        demo::console::ajouterParent(serveur(), "0990000001");
        demo::console::ajouterParent(serveur(), "0990000002");
        // The operator's token is stored before the screen is created, because the screen starts
        // loading as soon as it is shown.
        ASSERT_TRUE(attendre(Secrets::ecrire(JetonOperateur::cle(), demo::console::emettreJeton(serveur()))));
        f = std::make_unique<Fenetre>(1366, 800);
        e = new SaasNotificationsScreen;
        f->nav->push(e);
        // The rows and the number of targets are two separate values, so both are awaited; a test
        // that went on earlier could read a target count not yet filled in.
        ASSERT_TRUE(attendreQue([&] { return e->pret() && !e->chargement() && e->lignes().size() == 6 && e->cibles() == 6; }));
    }
    // The window goes first, so that the screen and its sheets are destroyed while what the base
    // fixture provides is still there.
    void TearDown() override
    {
        f.reset();
        ZoltTest::TearDown();
    }
    // Marks an inbox as having been polled. The key is an idm for a merchant and a telephone
    // number for a parent. The table is created if needed, since no real poll has taken place yet,
    // and a repeated key is ignored.
    void lecteur(const QString& cle)
    {
        serveur().stockage().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS push_lecteurs (cle TEXT PRIMARY KEY)"));
        serveur().stockage().execute(QStringLiteral("INSERT OR IGNORE INTO push_lecteurs (cle) VALUES (?)"), {cle});
    }
    QList<demo::Requete> requetes(const QString& chemin, const QString& action) { return requetesAction(serveur(), chemin, action); }
    static QStringList nomsChamps(const demo::Requete& q) { return nomsChampsRequete(q); }
    // Waits for a sheet of that name that is visible and not closed, because a closed one may
    // still be among the window's children when the next opens. If several qualify, the last one
    // found is returned; if none appears in time the result is null, which the callers test first.
    template <typename T>
    T* feuille(const QString& nom)
    {
        T* t = nullptr;
        attendreQue([&] {
            for (auto* w : f->fenetre->findChildren<T*>(nom))
                if (w->isVisible() && !w->estFermee()) t = w;
            return t != nullptr;
        });
        return t;
    }
    QString derniereBarre() const
    {
        const QStringList t = BarreMessage::textesVisibles(f->fenetre.get());
        return t.isEmpty() ? QString() : t.last();
    }
    // Several bars can be on screen together, so one with both the text and the background is
    // enough. The colour is part of the check because it tells a refusal of input (orange), a
    // failure (red) and a success (green) apart.
    bool barreAffichee(const QString& texte, const QColor& couleur) const
    {
        for (auto* b : BarreMessage::visibles(f->fenetre.get()))
            if (b->text() == texte && b->fond() == couleur) return true;
        return false;
    }
    // The column name is put into the statement because SQL cannot bind one; the tests pass idm or
    // tel, and the key itself is bound. Rows come oldest first as titre|message|lien, so a message
    // without a link ends with a bar, as in "Nouveauté|Bonjour|".
    QStringList boite(const QString& colonne, const QString& cle)
    {
        QStringList r;
        for (const auto& l : serveur().stockage().query(QStringLiteral("SELECT titre, message, lien FROM push_boite WHERE %1 = ? ORDER BY id").arg(colonne), {cle}))
            r << l.value("titre").toString() + "|" + l.value("message").toString() + "|" + l.value("lien").toString();
        return r;
    }
};
}

// Tests the pure functions without window or server: the line for the recipients, the summary of a
// send and the check of a link.
TEST(LigneJoignablesConsole, LeTexteEtLaCouleurSuiventLesNombres)
{
    struct Cas {
        std::optional<Joignables> r;
        const char* texte;
        QColor couleur;
    };
    const QColor grisBleu(0x60, 0x7D, 0x8B), orange(0xEF, 0x6C, 0x00), bleu(0x15, 0x65, 0xC0), rouge(0xC6, 0x28, 0x28), vert(0x2E, 0x7D, 0x32);
    // The pair is the number of recipients, then how many have the application. No value means the
    // check is still running, and -1 that it failed. A total of 0 or 1 takes the wording for one
    // recipient, so {0, 0} reads like {1, 0}; from 2 up the counts are shown, orange when nobody
    // can be reached.
    const Cas cas[] = {
        {std::nullopt, "Vérification des destinataires…", grisBleu},
        {Joignables{-1, -1}, "Impossible de vérifier les destinataires.", grisBleu},
        {Joignables{3, 0}, "0 sur 3 destinataire(s) ont l'application et recevront la notification.", orange},
        {Joignables{3, 2}, "2 sur 3 destinataire(s) ont l'application et recevront la notification.", bleu},
        {Joignables{1, 0}, "Ce destinataire n'a pas l'application : il ne recevra pas la notification.", rouge},
        {Joignables{0, 0}, "Ce destinataire n'a pas l'application : il ne recevra pas la notification.", rouge},
        {Joignables{1, 1}, "Ce destinataire a l'application : il recevra la notification.", vert},
    };
    for (const Cas& c : cas) {
        const LigneJoignables l = ligneJoignables(c.r);
        EXPECT_EQ(l.texte, QString::fromUtf8(c.texte));
        EXPECT_EQ(l.couleur, c.couleur) << c.texte;
    }
    // Numbers are read whether they come as 3 or "3". The merchants' part appears when it is asked
    // for and present in the reply, and a missing count is shown as 0.
    EXPECT_EQ(messageEnvoiConsole({{"ok", 2}, {"tokens", "3"}, {"entreprises", 4}}, true), "Notification envoyée : 2 / 3 appareil(s) · 4 entreprise(s).");
    EXPECT_EQ(messageEnvoiConsole({{"ok", 2}, {"tokens", 3}}, true), "Notification envoyée : 2 / 3 appareil(s).");
    EXPECT_EQ(messageEnvoiConsole({{"entreprises", 4}}, false), "Notification envoyée : 0 / 0 appareil(s).");
    for (const char* bon : {"https://zolt.test/promo", "http://exemple.cd/a?b=1"}) EXPECT_TRUE(lienConsoleValide(bon)) << bon;
    for (const char* mauvais : {"javascript:alert(1)", "file:///etc/passwd", "zolt.test", "https://", "tel:0990000001"})
        EXPECT_FALSE(lienConsoleValide(mauvais)) << mauvais;
}

// Follows one sheet from the reachability check through three refusals to a successful send, so
// each stage starts from the fields the former left.
TEST_F(EnvoiConsole, UnMarchandVerifieRefuseLesSaisiesManquantesPuisEnvoieDansSaBoite)
{
    QWidget* ligne5 = e->liste()->vueTable()->findChildren<QAbstractButton*>("actionNotifier").at(1);   // newest first: merchant 5
    QTest::mouseClick(ligne5, Qt::LeftButton);
    auto* s = feuille<FeuilleEnvoiMarchands>("envoiMarchands");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s, "titreFeuille")->text(), "Notifier : Marchand 5");
    ASSERT_TRUE(attendreQue([&] { return s->joignables().has_value(); }));
    EXPECT_EQ(trouver<QLabel>(s, "ligneJoignables")->text(), "Ce destinataire a l'application : il recevra la notification.");
    patienter(50);
    // The picture goes to the folder named by ZOLT_CAPTURES, or to the test's own folder when the
    // variable is not set. It is for looking at; no check depends on it.
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("console_envoi.png"));
    const auto verif = requetes(scriptSaas, "joignables");
    ASSERT_EQ(verif.size(), 1);
    // The list is compared in order, so it pins the sequence of the fields as well as their names.
    // The filters are sent even for a single merchant; cible_type and idm are what single it out.
    EXPECT_EQ(nomsChamps(verif.first()), (QStringList{"idm_admin", "search", "pays", "etat", "commune", "sys_debut", "sys_fin", "action",
                                                     "cible_type", "idm", "jeton"}));
    EXPECT_EQ(verif.first().champ("cible_type"), "entreprise_one");
    EXPECT_EQ(verif.first().champ("idm"), "600000005");

    struct Refus {
        const char* message;
        bool lienLibre;
        const char* lien;
        const char* attendu;
    };
    // Each case gets past the check that stopped the one before: a blank message, then a message
    // with a blank link, then a link with a refused scheme. The three texts differ, so a bar left
    // from an earlier case cannot satisfy a later one.
    for (const Refus& r : {Refus{"  ", false, "", "Saisissez le message."}, Refus{"Promo", true, " ", "Saisissez le lien à joindre."},
                           Refus{"Promo", true, "javascript:alert(1)", "Lien invalide : https://… attendu."}}) {
        trouver<QPlainTextEdit>(s, "champMessage")->setPlainText(QString::fromUtf8(r.message));
        cliquer(s, r.lienLibre ? "puceLienLibre" : "puceAucun");
        // The link field is shown only while the free link is selected.
        EXPECT_EQ(trouver<QLineEdit>(s, "champLien")->isVisible(), r.lienLibre);
        trouver<QLineEdit>(s, "champLien")->setText(QString::fromUtf8(r.lien));
        cliquer(s, "boutonEnvoyer");
        EXPECT_TRUE(barreAffichee(QString::fromUtf8(r.attendu), BarreMessage::orange())) << r.attendu;
    }
    // The three refusals happened in the sheet; none of them reached the server.
    EXPECT_TRUE(requetes(scriptSaas, "envoyer").isEmpty());

    // The loop left "Promo" as the message and the free link selected, so a title and a link are
    // all that is missing. A title of spaces is replaced by ZOLT, as the inbox shows below.
    trouver<QLineEdit>(s, "champTitre")->setText("   ");
    trouver<QLineEdit>(s, "champLien")->setText(" https://zolt.test/promo ");
    cliquer(s, "boutonEnvoyer");
    // The sheet may be deleted once it closes, so the wait goes through a QPointer, which turns
    // null, and counts either state as done. A raw pointer could be read after the deletion.
    ASSERT_TRUE(attendreQue([&, gs = QPointer<FeuilleBas>(s)] { return !gs || gs->estFermee(); }));
    const auto envois = requetes(scriptSaas, "envoyer");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(nomsChamps(envois.first()), (QStringList{"idm_admin", "search", "pays", "etat", "commune", "sys_debut", "sys_fin", "action",
                                                      "titre", "message", "lien_type", "lien", "idm", "jeton"}));
    EXPECT_TRUE(barreAffichee("Notification envoyée : 1 / 1 appareil(s) · 1 entreprise(s).", BarreMessage::vert()));
    EXPECT_EQ(boite("idm", "600000005"), QStringList{"ZOLT|Promo|https://zolt.test/promo"});
    // The other merchant with the application received nothing, so the send was limited to the
    // chosen idm.
    EXPECT_TRUE(boite("idm", "600000006").isEmpty());
}

TEST_F(EnvoiConsole, LeGroupeFiltreEstNotifieSansConfirmationEtSansLienQuandAucun)
{
    auto* pays = trouver<QComboBox>(e, "filtrePays");
    // Three entries: the two countries and one more. The list is filled after loading, so
    // searching for "Gabon" earlier could find nothing.
    ASSERT_TRUE(attendreQue([&] { return pays->count() == 3; }));
    const int gabon = pays->findText("Gabon");
    pays->setCurrentIndex(gabon);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it to start the filtering.
    emit pays->activated(gabon);
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && e->cibles() == 2 && e->lignes().size() == 2; }));
    auto* fab = trouver<QPushButton>(e, "notifierCibles");
    EXPECT_TRUE(fab->isVisible());
    EXPECT_EQ(fab->text(), "Notifier 2 cible(s)");
    cliquer(e, "notifierCibles");
    auto* s = feuille<FeuilleEnvoiMarchands>("envoiMarchands");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s, "titreFeuille")->text(), "Notifier 2 entreprise(s)");
    ASSERT_TRUE(attendreQue([&] { return s->joignables().has_value(); }));
    EXPECT_EQ(trouver<QLabel>(s, "ligneJoignables")->text(), "2 sur 2 destinataire(s) ont l'application et recevront la notification.");
    // A group is checked as entreprise, a single merchant as entreprise_one.
    EXPECT_EQ(requetes(scriptSaas, "joignables").last().champ("cible_type"), "entreprise");
    trouver<QLineEdit>(s, "champTitre")->setText(" Nouveauté ");
    trouver<QPlainTextEdit>(s, "champMessage")->setPlainText(" Bonjour ");
    cliquer(s, "puceLienLibre");
    // A link is typed and then the choice goes back to none: the leftover text must not travel
    // with the message, which the missing field checked below confirms.
    trouver<QLineEdit>(s, "champLien")->setText("https://zolt.test");
    cliquer(s, "puceAucun");
    cliquer(s, "boutonEnvoyer");
    ASSERT_TRUE(attendreQue([&, gs = QPointer<FeuilleBas>(s)] { return !gs || gs->estFermee(); }));
    const auto envoi = requetes(scriptSaas, "envoyer_groupe");
    ASSERT_EQ(envoi.size(), 1);
    EXPECT_FALSE(nomsChamps(envoi.first()).contains("lien"));
    EXPECT_EQ(envoi.first().champ("lien_type"), "none");
    // The group is described by the filters and not by a list of idm: pays=Gabon is what makes the
    // server choose merchants 5 and 6.
    EXPECT_EQ(envoi.first().champ("pays"), "Gabon");
    EXPECT_EQ(envoi.first().champ("titre"), "Nouveauté");
    EXPECT_TRUE(barreAffichee("Notification envoyée : 2 / 2 appareil(s) · 2 entreprise(s).", BarreMessage::vert()));
    EXPECT_EQ(boite("idm", "600000006"), QStringList{"Nouveauté|Bonjour|"});
    EXPECT_TRUE(boite("idm", "600000001").isEmpty());
}

TEST_F(EnvoiConsole, UnEnvoiRefuseOuSansReseauLaisseLaFeuilleOuverteEtRemplie)
{
    // With an empty name the title falls back on the idm. This merchant has never polled its
    // inbox, hence the line saying that the message will not arrive.
    e->_envoyer("600000001", "");
    auto* s = feuille<FeuilleEnvoiMarchands>("envoiMarchands");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s, "titreFeuille")->text(), "Notifier : 600000001");
    ASSERT_TRUE(attendreQue([&] { return s->joignables().has_value(); }));
    EXPECT_EQ(trouver<QLabel>(s, "ligneJoignables")->text(), "Ce destinataire n'a pas l'application : il ne recevra pas la notification.");
    trouver<QPlainTextEdit>(s, "champMessage")->setPlainText("Relance");
    struct Cas {
        demo::Reponse reponse;
        const char* attendu;
    };
    // The service's own text is shown when there is one, "Échec." when the refusal has none, and a
    // cut connection has its own wording.
    const Cas cas[] = {{demo::Reponse::json({{"status", "error"}, {"message", "Quota dépassé"}}), "Quota dépassé"},
                       {demo::Reponse::json({{"status", "error"}}), "Échec."},
                       {demo::Reponse::coupure(), "Connexion impossible."}};
    for (const Cas& c : cas) {
        // The answer is forced after the first reachability check has ended, because that check
        // uses the same script and would receive the forced reply too.
        serveur().forcer(scriptSaas, c.reponse);
        cliquer(s, "boutonEnvoyer");
        ASSERT_TRUE(attendreQue([&] { return barreAffichee(QString::fromUtf8(c.attendu), BarreMessage::rouge()); })) << c.attendu;
        // The bar can appear before the sheet has finished its send, so the end of the send is
        // awaited before the button is tested.
        ASSERT_TRUE(attendreQue([&] { return !s->envoiEnCours(); }));
        EXPECT_FALSE(s->estFermee());
        EXPECT_TRUE(trouver<QPushButton>(s, "boutonEnvoyer")->isEnabled());
        // The typed text survives each failure, so the operator can try again without writing it
        // anew.
        EXPECT_EQ(trouver<QPlainTextEdit>(s, "champMessage")->toPlainText(), "Relance");
    }
    serveur().nePlusForcer(scriptSaas);
    // A failed check still lets the operator send.
    serveur().forcer(scriptSaas, demo::Reponse::brut("<html>", "text/html"));
    // Called without arguments, the method opens the sheet for the filtered group. It hands the
    // sheet back, which tells it apart from the first one, still open under the same name.
    auto* groupe = qobject_cast<FeuilleEnvoiMarchands*>(e->_envoyer());
    ASSERT_NE(groupe, nullptr);
    // A failed check still sets a value, so this wait ends in that case too; the label then tells
    // failure from success.
    ASSERT_TRUE(attendreQue([&] { return groupe->joignables().has_value(); }));
    EXPECT_EQ(trouver<QLabel>(groupe, "ligneJoignables")->text(), "Impossible de vérifier les destinataires.");
    EXPECT_TRUE(trouver<QPushButton>(groupe, "boutonEnvoyer")->isEnabled());
    serveur().nePlusForcer(scriptSaas);
}

TEST_F(EnvoiConsole, LesParentsUnNumeroVerifieApresLaFrappeEtTousDemandentConfirmation)
{
    cliquer(e, "notifierParents");
    auto* s = feuille<FeuilleEnvoiParents>("envoiParents");
    ASSERT_NE(s, nullptr);
    // The sheet makes a first check as soon as it opens, with an empty number. Waiting for its end
    // keeps that request out of the count taken below.
    ASSERT_TRUE(attendreQue([&] { return s->joignables().has_value() && !s->verification(); }));
    EXPECT_EQ(requetes(scriptSaas, "joignables").last().champ("cible_type"), "parent_one");
    EXPECT_EQ(requetes(scriptSaas, "joignables").last().champ("tel"), "");
    EXPECT_EQ(trouver<QLabel>(s, "ligneJoignables")->text(), "Ce destinataire n'a pas l'application : il ne recevra pas la notification.");

    trouver<QPlainTextEdit>(s, "champMessage")->setPlainText("Réunion des parents");
    cliquer(s, "boutonEnvoyer");
    // The number is checked before sending, even though the reachability line has already given an
    // answer for the empty one.
    EXPECT_TRUE(barreAffichee("Saisissez le numéro.", BarreMessage::orange()));

    const int avant = requetes(scriptSaas, "joignables").size();
    // Eleven keys, a space and ten digits, must lead to a single check: the pause starts again
    // while typing goes on. The space is dropped from the number sent.
    QTest::keyClicks(trouver<QLineEdit>(s, "champNumeroParent"), " 0990000001");
    // Right after the last key: a fixed wait shorter than the pause would end past it on a
    // busy machine.
    QCoreApplication::processEvents();
    EXPECT_EQ(requetes(scriptSaas, "joignables").size(), avant) << "la vérification attend la fin de la frappe";
    ASSERT_TRUE(attendreQue([&] { return requetes(scriptSaas, "joignables").size() == avant + 1 && !s->verification(); }));
    EXPECT_EQ(requetes(scriptSaas, "joignables").last().champ("tel"), "0990000001");
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(s, "ligneJoignables")->text() == "Ce destinataire a l'application : il recevra la notification."; }));

    trouver<QLineEdit>(s, "champTitre")->clear();
    cliquer(s, "boutonEnvoyer");
    ASSERT_TRUE(attendreQue([&, gs = QPointer<FeuilleBas>(s)] { return !gs || gs->estFermee(); }));
    const auto tel = requetes(scriptPush, "push_tel");
    ASSERT_EQ(tel.size(), 1);
    EXPECT_EQ(nomsChamps(tel.first()), (QStringList{"action", "idm", "tel", "titre", "message", "route", "jeton"}));
    // For one parent a cleared title is sent empty, unlike the send to all parents below, where
    // ZOLT takes its place.
    EXPECT_EQ(tel.first().champ("titre"), "");
    EXPECT_EQ(tel.first().champ("route"), "notifications");
    EXPECT_TRUE(barreAffichee("Notification envoyée : 1 / 1 appareil(s).", BarreMessage::vert()));
    EXPECT_EQ(boite("tel", "0990000001"), QStringList{"|Réunion des parents|"});

    // All parents: always confirmed; "Annuler" sends nothing.
    auto* tous = qobject_cast<FeuilleEnvoiParents*>(e->_envoyerParents());
    ASSERT_NE(tous, nullptr);
    ASSERT_TRUE(attendreQue([&] { return tous->joignables().has_value(); }));
    cliquer(tous, "puceTousParents");
    EXPECT_FALSE(trouver<QLineEdit>(tous, "champNumeroParent")->isVisible());
    // Both conditions are needed: the check made on opening can end first, and verification()
    // alone would then be satisfied by the answer for the single number.
    ASSERT_TRUE(attendreQue([&] { return !tous->verification() && requetes(scriptSaas, "joignables").last().champ("cible_type") == "parent_all"; }));
    // Two parents exist and one of them has polled its inbox, hence 1 out of 2.
    EXPECT_EQ(trouver<QLabel>(tous, "ligneJoignables")->text(), "1 sur 2 destinataire(s) ont l'application et recevront la notification.");
    trouver<QLineEdit>(tous, "champTitre")->clear();
    trouver<QPlainTextEdit>(tous, "champMessage")->setPlainText("Congé vendredi");
    cliquer(tous, "boutonEnvoyer");
    // The box is found straight after the click, so it is opened without holding up the caller;
    // otherwise the test could not go on to press its buttons.
    auto* confirmer = trouver<QMessageBox>(tous, "confirmerTousParents");
    ASSERT_NE(confirmer, nullptr);
    EXPECT_EQ(confirmer->text(), "Envoyer cette notification à TOUS les parents ?");
    cliquer(confirmer, "annulerTousParents");
    // Gives a send started in spite of "Annuler" the time to reach the server before its absence
    // is checked.
    patienter(100);
    EXPECT_TRUE(requetes(scriptPush, "push_all_parents").isEmpty());
    cliquer(tous, "boutonEnvoyer");
    // The cancelled box may still exist under the same name, so the wait asks for a visible one,
    // and the next line looks it up again.
    ASSERT_TRUE(attendreQue([&] {
        auto* q = trouver<QMessageBox>(tous, "confirmerTousParents");
        return q && q->isVisible();
    }));
    cliquer(trouver<QMessageBox>(tous, "confirmerTousParents"), "confirmerEnvoiParents");
    ASSERT_TRUE(attendreQue([&, gs = QPointer<FeuilleBas>(tous)] { return !gs || gs->estFermee(); }));
    const auto envoi = requetes(scriptPush, "push_all_parents");
    ASSERT_EQ(envoi.size(), 1);
    EXPECT_EQ(nomsChamps(envoi.first()), (QStringList{"action", "idm_admin", "titre", "message", "jeton"}));
    EXPECT_EQ(envoi.first().champ("titre"), "ZOLT");
    // This parent has not polled an inbox and is not counted as reachable, yet the message is
    // stored there all the same.
    EXPECT_EQ(boite("tel", "0990000002"), QStringList{"ZOLT|Congé vendredi|"});
}

TEST_F(EnvoiConsole, LesOptionsReserveesOuvrentEtRefermentLaDime)
{
    // The account is made through the accounts script because the option is stored in the comptes
    // table; its idm is then read back by the address.
    demo::comptes::creer(serveur(), {{"nom", "C"}, {"email", "c@zolt.test"}, {"entreprise", ""}, {"secteur", "PME"}}, "mdp-c");
    const QString idm = serveur().stockage().query("SELECT idm FROM comptes WHERE email = 'c@zolt.test'").first().value("idm").toString();
    // Reads the server's table directly, so the checks do not depend on what the sheet displays.
    auto lue = [&] { return serveur().stockage().scalaire("SELECT dime_autorisee FROM comptes WHERE idm = ?", {idm}).toString(); };
    // The three cases form a chain on one account: switched on gives "oui", saved untouched stays
    // "oui", switched off gives "non". Their order matters, because each opens on the state the
    // previous one stored.
    struct Cas {
        bool basculer;
        const char* stocke;
        const char* message;
    };
    // Saving untouched records the state read; each time the sheet opens on the server's state.
    for (const Cas c : {Cas{true, "oui", "Dîme ouverte. Elle apparaîtra dans son Profil à sa prochaine connexion."},
                        Cas{false, "oui", "Dîme ouverte. Elle apparaîtra dans son Profil à sa prochaine connexion."},
                        Cas{true, "non", "Dîme refermée chez ce client."}}) {
        const bool avant = lue() == "oui";
        e->_optionsReservees(idm, "");
        FeuilleBas* s = feuille<FeuilleBas>("optionsReservees");
        ASSERT_NE(s, nullptr);
        // With an empty name the line shows the idm alone; with "Client" it reads "Client · idm"
        // and the number, as checked further down.
        EXPECT_EQ(trouver<QLabel>(s, "marchandOptions")->text(), "idm " + idm);
        auto* inter = trouver<QAbstractButton>(s, "interrupteurDime");
        EXPECT_EQ(inter->isChecked(), avant);
        if (c.basculer) inter->setChecked(!inter->isChecked());
        cliquer(s, "enregistrerOptions");
        // The bar and the stored value are awaited together: in the second case the value is "oui"
        // from the start, so only the bar shows that the save has taken place.
        ASSERT_TRUE(attendreQue([&] { return barreAffichee(QString::fromUtf8(c.message), BarreMessage::vert()) && lue() == c.stocke; }))
            << c.message;
        // The first two cases expect the same text, so an old bar would end the second wait at
        // once. deleteLater() acts when the event loop runs, hence the short pause that follows.
        for (auto* b : BarreMessage::visibles(f->fenetre.get())) b->deleteLater();
        patienter(20);
    }
    // "Annuler" records nothing; a refusal shows the service's text in red.
    e->_optionsReservees(idm, "Client");
    FeuilleBas* s = feuille<FeuilleBas>("optionsReservees");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s, "marchandOptions")->text(), "Client · idm " + idm);
    // The count is taken before cancelling and compared afterwards, since the saves above already
    // sent requests with this action.
    const int envois = requetes("/zolt/mob/api_options_tenant.php", "autoriser").size();
    cliquer(s, "annulerOptions");
    patienter(100);
    EXPECT_EQ(requetes("/zolt/mob/api_options_tenant.php", "autoriser").size(), envois);
    // Without the stored token the next save is refused by the service, while the sheet itself
    // still opens.
    attendre(JetonOperateur::oublier());
    e->_optionsReservees(idm, "Client");
    s = feuille<FeuilleBas>("optionsReservees");
    ASSERT_NE(s, nullptr);
    cliquer(s, "enregistrerOptions");
    ASSERT_TRUE(attendreQue([&] { return barreAffichee("Accès refusé", BarreMessage::rouge()); }));
    // The switch was not touched, and the value left by the last case is still there after the
    // refusal.
    EXPECT_EQ(lue(), "non");
}
