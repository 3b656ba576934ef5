// The upload of pending rows: passes, batches, acknowledgements, rejections and back-off.
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/echec_base.h"
#include "services/envoi_par_lots.h"
#include "services/fusion_lignes.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/reponse_lot.h"
#include "services/reveils.h"
#include "services/stock_service.h"
#include "services/sync_json.h"
#include "services/sync_mark_util.h"
#include "services/texte_valeur.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <QJsonObject>
#include <qcoro/qcorotimer.h>

namespace zolt {

namespace {

// The batch is written as JSON text straight from the rows: building a JSON object per row and
// serialising it cost more than reading and marking the rows together.
void ecrireLigneJson(QByteArray& out, const QVariantMap& ligne, qint64 id, std::optional<double> base)
{
    out += '{';
    if (ecrireMembresJson(out, ligne)) out += ',';
    out += "\"_lid\":" + QByteArray::number(id);
    if (base) {
        out += ",\"_base\":";
        ecrireValeurJson(out, *base);
    }
    out += '}';
}

QString cleRejet(const QString& table, qint64 id) { return QStringLiteral("sync_rejet_") + table + QLatin1Char('_') + QString::number(id); }

// A key the server takes for none, and refuses the row for.
bool sansCle(const QVariant& iu)
{
    const QString k = iu.toString().trimmed();
    return iu.isNull() || k.isEmpty() || k == QLatin1String("no") || k == QLatin1String("0") || k == QLatin1String("null");
}
}

bool AutoSyncService::actif(const PreferencesStore& p)
{
    return p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("non") &&
           p.texte(QStringLiteral("auto_sync_active"), QStringLiteral("oui")) != QLatin1String("non") &&
           !p.texte(QStringLiteral("idm")).isEmpty();
}

int AutoSyncService::pausesOuvertes() { return _pausesEnvoi; }

namespace {
// The pauses of the uploads waiting for the pass under way to end, woken by its end.
Reveils& finsDePasse()
{
    static Reveils r(QCoreApplication::instance());
    return r;
}
}

void AutoSyncService::finirPasse()
{
    _passeEnCours = false;
    finsDePasse().reveiller();
}

QCoro::Task<> AutoSyncService::pauserEnvoi()
{
    ++_pausesEnvoi;
    if (!instance()._passeEnCours) co_return;
    // Woken by the pass's end, or at the bound's end (a pass that hangs on the network); never
    // to look meanwhile. The bound is armed again for what is left of it each time the wait goes
    // on, since a timer may fire a little before its deadline.
    constexpr int attenteMaxMs = 60'000;
    QDeadlineTimer limite(attenteMaxMs);
    QTimer borne;
    borne.setSingleShot(true);
    borne.setTimerType(Qt::PreciseTimer);
    QObject::connect(&borne, &QTimer::timeout, [] { finsDePasse().reveiller(); });
    while (instance()._passeEnCours && !limite.hasExpired()) {
        if (!borne.isActive()) borne.start(int(std::max<qint64>(1, limite.remainingTime())));
        co_await finsDePasse().attendre();
    }
}

void AutoSyncService::reprendreEnvoi()
{
    if (_pausesEnvoi > 0) --_pausesEnvoi;
    if (_pausesEnvoi == 0) instance().kick();
}

QCoro::Task<bool> AutoSyncService::ping()
{
    const ReponseApi r = co_await ApiHttp::getUnique(QStringLiteral("/zolt/mob/ping.php"), std::chrono::milliseconds(delaiPingMs));
    co_return r.ok && r.statutHttp == 200 && r.corps.contains("ok");
}

void AutoSyncService::echec()
{
    _dernierEchecMs = Horloge::msDepuisEpoque();
    _echecs = std::min(_echecs + 1, 5);
    _reportJusqua = Horloge::maintenant().addSecs(60LL << (_echecs - 1));
}

QCoro::Task<> AutoSyncService::syncNow(bool force, bool ignoreMode)
{
    if (_passeEnCours || _pausesEnvoi > 0) {
        _passeDemandee = true;
        co_return;
    }
    _passeEnCours = true;
    ++_passes;
    // Held, not referred to: the pass waits on the network and may outlive a reset.
    std::shared_ptr<PreferencesStore> garde;
    PreferencesStore* p = nullptr;
    try {
        garde = PreferencesService::instance().partage();
        p = garde.get();
    } catch (const std::exception& e) {
        finirPasse();
        logAuto(QStringLiteral("syncNow: préférences indisponibles → ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!ignoreMode && !actif(*p)) {
        logAuto(QStringLiteral("syncNow: NE DOIT PAS s'exécuter → internet_only=%1 · auto_sync_active=%2 · idm=%3")
                    .arg(p->texte(QStringLiteral("internet_only"), QStringLiteral("non")),
                         p->texte(QStringLiteral("auto_sync_active"), QStringLiteral("oui")), p->texte(QStringLiteral("idm"))));
        finirPasse();
        co_return;
    }
    if (!force && _reportJusqua && Horloge::maintenant() < *_reportJusqua) {
        logAuto(QStringLiteral("syncNow: backoff actif jusqu'à %1 (échecs=%2) → report")
                    .arg(_reportJusqua->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                    .arg(_echecs));
        finirPasse();
        co_return;
    }
    _passeDemandee = false;
    _arretDemande = false;
    SyncStatus s = _status;
    s.running = true;
    publier(s);

    const int generation = _generation;
    std::exception_ptr erreur;
    try {
        co_await passeEnvoi(force, ignoreMode, TravailPour::courant(*p));
    } catch (const TravailCoupe&) {
        // The user signed out or left the branch: what was not marked goes up at that merchant's
        // next pass, the server finding by their keys the rows it already holds.
        logAuto(QStringLiteral("passe interrompue : l'utilisateur a quitté le compte ou la succursale"));
    } catch (...) {
        erreur = std::current_exception();
    }
    if (generation != _generation) co_return;
    finirPasse();
    s = _status;
    s.running = false;
    publier(s);
    co_await refreshCounts();
    if (generation != _generation) co_return;
    if (_passeDemandee) {
        _passeDemandee = false;
        _encore.start(silenceEcritureMs);
    }
    emit passeTerminee();
    if (erreur) std::rethrow_exception(erreur);
}

QCoro::Task<> AutoSyncService::passeEnvoi(bool, bool, TravailPour pour)
{
    const int generation = _generation;
    const bool joignable = co_await ping();
    verifierGeneration(generation);
    pour.verifier();
    logAuto(QStringLiteral("syncNow: présence internet = ") +
            (joignable ? QStringLiteral("OUI (serveur joignable)") : QStringLiteral("NON (serveur injoignable)")));
    if (!joignable) {
        echec();
        co_return;
    }
    auto& p = PreferencesService::instance().init();
    const QString idm = pour.idm();
    const QString idsuc = pour.idsuc();
    QMap<QString, QString> erreurs;
    QMap<QString, QString> resume;
    QStringList ordre;   // labels in registry order, for the closing line
    int envoyesTotal = 0;
    for (const SyncSpec& spec : SyncRegistry::pourSecteur(p.texte(QStringLiteral("secteur")))) {
        ordre << spec.label;
        if (_arretDemande) {
            resume[spec.label] = QStringLiteral("Annulé");
            continue;
        }
        SyncStatus s = _status;
        s.tableEnCours = spec.label;
        s.resumeParTable = resume;
        publier(s);
        const QString table = QString::fromLatin1(spec.table);
        try {
            verifierGeneration(generation);
            const Compte c = co_await syncTable(spec, pour);
            verifierGeneration(generation);
            envoyesTotal += c.envoyes;
            if (c.rejetes > 0) {
                resume[spec.label] = QStringLiteral("%1 envoyé(s), %2 rejeté(s)").arg(c.envoyes).arg(c.rejetes);
                erreurs[table] = QStringLiteral("%1 ligne(s) rejetée(s)").arg(c.rejetes);
            } else if (c.envoyes > 0) {
                resume[spec.label] = QStringLiteral("%1 envoyé(s)").arg(c.envoyes);
            } else {
                resume[spec.label] = QStringLiteral("À jour");
            }
        } catch (const std::exception& e) {
            verifierGeneration(generation);
            const QString texte = QString::fromUtf8(e.what());
            // The screens show these: a database failure reads in French there.
            const QString lisible = texteEchec(e, QStringLiteral("Envoi interrompu."));
            erreurs[table] = lisible;
            resume[spec.label] = QStringLiteral("Erreur : ") + lisible;
            logAuto(table + QStringLiteral(": ") + texte);
            _dernierEchecMs = Horloge::msDepuisEpoque();
        }
    }
    SyncStatus s = _status;
    s.tableEnCours.reset();
    s.resumeParTable = resume;
    publier(s);
    pour.verifier(TravailPour::Point::Preference);
    _echecs = 0;
    _reportJusqua.reset();
    const qint64 fin = Horloge::msDepuisEpoque();
    p.setInt(QStringLiteral("auto_sync_last_ok_ms"), fin);
    s = _status;
    s.erreursParTable = erreurs;
    s.lastOkMs = fin;
    publier(s);

    QStringList details;
    for (const QString& libelle : std::as_const(ordre))
        if (resume.value(libelle) != QStringLiteral("À jour")) details << libelle + QStringLiteral(": ") + resume.value(libelle);
    logAuto(QStringLiteral("passe terminée · ") +
            (erreurs.isEmpty() ? QStringLiteral("sans erreur") : QStringLiteral("%1 table(s) en erreur").arg(erreurs.size())) +
            (details.isEmpty() ? QStringLiteral(" · rien à envoyer (tout à jour)") : QStringLiteral(" · ") + details.join(QStringLiteral(" | "))));
    if (envoyesTotal > 0) logAuto(QStringLiteral("passe terminée (envois effectués)"));
    if (erreurs.isEmpty() && !_arretDemande) {
        co_await reancrerBaselineServeur(idm, idsuc);
        verifierGeneration(generation);
        pour.verifier();
        co_await reconcilierCacheServeur();
    }
}

QCoro::Task<AutoSyncService::Compte> AutoSyncService::syncTable(SyncSpec spec, TravailPour pour)
{
    const QString idm = pour.idm(), idsuc = pour.idsuc();
    const int generation = _generation;
    // The table's turn of the uploads, held until the last batch is marked: an upload by hand of
    // the table reads the rows this pass left, and the pass those the upload left.
    const FileTours::Tour tour = co_await tourEnvoi(QString::fromLatin1(spec.table));
    SqliteDb& db = *co_await DatabaseService::instance().database();
    verifierGeneration(generation);
    pour.verifier();
    const QString table = QString::fromLatin1(spec.table);
    const QString drapeau = QString::fromLatin1(spec.etatCol);
    ensureSyncReady(db, table, drapeau);
    Compte c;
    if (_tablesAbsentes.contains(table)) co_return c;

    // The pending rows of each branch in id order, through the index of the merchant, the branch
    // and the flag, from a cursor of its own; a row without a branch is not sent. Each batch is
    // the first rows of all the branches in id order, as one walk of the table would give them.
    const bool parBranche = _aIdSuc.value(table, true);
    QString selection = QStringLiteral("SELECT * FROM %1 WHERE idm = ?1").arg(identifiant(table));
    if (parBranche) selection += QStringLiteral(" AND id_suc = ?3");
    selection += QStringLiteral(" AND %1 = 'no' AND id > ?2").arg(identifiant(drapeau));
    if (spec.extraWhere) selection += QStringLiteral(" AND ") + QString::fromLatin1(spec.extraWhere);
    selection += QStringLiteral(" ORDER BY id LIMIT %1").arg(tailleLot);
    const auto colonnes = DatabaseService::colonnesDe(db, table).value_or(QSet<QString>{});
    struct Branche {
        QVariant suc;
        qint64 curseur = 0;
        bool finie = false;
    };
    QList<Branche> branches;
    try {
        if (parBranche) {
            for (const QVariant& suc : valeursParIndex(db, table, QStringLiteral("idm"), idm, QStringLiteral("id_suc")))
                if (!suc.toString().isEmpty()) branches.append(Branche{suc});
        } else {
            branches.append(Branche{});
        }
    } catch (const std::exception&) {
        co_return c;
    }

    for (int lots = 0; lots < lotsParTable && !_arretDemande; ++lots) {
        Lignes lot;
        QList<qsizetype> origines;   // the branch of each row of `lot`
        try {
            for (qsizetype b = 0; b < branches.size(); ++b) {
                Branche& br = branches[b];
                if (br.finie) continue;
                QVariantList args{idm, br.curseur};
                if (parBranche) args << br.suc;
                const Lignes suite = db.query(selection, args);
                br.finie = suite.size() < tailleLot;
                for (const QVariantMap& l : suite) {
                    lot.append(l);
                    origines.append(b);
                }
            }
        } catch (const std::exception&) {
            co_return c;
        }
        if (lot.isEmpty()) break;
        if (branches.size() > 1) {
            QList<qsizetype> ordre(lot.size());
            std::iota(ordre.begin(), ordre.end(), 0);
            std::sort(ordre.begin(), ordre.end(), [&lot](qsizetype a, qsizetype b) {
                return lot.at(a).value(QStringLiteral("id")).toLongLong() < lot.at(b).value(QStringLiteral("id")).toLongLong();
            });
            // The rows past the batch's size are read again by the next one, from their branch's cursor.
            for (qsizetype k = tailleLot; k < ordre.size(); ++k) branches[origines.at(ordre.at(k))].finie = false;
            if (ordre.size() > tailleLot) ordre.resize(tailleLot);
            Lignes premiers;
            QList<qsizetype> leurs;
            for (const qsizetype k : std::as_const(ordre)) {
                premiers.append(lot.at(k));
                leurs.append(origines.at(k));
            }
            lot = std::move(premiers);
            origines = std::move(leurs);
        }
        for (qsizetype k = 0; k < lot.size(); ++k) branches[origines.at(k)].curseur = lot.at(k).value(QStringLiteral("id")).toLongLong();
        // A row left without its key (written by an earlier program, or a path that forgot it)
        // gets one here, in the form the upgrade gives such rows, rather than being refused at
        // every pass until its table is put aside. Its number sets it apart on this device, the
        // random part from another device's row of the same number.
        if (colonnes.contains(QStringLiteral("iu"))) {
            const QString cle = QStringLiteral("UPDATE %1 SET iu = ? WHERE id = ? AND (iu IS NULL OR TRIM(iu) IN ('', 'no', '0', 'null'))").arg(identifiant(table));
            for (QVariantMap& ligne : lot) {
                if (!sansCle(ligne.value(QStringLiteral("iu")))) continue;
                const qint64 id = ligne.value(QStringLiteral("id")).toLongLong();
                const QString iu = QStringLiteral("LEG%1_%2").arg(id).arg(rand4());
                if (db.execute(cle, {iu, id}) == 1) ligne.insert(QStringLiteral("iu"), iu);
            }
        }

        QHash<qint64, QVariantMap> envoyees;
        envoyees.reserve(lot.size());
        QByteArray data;
        data.reserve(lot.size() * 512);
        data += '[';
        for (const auto& ligne : std::as_const(lot)) {
            const qint64 id = ligne.value(QStringLiteral("id")).toLongLong();
            envoyees.insert(id, ligne);
            std::optional<double> base;
            if (table == QLatin1String("produits")) {
                const QString bc = StockService::bcStr(ligne.value(QStringLiteral("barcode")));
                const QString suc = texteOuVide(ligne.value(QStringLiteral("id_suc")));
                if (!bc.isEmpty() && !suc.isEmpty()) {
                    try {
                        base = StockService::reportDuProduit(db, bc, suc, idm);
                    } catch (const std::exception&) {
                    }
                }
            }
            if (data.size() > 1) data += ',';
            ecrireLigneJson(data, ligne, id, base);
        }
        data += ']';

        // The answer to a batch is small (ids and reasons): its size is capped by the batch's.
        const ReponseApi r = co_await ApiHttp::postUnique(
            QStringLiteral("/zolt/mob/api_auto_sync.php"),
            champsDe("action", QString::fromLatin1(spec.action), "idm", idm, "id_suc", idsuc, "data", QString::fromUtf8(data)),
            std::chrono::milliseconds(_delaiEnvoiMs), qint64(tailleLot) * 4096 + 65536);
        verifierGeneration(generation);
        // From here to the next batch's request nothing waits: the marks, keys, figures and counts
        // of rejections below are all written before a sign-out could begin, or not at all.
        pour.verifier();
        if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
        if (r.statutHttp != 200) throw std::runtime_error(QStringLiteral("HTTP %1").arg(r.statutHttp).toStdString());
        QSet<qint64> ids;
        for (auto it = envoyees.cbegin(); it != envoyees.cend(); ++it) ids.insert(it.key());
        const LectureLot lu = lireReponseLot(r.corps, ids);
        // A batch the server did not answer for, row by row, stays pending and fails the table.
        if (!lu.erreur.isEmpty()) throw std::runtime_error(lu.erreur.toStdString());

        const QJsonArray& rejets = lu.rejets;
        if (!rejets.isEmpty()) {
            journal(QStringLiteral("AutoSync ") + table + QStringLiteral(" rejets: ") +
                    QString::fromUtf8(QJsonDocument(rejets).toJson(QJsonDocument::Compact)));
            compterRejets(db, spec, rejets);
            c.rejetes += int(rejets.size());
        }

        // One transaction for the whole batch, and only for ids of this batch: a row is marked sent
        // only when none of the columns sent has changed during the request.
        const QList<qint64>& acquittes = lu.acquittes;
        int marques = 0;
        // Every row of the batch has the same columns: one statement, prepared once.
        QVariantList argsModele;
        const QString sqlAck = QStringLiteral("UPDATE %1 SET %2 = 'ok' WHERE %2 = 'no' AND ").arg(identifiant(table), identifiant(drapeau)) +
                               conditionInchangee(lot.first(), colonnes, drapeau, argsModele);
        verifierGeneration(generation);
        DatabaseService::instance().transaction([&](Transaction& t) {
            for (const qint64 id : std::as_const(acquittes)) {
                marques += t.execute(sqlAck, argumentsInchanges(envoyees.value(id), colonnes, drapeau));
            }
        });
        if (marques < acquittes.size())
            logAuto(QStringLiteral("%1: %2 ligne(s) modifiée(s) pendant l'envoi → renvoyée(s) au prochain lot").arg(table).arg(acquittes.size() - marques));
        // A product this device keyed itself ("LEG…") while the server held it without a key: the
        // server keeps the first key it was sent for it and names it when it stored this one under
        // it; the device takes it, as every other device does, so the product has one key.
        if (table == QLatin1String("produits") && r.corps.contains("\"cles\"")) {
            const QJsonArray cles = QJsonDocument::fromJson(r.corps).object().value(QStringLiteral("cles")).toArray();
            const QSet<qint64> acq(acquittes.cbegin(), acquittes.cend());
            verifierGeneration(generation);
            DatabaseService::instance().transaction([&](Transaction& t) {
                FusionLignes f(t.db(), table);
                for (const QJsonValue& v : cles) {
                    const auto id = idAcquitte(v.toObject().value(QStringLiteral("_lid")));
                    if (id && acq.contains(*id)) f.prendreCleDuServeur(*id, texteOuVide(v.toObject().value(QStringLiteral("iu")).toVariant()));
                }
            });
        }
        // The server's figure of each product it kept, or that the movements and sales it took
        // name, at its position: the product's one account, which the sender takes as every other
        // device does, its rows still waiting here counted on top (after the keys: a product that
        // took the server's key is the one the figure names).
        if (table == QLatin1String("produits") || table == QLatin1String("entre_sorties") || table == QLatin1String("ventes")) {
            const auto figures = StockService::figuresDeLEnvoi(r.corps, QSet<qint64>(acquittes.cbegin(), acquittes.cend()));
            if (!figures.isEmpty()) {
                verifierGeneration(generation);
                DatabaseService::instance().transaction([&](Transaction& t) { StockService::poserFiguresEnvoyees(t.db(), idm, figures); });
            }
        }
        try {
            auto& p = PreferencesService::instance().init();
            QStringList cles;
            for (const qint64 id : std::as_const(acquittes))
                if (p.contient(cleRejet(table, id))) cles << cleRejet(table, id);
            if (!cles.isEmpty()) p.removeAll(cles);
        } catch (const std::exception&) {
        }
        c.envoyes += marques;
        if (std::all_of(branches.cbegin(), branches.cend(), [](const Branche& b) { return b.finie; })) break;
    }
    co_return c;
}

int AutoSyncService::compterRejets(SqliteDb& db, const SyncSpec& spec, const QJsonArray& rejets)
{
    const QString table = QString::fromLatin1(spec.table);
    try {
        auto& p = PreferencesService::instance().init();
        for (const auto& v : rejets) {
            if (!v.isObject()) continue;
            const auto id = idAcquitte(v.toObject().value(QStringLiteral("_lid")));
            if (!id) continue;
            const int n = int(p.getInt(cleRejet(table, *id)).value_or(0)) + 1;
            if (n < rejetsAvantQuarantaine) {
                p.setInt(cleRejet(table, *id), n);
                continue;
            }
            db.execute(QStringLiteral("UPDATE %1 SET %2 = 'rejete' WHERE id = ? AND %2 = 'no'")
                           .arg(identifiant(table), identifiant(QString::fromLatin1(spec.etatCol))),
                       {*id});
            p.remove(cleRejet(table, *id));
            logAuto(QStringLiteral("QUARANTAINE %1#%2 après %3 rejets : %4")
                        .arg(table)
                        .arg(*id)
                        .arg(n)
                        .arg(v.toObject().value(QStringLiteral("reason")).toString()));
        }
        rafraichirQuarantaine();
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("quarantaine: ") + QString::fromUtf8(e.what()));
    }
    return int(rejets.size());
}
}
