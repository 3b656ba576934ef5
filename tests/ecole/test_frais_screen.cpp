/*
 * Drives the extra-fee screen through its own widgets and checks what ends up in the local
 * fraisAutres table, in the uploads and on the test server. The fixture opens the screen, waits
 * until it is idle, fills the add dialog and reads the stored rows back. Offline, a save lands in
 * the local table and is then uploaded to sync_frais_autres.php; online, it goes to the server
 * without that upload. Saving tests therefore wait for the dialog to go, then for the screen to be
 * idle, before they read rows or requests.
 */
#include "ecole/frais_screen.h"
#include "outils_ecole.h"
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTableView>

namespace zolt::test {
namespace {

class Frais : public AvecEcole {
protected:
    // Builds a new screen at each call, so a second call on the same window reads the fees again
    // from the current source. The first test uses this to play a second device.
    FraisScreen* ouvrir(Fenetre& f)
    {
        auto* e = new FraisScreen;
        f.nav->push(e);
        attendreCalme(e);
        return e;
    }

    // The check is an EXPECT: a screen that stays busy marks the test as failed but does not stop
    // it, so later checks may fail for the same reason.
    static void attendreCalme(FraisScreen* e) { EXPECT_TRUE(attendreQue([e] { return !e->occupe(); })); }

    // Stops before saving, so that the caller can still set the currency, the public or the
    // classes, or provoke a refusal. GoogleTest's ASSERT macros need a void function, so a missing
    // dialog is recorded with EXPECT and returned as null; callers assert on the result before
    // using it.
    QDialog* remplirAjout(FraisScreen* e, const QString& nom, const QString& code, const QString& montant)
    {
        cliquer(e, QStringLiteral("boutonAjouter"));
        auto* d = dialogue<QDialog>(QStringLiteral("dialogueAjout"));
        EXPECT_NE(d, nullptr);
        if (!d) return nullptr;
        saisir(d, QStringLiteral("champNom"), nom);
        saisir(d, QStringLiteral("champCode"), code);
        saisir(d, QStringLiteral("champMontant"), montant);
        return d;
    }

    // Filters on the company alone and not on the status, so a fee marked deleted still counts in
    // the sizes the tests compare.
    Lignes locales() { return bdd().rawQuery(QStringLiteral("SELECT * FROM fraisAutres WHERE idm=? ORDER BY id"), {idm}); }

    // The label may exist while hidden, so its text counts as an error only when it is visible. A
    // null dialog or an absent label gives an empty string, which reads as no error.
    static QString erreurDe(QDialog* d)
    {
        auto* l = d ? d->findChild<QLabel*>(QStringLiteral("erreurDialogue")) : nullptr;
        return l && l->isVisible() ? l->text() : QString();
    }

    void semerFrais(const QString& nom, const QString& code, double montant, const QString& devise, const QVariantMap& plus = {})
    {
        QVariantMap l{{"nom", nom}, {"code", code}, {"montant", montant}, {"devise", devise}};
        // Inserting into a QVariantMap replaces the value of an existing key, so an entry of plus
        // wins over the four basic columns.
        for (auto it = plus.cbegin(); it != plus.cend(); ++it) l.insert(it.key(), it.value());
        semer(QStringLiteral("fraisAutres"), l);
    }
};

TEST_F(Frais, UnFraisCibleSurDesClassesEstEnregistreDansLOrdreCocheEtEnvoyeAuServeur)
{
    semerReference(QStringLiteral("classes"), QStringLiteral("6e A"), QStringLiteral("A"));
    semerReference(QStringLiteral("classes"), QStringLiteral("6e B"), QStringLiteral("B"));
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    EXPECT_EQ(trouver<QLabel>(e, QStringLiteral("listeVide"))->text(), QStringLiteral("Aucun frais"));
    // The amount is typed with a comma and must come back as the number 12.5 in the row, then as
    // 12.50USD in the table.
    QDialog* d = remplirAjout(e, QStringLiteral("Minerval"), QStringLiteral("MIN"), QStringLiteral("12,5"));
    ASSERT_NE(d, nullptr);
    choisir(d, QStringLiteral("choixDevise"), QStringLiteral("USD"));
    choisir(d, QStringLiteral("choixPublic"), QStringLiteral("Nouveaux inscrits"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champClasses"))->text(), QStringLiteral("Toutes les classes"));
    cliquer(d, QStringLiteral("choisirClasses"));
    // Polls until the class picker is there. When the time runs out the lambda returns null, which
    // the assertion below turns into a clean stop instead of a crash.
    auto* choix = [] {
        QDialog* c = nullptr;
        attendreQue([&] { return (c = dialogue<QDialog>(QStringLiteral("choixClasses"))) != nullptr; });
        return c;
    }();
    ASSERT_NE(choix, nullptr);
    auto* liste = trouver<QListWidget>(choix, QStringLiteral("listeClasses"));
    ASSERT_EQ(liste->count(), 2);
    liste->item(1)->setCheckState(Qt::Checked);   // B first, then A
    liste->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(trouver<QLabel>(choix, QStringLiteral("enteteClasses"))->text(), QStringLiteral("Classes concernées (2)"));
    cliquer(choix, QStringLiteral("validerClasses"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champClasses"))->text(), QStringLiteral("2 classe(s) sélectionnée(s)"));
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("dialogueAjout")); }));
    attendreCalme(e);

    const Lignes l = locales();
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l[0].value("montant").toDouble(), 12.5);
    EXPECT_EQ(l[0].value("devise").toString(), QStringLiteral("USD"));
    EXPECT_EQ(l[0].value("public_cible").toString(), QStringLiteral("nouveaux"));
    // The scope keeps the order of ticking, not that of the list: row 1 (B) was ticked before row
    // 0 (A), hence B,A.
    EXPECT_EQ(l[0].value("portee_classes").toString(), QStringLiteral("B,A"));
    EXPECT_EQ(l[0].value("id_suc").toString(), idsuc);
    EXPECT_EQ(l[0].value("status").toString(), QStringLiteral("0"));
    const auto envois = requetesVers("sync_frais_autres.php");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].champ("idm"), idm);
    EXPECT_EQ(envois[0].champ("idsuc"), idsuc);
    const QJsonArray rangs = QJsonDocument::fromJson(envois[0].champ("frais_autres").toUtf8()).array();
    ASSERT_EQ(rangs.size(), 1);
    EXPECT_EQ(rangs[0].toObject().value("code").toString(), QStringLiteral("MIN"));
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Frais autres synchronisés en ligne avec succès !")));
    // The server keeps the row: a second device reads it online.
    enLigne(true);
    auto* e2 = ouvrir(f);
    ASSERT_EQ(e2->affiches().size(), 1);
    EXPECT_EQ(e2->affiches()[0].value("portee_classes").toString(), QStringLiteral("B,A"));
    EXPECT_TRUE(e2->tableauAffiche());
    EXPECT_EQ(trouver<QTableView>(e2, QStringLiteral("tableauFrais"))->model()->index(0, 1).data().toString(), QStringLiteral("12.50USD"));
}

TEST_F(Frais, LesMontantsSeLisentCommeAilleursALEcole)
{
    // A point, two decimals, no grouping, and the currency right after ("1500.00USD").
    const QList<QPair<double, QString>> cas{{1500, "1500.00USD"}, {12.5, "12.50USD"}, {1234567.891, "1234567.89USD"}};
    for (const auto& [montant, attendu] : cas) {
        // Empties the table for each amount, so that row 0 of the screen is the fee just seeded.
        // The last case also shows the rounding: 1234567.891 is displayed with two decimals as
        // 1234567.89.
        bdd().execute("DELETE FROM fraisAutres");
        semerFrais(QStringLiteral("Minerval"), QStringLiteral("MIN"), montant, QStringLiteral("USD"));
        Fenetre f(1366, 800);
        auto* e = ouvrir(f);
        ASSERT_TRUE(e->tableauAffiche());
        EXPECT_EQ(trouver<QTableView>(e, QStringLiteral("tableauFrais"))->model()->index(0, 1).data().toString(), attendu);
    }
}

TEST_F(Frais, LesSaisiesRefuseesLaissentLeDialogueOuvertEtNeRienEcrire)
{
    semerFrais(QStringLiteral("Minerval"), QStringLiteral("MIN"), 100, QStringLiteral("USD"));
    // Shares its name and code with the fee added at the end of the offline pass: a row with
    // status 1 must not count as a duplicate.
    semer(QStringLiteral("fraisAutres"), {{"nom", "Ancien"}, {"code", "ANC"}, {"montant", 5}, {"status", "1"}});
    for (bool online : {false, true}) {
        enLigne(online);
        Fenetre f(1366, 800);
        auto* e = ouvrir(f);
        // A search that hides the row does not let its duplicate through.
        saisir(e, QStringLiteral("champRecherche"), QStringLiteral("zzz"));
        attendreCalme(e);
        EXPECT_TRUE(e->affiches().isEmpty());
        struct Cas {
            const char* nom;
            const char* code;
            const char* message;
        };
        // In the third case the code X is new, so the refusal can come only from the name, which
        // must be trimmed before it is compared. Blanks alone count as nothing typed, for the name
        // as for the code.
        const Cas cas[] = {
            {"Minerval", "NEW", "Un frais avec ce nom ou ce code existe déjà."},
            {"Transport", "MIN", "Un frais avec ce nom ou ce code existe déjà."},
            {" Minerval ", "X", "Un frais avec ce nom ou ce code existe déjà."},
            {"   ", "X", "Veuillez saisir le nom du frais"},
            {"Transport", "  ", "Veuillez saisir le code du frais"},
        };
        for (const Cas& c : cas) {
            QDialog* d = remplirAjout(e, QString::fromUtf8(c.nom), QString::fromUtf8(c.code), QStringLiteral("10"));
            ASSERT_NE(d, nullptr);
            cliquer(d, QStringLiteral("boutonEnregistrer"));
            ASSERT_TRUE(attendreQue([d] { return !erreurDe(d).isEmpty(); })) << c.nom << online;
            EXPECT_EQ(erreurDe(d), QString::fromUtf8(c.message));
            EXPECT_TRUE(d->isVisible());
            // The button must be usable again after a refusal, or the user could not correct the
            // entry and retry in the same dialog.
            EXPECT_TRUE(trouver<QWidget>(d, QStringLiteral("boutonEnregistrer"))->isEnabled());
            d->reject();
            // Qt keeps deferred deletions until they are processed. Flushing them here keeps the
            // rejected dialog from being found under the same object name when the next case looks
            // up its own.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // A deleted fee's name may be used again (locally; the upload then gives it to the server).
        QDialog* d = online ? remplirAjout(e, QStringLiteral("Cantine"), QStringLiteral("CAN"), QStringLiteral("7.5"))
                            : remplirAjout(e, QStringLiteral("Ancien"), QStringLiteral("ANC"), QStringLiteral("7.5"));
        ASSERT_NE(d, nullptr);
        cliquer(d, QStringLiteral("boutonEnregistrer"));
        ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("dialogueAjout")); })) << online;
        attendreCalme(e);
    }
    EXPECT_EQ(locales().size(), 3);   // the local add; the online one went to the server only
    // Counts the living rows only: Minerval, the new Ancien uploaded after the offline add, and
    // Cantine added online make 3. The deleted Ancien has status 1 and is left out.
    int vivantsServeur = 0;
    for (const QJsonObject& o : demo::lignesStockees(serveur(), QStringLiteral("fraisAutres"), idm))
        vivantsServeur += o.value("status").toString() == QLatin1String("0") ? 1 : 0;
    EXPECT_EQ(vivantsServeur, 3);
    EXPECT_EQ(requetesVers("sync_frais_autres.php").size(), 1);   // online writes never upload
}

TEST_F(Frais, LesMontantsSaisisSeLisentAvecUnPointOuUneVirgule)
{
    // The field lu tells whether the entry must be accepted. The value is compared in both cases,
    // so a refused entry must also give back 0.
    struct Cas {
        const char* texte;
        const char* devise;
        bool lu;
        double montant;
    };
    // An empty amount is a fee of 0; what does not read is refused, never written as 0.
    const Cas cas[] = {{"12,5", "USD", true, 12.5}, {"12.5", "FC", true, 12.5}, {" 1 500,75 ", "USD", true, 1500.75}, {"", "USD", true, 0},
                       {"abc", "USD", false, 0},    {"inf", "USD", false, 0},  {"1e308", "USD", false, 0},         {"-5", "USD", false, 0},
                       {"12.505", "USD", false, 0}, {"12,5", "XAF", false, 0}};
    for (const Cas& c : cas) {
        // For example, " 1 500,75 " loses its outer and inner spaces and its comma is read as the
        // decimal point, giving 1500.75. An exponent, a sign or a third decimal is refused. The
        // last case fails on its currency alone, since the same 12,5 passes with USD.
        const nombres::Saisie s = FraisScreen::lireMontantSaisi(QString::fromUtf8(c.texte), QString::fromLatin1(c.devise));
        EXPECT_EQ(s.ok, c.lu) << c.texte << " " << c.devise;
        EXPECT_DOUBLE_EQ(s.valeur, c.montant) << c.texte << " " << c.devise;
    }
    // The text is cut at the commas, each piece is trimmed and the empty ones are dropped, which
    // leaves A and B.
    EXPECT_EQ(FraisScreen::codesPortee(QStringLiteral(" A , ,B,, ")), (QStringList{"A", "B"}));
}

TEST_F(Frais, LaModificationReprendLesCodesNettoyesEtLaDeviseChoisie)
{
    semerReference(QStringLiteral("classes"), QStringLiteral("6e A"), QStringLiteral("A"));
    // The stored scope has stray blanks and an empty piece, and B has no class in the reference
    // table. The dialog must still count two classes, and saving must write A,B without losing B.
    semerFrais(QStringLiteral("Minerval"), QStringLiteral("MIN"), 100, QStringLiteral("USD"),
               {{"portee_classes", " A , ,B"}, {"public_cible", "anciens"}});
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    ASSERT_EQ(e->affiches().size(), 1);
    QDialog* d = e->showEditDialog(e->affiches()[0]);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Modifier un frais : Minerval"));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champClasses"))->text(), QStringLiteral("2 classe(s) sélectionnée(s)"));
    EXPECT_EQ(trouver<QComboBox>(d, QStringLiteral("choixPublic"))->currentText(), QStringLiteral("Anciens (réinscrits)"));
    // The edit dialog has no code field, so the code stays as it was; the row is checked below for
    // MIN.
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champCode")), nullptr);
    cliquer(d, QStringLiteral("choisirDevise"));
    QDialog* devise = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (devise = dialogue<QDialog>(QStringLiteral("choixDevise"))) != nullptr; }));
    // The search ignores case and matches part of the text: fc finds both FC and FCFA.
    saisir(devise, QStringLiteral("rechercheDevise"), QStringLiteral("fc"));
    auto* liste = trouver<QListWidget>(devise, QStringLiteral("listeDevises"));
    ASSERT_EQ(liste->count(), 2);   // FC and FCFA
    // The signal is emitted by hand in place of a mouse click; picking the item fills the currency
    // field of the edit dialog beneath.
    emit liste->itemClicked(liste->item(0));
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champDevise"))->text(), QStringLiteral("FC"));
    saisir(d, QStringLiteral("champMontant"), QStringLiteral("250,5"));
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("dialogueModification")); }));
    attendreCalme(e);
    const Lignes l = locales();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("portee_classes").toString(), QStringLiteral("A,B"));
    EXPECT_EQ(l[0].value("devise").toString(), QStringLiteral("FC"));
    EXPECT_DOUBLE_EQ(l[0].value("montant").toDouble(), 250.5);
    EXPECT_EQ(l[0].value("code").toString(), QStringLiteral("MIN"));
}

TEST_F(Frais, LaSuppressionEstReserveeALAdminEtGardeLaLigneMarquee)
{
    semerFrais(QStringLiteral("Minerval"), QStringLiteral("MIN"), 100, QStringLiteral("USD"));
    // At 700 pixels wide the screen shows its list instead of the table that the 1366 pixel tests
    // read.
    Fenetre f(700, 800);
    auto* e = ouvrir(f);
    EXPECT_FALSE(e->tableauAffiche());
    ASSERT_EQ(e->affiches().size(), 1);
    // The role is changed while the screen is open. The confirmation still opens and closes for a
    // User, but the row must keep status 0 and the refusal must be shown.
    prefs().setString("role", "User");
    QDialog* d = e->showDeleteDialog(e->affiches()[0]);
    cliquer(d, QStringLiteral("boutonConfirmerSuppression"));
    ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("confirmationSuppression")); }));
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer.")));
    EXPECT_EQ(locales()[0].value("status").toString(), QStringLiteral("0"));

    prefs().setString("role", "Admin");
    d = e->showDeleteDialog(e->affiches()[0]);
    cliquer(d, QStringLiteral("boutonConfirmerSuppression"));
    ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("confirmationSuppression")); }));
    attendreCalme(e);
    // Deletion marks the row instead of removing it, so that the upload can carry status 1 to the
    // server. The screen no longer lists it.
    EXPECT_EQ(locales()[0].value("status").toString(), QStringLiteral("1"));
    EXPECT_TRUE(e->affiches().isEmpty());
    const QJsonArray rangs = QJsonDocument::fromJson(requetesVers("sync_frais_autres.php").last().champ("frais_autres").toUtf8()).array();
    ASSERT_EQ(rangs.size(), 1);
    EXPECT_EQ(rangs[0].toObject().value("status").toString(), QStringLiteral("1"));
}

TEST_F(Frais, DesEcrituresRapprocheesEnvoientLUneApresLAutreEtLaDerniereVersionArrive)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // Three adds without waiting: never two uploads at once, each fee goes up once, by whichever
    // upload read it waiting, and the server holds all three.
    SaisieFrais s;
    s.montant = 1;
    for (const char* n : {"A", "B", "C"}) {
        s.nom = QString::fromLatin1(n);
        s.code = s.nom;
        // Waits for the add itself, not for the upload it sets off; the uploads are waited for
        // together after the loop.
        attendre(e->addFrais(s));
    }
    attendreCalme(e);
    const auto envois = requetesVers("sync_frais_autres.php");
    // The count depends on timing: A may go alone and B and C together, which makes two uploads,
    // or each may go alone, which makes three.
    ASSERT_GE(envois.size(), 2);
    EXPECT_LE(envois.size(), 3);
    QStringList envoyes;
    for (const auto& envoi : envois) {
        const QJsonArray frais = QJsonDocument::fromJson(envoi.champ("frais_autres").toUtf8()).array();
        for (const QJsonValue& v : frais) envoyes << v.toObject().value("code").toString();
    }
    envoyes.sort();
    // The codes of all uploads are gathered before comparing, so a fee sent twice would make the
    // list longer and fail here.
    EXPECT_EQ(envoyes, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(demo::lignesStockees(serveur(), QStringLiteral("fraisAutres"), idm).size(), 3);
    // A row with etat 'no' is still waiting to be uploaded; none may be left once the screen is
    // idle.
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM fraisAutres WHERE etat = 'no'")).toInt(), 0);
}

TEST_F(Frais, UnChoixDeClassesSansClasseLeDitAvecLeMotDuSecteur)
{
    // The sector is set both in Terms and in the preferences, so that the two sources agree when
    // the screen picks its words.
    Terms::setSecteur(QStringLiteral("UNIVERSITE"));
    prefs().setString("secteur", "UNIVERSITE");
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    QDialog* d = e->showAddDialog();
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champClasses"))->text(), QStringLiteral("Toutes les promotions"));
    cliquer(d, QStringLiteral("choisirClasses"));
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Aucune promotion enregistrée.")); }));
    // With no class to offer, the message takes the place of the picker; an empty picker must not
    // open behind it.
    EXPECT_EQ(dialogue<QDialog>(QStringLiteral("choixClasses")), nullptr);
    d->reject();
}
}
}
