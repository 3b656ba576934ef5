#include "services/schema/totaux_liste.h"
#include "services/schema/totaux_comptes.h"
#include "services/schema/totaux_consultations.h"
#include "services/schema/totaux_ecole.h"
#include "services/schema/totaux_hopital.h"
#include "services/schema/totaux_hotel.h"
#include "services/sqlite_db.h"
#include "services/stock_service.h"
#include <QHash>
#include <cmath>

namespace zolt::totaux {

namespace {
const QString journalier = QStringLiteral("jour");

// The key of a kept table's row as one text, its columns joined by a separator no key holds.
QString joindre(const QStringList& parties) { return parties.join(QStringLiteral(" || char(31) || ")); }

// The totals of a kept table, one per sum column: what it holds, and the source's rows summed
// with the same keys, condition and expressions its triggers use.
QList<TotalTenu> totauxDe(const TableTenue& d)
{
    const Tenus& t = d.tenus;
    QStringList colonnes, expressions;
    for (const auto& [c, e] : t.cles) {
        colonnes << c;
        expressions << e.arg(t.source);
    }
    QList<TotalTenu> r;
    for (const auto& [c, e] : t.sommes)
        r << TotalTenu{t.table + QLatin1Char('.') + c,
                       {t.source, t.table},
                       QStringLiteral("SELECT %1 AS cle, %2 AS valeur FROM %3").arg(joindre(colonnes), c, t.table),
                       QStringLiteral("SELECT %1 AS cle, TOTAL(%2) AS valeur FROM %3 WHERE %4 GROUP BY 1")
                           .arg(joindre(expressions), e.arg(t.source), t.source, t.condition.arg(t.source))};
    return r;
}

// A total kept on each row of `table` (those `condition` keeps), with its sum as an expression
// over the row.
TotalTenu surLaLigne(const QString& table, const QString& colonne, const QString& cle, const QString& somme, const QString& condition,
                     QStringList autres)
{
    autres.prepend(table);
    const QString ou = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    return {table + QLatin1Char('.') + colonne, autres, QStringLiteral("SELECT %1 AS cle, %2 AS valeur FROM %3%4").arg(cle, colonne, table, ou),
            QStringLiteral("SELECT %1 AS cle, %2 AS valeur FROM %3%4").arg(cle, somme, table, ou)};
}

qint64 centimes(double v) { return std::llround(v * 100); }
}

const TableTenue& soldesCaisseChange()
{
    // Every cashier's balance per branch and currency: the live ledger rows' entries and outflows.
    static const TableTenue d{
        {QStringLiteral("caisse_change"),
         QStringLiteral("caisse_change_soldes"),
         {cle("idm"), cle("caissier_iu"), cle("id_suc"), cle("caissier_nom"), cle("devise")},
         {somme(QStringLiteral("entrees"), QStringLiteral("CASE WHEN %1.sens = 'entree' THEN IFNULL(%1.montant, 0) ELSE 0 END")),
          somme(QStringLiteral("sorties"), QStringLiteral("CASE WHEN %1.sens = 'sortie' THEN IFNULL(%1.montant, 0) ELSE 0 END"))},
         QStringLiteral("%1.status = '0'"),
         QStringLiteral("status, idm, id_suc, caissier_iu, caissier_nom, devise, sens, montant")},
        QStringLiteral("idm TEXT NOT NULL, caissier_iu TEXT NOT NULL, id_suc TEXT NOT NULL, caissier_nom TEXT NOT NULL, devise TEXT NOT NULL, "
                       "entrees REAL NOT NULL DEFAULT 0, sorties REAL NOT NULL DEFAULT 0")};
    return d;
}

const TableTenue& joursMobileMoney()
{
    // The home's synthesis: each day's live agent operations per kind and currency; a row whose
    // date cannot be read never counts.
    static const TableTenue d{
        {QStringLiteral("operations_mobile_money"),
         QStringLiteral("operations_mobile_money_jours"),
         {cle("idm"), cle("operation"), {journalier, QStringLiteral("date(%1.date_operation)")}, cle("id_suc"), cle("devise")},
         {somme(QStringLiteral("montant"), QStringLiteral("IFNULL(%1.montant, 0)"))},
         QStringLiteral("%1.status = '0' AND date(%1.date_operation) IS NOT NULL"),
         QStringLiteral("status, idm, operation, date_operation, id_suc, devise, montant"),
         true},
        QStringLiteral("idm TEXT NOT NULL, operation TEXT NOT NULL, jour TEXT NOT NULL, id_suc TEXT NOT NULL, devise TEXT NOT NULL, montant REAL NOT NULL DEFAULT 0")};
    return d;
}

const TableTenue& joursChanges()
{
    // Each day's live exchanges per pair and profit currency.
    static const TableTenue d{
        {QStringLiteral("operations_changes"),
         QStringLiteral("operations_changes_jours"),
         {cle("idm"), {journalier, QStringLiteral("date(%1.date_operation)")}, cle("id_suc"), cle("provenance"), cle("restituer"), cle("devise_profit")},
         {somme(QStringLiteral("montant_recu"), QStringLiteral("IFNULL(%1.montant_recu, 0)")),
          somme(QStringLiteral("montant_remis"), QStringLiteral("IFNULL(%1.montant_remis, 0)")),
          somme(QStringLiteral("profit"), QStringLiteral("IFNULL(%1.profit, 0)"))},
         QStringLiteral("%1.status = '0' AND date(%1.date_operation) IS NOT NULL"),
         QStringLiteral("status, idm, date_operation, id_suc, provenance, restituer, devise_profit, montant_recu, montant_remis, profit"),
         true},
        QStringLiteral("idm TEXT NOT NULL, jour TEXT NOT NULL, id_suc TEXT NOT NULL, provenance TEXT NOT NULL, restituer TEXT NOT NULL, devise_profit TEXT NOT NULL, "
                       "montant_recu REAL NOT NULL DEFAULT 0, montant_remis REAL NOT NULL DEFAULT 0, profit REAL NOT NULL DEFAULT 0")};
    return d;
}

// Both trip tables keep one amount per merchant, branch, trip and currency.
const TableTenue& recettesCourses()
{
    // A receipt line belongs to the trip whose number it carries in `tableid`; cancelled (1) and
    // deleted (3) lines never count. Restaurant tables carry their number there too: their totals
    // are kept alike and read by nothing.
    static const TableTenue d{
        {QStringLiteral("ventes"),
         QStringLiteral("recettes_courses"),
         {cle("idm"), cle("id_suc"), {QStringLiteral("numero"), QStringLiteral("%1.tableid")}, cle("devise")},
         {somme(QStringLiteral("montant"), QStringLiteral("COALESCE(%1.tot_pv, 0) - COALESCE(%1.remise, 0) + COALESCE(%1.tva, 0)"))},
         QStringLiteral("%1.tableid IS NOT NULL AND %1.tableid <> '' AND CAST(%1.status AS TEXT) NOT IN ('1', '3')"),
         QStringLiteral("idm, id_suc, tableid, devise, status, tot_pv, remise, tva")},
        QStringLiteral("idm TEXT NOT NULL, id_suc TEXT NOT NULL, numero TEXT NOT NULL, devise TEXT NOT NULL, montant REAL NOT NULL DEFAULT 0")};
    return d;
}

const TableTenue& depensesCourses()
{
    // An expense of a trip names it; only live ones count.
    static const TableTenue d{
        {QStringLiteral("depenses"),
         QStringLiteral("depenses_courses"),
         {cle("idm"), cle("id_suc"), {QStringLiteral("numero"), QStringLiteral("%1.numero_course")}, cle("devise")},
         {somme(QStringLiteral("montant"), QStringLiteral("COALESCE(%1.montant, 0)"))},
         QStringLiteral("%1.numero_course IS NOT NULL AND %1.numero_course <> '' AND CAST(%1.status AS TEXT) = '0'"),
         QStringLiteral("idm, id_suc, numero_course, devise, status, montant")},
        recettesCourses().definitions};
    return d;
}

const TableTenue& taxesParJour()
{
    // Only live payments (status '0') count, as in the trend's own sums.
    static const TableTenue d{
        {QStringLiteral("operations_paiement_taxes"),
         QStringLiteral("taxes_par_jour"),
         {cle("idm"), cle("id_suc"), {journalier, QStringLiteral("IFNULL(%1.date_operation, '')")}, cle("devise")},
         {somme(QStringLiteral("montant"), QStringLiteral("COALESCE(%1.montant, 0)"))},
         QStringLiteral("%1.status = '0'"),
         QStringLiteral("idm, id_suc, date_operation, devise, status, montant")},
        QStringLiteral("idm TEXT NOT NULL, id_suc TEXT NOT NULL, jour TEXT NOT NULL, devise TEXT NOT NULL, montant REAL NOT NULL DEFAULT 0")};
    return d;
}

const TableTenue& operationsMembres()
{
    // Every live operation of the member counts, of every type ("Produit" and "Service" ones,
    // booked on no account, too): deposits with interest, withdrawals with fees, grants with
    // their interest rows, repayments and penalties. The count keeps a currency whose rows are
    // all of other codes. The table is this device's own: its rows are the member's rows here.
    const auto code = [](const char* codes) {
        return QStringLiteral("CASE WHEN %1.operation IN (") + QLatin1String(codes) + QStringLiteral(") THEN IFNULL(%1.montant, 0) ELSE 0 END");
    };
    static const TableTenue d{
        {QStringLiteral("operations"),
         QStringLiteral("operations_membres"),
         {cle("iu_membre"), cle("devise")},
         {somme(QStringLiteral("depots"), code("'depot', 'interet'")), somme(QStringLiteral("retraits"), code("'retrait', 'frais'")),
          somme(QStringLiteral("octrois"), code("'octroi', 'Taux interet'")), somme(QStringLiteral("rembours"), code("'rembours'")),
          somme(QStringLiteral("penalites"), code("'penalite'"))},
         QStringLiteral("%1.status = '0'"),
         QStringLiteral("status, iu_membre, devise, operation, montant"),
         false,
         // A download merges thousands of operations in one transaction: it moves the figures
         // itself, once per step.
         true},
        QStringLiteral("iu_membre TEXT NOT NULL, devise TEXT NOT NULL, depots REAL DEFAULT 0, retraits REAL DEFAULT 0, octrois REAL DEFAULT 0, "
                       "rembours REAL DEFAULT 0, penalites REAL DEFAULT 0")};
    return d;
}

const QList<TotalTenu>& liste()
{
    static const QList<TotalTenu> l = [] {
        QList<TotalTenu> r;
        for (const TableTenue* d : {&soldesCaisseChange(), &joursMobileMoney(), &joursChanges(), &recettesCourses(), &depensesCourses(), &taxesParJour(),
                                    &operationsMembres()})
            r << totauxDe(*d);
        // The member's live operations of each currency, counted: a currency appears on his
        // page as long as one is here.
        {
            const Tenus& t = operationsMembres().tenus;
            r << TotalTenu{t.table + QStringLiteral(".lignes"),
                           {t.source, t.table},
                           QStringLiteral("SELECT iu_membre || char(31) || devise AS cle, lignes AS valeur FROM %1").arg(t.table),
                           QStringLiteral("SELECT IFNULL(iu_membre, '') || char(31) || IFNULL(devise, '') AS cle, COUNT(*) AS valeur FROM %1 "
                                          "WHERE status = '0' GROUP BY 1")
                               .arg(t.source)};
        }
        // An enrolment's paid total: the learner's live payments of its own year, every fee.
        // Each of these totals is compared where at least one of its rows is here; one none of
        // whose rows is here keeps the figure it came with, which no local row can confirm.
        r << surLaLigne(QStringLiteral("inscriptions_ecole"), QStringLiteral("montant_paye"),
                        QStringLiteral("matricule || ' ' || annee_scolaire || ' #' || rowid"), totaux_ecole::sommeInscription(QStringLiteral("inscriptions_ecole")),
                        QStringLiteral("status = '0' AND ") + totaux_ecole::iciInscription(QStringLiteral("inscriptions_ecole")), {QStringLiteral("ventes")});
        // A learner's paid school fee ("FRSC") of the current school year, once a year is chosen.
        r << surLaLigne(QStringLiteral("apprenants"), QStringLiteral("paye"), QStringLiteral("code || ' #' || rowid"),
                        totaux_ecole::sommeApprenant(QStringLiteral("apprenants")),
                        totaux_ecole::anneeChoisie() + QStringLiteral(" AND ") + totaux_ecole::iciApprenant(QStringLiteral("apprenants")),
                        {QStringLiteral("ventes"), QStringLiteral("ecole_annee_courante")});
        // A consultation's paid amount: its live receipts.
        r << surLaLigne(QStringLiteral("consultations"), QStringLiteral("montant_paye"), QStringLiteral("iu || ' #' || rowid"),
                        totaux_consultations::somme(QStringLiteral("consultations")), totaux_consultations::ici(QStringLiteral("consultations")),
                        {QStringLiteral("ventes")});
        // A discharged stay's paid amount: its live receipts, once one of them is here.
        r << surLaLigne(QStringLiteral("litigeHopital"), QStringLiteral("paye"), QStringLiteral("IFNULL(iu, '') || ' ' || IFNULL(iu_hospital, '') || ' #' || rowid"),
                        totaux_hopital::payeSejour(QStringLiteral("litigeHopital")),
                        QStringLiteral("status = 0 AND ") + totaux_hopital::recusIci(QStringLiteral("litigeHopital")), {QStringLiteral("ventes")});
        // A patient's stay totals (the open stay's receipts and billed items, or the latest
        // discharge record's figures) and his latest consultation's paid amount, where the rows
        // that define them are here.
        {
            const QString cle = QStringLiteral("IFNULL(iu, '') || ' #' || rowid"), p = QStringLiteral("patients");
            const QStringList tables{QStringLiteral("ventes"), QStringLiteral("litigeHopital"), QStringLiteral("facturepatient"), QStringLiteral("consultations")};
            for (const auto& [colonne, somme] : {std::pair{QStringLiteral("total_paye_hospit"), totaux_hopital::payeHospit(p)},
                                                 std::pair{QStringLiteral("total_hospit"), totaux_hopital::totalHospit(p)},
                                                 std::pair{QStringLiteral("total_paye"), totaux_hopital::payeConsultation(p)}})
                r << surLaLigne(p, colonne, cle, somme, somme + QStringLiteral(" IS NOT NULL"), tables);
        }
        // An invoice's paid amount (its live payments in the invoice's currency, a payment
        // without a currency in it, found by the invoice's key), its balance (its currency's
        // total less that) and its status (by rank: emise, partiel, payee, annulee), where one
        // of its payments is here.
        {
            const QString f = QStringLiteral("hotel_factures"), cle = QStringLiteral("numero || ' #' || rowid");
            const QString ici = QStringLiteral("status = '0' AND ") + totaux_hotel::paiementsIci(f);
            const QStringList tables{QStringLiteral("hotel_paiements.iu_facture")};
            r << surLaLigne(f, QStringLiteral("montant_paye"), cle, totaux_hotel::payeFacture(f), ici, tables);
            r << surLaLigne(f, QStringLiteral("solde"), cle, totaux_hotel::soldeFacture(f), ici, tables);
            const auto rang = [](const QString& s) {
                return QStringLiteral("(CASE %1 WHEN 'emise' THEN 1 WHEN 'partiel' THEN 2 WHEN 'payee' THEN 3 WHEN 'annulee' THEN 4 ELSE 0 END)").arg(s);
            };
            TotalTenu statut = surLaLigne(f, QStringLiteral("statut"), cle, rang(totaux_hotel::statutFacture(f)), ici, tables);
            statut.tenu = QStringLiteral("SELECT %1 AS cle, %2 AS valeur FROM %3 WHERE %4").arg(cle, rang(QStringLiteral("statut")), f, ici);
            r << statut;
        }
        // A savings-and-credit member's accounts: each total its live operations of the account's
        // member, number, product and currency, where at least one of them is here.
        const QString compte = QStringLiteral("IFNULL(iu_membre, '') || ' ' || IFNULL(numero_compte, '') || ' ' || IFNULL(devise, '') || ' #' || rowid");
        for (const char* c : {"entree", "sortie", "interet"})
            r << surLaLigne(QStringLiteral("comptes_epargne"), QString::fromLatin1(c), compte,
                            totaux_comptes::sommeEpargne(QString::fromLatin1(c), QStringLiteral("comptes_epargne")),
                            QStringLiteral("status = '0' AND ") + totaux_comptes::iciEpargne(QStringLiteral("comptes_epargne")),
                            {QStringLiteral("operations")});
        for (const char* c : {"octroi", "rembours", "penalite", "taux"})
            r << surLaLigne(QStringLiteral("comptes_credit"), QString::fromLatin1(c), compte,
                            totaux_comptes::sommeCredit(QString::fromLatin1(c), QStringLiteral("comptes_credit")),
                            QStringLiteral("status = '0' AND ") + totaux_comptes::iciCredit(QStringLiteral("comptes_credit")),
                            {QStringLiteral("operations")});
        // The card savings held per merchant, branch, agent and currency, which this connection
        // keeps in a temporary table while the card-savings service uses it: live deposits less
        // withdrawals and fees (a card's sale counts nothing), and the number of live operations.
        {
            const QString cle = QStringLiteral("IFNULL(idm, '') || char(31) || IFNULL(id_suc, '') || char(31) || IFNULL(user, '') || char(31) || IFNULL(devise, '')");
            const QStringList tables{QStringLiteral("totaux_epargne_carte"), QStringLiteral("operations_epargne_carte")};
            const QString tenu = QStringLiteral("SELECT %1 AS cle, %2 AS valeur FROM temp.totaux_epargne_carte");
            const QString frais = QStringLiteral("SELECT %1 AS cle, %2 AS valeur FROM main.operations_epargne_carte WHERE status = '0' GROUP BY 1");
            r << TotalTenu{QStringLiteral("totaux_epargne_carte.solde"), tables, tenu.arg(cle, QStringLiteral("solde")),
                           frais.arg(cle, QStringLiteral("TOTAL(CASE operation WHEN 'depot' THEN montant WHEN 'retrait' THEN -montant "
                                                         "WHEN 'frais' THEN -montant ELSE 0 END)"))};
            r << TotalTenu{QStringLiteral("totaux_epargne_carte.lignes"), tables, tenu.arg(cle, QStringLiteral("lignes")),
                           frais.arg(cle, QStringLiteral("COUNT(*)"))};
        }
        // A product's stock in its branch, once a live movement holds it: its live movements
        // (the opening balance included) less its sale lines that take from the stock, to four
        // decimals. A product no movement has touched yet keeps the quantity it came with.
        {
            const QString idm = QStringLiteral("produits.idm"), suc = QStringLiteral("produits.id_suc"), code = QStringLiteral("produits.barcode");
            r << surLaLigne(QStringLiteral("produits"), QStringLiteral("qte"), QStringLiteral("IFNULL(barcode, '') || ' ' || IFNULL(id_suc, '') || ' #' || rowid"),
                            QStringLiteral("ROUND(%1, 4)").arg(StockService::sqlJournal(idm, suc, code)),
                            QStringLiteral("nature <> 'Service' AND barcode <> '' AND ") + StockService::sqlAMouvementValide(idm, suc, code),
                            {QStringLiteral("entre_sorties"), QStringLiteral("ventes")});
        }
        return r;
    }();
    return l;
}

QList<Ecart> ecarts(SqliteDb& db, const QString& nom)
{
    QList<Ecart> r;
    for (const TotalTenu& t : liste()) {
        if (!nom.isEmpty() && t.nom != nom) continue;
        bool present = true;
        for (const QString& table : t.tables) {
            // "table.column": the table with a column a later schema step adds.
            const QStringList tc = table.split(QLatin1Char('.'));
            present = present && (db.tableExiste(tc.first()) || !db.query(QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ?"), {tc.first()}).isEmpty());
            if (present && tc.size() > 1)
                present = !db.query(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), {tc.first(), tc.last()}).isEmpty();
        }
        if (!present) continue;
        QHash<QString, std::pair<double, double>> valeurs;
        for (const QVariantMap& l : db.query(t.tenu)) valeurs[l.value(QStringLiteral("cle")).toString()].first += l.value(QStringLiteral("valeur")).toDouble();
        for (const QVariantMap& l : db.query(t.frais)) valeurs[l.value(QStringLiteral("cle")).toString()].second += l.value(QStringLiteral("valeur")).toDouble();
        for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it)
            if (centimes(it->first) != centimes(it->second)) r << Ecart{t.nom, it.key(), it->first, it->second};
    }
    return r;
}
}
