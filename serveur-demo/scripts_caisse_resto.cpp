// The restaurant till's script: tables, waiters and the tables' open carts kept in the one row
// store (cart lines are `ventes` rows with status "3" keyed by `tableid`, the rows the checkout's
// script reads too), the order tickets' pending units, the checkout of a table under its invoice
// number, and the manual downloads of tables and waiters. Each write that must not repeat is
// applied once by its key: a line's `iu`, a ticket marking's `cle`, the sale's `facture`.
#include "codes_produits.h"
#include "scripts_caisse_resto.h"
#include "scripts_factures.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <cmath>

namespace demo {

namespace caisse_resto {

QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

double nombre(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

zolt::SqliteDb& cles(ServeurDemo& s)
{
    auto& db = s.stockage();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS caisse_resto_cles (cle TEXT PRIMARY KEY)"));
    return db;
}

// True the first time a key is seen.
bool premiereFois(ServeurDemo& s, const QString& cle)
{
    return cles(s).execute(QStringLiteral("INSERT OR IGNORE INTO caisse_resto_cles (cle) VALUES (?)"), {cle}) == 1;
}

bool dejaVu(ServeurDemo& s, const QString& cle)
{
    return cles(s).scalaire(QStringLiteral("SELECT COUNT(*) FROM caisse_resto_cles WHERE cle = ?"), {cle}).toInt() > 0;
}

namespace {
bool sansCle(const QString& iu) { return iu.trimmed().isEmpty() || iu == QLatin1String("no") || iu == QLatin1String("0") || iu == QLatin1String("null"); }

// The product copy the scripts hold of an id, as stored (its code the one it was sent with).
QVariantMap copieParId(ServeurDemo& s, const QString& idm, const QString& id)
{
    for (const auto& p : lignes_recues::lire(s, QStringLiteral("produits"), idm))
        if (texte(p.value("id")) == id) return p;
    return {};
}
}

// A product copy under the code its product holds now, found by the product's key: a copy sent by a
// device that had not yet received a change of its code, or kept from before it, is that product.
// (`registre` is the store that holds the record of the products' codes.)
QVariantMap produitSuivi(zolt::SqliteDb& registre, const QString& idm, QVariantMap p)
{
    const QString bc = texte(p.value("barcode")), iu = texte(p.value("iu"));
    // A code no product ever gave up names whoever holds it: nothing more to read.
    if (!codes::aChange(registre, idm, bc)) return p;
    const QString actuel = codes::codeActuel(registre, idm, texte(p.value("id_suc")), bc, sansCle(iu) ? QString() : iu);
    if (actuel != bc) p[QStringLiteral("barcode")] = actuel;
    return p;
}

// A cart line under the code its product holds now: the product the line names by its id (its key),
// else the product that held the code sent at the line's moment. A line ordered under a code its
// product gave up, or left on a table across the change, is that product's line.
QVariantMap ligneSuivie(ServeurDemo& s, zolt::SqliteDb& registre, const QString& idm, QVariantMap l)
{
    const QString bc = texte(l.value("barcode"));
    if (!codes::aChange(registre, idm, bc)) return l;
    const QString id = texte(l.value("id_produit"));
    const QString iu = id.isEmpty() ? QString() : texte(copieParId(s, idm, id).value("iu"));
    const QString actuel = codes::codeActuel(registre, idm, texte(l.value("id_suc")), bc, sansCle(iu) ? QString() : iu,
                                             codes::momentDe(QJsonObject::fromVariantMap(l)));
    if (actuel != bc) l[QStringLiteral("barcode")] = actuel;
    return l;
}

// Cart lines and product copies go to the store under the code their product holds now; a line
// kept under the code it was ordered with is replaced by it, so that the table holds it once.
void ecrire(ServeurDemo& s, const QString& table, const QString& idm, const QVariantMap& ligne)
{
    QVariantMap l = ligne;
    if (table == QLatin1String("produits")) l = produitSuivi(stock::base(s), idm, l);
    if (table == QLatin1String("ventes")) {
        l = ligneSuivie(s, stock::base(s), idm, l);
        lignes_recues::retirerSousAutreCode(s, idm, texte(l.value("iu")), texte(l.value("barcode")));
    }
    lignes_recues::stocker(s, table, idm, QJsonArray{QJsonObject::fromVariantMap(l)});
}

// Live rows of a table of the branch (an empty branch: every branch); products under the code they
// hold now.
QList<QVariantMap> vivantes(ServeurDemo& s, const QString& table, const QString& idm, const QString& suc)
{
    QList<QVariantMap> r;
    zolt::SqliteDb* registre = table == QLatin1String("produits") ? &stock::base(s) : nullptr;
    for (const auto& l : lignes_recues::lire(s, table, idm))
        if (texte(l.value("status")) == QLatin1String("0") && (suc.isEmpty() || texte(l.value("id_suc")) == suc))
            r << (registre ? produitSuivi(*registre, idm, l) : l);
    return r;
}

// The table's open cart lines, each under the code its product holds now.
QList<QVariantMap> panier(ServeurDemo& s, const QString& idm, const QString& suc, const QString& tableid)
{
    QList<QVariantMap> r;
    zolt::SqliteDb& registre = stock::base(s);
    for (const auto& l : lignes_recues::lire(s, QStringLiteral("ventes"), idm))
        if (texte(l.value("status")) == QLatin1String("3") && texte(l.value("tableid")) == tableid && (suc.isEmpty() || texte(l.value("id_suc")) == suc))
            r << ligneSuivie(s, registre, idm, l);
    return r;
}

// A table row as the till reads it: the server's `id` of a table is its row key.
QJsonObject tableJson(QVariantMap t)
{
    t.insert(QStringLiteral("id"), texte(t.value("iu")));
    return QJsonObject::fromVariantMap(t);
}

std::optional<QVariantMap> tableParId(ServeurDemo& s, const QString& idm, const QString& id)
{
    for (const auto& t : lignes_recues::lire(s, QStringLiteral("tbl"), idm))
        if (texte(t.value("iu")) == id) return t;
    return std::nullopt;
}

QJsonArray versTableau(const QList<QVariantMap>& l)
{
    QJsonArray a;
    for (const auto& v : l) a.append(QJsonObject::fromVariantMap(v));
    return a;
}

Reponse succes(const QJsonObject& plus)
{
    QJsonObject o{{"status", "success"}};
    for (auto it = plus.begin(); it != plus.end(); ++it) o.insert(it.key(), it.value());
    return Reponse::json(o);
}

double ttcLigne(const QVariantMap& l) { return nombre(l.value("tot_pv")) + nombre(l.value("tva")) - nombre(l.value("remise")); }

// The kind of order ticket a line goes on, by the category name the till wrote on it.
bool duGenre(const QVariantMap& l, const QString& categorie) { return texte(l.value("categorie_resto")).toUpper() == categorie.toUpper(); }

QVariantMap produitParId(ServeurDemo& s, const QString& idm, const QString& id)
{
    const QVariantMap p = copieParId(s, idm, id);
    return p.isEmpty() ? p : produitSuivi(stock::base(s), idm, p);
}

// Adds the sale's figures to the customer of the merchant found by name, then telephone.
void crediterClient(ServeurDemo& s, const Requete& r, const QString& idm, const QString& suc, double total, double recu, double restant)
{
    const QString nom = r.champ(QStringLiteral("client")), tel = r.champ(QStringLiteral("phone"));
    std::optional<QVariantMap> fiche;
    const auto clients = lignes_recues::lire(s, QStringLiteral("clients"), idm);
    for (const auto& c : clients)
        if (!nom.isEmpty() && texte(c.value("client")) == nom) { fiche = c; break; }
    if (!fiche)
        for (const auto& c : clients)
            if (!tel.isEmpty() && texte(c.value("tel")) == tel) { fiche = c; break; }
    QVariantMap c = fiche.value_or(QVariantMap{{"client", nom}, {"tel", tel}, {"idm", idm}, {"id_suc", suc}, {"status", "0"},
                                                {"iu", r.champ(QStringLiteral("facture")) + QStringLiteral("C")}});
    c["montant"] = nombre(c.value("montant")) + total;
    c["montant_paye"] = nombre(c.value("montant_paye")) + recu;
    const double reste = nombre(c.value("montant_restant")) + restant;
    c["montant_restant"] = reste;
    c["status_commande"] = reste > 0.01 ? QStringLiteral("encours") : QStringLiteral("clos");
    c["numero_ticket"] = r.champ(QStringLiteral("facture"));
    c["date_depot"] = r.champ(QStringLiteral("today"));
    c["date_retrait"] = r.champ(QStringLiteral("today"));
    ecrire(s, QStringLiteral("clients"), idm, c);
}

Reponse valider(const Requete& r, ServeurDemo& s, const QString& idm, const QString& suc)
{
    const QString facture = r.champ(QStringLiteral("facture")), tableid = r.champ(QStringLiteral("tableid"));
    if (facture.isEmpty()) return Reponse::erreur(QStringLiteral("Numéro de facture manquant."));
    // A repeat of a recorded sale changes nothing.
    if (dejaVu(s, QStringLiteral("facture|") + idm + QLatin1Char('|') + facture)) return succes({{"message", QStringLiteral("Vente déjà enregistrée")}});
    const auto lignes = panier(s, idm, suc, tableid);
    if (lignes.isEmpty()) return Reponse::erreur(QStringLiteral("Aucun article à encaisser pour cette table."));
    const double total = nombre(r.champ(QStringLiteral("total"))), recu = nombre(r.champ(QStringLiteral("montant")));
    const bool credit = recu < total - 0.01;
    const double restant = credit ? std::max(0.0, total - recu) : 0;
    for (auto l : lignes) {
        l["status"] = credit ? QStringLiteral("5") : QStringLiteral("0");
        l["facture"] = facture;
        l["client"] = r.champ(QStringLiteral("client"));
        l["tel_client"] = r.champ(QStringLiteral("phone"));
        l["mode_paiement"] = r.champ(QStringLiteral("mode_paiement"));
        l["heure"] = r.champ(QStringLiteral("heure"));
        ecrire(s, QStringLiteral("ventes"), idm, l);
    }
    crediterClient(s, r, idm, suc, total, recu, restant);
    if (credit && recu > 0)
        ecrire(s, QStringLiteral("journaliers"), idm,
               {{"client", r.champ(QStringLiteral("client"))}, {"facture", facture}, {"mode_paiement", r.champ(QStringLiteral("mode_paiement"))},
                {"user", r.champ(QStringLiteral("user"))}, {"idm", idm}, {"id_suc", suc}, {"montant", recu}, {"status", "0"},
                {"iu", facture + QStringLiteral("J")}, {"devise", r.champ(QStringLiteral("devise"))}, {"date_operation", r.champ(QStringLiteral("today"))}});
    if (auto t = tableParId(s, idm, tableid)) {
        (*t)["serveur"] = QStringLiteral("no");
        ecrire(s, QStringLiteral("tbl"), idm, *t);
    }
    premiereFois(s, QStringLiteral("facture|") + idm + QLatin1Char('|') + facture);
    return succes({{"facture", facture}});
}

// One unit of a product on the table: a new line, or the product's open line grown by one at
// its own prices.
Reponse enregistrer(const Requete& r, ServeurDemo& s, const QString& idm, const QString& suc)
{
    const QString iu = r.champ(QStringLiteral("iu")), tableid = r.champ(QStringLiteral("tableid"));
    if (iu.isEmpty() || tableid.isEmpty()) return Reponse::erreur(QStringLiteral("Données de vente incomplètes"));
    if (dejaVu(s, QStringLiteral("ligne|") + iu)) return succes({{"message", QStringLiteral("Déjà enregistrée")}});
    const QString idProduit = r.champ(QStringLiteral("id_produit"));
    const QVariantMap produit = produitParId(s, idm, idProduit);
    const bool libre = r.champ(QStringLiteral("vendresansstock")) == QLatin1String("oui") || r.champ(QStringLiteral("vente_stock_insuffisant")) == QLatin1String("oui");
    if (r.champ(QStringLiteral("nature")) == QLatin1String("Produit") && !libre && !produit.isEmpty() && !(nombre(produit.value("qte")) > 0))
        return Reponse::erreur(QStringLiteral("Quantité insuffisante dans le stock pour ce produit"));
    QList<QVariantMap> existantes;
    for (const auto& l : panier(s, idm, suc, tableid))
        if (texte(l.value("id_produit")) == idProduit) existantes << l;
    const double pvProduit = nombre(r.champ(QStringLiteral("pv"))), paProduit = nombre(r.champ(QStringLiteral("pa")));
    const double taux = nombre(r.champ(QStringLiteral("tva_pct")));
    if (existantes.isEmpty()) {
        QVariantMap l;
        for (const char* c : {"id_produit", "tableid", "facture", "produit", "nature", "barcode", "id_categorie", "categorie_resto", "devise", "serveur",
                              "id_user", "user", "iu", "mois", "annee", "date_operation"})
            l[QString::fromLatin1(c)] = r.champ(QString::fromLatin1(c));
        l["pv"] = pvProduit;
        l["pa"] = paProduit;
        l["pv_gros"] = pvProduit;
        l["qte"] = 1;
        l["qte_par_gros"] = 1;
        l["qte_vente"] = 1.0;
        l["unite_vente"] = QStringLiteral("detail");
        l["tot_pv"] = pvProduit;
        l["tot_pa"] = paProduit;
        l["tva"] = pvProduit * taux / 100;
        l["remise"] = 0.0;
        l["status"] = QStringLiteral("3");
        l["operation"] = QStringLiteral("Sortie");
        l["mode_paiement"] = QStringLiteral("Cash");
        l["print_resto"] = QStringLiteral("no");
        l["idm"] = idm;
        l["id_suc"] = suc;
        l["vendre_sans_stock"] = r.champ(QStringLiteral("vendresansstock"));
        ecrire(s, QStringLiteral("ventes"), idm, l);
    } else {
        QVariantMap l = existantes.first();
        if (texte(l.value("unite_vente")) == QLatin1String("gros")) return Reponse::erreur(QStringLiteral("Ligne en gros : modifiez la quantité depuis le panier."));
        double q = 0, attente = 0;
        for (const auto& e : existantes) {
            q += nombre(e.value("qte"));
            attente += nombre(e.value("qte_par_gros"));
        }
        for (int i = 1; i < existantes.size(); ++i) {
            QVariantMap e = existantes.at(i);
            e["status"] = QStringLiteral("1");
            ecrire(s, QStringLiteral("ventes"), idm, e);
        }
        // A repeated tap keeps the line's own prices.
        const double pv = nombre(l.value("pv")), pa = nombre(l.value("pa"));
        q += 1;
        l["qte"] = q;
        l["qte_par_gros"] = std::floor(attente) + 1;
        l["qte_vente"] = q;
        l["tot_pv"] = pv * q;
        l["tot_pa"] = pa * q;
        l["tva"] = pv * taux / 100 * q;
        l["date_operation"] = r.champ(QStringLiteral("date_operation"));
        ecrire(s, QStringLiteral("ventes"), idm, l);
    }
    premiereFois(s, QStringLiteral("ligne|") + iu);
    return succes();
}

// The product's line set from the editor; the units already sent stay sent.
Reponse modifier(const Requete& r, ServeurDemo& s, const QString& idm, const QString& suc)
{
    const QString tableid = r.champ(QStringLiteral("tableid")), idProduit = r.champ(QStringLiteral("id_produit"));
    if (tableid.isEmpty()) return Reponse::erreur(QStringLiteral("Table manquante."));
    QList<QVariantMap> existantes;
    for (const auto& l : panier(s, idm, suc, tableid))
        if (texte(l.value("id_produit")) == idProduit) existantes << l;
    const double u = nombre(r.champ(QStringLiteral("qte_converti")));
    double somme = 0, attente = 0;
    for (const auto& e : existantes) {
        somme += nombre(e.value("qte"));
        attente += nombre(e.value("qte_par_gros"));
    }
    const double envoyes = std::max(0.0, somme - attente);
    QVariantMap l = existantes.isEmpty() ? QVariantMap{{"status", "3"}, {"idm", idm}, {"id_suc", suc}, {"print_resto", "no"}, {"operation", "Sortie"},
                                                       {"mode_paiement", "Cash"}}
                                         : existantes.first();
    for (int i = 1; i < existantes.size(); ++i) {
        QVariantMap e = existantes.at(i);
        e["status"] = QStringLiteral("1");
        ecrire(s, QStringLiteral("ventes"), idm, e);
    }
    for (const char* c : {"id_produit", "tableid", "facture", "produit", "unite_vente", "nature", "barcode", "id_categorie", "devise", "serveur", "id_user",
                          "user", "mois", "annee", "date_operation"})
        l[QString::fromLatin1(c)] = r.champ(QString::fromLatin1(c));
    for (const char* c : {"pv_gros", "pv", "pa", "remise", "tva", "tot_pa", "tot_pv"}) l[QString::fromLatin1(c)] = nombre(r.champ(QString::fromLatin1(c)));
    l["qte"] = u;
    l["qte_vente"] = nombre(r.champ(QStringLiteral("qte_controller")));
    l["qte_par_gros"] = existantes.isEmpty() ? u : std::max(0.0, u - envoyes);
    // The line keeps its row key in the store; the editor's new key only names the change.
    if (existantes.isEmpty()) l["iu"] = r.champ(QStringLiteral("iu"));
    ecrire(s, QStringLiteral("ventes"), idm, l);
    return succes();
}

Reponse commandesCategorie(const Requete& r, ServeurDemo& s, const QString& idm, const QString& suc)
{
    const QString categorie = r.champ(QStringLiteral("categorie"));
    QJsonArray data, prises;
    double remise = 0, tva = 0;
    QList<QPair<QPair<QString, double>, QPair<double, double>>> groupes;   // (produit, pv) -> (qte, total)
    for (const auto& l : panier(s, idm, suc, r.champ(QStringLiteral("tableid")))) {
        if (!duGenre(l, categorie)) continue;
        remise += nombre(l.value("remise"));
        tva += nombre(l.value("tva"));
        const double q = nombre(l.value("qte_par_gros")), pv = nombre(l.value("pv"));
        if (!(q > 0)) continue;
        prises.append(QJsonObject{{"iu", texte(l.value("iu"))}, {"qte", q}});
        const QPair<QString, double> cle{texte(l.value("produit")), pv};
        auto it = std::find_if(groupes.begin(), groupes.end(), [&](const auto& g) { return g.first == cle; });
        if (it == groupes.end()) groupes.append({cle, {q, q * pv}});
        else {
            it->second.first += q;
            it->second.second += q * pv;
        }
    }
    for (const auto& g : groupes)
        data.append(QJsonObject{{"produit", g.first.first}, {"pv", g.first.second}, {"qte", g.second.first}, {"total", g.second.second}});
    return succes({{"data", data}, {"prises", prises}, {"totalRemise", remise}, {"totalTva", tva}});
}

// Lowers the pending units the printed ticket carried (`imprimes`: the line keys and units),
// once per `cle`; without a list, every pending unit of the kind.
Reponse marquer(const Requete& r, ServeurDemo& s, const QString& idm, const QString& suc)
{
    const QString cle = r.champ(QStringLiteral("cle"));
    if (!cle.isEmpty() && dejaVu(s, QStringLiteral("marque|") + cle)) return succes({{"message", QStringLiteral("Déjà marqué")}});
    const bool ok = r.champ(QStringLiteral("set_print")) == QLatin1String("oui");
    const QString categorie = r.champ(QStringLiteral("categorie"));
    QMap<QString, double> imprimes;
    const bool liste = r.champs.contains(QStringLiteral("imprimes"));
    for (const auto& v : QJsonDocument::fromJson(r.champ(QStringLiteral("imprimes")).toUtf8()).array())
        imprimes[v.toObject().value("iu").toString()] += v.toObject().value("qte").toDouble();
    for (auto l : panier(s, idm, suc, r.champ(QStringLiteral("tableid")))) {
        if (!duGenre(l, categorie)) continue;
        const QString iu = texte(l.value("iu"));
        if (liste && !imprimes.contains(iu)) continue;
        const double pris = liste ? imprimes.value(iu) : nombre(l.value("qte_par_gros"));
        l["qte_par_gros"] = std::max(0.0, nombre(l.value("qte_par_gros")) - pris);
        if (ok) l["print_resto"] = QStringLiteral("ok");
        ecrire(s, QStringLiteral("ventes"), idm, l);
    }
    if (!cle.isEmpty()) premiereFois(s, QStringLiteral("marque|") + cle);
    return succes();
}

Reponse repondre(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QString tableid = r.champ(QStringLiteral("tableid"));

    if (action == QLatin1String("get_tables")) {
        QJsonArray a;
        for (const auto& t : vivantes(s, QStringLiteral("tbl"), idm, suc)) a.append(tableJson(t));
        return succes({{"data", a}});
    }
    if (action == QLatin1String("get_produits")) {
        QList<QVariantMap> l;
        for (const auto& p : vivantes(s, QStringLiteral("produits"), idm, suc))
            if (texte(p.value("nature")) != QLatin1String("Consommable")) l << p;
        return succes({{"data", versTableau(l)}});
    }
    if (action == QLatin1String("get_produit")) {
        const QVariantMap p = produitParId(s, idm, r.champ(QStringLiteral("id")));
        if (p.isEmpty()) return Reponse::erreur(QStringLiteral("Produit non trouvé."));
        return succes({{"data", QJsonObject::fromVariantMap(p)}});
    }
    if (action == QLatin1String("get_categorie")) {
        const QString id = r.champ(QStringLiteral("id_enligne"));
        for (const auto& c : lignes_recues::lire(s, QStringLiteral("categories"), idm))
            if (texte(c.value("id_enligne")) == id) return succes({{"categorie", texte(c.value("categorie"))}});
        return Reponse::erreur(QStringLiteral("Catégorie inconnue"));
    }
    if (action == QLatin1String("enregistrer_vente")) return enregistrer(r, s, idm, suc);
    if (action == QLatin1String("modifier_vente")) return modifier(r, s, idm, suc);
    if (action == QLatin1String("purge_lignes_zero")) {
        for (auto l : panier(s, idm, suc, tableid))
            if (!(nombre(l.value("qte")) > 0)) {
                l["status"] = QStringLiteral("1");
                ecrire(s, QStringLiteral("ventes"), idm, l);
            }
        return succes();
    }
    if (action == QLatin1String("get_ventes")) {
        QJsonArray a;
        for (auto l : panier(s, idm, suc, tableid)) {
            l["total"] = nombre(l.value("tot_pv"));
            a.append(QJsonObject::fromVariantMap(l));
        }
        return succes({{"data", a}});
    }
    if (action == QLatin1String("get_stats_table")) {
        QMap<QString, QVariantMap> parProduit;
        for (const auto& l : panier(s, idm, suc, tableid)) {
            QVariantMap& st = parProduit[texte(l.value("id_produit"))];
            st["id_produit"] = texte(l.value("id_produit"));
            st["barcode"] = texte(l.value("barcode"));
            st["totalCount"] = nombre(st.value("totalCount")) + nombre(l.value("qte"));
            st["totalMontant"] = nombre(st.value("totalMontant")) + nombre(l.value("tot_pv")) + nombre(l.value("tva"));
            st["Remise"] = nombre(st.value("Remise")) + nombre(l.value("remise"));
        }
        return succes({{"data", versTableau(parProduit.values())}});
    }
    if (action == QLatin1String("get_total_table")) {
        double t = 0;
        for (const auto& l : panier(s, idm, suc, tableid)) t += ttcLigne(l);
        return succes({{"total", t}});
    }
    if (action == QLatin1String("get_montant_produit")) {
        double m = 0, q = 0, rem = 0;
        for (const auto& l : panier(s, idm, suc, tableid))
            if (texte(l.value("id_produit")) == r.champ(QStringLiteral("id_produit"))) {
                m += nombre(l.value("tot_pv")) + nombre(l.value("tva"));
                q += nombre(l.value("qte"));
                rem += nombre(l.value("remise"));
            }
        return succes({{"totalMontant", m}, {"totalCount", q}, {"Remise", rem}});
    }
    if (action == QLatin1String("valider_commande")) return valider(r, s, idm, suc);
    if (action == QLatin1String("get_points_panier_table")) {
        double pts = 0;
        for (const auto& l : panier(s, idm, suc, tableid))
            pts += nombre(produitParId(s, idm, texte(l.value("id_produit"))).value("point")) * nombre(l.value("qte"));
        return succes({{"totalpoint", pts}});
    }
    if (action == QLatin1String("search_clients")) {
        const QString q = r.champ(QStringLiteral("query"));
        QJsonArray a;
        for (const auto& c : vivantes(s, QStringLiteral("clients"), idm, {}))
            if (!q.isEmpty() && texte(c.value("client")).contains(q, Qt::CaseInsensitive))
                a.append(QJsonObject{{"client", texte(c.value("client"))}, {"tel", texte(c.value("tel"))}});
        return succes({{"data", a}});
    }
    if (action == QLatin1String("get_serveurs")) return succes({{"data", versTableau(vivantes(s, QStringLiteral("serveurs"), idm, suc))}});
    if (action == QLatin1String("add_table")) {
        const QString nom = r.champ(QStringLiteral("nom_tbl"));
        for (const auto& t : vivantes(s, QStringLiteral("tbl"), idm, suc))
            if (texte(t.value("nom_tbl")) == nom) return Reponse::erreur(QStringLiteral("Table \"") + nom + QStringLiteral("\" existe déjà."));
        ecrire(s, QStringLiteral("tbl"), idm,
               {{"nom_tbl", nom}, {"iu", r.champ(QStringLiteral("iu"))}, {"idm", idm}, {"id_suc", suc}, {"status", "0"}, {"etat", "ok"}, {"serveur", "no"}});
        return succes();
    }
    if (action == QLatin1String("update_table") || action == QLatin1String("delete_table") || action == QLatin1String("update_serveur")) {
        auto t = tableParId(s, idm, r.champ(action == QLatin1String("update_serveur") ? QStringLiteral("table_id") : QStringLiteral("id")));
        if (!t) return Reponse::erreur(QStringLiteral("Table introuvable."));
        if (action == QLatin1String("update_table")) (*t)["nom_tbl"] = r.champ(QStringLiteral("nom_tbl"));
        else if (action == QLatin1String("update_serveur")) (*t)["serveur"] = r.champ(QStringLiteral("serveur"));
        else {
            if (!panier(s, idm, suc, texte(t->value("iu"))).isEmpty()) return Reponse::erreur(QStringLiteral("Cette table a une commande en cours."));
            (*t)["status"] = QStringLiteral("1");
        }
        ecrire(s, QStringLiteral("tbl"), idm, *t);
        return succes();
    }
    if (action == QLatin1String("get_commandes_categorie")) return commandesCategorie(r, s, idm, suc);
    if (action == QLatin1String("marquer_impression")) return marquer(r, s, idm, suc);
    if (action == QLatin1String("get_report_tables")) {
        QJsonArray a;
        for (const auto& l : lignes_recues::lire(s, QStringLiteral("ventes"), idm))
            if (texte(l.value("status")) == QLatin1String("3") && !texte(l.value("tableid")).isEmpty() && (suc.isEmpty() || texte(l.value("id_suc")) == suc))
                a.append(QJsonObject{{"tableid", texte(l.value("tableid"))}, {"produit", texte(l.value("produit"))}, {"qte", nombre(l.value("qte"))}});
        return succes({{"data", a}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// The manual download of the branch's tables (every status) or live and deleted waiters.
Reponse recuperer(const Requete& r, ServeurDemo& s, const QString& table, const QString& champSuc, const QString& cle)
{
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(champSuc);
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    QJsonArray a;
    for (const auto& l : lignes_recues::lire(s, table, idm))
        if (suc.isEmpty() || texte(l.value("id_suc")) == suc) a.append(QJsonObject::fromVariantMap(l));
    if (a.isEmpty()) return Reponse::erreur(QStringLiteral("Aucune donnée trouvée"));
    return succes({{cle, a}});
}

}

Reponse repondreCaisseResto(const Requete& r, ServeurDemo& s) { return caisse_resto::repondre(r, s); }

namespace caisse_resto {
namespace {
// The tables and waiters the background upload took, inside its transaction: kept in the
// synchronisation's store as any table's rows, and in the store the manual downloads read, so
// that a waiter or a table sent by a device's pass reaches the others' « Recevoir » as well.
void gardienResto(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes)
{
    stockerLignes(s, table, idm, lignes);
    QJsonArray a;
    for (const QJsonObject& o : lignes) a.append(o);
    lignes_recues::stocker(s, table, idm, a);
}
}

const Inscription inscription([](ServeurDemo& s) {
    confierTable(QStringLiteral("tbl"), gardienResto);
    confierTable(QStringLiteral("serveurs"), gardienResto);
    s.route(QStringLiteral("/zolt/mob/api_caisse_resto.php"), repondre);
    s.route(QStringLiteral("/zolt/mob/recuperer_tables.php"), [](const Requete& r, ServeurDemo& s) {
        return recuperer(r, s, QStringLiteral("tbl"), QStringLiteral("id_suc"), QStringLiteral("data"));
    });
    s.route(QStringLiteral("/zolt/mob/recuperer_serveurs.php"), [](const Requete& r, ServeurDemo& s) {
        return recuperer(r, s, QStringLiteral("serveurs"), QStringLiteral("idsuc"), QStringLiteral("serveurs"));
    });
});
}
}
