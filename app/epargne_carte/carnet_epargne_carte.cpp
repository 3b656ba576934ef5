#include "epargne_carte/carnet_epargne_carte.h"
#include "epargne_carte/outils_epargne_carte.h"
#include "services/pdf/rapport_a4.h"

namespace zolt::epargne_carte {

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
        f.soldes << courant;
    }
    return f;
}

QByteArray pdfCarnet(const EnteteCarnet& e, const QVariantMap& membre, const QVariantMap& carte, const Lignes& operations)
{
    const QString devise = s(carte.value("devise"));
    const auto argent = [&devise](double v) { return money(v) + QLatin1Char(' ') + devise; };
    const FiguresCarnet f = figuresCarnet(operations);
    QList<QStringList> lignes;
    for (int i = 0; i < operations.size(); ++i) {
        const auto& o = operations[i];
        lignes << QStringList{QString::number(i + 1), s(o.value("date_operation")), s(carte.value("numero")), s(o.value("operation")),
                              argent(d(o.value("montant"))), argent(f.soldes[i])};
    }
    DocumentPdf doc = rapport_a4::document();
    doc.setPiedDePage(QStringLiteral("ZOLT par Norvanta  -  Page {page}/{pages}"), 8);
    rapport_a4::bandeauTitre(doc, e.entreprise, e.succursale, QStringLiteral("Carnet d'épargne"));
    doc.espace(10);
    rapport_a4::blocInfos(doc, {{QStringLiteral("Nom"), nomComplet(membre)},
                                {QStringLiteral("Téléphone"), s(membre.value("telephone"))},
                                {QStringLiteral("Profession"), s(membre.value("profession"))},
                                {QStringLiteral("Adresse"), s(membre.value("adresse"))}});
    rapport_a4::blocInfos(doc, {{QStringLiteral("Numéro"), s(carte.value("numero"))},
                                {QStringLiteral("Mise"), argent(d(carte.value("mise")))},
                                {QStringLiteral("Période"), (s(carte.value("mois")) + QLatin1Char(' ') + s(carte.value("annee"))).trimmed()},
                                {QStringLiteral("Agent"), e.agent}});
    doc.espace(10);
    TableauPdf t = rapport_a4::tableau({{QStringLiteral("N°"), 0.5}, {QStringLiteral("Date"), 1.3}, {QStringLiteral("Numéro"), 1}, {QStringLiteral("Opération"), 1},
                                        {QStringLiteral("Montant"), 1.4, Qt::AlignRight}, {QStringLiteral("Solde"), 1.4, Qt::AlignRight}},
                                       lignes);
    t.hauteurEntete = 22;
    t.hauteurLigne = 18;
    doc.tableau(t);
    doc.espace(8);
    rapport_a4::totaux(doc, {{QStringLiteral("Total dépôts"), argent(f.depots)},
                             {QStringLiteral("Total retraits"), argent(f.retraits)},
                             {QStringLiteral("Frais"), argent(f.frais)},
                             {QStringLiteral("Solde"), argent(f.solde())}});
    return doc.construire(QStringLiteral("Carnet d'épargne"));
}
}
