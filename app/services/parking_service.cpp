/*
 * Runs a car park's tariffs, places, subscribers, tickets and receipts, on the server's script or
 * in the local database as online() decides. Settings are read from the preferences into _cfg, and
 * _cfgCharge must have run before _base or a row builder uses them. Reads go through _lire or a
 * query of their own, writes through _save, _delete or the _poster methods, and every post ends in
 * postRaw, which throws ErreurParking on failure. executer joins a first write and its receipt
 * into one operation that can be run again when a part failed.
 */
#include "services/echec_base.h"
#include "services/parking_service.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <cmath>

namespace zolt {

namespace {
const QString tblTarifs = QStringLiteral("parking_tarifs");
const QString tblPlaces = QStringLiteral("parking_places");
const QString tblAbonnes = QStringLiteral("parking_abonnes");
const QString tblTickets = QStringLiteral("parking_tickets");
const QString tblEncaissements = QStringLiteral("parking_encaissements");
// Used both to write the times and to read them back in dureeMinutes, so the two must change
// together. With the year first, the text order is also the time order, which the sort on
// heure_entree relies on.
const QString formatHeure = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString pkTexte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// A number as a form field carries it: whole minutes as integers, amounts as "1500.0".
QString pkChamp(const QVariant& v)
{
    // Only the double type takes this path; whatever else is not null goes out as its plain text,
    // and null as an empty field.
    if (v.typeId() == QMetaType::Double) return nombres::reelCourt(v.toDouble());
    return pkTexte(v);
}

// Appends the row's columns after the fields already in the form, in the order of their names,
// since a QVariantMap is sorted by key. A column that _base has also set, such as idm, is then in
// the form twice, the row's value last.
void pkAjouterLigne(ChampsFormulaire& form, const QVariantMap& ligne)
{
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) form.append(qMakePair(it.key(), pkChamp(it.value())));
}

// Marked noreturn so that callers, coroutines included, can end a branch with it without a return
// value. The prefix is part of the text the user may see.
[[noreturn]] void pkEchouer(const QString& message) { throw ErreurParking((QStringLiteral("Exception: ") + message).toStdString()); }

QString pkAujourdhui() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }

// A failure as the screen shows it: the database's in French, with what to do, others as they are.
QString pkErreurTexte(const std::exception& e) { return texteEchec(e, QStringLiteral("L'opération n'a pas été enregistrée.")); }
// The same as a line of its own: the program's refusals after « Erreur : », the database's as
// the sentence that already says what was not done.
QString pkLigneErreur(const std::exception& e)
{
    const QString t = pkErreurTexte(e);
    // An unchanged text is how a refusal of the program is told from a database failure: the
    // refusal of negative values becomes « Erreur : Les valeurs négatives ne sont pas acceptées.
    // », while a translated failure stands alone.
    return t == QString::fromUtf8(e.what()) ? QStringLiteral("Erreur : ") + t : t;
}

bool pkExisteLocal(const QString& sql, const QVariantList& args)
{
    // A closed database answers "not found" instead of being opened here. The key and code
    // generators then keep their first draw, so a caller that wants the check must open the
    // database before it.
    if (!bdd().estOuverte()) return false;
    return !bdd().rawQuery(sql, args).isEmpty();
}
}

QString ParkingService::script() { return QStringLiteral("/zolt/mob/api_parking_mobile.php"); }

// Reads all the settings again, whatever was loaded before. _cfgCharge calls it only the first
// time, so a preference changed later is not seen until refresh is called.
void ParkingService::refresh()
{
    auto& p = prefs();
    _cfg.idm = p.texte(QStringLiteral("idm"));
    _cfg.idsuc = p.texte(QStringLiteral("idsuc"));
    _cfg.nom = p.texte(QStringLiteral("nom"));
    _cfg.role = p.texte(QStringLiteral("role"));
    // The default is for a missing key only: a currency stored as an empty text stays empty, and
    // the same goes for internet_only.
    _cfg.devise = p.contient(QStringLiteral("devise")) ? p.texte(QStringLiteral("devise")) : QStringLiteral("FC");
    _cfg.internetOnly = p.contient(QStringLiteral("internet_only")) ? p.texte(QStringLiteral("internet_only")) : QStringLiteral("non");
    _charge = true;
}

// Loads the settings at first use and returns a copy, which a coroutine can go on using after it
// has been suspended.
ParkingConfig ParkingService::_cfgCharge()
{
    if (!_charge) refresh();
    return _cfg;
}

// The fields shared by the posts. It reads _cfg without loading it, hence the _cfgCharge call at
// the head of the methods that use it. An override that is given but empty is sent as an empty
// id_suc; only a missing override falls back on the user's own branch.
ChampsFormulaire ParkingService::_base(const QString& action, const std::optional<QString>& sucOverride) const
{
    return champsDe("action", action, "idm", _cfg.idm, "id_suc", sucOverride ? *sucOverride : _cfg.idsuc);
}

// No branch means no filter, so the rows of all the merchant's branches. Whoever adds this clause
// must add the branch to the arguments under the same condition, and at the same place among the
// question marks.
QString ParkingService::_sucClause(const QString& idSuc) { return idSuc.isEmpty() ? QString() : QStringLiteral(" AND id_suc = ?"); }

// A number from whatever the database or the JSON gave, with 0 for what cannot be read. Texts are
// trimmed and need a decimal point: " 1500.5 " gives 1500.5, "1500,5" gives 0.
double ParkingService::_d(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    const int t = v.typeId();
    if (t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong ||
        t == QMetaType::Float) {
        // A stored infinity would count as a flat rate already paid: no sum, 0.
        const double d = v.toDouble();
        return std::isfinite(d) ? d : 0;
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// The whole-number counterpart of _d. A double loses its decimals, but a text must be a whole
// number already: the double 12.5 gives 12, the text "12.5" gives 0 and the text " 15 " gives 15.
int ParkingService::_i(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    const int t = v.typeId();
    if (t == QMetaType::Double || t == QMetaType::Float) return int(std::trunc(v.toDouble()));
    if (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong) return int(v.toLongLong());
    bool ok = false;
    const int i = v.toString().trimmed().toInt(&ok);
    return ok ? i : 0;
}

// A row key: prefix, merchant, the time to the second, then three digits from 100 to 999. For the
// prefix PKT and merchant 12, on 14 March 2025 at 10:15:30 with a draw of 427, it is
// PKT12250314101530427. The table name is joined into the SQL text, so it must come from the
// constants above, never from input; without one the first draw is kept unchecked.
QString ParkingService::_genIu(const QString& prefixe, const QString& table) const
{
    QString iu;
    // Bounded, so that a lookup that keeps finding the key cannot hang the caller. Each turn reads
    // the clock again, so the time part moves on as well as the draw.
    for (int essai = 0; essai < 1000; ++essai) {
        iu = prefixe + _cfg.idm + Horloge::maintenant().toString(QStringLiteral("yyMMddHHmmss")) +
             QString::number(QRandomGenerator::global()->bounded(100, 1000));
        // The key carries the merchant: looked up with him, through the table's key index.
        if (table.isEmpty() || !pkExisteLocal(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE idm = ? AND iu = ? LIMIT 1"), {_cfg.idm, iu}))
            break;
    }
    return iu;
}

// The short code of a ticket: "PK", the time to the second, then two digits from 10 to 99, sixteen
// characters in all, as in PK25031410153042. It leaves out the merchant, unlike _genIu, and is
// looked up among his tickets whatever their status, deleted ones included.
QString ParkingService::genCodeTicket() const
{
    QString code;
    for (int essai = 0; essai < 1000; ++essai) {
        code = QStringLiteral("PK") + Horloge::maintenant().toString(QStringLiteral("yyMMddHHmmss")) +
               QString::number(QRandomGenerator::global()->bounded(10, 100));
        if (!pkExisteLocal(QStringLiteral("SELECT 1 FROM parking_tickets WHERE idm = ? AND code_ticket = ? LIMIT 1"), {_cfg.idm, code})) break;
    }
    return code;
}

// Sends a form and returns the server's object only when its status is "success"; all other
// outcomes throw ErreurParking. The checks go from the outside in, transport, HTTP code, JSON,
// object, status, so that the message names the first thing that failed. Pass ecriture as true for
// a request that changes data: it goes through postUnique instead of the plain post.
QCoro::Task<QJsonObject> ParkingService::postRaw(ChampsFormulaire form, bool ecriture)
{
    _cfgCharge();
    const QString chemin = script();
    const std::chrono::milliseconds delai = std::chrono::seconds(delaiSecondes);
    ReponseApi r;
    if (ecriture) {
        r = co_await ApiHttp::postUnique(chemin, form, delai);
    } else {
        r = co_await ApiHttp::instance().post(chemin, form, delai);
    }
    // The transport's message goes out as it is, without the "Exception: " prefix of the failures
    // below.
    if (!r.ok) throw ErreurParking(r.erreur.toStdString());
    if (r.statutHttp != 200) pkEchouer(QStringLiteral("HTTP ") + QString::number(r.statutHttp));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(r.corps.trimmed(), &err);
    if (err.error != QJsonParseError::NoError) pkEchouer(QStringLiteral("Réponse illisible (") + err.errorString() + QLatin1Char(')'));
    if (!doc.isObject()) pkEchouer(QStringLiteral("Réponse invalide"));
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("status")).toString() == QLatin1String("success")) co_return o;
    const QString message = o.value(QStringLiteral("message")).toString();
    // Reached for every status other than "success", a missing one included. The call does not
    // return, so the coroutine needs no co_return after it.
    pkEchouer(message.isEmpty() ? QStringLiteral("Erreur serveur") : message);
}

QCoro::Task<QList<QVariantMap>> ParkingService::_list(ChampsFormulaire form)
{
    const QJsonObject o = co_await postRaw(form);
    QList<QVariantMap> lignes;
    const QJsonValue data = o.value(QStringLiteral("data"));
    // A successful answer without an array counts as an empty list, not as a failure.
    if (!data.isArray()) co_return lignes;
    for (const QJsonValue& v : data.toArray()) {
        // One entry of the wrong kind refuses the whole answer, so a caller never works on a list
        // with silent gaps.
        if (!v.isObject()) pkEchouer(QStringLiteral("Réponse invalide"));
        lignes << v.toObject().toVariantMap();
    }
    co_return lignes;
}

// The shared read behind the lists: the form goes to the server when online, otherwise the same
// question is put to the local table. Both must be kept alike by the caller, since the form plays
// no part locally and the condition plays none online. table, colonnes, ordre and condition are
// joined into the SQL text as they are; condition starts with " AND", and its values belong in
// argsCondition.
QCoro::Task<QList<QVariantMap>> ParkingService::_lire(QString table, QString colonnes, QString ordre, QString idSuc, QString condition,
                                                      QVariantList argsCondition, ChampsFormulaire formulaire)
{
    const ParkingConfig c = _cfgCharge();
    if (online()) {
        const QList<QVariantMap> l = co_await _list(formulaire);
        co_return l;
    }
    co_await bdd().database();
    // The values follow the question marks from left to right: merchant, branch if there is one,
    // then those of the condition.
    QVariantList args{c.idm};
    if (!idSuc.isEmpty()) args << idSuc;
    args += argsCondition;
    co_return bdd().rawQuery(QStringLiteral("SELECT ") + colonnes + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE idm = ?") + _sucClause(idSuc) +
                                     QStringLiteral(" AND status = '0'") + condition + QStringLiteral(" ORDER BY ") + ordre,
                             args);
}

// Not a coroutine itself: it builds the form and hands back _lire's task. The settings must be
// loaded first, because _base reads them while the arguments are being built. An empty idSuc lists
// all branches locally and is sent as it is online. The other lists below work the same way.
QCoro::Task<QList<QVariantMap>> ParkingService::getTarifs(QString idSuc)
{
    _cfgCharge();
    return _lire(tblTarifs, QStringLiteral("*"), QStringLiteral("libelle COLLATE NOCASE"), idSuc, {}, {}, _base(QStringLiteral("get_tarifs"), idSuc));
}

QCoro::Task<QList<QVariantMap>> ParkingService::getAbonnes(QString idSuc)
{
    _cfgCharge();
    return _lire(tblAbonnes, QStringLiteral("*"), QStringLiteral("nom COLLATE NOCASE"), idSuc, {}, {}, _base(QStringLiteral("get_abonnes"), idSuc));
}

QCoro::Task<QList<QVariantMap>> ParkingService::getPlaces(QString idSuc)
{
    _cfgCharge();
    return _lire(tblPlaces, QStringLiteral("*"), QStringLiteral("code_place COLLATE NOCASE"), idSuc, {}, {}, _base(QStringLiteral("get_places"), idSuc));
}

// The vehicles still inside, latest entry first; id settles entries of the same second. The stage
// is asked for twice, as a form field for the server and as a condition for the local table.
QCoro::Task<QList<QVariantMap>> ParkingService::getTicketsEnCours(QString idSuc)
{
    _cfgCharge();
    ChampsFormulaire form = _base(QStringLiteral("get_tickets"), idSuc);
    form += champsDe("etat", QStringLiteral("en_cours"));
    return _lire(tblTickets, QStringLiteral("*"), QStringLiteral("heure_entree DESC, id DESC"), idSuc, QStringLiteral(" AND etat = 'en_cours'"), {}, form);
}

// Receipts between two days, both included. The bounds are compared as text, so they must be
// written yyyy-MM-dd like the stored date_operation.
QCoro::Task<QList<QVariantMap>> ParkingService::getEncaissements(QString debut, QString fin, QString idSuc)
{
    _cfgCharge();
    ChampsFormulaire form = _base(QStringLiteral("get_encaissements"), idSuc);
    form += champsDe("startDate", debut, "endDate", fin);
    return _lire(tblEncaissements, QStringLiteral("*"), QStringLiteral("date_operation, heure"), idSuc,
                 QStringLiteral(" AND date_operation BETWEEN ? AND ?"), {debut, fin}, form);
}

// Takes its bounds like getEncaissements, but names its few columns instead of reading whole rows.
// A column needed by a new use must be added here for the local read.
QCoro::Task<QList<QVariantMap>> ParkingService::getDepenses(QString debut, QString fin, QString idSuc)
{
    _cfgCharge();
    ChampsFormulaire form = _base(QStringLiteral("get_depenses"), idSuc);
    form += champsDe("startDate", debut, "endDate", fin);
    return _lire(QStringLiteral("depenses"), QStringLiteral("montant, devise, motif, beneficiaire, date_operation"), QStringLiteral("date_operation"), idSuc,
                 QStringLiteral(" AND date_operation BETWEEN ? AND ?"), {debut, fin}, form);
}

QCoro::Task<QStringList> ParkingService::getComptes()
{
    const ParkingConfig c = _cfgCharge();
    QList<QVariantMap> lignes;
    if (online()) {
        const ChampsFormulaire form = _base(QStringLiteral("get_comptes"));
        lignes = co_await _list(form);
    } else {
        co_await bdd().database();
        lignes = bdd().rawQuery(QStringLiteral("SELECT compte FROM compte_tresorerie WHERE idm = ? AND status = '0' ORDER BY rowid"), {c.idm});
    }
    QStringList noms;
    for (const QVariantMap& l : lignes) {
        const QString n = pkTexte(l.value(QStringLiteral("compte")));
        if (!n.isEmpty()) noms << n;
    }
    // The list is never empty: without an account to offer, it holds "Cash".
    if (noms.isEmpty()) noms << QStringLiteral("Cash");
    co_return noms;
}

// Finds a ticket by its code, or nothing. The local search covers all the merchant's branches, as
// it has no branch clause. When several rows match, one still open wins over a closed one, and
// among equals the highest id wins. With rows 4 (paye), 7 (paye) and 5 (en_cours), the choice goes
// from 4 to 7, then to 5.
QCoro::Task<std::optional<QVariantMap>> ParkingService::getTicketByCode(QString code)
{
    const ParkingConfig c = _cfgCharge();
    QList<QVariantMap> lignes;
    if (online()) {
        ChampsFormulaire form = _base(QStringLiteral("get_tickets"));
        form += champsDe("code_ticket", code);
        lignes = co_await _list(form);
    } else {
        co_await bdd().database();
        lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM parking_tickets WHERE idm = ? AND code_ticket = ? AND status = '0'"), {c.idm, code});
    }
    // A code drawn twice (another device, an old row) must not hide the vehicle still inside.
    std::optional<QVariantMap> choisi;
    for (const QVariantMap& l : lignes) {
        // The server's rows are tested here as the query tests the local ones: the exact code, and
        // not deleted.
        if (pkTexte(l.value(QStringLiteral("code_ticket"))) != code || pkTexte(l.value(QStringLiteral("status"))) == QLatin1String("1")) continue;
        if (!choisi) {
            choisi = l;
            continue;
        }
        const bool ouvert = pkTexte(l.value(QStringLiteral("etat"))) == QLatin1String("en_cours");
        const bool choisiOuvert = pkTexte(choisi->value(QStringLiteral("etat"))) == QLatin1String("en_cours");
        // When only one of the two is open, the stage decides alone; the ids are compared only
        // between rows that are both open or both not.
        if (ouvert != choisiOuvert) {
            if (ouvert) choisi = l;
        } else if (_i(l.value(QStringLiteral("id"))) > _i(choisi->value(QStringLiteral("id")))) {
            choisi = l;
        }
    }
    co_return choisi;
}

// The shared write of tariffs, places and subscribers: an empty id adds a row, another one updates
// that row. The missing columns are filled in first, so that the server and the local table get
// the same values. valeurs is taken by value, so the caller's map does not receive them.
QCoro::Task<> ParkingService::_save(QString table, QString prefixe, QString suffixe, QVariantMap valeurs, QString id)
{
    const ParkingConfig c = _cfgCharge();
    // The merchant is always the signed-in one, whatever the caller passed; the branch and the
    // status are only defaults.
    valeurs.insert(QStringLiteral("idm"), c.idm);
    if (!valeurs.contains(QStringLiteral("id_suc"))) valeurs.insert(QStringLiteral("id_suc"), c.idsuc);
    if (!valeurs.contains(QStringLiteral("status"))) valeurs.insert(QStringLiteral("status"), QStringLiteral("0"));
    if (table == tblAbonnes && pkTexte(valeurs.value(QStringLiteral("badge"))).isEmpty())
        valeurs.insert(QStringLiteral("badge"), _genIu(QStringLiteral("BADGE")));
    if (!valeurs.contains(QStringLiteral("iu"))) valeurs.insert(QStringLiteral("iu"), _genIu(prefixe, table));
    if (online()) {
        // The action is put together from the two parts: add_ or update_, then the suffix, as in
        // update_tarif.
        ChampsFormulaire form = _base((id.isEmpty() ? QStringLiteral("add_") : QStringLiteral("update_")) + suffixe);
        pkAjouterLigne(form, valeurs);
        if (!id.isEmpty()) form += champsDe("id", id);
        co_await postRaw(form, true);
        co_return;
    }
    co_await bdd().database();
    if (id.isEmpty())
        bdd().insert(table, valeurs, Conflit::Remplacer);
    else
        bdd().update(table, valeurs, QStringLiteral("id = ?"), {id});
}

namespace {
// Negative amounts or durations make no sense in a tariff or a subscription.
void pkRefuserNegatifs(const QVariantMap& valeurs, std::initializer_list<const char*> cles)
{
    // A missing or unreadable value reads as 0 through _d and passes; only a number below zero is
    // refused, and -0.5 is enough.
    for (const char* cle : cles)
        if (ParkingService::_d(valeurs.value(QString::fromLatin1(cle))) < 0)
            throw ErreurParking(QStringLiteral("Les valeurs négatives ne sont pas acceptées.").toStdString());
}

void pkRefuserMontantNegatif(const QVariantMap& valeurs) { pkRefuserNegatifs(valeurs, {"montant"}); }

// What is recorded when the receipt of an action fails after its first write.
QString pkDejaFait(OperationParking::Genre g)
{
    switch (g) {
    case OperationParking::Genre::Sortie: return QStringLiteral("Ticket clôturé");
    case OperationParking::Genre::Entree: return QStringLiteral("Ticket créé");
    // Leaves the switch for the last return, so that the function has a value for every path.
    case OperationParking::Genre::Abonne: break;
    }
    return QStringLiteral("Abonné enregistré");
}
}

// The check runs in the call itself, not in a task: a refusal is thrown at once, before any task
// exists to be awaited, so the call must stand inside the caller's try block.
QCoro::Task<> ParkingService::saveTarif(QVariantMap valeurs, QString id)
{
    pkRefuserNegatifs(valeurs, {"prix", "tranche_minutes", "franchise_minutes", "plafond_jour", "penalite_perte"});
    return _save(tblTarifs, QStringLiteral("PKT"), QStringLiteral("tarif"), valeurs, id);
}

QCoro::Task<> ParkingService::savePlace(QVariantMap valeurs, QString id)
{
    return _save(tblPlaces, QStringLiteral("PKP"), QStringLiteral("place"), valeurs, id);
}

QCoro::Task<> ParkingService::saveAbonne(QVariantMap valeurs, QString id)
{
    // Like saveTarif, this throws from the call itself and not from the task.
    pkRefuserMontantNegatif(valeurs);
    return _save(tblAbonnes, QStringLiteral("PKA"), QStringLiteral("abonne"), valeurs, id);
}

// A deletion marks the row and keeps it: status becomes "1", and the reads that ask for status '0'
// no longer see it. Online, the action names the kind of row and the table is not used.
QCoro::Task<> ParkingService::_delete(QString table, QString action, QString id)
{
    _cfgCharge();
    if (online()) {
        ChampsFormulaire form = _base(action);
        form += champsDe("id", id);
        co_await postRaw(form, true);
        co_return;
    }
    co_await bdd().database();
    QVariantMap v;
    v.insert(QStringLiteral("status"), QStringLiteral("1"));
    bdd().update(table, v, QStringLiteral("id = ?"), {id});
}

QCoro::Task<> ParkingService::deleteTarif(QString id) { return _delete(tblTarifs, QStringLiteral("delete_tarif"), id); }
QCoro::Task<> ParkingService::deletePlace(QString id) { return _delete(tblPlaces, QStringLiteral("delete_place"), id); }
QCoro::Task<> ParkingService::deleteAbonne(QString id) { return _delete(tblAbonnes, QStringLiteral("delete_abonne"), id); }

// The status and the subscriber are written together, so an empty abonneId clears the link a place
// had. A caller that only changes the status must pass the current subscriber again.
QCoro::Task<> ParkingService::setPlaceStatut(QString id, QString statut, QString abonneId)
{
    _cfgCharge();
    if (online()) {
        ChampsFormulaire form = _base(QStringLiteral("set_place_statut"));
        form += champsDe("id", id, "statut", statut, "abonne_id", abonneId);
        co_await postRaw(form, true);
        co_return;
    }
    co_await bdd().database();
    QVariantMap v;
    v.insert(QStringLiteral("statut"), statut);
    v.insert(QStringLiteral("abonne_id"), abonneId);
    bdd().update(tblPlaces, v, QStringLiteral("id = ?"), {id});
}

// The figures of the home screen for today: presents, ticketsJour, abonnesActifs, and recetteJour,
// which maps each currency to its sum. Both sources fill the same keys, so the caller need not
// know which one answered.
QCoro::Task<QVariantMap> ParkingService::statsDashboard()
{
    const ParkingConfig c = _cfgCharge();
    const QString jour = pkAujourdhui();
    QVariantMap stats;
    QVariantMap recette;
    if (online()) {
        ChampsFormulaire form = _base(QStringLiteral("stats"));
        form += champsDe("date", jour);
        const QJsonObject o = co_await postRaw(form);
        const QJsonValue data = o.value(QStringLiteral("data"));
        // Missing or null data is accepted and gives zeros; another kind of value is refused.
        if (!data.isUndefined() && !data.isNull() && !data.isObject()) pkEchouer(QStringLiteral("Réponse invalide"));
        const QVariantMap d = data.toObject().toVariantMap();
        stats.insert(QStringLiteral("presents"), _i(d.value(QStringLiteral("presents"))));
        stats.insert(QStringLiteral("ticketsJour"), _i(d.value(QStringLiteral("ticketsJour"))));
        stats.insert(QStringLiteral("abonnesActifs"), _i(d.value(QStringLiteral("abonnesActifs"))));
        const QVariant r = d.value(QStringLiteral("recetteJour"));
        // A list, which some servers send for an empty map, fails this test and leaves the takings
        // empty.
        if (r.typeId() == QMetaType::QVariantMap) {
            const QVariantMap m = r.toMap();
            // An empty currency is the user's own and adds to it, as locally.
            for (auto it = m.cbegin(); it != m.cend(); ++it) {
                const QString devise = it.key().isEmpty() ? c.devise : it.key();
                // Added, not assigned, because two keys can end in one currency: with FC as the
                // user's own, {"": 500, "FC": 1000} gives 500, then 1500.
                recette.insert(devise, _d(recette.value(devise)) + _d(it.value()));
            }
        }
        stats.insert(QStringLiteral("recetteJour"), recette);
        co_return stats;
    }
    co_await bdd().database();
    const QString suc = _sucClause(c.idsuc);
    // Runs one count. The branch clause goes at the very end of the query and its value at the end
    // of the arguments, so the SQL passed in must end with its WHERE conditions.
    const auto compter = [&](const QString& sql, QVariantList args) {
        if (!c.idsuc.isEmpty()) args << c.idsuc;
        const Lignes l = bdd().rawQuery(sql + suc, args);
        return l.isEmpty() ? 0 : _i(l.first().value(QStringLiteral("n")));
    };
    stats.insert(QStringLiteral("presents"),
                 compter(QStringLiteral("SELECT COUNT(*) AS n FROM parking_tickets WHERE idm = ? AND status = '0' AND etat = 'en_cours'"), {c.idm}));
    stats.insert(QStringLiteral("ticketsJour"),
                 compter(QStringLiteral("SELECT COUNT(*) AS n FROM parking_tickets WHERE idm = ? AND status = '0' AND date_operation = ?"), {c.idm, jour}));
    stats.insert(QStringLiteral("abonnesActifs"),
                 compter(QStringLiteral("SELECT COUNT(*) AS n FROM parking_abonnes WHERE idm = ? AND status = '0' AND statut = 'actif'"), {c.idm}));
    QVariantList args{c.idm, jour};
    if (!c.idsuc.isEmpty()) args << c.idsuc;
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT devise, SUM(montant) AS total FROM parking_encaissements WHERE idm = ? AND status = '0' "
                                                   "AND date_operation = ?") +
                                            suc + QStringLiteral(" GROUP BY devise"),
                                    args);
    // An empty currency is the user's own, like a missing one, and adds to it.
    for (const QVariantMap& g : l) {
        QString devise = pkTexte(g.value(QStringLiteral("devise")));
        if (devise.isEmpty()) devise = c.devise;
        // The query groups an empty currency apart from the user's own; the two sums meet here.
        recette.insert(devise, recette.value(devise).toDouble() + _d(g.value(QStringLiteral("total"))));
    }
    stats.insert(QStringLiteral("recetteJour"), recette);
    co_return stats;
}

// Sums by day and currency over seven days, today included. A day without receipts has no row
// locally, so a chart must fill the gaps itself.
QCoro::Task<QList<QVariantMap>> ParkingService::recette7Jours()
{
    const ParkingConfig c = _cfgCharge();
    if (online()) {
        const ChampsFormulaire form = _base(QStringLiteral("recette_7j"));
        const QList<QVariantMap> l = co_await _list(form);
        co_return l;
    }
    co_await bdd().database();
    const QDate auj = Horloge::maintenant().date();
    // BETWEEN takes both ends, hence six days back and not seven: on 14 March the range runs from
    // 8 to 14.
    QVariantList args{c.idm, auj.addDays(-6).toString(QStringLiteral("yyyy-MM-dd")), auj.toString(QStringLiteral("yyyy-MM-dd"))};
    if (!c.idsuc.isEmpty()) args << c.idsuc;
    co_return bdd().rawQuery(QStringLiteral("SELECT date_operation, devise, SUM(montant) AS total FROM parking_encaissements WHERE idm = ? "
                                            "AND status = '0' AND date_operation BETWEEN ? AND ?") +
                                     _sucClause(c.idsuc) + QStringLiteral(" GROUP BY date_operation, devise ORDER BY date_operation"),
                             args);
}

QCoro::Task<QList<QVariantMap>> ParkingService::repartitionJour()
{
    const ParkingConfig c = _cfgCharge();
    // The day is taken once from this device's clock and used for either source, so the server is
    // asked about the same day as the local table.
    const QString jour = pkAujourdhui();
    if (online()) {
        ChampsFormulaire form = _base(QStringLiteral("repartition"));
        form += champsDe("date", jour);
        const QList<QVariantMap> l = co_await _list(form);
        co_return l;
    }
    co_await bdd().database();
    QVariantList args{c.idm, jour};
    if (!c.idsuc.isEmpty()) args << c.idsuc;
    // Per kind and currency: the home draws one ring per currency.
    co_return bdd().rawQuery(QStringLiteral("SELECT type_operation, devise, SUM(montant) AS total FROM parking_encaissements WHERE idm = ? AND status = '0' "
                                            "AND date_operation = ?") +
                                     _sucClause(c.idsuc) + QStringLiteral(" GROUP BY type_operation, devise"),
                             args);
}

// The price of a stay. With prix 500, tranche_minutes 60 and franchise_minutes 15, a stay of 130
// minutes has 115 to bill, which is two started slices, so 1000. A mode other than forfait_jour,
// or none, is billed by slices. The result has no currency and depends on nothing but its
// arguments.
double ParkingService::computeMontant(const QVariantMap& tarif, int minutes)
{
    const QString mode = tarif.contains(QStringLiteral("mode")) ? pkTexte(tarif.value(QStringLiteral("mode"))) : QStringLiteral("horaire");
    const double prix = _d(tarif.value(QStringLiteral("prix")));
    const int franchise = _i(tarif.value(QStringLiteral("franchise_minutes")));
    // At least one minute, which keeps the division below away from zero; a tariff without a slice
    // is billed by the minute.
    const int tranche = qMax(1, _i(tarif.value(QStringLiteral("tranche_minutes"))));
    const double plafond = _d(tarif.value(QStringLiteral("plafond_jour")));
    // Started days, at least one: 0 and 1440 minutes make one day, 1441 make two.
    const int jours = qMax(1, int(std::ceil(double(minutes) / 1440.0)));
    // The day rate comes before the free minutes are looked at, so they do not apply to it, and
    // even a stay of 0 minutes costs one day.
    if (mode == QLatin1String("forfait_jour")) return prix * jours;
    // The free minutes are taken off the stay, not just waited for: minute 16 is the first one
    // billed when 15 are free.
    const int facturables = qMax(0, minutes - franchise);
    if (facturables == 0) return 0;
    double montant = std::ceil(double(facturables) / double(tranche)) * prix;
    // The cap is per started day, and 0 means none. At 500 an hour with 15 free minutes, 1500
    // minutes make 25 slices, so 12500; a cap of 5000 over two days brings that to 10000.
    if (plafond > 0) montant = qMin(montant, plafond * jours);
    return montant;
}

// Whole minutes between two stored times, rounded down: from 10:00:00 to 10:59:59 is 59. A time
// that is empty or in another format gives 0, and so does an exit before the entry, so the result
// is never negative.
int ParkingService::dureeMinutes(const QString& entree, const QString& sortie)
{
    const QDateTime e = QDateTime::fromString(entree, formatHeure);
    const QDateTime s = QDateTime::fromString(sortie, formatHeure);
    if (!e.isValid() || !s.isValid()) return 0;
    const qint64 secondes = e.secsTo(s);
    return secondes <= 0 ? 0 : int(secondes / 60);
}

// Tells whether a subscription covers today. Without a statut column the subscriber counts as
// active, but a column that is present and empty does not equal "actif" and fails.
bool ParkingService::abonneValide(const QVariantMap& abonne)
{
    const QString statut = abonne.contains(QStringLiteral("statut")) ? pkTexte(abonne.value(QStringLiteral("statut"))) : QStringLiteral("actif");
    if (statut != QLatin1String("actif")) return false;
    const QString fin = pkTexte(abonne.value(QStringLiteral("date_fin")));
    if (fin.isEmpty()) return true;
    // Compared as text, which matches the order of the dates only when date_fin is written
    // yyyy-MM-dd. The last day is included.
    return fin >= pkAujourdhui();
}

// Tells whether a payment mode is one of the mobile networks. The match is exact, capitals and
// spaces included, so the names must be spelled as the payment modes are stored.
bool ParkingService::reseauMobile(const QString& mode)
{
    static const QStringList reseaux{QStringLiteral("MPESA"), QStringLiteral("Orange Money"), QStringLiteral("Airtel Money"), QStringLiteral("AfriMoney")};
    return reseaux.contains(mode);
}

// Builds the full row of a new ticket without writing it. The settings must be loaded, and the
// database open if the code and the key are to be checked against the tickets already there.
QVariantMap ParkingService::ligneEntree(const QString& devise, const QString& mode, const QString& place, const QString& plaque,
                                        const QString& tarifId, double montant, const QString& typeVehicule) const
{
    // Read once, so that heure_entree and date_operation agree even when midnight passes between
    // two lines.
    const QDateTime maintenant = Horloge::maintenant();
    QVariantMap l;
    l.insert(QStringLiteral("code_ticket"), genCodeTicket());
    l.insert(QStringLiteral("plaque"), plaque);
    l.insert(QStringLiteral("type_vehicule"), typeVehicule);
    l.insert(QStringLiteral("place_id"), place);
    l.insert(QStringLiteral("tarif_id"), tarifId);
    l.insert(QStringLiteral("abonne_id"), QString());
    l.insert(QStringLiteral("heure_entree"), maintenant.toString(formatHeure));
    l.insert(QStringLiteral("heure_sortie"), QString());
    l.insert(QStringLiteral("date_operation"), maintenant.toString(QStringLiteral("yyyy-MM-dd")));
    l.insert(QStringLiteral("duree_minutes"), 0);
    // The same sum is due and paid at entry. The exit writes both columns again with its own
    // amount, so a caller that has taken money at entry must count it in what it passes then.
    l.insert(QStringLiteral("montant_du"), montant);
    l.insert(QStringLiteral("montant_paye"), montant);
    l.insert(QStringLiteral("devise"), devise);
    l.insert(QStringLiteral("mode_paiement"), mode);
    l.insert(QStringLiteral("etat"), QStringLiteral("en_cours"));
    l.insert(QStringLiteral("agent_entree"), _cfg.nom);
    l.insert(QStringLiteral("agent_sortie"), QString());
    l.insert(QStringLiteral("idm"), _cfg.idm);
    l.insert(QStringLiteral("id_suc"), _cfg.idsuc);
    l.insert(QStringLiteral("iu"), _genIu(QStringLiteral("PKTK"), tblTickets));
    l.insert(QStringLiteral("status"), QStringLiteral("0"));
    return l;
}

// Builds the row of a receipt without writing it, under the same conditions as ligneEntree.
// ticketId is empty for an entry that has no id yet; executer fills it in once the ticket is
// recorded.
QVariantMap ParkingService::ligneEncaissement(const QString& libelle, const QString& mode, const QString& plaque, const QString& type,
                                              double montant, const QString& codeTicket, const QString& deviseEnc, const QString& ticketId) const
{
    const QDateTime maintenant = Horloge::maintenant();
    QVariantMap l;
    l.insert(QStringLiteral("ticket_id"), ticketId);
    l.insert(QStringLiteral("code_ticket"), codeTicket);
    l.insert(QStringLiteral("abonne_id"), QString());
    l.insert(QStringLiteral("type_operation"), type);
    l.insert(QStringLiteral("libelle"), libelle.trimmed());
    l.insert(QStringLiteral("plaque"), plaque);
    l.insert(QStringLiteral("montant"), montant);
    // Only a currency that was not given falls back on the user's own.
    l.insert(QStringLiteral("devise"), deviseEnc.isEmpty() ? _cfg.devise : deviseEnc);
    l.insert(QStringLiteral("mode_paiement"), mode);
    l.insert(QStringLiteral("date_operation"), maintenant.toString(QStringLiteral("yyyy-MM-dd")));
    l.insert(QStringLiteral("heure"), maintenant.toString(QStringLiteral("HH:mm:ss")));
    l.insert(QStringLiteral("user"), _cfg.nom);
    l.insert(QStringLiteral("idm"), _cfg.idm);
    l.insert(QStringLiteral("id_suc"), _cfg.idsuc);
    l.insert(QStringLiteral("iu"), _genIu(QStringLiteral("PKE"), tblEncaissements));
    l.insert(QStringLiteral("status"), QStringLiteral("0"));
    return l;
}

// The columns an exit changes. date_operation is not among them, so a ticket stays counted on the
// day of its entry. The id is there for the server's form, and the local writes take it out before
// they update the row.
QVariantMap ParkingService::champsSortie(int minutes, const QString& mode, const QString& ticketId, double montant) const
{
    QVariantMap c;
    c.insert(QStringLiteral("id"), ticketId);
    c.insert(QStringLiteral("heure_sortie"), Horloge::maintenant().toString(formatHeure));
    c.insert(QStringLiteral("duree_minutes"), minutes);
    c.insert(QStringLiteral("montant_du"), montant);
    c.insert(QStringLiteral("montant_paye"), montant);
    c.insert(QStringLiteral("mode_paiement"), mode);
    c.insert(QStringLiteral("etat"), QStringLiteral("paye"));
    c.insert(QStringLiteral("agent_sortie"), _cfg.nom);
    return c;
}

QCoro::Task<QVariantMap> ParkingService::_posterEntree(QVariantMap ligne)
{
    ChampsFormulaire form = _base(QStringLiteral("add_ticket"));
    pkAjouterLigne(form, ligne);
    const QJsonObject o = co_await postRaw(form, true);
    // The server's id replaces the missing local one, and the receipt needs it for its ticket_id.
    // An answer without an id still counts as a success and leaves the row as it was.
    if (o.contains(QStringLiteral("id"))) ligne.insert(QStringLiteral("id"), o.value(QStringLiteral("id")).toVariant());
    co_return ligne;
}

QCoro::Task<> ParkingService::_posterSortie(QVariantMap champs)
{
    ChampsFormulaire form = _base(QStringLiteral("cloturer_ticket"));
    pkAjouterLigne(form, champs);
    co_await postRaw(form, true);
}

QCoro::Task<> ParkingService::_posterEncaissement(QVariantMap ligne)
{
    ChampsFormulaire form = _base(QStringLiteral("add_encaissement"));
    pkAjouterLigne(form, ligne);
    co_await postRaw(form, true);
}

// Records an entry by itself and returns its row with the id. For an entry with a receipt,
// executer keeps the two together.
QCoro::Task<QVariantMap> ParkingService::creerEntree(QString devise, QString mode, QString place, QString plaque, QString tarifId, double montant,
                                                     QString typeVehicule)
{
    _cfgCharge();
    // A copy with its settings loaded: the lines after the wait use it and not this instance,
    // which may be gone by then.
    ParkingService moi = *this;
    // Opened even when the ticket goes to the server, since the draws of ligneEntree are checked
    // against the local tables only while the database is open.
    co_await bdd().database();
    QVariantMap ligne = moi.ligneEntree(devise, mode, place, plaque, tarifId, montant, typeVehicule);
    if (moi.online()) {
        const QVariantMap l = co_await moi._posterEntree(ligne);
        co_return l;
    }
    ligne.insert(QStringLiteral("id"), bdd().insert(tblTickets, ligne, Conflit::Remplacer));
    co_return ligne;
}

QCoro::Task<> ParkingService::cloturerSortie(int minutes, QString mode, QString ticketId, double montant)
{
    _cfgCharge();
    // Built before the waits, so the exit time is that of the call and the instance is no longer
    // needed once the database is open.
    const QVariantMap champs = champsSortie(minutes, mode, ticketId, montant);
    if (online()) {
        co_await _posterSortie(champs);
        co_return;
    }
    co_await bdd().database();
    QVariantMap v = champs;
    // The id selects the row in the condition below and is not one of the columns to change.
    v.remove(QStringLiteral("id"));
    bdd().update(tblTickets, v, QStringLiteral("id = ?"), {ticketId});
}

// Records a receipt by itself, with the same copy and the same early opening of the database as
// creerEntree. The row it returns carries no id locally; its iu identifies it.
QCoro::Task<QVariantMap> ParkingService::enregistrerEncaissement(QString libelle, QString mode, QString plaque, QString type, double montant,
                                                                 QString codeTicket, QString deviseEnc, QString ticketId)
{
    _cfgCharge();
    ParkingService moi = *this;
    co_await bdd().database();
    const QVariantMap ligne = moi.ligneEncaissement(libelle, mode, plaque, type, montant, codeTicket, deviseEnc, ticketId);
    if (moi.online()) {
        co_await moi._posterEncaissement(ligne);
        co_return ligne;
    }
    bdd().insert(tblEncaissements, ligne, Conflit::Remplacer);
    co_return ligne;
}

// Writes what is left of an operation in one transaction, so that a ticket and its receipt are
// recorded together. op is changed in place: it gains the ids and the marks that a later run looks
// at.
void ParkingService::_ecrireLocal(OperationParking& op)
{
    bdd().transaction([&](Transaction& t) {
        // Already true when an earlier run got the first write through and not the receipt; only
        // the receipt is then inserted.
        if (!op.premierFait) {
            switch (op.genre) {
            case OperationParking::Genre::Entree:
                op.ligne.insert(QStringLiteral("id"), t.insert(tblTickets, op.ligne, Conflit::Remplacer));
                break;
            case OperationParking::Genre::Sortie: {
                QVariantMap v = op.ligne;
                v.remove(QStringLiteral("id"));
                // In this table etat holds the stage of the ticket (en_cours, paye), so the mark
                // "no" goes into etat_sync. The subscribers' table takes it in etat, as below.
                v.insert(QStringLiteral("etat_sync"), QStringLiteral("no"));
                t.update(tblTickets, v, QStringLiteral("id = ?"), {op.ligne.value(QStringLiteral("id"))});
                break;
            }
            case OperationParking::Genre::Abonne:
                if (op.idLigne.isEmpty()) {
                    t.insert(tblAbonnes, op.ligne, Conflit::Remplacer);
                } else {
                    QVariantMap v = op.ligne;
                    v.insert(QStringLiteral("etat"), QStringLiteral("no"));
                    t.update(tblAbonnes, v, QStringLiteral("id = ?"), {op.idLigne});
                }
                break;
            }
        }
        if (!op.encaissement.isEmpty() && !op.encaissementFait) {
            // Only an entry gets its id during this very operation. For an exit the ticket was
            // known beforehand, and the receipt must already carry its ticket_id.
            if (op.genre == OperationParking::Genre::Entree)
                op.encaissement.insert(QStringLiteral("ticket_id"), pkTexte(op.ligne.value(QStringLiteral("id"))));
            t.insert(tblEncaissements, op.encaissement, Conflit::Remplacer);
        }
    });
    // Set after the transaction and not inside it: if it throws, the marks keep their values and
    // the next run does not skip a write that was undone.
    op.premierFait = true;
    if (!op.encaissement.isEmpty()) op.encaissementFait = true;
    // Announced only once the transaction has returned, so that whoever is told finds the rows in
    // place.
    AutoSyncService::instance().notifyWrite(op.genre == OperationParking::Genre::Abonne ? tblAbonnes : tblTickets);
    if (!op.encaissement.isEmpty()) AutoSyncService::instance().notifyWrite(tblEncaissements);
}

QCoro::Task<OperationParking> ParkingService::executer(OperationParking op)
{
    // Before the copy below is taken, otherwise the copy would start with empty settings.
    _cfgCharge();
    return _executer(*this, std::move(op));
}

// Static, on a copy of the service: the caller's instance may go while the posts run.
QCoro::Task<OperationParking> ParkingService::_executer(ParkingService moi, OperationParking op)
{
    // The message of an earlier run must not outlive a retry that succeeds. The caller keeps the
    // returned operation and passes it again to retry: if an exit was closed but its receipt
    // failed, premierFait is true and encaissementFait false, so the second run posts the receipt
    // alone.
    op.erreur.clear();
    if (op.genre == OperationParking::Genre::Abonne && !op.premierFait) {
        // The subscriber's row is completed once, so that a second press keeps its key and badge.
        QVariantMap& v = op.ligne;
        // Refused before anything is added to the row, and reported in op.erreur like the failures
        // of the writes, where saveAbonne throws.
        try {
            pkRefuserMontantNegatif(v);
        } catch (const std::exception& e) {
            op.erreur = pkLigneErreur(e);
            co_return op;
        }
        v.insert(QStringLiteral("idm"), moi._cfg.idm);
        if (!v.contains(QStringLiteral("id_suc"))) v.insert(QStringLiteral("id_suc"), moi._cfg.idsuc);
        if (!v.contains(QStringLiteral("status"))) v.insert(QStringLiteral("status"), QStringLiteral("0"));
        if (pkTexte(v.value(QStringLiteral("badge"))).isEmpty()) v.insert(QStringLiteral("badge"), moi._genIu(QStringLiteral("BADGE")));
        if (!v.contains(QStringLiteral("iu"))) v.insert(QStringLiteral("iu"), moi._genIu(QStringLiteral("PKA"), tblAbonnes));
    }
    if (!moi.online()) {
        // Locally both writes stand or fall together, so there is a single message and no
        // half-done case to tell.
        try {
            co_await bdd().database();
            moi._ecrireLocal(op);
        } catch (const std::exception& e) {
            op.erreur = pkLigneErreur(e);
        }
        co_return op;
    }
    // Online the two writes are separate requests, and each has its own mark, set as soon as its
    // post has succeeded.
    if (!op.premierFait) {
        try {
            if (op.genre == OperationParking::Genre::Entree) {
                const QVariantMap l = co_await moi._posterEntree(op.ligne);
                // Keeps the row as the server answered it, with the ticket's id that the receipt
                // takes below.
                op.ligne = l;
            } else if (op.genre == OperationParking::Genre::Sortie) {
                co_await moi._posterSortie(op.ligne);
            } else {
                QString action = QStringLiteral("update_abonne");
                if (op.idLigne.isEmpty()) action = QStringLiteral("add_abonne");
                ChampsFormulaire form = moi._base(action);
                pkAjouterLigne(form, op.ligne);
                if (!op.idLigne.isEmpty()) form += champsDe("id", op.idLigne);
                co_await moi.postRaw(form, true);
            }
            op.premierFait = true;
        } catch (const std::exception& e) {
            // Stops before the receipt: money is not recorded for a ticket or a subscriber that
            // was not.
            op.erreur = pkLigneErreur(e);
            co_return op;
        }
    }
    // Nothing to collect, or already collected by an earlier run: the operation is complete.
    if (op.encaissement.isEmpty() || op.encaissementFait) co_return op;
    // Filled in on every run, so a retry finds the ticket's id in the row kept from the first one.
    if (op.genre == OperationParking::Genre::Entree)
        op.encaissement.insert(QStringLiteral("ticket_id"), pkTexte(op.ligne.value(QStringLiteral("id"))));
    try {
        co_await moi._posterEncaissement(op.encaissement);
        op.encaissementFait = true;
    } catch (const std::exception& e) {
        // Says first what is already recorded, so that the user does not enter it again, as in «
        // Ticket clôturé, encaissement non enregistré : » followed by the cause.
        op.erreur = pkDejaFait(op.genre) + QStringLiteral(", encaissement non enregistré : ") + pkErreurTexte(e);
    }
    co_return op;
}
}
