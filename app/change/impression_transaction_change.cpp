/*
 * Turns one exchange record into its receipt in four forms: fields for the screen, an A4 PDF, a
 * roll PDF and plain text to share. The functions of recu_change keep no state and are handed to
 * the base class along with the record. They share the small readers that format the amounts and
 * the rate, so the four forms agree on those. The screen shows the recorded date, whereas the PDFs
 * and the shared text carry the time at which they are produced.
 */
#include "change/impression_transaction_change.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/icone.h"
#include "impression/ticket_recu.h"
#include "plateforme/horloge.h"
#include "services/pdf/recu_pdf.h"
#include <QLocale>
#include <QPushButton>

namespace zolt {

namespace {
// Sizes are in points, 72 to the inch: 58 / 25.4 x 72 = 164.41 and 80 / 25.4 x 72 = 226.77. The
// same pair serves the roll page in ecran() and the PDF in rouleau(), which have to agree.
constexpr double largeurRouleau = 164.41;   // 58 mm
constexpr double hauteurRouleau = 226.77;   // 80 mm
const QString titreRecu = QStringLiteral("OPÉRATION DE CHANGE");

QString heureImpression() { return Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }
}

// The exchange receipt's document over its operation record.
namespace recu_change {

// A missing key and a null value both give an empty text, so an incomplete record still yields a
// receipt, with that value blank.
QString texte(const QVariantMap& operation, const char* cle)
{
    const QVariant v = operation.value(QString::fromLatin1(cle));
    return v.isNull() ? QString() : v.toString();
}

// The record counts from the counter's side and the receipt from the client's: montant_recu,
// received at the counter, is what the client gave, in the currency held by provenance.
QString donne(const QVariantMap& operation)
{
    return guichet::montant(guichet::nombre(operation.value(QStringLiteral("montant_recu")))) + QLatin1Char(' ') + texte(operation, "provenance");
}

// The mirror of donne(): montant_remis is what the client takes away, in the currency held by
// restituer.
QString recu(const QVariantMap& operation)
{
    return guichet::montant(guichet::nombre(operation.value(QStringLiteral("montant_remis")))) + QLatin1Char(' ') + texte(operation, "restituer");
}

// The rate as its own number: a real keeps its decimal point (2800.0), a whole number or a text
// stays as it is.
QString taux(const QVariantMap& operation)
{
    // The stored type decides, not the value: 2800 held as an integer goes through texte(), the
    // same figure held as a double through nombreSimple().
    const QVariant v = operation.value(QStringLiteral("taux_applique"));
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return guichet::nombreSimple(v.toDouble());
    return texte(operation, "taux_applique");
}

// The header is accepted only to fit the signature the base class is given. The operator printed
// here is the record's user, while the PDFs use entete.operateur.
QString partage(const QVariantMap& operation, const EnteteRecu&)
{
    const QString tirets(19, QLatin1Char('-'));
    const QStringList lignes{titreRecu,
                             tirets,
                             QStringLiteral("Donné : ") + donne(operation),
                             QStringLiteral("Reçu : ") + recu(operation),
                             QStringLiteral("Taux : ") + taux(operation),
                             QStringLiteral("N° Opération : ") + texte(operation, "iu"),
                             QStringLiteral("Date : ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                             QStringLiteral("Opérateur : ") + texte(operation, "user"),
                             tirets,
                             QStringLiteral("Merci de votre confiance")};
    return lignes.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

ContenuRecu ecran(const QVariantMap& operation, const EnteteRecu&)
{
    const auto v = [&operation](const char* cle) { return texte(operation, cle); };
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu de change");
    c.titreCarte = QStringLiteral("Détail de l'opération");
    c.nomsValeurs = QStringLiteral("recu_");
    c.details = {{QStringLiteral("N° Opération :"), v("iu")},
                 {QStringLiteral("Date :"), ImpressionTransactionChange::_formatDate(operation.value(QStringLiteral("date_operation")))},
                 {QStringLiteral("Opérateur :"), v("user")},
                 {QStringLiteral("Client :"), v("client")},
                 {QStringLiteral("Donné :"), donne(operation)},
                 {QStringLiteral("Reçu :"), recu(operation)},
                 {QStringLiteral("Taux appliqué :"), taux(operation)}};
    c.prefixeTravail = QStringLiteral("Operation_Change_");
    c.pageRouleau = QSizeF(largeurRouleau, hauteurRouleau);
    return c;
}

QByteArray a4(const QVariantMap& operation, const EnteteRecu& entete)
{
    const auto v = [&operation](const char* cle) { return texte(operation, cle); };
    RecuA4 r;
    // Called before the assignments below, so a field set in both places keeps the value given
    // here.
    entete.poser(r);
    r.libelleTelephone = QStringLiteral("Tel: ");
    r.titre = titreRecu;
    // The QR code holds the bare operation number, the same text as the printed reference.
    r.texteQr = v("iu");
    r.reference = v("iu");
    r.infosGauche = {QStringLiteral("Date: ") + heureImpression(), QStringLiteral("Opérateur: ") + entete.operateur,
                     QStringLiteral("N° Opération: ") + v("iu")};
    r.infosDroite = {QStringLiteral("Client: ") + v("client")};
    r.tableau = {{QStringLiteral("Devise donnée"), v("provenance")},
                 {QStringLiteral("Montant donné"), donne(operation)},
                 {QStringLiteral("Devise reçue"), v("restituer")},
                 {QStringLiteral("Montant reçu"), recu(operation)},
                 {QStringLiteral("Taux appliqué"), taux(operation)}};
    r.titreCaracteristiques = QStringLiteral("RÉCAPITULATIF");
    r.caracteristiques = {{QStringLiteral("Donné:"), donne(operation)}, {QStringLiteral("Reçu:"), recu(operation)}};
    entete.poserSignatures(r, QStringLiteral("Signature du client"), v("client"));
    r.legendeQr = QStringLiteral("Scannez pour vérifier");
    return r.construire(QStringLiteral("Opération de change"));
}

QByteArray rouleau(const QVariantMap& operation, const EnteteRecu& entete)
{
    const auto v = [&operation](const char* cle) { return texte(operation, cle); };
    RecuRouleau r = recuRouleau(largeurRouleau, hauteurRouleau);
    entete.poser(r);
    r.titres = {titreRecu};
    r.lignes = {{QStringLiteral("Date:"), heureImpression()},      {QStringLiteral("N° Opération:"), v("iu")},
                {QStringLiteral("Opérateur:"), entete.operateur},   {QStringLiteral("Client:"), v("client")},
                {QStringLiteral("Donne:"), donne(operation)},       {QStringLiteral("Reçoit:"), recu(operation)},
                {QStringLiteral("Taux appliqué:"), taux(operation)}};
    r.texteQr = v("iu");
    entete.poserPied(r);
    return r.construire(QStringLiteral("Opération de change"));
}
}

// The order of the four functions matters: a4 and rouleau have the same signature, so exchanging
// them would still compile and produce the wrong format. The base is fully built before the body
// runs, which is why the body can look up the buttons by name.
ImpressionTransactionChange::ImpressionTransactionChange(QVariantMap op, QWidget* parent)
    : EcranRecuDocument(QStringLiteral("ImpressionTransactionChange"), std::move(op), {},
                        {recu_change::ecran, recu_change::a4, recu_change::rouleau, recu_change::partage}, parent)
{
    // This receipt's two actions wear their colours and icons: blue to print, green to share.
    const QList<std::pair<const char*, const char*>> boutons{{"boutonImprimer", "#1976D2"}, {"boutonPartager", "#2E7D32"}};
    // A name with no matching button is passed over without an error.
    for (const auto& [nom, couleur] : boutons)
        if (auto* b = findChild<QPushButton*>(QString::fromLatin1(nom))) {
            b->setStyleSheet(QStringLiteral("QPushButton{background:") + QString::fromLatin1(couleur) +
                             QStringLiteral(";color:white;border:none;border-radius:8px;padding:10px;font-weight:bold;}"
                                            "QPushButton:disabled{background:#9E9E9E;}"));
            poserIcone(b, QString::fromLatin1(nom) == QStringLiteral("boutonImprimer") ? QStringLiteral("print") : QStringLiteral("share"), QColor(Qt::white));
        }
}

// Tries up to three readings and stops at the first valid one. Trimming serves the parsing only: a
// text such as " hier " fails them all and comes back with its spaces. The hour is printed as
// parsed, without conversion to local time.
QString ImpressionTransactionChange::_formatDate(const QVariant& valeur)
{
    if (valeur.isNull()) return {};
    const QString t = valeur.toString();
    QDateTime d = QDateTime::fromString(t.trimmed(), Qt::ISODate);
    if (!d.isValid()) d = QDateTime::fromString(t.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) {
        // A day with no hour is placed at midnight and so prints 00:00:00.
        const QDate jour = QDate::fromString(t.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (jour.isValid()) d = QDateTime(jour, QTime(0, 0));
    }
    return d.isValid() ? QLocale(QLocale::French).toString(d, QStringLiteral("dd/MM/yyyy HH:mm:ss")) : t;
}
}
