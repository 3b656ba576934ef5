#include "services/schema/totaux_hopital.h"
#include "plateforme/journal.h"
#include "services/schema/totaux_ecriture.h"
#include "services/sqlite_db.h"

namespace zolt::totaux_hopital {

namespace {
// The receipts of stay `cle` in the branch of row `ligne`, live or not. A stay's key names a few
// rows; the branch names all its sales, which the planner would otherwise walk through an index
// that leads with it: the unary plus keeps the look-up on the key.
QString recusDe(const QString& cle, const QString& ligne)
{
    return QStringLiteral("FROM ventes v WHERE v.id_produit = %1 AND +v.idm = %2.idm AND +v.id_suc = %2.id_suc AND v.nature = 'HOSPITALISATION'").arg(cle, ligne);
}

QString ouvert(const QString& p) { return QStringLiteral("IFNULL(%1.iu_hospital, 'no') NOT IN ('no', '')").arg(p); }

// A column of the patient's latest live discharge record.
QString dernierLitige(const QString& p, const QString& colonne)
{
    return QStringLiteral("(SELECT l.%2 FROM litigeHopital l WHERE l.idpatient = %1.iu AND l.idm = %1.idm AND l.id_suc = %1.id_suc AND l.status = 0 "
                          "ORDER BY l.iu DESC, l.id DESC LIMIT 1)")
        .arg(p, colonne);
}

// The open stay's billed items of the patient, live or not.
QString elementsDe(const QString& p)
{
    return QStringLiteral("FROM facturepatient f WHERE f.idpatient = %1.iu AND f.idm = %1.idm AND f.id_suc = %1.id_suc AND CAST(f.etat AS TEXT) = '0'").arg(p);
}

QString drapeau(const QString& recu) { return QStringLiteral("etat = CASE WHEN %1 THEN etat ELSE 'no' END").arg(recu); }

// The patients `p` picks (a condition over `p`) take their stay and consultation totals from
// their rows, each computed once; only a patient whose figure changes is written.
QString deriver(const QString& choix, const QString& recu)
{
    return QStringLiteral("UPDATE patients SET total_paye_hospit = d.ph, total_hospit = d.th, total_paye = d.tp, etat = CASE WHEN %2 THEN patients.etat ELSE 'no' END "
                          "FROM (SELECT p.rowid AS r, IFNULL(%3, p.total_paye_hospit) AS ph, IFNULL(%4, p.total_hospit) AS th, IFNULL(%5, p.total_paye) AS tp "
                          "FROM patients p WHERE %1) AS d WHERE patients.rowid = d.r AND (patients.total_paye_hospit IS NOT d.ph "
                          "OR patients.total_hospit IS NOT d.th OR patients.total_paye IS NOT d.tp);")
        .arg(choix, recu, payeHospit(QStringLiteral("p")), totalHospit(QStringLiteral("p")), payeConsultation(QStringLiteral("p")));
}

// A receipt `r` (NEW or OLD) of a stay: what it counts, and whether another receipt of its stay
// is here, which says whether the holders already equal their rows or still stand at the figure
// they came with.
QString vif(const QString& r) { return QStringLiteral("(CASE WHEN CAST(%1.status AS TEXT) = '0' THEN IFNULL(%1.pv, 0) ELSE 0 END)").arg(r); }
QString autresRecus(const QString& r)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ventes v WHERE v.id_produit = %1.id_produit AND +v.idm = %1.idm AND +v.id_suc = %1.id_suc "
                          "AND v.nature = 'HOSPITALISATION' AND v.rowid <> %1.rowid)")
        .arg(r);
}
QString avecRecu(const QString& colonne, const QString& r)
{
    return QStringLiteral("(CASE WHEN %1 THEN ROUND(%2 + %3, 4) ELSE %3 END)").arg(autresRecus(r), colonne, vif(r));
}

// The stay's discharge records and its patient, while in a bed, take receipt `r` in; the first
// receipt here sets them to itself.
QString ajoutRecu(const QString& r, const QString& recu)
{
    const QString sejour = QStringLiteral("iu_hospital = %1.id_produit AND idm = %1.idm AND id_suc = %1.id_suc AND %1.nature = 'HOSPITALISATION'").arg(r);
    const QString l = avecRecu(QStringLiteral("paye"), r), p = avecRecu(QStringLiteral("total_paye_hospit"), r);
    return QStringLiteral("UPDATE litigeHopital SET paye = %1, %2 WHERE %3 AND paye IS NOT %1; "
                          "UPDATE patients SET total_paye_hospit = %4, %2 WHERE %3 AND %5.id_produit NOT IN ('no', '') AND total_paye_hospit IS NOT %4;")
        .arg(l, drapeau(recu), sejour, p, r);
}

QString retraitRecu(const QString& r, const QString& recu)
{
    const QString sejour = QStringLiteral("iu_hospital = %1.id_produit AND idm = %1.idm AND id_suc = %1.id_suc AND %1.nature = 'HOSPITALISATION' AND %2 <> 0")
                               .arg(r, vif(r));
    return QStringLiteral("UPDATE litigeHopital SET paye = ROUND(paye - %1, 4), %2 WHERE %3; "
                          "UPDATE patients SET total_paye_hospit = ROUND(total_paye_hospit - %1, 4), %2 WHERE %3 AND %4.id_produit NOT IN ('no', '');")
        .arg(vif(r), drapeau(recu), sejour, r);
}

// A billed item `f` of an open stay, and its patient while in a bed.
QString vifElement(const QString& f)
{
    return QStringLiteral("(CASE WHEN CAST(%1.status AS TEXT) = '0' AND CAST(%1.etat AS TEXT) = '0' THEN IFNULL(%1.prix, 0) ELSE 0 END)").arg(f);
}
QString patientAuLit(const QString& f)
{
    return QStringLiteral("iu = %1.idpatient AND idm = %1.idm AND id_suc = %1.id_suc AND IFNULL(iu_hospital, 'no') NOT IN ('no', '') "
                          "AND CAST(%1.etat AS TEXT) = '0'")
        .arg(f);
}
QString ajoutElement(const QString& f, const QString& recu)
{
    const QString autres = QStringLiteral("EXISTS (SELECT 1 FROM facturepatient x WHERE x.idpatient = %1.idpatient AND x.idm = %1.idm AND x.id_suc = %1.id_suc "
                                          "AND CAST(x.etat AS TEXT) = '0' AND x.rowid <> %1.rowid)")
                               .arg(f);
    const QString n = QStringLiteral("(CASE WHEN %1 THEN ROUND(total_hospit + %2, 4) ELSE %2 END)").arg(autres, vifElement(f));
    return QStringLiteral("UPDATE patients SET total_hospit = %1, %2 WHERE %3 AND total_hospit IS NOT %1;").arg(n, drapeau(recu), patientAuLit(f));
}
QString retraitElement(const QString& f, const QString& recu)
{
    return QStringLiteral("UPDATE patients SET total_hospit = ROUND(total_hospit - %1, 4), %2 WHERE %3 AND %1 <> 0;").arg(vifElement(f), drapeau(recu), patientAuLit(f));
}

// A discharged patient copies his latest live discharge record, the one `l` (NEW or OLD) names
// him in; with none left he keeps his figures.
QString copieLitige(const QString& l, const QString& recu)
{
    return QStringLiteral("UPDATE patients SET total_paye_hospit = d.paye, total_hospit = d.montant, etat = CASE WHEN %2 THEN patients.etat ELSE 'no' END "
                          "FROM (SELECT x.paye, x.montant FROM litigeHopital x WHERE x.idpatient = %1.idpatient AND x.idm = %1.idm AND x.id_suc = %1.id_suc "
                          "AND x.status = 0 ORDER BY x.iu DESC, x.id DESC LIMIT 1) AS d "
                          "WHERE patients.iu = %1.idpatient AND patients.idm = %1.idm AND patients.id_suc = %1.id_suc AND NOT %3 "
                          "AND (patients.total_paye_hospit IS NOT d.paye OR patients.total_hospit IS NOT d.montant);")
        .arg(l, recu, ouvert(QStringLiteral("patients")));
}

// A discharge record `l` whose stay's receipts are here takes their sum.
QString resommer(const QString& l, const QString& condition)
{
    const QString s = payeSejour(QStringLiteral("litigeHopital"));
    return QStringLiteral("UPDATE litigeHopital SET paye = %1 WHERE rowid = %2.rowid AND %3 AND %4 AND paye IS NOT %1;")
        .arg(s, l, recusIci(QStringLiteral("litigeHopital")), condition);
}

bool aColonne(SqliteDb& db, const QString& table, const QString& colonne)
{
    for (const QVariantMap& c : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        if (c.value(QStringLiteral("name")).toString() == colonne) return true;
    return false;
}

// The three triggers that keep totals over the rows of `table` that `filtre` (over NEW or OLD)
// keeps: a row's arrival adds it, its removal takes it off, a change of one of `colonnes` does
// both. `recu` is the condition under which an arrival or a change comes from the server; a
// removal is always local.
using Mouvement = QString (*)(const QString& ligne, const QString& recu);
void suivreLignes(SqliteDb& db, const QString& nom, const QString& table, const QString& colonnes, const QString& filtre, Mouvement ajout,
                  Mouvement retrait, const QString& recu, const QString& quandChange = QStringLiteral("1"))
{
    const QString local = QStringLiteral("0"), neuf = QStringLiteral("NEW"), ancien = QStringLiteral("OLD");
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_%1_ajout AFTER INSERT ON %2 WHEN %3 BEGIN %4 END")
                .arg(nom, table, filtre.arg(neuf), ajout(neuf, recu)));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_%1_retrait AFTER DELETE ON %2 WHEN %3 BEGIN %4 END")
                .arg(nom, table, filtre.arg(ancien), retrait(ancien, local)));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_%1_modification AFTER UPDATE OF %2 ON %3 WHEN ((%4) OR (%5)) AND %8 BEGIN %6 %7 END")
                .arg(nom, colonnes, table, filtre.arg(ancien), filtre.arg(neuf), retrait(ancien, recu), ajout(neuf, recu), quandChange));
}
}

QString payeSejour(const QString& ligne)
{
    return QStringLiteral("(SELECT TOTAL(v.pv) %1 AND CAST(v.status AS TEXT) = '0')").arg(recusDe(ligne + QStringLiteral(".iu_hospital"), ligne));
}

QString recusIci(const QString& ligne) { return QStringLiteral("EXISTS (SELECT 1 %1)").arg(recusDe(ligne + QStringLiteral(".iu_hospital"), ligne)); }

QString payeHospit(const QString& p)
{
    const QString recus = recusDe(p + QStringLiteral(".iu_hospital"), p);
    return QStringLiteral("(CASE WHEN %1 THEN (CASE WHEN EXISTS (SELECT 1 %2) THEN (SELECT TOTAL(v.pv) %2 AND CAST(v.status AS TEXT) = '0') END) ELSE %3 END)")
        .arg(ouvert(p), recus, dernierLitige(p, QStringLiteral("paye")));
}

QString totalHospit(const QString& p)
{
    const QString elements = elementsDe(p);
    return QStringLiteral("(CASE WHEN %1 THEN (CASE WHEN EXISTS (SELECT 1 %2) THEN (SELECT TOTAL(f.prix) %2 AND CAST(f.status AS TEXT) = '0') END) ELSE %3 END)")
        .arg(ouvert(p), elements, dernierLitige(p, QStringLiteral("montant")));
}

QString payeConsultation(const QString& p)
{
    return QStringLiteral("(SELECT c.montant_paye FROM consultations c WHERE c.iu = %1.derniere_consultation AND c.idm = %1.idm AND c.id_suc = %1.id_suc "
                          "ORDER BY c.rowid DESC LIMIT 1)")
        .arg(p);
}

bool tenir(SqliteDb& db)
{
    for (const char* t : {"ventes", "patients", "litigeHopital", "facturepatient", "consultations"})
        if (!db.tableExiste(QString::fromLatin1(t))) return false;
    try {
        db.pointDeSauvegarde(QStringLiteral("totaux_hopital"), [&] {
            // Made again from scratch: a file that ran an earlier form of these keeps none of it.
            totaux_ecriture::retirerTriggers(db, QStringLiteral("totaux_hopital_"));
            for (const char* i : {"CREATE INDEX IF NOT EXISTS idx_patients_cle ON patients (idm, id_suc, iu)",
                                  "CREATE INDEX IF NOT EXISTS idx_patients_sejour ON patients (idm, id_suc, iu_hospital)",
                                  "CREATE INDEX IF NOT EXISTS idx_patients_consultation ON patients (idm, id_suc, derniere_consultation)",
                                  "CREATE INDEX IF NOT EXISTS idx_litiges_sejour ON litigeHopital (iu_hospital, idm, id_suc)",
                                  "CREATE INDEX IF NOT EXISTS idx_litiges_patient ON litigeHopital (idpatient, idm, id_suc, status, iu)",
                                  "CREATE INDEX IF NOT EXISTS idx_facturepatient_patient ON facturepatient (idpatient, idm, id_suc, etat)",
                                  "CREATE INDEX IF NOT EXISTS idx_consultations_cle ON consultations (idm, id_suc, iu)"})
                db.exec(QString::fromLatin1(i));
            const QString recuNouveau = QStringLiteral("NEW.etat = 'ok'"), local = QStringLiteral("0");
            // Receipts: a shop's sale line is none, so only a stay's receipt fires.
            const QString recu = QStringLiteral("%1.nature = 'HOSPITALISATION'");
            // A receipt moved to another stay or its amount changed: the stay it left and the one
            // it joins (its status with them).
            suivreLignes(db, QStringLiteral("vente"), QStringLiteral("ventes"), QStringLiteral("idm, id_suc, id_produit, nature, pv"), recu, ajoutRecu,
                         retraitRecu, recuNouveau, totaux_ecriture::change({"idm", "id_suc", "id_produit", "nature", "pv"}));
            // A receipt cancelled or confirmed, nothing else changed (a deletion from the history,
            // a status received): its stay, and its patient while in a bed, moved by the
            // difference. Every statement that changes a status compiles this trigger, not the
            // one above.
            const QString ecart = QStringLiteral("(%1 - %2)").arg(vif(QStringLiteral("NEW")), vif(QStringLiteral("OLD")));
            const QString sejour = QStringLiteral("iu_hospital = NEW.id_produit AND idm = NEW.idm AND id_suc = NEW.id_suc AND %1 <> 0").arg(ecart);
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_vente_statut AFTER UPDATE OF status ON ventes WHEN %1 AND OLD.status IS NOT NEW.status "
                                   "AND %2 BEGIN UPDATE litigeHopital SET paye = ROUND(paye + %3, 4), %4 WHERE %5; UPDATE patients SET total_paye_hospit = "
                                   "ROUND(total_paye_hospit + %3, 4), %4 WHERE %5 AND NEW.id_produit NOT IN ('no', ''); END")
                        .arg(recu.arg(QStringLiteral("NEW")), totaux_ecriture::memes({"idm", "id_suc", "id_produit", "nature", "pv"}), ecart,
                             drapeau(recuNouveau), sejour));

            // Discharge records: one written here or received takes its receipts' sum where they
            // are here (a record the server sends again carries the server's figure); a
            // discharged patient then copies his latest one.
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_litige_ajout AFTER INSERT ON litigeHopital BEGIN %1 %2 END")
                        .arg(resommer(QStringLiteral("NEW"), QStringLiteral("1")), copieLitige(QStringLiteral("NEW"), recuNouveau)));
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_litige_modification AFTER UPDATE OF paye, montant, status, idpatient, "
                                   "iu_hospital, iu, idm, id_suc ON litigeHopital BEGIN %1 %2 END")
                        .arg(resommer(QStringLiteral("NEW"), recuNouveau), copieLitige(QStringLiteral("NEW"), recuNouveau)));
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_litige_retrait AFTER DELETE ON litigeHopital BEGIN %1 END")
                        .arg(copieLitige(QStringLiteral("OLD"), local)));

            // Billed items of an open stay; their upload flag is their own column.
            const QString recuElement = aColonne(db, QStringLiteral("facturepatient"), QStringLiteral("etat_sync")) ? QStringLiteral("NEW.etat_sync = 'ok'") : local;
            const QString element = QStringLiteral("CAST(%1.etat AS TEXT) = '0'");
            suivreLignes(db, QStringLiteral("element"), QStringLiteral("facturepatient"), QStringLiteral("prix, status, etat, idpatient, idm, id_suc"), element,
                         ajoutElement, retraitElement, recuElement);

            // The patient's copy of his latest consultation's paid amount follows it.
            const QString copie = QStringLiteral("UPDATE patients SET total_paye = NEW.montant_paye, %1 WHERE derniere_consultation = NEW.iu AND idm = NEW.idm "
                                                 "AND id_suc = NEW.id_suc AND total_paye IS NOT NEW.montant_paye;")
                                      .arg(drapeau(recuNouveau));
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_consultation_ajout AFTER INSERT ON consultations BEGIN %1 END").arg(copie));
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_consultation_modification AFTER UPDATE OF montant_paye, iu, idm, id_suc "
                                   "ON consultations BEGIN %1 END")
                        .arg(copie));

            // A patient the server sends carries its figures: where his rows are here, they hold.
            // The merge writes every column, his key among them; the totals' own writes name
            // none of these columns, so this trigger is no part of their statements.
            const QString recuPatient = QStringLiteral("NEW.etat = 'ok'"), lui = QStringLiteral("p.rowid = NEW.rowid");
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_patient_recu AFTER INSERT ON patients WHEN %1 BEGIN %2 END")
                        .arg(recuPatient, deriver(lui, recuNouveau)));
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_hopital_patient_recu_modifie AFTER UPDATE OF iu, idm, id_suc, iu_hospital, "
                                   "derniere_consultation ON patients WHEN %1 BEGIN %2 END")
                        .arg(recuPatient, deriver(lui, recuNouveau)));

            // The totals as their rows give them now; those that drifted go up. A holder none of
            // whose rows are here keeps its figure.
            const QString s = payeSejour(QStringLiteral("litigeHopital"));
            db.exec(QStringLiteral("UPDATE litigeHopital SET paye = %1, etat = 'no' WHERE %2 AND paye IS NOT %1").arg(s, recusIci(QStringLiteral("litigeHopital"))));
            db.exec(deriver(QStringLiteral("1"), local));
        });
        return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ Totaux des séjours : ") + QString::fromUtf8(e.what()));
        return false;
    }
}
}
