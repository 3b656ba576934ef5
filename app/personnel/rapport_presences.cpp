/*
 * Turns a period's attendance rows into a PDF report. The rows are first folded into one summary
 * line per worker, then listed one by one in a second table, both tables sharing one style. Rows
 * are maps read by column name, and nothing is kept between calls. Sections are added to the
 * document in reading order, so moving a call moves its section.
 */
#include "personnel/rapport_presences.h"
#include "personnel/regles_personnel.h"
#include "plateforme/horloge.h"
#include "services/pdf/mise_en_page_pdf.h"

namespace zolt::personnel {

namespace {
// Parsing goes through text, so a number and a numeric string are both accepted: " 12 " gives 12,
// while null, empty, "abc" or "7.5" gives 0.
int entierRapport(const QVariant& v)
{
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}
// Only a null or invalid value becomes a dash; an empty, non-null string stays empty.
QString ouTiretRapport(const QVariant& v) { return v.isNull() || !v.isValid() ? QStringLiteral("—") : v.toString(); }
}

QList<SyntheseTravailleur> synthesePresences(const QVariantList& presences)
{
    QList<SyntheseTravailleur> l;
    // Maps each iu_travailleur to its position in the list. Positions stay valid when the list
    // grows, whereas stored pointers could be left dangling by a reallocation.
    QHash<QString, int> index;
    for (const QVariant& v : presences) {
        const QVariantMap r = v.toMap();
        const QString iu = r.value(QStringLiteral("iu_travailleur")).toString();
        if (!index.contains(iu)) {
            index.insert(iu, int(l.size()));
            // The name comes from the worker's first row and later rows don't change it; the
            // counters start from their zero defaults.
            l.append({iu, r.value(QStringLiteral("nom_travailleur")).toString()});
        }
        // Taken after the possible append, since an append can move the elements and invalidate a
        // reference.
        SyntheseTravailleur& s = l[index.value(iu)];
        // Counts rows without comparing dates. Three rows for one worker, "retard" with 10
        // minutes, "retard" with 5 and another status with 3, give 3 days, 2 late arrivals and 15
        // minutes.
        ++s.jours;
        if (r.value(QStringLiteral("statut_arrivee")).toString() == QLatin1String("retard")) {
            ++s.retards;
            s.minutesRetard += entierRapport(r.value(QStringLiteral("minutes_ecart_arrivee")));
        }
        // Tested apart from the arrival, so one row can count both as late and as an early
        // departure.
        if (r.value(QStringLiteral("statut_depart")).toString() == QLatin1String("anticipe")) ++s.departsAnticipes;
    }
    return l;
}

QByteArray rapportPresences(const EnteteRapport& e, const QVariantList& presences)
{
    // A4 portrait in points: 210 mm / 25.4 × 72 = 595.2756.
    DocumentPdf doc(FormatPdf::points(595.2756, 841.8898, 24));
    const QColor bleu(0x00, 0x20, 0x60), bleuTable(0x1F, 0x4F, 0xB0);
    ColonnePdf entete;
    entete.texte(e.entreprise.isEmpty() ? QStringLiteral("ZOLT") : e.entreprise, {16, true, Qt::AlignLeft, Qt::white});
    entete.texte(QStringLiteral("Rapport de présence des travailleurs"), {11, false, Qt::AlignLeft, Qt::white});
    entete.texte(QStringLiteral("Période : ") + e.debut.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" au ") + e.fin.toString(QStringLiteral("dd/MM/yyyy")),
                 {10, false, Qt::AlignLeft, Qt::white});
    // An empty branch name is printed as all branches, so a report limited to one branch needs its
    // name filled in.
    entete.texte(QStringLiteral("Succursale : ") + (e.succursale.isEmpty() ? QStringLiteral("Toutes") : e.succursale), {10, false, Qt::AlignLeft, Qt::white});
    StyleCadre bande;
    bande.trait = QColor();
    bande.fond = bleu;
    bande.marge = 12;
    doc.cadre(entete, bande);
    doc.espace(12);
    // The notice doesn't end the report: both tables still follow, with their headings and no
    // rows.
    if (presences.isEmpty()) {
        ColonnePdf avis;
        avis.texte(QStringLiteral("Aucune présence enregistrée sur cette période."), {11});
        StyleCadre orange;
        orange.trait = QColor(0xFF, 0x98, 0x00);
        orange.fond = QColor(0xFF, 0xF3, 0xE0);
        orange.marge = 10;
        doc.cadre(avis, orange);
        doc.espace(12);
    }
    // Common style for both tables, with equal column weights. Each row must hold its cells in the
    // order of the titles.
    const auto tableau = [&](const QStringList& titres, const QList<QStringList>& lignes, double taille) {
        TableauPdf t;
        for (const QString& titre : titres) t.colonnes.append({titre, 1, Qt::AlignLeft});
        t.lignes = lignes;
        t.entete = {9, true, Qt::AlignLeft | Qt::AlignVCenter, Qt::white};
        t.corps = {taille, false, Qt::AlignLeft | Qt::AlignVCenter};
        t.fondEntete = bleuTable;
        t.traits = TableauPdf::Traits::Grille;
        t.couleurTraits = QColor(0xBD, 0xBD, 0xBD);
        t.repeterEntete = true;
        t.marge = 3;
        return t;
    };
    doc.texte(QStringLiteral("Synthèse par travailleur"), {12, true});
    doc.espace(4);
    QList<QStringList> synthese;
    for (const SyntheseTravailleur& s : synthesePresences(presences))
        synthese << QStringList{s.nom, QString::number(s.jours), QString::number(s.retards), QString::number(s.minutesRetard), QString::number(s.departsAnticipes)};
    doc.tableau(tableau({QStringLiteral("Travailleur"), QStringLiteral("Jours"), QStringLiteral("Retards"), QStringLiteral("Min. retard"),
                         QStringLiteral("Départs anticipés")},
                        synthese, 9));
    doc.espace(16);
    doc.texte(QStringLiteral("Détail des présences"), {12, true});
    doc.espace(4);
    QList<QStringList> detail;
    // Keeps the order of the rows received; any sorting has to be done by the caller.
    for (const QVariant& v : presences) {
        const QVariantMap r = v.toMap();
        detail << QStringList{r.value(QStringLiteral("date_presence")).toString(), r.value(QStringLiteral("nom_travailleur")).toString(),
                              ouTiretRapport(r.value(QStringLiteral("heure_arrivee"))), ouTiretRapport(r.value(QStringLiteral("heure_retour"))),
                              libelleStatut(r.value(QStringLiteral("statut_arrivee")).toString(), r.value(QStringLiteral("minutes_ecart_arrivee")))};
    }
    doc.tableau(tableau({QStringLiteral("Date"), QStringLiteral("Travailleur"), QStringLiteral("Arrivée"), QStringLiteral("Retour"), QStringLiteral("Statut arrivée")},
                        detail, 8.5));
    doc.espace(14);
    doc.texte(QStringLiteral("Édité le ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy à HH:mm")) + QStringLiteral(" par ") + e.utilisateur,
              {8, false, Qt::AlignLeft, QColor(0x75, 0x75, 0x75)});
    return doc.construire(QStringLiteral("Rapport de présence"));
}
}
