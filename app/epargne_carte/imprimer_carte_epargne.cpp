#include "epargne_carte/imprimer_carte_epargne.h"
#include "epargne_carte/outils_epargne_carte.h"
#include "impression/largeur_ticket.h"
#include "plateforme/horloge.h"
#include "services/nombres.h"
#include "services/pdf/recu_pdf.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"

namespace zolt {

namespace {
constexpr double largeurRouleau = 164.41;   // 58 mm
constexpr double hauteurRouleau = 283.46;   // 100 mm
using epargne_carte::d;
}

ImprimerCarteEpargne::ImprimerCarteEpargne(QVariantMap d, QWidget* parent)
    : EcranRecu(QStringLiteral("ImprimerCarteEpargne"), [this] { return contenu(); }, nullptr, parent), donnees(std::move(d))
{
    _loadInfos();
    redessiner();
}

QString ImprimerCarteEpargne::texte(const char* cle, const QString& defaut) const
{
    const QVariant v = donnees.value(QString::fromLatin1(cle));
    return (!v.isValid() || v.isNull()) ? defaut : texteOuVide(v);
}

QString ImprimerCarteEpargne::_type() const { return texte("type", QStringLiteral("depot")); }
QString ImprimerCarteEpargne::_titre() const { return texte("titre", QStringLiteral("Opération")); }
QString ImprimerCarteEpargne::_devise() const { return texte("devise"); }
double ImprimerCarteEpargne::_mise() const { return d(donnees.value("mise")); }
double ImprimerCarteEpargne::_montant() const { return d(donnees.value("montant")); }
double ImprimerCarteEpargne::_solde() const { return d(donnees.value("solde")); }
int ImprimerCarteEpargne::_nombreCase() const { return int(d(donnees.value("nombre_case"))); }

void ImprimerCarteEpargne::_loadInfos()
{
    SourceEntete source;
    source.entreprise = QStringLiteral("Association");
    source.adresse.clear();
    source.telephone.clear();
    source.defautSiVide = false;
    _entete = EnteteRecu::lire(source);
    _agent = texte("user", _entete.operateur);
}

QList<QPair<QString, QString>> ImprimerCarteEpargne::_lignes() const
{
    const auto argent = [this](double v) { return nombres::montantDeuxDecimales(v) + QLatin1Char(' ') + _devise(); };
    QList<QPair<QString, QString>> l;
    l.append({QStringLiteral("Membre"), texte("membre")});
    if (!texte("telephone").isEmpty()) l.append({QStringLiteral("Téléphone"), texte("telephone")});
    l.append({QStringLiteral("Opération"), _titre()});
    l.append({QStringLiteral("N° Carte"), texte("numero")});
    l.append({QStringLiteral("Mise"), argent(_mise())});
    if (!texte("mois").isEmpty() || !texte("annee").isEmpty())
        l.append({QStringLiteral("Période"), (texte("mois") + QLatin1Char(' ') + texte("annee")).trimmed()});
    if (_type() == QLatin1String("depot")) l.append({QStringLiteral("Nombre de cases"), QString::number(_nombreCase())});
    l.append({QStringLiteral("Montant"), argent(_montant())});
    l.append({QStringLiteral("Solde"), argent(_solde())});
    l.append({QStringLiteral("Date"), texte("date_operation")});
    l.append({QStringLiteral("Agent"), _agent});
    l.append({QStringLiteral("N° Reçu"), texte("iu")});
    return l;
}

QString ImprimerCarteEpargne::textePartage() const
{
    const auto argent = [this](double v) { return nombres::montantDeuxDecimales(v) + QLatin1Char(' ') + _devise(); };
    const QString trait = QStringLiteral("-------------------");
    QString t = QStringLiteral("REÇU - ") + _titre().toUpper() + QStringLiteral(" — ") + _entete.entreprise + QLatin1Char('\n') + trait +
                QStringLiteral("\nMembre : ") + texte("membre") + QStringLiteral("\nN° Carte : ") + texte("numero") + QStringLiteral("\nMise : ") + argent(_mise()) +
                QLatin1Char('\n');
    if (_type() == QLatin1String("depot")) t += QStringLiteral("Nombre de cases : ") + QString::number(_nombreCase()) + QLatin1Char('\n');
    t += QStringLiteral("Montant : ") + argent(_montant()) + QStringLiteral("\nSolde : ") + argent(_solde()) + QStringLiteral("\nDate : ") + texte("date_operation") +
         QStringLiteral("\nAgent : ") + _agent + QStringLiteral("\nN° Reçu : ") + texte("iu") + QLatin1Char('\n') + trait + QStringLiteral("\nMerci de votre confiance\n");
    return t;
}

ContenuRecu ImprimerCarteEpargne::contenu() const
{
    ContenuRecu c;
    c.titre = QStringLiteral("Reçu d'opération");
    c.titreCarte = QStringLiteral("Détail - ") + _titre();
    c.nomsValeurs = QStringLiteral("recu_");
    for (const auto& [libelle, valeur] : _lignes()) c.details.append({libelle + QStringLiteral(" :"), valeur});
    c.libelleReimprimer = QStringLiteral("Réimprimer");
    c.libelleRouleau = QStringLiteral("Format Thermique (58mm)");
    c.erreurImpression = QStringLiteral("Erreur impression: ");
    c.a4 = [this] { return _createPdfA4(); };
    c.rouleau = [this] { return _createPdfThermique(); };
    c.texte = [this] { return textePartage(); };
    c.prefixeTravail = QStringLiteral("Recu_epargne_");
    c.pageRouleau = QSizeF(largeurRouleau, hauteurRouleau);
    return c;
}

QByteArray ImprimerCarteEpargne::_createPdfA4() const
{
    RecuA4 r;
    _entete.poser(r);
    r.libelleTelephone = QStringLiteral("Tel: ");
    r.titre = QStringLiteral("REÇU - ") + _titre().toUpper();
    r.texteQr = texte("iu");
    r.reference = texte("iu");
    r.infosGauche = {QStringLiteral("Date d'édition : ") + Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm")), QStringLiteral("Agent : ") + _agent};
    r.tableau = _lignes();
    r.legendeQr = QStringLiteral("Scannez pour vérifier");
    return r.construire(QStringLiteral("Reçu d'opération"));
}

QByteArray ImprimerCarteEpargne::_createPdfThermique() const
{
    RecuRouleau r;
    r.largeur = LargeurTicket::largeurPdfOu(largeurRouleau);
    r.hauteurPage = hauteurRouleau;
    _entete.poser(r);
    r.titres = {QStringLiteral("REÇU - ") + _titre().toUpper()};
    for (const auto& [libelle, valeur] : _lignes()) r.lignes.append({libelle + QLatin1Char(':'), valeur});
    r.texteQr = texte("iu");
    _entete.poserPied(r);
    return r.construire(QStringLiteral("Reçu d'opération"));
}
}
