#include "services/schema/totaux_consultations.h"
#include "plateforme/journal.h"
#include "services/schema/totaux_ecriture.h"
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

QString recu(const QString& r) { return QStringLiteral("%1.id_categorie = 'CONSULTATION'").arg(r); }
QString part(const QString& r) { return QStringLiteral("(CASE WHEN %1.status = '0' THEN IFNULL(%1.pv, 0) ELSE 0 END)").arg(r); }
QString cle(const QString& r) { return QStringLiteral("idm = %1.idm AND id_suc = %1.id_suc AND iu = %1.id_produit").arg(r); }
QString autre(const QString& r)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ventes v WHERE v.id_categorie = 'CONSULTATION' AND v.idm = %1.idm AND v.id_suc = %1.id_suc "
                          "AND v.id_produit = %1.id_produit AND v.rowid <> %1.rowid)")
        .arg(r);
}
QString drapeau(const QString& serveur) { return QStringLiteral("etat = CASE WHEN %1 THEN etat ELSE 'no' END").arg(serveur); }

// A receipt `r` arrives: added to a consultation whose other receipts are here, or setting the
// paid amount of one that has none here. `serveur` tells a change that comes from the server,
// `si` when `r` counts at all. Only a total that changes is written.
QString arrivee(const QString& r, const QString& serveur, const QString& si)
{
    const QString p = part(r), nouveau = QStringLiteral("(IFNULL(montant_paye, 0) + %1)").arg(p);
    return QStringLiteral("UPDATE consultations SET montant_paye = %1, statut_paiement = %2, %3 WHERE %4 AND %5 AND %6 <> 0 AND %7;"
                          "UPDATE consultations SET montant_paye = %6, statut_paiement = %8, %3 WHERE %4 AND %5 AND montant_paye IS NOT %6 AND NOT %7;")
        .arg(nouveau, statutDe(nouveau), drapeau(serveur), si, cle(r), p, autre(r), statutDe(p));
}

QString depart(const QString& r, const QString& serveur, const QString& si)
{
    const QString p = part(r), nouveau = QStringLiteral("(IFNULL(montant_paye, 0) - %1)").arg(p);
    return QStringLiteral("UPDATE consultations SET montant_paye = %1, statut_paiement = %2, %3 WHERE %4 AND %5 AND %6 <> 0;")
        .arg(nouveau, statutDe(nouveau), drapeau(serveur), si, cle(r), p);
}
}

QString somme(const QString& ligne)
{
    return QStringLiteral("(SELECT TOTAL(v.pv) FROM ventes v WHERE v.id_categorie = 'CONSULTATION' AND v.idm = %1.idm AND v.id_suc = %1.id_suc "
                          "AND v.id_produit = %1.iu AND v.status = '0')")
        .arg(ligne);
}

QString ici(const QString& ligne)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ventes v WHERE v.id_categorie = 'CONSULTATION' AND v.idm = %1.idm AND v.id_suc = %1.id_suc "
                          "AND v.id_produit = %1.iu)")
        .arg(ligne);
}

bool tenir(SqliteDb& db)
{
    if (!db.tableExiste(QStringLiteral("ventes")) || !db.tableExiste(QStringLiteral("consultations"))) return false;
    try {
        db.pointDeSauvegarde(QStringLiteral("totaux_consultations"), [&] {
            totaux_ecriture::retirerTriggers(db, QStringLiteral("totaux_consultations_"));
            totaux_ecriture::preparer(db);
            db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_consultations_cle ON consultations (idm, id_suc, iu)"));
            // The receipts alone, with every column their sum reads: a shop's sale line is not in it.
            db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ventes_recus_consultation ON ventes (idm, id_suc, id_produit, status, pv, id_categorie) "
                                   "WHERE id_categorie = 'CONSULTATION'"));
            const auto trigger = [&](const char* nom, const QString& quand, const QString& corps) {
                db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_consultations_%1 %2 BEGIN %3 %4 %5 END")
                            .arg(QLatin1String(nom), quand, totaux_ecriture::poser(), corps, totaux_ecriture::lever()));
            };
            const QString serveur = QStringLiteral("NEW.etat = 'ok'"), jamais = QStringLiteral("0"), toujours = QStringLiteral("1");
            const QString vieux = QStringLiteral("OLD"), neuf = QStringLiteral("NEW");
            trigger("vente_ajout", QStringLiteral("AFTER INSERT ON ventes WHEN ") + recu(neuf), arrivee(neuf, serveur, toujours));
            trigger("vente_retrait", QStringLiteral("AFTER DELETE ON ventes WHEN ") + recu(vieux), depart(vieux, jamais, toujours));
            // A receipt moved to another consultation or its amount changed: the one it left and
            // the one it joins (its status with them).
            trigger("vente_modification",
                    QStringLiteral("AFTER UPDATE OF idm, id_suc, id_produit, id_categorie, pv ON ventes WHEN (%1 OR %2) AND %3")
                        .arg(recu(vieux), recu(neuf), totaux_ecriture::change({"idm", "id_suc", "id_produit", "id_categorie", "pv"})),
                    depart(vieux, serveur, recu(vieux)) + arrivee(neuf, serveur, recu(neuf)));
            // A receipt cancelled or confirmed, nothing else changed: its consultation moved by
            // the difference. Every statement that changes a status compiles this trigger, not
            // the one above.
            const QString ecart = QStringLiteral("(%1 - %2)").arg(part(neuf), part(vieux)),
                          nouveau = QStringLiteral("(IFNULL(montant_paye, 0) + %1)").arg(ecart);
            trigger("vente_statut",
                    QStringLiteral("AFTER UPDATE OF status ON ventes WHEN %1 AND OLD.status IS NOT NEW.status AND %2")
                        .arg(recu(neuf), totaux_ecriture::memes({"idm", "id_suc", "id_produit", "id_categorie", "pv"})),
                    QStringLiteral("UPDATE consultations SET montant_paye = %1, statut_paiement = %2, %3 WHERE %4 AND %5 <> 0;")
                        .arg(nouveau, statutDe(nouveau), drapeau(serveur), cle(neuf), ecart));
            // The consultation row written by its form, a payment screen or a download: its
            // receipts' sum where they are here, what was written where none is.
            const QString lecture = QStringLiteral("(SELECT COUNT(*) AS n, TOTAL(CASE WHEN v.status = '0' THEN v.pv END) AS t FROM ventes v "
                                                   "WHERE v.id_categorie = 'CONSULTATION' AND v.idm = NEW.idm AND v.id_suc = NEW.id_suc AND v.id_produit = NEW.iu)");
            const QString correction = QStringLiteral("UPDATE consultations SET montant_paye = s.t, statut_paiement = %1 FROM %2 s "
                                                      "WHERE consultations.rowid = NEW.rowid AND s.n > 0 AND (consultations.montant_paye IS NOT s.t "
                                                      "OR consultations.statut_paiement IS NOT %1);")
                                           .arg(statutDe(QStringLiteral("s.t")), lecture);
            const QString garde = totaux_ecriture::horsEcriture();
            trigger("consultation_ajout", QStringLiteral("AFTER INSERT ON consultations WHEN ") + garde, correction);
            trigger("consultation_modification",
                    QStringLiteral("AFTER UPDATE OF montant_paye, statut_paiement, cout_consultation, iu, idm, id_suc ON consultations WHEN ") + garde,
                    correction);
            // The paid amounts of the consultations whose receipts are here, as they give them
            // now; those that drifted go up. One received from the server without its receipts
            // keeps the server's figure, and an appointment, which no receipt pays, its status.
            totaux_ecriture::pendant(db, [&] {
                db.exec(QStringLiteral("UPDATE consultations SET montant_paye = s.t, statut_paiement = %1, etat = 'no' FROM (SELECT v.idm, v.id_suc, "
                                       "v.id_produit, TOTAL(CASE WHEN v.status = '0' THEN v.pv END) AS t FROM ventes v WHERE v.id_categorie = 'CONSULTATION' "
                                       "GROUP BY v.idm, v.id_suc, v.id_produit) s WHERE consultations.idm = s.idm AND consultations.id_suc = s.id_suc "
                                       "AND consultations.iu = s.id_produit AND consultations.montant_paye IS NOT s.t")
                            .arg(statutDe(QStringLiteral("s.t"))));
            });
        });
        return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ Totaux payés des consultations : ") + QString::fromUtf8(e.what()));
        return false;
    }
}
}
