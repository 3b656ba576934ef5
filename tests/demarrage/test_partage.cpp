// The share service of the host: the desktop's mail composer when there is one, else the folder.
#include "fixture.h"
#include "impression/lire_pdf.h"
#include "plateforme/canaux.h"
#include "plugins/plugins.h"
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

using namespace zolt;

namespace {

// Qt calls the slot by its name, "ouvrir", so the class needs Q_OBJECT and the .moc include at the
// end of the file.
class OuvertureEnregistree : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void ouvrir(const QUrl& u) { urls << u; }
};

class Partage : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        hote::enregistrerPlugins(Canaux::instance());
        fichier = dossier() + "/rapport d'essai.pdf";
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    void TearDown() override
    {
        // The URL handler and the environment variable belong to the whole process. Left in place,
        // they would still apply to the tests that run next.
        QDesktopServices::unsetUrlHandler("file");
        qunsetenv("ZOLT_XDG_EMAIL");
        ZoltTest::TearDown();
    }
    // A composer that writes each argument it receives on a line of its own.
    QString composeur()
    {
        const QString script = dossier() + "/composeur.sh";
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // QString::arg replaces only %1, so printf's %s reaches the script untouched. Quoting "$@"
        // keeps an argument that contains spaces on a single line.
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1/args.txt'\n").arg(dossier()).toUtf8());
        // The script must be closed before it runs: this flushes its text, and Linux refuses to
        // execute a file still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return script;
    }
    QString fichier;
};

TEST_F(Partage, TheComposerReceivesSubjectTextAndFileAsSeparateArguments)
{
    qputenv("ZOLT_XDG_EMAIL", composeur().toUtf8());
    // A shell would split this text at the semicolon, run the $(...) and strip the quotes. Finding
    // it intact on one line shows that it was passed as one plain argument.
    const QString texte = "Rapport du mois; $(rm -rf /) \"cité\"";
    EXPECT_FALSE(partagerFichier(fichier, texte, "Rapport de mars").has_value());
    QFile args(dossier() + "/args.txt");
    // The script's redirection creates args.txt empty before the loop writes to it, so existence
    // alone is not enough. The short pause after this wait leaves time for the remaining lines.
    ASSERT_TRUE(test::ZoltTest::attendreQue([&] { return args.exists() && args.size() > 0; }, 10000));
    test::ZoltTest::patienter(100);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList lignes = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lignes, (QStringList{"--subject", "Rapport de mars", "--body", texte, "--attach", fichier}));
}

TEST_F(Partage, WithoutAComposerTheFilesFolderOpens)
{
    // This path names no file, so no composer can start and the folder has to be opened instead.
    qputenv("ZOLT_XDG_EMAIL", QString(dossier() + "/absent").toUtf8());
    OuvertureEnregistree enregistreur;
    QDesktopServices::setUrlHandler("file", &enregistreur, "ouvrir");
    EXPECT_FALSE(partagerFichier(fichier, "texte").has_value());
    ASSERT_EQ(enregistreur.urls.size(), 1);
    EXPECT_EQ(enregistreur.urls[0], QUrl::fromLocalFile(dossier()));
}

TEST_F(Partage, AMissingFileIsRefused)
{
    // The composer is a working one here, so the refusal comes from the missing file, and args.txt
    // would exist had the script run.
    qputenv("ZOLT_XDG_EMAIL", composeur().toUtf8());
    const auto erreur = partagerFichier(dossier() + "/absent.pdf", "texte");
    ASSERT_TRUE(erreur.has_value());
    EXPECT_TRUE(erreur->startsWith("Fichier introuvable"));
    EXPECT_FALSE(QFile::exists(dossier() + "/args.txt"));
}
}

#include "test_partage.moc"
