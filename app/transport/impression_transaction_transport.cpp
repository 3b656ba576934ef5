/*
 * Turns one sold ticket, held as a QVariantMap, into the content of the receipt screen, a roll
 * PDF, an A4 PDF and a plain text to share. The constructor gives EcranRecu a callback to
 * contenu(), which fills the on-screen summary and hands over further callbacks, so a PDF or text
 * is made when it is called for, from _ticket and the company details that _loadInfos() took from
 * the preferences. The outputs share the helpers for currency, fare and services. The ticket's own
 * currency stays in the main amount, while totals in other currencies are listed beside it,
 * neither converted nor summed.
 */
#include "transport/impression_transaction_transport.h"
#include "impression/ticket_recu.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "impression/impression_routee.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/logo_telechargement.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "transport/outils_ecrans_transport.h"
#include "impression/logo_recu.h"
#include "transport/transport_service.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zolt {

using namespace transport;

namespace {
constexpr double largeurRouleauParDefaut = 164.40944881889766;
// Goes both to the PDF in _createPdfThermique() and to pageRouleau in contenu(), so a change here
// moves the two together.
constexpr double hauteurRouleau = 226.7716535433071;
const QColor bleu(0x21, 0x96, 0xF3);
const QColor vert(0x4C, 0xAF, 0x50);

QString devise(const QVariantMap& t)
{
    // A missing or empty currency counts as USD, so the main amount is shown with a currency.
    const QString d = texte(t.value(QStringLiteral("devise")));
    return d.isEmpty() ? QStringLiteral("USD") : d;
}

// A fare or service amount: its shortest real form, always with a decimal part ("5000.0").
QString reel(const QVariant& v) { return nombres::reelCourt(nombre(v)); }

double transportDe(const QVariantMap& t)
{
    // Only a missing or null montant_transport falls back to montant; a fare of 0 is a value and
    // is kept. With montant 25 and montant_transport 20 the fare is 20, and without
    // montant_transport it is 25.
    const QVariant f = t.value(QStringLiteral("montant_transport"));
    return nombre(f.isValid() && !f.isNull() ? f : t.value(QStringLiteral("montant")));
}

// The totals of other currencies than the ticket's, which the amount box leaves out.
QMap<QString, double> autresDevises(const QVariantMap& t)
{
    QMap<QString, double> m = totauxParDevise(t);
    // Two removals are needed: the raw currency, which may be the empty key, then the one devise()
    // settles on. A ticket in USD with totals USD 20 and CDF 5000 keeps only CDF 5000. Removing an
    // absent key does nothing.
    m.remove(texte(t.value(QStringLiteral("devise"))));
    m.remove(devise(t));
    return m;
}
}

QVariantList servicesDuTicket(const QVariantMap& ticket)
{
    QVariantList l;
    const QVariant s = ticket.value(QStringLiteral("services"));
    // A value that is missing or of another type gives an empty list, and both PDFs then leave out
    // their fare and services lines.
    if (s.typeId() != QMetaType::QVariantList) return l;
    for (const QVariant& e : s.toList()) {
        // An entry that is not a map is skipped, and the other services are still listed.
        if (e.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap m = e.toMap();
        const QString d = texte(m.value(QStringLiteral("devise")));
        // Each entry is rebuilt with these three keys, so callers need not check them. The amount
        // becomes 0 when its key is absent, and a service without currency takes the ticket's,
        // which devise() itself may settle as USD.
        l << QVariantMap{{"libelle", texte(m.value(QStringLiteral("libelle")))}, {"montant", m.value(QStringLiteral("montant"), 0)},
                         {"devise", d.isEmpty() ? devise(ticket) : d}};
    }
    return l;
}

QString texteVerificationTicket(const QVariantMap& t, const QDateTime& quand)
{
    // The fields carry no labels, so their position gives them their meaning: client, amount,
    // destination, seat, time. An empty field still keeps its place between two bars, and an
    // amount of 5000 is written 5000.0.
    return QStringList{texte(t.value(QStringLiteral("client"))), nombres::reelCourt(nombre(t.value(QStringLiteral("montant")))),
                       texte(t.value(QStringLiteral("destination"))), texte(t.value(QStringLiteral("siege"))),
                       quand.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))}
        .join(QLatin1Char('|'));
}

// The callback reads _ticket, which is initialised after the base class, so it can only be run
// once the base constructor is over. It captures this and must not outlive the screen.
ImpressionTransactionTransport::ImpressionTransactionTransport(QVariantMap ticket, QWidget* parent)
    : EcranRecu(QStringLiteral("ImpressionTransactionTransport"), [this] { return contenu(); }, nullptr, parent), _ticket(std::move(ticket))
{
    // A null logo is accepted: both PDFs test it and start with the company name instead.
    _logo = lireLogoDonnees();
    _loadInfos();
}

ContenuRecu ImpressionTransactionTransport::contenu() const
{
    // Built anew from _ticket at each call. The callbacks below capture this, so they are valid
    // only as long as the screen.
    ContenuRecu c;
    c.titre = QStringLiteral("Ticket de transport");
    c.titreCarte = QStringLiteral("Récapitulatif");
    c.nomsValeurs = QStringLiteral("recap_");
    c.details = {{QStringLiteral("Passager : "), texte(_ticket.value(QStringLiteral("client")))},
                 {QStringLiteral("Téléphone"), texte(_ticket.value(QStringLiteral("telephone")))},
                 {QStringLiteral("Adresse"), texte(_ticket.value(QStringLiteral("adresse")))},
                 {QStringLiteral("Destination"), texte(_ticket.value(QStringLiteral("destination")))},
                 {QStringLiteral("Siège"), texte(_ticket.value(QStringLiteral("siege")))}};
    // Services in other currencies than the trip's are totals of their own, never added in.
    const QMap<QString, double> autres = autresDevises(_ticket);
    // QMap goes through its keys in order, so the extra totals come sorted by currency code, here
    // as in the PDFs and the shared text. Each gets a line of its own.
    for (auto it = autres.cbegin(); it != autres.cend(); ++it)
        c.details.append({QStringLiteral("Montant ") + it.key(), it.key() + QLatin1Char(' ') + nombres::montantDeuxDecimales(it.value())});
    c.libelleTotal = QStringLiteral("Montant");
    c.total = devise(_ticket) + QLatin1Char(' ') + nombres::montantDeuxDecimales(nombre(_ticket.value(QStringLiteral("montant"))));
    // These three run when the output is asked for, so the date and time printed are those of its
    // making, not those of the opening of the screen.
    c.a4 = [this] { return _createPdfA4(); };
    c.rouleau = [this] { return _createPdfThermique(); };
    c.texte = [this] { return textePartage(); };
    c.prefixeTravail = QStringLiteral("Ticket_Transport_");
    c.pageRouleau = QSizeF(largeurRouleauParDefaut, hauteurRouleau);
    // An empty ticket opens the screen without starting a print.
    c.imprimerALOuverture = !_ticket.isEmpty();
    return c;
}

void ImpressionTransactionTransport::_loadInfos()
{
    // Copies the details into members that the PDFs read later, so a preference changed afterwards
    // shows only after another call. The first three have a text to print when the preference is
    // not set; the others are read without one.
    auto& p = prefs();
    _entreprise = p.texte(QStringLiteral("entreprise"), QStringLiteral("Mon Entreprise"));
    _adresse = p.texte(QStringLiteral("adresse"), QStringLiteral("Adresse non définie"));
    _telephone = p.texte(QStringLiteral("telephone"), QStringLiteral("Non disponible"));
    _mention = p.texte(QStringLiteral("mention_facture"));
    _zolt = p.texte(QStringLiteral("zolt"));
    _operateur = p.texte(QStringLiteral("nom"));
}

QByteArray ImpressionTransactionTransport::_createPdfThermique() const
{
    // The clock is read once, so the date line and the QR code of this ticket carry the same
    // second.
    const QDateTime maintenant = Horloge::maintenant();
    TicketPdf t(LargeurTicket::largeurPdfOu(largeurRouleauParDefaut), 2);
    t.setHauteurPage(hauteurRouleau);
    // The size scale is given to the ticket as a whole, so the styles below hold plain sizes. The
    // A4 version has no such setting and scales size by size.
    t.setEchellePolices([](double taille) { return PoliceRecu::auto_(taille); });
    const StyleTexte etiquette{8}, valeur{8, true};
    // Label on the left in plain type, value on the right in bold, with the same space above and
    // below. It holds t by reference and draws at once, so the order of the calls is the order on
    // paper.
    const auto rangee = [&](const QString& g, const QString& d) {
        t.espace(1);
        t.ligne(g, d, etiquette, valeur);
        t.espace(1);
    };
    const QString dev = texte(_ticket.value(QStringLiteral("devise")));
    if (!_logo.isNull()) t.image(_logo, 40, 40);
    t.texte(_entreprise, {13, true, Qt::AlignHCenter});
    t.espace(2);
    t.texte(_adresse, {8, false, Qt::AlignHCenter});
    t.texte(QStringLiteral("Tel: ") + _telephone, {8, false, Qt::AlignHCenter});
    t.separateur(1, 2);
    t.texte(QStringLiteral("TICKET DE TRANSPORT"), {10, true, Qt::AlignHCenter});
    t.separateur(0.5, 2);
    rangee(QStringLiteral("Date:"), maintenant.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    rangee(QStringLiteral("ID:"), texte(_ticket.value(QStringLiteral("facture"))));
    rangee(QStringLiteral("Client:"), texte(_ticket.value(QStringLiteral("client"))));
    rangee(QStringLiteral("Téléphone:"), texte(_ticket.value(QStringLiteral("telephone"))));
    rangee(QStringLiteral("Destination:"), texte(_ticket.value(QStringLiteral("destination"))));
    rangee(QStringLiteral("Siège:"), texte(_ticket.value(QStringLiteral("siege"))));
    rangee(QStringLiteral("Opérateur:"), _operateur);
    const QVariantList services = servicesDuTicket(_ticket);
    // The fare is detailed only when there are services to tell apart from it; otherwise the
    // amount box says it all.
    if (!services.isEmpty()) {
        t.separateur(0.5, 2);
        rangee(QStringLiteral("Transport:"), nombres::reelCourt(transportDe(_ticket)) + QLatin1Char(' ') + dev);
        for (const QVariant& s : services) {
            const QVariantMap m = s.toMap();
            rangee(m.value(QStringLiteral("libelle")).toString() + QLatin1Char(':'), reel(m.value(QStringLiteral("montant"))) + QLatin1Char(' ') + texte(m.value(QStringLiteral("devise"))));
        }
    }
    t.separateur(0.5, 2);
    // The box's content is put together in a column of its own first, then framed in one go by
    // t.cadre(), which is why its texts go to boite and not to t.
    ColonnePdf boite;
    boite.texte(QStringLiteral("MONTANT"), {9, true, Qt::AlignHCenter});
    boite.espace(4);
    boite.texte(nombres::montantDeuxDecimales(nombre(_ticket.value(QStringLiteral("montant")))) + QStringLiteral("    ") + devise(_ticket), {14, true, Qt::AlignHCenter});
    const QMap<QString, double> autres = autresDevises(_ticket);
    for (auto it = autres.cbegin(); it != autres.cend(); ++it)
        boite.texte(QStringLiteral("+ ") + nombres::montantDeuxDecimales(it.value()) + QLatin1Char(' ') + it.key(), {9, true, Qt::AlignHCenter});
    StyleCadre cadre;
    cadre.epaisseur = 1;
    cadre.marge = 6;
    t.cadre(boite, cadre);
    t.espace(8);
    // Uses the same maintenant as the date line above, so the code can be compared with the
    // printed text.
    t.code(TypeCode::Qr, texteVerificationTicket(_ticket, maintenant), 50, 50);
    piedDeRouleau(t, _mention, _zolt);
    return t.construire(QStringLiteral("Ticket de transport"));
}

QByteArray ImpressionTransactionTransport::_createPdfA4() const
{
    const QDateTime maintenant = Horloge::maintenant();
    FormatPdf format = FormatPdf::a4();
    format.margeGauche = format.margeDroite = format.margeHaut = format.margeBas = 56.69;
    DocumentPdf d(format);
    // Sizes are scaled one by one here: a new text given a bare number would not follow PoliceRecu
    // like its neighbours.
    const auto taille = [](double v) { return PoliceRecu::auto_(v); };
    const QString dev = texte(_ticket.value(QStringLiteral("devise")));
    // Computed once for the two QR codes of the page, in the header and at the bottom, which
    // therefore hold the same text.
    const QString verif = texteVerificationTicket(_ticket, maintenant);
    // The two sides are filled separately and only placed on the page by d.colonnes(), so the logo
    // and name on the left do not push the title and code on the right down.
    PartieColonnes gauche, droite;
    if (!_logo.isNull()) {
        gauche.contenu.image(_logo, 60, 60, Qt::AlignLeft);
        gauche.contenu.espace(5);
    }
    gauche.contenu.texte(_entreprise, {taille(20), true, Qt::AlignLeft, bleu});
    gauche.contenu.espace(4);
    gauche.contenu.texte(_adresse, {taille(11)});
    gauche.contenu.texte(QStringLiteral("Tel: ") + _telephone, {taille(11)});
    droite.contenu.texte(QStringLiteral("TICKET DE TRANSPORT"), {taille(18), true, Qt::AlignRight, bleu});
    droite.contenu.espace(8);
    droite.contenu.code(TypeCode::Qr, verif, 80, 80, {}, 8, Qt::AlignRight);
    d.colonnes({gauche, droite});
    d.separateur(2, 0);
    d.espace(20);
    PartieColonnes g2, d2;
    g2.contenu.texte(QStringLiteral("Date: ") + maintenant.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), {taille(11)});
    g2.contenu.texte(QStringLiteral("Opérateur: ") + _operateur, {taille(11)});
    d2.contenu.texte(QStringLiteral("Client: ") + texte(_ticket.value(QStringLiteral("client"))), {taille(11), false, Qt::AlignRight});
    d2.contenu.texte(QStringLiteral("Tél: ") + texte(_ticket.value(QStringLiteral("telephone"))), {taille(11), false, Qt::AlignRight});
    d.colonnes({g2, d2});
    d.espace(20);
    TableauPdf tab;
    // The destination line is the table's header row: its label and value stand as the two column
    // titles. The seat and the services then follow as ordinary rows with the same two cells.
    tab.colonnes = {{QStringLiteral("Destination"), 1}, {texte(_ticket.value(QStringLiteral("destination"))), 2}};
    tab.entete = {taille(11), true};
    tab.corps = {taille(11)};
    tab.fondEntete = QColor();
    tab.traits = TableauPdf::Traits::Grille;
    tab.couleurTraits = QColor(0xE0, 0xE0, 0xE0);
    tab.marge = 6;
    tab.lignes << QStringList{QStringLiteral("Siège"), texte(_ticket.value(QStringLiteral("siege")))};
    const QVariantList services = servicesDuTicket(_ticket);
    if (!services.isEmpty()) {
        // As on the roll, the fare appears only beside services. With a fare of 20 and one service
        // of 5 the rows show 20.0 and 5.0, while the box below shows the ticket's montant.
        tab.lignes << QStringList{QStringLiteral("Transport"), nombres::reelCourt(transportDe(_ticket)) + QLatin1Char(' ') + dev};
        for (const QVariant& s : services) {
            const QVariantMap m = s.toMap();
            tab.lignes << QStringList{m.value(QStringLiteral("libelle")).toString(), reel(m.value(QStringLiteral("montant"))) + QLatin1Char(' ') + texte(m.value(QStringLiteral("devise")))};
        }
    }
    d.tableau(tab);
    d.espace(20);
    ColonnePdf boite;
    boite.texte(QStringLiteral("MONTANT TOTAL"), {taille(16), true, Qt::AlignHCenter, bleu});
    boite.espace(10);
    boite.texte(nombres::montantDeuxDecimales(nombre(_ticket.value(QStringLiteral("montant")))), {taille(36), true, Qt::AlignHCenter, vert});
    boite.espace(10);
    boite.texte(devise(_ticket), {taille(24), true, Qt::AlignHCenter, vert});
    const QMap<QString, double> autres = autresDevises(_ticket);
    // Smaller than the main amount and marked with a plus sign, since these sums are due in
    // addition and in another currency.
    for (auto it = autres.cbegin(); it != autres.cend(); ++it) {
        boite.espace(6);
        boite.texte(QStringLiteral("+ ") + nombres::montantDeuxDecimales(it.value()) + QLatin1Char(' ') + it.key(), {taille(16), true, Qt::AlignHCenter, vert});
    }
    StyleCadre cadre;
    cadre.trait = bleu;
    cadre.epaisseur = 2;
    cadre.rayon = 8;
    cadre.marge = 20;
    d.cadre(boite, cadre);
    d.espace(30);
    // The space between title and line leaves room to sign; both columns use the same heights so
    // that the two lines stay level.
    PartieColonnes g3, d3;
    g3.contenu.texte(QStringLiteral("Signature du caissier"), {taille(11)});
    g3.contenu.espace(40);
    g3.contenu.texte(QStringLiteral("___________________________"), {taille(11)});
    g3.contenu.texte(_operateur, {taille(11), true});
    d3.contenu.texte(QStringLiteral("Signature du client"), {taille(11), false, Qt::AlignRight});
    d3.contenu.espace(40);
    d3.contenu.texte(QStringLiteral("___________________________"), {taille(11), false, Qt::AlignRight});
    d3.contenu.texte(texte(_ticket.value(QStringLiteral("client"))), {taille(11), true, Qt::AlignRight});
    d.colonnes({g3, d3});
    d.espace(20);
    d.separateur(1, 0);
    d.code(TypeCode::Qr, verif, 60, 60);
    d.espace(8);
    StyleTexte italique{taille(9), false, Qt::AlignHCenter};
    italique.italique = true;
    d.texte(QStringLiteral("Scannez pour vérifier"), italique);
    return d.construire(QStringLiteral("Ticket de transport"));
}

QString ImpressionTransactionTransport::textePartage() const
{
    const QString trait = QStringLiteral("-------------------");
    // The amount has a line per currency, the ticket's own first, then the others added below. The
    // time stops at the minute here, unlike the PDFs and their QR codes, which go to the second.
    QStringList l{QStringLiteral("TICKET DE TRANSPORT"),
                  trait,
                  QStringLiteral("Passager : ") + texte(_ticket.value(QStringLiteral("client"))),
                  QStringLiteral("Tél: ") + texte(_ticket.value(QStringLiteral("telephone"))),
                  QStringLiteral("Destination: ") + texte(_ticket.value(QStringLiteral("destination"))),
                  QStringLiteral("Siège: ") + texte(_ticket.value(QStringLiteral("siege"))),
                  QStringLiteral("Date: ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                  trait,
                  QStringLiteral("MONTANT: ") + devise(_ticket) + QLatin1Char(' ') + nombres::montantDeuxDecimales(nombre(_ticket.value(QStringLiteral("montant"))))};
    const QMap<QString, double> autres = autresDevises(_ticket);
    for (auto it = autres.cbegin(); it != autres.cend(); ++it)
        l << QStringLiteral("MONTANT: ") + it.key() + QLatin1Char(' ') + nombres::montantDeuxDecimales(it.value());
    l << trait << QStringLiteral("Merci de votre confiance");
    // Ends with a line break after the thanks.
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}
