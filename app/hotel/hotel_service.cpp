/*
 * Serves the hotel's rooms, reservations, stays, invoices, rents and cash rows from one of two
 * backends: forms sent through HotelRemote when online() holds, otherwise HotelLocalStore inside a
 * database transaction. Methods first call _ensure(), directly or through the method they delegate
 * to, because the request base and the local rows are stamped with the identifiers it loads.
 * Incoming maps pass through the field tables, which fix the stored names, types and defaults for
 * both backends. Local writes go through local(), which tells the sync service about the touched
 * tables once the transaction has returned. Pricing, balances and statuses come from the hotel::
 * functions; the methods here gather their inputs and store their results.
 */
#include "hotel/hotel_service.h"
#include "services/cache_agrandi.h"
#include "hotel/hotel_cles.h"
#include "hotel/hotel_clients.h"
#include "hotel/hotel_factures.h"
#include "hotel/hotel_local_store.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QDebug>
#include <QJsonDocument>
#include <cmath>

namespace zolt {

using hotel::ErreurHotel;
using hotel::HotelLocalStore;
using hotel::HotelRemote;
using hotel::reel;
using hotel::texteOu;

namespace {

using hotel::ChampHotel;
using Champs = hotel::ChampsHotel;

// The type of the default, not that of the incoming value, decides the result type. A missing or
// null value takes the default, but an empty text in a text field stays empty.
QVariant valeurTypee(const QVariant& v, const QVariant& defaut)
{
    if (!v.isValid() || v.isNull()) return defaut;
    switch (defaut.typeId()) {
    case QMetaType::Double: return reel(v);
    case QMetaType::Int: {
        bool ok = false;
        // Going through trimmed text accepts both numbers and typed input: " 3 " gives 3, while
        // "3.5" or "abc" fails to parse and gives the field's default.
        const int i = v.toString().trimmed().toInt(&ok);
        return ok ? i : defaut;
    }
    default: return v.toString();
    }
}

// The result holds exactly the keys of the table: absent ones are filled in and any other key is
// dropped. A tariff given only a libelle and a prix of "50" comes out with prix 50.0, mode nuitee,
// devise FC and an empty type_chambre. Callers must therefore read keys outside the table, such as
// iu or chambre_iu, from the original map.
QVariantMap normaliser(const QVariantMap& valeurs, const Champs& champs)
{
    QVariantMap m;
    for (const auto& c : champs) m.insert(QString::fromLatin1(c.nom), valeurTypee(valeurs.value(QString::fromLatin1(c.nom)), c.defaut));
    return m;
}

// Form fields are text, so real numbers are written by the same short formatter that the
// hand-built forms use; the other types take Qt's own text.
QString texteChamp(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double) return nombres::reelCourt(v.toDouble());
    return v.toString();
}

// Expects a record normalised with the same table: a key missing from the record would be sent as
// an empty text instead of its default.
void ajouterChampsRecord(ChampsFormulaire& f, const QVariantMap& record, const Champs& champs)
{
    for (const auto& c : champs) f.append({QString::fromLatin1(c.nom), texteChamp(record.value(QString::fromLatin1(c.nom)))});
}

const QString FC = QStringLiteral("FC");

// In these tables the C++ type of each default is part of the contract, since valeurTypee()
// converts to it. Writing 0 in place of 0.0 for an amount would turn the field into an integer,
// and "12.5" would then fall back to 0.
const Champs champsConfig{{"nuitee_type", QStringLiteral("24h")}, {"heure_cutoff", QStringLiteral("10:00")},
                          {"devise_defaut", FC}, {"entete_facture", QString()}, {"pied_facture", QString()}};
const Champs champsChambre{{"numero", QString()}, {"type", QStringLiteral("chambre")}, {"etage", QString()}, {"capacite", 1},
                           {"statut", QStringLiteral("libre")}, {"id_tarif_defaut", 0}, {"description", QString()}};
const Champs champsTarif{{"libelle", QString()}, {"mode", QStringLiteral("nuitee")}, {"prix", 0.0}, {"devise", FC},
                         {"type_chambre", QString()}};
// The room's key, chambre_iu, is not a column here: saveReservation() reads it from the caller's
// map before normalising.
const Champs champsReservation{{"id_chambre", 0}, {"chambre_numero", QString()}, {"client_nom", QString()},
                               {"client_tel", QString()}, {"date_debut", QString()}, {"date_fin", QString()},
                               {"acompte", 0.0}, {"devise", FC}, {"statut", QStringLiteral("reservee")}, {"note", QString()},
                               {"mode_tarif", QStringLiteral("nuitee")}, {"prix_unitaire", 0.0}, {"tarif_iu", QString()}};
// The closing fields (statut, nb_unites, remise, date_sortie_reelle) are left out on purpose of
// this table: whatever a caller passes for them is dropped, and checkinSejour() sets their
// starting values itself.
const Champs champsSejour{{"id_chambre", 0}, {"chambre_numero", QString()}, {"client_type", QStringLiteral("particulier")},
                          {"id_client", 0}, {"client_nom", QString()}, {"client_tel", QString()}, {"societe", QString()},
                          {"date_entree", QString()}, {"date_sortie_prevue", QString()}, {"mode_tarif", QStringLiteral("nuitee")},
                          {"prix_unitaire", 0.0}, {"devise", FC}, {"infos_json", QString()}, {"acompte", 0.0},
                          {"montant_paye", 0.0}, {"paiement_timing", QStringLiteral("checkout")}};

// Shared by check-out and cancellation, which both refuse a stay that the store reports as no
// longer running.
const QString nonEnCours = QStringLiteral("Ce séjour n'est plus en cours.");

// The default stands in only for a preference that has no stored value; a stored empty text is
// returned as it is.
QString pref(const char* cle, const QString& defaut)
{
    return prefs().getString(QString::fromLatin1(cle)).value_or(defaut);
}
}

// Preferences are read again at each call, so a change of branch or of connection mode takes
// effect at the next operation without rebuilding the service. _base(), communes(), recuHotel()
// and local() use these members without loading them, hence the call at the head of the methods.
void HotelService::_ensure()
{
    _idm = pref("idm", QStringLiteral("0"));
    _idSuc = pref("idsuc", QStringLiteral("0"));
    _online = pref("internet_only", QStringLiteral("non"));
}

// Runs f on a store bound to one transaction and returns whatever f returns. The tables are those
// f writes, so reads pass an empty list. If an exception leaves the transaction, the notifications
// are skipped and the caller receives the error.
template <typename F>
auto HotelService::local(const QStringList& tables, F&& f) -> decltype(f(std::declval<HotelLocalStore&>()))
{
    using R = decltype(f(std::declval<HotelLocalStore&>()));
    const auto prevenir = [&] {
        for (const QString& t : tables) AutoSyncService::instance().notifyWrite(t);
    };
    // A void result cannot be held in a variable while the notifications are sent, so the two
    // cases need separate branches.
    if constexpr (std::is_void_v<R>) {
        bdd().transaction([&](Transaction& t) {
            HotelLocalStore s(t, _idm, _idSuc);
            f(s);
        });
        // Sent after the transaction call has returned, so that the sync service is not told of
        // rows still being written.
        prevenir();
    } else {
        R r = bdd().transaction([&](Transaction& t) {
            HotelLocalStore s(t, _idm, _idSuc);
            return f(s);
        });
        prevenir();
        return r;
    }
}

// Every request form starts from these three fields; the caller appends its own after them.
ChampsFormulaire HotelService::_base(const QString& action) const
{
    return champsDe("action", action, "idm", _idm, "id_suc", _idSuc);
}

// Columns shared by locally written rows. Note that status, set here, is a different column from
// statut, the business state of a room, stay or invoice: inserting this map into a record leaves
// its statut alone. The date is the moment of the call, so a map built early keeps that earlier
// time.
QVariantMap HotelService::communes(const QString& iu) const
{
    return {{QStringLiteral("iu"), iu},
            {QStringLiteral("idm"), _idm},
            {QStringLiteral("id_suc"), _idSuc},
            {QStringLiteral("status"), QStringLiteral("0")},
            {QStringLiteral("etat"), QStringLiteral("no")},
            {QStringLiteral("id_enligne"), 0},
            {QStringLiteral("date_creation"), maintenantIso()}};
}

QString HotelService::_iu(const QString& prefixe) { return hotel::cleHotel(prefixe); }

QString HotelService::_jour(const QDateTime& t) { return t.date().toString(QStringLiteral("yyyy-MM-dd")); }

// Absent values, empty texts and the literal text "null" show as nothing. A text that cannot be
// read as an instant is still shown, cut at its first T, so that "demainT8" gives "demain" and not
// a blank.
QString HotelService::fmtDateConso(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    const QString t = v.toString();
    if (t.isEmpty() || t == QLatin1String("null")) return {};
    if (const auto d = hotel::lireInstant(t)) return d->toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return t.section(QLatin1Char('T'), 0, 0);
}

QString HotelService::_fmtQte(double q)
{
    if (q == std::floor(q)) return QString::number(qint64(q));
    // Adding 0.5 before the floor rounds halves upwards, also below zero: 1.25 becomes 1.3 but
    // -1.25 becomes -1.2.
    const double dixiemes = std::floor(q * 10 + 0.5) / 10;
    // Rounding can itself produce a whole number, which the first test could not see: 0.96 becomes
    // 1.0 and must show as "1".
    if (dixiemes == std::floor(dixiemes)) return QString::number(qint64(dixiemes));
    return QString::number(dixiemes, 'f', 1);
}

// Local clock time with milliseconds and no zone suffix. It goes through Horloge, like the other
// times taken here, so that one clock governs both the stored times and the calculations.
QString HotelService::maintenantIso() { return Horloge::maintenant().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// Reads the local database whatever the connection mode. It opens the transaction itself instead
// of using local(), as a lookup has no table to announce.
qint64 HotelService::_idLocal(const QString& table, const QString& iu)
{
    _ensure();
    return bdd().transaction([&](Transaction& t) { return HotelLocalStore(t, _idm, _idSuc).idLocal(table, iu); });
}

// ---- Settings

QCoro::Task<QVariantMap> HotelService::getConfig()
{
    // Works from one settings row, whichever backend supplies it, then rebuilds a complete map so
    // that the pricing functions can rely on each setting being present.
    _ensure();
    QVariantMap ligne;
    if (online()) {
        const Lignes l = co_await HotelRemote::liste(_base(QStringLiteral("get_config")));
        // With no settings saved yet the row stays empty, and the loops below then answer with the
        // defaults alone.
        if (!l.isEmpty()) ligne = l.first();
    } else {
        co_await bdd().init();
        ligne = local({}, [](HotelLocalStore& s) { return s.config(); });
    }
    QVariantMap r;
    for (const auto& c : champsConfig) r.insert(QString::fromLatin1(c.nom), texteOu(ligne.value(QString::fromLatin1(c.nom)), c.defaut.toString()));
    // An empty header or footer stays empty; only a missing one takes the default.
    for (const char* cle : {"entete_facture", "pied_facture"})
        r.insert(QString::fromLatin1(cle), ligne.value(QString::fromLatin1(cle)).isNull() ? QString() : ligne.value(QString::fromLatin1(cle)).toString());
    // Returned along with the settings so that a caller can hand it back to saveConfig(): without
    // it, the save would be made under a new key.
    r.insert(QStringLiteral("iu"), ligne.value(QStringLiteral("iu")).isNull() ? QString() : ligne.value(QStringLiteral("iu")).toString());
    co_return r;
}

// The map should carry the iu obtained from getConfig() when existing settings are being changed.
// Fields left out are saved with their defaults, not with their former values.
QCoro::Task<> HotelService::saveConfig(QVariantMap valeurs)
{
    co_await sauverEntite(QStringLiteral("hotel_config"), QStringLiteral("save_config"), QStringLiteral("HCFG"), champsConfig, valeurs);
}

// ---- Rooms and tariffs

QCoro::Task<Lignes> HotelService::getChambres()
{
    _ensure();
    if (online()) co_return co_await HotelRemote::liste(_base(QStringLiteral("get_chambres")));
    co_await bdd().init();
    co_return local({}, [](HotelLocalStore& s) { return s.chambres(); });
}

QCoro::Task<Lignes> HotelService::getTarifs()
{
    _ensure();
    if (online()) co_return co_await HotelRemote::liste(_base(QStringLiteral("get_tarifs")));
    co_await bdd().init();
    co_return local({}, [](HotelLocalStore& s) { return s.tarifs(); });
}

// Common path for saving settings, rooms and tariffs. The action matters only online and the table
// only locally, while the prefix serves when the values bring no key. Parameters are taken by
// value because a coroutine may resume after the caller's temporaries are gone; references would
// dangle across co_await.
QCoro::Task<> HotelService::sauverEntite(QString table, QString action, QString prefixe, hotel::ChampsHotel champs,
                                         QVariantMap valeurs)
{
    _ensure();
    // Must be read from the caller's map: the field tables have no iu, so the normalised record
    // has already lost it.
    const QString iu = texteOu(valeurs.value(QStringLiteral("iu")), _iu(prefixe));
    QVariantMap record = normaliser(valeurs, champs);
    if (online()) {
        ChampsFormulaire f = _base(action);
        f.append({QStringLiteral("iu"), iu});
        ajouterChampsRecord(f, record, champs);
        co_await HotelRemote::ecrire(f);
        co_return;
    }
    co_await bdd().init();
    // Added only for the local row; online, the branch identifiers travel in the request base
    // instead.
    record.insert(communes(iu));
    local({table}, [&](HotelLocalStore& s) { s.enregistrer(table, record); });
}

QCoro::Task<> HotelService::saveChambre(QVariantMap valeurs)
{
    co_await sauverEntite(QStringLiteral("hotel_chambres"), QStringLiteral("save_chambre"), QStringLiteral("HCH"), champsChambre, valeurs);
}

QCoro::Task<> HotelService::saveTarif(QVariantMap valeurs)
{
    co_await sauverEntite(QStringLiteral("hotel_tarifs"), QStringLiteral("save_tarif"), QStringLiteral("HTF"), champsTarif, valeurs);
}

// Common path for deletions by key. An empty key is a silent no-op, so deleting an entry that was
// not saved yet is harmless to call and reports nothing to the caller.
QCoro::Task<> HotelService::supprimerParCle(QString table, QString action, QString iu)
{
    _ensure();
    if (iu.isEmpty()) co_return;
    if (online()) {
        ChampsFormulaire f = _base(action);
        f.append({QStringLiteral("iu"), iu});
        co_await HotelRemote::ecrire(f);
        co_return;
    }
    co_await bdd().init();
    local({table}, [&](HotelLocalStore& s) { s.supprimer(table, iu); });
}

QCoro::Task<> HotelService::deleteChambre(QString iu)
{
    co_await supprimerParCle(QStringLiteral("hotel_chambres"), QStringLiteral("delete_chambre"), iu);
}

QCoro::Task<> HotelService::deleteTarif(QString iu)
{
    co_await supprimerParCle(QStringLiteral("hotel_tarifs"), QStringLiteral("delete_tarif"), iu);
}

// An empty room key does nothing. Called from the reservation and stay methods, it is a step of
// its own, with its own request or transaction; local operations that need the room to change
// together with another row call statutChambre() inside their own transaction.
QCoro::Task<> HotelService::setChambreStatut(QString iu, QString statut)
{
    _ensure();
    if (iu.isEmpty()) co_return;
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("set_chambre_statut"));
        f.append({QStringLiteral("iu"), iu});
        f.append({QStringLiteral("statut"), statut});
        co_await HotelRemote::ecrire(f);
        co_return;
    }
    co_await bdd().init();
    local({QStringLiteral("hotel_chambres")}, [&](HotelLocalStore& s) { s.statutChambre(iu, statut); });
}

// ---- Pricing

QCoro::Task<double> HotelService::montantChambre(QVariantMap sejour)
{
    // The settings are needed first, because the night type and cut-off hour in them take part in
    // the price; the stay is priced as of now.
    const QVariantMap config = co_await getConfig();
    co_return hotel::montantChambre(sejour, config, Horloge::maintenant());
}

// Plain units times price: 3 units at 40 give unites 3 and total 120. Discounts, deposits and
// consumptions are not taken into account.
QCoro::Task<QVariantMap> HotelService::estimerSejour(QDateTime entree, QDateTime sortie, QString mode, double prixUnitaire)
{
    const QVariantMap c = co_await getConfig();
    const double u = hotel::calculerUnites(entree, c.value(QStringLiteral("heure_cutoff")).toString(), mode,
                                           c.value(QStringLiteral("nuitee_type")).toString(), sortie);
    co_return QVariantMap{{QStringLiteral("unites"), u}, {QStringLiteral("total"), u * prixUnitaire}};
}

// ---- Reservations

QCoro::Task<Lignes> HotelService::getReservations()
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("get_reservations"));
        // The server is asked for pending reservations only, those that still hold a room.
        f.append({QStringLiteral("statut"), QStringLiteral("reservee")});
        co_return co_await HotelRemote::liste(f);
    }
    co_await bdd().init();
    co_return local({}, [](HotelLocalStore& s) { return s.reservations(); });
}

QCoro::Task<> HotelService::saveReservation(QVariantMap valeurs)
{
    _ensure();
    // Reusing the given key makes this a rewrite of the same reservation; the key also excludes
    // that reservation from the collision test below.
    const QString iu = texteOu(valeurs.value(QStringLiteral("iu")), _iu(QStringLiteral("HRE")));
    const QString chambreIu = valeurs.value(QStringLiteral("chambre_iu")).toString();
    const QVariantMap record = normaliser(valeurs, champsReservation);
    // Only a pending reservation occupies its period. Saving one under another status skips both
    // the local collision test and the change of the room's status.
    const bool enAttente = record.value(QStringLiteral("statut")).toString() == QLatin1String("reservee");
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("save_reservation"));
        f.append({QStringLiteral("iu"), iu});
        ajouterChampsRecord(f, record, champsReservation);
        co_await HotelRemote::ecrire(f);
    } else {
        co_await bdd().init();
        QVariantMap r = record;
        r.insert(communes(iu));
        local({QStringLiteral("hotel_reservations")}, [&](HotelLocalStore& s) {
            if (enAttente) {
                const auto d = hotel::lireInstant(r.value(QStringLiteral("date_debut")));
                const auto fin = hotel::lireInstant(r.value(QStringLiteral("date_fin")));
                // The test needs both ends of the period: when either date cannot be read, the
                // reservation is saved without it.
                if (d && fin) {
                    // The reservation itself, when it is rewritten, never collides with itself.
                    const QString c = s.conflit(r.value(QStringLiteral("chambre_numero")).toString(), *d, *fin, iu);
                    // Thrown inside the transaction and ahead of the write, so that a colliding
                    // reservation is not stored. The room status below is then not reached either.
                    if (!c.isEmpty()) throw ErreurHotel(c);
                }
            }
            s.enregistrer(QStringLiteral("hotel_reservations"), r);
        });
    }
    // Comes last so that the room is marked only once its reservation has been accepted by the
    // server or the store.
    if (enAttente && !chambreIu.isEmpty()) co_await setChambreStatut(chambreIu, QStringLiteral("reservee"));
}

// Changes the reservation first, then the room. The room key is optional, and passing an empty one
// is how a caller keeps the room's current status.
QCoro::Task<> HotelService::changerStatutReservation(QString iu, QString statut, QString chambreIu)
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("statut_reservation"));
        f.append({QStringLiteral("iu"), iu});
        f.append({QStringLiteral("statut"), statut});
        co_await HotelRemote::ecrire(f);
    } else {
        co_await bdd().init();
        local({QStringLiteral("hotel_reservations")}, [&](HotelLocalStore& s) { s.statutReservation(iu, statut); });
    }
    // Any status other than reservee releases the room when its key is given. A check-in must
    // therefore pass no room key, or the room it has just occupied would become free again.
    if (statut != QLatin1String("reservee") && !chambreIu.isEmpty()) co_await setChambreStatut(chambreIu, QStringLiteral("libre"));
}

// Works on freshly loaded lists in both modes, unlike the saves, which test inside the local
// transaction. It serves to inform before saving; the result may be outdated by the time the save
// happens, so it does not replace the test made there.
QCoro::Task<QString> HotelService::conflitChambre(QString numero, QDateTime debut, QDateTime fin, QString excludeReservationIu)
{
    const Lignes reservations = co_await getReservations();
    const Lignes sejours = co_await getSejours(QStringLiteral("en_cours"));
    co_return hotel::conflitDansListes(reservations, sejours, numero, debut, fin, excludeReservationIu);
}

// ---- Stays

QCoro::Task<Lignes> HotelService::getSejours(QString statut)
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("get_sejours"));
        f.append({QStringLiteral("statut"), statut});
        co_return co_await HotelRemote::liste(f);
    }
    co_await bdd().init();
    co_return local({}, [&](HotelLocalStore& s) { return s.sejours(statut); });
}

// Running stays come first, then the closed ones, each group in the order its source returned it.
// Stays in other states are not asked for.
QCoro::Task<Lignes> HotelService::sejoursEnCoursEtClotures()
{
    Lignes sejours = co_await getSejours(QStringLiteral("en_cours"));
    const Lignes clotures = co_await getSejours(QStringLiteral("cloture"));
    sejours += clotures;
    co_return sejours;
}

QCoro::Task<Lignes> HotelService::getConsommations(QString sejourIu)
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("get_consommations"));
        f.append({QStringLiteral("iu_sejour"), sejourIu});
        co_return co_await HotelRemote::liste(f);
    }
    co_await bdd().init();
    co_return local({}, [&](HotelLocalStore& s) { return s.consommations(sejourIu); });
}

// Mind the argument order: the unit price comes before the quantity, and both are doubles, so a
// swap compiles and keeps the same amount while storing the wrong quantity. Returns the new row's
// key, which is also what supprimerConsommation() takes.
QCoro::Task<QString> HotelService::ajouterConsommation(QString devise, qint64 idProduit, QString sejourIu, QString libelle,
                                                      QString source, double pu, double qte)
{
    _ensure();
    // Computed once here so that the row and the server's form carry the same amount: 3 at 2.5
    // gives 7.5.
    const double montant = qte * pu;
    const QString iu = _iu(QStringLiteral("HCO"));
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("ajouter_consommation"));
        f.append(champsDe("iu", iu, "iu_sejour", sejourIu, "libelle", libelle, "id_produit", QString::number(idProduit), "qte",
                          nombres::reelCourt(qte), "pu", nombres::reelCourt(pu), "montant", nombres::reelCourt(montant), "devise",
                          devise, "source", source));
        co_await HotelRemote::ecrire(f);
        co_return iu;
    }
    co_await bdd().init();
    // The stay's local id is looked up in the same transaction that inserts the row, and handed
    // out because the stock movement below needs it too.
    const qint64 idSejour = local({QStringLiteral("hotel_consommations")}, [&](HotelLocalStore& s) {
        const qint64 id = s.idLocal(QStringLiteral("hotel_sejours"), sejourIu);
        QVariantMap r = communes(iu);
        r.insert({{QStringLiteral("id_sejour"), id},
                  {QStringLiteral("libelle"), libelle},
                  {QStringLiteral("id_produit"), idProduit},
                  {QStringLiteral("qte"), qte},
                  {QStringLiteral("pu"), pu},
                  {QStringLiteral("montant"), montant},
                  {QStringLiteral("devise"), devise},
                  {QStringLiteral("source"), source},
                  {QStringLiteral("date_conso"), maintenantIso()}});
        s.inserer(QStringLiteral("hotel_consommations"), r);
        return id;
    });
    // Only products sold from the restaurant leave the stock; a free-text line (no product id) or
    // another source has no movement to make.
    if (idProduit > 0 && source == QLatin1String("restaurant") && qte > 0) {
        // The stock movement has its own transaction and its errors are only logged: the guest's
        // consumption stays recorded even when the stock cannot be updated. The movement is tied
        // to the consumption's key, which is how a later deletion finds it again.
        try {
            local({QStringLiteral("entre_sorties")}, [&](HotelLocalStore& s) {
                s.sortieStockConsommation(iu, idProduit, qte, pu, devise, libelle, idSejour);
            });
        } catch (const std::exception& e) {
            qWarning().noquote() << "hotel consommation stock: " << e.what();
        }
    }
    co_return iu;
}

// The reverse of ajouterConsommation(): online a single request, locally the row first and its
// stock afterwards.
QCoro::Task<> HotelService::supprimerConsommation(QString iu)
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("supprimer_consommation"));
        f.append({QStringLiteral("iu"), iu});
        co_await HotelRemote::ecrire(f);
        co_return;
    }
    co_await bdd().init();
    local({QStringLiteral("hotel_consommations")}, [&](HotelLocalStore& s) { s.supprimer(QStringLiteral("hotel_consommations"), iu); });
    // Tried for each deleted row, whatever its source, since only the key is known here. As with
    // the addition, a stock error is logged and does not bring the consumption back.
    try {
        local({QStringLiteral("entre_sorties")}, [&](HotelLocalStore& s) { s.restaurerStockConsommation(iu); });
    } catch (const std::exception& e) {
        qWarning().noquote() << "hotel annulation consommation stock: " << e.what();
    }
}

QCoro::Task<Lignes> HotelService::getProduits(QString recherche)
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("get_produits_conso"));
        f.append({QStringLiteral("q"), recherche});
        co_return co_await HotelRemote::liste(f);
    }
    co_await bdd().init();
    co_return local({}, [&](HotelLocalStore& s) { return s.produitsConso(recherche); });
}

// ---- Known clients and history

QCoro::Task<Lignes> HotelService::clientsConnus()
{
    _ensure();
    if (online()) co_return co_await HotelRemote::liste(_base(QStringLiteral("search_clients")));
    co_await bdd().init();
    // The local rows may repeat a client, one occurrence per visit for instance, so they are
    // merged before being returned. The server's list is returned as received.
    const Lignes lignes = local({}, [](HotelLocalStore& s) { return s.clientsConnus(); });
    co_return hotel::dedupeClients(lignes);
}

QCoro::Task<hotel::ActiviteSejour> HotelService::activiteSejour(QVariantMap sejour)
{
    // Settings and consumptions are both loaded before the calculation, which itself does no
    // loading and takes the current time as an argument.
    const QVariantMap config = co_await getConfig();
    const Lignes consos = co_await getConsommations(sejour.value(QStringLiteral("iu")).toString());
    co_return hotel::activiteDuSejour(sejour, consos, config, Horloge::maintenant());
}

QCoro::Task<Lignes> HotelService::historiqueClients(QDate du, QDate au, QString recherche)
{
    _ensure();
    if (online()) {
        // Online, the whole of the branch's running and closed stays is loaded and the period is
        // applied by historiqueDansListes(). The merged list goes in as the first argument, so the
        // second is left empty.
        const Lignes sejours = co_await sejoursEnCoursEtClotures();
        co_return hotel::historiqueDansListes(sejours, {}, du, au, recherche);
    }
    co_await bdd().init();
    // Locally the store narrows both lists to the period first, which avoids reading all the
    // closed stays; the same function then applies the search, so the two modes share their rules.
    co_return local({}, [&](HotelLocalStore& s) {
        return hotel::historiqueDansListes(s.sejoursEntres(QStringLiteral("en_cours"), du, au), s.sejoursEntres(QStringLiteral("cloture"), du, au),
                                           du, au, recherche);
    });
}

// Writes the stay, then occupies the room, then honours the reservation. The order matters: a
// collision throws at the first step, so the room and the reservation keep their state when the
// guest cannot be checked in.
QCoro::Task<QString> HotelService::checkinSejour(QVariantMap valeurs, QString chambreIu, QString reservationIu)
{
    _ensure();
    const QString iu = texteOu(valeurs.value(QStringLiteral("iu")), _iu(QStringLiteral("HSE")));
    const QVariantMap record = normaliser(valeurs, champsSejour);
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("save_sejour"));
        f.append({QStringLiteral("iu"), iu});
        ajouterChampsRecord(f, record, champsSejour);
        f.append({QStringLiteral("statut"), QStringLiteral("en_cours")});
        // The server repeats the collision test, leaving out the reservation being honoured.
        f.append({QStringLiteral("reservation_iu"), reservationIu});
        co_await HotelRemote::ecrire(f);
    } else {
        co_await bdd().init();
        QVariantMap r = record;
        r.insert(communes(iu));
        // Starting values for what only the closing settles: cloturerSejour() receives the real
        // units, discount and exit time. They are set after normalising because the stay's field
        // table does not contain them.
        r.insert({{QStringLiteral("id_reservation"), 0},
                  {QStringLiteral("date_sortie_reelle"), QString()},
                  {QStringLiteral("nb_unites"), 1.0},
                  {QStringLiteral("remise"), 0.0},
                  {QStringLiteral("statut"), QStringLiteral("en_cours")}});
        local({QStringLiteral("hotel_sejours")}, [&](HotelLocalStore& s) {
            const auto d = hotel::lireInstant(r.value(QStringLiteral("date_entree")));
            const auto fin = hotel::lireInstant(r.value(QStringLiteral("date_sortie_prevue")));
            if (d && fin) {
                // The reservation being honoured covers the same room and dates as the stay;
                // without leaving it out, each arrival with a reservation would collide with
                // itself.
                const QString c = s.conflit(r.value(QStringLiteral("chambre_numero")).toString(), *d, *fin, reservationIu);
                if (!c.isEmpty()) throw ErreurHotel(c);
            }
            s.inserer(QStringLiteral("hotel_sejours"), r);
        });
    }
    if (!chambreIu.isEmpty()) co_await setChambreStatut(chambreIu, QStringLiteral("occupee"));
    // The empty room key is deliberate: honoree is not reservee, so giving the key would free the
    // room that was set to occupee just before.
    if (!reservationIu.isEmpty()) co_await changerStatutReservation(reservationIu, QStringLiteral("honoree"), QString());
    co_return iu;
}

QCoro::Task<hotel::InfosCheckout> HotelService::checkoutInfo(QVariantMap sejour)
{
    const QVariantMap config = co_await getConfig();
    // The room's part is computed first, and the consumptions are then added into the same
    // structure; the second step needs the first one's result to build on.
    hotel::InfosCheckout i = hotel::checkoutInfoAvecConfig(sejour, config, Horloge::maintenant());
    const Lignes conso = co_await getConsommations(sejour.value(QStringLiteral("iu")).toString());
    hotel::ajouterConsommations(i, conso);
    co_return i;
}

// Closes a stay with the units, discount and cash rows already decided by the caller; nothing is
// re-priced here. The returned map repeats the units and gives the room amount for display.
QCoro::Task<QVariantMap> HotelService::checkoutSejour(QVariantMap sejour, QString chambreIu, double remise, double nbUnites,
                                                      QList<LigneCaisseHotel> lignes)
{
    _ensure();
    const QString iu = sejour.value(QStringLiteral("iu")).toString();
    const QDateTime sortie = Horloge::maintenant();
    // Room amount only, without consumptions, and held at zero when the discount exceeds it: 3
    // units at 50 less 20 give 130, while 1 unit at 50 less 80 gives 0. It is returned to the
    // caller and not stored; the backends receive the units and the discount.
    const double montant = std::max(0.0, reel(sejour.value(QStringLiteral("prix_unitaire"))) * nbUnites - remise);
    if (online()) {
        // The money rows go first under their keys: sent again after a failure, the server
        // keeps each key once.
        for (const LigneCaisseHotel& l : lignes) {
            ChampsFormulaire f = _base(l.action);
            f.append(l.champs);
            co_await HotelRemote::ecrire(f);
        }
        // Sent after the money rows, so a failure among those leaves the stay running and the
        // check-out can be tried again. The room is released last, once the server has accepted
        // the closing.
        ChampsFormulaire f = _base(QStringLiteral("checkout_sejour"));
        f.append({QStringLiteral("iu"), iu});
        f.append({QStringLiteral("date_sortie_reelle"), hotel::ecrireInstant(sortie)});
        f.append({QStringLiteral("nb_unites"), nombres::reelCourt(nbUnites)});
        f.append({QStringLiteral("remise"), nombres::reelCourt(remise)});
        co_await HotelRemote::ecrire(f);
        if (!chambreIu.isEmpty()) co_await setChambreStatut(chambreIu, QStringLiteral("libre"));
    } else {
        co_await bdd().init();
        QStringList tables{QStringLiteral("hotel_sejours"), QStringLiteral("hotel_chambres")};
        // Each ledger row names its own table (ventes for a receipt, depenses for a refund), so
        // the tables to announce depend on the rows received.
        for (const auto& l : lignes) tables << l.table;
        local(tables, [&](HotelLocalStore& s) {
            // Closing, room and cash rows share one transaction, and the closing goes first: when
            // the stay is no longer running, the throw comes before any cash row is inserted, so a
            // second check-out cannot record the money twice.
            if (!s.cloturerSejour(iu, sortie, nbUnites, remise)) throw ErreurHotel(nonEnCours);
            if (!chambreIu.isEmpty()) s.statutChambre(chambreIu, QStringLiteral("libre"));
            // Rows with nothing to record are skipped. The amount sits in pv for a sale and in
            // montant for an expense, hence the choice by table.
            for (const auto& l : lignes)
                if (reel(l.record.value(l.table == QLatin1String("ventes") ? QStringLiteral("pv") : QStringLiteral("montant"))) > 0)
                    s.inserer(l.table, l.record);
        });
    }
    co_return QVariantMap{{QStringLiteral("nb_unites"), nbUnites}, {QStringLiteral("montant"), montant}};
}

// Cancels a running stay and releases its room. An empty key is ignored, whereas locally a stay
// that is not running raises an error.
QCoro::Task<> HotelService::annulerSejour(QString iu, QString chambreIu)
{
    _ensure();
    if (iu.isEmpty()) co_return;
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("annuler_sejour"));
        f.append({QStringLiteral("iu"), iu});
        co_await HotelRemote::ecrire(f);
        if (!chambreIu.isEmpty()) co_await setChambreStatut(chambreIu, QStringLiteral("libre"));
        co_return;
    }
    co_await bdd().init();
    // Both changes share one transaction, and the refusal comes first, so a room is not released
    // on behalf of a stay that was already closed.
    local({QStringLiteral("hotel_sejours"), QStringLiteral("hotel_chambres")}, [&](HotelLocalStore& s) {
        if (!s.annulerSejour(iu)) throw ErreurHotel(nonEnCours);
        if (!chambreIu.isEmpty()) s.statutChambre(chambreIu, QStringLiteral("libre"));
    });
}

// ---- Ledger rows

LigneCaisseHotel HotelService::recuHotel(const QString& client, const QString& tel, const QString& devise, const QString& libelle,
                                         const QString& reference, double montant, const QString& mode, const QString& nature) const
{
    // One instant is read for both the date and the time, so that they cannot fall on either side
    // of midnight. The method only builds the row: enregistrerLigne() or checkoutSejour() writes
    // it, and _ensure() must have run before, because the branch identifiers are copied into the
    // record here.
    const QDateTime t = Horloge::maintenant();
    const QString iu = _iu(QStringLiteral("HAC"));
    const QString date = t.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString heure = t.time().toString(QStringLiteral("HH:mm"));
    const QString user = pref("nom", {});
    const QString idUser = pref("email", {});
    LigneCaisseHotel l;
    l.table = QStringLiteral("ventes");
    l.action = QStringLiteral("enregistrer_acompte");
    // The local form of the row, a sale with quantity 1 whose price and total both equal the
    // amount received. Purchase cost and qte_vente are zero. The reference, a reservation, stay or
    // tenant key depending on the caller, is kept in the facture column.
    l.record = {{QStringLiteral("produit"), libelle},   {QStringLiteral("id_produit"), QString()},
                {QStringLiteral("qte"), 1.0},           {QStringLiteral("qte_vente"), 0.0},
                {QStringLiteral("pa"), 0.0},            {QStringLiteral("tot_pa"), 0.0},
                {QStringLiteral("pv"), montant},        {QStringLiteral("tot_pv"), montant},
                {QStringLiteral("remise"), 0.0},        {QStringLiteral("tva"), 0.0},
                {QStringLiteral("facture"), reference}, {QStringLiteral("client"), client},
                {QStringLiteral("tel_client"), tel},    {QStringLiteral("date_operation"), date},
                {QStringLiteral("heure"), heure},       {QStringLiteral("user"), user},
                {QStringLiteral("id_user"), idUser},    {QStringLiteral("status"), QStringLiteral("0")},
                {QStringLiteral("idm"), _idm},          {QStringLiteral("id_suc"), _idSuc},
                {QStringLiteral("mode_paiement"), mode}, {QStringLiteral("operation"), QStringLiteral("Sortie")},
                {QStringLiteral("devise"), devise},     {QStringLiteral("iu"), iu},
                {QStringLiteral("etat"), QStringLiteral("no")}, {QStringLiteral("nature"), nature}};
    // The server's form of the same row. It must keep the same iu as the record, which is what
    // identifies the row, and here the reference is named reservation_iu. A field added to one
    // form usually needs its counterpart in the other.
    l.champs = champsDe("iu", iu, "reservation_iu", reference, "produit", libelle, "client", client, "tel_client", tel, "montant",
                        nombres::reelCourt(montant), "devise", devise, "mode_paiement", mode, "date_operation", date, "heure",
                        heure, "user", user, "id_user", idUser, "nature", nature);
    return l;
}

namespace {
// Builds the label read in the ledger: "Séjour" with room 12 gives "Séjour Ch. 12 - " followed by
// the client, and without a room the "Ch." part disappears.
QString avecChambre(QString libelle, const QString& chambre, const QString& client)
{
    if (!chambre.isEmpty()) libelle += QStringLiteral(" Ch. ") + chambre;
    return libelle + QStringLiteral(" - ") + client;
}
}

// The stay's key is the reference of the receipt, as the reservation's key is for a deposit; the
// nature tells the two kinds of row apart.
LigneCaisseHotel HotelService::recuPaiementSejour(const QString& chambre, const QString& client, const QString& tel,
                                                  const QString& devise, const QString& mode, double montant,
                                                  const QString& sejourIu) const
{
    return recuHotel(client, tel, devise, avecChambre(QStringLiteral("Séjour"), chambre, client), sejourIu, montant, mode,
                     QStringLiteral("PAIEMENT SEJOUR HOTEL"));
}

// A refund is recorded as an expense with a positive amount: the depenses table, and not a sign,
// makes it money going out. Empty mode, category or reason fall back to those of an early
// departure paid in cash. As with recuHotel(), nothing is written here.
LigneCaisseHotel HotelService::remboursement(const QString& client, const QString& devise, double montant, const QString& chambre,
                                             const QString& mode, const QString& categorie, const QString& motifPerso) const
{
    const QDateTime t = Horloge::maintenant();
    const QString iu = _iu(QStringLiteral("HRB"));
    const QString date = t.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString motif = motifPerso.isEmpty()
                              ? avecChambre(QStringLiteral("Remboursement séjour"), chambre, client) + QStringLiteral(" (départ anticipé)")
                              : motifPerso;
    const QString cat = categorie.isEmpty() ? QStringLiteral("Remboursement hôtel") : categorie;
    const QString modeP = mode.isEmpty() ? QStringLiteral("Cash") : mode;
    // Month and year are separate text columns, and the month has no leading zero: March is "3",
    // not "03".
    const QString mois = QString::number(t.date().month());
    const QString annee = QString::number(t.date().year());
    const QString user = pref("nom", {});
    const QString idUser = pref("email", {});
    LigneCaisseHotel l;
    l.table = QStringLiteral("depenses");
    l.action = QStringLiteral("enregistrer_depense");
    l.record = {{QStringLiteral("motif"), motif},       {QStringLiteral("categorie"), cat},
                {QStringLiteral("montant"), montant},   {QStringLiteral("date_operation"), date},
                {QStringLiteral("beneficiaire"), client}, {QStringLiteral("mois"), mois},
                {QStringLiteral("annee"), annee},       {QStringLiteral("user"), user},
                {QStringLiteral("id_user"), idUser},    {QStringLiteral("idm"), _idm},
                {QStringLiteral("id_suc"), _idSuc},     {QStringLiteral("iu"), iu},
                {QStringLiteral("status"), QStringLiteral("0")}, {QStringLiteral("devise"), devise},
                {QStringLiteral("type_depense"), QStringLiteral("Charge")}, {QStringLiteral("mode_paiement"), modeP},
                {QStringLiteral("etat"), QStringLiteral("no")}};
    l.champs = champsDe("iu", iu, "motif", motif, "categorie", cat, "montant", nombres::reelCourt(montant), "date_operation", date,
                        "devise", devise, "type_depense", QStringLiteral("Charge"), "mode_paiement", modeP, "user", user, "id_user",
                        idUser, "beneficiaire", client, "mois", mois, "annee", annee);
    return l;
}

// Writes one row made by recuHotel() or remboursement() and returns its key. An empty result means
// that the amount was zero or negative and that nothing was written.
QCoro::Task<QString> HotelService::enregistrerLigne(LigneCaisseHotel ligne)
{
    _ensure();
    // The same choice of column as in checkoutSejour(): reading montant on a sale would find no
    // such key and the row would be taken for an empty one.
    const double montant = reel(ligne.record.value(ligne.table == QLatin1String("ventes") ? QStringLiteral("pv") : QStringLiteral("montant")));
    if (montant <= 0) co_return QString();
    if (online()) {
        ChampsFormulaire f = _base(ligne.action);
        f.append(ligne.champs);
        co_await HotelRemote::ecrire(f);
        co_return ligne.iu();
    }
    co_await bdd().init();
    local({ligne.table}, [&](HotelLocalStore& s) { s.inserer(ligne.table, ligne.record); });
    co_return ligne.iu();
}

// Gives the receipt number and payment mode to print for a reservation's deposit. When no row is
// found, the reservation's own key stands in as the number, with Cash as the mode, so the caller
// has something to print in both cases.
QCoro::Task<QPair<QString, QString>> HotelService::recuAcompte(QString reservationIu)
{
    _ensure();
    QVariantMap ligne;
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("get_acompte"));
        f.append({QStringLiteral("reservation_iu"), reservationIu});
        const Lignes l = co_await HotelRemote::liste(f);
        // value(0) gives an empty map for an empty list, where first() would not be allowed; the
        // test below then handles both modes alike.
        ligne = l.value(0);
    } else {
        co_await bdd().init();
        ligne = local({}, [&](HotelLocalStore& s) { return s.recuAcompte(reservationIu); });
    }
    if (ligne.isEmpty()) co_return QPair<QString, QString>{reservationIu, QStringLiteral("Cash")};
    co_return QPair<QString, QString>{texteOu(ligne.value(QStringLiteral("iu")), reservationIu),
                                      texteOu(ligne.value(QStringLiteral("mode_paiement")), QStringLiteral("Cash"))};
}

QCoro::Task<QString> HotelService::enregistrerAcompteVente(QString chambre, QString client, QString tel, QString devise, QString mode,
                                                           double montant, QString reservationIu)
{
    // Needed although enregistrerLigne() calls it too: recuHotel() is evaluated first and copies
    // the branch identifiers into the row.
    _ensure();
    co_return co_await enregistrerLigne(recuHotel(client, tel, devise, avecChambre(QStringLiteral("Acompte réservation"), chambre, client),
                                                  reservationIu, montant, mode, QStringLiteral("ACOMPTE HOTEL")));
}

// Finds the deposit through the reservation's key, the reference under which
// enregistrerAcompteVente() recorded it. Two tables are announced, as the withdrawal concerns the
// sale and the reservation.
QCoro::Task<> HotelService::annulerAcompteVente(QString reservationIu)
{
    _ensure();
    if (reservationIu.isEmpty()) co_return;
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("annuler_acompte"));
        f.append({QStringLiteral("reservation_iu"), reservationIu});
        co_await HotelRemote::ecrire(f);
        co_return;
    }
    co_await bdd().init();
    local({QStringLiteral("ventes"), QStringLiteral("hotel_reservations")}, [&](HotelLocalStore& s) { s.retirerAcompte(reservationIu); });
}

// ---- Overview

QCoro::Task<Lignes> HotelService::loyersEnRetard()
{
    _ensure();
    // Rent periods are compared as year and month, so the current month is given in that form to
    // both the server-side and the local calculation.
    const QString mois = Horloge::maintenant().toString(QStringLiteral("yyyy-MM"));
    if (online()) {
        // The server's list carries each tenant's rent rows.
        const Lignes locataires = co_await getLocatairesSituation();
        co_return hotel::loyersEnRetardDe(locataires, mois);
    }
    co_await bdd().init();
    co_return local({}, [&mois](HotelLocalStore& s) { return s.loyersEnRetard(mois); });
}

QCoro::Task<hotel::StatistiquesHotel> HotelService::statistiques()
{
    // Locally the store counts from the database, with the late rents supplied; online, the same
    // figures are derived from five lists requested one after the other.
    _ensure();
    if (!online()) {
        const Lignes retardsLocaux = co_await loyersEnRetard();
        co_await bdd().init();
        co_return local({}, [&](HotelLocalStore& s) { return s.statistiques(retardsLocaux); });
    }
    const Lignes chambres = co_await getChambres();
    const Lignes enCours = co_await getSejours(QStringLiteral("en_cours"));
    const Lignes reservations = co_await getReservations();
    const Lignes factures = co_await getFactures();
    const Lignes retards = co_await loyersEnRetard();
    co_return hotel::statistiquesDe(chambres, enCours, reservations, factures, retards);
}

QCoro::Task<hotel::AlertesHotel> HotelService::alertes()
{
    // Same two paths as statistiques(). The current time is passed in, since an alert depends on
    // how a planned date compares with now.
    _ensure();
    if (!online()) {
        const Lignes retardsLocaux = co_await loyersEnRetard();
        co_await bdd().init();
        co_return local({}, [&](HotelLocalStore& s) { return s.alertes(retardsLocaux, Horloge::maintenant()); });
    }
    const Lignes enCours = co_await getSejours(QStringLiteral("en_cours"));
    const Lignes reservations = co_await getReservations();
    const Lignes retards = co_await loyersEnRetard();
    co_return hotel::alertesDe(enCours, reservations, retards, Horloge::maintenant());
}

QCoro::Task<HotelService::Apercu> HotelService::apercu()
{
    _ensure();
    if (online()) {
        Apercu a;
        // Online, each of the two parts loads its own lists, so some of them are requested twice;
        // locally everything comes from one transaction.
        a.statistiques = co_await statistiques();
        a.alertes = co_await alertes();
        co_return a;
    }
    co_await bdd().init();
    // Read once, so that the month of the late rents and the time used for the alerts agree even
    // when the month changes during the call.
    const QDateTime maintenant = Horloge::maintenant();
    const QString mois = maintenant.toString(QStringLiteral("yyyy-MM"));
    co_return local({}, [&](HotelLocalStore& s) {
        // The overview visits the invoices, stays and rents through their indexes in no order: a
        // larger page cache for the read keeps each page read once.
        CacheAgrandi cache(bdd().db(), 64 * 1024);
        // The late rents are computed a single time and given to both parts, which is what calling
        // statistiques() and alertes() separately would not do.
        const Lignes retards = s.loyersEnRetard(mois);
        return Apercu{s.statistiques(retards), s.alertes(retards, maintenant)};
    });
}

QCoro::Task<hotel::PlanningHotel> HotelService::planning(QDate debut)
{
    _ensure();
    if (!online()) {
        co_await bdd().init();
        co_return local({}, [&](HotelLocalStore& s) { return s.planning(debut); });
    }
    const Lignes chambres = co_await getChambres();
    const Lignes enCours = co_await getSejours(QStringLiteral("en_cours"));
    const Lignes reservations = co_await getReservations();
    co_return hotel::planningDe(chambres, enCours, reservations, debut);
}

// ---- Invoices

QCoro::Task<QString> HotelService::genererFactureSejour(QVariantMap sejour, double remise)
{
    // The invoice is a snapshot: settings, consumptions and current time go into lines that are
    // then stored as JSON, so consumptions added to the stay later do not change it.
    const QVariantMap config = co_await getConfig();
    const Lignes consos = co_await getConsommations(sejour.value(QStringLiteral("iu")).toString());
    const hotel::FactureConstruite f = hotel::factureSejour(sejour, consos, config, Horloge::maintenant(), remise);
    const QString iu = _iu(QStringLiteral("HFA"));
    // The discount has already been given to factureSejour(); it is stored beside the total for
    // information, and _insererFacture() does no subtraction of its own.
    const QVariantMap facture{{QStringLiteral("iu"), iu},
                              {QStringLiteral("sejour_iu"), sejour.value(QStringLiteral("iu")).toString()},
                              {QStringLiteral("id_sejour"), sejour.value(QStringLiteral("id"), 0).toLongLong()},
                              {QStringLiteral("type"), QStringLiteral("chambre")},
                              {QStringLiteral("client_nom"), sejour.value(QStringLiteral("client_nom")).toString()},
                              {QStringLiteral("societe"), sejour.value(QStringLiteral("societe")).toString()},
                              {QStringLiteral("lignes_json"), QString::fromUtf8(QJsonDocument(f.lignes).toJson(QJsonDocument::Compact))},
                              {QStringLiteral("montant_total"), f.montantTotal},
                              {QStringLiteral("remise"), remise},
                              {QStringLiteral("devise"), f.devise}};
    co_await _insererFacture(facture);
    co_return iu;
}

QCoro::Task<QString> HotelService::genererFactureSociete(QDateTime debut, QDateTime fin, QString societe, double remise)
{
    // Running and closed stays are already merged in one list, so the second list of
    // sejoursDeSociete() stays empty. The selection by company and period is made there.
    const Lignes sejoursBranche = co_await sejoursEnCoursEtClotures();
    const Lignes retenus = hotel::sejoursDeSociete(sejoursBranche, {}, debut, fin, societe);
    // An empty key tells the caller that the company has no stay in the period; no invoice is
    // created.
    if (retenus.isEmpty()) co_return QString();
    const QVariantMap config = co_await getConfig();
    QList<QPair<QVariantMap, Lignes>> sejours;
    // Consumptions are loaded stay by stay and kept paired with their stay. Online this makes one
    // request per stay, so a long period takes proportionally longer.
    for (const QVariantMap& s : retenus) {
        const Lignes consos = co_await getConsommations(s.value(QStringLiteral("iu")).toString());
        sejours.append({s, consos});
    }
    const hotel::FactureConstruite f = hotel::factureSociete(sejours, config, Horloge::maintenant(), remise);
    const QString iu = _iu(QStringLiteral("HFA"));
    // A consolidated invoice belongs to no single stay: sejour_iu and id_sejour are absent here,
    // and _insererFacture() stores them as empty and 0.
    const QVariantMap facture{{QStringLiteral("iu"), iu},
                              {QStringLiteral("type"), QStringLiteral("consolidee")},
                              {QStringLiteral("client_nom"), societe},
                              {QStringLiteral("societe"), societe},
                              {QStringLiteral("lignes_json"), QString::fromUtf8(QJsonDocument(f.lignes).toJson(QJsonDocument::Compact))},
                              {QStringLiteral("montant_total"), f.montantTotal},
                              {QStringLiteral("remise"), remise},
                              {QStringLiteral("devise"), f.devise},
                              {QStringLiteral("periode_debut"), hotel::ecrireInstant(debut)},
                              {QStringLiteral("periode_fin"), hotel::ecrireInstant(fin)}};
    co_await _insererFacture(facture);
    co_return iu;
}

// Common end of both kinds of invoice. It fills whatever the caller's map leaves out and stores
// the total as given.
QCoro::Task<> HotelService::_insererFacture(QVariantMap facture)
{
    _ensure();
    const auto txt = [&](const char* cle, const QString& defaut = {}) {
        return texteOu(facture.value(QString::fromLatin1(cle)), defaut);
    };
    const QString iu = txt("iu");
    const double total = reel(facture.value(QStringLiteral("montant_total")));
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("save_facture"));
        // The number is made here only for the server's form. The local row below is handed to
        // insererFacture() without one.
        f.append(champsDe("iu", iu, "numero", hotel::numeroFactureHotel({}), "sejour_iu", txt("sejour_iu"), "type", txt("type", QStringLiteral("chambre")),
                          "client_nom", txt("client_nom"), "societe", txt("societe"), "lignes_json", txt("lignes_json", QStringLiteral("[]")),
                          "montant_total", nombres::reelCourt(total), "remise", nombres::reelCourt(reel(facture.value(QStringLiteral("remise")))),
                          "devise", txt("devise", FC), "periode_debut", txt("periode_debut"), "periode_fin", txt("periode_fin")));
        co_await HotelRemote::ecrire(f);
        co_return;
    }
    co_await bdd().init();
    QVariantMap r = communes(iu);
    // A new invoice starts wholly unpaid: for a total of 250, montant_paye is 0, solde is 250 and
    // statut is emise. Payments recorded by encaisser() are what move these figures afterwards.
    r.insert({{QStringLiteral("sejour_iu"), txt("sejour_iu")},
              {QStringLiteral("id_sejour"), facture.value(QStringLiteral("id_sejour"), 0).toLongLong()},
              {QStringLiteral("id_client"), 0},
              {QStringLiteral("type"), txt("type", QStringLiteral("chambre"))},
              {QStringLiteral("client_nom"), txt("client_nom")},
              {QStringLiteral("societe"), txt("societe")},
              {QStringLiteral("lignes_json"), txt("lignes_json", QStringLiteral("[]"))},
              {QStringLiteral("montant_total"), total},
              {QStringLiteral("montant_paye"), 0.0},
              {QStringLiteral("solde"), total},
              {QStringLiteral("remise"), reel(facture.value(QStringLiteral("remise")))},
              {QStringLiteral("devise"), txt("devise", FC)},
              {QStringLiteral("statut"), QStringLiteral("emise")},
              {QStringLiteral("date_emission"), maintenantIso()},
              {QStringLiteral("periode_debut"), txt("periode_debut")},
              {QStringLiteral("periode_fin"), txt("periode_fin")}});
    local({QStringLiteral("hotel_factures")}, [&](HotelLocalStore& s) { s.insererFacture(r); });
}

QCoro::Task<Lignes> HotelService::getFactures()
{
    _ensure();
    if (online()) co_return co_await HotelRemote::liste(_base(QStringLiteral("get_factures")));
    co_await bdd().init();
    co_return local({}, [](HotelLocalStore& s) { return s.factures(); });
}

QCoro::Task<> HotelService::annulerFacture(QString iu)
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("annuler_facture"));
        f.append({QStringLiteral("iu"), iu});
        co_await HotelRemote::ecrire(f);
        co_return;
    }
    co_await bdd().init();
    local({QStringLiteral("hotel_factures")}, [&](HotelLocalStore& s) { s.annulerFacture(iu); });
}

MontantsParDevise HotelService::totauxFactureParDevise(const QVariantMap& facture) { return hotel::totauxFacture(facture); }

QCoro::Task<Lignes> HotelService::getPaiements(QString iuFacture)
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("get_paiements"));
        f.append({QStringLiteral("iu_facture"), iuFacture});
        co_return co_await HotelRemote::liste(f);
    }
    co_await bdd().init();
    co_return local({}, [&](HotelLocalStore& s) { return s.paiements(iuFacture); });
}

QCoro::Task<HotelService::Soldes> HotelService::soldesFacture(QVariantMap facture)
{
    // Payments without a currency of their own need one to be counted in, so the invoice's is
    // settled first, with FC when the invoice has none.
    const QString devise = texteOu(facture.value(QStringLiteral("devise")), FC);
    const QString iuFacture = facture.value(QStringLiteral("iu")).toString();
    Lignes paiements = co_await getPaiements(iuFacture);
    // Here, the invoice's kept paid amount also holds what it showed paid before an upgrade that
    // could not tie that part to its payments: the detail counts it as the invoice row does.
    if (!online()) paiements += local({}, [&](HotelLocalStore& st) { return st.payeAvantMiseAJour(iuFacture); });
    Soldes s;
    // The order follows the dependencies: balances and status are both derived from the totals and
    // the payments, kept per currency so that amounts in different currencies are not added
    // together.
    s.totaux = hotel::totauxFacture(facture);
    s.payes = hotel::payesFacture(paiements, devise);
    s.soldes = hotel::soldesFacture(s.totaux, s.payes);
    s.statut = hotel::statutFacture(s.totaux, s.payes);
    co_return s;
}

// Records one payment on an invoice. An empty currency means the invoice's own. A cancelled
// invoice is refused in both modes before anything is read or written.
QCoro::Task<> HotelService::encaisser(QString devise, QVariantMap facture, QString mode, QString note, double montant)
{
    _ensure();
    const QString iuFacture = facture.value(QStringLiteral("iu")).toString();
    const QString deviseFacture = texteOu(facture.value(QStringLiteral("devise")), FC);
    if (devise.isEmpty()) devise = deviseFacture;
    // The stored status decides; the screens offer no collection on a cancelled invoice either.
    if (hotel::factureAnnulee(facture)) throw ErreurHotel(QStringLiteral("Facture annulée : encaissement impossible."));
    const QString iu = _iu(QStringLiteral("HPA"));
    if (online()) {
        // Online, the new paid amount, balance and status are computed here from the payments
        // already on the server plus this one, then sent with the payment. Locally the store does
        // that work itself, from the payment row alone.
        const Lignes paiements = co_await getPaiements(iuFacture);
        const MontantsParDevise totaux = hotel::totauxFacture(facture);
        MontantsParDevise payes = hotel::payesFacture(paiements, deviseFacture);
        payes.ajouter(devise, montant);
        QString statut = hotel::statutFacture(totaux, payes);
        // A payment is being added, so the invoice cannot remain merely issued: if the calculation
        // still answers emise, it is recorded as partly paid.
        if (statut == QLatin1String("emise")) statut = QStringLiteral("partiel");
        const double paye = payes.valeur(deviseFacture);
        ChampsFormulaire f = _base(QStringLiteral("encaisser_facture"));
        // montant_paye and solde are expressed in the invoice's currency. With a total of 100, 30
        // already paid and 50 now, they are 80 and 20; paying more than is due leaves the balance
        // at 0 and not below.
        f.append(champsDe("iu", iu, "iu_facture", iuFacture, "montant", nombres::reelCourt(montant), "devise", devise, "mode_paiement", mode,
                          "note", note, "montant_paye", nombres::reelCourt(paye), "solde",
                          nombres::reelCourt(std::max(0.0, totaux.valeur(deviseFacture) - paye)), "statut", statut));
        co_await HotelRemote::ecrire(f);
        co_return;
    }
    co_await bdd().init();
    QVariantMap p = communes(iu);
    p.insert({{QStringLiteral("montant"), montant},
              {QStringLiteral("devise"), devise},
              {QStringLiteral("mode_paiement"), mode},
              {QStringLiteral("date_paiement"), maintenantIso()},
              {QStringLiteral("user"), QString()},
              {QStringLiteral("note"), note}});
    // The payment row carries no link to the invoice; the invoice's key is passed beside it. Both
    // tables are announced, since the invoice's figures change with the payment.
    local({QStringLiteral("hotel_paiements"), QStringLiteral("hotel_factures")}, [&](HotelLocalStore& s) { s.encaisser(p, iuFacture); });
}

QCoro::Task<QString> HotelService::_numeroFacture()
{
    _ensure();
    if (online()) co_return hotel::numeroFactureHotel({});
    co_await bdd().init();
    // Locally the generator is given a test that tells whether a number is already taken; online
    // it gets none, as this service has no list of the server's numbers at hand.
    co_return local({}, [](HotelLocalStore& s) {
        return hotel::numeroFactureHotel([&](const QString& n) { return s.numeroFacturePris(n); });
    });
}
}

// ---- Long-stay tenants

namespace zolt {

namespace {
// jour_echeance is an integer and loyer_mensuel a real number because of their defaults, as in the
// tables above. A due day that cannot be read as a whole number becomes 1.
const Champs champsLocataire{{"nom", QString()}, {"tel", QString()}, {"id_chambre", 0}, {"bien", QString()},
                             {"loyer_mensuel", 0.0}, {"devise", QStringLiteral("FC")}, {"date_debut_bail", QString()},
                             {"jour_echeance", 1}, {"statut", QStringLiteral("actif")}, {"note", QString()}};
const QString tLocataires = QStringLiteral("hotel_locataires");
const QString tLoyers = QStringLiteral("hotel_loyers");
const QString tGaranties = QStringLiteral("hotel_garanties");
}

QCoro::Task<Lignes> HotelService::getLocataires()
{
    _ensure();
    if (online()) co_return co_await HotelRemote::liste(_base(QStringLiteral("get_locataires")));
    co_await bdd().init();
    co_return local({}, [](HotelLocalStore& s) { return s.locataires(); });
}

QCoro::Task<Lignes> HotelService::getLocatairesSituation()
{
    // Gives the tenants with two extra entries, loyers (the list of rent rows) and solde_garantie.
    // loyersEnRetard() relies on the first one when online.
    _ensure();
    if (!online()) {
        co_await bdd().init();
        co_return local({}, [](HotelLocalStore& s) { return s.locatairesAvecSituation(); });
    }
    Lignes locs = co_await HotelRemote::liste(_base(QStringLiteral("get_locataires")));
    for (auto& l : locs) {
        // A server that does not send the figures with the list is asked tenant by tenant.
        if (l.value(QStringLiteral("loyers")).typeId() == QMetaType::QVariantList && l.contains(QStringLiteral("solde_garantie"))) continue;
        const QString iu = l.value(QStringLiteral("iu")).toString();
        QVariantList loyers;
        double solde = 0;
        // A tenant without a key cannot be asked about; it still receives an empty list and a zero
        // balance, so that readers find both entries on each tenant.
        if (!iu.isEmpty()) {
            const Lignes rangs = co_await getLoyers(iu);
            for (const auto& r : rangs) loyers << r;
            solde = co_await soldeGarantie(iu);
        }
        l.insert(QStringLiteral("loyers"), loyers);
        l.insert(QStringLiteral("solde_garantie"), solde);
    }
    co_return locs;
}

QCoro::Task<Lignes> HotelService::getLoyers(QString iuLocataire)
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("get_loyers"));
        f.append({QStringLiteral("iu_locataire"), iuLocataire});
        co_return co_await HotelRemote::liste(f);
    }
    co_await bdd().init();
    co_return local({}, [&](HotelLocalStore& s) { return s.loyers(iuLocataire); });
}

QCoro::Task<Lignes> HotelService::getGaranties(QString iuLocataire)
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("get_garanties"));
        f.append({QStringLiteral("iu_locataire"), iuLocataire});
        co_return co_await HotelRemote::liste(f);
    }
    co_await bdd().init();
    co_return local({}, [&](HotelLocalStore& s) { return s.garanties(iuLocataire); });
}

// The balance is read from the backend and not recomputed here. Online, an answer that is missing
// or not a number counts as 0.
QCoro::Task<double> HotelService::soldeGarantie(QString iuLocataire)
{
    _ensure();
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("solde_garantie"));
        f.append({QStringLiteral("iu_locataire"), iuLocataire});
        const QVariantMap r = co_await HotelRemote::post(f);
        bool ok = false;
        const double d = r.value(QStringLiteral("solde")).toDouble(&ok);
        co_return ok ? d : 0.0;
    }
    co_await bdd().init();
    co_return local({}, [&](HotelLocalStore& s) { return s.soldeGarantie(iuLocataire); });
}

QCoro::Task<QString> HotelService::saveLocataire(QVariantMap locataire, double garantieInitiale)
{
    _ensure();
    // The absence of a key is what makes a tenant new, and this decides both the key and whether
    // the initial deposit counts. Read it from the caller's map: the normalised record has no iu.
    const bool nouveau = locataire.value(QStringLiteral("iu")).toString().isEmpty();
    const QString iu = nouveau ? _iu(QStringLiteral("HLC")) : locataire.value(QStringLiteral("iu")).toString();
    const QVariantMap record = normaliser(locataire, champsLocataire);
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("save_locataire"));
        f.append({QStringLiteral("iu"), iu});
        ajouterChampsRecord(f, record, champsLocataire);
        // For a tenant already known the amount is forced to zero: editing one with
        // garantieInitiale at 200 sends 0, so the deposit is not taken a second time.
        f.append({QStringLiteral("garantie_initiale"), nombres::reelCourt(nouveau ? garantieInitiale : 0.0)});
        // The deposit's own key, so that the server records it once however often this is sent.
        f.append({QStringLiteral("iu_garantie"), _iu(QStringLiteral("HGA"))});
        co_await HotelRemote::ecrire(f);
        co_return iu;
    }
    co_await bdd().init();
    QVariantMap r = record;
    r.insert(communes(iu));
    // Taken from the normalised record, so the deposit gets the tenant's currency, or FC when none
    // was given.
    const QString devise = r.value(QStringLiteral("devise")).toString();
    const QVariantMap depot = communes(_iu(QStringLiteral("HGA")));
    local({tLocataires, tGaranties}, [&](HotelLocalStore& s) {
        // The tenant is saved before the deposit, which refers to it by key; both are in one
        // transaction, so the lookup sees the row just written.
        s.enregistrer(tLocataires, r);
        // Only a tenant made now brings an initial deposit: saving a known key never adds one.
        if (nouveau && garantieInitiale > 0) {
            QVariantMap g = depot;
            g.insert({{QStringLiteral("type"), QStringLiteral("depot")},
                      {QStringLiteral("montant"), garantieInitiale},
                      {QStringLiteral("devise"), devise},
                      {QStringLiteral("date_op"), maintenantIso()},
                      {QStringLiteral("motif"), QStringLiteral("Garantie initiale")}});
            s.mouvementGarantie(g, iu);
        }
    });
    co_return iu;
}

// Removes the tenant and, when a room key is given, frees the room. Locally the two go together in
// one transaction; online they are two requests, the room's being sent after the deletion was
// accepted.
QCoro::Task<> HotelService::supprimerLocataire(QString iu, QString chambreIu)
{
    _ensure();
    if (iu.isEmpty()) co_return;
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("supprimer_locataire"));
        f.append({QStringLiteral("iu"), iu});
        co_await HotelRemote::ecrire(f);
        if (!chambreIu.isEmpty()) co_await setChambreStatut(chambreIu, QStringLiteral("libre"));
        co_return;
    }
    co_await bdd().init();
    local({tLocataires, QStringLiteral("hotel_chambres")}, [&](HotelLocalStore& s) {
        s.supprimer(tLocataires, iu);
        if (!chambreIu.isEmpty()) s.statutChambre(chambreIu, QStringLiteral("libre"));
    });
}

// Pays part of a month's rent from two sources: tranche is the money received and deduction the
// part taken from the guarantee. With tranche 200 and deduction 100, the receipt is for 200 and
// the guarantee movement for 100; with tranche 0 there is no receipt at all. Mind the order of the
// three adjacent amounts, which the compiler cannot check.
QCoro::Task<QVariantMap> HotelService::ajouterTrancheLoyer(QString nom, QString tel, QString devise, QString iuLocataire, QString mode,
                                                           double deduction, double montantDu, double tranche, QString periode)
{
    _ensure();
    // Two keys are needed: one for the month's rent row and one for this instalment, as a month
    // can be paid in several parts.
    const QString cleMois = _iu(QStringLiteral("HLY"));
    const QString cleTranche = _iu(QStringLiteral("HTR"));
    // The default concerns the cash receipt only; the rent itself is given the mode exactly as
    // received, even empty.
    const QString modeCaisse = mode.isEmpty() ? QStringLiteral("Cash") : mode;
    const QString motifDeduction = QStringLiteral("Loyer ") + periode + QStringLiteral(" réglé sur garantie (tranche)");
    QVariantMap deductionRec = communes(_iu(QStringLiteral("HGA")));
    deductionRec.insert({{QStringLiteral("type"), QStringLiteral("deduction")},
                         {QStringLiteral("montant"), deduction},
                         {QStringLiteral("devise"), devise},
                         {QStringLiteral("date_op"), maintenantIso()},
                         {QStringLiteral("motif"), motifDeduction}});
    const LigneCaisseHotel recu = recuHotel(nom, tel, devise, QStringLiteral("Loyer ") + periode + QStringLiteral(" - ") + nom, iuLocataire,
                                            tranche, modeCaisse, QStringLiteral("PAIEMENT LOYER"));
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("payer_tranche_loyer"));
        f.append(champsDe("iu", cleMois, "iu_locataire", iuLocataire, "periode", periode, "montant_du", nombres::reelCourt(montantDu),
                          "montant_tranche", nombres::reelCourt(tranche), "devise", devise, "deduit_garantie",
                          nombres::reelCourt(deduction), "mode", mode, "note", QString(), "iu_tranche", cleTranche));
        const QVariantMap r = co_await HotelRemote::ecrire(f);
        // Online, the rent goes first, then the guarantee movement, then the receipt, each in its
        // own request, so the later two are sent only once the instalment was accepted.
        if (deduction > 0) {
            ChampsFormulaire g = _base(QStringLiteral("add_garantie"));
            g.append(champsDe("iu", deductionRec.value(QStringLiteral("iu")).toString(), "iu_locataire", iuLocataire, "type",
                              QStringLiteral("deduction"), "montant", nombres::reelCourt(deduction), "devise", devise, "motif",
                              motifDeduction));
            co_await HotelRemote::ecrire(g);
        }
        if (tranche > 0) co_await enregistrerLigne(recu);
        QVariantMap res;
        // Only the figures the server actually returned are passed on. The caller must allow for a
        // missing key, which means "not told" and not zero.
        for (const char* c : {"montant_paye", "statut", "date_paiement"})
            if (r.contains(QString::fromLatin1(c))) res.insert(QString::fromLatin1(c), r.value(QString::fromLatin1(c)));
        co_return res;
    }
    co_await bdd().init();
    // Only the tables that this payment really writes are announced; the conditions must stay the
    // same as those of the writes below.
    QStringList tables{tLoyers};
    if (deduction > 0) tables << tGaranties;
    if (tranche > 0) tables << recu.table;
    co_return local(tables, [&](HotelLocalStore& s) {
        // Rent, guarantee and receipt share one transaction, so the three records of a payment are
        // made together, and the month's resulting state is what the caller receives.
        const QVariantMap r = s.trancheLoyer(cleMois, iuLocataire, periode, montantDu, tranche, deduction, devise, mode, cleTranche);
        if (deduction > 0) s.mouvementGarantie(deductionRec, iuLocataire);
        if (tranche > 0) s.inserer(recu.table, recu.record);
        return r;
    });
}

// Records a month's rent as settled without any cash row or guarantee movement, in contrast to
// ajouterTrancheLoyer(). The result tells whether a row was written; a server reply that does not
// say so counts as yes.
QCoro::Task<bool> HotelService::enregistrerLoyer(QString devise, QString iuLocataire, QString periode, double montantDu, double montantPaye)
{
    _ensure();
    const QString iu = _iu(QStringLiteral("HLY"));
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("enregistrer_loyer"));
        f.append(champsDe("iu", iu, "iu_locataire", iuLocataire, "periode", periode, "montant_du", nombres::reelCourt(montantDu),
                          "montant_paye", nombres::reelCourt(montantPaye), "devise", devise, "deduit_garantie", QStringLiteral("0.0"),
                          "statut", QStringLiteral("paye")));
        const QVariantMap r = co_await HotelRemote::ecrire(f);
        co_return r.value(QStringLiteral("ecrit"), true).toBool();
    }
    co_await bdd().init();
    co_return local({tLoyers}, [&](HotelLocalStore& s) { return s.loyerRegularise(iu, iuLocataire, periode, montantDu, montantPaye, devise); });
}

QCoro::Task<> HotelService::annulerLoyer(QString iu) { co_await supprimerParCle(tLoyers, QStringLiteral("annuler_loyer"), iu); }

// Like annulerLoyer(), relies on supprimerParCle(): the table serves the local deletion and the
// action the online one, and an empty key does nothing. No cash row is touched here.
QCoro::Task<> HotelService::annulerGarantie(QString iu) { co_await supprimerParCle(tGaranties, QStringLiteral("annuler_garantie"), iu); }

// Adds a movement to a tenant's guarantee and, when enCaisse is set, the matching cash row. The
// cash row is prepared before the choice of backend, so both modes record the same one.
QCoro::Task<> HotelService::addGarantie(QString iuLocataire, QString type, QString devise, QString motif, double montant, QString clientNom,
                                        QString clientTel, bool enCaisse, QString modePaiement)
{
    _ensure();
    QVariantMap g = communes(_iu(QStringLiteral("HGA")));
    g.insert({{QStringLiteral("type"), type},
              {QStringLiteral("montant"), montant},
              {QStringLiteral("devise"), devise},
              {QStringLiteral("date_op"), maintenantIso()},
              {QStringLiteral("motif"), motif}});
    std::optional<LigneCaisseHotel> caisse;
    if (enCaisse && montant > 0) {
        // A deposit brings money in and becomes a receipt; a restitution pays it out and becomes
        // an expense. Any other type, such as a deduction, moves no cash, so caisse stays empty
        // even with enCaisse set.
        if (type == QLatin1String("depot"))
            caisse = recuHotel(clientNom, clientTel, devise, QStringLiteral("Garantie / caution - ") + clientNom, iuLocataire, montant,
                               modePaiement, QStringLiteral("GARANTIE LOCATAIRE"));
        else if (type == QLatin1String("restitution"))
            caisse = remboursement(clientNom, devise, montant, QString(), modePaiement, QStringLiteral("Restitution garantie"),
                                   QStringLiteral("Restitution de garantie - ") + clientNom);
    }
    if (online()) {
        ChampsFormulaire f = _base(QStringLiteral("add_garantie"));
        f.append(champsDe("iu", g.value(QStringLiteral("iu")).toString(), "iu_locataire", iuLocataire, "type", type, "montant",
                          nombres::reelCourt(montant), "devise", devise, "motif", motif));
        co_await HotelRemote::ecrire(f);
        if (caisse) co_await enregistrerLigne(*caisse);
        co_return;
    }
    co_await bdd().init();
    QStringList tables{tGaranties};
    if (caisse) tables << caisse->table;
    // Movement and cash row are written in the same transaction. The row is inserted directly,
    // without the amount test of enregistrerLigne(), because caisse exists only for a positive
    // amount.
    local(tables, [&](HotelLocalStore& s) {
        s.mouvementGarantie(g, iuLocataire);
        if (caisse) s.inserer(caisse->table, caisse->record);
    });
}
}
