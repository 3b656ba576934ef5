/*
 * Loads expense rows for a period and draws them as PDF reports, one in landscape for expenses and
 * one for withdrawals. The loaders return rows as maps keyed by column name, whether they come
 * from SQLite or from the server, so the drawing code does not depend on the source. Each drawing
 * function lays out a heading, fills a table row by row, then adds the totals per currency
 * computed from the same rows. Nothing is kept between calls, and a row that cannot be reported
 * raises an exception instead of giving a partial PDF.
 */
#include "depenses/depenses_rapport.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QPainter>
#include <stdexcept>

namespace zolt::depenses {

namespace {
const QColor bleu(0x19, 0x76, 0xD2);
const QString formatJour_depenses_rapport = QStringLiteral("yyyy-MM-dd");

// Reads an amount whether it arrives as a number or as text. Text is trimmed and must use a
// decimal point: "1500.50" gives 1500.5, while "1500,50", an empty text or a null counts as 0.
// Cells and totals both go through here, so they agree.
double montantRapport(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// A row without a currency counts as "FC", so it is added to the same total as the rows that say
// "FC".
QString deviseDe(const QVariantMap& l)
{
    const QString d = texteOuVide(l.value(QStringLiteral("devise")));
    return d.isEmpty() ? QStringLiteral("FC") : d;
}

StyleTexte style(double taille, bool gras = false, QColor couleur = Qt::black, Qt::Alignment a = Qt::AlignLeft)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.couleur = couleur;
    s.alignement = a;
    return s;
}

// A coloured rule across the column.
class BlocTraitCouleur : public BlocPdf {
public:
    BlocTraitCouleur(double epaisseur, QColor couleur) : _e(epaisseur), _c(couleur) {}
    // The block is as high as the line is thick, whatever the width offered.
    double hauteur(const EcriturePdf&, double) const override { return _e; }
    void dessiner(EcriturePdf&, QPainter& p, const QRectF& z) const override
    {
        // The pen is restored so that it does not carry over to the blocks drawn next. A stroke is
        // centred on its line, so drawing at half the thickness keeps it inside the block: 1.5
        // thick, it is drawn at 0.75 and covers 0 to 1.5.
        p.save();
        p.setPen(QPen(_c, _e));
        p.drawLine(QPointF(z.left(), z.y() + _e / 2), QPointF(z.right(), z.y() + _e / 2));
        p.restore();
    }

private:
    double _e;
    QColor _c;
};

// Column weights that give the fixed columns their width in points and share the rest.
QList<ColonneTableau> colonnesMixtes(const QList<QPair<ColonneTableau, double>>& colonnes, double largeur)
{
    double fixe = 0, parts = 0;
    for (const auto& [c, pt] : colonnes) pt > 0 ? fixe += pt : parts += c.poids;
    // Points per unit of weight once the fixed columns are served. With a width of 500, fixed
    // columns of 30 and 80 and weights adding up to 6.5, it is 390 / 6.5 = 60, so the 30-point
    // column gets a weight of 0.5. With no shared column it is 1 and the point widths serve
    // directly as weights, which also avoids dividing by zero.
    const double unite = parts > 0 ? (largeur - fixe) / parts : 1;
    QList<ColonneTableau> r;
    // Taken by value because the weight is rewritten while the input list is constant.
    for (auto [c, pt] : colonnes) {
        if (pt > 0) c.poids = pt / unite;
        r << c;
    }
    return r;
}
}

// Hours, minutes and seconds carry no leading zero: five past nine reads "9:5:0".
QString momentGeneration() { return Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd H:m:s")); }

// Currencies come out in the order they first appear: 100 USD, 5000 FC, 50 USD gives USD 150 then
// FC 5000. No rows give an empty list, hence no total lines.
QList<QPair<QString, double>> totauxParDevise(const Lignes& lignes)
{
    QList<QPair<QString, double>> t;
    for (const auto& l : lignes) {
        const QString d = deviseDe(l);
        auto it = std::find_if(t.begin(), t.end(), [&](const auto& p) { return p.first == d; });
        // The iterator returned by insert replaces the old one, which the insertion may have
        // invalidated.
        if (it == t.end()) it = t.insert(t.end(), qMakePair(d, 0.0));
        it->second += montantRapport(l.value(QStringLiteral("montant")));
    }
    return t;
}

Lignes lignesRapportDepenses(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin)
{
    // The left join keeps an expense whose branch is absent from `succursal`; its name is then
    // null and the PDF shows the identifier instead.
    QString sql = QStringLiteral(
        "SELECT d.date_operation, d.categorie, d.motif, d.montant, d.beneficiaire, d.devise, d.type_depense, d.mode_paiement, d.id_suc, "
        "s.nom_succursal AS succursale FROM depenses d LEFT JOIN succursal s ON s.id_suc = d.id_suc AND s.idm = d.idm "
        "WHERE d.status = 0 AND d.idm = ?");
    QVariantList args{idm};
    // An empty identifier means every branch of the merchant. The argument is added together with
    // its clause because values are bound by position.
    if (!idSuc.isEmpty()) {
        sql += QStringLiteral(" AND d.id_suc = ?");
        args << idSuc;
    }
    // The text range lets the period index narrow the rows; the day test keeps the exact ones.
    sql += QStringLiteral(" AND d.date_operation >= ? AND d.date_operation < ? AND date(substr(d.date_operation, 1, 10)) BETWEEN date(?) AND date(?) "
                          "ORDER BY d.devise");
    // The upper bound is the day after the end, excluded: an operation at 18:40 on the last day
    // sorts after that day's bare date as text, yet before the next day.
    args << debut.toString(formatJour_depenses_rapport) << fin.addDays(1).toString(formatJour_depenses_rapport)
         << debut.toString(formatJour_depenses_rapport) << fin.toString(formatJour_depenses_rapport);
    return bdd().rawQuery(sql, args);
}

// Parameters are taken by value so that they outlive the caller's arguments while the request is
// pending.
QCoro::Task<Lignes> lignesRapportDistantes(QString idm, QString idSuc, QDate debut, QDate fin)
{
    const ReponseApi r = co_await ApiHttp::instance().postLecture(
        QStringLiteral("/zolt/mob/api_depenses.php"),
        champsDe("action", QStringLiteral("get_report"), "idm", idm, "id_suc", idSuc, "date_debut", debut.toString(formatJour_depenses_rapport), "date_fin",
                 fin.toString(formatJour_depenses_rapport)),
        std::chrono::seconds(20));
    // A failed call and a refusal by the server are told apart, but both reach the caller as an
    // exception carrying a text.
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur rapport") : r.message()).toStdString());
    Lignes lignes;
    // A `data` that is missing or not an array reads as an empty one, giving a report without
    // rows.
    for (const auto& v : r.json.value(QStringLiteral("data")).toArray()) lignes << v.toObject().toVariantMap();
    co_return lignes;
}

QByteArray rapportDepenses(const EnteteRapport& e, const Lignes& lignes, bool toutesSuccursales)
{
    const FormatPdf format = FormatPdf::a4Paysage().avecMarges(20);
    DocumentPdf doc(format);
    ColonnePdf gauche, droite;
    gauche.texte(e.entreprise, style(18, true, bleu)).espace(5);
    gauche.texte(QStringLiteral("Succursale: ") + e.succursale, style(12)).espace(5);
    gauche.texte(QStringLiteral("Adresse: ") + e.adresse, style(10)).espace(5);
    gauche.texte(QStringLiteral("Téléphone: ") + e.telephone, style(10));
    droite.texte(QStringLiteral("Rapport des Dépenses"), style(16, true, bleu, Qt::AlignRight)).espace(5);
    droite.texte(QStringLiteral("Agent: ") + e.agent, style(10, false, Qt::black, Qt::AlignRight)).espace(5);
    droite.texte(QStringLiteral("Date: ") + e.generation, style(10, false, Qt::black, Qt::AlignRight)).espace(5);
    droite.texte(QStringLiteral("Période: ") + e.periode, style(10, false, Qt::black, Qt::AlignRight));
    doc.colonnes({PartieColonnes{gauche}, PartieColonnes{droite}});
    doc.espace(4);
    doc.bloc(std::make_shared<BlocTraitCouleur>(1.5, bleu));
    doc.espace(15);

    const Qt::Alignment d = Qt::AlignRight;
    // The number beside each column is its fixed width in points; 0 lets it share the remaining
    // width by weight.
    QList<QPair<ColonneTableau, double>> cols{{{QStringLiteral("#"), 1, d}, 20},
                                              {{QStringLiteral("Date"), 1}, 60},
                                              {{QStringLiteral("Catégorie"), 1.2}, 0},
                                              {{QStringLiteral("Motif"), 1.5}, 0},
                                              {{QStringLiteral("Type Dépense"), 1}, 0},
                                              {{QStringLiteral("Mode Paiement"), 1}, 0},
                                              {{QStringLiteral("Montant"), 1, d}, 70},
                                              {{QStringLiteral("Bénéficiaire"), 1.2}, 0}};
    // The same condition adds the branch cell to each row below; the two must stay together so
    // that cells match columns.
    if (toutesSuccursales) cols.append({{QStringLiteral("Succursale"), 1}, 0});
    TableauPdf t;
    t.colonnes = colonnesMixtes(cols, format.zoneUtile().width());
    t.entete = style(9, true, Qt::white);
    t.corps = style(8);
    t.fondEntete = bleu;
    t.traits = TableauPdf::Traits::Grille;
    t.couleurTraits = QColor(0xE0, 0xE0, 0xE0);
    t.epaisseur = 0.5;
    t.repeterEntete = true;
    int n = 0;
    for (const auto& l : lignes) {
        // Only the first ten characters are read, so a time after the day is ignored. A day that
        // cannot be read stops the whole report.
        const QString brute = texteOuVide(l.value(QStringLiteral("date_operation")));
        const QDate jour = QDate::fromString(brute.left(10), formatJour_depenses_rapport);
        if (!jour.isValid()) throw std::runtime_error(("Date illisible : " + brute).toStdString());
        const QString type = texteOuVide(l.value(QStringLiteral("type_depense")));
        const QString mode = texteOuVide(l.value(QStringLiteral("mode_paiement")));
        QStringList cellules{QString::number(++n),
                             jour.toString(QStringLiteral("dd/MM/yyyy")),
                             texteOuVide(l.value(QStringLiteral("categorie"))),
                             texteOuVide(l.value(QStringLiteral("motif"))),
                             type.isEmpty() ? QStringLiteral("Charge") : type,
                             mode.isEmpty() ? QStringLiteral("Cash") : mode,
                             nombres::montantDeuxDecimales(montantRapport(l.value(QStringLiteral("montant")))) + QLatin1Char(' ') + deviseDe(l),
                             texteOuVide(l.value(QStringLiteral("beneficiaire")))};
        if (toutesSuccursales) {
            const QString nom = texteOuVide(l.value(QStringLiteral("succursale")));
            cellules << (nom.isEmpty() ? texteOuVide(l.value(QStringLiteral("id_suc"))) : nom);
        }
        t.lignes << cellules;
    }
    const auto totaux = totauxParDevise(lignes);
    for (const auto& [devise, total] : totaux) {
        // Sized from the columns, so it fits with or without the branch column. Positions 5 and 6
        // are the payment mode and the amount; inserting a column before them means changing these
        // numbers.
        QStringList cellules(t.colonnes.size());
        cellules[5] = QStringLiteral("Total ") + devise;
        cellules[6] = nombres::montantDeuxDecimales(total);
        // The style is keyed by the row's future position, which is the current size, so it must
        // be recorded before the row is appended.
        t.stylesLignes.insert(int(t.lignes.size()), StyleRangee{QColor(), true});
        t.lignes << cellules;
    }
    doc.tableau(t);
    if (!totaux.isEmpty()) {
        doc.espace(20);
        // Labels are measured in the size 12 bold they are drawn with, since each box is sized to
        // its own text.
        EcriturePdf mesure;
        const QFontMetricsF fm = mesure.mesures(mesure.police(12, true));
        // The empty first part is the one with a weight, so it takes the free width and pushes the
        // boxes to the right.
        QList<PartieColonnes> boites{PartieColonnes{ColonnePdf{}, 1}};
        for (const auto& [devise, total] : totaux) {
            ColonnePdf texte;
            const QString libelle = QStringLiteral("TOTAL ") + devise + QStringLiteral(": ") + nombres::montantDeuxDecimales(total);
            texte.texte(libelle, style(12, true, bleu));
            StyleCadre cadre;
            cadre.trait = bleu;
            cadre.epaisseur = 1;
            cadre.rayon = 4;
            cadre.marge = 8;
            ColonnePdf boite;
            boite.cadre(texte, cadre);
            PartieColonnes p{boite, 0, 0};
            // Text width, the frame's margin on both sides and 4 points of slack: a label 120 wide
            // gets a box of 120 + 16 + 4 = 140.
            p.largeur = fm.horizontalAdvance(libelle) + 2 * cadre.marge + 4;
            boites << PartieColonnes{ColonnePdf{}, 0, 10} << p;
        }
        doc.colonnes(boites);
    }
    return doc.construire(QStringLiteral("Rapport des Dépenses"));
}

// Unlike the expenses query, the branch is always a condition here. Sorting by currency groups the
// rows and so sets the order of the totals.
Lignes lignesRapportRetraits(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin)
{
    return bdd().rawQuery(QStringLiteral("SELECT date_operation, categorie, motif, montant, beneficiaire, devise FROM depenses "
                                         "WHERE status = 0 AND idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ? ORDER BY devise"),
                          {idm, idSuc, debut.toString(formatJour_depenses_rapport), fin.toString(formatJour_depenses_rapport)});
}

QByteArray rapportRetraits(const EnteteRapport& e, const Lignes& lignes)
{
    const FormatPdf format = FormatPdf::a4().avecMarges(10);
    DocumentPdf doc(format);
    doc.texte(e.entreprise, style(18, true, Qt::black, Qt::AlignHCenter));
    doc.texte(QStringLiteral("Succursale : ") + e.succursale + QStringLiteral("\nRapport des Dépenses"), style(16, true, Qt::black, Qt::AlignHCenter));
    doc.separateur(0.5, 3);
    for (const QString& ligne : {QStringLiteral("Adresse: ") + e.adresse, QStringLiteral("Téléphone: ") + e.telephone, QStringLiteral("Agent: ") + e.agent,
                                 QStringLiteral("Date: ") + e.generation, QStringLiteral("Période: ") + e.periode})
        doc.texte(ligne, style(10));
    doc.espace(10);
    TableauPdf t;
    t.colonnes = colonnesMixtes({{{QStringLiteral("#"), 1}, 30},
                                 {{QStringLiteral("Date"), 1.5}, 0},
                                 {{QStringLiteral("Catégorie"), 1.5}, 0},
                                 {{QStringLiteral("Motif"), 2}, 0},
                                 {{QStringLiteral("Montant"), 1}, 80},
                                 {{QStringLiteral("Bénéficiaire"), 1.5}, 0}},
                                format.zoneUtile().width());
    t.entete = style(12, true);
    t.corps = style(12);
    t.fondEntete = QColor(0xEE, 0xEE, 0xEE);
    t.traits = TableauPdf::Traits::Grille;
    t.epaisseur = 1;
    t.repeterEntete = true;
    int n = 0;
    for (const auto& l : lignes) {
        const QVariant m = l.value(QStringLiteral("montant"));
        // A missing amount stops the report, whereas a text that is not a number passes this test
        // and counts as 0. Dates are printed as stored, without being parsed.
        if (m.isNull() || !m.isValid()) throw std::runtime_error("Montant manquant");
        t.lignes << QStringList{QString::number(++n),
                                texteOuVide(l.value(QStringLiteral("date_operation"))),
                                texteOuVide(l.value(QStringLiteral("categorie"))),
                                texteOuVide(l.value(QStringLiteral("motif"))),
                                nombres::montantDeuxDecimales(montantRapport(m)) + QLatin1Char(' ') + texteOuVide(l.value(QStringLiteral("devise"))),
                                texteOuVide(l.value(QStringLiteral("beneficiaire")))};
    }
    // Six cells to match the six columns: the label falls under the motif and the sum under the
    // amount.
    for (const auto& [devise, total] : totauxParDevise(lignes))
        t.lignes << QStringList{QString(), QString(), QString(), QStringLiteral("Total ") + devise, nombres::montantDeuxDecimales(total), QString()};
    doc.tableau(t);
    return doc.construire(QStringLiteral("Rapport des Dépenses"));
}
}
