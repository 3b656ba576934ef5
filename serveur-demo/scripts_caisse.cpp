// The desktop cash register's script: its open carts, the code search, the added and edited
// lines, the customer search and the validation of a sale. Figures follow the devices' own rules;
// every write is applied once by its row key (or the invoice number), so a retry changes nothing.
#include "codes_produits.h"
#include "plateforme/horloge.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace demo {

namespace {

// caisse_paniers holds one row per cart line: donnees is the line itself as JSON, the other
// columns are there to search and order by. caisse_cles holds the keys of applied writes, prefixed
// ajout|, modif| or vente| so that the same iu can name both an addition and an edit.
zolt::SqliteDb& caisseBase(ServeurDemo& s)
{
    auto& db = s.stockage();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS caisse_paniers (iu TEXT PRIMARY KEY, idm TEXT, id_suc TEXT, facture TEXT,"
                           " id_produit TEXT, donnees TEXT NOT NULL, rang INTEGER);"
                           "CREATE TABLE IF NOT EXISTS caisse_cles (cle TEXT PRIMARY KEY)"));
    return db;
}

// Reads a figure sent as a number or as text, with a comma or a point: " 12,50 " gives 12.5.
// Empty, missing or unreadable values count as 0, so a caller that must refuse them tests the
// result.
double caisseNombre(const QJsonValue& v)
{
    if (v.isDouble()) return v.toDouble();
    bool ok = false;
    const double d = v.toVariant().toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? d : 0;
}

// Gives an id the same text whether JSON holds it as a number or a string: 42 and "42" both become
// 42, ready to compare with text columns.
QString caisseTexte(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return v.toVariant().toString();
}

// True the first time a key is seen: the write it names is then applied.
bool caissePremiereFois(ServeurDemo& s, const QString& cle)
{
    return caisseBase(s).execute(QStringLiteral("INSERT OR IGNORE INTO caisse_cles (cle) VALUES (?)"), {cle}) == 1;
}

QJsonObject caisseProduitParId(ServeurDemo& s, const QString& id)
{
    const auto l = stock::base(s).query(QStringLiteral("SELECT * FROM srv_produits WHERE id = ? LIMIT 1"), {id});
    return l.isEmpty() ? QJsonObject() : stock::versJson(l.first());
}

// The code a cart line's product holds now: the product the line names by its id (its key), else
// the product that held the code sent at the line's moment. A line added under a code its product
// gave up, or left in a cart across the change, is that product's line.
QString caisseCode(ServeurDemo& s, const QString& idm, const QString& suc, const QJsonObject& ligne)
{
    const QString bc = caisseTexte(ligne.value("barcode"));
    if (bc.isEmpty()) return bc;
    const QString id = caisseTexte(ligne.value("id_produit"));
    const QJsonObject produit = id.isEmpty() ? QJsonObject() : caisseProduitParId(s, id);
    return stock::codeActuel(s, idm, suc, bc, caisseTexte(produit.value("iu")), codes::momentDe(ligne));
}

// Rebuilds a cart in the order its lines were added. id is set on the copy from iu, and isn't part
// of the stored line: code that writes back a line read here, or records it as a sale, removes it
// first.
QList<QJsonObject> caisseLignes(ServeurDemo& s, const QString& idm, const QString& suc, const QString& facture)
{
    QList<QJsonObject> r;
    for (const auto& l : caisseBase(s).query(QStringLiteral("SELECT iu, donnees FROM caisse_paniers WHERE idm = ? AND id_suc = ? AND facture = ? "
                                                            "ORDER BY rang"),
                                             {idm, suc, facture})) {
        QJsonObject o = QJsonDocument::fromJson(l.value("donnees").toByteArray()).object();
        o.insert("id", l.value("iu").toString());
        // Served, grown and validated under the code its product holds now.
        if (o.contains("barcode")) o.insert("barcode", caisseCode(s, idm, suc, o));
        r << o;
    }
    return r;
}

// A new line takes the highest rang plus one. On a known iu just donnees changes, so an edited
// line keeps its place in the cart; the invoice, branch and product columns stay as they were, and
// can't be changed through here.
void caisseEcrire(ServeurDemo& s, const QJsonObject& ligne)
{
    caisseBase(s).execute(QStringLiteral("INSERT INTO caisse_paniers (iu, idm, id_suc, facture, id_produit, donnees, rang) VALUES (?1, ?2, ?3, ?4, ?5, ?6,"
                                         " (SELECT COALESCE(MAX(rang), 0) + 1 FROM caisse_paniers)) ON CONFLICT (iu) DO UPDATE SET donnees = ?6"),
                          {ligne.value("iu").toString(), ligne.value("idm").toString(), ligne.value("id_suc").toString(),
                           ligne.value("facture").toString(), ligne.value("id_produit").toString(),
                           QString::fromUtf8(QJsonDocument(ligne).toJson(QJsonDocument::Compact))});
}

std::optional<QJsonObject> caisseLigneProduit(ServeurDemo& s, const QString& idm, const QString& suc, const QString& facture, const QString& idProduit)
{
    for (const auto& l : caisseLignes(s, idm, suc, facture))
        if (l.value("id_produit").toString() == idProduit) return l;
    return std::nullopt;
}

// Stock of the product less what every open cart of the branch already holds of it.
double caisseDisponible(ServeurDemo& s, const QJsonObject& produit, const QString& idm, const QString& suc, const QString& sauf = {})
{
    // Carts reserve stock by being counted here; qte is in detail units even for a line sold by
    // the package. With 10 in stock and lines of 3 and 4, 3 are left; when the line of 4 is itself
    // being edited, sauf leaves it out and 7 are available.
    double pris = 0;
    for (const auto& l : caisseBase(s).query(QStringLiteral("SELECT iu, donnees FROM caisse_paniers WHERE idm = ? AND id_suc = ? AND id_produit = ?"),
                                             {idm, suc, caisseTexte(produit.value("id"))}))
        if (l.value("iu").toString() != sauf)
            pris += caisseNombre(QJsonDocument::fromJson(l.value("donnees").toByteArray()).object().value("qte"));
    return caisseNombre(produit.value("qte")) - pris;
}

Reponse caisseEnregistrer(const Requete& r, ServeurDemo& s, const QString& idm, const QString& suc)
{
    const QJsonObject d = QJsonDocument::fromJson(r.champ("data").toUtf8()).object();
    const QString iu = d.value("iu").toString();
    if (iu.isEmpty() || d.value("facture").toString().isEmpty()) return Reponse::erreur(QStringLiteral("Données de vente incomplètes"));
    // The key is looked up here but recorded after the checks, so an addition refused for its
    // quantity or stock can be sent again with the same iu.
    if (caisseBase(s).scalaire(QStringLiteral("SELECT COUNT(*) FROM caisse_cles WHERE cle = ?"), {QStringLiteral("ajout|") + iu}).toInt() > 0)
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Déjà enregistrée")}});
    const double q = caisseNombre(d.value("qte"));
    // Written as a negation so that NaN, for which q > 0 is false, is refused as well.
    if (!(q > 0)) return Reponse::erreur(QStringLiteral("Quantité invalide"));
    const QString idProduit = d.value("id_produit").toString();
    const QJsonObject produit = caisseProduitParId(s, idProduit);
    const bool court = d.value("vendresansstock").toString() == QLatin1String("oui") || d.value("vente_stock_insuffisant").toString() == QLatin1String("oui");
    // Stock limits known products alone: a line of another nature, one whose product isn't found,
    // or one allowed by either flag goes through. With 10 in stock and 8 held by open carts, a
    // quantity of 3 is refused.
    if (d.value("nature").toString() == QLatin1String("Produit") && !court && !produit.isEmpty() && caisseDisponible(s, produit, idm, suc) < q)
        return Reponse::erreur(QStringLiteral("Stock insuffisant pour cette vente."));
    caissePremiereFois(s, QStringLiteral("ajout|") + iu);
    const QString facture = d.value("facture").toString();
    // tva arrives as a rate in percent and is stored as an amount: 3 at 500 with a rate of 16
    // gives 240.
    const double taux = caisseNombre(d.value("tva"));
    if (auto l = caisseLigneProduit(s, idm, suc, facture, idProduit)) {
        // The line grows in its own unit, at its own price.
        QJsonObject o = *l;
        o.remove("id");
        // qte counts detail units while pv and pa are per unit sold. A line of 24 sold in packages
        // of 12 that grows by 12 has qte 36, qte_vente 3 and, at 5000 a package, a tot_pv of
        // 15000. Testing parPaquet above 0 avoids a division by zero.
        const double n = caisseNombre(o.value("qte")) + q;
        const double parPaquet = caisseNombre(o.value("qte_par_gros"));
        const bool gros = o.value("unite_vente").toString() == QLatin1String("gros") && parPaquet > 0;
        const double unites = gros ? n / parPaquet : n;
        o["qte"] = n;
        o["qte_vente"] = unites;
        o["tot_pv"] = caisseNombre(o.value("pv")) * unites;
        o["tot_pa"] = caisseNombre(o.value("pa")) * unites;
        o["tva"] = caisseNombre(o.value("pv")) * unites * taux / 100;
        caisseEcrire(s, o);
    } else {
        // A new line starts in detail units without a discount; caisseModifier is what turns it
        // into packages. The client's fields are kept, except those set below, so the merchant and
        // branch are the request's and not the line's.
        QJsonObject o = d;
        const double pv = caisseNombre(d.value("pv")), pa = caisseNombre(d.value("pa"));
        if (o.contains("barcode")) o.insert("barcode", caisseCode(s, idm, suc, d));
        o.remove("vendresansstock");
        o.insert("idm", idm);
        o.insert("id_suc", suc);
        o.insert("status", "3");
        o.insert("remise", 0.0);
        o.insert("tot_pv", pv * q);
        o.insert("tot_pa", pa * q);
        o.insert("tva", q * pv * taux / 100);
        o.insert("qte_vente", q);
        o.insert("unite_vente", "detail");
        o.insert("pv_gros", pv);
        o.insert("mode_paiement", "Cash");
        o.insert("operation", "Sortie");
        o.insert("vendre_sans_stock", d.value("vendresansstock").toString() == QLatin1String("oui") ? "oui" : "non");
        caisseEcrire(s, o);
    }
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Vente enregistrée")}});
}

Reponse caisseModifier(const Requete& r, ServeurDemo& s, const QString& idm, const QString& suc)
{
    // iu names this edit, not the line: it keeps the edit from being applied twice, and becomes
    // the line's own key just when the product isn't in the cart yet.
    const QString iu = r.champ("iu"), facture = r.champ("facture"), idProduit = r.champ("id_produit");
    if (iu.isEmpty() || facture.isEmpty()) return Reponse::erreur(QStringLiteral("Données de modification incomplètes"));
    if (!caissePremiereFois(s, QStringLiteral("modif|") + iu)) return Reponse::json({{"status", "success"}});
    const QJsonObject produit = caisseProduitParId(s, idProduit);
    if (produit.isEmpty()) return Reponse::erreur(QStringLiteral("Produit non trouvé."));
    const double k = r.champ("nouvelle_qte").toDouble(), remise = r.champ("remise").toDouble(), prix = r.champ("pv").toDouble();
    const double parPaquet = caisseNombre(produit.value("qte_par_gros"));
    const bool gros = r.champ("apply_gros") == QLatin1String("1") && parPaquet > 0;
    // k is the quantity in the unit sold, and replaces the line's quantity instead of adding to
    // it; Q is the same in detail units. Two packages of 12 give k = 2 and Q = 24, and a pa of 100
    // becomes an LP of 1200.
    const double Q = gros ? k * parPaquet : k;
    double LP = gros ? caisseNombre(produit.value("pa")) * parPaquet : caisseNombre(produit.value("pa"));
    double P = prix;
    if (gros && Q <= 0) P = LP = 0;
    const auto l = caisseLigneProduit(s, idm, suc, facture, idProduit);
    // The line being edited is left out, since its old quantity is about to be replaced. The
    // margin absorbs rounding: 0.3 - 0.1 comes out just under 0.2 in doubles, and asking for 0.2
    // must pass.
    if (produit.value("nature").toString() == QLatin1String("Produit") && Q > caisseDisponible(s, produit, idm, suc, l ? l->value("id").toString() : QString()) + 1e-9) {
        // The key was taken on entry, so it is given back: the same edit can then succeed once
        // another cart frees the stock.
        caisseBase(s).execute(QStringLiteral("DELETE FROM caisse_cles WHERE cle = ?"), {QStringLiteral("modif|") + iu});
        return Reponse::erreur(QStringLiteral("Stock insuffisant pour cette vente."));
    }
    // A quantity of zero or less takes the product out of the cart; the key stays, and a product
    // not in the cart is no error.
    if (Q <= 0) {
        if (l) caisseBase(s).execute(QStringLiteral("DELETE FROM caisse_paniers WHERE iu = ?"), {l->value("id").toString()});
        return Reponse::json({{"status", "success"}});
    }
    QJsonObject o = l ? *l : QJsonObject{{"iu", iu}, {"produit", produit.value("produit")}, {"id_produit", idProduit}, {"facture", facture},
                                          {"idm", idm}, {"id_suc", suc}, {"status", "3"}, {"barcode", produit.value("barcode")},
                                          {"devise", produit.value("devise")}, {"id_categorie", produit.value("id_categorie")},
                                          {"qte_par_gros", parPaquet}, {"mode_paiement", "Cash"}, {"operation", "Sortie"}};
    o.remove("id");
    const double taux = caisseNombre(produit.value("tva"));
    o["qte"] = Q;
    o["qte_vente"] = k;
    // pa and pv hold the price of the unit sold, package or detail, which is what
    // caisseEnregistrer multiplies when the line grows later.
    o["pa"] = LP;
    o["pv"] = P;
    o["pv_gros"] = P;
    // The discount is per detail unit, the tax on the price before discount: 2 packages of 12 at
    // 6000, with 50 off and a rate of 16, give remise 1200, tot_pv 12000 and tva 1920.
    o["remise"] = Q * remise;
    o["tot_pa"] = LP * k;
    o["tot_pv"] = P * k;
    o["tva"] = taux > 0 ? P * taux / 100 * k : 0.0;
    o["unite_vente"] = gros ? "gros" : "detail";
    o["nature"] = produit.value("nature");
    o["date_operation"] = r.champ("date_operation");
    caisseEcrire(s, o);
    return Reponse::json({{"status", "success"}});
}

Reponse caisseValider(const Requete& r, ServeurDemo& s, const QString& idm, const QString& suc)
{
    const QString facture = r.champ("facture"), panier = r.champ("panier"), client = r.champ("client");
    if (facture.isEmpty() || panier.isEmpty()) return Reponse::erreur(QStringLiteral("Facture ou panier manquant"));
    // An invoice already recorded answers success again and changes nothing.
    if (caisseBase(s).scalaire(QStringLiteral("SELECT COUNT(*) FROM caisse_cles WHERE cle = ?"), {QStringLiteral("vente|") + idm + '|' + facture}).toInt())
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Vente déjà validée")}});
    const QList<QJsonObject> lignes = caisseLignes(s, idm, suc, panier);
    if (lignes.isEmpty()) return Reponse::erreur(QStringLiteral("Le panier est vide."));
    double total = 0;
    // Tax is added and line discounts taken off here because tot_pv includes neither: 1500 + 240 -
    // 100 gives 1640.
    for (const auto& l : lignes) total += caisseNombre(l.value("tot_pv")) + caisseNombre(l.value("tva")) - caisseNombre(l.value("remise"));
    const double D = r.champ("remise").toDouble(), P = r.champ("montant_recu").toDouble();
    const double net = total - D;
    // A shortfall of up to about 0.01 counts as paid, so rounding doesn't leave a debt: 99.995
    // received for 100 is a full payment.
    const bool partiel = P < net - 0.01;
    const QString secteur = r.champ("secteur").trimmed().toUpper();
    // A short payment becomes credit (status 5) just for a named sector outside these two;
    // elsewhere the sale is recorded with status 0 whatever was received.
    const bool credit = !secteur.isEmpty() && secteur != QLatin1String("RESTAURANT") && secteur != QLatin1String("SALON DE COIFFURE MIXTE");
    const QString statut = partiel && credit ? QStringLiteral("5") : QStringLiteral("0");
    const QString iu = r.champ("iu"), devise = r.champ("devise");
    const QDateTime maintenant = zolt::Horloge::maintenant();
    const QString jour = maintenant.toString("yyyy-MM-dd"), heure = maintenant.toString("HH:mm");
    // Recorded once the cart is known to hold lines, so an empty cart can be validated later under
    // the same invoice, and before the writes, so a repeat adds nothing to the customer's totals.
    caissePremiereFois(s, QStringLiteral("vente|") + idm + '|' + facture);
    QList<QJsonObject> ventes;
    for (QJsonObject l : lignes) {
        l.remove("id");
        l["status"] = statut;
        l["facture"] = facture;
        l["client"] = client;
        l["tel_client"] = r.champ("tel_client");
        l["mode_paiement"] = r.champ("mode_paiement");
        if (statut == QLatin1String("0")) l["heure"] = heure;
        ventes << l;
    }
    // The invoice's discount becomes a row of its own with quantity 0, as the line discounts are
    // already on their rows. The suffixes R, J and C derive the keys of the extra rows from the
    // sale's iu, keeping them distinct from each other.
    if (D > 0)
        ventes << QJsonObject{{"produit", "Remise"}, {"id_produit", "R88SIR1"}, {"qte", 0}, {"remise", D}, {"facture", facture}, {"client", client},
                              {"date_operation", jour}, {"heure", heure}, {"status", statut}, {"mode_paiement", "Cash"}, {"operation", "Sortie"},
                              {"iu", iu + QStringLiteral("R")}, {"barcode", "BC9030SQ"}, {"nature", "Remise"}, {"devise", devise}, {"idm", idm},
                              {"id_suc", suc}, {"user", r.champ("nom")}, {"id_user", r.champ("email")}};
    stockerLignes(s, QStringLiteral("ventes"), idm, ventes);
    if (statut == QLatin1String("5"))
        stockerLignes(s, QStringLiteral("journaliers"), idm,
                      {QJsonObject{{"client", client}, {"date_operation", jour}, {"montant", P}, {"facture", facture}, {"status", "0"},
                                   {"iu", iu + QStringLiteral("J")}, {"devise", devise}, {"idm", idm}, {"id_suc", suc}}});
    const bool avecClient = QSet<QString>{"PRESSING", "IMPRIMERIE", "CYBERCAFE ET BUREAUTIQUE", "VENTE EN GROS ET DETAIL", "PHARMACIE",
                                          "BAR ET TERASSE", "HOTEL", "APPARTEMENTS", "LOCATION DES BIENS", "PHOTOGRAPHIE",
                                          "CENTRE DE FORMATION", "SALON DE BEAUTE", "AGENCE DE VOYAGE", "AGENCE DE FRET"}
                                .contains(secteur);
    if (avecClient && !client.trimmed().isEmpty()) {
        std::optional<QJsonObject> connu;
        // The name must match exactly, and a row with a status other than 0 is passed over; with
        // no match the customer gets a new row.
        for (const auto& c : lignesStockees(s, QStringLiteral("clients"), idm))
            if (c.value("client").toString() == client && c.value("status").toVariant().toString() == QLatin1String("0")) {
                connu = c;
                break;
            }
        QJsonObject c = connu ? *connu : QJsonObject{{"client", client}, {"tel", r.champ("tel_client")}, {"email", "inconnu"}, {"adresse", "inconnu"},
                                                     {"iu", iu + QStringLiteral("C")}, {"idm", idm}, {"id_suc", suc}, {"status", "0"},
                                                     {"montant", 0.0}, {"montant_paye", 0.0}};
        c.remove("id");
        // A known customer's totals are carried forward: 1000 bought and 400 paid, then a net of
        // 500 with 300 received, give 1500, 700 and 800 remaining.
        const double montant = caisseNombre(c.value("montant")) + net, paye = caisseNombre(c.value("montant_paye")) + P;
        c["montant"] = montant;
        c["montant_paye"] = paye;
        c["montant_restant"] = montant - paye;
        c["date_depot"] = jour;
        c["status_commande"] = "encours";
        c["numero_ticket"] = facture;
        stockerLignes(s, QStringLiteral("clients"), idm, {c});
    }
    // Done last, once the sale is stored: from here caisseDisponible stops counting these lines as
    // held.
    caisseBase(s).execute(QStringLiteral("DELETE FROM caisse_paniers WHERE idm = ? AND id_suc = ? AND facture = ?"), {idm, suc, panier});
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Vente validée")}, {"facture", facture}});
}

Reponse caisse(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm"), suc = r.champ("id_suc");
    // Checked before the action is looked at, so each action below can rely on a merchant being
    // named.
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    if (action == QLatin1String("get_ventes")) {
        QJsonArray a;
        for (const auto& l : caisseLignes(s, idm, suc, r.champ("facture"))) a.append(l);
        return Reponse::json({{"status", "success"}, {"ventes", a}});
    }
    if (action == QLatin1String("get_ventes_count"))
        return Reponse::json({{"status", "success"}, {"count", int(caisseLignes(s, idm, suc, r.champ("facture")).size())}});
    if (action == QLatin1String("search_clients")) {
        const QString q = r.champ("query");
        QJsonArray a;
        for (const auto& c : lignesStockees(s, QStringLiteral("clients"), idm))
            if (c.value("status").toVariant().toString() == QLatin1String("0")
                && (c.value("client").toString().contains(q, Qt::CaseInsensitive) || c.value("tel").toString().contains(q)))
                a.append(c);
        return Reponse::json({{"status", "success"}, {"clients", a}});
    }
    if (action == QLatin1String("rechercher_produit")) {
        // An unknown code has its own status, not an error, so a client can tell it from a refused
        // request.
        const QJsonObject p = stock::produit(s, idm, suc, r.champ("barcode"));
        if (p.isEmpty()) return Reponse::json({{"status", "not_found"}, {"message", QStringLiteral("Produit non trouvé")}});
        return Reponse::json({{"status", "success"}, {"produit", p}});
    }
    if (action == QLatin1String("enregistrer_vente")) return caisseEnregistrer(r, s, idm, suc);
    if (action == QLatin1String("modifier_vente")) return caisseModifier(r, s, idm, suc);
    if (action == QLatin1String("valider_vente")) return caisseValider(r, s, idm, suc);
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Inscription inscriptionCaisse([](ServeurDemo& s) { s.route(QStringLiteral("/zolt/mob/api_caisse.php"), caisse); });
}
}
