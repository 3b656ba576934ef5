// The parking on the server: tariffs, places, subscribers, tickets and cash receipts of a
// merchant, with the home's figures. Rows live in the generic row store the synchronisation
// uses, so the pulls and a second device see them; a row's `id` is its number in that store.
#include "scripts_parking.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include <QDate>
#include <QJsonArray>
#include <QMap>
#include <algorithm>

namespace demo {
namespace {

// The one path of this script: each action is told apart by the `action` field in pkdParking, not
// by its address.
const QString pkScript = QStringLiteral("/zolt/mob/api_parking_mobile.php");

// Rows may hold an id or a flag as text or as a number, so comparisons go through this text form,
// where 1 and "1" are equal. A missing field, a null, a boolean or an object gives an empty text.
QString pkdTexte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A whole number prints without decimals, so 12.0 gives "12" and matches an id sent as
        // text. Otherwise 17 significant digits are enough to read the same double back.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return {};
}

// For sums: " 12.5 " counts as 12.5, while a missing or unreadable amount counts as 0 and leaves
// the total as it was.
double pkdNombre(const QJsonValue& v) { return v.isDouble() ? v.toDouble() : pkdTexte(v).trimmed().toDouble(); }

Reponse pkdSucces(const QJsonObject& plus = {})
{
    QJsonObject o = plus;
    // Inserted last, so it replaces a `status` that `plus` might carry.
    o.insert("status", "success");
    return Reponse::json(o);
}

Reponse pkdDonnees(const QList<QJsonObject>& lignes)
{
    QJsonArray a;
    for (const auto& o : lignes) a.append(o);
    return pkdSucces(QJsonObject{{"data", a}});
}

// Deletion is only a mark on the row: "1" means deleted, and a row without a status counts as
// live.
bool pkdVivante(const QJsonObject& o) { return pkdTexte(o.value("status")) != "1"; }

// An empty branch stands for the whole merchant, so leaving out `id_suc` widens the answer instead
// of emptying it.
bool pkdDeLaSuccursale(const QJsonObject& o, const QString& idSuc) { return idSuc.isEmpty() || pkdTexte(o.value("id_suc")) == idSuc; }

QList<QJsonObject> pkdLiveSuc(ServeurDemo& s, const QString& table, const Requete& r)
{
    QList<QJsonObject> l;
    for (const auto& o : lignesStockees(s, table, r.champ("idm")))
        if (pkdVivante(o) && pkdDeLaSuccursale(o, r.champ("id_suc"))) l << o;
    return l;
}

// Compares as text without regard to case, so "P10" comes before "P2". The stable sort keeps the
// store's order between equal texts.
void pkdTrier(QList<QJsonObject>& l, const QString& champ)
{
    std::stable_sort(l.begin(), l.end(), [&](const QJsonObject& a, const QJsonObject& b) {
        return pkdTexte(a.value(champ)).compare(pkdTexte(b.value(champ)), Qt::CaseInsensitive) < 0;
    });
}

// The request's fields as a row, without the frame's own.
QJsonObject pkdLigneDe(const Requete& r)
{
    QJsonObject o;
    for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
        if (it.key() != "action" && it.key() != "id") o.insert(it.key(), it.value());
    return o;
}

// Deleted rows are searched too, so a modification can still reach one. An id that belongs to
// another merchant is not found among the rows of `idm`.
std::optional<QJsonObject> pkdParId(ServeurDemo& s, const QString& table, const QString& idm, const QString& id)
{
    for (const auto& o : lignesStockees(s, table, idm))
        if (pkdTexte(o.value("id")) == id) return o;
    return std::nullopt;
}

// Also matches deleted rows: posting again a ticket that was deleted meanwhile finds it and does
// not bring it back.
std::optional<QJsonObject> pkdParIu(ServeurDemo& s, const QString& table, const QString& idm, const QString& iu)
{
    for (const auto& o : lignesStockees(s, table, idm))
        if (pkdTexte(o.value("iu")) == iu) return o;
    return std::nullopt;
}

Reponse pkdAjouter(const Requete& r, ServeurDemo& s, const QString& table)
{
    QJsonObject o = pkdLigneDe(r);
    // Without its key the row could not be found again just below, nor recognised when the same
    // post comes twice.
    if (pkdTexte(o.value("iu")).isEmpty()) return Reponse::erreur("iu manquant");
    if (!o.contains("status")) o.insert("status", "0");
    stockerLignes(s, table, r.champ("idm"), {o});
    // The store gives the row its number, so the row is read back by key to learn it; `id` goes
    // out as null if that finds nothing.
    const auto stockee = pkdParIu(s, table, r.champ("idm"), pkdTexte(o.value("iu")));
    return pkdSucces(QJsonObject{{"message", "Enregistré"}, {"id", stockee ? stockee->value("id") : QJsonValue()}});
}

// Changes the fields sent of the row of that id; the row keeps its key.
Reponse pkdModifier(const Requete& r, ServeurDemo& s, const QString& table, const QJsonObject& champs)
{
    auto o = pkdParId(s, table, r.champ("idm"), r.champ("id"));
    if (!o) return Reponse::erreur("Élément introuvable");
    const QString iu = pkdTexte(o->value("iu"));
    // Lays the new values over the stored row: a field missing from `champs` keeps its old value,
    // and the merchant cannot be changed from here.
    for (auto it = champs.constBegin(); it != champs.constEnd(); ++it)
        if (it.key() != "idm") o->insert(it.key(), it.value());
    o->insert("iu", iu);
    stockerLignes(s, table, r.champ("idm"), {*o});
    return pkdSucces(QJsonObject{{"message", "Modifié"}});
}

// Stored once per key: the same post again answers the first row's id and adds nothing.
Reponse pkdAjouterUneFois(const Requete& r, ServeurDemo& s, const QString& table)
{
    const QString iu = r.champ("iu");
    if (iu.isEmpty()) return Reponse::erreur("iu manquant");
    // This must come before pkdAjouter, which stores without looking for an earlier row of the
    // same key.
    if (const auto existant = pkdParIu(s, table, r.champ("idm"), iu))
        return pkdSucces(QJsonObject{{"message", "Déjà enregistré"}, {"id", existant->value("id")}});
    return pkdAjouter(r, s, table);
}

// Two searches in one. With a code, the ticket is found whatever its branch, state or deletion
// mark; without one, the live tickets of the branch are listed, of one state if `etat` is given,
// latest entry first.
Reponse pkdTickets(const Requete& r, ServeurDemo& s)
{
    const QString code = r.champ("code_ticket");
    QList<QJsonObject> l;
    if (!code.isEmpty()) {
        for (const auto& o : lignesStockees(s, "parking_tickets", r.champ("idm")))
            if (pkdTexte(o.value("code_ticket")) == code) l << o;
        return pkdDonnees(l);
    }
    const QString etat = r.champ("etat");
    for (const auto& o : pkdLiveSuc(s, "parking_tickets", r))
        if (etat.isEmpty() || pkdTexte(o.value("etat")) == etat) l << o;
    // Text order equals time order only while entry times are written year first and with fixed
    // widths.
    std::stable_sort(l.begin(), l.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return pkdTexte(a.value("heure_entree")) > pkdTexte(b.value("heure_entree"));
    });
    return pkdDonnees(l);
}

QList<QJsonObject> pkdPeriode(ServeurDemo& s, const QString& table, const Requete& r)
{
    // Both bounds are included and an empty one leaves that side open.
    const QString debut = r.champ("startDate"), fin = r.champ("endDate");
    QList<QJsonObject> l;
    for (const auto& o : pkdLiveSuc(s, table, r)) {
        // Cut to the day so that a time behind it does not push a row out: "2024-03-31 18:20"
        // would compare greater than an end date of "2024-03-31".
        const QString jour = pkdTexte(o.value("date_operation")).left(10);
        if ((debut.isEmpty() || jour >= debut) && (fin.isEmpty() || jour <= fin)) l << o;
    }
    std::stable_sort(l.begin(), l.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return pkdTexte(a.value("date_operation")) + pkdTexte(a.value("heure")) < pkdTexte(b.value("date_operation")) + pkdTexte(b.value("heure"));
    });
    return l;
}

Reponse pkdStats(const Requete& r, ServeurDemo& s)
{
    const QString jour = r.champ("date");
    int presents = 0, ticketsJour = 0, abonnes = 0;
    for (const auto& o : pkdLiveSuc(s, "parking_tickets", r)) {
        // Not tied to the day asked: a vehicle that came in yesterday and is still in progress
        // counts as present.
        if (pkdTexte(o.value("etat")) == "en_cours") ++presents;
        if (pkdTexte(o.value("date_operation")) == jour) ++ticketsJour;
    }
    for (const auto& o : pkdLiveSuc(s, "parking_abonnes", r))
        if (pkdTexte(o.value("statut")) == "actif") ++abonnes;
    QJsonObject recette;
    for (const auto& o : pkdLiveSuc(s, "parking_encaissements", r)) {
        if (pkdTexte(o.value("date_operation")) != jour) continue;
        const QString devise = pkdTexte(o.value("devise"));
        // One total per currency, starting from 0 when the currency is first met: receipts of 500
        // and 250 in USD give {"USD": 750}.
        recette.insert(devise, recette.value(devise).toDouble() + pkdNombre(o.value("montant")));
    }
    return pkdSucces(QJsonObject{{"data", QJsonObject{{"presents", presents}, {"ticketsJour", ticketsJour}, {"abonnesActifs", abonnes}, {"recetteJour", recette}}}});
}

Reponse pkdRecette7j(const Requete& r, ServeurDemo& s)
{
    // Today is one of the seven days, hence six days back: on the 10th the figures start on the
    // 4th.
    const QString debut = zolt::Horloge::maintenant().date().addDays(-6).toString("yyyy-MM-dd");
    QMap<QString, double> totaux;
    for (const auto& o : pkdLiveSuc(s, "parking_encaissements", r)) {
        const QString jour = pkdTexte(o.value("date_operation"));
        if (jour < debut) continue;
        // Day and currency form one key, joined by a control character that the split below relies
        // on. The map sorts its keys, so lines come out by day, then currency. A day without
        // receipts has no line.
        totaux[jour + '\x1f' + pkdTexte(o.value("devise"))] += pkdNombre(o.value("montant"));
    }
    QList<QJsonObject> l;
    for (auto it = totaux.cbegin(); it != totaux.cend(); ++it) {
        const QStringList p = it.key().split('\x1f');
        l << QJsonObject{{"date_operation", p.value(0)}, {"devise", p.value(1)}, {"total", it.value()}};
    }
    return pkdDonnees(l);
}

Reponse pkdRepartition(const Requete& r, ServeurDemo& s)
{
    QMap<QString, double> totaux;
    // The map alone would return the kinds in alphabetical order; this list keeps the order in
    // which they were first met.
    QStringList ordre;
    for (const auto& o : pkdLiveSuc(s, "parking_encaissements", r)) {
        if (pkdTexte(o.value("date_operation")) != r.champ("date")) continue;
        // Per kind and currency, as the local figures: totals of two currencies never add up.
        const QString cle = pkdTexte(o.value("type_operation")) + '\x1f' + pkdTexte(o.value("devise"));
        if (!totaux.contains(cle)) ordre << cle;
        totaux[cle] += pkdNombre(o.value("montant"));
    }
    QList<QJsonObject> l;
    for (const auto& t : ordre) {
        const QStringList p = t.split('\x1f');
        l << QJsonObject{{"type_operation", p.value(0)}, {"devise", p.value(1)}, {"total", totaux.value(t)}};
    }
    return pkdDonnees(l);
}

// Checks the merchant, then tries the actions one after the other; a name that none of them takes
// ends in the error at the bottom.
Reponse pkdParking(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action");
    if (r.champ("idm").isEmpty()) return Reponse::erreur("idm manquant");
    if (action == "get_tarifs" || action == "get_abonnes" || action == "get_places") {
        const QString table = action == "get_tarifs" ? "parking_tarifs" : action == "get_abonnes" ? "parking_abonnes" : "parking_places";
        QList<QJsonObject> l = pkdLiveSuc(s, table, r);
        pkdTrier(l, action == "get_tarifs" ? "libelle" : action == "get_abonnes" ? "nom" : "code_place");
        return pkdDonnees(l);
    }
    if (action == "get_tickets") return pkdTickets(r, s);
    if (action == "get_encaissements") return pkdDonnees(pkdPeriode(s, "parking_encaissements", r));
    if (action == "get_depenses") return pkdDonnees(pkdPeriode(s, "depenses", r));
    if (action == "get_comptes") {
        QList<QJsonObject> l;
        // Accounts are read for the whole merchant: a branch in the request does not narrow them.
        for (const auto& o : lignesStockees(s, "compte_tresorerie", r.champ("idm")))
            if (pkdTexte(o.value("status")) != "1") l << o;
        return pkdDonnees(l);
    }
    // Action and table names are built from one word: "tarif" gives add_tarif, update_tarif and
    // delete_tarif on parking_tarifs.
    for (const char* nom : {"tarif", "place", "abonne"}) {
        const QString suffixe = QString::fromLatin1(nom);
        const QString table = QStringLiteral("parking_") + suffixe + QStringLiteral("s");
        if (action == "add_" + suffixe) return pkdAjouter(r, s, table);
        if (action == "update_" + suffixe) return pkdModifier(r, s, table, pkdLigneDe(r));
        // The row stays in the store with its marks changed, so that a device pulling later can
        // learn of the deletion.
        if (action == "delete_" + suffixe) return pkdModifier(r, s, table, QJsonObject{{"status", "1"}, {"etat", "no"}});
    }
    // Only these two fields change, whatever else the request carries.
    if (action == "set_place_statut")
        return pkdModifier(r, s, "parking_places", QJsonObject{{"statut", r.champ("statut")}, {"abonne_id", r.champ("abonne_id")}});
    // Tickets and receipts go through the once-only path, since a repeated post would otherwise
    // count a vehicle or a payment twice.
    if (action == "add_ticket") return pkdAjouterUneFois(r, s, "parking_tickets");
    if (action == "cloturer_ticket") {
        QJsonObject champs;
        // A fixed list, so closing a ticket cannot alter its entry time, its code or its branch.
        for (const char* c : {"heure_sortie", "duree_minutes", "montant_du", "montant_paye", "mode_paiement", "etat", "agent_sortie"})
            champs.insert(QString::fromLatin1(c), r.champ(QString::fromLatin1(c)));
        return pkdModifier(r, s, "parking_tickets", champs);
    }
    if (action == "add_encaissement") return pkdAjouterUneFois(r, s, "parking_encaissements");
    if (action == "stats") return pkdStats(r, s);
    if (action == "recette_7j") return pkdRecette7j(r, s);
    if (action == "repartition") return pkdRepartition(r, s);
    return Reponse::erreur("Action inconnue : " + action);
}

Inscription pkdInscription([](ServeurDemo& s) { s.route(pkScript, pkdParking); });
}

// pkdParking is local to this file; this gives outside callers the same function as the route,
// with the same effects on the store.
Reponse parking::repondre(const Requete& r, ServeurDemo& s) { return pkdParking(r, s); }
}
