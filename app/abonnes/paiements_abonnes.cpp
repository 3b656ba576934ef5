/*
 * Spreads money received over a subscriber's prestations, records it, and can later take it back.
 * enregistrer gets a plan from planifier, which groups by currency and lets allouer fill the
 * lowest ids first; it then applies the plan row by row and adds a sale per currency that
 * collected money. Each applied row also leaves an allocation holding its earlier key and reduced
 * part, which annuler reads to put the row back. As a payment builds on the state left by the one
 * before, payments on the same row must be undone newest first.
 */
#include "abonnes/paiements_abonnes.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include <QDateTime>
#include <algorithm>
#include <stdexcept>

namespace zolt::abonnes {

const QString PaiementsAbonnes::messagePlusRecent = QStringLiteral("Supprimez d'abord le paiement le plus récent de ces prestations.");

namespace {

QString texte(const QVariantMap& m, const char* cle) { return m.value(QString::fromLatin1(cle)).toString(); }

// Read through text, so an id held as a number or as a string works alike. A missing or unreadable
// id becomes 0.
qint64 idDe(const QVariantMap& p)
{
    bool ok = false;
    const qint64 id = p.value(QStringLiteral("id")).toString().toLongLong(&ok);
    return ok ? id : 0;
}

[[noreturn]] void refuser(const QString& message) { throw std::runtime_error(message.toStdString()); }
}

// Turns a stored or passed value into a number and falls back to 0 instead of failing. Text is
// trimmed and read with a decimal point, so " 12.5 " gives 12.5, while "12,5", an empty text or
// null gives 0.
double lireReel(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// Pays the rows in the order given until the money runs out. With 120 for three rows of 50, the
// first two are paid in full and leave 20; the third takes 20 and keeps 30 as its new amount.
QList<EntreeAllocation> allouer(const QList<QVariantMap>& prestations, double montant)
{
    QList<EntreeAllocation> entrees;
    double x = montant;
    for (const QVariantMap& p : prestations) {
        // Money used up exactly at a row's end stops here, so the next row gets no entry of zero.
        if (!nombres::depasse(x, 0)) break;
        const double v = lireReel(p.value(QStringLiteral("montant")));
        if (nombres::couvre(x, v)) {
            entrees.append({p, v, true, 0});
            x -= v;
        } else {
            // What is left doesn't cover this row, so the entry takes all of it and v - x remains
            // due.
            entrees.append({p, x, false, v - x});
            break;
        }
    }
    return entrees;
}

// Can be repeated, as each statement does nothing when its object exists; enregistrer and annuler
// both call it before they use the table. Besides the amount paid, an allocation keeps what is
// needed to undo it: entier tells which kind of update was made, and the two columns ending in
// avant hold the values it replaced.
void PaiementsAbonnes::preparer(Transaction& t)
{
    t.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT NOT NULL DEFAULT '0', "
                             "iu_vente TEXT NOT NULL, id_prestation INTEGER NOT NULL, iu_prestation TEXT, montant REAL NOT NULL, "
                             "entier INTEGER NOT NULL, iu_vente_avant TEXT, montant_reduit_avant REAL, date_creation TEXT)")
                  .arg(QLatin1String(tableAllocations)));
    // Serves annuler's search by payment; the next index serves its search for later allocations
    // of the same prestation.
    t.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_alloc_ab_vente ON %1 (idm, iu_vente)").arg(QLatin1String(tableAllocations)));
    t.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_alloc_ab_prest ON %1 (id_prestation)").arg(QLatin1String(tableAllocations)));
}

QList<QPair<QString, QList<EntreeAllocation>>> planifier(const QList<QVariantMap>& prestations, const MontantsDevises& montants,
                                                        const QString& deviseParDefaut)
{
    // QHash has no fixed order, so devises keeps the currencies in order of first appearance, and
    // the plan follows it.
    QStringList devises;
    QHash<QString, QList<QVariantMap>> groupes;
    for (const QVariantMap& p : prestations) {
        QString d = texte(p, "devise");
        if (d.isEmpty()) d = deviseParDefaut;
        if (!groupes.contains(d)) devises.append(d);
        groupes[d].append(p);
    }
    QList<QPair<QString, QList<EntreeAllocation>>> plan;
    for (const QString& devise : std::as_const(devises)) {
        QList<QVariantMap>& g = groupes[devise];
        // Ids are compared as numbers, so 9 comes before 10, which a text comparison would
        // reverse. Rows with equal ids keep the caller's order.
        std::stable_sort(g.begin(), g.end(), [](const QVariantMap& a, const QVariantMap& b) { return idDe(a) < idDe(b); });
        // A currency with no amount given stays at 0, gets no entries and is left out of the plan.
        // If montants names a currency twice, the last amount counts.
        double montant = 0;
        for (const auto& [d, m] : montants)
            if (d == devise) montant = m;
        const QList<EntreeAllocation> entrees = allouer(g, montant);
        if (!entrees.isEmpty()) plan.append({devise, entrees});
    }
    return plan;
}

// One line per entry, carrying the part paid now rather than the row's full amount, so the lines
// of a currency add up to its sale total.
QList<QVariantMap> lignesRecu(const QList<QPair<QString, QList<EntreeAllocation>>>& plan, const QString& date, const QString& heure, const QString& user)
{
    QList<QVariantMap> l;
    for (const auto& [devise, entrees] : plan)
        for (const EntreeAllocation& e : entrees)
            l.append({{QStringLiteral("date_operation"), date},
                      {QStringLiteral("heure_operation"), heure},
                      {QStringLiteral("montant"), e.paye},
                      {QStringLiteral("devise"), devise},
                      {QStringLiteral("nom_user"), user},
                      {QStringLiteral("iu"), texte(e.prestation, "iu")}});
    return l;
}

ResultatPaiement PaiementsAbonnes::enregistrer(Transaction& t, const QVariantMap& abonne, const QList<QVariantMap>& prestations,
                                               const MontantsDevises& montants, const ContextePaiement& ctx, const std::function<QString()>& cle)
{
    ResultatPaiement r;
    // With nothing to pay, returns before the database is touched or a key is drawn.
    if (prestations.isEmpty()) return r;
    preparer(t);
    const QString maintenant = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const auto plan = planifier(prestations, montants, ctx.deviseParDefaut);
    r.lignesRecu = lignesRecu(plan, ctx.date, ctx.heure, ctx.user);
    for (const auto& [devise, entrees] : plan) {
        // One key per currency group: it links the updated rows, their allocations and the sale,
        // and annuler later finds them by it.
        const QString iuVente = cle();
        double total = 0;
        for (const EntreeAllocation& e : entrees) {
            const qint64 id = idDe(e.prestation);
            // What the prestation held before, read from the store, not from the caller's copy.
            const Lignes avant = t.rawQuery(QStringLiteral("SELECT iu, iu_vente, montant_reduit FROM prestation_abonnes WHERE id=?"), {id});
            // An id that matches no row ends the payment with an exception, rather than counting
            // money against a row that doesn't exist.
            if (avant.isEmpty()) refuser(QStringLiteral("Prestation introuvable."));
            // A full payment leaves montant alone and changes the status; a partial one lowers
            // montant and notes the paid part in montant_reduit, leaving the status as it is. A
            // row of 100 paid 30 becomes montant 70, montant_reduit 30; a further 70 makes it
            // paid, with montant still 70 and montant_reduit 0.
            if (e.entier)
                t.execute(QStringLiteral("UPDATE prestation_abonnes SET status_paie='paid', iu_vente=?, montant_reduit=0, etat='no' WHERE id=?"),
                          {iuVente, id});
            else
                t.execute(QStringLiteral("UPDATE prestation_abonnes SET montant=?, iu_vente=?, montant_reduit=?, etat='no' WHERE id=?"),
                          {e.nouveauMontant, iuVente, e.paye, id});
            // Saves the key and reduced part from before the update above, which is why avant is
            // read first. In the same example, the second payment stores the first one's key and
            // 30.
            t.execute(QStringLiteral("INSERT INTO %1 (idm, iu_vente, id_prestation, iu_prestation, montant, entier, iu_vente_avant, "
                                     "montant_reduit_avant, date_creation) VALUES (?,?,?,?,?,?,?,?,?)")
                          .arg(QLatin1String(tableAllocations)),
                      {ctx.idm, iuVente, id, texte(avant.first(), "iu"), e.paye, e.entier ? 1 : 0, texte(avant.first(), "iu_vente"),
                       lireReel(avant.first().value(QStringLiteral("montant_reduit"))), maintenant});
            total += e.paye;
            r.prestationsTouchees.append(texte(avant.first(), "iu"));
        }
        // A group whose rows all amount to zero collects nothing, so it gets no sale and its key
        // isn't returned.
        if (total <= 0) continue;
        r.cles.append(iuVente);
        const QString nom = texte(abonne, "nom");
        // The key goes into both facture and iu; annuler looks the sale up by iu. The quantity is
        // 1, so pv and tot_pv are the same collected total.
        t.insert(QStringLiteral("ventes"), {{QStringLiteral("produit"), QStringLiteral("Prestation abonnement - ") + nom},
                                            {QStringLiteral("id_produit"), texte(abonne, "iu")},
                                            {QStringLiteral("qte"), 1},
                                            {QStringLiteral("qte_vente"), 0},
                                            {QStringLiteral("pa"), 0},
                                            {QStringLiteral("pv"), total},
                                            {QStringLiteral("tot_pa"), 0},
                                            {QStringLiteral("tot_pv"), total},
                                            {QStringLiteral("remise"), 0},
                                            {QStringLiteral("tva"), 0},
                                            {QStringLiteral("facture"), iuVente},
                                            {QStringLiteral("client"), nom},
                                            {QStringLiteral("tel_client"), texte(abonne, "telephone")},
                                            {QStringLiteral("date_operation"), ctx.date},
                                            {QStringLiteral("heure"), ctx.heure},
                                            {QStringLiteral("user"), ctx.user},
                                            {QStringLiteral("id_user"), ctx.idUser},
                                            {QStringLiteral("status"), QStringLiteral("0")},
                                            {QStringLiteral("idm"), ctx.idm},
                                            {QStringLiteral("id_suc"), ctx.idSuc},
                                            {QStringLiteral("mode_paiement"), ctx.mode},
                                            {QStringLiteral("operation"), QStringLiteral("Sortie")},
                                            {QStringLiteral("devise"), devise},
                                            {QStringLiteral("iu"), iuVente},
                                            {QStringLiteral("etat"), QStringLiteral("no")},
                                            {QStringLiteral("nature"), QStringLiteral("Service")}});
    }
    return r;
}

QStringList PaiementsAbonnes::annuler(Transaction& t, const QString& idm, const QString& iuVente)
{
    preparer(t);
    const QString table = QLatin1String(tableAllocations);
    QStringList touchees;
    const Lignes entrees = t.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE idm=? AND iu_vente=? ORDER BY id").arg(table), {idm, iuVente});
    if (!entrees.isEmpty()) {
        // All entries are checked before the first is undone, so a refusal comes with no
        // prestation changed. A higher allocation id on the same prestation means a later payment
        // started from the values this one left.
        for (const QVariantMap& e : entrees) {
            const Lignes plusRecents = t.rawQuery(QStringLiteral("SELECT 1 FROM %1 WHERE id_prestation=? AND id>? LIMIT 1").arg(table),
                                                  {e.value(QStringLiteral("id_prestation")), e.value(QStringLiteral("id"))});
            if (!plusRecents.isEmpty()) refuser(messagePlusRecent);
        }
        for (const QVariantMap& e : entrees) {
            const QVariant id = e.value(QStringLiteral("id_prestation"));
            const QVariant avantCle = e.value(QStringLiteral("iu_vente_avant")).toString();
            const double avantPart = lireReel(e.value(QStringLiteral("montant_reduit_avant")));
            // Mirrors the update made when paying. A full payment didn't change montant, so just
            // the status, key and reduced part go back; a partial one adds its share again. For
            // the row of 100 paid 30 then 70, undoing the 70 gives montant 70 with montant_reduit
            // 30, and undoing the 30 gives 70 + 30 = 100.
            if (e.value(QStringLiteral("entier")).toInt() == 1)
                t.execute(QStringLiteral("UPDATE prestation_abonnes SET status_paie='pending', iu_vente=?, montant_reduit=?, etat='no' WHERE id=?"),
                          {avantCle, avantPart, id});
            else
                t.execute(QStringLiteral("UPDATE prestation_abonnes SET montant=montant+?, iu_vente=?, montant_reduit=?, etat='no' WHERE id=?"),
                          {lireReel(e.value(QStringLiteral("montant"))), avantCle, avantPart, id});
            touchees.append(e.value(QStringLiteral("iu_prestation")).toString());
        }
        // Removed once undone, so that an earlier payment on the same rows becomes the newest and
        // can be undone in turn.
        t.execute(QStringLiteral("DELETE FROM %1 WHERE idm=? AND iu_vente=?").arg(table), {idm, iuVente});
    } else {
        // A payment recorded before allocations were kept: its key on the prestations is all
        // there is. Refused when they cannot give back what it collected.
        const Lignes prestations = t.rawQuery(QStringLiteral("SELECT id, iu, status_paie, montant, montant_reduit FROM prestation_abonnes "
                                                             "WHERE idm=? AND iu_vente=?"),
                                              {idm, iuVente});
        // A paid row counts for its montant, another row for the part noted in montant_reduit.
        double rendu = 0;
        for (const QVariantMap& p : prestations)
            rendu += texte(p, "status_paie") == QLatin1String("paid") ? lireReel(p.value(QStringLiteral("montant")))
                                                                       : lireReel(p.value(QStringLiteral("montant_reduit")));
        double encaisse = 0;
        for (const QVariantMap& v : t.rawQuery(QStringLiteral("SELECT tot_pv FROM ventes WHERE idm=? AND iu=? AND status='0'"), {idm, iuVente}))
            encaisse += lireReel(v.value(QStringLiteral("tot_pv")));
        // A later payment puts its own key on a row, and this one then finds less than it
        // collected. For a sale of 150 made of 100 in full and 50 in part, losing the second row
        // leaves 100 against 150, and the cancellation is refused.
        if (!nombres::couvre(rendu, encaisse)) refuser(messagePlusRecent);
        for (const QVariantMap& p : prestations) {
            touchees.append(texte(p, "iu"));
            // The key is emptied, since no earlier key is on record to put back. For a partial
            // row, the sum and the reset to 0 share one statement: SQL uses the old values on the
            // right-hand side, so the part is added even though it is cleared at the same time.
            if (texte(p, "status_paie") == QLatin1String("paid"))
                t.execute(QStringLiteral("UPDATE prestation_abonnes SET status_paie='pending', iu_vente='', etat='no' WHERE id=?"), {p.value(QStringLiteral("id"))});
            else if (lireReel(p.value(QStringLiteral("montant_reduit"))) > 0)
                t.execute(QStringLiteral("UPDATE prestation_abonnes SET montant=montant+montant_reduit, montant_reduit=0, iu_vente='', etat='no' WHERE id=?"),
                          {p.value(QStringLiteral("id"))});
        }
    }
    // The sale is kept and marked '1' instead of deleted; the sum of collected money above reads
    // status '0' alone, so a cancelled sale no longer counts there.
    t.execute(QStringLiteral("UPDATE ventes SET status='1', etat='no' WHERE iu=? AND idm=?"), {iuVente, idm});
    return touchees;
}
}
