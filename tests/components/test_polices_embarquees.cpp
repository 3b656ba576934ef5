// The typefaces the program carries: each registers once under its own family name, with the
// faces its files hold, and a QFont of that name draws them rather than a substitute.
#include "components/polices_embarquees.h"
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QtConcurrent>
#include <gtest/gtest.h>

using namespace zolt;

namespace {
struct FamilleLivree {
    const char* nom;
    bool italique;
};
// Oswald has no italic faces.
const FamilleLivree famillesLivrees[] = {{"Lora", true},           {"Merriweather", true}, {"Montserrat", true},      {"Nunito", true},
                                         {"Oswald", false},        {"Playfair Display", true}, {"Poppins", true},    {"Raleway", true},
                                         {"Roboto Mono", true},    {"Source Code Pro", true}, {"Ubuntu", true}};
}

TEST(PolicesEmbarquees, ChaqueFamilleSEnregistreUneFoisSousSonNom)
{
    // The first calls come from several threads at once: one list, filled once.
    const QList<const QStringList*> vues = QtConcurrent::blockingMapped(QList<int>(8, 0), [](int) { return &assurerPolicesEmbarquees(); });
    const QStringList& familles = assurerPolicesEmbarquees();
    for (const QStringList* v : vues) EXPECT_EQ(v, &familles);
    QStringList attendues;
    for (const FamilleLivree& f : famillesLivrees) attendues << QString::fromUtf8(f.nom);
    EXPECT_EQ(familles, attendues);
    // Registered once: a later call adds no second copy of a face.
    const QStringList stylesAvant = QFontDatabase::styles(QStringLiteral("Montserrat"));
    assurerPolicesEmbarquees();
    EXPECT_EQ(QFontDatabase::styles(QStringLiteral("Montserrat")), stylesAvant);

    for (const FamilleLivree& f : famillesLivrees) {
        const QString nom = QString::fromUtf8(f.nom);
        SCOPED_TRACE(f.nom);
        QStringList styles{QStringLiteral("Regular"), QStringLiteral("Bold")};
        if (f.italique) styles << QStringLiteral("Italic") << QStringLiteral("Bold Italic");
        QStringList tenus = QFontDatabase::styles(nom);
        std::sort(tenus.begin(), tenus.end());
        std::sort(styles.begin(), styles.end());
        EXPECT_EQ(tenus, styles);
        // Each weight and slant is drawn by its own face, not synthesised from another.
        for (const auto& [poids, italique, style] : {std::tuple{QFont::Normal, false, "Regular"}, std::tuple{QFont::Bold, false, "Bold"},
                                                     std::tuple{QFont::Normal, true, "Italic"}, std::tuple{QFont::Bold, true, "Bold Italic"}}) {
            if (italique && !f.italique) continue;
            QFont police(nom, 12, poids, italique);
            const QFontInfo info(police);
            EXPECT_EQ(info.family(), nom) << style;
            EXPECT_EQ(info.styleName(), QString::fromUtf8(style));
            // The French letters and signs a card or a receipt prints are in the face itself.
            police.setStyleStrategy(QFont::NoFontMerging);
            const QFontMetricsF m(police);
            for (const QChar c : QStringLiteral("éèêëàâîïôûùüçÉÈÀÇŒœ«»€’"))
                EXPECT_TRUE(m.inFont(c)) << style << " " << QString(c).toStdString();
        }
    }
}

// Every family folder the program carries holds its licence beside its faces.
TEST(PolicesEmbarquees, ChaqueFamilleAvecSaLicence)
{
    const QDir racine(QStringLiteral(":/polices"));
    const QStringList dossiers = racine.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(dossiers.size(), int(std::size(famillesLivrees)));
    for (const QString& d : dossiers) {
        SCOPED_TRACE(d.toStdString());
        EXPECT_FALSE(QDir(racine.filePath(d)).entryList({QStringLiteral("*.ttf")}, QDir::Files).isEmpty());
        QFile licence(racine.filePath(d + QStringLiteral("/LICENSE")));
        ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
        const QByteArray texte = licence.readAll();
        EXPECT_TRUE(texte.contains("SIL Open Font License, Version 1.1") || texte.contains("UBUNTU FONT LICENCE Version 1.0"));
    }
}
