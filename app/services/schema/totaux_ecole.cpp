#include "services/schema/totaux_ecole.h"
#include "plateforme/journal.h"
#include "services/sqlite_db.h"
#include <QStringList>

namespace zolt::totaux_ecole {

namespace {
// The year the learners' paid totals count; none while it is empty.
const char* const anneeCourante = "(SELECT annee FROM ecole_annee_courante WHERE id = 1 AND annee <> '')";

// The enrolment and the learner a payment row `r` (NEW or OLD) belongs to take their sums again.
// `recu` is the SQL condition under which the change comes from the server: the total then keeps
// its row's flag. Only a total that changes is written, so an unchanged row is not sent again.
QString majInscription(const QString& r, const QString& recu)
{
    const QString s = sommeInscription(QStringLiteral("inscriptions_ecole"));
    return QStringLiteral("UPDATE inscriptions_ecole SET montant_paye = %1, etat = CASE WHEN %2 THEN etat ELSE 'no' END "
                          "WHERE idm = %3.idm AND id_suc = %3.id_suc AND matricule = %3.barcode AND annee_scolaire = %3.operation "
                          "AND status = '0' AND montant_paye IS NOT %1;")
        .arg(s, recu, r);
}

QString majApprenant(const QString& r, const QString& recu)
{
    const QString s = sommeApprenant(QStringLiteral("apprenants"));
    return QStringLiteral("UPDATE apprenants SET paye = %1, etat = CASE WHEN %2 THEN etat ELSE 'no' END "
                          "WHERE %3.id_categorie = 'FRSC' AND %3.operation = %4 AND idm = %3.idm AND id_suc = %3.id_suc "
                          "AND code = %3.barcode AND paye IS NOT %1;")
        .arg(s, recu, r, QLatin1String(anneeCourante));
}

// A row's own total set back to its sum when it is written with another value: a learner or an
// enrolment written by a form, an import, a promotion or a download holds what its rows hold.
QString corriger(const QString& table, const QString& colonne, const QString& somme)
{
    return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE rowid = NEW.rowid AND %2 IS NOT %3;").arg(table, colonne, somme);
}

void creer(SqliteDb& db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ecole_annee_courante (id INTEGER PRIMARY KEY CHECK (id = 1), annee TEXT NOT NULL DEFAULT '')"));
    const QString recuNew = QStringLiteral("NEW.etat = 'ok'"), jamais = QStringLiteral("0");
    const QString vivante = QStringLiteral("%1.status = '0' AND %1.barcode <> ''");
    const auto trigger = [&](const char* nom, const QString& quand, const QString& corps) {
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_ecole_%1 %2 BEGIN %3 END").arg(QLatin1String(nom), quand, corps));
    };
    // The payments.
    trigger("vente_ajout", QStringLiteral("AFTER INSERT ON ventes WHEN ") + vivante.arg(QStringLiteral("NEW")),
            majInscription(QStringLiteral("NEW"), recuNew) + majApprenant(QStringLiteral("NEW"), recuNew));
    trigger("vente_retrait", QStringLiteral("AFTER DELETE ON ventes WHEN ") + vivante.arg(QStringLiteral("OLD")),
            majInscription(QStringLiteral("OLD"), jamais) + majApprenant(QStringLiteral("OLD"), jamais));
    // A payment cancelled, confirmed, moved to another year, learner or fee: the totals it left
    // and those it joins.
    trigger("vente_modification",
            QStringLiteral("AFTER UPDATE OF idm, id_suc, barcode, operation, id_categorie, status, pv ON ventes WHEN (") +
                vivante.arg(QStringLiteral("OLD")) + QStringLiteral(") OR (") + vivante.arg(QStringLiteral("NEW")) + QLatin1Char(')'),
            majInscription(QStringLiteral("OLD"), recuNew) + majApprenant(QStringLiteral("OLD"), recuNew) +
                majInscription(QStringLiteral("NEW"), recuNew) + majApprenant(QStringLiteral("NEW"), recuNew));
    // The rows holding the totals.
    const QString inscription = corriger(QStringLiteral("inscriptions_ecole"), QStringLiteral("montant_paye"), sommeInscription(QStringLiteral("inscriptions_ecole")));
    trigger("inscription_ajout", QStringLiteral("AFTER INSERT ON inscriptions_ecole WHEN NEW.status = '0'"), inscription);
    trigger("inscription_modification",
            QStringLiteral("AFTER UPDATE OF montant_paye, status, matricule, annee_scolaire, idm, id_suc ON inscriptions_ecole WHEN NEW.status = '0'"),
            inscription);
    const QString apprenant = corriger(QStringLiteral("apprenants"), QStringLiteral("paye"), sommeApprenant(QStringLiteral("apprenants")));
    trigger("apprenant_ajout", QStringLiteral("AFTER INSERT ON apprenants"), apprenant);
    trigger("apprenant_modification", QStringLiteral("AFTER UPDATE OF paye, code, idm, id_suc ON apprenants"), apprenant);
    // Another school year: every learner's paid total counts that year's payments, and each one
    // that changes goes up as the payment sheet's refresh sends it.
    const QString annee = QStringLiteral("UPDATE apprenants SET paye = %1, etat = 'no' WHERE paye IS NOT %1;").arg(sommeApprenant(QStringLiteral("apprenants")));
    trigger("annee_ajout", QStringLiteral("AFTER INSERT ON ecole_annee_courante"), annee);
    trigger("annee_modification", QStringLiteral("AFTER UPDATE OF annee ON ecole_annee_courante"), annee);
}
}

QString sommeInscription(const QString& ligne)
{
    return QStringLiteral("(SELECT TOTAL(v.pv) FROM ventes v WHERE v.idm = %1.idm AND v.id_suc = %1.id_suc AND v.barcode = %1.matricule "
                          "AND v.status = '0' AND v.operation = %1.annee_scolaire)")
        .arg(ligne);
}

QString sommeApprenant(const QString& ligne)
{
    return QStringLiteral("(SELECT TOTAL(v.pv) FROM ventes v WHERE v.idm = %1.idm AND v.id_suc = %1.id_suc AND v.barcode = %1.code "
                          "AND v.status = '0' AND v.id_categorie = 'FRSC' AND v.operation = %2)")
        .arg(ligne, QLatin1String(anneeCourante));
}

bool tenir(SqliteDb& db, const QString& annee)
{
    for (const char* t : {"ventes", "apprenants", "inscriptions_ecole"})
        if (!db.tableExiste(QLatin1String(t))) return false;
    try {
        db.pointDeSauvegarde(QStringLiteral("totaux_ecole"), [&] {
            creer(db);
            suivreAnnee(db, annee);
            // The totals as their rows give them now; those that lagged go up with their rows.
            db.exec(QStringLiteral("UPDATE inscriptions_ecole SET montant_paye = %1, etat = 'no' WHERE status = '0' AND montant_paye IS NOT %1")
                        .arg(sommeInscription(QStringLiteral("inscriptions_ecole"))));
            db.exec(QStringLiteral("UPDATE apprenants SET paye = %1, etat = 'no' WHERE paye IS NOT %1").arg(sommeApprenant(QStringLiteral("apprenants"))));
        });
        return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ Totaux payés des écoles : ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void suivreAnnee(SqliteDb& db, const QString& annee)
{
    if (!db.tableExiste(QStringLiteral("ecole_annee_courante"))) return;
    // Read at every opening of a school list: a year that stays writes nothing.
    const QVariant courante = db.scalaire(QStringLiteral("SELECT annee FROM ecole_annee_courante WHERE id = 1"));
    if (!courante.isNull() && courante.toString() == annee) return;
    db.execute(QStringLiteral("INSERT INTO ecole_annee_courante (id, annee) VALUES (1, ?) ON CONFLICT (id) DO UPDATE SET annee = excluded.annee "
                              "WHERE annee IS NOT excluded.annee"),
               {annee});
}
}
