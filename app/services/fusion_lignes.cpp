#include "services/fusion_lignes.h"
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

FusionLignes::FusionLignes(SqliteDb& db, const QString& table) : _db(db), _table(table)
{
    for (const auto& l : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(identifiant(table))))
        _colonnes.insert(l.value(QStringLiteral("name")).toString());
    const QString d = SyncRegistry::etatColDe(table).value_or(QStringLiteral("etat"));
    if (_colonnes.contains(d)) _drapeau = d;
}

QVariantMap FusionLignes::valeurs(const QVariantMap& ligne, const QStringList& retirer, const QVariantMap& imposer) const
{
    QVariantMap v = ligne;
    for (const auto& c : retirer) v.remove(c);
    for (auto it = imposer.cbegin(); it != imposer.cend(); ++it) v.insert(it.key(), it.value());
    QVariantMap r;
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        if (_colonnes.contains(it.key()) && it.value().isValid() && !it.value().isNull()) r.insert(it.key(), it.value());
    return r;
}

void FusionLignes::indexer(const QStringList& colonnes)
{
    // The leading key column is enough for the look-ups to stay on an index.
    const QString cle = _table + QLatin1Char('.') + colonnes.value(0);
    if (colonnes.isEmpty() || indexFaits().contains(cle + _db.chemin())) return;
    indexFaits().insert(cle + _db.chemin());
    const QString nom = QStringLiteral("idx_fusion_") +
                        QString::fromLatin1(QCryptographicHash::hash(cle.toUtf8(), QCryptographicHash::Md5).toHex().left(12));
    try {
        _db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(nom, identifiant(_table), identifiant(colonnes.value(0))));
    } catch (const std::exception&) {
        // Without the index the look-up is slower, not wrong.
    }
}

std::optional<FusionLignes::Trouvee> FusionLignes::chercher(const QList<QPair<QString, QVariant>>& cles,
                                                            const std::optional<QString>& barcode)
{
    QStringList conditions;
    QStringList colonnesCle;
    QVariantList args;
    for (const auto& [c, v] : cles) {
        conditions << identifiant(c) + QStringLiteral(" = ?");
        colonnesCle << c;
        args << v;
    }
    if (barcode) {
        conditions << QStringLiteral("COALESCE(barcode, '') IN (?, ?, ?)");
        args << *barcode << (barcode->isEmpty() ? *barcode : *barcode + QStringLiteral(".0"))
             << (barcode->isEmpty() ? *barcode : *barcode + QStringLiteral(".00"));
    }
    indexer(colonnesCle);
    const QString sel = _drapeau ? QStringLiteral("id, %1 AS drapeau").arg(identifiant(*_drapeau)) : QStringLiteral("id, NULL AS drapeau");
    const Lignes l = _db.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY id LIMIT 1")
                                   .arg(sel, identifiant(_table), conditions.join(QStringLiteral(" AND "))),
                               args);
    if (l.isEmpty()) return std::nullopt;
    return Trouvee{l.first().value(QStringLiteral("id")).toLongLong(),
                   l.first().value(QStringLiteral("drapeau")).toString() == QLatin1String("no")};
}

qint64 FusionLignes::inserer(const QVariantMap& valeurs)
{
    QStringList cols, marques;
    QVariantList args;
    for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it) {
        cols << identifiant(it.key());
        marques << QStringLiteral("?");
        args << it.value();
    }
    _db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(identifiant(_table), cols.join(','), marques.join(',')), args);
    return _db.dernierId();
}

void FusionLignes::mettreAJour(qint64 id, const QVariantMap& valeurs)
{
    if (valeurs.isEmpty()) return;
    QStringList sets;
    QVariantList args;
    for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it) {
        sets << identifiant(it.key()) + QStringLiteral(" = ?");
        args << it.value();
    }
    args << id;
    _db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(identifiant(_table), sets.join(',')), args);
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
    return _db.execute(sql, args);
}

QVariantMap FusionLignes::depuisJson(const QJsonObject& o)
{
    QVariantMap m;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QJsonValue v = it.value();
        if (v.isNull() || v.isUndefined())
            m.insert(it.key(), QVariant());
        else if (v.isDouble()) {
            const double d = v.toDouble();
            if (d == double(qint64(d)) && std::abs(d) < 9e15)
                m.insert(it.key(), qint64(d));
            else
                m.insert(it.key(), d);
        } else if (v.isBool())
            m.insert(it.key(), v.toBool() ? 1 : 0);
        else if (v.isString())
            m.insert(it.key(), v.toString());
        else
            m.insert(it.key(), QString::fromUtf8((v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
                                                     .toJson(QJsonDocument::Compact)));
    }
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
}
