// Student cards: the learner's texts, the school's stored choices, one card and a class's cards
// as ID-1 PDF pages read back (text, embedded family, QR), the school's template
// bundles on the server, the learner's photo, file names, and a photo server that never answers.
#include "components/registre_ecrans.h"
#include "ecole/carte_eleve.h"
#include "ecole/carte_eleve_screen.h"
#include "ecole/ecole_data_service.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "outils_ecole.h"
#include "outils_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/modele_carte.h"
#include <QCborValue>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

using namespace zolt;
using namespace zolt::test;

namespace {
// Without blanks, and with ligatures ("ﬁ") read back as their letters.
QString compact(QString t) { return t.normalized(QString::NormalizationForm_KC).remove(QRegularExpression(QStringLiteral("\\s"))); }

// A file that cannot be opened gives empty bytes, just as an empty file would, so a failed save
// shows up in the checks made on the document.
QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages count from 1 here, whereas lireCode counts them from 0: the first verso is page 2 for this
// function and 1 for the other. The text comes back without blanks, so expected texts must be
// written without them too.
QString textePage(const QByteArray& pdf, int page)
{
    return compact(pdftotext(pdf, {"-f", QString::number(page), "-l", QString::number(page), "-raw"}));
}

// "no" is how an absent value is stored, so by default the learner has neither postnom nor photo.
// Entries in plus replace the defaults that have the same key.
QVariantMap eleve(const QString& code, const QString& nom, const QVariantMap& plus = {})
{
    QVariantMap l{{"iu", "iu" + code}, {"code", code}, {"nom", nom}, {"postnom", "no"}, {"prenom", "Amani"}, {"photo", "no"}};
    l.insert(plus);
    return l;
}

// Keeps one window open at a time. ouvrir closes the previous one, generer runs a button through
// to the saved file, and TearDown closes whatever is left.
class CartesEleve : public AvecEcole {
protected:
    std::unique_ptr<Fenetre> f;
    // Path that the replaced file channel answers with; while it is empty, the channel answers
    // with no file. It is read when the request comes, so a test can set it after the screen has
    // opened.
    QString reponseFichier;

    void SetUp() override
    {
        AvecEcole::SetUp();
        // The stopped clock makes the results exact: the issue date prints as 18/12/2026 and file
        // names carry 261218_100000.
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        prefs().setString("entreprise", "Institut Umoja");
        prefs().setString("annee_scolaire", "2026-2027");
        Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([this](const QString&, const QCborValue&) {
            return ReponseCanal::succes(reponseFichier.isEmpty() ? QCborValue() : QCborValue(reponseFichier));
        }));
    }
    void TearDown() override
    {
        // The screen goes first: its pending work may still need the clock, the database and the
        // server that the following lines release.
        fermerEcran();
        Horloge::liberer();
        AvecEcole::TearDown();
    }
    // Destroying a screen in the middle of a load, a generation or a photo save would cut that
    // work off, so each one gets up to 45 seconds to finish. The outcome of the wait is not
    // checked, and the window is closed either way.
    void fermerEcran()
    {
        if (f)
            for (auto* e : f->fenetre->findChildren<CarteEleveScreen*>())
                attendreQue([e] { return e->charge() && !e->occupe() && !e->enregistrementPhoto(); }, 45000);
        f.reset();
    }
    // The window from the previous call is destroyed here, so a screen pointer obtained earlier
    // must not be used afterwards. The new screen, built by the caller as the argument, already
    // exists at that moment.
    CarteEleveScreen* ouvrir(CarteEleveScreen* e)
    {
        fermerEcran();
        f = std::make_unique<Fenetre>(1366, 800);
        f->nav->push(e);
        attendreQue([e] { return e->charge(); });
        return e;
    }
    bool affiche(const QString& m) { return attendreQue([&] { return f->aAffiche(m); }); }
    // Generates with that button, saves the document and gives its bytes.
    QByteArray generer(CarteEleveScreen* e, const char* bouton)
    {
        cliquer(e, bouton);
        QDialog* d = nullptr;
        // The longer limit leaves time for a whole class's cards, including photos that have to
        // time out.
        attendreQue([&] { return (d = dialogue<QDialog>("carteGeneree")) != nullptr; }, 60000);
        // Empty bytes tell the caller that no document was produced; its check on the page count
        // then fails.
        if (!d) return {};
        cliquer(d, "Sauvegarder");
        // The path of the last document is read only once the screen is idle again, so that the
        // file is complete.
        attendreQue([e] { return !e->occupe(); });
        return lire(e->dernierDocument());
    }
    // The last argument links a row to its parent's code: both classes belong to option BC, and BC
    // to section SC. Learners hold these codes, and the cards must print the names.
    void structure()
    {
        semerReference("sections", "Scientifique", "SC");
        semerReference("optionsEcole", "Biochimie", "BC", "SC");
        semerReference("classes", "4e Biochimie", "4BC", "BC");
        semerReference("classes", "5e Biochimie", "5BC", "BC");
        semerReference("anneescolaire", "2025-2026", "A25");
    }
};
}

// This test has no fixture, so it sets the sector itself; the titles and labels depend on it.
TEST(TextesCarteEleve, NomSexeInitialesEtReduction)
{
    Terms::setSecteur(QStringLiteral("ECOLE"));
    struct Cas {
        QVariantMap eleve;
        const char *nom, *initiales, *sexe;
    };
    // "no" and empty parts drop out of the name. Blanks inside a part are kept: the two after
    // Kavira plus the joining one make three. Initials are capitals, two at most in these cases,
    // and "?" without any name. A sex that is not recognised, like "Garçon", prints as written,
    // while "FÉMININ" is matched whatever its case.
    const Cas cas[] = {
        {{{"nom", "Kahindo"}, {"postnom", "Furaha"}, {"prenom", "Grace"}, {"sexe", "f"}}, "Kahindo Furaha Grace", "KF", "Féminin"},
        {{{"nom", "no"}, {"postnom", ""}, {"prenom", "amani"}, {"sexe", "Homme"}}, "amani", "A", "Masculin"},
        {{{"nom", "Kavira  "}, {"prenom", "Esther"}, {"sexe", "Garçon"}}, "Kavira   Esther", "K", "Garçon"},
        {{{"sexe", "no"}}, "", "?", ""},
        {{{"nom", "mbuyi"}, {"sexe", QStringLiteral("FÉMININ")}}, "mbuyi", "M", "Féminin"},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(carte_eleve::nomComplet(c.eleve), QString::fromUtf8(c.nom));
        EXPECT_EQ(carte_eleve::initiales(c.eleve), QString::fromUtf8(c.initiales)) << c.nom;
        EXPECT_EQ(carte_eleve::sexe(c.eleve), QString::fromUtf8(c.sexe)) << c.nom;
    }
    // Eight lines: three quarters; seven: 6/7; five: full size.
    const QVariantMap complet{{"code", "1"}, {"sexe", "M"}, {"date_naissance", "2012-01-02"}, {"lieu_naissance", "Goma"}};
    // The fields go by position: the third is the year, then come the section, the option and the
    // class. Swapping two of them would still compile and would print the wrong names.
    const carte_eleve::Textes noms{"", "", "", "Sc", "Bio", "4e"};
    // The factor is 6 divided by the number of lines, and never above 1: 6/8 = 0.75, then 6/7 once
    // the option is "no". Five lines would give 1.2, which is held at 1.
    EXPECT_DOUBLE_EQ(carte_eleve::reduction(complet, noms), 0.75);
    EXPECT_DOUBLE_EQ(carte_eleve::reduction(complet, {"", "", "", "Sc", "no", "4e"}), 6.0 / 7);
    EXPECT_DOUBLE_EQ(carte_eleve::reduction({{"code", ""}, {"sexe", "no"}, {"date_naissance", "2012"}}, {"", "", "", "Sc", "", "4e"}), 1.0);
    // The lines left out are those without a value; the issue date is today's.
    const cartes::DonneesCarte d = carte_eleve::donnees(complet, noms, QDate(2026, 12, 18));
    EXPECT_EQ(d.lignes.size(), 8);
    EXPECT_EQ(d.lignes.at(2), qMakePair(QStringLiteral("Classe"), QStringLiteral("4e")));
    EXPECT_EQ(d.lignes.at(7), qMakePair(QStringLiteral("Délivré le"), QStringLiteral("18/12/2026")));
    EXPECT_EQ(d.titre, "CARTE D'ÉLÈVE");
    EXPECT_EQ(d.texteScan, "Scannez ce QR code dans l'application ZOLT pour identifier l'élève.");
    Terms::setSecteur(QStringLiteral("UNIVERSITE"));
    const cartes::DonneesCarte u = carte_eleve::donnees(complet, {"", "", "2026-2027", "", "", "L1"}, QDate(2026, 12, 18));
    EXPECT_EQ(u.titre, "CARTE D'ÉTUDIANT  -  2026-2027");
    // The last argument changes the separator before the year from a dash to a bullet. The preview
    // shows the bullet and the PDF the dash, as the card test further down confirms.
    EXPECT_EQ(carte_eleve::donnees(complet, {"", "", "2026-2027", "", "", "L1"}, QDate(2026, 12, 18), true).titre, "CARTE D'ÉTUDIANT  •  2026-2027");
    EXPECT_EQ(u.lignes.at(2).first, "Promotion");
    EXPECT_TRUE(u.texteScan.endsWith("l'étudiant."));
    // The sector is shared by the whole process; left in place, it would carry over to the tests
    // that run next.
    Terms::setSecteur(QString());
}

TEST_F(CartesEleve, ChoixLusDesClesDeLEcoleEtEcritsAussitot)
{
    // Stored numbers that are too high come back to the last choice: model 12 opens as 9 and
    // palette 8 as 5.
    prefs().setString("ecole_card_model", "12");
    prefs().setString("ecole_card_palette", "8");
    // The stored templates must be a list. A lone object is read as no template at all, so the
    // selected identifier tpl_1 finds nothing and the selection is null.
    prefs().setString("ecole_card_templates", R"({"id":"tpl_1"})");
    prefs().setString("ecole_card_selected_custom", "tpl_1");
    // Only the entry "3" survives: "x" is not a model number and the value of "4" is not an
    // object. Within "3", fs is kept at 1.2, while qs, being a text, falls back to 1.0.
    prefs().setString("ecole_card_preset_tweaks", R"({"3":{"fs":1.2,"qs":"1.4"},"x":{"fs":2},"4":5})");
    // The workers' keys are not the school's.
    prefs().setString("service_card_model", "2");
    auto* e = ouvrir(new CarteEleveScreen(eleve("E1", "Kahindo")));
    EXPECT_EQ(e->titre()->text(), "Carte d'élève");
    EXPECT_EQ(e->modele(), 9);
    EXPECT_EQ(e->palette(), 5);
    EXPECT_TRUE(e->modelesPerso().isEmpty());
    EXPECT_EQ(e->_customSel(), nullptr);
    ASSERT_EQ(e->reglages().size(), 1);
    EXPECT_DOUBLE_EQ(e->reglages().value(3).fs, 1.2);
    EXPECT_DOUBLE_EQ(e->reglages().value(3).qs, 1.0);
    EXPECT_EQ(trouver<QPushButton>(e, "genererCarte")->text(), "Générer la carte (PDF recto/verso)");
    // Without a list of learners, the button for a whole class is not created.
    EXPECT_EQ(trouver(e, "genererMasse"), nullptr);
    cliquer(e, "modele_3");
    // Model 3 still has its stored setting, so there is something to reset and the button shows.
    EXPECT_TRUE(trouver<QPushButton>(e, "Réinitialiser")->isVisible());
    cliquer(e, "palette_2");
    // The choices are already stored while the screen is still open: each click writes its own
    // key, and the workers' key keeps its 2.
    EXPECT_EQ(prefs().texte("ecole_card_model"), "3");
    EXPECT_EQ(prefs().texte("ecole_card_palette"), "2");
    EXPECT_EQ(prefs().texte("service_card_model"), "2");
    cliquer(e, "Réinitialiser");
    // Resetting removes the model's entry instead of storing default values, which leaves an empty
    // object.
    EXPECT_EQ(prefs().texte("ecole_card_preset_tweaks"), "{}");
}

TEST_F(CartesEleve, CarteDUnEleveNomsResolusQrEtPoliceIntegree)
{
    structure();
    for (const bool enLigneOui : {false, true}) {
        enLigne(enLigneOui);
        // The learner carries codes, which must be resolved to names offline and online alike. The
        // entry year A25 gives 2025-2026, and that is what the card prints, not the school's
        // current 2026-2027.
        QVariantMap l = eleve("20260042", "Kahindo",
                              {{"sexe", "F"}, {"section", "SC"}, {"optiona", "BC"}, {"classe", "4BC"}, {"annee_entree", "A25"}, {"date_naissance", "2012-03-04"}});
        auto* e = ouvrir(new CarteEleveScreen(l));
        EXPECT_EQ(e->textes().classeNom, "4e Biochimie") << enLigneOui;
        EXPECT_EQ(e->textes().annee, "2025-2026") << enLigneOui;
        EXPECT_EQ(cartes::donneesCarte(e->face(e->titulaire(), cartes::CibleFace::Ecran)).titre, "CARTE D'ÉLÈVE  •  2025-2026");
        const QByteArray pdf = generer(e, "genererCarte");
        ASSERT_EQ(pagesPdf(pdf), 2) << enLigneOui;
        EXPECT_TRUE(e->dernierDocument().startsWith(Dossiers::norvanta() + "/carte_20260042_261218_100000")) << e->dernierDocument().toStdString();
        // The ID-1 format, 85.60 by 53.98 mm, expressed in points: 85.60 / 25.4 x 72 = 242.646.
        EXPECT_NEAR(taillePagePdf(pdf).width(), 242.646, 0.01);
        EXPECT_NEAR(taillePagePdf(pdf).height(), 153.014, 0.01);
        const QString recto = textePage(pdf, 1), verso = textePage(pdf, 2);
        for (const char* attendu : {"INSTITUTUMOJA", "CARTED'ÉLÈVE-2025-2026", "KahindoAmani", "CLASSE4eBiochimie", "SECTIONScientifique", "OPTIONBiochimie",
                                    "SEXEFéminin", "DÉLIVRÉLE18/12/2026", "MATRICULE20260042"})
            EXPECT_TRUE(recto.contains(QString::fromUtf8(attendu))) << attendu << " " << recto.toStdString();
        EXPECT_TRUE(verso.contains("Matricule:20260042")) << verso.toStdString();
        EXPECT_TRUE(verso.contains(QStringLiteral("identifierl'élève."))) << verso.toStdString();
        // The verso's code reads back as the matricule (its level is the shared face's).
        EXPECT_EQ(lireCode(pdf, 1, 6), "20260042");
        // Every face the card uses is embedded, so its text reads back anywhere.
        const QStringList polices = pdffonts(pdf).split('\n').mid(2, -1);
        ASSERT_FALSE(polices.filter(QRegularExpression("\\S")).isEmpty());
        for (const QString& ligne : polices)
            if (!ligne.trimmed().isEmpty()) EXPECT_TRUE(ligne.contains(" yes ")) << ligne.toStdString();
    }
}

TEST_F(CartesEleve, LesLignesNombreusesReduisentLeNom)
{
    // The same name printed for a learner with five lines and one with eight: three quarters.
    QVariantMap court = eleve("1", "Zawadi", {{"classe", "4BC"}});
    QVariantMap plein = eleve("2", "Zawadi",
                              {{"classe", "4BC"}, {"section", "SC"}, {"optiona", "BC"}, {"sexe", "F"}, {"date_naissance", "2012"}, {"lieu_naissance", "Goma"}});
    QHash<QString, double> hauteurs;
    for (const auto& l : {court, plein}) {
        auto* e = ouvrir(new CarteEleveScreen(l));
        const QByteArray pdf = generer(e, "genererCarte");
        const auto boites = boitesMots(pdf);
        // Stops the test if the name was not found, because first() on an empty list is not
        // allowed.
        ASSERT_TRUE(boites.contains("Zawadi"));
        hauteurs.insert(l.value("code").toString(), boites.value("Zawadi").first().height());
    }
    // Type sizes come out on whole points: 12.5 and 9.375 give 13 and 9.
    EXPECT_NEAR(hauteurs.value("2") / hauteurs.value("1"), 0.75, 0.07);
}

TEST_F(CartesEleve, CartesDUneClasseEnUnPdfDansLOrdre)
{
    structure();
    QVariantList liste;
    // Three different classes, the last one without a row, so a name carried over from the
    // previous learner would show on the next card.
    liste << eleve("E1", "Kahindo", {{"classe", "4BC"}}) << eleve("E2", "Mbuyi", {{"classe", "5BC"}}) << eleve("E3", "Zawadi", {{"classe", "XX"}});
    auto* e = ouvrir(new CarteEleveScreen(liste.first().toMap(), liste));
    EXPECT_EQ(trouver<QPushButton>(e, "genererMasse")->text(), "Générer les 3 cartes (1 seul PDF)");
    EXPECT_EQ(trouver<QPushButton>(e, "genererCarte")->text(), "Générer seulement la carte affichée");
    const QByteArray pdf = generer(e, "genererMasse");
    EXPECT_TRUE(e->dernierDocument().startsWith(Dossiers::norvanta() + "/cartes_3_")) << e->dernierDocument().toStdString();
    // Each learner takes two consecutive pages: the rectos are pages 1, 3 and 5, and the versos,
    // which carry the codes, are 2, 4 and 6.
    ASSERT_EQ(pagesPdf(pdf), 6);
    EXPECT_TRUE(textePage(pdf, 1).contains("CLASSE4eBiochimie"));
    EXPECT_TRUE(textePage(pdf, 3).contains("MbuyiAmani"));
    EXPECT_TRUE(textePage(pdf, 3).contains("CLASSE5eBiochimie")) << textePage(pdf, 3).toStdString();
    // A class code with no row prints the code itself.
    EXPECT_TRUE(textePage(pdf, 5).contains("CLASSEXX"));
    EXPECT_EQ(lireCode(pdf, 1, 6), "E1");
    EXPECT_EQ(lireCode(pdf, 3, 6), "E2");
    EXPECT_EQ(lireCode(pdf, 5, 6), "E3");
    // Back to the shown learner's names afterwards.
    EXPECT_EQ(e->textes().classeNom, "4e Biochimie");
}

TEST_F(CartesEleve, NomDeFichierSansCaracteresEtrangers)
{
    auto* e = ouvrir(new CarteEleveScreen(eleve("A/1 b:2*é", "Kahindo")));
    const QByteArray pdf = generer(e, "genererCarte");
    EXPECT_EQ(pagesPdf(pdf), 2);
    // The slash, the space, the colon and the star each become one underscore, while the accented
    // letter stays. An unreplaced slash would have made "A" a folder.
    EXPECT_TRUE(e->dernierDocument().startsWith(Dossiers::norvanta() + "/carte_A_1_b_2_é_261218")) << e->dernierDocument().toStdString();
}

TEST_F(CartesEleve, ModelesPersonnalisesEchangesAvecLeServeurSousLeGenreEcole)
{
    cartes::ModeleCarte bleu = cartes::ModeleCarte::blank(1);
    bleu.id = "tpl_bleu";
    bleu.name = "Bleu";
    prefs().setString("ecole_card_templates", cartes::ecrireModeles({bleu}));
    prefs().setString("ecole_card_selected_custom", "tpl_bleu");
    auto* e = ouvrir(new CarteEleveScreen(eleve("E1", "Kahindo")));
    ASSERT_NE(e->_customSel(), nullptr);
    entreeMenu(e, "Menu", "Exporter vers le serveur");
    ASSERT_TRUE(affiche("1 modèle(s) sauvegardé(s) en ligne ✔"));
    entreeMenu(e, "Menu", "Importer depuis le serveur");
    ASSERT_TRUE(affiche("1 modèle(s) importé(s) depuis le serveur ✔"));
    // Importing adds to the list without looking for duplicates: the template just exported comes
    // back beside the original, and 1 + 1 = 2.
    ASSERT_EQ(e->modelesPerso().size(), 2);
    EXPECT_EQ(e->modelesPerso().at(1).name, "Bleu");
    EXPECT_EQ(cartes::lireModeles(prefs().texte("ecole_card_templates")).size(), 2);
    // The workers' designer keeps its own copy on the server: it finds nothing there.
    EcoleDataService service;
    // The argument selects whose bundle is read, so the export made under "ecole" does not appear
    // under "service".
    EXPECT_TRUE(attendre(service.downloadCardTemplates(QStringLiteral("service"))).isEmpty());
    const QJsonObject paquet = QJsonDocument::fromJson(attendre(service.downloadCardTemplates(QStringLiteral("ecole"))).toUtf8()).object();
    EXPECT_EQ(paquet.value("type").toString(), "zolt_card_templates");
    // A bundle of the workers' cards is refused.
    reponseFichier = dossier() + "/service.zolt";
    QFile sortie(reponseFichier);
    ASSERT_TRUE(sortie.open(QIODevice::WriteOnly));
    sortie.write(R"({"type":"zolt_service_templates","version":1,"templates":[{"name":"X"}]})");
    // Closing writes out the buffered bytes; the import reads the same file through its path and
    // would otherwise find it incomplete.
    sortie.close();
    entreeMenu(e, "Menu", "Importer depuis un fichier");
    EXPECT_TRUE(affiche("Import impossible : Données de modèles invalides"));
    EXPECT_EQ(e->modelesPerso().size(), 2);
    // The selected template prints the card, with the learner's texts.
    const QByteArray pdf = generer(e, "genererCarte");
    ASSERT_EQ(pagesPdf(pdf), 2);
    EXPECT_TRUE(textePage(pdf, 1).contains("KahindoAmani"));
    EXPECT_EQ(lireCode(pdf, 1, 6), "E1");
}

TEST_F(CartesEleve, PhotoChangeeLocalepuisEnLigne)
{
    const QString image = dossier() + "/prise.jpg";
    QImage(40, 40, QImage::Format_RGB32).save(image, "JPEG");
    semerApprenant("E1", "Kahindo", "Amani");
    for (const bool enLigneOui : {false, true}) {
        enLigne(enLigneOui);
        auto* e = ouvrir(new CarteEleveScreen(eleve("E1", "Kahindo")));
        // Calls the step that follows the choice of a picture, so no camera or gallery is
        // involved.
        e->_onPhotoPicked(image);
        ASSERT_TRUE(attendreQue([e] { return !e->enregistrementPhoto(); }, 45000));
        EXPECT_TRUE(f->aAffiche("Photo mise à jour ✔")) << f->messages().join('|').toStdString();
        const QString photo = e->titulaire().value("photo").toString();
        // Online, photo holds a bare file name and photo_url is built from it. Offline, photo is
        // the path of an existing local file, the URL is empty and the learner's row holds that
        // same path.
        if (enLigneOui) {
            EXPECT_FALSE(photo.contains('/')) << photo.toStdString();
            EXPECT_EQ(e->titulaire().value("photo_url").toString(), EcoleDataService::photoUrl(photo));
        } else {
            EXPECT_TRUE(QFile::exists(photo)) << photo.toStdString();
            EXPECT_EQ(e->titulaire().value("photo_url").toString(), "");
            EXPECT_EQ(bdd().rawQuery("SELECT photo FROM apprenants WHERE code='E1'").first().value("photo").toString(), photo);
        }
    }
}

TEST_F(CartesEleve, ServeurDePhotosMuetAbandonneApresDeuxDelais)
{
    // A photo server that reads requests and never answers; it notes which photos were asked.
    QTcpServer muet;
    // No port is given, so the system picks a free one; the learners' photo addresses are built
    // from serverPort().
    ASSERT_TRUE(muet.listen(QHostAddress::LocalHost));
    QSet<QString> demandees;
    QList<QTcpSocket*> ouvertes;
    QObject::connect(&muet, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = muet.nextPendingConnection()) {
            ouvertes << s;
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &demandees] {
                // A request begins "GET /p1.jpg HTTP/1.1", so the second piece is the path asked
                // for.
                const QList<QByteArray> ligne = s->readAll().split(' ');
                if (ligne.size() > 1 && ligne.first() == "GET") demandees.insert(QString::fromLatin1(ligne.at(1)));
            });
        }
    });
    const QString locale = dossier() + "/locale.jpg";
    QImage(40, 40, QImage::Format_RGB32).save(locale, "JPEG");
    // Every learner also has a local picture, but the address is tried first, as the requests
    // received show.
    QVariantList liste;
    for (int i = 1; i <= 4; ++i)
        liste << eleve(QStringLiteral("E%1").arg(i), QStringLiteral("Eleve%1").arg(i),
                       {{"photo_url", QStringLiteral("http://127.0.0.1:%1/p%2.jpg").arg(muet.serverPort()).arg(i)}, {"photo", locale}});
    auto* e = ouvrir(new CarteEleveScreen(liste.first().toMap(), liste));
    const QByteArray pdf = generer(e, "genererMasse");
    // All four cards are printed even though no photo ever arrives from the server.
    EXPECT_EQ(pagesPdf(pdf), 8);
    // The first two learners' photos time out; the last two are never asked for.
    EXPECT_EQ(demandees, (QSet<QString>{"/p1.jpg", "/p2.jpg"}));
    // The handlers on these sockets write to demandees, which is destroyed before the server
    // because it was declared after it. The sockets are therefore removed while the set still
    // exists.
    qDeleteAll(ouvertes);
}

TEST_F(CartesEleve, SeulUnIndicateurTantQueLesNomsNeSontPasLus)
{
    // Online, the names come from the server: the screen waits for them.
    enLigne(true);
    structure();
    auto* e = new CarteEleveScreen(eleve("E1", "Kahindo", {{"classe", "4BC"}}));
    ASSERT_NE(trouver(e, "chargement"), nullptr);
    // The screen is not in a window yet, so isVisible() would be false for every part of it.
    // isHidden() and isVisibleTo() tell what would show once the screen itself does.
    EXPECT_FALSE(trouver(e, "chargement")->isHidden());
    EXPECT_FALSE(trouver(e, "genererCarte")->isVisibleTo(e));
    ouvrir(e);
    EXPECT_EQ(trouver(e, "chargement"), nullptr);
    EXPECT_TRUE(trouver(e, "genererCarte")->isVisible());
    EXPECT_EQ(e->textes().classeNom, "4e Biochimie");
}

TEST_F(CartesEleve, OuvertParSonNomDepuisLaListeDesApprenants)
{
    QVariantList liste{eleve("E1", "A"), eleve("E2", "B")};
    // The screen is created from its registered name and a map of arguments, so this also checks
    // the keys "apprenant" and "apprenants". A wrong name or type would give a null pointer below.
    QPointer<QWidget> w = creerEcran(QStringLiteral("CarteEleveScreen"), {{"apprenant", liste.first()}, {"apprenants", liste}});
    auto* e = qobject_cast<CarteEleveScreen*>(w.data());
    ASSERT_NE(e, nullptr);
    ouvrir(e);
    EXPECT_EQ(e->titulaire().value("code").toString(), "E1");
    EXPECT_EQ(trouver<QPushButton>(e, "genererMasse")->text(), "Générer les 2 cartes (1 seul PDF)");
    EXPECT_EQ(f->route(), "CarteEleveScreen");
}

TEST_F(CartesEleve, FenetreEtroiteApercusALaLargeurSansDefilementLateral)
{
    auto* e = ouvrir(new CarteEleveScreen(eleve("E1", "Kahindo")));
    EXPECT_EQ(trouver<QLabel>(e, "Aperçu recto")->pixmap().width(), 340);
    f->fenetre->resize(420, 800);
    // The navigator is given the new size explicitly, and the short wait lets the layout and the
    // redrawn previews settle before they are measured.
    f->nav->setGeometry(0, 0, 420, 800);
    patienter(100);
    EXPECT_EQ(trouver<QLabel>(e, "Aperçu recto")->pixmap().width(), 320);
    EXPECT_EQ(trouver<QLabel>(e, "Aperçu verso")->pixmap().width(), 320);
    for (auto* barre : e->findChildren<QScrollBar*>())
        if (barre->orientation() == Qt::Horizontal) EXPECT_FALSE(barre->isVisible());
}

TEST_F(CartesEleve, CartesDUneClasseImprimeesSurLImprimanteDesDocuments)
{
    ImprimanteIpp ipp;
    ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
    // Printing goes through a loopback network that is given the test printer's own port, so the
    // port 631 in the chosen address does not reach a real device.
    ImprimantesReseau::setReseau(ReseauImprimantes::bouclage({}, ipp.port(), portLibre()));
    ImprimantesChoisies::choisirDocument("ipp://127.0.0.1:631/ipp/print");
    QVariantList liste{eleve("E1", "Kahindo"), eleve("E2", "Mbuyi")};
    auto* e = ouvrir(new CarteEleveScreen(liste.first().toMap(), liste));
    cliquer(e, "genererMasse");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("carteGeneree")) != nullptr; }));
    cliquer(d, "Imprimer");
    // A job can be listed before its attributes are there, so both are awaited before the name is
    // read.
    ASSERT_TRUE(attendreQue([&] { return ipp.travaux().size() == 1 && !ipp.attributs(ipp.travaux().first()).isEmpty(); }, 20000));
    EXPECT_EQ(ipp.attributs(ipp.travaux().first()).value("IPP_JOB_NAME"), "cartes_2");
    const QByteArray imprime = lire(ipp.travaux().first());
    EXPECT_EQ(pagesPdf(imprime), 4);
    // Index 3 is the fourth page, the verso of the second card.
    EXPECT_EQ(lireCode(imprime, 3, 6), "E2");
    // The printer has its job before the screen is done. Waiting here lets a late failure message
    // appear before its absence is checked.
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    EXPECT_FALSE(f->aAffiche("Impression impossible : "));
    // The printer network is shared by the whole process, so the default one is put back for the
    // tests that follow.
    ImprimantesReseau::setReseau(ReseauImprimantes::parDefaut());
}

TEST_F(CartesEleve, ListesIndisponiblesArretentLaSerieAvecSonMessage)
{
    enLigne(true);
    structure();
    QVariantList liste{eleve("E1", "Kahindo", {{"classe", "4BC"}}), eleve("E2", "Mbuyi")};
    auto* e = ouvrir(new CarteEleveScreen(liste.first().toMap(), liste));
    EXPECT_EQ(e->textes().classeNom, "4e Biochimie");
    // The error is set after the screen has opened, so its own loading succeeds. The series reads
    // the lists again, and that second reading is the one that fails.
    serveur().forcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"), demo::Reponse::erreur(QStringLiteral("Base en maintenance")));
    cliquer(e, "genererMasse");
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // The server's own words reach the user after "Erreur : ". The series stops there, with
    // neither a document dialog nor a progress dialog left open.
    EXPECT_TRUE(affiche("Erreur : Base en maintenance")) << f->messages().join('|').toStdString();
    EXPECT_EQ(dialogue<QDialog>("carteGeneree"), nullptr);
    EXPECT_EQ(dialogue<QDialog>("progresCartes"), nullptr);
    serveur().nePlusForcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"));
    // The screen stays usable: the next run prints both cards.
    EXPECT_EQ(pagesPdf(generer(e, "genererMasse")), 4);
}
