/*
 * Produces what the gym shows or prints: QR images and their dialog, one-page A4 sheets around a
 * QR, and tabular subscriber reports. The two QR sheets share a page heading and a framed code,
 * and differ in the text around them. Reports are made in two steps: rapportAbonnes() picks the
 * lines and headings, then documentRapport() lays out any such report as a PDF. The heading data
 * comes from the preferences and is passed in by the caller, who may change it first.
 */
#include "salle_sport/rapports_abonnes_salle.h"
#include "services/pdf/codes_pdf.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/pdf/rapport_a4.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt::salle {

namespace {
const QColor marine(0x00, 0x20, 0x60);
const QColor gris(0x6B, 0x72, 0x80);

QString champ(const QVariantMap& a, const char* cle) { return a.value(QString::fromLatin1(cle)).toString(); }

// The A4 one-page layout both the QR sheet and the poster share, above their QR.
DocumentPdf pageQr(const EnteteSalle& e, const QString& titre)
{
    FormatPdf f = FormatPdf::a4();
    f.margeGauche = f.margeDroite = f.margeHaut = f.margeBas = 28;
    DocumentPdf d(f);
    rapport_a4::bandeauTitre(d, e.entreprise, e.succursale, titre);
    d.espace(6);
    if (!e.contact().isEmpty()) d.texte(e.contact(), {10, false, Qt::AlignHCenter, gris});
    return d;
}

// The frame's width is the QR's side plus its two margins: 300 + 2 x 18 = 336. The 36 below must
// follow any change of cadre.marge.
void qrEncadre(DocumentPdf& d, const QString& valeur, double cote)
{
    ColonnePdf qr;
    qr.code(TypeCode::Qr, valeur, cote, cote);
    StyleCadre cadre;
    cadre.trait = marine;
    cadre.epaisseur = 2;
    cadre.rayon = 12;
    cadre.marge = 18;
    cadre.largeur = cote + 36;
    cadre.alignement = Qt::AlignHCenter;
    d.cadre(qr, cadre);
}
}

EnteteSalle EnteteSalle::lire()
{
    auto& p = prefs();
    EnteteSalle e{p.texte(QStringLiteral("entreprise")), p.texte(QStringLiteral("adresse")), p.texte(QStringLiteral("telephone")),
                  p.texte(QStringLiteral("nomsuccursale"))};
    // A branch without a name is shown by its id: idsuc "2" gives "Succursale 2". When both are
    // empty the name stays empty.
    if (e.succursale.isEmpty() && !p.texte(QStringLiteral("idsuc")).isEmpty()) e.succursale = QStringLiteral("Succursale ") + p.texte(QStringLiteral("idsuc"));
    return e;
}

// A field made only of spaces is left out, and the separator appears only when both remain. With
// neither, the text is empty and pageQr() leaves the line out.
QString EnteteSalle::contact() const
{
    QStringList l;
    if (!adresse.trimmed().isEmpty()) l << adresse;
    if (!telephone.trimmed().isEmpty()) l << telephone;
    return l.join(QStringLiteral("  •  "));
}

// The member's token comes first; the row's key stands in when the token is missing or empty.
QString valeurQr(const QVariantMap& abonne)
{
    const QString jeton = champ(abonne, "qr_token");
    return jeton.isEmpty() ? champ(abonne, "iu") : jeton;
}

QImage imageQr(const QString& valeur, int cote)
{
    QImage img(cote, cote, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the white ground has to be painted before the code
    // is drawn on it.
    img.fill(Qt::white);
    QPainter p(&img);
    CodesPdf::dessiner(p, QRectF(0, 0, cote, cote), TypeCode::Qr, valeur);
    return img;
}

// Returns the dialog without showing it: that is left to the caller. It deletes itself when
// closed, so the pointer must not be used after that.
QDialog* dialogueQr(QWidget* parent, const QString& nomObjet, const QString& titre, const QString& valeur, int cote, const QString& texte)
{
    auto* d = new QDialog(parent);
    d->setObjectName(nomObjet);
    d->setWindowTitle(titre);
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(titre, d);
    t->setObjectName(QStringLiteral("titreQr"));
    t->setAlignment(Qt::AlignHCenter);
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    v->addWidget(t);
    auto* qr = new QLabel(d);
    qr->setObjectName(QStringLiteral("imageQr"));
    qr->setAccessibleName(QStringLiteral("QR"));
    qr->setPixmap(QPixmap::fromImage(imageQr(valeur, cote)));
    qr->setAlignment(Qt::AlignHCenter);
    qr->setStyleSheet(QStringLiteral("background:white;padding:8px;"));
    v->addWidget(qr, 0, Qt::AlignHCenter);
    auto* sous = new QLabel(texte, d);
    sous->setObjectName(QStringLiteral("texteQr"));
    sous->setAlignment(Qt::AlignHCenter);
    sous->setStyleSheet(QStringLiteral("color:#6B7280;font-size:11px;"));
    v->addWidget(sous);
    // The buttons sit in a named widget of their own, so the row can be found from the returned
    // dialog by "boutonsQr".
    auto* boutons = new QWidget(d);
    boutons->setObjectName(QStringLiteral("boutonsQr"));
    auto* h = new QHBoxLayout(boutons);
    h->addStretch();
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), boutons);
    fermer->setObjectName(QStringLiteral("Fermer"));
    QObject::connect(fermer, &QPushButton::clicked, d, &QDialog::reject);
    h->addWidget(fermer);
    v->addWidget(boutons);
    return d;
}

// The calls below follow the page from top to bottom, each one placed under the last, so their
// order is the layout. The title serves both as the banner and as the name given to construire().
QByteArray feuilleQr(const EnteteSalle& e, const QString& titre, const QString& nom, const QString& valeur, const QString& consigne)
{
    DocumentPdf d = pageQr(e, titre);
    d.espace(60);
    d.texte(nom, {24, true, Qt::AlignHCenter});
    d.espace(18);
    qrEncadre(d, valeur, 300);
    d.espace(16);
    d.texte(consigne, {12, false, Qt::AlignHCenter, QColor(0x37, 0x41, 0x51)});
    d.espace(40);
    d.texte(QStringLiteral("ZOLT par Norvanta"), {9, false, Qt::AlignHCenter, gris});
    return d.construire(titre);
}

QByteArray feuilleQrAbonne(const EnteteSalle& e, const QString& nom, const QString& valeur)
{
    return feuilleQr(e, QStringLiteral("QR personnel de l'abonné"), nom, valeur,
                     QStringLiteral("À scanner à l'accueil pour enregistrer la présence (modèle A)."));
}

QByteArray afficheQr(const EnteteSalle& e, const QString& titre, const QString& appel, const QString& valeur, const QString& consigne)
{
    DocumentPdf d = pageQr(e, titre);
    d.espace(50);
    d.texte(appel, {18, true, Qt::AlignHCenter});
    d.espace(14);
    // At 320 the code is larger than on the personal sheet, and its frame is 356 wide.
    qrEncadre(d, valeur, 320);
    d.espace(14);
    d.texte(consigne, {12, false, Qt::AlignHCenter, gris});
    d.espace(40);
    d.texte(QStringLiteral("ZOLT par Norvanta"), {9, false, Qt::AlignHCenter, gris});
    return d.construire(titre);
}

// "ACCES" has no test of its own: it falls through to the last line, as would an unknown code.
QString libelleCategorie(const QString& categorie)
{
    if (categorie == QLatin1String("COACHING")) return QStringLiteral("Coaching");
    if (categorie == QLatin1String("JOUR")) return QStringLiteral("Journalier");
    return QStringLiteral("Accès");
}

RapportSalle rapportAbonnes(const QString& genre, const QList<AbonneSalle>& abonnes, const EcheancesResume& echeances, const QDate& aujourdhui)
{
    RapportSalle r;
    const QString cat = QStringLiteral("Catégorie"), ech = QStringLiteral("Échéance");
    if (genre == QLatin1String("actifs")) {
        r.titre = QStringLiteral("Abonnés actifs");
        r.entetes = {QStringLiteral("#"), QStringLiteral("Nom"), QStringLiteral("Téléphone"), QStringLiteral("Profession"), ech, QStringLiteral("Restant")};
    } else if (genre == QLatin1String("expires")) {
        r.titre = QStringLiteral("Abonnements expirés");
        r.entetes = {QStringLiteral("#"), QStringLiteral("Nom"), QStringLiteral("Téléphone"), cat, ech, QStringLiteral("Expiré depuis")};
    } else {
        r.titre = QStringLiteral("Expirent dans moins de 3 jours");
        r.entetes = {QStringLiteral("#"), QStringLiteral("Nom"), QStringLiteral("Téléphone"), cat, ech, QStringLiteral("Restant")};
    }
    // Numbers come from the lines already added, so they run without gaps and count lines, not
    // members: a member with two expired categories takes two numbers.
    const auto ajouter = [&r](const AbonneSalle& a, const QString& troisieme, const QString& echeance, const QString& dernier) {
        r.lignes << QStringList{QString::number(r.lignes.size() + 1), a.nom, a.telephone, troisieme, echeance, dernier};
    };
    for (const AbonneSalle& a : abonnes) {
        // A member without any due date gets an empty map here, not an error.
        const QMap<QString, QString> e = echeances.value(a.iu);
        if (genre == QLatin1String("actifs")) {
            const QString acces = e.value(QStringLiteral("ACCES"));
            const auto j = joursRestants(acces, aujourdhui);
            // Only the access date makes a member active, with its last day included: ending today
            // gives "J-0", ending yesterday gives no line. The continue keeps this report to one
            // line per member at most.
            if (j && *j >= 0) ajouter(a, a.profession, acces.left(10), QStringLiteral("J-") + QString::number(*j));
            continue;
        }
        // The order here is the order of a member's lines. Coaching is looked at only for a
        // coached member, so an old coaching date of someone else brings no line.
        QStringList categories{QStringLiteral("ACCES")};
        if (a.coache()) categories << QStringLiteral("COACHING");
        categories << QStringLiteral("JOUR");
        for (const QString& c : categories) {
            const QString date = e.value(c);
            const auto j = joursRestants(date, aujourdhui);
            if (!j) continue;
            // The sign of the day count separates the two reports: -5 is expired and reads "5 j",
            // 0 reads "Ce jour", 2 reads "J-2", and 4 gives no line. The last day therefore counts
            // as expiring, not as expired. left(10) keeps just the length of a yyyy-MM-dd date.
            if (genre == QLatin1String("expires") && *j < 0) ajouter(a, libelleCategorie(c), date.left(10), QString::number(-*j) + QStringLiteral(" j"));
            else if (genre == QLatin1String("bientot") && *j >= 0 && *j <= 3)
                ajouter(a, libelleCategorie(c), date.left(10), *j == 0 ? QStringLiteral("Ce jour") : QStringLiteral("J-") + QString::number(*j));
        }
    }
    return r;
}

QByteArray documentRapport(const EnteteSalle& e, const RapportSalle& r, const QDate& aujourdhui)
{
    DocumentPdf d = rapport_a4::document();
    rapport_a4::bandeauTitre(d, e.entreprise, e.succursale, r.titre);
    // A report's own infos replace the default block as a whole; the two are not merged. The
    // default total counts lines, so a member listed twice counts twice.
    const QList<QPair<QString, QString>> infos =
        !r.infos.isEmpty() ? r.infos
                           : QList<QPair<QString, QString>>{{QStringLiteral("Adresse"), e.adresse},
                                                            {QStringLiteral("Téléphone"), e.telephone},
                                                            {QStringLiteral("Édité le"), aujourdhui.toString(QStringLiteral("yyyy-MM-dd"))},
                                                            {QStringLiteral("Total"), QString::number(r.lignes.size()) + QStringLiteral(" abonné(s)/ligne(s)")}};
    rapport_a4::blocInfos(d, infos);
    QList<ColonneTableau> colonnes;
    // The default weights fit the six columns of rapportAbonnes(): narrow for the number, wide for
    // the name. A column beyond the end of the list gets weight 1, so a report with more headings
    // still works without its own weights.
    const QList<double> poids = !r.poids.isEmpty() ? r.poids : QList<double>{0.4, 2, 1.3, 1.2, 1.1, 1};
    for (int i = 0; i < r.entetes.size(); ++i) colonnes << ColonneTableau{r.entetes.at(i), poids.value(i, 1), Qt::AlignLeft};
    TableauPdf t = rapport_a4::tableau(colonnes, r.lignes);
    // The heights are set on the table before d.tableau() receives it.
    t.hauteurEntete = 22;
    t.hauteurLigne = 18;
    d.tableau(t);
    return d.construire(r.titre);
}
}
