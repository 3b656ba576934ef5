#pragma once
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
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

    // The store a reset of the preferences leaves behind. A replacement of the file in progress
    // ends first; every write after it (a worker's that began before the reset and still holds
    // the store) changes neither the file nor the values and answers false, so that a work which
    // outlives the reset never brings back the file the reset emptied or left for another folder.
    // Reads go on answering the values it held.
    void retirer();
    bool estRetire() const { return _retire.load(std::memory_order_acquire); }

    // Tests: called on the writing thread by every write as it begins, before it waits for its
    // turn at the file, so that a case can hold a worker's write at that point. Empty: nothing.
    static void observerEcritures(std::function<void()> crochet);

private:
    bool ecrire(const QString& cle, const QJsonObject& valeur);
    // The values `changer` makes of the current ones, written to the file, then kept.
    bool modifier(const std::function<void(QJsonObject&)>& changer);
    bool enregistrer(const QJsonObject& nouveau);

    QString _chemin;
    mutable QMutex _verrou;   // the values in memory
    QMutex _ecriture;         // the file's replacements, one at a time
    QJsonObject _valeurs;     // key -> {"t": type letter, "v": value}
    std::atomic<bool> _retire{false};   // set under `_ecriture`
};
}
