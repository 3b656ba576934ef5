/*
 * Serves the school screens' reads from one of two sources, chosen by the loaded data mode: the
 * online school script, or the local tables of the merchant and branch. Both give the same shapes,
 * so a screen need not know which one answered. Reads load the identity first through _ensure,
 * because the forms and the queries copy it. Online requests pass through postRaw to
 * appelScriptEcole, which turns failures into exceptions; local reads await the database before
 * they query. The add, update and delete methods go to the server whatever the mode.
 */
#include "ecole/ecole_data_service.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/schema/totaux_ecole.h"
#include "services/service_locator.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace zolt {

namespace {
constexpr auto delaiEcole = std::chrono::seconds(25);

// Null and invalid values are settled here, so a hash key or a form field built from a missing
// column is the empty text.
QString texteChamp(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : texteOuVide(v); }

// A key the answer lacks reads as undefined and gives the empty text, as null does.
QString texteJson(const QJsonValue& v) { return v.isNull() || v.isUndefined() ? QString() : texteOuVide(v.toVariant()); }
}

// The cast works on the object actually thrown, so a handler that catches std::exception still
// gets the original QString of an ErreurEcole. Other exceptions have only what(), read as UTF-8.
QString texteErreurEcole(const std::exception& e)
{
    if (const auto* s = dynamic_cast<const ErreurEcole*>(&e)) return s->message();
    return QString::fromUtf8(e.what());
}

// The arguments are taken by value: they live in the coroutine's frame and stay valid while the
// request is awaited, even when the caller's own are gone. The checks then run from the network
// inwards, and the first that fails gives the message: a 500 whose body is JSON ends as "HTTP
// 500", its own message unread.
QCoro::Task<QJsonObject> appelScriptEcole(QString script, ChampsFormulaire champs, std::chrono::milliseconds delai, bool lecture)
{
    const QString chemin = QStringLiteral("/zolt/mob/") + script;
    // No ?: around the awaits: g++ 12 destroys such temporaries twice.
    ReponseApi r;
    // A write takes the path that sends once, since an addition repeated after a lost answer might
    // be recorded twice.
    if (lecture)
        r = co_await ApiHttp::instance().postLecture(chemin, champs, delai);
    else
        r = co_await ApiHttp::postUnique(chemin, champs, delai);
    if (!r.ok) throw ErreurEcole(r.erreur);
    if (r.statutHttp != 200) throw ErreurEcole(QStringLiteral("HTTP ") + QString::number(r.statutHttp));
    QJsonParseError erreur;
    const QJsonDocument doc = QJsonDocument::fromJson(r.corps, &erreur);
    if (erreur.error != QJsonParseError::NoError)
        throw ErreurEcole(QStringLiteral("Réponse illisible : ") + erreur.errorString());
    // A body such as [] is valid JSON and passes the parser, so the object has to be checked
    // apart.
    if (!doc.isObject()) throw ErreurEcole(QStringLiteral("Réponse invalide"));
    const QJsonObject o = doc.object();
    // The comparison is exact, and a missing status counts as a refusal. When the answer has no
    // message either, the exception carries an empty text.
    if (o.value(QStringLiteral("status")).toString() != QLatin1String("success"))
        throw ErreurEcole(o.value(QStringLiteral("message")).toString());
    co_return o;
}

// The local reads of learners and of the paid school fee call this once the database has been
// awaited and before their query. A missing preference is passed on as the empty year.
void EcoleDataService::suivreAnneeCourante(SqliteDb& db)
{
    totaux_ecole::suivreAnnee(db, PreferencesService::instance().getString(QStringLiteral("annee")).value_or(QString()));
}

// Reads no preference yet: the identity and the mode wait for the first _ensure or refresh.
EcoleDataService::EcoleDataService() : _db(ServiceLocator().databaseService()) {}

// Takes a snapshot: a branch or mode changed later in the preferences is not seen until this runs
// again, as _ensure loads only once. Missing identifiers become empty texts, and a missing mode
// means local.
void EcoleDataService::refresh()
{
    auto& p = PreferencesService::instance();
    _idm = p.getString(QStringLiteral("idm")).value_or(QString());
    _idSuc = p.getString(QStringLiteral("idsuc")).value_or(QString());
    _online = p.getString(QStringLiteral("internet_only")).value_or(QStringLiteral("non"));
    _charge = true;
}

// Must run before _idm or _idSuc is copied into a form. The call inside postRaw comes too late for
// that, because its caller has already built the fields.
void EcoleDataService::_ensure()
{
    if (!_charge) refresh();
}

QCoro::Task<QJsonObject> EcoleDataService::postRaw(ChampsFormulaire champs)
{
    _ensure();
    // The first field's value is taken as the action, whatever its name, so forms must begin with
    // it. "get_frais" gives a read that may be sent again, "ref_add" a write sent once. A read
    // with another field in front would be handled as a write.
    const QString action = champs.isEmpty() ? QString() : champs.first().second;
    const bool lecture = action.startsWith(QLatin1String("get_")) || action.startsWith(QLatin1String("count_"));
    co_return co_await appelScriptEcole(QStringLiteral("api_ecole_mobile.php"), std::move(champs), delaiEcole, lecture);
}

// Turns the answer's "data" array into rows. An answer that succeeded without such an array means
// no rows, not a failure.
QCoro::Task<Lignes> EcoleDataService::_postAction(ChampsFormulaire champs)
{
    const QJsonObject r = co_await postRaw(std::move(champs));
    Lignes lignes;
    const QJsonValue data = r.value(QStringLiteral("data"));
    if (!data.isArray()) co_return lignes;
    for (const QJsonValue& v : data.toArray()) {
        // One element that is not an object fails the whole call, so a caller never takes a
        // partial list for a full one.
        if (!v.isObject()) throw ErreurEcole(QStringLiteral("Réponse invalide"));
        lignes << v.toObject().toVariantMap();
    }
    co_return lignes;
}

QCoro::Task<Lignes> EcoleDataService::_fetchOnline(QString action)
{
    _ensure();
    co_return co_await _postAction(champsDe("action", action, "idm", _idm, "id_suc", _idSuc));
}

// SQL cannot bind a table name or an order as a parameter, so these go into the text while the
// identifiers are bound. The caller must have run _ensure and awaited the database, as
// lireReference does.
Lignes EcoleDataService::_query(const char* table, const char* ordre)
{
    // Table and order are constants of this class, never a caller's text.
    return _db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE idm=? AND id_suc=? AND status=0 ORDER BY %2")
                            .arg(QLatin1String(table), QLatin1String(ordre)),
                        {_idm, _idSuc});
}

// The pointers are kept across the awaits, which holds because the callers pass string literals.
// The order serves the local query only: online, rows stay in the order the server sent.
QCoro::Task<Lignes> EcoleDataService::lireReference(const char* action, const char* table, const char* ordre)
{
    _ensure();
    if (online()) co_return co_await _fetchOnline(QString::fromLatin1(action));
    co_await _db.database();
    co_return _query(table, ordre);
}

// These methods hand back lireReference's task and are no coroutines themselves. DESC compares
// names as text, so "2024-2025" comes before "2023-2024".
QCoro::Task<Lignes> EcoleDataService::getAnnees() { return lireReference("get_annees", "anneescolaire", "nom DESC"); }
// NOCASE folds only the ASCII letters: "a" and "A" sort together, while an accented capital sorts
// after "z".
QCoro::Task<Lignes> EcoleDataService::getSections() { return lireReference("get_sections", "sections", "nom COLLATE NOCASE"); }
QCoro::Task<Lignes> EcoleDataService::getOptions() { return lireReference("get_options", "optionsEcole", "nom COLLATE NOCASE"); }
QCoro::Task<Lignes> EcoleDataService::getClasses() { return lireReference("get_classes", "classes", "nom COLLATE NOCASE"); }
QCoro::Task<Lignes> EcoleDataService::getFrais() { return lireReference("get_frais", "fraisAutres", "nom COLLATE NOCASE"); }
QCoro::Task<Lignes> EcoleDataService::getVacancesEcole() { return lireReference("get_vacances_ecole", "vacances_ecole", "date_debut DESC"); }
QCoro::Task<Lignes> EcoleDataService::getJoursFeries() { return lireReference("get_jours_feries", "jours_feries", "date_ferie DESC"); }
QCoro::Task<Lignes> EcoleDataService::getHorairesClasse() { return lireReference("get_horaires_classe", "horaires_classe", "nom COLLATE NOCASE"); }

QCoro::Task<Lignes> EcoleDataService::getApprenants(QString classe, QString option, QString section, QString q, int limit, int offset)
{
    _ensure();
    const QString recherche = q.trimmed();
    if (online()) {
        ChampsFormulaire c = champsDe("action", "get_apprenants", "idm", _idm, "id_suc", _idSuc);
        if (!section.isEmpty()) c.append(qMakePair(QStringLiteral("section"), section));
        if (!option.isEmpty()) c.append(qMakePair(QStringLiteral("optiona"), option));
        if (!classe.isEmpty()) c.append(qMakePair(QStringLiteral("classe"), classe));
        if (!recherche.isEmpty()) c.append(qMakePair(QStringLiteral("q"), recherche));
        // Without a positive page size neither field is sent, and the offset given is ignored.
        if (limit > 0) {
            c.append(qMakePair(QStringLiteral("limit"), QString::number(limit)));
            c.append(qMakePair(QStringLiteral("offset"), QString::number(offset)));
        }
        co_return co_await _postAction(std::move(c));
    }
    co_await _db.database();
    suivreAnneeCourante(_db.db());
    // The condition and its arguments grow together: each "?" added needs its value appended at
    // the same point, since they are bound by position.
    QString where = QStringLiteral("idm=? AND id_suc=? AND status=0");
    QVariantList args;
    args << _idm << _idSuc;
    // The comma keeps both steps under the one test, so the text and its argument are added
    // together or not at all.
    if (!section.isEmpty()) where += QStringLiteral(" AND section=?"), args << section;
    if (!option.isEmpty()) where += QStringLiteral(" AND optiona=?"), args << option;
    if (!classe.isEmpty()) where += QStringLiteral(" AND classe=?"), args << classe;
    if (!recherche.isEmpty()) {
        where += QStringLiteral(" AND (nom LIKE ? OR postnom LIKE ? OR prenom LIKE ? OR code LIKE ? OR tel_tutaire LIKE ? "
                                "OR tel_pere LIKE ? OR tel_mere LIKE ?)");
        // The count must equal the number of LIKE tests above; a column added there needs one more
        // turn here. A search for " ka " is trimmed earlier and bound seven times as "%ka%".
        for (int i = 0; i < 7; ++i) args << QStringLiteral("%") + recherche + QStringLiteral("%");
    }
    RequeteOptions o;
    o.where = where;
    o.whereArgs = args;
    o.orderBy = QStringLiteral("nom COLLATE NOCASE, postnom COLLATE NOCASE");
    // A page size of 20 with an offset of -5 reads the first 20 rows, as a negative offset is
    // raised to 0.
    if (limit >= 1) {
        o.limit = limit;
        o.offset = std::max(0, offset);
    }
    co_return _db.query(QStringLiteral("apprenants"), o);
}

QCoro::Task<std::optional<QVariantMap>> EcoleDataService::getApprenantByMatricule(QString matricule)
{
    _ensure();
    if (online()) {
        const QJsonObject r = co_await postRaw(champsDe("action", "get_apprenant_by_matricule", "idm", _idm, "id_suc", _idSuc,
                                                        "matricule", matricule));
        const QJsonValue d = r.value(QStringLiteral("data"));
        // A successful answer without a learner object means not found and gives nullopt, as an
        // empty local result does. A refusal by the server comes as an exception instead.
        if (!d.isObject()) co_return std::nullopt;
        co_return d.toObject().toVariantMap();
    }
    co_await _db.database();
    suivreAnneeCourante(_db.db());
    RequeteOptions o;
    o.where = QStringLiteral("idm=? AND code=? AND status=0");
    o.whereArgs = {_idm, matricule};
    o.limit = 1;
    const Lignes l = _db.query(QStringLiteral("apprenants"), o);
    if (l.isEmpty()) co_return std::nullopt;
    co_return l.first();
}

// Both sources must give rows holding the named column and a count called "n". The column's name
// goes into the SQL text, so it has to be a constant of this class.
QCoro::Task<QHash<QString, int>> EcoleDataService::compter(const char* action, const char* colonne)
{
    _ensure();
    Lignes lignes;
    if (online()) {
        lignes = co_await _fetchOnline(QString::fromLatin1(action));
    } else {
        co_await _db.database();
        lignes = _db.rawQuery(QStringLiteral("SELECT %1, COUNT(*) n FROM apprenants WHERE idm=? AND id_suc=? AND status=0 GROUP BY %1")
                                  .arg(QLatin1String(colonne)),
                              {_idm, _idSuc});
    }
    QHash<QString, int> r;
    for (const auto& l : std::as_const(lignes)) {
        // The count is read through its text, so a number and a numeric string are both accepted:
        // "12" gives 12, and a text that is no integer gives 0.
        bool ok = false;
        const int n = texteChamp(l.value(QStringLiteral("n"))).trimmed().toInt(&ok);
        r.insert(texteChamp(l.value(QString::fromLatin1(colonne))), ok ? n : 0);
    }
    co_return r;
}

QCoro::Task<QHash<QString, int>> EcoleDataService::countApprenantsByAnnee() { return compter("count_apprenants_by_annee", "annee_entree"); }
QCoro::Task<QHash<QString, int>> EcoleDataService::countApprenantsBySection() { return compter("count_apprenants_by_section", "section"); }
QCoro::Task<QHash<QString, int>> EcoleDataService::countApprenantsByOption() { return compter("count_apprenants_by_option", "optiona"); }

// Returns the payments of all years and all fee categories; getPayesParCategorie does its own
// sorting out afterwards.
QCoro::Task<Lignes> EcoleDataService::getPaiementsEleve(QString matricule)
{
    _ensure();
    if (online())
        co_return co_await _postAction(champsDe("action", "get_paiements_eleve", "idm", _idm, "id_suc", _idSuc, "barcode", matricule));
    co_await _db.database();
    // A learner's payments are read by his matricule among every receipt of the branch, through
    // the stock repair's index on branch, code and status.
    // The order is sorted from the learner's few rows: written as the plain column, it let SQLite
    // walk an index on (branch, status, date) through every payment of the branch instead.
    co_return _db.rawQuery(QStringLiteral("SELECT * FROM ventes WHERE idm=? AND id_suc=? AND barcode=? AND status=0 "
                                          "ORDER BY +date_operation DESC, id DESC"),
                           {_idm, _idSuc, matricule});
}

QCoro::Task<double> EcoleDataService::getPayeEleve(QString matricule, QString annee)
{
    _ensure();
    if (online()) {
        // The total stands at the top of the answer, not in its "data" array, hence postRaw rather
        // than _postAction.
        const QJsonObject r = co_await postRaw(champsDe("action", "get_paye_eleve", "idm", _idm, "id_suc", _idSuc, "barcode", matricule,
                                                        "id_categorie", "FRSC", "operation", annee));
        co_return _d(r.value(QStringLiteral("paye")).toVariant());
    }
    co_await _db.database();
    suivreAnneeCourante(_db.db());
    // SUM over no rows is NULL, which COALESCE turns into 0 for a learner who has paid nothing
    // that year.
    const Lignes l = _db.rawQuery(QStringLiteral("SELECT COALESCE(SUM(pv),0) t FROM ventes WHERE idm=? AND id_suc=? AND barcode=? "
                                                 "AND id_categorie=? AND operation=? AND status=0"),
                                  {_idm, _idSuc, matricule, QStringLiteral("FRSC"), annee});
    co_return l.isEmpty() ? 0.0 : _d(l.first().value(QStringLiteral("t")));
}

// Adds up the rows in memory, so the same rules serve both modes. A category without a payment for
// the year is absent from the result rather than present with 0.
QCoro::Task<QHash<QString, double>> EcoleDataService::getPayesParCategorie(QString matricule, QString annee)
{
    const Lignes paiements = co_await getPaiementsEleve(matricule);
    QHash<QString, double> r;
    for (const auto& p : paiements) {
        const QString operation = texteChamp(p.value(QStringLiteral("operation")));
        const QVariant st = p.value(QStringLiteral("status"));
        // A row that carries no status is counted as if it were "0".
        const QString status = st.isNull() || !st.isValid() ? QStringLiteral("0") : texteOuVide(st);
        if (status != QLatin1String("0")) continue;
        const double montant = _d(p.value(QStringLiteral("pv")));
        // The year must match as exact text. With "2024-2025" asked, a payment marked "2023-2024"
        // is left out of the sums and, when its amount is positive, written to the journal.
        if (operation == annee) {
            // The first payment of a category creates its entry at 0, so payments of 50 and 30 end
            // as 80.
            r[texteChamp(p.value(QStringLiteral("id_categorie")))] += montant;
        } else if (montant > 0) {
            journal(QStringLiteral("[SOLDE-DIAG] paiement NON compté : operation_paiement=\"") + operation + QStringLiteral("\" ≠ annee_calcul=\"")
                    + annee + QStringLiteral("\" | frais=") + texteChamp(p.value(QStringLiteral("id_categorie")))
                    + QStringLiteral(" | montant=") + texteChamp(p.value(QStringLiteral("pv"))) + QStringLiteral(" | barcode=") + matricule);
        }
    }
    co_return r;
}

// Gives the totals of one fee for the whole branch in a single read, by matricule, instead of one
// query for each learner. Learners without a matching payment have no entry.
QCoro::Task<QHash<QString, double>> EcoleDataService::getPayeResume(QString codeFrais, QString annee)
{
    _ensure();
    Lignes lignes;
    if (online()) {
        lignes = co_await _postAction(champsDe("action", "get_paye_resume", "idm", _idm, "id_suc", _idSuc, "id_categorie", codeFrais,
                                               "operation", annee));
    } else {
        co_await _db.database();
        lignes = _db.rawQuery(QStringLiteral("SELECT barcode, COALESCE(SUM(pv),0) t FROM ventes WHERE idm=? AND id_suc=? AND id_categorie=? "
                                             "AND operation=? AND status=0 GROUP BY barcode"),
                              {_idm, _idSuc, codeFrais, annee});
    }
    QHash<QString, double> r;
    for (const auto& l : std::as_const(lignes)) r.insert(texteChamp(l.value(QStringLiteral("barcode"))), _d(l.value(QStringLiteral("t"))));
    co_return r;
}

namespace {
// Fixed fields first; a row field of the same name then takes the fixed one's place.
ChampsFormulaire fusionner(ChampsFormulaire fixes, const ChampsFormulaire& ligne)
{
    // A replaced field keeps its position, so the action stays first, where postRaw looks for it.
    // Fields already appended are searched too: a name given twice in the row is sent once, with
    // its last value.
    for (const auto& [nom, valeur] : ligne) {
        bool remplace = false;
        for (auto& f : fixes)
            if (f.first == nom) f.second = valeur, remplace = true;
        if (!remplace) fixes.append(qMakePair(nom, valeur));
    }
    return fixes;
}
}

// Returns the key found in the server's answer, or the empty text when it holds none.
QCoro::Task<QString> EcoleDataService::addRefOnline(QString table, ChampsFormulaire champs)
{
    _ensure();
    const QJsonObject r = co_await postRaw(fusionner(champsDe("action", "ref_add", "table", table, "idm", _idm, "id_suc", _idSuc), champs));
    co_return texteJson(r.value(QStringLiteral("iu")));
}

// The answer's content is dropped, but a refusal still reaches the caller as an ErreurEcole, so
// the task must be awaited to learn of it.
QCoro::Task<> EcoleDataService::updateRefOnline(QString table, QString iu, ChampsFormulaire champs)
{
    _ensure();
    co_await postRaw(fusionner(champsDe("action", "ref_update", "table", table, "idm", _idm, "iu", iu), champs));
}

QCoro::Task<> EcoleDataService::deleteRefOnline(QString table, QString iu)
{
    _ensure();
    co_await postRaw(champsDe("action", "ref_delete", "table", table, "idm", _idm, "iu", iu));
}

QCoro::Task<QJsonObject> EcoleDataService::addApprenantOnline(ChampsFormulaire champs)
{
    _ensure();
    co_return co_await postRaw(fusionner(champsDe("action", "add_apprenant", "idm", _idm, "id_suc", _idSuc), champs));
}

QCoro::Task<> EcoleDataService::updateApprenantOnline(QString matricule, ChampsFormulaire champs)
{
    _ensure();
    // Writes by matricule stay within the branch: another branch may use the same number.
    co_await postRaw(fusionner(champsDe("action", "update_apprenant", "idm", _idm, "id_suc", _idSuc, "code", matricule), champs));
}

QCoro::Task<> EcoleDataService::deleteApprenantOnline(QString matricule)
{
    _ensure();
    co_await postRaw(champsDe("action", "delete_apprenant", "idm", _idm, "id_suc", _idSuc, "code", matricule));
}

// This action begins with neither "get_" nor "count_", so postRaw sends the payment only once.
QCoro::Task<> EcoleDataService::addPaiementScolaireOnline(ChampsFormulaire champs)
{
    _ensure();
    co_await postRaw(fusionner(champsDe("action", "add_paiement_scolaire", "idm", _idm, "id_suc", _idSuc), champs));
}

double EcoleDataService::_d(const QVariant& v) { return nombres::lireNombreStrict(v); }

// The text "no" is treated like an empty name, so neither yields an address ending in a file that
// is not there.
QString EcoleDataService::photoUrl(const QString& nom)
{
    if (nom.isEmpty() || nom == QLatin1String("no")) return {};
    return ApiHttp::urlServeur() + QStringLiteral("/zolt/images_apprenants/") + nom;
}

// The map is walked in key order, so the fields come out sorted by name and without an action. The
// online methods put theirs in front through fusionner.
ChampsFormulaire EcoleDataService::champsDeLigne(const QVariantMap& ligne)
{
    ChampsFormulaire c;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) c.append(qMakePair(it.key(), texteChamp(it.value())));
    return c;
}
}
