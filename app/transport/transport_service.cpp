/*
 * Carries a trip from opening to closing. `ouvrirCourse` records its row and saves the trip in the
 * preferences, `vendre` reads it back from there to build the receipts, and `cloturer` frees the
 * seats, stamps those receipts and erases it, so a sale or a closing needs an opened trip. Those
 * steps branch on `enLigne`: online they post to the server and wait for its verdict, offline they
 * write the local SQLite database in rows marked for a later upload. Reference lists, daily totals
 * and the passenger list are read around that cycle, and currencies are kept apart throughout.
 */
#include "transport/transport_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/colonne_sqlite.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sync_registry.h"
#include "services/transport_api.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <chrono>
#include <sqlite3.h>
#include <vector>

namespace zolt::transport {

namespace {
const QString scriptCourses = QStringLiteral("/zolt/mob/api_courses.php");
// Also bounds the receipt upload of `envoiVente`, which goes to another script.
constexpr auto delaiCourses = std::chrono::seconds(30);

// One compact UTF-8 text, so that a whole row travels as a single form field. Only maps and lists
// make a document: a bare number or string would give an empty text.
QString json(const QVariant& v)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
}

// A write inside a transaction marks the row for upload itself (the gateway's own writes do).
QVariantMap aEnvoyer(const QString& table, QVariantMap ligne)
{
    // A table the registry knows no state column for keeps its row unchanged. Without the mark, a
    // row written through a `Transaction` would not be picked as pending.
    if (const auto col = SyncRegistry::etatColDe(table)) ligne.insert(*col, QStringLiteral("no"));
    return ligne;
}

// Same conditions as the local queries, except the merchant, which `TransportApi::lister` takes as
// its own argument.
QVariantMap filtreSuccursale(const Contexte& c)
{
    return {{QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("id_suc"), c.idsuc}};
}

// Reads the live rows of one table for the branch, sorted on one column. The parameters are taken
// by value because the coroutine suspends: references to a caller's temporaries would be dangling
// when it resumes.
QCoro::Task<QVariantList> listeReference(Contexte c, QString table, QString colonne, bool sansCasse)
{
    if (c.enLigne) {
        const QString sens = QStringLiteral("asc");
        const QVariantMap filtre = filtreSuccursale(c);
        co_return co_await TransportApi::lister(c.idm, colonne, sens, table, filtre);
    }
    // Must be awaited before the first use of `bdd()` in this branch.
    co_await DatabaseService::instance().init();
    QVariantList l;
    // With NOCASE "bagage" sorts before "Zone"; in SQLite's plain byte order the capital comes
    // first. NOCASE folds ASCII letters only, so accented ones still sort by their bytes.
    const QString ordre = sansCasse ? colonne + QStringLiteral(" COLLATE NOCASE") : colonne;
    // Table and column names cannot be bound in SQL, so they are spliced into the text; the
    // callers below pass literals. The values themselves go through the placeholders.
    for (const auto& r : bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY %2").arg(table, ordre),
                                        {c.idm, c.idsuc}))
        l << r;
    co_return l;
}

// The answer of api_courses.php: a status other than 200 counts as a server error.
QCoro::Task<QJsonObject> posterCourses(ChampsFormulaire champs)
{
    // Callers have two kinds of failure to handle: an exception when no readable answer came, and
    // a returned object whose `status` is not "success" when the server refused.
    const ReponseApi r = co_await ApiHttp::postUnique(scriptCourses, champs, delaiCourses);
    if (!r.ok) throw ErreurTransport(r.erreur.isEmpty() ? QStringLiteral("Serveur injoignable") : r.erreur);
    // Tested before the JSON, so an error page in HTML is reported as a server error and not as an
    // unreadable answer.
    if (r.statutHttp != 200) co_return QJsonObject{{"status", "error"}, {"message", "Erreur serveur"}};
    if (!r.jsonValide) throw ErreurTransport(QStringLiteral("Réponse illisible : ") + r.erreurJson);
    co_return r.json;
}

// Turns a list of {devise, total} into a map. A currency listed twice keeps its last total, since
// `insert` replaces and does not add.
QMap<QString, double> parDevise(const QVariant& liste)
{
    QMap<QString, double> m;
    for (const QVariant& v : TransportApi::liste(liste)) {
        const QVariantMap e = v.toMap();
        m.insert(texte(e.value(QStringLiteral("devise"))), nombre(e.value(QStringLiteral("total"))));
    }
    return m;
}

// Goes through text so that 12 and "12" both give 12. Anything that is not a whole number, such as
// "12.5", an empty text or a missing value, gives 0.
int entier(const QVariant& v)
{
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    return ok ? n : 0;
}
}

// A snapshot of the merchant, the branch and the mode, passed by value so that one operation keeps
// the same mode from start to end even if the preferences change meanwhile. Only the exact text
// "oui" means online; any other value works locally.
Contexte Contexte::lire()
{
    auto& p = prefs();
    return {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), p.texte(QStringLiteral("internet_only")) == QLatin1String("oui")};
}

double nombre(const QVariant& v) { return nombres::lireDecimal(v); }

// A missing map key and an SQL NULL both read as an empty text, which lets callers test
// `isEmpty()` alone.
QString texte(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }

// An entry the reader refuses becomes 0 and raises no error. The typed text is kept separately by
// the callers: `ouvrirCourse` saves it with the trip and `cloturer` stamps it on the receipts.
double kilometresSaisis(const QString& texte)
{
    const nombres::Saisie s = nombres::lireSaisie(texte, {.decimales = 3, .maximum = kilometrageMaximal});
    return s ? s.valeur : 0.0;
}

QString formatMontant(double montant, const QString& devise)
{
    // CDF and FC are two codes for the same sign. A code absent from the table stands as its own
    // symbol, so an amount in XOF is preceded by "XOF".
    static const QMap<QString, QString> symboles = {{"USD", "$"}, {"EUR", "€"}, {"GBP", "£"}, {"JPY", "¥"}, {"CDF", "FC"}, {"FC", "FC"}};
    return symboles.value(devise, devise) + QLatin1Char(' ') + nombres::montantDeuxDecimales(montant);
}

// Short form without padding zeros: 1250.0 gives "1250" and 12.5 gives "12.5". Fifteen significant
// digits hide the binary noise of doubles, so 0.1 + 0.2 shows as "0.3".
QString montantCourt(double v)
{
    if (!nombres::aDesDecimales(v)) return QString::number(qint64(std::llround(v)));
    return QString::number(v, 'g', 15);
}

// Both branches fill the counters and the two maps per currency; the end of the method then
// completes them, so that each listed currency has a sale, an expense and a balance. `jour` is
// compared as text with `date_operation`, which this code writes as yyyy-MM-dd.
QCoro::Task<Stats> chargerStats(Contexte c, QString jour)
{
    Stats s;
    if (c.enLigne) {
        const ChampsFormulaire champs = champsDe("action", QStringLiteral("stats_dashboard"), "idm", c.idm, "id_suc", c.idsuc, "date", jour);
        const QVariantMap r = co_await TransportApi::post(champs);
        const QVariantMap compteurs = r.value(QStringLiteral("compteurs")).toMap();
        // The counters come under the names of the tables counted in the local branch.
        s.passagers = entier(compteurs.value(QStringLiteral("passagers")));
        s.sieges = entier(compteurs.value(QStringLiteral("sieges_engins")));
        s.destinations = entier(compteurs.value(QStringLiteral("destination_libelle")));
        s.locations = entier(compteurs.value(QStringLiteral("loc_items")));
        s.ventes = parDevise(r.value(QStringLiteral("ventes")));
        s.depenses = parDevise(r.value(QStringLiteral("depenses")));
        // Currencies of the sales first, then those found only in the expenses. Sales in CDF and
        // USD with expenses in EUR and USD give CDF, USD, EUR.
        for (const QString& d : s.ventes.keys()) s.devises << d;
        for (const QString& d : s.depenses.keys())
            if (!s.devises.contains(d)) s.devises << d;
    } else {
        co_await DatabaseService::instance().init();
        auto& db = bdd();
        // Counts the live rows of the branch whatever their day; only the money below is limited
        // to `jour`. The table name is spliced in, so it has to stay a literal of this code.
        const auto compter = [&](const char* table) {
            return db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE status = '0' AND idm = ? AND id_suc = ?").arg(QString::fromLatin1(table)),
                               {c.idm, c.idsuc})
                .value(0).value(QStringLiteral("n")).toInt();
        };
        s.passagers = compter("passagers");
        s.sieges = compter("sieges_engins");
        s.destinations = compter("destination_libelle");
        s.locations = compter("loc_items");
        const QVariantList a{c.idm, c.idsuc, jour};
        // The two halves of the union have three placeholders each, hence the same three values
        // given twice. UNION ALL may repeat a currency, which the outer DISTINCT removes.
        for (const auto& r : db.rawQuery(QStringLiteral("SELECT DISTINCT devise FROM (SELECT devise FROM ventes WHERE status = '0' AND idm = ? AND id_suc = ? AND date_operation = ? "
                                                        "UNION ALL SELECT devise FROM depenses WHERE status = '0' AND idm = ? AND id_suc = ? AND date_operation = ?) "
                                                        "WHERE devise IS NOT NULL"),
                                         a + a))
            s.devises << r.value(QStringLiteral("devise")).toString();
        // The net of each receipt is summed per currency: a price of 100 with 10 off and 16 of tax
        // counts for 106. Receipts without a currency are left out, as in the list above, so no
        // total lacks its entry in `devises`.
        for (const auto& r : db.rawQuery(QStringLiteral("SELECT devise, SUM(tot_pv - remise + tva) AS t FROM ventes WHERE status = '0' AND idm = ? AND id_suc = ? "
                                                        "AND date_operation = ? AND devise IS NOT NULL GROUP BY devise"), a))
            s.ventes.insert(r.value(QStringLiteral("devise")).toString(), r.value(QStringLiteral("t")).toDouble());
        for (const auto& r : db.rawQuery(QStringLiteral("SELECT devise, SUM(montant) AS t FROM depenses WHERE status = '0' AND idm = ? AND id_suc = ? "
                                                        "AND date_operation = ? AND devise IS NOT NULL GROUP BY devise"), a))
            s.depenses.insert(r.value(QStringLiteral("devise")).toString(), r.value(QStringLiteral("t")).toDouble());
    }
    // A day without any movement still shows two currencies, at zero.
    if (s.devises.isEmpty()) s.devises = QStringList{QStringLiteral("USD"), QStringLiteral("CDF")};
    // The loop adds to the maps, never to the list it walks. Sales of 300 and expenses of 120 give
    // a balance of 180; a currency with expenses of 40 alone gives -40.
    for (const QString& d : std::as_const(s.devises)) {
        if (!s.ventes.contains(d)) s.ventes.insert(d, 0);
        if (!s.depenses.contains(d)) s.depenses.insert(d, 0);
        s.solde.insert(d, s.ventes.value(d) - s.depenses.value(d));
    }
    co_return s;
}

// These three are plain functions that hand on the task of `listeReference`. Their arguments are
// copied or moved into its coroutine frame, so nothing built here has to outlive the call.
QCoro::Task<QVariantList> destinations(Contexte c) { return listeReference(c, QStringLiteral("destination_libelle"), QStringLiteral("libelle"), false); }
QCoro::Task<QVariantList> chauffeurs(Contexte c) { return listeReference(c, QStringLiteral("chauffeurs"), QStringLiteral("nom"), false); }
QCoro::Task<QVariantList> bus(Contexte c) { return listeReference(c, QStringLiteral("bus"), QStringLiteral("immatriculation"), false); }

QCoro::Task<CourseEnCours> ouvrirCourse(Contexte c, Ouverture o)
{
    // One reading of the clock serves the number, the departure and the day of the trip, so they
    // agree even when it is opened around midnight.
    const QDateTime maintenant = Horloge::maintenant();
    auto& p = prefs();
    CourseEnCours course;
    // This number ties the receipts to the trip: `lignesDeVente` writes it in `tableid`, and
    // `cloturer` finds them by it.
    course.numero = maintenant.toString(QStringLiteral("yyyyMMddHHmmss"));
    course.destinationIu = texte(o.destination.value(QStringLiteral("iu")));
    course.destinationLibelle = texte(o.destination.value(QStringLiteral("libelle")));
    course.destinationDevise = texte(o.destination.value(QStringLiteral("devise")));
    // The sales of the trip take their currency from here, so it must not stay empty.
    if (course.destinationDevise.isEmpty()) course.destinationDevise = QStringLiteral("USD");
    // The fare comes from the opening form, not from the destination's row: it applies to this
    // trip alone.
    course.destinationMontant = o.montant;
    course.chauffeur = texte(o.chauffeur.value(QStringLiteral("nom")));
    course.chauffeurIu = texte(o.chauffeur.value(QStringLiteral("iu")));
    // Kept as typed; the row below holds the parsed number instead.
    course.kilometreDepart = o.kilometre;
    // Key of the trip's row, saved with the trip because `cloturer` needs it to find that row
    // again.
    course.courseIu = newIu(p.texte(QStringLiteral("id")));
    // The return columns start at zero and empty, and `statut` at "en_cours"; `cloturer` sets
    // these three and leaves the others as they are.
    const QVariantMap ligne{{"iu", course.courseIu},
                            {"numero_course", course.numero},
                            {"destination_iu", course.destinationIu},
                            {"destination", course.destinationLibelle},
                            {"tarif", o.montant},
                            {"devise", course.destinationDevise},
                            {"chauffeur_iu", course.chauffeurIu},
                            {"chauffeur", course.chauffeur},
                            {"bus_iu", texte(o.bus.value(QStringLiteral("iu")))},
                            {"bus", texte(o.bus.value(QStringLiteral("immatriculation")))},
                            {"km_depart", kilometresSaisis(o.kilometre)},
                            {"km_retour", 0.0},
                            {"date_depart", maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                            {"date_retour", QString()},
                            {"date_operation", maintenant.toString(QStringLiteral("yyyy-MM-dd"))},
                            {"statut", QStringLiteral("en_cours")},
                            {"user", p.texte(QStringLiteral("nom"))},
                            {"idm", c.idm},
                            {"id_suc", c.idsuc},
                            {"status", QStringLiteral("0")}};
    // The row comes first: a trip the journal could never find is not opened.
    if (c.enLigne) {
        const QString table = QStringLiteral("courses_transport");
        co_await TransportApi::upsert(c.idm, ligne, table);
    } else {
        co_await DatabaseService::instance().init();
        // Written outside a transaction, so the gateway marks the row for upload and `aEnvoyer` is
        // not needed.
        bdd().insert(QStringLiteral("courses_transport"), ligne, Conflit::Remplacer);
    }
    // Sales and closing read the trip from the preferences alone. If it cannot be saved there, the
    // opening is reported as failed although the row is already recorded.
    if (!course.ecrire(p)) throw ErreurTransport(QStringLiteral("préférences non enregistrées"));
    co_return course;
}

// Unlike `listeReference`, the online branch asks the trip script for the seats, not the generic
// table listing.
QCoro::Task<QVariantList> sieges(Contexte c)
{
    if (!c.enLigne) {
        co_await DatabaseService::instance().init();
        QVariantList l;
        for (const auto& r : bdd().rawQuery(QStringLiteral("SELECT * FROM sieges_engins WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY nom"), {c.idm, c.idsuc}))
            l << r;
        co_return l;
    }
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_sieges"), "idm", c.idm, "id_suc", c.idsuc);
    // Posted directly and not through `posterCourses`, because here each failure has to throw: a
    // returned error object would leave the caller with no list to show.
    const ReponseApi r = co_await ApiHttp::postUnique(scriptCourses, champs, delaiCourses);
    if (!r.ok) throw ErreurTransport(r.erreur);
    if (r.statutHttp != 200) throw ErreurTransport(QStringLiteral("Erreur serveur (%1)").arg(r.statutHttp));
    if (!r.jsonValide) throw ErreurTransport(QStringLiteral("Réponse illisible : ") + r.erreurJson);
    if (r.status() != QLatin1String("success")) throw ErreurTransport(r.message().isEmpty() ? QStringLiteral("Erreur serveur") : r.message());
    const QJsonValue data = r.json.value(QStringLiteral("data"));
    // An empty array is a valid answer, a branch without seats. A missing or different `data`
    // throws, so that it is not mistaken for that case.
    if (!data.isArray()) throw ErreurTransport(QStringLiteral("Réponse invalide : liste attendue"));
    co_return TransportApi::liste(data.toVariant());
}

QCoro::Task<QVariantList> servicesSupplementaires(Contexte c)
{
    // The case-insensitive order matters offline only; the online branch of `listeReference` does
    // not look at the flag.
    return listeReference(c, QStringLiteral("services_transport"), QStringLiteral("libelle"), !c.enLigne);
}

// `id` and `montant` keep the type they were read with, the rest becomes text with NULL read as
// empty. The values are given by position, so their order must follow the fields of `Passager`,
// here as in `passagersDeLaPeriode`.
Passager Passager::depuis(const QVariantMap& l)
{
    const auto t = [&l](const char* c) { return texte(l.value(QLatin1String(c))); };
    return {l.value(QStringLiteral("id")),
            l.value(QStringLiteral("montant")),
            t("iu"),
            t("nom"),
            t("telephone"),
            t("adresse"),
            t("destination"),
            t("siege"),
            t("heure"),
            t("mode_paiement"),
            t("date_operation")};
}

// Inverse of `depuis`, with the same keys. A NULL text comes back as an empty one.
QVariantMap Passager::ligne() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("montant"), montant},
            {QStringLiteral("iu"), iu},
            {QStringLiteral("nom"), nom},
            {QStringLiteral("telephone"), telephone},
            {QStringLiteral("adresse"), adresse},
            {QStringLiteral("destination"), destination},
            {QStringLiteral("siege"), siege},
            {QStringLiteral("heure"), heure},
            {QStringLiteral("mode_paiement"), modePaiement},
            {QStringLiteral("date_operation"), dateOperation}};
}

namespace {
// A value of a column ordered as SQLite orders it (no collation named): nothing first, then the
// numbers by their value, then texts, then bytes, each by its bytes.
struct CleTri {
    // 0 for NULL, 1 for numbers, 2 for text, 3 for bytes. A default-built key is therefore that of
    // NULL.
    int classe = 0;
    long double nombre = 0;   // holds any 64-bit integer and any double exactly
    // Filled for text and bytes only; empty for the other classes.
    QByteArray octets;

    // Builds the key from the current row of the statement. Integers and reals share class 1, so
    // that 10 and 10.5 are compared by value.
    static CleTri de(sqlite3_stmt* st, int c)
    {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: return {1, static_cast<long double>(sqlite3_column_int64(st, c)), {}};
        case SQLITE_FLOAT: return {1, static_cast<long double>(sqlite3_column_double(st, c)), {}};
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const int type = sqlite3_column_type(st, c);
            const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, c)) : sqlite3_column_blob(st, c);
            // The bytes are copied because SQLite's pointer holds only until the next step. The
            // length is asked after the pointer was fetched, so for a text it is that of the UTF-8
            // form.
            return {type == SQLITE_TEXT ? 2 : 3, 0, QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, c))};
        }
        default: return {};
        }
    }
    // The class decides before the value: the number 9 comes before the text "10", and any text
    // before any bytes. Returns -1, 0 or 1, in ascending order; the caller reverses it.
    int comparer(const CleTri& o) const
    {
        if (classe != o.classe) return classe < o.classe ? -1 : 1;
        if (classe == 1) return nombre < o.nombre ? -1 : nombre > o.nombre ? 1 : 0;
        return octets < o.octets ? -1 : octets > o.octets ? 1 : 0;
    }
};
}

QList<Passager> passagersDeLaPeriode(const Contexte& c, const QString& du, const QString& au)
{
    // The month's rows are one range of the schema's list index, which carries every column the
    // list shows: the read never visits the table, whose pages hold a month's passengers among
    // those of every other month. Each row goes straight into the screen's values: a month holds
    // tens of thousands of passengers, and a map per row cost more than the read. The rows are
    // put in order here, by their keys alone: sorted by the database, every column of every row
    // went through its sorter.
    const QVariantList args{c.idm, c.idsuc, du, au};
    // Shared by the count and the read so that both select the same rows.
    const QString ligneDuMois = QStringLiteral("status = '0' AND idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ?");
    // Counted first on the index alone: the rows then go in place once, where a growing list
    // moved every row it held at each step.
    const qsizetype n = bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM passagers WHERE ") + ligneDuMois, args).toLongLong();
    QList<Passager> lus;
    lus.reserve(n);
    // Runs parallel to `lus`: entry i holds the sort key and id of row i, until the rows are
    // moved.
    std::vector<std::pair<CleTri, qint64>> cles;
    cles.reserve(size_t(n));
    // Destinations, payment modes and days repeat over the month: each value becomes text once.
    TextesPartages destinations, modes, jours;
    // Values are read by position: columns 0 to 10 fill `Passager` in its field order, and column
    // 11, `sys`, serves the sort alone. Changing the SELECT means changing these numbers, and a
    // column outside the index would bring the table reads back.
    bdd().db().parcourir(QStringLiteral("SELECT id, montant, iu, nom, telephone, adresse, destination, siege, heure, mode_paiement, date_operation, sys "
                                        "FROM passagers WHERE ") + ligneDuMois,
                         args, [&](sqlite3_stmt* st) {
                             const VerrouLigne r(st);
                             lus.append({r.valeur(0), r.valeur(1), r.texteOuVide(2), r.texteOuVide(3), r.texteOuVide(4), r.texteOuVide(5),
                                         destinations.texte(r, 6), r.texteOuVide(7), r.texteOuVide(8), modes.texte(r, 9), jours.texte(r, 10)});
                             cles.emplace_back(CleTri::de(st, 11), sqlite3_column_int64(st, 0));
                         });
    // Latest `sys` first, then latest id.
    std::vector<qsizetype> ordre(lus.size());
    // Starts as the identity. After the sort, `ordre[k]` is the present position of the row that
    // belongs at place k.
    for (qsizetype i = 0; i < lus.size(); ++i) ordre[size_t(i)] = i;
    // Sorts positions, not rows. Three rows with `sys` 5, 7, 5 and ids 1, 2, 3 give 1, 2, 0: the
    // latest `sys` first, then id 3 before id 1. Rows with a NULL `sys` come last.
    std::sort(ordre.begin(), ordre.end(), [&cles](qsizetype a, qsizetype b) {
        const int n = cles[size_t(a)].first.comparer(cles[size_t(b)].first);
        return n != 0 ? n > 0 : cles[size_t(a)].second > cles[size_t(b)].second;
    });
    // The rows are put in that order where they are, one cycle of the permutation at a time:
    // a second list of the month cost as much again in memory handed out and given back.
    std::vector<bool> places(ordre.size(), false);
    // With the order 1, 2, 0: row 0 is taken in hand, row 1 moves to place 0, row 2 to place 1,
    // and the row in hand goes to place 2.
    for (size_t debut = 0; debut < ordre.size(); ++debut) {
        // Skips a row already placed by an earlier cycle, which would otherwise be moved again,
        // and a row that is already where it belongs.
        if (places[debut] || size_t(ordre[debut]) == debut) continue;
        Passager enMain = std::move(lus[qsizetype(debut)]);
        size_t k = debut;
        // Each step fills the hole at k from its source, which becomes the next hole. The cycle
        // ends when the source would be the starting place, whose row is the one in hand.
        while (size_t(ordre[k]) != debut) {
            lus[qsizetype(k)] = std::move(lus[ordre[k]]);
            places[k] = true;
            k = size_t(ordre[k]);
        }
        lus[qsizetype(k)] = std::move(enMain);
        places[k] = true;
    }
    return lus;
}

// Builds the rows of a sale without writing any: `vendre` sends or stores them. The passenger and
// the main receipt share one `iu`, and all the receipts share one invoice number.
LignesVente lignesDeVente(const Vente& v, const CourseEnCours& course, const Contexte& c)
{
    auto& p = prefs();
    const QDateTime maintenant = Horloge::maintenant();
    const QString stamp = maintenant.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    // The clock is read again here, so the digits of the invoice may differ from those of `iu`: do
    // not derive one from the other.
    const QString facture = QStringLiteral("F") + Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const QString jour = maintenant.toString(QStringLiteral("yyyy-MM-dd"));
    const QString iu = QStringLiteral("VEK") + stamp;
    LignesVente l;
    // `siege` holds the name of the seat, not its id; `vendre` uses the id to mark the seat
    // itself.
    l.passager = {{"nom", v.nom}, {"telephone", v.telephone}, {"adresse", v.adresse}, {"destination", course.destinationLibelle},
                  {"idm", c.idm}, {"id_suc", c.idsuc}, {"iu", iu}, {"status", QStringLiteral("0")},
                  {"siege", texte(v.siege.value(QStringLiteral("nom")))}, {"montant", v.montant},
                  {"heure", maintenant.toString(QStringLiteral("HH:mm:ss"))}, {"date_operation", jour}, {"mode_paiement", QStringLiteral("Cash")}};
    // A single unit whose purchase and sale prices are both the fare. Several columns carry trip
    // data under other names: `tableid` and `barcode` the trip number, `serveur` and `print_resto`
    // the driver and his key, `date_expiration` the starting kilometres as typed.
    l.venteTransport = {{"produit", course.destinationLibelle}, {"id_produit", course.destinationIu}, {"qte", 1},
                        {"pa", v.montant}, {"pv", v.montant}, {"tot_pa", v.montant}, {"tot_pv", v.montant},
                        {"mois", maintenant.toString(QStringLiteral("MM"))}, {"annee", maintenant.toString(QStringLiteral("yyyy"))},
                        {"date_operation", jour}, {"client", v.nom}, {"tel_client", v.telephone}, {"mode_paiement", QStringLiteral("Cash")},
                        {"operation", QStringLiteral("Sortie")}, {"iu", iu}, {"id_categorie", course.destinationIu}, {"facture", facture},
                        {"id_user", p.texte(QStringLiteral("email"))}, {"devise", course.destinationDevise}, {"idm", c.idm}, {"id_suc", c.idsuc},
                        {"status", QStringLiteral("0")}, {"nature", QStringLiteral("Service")}, {"user", p.texte(QStringLiteral("nom"))},
                        {"tableid", course.numero}, {"barcode", course.numero}, {"serveur", course.chauffeur},
                        {"print_resto", course.chauffeurIu}, {"date_expiration", course.kilometreDepart}};
    int rang = 0;
    for (const QVariant& s : v.services) {
        const QVariantMap service = s.toMap();
        // Each service starts as a copy of the main receipt and so keeps its client, invoice and
        // `tableid`; that last one lets `cloturer` stamp it with the others.
        QVariantMap r = l.venteTransport;
        const QString libelle = texte(service.value(QStringLiteral("libelle")));
        const double m = nombre(service.value(QStringLiteral("montant")));
        const QString devise = texte(service.value(QStringLiteral("devise")));
        r.insert(QStringLiteral("produit"), libelle.isEmpty() ? QStringLiteral("Service") : libelle);
        r.insert(QStringLiteral("id_produit"), texte(service.value(QStringLiteral("iu"))));
        r.insert(QStringLiteral("id_categorie"), texte(service.value(QStringLiteral("iu"))));
        for (const char* k : {"pa", "pv", "tot_pa", "tot_pv"}) r.insert(QString::fromLatin1(k), m);
        // A service priced in another currency is booked in it: amounts of two currencies are
        // never added together.
        r.insert(QStringLiteral("devise"), devise.isEmpty() ? course.destinationDevise : devise);
        // A key for each row: the receipt's own followed by S1, S2 and so on. `envoiVente` looks a
        // receipt up by this key, so two rows of a sale must not share it.
        r.insert(QStringLiteral("iu"), iu + QStringLiteral("S") + QString::number(++rang));
        l.ventesServices << r;
    }
    return l;
}

// Starts from `montant_transport`, because `montant` already includes the services in the fare's
// currency and would count them twice. A fare of 20 USD with services of 5 USD and 3000 CDF gives
// 25 USD and 3000 CDF.
QMap<QString, double> totauxParDevise(const QVariantMap& ticket)
{
    QMap<QString, double> t;
    const QString devise = texte(ticket.value(QStringLiteral("devise")));
    t.insert(devise, nombre(ticket.value(QStringLiteral("montant_transport"))));
    // A ticket whose `services` is absent or not a list counts the fare alone; entries that are
    // not maps are skipped below.
    if (ticket.value(QStringLiteral("services")).typeId() == QMetaType::QVariantList)
        for (const QVariant& s : ticket.value(QStringLiteral("services")).toList()) {
            if (s.typeId() != QMetaType::QVariantMap) continue;
            const QVariantMap m = s.toMap();
            const QString d = texte(m.value(QStringLiteral("devise")));
            // A service without a currency takes the ticket's. A currency met for the first time
            // starts at 0.
            t[d.isEmpty() ? devise : d] += nombre(m.value(QStringLiteral("montant")));
        }
    return t;
}

// Records the fare and its services, then builds the ticket from what was really recorded. Online,
// a refusal of the fare throws; a refused service is only named in `servicesRefuses`, the seat
// being sold already.
QCoro::Task<Ticket> vendre(Contexte c, Vente v)
{
    const CourseEnCours course = CourseEnCours::lire(prefs());
    const LignesVente l = lignesDeVente(v, course, c);
    QVariantList ecrits;   // the service rows recorded
    // Labels of the services the server did not take; stays empty offline.
    QStringList refuses;
    if (c.enLigne) {
        const QString engin = texte(v.siege.value(QStringLiteral("id")));
        const ChampsFormulaire champs = champsDe("action", QStringLiteral("add_passager"), "idm", c.idm, "id_suc", c.idsuc, "engin_id", engin,
                                                 "occupant", v.nom, "passager", json(l.passager), "vente", json(l.venteTransport));
        // The fare goes first: if it is refused the exception leaves before any service is sent.
        const QJsonObject r = co_await posterCourses(champs);
        if (r.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            const QString m = r.value(QStringLiteral("message")).toString();
            throw ErreurTransport(m.isEmpty() ? QStringLiteral("serveur") : m);
        }
        // One request per service, with no `passager` field. The failure of one is logged and does
        // not stop the next ones.
        for (const QVariant& s : l.ventesServices) {
            const QVariantMap ligne = s.toMap();
            bool ok = false;
            try {
                const ChampsFormulaire champsService = champsDe("action", QStringLiteral("add_passager"), "idm", c.idm, "id_suc", c.idsuc, "engin_id",
                                                                engin, "occupant", v.nom, "vente", json(ligne));
                const QJsonObject rs = co_await posterCourses(champsService);
                ok = rs.value(QStringLiteral("status")).toString() == QLatin1String("success");
            } catch (const std::exception& e) {
                journal(QStringLiteral("service supplémentaire non enregistré : ") + QString::fromUtf8(e.what()));
            }
            if (ok) ecrits << ligne;
            else refuses << texte(ligne.value(QStringLiteral("produit")));
        }
    } else {
        co_await DatabaseService::instance().init();
        // Passenger, seat and receipts are written in one transaction, so that a seat is not
        // marked taken without its receipt.
        bdd().transaction([&](Transaction& t) {
            // A sale without a name makes no passenger row; the seat is still taken and the
            // receipt still written.
            if (!v.nom.isEmpty()) t.insert(QStringLiteral("passagers"), aEnvoyer(QStringLiteral("passagers"), l.passager), Conflit::Remplacer);
            t.update(QStringLiteral("sieges_engins"),
                     aEnvoyer(QStringLiteral("sieges_engins"), {{"etat", QStringLiteral("Occupé")}, {"occupant", v.nom}}), QStringLiteral("id = ?"),
                     {v.siege.value(QStringLiteral("id"))});
            t.insert(QStringLiteral("ventes"), aEnvoyer(QStringLiteral("ventes"), l.venteTransport), Conflit::Remplacer);
            for (const QVariant& s : l.ventesServices) t.insert(QStringLiteral("ventes"), aEnvoyer(QStringLiteral("ventes"), s.toMap()), Conflit::Remplacer);
        });
        // Called once the transaction is over, when the pending rows can be read.
        AutoSyncService::instance().notifyWrite(std::nullopt);
        ecrits = l.ventesServices;
        // The rows are recorded and pending: their direct uploads run on after the sale returns,
        // so a slow or unreachable server never holds the ticket (the synchronisation sends them
        // anyway).
        QStringList cles{texte(l.venteTransport.value(QStringLiteral("iu")))};
        for (const QVariant& s : l.ventesServices) cles << texte(s.toMap().value(QStringLiteral("iu")));
        // The task is deliberately not awaited: a QCoro coroutine starts at once and goes on after
        // its task object is gone. It owns its copy of the key, and catches its own exceptions
        // since nobody waits for them.
        for (const QString& cle : std::as_const(cles)) envoiVente(cle);
    }
    QVariantList services;
    // Adds up the fare and the recorded services in the same currency. With a fare of 20 USD and
    // services of 5 USD and 3000 CDF, `montant` is 25 and the 3000 CDF appear only in the list of
    // services. A refused service is not charged.
    double total = v.montant;
    for (const QVariant& s : ecrits) {
        const QVariantMap r = s.toMap();
        services << QVariantMap{{"libelle", texte(r.value(QStringLiteral("produit")))}, {"montant", r.value(QStringLiteral("pv"))},
                                {"devise", r.value(QStringLiteral("devise"))}};
        if (texte(r.value(QStringLiteral("devise"))) == course.destinationDevise) total += nombre(r.value(QStringLiteral("pv")));
    }
    Ticket t;
    t.servicesRefuses = refuses;
    // `montant` is the total in the trip's currency and `montant_transport` the fare alone;
    // `totauxParDevise` relies on that difference.
    t.donnees = {{"client", v.nom}, {"telephone", v.telephone}, {"adresse", v.adresse}, {"destination", course.destinationLibelle},
                 {"siege", texte(v.siege.value(QStringLiteral("nom")))}, {"montant", total}, {"montant_transport", v.montant},
                 {"services", services}, {"devise", course.destinationDevise}, {"facture", l.venteTransport.value(QStringLiteral("facture"))}};
    co_return t;
}

// Tries to upload one local receipt at once. The outcome goes to the journal only: the row's state
// is not changed here, so it stays pending for the synchronisation.
QCoro::Task<> envoiVente(QString iu)
{
    auto& p = prefs();
    const QString idm = p.texte(QStringLiteral("idm")), idsuc = p.texte(QStringLiteral("idsuc"));
    try {
        // Found by its key through the index by merchant and key: the branch is only checked
        // (`+`), else an index by merchant and branch ties with it and the read walks the whole
        // branch's receipts.
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE idm = ? AND +id_suc = ? AND iu = ? ORDER BY id DESC LIMIT 1"), {idm, idsuc, iu});
        if (l.isEmpty()) {
            journal(QStringLiteral("Aucune vente à synchroniser pour iu: ") + iu);
            co_return;
        }
        QJsonArray a;
        // The script takes a list of receipts, hence an array for this single row.
        a.append(QJsonObject::fromVariantMap(l.first()));
        const QString script = QStringLiteral("/zolt/mob/sync_ventes.php");
        const ChampsFormulaire champs = champsDe("ventes", QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)), "idm", idm, "idsuc", idsuc,
                                                 "vendre_sans_stock", p.texte(QStringLiteral("vendre_sans_stock")));
        const ReponseApi r = co_await ApiHttp::postUnique(script, champs, delaiCourses);
        if (!r.ok) journal(QStringLiteral("Pas de connexion internet ou erreur: ") + r.erreur);
        else if (r.statutHttp != 200) journal(QStringLiteral("Erreur serveur pour vente ") + iu);
        else if (r.succes()) journal(QStringLiteral("✅ Vente synchronisée en ligne avec succès ! iu: ") + iu);
        else journal(r.message());
    } catch (const std::exception& e) {
        journal(QStringLiteral("Pas de connexion internet ou erreur: ") + QString::fromUtf8(e.what()));
    }
}

// Closes the trip on the server or in the local database, and erases it from the preferences only
// at the end: a failure before that throws and leaves the trip open for another try.
QCoro::Task<> cloturer(Contexte c, QString kilometre)
{
    auto& p = prefs();
    const CourseEnCours course = CourseEnCours::lire(p);
    const QDateTime maintenant = Horloge::maintenant();
    // Common to both branches. `km_retour` is the parsed number, while the receipts are stamped
    // with the text as typed.
    const QVariantMap champs{{"km_retour", kilometresSaisis(kilometre)},
                             {"date_retour", maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                             {"statut", QStringLiteral("cloturee")}};
    if (c.enLigne) {
        const ChampsFormulaire champsCloture = champsDe("action", QStringLiteral("cloturer_course"), "idm", c.idm, "id_suc", c.idsuc,
                                                        "numero_course", course.numero, "kilometre", kilometre);
        const QJsonObject r = co_await posterCourses(champsCloture);
        if (r.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            const QString m = r.value(QStringLiteral("message")).toString();
            throw ErreurTransport(m.isEmpty() ? QStringLiteral("Erreur serveur") : m);
        }
        // The trip stays open until its row is closed too: closing again sends both once more,
        // and the server's seats and stamps come out the same.
        const QString table = QStringLiteral("courses_transport"), aucun;
        // A trip saved without a key has no row to find; its seats and receipts are closed all the
        // same.
        if (!course.courseIu.isEmpty()) co_await TransportApi::updateChamps(champs, c.idm, table, aucun, course.courseIu);
    } else {
        co_await DatabaseService::instance().init();
        bdd().transaction([&](Transaction& t) {
            // For seats `etat` is the occupancy, so the upload mark is another column, added to
            // the update only if the registry names one. The conditions use IS NOT because it also
            // holds for NULL: with `<>`, a seat whose `occupant` is NULL could be passed over.
            const QString flagSiege = SyncRegistry::etatColDe(QStringLiteral("sieges_engins")).value_or(QString());
            // Freed seats and stamped receipts are sent again, with their new values; a seat
            // already free is left as it is, so its copy does not go up again.
            t.execute(QStringLiteral("UPDATE sieges_engins SET etat = 'Disponible', occupant = ''%1 WHERE status = '0' AND idm = ? AND id_suc = ? "
                                     "AND (etat IS NOT 'Disponible' OR occupant IS NOT '')")
                          .arg(flagSiege.isEmpty() ? QString() : QStringLiteral(", %1 = 'no'").arg(flagSiege)),
                      {c.idm, c.idsuc});
            // Reaches the fares and the services of the trip alike, since they share its number in
            // `tableid`. Here `etat` is the upload mark.
            t.execute(QStringLiteral("UPDATE ventes SET numero_lot = ?, etat = 'no' WHERE idm = ? AND id_suc = ? AND tableid = ?"),
                      {kilometre, c.idm, c.idsuc, course.numero});
            if (!course.courseIu.isEmpty())
                t.update(QStringLiteral("courses_transport"), aEnvoyer(QStringLiteral("courses_transport"), champs), QStringLiteral("iu = ? AND idm = ?"),
                         {course.courseIu, c.idm});
        });
        AutoSyncService::instance().notifyWrite(std::nullopt);
    }
    // If the erasure fails the trip would still be read as open, hence the exception although its
    // rows are already closed.
    if (!CourseEnCours::effacer(p)) throw ErreurTransport(QStringLiteral("préférences non effacées"));
}
}
