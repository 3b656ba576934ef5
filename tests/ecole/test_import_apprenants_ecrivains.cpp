// The learners import beside the other writers of the file: another import, and a learner of
// another branch, written between two of its batches are taken as known by what the file holds
// when each batch writes, and no matricule is given twice; a failure part-way (the disk full, the
// lock held by another process) keeps the whole batches before it, the import and its screen say
// what they wrote, and the same sheet imported again completes the class once. Each row's
// lookups cost an index lookup, whatever the register holds.
#include "arrets_import.h"
#include "components/registre_ecrans.h"
#include "ecole/apprenants_excel_service.h"
#include "ecole/import_apprenants_screen.h"
#include "ecole/section_option_classe_selector.h"
#include "ecran_import/import_interrompu.h"
#include "outils_import_apprenants.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/ecriture_par_lots.h"
#include <QCborMap>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QSemaphore>

namespace zolt::test {
namespace {

using Excel = ApprenantsExcelService;

class ApprenantsEcrivains : public AvecImportApprenants {
protected:
    void SetUp() override
    {
        AvecImportApprenants::SetUp();
        prefs().setString("auto_sync_active", "non");
    }
    static QList<Excel::Ligne> classe(int n, const QString& prefixe = QStringLiteral("Nom"))
    {
        QList<Excel::Ligne> r;
        for (int i = 0; i < n; ++i) r << ligne(QStringLiteral("%1 %2").arg(prefixe).arg(i), "P", "Post");
        return r;
    }
    int compte(const QString& sql) { return bdd().db().scalaire(sql).toInt(); }
    struct Issue {
        std::optional<QHash<QString, int>> fait;
        std::exception_ptr echec;
    };
    Issue importer(const QList<Excel::Ligne>& lignes)
    {
        Issue r;
        Excel s;
        try {
            r.fait = attendre(s.importer(lignes, "6B", {}, "BIO", "SC"));
        } catch (...) {
            r.echec = std::current_exception();
        }
        return r;
    }
    // The merchant's learners whose names (in lower case) another one bears, the branch's
    // matricules held twice, and the current year's enrolments of one learner held twice.
    int nomsEnDouble()
    {
        return compte("SELECT COUNT(*) FROM (SELECT lower(nom || '|' || postnom || '|' || prenom) k FROM apprenants WHERE idm = 'M77' "
                      "GROUP BY k HAVING COUNT(*) > 1)");
    }
    int matriculesEnDouble()
    {
        return compte("SELECT COUNT(*) FROM (SELECT code FROM apprenants WHERE idm = 'M77' AND id_suc = 'S1' GROUP BY code HAVING COUNT(*) > 1)");
    }
    int inscriptionsEnDouble()
    {
        return compte("SELECT COUNT(*) FROM (SELECT matricule FROM inscriptions_ecole WHERE idm = 'M77' AND annee_scolaire = '2025-2026' "
                      "GROUP BY matricule HAVING COUNT(*) > 1)");
    }
};

// Between the import's second and third batches of 100 rows: another import writes 50 of this
// sheet's learners in another letter case and 20 of its own, a learner of another branch is
// registered under the name of row 550, and one of this branch under the matricule this import
// would give row 450.
TEST_F(ApprenantsEcrivains, UnAutreEcrivainEntreDeuxLotsNeFaitDoublerNiUnApprenantNiUnMatricule)
{
    EcritureParLots::fixerUnitesParLot(1);
    const QString matricule450 = Excel::matricule(Horloge::msDepuisEpoque() * 1000, 450);
    QSemaphore reprendre;
    std::atomic<bool> enAttente{false};
    EntreDeuxLots entre(2, [&] {
        enAttente = true;
        reprendre.acquire();
    });
    struct Lacher {
        QSemaphore& s;
        ~Lacher() { s.release(1000); }
    } lacher{reprendre};

    std::optional<QHash<QString, int>> fait;
    std::exception_ptr echec;
    bool fini = false;
    Excel service;
    executerEnBoucle(
        [](Excel* s, QList<Excel::Ligne> l, std::optional<QHash<QString, int>>* r) -> QCoro::Task<> {
            *r = co_await s->importer(l, "6B", {}, "BIO", "SC");
        }(&service, classe(600), &fait),
        [&](std::exception_ptr e) {
            echec = e;
            fini = true;
        });
    ASSERT_TRUE(attendreQue([&] { return enAttente.load() || fini; }, 60000));
    ASSERT_FALSE(fini);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM apprenants"), 200);
    QList<Excel::Ligne> autre;
    for (int i = 300; i < 350; ++i) autre << ligne(QStringLiteral("NOM %1").arg(i), "p", "POST");
    for (int i = 0; i < 20; ++i) autre << ligne(QStringLiteral("Autre %1").arg(i), "Q");
    // A minute later: its matricules and enrolments take keys of their own.
    Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 1, 0)));
    const Issue deuxieme = importer(autre);
    ASSERT_FALSE(deuxieme.echec);
    EXPECT_EQ(deuxieme.fait->value("imported"), 70);
    semer(QStringLiteral("apprenants"), {{"code", "AILLEURS1"}, {"nom", "Nom 550"}, {"postnom", "Post"}, {"prenom", "P"}}, QStringLiteral("S2"));
    semerApprenant(matricule450, "Main", "Inscrit");
    reprendre.release();
    ASSERT_TRUE(attendreQue([&] { return fini; }, 60000));
    ASSERT_FALSE(echec);
    ASSERT_TRUE(fait);

    EXPECT_EQ(fait->value("ignored"), 51);
    EXPECT_EQ(fait->value("imported"), 549);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM apprenants WHERE id_suc = 'S1'"), 549 + 70 + 1);
    EXPECT_EQ(nomsEnDouble(), 0);
    EXPECT_EQ(matriculesEnDouble(), 0);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM apprenants WHERE iu <> code AND classe = '6B'"), 0);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM inscriptions_ecole WHERE annee_scolaire = '2025-2026'"), 549 + 70);
    EXPECT_EQ(compte("SELECT COUNT(DISTINCT iu) FROM inscriptions_ecole WHERE annee_scolaire = '2025-2026'"), 549 + 70);
    EXPECT_EQ(inscriptionsEnDouble(), 0);
}

// Stopped after some of its batches of 100 rows, for real: by the disk full (the worker's
// connection may grow the file by a few pages), or by another process holding the write lock
// from the end of the third batch. What its batches wrote stays, each learner with his
// enrolment, the failure tells it, and the same sheet imported again writes the rest once.
TEST_F(ApprenantsEcrivains, UnImportCoupeDitCeQuIlAEcritEtLaMemeFeuilleLeTermine)
{
    constexpr int lignes = 1000;
    for (const CasCoupure& c : casDeCoupure()) {
        SCOPED_TRACE(c.quoi);
        bdd().execute("DELETE FROM inscriptions_ecole");
        bdd().execute("DELETE FROM apprenants");
        EcritureParLots::fixerUnitesParLot(1);
        const Issue coupe = sousCoupure(c.coupure, bdd().chemin(), 60, 3, [&] { return importer(classe(lignes)); });
        ASSERT_TRUE(coupe.echec);
        const int ecrits = compte("SELECT COUNT(*) FROM apprenants");
        const auto e = interruption<QHash<QString, int>>(coupe.echec, c.cause);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->fait.value("imported"), ecrits);
        EXPECT_EQ(e->fait.value("ignored"), 0);
        EXPECT_EQ(e->traitees, ecrits);
        EXPECT_EQ(e->total, lignes);
        EXPECT_EQ(texteArretImport(e->cause, e->traitees, e->total, {"apprenant", "apprenants", "Aucun apprenant n'a été importé."}).erreur,
                  QStringLiteral("Les %1 derniers apprenants du fichier n'ont pas été écrits. ").arg(lignes - ecrits) + c.pourquoi);
        EXPECT_GT(ecrits, 0);
        EXPECT_LT(ecrits, lignes);
        EXPECT_EQ(ecrits % 100, 0);
        if (c.coupure == Coupure::verrouTenu) EXPECT_EQ(ecrits, 300);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM inscriptions_ecole WHERE annee_scolaire = '2025-2026'"), ecrits) << "chacun avec son inscription";

        const Issue reprise = importer(classe(lignes));
        ASSERT_FALSE(reprise.echec);
        EXPECT_EQ(reprise.fait->value("imported"), lignes - ecrits);
        EXPECT_EQ(reprise.fait->value("ignored"), ecrits);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM apprenants"), lignes);
        EXPECT_EQ(nomsEnDouble(), 0);
        EXPECT_EQ(matriculesEnDouble(), 0);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM inscriptions_ecole WHERE annee_scolaire = '2025-2026'"), lignes);
        EXPECT_EQ(inscriptionsEnDouble(), 0);
    }
}

// The import's statements, read on a register of 1,000 other learners over two branches, then of
// 10,000: none takes more steps on the larger one than the rows it touches allow.
TEST_F(ApprenantsEcrivains, LesRecherchesDUneLigneCoutentUnPasDIndexQuelQueSoitLeRegistre)
{
    const auto semerAutres = [&](int debut, int n) {
        bdd().db().execute("WITH RECURSIVE k(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1 + ?2 - 1) "
                           "INSERT INTO apprenants (nom, postnom, prenom, code, iu, idm, id_suc, status, etat) "
                           "SELECT 'Inscrit ' || (i % 500), 'Post', 'P' || i, 'AUTRE' || i, 'AUTRE' || i, 'M77', "
                           "CASE WHEN i % 3 = 0 THEN 'S2' ELSE 'S1' END, 0, 'ok' FROM k",
                           {debut, n});
    };
    // Known in another case (in either branch), accented, and new.
    const auto lignes = [](int tour) {
        QList<Excel::Ligne> r;
        for (int i = 0; i < 200; ++i)
            r << (i % 10 == 0 ? ligne(QStringLiteral("INSCRIT %1").arg(i), QStringLiteral("p%1").arg(i), "POST")
                              : ligne(QStringLiteral("Élève %1 %2").arg(tour).arg(i), "Zoé", "Ngoy"));
        return r;
    };
    RelevePas releve(bdd().chemin());
    RelevePas::Releve petit, grand;
    semerAutres(0, 1000);
    importer(lignes(0));
    for (auto [mesure, tour] : {std::pair{&petit, 1}, std::pair{&grand, 2}}) {
        if (tour == 2) semerAutres(1000, 9000);
        // Another moment for each import: its matricules follow it.
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(10, tour)));
        Issue r;
        releve.mesurer(*mesure, [&, tour = tour] { r = importer(lignes(tour)); });
        ASSERT_FALSE(r.echec);
        EXPECT_EQ(r.fait->value("imported"), 180) << tour;
        EXPECT_EQ(r.fait->value("ignored"), 20) << tour;
    }
    const QStringList fautes = RelevePas::quiCroissent(petit, grand);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join('\n').toStdString();
    int recherches = 0;
    for (const PasInstruction& g : std::as_const(grand))
        if (g.sql.startsWith("SELECT") && g.sql.contains("FROM apprenants")) ++recherches;
    EXPECT_GE(recherches, 3);
}

// ---- The screen

class EcranApprenantsCoupe : public ApprenantsEcrivains {
protected:
    std::unique_ptr<Fenetre> f;
    QString fichierChoisi;

    void SetUp() override
    {
        ApprenantsEcrivains::SetUp();
        semerReference(QStringLiteral("sections"), QStringLiteral("Scientifique"), QStringLiteral("SC"));
        semerReference(QStringLiteral("optionsEcole"), QStringLiteral("Biochimie"), QStringLiteral("BIO"), QStringLiteral("SC"));
        semerReference(QStringLiteral("classes"), QStringLiteral("Sixième B"), QStringLiteral("6B"), QStringLiteral("BIO"));
        Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([this](const QString&, const QCborValue&) { return ReponseCanal::succes(fichierChoisi); }));
    }
    void TearDown() override
    {
        f.reset();
        ApprenantsEcrivains::TearDown();
    }
    ImportApprenantsScreen* ouvrir(int largeur)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = qobject_cast<ImportApprenantsScreen*>(creerEcranDisponible("ImportApprenantsScreen"));
        EXPECT_NE(e, nullptr);
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->selecteur()->chargement(); }));
        auto* s = e->selecteur();
        for (auto [liste, code] : {std::pair{s->listeSections(), "SC"}, std::pair{s->listeOptions(), "BIO"}, std::pair{s->listeClasses(), "6B"}}) {
            const int i = liste->findData(QString::fromLatin1(code));
            EXPECT_GE(i, 0) << code;
            liste->setCurrentIndex(i);
            emit liste->activated(i);
        }
        return e;
    }
};

// A class of 250 whose learner at row 151 the database refuses: in batches of 100 rows the first
// hundred stay, and the summary says so, why the rest was not written and how to finish; in one
// batch nothing stays and the summary says that. The same sheet imported again completes it.
TEST_F(EcranApprenantsCoupe, LeResumeDitCeQuiAEteEcritPourquoiLeRestePasEtCommentTerminer)
{
    QByteArray csv = "Nom;Postnom;Prenom\n";
    for (int i = 0; i < 250; ++i) csv += QStringLiteral("Nom%1;Post;Pre\n").arg(i).toUtf8();
    fichierChoisi = dossier() + "/classe.csv";
    QFile fichier(fichierChoisi);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(csv);
    fichier.close();
    bdd().execute("CREATE TRIGGER refus BEFORE INSERT ON apprenants WHEN NEW.nom = 'Nom150' BEGIN SELECT RAISE(ABORT, 'refus technique'); END");
    const QString refus = QStringLiteral("Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez.");
    struct Cas {
        int unitesParLot;
        int largeur;
        QString titre, importes, erreur, reprise;
        int ecrits;
    };
    const Cas cas[] = {
        {100, 1366, "Import échoué", "0 apprenant(s) importé(s) sur 250", "Erreur : Aucun apprenant n'a été importé. " + refus, {}, 0},
        {1, 1366, "Import incomplet", "100 apprenant(s) importé(s) sur 250", "Erreur : Les 150 derniers apprenants du fichier n'ont pas été écrits. " + refus,
         "Importez à nouveau le même fichier pour terminer : ce qui est déjà importé ne sera pas écrit deux fois.", 100},
        {1, 400, "Import incomplet", "0 apprenant(s) importé(s) sur 250", "Erreur : Les 150 derniers apprenants du fichier n'ont pas été écrits. " + refus,
         "Importez à nouveau le même fichier pour terminer : ce qui est déjà importé ne sera pas écrit deux fois.", 100},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.largeur);
        EcritureParLots::fixerUnitesParLot(c.unitesParLot);
        auto* e = ouvrir(c.largeur);
        cliquer(e, "boutonChoisirFichier");
        ASSERT_TRUE(attendreQue([e] { return e->lignes().size() == 250; }));
        cliquer(e, "boutonImporter");
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("resultatImport")) != nullptr; }));
        QCoreApplication::processEvents();
        d->grab().save(QStringLiteral("%1/import_apprenants_coupe_%2_%3.png").arg(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).arg(&c - cas).arg(c.largeur));
        EXPECT_EQ(trouver<QLabel>(d, "titreResultat")->text(), c.titre);
        EXPECT_EQ(trouver<QLabel>(d, "ligneImportes")->text(), c.importes);
        EXPECT_EQ(trouver<QLabel>(d, "ligneErreur")->text(), c.erreur);
        auto* reprise = trouver<QLabel>(d, "ligneReprise");
        EXPECT_EQ(reprise ? reprise->text() : QString(), c.reprise);
        cliquer(d, "boutonOk");
        EXPECT_EQ(compte("SELECT COUNT(*) FROM apprenants WHERE classe = '6B'"), c.ecrits);
    }
    bdd().execute("DROP TRIGGER refus");
    auto* e = ouvrir(1366);
    cliquer(e, "boutonChoisirFichier");
    ASSERT_TRUE(attendreQue([e] { return e->lignes().size() == 250; }));
    cliquer(e, "boutonImporter");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("resultatImport")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(d, "titreResultat")->text(), "Import terminé");
    EXPECT_EQ(trouver<QLabel>(d, "ligneImportes")->text(), "150 apprenant(s) importé(s) sur 250");
    EXPECT_EQ(trouver<QLabel>(d, "ligneIgnores")->text(), "100 ignoré(s) — déjà existant(s), non ré-insérés");
    cliquer(d, "boutonOk");
    EXPECT_EQ(compte("SELECT COUNT(*) FROM apprenants WHERE classe = '6B'"), 250);
    EXPECT_EQ(nomsEnDouble(), 0);
}
}
}
