#include "services/fusion_lignes.h"
#include "services/receptions_notees.h"
#include "services/ecriture_directe.h"
#include <QSet>
#include "services/stock_service.h"
#include "services/sync_registry.h"
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace zolt {

namespace {
QSet<QString>& indexFaits()
{
    static QSet<QString> s;
    return s;
}
}

FusionLignes::FusionLignes(SqliteDb& db, const QString& table, const char* fichier) : _db(db), _table(table), _fichier(fichier)
{
    for (const auto& l : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(identifiant(table))))
        _colonnes.insert(l.value(QStringLiteral("name")).toString());
    const QString d = SyncRegistry::etatColDe(table).value_or(QStringLiteral("etat"));
    if (_colonnes.contains(d)) _drapeau = d;
}

QVariantMap FusionLignes::valeurs(const QVariantMap& ligne, const QStringList& retirer, const QVariantMap& imposer) const
{
    // One walk in key order: the result is filled at its end, with no search.
    QVariantMap r;
    auto garder = [&](const QString& cle, const QVariant& v) {
        if (_colonnes.contains(cle) && v.isValid() && !v.isNull()) r.insert(r.cend(), cle, v);
    };
    auto imp = imposer.cbegin();
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
        for (; imp != imposer.cend() && imp.key() < it.key(); ++imp) garder(imp.key(), imp.value());
        if (imp != imposer.cend() && imp.key() == it.key()) {
            garder(imp.key(), imp.value());
            ++imp;
            continue;
        }
        if (!retirer.contains(it.key())) garder(it.key(), it.value());
    }
    for (; imp != imposer.cend(); ++imp) garder(imp.key(), imp.value());
    return r;
}

void FusionLignes::indexer(const QStringList& colonnes)
{
    // The leading key column is enough for the look-ups to stay on an index, unless the key ends
    // with the barcode: then every column is indexed, as the leading one (the merchant, for the
    // products) may be shared by every row.
    const QStringList indexees = colonnes.value(colonnes.size() - 1) == QLatin1String("barcode") ? colonnes : colonnes.mid(0, 1);
    const QString cle = _table + QLatin1Char('.') + indexees.join(QLatin1Char(','));
    if (colonnes.isEmpty() || indexFaits().contains(cle + _db.chemin())) return;
    indexFaits().insert(cle + _db.chemin());
    const QString nom = QStringLiteral("idx_fusion_") +
                        QString::fromLatin1(QCryptographicHash::hash(cle.toUtf8(), QCryptographicHash::Md5).toHex().left(12));
    QStringList noms;
    for (const auto& c : indexees) noms << identifiant(c);
    try {
        // An index of the schema that leads with the same columns, in whatever order, serves the
        // look-up as well: making another would walk the whole table (over a second on millions
        // of stock movements), on the thread that merges.
        const QSet<QString> voulues(indexees.cbegin(), indexees.cend());
        for (const auto& i : _db.query(QStringLiteral("PRAGMA index_list(%1)").arg(identifiant(_table)))) {
            if (i.value(QStringLiteral("partial")).toInt() != 0) continue;
            QSet<QString> tete;
            for (const auto& c : _db.query(QStringLiteral("PRAGMA index_info(%1)").arg(identifiant(i.value(QStringLiteral("name")).toString()))))
                if (c.value(QStringLiteral("seqno")).toInt() < indexees.size()) tete.insert(c.value(QStringLiteral("name")).toString());
            if (tete == voulues) return;
        }
        _db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(nom, identifiant(_table), noms.join(QLatin1Char(','))));
    } catch (const std::exception&) {
        // Without the index the look-up is slower, not wrong.
    }
}

std::optional<FusionLignes::Trouvee> FusionLignes::chercher(const QList<QPair<QString, QVariant>>& cles,
                                                            const std::optional<QString>& barcode)
{
    // The statement's text depends only on the key columns: made once per shape.
    QString forme;
    for (const auto& [c, v] : cles) forme += c + QLatin1Char(',');
    // A non-empty barcode is compared as it is stored (a text column), so that the index can
    // find it; an empty one also meets a missing barcode.
    const bool bcVide = barcode && barcode->isEmpty();
    if (barcode) forme += bcVide ? QStringLiteral("#vide") : QStringLiteral("#");
    QString& sql = _sqlRecherche[forme];
    if (sql.isEmpty()) {
        QStringList conditions;
        QStringList colonnesCle;
        // The look-up goes through the index of the leading key column (made below when the
        // table has none): the other key columns are compared on the row found, so that the
        // planner never takes instead an index on the merchant alone, which walks all his rows.
        const bool parBarcode = barcode && !bcVide;
        for (const auto& [c, v] : cles) {
            conditions << (parBarcode || colonnesCle.isEmpty() ? QString() : QStringLiteral("+")) + identifiant(c) + QStringLiteral(" = ?");
            colonnesCle << c;
        }
        if (barcode) {
            conditions << (bcVide ? QStringLiteral("COALESCE(barcode, '') IN (?, ?, ?)") : QStringLiteral("barcode IN (?, ?, ?)"));
            if (!bcVide) colonnesCle << QStringLiteral("barcode");
        }
        indexer(colonnesCle);
        const QString sel = _drapeau ? QStringLiteral("id, %1 AS drapeau").arg(identifiant(*_drapeau)) : QStringLiteral("id, NULL AS drapeau");
        // "+id": the first row by number, without letting that order choose an index that walks
        // every row of the merchant.
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY +id LIMIT 1").arg(sel, identifiant(_table), conditions.join(QStringLiteral(" AND ")));
    }
    QVariantList args;
    args.reserve(cles.size() + 3);
    for (const auto& [c, v] : cles) args << v;
    if (barcode)
        args << *barcode << (barcode->isEmpty() ? *barcode : *barcode + QStringLiteral(".0"))
             << (barcode->isEmpty() ? *barcode : *barcode + QStringLiteral(".00"));
    const Lignes l = _db.query(sql, args);
    if (l.isEmpty()) return std::nullopt;
    return Trouvee{l.first().value(QStringLiteral("id")).toLongLong(),
                   l.first().value(QStringLiteral("drapeau")).toString() == QLatin1String("no")};
}

qint64 FusionLignes::inserer(const QVariantMap& valeurs)
{
    QString forme;
    for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it) forme += it.key() + QLatin1Char(',');
    QString& sql = _sqlInsertion[forme];
    if (sql.isEmpty()) {
        QStringList cols, marques;
        for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it) {
            cols << identifiant(it.key());
            marques << QStringLiteral("?");
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(identifiant(_table), cols.join(','), marques.join(','));
    }
    ReceptionsNotees::noter(_fichier, _table);
    _db.execute(sql, valeurs.values());
    return _db.dernierId();
}

bool FusionLignes::mettreAJour(qint64 id, const QVariantMap& valeurs)
{
    if (valeurs.isEmpty()) return false;
    QString forme;
    for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it) forme += it.key() + QLatin1Char(',');
    QString& sql = _sqlMiseAJour[forme];
    if (sql.isEmpty()) {
        // A row that already holds every value is left as it is: rewritten, each index holding one
        // of its columns would move its entry for nothing (a page received again, a row this
        // device already had), the more pages the larger the table.
        QStringList sets, ecarts;
        int n = 0;
        for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it) {
            const QString marque = QStringLiteral("?%1").arg(++n);
            sets << identifiant(it.key()) + QStringLiteral(" = ") + marque;
            // Compared letter for letter, whatever the column's collation.
            ecarts << identifiant(it.key()) + QStringLiteral(" IS NOT ") + marque + QStringLiteral(" COLLATE BINARY");
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?%3 AND (%4)").arg(identifiant(_table), sets.join(','), QString::number(n + 1),
                                                                          ecarts.join(QStringLiteral(" OR ")));
    }
    QVariantList args = valeurs.values();
    args << id;
    ReceptionsNotees::noter(_fichier, _table);
    return _db.execute(sql, args) > 0;
}

std::optional<FusionLignes::Trouvee> FusionLignes::chercherDans(SqliteDb& db, const QString& table, const QList<QPair<QString, QVariant>>& cles)
{
    FusionLignes f(db, table);
    if (!f.existe()) return std::nullopt;
    return f.chercher(cles);
}

void FusionLignes::prendreCle(qint64 id, const QString& iu) { poserCle(id, iu, false); }
void FusionLignes::prendreCleDuServeur(qint64 id, const QString& iu) { poserCle(id, iu, true); }

void FusionLignes::poserCle(qint64 id, const QString& iu, bool duServeur)
{
    const QString k = iu.trimmed();
    if (!aColonne(QStringLiteral("iu")) || cleImportAbsente(k)) return;
    ReceptionsNotees::noter(_fichier, _table);
    // A row already under that key is not written again.
    _db.execute(duServeur ? QStringLiteral("UPDATE %1 SET iu = ?1 WHERE id = ?2 AND iu IS NOT ?1").arg(identifiant(_table))
                           : QStringLiteral("UPDATE %1 SET iu = ?1 WHERE id = ?2 AND (iu IS NULL OR TRIM(iu) IN ('', 'no', '0', 'null'))")
                                 .arg(identifiant(_table)),
                {k, id});
}

FusionLignes::Issue FusionLignes::fusionner(const QList<QPair<QString, QVariant>>& cles, const QVariantMap& valeurs,
                                            const std::optional<QString>& barcode)
{
    const auto t = chercher(cles, barcode);
    if (!t) {
        inserer(valeurs);
        return Issue::Inseree;
    }
    if (t->enAttente) return Issue::EnAttente;
    mettreAJour(t->id, valeurs);
    return Issue::MiseAJour;
}

int FusionLignes::supprimerSaufEnAttente(const QString& where, const QVariantList& args)
{
    QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(identifiant(_table), where);
    if (_drapeau) sql += QStringLiteral(" AND COALESCE(%1, '') <> 'no'").arg(identifiant(*_drapeau));
    ReceptionsNotees::noter(_fichier, _table);
    return _db.execute(sql, args);
}

QVariant FusionLignes::valeurJson(const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined()) return {};
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::abs(d) < 9e15 && d == std::trunc(d)) return qint64(d);
        return d;
    }
    if (v.isBool()) return v.toBool() ? 1 : 0;
    if (v.isString()) return v.toString();
    return QString::fromUtf8((v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject())).toJson(QJsonDocument::Compact));
}

QVariantMap FusionLignes::depuisJson(const QJsonObject& o)
{
    QVariantMap m;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) m.insert(m.cend(), it.key(), valeurJson(it.value()));
    return m;
}

QList<QVariantMap> FusionLignes::depuisJson(const QJsonArray& a)
{
    QList<QVariantMap> r;
    r.reserve(a.size());
    for (const auto& v : a)
        if (v.isObject()) r.append(depuisJson(v.toObject()));
    return r;
}

namespace {
bool fusionValeurSaine(const QJsonValue& v, bool numerique)
{
    if (v.isNull() || v.isUndefined() || v.isBool()) return true;
    if (v.isDouble()) return std::isfinite(v.toDouble());
    if (v.isString()) {
        const QString t = v.toString();
        if (t.contains(QChar(0))) return false;
        if (!numerique || t.trimmed().isEmpty()) return true;
        bool ok = false;
        const double d = t.trimmed().toDouble(&ok);
        return ok && std::isfinite(d);
    }
    // An array or an object has no place in a row's column.
    return false;
}
}

QList<QVariantMap> FusionLignes::depuisJsonVerifie(const QJsonArray& a, SqliteDb& db, const QString& table, int& refusees)
{
    QSet<QString> numeriques;
    for (const auto& c : db.query(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table})) {
        const QString type = c.value(QStringLiteral("type")).toString().toUpper();
        if (type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
            type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("NUM")))
            numeriques.insert(c.value(QStringLiteral("name")).toString());
    }
    QList<QVariantMap> r;
    r.reserve(a.size());
    for (const auto& v : a) {
        if (!v.isObject()) continue;
        const QJsonObject o = v.toObject();
        bool sain = true;
        for (auto it = o.constBegin(); it != o.constEnd() && sain; ++it) sain = fusionValeurSaine(it.value(), numeriques.contains(it.key()));
        if (!sain) {
            ++refusees;
            continue;
        }
        r.append(depuisJson(o));
    }
    return r;
}
}
