#include "ecole/apprenants_reseau_donnees.h"
#include "catalogue/marqueur_produits_attente.h"
#include "ecole/cles_ecole.h"
#include "ecole/ecole_data_service.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/schema/totaux_ecole.h"
#include "services/schema/version_v75.h"
#include "services/database_service.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "services/sync_json.h"
#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <optional>
#include <sqlite3.h>

namespace zolt::apprenants_reseau {

namespace {
QString champ(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QString::fromLatin1(c))); }

// The learner's code in the day's pending list; only logged.
QCoro::Task<> marquerEnAttente(QString code)
{
    const bool ecrit = co_await serviceProduitEnAttente().fonctionVerification(code);
    journal(ecrit ? QStringLiteral("Barcode inséré avec succès") : QStringLiteral("Barcode existe déjà ou erreur"));
}

// A download looks each learner up by matricule and branch: a table made here, after the file
// was brought up to date, gets the schema's index at once (it is empty, so that costs nothing).
void indexerMatricules()
{
    bdd().execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_apprenants_code_branche ON apprenants (code, idm, id_suc)"));
}

// The search's statement, selecting `colonnes`. With `phrase` (the number of its parameter),
// only the learners that the index of three-character pieces gives for it are tested, each read
// by its row number, in row order.
QString sqlRecherche(const char* colonnes, int phrase = 0)
{
    QStringList conditions;
    for (const char* c : colonnesRecherche) conditions << QString::fromLatin1(c) + QStringLiteral(" LIKE ?1");
    QString sql = QStringLiteral("SELECT ") + QLatin1String(colonnes) + QStringLiteral(" FROM apprenants WHERE ");
    if (phrase)
        sql += QStringLiteral("id IN (SELECT rowid FROM apprenants_fragments WHERE apprenants_fragments MATCH ?%1) AND ").arg(phrase);
    sql += QStringLiteral("idm = ?2 AND id_suc = ?3 AND status = '0' AND (") + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    if (phrase) sql += QStringLiteral(" ORDER BY id");
    return sql;
}

const QString& sqlRechercheLignes(bool fragments)
{
    static const QString sql = sqlRecherche("*"), parFragments = sqlRecherche("*", 4);
    return fragments ? parFragments : sql;
}

// A page of the search, selecting `colonnes`: its size and offset are parameters 4 and 5.
QString sqlPage(const char* colonnes, bool fragments)
{
    return fragments ? sqlRecherche(colonnes, 6) + QStringLiteral(" LIMIT ?4 OFFSET ?5") : sqlRecherche(colonnes) + QStringLiteral(" ORDER BY id LIMIT ?4 OFFSET ?5");
}

const QString& sqlRecherchePage(bool fragments)
{
    static const QString sql = sqlPage("*", false), parFragments = sqlPage("*", true);
    return fragments ? parFragments : sql;
}

QVariantList argumentsRecherche(const QString& idm, const QString& idsuc, const QString& texte)
{
    return {QLatin1Char('%') + texte + QLatin1Char('%'), idm, idsuc};
}

// The index of the learners' three-character pieces, when it is there with the database's notes
// of the learners changed since (its table and three triggers), brought up to date with those
// learners in one pass. False when it cannot be used now (another connection writing, say): the
// search then tests every learner of the branch.
bool fragmentsAJour(SqliteDb& db)
{
    try {
        if (db.scalaire(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name IN ('apprenants_fragments', "
                                       "'apprenants_fragments_attente')) OR (type = 'trigger' AND tbl_name = 'apprenants' AND name IN "
                                       "('apprenants_fragments_ajout', 'apprenants_fragments_retrait', 'apprenants_fragments_modification'))"))
                .toInt() != 5)
            return false;
        if (db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM apprenants_fragments_attente)")).toInt() == 0) return true;
        QStringList colonnes;
        for (const char* c : colonnesRecherche) colonnes << QString::fromLatin1(c);
        const QString liste = colonnes.join(QStringLiteral(", ")), source = QStringLiteral("a.") + colonnes.join(QStringLiteral(", a."));
        db.pointDeSauvegarde(QStringLiteral("fragments_apprenants"), [&] {
            db.exec(QStringLiteral("DELETE FROM apprenants_fragments WHERE rowid IN (SELECT id FROM apprenants_fragments_attente)"));
            db.exec(QStringLiteral("INSERT INTO apprenants_fragments (rowid, %1) SELECT a.id, %2 FROM apprenants_fragments_attente n "
                                   "CROSS JOIN apprenants a ON a.id = n.id")
                        .arg(liste, source));
            db.exec(QStringLiteral("DELETE FROM apprenants_fragments_attente"));
        });
        return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [École] index des fragments non mis à jour : ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// The text as one phrase of the pieces' index, when the index can serve it: a learner holding the
// text in a column holds its pieces there one after the other, in any case, so the learners the
// index gives for it include every one the LIKE tests keep. A text with a wildcard, or of fewer
// than three characters, has no such pieces.
std::optional<QString> phraseFragments(SqliteDb& db, const QString& texte)
{
    if (texte.toUcs4().size() < 3 || texte.contains(QLatin1Char('%')) || texte.contains(QLatin1Char('_'))) return std::nullopt;
    if (!fragmentsAJour(db)) return std::nullopt;
    return QLatin1Char('"') + QString(texte).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A text value as a JSON string, from SQLite's own bytes: a value of plain printable ASCII (nearly
// all of them) is copied whole; any other goes through QString, which escapes what needs it and
// writes U+FFFD for a sequence that is not UTF-8, so the answer stays readable.
void ecrireOctetsJson(QByteArray& out, const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
            ecrireTexteJson(out, QString::fromUtf8(p, n));
            return;
        }
    }
    out += '"';
    out.append(p, n);
    out += '"';
}
}

void assurerTable()
{
    try {
        if (bdd().db().tableExiste(QStringLiteral("apprenants"))) {
            journal(QStringLiteral("La table 'apprenants' existe déjà."));
            return;
        }
        QString colonnes;
        for (const char* c : {"nom", "postnom", "prenom", "sexe", "lieu_naissance", "date_naissance", "classe", "section", "optiona", "nom_pere",
                              "nom_mere", "tel_mere", "tel_pere", "tutaire", "tel_tutaire", "adresse", "photo", "idm", "id_suc", "email", "iu",
                              "code", "date_entree", "annee_entree"})
            colonnes += QString::fromLatin1(c) + QStringLiteral(" TEXT NOT NULL DEFAULT 'no', ");
        bdd().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS apprenants (id INTEGER PRIMARY KEY AUTOINCREMENT, ") + colonnes
                      + QStringLiteral("tot_frais REAL NOT NULL DEFAULT 0.00, paye REAL NOT NULL DEFAULT 0.00, ecole_provenance TEXT NOT NULL "
                                       "DEFAULT '', status TEXT NOT NULL DEFAULT 0)"));
        journal(QStringLiteral("La table 'apprenants' a été créée avec succès."));
        indexerMatricules();
        // The register's page and the form's checks find their learners by these.
        index_ecriture::creer(bdd().db(), QStringLiteral("apprenants"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'apprenants': ") + QString::fromUtf8(e.what()));
    }
}

Lignes rechercher(const QString& idm, const QString& idsuc, const QString& texte)
{
    if (rechercheSansReponse(texte)) return {};
    QVariantList args = argumentsRecherche(idm, idsuc, texte);
    const auto phrase = phraseFragments(bdd().db(), texte);
    if (phrase) args << *phrase;
    return bdd().rawQuery(sqlRechercheLignes(phrase.has_value()), args);
}

QList<qint64> rechercherIds(const QString& idm, const QString& idsuc, const QString& texte)
{
    static const QString sql = sqlRecherche("id"), parFragments = sqlRecherche("id", 4);
    QList<qint64> ids;
    if (rechercheSansReponse(texte)) return ids;
    QVariantList args = argumentsRecherche(idm, idsuc, texte);
    const auto phrase = phraseFragments(bdd().db(), texte);
    if (phrase) args << *phrase;
    bdd().db().parcourir(phrase ? parFragments : sql, args, [&](sqlite3_stmt* st) { ids << sqlite3_column_int64(st, 0); });
    return ids;
}

QList<qint64> rechercherIds(const QString& idm, const QString& idsuc, const QString& texte, int depart, int nombre)
{
    static const QString sql = sqlPage("id", false), parFragments = sqlPage("id", true);
    QList<qint64> ids;
    if (rechercheSansReponse(texte) || nombre <= 0) return ids;
    QVariantList args = argumentsRecherche(idm, idsuc, texte);
    args << nombre << std::max(depart, 0);
    const auto phrase = phraseFragments(bdd().db(), texte);
    if (phrase) args << *phrase;
    bdd().db().parcourir(phrase ? parFragments : sql, args, [&](sqlite3_stmt* st) { ids << sqlite3_column_int64(st, 0); });
    return ids;
}

Lignes lignesParIds(const QList<qint64>& ids)
{
    if (ids.isEmpty()) return {};
    QByteArray liste("[");
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i) liste += ',';
        liste += QByteArray::number(ids[i]);
    }
    liste += ']';
    // One statement for any number of ids, the rows in the list's order.
    return bdd().rawQuery(QStringLiteral("SELECT a.* FROM json_each(?) j JOIN apprenants a ON a.id = j.value ORDER BY j.key"), {QString::fromLatin1(liste)});
}

QByteArray rechercherEnJson(const QString& idm, const QString& idsuc, const QString& texte, int depart, int nombre)
{
    return rechercherEnJson(bdd().db(), idm, idsuc, texte, depart, nombre);
}

QByteArray rechercherEnJson(SqliteDb& db, const QString& idm, const QString& idsuc, const QString& texte, int depart, int nombre)
{
    if (rechercheSansReponse(texte)) return QByteArrayLiteral("[]");
    QByteArray out("[");
    // Each column's key, written once for every row.
    QList<QByteArray> cles;
    const bool page = depart > 0 || nombre >= 0;
    QVariantList args = argumentsRecherche(idm, idsuc, texte);
    if (page) args << nombre << std::max(depart, 0);
    const auto phrase = phraseFragments(db, texte);
    if (phrase) args << *phrase;
    db.parcourir(page ? sqlRecherchePage(phrase.has_value()) : sqlRechercheLignes(phrase.has_value()), args, [&](sqlite3_stmt* st) {
        const int n = sqlite3_column_count(st);
        if (cles.isEmpty()) {
            for (int c = 0; c < n; ++c) {
                QByteArray cle;
                ecrireTexteJson(cle, QString::fromUtf8(sqlite3_column_name(st, c)));
                cles << cle + ':';
            }
            out.reserve(qsizetype(1) << 20);
        } else {
            out += ',';
        }
        out += '{';
        for (int c = 0; c < n; ++c) {
            if (c) out += ',';
            out += cles[c];
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: {
                char chiffres[24];
                const auto fin = std::to_chars(chiffres, chiffres + sizeof chiffres, sqlite3_column_int64(st, c)).ptr;
                out.append(chiffres, fin - chiffres);
                break;
            }
            case SQLITE_FLOAT: ecrireValeurJson(out, sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT:
                ecrireOctetsJson(out, reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
                break;
            default: out += "null"; break;
            }
        }
        out += '}';
    });
    out += ']';
    return out;
}

Lignes memesNoms(const QString& nom, const QString& postnom, const QString& prenom, const QString& idm, const QString& idsuc)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE status = '0' AND idm = ? AND id_suc = ? AND nom = ? AND postnom = ? AND prenom = ?"),
                          {idm, idsuc, nom, postnom, prenom});
}

Lignes autresAvecCode(const QString& code, const QString& idm, const QString& idsuc, qint64 id)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE status = '0' AND idm = ? AND id_suc = ? AND code = ? AND id <> ?"),
                          {idm, idsuc, code, id});
}

QString nouveauMatricule(const QString& idm, const QString& idsuc)
{
    const QDateTime instant = secondeLibre([&](const QString& chiffres) {
        return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM apprenants WHERE code = ? AND idm = ? AND id_suc = ? AND status = '0'"),
                                   {chiffres.mid(2), idm, idsuc})
                   .toInt()
               > 0;
    });
    return chiffresSeconde(instant).mid(2);
}

QVariantMap inserer(QVariantMap record)
{
    record.remove(QStringLiteral("id"));
    const QString iu = champ(record, "iu").trimmed();
    if (cleImportAbsente(iu)) {
        record.insert(QStringLiteral("iu"), newIu(QStringLiteral("APR")));
    } else {
        // A learner sent with a key this device holds is that learner, whatever became of him
        // here: the same insertion sent again (an answer that never came, a second press) or a
        // learner deleted here since. Nothing is written, so that the key stays one row and a
        // deletion here stands; the answer is his row as it is here, the one the first sending
        // was answered with, under the matricule given then.
        if (const auto tenu = FusionLignes::chercherDans(bdd().db(), QStringLiteral("apprenants"),
                                                         {{QStringLiteral("iu"), iu}, {QStringLiteral("idm"), champ(record, "idm")}}))
            return bdd().rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE id = ?"), {tenu->id}).value(0);
        record.insert(QStringLiteral("iu"), iu);
    }
    record.insert(QStringLiteral("code"), nouveauMatricule(champ(record, "idm"), champ(record, "id_suc")));
    const qint64 id = bdd().insert(QStringLiteral("apprenants"), record, Conflit::Remplacer);
    return bdd().rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE id = ?"), {id}).value(0);
}

Modification modifierApprenant(qint64 id, QVariantMap record)
{
    const QString idm = champ(record, "idm"), idsuc = champ(record, "id_suc");
    // The learner is found by his key when the body gives one, as the receiving calls find a
    // row; else by the row number, within the branch the body names.
    const QString iuDonne = champ(record, "iu").trimmed();
    std::optional<qint64> trouve;
    if (!cleImportAbsente(iuDonne)) {
        if (const auto t = FusionLignes::chercherDans(bdd().db(), QStringLiteral("apprenants"),
                                                      {{QStringLiteral("iu"), iuDonne}, {QStringLiteral("idm"), idm}, {QStringLiteral("id_suc"), idsuc}}))
            trouve = t->id;
    } else {
        const QVariant v = bdd().db().scalaire(QStringLiteral("SELECT id FROM apprenants WHERE id = ? AND idm = ? AND id_suc = ?"), {id, idm, idsuc});
        if (v.isValid() && !v.isNull()) trouve = v.toLongLong();
    }
    if (!trouve) return Modification::Introuvable;
    const Lignes ici = bdd().rawQuery(QStringLiteral("SELECT iu, status FROM apprenants WHERE id = ?"), {*trouve});
    // A learner deleted here stays deleted: a peer's copy read before the deletion, or one that
    // carries its own status, never brings him back.
    if (champ(ici.value(0), "status") != QLatin1String("0")) return Modification::SupprimeIci;
    // What the learner is here and not the peer's to say: his row number and key, whether he is
    // live (a deletion goes by its own route), his upload flag (the change goes up from here, so a
    // change of his still waiting here goes up with it, never marked sent by a peer), and the paid
    // school fee the database keeps from his payments.
    for (const char* c : {"id", "iu", "status", "etat", "paye"}) record.remove(QString::fromLatin1(c));
    // A learner still keyed "no" gets a key of his own, which the uploads require.
    const QString iu = champ(ici.value(0), "iu");
    if (iu.isEmpty() || iu == QLatin1String("no")) record.insert(QStringLiteral("iu"), newIu(QStringLiteral("APR")));
    if (bdd().update(QStringLiteral("apprenants"), record, QStringLiteral("id = ?"), {*trouve}) == 0) return Modification::Introuvable;
    return Modification::Faite;
}

int modifier(qint64 id, QVariantMap record) { return modifierApprenant(id, std::move(record)) == Modification::Faite ? 1 : 0; }

int supprimer(qint64 id)
{
    return bdd().update(QStringLiteral("apprenants"), {{QStringLiteral("status"), 1}}, QStringLiteral("id = ?"), {id});
}

Lignes historique(const QString& code, const QString& idm, const QString& idsuc)
{
    return bdd().rawQuery(QStringLiteral("SELECT date_operation, produit, tot_pv, devise, facture FROM ventes WHERE barcode = ? AND status = '0' "
                                         "AND idm = ? AND id_suc = ? ORDER BY id"),
                          {code, idm, idsuc});
}

double totalScolaire(const QString& code, const QString& idm, const QString& idsuc, const QString& annee)
{
    return bdd()
        .db()
        .scalaire(QStringLiteral("SELECT COALESCE(SUM(pv), 0) FROM ventes WHERE idm = ? AND id_suc = ? AND id_categorie = 'FRSC' AND status = '0' "
                                 "AND operation = ? AND barcode = ?"),
                  {idm, idsuc, annee, code})
        .toDouble();
}

int majPaye(const QString& code, const QString& idm, const QString& idsuc, const QString& annee)
{
    // The database keeps the paid total with each payment, for the year it was told.
    totaux_ecole::suivreAnnee(bdd().db(), annee);
    const double total = totalScolaire(code, idm, idsuc, annee);
    // Only a value that changes is written: an unchanged learner is not sent again, nor one whose
    // payments are elsewhere, nor any without a year.
    if (annee.isEmpty()) return 0;
    return bdd().update(QStringLiteral("apprenants"), {{QStringLiteral("paye"), total}},
                        QStringLiteral("code = ? AND idm = ? AND id_suc = ? AND paye IS NOT ? AND ") + totaux_ecole::iciApprenant(QStringLiteral("apprenants")),
                        {code, idm, idsuc, total});
}

QVariantMap enregistrerPaiement(QVariantMap ligne)
{
    const QString idm = champ(ligne, "idm"), idsuc = champ(ligne, "id_suc");
    const QDateTime instant = secondeLibre([&](const QString& chiffres) {
        return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE facture = ? AND idm = ? AND id_suc = ?"),
                                   {QStringLiteral("FS") + chiffres, idm, idsuc})
                   .toInt()
               > 0;
    });
    const QString t = chiffresSeconde(instant);
    ligne.insert(QStringLiteral("facture"), QStringLiteral("FS") + t);
    ligne.insert(QStringLiteral("iu"), t + rand4());
    ligne.remove(QStringLiteral("id"));
    ligne.remove(QStringLiteral("etat"));
    const bool scolaire = champ(ligne, "id_categorie") == QLatin1String("FRSC");
    // The learner's paid school fee sums these rows: it is written in the row's own transaction,
    // so that a stop between the two never leaves it behind.
    const qint64 id = bdd().transaction([&](Transaction& t) {
        EcoleDataService::suivreAnneeCourante(t.db());
        const qint64 n = t.insert(QStringLiteral("ventes"), ligne, Conflit::Remplacer);
        if (scolaire)
            majPaye(champ(ligne, "barcode"), idm, idsuc, PreferencesService::instance().getString(QStringLiteral("annee")).value_or(QString()));
        return n;
    });
    AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
    if (scolaire) marquerEnAttente(champ(ligne, "barcode"));
    return bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE id = ?"), {id}).value(0);
}
}
