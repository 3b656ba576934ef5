/*
 * Saves, closes, lists and exchanges rental contracts, either in the device's SQLite tables or
 * directly through the server API, as the internet_only preference decides for saves, closings and
 * active contract reads. A save checks the typed fields, turns them into amounts and an end date
 * once, and feeds the same figures to the contract row, the sale row and the receipt. Its number,
 * key and dates come from one clock reading. Local saves write contract, item and sale in one
 * transaction, then notify the sync service. enregistrerLocal and contratsActifsLocaux do not
 * initialise the database themselves, so that must have happened before they run.
 */
#include "location/location_contrats.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/cle_horloge.h"
#include "services/ecriture_directe.h"
#include "services/fusion_lignes.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "services/transport_api.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace zolt::location_contrats {

namespace {
const QString tContrats = QStringLiteral("loc_contrats");
const QString tItems = QStringLiteral("loc_items");
// The stored form of contract dates. lireDate reads it back, so a change here must keep the rows
// already written readable.
const QString formatDate = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// A contract's quantity: a whole count of pricing units. Its deposit and the amount paid now:
// amounts of 0 or more in the item's cents, an empty field reading 0.
const nombres::ReglesSaisie reglesQuantiteContrat{.decimales = 0, .maximum = 1e6};
const nombres::ReglesSaisie reglesMontantContrat{.videVautZero = true};
// Year first with fixed widths, so comparing these texts also compares the days; the period filter
// in exporter depends on it.
const QString formatJour = QStringLiteral("yyyy-MM-dd");
// Used for the receipt's dates only. lireDate does not accept this form, so it must not reach a
// stored column.
const QString formatRecu = QStringLiteral("dd/MM/yyyy HH:mm");

// The fallback also replaces a preference that is stored but empty, not just an absent one.
QString pref(const char* cle, const QString& repli = {})
{
    const QString v = prefs().texte(QString::fromLatin1(cle));
    return v.isEmpty() ? repli : v;
}

QString texte(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }

QString jsonDe(const QVariantMap& m) { return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(m)).toJson(QJsonDocument::Compact)); }

bool existeLocal(const QString& sql, const QVariantList& args) { return !DatabaseService::instance().rawQuery(sql, args).isEmpty(); }

// The save's second, moved on while the branch already holds the contract number or the
// receipt number it would give: people read these numbers, so they keep their 14 digits and
// never repeat. The row keys add the stamp's random suffix.
int secondeLibre(const CleHorloge& h, bool numeroContrat, bool facture, const QString& idm, const QString& suc)
{
    // Both numbers are tested at the same n, so a clash on either one moves both. If the contract
    // number is taken at n = 0 and the receipt number at n = 1, the result is 2. With both flags
    // false, as when a contract is managed without a payment, no query runs and the result is 0.
    // The caller must use the returned n for the stamp, the date and the key alike, or they would
    // describe different seconds.
    for (int n = 0;; ++n) {
        const QString s = h.horodatage(n);
        if (numeroContrat && existeLocal(QStringLiteral("SELECT 1 FROM loc_contrats WHERE numero_contrat = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                         {QStringLiteral("LOC-") + s, idm, suc}))
            continue;
        if (facture && existeLocal(QStringLiteral("SELECT 1 FROM ventes WHERE facture = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                   {QStringLiteral("F") + s, idm, suc}))
            continue;
        return n;
    }
}

// The figures of one save, worked out once and read by the contract row, the sale row and the
// receipt, so the three cannot disagree.
struct Preparation {
    int n = 1;
    Montants m;
    QDateTime fin;
    double caution = 0;
    QString idUser;
};

// Invalid input is not reported here: an unreadable quantity silently becomes 1, and the amounts
// are taken from the parser without looking at its error. refusSaisie must therefore have accepted
// the same input first, as enregistrer ensures; a direct caller of enregistrerLocal has to do it
// itself.
Preparation preparer(const QVariantMap& item, const std::optional<QVariantMap>& contrat, const SaisieContrat& s)
{
    Preparation p;
    p.n = quantite(s.quantite);
    // A new contract starts from 0 paid. A managed one starts from its stored montant_paye, so the
    // payment typed now is added to it rather than replacing it.
    const double deja = contrat ? TransportApi::nombre(contrat->value(QStringLiteral("montant_paye"))) : 0.0;
    p.m = montants(item.value(QStringLiteral("prix_unitaire")), p.n, deja, s.payeMaintenant);
    // The end is counted from the start, not from the previous end, so the quantity means the
    // whole rental: extending 3 days by 2 requires a quantity of 5. A management save does not
    // write date_debut, so s.debut has to be the contract's own start for the stored dates to
    // match.
    p.fin = dateFinPrevue(s.debut, p.n, texte(item, "type_tarification"));
    p.caution = nombres::lireSaisieMontant(s.caution, texte(item, "devise"), reglesMontantContrat).valeur;
    p.idUser = pref("id_user");
    return p;
}

// Builds the full row of a new contract. statut "en_cours" and status "0" are the pair that the
// active contract reads filter on; without both, the contract would not appear as its item's
// active one. montant_paye takes only the present payment because nothing was paid before, and
// total_final equals the planned total until cloturer adds the penalty.
QVariantMap ligneContrat(const QVariantMap& item, const SaisieContrat& s, const Preparation& p, const QString& numero, const QString& iu,
                         const QDateTime& quand, const QString& idm, const QString& suc)
{
    return {{QStringLiteral("numero_contrat"), numero},
            {QStringLiteral("id_client"), QString()},
            {QStringLiteral("nom_client"), s.nom},
            {QStringLiteral("tel"), s.telephone},
            {QStringLiteral("adresse"), s.adresse},
            {QStringLiteral("piece_identite"), s.piece},
            {QStringLiteral("numero_piece"), s.numeroPiece},
            {QStringLiteral("civilite"), s.civilite},
            {QStringLiteral("type"), s.type},
            {QStringLiteral("id_item"), item.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("iu_item"), texte(item, "iu")},
            {QStringLiteral("date_debut"), s.debut.toString(formatDate)},
            {QStringLiteral("date_fin_prevue"), p.fin.toString(formatDate)},
            {QStringLiteral("prix_unitaire"), TransportApi::nombre(item.value(QStringLiteral("prix_unitaire")))},
            {QStringLiteral("quantite"), p.n},
            {QStringLiteral("total_prevu"), p.m.totalPrevu},
            {QStringLiteral("caution"), p.caution},
            {QStringLiteral("montant_paye"), p.m.payeMaintenant},
            {QStringLiteral("penalite"), 0.0},
            {QStringLiteral("total_final"), p.m.totalPrevu},
            {QStringLiteral("statut"), QStringLiteral("en_cours")},
            {QStringLiteral("etat_retour"), QString()},
            {QStringLiteral("km_depart"), 0.0},
            {QStringLiteral("km_retour"), 0.0},
            {QStringLiteral("idm"), idm},
            {QStringLiteral("id_suc"), suc},
            {QStringLiteral("iu"), iu},
            {QStringLiteral("date_operation"), quand.toString(formatJour)},
            {QStringLiteral("etat"), QStringLiteral("en_cours")},
            {QStringLiteral("status"), QStringLiteral("0")}};
}

// The fields a management save changes.
QVariantMap champsGestion(const Preparation& p, const QDateTime& quand)
{
    // montant_paye receives the running total, unlike in ligneContrat: with 100 already paid and
    // 50 paid now it becomes 150. date_operation moves to the day of the save, which also moves
    // the contract into that day's export period. Client, price and start are absent, so edits to
    // them are not saved by this route.
    return {{QStringLiteral("date_fin_prevue"), p.fin.toString(formatDate)},
            {QStringLiteral("total_prevu"), p.m.totalPrevu},
            {QStringLiteral("montant_paye"), p.m.totalPaye},
            {QStringLiteral("caution"), p.caution},
            {QStringLiteral("date_operation"), quand.toString(formatJour)},
            {QStringLiteral("quantite"), p.n}};
}

// Records the payment, not the rental, as a sale: one line of quantity 1 whose price is the amount
// paid now. A contract of 3 days at 100 with 150 paid gives quantity 1 at 150, not 3 at 100. Cost
// and selling price are the same value, so the line shows no margin. A later payment on the same
// contract makes another line.
QVariantMap ligneVente(const QVariantMap& item, const SaisieContrat& s, const Preparation& p, const QString& stamp, const QString& iu,
                       const QDateTime& quand, const QString& idm, const QString& suc)
{
    const double v = p.m.payeMaintenant;
    return {{QStringLiteral("produit"), texte(item, "designation")},
            {QStringLiteral("id_produit"), texte(item, "id")},
            {QStringLiteral("qte"), 1},
            {QStringLiteral("pa"), v},
            {QStringLiteral("pv"), v},
            {QStringLiteral("tot_pa"), v},
            {QStringLiteral("tot_pv"), v},
            {QStringLiteral("mois"), quand.toString(QStringLiteral("MM"))},
            {QStringLiteral("annee"), quand.toString(QStringLiteral("yyyy"))},
            {QStringLiteral("date_operation"), quand.toString(formatJour)},
            {QStringLiteral("user"), p.idUser},
            {QStringLiteral("id_user"), p.idUser},
            {QStringLiteral("status"), QStringLiteral("0")},
            {QStringLiteral("idm"), idm},
            {QStringLiteral("id_suc"), suc},
            {QStringLiteral("mode_paiement"), QStringLiteral("Cash")},
            {QStringLiteral("operation"), QStringLiteral("Sortie")},
            {QStringLiteral("iu"), iu},
            {QStringLiteral("client"), s.nom},
            {QStringLiteral("facture"), QStringLiteral("F") + stamp},
            {QStringLiteral("devise"), texte(item, "devise")},
            {QStringLiteral("nature"), QStringLiteral("Service")}};
}

// Amounts stay numeric with the currency beside them, while dates are already formatted as text.
// total_paye includes earlier payments and montant_paye_maintenant only the present one: after 100
// paid earlier and 50 now, they hold 150 and 50.
QVariantMap donneesRecu(const QVariantMap& item, const SaisieContrat& s, const Preparation& p, const QString& numero)
{
    return {{QStringLiteral("numero_contrat"), numero},
            {QStringLiteral("client"), s.nom},
            {QStringLiteral("telephone"), s.telephone},
            {QStringLiteral("adresse"), s.adresse},
            {QStringLiteral("article"), texte(item, "designation")},
            {QStringLiteral("categorie"), texte(item, "categorie")},
            {QStringLiteral("type_tarif"), texte(item, "type_tarification")},
            {QStringLiteral("quantite"), p.n},
            {QStringLiteral("date_debut"), s.debut.toString(formatRecu)},
            {QStringLiteral("date_fin_prevue"), p.fin.toString(formatRecu)},
            {QStringLiteral("total_prevu"), p.m.totalPrevu},
            {QStringLiteral("total_paye"), p.m.totalPaye},
            {QStringLiteral("montant_paye_maintenant"), p.m.payeMaintenant},
            {QStringLiteral("reste"), p.m.reste},
            {QStringLiteral("devise"), texte(item, "devise")},
            {QStringLiteral("caution"), p.caution},
            {QStringLiteral("operateur"), p.idUser}};
}

// Called once the transaction has returned, so the sync service is told about rows that are
// already written. The sales table is announced only when a payment added a row to it.
void signalerEcritures(bool vente)
{
    auto& sync = AutoSyncService::instance();
    sync.notifyWrite(tContrats);
    sync.notifyWrite(tItems);
    if (vente) sync.notifyWrite(QStringLiteral("ventes"));
}

QList<QPair<QString, QString>> champsCloture(const QVariantMap& item, const QVariantMap& contrat, const QVariantMap& champs)
{
    return {{QStringLiteral("action"), QStringLiteral("cloturer_contrat")},
            {QStringLiteral("idm"), pref("idm")},
            {QStringLiteral("contrat_iu"), texte(contrat, "iu")},
            {QStringLiteral("contrat_id"), texte(contrat, "id")},
            {QStringLiteral("champs"), jsonDe(champs)},
            {QStringLiteral("item_id"), texte(item, "id")}};
}

// Works on its own copy, so the caller's map stays unmarked. Local updates of contracts and items
// pass through it, while the online payloads are sent without this column.
QVariantMap avecDrapeau(QVariantMap m)
{
    m.insert(QStringLiteral("etat_sync"), QStringLiteral("no"));
    return m;
}
}

// Falls back to 1 on input the rules reject, which lets a caller always compute with it. It hides
// the error, so refusSaisie reads the same text under the same rules to report it.
int quantite(const QString& t)
{
    const nombres::Saisie n = nombres::lireSaisie(t, reglesQuantiteContrat);
    return n ? int(n.valeur) : 1;
}

// Returns the first refusal in the order quantity, deposit, payment, prefixed with the field's
// label; no value means all three were accepted. An empty deposit or payment passes, since the
// amount rules read it as 0.
std::optional<QString> refusSaisie(const SaisieContrat& s, const QString& devise)
{
    if (const nombres::Saisie n = nombres::lireSaisie(s.quantite, reglesQuantiteContrat); !n) return QStringLiteral("Quantité : ") + n.erreur;
    if (const nombres::Saisie c = nombres::lireSaisieMontant(s.caution, devise, reglesMontantContrat); !c) return QStringLiteral("Caution : ") + c.erreur;
    if (const nombres::Saisie p = nombres::lireSaisieMontant(s.payeMaintenant, devise, reglesMontantContrat); !p)
        return QStringLiteral("Montant payé maintenant : ") + p.erreur;
    return std::nullopt;
}

QDateTime dateFinPrevue(const QDateTime& debut, int n, const QString& typeTarif)
{
    // A day is the default, so "JOUR" and any unknown tariff type count in days. The 64-bit type
    // matters: the largest quantity, 1,000,000, times a month of 2,592,000 seconds is far beyond
    // 32 bits.
    qint64 unite = 24 * 3600;
    if (typeTarif == QLatin1String("HEURE")) unite = 3600;
    else if (typeTarif == QLatin1String("SEMAINE")) unite = 7 * 24 * 3600;
    else if (typeTarif == QLatin1String("MOIS")) unite = 30 * 24 * 3600;
    // An exact duration: months of 30 days, days of 24 hours, whatever the calendar says.
    return debut.addSecs(unite * n);
}

// With a price of 100, 3 units, 100 already paid and 50 paid now, the planned total is 300, the
// paid total 150 and the rest 150. An overpayment leaves a rest of 0, never a negative amount.
Montants montants(const QVariant& prixUnitaire, int n, double dejaPaye, const QString& payeMaintenant)
{
    Montants m;
    m.totalPrevu = TransportApi::nombre(prixUnitaire) * n;
    m.payeMaintenant = nombres::lireSaisie(payeMaintenant, reglesMontantContrat).valeur;
    m.totalPaye = dejaPaye + m.payeMaintenant;
    // Nothing left at the cent is nothing left: 0.30 paid as 0.10 and 0.20 settles 0.30.
    m.reste = nombres::depasse(m.totalPrevu, m.totalPaye) ? m.totalPrevu - m.totalPaye : 0.0;
    return m;
}

// Tries the stored form first, then ISO. Text that fits neither yields an invalid date instead of
// an error, so callers must test isValid: penalite then charges nothing and tempsRestant shows an
// error text.
QDateTime lireDate(const QVariant& v)
{
    const QString t = texteOuVide(v).trimmed();
    QDateTime d = QDateTime::fromString(t, formatDate);
    if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
    return d;
}

double penalite(const QVariant& prixUnitaire, const QDateTime& finPrevue, const QDateTime& maintenant)
{
    if (!finPrevue.isValid() || maintenant <= finPrevue) return 0;
    // Integer division drops the unfinished day, so less than 24 hours late costs nothing. At a
    // unit price of 100, being 3 days and 5 hours late counts as 3 days and gives 100 * 0.1 * 3 =
    // 30. The tenth applies to the price of one pricing unit, whatever that unit is, and is
    // charged per day late even on hourly or monthly tariffs.
    const qint64 jours = finPrevue.secsTo(maintenant) / (24 * 3600);
    if (jours < 1) return 0;
    return TransportApi::nombre(prixUnitaire) * 0.1 * double(jours);
}

QString tempsRestant(const QVariantMap& contrat, const QString& t, const QDateTime& maintenant)
{
    const QDateTime debut = lireDate(contrat.value(QStringLiteral("date_debut")));
    const QDateTime fin = lireDate(contrat.value(QStringLiteral("date_fin_prevue")));
    if (!debut.isValid() || !fin.isValid()) return QStringLiteral("Erreur calcul");
    const bool depasse = maintenant > fin;
    // The order of the two dates is swapped by case so that s is never negative; the prefix alone
    // tells late from remaining. At the exact end time the contract is not late and 0 remains.
    const qint64 s = depasse ? fin.secsTo(maintenant) : maintenant.secsTo(fin);
    const qint64 heures = s / 3600;
    const qint64 jours = s / (24 * 3600);
    if (depasse) {
        const QString p = QStringLiteral("Dépassé de ");
        if (t == QLatin1String("HEURE")) return p + QString::number(heures) + QStringLiteral(" h");
        if (t == QLatin1String("JOUR")) return p + QString::number(jours) + QStringLiteral(" j");
        // Lateness rounds down and remaining time rounds up: 10 whole days show as 1 week late
        // here, but as 2 weeks left in the branch below. An unknown tariff type shows plain
        // lateness without a figure, whereas its remaining time is given in days.
        if (t == QLatin1String("SEMAINE")) return p + QString::number(qint64(std::floor(jours / 7.0))) + QStringLiteral(" sem");
        if (t == QLatin1String("MOIS")) return p + QString::number(qint64(std::floor(jours / 30.0))) + QStringLiteral(" mois");
        return QStringLiteral("Dépassé");
    }
    const QString p = QStringLiteral("Reste ");
    if (t == QLatin1String("HEURE")) return p + QString::number(heures) + QStringLiteral(" h");
    if (t == QLatin1String("SEMAINE")) return p + QString::number(qint64(std::ceil(jours / 7.0))) + QStringLiteral(" sem");
    if (t == QLatin1String("MOIS")) return p + QString::number(qint64(std::ceil(jours / 30.0))) + QStringLiteral(" mois");
    return p + QString::number(jours) + QStringLiteral(" j");
}

// Read from the preferences at each call, so a change takes effect at the next operation. Any
// value other than exactly "oui" means local storage.
bool enLigne() { return pref("internet_only", QStringLiteral("non")) == QLatin1String("oui"); }

Enregistrement enregistrerLocal(const QVariantMap& item, const std::optional<QVariantMap>& contrat, const SaisieContrat& s, const QString& idm,
                                const QString& suc)
{
    const Preparation p = preparer(item, contrat, s);
    const bool paiement = p.m.payeMaintenant > 0;
    const CleHorloge h = CleHorloge::maintenant();
    // An existing contract keeps its number, so only a new one has its number tested, and the
    // receipt number is tested only when money is paid.
    const int n = secondeLibre(h, !contrat, paiement, idm, suc);
    const QString stamp = h.horodatage(n);
    // The instant moves by the same n as the stamp, so the row's dates agree with the number even
    // if the shift crosses midnight.
    const QDateTime quand = h.instant().addSecs(n);
    Enregistrement e;
    // A new contract and its first payment share this key. When an existing contract is managed,
    // the key goes to the sale row only and the contract keeps its own.
    e.iu = h.cle(QString(), n);
    e.numeroContrat = contrat ? texte(*contrat, "numero_contrat") : QStringLiteral("LOC-") + stamp;
    auto& db = DatabaseService::instance();
    // The contract, its item and the payment's receipt row stand or fall together.
    db.transaction([&](Transaction& t) {
        // A management save touches the contract alone, since its item is already rented. A new
        // contract also marks the item rented and names its occupant; cloturer undoes exactly
        // these two fields.
        if (contrat) {
            t.update(tContrats, avecDrapeau(champsGestion(p, quand)), QStringLiteral("id = ?"), {contrat->value(QStringLiteral("id"))});
        } else {
            t.insert(tContrats, ligneContrat(item, s, p, e.numeroContrat, e.iu, quand, idm, suc), Conflit::Remplacer);
            t.update(tItems, avecDrapeau({{QStringLiteral("etat"), QStringLiteral("LOUE")}, {QStringLiteral("occupant"), s.nom}}),
                     QStringLiteral("id = ?"), {item.value(QStringLiteral("id"))});
        }
        if (paiement) t.insert(QStringLiteral("ventes"), ligneVente(item, s, p, stamp, e.iu, quand, idm, suc), Conflit::Remplacer);
    });
    signalerEcritures(paiement);
    // The receipt is filled only when something was paid. enregistrer also takes its presence as
    // the sign that a sale row exists to upload, so setting it without a payment would start a
    // pointless upload.
    if (paiement) e.recu = donneesRecu(item, s, p, e.numeroContrat);
    return e;
}

// The parameters are taken by value because the coroutine may suspend and outlive the caller's
// variables. A refused input is thrown as an exception before anything is written or sent, and
// reaches whoever awaits the task.
QCoro::Task<Enregistrement> enregistrer(QVariantMap item, std::optional<QVariantMap> contrat, SaisieContrat s, QString idm, QString suc)
{
    if (const auto refus = refusSaisie(s, texte(item, "devise"))) throw std::runtime_error(refus->toStdString());
    if (!enLigne()) {
        co_await DatabaseService::instance().init();
        Enregistrement e = enregistrerLocal(item, contrat, s, idm, suc);
        // The receipt row is written and pending: its direct upload runs on behind the form, so
        // a slow or unreachable server never holds the receipt.
        if (e.recu) envoiVente(e.iu);
        co_return e;
    }
    const Preparation p = preparer(item, contrat, s);
    const CleHorloge h = CleHorloge::maintenant();
    int n = 0;
    if (!contrat) {
        // The server holds the branch's contracts: the number moves past the ones it has.
        for (;; ++n) {
            // Each candidate costs one request, limited to one row because only its existence
            // matters. The loop ends at the first number for which the server returns no row. A
            // managed contract skips it and keeps n at 0.
            const QVariantMap filtre{{QStringLiteral("numero_contrat"), QStringLiteral("LOC-") + h.horodatage(n)}, {QStringLiteral("id_suc"), suc}};
            const QVariantList memes = co_await TransportApi::lister(idm, {}, {}, tContrats, filtre, 1);
            if (memes.isEmpty()) break;
        }
    }
    const QString stamp = h.horodatage(n);
    const QDateTime quand = h.instant().addSecs(n);
    Enregistrement e;
    e.iu = h.cle(QString(), n);
    e.numeroContrat = contrat ? texte(*contrat, "numero_contrat") : QStringLiteral("LOC-") + stamp;
    QVariantMap charge;
    if (contrat) {
        charge = champsGestion(p, Horloge::maintenant());
        // champsGestion holds only the changed values, so the contract's own key is added to
        // identify it. The new key in e.iu must not be used here: it belongs to the payment's
        // sale.
        charge.insert(QStringLiteral("iu"), texte(*contrat, "iu"));
    } else {
        charge = ligneContrat(item, s, p, e.numeroContrat, e.iu, quand, idm, suc);
    }
    QList<QPair<QString, QString>> champs{{QStringLiteral("action"), QStringLiteral("save_contrat")},
                                          {QStringLiteral("idm"), idm},
                                          {QStringLiteral("contrat"), jsonDe(charge)}};
    // As in the local path, the item's new state and occupant accompany a new contract only.
    if (!contrat) {
        champs.append({QStringLiteral("item_id"), texte(item, "id")});
        champs.append({QStringLiteral("item_etat"), QStringLiteral("LOUE")});
        champs.append({QStringLiteral("occupant"), s.nom});
    }
    const bool paiement = p.m.payeMaintenant > 0;
    // The sale travels in the same request as its contract, so no separate call to envoiVente is
    // needed in this mode.
    if (paiement) champs.append({QStringLiteral("vente"), jsonDe(ligneVente(item, s, p, stamp, e.iu, quand, idm, suc))});
    co_await TransportApi::post(champs);
    if (paiement) e.recu = donneesRecu(item, s, p, e.numeroContrat);
    co_return e;
}

// The key is a copy held by the coroutine: enregistrer starts this task without awaiting it and
// may finish first, so a reference to its local result could dangle.
QCoro::Task<> envoiVente(QString iu)
{
    const QString idm = pref("idm"), suc = pref("idsuc");
    const Lignes l = DatabaseService::instance().rawQuery(
        // Found through the index by merchant and key; the branch is only checked (`+`).
        QStringLiteral("SELECT * FROM ventes WHERE idm = ? AND +id_suc = ? AND iu = ? ORDER BY id DESC LIMIT 1"), {idm, suc, iu});
    if (l.isEmpty()) {
        journal(QStringLiteral("Aucune vente à synchroniser pour iu: ") + iu);
        co_return;
    }
    QJsonArray a;
    // The endpoint is given an array even for a single sale, and the row goes with every column
    // that the table has.
    a.append(QJsonObject::fromVariantMap(l.first()));
    const QString json = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    // Bounded: the row stays for the background upload, so a silent server must not hold the form.
    const ReponseApi r = co_await ApiHttp::postUnique(
        QStringLiteral("/zolt/mob/sync_ventes.php"),
        champsDe("ventes", json, "idm", idm, "idsuc", suc, "vendre_sans_stock", pref("vendre_sans_stock", QStringLiteral("non"))),
        std::chrono::seconds(10));
    // The tests run from transport to HTTP status to the reply's own verdict, so the reply is
    // judged only after a 200. Each outcome is just logged, because the save has already succeeded
    // locally and its caller is no longer waiting for this result.
    if (!r.ok) journal(QStringLiteral("Pas de connexion internet ou erreur: ") + r.erreur);
    else if (r.statutHttp != 200) journal(QStringLiteral("Erreur serveur pour vente ") + iu);
    else if (r.succes()) journal(QStringLiteral("✅ Vente synchronisée en ligne avec succès ! iu: ") + iu);
    else journal(r.message());
}

QCoro::Task<> cloturer(QVariantMap item, QVariantMap contrat)
{
    // One clock reading serves both the return date and the penalty, so the stored lateness can be
    // recomputed from the stored dates.
    const QDateTime maintenant = Horloge::maintenant();
    const double pen = penalite(contrat.value(QStringLiteral("prix_unitaire")), lireDate(contrat.value(QStringLiteral("date_fin_prevue"))), maintenant);
    const QVariantMap champs{{QStringLiteral("date_retour_reelle"), maintenant.toString(formatDate)},
                             {QStringLiteral("penalite"), pen},
                             {QStringLiteral("total_final"), TransportApi::nombre(contrat.value(QStringLiteral("total_prevu"))) + pen},
                             {QStringLiteral("statut"), QStringLiteral("termine")},
                             {QStringLiteral("etat_retour"), QStringLiteral("BON")}};
    if (enLigne()) {
        const QList<QPair<QString, QString>> envoi = champsCloture(item, contrat, champs);
        co_await TransportApi::post(envoi);
        co_return;
    }
    auto& db = DatabaseService::instance();
    co_await db.init();
    // Closing the contract and freeing the item go together: a half-done closing would leave an
    // item rented with no active contract, or free while its contract still runs.
    db.transaction([&](Transaction& t) {
        t.update(tContrats, avecDrapeau(champs), QStringLiteral("id = ?"), {contrat.value(QStringLiteral("id"))});
        t.update(tItems, avecDrapeau({{QStringLiteral("etat"), QStringLiteral("DISPONIBLE")}, {QStringLiteral("occupant"), QString()}}),
                 QStringLiteral("id = ?"), {item.value(QStringLiteral("id"))});
    });
    signalerEcritures(false);
}

QCoro::Task<QHash<qint64, QVariantMap>> contratsActifs(QList<qint64> items)
{
    QHash<qint64, QVariantMap> r;
    if (items.isEmpty()) co_return r;
    // Newest first: the first row met for an item is its active contract.
    const auto garder = [&r](const QVariantMap& c) {
        const qint64 id = c.value(QStringLiteral("id_item")).toLongLong();
        if (!r.contains(id)) r.insert(id, c);
    };
    if (enLigne()) {
        const QVariantMap filtre{{QStringLiteral("statut"), QStringLiteral("en_cours")}, {QStringLiteral("status"), QStringLiteral("0")}};
        // The server is asked for the merchant's active contracts as a whole, and the wanted items
        // are picked out here through a set, which keeps each lookup cheap.
        const QVariantList l = co_await TransportApi::lister(pref("idm"), QStringLiteral("sys"), QStringLiteral("desc"), tContrats, filtre);
        const QSet<qint64> voulus(items.begin(), items.end());
        for (const QVariant& v : l) {
            const QVariantMap c = v.toMap();
            if (voulus.contains(c.value(QStringLiteral("id_item")).toLongLong())) garder(c);
        }
        co_return r;
    }
    co_await DatabaseService::instance().init();
    co_return contratsActifsLocaux(items);
}

// Items without an active contract have no entry in the result, and an empty list runs no query.
// The database must already be initialised; contratsActifs does that before calling.
QHash<qint64, QVariantMap> contratsActifsLocaux(const QList<qint64>& items)
{
    QHash<qint64, QVariantMap> r;
    auto& db = DatabaseService::instance();
    // One read for the whole board, in chunks under SQLite's parameter limit; newest first, so
    // the first row met for an item is its active contract.
    for (qsizetype debut = 0; debut < items.size(); debut += 500) {
        // 1,200 items make three queries of 500, 500 and 200. The contracts of one item all come
        // from the same query, so its ORDER BY is enough to put the newest first, and the order
        // between chunks does not matter. The id breaks ties between equal sys values.
        const QList<qint64> morceau = items.mid(debut, 500);
        QStringList marques;
        QVariantList args;
        for (qint64 id : morceau) {
            marques << QStringLiteral("?");
            args << id;
        }
        const QString sql = QStringLiteral("SELECT * FROM loc_contrats WHERE statut = 'en_cours' AND status = '0' AND id_item IN (%1) "
                                           "ORDER BY sys DESC, id DESC")
                                .arg(marques.join(QLatin1Char(',')));
        for (const auto& c : db.rawQuery(sql, args)) {
            const qint64 id = c.value(QStringLiteral("id_item")).toLongLong();
            if (!r.contains(id)) r.insert(id, c);
        }
    }
    return r;
}

// Brings older local tables up to the columns used here. Each column has its own try block, so a
// failure on one is logged and the other is still attempted.
void verifierColonnes()
{
    auto& db = DatabaseService::instance();
    const auto aColonne = [&db](const QString& table, const QString& colonne) {
        // SQLite has no "add column if missing" clause and rejects a duplicate column, hence this
        // look at the table's current columns. A table that does not exist lists none and counts
        // as lacking the column.
        for (const auto& c : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            if (c.value(QStringLiteral("name")).toString() == colonne) return true;
        return false;
    };
    try {
        if (!aColonne(tItems, QStringLiteral("occupant"))) {
            db.execute(QStringLiteral("ALTER TABLE loc_items ADD COLUMN occupant TEXT DEFAULT ''"));
            DatabaseService::viderCacheColonnes();
            journal(QStringLiteral("Champ occupant ajouté à loc_items"));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la vérification du champ occupant: ") + QString::fromUtf8(e.what()));
    }
    try {
        // Checked before it is added: every table the schema makes has it already.
        if (!aColonne(tContrats, QStringLiteral("date_operation"))) {
            db.execute(QStringLiteral("ALTER TABLE loc_contrats ADD COLUMN date_operation TEXT"));
            DatabaseService::viderCacheColonnes();
            journal(QStringLiteral("✅ Mise à jour réussie : Colonnes ajoutées ."));
        }
    } catch (const std::exception& e) {
        journal(QString::fromUtf8(e.what()));
    }
}

// Both days are included, and the filter is on date_operation, the day of the last opening or
// management save, not on the rental's own dates.
QCoro::Task<Resultat> exporter(QDate debut, QDate fin)
{
    co_return co_await location_items::envoyerEnAttente(QStringLiteral("/zolt/mob/sync_loc_contrats.php"), tContrats,
                                                        QStringLiteral("date_operation >= ? AND date_operation <= ?"),
                                                        {debut.toString(formatJour), fin.toString(formatJour)},
                                                        QStringLiteral("Aucun contrat à synchroniser pour cette période"),
                                                        QStringLiteral("Contrats synchronisés avec succès !"));
}

void fusionner(const QVariantList& lignes)
{
    // The columns taken from the server's copy. A new contract column that should follow the
    // server must be added here; the second list is derived from this one and needs no edit.
    static const QStringList repris = {"numero_contrat", "id_client", "nom_client", "tel", "adresse", "piece_identite", "numero_piece",
                                       "civilite", "type", "id_item", "date_operation", "date_debut", "date_fin_prevue",
                                       "date_retour_reelle", "prix_unitaire", "quantite", "total_prevu", "caution", "montant_paye",
                                       "penalite", "total_final", "statut", "etat_retour", "km_depart", "km_retour", "etat", "status",
                                       "iu_item"};
    // A contract the server sends without its item's key keeps the one held here.
    static const QStringList sansCleArticle = [] {
        QStringList l = repris;
        l.removeAll(QStringLiteral("iu_item"));
        return l;
    }();
    const QString jour = Horloge::maintenant().toString(formatJour);
    // One transaction covers the whole batch, so a failure partway does not leave only some of the
    // received contracts merged.
    DatabaseService::instance().transaction([&](Transaction& t) {
        // The server's copies, written as sent: a contract found by its key takes them unless it
        // waits to go up here (a payment, an extension, a closing not sent yet keeps its values).
        FusionLignes contrats(t.db(), tContrats), items(t.db(), tItems);
        for (const QVariant& v : lignes) {
            QVariantMap serveur = v.toMap();
            const QString idm = texte(serveur, "idm"), suc = texte(serveur, "id_suc");
            // The server numbers items in its own store: the contract follows its item by the
            // item's key, to this device's number for it.
            const QString iuItem = texte(serveur, "iu_item");
            if (!iuItem.isEmpty())
                if (const auto item = items.chercher({{QStringLiteral("iu"), iuItem}, {QStringLiteral("idm"), idm}, {QStringLiteral("id_suc"), suc}}))
                    serveur.insert(QStringLiteral("id_item"), item->id);
            // An empty day would match no period in exporter, so today's date stands in for it.
            if (valeurVide(serveur.value(QStringLiteral("date_operation")))) serveur.insert(QStringLiteral("date_operation"), jour);
            location_items::fusionnerLigne(contrats, serveur, iuItem.isEmpty() ? sansCleArticle : repris, true);
        }
    });
}

QCoro::Task<Resultat> importer(QDate debut, QDate fin)
{
    const QString idm = pref("idm"), suc = pref("idsuc");
    // Without both identifiers the request could not be tied to a merchant and branch, so the
    // import stops with a message before any network call.
    if (idm.isEmpty() || suc.isEmpty()) co_return Resultat{false, QStringLiteral("ID utilisateur ou succursale manquant !")};
    const ChampsFormulaire champs = champsDe("idm", idm, "id_suc", suc, "date_debut", debut.toString(formatJour), "date_fin", fin.toString(formatJour));
    Resultat r = co_await location_items::recevoirLignes(QStringLiteral("/zolt/mob/recuperer_loc_contrats.php"), champs, &fusionner,
                                                         QStringLiteral("Contrats importés avec succès !"));
    co_return r;
}
}
