#include "services/schema/totaux_hotel.h"
#include "services/schema/totaux_ecriture.h"
#include "services/sqlite_db.h"

namespace zolt::totaux_hotel {

namespace {
const char* const prefixe = "totaux_hotel_";

QString deviseDe(const QString& f) { return QStringLiteral("COALESCE(NULLIF(%1.devise, ''), 'FC')").arg(f); }

// The invoice of the payment row `r` (NEW or OLD) takes the sum of its payments. A payment written
// here marks the invoice to go up with it; one received leaves that to the end of the reception,
// which sends the invoice only where the sum then differs from the server's figure.
QString recompter(const QString& r)
{
    return QStringLiteral("UPDATE hotel_factures SET montant_paye = %1, etat = CASE WHEN %2.etat = 'ok' THEN etat ELSE 'no' END "
                          "WHERE idm = %2.idm AND iu = %2.iu_facture AND %2.iu_facture <> '' AND ABS(IFNULL(montant_paye, 0) - %1) >= 0.005;")
        .arg(payeFacture(QStringLiteral("hotel_factures")), r);
}
}

QString payeFacture(const QString& f)
{
    return QStringLiteral("(SELECT TOTAL(p.montant) FROM hotel_paiements p WHERE p.idm = %1.idm AND p.iu_facture = %1.iu AND p.status = '0' "
                          "AND COALESCE(NULLIF(p.devise, ''), %2) = %2)")
        .arg(f, deviseDe(f));
}

QString paiementsIci(const QString& f)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM hotel_paiements p WHERE p.idm = %1.idm AND p.iu_facture = %1.iu)").arg(f);
}

void ajouterCle(SqliteDb& db)
{
    if (db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('hotel_paiements') WHERE name = 'iu_facture'")).isEmpty())
        db.exec(QStringLiteral("ALTER TABLE hotel_paiements ADD COLUMN iu_facture TEXT NOT NULL DEFAULT ''"));
}

void tenir(SqliteDb& db)
{
    db.pointDeSauvegarde(QStringLiteral("totaux_hotel"), [&] {
        totaux_ecriture::retirerTriggers(db, QLatin1String(prefixe));
        if (!db.tableExiste(QStringLiteral("hotel_paiements")) || !db.tableExiste(QStringLiteral("hotel_factures"))) return;
        const QString p = QLatin1String(prefixe);
        // The payment's invoice here, found by its key, whichever of the two arrives first.
        db.exec(QStringLiteral("CREATE TRIGGER %1paiement_ajout AFTER INSERT ON hotel_paiements WHEN NEW.iu_facture <> '' BEGIN "
                               "UPDATE hotel_paiements SET id_facture = f.id FROM hotel_factures f WHERE hotel_paiements.rowid = NEW.rowid "
                               "AND f.idm = NEW.idm AND f.iu = NEW.iu_facture AND hotel_paiements.id_facture IS NOT f.id; %2 END")
                    .arg(p, recompter(QStringLiteral("NEW"))));
        db.exec(QStringLiteral("CREATE TRIGGER %1facture_ajout AFTER INSERT ON hotel_factures WHEN NEW.iu <> '' BEGIN "
                               "UPDATE hotel_paiements SET id_facture = NEW.id WHERE idm = NEW.idm AND iu_facture = NEW.iu AND id_facture IS NOT NEW.id; END")
                    .arg(p));
        // A payment changed, cancelled, received again or moved to another invoice: both invoices.
        db.exec(QStringLiteral("CREATE TRIGGER %1paiement_modification AFTER UPDATE OF montant, devise, status, iu_facture, idm ON hotel_paiements BEGIN "
                               "UPDATE hotel_paiements SET id_facture = f.id FROM hotel_factures f WHERE hotel_paiements.rowid = NEW.rowid "
                               "AND NEW.iu_facture IS NOT OLD.iu_facture AND f.idm = NEW.idm AND f.iu = NEW.iu_facture; %2 %3 END")
                    .arg(p, recompter(QStringLiteral("NEW")), recompter(QStringLiteral("OLD"))));
    });
}
}
