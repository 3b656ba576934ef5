// The hotel script: settings, rooms, tariffs, reservations, stays and the hotel's receipts and
// refunds, kept by the same rules as the device's own hotel tables (same tables, same store),
// so that a device working online sees what the front desk would see locally. Refusals answer
// status "error" with the French message the front desk shows.
#include "champs_remplaces.h"
#include "ligne_en_texte.h"
#include "plateforme/horloge.h"
#include "hotel/hotel_clients.h"
#include "hotel/hotel_local_store.h"
#include "hotel/hotel_remote.h"
#include "hotel/hotel_tarification.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/nombres.h"
#include "services/schema/tables_hotel.h"
#include "services/schema/totaux_ecriture.h"
#include "services/schema/totaux_hotel.h"
#include "services/schema/tables_v1.h"
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>

namespace demo::hotel {

namespace {
using zolt::Lignes;
using zolt::Transaction;
using zolt::hotel::HotelLocalStore;

// A consumption, a deposit or a rent names its parent (stay, tenant) by the parent's key as well
// as by the server's row number: the devices link what they receive by the key alone, the
// server's number being no row of theirs. The key's column, made where missing; a row written with
// the parent's number only takes the parent's key; a parent written after its rows links those
// naming it. Once per store: the triggers' presence is the sign.
struct LienEnfant {
    const char* table;
    const char* lien;     // the parent's row number here
    const char* cle;      // the parent's key
    const char* parent;
};
const LienEnfant liensEnfants[] = {
    {"hotel_consommations", "id_sejour", "iu_sejour", "hotel_sejours"},
    {"hotel_garanties", "id_locataire", "iu_locataire", "hotel_locataires"},
    {"hotel_loyers", "id_locataire", "iu_locataire", "hotel_locataires"},
};

void lierParCle(zolt::SqliteDb& db)
{
    if (db.scalaire(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'demo\\_lien\\_%' ESCAPE '\\'")).toInt()
        == static_cast<int>(std::size(liensEnfants)))
        return;
    for (const LienEnfant& l : liensEnfants) {
        const QString t = QLatin1String(l.table), c = QLatin1String(l.lien), k = QLatin1String(l.cle), p = QLatin1String(l.parent);
        if (db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('%1') WHERE name = '%2'").arg(t, k)).isEmpty())
            db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT NOT NULL DEFAULT ''").arg(t, k));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_%2 ON %1 (idm, %2)").arg(t, k));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_%2 ON %1 (idm, %2)").arg(t, c));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_iu ON %1 (idm, iu)").arg(t));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS demo_cle_%1 AFTER INSERT ON %1 WHEN NEW.%3 = '' AND NEW.%2 <> 0 BEGIN "
                               "UPDATE %1 SET %3 = (SELECT p.iu FROM %4 p WHERE p.id = NEW.%2) WHERE rowid = NEW.rowid "
                               "AND EXISTS (SELECT 1 FROM %4 p WHERE p.id = NEW.%2 AND p.iu <> ''); END")
                    .arg(t, c, k, p));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS demo_lien_%1 AFTER INSERT ON %4 WHEN NEW.iu <> '' BEGIN "
                               "UPDATE %1 SET %2 = NEW.id WHERE idm = NEW.idm AND %3 = NEW.iu AND %2 IS NOT NEW.id; END")
                    .arg(t, c, k, p));
    }
}

zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    if (!db.tableExiste(QStringLiteral("hotel_loyers")) || !db.tableExiste(QStringLiteral("depenses"))) {
        for (const auto& h : schema::tablesHotel())
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(QString::fromUtf8(h.table.nom), h.table.definition()));
        for (const auto& t : schema::tablesV1())
            if (qstrcmp(t.nom, "ventes") == 0 || qstrcmp(t.nom, "depenses") == 0)
                db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(QString::fromUtf8(t.nom), t.definition()));
    }
    // A payment names its invoice by the invoice's key, a column the devices' files take later,
    // and moves its invoice's paid amount, balance and status as it does on a device.
    zolt::totaux_hotel::ajouterCle(db);
    if (!db.tableExiste(QStringLiteral("hotel_factures_dus")))
        zolt::totaux_hotel::tenir(db);
    // An invoice is found by its key on every road that moves its figures.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_hotel_factures_iu ON hotel_factures (idm, iu)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_hotel_paiements_iu ON hotel_paiements (idm, iu)"));
    lierParCle(db);
    return db;
}

Reponse liste(const Lignes& l)
{
    QJsonArray data;
    for (const auto& r : l) data.append(ligneEnTexte(r));
    return Reponse::json({{"status", "success"}, {"data", data}});
}
Reponse listeServie(const QList<QJsonObject>& l)
{
    QJsonArray data;
    for (const auto& r : l) data.append(r);
    return Reponse::json({{"status", "success"}, {"data", data}});
}

Reponse ok() { return Reponse::json({{"status", "success"}}); }

// The request's fields as a row of the store: the merchant's and branch's, live, uploaded.
QVariantMap record(const Requete& r)
{
    QVariantMap m;
    for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
        if (it.key() != QLatin1String("action")) m.insert(it.key(), it.value());
    m.insert(QStringLiteral("status"), QStringLiteral("0"));
    m.insert(QStringLiteral("etat"), QStringLiteral("ok"));
    m.insert(QStringLiteral("date_creation"), zolt::Horloge::maintenant().toString(Qt::ISODateWithMs));
    return m;
}

bool cleConnue(Transaction& t, const QString& table, const QString& idm, const QString& iu)
{
    return !t.rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE idm=? AND iu=? LIMIT 1").arg(table), {idm, iu}).isEmpty();
}

QString conflitPour(HotelLocalStore& s, const Requete& r, const char* debut, const char* fin, const QString& exclure)
{
    const auto d = zolt::hotel::lireInstant(r.champ(QString::fromLatin1(debut)));
    const auto f = zolt::hotel::lireInstant(r.champ(QString::fromLatin1(fin)));
    if (!d || !f) return {};
    return s.conflit(r.champ(QStringLiteral("chambre_numero")), *d, *f, exclure);
}

const QString nonEnCours = QStringLiteral("Ce séjour n'est plus en cours.");

const QString tableFactures = QStringLiteral("hotel_factures");
const QString tablePaiements = QStringLiteral("hotel_paiements");

// The store's index of the payments of an invoice found by its key, made where missing.
void preparer(zolt::SqliteDb& m)
{
    m.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS sync_lignes_paiements_hotel ON sync_lignes (idm, json_extract(donnees, '$.iu_facture')) "
                          "WHERE tbl = 'hotel_paiements'"));
}

// Which of a hotel table's uploaded rows a list takes: those of the branch (and those sent without
// one), those of every branch of the merchant (the settings, read whatever the branch), or the
// payments of the invoice of a key; and, where a column is named, only those holding that value.
struct Envoyees {
    enum class Portee { Succursale, Marchand, Facture, Parent };
    Portee portee = Portee::Succursale;
    QString iuFacture;
    QString colonne, valeur;
};
Envoyees deLaFacture(const QString& iu) { return {Envoyees::Portee::Facture, iu, {}, {}}; }
Envoyees ouColonne(const QString& colonne, const QString& valeur) { return {Envoyees::Portee::Succursale, {}, colonne, valeur}; }
// The children of every branch that name their parent by its key `cle` in `colonne`.
Envoyees duParent(const QString& colonne, const QString& cle) { return {Envoyees::Portee::Parent, {}, colonne, cle}; }

// The live rows of a hotel table the devices' uploads stored for the merchant, newest first, as
// the server prints them, as `quelles` chooses them.
QList<QJsonObject> lignesEnvoyees(zolt::SqliteDb& db, const QString& table, const QString& idm, const QString& idSuc, const Envoyees& quelles)
{
    QList<QJsonObject> r;
    if (!db.tableExiste(QStringLiteral("sync_lignes"))) return r;
    zolt::Lignes lignes;
    switch (quelles.portee) {
    case Envoyees::Portee::Facture:
        preparer(db);
        lignes = db.query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE tbl = 'hotel_paiements' AND idm = ? "
                                         "AND json_extract(donnees, '$.iu_facture') = ? ORDER BY rowid DESC"),
                          {idm, quelles.iuFacture});
        break;
    case Envoyees::Portee::Parent:
        // Through an index of the key per child table, made where missing (the table's name is
        // written out so the index serves the statement).
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS sync_lignes_%1_%2 ON sync_lignes (idm, json_extract(donnees, '$.%2')) WHERE tbl = '%1'")
                    .arg(table, quelles.colonne));
        lignes = db.query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE tbl = '%1' AND idm = ? AND json_extract(donnees, '$.%2') = ? "
                                         "ORDER BY rowid DESC")
                              .arg(table, quelles.colonne),
                          {idm, quelles.valeur});
        break;
    case Envoyees::Portee::Marchand:
        lignes = db.query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE idm = ? AND tbl = ? ORDER BY rowid DESC"), {idm, table});
        break;
    case Envoyees::Portee::Succursale:
        lignes = db.query(QStringLiteral("SELECT rowid, donnees FROM sync_lignes WHERE idm = ? AND tbl = ? AND (id_suc = ? OR COALESCE(id_suc, '') = '') "
                                         "ORDER BY rowid DESC"),
                          {idm, table, idSuc});
        break;
    }
    for (const auto& l : lignes) {
        const QJsonObject o = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toByteArray()).object();
        const QString statut = texte(o.value(QStringLiteral("status")));
        if (!statut.isEmpty() && statut != QLatin1String("0")) continue;
        if (!quelles.colonne.isEmpty() && texte(o.value(quelles.colonne)) != quelles.valeur) continue;
        QJsonObject servie = ligneEnTexte(o.toVariantMap());
        servie.insert(QStringLiteral("id"), QString::number(l.value(QStringLiteral("rowid")).toLongLong()));
        r << servie;
    }
    return r;
}

// The order of a merged list: by one column's text, rising or falling, with or without case.
using Ordre = std::function<bool(const QJsonObject&, const QJsonObject&)>;
Ordre parColonne(const char* colonne, bool croissant, bool sansCasse = false)
{
    const QString c = QString::fromLatin1(colonne);
    return [c, croissant, sansCasse](const QJsonObject& a, const QJsonObject& b) {
        const int n = QString::compare(texte(a.value(c)), texte(b.value(c)), sansCasse ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return croissant ? n < 0 : n > 0;
    };
}
const Ordre plusRecentes = parColonne("date_creation", false);

// A parent's children read by the parent (of key `cle`; of the branch `idSuc` where one is given):
// the online rows that name it by its key or by the server's number of it, each as its uploaded
// copy left it when a device sent one (the later change, a deletion included; one whose copy names
// another parent by key is that parent's), but for its link to the parent, which a copy gives as
// its sender's own row number; then the rows only the devices uploaded that name it by its key,
// each key once, in the list's order (`ordre`), every row with the server's link. A row uploaded without the parent's key names it
// by its sender's number alone: no read by parent finds it.
QList<QJsonObject> enfantsDuParent(zolt::SqliteDb& db, const LienEnfant& l, const QString& idm, const QString& idSuc, const QString& cle,
                                   const char* ordreEnLigne, const Ordre& ordre)
{
    const QString table = QLatin1String(l.table), lien = QLatin1String(l.lien), colonneCle = QLatin1String(l.cle);
    QList<QJsonObject> r;
    if (cle.isEmpty()) return r;
    const qint64 numero =
        db.scalaire(QStringLiteral("SELECT id FROM %1 WHERE idm = ? AND iu = ? LIMIT 1").arg(QLatin1String(l.parent)), {idm, cle}).toLongLong();
    QVariantList args{idm, cle, numero};
    if (!idSuc.isEmpty()) args << idSuc;
    const Lignes enLigne = db.query(QStringLiteral("SELECT * FROM %1 WHERE idm = ?1 AND status = '0'%2 AND (%3 = ?2 OR (?3 <> 0 AND %4 = ?3)) ORDER BY %5")
                                        .arg(table, idSuc.isEmpty() ? QString() : QStringLiteral(" AND id_suc = ?4"), colonneCle, lien,
                                             QLatin1String(ordreEnLigne)),
                                    args);
    const bool copies = db.tableExiste(QStringLiteral("sync_lignes"));
    QSet<QString> servies;
    for (const auto& e : enLigne) {
        QJsonObject o = ligneEnTexte(e);
        const QString iu = e.value(QStringLiteral("iu")).toString();
        if (copies && !iu.isEmpty()) {
            if (const auto copie = ligneStockee(db, table, idm, iu)) {
                const QString statut = texte(copie->value(QStringLiteral("status")));
                if (!statut.isEmpty() && statut != QLatin1String("0")) continue;
                const QString autre = texte(copie->value(colonneCle));
                if (!autre.isEmpty() && autre != cle) continue;
                const QJsonObject c = ligneEnTexte(copie->toVariantMap());
                for (auto it = c.constBegin(); it != c.constEnd(); ++it)
                    if (it.key() != QLatin1String("id") && it.key() != lien) o.insert(it.key(), it.value());
            }
        }
        if (!iu.isEmpty()) servies.insert(iu);
        r << o;
    }
    // An online row that names another parent, or none, is this parent's by its copy. Each is
    // served linked as the online rows are, by the server's number of the parent (0: not here).
    bool ajoutees = false;
    for (QJsonObject e : lignesEnvoyees(db, table, idm, idSuc, duParent(colonneCle, cle))) {
        const QString iu = texte(e.value(QStringLiteral("iu")));
        if (!iu.isEmpty() && servies.contains(iu)) continue;
        if (!iu.isEmpty()) servies.insert(iu);
        e.insert(lien, QString::number(numero));
        r << e;
        ajoutees = true;
    }
    if (ajoutees) std::stable_sort(r.begin(), r.end(), ordre);
    return r;
}

// The server keeps one set of the merchant's rows whichever road brought them: the list an online
// read gives (`enLigne`, from the tables the online actions keep) with the rows the devices
// uploaded, each key once. A key held by both is one row: every column either copy holds, the
// uploaded copy's values over the other's (a device holds an online row only after receiving it,
// so its upload is the later change); so an online row whose uploaded copy the list leaves out
// (deleted, of another status than the one asked, moved to another invoice) is left out too. In
// the list's own order (`ordre`), the online rows first among equals; `finir`, when given,
// completes each row served.
Reponse avecLignesEnvoyees(Transaction& t, const QString& table, const QList<QJsonObject>& enLigne, const QString& idm, const QString& idSuc,
                           const Envoyees& quelles = {}, const Ordre& ordre = plusRecentes,
                           const std::function<void(QJsonObject&)>& finir = {})
{
    const QList<QJsonObject> envoyees = lignesEnvoyees(t.db(), table, idm, idSuc, quelles);
    const bool copies = t.db().tableExiste(QStringLiteral("sync_lignes"));
    QList<QJsonObject> toutes;
    if (envoyees.isEmpty()) {
        for (const QJsonObject& o : enLigne) {
            const QString cle = texte(o.value(QStringLiteral("iu")));
            if (copies && !cle.isEmpty() && ligneStockee(t.db(), table, idm, cle)) continue;
            toutes << o;
        }
    } else {
        QHash<QString, qsizetype> rangEnvoye;
        for (qsizetype i = 0; i < envoyees.size(); ++i) {
            const QString cle = texte(envoyees.at(i).value(QStringLiteral("iu")));
            if (!cle.isEmpty() && !rangEnvoye.contains(cle)) rangEnvoye.insert(cle, i);
        }
        QSet<qsizetype> servies;
        for (QJsonObject o : enLigne) {
            const QString cle = texte(o.value(QStringLiteral("iu")));
            const auto k = rangEnvoye.constFind(cle);
            if (k == rangEnvoye.cend() && copies && !cle.isEmpty() && ligneStockee(t.db(), table, idm, cle)) continue;
            if (k != rangEnvoye.cend()) {
                const QJsonObject& e = envoyees.at(*k);
                for (auto c = e.constBegin(); c != e.constEnd(); ++c)
                    if (c.key() != QLatin1String("id")) o.insert(c.key(), c.value());
                servies.insert(*k);
            }
            toutes << o;
        }
        for (qsizetype i = 0; i < envoyees.size(); ++i) {
            const QString cle = texte(envoyees.at(i).value(QStringLiteral("iu")));
            if (servies.contains(i) || (!cle.isEmpty() && rangEnvoye.value(cle) != i)) continue;
            toutes << envoyees.at(i);
        }
        std::stable_sort(toutes.begin(), toutes.end(), ordre);
    }
    QJsonArray data;
    for (QJsonObject& o : toutes) {
        if (finir) finir(o);
        data.append(o);
    }
    return Reponse::json({{"status", "success"}, {"data", data}});
}
Reponse avecLignesEnvoyees(Transaction& t, const QString& table, const Lignes& enLigne, const QString& idm, const QString& idSuc,
                           const Envoyees& quelles = {}, const Ordre& ordre = plusRecentes,
                           const std::function<void(QJsonObject&)>& finir = {})
{
    QList<QJsonObject> o;
    for (const auto& l : enLigne) o << ligneEnTexte(l);
    return avecLignesEnvoyees(t, table, o, idm, idSuc, quelles, ordre, finir);
}

// The invoices and payments the synchronisation stores: the server keeps each invoice's paid
// amount, balance and status from the payments it holds, as the devices' database does, whatever
// figures a sender's copy carries; its lines and its cancellation come from the row that changed
// them.
double montantDe(const QJsonValue& v) { return zolt::hotel::reel(v.toVariant()); }

// The payments the server holds of an invoice, in either store (the online actions' table and the
// devices' uploads), each key once, the uploaded copy over the online one (the later change, as
// the lists serve them): whether one is there (any status), whether one is live, and the live
// ones' amounts per currency as they name it (none: the invoice's).
struct PaiementsTenus {
    bool ici = false, vivant = false;
    QHash<QString, double> parDevise;
};
PaiementsTenus paiementsTenus(zolt::SqliteDb& m, const QString& idm, const QString& facture)
{
    struct Paiement {
        bool vivant;
        QString devise;
        double montant;
    };
    QHash<QString, Paiement> parCle;
    QList<Paiement> sansCle;
    const auto tenir = [&](const QString& iu, const Paiement& p) {
        if (iu.isEmpty()) sansCle << p;
        else parCle.insert(iu, p);
    };
    const bool envoyes = m.tableExiste(QStringLiteral("sync_lignes"));
    if (m.tableExiste(tablePaiements))
        for (const auto& l : m.query(QStringLiteral("SELECT iu, status, devise, montant FROM hotel_paiements WHERE idm = ? AND iu_facture = ?"),
                                     {idm, facture})) {
            const QString iu = l.value(QStringLiteral("iu")).toString();
            // An online payment whose uploaded copy names another invoice counts there only (it was
            // here: the invoice's figures are still its rows', without it).
            bool ailleurs = false;
            if (envoyes && !iu.isEmpty())
                if (const auto copie = ligneStockee(m, tablePaiements, idm, iu))
                    ailleurs = texte(copie->value(QStringLiteral("iu_facture"))) != facture;
            tenir(iu, {!ailleurs && l.value(QStringLiteral("status")).toString() == QLatin1String("0"), l.value(QStringLiteral("devise")).toString(),
                       zolt::hotel::reel(l.value(QStringLiteral("montant")))});
        }
    if (envoyes)
        for (const auto& l : m.query(QStringLiteral("SELECT donnees FROM sync_lignes WHERE tbl = 'hotel_paiements' AND idm = ? "
                                                    "AND json_extract(donnees, '$.iu_facture') = ?"),
                                     {idm, facture})) {
            const QJsonObject o = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toByteArray()).object();
            tenir(texte(o.value(QStringLiteral("iu"))), {texte(o.value(QStringLiteral("status"))) == QLatin1String("0"),
                                                        texte(o.value(QStringLiteral("devise"))), montantDe(o.value(QStringLiteral("montant")))});
        }
    PaiementsTenus p;
    const auto compter = [&p](const Paiement& x) {
        p.ici = true;
        if (!x.vivant) return;
        p.vivant = true;
        p.parDevise[x.devise] += x.montant;
    };
    for (const Paiement& x : std::as_const(parCle)) compter(x);
    for (const Paiement& x : std::as_const(sansCle)) compter(x);
    return p;
}

// The currencies counted in whole units: a balance is owed there from half a unit, elsewhere
// from half a cent, as the devices count it.
double echelle(const QString& devise)
{
    static const QSet<QString> entieres = [] {
        QSet<QString> e;
        for (const char* c : {"BIF", "CFA", "FCFA", "CLP", "DJF", "GNF", "JPY", "KMF", "KRW", "PYG", "RWF", "UGX", "VND", "VUV", "XAF", "XOF", "XPF"})
            if (zolt::nombres::seuilNonNul(QLatin1String(c)) > 0.1) e.insert(QLatin1String(c));
        return e;
    }();
    return entieres.contains(devise.trimmed().toUpper()) ? 1 : 100;
}

// The invoice `f`'s paid amount, balance and status from the payments held, where one is: the
// live payments in its currency (those without a currency with them), what its lines owe in it
// (its `montant_total` where no line gives an amount) less that, never below 0, and "payee" where
// no currency of its lines is left owing, "partiel" where a live payment counts, "emise" otherwise;
// a cancelled invoice stays "annulee".
void figuresDe(QJsonObject& f, const PaiementsTenus& p)
{
    if (!p.ici) return;
    QString d = texte(f.value(QStringLiteral("devise")));
    if (d.isEmpty()) d = QStringLiteral("FC");
    QHash<QString, double> dus;
    bool lignes = false;
    const QJsonDocument doc = QJsonDocument::fromJson(texte(f.value(QStringLiteral("lignes_json"))).toUtf8());
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject()) continue;
        lignes = true;
        QString devise = texte(v.toObject().value(QStringLiteral("devise")));
        if (devise.isEmpty()) devise = d;
        dus[devise] += montantDe(v.toObject().value(QStringLiteral("montant")));
    }
    if (!lignes) dus[d] = montantDe(f.value(QStringLiteral("montant_total")));
    const double paye = p.parDevise.value(d) + p.parDevise.value(QString());
    const bool du = dus.contains(d);
    bool reste = du && (dus.value(d) - paye) * echelle(d) >= 0.5;
    for (auto it = dus.cbegin(); it != dus.cend() && !reste; ++it)
        reste = it.key() != d && (it.value() - p.parDevise.value(it.key())) * echelle(it.key()) >= 0.5;
    // A figure sent that says the same keeps its form.
    const auto poser = [&f](const QString& colonne, double v) {
        if (!f.value(colonne).isDouble() || std::abs(f.value(colonne).toDouble() - v) >= 0.005) f.insert(colonne, v);
    };
    poser(QStringLiteral("montant_paye"), paye);
    poser(QStringLiteral("solde"), std::max(0.0, (du ? dus.value(d) : 0.0) - paye));
    if (texte(f.value(QStringLiteral("statut"))) != QLatin1String("annulee"))
        f.insert(QStringLiteral("statut"), !reste ? QStringLiteral("payee") : p.vivant ? QStringLiteral("partiel") : QStringLiteral("emise"));
}

// The online invoice of the key `iu`, where there is one, keeps in its own row what it is served
// as: the lines and currency of the copy a device uploaded (the later change, as the lists merge
// them; no online action rewrites an invoice's lines), a cancellation from either copy, and the
// paid amount, balance and status of every payment the server holds for its key, in either store,
// each once. The online table's triggers count its own payments only, so every road that writes a
// payment or an invoice (online collecting, an upload, a cancellation on either side) ends here;
// nothing a sender says of the figures is taken. Only what changes is written, the lines through
// the table's triggers (which read the totals owed again), the figures as the triggers' own work
// (which the online payments' triggers would otherwise count again without the uploaded ones).
void tenirFactureEnLigne(zolt::SqliteDb& m, const QString& idm, const QString& iu)
{
    if (iu.isEmpty() || !m.tableExiste(tableFactures)) return;
    const Lignes l = m.query(QStringLiteral("SELECT * FROM hotel_factures WHERE idm = ? AND iu = ? LIMIT 1"), {idm, iu});
    if (l.isEmpty()) return;
    const QVariantMap enLigne = l.first();
    const qint64 rid = enLigne.value(QStringLiteral("id")).toLongLong();
    QJsonObject f = ligneEnTexte(enLigne);
    std::optional<QJsonObject> copie;
    if (m.tableExiste(QStringLiteral("sync_lignes"))) copie = ligneStockee(m, tableFactures, idm, iu);
    if (copie) {
        // The copy the branch's list serves with this row: a live one of its branch (or of none).
        const QString statut = texte(copie->value(QStringLiteral("status"))), suc = texte(copie->value(QStringLiteral("id_suc")));
        if ((!statut.isEmpty() && statut != QLatin1String("0")) || (!suc.isEmpty() && suc != enLigne.value(QStringLiteral("id_suc")).toString()))
            copie.reset();
    }
    if (copie) {
        QVariantMap lignes;
        for (const char* c : {"lignes_json", "montant_total", "remise", "devise"}) {
            const QString col = QLatin1String(c);
            if (!copie->contains(col)) continue;
            const QVariant v = copie->value(col).toVariant();
            const QVariant avant = enLigne.value(col);
            const bool nombre = col == QLatin1String("montant_total") || col == QLatin1String("remise");
            if (nombre ? std::abs(zolt::hotel::reel(v) - zolt::hotel::reel(avant)) >= 0.005 : texte(copie->value(col)) != avant.toString())
                lignes.insert(col, nombre ? QVariant(zolt::hotel::reel(v)) : QVariant(texte(copie->value(col))));
        }
        if (!lignes.isEmpty()) {
            QStringList sets;
            QVariantList args;
            for (auto it = lignes.cbegin(); it != lignes.cend(); ++it) {
                sets << it.key() + QStringLiteral(" = ?");
                args << it.value();
                f.insert(it.key(), copie->value(it.key()));
            }
            args << rid;
            m.execute(QStringLiteral("UPDATE hotel_factures SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", "))), args);
        }
        if (texte(copie->value(QStringLiteral("statut"))) == QLatin1String("annulee")) f.insert(QStringLiteral("statut"), QStringLiteral("annulee"));
    }
    const PaiementsTenus p = paiementsTenus(m, idm, iu);
    if (p.ici) {
        figuresDe(f, p);
    } else if (copie) {
        // No payment of it held anywhere: the figures it is served with, its uploaded copy's, as
        // a device keeps those of a holder whose rows are not there.
        for (const char* c : {"montant_paye", "solde"})
            if (copie->contains(QLatin1String(c))) f.insert(QLatin1String(c), copie->value(QLatin1String(c)));
        if (texte(f.value(QStringLiteral("statut"))) != QLatin1String("annulee") && copie->contains(QStringLiteral("statut")))
            f.insert(QStringLiteral("statut"), copie->value(QStringLiteral("statut")));
    }
    const double paye = montantDe(f.value(QStringLiteral("montant_paye")));
    const double solde = montantDe(f.value(QStringLiteral("solde")));
    const QString statut = texte(f.value(QStringLiteral("statut")));
    zolt::totaux_ecriture::pendant(m, [&] {
        m.execute(QStringLiteral("UPDATE hotel_factures SET montant_paye = ?, solde = ?, statut = ? WHERE id = ? AND (ABS(IFNULL(montant_paye, 0) - ?) >= 0.005 "
                                 "OR ABS(IFNULL(solde, 0) - ?) >= 0.005 OR statut IS NOT ?)"),
                  {paye, solde, statut, rid, paye, solde, statut});
    });
}

double nombre(const Requete& r, const char* champ) { return zolt::hotel::reel(r.champ(QString::fromLatin1(champ))); }

// The long-stay tenants' actions; nothing when the action is not one of them.
std::optional<Reponse> locataires(const QString& action, const Requete& r, Transaction& t, HotelLocalStore& s)
{
    const QString iu = r.champ(QStringLiteral("iu"));
    const QString iuLoc = r.champ(QStringLiteral("iu_locataire"));
    const QString idm = r.champ(QStringLiteral("idm"), QStringLiteral("0")), idSuc = r.champ(QStringLiteral("id_suc"), QStringLiteral("0"));
    if (action == QLatin1String("get_locataires")) {
        // Each tenant comes with its rent rows and deposit balance, so the list needs one request:
        // the rows that name it (`enfantsDuParent`). A tenant only a device uploaded comes without
        // them, as it comes without its situation.
        QList<QJsonObject> enLigne;
        for (const auto& l : s.locatairesAvecSituation()) {
            QVariantMap sans = l;
            sans.remove(QStringLiteral("impayes"));
            const double solde = sans.take(QStringLiteral("solde_garantie")).toDouble();
            QJsonObject o = ligneEnTexte(sans);
            QJsonArray lj;
            for (const auto& x : enfantsDuParent(t.db(), liensEnfants[2], idm, {}, l.value(QStringLiteral("iu")).toString(), "periode DESC, id DESC",
                                                 parColonne("periode", false)))
                lj.append(x);
            o.insert(QStringLiteral("loyers"), lj);
            o.insert(QStringLiteral("solde_garantie"), solde);
            enLigne << o;
        }
        return avecLignesEnvoyees(t, QStringLiteral("hotel_locataires"), enLigne, idm, idSuc, {}, parColonne("nom", true, true));
    }
    // A tenant's rows when one is named, in both stores by the tenant's key; the branch's, of both
    // stores, for the import, which names none.
    if (action == QLatin1String("get_loyers") || action == QLatin1String("get_garanties")) {
        const bool loyers = action == QLatin1String("get_loyers");
        const QString table = loyers ? QStringLiteral("hotel_loyers") : QStringLiteral("hotel_garanties");
        if (r.champs.contains(QStringLiteral("iu_locataire")))
            return listeServie(enfantsDuParent(t.db(), liensEnfants[loyers ? 2 : 1], idm, {}, iuLoc, loyers ? "periode DESC, id DESC" : "id DESC",
                                               loyers ? parColonne("periode", false) : plusRecentes));
        const Lignes enLigne = t.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE idm=? AND id_suc=? AND status='0' ORDER BY %2")
                                              .arg(table, loyers ? QStringLiteral("periode DESC, id DESC") : QStringLiteral("id DESC")),
                                          {idm, idSuc});
        return avecLignesEnvoyees(t, table, enLigne, idm, idSuc, {}, loyers ? parColonne("periode", false) : plusRecentes);
    }
    if (action == QLatin1String("solde_garantie")) return Reponse::json({{"status", "success"}, {"solde", s.soldeGarantie(iuLoc)}});
    if (action == QLatin1String("save_locataire")) {
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        const bool nouveau = s.idLocal(QStringLiteral("hotel_locataires"), iu) == 0;
        QVariantMap rec = record(r);
        rec.remove(QStringLiteral("garantie_initiale"));
        rec.remove(QStringLiteral("iu_garantie"));
        s.enregistrer(QStringLiteral("hotel_locataires"), rec);
        const double garantie = nombre(r, "garantie_initiale");
        if (nouveau && garantie > 0) {
            const QVariantMap g{{QStringLiteral("iu"), r.champ(QStringLiteral("iu_garantie"), iu + QStringLiteral("G"))},
                 {QStringLiteral("idm"), r.champ(QStringLiteral("idm"))},
                 {QStringLiteral("id_suc"), r.champ(QStringLiteral("id_suc"))},
                 {QStringLiteral("iu_locataire"), iu},
                 {QStringLiteral("type"), QStringLiteral("depot")},
                 {QStringLiteral("montant"), garantie},
                 {QStringLiteral("devise"), r.champ(QStringLiteral("devise"), QStringLiteral("FC"))},
                 {QStringLiteral("date_op"), zolt::Horloge::maintenant().toString(Qt::ISODateWithMs)},
                 {QStringLiteral("motif"), QStringLiteral("Garantie initiale")},
                 {QStringLiteral("status"), QStringLiteral("0")},
                 {QStringLiteral("etat"), QStringLiteral("ok")}};
            s.mouvementGarantie(g, iu);
        }
        return ok();
    }
    if (action == QLatin1String("supprimer_locataire")) {
        s.supprimer(QStringLiteral("hotel_locataires"), iu);
        return ok();
    }
    if (action == QLatin1String("payer_tranche_loyer")) {
        if (iu.isEmpty() || iuLoc.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        if (s.idLocal(QStringLiteral("hotel_locataires"), iuLoc) == 0) return Reponse::erreur(QStringLiteral("Locataire introuvable."));
        const QVariantMap res = s.trancheLoyer(iu, iuLoc, r.champ(QStringLiteral("periode")), nombre(r, "montant_du"),
                                               nombre(r, "montant_tranche"), nombre(r, "deduit_garantie"),
                                               r.champ(QStringLiteral("devise"), QStringLiteral("FC")), r.champ(QStringLiteral("mode")),
                                               r.champ(QStringLiteral("iu_tranche")));
        QJsonObject o = ligneEnTexte(res);
        o.insert(QStringLiteral("status"), QStringLiteral("success"));
        o.insert(QStringLiteral("montant_paye"), res.value(QStringLiteral("montant_paye")).toDouble());
        return Reponse::json(o);
    }
    if (action == QLatin1String("enregistrer_loyer")) {
        if (iu.isEmpty() || iuLoc.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        const bool ecrit = s.loyerRegularise(iu, iuLoc, r.champ(QStringLiteral("periode")), nombre(r, "montant_du"),
                                             nombre(r, "montant_paye"), r.champ(QStringLiteral("devise"), QStringLiteral("FC")));
        // A month written before its tenant is here keeps the tenant's key all the same (a row
        // written with the tenant's number took it already).
        if (ecrit)
            t.db().execute(QStringLiteral("UPDATE hotel_loyers SET iu_locataire = ?1 WHERE idm = ?2 AND iu = ?3 AND iu_locataire = ''"), {iuLoc, idm, iu});
        return Reponse::json({{"status", "success"}, {"ecrit", ecrit}});
    }
    if (action == QLatin1String("annuler_loyer") || action == QLatin1String("annuler_garantie")) {
        s.supprimer(action == QLatin1String("annuler_loyer") ? QStringLiteral("hotel_loyers") : QStringLiteral("hotel_garanties"), iu);
        return ok();
    }
    if (action == QLatin1String("add_garantie")) {
        if (iu.isEmpty() || iuLoc.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        QVariantMap g = record(r);
        g.insert(QStringLiteral("montant"), nombre(r, "montant"));
        g.insert(QStringLiteral("date_op"), zolt::Horloge::maintenant().toString(Qt::ISODateWithMs));
        s.mouvementGarantie(g, iuLoc);
        return ok();
    }
    return std::nullopt;
}

Reponse traiter(const Requete& r, Transaction& t)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm"), QStringLiteral("0"));
    const QString iu = r.champ(QStringLiteral("iu"));
    const QString idSuc = r.champ(QStringLiteral("id_suc"), QStringLiteral("0"));
    HotelLocalStore s(t, idm, idSuc);

    // Every list is both stores' rows (`avecLignesEnvoyees`), the import's included: it asks without
    // a filter, and takes every live row of the branch.
    if (action == QLatin1String("get_config")) {
        // The settings are the merchant's whatever the branch, the newest first: the one read.
        const Lignes enLigne = t.rawQuery(QStringLiteral("SELECT * FROM hotel_config WHERE idm=? AND status='0' ORDER BY id DESC"), {idm});
        return avecLignesEnvoyees(t, QStringLiteral("hotel_config"), enLigne, idm, idSuc, {Envoyees::Portee::Marchand, {}, {}, {}});
    }
    if (action == QLatin1String("get_chambres"))
        return avecLignesEnvoyees(t, QStringLiteral("hotel_chambres"), s.chambres(), idm, idSuc, {}, parColonne("numero", true, true));
    if (action == QLatin1String("get_tarifs"))
        return avecLignesEnvoyees(t, QStringLiteral("hotel_tarifs"), s.tarifs(), idm, idSuc, {}, parColonne("libelle", true, true));
    if (action == QLatin1String("get_reservations") || action == QLatin1String("get_sejours")) {
        // Of the status asked (the screens ask the pending reservations, the stays of a status);
        // every one for the import, which asks none.
        const bool reservations = action == QLatin1String("get_reservations");
        const QString table = reservations ? QStringLiteral("hotel_reservations") : QStringLiteral("hotel_sejours");
        const char* date = reservations ? "date_debut" : "date_entree";
        const bool filtre = r.champs.contains(QStringLiteral("statut"));
        const QString statut = r.champ(QStringLiteral("statut"));
        const Lignes enLigne = t.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE idm=? AND id_suc=? AND status='0'%2 ORDER BY %3 DESC, id")
                                              .arg(table, filtre ? QStringLiteral(" AND statut=?") : QString(), QLatin1String(date)),
                                          filtre ? QVariantList{idm, idSuc, statut} : QVariantList{idm, idSuc});
        return avecLignesEnvoyees(t, table, enLigne, idm, idSuc, filtre ? ouColonne(QStringLiteral("statut"), statut) : Envoyees{},
                                  parColonne(date, false));
    }
    if (action == QLatin1String("search_clients")) return liste(zolt::hotel::dedupeClients(s.clientsConnus()));
    if (action == QLatin1String("get_consommations")) {
        // A stay's when one is named, in both stores by the stay's key; the branch's, of both
        // stores, for the import.
        if (r.champs.contains(QStringLiteral("iu_sejour")))
            return listeServie(enfantsDuParent(t.db(), liensEnfants[0], idm, idSuc, r.champ(QStringLiteral("iu_sejour")), "date_conso DESC, id DESC",
                                               parColonne("date_conso", false)));
        const Lignes enLigne = t.rawQuery(QStringLiteral("SELECT * FROM hotel_consommations WHERE idm=? AND id_suc=? AND status='0' "
                                                         "ORDER BY date_conso DESC, id DESC"),
                                          {idm, idSuc});
        return avecLignesEnvoyees(t, QStringLiteral("hotel_consommations"), enLigne, idm, idSuc, {}, parColonne("date_conso", false));
    }
    if (action == QLatin1String("get_produits_conso")) {
        if (!t.db().tableExiste(QStringLiteral("produits"))) return liste({});
        return liste(s.produitsConso(r.champ(QStringLiteral("q"))));
    }
    if (action == QLatin1String("ajouter_consommation")) {
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        if (cleConnue(t, QStringLiteral("hotel_consommations"), idm, iu)) return ok();
        // The stay's key stays in the row beside its number here (0 while the stay is not here).
        QVariantMap rec = record(r);
        rec.insert(QStringLiteral("id_sejour"), s.idLocal(QStringLiteral("hotel_sejours"), r.champ(QStringLiteral("iu_sejour"))));
        rec.insert(QStringLiteral("date_conso"), zolt::Horloge::maintenant().toString(Qt::ISODateWithMs));
        s.inserer(QStringLiteral("hotel_consommations"), rec);
        return ok();
    }
    // An invoice's figures are those of every payment the server holds for its key, in either
    // store, each once, whichever store holds the invoice and whatever figures its copy carries.
    const auto figuresTenues = [&t, &idm](QJsonObject& f) {
        figuresDe(f, paiementsTenus(t.db(), idm, texte(f.value(QStringLiteral("iu")))));
        for (const char* c : {"montant_paye", "solde"})
            if (f.value(QLatin1String(c)).isDouble()) f.insert(QLatin1String(c), zolt::nombres::reelCourt(f.value(QLatin1String(c)).toDouble()));
    };
    if (action == QLatin1String("get_factures"))
        return avecLignesEnvoyees(t, tableFactures, s.factures(), idm, idSuc, {}, plusRecentes, figuresTenues);
    if (action == QLatin1String("get_paiements")) {
        // Of one invoice when it is named, else the branch's (the import of the branch's rows).
        const QString facture = r.champ(QStringLiteral("iu_facture"));
        if (!facture.isEmpty()) return avecLignesEnvoyees(t, tablePaiements, s.paiements(facture), idm, idSuc, deLaFacture(facture));
        const Lignes enLigne = t.rawQuery(QStringLiteral("SELECT * FROM hotel_paiements WHERE idm=? AND id_suc=? AND status='0' ORDER BY id DESC"),
                                          {idm, idSuc});
        return avecLignesEnvoyees(t, tablePaiements, enLigne, idm, idSuc);
    }
    if (action == QLatin1String("save_facture")) {
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        QVariantMap rec = record(r);
        const double total = nombre(r, "montant_total");
        rec.insert({{QStringLiteral("montant_total"), total},
                    {QStringLiteral("montant_paye"), 0.0},
                    {QStringLiteral("solde"), total},
                    {QStringLiteral("remise"), nombre(r, "remise")},
                    {QStringLiteral("statut"), QStringLiteral("emise")},
                    {QStringLiteral("date_emission"), rec.value(QStringLiteral("date_creation"))},
                    {QStringLiteral("id_sejour"), s.idLocal(QStringLiteral("hotel_sejours"), r.champ(QStringLiteral("sejour_iu")))}});
        s.insererFacture(rec);
        // Payments a device sent before the invoice count at once.
        tenirFactureEnLigne(t.db(), idm, iu);
        return ok();
    }
    // The copy of the invoice a device uploaded, when there is one: an online action on the invoice
    // stands there too, and the devices download it again.
    const auto copieEnvoyee = [&t, &idm](const QString& facture) -> std::optional<QJsonObject> {
        if (!t.db().tableExiste(QStringLiteral("sync_lignes"))) return std::nullopt;
        return ligneStockee(t.db(), tableFactures, idm, facture);
    };
    if (action == QLatin1String("annuler_facture")) {
        s.annulerFacture(iu);
        if (auto copie = copieEnvoyee(iu); copie && texte(copie->value(QStringLiteral("statut"))) != QLatin1String("annulee")) {
            copie->insert(QStringLiteral("statut"), QStringLiteral("annulee"));
            stockerDans(t.db(), tableFactures, idm, {*copie});
        }
        tenirFactureEnLigne(t.db(), idm, iu);
        return ok();
    }
    if (action == QLatin1String("encaisser_facture")) {
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        const QString facture = r.champ(QStringLiteral("iu_facture"));
        // The invoice is its key's, in either store: a cancellation in either refuses the payment,
        // and the payment takes the invoice's currency when it names none.
        const QVariantMap enLigne = s.facture(facture);
        const std::optional<QJsonObject> copie = copieEnvoyee(facture);
        const QString annulee = QStringLiteral("annulee");
        if (enLigne.value(QStringLiteral("statut")).toString() == annulee || (copie && texte(copie->value(QStringLiteral("statut"))) == annulee))
            return Reponse::erreur(QStringLiteral("Facture annulée : encaissement impossible."));
        QVariantMap p = record(r);
        p.remove(QStringLiteral("iu_facture"));
        p.remove(QStringLiteral("montant_paye"));
        p.remove(QStringLiteral("solde"));
        p.remove(QStringLiteral("statut"));
        p.insert(QStringLiteral("montant"), nombre(r, "montant"));
        p.insert(QStringLiteral("date_paiement"), p.value(QStringLiteral("date_creation")));
        if (p.value(QStringLiteral("devise")).toString().isEmpty()) {
            QString devise = enLigne.value(QStringLiteral("devise")).toString();
            if (devise.isEmpty() && copie) devise = texte(copie->value(QStringLiteral("devise")));
            p.insert(QStringLiteral("devise"), devise.isEmpty() ? QStringLiteral("FC") : devise);
        }
        // The uploaded copy's figures are worked again from every payment held, and stored anew
        // where one changed; the online invoice's row takes the same figures.
        try {
            s.encaisser(p, facture);
        } catch (const zolt::hotel::ErreurHotel& e) {
            return Reponse::erreur(e.message());
        }
        if (copie) stockerDans(t.db(), tableFactures, idm, {*copie});
        tenirFactureEnLigne(t.db(), idm, facture);
        return ok();
    }
    if (action == QLatin1String("supprimer_consommation")) {
        s.supprimer(QStringLiteral("hotel_consommations"), iu);
        return ok();
    }

    static const QHash<QString, QString> tablesSauvees{{"save_config", "hotel_config"},
                                                       {"save_chambre", "hotel_chambres"},
                                                       {"save_tarif", "hotel_tarifs"}};
    if (tablesSauvees.contains(action)) {
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        s.enregistrer(tablesSauvees.value(action), record(r));
        return ok();
    }
    if (action == QLatin1String("delete_chambre") || action == QLatin1String("delete_tarif")) {
        s.supprimer(action == QLatin1String("delete_chambre") ? QStringLiteral("hotel_chambres") : QStringLiteral("hotel_tarifs"), iu);
        return ok();
    }
    if (action == QLatin1String("set_chambre_statut")) {
        s.statutChambre(iu, r.champ(QStringLiteral("statut")));
        return ok();
    }
    if (action == QLatin1String("save_reservation")) {
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        if (r.champ(QStringLiteral("statut"), QStringLiteral("reservee")) == QLatin1String("reservee")) {
            const QString c = conflitPour(s, r, "date_debut", "date_fin", iu);
            if (!c.isEmpty()) return Reponse::erreur(c);
        }
        s.enregistrer(QStringLiteral("hotel_reservations"), record(r));
        return ok();
    }
    if (action == QLatin1String("statut_reservation")) {
        s.statutReservation(iu, r.champ(QStringLiteral("statut")));
        return ok();
    }
    if (action == QLatin1String("save_sejour")) {
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        // A check-in sent again after a lost answer is stored once.
        if (cleConnue(t, QStringLiteral("hotel_sejours"), idm, iu)) return ok();
        const QString c = conflitPour(s, r, "date_entree", "date_sortie_prevue", r.champ(QStringLiteral("reservation_iu")));
        if (!c.isEmpty()) return Reponse::erreur(c);
        QVariantMap rec = record(r);
        rec.insert(QStringLiteral("statut"), QStringLiteral("en_cours"));
        s.inserer(QStringLiteral("hotel_sejours"), rec);
        return ok();
    }
    if (action == QLatin1String("checkout_sejour")) {
        const auto sortie = zolt::hotel::lireInstant(r.champ(QStringLiteral("date_sortie_reelle")));
        if (!s.cloturerSejour(iu, sortie.value_or(zolt::Horloge::maintenant()), zolt::hotel::reel(r.champ(QStringLiteral("nb_unites"))),
                              zolt::hotel::reel(r.champ(QStringLiteral("remise")))))
            return Reponse::erreur(nonEnCours);
        return ok();
    }
    if (action == QLatin1String("annuler_sejour")) {
        if (!s.annulerSejour(iu)) return Reponse::erreur(nonEnCours);
        return ok();
    }
    if (action == QLatin1String("enregistrer_acompte")) {
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        if (cleConnue(t, QStringLiteral("ventes"), idm, iu)) return ok();
        QVariantMap v = record(r);
        const double montant = zolt::hotel::reel(r.champ(QStringLiteral("montant")));
        v.insert({{QStringLiteral("facture"), r.champ(QStringLiteral("reservation_iu"))},
                  {QStringLiteral("qte"), 1.0},
                  {QStringLiteral("pv"), montant},
                  {QStringLiteral("tot_pv"), montant},
                  {QStringLiteral("operation"), QStringLiteral("Sortie")}});
        s.inserer(QStringLiteral("ventes"), v);
        return ok();
    }
    if (action == QLatin1String("get_acompte")) {
        const QVariantMap recu = s.recuAcompte(r.champ(QStringLiteral("reservation_iu")));
        return liste(recu.isEmpty() ? Lignes{} : Lignes{recu});
    }
    if (action == QLatin1String("annuler_acompte")) {
        s.retirerAcompte(r.champ(QStringLiteral("reservation_iu")));
        return ok();
    }
    if (action == QLatin1String("enregistrer_depense")) {
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé manquante."));
        if (!cleConnue(t, QStringLiteral("depenses"), idm, iu)) s.inserer(QStringLiteral("depenses"), record(r));
        return ok();
    }
    if (auto rep = locataires(action, r, t, s)) return *rep;
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse apiHotel(const Requete& r, ServeurDemo& serveur)
{
    auto& db = base(serveur);
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        Transaction t(db, nullptr, Transaction::Marques::Aucune);
        Reponse rep = traiter(r, t);
        db.exec(QStringLiteral("COMMIT"));
        return rep;
    } catch (const zolt::hotel::ErreurHotel& e) {
        db.exec(QStringLiteral("ROLLBACK"));
        return Reponse::erreur(e.message());
    } catch (const std::exception&) {
        // The store's own text names its statements: the front desk reads a message of its own.
        db.exec(QStringLiteral("ROLLBACK"));
        return Reponse::erreur(QStringLiteral("Le serveur n'a pas pu enregistrer cette opération de l'hôtel : rien n'a été modifié."));
    }
}

// The invoice `f` sent over the copy `avant` the server holds keeps the lines the user changed on
// the device that changed them (no road sets an invoice's lines back), and a cancellation is final:
// a copy that does not carry it (the payer's, sent after a payment) leaves it.
void garderFacture(zolt::SqliteDb& m, const QString& idm, const QJsonObject& avant, QJsonObject& f)
{
    static const QSet<QString> lignes{QStringLiteral("lignes_json"), QStringLiteral("montant_total"), QStringLiteral("remise"), QStringLiteral("devise")};
    garderChangements(m, tableFactures, idm, avant, f, lignes);
    if (texte(avant.value(QStringLiteral("statut"))) == QLatin1String("annulee")) f.insert(QStringLiteral("statut"), QStringLiteral("annulee"));
}

void regleFactures(zolt::SqliteDb& m, const QString& idm, const QList<QJsonObject>& lignes, const StockerLignes& stocker)
{
    preparer(m);
    const bool enLigne = m.tableExiste(tableFactures);
    QList<QJsonObject> gardees;
    QStringList cles;
    for (QJsonObject f : lignes) {
        const QString iu = texte(f.value(QStringLiteral("iu")));
        if (!iu.isEmpty()) {
            if (const auto avant = ligneStockee(m, tableFactures, idm, iu)) garderFacture(m, idm, *avant, f);
            // A cancellation made online stands too.
            if (enLigne && !m.query(QStringLiteral("SELECT 1 FROM hotel_factures WHERE idm = ? AND iu = ? AND statut = 'annulee' LIMIT 1"), {idm, iu}).isEmpty())
                f.insert(QStringLiteral("statut"), QStringLiteral("annulee"));
            figuresDe(f, paiementsTenus(m, idm, iu));
            cles << iu;
        }
        gardees << f;
    }
    stocker(gardees);
    for (const QString& iu : std::as_const(cles)) tenirFactureEnLigne(m, idm, iu);
}

// Payments stored: the invoices they leave or join take their figures again (stored anew only
// where one changed).
void reglePaiements(zolt::SqliteDb& m, const QString& idm, const QList<QJsonObject>& lignes, const StockerLignes& stocker)
{
    preparer(m);
    QStringList factures;
    const auto suivre = [&factures](const QJsonObject& p) {
        const QString f = texte(p.value(QStringLiteral("iu_facture")));
        if (!f.isEmpty() && !factures.contains(f)) factures << f;
    };
    const bool enLigne = m.tableExiste(tablePaiements);
    for (const QJsonObject& p : lignes) {
        suivre(p);
        const QString iu = texte(p.value(QStringLiteral("iu")));
        if (const auto avant = ligneStockee(m, tablePaiements, idm, iu)) suivre(*avant);
        // The invoice the online copy of the same payment names, which it may leave.
        if (enLigne && !iu.isEmpty())
            for (const auto& l : m.query(QStringLiteral("SELECT iu_facture FROM hotel_paiements WHERE idm = ? AND iu = ?"), {idm, iu}))
                suivre(QJsonObject{{QStringLiteral("iu_facture"), l.value(QStringLiteral("iu_facture")).toString()}});
    }
    stocker(lignes);
    QList<QJsonObject> aRevoir;
    for (const QString& f : std::as_const(factures))
        if (const auto facture = ligneStockee(m, tableFactures, idm, f)) aRevoir << *facture;
    stockerDans(m, tableFactures, idm, aRevoir);
    for (const QString& f : std::as_const(factures)) tenirFactureEnLigne(m, idm, f);
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_hotel_mobile.php"), apiHotel);
    tenirFigures(tableFactures, regleFactures);
    tenirFigures(tablePaiements, reglePaiements);
});
}
}
