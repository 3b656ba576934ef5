// Dashboard: the day's figures computed by the program's own local rules over the demo's tables,
// the profits and charges of a period, the payment modes and the company logo.
#include "scripts_tableau_de_bord.h"
#include "plateforme/horloge.h"
#include "serveur_demo.h"
#include "services/schema/tables_v19_v51.h"
#include "services/schema/tables_v1.h"
#include "services/schema/tables_v23.h"
#include "services/schema/tables_v2_v18.h"
#include "services/sqlite_db.h"
#include "tableau_de_bord/dashboard_stats_service.h"
#include "tableau_de_bord/profit_service.h"
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

namespace demo::tableau {

namespace {
// The schema lists are searched in the order written and the first table of that name wins, so a
// name present in two lists gets the definition from the earlier one. The pointer returned leads
// into the schema's own list and is not to be freed; an unknown name gives nullptr, which `base`
// must test for.
const schema::Table* definitionProgramme(const QString& nom)
{
    for (const auto* liste : {&schema::tablesV1(), &schema::tablesV2V18(), &schema::tablesV19aV51(), &schema::tablesV23()})
        for (const auto& t : *liste)
            if (nom == QLatin1String(t.nom)) return &t;
    return nullptr;
}

// The returned function holds a reference to `db`, not a copy, so it must not outlive the
// database. The scripts here build it as a call argument from `base(s)`.
zolt::ExecuteurRequete executeurDemo(zolt::SqliteDb& db)
{
    return [&db](const QString& sql, const QVariantList& args) { return db.query(sql, args); };
}

QByteArray imageLogo()
{
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(QColor(0x0d, 0x47, 0xa1));
    QPainter p(&img);
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Z"));
    // The painter must let go of the image before the image is encoded, so it is ended here rather
    // than left to its destructor at the end of the function.
    p.end();
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

// The figures are not worked out here: the request's fields are copied into the parameters and the
// program's local calculation runs over the demo's own tables. An unknown action is refused before
// the merchant is looked at.
Reponse statistiques(const Requete& r, ServeurDemo& s)
{
    if (r.champ(QStringLiteral("action")) != QLatin1String("get_all_stats")) return Reponse::erreur(QStringLiteral("Action inconnue"));
    zolt::ParametresStats p;
    p.idm = r.champ(QStringLiteral("idm"));
    if (p.idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    p.idSuc = r.champ(QStringLiteral("id_suc"));
    p.secteur = r.champ(QStringLiteral("secteur"));
    p.voirRapportVente = r.champ(QStringLiteral("voir_rapport_vente"));
    p.voirVenteJour = r.champ(QStringLiteral("voir_vente_jour"));
    p.deviseRepli = r.champ(QStringLiteral("devise"));
    // A request without a currency falls back to FC, so the calculation is not handed an empty
    // fallback.
    if (p.deviseRepli.isEmpty()) p.deviseRepli = QStringLiteral("FC");
    // The day comes from the program's clock, not from the request, so the figures follow that
    // clock.
    p.aujourdhui = zolt::Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
    const zolt::DashboardStats stats = zolt::DashboardStatsService::calculerLocal(executeurDemo(base(s)), p);
    return Reponse::json({{"status", "success"}, {"data", stats.toJson()}});
}

// The merchant and both dates are checked before the action, so a request with an unknown action
// and a bad date is answered about the date.
Reponse benefices(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    // An absent date or one that does not exist, such as 2024-02-30, parses to an invalid QDate
    // and is refused below instead of reaching the queries.
    const QDate debut = QDate::fromString(r.champ(QStringLiteral("date_debut")), QStringLiteral("yyyy-MM-dd"));
    const QDate fin = QDate::fromString(r.champ(QStringLiteral("date_fin")), QStringLiteral("yyyy-MM-dd"));
    if (!debut.isValid() || !fin.isValid()) return Reponse::erreur(QStringLiteral("Période invalide."));
    const QString idSuc = r.champ(QStringLiteral("id_suc"));
    const QString debutTexte = debut.toString(QStringLiteral("yyyy-MM-dd"));
    const QString finExclue = zolt::profit::finExclue(fin);
    QJsonArray data;
    // Profit comes back as one entry per row of the query, with its day and currency, while
    // charges carry a currency and a total but no day.
    if (action == QLatin1String("get_profit")) {
        for (const auto& l : zolt::profit::requeteProfit(executeurDemo(base(s)), idm, idSuc, debutTexte, finExclue, QStringLiteral("USD")))
            data.append(QJsonObject{{"jour", l.value("jour").toString()},
                                    {"devise", l.value("devise").toString()},
                                    {"profit", l.value("profit").toDouble()}});
    } else if (action == QLatin1String("get_charges")) {
        for (const auto& l : zolt::profit::requeteCharges(executeurDemo(base(s)), idm, idSuc, debutTexte, finExclue, QStringLiteral("USD")))
            data.append(QJsonObject{{"devise", l.value("devise").toString()}, {"total", l.value("total").toDouble()}});
    } else {
        return Reponse::erreur(QStringLiteral("Action inconnue"));
    }
    return Reponse::json({{"status", "success"}, {"data", data}});
}

// The answer is a bare JSON array of names, without the `status` and `data` envelope of the other
// scripts. A request without a merchant gets an empty array, not an error.
Reponse modesPaiement(const Requete& r, ServeurDemo& s)
{
    QJsonArray noms;
    const QString idm = r.champ(QStringLiteral("idm"));
    if (!idm.isEmpty())
        for (const auto& l : base(s).query(QStringLiteral("SELECT compte FROM compte_tresorerie WHERE idm = ? AND status = 0 ORDER BY id"), {idm}))
            noms.append(l.value(QStringLiteral("compte")).toString());
    return Reponse::brut(QJsonDocument(noms).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}
}

// Tables are created on demand, so a test that writes rows through this function and a script that
// reads them meet the same tables, whichever comes first. Later calls find the tables there and
// change nothing.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    static const char* tables[] = {"ventes",   "produits", "entre_sorties", "journaliers",     "depenses", "approvisionner_caisse",
                                   "solde_caisse", "compte_tresorerie", "clients", "categories", "biens",   "proforma",
                                   "tbl",      "medecins", "patients",      "chambresHopital", "apprenants", "sections",
                                   "classes",  "optionsEcole", "anneescolaire", "fraisAutres", "presences_ecole", "services_salon"};
    for (const char* nom : tables) {
        // A table already in the store is left as it is, rows and columns included.
        if (db.tableExiste(QLatin1String(nom))) continue;
        // A name the program's schema does not define is passed over silently, so a query on that
        // table would then fail for want of it.
        if (const auto* t = definitionProgramme(QLatin1String(nom)))
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + zolt::identifiant(QLatin1String(nom)) + QLatin1Char(' ') + t->definition());
    }
    return db;
}

QString adresseLogo(ServeurDemo& s) { return s.url() + QStringLiteral("/zolt/images_logos/logo_demo.png"); }
QString adresseFauxLogo(ServeurDemo& s) { return s.url() + QStringLiteral("/zolt/images_logos/logo_casse.jpg"); }

namespace {
// The object is built while the program starts, and hands over the function that adds these routes
// to a server.
Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_dashboard_stats.php"), statistiques);
    s.route(QStringLiteral("/zolt/mob/api_chartprofit.php"), benefices);
    s.route(QStringLiteral("/zolt/mob/get_payment_modes.php"), modesPaiement);
    s.route(QStringLiteral("/zolt/images_logos/logo_demo.png"),
            [](const Requete&, ServeurDemo&) { return Reponse::brut(imageLogo(), "image/png"); });
    // The path ends in .jpg but the body is HTML text, so a client that tries to decode it as an
    // image has to cope with the failure.
    s.route(QStringLiteral("/zolt/images_logos/logo_casse.jpg"),
            [](const Requete&, ServeurDemo&) { return Reponse::brut("<html>introuvable</html>", "text/html"); });
});
}
}
