#pragma once
#include "services/spreadsheet_reader.h"
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// One row of a product spreadsheet: the ten column keys to their trimmed texts.
using LigneImport = QMap<QString, QString>;

// What an import did. `nonEnvoyees` counts the rows of the slices the server did not take
// (online only), and `erreur` says why the last one failed.
struct ResultatImport {
    int imported = 0;
    int ignored = 0;
    int sansDevise = 0;
    bool online = false;
    int nonEnvoyees = 0;
    QString erreur;
};

// The rules that turn parsed rows into products of a branch: names already live in the branch
// are ignored, used barcodes are replaced, categories found or created by name, an opening
// movement for goods with a quantity. The device's local import and the demo server's bulk
// import both write what it prepares, each in its own tables.
class ReglesImportProduits {
public:
    struct Contexte {
        QString idm;
        QString idSuc;
        QString nom;      // the user's name
        QString email;    // the user's identifier
        QString idUser;   // prefix of the products' row keys
        qint64 debutUs = 0;
        QString jour;     // yyyy-MM-dd
        QString devise;   // taken by a row whose currency is blank; none when empty
    };
    struct Ecriture {
        QVariantMap produit;
        std::optional<QVariantMap> mouvement;   // its id_produit is set by the writer
    };
    // The name of a category to create (as written); answers the id its products carry.
    using CreerCategorie = std::function<QString(const QString& nom)>;

    ReglesImportProduits(Contexte c, QSet<QString> nomsExistants, QSet<QString> barcodesUtilises, QHash<QString, QString> categories);

    // What the rules decide for one row: the values its product and opening movement are made of.
    struct Fiche {
        QString nom, cle, code, dateexp, devise, nature, idCategorie, iu, numero;
        QString categorie;   // as written in the file
        double pa = 0, pv = 0, qte = 0;
        int seuil = 0;
        bool mouvement = false;   // goods with a quantity get an opening movement
    };
    // What the branch holds when a row is decided: a live product of the branch bearing the row's
    // name (its key `cle`, in any letter case), a product of the merchant bearing a barcode.
    struct Connus {
        std::function<bool(const Fiche&)> nom;
        std::function<bool(const QString& code)> code;
    };

    // The rows to write for the row at that index of the list, or nothing when it is ignored.
    std::optional<Ecriture> preparer(const LigneImport& ligne, int index, const CreerCategorie& creer);
    // The same decision, before it is spelt as maps: a writer of its own binds the columns below.
    // Against the names and barcodes the rules were given and those of the rows they kept.
    std::optional<Fiche> decider(const LigneImport& ligne, int index, const CreerCategorie& creer);
    // The decision in two steps, for a writer that asks the file itself what it holds when it
    // writes the row: first what nothing in the branch decides (figures, dates, currency, keys),
    // on any thread and ahead of the writer, nothing for a row without a name; then, when the row
    // is written, whether its name is known (false: the row is left out), its barcode kept or
    // made, and its category found or created. `finir` records nothing of the row: the writer's
    // file does once the row is in it.
    std::optional<Fiche> esquisser(const LigneImport& ligne, int index) const;
    bool finir(Fiche& x, int index, const Connus& connus, const CreerCategorie& creer);
    // Hands each column of the product, in name order, to f(name, value), value a QString, a
    // double or an int: the one list both writers follow.
    template <class F> void colonnesProduit(const Fiche& x, F&& f) const;
    // The same for the opening movement, but its id_produit, which only the writer knows.
    template <class F> void colonnesMouvement(const Fiche& x, F&& f) const;

    // Readers shared by both sides: every Unicode blank removed, comma as decimal point; a
    // threshold from digits only; an expiry as yyyy-MM-dd when it is a day serial or dd/MM/yyyy.
    static double nombre(const QString& cellule);
    static int seuil(const QString& cellule);
    static QString dateExpiration(const QString& cellule);
    // The key of a name in the set of existing names.
    static QString cleNom(const QString& nom) { return nom.trimmed().toUpper(); }

private:
    QString barcode(const QString& saisi, int index, const std::function<bool(const QString&)>& utilise) const;
    QString categorie(const QString& nom, const CreerCategorie& creer);

    Contexte _c;
    QSet<QString> _noms;
    QSet<QString> _barcodes;
    QHash<QString, QString> _categories;
};

template <class F> void ReglesImportProduits::colonnesProduit(const Fiche& x, F&& f) const
{
    f(QStringLiteral("barcode"), x.code);
    f(QStringLiteral("dateexp"), x.dateexp);
    f(QStringLiteral("devise"), x.devise);
    f(QStringLiteral("emplacement"), QString());
    f(QStringLiteral("etat"), QStringLiteral("no"));
    f(QStringLiteral("fournisseur"), QString());
    f(QStringLiteral("id_categorie"), x.idCategorie);
    f(QStringLiteral("id_suc"), _c.idSuc);
    f(QStringLiteral("idm"), _c.idm);
    f(QStringLiteral("iu"), x.iu);
    f(QStringLiteral("nature"), x.nature);
    f(QStringLiteral("pa"), x.pa);
    f(QStringLiteral("point"), 0.0);
    f(QStringLiteral("prix_gros"), 0.0);
    f(QStringLiteral("produit"), x.nom);
    f(QStringLiteral("pv"), x.pv);
    f(QStringLiteral("qte"), x.qte);
    f(QStringLiteral("qte_par_gros"), 0.0);
    f(QStringLiteral("remise"), 0.0);
    f(QStringLiteral("status"), QStringLiteral("0"));
    f(QStringLiteral("stoc_risque"), x.seuil);
    f(QStringLiteral("tot_pa"), x.pa * x.qte);
    f(QStringLiteral("tot_pv"), x.pv * x.qte);
    f(QStringLiteral("tva"), 0.0);
    f(QStringLiteral("unite_base"), QString());
    f(QStringLiteral("unite_gros"), QString());
}

template <class F> void ReglesImportProduits::colonnesMouvement(const Fiche& x, F&& f) const
{
    const QString iu = QStringLiteral("E") + x.numero;
    f(QStringLiteral("barcode"), x.code);
    f(QStringLiteral("date_operation"), _c.jour);
    f(QStringLiteral("destination"), _c.idSuc);
    f(QStringLiteral("etat"), QStringLiteral("no"));
    f(QStringLiteral("fournisseur"), QString());
    f(QStringLiteral("id_suc"), _c.idSuc);
    f(QStringLiteral("id_user"), _c.email);
    f(QStringLiteral("idm"), _c.idm);
    f(QStringLiteral("iu"), iu);
    f(QStringLiteral("num"), QStringLiteral("EL") + _c.email + QLatin1Char('_') + x.numero);
    f(QStringLiteral("numero_facture"), iu);
    f(QStringLiteral("operation"), QStringLiteral("Entree"));
    f(QStringLiteral("pa"), x.pa);
    f(QStringLiteral("produit"), x.nom);
    f(QStringLiteral("provenance"), QStringLiteral("stock"));
    f(QStringLiteral("pv"), x.pv);
    f(QStringLiteral("qte"), x.qte);
    f(QStringLiteral("qte_detail"), 0.0);
    f(QStringLiteral("qte_gros"), 0.0);
    f(QStringLiteral("qte_par_gros"), 0.0);
    f(QStringLiteral("status"), QStringLiteral("0"));
    f(QStringLiteral("type_entree"), QString());
    f(QStringLiteral("user"), _c.nom);
}

// Product spreadsheets: the column format, the title row, the template and the import into the
// current branch, written locally or sent to the server in online mode.
class ProduitsExcelService {
public:
    explicit ProduitsExcelService(DatabaseService& base) : _base(base) {}

    static const QStringList& cles();
    static constexpr int tailleLotLocal = 300;
    static constexpr int tailleTrancheEnLigne = 100;

    // A cell longer than this (a name, a code, a category...) is refused with its row's number:
    // no product needs it, and every further step would pay for its length on each row.
    static constexpr int longueurMaxCellule = 2000;
    // What the reader may build for a product sheet: only its ten columns are kept.
    static LimitesTableur limitesLecture();

    // Throws ErreurFormatTableur, naming the row, for a cell past longueurMaxCellule.
    static QList<LigneImport> parser(const SpreadsheetReader::Table& rows);
    // Reads and parses a product sheet in a worker thread. Throws ErreurFormatTableur (its
    // message is shown as is) or ErreurLectureTableur.
    static QCoro::Task<QList<LigneImport>> lireFichier(QString chemin);
    static bool _estEntete(const QStringList& row);
    static SpreadsheetReader::Table modeleRows();

    // Imports the rows; onProgress(rows done, total), called on the caller's thread. Local mode
    // prepares and writes them in a worker thread, on a connection of its own, in short batches
    // that let the other writers in: the interface stays free. Each batch asks the file whether a
    // row's name or barcode is already there when it writes the row, so a product another writer
    // added meanwhile counts as existing. A failure or a kill keeps the batches written before it,
    // and the same rows imported again complete the import without doubling a product or a
    // movement: a local failure reaches the caller as ImportInterrompu<ResultatImport>, which
    // holds what those batches wrote and the failure itself.
    QCoro::Task<ResultatImport> importer(QList<LigneImport> rows, std::function<void(int, int)> onProgress);

private:
    QCoro::Task<ResultatImport> importerEnLigne(QList<LigneImport> rows, QString idm, QString idSuc, QString devise,
                                                std::function<void(int, int)> onProgress, ResultatImport r);
    DatabaseService& _base;
};
}
