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

// A download looks each learner up by matricule and branch: without an index each lookup reads
// the whole table.
void indexerMatricules()
{
    bdd().execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_apprenants_code_branche ON apprenants (code, idm, id_suc)"));
}

const QString& sqlRecherche()
{
    static const QString sql = [] {
        QStringList conditions;
        for (const char* c : colonnesRecherche) conditions << QString::fromLatin1(c) + QStringLiteral(" LIKE ?1");
        return QStringLiteral("SELECT * FROM apprenants WHERE idm = ?2 AND id_suc = ?3 AND status = '0' AND (") + conditions.join(QStringLiteral(" OR "))
               + QLatin1Char(')');
    }();
    return sql;
}
}

void assurerTable()
{
    try {
        if (bdd().db().tableExiste(QStringLiteral("apprenants"))) {
            journal(QStringLiteral("La table 'apprenants' existe déjà."));
            indexerMatricules();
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
    return bdd().rawQuery(sqlRecherche(), {QLatin1Char('%') + texte + QLatin1Char('%'), idm, idsuc});
}

QByteArray rechercherEnJson(const QString& idm, const QString& idsuc, const QString& texte)
{
    QByteArray out("[");
    bool premiere = true;
    bdd().db().parcourir(sqlRecherche(), {QLatin1Char('%') + texte + QLatin1Char('%'), idm, idsuc}, [&](sqlite3_stmt* st) {
        if (!premiere) out += ',';
        premiere = false;
        out += '{';
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c) {
            if (c) out += ',';
            ecrireTexteJson(out, QString::fromUtf8(sqlite3_column_name(st, c)));
            out += ':';
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: out += QByteArray::number(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: ecrireValeurJson(out, sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT:
                ecrireTexteJson(out, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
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
