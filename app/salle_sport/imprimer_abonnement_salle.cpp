/*
 * Turns one gym payment, received as a map, into a receipt on screen, on a thermal roll, on an A4
 * page and as text to share. The constructor reads the business details and the logo once, then
 * contenu() gives the base screen the rows to show and the functions that build each format on
 * demand. The screen, the roll and the A4 page share the rows of _lignes(), while the shared text
 * has its own list. Payment fields go through valeur(), which supplies the defaults, apart from
 * the amount, which is read as a number.
 */
#include "salle_sport/imprimer_abonnement_salle.h"
#include "impression/ticket_recu.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "components/logo.h"
#include "impression/impression_routee.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "impression/ui_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "salle_sport/abonnes_salle_service.h"
#include "salle_sport/salle_sport_api.h"
#include "services/logo_telechargement.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "impression/logo_recu.h"
#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// Millimetres converted to points, at 72 points for 25.4 mm: 58 mm gives about 164.4 and the 90 mm
// height about 255.1.
constexpr double rouleauSalleParDefaut = 58 * 72 / 25.4;
constexpr double hauteurRouleauSalle = 90 * 72 / 25.4;
const QColor bleuRecu(0x0D, 0x47, 0xA1);
}

// The base class is built before _paiement and before the preferences below are read, so the
// callback given to it may only run once this constructor has finished.
ImprimerAbonnementSalle::ImprimerAbonnementSalle(QVariantMap paiement, QWidget* parent)
    : EcranRecu(QStringLiteral("ImprimerAbonnementSalle"), [this] { return contenu(); }, nullptr, parent), _paiement(std::move(paiement))
{
    _logo = lireLogoDonnees();
    auto& p = prefs();
    _entreprise = p.texte(QStringLiteral("entreprise"));
    if (_entreprise.isEmpty()) _entreprise = QStringLiteral("Salle de sport");
    _adresse = p.texte(QStringLiteral("adresse"));
    _telephone = p.texte(QStringLiteral("telephone"));
    _mention = p.texte(QStringLiteral("mention_facture"));
    _zolt = p.texte(QStringLiteral("zolt"));
    // The user recorded in the payment comes first, so a reprint by someone else still names that
    // person. The name in the preferences serves only when the payment has none.
    _operateur = valeur("user", p.texte(QStringLiteral("nom")));
}

// The rows are computed now, but the three builders run when called and use this object, so they
// must not outlive the screen.
ContenuRecu ImprimerAbonnementSalle::contenu() const
{
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu d'abonnement");
    c.titreCarte = QStringLiteral("Détail du paiement");
    c.nomsValeurs = QStringLiteral("recu_");
    for (const auto& [libelle, v] : _lignes()) c.details.append({libelle + QStringLiteral(" :"), v});
    c.a4 = [this] { return pdfA4(); };
    c.rouleau = [this] { return pdfRouleau(); };
    c.texte = [this] { return textePartage(); };
    c.prefixeTravail = QStringLiteral("Recu_abonnement_");
    c.libelleRouleau = QStringLiteral("Format Thermique (58mm)");
    c.pageRouleau = QSizeF(rouleauSalleParDefaut, hauteurRouleauSalle);
    return c;
}

// The default replaces a missing or null field only. With no mode_paiement the receipt says
// "Cash", but a mode stored as an empty string stays empty.
QString ImprimerAbonnementSalle::valeur(const char* cle, const QString& defaut) const
{
    const QVariant v = _paiement.value(QString::fromLatin1(cle));
    if (!v.isValid() || v.isNull()) return defaut;
    return v.toString();
}

// Every category other than COACHING is labelled as gym access, day passes included.
QString ImprimerAbonnementSalle::_categorieLabel() const
{
    return valeur("categorie") == QLatin1String("COACHING") ? QStringLiteral("Coaching personnalisé") : QStringLiteral("Abonnement accès salle");
}

double ImprimerAbonnementSalle::_montant() const { return SalleSportApi::nombre(_paiement.value(QStringLiteral("montant"))); }

// The member's row must stay first, because pdfA4() uses it as the table heading. The phone row is
// present only when there is a number, so the rows after it shift by one and can't be found by a
// fixed index.
QList<QPair<QString, QString>> ImprimerAbonnementSalle::_lignes() const
{
    QList<QPair<QString, QString>> l{{QStringLiteral("Abonné"), valeur("nom")}};
    if (!valeur("telephone").isEmpty()) l << qMakePair(QStringLiteral("Téléphone"), valeur("telephone"));
    l << qMakePair(QStringLiteral("Type"), _categorieLabel())
      << qMakePair(QStringLiteral("Montant payé"), salle::montantAffiche(_montant()) + QLatin1Char(' ') + valeur("devise"))
      << qMakePair(QStringLiteral("Mode de paiement"), valeur("mode_paiement", QStringLiteral("Cash")))
      << qMakePair(QStringLiteral("Date de paiement"), valeur("date_paiement"))
      << qMakePair(QStringLiteral("Date de fin"), valeur("date_echeance", QStringLiteral("—")))
      << qMakePair(QStringLiteral("N° Reçu"), valeur("iu"));
    return l;
}

QByteArray ImprimerAbonnementSalle::pdfRouleau() const
{
    TicketPdf t(LargeurTicket::largeurPdfOu(rouleauSalleParDefaut), 2);
    t.setHauteurPage(hauteurRouleauSalle);
    // The ticket receives the scaling function, so the sizes below are given raw. Wrapping them in
    // PoliceRecu::auto_ as pdfA4() does would scale them twice.
    t.setEchellePolices([](double taille) { return PoliceRecu::auto_(taille); });
    if (!_logo.isNull()) {
        t.image(_logo, 40, 40);
        t.espace(5);
    }
    t.texte(_entreprise, {13, true, Qt::AlignHCenter});
    t.espace(2);
    if (!_adresse.isEmpty()) t.texte(_adresse, {8, false, Qt::AlignHCenter});
    if (!_telephone.isEmpty()) t.texte(QStringLiteral("Tel: ") + _telephone, {8, false, Qt::AlignHCenter});
    t.separateur(1, 2);
    t.texte(QStringLiteral("REÇU D'ABONNEMENT"), {10, true, Qt::AlignHCenter});
    t.separateur(0.5, 2);
    const StyleTexte etiquette{8}, gras{8, true};
    for (const auto& [libelle, v] : _lignes()) {
        t.espace(1);
        t.ligne(libelle + QLatin1Char(':'), v, etiquette, gras);
        t.espace(1);
    }
    t.separateur(0.5, 2);
    // The code holds the same iu value that the last row prints as the receipt number.
    t.code(TypeCode::Qr, valeur("iu"), 50, 50);
    piedDeRouleau(t, _mention, _zolt);
    return t.construire(QStringLiteral("Reçu d'abonnement"));
}

QByteArray ImprimerAbonnementSalle::pdfA4() const
{
    FormatPdf format = FormatPdf::a4();
    format.margeGauche = format.margeDroite = format.margeHaut = format.margeBas = 56.69;
    DocumentPdf d(format);
    // No scaling function is set on this document, so each font size has to pass through taille()
    // by hand; one left out would ignore the receipt font setting.
    const auto taille = [](double v) { return PoliceRecu::auto_(v); };
    // The left column holds the business, the right one the title and a first code. Both are
    // filled before being handed over together, so missing contact details only shorten the left
    // one.
    PartieColonnes gauche, droite;
    if (!_logo.isNull()) {
        gauche.contenu.image(_logo, 60, 60, Qt::AlignLeft);
        gauche.contenu.espace(5);
    }
    gauche.contenu.texte(_entreprise, {taille(20), true, Qt::AlignLeft, bleuRecu});
    gauche.contenu.espace(4);
    if (!_adresse.isEmpty()) gauche.contenu.texte(_adresse, {taille(11)});
    if (!_telephone.isEmpty()) gauche.contenu.texte(QStringLiteral("Tel: ") + _telephone, {taille(11)});
    droite.contenu.texte(QStringLiteral("REÇU D'ABONNEMENT"), {taille(16), true, Qt::AlignRight, bleuRecu});
    droite.contenu.espace(8);
    droite.contenu.code(TypeCode::Qr, valeur("iu"), 80, 80, {}, 8, Qt::AlignRight);
    d.colonnes({gauche, droite});
    d.separateur(2, 0);
    d.espace(8);
    // This is the time the PDF is built, not the time of payment: a reprint shows a new edition
    // date above an unchanged payment date.
    d.texte(QStringLiteral("Date d'édition : ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")), {taille(11)});
    d.texte(QStringLiteral("Opérateur : ") + _operateur, {taille(11)});
    d.espace(16);
    const auto lignes = _lignes();
    TableauPdf tab;
    // The member's line heads the table and is repeated on each page.
    tab.colonnes = {{lignes.first().first, 1}, {lignes.first().second, 2, Qt::AlignHCenter}};
    tab.entete = {taille(12)};
    tab.corps = {taille(12)};
    tab.fondEntete = QColor();
    tab.traits = TableauPdf::Traits::Grille;
    tab.couleurTraits = QColor(0xE0, 0xE0, 0xE0);
    tab.marge = 6;
    tab.repeterEntete = true;
    // Starts at 1 because row 0 is already the heading; from 0 the member would be printed twice.
    // With a phone number there are 8 rows in total, so 7 go into the body, otherwise 6.
    for (int i = 1; i < lignes.size(); ++i) tab.lignes << QStringList{lignes.at(i).first, lignes.at(i).second};
    d.tableau(tab);
    d.espace(24);
    d.code(TypeCode::Qr, valeur("iu"), 70, 70);
    d.espace(6);
    StyleTexte italique{taille(9), false, Qt::AlignHCenter};
    italique.italique = true;
    d.texte(QStringLiteral("Scannez pour vérifier"), italique);
    return d.construire(QStringLiteral("Reçu d'abonnement"));
}

// Labels are written out here with their own wording and without the phone number, so a row added
// to _lignes() does not reach the shared text and must be added here as well. The defaults for the
// mode and the end date match those of _lignes() and should change together.
QString ImprimerAbonnementSalle::textePartage() const
{
    const QString trait(19, QLatin1Char('-'));
    return QStringList{QStringLiteral("REÇU D'ABONNEMENT — ") + _entreprise,
                       trait,
                       QStringLiteral("Abonné : ") + valeur("nom"),
                       QStringLiteral("Type : ") + _categorieLabel(),
                       QStringLiteral("Montant : ") + salle::montantAffiche(_montant()) + QLatin1Char(' ') + valeur("devise"),
                       QStringLiteral("Mode : ") + valeur("mode_paiement", QStringLiteral("Cash")),
                       QStringLiteral("Payé le : ") + valeur("date_paiement"),
                       QStringLiteral("Valable jusqu'au : ") + valeur("date_echeance", QStringLiteral("—")),
                       QStringLiteral("N° Reçu : ") + valeur("iu"),
                       trait,
                       QStringLiteral("Merci de votre confiance")}
               .join(QLatin1Char('\n')) +
           QLatin1Char('\n');
}

}
