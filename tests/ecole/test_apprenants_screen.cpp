/*
 * Drives the learner register through a real window and checks what each action leaves behind:
 * messages, list rows, database rows and requests received by a demo server. The fixture seeds a
 * school year and a section, option and class; each test adds its learners before opening the
 * screen, so the first load finds them. Without `enLigne(true)`, a save is expected in the local
 * tables and then in a call to `sync_apprenants.php`; with it, the server's store is where the
 * saved row is looked for. Loads and sends run asynchronously, so tests wait for the screen to
 * settle before they count rows or requests.
 */
#include "ecole/apprenants_screen.h"
#include "ecole/ecole_data_service.h"
#include "medias/photo_picker_avatar.h"
#include "formulaire_multipart.h"
#include "services/api_http.h"
#include <QImage>
#include <QImageReader>
#include "outils_ecole.h"
#include "plateforme/horloge.h"
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace zolt::test {
namespace {

// The seeded references form a chain by code: option BIO names section SC as its parent, and class
// 6B names option BIO. With one entry at each level, index 0 is the right choice in every list of
// the form.
class Registre : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        // Tests expect this year back in the form's entry year and in the enrolment written with a
        // new learner, so it has to be set before a screen opens.
        prefs().setString("annee", "2025-2026");
        semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2025-2026"), QStringLiteral("A25"));
        semerReference(QStringLiteral("sections"), QStringLiteral("Scientifique"), QStringLiteral("SC"));
        semerReference(QStringLiteral("optionsEcole"), QStringLiteral("Biochimie"), QStringLiteral("BIO"), QStringLiteral("SC"));
        semerReference(QStringLiteral("classes"), QStringLiteral("6e Bio"), QStringLiteral("6B"), QStringLiteral("BIO"));
    }

    // Waits for the first load, so callers can read `lignes()` at once. A timeout is recorded with
    // EXPECT because ASSERT cannot be used in a function that returns a value; the screen is
    // returned even then.
    ApprenantsScreen* ouvrir(Fenetre& f)
    {
        auto* e = new ApprenantsScreen;
        f.nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }

    // Stronger than waiting for the list alone: a save may still be sending after its message has
    // appeared. Counting requests to `sync_apprenants.php` before the sends reach zero could miss
    // one.
    static void calme(ApprenantsScreen* e)
    {
        EXPECT_TRUE(attendreQue([e] { return !e->chargement() && e->envoisEnCours() == 0; }));
    }

    // Keeps the order of the rows, so comparing the result with a list checks their order as well
    // as their presence.
    static QStringList codes(const Lignes& l)
    {
        QStringList r;
        for (const auto& x : l) r << x.value("code").toString();
        return r;
    }

    // Fills every required field of an open form.
    QDialog* remplirFormulaire(ApprenantsScreen* e, const QString& nom, const QString& prenom)
    {
        // Opens the dialog by its button, as a user would, and leaves it open and unsaved. Callers
        // can still change a field or add a photo before they press save.
        cliquer(e, QStringLiteral("boutonAjouter"));
        auto* d = dialogue<QDialog>(QStringLiteral("formulaireApprenant"));
        EXPECT_NE(d, nullptr);
        // The null return lets the caller stop with its own ASSERT, since this helper can only
        // record the failure.
        if (!d) return nullptr;
        saisir(d, QStringLiteral("champ_nom"), nom);
        saisir(d, QStringLiteral("champ_prenom"), prenom);
        choisir(d, QStringLiteral("champ_sexe"), QStringLiteral("F"));
        trouver<QLineEdit>(d, QStringLiteral("champ_date_naissance"))->setText(QStringLiteral("2012-03-05"));
        trouver<QLineEdit>(d, QStringLiteral("champ_date_entree"))->setText(QStringLiteral("2025-09-01"));
        saisir(d, QStringLiteral("champ_tutaire"), QStringLiteral("Mama Kabila"));
        saisir(d, QStringLiteral("champ_tel_tutaire"), QStringLiteral("0812223344"));
        saisir(d, QStringLiteral("champ_adresse"), QStringLiteral("Av. du Port 4"));
        saisir(d, QStringLiteral("champ_tot_frais"), QStringLiteral("450.50"));
        // The sections arrive after the dialog opens, and choosing index 0 of an empty list would
        // select nothing. The wait is for exactly one entry, so a test that seeds a second section
        // cannot use this helper as it stands.
        EXPECT_TRUE(attendreQue([d] { return trouver<QComboBox>(d, QStringLiteral("choixSection"))->count() == 1; }));
        // Parent before child: the section decides which options apply, and the option which
        // classes.
        for (const char* n : {"choixSection", "choixOption", "choixClasse"}) {
            auto* c = trouver<QComboBox>(d, QString::fromLatin1(n));
            c->setCurrentIndex(0);
            // Qt emits `activated` for a user's choice but not for `setCurrentIndex`, so the
            // signal is sent by hand to run what the form attaches to a choice.
            emit c->activated(0);
        }
        return d;
    }

    // Gives an empty string when no information dialog is open, which lets tests wait for a
    // message by waiting for non-empty text.
    QString messageInformation()
    {
        auto* d = dialogue<QDialog>(QStringLiteral("dialogueInformation"));
        return d ? trouver<QLabel>(d, QStringLiteral("messageInformation"))->text() : QString();
    }

    // Needed between two actions that each show a message: otherwise `messageInformation()` could
    // read the earlier dialog and the second check would judge the wrong text.
    static void fermerInformations()
    {
        while (auto* d = dialogue<QDialog>(QStringLiteral("dialogueInformation"))) {
            d->reject();
            // Runs pending deletions now instead of at a later turn of the event loop, so a dialog
            // that was closed and scheduled for deletion is gone before the loop searches again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Filters on `idm` but not on status, so a learner marked as deleted still appears. Ordering
    // by id makes index 0 the first one inserted.
    Lignes apprenantsLocaux() { return bdd().rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE idm=? ORDER BY id"), {idm}); }
};

TEST_F(Registre, LesPagesDeTrenteSeSuiventEtLaRechercheFiltre)
{
    // 35 learners here and Kabila below make 36: a first page of 30, then a second of 6, after
    // which no page is left. Padding to two digits gives M00 to M34.
    for (int i = 0; i < 35; ++i)
        semerApprenant(QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Nom%1").arg(i, 2, 10, QLatin1Char('0')),
                       QStringLiteral("P"));
    semerApprenant("K1", "Kabila", "Jean", {{"tel_tutaire", "0999000111"}});
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    EXPECT_EQ(e->lignes().size(), 30);
    EXPECT_TRUE(e->plusDePages());
    // The table is expected at this width of 1366; the test at width 600 expects it to be absent.
    EXPECT_TRUE(e->tableauAffiche());
    attendre(e->_loadMore());
    EXPECT_EQ(e->lignes().size(), 36);
    EXPECT_FALSE(e->plusDePages());

    // Lower case on purpose: the search has to find "Kabila" whatever the case typed.
    saisir(e, QStringLiteral("champRecherche"), QStringLiteral("kabi"));
    ASSERT_TRUE(attendreQue([e] { return e->lignes().size() == 1; }));
    EXPECT_EQ(e->lignes()[0].value("code").toString(), QStringLiteral("K1"));
    // These are the last digits of the tutor's number 0999000111, so the search must look at the
    // phone too and match elsewhere than at its start.
    saisir(e, QStringLiteral("champRecherche"), QStringLiteral("000111"));
    ASSERT_TRUE(attendreQue([e] { return e->lignes().size() == 1 && !e->chargement(); }));
    auto* tableau = trouver<QTableView>(e, QStringLiteral("tableauApprenants"));
    EXPECT_EQ(tableau->model()->index(0, 1).data().toString(), QStringLiteral("Kabila no Jean"));
    EXPECT_EQ(tableau->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Tél. tuteur"));
}

TEST_F(Registre, SeulesLesPagesDeLaDerniereRechercheSontAffichees)
{
    enLigne(true);
    semerApprenant("A1", "Amani", "Grace");
    semerApprenant("B1", "Bolamba", "Paul");
    Fenetre f(600, 800);
    auto* e = ouvrir(f);
    ASSERT_EQ(e->lignes().size(), 2);
    EXPECT_FALSE(e->tableauAffiche());
    // The first search's answer is held; the second one answers at once.
    QJsonObject vieux{{"status", "success"}, {"data", QJsonArray{QJsonObject{{"code", "A1"}, {"nom", "Amani"}}}}};
    demo::Reponse lente = demo::Reponse::json(vieux);
    // Long enough for the second search to finish first. This late answer holds A1, so a screen
    // that applied it would visibly replace B1.
    lente.delaiMs = 1500;
    serveur().forcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"), lente);
    saisir(e, QStringLiteral("champRecherche"), QStringLiteral("Amani"));
    // The first search must have reached the server before the forced answer is lifted; otherwise
    // it would get the ordinary answer and nothing would arrive late.
    ASSERT_TRUE(attendreQue([this] { return !requetesVers("api_ecole_mobile.php").isEmpty() && requetesVers("api_ecole_mobile.php").last().champ("q") == "Amani"; }));
    serveur().nePlusForcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"));
    saisir(e, QStringLiteral("champRecherche"), QStringLiteral("Bolamba"));
    ASSERT_TRUE(attendreQue([e] { return codes(e->lignes()) == QStringList{"B1"}; }));
    // Outlasts the 1500 ms delay, so the held answer has had time to arrive when the list is
    // checked again.
    patienter(2000);
    EXPECT_EQ(codes(e->lignes()), (QStringList{"B1"}));
}

TEST_F(Registre, UnePhotoChoisieEstRangeeDansLeDossierDesPhotosALEnregistrement)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    QDialog* d = remplirFormulaire(e, QStringLiteral("Kabila"), QStringLiteral("Grace"));
    ASSERT_NE(d, nullptr);
    // Twice as wide as high and larger than what is kept: 1600 x 800 must come out as 600 x 300,
    // the long side cut to 600 and the proportions unchanged.
    QImage i(1600, 800, QImage::Format_RGB32);
    i.fill(Qt::green);
    const QString source = dossier() + QStringLiteral("/visage.png");
    i.save(source);
    auto* avatar = trouver<PhotoPickerAvatar>(d, QStringLiteral("photoAvatar"));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->source(), QStringLiteral("initiales"));
    // Hands the file straight to the avatar, with no file picker to operate.
    avatar->prendre(source);
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    ASSERT_TRUE(attendreQue([this] { return !messageInformation().isEmpty(); }));
    calme(e);
    const Lignes l = apprenantsLocaux();
    ASSERT_EQ(l.size(), 1);
    const QString photo = l[0].value("photo").toString();
    // The stored path must point into the application's photo folder, not to the source picture,
    // which the user may later move or delete.
    EXPECT_TRUE(photo.startsWith(EcoleDataService::_localPhotosDir() + QStringLiteral("/apr_"))) << photo.toStdString();
    EXPECT_EQ(QImageReader(photo).size(), QSize(600, 300));
}

TEST_F(Registre, UnApprenantAjouteLocalementEstInscritPuisEnvoye)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    QDialog* d = remplirFormulaire(e, QStringLiteral("Kabila"), QStringLiteral("Grace"));
    ASSERT_NE(d, nullptr);
    // The form proposes a matricule by itself: twelve digits, which the test with the fixed clock
    // shows to be the date and time down to the second.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{12}$")).match(trouver<QLineEdit>(d, QStringLiteral("champ_code"))->text()).hasMatch());
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champ_annee_entree"))->text(), QStringLiteral("2025-2026"));
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    ASSERT_TRUE(attendreQue([this] { return !messageInformation().isEmpty(); }));
    EXPECT_EQ(messageInformation(), QStringLiteral("Apprenant(e) Kabila enregistré(e) avec succès!"));
    // The success message can come before the send has ended; the request count below needs the
    // send finished.
    calme(e);
    const Lignes l = apprenantsLocaux();
    ASSERT_EQ(l.size(), 1);
    const QString code = l[0].value("code").toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{12}$")).match(code).hasMatch());
    EXPECT_TRUE(l[0].value("iu").toString().startsWith(QStringLiteral("VEKAPR")));
    EXPECT_DOUBLE_EQ(l[0].value("tot_frais").toDouble(), 450.5);
    EXPECT_EQ(l[0].value("classe").toString(), QStringLiteral("6B"));
    // Saving one learner writes two rows: the learner and an enrolment for the current year, tied
    // together by the matricule.
    const Lignes ins = bdd().rawQuery(QStringLiteral("SELECT * FROM inscriptions_ecole WHERE matricule=?"), {code});
    ASSERT_EQ(ins.size(), 1);
    EXPECT_EQ(ins[0].value("annee_scolaire").toString(), QStringLiteral("2025-2026"));
    EXPECT_EQ(ins[0].value("type_inscription").toString(), QStringLiteral("nouveau"));
    EXPECT_EQ(ins[0].value("nom_complet").toString(), QStringLiteral("Kabila Grace"));
    const auto envois = requetesVers("sync_apprenants.php");
    ASSERT_EQ(envois.size(), 1);
    // The learners travel as JSON text inside one form field, as an array even for a single
    // learner. Its code must equal the local one, or the two sides would hold different learners.
    EXPECT_EQ(QJsonDocument::fromJson(envois[0].champ("apprenants").toUtf8()).array()[0].toObject().value("code").toString(), code);
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Apprenants synchronisés en ligne avec succès !")));
    EXPECT_EQ(codes(e->lignes()), QStringList{code});
}

TEST_F(Registre, DeuxApprenantsDeLaMemeSecondeOntDesMatriculesDistincts)
{
    // With the clock stopped, both learners are created at 14:30:25 on 15 March 2025. The first
    // gets 250315143025; that code is then taken, so the second moves one second on, to
    // 250315143026.
    Horloge::fixer(QDateTime(QDate(2025, 3, 15), QTime(14, 30, 25)));
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    QVariantMap a{{"nom", "Kabila"}, {"postnom", ""}, {"prenom", "Jean"}, {"tot_frais", 0.0}, {"paye", 0.0}};
    attendre(e->addOrUpdateApprenant(a, false));
    // A different first name is enough to get past the duplicate check, which compares the three
    // names together.
    a.insert("prenom", "Marie");
    attendre(e->addOrUpdateApprenant(a, false));
    calme(e);
    const Lignes l = apprenantsLocaux();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("code").toString(), QStringLiteral("250315143025"));
    EXPECT_EQ(l[1].value("code").toString(), QStringLiteral("250315143026"));
    // The row keys must differ too, although the clock gave both learners the same instant.
    EXPECT_NE(l[0].value("iu"), l[1].value("iu"));
    // Same three names in the branch: refused.
    fermerInformations();
    attendre(e->addOrUpdateApprenant(a, false));
    EXPECT_EQ(messageInformation(), QStringLiteral("Un apprenant avec ces informations existe déjà."));
    EXPECT_EQ(apprenantsLocaux().size(), 2);
    // Gives the real time back, so tests run later in the same process do not inherit the stopped
    // clock.
    Horloge::liberer();
}

TEST_F(Registre, UneInscriptionEchoueeEmpecheLeMessageDeSuccesMaisPasLEnvoi)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // Makes the enrolment fail while the learner's own table still works, which separates the two
    // writes: the learner stays saved, listed and sent, and the message reports the missing
    // enrolment instead of success.
    bdd().execute(QStringLiteral("DROP TABLE inscriptions_ecole"));
    attendre(e->addOrUpdateApprenant({{"nom", "Kabila"}, {"prenom", "Jean"}, {"postnom", ""}}, false));
    EXPECT_EQ(messageInformation(), QStringLiteral("L'inscription de l'année n'a pas été enregistrée. Une erreur de la base de données l'en a empêché : "
                                                   "réessayez ; si elle revient, redémarrez le programme."));
    calme(e);
    EXPECT_EQ(apprenantsLocaux().size(), 1);
    EXPECT_EQ(requetesVers("sync_apprenants.php").size(), 1);
    EXPECT_EQ(e->lignes().size(), 1);
}

TEST_F(Registre, UnApprenantSansCleEnRecoitUneASaModificationEtUnCodePrisEstRefuse)
{
    // The text "no" in `iu` stands for a missing key, so an edit has to replace it with a
    // generated one.
    semerApprenant("M1", "Kabila", "Jean", {{"iu", "no"}});
    semerApprenant("M2", "Amani", "Grace");
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    const Lignes avant = apprenantsLocaux();
    // A copy of the whole row, so the edit carries its id and still carries the key "no". The same
    // copy is reused below with the code of M2.
    QVariantMap r = avant[0];
    r.insert("adresse", "Av. 2");
    attendre(e->addOrUpdateApprenant(r, true));
    calme(e);
    const QString iu = apprenantsLocaux()[0].value("iu").toString();
    EXPECT_TRUE(iu.startsWith(QStringLiteral("VEKAPR"))) << iu.toStdString();
    EXPECT_EQ(apprenantsLocaux()[0].value("adresse").toString(), QStringLiteral("Av. 2"));
    r.insert("code", "M2");
    fermerInformations();
    attendre(e->addOrUpdateApprenant(r, true));
    EXPECT_EQ(messageInformation(), QStringLiteral("Le code existe déjà."));
    // The refused edit must leave the row as it was, not half changed.
    EXPECT_EQ(apprenantsLocaux()[0].value("code").toString(), QStringLiteral("M1"));
}

TEST_F(Registre, LeFormulaireExigeSesChampsObligatoires)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    cliquer(e, QStringLiteral("boutonAjouter"));
    auto* d = dialogue<QDialog>(QStringLiteral("formulaireApprenant"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Ajouter un apprenant"));
    // One field filled and the others left empty: the save is refused, the form stays open with
    // what was typed, and no row is written.
    saisir(d, QStringLiteral("champ_nom"), QStringLiteral("Kabila"));
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    ASSERT_TRUE(attendreQue([this] { return !messageInformation().isEmpty(); }));
    EXPECT_EQ(messageInformation(), QStringLiteral("Veuillez remplir les champs obligatoires."));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(apprenantsLocaux().isEmpty());
}

TEST_F(Registre, LesListesDeSectionOptionEtClasseSAlignentSurLesAutresChamps)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    cliquer(e, QStringLiteral("boutonAjouter"));
    auto* d = dialogue<QDialog>(QStringLiteral("formulaireApprenant"));
    ASSERT_NE(d, nullptr);
    // Lets the layout run first; until then the widgets' positions and widths are not final.
    QCoreApplication::processEvents();
    // Positions are converted to the dialog's coordinates, because `x()` is relative to each
    // widget's own parent and could not be compared between different containers.
    const auto gauche = [d](const char* nom) { return trouver<QWidget>(d, QString::fromLatin1(nom))->mapTo(d, QPoint(0, 0)).x(); };
    const auto droite = [d](const char* nom) {
        QWidget* w = trouver<QWidget>(d, QString::fromLatin1(nom));
        return w->mapTo(d, QPoint(w->width(), 0)).x();
    };
    for (const char* liste : {"choixSection", "choixOption", "choixClasse"}) {
        EXPECT_EQ(gauche(liste), gauche("champ_nom")) << liste;
        EXPECT_EQ(droite(liste), droite("champ_nom")) << liste;
    }
    // Saves a picture of the form when the variable names a folder; the result of the test does
    // not depend on it.
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) d->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/formulaire_apprenant.png");
}

TEST_F(Registre, EnLigneLeMatriculeDuServeurSertALInscription)
{
    enLigne(true);
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    QDialog* d = remplirFormulaire(e, QStringLiteral("Kabila"), QStringLiteral("Grace"));
    ASSERT_NE(d, nullptr);
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Apprenant enregistré ✔")); }));
    // Online, the learner lives in the server's store and no local copy is written.
    EXPECT_TRUE(apprenantsLocaux().isEmpty());
    const auto serveurApprenants = demo::lignesStockees(serveur(), QStringLiteral("apprenants"), idm);
    ASSERT_EQ(serveurApprenants.size(), 1);
    const QString code = serveurApprenants[0].value("code").toString();
    EXPECT_TRUE(serveurApprenants[0].value("iu").toString().startsWith(QStringLiteral("VEKAPR")));
    const auto ins = demo::lignesStockees(serveur(), QStringLiteral("inscriptions_ecole"), idm);
    ASSERT_EQ(ins.size(), 1);
    // The enrolment must carry the matricule the server stored, otherwise it would belong to no
    // learner there.
    EXPECT_EQ(ins[0].value("matricule").toString(), code);
    EXPECT_EQ(codes(e->lignes()), QStringList{code});
}

// Online, the photo picked in the form goes to the server as the "photo" part of a multipart
// form with the learner's matricule before the learner is saved; the learner's row names the
// file the server kept, and the server serves that file back.
TEST_F(Registre, EnLigneLaPhotoChoisieEstEnvoyeeAuServeurQuiLaRendSousLeNomGarde)
{
    enLigne(true);
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    QDialog* d = remplirFormulaire(e, QStringLiteral("Kabila"), QStringLiteral("Grace"));
    ASSERT_NE(d, nullptr);
    // Read before saving, while the dialog is certain to exist.
    const QString code = trouver<QLineEdit>(d, QStringLiteral("champ_code"))->text();
    QImage i(1600, 800, QImage::Format_RGB32);
    i.fill(Qt::blue);
    const QString source = dossier() + QStringLiteral("/visage.png");
    i.save(source);
    auto* avatar = trouver<PhotoPickerAvatar>(d, QStringLiteral("photoAvatar"));
    ASSERT_NE(avatar, nullptr);
    avatar->prendre(source);
    // The reduced copy, not the 1600 x 800 source, is what gets sent. Its bytes are kept here so
    // that the upload and the file served back can be compared exactly.
    QFile reduite(avatar->photoChoisie());
    ASSERT_TRUE(reduite.open(QIODevice::ReadOnly)) << avatar->photoChoisie().toStdString();
    const QByteArray octets = reduite.readAll();
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Apprenant enregistré ✔")); }));
    QList<demo::FormulaireMultipart> envois;
    // The same address receives other actions too, so the uploads are picked out as valid
    // multipart bodies whose action is `upload_photo`.
    for (const auto& r : requetesVers(QStringLiteral("api_ecole_mobile.php")))
        if (const auto m = demo::FormulaireMultipart::lire(r); m.valide && m.champs.value("action") == "upload_photo") envois << m;
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].champs.value("matricule"), code);
    EXPECT_EQ(envois[0].champs.value("idm"), idm);
    EXPECT_EQ(envois[0].fichiers.value("photo").octets, octets);
    // The server builds the kept name from a prefix, the matricule and the file name sent, so the
    // learner's row must hold this name and not the local path.
    const QString nom = QStringLiteral("M77_") + code + QLatin1Char('_') + envois[0].fichiers.value("photo").nomFichier;
    const auto serveurApprenants = demo::lignesStockees(serveur(), QStringLiteral("apprenants"), idm);
    ASSERT_EQ(serveurApprenants.size(), 1);
    EXPECT_EQ(serveurApprenants[0].value("photo").toString(), nom);
    EXPECT_TRUE(apprenantsLocaux().isEmpty());
    const ReponseApi servie = attendre(ApiHttp::getUnique(EcoleDataService::photoUrl(nom), std::chrono::seconds(5)));
    EXPECT_EQ(servie.corps, octets);
    EXPECT_EQ(QImage::fromData(servie.corps).size(), QSize(600, 300));
}

TEST_F(Registre, EnLigneUneModificationParMatriculeResteDansLaBranche)
{
    enLigne(true);
    // The other branch's learner with the same matricule comes first in the server's store.
    semer(QStringLiteral("apprenants"), {{"code", "M1"}, {"nom", "Autre"}, {"prenom", "Branche"}, {"iu", "autre-branche"}}, QStringLiteral("S2"));
    semerApprenant("M1", "Kabila", "Jean");
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // Two learners share the matricule M1 on the server, yet the list shows one: it is limited to
    // the current branch.
    ASSERT_EQ(e->lignes().size(), 1);
    QVariantMap r = e->lignes()[0];
    r.insert("adresse", "Av. 9");
    ASSERT_TRUE(attendre(e->enregistrerEnLigne(r, true)));
    // The last request being a read of the list shows that the save ends by reloading it.
    EXPECT_EQ(requetesVers("api_ecole_mobile.php").last().champ("action"), QStringLiteral("get_apprenants"));
    for (const auto& o : demo::lignesStockees(serveur(), QStringLiteral("apprenants"), idm)) {
        // Both rows are checked: the edit must reach this branch's M1 and leave the one in S2
        // alone, which a match on the matricule alone would not ensure.
        if (o.value("id_suc").toString() == QLatin1String("S2"))
            EXPECT_NE(o.value("adresse").toString(), QStringLiteral("Av. 9"));
        else
            EXPECT_EQ(o.value("adresse").toString(), QStringLiteral("Av. 9"));
    }
}

TEST_F(Registre, LaSuppressionEstReserveeALAdminEtGardeLaLigne)
{
    semerApprenant("M1", "Kabila", "Jean");
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    // Lower case on purpose: the role is compared exactly, so "admin" is refused where "Admin" is
    // accepted.
    prefs().setString("role", "admin");
    attendre(e->deleteApprenant(e->lignes()[0].value("id").toLongLong(), "M1"));
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer.")));
    EXPECT_EQ(e->lignes().size(), 1);
    prefs().setString("role", "Admin");
    // The row actions act on the chosen learner only: none chosen, they are off.
    for (const char* nom : {"boutonPayer", "boutonDetail", "boutonSupprimer"}) EXPECT_FALSE(trouver<QPushButton>(e, nom)->isEnabled()) << nom;
    trouver<QTableView>(e, QStringLiteral("tableauApprenants"))->selectRow(0);
    for (const char* nom : {"boutonPayer", "boutonDetail", "boutonSupprimer"}) EXPECT_TRUE(trouver<QPushButton>(e, nom)->isEnabled()) << nom;
    cliquer(e, QStringLiteral("boutonSupprimer"));
    auto* d = dialogue<QDialog>(QStringLiteral("confirmationSuppression"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLabel>(d, QStringLiteral("questionSuppression"))->text(), QStringLiteral("Êtes-vous sûr de vouloir supprimer cet apprenant ?"));
    cliquer(d, QStringLiteral("boutonConfirmerSuppression"));
    ASSERT_TRUE(attendreQue([e] { return e->lignes().isEmpty(); }));
    calme(e);
    // Deletion marks the row with status 1 and keeps it, which lets the change be sent like
    // another edit. The single request also shows that the refused attempt sent nothing.
    EXPECT_EQ(apprenantsLocaux()[0].value("status").toString(), QStringLiteral("1"));
    ASSERT_EQ(requetesVers("sync_apprenants.php").size(), 1);
}

TEST_F(Registre, LeRolePresenceCarteVoitLesCartesSansToucherAuxFrais)
{
    // Role and sector are set before the screen is built, since its title, buttons and menu depend
    // on them.
    prefs().setString("role", "PRESENCE_CARTE");
    Terms::setSecteur(QStringLiteral("UNIVERSITE"));
    prefs().setString("secteur", "UNIVERSITE");
    semerApprenant("M1", "Kabila", "Jean", {{"tot_frais", 300.0}});
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    EXPECT_TRUE(e->cartesSeules());
    EXPECT_EQ(e->titre()->text(), QStringLiteral("Étudiants"));
    EXPECT_FALSE(trouver<QWidget>(e, QStringLiteral("boutonSupprimer"))->isVisible());
    EXPECT_TRUE(aEntreeMenu(e, QStringLiteral("menuApprenants"), QStringLiteral("Imprimer cartes")));
    EXPECT_FALSE(aEntreeMenu(e, QStringLiteral("menuApprenants"), QStringLiteral("Importer")));
    e->showApprenantDialog(e->lignes()[0]);
    auto* d = dialogue<QDialog>(QStringLiteral("formulaireApprenant"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(trouver<QLineEdit>(d, QStringLiteral("champ_tot_frais"))->isReadOnly());
    // A whole amount is shown without decimals: 300.0 becomes "300".
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champ_tot_frais"))->text(), QStringLiteral("300"));
}

TEST_F(Registre, LesFiltresRestreignentLaListeEtLaReinitialisationLesEfface)
{
    // A second section gives the filter something to exclude; M2 belongs to it.
    semerReference(QStringLiteral("sections"), QStringLiteral("Commerciale"), QStringLiteral("CO"));
    semerApprenant("M1", "Kabila", "Jean", {{"section", "SC"}, {"optiona", "BIO"}, {"classe", "6B"}});
    semerApprenant("M2", "Amani", "Grace", {{"section", "CO"}});
    Fenetre f(1366, 800);
    auto* e = ouvrir(f);
    ASSERT_EQ(e->lignes().size(), 2);
    auto* filtre = trouver<QToolButton>(e, QStringLiteral("filtre"));
    EXPECT_EQ(filtre->toolTip(), QStringLiteral("Filtrer par section/option/classe"));
    filtre->click();
    auto* reinitialiser = trouver<QPushButton>(e, QStringLiteral("reinitialiserListe"));
    EXPECT_FALSE(reinitialiser->isEnabled());
    QComboBox* sections = nullptr;
    // The panel's list fills after it opens, so the wait covers both finding the visible list and
    // its two sections. The pointer found is kept for the steps below.
    ASSERT_TRUE(attendreQue([&] { return (sections = trouverAffiche<QComboBox>(e, QStringLiteral("choixSection"))) && sections->count() == 2; }));
    // Looked up by its text, so the test does not depend on the order of the sections.
    const int i = sections->findText(QStringLiteral("Scientifique"));
    sections->setCurrentIndex(i);
    emit sections->activated(i);
    ASSERT_TRUE(attendreQue([e] { return codes(e->lignes()) == QStringList{"M1"}; }));
    EXPECT_TRUE(reinitialiser->isEnabled());
    // Hiding the panel keeps the filter.
    filtre->click();
    calme(e);
    EXPECT_EQ(codes(e->lignes()), QStringList{"M1"});
    // The panel was just hidden, and it must be open again before its reset button can be clicked.
    filtre->click();
    cliquer(e, QStringLiteral("reinitialiserListe"));
    ASSERT_TRUE(attendreQue([e] { return e->lignes().size() == 2; }));
    EXPECT_FALSE(reinitialiser->isEnabled());
}
}
}
