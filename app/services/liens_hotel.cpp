/*
 * Turns the parent key (`iu`) carried by a hotel row into the local id of that parent, stored in
 * the row's link column. Both functions read one static list of links, and a table outside it has
 * no link column and is left alone. The row must already be in the database when `lier` runs,
 * since it only updates.
 */
#include "services/liens_hotel.h"
#include "services/ecriture_directe.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <vector>

namespace zolt::liens_hotel {

namespace {
// The link column, the parent's table, and the columns that give the parent's key, the first
// one given taken.
struct Lien {
    const char* table;
    const char* colonne;
    const char* parent;
    // Order matters: with sejour_iu "A" and iu_sejour "B", a hotel_factures row links to "A", a
    // hotel_consommations row to "B".
    std::vector<const char*> cles;
};
const Lien* lienDe(const QString& table)
{
    static const std::vector<Lien> liens = {
        {"hotel_consommations", "id_sejour", "hotel_sejours", {"iu_sejour", "sejour_iu"}},
        {"hotel_factures", "id_sejour", "hotel_sejours", {"sejour_iu", "iu_sejour"}},
        {"hotel_paiements", "id_facture", "hotel_factures", {"iu_facture"}},
        {"hotel_garanties", "id_locataire", "hotel_locataires", {"iu_locataire", "locataire_iu"}},
        {"hotel_loyers", "id_locataire", "hotel_locataires", {"iu_locataire", "locataire_iu"}},
    };
    for (const Lien& l : liens)
        if (table == QLatin1String(l.table)) return &l;
    return nullptr;
}
}

std::optional<QString> colonne(const QString& table)
{
    const Lien* l = lienDe(table);
    if (!l) return std::nullopt;
    return QString::fromLatin1(l->colonne);
}

void lier(SqliteDb& db, const QString& table, const QString& idm, const QVariantMap& ligne)
{
    const Lien* lien = lienDe(table);
    if (!lien) return;
    const QString iu = texteOuVide(ligne.value(QStringLiteral("iu"))).trimmed();
    if (cleImportAbsente(iu)) return;
    QString parent;
    for (const char* k : lien->cles) {
        parent = texteOuVide(ligne.value(QString::fromLatin1(k))).trimmed();
        if (!parent.isEmpty()) break;
    }
    // Without a parent key the stored link stays as it is, not reset to 0.
    if (parent.isEmpty()) return;
    // A parent not found gives 0; a later call can set the link. The unary plus keeps SQLite from
    // walking an index on id for the sort.
    const QString trouve = QStringLiteral("IFNULL((SELECT p.id FROM %1 p WHERE p.idm = ?1 AND p.iu = ?2 ORDER BY +p.id LIMIT 1), 0)").arg(QLatin1String(lien->parent));
    // IS NOT also matches a NULL link, and skips the write when the id is already right.
    db.execute(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE idm = ?1 AND iu = ?3 AND %2 IS NOT %3").arg(table, QLatin1String(lien->colonne), trouve),
               {idm, parent, iu});
}
}
