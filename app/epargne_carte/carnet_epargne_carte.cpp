/*
 * Produces two PDF documents for a savings card: the booklet of a card and the record of an
 * archived one. Both start from the same titled document, add blocks of information, then pass
 * their operations to one shared table with totals. The balances and totals come from
 * `figuresCarnet`, a single pass over the operations in the order given, so the caller's order
 * decides the running balance. The two documents differ in their information blocks and in the
 * three middle columns, which each supplies through a function.
 */
#include "epargne_carte/carnet_epargne_carte.h"
#include "epargne_carte/outils_epargne_carte.h"
#include "services/pdf/rapport_a4.h"
#include <functional>

namespace zolt::epargne_carte {

DocumentPdf documentEpargneCarte(const EnteteCarnet& e, const QString& titre)
{
    DocumentPdf doc = rapport_a4::document();
    // The words in braces are left for the document to replace with the page number and the page
    // count, which are not known yet.
    doc.setPiedDePage(QStringLiteral("ZOLT par Norvanta  -  Page {page}/{pages}"), 8);
    rapport_a4::bandeauTitre(doc, e.entreprise, e.succursale, titre);
    doc.espace(8);
    return doc;
}


// Deposits raise the running balance; withdrawals and fees lower it. Starting from 0, a deposit of
// 100, a fee of 5 and a withdrawal of 30 give balances of 100, 95 and 65, with totals of 100, 30
// and 5.
FiguresCarnet figuresCarnet(const Lignes& operations)
{
    FiguresCarnet f;
    double courant = 0;
    for (const auto& o : operations) {
        const QString op = s(o.value("operation"));
        const double m = d(o.value("montant"));
        if (op == QLatin1String("depot")) {
            f.depots += m;
            courant += m;
        } else if (op == QLatin1String("retrait")) {
            f.retraits += m;
            courant -= m;
        } else if (op == QLatin1String("frais")) {
            f.frais += m;
            courant -= m;
        }
        // Added for every operation, even one whose word is not recognised and which repeats the
        // balance before it. The table reads `soldes` by row number, so the two lists must stay
        // the same length.
        f.soldes << courant;
    }
    return f;
}

namespace {
// The operations table and the totals under it; `colonnes` gives each row's cells after its rank.
void tableEtTotaux(DocumentPdf& doc, const QStringList& entetes, const Lignes& operations, const QString& devise,
                   const std::function<QStringList(const QVariantMap&)>& cellules)
{
    const auto argent = [&devise](double v) { return money(v) + QLatin1Char(' ') + devise; };
    const FiguresCarnet f = figuresCarnet(operations);
    QList<QStringList> lignes;
    // Each row is the rank counted from 1, the cells from `cellules`, the amount and the balance
    // after that operation. With three cells from the function this makes six, to match the six
    // headers.
    for (int i = 0; i < operations.size(); ++i)
        lignes << (QStringList{QString::number(i + 1)} + cellules(operations[i]) + QStringList{argent(d(operations[i].value("montant"))), argent(f.soldes[i])});
    const QList<double> poids = {0.5, 1.3, 1, 1, 1.4, 1.4};
    QList<ColonneTableau> colonnes;
    // A column past the listed weights would get a width weight of 1. Columns from index 4 on, the
    // amount and the balance, are aligned right so that figures line up.
    for (int i = 0; i < entetes.size(); ++i) colonnes << ColonneTableau{entetes[i], poids.value(i, 1), i >= 4 ? Qt::AlignRight : Qt::AlignLeft};
    TableauPdf t = rapport_a4::tableau(colonnes, lignes);
    t.hauteurEntete = 22;
    t.hauteurLigne = 18;
    doc.tableau(t);
    doc.espace(8);
    rapport_a4::totaux(doc, {{QStringLiteral("Total dépôts"), argent(f.depots)},
                             {QStringLiteral("Total retraits"), argent(f.retraits)},
                             {QStringLiteral("Frais"), argent(f.frais)},
                             {QStringLiteral("Solde"), argent(f.solde())}});
}

}

QByteArray pdfCarnet(const EnteteCarnet& e, const QVariantMap& membre, const QVariantMap& carte, const Lignes& operations)
{
    const QString devise = s(carte.value("devise"));
    DocumentPdf doc = documentEpargneCarte(e, QStringLiteral("Carnet d'épargne"));
    rapport_a4::blocInfos(doc, {{QStringLiteral("Nom"), nomComplet(membre)},
                                {QStringLiteral("Téléphone"), s(membre.value("telephone"))},
                                {QStringLiteral("Profession"), s(membre.value("profession"))},
                                {QStringLiteral("Adresse"), s(membre.value("adresse"))}});
    rapport_a4::blocInfos(doc, {{QStringLiteral("Numéro"), s(carte.value("numero"))},
                                {QStringLiteral("Mise"), money(d(carte.value("mise"))) + QLatin1Char(' ') + devise},
                                {QStringLiteral("Période"), (s(carte.value("mois")) + QLatin1Char(' ') + s(carte.value("annee"))).trimmed()},
                                {QStringLiteral("Agent"), e.agent}});
    doc.espace(10);
    tableEtTotaux(doc, {QStringLiteral("N°"), QStringLiteral("Date"), QStringLiteral("Numéro"), QStringLiteral("Opération"), QStringLiteral("Montant"), QStringLiteral("Solde")},
                  operations, devise, [&carte](const QVariantMap& o) {
                      // The operation does not supply the card's number here, so the same one is
                      // repeated on each row from `carte`. The order of the cells must follow that
                      // of the headers above.
                      return QStringList{s(o.value("date_operation")), s(carte.value("numero")), s(o.value("operation"))};
                  });
    return doc.construire(QStringLiteral("Carnet d'épargne"));
}

QByteArray pdfCarteArchivee(const EnteteCarnet& e, const QVariantMap& carte, const Lignes& operations)
{
    const QString devise = s(carte.value("devise"));
    const QString retrait = s(carte.value("date_retrait"));
    DocumentPdf doc = documentEpargneCarte(e, QStringLiteral("Carte archivée"));
    // An archived card can lack its withdrawal date; the heading then says "date inconnue", while
    // the line in the block below stays empty.
    doc.texte(QStringLiteral("CARTE ARCHIVÉE — retirée le ") + (retrait.isEmpty() ? QStringLiteral("date inconnue") : retrait), {10, true, Qt::AlignHCenter});
    doc.espace(8);
    // The name comes ready-made from the card's own row here, whereas the booklet composes it from
    // a separate member row.
    rapport_a4::blocInfos(doc, {{QStringLiteral("Nom"), s(carte.value("membre"))}, {QStringLiteral("Téléphone"), s(carte.value("telephone"))}});
    rapport_a4::blocInfos(doc, {{QStringLiteral("Numéro"), s(carte.value("numero"))},
                                {QStringLiteral("Mise"), money(d(carte.value("mise"))) + QLatin1Char(' ') + devise},
                                {QStringLiteral("Période"), (s(carte.value("mois")) + QLatin1Char(' ') + s(carte.value("annee"))).trimmed()},
                                {QStringLiteral("Ouverte le"), s(carte.value("date_operation"))},
                                {QStringLiteral("Retirée le"), retrait},
                                {QStringLiteral("Édité par"), e.agent}});
    doc.espace(10);
    tableEtTotaux(doc, {QStringLiteral("N°"), QStringLiteral("Date"), QStringLiteral("Opération"), QStringLiteral("Agent"), QStringLiteral("Montant"), QStringLiteral("Solde")},
                  operations, devise, [](const QVariantMap& o) {
                      // The agent who entered each operation takes the place of the card number
                      // used in the booklet, so these cells are in a different order from the
                      // booklet's.
                      return QStringList{s(o.value("date_operation")), s(o.value("operation")), s(o.value("nom_user"))};
                  });
    return doc.construire(QStringLiteral("Carte archivée"));
}
}
