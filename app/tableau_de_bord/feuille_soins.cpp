/*
 * Prints a table of the treatments still to be given. The print routine reads the establishment's
 * details and the branch from the preferences, queries the treatments, lays them out as a PDF held
 * in memory and sends that to the printer. Column weights, cell texts and column widths are three
 * lists matched by position, so a column added, removed or moved in one must change in the others.
 * Row heights are measured before drawing, with the same fonts and margins that the drawing uses.
 */
#include "tableau_de_bord/feuille_soins.h"
#include "impression/impression_routee.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "tableau_de_bord/pages_pdf.h"
#include <QTextOption>

namespace zolt {

namespace {
// A weight is a share of the table's width, not a size in points: only its ratio to the other
// weights counts.
struct ColonneSoins {
    const char* entete;
    double poids;
};
const ColonneSoins colonnesSoins[] = {{"N°", 0.6}, {"Patient", 2}, {"Chambre", 1.1}, {"Lit", 0.8},
                                      {"Heure", 1.2}, {"Description", 2.4}, {"Infirmier", 1.6}, {"Posologie", 1.4}};

// The cells follow the order of colonnesSoins. The rank is the row's place on the sheet, counted
// from 1, not an identifier from the database. Description, dosage and form share one cell, and
// both line breaks are written even when a part is empty.
QStringList cellulesSoins(const QVariantMap& s, int rang)
{
    auto t = [&s](const char* c) { return texteOuVide(s.value(QLatin1String(c))); };
    return {QString::number(rang), t("patient"), t("codechambre"), t("codelit"), t("heures"),
            t("description") + QLatin1Char('\n') + t("dosage") + QLatin1Char('\n') + t("forme_pharmac"), t("medecin"), t("frequence")};
}

// Divides the whole width by weight. The weights add up to 11.1, so a width of 555 gives 30 to the
// number column (555 * 0.6 / 11.1), 100 to the patient and 120 to the description. Changing one
// weight resizes all the columns, and the table still fills the width.
QList<double> largeursSoins(double total)
{
    double somme = 0;
    for (const auto& c : colonnesSoins) somme += c.poids;
    QList<double> l;
    for (const auto& c : colonnesSoins) l.append(total * c.poids / somme);
    return l;
}

// Height of a row whose cells wrap in their column.
double hauteurRangSoins(const QFontMetricsF& m, const QStringList& cellules, const QList<double>& largeurs)
{
    // Starting from one line of text keeps a row of empty cells from collapsing.
    double h = m.height();
    // The 6 taken off the width is the 3-point margin that dessinerRangSoins leaves on each side;
    // measuring at another width would wrap the text differently from the drawing. The height of
    // 10000 leaves room for long texts.
    for (int i = 0; i < cellules.size(); ++i)
        h = qMax(h, m.boundingRect(QRectF(0, 0, largeurs[i] - 6, 10000), Qt::AlignHCenter | Qt::TextWordWrap, cellules[i]).height());
    return h + 6;
}

// Draws one row, headings or treatment alike. Every cell takes the full height of the zone, so the
// borders line up whichever cell has the most lines.
void dessinerRangSoins(QPainter& p, const QRectF& zone, const QStringList& cellules, const QList<double>& largeurs, const QFont& police)
{
    p.setFont(police);
    p.setPen(QPen(Qt::black, 0.5));
    double x = zone.left();
    for (int i = 0; i < cellules.size(); ++i) {
        const QRectF c(x, zone.top(), largeurs[i], zone.height());
        p.drawRect(c);
        p.drawText(c.adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWordWrap, cellules[i]);
        x += largeurs[i];
    }
}
}

// A line ending on the given day is still kept; one without an end date is not. COALESCE turns a
// null status or state into an empty text: compared directly, null would fail the test and drop
// the line. The cast lets a status stored as the number 1 or as the text "1" count as deleted
// alike.
Lignes soinsAAdministrer(DatabaseService& db, const QString& idm, const QString& idSuc, const QString& aujourdhui)
{
    // Live lines carry the status "no"; "1" marks a deleted line, "archive" a discharged stay.
    return db.rawQuery(QStringLiteral("SELECT * FROM soins WHERE idm=? AND id_suc=? AND date_fin>=? AND COALESCE(CAST(status AS TEXT),'')!='1'"
                                      " AND COALESCE(etat,'')!='archive' ORDER BY codechambre ASC"),
                       {idm, idSuc, aujourdhui});
}

QByteArray construireFeuilleSoins(const EnteteFeuilleSoins& entete, const Lignes& soins)
{
    const FormatPdf format = FormatPdf::points(595.28, 841.89, 10);
    EcriturePdf e(QStringLiteral("Liste des soins à administrer"));
    const QFont titre = e.police(16, true);
    const QFont texte = e.police(10);
    const QFont enteteTable = e.police(9, true);
    const QFont corps = e.police(9);
    const QList<double> largeurs = largeursSoins(format.zoneUtile().width());
    PagesPdf doc(format);
    const double hTitre = e.mesures(titre).height() + 8;
    // The text box stops 6 above the bottom of the block and the rule is drawn 2 above it, which
    // leaves 4 between them.
    doc.bloc(hTitre, [titre](QPainter& p, const QRectF& z) {
        p.setFont(titre);
        p.drawText(QRectF(z.left(), z.top(), z.width(), z.height() - 6), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Liste des soins à administrer"));
        p.setPen(QPen(Qt::black, 0.8));
        p.drawLine(QPointF(z.left(), z.bottom() - 2), QPointF(z.right(), z.bottom() - 2));
    });
    const QStringList lignes{QStringLiteral("Date: ") + entete.impression, QStringLiteral("Établissement: ") + entete.entreprise,
                             QStringLiteral("Adresse: ") + entete.adresse, QStringLiteral("Tél: ") + entete.telephone};
    const double hLigne = e.mesures(texte).height() + 2;
    // The extra 10 is blank space between these details and the table.
    doc.bloc(hLigne * lignes.size() + 10, [texte, lignes, hLigne](QPainter& p, const QRectF& z) {
        p.setFont(texte);
        for (int i = 0; i < lignes.size(); ++i) p.drawText(QRectF(z.left(), z.top() + i * hLigne, z.width(), hLigne), Qt::AlignLeft | Qt::AlignVCenter, lignes[i]);
    });
    QStringList entetes;
    for (const auto& c : colonnesSoins) entetes.append(QString::fromUtf8(c.entete));
    doc.entete(hauteurRangSoins(e.mesures(enteteTable), entetes, largeurs),
               [entetes, largeurs, enteteTable](QPainter& p, const QRectF& z) { dessinerRangSoins(p, z, entetes, largeurs, enteteTable); });
    const QFontMetricsF mCorps = e.mesures(corps);
    for (int i = 0; i < soins.size(); ++i) {
        const QStringList cellules = cellulesSoins(soins[i], i + 1);
        // The lambda holds its own copies of the cells, widths and font, so it does not depend on
        // variables that end with this pass of the loop.
        doc.ligne(hauteurRangSoins(mCorps, cellules, largeurs),
                  [cellules, largeurs, corps](QPainter& p, const QRectF& z) { dessinerRangSoins(p, z, cellules, largeurs, corps); });
    }
    return doc.construire(e);
}

QCoro::Task<> imprimerFeuilleSoins(DatabaseService& db)
{
    auto& prefs = PreferencesService::instance();
    auto lire = [&prefs](const char* cle) { return prefs.getString(QLatin1String(cle)).value_or(QString()); };
    // The clock is read once, so the printed time and the day used to select treatments agree even
    // around midnight.
    const QDateTime maintenant = Horloge::maintenant();
    EnteteFeuilleSoins entete{maintenant.toString(QStringLiteral("yyyy-MM-dd H:m:s")), lire("entreprise"), lire("adresse"), lire("telephone")};
    // The database is made ready before the query. As the coroutine can be suspended here, db must
    // outlive the whole task.
    co_await db.init();
    const Lignes soins = soinsAAdministrer(db, lire("idm"), lire("idsuc"), maintenant.date().toString(QStringLiteral("yyyy-MM-dd")));
    const QByteArray pdf = construireFeuilleSoins(entete, soins);
    co_await ImpressionRoutee::layoutPdf(constructeurFixe(pdf), UsageImpression::document);
}
}
