/*
 * Builds a deposit receipt from one record in four forms: the on-screen summary, an A4 page, a
 * narrow roll and a plain text to share. The free functions in recu_coopec do the work, and
 * document() bundles them into the callbacks handed to the base class, which take the record and
 * the header data. The reprint flag is bound into the print and share callbacks, while the
 * constructor adds the on-screen marks itself once the base part exists.
 */
#include "banque_cooperative/impression_coopec_screen.h"
#include "impression/ticket_recu.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include "services/pdf/recu_pdf.h"
#include "services/texte_valeur.h"
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace zolt {

namespace {
constexpr double largeurRouleauCoopec = 164.41;
constexpr double hauteurRouleauCoopec = 226.77;
// Shared by both printed layouts and the QR text. The text to share has its own format, without
// the seconds.
const QString formatDate = QStringLiteral("dd/MM/yyyy HH:mm:ss");

QLabel* marqueDuplicata(QWidget* parent, const QString& nom, int taille)
{
    auto* l = new QLabel(QStringLiteral("DUPLICATA"), parent);
    l->setObjectName(nom);
    l->setStyleSheet(QStringLiteral("color:#D32F2F;font-weight:bold;font-size:%1pt;").arg(taille));
    return l;
}
}

// The cooperative deposit receipt's document over its record; a reprint carries the mark.
namespace recu_coopec {

QString texte(const QVariantMap& donnees, const char* cle) { return texteOuVide(donnees.value(QString::fromLatin1(cle))); }

QString devise(const QVariantMap& donnees)
{
    // A record with no currency is shown in USD, in the summary, on both layouts and in the shared
    // text.
    return valeurVide(donnees.value(QStringLiteral("devise"))) ? QStringLiteral("USD") : texte(donnees, "devise");
}

QString montant(const QVariantMap& donnees) { return nombres::montantDeuxDecimales(nombres::lireDecimal(donnees.value(QStringLiteral("montant")))); }

// Joins five values with "|": operation id, member name, amount, currency, date and time. The
// position alone tells what a value is, so changing the order changes the meaning for whatever
// reads the code. An empty field still keeps its place between two bars.
QString texteQr(const QVariantMap& donnees, const QDateTime& quand)
{
    return QStringList{texte(donnees, "idtrans"), texte(donnees, "nomMembre"), nombres::reelCourt(nombres::lireDecimal(donnees.value(QStringLiteral("montant")))),
                       texte(donnees, "devise"), quand.toString(formatDate)}
        .join(QLatin1Char('|'));
}

QString partage(const QVariantMap& donnees, const EnteteRecu& entete, bool duplicata, const QDateTime& quand)
{
    const auto v = [&donnees](const char* cle) { return texte(donnees, cle); };
    const QString trait = QStringLiteral("-------------------");
    // A missing footer text can also arrive as the word "null"; both cases fall back to the
    // thank-you line.
    const bool sansMention = entete.mention.isEmpty() || entete.mention == QLatin1String("null");
    return QStringList{(duplicata ? QStringLiteral("DUPLICATA - ") : QString()) + QStringLiteral("REÇU DE DÉPÔT"),
                       trait,
                       QStringLiteral("N° opération : ") + v("idtrans"),
                       QStringLiteral("Date : ") + quand.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                       QStringLiteral("Membre : ") + v("nomMembre"),
                       QStringLiteral("Tél : ") + v("telephoneMembre"),
                       QStringLiteral("Compte : ") + v("compte"),
                       QStringLiteral("Opérateur : ") + entete.operateur,
                       trait,
                       QStringLiteral("MONTANT : ") + devise(donnees) + QLatin1Char(' ') + montant(donnees),
                       trait,
                       sansMention ? QStringLiteral("Merci pour votre confiance") : entete.mention}
               .join(QLatin1Char('\n')) +
           QLatin1Char('\n');
}

// Describes the summary only and takes no reprint flag; the marks are added to the finished
// widgets by the screen's constructor.
ContenuRecu ecran(const QVariantMap& donnees, const EnteteRecu& entete)
{
    const auto v = [&donnees](const char* cle) { return texte(donnees, cle); };
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu de transaction");
    c.titreCarte = QStringLiteral("Récapitulatif");
    c.nomsValeurs = QStringLiteral("recu_");
    c.details = {{QStringLiteral("N° opération : "), v("idtrans")},
                 {QStringLiteral("Membre : "), v("nomMembre")},
                 {QStringLiteral("Téléphone : "), v("telephoneMembre")},
                 {QStringLiteral("Compte : "), v("compte")},
                 {QStringLiteral("Montant : "), devise(donnees) + QLatin1Char(' ') + montant(donnees)},
                 {QStringLiteral("Opérateur : "), entete.operateur}};
    c.libelleRouleau = QStringLiteral("Format Thermique (58mm)");
    c.prefixeTravail = QStringLiteral("Reçu_") + v("idtrans") + QLatin1Char('_');
    // An empty record opens without asking for a print, so no blank receipt is produced.
    c.imprimerALOuverture = !donnees.isEmpty();
    return c;
}

QByteArray a4(const QVariantMap& donnees, const EnteteRecu& entete, bool duplicata)
{
    const auto v = [&donnees](const char* cle) { return texte(donnees, cle); };
    // The clock is read once, so the printed date and the one inside the QR text are the same to
    // the second. Reading it again for each could give two different times on one receipt.
    const QDateTime maintenant = Horloge::maintenant();
    RecuA4 r;
    entete.poser(r);
    r.libelleTelephone = QStringLiteral("Tel: ");
    if (duplicata) r.marque = QStringLiteral("DUPLICATA");
    r.titre = QStringLiteral("REÇU DE DÉPÔT");
    r.reference = v("idtrans");
    r.texteQr = texteQr(donnees, maintenant);
    r.infosGauche = {QStringLiteral("Date: ") + maintenant.toString(formatDate), QStringLiteral("Opérateur: ") + entete.operateur,
                     QStringLiteral("N° opération: ") + v("idtrans")};
    r.infosDroite = {QStringLiteral("Membre: ") + v("nomMembre"), QStringLiteral("Tél: ") + v("telephoneMembre"), QStringLiteral("Compte: ") + v("compte")};
    r.montant = montant(donnees);
    r.devise = devise(donnees);
    entete.poserSignatures(r, QStringLiteral("Signature du membre"), v("nomMembre"));
    r.legendeQr = QStringLiteral("Scannez pour vérifier");
    return r.construire(QStringLiteral("Reçu de dépôt"));
}

// Unlike the A4 page, the roll takes the company name, address, telephone and agent from the
// record itself. Only the logo and the foot come from `entete`, so a record without those keys
// prints them empty.
QByteArray rouleau(const QVariantMap& donnees, const EnteteRecu& entete, bool duplicata)
{
    const auto v = [&donnees](const char* cle) { return texte(donnees, cle); };
    const QDateTime maintenant = Horloge::maintenant();
    RecuRouleau r = recuRouleau(largeurRouleauCoopec, hauteurRouleauCoopec);
    r.logo = entete.logo;
    r.entreprise = v("entreprise");
    r.adresse = v("adresse");
    r.telephone = v("telephone");
    if (duplicata) r.marque = QStringLiteral("*** DUPLICATA ***");
    r.titres = {QStringLiteral("REÇU DE DÉPÔT")};
    r.lignes = {{QStringLiteral("ID:"), v("idtrans")},       {QStringLiteral("Date:"), maintenant.toString(formatDate)},
                {QStringLiteral("Membre:"), v("nomMembre")}, {QStringLiteral("Téléphone:"), v("telephoneMembre")},
                {QStringLiteral("Compte:"), v("compte")},    {QStringLiteral("Agent:"), v("userAgent")}};
    r.montant = montant(donnees);
    r.devise = devise(donnees);
    r.texteQr = texteQr(donnees, maintenant);
    entete.poserPied(r);
    return r.construire(QStringLiteral("Reçu de dépôt"));
}

DocumentRecu document(bool duplicata)
{
    // The lambdas capture the flag by value because they outlive this call. `ecran` needs no flag
    // and is passed as it is. The share callback reads the clock when it is invoked, not when the
    // screen is built.
    return {ecran, [duplicata](const QVariantMap& d, const EnteteRecu& e) { return a4(d, e, duplicata); },
            [duplicata](const QVariantMap& d, const EnteteRecu& e) { return rouleau(d, e, duplicata); },
            [duplicata](const QVariantMap& d, const EnteteRecu& e) { return partage(d, e, duplicata, Horloge::maintenant()); }};
}

SourceEntete source()
{
    SourceEntete s;
    s.entreprise = QStringLiteral("Do Ruvave");
    return s;
}
}

// The base is constructed before the `duplicata` member, so document() must be given the parameter
// `dup`; the member is not yet set at that point.
ImpressionCoopecScreen::ImpressionCoopecScreen(QVariantMap d, bool dup, QWidget* parent)
    : EcranRecuDocument(QStringLiteral("ImpressionCoopecScreen"), std::move(d), recu_coopec::source(), recu_coopec::document(dup), parent), duplicata(dup)
{
    // The bar and the card are found by object name among the children the base constructor has
    // made, so renaming either one there silently drops its mark. The insert positions and the
    // casts also rely on both having a box layout: index 2 in the bar, index 1 in the card.
    if (duplicata) {
        // The bar's title is followed by the mark; the summary shows it under its heading.
        if (auto* barre = findChild<QFrame*>(QStringLiteral("barreEcran")); barre && barre->layout())
            static_cast<QBoxLayout*>(barre->layout())->insertWidget(2, marqueDuplicata(barre, QStringLiteral("duplicataBarre"), 12));
        if (auto* carte = findChild<QFrame*>(QStringLiteral("carteDetail")))
            static_cast<QBoxLayout*>(carte->layout())->insertWidget(1, marqueDuplicata(carte, QStringLiteral("duplicataCarte"), 18));
    }
}

// The time is a parameter here, so the same record and time give the same text, whereas the print
// callbacks read the clock themselves.
QString ImpressionCoopecScreen::texteQr(const QDateTime& quand) const { return recu_coopec::texteQr(donnees, quand); }

QString ImpressionCoopecScreen::textePartage(const QDateTime& quand) const { return recu_coopec::partage(donnees, entete(), duplicata, quand); }
}
