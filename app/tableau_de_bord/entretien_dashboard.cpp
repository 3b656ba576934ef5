#include "tableau_de_bord/entretien_dashboard.h"
#include "services/database_service.h"
#include "services/epargne_permissions.h"
#include "services/mode_paiement_service.h"
#include "services/preferences_store.h"

namespace zolt::entretien {

namespace {
// Each statement runs on its own; an error (above all a column that exists already) is ignored.
void executerChacune(DatabaseService& db, const QStringList& instructions)
{
    for (const auto& sql : instructions) {
        try {
            db.execute(sql);
        } catch (const std::exception&) {
        }
    }
}

QStringList ajoutsColonnes(const char* table, std::initializer_list<std::pair<const char*, const char*>> colonnes)
{
    QStringList l;
    for (const auto& [nom, type] : colonnes)
        l.append(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(QLatin1String(table), QLatin1String(nom), QLatin1String(type)));
    return l;
}
}

void insertDefaultComptes(DatabaseService& db, const QString& idm) { PaymentModeService::insererModesParDefaut(db, idm, true); }

void insertDefaultUnites(DatabaseService& db, const QString& idm)
{
    static const std::pair<const char*, const char*> unites[] = {{"KG", "Cartons"}, {"PIECES", "Cartons"}};
    for (const auto& [unite, contenant] : unites) {
        try {
            db.insertSiAbsent(QStringLiteral("unite_mesure"),
                              {{QStringLiteral("unite"), QLatin1String(unite)}, {QStringLiteral("contenant"), QLatin1String(contenant)},
                               {QStringLiteral("idm"), idm}, {QStringLiteral("status"), 0}},
                              QStringLiteral("idm = ? AND unite = ?"), {idm, QLatin1String(unite)});
        } catch (const std::exception&) {
        }
    }
}

void modifierTableSoins(DatabaseService& db)
{
    QStringList l{QStringLiteral("ALTER TABLE login ADD COLUMN voir_vente_jour TEXT DEFAULT 'no';"),
                  QStringLiteral("ALTER TABLE login ADD COLUMN ajouter_stock TEXT DEFAULT 'no';"),
                  QStringLiteral("ALTER TABLE login ADD COLUMN ajouter_produit TEXT DEFAULT 'no';"),
                  QStringLiteral("ALTER TABLE login ADD COLUMN acces_caisse TEXT DEFAULT 'non';"),
                  QStringLiteral("ALTER TABLE login ADD COLUMN faire_vente TEXT DEFAULT 'oui';")};
    for (const auto& p : EpargnePermissions::table())
        l.append(QStringLiteral("ALTER TABLE login ADD COLUMN ") + p.key + QStringLiteral(" TEXT DEFAULT '") + p.defaut + QStringLiteral("';"));
    executerChacune(db, l);
}

void ajouterColonnesUnites(DatabaseService& db)
{
    executerChacune(db, ajoutsColonnes("produits", {{"unite_base", "TEXT"}, {"unite_gros", "TEXT"}, {"qte_par_gros", "REAL"}}));
}

void ajouterColonnesUnitesEntrees(DatabaseService& db)
{
    executerChacune(db, ajoutsColonnes("entre_sorties", {{"type_entree", "TEXT"}, {"numero_facture", "TEXT"}, {"fournisseur", "TEXT"},
                                                         {"qte_gros", "REAL"}, {"qte_par_gros", "REAL"}, {"qte_detail", "REAL"},
                                                         {"date_expiration", "TEXT"}, {"numero_lot", "TEXT"}}));
}

void ajouterColonnesUnitesVentes(DatabaseService& db)
{
    executerChacune(db, ajoutsColonnes("ventes", {{"unite_vente", "TEXT"}, {"qte_vente", "REAL"}, {"qte_par_gros", "REAL"},
                                                  {"date_expiration", "TEXT"}, {"numero_lot", "TEXT"}, {"pv_gros", "REAL"}}));
}

void ajouterColonnesJournalisers(DatabaseService& db, const QString& email, const QString& nom)
{
    executerChacune(db, ajoutsColonnes("journaliers", {{"mode_paiement", "TEXT"}, {"iduser", "TEXT"}, {"user", "TEXT"}}));
    // Direct statements: the back-filled rows are not marked for upload again.
    try {
        db.execute(QStringLiteral("UPDATE journaliers SET mode_paiement='Cash' WHERE mode_paiement IS NULL OR mode_paiement=''"));
        if (!email.isEmpty()) db.execute(QStringLiteral("UPDATE journaliers SET iduser=? WHERE iduser IS NULL OR iduser=''"), {email});
        if (!nom.isEmpty()) db.execute(QStringLiteral("UPDATE journaliers SET user=? WHERE user IS NULL OR user=''"), {nom});
    } catch (const std::exception&) {
    }
}

void reparerColonnes(DatabaseService& db, const PreferencesStore* prefs)
{
    modifierTableSoins(db);
    ajouterColonnesUnites(db);
    ajouterColonnesUnitesEntrees(db);
    ajouterColonnesUnitesVentes(db);
    ajouterColonnesJournalisers(db, prefs ? prefs->texte(QStringLiteral("email")) : QString(),
                                prefs ? prefs->texte(QStringLiteral("nom")) : QString());
    DatabaseService::viderCacheColonnes();
}
}
