/*
 * Shows a branch's products page by page and keeps beside them what came into stock today, reading
 * from the server when enLigne() holds and from the local database otherwise. Rows go from
 * _fetchProduitsPage into ModeleStock, which feeds both a table and a list of cards; redessiner
 * picks the one that fits the width. The day's totals live in _entreesJour, which the model reads
 * through a pointer, so a change to that hash must be followed by rafraichir. Local searches go
 * through indexes of name and barcode pieces, caught up in the background, and fall back on the
 * ordinary query.
 */
#include "stock/entree_stock.h"
#include "components/vue_liste.h"
#include "components/barre_message.h"
#include "components/bouton_outil.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include "services/schema/morceaux_produits.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "stock/historique_entrees.h"
#include "stock/mouvement_stock.h"
#include "stock/outils_stock.h"
#include "synchronisation/sync_stats_screen.h"
#include "components/registre_ecrans.h"
#include "utilisateurs/succursale_picker.h"
#include <QApplication>
#include <QBrush>
#include <QStyle>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <sqlite3.h>

namespace zolt {

namespace {
QString deuxDecimales(double x) { return QString::number(x, 'f', 2); }

// The day comes from Horloge and takes the yyyy-MM-dd form because the queries compare it with
// date_operation by plain text equality.
QString aujourdhui() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }

// Counts operations, not distinct products: a product entered twice today adds 2. Exits are left
// out by the list of operations, and rows whose status is no longer '0' are not counted.
int compteLocal(const QString& idm, const QString& idSuc)
{
    return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM entre_sorties WHERE status = '0' AND date_operation = ? "
                                         "AND idm = ? AND id_suc = ? AND operation IN ('Entree','Retour')"),
                          {aujourdhui(), idm, idSuc})
        .value(0)
        .value(QStringLiteral("n"))
        .toInt();
}
}

// ---- Local reads ------------------------------------------------------------------------------

namespace {
// Above this many products holding the searched fragment, the walk of the name index meets the
// page's products soon enough; below it, sorting the few that hold it costs less than a walk
// that may read most of the catalogue before it meets them.
constexpr int plafondFragments = 2000;

// The products' pieces of three letters (the full-text index) and of six (rows sorted by name),
// when they are there with the database's notes of the products changed since (its table and
// three triggers), brought up to date with at most `lot` of those products (all of them when
// `lot` is 0) in one pass. The six-letter pieces of a changed product's former texts are cut
// again from the copy the full-text index keeps of them. Unusable when they cannot be used now
// (another connection writing, say): the search then walks the name index.
enum class Fragments { AJour, Reste, Inutilisables };

// Each call handles one batch and reports what remains: Reste when products still wait, AJour when
// none do. Any exception ends as Inutilisables, so callers need no error handling of their own.
Fragments rattraperFragments(int lot)
{
    SqliteDb& db = bdd().db();
    if (!db.estOuverte()) return Fragments::Inutilisables;
    try {
        // Three tables and three triggers make the expected 6. With one trigger missing, some
        // product changes would go unnoted and a search through the pieces could miss them, so
        // anything but 6 rules the index out.
        if (db.scalaire(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name IN ('produits_fragments', "
                                       "'produits_fragments_attente', 'produits_morceaux')) OR (type = 'trigger' AND tbl_name = 'produits' AND name IN "
                                       "('produits_fragments_ajout', 'produits_fragments_retrait', 'produits_fragments_modification'))"))
                .toInt() != 6)
            return Fragments::Inutilisables;
        // With nothing waiting, the function returns before it writes anything, which keeps the
        // check made ahead of a search cheap.
        if (db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM produits_fragments_attente)")).toInt() == 0) return Fragments::AJour;
        // The same products for each statement: the list changes only at the end.
        const QString changes = lot > 0 ? QStringLiteral("(SELECT id FROM produits_fragments_attente ORDER BY id LIMIT %1)").arg(lot)
                                        : QStringLiteral("produits_fragments_attente");
        // The order matters. The old six-letter pieces are cut from the texts still held in
        // produits_fragments, so they are erased before that table is touched. Its rows are then
        // deleted before being inserted again under the same rowid. A product that has since left
        // produits finds no row in the joins, so it is removed and not written back. CROSS JOIN
        // makes SQLite start from the short list of changed products instead of scanning the other
        // table.
        db.pointDeSauvegarde(QStringLiteral("fragments_produits"), [&] {
            morceaux::effacer(db, QStringLiteral("SELECT f.rowid, f.produit, f.barcode FROM %1 a CROSS JOIN produits_fragments f ON f.rowid = a.id").arg(changes));
            morceaux::ecrire(db, QStringLiteral("SELECT p.id, p.produit, p.barcode FROM %1 a CROSS JOIN produits p ON p.id = a.id").arg(changes));
            db.exec(QStringLiteral("DELETE FROM produits_fragments WHERE rowid IN (SELECT id FROM %1)").arg(changes));
            db.exec(QStringLiteral("INSERT INTO produits_fragments (rowid, produit, barcode) SELECT p.id, p.produit, p.barcode "
                                   "FROM %1 a CROSS JOIN produits p ON p.id = a.id")
                        .arg(changes));
            db.exec(QStringLiteral("DELETE FROM produits_fragments_attente WHERE id IN (SELECT id FROM %1)").arg(changes));
        });
        // A call without a limit has taken the whole waiting list, so there is no need to query it
        // again.
        if (lot == 0) return Fragments::AJour;
        return db.scalaire(QStringLiteral("SELECT EXISTS (SELECT 1 FROM produits_fragments_attente)")).toInt() ? Fragments::Reste : Fragments::AJour;
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Stock] index des fragments non mis à jour : ") + QString::fromUtf8(e.what()));
        return Fragments::Inutilisables;
    }
}

// Finishes in one go whatever the background batches have left. pageLocale tests it last in its
// condition, so a text that is too short or holds a wildcard does not pay for the catch-up.
bool fragmentsAJour() { return rattraperFragments(0) == Fragments::AJour; }

// The products brought up to date at each turn of the event loop while the screen is open: a
// catalogue just imported or downloaded is caught up before the first search, some forty
// milliseconds at a time.
constexpr int lotFragments = 1000;

// The piece of the search whose products, walked in the order of their names, reach the page's
// last product soonest: the first rows of each piece (at most eight pieces, spread over the
// search) tell, by whether they run out or hold enough names that match, before any product row
// is read. Which piece is walked changes only the time the page takes, never the page.
QString morceauAParcourir(const QStringList& pieces, const QString& motif, int besoin)
{
    // Beyond this point there are at least two pieces, hence at least two tries, and the division
    // by nEssais - 1 below cannot be by zero.
    if (pieces.size() == 1) return pieces.first();
    QStringList essais;
    const qsizetype nEssais = std::min<qsizetype>(pieces.size(), 8);
    // Picks positions evenly from the first piece to the last. With 20 pieces and 8 tries, the
    // integer division gives 0, 2, 5, 8, 10, 13, 16 and 19.
    for (qsizetype i = 0; i < nEssais; ++i) essais << pieces[i * (pieces.size() - 1) / (nEssais - 1)];
    // The rows read at each try: a piece read to its end within them bounds the walk; otherwise
    // the more matching names among them, the sooner the page fills. When no piece is enough,
    // the one with the most matching names.
    struct Essai {
        QString morceau;
        // `lus` is the number of rows read for the piece, at most the current limit; `noms` is how
        // many of them have a name matching the whole search.
        qint64 lus = 0, noms = 0;
    };
    Essai meilleur{essais.first()};
    // The second, longer reading is made only when the first 256 rows settle nothing for any of
    // the pieces tried.
    for (const int lecture : {256, 4096}) {
        std::optional<Essai> retenu;
        for (const QString& m : essais) {
            Essai e{m};
            // The inner query stops at the limit and the outer one sums up what it read. TOTAL
            // adds the 0 or 1 given by LIKE and yields zero where SUM would yield NULL, for
            // instance when the piece has no rows.
            bdd().db().parcourir(QStringLiteral("SELECT COUNT(*), TOTAL(produit LIKE ?2) FROM (SELECT produit FROM produits_morceaux "
                                                "WHERE morceau = ?1 ORDER BY produit, id LIMIT ?3)"),
                                 {m, motif, lecture}, [&](sqlite3_stmt* st) {
                                     e.lus = sqlite3_column_int64(st, 0);
                                     e.noms = sqlite3_column_int64(st, 1);
                                 });
            // A piece qualifies if its rows ran out or if it already holds enough matching names.
            // Among those, the fewest rows read wins, then the most names. If `besoin` is 50, a
            // piece that ends after 30 rows beats one with 60 matching names in 256 rows, since
            // walking it costs 30 rows at most.
            if ((e.lus < lecture || e.noms >= besoin) && (!retenu || e.lus < retenu->lus || (e.lus == retenu->lus && e.noms > retenu->noms)))
                retenu = e;
            // This fallback is kept across both readings. When no name matches at all, as with a
            // search found only in barcodes, it remains the first piece tried.
            if (e.noms > meilleur.noms) meilleur = e;
        }
        if (retenu) return retenu->morceau;
    }
    return meilleur.morceau;
}

// The page of a search of six characters or more, through the products holding one of its
// pieces, read in the order of their names; nothing when the search is shorter.
std::optional<QList<QVariantMap>> pageParMorceaux(const QString& idm, const QString& idSuc, const QString& recherche, const QString& motif,
                                                  int offset)
{
    QStringList pieces;
    // Repeated pieces are dropped so that the few tries are not spent on the same piece twice.
    for (const QByteArray& m : morceaux::deTexte(recherche.toUtf8()))
        if (!pieces.contains(QString::fromUtf8(m))) pieces << QString::fromUtf8(m);
    // No value means that this method does not apply and the caller must use another; an empty
    // page, on the contrary, is a final answer.
    if (pieces.isEmpty()) return std::nullopt;
    // The walk has to pass the products of the earlier pages as well, so the need is the offset
    // plus one page, not one page alone.
    const QString morceau = morceauAParcourir(pieces, motif, offset + EntreesScreen::taillePage);
    // The pieces come in the order of the names; products of one name are then put in the name
    // index's order (no name first, then nature, barcode and row), as the walk of that index
    // lists them. The same tests as the walk's decide.
    QList<QVariantMap> page;
    // The piece only narrows the candidates: the LIKE tests on the complete search still decide,
    // because a product can hold one piece without holding the whole text. IS NOT NULL gives 0 or
    // 1, which is what places missing names ahead of the others. The numbered ?4 is bound once and
    // used for both name and barcode.
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT p.* FROM produits_morceaux m CROSS JOIN produits p ON p.id = m.id "
                                                       "WHERE m.morceau = ?1 AND p.status = '0' AND p.nature != 'Service' AND p.idm = ?2 "
                                                       "AND p.id_suc = ?3 AND (p.produit LIKE ?4 OR p.barcode LIKE ?4) "
                                                       "ORDER BY m.produit, p.produit IS NOT NULL, p.nature, p.barcode, p.id LIMIT ?5 OFFSET ?6"),
                                        {morceau, idm, idSuc, motif, EntreesScreen::taillePage, offset}))
        page << l;
    return page;
}
}

// Returns at most taillePage products from `offset`, and lists the whole branch when nothing is
// typed. The route depends on the text: six-letter pieces, then three-letter pieces, then the
// plain query on produits. A change to the filters or to the order must be made in all three
// queries, otherwise pages read by different routes would overlap or leave gaps.
QList<QVariantMap> EntreesScreen::pageLocale(const QString& idm, const QString& idSuc, const QString& saisie, int offset)
{
    // A code a product gave up, typed whole (its old label), searches that product under its code
    // now.
    const QString actuel = saisie.isEmpty() ? QString() : StockService::codeActuel(bdd().db(), idSuc, idm, saisie);
    // The text stays as typed when no current code is found or when that code is the typed one
    // already; it is replaced only when the product now answers to a different code.
    const QString recherche = actuel.isEmpty() || actuel == StockService::bcStr(saisie) ? saisie : actuel;
    // A product whose nature is missing does not match: the comparison is SQL's own. The page is
    // read in the order of the name index, which holds the nature and barcode too: the read stops
    // at the page's last product instead of sorting every product of the branch. LIKE already
    // ignores the case of ASCII letters, all that LOWER would change.
    const QString conditions = QStringLiteral("status = '0' AND nature != 'Service' AND idm = ? AND id_suc = ?");
    // The plain query uses unnumbered placeholders, so the values must be appended in the order of
    // the text: idm, branch, the pattern twice if there is a search, then limit and offset.
    QVariantList args = {idm, idSuc};
    QString filtre;
    if (!recherche.isEmpty()) {
        filtre = QStringLiteral(" AND (produit LIKE ? OR barcode LIKE ?)");
        const QString motif = QLatin1Char('%') + recherche + QLatin1Char('%');
        args << motif << motif;
        // A fragment that few products hold (a piece of a barcode, a rare word) lies far along
        // the name index. A search of six characters or more walks the products holding one of
        // its six-letter pieces, already in the order of their names. A shorter one finds the
        // products holding it through the index of three-letter pieces (the fragment as
        // consecutive pieces of the name or the barcode, any case), then sorts them as the name
        // index orders them (name, nature, barcode, row). The same LIKE tests then decide, so
        // the page is the walk's own. The pieces know no wildcard. Their lengths are counted in
        // characters, as the index cuts them: a character outside the first plane is one of them.
        if (recherche.toUcs4().size() >= 3 && !recherche.contains(QLatin1Char('%')) && !recherche.contains(QLatin1Char('_')) && fragmentsAJour()) {
            if (auto page = pageParMorceaux(idm, idSuc, recherche, motif, offset)) return *page;
            // Inside double quotes the full-text engine takes the text as one phrase, so words
            // such as OR or a dash are not read as operators. A quote in the text is doubled: 12"x
            // becomes "12""x".
            const QString phrase = QLatin1Char('"') + QString(recherche).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            // The index is read once: the rows holding the fragment, up to one past the limit.
            QByteArray ids = "[";
            int n = 0;
            // Asking for one row more than the limit tells a full list from a truncated one: 2000
            // rows are a complete answer, 2001 mean that others may exist.
            bdd().db().parcourir(QStringLiteral("SELECT rowid FROM produits_fragments WHERE produits_fragments MATCH ? LIMIT %1").arg(plafondFragments + 1),
                                 {phrase}, [&](sqlite3_stmt* st) {
                                     // The comma goes before each number except the first, so rows
                                     // 12 and 40 give "[12,40"; the bracket is closed when the
                                     // list is used.
                                     if (n++) ids += ',';
                                     ids += QByteArray::number(sqlite3_column_int64(st, 0));
                                 });
            // Past the limit the list is incomplete and is dropped, and the plain query below
            // answers instead. With no row found, the list becomes "[]" and the page returned is
            // empty, without another search.
            if (n <= plafondFragments) {
                // Each product is read by its row number (the name index would walk the whole
                // branch to meet them), then the page sorted.
                QList<QVariantMap> page;
                // The row numbers travel as a single JSON value, so their count does not run into
                // SQLite's limit on bound parameters. CROSS JOIN keeps that list as the outer
                // loop.
                for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT p.* FROM json_each(?1) c CROSS JOIN produits p ON p.id = c.value "
                                                                   "WHERE p.status = '0' AND p.nature != 'Service' AND p.idm = ?2 AND p.id_suc = ?3 "
                                                                   "AND (p.produit LIKE ?4 OR p.barcode LIKE ?4) "
                                                                   "ORDER BY p.produit, p.nature, p.barcode, p.id LIMIT ?5 OFFSET ?6"),
                                                    {QString::fromLatin1(ids + ']'), idm, idSuc, motif, taillePage, offset}))
                    page << l;
                return page;
            }
        }
    }
    args << taillePage << offset;
    QList<QVariantMap> page;
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE ") + conditions + filtre +
                                            QStringLiteral(" ORDER BY produit ASC LIMIT ? OFFSET ?"),
                                        args))
        page << l;
    return page;
}

// Sums today's or another day's entries by product. A product without any entry has no row in the
// result, so callers must read its absence as zero.
QList<QVariantMap> EntreesScreen::entreesLocales(const QString& idm, const QString& idSuc, const QString& date, const QStringList& ids)
{
    QString sql = QStringLiteral("SELECT id_produit, SUM(qte) AS totalQte FROM entre_sorties WHERE date_operation = ? "
                                 "AND operation IN ('Entree','Retour') AND status = 0 AND idm = ? AND id_suc = ?");
    QVariantList args = {date, idm, idSuc};
    // An empty list means no restriction on products, not an empty result. Otherwise one
    // placeholder is written per identifier, so three products give IN (?,?,?), and their values
    // follow the date, idm and branch already in `args`.
    if (!ids.isEmpty()) {
        QStringList marques;
        for (const auto& id : ids) {
            marques << QStringLiteral("?");
            args << id;
        }
        sql += QStringLiteral(" AND id_produit IN (%1)").arg(marques.join(','));
    }
    return bdd().rawQuery(sql + QStringLiteral(" GROUP BY id_produit"), args);
}

// ---- Model ------------------------------------------------------------------------------------

double ModeleStock::entreeDuJour(const QVariantMap& l) const
{
    // The hash belongs to the screen and is lent through definirEntrees; until then the pointer is
    // null and each product counts as having no entry.
    if (!_entrees) return 0;
    return _entrees->value(texteOuVide(l.value(QStringLiteral("id"))), 0.0);
}

// Answers for both views from the same row: the table asks for the separate columns, the list of
// cards for the Carte column, which gathers the product's details in one text. Qt::UserRole
// returns the complete row whatever the column.
QVariant ModeleStock::data(const QModelIndex& i, int role) const
{
    if (!i.isValid() || i.row() >= _lignes.size()) return {};
    const QVariantMap& l = _lignes[i.row()];
    const double entree = entreeDuJour(l);
    // Light blue marks products that came in today. For the others this role falls through to the
    // test on display roles below and returns an empty value, which leaves the view its usual
    // background.
    if (role == Qt::BackgroundRole && entree > 0) return QBrush(QColor(0xe3, 0xf2, 0xfd));
    if (role == Qt::UserRole) return l;
    if (role == Qt::DecorationRole && i.column() == Icone) return icone(QStringLiteral("inventory_2"));
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    const QString devise = texteOuVide(l.value(QStringLiteral("devise")));
    // An administrator sees the purchase price and the other roles see the selling price.
    // headerData and the card text make the same choice from _admin, so the three must change
    // together.
    const double prix = StockService::_toDouble(l.value(_admin ? QStringLiteral("pa") : QStringLiteral("pv")));
    const double qte = StockService::_toDouble(l.value(QStringLiteral("qte")));
    const QString code = StockService::bcStr(l.value(QStringLiteral("barcode")));
    switch (i.column()) {
    case Icone: return QString();
    case Produit: return texteOuVide(l.value(QStringLiteral("produit")));
    case CodeBarres: return code.isEmpty() ? QStringLiteral("—") : code;
    case Prix: return ecrireNombre(prix) + QLatin1Char(' ') + devise;
    case EnStock: return deuxDecimales(qte);
    case EntreCeJour: return entree > 0 ? deuxDecimales(entree) : QStringLiteral("—");
    case Action: return QStringLiteral("Entrée");
    case Carte: {
        QString t = texteOuVide(l.value(QStringLiteral("produit"))) + QLatin1Char('\n')
            + (code.isEmpty() ? QStringLiteral("Sans code-barres") : code);
        // The line for today's entry is added only when there is one, so cards differ in height: a
        // product with 5 entered gets "Quantité entrée : 5.00" between its barcode and its price.
        if (entree > 0) t += QStringLiteral("\nQuantité entrée : ") + deuxDecimales(entree);
        t += QLatin1Char('\n') + (_admin ? QStringLiteral("P.A: ") : QStringLiteral("P.V: ")) + ecrireNombre(prix)
            + QLatin1Char(' ') + devise + QStringLiteral("   En stock: ") + deuxDecimales(qte);
        return t;
    }
    default: return {};
    }
}

QVariant ModeleStock::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Icone: return QString();
    case Produit: return QStringLiteral("Produit");
    case CodeBarres: return QStringLiteral("Code-barres");
    case Prix: return _admin ? QStringLiteral("Prix d'achat") : QStringLiteral("Prix de vente");
    case EnStock: return QStringLiteral("En stock");
    case EntreCeJour: return QStringLiteral("Entré ce jour");
    case Action: return QStringLiteral("Action");
    default: return {};
    }
}

// A reset makes the attached views forget their selection and current row, which suits a new list
// but not a change to a few products; modifier and ajouter exist for that.
void ModeleStock::remplacer(const QList<QVariantMap>& lignes)
{
    beginResetModel();
    _lignes = lignes;
    endResetModel();
}

// Appends without a reset, so the views keep their selection and position. Qt wants the last row
// inclusive: 20 rows added to 50 are announced as 50 to 69.
void ModeleStock::ajouter(const QList<QVariantMap>& lignes)
{
    // An empty page would announce a last row before the first, which beginInsertRows does not
    // accept.
    if (lignes.isEmpty()) return;
    beginInsertRows({}, int(_lignes.size()), int(_lignes.size() + lignes.size() - 1));
    _lignes += lignes;
    endInsertRows();
}

// Serves for values the rows do not contain, namely today's entries: nothing else tells the views
// that the hash has changed. An empty model has no valid index to announce, hence the test.
void ModeleStock::rafraichir()
{
    if (!_lignes.isEmpty()) emit dataChanged(index(0, 0), index(int(_lignes.size()) - 1, NbColonnes - 1));
    emit headerDataChanged(Qt::Horizontal, 0, NbColonnes - 1);
}

// Replaces one row in place and redraws all its columns, the card included, since several of them
// derive from the same fields. A row out of range is ignored.
void ModeleStock::modifier(int r, const QVariantMap& l)
{
    if (r < 0 || r >= _lignes.size()) return;
    _lignes[r] = l;
    emit dataChanged(index(r, 0), index(r, NbColonnes - 1));
}

// ---- Screen -----------------------------------------------------------------------------------

EntreesScreen::EntreesScreen(QWidget* parent) : QWidget(parent), _modele(new ModeleStock(this))
{
    setObjectName(QStringLiteral("EntreesScreen"));
    // The model keeps the address of this member, so _entreesJour may be filled or reassigned
    // freely but must remain the same object.
    _modele->definirEntrees(&_entreesJour);
    _minuterieRecherche.setSingleShot(true);
    _minuterieRecherche.setInterval(400);
    connect(&_minuterieRecherche, &QTimer::timeout, this, [this] {
        const QString t = _champRecherche->text().trimmed().toLower();
        // Typing a space or changing the case leaves the cleaned text unchanged: going from "riz"
        // to "Riz " does not reload the list.
        if (t == _recherche) return;
        _recherche = t;
        _resetAndReload();
    });
    // The widgets must exist before redessiner uses them, and before _loadSettings, which runs
    // straight away up to its first wait.
    construire();
    _connexionSignal = connect(&PushService::stockSignal(), &SignalStock::change, this, [this] { _surSignalStock(); });
    redessiner();
    _loadSettings();
    QTimer::singleShot(0, this, &EntreesScreen::rattraperFragmentsPeuAPeu);
}

// Does one batch per turn of the event loop, so that clicks and drawing get through in between.
// With 2500 products waiting it takes three turns: 1000, 1000, then 500. It also stops when the
// index cannot be used, and a pending call is dropped with the screen because `this` is the
// timer's context.
void EntreesScreen::rattraperFragmentsPeuAPeu()
{
    if (rattraperFragments(lotFragments) == Fragments::Reste) QTimer::singleShot(0, this, &EntreesScreen::rattraperFragmentsPeuAPeu);
}

// Qt would cut these links too, but only in the QObject destructor, after the screen's own members
// are gone. Here no stock signal or search timer can reach the screen halfway through its
// destruction.
EntreesScreen::~EntreesScreen()
{
    disconnect(_connexionSignal);
    _minuterieRecherche.stop();
}

void EntreesScreen::construire()
{
    auto* racine = new QVBoxLayout(this);

    auto* barre = new QHBoxLayout;
    auto* retourBtn = boutonOutil(this, QStringLiteral("retour"), QStringLiteral("Retour"), QStringLiteral("arrow_back"));
    connect(retourBtn, &QToolButton::clicked, this, [this] { retour(); });
    barre->addWidget(retourBtn);
    auto* titres = new QVBoxLayout;
    _titre = new QLabel(QStringLiteral("Stock"), this);
    _titre->setObjectName(QStringLiteral("titre"));
    _titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    _sousTitre = new QLabel(this);
    _sousTitre->setObjectName(QStringLiteral("compteDuJour"));
    _sousTitre->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    titres->addWidget(_titre);
    titres->addWidget(_sousTitre);
    barre->addLayout(titres, 1);
    barre->addWidget(new Logo(28, this));
    auto* menuBtn = boutonOutil(this, QStringLiteral("menuStock"), QStringLiteral("Menu"), QStringLiteral("more_vert"));
    ouvrirMenuAuClic(menuBtn);
    auto* menu = new QMenu(menuBtn);
    menu->setObjectName(QStringLiteral("menuActions"));
    QAction* aide = itemCommentCaMarche(this);
    menu->addAction(aide);
    connect(aide, &QAction::triggered, this, [this] { afficherAide(); });
    menu->addSeparator();
    // `valeur` serves both as the object name and as the data of the action, so an entry can be
    // found by either. The callback is moved into the connection and outlives this local function.
    auto ajouter = [&](const QString& texte, const QString& valeur, std::function<void()> f) {
        QAction* a = menu->addAction(texte);
        a->setObjectName(valeur);
        a->setData(valeur);
        connect(a, &QAction::triggered, this, std::move(f));
    };
    ajouter(QStringLiteral("Importer les Opérations Stock"), QStringLiteral("Importer"), [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(1));
    });
    ajouter(QStringLiteral("Exporter les Opérations Stock"), QStringLiteral("Exporter"), [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new SyncStatsScreen(0));
    });
    ajouter(QStringLiteral("Exporter selon une période"), QStringLiteral("ExporterVentesPeriode"), [this] { envoiVentesPeriode(); });
    ajouter(QStringLiteral("Historique des Opérations Stock"), QStringLiteral("Historique"), [this] {
        if (auto* nav = navigateurDe(this)) nav->push(new HistoriqueEntrees);
    });
    ajouter(QStringLiteral("Rapport des Opérations Stock"), QStringLiteral("Rapport"), [this] { _selectDateRange(); });
    menuBtn->setMenu(menu);
    barre->addWidget(menuBtn);
    racine->addLayout(barre);

    auto* ligneRecherche = new QHBoxLayout;
    _champRecherche = new QLineEdit(this);
    _champRecherche->setObjectName(QStringLiteral("champRecherche"));
    _champRecherche->setPlaceholderText(QStringLiteral("Rechercher un produit..."));
    _champRecherche->setAccessibleName(QStringLiteral("Rechercher un produit"));
    actionChamp(_champRecherche, icone(QStringLiteral("search")), BordChamp::Debut, QStringLiteral("Rechercher"));
    ligneRecherche->addWidget(_champRecherche, 1);
    _effacer = boutonOutil(this, QStringLiteral("effacerRecherche"), QStringLiteral("Effacer la recherche"), QStringLiteral("close"));
    _effacer->hide();
    // Clearing the field emits textChanged, which hides this button and restarts the search timer;
    // the full list therefore comes back by the same path as a typed search.
    connect(_effacer, &QToolButton::clicked, _champRecherche, &QLineEdit::clear);
    ligneRecherche->addWidget(_effacer);
    racine->addLayout(ligneRecherche);
    connect(_champRecherche, &QLineEdit::textChanged, this, [this](const QString& t) {
        _effacer->setVisible(!t.isEmpty());
        _onSearchChanged();
    });

    // The order in which the pages are added fixes their numbers, which redessiner uses directly:
    // 0 for loading, 1 for no product, 2 for the list.
    _corps = new QStackedWidget(this);
    _corps->setObjectName(QStringLiteral("corps"));
    auto* chargement = new QWidget(_corps);
    (new QVBoxLayout(chargement))->addWidget(indicateurChargement(chargement), 0, Qt::AlignCenter);
    _corps->addWidget(chargement);

    auto* vide = new QWidget(_corps);
    vide->setObjectName(QStringLiteral("vide"));
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch();
    // From here to the end of the method, this variable hides the function icone(); an icon needed
    // further down must be obtained before this point or by another name.
    auto* icone = new QLabel(vide);
    icone->setPixmap(pixmapIcone(QStringLiteral("inventory_2"), 48));
    lv->addWidget(icone, 0, Qt::AlignCenter);
    lv->addWidget(new QLabel(QStringLiteral("Aucun produit trouvé."), vide), 0, Qt::AlignCenter);
    auto* rafraichir = bouton(QStringLiteral("Rafraîchir"), vide, QStringLiteral("rafraichir"));
    connect(rafraichir, &QPushButton::clicked, this, [this] { _resetAndReload(); });
    lv->addWidget(rafraichir, 0, Qt::AlignCenter);
    lv->addStretch();
    _corps->addWidget(vide);

    _pageListe = new QWidget(_corps);
    auto* ll = new QVBoxLayout(_pageListe);
    ll->setContentsMargins(0, 0, 0, 0);
    _tableau = new QTableView(_pageListe);
    _tableau->setObjectName(QStringLiteral("tableauProduits"));
    _tableau->setAccessibleName(QStringLiteral("Produits"));
    // The model must be set before the columns are hidden or sized, because the header has no
    // sections until then.
    _tableau->setModel(_modele);
    _tableau->setColumnHidden(ModeleStock::Carte, true);
    _tableau->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tableau->setSelectionMode(QAbstractItemView::SingleSelection);
    _tableau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tableau->verticalHeader()->hide();
    _tableau->horizontalHeader()->setSectionResizeMode(ModeleStock::Produit, QHeaderView::Stretch);
    _tableau->setColumnWidth(ModeleStock::Icone, 36);
    _tableau->setColumnWidth(ModeleStock::CodeBarres, 140);
    _tableau->setMinimumWidth(0);
    _tableau->setContextMenuPolicy(Qt::CustomContextMenu);
    _cartes = new QListView(_pageListe);
    _cartes->setObjectName(QStringLiteral("cartesProduits"));
    _cartes->setAccessibleName(QStringLiteral("Produits"));
    _cartes->setModel(_modele);
    _cartes->setModelColumn(ModeleStock::Carte);
    _cartes->setWordWrap(true);
    _cartes->setSpacing(4);
    _cartes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _cartes->setContextMenuPolicy(Qt::CustomContextMenu);
    ll->addWidget(_tableau);
    ll->addWidget(_cartes);
    _boutonEntree = bouton(QStringLiteral("Entrée"), _pageListe, QStringLiteral("entreeSelection"));
    _boutonEntree->setToolTip(QStringLiteral("Opération sur le produit choisi"));
    connect(_boutonEntree, &QPushButton::clicked, this, [this] {
        // The two views share the model but not their selection, so the current row is taken from
        // the one on display.
        const QModelIndex i = (_tableau->isVisible() ? _tableau->currentIndex() : _cartes->currentIndex());
        if (i.isValid()) ouvrirSurLigne(i);
    });
    ll->addWidget(_boutonEntree, 0, Qt::AlignRight);
    _corps->addWidget(_pageListe);
    racine->addWidget(_corps, 1);

    // Both views receive the same connections because resizing the window can swap one for the
    // other at any time.
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(_tableau), static_cast<QAbstractItemView*>(_cartes)}) {
        connect(v, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { ouvrirSurLigne(i); });
        connect(v, &QAbstractItemView::activated, this, [this](const QModelIndex& i) { ouvrirSurLigne(i); });
        suivreDefilement(v, this, [this] { _onScroll(); });
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& p) {
            const QModelIndex i = v->indexAt(p);
            if (!i.isValid()) return;
            QMenu m(this);
            QAction* a = m.addAction(QStringLiteral("Entrée"));
            if (m.exec(v->viewport()->mapToGlobal(p)) == a) ouvrirSurLigne(i);
        });
    }

    // The veil belongs to no layout, so that it can lie over the pages; resizeEvent and setOccupe
    // have to give it the geometry of _corps by hand. The #voileOccupe selector keeps the dark
    // background off the loading indicator inside it.
    _voile = new QWidget(this);
    _voile->setObjectName(QStringLiteral("voileOccupe"));
    _voile->setAttribute(Qt::WA_StyledBackground);
    _voile->setStyleSheet(QStringLiteral("#voileOccupe{background:rgba(0,0,0,90);}"));
    (new QVBoxLayout(_voile))->addWidget(indicateurChargement(_voile), 0, Qt::AlignCenter);
    _voile->hide();
}

// A new width can cross the limit between table and cards, so the choice is made again along with
// the veil's size.
void EntreesScreen::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    _voile->setGeometry(_corps->geometry());
    redessiner();
}

void EntreesScreen::retour()
{
    allerAccueil(this);
}

// Only the exact text "oui" turns an option on; a missing key gives an empty text and counts as
// off.
bool EntreesScreen::option(const QString& cle) const { return _options.value(cle) == QLatin1String("oui"); }

void EntreesScreen::setOccupe(bool b)
{
    _occupe = b;
    _voile->setGeometry(_corps->geometry());
    _voile->setVisible(b);
    if (b) _voile->raise();
}

void EntreesScreen::majTitre()
{
    _sousTitre->setText(QLocale(QLocale::French).toString(_compteDuJour) + QStringLiteral(" Produits"));
}

// Loading is tested before emptiness, because the model is also empty during a first load and
// would otherwise announce that no product was found. The width measured is that of _corps, not of
// the window.
void EntreesScreen::redessiner()
{
    majTitre();
    if (_chargementPremiere)
        _corps->setCurrentIndex(0);
    else if (_modele->rowCount() == 0)
        _corps->setCurrentIndex(1);
    else
        _corps->setCurrentIndex(2);
    const bool large = _corps->width() >= largeurTableau;
    _tableau->setVisible(large);
    _cartes->setVisible(!large);
}

// The row number is enough whichever view the index comes from, since table and cards show the
// same rows of one model.
void EntreesScreen::ouvrirSurLigne(const QModelIndex& i)
{
    if (!i.isValid()) return;
    _showAddQuantityModal(_modele->ligne(i.row()));
}

QCoro::Task<> EntreesScreen::afficherAide()
{
    co_await afficherCommentCaMarche(this, _construireFiche());
}

// ---- Start ------------------------------------------------------------------------------------

QCoro::Task<> EntreesScreen::_loadSettings()
{
    // The screen can be closed while a coroutine waits, and the coroutine then resumes with `this`
    // gone. The QPointer becomes null in that case, which is why it is tested after a wait before
    // members are touched; the other loaders follow the same pattern.
    QPointer<EntreesScreen> self(this);
    try {
        auto& p = PreferencesService::instance().init();
        _internetOnly = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
        _idm = p.texte(QStringLiteral("idm"));
        _idSuc = p.texte(QStringLiteral("idsuc"));
        _nomSuccursale = p.texte(QStringLiteral("nomsuccursale"));
        _role = p.texte(QStringLiteral("role"));
        for (const char* cle : {"gerer_fournisseur", "vente_gros_detail", "gerer_les_produits_avec_date_expiration"})
            _options.insert(QString::fromLatin1(cle), p.texte(QString::fromLatin1(cle)));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _loadSettings : ") + QString::fromUtf8(e.what()));
    }
    _rapportIdSuc = _idSuc;
    _rapportNom = _nomSuccursale;
    _modele->definirAdmin(_role == QLatin1String("Admin"));
    redessiner();

    // The local database must be open before its columns can be added, and the columns are added
    // before the loaders start so that the local table is complete by then. An opening error is
    // logged and the start continues.
    if (!enLigne()) {
        try {
            co_await bdd().database();
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur _loadSettings : ") + QString::fromUtf8(e.what()));
        }
        if (!self) co_return;
        _ajouterColonnesUnitesEntrees();
        _addNewQteColumn();
    }
    // The loaders run together and each updates its own part of the screen.
    auto compte = _getProductCount();
    auto fournisseurs = fetchFournisseur();
    auto entrees = _loadEntreesAujourdhui();
    auto page = _loadFirstPage();
    if (enLigne()) co_await _fetchSuccursales();
    // These tasks have been running since they were created; waiting here only gathers their ends.
    // The loaders catch their own standard exceptions, so _demarre becomes true even when one of
    // them found nothing.
    co_await compte;
    co_await fournisseurs;
    co_await entrees;
    co_await page;
    if (self) self->_demarre = true;
}

// SQLite has no "add column if absent", so each column is simply tried and "duplicate column name"
// is the normal outcome once it exists. The try sits inside the loop so that one column already
// present does not prevent the next from being added.
void EntreesScreen::_ajouterColonnesUnitesEntrees()
{
    const QList<QPair<QString, QString>> colonnes = {{"type_entree", "TEXT"}, {"numero_facture", "TEXT"},
                                                     {"fournisseur", "TEXT"}, {"qte_gros", "REAL"},
                                                     {"qte_par_gros", "REAL"}, {"qte_detail", "REAL"}, {"motif", "TEXT"}};
    for (const auto& [nom, type] : colonnes) {
        try {
            bdd().execute(QStringLiteral("ALTER TABLE entre_sorties ADD COLUMN ") + nom + QLatin1Char(' ') + type + QLatin1Char(';'));
        } catch (const std::exception& e) {
            const QString erreur = QString::fromUtf8(e.what());
            if (!erreur.contains(QStringLiteral("duplicate column name"))) journal(QStringLiteral("⚠️ ") + erreur);
        }
    }
}

void EntreesScreen::_addNewQteColumn()
{
    try {
        bdd().execute(QStringLiteral("ALTER TABLE entre_sorties ADD COLUMN new_qte REAL"));
    } catch (...) {
    }
}

// Gives one result for three kinds of failure: no answer within 15 seconds or another transport
// error, an HTTP status other than 200, and unreadable JSON. Each is logged and returned as no
// value, so callers test once. The parameters are taken by value because a coroutine keeps its own
// copies across the wait, where references could dangle.
QCoro::Task<std::optional<QVariantMap>> EntreesScreen::_apiCall(QString action, QList<QPair<QString, QString>> champs)
{
    champs.prepend({QStringLiteral("action"), action});
    try {
        const ReponseApi r = co_await ApiHttp::instance().post(QStringLiteral("/zolt/mob/api_entrees.php"), champs,
                                                               std::chrono::seconds(15));
        if (!r.ok) {
            journal(QStringLiteral("API call exception [%1]: %2").arg(action, r.erreur));
            co_return std::nullopt;
        }
        if (r.statutHttp != 200) {
            journal(QStringLiteral("API [%1] HTTP error: %2").arg(action).arg(r.statutHttp));
            co_return std::nullopt;
        }
        if (!r.jsonValide) {
            journal(QStringLiteral("API call exception [%1]: réponse illisible").arg(action));
            co_return std::nullopt;
        }
        co_return convertirReponse(r.json);
    } catch (const std::exception& e) {
        journal(QStringLiteral("API call exception [%1]: %2").arg(action, QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

// ---- Products ---------------------------------------------------------------------------------

QCoro::Task<QList<QVariantMap>> EntreesScreen::_fetchProduitsPage(int offset)
{
    QList<QVariantMap> page;
    if (enLigne()) {
        // _recherche is sent already trimmed and in lower case, and the server receives the same
        // limit and offset that the local query uses, so the callers page in the same way in both
        // modes.
        const auto r = co_await _apiCall(QStringLiteral("get_produits"),
                                         champs("idm", _idm, "id_suc", _idSuc, "limit", QString::number(taillePage), "offset",
                                                QString::number(offset), "search", _recherche));
        // A failed call and an answer without a list both yield an empty page, which the callers
        // treat as the end of the products.
        if (!r || r->value(QStringLiteral("data")).typeId() != QMetaType::QVariantList) co_return page;
        for (const auto& v : r->value(QStringLiteral("data")).toList()) {
            QVariantMap l = v.toMap();
            // The code goes through bcStr here, the function data() also uses to display it.
            l.insert(QStringLiteral("barcode"), StockService::bcStr(l.value(QStringLiteral("barcode"))));
            page << l;
        }
        co_return page;
    }
    co_await bdd().database();
    co_return pageLocale(_idm, _idSuc, _recherche, offset);
}

QCoro::Task<> EntreesScreen::_loadFirstPage()
{
    QPointer<EntreesScreen> self(this);
    _chargementPremiere = true;
    _plusDePages = true;
    redessiner();
    try {
        const auto page = co_await _fetchProduitsPage(0);
        if (!self) co_return;
        _modele->remplacer(page);
        // A full page suggests that there is more. With exactly two full pages of products, a
        // third read comes back empty and settles it. After an exception this line is skipped, so
        // _plusDePages stays true and scrolling can ask again.
        _plusDePages = page.size() == taillePage;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _loadFirstPage : ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    _chargementPremiere = false;
    redessiner();
}

QCoro::Task<> EntreesScreen::_loadMoreProduits()
{
    // Scrolling calls this many times in a row; the flag lets one read through at a time, without
    // which the same offset would be read twice and its products shown twice.
    if (_chargementSuivante || !_plusDePages) co_return;
    QPointer<EntreesScreen> self(this);
    _chargementSuivante = true;
    try {
        // The offset is the number of rows already shown, so the model must hold nothing but the
        // pages read, in their order.
        const auto page = co_await _fetchProduitsPage(int(_modele->rowCount()));
        if (!self) co_return;
        _modele->ajouter(page);
        _plusDePages = page.size() == taillePage;
        // Cleared before today's entries are fetched for the new rows, so the next page can start
        // loading without waiting for them.
        _chargementSuivante = false;
        if (!page.isEmpty()) {
            QStringList ids;
            for (const auto& l : page) ids << texteOuVide(l.value(QStringLiteral("id")));
            co_await _loadEntreesAujourdhui(ids);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _loadMoreProduits : ") + QString::fromUtf8(e.what()));
        if (self) _chargementSuivante = false;
    }
}

// Empties the model first, unlike a plain _loadFirstPage, so rows from the former search are gone
// even if the new read fails.
QCoro::Task<> EntreesScreen::_resetAndReload()
{
    _modele->remplacer({});
    _plusDePages = true;
    _chargementPremiere = true;
    co_await _loadFirstPage();
}

// Starting a running timer begins its delay again: keys pressed at 0, 150 and 300 ms lead to a
// single search at 700 ms.
void EntreesScreen::_onSearchChanged() { _minuterieRecherche.start(); }

void EntreesScreen::_onScroll()
{
    if (!_plusDePages || _chargementSuivante) return;
    QAbstractItemView* v = _tableau->isVisible() ? static_cast<QAbstractItemView*>(_tableau) : _cartes;
    QScrollBar* b = v->verticalScrollBar();
    // The next page is requested 300 steps before the end of the scroll bar: from 700 when the
    // maximum is 1000, and at once when the maximum is below 300.
    if (b->value() >= b->maximum() - 300) _loadMoreProduits();
}

// A reload goes back to the first page, so it is made only where it does not disturb: near the top
// of the list, with no next page loading and an empty search field. The field itself is tested
// rather than _recherche, so text typed but not yet searched also counts.
void EntreesScreen::_surSignalStock()
{
    if (_chargementSuivante || !_champRecherche->text().trimmed().isEmpty()) return;
    QAbstractItemView* v = _tableau->isVisible() ? static_cast<QAbstractItemView*>(_tableau) : _cartes;
    if (v->verticalScrollBar()->value() > 200) return;
    const QDateTime maintenant = Horloge::maintenant();
    // Only accepted signals set _dernierSignal. Signals at 0, 4 and 12 seconds therefore give
    // reloads at 0 and 12; the one at 4 is dropped, not postponed.
    if (_dernierSignal.isValid() && _dernierSignal.secsTo(maintenant) < 10) return;
    _dernierSignal = maintenant;
    _loadFirstPage();
}

// Without identifiers it replaces the day's totals; with those of a new page it adds to them.
// Online, the request covers the whole day either way, since the identifiers are used only by the
// local query.
QCoro::Task<> EntreesScreen::_loadEntreesAujourdhui(QStringList idsProduits)
{
    QPointer<EntreesScreen> self(this);
    try {
        Lignes lignes;
        if (enLigne()) {
            const auto r = co_await _apiCall(QStringLiteral("get_entrees_jour"), champs("idm", _idm, "id_suc", _idSuc, "date", aujourdhui()));
            if (r)
                for (const auto& v : r->value(QStringLiteral("data")).toList()) lignes << v.toMap();
        } else {
            co_await bdd().database();
            lignes = entreesLocales(_idm, _idSuc, aujourdhui(), idsProduits);
        }
        if (!self) co_return;
        QHash<QString, double> m;
        for (const auto& l : lignes) {
            const QString id = StockService::bcStr(l.value(QStringLiteral("id_produit")));
            if (id.isEmpty()) continue;
            m.insert(id, StockService::_toDouble(l.value(QStringLiteral("totalQte"))));
        }
        // Replacing also removes products that no longer have an entry, which merging cannot do:
        // there, a product absent from the answer keeps its former total.
        if (idsProduits.isEmpty())
            _entreesJour = m;
        else
            for (auto it = m.cbegin(); it != m.cend(); ++it) _entreesJour.insert(it.key(), it.value());
        _modele->rafraichir();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _loadEntreesAujourdhui : ") + QString::fromUtf8(e.what()));
    }
}

// Changes the subtitle alone, so it can run beside the other loaders without affecting which page
// is on display. A refused call shows 0.
QCoro::Task<> EntreesScreen::_getProductCount()
{
    QPointer<EntreesScreen> self(this);
    try {
        int n = 0;
        if (enLigne()) {
            const auto r = co_await _apiCall(QStringLiteral("get_product_count"), champs("idm", _idm, "id_suc", _idSuc, "date", aujourdhui()));
            if (r) n = int(StockService::_toDouble(r->value(QStringLiteral("count"))));
        } else {
            co_await bdd().database();
            n = compteLocal(_idm, _idSuc);
        }
        if (!self) co_return;
        _compteDuJour = n;
        majTitre();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _getProductCount : ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> EntreesScreen::fetchFournisseur()
{
    QPointer<EntreesScreen> self(this);
    QList<QVariantMap> liste;
    try {
        if (enLigne()) {
            const auto r = co_await _apiCall(QStringLiteral("get_fournisseurs"), champs("idm", _idm, "id_suc", _idSuc));
            if (r && r->value(QStringLiteral("data")).typeId() == QMetaType::QVariantList)
                for (const auto& v : r->value(QStringLiteral("data")).toList()) liste << v.toMap();
        } else {
            co_await bdd().database();
            liste = bdd().rawQuery(QStringLiteral("SELECT * FROM fournisseurs WHERE idm = ? AND status = '0'"), valeurs(_idm));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur fetchFournisseur : ") + QString::fromUtf8(e.what()));
        // An error midway drops what was already read, so the screen receives either a complete
        // list or an empty one.
        liste.clear();
    }
    if (self) _fournisseurs = liste;
}

QCoro::Task<> EntreesScreen::_fetchSuccursales()
{
    QPointer<EntreesScreen> self(this);
    try {
        const auto liste = co_await loadSuccursalesList(bdd(), _idm, true);
        if (self) _succursales = liste;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur _fetchSuccursales: ") + QString::fromUtf8(e.what()));
    }
}

// Brings the screen in line with a movement without reading the list again, which keeps the scroll
// position and selection. A product that is not among the loaded rows still has its daily total
// updated.
void EntreesScreen::appliquerMouvement(const QString& idProduit, double nouvelleQte, double pa, double pv, double entree)
{
    for (int r = 0; r < _modele->rowCount(); ++r) {
        QVariantMap l = _modele->ligne(r);
        if (texteOuVide(l.value(QStringLiteral("id"))) != idProduit) continue;
        l.insert(QStringLiteral("qte"), nouvelleQte);
        l.insert(QStringLiteral("pa"), pa);
        l.insert(QStringLiteral("pv"), pv);
        _modele->modifier(r, l);
    }
    // The total accumulates: 5 already entered and 3 more give 8. A zero or negative `entree`
    // changes the quantity and prices above but not today's entries.
    if (entree > 0) _entreesJour.insert(idProduit, _entreesJour.value(idProduit, 0.0) + entree);
    _modele->rafraichir();
    _getProductCount();
}

void EntreesScreen::_showAddQuantityModal(const QVariantMap& produit) { ouvrirMouvementStock(this, produit); }

// ---- Upload -----------------------------------------------------------------------------------

QCoro::Task<> EntreesScreen::envoiEntrees()
{
    QPointer<EntreesScreen> self(this);
    // The veil stays up during the upload. Exceptions are turned into text below, so as long as
    // the screen exists the method reaches the line that lifts it.
    setOccupe(true);
    QString erreur;
    bool envoye = false;
    try {
        // `erreur` lives in the coroutine's own frame, so its address stays valid while the upload
        // is awaited.
        envoye = co_await envoyerMouvementsEnAttente(&erreur);
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    // The user is told of a success only. Other outcomes go to the log, where "Aucune donnée" is
    // written without the warning prefix because having nothing to send is an ordinary case.
    if (envoye)
        BarreMessage::afficher(this, QStringLiteral("Export réussi"), BarreMessage::vert());
    else
        journal(erreur == QStringLiteral("Aucune donnée") ? erreur : QStringLiteral("⚠️ envoiEntrees : ") + erreur);
    setOccupe(false);
}
}
