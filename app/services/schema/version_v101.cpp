#include "services/schema/version_v101.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV101> v101;

// A count's movement (« Inventaire ») of the row's product, made here, whose count was saved in
// the minute `minute` (a SQL expression over NEW): it names the row in its record's list `liste`
// (« apres », the rows made here after the count; « supprimees_apres », those deleted here after
// it), once, and waits to go up again, so that the server, which reads another device's rows by
// their minute, takes the row or its deletion on top of the count rather than in it. A row made
// here after the count is named there already and its deletion adds nothing; a sale whose cart
// line the count held (its goods already out of the stock the count was made against) is in the
// count when the cart closes, as its device shows it. The movement is found by the product's
// index of its day; a count validated the day after its save names no row of its save's minute
// any more (none is made there after its validation).
QString nommerApresLeCompte(const QString& minute, const QString& liste)
{
    return QStringLiteral("UPDATE entre_sorties SET releve_compte = json_set(releve_compte, '$.%2', "
                          "json_insert(COALESCE(json_extract(releve_compte, '$.%2'), '[]'), '$[#]', NEW.iu)), etat = 'no' "
                          "WHERE idm = NEW.idm AND id_suc = NEW.id_suc AND barcode = NEW.barcode "
                          "AND date_operation = substr(%1, 1, 10) AND operation IS NOT 'Report initial' "
                          "AND operation = 'Inventaire' AND json_valid(releve_compte) "
                          "AND substr(json_extract(releve_compte, '$.moment'), 1, 16) = %1 "
                          "AND EXISTS (SELECT 1 FROM comptes_ici c WHERE c.idm = entre_sorties.idm AND c.iu = entre_sorties.iu) "
                          "AND NOT EXISTS (SELECT 1 FROM json_each(releve_compte, '$.apres') WHERE value = NEW.iu) "
                          "AND NOT EXISTS (SELECT 1 FROM json_each(releve_compte, '$.supprimees_apres') WHERE value = NEW.iu)%3;")
        .arg(minute, liste,
             liste == QLatin1String("apres") ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM json_each(releve_compte, '$.tenues') WHERE value = NEW.iu)")
                                             : QString());
}

const QString faitesApres = QStringLiteral("apres");
const QString supprimeesApres = QStringLiteral("supprimees_apres");

// A row's deletion moment as the histories write it (« yyyy-MM-dd à HH:mm », or
// « yyyy-MM-dd HH:mm:ss »), to the minute.
const QString minuteSuppression = QStringLiteral("substr(replace(NEW.delete_time, ' à ', ' '), 1, 16)");

// A row made or changed here: a receiving road writes its flag 'ok', a write here leaves it 'no'.
const QString faiteIci = QStringLiteral("NEW.etat IS NOT 'ok' AND NEW.iu IS NOT NULL AND NEW.iu <> ''");
}

// Triggers and a table of this device's own: no row changes, nothing goes up. The counts this
// device made are recorded from their validation on (a count received from the server or another
// device is not one of them, and a count of this device the server reworked and gave back stays
// one); a count validated before this step is not recorded, and its minute is long gone. A
// movement keyed here carries its day alone, which the server already takes on top of a count of
// its day: only a movement written with its time joins the record. A run again makes the same
// triggers and keeps the record.
void MigrationV101::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS comptes_ici (idm TEXT NOT NULL, iu TEXT NOT NULL, PRIMARY KEY (idm, iu)) WITHOUT ROWID"));
    if (db.tableExiste(QStringLiteral("entre_sorties"))) {
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS comptes_ici_note;"
                               "CREATE TRIGGER comptes_ici_note AFTER INSERT ON entre_sorties "
                               "WHEN NEW.operation = 'Inventaire' AND NEW.releve_compte IS NOT NULL AND %1 "
                               "BEGIN INSERT OR IGNORE INTO comptes_ici (idm, iu) VALUES (COALESCE(NEW.idm, ''), NEW.iu); END;")
                    .arg(faiteIci));
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS comptes_ici_mouvement;"
                               "CREATE TRIGGER comptes_ici_mouvement AFTER INSERT ON entre_sorties "
                               "WHEN %1 AND NEW.operation IS NOT 'Inventaire' AND NEW.operation IS NOT 'Report initial' "
                               "AND length(NEW.date_operation) >= 16 BEGIN %2 END;")
                    .arg(faiteIci, nommerApresLeCompte(QStringLiteral("substr(NEW.date_operation, 1, 16)"), faitesApres)));
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS comptes_ici_mouvement_supprime;"
                               "CREATE TRIGGER comptes_ici_mouvement_supprime AFTER UPDATE OF status ON entre_sorties "
                               "WHEN %1 AND CAST(NEW.status AS TEXT) = '1' AND CAST(OLD.status AS TEXT) IS NOT '1' "
                               "AND NEW.operation IS NOT 'Inventaire' AND NEW.operation IS NOT 'Report initial' "
                               "AND length(NEW.delete_time) >= 16 BEGIN %2 END;")
                    .arg(faiteIci, nommerApresLeCompte(minuteSuppression, supprimeesApres)));
    }
    if (db.tableExiste(QStringLiteral("ventes")) && db.tableExiste(QStringLiteral("entre_sorties"))) {
        // A sale line is made when it leaves the cart (status 3) with its time, or written sold at once.
        const QString minuteVente = QStringLiteral("(NEW.date_operation || ' ' || substr(NEW.heure, 1, 5))");
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS comptes_ici_vente;"
                               "CREATE TRIGGER comptes_ici_vente AFTER INSERT ON ventes "
                               "WHEN %1 AND CAST(NEW.status AS TEXT) NOT IN ('1', '3') AND length(NEW.heure) >= 5 BEGIN %2 END;")
                    .arg(faiteIci, nommerApresLeCompte(minuteVente, faitesApres)));
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS comptes_ici_vente_du_panier;"
                               "CREATE TRIGGER comptes_ici_vente_du_panier AFTER UPDATE OF status ON ventes "
                               "WHEN %1 AND CAST(OLD.status AS TEXT) = '3' AND CAST(NEW.status AS TEXT) NOT IN ('1', '3') "
                               "AND length(NEW.heure) >= 5 BEGIN %2 END;")
                    .arg(faiteIci, nommerApresLeCompte(minuteVente, faitesApres)));
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS comptes_ici_vente_supprimee;"
                               "CREATE TRIGGER comptes_ici_vente_supprimee AFTER UPDATE OF status ON ventes "
                               "WHEN %1 AND CAST(NEW.status AS TEXT) = '1' AND CAST(OLD.status AS TEXT) IS NOT '1' "
                               "AND length(NEW.delete_time) >= 16 BEGIN %2 END;")
                    .arg(faiteIci, nommerApresLeCompte(minuteSuppression, supprimeesApres)));
    }
    avancer(1, 1);
}
}
