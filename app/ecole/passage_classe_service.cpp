// The end-of-year promotion of a group of learners and its undo, on InscriptionEcoleService.
//
// Locally a whole run (enrolments and learner rows) is one transaction: a failure leaves nothing
// half done. Before a promotion touches a learner's arrival enrolment, the enrolment as it was
// (or its absence) is kept in a local table, so that the undo gives back an enrolment that
// existed before and removes only what the promotion made.
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt {

namespace {

// The CREATE, SELECT and DELETE statements below spell the memo table's name out in full, while
// the inserts go through tableMemo, so a rename has to change both.
const QString tableInscriptions = QStringLiteral("inscriptions_ecole");
const QString tableMemo = QStringLiteral("passages_ecole_memo");

QString txtPassage(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QLatin1String(c))); }

// The key is INS followed by the last 12 digits of the clock reading times 1000. A reading of
// 1700000000123 becomes 1700000000123000 and gives INS000000123000.
QString cleInscriptionPassage() { return QStringLiteral("INS") + QString::number(Horloge::msDepuisEpoque() * 1000).right(12); }

// These two decisions write an enrolment in the arrival year. With another decision a run writes
// the departure enrolment alone, and no memo is kept.
bool ouvreArrivee(const QString& decision) { return decision == QLatin1String("promu") || decision == QLatin1String("redoublant"); }

// The learner's matricule, or his code when the entry has none.
QString matriculeEntree(const QVariantMap& e)
{
    // An entry with neither value yields an empty string; the promotion and undo loops skip such
    // an entry and leave it out of their count.
    const QString m = txtPassage(e, "matricule");
    return m.isEmpty() ? txtPassage(e, "code") : m;
}

QString enJson(const QVariantMap& ligne)
{
    // An empty map gives an empty string rather than "{}", because the undo reads an empty avant
    // as "there was no enrolment before".
    return ligne.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(ligne)).toJson(QJsonDocument::Compact));
}

// The enrolment row an upsert writes: a new one complete, an existing one reduced to what the
// caller means to change; the first source stays.
QVariantMap rangeeUpsert(const std::optional<QVariantMap>& existante, const QString& annee, const QString& matricule, const QString& source,
                         const QVariantMap& champs, const QString& idm, const QString& idSuc)
{
    // These five values identify the row and go in for both a new and an existing enrolment. The
    // branches below decide what joins them.
    QVariantMap r;
    r.insert(QStringLiteral("matricule"), matricule);
    r.insert(QStringLiteral("annee_scolaire"), annee);
    r.insert(QStringLiteral("source"), source);
    r.insert(QStringLiteral("idm"), idm);
    r.insert(QStringLiteral("id_suc"), idSuc);
    if (!existante) {
        r.insert(QStringLiteral("iu"), cleInscriptionPassage());
        r.insert(QStringLiteral("statut"), QStringLiteral("inscrit"));
        r.insert(QStringLiteral("type_inscription"), QStringLiteral("reinscription"));
        r.insert(QStringLiteral("frais_total"), 0.0);
        r.insert(QStringLiteral("montant_paye"), 0.0);
        r.insert(QStringLiteral("date_inscription"), Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")));
        r.insert(QStringLiteral("status"), QStringLiteral("0"));
        // The caller's fields go in last and replace the defaults above. A departure row created
        // by a promotion thus ends with statut "promu" instead of "inscrit".
        for (auto it = champs.cbegin(); it != champs.cend(); ++it) r.insert(it.key(), it.value());
        return r;
    }
    // The existing key is kept, so a caller gets back the iu the row already had and no second key
    // appears for the same enrolment.
    r.insert(QStringLiteral("iu"), existante->value(QStringLiteral("iu")));
    // Columns the caller did not pass, such as montant_paye or date_inscription, stay out of the
    // result, so a local update leaves their stored values alone.
    for (auto it = champs.cbegin(); it != champs.cend(); ++it) {
        const bool identite = it.key() == QLatin1String("nom_complet") || it.key() == QLatin1String("sexe") || it.key() == QLatin1String("classe")
                              || it.key() == QLatin1String("section") || it.key() == QLatin1String("optiona");
        // A blank identity field in the entry must not wipe what the enrolment holds: an entry
        // without sexe leaves the stored sexe in place. Other fields, statut and frais_detail
        // among them, are written even when blank.
        if (identite && texteOuVide(it.value()).isEmpty()) continue;
        r.insert(it.key(), it.value());
    }
    // A row whose source is already filled keeps it even when a promotion changes it. The undo
    // relies on this: without a memo it withdraws rows whose source is "passage", so an enrolment
    // that came from elsewhere is left standing.
    if (const QString s = txtPassage(*existante, "source"); !s.isEmpty()) r.insert(QStringLiteral("source"), s);
    return r;
}

// The arrival enrolment's fields for one learner and decision.
QVariantMap champsArrivee(const QVariantMap& e, const QString& decision, const QString& classe, const QString& section, const QString& option)
{
    const bool promu = decision == QLatin1String("promu");
    // The arrival class replaces the learner's own for "promu" alone, so a "redoublant" in 3A
    // stays in 3A even if another class is passed. Section and option follow the arguments
    // whenever they are filled, and otherwise come from the entry.
    return {{QStringLiteral("nom_complet"), txtPassage(e, "nom_complet")},
            {QStringLiteral("sexe"), txtPassage(e, "sexe")},
            {QStringLiteral("classe"), promu && !classe.isEmpty() ? classe : txtPassage(e, "classe")},
            {QStringLiteral("section"), section.isEmpty() ? txtPassage(e, "section") : section},
            {QStringLiteral("optiona"), option.isEmpty() ? txtPassage(e, "optiona") : option},
            {QStringLiteral("statut"), QStringLiteral("inscrit")},
            {QStringLiteral("type_inscription"), QStringLiteral("reinscription")}};
}

QVariantMap champsDepart(const QVariantMap& e, const QString& statut)
{
    // Class, section and option are the entry's own, so what really changes on the departure
    // enrolment is statut: the decision itself on a promotion, "inscrit" on an undo.
    return {{QStringLiteral("nom_complet"), txtPassage(e, "nom_complet")},
            {QStringLiteral("classe"), txtPassage(e, "classe")},
            {QStringLiteral("section"), txtPassage(e, "section")},
            {QStringLiteral("optiona"), txtPassage(e, "optiona")},
            {QStringLiteral("statut"), statut}};
}

// A learner row's class after a promotion (or back after an undo): section and option only
// when given.
QVariantMap valeursFiche(const QString& classe, const QString& section, const QString& option)
{
    QVariantMap v{{QStringLiteral("classe"), classe}};
    if (!section.isEmpty()) v.insert(QStringLiteral("section"), section);
    if (!option.isEmpty()) v.insert(QStringLiteral("optiona"), option);
    return v;
}
}

QVariantList InscriptionEcoleService::fusionnerBareme(const QVariantList& base, const QVariantList& ajout, bool remplacer)
{
    // The map holds the line for each code and the list holds the order in which codes were first
    // met, since a QHash has no order of its own. With base A=10, B=5 and ajout B=7, C=3, the
    // result is A=10, B=7, C=3 when remplacer is true, and A=10, B=5, C=3 when it is false.
    QStringList ordre;
    QHash<QString, QVariantMap> lignes;
    for (const QVariant& v : base) {
        const QVariantMap l = v.toMap();
        const QString code = texteOuVide(l.value(QStringLiteral("code")));
        // A code repeated in base keeps its first position but takes the values of its last line.
        if (!lignes.contains(code)) ordre << code;
        lignes.insert(code, l);
    }
    for (const QVariant& v : ajout) {
        const QVariantMap l = v.toMap();
        const QString code = texteOuVide(l.value(QStringLiteral("code")));
        // An added line without a code cannot be matched to a fee, so it is dropped.
        if (code.isEmpty()) continue;
        if (!lignes.contains(code)) {
            ordre << code;
            lignes.insert(code, l);
        } else if (remplacer) {
            lignes.insert(code, l);
        }
    }
    QVariantList r;
    for (const QString& c : std::as_const(ordre)) r << lignes.value(c);
    return r;
}

void InscriptionEcoleService::assurerTableMemo()
{
    // IF NOT EXISTS lets each promotion and undo call this before touching the memo. A row fills
    // either avant, the former enrolment as JSON, or cle_creee, the key of the enrolment the
    // promotion created.
    bdd().db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS passages_ecole_memo (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT NOT NULL, "
                                   "id_suc TEXT NOT NULL, annee_arrivee TEXT NOT NULL, matricule TEXT NOT NULL, avant TEXT, cle_creee TEXT, "
                                   "date_passage TEXT)"));
    // This index is what makes the memo insert with Conflit::Ignorer keep the first record.
    // Without it a second promotion of the same learner into the same year would add another row,
    // holding the already promoted state as avant.
    bdd().db().exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_passages_memo ON passages_ecole_memo (idm, id_suc, annee_arrivee, matricule)"));
}

std::optional<QVariantMap> InscriptionEcoleService::memoPassage(const QString& anneeArrivee, const QString& matricule)
{
    // The four columns are those of the unique index, so at most one row can match.
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM passages_ecole_memo WHERE idm=? AND id_suc=? AND annee_arrivee=? AND matricule=?"),
                                    {_idm, _idSuc, anneeArrivee, matricule});
    if (l.isEmpty()) return std::nullopt;
    return l.first();
}

std::optional<QVariantMap> InscriptionEcoleService::lireLocale(Transaction& t, const QString& annee, const QString& matricule)
{
    // An enrolment withdrawn with status '1' counts as absent here, so writing that learner and
    // year again creates a new row instead of reviving the old one.
    const Lignes l = t.rawQuery(QStringLiteral("SELECT * FROM inscriptions_ecole WHERE idm=? AND id_suc=? AND matricule=? AND annee_scolaire=? AND "
                                               "status='0' LIMIT 1"),
                                {_idm, _idSuc, matricule, annee});
    if (l.isEmpty()) return std::nullopt;
    return l.first();
}

QString InscriptionEcoleService::ecrireLocale(Transaction& t, const QString& annee, const QString& matricule, const QString& source,
                                              const QVariantMap& champs)
{
    // The read goes through the same transaction as the write, so it sees rows written earlier in
    // the run. A learner listed twice is therefore inserted once and then updated.
    const auto existante = lireLocale(t, annee, matricule);
    QVariantMap r = rangeeUpsert(existante, annee, matricule, source, champs, _idm, _idSuc);
    // Local writes to enrolments and learner rows set etat to "no"; the online path does not send
    // it from here.
    r.insert(QStringLiteral("etat"), QStringLiteral("no"));
    r.insert(QStringLiteral("user"), _nom);
    if (existante) {
        // The update is aimed at the id just read, so other rows of the same learner and year,
        // such as withdrawn ones, are not touched.
        t.update(tableInscriptions, r, QStringLiteral("id=?"), {existante->value(QStringLiteral("id"))});
    } else {
        r.insert(QStringLiteral("id_enligne"), 0);
        r.insert(QStringLiteral("date_creation"), Horloge::maintenant().toString(Qt::ISODate));
        t.insert(tableInscriptions, r, Conflit::Remplacer);
    }
    // This is the new key for an insert and the unchanged key for an update. The promotion stores
    // it as cle_creee when there was no earlier enrolment.
    return r.value(QStringLiteral("iu")).toString();
}

void InscriptionEcoleService::ficheLocale(Transaction& t, const QString& matricule, QVariantMap valeurs)
{
    // A learner row is named by its own matricule only, never by the code fallback.
    if (matricule.isEmpty()) return;
    // The map is taken by value, so adding etat here does not alter the caller's copy.
    valeurs.insert(QStringLiteral("etat"), QStringLiteral("no"));
    t.update(QStringLiteral("apprenants"), valeurs, QStringLiteral("idm=? AND id_suc=? AND code=?"), {_idm, _idSuc, matricule});
}

// The parameters are taken by value because the coroutine suspends: references to the caller's
// strings or lists could dangle by the time it resumes.
QCoro::Task<int> InscriptionEcoleService::passageClasse(QString anneeArrivee, QString anneeDepart, QString classeArrivee, Lignes entrees,
                                                        QVariantList lignesReinscription, QString optionArrivee, QString sectionArrivee,
                                                        QString decision)
{
    _ensure();
    // The database is awaited first, then the memo table is created, and both come before the
    // branch because the online path records its memos locally too.
    co_await bdd().database();
    assurerTableMemo();
    // Without an arrival year even a promotion stops at the departure enrolment.
    const bool arrivee = ouvreArrivee(decision) && !anneeArrivee.isEmpty();
    const bool promu = decision == QLatin1String("promu");
    const QString maintenant = Horloge::maintenant().toString(Qt::ISODate);
    // The first state seen before a promotion is the one an undo gives back.
    auto memoriser = [&](auto& ecrivain, const QString& matricule, const std::optional<QVariantMap>& avant, const QString& cle) {
        // The writer is generic so that the offline run records inside its transaction, where the
        // memo is rolled back along with the enrolments, while the online run writes straight to
        // the local database.
        ecrivain.insert(tableMemo,
                        {{QStringLiteral("idm"), _idm},
                         {QStringLiteral("id_suc"), _idSuc},
                         {QStringLiteral("annee_arrivee"), anneeArrivee},
                         {QStringLiteral("matricule"), matricule},
                         {QStringLiteral("avant"), avant ? enJson(*avant) : QString()},
                         {QStringLiteral("cle_creee"), avant ? QString() : cle},
                         {QStringLiteral("date_passage"), maintenant}},
                        Conflit::Ignorer);
    };
    auto baremeArrivee = [&](const std::optional<QVariantMap>& existante) -> std::optional<QString> {
        // With no re-enrolment lines the result is nullopt and frais_detail is not passed at all,
        // which keeps the stored fees. An empty list encoded here would overwrite them.
        if (lignesReinscription.isEmpty()) return std::nullopt;
        const QVariantList base = existante ? decoderBareme(txtPassage(*existante, "frais_detail")) : QVariantList();
        // Re-enrolment lines win over existing lines with the same code, so applying the same
        // promotion twice replaces the fee instead of adding it again.
        return encoderBaremeOrdonne(fusionnerBareme(base, lignesReinscription, true));
    };

    // Any value other than "oui" takes the local path.
    if (_online != QLatin1String("oui")) {
        const int n = bdd().transaction([&](Transaction& t) {
            int compte = 0;
            for (const QVariantMap& e : std::as_const(entrees)) {
                const QString matricule = matriculeEntree(e);
                if (matricule.isEmpty()) continue;
                ecrireLocale(t, anneeDepart, matricule, QStringLiteral("passage"), champsDepart(e, decision));
                if (arrivee) {
                    // The former state has to be read before ecrireLocale changes the row. Read
                    // afterwards, the memo would hold the promoted enrolment and the undo would
                    // restore nothing.
                    const auto avant = lireLocale(t, anneeArrivee, matricule);
                    QVariantMap champs = champsArrivee(e, decision, classeArrivee, sectionArrivee, optionArrivee);
                    if (const auto fd = baremeArrivee(avant)) champs.insert(QStringLiteral("frais_detail"), *fd);
                    const QString cle = ecrireLocale(t, anneeArrivee, matricule, QStringLiteral("passage"), champs);
                    memoriser(t, matricule, avant, cle);
                }
                // The entry's own matricule is passed, not the one with the code fallback, so an
                // entry without it gets its enrolments but no change to a learner row.
                if (promu) ficheLocale(t, txtPassage(e, "matricule"), valeursFiche(classeArrivee, sectionArrivee, optionArrivee));
                ++compte;
            }
            return compte;
        });
        // The notification comes after the transaction has returned, and an exception thrown out
        // of the transaction skips it.
        AutoSyncService::instance().notifyWrite(tableInscriptions);
        co_return n;
    }

    int compte = 0;
    // Each learner is a series of awaited requests with no transaction around them. An exception
    // from one ends the run there: earlier learners keep what was written, and the learner rows
    // further down are not reached.
    for (const QVariantMap& e : std::as_const(entrees)) {
        const QString matricule = matriculeEntree(e);
        if (matricule.isEmpty()) continue;
        co_await upsertEnLigne(anneeDepart, matricule, champsDepart(e, decision));
        if (arrivee) {
            const auto avant = co_await getInscription(anneeArrivee, matricule);
            QVariantMap champs = champsArrivee(e, decision, classeArrivee, sectionArrivee, optionArrivee);
            if (const auto fd = baremeArrivee(avant)) champs.insert(QStringLiteral("frais_detail"), *fd);
            const QString cle = co_await upsertEnLigne(anneeArrivee, matricule, champs);
            // The memo stays in the local database even for an online promotion. An undo run
            // against another local database finds none and falls back on the enrolment's source.
            memoriser(bdd(), matricule, avant, cle);
        }
        ++compte;
    }
    // The learner rows follow the promotion; one that fails does not stop the others.
    if (promu)
        for (const QVariantMap& e : std::as_const(entrees)) {
            if (txtPassage(e, "matricule").isEmpty()) continue;
            try {
                // The temporary shared_ptr shares ownership of the service until the awaited call
                // ends, so the service survives even if its other owners let go during the
                // suspension. The other online calls here do the same.
                co_await std::shared_ptr(_donnees)->updateApprenantOnline(txtPassage(e, "matricule"),
                                                         EcoleDataService::champsDeLigne(valeursFiche(classeArrivee, sectionArrivee, optionArrivee)));
            } catch (const std::exception&) {
            }
        }
    co_return compte;
}

QCoro::Task<QString> InscriptionEcoleService::upsertEnLigne(QString annee, QString matricule, QVariantMap champs, QString source)
{
    // The current enrolment is fetched first because it decides between sending a complete row
    // with a new key and a reduced one with the existing key.
    const auto existante = co_await getInscription(annee, matricule);
    QVariantMap r = rangeeUpsert(existante, annee, matricule, source, champs, _idm, _idSuc);
    r.insert(QStringLiteral("user"), _nom);
    ChampsFormulaire c = champsDe("action", "upsert_inscription", "idm", _idm, "id_suc", _idSuc);
    c.append(EcoleDataService::champsDeLigne(r));
    co_await std::shared_ptr(_donnees)->postRaw(std::move(c));
    // The key returned is the one sent, not one read from the server's answer.
    co_return r.value(QStringLiteral("iu")).toString();
}

QCoro::Task<> InscriptionEcoleService::deleteInscription(QString annee, QString matricule)
{
    _ensure();
    if (annee.isEmpty() || matricule.isEmpty()) co_return;
    if (_online == QLatin1String("oui")) {
        // Online, too, the enrolment is withdrawn by an upsert that sets status to "1"; no delete
        // action is sent.
        co_await std::shared_ptr(_donnees)->postRaw(champsDe("action", "upsert_inscription", "idm", _idm, "id_suc", _idSuc, "matricule", matricule, "annee_scolaire",
                                            annee, "status", "1"));
        co_return;
    }
    co_await bdd().database();
    // The row stays in the table with status '1', which hides it from lireLocale.
    bdd().update(tableInscriptions, {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
                 QStringLiteral("idm=? AND id_suc=? AND matricule=? AND annee_scolaire=?"), {_idm, _idSuc, matricule, annee});
}

QCoro::Task<int> InscriptionEcoleService::annulerPassage(QString anneeArrivee, QString anneeDepart, Lignes entrees)
{
    _ensure();
    co_await bdd().database();
    assurerTableMemo();
    // If both years are the same, the arrival step would withdraw the very enrolment that is about
    // to be set back to "inscrit", so it is skipped.
    const bool arrivee = !anneeArrivee.isEmpty() && anneeArrivee != anneeDepart;

    if (_online != QLatin1String("oui")) {
        const int n = bdd().transaction([&](Transaction& t) {
            int compte = 0;
            for (const QVariantMap& e : std::as_const(entrees)) {
                const QString matricule = matriculeEntree(e);
                if (matricule.isEmpty()) continue;
                if (arrivee) {
                    const QString ou = QStringLiteral("idm=? AND id_suc=? AND matricule=? AND annee_scolaire=? AND status='0'");
                    const QVariantList args{_idm, _idSuc, matricule, anneeArrivee};
                    const QVariantMap retire{{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}};
                    if (const auto memo = memoPassage(anneeArrivee, matricule)) {
                        const QString avant = txtPassage(*memo, "avant");
                        if (!avant.isEmpty()) {
                            // The enrolment that existed before comes back as it was.
                            QVariantMap ancienne = QJsonDocument::fromJson(avant.toUtf8()).object().toVariantMap();
                            // take removes id from the values to write and keeps it to find the
                            // row again.
                            const QVariant id = ancienne.take(QStringLiteral("id"));
                            ancienne.insert(QStringLiteral("etat"), QStringLiteral("no"));
                            // Any other active enrolment of this learner in the arrival year is
                            // withdrawn, so the restored one is left as the single active row.
                            t.update(tableInscriptions, retire, ou + QStringLiteral(" AND id<>?"), args + QVariantList{id});
                            // Every saved column is written back, including status '0', since
                            // lireLocale had picked an active row. Amounts and fees return to
                            // their values before the promotion as well.
                            t.update(tableInscriptions, ancienne, QStringLiteral("id=?"), {id});
                        } else {
                            // The key limits the withdrawal to the row the promotion created; an
                            // enrolment entered under another key stays.
                            t.update(tableInscriptions, retire, ou + QStringLiteral(" AND iu=?"), args + QVariantList{txtPassage(*memo, "cle_creee")});
                        }
                        // The record must go once it is used. Otherwise the next promotion into
                        // this year would have its memo ignored, and a later undo would restore an
                        // outdated state.
                        t.execute(QStringLiteral("DELETE FROM passages_ecole_memo WHERE id=?"), {memo->value(QStringLiteral("id"))});
                    } else {
                        // Without a record only what a promotion makes is removed.
                        t.update(tableInscriptions, retire, ou + QStringLiteral(" AND source='passage'"), args);
                    }
                }
                // The "annulation" source reaches the table only when the departure enrolment is
                // new or has no source; otherwise the first one stays.
                ecrireLocale(t, anneeDepart, matricule, QStringLiteral("annulation"), champsDepart(e, QStringLiteral("inscrit")));
                // The class written back is the entry's, so entrees must carry the departure class
                // and not the one reached by the promotion.
                ficheLocale(t, txtPassage(e, "matricule"), valeursFiche(txtPassage(e, "classe"), txtPassage(e, "section"), txtPassage(e, "optiona")));
                ++compte;
            }
            return compte;
        });
        AutoSyncService::instance().notifyWrite(tableInscriptions);
        co_return n;
    }

    int compte = 0;
    for (const QVariantMap& e : std::as_const(entrees)) {
        const QString matricule = matriculeEntree(e);
        if (matricule.isEmpty()) continue;
        if (arrivee) {
            if (const auto memo = memoPassage(anneeArrivee, matricule)) {
                const QString avant = txtPassage(*memo, "avant");
                if (!avant.isEmpty()) {
                    QVariantMap ancienne = QJsonDocument::fromJson(avant.toUtf8()).object().toVariantMap();
                    // The row's id is not sent; the saved row still carries its iu, matricule and
                    // year. Status is then set to "0" explicitly so that the enrolment is active
                    // again.
                    ancienne.remove(QStringLiteral("id"));
                    ancienne.insert(QStringLiteral("status"), QStringLiteral("0"));
                    ChampsFormulaire c = champsDe("action", "upsert_inscription", "idm", _idm, "id_suc", _idSuc);
                    c.append(EcoleDataService::champsDeLigne(ancienne));
                    co_await std::shared_ptr(_donnees)->postRaw(std::move(c));
                } else {
                    co_await deleteInscription(anneeArrivee, matricule);
                }
                // The record is deleted after the request has completed. If the request throws,
                // the memo remains and the undo can be run again with the same former state.
                bdd().execute(QStringLiteral("DELETE FROM passages_ecole_memo WHERE id=?"), {memo->value(QStringLiteral("id"))});
            } else {
                const auto actuelle = co_await getInscription(anneeArrivee, matricule);
                // With no memo, an enrolment whose source is not "passage" is taken as one that
                // existed apart from the promotion and is kept.
                if (actuelle && txtPassage(*actuelle, "source") == QLatin1String("passage")) co_await deleteInscription(anneeArrivee, matricule);
            }
        }
        co_await upsertEnLigne(anneeDepart, matricule, champsDepart(e, QStringLiteral("inscrit")), QStringLiteral("annulation"));
        ++compte;
    }
    // Learner rows are handled in a second pass, once all enrolments are done. A failure here is
    // swallowed and does not lower the count, which covers the enrolments.
    for (const QVariantMap& e : std::as_const(entrees)) {
        if (txtPassage(e, "matricule").isEmpty()) continue;
        try {
            co_await std::shared_ptr(_donnees)->updateApprenantOnline(
                txtPassage(e, "matricule"),
                EcoleDataService::champsDeLigne(valeursFiche(txtPassage(e, "classe"), txtPassage(e, "section"), txtPassage(e, "optiona"))));
        } catch (const std::exception&) {
        }
    }
    co_return compte;
}
}
