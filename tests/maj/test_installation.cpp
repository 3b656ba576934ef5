/*
 * Follows an update from the offer to the handover of the package, and each way it can stop in
 * between. A test publishes a package, gets the offer with offre(), starts it and answers the
 * dialog with lancer(), then waits for either a recorded handover or an information message.
 * Failures are judged by three traces: the message, the file on disk and the number of package
 * requests. The expected build kept in the preferences links one run of the program to the next.
 */
#include "outils_maj.h"
#include "flux_sans_fin.h"
#include "services/preferences_store.h"
#include <QCryptographicHash>
#include <QDir>

using namespace zolt;
using namespace zolt::test;

namespace {
class InstallationMajTest : public MajTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the service, so the delays and the signal connection come after
        // it.
        MajTest::SetUp();
        AppUpdateService::Delais d;
        d.finProgramme = 20;
        d.retourPremierPlan = 20;
        service().setDelais(d);
        connect();
    }

    void connect()
    {
        // The fixture is not a QObject, so contexte serves as the receiver that ends the
        // connection when it is destroyed.
        QObject::connect(&service(), &AppUpdateService::bandeauChange, &contexte, [this] {
            // A hidden banner adds nothing, and a phase may appear many times, once per change;
            // tests therefore look for a phase and don't compare the whole list.
            if (service().bandeau()) phases.append(service().bandeau()->phase);
        });
    }

    // Counts requests for the package since the server last forgot them, failed and cancelled ones
    // included.
    int telechargements() { return int(serveur().requetesVers("/zolt/app/paquet.php").size()); }
    QString messageInfo() const { return phase(MajPhase::info) ? service().bandeau()->message : QString(); }
    QString chemin(qint64 build) const { return dossierMaj() + "/" + maj::nomPaquet(build); }

    VersionDistante offre()
    {
        // Throws when nothing is published: a function that returns a value can't use ASSERT, and
        // the exception stops the test.
        auto v = attendre(service().interroger());
        if (!v) throw std::runtime_error("aucune version publiée");
        return *v;
    }

    // Starts the update from the screen and answers the confirmation.
    void lancer(const VersionDistante& v, bool accepter = true)
    {
        // Not awaited: the operation pauses on the dialog, which is answered just below, so
        // waiting here would never end. fenetre() must have run, because nav is used without a
        // check.
        service().telechargerEtInstaller(v, QPointer<QWidget>(nav->courant()));
        QDialog* d = dialogue("DialogueInstallerMaj");
        ASSERT_NE(d, nullptr);
        cliquer(d, accepter ? "boutonTelechargerInstaller" : "boutonPlusTard");
    }

    void ecrire(const QString& chemin, const QByteArray& octets)
    {
        // Creates the missing parent folders as well, and the file is closed when f goes out of
        // scope, so its content is on disk on return.
        QDir().mkpath(QFileInfo(chemin).path());
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
    }

    // Declared before contexte and so destroyed after it: the connection is gone before the list
    // it writes to.
    QList<MajPhase> phases;
    QObject contexte;   // the phase recorder lives as long as the test
};
}

TEST_F(InstallationMajTest, OfferedUpdateIsDownloadedVerifiedAndHandedOverAfterTheDatabaseCloses)
{
    fenetre();
    // The database has to be open at the start, otherwise finding it closed at the handover would
    // prove nothing.
    ouvrirBase();
    // 300 × 1024 bytes is 0.29 of a megabyte, shown as 0.3 Mo.
    auto p = publication(45, "1.1.0", 300 * 1024);
    p.notes = "Corrections de caisse";
    publier(p);
    // A package left by an older build, which the update must remove along the way.
    ecrire(dossierMaj() + "/Norvanta_ZOLT_44.deb", "ancien");

    attendre(service().verifierAuto());
    ASSERT_TRUE(phase(MajPhase::proposition));
    EXPECT_EQ(texteBandeau("bandeauTitre"), "Nouvelle version 1.1.0 disponible · 0.3 Mo");
    cliquer(bandeau(), "boutonMettreAJour");
    QDialog* d = dialogue("DialogueInstallerMaj");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(textes(d).contains("Version 1.1.0 (build 45) · 0.3 Mo"));
    EXPECT_TRUE(textes(d).contains("Toutes vos données restent en place : ventes, stock, clients et réglages ne sont pas touchés."));
    cliquer(d, "boutonTelechargerInstaller");

    ASSERT_TRUE(attendreQue([&] { return !ouverts.isEmpty(); }));
    ASSERT_EQ(ouverts.size(), 1);
    EXPECT_EQ(ouverts[0].first, chemin(45));
    EXPECT_EQ(ouverts[0].second, p.paquet);
    // One entry, false: the database was already closed when the package was handed over, and
    // there was a single handover.
    EXPECT_EQ(baseOuverteALaRemise, QList<bool>{false});
    // The expected, version and previous build entries outlive the process. The cleaning at start
    // compares the expected build with the installed one to tell whether the installation was
    // completed.
    EXPECT_EQ(prefs().getInt("maj_build_attendu"), 45);
    EXPECT_EQ(prefs().texte("maj_version_attendue"), "1.1.0");
    EXPECT_EQ(prefs().getInt("maj_build_precedent"), 40);
    EXPECT_FALSE(QFile::exists(dossierMaj() + "/Norvanta_ZOLT_44.deb"));
    EXPECT_TRUE(phases.contains(MajPhase::telechargement));
    EXPECT_TRUE(phases.contains(MajPhase::verification));
    EXPECT_FALSE(service().bandeau().has_value());
    EXPECT_FALSE(service().telechargementEnCours());
    EXPECT_EQ(service().installationEnAttente()->build, 45);
    EXPECT_EQ(serveur().requetesVers("/zolt/app/paquet.php").first().entetes.value("cache-control"), "no-cache");
    // The end of the program comes after a short delay, not with the handover itself. The hook
    // only records the code, so the test process goes on.
    ASSERT_TRUE(attendreQue([&] { return !codesFin.isEmpty(); }));
    EXPECT_EQ(codesFin, QList<int>{0});
    // A use of the database in the meantime reopens it.
    EXPECT_NO_THROW(ouvrirBase());
}

TEST_F(InstallationMajTest, PackageWithAWrongDigestIsRefusedAndDeleted)
{
    fenetre();
    auto p = publication(45, "1.1.0");
    // 64 hexadecimal digits have the right length for SHA-256, so the record passes as having a
    // digest and the mismatch can show only after the download.
    p.sha256 = QString(64, 'e');
    publier(p);
    const VersionDistante v = offre();
    lancer(v);
    ASSERT_TRUE(attendreQue([&] { return !messageInfo().isEmpty(); }));
    EXPECT_EQ(messageInfo(), "Mise à jour impossible : Exception: empreinte SHA-256 différente");
    EXPECT_FALSE(QFile::exists(chemin(45)));
    EXPECT_TRUE(ouverts.isEmpty());
    // A refused package must leave no expected build behind, or the next start would believe an
    // installation was under way.
    EXPECT_FALSE(prefs().contient("maj_build_attendu"));
    EXPECT_FALSE(service().telechargementEnCours());
    // The refused bytes must not come back as a ready package, which would skip the download.
    EXPECT_FALSE(service().paquetPret(v).has_value());

    // A second attempt downloads again.
    lancer(v);
    // Both conditions are needed: the second request is counted when it reaches the server, while
    // its verification is still to come.
    ASSERT_TRUE(attendreQue([&] { return telechargements() == 2 && !service().telechargementEnCours(); }));
    EXPECT_TRUE(ouverts.isEmpty());
}

TEST_F(InstallationMajTest, PackagesThatCannotBeProvenAreRefused)
{
    struct Cas {
        const char* nom;
        std::function<void(demo::maj::Publication&)> preparer;
        // False where the record alone is enough to refuse: no dialog opens and nothing is
        // downloaded. True where the fault shows only in the received bytes.
        bool demandeConfirmation;
        QString message;
    };
    // The size case sends 899 bytes against an announced 900, and the message gives both numbers.
    // The last two cases fix the address rule: another scheme is refused even on the loopback
    // address, and plain http is refused for a host outside it.
    const QList<Cas> cas = {
        {"sans empreinte", [](auto& p) { p.sha256 = QString(); }, false, "Mise à jour impossible : Exception: empreinte SHA-256 absente"},
        {"taille annoncée fausse", [](auto& p) { p.paquet = demo::maj::paquetExemple(45, 899); p.taille = 900; }, true,
         QString("Mise à jour impossible : Exception: taille inattendue (899 ≠ 900)")},
        {"fichier vide", [](auto& p) { p.paquet = QByteArray(); p.taille = 0; }, true, "Mise à jour impossible : Exception: fichier vide"},
        {"adresse non sécurisée", [](auto& p) { p.url = "ftp://127.0.0.1/Norvanta_ZOLT_45.deb"; }, false,
         "Mise à jour impossible : Exception: adresse de téléchargement non sécurisée (HTTPS requis)"},
        {"http hors boucle locale", [](auto& p) { p.url = "http://maj.exemple.invalid/Norvanta_ZOLT_45.deb"; }, false,
         "Mise à jour impossible : Exception: adresse de téléchargement non sécurisée (HTTPS requis)"},
    };
    fenetre();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts from a valid publication and changes just what it is about.
        auto p = publication(45, "1.1.0");
        c.preparer(p);
        publier(p);
        // Brings the request count back to zero, so the check for no download concerns this case
        // alone.
        serveur().oublierRequetes();
        // Removes the message of the previous case; otherwise the wait below would end at once on
        // the old text.
        service().cacherBandeau();
        const VersionDistante v = offre();
        if (c.demandeConfirmation) {
            lancer(v);
        } else {
            // Can be awaited, unlike in lancer(), because the refusal comes before any dialog.
            attendre(service().telechargerEtInstaller(v, QPointer<QWidget>(nav->courant())));
            EXPECT_EQ(dialogue("DialogueInstallerMaj", 0), nullptr);
            EXPECT_EQ(telechargements(), 0);
        }
        ASSERT_TRUE(attendreQue([&] { return !messageInfo().isEmpty(); }));
        EXPECT_EQ(messageInfo(), c.message);
        EXPECT_FALSE(QFile::exists(chemin(45)));
        EXPECT_TRUE(ouverts.isEmpty());
        EXPECT_FALSE(service().telechargementEnCours());
    }
}

TEST_F(InstallationMajTest, TransferFailureAndCancellationLeaveNoFile)
{
    fenetre();
    publier(publication(45, "1.1.0"));
    const VersionDistante v = offre();

    serveur().forcer("/zolt/app/paquet.php", demo::Reponse::erreur("panne", 500));
    lancer(v);
    ASSERT_TRUE(attendreQue([&] { return !messageInfo().isEmpty(); }));
    // A transport failure gets advice about the connection, while a package that fails
    // verification names its reason.
    EXPECT_EQ(messageInfo(), "Téléchargement impossible : vérifiez la connexion, puis réessayez.");
    EXPECT_FALSE(QFile::exists(chemin(45)));

    auto lente = demo::Reponse::brut("xx", "application/octet-stream");
    // Twenty seconds hold the transfer open during the checks below; it is cancelled long before
    // the answer comes.
    lente.delaiMs = 20'000;
    serveur().forcer("/zolt/app/paquet.php", lente);
    lancer(v);
    // The failed request counts as the first, hence 2. Waiting for the phase also makes sure the
    // earlier error message is gone before the next wait on messageInfo().
    ASSERT_TRUE(attendreQue([&] { return telechargements() == 2 && phase(MajPhase::telechargement); }));
    EXPECT_EQ(texteBandeau("bandeauTitre"), "Téléchargement de la version 1.1.0");
    // The file being written is neither a ready package nor a stale one to delete (a check by
    // hand during the transfer asks exactly this).
    ASSERT_TRUE(QFile::exists(chemin(45)));
    // Asking must have no side effect here: deleting an unfinished file as damaged would break the
    // running transfer.
    EXPECT_EQ(service().paquetPret(v), std::nullopt);
    EXPECT_TRUE(QFile::exists(chemin(45)));
    // A second start while the transfer runs does nothing (no dialog).
    service().telechargerEtInstaller(v, QPointer<QWidget>(nav->courant()));
    EXPECT_EQ(dialogue("DialogueInstallerMaj", 100), nullptr);
    auto* annuler = bandeau()->findChild<QAbstractButton*>("boutonAnnuler");
    ASSERT_NE(annuler, nullptr);
    EXPECT_EQ(annuler->toolTip(), "Annuler");
    QTest::mouseClick(annuler, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return !messageInfo().isEmpty(); }));
    EXPECT_EQ(messageInfo(), "Téléchargement annulé.");
    // The partial file goes with the cancellation, so nothing incomplete can later pass for a
    // ready package.
    EXPECT_FALSE(QFile::exists(chemin(45)));
    EXPECT_FALSE(service().telechargementEnCours());
    EXPECT_TRUE(ouverts.isEmpty());

    // Declining the confirmation fetches nothing and changes no banner.
    service().cacherBandeau();
    // The normal answer is restored so that a download wrongly started after the refusal would
    // succeed and be counted.
    serveur().nePlusForcer("/zolt/app/paquet.php");
    lancer(v, false);
    patienter(100);
    // Still the two earlier requests.
    EXPECT_EQ(telechargements(), 2);
    EXPECT_FALSE(service().bandeau().has_value());
}

// A package answered without end, past the size its record gives, is cut at that size with a
// French message and no file left, and its server is stopped long before the end of its stream.
TEST_F(InstallationMajTest, AnEndlessPackageIsCutAtItsSize)
{
    fenetre();
    FluxSansFin flux;
    auto p = publication(45, "1.1.0");
    // The package comes from a separate local peer. Plain http is accepted here because the
    // address is the loopback one.
    p.url = QStringLiteral("http://127.0.0.1:%1/Norvanta_ZOLT_45.deb").arg(flux.port);
    publier(p);
    const VersionDistante v = offre();
    // The announced size comes from the default sample package, not from the stream, and it is the
    // limit quoted in the message below.
    ASSERT_EQ(v.taille, 4096);
    lancer(v);
    ASSERT_TRUE(attendreQue([&] { return !messageInfo().isEmpty(); }, 20000));
    EXPECT_EQ(messageInfo(), "Mise à jour impossible : Exception: paquet plus grand que sa taille annoncée (4096 octets) : téléchargement interrompu");
    EXPECT_FALSE(QFile::exists(chemin(45)));
    EXPECT_TRUE(ouverts.isEmpty());
    EXPECT_FALSE(service().telechargementEnCours());
    // Read from another thread, hence the atomic load. Closing the connection is what stops the
    // peer; deleting the file alone would leave it writing.
    EXPECT_TRUE(attendreQue([&] { return flux.ferme.load(); }, 20000));
    // Idle, the peer writes about 3 MB (the socket buffers) before the connection closes; on a
    // loaded machine the network thread may read on until this thread runs again. Never cut, it
    // would write its whole 4 GB.
    EXPECT_LT(flux.ecrits.load(), qint64(1) << 30);
}

TEST_F(InstallationMajTest, ReadyPackageIsOfferedAndInstalledWithoutANewDownload)
{
    fenetre();
    const auto p = publication(45, "1.1.0");
    publier(p);
    // The very bytes of the publication, under the name expected for build 45: size and digest
    // match, so the automatic check goes straight to the ready phase.
    ecrire(chemin(45), p.paquet);
    attendre(service().verifierAuto());
    ASSERT_TRUE(phase(MajPhase::pret));
    EXPECT_EQ(texteBandeau("bandeauTitre"), "Version 1.1.0 téléchargée");
    cliquer(bandeau(), "boutonInstaller");
    QDialog* d = dialogue("DialogueInstallerMaj");
    ASSERT_NE(d, nullptr);
    cliquer(d, "boutonTelechargerInstaller");
    ASSERT_TRUE(attendreQue([&] { return !ouverts.isEmpty(); }));
    EXPECT_EQ(ouverts[0].second, p.paquet);
    EXPECT_EQ(telechargements(), 0);
    EXPECT_EQ(prefs().getInt("maj_build_attendu"), 45);

    // A damaged file is no ready package: it is deleted and the offer is a plain one.
    service().reinitialiser();
    // A few bytes in place of 4096, under the right name: a matching name isn't enough to make a
    // package ready.
    ecrire(chemin(45), "abîmé");
    // The check just made would count as recent and the automatic one would be skipped; zero makes
    // it due again.
    prefs().setInt("maj_derniere_verif", 0);
    attendre(service().verifierAuto());
    EXPECT_TRUE(phase(MajPhase::proposition));
    EXPECT_FALSE(QFile::exists(chemin(45)));
}

TEST_F(InstallationMajTest, WithoutAPackageHandlerTheUserIsToldWhereTheFileIs)
{
    fenetre();
    ouvrirBase();
    // Removes the fake handler registered by the set-up, so the handover fails after a successful
    // download and verification.
    Canaux::instance().retirer(canal::ouvrirFichier);
    publier(publication(45, "1.1.0"));
    lancer(offre());
    ASSERT_TRUE(attendreQue([&] { return messageInfo().startsWith("Installation impossible : "); }));
    // The reason in the middle comes from the channel and isn't compared; only the start and the
    // path are fixed.
    EXPECT_TRUE(messageInfo().endsWith(". Ouvrez le fichier " + chemin(45) + " manuellement.")) << messageInfo().toStdString();
    // Unlike a refused package, this one has been verified, and the user needs it for a manual
    // installation.
    EXPECT_TRUE(QFile::exists(chemin(45)));
    // Five times the 20 ms exit delay, so an exit scheduled by mistake would have been recorded.
    patienter(100);
    EXPECT_TRUE(codesFin.isEmpty());
    // The program goes on with its database open again, without anyone asking for it.
    EXPECT_TRUE(attendreQue([] { return DatabaseService::instance().estOuverte(); }));
    // A real query shows that the connection works, beyond the flag that says it is open.
    EXPECT_NO_THROW(DatabaseService::instance().db().scalaire(QStringLiteral("SELECT 1")));
}

TEST_F(InstallationMajTest, ReturnToTheForegroundReoffersThePendingPackage)
{
    fenetre();
    const auto p = publication(45, "1.1.0");
    publier(p);
    lancer(offre());
    ASSERT_TRUE(attendreQue([&] { return !ouverts.isEmpty(); }));
    // Coming back with the installation still pending means that the old build is still running,
    // so the package is offered again as ready.
    attendre(service().surRetourAuPremierPlan());
    ASSERT_TRUE(phase(MajPhase::pret));
    EXPECT_EQ(service().bandeau()->version->build, 45);
    // The pending installation is consumed by this offer, which keeps each later return from
    // bringing the banner back.
    EXPECT_FALSE(service().installationEnAttente().has_value());
    // Nothing pending: nothing happens.
    service().cacherBandeau();
    attendre(service().surRetourAuPremierPlan());
    EXPECT_FALSE(service().bandeau().has_value());
}

TEST_F(InstallationMajTest, StartCleaningKeepsOnlyThePackageOfAnUnfinishedInstallation)
{
    // Two packages, a stray file and a subfolder with content. It runs before each cleaning,
    // because the first one removes most of them.
    const auto remplir = [&] {
        ecrire(dossierMaj() + "/Norvanta_ZOLT_55.deb", "55");
        ecrire(dossierMaj() + "/Norvanta_ZOLT_57.deb", "57");
        ecrire(dossierMaj() + "/egare.txt", "?");
        ecrire(dossierMaj() + "/sous/dossier.bin", "?");
    };
    remplir();
    // Expected 57 with 55 installed: the installation didn't finish, so the package of 57 is kept
    // while that of the installed build goes with the rest.
    prefs().setInt("maj_build_attendu", 57);
    installer("1.0.0+55");
    service().nettoyerAnciensPaquets();
    EXPECT_EQ(QDir(dossierMaj()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Norvanta_ZOLT_57.deb"});

    remplir();
    // The expected build is still 57 and now equals the installed one: the installation is
    // complete and its package has no further use, so the folder is emptied.
    installer("1.0.0+57");
    service().nettoyerAnciensPaquets();
    EXPECT_TRUE(QDir(dossierMaj()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // No folder: none is made.
    QDir(dossierMaj()).removeRecursively();
    service().nettoyerAnciensPaquets();
    EXPECT_FALSE(QFileInfo::exists(dossierMaj()));
}
