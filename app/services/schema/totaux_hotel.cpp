#include "services/schema/totaux_hotel.h"
#include "services/nombres.h"
#include "services/schema/totaux_ecriture.h"
#include "services/sqlite_db.h"
#include <QStringList>

namespace zolt::totaux_hotel {

namespace {
const char* const prefixe = "totaux_hotel_";

QString deviseDe(const QString& f) { return QStringLiteral("COALESCE(NULLIF(%1.devise, ''), 'FC')").arg(f); }

// A payment row `r` (NEW or OLD) counts in its invoice's figures.
QString compte(const QString& r) { return QStringLiteral("(%1.status = '0' AND %1.iu_facture <> '')").arg(r); }

// The key of the payment row `r`'s entry in the table per currency.
QString entree(const QString& r)
{
    return QStringLiteral("idm = IFNULL(%1.idm, '') AND iu_facture = %1.iu_facture AND devise = IFNULL(%1.devise, '')").arg(r);
}

// The payment row `r` joins or leaves its invoice's entry of its currency: one upsert, or one
// update and the removal of an entry left without payment, each found by the entry's key.
QString entrer(const QString& r)
{
    return QStringLiteral("INSERT INTO hotel_factures_payes (idm, iu_facture, devise, paye, lignes) SELECT IFNULL(%1.idm, ''), %1.iu_facture, "
                          "IFNULL(%1.devise, ''), IFNULL(%1.montant, 0), 1 WHERE %2 "
                          "ON CONFLICT (idm, iu_facture, devise) DO UPDATE SET paye = paye + excluded.paye, lignes = lignes + 1;")
        .arg(r, compte(r));
}
QString sortir(const QString& r)
{
    return QStringLiteral("UPDATE hotel_factures_payes SET paye = paye - IFNULL(%1.montant, 0), lignes = lignes - 1 WHERE %2 AND %3;"
                          "DELETE FROM hotel_factures_payes WHERE lignes <= 0 AND %2 AND %3;")
        .arg(r, entree(r), compte(r));
}

// The invoice row `f`'s lines as a JSON array: none when its text is missing or is no array.
QString lignes(const QString& f)
{
    return QStringLiteral("(CASE WHEN json_valid(IFNULL(%1.lignes_json, '[]')) AND json_type(IFNULL(%1.lignes_json, '[]')) = 'array' "
                          "THEN IFNULL(%1.lignes_json, '[]') ELSE '[]' END)")
        .arg(f);
}

// The invoice row `f`'s totals per currency, as rows (d, t): its lines' amounts by currency (a
// line without one in the invoice's), or its currency's `montant_total` when no line gives one.
QString totaux(const QString& f)
{
    const QString l = lignes(f), d = deviseDe(f);
    return QStringLiteral("(SELECT x.d AS d, TOTAL(x.m) AS t FROM (SELECT COALESCE(NULLIF(json_extract(j.value, '$.devise'), ''), %2) AS d, "
                          "json_extract(j.value, '$.montant') AS m FROM json_each(%1) j WHERE j.type = 'object' "
                          "UNION ALL SELECT %2, IFNULL(%3.montant_total, 0) WHERE NOT EXISTS (SELECT 1 FROM json_each(%1) j WHERE j.type = 'object')) x "
                          "GROUP BY x.d)")
        .arg(l, d, f);
}

// What the invoice row `f`'s live payments here hold in the currency `d` (a payment without a
// currency is in the invoice's).
QString payeEn(const QString& f, const QString& d)
{
    return QStringLiteral("(SELECT TOTAL(c.paye) FROM hotel_factures_payes c WHERE c.idm = %1.idm AND c.iu_facture = %1.iu AND c.devise IN (%2, "
                          "CASE WHEN %2 = %3 THEN '' END))")
        .arg(f, d, deviseDe(f));
}

// The currencies counted in whole units, as nombres counts them: a balance is owed from half a
// unit there, from half a cent elsewhere.
QString echelle(const QString& d)
{
    QStringList sans;
    for (const char* c : {"BIF", "CFA", "FCFA", "CLP", "DJF", "GNF", "JPY", "KMF", "KRW", "PYG", "RWF", "UGX", "VND", "VUV", "XAF", "XOF", "XPF"})
        if (nombres::seuilNonNul(QLatin1String(c)) > 0.1) sans << QStringLiteral("'%1'").arg(QLatin1String(c));
    return QStringLiteral("(CASE WHEN UPPER(TRIM(%1)) IN (%2) THEN 1 ELSE 100 END)").arg(d, sans.join(QLatin1Char(',')));
}

// The invoice row `f`'s figures as its payments here give them: paid in its currency, balance,
// and status ("annulee" kept).
QString paye(const QString& f) { return payeEn(f, deviseDe(f)); }
QString solde(const QString& f)
{
    const QString l = lignes(f), d = deviseDe(f);
    const QString total = QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM json_each(%1) j WHERE j.type = 'object') THEN (SELECT TOTAL(json_extract(j.value, '$.montant')) "
                                         "FROM json_each(%1) j WHERE j.type = 'object' AND COALESCE(NULLIF(json_extract(j.value, '$.devise'), ''), %2) = %2) "
                                         "ELSE IFNULL(%3.montant_total, 0) END)")
                              .arg(l, d, f);
    return QStringLiteral("MAX(0, %1 - %2)").arg(total, paye(f));
}
QString statut(const QString& f)
{
    const QString reste = QStringLiteral("(t.t - %1) * %2 >= 0.5").arg(payeEn(f, QStringLiteral("t.d")), echelle(QStringLiteral("t.d")));
    return QStringLiteral("(CASE WHEN %1.statut = 'annulee' THEN 'annulee' WHEN NOT EXISTS (SELECT 1 FROM %2 t WHERE %3) THEN 'payee' "
                          "WHEN EXISTS (SELECT 1 FROM hotel_factures_payes c WHERE c.idm = %1.idm AND c.iu_facture = %1.iu) THEN 'partiel' ELSE 'emise' END)")
        .arg(f, totaux(f), reste);
}

// The invoice named by `idm`/`iu` (SQL) takes its figures, only where one changes. `drapeau` is
// the upload flag it is given (an SQL expression over the invoice row `hotel_factures` and the
// new figures `n`).
QString actualiser(const QString& ou, const QString& drapeau)
{
    const QString f = QStringLiteral("f");
    return QStringLiteral("UPDATE hotel_factures SET montant_paye = n.p, solde = n.s, statut = n.st%1 FROM (SELECT f.rowid AS rid, %2 AS p, %3 AS s, %4 AS st "
                          "FROM hotel_factures f WHERE %5) n WHERE hotel_factures.rowid = n.rid AND (ABS(IFNULL(hotel_factures.montant_paye, 0) - n.p) >= 0.005 "
                          "OR ABS(IFNULL(hotel_factures.solde, 0) - n.s) >= 0.005 OR hotel_factures.statut IS NOT n.st);")
        .arg(drapeau.isEmpty() ? QString() : QStringLiteral(", etat = ") + drapeau, paye(f), solde(f), statut(f), ou);
}

// The invoice of the payment row `r` after the payment moved. A payment written here marks the
// invoice for upload. One received leaves the paid amount's upload to the end of the reception;
// a status moved with the paid amount unchanged goes up at once, where another of the invoice's
// payments was here before (otherwise nothing here counted what the server's status says).
QString suivre(const QString& r, const QString& recu)
{
    const QString ou = QStringLiteral("f.idm = %1.idm AND f.iu = %1.iu_facture AND %1.iu_facture <> ''").arg(r);
    const QString autres = QStringLiteral("EXISTS (SELECT 1 FROM hotel_paiements a WHERE a.idm = %1.idm AND a.iu_facture = %1.iu_facture AND a.rowid <> %1.rowid)").arg(r);
    const QString drapeau = QStringLiteral("CASE WHEN NOT (%1) THEN 'no' WHEN hotel_factures.statut IS NOT n.st AND ABS(IFNULL(hotel_factures.montant_paye, 0) - n.p) < 0.005 "
                                           "AND %2 THEN 'no' ELSE hotel_factures.etat END")
                                .arg(recu, autres);
    return actualiser(ou, drapeau);
}

// The payment row `NEW`'s local link to its invoice here, found by the invoice's key.
QString lier()
{
    return QStringLiteral("UPDATE hotel_paiements SET id_facture = f.id FROM hotel_factures f WHERE hotel_paiements.rowid = NEW.rowid "
                          "AND f.idm = NEW.idm AND f.iu = NEW.iu_facture AND hotel_paiements.id_facture IS NOT f.id;");
}

void creer(SqliteDb& db)
{
    totaux_ecriture::preparer(db);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS hotel_factures_payes (idm TEXT NOT NULL, iu_facture TEXT NOT NULL, devise TEXT NOT NULL, "
                           "paye REAL NOT NULL DEFAULT 0, lignes INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (idm, iu_facture, devise)) WITHOUT ROWID"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_hotel_paiements_iu_facture ON hotel_paiements (idm, iu_facture, status)"));
    const QString p = QLatin1String(prefixe), neuf = QStringLiteral("NEW"), vieux = QStringLiteral("OLD");
    const auto trigger = [&](const char* nom, const QString& quand, const QString& corps) {
        db.exec(QStringLiteral("CREATE TRIGGER %1%2 %3 BEGIN %4 %5 %6 END").arg(p, QLatin1String(nom), quand, totaux_ecriture::poser(), corps, totaux_ecriture::lever()));
    };
    // A payment arrives, whichever of it and its invoice comes first.
    const QString recu = QStringLiteral("NEW.etat = 'ok'");
    trigger("paiement_ajout", QStringLiteral("AFTER INSERT ON hotel_paiements WHEN NEW.iu_facture <> ''"), lier() + entrer(neuf) + suivre(neuf, recu));
    // A payment removed here (no receiving road removes one): its invoice goes up.
    trigger("paiement_retrait", QStringLiteral("AFTER DELETE ON hotel_paiements WHEN OLD.iu_facture <> ''"), sortir(vieux) + suivre(vieux, QStringLiteral("0")));
    // A payment changed, cancelled, received again or moved to another invoice: it leaves the
    // entry it was counted in and joins its new one, and both invoices follow.
    trigger("paiement_modification",
            QStringLiteral("AFTER UPDATE OF montant, devise, status, iu_facture, idm ON hotel_paiements WHEN %1")
                .arg(totaux_ecriture::change({"montant", "devise", "status", "iu_facture", "idm"})),
            QStringLiteral("UPDATE hotel_paiements SET id_facture = f.id FROM hotel_factures f WHERE hotel_paiements.rowid = NEW.rowid "
                           "AND NEW.iu_facture IS NOT OLD.iu_facture AND f.idm = NEW.idm AND f.iu = NEW.iu_facture;") +
                sortir(vieux) + entrer(neuf) + suivre(neuf, recu) +
                actualiser(QStringLiteral("f.idm = OLD.idm AND f.iu = OLD.iu_facture AND OLD.iu_facture <> '' AND (OLD.iu_facture IS NOT NEW.iu_facture OR OLD.idm IS NOT NEW.idm)"),
                           QStringLiteral("CASE WHEN NEW.etat = 'ok' THEN hotel_factures.etat ELSE 'no' END")));
    // The invoice written by a form, an import or a download: the figures of its payments where
    // they are here, its own where none is; its flag stays as its writer set it.
    const QString garde = totaux_ecriture::horsEcriture();
    trigger("facture_ajout", QStringLiteral("AFTER INSERT ON hotel_factures WHEN NEW.iu <> ''"),
            QStringLiteral("UPDATE hotel_paiements SET id_facture = NEW.id WHERE idm = NEW.idm AND iu_facture = NEW.iu AND id_facture IS NOT NEW.id;") +
                actualiser(QStringLiteral("f.rowid = NEW.rowid AND %1").arg(paiementsIci(QStringLiteral("f"))), {}));
    trigger("facture_modification",
            QStringLiteral("AFTER UPDATE OF montant_paye, solde, statut, lignes_json, montant_total, devise, iu, idm ON hotel_factures WHEN NEW.iu <> '' AND %1 AND %2")
                .arg(garde, paiementsIci(neuf)),
            actualiser(QStringLiteral("f.rowid = NEW.rowid"), {}));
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

QString faiteIci(const QString& p, const QString& f)
{
    return QStringLiteral("(%1.idm = %2.idm AND %2.id = %1.id_facture AND IFNULL(%1.id_enligne, 0) = 0 AND (%1.etat = 'no' OR (%1.id_suc IS %2.id_suc "
                          "AND (IFNULL(%2.date_creation, '') = '' OR IFNULL(%1.date_creation, '') = '' OR %2.date_creation <= %1.date_creation))))")
        .arg(p, f);
}

void tenir(SqliteDb& db)
{
    db.pointDeSauvegarde(QStringLiteral("totaux_hotel"), [&] {
        totaux_ecriture::retirerTriggers(db, QLatin1String(prefixe));
        if (!db.tableExiste(QStringLiteral("hotel_paiements")) || !db.tableExiste(QStringLiteral("hotel_factures"))) return;
        ajouterCle(db);
        creer(db);
        // The payments here counted afresh, then every invoice whose payments are here at their
        // figures; those that lagged go up.
        totaux_ecriture::pendant(db, [&] {
            db.exec(QStringLiteral("DELETE FROM hotel_factures_payes"));
            db.exec(QStringLiteral("INSERT INTO hotel_factures_payes (idm, iu_facture, devise, paye, lignes) SELECT IFNULL(idm, ''), iu_facture, IFNULL(devise, ''), "
                                   "TOTAL(montant), COUNT(*) FROM hotel_paiements WHERE status = '0' AND iu_facture <> '' GROUP BY 1, 2, 3"));
            db.exec(actualiser(QStringLiteral("%1").arg(paiementsIci(QStringLiteral("f"))), QStringLiteral("'no'")));
        });
    });
}
}
