#include "location/impression_location.h"
#include "impression/ticket_recu.h"
#include "impression/cachet_recu.h"
#include "impression/largeur_ticket.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include "services/pdf/recu_pdf.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"

namespace zolt {

namespace {
constexpr double largeurRouleau = 164.40944881889766;
constexpr double hauteurRouleau = 226.7716535433071;
const QString titreRecu = QStringLiteral("REÇU DE LOCATION");
const QString tirets = QString(19, QLatin1Char('-'));
}

ImpressionLocation::ImpressionLocation(QVariantMap r, QWidget* parent)
    : EcranRecu(QStringLiteral("ImpressionLocation"), [this] { return contenu(); }, nullptr, parent), recu(std::move(r))
{
    loadLogo();
    _loadInfos();
    redessiner();
}

QString ImpressionLocation::devise() const
{
    const QString d = texteOuVide(recu.value(QStringLiteral("devise")));
    return d.isEmpty() ? QStringLiteral("USD") : d;
}

QString ImpressionLocation::montant(const char* cle) const
{
    return devise() + QLatin1Char(' ') + nombres::montantDeuxDecimales(nombres::lireDecimal(recu.value(QString::fromLatin1(cle))));
}

void ImpressionLocation::loadLogo() { _entete.lireLogo(); }

void ImpressionLocation::_loadInfos()
{
    SourceEntete source;
    source.defautSiVide = false;
    source.logo = false;   // read by loadLogo()
    _entete = EnteteRecu::lire(source);
}

QString ImpressionLocation::texteQr(const QDateTime& quand) const
{
    return QStringList{texteOuVide(recu.value(QStringLiteral("numero_contrat"))), texteOuVide(recu.value(QStringLiteral("client"))),
                       nombres::montantDeuxDecimales(nombres::lireDecimal(recu.value(QStringLiteral("total_paye")))),
                       nombres::montantDeuxDecimales(nombres::lireDecimal(recu.value(QStringLiteral("reste")))),
                       quand.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))}
        .join(QLatin1Char('|'));
}

QString ImpressionLocation::textePartageAt(const QDateTime& quand) const
{
    const auto v = [this](const char* c) { return texteOuVide(recu.value(QString::fromLatin1(c))); };
    QStringList l = {titreRecu, tirets,
                     QStringLiteral("N° Contrat : ") + v("numero_contrat"),
                     QStringLiteral("Client : ") + v("client"),
                     QStringLiteral("Tél : ") + v("telephone"),
                     QStringLiteral("Article : ") + v("article"),
                     QStringLiteral("Période : ") + v("date_debut") + QStringLiteral(" - ") + v("date_fin_prevue"),
                     tirets,
                     QStringLiteral("Total prévu : ") + montant("total_prevu"),
                     QStringLiteral("Total déjà payé : ") + montant("total_paye"),
                     QStringLiteral("Paiement aujourd'hui : ") + montant("montant_paye_maintenant"),
                     QStringLiteral("Reste à payer : ") + montant("reste"),
                     tirets,
                     QStringLiteral("Date : ") + quand.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                     QStringLiteral("Opérateur : ") + _entete.operateur,
                     QStringLiteral("Merci de votre confiance\n")};
    return l.join(QLatin1Char('\n'));
}

ContenuRecu ImpressionLocation::contenu() const
{
    const auto v = [this](const char* c) { return texteOuVide(recu.value(QString::fromLatin1(c))); };
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu de location");
    c.titreCarte = QStringLiteral("Récapitulatif");
    c.nomsValeurs = QStringLiteral("location_");
    c.details = {{QStringLiteral("N° Contrat :"), v("numero_contrat")}, {QStringLiteral("Client :"), v("client")},
                 {QStringLiteral("Téléphone :"), v("telephone")},        {QStringLiteral("Article :"), v("article")},
                 {QStringLiteral("Catégorie :"), v("categorie")},        {QStringLiteral("Type :"), v("type_tarif")},
                 {QStringLiteral("Quantité :"), v("quantite")},          {QStringLiteral("Début :"), v("date_debut")},
                 {QStringLiteral("Fin prévue :"), v("date_fin_prevue")}, {QStringLiteral("Total prévu :"), montant("total_prevu")},
                 {QStringLiteral("Total déjà payé :"), montant("total_paye")},
                 {QStringLiteral("Paiement aujourd'hui :"), montant("montant_paye_maintenant")}};
    c.libelleTotal = QStringLiteral("Reste à payer :");
    c.total = montant("reste");
    c.libelleReimprimer = QStringLiteral("Réimprimer");
    c.erreurImpression = QStringLiteral("Erreur impression: ");
    c.a4 = [this] { return _createPdfA4(); };
    c.rouleau = [this] { return _createPdfThermique(); };
    c.texte = [this] { return textePartageAt(Horloge::maintenant()); };
    c.prefixeTravail = QStringLiteral("Reçu_Location_");
    c.pageRouleau = QSizeF(largeurRouleau, hauteurRouleau);
    c.imprimerALOuverture = !recu.isEmpty();
    return c;
}

QByteArray ImpressionLocation::_createPdfA4() const
{
    const auto v = [this](const char* c) { return texteOuVide(recu.value(QString::fromLatin1(c))); };
    const QDateTime maintenant = Horloge::maintenant();
    RecuA4 r;
    _entete.poser(r);
    r.titre = titreRecu;
    r.reference = v("numero_contrat");
    r.texteQr = texteQr(maintenant);
    r.infosGauche = {QStringLiteral("Date: ") + maintenant.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QStringLiteral("Opérateur: ") + _entete.operateur};
    r.infosDroite = {QStringLiteral("Client: ") + v("client"), QStringLiteral("Tél: ") + v("telephone")};
    r.tableau = {{QStringLiteral("N° Contrat"), v("numero_contrat")}, {QStringLiteral("Article"), v("article")},
                 {QStringLiteral("Catégorie"), v("categorie")},        {QStringLiteral("Type tarif"), v("type_tarif")},
                 {QStringLiteral("Durée"), v("quantite")},              {QStringLiteral("Date début"), v("date_debut")},
                 {QStringLiteral("Date fin prévue"), v("date_fin_prevue")}};
    r.titreCaracteristiques = QStringLiteral("MONTANTS");
    r.caracteristiques = {{QStringLiteral("Total prévu"), montant("total_prevu")},
                          {QStringLiteral("Total déjà payé"), montant("total_paye")},
                          {QStringLiteral("Paiement aujourd'hui"), montant("montant_paye_maintenant")},
                          {QStringLiteral("Reste à payer"), montant("reste")}};
    r.libelleMontant = QStringLiteral("MONTANT ENCAISSÉ AUJOURD'HUI");
    r.montant = nombres::montantDeuxDecimales(nombres::lireDecimal(recu.value(QStringLiteral("montant_paye_maintenant"))));
    r.devise = devise();
    r.signatureGauche = QStringLiteral("Signature du caissier");
    r.nomGauche = _entete.operateur;
    r.signatureDroite = QStringLiteral("Signature du client");
    r.nomDroite = v("client");
    return r.construire(QStringLiteral("Reçu de location"));
}

QByteArray ImpressionLocation::_createPdfThermique() const
{
    const auto v = [this](const char* c) { return texteOuVide(recu.value(QString::fromLatin1(c))); };
    const QDateTime maintenant = Horloge::maintenant();
    RecuRouleau r = recuRouleau(largeurRouleau, hauteurRouleau);
    r.logo = _entete.logo;
    r.entreprise = _entete.entreprise;
    r.adresse = _entete.adresse;
    r.telephone = _entete.telephone;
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
                {QStringLiteral("Total prévu:"), montant("total_prevu")},
                {QStringLiteral("Total déjà payé:"), montant("total_paye")},
                {QStringLiteral("Paiement aujourd'hui:"), montant("montant_paye_maintenant")},
                {QStringLiteral("Reste à payer:"), montant("reste")}};
    r.libelleMontant = QStringLiteral("MONTANT ENCAISSÉ");
    r.montant = nombres::montantDeuxDecimales(nombres::lireDecimal(recu.value(QStringLiteral("montant_paye_maintenant"))));
    r.devise = devise();
    r.texteQr = texteQr(maintenant);
    _entete.poserPied(r);
    return r.construire(QStringLiteral("Reçu de location"));
}
}
