/*
 * Holds typed preferences in memory as a JSON object and mirrors them in one file. Reads take only
 * the lock on the values. Each write goes through `modifier`, which changes a copy, has
 * `enregistrer` replace the file with it, and only then makes it the current values. Where both
 * locks are needed, `_ecriture` is taken before `_verrou`, and keeping that order prevents a
 * deadlock.
 */
#include "services/preferences_store.h"
#include "services/sqlite_db.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSaveFile>
#include <stdexcept>

namespace zolt {
namespace {
const QString T = QStringLiteral("t");
const QString V = QStringLiteral("v");

QMutex verrouCrochet;
std::function<void()> crochetEcritures;

// Wraps a value with its type letter: the integer 42 is kept as {"t":"i","v":42}.
QJsonObject entree(const char* type, const QJsonValue& v)
{
    return QJsonObject{{T, QString::fromLatin1(type)}, {V, v}};
}
}

PreferencesStore::PreferencesStore(QString chemin) : _chemin(std::move(chemin)) {}

void PreferencesStore::charger()
{
    QMutexLocker ecriture(&_ecriture);
    QMutexLocker l(&_verrou);
    QFile f(_chemin);
    // Only a missing file counts as empty. A file of zero bytes is a parse error and throws below,
    // with the values in memory left as they were.
    if (!f.exists()) {
        _valeurs = {};
        return;
    }
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("lecture impossible de " + _chemin + " : " + f.errorString()).toStdString());
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error(("fichier de préférences illisible " + _chemin + " : " + err.errorString()).toStdString());
    _valeurs = doc.object();
}

PreferencesStore::Type PreferencesStore::typeDe(const QString& cle) const
{
    QMutexLocker l(&_verrou);
    // A missing key, an entry that is not an object and an unknown letter all end as `Absent`,
    // because each step of the chain yields an empty value instead of failing.
    const QString t = _valeurs.value(cle).toObject().value(T).toString();
    if (t == "s") return Type::Texte;
    if (t == "i") return Type::Entier;
    if (t == "d") return Type::Reel;
    if (t == "b") return Type::Booleen;
    if (t == "l") return Type::Liste;
    return Type::Absent;
}

bool PreferencesStore::contient(const QString& cle) const { return typeDe(cle) != Type::Absent; }

QStringList PreferencesStore::cles() const
{
    QMutexLocker l(&_verrou);
    return _valeurs.keys();
}

std::optional<QString> PreferencesStore::getString(const QString& cle) const
{
    // `typeDe` takes `_verrou` itself and the mutex is not recursive, so it must be called before
    // the lock below. The other typed getters follow the same order.
    if (typeDe(cle) != Type::Texte) return std::nullopt;
    QMutexLocker l(&_verrou);
    return _valeurs.value(cle).toObject().value(V).toString();
}

std::optional<qint64> PreferencesStore::getInt(const QString& cle) const
{
    // Types are not converted: 42 stored by `setInt` is nothing to `getDouble`, and the reverse
    // holds too.
    if (typeDe(cle) != Type::Entier) return std::nullopt;
    QMutexLocker l(&_verrou);
    return _valeurs.value(cle).toObject().value(V).toInteger();
}

std::optional<double> PreferencesStore::getDouble(const QString& cle) const
{
    if (typeDe(cle) != Type::Reel) return std::nullopt;
    QMutexLocker l(&_verrou);
    return _valeurs.value(cle).toObject().value(V).toDouble();
}

std::optional<bool> PreferencesStore::getBool(const QString& cle) const
{
    if (typeDe(cle) != Type::Booleen) return std::nullopt;
    QMutexLocker l(&_verrou);
    return _valeurs.value(cle).toObject().value(V).toBool();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& cle) const
{
    if (typeDe(cle) != Type::Liste) return std::nullopt;
    QMutexLocker l(&_verrou);
    QStringList r;
    for (const auto& v : _valeurs.value(cle).toObject().value(V).toArray())
        r.append(v.toString());
    return r;
}

QString PreferencesStore::texte(const QString& cle, const QString& repli) const
{
    return getString(cle).value_or(repli);
}

bool PreferencesStore::setString(const QString& cle, const QString& valeur) { return ecrire(cle, entree("s", valeur)); }
bool PreferencesStore::setInt(const QString& cle, qint64 valeur) { return ecrire(cle, entree("i", valeur)); }
bool PreferencesStore::setDouble(const QString& cle, double valeur) { return ecrire(cle, entree("d", valeur)); }
bool PreferencesStore::setBool(const QString& cle, bool valeur) { return ecrire(cle, entree("b", valeur)); }
bool PreferencesStore::setStringList(const QString& cle, const QStringList& valeur)
{
    return ecrire(cle, entree("l", QJsonArray::fromStringList(valeur)));
}

bool PreferencesStore::setStrings(const QList<QPair<QString, QString>>& valeurs)
{
    // All the pairs go into one copy and so into one file replacement; when a key appears twice,
    // the later pair wins.
    return modifier([&](QJsonObject& v) {
        for (const auto& [cle, valeur] : valeurs) v.insert(cle, entree("s", valeur));
    });
}

bool PreferencesStore::remove(const QString& cle) { return removeAll({cle}); }

bool PreferencesStore::removeAll(const QStringList& cles)
{
    // Keys that are not present are ignored, but the file is still rewritten.
    return modifier([&](QJsonObject& v) {
        for (const auto& c : cles) v.remove(c);
    });
}

bool PreferencesStore::clear()
{
    return modifier([](QJsonObject& v) { v = {}; });
}

bool PreferencesStore::garderSeulement(const QStringList& cles)
{
    return modifier([&](QJsonObject& v) {
        QJsonObject garde;
        // With a, b and c stored, the list [b, d] leaves only b: a listed key that is not stored
        // is not created.
        for (const auto& c : cles)
            if (v.contains(c)) garde.insert(c, v.value(c));
        v = garde;
    });
}

bool PreferencesStore::ecrire(const QString& cle, const QJsonObject& valeur)
{
    // The insertion replaces the whole entry, type letter included, so a key can change type from
    // one write to the next.
    return modifier([&](QJsonObject& v) { v.insert(cle, valeur); });
}

QJsonObject PreferencesStore::instantane() const
{
    // The copy shares its data until one side changes, so the lock is held briefly and later
    // writes do not alter the snapshot.
    QMutexLocker l(&_verrou);
    return _valeurs;
}

bool PreferencesStore::remplacer(const QJsonObject& valeurs)
{
    // The object is taken as given, without a check of its entries; those lacking a known type
    // letter will read as absent.
    return modifier([&](QJsonObject& v) { v = valeurs; });
}

void PreferencesStore::observerEcritures(std::function<void()> crochet)
{
    QMutexLocker l(&verrouCrochet);
    crochetEcritures = std::move(crochet);
}

void PreferencesStore::retirer()
{
    // Taken as the writes take it: the replacement in progress is whole before the store is left.
    QMutexLocker ecriture(&_ecriture);
    _retire.store(true, std::memory_order_release);
}

// The single path of every write. It answers false, with the values in memory untouched, when the
// store is retired or the file cannot be replaced.
bool PreferencesStore::modifier(const std::function<void(QJsonObject&)>& changer)
{
    std::function<void()> crochet;
    {
        QMutexLocker l(&verrouCrochet);
        // Copied under its lock and called outside it, so a hook that blocks its own thread does
        // not stop other writes from fetching the hook or `observerEcritures` from changing it.
        crochet = crochetEcritures;
    }
    if (crochet) crochet();
    // One replacement of the file at a time, each from the values the one before left. The
    // readers are not held meanwhile: a reader of the interface thread does not wait for a
    // worker's replacement to reach the disk, which beside a long write can take most of a second.
    QMutexLocker ecriture(&_ecriture);
    // Tested once `_ecriture` is held: a write that was waiting while `retirer` ran sees the flag
    // and stops here.
    if (estRetire()) return false;
    QJsonObject nouveau;
    {
        QMutexLocker l(&_verrou);
        nouveau = _valeurs;
    }
    // Runs with `_ecriture` held but not `_verrou`: the callback may read the store, but a write
    // to the same store from inside it would deadlock.
    changer(nouveau);
    if (!enregistrer(nouveau)) return false;
    QMutexLocker l(&_verrou);
    _valeurs = std::move(nouveau);
    return true;
}

// Called with `_ecriture` held. Memory changes only once the file is safely replaced.
bool PreferencesStore::enregistrer(const QJsonObject& nouveau)
{
    // QSaveFile does not create missing folders, so the first write in a new configuration folder
    // needs this.
    QDir().mkpath(QFileInfo(_chemin).absolutePath());
    // The replacement's flush is often what a user's action waits for last (a checkout's): the
    // copies of the database's log hold their own flushes meanwhile.
    const SqliteDb::EcritureDurable durable;
    QSaveFile f(_chemin);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // The result of the write is not tested here because QSaveFile remembers a write error:
    // `commit` then answers false and the previous file stays in place.
    f.write(QJsonDocument(nouveau).toJson(QJsonDocument::Compact));
    return f.commit();
}
}
