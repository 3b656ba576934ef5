// Inventory and lots: the inventory script (sessions, count lines, the validation that adjusts
// the server's stock) and the lot actions of the products script, over the server's movements
// and the sale lines the devices sent.
#include "cle_par_marchand.h"
#include "plateforme/horloge.h"
#include "inventaire/lot_service.h"
#include "scripts_factures.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include "services/stock_service.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace demo::inventaire {

namespace {
const QString scriptProduits = QStringLiteral("/zolt/mob/api_produits.php");

QString texteInv(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

double nombreInv(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

Reponse succesInv(QJsonObject o = {})
{
    o.insert(QStringLiteral("status"), QStringLiteral("success"));
    return Reponse::json(o);
}

// Rows of a table as every device of the merchant sent them (uploads and pushes), one per key.
QList<QVariantMap> lignesRecues(ServeurDemo& s, const QString& table, const QString& idm)
{
    QList<QVariantMap> lignes;
    QSet<QString> vus;
    for (const auto& o : lignesStockees(s, table, idm)) {
        const QVariantMap v = o.toVariantMap();
        vus.insert(texteInv(v.value("iu")));
        lignes << v;
    }
    for (const auto& v : lignes_recues::lire(s, table, idm)) {
        const QString iu = texteInv(v.value("iu"));
        if (!iu.isEmpty() && vus.contains(iu)) continue;
        lignes << v;
    }
    return lignes;
}

// The live movements of a branch (of one product when a barcode is given): the server's own,
// and those uploaded by devices in local mode.
QList<QVariantMap> mouvements(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& barcode = {})
{
    QList<QVariantMap> l;
    QSet<QString> vus;
    for (const auto& m : stock::base(s).query(QStringLiteral("SELECT * FROM srv_mouvements WHERE idm = ? AND id_suc = ?"), {idm, idSuc})) {
        vus.insert(texteInv(m.value("iu")));
        l << m;
    }
    for (const auto& m : lignesStockees(s, QStringLiteral("entre_sorties"), idm)) {
        const QVariantMap v = m.toVariantMap();
        if (texteInv(v.value("id_suc")) != idSuc || vus.contains(texteInv(v.value("iu")))) continue;
        l << v;
    }
    QList<QVariantMap> vivants;
    for (const auto& m : l) {
        const QString st = texteInv(m.value("status"));
        if (!barcode.isEmpty() && zolt::StockService::bcStr(m.value("barcode")) != barcode) continue;
        if (st.isEmpty() || st == QLatin1String("0")) vivants << m;
    }
    return vivants;
}

// The movement balance of a lot: entries and returns less exits; other operations count zero.
double soldeMouvement(const QVariantMap& m)
{
    const QString op = texteInv(m.value("operation"));
    const double q = nombreInv(m.value("qte"));
    if (op == QLatin1String("Entree") || op == QLatin1String("Retour")) return q;
    if (zolt::StockService::operationsSortie().contains(op)) return -q;
    return 0;
}

// The quantity sold from each lot ("barcode|lot"), by the devices' rule; the payment natures
// are left out only when asked.
QHash<QString, double> vendusParLot(ServeurDemo& s, const QString& idm, const QString& idSuc, bool sansPaiements)
{
    QHash<QString, double> vendus;
    const auto& exclues = zolt::StockService::naturesHorsStock();
    for (const auto& v : lignesRecues(s, QStringLiteral("ventes"), idm)) {
        if (texteInv(v.value("id_suc")) != idSuc) continue;
        const QString nature = texteInv(v.value("nature"));
        const QString lot = texteInv(v.value("numero_lot"));
        if (texteInv(v.value("status")) == QLatin1String("1") || nature.isEmpty() || nature == QLatin1String("Service")
            || (sansPaiements && exclues.contains(nature.toLower())) || texteInv(v.value("vendre_sans_stock")) == QLatin1String("oui")
            || lot.isEmpty())
            continue;
        vendus[zolt::StockService::bcStr(v.value("barcode")) + QLatin1Char('|') + lot] += nombreInv(v.value("qte"));
    }
    return vendus;
}

QList<zolt::LotRestant> lotsProduit(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& barcode,
                                    double stock)
{
    QStringList ordre;
    QMap<QString, QVariantMap> groupes;
    for (const auto& m : mouvements(s, idm, idSuc, barcode)) {
        const QString lot = texteInv(m.value("numero_lot"));
        if (lot.isEmpty()) continue;
        if (!groupes.contains(lot)) {
            ordre << lot;
            groupes.insert(lot, {{"numero_lot", lot}, {"solde", 0.0}});
        }
        QVariantMap& g = groupes[lot];
        g.insert("solde", g.value("solde").toDouble() + soldeMouvement(m));
        const QString d = texteInv(m.value("date_expiration"));
        if (!d.isEmpty() && (g.value("date_min").isNull() || d < g.value("date_min").toString())) g.insert("date_min", d);
    }
    zolt::Lignes lignes;
    for (const auto& lot : ordre) lignes << groupes.value(lot);
    QHash<QString, double> vendus;
    const QString prefixe = barcode + QLatin1Char('|');
    const auto tous = vendusParLot(s, idm, idSuc, true);
    for (auto it = tous.cbegin(); it != tous.cend(); ++it)
        if (it.key().startsWith(prefixe)) vendus.insert(it.key().mid(prefixe.size()), it.value());
    return zolt::LotService::composer(lignes, vendus, stock);
}

QJsonObject versJsonLot(const zolt::LotRestant& l)
{
    return {{"numero_lot", l.numeroLot}, {"date_expiration", l.dateExpiration}, {"restant", l.restant}};
}

Reponse getLots(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), idSuc = r.champ("id_suc");
    const QString code = zolt::StockService::bcStr(r.champ("barcode"));
    if (idm.isEmpty() || idSuc.isEmpty() || code.isEmpty()) return Reponse::erreur(QStringLiteral("Paramètres manquants."));
    const QString barcode = stock::codeActuel(s, idm, idSuc, code);
    // The caller's stock when it sent one, else the server's own figure.
    const QString total = r.champ("stock_total").trimmed();
    const double stock = total.isEmpty() ? stock::produit(s, idm, idSuc, barcode).value("qte").toDouble() : nombreInv(total);
    QJsonArray data;
    for (const auto& l : lotsProduit(s, idm, idSuc, barcode, stock)) data.append(versJsonLot(l));
    return succesInv({{"data", data}});
}

// Lots that expire by the horizon and still hold stock, then the products with an expiry date
// of their own and no lot, earliest first.
Reponse getLotsExpirants(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), idSuc = r.champ("id_suc");
    const QString limite = zolt::Horloge::maintenant().date().addDays(r.champ("jours", "90").toInt()).toString(Qt::ISODate);
    QStringList ordre;
    QHash<QString, QVariantMap> groupes;
    QSet<QString> avecLots;
    for (const auto& m : mouvements(s, idm, idSuc)) {
        const QString lot = texteInv(m.value("numero_lot"));
        const QString bc = zolt::StockService::bcStr(m.value("barcode"));
        if (lot.isEmpty()) continue;
        avecLots.insert(bc);
        const QString date = texteInv(m.value("date_expiration"));
        if (date.isEmpty() || date > limite) continue;
        const QString cle = bc + QLatin1Char('|') + lot;
        if (!groupes.contains(cle)) {
            ordre << cle;
            groupes.insert(cle, {{"barcode", bc}, {"numero_lot", lot}, {"date_expiration", date}, {"restant", 0.0}});
        }
        QVariantMap& g = groupes[cle];
        g.insert("restant", g.value("restant").toDouble() + soldeMouvement(m));
        if (date < g.value("date_expiration").toString()) g.insert("date_expiration", date);
    }
    const auto vendus = vendusParLot(s, idm, idSuc, false);
    QHash<QString, QString> noms;
    for (const auto& p : stock::base(s).query(QStringLiteral("SELECT barcode, produit FROM srv_produits WHERE idm = ? AND id_suc = ?"), {idm, idSuc}))
        if (!noms.contains(texteInv(p.value("barcode")))) noms.insert(texteInv(p.value("barcode")), texteInv(p.value("produit")));
    QList<QVariantMap> lignes;
    for (const auto& cle : ordre) {
        QVariantMap g = groupes.value(cle);
        const double restant = g.value("restant").toDouble() - vendus.value(cle, 0);
        if (restant <= 0.0001) continue;
        g.insert("restant", restant);
        g.insert("produit", noms.value(g.value("barcode").toString(), g.value("barcode").toString()));
        lignes << g;
    }
    for (const auto& p : stock::base(s).query(QStringLiteral("SELECT barcode, produit, qte, dateexp FROM srv_produits WHERE idm = ? AND id_suc = ? "
                                                             "AND status = '0' AND nature <> 'Service' AND qte > 0 AND dateexp IS NOT NULL "
                                                             "AND dateexp <> '' AND dateexp <= ?"),
                                              {idm, idSuc, limite})) {
        if (avecLots.contains(texteInv(p.value("barcode")))) continue;
        lignes << QVariantMap{{"barcode", texteInv(p.value("barcode"))}, {"produit", texteInv(p.value("produit"))}, {"numero_lot", QString()},
                              {"date_expiration", texteInv(p.value("dateexp"))}, {"restant", nombreInv(p.value("qte"))}};
    }
    std::stable_sort(lignes.begin(), lignes.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return a.value("date_expiration").toString() < b.value("date_expiration").toString();
    });
    QJsonArray data;
    for (const auto& l : lignes) data.append(QJsonObject::fromVariantMap(l));
    return succesInv({{"data", data}});
}

// The branch's goods whose stock reached their alert level (3 when the level is 0).
Reponse getRuptures(const Requete& r, ServeurDemo& s)
{
    QJsonArray data;
    for (const auto& p : stock::base(s).query(QStringLiteral("SELECT * FROM srv_produits WHERE idm = ? AND id_suc = ? AND status = '0' "
                                                             "AND nature IS NOT NULL AND nature <> 'Service' AND stoc_risque IS NOT NULL "
                                                             "AND ((stoc_risque > 0 AND qte <= stoc_risque) OR (stoc_risque = 0 AND qte <= 3)) "
                                                             "ORDER BY id"),
                                              {r.champ("idm"), r.champ("id_suc")}))
        data.append(stock::versJson(p));
    return succesInv({{"data", data}});
}

zolt::SqliteDb& baseInventaire(ServeurDemo& s)
{
    auto& db = stock::base(s);
    // A session's code is its merchant's, as its lines' are: two merchants' sessions of one code
    // are two sessions.
    const QString sessions = QStringLiteral(
        "(id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT, idm TEXT, id_suc TEXT,"
        " user TEXT, date_operation TEXT, statut TEXT DEFAULT 'en_cours', nb_produits INTEGER DEFAULT 0,"
        " nb_ecarts INTEGER DEFAULT 0, valeur_ecart REAL DEFAULT 0, note TEXT, status TEXT DEFAULT '0')");
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS srv_inventaires ") + sessions);
    clesParMarchand(db, QStringLiteral("srv_inventaires"), sessions, QStringLiteral("code TEXT UNIQUE"), QStringLiteral("srv_inventaires_cle"),
                    QStringLiteral("code"), {QStringLiteral("srv_inventaires_ecarts")});
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS srv_inventaire_lignes (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT, idm TEXT, id_suc TEXT,"
        " barcode TEXT, produit TEXT, stock_theorique REAL DEFAULT 0, stock_compte REAL DEFAULT 0, pa REAL DEFAULT 0,"
        " date_operation TEXT, releve TEXT, mouvement TEXT, effet REAL, UNIQUE (idm, id_suc, code, barcode))"));
    // A store of an earlier demo server: its lines were saved without a record, and closed
    // without the key of their movement.
    QSet<QString> colonnes;
    for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(srv_inventaire_lignes)"))) colonnes.insert(c.value(QStringLiteral("name")).toString());
    if (!colonnes.contains(QStringLiteral("releve"))) db.exec(QStringLiteral("ALTER TABLE srv_inventaire_lignes ADD COLUMN releve TEXT"));
    if (!colonnes.contains(QStringLiteral("mouvement")))
        db.pointDeSauvegarde(QStringLiteral("inventaire_mouvements"), [&db] {
            db.exec(QStringLiteral("ALTER TABLE srv_inventaire_lignes ADD COLUMN mouvement TEXT;"
                                   "ALTER TABLE srv_inventaire_lignes ADD COLUMN effet REAL;"
                                   // The close keyed each movement by the session and the code.
                                   "UPDATE srv_inventaire_lignes SET mouvement = code || '_' || barcode, effet = (SELECT m.qte FROM srv_mouvements m "
                                   "WHERE m.iu = srv_inventaire_lignes.code || '_' || srv_inventaire_lignes.barcode AND m.idm = srv_inventaire_lignes.idm) "
                                   "WHERE EXISTS (SELECT 1 FROM srv_mouvements m WHERE m.iu = srv_inventaire_lignes.code || '_' || srv_inventaire_lignes.barcode "
                                   "AND m.idm = srv_inventaire_lignes.idm)"));
        });
    // A closed line's effect is its movement's, which the store's rule of counts works again when
    // a row made before the count reaches the server after the close; the session's gaps are its
    // lines'. Both follow in the statement that moves the movement.
    db.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS srv_inventaire_lignes_mouvement ON srv_inventaire_lignes (idm, mouvement);"
        "CREATE TRIGGER IF NOT EXISTS srv_inventaire_lignes_effet AFTER UPDATE OF qte ON srv_mouvements "
        "WHEN NEW.qte IS NOT OLD.qte AND NEW.operation = 'Inventaire' BEGIN "
        "UPDATE srv_inventaire_lignes SET effet = NEW.qte WHERE idm = NEW.idm AND mouvement = NEW.iu; END;"
        "CREATE TRIGGER IF NOT EXISTS srv_inventaires_ecarts AFTER UPDATE OF effet ON srv_inventaire_lignes "
        "WHEN NEW.effet IS NOT OLD.effet BEGIN "
        "UPDATE srv_inventaires SET nb_ecarts = nb_ecarts + (ABS(COALESCE(NEW.effet, 0)) >= 0.0001) - (ABS(COALESCE(OLD.effet, 0)) >= 0.0001), "
        "valeur_ecart = ROUND(valeur_ecart + (COALESCE(NEW.effet, 0) - COALESCE(OLD.effet, 0)) * COALESCE(NEW.pa, 0), 4) "
        "WHERE code = NEW.code AND idm = NEW.idm AND id_suc = NEW.id_suc AND statut = 'valide'; END"));
    return db;
}

// What a count saved on the server's pages is made against: the server's own figure of the
// product at the save (not the page's, which a row received since its loading has moved), the
// moment of the save by the server's clock, and the position of the server's order then (its
// last change number): every row the server numbered at or before it is in that figure. The
// record is what a device's count carries (`releve_compte`): the close's movement takes it, and
// the store's rule of counts gives the movement its effect, the count less the figure of the
// rows in it, whatever reaches the server later.
struct CompteAuServeur {
    double theorique = 0;
    QString releve;
};
CompteAuServeur compteAuServeur(ServeurDemo& s, zolt::SqliteDb& db, const QString& idm, const QString& idSuc, const QString& bc,
                                double theoriquePage)
{
    const QJsonObject p = stock::produit(s, idm, idSuc, bc);
    const qint64 position = db.scalaire(QStringLiteral("SELECT COALESCE(MAX(n), 0) FROM sync_compteur")).toLongLong();
    const QJsonObject r{{"moment", zolt::Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))}, {"position", position}};
    return {p.isEmpty() ? theoriquePage : p.value("qte").toDouble(), QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact))};
}

// The record a count's movement carries: the line's, with its count. None for a line an earlier
// demo server saved without one.
QString releveDuMouvement(const QVariantMap& ligne)
{
    const QString texte = texteInv(ligne.value("releve"));
    if (texte.isEmpty()) return {};
    QJsonObject r = QJsonDocument::fromJson(texte.toUtf8()).object();
    if (r.value("moment").toString().size() < 10) return {};
    r.insert("compte", nombreInv(ligne.value("stock_compte")));
    // Every row the server held at the save is within its position; none was made here after it.
    r.insert("tenues", QJsonArray());
    r.insert("apres", QJsonArray());
    return QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
}

QJsonArray lignesJson(const zolt::Lignes& l)
{
    QJsonArray a;
    for (const auto& x : l) a.append(stock::versJson(x));
    return a;
}

Reponse apiInventaire(const Requete& r, ServeurDemo& s)
{
    auto& db = baseInventaire(s);
    const QString action = r.champ("action"), idm = r.champ("idm"), idSuc = r.champ("id_suc"), code = r.champ("code");
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    if (action == QLatin1String("list")) {
        QString sql = QStringLiteral("SELECT * FROM srv_inventaires WHERE idm = ? AND status = '0'");
        QVariantList args = {idm};
        if (!idSuc.isEmpty()) {
            sql += QStringLiteral(" AND id_suc = ?");
            args << idSuc;
        }
        return succesInv({{"data", lignesJson(db.query(sql + QStringLiteral(" ORDER BY id DESC LIMIT 200"), args))}});
    }
    if (action == QLatin1String("create")) {
        if (idSuc.isEmpty() || !code.startsWith(QLatin1String("INV"))) return Reponse::erreur(QStringLiteral("Session invalide."));
        // The same code sent again opens nothing new.
        db.execute(QStringLiteral("INSERT OR IGNORE INTO srv_inventaires (code, idm, id_suc, user, date_operation, note) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {code, idm, idSuc, r.champ("user"), r.champ("date"), r.champ("note")});
        return succesInv({{"code", code}});
    }
    if (action == QLatin1String("produits")) {
        QString sql = QStringLiteral("SELECT id, produit, barcode, qte, pa FROM srv_produits WHERE idm = ? AND id_suc = ? "
                                     "AND status = '0' AND nature <> 'Service' AND barcode IS NOT NULL AND barcode <> ''");
        QVariantList args = {idm, idSuc};
        const QString texte = r.champ("search").trimmed();
        if (!texte.isEmpty()) {
            sql += QStringLiteral(" AND (produit LIKE ? OR barcode LIKE ?)");
            args << QLatin1Char('%') + texte + QLatin1Char('%') << QLatin1Char('%') + texte + QLatin1Char('%');
        }
        args << 50 << std::max(0, r.champ("page").toInt()) * 50;
        return succesInv({{"data", lignesJson(db.query(sql + QStringLiteral(" ORDER BY produit ASC LIMIT ? OFFSET ?"), args))}});
    }
    const auto session = db.query(QStringLiteral("SELECT * FROM srv_inventaires WHERE idm = ? AND id_suc = ? AND code = ?"),
                                  {idm, idSuc, code});
    if (session.isEmpty()) return Reponse::erreur(QStringLiteral("Session d'inventaire introuvable."));
    if (action == QLatin1String("detail"))
        return succesInv({{"data", lignesJson(db.query(QStringLiteral("SELECT * FROM srv_inventaire_lignes WHERE idm = ? AND id_suc = ? "
                                                                      "AND code = ? ORDER BY produit"),
                                                       {idm, idSuc, code}))}});
    if (action == QLatin1String("save_counts")) {
        const QJsonDocument d = QJsonDocument::fromJson(r.champ("data").toUtf8());
        if (!d.isArray()) return Reponse::erreur(QStringLiteral("Liste des comptages illisible."));
        if (session.first().value("statut").toString() != QLatin1String("en_cours"))
            return Reponse::erreur(QStringLiteral("Inventaire déjà validé."));
        for (const auto& v : d.array()) {
            const QJsonObject o = v.toObject();
            // A line counted under a code its product gave up is that product's line.
            const QString bc = stock::codeActuel(s, idm, idSuc, zolt::StockService::bcStr(o.value("barcode").toVariant()));
            if (bc.isEmpty()) continue;
            // Counted again, the line is the shelf at this save.
            const CompteAuServeur c = compteAuServeur(s, db, idm, idSuc, bc, nombreInv(o.value("stock_theorique").toVariant()));
            db.execute(QStringLiteral("INSERT INTO srv_inventaire_lignes (code, idm, id_suc, barcode, produit, stock_theorique, "
                                      "stock_compte, pa, date_operation, releve) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                      "ON CONFLICT (idm, id_suc, code, barcode) DO UPDATE SET produit = excluded.produit, "
                                      "stock_theorique = excluded.stock_theorique, stock_compte = excluded.stock_compte, "
                                      "pa = excluded.pa, date_operation = excluded.date_operation, releve = excluded.releve"),
                       {code, idm, idSuc, bc, o.value("produit").toString(), c.theorique, nombreInv(o.value("stock_compte").toVariant()),
                        nombreInv(o.value("pa").toVariant()), zolt::Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")),
                        c.releve});
        }
        return succesInv();
    }
    if (action == QLatin1String("close")) {
        const auto lignes = db.query(QStringLiteral("SELECT * FROM srv_inventaire_lignes WHERE idm = ? AND id_suc = ? AND code = ? ORDER BY id"),
                                     {idm, idSuc, code});
        if (lignes.isEmpty()) return Reponse::erreur(QStringLiteral("Aucune ligne comptée"));
        // Closed once: closed again, its figures would be rewritten with the gaps of nothing.
        if (session.first().value("statut").toString() != QLatin1String("en_cours"))
            return Reponse::erreur(QStringLiteral("Cet inventaire est déjà validé : ses écarts sont déjà dans le stock, il n'est pas validé une seconde fois."));
        int nbEcarts = 0;
        double valeur = 0;
        // The close is whole or absent: its movements, the stock they move, its lines' effects and
        // the session's figures in one savepoint, none of them left by a failure midway.
        try {
            db.pointDeSauvegarde(QStringLiteral("inventaire_cloture"), [&] {
                for (const auto& l : lignes) {
                    const double ecart = nombreInv(l.value("stock_compte")) - nombreInv(l.value("stock_theorique"));
                    const QString releve = releveDuMouvement(l);
                    // A count with its record stands whatever its gap now: a row made before it and
                    // received later is in it. A line saved without one moves by its gap alone.
                    if (releve.isEmpty() && std::abs(ecart) < 0.0001) continue;
                    const QString bc = texteInv(l.value("barcode"));
                    const QString num = code + QLatin1Char('_') + bc;
                    QJsonObject m{{"produit", texteInv(l.value("produit"))}, {"pa", nombreInv(l.value("pa"))}, {"pv", 0},
                                  {"qte", ecart}, {"status", "0"}, {"barcode", bc}, {"date_operation", zolt::Horloge::maintenant().date().toString(Qt::ISODate)},
                                  {"num", num}, {"iu", num}, {"user", r.champ("user")}, {"id_user", r.champ("user")},
                                  {"operation", "Inventaire"}, {"idm", idm}, {"id_suc", idSuc},
                                  {"new_qte", nombreInv(l.value("stock_compte"))}, {"motif", QStringLiteral("Inventaire ") + code}};
                    if (!releve.isEmpty()) m.insert("releve_compte", releve);
                    // Keyed by its number: a close sent twice adjusts each product once.
                    if (!stock::enregistrerMouvement(s, m)) continue;
                    // Its effect is what the store's rule of counts made of it, among the product's rows and
                    // counts as they stand, and the scripts' copy of the movement holds it. The line keeps
                    // its movement's key: its effect, and the session's gaps, follow the movement when a row
                    // received later works the count again.
                    db.execute(QStringLiteral("UPDATE srv_inventaire_lignes SET mouvement = ?1, effet = (SELECT qte FROM srv_mouvements WHERE iu = ?1 AND idm = ?2) "
                                              "WHERE id = ?3"),
                               {num, idm, l.value("id")});
                    const double effet = nombreInv(db.scalaire(QStringLiteral("SELECT effet FROM srv_inventaire_lignes WHERE id = ?"), {l.value("id")}));
                    if (std::abs(effet) < 0.0001) continue;
                    ++nbEcarts;
                    valeur += effet * nombreInv(l.value("pa"));
                }
                db.execute(QStringLiteral("UPDATE srv_inventaires SET statut = 'valide', nb_produits = ?, nb_ecarts = ?, valeur_ecart = ? "
                                          "WHERE idm = ? AND id_suc = ? AND code = ?"),
                           {int(lignes.size()), nbEcarts, valeur, idm, idSuc, code});
            });
        } catch (const std::exception&) {
            return Reponse::erreur(QStringLiteral("La validation de l'inventaire a échoué : rien n'en a été enregistré, elle peut être refaite."));
        }
        return succesInv({{"nb_produits", int(lignes.size())}, {"nb_ecarts", nbEcarts}, {"valeur_ecart", valeur}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}
}

static Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_inventaire.php"), apiInventaire);
    s.routeAction(scriptProduits, QStringLiteral("get_lots"), getLots);
    s.routeAction(scriptProduits, QStringLiteral("get_lots_expirants"), getLotsExpirants);
    s.routeAction(scriptProduits, QStringLiteral("get_ruptures"), getRuptures);
});
}
