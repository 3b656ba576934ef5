// Every built screen as its user sees it, at 1366×800 and at a narrow width, with its fields
// filled in: no control lies outside the part of the screen that its parent shows, no field is
// squeezed below its own height, no text is cut, and the floating import badge never covers a
// control of the screen. With ZOLT_CAPTURES=<folder> each screen is also written there as a PNG.
#include "serveur_local_de_test.h"
#include "defauts_disposition.h"
#include "marchand_de_test.h"
#include "outils_impression.h"
#include "clients/credit_factures_screen.h"
#include "clients/fidelite_client_screen.h"
#include "clients/formule.h"
#include "clients/gestion_clients.h"
#include "clients/journaliers.h"
#include "comptes/login_page.h"
#include "comptes/login_page_windows.h"
#include "comptes/mot_de_passe_oublie.h"
#include "comptes/register_windows.h"
#include "comptes/registration_form.h"
#include "demarrage/onboarding_screen.h"
#include "demarrage/splash_screen.h"
#include "impression/cachet_recu_screen.h"
#include "impression/printer_services_screen.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "synchronisation/badge_import.h"
#include "synchronisation/sync_stats_screen.h"
#include "tableau_de_bord/dashboard.h"
#include "utilisateurs/gestion_utilisateurs.h"
#include "utilisateurs/horaires_service_screen.h"
#include "utilisateurs/succursales_screen.h"
#include "utilisateurs/succursales_status_screen.h"
#include "produits/emplacement_page.h"
#include "produits/fournisseurs.h"
#include "produits/unite_mesure.h"
#include "stock/bon_commandes.h"
#include "stock/stock_ecarts_screen.h"
#include "synchronisation/server_api.h"
#include "ventes/caisse_screen.h"
#include "ventes/ecrans_ventes.h"
#include "ventes/ventes_client_screen.h"
#include "ventes/ventes_serveur_screen.h"
#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QTcpServer>

namespace zolt::test {
namespace {

using namespace disposition;

// A control the user acts on: it takes the focus and is no container of other such controls
// (a screen or a sheet that takes the focus is not one).
bool controleFocalisable(const QWidget* w)
{
    if (w->focusPolicy() == Qt::NoFocus || qobject_cast<const QScrollArea*>(w)) return false;
    for (const QWidget* enfant : w->findChildren<QWidget*>())
        if (enfant->focusPolicy() != Qt::NoFocus && enfant->isVisible()) return false;
    return true;
}

// The part of a widget that its ancestors let show, in the coordinates of `racine`.
QRect partVisible(const QWidget* w, const QWidget* racine)
{
    QRect r(w->mapTo(racine, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != racine; p = p->parentWidget())
        r &= QRect(p->mapTo(racine, QPoint(0, 0)), p->size());
    return r & racine->rect();
}

// The controls of the window that a floating widget lies over.
QStringList controlesRecouverts(QWidget* fenetre, const QWidget* flottant)
{
    QStringList r;
    const QRect zone(flottant->mapTo(fenetre, QPoint(0, 0)), flottant->size());
    for (QWidget* w : fenetre->findChildren<QWidget*>()) {
        if (w == flottant || flottant->isAncestorOf(w) || !w->isVisible() || w->isWindow() || interneQt(w, fenetre)) continue;
        if (!controleFocalisable(w)) continue;
        if (partVisible(w, fenetre).intersects(zone)) r << nom(w);
    }
    return r;
}

// Fills every empty field as a user would, with texts longer than the usual.
void remplir(QWidget* racine)
{
    for (auto* e : racine->findChildren<QLineEdit*>()) {
        if (!e->isVisible() || !e->isEnabled() || e->isReadOnly() || !e->text().isEmpty() || interneQt(e, racine)) continue;
        const QString n = e->objectName().toLower() + e->accessibleName().toLower();
        // A search that finds nothing would empty the screen instead of filling it.
        if (n.contains(QLatin1String("recherch"))) continue;
        if (n.contains(QLatin1String("telephone")) || n.contains(QStringLiteral("téléphone")) || n.contains(QLatin1String("numero")))
            e->setText(QStringLiteral("0812345678"));
        else if (n.contains(QLatin1String("mail")))
            e->setText(QStringLiteral("marie-claire.kabongo@etablissements-kasa.cd"));
        else if (e->echoMode() != QLineEdit::Normal)
            e->setText(QStringLiteral("Tr3s-Secret!"));
        else if (!e->inputMask().isEmpty() || e->validator())
            e->setText(QStringLiteral("1250"));
        else
            e->setText(QStringLiteral("Établissements Kasa Mbuyi et Fils"));
    }
    QCoreApplication::processEvents();
}

struct Ecran {
    const char* nom;
    std::function<QWidget*()> fabrique;
    QSize etroit;   // the narrow window its users may have
    std::function<bool(QWidget*)> pret = {};   // what the screen waits for before it is filled
};

void PrintTo(const Ecran& e, std::ostream* os) { *os << e.nom; }

class Dispositions : public AvecMarchand {
protected:
    bool badgeAttendu = true;

    // Lays the screen out in a window of that size, fills it, checks it, and keeps its picture.
    void verifier(const Ecran& e, QSize taille)
    {
        SCOPED_TRACE(QStringLiteral("%1 en %2×%3").arg(e.nom).arg(taille.width()).arg(taille.height()).toStdString());
        Fenetre f(taille.width(), taille.height());
        new BadgeImport(f.fenetre.get());
        AutoSyncService::instance().evaluerImportInitial();
        QWidget* ecran = e.fabrique();
        f.nav->push(ecran);
        if (e.pret) EXPECT_TRUE(attendreQue([&] { return e.pret(ecran); }));
        // Filled as soon as shown, then again for what appeared once the screen had loaded.
        for (int i = 0; i < 2; ++i) {
            patienter(900);
            remplir(f.fenetre.get());
        }
        patienter(300);
        const QString dossierCaptures = qEnvironmentVariable("ZOLT_CAPTURES");
        if (!dossierCaptures.isEmpty()) {
            QDir().mkpath(dossierCaptures);
            f.fenetre->grab().save(QStringLiteral("%1/%2_%3x%4.png").arg(dossierCaptures, e.nom).arg(taille.width()).arg(taille.height()));
        }
        for (const QString& d : defautsDeDisposition(f.fenetre.get())) ADD_FAILURE() << d.toStdString();
        auto* badge = f.fenetre->findChild<QWidget*>(QStringLiteral("badgeImportInitial"));
        // A branch that holds rows is offered no import: there is no badge to check then.
        if (!badgeAttendu && !badge) return;
        ASSERT_NE(badge, nullptr);
        for (const QString& c : controlesRecouverts(f.fenetre.get(), badge)) ADD_FAILURE() << "le badge d'import recouvre " << c.toStdString();
        AutoSyncService::instance().masquerBadgeImport();
    }
};

// Each screen is its own case, so the slices of the suite lay them out side by side.
std::string nomDuCas(const testing::TestParamInfo<Ecran>& info) { return info.param.nom; }

class EcransEntiers : public Dispositions, public testing::WithParamInterface<Ecran> {
protected:
    void SetUp() override
    {
        Dispositions::SetUp();
        // The users screen shows the administrator's own card, alone on its row.
        bdd().insert("login", {{"nom", "Kasa Mbuyi"}, {"email", "kasa@boutique.cd"}, {"role", "Admin"}, {"idm", idm}, {"idsuc", idsuc},
                               {"civilite", "Mr."}, {"tel_agent", "243812345678"}});
    }
};

TEST_P(EcransEntiers, LisiblesEtSansActionCachee)
{
    verifier(GetParam(), {1366, 800});
    verifier(GetParam(), GetParam().etroit);
}

INSTANTIATE_TEST_SUITE_P(Dispositions, EcransEntiers,
                         testing::Values(Ecran{"connexion", [] { return new LoginPageWindows; }, {600, 900}},
                                         Ecran{"connexion_portrait", [] { return new LoginPage; }, {600, 900}},
                                         Ecran{"inscription", [] { return new RegisterWindows; }, {900, 700}},
                                         Ecran{"inscription_portrait", [] { return new RegistrationForm; }, {600, 900}},
                                         Ecran{"mot_de_passe_oublie", [] { return new MotDePasseOublieScreen; }, {700, 800}},
                                         Ecran{"introduction", [] { return new OnboardingScreen; }, {600, 900}},
                                         Ecran{"accueil", [] { return new SplashScreen; }, {600, 900}},
                                         Ecran{"tableau_de_bord", [] { return new Dashboard; }, {800, 800}},
                                         Ecran{"utilisateurs", [] { return new GestionUtilisateursScreen; }, {800, 800}},
                                         Ecran{"horaires", [] { return new HorairesServiceScreen; }, {800, 800}},
                                         Ecran{"succursales", [] { return new SuccursalPage; }, {800, 800}},
                                         Ecran{"imprimantes", [] { return new PrinterServicesScreen; }, {800, 800}},
                                         Ecran{"cachet", [] { return new CachetRecuScreen; }, {800, 800}},
                                         Ecran{"donnees_en_ligne", [] { return new SyncStatsScreen(0); }, {800, 800}},
                                         Ecran{"ventes", [] { return new VentesScreen; }, {600, 900}},
                                         Ecran{"fournisseurs", [] { return new GestionFournisseurs; }, {420, 800}},
                                         Ecran{"emplacements", [] { return new EmplacementPage; }, {420, 800}},
                                         Ecran{"unites", [] { return new GestionUniteMesureScreen; }, {420, 800}},
                                         Ecran{"ecarts_stock", [] { return new StockEcartsScreen; }, {420, 800}},
                                         Ecran{"bons_commande", [] { return new BonEntreesScreen; }, {420, 800}}),
                         nomDuCas);

class Modales : public Dispositions, public testing::WithParamInterface<Ecran> {};

TEST_P(Modales, LisiblesEtSansActionCachee)
{
    verifier(GetParam(), {1366, 800});
    verifier(GetParam(), {800, 800});
}

INSTANTIATE_TEST_SUITE_P(Dispositions, Modales,
                         testing::Values(Ecran{"statut_succursales",
                                               [] {
                                                   auto* d = new Dashboard;
                                                   QTimer::singleShot(50, d, [d] { SuccursalesStatusModal::ouvrir(d); });
                                                   return d;
                                               },
                                               {}},
                                         Ecran{"formulaire_utilisateur",
                                               [] {
                                                   auto* e = new GestionUtilisateursScreen;
                                                   QTimer::singleShot(300, e, [e] {
                                                       if (auto* b = e->findChild<QAbstractButton*>(QStringLiteral("ajouterUtilisateur"))) b->click();
                                                   });
                                                   return e;
                                               },
                                               {}}),
                         nomDuCas);

// The till and the tills of the local network, over long product names and large amounts.
class Caisses : public Dispositions, public testing::WithParamInterface<Ecran> {
protected:
    void SetUp() override
    {
        Dispositions::SetUp();
        prefs().setString("id", "U7");
        prefs().setString("nom", "Kasa Mbuyi");
        badgeAttendu = false;
        for (int i = 1; i <= 12; ++i) {
            const QString nom = QStringLiteral("Huile végétale raffinée bidon de cinq litres %1").arg(i);
            const QString code = QStringLiteral("6001%1").arg(i, 6, 10, QLatin1Char('0'));
            bdd().insert("produits", {{"produit", nom}, {"barcode", code}, {"qte", 1200.5}, {"pa", 9500}, {"pv", 12500.75}, {"tva", 16},
                                      {"nature", "Produit"}, {"devise", "FC"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}});
            // The cart of the cash register: long names, large amounts.
            if (i <= 6)
                bdd().insert("ventes", {{"produit", nom}, {"barcode", code}, {"id_produit", i}, {"qte", 125}, {"qte_vente", 125}, {"pv", 12500.75},
                                        {"tot_pv", 1562593.75}, {"tva", 250015}, {"remise", 0}, {"devise", "FC"}, {"status", "3"}, {"facture", "U7"},
                                        {"idm", idm}, {"id_suc", idsuc}, {"iu", QStringLiteral("L%1").arg(i)}, {"nature", "Produit"}});
        }
        // The client till reads its products from the server device, here on loopback.
        const quint16 port = lancerServeurLocal();
        prefs().setString("server_url", QStringLiteral("http://127.0.0.1:%1").arg(port));
    }
    void TearDown() override
    {
        ServeurLocal::instance().stopServer();
        qunsetenv("ZOLT_PORT_SERVEUR_LOCAL");
        Dispositions::TearDown();
    }
};

TEST_P(Caisses, LisiblesEtSansActionCachee)
{
    verifier(GetParam(), {1366, 800});
    verifier(GetParam(), GetParam().etroit);
}

INSTANTIATE_TEST_SUITE_P(Dispositions, Caisses,
                         testing::Values(Ecran{"caisse", [] { return new CaisseScreen; }, {800, 800}},
                                         Ecran{"caisse_cote_a_cote", [] { return new CaisseScreen; }, {CaisseScreen::largeurEmpilee, 800}},
                                         Ecran{"caisse_empilee", [] { return new CaisseScreen; }, {600, 900}},
                                         Ecran{"caisse_serveur", [] { return new VentesServeurScreen; }, {800, 800}},
                                         Ecran{"caisse_client", [] { return new VentesClientScreen; }, {600, 900},
                                               [](QWidget* w) { return static_cast<VentesClientScreen*>(w)->listeRecue(); }}),
                         nomDuCas);

// The customers' screens over a customer who owes a credit invoice and holds loyalty points.
class EcransDesClients : public Dispositions, public testing::WithParamInterface<Ecran> {
protected:
    void SetUp() override
    {
        Dispositions::SetUp();
        // The screens read the day of the sale and of the points on the clock: held still, the
        // day never turns while a slow machine lays them out.
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(15, 0)));
        badgeAttendu = false;
        bdd().insert("clients", {{"client", "Awa Bola"}, {"tel", "243812345678"}, {"adresse", "Avenue du Commerce 12, Gombe"}, {"montant", 250000},
                                 {"montant_paye", 50000}, {"montant_restant", 200000}, {"devise", "FC"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"},
                                 {"iu", "C20261217120000ABCD"}});
        bdd().insert("ventes", {{"produit", "Sac de riz 25 kg"}, {"qte", 4}, {"pv", 62500}, {"tot_pv", 250000}, {"tva", 0}, {"remise", 0},
                                {"devise", "FC"}, {"status", "5"}, {"facture", "F-0001"}, {"client", "Awa Bola"}, {"idm", idm}, {"id_suc", idsuc},
                                {"date_operation", Horloge::maintenant().date().toString("yyyy-MM-dd") + " 10:00:00"}, {"iu", "V1"}, {"nature", "Produit"}});
        bdd().insert("gestion_fidelite", {{"client", "Awa Bola"}, {"facture", "F-0001"}, {"status", "0"}, {"iu", "P1"}, {"type", "Entree"},
                                          {"point", 25}, {"idm", idm}, {"id_suc", idsuc},
                                          {"date_operation", Horloge::maintenant().date().toString("yyyy-MM-dd") + " 10:00:00"}});
    }
    void TearDown() override
    {
        Horloge::liberer();
        Dispositions::TearDown();
    }
};

TEST_P(EcransDesClients, LisiblesEtSansActionCachee)
{
    verifier(GetParam(), {1366, 800});
    verifier(GetParam(), GetParam().etroit);
}

INSTANTIATE_TEST_SUITE_P(
    Dispositions, EcransDesClients,
    testing::Values(Ecran{"clients", [] { return new GestionClients; }, {420, 800}},
                    Ecran{"factures_credit", [] { return new CreditFacturesScreen(QStringLiteral("Awa Bola"), QStringLiteral("243812345678")); }, {420, 800}},
                    Ecran{"journal_tranches", [] { return new JournaliersPage; }, {420, 800}},
                    Ecran{"formules", [] { return new FormuleScreen; }, {420, 800}},
                    Ecran{"fidelite", [] { return new FideliteClientScreen; }, {420, 800}}),
    nomDuCas);
}
}
