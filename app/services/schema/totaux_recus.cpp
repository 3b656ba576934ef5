#include "services/schema/totaux_recus.h"
#include "plateforme/journal.h"
#include "services/schema/totaux_consultations.h"
#include "services/schema/totaux_ecriture.h"
#include "services/schema/totaux_hopital.h"
#include "services/sqlite_db.h"
#include <QStringList>

namespace zolt::totaux_recus {

namespace {
const char* const prefixe = "totaux_recus_";

// A row that holds kept totals, and its totals as one text, at the cent (%1 names the row): two
// figures that differ by less were never a change. An invoice's status is among its figures: a
// received payment in another currency of its lines may settle it while its paid amount stays.
//
// The server keeps a hotel invoice's figures and a learner's and an enrolment's paid fees from the
// rows it holds, never from a sender's copy: those holders are not recorded, and a reception sends
// none of them back (the server's copy moved with the same rows). The others (the hospital's) take
// the last sender's figure there, so a device that now holds every row sends its own count.
struct Porteur {
    const char* table;
    const char* figures;
};
const Porteur porteurs[] = {
    {"consultations", "printf('%.2f', IFNULL(%1.montant_paye, 0))"},
    {"litigeHopital", "printf('%.2f', IFNULL(%1.paye, 0))"},
    {"patients", "printf('%.2f %.2f %.2f', IFNULL(%1.total_paye_hospit, 0), IFNULL(%1.total_hospit, 0), IFNULL(%1.total_paye, 0))"},
};

QString figures(const char* table, const QString& ligne)
{
    for (const Porteur& p : porteurs)
        if (qstrcmp(p.table, table) == 0) return QString::fromLatin1(p.figures).arg(ligne);
    return {};
}
bool tenu(const char* table) { return !figures(table, QStringLiteral("h")).isEmpty(); }

// The holders of a received row `%1` (NEW or OLD), named `h`, each found by an index on its key.
struct Porte {
    const char* porteur;
    const char* jointure;
};

// One of the holder's rows is here already (over `h`): its total is then the sum of its rows here,
// and so can be sent. A holder whose first row arrives keeps, on the server, the figure it came
// with: nothing here counted it.
QString lignesIci(const char* porteur)
{
    const QString h = QStringLiteral("h"), t = QLatin1String(porteur);
    if (t == QLatin1String("consultations")) return totaux_consultations::ici(h);
    if (t == QLatin1String("litigeHopital")) return totaux_hopital::recusIci(h);
    return QStringLiteral("(%1 IS NOT NULL OR %2 IS NOT NULL OR %3 IS NOT NULL)")
        .arg(totaux_hopital::payeHospit(h), totaux_hopital::totalHospit(h), totaux_hopital::payeConsultation(h));
}
// Rows whose reception moves totals: their table, the condition under which a row is one
// (over %1), its flag column, the columns whose change moves a total, and the totals it moves.
struct Source {
    const char* nom;
    const char* table;
    const char* condition;
    const char* drapeau;
    const char* colonnes;
    QList<Porte> portes;
};
const QList<Source>& sources()
{
    static const QList<Source> s{
        {"frais", "ventes", "%1.nature = 'PAIEMENT FRAIS'", "etat", "status, pv, barcode, operation, id_categorie, idm, id_suc, nature",
         {{"apprenants", "h.idm = %1.idm AND h.id_suc = %1.id_suc AND h.code = %1.barcode"},
          {"inscriptions_ecole", "h.idm = %1.idm AND h.id_suc = %1.id_suc AND h.matricule = %1.barcode AND h.annee_scolaire = %1.operation"}}},
        {"consultation", "ventes", "%1.id_categorie = 'CONSULTATION'", "etat", "status, pv, id_produit, id_categorie, idm, id_suc",
         {{"consultations", "h.idm = %1.idm AND h.id_suc = %1.id_suc AND h.iu = %1.id_produit"},
          {"patients", "h.idm = %1.idm AND h.id_suc = %1.id_suc AND h.derniere_consultation = %1.id_produit"}}},
        {"sejour", "ventes", "%1.nature = 'HOSPITALISATION'", "etat", "status, pv, id_produit, nature, idm, id_suc",
         {{"litigeHopital", "h.iu_hospital = %1.id_produit AND h.idm = %1.idm AND h.id_suc = %1.id_suc"},
          {"patients", "h.idm = %1.idm AND h.id_suc = %1.id_suc AND h.iu_hospital = %1.id_produit"}}},
        {"element", "facturepatient", "1", "etat_sync", "prix, status, etat, idpatient, idm, id_suc",
         {{"patients", "h.idm = %1.idm AND h.id_suc = %1.id_suc AND h.iu = %1.idpatient"}}},
        {"litige", "litigeHopital", "1", "etat", "paye, montant, status, idpatient, iu, idm, id_suc",
         {{"patients", "h.idm = %1.idm AND h.id_suc = %1.id_suc AND h.iu = %1.idpatient"}}},
        {"paiement_hotel", "hotel_paiements", "1", "etat", "montant, devise, status, iu_facture, idm",
         {{"hotel_factures", "h.idm = %1.idm AND h.iu = %1.iu_facture"}}},
    };
    return s;
}

// The source's condition over the row `r` (one that holds for every row names none).
QString condition(const Source& s, const QString& r)
{
    const QString c = QString::fromLatin1(s.condition);
    return c.contains(QLatin1String("%1")) ? c.arg(r) : c;
}

bool aColonnes(SqliteDb& db, const QString& table, const QStringList& colonnes)
{
    QStringList vues;
    for (const QVariantMap& c : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table))) vues << c.value(QStringLiteral("name")).toString();
    for (const QString& c : colonnes)
        if (!vues.contains(c.trimmed())) return false;
    return true;
}

bool porteurIci(SqliteDb& db, const char* table)
{
    return db.tableExiste(QLatin1String(table)) && aColonnes(db, QLatin1String(table), {QStringLiteral("etat"), QStringLiteral("idm")});
}

// The figures of the holders of row `r`, as they stand before the row moves them, recorded once:
// the first record of a total holds the server's figure.
QString noter(SqliteDb& db, const Source& s, const QString& r)
{
    QString corps;
    for (const Porte& p : s.portes) {
        if (!tenu(p.porteur) || !porteurIci(db, p.porteur)) continue;
        corps += QStringLiteral("INSERT OR IGNORE INTO totaux_recus (tab, rid, figures) SELECT '%1', h.rowid, %2 FROM %1 h WHERE %3 AND h.etat = 'ok' AND %4;")
                     .arg(QLatin1String(p.porteur), figures(p.porteur, QStringLiteral("h")), QString::fromLatin1(p.jointure).arg(r), lignesIci(p.porteur));
    }
    return corps;
}
}

void tenir(SqliteDb& db)
{
    try {
        db.pointDeSauvegarde(QStringLiteral("totaux_recus"), [&] {
            totaux_ecriture::retirerTriggers(db, QLatin1String(prefixe));
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS totaux_recus (tab TEXT NOT NULL, rid INTEGER NOT NULL, figures TEXT NOT NULL, "
                                   "PRIMARY KEY (tab, rid)) WITHOUT ROWID"));
            // A received row, before it moves anything.
            for (const Source& s : sources()) {
                const QString table = QLatin1String(s.table);
                if (!db.tableExiste(table) || !aColonnes(db, table, QString::fromLatin1(s.colonnes).split(QLatin1Char(',')) << QLatin1String(s.drapeau)))
                    continue;
                const QString neuf = QStringLiteral("NEW"), vieux = QStringLiteral("OLD");
                const QString recu = QStringLiteral("NEW.%1 = 'ok' AND ").arg(QLatin1String(s.drapeau));
                const QString avant = noter(db, s, neuf);
                if (avant.isEmpty()) continue;
                db.exec(QStringLiteral("CREATE TRIGGER %1%2_ajout BEFORE INSERT ON %3 WHEN %4%5 BEGIN %6 END")
                            .arg(QLatin1String(prefixe), QLatin1String(s.nom), table, recu, condition(s, neuf), avant));
                db.exec(QStringLiteral("CREATE TRIGGER %1%2_modification BEFORE UPDATE OF %3 ON %4 WHEN %5(%6 OR %7) BEGIN %8 %9 END")
                            .arg(QLatin1String(prefixe), QLatin1String(s.nom), QLatin1String(s.colonnes), table, recu,
                                 condition(s, neuf), condition(s, vieux), avant, noter(db, s, vieux)));
            }
            // The holder received again (a receiving road writes its merchant among its columns,
            // which no total's write names) or marked as sent: the server's figure is what it
            // holds now.
            for (const Porteur& p : porteurs) {
                if (!porteurIci(db, p.table)) continue;
                const QString t = QLatin1String(p.table);
                const QString suivre = QStringLiteral("UPDATE totaux_recus SET figures = %1 WHERE tab = '%2' AND rid = NEW.rowid;").arg(figures(p.table, QStringLiteral("NEW")), t);
                db.exec(QStringLiteral("CREATE TRIGGER %1%2_recu AFTER UPDATE OF idm ON %2 WHEN NEW.etat = 'ok' BEGIN %3 END").arg(QLatin1String(prefixe), t, suivre));
                db.exec(QStringLiteral("CREATE TRIGGER %1%2_envoye AFTER UPDATE OF etat ON %2 WHEN NEW.etat = 'ok' AND OLD.etat IS NOT 'ok' BEGIN %3 END")
                            .arg(QLatin1String(prefixe), t, suivre));
            }
        });
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ Totaux reçus : ") + QString::fromUtf8(e.what()));
    }
}

int envoyer(SqliteDb& db)
{
    if (!db.tableExiste(QStringLiteral("totaux_recus"))) return 0;
    if (db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM totaux_recus)")).toInt() == 0) return 0;
    int n = 0;
    db.pointDeSauvegarde(QStringLiteral("totaux_recus_envoi"), [&] {
        for (const Porteur& p : porteurs) {
            if (!porteurIci(db, p.table)) continue;
            n += db.execute(QStringLiteral("UPDATE %1 SET etat = 'no' FROM totaux_recus r WHERE r.tab = '%1' AND %1.rowid = r.rid AND %1.etat = 'ok' "
                                           "AND %2 IS NOT r.figures")
                                .arg(QLatin1String(p.table), figures(p.table, QLatin1String(p.table))));
        }
        db.exec(QStringLiteral("DELETE FROM totaux_recus"));
    });
    if (n > 0) journal(QStringLiteral("🔁 Totaux recomptés après une réception : %1 à renvoyer").arg(n));
    return n;
}
}
