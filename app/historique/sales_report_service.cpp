/*
 * Builds the sales report (or the payments report, for sectors that bill fees) as a PDF and offers
 * to share, show or save it. A dialog gathers branch, period, summary choice and cashier; the
 * service turns them into named queries, groups the rows by currency and adds up totals; table
 * builders then lay those groups out on A4 landscape pages. On the device the sold lines are not
 * kept in memory: a first read gives the groups and totals, and the document reads the lines again
 * while it is laid out. The queries of the service's own source go through the static flag
 * _enLigne, which has to be set before the first of them. Since the work runs in coroutines,
 * widgets are held by QPointer and tested again after a wait.
 */
#include "historique/sales_report_service.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "ecole/terms.h"
#include "historique/elements_rapport.h"
#include "impression/lire_pdf.h"
#include "impression/ui_impression.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/colonne_sqlite.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "services/service_locator.h"
#include "services/storage_permission.h"
#include "utilisateurs/succursale_picker.h"
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QBuffer>
#include <QSaveFile>
#include <QSet>
#include <QVBoxLayout>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace zolt {

namespace {

using elements_rapport::pref;

// Null and empty text both print as N/A, so a cell filled through here is never blank; a numeric 0
// still prints as 0.
QString ouNA(const QVariant& v)
{
    const QString t = v.isNull() ? QString() : v.toString();
    return t.isEmpty() ? QStringLiteral("N/A") : t;
}

double nb(const QVariantMap& l, const char* cle) { return nombres::lireMontant(l.value(QLatin1String(cle))); }

QString m(double v) { return nombres::montantDeuxDecimales(v); }

// The match is exact and case-sensitive. A sector in this list changes the query names, the
// columns of the tables and the way a line is valued, since d.frais is derived from it.
const QStringList secteursFrais = {QStringLiteral("ECOLE"), QStringLiteral("UNIVERSITE"), QStringLiteral("HOPITAL"),
                                   QStringLiteral("CLINIQUE"), QStringLiteral("CABINET MEDICAL"), QStringLiteral("CENTRE DE SANTE")};

// A fee line carries its amount in montant, while a sale has its line total in totalVente; the
// last sum picks the right one, so montant is the grand total of the group in both modes.
void ajouter(SalesReportTotals& t, const ValeursLigne& v, bool frais)
{
    t.quantite += v.quantite;
    t.totalAchat += v.totalAchat;
    t.totalVente += v.totalVente;
    t.profit += v.profit;
    t.remise += v.remise;
    t.tva += v.tva;
    t.montant += frais ? v.montant : v.totalVente;
}

// The group a line belongs to: its currency, the default one when it has none.
QString deviseDe(const QVariantMap& l, const QString& deviseDefaut)
{
    // An empty text is not null and therefore stays a currency of its own. grouperParDevise
    // applies the same rule, so streamed and in-memory reports form the same groups.
    const QVariant v = l.value(QStringLiteral("devise"));
    return v.isNull() || !v.isValid() ? deviseDefaut : v.toString();
}

// Each row of the statement as the gateway's map of it, one row held at a time.
void lireLignes(SqliteDb& base, const QString& sql, const QVariantList& args, const std::function<void(const QVariantMap&)>& f)
{
    QStringList noms;
    // One map serves the whole read and each row overwrites the values of the one before. A
    // callback that wants to keep a row must copy it.
    QVariantMap l;
    base.parcourir(sql, args, [&](sqlite3_stmt* st) {
        const int n = sqlite3_column_count(st);
        // The column names are taken once, at the first row, since they are the same for the whole
        // statement. An empty result never gets here and f is not called.
        if (noms.isEmpty())
            for (int i = 0; i < n; ++i) noms << QString::fromUtf8(sqlite3_column_name(st, i));
        for (int i = 0; i < n; ++i) l.insert(noms[i], valeurColonne(st, i));
        f(l);
    });
}

QMap<QString, SalesReportTotals> totaux(const GroupesDevise& g, bool frais, bool synthese)
{
    QMap<QString, SalesReportTotals> r;
    for (const auto& [devise, lignes] : g) {
        // The subscript creates the entry, so each group has its totals even when its amounts add
        // up to nothing.
        SalesReportTotals& t = r[devise];
        for (const auto& l : lignes) ajouter(t, SalesReportService::valeursLigne(l, frais, synthese), frais);
    }
    return r;
}

// --- The document -------------------------------------------------------------------------

const QColor bleu(0x15, 0x65, 0xC0);
const QColor rouge(0xC6, 0x28, 0x28);
const QColor grisClair(0xEE, 0xEE, 0xEE);
const QColor grisSeparation(0xD5, 0xD5, 0xD5);

StyleTexte st(double taille, bool gras = false, Qt::Alignment a = Qt::AlignLeft, const QColor& c = Qt::black)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.alignement = a;
    s.couleur = c;
    return s;
}

// Column widths that follow their content: each column weighs its longest text.
void ajusterPoids(TableauPdf& t)
{
    // The weight is the longest text, at least 3, plus 2. A title of 7 characters over a longest
    // cell of 12 weighs 14; a column "#" with two-digit numbers weighs 3 + 2 = 5. Rows with fewer
    // cells than columns are allowed and skipped.
    for (int i = 0; i < t.colonnes.size(); ++i) {
        qsizetype n = t.colonnes[i].titre.size();
        for (const auto& l : t.lignes)
            if (i < l.size()) n = std::max(n, l[i].size());
        t.colonnes[i].poids = double(std::max<qsizetype>(3, n)) + 2;
    }
}

// Gives an empty table with the look shared by all the tables of the report. The weight 1 and the
// left alignment are starting values that the callers replace once they know the content.
TableauPdf tableauDe(const QStringList& titres, const QColor& fondEntete)
{
    TableauPdf t;
    for (const auto& x : titres) t.colonnes.append({x, 1, Qt::AlignLeft});
    t.entete = st(9, true, Qt::AlignLeft, Qt::white);
    t.corps = st(9);
    t.fondEntete = fondEntete;
    t.traits = TableauPdf::Traits::Grille;
    t.couleurTraits = QColor(0xBD, 0xBD, 0xBD);
    t.epaisseur = 0.5;
    t.marge = 3;
    return t;
}

void ligneStyle(TableauPdf& t, const QStringList& cellules, const QColor& fond, bool gras = true)
{
    StyleRangee s;
    s.fond = fond;
    s.gras = gras;
    // The style is keyed by the index the row is about to take, so it has to be stored before the
    // row is appended; the other way round it would colour the following row.
    t.stylesLignes.insert(int(t.lignes.size()), s);
    t.lignes.append(cellules);
}

QStringList vide(int n) { return QStringList(n, QString()); }

void entete(ColonnePdf& c, const SalesReportData& d, const QString& titre)
{
    // Two columns side by side: the company and branch on the left, the title, cashier, agent,
    // print time and period on the right. The deleted-lines section prints the same block again
    // with its own title.
    PartieColonnes g, dr;
    g.contenu.texte(d.entreprise, st(16, true));
    g.contenu.texte(QStringLiteral("Succursale: ") + d.libelleSuccursale, st(12));
    g.contenu.texte(QStringLiteral("Adresse: ") + d.adresse, st(10));
    g.contenu.texte(QStringLiteral("Téléphone: ") + d.telephone, st(10));
    dr.contenu.texte(titre, st(14, true, Qt::AlignRight));
    dr.contenu.texte(QStringLiteral("Caisse: ") + d.caissier, st(12, false, Qt::AlignRight));
    dr.contenu.texte(QStringLiteral("Agent: ") + d.agent, st(10, false, Qt::AlignRight));
    dr.contenu.texte(QStringLiteral("Date: ") + d.genereLe, st(10, false, Qt::AlignRight));
    dr.contenu.texte(QStringLiteral("Période: ") + d.debut + QStringLiteral(" - ") + d.fin, st(10, false, Qt::AlignRight));
    c.colonnes({g, dr}, 10);
    c.separateur(1.5, 3);
    c.espace(10);
}

// The sold-lines or deleted-lines table.
TableauPdf tableauLignes(const SalesReportData& d, const GroupesDevise& groupes, const QMap<QString, SalesReportTotals>& tot,
                         bool supprimees, const LectureLignesDevise& lecture = {})
{
    QStringList titres;
    QStringList cles;   // which value fills each column
    // Titles and keys grow together, so cles[i] names the content of column i. Cells, alignments
    // and totals are all found through the key, which lets a column be dropped or moved here
    // without touching the code below.
    const auto col = [&](bool existe, const QString& titre, const QString& cle) {
        if (!existe) return;
        titres << titre;
        cles << cle;
    };
    // Keys that produire does not compute, such as "frais", "client" or "facture", are read
    // straight from the row and must be column names of the query. The date is called "date" in
    // the fee rows and "date_operation" in the sales rows.
    if (d.frais) {
        col(true, QStringLiteral("#"), "#");
        col(true, QStringLiteral("Date"), "date");
        col(true, QStringLiteral("Numéro reçu"), "facture");
        col(true, d.personne, "client");
        col(true, QStringLiteral("Frais"), "frais");
        col(true, QStringLiteral("Montant"), "montant");
    } else {
        col(true, QStringLiteral("#"), "#");
        // A summary line stands for several operations, so it has no single date to show.
        col(!d.synthese, QStringLiteral("Date"), "date_operation");
        col(true, QStringLiteral("Produit"), "produit");
        col(true, QStringLiteral("Client"), "client");
        col(true, QStringLiteral("Facture"), "facture");
        col(true, QStringLiteral("Qté"), "qte");
        col(d.colonneGros, supprimees ? QStringLiteral("Vendu en gros") : QStringLiteral("Vendu. en gros"), "gros");
        // Purchase price, purchase total and profit are shown to the Admin role alone; the summary
        // table hides the same figures with the same flag.
        col(d.admin, QStringLiteral("PA"), "pa");
        col(true, QStringLiteral("PV"), "pv");
        col(d.admin, QStringLiteral("Total PA"), "tot_pa");
        col(true, QStringLiteral("Remise"), "remise");
        col(d.admin, QStringLiteral("Profit"), "profit");
        col(true, QStringLiteral("TVA"), "tva");
        col(true, QStringLiteral("Total PV"), "tot_pv");
    }
    // These come last in both modes. Their keys match none of the total cases further down, so
    // they stay blank in the TOTAL row.
    if (supprimees) {
        col(true, QStringLiteral("Supprimé par"), "delete_user");
        col(true, QStringLiteral("Date suppression"), "delete_time");
    }
    TableauPdf t = tableauDe(titres, supprimees ? rouge : bleu);
    for (int i = 0; i < cles.size(); ++i) {
        static const QStringList nombresCols = {"qte", "pa", "pv", "tot_pa", "remise", "profit", "tva", "tot_pv", "montant"};
        if (nombresCols.contains(cles[i])) t.colonnes[i].alignement = Qt::AlignRight;
        if (cles[i] == QLatin1String("gros")) t.colonnes[i].alignement = Qt::AlignHCenter;
    }
    const int n = int(titres.size());
    // Separator rows and the blank row after each group are useful with several currencies; with
    // one currency the table is just its lines and the TOTAL row.
    const bool plusieurs = groupes.size() > 1;
    // The rows are made each time the document walks them (a month of lines is never held twice,
    // as data and as text); `f` takes each row and its style when it has one. The document walks
    // them after this call has returned, so the lambda holds its own copies (the groups and totals
    // are shared, not copied): the reader may be a temporary of the caller's, such as the default one.
    const auto produire = [frais = d.frais, synthese = d.synthese, groupes, tot, lecture, cles, n,
                           plusieurs](const std::function<void(const QStringList&, const StyleRangee*)>& f) {
        // The styles live for one walk and are handed out by address, so a receiver must copy a
        // style it wants to keep, as the measuring walk does.
        StyleRangee separation, sousTotal;
        separation.fond = grisSeparation;
        separation.gras = true;
        sousTotal.fond = grisClair;
        sousTotal.gras = true;
        QStringList c;
        for (const auto& [devise, lignes] : groupes) {
            if (plusieurs) {
                QStringList s = vide(n);
                // The currency goes in the second column because the first one is the narrow "#"
                // column.
                s[1] = devise;
                f(s, &separation);
            }
            // Numbering restarts at 1 in each currency, and on each walk too, so the measured text
            // and the printed text agree.
            int rang = 0;
            const auto chaque = [&](const QVariantMap& l) {
                const ValeursLigne v = SalesReportService::valeursLigne(l, frais, synthese);
                c.clear();
                for (const QString& k : cles) {
                    // Computed amounts are matched by key first; whatever is left is copied from
                    // the row, with N/A for a missing value. A new computed column needs its own
                    // branch, or it would be looked up in the row.
                    if (k == QLatin1String("#")) c << QString::number(++rang);
                    else if (k == QLatin1String("montant")) c << m(v.montant);
                    else if (k == QLatin1String("qte")) c << m(v.quantite);
                    else if (k == QLatin1String("gros")) c << (v.gros ? m(*v.gros) : QString());
                    else if (k == QLatin1String("pa")) c << m(v.achatUnitaire);
                    else if (k == QLatin1String("pv")) c << m(v.venteUnitaire);
                    else if (k == QLatin1String("tot_pa")) c << m(v.totalAchat);
                    else if (k == QLatin1String("remise")) c << m(v.remise);
                    else if (k == QLatin1String("profit")) c << m(v.profit);
                    else if (k == QLatin1String("tva")) c << m(v.tva);
                    else if (k == QLatin1String("tot_pv")) c << m(v.totalVente);
                    else c << ouNA(l.value(k));
                }
                f(c, nullptr);
            };
            // With a reader, the groups carry a currency and an empty list, and the lines come
            // from the database at this point. A walk over two currencies therefore runs the
            // statement twice, once for each group.
            if (lecture) lecture(devise, chaque);
            else
                for (const auto& l : lignes) chaque(l);
            // The totals were added up beforehand and are not recomputed from the rows of the
            // walk, so they must come from the same lines and the same mode.
            const SalesReportTotals tt = tot.value(devise);
            QStringList total = vide(n);
            for (int i = 0; i < n; ++i) {
                const QString& k = cles[i];
                // The label sits under the client for fees and under the product for sales. Unit
                // prices and the wholesale quantity get no total, since adding them up across
                // products would mean nothing.
                if (k == (frais ? QLatin1String("client") : QLatin1String("produit"))) total[i] = QStringLiteral("TOTAL ") + devise;
                else if (frais && k == QLatin1String("montant")) total[i] = m(tt.montant);
                else if (!frais && k == QLatin1String("qte")) total[i] = m(tt.quantite);
                else if (!frais && k == QLatin1String("tot_pa")) total[i] = m(tt.totalAchat);
                else if (!frais && k == QLatin1String("remise")) total[i] = m(tt.remise);
                else if (!frais && k == QLatin1String("profit")) total[i] = m(tt.profit);
                else if (!frais && k == QLatin1String("tva")) total[i] = m(tt.tva);
                else if (!frais && k == QLatin1String("tot_pv")) total[i] = m(tt.totalVente);
            }
            f(total, &sousTotal);
            if (plusieurs) f(vide(n), nullptr);
        }
    };
    // One walk places the styled rows and weighs each column by its longest text (at least 3
    // characters, plus 2), as the table held whole was weighed.
    QList<qsizetype> longueurs;
    for (const auto& c : t.colonnes) longueurs << c.titre.size();
    int indice = 0;
    produire([&](const QStringList& cellules, const StyleRangee* style) {
        // Styles are stored by row index while t.lignes stays empty, so later walks must give the
        // same rows in the same order; otherwise the grey bands would land on the wrong lines.
        if (style) t.stylesLignes.insert(indice, *style);
        for (int i = 0; i < n && i < cellules.size(); ++i) longueurs[i] = std::max(longueurs[i], cellules[i].size());
        ++indice;
    });
    for (int i = 0; i < n; ++i) t.colonnes[i].poids = double(std::max<qsizetype>(3, longueurs[i])) + 2;
    // The document pulls the rows from here. The style is dropped because the measuring walk has
    // already filed it in stylesLignes. produire is copied into the source and so outlives this
    // function.
    t.source = [produire](const std::function<void(const QStringList&)>& ligne) {
        produire([&ligne](const QStringList& cellules, const StyleRangee*) { ligne(cellules); });
    };
    return t;
}

// The advances of the period, grouped by currency, each group closed by its TOTAL row and a blank
// row. Unlike the sold lines, these rows are few enough in kind to be held whole in t.lignes, so
// their widths are set by ajusterPoids at the end.
TableauPdf tableauPaiements(const SalesReportData& d)
{
    TableauPdf t = tableauDe({d.personne, QStringLiteral("Facture"), QStringLiteral("Date"), QStringLiteral("Montant")}, bleu);
    t.colonnes[3].alignement = Qt::AlignRight;
    const bool plusieurs = d.paiements.size() > 1;
    for (const auto& [devise, lignes] : d.paiements) {
        if (plusieurs) ligneStyle(t, {QString(), devise, QString(), QString()}, grisSeparation);
        for (const auto& l : lignes) {
            // A payment without a client reads "Inconnu", whereas other missing cells of this
            // table read N/A.
            const QString client = l.value("client").isNull() || l.value("client").toString().isEmpty() ? QStringLiteral("Inconnu")
                                                                                                        : l.value("client").toString();
            t.lignes.append({client, ouNA(l.value("facture")), ouNA(l.value("date_operation")), m(nb(l, "montant"))});
        }
        ligneStyle(t, {QString(), QString(), QStringLiteral("TOTAL ") + devise, m(d.totauxPaiements.value(devise))}, grisClair);
        t.lignes.append(vide(4));
    }
    ajusterPoids(t);
    return t;
}

// One row for each currency of the sold lines, optionally followed by its equivalent in USD.
// Titles and amounts are built in two separate places under the same frais and admin conditions,
// so a column added to one must be added to the other at the same rank.
TableauPdf tableauSynthese(const SalesReportData& d)
{
    QStringList titres{QStringLiteral("Devise")};
    if (d.frais) titres << QStringLiteral("Total Paiements") << QStringLiteral("Total Avances") << QStringLiteral("Total Général");
    else {
        if (d.admin) titres << QStringLiteral("Total PA");
        titres << QStringLiteral("Total PV");
        if (d.admin) titres << QStringLiteral("Profit");
        titres << QStringLiteral("Remise") << QStringLiteral("TVA") << QStringLiteral("Avances") << QStringLiteral("Total Général");
    }
    TableauPdf t = tableauDe(titres, bleu);
    for (int i = 1; i < t.colonnes.size(); ++i) t.colonnes[i].alignement = Qt::AlignRight;
    for (const auto& [devise, lignes] : d.vendues) {
        const SalesReportTotals tt = d.totauxVendus.value(devise);
        // A currency without advances gives 0 here, so its general total equals its sales.
        const double avances = d.totauxPaiements.value(devise);
        QList<double> montants;
        if (d.frais) montants << tt.montant << avances << tt.montant + avances;
        else {
            if (d.admin) montants << tt.totalAchat;
            montants << tt.totalVente;
            if (d.admin) montants << tt.profit;
            // Discount and tax are shown for information: totalVente already has them taken off
            // and added in, so the general total adds the advances alone. Sales of 14.50 with
            // advances of 20 give 34.50.
            montants << tt.remise << tt.tva << avances << tt.totalVente + avances;
        }
        QStringList l{devise};
        for (double x : montants) l << m(x);
        ligneStyle(t, l, grisClair);
        if (d.equivalentsUsd) {
            // The second row repeats the amounts just printed, each divided by the rate, in the
            // same order. Its first cell replaces the currency and recalls the rate used.
            QStringList u{QStringLiteral("≈ USD (taux ") + nombres::tauxCourt(d.taux) + QLatin1Char(')')};
            for (double x : montants) u << SalesReportService::usdEq(x, d.taux);
            StyleRangee s;
            s.couleur = bleu;
            s.taille = 8;
            t.stylesLignes.insert(int(t.lignes.size()), s);
            t.lignes.append(u);
        }
    }
    ajusterPoids(t);
    return t;
}

// --- The dialog's pieces ---------------------------------------------------------------------

// A read-only field that opens its chooser on a click, Enter or Space.
class ChampChoix : public QLineEdit {
public:
    ChampChoix(const QString& nom, const QString& etiquette, QWidget* parent) : QLineEdit(parent)
    {
        setObjectName(nom);
        setAccessibleName(etiquette);
        setReadOnly(true);
        setPlaceholderText(etiquette);
        setCursor(Qt::PointingHandCursor);
    }
    // Called on a click, Enter or Space. It may be left empty, in which case the field behaves as
    // a plain read-only line.
    std::function<void()> touche;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLineEdit::mouseReleaseEvent(e);
        if (touche) touche();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (touche && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
            touche();
            // The key stops here. Passed on, Enter would travel from the line edit to the dialog
            // and press its default button, starting the report instead of opening the chooser.
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

// "Partager", "Afficher", "Sauvegarder", "Annuler": the first three leave the dialog open.
QCoro::Task<> offrirActions(QWidget* context, QString temporaire, QString texteDePartage)
{
    // The widget and the dialog can both be destroyed while the dialog is open. The button
    // handlers and the end of this coroutine therefore look through guarded pointers instead of
    // the raw argument.
    QPointer<QWidget> ctx = context;
    QPointer<QDialog> d = new QDialog(context);
    d->setObjectName(QStringLiteral("actionsRapportVentes"));
    d->setWindowTitle(QStringLiteral("Rapport des ventes (recettes) généré"));
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("Choisissez une action pour ce fichier"), d));
    const auto bouton = [&](const QString& texte, const char* nom) {
        auto* b = new QPushButton(texte, d);
        b->setObjectName(QLatin1String(nom));
        b->setAccessibleName(texte);
        l->addWidget(b);
        return b;
    };
    // Captures the guarded pointer by value because it is copied into click handlers that run
    // after this line. Without a navigator nothing is opened, but the message still appears.
    const auto montrer = [ctx](const QString& chemin) {
        if (!ctx) return;
        if (auto* nav = navigateurDe(ctx)) nav->push(new LirePDF(chemin));
        BarreMessage::afficher(ctx, QStringLiteral("Vous êtes sur windows"));
    };
    // partagerFichier gives back a text when it fails; that text goes to the journal and the
    // dialog stays open for another choice.
    QObject::connect(bouton(QStringLiteral("Partager"), "partagerRapport"), &QPushButton::clicked, d, [temporaire, texteDePartage] {
        if (const auto e = partagerFichier(temporaire, texteDePartage)) journal(QStringLiteral("Partage du rapport: ") + *e);
    });
    QObject::connect(bouton(QStringLiteral("Afficher"), "afficherRapport"), &QPushButton::clicked, d, [montrer, temporaire] { montrer(temporaire); });
    QObject::connect(bouton(QStringLiteral("Sauvegarder"), "sauvegarderRapport"), &QPushButton::clicked, d, [ctx, montrer, temporaire] {
        if (!ensureStoragePermission()) {
            if (ctx) BarreMessage::afficher(ctx, QStringLiteral("Permission de stockage refusée"), BarreMessage::rouge());
            return;
        }
        const QString dossier = Dossiers::documents() + QStringLiteral("/Norvanta");
        QDir().mkpath(dossier);
        const QString cible = dossier + QStringLiteral("/rapport_ventes_") + Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) +
                              QStringLiteral(".pdf");
        // QFile::copy refuses to overwrite. The name is precise to the second, so two saves within
        // the same second give the same target, and the first copy has to go before the second can
        // be made.
        QFile::remove(cible);
        if (!QFile::copy(temporaire, cible)) {
            journal(QStringLiteral("Sauvegarde du rapport impossible vers ") + cible);
            return;
        }
        montrer(cible);
    });
    QObject::connect(bouton(QStringLiteral("Annuler"), "annulerRapport"), &QPushButton::clicked, d, &QDialog::reject);
    co_await executerDialogue(d);
    if (d) d->deleteLater();
}
}

// --- Data ------------------------------------------------------------------------------------

GroupesDevise SalesReportService::grouperParDevise(const Lignes& lignes, const QString& deviseDefaut)
{
    // Groups keep the order in which their currency first occurs, and lines keep their order
    // inside a group. indice remembers the position of each currency: lines in USD, FC, USD give
    // USD with two lines, then FC with one.
    GroupesDevise g;
    QHash<QString, int> indice;
    for (const auto& l : lignes) {
        const QVariant v = l.value(QStringLiteral("devise"));
        const QString d = v.isNull() || !v.isValid() ? deviseDefaut : v.toString();
        auto it = indice.find(d);
        if (it == indice.end()) {
            it = indice.insert(d, int(g.size()));
            g.append({d, {}});
        }
        g[*it].second.append(l);
    }
    return g;
}

// Turns a raw row into the figures of the report; both the totals and the printed cells go through
// it, which keeps them in agreement. frais and synthese must match the query the row came from,
// since each kind of query is read through different columns.
ValeursLigne SalesReportService::valeursLigne(const QVariantMap& l, bool frais, bool synthese)
{
    ValeursLigne v;
    // A fee line has an amount and nothing else to work out, so the other fields keep their
    // initial values.
    if (frais) {
        v.montant = nb(l, "montant");
        return v;
    }
    v.quantite = nb(l, "qte");
    const double qv = nb(l, "qte_vente");
    // The wholesale quantity is set just for lines sold in the unit "gros", in any letter case,
    // with a positive quantity; otherwise the cell stays blank.
    if (l.value("unite_vente").toString().toLower() == QLatin1String("gros") && qv > 0) v.gros = qv;
    v.remise = nb(l, "remise");
    v.tva = nb(l, "tva");
    if (!synthese) {
        v.achatUnitaire = nb(l, "pa");
        v.venteUnitaire = nb(l, "pv");
        // With quantity 3, purchase price 2, sale price 5, discount 1 and tax 0.50: purchase total
        // 6, profit 15 - 6 - 1 = 8, sale total 15 - 1 + 0.50 = 14.50. The tax is part of what the
        // client pays but not of the profit.
        v.totalAchat = v.quantite * v.achatUnitaire;
        v.profit = v.quantite * v.venteUnitaire - v.quantite * v.achatUnitaire - v.remise;
        v.totalVente = v.quantite * v.venteUnitaire - v.remise + v.tva;
        return v;
    }
    // Summary rows bring totals, and unit prices are averages found by division. A zero or
    // negative quantity divides by 1, which shows the total itself instead of an infinite value.
    const double d = v.quantite > 0 ? v.quantite : 1;
    v.achatUnitaire = nb(l, "tot_pa") / d;
    const QVariant base = l.value(QStringLiteral("tot_pv_base"));
    // When the query gives no total before discount and tax, it is rebuilt from the final one:
    // with total 14.50, discount 1 and tax 0.50, (1 + 14.50 - 0.50) / 3 gives back the unit price
    // 5.
    v.venteUnitaire = (base.isValid() && !base.isNull()) ? nombres::lireMontant(base) / d : (v.remise + nb(l, "tot_pv") - v.tva) / d;
    v.totalAchat = nb(l, "tot_pa");
    v.profit = nb(l, "profit");
    v.totalVente = nb(l, "tot_pv");
    return v;
}

// The rate is the number of currency units for one dollar: 5600 at a rate of 2800 gives 2. A zero
// or negative rate gives 0 and avoids the division.
QString SalesReportService::usdEq(double montant, double taux) { return nombres::montantDeuxDecimales(taux > 0 ? montant / taux : 0); }

QCoro::Task<Lignes> SalesReportService::_q(QString nom, QStringList parametres)
{
    // The flag is read at each query, not once for a report, so it must not change while a report
    // is being assembled. The source objects are locals of the coroutine and live until the
    // awaited answer is back.
    if (!_enLigne) {
        SourceRapportsLocale locale(ServiceLocator().databaseService());
        co_return co_await locale.requete(nom, parametres);
    }
    SourceRapportsServeur serveur(QStringLiteral("Erreur API rapport"));
    try {
        co_return co_await serveur.requete(nom, parametres);
    } catch (const std::exception& e) {
        journal(QStringLiteral("SalesReportService._q (online) erreur: ") + QString::fromUtf8(e.what()));
        // The failure is noted and passed on: an empty result would be printed as a period without
        // sales.
        throw;
    }
}

namespace {
// Runs the named queries of a run through the process-wide online flag.
class SourceDuService : public SourceRapports {
public:
    // Lets the service's own routing between device and server be passed wherever a SourceRapports
    // is expected, so assemblerAvec needs no knowledge of the mode.
    QCoro::Task<Lignes> requete(QString nom, QStringList p) override { co_return co_await SalesReportService::_q(nom, p); }
};
}

QCoro::Task<SalesReportData> SalesReportService::assembler(SelectionRapportVentes s)
{
    // Set before the first query, because SourceDuService reaches _q, which reads it. The source
    // is then passed by reference and stays alive in this coroutine's frame until the report is
    // assembled.
    _enLigne = pref(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    SourceDuService source;
    co_return co_await assembler(std::move(s), source);
}

QCoro::Task<SalesReportData> SalesReportService::assembler(SelectionRapportVentes s, SourceRapports& source)
{
    // Without a database to read from, all the sold lines are loaded into the returned data, which
    // can then be laid out at any later time.
    co_return co_await assemblerAvec(std::move(s), source, nullptr);
}

QCoro::Task<SalesReportData> SalesReportService::assemblerEnFlux(SelectionRapportVentes s, SourceRapports& source, DatabaseService& db)
{
    // The returned data keeps a pointer to this database for reading the sold lines again, so db
    // must stay alive and open until the document has been written.
    co_return co_await assemblerAvec(std::move(s), source, &db);
}

// Gathers the whole content of the report: header texts and mode from the preferences, then sold
// lines, advances and deleted lines, then totals. A failed query throws out of here, so no partly
// filled report is returned.
QCoro::Task<SalesReportData> SalesReportService::assemblerAvec(SelectionRapportVentes s, SourceRapports& source, DatabaseService* lecture)
{
    SalesReportData d;
    d.debut = s.debut;
    d.fin = s.fin;
    d.caissier = s.caissier;
    d.synthese = s.synthese == QLatin1String("oui");
    // An empty branch stands for all of them: the queries receive % and the header says "Toutes
    // les succursales".
    d.motifSuccursale = s.idSuc.isEmpty() ? QStringLiteral("%") : s.idSuc;
    d.libelleSuccursale = s.idSuc.isEmpty() ? QStringLiteral("Toutes les succursales")
                                            : (!s.nomSuc.isEmpty() ? s.nomSuc : pref(QStringLiteral("nomsuccursale"), QStringLiteral("N/A")));
    // A preference can exist and be empty, in which case its fallback does not apply; this second
    // test covers that.
    if (d.libelleSuccursale.isEmpty()) d.libelleSuccursale = QStringLiteral("N/A");
    d.agent = pref(QStringLiteral("nom"), QStringLiteral("N/A"));
    d.entreprise = pref(QStringLiteral("entreprise"), QStringLiteral("N/A"));
    d.adresse = pref(QStringLiteral("adresse"), QStringLiteral("N/A"));
    d.telephone = pref(QStringLiteral("telephone"), QStringLiteral("N/A"));
    d.idm = pref(QStringLiteral("idm"), QStringLiteral("0"));
    d.role = pref(QStringLiteral("role"), QStringLiteral("User"));
    d.admin = d.role == QLatin1String("Admin");
    d.secteur = pref(QStringLiteral("secteur"), QStringLiteral("COMMERCE"));
    // Must come before isUniversite, which takes no argument and relies on the sector set here.
    Terms::setSecteur(d.secteur);
    d.frais = secteursFrais.contains(d.secteur);
    d.personne = !d.frais ? QStringLiteral("Client")
                          : (isEcoleSector(d.secteur) ? (Terms::isUniversite() ? QStringLiteral("Étudiant") : QStringLiteral("Apprenant"))
                                                      : QStringLiteral("Patient"));
    d.colonneGros = pref(QStringLiteral("vente_gros_detail"), QStringLiteral("non")) == QLatin1String("oui");
    bool ok = false;
    d.taux = pref(QStringLiteral("taux")).trimmed().toDouble(&ok);
    // The text "inf" or "nan" converts successfully, so the finite test is needed as well. A rate
    // of 0 then means none is known and turns the USD rows off.
    if (!ok || !std::isfinite(d.taux)) d.taux = 0;
    d.deviseDefaut = pref(QStringLiteral("devise"), QStringLiteral("USD"));
    d.genereLe = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s"));

    QStringList p{d.idm, d.motifSuccursale, d.debut, d.fin};
    // Copied before the cashier is added: the advances query takes four parameters whichever
    // cashier is chosen.
    const QStringList p4 = p;
    // "tous" is the value the cashier list stores for everyone. It is never sent; the missing
    // fifth parameter is what selects the statement without a cashier filter.
    if (d.caissier != QLatin1String("tous")) p << d.caissier;
    // The two parts make the query name: "ventes_synthese" for a sales summary, "recettes_detail"
    // for detailed fees. The deleted lines insert "supprimees_" between them, as in
    // "ventes_supprimees_detail".
    const QString prefixe = d.frais ? QStringLiteral("recettes_") : QStringLiteral("ventes_");
    const QString suffixe = d.synthese ? QStringLiteral("synthese") : QStringLiteral("detail");
    if (lecture) {
        // The groups, in the order their currency first occurs, and their totals come from a
        // first read; each group's lines are read again, in the statement's order, as the
        // document walks them.
        const std::optional<QString> sql = requetes_rapports::sql(prefixe + suffixe, int(p.size()));
        if (!sql) throw std::runtime_error(QStringLiteral("Rapport inconnu : %1").arg(prefixe + suffixe).toStdString());
        co_await lecture->init();
        QVariantList args;
        for (const auto& x : std::as_const(p)) args << x;
        QSet<QString> vues;
        lireLignes(lecture->db(), *sql, args, [&](const QVariantMap& l) {
            const QString devise = deviseDe(l, d.deviseDefaut);
            // The first line of a currency opens its group and its totals together. The group's
            // list stays empty on purpose: only the currency and its rank are needed until the
            // lines are read again.
            if (!vues.contains(devise)) {
                vues.insert(devise);
                d.vendues.append({devise, {}});
                d.totauxVendus[devise];
            }
            ajouter(d.totauxVendus[devise], valeursLigne(l, d.frais, d.synthese), d.frais);
        });
        // The reader owns copies of the statement, arguments and default currency, because it runs
        // after this coroutine has ended. The database alone is held by pointer.
        d.lectureVendues = [base = &lecture->db(), sql = *sql, args, defaut = d.deviseDefaut](const QString& devise,
                                                                                             const std::function<void(const QVariantMap&)>& ligne) {
            lireLignes(*base, sql, args, [&](const QVariantMap& l) {
                // Each call goes through the full result and passes on the lines of one currency.
                // It must use the same rule and default as the first read, or lines would be
                // counted in one group and printed in another.
                if (deviseDe(l, defaut) == devise) ligne(l);
            });
        };
    } else {
        d.vendues = grouperParDevise(co_await source.requete(prefixe + suffixe, p), d.deviseDefaut);
    }
    d.paiements = grouperParDevise(co_await source.requete(QStringLiteral("avances_periode"), p4), d.deviseDefaut);
    for (const auto& [devise, lignes] : d.paiements)
        for (const auto& l : lignes) d.totauxPaiements[devise] += nb(l, "montant");
    d.supprimees = grouperParDevise(co_await source.requete(prefixe + QStringLiteral("supprimees_") + suffixe, p), d.deviseDefaut);
    // When streaming, the totals were added up during the first read. Computing them here from the
    // empty groups would replace them with zeros.
    if (!lecture) d.totauxVendus = totaux(d.vendues, d.frais, d.synthese);
    d.totauxSupprimes = totaux(d.supprimees, d.frais, d.synthese);
    // Starts false without sales, since a loop over no groups would otherwise leave it true. A
    // single group in another currency is enough to clear it; "fc" with spaces around it still
    // counts as FC.
    bool toutFc = !d.vendues.isEmpty();
    for (const auto& g : d.vendues) toutFc = toutFc && g.first.trimmed().toUpper() == QLatin1String("FC");
    d.equivalentsUsd = pref(QStringLiteral("convertir_total_usd")) == QLatin1String("oui") && d.taux > 0 && toutFc;
    co_return d;
}

void SalesReportService::ecrireDocument(QIODevice& sortie, const SalesReportData& d)
{
    DocumentPdf doc(FormatPdf::a4Paysage().avecMarges(20));
    entete(doc, d, QStringLiteral("Rapport des ") + (d.frais ? QStringLiteral("Paiements") : QStringLiteral("Ventes")) + QStringLiteral(" - Recettes"));
    // lectureVendues is an empty function when the lines are in memory, and tableauLignes then
    // walks the groups themselves.
    doc.tableau(tableauLignes(d, d.vendues, d.totauxVendus, false, d.lectureVendues));
    doc.espace(15);
    doc.tableau(tableauPaiements(d));
    doc.espace(15);
    if (!d.frais) doc.espace(15);
    doc.texte(QStringLiteral("SYNTHÈSE TOTAUX PAR DEVISE"), st(10, true, Qt::AlignLeft, bleu));
    if (!d.frais) doc.espace(5);
    doc.tableau(tableauSynthese(d));
    // The deleted lines get a new page with its own header, and the section is left out when there
    // are none. Their table has no reader, because these groups hold their lines in both modes.
    if (!d.supprimees.isEmpty()) {
        doc.sautDePage();
        entete(doc, d, QStringLiteral("Rapport des Ventes / Recettes Supprimées"));
        doc.texte(QStringLiteral("VENTES / RECETTES SUPPRIMÉES "), st(12, true, Qt::AlignLeft, rouge));
        doc.espace(10);
        doc.tableau(tableauLignes(d, d.supprimees, d.totauxSupprimes, true));
    }
    // A streamed report still needs its database up to this call, since the document asks its
    // tables for their rows.
    doc.ecrire(sortie, QStringLiteral("Rapport des ventes"));
}

QByteArray SalesReportService::document(const SalesReportData& d)
{
    // Same document, held whole in memory; _openSalesReport writes straight to the file instead.
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    ecrireDocument(tampon, d);
    return tampon.data();
}

QCoro::Task<bool> SalesReportService::_openSalesReport(QWidget* context, SelectionRapportVentes selection)
{
    // Gives true once the file is written, even if the widget has gone meanwhile, and false when a
    // step failed. The user is told of a failure as long as the widget still exists.
    QPointer<QWidget> ctx = context;
    QString temporaire;
    QString texte;
    try {
        // On the device the sold lines go from the database to the file page after page.
        SalesReportData d;
        if (pref(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui")) {
            d = co_await assembler(selection);
        } else {
            // assemblerEnFlux does not set the flag itself, so it is cleared here; otherwise an
            // earlier online run would send the advances and deleted lines to the server.
            _enLigne = false;
            SourceDuService source;
            d = co_await assemblerEnFlux(selection, source, ServiceLocator().databaseService());
        }
        temporaire = Dossiers::temporaire() + QStringLiteral("/ventes_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
        // QSaveFile puts the content under its final name at commit. If the layout throws halfway,
        // the object is destroyed without a commit and no truncated PDF is left at that path.
        QSaveFile f(temporaire);
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error(f.errorString().toStdString());
        ecrireDocument(f, d);
        if (!f.commit()) throw std::runtime_error(f.errorString().toStdString());
        texte = QStringLiteral("Rapport des ventes / recettes du ") + d.debut + QStringLiteral(" au ") + d.fin;
    } catch (const SqliteErreur& e) {
        if (ctx) BarreMessage::afficher(ctx, messageEchecBase(e, QStringLiteral("Le rapport des ventes n'a pas pu être établi.")), BarreMessage::rouge());
        co_return false;
    } catch (const std::exception& e) {
        // A report with a part silently missing would read as a period without sales.
        journal(QStringLiteral("Rapport des ventes: ") + QString::fromUtf8(e.what()));
        if (ctx) BarreMessage::afficher(ctx, QStringLiteral("Rapport impossible : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        co_return false;
    }
    if (!ctx) co_return true;
    co_await offrirActions(ctx, temporaire, texte);
    co_return true;
}

QCoro::Task<> SalesReportService::generateSalesReport(QWidget* context)
{
    QPointer<DialogueRapportVentes> d = new DialogueRapportVentes(context);
    co_await executerDialogue(d);
    // The pointer is null if the parent was destroyed, and the dialog with it, while it was open.
    if (d) d->deleteLater();
}

// --- The selection dialog ----------------------------------------------------------------------

DialogueRapportVentes::DialogueRapportVentes(QWidget* parent) : QDialog(parent), _db(ServiceLocator().databaseService())
{
    setObjectName(QStringLiteral("dialogueRapportVentes"));
    setWindowTitle(QStringLiteral("Rapport des Ventes - Recettes"));
    _role = pref(QStringLiteral("role"));
    _idm = pref(QStringLiteral("idm"));
    _enLigne = pref(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    // The branch starts as the user's own from the preferences. Without the Admin role no field to
    // change it is created, so the report stays on that branch.
    _sel.idSuc = pref(QStringLiteral("idsuc"));
    _sel.nomSuc = pref(QStringLiteral("nomsuccursale"));
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Rapport des Ventes - Recettes"), this);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titre->setFont(f);
    l->addWidget(titre);
    auto* form = new QFormLayout;
    // Builds one labelled chooser field. Each action starts a coroutine whose task is not awaited:
    // QCoro runs it at once and it carries on alone, which is why those methods check that the
    // dialog still exists after waiting.
    const auto champ = [&](const char* nom, const QString& etiquette, auto action) {
        auto* c = new ChampChoix(QLatin1String(nom), etiquette, this);
        c->touche = [this, action] { action(this); };
        auto* lab = new QLabel(etiquette, this);
        lab->setBuddy(c);
        form->addRow(lab, c);
        return c;
    };
    if (_role == QLatin1String("Admin")) {
        _succursale = champ("champSuccursale", QStringLiteral("Succursale"), +[](DialogueRapportVentes* d) { d->choisirSuccursaleDansListe(); });
        _succursale->setText(_sel.nomSuc);
    }
    _champDebut = champ("champDebut", QStringLiteral("Date de début"), +[](DialogueRapportVentes* d) { d->choisirDate(true); });
    _champFin = champ("champFin", QStringLiteral("Date de fin"), +[](DialogueRapportVentes* d) { d->choisirDate(false); });
    _champSynthese = champ("champSynthese", QStringLiteral("Rapport Synthèse ?"), +[](DialogueRapportVentes* d) { d->demanderSynthese(); });
    _champCaissier = champ("champCaissier", QStringLiteral("Caissier(ère)"), +[](DialogueRapportVentes* d) { d->choisirCaissierDansListe(); });
    l->addLayout(form);
    auto* boutons = new QHBoxLayout;
    _annuler = new QPushButton(QStringLiteral("Annuler"), this);
    _annuler->setObjectName(QStringLiteral("annulerRapportVentes"));
    _generer = new QPushButton(QStringLiteral("Générer"), this);
    _generer->setObjectName(QStringLiteral("genererRapportVentes"));
    _generer->setDefault(true);
    boutons->addStretch();
    boutons->addWidget(_annuler);
    boutons->addWidget(_generer);
    l->addLayout(boutons);
    connect(_annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(_generer, &QPushButton::clicked, this, [this] { generer(); });
    setMinimumWidth(420);
}

void DialogueRapportVentes::rafraichir()
{
    // Copies the selection and the busy state to the widgets; each setter ends with it, so the
    // fields never need to be read back. The branch field is null without the Admin role.
    if (_succursale) _succursale->setText(_sel.nomSuc);
    _champDebut->setText(_sel.debut);
    _champFin->setText(_sel.fin);
    _champSynthese->setText(_sel.synthese);
    _champCaissier->setText(_sel.caissier);
    _annuler->setEnabled(!_generation);
    _generer->setEnabled(!_generation);
    _generer->setText(_generation ? QStringLiteral("Génération...") : QStringLiteral("Générer"));
}

void DialogueRapportVentes::choisirSuccursale(const QString& id, const QString& nom)
{
    _sel.idSuc = id;
    _sel.nomSuc = nom;
    rafraichir();
}

void DialogueRapportVentes::choisirDebut(const QDate& d)
{
    // The date is kept twice: as a QDate for the "is it filled" test and for reopening the
    // calendar on it, and as year-month-day text for the queries.
    _debut = d;
    _sel.debut = d.toString(QStringLiteral("yyyy-MM-dd"));
    rafraichir();
}

void DialogueRapportVentes::choisirFin(const QDate& d)
{
    _fin = d;
    _sel.fin = d.toString(QStringLiteral("yyyy-MM-dd"));
    rafraichir();
}

void DialogueRapportVentes::choisirSynthese(bool oui)
{
    _sel.synthese = oui ? QStringLiteral("oui") : QStringLiteral("non");
    rafraichir();
}

void DialogueRapportVentes::choisirCaissier(const QString& email)
{
    _sel.caissier = email;
    rafraichir();
}

QCoro::Task<> DialogueRapportVentes::choisirDate(bool debut)
{
    QPointer<DialogueRapportVentes> moi = this;
    // The calendar opens on the date already chosen, or on today when there is none. A cancelled
    // choice comes back empty and leaves the selection as it was.
    const std::optional<QDate> actuelle = debut ? _debut : _fin;
    const auto choix = co_await elements_rapport::choisirDate(this, actuelle.value_or(Horloge::maintenant().date()), QDate(3100, 1, 1));
    if (!moi || !choix) co_return;
    if (debut) choisirDebut(*choix);
    else choisirFin(*choix);
}

QCoro::Task<> DialogueRapportVentes::demanderSynthese()
{
    QPointer<DialogueRapportVentes> moi = this;
    QPointer<QMessageBox> b = new QMessageBox(this);
    b->setObjectName(QStringLiteral("questionSynthese"));
    b->setWindowTitle(QStringLiteral("Rapport Synthèse ?"));
    b->setText(QStringLiteral("Vous voulez un rapport synthèse ?"));
    auto* non = b->addButton(QStringLiteral("Non"), QMessageBox::RejectRole);
    non->setObjectName(QStringLiteral("syntheseNon"));
    auto* oui = b->addButton(QStringLiteral("Oui"), QMessageBox::AcceptRole);
    oui->setObjectName(QStringLiteral("syntheseOui"));
    co_await executerDialogue(b);
    if (!b) co_return;
    // The clicked button is read before the box is scheduled for deletion, and it is compared by
    // address below, so the labels can change freely.
    const auto* clique = b->clickedButton();
    b->deleteLater();
    if (!moi) co_return;
    if (clique == oui) choisirSynthese(true);
    else if (clique == non) choisirSynthese(false);
}

QCoro::Task<QList<QVariantMap>> DialogueRapportVentes::chargerCaissiers(QString idm, bool enLigne)
{
    QList<QVariantMap> r;
    if (enLigne) {
        // An online failure is noted in the journal and gives an empty list, which the caller
        // shows as no user available. On the device a database error is not caught here.
        try {
            const ReponseApi rep = co_await ApiHttp::instance().postLecture(QString::fromLatin1(SourceRapportsServeur::script),
                                                                            champsDe("action", "get_caissiers", "idm", idm),
                                                                            std::chrono::seconds(15));
            if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
            if (rep.succes() && rep.json.contains(QStringLiteral("data")))
                for (const QJsonValue& v : rep.json.value(QStringLiteral("data")).toArray()) r.append(v.toObject().toVariantMap());
        } catch (const std::exception& e) {
            journal(QStringLiteral("get_caissiers erreur: ") + QString::fromUtf8(e.what()));
        }
        co_return r;
    }
    DatabaseService& db = ServiceLocator().databaseService();
    co_await db.init();
    co_return db.rawQuery(QStringLiteral("SELECT * FROM login WHERE idm = ?"), {idm});
}

QCoro::Task<> DialogueRapportVentes::choisirCaissierDansListe()
{
    QPointer<DialogueRapportVentes> moi = this;
    const QList<QVariantMap> users = co_await chargerCaissiers(_idm, _enLigne);
    if (!moi) co_return;
    if (users.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Aucun utilisateur disponible disponible."));
        co_return;
    }
    QPointer<QDialog> d = new QDialog(this);
    d->setObjectName(QStringLiteral("choixCaissier"));
    d->setWindowTitle(QStringLiteral("Caissier(ère)"));
    auto* l = new QVBoxLayout(d);
    auto* entete = new QLabel(QStringLiteral("Générer le rapport pour un utilisateur ou pour l'ensemble des utilisateurs"), d);
    entete->setWordWrap(true);
    l->addWidget(entete);
    auto* liste = new QListWidget(d);
    liste->setObjectName(QStringLiteral("listeCaissiers"));
    liste->setAccessibleName(QStringLiteral("Caissiers"));
    // This first entry stands for everyone; its stored value is the one assemblerAvec compares
    // with to leave out the cashier filter.
    auto* tous = new QListWidgetItem(QStringLiteral("tous"), liste);
    tous->setData(Qt::UserRole, QStringLiteral("tous"));
    for (const auto& u : users) {
        // The email is the value sent to the queries. A user without one stores an empty text,
        // which generer treats as a cashier not chosen.
        const QString email = u.value("email").isNull() ? QString() : u.value("email").toString();
        auto* it = new QListWidgetItem(u.value("nom").toString() + QLatin1Char('\n') + email, liste);
        it->setData(Qt::UserRole, email);
    }
    l->addWidget(liste);
    // The dialog outlives this call by a turn (deleted later): the choice is shared with it.
    const auto choisi = std::make_shared<std::optional<QString>>();
    const auto prendre = [choisi, d](QListWidgetItem* it) {
        *choisi = it->data(Qt::UserRole).toString();
        d->accept();
    };
    // Activation covers the keyboard and itemClicked a single click. Both may fire for the same
    // gesture, which does no more than store the same value twice.
    QObject::connect(liste, &QListWidget::itemActivated, d, prendre);
    QObject::connect(liste, &QListWidget::itemClicked, d, prendre);
    // Takes 90 % of the window's width and 80 % of its height, up to 480 by 420. A window 400 wide
    // gives 360; one 800 wide would give 720 and is held to 480.
    if (QWidget* w = parentWidget() ? parentWidget()->window() : window()) d->resize(int(w->width() * 0.9 > 480 ? 480 : w->width() * 0.9), int(w->height() * 0.8 > 420 ? 420 : w->height() * 0.8));
    co_await executerDialogue(d);
    if (d) d->deleteLater();
    // Closing the list without picking leaves the shared value empty and the former cashier in
    // place.
    if (moi && *choisi) choisirCaissier(**choisi);
}

QCoro::Task<> DialogueRapportVentes::choisirSuccursaleDansListe()
{
    QPointer<DialogueRapportVentes> moi = this;
    const auto choix = co_await showSuccursalePicker(this, _db, _idm, _enLigne);
    if (moi && choix) choisirSuccursale(choix->id, choix->nom);
}

QCoro::Task<> DialogueRapportVentes::generer()
{
    // A second request while a report is under way is ignored; the flag is set before the first
    // wait, so no other call can slip in between.
    if (_generation) co_return;
    if (!_debut || !_fin || _sel.caissier.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Veuillez remplir tous les champs!"));
        co_return;
    }
    QPointer<DialogueRapportVentes> moi = this;
    _generation = true;
    rafraichir();
    // The selection is passed by value, so later changes in the fields do not affect the report in
    // progress. The wait includes the actions dialog, and the buttons come back once that one is
    // closed.
    co_await SalesReportService::_openSalesReport(this, _sel);
    if (!moi) co_return;
    _generation = false;
    rafraichir();
}
}
