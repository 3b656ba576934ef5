#include "ecole/section_option_classe_selector.h"
#include "outils_ecole.h"
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace zolt::test {
namespace {

using Choix = SectionOptionClasseSelector::Choix;

struct Appel {
    Choix section, option, classe;
};

class Selecteur : public AvecEcole, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        semerReference(QStringLiteral("sections"), QStringLiteral("Scientifique"), QStringLiteral("SC"));
        semerReference(QStringLiteral("sections"), QString(), QStringLiteral("CO"));
        semerReference(QStringLiteral("optionsEcole"), QStringLiteral("Biochimie"), QStringLiteral("BIO"), QStringLiteral("SC"));
        semerReference(QStringLiteral("optionsEcole"), QStringLiteral("Maths"), QStringLiteral("MATH"), QStringLiteral("SC"));
        // Same code in another section: its classes are those of the code.
        semerReference(QStringLiteral("optionsEcole"), QStringLiteral("Bio commerciale"), QStringLiteral("BIO"), QStringLiteral("CO"));
        semerReference(QStringLiteral("classes"), QStringLiteral("6e Bio"), QStringLiteral("6B"), QStringLiteral("BIO"));
        semerReference(QStringLiteral("classes"), QStringLiteral("6e Maths"), QStringLiteral("6M"), QStringLiteral("MATH"));
        enLigne(GetParam());
    }

    std::unique_ptr<SectionOptionClasseSelector> ouvrir(Choix s = {}, Choix o = {}, Choix c = {})
    {
        auto sel = std::make_unique<SectionOptionClasseSelector>([this](Choix a, Choix b, Choix d) { appels.append({a, b, d}); }, true, s, o,
                                                                 c);
        EXPECT_TRUE(attendreQue([&] { return !sel->chargement(); }));
        return sel;
    }

    static QStringList entrees(QComboBox* c)
    {
        QStringList r;
        for (int i = 0; i < c->count(); ++i) r << c->itemText(i);
        return r;
    }

    static void activer(QComboBox* c, const QString& texte)
    {
        const int i = c->findText(texte);
        ASSERT_GE(i, 0) << texte.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }

    QList<Appel> appels;
};

TEST_P(Selecteur, LesChoixDescendentDeLaSectionALaClasse)
{
    auto sel = ouvrir();
    EXPECT_EQ(entrees(sel->listeSections()), (QStringList{"CO", "Scientifique"}));
    EXPECT_FALSE(sel->listeOptions()->isEnabled());
    EXPECT_FALSE(sel->listeClasses()->isEnabled());
    EXPECT_EQ(sel->listeOptions()->placeholderText(), QStringLiteral("—"));
    EXPECT_EQ(sel->listeSections()->placeholderText(), QStringLiteral("Choisir…"));

    activer(sel->listeSections(), QStringLiteral("Scientifique"));
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels.last().section, Choix(QStringLiteral("SC")));
    EXPECT_FALSE(appels.last().option.has_value());
    EXPECT_EQ(entrees(sel->listeOptions()), (QStringList{"Biochimie", "Maths"}));
    EXPECT_TRUE(sel->listeOptions()->isEnabled());

    activer(sel->listeOptions(), QStringLiteral("Biochimie"));
    EXPECT_EQ(entrees(sel->listeClasses()), (QStringList{"6e Bio"}));
    activer(sel->listeClasses(), QStringLiteral("6e Bio"));
    EXPECT_EQ(appels.last().classe, Choix(QStringLiteral("6B")));
    EXPECT_EQ(appels.last().option, Choix(QStringLiteral("BIO")));

    // Another section clears option and class.
    activer(sel->listeSections(), QStringLiteral("CO"));
    EXPECT_EQ(appels.last().section, Choix(QStringLiteral("CO")));
    EXPECT_FALSE(appels.last().option.has_value());
    EXPECT_FALSE(appels.last().classe.has_value());
    EXPECT_FALSE(sel->listeClasses()->isEnabled());
    activer(sel->listeOptions(), QStringLiteral("Bio commerciale"));
    EXPECT_EQ(entrees(sel->listeClasses()), (QStringList{"6e Bio"}));
    // Picking the entry already chosen tells the owner again.
    const int avant = appels.size();
    activer(sel->listeOptions(), QStringLiteral("Bio commerciale"));
    EXPECT_EQ(appels.size(), avant + 1);
}

TEST_P(Selecteur, LesCodesInitiauxSAppliquentTantQuIlsExistent)
{
    auto sel = ouvrir(QStringLiteral("SC"), QStringLiteral("MATH"), QStringLiteral("6B"));
    EXPECT_EQ(sel->section(), Choix(QStringLiteral("SC")));
    EXPECT_EQ(sel->option(), Choix(QStringLiteral("MATH")));
    EXPECT_FALSE(sel->classe().has_value());
    EXPECT_EQ(sel->listeOptions()->currentText(), QStringLiteral("Maths"));
    EXPECT_EQ(sel->listeClasses()->currentIndex(), -1);
    EXPECT_TRUE(appels.isEmpty());

    auto autre = ouvrir(QStringLiteral("XX"), QStringLiteral("BIO"), QStringLiteral("6B"));
    EXPECT_FALSE(autre->section().has_value());
    EXPECT_FALSE(autre->option().has_value());
}

INSTANTIATE_TEST_SUITE_P(Modes, Selecteur, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("EnLigne") : std::string("Local"); });

class SelecteurEnPanne : public AvecEcole {};

TEST_F(SelecteurEnPanne, UneLectureEchoueeAfficheLErreurEtLeBoutonReessaie)
{
    enLigne(true);
    serveur().forcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"), demo::Reponse::erreur(QStringLiteral("Base indisponible")));
    auto sel = std::make_unique<SectionOptionClasseSelector>(nullptr);
    sel->show();
    ASSERT_TRUE(attendreQue([&] { return !sel->chargement(); }));
    auto* ligne = sel->findChild<QLabel*>(QStringLiteral("erreurSelecteur"));
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->text(), QStringLiteral("Erreur chargement : Base indisponible"));
    EXPECT_TRUE(ligne->isVisible());
    EXPECT_FALSE(sel->listeSections()->isVisible());

    serveur().nePlusForcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"));
    semerReference(QStringLiteral("sections"), QStringLiteral("Scientifique"), QStringLiteral("SC"));
    cliquer(sel.get(), QStringLiteral("reessayerSelecteur"));
    ASSERT_TRUE(attendreQue([&] { return !sel->chargement() && sel->listeSections()->count() == 1; }));
    EXPECT_TRUE(sel->listeSections()->isVisible());
    EXPECT_FALSE(ligne->isVisible());
}
}
}
