/*
 * Turns one tax payment record into a receipt in four forms: the details on screen, an A4 PDF, a
 * roll PDF and plain text to share. The free functions each build one form from the record's map
 * and the company header, and document() bundles them for the base screen, which receives them in
 * the constructor. All four read the record through the same small helpers, so the agent, amount
 * and currency follow the same rules everywhere. The branch name is captured once, at
 * construction, and concerns the two PDF forms alone.
 */
#include "taxes/imprimer_recu_taxes.h"
#include "impression/largeur_ticket.h"
#include "plateforme/horloge.h"
#include "services/pdf/recu_pdf.h"
#include "services/preferences_service.h"
#include "taxes/outils_taxes.h"

namespace zolt {

namespace {
// PDF points, 72 to the inch: 58 / 25.4 × 72 ≈ 164.41, and 80 / 25.4 × 72 ≈ 226.77.
constexpr double largeurRouleauTaxe = 164.41;   // 58 mm
constexpr double hauteurRouleauTaxe = 226.77;   // 80 mm
const QString separateurTaxe = QStringLiteral("-------------------------");
}

// The tax receipt's document over its payment record; the branch's name is read when it opens.
namespace recu_taxes {

QString texte(const QVariantMap& operation, const char* cle) { return taxes::texte(operation.value(QString::fromLatin1(cle))); }

// The agent's name comes first and the user field stands in when it is empty. With both empty the
// result is empty, which ecran shows as a dash.
QString agent(const QVariantMap& operation)
{
    return texte(operation, "nom_user").isEmpty() ? texte(operation, "user") : texte(operation, "nom_user");
}

QString total(const QVariantMap& operation)
{
    return taxes::montant(taxes::nombre(operation.value(QStringLiteral("montant")))) + QLatin1Char(' ') + taxes::devise(operation.value(QStringLiteral("devise")));
}

// The header parameter is unnamed because the text does not use it; it is there so that the
// function has the signature document() needs. An empty field keeps its line, with the label
// alone.
QString partage(const QVariantMap& operation, const EnteteRecu&)
{
    const auto v = [&operation](const char* cle) { return texte(operation, cle); };
    const QStringList lignes{QStringLiteral("RECU DE PAIEMENT DE TAXE"),
                             separateurTaxe,
                             QStringLiteral("N° Operation: ") + v("iu"),
                             QStringLiteral("Date: ") + v("date_operation") + QLatin1Char(' ') + v("heure"),
                             QStringLiteral("Service: ") + v("nom_service"),
                             QStringLiteral("Libelle: ") + v("libelle_taxes"),
                             QStringLiteral("Contribuable: ") + v("nom_contribuable"),
                             separateurTaxe,
                             QStringLiteral("MONTANT PAYE: ") + total(operation),
                             QStringLiteral("Mode: ") + v("mode_paiement"),
                             QStringLiteral("Agent: ") + agent(operation),
                             separateurTaxe,
                             QStringLiteral("Merci.")};
    return lignes.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

ContenuRecu ecran(const QVariantMap& operation, const EnteteRecu&)
{
    const auto v = [&operation](const char* cle) { return texte(operation, cle); };
    // Puts a dash in place of an empty value, so a row on screen never looks unfinished.
    const auto ouTiret = [](const QString& t) { return t.isEmpty() ? QStringLiteral("—") : t; };
    ContenuRecu c;
    c.titre = QStringLiteral("Preuve de paiement");
    c.titreCarte = QStringLiteral("Detail de l'operation");
    c.nomsValeurs = QStringLiteral("recu_");
    // Date and time are joined by a space, so two empty fields would give " ", which is not empty.
    // Trimming first lets the dash appear, and also drops the stray space when one of the two is
    // missing.
    c.details = {{QStringLiteral("N° Operation"), ouTiret(v("iu"))},
                 {QStringLiteral("Date"), ouTiret((v("date_operation") + QLatin1Char(' ') + v("heure")).trimmed())},
                 {QStringLiteral("Service"), ouTiret(v("nom_service"))},
                 {QStringLiteral("Libelle"), ouTiret(v("libelle_taxes"))}};
    // The taxpayer is optional, so these rows appear only with a name, and the code only beneath
    // that name.
    if (!v("nom_contribuable").isEmpty()) {
        c.details.append({QStringLiteral("Contribuable"), v("nom_contribuable")});
        if (!v("code_contribuable").isEmpty()) c.details.append({QStringLiteral("Code"), v("code_contribuable")});
    }
    c.details.append({QStringLiteral("Mode"), ouTiret(v("mode_paiement"))});
    c.details.append({QStringLiteral("Agent"), ouTiret(agent(operation))});
    c.libelleTotal = QStringLiteral("TOTAL PAYE");
    c.total = total(operation);
    c.libelleReimprimer = QStringLiteral("Reimprimer");
    c.libelleRouleau = QStringLiteral("Format Thermique (58mm)");
    c.prefixeTravail = QStringLiteral("Recu_Taxe_");
    c.pageRouleau = QSizeF(largeurRouleauTaxe, hauteurRouleauTaxe);
    return c;
}

QByteArray a4(const QVariantMap& operation, const EnteteRecu& entete, const QString& succursale)
{
    const auto v = [&operation](const char* cle) { return texte(operation, cle); };
    RecuA4 r;
    entete.poser(r);
    // The capitals are set after entete.poser, so this value stands whatever poser put there.
    r.entreprise = entete.entreprise.toUpper();
    QStringList infos;
    // The branch is named only when it adds something: a branch bearing the company's own name
    // would print it twice. The comparison uses the name as entered, not its capitals.
    if (!succursale.isEmpty() && succursale != entete.entreprise) infos << QStringLiteral("Succursale: ") + succursale;
    r.infos = infos.join(QLatin1Char('\n'));
    r.libelleTelephone = QStringLiteral("Tel: ");
    r.titre = QStringLiteral("RECU DE PAIEMENT DE TAXE");
    r.texteQr = v("iu");
    r.reference = v("iu");
    // The date printed is the clock's when the PDF is built, so a reprint shows its own time;
    // ecran and partage show the date held in the record.
    r.infosGauche = {QStringLiteral("Date: ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QStringLiteral("N° Operation: ") + v("iu"),
                     QStringLiteral("Agent: ") + agent(operation)};
    if (!v("nom_contribuable").isEmpty()) r.infosDroite << QStringLiteral("Contribuable: ") + v("nom_contribuable");
    if (!v("code_contribuable").isEmpty()) r.infosDroite << QStringLiteral("Code: ") + v("code_contribuable");
    if (!v("nom_service").isEmpty()) r.tableau << qMakePair(QStringLiteral("Service"), v("nom_service"));
    r.tableau << qMakePair(QStringLiteral("Libelle"), v("libelle_taxes")) << qMakePair(QStringLiteral("Mode de paiement"), v("mode_paiement"));
    r.libelleMontant = QStringLiteral("TOTAL PAYE");
    r.montant = taxes::montant(taxes::nombre(operation.value(QStringLiteral("montant"))));
    r.devise = taxes::devise(operation.value(QStringLiteral("devise")));
    r.legendeQr = QStringLiteral("Scannez pour verifier");
    entete.poserPied(r);
    return r.construire(QStringLiteral("Recu de paiement de taxe"));
}

QByteArray rouleau(const QVariantMap& operation, const EnteteRecu& entete, const QString& succursale)
{
    const auto v = [&operation](const char* cle) { return texte(operation, cle); };
    RecuRouleau r;
    // The 58 mm figure is passed along with the request for the ticket's width, while the page
    // height is set here directly.
    r.largeur = LargeurTicket::largeurPdfOu(largeurRouleauTaxe);
    r.hauteurPage = hauteurRouleauTaxe;
    entete.poser(r);
    r.entreprise = entete.entreprise.toUpper();
    // The branch's name stands alone on the roll, above the address.
    if (!succursale.isEmpty() && succursale != entete.entreprise)
        r.adresse = entete.adresse.isEmpty() ? succursale : succursale + QLatin1Char('\n') + entete.adresse;
    r.titres = {QStringLiteral("PREUVE DE PAIEMENT")};
    r.lignes = {{QStringLiteral("Date:"), Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm"))}, {QStringLiteral("N° Operation:"), v("iu")}};
    if (!v("nom_service").isEmpty()) r.lignes.append({QStringLiteral("Service:"), v("nom_service")});
    r.lignes.append({QStringLiteral("Libelle:"), v("libelle_taxes")});
    if (!v("nom_contribuable").isEmpty()) {
        r.lignes.append({QStringLiteral("Contribuable:"), v("nom_contribuable")});
        if (!v("code_contribuable").isEmpty()) r.lignes.append({QStringLiteral("Code:"), v("code_contribuable")});
    }
    r.lignes.append({QStringLiteral("Mode:"), v("mode_paiement")});
    r.lignes.append({QStringLiteral("Agent:"), agent(operation)});
    r.libelleMontant = QStringLiteral("TOTAL PAYE:");
    r.montant = taxes::montant(taxes::nombre(operation.value(QStringLiteral("montant"))));
    r.devise = taxes::devise(operation.value(QStringLiteral("devise")));
    r.texteQr = v("iu");
    entete.poserPied(r);
    return r.construire(QStringLiteral("Recu de paiement de taxe"));
}

// The order is screen, A4, roll, shared text. The lambdas hold their own copy of the branch name
// because they are called long after this function has returned, and they reduce a4 and rouleau to
// the two arguments that ecran and partage already take.
DocumentRecu document(const QString& succursale)
{
    return {ecran, [succursale](const QVariantMap& o, const EnteteRecu& e) { return a4(o, e, succursale); },
            [succursale](const QVariantMap& o, const EnteteRecu& e) { return rouleau(o, e, succursale); }, partage};
}

SourceEntete source()
{
    SourceEntete s;
    s.entreprise.clear();
    s.adresse.clear();
    s.telephone.clear();
    s.defautSiVide = false;
    s.cleMention = QStringLiteral("mention_facture_personalise");
    return s;
}
}

// The record moves into the base class; the member called operation in the header is a reference
// to the base's enregistrement, not a second copy.
ImprimerRecuTaxesScreen::ImprimerRecuTaxesScreen(QVariantMap op, QWidget* parent)
    : EcranRecuDocument(QStringLiteral("ImprimerRecuTaxesScreen"), std::move(op), recu_taxes::source(),
                        recu_taxes::document(prefs().texte(QStringLiteral("nomsuccursale"))), parent)
{
}
}
