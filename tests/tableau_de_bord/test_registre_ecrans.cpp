// Every screen the menus, cards, sector homes and routes can open is declared by its area under
// the name they use: a typo in a route fails here instead of opening an empty page.
#include "outils_tableau.h"
#include "capture_console.h"
#include "components/ecran_module.h"
#include "components/registre_ecrans.h"
#include "comptes/registration_form.h"
#include "factures/imprimer_screen.h"
#include "substitut_ecran.h"
#include "tableau_de_bord/cartes_dashboard.h"
#include "tableau_de_bord/menu_dashboard.h"
#include "tableau_de_bord/routage_accueil.h"
#include <QDirIterator>
#include <gtest/gtest-spi.h>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace zolt::test {
namespace {

// The screens still standing in as titled pages until their sector's work lands: none now, every
// screen the tables open is built. A placeholder declared again must be named here.
const QSet<QString>& ecransAConstruire()
{
    static const QSet<QString> n;
    return n;
}

// Every name the dashboard's tables can open, for every sector, role and option.
QSet<QString> nomsOuverts()
{
    QStringList secteurs = FormulaireInscription::secteurs(Disposition::Bureau);
    secteurs << accueilsParSecteur().keys() << "HÔTEL" << "APPARTEMENT" << "UNIVERSITE";
    const QStringList roles{"Admin", "User", "Facturier", "PRESENCE", "PRESENCE_CARTE"};
    QSet<QString> noms;
    for (const QString& secteur : secteurs) {
        noms.insert(ecranVentesPour(secteur));
        noms.insert(ImprimerScreen::ecranRetourPour(secteur));
        for (const QString& role : roles) {
            for (const char* ancienne : {"oui", "non"}) noms.insert(cibleAccueil(role, secteur, QString::fromLatin1(ancienne)));
            for (const char* oui : {"oui", "non"}) {
                ValeursDashboard v;
                v.secteur = secteur;
                v.role = role;
                for (QString* option : {&v.caissier, &v.ecole_commerce, &v.ajouter_produit, &v.ajouter_stock, &v.faire_vente,
                                        &v.acces_caisse, &v.voir_vente_jour, &v.service_abonnement, &v.reservation_facture,
                                        &v.scillage_bois, &v.colonne_emplacement_produit, &v.internet_only})
                    *option = QString::fromLatin1(oui);
                for (const DefCarte& c : cartesDashboard(v, DashboardStats{})) noms.insert(c.ecran);
                for (const QString& operateur : {QString(), QStringLiteral("M1")})
                    for (const EntreeMenu& e : entreesMenuDashboard(v, operateur)) noms.insert(ecranDuMenu(e.cle, secteur));
            }
        }
    }
    for (const QString& ecran : ecransDuMenu()) noms.insert(ecran);
    noms.remove(QString());
    return noms;
}

// The application's sources, as "path relative to app/" -> text.
QMap<QString, QString> sourcesApp()
{
    // CTest names the source tree; run by hand, the tree this file sits in.
    QString racine = qEnvironmentVariable("ZOLT_SOURCES");
    if (racine.isEmpty()) racine = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..");
    const QDir app(racine + QStringLiteral("/app"));
    QMap<QString, QString> sources;
    QDirIterator it(app.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) sources.insert(app.relativeFilePath(f.fileName()), QString::fromUtf8(f.readAll()));
    }
    return sources;
}

// The text literals in the first argument of every call that opens or looks up a screen by name
// (both sides of a "?:" count), each with the place of its first use.
QMap<QString, QString> nomsPassesAuRegistre(const QMap<QString, QString>& sources)
{
    static const QRegularExpression appel(QStringLiteral(R"(\b(?:creerEcran|creerEcranDisponible|ecranDisponible)\s*\()"));
    QMap<QString, QString> noms;
    for (auto s = sources.cbegin(); s != sources.cend(); ++s) {
        const QString& t = s.value();
        for (auto m = appel.globalMatch(t); m.hasNext();) {
            const auto a = m.next();
            int profondeur = 1;
            QString litteral;
            bool dansTexte = false;
            for (qsizetype i = a.capturedEnd(); i < t.size() && profondeur > 0; ++i) {
                const QChar c = t.at(i);
                if (dansTexte) {
                    if (c == QLatin1Char('\\')) litteral += t.mid(++i, 1);
                    else if (c != QLatin1Char('"')) litteral += c;
                    else {
                        dansTexte = false;
                        noms.insert(litteral, s.key() + QLatin1Char(':') + QString::number(t.left(i).count(QLatin1Char('\n')) + 1));
                    }
                } else if (c == QLatin1Char('"')) {
                    dansTexte = true;
                    litteral.clear();
                } else if (c == QLatin1Char('(') || c == QLatin1Char('{')) {
                    ++profondeur;
                } else if (c == QLatin1Char(')') || c == QLatin1Char('}')) {
                    --profondeur;
                } else if (c == QLatin1Char(',') && profondeur == 1) {
                    break;   // the arguments handed over are not names
                }
            }
        }
    }
    return noms;
}

// The texts shaped like a screen's class name ("...Screen", "...Page", "...Dashboard") that the
// sources hold elsewhere, in the tables of tiles and menus, minus those a widget takes as its own
// object name (set by itself or through its base class's constructor), with their first place.
QMap<QString, QString> nomsDEcranDesTables(const QMap<QString, QString>& sources)
{
    static const QRegularExpression forme(QStringLiteral(R"re("([A-Z][A-Za-z0-9]*(?:Screen|Page|Dashboard))")re"));
    static const QRegularExpression propre(
        QStringLiteral(R"re((?:setObjectName\(|[:,]\s*[A-Z]\w*\()\s*QStringLiteral\("([A-Z]\w*)"\))re"));
    QSet<QString> propres;
    for (const QString& t : sources)
        for (auto m = propre.globalMatch(t); m.hasNext();) propres.insert(m.next().captured(1));
    QMap<QString, QString> noms;
    for (auto s = sources.cbegin(); s != sources.cend(); ++s)
        for (auto m = forme.globalMatch(s.value()); m.hasNext();) {
            const auto n = m.next();
            if (!propres.contains(n.captured(1)) && !noms.contains(n.captured(1)))
                noms.insert(n.captured(1), s.key() + QLatin1Char(':') + QString::number(s.value().left(n.capturedStart()).count(QLatin1Char('\n')) + 1));
        }
    return noms;
}

class RegistreEcransTest : public TableauTest {};

// A screen any code opens by a literal name, in a call to the registry or in a table of tiles and
// menus, is declared under that name: the receipt after a school payment once opened a name no
// area declared and landed on an empty titled page.
TEST_F(RegistreEcransTest, ChaqueNomEcritDansLeCodeEstDeclare)
{
    const auto& registre = RegistreEcrans::instance();
    const QMap<QString, QString> sources = sourcesApp();
    ASSERT_GT(sources.size(), 500);
    const QMap<QString, QString> passes = nomsPassesAuRegistre(sources);
    const QMap<QString, QString> tables = nomsDEcranDesTables(sources);
    // Both readings reach well beyond a handful: a reading that found nothing would pass.
    EXPECT_GT(passes.size(), 40);
    EXPECT_GT(tables.size(), 10);
    EXPECT_TRUE(passes.contains("ImprimerScreen")) << "l'appel de l'école n'est plus lu";
    for (const QMap<QString, QString>* noms : {&passes, &tables})
        for (auto it = noms->cbegin(); it != noms->cend(); ++it)
            EXPECT_TRUE(registre.connait(it.key())) << it.value().toStdString() << " ouvre « " << it.key().toStdString() << " », que personne ne déclare";
}

// The reading of the calls on a few hand-made sources: the first argument's literals only, both
// sides of a choice, parentheses and commas inside a literal, and the arguments left out.
TEST_F(RegistreEcransTest, LaLectureDesAppelsPrendLePremierArgument)
{
    const QMap<QString, QString> sources{
        {"a.cpp", R"src(nav->push(creerEcran(QStringLiteral("Un"), {{"onglet", 1}}));
if (ecranDisponible(QStringLiteral("Deux"))) f(creerEcranDisponible(x ? QStringLiteral("Trois") : QStringLiteral("Qua(t,re)"), a));
QWidget* creerEcran(const QString& nom, const QVariantMap& arguments);
)src"},
    };
    EXPECT_EQ(nomsPassesAuRegistre(sources).keys(), QStringList({"Deux", "Qua(t,re)", "Trois", "Un"}));
    EXPECT_EQ(nomsPassesAuRegistre(sources).value("Trois"), "a.cpp:2");
    const QMap<QString, QString> tables{
        {"b.cpp", R"src({"Tuile", "icone", "VentesScreen"}, {"Rapport", "RapportPage"};
X::X() : EcranModule(QStringLiteral("PropreScreen"), QStringLiteral("Titre")) { setObjectName(QStringLiteral("AutreDashboard")); }
auto n = "AutreDashboard"; auto p = "PropreScreen"; auto q = "PasUnEcran";)src"},
    };
    EXPECT_EQ(nomsDEcranDesTables(tables).keys(), QStringList({"RapportPage", "VentesScreen"}));
}

TEST_F(RegistreEcransTest, ChaqueRouteMeneAUnEcranDeclareEtLesProvisoiresSontCeuxDeLaListe)
{
    const auto& registre = RegistreEcrans::instance();
    const QSet<QString> ouverts = nomsOuverts();
    // The tables reach well beyond a handful of screens: a loop that read nothing would pass.
    EXPECT_GT(ouverts.size(), 60);
    for (const QString& nom : ouverts) {
        EXPECT_TRUE(registre.connait(nom)) << "route sans écran déclaré : " << nom.toStdString();
        EXPECT_EQ(registre.estProvisoire(nom), ecransAConstruire().contains(nom))
            << nom.toStdString() << (registre.estProvisoire(nom) ? " est encore provisoire" : " est construit : ôtez-le de la liste");
    }
    for (const QString& nom : registre.noms())
        if (registre.estProvisoire(nom)) EXPECT_TRUE(ecransAConstruire().contains(nom)) << nom.toStdString();
    for (const QString& nom : ecransAConstruire()) EXPECT_TRUE(registre.connait(nom)) << nom.toStdString();
    EXPECT_EQ(registre.nomAccueil(), "Dashboard");
}

TEST_F(RegistreEcransTest, ChaqueEcranDeclareSeConstruitSousSonNom)
{
    // The screens that take values from their opener get them the way it hands them over.
    const QHash<QString, QVariantMap> arguments{
        {"ParentDashboard", {{"telephone", "0990000001"}}},
        {"SyncStatsScreen", {{"onglet", 1}}},
        {"GererCommandesPage", {{"email", "kasa@boutique.cd"}, {"idm", "M1"}, {"idsuc", "S1"}}},
    };
    f = std::make_unique<Fenetre>(1366, 800);
    for (const QString& nom : RegistreEcrans::instance().noms()) {
        QWidget* e = creerEcran(nom, arguments.value(nom));
        ASSERT_NE(e, nullptr) << nom.toStdString();
        f->nav->push(e);
        EXPECT_EQ(e->objectName(), nom);
        if (RegistreEcrans::instance().estProvisoire(nom)) {
            EXPECT_NE(qobject_cast<EcranModule*>(e), nullptr) << nom.toStdString();
            EXPECT_FALSE(ecranDisponible(nom));
            EXPECT_EQ(creerEcranDisponible(nom), nullptr);
        } else {
            EXPECT_TRUE(ecranDisponible(nom));
        }
        QTest::qWait(0);
        f->nav->pop();
    }
}

// The program shows a page titled with the unknown name, under a name of its own so that nothing
// takes it for the screen asked for; a test program fails the case at each opening.
TEST_F(RegistreEcransTest, UnNomInconnuDonneUnePageTitreeEtNeSeSignaleQuUneFois)
{
    CaptureConsole console;
    QStringList signales;
    const auto avant = RegistreEcrans::instance().siInconnu([&](const QString& nom) { signales << nom; });
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<QWidget> page(creerEcran("EcranJamaisDeclare"));
        auto* module = qobject_cast<EcranModule*>(page.get());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->objectName(), "EcranInconnu");
        EXPECT_EQ(module->titre()->text(), "EcranJamaisDeclare");
    }
    RegistreEcrans::instance().siInconnu(avant);
    EXPECT_EQ(signales, QStringList({"EcranJamaisDeclare", "EcranJamaisDeclare"}));
    EXPECT_EQ(console.texte().count("écran inconnu : EcranJamaisDeclare"), 1) << console.texte().toStdString();
    EXPECT_FALSE(ecranDisponible("EcranJamaisDeclare"));
    EXPECT_EQ(creerEcranDisponible("EcranJamaisDeclare"), nullptr);
}

TEST_F(RegistreEcransTest, UnNomInconnuFaitEchouerLeCasQuiLOuvre)
{
    EXPECT_NONFATAL_FAILURE(delete creerEcran(QStringLiteral("AutreEcranJamaisDeclare")), "AutreEcranJamaisDeclare");
}

TEST_F(RegistreEcransTest, AllerAccueilRemplaceOuVideLaPileAvecLeTableauDeBord)
{
    f = std::make_unique<Fenetre>(1366, 800);
    auto* bas = new QWidget;
    f->nav->push(bas);
    auto* ecran = new QWidget;
    f->nav->push(ecran);
    allerAccueil(ecran);
    EXPECT_NE(qobject_cast<Dashboard*>(f->courant()), nullptr);
    EXPECT_EQ(f->nav->profondeur(), 2);
    allerAccueilSeul(f->courant());
    EXPECT_NE(qobject_cast<Dashboard*>(f->courant()), nullptr);
    EXPECT_EQ(f->nav->profondeur(), 1);
    // A screen outside any navigator goes nowhere, and nothing is built for it.
    QWidget seul;
    allerAccueil(&seul);
    EXPECT_EQ(f->nav->profondeur(), 1);
}

TEST_F(RegistreEcransTest, UnSubstitutRendSaPlaceALaDeclarationDOrigine)
{
    {
        SubstitutEcran s("ProduitsScreen");
        std::unique_ptr<QWidget> w(creerEcran("ProduitsScreen"));
        EXPECT_EQ(QString(w->metaObject()->className()), "QWidget");
    }
    {
        auto absent = SubstitutEcran::absent("ProduitsScreen");
        EXPECT_FALSE(RegistreEcrans::instance().connait("ProduitsScreen"));
    }
    std::unique_ptr<QWidget> w(creerEcran("ProduitsScreen"));
    EXPECT_STREQ(w->metaObject()->className(), "zolt::ProduitsScreen");
}
}
}
