#pragma once
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace zolt {

class SqliteDb;

// A server value as a number (0 when missing or not a finite number), as an integer (0 when it
// reads as none), and whether a key text names no row ("", "no", "0", "null").
double reelImport(const QVariant& v);
qint64 entierImport(const QVariant& v);
bool cleImportAbsente(const QString& k);

// How a server row of sale lines or stock movements becomes a local row, as data: the server's
// product number kept behind "No", the barcode in canonical form, the server's row number in
// `id_enligne`, and the columns of the lists below. A column belongs to one list.
struct LectureDirecte {
    // A row whose text in this column is `ignorerValeur` is left out (an open cart line, an
    // opening balance).
    QString ignorerColonne;
    QString ignorerValeur;
    QStringList copiees;   // taken as the server sends them, when present and not null
    QStringList reels;     // read as numbers: 0 when missing or not a finite number
    QStringList textes;    // read as texts: empty when missing or null
    bool totaux = false;   // `tot_pa` and `tot_pv`: `pa` and `pv` times `qte`
    // Every other column of the table, taken as the server sends it when present and not null:
    // a received copy holds every column the server's row gave, and a resend could never blank
    // one there. Only the keys, the local links and the derived totals above are converted.
    bool reste = true;
    // Key columns the table's key index does not hold, compared on the row: the look-up then
    // never takes an index that leads with them instead (one that walks a product's every row).
    QStringList horsIndex;
};

// Writes server rows into one table in the caller's transaction, each bound straight from its
// JSON values into prepared statements: the row met by the key columns (`barcode` in canonical
// form, the first by number) takes only the `miseAJour` columns and the flag, a met row still
// waiting for upload (flag "no") is left untouched, and a row met by none is inserted. A value
// missing or null leaves its column to the table's default; columns the table lacks are left
// out. This is what `FusionLignes` does for a merge, without building a map of each row.
class EcritureDirecte {
public:
    // `drapeau`: the value written in the table's upload flag column (empty: none written).
    EcritureDirecte(SqliteDb& db, const QString& table, const LectureDirecte& lecture, const QStringList& cles, const QStringList& miseAJour,
                    const QString& drapeau, const char* fichier = __builtin_FILE());

    bool existe() const { return !_colonnesTable.isEmpty(); }
    void ecrire(const QJsonObject& ligne);
    // Told of each row written: its row id, its barcode in canonical form, and whether it was
    // inserted (a row this device did not hold) or changed in place.
    std::function<void(qint64 id, const QString& barcode, bool inseree)> ecrite;
    // Told of a row met by the keys before it is changed in place (it may hold every value already).
    std::function<void(qint64 id, const QString& barcode)> avantMiseAJour;
    // Told of a row met by the keys that waits for its upload, which stays as it is, with the
    // server's copy of it (its columns as they would have been written).
    std::function<void(qint64 id, const QVariantMap& copie)> enAttente;
    // Told of a stock row (a movement, a sale line) met by its key under another code than the
    // server's, before it takes the server's (its product's code changed elsewhere): the code it
    // leaves. The row is then changed in place as any row met, its code with it, and told so.
    std::function<void(qint64 id, const QString& ancien)> codeQuitte;

    // The look-up of the row met by the keys: one statement for a non-empty barcode, one for an
    // empty one (which also meets a missing barcode).
    QString sqlRecherche(bool barcodeVide) const;

private:
    enum class Sorte { Copiee, Cle, IdProduit, Barcode, IdEnligne, Reel, Texte, TotalPa, TotalPv, Drapeau };
    struct Sortie {
        QString colonne;
        Sorte sorte;
    };
    void ajouter(const QString& colonne, Sorte sorte);
    int indice(const QString& colonne) const { return _indices.value(colonne, -1); }
    const QString& sqlInsertion(quint64 masque);
    const QString& sqlMiseAJour(quint64 masque);

    SqliteDb& _db;
    QString _table;
    const char* _fichier;
    QSet<QString> _colonnesTable;
    std::optional<QString> _drapeau;
    QString _valeurDrapeau;
    LectureDirecte _lecture;
    std::vector<Sortie> _sorties;
    QHash<QString, int> _indices;
    QList<int> _cles;          // the key columns' outputs, barcode left apart
    int _barcode = -1;         // the barcode's output when it is a key column
    quint64 _masqueMiseAJour = 0;
    QString _rechercheBarcode, _rechercheBarcodeVide;
    // A stock row missing under its code, looked for under its key alone (its code moved).
    QString _rechercheSousUnAutreCode;
    QHash<quint64, QString> _insertions, _misesAJour;
    std::vector<QVariant> _valeurs;
};
}
