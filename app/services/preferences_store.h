#pragma once
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zolt {

// Typed key-value store kept as one JSON file, replaced atomically on every write.
// A value read with another type than the one stored is absent. Safe to use from any thread:
// a write made by a worker does not hold the readers while its file reaches the disk.
class PreferencesStore {
public:
    enum class Type { Absent, Texte, Entier, Reel, Booleen, Liste };

    explicit PreferencesStore(QString chemin);

    // Reads the file; a missing file is an empty store. Throws std::runtime_error when the file
    // exists but cannot be read or parsed, so that nothing in it is overwritten by mistake.
    void charger();
    QString chemin() const { return _chemin; }

    Type typeDe(const QString& cle) const;
    bool contient(const QString& cle) const;
    QStringList cles() const;

    std::optional<QString> getString(const QString& cle) const;
    std::optional<qint64> getInt(const QString& cle) const;
    std::optional<double> getDouble(const QString& cle) const;
    std::optional<bool> getBool(const QString& cle) const;
    std::optional<QStringList> getStringList(const QString& cle) const;

    // Text of a text preference, or the fallback when it is absent or of another type.
    QString texte(const QString& cle, const QString& repli = {}) const;

    // Each write returns false (and changes nothing) when the file cannot be replaced.
    bool setString(const QString& cle, const QString& valeur);
    bool setInt(const QString& cle, qint64 valeur);
    bool setDouble(const QString& cle, double valeur);
    bool setBool(const QString& cle, bool valeur);
    bool setStringList(const QString& cle, const QStringList& valeur);
    // Several texts in one replacement of the file: a crash or a failed write leaves all of
    // them as they were, never some old and some new.
    bool setStrings(const QList<QPair<QString, QString>>& valeurs);
    bool remove(const QString& cle);
    bool removeAll(const QStringList& cles);
    bool clear();
    // Removes every key except those listed.
    bool garderSeulement(const QStringList& cles);

    // Every key with its type and value, as kept in the file; `remplacer` writes such a set back
    // in one file replacement.
    QJsonObject instantane() const;
    bool remplacer(const QJsonObject& valeurs);

private:
    bool ecrire(const QString& cle, const QJsonObject& valeur);
    // The values `changer` makes of the current ones, written to the file, then kept.
    bool modifier(const std::function<void(QJsonObject&)>& changer);
    bool enregistrer(const QJsonObject& nouveau);

    QString _chemin;
    mutable QMutex _verrou;   // the values in memory
    QMutex _ecriture;         // the file's replacements, one at a time
    QJsonObject _valeurs;     // key -> {"t": type letter, "v": value}
};
}
