/*
 * Builds the hotel's client lists and the cost summary of a stay from rows passed in, keeping no
 * state between calls. Client rows are merged by name or searched for suggestions, stays are
 * filtered by period and text, and activiteDuSejour gathers room, consumptions and payments into
 * one result for display.
 */
#include "hotel/hotel_clients.h"
#include "hotel/hotel_tarification.h"
#include "hotel/outils_ecrans_hotel.h"
#include <QHash>
#include <algorithm>

namespace zolt::hotel {


Lignes dedupeClients(const Lignes& lignes)
{
    Lignes res;
    // Holds indexes into res rather than pointers, since res may move its rows as it grows.
    QHash<QString, qsizetype> position;
    const QString tel = QStringLiteral("tel"), societe = QStringLiteral("societe"), type = QStringLiteral("client_type");
    for (const QVariantMap& l : lignes) {
        const QString cle = valeurTexte(l, "nom").trimmed().toLower();
        if (cle.isEmpty()) continue;
        const auto it = position.constFind(cle);
        if (it == position.cend()) {
            position.insert(cle, res.size());
            res << l;
            continue;
        }
        QVariantMap& garde = res[*it];
        if (valeurTexte(garde, "tel").isEmpty() && !valeurTexte(l, "tel").isEmpty()) garde.insert(tel, l.value(tel));
        if (valeurTexte(garde, "societe").isEmpty() && !valeurTexte(l, "societe").isEmpty()) garde.insert(societe, l.value(societe));
        // The type only moves towards company: a later individual row leaves a company client as
        // it is.
        if (valeurTexte(l, "client_type") == QLatin1String("societe")) garde.insert(type, QStringLiteral("societe"));
    }
    return res;
}

Lignes historiqueDansListes(const Lignes& enCours, const Lignes& clotures, const QDate& du, const QDate& au, const QString& recherche)
{
    const QDateTime debut(du, QTime(0, 0, 0));
    const QDateTime fin(au, QTime(23, 59, 59));
    const QString q = recherche.trimmed().toLower();
    Lignes res;
    for (const Lignes* liste : {&enCours, &clotures})
        for (const QVariantMap& s : *liste) {
            if (const auto entree = lireInstant(s.value(QStringLiteral("date_entree")))) {
                // Compared to the second, as the period's bounds are.
                const QDateTime e = entree->addMSecs(-entree->time().msec());
                if (e < debut || e > fin) continue;
            }
            if (!q.isEmpty()) {
                const QString foin = QStringList{valeurTexte(s, "client_nom"), valeurTexte(s, "societe"), valeurTexte(s, "client_tel"),
                                                 valeurTexte(s, "chambre_numero")}
                                         .join(QLatin1Char(' '))
                                         .toLower();
                if (!foin.contains(q)) continue;
            }
            res << s;
        }
    // Compares the stored text, not parsed dates, so the order is chronological for dates written
    // year first in one format. Being stable, the sort keeps running stays ahead of closed ones
    // with the same entry.
    std::stable_sort(res.begin(), res.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return valeurTexte(a, "date_entree") > valeurTexte(b, "date_entree");
    });
    return res;
}

Lignes suggestionsClients(const Lignes& connus, const QString& saisie)
{
    const QString q = saisie.trimmed().toLower();
    Lignes res;
    // Every text contains the empty one, so without this return a blank field would propose every
    // client.
    if (q.isEmpty()) return res;
    for (const QVariantMap& c : connus)
        if (valeurTexte(c, "nom").toLower().contains(q) || valeurTexte(c, "tel").toLower().contains(q)) res << c;
    return res;
}

ActiviteSejour activiteDuSejour(const QVariantMap& sejour, const Lignes& consommations, const QVariantMap& config,
                                const QDateTime& maintenant)
{
    InfosCheckout i;
    i.devise = texteOu(sejour.value(QStringLiteral("devise")), QStringLiteral("FC"));
    i.montantChambre = montantChambre(sejour, config, maintenant);
    // The larger of the two is kept, not their sum: 50 paid with a deposit of 20 counts as 50.
    i.dejaPaye = std::max(reel(sejour.value(QStringLiteral("montant_paye"))), reel(sejour.value(QStringLiteral("acompte"))));
    // Currency, room amount and payment must be in i before this call, after which the totals and
    // remainders are read from it.
    ajouterConsommations(i, consommations);
    ActiviteSejour a;
    a.devise = i.devise;
    a.mode = texteOu(sejour.value(QStringLiteral("mode_tarif")), QStringLiteral("nuitee"));
    a.unitesFacturees = valeurTexte(sejour, "statut") == QLatin1String("cloture") ? reel(sejour.value(QStringLiteral("nb_unites")))
                                                                             : unitesFacturees(sejour, config, maintenant);
    a.montantChambre = i.montantChambre;
    a.dejaPaye = i.dejaPaye;
    a.consommations = consommations;
    a.consoParDevise = i.consoParDevise;
    a.totalParDevise = i.totalParDevise;
    a.resteParDevise = i.resteParDevise;
    const QDateTime entree = lireInstant(sejour.value(QStringLiteral("date_entree"))).value_or(maintenant);
    QDateTime sortie = maintenant;
    // The actual exit wins over the planned one; with neither readable, the stay is counted up to
    // now.
    for (const char* cle : {"date_sortie_reelle", "date_sortie_prevue"})
        if (const auto d = lireInstant(sejour.value(QString::fromLatin1(cle)))) {
            sortie = *d;
            break;
        }
    // Integer division drops the part-day and the floor is one: 47 hours give 169200 / 86400 = 1,
    // and 3 hours give 0, raised to 1.
    a.nbJours = std::max<qint64>(1, entree.secsTo(sortie) / 86400);
    return a;
}

QString affichageClient(const QVariantMap& client)
{
    const QString tel = valeurTexte(client, "tel");
    return tel.isEmpty() ? valeurTexte(client, "nom") : valeurTexte(client, "nom") + QStringLiteral(" — ") + tel;
}
}
