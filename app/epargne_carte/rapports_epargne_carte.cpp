/*
 * Builds the period reports as PDF bytes from rows that the caller has already read. Each report
 * goes through its rows, sums the amounts by currency in TotauxDevises, opens the document with
 * debutRapport, lays out its tables and returns the built bytes. Amounts in different currencies
 * are never added together or converted. The dates du and au are only printed: no row is filtered
 * here, so the caller must pass the operations of that period.
 */
#include "epargne_carte/rapports_epargne_carte.h"
#include "epargne_carte/carnet_epargne_carte.h"
#include "epargne_carte/outils_epargne_carte.h"
#include "plateforme/horloge.h"
#include <functional>

namespace zolt::epargne_carte {

namespace {
QString montantEtDevise(double v, const QString& devise) { return money(v) + QLatin1Char(' ') + devise; }

void poserTableauRapport(DocumentPdf& doc, const QList<ColonneTableau>& colonnes, const QList<QStringList>& lignes, double taille = 9)
{
    TableauPdf t = rapport_a4::tableau(colonnes, lignes);
    // Only the body font follows taille; the heights below stay at 22 and 18 for every report, so
    // a larger font has to fit in them.
    t.corps.taille = taille;
    t.hauteurEntete = 22;
    t.hauteurLigne = 18;
    doc.tableau(t);
}

// A table of named lines with one right-aligned column per currency; `vide` when no currency.
void tableauParDevise(DocumentPdf& doc, const QStringList& devises, const QList<QPair<QString, std::function<double(const QString&)>>>& rubriques,
                      const QString& vide)
{
    // Without a currency the table would have nothing but its label column, so the sentence in
    // vide takes its place.
    if (devises.isEmpty()) {
        doc.texte(vide, {10});
        return;
    }
    QList<ColonneTableau> colonnes{{QStringLiteral("Rubrique"), 1.2, Qt::AlignLeft}};
    for (const QString& dv : devises) colonnes << ColonneTableau{dv, 1, Qt::AlignRight};
    QList<QStringList> lignes;
    for (const auto& [libelle, valeur] : rubriques) {
        QStringList l{libelle};
        // Cells follow the same order of devises as the columns above, which keeps each amount
        // under its own currency. With two currencies a row has three cells: the label, then one
        // amount for each.
        for (const QString& dv : devises) l << montantEtDevise(valeur(dv), dv);
        lignes << l;
    }
    poserTableauRapport(doc, colonnes, lignes);
}

DocumentPdf debutRapport(const EnteteRapport& e, const QString& titre, const rapport_a4::Paires& infos)
{
    // The agent given here is the one in the report's header data, which can differ from the agent
    // that a report is about.
    DocumentPdf doc = documentEpargneCarte({e.entreprise, e.succursale, e.agent}, titre);
    rapport_a4::blocInfos(doc, infosRapport(e, infos));
    doc.espace(10);
    return doc;
}

QString textePeriode(const QString& du, const QString& au) { return du + QStringLiteral(" au ") + au; }
}

void TotauxDevises::ajouter(const QString& devise, double montant)
{
    // This test must come before the addition: the [] operator creates the missing key, after
    // which the currency would look known and never enter the list. The list keeps the order of
    // first appearance. Adding 10 USD, 500 CDF, then 5 USD gives the list USD, CDF and a USD total
    // of 15.
    if (!montants.contains(devise)) devises << devise;
    montants[devise] += montant;
}

rapport_a4::Paires infosRapport(const EnteteRapport& e, rapport_a4::Paires paires)
{
    // The list is received by value, so the caller's own copy is unchanged. The report's own pairs
    // come first, then the address, the telephone and the time at which the PDF is generated.
    paires << qMakePair(QStringLiteral("Adresse"), e.adresse) << qMakePair(QStringLiteral("Tél"), e.telephone)
           << qMakePair(QStringLiteral("Date"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return paires;
}

QByteArray pdfRapportOperations(const EnteteRapport& e, const QString& titre, const QString& du, const QString& au, const Lignes& operations)
{
    TotauxDevises totaux;
    QList<QStringList> lignes;
    for (int i = 0; i < operations.size(); ++i) {
        const QVariantMap& o = operations[i];
        const QString dv = s(o.value("devise"));
        const double m = d(o.value("montant"));
        // A row without a currency is summed under an empty key, so it gets a total line of its
        // own instead of joining another currency.
        totaux.ajouter(dv, m);
        // The five cells must stay in the order of the columns declared below. Row numbers start
        // at 1.
        lignes << QStringList{QString::number(i + 1), s(o.value("date_operation")), s(o.value("membre")), s(o.value("numero")), montantEtDevise(m, dv)};
    }
    DocumentPdf doc = debutRapport(e, titre, {{QStringLiteral("Période"), textePeriode(du, au)}, {QStringLiteral("Agent"), e.agent}});
    poserTableauRapport(doc,
                 {{QStringLiteral("#"), 0.4, Qt::AlignLeft},
                  {QStringLiteral("Date"), 1.2, Qt::AlignLeft},
                  {QStringLiteral("Membre"), 1.8, Qt::AlignLeft},
                  {QStringLiteral("N° carte"), 1, Qt::AlignLeft},
                  {QStringLiteral("Montant"), 1.3, Qt::AlignRight}},
                 lignes);
    // With no operation there is no currency, so the totals block and the space before it are left
    // out.
    if (!totaux.devises.isEmpty()) {
        rapport_a4::Paires t;
        for (const QString& dv : totaux.devises) t << qMakePair(QStringLiteral("Total ") + dv, money(totaux.valeur(dv)));
        doc.espace(8);
        rapport_a4::totaux(doc, t);
    }
    return doc.construire(titre);
}

QByteArray pdfSituation(const EnteteRapport& e, const QString& du, const QString& au, const Lignes& operations)
{
    TotauxDevises depots, retraits, frais, toutes;
    for (const QVariantMap& o : operations) {
        const QString dv = s(o.value("devise")), op = s(o.value("operation"));
        const double m = d(o.value("montant"));
        // A currency with only card sales still gets its column.
        toutes.ajouter(dv, 0);
        // The kinds are compared exactly, case included. Any other kind, such as "carte", adds to
        // none of the three totals and so does not change the balance.
        if (op == QLatin1String("depot")) depots.ajouter(dv, m);
        else if (op == QLatin1String("retrait")) retraits.ajouter(dv, m);
        else if (op == QLatin1String("frais")) frais.ajouter(dv, m);
    }
    const QString titre = QStringLiteral("Situation globale");
    DocumentPdf doc = debutRapport(e, titre, {{QStringLiteral("Période"), textePeriode(du, au)}, {QStringLiteral("Agent"), e.agent}});
    // The lambdas refer to the local totals, so they must run before this function ends;
    // tableauParDevise calls them before it returns. The balance is deposits minus withdrawals
    // minus fees: 100, 30 and 5 give 65.
    tableauParDevise(doc, toutes.devises,
                     {{QStringLiteral("Dépôt"), [&](const QString& dv) { return depots.valeur(dv); }},
                      {QStringLiteral("Retrait"), [&](const QString& dv) { return retraits.valeur(dv); }},
                      {QStringLiteral("Frais"), [&](const QString& dv) { return frais.valeur(dv); }},
                      {QStringLiteral("Solde"), [&](const QString& dv) { return depots.valeur(dv) - retraits.valeur(dv) - frais.valeur(dv); }}},
                     QStringLiteral("Aucune opération sur la période."));
    return doc.construire(titre);
}

QByteArray pdfProfit(const EnteteRapport& e, const QString& du, const QString& au, const Lignes& operations, const Lignes& depenses)
{
    TotauxDevises entrees, sorties;
    for (const QVariantMap& o : operations) {
        const QString op = s(o.value("operation"));
        // Deposits and withdrawals are not counted as income, so a currency that has only those
        // gets no column in this report.
        if (op == QLatin1String("frais") || op == QLatin1String("carte")) entrees.ajouter(s(o.value("devise")), d(o.value("montant")));
    }
    // Expense rows carry their amount under "total", whereas operations use "montant".
    for (const QVariantMap& x : depenses) sorties.ajouter(s(x.value("devise")), d(x.value("total")));
    // The columns are the union of both sides: income currencies first, then those found only in
    // expenses. Without this second pass, spending in a currency that earned nothing would be
    // missing from the report.
    QStringList devises = entrees.devises;
    for (const QString& dv : sorties.devises)
        if (!devises.contains(dv)) devises << dv;
    const QString titre = QStringLiteral("Rapport de profit");
    DocumentPdf doc = debutRapport(e, titre,
                                   {{QStringLiteral("Période"), textePeriode(du, au)},
                                    {QStringLiteral("Agent"), e.agent},
                                    {QStringLiteral("Entrées"), QStringLiteral("Frais + achats de cartes")},
                                    {QStringLiteral("Sorties"), QStringLiteral("Dépenses")}});
    // The profit is worked out within each currency: 50 USD of income and 20 USD of expenses give
    // 30 USD.
    tableauParDevise(doc, devises,
                     {{QStringLiteral("Entrées"), [&](const QString& dv) { return entrees.valeur(dv); }},
                      {QStringLiteral("Sorties"), [&](const QString& dv) { return sorties.valeur(dv); }},
                      {QStringLiteral("Bénéfice"), [&](const QString& dv) { return entrees.valeur(dv) - sorties.valeur(dv); }}},
                     QStringLiteral("Aucune donnée sur la période."));
    return doc.construire(titre);
}

QByteArray pdfRapportAgent(const EnteteRapport& e, const QString& agent, const QString& du, const QString& au, const Lignes& operations)
{
    // Per currency: the total of each kind in the order met, the cards' value and the stakes.
    TotauxDevises mises;
    // The outer key is the currency, and the inner TotauxDevises is keyed by operation kind rather
    // than by currency. Its devises list therefore holds kinds: parGenre["USD"].valeur("depot") is
    // the sum of the USD deposits.
    QHash<QString, TotauxDevises> parGenre;
    QHash<QString, double> valeurCartes;
    int cartesVendues = 0;
    QList<QStringList> lignes;
    for (int i = 0; i < operations.size(); ++i) {
        const QVariantMap& o = operations[i];
        const QString dv = s(o.value("devise")), genre = s(o.value("operation"));
        const double m = d(o.value("montant")), mise = d(o.value("mise"));
        // Seven cells, in the order of the columns declared below; the stake comes before the kind
        // and the operation's amount after it.
        lignes << QStringList{QString::number(i + 1), s(o.value("date_operation")), s(o.value("membre")), s(o.value("numero")), montantEtDevise(mise, dv), genre,
                              montantEtDevise(m, dv)};
        parGenre[dv].ajouter(genre, m);
        if (genre == QLatin1String("carte")) {
            valeurCartes[dv] += m;
            ++cartesVendues;
        }
        // Every row counts its stake, whatever its kind.
        mises.ajouter(dv, mise);
    }
    QList<QStringList> stats;
    // mises receives every row, even one with a zero stake, so its list covers each currency met
    // and sets the order of the statistics.
    for (const QString& dv : mises.devises) {
        // The entry already exists, because the loop above fills parGenre and mises from the same
        // rows. The reference stays valid as long as nothing is inserted into parGenre while it is
        // in use.
        const TotauxDevises& g = parGenre[dv];
        for (const QString& genre : g.devises) stats << QStringList{genre + QStringLiteral(" (") + dv + QLatin1Char(')'), montantEtDevise(g.valeur(genre), dv)};
        // Card sales stay out of the savings: deposits of 200, withdrawals of 50 and fees of 10
        // give 140, whatever the cards brought in.
        const double epargne = g.valeur(QStringLiteral("depot")) - g.valeur(QStringLiteral("retrait")) - g.valeur(QStringLiteral("frais"));
        stats << QStringList{QStringLiteral("Total épargne (") + dv + QLatin1Char(')'), montantEtDevise(epargne, dv)}
              << QStringList{QStringLiteral("Valeur cartes (") + dv + QLatin1Char(')'), montantEtDevise(valeurCartes.value(dv), dv)}
              << QStringList{QStringLiteral("Somme des mises (") + dv + QLatin1Char(')'), montantEtDevise(mises.valeur(dv), dv)};
    }
    // This count covers all currencies together, so it is added once after the loop. It also gives
    // the statistics table a row when there are no operations.
    stats << QStringList{QStringLiteral("Cartes vendues"), QString::number(cartesVendues)};
    const QString titre = QStringLiteral("Rapport des opérations par agent");
    // The agent argument is only printed, like the dates; the rows must already be that agent's.
    DocumentPdf doc = debutRapport(e, titre,
                                   {{QStringLiteral("Agent"), agent},
                                    {QStringLiteral("Période"), textePeriode(du, au)},
                                    {QStringLiteral("Opérations"), QString::number(operations.size())}});
    // This table uses size 8 instead of the default 9; the statistics table below keeps the
    // default.
    poserTableauRapport(doc,
                        {{QStringLiteral("#"), 0.4, Qt::AlignLeft},
                         {QStringLiteral("Date"), 1.2, Qt::AlignLeft},
                         {QStringLiteral("Membre"), 1.6, Qt::AlignLeft},
                         {QStringLiteral("N°"), 0.8, Qt::AlignLeft},
                         {QStringLiteral("Mise"), 1.1, Qt::AlignRight},
                         {QStringLiteral("Opération"), 0.9, Qt::AlignLeft},
                         {QStringLiteral("Montant"), 1.2, Qt::AlignRight}},
                        lignes, 8);
    doc.espace(10);
    doc.texte(QStringLiteral("Statistiques"), {11, true});
    doc.espace(4);
    poserTableauRapport(doc, {{QStringLiteral("Indicateur"), 2, Qt::AlignLeft}, {QStringLiteral("Valeur"), 1, Qt::AlignRight}}, stats);
    return doc.construire(titre);
}
}
