/*
 * Keeps the yearly enrolments of a school branch, in the local database or through posts to the
 * server, depending on preferences loaded on first use. A single change goes through one upsert:
 * it looks up the live row for a year and learner, builds either a whole row or just the changed
 * fields, and stores it. Local payments and batch imports work inside a transaction instead, so
 * that related rows are written together. Fee scales are JSON arrays held in the enrolment: they
 * are decoded, discounted, completed or filtered here, and single scales are stored back through
 * that same upsert.
 */
#include "ecole/inscription_ecole_service.h"
#include "services/echec_base.h"
#include "ecole/ecole_data_service.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/preferences_store.h"
#include "services/texte_valeur.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace zolt {

namespace {
// The fallback serves only for an absent key; a preference stored as an empty string is returned
// empty.
QString pref(const char* cle, const QString& repli = {})
{
    return PreferencesService::instance().getString(QString::fromLatin1(cle)).value_or(repli);
}

QString texteDe(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QString::fromLatin1(c))); }

// "INS" and the last 12 digits of the clock in microseconds.
QString cleInscription() { return QStringLiteral("INS") + QString::number(Horloge::msDepuisEpoque() * 1000).right(12); }
}

InscriptionEcoleService::InscriptionEcoleService() : _donnees(std::make_shared<EcoleDataService>()) {}
InscriptionEcoleService::~InscriptionEcoleService() = default;

// Must be called again after the branch, year, user or online preference changes: the values are
// otherwise kept from the first use. The data service is refreshed along with them so that both
// work on the same branch.
void InscriptionEcoleService::refresh()
{
    _idm = pref("idm");
    _idSuc = pref("idsuc");
    _online = pref("internet_only", QStringLiteral("non"));
    _annee = pref("annee");
    _nom = pref("nom");
    _donnees->refresh();
    _charge = true;
}

void InscriptionEcoleService::_ensure()
{
    if (!_charge) refresh();
}

// An empty argument means no filter on that field, so with all of them empty every live enrolment
// of the branch is returned. Online the filters are sent to the server; locally they become SQL
// conditions.
QCoro::Task<Lignes> InscriptionEcoleService::getInscriptions(QString annee, QString matricule, QString classe, QString section,
                                                             QString optiona, QString statut)
{
    _ensure();
    // These names are pasted into the SQL text as columns and also sent as form fields, so they
    // must stay fixed names; the values travel as bound arguments.
    const QList<QPair<QString, QString>> groupes{{QStringLiteral("classe"), classe},
                                                 {QStringLiteral("section"), section},
                                                 {QStringLiteral("optiona"), optiona},
                                                 {QStringLiteral("statut"), statut}};
    if (_online == QLatin1String("oui")) {
        ChampsFormulaire c = champsDe("action", "get_inscriptions", "idm", _idm, "id_suc", _idSuc);
        if (!annee.isEmpty()) c.append(qMakePair(QStringLiteral("annee_scolaire"), annee));
        if (!matricule.isEmpty()) c.append(qMakePair(QStringLiteral("matricule"), matricule));
        for (const auto& g : groupes)
            if (!g.second.isEmpty()) c.append(g);
        // The temporary copy of the shared pointer keeps the data service alive until the reply,
        // even if this object is destroyed meanwhile.
        const QJsonObject r = co_await std::shared_ptr(_donnees)->postRaw(std::move(c));
        Lignes l;
        // A reply without a "data" array gives an empty list, and entries that are not objects are
        // skipped.
        for (const QJsonValue& v : r.value(QStringLiteral("data")).toArray())
            if (v.isObject()) l << v.toObject().toVariantMap();
        co_return l;
    }
    co_await bdd().database();
    QString where = QStringLiteral("idm=? AND id_suc=? AND status='0'");
    QVariantList args;
    args << _idm << _idSuc;
    // The comma keeps both actions under the one `if`: a condition and its argument are added
    // together or not at all, in the same order, as the placeholders are matched by position.
    if (!annee.isEmpty()) where += QStringLiteral(" AND annee_scolaire=?"), args << annee;
    if (!matricule.isEmpty()) where += QStringLiteral(" AND matricule=?"), args << matricule;
    for (const auto& g : groupes)
        if (!g.second.isEmpty()) where += QStringLiteral(" AND ") + g.first + QStringLiteral("=?"), args << g.second;
    co_return bdd().rawQuery(QStringLiteral("SELECT * FROM inscriptions_ecole WHERE ") + where
                                 + QStringLiteral(" ORDER BY annee_scolaire DESC, nom_complet COLLATE NOCASE"),
                             args);
}

QCoro::Task<std::optional<QVariantMap>> InscriptionEcoleService::getInscription(QString annee, QString matricule)
{
    // Needed because an empty number would be read as "no filter" below and the first row found
    // would belong to some other learner.
    if (matricule.isEmpty()) co_return std::nullopt;
    const Lignes l = co_await getInscriptions(annee, matricule);
    if (l.isEmpty()) co_return std::nullopt;
    co_return l.first();
}

QCoro::Task<Lignes> InscriptionEcoleService::getParcours(QString matricule) { co_return co_await getInscriptions(QString(), matricule); }

// Builds the columns to write. A new enrolment gets all of them with defaults; for an existing
// one, whatever the caller left unset is taken out again so that the update does not touch it. A
// payment that sets only `montantPaye` thus leaves the identifying columns, `user`, `source`,
// `status` and `montant_paye`, and the name, class and fees stay as stored.
QVariantMap InscriptionEcoleService::rangeeInscription(const std::optional<QVariantMap>& existante, const QString& annee, const QString& matricule,
                                                      const QString& source, const ChampsInscription& champs) const
{
    const QDateTime maintenant = Horloge::maintenant();
    QVariantMap r;
    // The row key is made once and then reused, so later changes to the enrolment keep naming the
    // same row.
    r.insert(QStringLiteral("iu"), existante ? existante->value(QStringLiteral("iu")) : QVariant(cleInscription()));
    r.insert(QStringLiteral("matricule"), matricule);
    r.insert(QStringLiteral("nom_complet"), champs.nomComplet);
    r.insert(QStringLiteral("sexe"), champs.sexe);
    r.insert(QStringLiteral("annee_scolaire"), annee);
    r.insert(QStringLiteral("classe"), champs.classe);
    r.insert(QStringLiteral("section"), champs.section);
    r.insert(QStringLiteral("optiona"), champs.optiona);
    r.insert(QStringLiteral("statut"), champs.statut.value_or(QStringLiteral("inscrit")));
    r.insert(QStringLiteral("type_inscription"), champs.typeInscription.value_or(QStringLiteral("reinscription")));
    // The first ten characters of the ISO text are the date, as in "2024-09-02".
    r.insert(QStringLiteral("date_inscription"), maintenant.toString(Qt::ISODate).left(10));
    r.insert(QStringLiteral("frais_total"), champs.fraisTotal.value_or(0.0));
    r.insert(QStringLiteral("montant_paye"), champs.montantPaye.value_or(0.0));
    r.insert(QStringLiteral("devise"), QString());
    r.insert(QStringLiteral("observation"), QString());
    // Without a scale the column is absent from the map, for new and existing rows alike, so an
    // ordinary change cannot wipe a stored scale.
    if (champs.fraisDetail) r.insert(QStringLiteral("frais_detail"), *champs.fraisDetail);
    r.insert(QStringLiteral("user"), _nom);
    r.insert(QStringLiteral("source"), source);
    r.insert(QStringLiteral("idm"), _idm);
    r.insert(QStringLiteral("id_suc"), _idSuc);
    r.insert(QStringLiteral("status"), QStringLiteral("0"));
    if (existante) {
        // An existing enrolment takes only what the caller means to change; its first source stays.
        for (const char* c : {"date_inscription", "devise", "observation"}) r.remove(QLatin1String(c));
        if (!champs.typeInscription) r.remove(QStringLiteral("type_inscription"));
        if (!champs.fraisTotal) r.remove(QStringLiteral("frais_total"));
        if (!champs.montantPaye) r.remove(QStringLiteral("montant_paye"));
        if (!champs.statut) r.remove(QStringLiteral("statut"));
        // Empty text counts as "not given": a name, sex or class already stored cannot be blanked
        // by this road.
        for (const char* c : {"nom_complet", "sexe", "classe", "section", "optiona"})
            if (texteDe(r, c).isEmpty()) r.remove(QLatin1String(c));
        if (const QString s = texteDe(*existante, "source"); !s.isEmpty()) r.insert(QStringLiteral("source"), s);
    }
    return r;
}

// Writes inside the caller's transaction. `existante` must be the row as read for this same year
// and learner, since its local `id` decides between an update and an insert.
void InscriptionEcoleService::ecrireRangee(Transaction& t, const std::optional<QVariantMap>& existante, QVariantMap r)
{
    // Set on each write, updates included, so a row changed after an earlier upload is marked
    // again.
    r.insert(QStringLiteral("etat"), QStringLiteral("no"));
    if (existante) {
        t.update(QStringLiteral("inscriptions_ecole"), r, QStringLiteral("id=?"), {existante->value(QStringLiteral("id"))});
    } else {
        r.insert(QStringLiteral("id_enligne"), 0);
        r.insert(QStringLiteral("date_creation"), Horloge::maintenant().toString(Qt::ISODate));
        t.insert(QStringLiteral("inscriptions_ecole"), r, Conflit::Remplacer);
    }
}

// Creates or changes the one live enrolment of a learner for a year and returns its row key, or an
// empty string when the year or the number is missing. Failures are thrown to the caller.
QCoro::Task<QString> InscriptionEcoleService::upsertInscription(QString annee, QString matricule, QString source, ChampsInscription champs)
{
    _ensure();
    if (annee.isEmpty() || matricule.isEmpty()) co_return QString();
    const auto existante = co_await getInscription(annee, matricule);
    const QVariantMap r = rangeeInscription(existante, annee, matricule, source, champs);
    const QString iu = texteDe(r, "iu");
    if (enLigne()) {
        ChampsFormulaire c = champsDe("action", "upsert_inscription", "idm", _idm, "id_suc", _idSuc);
        for (auto it = r.cbegin(); it != r.cend(); ++it) {
            // Both are already at the head of the form and would otherwise be sent twice.
            if (it.key() == QLatin1String("idm") || it.key() == QLatin1String("id_suc")) continue;
            // Amounts travel in their decimal form ("1500.0").
            const bool nombre = it.value().typeId() == QMetaType::Double;
            c.append(qMakePair(it.key(), nombre ? nombres::reelCourt(it.value().toDouble()) : texteOuVide(it.value())));
        }
        co_await std::shared_ptr(_donnees)->postRaw(std::move(c));
        co_return iu;
    }
    co_await bdd().database();
    bdd().transaction([&](Transaction& t) { ecrireRangee(t, existante, r); });
    // Comes after the transaction, so a write that threw announces nothing.
    AutoSyncService::instance().notifyWrite(QStringLiteral("inscriptions_ecole"));
    co_return iu;
}

// Finds the code of a year from its name. An empty result means no match or an unreadable list;
// callers compare it only with a non-empty entry year, so it then matches nothing.
QCoro::Task<QString> InscriptionEcoleService::_codeAnnee(QString nom)
{
    _ensure();
    try {
        const Lignes annees = co_await std::shared_ptr(_donnees)->getAnnees();
        for (const auto& y : annees)
            if (texteDe(y, "nom") == nom) co_return texteDe(y, "code");
    } catch (const std::exception&) {
        // Unreadable years name no code.
    }
    co_return QString();
}

// Gives a learner an enrolment for the current year if there is none, and leaves an existing one
// untouched. A year preference holding the literal word "annee" is treated as no year chosen.
QCoro::Task<> InscriptionEcoleService::assurerInscriptionCourante(QVariantMap a)
{
    _ensure();
    const QString code = texteDe(a, "code");
    if (_annee.isEmpty() || _annee == QLatin1String("annee") || code.isEmpty()) co_return;
    // A copy, so the lookup and the write use the same year even if the preferences are reloaded
    // during the waits.
    const QString annee = _annee;
    if (co_await getInscription(annee, code)) co_return;

    // New when the learner entered this year, named or by its code.
    const QString entree = texteDe(a, "annee_entree");
    // The code is looked up only when the name did not match. With "2024-2025" as the current
    // year, an entry year of "2024-2025" or of that year's code gives "nouveau"; "2023-2024" or an
    // empty one gives "reinscription".
    const bool nouveau = !entree.isEmpty() && (entree == annee || entree == co_await _codeAnnee(annee));
    QStringList noms;
    // Empty parts are left out before joining, so a missing middle name does not leave a double
    // space.
    for (const char* c : {"nom", "postnom", "prenom"})
        if (const QString n = texteDe(a, c).trimmed(); !n.isEmpty()) noms << n;
    ChampsInscription ch;
    ch.nomComplet = noms.join(QLatin1Char(' '));
    ch.sexe = texteDe(a, "sexe");
    ch.classe = texteDe(a, "classe");
    ch.section = texteDe(a, "section");
    ch.optiona = texteDe(a, "optiona");
    ch.typeInscription = nouveau ? QStringLiteral("nouveau") : QStringLiteral("reinscription");
    ch.fraisTotal = nombres::lireNombreStrict(a.value(QStringLiteral("tot_frais")));
    ch.montantPaye = nombres::lireNombreStrict(a.value(QStringLiteral("paye")));
    co_await upsertInscription(annee, code, QStringLiteral("saisie"), std::move(ch));
}

// Collects beforehand what the batch version needs. That one runs inside a transaction and cannot
// wait, while finding the year's code requires an awaited call.
QCoro::Task<InscriptionEcoleService::ContexteInscription> InscriptionEcoleService::contexteInscription()
{
    _ensure();
    // Filled by position: the empty braces hold the place of the year's code, set on the next line
    // when a year is chosen.
    ContexteInscription c{_idm, _idSuc, _annee, {}, _nom, Horloge::msDepuisEpoque() * 1000};
    if (!_annee.isEmpty() && _annee != QLatin1String("annee")) c.codeAnnee = co_await _codeAnnee(_annee);
    co_return c;
}

// Batch counterpart of `assurerInscriptionCourante`, for a list of learners inside the caller's
// transaction. It takes branch, year and user from the context alone and reads no preference.
void InscriptionEcoleService::assurerInscriptionsCourantes(Transaction& t, const QList<QVariantMap>& apprenants, const ContexteInscription& c)
{
    if (c.annee.isEmpty() || c.annee == QLatin1String("annee")) return;
    const QDateTime maintenant = Horloge::maintenant();
    qint64 position = 0;
    for (const QVariantMap& a : apprenants) {
        const QString code = texteDe(a, "code");
        if (code.isEmpty()) continue;
        // The lookup runs in the same transaction as the inserts, so a learner listed twice gets
        // one enrolment: the second pass finds the row written by the first.
        if (!t.rawQuery(QStringLiteral("SELECT 1 FROM inscriptions_ecole WHERE idm=? AND id_suc=? AND status='0' AND annee_scolaire=? AND matricule=? LIMIT 1"),
                        {c.idm, c.idSuc, c.annee, code})
                 .isEmpty())
            continue;
        const QString entree = texteDe(a, "annee_entree");
        const bool nouveau = !entree.isEmpty() && (entree == c.annee || entree == c.codeAnnee);
        QStringList noms;
        for (const char* n : {"nom", "postnom", "prenom"})
            if (const QString x = texteDe(a, n).trimmed(); !x.isEmpty()) noms << x;
        // Reading the clock for each row could give the same key several times within a
        // millisecond, so the keys count up from one base: if it ends in 000, the third new
        // enrolment ends in 002. Learners skipped above use no number.
        QVariantMap r{{QStringLiteral("iu"), QStringLiteral("INS") + QString::number(c.baseCles + position++).right(12)},
                      {QStringLiteral("matricule"), code},
                      {QStringLiteral("nom_complet"), noms.join(QLatin1Char(' '))},
                      {QStringLiteral("sexe"), texteDe(a, "sexe")},
                      {QStringLiteral("annee_scolaire"), c.annee},
                      {QStringLiteral("classe"), texteDe(a, "classe")},
                      {QStringLiteral("section"), texteDe(a, "section")},
                      {QStringLiteral("optiona"), texteDe(a, "optiona")},
                      {QStringLiteral("statut"), QStringLiteral("inscrit")},
                      {QStringLiteral("type_inscription"), nouveau ? QStringLiteral("nouveau") : QStringLiteral("reinscription")},
                      {QStringLiteral("date_inscription"), maintenant.toString(Qt::ISODate).left(10)},
                      {QStringLiteral("frais_total"), nombres::lireNombreStrict(a.value(QStringLiteral("tot_frais")))},
                      {QStringLiteral("montant_paye"), nombres::lireNombreStrict(a.value(QStringLiteral("paye")))},
                      {QStringLiteral("devise"), QString()},
                      {QStringLiteral("observation"), QString()},
                      {QStringLiteral("user"), c.nom},
                      {QStringLiteral("source"), QStringLiteral("saisie")},
                      {QStringLiteral("idm"), c.idm},
                      {QStringLiteral("id_suc"), c.idSuc},
                      {QStringLiteral("status"), QStringLiteral("0")},
                      {QStringLiteral("etat"), QStringLiteral("no")},
                      {QStringLiteral("id_enligne"), 0},
                      {QStringLiteral("date_creation"), maintenant.toString(Qt::ISODate)}};
        try {
            t.insert(QStringLiteral("inscriptions_ecole"), r, Conflit::Remplacer);
        } catch (const std::bad_alloc&) {
            // Must be caught before the general handler, which would otherwise take it for a
            // refused value and carry on.
            throw;
        } catch (const std::exception& x) {
            // A value the database refuses leaves the learner without his enrolment, as one
            // enrolled by hand whose write failed. A database that can take no row (full,
            // held, damaged) may have undone the whole batch: the import stops there, with it.
            if (dynamic_cast<const SqliteErreur*>(&x) && causeEchecBase(x) != CauseEchecBase::ValeurRefusee) throw;
        }
    }
}

// `total` is everything paid for the year, not the latest payment: it replaces the stored amount.
// A learner without an enrolment for that year gets one, with source "paiement".
QCoro::Task<> InscriptionEcoleService::majMontantPaye(QString annee, QString matricule, double total)
{
    try {
        ChampsInscription ch;
        ch.montantPaye = total;
        co_await upsertInscription(annee, matricule, QStringLiteral("paiement"), std::move(ch));
    } catch (const std::exception&) {
        // Online the server holds the payment already and the total is a second call: a total it
        // refused is set again with the learner's next payment. Locally the total is written
        // with the rows it sums (majMontantPayeLocal) and never takes this road.
    }
}

// Recomputes the paid total from the ledger instead of adding to it, so running it again gives the
// same amount. It must come after the payment's insert, in the same transaction, for that payment
// to be counted.
void InscriptionEcoleService::majMontantPayeLocal(Transaction& t, const QString& annee, const QString& matricule)
{
    _ensure();
    if (annee.isEmpty() || matricule.isEmpty()) return;
    // The rows and the reading of the payment sheet's sums per fee: every live payment of the
    // learner in the branch for that year, whatever its fee.
    double total = 0;
    // In the ledger the learner's number is in `barcode` and the school year in `operation`.
    for (const QVariantMap& p : t.rawQuery(QStringLiteral("SELECT pv FROM ventes WHERE idm=? AND id_suc=? AND barcode=? AND status=0 AND operation=?"),
                                           {_idm, _idSuc, matricule, annee}))
        total += EcoleDataService::_d(p.value(QStringLiteral("pv")));
    ChampsInscription ch;
    ch.montantPaye = total;
    // Read through the transaction, so it sees rows that are not committed yet.
    const auto existante = lireLocale(t, annee, matricule);
    ecrireRangee(t, existante, rangeeInscription(existante, annee, matricule, QStringLiteral("paiement"), ch));
}

// Records a payment and the learner's new total together, then runs `aussi` in the same
// transaction for whatever the caller wants written along. Returns true when the payment was
// inserted and false when its key was already there; the total and `aussi` run in both cases.
bool InscriptionEcoleService::enregistrerPaiementLocal(const QVariantMap& ligne, const std::function<void(Transaction&)>& aussi)
{
    _ensure();
    const QString iu = texteDe(ligne, "iu");
    const bool ecrite = bdd().transaction([&](Transaction& t) {
        // The learner's paid school fee, which the database moves with the row, counts the year
        // the device works in.
        EcoleDataService::suivreAnneeCourante(t.db());
        // The ledger has no unique key for a replace to act on: the row key says whether the
        // payment is there already (confirmed twice, or sent again after a stop). Looked up with
        // its merchant, which leads the key's index: by the key alone it read the whole index.
        const bool deja =
            !iu.isEmpty() && !t.rawQuery(QStringLiteral("SELECT 1 FROM ventes WHERE idm IS ? AND iu=? LIMIT 1"), {ligne.value(QStringLiteral("idm")), iu}).isEmpty();
        // `IS` in the lookup also matches a null merchant, which `=` would never do. A payment
        // without a key cannot be recognised and is inserted each time.
        if (!deja) t.insert(QStringLiteral("ventes"), ligne, Conflit::Remplacer);
        majMontantPayeLocal(t, texteDe(ligne, "operation"), texteDe(ligne, "barcode"));
        if (aussi) aussi(t);
        return !deja;
    });
    // Both tables are announced even for a repeated payment, since the enrolment was rewritten
    // anyway.
    AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("inscriptions_ecole"));
    return ecrite;
}

// Gives an empty list for empty text, for "no", for broken JSON and for anything but an array, so
// callers treat all of these as "no scale of its own". Elements that are not objects are dropped.
QVariantList InscriptionEcoleService::decoderBareme(const QString& fraisDetail)
{
    QVariantList r;
    if (fraisDetail.isEmpty() || fraisDetail == QLatin1String("no")) return r;
    const QJsonDocument doc = QJsonDocument::fromJson(fraisDetail.toUtf8());
    if (!doc.isArray()) return r;
    for (const QJsonValue& v : doc.array())
        if (v.isObject()) r << v.toObject().toVariantMap();
    return r;
}

// Takes the first line with the code. An empty optional means there is no such line, which differs
// from a line whose amount is 0, as with a full waiver.
std::optional<double> InscriptionEcoleService::netDansBareme(const QVariantList& lignes, const QString& code)
{
    for (const QVariant& l : lignes) {
        const QVariantMap m = l.toMap();
        if (texteDe(m, "code") == code) return EcoleDataService::_d(m.value(QStringLiteral("montant")));
    }
    return std::nullopt;
}

// Price left after a discount, never below 0. With a full price of 200, "pct" 25 gives 150 and
// "pct" 150 is held at 100 and gives 0; "montant" 250 also gives 0. An unknown type leaves the
// full price.
double InscriptionEcoleService::netApresRemise(const QString& type, double plein, double valeur)
{
    double net = plein;
    if (type == QLatin1String("gratuit"))
        net = 0;
    else if (type == QLatin1String("pct"))
        net = plein * (1 - std::clamp(valeur, 0.0, 100.0) / 100);
    else if (type == QLatin1String("montant"))
        net = plein - valeur;
    // Goes through text to round to two decimals: 33 % off 99.99 is 66.9933 and becomes 66.99.
    return QString::number(std::max(0.0, net), 'f', 2).toDouble();
}

// A whole percentage is shown without decimals, 25 as "Bourse 25 %", and another with one, 12.5 as
// "Bourse 12.5 %". A line without a known discount type gives an empty label.
QString InscriptionEcoleService::libelleRemise(const QVariantMap& ligne)
{
    const QString type = texteDe(ligne, "remise_type");
    const double v = EcoleDataService::_d(ligne.value(QStringLiteral("remise_val")));
    if (type == QLatin1String("gratuit")) return QStringLiteral("Gratuité");
    if (type == QLatin1String("pct"))
        return QStringLiteral("Bourse ") + (v == std::floor(v) ? QString::number(qint64(v)) : QString::number(v, 'f', 1)) + QStringLiteral(" %");
    if (type == QLatin1String("montant")) return QStringLiteral("Réduction ") + QString::number(v, 'f', 2) + texteDe(ligne, "devise");
    return {};
}

// Sets, changes or removes the discount on one line of a learner's scale, stores the scale and
// returns it. Nothing is written and the result is empty when the learner has no enrolment for the
// year or no line carries the code.
QCoro::Task<std::optional<QVariantList>> InscriptionEcoleService::appliquerRemiseLigne(QString annee, QVariantList baremeAffiche, QString code,
                                                                                        QString matricule, QString motif, double valeur,
                                                                                        std::optional<QString> type)
{
    _ensure();
    const auto ins = co_await getInscription(annee, matricule);
    if (!ins) co_return std::nullopt;
    QVariantList bareme = decoderBareme(texteDe(*ins, "frais_detail"));
    // A learner without a scale of his own starts from the one on display, which is then stored
    // whole with the discount in it.
    if (bareme.isEmpty()) bareme = baremeAffiche;
    int rang = -1;
    for (int i = 0; i < bareme.size() && rang < 0; ++i)
        if (texteDe(bareme[i].toMap(), "code") == code) rang = i;
    if (rang < 0) co_return std::nullopt;
    QVariantMap ligne = bareme[rang].toMap();
    // The full price is taken once: a later discount starts again from it.
    const double plein = EcoleDataService::_d(ligne.contains(QStringLiteral("plein")) ? ligne.value(QStringLiteral("plein"))
                                                                                        : ligne.value(QStringLiteral("montant")));
    // No type removes the discount: the full price returns to `montant` and the discount's keys
    // go. Otherwise take a line at 100: 20 % stores `plein` 100 and `montant` 80, and a later 50 %
    // gives 50, not 40, because it is worked out from `plein`.
    if (!type || type->isEmpty()) {
        ligne.insert(QStringLiteral("montant"), plein);
        for (const char* c : {"plein", "remise_type", "remise_val", "motif"}) ligne.remove(QString::fromLatin1(c));
    } else {
        ligne.insert(QStringLiteral("plein"), plein);
        ligne.insert(QStringLiteral("remise_type"), *type);
        ligne.insert(QStringLiteral("remise_val"), valeur);
        ligne.insert(QStringLiteral("motif"), motif);
        ligne.insert(QStringLiteral("montant"), netApresRemise(*type, plein, valeur));
    }
    bareme[rang] = ligne;
    const QString source = texteDe(*ins, "source").isEmpty() ? QStringLiteral("remise") : texteDe(*ins, "source");
    const double net = EcoleDataService::_d(ligne.value(QStringLiteral("montant")));
    co_await stockerBareme(annee, matricule, bareme, source);
    // This code's net amount is also kept in the learner's own record as `tot_frais`, so the two
    // are brought into line here. The scale is already stored by then, and a failure of this
    // second write is swallowed without undoing it.
    if (code == QLatin1String("FRSC")) {
        try {
            if (_online == QLatin1String("oui")) {
                ChampsFormulaire c = champsDe("tot_frais", nombres::reelCourt(net));
                co_await std::shared_ptr(_donnees)->updateApprenantOnline(matricule, c);
            } else {
                QVariantMap t;
                t.insert(QStringLiteral("tot_frais"), net);
                bdd().update(QStringLiteral("apprenants"), t, QStringLiteral("code=? AND idm=? AND id_suc=?"), {matricule, _idm, _idSuc});
            }
        } catch (const std::exception&) {
        }
    }
    // The discount is sent at once rather than after the upload's quiet period.
    if (!enLigne()) AutoSyncService::instance().syncNow(true);
    co_return bareme;
}

// Sets the scale alone, so on an existing enrolment the upsert leaves the class, status and
// amounts as they are.
QCoro::Task<> InscriptionEcoleService::stockerBareme(QString annee, QString matricule, QVariantList bareme, QString source)
{
    ChampsInscription ch;
    ch.fraisDetail = QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(bareme)).toJson(QJsonDocument::Compact));
    co_await upsertInscription(annee, matricule, source, std::move(ch));
}

// Writes the JSON by hand because `QJsonObject` sorts its keys by name and would lose the wanted
// order. An empty list gives "[]".
QString InscriptionEcoleService::encoderBaremeOrdonne(const QVariantList& lignes)
{
    // A scale line's keys keep the order people read them in; other keys follow by name.
    static const QStringList ordre{QStringLiteral("code"), QStringLiteral("libelle"), QStringLiteral("montant"), QStringLiteral("devise"),
                                   QStringLiteral("plein"), QStringLiteral("remise_type"), QStringLiteral("remise_val"), QStringLiteral("motif")};
    // `QJsonDocument` holds only an array or an object, so a single value is wrapped in an array
    // of one and the outer brackets are cut off. Quotes and escapes inside text are thus left to
    // Qt.
    auto valeur = [](const QVariant& v) {
        const QByteArray t = QJsonDocument(QJsonArray{QJsonValue::fromVariant(v)}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(t.mid(1, t.size() - 2));
    };
    QStringList objets;
    for (const QVariant& v : lignes) {
        const QVariantMap m = v.toMap();
        QStringList cles;
        for (const QString& c : ordre)
            if (m.contains(c)) cles << c;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            if (!ordre.contains(it.key())) cles << it.key();
        QStringList paires;
        for (const QString& c : std::as_const(cles)) paires << valeur(c) + QLatin1Char(':') + valeur(m.value(c));
        objets << QLatin1Char('{') + paires.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return QLatin1Char('[') + objets.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Gives one scale to the year's live enrolments and returns how many were touched. An empty class
// means all classes; without `ecraser`, enrolments that already have a scale keep theirs.
QCoro::Task<int> InscriptionEcoleService::appliquerBareme(QString annee, QString classe, bool ecraser, QVariantList lignes)
{
    _ensure();
    if (annee.isEmpty()) co_return 0;
    const QString json = encoderBaremeOrdonne(lignes);
    if (_online == QLatin1String("oui")) {
        const QJsonObject r = co_await std::shared_ptr(_donnees)->postRaw(champsDe("action", "apply_bareme", "idm", _idm, "id_suc", _idSuc, "annee_scolaire", annee,
                                                                  "classe", classe, "frais_detail", json, "ecraser",
                                                                  ecraser ? QStringLiteral("1") : QStringLiteral("0")));
        bool ok = false;
        const QJsonValue t = r.value(QStringLiteral("touches"));
        // The count is accepted as a number or as text: 12 and "12" both give 12, while a missing
        // or unreadable value gives 0.
        const int n = t.isDouble() ? t.toInt() : t.toString().trimmed().toInt(&ok);
        co_return t.isDouble() || ok ? n : 0;
    }
    co_await bdd().database();
    QString where = QStringLiteral("idm=? AND id_suc=? AND annee_scolaire=? AND status='0'");
    QVariantList args{_idm, _idSuc, annee};
    if (!classe.isEmpty()) where += QStringLiteral(" AND classe=?"), args << classe;
    // Null, blank and "no" all stand for "no scale", in keeping with what `decoderBareme` reads as
    // empty.
    if (!ecraser) where += QStringLiteral(" AND (frais_detail IS NULL OR TRIM(frais_detail)='' OR frais_detail='no')");
    co_return bdd().update(QStringLiteral("inscriptions_ecole"), {{QStringLiteral("frais_detail"), json}}, where, args);
}

// Collects the names a class goes by, since an enrolment or a fee may hold either its code or its
// name. For "7A" and a class with code "C12" and name "7a", the set is "7A", "C12" and "7a". An
// empty value gives an empty set.
QCoro::Task<QSet<QString>> InscriptionEcoleService::aliasClasse(QString classe)
{
    _ensure();
    QSet<QString> noms;
    const QString v = classe.trimmed();
    if (v.isEmpty()) co_return noms;
    noms.insert(v);
    try {
        const Lignes classes = co_await std::shared_ptr(_donnees)->getClasses();
        for (const auto& c : classes) {
            const QString code = texteDe(c, "code").trimmed(), nom = texteDe(c, "nom").trimmed();
            // Codes must match exactly, names in any letter case. The search goes on after a
            // match, so several classes sharing a name all add their codes.
            if (code != v && nom != v && nom.compare(v, Qt::CaseInsensitive) != 0) continue;
            if (!code.isEmpty()) noms.insert(code);
            if (!nom.isEmpty()) noms.insert(nom);
        }
    } catch (const std::exception&) {
        // Without the classes the value names itself alone.
    }
    co_return noms;
}

// Decides whether a fee type applies to a learner, first by new or returning, then by class.
// `noms` is expected to hold the aliases of `classe`. A target public other than "nouveaux" or
// "anciens" excludes nobody.
bool InscriptionEcoleService::fraisConcerne(const QVariantMap& type, const QSet<QString>& noms, const QString& classe, bool nouveau, bool strict)
{
    const QString publicCible = texteDe(type, "public_cible").trimmed().toLower();
    if (publicCible == QLatin1String("nouveaux") && !nouveau) return false;
    if (publicCible == QLatin1String("anciens") && nouveau) return false;
    const QString portee = texteDe(type, "portee_classes").trimmed();
    if (portee.isEmpty()) return true;
    const QString c = classe.trimmed();
    // With no class known, a fee limited to some classes cannot be settled: it is kept in the
    // lenient mode and left out in the strict one.
    if (c.isEmpty() || c.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0) return !strict;
    QStringList parties;
    for (const QString& p : portee.split(QLatin1Char(',')))
        if (!p.trimmed().isEmpty()) parties << p.trimmed();
    // A scope made only of commas and blanks names no class and counts as open to all.
    if (parties.isEmpty()) return true;
    // Whole codes are compared, so "C1" in the scope does not catch a learner of "C12". With the
    // scope "C1, C12" and the aliases "7A" and "C12", the second piece matches.
    for (const QString& p : std::as_const(parties))
        if (p == c || noms.contains(p)) return true;
    return false;
}

// Picks the scale lines to show without changing the stored scale. Lines keep their order, and
// those without a code are dropped.
QVariantList InscriptionEcoleService::filtrerBaremeAffichage(const QVariantList& bareme, const QSet<QString>& noms, const QString& classe,
                                                             const Lignes& types, bool nouveau, const QHash<QString, double>& payes, bool strict)
{
    QHash<QString, QVariantMap> parCode;
    for (const auto& t : types)
        if (const QString c = texteDe(t, "code"); !c.isEmpty()) parCode.insert(c, t);
    QVariantList r;
    for (const QVariant& v : bareme) {
        const QVariantMap l = v.toMap();
        const QString code = texteDe(l, "code");
        if (code.isEmpty()) continue;
        bool garde;
        // Tested before the class rules: the "FRSC" line and any fee with money already paid stay
        // visible, even if the fee no longer applies to the learner or its type is gone.
        if (code == QLatin1String("FRSC") || payes.value(code) > 0)
            garde = true;
        else if (!parCode.contains(code))
            garde = !strict;
        else
            garde = fraisConcerne(parCode.value(code), noms, classe, nouveau, strict);
        if (garde) r << l;
    }
    return r;
}

// Returns a learner's scale for a year. For another year than the current one, or without fee
// types, it is given as stored; for the current year the fees that apply and are missing are
// added. This reading can therefore also write to the enrolment.
QCoro::Task<QVariantList> InscriptionEcoleService::baremeAnnee(QString annee, std::optional<Lignes> typesFrais, QString matricule,
                                                               double totFrais)
{
    _ensure();
    const auto ins = co_await getInscription(annee, matricule);
    const QVariantList stocke = ins ? decoderBareme(texteDe(*ins, "frais_detail")) : QVariantList();
    if (annee != _annee || !typesFrais) co_return stocke;
    const QString classe = ins ? texteDe(*ins, "classe") : QString();
    const QSet<QString> noms = co_await aliasClasse(classe);
    // A learner without an enrolment counts as returning, so fees meant for new learners are not
    // proposed.
    const bool nouveau = ins && texteDe(*ins, "type_inscription") == QLatin1String("nouveau");
    QVariantList candidats;
    // A total of 0 adds no school fee line; a line already stored is not affected.
    if (totFrais > 0)
        candidats << QVariantMap{{QStringLiteral("code"), QStringLiteral("FRSC")}, {QStringLiteral("libelle"), QStringLiteral("Frais scolaire")},
                                 {QStringLiteral("montant"), totFrais}, {QStringLiteral("devise"), ins ? texteDe(*ins, "devise") : QString()}};
    for (const auto& t : std::as_const(*typesFrais))
        if (fraisConcerne(t, noms, classe, nouveau) && !texteDe(t, "code").isEmpty())
            candidats << QVariantMap{{QStringLiteral("code"), texteDe(t, "code")}, {QStringLiteral("libelle"), texteDe(t, "nom")},
                                     {QStringLiteral("montant"), EcoleDataService::_d(t.value(QStringLiteral("montant")))},
                                     {QStringLiteral("devise"), texteDe(t, "devise")}};
    // Stored lines keep their amounts and discounts; only missing codes are added.
    const QVariantList fusion = fusionnerBareme(stocke, candidats, false);
    // A scale that grew, or whose repeated codes were folded into one line, is stored back.
    if (fusion.size() != stocke.size() && ins) co_await stockerBareme(annee, matricule, fusion, texteDe(*ins, "source"));
    co_return fusion;
}

// Copies the net "FRSC" amount of this year's stored scales into the learners' `tot_frais`, once
// per device and only when working locally. The flag is set after the whole pass, so a pass that
// failed part-way is run again from the start, which is harmless to rows already corrected.
QCoro::Task<> InscriptionEcoleService::backfillTotFraisNet()
{
    _ensure();
    if (enLigne() || _annee.isEmpty()) co_return;
    try {
        PreferencesStore& p = prefs();
        if (p.getBool(QStringLiteral("backfill_totfrais_net_v1")).value_or(false)) co_return;
        co_await bdd().database();
        const Lignes ins = bdd().rawQuery(QStringLiteral("SELECT matricule, frais_detail FROM inscriptions_ecole WHERE idm=? AND id_suc=? AND annee_scolaire=? "
                                                         "AND status='0' AND frais_detail IS NOT NULL AND frais_detail NOT IN ('', 'no')"),
                                          {_idm, _idSuc, _annee});
        for (const auto& i : ins) {
            const QString matricule = texteDe(i, "matricule");
            const auto net = netDansBareme(decoderBareme(texteDe(i, "frais_detail")), QStringLiteral("FRSC"));
            // A scale without that line says nothing about the school fee, so the learner's amount
            // is left alone.
            if (!net || matricule.isEmpty()) continue;
            const Lignes a = bdd().rawQuery(QStringLiteral("SELECT id, tot_frais FROM apprenants WHERE code=? AND idm=? AND id_suc=?"), {matricule, _idm, _idSuc});
            // Rows that already hold the net amount are not rewritten.
            for (const auto& r : a)
                if (EcoleDataService::_d(r.value(QStringLiteral("tot_frais"))) != *net)
                    bdd().update(QStringLiteral("apprenants"), {{QStringLiteral("tot_frais"), *net}}, QStringLiteral("id=?"), {r.value(QStringLiteral("id"))});
        }
        if (!p.setBool(QStringLiteral("backfill_totfrais_net_v1"), true)) co_return;
    } catch (const std::exception&) {
        // Tried again at the next opening.
    }
}
}
