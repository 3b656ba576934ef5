/*
 * Turns the payment lines of the parent's account into receipts and prints one receipt as a PDF.
 * Lines are first grouped by invoice number, and construirePdf later lays out one such group with
 * the school, the pupil and the state of the fees. Amounts are added up per currency throughout,
 * so different currencies are never mixed in one total. Most free text goes through sansEmoji
 * before it is printed, whereas the invoice number, dates, school year and currencies are printed
 * as received.
 */
#include "ecole/parent_recus.h"
#include "ecole/parent_api.h"
#include "ecole/parcours_eleve_ecole.h"
#include "services/pdf/mise_en_page_pdf.h"
#include <QRegularExpression>
#include <QStringList>

namespace zolt {

// The sys text is preferred and the operation date steps in when sys is empty or only spaces.
QString RecuParent::texteDate() const { return sys.trimmed().isEmpty() ? date : sys; }

namespace recus_parent {

namespace {
const QColor marine{0x00, 0x20, 0x60};
const QColor grisTrait{0xBD, 0xBD, 0xBD};
const QColor grisTitre{0x61, 0x61, 0x61};

// Only the exact text "1" counts as set; any other value reads as false.
bool drapeauParent(const QJsonValue& v) { return ParentApi::texte(v) == QLatin1String("1"); }

StyleTexte styleRecu(double taille, bool gras = false, const QColor& couleur = Qt::black, Qt::Alignment a = Qt::AlignLeft)
{
    // StyleTexte takes the alignment before the colour, the reverse of this helper's parameters,
    // so the swap in this list is intended.
    StyleTexte s{taille, gras, a, couleur};
    return s;
}

// Gives the tables of the receipt one common look; callers choose only the columns, the rows and
// the header colour.
TableauPdf tableauRecu(const QList<ColonneTableau>& colonnes, const QList<QStringList>& lignes, const QColor& fondEntete)
{
    TableauPdf t;
    t.colonnes = colonnes;
    t.lignes = lignes;
    t.entete = styleRecu(10, true, Qt::white);
    t.corps = styleRecu(10);
    t.fondEntete = fondEntete;
    t.traits = TableauPdf::Traits::Grille;
    t.couleurTraits = grisTrait;
    t.epaisseur = 0.5;
    t.marge = 5;
    t.repeterEntete = true;
    return t;
}
}

// Groups payment lines by invoice in one pass, keeping the order in which invoices first appear.
// Lines for A, B, A give two receipts, A with two lines and B with one. The date, mode, year and
// payer come from the first line of each invoice and later lines do not change them. Lines with an
// empty invoice number share a single receipt.
QList<RecuParent> regrouper(const QJsonArray& lignes)
{
    QList<RecuParent> recus;
    // Holds positions in recus rather than pointers, because the list may move its elements as it
    // grows.
    QHash<QString, qsizetype> rang;
    for (const QJsonValue& v : lignes) {
        const QJsonObject l = v.toObject();
        const QString facture = ParentApi::texte(l.value(QStringLiteral("facture")));
        auto it = rang.constFind(facture);
        if (it == rang.constEnd()) {
            RecuParent r;
            r.facture = facture;
            r.date = ParentApi::texte(l.value(QStringLiteral("date_operation")));
            r.sys = ParentApi::texte(l.value(QStringLiteral("sys")));
            r.mode = ParentApi::texte(l.value(QStringLiteral("mode_paiement")));
            r.operation = ParentApi::texte(l.value(QStringLiteral("operation")));
            r.payeParParent = drapeauParent(l.value(QStringLiteral("paye_par_parent")));
            // The size is taken before the receipt is appended, so it is the index the receipt is
            // about to get: 0 for the first.
            it = rang.insert(facture, recus.size());
            recus << r;
        }
        recus[*it].lignes << l;
    }
    return recus;
}

// Sums one numeric member per currency, in order of first appearance: 10 USD, 5000 CDF and 5 USD
// give 15 USD then 5000 CDF. A currency gets an entry even when its amounts are zero, and
// construirePdf depends on that.
TotauxDevises totaux(const QList<QJsonObject>& lignes, const char* champ)
{
    TotauxDevises t;
    for (const QJsonObject& l : lignes) {
        const QString devise = ParentApi::texte(l.value(QStringLiteral("devise")));
        const double m = ParentApi::montant(l.value(QString::fromLatin1(champ)));
        auto it = std::find_if(t.begin(), t.end(), [&](const auto& p) { return p.first == devise; });
        if (it == t.end()) t.append({devise, m});
        else it->second += m;
    }
    return t;
}

// Joins the totals with " + " instead of adding them, since the currencies differ. No totals give
// an empty string.
QString texteTotaux(const TotauxDevises& t)
{
    QStringList parts;
    for (const auto& [devise, somme] : t) parts << ParentApi::deuxDecimales(somme) + QLatin1Char(' ') + devise;
    return parts.join(QStringLiteral(" + "));
}

// Strips pictographs, arrows and enclosed symbols, and also the invisible joiners and variation
// selectors that accompany emoji, which would otherwise stay behind. Accented letters and ordinary
// punctuation are kept.
QString sansEmoji(const QString& texte)
{
    static const QRegularExpression pictos(QStringLiteral("[\\x{1F000}-\\x{1FAFF}\\x{1FB00}-\\x{1FBFF}\\x{2600}-\\x{27BF}\\x{2B00}-\\x{2BFF}"
                                                          "\\x{2190}-\\x{21FF}\\x{2300}-\\x{23FF}\\x{2460}-\\x{24FF}\\x{25A0}-\\x{25FF}"
                                                          "\\x{FE00}-\\x{FE0F}\\x{200D}\\x{20E3}]"));
    static const QRegularExpression blancs(QStringLiteral("\\s{2,}"));
    QString t = texte;
    t.remove(pictos);
    // Taking a symbol out from between two words leaves two spaces, which are merged here; this
    // has to follow the removal.
    t.replace(blancs, QStringLiteral(" "));
    return t.trimmed();
}

// The cut comes last, so the result has at most 80 characters whatever nomFichier returns.
QString racineFichier(const QString& facture) { return ParcoursEleve::nomFichier(facture).left(80); }

// Builds the receipt from top to bottom: school banner, title and reference box, payment origin,
// pupil, payment table, state of the fees and closing lines. Each call on doc adds below the
// previous one, so the order of the statements is the order on the page.
QByteArray construirePdf(const DocumentRecuParent& d)
{
    const auto champ = [](const QJsonObject& o, const char* c) { return sansEmoji(ParentApi::texte(o.value(QString::fromLatin1(c)))); };
    const QString nomEcole = champ(d.ecole, "entreprise"), adresse = champ(d.ecole, "adresse"), tel = champ(d.ecole, "telephone");
    QString matricule = ParentApi::texte(d.apprenant.value(QStringLiteral("matricule")));
    // For the matricule, name and class, the pupil data joined to the receipt comes first and the
    // child's details given by the caller fill the gaps.
    if (matricule.isEmpty()) matricule = d.matriculeEnfant;
    QString nom = ParentApi::texte(d.apprenant.value(QStringLiteral("nom_complet")));
    if (nom.isEmpty()) nom = d.nomEnfant;
    QString classe = ParentApi::texte(d.apprenant.value(QStringLiteral("classe")));
    if (classe.isEmpty()) classe = d.classeEnfant;
    QStringList partsClasse;
    for (const QString& p : {classe, ParentApi::texte(d.apprenant.value(QStringLiteral("section"))), ParentApi::texte(d.apprenant.value(QStringLiteral("optiona")))})
        if (!p.trimmed().isEmpty()) partsClasse << sansEmoji(p);
    const QString ligneClasse = partsClasse.join(QStringLiteral(" - "));
    const RecuParent& r = d.recu;
    const QString mode = sansEmoji(r.mode);

    DocumentPdf doc(FormatPdf::millimetres(210, 297).avecMarges(30));
    ColonnePdf bande;
    bande.texte(nomEcole.isEmpty() ? QStringLiteral("ETABLISSEMENT SCOLAIRE") : nomEcole, styleRecu(18, true, Qt::white));
    if (!adresse.isEmpty()) bande.texte(adresse, styleRecu(10, false, Qt::white));
    if (!tel.isEmpty()) bande.texte(QStringLiteral("Tel : ") + tel, styleRecu(10, false, Qt::white));
    doc.cadre(bande, StyleCadre{QColor(), 0, marine, 0, 16});
    doc.espace(16);

    ColonnePdf titre;
    titre.texte(QStringLiteral("REÇU DE PAIEMENT"), styleRecu(18, true, marine));
    ColonnePdf infos;
    infos.texte(QStringLiteral("Reçu N° : ") + r.facture, styleRecu(11, true, Qt::black, Qt::AlignRight));
    infos.texte(QStringLiteral("Date & heure : ") + r.texteDate(), styleRecu(10, false, Qt::black, Qt::AlignRight));
    // The operation text is printed as the school year, here and in the heading of the fees table.
    if (!r.operation.isEmpty()) infos.texte(QStringLiteral("Année scolaire : ") + r.operation, styleRecu(10, true, Qt::black, Qt::AlignRight));
    ColonnePdf boite;
    // The reference lines are framed inside a column of their own, so that the border surrounds
    // them alone and the title beside them stays bare.
    boite.cadre(infos, StyleCadre{marine, 0.8, QColor(), 6, 6});
    doc.colonnes({PartieColonnes{titre, 1}, PartieColonnes{boite, 0, 230}}, 10);
    doc.espace(10);

    ColonnePdf paiement;
    // The payer decides the wording and the colour: green for an online payment by the parent,
    // navy for money received at the school. Only the online case names a default when the mode is
    // empty.
    if (r.payeParParent) {
        paiement.texte(QStringLiteral("Payé par ") + (mode.isEmpty() ? QStringLiteral("Mobile Money") : mode) + QStringLiteral(" (en ligne, par le parent)"),
                       styleRecu(12, true, QColor(0x1B, 0x5E, 0x20)));
        doc.cadre(paiement, StyleCadre{QColor(0x2E, 0x7D, 0x32), 0.6, QColor(0xEA, 0xF3, 0xEA), 6, 8});
    } else {
        paiement.texte(QStringLiteral("Paiement encaissé à l'établissement") + (mode.isEmpty() ? QString() : QStringLiteral(" — ") + mode),
                       styleRecu(12, true, marine));
        doc.cadre(paiement, StyleCadre{marine, 0.6, QColor(0xED, 0xF1, 0xF7), 6, 8});
    }

    doc.espace(12);
    doc.texte(QStringLiteral("APPRENANT"), styleRecu(11, true, grisTitre));
    doc.texte(QStringLiteral("Nom : ") + sansEmoji(nom), styleRecu(11));
    doc.texte(QStringLiteral("Matricule : ") + sansEmoji(matricule), styleRecu(11));
    if (!ligneClasse.isEmpty()) doc.texte(QStringLiteral("Classe : ") + ligneClasse, styleRecu(11));

    doc.espace(14);
    doc.texte(QStringLiteral("DÉTAIL DU PAIEMENT"), styleRecu(11, true, grisTitre));
    QList<QStringList> detail;
    for (const QJsonObject& l : r.lignes)
        detail << QStringList{sansEmoji(ParentApi::texte(l.value(QStringLiteral("produit")))),
                              ParentApi::deuxDecimales(ParentApi::montant(l.value(QStringLiteral("pv")))), ParentApi::texte(l.value(QStringLiteral("devise")))};
    doc.tableau(tableauRecu({{QStringLiteral("Frais"), 3}, {QStringLiteral("Montant payé"), 2, Qt::AlignRight}, {QStringLiteral("Devise"), 1, Qt::AlignHCenter}},
                            detail, QColor(0x1F, 0x4F, 0xB0)));
    doc.espace(6);
    // Prints one total line per currency found in this receipt.
    for (const auto& [devise, somme] : totaux(r.lignes, "pv"))
        doc.texte(QStringLiteral("Total payé (ce reçu) : ") + ParentApi::deuxDecimales(somme) + QLatin1Char(' ') + devise, styleRecu(12, true, Qt::black, Qt::AlignRight));
    doc.espace(16);

    QList<QJsonObject> gardees;
    for (const QJsonObject& s : d.situation)
        if (ParentApi::montant(s.value(QStringLiteral("du"))) != 0 || ParentApi::montant(s.value(QStringLiteral("paye"))) != 0) gardees << s;
    // With no fee left, the heading, the table and its totals are all omitted.
    if (!gardees.isEmpty()) {
        doc.texte(r.operation.isEmpty() ? QStringLiteral("SITUATION DES FRAIS") : QStringLiteral("SITUATION DES FRAIS - ANNÉE ") + r.operation,
                  styleRecu(11, true, grisTitre));
        QList<QStringList> rangs;
        for (const QJsonObject& s : gardees)
            rangs << QStringList{sansEmoji(ParentApi::texte(s.value(QStringLiteral("libelle")))), ParentApi::deuxDecimales(ParentApi::montant(s.value(QStringLiteral("du")))),
                                 ParentApi::deuxDecimales(ParentApi::montant(s.value(QStringLiteral("paye")))),
                                 ParentApi::deuxDecimales(ParentApi::montant(s.value(QStringLiteral("solde")))), ParentApi::texte(s.value(QStringLiteral("devise")))};
        doc.tableau(tableauRecu({{QStringLiteral("Frais"), 3},
                                 {QStringLiteral("Dû"), 2, Qt::AlignRight},
                                 {QStringLiteral("Payé"), 2, Qt::AlignRight},
                                 {QStringLiteral("Solde"), 2, Qt::AlignRight},
                                 {QStringLiteral("Devise"), 1, Qt::AlignHCenter}},
                                rangs, QColor(0x55, 0x55, 0x55)));
        doc.espace(6);
        const TotauxDevises dus = totaux(gardees, "du"), payes = totaux(gardees, "paye");
        // Both totals come from the same rows, and totaux lists currencies in order of appearance
        // whatever the amounts, so index i is the same currency in both. Filtering the rows for
        // one of them would break this pairing. The total balance is computed, 300 due less 120
        // paid giving 180, while the table rows print the balance received.
        for (qsizetype i = 0; i < dus.size(); ++i) {
            const double du = dus[i].second, paye = payes[i].second;
            doc.texte(QStringLiteral("Total ") + dus[i].first + QStringLiteral(" :  Dû ") + ParentApi::deuxDecimales(du) + QStringLiteral("  -  Payé ") +
                          ParentApi::deuxDecimales(paye) + QStringLiteral("  -  Solde ") + ParentApi::deuxDecimales(du - paye),
                      styleRecu(11, true, Qt::black, Qt::AlignRight));
        }
        doc.espace(16);
    }

    if (r.payeParParent) {
        const QString tuteur = sansEmoji(d.tuteur);
        doc.texte(QStringLiteral("Payé par le parent/tuteur : ") + (tuteur.isEmpty() ? QStringLiteral("-") : tuteur), styleRecu(11, true));
    } else {
        doc.texte(QStringLiteral("Encaissé par l'établissement"), styleRecu(11, true));
    }
    doc.espace(20);
    doc.separateur(0.5, 2);
    // The generation time comes from the caller and not from the clock. In the format, the quotes
    // make the "à" literal text.
    doc.texte(QStringLiteral("Reçu généré électroniquement le ") + d.genereLe.toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm")) +
                  QStringLiteral(" via l'Espace Parent ZOLT."),
              styleRecu(8, false, QColor(0x75, 0x75, 0x75)));
    return doc.construire(QStringLiteral("Reçu ") + r.facture);
}
}
}
