// Check-in: one per member and day in the merchant, by hand, by scan and online; the gym's QR
// signed with the branch's key, refused by the check-in page when forged or stale.
#include "outils_impression.h"
#include "outils_salle.h"
#include "components/feuille_bas.h"
#include "comptes/logout_service.h"
#include "components/liste_adaptative.h"
#include "historique/scanner_screen.h"
#include "plateforme/secrets.h"
#include "salle_sport/presences_gym_screen.h"
#include "salle_sport/presences_salle.h"
#include "salle_sport/salle_sport_api.h"
#include "services/api_http.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrlQuery>

using namespace zolt;
using namespace zolt::test;

namespace {
// Two members are registered for every test: one with a QR token and one whose token is empty, so
// that both ways of matching a scanned code can be tried.
class PresencesSalle : public SalleTest {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        SalleTest::SetUp();
        abonne("A1", "Amani", "0811", {{"qr_token", "TOK-A1"}});
        abonne("B1", "BORA Neema", "0990123456", {{"qr_token", ""}});
    }
    void TearDown() override
    {
        if (f) {
            // The screen must have finished its pending work before its window goes and the base
            // fixture is taken down.
            for (auto* e : f->fenetre->findChildren<PresencesGymScreen*>()) attendreQue([e] { return !e->occupe(); });
        }
        f.reset();
        SalleTest::TearDown();
    }
    PresencesGymScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new PresencesGymScreen;
        f->nav->push(e);
        // Waits until the members from SetUp are loaded. The number 2 is tied to them: adding a
        // member there means changing it here, or every opening will time out.
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && e->abonnes().size() == 2; }));
        return e;
    }
    // Ordered by id, so last() gives the row added most recently; tests rely on this to look at
    // the check-in they have just made.
    Lignes lignesLocales() { return bdd().rawQuery("SELECT * FROM presences_gym WHERE status = '0' ORDER BY id"); }
    static QVariantMap membre(const QString& iu, const QString& nom) { return {{"iu", iu}, {"nom", nom}}; }
    // Fetches the signing key of merchant M1 and branch S1 from the demo server, so that a test
    // can build the addresses which the check-in page will accept.
    QByteArray cleServeur()
    {
        const QVariantMap r = attendre(SalleSportApi::action("get_cle_pointage", {{"idm", "M1"}, {"id_suc", "S1"}}));
        return r.value("cle").toString().toUtf8();
    }
};
}

TEST_F(PresencesSalle, JoursEtSources)
{
    const QList<QPair<QDate, QString>> jours{{QDate(2026, 12, 14), "Lundi"}, {QDate(2026, 12, 16), "Mercredi"}, {QDate(2026, 12, 18), "Vendredi"},
                                             {QDate(2026, 12, 20), "Dimanche"}};
    for (const auto& [d, nom] : jours) EXPECT_EQ(salle::jourSemaine(d), nom);
    EXPECT_EQ(salle::libelleSource("qr_salle"), "Scan QR salle (smartphone)");
    EXPECT_EQ(salle::libelleSource("qr_abonne"), "Scan QR membre (accueil)");
    // A source that is not one of the known codes falls back to the manual label.
    EXPECT_EQ(salle::libelleSource("autre"), "Pointage manuel");
    const QVariantList m{QVariantMap{{"nom", "BORA Neema"}, {"telephone", "0990123456"}}, QVariantMap{{"nom", "Amani"}, {"telephone", "0811"}}};
    // The filter looks in the name without regard to case and anywhere inside the telephone:
    // "0123" is found in the middle of "0990123456". A search made only of spaces filters nothing.
    EXPECT_EQ(PanneauPresences::filtrer(m, "bora").size(), 1);
    EXPECT_EQ(PanneauPresences::filtrer(m, "0123").size(), 1);
    EXPECT_EQ(PanneauPresences::filtrer(m, "   ").size(), 2);
    EXPECT_EQ(PanneauPresences::filtrer(m, "zz").size(), 0);
}

TEST_F(PresencesSalle, UnPointageParJourDansToutLeMarchand)
{
    presence("B1", "BORA Neema", jour(0), "07:00", "S2");   // in another branch, this morning
    auto* e = ouvrir();
    EXPECT_TRUE(e->presences().isEmpty());   // the other branch's row is not listed
    EXPECT_EQ(e->findChild<QLabel*>("videPresences")->text(), "Aucune présence ce jour.");
    attendre(e->_addPresence(membre("A1", "Amani"), "manuel"));
    EXPECT_TRUE(f->aAffiche("Présence enregistrée : Amani ✔"));
    // Two rows: the one seeded in branch S2 and the new one. The date, time and weekday checked
    // below come from the test clock, set at 2026-12-18 10:00.
    ASSERT_EQ(lignesLocales().size(), 2);
    const QVariantMap l = lignesLocales().last();
    EXPECT_EQ(l.value("date_presence").toString(), "2026-12-18");
    EXPECT_EQ(l.value("heure").toString(), "10:00");
    EXPECT_EQ(l.value("jour_semaine").toString(), "Vendredi");
    EXPECT_EQ(l.value("source").toString(), "manuel");
    EXPECT_EQ(l.value("id_suc").toString(), "S1");
    EXPECT_EQ(l.value("etat").toString(), "no");
    EXPECT_EQ(l.value("iu").toString().size(), 12);
    ASSERT_TRUE(attendreQue([e] { return e->presences().size() == 1; }));
    EXPECT_EQ(e->findChild<QLabel*>("comptePresences")->text(), "1 présence(s)");
    // A second check-in the same day, by any source and also one made in another branch, is refused.
    for (const auto& [iu, nom] : QList<QPair<QString, QString>>{{"A1", "Amani"}, {"B1", "BORA Neema"}}) {
        attendre(e->_addPresence(membre(iu, nom), "qr_abonne"));
        EXPECT_TRUE(f->aAffiche(nom + " a déjà pointé aujourd'hui.")) << f->messages().join("|").toStdString();
    }
    EXPECT_EQ(lignesLocales().size(), 2);
    // A check-in made while a past day is shown is today's, and the past day stays as it was.
    e->setJour(QDate(2026, 12, 10));
    // Waits for the past day to be loaded, so that the empty list seen next really is that of 10
    // December.
    attendre(e->_loadPresences());
    EXPECT_TRUE(e->presences().isEmpty());
    // Cleo is not among the registered members: _addPresence works from the map it is given and
    // does not look the person up.
    attendre(e->_addPresence(membre("C9", "Cleo"), "manuel"));
    EXPECT_EQ(lignesLocales().last().value("date_presence").toString(), "2026-12-18");
    // The new row belongs to the 18th, so it must not slip into the list shown for the 10th.
    EXPECT_TRUE(e->presences().isEmpty());
}

TEST_F(PresencesSalle, ScanEtPointageManuel)
{
    // Set before the screen opens, as model A decides both the banner and what the main button
    // does, which is to scan a member.
    prefs().setString("gym_checkin_model", "A");
    auto* e = ouvrir();
    EXPECT_EQ(e->findChild<QLabel*>("banniereModele")->text(), "Modèle A : scannez le QR du membre à l'accueil.");
    EXPECT_EQ(e->findChild<QPushButton*>("boutonPrincipal")->text(), "Scanner un membre");
    // Types the code in the scanner's input field in place of a camera and returns once the screen
    // is back and idle, when the message can be checked.
    const auto scanner = [&](const QString& code) {
        cliquer(e, "boutonPrincipal");
        ASSERT_TRUE(attendreQue([&] { return qobject_cast<ScannerScreen*>(f->nav->courant()) != nullptr; }));
        auto* champ = f->nav->courant()->findChild<QLineEdit*>("saisieScanner");
        champ->setText(code);
        QTest::keyClick(champ, Qt::Key_Return);
        ASSERT_TRUE(attendreQue([&] { return f->nav->courant() == e && !e->occupe(); }));
    };
    // A token, a key when the token is empty, and a code of nobody.
    scanner("TOK-A1");
    EXPECT_TRUE(f->aAffiche("Présence enregistrée : Amani ✔"));
    scanner("B1");
    EXPECT_TRUE(f->aAffiche("Présence enregistrée : BORA Neema ✔"));
    // The comparison is exact: with its trailing space "A1 " is nobody's code. Had it been
    // trimmed, the answer would have been that Amani has already checked in.
    scanner("A1 ");
    EXPECT_TRUE(f->aAffiche("Aucun abonné ne correspond à ce QR."));
    ASSERT_EQ(lignesLocales().size(), 2);
    EXPECT_EQ(lignesLocales().first().value("source").toString(), "qr_abonne");
    // The list is refreshed after the check-in, so it is waited for before the layout is checked.
    ASSERT_TRUE(attendreQue([e] { return e->presences().size() == 2; }));
    EXPECT_TRUE(e->liste()->enTable());
    // Saves a picture of the screen in the ZOLT_CAPTURES folder, or in the test's own folder when
    // that variable is not set. Nothing is checked on it.
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("presences_salle_1366.png"));

    // By hand: the sheet's search, then a tap.
    bdd().execute("DELETE FROM presences_gym");
    FeuilleBas* s = e->_manualCheckin();
    auto* liste = s->findChild<QListWidget*>("listePointage");
    EXPECT_EQ(liste->count(), 2);
    s->findChild<QLineEdit*>("recherchePointage")->setText("bora");
    ASSERT_EQ(liste->count(), 1);
    s->findChild<QLineEdit*>("recherchePointage")->setText("zz");
    EXPECT_EQ(liste->count(), 0);
    EXPECT_TRUE(s->findChild<QLabel*>("aucunePersonne")->isVisibleTo(s));
    // The sheet searches telephones as well as names; this leaves Amani alone in the list.
    s->findChild<QLineEdit*>("recherchePointage")->setText("0811");
    ASSERT_EQ(liste->count(), 1);
    emit liste->itemClicked(liste->item(0));
    // Waits on the stored row itself, since the tap starts an asynchronous save.
    ASSERT_TRUE(attendreQue([&] { return lignesLocales().size() == 1 && !e->occupe(); }));
    EXPECT_EQ(lignesLocales().first().value("source").toString(), "manuel");
    EXPECT_EQ(lignesLocales().first().value("nom_abonne").toString(), "Amani");
}

TEST_F(PresencesSalle, EnLigneDoublonEtRefus)
{
    enLigne(true);
    auto* e = ouvrir(700);
    attendre(e->_addPresence(membre("A1", "Amani"), "manuel"));
    EXPECT_TRUE(f->aAffiche("Présence enregistrée : Amani ✔"));
    // Online, the row goes to the server only and no local copy is made.
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM presences_gym").isEmpty());
    EXPECT_EQ(demo::salle::lignesSalle(serveur(), "presences_gym", "M1").size(), 1);
    ASSERT_TRUE(attendreQue([e] { return e->presences().size() == 1; }));
    // At a width of 700 the list is no longer a table.
    EXPECT_FALSE(e->liste()->enTable());
    f->messages();
    attendre(e->_addPresence(membre("A1", "Amani"), "manuel"));
    EXPECT_TRUE(f->aAffiche("Amani a déjà pointé aujourd'hui."));
    // A refusal, and an answer that is not JSON, are "Échec pointage".
    for (const demo::Reponse& r : {demo::Reponse::erreur("non"), demo::Reponse::brut("<html>panne</html>", "text/html")}) {
        // Replaces the server's answer to add_presence for the rest of the test. The answer is
        // captured by value because the loop variable is gone by the time later requests arrive.
        serveur().routeAction(SalleSportApi::script, "add_presence", [r](const demo::Requete&, demo::ServeurDemo&) { return r; });
        attendre(e->_addPresence(membre("B1", "BORA Neema"), "manuel"));
        EXPECT_TRUE(f->aAffiche("Erreur : Échec pointage")) << f->messages().join("|").toStdString();
    }
    // Still Amani's row alone: neither failed attempt for BORA Neema has left anything behind.
    EXPECT_EQ(demo::salle::lignesSalle(serveur(), "presences_gym", "M1").size(), 1);
}

TEST_F(PresencesSalle, QrDeLaSalleSigneEtTournant)
{
    // Each case gives the stored model, the "m" value expected in the address, and whether the
    // sheet can be printed. A printed sheet makes sense only for a fixed code, so model C has no
    // PDF button.
    struct Cas {
        QString modele, m;
        bool affiche;
    };
    // An absent model is B; an unknown one shows B but is carried as it is.
    for (const Cas& c : {Cas{"", "B", true}, Cas{"X", "X", true}, Cas{"C", "C", false}}) {
        // An empty model stands for a preference that does not exist, so it is removed rather than
        // stored as an empty text.
        if (c.modele.isEmpty()) prefs().remove("gym_checkin_model");
        else prefs().setString("gym_checkin_model", c.modele);
        auto* e = ouvrir();
        attendre(e->_showSalleQr());
        // A QPointer turns null if the dialog is deleted, which makes the test before the final
        // reject valid.
        QPointer<SalleQrDialog> d = e->dialogueQr();
        ASSERT_TRUE(d);
        const QString adresse = d->_buildUrl();
        const QUrlQuery q(QUrl(adresse).query());
        EXPECT_EQ(q.queryItemValue("m"), c.m);
        EXPECT_TRUE(adresse.startsWith(ApiHttp::urlServeur() + "/zolt/mob/salle_checkin.php?idm=M1&suc=S1&m=" + c.m)) << adresse.toStdString();
        // The picture on screen is decoded and compared with the address built just now. For model
        // C this holds because the test clock stands still between the two.
        EXPECT_EQ(ScannerScreen::decoderImage(d->findChild<QLabel*>("imageQr")->pixmap().toImage()), adresse);
        EXPECT_EQ(d->findChild<QPushButton*>("PDF / Partager") != nullptr, c.affiche);
        if (c.modele == "C") {
            EXPECT_EQ(d->texte(), "QR tournant — renouvelé dans 30 s.\nL'abonné scanne avec son smartphone.");
            // One second is enough to change the signed address of model C, and one beat takes the
            // countdown from 30 to 29.
            Horloge::avancer(1000);
            d->battement();
            EXPECT_NE(d->_buildUrl(), adresse);
            EXPECT_TRUE(d->texte().contains("renouvelé dans 29 s."));
            // The countdown follows the beats, not the clock: 28 more bring it from 29 to 1, and
            // the 29th starts it again at 30.
            for (int i = 0; i < 29; ++i) d->battement();
            EXPECT_TRUE(d->texte().contains("renouvelé dans 30 s."));
        } else {
            cliquer(d, "PDF / Partager");
            ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; }));
            dialogue<QDialog>("DialogueRapportGenere")->reject();
        }
        if (d) d->reject();
        // Each case opens its own window, so this one is destroyed before the next preference is
        // set.
        f.reset();
    }
}

TEST_F(PresencesSalle, LaPageDePointageRefuseLesLiensFauxOuPerimes)
{
    prefs().setString("gym_checkin_model", "C");
    const QByteArray cle = cleServeur();
    ASSERT_FALSE(cle.isEmpty());
    const salle::ContexteSalle c = salle::ContexteSalle::lire();
    // Both addresses are built once, at the clock's starting time. The cases below then move the
    // clock, so an address ages without being built again.
    const QString valideB = salle::adresseSalle(c, "B", cle);
    const QString valideC = salle::adresseSalle(c, "C", cle);
    QString forge = valideB;
    // Changes one character near the end of the signature. Picking B when it is already A, and A
    // otherwise, makes sure that it really differs.
    forge[forge.size() - 2] = forge.at(forge.size() - 2) == 'A' ? 'B' : 'A';
    struct Cas {
        QString nom, adresse;
        qint64 avance;   // ms the clock moves before the scan
        int statut;
    };
    // The rotating model C is accepted after 59 s and refused after 61 s. The other refusals
    // happen with no delay, so they come from the signature alone: altered, missing, made with
    // another key, or left over a query in which suc was changed from S1 to S2.
    const QList<Cas> cas{
        {"valide B", valideB, 0, 200},
        {"valide C dans la minute", valideC, 59000, 200},
        {"C périmé", valideC, 61000, 403},
        {"signature changée", forge, 0, 403},
        {"champ changé", QString(valideB).replace("suc=S1", "suc=S2"), 0, 403},
        {"sans signature", valideB.left(valideB.indexOf("&s=")), 0, 403},
        {"autre clé", salle::adresseSalle(c, "B", "autre-cle"), 0, 403},
    };
    for (const Cas& k : cas) {
        // The clock goes back to 10:00 for each case; otherwise the delays would add up from one
        // case to the next.
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        Horloge::avancer(k.avance);
        const ReponseApi r = attendre(ApiHttp::getUnique(k.adresse, std::chrono::seconds(5)));
        EXPECT_EQ(r.statutHttp, k.statut) << k.nom.toStdString();
    }
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    // The form: an unknown telephone is refused, a known one checks in once.
    struct Envoi {
        QString tel;
        int statut;
        QString texte;
    };
    // The order matters: the third entry is refused only because the second one has just checked
    // in. Both answer 200, so only the text tells them apart.
    for (const Envoi& k : {Envoi{"0999", 404, "Numéro inconnu."}, Envoi{"0811", 200, "Présence enregistrée : Amani"},
                           Envoi{"0811", 200, "Amani a déjà pointé aujourd'hui."}}) {
        const ReponseApi r = attendre(ApiHttp::postUnique(valideB, {{"telephone", k.tel}}, std::chrono::seconds(5)));
        EXPECT_EQ(r.statutHttp, k.statut) << k.tel.toStdString();
        // The body is an HTML page, so the expected text is escaped in the same way before it is
        // searched for.
        EXPECT_TRUE(QString::fromUtf8(r.corps).contains(k.texte.toHtmlEscaped())) << r.corps.toStdString();
    }
    const Lignes l = demo::salle::lignesSalle(serveur(), "presences_gym", "M1");
    // Three submissions leave one row: neither the unknown number nor the repeat is stored.
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.first().value("source").toString(), "qr_salle");
    // A forged address cannot post either.
    EXPECT_EQ(attendre(ApiHttp::postUnique(forge, {{"telephone", "0990123456"}}, std::chrono::seconds(5))).statutHttp, 403);
}

TEST_F(PresencesSalle, SansClePasDeQrEtLaCleResteHorsDesPreferences)
{
    // The request for the key is cut off, as if the connection were lost. No code can be signed
    // without it, so a message must appear in place of the dialog, and nothing may be kept.
    serveur().routeAction(SalleSportApi::script, "get_cle_pointage", [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::coupure(); });
    auto* e = ouvrir();
    attendre(e->_showSalleQr());
    EXPECT_TRUE(f->aAffiche("Clé de pointage indisponible : vérifiez la connexion."));
    EXPECT_TRUE(e->dialogueQr().isNull());
    EXPECT_FALSE(attendre(Secrets::lire(salle::pointage::cleSecret)).has_value());
    // The server now answers with a key that depends on the branch, so the value stored below
    // shows which branch was asked for.
    serveur().routeAction(SalleSportApi::script, "get_cle_pointage", [](const demo::Requete& r, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"}, {"cle", "cle-" + r.champ("id_suc")}});
    });
    attendre(e->_showSalleQr());
    ASSERT_FALSE(e->dialogueQr().isNull());
    // Kept in the credential store, never in the preference file.
    EXPECT_EQ(attendre(Secrets::lire(salle::pointage::cleSecret)).value_or(""), "M1|S1|cle-S1");
    // The raw file is searched rather than the preferences read by name, so the key would be found
    // under any entry.
    QFile p(prefs().chemin());
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    EXPECT_FALSE(p.readAll().contains("cle-S1"));
    const QString a = e->dialogueQr()->_buildUrl();
    // The signature covers the whole query that comes before "&s=". Those three characters are
    // skipped to get its value, which must match one computed again with the same key.
    const int s = a.indexOf("&s=");
    EXPECT_EQ(a.mid(s + 3), salle::pointage::signature(QUrl(a.left(s)).query(), "cle-S1"));
    e->dialogueQr()->reject();
    // Signing out removes it.
    attendre(LogoutService::logout(nullptr));
    EXPECT_FALSE(attendre(Secrets::lire(salle::pointage::cleSecret)).has_value());
}
