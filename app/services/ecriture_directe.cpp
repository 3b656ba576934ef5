/*
 * Turns server JSON rows into inserts or updates of one local table. The constructor fixes a
 * numbered list of output columns, and that number is both the index in the value buffer and the
 * bit in the 64-bit masks that choose which columns a statement writes. Each row fills the buffer,
 * is looked up by its keys, then is inserted, updated or left waiting, and the callbacks are told.
 * The buffer and the statement texts are reused from row to row, so a callback must not write
 * another row through the same object.
 */
#include "services/ecriture_directe.h"
#include "services/receptions_notees.h"
#include "services/colonne_sqlite.h"
#include "services/fusion_lignes.h"
#include "services/sqlite_db.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <cmath>

namespace zolt {

double reelImport(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0.0;
    bool ok = false;
    // QString reads "inf" and "nan" as valid numbers, so a successful conversion is not enough:
    // isfinite turns them into 0. A decimal comma, as in "12,5", fails and gives 0 too.
    const double d = texteOuVide(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

// Whole numbers only: the text "12.5" gives 0, not 12.
qint64 entierImport(const QVariant& v)
{
    bool ok = false;
    const qint64 n = texteOuVide(v).trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

bool cleImportAbsente(const QString& k)
{
    return k.isEmpty() || k == QLatin1String("no") || k == QLatin1String("0") || k == QLatin1String("null");
}

EcritureDirecte::EcritureDirecte(SqliteDb& db, const QString& table, const LectureDirecte& lecture, const QStringList& cles,
                                 const QStringList& miseAJour, const QString& drapeau, const char* fichier)
    : _db(db), _table(table), _fichier(fichier), _lecture(lecture)
{
    const FusionLignes f(db, table);
    _colonnesTable = f.colonnes();
    _drapeau = f.drapeau();
    _valeurDrapeau = drapeau;
    // The outputs in the order a row's values are built; a later one of the same column wins.
    for (const auto& c : lecture.copiees) ajouter(c, Sorte::Copiee);
    for (const char* c : {"iu", "idm", "id_suc"}) ajouter(QString::fromLatin1(c), Sorte::Cle);
    ajouter(QStringLiteral("id_produit"), Sorte::IdProduit);
    ajouter(QStringLiteral("barcode"), Sorte::Barcode);
    ajouter(QStringLiteral("id_enligne"), Sorte::IdEnligne);
    for (const auto& c : lecture.reels) ajouter(c, Sorte::Reel);
    // The totals come after the number columns because ecrire computes outputs in order and reads
    // `pa`, `pv` and `qte` back from the buffer. Placed earlier, they would multiply the previous
    // row's figures.
    if (lecture.totaux) {
        ajouter(QStringLiteral("tot_pa"), Sorte::TotalPa);
        ajouter(QStringLiteral("tot_pv"), Sorte::TotalPv);
    }
    for (const auto& c : lecture.textes) ajouter(c, Sorte::Texte);
    if (!drapeau.isEmpty() && _drapeau) ajouter(*_drapeau, Sorte::Drapeau);
    if (lecture.reste) {
        // In the columns' order, so that each run builds the same statements.
        QStringList autres;
        // The flag column is left out here, so that with an empty `drapeau` the server's own flag
        // is not copied as an ordinary column.
        for (const QString& c : std::as_const(_colonnesTable))
            if (indice(c) < 0 && c != QLatin1String("id") && (!_drapeau || c != *_drapeau)) autres << c;
        autres.sort();
        // The masks have 64 bits, so the filling stops at 63 outputs; the columns sorted last are
        // the ones left out.
        for (const QString& c : std::as_const(autres))
            if (_sorties.size() < 63) ajouter(c, Sorte::Copiee);
    }
    _valeurs.resize(_sorties.size());

    QStringList conditions;
    for (const auto& c : cles) {
        const int i = indice(c);
        // The barcode is kept out of `_cles` because it binds three arguments where any other key
        // binds one.
        if (c == QLatin1String("barcode")) {
            _barcode = i;
            continue;
        }
        _cles << i;
        // In SQLite a leading + keeps a term from being used with an index; the row is still
        // compared on it.
        conditions << (lecture.horsIndex.contains(c) ? QStringLiteral("+") : QString()) + identifiant(c) + QStringLiteral(" = ?");
    }
    for (const auto& c : miseAJour)
        if (const int i = indice(c); i >= 0) _masqueMiseAJour |= quint64(1) << i;
    if (_drapeau && indice(*_drapeau) >= 0) _masqueMiseAJour |= quint64(1) << indice(*_drapeau);

    // The same look-up as a merge's: the first row by number, "+id" so that this order never
    // chooses an index that walks every row of the merchant.
    const QString sel = _drapeau ? QStringLiteral("id, %1").arg(identifiant(*_drapeau)) : QStringLiteral("id, NULL");
    auto recherche = [&](const QString& barcode) {
        QStringList w = conditions;
        if (!barcode.isEmpty()) w << barcode;
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY +id LIMIT 1").arg(sel, identifiant(_table), w.join(QStringLiteral(" AND ")));
    };
    const bool avecBarcode = cles.contains(QStringLiteral("barcode"));
    _rechercheBarcode = recherche(avecBarcode ? QStringLiteral("barcode IN (?, ?, ?)") : QString());
    // COALESCE lets a NULL barcode meet the empty text; a plain IN would never match it.
    _rechercheBarcodeVide = recherche(avecBarcode ? QStringLiteral("COALESCE(barcode, '') IN (?, ?, ?)") : QString());
    // Movements and sale lines are named by their key: one held under another code is the same
    // row, which the server moved to its product's new code (through the index that leads with
    // the merchant, the branch and the key).
    if (avecBarcode && _colonnesTable.contains(QStringLiteral("iu")) && cles.contains(QStringLiteral("iu")) && !conditions.isEmpty() &&
        (table == QLatin1String("entre_sorties") || table == QLatin1String("ventes")))
        _rechercheSousUnAutreCode = QStringLiteral("SELECT %1, barcode FROM %2 WHERE %3 ORDER BY +id LIMIT 1")
                                        .arg(sel, identifiant(_table), conditions.join(QStringLiteral(" AND ")));
}

// A column already listed keeps its number and only changes kind, so numbers handed out before
// stay right and no statement names a column twice. `id` is refused because the local row number
// belongs to the table.
void EcritureDirecte::ajouter(const QString& colonne, Sorte sorte)
{
    if (colonne == QLatin1String("id")) return;
    if (const int i = indice(colonne); i >= 0) {
        _sorties[size_t(i)].sorte = sorte;
        return;
    }
    Q_ASSERT(_sorties.size() < 64);
    _indices.insert(colonne, int(_sorties.size()));
    _sorties.push_back({colonne, sorte});
}

QString EcritureDirecte::sqlRecherche(bool barcodeVide) const { return barcodeVide ? _rechercheBarcodeVide : _rechercheBarcode; }

const QString& EcritureDirecte::sqlInsertion(quint64 masque)
{
    // One text is kept per mask: mask 5 takes outputs 0 and 2 and gives two columns with two
    // marks. The reference points into the hash, so use it before another mask is added.
    QString& sql = _insertions[masque];
    if (sql.isEmpty()) {
        QStringList cols, marques;
        for (size_t i = 0; i < _sorties.size(); ++i)
            if (masque & (quint64(1) << i)) {
                cols << identifiant(_sorties[i].colonne);
                marques << QStringLiteral("?");
            }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(identifiant(_table), cols.join(','), marques.join(','));
    }
    return sql;
}

const QString& EcritureDirecte::sqlMiseAJour(quint64 masque)
{
    // Numbered marks let each value be bound once and serve twice. Two columns give `SET a = ?1, b
    // = ?2 WHERE id = ?3 AND (a IS NOT ?1 OR b IS NOT ?2)`; IS NOT also sees a change from or to
    // NULL, which <> would miss.
    QString& sql = _misesAJour[masque];
    if (sql.isEmpty()) {
        // A row that already holds these values is left as it is: rewriting it would rewrite
        // every index holding one of them (a second import of the same period meets every row).
        QStringList sets, differents;
        int n = 0;
        for (size_t i = 0; i < _sorties.size(); ++i)
            if (masque & (quint64(1) << i)) {
                const QString c = identifiant(_sorties[i].colonne), marque = QStringLiteral("?%1").arg(++n);
                sets << c + QStringLiteral(" = ") + marque;
                differents << c + QStringLiteral(" IS NOT ") + marque;
            }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?%3 AND (%4)")
                  .arg(identifiant(_table), sets.join(','), QString::number(n + 1), differents.join(QStringLiteral(" OR ")));
    }
    return sql;
}

void EcritureDirecte::ecrire(const QJsonObject& ligne)
{
    auto brut = [&](const QString& c) { return FusionLignes::valeurJson(ligne.value(c)); };
    if (!_lecture.ignorerColonne.isEmpty() && texteOuVide(brut(_lecture.ignorerColonne)) == _lecture.ignorerValeur) return;
    ReceptionsNotees::noter(_fichier, _table);
    static const QString pa = QStringLiteral("pa"), pv = QStringLiteral("pv"), qte = QStringLiteral("qte");
    auto nombre = [&](const QString& c) {
        const int i = indice(c);
        return i < 0 ? 0.0 : _valeurs[size_t(i)].toDouble();
    };
    quint64 presents = 0;
    for (size_t i = 0; i < _sorties.size(); ++i) {
        const Sortie& s = _sorties[i];
        QVariant& v = _valeurs[i];
        switch (s.sorte) {
        case Sorte::Copiee: v = brut(s.colonne); break;
        case Sorte::Cle:
        case Sorte::Texte: v = texteOuVide(brut(s.colonne)); break;
        // A server number 42 is kept as "No42".
        case Sorte::IdProduit: v = QStringLiteral("No") + texteOuVide(brut(s.colonne)); break;
        case Sorte::Barcode: v = StockService::bcStr(brut(s.colonne)); break;
        case Sorte::IdEnligne: v = entierImport(brut(QStringLiteral("id"))); break;
        case Sorte::Reel: v = reelImport(brut(s.colonne)); break;
        case Sorte::TotalPa: v = nombre(pa) * nombre(qte); break;
        case Sorte::TotalPv: v = nombre(pv) * nombre(qte); break;
        case Sorte::Drapeau: v = _valeurDrapeau; break;
        }
        // The bit is set only for a column the table has and a value that is not null. A missing
        // number was already read as 0 and is written, while a missing copied value stays out of
        // the statement.
        if (_colonnesTable.contains(s.colonne) && v.isValid() && !v.isNull()) presents |= quint64(1) << i;
    }
    auto retenue = [&](int i) { return i >= 0 && (presents & (quint64(1) << i)) ? _valeurs[size_t(i)] : QVariant(); };
    // The first key listed decides whether the row has an identity, so the order of `cles`
    // matters: without a usable value there, the row is dropped.
    if (_cles.isEmpty() || cleImportAbsente(texteOuVide(retenue(_cles.first())))) return;

    QVariantList args;
    args.reserve(_cles.size() + 3);
    for (const int i : std::as_const(_cles)) args << texteOuVide(retenue(i));
    bool barcodeVide = false;
    if (_barcode >= 0) {
        const QString bc = StockService::bcStr(retenue(_barcode));
        barcodeVide = bc.isEmpty();
        // The code is sought in three spellings, as it may be stored with decimals: "123" also
        // looks for "123.0" and "123.00". An empty code fills the three marks with itself.
        args << bc << (barcodeVide ? bc : bc + QStringLiteral(".0")) << (barcodeVide ? bc : bc + QStringLiteral(".00"));
    }
    std::optional<qint64> trouvee;
    bool enAttente = false;
    _db.parcourir(barcodeVide ? _rechercheBarcodeVide : _rechercheBarcode, args, [&](sqlite3_stmt* st) {
        if (trouvee) return;
        trouvee = valeurColonne(st, 0).toLongLong();
        enAttente = texteOuVideDeColonne(st, 1) == QLatin1String("no");
    });

    bool sousUnAutreCode = false;
    if (!trouvee && !barcodeVide && !_rechercheSousUnAutreCode.isEmpty()) {
        QString ancien;
        // The barcode arguments were added last, so the first `_cles.size()` ones are exactly the
        // keys this query binds.
        _db.parcourir(_rechercheSousUnAutreCode, args.mid(0, _cles.size()), [&](sqlite3_stmt* st) {
            if (trouvee) return;
            trouvee = valeurColonne(st, 0).toLongLong();
            enAttente = texteOuVideDeColonne(st, 1) == QLatin1String("no");
            ancien = StockService::bcStr(valeurColonne(st, 2));
        });
        // A row waiting for upload keeps its old code and goes to the branch below, so the change
        // of code is not announced for it.
        if (trouvee && !enAttente) {
            sousUnAutreCode = true;
            if (codeQuitte) codeQuitte(*trouvee, ancien);
        }
    }
    if (trouvee && enAttente) {
        if (this->enAttente) {
            QVariantMap copie;
            for (size_t i = 0; i < _sorties.size(); ++i)
                if (presents & (quint64(1) << i)) copie.insert(_sorties[i].colonne, _valeurs[i]);
            this->enAttente(*trouvee, copie);
        }
        return;
    }
    // The barcode is written on update here even if `miseAJour` does not list it. With present
    // bits 1110, update bits 1000 and the barcode at bit 1, the mask is 1000 | 0010 = 1010.
    const quint64 masqueBarcode = sousUnAutreCode && _barcode >= 0 ? presents & (quint64(1) << _barcode) : 0;
    const quint64 masque = trouvee ? (presents & _masqueMiseAJour) | masqueBarcode : presents;
    // Only a met row can stop here: an insertion holds at least its first key.
    if (masque == 0) return;
    QVariantList valeurs;
    valeurs.reserve(int(_sorties.size()) + 1);
    // Values go in rising output order, the order in which both statement builders place their
    // marks.
    for (size_t i = 0; i < _sorties.size(); ++i)
        if (masque & (quint64(1) << i)) valeurs << _valeurs[i];
    const QString bc = _barcode >= 0 ? StockService::bcStr(retenue(_barcode)) : QString();
    if (!trouvee) {
        _db.execute(sqlInsertion(masque), valeurs);
        if (ecrite) ecrite(_db.dernierId(), bc, true);
        return;
    }
    // The row number comes last because the update reads it from the mark after those of the
    // columns.
    valeurs << *trouvee;
    if (avantMiseAJour) avantMiseAJour(*trouvee, bc);
    // A row that already held every value is left as it is, and is not told.
    if (_db.execute(sqlMiseAJour(masque), valeurs) > 0 && ecrite) ecrite(*trouvee, bc, false);
}
}
