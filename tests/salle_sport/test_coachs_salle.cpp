// The coaches register: the form's values and what it shows again, search, deletion, the QR,
// local and online.
#include "outils_salle.h"
#include "historique/scanner_screen.h"
#include "components/liste_adaptative.h"
#include "salle_sport/coachs_salle.h"
#include "salle_sport/coachs_salle_screen.h"
#include "salle_sport/salle_sport_api.h"
#include "services/api_http.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Exercises the coaches register from the form to the stored row, in the local database and
// against the demo server. Tests open the screen with ouvrir(), act through its widgets, then wait
// for it to be idle before they read the list or the tables. The same screen also makes the QR
// codes, which are decoded again from their picture so that what a phone would read is what gets
// checked.
class CoachsSalle : public SalleTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // A screen still busy must finish before the window holding it is destroyed, or its
        // pending work would come back to a deleted object. A test that opened no window has
        // nothing to wait for.
        if (f)
            for (auto* e : f->fenetre->findChildren<CoachsSalleScreen*>()) attendreQue([e] { return !e->occupe(); });
        f.reset();
        SalleTest::TearDown();
    }
    CoachsSalleScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new CoachsSalleScreen;
        f->nav->push(e);
        // Two states are awaited: chargement() for the reading of the list and occupe() for an
        // action in progress.
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->chargement(); }));
        return e;
    }
    void coach(const QString& iu, const QString& nom, QVariantMap plus = {})
    {
        // Inserting a map replaces the keys already present, so the iu and nom given as arguments
        // win over those in plus.
        plus.insert({{"iu", iu}, {"nom", nom}});
        ajouter("coachs_salle", plus);
    }
    static QStringList noms(CoachsSalleScreen* e)
    {
        QStringList l;
        for (const QVariant& v : e->affiches()) l << v.toMap().value("nom").toString();
        return l;
    }
    // The deletion question, once shown.
    static QMessageBox* question()
    {
        QMessageBox* q = nullptr;
        attendreQue([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "confirmationSuppression" && w->isVisible()) q = qobject_cast<QMessageBox*>(w);
            return q != nullptr;
        });
        return q;
    }
    // Reads the row whatever its status, so a coach marked deleted is still found here although
    // the screen no longer lists it.
    Lignes local(const QString& iu) { return bdd().rawQuery("SELECT * FROM coachs_salle WHERE iu = ?", {iu}); }
    // Returns void so that ASSERT can be used. A failure leaves this helper only, and the calling
    // test goes on.
    void valider(FeuilleCoach* s, CoachsSalleScreen* e)
    {
        s->valider()->click();
        ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    }
};
}

TEST_F(CoachsSalle, RechercheEtListe)
{
    coach("C1", "Zawadi", {{"telephone", "0990111222"}, {"specialite", "Yoga"}});
    coach("C2", "amani", {{"specialite", "Boxe"}, {"actif", "non"}});
    // C3 is marked deleted and C4 belongs to another branch; neither may appear, with or without a
    // search.
    coach("C3", "Bakari", {{"status", "1"}});
    coach("C4", "Autre succursale", {{"id_suc", "S2"}});
    auto* e = ouvrir();
    // The order ignores case. By character code the capital Z of Zawadi would come before the
    // small a of amani.
    EXPECT_EQ(noms(e), (QStringList{"amani", "Zawadi"}));
    struct Cas {
        QString requete;
        QStringList attendu;
    };
    // The search ignores case and outer spaces and looks into speciality ("YOGA"), telephone
    // ("111" inside 0990111222) and name ("AMA"). An empty text gives the whole list back.
    for (const Cas& c : {Cas{"  YOGA ", {"Zawadi"}}, Cas{"111", {"Zawadi"}}, Cas{"AMA", {"amani"}}, Cas{"", {"amani", "Zawadi"}}, Cas{"xyz", {}}}) {
        e->recherche()->setText(c.requete);
        EXPECT_EQ(noms(e), c.attendu) << c.requete.toStdString();
    }
    // Read while "xyz" is still in the search field: a search without result shows the same text
    // as an empty register.
    EXPECT_EQ(e->findChild<QLabel*>("videCoachs")->text(), "Aucun coach enregistré.");
    e->recherche()->clear();
    ASSERT_TRUE(e->liste()->enTable());
    QStringList statuts;
    for (auto* l : e->liste()->vueTable()->findChildren<QLabel*>("statutCoach")) statuts << l->text();
    // The labels follow the order of the rows: amani was stored with actif at "non", and Zawadi,
    // stored without that value, reads as active.
    EXPECT_EQ(statuts, (QStringList{"Inactif", "Actif"}));
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("coachs_salle_1366.png"));
}

TEST_F(CoachsSalle, AjoutModificationSansPerteEtSuppression)
{
    // At 700 wide the list leaves the table layout that the 1366 window uses.
    auto* e = ouvrir(700);
    EXPECT_FALSE(e->liste()->enTable());
    FeuilleCoach* s = e->_showCoachForm();
    s->valider()->click();
    EXPECT_TRUE(f->aAffiche("Le nom est obligatoire."));
    // A refused form stays open, so what was typed is not lost and the same sheet is filled in
    // below.
    EXPECT_FALSE(s->estFermee());
    s->findChild<QLineEdit*>("Nom complet *")->setText("  Neema Kahindo ");
    // Typed with a space for thousands and a decimal comma; the stored value must be the number
    // 1500.5.
    s->findChild<QLineEdit*>("Salaire mensuel")->setText("1 500,50");
    auto* spe = s->findChild<QComboBox*>("Spécialité");
    // "Autre" makes the free field the source of the speciality. The row receives "Danse
    // africaine" and not the word "Autre".
    spe->setCurrentText("Autre");
    s->findChild<QLineEdit*>("Préciser la spécialité")->setText("Danse africaine");
    valider(s, e);
    EXPECT_TRUE(f->aAffiche("Coach ajouté."));
    const Lignes l = bdd().rawQuery("SELECT * FROM coachs_salle");
    ASSERT_EQ(l.size(), 1);
    const QVariantMap c = l.first();
    EXPECT_EQ(c.value("nom").toString(), "Neema Kahindo");
    EXPECT_EQ(c.value("iu").toString().size(), 12);
    // A new coach's QR token is its own twelve-character key.
    EXPECT_EQ(c.value("qr_token"), c.value("iu"));
    EXPECT_DOUBLE_EQ(c.value("montant_salaire").toDouble(), 1500.5);
    EXPECT_EQ(c.value("specialite").toString(), "Danse africaine");
    // Hire date, active state and currency were left untouched in the form, so these are its
    // defaults: today, "oui" and "FC".
    EXPECT_EQ(c.value("date_embauche").toString(), "2026-12-18");
    EXPECT_EQ(c.value("actif").toString(), "oui");
    EXPECT_EQ(c.value("devise").toString(), "FC");
    EXPECT_EQ(c.value("etat").toString(), "no");
    ASSERT_EQ(noms(e), QStringList{"Neema Kahindo"});

    // Opened again and saved as it stands, nothing changes; the speciality shows as "Autre".
    FeuilleCoach* m = e->_showCoachForm(e->affiches().first().toMap());
    EXPECT_EQ(m->findChild<QComboBox*>("Spécialité")->currentText(), "Autre");
    EXPECT_EQ(m->findChild<QLineEdit*>("Préciser la spécialité")->text(), "Danse africaine");
    EXPECT_EQ(m->findChild<QLineEdit*>("Salaire mensuel")->text(), "1" + QString(QChar(0x202F)) + "500,50");
    // The one value changed before saving. Salary and speciality must come back out of the form
    // exactly as they were stored, although both are displayed differently from their stored form.
    m->findChild<QCheckBox*>("Coach actif")->setChecked(false);
    valider(m, e);
    EXPECT_TRUE(f->aAffiche("Coach modifié."));
    const QVariantMap apres = local(c.value("iu").toString()).first();
    EXPECT_DOUBLE_EQ(apres.value("montant_salaire").toDouble(), 1500.5);
    EXPECT_EQ(apres.value("specialite").toString(), "Danse africaine");
    EXPECT_EQ(apres.value("actif").toString(), "non");

    // An unreadable hire date opens on today.
    FeuilleCoach* d = e->_showCoachForm({{"iu", "X"}, {"nom", "X"}, {"date_embauche", "hier"}});
    EXPECT_EQ(d->findChild<QDateEdit*>("Embauché le")->date(), QDate(2026, 12, 18));
    // Closed without saving, so the made-up coach X is not written and the list still holds one
    // row for the deletion that follows.
    d->fermer();

    // Deletion asks first; the row stays, marked deleted and to upload.
    e->_deleteCoach(e->affiches().first().toMap());
    QMessageBox* q = question();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text(), "Supprimer le coach Neema Kahindo ?");
    q->findChild<QPushButton*>("Supprimer")->click();
    // The message and the end of the work are awaited separately, because the list is read only
    // once the screen is idle again.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Coach supprimé."); }));
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    EXPECT_TRUE(e->affiches().isEmpty());
    EXPECT_EQ(local(c.value("iu").toString()).first().value("status").toString(), "1");
}

TEST_F(CoachsSalle, EnLigneEtQr)
{
    enLigne(true);
    serveur().garderRequetes(20);
    auto* e = ouvrir();
    FeuilleCoach* s = e->_showCoachForm();
    s->findChild<QLineEdit*>("Nom complet *")->setText("Jabari");
    s->findChild<QLineEdit*>("Salaire mensuel")->setText("200");
    valider(s, e);
    EXPECT_TRUE(f->aAffiche("Coach ajouté."));
    // Online, the coach goes to the server and the local table stays empty.
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM coachs_salle").isEmpty());
    for (const auto& r : serveur().requetesVers(SalleSportApi::script))
        if (r.champ("action") == "add_coach") EXPECT_EQ(r.champ("montant_salaire"), "200.0");
    ASSERT_EQ(noms(e), QStringList{"Jabari"});
    // A coach without a token shows a QR of its key.
    QDialog* d = e->_showQr({{"iu", "K42"}, {"nom", "Jabari"}, {"qr_token", ""}});
    // The picture itself is decoded, which proves that the code can be scanned and carries the key
    // K42.
    EXPECT_EQ(ScannerScreen::decoderImage(d->findChild<QLabel*>("imageQr")->pixmap().toImage()), "K42");
    EXPECT_EQ(d->findChild<QLabel*>("texteQr")->text(), "QR du coach — à scanner pour enregistrer sa présence.");
    d->reject();
    // A refused deletion is said in red.
    serveur().routeAction(SalleSportApi::script, "delete_coach", [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::erreur("non"); });
    const QVariantMap jabari = e->affiches().first().toMap();
    e->_deleteCoach(jabari);
    QMessageBox* q = question();
    ASSERT_NE(q, nullptr);
    q->findChild<QPushButton*>("Supprimer")->click();
    // The server's own reason, "non", is not part of the expected text. The coach must also stay
    // in the list after the refusal.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur : Échec suppression"); }));
    EXPECT_EQ(noms(e), QStringList{"Jabari"});
}

TEST_F(CoachsSalle, PointageDuCoachUneFoisParJourEtQrSigne)
{
    coach("C1", "Zawadi", {{"telephone", "0990111222"}, {"actif", "non"}});
    auto* e = ouvrir();
    // An inactive coach checks in; a second check-in the same day is refused.
    for (const QString& attendu : {QStringLiteral("Présence enregistrée : Zawadi ✔"), QStringLiteral("Zawadi a déjà pointé aujourd'hui.")}) {
        cliquer(e->liste()->vueTable(), "Pointer");
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(attendu); })) << f->messages().join("|").toStdString();
    }
    const Lignes l = bdd().rawQuery("SELECT * FROM presences_coach");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l.first().value("source").toString(), "manuel");
    // 18 December 2026 is a Friday, and the day is stored by its French name.
    EXPECT_EQ(l.first().value("jour_semaine").toString(), "Vendredi");
    EXPECT_EQ(l.first().value("iu").toString().size(), 12);

    // The coaches' QR: a signed address of the branch that the check-in page accepts, once.
    attendre(e->_showCoachWebQr());
    QDialog* d = dialogue<QDialog>("dialogueQrCoachs");
    ASSERT_NE(d, nullptr);
    const QString adresse = ScannerScreen::decoderImage(d->findChild<QLabel*>("imageQr")->pixmap().toImage());
    EXPECT_TRUE(adresse.contains("/zolt/mob/salle_checkin_coach.php?idm=M1&suc=S1&s=")) << adresse.toStdString();
    d->reject();
    QString forge = adresse;
    // The branch changes while the signature s stays the same, so the page must answer 403.
    forge.replace("suc=S1", "suc=S9");
    struct Cas {
        QString adresse, tel;
        int statut;
        QString texte;
    };
    // The order counts. The two refused calls must record nothing, the third is the first valid
    // check-in, and the fourth repeats it on the same day. That repeat is not an error for the
    // page: it answers 200 with another text.
    for (const Cas& c : {Cas{forge, "0990111222", 403, "Lien de pointage invalide."}, Cas{adresse, "0000", 404, "Numéro inconnu."},
                         Cas{adresse, "0990111222", 200, "Présence enregistrée : Zawadi"}, Cas{adresse, "0990111222", 200, "Zawadi a déjà pointé aujourd'hui."}}) {
        const ReponseApi r = attendre(ApiHttp::postUnique(c.adresse, {{"telephone", c.tel}}, std::chrono::seconds(5)));
        EXPECT_EQ(r.statutHttp, c.statut) << c.texte.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.corps).contains(c.texte.toHtmlEscaped())) << r.corps.toStdString();
    }
    const Lignes serveurCoach = demo::salle::lignesSalle(serveur(), "presences_coach", "M1");
    // The earlier manual check-in was written locally and is not on the server, which is why the
    // page could still accept the coach. Its single row is the one from the web.
    ASSERT_EQ(serveurCoach.size(), 1);
    EXPECT_EQ(serveurCoach.first().value("source").toString(), "qr_web");
}
