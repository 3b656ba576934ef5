#include "services/schema/totaux_hotel.h"
#include "services/nombres.h"
#include "services/schema/totaux_ecriture.h"
#include "services/sqlite_db.h"
#include <QStringList>

namespace zolt::totaux_hotel {

namespace {
const char* const prefixe = "totaux_hotel_";

QString deviseDe(const QString& f) { return QStringLiteral("COALESCE(NULLIF(%1.devise, ''), 'FC')").arg(f); }

// The part of an invoice's paid amount in the currency `d` that an upgrade could not tie to any
// payment (what the earlier release showed less its payments whose link is known), found by its
// key: 0 for every invoice the upgrade knew whole, and for every invoice made since.
QString avantEn(const QString& idm, const QString& iu, const QString& d)
{
    return QStringLiteral("IFNULL((SELECT a.paye FROM hotel_factures_avant a WHERE a.idm = IFNULL(%1, '') AND a.iu = %2 AND a.devise = %3), 0)").arg(idm, iu, d);
}
QString avantIci(const QString& idm, const QString& iu)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM hotel_factures_avant a WHERE a.idm = IFNULL(%1, '') AND a.iu = %2)").arg(idm, iu);
}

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

// The invoice rows' totals per currency, as rows (f's rowid, idm, iu, d, t), for the invoices that
// `ou` keeps (over `f`): their lines' amounts by currency (a line without one in the invoice's),
// or its currency's `montant_total` when no line gives one.
QString totaux(const QString& ou)
{
    const QString l = lignes(QStringLiteral("f")), d = deviseDe(QStringLiteral("f"));
    return QStringLiteral("SELECT f.rowid AS rid, IFNULL(f.idm, '') AS idm, f.iu AS iu, COALESCE(NULLIF(json_extract(j.value, '$.devise'), ''), %2) AS d, "
                          "TOTAL(json_extract(j.value, '$.montant')) AS t FROM hotel_factures f, json_each(%1) j WHERE j.type = 'object' AND %3 GROUP BY 1, 4 "
                          "UNION ALL SELECT f.rowid, IFNULL(f.idm, ''), f.iu, %2, IFNULL(f.montant_total, 0) FROM hotel_factures f WHERE %3 "
                          "AND NOT EXISTS (SELECT 1 FROM json_each(%1) j WHERE j.type = 'object')")
        .arg(l, d, ou);
}

// The invoice row `r` (NEW or OLD) leaves or takes its owed totals, where `si` holds: read from
// its lines once, when the invoice itself is written (its lines change only then), so that a
// payment finds them by the invoice's key.
QString oublierDus(const QString& r, const QString& si = QStringLiteral("1"))
{
    return QStringLiteral("DELETE FROM hotel_factures_dus WHERE idm = IFNULL(%1.idm, '') AND iu = %1.iu AND %2;").arg(r, si);
}
QString poserDus(const QString& r, const QString& si = QStringLiteral("1"))
{
    return QStringLiteral("INSERT OR REPLACE INTO hotel_factures_dus (idm, iu, devise, du) SELECT idm, iu, d, t FROM (%1);")
        .arg(totaux(QStringLiteral("f.rowid = %1.rowid AND f.iu <> '' AND %2").arg(r, si)));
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

// The status of the invoice row `f` ("annulee" kept) from `reste`, the condition that a currency
// `t.d` of its totals `t.t` is still owed, over its totals `totaux` (rows (d, t)); `partiel`
// where a payment of it counts.
QString statutDe(const QString& f, const QString& totaux, const QString& reste, const QString& paiement)
{
    return QStringLiteral("(CASE WHEN %1.statut = 'annulee' THEN 'annulee' WHEN NOT EXISTS (SELECT 1 FROM %2 t WHERE %3) THEN 'payee' "
                          "WHEN %4 THEN 'partiel' ELSE 'emise' END)")
        .arg(f, totaux, reste, paiement);
}

// The invoice rows read by `lus` (rows rid, annulee, p, du, e, autres, paiement) take those
// figures, only where one changes; `drapeau` as for actualiser.
QString poserFigures(const QString& lus, const QString& drapeau)
{
    return QStringLiteral("UPDATE hotel_factures SET montant_paye = n.p, solde = n.s, statut = n.st%1 FROM (SELECT rid, p, MAX(0, IFNULL(du, 0) - p) AS s, "
                          "CASE WHEN annulee THEN 'annulee' WHEN NOT (IFNULL((du - p) * e >= 0.5, 0) OR autres) THEN 'payee' WHEN paiement THEN 'partiel' "
                          "ELSE 'emise' END AS st FROM (%2)) n WHERE hotel_factures.rowid = n.rid "
                          "AND (ABS(IFNULL(hotel_factures.montant_paye, 0) - n.p) >= 0.005 OR ABS(IFNULL(hotel_factures.solde, 0) - n.s) >= 0.005 "
                          "OR hotel_factures.statut IS NOT n.st);")
        .arg(drapeau.isEmpty() ? QString() : QStringLiteral(", etat = ") + drapeau, lus);
}

// The invoice rows that `ou` keeps (over `f`) take their figures from their payments and owed
// totals here, only where one changes. `drapeau` is the upload flag they are given (an SQL
// expression over the invoice row `hotel_factures` and the new figures `n`).
//
// Each kept entry is read once per invoice, by its key: the paid amount in the invoice's currency
// (its entry and that of the payments without a currency, walked among the invoice's few
// entries rather than sought as a list, which SQLite would build as a temporary table at every
// payment), what it owes there (none where its lines name no amount in it), whether another
// currency of its lines is still owed, and whether a payment counts. The inner selection keeps
// its limit so that SQLite does not merge it into the update, which would read each entry again
// for every place that uses its figure.
QString actualiser(const QString& ou, const QString& drapeau)
{
    const QString d = deviseDe(QStringLiteral("f"));
    const QString p = QStringLiteral("((SELECT TOTAL(c.paye) FROM hotel_factures_payes c WHERE c.idm = f.idm AND c.iu_facture = f.iu AND +c.devise IN (%1, '')) + %2)")
                          .arg(d, avantEn(QStringLiteral("f.idm"), QStringLiteral("f.iu"), d));
    const QString du = QStringLiteral("(SELECT d.du FROM hotel_factures_dus d WHERE d.idm = IFNULL(f.idm, '') AND d.iu = f.iu AND d.devise = %1)").arg(d);
    const QString autres =
        QStringLiteral("EXISTS (SELECT 1 FROM hotel_factures_dus t WHERE t.idm = IFNULL(f.idm, '') AND t.iu = f.iu AND t.devise <> %1 AND (t.du - "
                       "(SELECT TOTAL(c.paye) FROM hotel_factures_payes c WHERE c.idm = f.idm AND c.iu_facture = f.iu AND c.devise = t.devise) - %3) * %2 >= 0.5)")
            .arg(d, echelle(QStringLiteral("t.devise")), avantEn(QStringLiteral("f.idm"), QStringLiteral("f.iu"), QStringLiteral("t.devise")));
    const QString paiement = QStringLiteral("(EXISTS (SELECT 1 FROM hotel_factures_payes c WHERE c.idm = f.idm AND c.iu_facture = f.iu) OR %1)")
                                 .arg(avantIci(QStringLiteral("f.idm"), QStringLiteral("f.iu")));
    const QString lus = QStringLiteral("SELECT f.rowid AS rid, f.statut = 'annulee' AS annulee, %1 AS p, %2 AS du, %3 AS e, %4 AS autres, %5 AS paiement "
                                       "FROM hotel_factures f WHERE %6 LIMIT -1")
                            .arg(p, du, echelle(d), autres, paiement, ou);
    return poserFigures(lus, drapeau);
}

// The invoice of the payment row `r` after the payment moved. The invoice keeps its flag: the
// server keeps its paid amount, balance and status from the payments it holds, so a payment
// written here goes up alone, one received sends nothing back, and the invoice goes up only for
// what its user changed (its lines, a cancellation).
//
// The same figures as actualiser's, read as it reads them (each kept entry once, by its key), but
// for the invoice of the payment's own key and in one pass over its row: the figures are worked
// out beside the row and assigned together, with no selection made first and joined back to the
// invoice (which SQLite builds as a temporary table at every payment). Where no figure changes,
// the row keeps its figures and its flag as they were.
QString suivre(const QString& r)
{
    const QString f = QStringLiteral("hotel_factures");
    const QString d = deviseDe(f);
    const QString idm = r + QStringLiteral(".idm"), iu = r + QStringLiteral(".iu_facture");
    const QString p = QStringLiteral("((SELECT TOTAL(c.paye) FROM hotel_factures_payes c WHERE c.idm = %1.idm AND c.iu_facture = %1.iu_facture AND +c.devise IN (%2, '')) + %3)")
                          .arg(r, d, avantEn(idm, iu, d));
    const QString du = QStringLiteral("(SELECT d.du FROM hotel_factures_dus d WHERE d.idm = IFNULL(%1.idm, '') AND d.iu = %1.iu_facture AND d.devise = %2)").arg(r, d);
    const QString autres =
        QStringLiteral("EXISTS (SELECT 1 FROM hotel_factures_dus t WHERE t.idm = IFNULL(%1.idm, '') AND t.iu = %1.iu_facture AND t.devise <> %2 AND (t.du - "
                       "(SELECT TOTAL(c.paye) FROM hotel_factures_payes c WHERE c.idm = %1.idm AND c.iu_facture = %1.iu_facture AND c.devise = t.devise) - %4) * %3 >= 0.5)")
            .arg(r, d, echelle(QStringLiteral("t.devise")), avantEn(idm, iu, QStringLiteral("t.devise")));
    const QString paiement = QStringLiteral("(EXISTS (SELECT 1 FROM hotel_factures_payes c WHERE c.idm = %1.idm AND c.iu_facture = %1.iu_facture) OR %2)")
                                 .arg(r, avantIci(idm, iu));
    const QString figures =
        QStringLiteral("SELECT p, MAX(0, IFNULL(du, 0) - p) AS s, CASE WHEN %1.statut = 'annulee' THEN 'annulee' WHEN NOT (IFNULL((du - p) * e >= 0.5, 0) OR autres) "
                       "THEN 'payee' WHEN paiement THEN 'partiel' ELSE 'emise' END AS st FROM (SELECT %2 AS p, %3 AS du, %4 AS e, %5 AS autres, %6 AS paiement)")
            .arg(f, p, du, echelle(d), autres, paiement);
    return QStringLiteral("UPDATE hotel_factures SET (montant_paye, solde, statut) = (SELECT CASE WHEN ch THEN p ELSE hotel_factures.montant_paye END, "
                          "CASE WHEN ch THEN s ELSE hotel_factures.solde END, CASE WHEN ch THEN st ELSE hotel_factures.statut END FROM (SELECT p, s, st, "
                          "ABS(IFNULL(hotel_factures.montant_paye, 0) - p) >= 0.005 OR ABS(IFNULL(hotel_factures.solde, 0) - s) >= 0.005 "
                          "OR hotel_factures.statut IS NOT st AS ch FROM (%1))) WHERE idm = %2.idm AND iu = %2.iu_facture AND %2.iu_facture <> '';")
        .arg(figures, r);
}

// The payment row `NEW`'s local link to its invoice here, found by the invoice's key.
QString lier()
{
    return QStringLiteral("UPDATE hotel_paiements SET id_facture = f.id FROM hotel_factures f WHERE hotel_paiements.rowid = NEW.rowid "
                          "AND f.idm = NEW.idm AND f.iu = NEW.iu_facture AND hotel_paiements.id_facture IS NOT f.id;");
}

// The part of each invoice's paid amount that an upgrade could not tie to a payment, per currency,
// and the payments whose link it could not know with the invoice and currency the earlier release
// counted them in (never synchronised; empty on a file made since).
void creerAvant(SqliteDb& db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS hotel_factures_avant (idm TEXT NOT NULL, iu TEXT NOT NULL, devise TEXT NOT NULL, "
                           "paye REAL NOT NULL DEFAULT 0, PRIMARY KEY (idm, iu, devise)) WITHOUT ROWID"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS hotel_paiements_avant (id INTEGER PRIMARY KEY, idm TEXT NOT NULL, iu_facture TEXT NOT NULL, "
                           "devise TEXT NOT NULL, compte INTEGER NOT NULL DEFAULT 1)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_hotel_paiements_avant_facture ON hotel_paiements_avant (idm, iu_facture)"));
}

void creer(SqliteDb& db)
{
    totaux_ecriture::preparer(db);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS hotel_factures_payes (idm TEXT NOT NULL, iu_facture TEXT NOT NULL, devise TEXT NOT NULL, "
                           "paye REAL NOT NULL DEFAULT 0, lignes INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (idm, iu_facture, devise)) WITHOUT ROWID"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS hotel_factures_dus (idm TEXT NOT NULL, iu TEXT NOT NULL, devise TEXT NOT NULL, "
                           "du REAL NOT NULL DEFAULT 0, PRIMARY KEY (idm, iu, devise)) WITHOUT ROWID"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_hotel_paiements_iu_facture ON hotel_paiements (idm, iu_facture, status)"));
    creerAvant(db);
    const QString p = QLatin1String(prefixe), neuf = QStringLiteral("NEW"), vieux = QStringLiteral("OLD");
    const auto trigger = [&](const char* nom, const QString& quand, const QString& corps) {
        db.exec(QStringLiteral("CREATE TRIGGER %1%2 %3 BEGIN %4 %5 %6 END").arg(p, QLatin1String(nom), quand, totaux_ecriture::poser(), corps, totaux_ecriture::lever()));
    };
    // A payment arrives, whichever of it and its invoice comes first.
    trigger("paiement_ajout", QStringLiteral("AFTER INSERT ON hotel_paiements WHEN NEW.iu_facture <> ''"), lier() + entrer(neuf) + suivre(neuf));
    // A payment removed here (no receiving road removes one).
    trigger("paiement_retrait", QStringLiteral("AFTER DELETE ON hotel_paiements WHEN OLD.iu_facture <> ''"), sortir(vieux) + suivre(vieux));
    // A payment changed, cancelled, received again or moved to another invoice: it leaves the
    // entry it was counted in and joins its new one, and both invoices follow.
    trigger("paiement_modification",
            QStringLiteral("AFTER UPDATE OF montant, devise, status, iu_facture, idm ON hotel_paiements WHEN %1")
                .arg(totaux_ecriture::change({"montant", "devise", "status", "iu_facture", "idm"})),
            QStringLiteral("UPDATE hotel_paiements SET id_facture = f.id FROM hotel_factures f WHERE hotel_paiements.rowid = NEW.rowid "
                           "AND NEW.iu_facture IS NOT OLD.iu_facture AND f.idm = NEW.idm AND f.iu = NEW.iu_facture;") +
                sortir(vieux) + entrer(neuf) + suivre(neuf) +
                actualiser(QStringLiteral("f.idm = OLD.idm AND f.iu = OLD.iu_facture AND OLD.iu_facture <> '' AND (OLD.iu_facture IS NOT NEW.iu_facture OR OLD.idm IS NOT NEW.idm)"),
                           {}));
    // A payment whose link an upgrade could not know, counted since in the part of the invoice's
    // paid amount that the earlier release showed (`hotel_factures_avant`), takes its key from a
    // reception or is cancelled: where that release counted it, or where the key names that same
    // invoice, the part gives its amount back (never below nothing), so that the payment counts
    // once, in the invoice its key names, and the invoice it was counted in follows. Its record
    // goes; the invoice of the new key follows by the trigger above.
    const QString enregistre = QStringLiteral("(SELECT %1 FROM hotel_paiements_avant b WHERE b.id = NEW.rowid)");
    const QString cleAvant = QStringLiteral("idm = %1 AND iu = %2 AND devise = %3")
                                 .arg(enregistre.arg(QStringLiteral("b.idm")), enregistre.arg(QStringLiteral("b.iu_facture")), enregistre.arg(QStringLiteral("b.devise")));
    trigger("paiement_avant",
            QStringLiteral("AFTER UPDATE OF iu_facture, status ON hotel_paiements WHEN (NEW.iu_facture <> '' OR NEW.status IS NOT '0') "
                           "AND EXISTS (SELECT 1 FROM hotel_paiements_avant b WHERE b.id = NEW.rowid)"),
            QStringLiteral("UPDATE hotel_factures_avant SET paye = MAX(0, paye - IFNULL(NEW.montant, 0)) WHERE %1 AND (%2 = 1 OR NEW.iu_facture = %3);"
                           "DELETE FROM hotel_factures_avant WHERE paye < 0.005 AND %1;")
                    .arg(cleAvant, enregistre.arg(QStringLiteral("b.compte")), enregistre.arg(QStringLiteral("b.iu_facture"))) +
                actualiser(QStringLiteral("f.idm = %1 AND f.iu = %2").arg(enregistre.arg(QStringLiteral("b.idm")), enregistre.arg(QStringLiteral("b.iu_facture"))), {}) +
                QStringLiteral("DELETE FROM hotel_paiements_avant WHERE id = NEW.rowid;"));
    // The invoice written by a form, an import or a download: its owed totals read from its lines
    // (only then, and only where they change), and the figures of its payments where they are
    // here, its own where none is; its flag stays as its writer set it.
    const QString garde = totaux_ecriture::horsEcriture();
    const QString ici = QStringLiteral("f.iu <> '' AND ") + paiementsIci(QStringLiteral("f"));
    trigger("facture_ajout", QStringLiteral("AFTER INSERT ON hotel_factures WHEN NEW.iu <> ''"),
            QStringLiteral("UPDATE hotel_paiements SET id_facture = NEW.id WHERE idm = NEW.idm AND iu_facture = NEW.iu AND id_facture IS NOT NEW.id;") +
                poserDus(neuf) + actualiser(QStringLiteral("f.rowid = NEW.rowid AND ") + ici, {}));
    const QString lignesChangent = totaux_ecriture::change({"lignes_json", "montant_total", "devise", "iu", "idm"});
    trigger("facture_modification",
            QStringLiteral("AFTER UPDATE OF montant_paye, solde, statut, lignes_json, montant_total, devise, iu, idm ON hotel_factures WHEN %1 AND (%2 OR "
                           "(NEW.iu <> '' AND %3))")
                .arg(garde, lignesChangent, paiementsIci(neuf)),
            oublierDus(vieux, lignesChangent) + poserDus(neuf, lignesChangent) + actualiser(QStringLiteral("f.rowid = NEW.rowid AND ") + ici, {}));
    db.exec(QStringLiteral("CREATE TRIGGER %1facture_retrait AFTER DELETE ON hotel_factures BEGIN %2 END").arg(p, oublierDus(vieux)));
}

// The invoice row `f`'s total in the currency `d` read from its lines (or its `montant_total`
// where no line gives one), and its totals per currency as rows (d, t).
QString totalEn(const QString& f, const QString& d)
{
    return QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM json_each(%1) j WHERE j.type = 'object') THEN (SELECT TOTAL(json_extract(j.value, '$.montant')) "
                          "FROM json_each(%1) j WHERE j.type = 'object' AND COALESCE(NULLIF(json_extract(j.value, '$.devise'), ''), %2) = %3) "
                          "WHEN %3 = %2 THEN IFNULL(%4.montant_total, 0) ELSE 0 END)")
        .arg(lignes(f), deviseDe(f), d, f);
}
QString totauxLignes(const QString& f)
{
    const QString l = lignes(f), d = deviseDe(f);
    return QStringLiteral("(SELECT x.d AS d, TOTAL(x.m) AS t FROM (SELECT COALESCE(NULLIF(json_extract(j.value, '$.devise'), ''), %2) AS d, "
                          "json_extract(j.value, '$.montant') AS m FROM json_each(%1) j WHERE j.type = 'object' "
                          "UNION ALL SELECT %2, IFNULL(%3.montant_total, 0) WHERE NOT EXISTS (SELECT 1 FROM json_each(%1) j WHERE j.type = 'object')) x "
                          "GROUP BY x.d)")
        .arg(l, d, f);
}
// The live payments of the invoice row `f` in the currency `d`, summed afresh.
QString payeAfresh(const QString& f, const QString& d)
{
    return QStringLiteral("((SELECT TOTAL(p.montant) FROM hotel_paiements p WHERE p.idm = %1.idm AND p.iu_facture = %1.iu AND p.status = '0' "
                          "AND COALESCE(NULLIF(p.devise, ''), %2) = %3) + %4)")
        .arg(f, deviseDe(f), d, avantEn(f + QStringLiteral(".idm"), f + QStringLiteral(".iu"), d));
}
}

QString payeFacture(const QString& f) { return payeAfresh(f, deviseDe(f)); }

QString soldeFacture(const QString& f) { return QStringLiteral("MAX(0, %1 - %2)").arg(totalEn(f, deviseDe(f)), payeFacture(f)); }

QString statutFacture(const QString& f)
{
    return statutDe(f, totauxLignes(f), QStringLiteral("(t.t - %1) * %2 >= 0.5").arg(payeAfresh(f, QStringLiteral("t.d")), echelle(QStringLiteral("t.d"))),
                    QStringLiteral("(EXISTS (SELECT 1 FROM hotel_paiements p WHERE p.idm = %1.idm AND p.iu_facture = %1.iu AND p.status = '0') OR %2)")
                        .arg(f, avantIci(f + QStringLiteral(".idm"), f + QStringLiteral(".iu"))));
}

QString paiementsIci(const QString& f)
{
    return QStringLiteral("(EXISTS (SELECT 1 FROM hotel_paiements p WHERE p.idm = %1.idm AND p.iu_facture = %1.iu) OR %2)")
        .arg(f, avantIci(f + QStringLiteral(".idm"), f + QStringLiteral(".iu")));
}

void ajouterCle(SqliteDb& db)
{
    if (db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('hotel_paiements') WHERE name = 'iu_facture'")).isEmpty())
        db.exec(QStringLiteral("ALTER TABLE hotel_paiements ADD COLUMN iu_facture TEXT NOT NULL DEFAULT ''"));
}

QString faiteIci(const QString& p, const QString& f)
{
    return QStringLiteral("(%1.idm = %2.idm AND %2.id = %1.id_facture AND IFNULL(%1.id_enligne, 0) = 0 AND %1.etat = 'no')").arg(p, f);
}

void retenirIncertains(SqliteDb& db, const QString& incertains)
{
    creerAvant(db);
    db.exec(QStringLiteral("INSERT OR IGNORE INTO hotel_paiements_avant (id, idm, iu_facture, devise) SELECT p.rowid, IFNULL(f.idm, ''), f.iu, "
                           "COALESCE(NULLIF(p.devise, ''), %1) FROM (%2) s JOIN hotel_paiements p ON p.rowid = s.pid JOIN hotel_factures f ON f.rowid = s.fid "
                           "WHERE p.status = '0' AND f.iu <> ''")
                .arg(deviseDe(QStringLiteral("f")), incertains));
}

void poserAvant(SqliteDb& db)
{
    creerAvant(db);
    const QString d = deviseDe(QStringLiteral("f"));
    const QString aRetenir = QStringLiteral("EXISTS (SELECT 1 FROM hotel_paiements_avant b WHERE b.idm = IFNULL(f.idm, '') AND b.iu_facture = f.iu)");
    // In its own currency, what it showed paid less its payments known here; in another, the
    // payments the earlier release counted there.
    db.exec(QStringLiteral("INSERT OR IGNORE INTO hotel_factures_avant (idm, iu, devise, paye) SELECT idm, iu, d, reste FROM (SELECT IFNULL(f.idm, '') AS idm, "
                           "f.iu AS iu, %1 AS d, IFNULL(f.montant_paye, 0) - (SELECT TOTAL(p.montant) FROM hotel_paiements p WHERE p.idm = f.idm "
                           "AND p.iu_facture = f.iu AND p.status = '0' AND COALESCE(NULLIF(p.devise, ''), %1) = %1) AS reste FROM hotel_factures f "
                           "WHERE f.iu <> '' AND %2) WHERE reste >= 0.005")
                .arg(d, aRetenir));
    db.exec(QStringLiteral("INSERT OR IGNORE INTO hotel_factures_avant (idm, iu, devise, paye) SELECT b.idm, b.iu_facture, b.devise, TOTAL(p.montant) "
                           "FROM hotel_paiements_avant b JOIN hotel_paiements p ON p.rowid = b.id JOIN hotel_factures f ON IFNULL(f.idm, '') = b.idm AND f.iu = b.iu_facture "
                           "WHERE b.devise <> %1 GROUP BY 1, 2, 3 HAVING TOTAL(p.montant) >= 0.005")
                .arg(d));
    // Where that part is less than the payments recorded for it, nothing says which of them the
    // earlier release counted: one that later takes another invoice's key, or is cancelled, then
    // leaves the part as it is, and only its own invoice's key takes its amount out of it.
    db.exec(QStringLiteral("UPDATE hotel_paiements_avant SET compte = 0 WHERE compte = 1 AND IFNULL((SELECT a.paye FROM hotel_factures_avant a "
                           "WHERE a.idm = hotel_paiements_avant.idm AND a.iu = hotel_paiements_avant.iu_facture AND a.devise = hotel_paiements_avant.devise), 0) "
                           "< (SELECT TOTAL(p.montant) FROM hotel_paiements_avant b JOIN hotel_paiements p ON p.rowid = b.id WHERE b.idm = hotel_paiements_avant.idm "
                           "AND b.iu_facture = hotel_paiements_avant.iu_facture AND b.devise = hotel_paiements_avant.devise) - 0.005"));
}

void lierAuxParents(SqliteDb& db)
{
    struct Lien {
        const char* table;
        const char* colonne;   // the parent's row number here
        const char* cle;       // the parent's key
        const char* parent;
        bool ajouter;          // the key's column is made here
    };
    static const Lien liens[] = {
        {"hotel_factures", "id_sejour", "sejour_iu", "hotel_sejours", false},
        {"hotel_consommations", "id_sejour", "iu_sejour", "hotel_sejours", true},
        {"hotel_garanties", "id_locataire", "iu_locataire", "hotel_locataires", true},
        {"hotel_loyers", "id_locataire", "iu_locataire", "hotel_locataires", true},
    };
    for (const Lien& l : liens) {
        if (!db.tableExiste(QLatin1String(l.table)) || !db.tableExiste(QLatin1String(l.parent))) continue;
        const QString t = QLatin1String(l.table), c = QLatin1String(l.colonne), k = QLatin1String(l.cle), p = QLatin1String(l.parent);
        if (l.ajouter) {
            if (db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('%1') WHERE name = '%2'").arg(t, k)).isEmpty())
                db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT NOT NULL DEFAULT ''").arg(t, k));
            // A row written here names its parent by this device's row number: it takes the
            // parent's key with it, which its upload carries. A received row ('ok') takes nothing
            // from its number, which is its sender's.
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS hotel_cle_%2_%1 AFTER INSERT ON %1 WHEN NEW.%3 = '' AND NEW.%2 <> 0 AND "
                                   "NEW.etat IS NOT 'ok' BEGIN UPDATE %1 SET %3 = (SELECT p.iu FROM %4 p WHERE p.id = NEW.%2) "
                                   "WHERE rowid = NEW.rowid AND EXISTS (SELECT 1 FROM %4 p WHERE p.id = NEW.%2 AND p.iu <> ''); END")
                        .arg(t, c, k, p));
            // The rows waiting to go up take it now; those held as sent or received have no
            // number known to be this device's.
            db.exec(QStringLiteral("UPDATE %1 SET %3 = p.iu FROM %4 p WHERE %1.etat = 'no' AND %1.%3 = '' AND %1.%2 <> 0 AND p.id = %1.%2 AND p.iu <> ''")
                        .arg(t, c, k, p));
        }
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_%2 ON %1 (idm, %2)").arg(t, k));
        // A parent written after its rows (received later) links those that name it by its key.
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS hotel_lien_%1_%4 AFTER INSERT ON %4 WHEN NEW.iu <> '' BEGIN "
                               "UPDATE %1 SET %2 = NEW.id WHERE idm = NEW.idm AND %3 = NEW.iu AND %2 IS NOT NEW.id; END")
                    .arg(t, c, k, p));
    }
}

void remplacerTriggers(SqliteDb& db)
{
    db.pointDeSauvegarde(QStringLiteral("totaux_hotel_triggers"), [&] {
        totaux_ecriture::retirerTriggers(db, QLatin1String(prefixe));
        if (!db.tableExiste(QStringLiteral("hotel_paiements")) || !db.tableExiste(QStringLiteral("hotel_factures"))) return;
        ajouterCle(db);
        creer(db);
    });
}

void tenir(SqliteDb& db)
{
    db.pointDeSauvegarde(QStringLiteral("totaux_hotel"), [&] {
        totaux_ecriture::retirerTriggers(db, QLatin1String(prefixe));
        if (!db.tableExiste(QStringLiteral("hotel_paiements")) || !db.tableExiste(QStringLiteral("hotel_factures"))) return;
        ajouterCle(db);
        creer(db);
        // The payments here and every invoice's owed totals counted afresh, then every invoice
        // whose payments are here at its figures; those that lagged go up.
        totaux_ecriture::pendant(db, [&] {
            db.exec(QStringLiteral("DELETE FROM hotel_factures_payes"));
            db.exec(QStringLiteral("INSERT INTO hotel_factures_payes (idm, iu_facture, devise, paye, lignes) SELECT IFNULL(idm, ''), iu_facture, IFNULL(devise, ''), "
                                   "TOTAL(montant), COUNT(*) FROM hotel_paiements WHERE status = '0' AND iu_facture <> '' GROUP BY 1, 2, 3"));
            db.exec(QStringLiteral("DELETE FROM hotel_factures_dus"));
            db.exec(QStringLiteral("INSERT OR REPLACE INTO hotel_factures_dus (idm, iu, devise, du) SELECT idm, iu, d, t FROM (%1)").arg(totaux(QStringLiteral("f.iu <> ''"))));
            // An invoice some of whose payments' links could not be known keeps the paid amount
            // the earlier release showed (its part tied to no payment makes it up), its balance
            // and status following that amount, and goes up for none of it: nothing here knows
            // better than the server.
            const QString inconnus = QStringLiteral("EXISTS (SELECT 1 FROM hotel_paiements_avant b WHERE b.idm = IFNULL(f.idm, '') AND b.iu_facture = f.iu)");
            const QString ici = QStringLiteral("f.iu <> '' AND ") + paiementsIci(QStringLiteral("f"));
            db.exec(actualiser(ici + QStringLiteral(" AND NOT ") + inconnus, QStringLiteral("'no'")));
            db.exec(actualiser(ici + QStringLiteral(" AND ") + inconnus, {}));
        });
    });
}
}
