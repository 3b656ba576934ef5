// The cards and the menu for each role, right and sector, and where they lead.
#include "outils_tableau.h"
#include "recouvrements.h"
#include "services/auto_sync_service.h"
#include "synchronisation/badge_import.h"
#include <QAccessible>
#include <QDir>
#include <QPointer>
#include "components/icone.h"
#include "components/theme_provider.h"
#include "ecole/terms.h"
#include "services/reglages_installation.h"
#include "tableau_de_bord/menu_dashboard.h"

namespace zolt::test {
namespace {

// Fills the values from a role, a sector and the rights a case names. A right left out stays an
// empty string, which the expectations below tell apart from "non". The call also sets the sector
// in Terms, which is shared state: the last call made decides it, whichever object is used
// afterwards.
ValeursDashboard valeurs(const QString& role, const QString& secteur, const QMap<QString, QString>& autres = {})
{
    ValeursDashboard v;
    v.role = role;
    v.secteur = secteur;
    v.scillage_bois = v.ecole_commerce = "non";
    v.faire_vente = autres.value("faire_vente");
    v.caissier = autres.value("caissier");
    v.ajouter_produit = autres.value("ajouter_produit");
    v.ajouter_stock = autres.value("ajouter_stock");
    v.voir_vente_jour = autres.value("voir_vente_jour");
    v.acces_caisse = autres.value("acces_caisse");
    v.reservation_facture = autres.value("reservation_facture");
    // Unlike the other rights, this one falls back to "non" when the case does not name it.
    v.ecole_commerce = autres.value("ecole_commerce", "non");
    v.idm = autres.value("idm");
    Terms::setSecteur(secteur);
    return v;
}

// Keeps the order of the cards, so comparing the result with a list checks their order as well as
// their presence.
QStringList libelles(const QList<DefCarte>& cartes)
{
    QStringList l;
    for (const auto& c : cartes) l.append(c.libelle);
    return l;
}

TEST(Cartes, LesCartesSuiventLeRoleLesDroitsEtLeSecteur)
{
    struct Cas {
        const char* nom;
        ValeursDashboard v;
        QStringList attendues;
    };
    // Each row pairs the inputs with the complete list of titles, in display order. An empty right
    // is not a refused one: a "User" in "PME" with nothing set gets "Ventes" and "Clients", while
    // faire_vente at "non" leaves only "Clients". An "Admin" who is also caissier gets no card at
    // all.
    const QList<Cas> cas = {
        {"école, administrateur", valeurs("Admin", "ECOLE"),
         {"Apprenants", "Classes", "Réception", "Sections", "Frais", "Options", "Années", "Présence", "Total Entrées", "Dépenses", "Solde"}},
        {"université", valeurs("Admin", "UNIVERSITE"),
         {"Étudiants", "Promotions", "Réception", "Sections", "Frais", "Options", "Années acad.", "Présence", "Total Entrées", "Dépenses", "Solde"}},
        {"hôpital", valeurs("Admin", "HOPITAL"),
         {"Services", "Chambres", "Réception", "Patients", "Stock", "Médecins", "Bénéfices", "Total Entrées", "Dépenses", "Solde"}},
        {"hôtel, ancienne configuration", valeurs("Admin", "HOTEL"),
         {"Produits", "Catégories", "Location", "Clients", "Stock", "Bénéfices", "Ventes", "Total Entrées", "Dépenses", "Solde"}},
        {"station-service", valeurs("Admin", "STATION SERVICE"),
         {"Produits", "Catégories", "Ventes", "Clients", "Stock", "Jauger", "Bénéfices", "Total Entrées", "Dépenses", "Solde"}},
        {"salon", valeurs("Admin", "SALON DE COIFFURE MIXTE"), {"Services", "Catégories", "Ventes", "Clients", "Total Entrées", "Dépenses", "Solde"}},
        {"bureau de transfert", valeurs("Admin", "BUREAU DE TRANSFERT ET CHANGE", {{"reservation_facture", "oui"}}),
         {"Produits", "Catégories", "Ventes", "Clients", "Stock", "Réservations", "Bénéfices", "Total Entrées", "Retraits", "Solde"}},
        {"vendeur sans droit", valeurs("User", "PME"), {"Ventes", "Clients"}},
        {"vendeur à qui la vente est retirée", valeurs("User", "PME", {{"faire_vente", "non"}}), {"Clients"}},
        {"approvisionneur", valeurs("Appro", "PME", {{"faire_vente", "non"}}), {"Clients", "Stock"}},
        {"approvisionneur d'école", valeurs("Appro", "ECOLE", {{"faire_vente", "non"}}), {"Sections", "Frais", "Options", "Années", "Présence"}},
        {"droits de produits et de caisse", valeurs("User", "PME", {{"ajouter_produit", "oui"}, {"acces_caisse", "oui"}}),
         {"Produits", "Ventes", "Clients", "Total Entrées", "Dépenses", "Solde"}},
        {"caissier administrateur", valeurs("Admin", "PME", {{"caissier", "oui"}}), {}},
        {"caissier", valeurs("User", "HOPITAL", {{"caissier", "oui"}}), {"Entrées", "Sorties", "Solde", "Clients"}},
        {"caissier facturier", valeurs("Facturier", "PME", {{"caissier", "oui"}}), {"Factures", "Clients"}},
    };
    for (const auto& c : cas) {
        // The whole table is built before the loop starts, so Terms is left with the sector of the
        // last row, "PME". Each case has to put its own sector back before its cards are built.
        Terms::setSecteur(c.v.secteur);
        const auto cartes = cartesDashboard(c.v, DashboardStats{});
        EXPECT_EQ(libelles(cartes), c.attendues) << c.nom;
        // Each card's faint icon is one the icon font draws: never an empty corner.
        for (const auto& carte : cartes) EXPECT_TRUE(iconeConnue(carte.icone)) << c.nom << " " << carte.libelle.toStdString();
    }
}

TEST(Cartes, ChaqueCarteMontreSonChiffreEtOuvreSonEcran)
{
    // The three figures differ from one another, so a card that shows the figure of its neighbour
    // is caught.
    DashboardStats s;
    s.total_biens = "1200.00";
    s.total_ventes = "50.00FC";
    s.taux_absence_mois = "25%";
    const auto hotel = cartesDashboard(valeurs("Admin", "HOTEL"), s);
    // The index is the position in the list the previous test expects for "HOTEL": 2 is "Location"
    // and 6 is "Ventes". Adding or moving a card in that sector shifts these numbers.
    EXPECT_EQ(hotel[2].figure, "1200.00");
    EXPECT_EQ(hotel[2].ecran, "BiensLocationScreen");
    EXPECT_EQ(hotel[6].figure, "50.00FC");
    EXPECT_EQ(hotel[6].ecran, "VentesScreen");
    const auto hopital = cartesDashboard(valeurs("Admin", "HOPITAL"), s);
    // The title does not decide the screen: here position 0 is "Services" and position 2 is
    // "Réception", and they open the product and sales screens.
    EXPECT_EQ(hopital[0].ecran, "ProduitsScreen");
    EXPECT_EQ(hopital[2].ecran, "VentesScreen");
    const auto ecole = cartesDashboard(valeurs("Admin", "ECOLE"), s);
    // Position 7 is "Présence". Its subtitle says that the percentage counts absences, although
    // the title speaks of presence.
    EXPECT_EQ(ecole[7].sousTitre, "taux d'absence");
    EXPECT_EQ(ecole[7].figure, "25%");
    // The gauging card takes no figure from the statistics and shows a dash. That the card exists
    // in this sector is settled by the table of the first test, since this loop checks it only
    // when it meets it.
    for (const auto& c : cartesDashboard(valeurs("Admin", "STATION SERVICE"), s))
        if (c.libelle == "Jauger") EXPECT_EQ(c.figure, "-");
    // Only the reservations, gauging, "Total Entrées" and "Solde" cards open above the dashboard.
    for (const auto& c : cartesDashboard(valeurs("Admin", "STATION SERVICE", {{"reservation_facture", "oui"}}), s))
        EXPECT_EQ(c.remplace, !QStringList({"Réservations", "Jauger", "Total Entrées", "Solde"}).contains(c.libelle)) << c.libelle.toStdString();
    // The sector is compared exactly, capitals included: "RESTAURANT" has a screen of its own,
    // while "restaurant" falls back to the general sales screen.
    EXPECT_EQ(ecranVentesPour("RESTAURANT"), "RestaurantManagementScreen");
    EXPECT_EQ(ecranVentesPour("restaurant"), "VentesScreen");
    EXPECT_EQ(ecranVentesPour("SALON DE COIFFURE MIXTE"), "VenteServiceSalonScreen");
    EXPECT_EQ(ecranVentesPour("CYBERCAFE ET BUREAUTIQUE"), "BiensLocationScreen");
}

TEST(Cartes, LaGrillePrendSesColonnesDeSaLargeur)
{
    // The widths sit on both sides of each limit: three columns start at exactly 600 and four at
    // exactly 900. Below 600 the second argument chooses between one column (true) and two
    // (false).
    EXPECT_EQ(colonnesGrille(599, true), 1);
    EXPECT_EQ(colonnesGrille(599, false), 2);
    EXPECT_EQ(colonnesGrille(600, true), 3);
    EXPECT_EQ(colonnesGrille(899, false), 3);
    EXPECT_EQ(colonnesGrille(900, false), 4);
}

TEST(Menu, LesEntreesSuiventLeRoleLesDroitsEtLeSecteur)
{
    // Returns the keys in menu order. The second argument is the merchant id that
    // "SaasNotifications" depends on; left empty, as in most calls here, that entry stays out.
    auto cles = [](const ValeursDashboard& v, const QString& operateur = {}) {
        QStringList l;
        for (const auto& e : entreesMenuDashboard(v, operateur)) l.append(e.cle);
        return l;
    };
    // Reads the labels instead of the keys, for entries whose wording changes with the sector
    // while the caller looks for the word shown.
    auto libellesMenu = [](const ValeursDashboard& v) {
        QStringList l;
        for (const auto& e : entreesMenuDashboard(v, {})) l.append(e.libelle);
        return l;
    };
    const auto boutique = cles(valeurs("Admin", "VENTE EN GROS ET DETAIL", {{"idm", "M1"}}));
    EXPECT_EQ(boutique.first(), "Travailleurs");
    EXPECT_EQ(boutique.last(), "Déconnexion");
    // Checks that the two entries are neighbours. It cannot pass because "Dépenses" is missing:
    // indexOf would give -1 and the sum 0, a place already held by "Travailleurs".
    EXPECT_EQ(boutique.indexOf("Immobilisations"), boutique.indexOf("Dépenses") + 1);
    EXPECT_FALSE(boutique.contains("SaasNotifications"));
    EXPECT_FALSE(boutique.contains("Ventes"));
    // On a list, startsWith compares the first element, so the entry must lead the menu. It needs
    // the role "Admin" with that capital and an idm equal to the operator given: the same "M1"
    // with "admin" does not get it.
    EXPECT_TRUE(cles(valeurs("Admin", "PME", {{"idm", "M1"}}), "M1").startsWith("SaasNotifications"));
    EXPECT_FALSE(cles(valeurs("admin", "PME", {{"idm", "M1"}}), "M1").contains("SaasNotifications"));

    // An administrator written in lower case keeps only the two entries that accept any case.
    const auto minuscule = cles(valeurs("admin", "ECOLE", {{"ecole_commerce", "oui"}}));
    for (const char* k : {"Transactions Mobile Money", "Succursales"}) EXPECT_TRUE(minuscule.contains(k)) << k;
    for (const char* k : {"Travailleurs", "Catégories", "Bénéfices", "CommuniquesEcole"}) EXPECT_FALSE(minuscule.contains(k)) << k;

    // A school that does not trade hides the trading entries but keeps its own.
    const auto ecole = cles(valeurs("Admin", "ECOLE"));
    for (const char* k : {"RuptureStock", "ProduitsPerimes", "Catégories", "Produits", "Stock", "Bénéfices", "Biens en location",
                          "Bon des Commandes", "Facture Pro Forma", "Bureau Change"})
        EXPECT_FALSE(ecole.contains(k)) << k;
    EXPECT_TRUE(ecole.contains("CommuniquesEcole"));
    EXPECT_TRUE(libellesMenu(valeurs("User", "UNIVERSITE")).contains("Chercher un Étudiant"));
    // A key is not unique in the list. With the caissier right, both product rights and a school
    // that trades, two separate rows carry "Produits", and both are expected to stay.
    EXPECT_EQ(cles(valeurs("User", "ECOLE", {{"caissier", "oui"}, {"ajouter_produit", "oui"}, {"ajouter_stock", "oui"}, {"ecole_commerce", "oui"}}))
                  .count("Produits"),
              2);

    const auto sante = cles(valeurs("User", "CLINIQUE"));
    for (const char* k : {"Consulations", "Chambres", "Lits", "Personnels", "Litiges", "Administration des soins"}) EXPECT_TRUE(sante.contains(k)) << k;
    EXPECT_TRUE(libellesMenu(valeurs("User", "SALON DE COIFFURE MIXTE")).contains("Coiffeurs"));
    EXPECT_TRUE(cles(valeurs("User", "RESTAURANT")).contains("Tables"));
    // The sales entry comes with the caissier right: the administrator's shop menu above, built
    // without it, must not have the entry.
    EXPECT_TRUE(cles(valeurs("User", "PME", {{"caissier", "oui"}})).contains("Ventes"));
    // With no stored sector, no sector block shows.
    const auto sansSecteur = cles(valeurs("role", "secteur"));
    for (const char* k : {"Tables", "Consulations", "ChercherApprenant", "Revenus"}) EXPECT_FALSE(sansSecteur.contains(k)) << k;
}

// Adds nothing to the base fixture but gives the on-screen tests a suite of their own. GoogleTest
// does not allow TEST and TEST_F in one suite, so they cannot share the name Cartes.
class CartesEcran : public TableauTest {};

TEST_F(CartesEcran, LesCartesOuvrentLeurEcranEnRemplacantOuPardessusLeTableau)
{
    Dashboard* d = ouvrir();
    EXPECT_EQ(d->grille()->colonnes(), 4);
    // Looks the card up again at each call, from the screen shown at that moment, because the
    // dashboard is rebuilt during the test and pointers to its old cards die with it. It gives
    // nullptr when another screen is shown or the card is not there yet, so it can be polled in
    // attendreQue.
    auto carte = [&](const QString& libelle) -> CarteChiffre* {
        auto* dash = qobject_cast<Dashboard*>(f->courant());
        if (!dash) return nullptr;
        for (auto* c : dash->grille()->cartes())
            if (c->objectName() == "carte_" + libelle) return c;
        return nullptr;
    };
    ASSERT_NE(carte("Ventes"), nullptr);
    EXPECT_TRUE(carte("Ventes")->accessibleName().startsWith("Ventes ")) << carte("Ventes")->accessibleName().toStdString();
    EXPECT_TRUE(carte("Ventes")->accessibleName().endsWith(" 0.00FC")) << carte("Ventes")->accessibleName().toStdString();
    // "Total Entrées" opens above: back returns to the dashboard.
    QTest::mouseClick(carte("Total Entrées"), Qt::LeftButton);
    ASSERT_EQ(f->route(), "ApprovisionCaissePage");
    // Depth 2 means the dashboard is still in the stack under the new screen. A replacement leaves
    // the depth at 1, which is what the sales and expenses cards are checked for further down.
    EXPECT_EQ(f->nav->profondeur(), 2);
    cliquer(f->courant(), "retour");
    ASSERT_EQ(f->route(), "Dashboard");
    // The sales card replaces the dashboard; back builds a new one. The figures are read in a
    // worker: the cards come with them. The replaced one is known gone by a guard: the new one
    // may be made where it was.
    ASSERT_TRUE(attendreQue([&] { return carte("Ventes") != nullptr; }));
    const QPointer<Dashboard> remplace = qobject_cast<Dashboard*>(f->courant());
    // Without this check a failed cast would leave the guard null from the start, and the later
    // wait for the old dashboard to disappear would succeed without proving anything.
    ASSERT_FALSE(remplace.isNull());
    QTest::mouseClick(carte("Ventes"), Qt::LeftButton);
    ASSERT_EQ(f->route(), "VentesScreen");
    EXPECT_EQ(f->nav->profondeur(), 1);
    cliquer(f->courant(), "retour");
    ASSERT_EQ(f->route(), "Dashboard");
    ASSERT_NE(qobject_cast<Dashboard*>(f->courant()), nullptr);
    // The dashboard built on return fills its cards later, so clicking at once could hand a null
    // pointer to mouseClick.
    ASSERT_TRUE(attendreQue([&] { return carte("Dépenses") != nullptr; }));
    // The one shown, with its own cards, is not the replaced one: that one is gone.
    EXPECT_TRUE(attendreQue([&] { return remplace.isNull(); }));
    QTest::mouseClick(carte("Dépenses"), Qt::LeftButton);
    EXPECT_EQ(f->route(), "DepensesScreen");
    EXPECT_EQ(f->nav->profondeur(), 1);
}

TEST_F(CartesEcran, UneCarteEstUnBoutonQueLesOutilsDAccessibilitePressent)
{
    Dashboard* d = ouvrir();
    CarteChiffre* carte = nullptr;
    // The object name is "carte_" followed by the title, accents and spaces included. Changing a
    // title therefore changes the name the tests look for.
    for (auto* c : d->grille()->cartes())
        if (c->objectName() == "carte_Total Entrées") carte = c;
    ASSERT_NE(carte, nullptr);
    // The interface belongs to Qt's accessibility cache, so the test does not delete it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(carte);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    // Its name is what it shows: the title, then the figure.
    EXPECT_EQ(a->text(QAccessible::Name), "Total Entrées 0.00FC");
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The route is polled instead of read straight after the action, so the press may take effect
    // through the event loop.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ApprovisionCaissePage"; }));
    EXPECT_EQ(f->nav->profondeur(), 2);
}

TEST_F(CartesEcran, LaBarreEtLeBandeauMontrentDesIconesPasDesSymboles)
{
    // Both settings come before ouvrir(), so the dashboard is built from them. The theme provider
    // is a single shared instance and could still hold the theme of an earlier test, while the
    // first row below expects the icon of the light theme.
    prefs().setString("internet_only", "oui");
    ThemeProvider::instance().reinitialiser();
    Dashboard* d = ouvrir();
    struct Cas {
        const char* bouton;
        const char* icone;
    };
    for (const Cas c : {Cas{"basculerTheme", "dark_mode"}, Cas{"menuDashboard", "more_vert"}, Cas{"boutonCloud", "cloud_done"},
                        Cas{"actualiserStats", "refresh"}, Cas{"titreSuccursale", "arrow_drop_down"}}) {
        auto* b = trouver<QToolButton>(d, c.bouton);
        // A QIcon does not tell which glyph it was drawn from, so the button keeps the name in its
        // "icone" property. The name, its presence in the font and the drawn icon are checked
        // separately, since each can fail alone.
        EXPECT_EQ(b->property("icone").toString(), c.icone) << c.bouton;
        EXPECT_TRUE(iconeConnue(b->property("icone").toString())) << c.bouton;
        EXPECT_FALSE(b->icon().isNull()) << c.bouton;
    }
    EXPECT_EQ(trouver<QToolButton>(d, "titreSuccursale")->text(), d->nomAffiche());
    // The theme switch shows the sun once the dark theme is on.
    cliquer(d, "basculerTheme");
    EXPECT_EQ(trouver<QToolButton>(d, "basculerTheme")->property("icone").toString(), "light_mode");
    // Undoes the switch to dark made just above, so the shared provider does not carry it into the
    // tests that follow.
    ThemeProvider::instance().reinitialiser();
    // The cards carry their faint icon.
    for (auto* c : d->grille()->cartes()) EXPECT_TRUE(iconeConnue(c->property("icone").toString())) << c->accessibleName().toStdString();
    // Other roles get no drop-down arrow on the branch name.
    prefs().setString("role", "User");
    // The role is changed in the preferences only, so a new dashboard is opened and d has to point
    // to it before the branch name is read again.
    d = ouvrir();
    EXPECT_TRUE(trouver<QToolButton>(d, "titreSuccursale")->icon().isNull());
}

TEST_F(CartesEcran, LaLargeurDeLaFenetreChangeLeNombreDeColonnes)
{
    // A caissier who is not an administrator has four cards and gets the single-column layout on a
    // narrow grid, which makes the jump from one column to three visible.
    prefs().setString("role", "User");
    prefs().setString("caissier", "oui");
    struct Cas {
        int largeur;
        int colonnes;
    };
    // The grid is 32 units narrower than the window (page margins).
    for (const Cas c : {Cas{631, 1}, Cas{632, 3}, Cas{931, 3}, Cas{932, 4}}) {
        Dashboard* d = ouvrir(c.largeur);
        // Lets the pending resize and layout events run, so that the column count is read for the
        // final width.
        QCoreApplication::processEvents();
        EXPECT_EQ(d->grille()->cartes().size(), 4);
        EXPECT_EQ(d->grille()->colonnes(), c.colonnes) << c.largeur << " grille " << d->grille()->width();
    }
}

TEST_F(CartesEcran, ChaqueEntreeDuMenuOuvreCeQueSaLigneDit)
{
    // The sector and the options are set before the dashboard is opened, so that a single menu
    // holds all the keys listed below, the optional rows included.
    prefs().setString("secteur", "HOPITAL");
    prefs().setString("caissier", "oui");
    prefs().setString("colonne_emplacement_produit", "oui");
    prefs().setString("scillage_bois", "oui");
    prefs().setString("service_abonnement", "oui");
    // Pairs a menu key with the route it opens. Several keys may share a route, as the three that
    // lead to SyncStatsScreen do, so the route alone does not identify the entry.
    const QList<QPair<QString, QString>> attendus = {
        {"Travailleurs", "GestionPersonnel"},       {"DonneesSupprimees", "DeleteScreen"},
        {"RuptureStock", "StockRuptureScreen"},     {"ProduitsPerimes", "ExpiredProductsScreen"},
        {"palletes", "GererCommandesPage"},         {"abonnementService", "FormuleScreen"},
        {"Ventes", "VentesScreen"},                 {"Biens en location", "BiensLocationScreen"},
        {"Fournisseurs", "GestionFournisseurs"},    {"Consulations", "HistoriqueConsulationsScreen"},
        {"Chambres", "CategoriesScreen"},           {"Lits", "LitScreen"},
        {"Personnels", "PersonnelMedecinsScreen"},  {"Litiges", "LitigeHopitalScreen"},
        {"Bon des Commandes", "BonEntreesScreen"},  {"Facture Pro Forma", "ProformaScreen"},
        {"Dépenses", "DepensesScreen"},             {"Immobilisations", "ImmobilisationPage"},
        {"Transactions Mobile Money", "TransactionMobileMoneyScreen"},
        {"Succursales", "SuccursalPage"},           {"Bureau Change", "BureauChangeScreen"},
        {"Comptes de Trésorerie", "GestionCompteScreen"}, {"Entrées Caisse", "ApprovisionCaissePage"},
        {"Solde Caisse", "RapportCaisseScreen"},    {"Fichiers Sauvegardés", "MesFichiers"},
        {"EmplacementProduit", "EmplacementPage"},  {"Profil", "ProfileScreen"},
        {"Annonces", "AnnoncesScreen"},             {"Contact", "ContactPage"},
        {"ExporterVentesPeriode", "SyncStatsScreen"}, {"Actualiser", "SyncStatsScreen"},
        {"Actualiser1", "SyncStatsScreen"},
    };
    ouvrir();
    for (const auto& [cle, ecran] : attendus) {
        // Each round starts from the dashboard that the previous pop() brought back. If an entry
        // replaced it instead of opening above, the stop would come here or at the depth check,
        // not several entries later.
        ASSERT_EQ(f->route(), "Dashboard");
        entreeMenu(f->courant(), "menuDashboard", cle);
        // The init-capture is there because C++17 does not let a lambda capture a structured
        // binding by name. The message gives the route actually reached.
        ASSERT_TRUE(attendreQue([&, ecran = ecran] { return f->route() == ecran; })) << cle.toStdString() << " -> " << f->route().toStdString();
        EXPECT_EQ(f->nav->profondeur(), 2) << cle.toStdString();
        f->nav->pop();
    }
    // The header names the sector; the entries carry the labels of their rows.
    auto* menu = trouver<QToolButton>(f->courant(), "menuDashboard")->menu();
    // A key and its label are separate: the row found by the key "Chambres" reads "Catégories".
    // Looking rows up by their text would miss it.
    EXPECT_EQ(menu->findChild<QAction*>("Chambres")->text(), "Catégories");
    EXPECT_EQ(menu->findChild<QAction*>("Solde Caisse")->text(), "Rapport de Trésorerie");
    // Every entry shows its icon, the exit door on "Déconnexion" too.
    for (QAction* a : menu->actions())
        if (!a->objectName().isEmpty()) EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString() << " " << a->text().toStdString();

    // "Déconnexion" signs out to the sign-in screen; a restart then shows the sign-in screen too.
    entreeMenu(f->courant(), "menuDashboard", "Déconnexion");
    // Signing out gets up to 20 seconds. Only the beginning of the route is compared, so it may
    // carry something after the screen's name.
    ASSERT_TRUE(attendreQue([&] { return f->route().startsWith("LoginPage"); }, 20000)) << f->route().toStdString() << " email " << prefs().texte("email").toStdString();
    EXPECT_TRUE(prefs().texte("email").isEmpty());
    // The address is read through both services, since a start could take it from either. value_or
    // makes an absent address and an empty one count alike.
    EXPECT_TRUE(PreferencesService::instance().getUserEmail().value_or(QString()).isEmpty());
}

TEST_F(CartesEcran, LeNuageExpliqueOuMontreLEtatDesSuccursales)
{
    prefs().setString("role", "User");
    Dashboard* d = ouvrir();
    cliquer(d, "boutonCloud");
    QDialog* dlg = nullptr;
    // The assignment inside the condition keeps the dialog for the lines that follow. The wait
    // ends as soon as the pointer is no longer null.
    ASSERT_TRUE(attendreQue([&] { return (dlg = dialogue<QDialog>("DialogueNuage")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dlg, "texte")->text(),
              "Vos données sont synchronisées dans le cloud.\nContactez votre administrateur pour plus d'informations.");
    cliquer(dlg, "ok");
    // The first dialog has to be gone before the long press, or the last check of this test would
    // find it and blame the release.
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueNuage") == nullptr; }));
    // A long press tells where export and import live.
    auto* nuage = trouver<QToolButton>(d, "boutonCloud");
    // The button is pressed and held, with no release, while attendreQue waits. The details dialog
    // must therefore come from the press lasting, not from a finished click.
    QTest::mousePress(nuage, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return (dlg = dialogue<QDialog>("DialogueNuageDetails")) != nullptr; }));
    QTest::mouseRelease(nuage, Qt::LeftButton);
    EXPECT_TRUE(trouver<QLabel>(dlg, "texte")->text().contains("• Menu ⋮ > Exporter : envoyer les données locales vers le serveur"));
    // The release that ends a long press must not count as a click as well, which would open the
    // short message on top of the details.
    EXPECT_EQ(dialogue<QDialog>("DialogueNuage"), nullptr);
}

TEST_F(CartesEcran, SansCategorieLAccueilInviteACreerDesCategories)
{
    // The table is emptied before the dashboard is opened, because the prompt is decided from its
    // content at the start.
    bdd().execute("DELETE FROM categories");
    ouvrir();
    QDialog* dlg = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (dlg = dialogue<QDialog>("DialogueCategories")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dlg, "titre")->text(), "Bienvenue, Kasa Mbuyi !");
    // The expected text is built from the installation settings, so it follows them when the phone
    // number or the address changes.
    EXPECT_EQ(trouver<QLabel>(dlg, "contact")->text(),
              "Contact: " + ReglagesInstallation::telephoneSupport() + " ou " + ReglagesInstallation::emailContact());
    cliquer(dlg, "ajouterCategories");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "CategoriesScreen"; }));
    EXPECT_EQ(f->nav->profondeur(), 2);
    // A deleted category still counts as one: no prompt.
    bdd().insert("categories", {{"categorie", "Ancienne"}, {"idm", "M1"}, {"status", 1}});
    // Destroys the first window with its dialogs, so that the second ouvrir() is a new start and a
    // dialog found afterwards can only be its own.
    f.reset();
    ouvrir();
    // An absence cannot be waited for as a condition, so the test leaves a fixed delay in which
    // the prompt could appear before it looks.
    patienter(100);
    EXPECT_EQ(dialogue<QDialog>("DialogueCategories"), nullptr);
}
// A school with no rows yet is offered its initial import: the floating badge lies over none of
// the cards nor any word, from the wide window to a narrow one that the cards fill.
TEST_F(CartesEcran, LeBadgeDImportDeLEcoleNeCouvreNiCarteNiTexte)
{
    // The sector is set in two places: the preferences that the dashboard is opened with and the
    // shared vocabulary in Terms. Both must agree for the school's titles to show.
    prefs().setString("secteur", "ECOLE");
    Terms::setSecteur("ECOLE");
    for (const QSize taille : {QSize(1366, 800), QSize(800, 800), QSize(420, 800), QSize(420, 560)}) {
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(taille.width()).arg(taille.height()).toStdString());
        Dashboard* d = ouvrir(taille.width(), taille.height());
        // Eleven is the length of the list the first test expects for a school administrator. With
        // fewer cards there would be more free room and the check would prove less.
        ASSERT_EQ(d->grille()->cartes().size(), 11);
        auto* badge = new BadgeImport(f->fenetre.get());
        AutoSyncService::instance().evaluerImportInitial();
        QWidget* b = nullptr;
        // The badge is found by its object name and must be visible, since a hidden one covers
        // nothing and would satisfy the checks below.
        ASSERT_TRUE(attendreQue([&] { return (b = f->fenetre->findChild<QWidget*>("badgeImportInitial")) && b->isVisible(); }));
        // The analysis cards' empty inside may hold it, never their edge nor their corner.
        const auto texte = [](const QRect& r) { return QStringLiteral("(%1,%2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString(); };
        // Lists the analysis cards whose border the badge touches, both rectangles being in window
        // coordinates. The badge is accepted if it misses the card or fits entirely 4 pixels
        // inside it: on a card at (0,0) of 300×200, a badge of 100×40 at (10,10) passes, while at
        // (2,10) it is reported.
        const auto bordsCouverts = [&] {
            QStringList l;
            const QRect zone(b->mapTo(f->fenetre.get(), QPoint(0, 0)), b->size());
            for (QFrame* carte : d->findChildren<QFrame*>("carteAnalyse")) {
                const QRect r = partVisibleDans(carte, f->fenetre.get());
                if (carte->isVisible() && r.intersects(zone) && !r.adjusted(4, 4, -4, -4).contains(zone))
                    l << QString::fromStdString(texte(r) + " badge " + texte(zone));
            }
            return l;
        };
        // The badge takes its place once the dashboard has laid out its cards (its placement runs
        // again on a timer, later on a busy machine): the case waits for that place, then says
        // what is still covered.
        attendreQue([&] {
            // The result of this wait is ignored on purpose: on a timeout the expectations that
            // follow name the covered controls, texts or cards, which a bare false would not.
            return f->fenetre->rect().contains(b->geometry()) && controlesRecouvertsPar(f->fenetre.get(), b).isEmpty() &&
                   textesRecouvertsPar(f->fenetre.get(), b).isEmpty() && bordsCouverts().isEmpty();
        }, 10000);
        EXPECT_TRUE(f->fenetre->rect().contains(b->geometry()));
        EXPECT_EQ(controlesRecouvertsPar(f->fenetre.get(), b), QStringList());
        EXPECT_EQ(textesRecouvertsPar(f->fenetre.get(), b), QStringList());
        EXPECT_EQ(bordsCouverts(), QStringList());
        // Setting this variable to a folder keeps a picture of each size, such as
        // ecole_accueil_badge_420x560.png. It has no part in the verdict.
        if (qEnvironmentVariableIsSet("ZOLT_CAPTURES"))
            f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES")).filePath(QStringLiteral("ecole_accueil_badge_%1x%2.png").arg(taille.width()).arg(taille.height())));
        // The service outlives the window, so it is told to hide the badge while the widget still
        // exists. The badge is then deleted before the next ouvrir(), and the deferred deletions
        // are flushed so that nothing of this size is found in the next round.
        AutoSyncService::instance().masquerBadgeImport();
        delete badge;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Empties the shared sector, so that the tests that run afterwards do not inherit the school's
    // vocabulary.
    Terms::setSecteur({});
}
}
}
