// Pro-formas: the online builder, preview, history and print screens' script, over the proforma
// rows of the synchronisation's row store (by row key), and the batch upload of the lines. The
// figures follow the device's own rules, through the same code.
#include "plateforme/horloge.h"
#include "proforma/proforma_service.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace demo {

namespace {
namespace pf = zolt::proforma;

// Row fields are compared as text throughout this file, so keys and statuses pass through here
// before any test.
QString txt(const QJsonValue& v) { return zolt::texteOuVide(v.toVariant()); }

// The branch's pro-forma lines as stored.
QList<QJsonObject> lignesBranche(ServeurDemo& s, const Requete& r)
{
    QList<QJsonObject> l;
    const QString suc = r.champ(QStringLiteral("id_suc"));
    // The row store is read per merchant, so the branch has to be filtered here. The handlers of
    // api work on this list and never see another branch's rows.
    for (const auto& o : lignesStockees(s, QStringLiteral("proforma"), r.champ(QStringLiteral("idm"))))
        if (txt(o.value(QStringLiteral("id_suc"))) == suc) l << o;
    return l;
}

// A line is open while its status is "3"; validation moves it to "0" and deletion to "1". An empty
// invoice number means no filter on the invoice, so the counts and totals cover the whole branch.
QList<QJsonObject> ouvertes(const QList<QJsonObject>& l, const QString& facture = {})
{
    QList<QJsonObject> r;
    for (const auto& o : l)
        if (txt(o.value(QStringLiteral("status"))) == QLatin1String("3") && (facture.isEmpty() || txt(o.value(QStringLiteral("facture"))) == facture)) r << o;
    return r;
}

// The calculation functions take variant maps while the store works with JSON objects; this
// bridges the two.
QList<QVariantMap> variantes(const QList<QJsonObject>& l)
{
    QList<QVariantMap> r;
    for (const auto& o : l) r << o.toVariantMap();
    return r;
}

void enregistrer(ServeurDemo& s, const Requete& r, const QList<QJsonObject>& lignes)
{
    stockerLignes(s, QStringLiteral("proforma"), r.champ(QStringLiteral("idm")), lignes);
}

// Some figures go out as text, as the real script sends them.
QJsonValue enTexte(double v) { return QString::number(v, 'f', 2); }

// An empty object means that the merchant's branch has no such product. Callers must test for it
// before calculating a line from its prices.
QJsonObject produitServeur(ServeurDemo& s, const Requete& r, const QString& id)
{
    const auto l = stock::base(s).query(QStringLiteral("SELECT * FROM srv_produits WHERE id = ? AND idm = ? AND id_suc = ?"),
                                        {id, r.champ(QStringLiteral("idm")), r.champ(QStringLiteral("id_suc"))});
    return l.isEmpty() ? QJsonObject{} : stock::versJson(l.first());
}

// Reads the rows again instead of taking the caller's list, so it must be called after enregistrer
// for the new figures to include the change. The count and total cover the branch's open lines on
// any invoice, while product_stats covers just the given product. A product with no open line gets
// default figures.
QJsonObject resultatAction(ServeurDemo& s, const Requete& r, const QString& idProduit)
{
    const auto lignes = ouvertes(lignesBranche(s, r));
    const auto f = pf::figuresParProduit(variantes(lignes)).value(idProduit.toLongLong());
    return {{"status", "success"},
            {"product_stats", QJsonObject{{"totalCount", f.totalCount}, {"remise", enTexte(f.remise)}, {"totalMontant", f.totalMontant}}},
            {"count", lignes.size()},
            {"total", enTexte(pf::totalOuvert(variantes(lignes)))}};
}

// The user's open line of the product, or a new one.
QJsonObject ligneDe(const QList<QJsonObject>& lignes, const Requete& r, const QString& idProduit, const QJsonObject& produit, const QString& iu)
{
    // The match is on the product, and on the invoice number when the request gives one. A line
    // found here keeps its own iu, so saving it updates that row instead of adding a second one
    // for the product.
    for (const auto& o : ouvertes(lignes, r.champ(QStringLiteral("facture"))))
        if (txt(o.value(QStringLiteral("id_produit"))) == idProduit) return o;
    const QDateTime t = zolt::Horloge::maintenant();
    // Status "3" makes the new line open. The quantity, totals and tax are left out: poser must
    // fill them before the line is saved. The request's iu becomes the row key, and a key is
    // generated when none was sent.
    return {{"produit", produit.value(QStringLiteral("produit"))}, {"id_produit", idProduit}, {"pa", pf::nombre(produit.value(QStringLiteral("pa")))},
            {"pv", pf::nombre(produit.value(QStringLiteral("pv")))}, {"mois", t.toString(QStringLiteral("MM"))},
            {"annee", t.toString(QStringLiteral("yyyy"))}, {"id_categorie", produit.value(QStringLiteral("id_categorie"))},
            {"facture", r.champ(QStringLiteral("facture"))}, {"remise", 0}, {"user", r.champ(QStringLiteral("user"))}, {"status", "3"},
            {"idm", r.champ(QStringLiteral("idm"))}, {"id_suc", r.champ(QStringLiteral("id_suc"))}, {"mode_paiement", "Cash"},
            {"operation", "Sortie"}, {"id_user", r.champ(QStringLiteral("id_user"))}, {"barcode", produit.value(QStringLiteral("barcode"))},
            {"iu", iu.isEmpty() ? pf::nouvelleCle() : iu}, {"nature", ""}, {"etat", "ok"}, {"id_enligne", 1},
            {"date_operation", t.toString(QStringLiteral("yyyy-MM-dd"))}};
}

// Writes the calculated figures over the old ones and moves the operation date to today. The price
// and the discount aren't touched, because a tap leaves them as they are; an update sets them
// itself.
void poser(QJsonObject& l, const pf::CalculLigne& c)
{
    l.insert(QStringLiteral("qte"), c.qte);
    l.insert(QStringLiteral("tot_pa"), c.totPa);
    l.insert(QStringLiteral("tot_pv"), c.totPv);
    l.insert(QStringLiteral("tva"), c.tva);
    l.insert(QStringLiteral("date_operation"), zolt::Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd")));
}

// A tap's key is recorded once: the same request received again (a connection dropped and the
// request sent anew) adds nothing.
bool premierAjout(ServeurDemo& s, const QString& idm, const QString& iu)
{
    // Without a key a repeat can't be recognised, so the request counts as new each time.
    if (iu.isEmpty()) return true;
    zolt::SqliteDb& db = s.stockage();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS srv_proforma_ajouts (idm TEXT NOT NULL, iu TEXT NOT NULL, PRIMARY KEY (idm, iu))"));
    // OR IGNORE makes a known pair of merchant and key change no row. The result is 1 the first
    // time and 0 on a repeat, so the test and the recording are one statement.
    return db.execute(QStringLiteral("INSERT OR IGNORE INTO srv_proforma_ajouts VALUES (?, ?)"), {idm, iu}) == 1;
}

// Runs one action per request, chosen by the action field. The merchant is checked first because
// every read and write below depends on it. The product list returns before the pro-forma rows are
// loaded; the later actions share a single copy of the branch's rows, taken before any change they
// make.
Reponse api(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    if (action == QLatin1String("get_produits")) {
        QJsonArray data;
        for (const auto& l : stock::base(s).query(QStringLiteral("SELECT * FROM srv_produits WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY id"), {idm, suc}))
            data.append(stock::versJson(l));
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    const auto lignes = lignesBranche(s, r);
    if (action == QLatin1String("get_proforma_stats_batch")) {
        // The figures are worked out once for all open lines, then picked by product, so a long
        // list of ids doesn't repeat the calculation.
        const auto f = pf::figuresParProduit(variantes(ouvertes(lignes)));
        QJsonArray data;
        // Empty parts are skipped: "12,,15" gives 12 and 15. An id without open lines is left out
        // of the reply instead of being sent with zeros.
        for (const auto& id : r.champ(QStringLiteral("ids")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!f.contains(id.toLongLong())) continue;
            const auto x = f.value(id.toLongLong());
            // Here totalCount is text and remise a number, the reverse of resultatAction. An empty
            // nature goes out as null.
            data.append(QJsonObject{{"id_produit", id}, {"totalCount", enTexte(x.totalCount)}, {"remise", x.remise},
                                    {"totalMontant", x.totalMontant}, {"nature", x.nature.isEmpty() ? QJsonValue() : QJsonValue(x.nature)}});
        }
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    if (action == QLatin1String("get_proforma_count")) return Reponse::json({{"status", "success"}, {"count", ouvertes(lignes).size()}});
    if (action == QLatin1String("get_proforma_total"))
        return Reponse::json({{"status", "success"}, {"total", enTexte(pf::totalOuvert(variantes(ouvertes(lignes))))}});
    if (action == QLatin1String("add_proforma") || action == QLatin1String("update_proforma")) {
        const bool ajout = action == QLatin1String("add_proforma");
        // The two actions name the product field differently: id_produit for an add, produit_id
        // for an update.
        const QString id = r.champ(ajout ? QStringLiteral("id_produit") : QStringLiteral("produit_id"));
        const QJsonObject produit = produitServeur(s, r, id);
        if (produit.isEmpty()) return Reponse::erreur(QStringLiteral("Produit non trouvé."));
        QJsonObject l = ligneDe(lignes, r, id, produit, r.champ(QStringLiteral("iu")));
        // The key is recorded after the product is found, so a refused add doesn't use it up. A
        // repeated add still answers with the current figures, as the first one did. For an update
        // the test stops at ajout and no key is recorded.
        if (ajout && !premierAjout(s, idm, r.champ(QStringLiteral("iu")))) return Reponse::json(resultatAction(s, r, id));
        if (ajout) {
            // A tap starts from the quantity already on the line, so handling the same one twice
            // would count it twice; premierAjout prevents that for keyed requests.
            poser(l, pf::calculTap(produit.toVariantMap(), pf::nombre(l.value(QStringLiteral("qte")))));
            l.insert(QStringLiteral("nature"), produit.value(QStringLiteral("nature")));
        } else {
            // The stored quantity isn't passed: the new quantity, discount and price come from the
            // request.
            const auto c = pf::calculModification(produit.toVariantMap(), pf::nombre(QVariant(r.champ(QStringLiteral("new_qte")))),
                                                  pf::nombre(QVariant(r.champ(QStringLiteral("new_remise")))), pf::nombre(QVariant(r.champ(QStringLiteral("new_pv")))));
            poser(l, c);
            // The price and discount are taken from the calculation's result, not straight from
            // the request, so they agree with the totals saved beside them.
            l.insert(QStringLiteral("pv"), c.pv);
            l.insert(QStringLiteral("remise"), c.remise);
            l.insert(QStringLiteral("produit"), r.champ(QStringLiteral("produit")));
            l.insert(QStringLiteral("nature"), r.champ(QStringLiteral("nature")));
        }
        // The save must come before resultatAction, which reads the store again.
        enregistrer(s, r, {l});
        return Reponse::json(resultatAction(s, r, id));
    }
    if (action == QLatin1String("get_proforma_list")) {
        QJsonArray data;
        for (const auto& o : ouvertes(lignes, r.champ(QStringLiteral("facture")))) data.append(o);
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    if (action == QLatin1String("search_clients")) {
        QJsonArray data;
        const QString q = r.champ(QStringLiteral("query"));
        for (const auto& c : lignesStockees(s, QStringLiteral("clients"), idm)) {
            // An empty query is contained in every name, so it returns the first clients of the
            // branch, up to the limit of five below.
            if (txt(c.value(QStringLiteral("id_suc"))) != suc || !txt(c.value(QStringLiteral("client"))).contains(q, Qt::CaseInsensitive)) continue;
            data.append(QJsonObject{{"client", c.value(QStringLiteral("client"))}, {"tel", c.value(QStringLiteral("tel"))},
                                    {"adresse", c.value(QStringLiteral("adresse"))}});
            if (data.size() == 5) break;
        }
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    if (action == QLatin1String("validate_proforma")) {
        const QString facture = r.champ(QStringLiteral("facture"));
        // The number is compared with the branch's lines whatever their status, so a deleted
        // pro-forma keeps its number reserved. The check runs before any line is changed, so a
        // refusal leaves the store as it was.
        for (const auto& o : lignes)
            if (txt(o.value(QStringLiteral("facture"))) == facture) return Reponse::erreur(QStringLiteral("Ce numéro de facture existe déjà."));
        QList<QJsonObject> maj;
        // Each open line of the branch joins the pro-forma, whatever invoice number it carried.
        // The loop works on copies that keep their iu, so the save replaces the same rows.
        for (QJsonObject o : ouvertes(lignes)) {
            o.insert(QStringLiteral("status"), "0");
            o.insert(QStringLiteral("client"), r.champ(QStringLiteral("client")));
            o.insert(QStringLiteral("tel_client"), r.champ(QStringLiteral("tel")));
            o.insert(QStringLiteral("facture"), facture);
            // These two fields held "Sortie" and "Cash" since the line was created; from
            // validation on they carry the request's devise and detail.
            o.insert(QStringLiteral("operation"), r.champ(QStringLiteral("devise")));
            o.insert(QStringLiteral("mode_paiement"), r.champ(QStringLiteral("detail")));
            maj << o;
        }
        enregistrer(s, r, maj);
        return Reponse::json({{"status", "success"}, {"message", "Proforma validée"}});
    }
    if (action == QLatin1String("get_proforma_facture")) {
        QJsonArray data;
        double remise = 0, tva = 0;
        for (const auto& o : lignes) {
            if (txt(o.value(QStringLiteral("facture"))) != r.champ(QStringLiteral("facture"))) continue;
            const double q = pf::nombre(o.value(QStringLiteral("qte"))), pv = pf::nombre(o.value(QStringLiteral("pv")));
            // The line total is before discount and tax, which are summed apart below. A quantity
            // of 3 at 10.5 gives a pv of "10.50" as text and a total of 31.5 as a number.
            data.append(QJsonObject{{"nature", o.value(QStringLiteral("nature"))}, {"produit", o.value(QStringLiteral("produit"))},
                                    {"qte", q}, {"pv", QString::number(pv, 'f', 2)}, {"total", q * pv}});
            remise += pf::nombre(o.value(QStringLiteral("remise")));
            tva += pf::nombre(o.value(QStringLiteral("tva")));
        }
        return Reponse::json({{"status", "success"}, {"data", data}, {"totalRemise", enTexte(remise)}, {"totalTva", tva}});
    }
    if (action == QLatin1String("get_proforma_historique")) {
        QHash<QString, double> totaux;
        QList<QJsonObject> entrees;
        QSet<QString> vues;
        for (const auto& o : lignes) {
            if (txt(o.value(QStringLiteral("status"))) != QLatin1String("0")) continue;
            const QString f = txt(o.value(QStringLiteral("facture")));
            // Totals add up per invoice. A line of 3 at 10 with a discount of 2 and a tax of 1
            // gives 29; a second line of 2 at 5 brings the invoice to 39.
            totaux[f] += pf::nombre(o.value(QStringLiteral("pv"))) * pf::nombre(o.value(QStringLiteral("qte"))) -
                         pf::nombre(o.value(QStringLiteral("remise"))) + pf::nombre(o.value(QStringLiteral("tva")));
            // One entry is kept per invoice, client and date. The null character between the parts
            // stops different values from joining into the same key, as "1" with "23" and "12"
            // with "3" would.
            const QString cle = f + QChar(0) + txt(o.value(QStringLiteral("client"))) + QChar(0) + txt(o.value(QStringLiteral("date_operation")));
            if (vues.contains(cle)) continue;
            vues << cle;
            entrees << QJsonObject{{"facture", f}, {"client", o.value(QStringLiteral("client"))}, {"date_operation", o.value(QStringLiteral("date_operation"))}};
        }
        QJsonArray data;
        // A second pass is needed because an invoice's total is complete only after the last line
        // is read. The list keeps the order in which entries were first met, which the hash of
        // totals doesn't.
        for (QJsonObject e : entrees) {
            e.insert(QStringLiteral("total"), enTexte(totaux.value(txt(e.value(QStringLiteral("facture"))))));
            data.append(e);
        }
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    if (action == QLatin1String("delete_proforma_bon")) {
        QList<QJsonObject> maj;
        for (QJsonObject o : lignes) {
            // Lines already deleted are skipped, so repeating the request rewrites nothing. Open
            // and validated lines are both taken.
            if (txt(o.value(QStringLiteral("facture"))) != r.champ(QStringLiteral("facture")) || txt(o.value(QStringLiteral("status"))) == QLatin1String("1")) continue;
            // The row stays in the store under status "1", which takes it out of the open lines
            // and the history.
            o.insert(QStringLiteral("status"), "1");
            maj << o;
        }
        enregistrer(s, r, maj);
        return Reponse::json({{"status", "success"}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse syncProformas(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("proformas")).toUtf8(), &e);
    // Text that can't be parsed gives a document that isn't an array, so this one test covers both
    // broken JSON and a wrong shape.
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("proformas invalide"));
    QList<QJsonObject> lignes;
    for (const auto& v : d.array()) {
        QJsonObject o = v.toObject();
        // A row without a key can't be matched on a later upload, so it is skipped. An element
        // that isn't an object becomes an empty one and is dropped here too.
        if (zolt::valeurVide(o.value(QStringLiteral("iu")).toVariant())) continue;
        o.insert(QStringLiteral("etat"), "ok");
        lignes << o;
    }
    // Stored by row key: the same rows sent again change nothing.
    stockerLignes(s, QStringLiteral("proforma"), idm, lignes);
    // Counts the rows kept, not those sent: five rows with one lacking its iu are reported as 4.
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 ligne(s) reçue(s)").arg(lignes.size())}});
}

Inscription inscriptionProforma([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_proforma.php"), api);
    s.route(QStringLiteral("/zolt/mob/sync_proformas.php"), syncProformas);
});
}
}
