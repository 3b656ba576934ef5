/*
 * Turns one rental payment record into a receipt in four forms: screen content, A4 page, printer
 * roll and shared text. The functions in recu_location keep no state; they read the record by key
 * and take the issuer's details from the header passed in. The constructor hands them to
 * EcranRecuDocument, the base class, which holds the record and the header. Amounts and currency
 * go through the same helpers, so the forms agree with each other.
 */
#include "location/impression_location.h"
#include "impression/ticket_recu.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include "services/pdf/recu_pdf.h"
#include "services/texte_valeur.h"

namespace zolt {

namespace {
// The roll's width and height serve both ecran(), as the announced page size, and rouleau(), as
// the size it builds; changing them here keeps the two equal.
constexpr double largeurRouleau = 164.40944881889766;
constexpr double hauteurRouleau = 226.7716535433071;
const QString titreRecu = QStringLiteral("REÇU DE LOCATION");
// The count comes first in this QString constructor: nineteen dashes, used as a separator line in
// the shared text.
const QString tirets = QString(19, QLatin1Char('-'));
}

// The rental receipt's document over its payment record.
namespace recu_location {

QString texte(const QVariantMap& recu, const char* cle) { return texteOuVide(recu.value(QString::fromLatin1(cle))); }

// An empty currency becomes "USD", so an amount is never printed without a code. Callers use this
// function and not the raw key, to get the same fallback everywhere.
QString devise(const QVariantMap& recu)
{
    const QString d = texte(recu, "devise");
    return d.isEmpty() ? QStringLiteral("USD") : d;
}

// The currency code, a blank and the amount in the French way ("USD 1 500,00").
QString montant(const QVariantMap& recu, const char* cle)
{
    return devise(recu) + QLatin1Char(' ') + nombres::montantDeuxDecimales(nombres::lireDecimal(recu.value(QString::fromLatin1(cle))));
}

// Contract, client, total paid, amount due and print time, joined by "|".
QString texteQr(const QVariantMap& recu, const QDateTime& quand)
{
    // A reader of the code depends on the order of these five parts. An empty part keeps its
    // place, since join() still writes both separators: without a client, "C12||1 500,00|0,00|…".
    // The amounts carry no currency.
    return QStringList{texte(recu, "numero_contrat"), texte(recu, "client"),
                       nombres::montantDeuxDecimales(nombres::lireDecimal(recu.value(QStringLiteral("total_paye")))),
                       nombres::montantDeuxDecimales(nombres::lireDecimal(recu.value(QStringLiteral("reste")))),
                       quand.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))}
        .join(QLatin1Char('|'));
}

// The time is a parameter, so the same record, header and time give the same text;
// partageMaintenant() supplies the clock.
QString partage(const QVariantMap& recu, const EnteteRecu& entete, const QDateTime& quand)
{
    const auto v = [&recu](const char* cle) { return texte(recu, cle); };
    // join() adds no line break after the last item, so the one written in the closing sentence is
    // what ends the text.
    QStringList l = {titreRecu, tirets,
                     QStringLiteral("N° Contrat : ") + v("numero_contrat"),
                     QStringLiteral("Client : ") + v("client"),
                     QStringLiteral("Tél : ") + v("telephone"),
                     QStringLiteral("Article : ") + v("article"),
                     QStringLiteral("Période : ") + v("date_debut") + QStringLiteral(" - ") + v("date_fin_prevue"),
                     tirets,
                     QStringLiteral("Total prévu : ") + montant(recu, "total_prevu"),
                     QStringLiteral("Total déjà payé : ") + montant(recu, "total_paye"),
                     QStringLiteral("Paiement aujourd'hui : ") + montant(recu, "montant_paye_maintenant"),
                     QStringLiteral("Reste à payer : ") + montant(recu, "reste"),
                     tirets,
                     QStringLiteral("Date : ") + quand.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                     QStringLiteral("Opérateur : ") + entete.operateur,
                     QStringLiteral("Merci de votre confiance\n")};
    return l.join(QLatin1Char('\n'));
}

// Reduces partage() to the two parameters, record and header, that the constructor's list of
// functions expects.
QString partageMaintenant(const QVariantMap& recu, const EnteteRecu& entete) { return partage(recu, entete, Horloge::maintenant()); }

// The header is left unnamed because the screen content does not use it; the parameter stays so
// that the signature matches the other functions handed to the base.
ContenuRecu ecran(const QVariantMap& recu, const EnteteRecu&)
{
    const auto v = [&recu](const char* cle) { return texte(recu, cle); };
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu de location");
    c.titreCarte = QStringLiteral("Récapitulatif");
    c.nomsValeurs = QStringLiteral("location_");
    c.details = {{QStringLiteral("N° Contrat :"), v("numero_contrat")}, {QStringLiteral("Client :"), v("client")},
                 {QStringLiteral("Téléphone :"), v("telephone")},        {QStringLiteral("Article :"), v("article")},
                 {QStringLiteral("Catégorie :"), v("categorie")},        {QStringLiteral("Type :"), v("type_tarif")},
                 {QStringLiteral("Quantité :"), v("quantite")},          {QStringLiteral("Début :"), v("date_debut")},
                 {QStringLiteral("Fin prévue :"), v("date_fin_prevue")}, {QStringLiteral("Total prévu :"), montant(recu, "total_prevu")},
                 {QStringLiteral("Total déjà payé :"), montant(recu, "total_paye")},
                 {QStringLiteral("Paiement aujourd'hui :"), montant(recu, "montant_paye_maintenant")}};
    c.libelleTotal = QStringLiteral("Reste à payer :");
    c.total = montant(recu, "reste");
    c.prefixeTravail = QStringLiteral("Reçu_Location_");
    c.pageRouleau = QSizeF(largeurRouleau, hauteurRouleau);
    // An empty record asks for no printing on opening, which avoids sending out a receipt with
    // blank fields.
    c.imprimerALOuverture = !recu.isEmpty();
    return c;
}

// Fills the A4 model and returns the built document as bytes. Details go in the main table, the
// four amounts in a second one, and today's payment is repeated as the highlighted sum.
QByteArray a4(const QVariantMap& recu, const EnteteRecu& entete)
{
    const auto v = [&recu](const char* cle) { return texte(recu, cle); };
    // The clock is read once, so the printed date and the one inside the QR text are the same to
    // the second.
    const QDateTime maintenant = Horloge::maintenant();
    RecuA4 r;
    // Comes before the assignments below, so a field set by both ends with the value given here.
    entete.poser(r);
    r.titre = titreRecu;
    r.reference = v("numero_contrat");
    r.texteQr = texteQr(recu, maintenant);
    r.infosGauche = {QStringLiteral("Date: ") + maintenant.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QStringLiteral("Opérateur: ") + entete.operateur};
    r.infosDroite = {QStringLiteral("Client: ") + v("client"), QStringLiteral("Tél: ") + v("telephone")};
    r.tableau = {{QStringLiteral("N° Contrat"), v("numero_contrat")}, {QStringLiteral("Article"), v("article")},
                 {QStringLiteral("Catégorie"), v("categorie")},        {QStringLiteral("Type tarif"), v("type_tarif")},
                 {QStringLiteral("Durée"), v("quantite")},              {QStringLiteral("Date début"), v("date_debut")},
                 {QStringLiteral("Date fin prévue"), v("date_fin_prevue")}};
    r.titreCaracteristiques = QStringLiteral("MONTANTS");
    r.caracteristiques = {{QStringLiteral("Total prévu"), montant(recu, "total_prevu")},
                          {QStringLiteral("Total déjà payé"), montant(recu, "total_paye")},
                          {QStringLiteral("Paiement aujourd'hui"), montant(recu, "montant_paye_maintenant")},
                          {QStringLiteral("Reste à payer"), montant(recu, "reste")}};
    r.libelleMontant = QStringLiteral("MONTANT ENCAISSÉ AUJOURD'HUI");
    // Formatted without montant(), because the currency goes separately into r.devise; using
    // montant() would put the code in both fields.
    r.montant = nombres::montantDeuxDecimales(nombres::lireDecimal(recu.value(QStringLiteral("montant_paye_maintenant"))));
    r.devise = devise(recu);
    entete.poserSignatures(r, QStringLiteral("Signature du client"), v("client"));
    return r.construire(QStringLiteral("Reçu de location"));
}

// The narrow counterpart of a4(): one list of label and value lines instead of two tables.
// Quantity and rate type share a line here, so 3 and "Jour" read "3 Jour", where the A4 page gives
// them a row each.
QByteArray rouleau(const QVariantMap& recu, const EnteteRecu& entete)
{
    const auto v = [&recu](const char* cle) { return texte(recu, cle); };
    const QDateTime maintenant = Horloge::maintenant();
    RecuRouleau r = recuRouleau(largeurRouleau, hauteurRouleau);
    // The issuer's details are copied one by one here, while a4() leaves its header to
    // entete.poser().
    r.logo = entete.logo;
    r.entreprise = entete.entreprise;
    r.adresse = entete.adresse;
    r.telephone = entete.telephone;
    r.titres = {titreRecu};
    r.lignes = {{QStringLiteral("N° Contrat:"), v("numero_contrat")},
                {QStringLiteral("Date:"), maintenant.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))},
                {QStringLiteral("Client:"), v("client")},
                {QStringLiteral("Tél:"), v("telephone")},
                {QStringLiteral("Article:"), v("article")},
                {QStringLiteral("Catégorie:"), v("categorie")},
                {QStringLiteral("Durée:"), v("quantite") + QLatin1Char(' ') + v("type_tarif")},
                {QStringLiteral("Début:"), v("date_debut")},
                {QStringLiteral("Fin prévue:"), v("date_fin_prevue")},
                {QStringLiteral("Total prévu:"), montant(recu, "total_prevu")},
                {QStringLiteral("Total déjà payé:"), montant(recu, "total_paye")},
                {QStringLiteral("Paiement aujourd'hui:"), montant(recu, "montant_paye_maintenant")},
                {QStringLiteral("Reste à payer:"), montant(recu, "reste")}};
    r.libelleMontant = QStringLiteral("MONTANT ENCAISSÉ");
    r.montant = nombres::montantDeuxDecimales(nombres::lireDecimal(recu.value(QStringLiteral("montant_paye_maintenant"))));
    r.devise = devise(recu);
    r.texteQr = texteQr(recu, maintenant);
    entete.poserPied(r);
    return r.construire(QStringLiteral("Reçu de location"));
}

// Starts from the defaults of SourceEntete and changes this one setting; the base receives the
// result when the screen is constructed.
SourceEntete source()
{
    SourceEntete s;
    s.defautSiVide = false;
    return s;
}
}

// The position in the braces gives each function its role. a4 and rouleau have the same signature,
// so swapping them would still compile and would exchange the two documents.
ImpressionLocation::ImpressionLocation(QVariantMap r, QWidget* parent)
    : EcranRecuDocument(QStringLiteral("ImpressionLocation"), std::move(r), recu_location::source(),
                        {recu_location::ecran, recu_location::a4, recu_location::rouleau, recu_location::partageMaintenant}, parent)
{
}

// Gives the shared text for a chosen time, from the record and header held by the base, where the
// sharing function handed to the base uses the current time.
QString ImpressionLocation::textePartageAt(const QDateTime& quand) const { return recu_location::partage(recu, entete(), quand); }
}
