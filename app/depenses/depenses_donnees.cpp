/*
 * Gives the expense screens their data: it reads and writes the "depenses" table in SQLite, makes
 * the matching server requests, uploads pending rows and builds the exit voucher. A row is live
 * with status "0" and cancelled with "1", and waits for upload while etat is "no". The local
 * functions work at once and count on the caller having opened the database, while the remote ones
 * are coroutines. Loading and cancelling on the server throw on failure, whereas suggestions and
 * the online worker list log it and return what they have. Rows from either source become a
 * Depense, which versMap turns back into a map by column name.
 */
#include "depenses/depenses_donnees.h"
#include "impression/impression_routee.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/colonne_sqlite.h"
#include "services/database_service.h"
#include "services/envoi_par_lots.h"
#include "services/nombres.h"
#include "services/pdf/bon_a4.h"
#include "services/preferences_service.h"
#include "services/schema/version_v75.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QRegularExpression>
#include <sqlite3.h>
#include <stdexcept>

namespace zolt::depenses {

namespace {
const QString formatJour_depenses_donnees = QStringLiteral("yyyy-MM-dd");

// Runs the statements in order, stops at the first failure and does not pass it on. An empty
// prefix keeps the failure out of the journal too.
void executerSansErreur(const QStringList& instructions, const QString& prefixe)
{
    for (const QString& sql : instructions) {
        try {
            bdd().execute(sql);
        } catch (const std::exception& e) {
            // The column is normally already there; the next statements of this step are skipped.
            if (!prefixe.isEmpty()) journal(prefixe + QString::fromUtf8(e.what()));
            return;
        }
    }
}

// Lowers the row's text but not the search, so recherche is expected in lower case. A null value
// counts as empty text.
bool contient(const QVariant& v, const QString& recherche) { return texteOuVide(v).toLower().contains(recherche); }
}

Contexte lireContexte()
{
    const auto& p = prefs();
    Contexte c;
    c.idm = p.texte(QStringLiteral("idm"));
    c.idsuc = p.texte(QStringLiteral("idsuc"));
    c.nomsuccursale = p.texte(QStringLiteral("nomsuccursale"));
    c.nom = p.texte(QStringLiteral("nom"));
    c.email = p.texte(QStringLiteral("email"));
    c.role = p.texte(QStringLiteral("role"));
    // Exactly "oui" selects the online mode; a missing preference or another word means local.
    c.enLigne = p.texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    return c;
}

// Can be run at each opening: the table is created when absent, and missing columns are added to
// an older one. Failures do not reach the caller.
void preparerTable(bool avecRepriseTypeEtMode)
{
    auto& db = bdd();
    try {
        if (db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='depenses'")).isEmpty())
            db.execute(QStringLiteral(
                "CREATE TABLE depenses (id INTEGER PRIMARY KEY AUTOINCREMENT, motif TEXT, categorie TEXT, montant REAL, mois TEXT, annee TEXT, "
                "date_operation TEXT, beneficiaire TEXT, user TEXT, status TEXT, delete_user TEXT NOT NULL DEFAULT 'no', "
                "delete_time TEXT NOT NULL DEFAULT 'no', id_user TEXT, idm TEXT DEFAULT NULL, etat TEXT DEFAULT \"no\", "
                "id_enligne INTEGER NOT NULL DEFAULT 0, iu TEXT DEFAULT NULL, devise TEXT, type_depense TEXT, mode_paiement TEXT, "
                "id_suc TEXT DEFAULT NULL)"));
        // A table made here gets the indexes its writes look rows up by.
        index_ecriture::creer(db.db(), table);
    } catch (const std::exception& e) {
        // Logged without returning, so the column additions are still tried.
        journal(QStringLiteral("Erreur création table: ") + QString::fromUtf8(e.what()));
    }
    executerSansErreur({QStringLiteral("ALTER TABLE depenses ADD COLUMN delete_user TEXT DEFAULT 'no'"),
                        QStringLiteral("ALTER TABLE depenses ADD COLUMN delete_time TEXT DEFAULT 'no'")},
                       {});
    // A call of its own, because the previous one stops at its first failure: where delete_user
    // already exists, a shared list would never reach devise.
    executerSansErreur({QStringLiteral("ALTER TABLE depenses ADD COLUMN devise TEXT DEFAULT ''")}, {});
    if (!avecRepriseTypeEtMode) return;
    try {
        // SQLite refuses a column that exists, so on later openings this line throws and the empty
        // handler skips the two updates. Values left blank since then are not overwritten. A table
        // just created has both columns and ends here as well.
        db.execute(QStringLiteral("ALTER TABLE depenses ADD COLUMN type_depense TEXT"));
        db.execute(QStringLiteral("ALTER TABLE depenses ADD COLUMN mode_paiement TEXT"));
        // Only the opening that added the columns fills them.
        db.update(table, {{QStringLiteral("mode_paiement"), QStringLiteral("Cash")}}, QStringLiteral("mode_paiement IS NULL OR mode_paiement = ''"));
        db.update(table, {{QStringLiteral("type_depense"), QStringLiteral("Charge")}}, QStringLiteral("type_depense IS NULL OR type_depense = ''"));
    } catch (const std::exception&) {
    }
}

// A chosen branch wins: "12" gives "12". With no choice an administrator gets an empty text, which
// depensesLocales takes as no branch condition, and another user gets their own branch.
QString filtreSuccursale(const QString& choisie, const Contexte& c)
{
    if (!choisie.isEmpty()) return choisie;
    return c.admin() ? QString() : c.idsuc;
}

QVariantMap Depense::versMap() const
{
    // An expense made by deMap returns the map it came from, with columns that have no field here;
    // changing its fields would therefore not show in the result. One read by depensesLocales has
    // no such map and is rebuilt from its fields.
    if (!ligne.isEmpty()) return ligne;
    return {{QStringLiteral("id"), id},
            {QStringLiteral("iu"), iu},
            {QStringLiteral("motif"), motif},
            {QStringLiteral("categorie"), categorie},
            {QStringLiteral("montant"), montant},
            {QStringLiteral("devise"), devise},
            {QStringLiteral("date_operation"), dateOperation},
            {QStringLiteral("beneficiaire"), beneficiaire},
            {QStringLiteral("user"), user},
            {QStringLiteral("type_depense"), typeDepense},
            {QStringLiteral("mode_paiement"), modePaiement},
            {QStringLiteral("status"), status},
            {QStringLiteral("idm"), idm},
            {QStringLiteral("id_suc"), idSuc}};
}

// Tolerates incomplete rows: a missing text becomes empty and an id that is not a number becomes
// 0.
Depense Depense::deMap(const QVariantMap& l)
{
    Depense d;
    const auto texte = [&l](const char* cle) { return texteOuVide(l.value(QString::fromLatin1(cle))); };
    d.id = l.value(QStringLiteral("id")).toLongLong();
    d.iu = texte("iu");
    d.motif = texte("motif");
    d.categorie = texte("categorie");
    d.montant = nombres::lireDecimal(l.value(QStringLiteral("montant")));
    d.devise = texte("devise");
    d.dateOperation = texte("date_operation");
    d.beneficiaire = texte("beneficiaire");
    d.user = texte("user");
    d.typeDepense = texte("type_depense");
    d.modePaiement = texte("mode_paiement");
    d.status = texte("status");
    d.idm = texte("idm");
    d.idSuc = texte("id_suc");
    // Keeps the whole source row, which versMap gives back unchanged.
    d.ligne = l;
    return d;
}

QList<Depense> depensesLocales(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin)
{
    // Only what the list, its search, its voucher and its cancellation read: a month may hold
    // thousands of rows, each read straight from the statement into its expense.
    QString sql = QStringLiteral("SELECT id, iu, motif, categorie, montant, devise, date_operation, beneficiaire, user, type_depense, mode_paiement, "
                                 "status, idm, id_suc FROM depenses WHERE status = ? AND idm = ?");
    // The arguments must follow the order of the question marks, so the optional branch value is
    // added at the same moment as its condition.
    QVariantList args{QStringLiteral("0"), idm};
    if (!idSuc.isEmpty()) {
        sql += QStringLiteral(" AND id_suc = ?");
        args << idSuc;
    }
    // The text range first, so that the index on (idm, date_operation) narrows the rows to the
    // period; the day test then keeps exactly the rows whose day reads within it.
    sql += QStringLiteral(" AND date_operation >= ? AND date_operation < ? AND date(substr(date_operation, 1, 10)) BETWEEN date(?) AND date(?) "
                          "ORDER BY id DESC");
    // The text range excludes its end, hence the added day: a value for the 31st with "14:30"
    // behind it sorts after the bare 31st, but before the 1st of the next month, and is kept. The
    // second pair compares whole days and includes both ends, so it takes the dates unchanged.
    args << debut.toString(formatJour_depenses_donnees) << fin.addDays(1).toString(formatJour_depenses_donnees)
         << debut.toString(formatJour_depenses_donnees) << fin.toString(formatJour_depenses_donnees);
    QList<Depense> lignes;
    // Motifs, categories, beneficiaries, cashiers and the like repeat over a month.
    TextesPartages motifs, categories, devises, beneficiaires, utilisateurs, types, modes, statuts, marchands, succursales;
    // Columns are read by position, from 0 for id to 13 for id_suc; a change in the SELECT list
    // has to be repeated here.
    bdd().db().parcourir(sql, args, [&](sqlite3_stmt* st) {
        Depense d;
        d.id = sqlite3_column_int64(st, 0);
        // Read without the sharing used for the repeated texts, as a voucher number is not
        // expected to recur from row to row.
        d.iu = texteOuVideDeColonne(st, 1);
        d.motif = motifs.texte(st, 2);
        d.categorie = categories.texte(st, 3);
        d.montant = nombres::lireDecimal(valeurColonne(st, 4));
        d.devise = devises.texte(st, 5);
        d.dateOperation = texteOuVideDeColonne(st, 6);
        d.beneficiaire = beneficiaires.texte(st, 7);
        d.user = utilisateurs.texte(st, 8);
        d.typeDepense = types.texte(st, 9);
        d.modePaiement = modes.texte(st, 10);
        d.status = statuts.texte(st, 11);
        d.idm = marchands.texte(st, 12);
        d.idSuc = succursales.texte(st, 13);
        lignes << std::move(d);
    });
    return lignes;
}

// The parameters are taken by value because the coroutine goes on after the caller's arguments may
// have gone.
QCoro::Task<QList<QVariantMap>> depensesDistantes(QString idm, QString idSuc, QDate debut, QDate fin)
{
    const ReponseApi r = co_await ApiHttp::instance().postLecture(
        scriptDepenses,
        champsDe("action", QStringLiteral("get_depenses"), "idm", idm, "id_suc", idSuc, "date_debut", debut.toString(formatJour_depenses_donnees), "date_fin",
                 fin.toString(formatJour_depenses_donnees)),
        std::chrono::seconds(15));
    // A failed exchange, a bad HTTP status and a server refusal give the same exception, so the
    // caller cannot mistake a failure for an empty period.
    if (!r.ok || r.statutHttp != 200 || !r.succes()) throw std::runtime_error("Erreur chargement distant");
    QList<QVariantMap> lignes;
    for (const auto& v : r.json.value(QStringLiteral("data")).toArray()) {
        QVariantMap l = v.toObject().toVariantMap();
        // Amounts and row numbers may come as text.
        bool ok = false;
        // Going through text accepts both forms: the number 12.5 and the text " 12.5 " give 12.5,
        // while "abc" or a missing amount gives 0.
        const double m = l.value(QStringLiteral("montant")).toString().trimmed().toDouble(&ok);
        l[QStringLiteral("montant")] = ok ? m : 0.0;
        const qint64 id = l.value(QStringLiteral("id")).toString().trimmed().toLongLong(&ok);
        // Written back into the map, so that deMap and later versMap carry real numbers. An
        // unreadable id becomes 0.
        l[QStringLiteral("id")] = ok ? id : 0;
        lignes << l;
    }
    co_return lignes;
}

// The branch condition is fixed here, unlike in depensesLocales, where an empty branch removes it,
// and no period limits the rows.
Lignes depensesDeLaSuccursale(const QString& idm, const QString& idSuc)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM depenses WHERE status = ? AND idm = ? AND id_suc = ? ORDER BY id DESC"),
                          {QStringLiteral("0"), idm, idSuc});
}

bool visibleDepense(const Depense& d, const QString& recherche)
{
    const auto contientTexte = [&recherche](const QString& t) { return t.toLower().contains(recherche); };
    // The date is compared as stored text, so typing "-03-" finds the expenses of March. The
    // beneficiary and the amount are not searched.
    return recherche.isEmpty() || contientTexte(d.motif) || contientTexte(d.categorie) || contientTexte(d.dateOperation);
}

bool visibleRetrait(const QVariantMap& l, const QString& recherche)
{
    if (recherche.isEmpty()) return true;
    const QVariant motif = l.value(QStringLiteral("motif"));
    // The category is looked at only when the motif is null or missing; an empty motif is searched
    // as it is, finds nothing and hides the row.
    if (!motif.isNull() && motif.isValid()) return contient(motif, recherche);
    const QVariant reseau = l.value(QStringLiteral("categorie"));
    return !reseau.isNull() && reseau.isValid() && contient(reseau, recherche);
}

// Gives the day, then "à" and the time on 24 hours: five past nine in the evening ends in "à
// 21:05".
QString momentAnnulation(const QDateTime& t)
{
    return t.toString(formatJour_depenses_donnees) + QStringLiteral(" à ") + t.toString(QStringLiteral("HH:mm"));
}

// The row stays in the table with its author and time of cancellation; it leaves the lists because
// they ask for status "0".
void annulerLocal(const QVariant& id, const QString& utilisateur, const QString& moment)
{
    bdd().update(table,
                 {{QStringLiteral("status"), QStringLiteral("1")},
                  {QStringLiteral("delete_user"), utilisateur},
                  {QStringLiteral("delete_time"), moment}},
                 QStringLiteral("id = ?"), {id});
}

QCoro::Task<> annulerDistant(QVariant id, QString utilisateur, QString moment)
{
    const ReponseApi r = co_await ApiHttp::postUnique(scriptDepenses,
                                                      champsDe("action", QStringLiteral("update_status"), "id", id.toString(), "status",
                                                               QStringLiteral("1"), "delete_user", utilisateur, "delete_time", moment),
                                                      std::chrono::seconds(10));
    // Checked from the outside in: the exchange, then the HTTP status, then the server's own
    // answer, whose message is passed on when it has one. The caller shows the text to the user.
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) throw std::runtime_error("Erreur mise à jour");
    if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur") : r.message()).toStdString());
}

// Looks at the number alone, whatever the merchant, the branch or the status, so the number of a
// cancelled expense still counts as taken.
bool numeroExiste(const QString& iu)
{
    RequeteOptions o;
    o.columns = QStringList{QStringLiteral("id")};
    o.where = QStringLiteral("iu = ?");
    o.whereArgs = {iu};
    o.limit = 1;
    return !bdd().query(table, o).isEmpty();
}

// Returns the row as the table holds it, including the id and the column defaults that the given
// map may lack, or an empty map if it is not found. The map must carry iu, idm and id_suc, which
// serve to find it again.
QVariantMap enregistrerRetrait(const QVariantMap& ligne)
{
    bdd().insert(table, ligne, Conflit::Remplacer);
    // Read back by its own key, merchant and branch: the row just written.
    RequeteOptions o;
    o.where = QStringLiteral("iu = ? AND idm = ? AND id_suc = ?");
    o.whereArgs = QVariantList{ligne.value(QStringLiteral("iu")), ligne.value(QStringLiteral("idm")), ligne.value(QStringLiteral("id_suc"))};
    o.limit = 1;
    const Lignes relue = bdd().query(table, o);
    return relue.isEmpty() ? QVariantMap{} : relue.first();
}

nombres::Saisie lireMontantSaisi(const QString& texte, const QString& devise) { return nombres::lireSaisieMontant(texte, devise); }

QStringList suggestions(const QString& colonne, const QString& texte, const QString& idm, const QString& idSuc)
{
    // An empty text would turn into a pattern that matches every value.
    if (texte.isEmpty()) return {};
    QStringList r;
    try {
        // The column is one of two fixed names, never the user's text.
        const QString c = colonne == QLatin1String("motif") ? QStringLiteral("motif") : QStringLiteral("beneficiaire");
        // A column name cannot be a bound parameter, so it is placed in the statement itself; the
        // typed text stays bound, between two % signs to match anywhere in the value.
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT %1 AS v FROM depenses WHERE %1 LIKE ? AND idm = ? AND id_suc = ? LIMIT 5").arg(c),
                                            {QLatin1Char('%') + texte + QLatin1Char('%'), idm, idSuc}))
            r << texteOuVide(l.value(QStringLiteral("v")));
    } catch (const std::exception& e) {
        // Logged and not thrown, so a failed lookup just leaves the field without suggestions.
        journal(QStringLiteral("Erreur recherche provenances: ") + QString::fromUtf8(e.what()));
    }
    return r;
}

// Both modes give rows with "nom" and "iu" for the whole merchant, without a branch filter, so the
// caller handles them alike. An online failure is logged and gives an empty list.
QCoro::Task<QList<QVariantMap>> travailleurs(Contexte c)
{
    QList<QVariantMap> r;
    if (!c.enLigne) {
        co_await bdd().database();
        RequeteOptions o;
        o.columns = QStringList{QStringLiteral("nom"), QStringLiteral("iu")};
        o.where = QStringLiteral("status = ? AND idm = ?");
        o.whereArgs = QVariantList{QStringLiteral("0"), c.idm};
        co_return bdd().query(QStringLiteral("travailleurs"), o);
    }
    const ReponseApi rep = co_await ApiHttp::instance().postLecture(
        scriptDepenses, champsDe("action", QStringLiteral("get_travailleurs"), "idm", c.idm, "id_suc", QString()), std::chrono::seconds(12));
    if (!rep.ok) {
        journal(QStringLiteral("Exception API travailleurs : ") + rep.erreur);
    } else if (rep.statutHttp != 200) {
        journal(QStringLiteral("HTTP erreur travailleurs : ") + QString::number(rep.statutHttp));
    } else if (!rep.succes()) {
        journal(QStringLiteral("Erreur API travailleurs : ") + rep.message());
    } else {
        for (const auto& v : rep.json.value(QStringLiteral("data")).toArray()) {
            const QJsonObject o = v.toObject();
            QVariantMap t;
            t[QStringLiteral("nom")] = texteOuVide(o.value(QStringLiteral("nom")).toVariant());
            t[QStringLiteral("iu")] = texteOuVide(o.value(QStringLiteral("iu")).toVariant());
            r << t;
        }
    }
    co_return r;
}

// Status is not part of the condition, so cancelled rows still waiting are returned as well.
Lignes enAttente(const QString& idm, const QString& idSuc)
{
    RequeteOptions o;
    o.where = QStringLiteral("idm = ? AND id_suc = ? AND etat = ?");
    o.whereArgs = {idm, idSuc, QStringLiteral("no")};
    return bdd().query(table, o);
}

QCoro::Task<ResultatEnvoi> envoyer(QString idm, QString idSuc, int taille, std::chrono::milliseconds delai)
{
    // Within the table's turn of the uploads: a second one asked meanwhile, or the background pass,
    // reads the rows once this one marked them, and sends none of them again.
    EnvoiEnAttente attente;
    attente.table = table;
    attente.condition = QStringLiteral("idm = ? AND id_suc = ?");
    attente.arguments = {idm, idSuc};
    const ResultatEnAttente fait = co_await envoyerEnAttente(attente, [idm, idSuc, taille, delai](const Lignes& lignes) -> QCoro::Task<QString> {
        EnvoiParLots envoi;
        envoi.script = scriptEnvoi;
        envoi.champLignes = table;
        envoi.champs = champsDe("idm", idm, "idsuc", idSuc);
        // Zero or a negative size means one batch for everything: with 1200 rows the size becomes
        // 1200.
        envoi.taille = taille > 0 ? taille : int(lignes.size());
        envoi.delai = delai;
        co_return co_await envoyerParLots(envoi, lignes);
    });
    ResultatEnvoi r;
    r.erreur = fait.refus;
    // After a refusal only the error is filled in; the counts are copied from a successful upload.
    if (!r.erreur.isEmpty()) co_return r;
    r.envoyees = fait.lignes;
    r.marquees = fait.marquees;
    co_return r;
}

// The heading comes from the preferences and the rest from the row, so the cashier printed is the
// one recorded with the expense, not necessarily the user who prints it.
QByteArray bonDeSortie(const QVariantMap& l)
{
    const auto& p = prefs();
    BonA4 bon;
    bon.succursale = p.texte(QStringLiteral("nomsuccursale"));
    bon.info = p.texte(QStringLiteral("info"));
    bon.adresse = p.texte(QStringLiteral("adresse"));
    bon.telephone = p.texte(QStringLiteral("telephone"));
    bon.titre = QStringLiteral("BON DE SORTIE");
    bon.numero = texteOuVide(l.value(QStringLiteral("iu")));
    bon.date = texteOuVide(l.value(QStringLiteral("date_operation")));
    bon.details = {{QStringLiteral("Motif:"), texteOuVide(l.value(QStringLiteral("motif")))},
                   {QStringLiteral("Bénéficiaire:"), texteOuVide(l.value(QStringLiteral("beneficiaire")))},
                   {QStringLiteral("Caissier(ère):"), texteOuVide(l.value(QStringLiteral("user")))},
                   {QStringLiteral("Catégorie:"), texteOuVide(l.value(QStringLiteral("categorie")))}};
    // lireDecimal comes first because the row may hold the amount as a number or as text.
    bon.montant = nombres::montantDeuxDecimales(nombres::lireDecimal(l.value(QStringLiteral("montant")))) + QLatin1Char(' ') +
                  texteOuVide(l.value(QStringLiteral("devise")));
    bon.signatures = QStringList{QStringLiteral("Bénéficiaire"), QStringLiteral("Caissier")};
    return construireBonA4(bon);
}

QCoro::Task<bool> imprimerBonDeSortie(QVariantMap ligne, UsageImpression usage)
{
    // Built before the print call, so the same finished bytes are handed over whatever layout is
    // asked for.
    const QByteArray pdf = bonDeSortie(ligne);
    // The voucher stays A4 whatever page the printer proposes.
    const bool imprime = co_await ImpressionRoutee::layoutPdf(constructeurFixe(pdf), usage);
    co_return imprime;
}
}
