#include "services/schema/totaux_consultations.h"
#include "plateforme/journal.h"
#include "services/sqlite_db.h"

namespace zolt::totaux_consultations {

namespace {
// The payment status of a paid amount, as a consultation's record and its payments write it: at
// the cent, nothing paid, the cost covered, or a part of it.
QString statutDe(const QString& s)
{
    return QStringLiteral("CASE WHEN ROUND(%1 * 100) <= 0 THEN 'Non Payé' WHEN ROUND(%1 * 100) >= ROUND(cout_consultation * 100) THEN 'Payé' "
                          "ELSE 'Incomplet' END")
        .arg(s);
}

// The consultation a receipt `r` (NEW or OLD) pays takes its sum again; only a total that
// changes is written.
QString majConsultation(const QString& r, const QString& recu)
{
    const QString s = somme(QStringLiteral("consultations"));
    return QStringLiteral("UPDATE consultations SET montant_paye = %1, statut_paiement = %2, etat = CASE WHEN %3 THEN etat ELSE 'no' END "
                          "WHERE idm = %4.idm AND id_suc = %4.id_suc AND iu = %4.id_produit AND montant_paye IS NOT %1;")
        .arg(s, statutDe(s), recu, r);
}
}

QString somme(const QString& ligne)
{
    return QStringLiteral("(SELECT TOTAL(v.pv) FROM ventes v WHERE v.id_produit = %1.iu AND v.status = '0' AND v.idm = %1.idm AND v.id_suc = %1.id_suc)")
        .arg(ligne);
}

bool tenir(SqliteDb& db)
{
    if (!db.tableExiste(QStringLiteral("ventes")) || !db.tableExiste(QStringLiteral("consultations"))) return false;
    try {
        db.pointDeSauvegarde(QStringLiteral("totaux_consultations"), [&] {
            db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_consultations_cle ON consultations (idm, id_suc, iu)"));
            const QString recu = QStringLiteral("NEW.etat = 'ok'"), recu0 = QStringLiteral("0");
            const QString recue = QStringLiteral("%1.id_categorie = 'CONSULTATION' AND %1.status = '0'");
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_consultations_vente_ajout AFTER INSERT ON ventes WHEN %1 BEGIN %2 END")
                        .arg(recue.arg(QStringLiteral("NEW")), majConsultation(QStringLiteral("NEW"), recu)));
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_consultations_vente_retrait AFTER DELETE ON ventes WHEN %1 BEGIN %2 END")
                        .arg(recue.arg(QStringLiteral("OLD")), majConsultation(QStringLiteral("OLD"), recu0)));
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_consultations_vente_modification AFTER UPDATE OF idm, id_suc, id_produit, id_categorie, "
                                   "status, pv ON ventes WHEN (%1) OR (%2) BEGIN %3 %4 END")
                        .arg(recue.arg(QStringLiteral("OLD")), recue.arg(QStringLiteral("NEW")), majConsultation(QStringLiteral("OLD"), recu),
                             majConsultation(QStringLiteral("NEW"), recu)));
            // The paid amounts of the consultations whose receipts are here, as they give them
            // now; those that drifted go up. One received from the server without its receipts
            // keeps the server's figure, and an appointment, which no receipt pays, its status.
            const QString s = somme(QStringLiteral("consultations"));
            db.exec(QStringLiteral("UPDATE consultations SET montant_paye = %1, statut_paiement = %2, etat = 'no' WHERE montant_paye IS NOT %1 "
                                   "AND EXISTS (SELECT 1 FROM ventes v WHERE v.id_produit = consultations.iu AND v.idm = consultations.idm "
                                   "AND v.id_suc = consultations.id_suc)")
                        .arg(s, statutDe(s)));
        });
        return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ Totaux payés des consultations : ") + QString::fromUtf8(e.what()));
        return false;
    }
}
}
