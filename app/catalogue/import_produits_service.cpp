#include "catalogue/import_produits_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include "services/travail_en_fond.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <charconv>
#include <sqlite3.h>
#include <cmath>
#include <new>
#include <qcoro/qcorofuture.h>

namespace zolt {

namespace {
QString importTexte(const QJsonValue& v)
{
    if (v.isDouble()) return QString::number(qint64(v.toDouble()));
    return v.toString();
}

int importEntier(const QJsonValue& v)
{
    bool ok = false;
    const int n = importTexte(v).trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString importTreizeChiffres(qint64 valeur)
{
    const QString t = QString::number(valeur);
    return t.size() < 13 ? t.rightJustified(13, QLatin1Char('0')) : t.right(13);
}

// Writes rows that carry the same keys, as the import's rules make them, with one statement: the
// columns the table has are found on the first row, and each further row only binds its values.
// A row whose keys differ sets the statement again. This is what Transaction::insert does with
// Conflit::Remplacer, without filtering and copying every row's map.
class ImportInsertion {
public:
    ImportInsertion(Transaction& t, QString table) : _t(t), _table(std::move(table)) {}

    qint64 inserer(const QVariantMap& valeurs)
    {
        if (_sql.isEmpty() || !memesCles(valeurs)) preparer(valeurs);
        QVariantList args;
        args.reserve(_nombreGardees);
        qsizetype i = 0;
        for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it, ++i)
            if (_gardees.at(i)) args.append(it.value());
        _t.db().execute(_sql, args);
        return _t.db().dernierId();
    }

private:
    bool memesCles(const QVariantMap& valeurs) const
    {
        if (valeurs.size() != _cles.size()) return false;
        qsizetype i = 0;
        for (auto it = valeurs.keyBegin(); it != valeurs.keyEnd(); ++it, ++i)
            if (*it != _cles.at(i)) return false;
        return true;
    }

    void preparer(const QVariantMap& valeurs)
    {
        const QVariantMap connues = DatabaseService::filtrerColonnes(_t.db(), _table, valeurs);
        _cles = valeurs.keys();
        _gardees.clear();
        QStringList colonnes, marques;
        for (const QString& cle : std::as_const(_cles)) {
            const bool gardee = connues.contains(cle);
            _gardees.append(gardee);
            if (!gardee) continue;
            colonnes.append(identifiant(cle));
            marques.append(QStringLiteral("?"));
        }
        _nombreGardees = colonnes.size();
        _sql = colonnes.isEmpty() ? QStringLiteral("INSERT OR REPLACE INTO ") + identifiant(_table) + QStringLiteral(" DEFAULT VALUES")
                                  : QStringLiteral("INSERT OR REPLACE INTO ") + identifiant(_table) + QStringLiteral(" (") +
                                        colonnes.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + marques.join(QLatin1Char(',')) +
                                        QLatin1Char(')');
    }

    Transaction& _t;
    QString _table;
    QString _sql;
    QStringList _cles;
    QList<bool> _gardees;
    qsizetype _nombreGardees = 0;
};
}

// ---- Rules

ReglesImportProduits::ReglesImportProduits(Contexte c, QSet<QString> nomsExistants, QSet<QString> barcodesUtilises,
                                           QHash<QString, QString> categories)
    : _c(std::move(c)), _noms(std::move(nomsExistants)), _barcodes(std::move(barcodesUtilises)), _categories(std::move(categories))
{
}

double ReglesImportProduits::nombre(const QString& cellule)
{
    // Plain decimals ("1500", "-2.5"), the bulk of a sheet, are read without the general parser;
    // both give the correctly rounded value.
    if (cellule.size() > 0 && cellule.size() < 40) {
        char tampon[40];
        qsizetype n = 0, chiffresAvant = 0, chiffresApres = 0;
        bool point = false, simple = true;
        for (qsizetype i = 0; i < cellule.size() && simple; ++i) {
            const char16_t u = cellule.at(i).unicode();
            if (u >= u'0' && u <= u'9') {
                ++(point ? chiffresApres : chiffresAvant);
            } else if ((u == u'.' || u == u',') && !point) {
                point = true;
            } else if (u == u'-' && i == 0) {
            } else {
                simple = false;
            }
            tampon[n++] = u == u',' ? '.' : char(u);
        }
        if (simple && chiffresAvant > 0 && (!point || chiffresApres > 0)) {
            double v = 0;
            const auto [fin, erreur] = std::from_chars(tampon, tampon + n, v);
            if (erreur == std::errc() && fin == tampon + n) return std::isfinite(v) ? v : 0.0;
        }
    }
    QString t;
    t.reserve(cellule.size());
    for (QChar ch : cellule) {
        if (ch.isSpace()) continue;
        t += ch == QLatin1Char(',') ? QLatin1Char('.') : ch;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int ReglesImportProduits::seuil(const QString& cellule)
{
    // Digits only, after an optional sign (what ^[+-]?[0-9]+$ accepts), tested without a
    // pattern: it runs on every row of a sheet.
    // pattern: it runs on every row of a sheet. Like the pattern's $, one final line feed is let
    // through.
    const qsizetype fin = cellule.endsWith(QLatin1Char('\n')) ? cellule.size() - 1 : cellule.size();
    const qsizetype debut = fin > 0 && (cellule.at(0) == QLatin1Char('+') || cellule.at(0) == QLatin1Char('-')) ? 1 : 0;
    if (debut >= fin) return 0;
    for (qsizetype i = debut; i < fin; ++i)
        if (cellule.at(i).unicode() < u'0' || cellule.at(i).unicode() > u'9') return 0;
    bool ok = false;
    const int v = cellule.toInt(&ok);
    return ok ? v : 0;
}

QString ReglesImportProduits::dateExpiration(const QString& cellule)
{
    static const QRegularExpression serie(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    static const QRegularExpression jourMoisAn(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})$"));
    const QString t = cellule.trimmed();
    if (t.isEmpty()) return t;
    if (serie.match(t).hasMatch()) {
        // Day serials of the 1900 system, which counts a 29 February 1900 that never was.
        const qint64 jours = qint64(t.toDouble());
        if (jours >= 1 && jours <= 2958465 && jours != 60) {
            const QDate origine = jours < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
            return origine.addDays(jours).toString(QStringLiteral("yyyy-MM-dd"));
        }
        return t;
    }
    if (const auto m = jourMoisAn.match(t); m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (d.isValid()) return d.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return t;
}

QString ReglesImportProduits::barcode(const QString& saisi, int index)
{
    QString code = saisi.trimmed();
    if (code.isEmpty() || _barcodes.contains(code)) {
        code = importTreizeChiffres(_c.debutUs + index);
        for (int j = 1; _barcodes.contains(code) && j <= 1000; ++j) code = importTreizeChiffres(j * 7919LL + _c.debutUs + index);
    }
    _barcodes.insert(code);
    return code;
}

QString ReglesImportProduits::categorie(const QString& nom, const CreerCategorie& creer)
{
    const QString cle = nom.trimmed().toLower();
    if (cle.isEmpty()) return {};
    const auto it = _categories.constFind(cle);
    if (it == _categories.constEnd()) {
        const QString id = creer(nom.trimmed());
        _categories.insert(cle, id.isEmpty() ? QStringLiteral("0") : id);
        return _categories.value(cle);
    }
    return it->isEmpty() ? QStringLiteral("0") : *it;
}

std::optional<ReglesImportProduits::Ecriture> ReglesImportProduits::preparer(const LigneImport& ligne, int index, const CreerCategorie& creer)
{
    const QString nom = ligne.value(QStringLiteral("produit")).trimmed();
    const QString cle = cleNom(nom);
    if (nom.isEmpty() || _noms.contains(cle)) return std::nullopt;
    _noms.insert(cle);

    const double pv = nombre(ligne.value(QStringLiteral("pv")));
    double pa = nombre(ligne.value(QStringLiteral("pa")));
    if (pa <= 0) pa = pv;
    const double qte = nombre(ligne.value(QStringLiteral("qte")));
    const QString nature = ligne.value(QStringLiteral("nature")).trimmed();
    const QString code = barcode(ligne.value(QStringLiteral("barcode")), index);
    const QString idCategorie = categorie(ligne.value(QStringLiteral("categorie")), creer);
    const QString numero = QString::number(_c.debutUs + index);

    // Keys are appended in their sorted order, so each insertion lands at the end of the map
    // without searching it.
    Ecriture e;
    QVariantMap& p = e.produit;
    p.insert(p.cend(), QStringLiteral("barcode"), code);
    p.insert(p.cend(), QStringLiteral("dateexp"), dateExpiration(ligne.value(QStringLiteral("dateexp"))));
    p.insert(p.cend(), QStringLiteral("devise"), ligne.value(QStringLiteral("devise")).trimmed());
    p.insert(p.cend(), QStringLiteral("emplacement"), QString());
    p.insert(p.cend(), QStringLiteral("etat"), QStringLiteral("no"));
    p.insert(p.cend(), QStringLiteral("fournisseur"), QString());
    p.insert(p.cend(), QStringLiteral("id_categorie"), idCategorie);
    p.insert(p.cend(), QStringLiteral("id_suc"), _c.idSuc);
    p.insert(p.cend(), QStringLiteral("idm"), _c.idm);
    p.insert(p.cend(), QStringLiteral("iu"), newIu(_c.idUser));
    p.insert(p.cend(), QStringLiteral("nature"), nature);
    p.insert(p.cend(), QStringLiteral("pa"), pa);
    p.insert(p.cend(), QStringLiteral("point"), 0.0);
    p.insert(p.cend(), QStringLiteral("prix_gros"), 0.0);
    p.insert(p.cend(), QStringLiteral("produit"), nom);
    p.insert(p.cend(), QStringLiteral("pv"), pv);
    p.insert(p.cend(), QStringLiteral("qte"), qte);
    p.insert(p.cend(), QStringLiteral("qte_par_gros"), 0.0);
    p.insert(p.cend(), QStringLiteral("remise"), 0.0);
    p.insert(p.cend(), QStringLiteral("status"), QStringLiteral("0"));
    p.insert(p.cend(), QStringLiteral("stoc_risque"), seuil(ligne.value(QStringLiteral("stoc_risque"))));
    p.insert(p.cend(), QStringLiteral("tot_pa"), pa * qte);
    p.insert(p.cend(), QStringLiteral("tot_pv"), pv * qte);
    p.insert(p.cend(), QStringLiteral("tva"), 0.0);
    p.insert(p.cend(), QStringLiteral("unite_base"), QString());
    p.insert(p.cend(), QStringLiteral("unite_gros"), QString());

    if (qte > 0 && nature.toLower() != QLatin1String("service")) {
        QVariantMap m;
        const QString iu = QStringLiteral("E") + numero;
        m.insert(m.cend(), QStringLiteral("barcode"), code);
        m.insert(m.cend(), QStringLiteral("date_operation"), _c.jour);
        m.insert(m.cend(), QStringLiteral("destination"), _c.idSuc);
        m.insert(m.cend(), QStringLiteral("etat"), QStringLiteral("no"));
        m.insert(m.cend(), QStringLiteral("fournisseur"), QString());
        m.insert(m.cend(), QStringLiteral("id_suc"), _c.idSuc);
        m.insert(m.cend(), QStringLiteral("id_user"), _c.email);
        m.insert(m.cend(), QStringLiteral("idm"), _c.idm);
        m.insert(m.cend(), QStringLiteral("iu"), iu);
        m.insert(m.cend(), QStringLiteral("num"), QStringLiteral("EL") + _c.email + QLatin1Char('_') + numero);
        m.insert(m.cend(), QStringLiteral("numero_facture"), iu);
        m.insert(m.cend(), QStringLiteral("operation"), QStringLiteral("Entree"));
        m.insert(m.cend(), QStringLiteral("pa"), pa);
        m.insert(m.cend(), QStringLiteral("produit"), nom);
        m.insert(m.cend(), QStringLiteral("provenance"), QStringLiteral("stock"));
        m.insert(m.cend(), QStringLiteral("pv"), pv);
        m.insert(m.cend(), QStringLiteral("qte"), qte);
        m.insert(m.cend(), QStringLiteral("qte_detail"), 0.0);
        m.insert(m.cend(), QStringLiteral("qte_gros"), 0.0);
        m.insert(m.cend(), QStringLiteral("qte_par_gros"), 0.0);
        m.insert(m.cend(), QStringLiteral("status"), QStringLiteral("0"));
        m.insert(m.cend(), QStringLiteral("type_entree"), QString());
        m.insert(m.cend(), QStringLiteral("user"), _c.nom);
        e.mouvement = std::move(m);
    }
    return e;
}

// ---- Format

const QStringList& ProduitsExcelService::cles()
{
    static const QStringList c = {QStringLiteral("produit"),     QStringLiteral("pa"),      QStringLiteral("pv"),
                                  QStringLiteral("qte"),         QStringLiteral("categorie"), QStringLiteral("stoc_risque"),
                                  QStringLiteral("dateexp"),     QStringLiteral("nature"),  QStringLiteral("barcode"),
                                  QStringLiteral("devise")};
    return c;
}

bool ProduitsExcelService::_estEntete(const QStringList& row)
{
    // Each of the first four cells is tested against its own column only, so a first product
    // named "Produit de papeterie" is not taken for a title.
    auto cellule = [&row](int i) { return i < row.size() ? row.at(i).trimmed().toLower() : QString(); };
    const QString produit = cellule(0), achat = cellule(1), vente = cellule(2), qte = cellule(3);
    int titres = 0;
    if (produit == QLatin1String("produit") || produit == QLatin1String("produits") || produit == QLatin1String("produit(s)")) ++titres;
    if (achat.contains(QLatin1String("achat")) || achat == QLatin1String("pa")) ++titres;
    if (vente.contains(QLatin1String("vente")) || vente == QLatin1String("pv")) ++titres;
    if (qte.startsWith(QLatin1String("qt")) || qte.startsWith(QLatin1String("quantit"))) ++titres;
    return titres >= 2;
}

LimitesTableur ProduitsExcelService::limitesLecture()
{
    LimitesTableur l;
    l.colonnes = int(cles().size());
    return l;
}

QList<LigneImport> ProduitsExcelService::parser(const SpreadsheetReader::Table& rows)
{
    QList<LigneImport> r;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList& row = rows.at(i);
        if (i == 0 && _estEntete(row)) continue;
        if (row.isEmpty() || row.at(0).trimmed().isEmpty()) continue;   // covers an all-blank row too
        for (int k = 0; k < std::min<int>(int(row.size()), int(cles().size())); ++k) {
            if (row.at(k).size() <= longueurMaxCellule) continue;
            throw ErreurFormatTableur(QStringLiteral("Ligne %1 : la colonne « %2 » dépasse %3 caractères. Raccourcissez-la puis choisissez le fichier à nouveau.")
                                          .arg(i + 1)
                                          .arg(modeleRows().first().at(k))
                                          .arg(QLocale(QLocale::French).toString(longueurMaxCellule)));
        }
        LigneImport l;
        for (int k = 0; k < cles().size(); ++k) l.insert(cles().at(k), k < row.size() ? row.at(k).trimmed() : QString());
        if (l.value(QStringLiteral("nature")).isEmpty()) l.insert(QStringLiteral("nature"), QStringLiteral("Produit"));
        r << l;
    }
    return r;
}

namespace {
struct ImportLecture {
    QList<LigneImport> lignes;
    QString erreur;
    bool format = false;
};
}

QCoro::Task<QList<LigneImport>> ProduitsExcelService::lireFichier(QString chemin)
{
    auto lecture = SpreadsheetReader::readRows(chemin, limitesLecture());
    SpreadsheetReader::Table table = co_await lecture;
    // A sheet of hundreds of thousands of rows takes seconds to turn into rows: a worker does it,
    // and frees the sheet's cells there once they are parsed. The rows cross back by a move.
    auto analyse = calculerEnFond([table = std::move(table)]() mutable {
        ImportLecture r;
        try {
            r.lignes = parser(table);
        } catch (const ErreurFormatTableur& e) {
            r.erreur = QString::fromUtf8(e.what());
            r.format = true;
        } catch (const std::bad_alloc&) {
            r.lignes.clear();
            r.erreur = SpreadsheetReader::messageMemoire;
            r.format = true;
        }
        table = {};
        return r;
    });
    ImportLecture l = co_await analyse;
    if (l.format) throw ErreurFormatTableur(l.erreur);
    co_return std::move(l.lignes);
}

SpreadsheetReader::Table ProduitsExcelService::modeleRows()
{
    SpreadsheetReader::Table t;
    t << QStringList{QStringLiteral("Produit"), QStringLiteral("Prix d'Achat"), QStringLiteral("Prix de Vente"), QStringLiteral("Qté"),
                     QStringLiteral("Catégorie"), QStringLiteral("Stock minimum"), QStringLiteral("Date expiration"),
                     QStringLiteral("Nature"), QStringLiteral("Code barre"), QStringLiteral("Devise")};
    struct Exemple { const char* nom; int pa; int pv; int qte; const char* categorie; int seuil; const char* date; };
    static const Exemple biens[] = {
        {"Savon de toilette", 800, 1000, 120, "Hygiène", 20, "2027-06-30"},
        {"Dentifrice 75 ml", 2500, 3000, 60, "Hygiène", 10, "2027-03-31"},
        {"Papier hygiénique", 1200, 1500, 80, "Hygiène", 15, ""},
        {"Riz 5 kg", 14000, 16500, 40, "Alimentation", 5, "2027-01-31"},
        {"Sucre 1 kg", 2800, 3200, 50, "Alimentation", 10, "2027-09-30"},
        {"Huile végétale 1 L", 5200, 6000, 36, "Alimentation", 6, "2026-12-31"},
        {"Farine de maïs 2 kg", 4000, 4800, 45, "Alimentation", 8, "2026-11-30"},
        {"Sel iodé 500 g", 600, 800, 100, "Alimentation", 20, ""},
        {"Eau minérale 1,5 L", 900, 1200, 144, "Boissons", 24, "2027-05-31"},
        {"Jus d'orange 1 L", 3000, 3600, 48, "Boissons", 12, "2026-10-31"},
        {"Soda 33 cl", 700, 1000, 96, "Boissons", 24, "2026-12-31"},
        {"Lait en poudre 400 g", 9000, 10500, 30, "Alimentation", 5, "2027-02-28"},
        {"Cahier 96 pages", 700, 1000, 200, "Fournitures", 30, ""},
        {"Stylo bleu", 250, 500, 300, "Fournitures", 50, ""},
        {"Crayon noir", 150, 300, 250, "Fournitures", 40, ""},
        {"Piles AA (paire)", 1500, 2000, 60, "Divers", 10, "2028-12-31"},
        {"Bougie", 300, 500, 150, "Divers", 25, ""},
        {"Allumettes", 100, 200, 400, "Divers", 50, ""},
    };
    int numero = 1;
    for (const Exemple& b : biens) {
        t << QStringList{QString::fromUtf8(b.nom), QString::number(b.pa), QString::number(b.pv), QString::number(b.qte),
                         QString::fromUtf8(b.categorie), QString::number(b.seuil), QString::fromUtf8(b.date), QStringLiteral("Produit"),
                         QStringLiteral("6000000000") + QStringLiteral("%1").arg(numero++, 2, 10, QLatin1Char('0')), QStringLiteral("FC")};
    }
    t << QStringList{QStringLiteral("Coupe de cheveux"), QStringLiteral("0"), QStringLiteral("5000"), QStringLiteral("0"),
                     QStringLiteral("Services"), QStringLiteral("0"), QString(), QStringLiteral("Service"), QString(), QStringLiteral("FC")};
    t << QStringList{QStringLiteral("Livraison à domicile"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("0"),
                     QStringLiteral("Services"), QStringLiteral("0"), QString(), QStringLiteral("Service"), QString(), QStringLiteral("USD")};
    t << QStringList{QStringLiteral("Sac de ciment 50 kg"), QStringLiteral("9"), QStringLiteral("11"), QStringLiteral("25"),
                     QStringLiteral("Matériaux"), QStringLiteral("5"), QString(), QStringLiteral("Produit"), QStringLiteral("600000000021"),
                     QStringLiteral("USD")};
    return t;
}

// ---- Import

namespace {
// Gives the rows without a currency the default one; answers how many there were.
int appliquerDevise(QList<LigneImport>& rows, const QString& devise)
{
    int sans = 0;
    for (LigneImport& l : rows) {
        if (!l.value(QStringLiteral("devise")).trimmed().isEmpty()) continue;
        l.insert(QStringLiteral("devise"), devise);
        ++sans;
    }
    return sans;
}

struct ImportLocal {
    ResultatImport resultat;
    bool categorieCreee = false;
    QString erreur;
};

// The local import, run in a worker on a connection of its own: the rows without a currency
// given the default one, the existing names, barcodes and categories read once, then every row
// prepared and written in one transaction that holds the database's write lock until it commits
// or rolls back. The rows are freed here too: nothing of their size is left to the interface.
ImportLocal importerLocalement(QString chemin, ReglesImportProduits::Contexte c, QList<LigneImport> rows, QString devise,
                               std::function<void(int, int)> rapporter)
{
    ImportLocal issue;
    ResultatImport r;
    try {
        r.sansDevise = appliquerDevise(rows, devise);
        SqliteDb db;
        db.ouvrir(chemin);
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL"));
        // Names, barcodes and categories are read once; a failed read leaves what was read before.
        QHash<QString, QString> categories;
        QSet<QString> noms;
        QSet<QString> barcodes;
        try {
            for (const auto& l : db.query(QStringLiteral("SELECT categorie, id_enligne FROM categories WHERE idm=?"), {c.idm})) {
                const QString nom = l.value(QStringLiteral("categorie")).toString().trimmed().toLower();
                if (nom.isEmpty()) continue;
                const QVariant id = l.value(QStringLiteral("id_enligne"));
                categories.insert(nom, id.isNull() ? QStringLiteral("0") : id.toString());
            }
            // Every product of the merchant, read column by column: a map per row cost more than
            // the rest of the reading for a catalogue of tens of thousands.
            auto texte = [](sqlite3_stmt* st, int colonne) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, colonne));
                return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, colonne)) : QString();
            };
            db.parcourir(QStringLiteral("SELECT CAST(produit AS TEXT), CAST(barcode AS TEXT), CAST(id_suc AS TEXT) = ? AND CAST(status AS TEXT) = '0' "
                                        "FROM produits WHERE idm = ?"),
                         {c.idSuc, c.idm}, [&](sqlite3_stmt* st) {
                             if (sqlite3_column_int(st, 2) == 1) noms.insert(ReglesImportProduits::cleNom(texte(st, 0)));
                             QString code = texte(st, 1);
                             if (!code.isEmpty()) barcodes.insert(std::move(code));
                         });
        } catch (const std::exception& e) {
            journal(QStringLiteral("⚠️ [Import produits] lecture de l'existant : ") + QString::fromUtf8(e.what()));
        }
        ReglesImportProduits regles(c, noms, barcodes, categories);

        const int total = int(rows.size());
        // One transaction: a failure anywhere leaves the tables as they were. Each slice of rows is
        // a savepoint followed by a progress report.
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            Transaction t(db);
            const ReglesImportProduits::CreerCategorie creer = [&](const QString& nom) {
                QVariantMap cat;
                cat.insert(QStringLiteral("categorie"), nom);
                cat.insert(QStringLiteral("idm"), c.idm);
                cat.insert(QStringLiteral("status"), QStringLiteral("0"));
                cat.insert(QStringLiteral("etat"), QStringLiteral("no"));
                cat.insert(QStringLiteral("id_enligne"), 0);
                t.insert(QStringLiteral("categories"), cat, Conflit::Remplacer);
                issue.categorieCreee = true;
                return QStringLiteral("0");
            };
            ImportInsertion produits(t, QStringLiteral("produits")), mouvements(t, QStringLiteral("entre_sorties"));
            for (int debut = 0; debut < total; debut += ProduitsExcelService::tailleLotLocal) {
                const int fin = std::min(total, debut + ProduitsExcelService::tailleLotLocal);
                db.pointDeSauvegarde(QStringLiteral("import_produits"), [&] {
                    for (int i = debut; i < fin; ++i) {
                        auto e = regles.preparer(rows.at(i), i, creer);
                        if (!e) {
                            ++r.ignored;
                            continue;
                        }
                        const qint64 id = produits.inserer(e->produit);
                        if (e->mouvement) {
                            e->mouvement->insert(QStringLiteral("id_produit"), id);
                            mouvements.inserer(*e->mouvement);
                        }
                        ++r.imported;
                    }
                });
                rapporter(fin, total);
            }
            db.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            try {
                db.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
        issue.resultat = r;
    } catch (const std::bad_alloc&) {
        issue = ImportLocal{};
        issue.erreur = SpreadsheetReader::messageMemoire;
    } catch (const std::exception& e) {
        issue.erreur = QString::fromUtf8(e.what());
    }
    return issue;
}
}

QCoro::Task<ResultatImport> ProduitsExcelService::importer(QList<LigneImport> rows, std::function<void(int, int)> onProgress)
{
    auto& p = PreferencesService::instance().init();
    ReglesImportProduits::Contexte c;
    c.idm = p.texte(QStringLiteral("idm"));
    c.idSuc = p.texte(QStringLiteral("idsuc"));
    c.nom = p.texte(QStringLiteral("nom"));
    c.email = p.texte(QStringLiteral("email"));
    c.idUser = p.texte(QStringLiteral("id"));
    const QString devise = p.texte(QStringLiteral("devise"), QStringLiteral("FC"));
    const bool enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");

    ResultatImport r;
    if (enLigne) {
        auto envoi = importerEnLigne(std::move(rows), c.idm, c.idSuc, devise, std::move(onProgress), r);
        const ResultatImport enLigneFait = co_await envoi;
        co_return enLigneFait;
    }

    co_await _base.database();
    const QDateTime maintenant = Horloge::maintenant();
    c.debutUs = maintenant.toMSecsSinceEpoch() * 1000;
    c.jour = maintenant.date().toString(QStringLiteral("yyyy-MM-dd"));
    // Progress crosses to this thread as queued calls, all delivered before the worker's end
    // resumes this coroutine.
    auto relais = std::make_shared<QObject>();
    const QPointer<QObject> cible = relais.get();
    auto rapporter = [cible, onProgress](int fait, int total) {
        if (onProgress)
            QMetaObject::invokeMethod(cible, [onProgress, fait, total] { onProgress(fait, total); }, Qt::QueuedConnection);
    };
    const QString chemin = _base.db().chemin();
    QFuture<ImportLocal> travail = QtConcurrent::run(importerLocalement, chemin, c, std::move(rows), devise, rapporter);
    const ImportLocal issue = co_await travail;
    if (!issue.erreur.isEmpty()) throw std::runtime_error(issue.erreur.toStdString());
    r = issue.resultat;
    if (r.imported > 0) {
        auto& sync = AutoSyncService::instance();
        sync.notifyWrite(QStringLiteral("produits"));
        sync.notifyWrite(QStringLiteral("entre_sorties"));
        if (issue.categorieCreee) sync.notifyWrite(QStringLiteral("categories"));
    }
    co_return r;
}

QCoro::Task<ResultatImport> ProduitsExcelService::importerEnLigne(QList<LigneImport> rows, QString idm, QString idSuc, QString devise,
                                                                  std::function<void(int, int)> onProgress, ResultatImport r)
{
    r.online = true;
    const int total = int(rows.size());
    for (int debut = 0; debut < total; debut += tailleTrancheEnLigne) {
        const int fin = std::min(total, debut + tailleTrancheEnLigne);
        QJsonArray tranche;
        for (int i = debut; i < fin; ++i) {
            // The default currency is given slice by slice: no step here walks every row at once.
            QJsonObject o;
            const LigneImport& l = rows.at(i);
            for (auto it = l.constBegin(); it != l.constEnd(); ++it) o.insert(it.key(), it.value());
            if (l.value(QStringLiteral("devise")).trimmed().isEmpty()) {
                o.insert(QStringLiteral("devise"), devise);
                ++r.sansDevise;
            }
            tranche.append(o);
        }
        // Sent once: a slice the server may have stored must not be stored twice.
        const ChampsFormulaire champs =
            champsDe("idm", idm, "id_suc", idSuc, "devise", devise, "data", QString::fromUtf8(QJsonDocument(tranche).toJson(QJsonDocument::Compact)));
        auto envoi = ApiHttp::postUnique(QStringLiteral("/zolt/mob/api_import_produits.php"), champs, std::chrono::seconds(60));
        const ReponseApi rep = co_await envoi;
        if (rep.succes()) {
            r.imported += importEntier(rep.json.value(QStringLiteral("imported")));
            r.ignored += importEntier(rep.json.value(QStringLiteral("ignored")));
        } else {
            r.nonEnvoyees += fin - debut;
            r.erreur = !rep.erreur.isEmpty()   ? rep.erreur
                       : !rep.message().isEmpty() ? rep.message()
                                                  : QStringLiteral("réponse inattendue du serveur");
            journal(QStringLiteral("⚠️ [Import produits] tranche %1-%2 non importée : %3").arg(debut + 1).arg(fin).arg(r.erreur));
        }
        if (onProgress) onProgress(fin, total);
    }
    libererEnFond(std::move(rows));
    co_return r;
}
}
