#include "ecole/apprenants_reseau_donnees.h"
#include "catalogue/marqueur_produits_attente.h"
#include "ecole/cles_ecole.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "services/sync_json.h"
#include <QDateTime>
#include <algorithm>
#include <charconv>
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

// The search's statement, selecting `colonnes`.
QString sqlRecherche(const char* colonnes)
{
    QStringList conditions;
    for (const char* c : colonnesRecherche) conditions << QString::fromLatin1(c) + QStringLiteral(" LIKE ?1");
    return QStringLiteral("SELECT ") + QLatin1String(colonnes) + QStringLiteral(" FROM apprenants WHERE idm = ?2 AND id_suc = ?3 AND status = '0' AND (")
           + conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

const QString& sqlRechercheLignes()
{
    static const QString sql = sqlRecherche("*");
    return sql;
}

const QString& sqlRecherchePage()
{
    static const QString sql = sqlRecherche("*") + QStringLiteral(" ORDER BY id LIMIT ?4 OFFSET ?5");
    return sql;
}

QVariantList argumentsRecherche(const QString& idm, const QString& idsuc, const QString& texte)
{
    return {QLatin1Char('%') + texte + QLatin1Char('%'), idm, idsuc};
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
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création de la table 'apprenants': ") + QString::fromUtf8(e.what()));
    }
}

Lignes rechercher(const QString& idm, const QString& idsuc, const QString& texte)
{
    if (rechercheSansReponse(texte)) return {};
    return bdd().rawQuery(sqlRechercheLignes(), argumentsRecherche(idm, idsuc, texte));
}

QList<qint64> rechercherIds(const QString& idm, const QString& idsuc, const QString& texte)
{
    static const QString sql = sqlRecherche("id");
    QList<qint64> ids;
    if (rechercheSansReponse(texte)) return ids;
    bdd().db().parcourir(sql, argumentsRecherche(idm, idsuc, texte), [&](sqlite3_stmt* st) { ids << sqlite3_column_int64(st, 0); });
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
    db.parcourir(page ? sqlRecherchePage() : sqlRechercheLignes(), args, [&](sqlite3_stmt* st) {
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
    record.insert(QStringLiteral("code"), nouveauMatricule(champ(record, "idm"), champ(record, "id_suc")));
    const QString iu = champ(record, "iu");
    if (iu.isEmpty() || iu == QLatin1String("no")) record.insert(QStringLiteral("iu"), newIu(QStringLiteral("APR")));
    const qint64 id = bdd().insert(QStringLiteral("apprenants"), record, Conflit::Remplacer);
    return bdd().rawQuery(QStringLiteral("SELECT * FROM apprenants WHERE id = ?"), {id}).value(0);
}

int modifier(qint64 id, QVariantMap record)
{
    const QString idm = champ(record, "idm"), idsuc = champ(record, "id_suc");
    record.remove(QStringLiteral("id"));
    record.remove(QStringLiteral("etat"));
    // A learner still keyed "no" gets a key of his own, which the uploads require.
    const QString iu = bdd().db().scalaire(QStringLiteral("SELECT iu FROM apprenants WHERE id = ?"), {id}).toString();
    if (iu.isEmpty() || iu == QLatin1String("no")) record.insert(QStringLiteral("iu"), newIu(QStringLiteral("APR")));
    return bdd().update(QStringLiteral("apprenants"), record, QStringLiteral("id = ? AND idm = ? AND id_suc = ?"), {id, idm, idsuc});
}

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
    const double total = totalScolaire(code, idm, idsuc, annee);
    // Only a value that changes is written: an unchanged learner is not sent again.
    return bdd().update(QStringLiteral("apprenants"), {{QStringLiteral("paye"), total}},
                        QStringLiteral("code = ? AND idm = ? AND id_suc = ? AND paye IS NOT ?"), {code, idm, idsuc, total});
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
    const qint64 id = bdd().insert(QStringLiteral("ventes"), ligne, Conflit::Remplacer);
    if (champ(ligne, "id_categorie") == QLatin1String("FRSC")) {
        const QString annee = PreferencesService::instance().getString(QStringLiteral("annee")).value_or(QString());
        majPaye(champ(ligne, "barcode"), idm, idsuc, annee);
        marquerEnAttente(champ(ligne, "barcode"));
    }
    return bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE id = ?"), {id}).value(0);
}
}
