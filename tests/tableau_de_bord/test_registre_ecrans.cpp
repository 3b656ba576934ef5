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

class RegistreEcransTest : public TableauTest {};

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

TEST_F(RegistreEcransTest, UnNomInconnuDonneUnePageTitreeEtNeSeSignaleQuUneFois)
{
    CaptureConsole console;
    for (int i = 0; i < 2; ++i) {
        std::unique_ptr<QWidget> page(creerEcran("EcranJamaisDeclare"));
        auto* module = qobject_cast<EcranModule*>(page.get());
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->objectName(), "EcranJamaisDeclare");
        EXPECT_EQ(module->titre()->text(), "EcranJamaisDeclare");
    }
    EXPECT_EQ(console.texte().count("écran inconnu : EcranJamaisDeclare"), 1) << console.texte().toStdString();
    EXPECT_FALSE(ecranDisponible("EcranJamaisDeclare"));
    EXPECT_EQ(creerEcranDisponible("EcranJamaisDeclare"), nullptr);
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
