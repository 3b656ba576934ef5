#include "change/impression_transaction_change.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/icone.h"
#include "impression/cachet_recu.h"
#include "impression/largeur_ticket.h"
#include "plateforme/horloge.h"
#include "services/pdf/recu_pdf.h"
#include "services/preferences_service.h"
#include <QLocale>
#include <QPushButton>

namespace zolt {

namespace {
constexpr double largeurRouleau = 164.41;   // 58 mm
constexpr double hauteurRouleau = 226.77;   // 80 mm
const QString titreRecu = QStringLiteral("OPÉRATION DE CHANGE");

QString heureImpression() { return Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }
}

ImpressionTransactionChange::ImpressionTransactionChange(QVariantMap op, QWidget* parent)
    : EcranRecu(QStringLiteral("ImpressionTransactionChange"), [this] { return contenu(); }, nullptr, parent), operation(std::move(op))
{
    _loadInfos();
    redessiner();
    // This receipt's two actions wear their colours and icons: blue to print, green to share.
    const QList<std::pair<const char*, const char*>> boutons{{"boutonImprimer", "#1976D2"}, {"boutonPartager", "#2E7D32"}};
    for (const auto& [nom, couleur] : boutons)
        if (auto* b = findChild<QPushButton*>(QString::fromLatin1(nom))) {
            b->setStyleSheet(QStringLiteral("QPushButton{background:") + QString::fromLatin1(couleur) +
                             QStringLiteral(";color:white;border:none;border-radius:8px;padding:10px;font-weight:bold;}"
                                            "QPushButton:disabled{background:#9E9E9E;}"));
            poserIcone(b, QString::fromLatin1(nom) == QStringLiteral("boutonImprimer") ? QStringLiteral("print") : QStringLiteral("share"), QColor(Qt::white));
        }
}

QString ImpressionTransactionChange::texte(const char* cle) const
{
    const QVariant v = operation.value(QString::fromLatin1(cle));
    return v.isNull() ? QString() : v.toString();
}

void ImpressionTransactionChange::_loadInfos()
{
    _entete = EnteteRecu::lire();
}

QString ImpressionTransactionChange::donne() const
{
    return guichet::montant(guichet::nombre(operation.value(QStringLiteral("montant_recu")))) + QLatin1Char(' ') + texte("provenance");
}

QString ImpressionTransactionChange::recu() const
{
    return guichet::montant(guichet::nombre(operation.value(QStringLiteral("montant_remis")))) + QLatin1Char(' ') + texte("restituer");
}

// The rate as its own number: a real keeps its decimal point (2800.0), a whole number or a text
// stays as it is.
QString ImpressionTransactionChange::taux() const
{
    const QVariant v = operation.value(QStringLiteral("taux_applique"));
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return guichet::nombreSimple(v.toDouble());
    return texte("taux_applique");
}

QString ImpressionTransactionChange::_formatDate(const QVariant& valeur)
{
    if (valeur.isNull()) return {};
    const QString t = valeur.toString();
    QDateTime d = QDateTime::fromString(t.trimmed(), Qt::ISODate);
    if (!d.isValid()) d = QDateTime::fromString(t.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) {
        const QDate jour = QDate::fromString(t.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (jour.isValid()) d = QDateTime(jour, QTime(0, 0));
    }
    return d.isValid() ? QLocale(QLocale::French).toString(d, QStringLiteral("dd/MM/yyyy HH:mm:ss")) : t;
}

QString ImpressionTransactionChange::textePartage() const
{
    const QString tirets(19, QLatin1Char('-'));
    const QStringList lignes{titreRecu,
                             tirets,
                             QStringLiteral("Donné : ") + donne(),
                             QStringLiteral("Reçu : ") + recu(),
                             QStringLiteral("Taux : ") + taux(),
                             QStringLiteral("N° Opération : ") + texte("iu"),
                             QStringLiteral("Date : ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                             QStringLiteral("Opérateur : ") + texte("user"),
                             tirets,
                             QStringLiteral("Merci de votre confiance")};
    return lignes.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

ContenuRecu ImpressionTransactionChange::contenu() const
{
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu de change");
    c.titreCarte = QStringLiteral("Détail de l'opération");
    c.nomsValeurs = QStringLiteral("recu_");
    c.details = {{QStringLiteral("N° Opération :"), texte("iu")},
                 {QStringLiteral("Date :"), _formatDate(operation.value(QStringLiteral("date_operation")))},
                 {QStringLiteral("Opérateur :"), texte("user")},
                 {QStringLiteral("Client :"), texte("client")},
                 {QStringLiteral("Donné :"), donne()},
                 {QStringLiteral("Reçu :"), recu()},
                 {QStringLiteral("Taux appliqué :"), taux()}};
    c.libelleReimprimer = QStringLiteral("Réimprimer");
    c.erreurImpression = QStringLiteral("Erreur impression: ");
    c.a4 = [this] { return _createPdfA4(); };
    c.rouleau = [this] { return _createPdfThermique(); };
    c.texte = [this] { return textePartage(); };
    c.prefixeTravail = QStringLiteral("Operation_Change_");
    c.pageRouleau = QSizeF(largeurRouleau, hauteurRouleau);
    return c;
}

QByteArray ImpressionTransactionChange::_createPdfA4() const
{
    RecuA4 r;
    _entete.poser(r);
    r.libelleTelephone = QStringLiteral("Tel: ");
    r.titre = titreRecu;
    r.texteQr = texte("iu");
    r.reference = texte("iu");
    r.infosGauche = {QStringLiteral("Date: ") + heureImpression(), QStringLiteral("Opérateur: ") + _entete.operateur,
                     QStringLiteral("N° Opération: ") + texte("iu")};
    r.infosDroite = {QStringLiteral("Client: ") + texte("client")};
    r.tableau = {{QStringLiteral("Devise donnée"), texte("provenance")},
                 {QStringLiteral("Montant donné"), donne()},
                 {QStringLiteral("Devise reçue"), texte("restituer")},
                 {QStringLiteral("Montant reçu"), recu()},
                 {QStringLiteral("Taux appliqué"), taux()}};
    r.titreCaracteristiques = QStringLiteral("RÉCAPITULATIF");
    r.caracteristiques = {{QStringLiteral("Donné:"), donne()}, {QStringLiteral("Reçu:"), recu()}};
    r.signatureGauche = QStringLiteral("Signature du caissier");
    r.nomGauche = _entete.operateur;
    r.signatureDroite = QStringLiteral("Signature du client");
    r.nomDroite = texte("client");
    r.legendeQr = QStringLiteral("Scannez pour vérifier");
    return r.construire(QStringLiteral("Opération de change"));
}

QByteArray ImpressionTransactionChange::_createPdfThermique() const
{
    RecuRouleau r;
    r.largeur = LargeurTicket::largeurPdfOu(largeurRouleau);
    r.hauteurPage = hauteurRouleau;
    r.calque = CachetRecu::calque(r.largeur);
    _entete.poser(r);
    r.titres = {titreRecu};
    r.lignes = {{QStringLiteral("Date:"), heureImpression()},   {QStringLiteral("N° Opération:"), texte("iu")},
                {QStringLiteral("Opérateur:"), _entete.operateur},      {QStringLiteral("Client:"), texte("client")},
                {QStringLiteral("Donne:"), donne()},             {QStringLiteral("Reçoit:"), recu()},
                {QStringLiteral("Taux appliqué:"), taux()}};
    r.texteQr = texte("iu");
    _entete.poserPied(r);
    return r.construire(QStringLiteral("Opération de change"));
}
}
