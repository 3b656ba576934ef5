#include "services/schema/totaux_comptes.h"
#include "plateforme/journal.h"
#include "services/schema/totaux_ecriture.h"
#include "services/schema/totaux_liste.h"
#include "services/sqlite_db.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <utility>

namespace zolt::totaux_comptes {

namespace {
using Colonnes = QList<std::pair<QString, QString>>;   // column, the operation codes it sums

struct Compte {
    QString table;
    const Colonnes& colonnes;
    QString types;
};

const Colonnes& colonnesEpargne()
{
    static const Colonnes c{{QStringLiteral("entree"), QStringLiteral("'depot', 'interet'")},
                            {QStringLiteral("sortie"), QStringLiteral("'retrait', 'frais'")},
                            {QStringLiteral("interet"), QStringLiteral("'interet'")}};
    return c;
}

const Colonnes& colonnesCredit()
{
    static const Colonnes c{{QStringLiteral("octroi"), QStringLiteral("'octroi'")},
                            {QStringLiteral("rembours"), QStringLiteral("'rembours', 'remboursement'")},
                            {QStringLiteral("penalite"), QStringLiteral("'penalite'")},
                            {QStringLiteral("taux"), QStringLiteral("'Taux interet'")}};
    return c;
}

const QString typesEpargne = QStringLiteral("'Epargne', 'Cotisation'");
const QString typesCredit = QStringLiteral("'Credit'");

const QList<Compte>& comptes()
{
    static const QList<Compte> c{{QStringLiteral("comptes_epargne"), colonnesEpargne(), typesEpargne},
                                 {QStringLiteral("comptes_credit"), colonnesCredit(), typesCredit}};
    return c;
}

QString somme(const QString& codes, const QString& types, const QString& ligne)
{
    return QStringLiteral("(SELECT TOTAL(o.montant) FROM operations o WHERE o.iu_membre = %1.iu_membre AND o.numero_compte = %1.numero_compte "
                          "AND o.iu_produit = %1.iu_produit AND o.devise = %1.devise AND o.type IN (%2) AND o.status = '0' AND o.operation IN (%3))")
        .arg(ligne, types, codes);
}

QString iciCompte(const QString& types, const QString& ligne)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM operations o WHERE o.iu_membre = %1.iu_membre AND o.numero_compte = %1.numero_compte "
                          "AND o.iu_produit = %1.iu_produit AND o.devise = %1.devise AND o.type IN (%2))")
        .arg(ligne, types);
}

// What an operation `r` (NEW or OLD) adds to one column: its amount when it is live (its status,
// or `statut` where it is about to take that one) and of one of the column's codes.
QString part(const QString& codes, const QString& r, const QString& statut)
{
    return QStringLiteral("(CASE WHEN %3 = '0' AND %1.operation IN (%2) THEN IFNULL(%1.montant, 0) ELSE 0 END)").arg(r, codes, statut);
}
QString part(const QString& codes, const QString& r) { return part(codes, r, r + QStringLiteral(".status")); }

// The account of an operation `r`, found by its index.
QString cle(const QString& r)
{
    return QStringLiteral("iu_membre = %1.iu_membre AND numero_compte = %1.numero_compte AND iu_produit = %1.iu_produit AND devise = %1.devise "
                          "AND status = '0'")
        .arg(r);
}

// Another operation than `r` of its account is here.
QString autre(const Compte& c, const QString& r)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM operations o WHERE o.iu_membre = %1.iu_membre AND o.numero_compte = %1.numero_compte "
                          "AND o.iu_produit = %1.iu_produit AND o.devise = %1.devise AND o.type IN (%2) AND o.rowid <> %1.rowid)")
        .arg(r, c.types);
}

// An operation `r` arrives in its account (`si`: when it counts at all), in one statement: each
// column moved by its part where the account's other operations are here, set to it where none
// is. The EXISTS names only `r`, so it is read once for the statement.
QString arrivee(const Compte& c, const QString& r, const QString& si)
{
    const QString ici = autre(c, r);
    QStringList set, bouge, differe;
    for (const auto& [col, codes] : c.colonnes) {
        const QString p = part(codes, r);
        set << QStringLiteral("%1 = CASE WHEN %2 THEN IFNULL(%1, 0) + %3 ELSE %3 END").arg(col, ici, p);
        bouge << p + QStringLiteral(" <> 0");
        differe << QStringLiteral("%1 IS NOT %2").arg(col, p);
    }
    const QString ou = QStringLiteral(" OR ");
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND %4 AND CASE WHEN %5 THEN (%6) ELSE (%7) END;")
        .arg(c.table, set.join(QStringLiteral(", ")), si, cle(r), ici, bouge.join(ou), differe.join(ou));
}

// An operation `r` leaves its account: each column less its part.
QString depart(const Compte& c, const QString& r, const QString& si)
{
    QStringList retrait, bouge;
    for (const auto& [col, codes] : c.colonnes) {
        const QString p = part(codes, r);
        retrait << QStringLiteral("%1 = IFNULL(%1, 0) - %2").arg(col, p);
        bouge << p + QStringLiteral(" <> 0");
    }
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND %4 AND (%5);").arg(c.table, retrait.join(QStringLiteral(", ")), si, cle(r), bouge.join(QStringLiteral(" OR ")));
}

// An operation changed within its account (its status, code, amount or type of the same kind):
// each column moved by the difference of its parts, in one statement; where the operation is its
// account's only one here, the columns take its new parts, as a departure and an arrival would.
QString changement(const Compte& c, const QString& si)
{
    const QString ici = autre(c, QStringLiteral("NEW"));
    QStringList set, bouge, differe;
    for (const auto& [col, codes] : c.colonnes) {
        const QString avant = part(codes, QStringLiteral("OLD")), apres = part(codes, QStringLiteral("NEW"));
        set << QStringLiteral("%1 = CASE WHEN %2 THEN IFNULL(%1, 0) + %3 - %4 ELSE %3 END").arg(col, ici, apres, avant);
        bouge << QStringLiteral("%1 <> %2").arg(apres, avant);
        differe << QStringLiteral("%1 IS NOT %2").arg(col, apres);
    }
    const QString ou = QStringLiteral(" OR ");
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 AND %4 AND CASE WHEN %5 THEN (%6) ELSE (%7) END;")
        .arg(c.table, set.join(QStringLiteral(", ")), si, cle(QStringLiteral("NEW")), ici, bouge.join(ou), differe.join(ou));
}

// The account's operations read once, grouped by `groupe` (or for the one account `filtre`
// names): their count and one live sum per column.
QString lecture(const Compte& c, const QString& choix, const QString& filtre, const QString& groupe)
{
    QStringList sommes;
    for (const auto& [col, codes] : c.colonnes)
        sommes << QStringLiteral("TOTAL(CASE WHEN o.status = '0' AND o.operation IN (%1) THEN o.montant END) AS %2").arg(codes, col);
    return QStringLiteral("(SELECT %1 COUNT(*) AS n, %2 FROM operations o WHERE o.type IN (%3) %4 %5)")
        .arg(choix, sommes.join(QStringLiteral(", ")), c.types, filtre, groupe);
}

// `SET a = s.a, ...` and the condition that one of them differs.
std::pair<QString, QString> depuis(const Compte& c)
{
    QStringList set, differe;
    for (const auto& [col, codes] : c.colonnes) {
        set << QStringLiteral("%1 = s.%1").arg(col);
        differe << QStringLiteral("%1.%2 IS NOT s.%2").arg(c.table, col);
    }
    return {set.join(QStringLiteral(", ")), QLatin1Char('(') + differe.join(QStringLiteral(" OR ")) + QLatin1Char(')')};
}

QString deSesTypes(const Compte& c, const QString& r) { return QStringLiteral("%1.type IN (%2)").arg(r, c.types); }

// An operation that stays in its account of kind `c` (same four values, a type of that kind).
QString memeCompte(const Compte& c)
{
    return QStringLiteral("(OLD.iu_membre IS NEW.iu_membre AND OLD.numero_compte IS NEW.numero_compte AND OLD.iu_produit IS NEW.iu_produit "
                          "AND OLD.devise IS NEW.devise AND %1 AND %2)")
        .arg(deSesTypes(c, QStringLiteral("OLD")), deSesTypes(c, QStringLiteral("NEW")));
}

void creerTrigger(SqliteDb& db, const QString& nom, const QString& quand, const QString& corps)
{
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_comptes_%1 %2 BEGIN %3 %4 %5 END")
                .arg(nom, quand, totaux_ecriture::poser(), corps, totaux_ecriture::lever()));
}

// The operations' triggers, one per event for both kinds of account (each statement of its body
// moves only the accounts of its row's kind): a row written costs one trigger, not one per kind.
// They stand aside while a writer of many rows at once marks its work (enBloc, changerStatuts),
// which then moves the accounts in one statement.
void creerOperations(SqliteDb& db)
{
    const QString garde = totaux_ecriture::horsEcriture();
    const QString vieux = QStringLiteral("OLD"), neuf = QStringLiteral("NEW");
    const auto pourChacun = [](const std::function<QString(const Compte&)>& f, const QString& lien) {
        QStringList l;
        for (const Compte& c : comptes()) l << f(c);
        return l.join(lien);
    };
    const QString ou = QStringLiteral(" OR "), rien;
    const auto deSesTypesTous = [&](const QString& r) { return QLatin1Char('(') + pourChacun([&](const Compte& c) { return deSesTypes(c, r); }, ou) + QLatin1Char(')'); };
    creerTrigger(db, QStringLiteral("operations_ajout"), QStringLiteral("AFTER INSERT ON operations WHEN %1 AND %2").arg(deSesTypesTous(neuf), garde),
                 pourChacun([&](const Compte& c) { return arrivee(c, neuf, deSesTypes(c, neuf)); }, rien));
    creerTrigger(db, QStringLiteral("operations_retrait"), QStringLiteral("AFTER DELETE ON operations WHEN %1 AND %2").arg(deSesTypesTous(vieux), garde),
                 pourChacun([&](const Compte& c) { return depart(c, vieux, deSesTypes(c, vieux)); }, rien));
    // An operation that stays in its account (a download flipping its status, most often) moves
    // it by one statement; one that changes account, or kind, leaves one and enters the other.
    creerTrigger(db, QStringLiteral("operations_modification"),
                 QStringLiteral("AFTER UPDATE OF type, operation, montant, status ON operations WHEN (%1) AND %2 AND %3")
                     .arg(pourChacun(memeCompte, ou), totaux_ecriture::change({"type", "operation", "montant", "status"}), garde),
                 pourChacun([&](const Compte& c) { return changement(c, memeCompte(c)); }, rien));
    const auto quitte = [&](const Compte& c) {
        return QStringLiteral("((%1 OR %2) AND NOT %3)").arg(deSesTypes(c, vieux), deSesTypes(c, neuf), memeCompte(c));
    };
    creerTrigger(db, QStringLiteral("operations_deplacement"),
                 QStringLiteral("AFTER UPDATE OF iu_membre, numero_compte, iu_produit, devise, type ON operations WHEN (%1) AND %2").arg(pourChacun(quitte, ou), garde),
                 pourChacun(
                     [&](const Compte& c) {
                         const QString ailleurs = QStringLiteral(" AND NOT ") + memeCompte(c);
                         return depart(c, vieux, deSesTypes(c, vieux) + ailleurs) + arrivee(c, neuf, deSesTypes(c, neuf) + ailleurs);
                     },
                     rien));
}

// The account row's own triggers, and its totals set where they drifted.
void creer(SqliteDb& db, const Compte& c)
{
    const QString garde = totaux_ecriture::horsEcriture();
    const QString nom = c.table.mid(QStringLiteral("comptes_").size());
    const auto trigger = [&](const QString& suffixe, const QString& quand, const QString& corps) {
        creerTrigger(db, nom + QLatin1Char('_') + suffixe, quand, corps);
    };
    // The account row written by a screen or a download: its operations' sums where they are
    // here, what was written where none is.
    QStringList colonnes;
    for (const auto& [col, codes] : c.colonnes) colonnes << col;
    const auto affectations = depuis(c);
    const QString set = affectations.first, differe = affectations.second;
    // The live operations of the one account, every equality given so that the member's covering
    // index reads that account's rows alone (not the member's whole history); whether any of its
    // operations is here, one probe of the account's index.
    QStringList sommes;
    for (const auto& [col, codes] : c.colonnes)
        sommes << QStringLiteral("TOTAL(CASE WHEN o.operation IN (%1) THEN o.montant END) AS %2").arg(codes, col);
    const QString vivantes = QStringLiteral("(SELECT %1 FROM operations o WHERE o.iu_membre = NEW.iu_membre AND o.status = '0' AND o.devise = NEW.devise "
                                            "AND o.numero_compte = NEW.numero_compte AND o.iu_produit = NEW.iu_produit AND o.type IN (%2))")
                                 .arg(sommes.join(QStringLiteral(", ")), c.types);
    const QString correction = QStringLiteral("UPDATE %1 SET %2 FROM %3 s WHERE %1.rowid = NEW.rowid AND %4 AND %5;")
                                   .arg(c.table, set, vivantes, iciCompte(c.types, QStringLiteral("NEW")), differe);
    trigger(QStringLiteral("compte_ajout"), QStringLiteral("AFTER INSERT ON %1 WHEN NEW.status = '0' AND %2").arg(c.table, garde), correction);
    trigger(QStringLiteral("compte_modification"),
            QStringLiteral("AFTER UPDATE OF %1, iu_membre, numero_compte, iu_produit, devise, status ON %2 WHEN NEW.status = '0' AND %3")
                .arg(colonnes.join(QStringLiteral(", ")), c.table, garde),
            correction);
    // The accounts whose operations are here, as they give them now; those that drifted (an
    // operation deleted, or received, without its account) take their sums.
    totaux_ecriture::pendant(db, [&] {
        db.exec(QStringLiteral("UPDATE %1 SET %2 FROM %3 s WHERE %1.status = '0' AND %1.iu_membre = s.iu_membre AND %1.numero_compte = s.numero_compte "
                               "AND %1.iu_produit = s.iu_produit AND %1.devise = s.devise AND %4")
                    .arg(c.table, set,
                         lecture(c, QStringLiteral("o.iu_membre, o.numero_compte, o.iu_produit, o.devise,"), {},
                                 QStringLiteral("GROUP BY o.iu_membre, o.numero_compte, o.iu_produit, o.devise")),
                         differe));
    });
}
}

QString sommeEpargne(const QString& colonne, const QString& ligne)
{
    for (const auto& [c, codes] : colonnesEpargne())
        if (c == colonne) return somme(codes, typesEpargne, ligne);
    return {};
}

QString sommeCredit(const QString& colonne, const QString& ligne)
{
    for (const auto& [c, codes] : colonnesCredit())
        if (c == colonne) return somme(codes, typesCredit, ligne);
    return {};
}

QString iciEpargne(const QString& ligne) { return iciCompte(typesEpargne, ligne); }

QString iciCredit(const QString& ligne) { return iciCompte(typesCredit, ligne); }

void enBloc(SqliteDb& db, const std::function<void()>& inserer)
{
    // In its own savepoint: the mark that sets the triggers aside can never outlive the work.
    db.pointDeSauvegarde(QStringLiteral("totaux_comptes_bloc"), [&] {
        totaux_ecriture::pendant(db, [&] {
            // The rows added are those past the last rowid before them.
            const qint64 avant = db.scalaire(QStringLiteral("SELECT IFNULL(MAX(rowid), 0) FROM operations")).toLongLong();
            inserer();
            // The members' figures: each member's currency by the rows added, in one statement.
            const totaux::Tenus& membres = totaux::operationsMembres().tenus;
            if (totaux::aLEcart(db, membres)) totaux::ajouterLignes(db, membres, QStringLiteral("rowid > ?1"), {avant});
            for (const Compte& c : comptes()) {
                QStringList sommes, set, bouge, differe;
                for (const auto& [col, codes] : c.colonnes) {
                    sommes << QStringLiteral("TOTAL(%1) AS %2").arg(part(codes, QStringLiteral("o")), col);
                    set << QStringLiteral("%1 = CASE WHEN d.deja THEN IFNULL(%2.%1, 0) + d.%1 ELSE d.%1 END").arg(col, c.table);
                    bouge << QStringLiteral("d.%1 <> 0").arg(col);
                    differe << QStringLiteral("%2.%1 IS NOT d.%1").arg(col, c.table);
                }
                // Each account moved by the parts of its rows added, or set to them where none of its
                // operations was here before (one probe of the account's index).
                const QString deja = QStringLiteral("EXISTS (SELECT 1 FROM operations p WHERE p.iu_membre = o.iu_membre AND p.numero_compte = o.numero_compte "
                                                    "AND p.iu_produit = o.iu_produit AND p.devise = o.devise AND p.type IN (%1) AND p.rowid <= ?1)")
                                         .arg(c.types);
                const QString ou = QStringLiteral(" OR ");
                // The rows added read first by their rowids (the planner would otherwise walk the
                // accounts' index over the whole table for the grouping).
                db.execute(QStringLiteral("WITH o AS MATERIALIZED (SELECT iu_membre, numero_compte, iu_produit, devise, status, operation, montant FROM operations "
                                          "WHERE rowid > ?1 AND type IN (%5)) "
                                          "UPDATE %1 SET %2 FROM (SELECT o.iu_membre, o.numero_compte, o.iu_produit, o.devise, %3 AS deja, %4 FROM o "
                                          "GROUP BY o.iu_membre, o.numero_compte, o.iu_produit, o.devise) d "
                                          "WHERE %1.status = '0' AND %1.iu_membre = d.iu_membre AND %1.numero_compte = d.numero_compte "
                                          "AND %1.iu_produit = d.iu_produit AND %1.devise = d.devise AND CASE WHEN d.deja THEN (%6) ELSE (%7) END")
                               .arg(c.table, set.join(QStringLiteral(", ")), deja, sommes.join(QStringLiteral(", ")), c.types, bouge.join(ou),
                                    differe.join(ou)),
                           {avant});
            }
        });
    });
}

void changerStatuts(SqliteDb& db, const QString& idm, const QHash<QString, QString>& statuts)
{
    if (statuts.isEmpty()) return;
    db.pointDeSauvegarde(QStringLiteral("totaux_comptes_statuts"), [&] {
        totaux_ecriture::pendant(db, [&] {
            QJsonObject j;
            for (auto i = statuts.constBegin(); i != statuts.constEnd(); ++i) j.insert(i.key(), i.value());
            const QString liste = QString::fromUtf8(QJsonDocument(j).toJson(QJsonDocument::Compact));
            // The rows that change, each found by its key's index. An operation deleted here stays
            // deleted: whatever status a copy of it brings, the deletion is final.
            const QString changees = QStringLiteral("json_each(?1) j CROSS JOIN operations o ON o.iu = j.key AND o.idm = ?2 AND o.status IS NOT j.value "
                                                    "AND o.status IS NOT '1'");
            // The members' figures moved by the difference the new statuses make.
            const totaux::Tenus& membres = totaux::operationsMembres().tenus;
            if (totaux::aLEcart(db, membres)) totaux::changerLignes(db, membres, QStringLiteral("status"), QStringLiteral("j.value"), changees, {liste, idm});
            // Each account first moved by the difference its rows make, as the row triggers would have.
            for (const Compte& c : comptes()) {
                QStringList sommes, set, bouge;
                for (const auto& [col, codes] : c.colonnes) {
                    const QString o = QStringLiteral("o");
                    sommes << QStringLiteral("TOTAL(%1 - %2) AS %3").arg(part(codes, o, QStringLiteral("j.value")), part(codes, o), col);
                    set << QStringLiteral("%1 = IFNULL(%2.%1, 0) + d.%1").arg(col, c.table);
                    bouge << QStringLiteral("d.%1 <> 0").arg(col);
                }
                db.execute(QStringLiteral("UPDATE %1 SET %2 FROM (SELECT o.iu_membre, o.numero_compte, o.iu_produit, o.devise, %3 FROM %4 WHERE o.type IN (%5) "
                                          "GROUP BY o.iu_membre, o.numero_compte, o.iu_produit, o.devise) d WHERE %1.status = '0' AND %1.iu_membre = d.iu_membre "
                                          "AND %1.numero_compte = d.numero_compte AND %1.iu_produit = d.iu_produit AND %1.devise = d.devise AND (%6)")
                               .arg(c.table, set.join(QStringLiteral(", ")), sommes.join(QStringLiteral(", ")), changees, c.types,
                                    bouge.join(QStringLiteral(" OR "))),
                           {liste, idm});
            }
            // The rows found first, the keys leading (the planner would otherwise walk the table's index
            // for each key). The server holds each as it now stands here: nothing of it goes back up.
            db.execute(QStringLiteral("WITH x AS MATERIALIZED (SELECT o.rowid AS r, j.value AS v FROM %1 ORDER BY o.rowid) UPDATE operations SET status = x.v, "
                                      "etat = 'ok' FROM x WHERE operations.rowid = x.r")
                           .arg(changees),
                       {liste, idm});
        });
    });
}

int ouvrirManquants(SqliteDb& db, qint64 apresRowid, const QString& sys)
{
    int ouverts = 0;
    for (const Compte& c : comptes()) {
        const bool credit = c.table == QLatin1String("comptes_credit");
        QStringList zeros;
        for (const auto& [col, codes] : c.colonnes) zeros << QStringLiteral("0");
        QStringList colonnes;
        for (const auto& [col, codes] : c.colonnes) colonnes << col;
        // The new rows alone, read by their row ids before they are grouped (grouped first, they
        // would be read in the order of the accounts' index, every operation of the table), each
        // account once; its own index tells whether it is here. The credit account's savings account is named when its member's page opens.
        ouverts += db.execute(QStringLiteral("WITH n AS MATERIALIZED (SELECT iu_membre, iu_produit, nom_produit, numero_compte, devise, idm, id_suc FROM operations "
                                             "WHERE rowid > ?1 AND type IN (%6) AND iu_membre IS NOT NULL AND numero_compte IS NOT NULL "
                                             "AND iu_produit IS NOT NULL AND devise IS NOT NULL) "
                                             "INSERT INTO %1 (iu_membre, iu_produit, nom_produit, numero_compte, devise, %2, %3sys, idm, id_suc, status) "
                                             "SELECT o.iu_membre, o.iu_produit, MAX(o.nom_produit), o.numero_compte, o.devise, %4, %5?2, MAX(o.idm), "
                                             "MAX(o.id_suc), '0' FROM n o WHERE NOT EXISTS (SELECT 1 FROM %1 c "
                                             "WHERE c.iu_membre = o.iu_membre AND c.numero_compte = o.numero_compte AND c.iu_produit = o.iu_produit "
                                             "AND c.devise = o.devise AND c.status = '0') "
                                             "GROUP BY o.iu_membre, o.numero_compte, o.iu_produit, o.devise")
                                  .arg(c.table, colonnes.join(QStringLiteral(", ")), credit ? QStringLiteral("numero_epargne, ") : QString(),
                                       zeros.join(QStringLiteral(", ")), credit ? QStringLiteral("'', ") : QString(), c.types),
                              {apresRowid, sys});
    }
    return ouverts;
}

bool tenir(SqliteDb& db)
{
    for (const char* t : {"operations", "comptes_epargne", "comptes_credit"})
        if (!db.tableExiste(QString::fromLatin1(t))) return false;
    try {
        db.pointDeSauvegarde(QStringLiteral("totaux_comptes"), [&] {
            totaux_ecriture::retirerTriggers(db, QStringLiteral("totaux_comptes_"));
            totaux_ecriture::preparer(db);
            // An operation finds its account, and the account its operations, by the four values
            // that name it (and the operation's type, which tells savings from credit).
            db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_operations_compte ON operations (iu_membre, numero_compte, iu_produit, devise, type)"));
            for (const Compte& c : comptes()) {
                db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_compte ON %1 (iu_membre, numero_compte, iu_produit, devise)").arg(c.table));
                creer(db, c);
            }
            creerOperations(db);
        });
        return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ Totaux des comptes d'épargne et de crédit : ") + QString::fromUtf8(e.what()));
        return false;
    }
}
}
