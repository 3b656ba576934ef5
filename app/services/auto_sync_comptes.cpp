// Table preparation, pending counts, administrator alerts, quarantine, single-table retry and
// the forced export.
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/local_alerts_service.h"
#include "services/preferences_service.h"
#include "services/schema/copies_recues.h"
#include "services/sync_registry.h"
#include "services/texte_valeur.h"
#include <QRandomGenerator>

namespace zolt {

void AutoSyncService::preparerTables(SqliteDb& db)
{
    for (const SyncSpec& s : SyncRegistry::specs()) ensureSyncReady(db, QString::fromLatin1(s.table), QString::fromLatin1(s.etatCol));
}

namespace {
// The rows waiting to go up without a key, read through the index of the merchant, the branch and
// the flag, merchant by merchant and branch by branch: the walk of the whole journal (640,000
// movements) held the window's thread a third of a second at the first pass after the start.
Lignes attenteSansCle(SqliteDb& db, const QString& table, const QString& drapeau)
{
    const QString t = identifiant(table);
    const QString condition = QStringLiteral(" AND %1 = 'no' AND (iu IS NULL OR iu IN ('', 'no', '0', 'null'))").arg(drapeau);
    Lignes r;
    const auto lire = [&](const QString& ou, const QVariantList& args) { r += db.query(QStringLiteral("SELECT id FROM %1 WHERE ").arg(t) + ou + condition, args); };
    lire(QStringLiteral("idm IS NULL"), {});
    QVariant idm = db.scalaire(QStringLiteral("SELECT idm FROM %1 WHERE idm IS NOT NULL ORDER BY idm LIMIT 1").arg(t));
    for (; !idm.isNull(); idm = db.scalaire(QStringLiteral("SELECT idm FROM %1 WHERE idm > ?1 ORDER BY idm LIMIT 1").arg(t), {idm})) {
        lire(QStringLiteral("idm = ?1 AND id_suc IS NULL"), {idm});
        for (const QVariant& suc : valeursParIndex(db, table, QStringLiteral("idm"), idm, QStringLiteral("id_suc")))
            lire(QStringLiteral("idm = ?1 AND id_suc = ?2"), {idm, suc});
    }
    return r;
}
}

void AutoSyncService::ensureSyncReady(SqliteDb& db, const QString& table, const QString& etatCol)
{
    if (_tablesPretes.contains(table)) return;
    try {
        if (!db.tableExiste(table)) {
            _tablesAbsentes.insert(table);
            _tablesPretes.insert(table);
            return;
        }
        _tablesAbsentes.remove(table);
        QSet<QString> colonnes;
        for (const auto& l : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(identifiant(table))))
            colonnes.insert(l.value(QStringLiteral("name")).toString());
        const bool aIdSuc = colonnes.contains(QStringLiteral("id_suc"));
        _aIdSuc.insert(table, aIdSuc);
        const QString t = identifiant(table);
        const QString d = identifiant(etatCol);
        if (!colonnes.contains(etatCol)) {
            db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT DEFAULT 'no'").arg(t, d));
            db.execute(QStringLiteral("UPDATE %1 SET %2 = 'no' WHERE %2 IS NULL").arg(t, d));
        }
        if (colonnes.contains(QStringLiteral("iu"))) {
            if (table == QLatin1String("ventes") || table == QLatin1String("entre_sorties")) {
                const Lignes vides = attenteSansCle(db, table, d);
                for (const auto& l : vides)
                    db.execute(QStringLiteral("UPDATE %1 SET iu = ? WHERE id = ?").arg(t),
                               {QStringLiteral("LEGX%1_%2%3")
                                    .arg(l.value(QStringLiteral("id")).toLongLong())
                                    .arg(Horloge::msDepuisEpoque() / 1000)
                                    .arg(QRandomGenerator::system()->bounded(100000)),
                                l.value(QStringLiteral("id"))});
            }
        } else {
            db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN iu TEXT DEFAULT ''").arg(t));
            // Two devices may hold rows of the same id: the random part keeps their keys apart.
            const Lignes sansCle = db.query(QStringLiteral("SELECT id FROM %1 WHERE iu IS NULL OR iu = ''").arg(t));
            for (const auto& l : sansCle)
                db.execute(QStringLiteral("UPDATE %1 SET iu = ? WHERE id = ?").arg(t),
                           {QStringLiteral("LEG%1_%2").arg(l.value(QStringLiteral("id")).toLongLong()).arg(rand4()), l.value(QStringLiteral("id"))});
        }
        // The batches walk the pending rows of each branch in id order from a cursor: on
        // (idm, id_suc, flag) the index holds them in that order. The schema makes it with the
        // table, while it is small; made here, for a table of tens of thousands of rows, it held
        // the write lock for the whole read of the table.
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                       .arg(identifiant(QStringLiteral("idx_") + table + QStringLiteral("_sync")), t,
                            aIdSuc ? QStringLiteral("idm, id_suc, ") + d : QStringLiteral("idm, ") + d));
        // A table made or given its flag after the schema's steps records its received copies as
        // the others do (nothing is written where its triggers are there).
        copies_recues::tenir(db, table);
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("ensureSyncReady ") + table + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    _tablesPretes.insert(table);
}

int AutoSyncService::compterParBranche(SqliteDb& db, const QString& table, const QString& idm, const QString& condition, bool sansBranche)
{
    const QString t = identifiant(table);
    int n = 0;
    for (const QVariant& suc : valeursParIndex(db, table, QStringLiteral("idm"), idm, QStringLiteral("id_suc"))) {
        if (!sansBranche && suc.toString().isEmpty()) continue;
        n += db.scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idm = ?1 AND id_suc = ?2 AND %2").arg(t, condition), {idm, suc}).toInt();
    }
    if (sansBranche) n += db.scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idm = ?1 AND id_suc IS NULL AND %2").arg(t, condition), {idm}).toInt();
    return n;
}

QCoro::Task<> AutoSyncService::refreshCounts()
{
    const int generation = _generation;
    try {
        SqliteDb& db = *co_await DatabaseService::instance().database();
        if (generation != _generation) co_return;
        auto& p = PreferencesService::instance().init();
        const QString idm = p.texte(QStringLiteral("idm"));
        if (idm.isEmpty()) co_return;
        int total = 0;
        QMap<QString, int> parTable;
        for (const SyncSpec& spec : SyncRegistry::pourSecteur(p.texte(QStringLiteral("secteur")))) {
            const QString table = QString::fromLatin1(spec.table);
            ensureSyncReady(db, table, QString::fromLatin1(spec.etatCol));
            if (_tablesAbsentes.contains(table)) continue;
            // The pending rows of each branch, through the index of the merchant, the branch and
            // the flag: a row without a branch is not sent, nor counted.
            QString condition = QStringLiteral("%1 = 'no'").arg(identifiant(QString::fromLatin1(spec.etatCol)));
            if (spec.extraWhere) condition += QStringLiteral(" AND ") + QString::fromLatin1(spec.extraWhere);
            try {
                const int n = _aIdSuc.value(table, true)
                                  ? compterParBranche(db, table, idm, condition)
                                  : db.scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE idm = ? AND %2").arg(identifiant(table), condition), {idm}).toInt();
                parTable.insert(table, n);
                total += n;
            } catch (const std::exception&) {
            }
        }
        SyncStatus s = _status;
        s.pendingTotal = total;
        s.pendingParTable = parTable;
        if (const auto ms = p.getInt(QStringLiteral("auto_sync_last_ok_ms"))) s.lastOkMs = *ms;
        publier(s);
        LocalAlertsService::instance().reprogrammerAlertesPending(actif(p) ? total : 0);
        if (p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("non") &&
            p.texte(QStringLiteral("role")) == QLatin1String("Admin")) {
            try {
                alertesAdmin(db, p);
            } catch (const std::exception& e) {
                logAuto(QStringLiteral("alertes admin: ") + QString::fromUtf8(e.what()));
            }
        }
    } catch (const std::exception& e) {
        if (generation != _generation) co_return;
        logAuto(QStringLiteral("refreshCounts: ") + QString::fromUtf8(e.what()));
    }
}

void AutoSyncService::alertesAdmin(SqliteDb& db, const PreferencesStore& p)
{
    const QString idm = p.texte(QStringLiteral("idm"));
    const QString idsuc = p.texte(QStringLiteral("idsuc"));
    const QDate aujourdhui = Horloge::maintenant().date();
    // A quantity at or below its threshold (3 without one; none for a negative one), written as
    // the condition of the index of the products at risk, so that the count reads those alone.
    const int rupture = db.scalaire(QStringLiteral("SELECT COUNT(*) FROM produits WHERE idm = ? AND id_suc = ? AND CAST(status AS TEXT) = '0' "
                                                   "AND COALESCE(nature, '') <> 'Service' AND qte - CASE WHEN COALESCE(stoc_risque, 0) > 0 "
                                                   "THEN stoc_risque WHEN COALESCE(stoc_risque, 0) = 0 THEN 3 END <= 0"),
                                    {idm, idsuc})
                            .toInt();
    const QString limite = aujourdhui.addDays(30).toString(QStringLiteral("yyyy-MM-dd"));
    int lots = 0;
    try {
        lots = db.scalaire(QStringLiteral(
                               "SELECT COUNT(*) FROM (SELECT e.barcode, e.numero_lot, SUM(CASE WHEN e.operation IN ('Entree','Retour') THEN e.qte "
                               "WHEN e.operation IN ('Sortie','Perdu','Avarie','Transfert') THEN -e.qte ELSE 0 END) - "
                               "(SELECT COALESCE(SUM(v.qte), 0) FROM ventes v WHERE v.idm = e.idm AND v.id_suc = e.id_suc AND v.barcode = e.barcode "
                               "AND v.numero_lot = e.numero_lot AND CAST(v.status AS TEXT) <> '1' AND COALESCE(v.nature, '') <> 'Service' "
                               "AND COALESCE(v.vendre_sans_stock, '') <> 'oui') AS reste FROM entre_sorties e WHERE e.idm = ? AND e.id_suc = ? "
                               "AND CAST(e.status AS TEXT) = '0' AND COALESCE(e.numero_lot, '') <> '' AND COALESCE(e.date_expiration, '') <> '' "
                               "AND e.date_expiration <= ? GROUP BY e.barcode, e.numero_lot) WHERE reste > 0"),
                           {idm, idsuc, limite})
                   .toInt();
    } catch (const std::exception&) {
        // A base without lot columns has no expiring lot.
    }
    QStringList parties;
    if (rupture > 0) parties << QStringLiteral("%1 produit(s) proche(s) de la rupture de stock").arg(rupture);
    if (lots > 0) parties << QStringLiteral("%1 lot(s) qui expire(nt) dans les 30 jours").arg(lots);
    LocalAlertsService::instance().reprogrammerAlerteMatin(
        parties.isEmpty() ? QString() : QStringLiteral("Bonjour ! Vous avez ") + parties.join(QStringLiteral(" et ")) + QLatin1Char('.'));

    QStringList ordre;
    QHash<QString, double> totaux;
    const QString jour = aujourdhui.toString(QStringLiteral("yyyy-MM-dd"));
    auto accumuler = [&](const QString& sql) {
        try {
            for (const auto& l : db.query(sql, {idm, idsuc, jour})) {
                QString devise = texteOuVide(l.value(QStringLiteral("devise")));
                if (devise.isEmpty()) devise = QStringLiteral("FC");
                if (!ordre.contains(devise)) ordre << devise;
                bool ok = false;
                const double m = l.value(QStringLiteral("total")).toDouble(&ok);
                totaux[devise] += ok ? m : 0.0;
            }
        } catch (const std::exception&) {
        }
    };
    const QString filtre = QStringLiteral(" WHERE idm = ? AND id_suc = ? AND date_operation = ? ");
    // The sale lines' status is a text column, stored as text: compared as it stands, it is
    // found through the day's index.
    accumuler(QStringLiteral("SELECT devise, SUM(tot_pv + COALESCE(tva, 0)) AS total FROM ventes") + filtre +
              QStringLiteral("AND status IN ('0','5') GROUP BY devise"));
    accumuler(QStringLiteral("SELECT devise, SUM(montant) AS total FROM parking_encaissements") + filtre +
              QStringLiteral("AND CAST(status AS TEXT) = '0' GROUP BY devise"));
    accumuler(QStringLiteral("SELECT devise, SUM(montant) AS total FROM operations_paiement_taxes") + filtre +
              QStringLiteral("AND CAST(status AS TEXT) = '0' GROUP BY devise"));
    accumuler(QStringLiteral("SELECT devise_profit AS devise, SUM(profit) AS total FROM operations_changes") + filtre +
              QStringLiteral("AND CAST(status AS TEXT) = '0' GROUP BY devise_profit"));
    accumuler(QStringLiteral("SELECT devise, SUM(montant) AS total FROM operations_epargne_carte") + filtre +
              QStringLiteral("AND CAST(status AS TEXT) = '0' AND operation = 'depot' GROUP BY devise"));
    QStringList montants;
    for (const auto& d : std::as_const(ordre))
        if (totaux.value(d) > 0) montants << QString::number(totaux.value(d), 'f', 2) + QLatin1Char(' ') + d;
    LocalAlertsService::instance().reprogrammerAlerteRecettes(
        montants.isEmpty() ? QString()
                           : QStringLiteral("Recette totale d'aujourd'hui : ") + montants.join(QStringLiteral(" + ")) + QStringLiteral(". Bonne soirée !"));
}

int AutoSyncService::rafraichirQuarantaine()
{
    try {
        SqliteDb& db = DatabaseService::instance().db();
        const QString idm = PreferencesService::instance().init().texte(QStringLiteral("idm"));
        int n = 0;
        for (const char* t : {"ventes", "entre_sorties"}) n += compterParBranche(db, QString::fromLatin1(t), idm, QStringLiteral("etat = 'rejete'"), true);
        _quarantaine = n;
        emit quarantaineChange(n);
    } catch (const std::exception&) {
    }
    return _quarantaine;
}

QCoro::Task<int> AutoSyncService::relancerQuarantaine()
{
    SqliteDb& db = *co_await DatabaseService::instance().database();
    const QString idm = PreferencesService::instance().init().texte(QStringLiteral("idm"));
    int n = 0;
    // Branch by branch, each statement through the index of the merchant, the branch and the flag.
    for (const char* t : {"ventes", "entre_sorties"}) {
        const QString table = QString::fromLatin1(t);
        for (const QVariant& suc : valeursParIndex(db, table, QStringLiteral("idm"), idm, QStringLiteral("id_suc")))
            n += db.execute(QStringLiteral("UPDATE %1 SET etat = 'no' WHERE idm = ? AND id_suc = ? AND etat = 'rejete'").arg(table), {idm, suc});
        n += db.execute(QStringLiteral("UPDATE %1 SET etat = 'no' WHERE idm = ? AND id_suc IS NULL AND etat = 'rejete'").arg(table), {idm});
    }
    rafraichirQuarantaine();
    kick();
    co_return n;
}

QCoro::Task<> AutoSyncService::relancerTable(SyncSpec spec)
{
    if (_passeEnCours) co_return;
    _passeEnCours = true;
    _arretDemande = false;
    QMap<QString, QString> resume = _status.resumeParTable;
    SyncStatus s = _status;
    s.running = true;
    s.tableEnCours = spec.label;
    publier(s);
    const int generation = _generation;
    try {
        auto& p = PreferencesService::instance().init();
        const Compte c = co_await syncTable(spec, TravailPour::courant(p));
        resume[spec.label] = c.rejetes > 0   ? QStringLiteral("%1 envoyé(s), %2 rejeté(s)").arg(c.envoyes).arg(c.rejetes)
                             : c.envoyes > 0 ? QStringLiteral("%1 envoyé(s)").arg(c.envoyes)
                                             : QStringLiteral("À jour");
    } catch (const TravailCoupe&) {
        resume[spec.label] = QStringLiteral("Annulé");
    } catch (const std::exception& e) {
        if (generation != _generation) co_return;
        resume[spec.label] = QStringLiteral("Erreur : ") + texteEchec(e, QStringLiteral("Envoi interrompu."));
        logAuto(QStringLiteral("relance ") + QString::fromLatin1(spec.table) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    s = _status;
    s.tableEnCours.reset();
    s.resumeParTable = resume;
    s.running = false;
    finirPasse();
    publier(s);
    co_await refreshCounts();
}

QCoro::Task<> AutoSyncService::exportForce(QDate debut, QDate fin)
{
    try {
        SqliteDb& db = *co_await DatabaseService::instance().database();
        auto& p = PreferencesService::instance().init();
        const QString idm = p.texte(QStringLiteral("idm"));
        if (idm.isEmpty()) co_return;
        const QString idsuc = p.texte(QStringLiteral("idsuc"));
        const QString de = debut.toString(QStringLiteral("yyyy-MM-dd"));
        const QString a = fin.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
        for (const SyncSpec& spec : SyncRegistry::pourSecteur(p.texte(QStringLiteral("secteur")))) {
            const QString table = QString::fromLatin1(spec.table);
            ensureSyncReady(db, table, QString::fromLatin1(spec.etatCol));
            if (_tablesAbsentes.contains(table)) continue;
            try {
                const auto colonnes = DatabaseService::colonnesDe(db, table).value_or(QSet<QString>{});
                QString sql = QStringLiteral("UPDATE %1 SET %2 = 'no' WHERE idm = ?").arg(identifiant(table), identifiant(QString::fromLatin1(spec.etatCol)));
                QVariantList args{idm};
                if (colonnes.contains(QStringLiteral("id_suc"))) {
                    sql += QStringLiteral(" AND id_suc = ?");
                    args << idsuc;
                }
                if (colonnes.contains(QStringLiteral("date_operation"))) {
                    sql += QStringLiteral(" AND date_operation BETWEEN ? AND ?");
                    args << de << a;
                }
                if (spec.extraWhere) sql += QStringLiteral(" AND ") + QString::fromLatin1(spec.extraWhere);
                // A row held exactly as the server last gave it has nothing of this device's own
                // to send: sent again, it could only replace a newer state the server holds
                // (another device's change or deletion of it, the figures its rows moved there)
                // with this older copy. Each row is looked up by its key in the record.
                // Products stay: a product's row goes up with its period so that the answer gives
                // its sender the server's figure, which it lays; the copy it sends is the server's
                // whole row (every receiving road keeps every column), so it blanks nothing there.
                const QString recue =
                    table == QLatin1String("produits") ? QString() : copies_recues::pasRecue(db, table, identifiant(table));
                if (!recue.isEmpty()) sql += QStringLiteral(" AND ") + recue;
                db.execute(sql, args);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("export forcé: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    co_await syncNow(true, true);
}
}
