#include "catalogue/import_produits_service.h"
#include "services/stock_service.h"
#include "ecran_import/recherche_import.h"
#include "ecran_import/import_interrompu.h"
#include "services/import_tableur.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "produits/reference_categorie.h"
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
#include <QStringEncoder>
#include <QtConcurrent/QtConcurrentRun>
#include <charconv>
#include <sqlite3.h>
#include <cmath>
#include <atomic>
#include <exception>
#include <limits>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>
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

// Writes the rows of one table whose columns the import's rules list in a fixed order, with one
// statement prepared for the whole import and the values bound straight from the rules' fields:
// no map nor list of variants per row. The columns the table lacks are left out, as
// Transaction::insert leaves them, and the statement is what it writes with Conflit::Remplacer.
class ImportColonnesFixes {
public:
    ImportColonnesFixes(SqliteDb& db, QString table) : _db(db), _table(std::move(table)) {}
    ~ImportColonnesFixes()
    {
        if (_st) sqlite3_finalize(_st);
    }
    ImportColonnesFixes(const ImportColonnesFixes&) = delete;
    ImportColonnesFixes& operator=(const ImportColonnesFixes&) = delete;

    // `colonnes(f)` hands every column to f(name, value); `nomDernier`, when given, names one more
    // column, bound to `dernier`. Answers the new row's id.
    template <class Colonnes> qint64 inserer(const Colonnes& colonnes, const QString& nomDernier = {}, qint64 dernier = 0)
    {
        if (!_st) preparer(colonnes, nomDernier);
        int position = 0, indice = 0;
        int rc = SQLITE_OK;
        colonnes([&](const QString&, const auto& valeur) {
            if (!_gardees[size_t(indice++)]) return;
            ++position;
            using T = std::decay_t<decltype(valeur)>;
            if constexpr (std::is_same_v<T, QString>) {
                // Encoded into the column's own buffer, which keeps its room from row to row.
                std::vector<char>& t = _textes[size_t(position - 1)];
                const size_t place = size_t(valeur.size()) * 3 + 1;
                if (t.size() < place) t.resize(place);
                const char* fin = _encodeur.appendToBuffer(t.data(), valeur);
                if (_encodeur.hasError()) {
                    // A lone surrogate: spelt as the general binding spells it.
                    _encodeur.resetState();
                    const QByteArray u = valeur.toUtf8();
                    t.assign(u.begin(), u.end());
                    t.push_back('\0');
                    fin = t.data() + u.size();
                }
                if (rc == SQLITE_OK)
                    rc = sqlite3_bind_text64(_st, position, t.data(), sqlite3_uint64(fin - t.data()), SQLITE_STATIC, SQLITE_UTF8);
            } else if constexpr (std::is_same_v<T, double>) {
                if (rc == SQLITE_OK) rc = sqlite3_bind_double(_st, position, valeur);
            } else {
                if (rc == SQLITE_OK) rc = sqlite3_bind_int64(_st, position, qint64(valeur));
            }
        });
        if (_dernierGarde && rc == SQLITE_OK) rc = sqlite3_bind_int64(_st, ++position, dernier);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(_st);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_reset(_st);
        if (rc != SQLITE_OK) throw SqliteErreur(rc, QString::fromUtf8(sqlite3_errmsg(_db.handle())) + QStringLiteral(" — ") + _sql.left(200));
        return _db.dernierId();
    }

private:
    template <class Colonnes> void preparer(const Colonnes& colonnes, const QString& nomDernier)
    {
        QStringList noms;
        colonnes([&noms](const QString& nom, const auto&) { noms.append(nom); });
        QVariantMap toutes;
        for (const QString& nom : std::as_const(noms)) toutes.insert(nom, QVariant());
        if (!nomDernier.isEmpty()) toutes.insert(nomDernier, QVariant());
        const QVariantMap connues = DatabaseService::filtrerColonnes(_db, _table, toutes);
        QStringList gardees, marques;
        for (const QString& nom : std::as_const(noms)) {
            _gardees.push_back(connues.contains(nom));
            if (!_gardees.back()) continue;
            gardees.append(identifiant(nom));
            marques.append(QStringLiteral("?"));
        }
        _dernierGarde = !nomDernier.isEmpty() && connues.contains(nomDernier);
        if (_dernierGarde) {
            gardees.append(identifiant(nomDernier));
            marques.append(QStringLiteral("?"));
        }
        _textes.resize(size_t(gardees.size()));
        _sql = gardees.isEmpty() ? QStringLiteral("INSERT OR REPLACE INTO ") + identifiant(_table) + QStringLiteral(" DEFAULT VALUES")
                                 : QStringLiteral("INSERT OR REPLACE INTO ") + identifiant(_table) + QStringLiteral(" (") +
                                       gardees.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + marques.join(QLatin1Char(',')) +
                                       QLatin1Char(')');
        const QByteArray sql = _sql.toUtf8();
        const int rc = sqlite3_prepare_v3(_db.handle(), sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &_st, nullptr);
        if (rc != SQLITE_OK) {
            _st = nullptr;
            throw SqliteErreur(rc, QString::fromUtf8(sqlite3_errmsg(_db.handle())) + QStringLiteral(" — ") + _sql.left(200));
        }
    }

    SqliteDb& _db;
    QString _table;
    QString _sql;
    sqlite3_stmt* _st = nullptr;
    std::vector<bool> _gardees;
    bool _dernierGarde = false;
    std::vector<std::vector<char>> _textes;   // the UTF-8 the statement points to until its next row
    QStringEncoder _encodeur{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

// What nothing in the branch decides of a row (its figures, dates, currency and keys) is worked
// out on a thread of its own, a bounded distance ahead of the writer: it costs about a third of
// what the writes cost and needs nothing the writes change. What a row is made of waits in a ring
// of slots until the writer takes it, so that a sheet of 500,000 rows holds only a few thousand
// of them at a time. Whether its name is known, its barcode and its category are the writer's to
// decide, in the batch that writes the row.
class ImportDecisions {
public:
    struct Decision {
        std::optional<ReglesImportProduits::Fiche> fiche;   // nothing for a row without a name
        bool sansDevise = false;                             // its currency cell was blank
    };

    ImportDecisions(const ReglesImportProduits& regles, const QList<LigneImport>& rows) : _rows(rows), _anneau(size_t(taille))
    {
        _fil = std::thread([this, &regles] { decider(regles); });
    }
    ~ImportDecisions()
    {
        _arret.store(true);
        _pris.store(std::numeric_limits<int>::max(), std::memory_order_release);
        _pris.notify_all();
        _fil.join();
    }
    ImportDecisions(const ImportDecisions&) = delete;
    ImportDecisions& operator=(const ImportDecisions&) = delete;

    // The decision of row i, the rows taken in their order; throws what the rules threw. It stays
    // the writer's until rendre(i), after which the rules' thread reuses (and frees) its slot.
    Decision& prendre(int i)
    {
        int n = _prets.load(std::memory_order_acquire);
        while (n <= i) {
            _prets.wait(n, std::memory_order_acquire);
            n = _prets.load(std::memory_order_acquire);
        }
        if (n == fini && _echec) std::rethrow_exception(_echec);
        return _anneau[size_t(i % taille)];
    }
    void rendre(int i)
    {
        _pris.store(i + 1, std::memory_order_release);
        if (i % reveil == reveil - 1) _pris.notify_one();
    }

private:
    static constexpr int taille = 4096;
    static constexpr int reveil = 256;   // rows between two wake-ups of a waiting side
    static constexpr int fini = std::numeric_limits<int>::max();

    void decider(const ReglesImportProduits& regles)
    {
        try {
            for (int i = 0; i < int(_rows.size()); ++i) {
                // The slot is free once the writer took the row that used it before.
                int pris = _pris.load(std::memory_order_acquire);
                while (i - pris >= taille) {
                    _pris.wait(pris, std::memory_order_acquire);
                    pris = _pris.load(std::memory_order_acquire);
                }
                if (_arret.load()) break;
                Decision& d = _anneau[size_t(i % taille)];
                const LigneImport& ligne = _rows.at(i);
                d.fiche = regles.esquisser(ligne, i);
                d.sansDevise = ligne.value(QStringLiteral("devise")).trimmed().isEmpty();
                _prets.store(i + 1, std::memory_order_release);
                if (i % reveil == reveil - 1) _prets.notify_one();
            }
        } catch (...) {
            _echec = std::current_exception();
        }
        _prets.store(fini, std::memory_order_release);
        _prets.notify_one();
    }

    const QList<LigneImport>& _rows;
    std::vector<Decision> _anneau;
    std::atomic<int> _prets{0};   // rows decided
    std::atomic<int> _pris{0};    // rows the writer took
    std::atomic<bool> _arret{false};
    std::exception_ptr _echec;    // set before _prets reads `fini`
    std::thread _fil;
};

// What the file holds when a row is written, asked in the batch that writes it: another writer
// (a journal received, a copy from another branch) may have added products between two batches,
// and a product of the import itself, written earlier in the same file, is found the same way.
class ExistantsProduits {
public:
    ExistantsProduits(SqliteDb& db, const QString& idm, const QString& idSuc)
        : _idm(idm.toUtf8()), _idSuc(idSuc.toUtf8()),
          // SQLite's UPPER folds ASCII letters only: the index holds names with their other
          // letters as written, and each form they may take is looked up (formesCasse).
          _nom(db, "SELECT produit FROM produits WHERE idm = ?1 AND id_suc = ?2 AND UPPER(produit) = ?3 AND CAST(status AS TEXT) = '0'"),
          // Any branch, any state: through the index that leads with the barcode (those that
          // lead with the merchant would walk every product of the merchant).
          _code(db, "SELECT 1 FROM produits WHERE barcode = ?1 AND +idm = ?2 LIMIT 1"),
          _present(db, "SELECT 1 FROM produits WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3 AND iu = ?4 LIMIT 1"),
          _journal(db, "SELECT 1 WHERE EXISTS (SELECT 1 FROM entre_sorties WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3) "
                       "OR EXISTS (SELECT 1 FROM ventes WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3)")
    {
        _nom.lier(1, _idm).lier(2, _idSuc);
        _code.lier(2, _idm);
        _present.lier(1, _idm).lier(2, _idSuc);
        _journal.lier(1, _idm).lier(2, _idSuc);
    }

    // A live product of the branch bears this name (`cle` its full upper-case form).
    bool nom(const QString& nom, const QString& cle)
    {
        bool ascii = true;
        for (const QChar c : nom) ascii = ascii && c.unicode() < 0x80;
        if (ascii) return nomSous(cle, cle);
        QStringList sondes{cle};
        for (const QString& f : formesCasse(nom)) {
            const QString s = majusculesAscii(f);
            if (!sondes.contains(s)) sondes.append(s);
        }
        for (const QString& s : std::as_const(sondes))
            if (nomSous(s, cle)) return true;
        return false;
    }
    // A product of the merchant bears this barcode.
    bool code(const QString& code) { return _code.lier(1, code).trouver(); }
    // The product written with this barcode and key is in the file.
    bool present(const QString& code, const QString& iu) { return _present.lier(3, code).lier(4, iu).trouver(); }
    // The branch's journal already holds movements or sale lines of this barcode (received
    // before its product).
    bool journal(const QString& code) { return _journal.lier(3, code).trouver(); }

private:
    // The live products of the branch whose name reads `sonde` through UPPER: one of them bears
    // this name when its full upper-case form is the row's.
    bool nomSous(const QString& sonde, const QString& cle)
    {
        return _nom.lier(3, sonde).trouver([&cle](sqlite3_stmt* st) { return ReglesImportProduits::cleNom(RechercheImport::texte(st, 0)) == cle; });
    }

    QByteArray _idm, _idSuc;
    RechercheImport _nom, _code, _present, _journal;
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

QString ReglesImportProduits::barcode(const QString& saisi, int index, const std::function<bool(const QString&)>& utilise) const
{
    QString code = saisi.trimmed();
    if (code.isEmpty() || utilise(code)) {
        code = importTreizeChiffres(_c.debutUs + index);
        for (int j = 1; utilise(code) && j <= 1000; ++j) code = importTreizeChiffres(j * 7919LL + _c.debutUs + index);
    }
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

std::optional<ReglesImportProduits::Fiche> ReglesImportProduits::esquisser(const LigneImport& ligne, int index) const
{
    Fiche x;
    x.nom = ligne.value(QStringLiteral("produit")).trimmed();
    if (x.nom.isEmpty()) return std::nullopt;
    x.cle = cleNom(x.nom);
    x.pv = nombre(ligne.value(QStringLiteral("pv")));
    x.pa = nombre(ligne.value(QStringLiteral("pa")));
    if (x.pa <= 0) x.pa = x.pv;
    x.qte = nombre(ligne.value(QStringLiteral("qte")));
    x.nature = ligne.value(QStringLiteral("nature")).trimmed();
    x.code = ligne.value(QStringLiteral("barcode")).trimmed();
    x.categorie = ligne.value(QStringLiteral("categorie"));
    x.numero = QString::number(_c.debutUs + index);
    x.dateexp = dateExpiration(ligne.value(QStringLiteral("dateexp")));
    x.devise = ligne.value(QStringLiteral("devise")).trimmed();
    if (x.devise.isEmpty()) x.devise = _c.devise;
    x.iu = newIu(_c.idUser);
    x.seuil = seuil(ligne.value(QStringLiteral("stoc_risque")));
    x.mouvement = x.qte > 0 && x.nature.toLower() != QLatin1String("service");
    return x;
}

bool ReglesImportProduits::finir(Fiche& x, int index, const Connus& connus, const CreerCategorie& creer)
{
    if (connus.nom(x)) return false;
    x.code = barcode(x.code, index, connus.code);
    x.idCategorie = categorie(x.categorie, creer);
    return true;
}

std::optional<ReglesImportProduits::Fiche> ReglesImportProduits::decider(const LigneImport& ligne, int index, const CreerCategorie& creer)
{
    std::optional<Fiche> x = esquisser(ligne, index);
    if (!x) return std::nullopt;
    const Connus connus{[this](const Fiche& f) { return _noms.contains(f.cle); }, [this](const QString& code) { return _barcodes.contains(code); }};
    if (!finir(*x, index, connus, creer)) return std::nullopt;
    // A later row of the same name, or asking the same barcode, finds this one.
    _noms.insert(x->cle);
    _barcodes.insert(x->code);
    return x;
}

std::optional<ReglesImportProduits::Ecriture> ReglesImportProduits::preparer(const LigneImport& ligne, int index, const CreerCategorie& creer)
{
    const std::optional<Fiche> x = decider(ligne, index, creer);
    if (!x) return std::nullopt;
    // The columns come in their sorted order, so each insertion lands at the end of the map
    // without searching it.
    Ecriture e;
    colonnesProduit(*x, [&p = e.produit](const QString& nom, const auto& valeur) { p.insert(p.cend(), nom, valeur); });
    if (x->mouvement) {
        QVariantMap m;
        colonnesMouvement(*x, [&m](const QString& nom, const auto& valeur) { m.insert(m.cend(), nom, valeur); });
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
    return ImportTableur::limites(modeleRows().first());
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

QCoro::Task<QList<LigneImport>> ProduitsExcelService::lireFichier(QString chemin)
{
    // A sheet of hundreds of thousands of rows takes seconds to turn into rows: the worker that
    // reads it parses it too, and frees its cells there. The rows cross back by a move.
    auto lecture = ImportTableur::lire(std::move(chemin), limitesLecture(), [](SpreadsheetReader::Table table) {
        QList<LigneImport> lignes = parser(table);
        table = {};
        return lignes;
    });
    QList<LigneImport> lignes = co_await lecture;
    co_return lignes;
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
// What an import's rows came to so far.
struct ComptesImport {
    int imported = 0;
    int ignored = 0;
    int sansDevise = 0;
    int traitees = 0;   // rows gone through, written or left out
    ResultatImport resultat() const
    {
        ResultatImport r;
        r.imported = imported;
        r.ignored = ignored;
        r.sansDevise = sansDevise;
        return r;
    }
};

// Shared by the import's worker and its caller, which reads it once the worker is done: how far
// the committed batches went, which a failure leaves written.
struct SuiviImport {
    AvanceeImport<ComptesImport> avancee;
    bool categorieCreee = false;
};

// The local import, inside the shared import path's worker: the categories read once, then every
// row prepared and written, in batches that each hold the database's write lock a few tens of
// milliseconds. Whether a row's name is known and whether its barcode is taken are asked of the
// file in the batch that writes it, never of a list read before: between two batches other
// writers add products too. The rows are freed here too: nothing of their size is left to the
// interface.
ComptesImport importerLocalement(Transaction& t, const ReglesImportProduits::Contexte& c, QList<LigneImport>& rows, SuiviImport& suivi,
                                 const ImportTableur::Rapport& rapporter)
{
    SqliteDb& db = t.db();
    // The categories are read once; a failed read leaves what was read before. One another writer
    // makes meanwhile is found when this import would make it (below).
    QHash<QString, QString> categories;
    try {
        for (const auto& l : db.query(QStringLiteral("SELECT categorie, id_enligne FROM categories WHERE idm=?"), {c.idm})) {
            const QString nom = l.value(QStringLiteral("categorie")).toString().trimmed().toLower();
            if (nom.isEmpty()) continue;
            const QVariant id = l.value(QStringLiteral("id_enligne"));
            categories.insert(nom, id.isNull() ? QStringLiteral("0") : id.toString());
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Import produits] lecture des catégories : ") + QString::fromUtf8(e.what()));
    }
    ReglesImportProduits regles(c, {}, {}, std::move(categories));
    ImportDecisions decisions(regles, rows);
    ExistantsProduits existants(db, c.idm, c.idSuc);
    const ReglesImportProduits::Connus connus{[&existants](const ReglesImportProduits::Fiche& x) { return existants.nom(x.nom, x.cle); },
                                              [&existants](const QString& code) { return existants.code(code); }};

    const int total = int(rows.size());
    // A category made here carries its row key as one made on the categories screen does, or the
    // server refuses it at every upload. Those of one import share their second: the letters
    // drawn again until they differ keep them apart. One of that name another writer made since
    // the import began is taken instead.
    QSet<QString> clesCategories;
    auto creer = [&](const QString& nom) -> QString {
        const QString cleNom = nom.trimmed().toLower();
        for (const auto& l : db.query(QStringLiteral("SELECT categorie, id_enligne FROM categories WHERE idm=?"), {c.idm})) {
            if (l.value(QStringLiteral("categorie")).toString().trimmed().toLower() != cleNom) continue;
            const QVariant id = l.value(QStringLiteral("id_enligne"));
            return id.isNull() ? QStringLiteral("0") : id.toString();
        }
        QString cle = referenceCategorie(Horloge::maintenant());
        while (clesCategories.contains(cle)) cle = referenceCategorie(Horloge::maintenant());
        clesCategories.insert(cle);
        QVariantMap cat;
        cat.insert(QStringLiteral("categorie"), nom);
        cat.insert(QStringLiteral("idm"), c.idm);
        cat.insert(QStringLiteral("status"), QStringLiteral("0"));
        // Written to go up, whatever the gateway marks by itself.
        cat.insert(QStringLiteral("etat"), QStringLiteral("no"));
        cat.insert(QStringLiteral("id_enligne"), 0);
        cat.insert(QStringLiteral("iu"), cle);
        t.insert(QStringLiteral("categories"), cat, Conflit::Remplacer);
        suivi.categorieCreee = true;
        return QStringLiteral("0");
    };
    // The rows are written in short batches (a row, its category and its opening movement stand or
    // fall together): a failure or a kill undoes the batch in progress only. The same sheet
    // imported again then completes the import: a product already written is found by its name
    // and counted as ignored, and its movement, written in the same batch, is never written twice.
    // Each slice of rows is followed by a progress report.
    ImportColonnesFixes produits(db, QStringLiteral("produits")), mouvements(db, QStringLiteral("entre_sorties"));
    ComptesImport k;
    struct Ecrit {
        QString code, iu;
    };
    std::optional<Ecrit> dernier;   // the last product of the batch in progress
    try {
        for (int debut = 0; debut < total; debut += ProduitsExcelService::tailleLotLocal) {
            const int fin = std::min(total, debut + ProduitsExcelService::tailleLotLocal);
            for (int i = debut; i < fin; ++i) {
                ImportDecisions::Decision& d = decisions.prendre(i);
                const bool ecrit = d.fiche && regles.finir(*d.fiche, i, connus, creer);
                if (ecrit) {
                    const ReglesImportProduits::Fiche& x = *d.fiche;
                    // Movements or sale lines of its barcode received before the product count in
                    // its stock from the write that makes it, as its journal gives it.
                    const bool dejaAuJournal = existants.journal(x.code);
                    const qint64 id = produits.inserer([&](const auto& f) { regles.colonnesProduit(x, f); });
                    if (x.mouvement) mouvements.inserer([&](const auto& f) { regles.colonnesMouvement(x, f); }, QStringLiteral("id_produit"), id);
                    if (dejaAuJournal) StockService::recomputeProduit(db, x.code, c.idSuc, c.idm);
                    dernier = Ecrit{x.code, x.iu};
                    ++k.imported;
                } else {
                    ++k.ignored;
                }
                if (d.sansDevise) ++k.sansDevise;
                ++k.traitees;
                decisions.rendre(i);
                if (suivi.avancee.unite(t, k, ecrit)) dernier.reset();
            }
            rapporter(fin, total);
        }
    } catch (...) {
        suivi.avancee.echec(t, k, [&] { return dernier && existants.present(dernier->code, dernier->iu); });
        throw;
    }
    return k;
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
    c.devise = devise;
    const int total = int(rows.size());
    // Read, prepared and written in the shared import path's worker, in short batches; the rows
    // are freed there with the work, once its last batch is committed: freed inside it, they held
    // the write lock for the time that takes.
    auto suivi = std::make_shared<SuiviImport>();
    auto ecriture = ImportTableur::ecrire(_base.db().chemin(),
                                          [c, rows = std::move(rows), suivi](Transaction& t, const ImportTableur::Rapport& rapporter) mutable {
                                              return importerLocalement(t, c, rows, *suivi, rapporter);
                                          },
                                          std::move(onProgress));
    auto attente = issueDe(std::move(ecriture));
    const IssueEcriture<ComptesImport> fait = co_await std::move(attente);
    if (fait.echec) {
        // The batches committed before the failure stay: the caller is told what they hold.
        const ComptesImport& k = suivi->avancee.commis();
        throw ImportInterrompu<ResultatImport>(k.resultat(), k.traitees, total, fait.echec);
    }
    r = fait.valeur->resultat();
    if (r.imported > 0) {
        auto& sync = AutoSyncService::instance();
        sync.notifyWrite(QStringLiteral("produits"));
        sync.notifyWrite(QStringLiteral("entre_sorties"));
        if (suivi->categorieCreee) sync.notifyWrite(QStringLiteral("categories"));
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
