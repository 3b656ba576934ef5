#include "banque_cooperative/impression_coopec_screen.h"
#include "impression/ticket_recu.h"
#include "impression/cachet_recu.h"
#include "impression/largeur_ticket.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include "services/pdf/recu_pdf.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace zolt {

namespace {
constexpr double largeurRouleauCoopec = 164.41;
constexpr double hauteurRouleauCoopec = 226.77;
const QString formatDate = QStringLiteral("dd/MM/yyyy HH:mm:ss");

QLabel* marqueDuplicata(QWidget* parent, const QString& nom, int taille)
{
    auto* l = new QLabel(QStringLiteral("DUPLICATA"), parent);
    l->setObjectName(nom);
    l->setStyleSheet(QStringLiteral("color:#D32F2F;font-weight:bold;font-size:%1pt;").arg(taille));
    return l;
}
}

ImpressionCoopecScreen::ImpressionCoopecScreen(QVariantMap d, bool dup, QWidget* parent)
    : EcranRecu(QStringLiteral("ImpressionCoopecScreen"), [this] { return contenu(); }, nullptr, parent), donnees(std::move(d)), duplicata(dup)
{
    _loadInfos();
    loadLogo();
    redessiner();
    if (duplicata) {
        // The bar's title is followed by the mark; the summary shows it under its heading.
        if (auto* barre = findChild<QFrame*>(QStringLiteral("barreEcran")); barre && barre->layout())
            static_cast<QBoxLayout*>(barre->layout())->insertWidget(2, marqueDuplicata(barre, QStringLiteral("duplicataBarre"), 12));
        if (auto* carte = findChild<QFrame*>(QStringLiteral("carteDetail")))
            static_cast<QBoxLayout*>(carte->layout())->insertWidget(1, marqueDuplicata(carte, QStringLiteral("duplicataCarte"), 18));
    }
}

void ImpressionCoopecScreen::_loadInfos()
{
    SourceEntete source;
    source.entreprise = QStringLiteral("Do Ruvave");
    source.logo = false;   // read by loadLogo()
    _entete = EnteteRecu::lire(source);
}

void ImpressionCoopecScreen::loadLogo() { _entete.lireLogo(); }

QString ImpressionCoopecScreen::devise() const
{
    const QString d = texteOuVide(donnees.value(QStringLiteral("devise")));
    return valeurVide(donnees.value(QStringLiteral("devise"))) ? QStringLiteral("USD") : d;
}

QString ImpressionCoopecScreen::montant() const { return nombres::montantDeuxDecimales(nombres::lireDecimal(donnees.value(QStringLiteral("montant")))); }

QString ImpressionCoopecScreen::texteQr(const QDateTime& quand) const
{
    return QStringList{texteOuVide(donnees.value(QStringLiteral("idtrans"))), texteOuVide(donnees.value(QStringLiteral("nomMembre"))),
                       nombres::reelCourt(nombres::lireDecimal(donnees.value(QStringLiteral("montant")))), texteOuVide(donnees.value(QStringLiteral("devise"))),
                       quand.toString(formatDate)}
        .join(QLatin1Char('|'));
}

QString ImpressionCoopecScreen::textePartage(const QDateTime& quand) const
{
    const auto v = [this](const char* cle) { return texteOuVide(donnees.value(QString::fromLatin1(cle))); };
    const QString trait = QStringLiteral("-------------------");
    const bool sansMention = _entete.mention.isEmpty() || _entete.mention == QLatin1String("null");
    return QStringList{(duplicata ? QStringLiteral("DUPLICATA - ") : QString()) + QStringLiteral("REÇU DE DÉPÔT"),
                       trait,
                       QStringLiteral("N° opération : ") + v("idtrans"),
                       QStringLiteral("Date : ") + quand.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                       QStringLiteral("Membre : ") + v("nomMembre"),
                       QStringLiteral("Tél : ") + v("telephoneMembre"),
                       QStringLiteral("Compte : ") + v("compte"),
                       QStringLiteral("Opérateur : ") + _entete.operateur,
                       trait,
                       QStringLiteral("MONTANT : ") + devise() + QLatin1Char(' ') + montant(),
                       trait,
                       sansMention ? QStringLiteral("Merci pour votre confiance") : _entete.mention}
               .join(QLatin1Char('\n')) +
           QLatin1Char('\n');
}

ContenuRecu ImpressionCoopecScreen::contenu() const
{
    const auto v = [this](const char* cle) { return texteOuVide(donnees.value(QString::fromLatin1(cle))); };
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu de transaction");
    c.titreCarte = QStringLiteral("Récapitulatif");
    c.nomsValeurs = QStringLiteral("recu_");
    c.details = {{QStringLiteral("N° opération : "), v("idtrans")},  {QStringLiteral("Membre : "), v("nomMembre")},
                 {QStringLiteral("Téléphone : "), v("telephoneMembre")}, {QStringLiteral("Compte : "), v("compte")},
                 {QStringLiteral("Montant : "), devise() + QLatin1Char(' ') + montant()}, {QStringLiteral("Opérateur : "), _entete.operateur}};
    c.libelleReimprimer = QStringLiteral("Réimprimer");
    c.libelleRouleau = QStringLiteral("Format Thermique (58mm)");
    c.erreurImpression = QStringLiteral("Erreur impression: ");
    c.a4 = [this] { return _createPdfA4(); };
    c.rouleau = [this] { return _createPdfThermique(); };
    c.texte = [this] { return textePartage(Horloge::maintenant()); };
    c.prefixeTravail = QStringLiteral("Reçu_") + v("idtrans") + QLatin1Char('_');
    c.imprimerALOuverture = !donnees.isEmpty();
    return c;
}

QByteArray ImpressionCoopecScreen::_createPdfA4() const
{
    const auto v = [this](const char* cle) { return texteOuVide(donnees.value(QString::fromLatin1(cle))); };
    const QDateTime maintenant = Horloge::maintenant();
    RecuA4 r;
    _entete.poser(r);
    r.libelleTelephone = QStringLiteral("Tel: ");
    if (duplicata) r.marque = QStringLiteral("DUPLICATA");
    r.titre = QStringLiteral("REÇU DE DÉPÔT");
    r.reference = v("idtrans");
    r.texteQr = texteQr(maintenant);
    r.infosGauche = {QStringLiteral("Date: ") + maintenant.toString(formatDate), QStringLiteral("Opérateur: ") + _entete.operateur,
                     QStringLiteral("N° opération: ") + v("idtrans")};
    r.infosDroite = {QStringLiteral("Membre: ") + v("nomMembre"), QStringLiteral("Tél: ") + v("telephoneMembre"), QStringLiteral("Compte: ") + v("compte")};
    r.montant = montant();
    r.devise = devise();
    r.signatureGauche = QStringLiteral("Signature du caissier");
    r.nomGauche = _entete.operateur;
    r.signatureDroite = QStringLiteral("Signature du membre");
    r.nomDroite = v("nomMembre");
    r.legendeQr = QStringLiteral("Scannez pour vérifier");
    return r.construire(QStringLiteral("Reçu de dépôt"));
}

QByteArray ImpressionCoopecScreen::_createPdfThermique() const
{
    const auto v = [this](const char* cle) { return texteOuVide(donnees.value(QString::fromLatin1(cle))); };
    const QDateTime maintenant = Horloge::maintenant();
    RecuRouleau r = recuRouleau(largeurRouleauCoopec, hauteurRouleauCoopec);
    r.logo = _entete.logo;
    r.entreprise = v("entreprise");
    r.adresse = v("adresse");
    r.telephone = v("telephone");
    if (duplicata) r.marque = QStringLiteral("*** DUPLICATA ***");
    r.titres = {QStringLiteral("REÇU DE DÉPÔT")};
    r.lignes = {{QStringLiteral("ID:"), v("idtrans")},          {QStringLiteral("Date:"), maintenant.toString(formatDate)},
                {QStringLiteral("Membre:"), v("nomMembre")},    {QStringLiteral("Téléphone:"), v("telephoneMembre")},
                {QStringLiteral("Compte:"), v("compte")},       {QStringLiteral("Agent:"), v("userAgent")}};
    r.montant = montant();
    r.devise = devise();
    r.texteQr = texteQr(maintenant);
    _entete.poserPied(r);
    return r.construire(QStringLiteral("Reçu de dépôt"));
}
}
