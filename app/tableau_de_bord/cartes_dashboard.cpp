/*
 * Decides which figure cards a user sees, in what order, and which screen each one opens. The
 * choice is made from the stored values (cashier mode, role, rights, sector), while the texts of
 * the figures are copied from the loaded statistics. Cashier mode has its own short lists and
 * returns early; the other users get one sequence in which the sector changes words, icons and
 * targets. School words come from Terms, which the dashboard gives the sector before it asks for
 * the cards.
 */
#include "tableau_de_bord/cartes_dashboard.h"
#include "ecole/terms.h"
#include "services/sector_terms.h"

namespace zolt {

namespace {
namespace teinte {
// CarteChiffre writes in white over these colours and lightens them in the upper left corner, so a
// colour added here must be dark enough for white text.
const QColor bleu{0x19, 0x76, 0xd2};
const QColor indigo{0x39, 0x49, 0xab};
const QColor vert{0x2e, 0x7d, 0x32};
const QColor sarcelle{0x00, 0x89, 0x7b};
const QColor orange{0xef, 0x6c, 0x00};
const QColor violet{0x6a, 0x1b, 0x9a};
const QColor rouge{0xc6, 0x28, 0x28};
const QColor brun{0x6d, 0x4c, 0x41};
const QColor ardoise{0x45, 0x5a, 0x64};
const QColor rose{0xad, 0x14, 0x57};
}

// Matches the sector's stored name exactly, capitals included. Both the target of the sales card
// and the split between rentals and sales depend on it, so a new rental sector is added in this
// one list.
bool secteurLocation(const QString& s)
{
    static const QStringList l{QStringLiteral("SALLE DE JEUX"), QStringLiteral("HOTEL"), QStringLiteral("APPARTEMENTS"),
                               QStringLiteral("LOCATION DES BIENS"), QStringLiteral("CYBERCAFE ET BUREAUTIQUE")};
    return l.contains(s);
}
}

QString ecranVentesPour(const QString& secteur)
{
    if (secteur == QLatin1String("RESTAURANT")) return QStringLiteral("RestaurantManagementScreen");
    if (secteur == QLatin1String("SALON DE COIFFURE MIXTE")) return QStringLiteral("VenteServiceSalonScreen");
    if (secteurLocation(secteur)) return QStringLiteral("BiensLocationScreen");
    // An empty or unlisted sector ends up here, so the sales card has a target whatever the
    // sector.
    return QStringLiteral("VentesScreen");
}

int colonnesGrille(int largeur, bool caissier)
{
    // The bounds belong to the wider layout: 900 gives 4 columns, 899 and 600 give 3, 599 gives 2,
    // or 1 for a cashier. GrilleCartes uses this both to compute its height and to place its
    // cards, which keeps the two in agreement.
    if (largeur >= 900) return 4;
    if (largeur >= 600) return 3;
    return caissier ? 1 : 2;
}

QList<DefCarte> cartesDashboard(const ValeursDashboard& v, const DashboardStats& s)
{
    using namespace teinte;
    QList<DefCarte> c;
    // Cashier mode is tested before the role's other rights and does not fall through to them. A
    // role other than User or Facturier gets an empty list here, and the grid then takes no
    // height.
    if (v.caissier == QLatin1String("oui")) {
        if (v.role == QLatin1String("User")) {
            c.append({QStringLiteral("Entrées"), s.totaux_tresorerie, {}, QStringLiteral("account_balance_wallet"), vert,
                      QStringLiteral("ApprovisionCaissePage")});
            c.append({QStringLiteral("Sorties"), s.total_depenses, {}, QStringLiteral("money_off"), rouge, QStringLiteral("DepensesScreen")});
            c.append({QStringLiteral("Solde"), s.solde_tresorerie, {}, QStringLiteral("account_balance"), indigo, QStringLiteral("RapportCaisseScreen")});
            c.append({QStringLiteral("Clients"), s.total_clients, {}, QStringLiteral("people"), sarcelle, QStringLiteral("GestionClients")});
        } else if (v.role == QLatin1String("Facturier")) {
            c.append({QStringLiteral("Factures"), s.total_proformas, {}, QStringLiteral("receipt_long"), orange, QStringLiteral("ProformaScreen")});
            c.append({QStringLiteral("Clients"), s.total_clients, {}, QStringLiteral("people"), sarcelle, QStringLiteral("GestionClients")});
        }
        return c;
    }
    const bool admin = v.role == QLatin1String("Admin");
    const bool ecole = isEcoleSector(v.secteur);
    const bool sante = secteurSanteDashboard(v.secteur);
    const bool salon = v.secteur == QLatin1String("SALON DE COIFFURE MIXTE");
    const bool location = secteurLocation(v.secteur);
    // This right is refused by an explicit "non", so a missing value lets the user sell. The other
    // rights below work the other way round: they need an explicit "oui".
    const bool vend = admin || v.faire_vente != QLatin1String("non");

    // The school test comes first in these choices, then health and salon. Label and target are
    // chosen separately: a health sector reads "Services" yet opens ProduitsScreen, while a salon
    // opens ServicesSalonScreen.
    if (admin || v.ajouter_produit == QLatin1String("oui"))
        c.append({ecole ? Terms::etudiants() : (sante || salon) ? QStringLiteral("Services") : QStringLiteral("Produits"), s.total_produits, {},
                  ecole ? QStringLiteral("school") : QStringLiteral("inventory_2"), bleu,
                  ecole ? QStringLiteral("ApprenantsScreen") : salon ? QStringLiteral("ServicesSalonScreen") : QStringLiteral("ProduitsScreen")});
    if (admin)
        c.append({ecole ? Terms::classes() : sante ? QStringLiteral("Chambres") : QStringLiteral("Catégories"), s.total_categories, {},
                  sante ? QStringLiteral("hotel") : QStringLiteral("category"), violet,
                  ecole ? QStringLiteral("ClassesScreen") : sante ? QStringLiteral("ChambreHopitalScreen") : QStringLiteral("CategoriesScreen")});
    // In a rental sector this card counts the goods and opens their screen; the sales figure then
    // gets a card of its own further down.
    if (vend)
        c.append({location ? QStringLiteral("Location") : (ecole || sante) ? QStringLiteral("Réception") : QStringLiteral("Ventes"),
                  location ? s.total_biens : s.total_ventes, {}, QStringLiteral("point_of_sale"), vert, ecranVentesPour(v.secteur)});
    // The one card of this sequence that needs no right and no particular sector, so the list is
    // not empty outside cashier mode.
    c.append({ecole ? QStringLiteral("Sections") : sante ? QStringLiteral("Patients") : QStringLiteral("Clients"), s.total_clients, {},
              QStringLiteral("people"), sarcelle,
              ecole ? QStringLiteral("SectionsScreen") : sante ? QStringLiteral("PatientsScreen") : QStringLiteral("GestionClients")});
    // Salon and school are excluded after the rights, so even an administrator has no stock card
    // there.
    if ((admin || v.role == QLatin1String("Appro") || v.ajouter_stock == QLatin1String("oui")) && !salon && !ecole)
        c.append({QStringLiteral("Stock"), s.total_entrees, {}, QStringLiteral("warehouse"), brun, QStringLiteral("EntreesScreen")});
    // The final false sets remplace: the screen is pushed above the dashboard instead of replacing
    // it.
    if (v.reservation_facture == QLatin1String("oui"))
        c.append({QStringLiteral("Réservations"), s.total_tables, {}, QStringLiteral("event_seat"), rose, QStringLiteral("ReservationsScreen"), false});
    // The figures hold nothing about tanks.
    if (v.secteur == QLatin1String("STATION SERVICE"))
        c.append({QStringLiteral("Jauger"), QStringLiteral("-"), {}, QStringLiteral("local_gas_station"), ardoise, QStringLiteral("JaugeageScreen"), false});
    if (ecole) c.append({QStringLiteral("Frais"), s.total_frais_autres, {}, QStringLiteral("payments"), orange, QStringLiteral("FraisScreen")});
    if (sante) c.append({QStringLiteral("Médecins"), s.total_medecins, {}, QStringLiteral("medical_services"), rouge, QStringLiteral("MedecinsScreen")});
    if (admin && !salon && !ecole)
        c.append({QStringLiteral("Bénéfices"), s.total_benefices, {}, QStringLiteral("trending_up"), indigo, QStringLiteral("ProfitChart")});
    if (ecole) {
        c.append({QStringLiteral("Options"), s.total_options, {}, QStringLiteral("list"), ardoise, QStringLiteral("OptionsScreen")});
        c.append({Terms::isUniversite() ? QStringLiteral("Années acad.") : QStringLiteral("Années"), s.total_annees, {},
                  QStringLiteral("calendar_today"), brun, QStringLiteral("AnneesScreen")});
        // The label says presence while the figure is a rate of absence, so the subtitle states
        // what is measured.
        c.append({QStringLiteral("Présence"), s.taux_absence_mois, QStringLiteral("taux d'absence"), QStringLiteral("fact_check"), rose,
                  QStringLiteral("PresenceEcoleScreen")});
    }
    if (vend && location)
        c.append({QStringLiteral("Ventes"), s.total_ventes, {}, QStringLiteral("shopping_cart"), vert, QStringLiteral("VentesScreen")});
    // One of these three is enough to show the cash cards.
    if (admin || v.voir_vente_jour == QLatin1String("oui") || v.acces_caisse == QLatin1String("oui")) {
        c.append({QStringLiteral("Total Entrées"), s.totaux_tresorerie, {}, QStringLiteral("account_balance_wallet"), vert,
                  QStringLiteral("ApprovisionCaissePage"), false});
        // A transfer bureau shows the same total under another name and opens another screen.
        const bool retraits = v.secteur == QLatin1String("BUREAU DE TRANSFERT ET CHANGE");
        c.append({retraits ? QStringLiteral("Retraits") : QStringLiteral("Dépenses"), s.total_depenses, {}, QStringLiteral("money_off"), rouge,
                  retraits ? QStringLiteral("RetraitScreen") : QStringLiteral("DepensesScreen")});
        // Pushed here, whereas the cashier's "Solde" card above replaces the dashboard. For an
        // administrator in a rental sector that is neither school nor health, without
        // reservations, the list ends with this tenth card; in 4 columns that makes 3 rows.
        c.append({QStringLiteral("Solde"), s.solde_tresorerie, {}, QStringLiteral("account_balance"), indigo, QStringLiteral("RapportCaisseScreen"), false});
    }
    return c;
}
}
