/*
 * Reads, adds and deletes a merchant's expense categories, in the local database or through the
 * server script, as the preferences say when each call starts. Locally, a read first seeds the
 * default names if the merchant has no rows, and a deletion only marks the row, which reads then
 * skip. Online, poster turns failed requests into exceptions; getCategories absorbs them and falls
 * back to the defaults, while ajouter and supprimer let them reach the caller. Seeding and adding
 * draw their keys from the same clock-based counter.
 */
#include "depenses/categories_depenses_service.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QJsonArray>
#include <stdexcept>

namespace zolt {

namespace {
const QString tableCategories = QStringLiteral("categories_depenses");
const QString scriptCategories = QStringLiteral("/zolt/mob/api_categories_depenses.php");

struct Contexte {
    QString idm;
    bool enLigne = false;
};

// Read anew by each operation, so a change of merchant or mode counts from the next call. A
// missing internet_only reads as "non", hence local.
Contexte ctx()
{
    return {prefs().texte(QStringLiteral("idm")), prefs().texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui")};
}

// Keeps the last 12 digits, padded with zeros on the left, so a key has 15 characters:
// 1712345678901000 gives CDP345678901000 and 42 gives CDP000000000042.
QString cleCategorie(qint64 microsecondes)
{
    const QString chiffres = QString::number(microsecondes);
    return QStringLiteral("CDP") + chiffres.right(12).rightJustified(12, QLatin1Char('0'));
}

// The clock's time in microseconds, with `nombre` consecutive values reserved from it: no key
// drawn later in the run repeats one of them.
qint64 microsecondesMaintenant(int nombre = 1)
{
    static qint64 dernier = 0;
    // The clock is read in whole milliseconds, so dernier + 1 takes over when two calls fall
    // within one, or when the clock goes back. A seed of 27 starting at t leaves dernier at t +
    // 26, and an immediate next call gets t + 27.
    const qint64 premier = std::max(Horloge::maintenant().toMSecsSinceEpoch() * 1000, dernier + 1);
    dernier = premier + nombre - 1;
    return premier;
}

QString isoMaintenant() { return Horloge::maintenant().toString(Qt::ISODateWithMs); }

// A row is live at status '0'; supprimer sets it to '1'. An insert and a deletion both leave etat
// at 'no'.
QVariantMap ligneCategorie(const QString& iu, const QString& libelle, const QString& idm, const QString& date)
{
    return {{QStringLiteral("iu"), iu},           {QStringLiteral("libelle"), libelle}, {QStringLiteral("type_defaut"), QStringLiteral("Charge")},
            {QStringLiteral("idm"), idm},         {QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("etat"), QStringLiteral("no")},
            {QStringLiteral("id_enligne"), 0},    {QStringLiteral("date_creation"), date}};
}

// An HTTP status other than 200 is an error; a body without a JSON object reads as a refusal.
QCoro::Task<QJsonObject> poster(ChampsFormulaire champs)
{
    const ReponseApi r = co_await ApiHttp::instance().post(scriptCategories, champs, std::chrono::seconds(20));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) throw std::runtime_error(("HTTP " + QString::number(r.statutHttp)).toStdString());
    // The substitute object has neither a "success" status nor data, so ajouter returns false and
    // getCategories ends with the defaults.
    if (!r.jsonValide) co_return QJsonObject{{QStringLiteral("status"), QStringLiteral("error")}};
    co_return r.json;
}
}

const QStringList& CategoriesDepensesService::categoriesParDefaut()
{
    static const QStringList l{QStringLiteral("Logiciel"),
                               QStringLiteral("Frais Generaux"),
                               QStringLiteral("Salaires et Charges Sociales"),
                               QStringLiteral("Avance sur Salaire"),
                               QStringLiteral("Soins médicaux"),
                               QStringLiteral("Autres Charges du Personnel"),
                               QStringLiteral("Frais de Mission"),
                               QStringLiteral("Primes"),
                               QStringLiteral("Frais de Transport"),
                               QStringLiteral("Achat de Marchandises et Matieres Premieres"),
                               QStringLiteral("Impots et Taxes"),
                               QStringLiteral("Marketing et Publicite"),
                               QStringLiteral("Frais Bancaires et Financiers"),
                               QStringLiteral("Materiels de Bureau"),
                               QStringLiteral("Fourniture de Bureau"),
                               QStringLiteral("Assurances"),
                               QStringLiteral("Depenses Informatiques"),
                               QStringLiteral("Frais de Formation et Developpement"),
                               QStringLiteral("Frais Juridiques et Administratifs"),
                               QStringLiteral("Dons et Responsabilité Sociétale"),
                               QStringLiteral("Marchandises"),
                               QStringLiteral("Matières et fournitures consommées"),
                               QStringLiteral("Energie - Courant"),
                               QStringLiteral("Loyer"),
                               QStringLiteral("Autres services consommés"),
                               QStringLiteral("Communication"),
                               QStringLiteral("Autres Depenses")};
    return l;
}

// All six names also appear in categoriesParDefaut with the same spelling; a rename has to be made
// in both lists.
const QStringList& CategoriesDepensesService::categoriesPersonnel()
{
    static const QStringList l{QStringLiteral("Primes"),         QStringLiteral("Frais de Mission"),   QStringLiteral("Autres Charges du Personnel"),
                               QStringLiteral("Soins médicaux"), QStringLiteral("Avance sur Salaire"), QStringLiteral("Salaires et Charges Sociales")};
    return l;
}

// The empty iu tells that no stored row stands behind an entry: the screen disables its delete
// button and supprimer returns at once.
QList<QVariantMap> CategoriesDepensesService::_defautsMemoire()
{
    QList<QVariantMap> r;
    for (const QString& nom : categoriesParDefaut())
        r.append({{QStringLiteral("libelle"), nom}, {QStringLiteral("type_defaut"), QStringLiteral("Charge")}, {QStringLiteral("iu"), QString()}});
    return r;
}

QString CategoriesDepensesService::_genIu() { return cleCategorie(microsecondesMaintenant()); }

// Runs without any wait between the count and the inserts, so two first reads never both seed.
void CategoriesDepensesService::_seedLocalSiVide(const QString& idm)
{
    // The preference remembers one merchant at a time. After a switch from A to B and back, A is
    // counted again, but its rows are found and nothing is inserted.
    if (prefs().texte(QStringLiteral("cat_dep_seeded")) == idm) return;
    bool ok = false;
    // Deleted rows count too, so a merchant who deleted every default does not get them back.
    const int n = _db.rawQuery(QStringLiteral("SELECT COUNT(*) AS c FROM categories_depenses WHERE idm=?"), {idm})
                      .value(0)
                      .value(QStringLiteral("c"))
                      .toInt(&ok);
    if (!ok || n < 1) {
        const QStringList& noms = categoriesParDefaut();
        // Reserves one block for the whole list, so the keys are built from t to t + 26 in the
        // list's order.
        const qint64 t = microsecondesMaintenant(int(noms.size()));
        const QString date = isoMaintenant();
        for (int i = 0; i < noms.size(); ++i)
            _db.insert(tableCategories, ligneCategorie(cleCategorie(t + i), noms.at(i), idm, date), Conflit::Remplacer);
    }
    prefs().setString(QStringLiteral("cat_dep_seeded"), idm);
}

QCoro::Task<QList<QVariantMap>> CategoriesDepensesService::getCategories()
{
    const Contexte c = ctx();
    if (c.idm.isEmpty()) co_return QList<QVariantMap>();
    if (c.enLigne) {
        QList<QVariantMap> r;
        try {
            const QJsonObject o = co_await poster(champsDe("action", QStringLiteral("get"), "idm", c.idm));
            for (const auto& v : o.value(QStringLiteral("data")).toArray()) r.append(v.toObject().toVariantMap());
        } catch (const std::exception&) {
            r.clear();
        }
        // A failure and an empty server list end the same way: the caller gets the defaults, not
        // an error.
        co_return r.isEmpty() ? _defautsMemoire() : r;
    }
    co_await _db.database();
    _seedLocalSiVide(c.idm);
    // NOCASE folds ASCII letters only, so a name starting with an accented letter comes after z.
    co_return _db.rawQuery(QStringLiteral("SELECT * FROM categories_depenses WHERE idm=? AND status='0' ORDER BY libelle COLLATE NOCASE"),
                           {c.idm});
}

QCoro::Task<bool> CategoriesDepensesService::ajouter(QString libelle)
{
    const QString nom = libelle.trimmed();
    if (nom.isEmpty()) co_return false;
    const Contexte c = ctx();
    if (c.idm.isEmpty()) co_return false;
    const QString iu = _genIu();
    if (c.enLigne) {
        const QJsonObject o = co_await poster(
            champsDe("action", QStringLiteral("add"), "idm", c.idm, "libelle", nom, "type_defaut", QStringLiteral("Charge"), "iu", iu));
        co_return o.value(QStringLiteral("status")).toString() == QLatin1String("success");
    }
    co_await _db.database();
    // Only live rows count, so a deleted name can be added again as a new row. LOWER folds ASCII
    // only: "LOYER" meets "Loyer", but "SOINS MÉDICAUX" does not meet "Soins médicaux". Nothing is
    // awaited between this test and the insert, so two local adds of one name cannot both pass it.
    if (!_db.rawQuery(QStringLiteral("SELECT id FROM categories_depenses WHERE idm=? AND status='0' AND LOWER(libelle)=LOWER(?)"), {c.idm, nom})
             .isEmpty())
        co_return false;
    _db.insert(tableCategories, ligneCategorie(iu, nom, c.idm, isoMaintenant()), Conflit::Remplacer);
    AutoSyncService::instance().notifyWrite(tableCategories);
    co_return true;
}

QCoro::Task<> CategoriesDepensesService::supprimer(QString iu)
{
    if (iu.isEmpty()) co_return;
    const Contexte c = ctx();
    if (c.enLigne) {
        co_await poster(champsDe("action", QStringLiteral("delete"), "idm", c.idm, "iu", iu));
        co_return;
    }
    co_await _db.database();
    // The idm condition keeps the change within this merchant's rows. The row stays in the table,
    // so _seedLocalSiVide still counts it.
    _db.rawUpdate(QStringLiteral("UPDATE categories_depenses SET status='1', etat='no' WHERE iu=? AND idm=?"), {iu, c.idm});
    AutoSyncService::instance().notifyWrite(tableCategories);
}
}
