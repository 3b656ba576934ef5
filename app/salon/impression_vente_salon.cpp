/*
 * Turns one salon sale, held as a map of columns, into an A4 invoice, a roll ticket, a plain-text
 * ticket and the details shown on screen. The header comes from preferences, read by the coroutine
 * given to the base screen. The builders are static and work only from their arguments, so they
 * can run without the screen. contenu packs them into closures that the base calls when it needs a
 * document.
 */
#include "salon/impression_vente_salon.h"
#include "impression/largeur_ticket.h"
#include "impression/logo_recu.h"
#include "impression/police_recu.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include <qcoro/qcorotimer.h>

namespace zolt {

namespace {
// A column that is missing or null becomes an empty string, so its label is printed with nothing
// after it.
QString texte(const QVariantMap& v, const char* cle)
{
    const QVariant x = v.value(QString::fromLatin1(cle));
    return x.isNull() ? QString() : x.toString();
}
double reel(const QVariantMap& v, const char* cle) { return nombres::lireNombreStrict(v.value(QString::fromLatin1(cle))); }
QString simple(const QVariantMap& v, const char* cle) { return nombres::reelCourt(reel(v, cle)); }
// A sale without a currency is printed in USD; the three documents and the screen share this
// choice.
QString devise(const QVariantMap& v)
{
    const QString d = texte(v, "devise");
    return d.isEmpty() ? QStringLiteral("USD") : d;
}
// Uses the total stored with the sale and does not recompute it: for quantity 2, price 10,
// discount 3 and tot_pv 17, the 17 is what gets formatted.
QString totalTexte(const QVariantMap& v) { return nombres::montantDeuxDecimales(reel(v, "tot_pv")); }
QString date(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

// Every size of these documents follows the merchant's receipt font settings.
StyleTexte s(double taille, bool gras = false, Qt::Alignment a = Qt::AlignLeft, bool italique = false, bool echelle = true)
{
    StyleTexte st;
    // With echelle false the size stays as given. The roll ticket needs this because it installs
    // the same scaling on the whole document; if auto_ turned 8 into 12, scaling here as well
    // would enlarge the 12 again.
    st.taille = echelle ? PoliceRecu::auto_(taille) : taille;
    st.gras = gras;
    st.alignement = a;
    st.italique = italique;
    return st;
}
// The text "null" stored as a preference counts as no mention, just like an empty one.
bool mentionImprimee(const QString& m) { return !m.isEmpty() && m != QLatin1String("null"); }
}

// The defaults come from the struct's own initialisers, passed back as the fallback of each read.
// The mention and zolt have no fallback given, and their users test for the values they accept.
EnteteVenteSalon EnteteVenteSalon::depuisPreferences()
{
    const auto& p = prefs();
    EnteteVenteSalon e;
    e.entreprise = p.texte(QStringLiteral("entreprise"), e.entreprise);
    e.adresse = p.texte(QStringLiteral("adresse"), e.adresse);
    e.telephone = p.texte(QStringLiteral("telephone"), e.telephone);
    e.mention = p.texte(QStringLiteral("mention_facture"));
    e.zolt = p.texte(QStringLiteral("zolt"));
    e.logo = lireLogoRecu();
    return e;
}

// Builds the page from top to bottom: header, sale facts, a table, the boxed total, the mention
// and the signatures. The instant is a parameter, so the same arguments describe the same
// document.
QByteArray ImpressionVenteSalon::_createPdfA4(const QVariantMap& v, const EnteteVenteSalon& e, const QDateTime& instant)
{
    // In points of 1/72 inch, 595.28 by 841.89 is 210 by 297 mm, the A4 sheet.
    DocumentPdf doc(FormatPdf::points(595.28, 841.89, 56.69));
    const QString dev = devise(v);
    ColonnePdf gauche, droite;
    // The space under the logo is added only with it, so without a logo the company name starts at
    // the top.
    if (!e.logo.isNull()) {
        gauche.image(e.logo, 60, 60, Qt::AlignLeft);
        gauche.espace(5);
    }
    gauche.texte(e.entreprise, s(20, true));
    gauche.espace(4);
    gauche.texte(e.adresse, s(11));
    gauche.texte(QStringLiteral("Tel: ") + e.telephone, s(11));
    droite.texte(QStringLiteral("FACTURE DE SERVICE"), s(18, true, Qt::AlignRight));
    droite.espace(8);
    droite.texte(QStringLiteral("N° ") + texte(v, "iu"), s(12, false, Qt::AlignRight));
    doc.colonnes({PartieColonnes{gauche, 1, 0}, PartieColonnes{droite, 1, 0}});
    doc.separateur(2);
    doc.espace(20);
    ColonnePdf g2, d2;
    g2.texte(QStringLiteral("Date: ") + date(instant), s(11));
    g2.texte(QStringLiteral("Opérateur: ") + texte(v, "user"), s(11));
    d2.texte(QStringLiteral("Coiffeur: ") + texte(v, "serveur"), s(11, false, Qt::AlignRight));
    d2.texte(QStringLiteral("Mode paiement: ") + texte(v, "mode_paiement"), s(11, false, Qt::AlignRight));
    doc.colonnes({PartieColonnes{g2, 1, 0}, PartieColonnes{d2, 1, 0}});
    doc.espace(20);
    TableauPdf t;
    t.colonnes = {{QStringLiteral("Service"), 2}, {QStringLiteral("Catégorie"), 1.5}, {QStringLiteral("Qté"), 0.8},
                  {QStringLiteral("Prix unit."), 1}, {QStringLiteral("Remise"), 1}, {QStringLiteral("Total"), 1}};
    t.entete = s(11, true);
    t.corps = s(10);
    t.traits = TableauPdf::Traits::Grille;
    t.couleurTraits = QColor(0xbd, 0xbd, 0xbd);
    // A sale holds one service, hence a single row. Its cells must stay in the order of the
    // columns above. The discount is shown even when it is zero, because the column exists anyway.
    t.lignes.append({texte(v, "produit"), texte(v, "id_categorie"), simple(v, "qte"), simple(v, "pv") + QLatin1Char(' ') + dev,
                     simple(v, "remise") + QLatin1Char(' ') + dev, simple(v, "tot_pv") + QLatin1Char(' ') + dev});
    doc.tableau(t);
    doc.espace(20);
    ColonnePdf boite;
    boite.texte(QStringLiteral("MONTANT TOTAL"), s(16, true, Qt::AlignHCenter));
    boite.espace(10);
    // The box formats tot_pv through totalTexte while the table cell uses simple, so the same
    // amount can appear with different decimals.
    boite.texte(totalTexte(v) + QStringLiteral("  ") + dev, s(36, true, Qt::AlignHCenter));
    StyleCadre cadre;
    cadre.epaisseur = 2;
    cadre.rayon = 8;
    cadre.marge = 20;
    doc.cadre(boite, cadre);
    doc.espace(30);
    // The rule and the mention go together; without a mention neither is drawn.
    if (mentionImprimee(e.mention)) {
        doc.separateur();
        doc.texte(e.mention, s(10, false, Qt::AlignHCenter, true));
    }
    doc.espace(20);
    const QString trait(27, QLatin1Char('_'));
    ColonnePdf caissier, client;
    caissier.texte(QStringLiteral("Signature du caissier"), s(11));
    caissier.espace(40);
    caissier.texte(trait, s(11));
    // The operator's name is printed under the cashier's line; the client's side has only the line
    // to sign on.
    caissier.texte(texte(v, "user"), s(11, true));
    client.texte(QStringLiteral("Signature du client"), s(11, false, Qt::AlignRight));
    client.espace(40);
    client.texte(trait, s(11, false, Qt::AlignRight));
    doc.colonnes({PartieColonnes{caissier, 1, 0}, PartieColonnes{client, 1, 0}});
    return doc.construire(QStringLiteral("FACTURE DE SERVICE"));
}

// Same sale on a paper roll, as label and value lines rather than a table. The styles here are
// built unscaled, through centre and deux, and the ticket applies the receipt font scaling.
QByteArray ImpressionVenteSalon::_createPdfThermique(const QVariantMap& v, const EnteteVenteSalon& e, const QDateTime& instant)
{
    TicketPdf t(LargeurTicket::largeurPdfOu(164.41), 2);
    t.setHauteurPage(226.77);
    // Must stay paired with the false passed as echelle below: dropping one of the two would scale
    // the text twice or not at all.
    t.setEchellePolices(&PoliceRecu::auto_);
    const QString dev = devise(v);
    const auto centre = [](double taille, bool gras = false, bool italique = false) { return s(taille, gras, Qt::AlignHCenter, italique, false); };
    // Label on the left in normal weight, value on the right in bold, both at size 8.
    const auto deux = [&t](const QString& g, const QString& d) { t.ligne(g, d, s(8, false, Qt::AlignLeft, false, false), s(8, true, Qt::AlignRight, false, false)); };
    if (!e.logo.isNull()) {
        t.image(e.logo, 40, 40);
        t.espace(5);
    }
    t.texte(e.entreprise, centre(13, true));
    t.espace(2);
    t.texte(e.adresse, centre(8));
    t.texte(QStringLiteral("Tel: ") + e.telephone, centre(8));
    t.separateur(1);
    t.texte(QStringLiteral("FACTURE DE SERVICE"), centre(10, true));
    t.separateur(0.5);
    deux(QStringLiteral("Date:"), date(instant));
    deux(QStringLiteral("Ticket N°:"), texte(v, "iu"));
    deux(QStringLiteral("Service:"), texte(v, "produit"));
    deux(QStringLiteral("Catégorie:"), texte(v, "id_categorie"));
    deux(QStringLiteral("Coiffeur:"), texte(v, "serveur"));
    deux(QStringLiteral("Prix unitaire:"), simple(v, "pv") + QLatin1Char(' ') + dev);
    // Printed only for a discount above zero, with a minus sign: 5 appears as -5 before the
    // currency, while 0 leaves the line out.
    if (reel(v, "remise") > 0) deux(QStringLiteral("Remise:"), QStringLiteral("-") + simple(v, "remise") + QLatin1Char(' ') + dev);
    deux(QStringLiteral("Mode paiement:"), texte(v, "mode_paiement"));
    t.separateur(0.5);
    ColonnePdf boite;
    boite.texte(QStringLiteral("MONTANT TOTAL"), centre(9, true));
    boite.espace(4);
    boite.texte(totalTexte(v) + QStringLiteral("  ") + dev, centre(14, true));
    StyleCadre cadre;
    cadre.epaisseur = 1;
    cadre.marge = 6;
    t.cadre(boite, cadre);
    t.espace(8);
    if (mentionImprimee(e.mention)) {
        t.espace(8);
        t.texte(e.mention, centre(8, false, true));
    }
    t.separateur(0.5);
    // The application lines need exactly "oui"; an unset preference or another spelling leaves
    // them out.
    if (e.zolt == QLatin1String("oui")) {
        t.texte(QStringLiteral("Application: ZOLT"), centre(7));
        t.texte(QStringLiteral("par Norvanta"), centre(7));
    }
    return t.construire(QStringLiteral("FACTURE DE SERVICE"));
}

// Lines are joined with line feeds and one more is added at the end, so the text finishes with a
// complete line. The discount line is present even at zero, and the time is given to the minute,
// unlike the PDF documents, which print seconds.
QString ImpressionVenteSalon::texteTicket(const QVariantMap& v, const QDateTime& instant)
{
    const QString dev = devise(v);
    const QString tirets(19, QLatin1Char('-'));
    return QStringList{QStringLiteral("TICKET DE SERVICE"),
                       tirets,
                       QStringLiteral("Service : ") + texte(v, "produit"),
                       QStringLiteral("Catégorie : ") + texte(v, "id_categorie"),
                       QStringLiteral("Coiffeur : ") + texte(v, "serveur"),
                       QStringLiteral("Quantité : ") + simple(v, "qte"),
                       QStringLiteral("Prix unitaire : ") + simple(v, "pv") + QLatin1Char(' ') + dev,
                       QStringLiteral("Remise : ") + simple(v, "remise") + QLatin1Char(' ') + dev,
                       tirets,
                       QStringLiteral("MONTANT TOTAL : ") + totalTexte(v) + QLatin1Char(' ') + dev,
                       QStringLiteral("Mode paiement : ") + texte(v, "mode_paiement"),
                       QStringLiteral("Date : ") + instant.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                       tirets,
                       QStringLiteral("Merci de votre visite !")}
               .join(QLatin1Char('\n'))
           + QLatin1Char('\n');
}

// Gives the base screen the rows to show and the closures that produce each document. It is
// rebuilt on each call, so it reflects the header held at that moment.
ContenuRecu ImpressionVenteSalon::contenu() const
{
    // Local copies let the closures below hold the sale and header by value, so they do not depend
    // on this object still existing.
    const QVariantMap v = _vente;
    const EnteteVenteSalon e = _entete;
    const QString dev = devise(v);
    ContenuRecu c;
    c.titre = QStringLiteral("Facture");
    c.details = {{QStringLiteral("Service :"), texte(v, "produit")},
                 {QStringLiteral("Catégorie :"), texte(v, "id_categorie")},
                 {QStringLiteral("Coiffeur :"), texte(v, "serveur")},
                 {QStringLiteral("Quantité :"), simple(v, "qte")},
                 {QStringLiteral("Prix unitaire :"), simple(v, "pv") + QLatin1Char(' ') + dev}};
    if (reel(v, "remise") > 0) c.details.append({QStringLiteral("Remise :"), QStringLiteral("-") + simple(v, "remise") + QLatin1Char(' ') + dev});
    c.details.append({QStringLiteral("Mode paiement :"), texte(v, "mode_paiement")});
    c.libelleTotal = QStringLiteral("Total :");
    c.total = totalTexte(v) + QLatin1Char(' ') + dev;
    // The clock is read when the closure runs, so a reprint carries the time of printing and not
    // that of the sale.
    c.a4 = [v, e] { return _createPdfA4(v, e, Horloge::maintenant()); };
    c.rouleau = [v, e] { return _createPdfThermique(v, e, Horloge::maintenant()); };
    c.texte = [v] { return texteTicket(v, Horloge::maintenant()); };
    c.prefixeTravail = QStringLiteral("Ticket_Service_");
    c.libelleReimprimer = QStringLiteral("Imprimer / Réimprimer");
    c.erreurImpression = QStringLiteral("Erreur impression : ");
    return c;
}

// The base is constructed before _vente and _entete, and both lambdas use those members through
// this. EcranRecu must therefore not call them from its own constructor.
ImpressionVenteSalon::ImpressionVenteSalon(QVariantMap vente, QWidget* parent)
    : EcranRecu(
          QStringLiteral("ImpressionVenteSalon"), [this] { return contenu(); },
          [this]() -> QCoro::Task<> {
              // Until this has run, contenu sees the struct's defaults, such as "Salon de
              // coiffure" and no logo. There is nothing to await, but the base expects a task.
              _entete = EnteteVenteSalon::depuisPreferences();
              co_return;
          },
          parent),
      _vente(std::move(vente))
{
}
}
