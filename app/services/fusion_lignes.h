#pragma once
#include "services/sqlite_db.h"
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <optional>

namespace zolt {

// Merges rows that come from the server (pulls, mirror) into one local table, written straight
// on the database with the upload flag "ok" so that nothing pulled is sent back. A local row
// whose flag is still "no" waits for its own upload: it is never overwritten or deleted.
// Barcodes are matched in canonical form (123 = 123.0 = 123.00). Every look-up runs on an
// index, made once per run for the key columns used.
class FusionLignes {
public:
    // `fichier`: the source that merges, named to the census of the receiving roads.
    FusionLignes(SqliteDb& db, const QString& table, const char* fichier = __builtin_FILE());

    bool existe() const { return !_colonnes.isEmpty(); }
    const QString& table() const { return _table; }
    SqliteDb& db() const { return _db; }
    bool aColonne(const QString& c) const { return _colonnes.contains(c); }
    const QSet<QString>& colonnes() const { return _colonnes; }
    // The table's upload flag column, when it has one.
    std::optional<QString> drapeau() const { return _drapeau; }

    // The row's members, without those named, with the given values imposed, then only the
    // non-null members that are columns of the table.
    QVariantMap valeurs(const QVariantMap& ligne, const QStringList& retirer, const QVariantMap& imposer) const;

    struct Trouvee {
        qint64 id = 0;
        bool enAttente = false;   // flag "no": a local change not yet uploaded
    };
    // The first local row where every key column equals its value; `barcode` (when given) is
    // compared in canonical form.
    std::optional<Trouvee> chercher(const QList<QPair<QString, QVariant>>& cles, const std::optional<QString>& barcode = {});
    // The same look-up alone, for a road that only reads: a row a peer sends under a key this
    // device may hold, found as the receiving calls find it (on the same index).
    static std::optional<Trouvee> chercherDans(SqliteDb& db, const QString& table, const QList<QPair<QString, QVariant>>& cles);

    enum class Issue { Inseree, MiseAJour, EnAttente };
    // Inserts the values, or updates the row found by the keys unless it waits for upload.
    Issue fusionner(const QList<QPair<QString, QVariant>>& cles, const QVariantMap& valeurs,
                    const std::optional<QString>& barcode = {});
    qint64 inserer(const QVariantMap& valeurs);
    // Whether the row changed: one that already holds every value is left as it is.
    bool mettreAJour(qint64 id, const QVariantMap& valeurs);
    // A row met by other keys that has no row key of its own takes the one the server gives it
    // (a placeholder given is none).
    void prendreCle(qint64 id, const QString& iu);
    // The same for a product, whose key is the one the server keeps for it (the first one a device
    // sent while the server held it without one): the key it names replaces whatever other key the
    // row holds here, a provisional "LEG…" one or the key this device gave the product it made, so
    // that the product has one key on every device. Its movements and sale lines name it by its
    // barcode, which does not change.
    void prendreCleDuServeur(qint64 id, const QString& iu);
    // Deletes the rows matching the condition that do not wait for upload.
    int supprimerSaufEnAttente(const QString& where, const QVariantList& args);

    // A server value as a local one: a whole number below 9e15 as an integer, another number as a
    // real, a boolean as 1 or 0, a null or missing value as a null QVariant, an array or an object
    // as its compact JSON text.
    static QVariant valeurJson(const QJsonValue& v);
    // A server row as local values, each as `valeurJson` reads it.
    static QVariantMap depuisJson(const QJsonObject& o);
    static QList<QVariantMap> depuisJson(const QJsonArray& a);
    // The same for rows pulled into that table, each checked first: a row with a number that is
    // not finite, a value of a numeric column that does not read as a finite number, or a text
    // holding NUL is left out and counted in `refusees`.
    static QList<QVariantMap> depuisJsonVerifie(const QJsonArray& a, SqliteDb& db, const QString& table, int& refusees);

private:
    void indexer(const QStringList& colonnes);
    void poserCle(qint64 id, const QString& iu, bool duServeur);

    SqliteDb& _db;
    QString _table;
    const char* _fichier;
    QSet<QString> _colonnes;
    std::optional<QString> _drapeau;
    // Statement texts by the shape of their columns, made once per run.
    QHash<QString, QString> _sqlRecherche;
    QHash<QString, QString> _sqlInsertion;
    QHash<QString, QString> _sqlMiseAJour;
};
}
