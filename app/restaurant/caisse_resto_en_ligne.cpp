#include "restaurant/caisse_resto_en_ligne.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "ventes/caisse_service.h"
#include "ventes/fidelite_service.h"
#include "services/nombres.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace zolt::restaurant {

namespace {
const QString cheminResto = QStringLiteral("/zolt/mob/api_caisse_resto.php");
// The checkouts and ticket markings sent but not yet confirmed by the server.
const QString cleEncaissements = QStringLiteral("resto_encaissements_en_attente");
const QString cleMarquages = QStringLiteral("resto_marquages_en_attente");

// A real as the till's script reads it: always with a decimal point and one decimal at least.
QString reelTexte(double v) { return FideliteService::texteReel(v); }

QJsonObject attente(const QString& cle)
{
    return QJsonDocument::fromJson(prefs().texte(cle).toUtf8()).object();
}

void ecrireAttente(const QString& cle, const QJsonObject& o)
{
    if (o.isEmpty()) prefs().remove(cle);
    else prefs().setString(cle, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

ChampsFormulaire champsDepuis(const QJsonObject& o)
{
    ChampsFormulaire c;
    for (const auto& v : o.value(QStringLiteral("champs")).toArray()) {
        const QJsonArray paire = v.toArray();
        c.append({paire.at(0).toString(), paire.at(1).toString()});
    }
    return c;
}

QJsonArray champsVersJson(const ChampsFormulaire& c)
{
    QJsonArray a;
    for (const auto& [k, v] : c) a.append(QJsonArray{k, v});
    return a;
}

// The answer of an action that must succeed: the object, or RefusResto with the text to show.
QCoro::Task<QJsonObject> exiger(ChampsFormulaire champs, bool unique = false)
{
    const std::optional<QJsonObject> r = co_await apiResto(std::move(champs), unique);
    if (!r) throw RefusResto(messageConnexion().toStdString());
    if (r->value(QStringLiteral("status")).toString() != QLatin1String("success")) {
        const QString m = r->value(QStringLiteral("message")).toString();
        throw RefusResto((m.isEmpty() ? QStringLiteral("Erreur serveur") : m).toStdString());
    }
    co_return *r;
}

Lignes lignesDe(const QJsonValue& v)
{
    Lignes r;
    for (const auto& x : v.toArray()) r << x.toObject().toVariantMap();
    return r;
}

QString parCategorie(Ticket g) { return QString::fromLatin1(g == Ticket::Divers ? "oui" : "non"); }

// The ticket's items and line keys as the server gave them.
void lireTicket(CommandeTicket& t, const QJsonObject& r)
{
    for (const auto& v : r.value(QStringLiteral("data")).toArray()) {
        const QJsonObject o = v.toObject();
        const double q = o.value(QStringLiteral("qte")).toDouble(), pv = o.value(QStringLiteral("pv")).toDouble();
        t.articles.append({o.value(QStringLiteral("produit")).toString(), q, pv, o.contains(QStringLiteral("total")) ? o.value(QStringLiteral("total")).toDouble() : q * pv});
    }
    for (const auto& v : r.value(QStringLiteral("prises")).toArray())
        t.prisesEnLigne.append({v.toObject().value(QStringLiteral("iu")).toString(), v.toObject().value(QStringLiteral("qte")).toDouble()});
    t.remise = r.value(QStringLiteral("totalRemise")).toDouble();
    t.tva = r.value(QStringLiteral("totalTva")).toDouble();
}

QString imprimesJson(const CommandeTicket& t)
{
    QJsonArray imprimes;
    for (const auto& [iu, q] : t.prisesEnLigne) imprimes.append(QJsonObject{{QStringLiteral("iu"), iu}, {QStringLiteral("qte"), q}});
    return QString::fromUtf8(QJsonDocument(imprimes).toJson(QJsonDocument::Compact));
}

ChampsFormulaire champsDeListe(const QJsonValue& v) { return champsDepuis(QJsonObject{{QStringLiteral("champs"), v}}); }

QJsonObject demandeEncaissement(const ChampsFormulaire& champs, double total, double points, const QString& clePoints, const Encaissement& e)
{
    return QJsonObject{{QStringLiteral("champs"), champsVersJson(champs)}, {QStringLiteral("total"), total}, {QStringLiteral("points"), points},
                       {QStringLiteral("cle_points"), clePoints}, {QStringLiteral("nomTable"), e.nomTable}, {QStringLiteral("serveur"), e.serveur}};
}

QString champDe(const QJsonObject& demande, const char* nom)
{
    for (const auto& [n, v] : champsDepuis(demande))
        if (n == QLatin1String(nom)) return v;
    return QString();
}

ResultatEncaissement resultatDe(const QJsonObject& demande)
{
    ResultatEncaissement r;
    r.facture = champDe(demande, "facture");
    r.total = demande.value(QStringLiteral("total")).toDouble();
    const double recu = Panier::nombre(champDe(demande, "montant"));
    r.credit = nombres::depasse(r.total - 0.01, recu);
    r.restant = r.credit ? std::max(0.0, r.total - recu) : 0;
    r.points = demande.value(QStringLiteral("points")).toDouble();
    return r;
}

// The server recorded the sale: the kept request goes, the hand-over is written, the table freed.
void conclure(const QString& tableid, const QJsonObject& demande, const ResultatEncaissement& r)
{
    QJsonObject enAttente = attente(cleEncaissements);
    enAttente.remove(tableid);
    ecrireAttente(cleEncaissements, enAttente);
    prefs().setStrings({{QStringLiteral("facture"), r.facture},
                        {QStringLiteral("client"), champDe(demande, "client")},
                        {QStringLiteral("tab"), demande.value(QStringLiteral("nomTable")).toString()},
                        {QStringLiteral("modepai"), champDe(demande, "mode_paiement")},
                        {QStringLiteral("iutable"), QString()},
                        {QStringLiteral("nomtab"), QString()},
                        {QStringLiteral("serveur"), QString()}});
}

QString categorieTicket(Ticket g)
{
    switch (g) {
    case Ticket::Cuisine: return QStringLiteral("CUISINE");
    case Ticket::Boisson: return QStringLiteral("BOISSON");
    case Ticket::Divers: break;
    }
    return QStringLiteral("DIVERS");
}

// The category names already asked of the server during this run.
QHash<QString, QString>& categoriesConnues()
{
    static QHash<QString, QString> c;
    return c;
}

bool queChiffres(const QString& id)
{
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]+$"));
    return chiffres.match(id).hasMatch();
}

QCoro::Task<QString> categorieEnLigne(QVariantMap produit)
{
    const QString id = texteOuVide(produit.value(QStringLiteral("id_categorie")));
    if (!queChiffres(id)) co_return id;
    if (categoriesConnues().contains(id)) co_return categoriesConnues().value(id);
    const auto r = co_await apiResto(champsDe("action", "get_categorie", "id_enligne", id));
    if (!r || r->value(QStringLiteral("status")).toString() != QLatin1String("success")) co_return id;
    const QString nom = r->value(QStringLiteral("categorie")).toString();
    categoriesConnues().insert(id, nom.isEmpty() ? id : nom);
    co_return categoriesConnues().value(id);
}

QString prefOu(const QString& cle, const QString& repli)
{
    const QString v = prefs().texte(cle);
    return v.isEmpty() ? repli : v;
}
}

bool estEnLigne() { return prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui"); }

QString messageConnexion() { return QStringLiteral("Connexion au serveur impossible. Vérifiez votre connexion internet."); }

QCoro::Task<std::optional<QJsonObject>> apiResto(ChampsFormulaire champs, bool unique)
{
    ChampsFormulaire form = champsDe("idm", prefs().texte(QStringLiteral("idm")), "id_suc", prefs().texte(QStringLiteral("idsuc")));
    QString action;
    for (const auto& [k, v] : champs) {
        if (k == QLatin1String("action")) action = v;
        auto it = std::find_if(form.begin(), form.end(), [&k = k](const auto& p) { return p.first == k; });
        if (it != form.end()) it->second = v;
        else form.append({k, v});
    }
    ReponseApi r;
    if (unique) r = co_await ApiHttp::postUnique(cheminResto, form, std::chrono::seconds(20));
    else r = co_await ApiHttp::instance().post(cheminResto, form, std::chrono::seconds(20));
    if (!r.ok || r.statutHttp != 200 || !r.jsonValide) {
        journal(QStringLiteral("apiResto ") + action + QStringLiteral(": ") + (r.erreur.isEmpty() ? r.erreurJson : r.erreur));
        co_return std::nullopt;
    }
    co_return r.json;
}

std::optional<double> pointsParMontant(double totalTtc)
{
    const auto& p = prefs();
    if (p.texte(QStringLiteral("ne_pas_considerer_point_par_produit")) != QLatin1String("oui")) return std::nullopt;
    const double m = Panier::nombre(p.texte(QStringLiteral("montant_points")));
    return m > 0 ? totalTtc / m * Panier::nombre(p.texte(QStringLiteral("points_fidelite"))) : 0;
}

TotauxTable totauxDe(const Lignes& lignes, const QString& principale, double taux)
{
    TotauxTable t;
    for (const auto& l : lignes) {
        const QString d = texteOuVide(l.value(QStringLiteral("devise")));
        double k = 1;
        if (taux > 0 && d == QLatin1String("USD") && principale == QLatin1String("FC")) k = taux;
        else if (taux > 0 && d == QLatin1String("FC") && principale == QLatin1String("USD")) k = 1 / taux;
        t.ht += Panier::nombre(l.value(QStringLiteral("tot_pv"))) * k;
        t.tva += Panier::nombre(l.value(QStringLiteral("tva"))) * k;
        t.remise += Panier::nombre(l.value(QStringLiteral("remise"))) * k;
    }
    t.ttc = t.ht + t.tva - t.remise;
    return t;
}

namespace en_ligne {

bool CacheServeurs::valable(const QDateTime& maintenant) const
{
    return recu.isValid() && recu.secsTo(maintenant) >= 0 && recu.secsTo(maintenant) < 120;
}

QStringList CacheServeurs::retenir(const std::optional<QJsonObject>& r, const QDateTime& maintenant)
{
    // Without a usable answer: no waiters now, the older list kept for later.
    if (!r || r->value(QStringLiteral("status")).toString() != QLatin1String("success") || !r->value(QStringLiteral("data")).isArray()) return {};
    noms.clear();
    for (const auto& v : r->value(QStringLiteral("data")).toArray()) noms << v.toObject().value(QStringLiteral("nom")).toString();
    recu = maintenant;
    return noms;
}

QCoro::Task<Lignes> tables()
{
    const QJsonObject r = co_await exiger(champsDe("action", "get_tables"));
    co_return lignesDe(r.value(QStringLiteral("data")));
}

QCoro::Task<Lignes> lignes(QString tableid)
{
    if (tableid.isEmpty()) co_return Lignes();
    const QJsonObject r = co_await exiger(champsDe("action", "get_ventes", "tableid", tableid, "facture", QString()));
    co_return lignesDe(r.value(QStringLiteral("data")));
}

QCoro::Task<QMap<QString, double>> totauxParTable(QStringList tableids)
{
    QMap<QString, double> r;
    // One request for every table's open lines; each tile then reads its own.
    const QJsonObject rep = co_await exiger(champsDe("action", "get_report_tables"));
    QSet<QString> ouvertes;
    for (const auto& v : rep.value(QStringLiteral("data")).toArray()) ouvertes.insert(v.toObject().value(QStringLiteral("tableid")).toString());
    for (const QString& id : tableids) {
        if (!ouvertes.contains(id)) continue;
        const QJsonObject t = co_await exiger(champsDe("action", "get_total_table", "tableid", id));
        r.insert(id, t.value(QStringLiteral("total")).toDouble());
    }
    co_return r;
}

namespace {
ChiffresProduit chiffresDe(const QJsonObject& o)
{
    ChiffresProduit c;
    c.totalCount = Panier::nombre(o.value(QStringLiteral("totalCount")).toVariant());
    c.totalMontant = Panier::nombre(o.value(QStringLiteral("totalMontant")).toVariant());
    c.remise = Panier::nombre(o.value(QStringLiteral("Remise")).toVariant());
    return c;
}
}

QCoro::Task<std::optional<QHash<qint64, ChiffresProduit>>> chiffresTable(QString tableid)
{
    const std::optional<QJsonObject> r = co_await apiResto(champsDe("action", "get_stats_table", "tableid", tableid));
    if (!r) co_return std::nullopt;
    QHash<qint64, ChiffresProduit> parProduit;
    if (r->value(QStringLiteral("status")).toString() == QLatin1String("success") && r->value(QStringLiteral("data")).isArray())
        // A later row of the same product replaces the earlier one.
        for (const auto& v : r->value(QStringLiteral("data")).toArray())
            parProduit.insert(Panier::identifiant(v.toObject().value(QStringLiteral("id_produit")).toVariant()), chiffresDe(v.toObject()));
    co_return parProduit;
}

QCoro::Task<ChiffresProduit> chiffresProduit(qint64 idProduit, QString tableid)
{
    const std::optional<QJsonObject> r =
        co_await apiResto(champsDe("action", "get_montant_produit", "id_produit", QString::number(idProduit), "tableid", tableid));
    if (!r || r->value(QStringLiteral("status")).toString() != QLatin1String("success")) co_return ChiffresProduit();
    co_return chiffresDe(*r);
}

QCoro::Task<> ajouterUnite(QVariantMap produit, QString tableid, QString serveur)
{
    if (tableid.isEmpty()) throw RefusResto("Veuillez choisir une table!");
    const auto& p = prefs();
    const DroitsVente d = DroitsVente::depuis(p);
    const QString nature = texteOuVide(produit.value(QStringLiteral("nature")));
    if (nature == QLatin1String("Produit") && !d.depassementPermis() && !(Panier::nombre(produit.value(QStringLiteral("qte"))) > 0))
        throw RefusResto("Quantité insuffisante dans le stock pour ce produit");
    const QString categorie = co_await categorieEnLigne(produit);
    const QDateTime maintenant = Horloge::maintenant();
    const auto v = [&](const char* c) { return texteOuVide(produit.value(QString::fromLatin1(c))); };
    co_await exiger(champsDe("action", "enregistrer_vente", "id_produit", v("id"), "tableid", tableid, "facture", prefOu(QStringLiteral("id"), QStringLiteral("no")), "produit", v("produit"), "pv", reelTexte(Panier::nombre(produit.value(QStringLiteral("pv")))), "pa", reelTexte(Panier::nombre(produit.value(QStringLiteral("pa")))), "tva_pct", reelTexte(Panier::nombre(produit.value(QStringLiteral("tva")))), "nature", nature, "barcode", v("barcode"), "id_categorie", v("id_categorie"), "categorie_resto", categorie, "devise", v("devise"), "serveur", serveur, "id_user", prefOu(QStringLiteral("email"), QStringLiteral("no")), "user", prefOu(QStringLiteral("nom"), QStringLiteral("no")), "iu", newIu(p.texte(QStringLiteral("id"))), "mois", maintenant.toString(QStringLiteral("MM")), "annee", maintenant.toString(QStringLiteral("yyyy")), "date_operation", maintenant.toString(QStringLiteral("yyyy-MM-dd")), "vendresansstock", prefOu(QStringLiteral("vendre_sans_stock"), QStringLiteral("no")), "vente_stock_insuffisant", prefOu(QStringLiteral("vente_stock_insuffisant"), QStringLiteral("non"))),
                    true);
}

QCoro::Task<> modifierLigne(qint64 idProduit, Panier::Modification m, QString tableid, QString serveur)
{
    const QJsonObject r = co_await exiger(champsDe("action", "get_produit", "id", QString::number(idProduit)));
    const QVariantMap produit = r.value(QStringLiteral("data")).toObject().toVariantMap();
    if (produit.isEmpty()) throw RefusResto("Produit non trouvé.");
    const double k = Panier::nombre(produit.value(QStringLiteral("qte_par_gros"))), a = Panier::nombre(produit.value(QStringLiteral("pa")));
    const double t = Panier::nombre(produit.value(QStringLiteral("tva")));
    const double q = m.quantite, p = m.prix;
    const bool gros = m.gros && k > 0;
    const double u = gros ? q * k : q;
    const double pv = gros ? (u > 0 ? p : 0) : p;
    const double pa = gros ? (u > 0 ? a * k : 0) : a;
    const double tvaUnite = t > 0 ? t * pv / 100 : 0;
    const double remise = (gros ? u : q) * m.remise;
    const QDateTime maintenant = Horloge::maintenant();
    const auto v = [&](const char* c) { return texteOuVide(produit.value(QString::fromLatin1(c))); };
    const QString unite = QString::fromLatin1(gros ? "gros" : "detail");
    const QString estProduit = QString::fromLatin1(v("nature") == QLatin1String("Produit") ? "true" : "false");
    co_await exiger(champsDe("action", "modifier_vente", "id_produit", QString::number(idProduit), "tableid", tableid, "facture", prefOu(QStringLiteral("id"), QStringLiteral("no")), "produit", v("produit"), "pv_gros", reelTexte(p), "qte_converti", reelTexte(u), "qte_controller", reelTexte(q), "pv", reelTexte(pv), "pa", reelTexte(pa), "remise", reelTexte(remise), "tva", reelTexte(tvaUnite * q), "tot_pa", reelTexte(pa * q), "tot_pv", reelTexte(pv * q), "unite_vente", unite, "nature", v("nature"), "barcode", v("barcode"), "id_categorie", v("id_categorie"), "devise", v("devise"), "serveur", serveur, "id_user", prefOu(QStringLiteral("email"), QStringLiteral("no")), "user", prefOu(QStringLiteral("nom"), QStringLiteral("no")), "iu", newIu(prefs().texte(QStringLiteral("id"))), "mois", maintenant.toString(QStringLiteral("MM")), "annee", maintenant.toString(QStringLiteral("yyyy")), "date_operation", maintenant.toString(QStringLiteral("yyyy-MM-dd")), "insert_ajustement", "false", "is_produit", estProduit, "vendresansstock", prefOu(QStringLiteral("vendre_sans_stock"), QStringLiteral("non")), "vente_stock_insuffisant", prefOu(QStringLiteral("vente_stock_insuffisant"), QStringLiteral("non"))),
                    true);
}

QCoro::Task<> purger(QString tableid)
{
    if (tableid.isEmpty() || prefs().texte(QStringLiteral("idm")).isEmpty()) co_return;
    co_await apiResto(champsDe("action", "purge_lignes_zero", "tableid", tableid));
}

QCoro::Task<> ajouterTable(QString nom)
{
    co_await exiger(champsDe("action", "add_table", "nom_tbl", nom, "iu", Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")) + rand4()),
                    true);
}

QCoro::Task<> renommerTable(QString id, QString nom)
{
    co_await exiger(champsDe("action", "update_table", "id", id, "nom_tbl", nom));
}

QCoro::Task<> supprimerTable(QString id) { co_await exiger(champsDe("action", "delete_table", "id", id)); }

QCoro::Task<> donnerServeur(QString id, QString serveur)
{
    co_await exiger(champsDe("action", "update_serveur", "table_id", id, "serveur", serveur));
}

QCoro::Task<QStringList> serveurs(std::shared_ptr<CacheServeurs> cache)
{
    // The waiter sheet reopened within two minutes does not ask again.
    // A copy: the coroutine's return moves from what it is given.
    if (cache->valable(Horloge::maintenant())) co_return QStringList(cache->noms);
    const std::optional<QJsonObject> r = co_await apiResto(champsDe("action", "get_serveurs"));
    co_return cache->retenir(r, Horloge::maintenant());
}

bool encaissementEnAttente(const QString& tableid) { return attente(cleEncaissements).contains(tableid); }

QCoro::Task<ResultatEncaissement> encaisser(Encaissement e)
{
    if (e.tableid.isEmpty()) throw RefusResto("Aucun article à encaisser pour cette table.");
    QJsonObject enAttente = attente(cleEncaissements);
    QJsonObject demande = enAttente.value(e.tableid).toObject();
    if (demande.isEmpty()) {
        const Lignes l = co_await lignes(e.tableid);
        if (l.isEmpty()) throw RefusResto("Aucun article à encaisser pour cette table.");
        const TotauxTable t = totauxDe(l, e.devise, e.taux);
        // Lines another currency cannot be converted from are refused before anything is sent.
        for (const auto& x : l) {
            const QString d = texteOuVide(x.value(QStringLiteral("devise")));
            const bool convertible = d.isEmpty() || d == e.devise ||
                                     (e.taux > 0 && ((d == QLatin1String("USD") && e.devise == QLatin1String("FC")) ||
                                                     (d == QLatin1String("FC") && e.devise == QLatin1String("USD"))));
            if (!convertible)
                throw RefusResto(("Conversion impossible de " + d + " vers " + e.devise + " : articles non encaissables.").toStdString());
        }
        const ClesVente cles = CaisseService::clesPour(l);
        double points = 0;
        if (!FideliteService::active() || e.client.trimmed().isEmpty()) {
        } else if (const auto parMontant = pointsParMontant(t.ttc)) {
            points = *parMontant;
        } else {
            const auto rp = co_await apiResto(champsDe("action", "get_points_panier_table", "tableid", e.tableid));
            if (rp && rp->value(QStringLiteral("status")).toString() == QLatin1String("success"))
                points = Panier::nombre(rp->value(QStringLiteral("totalpoint")).toVariant());
        }
        const QDateTime maintenant = Horloge::maintenant();
        const ChampsFormulaire champs = champsDe("action", "valider_commande", "tableid", e.tableid, "facture", cles.facture, "client", e.client, "phone", e.telephone, "mode_paiement", e.modePaiement, "heure", maintenant.toString(QStringLiteral("HH:mm")), "today", maintenant.toString(QStringLiteral("yyyy-MM-dd")), "montant", reelTexte(e.recu), "total", reelTexte(t.ttc), "devise", prefOu(QStringLiteral("devise"), QStringLiteral("FC")), "user", prefs().texte(QStringLiteral("nom")));
        demande = demandeEncaissement(champs, t.ttc, points, cles.fidelite, e);
        // Kept before sending: a lost answer or a restart sends this same sale again.
        enAttente.insert(e.tableid, demande);
        ecrireAttente(cleEncaissements, enAttente);
        CaisseService::oublierCles();
    }
    co_await exiger(champsDepuis(demande), true);
    ResultatEncaissement r = resultatDe(demande);
    if (r.points > 0)
        co_await FideliteService::instance().insertionfidelite(champDe(demande, "client"), champDe(demande, "today"), r.facture,
                                                               demande.value(QStringLiteral("cle_points")).toString(), champDe(demande, "user"),
                                                               champDe(demande, "phone"), r.points, false);
    conclure(e.tableid, demande, r);
    co_return r;
}

QCoro::Task<CommandeTicket> preparerTicket(Ticket genre, QString tableid, QString nomTable, QString serveur, bool emporter)
{
    const QString categorie = categorieTicket(genre);
    const QJsonObject r = co_await exiger(champsDe("action", "get_commandes_categorie", "categorie", categorie, "tableid", tableid, "par_categorie_resto", parCategorie(genre)));
    CommandeTicket t = nouveauTicket(genre, tableid, nomTable, serveur, emporter);
    lireTicket(t, r);
    t.cle = Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss")) + rand4();
    co_return t;
}

QCoro::Task<> marquerTicket(CommandeTicket t)
{
    const ChampsFormulaire champs = champsDe("action", "marquer_impression", "categorie", categorieTicket(t.genre), "tableid", t.tableid, "set_print", QString::fromLatin1(t.genre == Ticket::Boisson ? "non" : "oui"), "par_categorie_resto", parCategorie(t.genre), "imprimes", imprimesJson(t), "cle", t.cle);
    QJsonObject enAttente = attente(cleMarquages);
    enAttente.insert(t.cle, champsVersJson(champs));
    ecrireAttente(cleMarquages, enAttente);
    co_await renvoyerMarquages();
}

QCoro::Task<> renvoyerMarquages()
{
    const QJsonObject enAttente = attente(cleMarquages);
    for (auto it = enAttente.begin(); it != enAttente.end(); ++it) {
        const auto r = co_await apiResto(champsDeListe(it.value()), true);
        if (!r || r->value(QStringLiteral("status")).toString() != QLatin1String("success")) continue;
        QJsonObject reste = attente(cleMarquages);
        reste.remove(it.key());
        ecrireAttente(cleMarquages, reste);
    }
}
}
}
