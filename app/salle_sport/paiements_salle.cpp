/*
 * Works out due dates, then records, lists, cancels and reprints gym payments. Recording, listing
 * and cancelling each branch on c.enLigne: online they send a form through SalleSportApi::action,
 * otherwise they use the local database, where a payment is a row in abonnements_salle and a row
 * in ventes tied by iu_vente. Local writes handle both tables in one transaction, then notify
 * AutoSyncService of each. Mobile-money collection stands apart: collecterMobile only answers
 * whether the money was confirmed, and recording is a separate call.
 */
#include "salle_sport/paiements_salle.h"
#include "paiement_mobile/paiement_mobile_abonne.h"
#include "plateforme/horloge.h"
#include "salle_sport/salle_sport_api.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"

namespace zolt::salle {

QDate moisApres(const QDate& base, int mois)
{
    // Months are counted from zero so that the division gives the years to carry. For 30 November
    // 2024 plus 3, total is 13, so the year is 2025 and m is 2; 29 days after 1 February is 2
    // March. A negative total could give a month below 1.
    const int total = base.month() - 1 + mois;
    const int annee = base.year() + total / 12, m = total % 12 + 1;
    const QDate premier(annee, m, 1);
    // The day number counted from the first of the target month, so an excess runs on.
    return premier.addDays(base.day() - 1);
}

QDate echeancePaiement(const QString& echeanceActuelle, const QString& categorie, const QDateTime& paiement, int mois)
{
    if (categorie == QLatin1String("JOUR")) return paiement.date();
    QDate base = paiement.date();
    // Only the first ten characters are parsed, so a date followed by a time still reads. Empty or
    // malformed text leaves the payment day as base.
    const QDate actuelle = QDate::fromString(echeanceActuelle.left(10), QStringLiteral("yyyy-MM-dd"));
    // The due date counts from its midnight. Paid on 10 March at 14:00 with 20 March due, one
    // month leads to 20 April; with 5 March due, it leads to 10 April.
    if (actuelle.isValid() && QDateTime(actuelle, QTime(0, 0)) > paiement) base = actuelle;
    return moisApres(base, mois);
}

namespace {
const QString jourPaiement = QStringLiteral("yyyy-MM-dd");
// Order of the form fields sent online, after idm and id_suc. A name listed here but absent from
// champs would go out as empty text.
const QStringList ordreAbonnement = {"iu_abonne", "nom_abonne", "categorie", "montant", "devise", "date_debut", "date_echeance", "date_paiement",
                                     "heure", "mois", "annee", "mode_paiement", "user", "id_user", "tel_client", "iu", "iu_vente"};
// One holder for the whole process, created on first use. While it is empty, collecterMobile opens
// the mobile-money page.
CollecteMobile& collecte()
{
    static CollecteMobile f;
    return f;
}
}

// The parameters are taken by value because p is read again after a suspension. An exception in
// either branch skips the co_return, so no receipt record comes back.
QCoro::Task<QVariantMap> enregistrerPaiement(ContexteSalle c, Paiement p, QString echeanceActuelle)
{
    // The sale key is the payment key with a V in front. Both rows carry it, which lets a
    // cancellation find the sale.
    const QString iu = nouvelleCle(), iuVente = QStringLiteral("V") + iu;
    const QString nom = p.abonne.value(QStringLiteral("nom")).toString(), tel = p.abonne.value(QStringLiteral("telephone")).toString();
    const QString iuAbonne = p.abonne.value(QStringLiteral("iu")).toString();
    // The day comes from the payment, while the hour is read from the clock at recording time.
    const QString jour = p.date.date().toString(jourPaiement), heure = Horloge::maintenant().toString(QStringLiteral("HH:mm"));
    const QString echeance = echeancePaiement(echeanceActuelle, p.categorie, p.date, p.mois).toString(jourPaiement);
    const QString user = prefs().texte(QStringLiteral("nom")), email = prefs().texte(QStringLiteral("email"));
    const QString mois = p.date.date().toString(QStringLiteral("MM")), annee = p.date.date().toString(QStringLiteral("yyyy"));
    const QVariantMap abonnement{{"iu_abonne", iuAbonne}, {"nom_abonne", nom},  {"categorie", p.categorie}, {"montant", p.montant},
                                 {"devise", p.devise},    {"date_debut", jour}, {"date_echeance", echeance}, {"date_paiement", jour},
                                 {"heure", heure},        {"mode_paiement", p.mode}, {"statut", "actif"}, {"iu_vente", iuVente},
                                 {"user", user},          {"idm", c.idm},       {"id_suc", c.idSuc},      {"status", "0"},
                                 {"iu", iu},              {"etat", "no"}};
    if (c.enLigne) {
        QVariantMap champs = abonnement;
        champs.insert({{"mois", mois}, {"annee", annee}, {"id_user", email}, {"tel_client", tel}});
        ChampsFormulaire f = champsDe("idm", c.idm, "id_suc", c.idSuc);
        for (const QString& k : ordreAbonnement)
            f << qMakePair(k, k == QLatin1String("montant") ? montantEnvoye(p.montant) : champs.value(k).toString());
        const QString action = QStringLiteral("add_abonnement");
        const std::chrono::milliseconds delai = std::chrono::seconds(20);
        co_await SalleSportApi::action(action, f, delai);
    } else {
        const QString cat = p.categorie == QLatin1String("JOUR") ? QStringLiteral("SALLE_JOUR") : QStringLiteral("SALLE_") + p.categorie;
        const QString produit = p.categorie == QLatin1String("JOUR") ? QStringLiteral("Accès journalier salle - ") + nom
                                                                     : QStringLiteral("Abonnement salle - ") + p.categorie + QStringLiteral(" - ") + nom;
        // The payment is also a sale of one service: quantity 1 with no cost, discount or tax, so
        // unit price and total both equal the amount. The member's key stands as the product.
        const QVariantMap vente{{"produit", produit}, {"id_produit", iuAbonne}, {"qte", 1}, {"qte_vente", 1}, {"pa", 0}, {"tot_pa", 0},
                                {"remise", 0}, {"tva", 0}, {"pv", p.montant}, {"tot_pv", p.montant}, {"facture", iuVente}, {"iu", iuVente},
                                {"client", nom}, {"tel_client", tel}, {"date_operation", jour}, {"heure", heure}, {"mois", mois},
                                {"annee", annee}, {"user", user}, {"id_user", email}, {"status", "0"}, {"idm", c.idm}, {"id_suc", c.idSuc},
                                {"mode_paiement", p.mode}, {"devise", p.devise}, {"operation", "Sortie"}, {"etat", "no"}, {"nature", "Service"},
                                {"categorie_resto", cat}, {"unite_vente", "detail"}};
        co_await DatabaseService::instance().init();
        // Both inserts share one transaction, so a payment is not left without its sale if the
        // second one fails.
        DatabaseService::instance().transaction([&](Transaction& t) {
            t.insert(QStringLiteral("abonnements_salle"), abonnement);
            t.insert(QStringLiteral("ventes"), vente);
        });
        // Comes after the transaction: if that throws, neither table is announced.
        AutoSyncService::instance().notifyWrite(QStringLiteral("abonnements_salle"));
        AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
    }
    // The receipt's iu is the sale key, not the payment key, the same choice recuDePaiement makes
    // for a reprint.
    co_return QVariantMap{{"nom", nom}, {"telephone", tel}, {"categorie", p.categorie}, {"montant", p.montant}, {"devise", p.devise},
                          {"mode_paiement", p.mode}, {"date_paiement", jour}, {"date_echeance", echeance}, {"iu", iuVente}, {"user", user}};
}

QCoro::Task<QVariantList> chargerPaiements(ContexteSalle c, QString iuAbonne)
{
    if (c.enLigne) {
        const ChampsFormulaire champs = champsDe("idm", c.idm, "id_suc", c.idSuc, "iu_abonne", iuAbonne);
        const QString action = QStringLiteral("get_abonnements");
        const QVariantMap r = co_await SalleSportApi::action(action, champs);
        co_return SalleSportApi::liste(r.value(QStringLiteral("data")));
    }
    co_await DatabaseService::instance().init();
    QVariantList l;
    // Cancelled rows have status 1 and are left out. date_paiement holds only a day, so id settles
    // the order of payments made on the same day.
    for (const auto& r : bdd().rawQuery(QStringLiteral("SELECT * FROM abonnements_salle WHERE idm = ? AND iu_abonne = ? AND status = '0' "
                                                       "ORDER BY date_paiement DESC, id DESC"), {c.idm, iuAbonne}))
        l << QVariant(r);
    co_return l;
}

QCoro::Task<> annulerPaiement(ContexteSalle c, QVariantMap paiement)
{
    const QString iu = paiement.value(QStringLiteral("iu")).toString(), iuVente = paiement.value(QStringLiteral("iu_vente")).toString();
    if (c.enLigne) {
        try {
            const ChampsFormulaire champs = champsDe("idm", c.idm, "iu", iu, "iu_vente", iuVente);
            const QString action = QStringLiteral("delete_abonnement");
            co_await SalleSportApi::action(action, champs);
        } catch (const ErreurSalleSport&) {
            throw ErreurSalleSport(QStringLiteral("Échec suppression"));
        }
        co_return;
    }
    co_await DatabaseService::instance().init();
    // Rows are marked, not deleted: status 1 hides the payment from chargerPaiements, and etat
    // returns to the value new rows are inserted with.
    const QVariantMap annule{{"status", "1"}, {"etat", "no"}};
    // The payment as the history read it: found by its row number, its key checked.
    const QVariant id = paiement.value(QStringLiteral("id"));
    DatabaseService::instance().transaction([&](Transaction& t) {
        if (!id.isNull()) t.update(QStringLiteral("abonnements_salle"), annule, QStringLiteral("id = ? AND iu = ? AND idm = ?"), {id, iu, c.idm});
        else t.update(QStringLiteral("abonnements_salle"), annule, QStringLiteral("iu = ? AND idm = ?"), {iu, c.idm});
        // Without a sale key there is no sale to look for, so ventes is left untouched.
        if (!iuVente.isEmpty()) t.update(QStringLiteral("ventes"), annule, QStringLiteral("iu = ? AND idm = ?"), {iuVente, c.idm});
    });
    AutoSyncService::instance().notifyWrite(QStringLiteral("abonnements_salle"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
}

QVariantMap recuDePaiement(const QVariantMap& p, const QVariantMap& abonne, const QString& utilisateur)
{
    // Falls back when the field is absent or empty: a payment without iu_vente gets its own iu as
    // receipt key, and one without a mode shows Cash.
    const auto ou = [&](const char* cle, const QString& repli) {
        const QString v = p.value(QString::fromLatin1(cle)).toString();
        return v.isEmpty() ? repli : v;
    };
    return {{"nom", ou("nom_abonne", abonne.value(QStringLiteral("nom")).toString())},
            {"telephone", abonne.value(QStringLiteral("telephone")).toString()},
            {"categorie", ou("categorie", QStringLiteral("ACCES"))},
            {"montant", SalleSportApi::nombre(p.value(QStringLiteral("montant")))},
            {"devise", p.value(QStringLiteral("devise")).toString()},
            {"mode_paiement", ou("mode_paiement", QStringLiteral("Cash"))},
            {"date_paiement", p.value(QStringLiteral("date_paiement")).toString()},
            {"date_echeance", p.value(QStringLiteral("date_echeance")).toString()},
            {"iu", ou("iu_vente", p.value(QStringLiteral("iu")).toString())},
            {"user", ou("user", utilisateur)}};
}

bool modeMobile(const QString& mode)
{
    // The match is exact and case-sensitive: MPESA passes, Mpesa does not.
    return QStringList{"MPESA", "Orange Money", "Airtel Money", "AfriMoney"}.contains(mode);
}

void definirCollecteMobile(CollecteMobile f) { collecte() = std::move(f); }

QCoro::Task<bool> collecterMobile(QWidget* ecran, const Paiement& p)
{
    // p is a reference and is read only before the first suspension. Reading it after a co_await
    // would require the caller to keep it alive.
    const QString payeur = p.abonne.value(QStringLiteral("nom")).toString(), tel = p.abonne.value(QStringLiteral("telephone")).toString();
    const QString libelle = QStringLiteral("Abonnement salle - ") + p.categorie;
    if (collecte()) {
        const bool confirme = co_await collecte()(ecran, p.mode, payeur, tel, p.montant, p.devise, libelle);
        co_return confirme;
    }
    // The amount and currency are locked: what the gateway confirms is what is then recorded.
    ParametresPaiementMobileAbonne m;
    m.modePaiement = p.mode;
    m.nomClient = payeur;
    m.telephone = tel;
    m.montant = p.montant;
    m.devise = p.devise;
    m.libelle = libelle;
    m.verrouille = true;
    const std::optional<PaiementMobileConfirme> r = co_await PaiementMobileAbonne::ouvrir(ecran, m);
    co_return r.has_value();
}
}
