/*
 * Turns the record of one deposit or withdrawal into its receipt in four forms: the content shown
 * on screen, an A4 document, a roll ticket and a plain text to share. ImpressionOperation hands
 * the record and the four builders to EcranRecuDocument. The builders keep no state and draw on
 * the record, the letterhead passed to them and the clock. They share the small helpers at the top
 * for fields and amounts, so a figure reads the same in all four. A withdrawal adds its percentage
 * and fees to what a deposit shows.
 */
#include "mobile_money/impression_operation.h"
#include "ecrans_secteur/outils_guichet.h"
#include "impression/ticket_recu.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include "services/pdf/recu_pdf.h"

namespace zolt {

namespace {
// The sizes are in points, 72 to the inch of 25.4 mm: 58 / 25.4 × 72 = 164.41 and 80 / 25.4 × 72 =
// 226.77.
constexpr double largeurRouleauMM = 164.41;   // 58 mm
constexpr double hauteurRouleauMM = 226.77;   // 80 mm

// Receipts carry the moment they are built, read anew at each call; no date is taken from the
// record.
QString heureImpressionMM() { return Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }
}

// The deposit or withdrawal receipt's document over its record.
namespace recu_operation {

QString valeur(const QVariantMap& operation, const char* cle) { return guichet::texte(operation.value(QString::fromLatin1(cle))); }

// Only the exact text DEPOT makes a deposit. Any other type, even an absent one, takes the
// withdrawal layout with percentage and fees.
bool depot(const QVariantMap& operation) { return valeur(operation, "type_operation") == QStringLiteral("DEPOT"); }

QString titre(const QVariantMap& operation)
{
    return depot(operation) ? QStringLiteral("OPÉRATION DE DÉPÔT") : QStringLiteral("OPÉRATION DE RETRAIT");
}

QString somme(const QVariantMap& operation, const char* cle)
{
    return guichet::montant(guichet::nombre(operation.value(QString::fromLatin1(cle)))) + QLatin1Char(' ') + valeur(operation, "devise");
}

// The presence of the key decides, not its value: a stored total of 0 is printed as 0. Without the
// key the amount stands in, so a record with only montant 5000 shows 5000 as its total.
QString totalTexte(const QVariantMap& operation)
{
    return operation.contains(QStringLiteral("total")) ? somme(operation, "total") : somme(operation, "montant");
}

// The stored number is already a percentage, so it gets the sign without being multiplied by 100.
QString pourcentage(const QVariantMap& operation)
{
    return nombres::reelCourt(guichet::nombre(operation.value(QStringLiteral("pourcentage_applique")))) + QLatin1Char('%');
}

QString partage(const QVariantMap& operation, const EnteteRecu& entete)
{
    const auto v = [&operation](const char* cle) { return valeur(operation, cle); };
    const bool d = depot(operation);
    const QString tirets(32, QLatin1Char('-'));
    QStringList l{d ? QStringLiteral("DÉPÔT MOBILE MONEY") : QStringLiteral("RETRAIT MOBILE MONEY"), tirets, QStringLiteral("Réseau : ") + v("reseau"),
                  QStringLiteral("Montant : ") + somme(operation, "montant")};
    // A deposit leaves one blank line where a withdrawal lists its fees, total and percentage.
    if (d)
        l << QString();
    else
        l << QStringLiteral("Frais : ") + somme(operation, "frais") << QStringLiteral("Total : ") + totalTexte(operation)
          << QStringLiteral("Pourcentage : ") + pourcentage(operation);
    l << QStringLiteral("N° Opération : ") + v("iu") << QStringLiteral("Client : ") + v("client")
      << QStringLiteral("Date : ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")) << QStringLiteral("Opérateur : ") + entete.operateur << tirets
      << QStringLiteral("Merci de votre confiance");
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Details appear in the order they are added, so the withdrawal lines must be inserted before the
// total for it to close the amounts.
ContenuRecu ecran(const QVariantMap& operation, const EnteteRecu& entete)
{
    const auto v = [&operation](const char* cle) { return valeur(operation, cle); };
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu d'opération");
    c.titreCarte = depot(operation) ? QStringLiteral("DÉPÔT MOBILE MONEY") : QStringLiteral("RETRAIT MOBILE MONEY");
    c.nomsValeurs = QStringLiteral("recu_");
    c.details = {{QStringLiteral("N° Opération :"), v("iu")},           {QStringLiteral("Date :"), heureImpressionMM()},
                 {QStringLiteral("Opérateur :"), entete.operateur},      {QStringLiteral("Client :"), v("client")},
                 {QStringLiteral("Téléphone :"), v("tel_client")},       {QStringLiteral("Réseau :"), v("reseau")},
                 {QStringLiteral("Montant :"), somme(operation, "montant")}};
    if (!depot(operation))
        c.details << qMakePair(QStringLiteral("Pourcentage :"), pourcentage(operation))
                  << qMakePair(QStringLiteral("Frais de retrait :"), somme(operation, "frais"));
    c.details << qMakePair(QStringLiteral("Total :"), totalTexte(operation));
    // The network's own transaction number is optional; without it the line is left out rather
    // than printed with an empty value. The A4 and roll forms do the same.
    if (!v("idtrans_reseau").isEmpty()) c.details << qMakePair(QStringLiteral("ID Trans réseau :"), v("idtrans_reseau"));
    c.prefixeTravail = QStringLiteral("Operation_") + v("iu") + QLatin1Char('_');
    // The same page size as the one rouleau builds with, so the two must change together.
    c.pageRouleau = QSizeF(largeurRouleauMM, hauteurRouleauMM);
    return c;
}

QByteArray a4(const QVariantMap& operation, const EnteteRecu& entete)
{
    const auto v = [&operation](const char* cle) { return valeur(operation, cle); };
    const bool d = depot(operation);
    RecuA4 r;
    // The letterhead is laid down first, so the fields assigned afterwards have the last word.
    entete.poser(r);
    r.libelleTelephone = QStringLiteral("Tel: ");
    r.titre = titre(operation);
    // The QR code holds the same value as the printed operation number, so a scan can be compared
    // with the paper.
    r.texteQr = v("iu");
    r.reference = v("iu");
    r.infosGauche = {QStringLiteral("Date: ") + heureImpressionMM(), QStringLiteral("Opérateur: ") + entete.operateur,
                     QStringLiteral("N° Opération: ") + v("iu"), QStringLiteral("Réseau: ") + v("reseau")};
    r.infosDroite = {QStringLiteral("Client: ") + v("client"), QStringLiteral("Tél: ") + v("tel_client")};
    r.tableau = {{QStringLiteral("Devise"), v("devise")}, {QStringLiteral("Montant"), somme(operation, "montant")}};
    if (!d) r.tableau << qMakePair(QStringLiteral("Pourcentage"), pourcentage(operation)) << qMakePair(QStringLiteral("Frais de retrait"), somme(operation, "frais"));
    r.tableau << qMakePair(QStringLiteral("Total"), totalTexte(operation));
    if (!v("idtrans_reseau").isEmpty()) r.tableau << qMakePair(QStringLiteral("ID Trans réseau"), v("idtrans_reseau"));
    r.titreCaracteristiques = QStringLiteral("RÉCAPITULATIF");
    r.caracteristiques = {{QStringLiteral("Montant :"), somme(operation, "montant")}};
    if (!d) r.caracteristiques << qMakePair(QStringLiteral("Frais :"), somme(operation, "frais"));
    r.caracteristiques << qMakePair(QStringLiteral("Total :"), totalTexte(operation));
    // When the record names no client, the operator's name fills the client's signature place
    // instead of leaving it blank.
    entete.poserSignatures(r, QStringLiteral("Signature du client"), v("client").isEmpty() ? entete.operateur : v("client"));
    r.legendeQr = QStringLiteral("Scannez pour vérifier");
    return r.construire(titre(operation));
}

QByteArray rouleau(const QVariantMap& operation, const EnteteRecu& entete)
{
    const auto v = [&operation](const char* cle) { return valeur(operation, cle); };
    RecuRouleau r = recuRouleau(largeurRouleauMM, hauteurRouleauMM);
    entete.poser(r);
    r.titres = {titre(operation)};
    r.lignes = {{QStringLiteral("Date:"), heureImpressionMM()},      {QStringLiteral("N° Opération:"), v("iu")},
                {QStringLiteral("Opérateur:"), entete.operateur},     {QStringLiteral("Client:"), v("client")},
                {QStringLiteral("Téléphone:"), v("tel_client")},      {QStringLiteral("Réseau:"), v("reseau")},
                {QStringLiteral("Montant:"), somme(operation, "montant")}};
    if (!depot(operation))
        r.lignes << qMakePair(QStringLiteral("Pourcentage:"), pourcentage(operation)) << qMakePair(QStringLiteral("Frais de retrait:"), somme(operation, "frais"));
    r.lignes << qMakePair(QStringLiteral("Total:"), totalTexte(operation));
    if (!v("idtrans_reseau").isEmpty()) r.lignes << qMakePair(QStringLiteral("ID Trans:"), v("idtrans_reseau"));
    r.texteQr = v("iu");
    // A footer stored as the word "null" is treated as no footer, so that the word is not printed
    // on the ticket.
    r.mention = entete.mention == QStringLiteral("null") ? QString() : entete.mention;
    r.mentionApplication = entete.zolt == QStringLiteral("oui");
    return r.construire(titre(operation));
}
}

// The builders are matched by position: screen, A4, roll, then shared text. The record is taken by
// value and moved on to the base class, so it must not be read here afterwards.
ImpressionOperation::ImpressionOperation(QVariantMap recu, QWidget* parent)
    : EcranRecuDocument(QStringLiteral("ImpressionOperation"), std::move(recu), {},
                        {recu_operation::ecran, recu_operation::a4, recu_operation::rouleau, recu_operation::partage}, parent)
{
}
}
