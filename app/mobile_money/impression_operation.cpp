#include "mobile_money/impression_operation.h"
#include "ecrans_secteur/outils_guichet.h"
#include "impression/cachet_recu.h"
#include "impression/largeur_ticket.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include "services/pdf/recu_pdf.h"
#include "services/preferences_service.h"

namespace zolt {

namespace {
constexpr double largeurRouleauMM = 164.41;   // 58 mm
constexpr double hauteurRouleauMM = 226.77;   // 80 mm

QString heureImpressionMM() { return Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }
}

ImpressionOperation::ImpressionOperation(QVariantMap recu, QWidget* parent)
    : EcranRecu(QStringLiteral("ImpressionOperation"), [this] { return contenu(); }, nullptr, parent), operation(std::move(recu))
{
    _loadInfos();
    redessiner();
}

QString ImpressionOperation::valeur(const char* cle) const { return guichet::texte(operation.value(QString::fromLatin1(cle))); }

bool ImpressionOperation::depot() const { return valeur("type_operation") == QStringLiteral("DEPOT"); }

QString ImpressionOperation::titre() const { return depot() ? QStringLiteral("OPÉRATION DE DÉPÔT") : QStringLiteral("OPÉRATION DE RETRAIT"); }

QString ImpressionOperation::somme(const char* cle) const
{
    return guichet::montant(guichet::nombre(operation.value(QString::fromLatin1(cle)))) + QLatin1Char(' ') + valeur("devise");
}

QString ImpressionOperation::totalTexte() const { return operation.contains(QStringLiteral("total")) ? somme("total") : somme("montant"); }

QString ImpressionOperation::pourcentage() const
{
    return nombres::reelCourt(guichet::nombre(operation.value(QStringLiteral("pourcentage_applique")))) + QLatin1Char('%');
}

void ImpressionOperation::_loadInfos()
{
    _entete = EnteteRecu::lire();
}

QString ImpressionOperation::textePartage() const
{
    const QString tirets(32, QLatin1Char('-'));
    QStringList l{depot() ? QStringLiteral("DÉPÔT MOBILE MONEY") : QStringLiteral("RETRAIT MOBILE MONEY"), tirets,
                  QStringLiteral("Réseau : ") + valeur("reseau"), QStringLiteral("Montant : ") + somme("montant")};
    if (depot())
        l << QString();
    else
        l << QStringLiteral("Frais : ") + somme("frais") << QStringLiteral("Total : ") + totalTexte() << QStringLiteral("Pourcentage : ") + pourcentage();
    l << QStringLiteral("N° Opération : ") + valeur("iu") << QStringLiteral("Client : ") + valeur("client")
      << QStringLiteral("Date : ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")) << QStringLiteral("Opérateur : ") + _entete.operateur << tirets
      << QStringLiteral("Merci de votre confiance");
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

ContenuRecu ImpressionOperation::contenu() const
{
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu d'opération");
    c.titreCarte = depot() ? QStringLiteral("DÉPÔT MOBILE MONEY") : QStringLiteral("RETRAIT MOBILE MONEY");
    c.nomsValeurs = QStringLiteral("recu_");
    c.details = {{QStringLiteral("N° Opération :"), valeur("iu")}, {QStringLiteral("Date :"), heureImpressionMM()},
                 {QStringLiteral("Opérateur :"), _entete.operateur},      {QStringLiteral("Client :"), valeur("client")},
                 {QStringLiteral("Téléphone :"), valeur("tel_client")}, {QStringLiteral("Réseau :"), valeur("reseau")},
                 {QStringLiteral("Montant :"), somme("montant")}};
    if (!depot()) c.details << qMakePair(QStringLiteral("Pourcentage :"), pourcentage()) << qMakePair(QStringLiteral("Frais de retrait :"), somme("frais"));
    c.details << qMakePair(QStringLiteral("Total :"), totalTexte());
    if (!valeur("idtrans_reseau").isEmpty()) c.details << qMakePair(QStringLiteral("ID Trans réseau :"), valeur("idtrans_reseau"));
    c.libelleReimprimer = QStringLiteral("Réimprimer");
    c.erreurImpression = QStringLiteral("Erreur impression: ");
    c.a4 = [this] { return _createPdfA4(); };
    c.rouleau = [this] { return _createPdfThermique(); };
    c.texte = [this] { return textePartage(); };
    c.prefixeTravail = QStringLiteral("Operation_") + valeur("iu") + QLatin1Char('_');
    c.pageRouleau = QSizeF(largeurRouleauMM, hauteurRouleauMM);
    return c;
}

QByteArray ImpressionOperation::_createPdfA4() const
{
    RecuA4 r;
    _entete.poser(r);
    r.libelleTelephone = QStringLiteral("Tel: ");
    r.titre = titre();
    r.texteQr = valeur("iu");
    r.reference = valeur("iu");
    r.infosGauche = {QStringLiteral("Date: ") + heureImpressionMM(), QStringLiteral("Opérateur: ") + _entete.operateur,
                     QStringLiteral("N° Opération: ") + valeur("iu"), QStringLiteral("Réseau: ") + valeur("reseau")};
    r.infosDroite = {QStringLiteral("Client: ") + valeur("client"), QStringLiteral("Tél: ") + valeur("tel_client")};
    r.tableau = {{QStringLiteral("Devise"), valeur("devise")}, {QStringLiteral("Montant"), somme("montant")}};
    if (!depot()) r.tableau << qMakePair(QStringLiteral("Pourcentage"), pourcentage()) << qMakePair(QStringLiteral("Frais de retrait"), somme("frais"));
    r.tableau << qMakePair(QStringLiteral("Total"), totalTexte());
    if (!valeur("idtrans_reseau").isEmpty()) r.tableau << qMakePair(QStringLiteral("ID Trans réseau"), valeur("idtrans_reseau"));
    r.titreCaracteristiques = QStringLiteral("RÉCAPITULATIF");
    r.caracteristiques = {{QStringLiteral("Montant :"), somme("montant")}};
    if (!depot()) r.caracteristiques << qMakePair(QStringLiteral("Frais :"), somme("frais"));
    r.caracteristiques << qMakePair(QStringLiteral("Total :"), totalTexte());
    r.signatureGauche = QStringLiteral("Signature du caissier");
    r.nomGauche = _entete.operateur;
    r.signatureDroite = QStringLiteral("Signature du client");
    r.nomDroite = valeur("client").isEmpty() ? _entete.operateur : valeur("client");
    r.legendeQr = QStringLiteral("Scannez pour vérifier");
    return r.construire(titre());
}

QByteArray ImpressionOperation::_createPdfThermique() const
{
    RecuRouleau r;
    r.largeur = LargeurTicket::largeurPdfOu(largeurRouleauMM);
    r.hauteurPage = hauteurRouleauMM;
    r.calque = CachetRecu::calque(r.largeur);
    _entete.poser(r);
    r.titres = {titre()};
    r.lignes = {{QStringLiteral("Date:"), heureImpressionMM()}, {QStringLiteral("N° Opération:"), valeur("iu")},
                {QStringLiteral("Opérateur:"), _entete.operateur},     {QStringLiteral("Client:"), valeur("client")},
                {QStringLiteral("Téléphone:"), valeur("tel_client")}, {QStringLiteral("Réseau:"), valeur("reseau")},
                {QStringLiteral("Montant:"), somme("montant")}};
    if (!depot()) r.lignes << qMakePair(QStringLiteral("Pourcentage:"), pourcentage()) << qMakePair(QStringLiteral("Frais de retrait:"), somme("frais"));
    r.lignes << qMakePair(QStringLiteral("Total:"), totalTexte());
    if (!valeur("idtrans_reseau").isEmpty()) r.lignes << qMakePair(QStringLiteral("ID Trans:"), valeur("idtrans_reseau"));
    r.texteQr = valeur("iu");
    r.mention = _entete.mention == QStringLiteral("null") ? QString() : _entete.mention;
    r.mentionApplication = _entete.zolt == QStringLiteral("oui");
    return r.construire(titre());
}
}
