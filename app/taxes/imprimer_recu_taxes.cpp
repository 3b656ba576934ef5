#include "taxes/imprimer_recu_taxes.h"
#include "impression/largeur_ticket.h"
#include "plateforme/horloge.h"
#include "services/pdf/recu_pdf.h"
#include "services/preferences_service.h"
#include "taxes/outils_taxes.h"

namespace zolt {

namespace {
constexpr double largeurRouleauTaxe = 164.41;   // 58 mm
constexpr double hauteurRouleauTaxe = 226.77;   // 80 mm
const QString separateurTaxe = QStringLiteral("-------------------------");
}

ImprimerRecuTaxesScreen::ImprimerRecuTaxesScreen(QVariantMap op, QWidget* parent)
    : EcranRecu(QStringLiteral("ImprimerRecuTaxesScreen"), [this] { return contenu(); }, nullptr, parent), operation(std::move(op))
{
    _loadInfos();
    redessiner();
}

QString ImprimerRecuTaxesScreen::texte(const char* cle) const { return taxes::texte(operation.value(QString::fromLatin1(cle))); }

void ImprimerRecuTaxesScreen::_loadInfos()
{
    SourceEntete source;
    source.entreprise.clear();
    source.adresse.clear();
    source.telephone.clear();
    source.defautSiVide = false;
    source.cleMention = QStringLiteral("mention_facture_personalise");
    _entete = EnteteRecu::lire(source);
    _succursale = prefs().texte(QStringLiteral("nomsuccursale"));
}

QString ImprimerRecuTaxesScreen::agent() const { return texte("nom_user").isEmpty() ? texte("user") : texte("nom_user"); }

QString ImprimerRecuTaxesScreen::total() const
{
    return taxes::montant(taxes::nombre(operation.value(QStringLiteral("montant")))) + QLatin1Char(' ') + taxes::devise(operation.value(QStringLiteral("devise")));
}

QString ImprimerRecuTaxesScreen::textePartage() const
{
    const QStringList lignes{QStringLiteral("RECU DE PAIEMENT DE TAXE"),
                             separateurTaxe,
                             QStringLiteral("N° Operation: ") + texte("iu"),
                             QStringLiteral("Date: ") + texte("date_operation") + QLatin1Char(' ') + texte("heure"),
                             QStringLiteral("Service: ") + texte("nom_service"),
                             QStringLiteral("Libelle: ") + texte("libelle_taxes"),
                             QStringLiteral("Contribuable: ") + texte("nom_contribuable"),
                             separateurTaxe,
                             QStringLiteral("MONTANT PAYE: ") + total(),
                             QStringLiteral("Mode: ") + texte("mode_paiement"),
                             QStringLiteral("Agent: ") + agent(),
                             separateurTaxe,
                             QStringLiteral("Merci.")};
    return lignes.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

ContenuRecu ImprimerRecuTaxesScreen::contenu() const
{
    const auto ouTiret = [](const QString& v) { return v.isEmpty() ? QStringLiteral("—") : v; };
    ContenuRecu c;
    c.titre = QStringLiteral("Preuve de paiement");
    c.titreCarte = QStringLiteral("Detail de l'operation");
    c.nomsValeurs = QStringLiteral("recu_");
    c.details = {{QStringLiteral("N° Operation"), ouTiret(texte("iu"))},
                 {QStringLiteral("Date"), ouTiret((texte("date_operation") + QLatin1Char(' ') + texte("heure")).trimmed())},
                 {QStringLiteral("Service"), ouTiret(texte("nom_service"))},
                 {QStringLiteral("Libelle"), ouTiret(texte("libelle_taxes"))}};
    if (!texte("nom_contribuable").isEmpty()) {
        c.details.append({QStringLiteral("Contribuable"), texte("nom_contribuable")});
        if (!texte("code_contribuable").isEmpty()) c.details.append({QStringLiteral("Code"), texte("code_contribuable")});
    }
    c.details.append({QStringLiteral("Mode"), ouTiret(texte("mode_paiement"))});
    c.details.append({QStringLiteral("Agent"), ouTiret(agent())});
    c.libelleTotal = QStringLiteral("TOTAL PAYE");
    c.total = total();
    c.libelleReimprimer = QStringLiteral("Reimprimer");
    c.libelleRouleau = QStringLiteral("Format Thermique (58mm)");
    c.erreurImpression = QStringLiteral("Erreur impression: ");
    c.a4 = [this] { return _createPdfA4(); };
    c.rouleau = [this] { return _createPdfThermique(); };
    c.texte = [this] { return textePartage(); };
    c.prefixeTravail = QStringLiteral("Recu_Taxe_");
    c.pageRouleau = QSizeF(largeurRouleauTaxe, hauteurRouleauTaxe);
    return c;
}

QByteArray ImprimerRecuTaxesScreen::_createPdfA4() const
{
    RecuA4 r;
    _entete.poser(r);
    r.entreprise = _entete.entreprise.toUpper();
    QStringList infos;
    if (!_succursale.isEmpty() && _succursale != _entete.entreprise) infos << QStringLiteral("Succursale: ") + _succursale;
    r.infos = infos.join(QLatin1Char('\n'));
    r.libelleTelephone = QStringLiteral("Tel: ");
    r.titre = QStringLiteral("RECU DE PAIEMENT DE TAXE");
    r.texteQr = texte("iu");
    r.reference = texte("iu");
    r.infosGauche = {QStringLiteral("Date: ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QStringLiteral("N° Operation: ") + texte("iu"),
                     QStringLiteral("Agent: ") + agent()};
    if (!texte("nom_contribuable").isEmpty()) r.infosDroite << QStringLiteral("Contribuable: ") + texte("nom_contribuable");
    if (!texte("code_contribuable").isEmpty()) r.infosDroite << QStringLiteral("Code: ") + texte("code_contribuable");
    if (!texte("nom_service").isEmpty()) r.tableau << qMakePair(QStringLiteral("Service"), texte("nom_service"));
    r.tableau << qMakePair(QStringLiteral("Libelle"), texte("libelle_taxes")) << qMakePair(QStringLiteral("Mode de paiement"), texte("mode_paiement"));
    r.libelleMontant = QStringLiteral("TOTAL PAYE");
    r.montant = taxes::montant(taxes::nombre(operation.value(QStringLiteral("montant"))));
    r.devise = taxes::devise(operation.value(QStringLiteral("devise")));
    r.legendeQr = QStringLiteral("Scannez pour verifier");
    _entete.poserPied(r);
    return r.construire(QStringLiteral("Recu de paiement de taxe"));
}

QByteArray ImprimerRecuTaxesScreen::_createPdfThermique() const
{
    RecuRouleau r;
    r.largeur = LargeurTicket::largeurPdfOu(largeurRouleauTaxe);
    r.hauteurPage = hauteurRouleauTaxe;
    _entete.poser(r);
    r.entreprise = _entete.entreprise.toUpper();
    // The branch's name stands alone on the roll, above the address.
    if (!_succursale.isEmpty() && _succursale != _entete.entreprise)
        r.adresse = _entete.adresse.isEmpty() ? _succursale : _succursale + QLatin1Char('\n') + _entete.adresse;
    r.titres = {QStringLiteral("PREUVE DE PAIEMENT")};
    r.lignes = {{QStringLiteral("Date:"), Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm"))}, {QStringLiteral("N° Operation:"), texte("iu")}};
    if (!texte("nom_service").isEmpty()) r.lignes.append({QStringLiteral("Service:"), texte("nom_service")});
    r.lignes.append({QStringLiteral("Libelle:"), texte("libelle_taxes")});
    if (!texte("nom_contribuable").isEmpty()) {
        r.lignes.append({QStringLiteral("Contribuable:"), texte("nom_contribuable")});
        if (!texte("code_contribuable").isEmpty()) r.lignes.append({QStringLiteral("Code:"), texte("code_contribuable")});
    }
    r.lignes.append({QStringLiteral("Mode:"), texte("mode_paiement")});
    r.lignes.append({QStringLiteral("Agent:"), agent()});
    r.libelleMontant = QStringLiteral("TOTAL PAYE:");
    r.montant = taxes::montant(taxes::nombre(operation.value(QStringLiteral("montant"))));
    r.devise = taxes::devise(operation.value(QStringLiteral("devise")));
    r.texteQr = texte("iu");
    _entete.poserPied(r);
    return r.construire(QStringLiteral("Recu de paiement de taxe"));
}
}
