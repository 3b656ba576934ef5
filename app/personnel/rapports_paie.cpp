/*
 * Gathers payroll lines and expense history, and prints each as a landscape PDF with a common
 * header. Payroll lines come from the local database or from server rows, but both paths yield the
 * same LignePaie type, so pdfEtatPaie doesn't depend on the source. History rows stay generic maps
 * up to pdfHistoriquePaie. Amounts in different currencies are never added together: totals are
 * grouped by currency throughout. The local readers log a std::exception from a query and carry on
 * with what they have.
 */
#include "personnel/rapports_paie.h"
#include "personnel/personnel_service.h"
#include "personnel/regles_personnel.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include <QHash>
#include <QLocale>

namespace zolt::personnel {

namespace {
// Uses French number format whatever the system locale: 1234.5 in USD reads "1 234,50 USD". An
// empty currency adds no trailing space.
QString montantPaie(double v, const QString& devise)
{
    const QString m = QLocale(QLocale::French).toString(v, 'f', 2);
    return devise.isEmpty() ? m : m + QLatin1Char(' ') + devise;
}

// "en" in the list of the three categories, as SQL placeholders with their values.
QString placesCategories() { return QStringLiteral("(?, ?, ?)"); }

// The two side blocks of the header, the rule and the table, then the totals.
QByteArray rapportPaie(const QString& titre, const TableauPdf& tableau, const QList<QPair<QString, bool>>& totaux)
{
    // A4 turned to landscape: the longer side, 841.89 points, is given as the width.
    DocumentPdf doc(FormatPdf::points(841.89, 595.28, 20));
    ColonnePdf gauche, droite;
    // Company details are read from the preferences at printing time, so a report reprinted later
    // carries the current ones.
    gauche.texte(prefs().texte(QStringLiteral("entreprise")), {18, true});
    gauche.texte(prefs().texte(QStringLiteral("nomsuccursale")), {14});
    gauche.texte(prefs().texte(QStringLiteral("adresse")), {12});
    gauche.texte(QStringLiteral("Tél: ") + prefs().texte(QStringLiteral("telephone")), {12});
    const QString nom = prefs().texte(QStringLiteral("nom"));
    droite.texte(titre, {16, true, Qt::AlignRight});
    droite.texte(QStringLiteral("Généré le ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")), {11, false, Qt::AlignRight});
    droite.texte(QStringLiteral("Par: ") + (nom.isEmpty() ? QStringLiteral("Utilisateur") : nom), {11, false, Qt::AlignRight});
    doc.colonnes({PartieColonnes{gauche, 1, 0}, PartieColonnes{droite, 1, 0}}, 10);
    doc.separateur(0.8, 2);
    doc.espace(10);
    doc.tableau(tableau);
    doc.espace(15);
    // The flag paired with each text selects bold.
    for (const auto& [texte, gras] : totaux) doc.texte(texte, {11, gras, Qt::AlignRight});
    return doc.construire(titre);
}

// poids must have at least as many entries as titres, because both are read at the same index;
// each row's cells follow the order of the titles.
TableauPdf tableauPaie(const QStringList& titres, const QList<double>& poids, const QList<QStringList>& lignes)
{
    TableauPdf t;
    for (int i = 0; i < titres.size(); ++i) t.colonnes.append({titres.at(i), poids.at(i), Qt::AlignLeft});
    t.lignes = lignes;
    t.entete = {11, true};
    t.corps = {9};
    t.fondEntete = QColor(0xE0, 0xE0, 0xE0);
    t.traits = TableauPdf::Traits::Grille;
    t.repeterEntete = true;
    t.marge = 3;
    return t;
}

// The explicit locale gives French month names on any system: 1 March 2024 becomes "mars 2024".
QString moisAnnee(const QDate& d) { return QLocale(QLocale::French).toString(d, QStringLiteral("MMMM yyyy")); }
}

// Returns one static list, built on the first call and alive from then on. Callers can therefore
// take cbegin() and cend() from two separate calls and still get a matching pair. Its size must
// equal the number of placeholders in placesCategories(), or the queries would bind the wrong
// number of values.
const QStringList& categoriesPaie()
{
    static const QStringList c{QStringLiteral("Primes"), QStringLiteral("Avance sur Salaire"), QStringLiteral("Salaires et Charges Sociales")};
    return c;
}

// Reads the workers, then the payments, and joins them in memory. A worker without payments still
// gets a line, and one paid in other currencies gets an extra line for each of them. Both period
// bounds are included.
QList<LignePaie> lignesPaieLocales(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin)
{
    journal(QStringLiteral("🔍 Mode hors ligne: récupération des travailleurs"));
    // Declared outside the try so that a failed read leaves it empty: the function then returns no
    // lines instead of throwing.
    Lignes travailleurs;
    try {
        travailleurs = requeteSuccursale(QStringLiteral("SELECT * FROM travailleurs WHERE status = '0' AND idm = ?"), idm, idSuc, QString());
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur lecture travailleurs: ") + QString::fromUtf8(e.what()));
    }
    journal(QStringLiteral("👥 Travailleurs trouvés: ") + QString::number(travailleurs.size()));
    QList<LignePaie> lignes;
    // In year-month-day text, alphabetical order is also date order, which lets BETWEEN compare
    // strings.
    const QString d = debut.toString(QStringLiteral("yyyy-MM-dd")), f = fin.toString(QStringLiteral("yyyy-MM-dd"));
    // The period's staff payments of every branch, read once and handed to their workers: one
    // read per worker walked the ledger as many times as there are workers.
    QHash<QString, QList<QPair<QString, QString>>> payes;   // worker -> (montant, devise)
    // Keeps the failure message for the loop below, where a non-empty text means the payments
    // could not be read.
    QString erreurLecture;
    try {
        // Values are bound by position: start, end, idm, then the three categories, six in all.
        // Changing the order of the conditions means changing this list too.
        for (const auto& dep : bdd().rawQuery(
                 QStringLiteral("SELECT id_user, montant, devise FROM depenses WHERE date_operation BETWEEN ? AND ? AND status = '0' AND idm = ? "
                                "AND categorie IN ") + placesCategories() + QStringLiteral(" ORDER BY id"),
                 QVariantList{d, f, idm} + QVariantList(categoriesPaie().cbegin(), categoriesPaie().cend())))
            payes[dep.value(QStringLiteral("id_user")).toString()].append({dep.value(QStringLiteral("montant")).toString(), dep.value(QStringLiteral("devise")).toString()});
    } catch (const std::exception& e) {
        erreurLecture = QString::fromUtf8(e.what());
    }
    for (const auto& t : travailleurs) {
        const QString iu = t.value(QStringLiteral("iu")).toString(), devise = t.value(QStringLiteral("devise")).toString();
        journal(QStringLiteral("🔎 Recherche avances pour ") + iu);
        // Paid amounts by currency; an expense without currency is in the worker's.
        QMap<QString, double> paye;
        // After a failed read paye stays empty, so the worker is still listed, with an advance of
        // 0, and the error is logged for each worker.
        if (erreurLecture.isEmpty()) {
            // value() gives an empty list for a worker without payments and, unlike operator[],
            // adds no entry to the hash.
            const auto depenses = payes.value(iu);
            journal(QStringLiteral("📦 Avances trouvées: ") + QString::number(depenses.size()));
            // For a worker in USD, payments of 50 without currency, 20 USD and 3000 EUR give USD
            // 70 and EUR 3000.
            for (const auto& [montant, dv] : depenses) paye[dv.isEmpty() ? devise : dv] += versDouble(montant);
        } else {
            journal(QStringLiteral("❌ Erreur requête avances: ") + erreurLecture);
        }
        // take() returns the amount in the worker's own currency, or 0 if there is none, and
        // removes it from the map. The loop below then sees only the other currencies; with a
        // plain read, the USD 70 of the example would be listed twice.
        LignePaie propre{t.value(QStringLiteral("nom")).toString(), iu, devise, versDouble(t.value(QStringLiteral("salaire"))),
                         versDouble(t.value(QStringLiteral("prime"))), paye.take(devise)};
        lignes << propre;
        // Salary and bonus are 0 on these extra lines because the worker's main line already
        // carries them. In the example, one line is added, with an advance of 3000 EUR.
        for (auto it = paye.cbegin(); it != paye.cend(); ++it) lignes << LignePaie{propre.nom, iu, it.key(), 0, 0, it.value()};
    }
    return lignes;
}

// Converts row by row in the order received. The advance arrives already computed, so no payments
// are looked up or grouped here.
QList<LignePaie> lignesPaieServeur(const QVariantList& lignes)
{
    QList<LignePaie> l;
    for (const QVariant& v : lignes) {
        const QVariantMap m = v.toMap();
        l << LignePaie{m.value(QStringLiteral("nom")).toString(), m.value(QStringLiteral("iu")).toString(), m.value(QStringLiteral("devise")).toString(),
                       versDouble(m.value(QStringLiteral("salaire"))), versDouble(m.value(QStringLiteral("prime"))), versDouble(m.value(QStringLiteral("avance")))};
    }
    return l;
}

// Here idSuc goes with the expense query itself, whereas lignesPaieLocales passes it only when
// reading the workers. A failed query is logged and gives an empty history.
QVariantList historiquePaieLocal(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin)
{
    journal(QStringLiteral("🔍 Mode hors ligne: récupération de l'historique"));
    QVariantList l;
    try {
        // The condition added to the query has five placeholders, filled in order by the two dates
        // and the three categories.
        const Lignes depenses =
            requeteSuccursale(QStringLiteral("SELECT * FROM depenses WHERE status = '0' AND idm = ?"), idm, idSuc,
                              QStringLiteral(" AND date_operation BETWEEN ? AND ? AND categorie IN ") + placesCategories(),
                              QVariantList{debut.toString(QStringLiteral("yyyy-MM-dd")), fin.toString(QStringLiteral("yyyy-MM-dd"))} +
                                  QVariantList(categoriesPaie().cbegin(), categoriesPaie().cend()));
        // Each row is stored whole as one variant, which pdfHistoriquePaie unpacks with toMap().
        for (const auto& d : depenses) l << QVariant(d);
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur lecture depenses: ") + QString::fromUtf8(e.what()));
    }
    journal(QStringLiteral("📦 Dépenses trouvées: ") + QString::number(l.size()));
    return l;
}

// Fills the table rows and the totals in a single pass. debut serves only for the title, so a
// period covering several months is named after its first.
QByteArray pdfEtatPaie(const QList<LignePaie>& lignes, const QDate& debut)
{
    QList<QStringList> rangees;
    struct Totaux {
        double salaire = 0, prime = 0, avance = 0, reste = 0;
    };
    // One set of totals per currency; operator[] creates it at zero the first time a currency is
    // met.
    QMap<QString, Totaux> parDevise;
    for (const LignePaie& l : lignes) {
        rangees << QStringList{l.nom,
                               l.iu,
                               montantPaie(l.salaire, l.devise),
                               montantPaie(l.prime, l.devise),
                               montantPaie(l.total(), l.devise),
                               montantPaie(l.avance, l.devise),
                               montantPaie(l.reste(), l.devise)};
        Totaux& t = parDevise[l.devise];
        t.salaire += l.salaire;
        t.prime += l.prime;
        t.avance += l.avance;
        t.reste += l.reste();
    }
    // Without any line, a zero entry with no currency makes each total read "0,00" instead of
    // leaving its label bare.
    if (parDevise.isEmpty()) parDevise.insert(QString(), Totaux{});
    // The member pointer selects which total to print, so one lambda serves all four. Currencies
    // follow the map's key order: salaries of 500 USD and 0 EUR read "0,00 EUR  ·  500,00 USD".
    const auto parMonnaie = [&](double Totaux::*champ) {
        QStringList l;
        for (auto it = parDevise.cbegin(); it != parDevise.cend(); ++it) l << montantPaie(it.value().*champ, it.key());
        return l.join(QStringLiteral("  ·  "));
    };
    const QList<QPair<QString, bool>> totaux{{QStringLiteral("TOTAL SALAIRES: ") + parMonnaie(&Totaux::salaire), false},
                                             {QStringLiteral("TOTAL PRIMES: ") + parMonnaie(&Totaux::prime), false},
                                             {QStringLiteral("TOTAL AVANCES: ") + parMonnaie(&Totaux::avance), false},
                                             {QStringLiteral("NET À PAYER: ") + parMonnaie(&Totaux::reste), true}};
    // Titles, weights and row cells go together, seven of each: a new column must be added to all
    // three.
    return rapportPaie(QStringLiteral("État de paie - ") + moisAnnee(debut),
                       tableauPaie({QStringLiteral("Nom"), QStringLiteral("Matricule"), QStringLiteral("Salaire"), QStringLiteral("Prime"), QStringLiteral("Total"),
                                    QStringLiteral("Avance"), QStringLiteral("Reste")},
                                   {2, 1.5, 1.2, 1.2, 1.2, 1.2, 1.2}, rangees),
                       totaux);
}

QByteArray pdfHistoriquePaie(const QVariantList& depenses, const QDate& debut)
{
    QList<QStringList> rangees;
    QMap<QString, double> parDevise;
    for (const QVariant& v : depenses) {
        const QVariantMap d = v.toMap();
        const QString devise = d.value(QStringLiteral("devise")).toString();
        // Converted once and used for both the cell and the total, so the two can't disagree.
        const double montant = versDouble(d.value(QStringLiteral("montant")).toString());
        rangees << QStringList{d.value(QStringLiteral("date_operation")).toString(), d.value(QStringLiteral("beneficiaire")).toString(),
                               d.value(QStringLiteral("motif")).toString(), d.value(QStringLiteral("categorie")).toString(), montantPaie(montant, devise)};
        parDevise[devise] += montant;
    }
    QStringList total;
    for (auto it = parDevise.cbegin(); it != parDevise.cend(); ++it) total << montantPaie(it.value(), it.key());
    // An empty history still prints a total, "0,00" without currency.
    if (total.isEmpty()) total << montantPaie(0, QString());
    return rapportPaie(QStringLiteral("Historique de paie - ") + moisAnnee(debut),
                       tableauPaie({QStringLiteral("Date"), QStringLiteral("Bénéficiaire"), QStringLiteral("Motif"), QStringLiteral("Catégorie"), QStringLiteral("Montant")},
                                   {1.2, 2, 2, 1.8, 1.5}, rangees),
                       {{QStringLiteral("TOTAL: ") + total.join(QStringLiteral("  ·  ")), true}});
}
}
