/*
 * Manages subscribers, their prestations and their payments, either through the API or in the
 * local database depending on enLigneActif(). Local writes are followed by a background sync of
 * the rows they touched, while online writes leave the recording to the server. lirePreferences
 * has to run first, because the identifiers and the mode it loads scope the queries that follow.
 * Loading fills `tous`, `totaux` and `zones`, and the filter then derives `affiches` from `tous`.
 * Several reads swallow their failures, whereas adding, updating, deleting and paying let an
 * exception reach the caller.
 */
#include "abonnes/registre_abonnes.h"
#include "abonnes/abonnes_cles.h"
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/api_abonnes.h"
#include "abonnes/paiements_abonnes.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include "plateforme/horloge.h"
#include "services/colonne_sqlite.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QDateTime>
#include <cmath>
#include <sqlite3.h>

namespace zolt {

using abonnes::ApiAbonnes;

namespace {
// This list decides which form values go to the API and in what order. A key outside it is not
// sent, and a name the map lacks is still sent, as an empty text, which matters to an update.
const QStringList champsFormulaire{QStringLiteral("nom"),       QStringLiteral("categorie"),         QStringLiteral("telephone"),
                                   QStringLiteral("adresse"),   QStringLiteral("email"),             QStringLiteral("nombre_prestation"),
                                   QStringLiteral("cout_unit_prestation"), QStringLiteral("devise"), QStringLiteral("password"),
                                   QStringLiteral("zone")};

// The ten form values as the script takes them: texts, reals with a point.
ChampsFormulaire enChamps(const QVariantMap& v)
{
    ChampsFormulaire c;
    for (const QString& k : champsFormulaire) {
        const QVariant x = v.value(k);
        c.append({k, x.typeId() == QMetaType::Double ? ApiAbonnes::reel(x.toDouble()) : RegistreAbonnes::_s(x)});
    }
    return c;
}

// The columns a line of the register is made of, in the order `ligneDepuis` reads them.
const QStringList& colonnesLigne()
{
    // The same list builds the SELECT and names the keys looked up in an API row. Moving an entry
    // means changing the positions in `ligneDepuis` too, or values land in the wrong field without
    // any error.
    static const QStringList c{QStringLiteral("id"),     QStringLiteral("iu"),   QStringLiteral("nom"),    QStringLiteral("categorie"),
                               QStringLiteral("telephone"), QStringLiteral("devise"), QStringLiteral("zone"), QStringLiteral("status"),
                               QStringLiteral("nombre_prestation"), QStringLiteral("cout_unit_prestation")};
    return c;
}

// A line of the register from its columns' values, `valeur(i)` giving the i-th of `colonnesLigne`.
template <class V>
AbonneRegistre ligneDepuis(V valeur)
{
    // Taking the reader as a template parameter lets one function serve both an SQLite statement
    // and a map.
    AbonneRegistre a;
    a.id = valeur(0).toLongLong();
    QString* textes[] = {&a.iu, &a.nom, &a.categorie, &a.telephone, &a.devise, &a.zone, &a.status};
    // Text i comes from column i + 1, since column 0 is the id: i = 0 reads `iu` from column 1 and
    // i = 6 reads `status` from column 7. Columns 8 and 9 are the two numbers.
    for (int i = 0; i < 7; ++i) *textes[i] = RegistreAbonnes::_s(valeur(i + 1));
    a.nombrePrestation = RegistreAbonnes::_d(valeur(8));
    a.coutUnitPrestation = RegistreAbonnes::_d(valeur(9));
    return a;
}

// Sends one write action with a 15-second limit. Parameters are taken by value, as in the other
// coroutines here, so that they live in the coroutine's frame and outlast the caller's temporaries
// across a suspension. The callers discard the returned value and go on unless the call throws.
QCoro::Task<QJsonValue> ecrireEnLigne(QString action, ChampsFormulaire champs)
{
    auto appel = ApiAbonnes::appeler(QString::fromLatin1(abonnes::cheminApiAbonnes), action, champs, std::chrono::seconds(15), ApiAbonnes::Genre::Ecriture);
    co_return co_await std::move(appel);
}
}

RegistreAbonnes::RegistreAbonnes() : _db(ServiceLocator().databaseService()) {}

const QStringList& RegistreAbonnes::categories()
{
    static const QStringList c{QStringLiteral("Société"), QStringLiteral("ONG"), QStringLiteral("Organisation"), QStringLiteral("Fondation"),
                               QStringLiteral("Ecole"),   QStringLiteral("Mr"),  QStringLiteral("Mme"),          QStringLiteral("Mlle")};
    return c;
}

// Besides being a list of choices, this is what devisePrestation accepts, with exact case.
// Removing an entry would make new prestations of subscribers who hold that currency fall back to
// USD.
const QStringList& RegistreAbonnes::devises()
{
    static const QStringList d{QStringLiteral("USD"), QStringLiteral("FC"), QStringLiteral("FCFA"), QStringLiteral("EURO")};
    return d;
}

QString RegistreAbonnes::_s(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }

// `ok` starts true because the number branch does not set it. Texts are trimmed and read with a
// point: "12.5" gives 12.5, "abc" fails and gives 0, and "nan", which does convert, is turned into
// 0 by the finite test.
double RegistreAbonnes::_d(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return 0;
    const int t = v.typeId();
    bool ok = true;
    const double d = t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong ? v.toDouble() : v.toString().trimmed().toDouble(&ok);
    // A cost stored as « inf » (or read so from an answer) is no price: a card scanned with it
    // asks for the amount instead of recording an endless prestation.
    return ok && std::isfinite(d) ? d : 0;
}

// The fields are a snapshot: a preference changed later has no effect until this runs again.
// `parZone` is true only for the exact text "oui".
void RegistreAbonnes::lirePreferences()
{
    const auto& p = prefs();
    idm = p.texte(QStringLiteral("idm"));
    idSuc = p.texte(QStringLiteral("idsuc"));
    enLigne = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
    nomUser = p.texte(QStringLiteral("nom"));
    emailUser = p.texte(QStringLiteral("email"));
    deviseUser = p.texte(QStringLiteral("devise"), QStringLiteral("FC"));
    role = p.texte(QStringLiteral("role"));
    parZone = p.texte(QStringLiteral("gerer_par_zone"), QStringLiteral("non")) == QLatin1String("oui");
}

// The new list is built aside and published only at the end, so the screen keeps the previous one
// during the waits, and a failed read of the subscribers leaves `tous` and `affiches` untouched.
QCoro::Task<> RegistreAbonnes::_fetchData()
{
    QList<AbonneRegistre> l;
    if (enLigneActif()) {
        auto appel = ApiAbonnes::appeler(QString::fromLatin1(abonnes::cheminApiAbonnes), QStringLiteral("get_abonnes"), ChampsFormulaire{}, std::chrono::seconds(15),
                                         ApiAbonnes::Genre::Lecture);
        const QList<QVariantMap> recus = ApiAbonnes::lignes(co_await std::move(appel));
        l.reserve(recus.size());
        for (const QVariantMap& r : recus) l.append(ligneDe(r));
    } else {
        co_await _db.init();
        // Tens of thousands of subscribers: only what the list shows, straight from the
        // statement, in name order from the register's index.
        static const QString sql = QStringLiteral("SELECT ") + colonnesLigne().join(QStringLiteral(", ")) +
                                   QStringLiteral(" FROM abonnes_service WHERE idm=? AND id_suc=? AND status='0' ORDER BY nom COLLATE NOCASE ASC");
        _db.db().parcourir(sql, {idm, idSuc}, [&l](sqlite3_stmt* st) { l.append(ligneDepuis([st](int i) { return valeurColonne(st, i); })); });
    }
    // Totals are loaded before the list is published so that both appear together. That call
    // catches its own failures, so missing totals do not hold back the subscribers.
    co_await _loadPendingTotals();
    tous = std::move(l);
    _applyFilter();
}

// Keeping the whole API row in `enLigne` gives `fiche` the complete record without another
// request. Lines read from the local database leave it empty, which is how `fiche` tells the two
// apart.
AbonneRegistre RegistreAbonnes::ligneDe(const QVariantMap& r)
{
    AbonneRegistre a = ligneDepuis([&r](int i) { return r.value(colonnesLigne().at(i)); });
    a.enLigne = r;
    return a;
}

// The local list holds only ten columns, so the full row is read when it is asked for. The query
// does not filter on status, so a subscriber marked deleted is still found. A failed query and an
// unknown id both give an empty map, which the caller has to expect.
QVariantMap RegistreAbonnes::fiche(const AbonneRegistre& a) const
{
    if (!a.enLigne.isEmpty()) return a.enLigne;
    try {
        const Lignes l = _db.rawQuery(QStringLiteral("SELECT * FROM abonnes_service WHERE id=?"), {a.id});
        if (!l.isEmpty()) return l.first();
    } catch (...) {
    }
    return {};
}

// Locally, one query loads the whole register and a hash by id picks the rows, instead of one
// query per line. The result follows the order of `lignes`, but a line whose row is not found is
// skipped: ids 3, 1, 2 with row 1 gone give rows 3 and 2. Positions therefore need not match the
// input, and a failed query gives an empty list.
QList<QVariantMap> RegistreAbonnes::fiches(const QList<AbonneRegistre>& lignes) const
{
    QList<QVariantMap> r;
    r.reserve(lignes.size());
    if (enLigneActif()) {
        for (const AbonneRegistre& a : lignes) r.append(a.enLigne);
        return r;
    }
    QHash<qint64, QVariantMap> parId;
    try {
        for (QVariantMap& f : _db.rawQuery(QStringLiteral("SELECT * FROM abonnes_service WHERE idm=? AND id_suc=?"), {idm, idSuc}))
            parId.insert(f.value(QStringLiteral("id")).toLongLong(), std::move(f));
    } catch (...) {
    }
    for (const AbonneRegistre& a : lignes) {
        const auto it = parId.constFind(a.id);
        if (it != parId.cend()) r.append(*it);
    }
    return r;
}

// The pointer leads into `tous` and is valid only until that list is replaced by the next
// _fetchData, so it must not be kept across a reload. An unknown key gives nullptr.
const AbonneRegistre* RegistreAbonnes::parCle(const QString& iu) const
{
    for (const AbonneRegistre& a : tous)
        if (a.iu == iu) return &a;
    return nullptr;
}

// Amounts are cleared before the read, so after a failure the cards fall back to "0.00" or to what
// was filled in before the error, rather than showing figures from an earlier load.
QCoro::Task<> RegistreAbonnes::_loadPendingTotals()
{
    totaux.clear();
    // A row sets the amount of its subscriber and currency; a later one for the same pair replaces it.
    const auto retenir = [this](const QString& cle, QString devise, double montant) {
        if (devise.isEmpty()) devise = deviseUser;
        auto& l = totaux[cle];
        auto it = std::find_if(l.begin(), l.end(), [&](const auto& p) { return p.first == devise; });
        if (it == l.end()) l.append({devise, montant});
        else it->second = montant;
    };
    try {
        if (enLigneActif()) {
            auto appel = ApiAbonnes::appeler(QString::fromLatin1(abonnes::cheminApiAbonnes), QStringLiteral("get_pending_totals"), {},
                                             std::chrono::seconds(15), ApiAbonnes::Genre::Lecture);
            for (const QVariantMap& r : ApiAbonnes::lignes(co_await std::move(appel)))
                retenir(_s(r.value(QStringLiteral("iu_client"))), _s(r.value(QStringLiteral("devise"))), _d(r.value(QStringLiteral("total"))));
        } else {
            co_await _db.init();
            // One grouped pass over the pending prestations' index, read straight from the statement.
            _db.db().parcourir(QStringLiteral("SELECT iu_client, devise, SUM(montant) as total FROM prestation_abonnes WHERE idm=? AND id_suc=? "
                                              "AND status_paie='pending' AND status='0' GROUP BY iu_client, devise"),
                               {idm, idSuc}, [&retenir](sqlite3_stmt* st) {
                                   retenir(texteOuVideDeColonne(st, 0), texteOuVideDeColonne(st, 1), _d(valeurColonne(st, 2)));
                               });
        }
    } catch (...) {
        // Silent: the cards show what was filled.
    }
}

// Locally, zones are selected by `idm` alone, unlike subscribers and prestations, so they are
// common to all values of `idSuc`. `zones` is assigned only once the complete result is there.
QCoro::Task<> RegistreAbonnes::_chargerZones()
{
    try {
        if (enLigneActif()) {
            auto appel = ApiAbonnes::appeler(QString::fromLatin1(abonnes::cheminApiZones), QStringLiteral("get_zones"), ChampsFormulaire{}, std::chrono::seconds(20),
                                             ApiAbonnes::Genre::Lecture, false);
            zones = ApiAbonnes::lignes(co_await std::move(appel));
        } else {
            co_await _db.init();
            zones = _db.rawQuery(QStringLiteral("SELECT * FROM zones_abonnes WHERE idm=? AND status='0' ORDER BY nom ASC"), {idm});
        }
    } catch (...) {
        // The zone list stays as it was.
    }
}

void RegistreAbonnes::_applyFilter()
{
    // Runs on every keystroke over the whole register: no text is lower-cased per row.
    const QString q = recherche.trimmed();
    // A zone left selected has no effect once management by zone is switched off, because both
    // conditions are needed.
    const bool parLaZone = parZone && !zoneChoisie.isEmpty();
    if (q.isEmpty() && !parLaZone) {
        affiches = tous;   // shared, not copied line by line
        return;
    }
    affiches.clear();
    // The two filters add up: the zone must be equal, and the search text must occur in the name,
    // the key or the category. as_const keeps the loop from detaching a list whose data may be
    // shared.
    for (const AbonneRegistre& a : std::as_const(tous)) {
        if (parLaZone && a.zone != zoneChoisie) continue;
        if (!q.isEmpty() && !a.nom.contains(q, Qt::CaseInsensitive) && !a.iu.contains(q, Qt::CaseInsensitive) &&
            !a.categorie.contains(q, Qt::CaseInsensitive))
            continue;
        affiches.append(a);
    }
}

// A subscriber with no pending amount gets "0.00" without a currency. Otherwise each currency is
// shown with its own amount, joined by a bullet in the order the totals came in, and nothing is
// converted or summed across currencies.
QString RegistreAbonnes::_pendingTotalText(const QString& iu) const
{
    const auto l = totaux.value(iu);
    if (l.isEmpty()) return QStringLiteral("0.00");
    QStringList t;
    for (const auto& [devise, montant] : l) t << nombres::montantDeuxDecimales(montant) + QLatin1Char(' ') + devise;
    return t.join(QStringLiteral(" • "));
}

// Gives an empty name for an unknown key, which includes the time before the zones have been
// loaded.
QString RegistreAbonnes::_zoneNom(const QString& iu) const
{
    for (const QVariantMap& z : zones)
        if (_s(z.value(QStringLiteral("iu"))) == iu) return _s(z.value(QStringLiteral("nom")));
    return {};
}

// Works on its own copy of the values. An empty code removes the column, so a local update does
// not touch it; a value that is already a hash passes through unchanged, since hashing it again
// would make the real code stop matching; a clear code is replaced by its hash.
QVariantMap RegistreAbonnes::avecCodeProtege(QVariantMap valeurs) const
{
    // The code leaves the form only as its hash; an empty field keeps the code already held.
    const QString code = _s(valeurs.value(QStringLiteral("password")));
    if (code.isEmpty()) valeurs.remove(QStringLiteral("password"));
    else if (!MotDePasse::estEmpreinte(code)) valeurs.insert(QStringLiteral("password"), MotDePasse::hacher(code));
    return valeurs;
}

// The key is made on this device before the mode is looked at, so the caller gets back the very
// key that was sent or stored, without waiting for a server to assign one.
QCoro::Task<QString> RegistreAbonnes::_addAbonne(QVariantMap valeurs)
{
    valeurs = avecCodeProtege(valeurs);
    const QString cle = abonnes::nouvelleCle();
    const QString creation = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (enLigneActif()) {
        ChampsFormulaire champs = champsDe(QStringLiteral("iu"), cle, QStringLiteral("date_creation"), creation);
        champs.append(enChamps(valeurs));
        auto appel = ecrireEnLigne(QStringLiteral("add_abonne"), champs);
        co_await std::move(appel);
        co_return cle;
    }
    co_await _db.init();
    // Inserting a whole map replaces keys that already exist, so these columns win over any of the
    // same name coming from the form.
    valeurs.insert({{QStringLiteral("idm"), idm},
                    {QStringLiteral("id_suc"), idSuc},
                    {QStringLiteral("iu"), cle},
                    {QStringLiteral("status"), QStringLiteral("0")},
                    {QStringLiteral("date_creation"), creation},
                    {QStringLiteral("status_sync"), QStringLiteral("no")},
                    {QStringLiteral("etat"), QStringLiteral("no")}});
    _db.insert(QStringLiteral("abonnes_service"), valeurs, Conflit::Remplacer);
    // The sync is given only the key, so the row has to be written first. `idSuc` comes before
    // `idm` here, the reverse of the SQL arguments; both are strings, so a swap would compile
    // without warning.
    AbonnesService::syncAbonneBackground(idSuc, idm, cle);
    co_return cle;
}

// Locally, only the columns present in `valeurs` are written, so a password removed by
// avecCodeProtege keeps its stored value without further care.
QCoro::Task<> RegistreAbonnes::_updateAbonne(QVariantMap abonne, QVariantMap valeurs)
{
    valeurs = avecCodeProtege(valeurs);
    if (enLigneActif()) {
        ChampsFormulaire champs = champsDe(QStringLiteral("id"), _s(abonne.value(QStringLiteral("id"))), QStringLiteral("iu"), _s(abonne.value(QStringLiteral("iu"))));
        // The API receives all ten form fields and a missing one goes as an empty text, so the
        // code already held is put back; otherwise saving the form with an empty code field would
        // send an empty password.
        if (!valeurs.contains(QStringLiteral("password"))) valeurs.insert(QStringLiteral("password"), abonne.value(QStringLiteral("password")));
        champs.append(enChamps(valeurs));
        auto appel = ecrireEnLigne(QStringLiteral("update_abonne"), champs);
        co_await std::move(appel);
        co_return;
    }
    co_await _db.init();
    // `etat` goes back to 'no' together with the change, as it does when a subscriber is added or
    // deleted, ahead of the sync call.
    valeurs.insert(QStringLiteral("etat"), QStringLiteral("no"));
    _db.update(QStringLiteral("abonnes_service"), valeurs, QStringLiteral("id=?"), {abonne.value(QStringLiteral("id"))});
    AbonnesService::syncAbonneBackground(idSuc, idm, _s(abonne.value(QStringLiteral("iu"))));
}

// The local row is kept and only its status moves to '1', which takes it out of the list read by
// _fetchData. Prestations and payments are not touched here.
QCoro::Task<> RegistreAbonnes::_deleteAbonne(QVariantMap abonne)
{
    if (enLigneActif()) {
        auto appel = ecrireEnLigne(QStringLiteral("delete_abonne"), champsDe(QStringLiteral("id"), _s(abonne.value(QStringLiteral("id")))));
        co_await std::move(appel);
        co_return;
    }
    co_await _db.init();
    _db.update(QStringLiteral("abonnes_service"), {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
               QStringLiteral("id=?"), {abonne.value(QStringLiteral("id"))});
    AbonnesService::syncAbonneBackground(idSuc, idm, _s(abonne.value(QStringLiteral("iu"))));
}

// The subscriber's currency comes first, then the user's if it is listed, then USD. An empty one
// with a user on EURO gives EURO. A subscriber holding an unlisted "GBP" gives USD even when the
// user is on FC, because the user's currency is tried only when the subscriber has none.
QString RegistreAbonnes::devisePrestation(const QVariantMap& abonne) const
{
    QString d = _s(abonne.value(QStringLiteral("devise")));
    if (d.isEmpty()) d = devises().contains(deviseUser) ? deviseUser : QStringLiteral("USD");
    return devises().contains(d) ? d : QStringLiteral("USD");
}

// A subscriber without a stored code never verifies, even with an empty entry. The stored value's
// own form decides the check: a hash goes through MotDePasse, anything else is compared as text.
bool RegistreAbonnes::verifierCode(const QVariantMap& abonne, const QString& saisi)
{
    const QString tenu = _s(abonne.value(QStringLiteral("password")));
    if (saisi.isEmpty() || tenu.isEmpty()) return false;
    if (MotDePasse::estEmpreinte(tenu)) return MotDePasse::verifier(saisi, tenu);
    if (saisi != tenu) return false;
    // An older row still holds the code in clear: it matches once, and is hashed from now on. The
    // hash is a change of the row, which goes up at once: the server keeps only the hash, and every
    // device receives the one this device made instead of hashing the clear code its own way.
    if (!enLigneActif()) {
        // The old text in the WHERE clause makes the rewrite happen only if the row still holds
        // it. When it was replaced in the meantime, no row changes and no sync starts. An error
        // here is swallowed because the code has already matched, and the answer stays true. The
        // caller's map is not updated and keeps the old text until it is read again.
        try {
            const int n = _db.rawUpdate(QStringLiteral("UPDATE abonnes_service SET password=?, etat='no' WHERE id=? AND password=?"),
                                        {MotDePasse::hacher(saisi), abonne.value(QStringLiteral("id")), tenu});
            if (n > 0) AbonnesService::syncAbonneBackground(idSuc, idm, _s(abonne.value(QStringLiteral("iu"))));
        } catch (...) {
        }
    }
    return true;
}

// The date is the caller's choice but the time is that of the recording, so a prestation entered
// for an earlier day carries today's hour.
QCoro::Task<QString> RegistreAbonnes::_addPrestation(QVariantMap abonne, QString date, QString devise, QString observation, double montant)
{
    const QString cle = abonnes::nouvelleCle();
    const QDateTime maintenant = Horloge::maintenant();
    const QString heure = maintenant.toString(QStringLiteral("HH:mm"));
    if (enLigneActif()) {
        auto appel = ecrireEnLigne(QStringLiteral("add_prestation"),
                                   champsDe(QStringLiteral("iu"), cle, QStringLiteral("iu_client"), _s(abonne.value(QStringLiteral("iu"))), QStringLiteral("nom_client"),
                                            _s(abonne.value(QStringLiteral("nom"))), QStringLiteral("date_operation"), date, QStringLiteral("heure_operation"), heure,
                                            QStringLiteral("montant"), ApiAbonnes::reel(montant), QStringLiteral("devise"), devise, QStringLiteral("observation"),
                                            observation, QStringLiteral("email_user"), emailUser, QStringLiteral("nom_user"), nomUser));
        co_await std::move(appel);
        co_return cle;
    }
    co_await _db.init();
    // 'pending' with status '0' is what brings the new row into the pending totals and the
    // pending-only list; both conditions are tested there.
    _db.insert(QStringLiteral("prestation_abonnes"), {{QStringLiteral("iu_client"), _s(abonne.value(QStringLiteral("iu")))},
                                                      {QStringLiteral("nom_client"), _s(abonne.value(QStringLiteral("nom")))},
                                                      {QStringLiteral("date_operation"), date},
                                                      {QStringLiteral("heure_operation"), heure},
                                                      {QStringLiteral("montant"), montant},
                                                      {QStringLiteral("devise"), devise},
                                                      {QStringLiteral("observation"), observation},
                                                      {QStringLiteral("email_user"), emailUser},
                                                      {QStringLiteral("nom_user"), nomUser},
                                                      {QStringLiteral("idm"), idm},
                                                      {QStringLiteral("id_suc"), idSuc},
                                                      {QStringLiteral("status"), QStringLiteral("0")},
                                                      {QStringLiteral("iu"), cle},
                                                      {QStringLiteral("status_sync"), QStringLiteral("no")},
                                                      {QStringLiteral("status_paie"), QStringLiteral("pending")},
                                                      {QStringLiteral("etat"), QStringLiteral("no")},
                                                      {QStringLiteral("date_creation"), maintenant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}},
               Conflit::Remplacer);
    AbonnesService::syncPrestationBackground(idSuc, idm, cle);
    co_return cle;
}

// A failure gives an empty list, which the caller cannot tell from a subscriber without
// prestations. Rows come newest first, which suits display; a payment sorts them again, oldest
// first, so this list can be passed on as it is.
QCoro::Task<QList<QVariantMap>> RegistreAbonnes::_fetchPrestations(QString iuClient, bool pendingOnly)
{
    try {
        if (enLigneActif()) {
            auto appel = ApiAbonnes::appeler(QString::fromLatin1(abonnes::cheminApiAbonnes), QStringLiteral("get_prestations"),
                                             champsDe(QStringLiteral("iu_client"), iuClient, QStringLiteral("pending_only"),
                                                      pendingOnly ? QStringLiteral("1") : QStringLiteral("0")),
                                             std::chrono::seconds(15), ApiAbonnes::Genre::Lecture);
            co_return ApiAbonnes::lignes(co_await std::move(appel));
        }
        co_await _db.init();
        // The %1 receives one of two fixed pieces of SQL, while the values themselves go through
        // the placeholders.
        co_return _db.rawQuery(QStringLiteral("SELECT * FROM prestation_abonnes WHERE idm=? AND id_suc=? AND iu_client=? AND status='0'%1 ORDER BY id DESC")
                                   .arg(pendingOnly ? QStringLiteral(" AND status_paie='pending'") : QString()),
                               {idm, idSuc, iuClient});
    } catch (...) {
    }
    co_return QList<QVariantMap>{};
}

// Status '1' removes the prestation from the lists and from the pending totals. `status_paie` is
// left as it was, so the row still tells whether it was pending.
QCoro::Task<> RegistreAbonnes::_cancelPrestation(QVariantMap prestation)
{
    if (enLigneActif()) {
        auto appel = ecrireEnLigne(QStringLiteral("cancel_prestation"),
                                   champsDe(QStringLiteral("id"), _s(prestation.value(QStringLiteral("id"))), QStringLiteral("iu"), _s(prestation.value(QStringLiteral("iu")))));
        co_await std::move(appel);
        co_return;
    }
    co_await _db.init();
    _db.update(QStringLiteral("prestation_abonnes"), {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("no")}},
               QStringLiteral("id=?"), {prestation.value(QStringLiteral("id"))});
    AbonnesService::syncPrestationBackground(idSuc, idm, _s(prestation.value(QStringLiteral("iu"))));
}

// An empty field is read as 0 instead of being rejected, so a caller that needs an amount has to
// test for 0 itself.
nombres::Saisie RegistreAbonnes::_parseAmount(const QString& texte, const QString& devise)
{
    return nombres::lireSaisieMontant(texte, devise, {.videVautZero = true});
}

// Whole amounts lose their decimals and others get two, with a point and no grouping: 1500 gives
// "1500", 12.5 gives "12.50". The whole branch goes through qint64, so the amount must fit in that
// range.
QString RegistreAbonnes::_plain(double montant)
{
    return montant == std::floor(montant) ? QString::number(qint64(montant)) : QString::number(montant, 'f', 2);
}

// Both modes return the receipt lines of the payment. Locally they come from what was recorded;
// online the server records and the lines are planned here from the given prestations, so that
// list should match what the server holds. One moment is taken at the start, so the date and the
// time cannot fall on either side of midnight.
QCoro::Task<QList<QVariantMap>> RegistreAbonnes::_payAbonne(QVariantMap abonne, QList<QVariantMap> prestations, QList<QPair<QString, double>> montants,
                                                            QString modePaiement)
{
    const QDateTime maintenant = Horloge::maintenant();
    abonnes::ContextePaiement ctx;
    ctx.idm = idm;
    ctx.idSuc = idSuc;
    ctx.date = maintenant.toString(QStringLiteral("yyyy-MM-dd"));
    ctx.heure = maintenant.toString(QStringLiteral("HH:mm"));
    ctx.user = nomUser;
    ctx.idUser = emailUser;
    ctx.mode = modePaiement;
    ctx.deviseParDefaut = deviseUser;
    // Without prestations there is nothing to allocate, so it stops before any request or
    // transaction and the receipt has no lines.
    if (prestations.isEmpty()) co_return QList<QVariantMap>{};
    if (enLigneActif()) {
        // A JSON object holds one value per name, so a currency given twice would keep its last
        // amount. The order of `montants` is not carried over either.
        QJsonObject m;
        for (const auto& [devise, montant] : montants) m.insert(devise, montant);
        auto appel = ecrireEnLigne(QStringLiteral("pay_abonne"),
                                   champsDe(QStringLiteral("iu_client"), _s(abonne.value(QStringLiteral("iu"))), QStringLiteral("nom_client"),
                                            _s(abonne.value(QStringLiteral("nom"))), QStringLiteral("tel_client"), _s(abonne.value(QStringLiteral("telephone"))),
                                            QStringLiteral("date_operation"), ctx.date, QStringLiteral("heure"), ctx.heure, QStringLiteral("user"), nomUser,
                                            QStringLiteral("id_user"), emailUser, QStringLiteral("mode_paiement"), modePaiement, QStringLiteral("montants"),
                                            QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact))));
        co_await std::move(appel);
        // Lines are planned only after the request has returned, so a call that throws produces no
        // receipt.
        co_return abonnes::lignesRecu(abonnes::planifier(prestations, montants, deviseUser), ctx.date, ctx.heure, nomUser);
    }
    co_await _db.init();
    // The sales rows, the kept allocations and the changes to the prestations belong to one
    // transaction, so an exception does not leave part of a payment recorded. A key maker is
    // passed instead of a key because each currency recorded takes its own.
    const abonnes::ResultatPaiement r = _db.transaction([&](Transaction& t) {
        return abonnes::PaiementsAbonnes::enregistrer(t, abonne, prestations, montants, ctx, [] { return abonnes::nouvelleCle(); });
    });
    // Sync starts once the transaction has ended, so it works on recorded rows, and the touched
    // prestations go as one batch.
    AbonnesService::syncPrestationsBatchBackground(r.prestationsTouchees, idSuc, idm);
    co_return r.lignesRecu;
}

// Both bounds are included. Payments are stored with yyyy-MM-dd dates, whose text order is also
// date order, so the bounds must use that form for BETWEEN to select the right days. A failure
// gives an empty list, just like a period without payments.
QCoro::Task<QList<QVariantMap>> RegistreAbonnes::_loadPaiements(QString debut, QString fin, QString iuClient)
{
    try {
        if (enLigneActif()) {
            auto appel = ApiAbonnes::appeler(QString::fromLatin1(abonnes::cheminApiAbonnes), QStringLiteral("get_paiements"),
                                             champsDe(QStringLiteral("iu_client"), iuClient, QStringLiteral("date_debut"), debut, QStringLiteral("date_fin"), fin),
                                             std::chrono::seconds(20), ApiAbonnes::Genre::Lecture);
            co_return ApiAbonnes::lignes(co_await std::move(appel));
        }
        co_await _db.init();
        QString sql = QStringLiteral("SELECT * FROM ventes WHERE idm=? AND id_suc=? AND nature='Service' AND status='0' AND date_operation BETWEEN ? AND ?");
        QVariantList args{idm, idSuc, debut, fin};
        // The optional condition and its argument are added together and last, so the arguments
        // stay in the order of the placeholders. An empty key lists the payments of all
        // subscribers.
        if (!iuClient.isEmpty()) {
            sql += QStringLiteral(" AND id_produit=?");
            args << iuClient;
        }
        co_return _db.rawQuery(sql + QStringLiteral(" ORDER BY date_operation DESC, id DESC"), args);
    } catch (...) {
    }
    co_return QList<QVariantMap>{};
}

// The payment is found by its key, not by its row id. Cancelling also gives the prestations back
// what the payment took, which is why their keys are synced afterwards.
QCoro::Task<> RegistreAbonnes::_deletePaiement(QVariantMap paiement)
{
    const QString cle = _s(paiement.value(QStringLiteral("iu")));
    // This test comes before the choice of mode, so a payment without a key reaches neither the
    // server nor the database.
    if (cle.isEmpty()) throw std::runtime_error("Paiement sans numéro : suppression impossible.");
    if (enLigneActif()) {
        auto appel = ecrireEnLigne(QStringLiteral("delete_paiement"), champsDe(QStringLiteral("iu"), cle));
        co_await std::move(appel);
        co_return;
    }
    co_await _db.init();
    // A refusal by `annuler` is thrown from inside the transaction and goes on to the caller with
    // its text; the sync below is then not reached.
    const QStringList touchees = _db.transaction([&](Transaction& t) { return abonnes::PaiementsAbonnes::annuler(t, idm, cle); });
    AbonnesService::syncPrestationsBatchBackground(touchees, idSuc, idm);
}
}

