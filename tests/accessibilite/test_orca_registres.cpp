// A long register opened from the keyboard, as a screen reader's user opens it: Orca says its
// title, then the keyboard walks into its first row, whose buttons say which member they act on.
// How long Orca took to say the title is printed for the one who reads the run (a speed is
// measured, never asserted, in a case: a busy machine makes Orca seconds late).
#include "arbre_accessible.h"
#include "components/liste_adaptative.h"
#include "components/registre_ecrans.h"
#include "orca_entendu.h"
#include "hotel/hotel_sejours_screen.h"
#include "inventaire/inventaire_comptage_screen.h"
#include "salle_sport/abonnes_salle_screen.h"
#include "secteur_sous_orca.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <iterator>

namespace zolt::test {
namespace {

class OrcaRegistre : public OrcaEntend, public testing::WithParamInterface<int> {
protected:
    void ouvrirSalle(int membres)
    {
        ouvrirSecteur(QStringLiteral("SALLE DE SPORT"));
        DatabaseService::instance().transaction([&](Transaction&) {
            for (int i = 1; i <= membres; ++i)
                DatabaseService::instance().insert(QStringLiteral("abonnes_salle"),
                                                   {{"iu", QStringLiteral("R%1").arg(i)}, {"nom", QStringLiteral("Membre %1").arg(i, 4, 10, QLatin1Char('0'))},
                                                    {"telephone", QStringLiteral("0812%1").arg(i, 6, 10, QLatin1Char('0'))}, {"montant_acces", 15000},
                                                    {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        });
    }
};

// Space on the home's « Abonnés »: the register's title is heard, then Tab reaches the first
// member's buttons, each said with the member's name, in the rows' order.
TEST_P(OrcaRegistre, SonTitreEstDitPuisTabAtteintSaPremiereRangee)
{
    const int membres = GetParam();
    ouvrirSalle(membres);
    fenetreActive();
    pont::surEcran(QStringLiteral("DashboardSalleSportScreen"));
    f->nav->push(creerEcran(QStringLiteral("DashboardSalleSportScreen")));
    QAbstractButton* carte = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (carte = bouton(QStringLiteral("Abonnés"))) != nullptr; }));
    const int avantCarte = int(orca::paroles().size());
    carte->setFocus(Qt::TabFocusReason);
    orca::laisserDire(nomAccessible(carte), avantCarte);
    orca::attendreSilence();

    const int depuis = int(orca::paroles().size());
    pont::surEcran(QStringLiteral("AbonnesSalleScreen"));
    QElapsedTimer chrono;
    chrono.start();
    QTest::keyClick(carte, Qt::Key_Space);
    const bool dit = orca::attendreParole(QStringLiteral("Abonnés"), depuis);
    const qint64 ms = chrono.elapsed();
    ASSERT_TRUE(dit) << "Orca n'a pas dit « Abonnés » ; il a dit : " << orca::ditDepuis(depuis).toStdString();
    std::printf("⏱️ Registre de %d abonnés : Orca dit son titre %lld ms après la touche\n", membres, static_cast<long long>(ms));
    std::fflush(stdout);
    RecordProperty("orca_titre_ms", static_cast<int>(ms));

    auto* ecran = qobject_cast<AbonnesSalleScreen*>(f->courant());
    ASSERT_NE(ecran, nullptr) << f->route().toStdString();
    ASSERT_TRUE(attendreQue([&] { return !ecran->chargement() && ecran->liste()->lignes() == membres; }, orca::plafondMs)) << ecran->liste()->lignes();
    // Whatever the register's length, only the rows that fill the view are made as it opens
    // (counted once it has drawn them).
    ASSERT_NE(attendreLigneDessinee(ecran->liste(), orca::plafondMs), nullptr);
    EXPECT_LT(ecran->liste()->lignesConstruites(ecran->liste()->enTable()), 40);
    orca::attendreSilence();

    // Tab from the search field: the first row's buttons, each with its member, in order.
    ecran->recherche()->setFocus(Qt::TabFocusReason);
    orca::attendreSilence();
    QStringList atteints;
    for (int i = 0; i < 12 && atteints.size() < 4; ++i) {
        const int avant = int(orca::paroles().size());
        QWidget* avantTab = QApplication::focusWidget();
        // (A key goes to Orca first, through the bridge, and reaches the window after.)
        QTest::keyClick(f->fenetre.get(), Qt::Key_Tab);
        QWidget* w = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (w = QApplication::focusWidget()) && w != avantTab; }, orca::plafondMs)) << "Tab reste sur " << nomAccessible(avantTab).toStdString();
        const QString nom = nomAccessible(w);
        if (!ecran->liste()->isAncestorOf(w)) continue;
        EXPECT_TRUE(orca::laisserDire(nom, avant)) << "Orca n'a pas dit « " << nom.toStdString() << " » ; il a dit : " << orca::ditDepuis(avant).toStdString();
        orca::attendreSilence();
        atteints << nom;
    }
    EXPECT_EQ(atteints, QStringList({QStringLiteral("Encaisser Membre 0001"), QStringLiteral("Historique Membre 0001"), QStringLiteral("QR Membre 0001"),
                                     QStringLiteral("Actions de Membre 0001")}));
}

INSTANTIATE_TEST_SUITE_P(Salle, OrcaRegistre, testing::Values(80, 2000), [](const testing::TestParamInfo<int>& i) { return std::to_string(i.param); });

// The other long registers, each seeded with 2,000 rows in its local base and pushed as its home
// card or menu entry pushes it: Orca says the screen's title, every row is loaded, and only the
// rows that fill the view are made (those shown are what the bridge is sent as the screen shows).
struct RegistreLong {
    const char* nom;
    const char* ecran;
    const char* secteur;
    const char* titre;
    // Inserts row `i` (from 1) into the local base.
    std::function<void(int i)> ligne;
    // When the screen is not declared by name, or the rows are not those of a list of rows or an
    // item view: how it is made, and when its rows are loaded.
    std::function<QWidget*()> faire = {};
    std::function<bool(QWidget*)> charge = {};
};

void inserer(const char* table, QVariantMap l)
{
    l.insert(QStringLiteral("idm"), QStringLiteral("M1"));
    if (!l.contains(QStringLiteral("id_suc"))) l.insert(QStringLiteral("id_suc"), QStringLiteral("S1"));
    if (!l.contains(QStringLiteral("status"))) l.insert(QStringLiteral("status"), QStringLiteral("0"));
    DatabaseService::instance().insert(QString::fromLatin1(table), l);
}
QString numero(const char* prefixe, int i) { return QString::fromLatin1(prefixe) + QStringLiteral(" %1").arg(i, 4, 10, QLatin1Char('0')); }

const RegistreLong registresLongs[] = {
    {"coachs", "CoachsSalleScreen", "SALLE DE SPORT", "Coachs",
     [](int i) {
         inserer("coachs_salle", {{"iu", QStringLiteral("C%1").arg(i)}, {"nom", numero("Coach", i)}, {"telephone", QStringLiteral("0812%1").arg(i, 6, 10, QLatin1Char('0'))},
                                  {"specialite", "Cardio"}});
     }},
    {"presences_salle", "PresencesGymScreen", "SALLE DE SPORT", "Présences",
     [](int i) {
         inserer("presences_gym", {{"iu", QStringLiteral("PG%1").arg(i)}, {"iu_abonne", QStringLiteral("R%1").arg(i)}, {"nom_abonne", numero("Membre", i)},
                                   {"date_presence", "2026-12-18"}, {"heure", "08:15"}});
     }},
    {"travailleurs", "GestionPersonnel", "SALLE DE SPORT", "Travailleurs",
     [](int i) {
         inserer("travailleurs", {{"iu", QStringLiteral("T%1").arg(i)}, {"nom", numero("Agent", i)}, {"telephone", QStringLiteral("0812%1").arg(i, 6, 10, QLatin1Char('0'))},
                                  {"fonction", "Caissier"}, {"salaire", 300}, {"devise", "USD"}});
     }},
    {"services_transport", "ServicesTransportScreen", "TRANSPORT", "Services supplémentaires",
     [](int i) {
         inserer("services_transport", {{"iu", QStringLiteral("SV%1").arg(i)}, {"libelle", numero("Service", i)}, {"montant", 2000.0}, {"devise", "FC"}, {"etat", "ok"}});
     }},
    {"abonnes_parking", "ParkingAbonnesScreen", "PARKING", "Abonnés",
     [](int i) {
         inserer("parking_abonnes", {{"iu", QStringLiteral("PA%1").arg(i)}, {"nom", numero("Abonné", i)}, {"plaque", QStringLiteral("KIN%1").arg(i, 4, 10, QLatin1Char('0'))},
                                     {"type_vehicule", "Voiture"}, {"statut", "actif"}, {"date_fin", "2027-06-30"}});
     }},
    {"tarifs_parking", "ParkingTarifsScreen", "PARKING", "Grille tarifaire",
     [](int i) {
         inserer("parking_tarifs", {{"iu", QStringLiteral("PT%1").arg(i)}, {"libelle", numero("Tarif", i)}, {"mode", "horaire"}, {"prix", 500}, {"devise", "FC"}});
     }},
    {"chambres", "HotelChambresScreen", "HOTEL", "Chambres & biens",
     [](int i) {
         inserer("hotel_chambres", {{"iu", QStringLiteral("CH%1").arg(i)}, {"numero", QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))}, {"type", "Simple"}, {"statut", "libre"}});
     }},
    {"sejours", "HotelSejoursScreen", "HOTEL", "Séjours",
     [](int i) {
         inserer("hotel_sejours", {{"iu", QStringLiteral("SJ%1").arg(i)}, {"chambre_numero", QString::number(i)}, {"client_nom", numero("Client", i)},
                                   {"client_tel", "0812000000"}, {"date_entree", "2026-12-10"}, {"date_sortie_prevue", "2026-12-20"}, {"mode_tarif", "nuitee"},
                                   {"prix_unitaire", 50}, {"devise", "USD"}, {"nb_unites", 10}, {"statut", "en_cours"}});
     },
     {},
     [](QWidget* e) {
         auto* s = qobject_cast<HotelSejoursScreen*>(e);
         return s && !s->chargement() && s->affichees() == 2000;
     }},
    {"comptage_inventaire", "InventaireComptageScreen", "VENTE EN GROS ET DETAIL", "Comptage physique",
     [](int i) {
         inserer("produits", {{"produit", numero("Produit", i)}, {"barcode", QStringLiteral("60%1").arg(i, 8, 10, QLatin1Char('0'))}, {"qte", 12}, {"pa", 1500},
                              {"nature", "Produit"}});
     },
     [] { return static_cast<QWidget*>(new InventaireComptageScreen(QStringLiteral("INV1"), QStringLiteral("S1"))); },
     [](QWidget* e) {
         auto* c = qobject_cast<InventaireComptageScreen*>(e);
         return c && c->nombreProduits() > 0;
     }},
    {"locataires", "HotelLocatairesScreen", "HOTEL", "Locataires",
     [](int i) {
         inserer("hotel_locataires", {{"iu", QStringLiteral("LO%1").arg(i)}, {"nom", numero("Locataire", i)}, {"tel", "0812000000"}, {"bien", "Studio"},
                                      {"loyer_mensuel", 200}, {"devise", "USD"}, {"date_debut_bail", "2026-01-01"}, {"jour_echeance", 5}, {"statut", "actif"}});
     }},
    {"membres_epargne", "MembresEpargneScreen", "EPARGNE ET CREDIT", "Membres",
     [](int i) {
         inserer("membres_epargne", {{"iu", QStringLiteral("ME%1").arg(i)}, {"nom", numero("Membre", i)}, {"prenom", "Prénom"}, {"telephone", "0812000000"},
                                     {"type_membre", "Personne physique"}});
     }},
    {"contribuables", "ContribuablesTaxesScreen", "COLLECTE DES TAXES / PAIEMENTS", "Contribuables",
     [](int i) {
         inserer("contribuables", {{"iu", QStringLiteral("CT%1").arg(i)}, {"nom_contribuable", numero("Contribuable", i)}, {"code_contribuable", QString::number(i)}});
     }},
};

class OrcaRegistreLong : public OrcaRegistre {};

TEST_P(OrcaRegistreLong, SonTitreEstDitDesQuIlSOuvre)
{
    const RegistreLong& r = registresLongs[GetParam()];
    constexpr int lignes = 2000;
    ouvrirSecteur(QString::fromUtf8(r.secteur));
    DatabaseService::instance().transaction([&](Transaction&) {
        for (int i = 1; i <= lignes; ++i) r.ligne(i);
    });
    ASSERT_NO_FATAL_FAILURE(fenetreActive(1366));

    const QString ecranNom = QString::fromLatin1(r.ecran), titre = QString::fromUtf8(r.titre);
    const int depuis = int(orca::paroles().size());
    pont::surEcran(ecranNom);
    QElapsedTimer chrono;
    chrono.start();
    f->nav->push(r.faire ? r.faire() : creerEcran(ecranNom));
    const bool dit = orca::attendreParole(titre, depuis);
    const qint64 ms = chrono.elapsed();
    ASSERT_TRUE(dit) << "Orca n'a pas dit « " << titre.toStdString() << " » ; il a dit : " << orca::ditDepuis(depuis).toStdString();
    QWidget* ecran = f->courant();
    ASSERT_NE(ecran, nullptr);
    // Loaded: a list of rows holds the 2,000 rows.
    ListeAdaptative* liste = nullptr;
    const bool charge = attendreQue([&] {
        if (r.charge) return r.charge(ecran);
        for (ListeAdaptative* l : ecran->findChildren<ListeAdaptative*>())
            if (l->lignes() == lignes) liste = l;
        if (liste) return true;
        for (QAbstractItemView* v : ecran->findChildren<QAbstractItemView*>())
            if (v->model() && v->model()->rowCount() >= 20 && v->isVisibleTo(ecran)) return true;
        return false;
    }, orca::plafondMs);
    EXPECT_TRUE(charge) << "le registre n'a pas chargé ses lignes";
    if (liste) EXPECT_NE(attendreLigneDessinee(liste, orca::plafondMs), nullptr) << "le registre n'a dessiné aucune ligne";
    orca::attendreSilence();
    int montres = 0;
    for (QWidget* w : ecran->findChildren<QWidget*>())
        if (w->isVisibleTo(f->fenetre.get())) ++montres;
    std::printf("⏱️ Registre %s de %d lignes : Orca dit « %s » %lld ms après l'ouverture ; %d widgets montrés, %d rangées construites\n", r.nom, lignes, r.titre,
                static_cast<long long>(ms), montres, liste ? liste->lignesConstruites(liste->enTable()) : -1);
    std::fflush(stdout);
    RecordProperty("orca_titre_ms", static_cast<int>(ms));
    if (liste) EXPECT_LT(liste->lignesConstruites(liste->enTable()), 40);
}

INSTANTIATE_TEST_SUITE_P(Registres, OrcaRegistreLong, testing::Range(0, int(std::size(registresLongs))),
                         [](const testing::TestParamInfo<int>& i) { return std::string(registresLongs[i.param].nom); });
}
}
