// Sales history: the sale lines of a period and the deletion of one line.
#include "scripts_factures.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace demo {
namespace scripts_historique {
// Answers two routes over the merchant's sale lines, one working line by line and one by invoice.
// Both read the lines through `lignes_recues::lire`, filter them in memory, and write changes back
// whole through `lignes_recues::stocker`, which replaces a line by its row key. Status "0" marks
// the lines that are listed and summed; a deletion sets "1" and keeps the line. Days are compared
// as text on the first ten characters of `date_operation`, both bounds included.
QString texteDe(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The merchant is required for both actions. The branch is optional: when it is empty, lines of
// every branch are listed or can be deleted.
Reponse historique(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    if (action == QLatin1String("get_ventes")) {
        const QString debut = r.champ(QStringLiteral("start_date")), fin = r.champ(QStringLiteral("end_date"));
        QJsonArray ventes;
        QList<QVariantMap> lignes = lignes_recues::lire(s, QStringLiteral("ventes"), idm);
        // Highest `id` first, compared as numbers so that 10 comes before 9; a missing `id` counts
        // as 0.
        std::sort(lignes.begin(), lignes.end(), [](const auto& a, const auto& b) { return a.value("id").toLongLong() > b.value("id").toLongLong(); });
        for (const auto& v : lignes) {
            const QString jour = texteDe(v.value("date_operation")).left(10);
            if (texteDe(v.value("status")) != QLatin1String("0") || jour < debut || jour > fin) continue;
            if (!suc.isEmpty() && texteDe(v.value("id_suc")) != suc) continue;
            ventes.append(QJsonObject::fromVariantMap(v));
        }
        return Reponse::json({{"status", "success"}, {"ventes", ventes}});
    }
    if (action == QLatin1String("delete_vente")) {
        const QString id = r.champ(QStringLiteral("id"));
        // Takes each line by copy because the match is edited. The search ignores the status, so
        // deleting a line again succeeds and records the new user and time.
        for (auto v : lignes_recues::lire(s, QStringLiteral("ventes"), idm)) {
            if (texteDe(v.value("id")) != id || (!suc.isEmpty() && texteDe(v.value("id_suc")) != suc)) continue;
            v["status"] = "1";
            v["delete_user"] = r.champ(QStringLiteral("delete_user"));
            v["delete_time"] = r.champ(QStringLiteral("delete_time"));
            // The line goes back with all its other fields, its row key included, so it takes the
            // place of the stored one.
            lignes_recues::stocker(s, QStringLiteral("ventes"), idm, QJsonArray{QJsonObject::fromVariantMap(v)});
            return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Vente supprimée")}});
        }
        return Reponse::erreur(QStringLiteral("Vente introuvable"));
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// Invoices of a period summed per currency, and moving an invoice to another date.
Reponse factures(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    if (action == QLatin1String("get_factures")) {
        const QString suc = r.champ(QStringLiteral("id_suc")), debut = r.champ(QStringLiteral("date_debut")), fin = r.champ(QStringLiteral("date_fin"));
        // Grouped by invoice and currency: an invoice with lines in two currencies gives two
        // entries, each with its own total.
        QMap<QPair<QString, QString>, QJsonObject> groupes;
        for (const auto& v : lignes_recues::lire(s, QStringLiteral("ventes"), idm)) {
            const QString jour = texteDe(v.value("date_operation")).left(10);
            if (texteDe(v.value("status")) != QLatin1String("0") || jour < debut || jour > fin) continue;
            if (!suc.isEmpty() && texteDe(v.value("id_suc")) != suc) continue;
            QJsonObject& g = groupes[{texteDe(v.value("facture")), texteDe(v.value("devise"))}];
            const double id = v.value("id").toDouble();
            // The line with the highest `id` supplies the customer and date: with ids 4, 9 and 7,
            // those of 9 stay. Equality counts so that a line whose `id` is 0 or missing still
            // fills a new group, where `maxid` reads as 0.
            if (id >= g.value("maxid").toDouble()) {
                g["facture"] = texteDe(v.value("facture"));
                g["client"] = texteDe(v.value("client"));
                g["date_operation"] = texteDe(v.value("date_operation"));
                g["devise"] = texteDe(v.value("devise"));
                g["maxid"] = id;
            }
            // Every line adds to the total, whichever one supplied the fields: a price of 100, a
            // discount of 10 and a tax of 16 add 106.
            g["total"] = g.value("total").toDouble() + v.value("tot_pv").toDouble() - v.value("remise").toDouble() + v.value("tva").toDouble();
        }
        QJsonArray data;
        // Entries come out in the map's order, by invoice text then currency, not by date.
        for (const auto& g : groupes) data.append(g);
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    if (action == QLatin1String("update_date_facture")) {
        const QString facture = r.champ(QStringLiteral("facture")), date = r.champ(QStringLiteral("date"));
        // The exact form matters as well as the date being real, since month and year are cut out
        // by position below.
        if (QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isNull()) return Reponse::erreur(QStringLiteral("Date invalide"));
        QJsonArray changees;
        for (auto v : lignes_recues::lire(s, QStringLiteral("ventes"), idm)) {
            const QString st = texteDe(v.value("status"));
            // Lines at status "0" and "5" move together; those at any other status, deleted ones
            // included, keep their date.
            if (texteDe(v.value("facture")) != facture || (st != QLatin1String("0") && st != QLatin1String("5"))) continue;
            // The three fields must agree: "2024-03-15" gives month "03" and year "2024". Any time
            // of day held in `date_operation` is dropped.
            v["date_operation"] = date;
            v["mois"] = date.mid(5, 2);
            v["annee"] = date.left(4);
            changees.append(QJsonObject::fromVariantMap(v));
        }
        // Reached before anything is stored, so an unknown invoice changes nothing.
        if (changees.isEmpty()) return Reponse::erreur(QStringLiteral("Facture introuvable"));
        // The lines are collected first and stored in a single call, after the loop has finished
        // reading.
        lignes_recues::stocker(s, QStringLiteral("ventes"), idm, changees);
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Date modifiée")}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_historique.php"), historique);
    s.route(QStringLiteral("/zolt/mob/api_factures.php"), factures);
});
}
}
