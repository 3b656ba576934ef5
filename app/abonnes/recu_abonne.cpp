/*
 * Turns one subscriber receipt into PDF bytes in two layouts, an A4 page and a narrow roll. Both
 * read the row maps through the same small readers, so a missing or null value prints as empty
 * text or as 0 instead of failing. Totals are worked out from the lines on each build and are not
 * handed in, so they agree with what is printed above them. The company header, the logo and the
 * date come from the caller. Blocks are added in print order, and the bytes are produced by the
 * final call to construire.
 */
#include "abonnes/recu_abonne.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"

namespace zolt::abonnes {

namespace {
const QColor teinte{0xee, 0xf2, 0xf7};
const QColor gris{0x9e, 0x9e, 0x9e};

StyleTexte style(double taille, bool gras = false, Qt::Alignment a = Qt::AlignLeft, bool italique = false)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.alignement = a;
    s.italique = italique;
    return s;
}

// A label and its value side by side, at the receipt body size for 8 points.
void kv(ColonnePdf& c, const QString& libelle, const QString& valeur, bool gras = false)
{
    // The A4 columns take a size as it is given, so the body size goes through PoliceRecu::auto_
    // here. Only the value follows `gras`; the label stays regular.
    const double t = PoliceRecu::auto_(8);
    c.ligne(libelle, valeur, style(t), style(t, gras), false);
}
}

// Preferences are read at each call, so a header built earlier does not follow a later change of
// settings. Only the company name has a fallback text here; the other fields are tested for
// emptiness by the layouts before they are printed.
EnteteRecuAbonne EnteteRecuAbonne::depuisPreferences()
{
    const auto& p = prefs();
    EnteteRecuAbonne e;
    e.entreprise = p.texte(QStringLiteral("entreprise"), QStringLiteral("Entreprise"));
    e.succursale = p.texte(QStringLiteral("nomsuccursale"));
    e.adresse = p.texte(QStringLiteral("adresse"));
    e.telephone = p.texte(QStringLiteral("telephone"));
    e.mentionPersonnalisee = p.texte(QStringLiteral("mention_facture_personalise"));
    e.mention = p.texte(QStringLiteral("mention_facture"));
    e.zolt = p.texte(QStringLiteral("zolt"));
    e.operateur = p.texte(QStringLiteral("nom"));
    return e;
}

QString texteDe(const QVariantMap& m, const QString& cle)
{
    const QVariant v = m.value(cle);
    return v.isNull() ? QString() : v.toString();
}

// The four number types are converted directly. Any other type goes through its text, trimmed and
// read with a point whatever the system language: " 12.50 " gives 12.5, while "12,50" and "abc"
// fail to convert and give 0.
double montantDe(const QVariantMap& m, const QString& cle)
{
    const QVariant v = m.value(cle);
    if (v.isNull()) return 0;
    const int type = v.typeId();
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Float) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

QString deviseDe(const QVariantMap& ligne)
{
    const QString d = texteDe(ligne, QStringLiteral("devise"));
    return d.isEmpty() ? QStringLiteral("FC") : d;
}

// Searching a list keeps the order of first appearance, which a map sorted by key would lose.
// Lines of 10 FC, 5 USD and 2.5 FC give FC 12.5 then USD 5. Names are compared exactly once
// deviseDe has filled in the empty ones, so a line without currency joins "FC" but "fc" gets a
// total of its own.
QList<QPair<QString, double>> totauxParDevise(const QList<QVariantMap>& lignes)
{
    QList<QPair<QString, double>> t;
    for (const QVariantMap& l : lignes) {
        const QString d = deviseDe(l);
        auto it = std::find_if(t.begin(), t.end(), [&](const auto& p) { return p.first == d; });
        if (it == t.end()) t.append({d, montantDe(l, QStringLiteral("montant"))});
        else it->second += montantDe(l, QStringLiteral("montant"));
    }
    return t;
}

QString fmt(double v) { return nombres::montantDeuxDecimales(v); }

// The company block and the framed operation box are prepared as separate columns, then set side
// by side; the subscriber's details, the table, the totals and the note follow down the page.
QByteArray recuA4(const RecuAbonne& r, const EnteteRecuAbonne& e, const QImage& logo, const QDate& jour)
{
    DocumentPdf doc(FormatPdf::points(595.28, 841.89, 15));
    ColonnePdf gauche;
    if (!logo.isNull()) gauche.image(logo, 46, 46, Qt::AlignLeft);
    gauche.texte(e.entreprise.toUpper(), style(16, true));
    // The branch is left out when it repeats the company name. The comparison uses the texts as
    // stored, before the upper-casing above, so "Alpha" and "ALPHA" count as different and both
    // are printed.
    if (!e.succursale.isEmpty() && e.succursale != e.entreprise) gauche.texte(QStringLiteral("Succursale: ") + e.succursale, style(10));
    if (!e.adresse.isEmpty()) gauche.texte(e.adresse, style(9));
    if (!e.telephone.isEmpty()) gauche.texte(QStringLiteral("Tel: ") + e.telephone, style(9));
    if (!e.mentionPersonnalisee.isEmpty()) gauche.texte(e.mentionPersonnalisee, style(9, false, Qt::AlignLeft, true));

    ColonnePdf droite;
    droite.texte(r.titre, style(11, true, Qt::AlignRight));
    const double t = PoliceRecu::auto_(8);
    droite.ligne(QStringLiteral("N° Op.:"), r.numeroOperation, style(t, false, Qt::AlignRight), style(t, true, Qt::AlignRight));
    droite.ligne(QStringLiteral("Date:"), jour.toString(QStringLiteral("dd/MM/yyyy")), style(t, false, Qt::AlignRight), style(t, false, Qt::AlignRight));
    if (!r.modePaiement.isEmpty())
        droite.ligne(QStringLiteral("Mode de paiement:"), r.modePaiement, style(t, false, Qt::AlignRight), style(t, false, Qt::AlignRight));
    ColonnePdf boite;
    StyleCadre cadre;
    cadre.trait = gris;
    boite.cadre(droite, cadre);
    doc.colonnes({PartieColonnes{gauche, 1, 0}, PartieColonnes{boite, 0, 160}}, 10);
    doc.espace(8);

    ColonnePdf info;
    info.texte(QStringLiteral("INFORMATIONS ABONNÉ"), style(10, true));
    kv(info, QStringLiteral("Nom:"), texteDe(r.abonne, QStringLiteral("nom")), true);
    const QString categorie = texteDe(r.abonne, QStringLiteral("categorie"));
    if (!categorie.isEmpty()) kv(info, QStringLiteral("Catégorie:"), categorie);
    kv(info, QStringLiteral("N° IU:"), texteDe(r.abonne, QStringLiteral("iu")));
    const QString tel = texteDe(r.abonne, QStringLiteral("telephone"));
    if (!tel.isEmpty()) kv(info, QStringLiteral("Tél:"), tel);
    doc.cadre(info, cadre);
    doc.espace(8);

    TableauPdf tableau;
    tableau.colonnes = {{QStringLiteral("N°"), 0.8}, {QStringLiteral("Date"), 2}, {QStringLiteral("Heure"), 1.5},
                        {QStringLiteral("Montant"), 2, Qt::AlignRight}, {QStringLiteral("Agent"), 2}};
    tableau.entete = style(10, true);
    tableau.corps = style(10);
    tableau.fondEntete = teinte;
    tableau.traits = TableauPdf::Traits::Grille;
    tableau.couleurTraits = gris;
    // The table can run over several pages, and repeating the header keeps its columns readable on
    // each of them.
    tableau.repeterEntete = true;
    int n = 0;
    // Numbering starts at 1 and follows the order of the lines. The five cells must stay in the
    // order of the columns declared above. Each amount carries its own currency because one
    // receipt may mix several.
    for (const QVariantMap& l : r.lignes)
        tableau.lignes.append({QString::number(++n), texteDe(l, QStringLiteral("date_operation")), texteDe(l, QStringLiteral("heure_operation")),
                               fmt(montantDe(l, QStringLiteral("montant"))) + QLatin1Char(' ') + deviseDe(l), texteDe(l, QStringLiteral("nom_user"))});
    doc.tableau(tableau);

    ColonnePdf totaux;
    // Each currency gets its own band, since amounts in different currencies are not added
    // together.
    for (const auto& [devise, total] : totauxParDevise(r.lignes)) {
        ColonnePdf bande;
        bande.ligne(QStringLiteral("TOTAL ") + devise + QLatin1Char(':'), fmt(total) + QLatin1Char(' ') + devise, style(10, true));
        StyleCadre fond;
        fond.trait = QColor();
        fond.fond = teinte;
        fond.marge = 4;
        totaux.cadre(bande, fond);
    }
    doc.espace(6);
    doc.cadre(totaux, StyleCadre{QColor(), 0.5, QColor(), 0, 0});
    if (!r.note.isEmpty()) {
        ColonnePdf note;
        note.texte(r.note, style(10, true));
        // Working on a copy keeps the tint to the note and leaves the shared frame style as it
        // was.
        StyleCadre c = cadre;
        c.fond = teinte;
        doc.espace(6);
        doc.cadre(note, c);
    }
    doc.espace(10);
    doc.texte(QStringLiteral("Merci de votre confiance."), style(9, false, Qt::AlignHCenter, true));
    return doc.construire(r.titre);
}

// The width comes from the roll settings, with 164.41 points as the fallback. The page height of
// 226.77 points is 80 mm.
QByteArray recuRouleau(const RecuAbonne& r, const EnteteRecuAbonne& e, const QImage& logo, const QDateTime& instant)
{
    TicketPdf t(LargeurTicket::largeurPdfOu(164.41), 2);
    t.setHauteurPage(226.77);
    // The ticket is given the scaling function itself, so the sizes below are passed raw; calling
    // auto_ on them as the A4 layout does would scale them twice.
    t.setEchellePolices(&PoliceRecu::auto_);
    const auto centre = [](double taille, bool gras = false, bool italique = false) { return style(taille, gras, Qt::AlignHCenter, italique); };
    const auto deux = [&t](const QString& g, const QString& d) { t.ligne(g, d, style(8), style(8, true, Qt::AlignRight)); };
    if (!logo.isNull()) t.image(logo, 40, 40);
    t.texte(e.entreprise, centre(13, true));
    t.espace(2);
    if (!e.adresse.isEmpty()) t.texte(e.adresse, centre(8));
    if (!e.telephone.isEmpty()) t.texte(QStringLiteral("Tel: ") + e.telephone, centre(8));
    t.separateur(1);
    t.texte(r.titre, centre(10, true));
    t.separateur(0.5);
    deux(QStringLiteral("Date:"), instant.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    deux(QStringLiteral("N° Opération:"), r.numeroOperation);
    if (!e.operateur.isEmpty()) deux(QStringLiteral("Opérateur:"), e.operateur);
    deux(QStringLiteral("Client:"), texteDe(r.abonne, QStringLiteral("nom")));
    const QString tel = texteDe(r.abonne, QStringLiteral("telephone"));
    if (!tel.isEmpty()) deux(QStringLiteral("Tél:"), tel);
    t.separateur();
    for (const QVariantMap& l : r.lignes)
        deux(texteDe(l, QStringLiteral("date_operation")), fmt(montantDe(l, QStringLiteral("montant"))) + QLatin1Char(' ') + deviseDe(l));
    t.separateur();
    for (const auto& [devise, total] : totauxParDevise(r.lignes)) deux(QStringLiteral("TOTAL ") + devise + QLatin1Char(':'), fmt(total) + QLatin1Char(' ') + devise);
    if (!r.modePaiement.isEmpty()) deux(QStringLiteral("Mode:"), r.modePaiement);
    if (!r.note.isEmpty()) {
        t.separateur();
        t.texte(r.note, style(8, true));
    }
    t.separateur();
    // The code holds the bare operation number, the same text as printed above, so a scan gives
    // back exactly that number.
    t.code(TypeCode::Qr, r.numeroOperation, 50, 50);
    // A preference may hold the word "null" as text; without this test it would be printed under
    // the code.
    if (!e.mention.isEmpty() && e.mention != QLatin1String("null")) {
        t.espace(8);
        t.texte(e.mention, centre(8, false, true));
    }
    t.separateur();
    if (e.zolt == QLatin1String("oui")) {
        t.texte(QStringLiteral("Application: ZOLT"), centre(7));
        t.texte(QStringLiteral("par Norvanta"), centre(7));
    }
    return t.construire(r.titre);
}
}
