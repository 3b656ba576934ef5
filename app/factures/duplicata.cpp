// The duplicate of a past invoice: its lines and the A4 and roll reprints.
#include "factures/duplicata.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace zolt {

namespace {
// The A4 page draws with all six colours, while the roll keeps to the two greys.
const QColor bleu{0x15, 0x65, 0xc0};
const QColor bleuClair{0xe3, 0xf2, 0xfd};
const QColor rouge{0xc6, 0x28, 0x28};
const QColor rougeClair{0xff, 0xeb, 0xee};
const QColor grisClair{0xee, 0xee, 0xee};
const QColor gris{0x75, 0x75, 0x75};

// Scales a nominal point size with the receipt font setting. The A4 page calls it on the sizes it
// writes out; the roll hands the same function to its ticket instead, so its own sizes stay
// nominal.
double t(double nominal) { return PoliceRecu::auto_(nominal); }

// The amount must already be converted: this only formats it and glues the symbol on without a
// space. An empty symbol leaves the bare number.
QString montant(double v, const QString& symbole) { return nombres::montantSouple(v) + symbole; }

// Returns a pointer into the invoice's own list, so it holds only while `d` lives and its sums are
// not rebuilt. The loop must bind by reference, or the address would be that of a loop copy.
const SommesDevise* sommesDe(const DuplicataFacture& d, const QString& code)
{
    for (const auto& [c, s] : d.devises.sommes)
        if (c == code) return &s;
    // A code without sums gives a null pointer, which both documents turn into a row of zeros.
    return nullptr;
}

// Settings are read while the document is being built, not kept with the invoice: a reprint
// carries the shop name, address and phone of today, even if they have changed since the sale.
QString texte(const QString& cle) { return prefs().texte(cle); }

QString mention()
{
    // The setting can hold the word "null" as text; it counts as no notice, so that the word is
    // not printed at the foot of the document.
    const QString m = texte(QStringLiteral("mention_facture"));
    return m == QLatin1String("null") ? QString() : m;
}
}

// Call it once `lignes` is filled and before either document is built, and again if the lines or
// the setting change. The sums stay in the invoice's own currency: `taux` is applied only at
// printing, so a new rate needs no second call.
void DuplicataFacture::calculer(const QString& convertirPref)
{
    devises = DevisesFacture::de(lignes);
    // Conversion needs the exact value "oui" and USD as the single currency. An invoice with USD
    // and FC lines is left as it is, since one factor could not apply to all its rows.
    convertirEnFc = convertirPref == QLatin1String("oui") && devises.contient(QStringLiteral("USD")) && !devises.plusieurs();
    // Order matters here. USD and FC together give an empty symbol, because each amount then
    // carries its own mark; no code at all gives "FC"; USD alone gives "$", or "FC" when
    // converting; any other single code gives "FC".
    if (devises.plusieurs()) symbole.clear();
    else if (convertirEnFc || devises.devises.isEmpty()) symbole = QStringLiteral("FC");
    else symbole = devises.devises.first() == QLatin1String("USD") ? QStringLiteral("$") : QStringLiteral("FC");
}

// The result goes after the unit price and total of a row. It relies on the flags set by
// `calculer`.
QString DuplicataFacture::marqueLigne(const QVariantMap& l) const
{
    // Tested first because a converted row is no longer in the currency its line names.
    if (convertirEnFc) return QStringLiteral("FC");
    // With one currency the rows stay unmarked; the symbol appears in the totals alone.
    if (!devises.plusieurs()) return {};
    // Upper-cased to match the codes gathered in `devises`, so "usd" gets "$" too. A line without
    // a currency falls to "FC".
    return texteOuVide(l.value(QStringLiteral("devise"))).toUpper() == QLatin1String("USD") ? QStringLiteral("$") : QStringLiteral("FC");
}

bool DuplicataFacture::ecole() const { return isEcoleSector(secteur); }

// Looks for the word anywhere in the sector, in unaccented capitals only: "HOPITAL GENERAL"
// matches, "Hopital" does not. Where a label depends on both tests, `ecole` is asked first and
// wins.
bool DuplicataFacture::sante() const
{
    return secteur.contains(QLatin1String("HOPITAL")) || secteur.contains(QLatin1String("MEDICAL")) || secteur.contains(QLatin1String("SANTE"));
}

QList<QVariantMap> DuplicataFacture::lignesLocales(DatabaseService& db, const QString& facture, const QString& idm)
{
    // The rows keep the order of entry, which also fixes the order of the currencies in the
    // totals.
    QList<QVariantMap> r;
    // NULLIF turns a zero `qte_vente` into NULL so that COALESCE falls back to `qte`: with
    // qte_vente 0, qte 5 and pv 2, the row shows 5 and a total of 10. That total is worked out
    // here, before discount and tax. The cast lets the status match whether it is stored as a
    // number or as text.
    for (const auto& l : db.rawQuery(QStringLiteral("SELECT produit, COALESCE(NULLIF(qte_vente, 0), qte) as qte, pv, devise, remise, tva, "
                                                    "(COALESCE(NULLIF(qte_vente, 0), qte) * pv) AS total FROM ventes WHERE facture = ? AND idm = ? "
                                                    "AND CAST(status AS TEXT) IN ('0','5') ORDER BY id"),
                                     {facture, idm}))
        r << QVariantMap(l);
    return r;
}

// The parameters are taken by value because the coroutine suspends during the request, and
// references to the caller's strings could be dead when it resumes. Failures leave as exceptions,
// from the transport down to the content; an empty list is therefore a valid answer, not an error.
QCoro::Task<QList<QVariantMap>> DuplicataFacture::lignesEnLigne(QString facture, QString idm, QString idSuc)
{
    ChampsFormulaire champs;
    champs << qMakePair(QStringLiteral("action"), QStringLiteral("get_produits_facture")) << qMakePair(QStringLiteral("idm"), idm)
           << qMakePair(QStringLiteral("id_suc"), idSuc) << qMakePair(QStringLiteral("facture"), facture);
    const QString script = QStringLiteral("/zolt/mob/api_imprimer_encore.php");
    const ReponseApi r = co_await ApiHttp::instance().post(script, champs, std::chrono::seconds(15));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) throw std::runtime_error("HTTP " + std::to_string(r.statutHttp));
    const QByteArray corps = r.corps.trimmed();
    // A reply with status 200 can still be a page of HTML or plain text. Only the first character
    // is tested: broken JSON that starts with a brace parses to an empty object and is stopped by
    // the status test below.
    if (!corps.startsWith('{')) throw std::runtime_error("Reponse serveur invalide");
    const QJsonObject o = QJsonDocument::fromJson(corps).object();
    if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
        const QString m = o.value(QStringLiteral("message")).toString();
        // The server's own message is preferred, with a general one when it sends none.
        throw std::runtime_error((m.isEmpty() ? QStringLiteral("Erreur API") : m).toStdString());
    }
    const QJsonValue produits = o.value(QStringLiteral("produits"));
    // A missing `produits` passes and gives no lines, whereas a null or an object in its place is
    // refused.
    if (!produits.isUndefined() && !produits.isArray()) throw std::runtime_error("Liste des produits invalide");
    QList<QVariantMap> lignes;
    for (const QJsonValue& v : produits.toArray()) {
        QVariantMap m = v.toObject().toVariantMap();
        // Amounts may come as text or as numbers; they are brought to numbers here so that the
        // sums and both documents read them alike. A field the server left out is not added.
        for (const char* k : {"qte", "pv", "remise", "tva", "total"})
            if (m.contains(QLatin1String(k))) m[QLatin1String(k)] = nombres::lireMontant(m.value(QLatin1String(k)));
        lignes << m;
    }
    co_return lignes;
}

// Lays the page out from top to bottom, each block being added in printing order, and returns the
// PDF bytes. `calculer` must have run, since the currency choices and the totals come from its
// results.
QByteArray duplicataA4(const DuplicataFacture& d)
{
    const bool ecole = d.ecole(), sante = d.sante();
    DocumentPdf doc(FormatPdf::a4().avecMarges(40));
    const QString entreprise = texte(QStringLiteral("entreprise")), succursale = texte(QStringLiteral("nomsuccursale"));

    ColonnePdf gauche;
    gauche.texte(entreprise, {t(22), true, Qt::AlignLeft, bleu});
    // A shop whose branch bears the same name prints it once.
    if (succursale != entreprise) gauche.texte(QStringLiteral("Succursale : ") + succursale, {t(13)});
    if (!texte(QStringLiteral("info")).isEmpty()) gauche.texte(texte(QStringLiteral("info")), {t(9)});
    gauche.texte(texte(QStringLiteral("adresse")), {t(9)});
    gauche.texte(QStringLiteral("Tél: ") + texte(QStringLiteral("telephone")), {t(9)});
    ColonnePdf badge, numero, droite;
    badge.texte(QStringLiteral("DUPLICATA"), {t(10), true, Qt::AlignHCenter, rouge});
    StyleCadre cadreBadge;
    cadreBadge.trait = rouge;
    cadreBadge.fond = rougeClair;
    cadreBadge.rayon = 3;
    cadreBadge.marge = 3;
    cadreBadge.largeur = 90;
    cadreBadge.alignement = Qt::AlignRight;
    droite.cadre(badge, cadreBadge);
    droite.espace(4);
    numero.texte(ecole || sante ? QStringLiteral("REÇU N°") : QStringLiteral("FACTURE N°"), {t(13), true, Qt::AlignHCenter});
    numero.texte(d.facture, {t(16), true, Qt::AlignHCenter, bleu});
    numero.texte(QStringLiteral("Date: ") + d.date, {t(9), false, Qt::AlignHCenter});
    // This shaded box serves twice: around the invoice number here and around the customer block
    // further down.
    StyleCadre ombre;
    ombre.trait = QColor();
    ombre.fond = bleuClair;
    ombre.rayon = 4;
    droite.cadre(numero, ombre);
    doc.colonnes({{gauche, 1}, {droite, 0, 190}}, 10);
    doc.espace(6);
    // A blue rule 2 pt thick: an empty tinted box.
    StyleCadre regle;
    regle.trait = QColor();
    regle.fond = bleu;
    // With no content inside, one point of margin above and one below make up the whole thickness.
    regle.marge = 1;
    doc.cadre(ColonnePdf(), regle);
    doc.espace(6);

    ColonnePdf client;
    client.texte(ecole ? QStringLiteral("INFORMATIONS APPRENANT") : sante ? QStringLiteral("INFORMATIONS PATIENT") : QStringLiteral("INFORMATIONS CLIENT"),
                 {t(16), true, Qt::AlignLeft, bleu});
    client.texte(QStringLiteral("Nom: ") + d.client, {t(13)});
    // The agent is taken from the settings, so it is the one set on this device at the reprint,
    // not one recorded with the sale.
    client.texte(QStringLiteral("Agent: ") + texte(QStringLiteral("nom")), {t(13)});
    doc.cadre(client, ombre);
    doc.espace(10);
    doc.texte(ecole ? QStringLiteral("DÉTAIL DES FRAIS") : QStringLiteral("DÉTAIL DES ARTICLES"), {t(18), true, Qt::AlignHCenter, bleu});
    doc.espace(6);

    TableauPdf tab;
    tab.entete = {t(13), true, Qt::AlignLeft, bleu};
    tab.corps = {t(9)};
    tab.fondEntete = bleuClair;
    tab.traits = TableauPdf::Traits::Lignes;
    tab.couleurTraits = QColor(0xbd, 0xbd, 0xbd);
    tab.repeterEntete = true;
    tab.marge = 3;
    // The number of columns must match the cells added per row below, where `ecole` is tested
    // again: two for a school, four otherwise.
    if (ecole) tab.colonnes = {{QStringLiteral("Libellé"), 3}, {QStringLiteral("Montant"), 1}};
    else
        tab.colonnes = {{QStringLiteral("Libellé"), 3}, {QStringLiteral("Qté"), 1}, {QStringLiteral("Prix Unitaire"), 1.5}, {QStringLiteral("Total"), 1.5}};
    for (const auto& l : d.lignes) {
        const QString m = d.marqueLigne(l);
        // The A4 page has room for a space before the mark; the roll glues it to the amount.
        const QString marque = m.isEmpty() ? QString() : QLatin1Char(' ') + m;
        // A converted invoice holds USD alone, so one factor suits each row: at 2300, a price of
        // 12.5 prints as 28750. Otherwise the factor 1 leaves amounts untouched.
        const double f = d.convertirEnFc ? d.taux : 1;
        const QString total = nombres::montantSouple(nombres::lireMontant(l.value("total")) * f) + marque;
        const QString produit = texteOuVide(l.value(QStringLiteral("produit")));
        if (ecole) tab.lignes << QStringList{produit, total};
        else {
            const double q = nombres::lireMontant(l.value("qte"));
            // Whole quantities print without decimals and the others with two: 3 gives "3", 1.5
            // gives "1.50".
            tab.lignes << QStringList{produit, nombres::aDesDecimales(q) ? QString::number(q, 'f', 2) : QString::number(q, 'f', 0),
                                      nombres::montantSouple(nombres::lireMontant(l.value("pv")) * f) + marque, total};
        }
    }
    doc.tableau(tab);
    doc.espace(12);

    // Schools get the list of fees without any totals block.
    if (!ecole) {
        ColonnePdf totaux;
        // Amounts in different currencies cannot be added, so each code gets its own row and there
        // is no grand total. Nothing is converted in this case.
        if (d.devises.plusieurs()) {
            TableauPdf t2;
            t2.colonnes = {{QStringLiteral("Devise"), 1}, {QStringLiteral("Total HT"), 1.3}, {QStringLiteral("Remise"), 1.2},
                           {QStringLiteral("Après remise"), 1.4}, {QStringLiteral("TVA"), 1}, {QStringLiteral("Total TTC"), 1.4}};
            t2.entete = {12, true};
            t2.corps = {11};
            t2.fondEntete = bleuClair;
            t2.traits = TableauPdf::Traits::Lignes;
            t2.couleurTraits = QColor(0xbd, 0xbd, 0xbd);
            for (const QString& code : d.devises.devises) {
                const SommesDevise s = sommesDe(d, code) ? *sommesDe(d, code) : SommesDevise{};
                // Chosen per code, because the invoice's common symbol is empty when currencies
                // are mixed.
                const QString sym = code == QLatin1String("USD") ? QStringLiteral("$") : QStringLiteral("FC");
                t2.lignes << QStringList{code, montant(s.ht, sym), montant(s.remise, sym), montant(s.apresRemise(), sym), montant(s.tva, sym),
                                         montant(s.ttc(), sym)};
            }
            totaux.tableau(t2);
        } else if (!d.devises.sommes.isEmpty()) {
            // With a single currency the first entry holds the sums. When no line names a
            // currency, that entry is the one of the empty code, and the code is then taken as
            // "FC" below.
            const SommesDevise& s = d.devises.sommes.first().second;
            const QString code = d.devises.devises.isEmpty() ? QStringLiteral("FC") : d.devises.devises.first();
            const double f = d.convertirEnFc ? d.taux : 1;
            const StyleTexte n{t(13)};
            // For ht 100, remise 10 and tva 14.4, the after-discount figure is 90 and the total
            // 104.4. Converted at 2300, the total prints as 240120.
            totaux.ligne(QStringLiteral("Total Hors Taxes"), montant(s.ht * f, d.symbole), n);
            totaux.ligne(QStringLiteral("Remise"), montant(s.remise * f, d.symbole), n);
            totaux.ligne(QStringLiteral("Après remise"), montant(s.apresRemise() * f, d.symbole), n);
            totaux.ligne(QStringLiteral("TVA"), montant(s.tva * f, d.symbole), n);
            totaux.separateur(1, 3);
            totaux.ligne(QStringLiteral("Total TTC"), montant(s.ttc() * f, d.symbole), {t(13), true}, {t(13), true, Qt::AlignRight, bleu});
            // The closing line gives the total in the other currency. A converted invoice shows
            // its original USD figure, without the factor; plain USD is multiplied by the rate; FC
            // is divided by it, which relies on a non-zero `taux`. Any other code gets no such
            // line.
            if (code == QLatin1String("USD") && d.convertirEnFc) totaux.ligne(QStringLiteral("Soit USD"), montant(s.ttc(), QStringLiteral("$")), n);
            else if (code == QLatin1String("USD")) totaux.ligne(QStringLiteral("Equiv. FC"), montant(s.ttc() * d.taux, QStringLiteral("FC")), n);
            else if (code == QLatin1String("FC")) totaux.ligne(QStringLiteral("Equiv. USD"), montant(s.ttc() / d.taux, QStringLiteral("$")), n);
        }
        StyleCadre cadre;
        cadre.trait = bleu;
        cadre.fond = QColor(0xf5, 0xf9, 0xff);
        cadre.rayon = 4;
        cadre.marge = 8;
        // An invoice without lines fills neither branch above; the space gives the frame something
        // to enclose.
        if (totaux.blocs().empty()) totaux.espace(4);
        doc.cadre(totaux, cadre);
        doc.espace(12);
    }
    if (!mention().isEmpty()) {
        ColonnePdf m;
        m.texte(mention(), {t(9), false, Qt::AlignHCenter});
        StyleCadre c;
        c.trait = QColor();
        c.fond = grisClair;
        doc.cadre(m, c);
        doc.espace(6);
    }
    doc.texte(QStringLiteral("Ce document est un duplicata"), {t(10), false, Qt::AlignHCenter, gris});
    return doc.construire(QStringLiteral("Duplicata ") + d.facture);
}

// Follows the same order and currency rules as the A4 page in a narrower layout: no colour but
// grey, shortened product names and totals as plain lines of text.
QByteArray duplicataRouleau(const DuplicataFacture& d)
{
    const bool ecole = d.ecole(), sante = d.sante();
    // The default width is 80 mm in points: 80 / 25.4 × 72 = 226.77.
    TicketPdf r(LargeurTicket::largeurPdfOu(largeurDuplicataParDefaut), 8);
    // The page is 2000 mm tall, that is 5669.29 points, so that a long receipt can run on as one
    // strip instead of being cut into sheets.
    r.setHauteurPage(hauteurPageDuplicata);
    // From here on, sizes given straight to `r` are nominal. Texts put in a separate `ColonnePdf`
    // are scaled by hand before they are handed over, as for the badge below; scaling the direct
    // ones too would apply the setting twice.
    r.setEchellePolices(&PoliceRecu::auto_);
    const QString entreprise = texte(QStringLiteral("entreprise")), succursale = texte(QStringLiteral("nomsuccursale"));
    r.texte(entreprise, {16, true, Qt::AlignHCenter});
    if (succursale != entreprise) r.texte(QStringLiteral("Succursale : ") + succursale, {13, true, Qt::AlignHCenter});
    r.texte(ecole || sante ? QStringLiteral("Reçu de paiement") : QStringLiteral("Facture"), {13, true, Qt::AlignHCenter});
    r.separateur();
    if (!texte(QStringLiteral("info")).isEmpty()) r.texte(texte(QStringLiteral("info")), {13});
    // Only the roll tells a university's student from other learners. The sector is upper-cased
    // for this test.
    const QString etiquetteClient = ecole ? (d.secteur.toUpper() == QLatin1String("UNIVERSITE") ? QStringLiteral("Étudiant") : QStringLiteral("Apprenant"))
                                    : sante ? QStringLiteral("Patient")
                                            : QStringLiteral("Client");
    for (const QString& l : {QStringLiteral("Adresse : ") + texte(QStringLiteral("adresse")),
                             QStringLiteral("Téléphone : ") + texte(QStringLiteral("telephone")), QStringLiteral("Agent : ") + texte(QStringLiteral("nom")),
                             etiquetteClient + QStringLiteral(" : ") + d.client, QStringLiteral("Date : ") + d.date,
                             QStringLiteral("Numéro : ") + d.facture})
        r.texte(l, {13});
    r.espace(4);
    ColonnePdf badge;
    badge.texte(QStringLiteral("DUPLICATA"), {PoliceRecu::auto_(10), true, Qt::AlignHCenter, gris});
    StyleCadre cadre;
    cadre.trait = gris;
    cadre.marge = 2;
    cadre.largeur = 80;
    cadre.alignement = Qt::AlignHCenter;
    r.cadre(badge, cadre);
    r.espace(4);

    TableauPdf tab;
    tab.entete = {10, true};
    tab.corps = {9};
    tab.fondEntete = grisClair;
    tab.traits = TableauPdf::Traits::Grille;
    if (ecole) tab.colonnes = {{QStringLiteral("Libellé"), 3}, {QStringLiteral("Montant"), 1.5}};
    else tab.colonnes = {{QStringLiteral("Libellé"), 2.5}, {QStringLiteral("Qté"), 0.8}, {QStringLiteral("P.U"), 1.2}, {QStringLiteral("Total"), 1.5}};
    for (const auto& l : d.lignes) {
        QString produit = texteOuVide(l.value(QStringLiteral("produit")));
        // Names over 20 characters are cut to 17 plus three dots, which makes 20 again; one of
        // exactly 20 stays whole. This keeps the narrow first column short.
        if (produit.size() > 20) produit = produit.left(17) + QStringLiteral("...");
        const QString m = d.marqueLigne(l);
        const double f = d.convertirEnFc ? d.taux : 1;
        const QString total = nombres::montantSouple(nombres::lireMontant(l.value("total")) * f) + m;
        if (ecole) tab.lignes << QStringList{produit, total};
        else {
            const double q = nombres::lireMontant(l.value("qte"));
            tab.lignes << QStringList{produit, nombres::aDesDecimales(q) ? QString::number(q, 'f', 2) : QString::number(q, 'f', 0),
                                      nombres::montantSouple(nombres::lireMontant(l.value("pv")) * f) + m, total};
        }
    }
    r.tableau(tab);
    r.espace(6);

    if (!ecole) {
        if (d.devises.plusieurs()) {
            const StyleTexte n{PoliceRecu::corps(11)};
            StyleTexte g = n;
            g.gras = true;
            // One block of text per currency replaces the A4 table, whose six columns would not
            // suit the roll's width.
            for (const QString& code : d.devises.devises) {
                const SommesDevise s = sommesDe(d, code) ? *sommesDe(d, code) : SommesDevise{};
                const QString sym = code == QLatin1String("USD") ? QStringLiteral("$") : QStringLiteral("FC");
                ColonnePdf c;
                c.texte(QStringLiteral("Devise: ") + code, g);
                c.texte(QStringLiteral("Total HT: ") + montant(s.ht, sym), n);
                c.texte(QStringLiteral("Remise: ") + montant(s.remise, sym), n);
                c.texte(QStringLiteral("Après remise: ") + montant(s.apresRemise(), sym), n);
                c.texte(QStringLiteral("TVA: ") + montant(s.tva, sym), n);
                c.texte(QStringLiteral("Total TTC: ") + montant(s.ttc(), sym), g);
                // The column only gathers the styled lines; its blocks are then added to the
                // ticket one by one, without a frame.
                for (const auto& b : c.blocs()) r.bloc(b);
                r.espace(4);
            }
        } else if (!d.devises.sommes.isEmpty()) {
            const SommesDevise& s = d.devises.sommes.first().second;
            const QString code = d.devises.devises.isEmpty() ? QStringLiteral("FC") : d.devises.devises.first();
            const double f = d.convertirEnFc ? d.taux : 1;
            // Same factor and symbol as in the A4 totals, so both reprints of an invoice show the
            // same figures.
            r.texte(QStringLiteral("Total HT: ") + montant(s.ht * f, d.symbole), {13});
            r.texte(QStringLiteral("Remise: ") + montant(s.remise * f, d.symbole), {13});
            r.texte(QStringLiteral("Après remise: ") + montant(s.apresRemise() * f, d.symbole), {13});
            r.texte(QStringLiteral("TVA: ") + montant(s.tva * f, d.symbole), {13});
            r.texte(QStringLiteral("Total TTC: ") + montant(s.ttc() * f, d.symbole), {12, true});
            // The label already names the currency, so the amount goes without a symbol. The three
            // cases are those of the A4 page.
            if (code == QLatin1String("USD") && d.convertirEnFc) r.texte(QStringLiteral("Soit USD : ") + nombres::montantSouple(s.ttc()), {11, true});
            else if (code == QLatin1String("USD")) r.texte(QStringLiteral("Equiv. FC : ") + nombres::montantSouple(s.ttc() * d.taux), {11, true});
            else if (code == QLatin1String("FC")) r.texte(QStringLiteral("Equiv. USD : ") + nombres::montantSouple(s.ttc() / d.taux), {11, true});
        }
        r.espace(6);
    }
    if (!mention().isEmpty()) r.texte(mention(), {10, false, Qt::AlignHCenter});
    r.texte(QStringLiteral("Application: ZOLT\npar Norvanta"), {9, false, Qt::AlignHCenter});
    return r.construire(QStringLiteral("Duplicata ") + d.facture);
}
}
