#include "services/schema/totaux_comptes.h"
#include "plateforme/journal.h"
#include "services/sqlite_db.h"
#include <QStringList>
#include <utility>

namespace zolt::totaux_comptes {

namespace {
using Colonnes = QList<std::pair<QString, QString>>;   // column, the operation codes it sums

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

QString somme(const QString& codes, const QString& types, const QString& ligne)
{
    return QStringLiteral("(SELECT TOTAL(o.montant) FROM operations o WHERE o.iu_membre = %1.iu_membre AND o.numero_compte = %1.numero_compte "
                          "AND o.iu_produit = %1.iu_produit AND o.devise = %1.devise AND o.status = '0' AND o.type IN (%2) AND o.operation IN (%3))")
        .arg(ligne, types, codes);
}

const QString typesEpargne = QStringLiteral("'Epargne', 'Cotisation'");
const QString typesCredit = QStringLiteral("'Credit'");

// `SET a = sum, b = sum ...` and the condition that one of them differs, for the rows of `table`.
std::pair<QString, QString> affectations(const QString& table, const Colonnes& colonnes, const QString& types)
{
    QStringList set, differe;
    for (const auto& [c, codes] : colonnes) {
        const QString s = somme(codes, types, table);
        set << c + QStringLiteral(" = ") + s;
        differe << c + QStringLiteral(" IS NOT ") + s;
    }
    return {set.join(QStringLiteral(", ")), QLatin1Char('(') + differe.join(QStringLiteral(" OR ")) + QLatin1Char(')')};
}

// The account an operation `r` (NEW or OLD) belongs to takes its sums again.
QString majCompte(const QString& table, const Colonnes& colonnes, const QString& types, const QString& r)
{
    const auto [set, differe] = affectations(table, colonnes, types);
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3.type IN (%4) AND iu_membre = %3.iu_membre AND numero_compte = %3.numero_compte "
                          "AND iu_produit = %3.iu_produit AND devise = %3.devise AND status = '0' AND %5;")
        .arg(table, set, r, types, differe);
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

bool tenir(SqliteDb& db)
{
    for (const char* t : {"operations", "comptes_epargne", "comptes_credit"})
        if (!db.tableExiste(QString::fromLatin1(t))) return false;
    try {
        db.pointDeSauvegarde(QStringLiteral("totaux_comptes"), [&] {
            const QList<std::tuple<const char*, const Colonnes*, QString>> comptes{{"comptes_epargne", &colonnesEpargne(), typesEpargne},
                                                                                     {"comptes_credit", &colonnesCredit(), typesCredit}};
            QString ajout, retrait, modification;
            for (const auto& [t, colonnes, types] : comptes) {
                const QString table = QString::fromLatin1(t);
                ajout += majCompte(table, *colonnes, types, QStringLiteral("NEW"));
                retrait += majCompte(table, *colonnes, types, QStringLiteral("OLD"));
                modification += majCompte(table, *colonnes, types, QStringLiteral("OLD")) + majCompte(table, *colonnes, types, QStringLiteral("NEW"));
                // The accounts as their operations give them now; those that drifted (an
                // operation deleted, or received, without its account) take their sums.
                const auto [set, differe] = affectations(table, *colonnes, types);
                db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE status = '0' AND %3").arg(table, set, differe));
            }
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_comptes_operation_ajout AFTER INSERT ON operations BEGIN %1 END").arg(ajout));
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_comptes_operation_retrait AFTER DELETE ON operations BEGIN %1 END").arg(retrait));
            db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS totaux_comptes_operation_modification AFTER UPDATE OF iu_membre, numero_compte, iu_produit, "
                                   "devise, type, operation, montant, status ON operations BEGIN %1 END")
                        .arg(modification));
        });
        return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ Totaux des comptes d'épargne et de crédit : ") + QString::fromUtf8(e.what()));
        return false;
    }
}
}
