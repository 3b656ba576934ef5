#include "services/schema/version_v55.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_tenus.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV55> v55;
}

void MigrationV55::upgrade(SqliteDb& db, PreferencesStore&)
{
    // Every cashier's balance per branch and currency: the live ledger rows' entries and outflows.
    const totaux::Tenus soldes{QStringLiteral("caisse_change"),
                             QStringLiteral("caisse_change_soldes"),
                             {totaux::cle("idm"), totaux::cle("caissier_iu"), totaux::cle("id_suc"), totaux::cle("caissier_nom"), totaux::cle("devise")},
                             {totaux::somme(QStringLiteral("entrees"), QStringLiteral("CASE WHEN %1.sens = 'entree' THEN IFNULL(%1.montant, 0) ELSE 0 END")),
                              totaux::somme(QStringLiteral("sorties"), QStringLiteral("CASE WHEN %1.sens = 'sortie' THEN IFNULL(%1.montant, 0) ELSE 0 END"))},
                             QStringLiteral("%1.status = '0'"),
                             QStringLiteral("status, idm, id_suc, caissier_iu, caissier_nom, devise, sens, montant")};
    totaux::tenir(db, soldes,
          QStringLiteral("idm TEXT NOT NULL, caissier_iu TEXT NOT NULL, id_suc TEXT NOT NULL, caissier_nom TEXT NOT NULL, devise TEXT NOT NULL, "
                         "entrees REAL NOT NULL DEFAULT 0, sorties REAL NOT NULL DEFAULT 0"));
    // The home's synthesis: each day's live agent operations per kind and currency, and each day's
    // live exchanges per pair and profit currency; a row whose date cannot be read never counts.
    const QPair<QString, QString> jour{QStringLiteral("jour"), QStringLiteral("date(%1.date_operation)")};
    const totaux::Tenus agent{QStringLiteral("operations_mobile_money"),
                            QStringLiteral("operations_mobile_money_jours"),
                            {totaux::cle("idm"), totaux::cle("operation"), jour, totaux::cle("id_suc"), totaux::cle("devise")},
                            {totaux::somme(QStringLiteral("montant"), QStringLiteral("IFNULL(%1.montant, 0)"))},
                            QStringLiteral("%1.status = '0' AND date(%1.date_operation) IS NOT NULL"),
                            QStringLiteral("status, idm, operation, date_operation, id_suc, devise, montant"),
                            true};
    totaux::tenir(db, agent,
          QStringLiteral("idm TEXT NOT NULL, operation TEXT NOT NULL, jour TEXT NOT NULL, id_suc TEXT NOT NULL, devise TEXT NOT NULL, montant REAL NOT NULL DEFAULT 0"));
    const totaux::Tenus changes{QStringLiteral("operations_changes"),
                              QStringLiteral("operations_changes_jours"),
                              {totaux::cle("idm"), jour, totaux::cle("id_suc"), totaux::cle("provenance"), totaux::cle("restituer"), totaux::cle("devise_profit")},
                              {totaux::somme(QStringLiteral("montant_recu"), QStringLiteral("IFNULL(%1.montant_recu, 0)")),
                               totaux::somme(QStringLiteral("montant_remis"), QStringLiteral("IFNULL(%1.montant_remis, 0)")),
                               totaux::somme(QStringLiteral("profit"), QStringLiteral("IFNULL(%1.profit, 0)"))},
                              QStringLiteral("%1.status = '0' AND date(%1.date_operation) IS NOT NULL"),
                              QStringLiteral("status, idm, date_operation, id_suc, provenance, restituer, devise_profit, montant_recu, montant_remis, profit"),
                              true};
    totaux::tenir(db, changes,
          QStringLiteral("idm TEXT NOT NULL, jour TEXT NOT NULL, id_suc TEXT NOT NULL, provenance TEXT NOT NULL, restituer TEXT NOT NULL, devise_profit TEXT NOT NULL, "
                         "montant_recu REAL NOT NULL DEFAULT 0, montant_remis REAL NOT NULL DEFAULT 0, profit REAL NOT NULL DEFAULT 0"));
    // A statement's opening balances (the live rows before a day, per currency) and the networks
    // report's month read covering indexes.
    if (db.tableExiste(QStringLiteral("caisse_change")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cc_ouverture ON caisse_change (idm, status, devise, date_operation, id_suc, caissier_iu, sens, montant)"));
    if (db.tableExiste(QStringLiteral("operations_mobile_money")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_omm_dates ON operations_mobile_money (idm, date_operation)"));
}
}
