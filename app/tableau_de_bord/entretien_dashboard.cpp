#include "tableau_de_bord/entretien_dashboard.h"
#include "services/database_service.h"
#include "services/epargne_permissions.h"
#include "services/mode_paiement_service.h"
#include "services/preferences_store.h"
#include "services/sqlite_db.h"
#include "services/travail_en_fond.h"
#include "services/ecriture_par_lots.h"
#include <functional>
#include <QList>
#include <QSet>

namespace zolt::entretien {

namespace {
// The columns of `table` it lacks, each added on its own; an error is ignored. Each one added
// makes SQLite read the whole schema again (the dozen rights a fresh database lacks held the
// window's thread a tenth of a second and more): those already there are not asked for.
// Run between two columns added, on the thread that adds them (the start leaves the lock to other
// writers there).
thread_local std::function<void()> entreDeuxColonnes;

void ajouterColonnesManquantes(SqliteDb& db, const QString& table, const QList<std::pair<QString, QString>>& colonnes)
{
    QSet<QString> presentes;
    try {
        for (const auto& l : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(identifiant(table))))
            presentes.insert(l.value(QStringLiteral("name")).toString().toLower());
    } catch (const std::exception&) {
        return;
    }
    // No such table: nothing to add to.
    if (presentes.isEmpty()) return;
    for (const auto& [nom, type] : colonnes) {
        if (presentes.contains(nom.toLower())) continue;
        try {
            db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(identifiant(table), nom, type));
            // The gateway drops the columns it does not know: it learns this one at once, whatever
            // connection added it.
            DatabaseService::viderCacheColonnes();
        } catch (const std::exception&) {
        }
        if (entreDeuxColonnes) entreDeuxColonnes();
    }
}

QList<std::pair<QString, QString>> colonnesDe(std::initializer_list<std::pair<const char*, const char*>> colonnes)
{
    QList<std::pair<QString, QString>> l;
    for (const auto& [nom, type] : colonnes) l.append({QLatin1String(nom), QLatin1String(type)});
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

void modifierTableSoins(SqliteDb& db)
{
    QList<std::pair<QString, QString>> l = colonnesDe({{"voir_vente_jour", "TEXT DEFAULT 'no'"},
                                                       {"ajouter_stock", "TEXT DEFAULT 'no'"},
                                                       {"ajouter_produit", "TEXT DEFAULT 'no'"},
                                                       {"acces_caisse", "TEXT DEFAULT 'non'"},
                                                       {"faire_vente", "TEXT DEFAULT 'oui'"}});
    for (const auto& p : EpargnePermissions::table()) l.append({p.key, QStringLiteral("TEXT DEFAULT '") + p.defaut + QStringLiteral("'")});
    ajouterColonnesManquantes(db, QStringLiteral("login"), l);
}

void ajouterColonnesUnites(SqliteDb& db)
{
    ajouterColonnesManquantes(db, QStringLiteral("produits"), colonnesDe({{"unite_base", "TEXT"}, {"unite_gros", "TEXT"}, {"qte_par_gros", "REAL"}}));
}

void ajouterColonnesUnitesEntrees(SqliteDb& db)
{
    ajouterColonnesManquantes(db, QStringLiteral("entre_sorties"),
                              colonnesDe({{"type_entree", "TEXT"}, {"numero_facture", "TEXT"}, {"fournisseur", "TEXT"}, {"qte_gros", "REAL"},
                                          {"qte_par_gros", "REAL"}, {"qte_detail", "REAL"}, {"date_expiration", "TEXT"}, {"numero_lot", "TEXT"}}));
}

void ajouterColonnesUnitesVentes(SqliteDb& db)
{
    ajouterColonnesManquantes(db, QStringLiteral("ventes"),
                              colonnesDe({{"unite_vente", "TEXT"}, {"qte_vente", "REAL"}, {"qte_par_gros", "REAL"}, {"date_expiration", "TEXT"},
                                          {"numero_lot", "TEXT"}, {"pv_gros", "REAL"}}));
}

void ajouterColonnesJournalisers(SqliteDb& db, const QString& email, const QString& nom)
{
    ajouterColonnesManquantes(db, QStringLiteral("journaliers"), colonnesDe({{"mode_paiement", "TEXT"}, {"iduser", "TEXT"}, {"user", "TEXT"}}));
    // Direct statements: the back-filled rows are not marked for upload again.
    try {
        db.execute(QStringLiteral("UPDATE journaliers SET mode_paiement='Cash' WHERE mode_paiement IS NULL OR mode_paiement=''"));
        if (!email.isEmpty()) db.execute(QStringLiteral("UPDATE journaliers SET iduser=? WHERE iduser IS NULL OR iduser=''"), {email});
        if (!nom.isEmpty()) db.execute(QStringLiteral("UPDATE journaliers SET user=? WHERE user IS NULL OR user=''"), {nom});
    } catch (const std::exception&) {
    }
}

void reparerColonnes(SqliteDb& db, const QString& email, const QString& nom)
{
    modifierTableSoins(db);
    ajouterColonnesUnites(db);
    ajouterColonnesUnitesEntrees(db);
    ajouterColonnesUnitesVentes(db);
    ajouterColonnesJournalisers(db, email, nom);
}

void reparerColonnes(DatabaseService& db, const PreferencesStore* prefs)
{
    reparerColonnes(db.db(), prefs ? prefs->texte(QStringLiteral("email")) : QString(), prefs ? prefs->texte(QStringLiteral("nom")) : QString());
    DatabaseService::viderCacheColonnes();
}

void ajouterColonnesJournalisers(DatabaseService& db, const QString& email, const QString& nom) { ajouterColonnesJournalisers(db.db(), email, nom); }

QCoro::Task<> reparerColonnesEnFond(const PreferencesStore* prefs)
{
    const QString email = prefs ? prefs->texte(QStringLiteral("email")) : QString();
    const QString nom = prefs ? prefs->texte(QStringLiteral("nom")) : QString();
    co_await calculerEnFond([chemin = DatabaseService::instance().chemin(), email, nom] {
        try {
            SqliteDb db;
            db.ouvrir(chemin);
            db.exec(QStringLiteral("PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = ON"));
            // Each column added holds the write lock while SQLite reads the whole schema again: the
            // others' writers go between two of them.
            entreDeuxColonnes = [] { EcritureParLots::laisserPasser(); };
            reparerColonnes(db, email, nom);
            entreDeuxColonnes = nullptr;
        } catch (const std::exception&) {
            entreDeuxColonnes = nullptr;
            // Nothing of it fails outward: what is still missing is added at the next start.
        }
        return true;
    });
    DatabaseService::viderCacheColonnes();
}
}
