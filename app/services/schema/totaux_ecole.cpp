#include "services/schema/totaux_ecole.h"
#include "plateforme/journal.h"
#include "services/schema/totaux_ecriture.h"
#include "services/sqlite_db.h"
#include <QStringList>

namespace zolt::totaux_ecole {

namespace {
// The year the learners' paid totals count; none while it is empty.
const char* const anneeCourante = "(SELECT annee FROM ecole_annee_courante WHERE id = 1 AND annee <> '')";

QString annee() { return QLatin1String(anneeCourante); }

// A payment row `r` (NEW or OLD) is a school payment: the triggers fire for these alone.
QString paiement(const QString& r) { return QStringLiteral("%1.nature = 'PAIEMENT FRAIS'").arg(r); }

// What a payment row `r` adds to its enrolment's and to its learner's totals.
QString partInscription(const QString& r) { return QStringLiteral("(CASE WHEN %1.status = '0' THEN IFNULL(%1.pv, 0) ELSE 0 END)").arg(r); }
QString partApprenant(const QString& r)
{
    return QStringLiteral("(CASE WHEN %1.status = '0' AND %1.id_categorie = 'FRSC' AND %1.operation = %2 THEN IFNULL(%1.pv, 0) ELSE 0 END)").arg(r, annee());
}

// The enrolment and the learner a payment row `r` belongs to, found by their indexes.
QString cleInscription(const QString& r)
{
    return QStringLiteral("idm = %1.idm AND id_suc = %1.id_suc AND matricule = %1.barcode AND annee_scolaire = %1.operation AND status = '0'").arg(r);
}
QString cleApprenant(const QString& r) { return QStringLiteral("idm = %1.idm AND id_suc = %1.id_suc AND code = %1.barcode").arg(r); }

// Another payment row than `r` of its enrolment, of its learner, is here.
QString autreInscription(const QString& r)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' AND v.idm = %1.idm AND v.id_suc = %1.id_suc "
                          "AND v.barcode = %1.barcode AND v.operation = %1.operation AND v.rowid <> %1.rowid)")
        .arg(r);
}
QString autreApprenant(const QString& r)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' AND v.idm = %1.idm AND v.id_suc = %1.id_suc "
                          "AND v.barcode = %1.barcode AND v.rowid <> %1.rowid)")
        .arg(r);
}

// A payment row `r` arrives in the totals it belongs to: added to a total whose other rows are
// here, or, the first of its rows here, setting it; `si` the condition under which `r` counts at
// all. Only a total that changes is written. The learner and the enrolment keep their flag: the
// server keeps their paid fees from the payments it holds, so a payment written here goes up
// alone, one received sends nothing back, and a holder goes up only for what its user changed.
QString arrivee(const QString& r, const QString& si)
{
    const QString pi = partInscription(r), pa = partApprenant(r);
    return QStringLiteral("UPDATE inscriptions_ecole SET montant_paye = IFNULL(montant_paye, 0) + %1 WHERE %8 AND %2 AND %1 <> 0 AND %3;"
                          "UPDATE inscriptions_ecole SET montant_paye = %1 WHERE %8 AND %2 AND montant_paye IS NOT %1 AND NOT %3;"
                          "UPDATE apprenants SET paye = IFNULL(paye, 0) + %4 WHERE %8 AND %5 AND %4 <> 0 AND %6;"
                          "UPDATE apprenants SET paye = %4 WHERE %8 AND %5 AND %7 IS NOT NULL AND paye IS NOT %4 AND NOT %6;")
        .arg(pi, cleInscription(r), autreInscription(r), pa, cleApprenant(r), autreApprenant(r), annee(), si);
}

// A payment row `r` leaves its totals: its amount taken off.
QString depart(const QString& r, const QString& si)
{
    const QString pi = partInscription(r), pa = partApprenant(r);
    return QStringLiteral("UPDATE inscriptions_ecole SET montant_paye = IFNULL(montant_paye, 0) - %1 WHERE %5 AND %2 AND %1 <> 0;"
                          "UPDATE apprenants SET paye = IFNULL(paye, 0) - %3 WHERE %5 AND %4 AND %3 <> 0;")
        .arg(pi, cleInscription(r), pa, cleApprenant(r), si);
}

// The rows of the enrolment, of the learner, named `NEW` read once: their count and live sum.
QString lectureInscription()
{
    return QStringLiteral("(SELECT COUNT(*) AS n, TOTAL(CASE WHEN v.status = '0' THEN v.pv END) AS t FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' "
                          "AND v.idm = NEW.idm AND v.id_suc = NEW.id_suc AND v.barcode = NEW.matricule AND v.operation = NEW.annee_scolaire)");
}
QString lectureApprenant()
{
    return QStringLiteral("(SELECT COUNT(*) AS n, TOTAL(CASE WHEN v.status = '0' AND v.id_categorie = 'FRSC' AND v.operation = %1 THEN v.pv END) AS t "
                          "FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' AND v.idm = NEW.idm AND v.id_suc = NEW.id_suc AND v.barcode = NEW.code)")
        .arg(annee());
}

// Every learner whose rows are here counts the current year's school fee; those that change go
// up as the payment sheet's refresh sends them. Nothing without a current year.
QString recalculApprenants()
{
    return QStringLiteral("UPDATE apprenants SET paye = s.t, etat = 'no' FROM (SELECT v.idm, v.id_suc, v.barcode, "
                          "TOTAL(CASE WHEN v.status = '0' AND v.id_categorie = 'FRSC' AND v.operation = %1 THEN v.pv END) AS t FROM ventes v "
                          "WHERE v.nature = 'PAIEMENT FRAIS' GROUP BY v.idm, v.id_suc, v.barcode) s "
                          "WHERE %1 IS NOT NULL AND apprenants.idm = s.idm AND apprenants.id_suc = s.id_suc AND apprenants.code = s.barcode "
                          "AND apprenants.paye IS NOT s.t;")
        .arg(annee());
}

void creer(SqliteDb& db)
{
    totaux_ecriture::preparer(db);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ecole_annee_courante (id INTEGER PRIMARY KEY CHECK (id = 1), annee TEXT NOT NULL DEFAULT '')"));
    // The school payments alone, with every column their sums read (the nature too, or the
    // index would not answer them alone): a shop's sale line is not in it and costs it nothing.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ventes_frais_scolaires ON ventes (idm, id_suc, barcode, operation, id_categorie, status, pv, nature) "
                           "WHERE nature = 'PAIEMENT FRAIS'"));
    const auto trigger = [&](const char* nom, const QString& quand, const QString& corps) {
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_ecole_%1 %2 BEGIN %3 %4 %5 END")
                    .arg(QLatin1String(nom), quand, totaux_ecriture::poser(), corps, totaux_ecriture::lever()));
    };
    // The payments.
    const QString toujours = QStringLiteral("1");
    trigger("vente_ajout", QStringLiteral("AFTER INSERT ON ventes WHEN ") + paiement(QStringLiteral("NEW")), arrivee(QStringLiteral("NEW"), toujours));
    trigger("vente_retrait", QStringLiteral("AFTER DELETE ON ventes WHEN ") + paiement(QStringLiteral("OLD")), depart(QStringLiteral("OLD"), toujours));
    // A payment moved to another year, learner or fee, or its amount changed: the totals it left
    // and those it joins (its status with them).
    trigger("vente_modification",
            QStringLiteral("AFTER UPDATE OF idm, id_suc, barcode, operation, id_categorie, pv, nature ON ventes WHEN (%1 OR %2) AND %3")
                .arg(paiement(QStringLiteral("OLD")), paiement(QStringLiteral("NEW")),
                     totaux_ecriture::change({"idm", "id_suc", "barcode", "operation", "id_categorie", "pv", "nature"})),
            depart(QStringLiteral("OLD"), paiement(QStringLiteral("OLD"))) + arrivee(QStringLiteral("NEW"), paiement(QStringLiteral("NEW"))));
    // A payment cancelled or confirmed, nothing else changed (a deletion from the history, a
    // status received): its totals moved by the difference, in one statement each. Every
    // statement that changes a status compiles this trigger, not the one above.
    const QString neuf = QStringLiteral("NEW"), vieux = QStringLiteral("OLD");
    const QString ei = QStringLiteral("(%1 - %2)").arg(partInscription(neuf), partInscription(vieux)),
                  ea = QStringLiteral("(%1 - %2)").arg(partApprenant(neuf), partApprenant(vieux));
    trigger("vente_statut",
            QStringLiteral("AFTER UPDATE OF status ON ventes WHEN %1 AND OLD.status IS NOT NEW.status AND %2")
                .arg(paiement(QStringLiteral("NEW")), totaux_ecriture::memes({"idm", "id_suc", "barcode", "operation", "id_categorie", "pv", "nature"})),
            QStringLiteral("UPDATE inscriptions_ecole SET montant_paye = IFNULL(montant_paye, 0) + %1 WHERE %3 AND %1 <> 0;"
                           "UPDATE apprenants SET paye = IFNULL(paye, 0) + %2 WHERE %4 AND %2 <> 0;")
                .arg(ei, ea, cleInscription(QStringLiteral("NEW")), cleApprenant(QStringLiteral("NEW"))));
    // The rows holding the totals, written by a form, an import, a promotion or a download: their
    // rows' sum where their rows are here, what was written where none is.
    // Each fires only for a holder one of whose rows is here (one probe of the payments' index):
    // a learner or an enrolment imported or downloaded without its payments keeps its figure and
    // pays nothing more, neither the sum nor the mark.
    const QString garde = totaux_ecriture::horsEcriture();
    const QString inscription = QStringLiteral("UPDATE inscriptions_ecole SET montant_paye = s.t FROM %1 s WHERE inscriptions_ecole.rowid = NEW.rowid "
                                               "AND s.n > 0 AND inscriptions_ecole.montant_paye IS NOT s.t;")
                                    .arg(lectureInscription());
    const QString quandInscription = QStringLiteral(" WHEN NEW.status = '0' AND %1 AND %2").arg(garde, iciInscription(QStringLiteral("NEW")));
    trigger("inscription_ajout", QStringLiteral("AFTER INSERT ON inscriptions_ecole") + quandInscription, inscription);
    trigger("inscription_modification", QStringLiteral("AFTER UPDATE OF montant_paye, status, matricule, annee_scolaire, idm, id_suc ON inscriptions_ecole") + quandInscription,
            inscription);
    const QString apprenant = QStringLiteral("UPDATE apprenants SET paye = s.t FROM %1 s WHERE apprenants.rowid = NEW.rowid AND s.n > 0 "
                                             "AND apprenants.paye IS NOT s.t;")
                                  .arg(lectureApprenant());
    const QString quandApprenant = QStringLiteral(" WHEN %1 IS NOT NULL AND %2 AND %3").arg(annee(), garde, iciApprenant(QStringLiteral("NEW")));
    trigger("apprenant_ajout", QStringLiteral("AFTER INSERT ON apprenants") + quandApprenant, apprenant);
    trigger("apprenant_modification", QStringLiteral("AFTER UPDATE OF paye, code, idm, id_suc ON apprenants") + quandApprenant, apprenant);
    // Another school year.
    trigger("annee_ajout", QStringLiteral("AFTER INSERT ON ecole_annee_courante"), recalculApprenants());
    trigger("annee_modification", QStringLiteral("AFTER UPDATE OF annee ON ecole_annee_courante"), recalculApprenants());
}
}

QString sommeInscription(const QString& ligne)
{
    return QStringLiteral("(SELECT TOTAL(v.pv) FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' AND v.idm = %1.idm AND v.id_suc = %1.id_suc "
                          "AND v.barcode = %1.matricule AND v.operation = %1.annee_scolaire AND v.status = '0')")
        .arg(ligne);
}

QString sommeApprenant(const QString& ligne)
{
    return QStringLiteral("(SELECT TOTAL(v.pv) FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' AND v.idm = %1.idm AND v.id_suc = %1.id_suc "
                          "AND v.barcode = %1.code AND v.operation = %2 AND v.id_categorie = 'FRSC' AND v.status = '0')")
        .arg(ligne, annee());
}

QString iciInscription(const QString& ligne)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' AND v.idm = %1.idm AND v.id_suc = %1.id_suc "
                          "AND v.barcode = %1.matricule AND v.operation = %1.annee_scolaire)")
        .arg(ligne);
}

QString iciApprenant(const QString& ligne)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' AND v.idm = %1.idm AND v.id_suc = %1.id_suc AND v.barcode = %1.code)")
        .arg(ligne);
}

QString anneeChoisie() { return annee() + QStringLiteral(" IS NOT NULL"); }

bool tenir(SqliteDb& db, const QString& anneeDonnee)
{
    for (const char* t : {"ventes", "apprenants", "inscriptions_ecole"})
        if (!db.tableExiste(QLatin1String(t))) return false;
    try {
        db.pointDeSauvegarde(QStringLiteral("totaux_ecole"), [&] {
            totaux_ecriture::retirerTriggers(db, QStringLiteral("totaux_ecole_"));
            creer(db);
            suivreAnnee(db, anneeDonnee);
            // The totals whose rows are here, as their rows give them now; those that lagged go
            // up with their rows. A total none of whose rows is here keeps its figure.
            totaux_ecriture::pendant(db, [&] {
                db.exec(QStringLiteral("UPDATE inscriptions_ecole SET montant_paye = s.t, etat = 'no' FROM (SELECT v.idm, v.id_suc, v.barcode, v.operation, "
                                       "TOTAL(CASE WHEN v.status = '0' THEN v.pv END) AS t FROM ventes v WHERE v.nature = 'PAIEMENT FRAIS' "
                                       "GROUP BY v.idm, v.id_suc, v.barcode, v.operation) s WHERE inscriptions_ecole.status = '0' "
                                       "AND inscriptions_ecole.idm = s.idm AND inscriptions_ecole.id_suc = s.id_suc AND inscriptions_ecole.matricule = s.barcode "
                                       "AND inscriptions_ecole.annee_scolaire = s.operation AND inscriptions_ecole.montant_paye IS NOT s.t"));
                db.exec(recalculApprenants());
            });
        });
        return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ Totaux payés des écoles : ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void remplacerTriggers(SqliteDb& db)
{
    for (const char* t : {"ventes", "apprenants", "inscriptions_ecole"})
        if (!db.tableExiste(QLatin1String(t))) return;
    db.pointDeSauvegarde(QStringLiteral("totaux_ecole_triggers"), [&] {
        totaux_ecriture::retirerTriggers(db, QStringLiteral("totaux_ecole_"));
        creer(db);
    });
}

void suivreAnnee(SqliteDb& db, const QString& anneeDonnee)
{
    if (!db.tableExiste(QStringLiteral("ecole_annee_courante"))) return;
    // Read at every opening of a school list: a year that stays writes nothing.
    const QVariant courante = db.scalaire(QStringLiteral("SELECT annee FROM ecole_annee_courante WHERE id = 1"));
    if (!courante.isNull() && courante.toString() == anneeDonnee) return;
    db.execute(QStringLiteral("INSERT INTO ecole_annee_courante (id, annee) VALUES (1, ?) ON CONFLICT (id) DO UPDATE SET annee = excluded.annee "
                              "WHERE annee IS NOT excluded.annee"),
               {anneeDonnee});
}
}
