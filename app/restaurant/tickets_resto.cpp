/*
 * Builds a restaurant table's PDF documents (order tickets, bill, report of open lines) and runs
 * the printing of the tickets. A ticket goes through three stages: the pending units, held in
 * `qte_par_gros` on the `ventes` rows with status '3', are read into a CommandeTicket, that value
 * is rendered, and once the print succeeds the same value says how much to subtract from each row.
 * Reading and marking are passed in as functions, so local and online tables share the printing
 * sequence. The bill and the report read the rows without changing them. Kinds in course of
 * printing are kept in one set shared by all tables.
 */
#include "restaurant/tickets_resto.h"
#include "impression/impression_routee.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "ventes/panier.h"
#include <QSet>
#include <optional>

namespace zolt::restaurant {

namespace {
// Page size in points, 72 to the inch: 229.61 / 72 * 25.4 gives 81 mm and 323.15 / 72 * 25.4 gives
// 114 mm. The same pair goes to the page layout and to the print options, so both change together.
constexpr double largeurTicket = 229.61, hauteurTicket = 323.15;

// The kind's condition on a line of alias v, and its argument.
QPair<QString, QString> conditionGenre(Ticket g)
{
    // Kitchen and drinks go through the product's category, other items through the line's own
    // `categorie_resto`. EXISTS rather than a join keeps a line single even when several category
    // rows match, so its units are not counted twice. Each condition holds exactly one
    // placeholder, which preparerSelon relies on when it orders its arguments.
    switch (g) {
    case Ticket::Cuisine: return {QStringLiteral("EXISTS (SELECT 1 FROM categories c WHERE c.categorie = ? AND c.id_enligne = v.id_categorie)"), QStringLiteral("CUISINE")};
    case Ticket::Boisson: return {QStringLiteral("EXISTS (SELECT 1 FROM categories c WHERE c.categorie = ? AND c.id_enligne = v.id_categorie)"), QStringLiteral("BOISSON")};
    case Ticket::Divers: break;
    }
    return {QStringLiteral("v.categorie_resto = ?"), QStringLiteral("DIVERS")};
}

// Whole quantities lose their decimals, so 2.0 prints as "2" while 1.5 prints as "1.50".
QString quantiteTicket(double q) { return q == std::floor(q) ? QString::number(qint64(q)) : QString::number(q, 'f', 2); }
// QString::number ignores the system locale: the decimal sign is a point and thousands are not
// grouped, so 12500 gives "12500.00".
QString montantTicket(double m) { return QString::number(m, 'f', 2); }

StyleTexte styleTicket(bool gras = false, Qt::Alignment a = Qt::AlignLeft)
{
    StyleTexte s;
    s.taille = 11;
    s.gras = gras;
    s.alignement = a;
    return s;
}

// The heading of the till's roll documents: company, branch when it differs, title, subtitle
// (bill: none), then the information lines and the table.
void enteteRouleau(TicketPdf& doc, const QString& titre, const std::optional<QString>& sousTitre, const QString& nomTable, const QString& serveur)
{
    const auto& p = prefs();
    const QString entreprise = p.texte(QStringLiteral("entreprise")), succursale = p.texte(QStringLiteral("nomsuccursale"));
    doc.texte(entreprise, styleTicket(true, Qt::AlignHCenter));
    if (succursale != entreprise) doc.texte(QStringLiteral("Succursale : ") + succursale, styleTicket(true, Qt::AlignHCenter));
    doc.texte(titre, styleTicket(true, Qt::AlignHCenter));
    // An absent subtitle adds no line, while a subtitle holding one space is still passed on as
    // text; ticketPdf uses the latter for orders that are not taken away.
    if (sousTitre) doc.texte(*sousTitre, styleTicket(true, Qt::AlignHCenter));
    doc.separateur();
    // The date is the moment the document is built, not that of the order. Its time part has no
    // leading zeros: five past nine and three seconds reads "9:5:3".
    for (const QString& l : {p.texte(QStringLiteral("info")), QStringLiteral("Adresse : ") + p.texte(QStringLiteral("adresse")),
                             QStringLiteral("Téléphone : ") + p.texte(QStringLiteral("telephone")), QStringLiteral("Agent : ") + p.texte(QStringLiteral("nom")),
                             QStringLiteral("Date : ") + Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s")),
                             QStringLiteral("Table : ") + nomTable, QStringLiteral("Serveur : ") + serveur})
        doc.texte(l, styleTicket());
    doc.espace(10);
}

// Shared by the bill and the order tickets, so the rows of both must hold four texts in this
// column order: product, quantity, unit price, total.
TableauPdf tableauArticles()
{
    TableauPdf tab;
    tab.colonnes = {{QStringLiteral("Article"), 3}, {QStringLiteral("Qt"), 1}, {QStringLiteral("P.U"), 2}, {QStringLiteral("Total"), 2}};
    tab.entete = styleTicket(true);
    tab.corps = styleTicket();
    tab.fondEntete = QColor();
    tab.traits = TableauPdf::Traits::Grille;
    tab.repeterEntete = true;
    return tab;
}

void piedRouleau(TicketPdf& doc)
{
    const QString mention = prefs().texte(QStringLiteral("mention_facture"));
    // The footer text can be stored as the word "null", which is treated like an empty one instead
    // of being printed.
    if (!mention.isEmpty() && mention != QLatin1String("null")) doc.texte(mention, styleTicket(false, Qt::AlignHCenter));
    doc.espace(11);
    doc.texte(QStringLiteral("ZOLT par Norvanta"), styleTicket(false, Qt::AlignHCenter));
}

// "$" for dollars, "FC" for francs, any other currency by its code.
QString symbole(const QString& devise)
{
    // The comparison is exact, so the code must arrive trimmed and in upper case, as the callers
    // in additionPdf prepare it. An empty code counts as francs.
    if (devise == QLatin1String("USD")) return QStringLiteral("$");
    if (devise.isEmpty() || devise == QLatin1String("FC")) return QStringLiteral("FC");
    return devise;
}

// Kinds being printed, as the int value of Ticket. The function's static set is shared by all
// tables and screens of the process: a kitchen ticket for one table holds back a kitchen ticket
// for another, but not a drinks ticket.
QSet<int>& enCours()
{
    static QSet<int> s;
    return s;
}
}

double tauxDocuments()
{
    const auto& p = prefs();
    if (!p.contient(QStringLiteral("taux"))) return 0;
    bool ok = false;
    // A decimal comma is accepted, so "2800,5" reads as 2800.5. The two fallbacks act differently
    // on the documents: 0 turns conversion off because callers test for a rate above 0, whereas 1
    // passes that test and leaves amounts numerically unchanged.
    const double t = p.texte(QStringLiteral("taux")).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? t : 1;
}

QByteArray additionPdf(const QString& tableid, const QString& nomTable, const QString& serveur)
{
    // The line total is aliased to `total` because the overload below looks its values up by that
    // name, whatever source the rows come from. Sorting by id keeps the order in which the lines
    // were entered.
    const ContextePanier c = contexteTable(tableid, serveur);
    return additionPdf(bdd().rawQuery(QStringLiteral("SELECT produit, qte, pv, devise, remise, tva, tot_pv AS total FROM ventes "
                                                     "WHERE idm = ? AND id_suc = ? AND status = '3' AND tableid = ? ORDER BY id"),
                                      {c.idm, c.idSuc, tableid}),
                       nomTable, serveur);
}

QByteArray additionPdf(const Lignes& lignes, const QString& nomTable, const QString& serveur)
{
    const auto& p = prefs();
    // The word "non" stands for a currency that was not chosen and falls back to francs. This main
    // currency serves lines without one, and the block of zeros of a bill without lines.
    QString principale = p.texte(QStringLiteral("devise"), QStringLiteral("non"));
    if (principale == QLatin1String("non") || principale.isEmpty()) principale = QStringLiteral("FC");
    principale = principale.toUpper();
    const double taux = tauxDocuments();
    // Running totals of one currency, kept unconverted; the rate is applied when they are printed.
    // With 100 before tax, a discount of 10 and a tax of 16, ttc() gives 106.
    struct Somme {
        QString devise;
        double ht = 0, remise = 0, tva = 0;
        double ttc() const { return ht - remise + tva; }
    };
    QList<Somme> sommes;
    for (const auto& l : lignes) {
        // Trimming and upper case come before the lookup, so that "usd " and "USD" fall in the
        // same block instead of making the bill look like one in several currencies.
        QString d = texteOuVide(l.value(QStringLiteral("devise"))).trimmed().toUpper();
        if (d.isEmpty()) d = principale;
        auto it = std::find_if(sommes.begin(), sommes.end(), [&](const Somme& s) { return s.devise == d; });
        // The iterator returned by insert must replace the old one, since growing the list can
        // move its elements. Appending also keeps the blocks in the order the currencies first
        // appear on the bill.
        if (it == sommes.end()) it = sommes.insert(sommes.end(), Somme{d});
        it->ht += Panier::nombre(l.value(QStringLiteral("total")));
        it->remise += Panier::nombre(l.value(QStringLiteral("remise")));
        it->tva += Panier::nombre(l.value(QStringLiteral("tva")));
    }
    const bool plusieurs = sommes.size() > 1;
    // Without a rate above 0 nothing is converted.
    const bool enFc = p.texte(QStringLiteral("convertir_enfc"), QStringLiteral("non")) == QLatin1String("oui") && taux > 0 && !plusieurs &&
                      !sommes.isEmpty() && sommes.first().devise == QLatin1String("USD");
    // Francs and dollars make the grand total; another currency keeps its own.
    double g = 0;
    // At a rate of 2800, a bill of 10 USD and 5000 FC gives 10 * 2800 + 5000 = 33000 FC. Any other
    // currency is passed over here and appears only in its own block.
    for (const Somme& s : sommes) {
        if (s.devise == QLatin1String("USD")) g += taux > 0 ? s.ttc() * taux : s.ttc();
        else if (s.devise == QLatin1String("FC")) g += s.ttc();
    }
    // The grand total brought back to dollars: 33000 FC at 2800 gives 11.79. Without a rate it
    // stays 0, which also suppresses the lines that print it.
    const double dollars = taux > 0 ? g / taux : 0;

    TicketPdf doc(largeurTicket, 10);
    doc.setHauteurPage(hauteurTicket);
    enteteRouleau(doc, QStringLiteral("ADDITION"), std::nullopt, nomTable, serveur);
    TableauPdf tab = tableauArticles();
    for (const auto& l : lignes) {
        const double q = Panier::nombre(l.value(QStringLiteral("qte"))), pv = Panier::nombre(l.value(QStringLiteral("pv")));
        // The row's own total wins over quantity times price, because it may differ from that
        // product; the multiplication serves rows that came without a `total` key.
        const double total = l.contains(QStringLiteral("total")) ? Panier::nombre(l.value(QStringLiteral("total"))) : q * pv;
        const QString sym = enFc ? QStringLiteral("FC") : symbole(texteOuVide(l.value(QStringLiteral("devise"))).trimmed().toUpper());
        const double k = enFc ? taux : 1;
        tab.lignes << QStringList{texteOuVide(l.value(QStringLiteral("produit"))), quantiteTicket(q), montantTicket(pv * k) + sym, montantTicket(total * k) + sym};
    }
    doc.tableau(tab);
    doc.espace(10);
    const auto fmt = [](double v) { return nombres::montantDeuxDecimales(v); };
    // Prints one currency's five totals, scaled by `k`. The scaling is done on the sums, so the
    // rounding to two decimals happens once per printed figure and does not build up line by line.
    const auto bloc = [&](const Somme& s, double k, const QString& sym) {
        doc.texte(QStringLiteral("Total Hors Taxe: ") + fmt(s.ht * k) + QLatin1Char(' ') + sym, styleTicket());
        doc.texte(QStringLiteral("Remise: ") + fmt(s.remise * k) + QLatin1Char(' ') + sym, styleTicket());
        doc.texte(QStringLiteral("Total Après Remise: ") + fmt((s.ht - s.remise) * k) + QLatin1Char(' ') + sym, styleTicket());
        doc.texte(QStringLiteral("TVA: ") + fmt(s.tva * k) + QLatin1Char(' ') + sym, styleTicket());
        doc.texte(QStringLiteral("Total TTC: ") + fmt(s.ttc() * k) + QLatin1Char(' ') + sym, styleTicket(true));
    };
    if (plusieurs) {
        for (const Somme& s : sommes) {
            doc.texte(QStringLiteral("Devise : ") + s.devise, styleTicket(true));
            bloc(s, 1, symbole(s.devise));
            doc.espace(5);
        }
        doc.separateur();
        doc.texte(QStringLiteral("TOTAL GÉNÉRAL: ") + fmt(g) + QStringLiteral(" FC"), styleTicket(true));
        if (dollars > 0) doc.texte(QStringLiteral("soit : ") + fmt(dollars) + QStringLiteral("$"), styleTicket(true));
    } else {
        // A bill without lines still prints a block of zeros in the main currency; the test also
        // keeps first() from being called on an empty list.
        const Somme s = sommes.isEmpty() ? Somme{principale} : sommes.first();
        const QString sym = enFc ? QStringLiteral("FC") : symbole(s.devise);
        bloc(s, enFc ? taux : 1, sym);
        // A bill left in dollars gets its value in francs, and one shown in francs gets its value
        // in dollars. A 10 USD bill converted at 2800 prints 28000 FC, then the equivalent of 10$.
        // A single other currency gets neither line, since it added nothing to `g`.
        if (s.devise == QLatin1String("USD") && !enFc && taux > 0)
            doc.texte(QStringLiteral("soit : ") + fmt(s.ttc() * taux) + QStringLiteral(" FC"), styleTicket(true));
        else if (dollars > 0 && sym == QLatin1String("FC"))
            doc.texte(QStringLiteral("soit : ") + fmt(dollars) + QStringLiteral("$"), styleTicket(true));
    }
    piedRouleau(doc);
    return doc.construire(QStringLiteral("ADDITION"));
}

QByteArray commandesEnCoursPdf()
{
    return commandesEnCoursPdf(bdd().rawQuery(QStringLiteral("SELECT tableid, produit, qte FROM ventes WHERE status = '3' ORDER BY tableid, id")));
}

QByteArray commandesEnCoursPdf(const Lignes& lignes)
{
    // The distinct table keys are gathered from the rows themselves, so the report does not depend
    // on rows arriving grouped by table, which matters for rows read elsewhere than from the query
    // above.
    QStringList cles;
    for (const auto& l : lignes) {
        const QString t = texteOuVide(l.value(QStringLiteral("tableid")));
        if (!cles.contains(t)) cles << t;
    }
    // Keys are sorted as text, not as numbers: "10" comes before "2".
    std::sort(cles.begin(), cles.end());
    // Callers must test for the empty result before printing or showing it, as it is not a PDF.
    if (cles.isEmpty()) {
        journal(QStringLiteral("Aucune vente avec status=3"));
        return {};
    }
    DocumentPdf doc(FormatPdf::a4().avecMarges(20));
    StyleTexte titre = styleTicket(true, Qt::AlignHCenter);
    titre.taille = 18;
    doc.texte(QStringLiteral("Rapport des ventes par table"), titre);
    doc.espace(20);
    doc.separateur(0.5, 0);
    doc.espace(10);
    StyleTexte section = styleTicket(true);
    section.taille = 14;
    for (const QString& cle : cles) {
        doc.texte(QStringLiteral("Table n° ") + cle, section);
        doc.espace(5);
        TableauPdf t;
        t.colonnes = {{QStringLiteral("Produit"), 3}, {QStringLiteral("Quantité"), 1}};
        t.entete = StyleTexte{10, true};
        t.fondEntete = QColor();
        t.traits = TableauPdf::Traits::Grille;
        t.repeterEntete = true;
        // The rows are scanned again for each table, which keeps them in their incoming order
        // within a section.
        for (const auto& l : lignes)
            if (texteOuVide(l.value(QStringLiteral("tableid"))) == cle) t.lignes << QStringList{texteOuVide(l.value(QStringLiteral("produit"))), texteValeur(l.value(QStringLiteral("qte")))};
        doc.tableau(t);
        doc.espace(20);
    }
    return doc.construire(QStringLiteral("Rapport des ventes par table"));
}

QString titreTicket(Ticket g)
{
    switch (g) {
    case Ticket::Cuisine: return QStringLiteral("COMMANDES CUISINE");
    case Ticket::Boisson: return QStringLiteral("COMMANDES BOISSON");
    case Ticket::Divers: break;
    }
    return QStringLiteral("COMMANDES DIVERSES");
}

CommandeTicket nouveauTicket(Ticket genre, const QString& tableid, const QString& nomTable, const QString& serveur, bool emporter)
{
    CommandeTicket t;
    t.genre = genre;
    t.tableid = tableid;
    t.nomTable = nomTable;
    t.serveur = serveur;
    t.emporter = emporter;
    return t;
}

namespace {
// The table's pending units of the lines the condition keeps, grouped by product and unit
// price; each item's amount is the pending pieces' share of the line's own total.
CommandeTicket preparerSelon(Ticket genre, const QPair<QString, QString>& regle, const QString& tableid, const QString& nomTable, const QString& serveur,
                             bool emporter)
{
    // Shared by the two reading rules, which differ only in the condition. A line with nothing
    // pending adds no item, so the ticket returned can have an empty item list; no exception marks
    // that case here.
    const ContextePanier c = contexteTable(tableid, serveur);
    const auto& [condition, valeur] = regle;
    CommandeTicket t = nouveauTicket(genre, tableid, nomTable, serveur, emporter);
    // Both queries below share this text. The item query adds the test on pending units, while the
    // sums do not, so discount and tax cover the kind's open lines whether or not their units were
    // already sent.
    const QString base = QStringLiteral(" FROM ventes v WHERE ") + condition + QStringLiteral(" AND v.idm = ? AND v.id_suc = ? AND v.status = '3' AND v.tableid = ?");
    // The order must follow the placeholders: the condition comes first in the WHERE clause, so
    // its value comes first here.
    const QVariantList args{valeur, c.idm, c.idSuc, tableid};
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT v.id, v.produit, v.pv, v.qte, v.tot_pv, v.qte_par_gros") + base +
                                            QStringLiteral(" AND v.qte_par_gros > 0 ORDER BY v.id"),
                                        args)) {
        const double q = Panier::nombre(l.value(QStringLiteral("qte_par_gros"))), pv = Panier::nombre(l.value(QStringLiteral("pv")));
        const double qte = Panier::nombre(l.value(QStringLiteral("qte")));
        // A line of 6 pieces totalling 30 with 2 pending puts 30 * 2 / 6 = 10 on the ticket. Going
        // through the line's total keeps an amount that differs from quantity times unit price; a
        // line without a quantity falls back to that product and avoids a division by zero.
        const double montant = qte > 0 ? Panier::nombre(l.value(QStringLiteral("tot_pv"))) * q / qte : q * pv;
        // Recorded per line, although ajouterArticle may merge several lines into one item: the
        // marking needs each row's id and exactly the units read from it.
        t.prises.append({l.value(QStringLiteral("id")).toLongLong(), q});
        ajouterArticle(t, texteOuVide(l.value(QStringLiteral("produit"))), q, pv, montant);
    }
    const QVariantMap sommes = bdd().rawQuery(QStringLiteral("SELECT SUM(v.remise) AS r, SUM(v.tva) AS t") + base, args).value(0);
    t.remise = Panier::nombre(sommes.value(QStringLiteral("r")));
    t.tva = Panier::nombre(sommes.value(QStringLiteral("t")));
    return t;
}
}

void ajouterArticle(CommandeTicket& t, const QString& produit, double q, double pv, double montant)
{
    // The price is part of the match, compared exactly, so one product sold at two prices makes
    // two items. On a match the amounts are added up rather than recomputed from the price, which
    // preserves each line's share.
    auto it = std::find_if(t.articles.begin(), t.articles.end(), [&](const ArticleTicket& a) { return a.produit == produit && a.pv == pv; });
    if (it == t.articles.end()) {
        t.articles.append({produit, q, pv, montant});
    } else {
        it->qte += q;
        it->total += montant;
    }
}

// These codes are stored values compared in SQL, unlike the titles of titreTicket, so changing one
// changes which lines a ticket finds.
QString codeTicket(Ticket genre)
{
    switch (genre) {
    case Ticket::Cuisine: return QStringLiteral("CUISINE");
    case Ticket::Boisson: return QStringLiteral("BOISSON");
    case Ticket::Divers: break;
    }
    return QStringLiteral("DIVERS");
}

CommandeTicket preparerTicket(Ticket genre, const QString& tableid, const QString& nomTable, const QString& serveur, bool emporter)
{
    // Kitchen and drinks are sorted here by the product's category, in preparerTicketParCode by
    // the code on the line, so the two can select different lines. For other items both come down
    // to the same condition.
    return preparerSelon(genre, conditionGenre(genre), tableid, nomTable, serveur, emporter);
}

CommandeTicket preparerTicketParCode(Ticket genre, const QString& tableid, const QString& nomTable, const QString& serveur)
{
    return preparerSelon(genre, {QStringLiteral("v.categorie_resto = ?"), codeTicket(genre)}, tableid, nomTable, serveur, false);
}

QByteArray ticketPdf(const CommandeTicket& t)
{
    const auto& p = prefs();
    const double taux = tauxDocuments();
    const double k = p.texte(QStringLiteral("convertir_enfc"), QStringLiteral("non")) == QLatin1String("oui") && taux > 0 ? taux : 1;
    TicketPdf doc(largeurTicket, 10);
    doc.setHauteurPage(hauteurTicket);
    enteteRouleau(doc, titreTicket(t.genre), t.emporter ? QStringLiteral("à emporter") : QStringLiteral(" "), t.nomTable, t.serveur);
    TableauPdf tab = tableauArticles();
    double total = 0;
    for (const ArticleTicket& a : t.articles) {
        tab.lignes << QStringList{a.produit, quantiteTicket(a.qte), montantTicket(a.pv * k), montantTicket(a.total * k)};
        // Summed before conversion, then scaled by `k` at each print, so the rate is applied once.
        // Items worth 20 with a discount of 2 and a tax of 3 give 18 after discount and 21 in all,
        // before scaling.
        total += a.total;
    }
    doc.tableau(tab);
    doc.espace(10);
    doc.texte(QStringLiteral("Total Hors Taxe: ") + montantTicket(total * k), styleTicket());
    doc.texte(QStringLiteral("Remise: ") + montantTicket(t.remise * k), styleTicket());
    doc.texte(QStringLiteral("Total Après Remise: ") + montantTicket((total - t.remise) * k), styleTicket());
    doc.texte(QStringLiteral("TVA: ") + montantTicket(t.tva * k), styleTicket());
    doc.texte(QStringLiteral("Total TTC: ") + montantTicket((total - t.remise + t.tva) * k), styleTicket(true));
    piedRouleau(doc);
    return doc.construire(titreTicket(t.genre));
}

void marquerTicket(const CommandeTicket& t)
{
    // A drinks ticket lowers the pending units but leaves `print_resto` as it was.
    const bool marquerOk = t.genre != Ticket::Boisson;
    bdd().transaction([&](Transaction& tr) {
        // Subtracting keeps what was ordered during the print: with 2 printed and 1 added since, 3
        // - 2 leaves 1 pending. MAX keeps the count at 0 when the line was reduced meanwhile, and
        // the status test leaves alone a line that is no longer open.
        for (const auto& [id, q] : t.prises)
            tr.execute(QStringLiteral("UPDATE ventes SET qte_par_gros = MAX(0, COALESCE(qte_par_gros, 0) - ?)") +
                           (marquerOk ? QStringLiteral(", print_resto = 'ok'") : QString()) + QStringLiteral(" WHERE id = ? AND status = '3'"),
                       {q, id});
    });
}

QCoro::Task<> imprimerTicket(Ticket genre, PreparationTicket preparer, MarquageTicket marquer)
{
    const int cle = int(genre);
    if (enCours().contains(cle)) throw RefusResto("Un ticket de ce type est déjà en cours d'impression.");
    // Entered before the first co_await, so a second request made while this one waits finds the
    // kind taken. Each way out of the try block must remove it again, or that kind could not be
    // printed until the program restarts.
    enCours().insert(cle);
    bool imprime = false;
    CommandeTicket t;
    try {
        // Awaited before the reading, because the local reading then queries the database
        // synchronously.
        co_await bdd().database();
        t = co_await preparer();
        const QByteArray pdf = ticketPdf(t);
        OptionsImpression o;
        o.format = FormatPdf::points(largeurTicket, hauteurTicket);
        o.name = titreTicket(genre);
        const ConstructeurPdf constructeur = constructeurFixe(pdf);
        imprime = co_await ImpressionRoutee::layoutPdf(constructeur, UsageImpression::recu, o);
    } catch (const AucuneCommande&) {
        // This class derives from RefusResto and must be caught ahead of the general handler,
        // which would replace its message with the one about a ticket that was not printed.
        enCours().remove(cle);
        throw;
    } catch (...) {
        enCours().remove(cle);
        throw RefusResto("Ticket non imprimé : les articles restent à envoyer.");
    }
    enCours().remove(cle);
    if (!imprime) throw RefusResto("Ticket non imprimé : les articles restent à envoyer.");
    // Outside the try block on purpose of order: the paper is already out, so a failure to mark
    // reaches the caller as it is and not as "Ticket non imprimé". The value passed is the one
    // that was rendered, not a new reading.
    co_await marquer(t);
}

QCoro::Task<> imprimerTicket(Ticket genre, QString tableid, QString nomTable, QString serveur, bool emporter)
{
    // The reading and the marking are made before the wait: g++ 12 may destroy twice a
    // temporary built inside a co_await expression.
    PreparationTicket preparer;
    MarquageTicket marquer;
    // The mode is read once and picks both functions together, so a ticket read online is also
    // marked online even if the mode changes during the print.
    if (estEnLigne()) {
        preparer = [=]() -> QCoro::Task<CommandeTicket> {
            // A marking the server did not confirm goes first, so this ticket does not print its units again.
            co_await en_ligne::renvoyerMarquages();
            co_return co_await en_ligne::preparerTicket(genre, tableid, nomTable, serveur, emporter);
        };
        marquer = [](CommandeTicket t) -> QCoro::Task<> { co_await en_ligne::marquerTicket(std::move(t)); };
    } else {
        // The coroutine reaches its captures through the closure, which must therefore outlive it.
        // It does, as the function is moved into a by-value parameter that imprimerTicket's own
        // frame keeps until it ends.
        preparer = [=]() -> QCoro::Task<CommandeTicket> { co_return preparerTicket(genre, tableid, nomTable, serveur, emporter); };
        marquer = [](CommandeTicket t) -> QCoro::Task<> {
            marquerTicket(t);
            co_return;
        };
    }
    QCoro::Task<> tache = imprimerTicket(genre, std::move(preparer), std::move(marquer));
    co_await std::move(tache);
}
}
