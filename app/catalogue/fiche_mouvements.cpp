/*
 * Turns the sales and stock journal rows of one product into a statement with a running balance,
 * then into a PDF. lireLocal reads the period, sorts it and computes the balance carried from
 * before it; construireLignes walks those rows in order and accumulates the balance; totaux and
 * construirePdf work only from the finished lines, without touching the database. The sign of an
 * operation is defined twice, in SQL for the carried balance and in C++ for the lines, and the two
 * must agree or the balance jumps at the start of the period. proposerRapport stands apart and
 * handles a PDF file already on disk.
 */
#include "catalogue/fiche_mouvements.h"
#include "components/dialogue_rapport_genere.h"
#include "components/etat_ecran.h"
#include "components/navigateur.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/pdf/rapport_a4.h"
#include "services/storage_permission.h"
#include "services/texte_valeur.h"
#include "components/barre_message.h"
#include <QFile>
#include <QPointer>
#include <stdexcept>

namespace zolt::fiche_mouvements {

namespace {
// Signed quantity for the carried balance. Inventaire and Report initial are added with their own
// sign, so an inventory gap of -3 lowers the sum by 3. An operation outside both lists counts as
// 0, as it does in construireLignes; a new operation has to be added in both places and in rang.
const QString fmSigne = QStringLiteral("CASE WHEN operation IN ('Entree','Retour','Report initial','Inventaire') THEN qte "
                                       "WHEN operation IN ('Sortie','Perdu','Avarie','Transfert') THEN -qte ELSE 0 END");
// The first three placeholders are bound in the order idm, barcode, id_suc. The cast makes a
// status stored as number or text compare alike. NULL is accepted explicitly for vendre_sans_stock
// because a plain <> against NULL is not true and would drop the row.
const QString fmVentes = QStringLiteral("idm = ? AND barcode = ? AND id_suc = ? AND CAST(status AS TEXT) <> '1' AND nature <> 'Service' "
                                        "AND (vendre_sans_stock IS NULL OR vendre_sans_stock <> 'oui')");
// Same three placeholders in the same order as fmVentes, but the status test is narrower: only '0'
// is kept, where sales keep everything except '1'.
const QString fmJournal = QStringLiteral("idm = ? AND barcode = ? AND id_suc = ? AND CAST(status AS TEXT) = '0'");

// Goes through text so that numbers stored as strings also pass: " 12.5 " gives 12.5, while "12,5"
// or an empty string throws. Reading such a row as 0 would leave every later balance wrong without
// any sign of it.
double fmQuantite(const QVariant& v)
{
    if (v.isNull()) throw std::runtime_error("quantité absente");
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) throw std::runtime_error(("quantité illisible : " + v.toString()).toStdString());
    return d;
}

QString fmTexte(const QVariant& v) { return texteOuVide(v); }
}

int rang(const QVariantMap& s)
{
    // Sales are tested first because their rows carry no operation column.
    if (fmTexte(s.value(QStringLiteral("source"))) == QLatin1String("vente")) return 3;
    const QString op = fmTexte(s.value(QStringLiteral("operation")));
    if (op == QLatin1String("Report initial")) return 0;
    if (op == QLatin1String("Entree") || op == QLatin1String("Retour") || op == QLatin1String("Inventaire")) return 1;
    // Exits and any unlisted operation share this rank. On equal dates, entries thus raise the
    // balance before exits and sales lower it.
    return 2;
}

int comparer(const QVariantMap& a, const QVariantMap& b)
{
    // Text order equals time order only if dates are written from year down to smaller units with
    // fixed widths. The rank decides only between identical date texts.
    const int d = fmTexte(a.value(QStringLiteral("date_operation"))).compare(fmTexte(b.value(QStringLiteral("date_operation"))));
    if (d != 0) return d;
    return rang(a) - rang(b);
}

// Expects rows already sorted by comparer, since each balance builds on the previous one. With a
// carried 10, an entry of 5 and a sale of 3, the balances read 10, 15, 12.
Lignes construireLignes(const Lignes& sources, double report, const QString& debut)
{
    Lignes lignes;
    // A negative carried balance gets its line too. Its entry and exit stay at 0, so totaux does
    // not count the carried stock as a movement of the period.
    if (report != 0)
        lignes.append({{QStringLiteral("date"), debut}, {QStringLiteral("libelle"), QStringLiteral("Solde reporté")}, {QStringLiteral("entree"), 0.0},
                       {QStringLiteral("sortie"), 0.0}, {QStringLiteral("solde"), report}});
    double solde = report;
    for (const auto& s : sources) {
        const double q = fmQuantite(s.value(QStringLiteral("qte")));
        QString libelle;
        double entree = 0, sortie = 0;
        bool motif = false;
        if (fmTexte(s.value(QStringLiteral("source"))) == QLatin1String("vente")) {
            libelle = QStringLiteral("Vente");
            sortie = q;
        } else {
            if (s.value(QStringLiteral("operation")).isNull()) throw std::runtime_error("mouvement sans opération");
            const QString op = fmTexte(s.value(QStringLiteral("operation")));
            if (op == QLatin1String("Entree") || op == QLatin1String("Retour")) {
                libelle = op == QLatin1String("Entree") ? QStringLiteral("Entrée") : op;
                entree = q;
            } else if (op == QLatin1String("Sortie") || op == QLatin1String("Perdu") || op == QLatin1String("Avarie") ||
                       op == QLatin1String("Transfert")) {
                libelle = op;
                sortie = q;
            } else if (op == QLatin1String("Report initial") || op == QLatin1String("Inventaire")) {
                libelle = op == QLatin1String("Inventaire") ? QStringLiteral("Inventaire (écart)") : op;
                // The signed gap is split so that both columns stay positive: -3 gives entry 0 and
                // exit 3, +4 gives entry 4 and exit 0.
                entree = q >= 0 ? q : 0;
                sortie = q < 0 ? -q : 0;
                motif = true;
            }
        }
        // An unlisted operation arrives here with both amounts at 0 and an empty label: it yields
        // a line but leaves the balance unchanged.
        solde += entree - sortie;
        lignes.append({{QStringLiteral("date"), fmTexte(s.value(QStringLiteral("date_operation")))},
                       {QStringLiteral("libelle"), libelle},
                       {QStringLiteral("entree"), entree},
                       {QStringLiteral("sortie"), sortie},
                       {QStringLiteral("solde"), solde},
                       {QStringLiteral("motif"), motif ? fmTexte(s.value(QStringLiteral("motif"))) : QString()}});
    }
    return lignes;
}

Lecture lireLocal(const QString& idm, const QString& idSuc, const QString& barcode, const QString& debut, const QString& fin)
{
    Lecture l;
    // Binding is by position: barcode comes before idSuc here, the reverse of this function's
    // parameters. The bounds must use the same date format as the column.
    l.sources = bdd().rawQuery(QStringLiteral("SELECT date_operation, qte, 'vente' AS source FROM ventes WHERE ") + fmVentes +
                                   QStringLiteral(" AND date_operation BETWEEN ? AND ?"),
                               {idm, barcode, idSuc, debut, fin});
    l.sources += bdd().rawQuery(QStringLiteral("SELECT date_operation, operation, qte, motif, 'entre_sorties' AS source FROM entre_sorties "
                                               "WHERE ") +
                                    fmJournal + QStringLiteral(" AND date_operation BETWEEN ? AND ?"),
                                {idm, barcode, idSuc, debut, fin});
    // The two result sets are merged here, not in SQL. The stable sort keeps rows of equal date
    // and rank in the order the query returned them.
    std::stable_sort(l.sources.begin(), l.sources.end(), [](const QVariantMap& a, const QVariantMap& b) { return comparer(a, b) < 0; });
    // Strictly before debut, while the period starts at debut included, so a row falls on one side
    // only. Journal entries of 20, a loss of 2 and sales of 5 give 13. COALESCE is needed because
    // SUM over no rows is NULL, which would make the whole difference NULL. The four values are
    // bound twice, once per subquery.
    const QVariant report = bdd()
                                .rawQuery(QStringLiteral("SELECT (SELECT COALESCE(SUM(") + fmSigne + QStringLiteral("), 0) FROM entre_sorties WHERE ") +
                                              fmJournal + QStringLiteral(" AND date_operation < ?) - (SELECT COALESCE(SUM(qte), 0) FROM ventes WHERE ") +
                                              fmVentes + QStringLiteral(" AND date_operation < ?) AS report"),
                                          {idm, barcode, idSuc, debut, idm, barcode, idSuc, debut})
                                .value(0)
                                .value(QStringLiteral("report"));
    bool ok = false;
    const double r = report.toString().toDouble(&ok);
    l.report = ok ? r : 0;
    return l;
}

Totaux totaux(const Lignes& lignes)
{
    Totaux t;
    for (const auto& l : lignes) {
        t.entrees += l.value(QStringLiteral("entree")).toDouble();
        t.sorties += l.value(QStringLiteral("sortie")).toDouble();
    }
    // last() must not be called on an empty list, hence the 0. Otherwise this equals carried
    // balance + entries - exits.
    t.soldeFinal = lignes.isEmpty() ? 0 : lignes.last().value(QStringLiteral("solde")).toDouble();
    return t;
}

QString fmt(double v)
{
    // The integer path also avoids the exponent form that QString::number gives large doubles by
    // default: 1000000 prints in full, 2.5 prints as 2.50.
    if (v == std::floor(v)) return QString::number(qint64(v));
    return QString::number(v, 'f', 2);
}

QByteArray construirePdf(const Releve& r)
{
    DocumentPdf doc(FormatPdf::a4().avecMarges(24));
    rapport_a4::bandeauTitre(doc, r.entreprise, r.succursale, QStringLiteral("RELEVE DE STOCK — ") + r.produit);
    rapport_a4::blocInfos(doc, {{QStringLiteral("Produit"), r.produit},
                                {QStringLiteral("Code"), r.barcode},
                                {QStringLiteral("Periode"), QStringLiteral("du ") + r.debut + QStringLiteral(" au ") + r.fin},
                                {QStringLiteral("Agent"), r.agent},
                                {QStringLiteral("Genere le"), r.genereLe}});
    QList<QStringList> rangs;
    for (const auto& l : r.lignes) {
        const double e = l.value(QStringLiteral("entree")).toDouble(), s = l.value(QStringLiteral("sortie")).toDouble();
        // A zero movement becomes a blank cell, but the balance is printed even at 0. Cell order
        // must follow the column list below.
        rangs.append({fmTexte(l.value(QStringLiteral("date"))), fmTexte(l.value(QStringLiteral("libelle"))), e == 0 ? QString() : fmt(e),
                      s == 0 ? QString() : fmt(s), fmt(l.value(QStringLiteral("solde")).toDouble())});
    }
    TableauPdf t = rapport_a4::tableau({{QStringLiteral("Date"), 1.2, Qt::AlignLeft},
                                        {QStringLiteral("Libelle"), 2.0, Qt::AlignLeft},
                                        {QStringLiteral("Entree"), 1, Qt::AlignRight},
                                        {QStringLiteral("Sortie"), 1, Qt::AlignRight},
                                        {QStringLiteral("Stock"), 1, Qt::AlignRight}},
                                       rangs);
    t.corps.taille = 8.5;
    t.fondAlterne = rapport_a4::panneau;
    doc.tableau(t);
    doc.espace(10);
    const Totaux tot = totaux(r.lignes);
    StyleCadre cadre;
    cadre.trait = rapport_a4::bleuFonce;
    cadre.epaisseur = 0.8;
    cadre.rayon = 4;
    cadre.marge = 8;
    ColonnePdf dedans;
    QList<PartieColonnes> parties;
    const auto partie = [&](const QString& texte, double taille, Qt::Alignment a, const QColor& couleur) {
        PartieColonnes p;
        StyleTexte st;
        st.taille = taille;
        st.gras = true;
        st.alignement = a;
        st.couleur = couleur;
        p.contenu.texte(texte, st);
        parties.append(p);
    };
    partie(QStringLiteral("Total entrees: ") + fmt(tot.entrees), 10, Qt::AlignLeft, Qt::black);
    partie(QStringLiteral("Total sorties: ") + fmt(tot.sorties), 10, Qt::AlignHCenter, Qt::black);
    // When a balance was carried in, this differs from total entries minus total exits: 10
    // carried, 5 in and 3 out show 12, not 2.
    partie(QStringLiteral("Solde final: ") + fmt(tot.soldeFinal), 11, Qt::AlignRight, rapport_a4::bleuFonce);
    dedans.colonnes(parties, 8);
    doc.cadre(dedans, cadre);
    return doc.construire(QStringLiteral("Relevé de stock"));
}

QCoro::Task<> proposerRapport(QWidget* ecran, QString fichier)
{
    // The widget may be destroyed while the dialog is open; the QPointer then turns null, where
    // the raw pointer would dangle. The path is taken by value so that it outlives the suspension.
    QPointer<QWidget> moi(ecran);
    const ChoixRapport choix = co_await demanderActionRapport(ecran);
    if (!moi) co_return;
    switch (choix) {
    case ChoixRapport::Partager:
        if (const auto erreur = partagerFichier(fichier, QStringLiteral("Liste des produits"))) journal(QStringLiteral("Partage : ") + *erreur);
        break;
    case ChoixRapport::Afficher:
        if (auto* nav = navigateurDe(moi)) nav->push(new LirePDF(fichier));
        break;
    case ChoixRapport::Sauvegarder: {
        if (!ensureStoragePermission()) {
            BarreMessage::afficher(moi, QStringLiteral("Permission de stockage refusée"), BarreMessage::rouge(), 4000);
            break;
        }
        const QString cible = Dossiers::assurer(Dossiers::norvanta()) + QStringLiteral("/liste_produits_") +
                              Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
        // QFile::copy refuses to overwrite, so a file of the same name, possible for two saves
        // within one second, is removed first.
        QFile::remove(cible);
        if (!QFile::copy(fichier, cible)) {
            journal(QStringLiteral("Copie impossible vers ") + cible);
            break;
        }
        if (ecranToujoursAffiche(moi))
            if (auto* nav = navigateurDe(moi)) nav->push(new LirePDF(fichier));
        break;
    }
    case ChoixRapport::Aucun:
        break;
    }
}
}
