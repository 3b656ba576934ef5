/*
 * Turns one map of operation fields into a receipt in four forms: on screen, as an A4 PDF, as a
 * roll PDF and as plain text. The functions of recu_carte keep no state; each reads the map and
 * the company header it is given. The first three forms draw their rows from the same list, so a
 * row added there reaches them together. The class only hands these functions to its base, which
 * owns the map, and answers its own accessors through them.
 */
#include "epargne_carte/imprimer_carte_epargne.h"
#include "epargne_carte/outils_epargne_carte.h"
#include "impression/largeur_ticket.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include "services/pdf/recu_pdf.h"
#include "services/texte_valeur.h"

namespace zolt {

namespace {
// PDF points, 72 to the inch: 58 / 25.4 × 72 = 164.41 and 100 / 25.4 × 72 = 283.46.
constexpr double largeurRouleau = 164.41;   // 58 mm
constexpr double hauteurRouleau = 283.46;   // 100 mm
}

// The card savings receipt's document over the fields it is given.
namespace recu_carte {
using epargne_carte::d;

// The default replaces only a key that is absent or null. A key present with an empty string stays
// empty, which is what the optional rows test for.
QString texte(const QVariantMap& donnees, const char* cle, const QString& defaut = {})
{
    const QVariant v = donnees.value(QString::fromLatin1(cle));
    return (!v.isValid() || v.isNull()) ? defaut : texteOuVide(v);
}

// A map without a type counts as a deposit, so its receipt also shows the number of boxes.
QString type(const QVariantMap& donnees) { return texte(donnees, "type", QStringLiteral("depot")); }
QString titre(const QVariantMap& donnees) { return texte(donnees, "titre", QStringLiteral("Opération")); }
QString agent(const QVariantMap& donnees, const EnteteRecu& entete) { return texte(donnees, "user", entete.operateur); }

// An amount with two decimals and the card's currency.
QString argent(const QVariantMap& donnees, const char* cle)
{
    return nombres::montantDeuxDecimales(d(donnees.value(QString::fromLatin1(cle)))) + QLatin1Char(' ') + texte(donnees, "devise");
}

// The row order here is the order on screen and on both PDFs. The phone, the period and the number
// of boxes are left out when they do not apply.
QList<QPair<QString, QString>> lignes(const QVariantMap& donnees, const EnteteRecu& entete)
{
    const auto v = [&donnees](const char* cle) { return texte(donnees, cle); };
    QList<QPair<QString, QString>> l;
    l.append({QStringLiteral("Membre"), v("membre")});
    if (!v("telephone").isEmpty()) l.append({QStringLiteral("Téléphone"), v("telephone")});
    l.append({QStringLiteral("Opération"), titre(donnees)});
    l.append({QStringLiteral("N° Carte"), v("numero")});
    l.append({QStringLiteral("Mise"), argent(donnees, "mise")});
    // Trimming covers a missing half: with no month and the year 2024, the joined " 2024" becomes
    // "2024".
    if (!v("mois").isEmpty() || !v("annee").isEmpty()) l.append({QStringLiteral("Période"), (v("mois") + QLatin1Char(' ') + v("annee")).trimmed()});
    if (type(donnees) == QLatin1String("depot")) l.append({QStringLiteral("Nombre de cases"), QString::number(int(d(donnees.value("nombre_case"))))});
    l.append({QStringLiteral("Montant"), argent(donnees, "montant")});
    l.append({QStringLiteral("Solde"), argent(donnees, "solde")});
    l.append({QStringLiteral("Date"), v("date_operation")});
    l.append({QStringLiteral("Agent"), agent(donnees, entete)});
    l.append({QStringLiteral("N° Reçu"), v("iu")});
    return l;
}

// Written out by hand rather than built from lignes(), so a changed row must be changed here too.
// This text carries neither the phone nor the period.
QString partage(const QVariantMap& donnees, const EnteteRecu& entete)
{
    const auto v = [&donnees](const char* cle) { return texte(donnees, cle); };
    const QString trait = QStringLiteral("-------------------");
    QString t = QStringLiteral("REÇU - ") + titre(donnees).toUpper() + QStringLiteral(" — ") + entete.entreprise + QLatin1Char('\n') + trait +
                QStringLiteral("\nMembre : ") + v("membre") + QStringLiteral("\nN° Carte : ") + v("numero") + QStringLiteral("\nMise : ") + argent(donnees, "mise") +
                QLatin1Char('\n');
    if (type(donnees) == QLatin1String("depot")) t += QStringLiteral("Nombre de cases : ") + QString::number(int(d(donnees.value("nombre_case")))) + QLatin1Char('\n');
    t += QStringLiteral("Montant : ") + argent(donnees, "montant") + QStringLiteral("\nSolde : ") + argent(donnees, "solde") + QStringLiteral("\nDate : ") +
         v("date_operation") + QStringLiteral("\nAgent : ") + agent(donnees, entete) + QStringLiteral("\nN° Reçu : ") + v("iu") + QLatin1Char('\n') + trait +
         QStringLiteral("\nMerci de votre confiance\n");
    return t;
}

ContenuRecu ecran(const QVariantMap& donnees, const EnteteRecu& entete)
{
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu d'opération");
    c.titreCarte = QStringLiteral("Détail - ") + titre(donnees);
    c.nomsValeurs = QStringLiteral("recu_");
    // The screen sets a space before the colon, "Membre :", while the roll writes "Membre:".
    for (const auto& [libelle, valeur] : lignes(donnees, entete)) c.details.append({libelle + QStringLiteral(" :"), valeur});
    c.libelleRouleau = QStringLiteral("Format Thermique (58mm)");
    c.prefixeTravail = QStringLiteral("Recu_epargne_");
    c.pageRouleau = QSizeF(largeurRouleau, hauteurRouleau);
    return c;
}

QByteArray a4(const QVariantMap& donnees, const EnteteRecu& entete)
{
    RecuA4 r;
    entete.poser(r);
    r.libelleTelephone = QStringLiteral("Tel: ");
    r.titre = QStringLiteral("REÇU - ") + titre(donnees).toUpper();
    // The QR code and the printed reference both hold the operation's iu, so a scan gives the same
    // text as the one read on paper.
    r.texteQr = texte(donnees, "iu");
    r.reference = texte(donnees, "iu");
    r.infosGauche = {QStringLiteral("Date d'édition : ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                     QStringLiteral("Agent : ") + agent(donnees, entete)};
    r.tableau = lignes(donnees, entete);
    r.legendeQr = QStringLiteral("Scannez pour vérifier");
    return r.construire(QStringLiteral("Reçu d'opération"));
}

QByteArray rouleau(const QVariantMap& donnees, const EnteteRecu& entete)
{
    RecuRouleau r;
    // The 58 mm width is only the argument here: the width used is the one LargeurTicket returns.
    // The page height stays at 100 mm.
    r.largeur = LargeurTicket::largeurPdfOu(largeurRouleau);
    r.hauteurPage = hauteurRouleau;
    entete.poser(r);
    r.titres = {QStringLiteral("REÇU - ") + titre(donnees).toUpper()};
    for (const auto& [libelle, valeur] : lignes(donnees, entete)) r.lignes.append({libelle + QLatin1Char(':'), valeur});
    r.texteQr = texte(donnees, "iu");
    entete.poserPied(r);
    return r.construire(QStringLiteral("Reçu d'opération"));
}

SourceEntete source()
{
    SourceEntete s;
    s.entreprise = QStringLiteral("Association");
    s.adresse.clear();
    s.telephone.clear();
    s.defautSiVide = false;
    return s;
}
}

// The four functions go to the base by position: screen, A4, roll, shared text. Swapping the two
// PDF functions would still compile, as their signatures are the same.
ImprimerCarteEpargne::ImprimerCarteEpargne(QVariantMap d, QWidget* parent)
    : EcranRecuDocument(QStringLiteral("ImprimerCarteEpargne"), std::move(d), recu_carte::source(),
                        {recu_carte::ecran, recu_carte::a4, recu_carte::rouleau, recu_carte::partage}, parent)
{
}

QString ImprimerCarteEpargne::_type() const { return recu_carte::type(donnees); }
QString ImprimerCarteEpargne::_titre() const { return recu_carte::titre(donnees); }
QList<QPair<QString, QString>> ImprimerCarteEpargne::_lignes() const { return recu_carte::lignes(donnees, entete()); }
}
