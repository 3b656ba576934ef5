/*
 * Holds the tables that take part in synchronisation and answers questions about them: which go
 * up, in what order, for which sector and by which flag column. The upload list in specs() is the
 * single source: the flag lookup, the list of flagged tables and the downloadable reference tables
 * are all derived from it, so a table added there reaches them without further edits. The three
 * journal streams are written out by hand. Full lists are built on first use and then kept
 * unchanged for the life of the program, while the per-sector functions return fresh filtered
 * copies.
 */
#include "services/sync_registry.h"
#include "services/sector_terms.h"
#include <QHash>
#include <QSet>

namespace zolt {
namespace {
// Every test but the school one compares the stored text exactly.
bool estResto(const QString& s) { return s == QLatin1String("RESTAURANT") || s == QLatin1String("SALON DE COIFFURE MIXTE"); }
// Delegates to isEcoleSector, so which texts count as a school is decided there and not in this
// file.
bool estEcole(const QString& s) { return isEcoleSector(s); }
// The names are matched in capitals and without accents: "HOPITAL" passes, while "Hopital" or
// "HÔPITAL" does not and leaves the health tables out of that sector's lists.
bool estSante(const QString& s)
{
    return s == QLatin1String("CENTRE DE SANTE") || s == QLatin1String("CABINET MEDICAL") || s == QLatin1String("CLINIQUE") ||
           s == QLatin1String("HOPITAL");
}
bool estSalle(const QString& s) { return s == QLatin1String("SALLE DE SPORT"); }
bool estParking(const QString& s) { return s == QLatin1String("PARKING"); }
bool estTaxes(const QString& s) { return s == QLatin1String("COLLECTE DES TAXES / PAIEMENTS"); }
bool estChange(const QString& s) { return s == QLatin1String("CHANGE ET MOBILE MONEY"); }
bool estEpargneCarte(const QString& s) { return s == QLatin1String("EPARGNE A LA CARTE"); }
// Two sectors share one set of tables, so the rental entries near the end of the list (loc_items,
// loc_contrats) also apply to plain transport, and the buses to the company rental sector.
bool estTransport(const QString& s)
{
    return s == QLatin1String("TRANSPORT ET LOGISTIQUE") || s == QLatin1String("LOCATION BUS AUX ENTREPRISES");
}
}

// The static list is initialised once, even if several threads ask first at the same time, and the
// reference stays valid until the program ends. The position of an entry is part of its meaning,
// since every derived list except the flag hash keeps this order.
const QList<SyncSpec>& SyncRegistry::specs()
{
    // Fields follow the order of SyncSpec: table, action, label, sector test, row filter, flag
    // column. The two nullptr fields are independent: the first opens the table to every sector,
    // the second leaves its rows unfiltered. Only ventes and entre_sorties carry a filter, which
    // holds back sales with status '3' and movements whose operation is 'Report initial'. The flag
    // column is not the same everywhere: facturepatient, soins, parking_tickets, sieges_engins,
    // loc_items and loc_contrats use etat_sync, so code that handles a table must ask for its
    // column and not assume etat.
    static const QList<SyncSpec> liste = {
        {"categories", "sync_categories", QStringLiteral("Catégories"), nullptr, nullptr, "etat"},
        {"produits", "sync_produits", QStringLiteral("Produits"), nullptr, nullptr, "etat"},
        {"charges_produit", "sync_charges_produit", QStringLiteral("Charges de revient"), nullptr, nullptr, "etat"},
        {"ventes", "sync_ventes", QStringLiteral("Ventes"), nullptr, "status <> '3'", "etat"},
        {"entre_sorties", "sync_entrees", QStringLiteral("Mouvements de stock"), nullptr, "operation <> 'Report initial'", "etat"},
        {"depenses", "sync_depenses", QStringLiteral("Dépenses"), nullptr, nullptr, "etat"},
        {"categories_depenses", "sync_categories_depenses", QStringLiteral("Catégories de dépenses"), nullptr, nullptr, "etat"},
        {"hotel_config", "sync_hotel_config", QStringLiteral("Hôtel — configuration"), nullptr, nullptr, "etat"},
        {"hotel_chambres", "sync_hotel_chambres", QStringLiteral("Hôtel — chambres"), nullptr, nullptr, "etat"},
        {"hotel_tarifs", "sync_hotel_tarifs", QStringLiteral("Hôtel — tarifs"), nullptr, nullptr, "etat"},
        {"hotel_reservations", "sync_hotel_reservations", QStringLiteral("Hôtel — réservations"), nullptr, nullptr, "etat"},
        {"hotel_sejours", "sync_hotel_sejours", QStringLiteral("Hôtel — séjours"), nullptr, nullptr, "etat"},
        {"hotel_consommations", "sync_hotel_consommations", QStringLiteral("Hôtel — consommations"), nullptr, nullptr, "etat"},
        {"hotel_factures", "sync_hotel_factures", QStringLiteral("Hôtel — factures"), nullptr, nullptr, "etat"},
        {"hotel_paiements", "sync_hotel_paiements", QStringLiteral("Hôtel — paiements"), nullptr, nullptr, "etat"},
        {"hotel_locataires", "sync_hotel_locataires", QStringLiteral("Hôtel — locataires"), nullptr, nullptr, "etat"},
        {"hotel_garanties", "sync_hotel_garanties", QStringLiteral("Hôtel — garanties"), nullptr, nullptr, "etat"},
        {"hotel_loyers", "sync_hotel_loyers", QStringLiteral("Hôtel — loyers"), nullptr, nullptr, "etat"},
        {"clients", "sync_clients", QStringLiteral("Clients"), nullptr, nullptr, "etat"},
        {"fournisseurs", "sync_fournisseurs", QStringLiteral("Fournisseurs"), nullptr, nullptr, "etat"},
        {"journaliers", "sync_journaliers", QStringLiteral("Journaliers"), nullptr, nullptr, "etat"},
        {"bons_commandes", "sync_bons_commandes", QStringLiteral("Bons de commande"), nullptr, nullptr, "etat"},
        {"proforma", "sync_proformas", QStringLiteral("Proformas"), nullptr, nullptr, "etat"},
        {"approvisionner_caisse", "sync_approvisionner_caisse", QStringLiteral("Entrées trésorerie"), nullptr, nullptr, "etat"},
        {"solde_caisse", "sync_solde_caisse", QStringLiteral("Soldes caisse"), nullptr, nullptr, "etat"},
        {"biens", "sync_biens", QStringLiteral("Biens (location)"), nullptr, nullptr, "etat"},
        {"inventaires", "sync_inventaires", QStringLiteral("Inventaires"), nullptr, nullptr, "etat"},
        {"inventaire_lignes", "sync_inventaire_lignes", QStringLiteral("Lignes d'inventaire"), nullptr, nullptr, "etat"},
        {"paiementloyer", "sync_loyer", QStringLiteral("Paiements loyer"), nullptr, nullptr, "etat"},
        {"tbl", "sync_tables", QStringLiteral("Tables restaurant"), &estResto, nullptr, "etat"},
        {"serveurs", "sync_serveurs", QStringLiteral("Serveurs"), &estResto, nullptr, "etat"},
        {"anneescolaire", "sync_annees_scolaires", QStringLiteral("Années scolaires"), &estEcole, nullptr, "etat"},
        {"sections", "sync_sections", QStringLiteral("Sections"), &estEcole, nullptr, "etat"},
        {"optionsEcole", "sync_options_ecole", QStringLiteral("Options"), &estEcole, nullptr, "etat"},
        {"classes", "sync_classes", QStringLiteral("Classes"), &estEcole, nullptr, "etat"},
        {"fraisAutres", "sync_frais_autres", QStringLiteral("Frais divers"), &estEcole, nullptr, "etat"},
        {"apprenants", "sync_apprenants", QStringLiteral("Apprenants"), &estEcole, nullptr, "etat"},
        {"inscriptions_ecole", "sync_inscriptions_ecole", QStringLiteral("Inscriptions par année"), &estEcole, nullptr, "etat"},
        {"horaires_classe", "sync_horaires_classe", QStringLiteral("Horaires par classe"), &estEcole, nullptr, "etat"},
        {"vacances_ecole", "sync_vacances_ecole", QStringLiteral("Vacances scolaires"), &estEcole, nullptr, "etat"},
        {"jours_feries", "sync_jours_feries", QStringLiteral("Jours fériés"), nullptr, nullptr, "etat"},
        {"medecins", "sync_medecins", QStringLiteral("Médecins"), &estSante, nullptr, "etat"},
        {"personnelsHopital", "sync_personnels_hopital", QStringLiteral("Personnel"), &estSante, nullptr, "etat"},
        {"chambresHopital", "sync_chambres_hopital", QStringLiteral("Chambres"), &estSante, nullptr, "etat"},
        {"admissionHopital", "sync_admissions_hopital", QStringLiteral("Admissions"), &estSante, nullptr, "etat"},
        {"patients", "sync_patients", QStringLiteral("Patients"), &estSante, nullptr, "etat"},
        {"consultations", "sync_consultations", QStringLiteral("Consultations"), &estSante, nullptr, "etat"},
        {"facturepatient", "sync_factures_patient", QStringLiteral("Factures patients"), &estSante, nullptr, "etat_sync"},
        {"soins", "sync_soins", QStringLiteral("Soins"), &estSante, nullptr, "etat_sync"},
        {"litigeHopital", "sync_litiges_hopital", QStringLiteral("Litiges"), &estSante, nullptr, "etat"},
        {"abonnes_salle", "sync_abonnes_salle", QStringLiteral("Abonnés salle"), &estSalle, nullptr, "etat"},
        {"abonnements_salle", "sync_abonnements_salle", QStringLiteral("Abonnements salle"), &estSalle, nullptr, "etat"},
        {"presences_gym", "sync_presences_gym", QStringLiteral("Présences salle"), &estSalle, nullptr, "etat"},
        {"tests_niveau_salle", "sync_tests_niveau_salle", QStringLiteral("Tests de niveau"), &estSalle, nullptr, "etat"},
        {"coachs_salle", "sync_coachs_salle", QStringLiteral("Coachs"), &estSalle, nullptr, "etat"},
        {"presences_coach", "sync_presences_coach", QStringLiteral("Présences coachs"), &estSalle, nullptr, "etat"},
        {"parking_tarifs", "sync_parking_tarifs", QStringLiteral("Tarifs parking"), &estParking, nullptr, "etat"},
        {"parking_places", "sync_parking_places", QStringLiteral("Places parking"), &estParking, nullptr, "etat"},
        {"parking_abonnes", "sync_parking_abonnes", QStringLiteral("Abonnés parking"), &estParking, nullptr, "etat"},
        {"parking_encaissements", "sync_parking_encaissements", QStringLiteral("Encaissements parking"), &estParking, nullptr, "etat"},
        {"services_taxes", "sync_services_taxes", QStringLiteral("Services taxes"), &estTaxes, nullptr, "etat"},
        {"libelles_taxes", "sync_libelles_taxes", QStringLiteral("Libellés taxes"), &estTaxes, nullptr, "etat"},
        {"contribuables", "sync_contribuables", QStringLiteral("Contribuables"), &estTaxes, nullptr, "etat"},
        {"operations_paiement_taxes", "sync_operations_paiement_taxes", QStringLiteral("Paiements taxes"), &estTaxes, nullptr, "etat"},
        {"operations_changes", "sync_operations_changes", QStringLiteral("Opérations de change"), &estChange, nullptr, "etat"},
        {"produits_change", "sync_produits_change", QStringLiteral("Taux de change"), &estChange, nullptr, "etat"},
        {"operations_mobile_money", "sync_operations_mobile_money", QStringLiteral("Opérations mobile money"), &estChange, nullptr, "etat"},
        {"resaux", "sync_resaux", QStringLiteral("Réseaux"), &estChange, nullptr, "etat"},
        {"devises", "sync_devises", QStringLiteral("Devises"), &estChange, nullptr, "etat"},
        {"caisse_change", "sync_caisse_change", QStringLiteral("Caisse change"), &estChange, nullptr, "etat"},
        {"membres_epargnes_cartes", "sync_membres_epargnes_cartes", QStringLiteral("Membres épargne"), &estEpargneCarte, nullptr, "etat"},
        {"cartes_membres", "sync_cartes_membres", QStringLiteral("Cartes membres"), &estEpargneCarte, nullptr, "etat"},
        {"operations_epargne_carte", "sync_operations_epargne_carte", QStringLiteral("Opérations épargne carte"), &estEpargneCarte, nullptr, "etat"},
        {"travailleurs", "sync_travailleurs", QStringLiteral("Travailleurs"), nullptr, nullptr, "etat"},
        {"presences_travailleur", "sync_presences_travailleur", QStringLiteral("Présences travailleurs"), nullptr, nullptr, "etat"},
        {"sorties_travailleur", "sync_sorties_travailleur", QStringLiteral("Sorties travailleurs"), nullptr, nullptr, "etat"},
        {"horaires_service", "sync_horaires_service", QStringLiteral("Horaires de service"), nullptr, nullptr, "etat"},
        {"presences_ecole", "sync_presences_ecole", QStringLiteral("Présences école"), &estEcole, nullptr, "etat"},
        {"bus", "sync_bus", QStringLiteral("Bus"), &estTransport, nullptr, "etat"},
        {"chauffeurs", "sync_chauffeurs", QStringLiteral("Chauffeurs"), &estTransport, nullptr, "etat"},
        {"passagers", "sync_passagers", QStringLiteral("Passagers"), &estTransport, nullptr, "etat"},
        {"destination_libelle", "sync_destination_libelle", QStringLiteral("Destinations"), &estTransport, nullptr, "etat"},
        {"courses_transport", "sync_courses_transport", QStringLiteral("Courses"), &estTransport, nullptr, "etat"},
        {"services_transport", "sync_services_transport", QStringLiteral("Services supplémentaires"), &estTransport, nullptr, "etat"},
        {"parking_tickets", "sync_parking_tickets", QStringLiteral("Tickets parking"), &estParking, nullptr, "etat_sync"},
        {"sieges_engins", "sync_sieges_engins", QStringLiteral("Sièges / engins"), &estTransport, nullptr, "etat_sync"},
        {"loc_items", "sync_loc_items", QStringLiteral("Biens en location"), &estTransport, nullptr, "etat_sync"},
        {"loc_contrats", "sync_loc_contrats", QStringLiteral("Contrats de location"), &estTransport, nullptr, "etat_sync"},
    };
    return liste;
}

namespace {
// Sent by their screens' own scripts, pending while their flag reads "no".
const QStringList& envoisPropres()
{
    // None of these tables is in specs(), so pourSecteur never returns them and contient answers
    // false for them. Only drapeauDe and tablesADrapeau take them into account.
    static const QStringList l{QStringLiteral("operations"), QStringLiteral("prestation_abonnes"), QStringLiteral("prestations_abonnes"),
                               QStringLiteral("abonnes_service"), QStringLiteral("zones_abonnes")};
    return l;
}

// Maps each table to its flag column, to spare a walk through specs() on every lookup. The hash
// has no useful order, which is why the ordered lists below start again from specs().
const QHash<QString, QString>& etatCols()
{
    static const QHash<QString, QString> m = [] {
        QHash<QString, QString> r;
        // insert replaces an existing key, so if a table were listed twice the last entry's column
        // would win, whereas tablesADrapeau and references keep the first.
        for (const auto& s : SyncRegistry::specs()) r.insert(QString::fromUtf8(s.table), QString::fromUtf8(s.etatCol));
        return r;
    }();
    return m;
}
}

// True only for tables of specs(): "ventes" gives true and "operations" gives false, although both
// have a flag.
bool SyncRegistry::contient(const QString& table) { return etatCols().contains(table); }

// "parking_tickets" gives etat_sync and "parking_places" gives etat.
std::optional<QString> SyncRegistry::etatColDe(const QString& table)
{
    // Looking up by iterator keeps an unknown table apart from a known one; value() would return
    // an empty string for the former, which could then end up in SQL as a column name.
    const auto it = etatCols().constFind(table);
    if (it == etatCols().constEnd()) return std::nullopt;
    return *it;
}

// Asks the registry first, then the tables sent by their own screens. "soins" gives etat_sync from
// the registry, "zones_abonnes" gives etat from the second step, and a table in neither gives
// nullopt, which callers must handle as having no flag to set.
std::optional<QString> SyncRegistry::drapeauDe(const QString& table)
{
    if (auto d = etatColDe(table)) return d;
    // Taking begin and end from two calls works because envoisPropres returns the same static list
    // each time. If it returned a copy, the two iterators would belong to different lists.
    static const QSet<QString> propres(envoisPropres().cbegin(), envoisPropres().cend());
    if (propres.contains(table)) return QStringLiteral("etat");
    return std::nullopt;
}

const QStringList& SyncRegistry::tablesADrapeau()
{
    static const QStringList r = [] {
        QStringList l;
        // The contains test keeps the first place of a table that has several entries. Its linear
        // cost is paid once, while the static list is being built.
        for (const auto& s : specs())
            if (!l.contains(QLatin1String(s.table))) l << QString::fromLatin1(s.table);
        // The second list is appended without a duplicate test, so "once each" rests on the two
        // lists having no table in common. A table moved into specs() must be taken out of
        // envoisPropres, or it would appear twice here.
        return l + envoisPropres();
    }();
    return r;
}

// The result keeps the upload order. For "PARKING" it holds the entries open to every sector plus
// the five parking tables, with parking_tickets still near the end, where specs() places it. An
// unknown or empty sector fails the exact tests and so gets none of the tables they guard.
QList<SyncSpec> SyncRegistry::pourSecteur(const QString& secteur)
{
    QList<SyncSpec> r;
    for (const auto& s : specs())
        if (s.applicable(secteur)) r.append(s);
    return r;
}

// Here the key is a short code distinct from the table name, unlike the reference streams, where
// both are the same. The false marks these entries as journal streams. Their tables must also stay
// in the exclusion set of references(), or they would be offered for download both ways.
const QList<PullSpec>& PullRegistry::journal()
{
    static const QList<PullSpec> liste = {
        {QStringLiteral("v"), QStringLiteral("ventes"), QStringLiteral("Ventes"), nullptr, false, QStringLiteral("etat")},
        {QStringLiteral("e"), QStringLiteral("entre_sorties"), QStringLiteral("Mouvements de stock"), nullptr, false, QStringLiteral("etat")},
        {QStringLiteral("p"), QStringLiteral("produits"), QStringLiteral("Produits"), nullptr, false, QStringLiteral("etat")},
    };
    return liste;
}

// Everything in specs() becomes a reference table unless it is excluded, so a new upload entry is
// also downloadable by default. Five tables are left out: the three of journal(), and inventaires
// with inventaire_lignes, which then appear in neither download list although they are uploaded.
const QList<PullSpec>& PullRegistry::references()
{
    static const QList<PullSpec> liste = [] {
        static const QSet<QString> exclues = {QStringLiteral("ventes"), QStringLiteral("entre_sorties"), QStringLiteral("produits"),
                                              QStringLiteral("inventaires"), QStringLiteral("inventaire_lignes")};
        QList<PullSpec> r;
        QSet<QString> vues;
        for (const auto& s : SyncRegistry::specs()) {
            const QString t = QString::fromUtf8(s.table);
            // vues makes the first entry of a table win, with its label and sector test, so a key
            // occurs once in the result.
            if (exclues.contains(t) || vues.contains(t)) continue;
            vues.insert(t);
            // The table name serves as key and as table. The sector test is carried over, so a
            // table is downloaded for the same sectors that upload it; the server action and the
            // row filter are not, as they concern the upload alone.
            r.append({t, t, s.label, s.secteurOk, true, QString::fromUtf8(s.etatCol)});
        }
        return r;
    }();
    return liste;
}

namespace {
// Shared by both download lists. It copies the matching entries in their original order and leaves
// the static list untouched, so the caller may change the result freely.
QList<PullSpec> filtrer(const QList<PullSpec>& liste, const QString& secteur)
{
    QList<PullSpec> r;
    for (const auto& s : liste)
        if (s.applicable(secteur)) r.append(s);
    return r;
}
}

// No journal entry has a sector test, so this currently returns all three streams whatever the
// sector, even an empty one.
QList<PullSpec> PullRegistry::journalPour(const QString& secteur) { return filtrer(journal(), secteur); }
// The result does depend on the sector: "RESTAURANT" gets tbl and serveurs besides the
// unrestricted tables, but not classes or bus.
QList<PullSpec> PullRegistry::referencesPour(const QString& secteur) { return filtrer(references(), secteur); }
}
