/*
 * Shows and prints the receipt of one transaction, held as a map, and starts sending that
 * operation's rows when the screen opens. The constructor loads the logo and the preferences
 * before it redraws, because both PDF builders use them. contenu() describes the card and hands
 * EcranRecu callbacks that make the A4 page, the roll or the plain text on demand. The clock is
 * read when a PDF is built, so the printed date is that of the printing, not of the transaction.
 */
#include "epargne_credit/impression_transaction.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "epargne_credit/operations_screen_state.h"
#include "impression/ticket_recu.h"
#include "impression/cachet_recu.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/logo_telechargement.h"
#include "services/nombres.h"
#include "services/pdf/recu_pdf.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QToolButton>

namespace zolt {

namespace {
// Used both for the page size given in contenu() and for the layout in _createPdfThermique(); the
// two uses must keep the same values or the drawing no longer fits its page.
constexpr double largeurRouleau = 164.40944881889766;
constexpr double hauteurRouleau = 226.7716535433071;

QString champ(const QVariantMap& m, const char* cle) { return texteOuVide(m.value(QString::fromLatin1(cle))); }
double reel(const QVariantMap& m, const char* cle) { return nombres::lireDecimal(m.value(QString::fromLatin1(cle))); }
}

// The label comes from OperationsScreenState, so a wording changed there changes on the receipt
// too.
QString _formatOperation(const QString& code) { return OperationsScreenState::libelleOperation(code); }

// The base class is built before transaction is initialised, so the lambda it receives gives valid
// content only from the constructor's body on. That is why redessiner() is called here, once the
// logo and the preferences are in place.
ImpressionTransaction::ImpressionTransaction(QVariantMap t, QWidget* parent)
    : EcranRecu(QStringLiteral("ImpressionTransaction"), [this] { return contenu(); }, nullptr, parent), transaction(std::move(t))
{
    loadLogo();
    _loadInfos();
    redessiner();
    // Back leads to the sector's home, in this receipt's place.
    if (auto* retour = findChild<QToolButton*>(QStringLiteral("boutonRetour"))) {
        // Its clicks only: a cut of every connection would also cut the one through which the
        // screen reader's cache forgets the button once it is freed.
        QObject::disconnect(retour, &QAbstractButton::clicked, nullptr, nullptr);
        // Without a navigator around the screen, the click does nothing.
        connect(retour, &QToolButton::clicked, this, [this] {
            if (auto* nav = navigateurDe(this)) nav->replaceScreen(this, creerEcran(QStringLiteral("DashboardPage")));
        });
    }
    // The task is not awaited: the sending goes on while the receipt is already on screen.
    envoiOperations();
}

// Prefers "iu" and falls back to the account number: an empty "iu" with account "C12" gives "C12".
// With neither, the result is empty and each caller decides what to show.
QString ImpressionTransaction::reference() const
{
    const QString iu = champ(transaction, "iu");
    return iu.isEmpty() ? champ(transaction, "numero_compte") : iu;
}

// A receipt can do without a logo: no file ends here silently, an unreadable one is logged, and
// data that is not an image leaves _logo null. The format is recognised from the content, not from
// the file's extension.
void ImpressionTransaction::loadLogo()
{
    const QString chemin = fichierLogo(Dossiers::donnees() + QStringLiteral("/img"));
    if (chemin.isEmpty()) return;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        journal(QStringLiteral("Erreur loadLogo: ") + f.errorString());
        return;
    }
    _logo = QImage::fromData(f.readAll());
}

// Keeps the company's details twice. _infosEntreprise carries replacement texts for the A4 page,
// while the separate fields have none and serve the roll: with no "entreprise" preference, the A4
// page is headed "Mon Entreprise" and the roll gets no such text. The values are read once, so a
// later change of preference needs a new receipt screen.
void ImpressionTransaction::_loadInfos()
{
    auto& p = prefs();
    _infosEntreprise = {{"nom", p.texte(QStringLiteral("entreprise"), QStringLiteral("Mon Entreprise"))},
                        {"adresse", p.texte(QStringLiteral("adresse"), QStringLiteral("Adresse non définie"))},
                        {"telephone", p.texte(QStringLiteral("telephone"), QStringLiteral("Non disponible"))},
                        {"infos", p.texte(QStringLiteral("infos"))}};
    _caissier = {{"nom", p.texte(QStringLiteral("nom"))}};
    _entreprise = p.texte(QStringLiteral("entreprise"));
    _adresse = p.texte(QStringLiteral("adresse"));
    _telephone = p.texte(QStringLiteral("telephone"));
    _mentionFacture = p.texte(QStringLiteral("mention_facture"));
    _mentionApplication = p.texte(QStringLiteral("zolt"));
}

ContenuRecu ImpressionTransaction::contenu() const
{
    ContenuRecu c;
    const QString ref = reference();
    c.titre = QStringLiteral("Imprimer");
    c.titreCarte = QStringLiteral("REÇU DE TRANSACTION");
    c.nomsValeurs = QStringLiteral("recu_");
    c.details = {{QStringLiteral("N°: "), ref.isEmpty() ? QStringLiteral("N/A") : ref},
                 {QStringLiteral("Opération"), _formatOperation(champ(transaction, "operation"))},
                 {QStringLiteral("Client"), champ(transaction, "client")}};
    c.libelleTotal = QStringLiteral("Montant");
    // QString::number() ignores the locale: 1500 in USD reads "1500.00 USD", with a point and no
    // grouping of thousands.
    c.total = QString::number(reel(transaction, "montant"), 'f', 2) + QLatin1Char(' ') + champ(transaction, "devise");
    // These callbacks hold this, not a copy of the data, so they must not be called after the
    // screen is destroyed.
    c.a4 = [this] { return _createPdfA4(); };
    c.rouleau = [this] { return _createPdfThermique(); };
    // The plain text takes the reference as it is; the "N/A" above is for the card alone.
    c.texte = [this, ref] {
        return QStringLiteral("REÇU DE TRANSACTION\nN°: ") + ref + QStringLiteral("\n") + _formatOperation(champ(transaction, "operation")) +
               QStringLiteral(": ") + QString::number(reel(transaction, "montant"), 'f', 2) + QLatin1Char(' ') + champ(transaction, "devise") + QLatin1Char('\n');
    };
    c.prefixeTravail = QStringLiteral("Reçu_Transaction_") + ref + QLatin1Char('_');
    // The job's name above is for the file; the dialog the user (and a screen reader) meets says it in words.
    c.titreImpression = (QStringLiteral("Reçu de la transaction ") + ref).trimmed();
    c.libelleReimprimer = QStringLiteral("Imprimer / Réimprimer");
    c.erreurImpression = QStringLiteral("Impossible d'imprimer: ");
    c.pageRouleau = QSizeF(largeurRouleau, hauteurRouleau);
    // An empty map would print a blank receipt, so the automatic printing is kept for a real
    // transaction.
    c.imprimerALOuverture = !transaction.isEmpty();
    return c;
}

// Type and operation go in as the stored codes, such as "retrait", not as the labels printed on
// the page. Whatever reads the code relies on these labels and on the order of the parts.
QString ImpressionTransaction::texteQrA4(const QDateTime& quand) const
{
    return QStringLiteral("ID:") + reference() + QStringLiteral("|DATE:") + quand.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral("|MONTANT:") +
           nombres::reelCourt(reel(transaction, "montant")) + champ(transaction, "devise") + QStringLiteral("|TYPE:") + champ(transaction, "type") +
           QStringLiteral("|OPERATION:") + champ(transaction, "operation");
}

// Shorter than the A4 text: reference, day without the time, then amount joined to the currency,
// with no labels.
QString ImpressionTransaction::texteQrRouleau(const QDateTime& quand) const
{
    return reference() + QLatin1Char('|') + quand.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('|') + nombres::reelCourt(reel(transaction, "montant")) +
           champ(transaction, "devise");
}

QByteArray ImpressionTransaction::_createPdfA4() const
{
    // One reading of the clock serves both the printed date and the QR text, so they agree to the
    // second.
    const QDateTime maintenant = Horloge::maintenant();
    const QString ref = reference();
    const QString client = champ(transaction, "client");
    const QString caissier = _caissier.value(QStringLiteral("nom")).toString();
    RecuA4 r;
    r.taille = [](double t) { return PoliceRecu::auto_(t); };
    r.logo = _logo;
    r.entreprise = _infosEntreprise.value(QStringLiteral("nom")).toString();
    r.adresse = _infosEntreprise.value(QStringLiteral("adresse")).toString();
    r.telephone = _infosEntreprise.value(QStringLiteral("telephone")).toString();
    r.infos = _infosEntreprise.value(QStringLiteral("infos")).toString();
    r.titre = QStringLiteral("REÇU DE TRANSACTION");
    r.reference = ref;
    r.texteQr = texteQrA4(maintenant);
    r.infosGauche = {QStringLiteral("Date: ") + maintenant.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QStringLiteral("Caissier: ") + caissier};
    r.infosDroite = {QStringLiteral("Client: ") + client, QStringLiteral("Réf: ") + ref};
    r.titreDetails = QStringLiteral("DÉTAILS DE LA TRANSACTION");
    r.tableau = {{QStringLiteral("Type d'opération"), champ(transaction, "type")},
                 {QStringLiteral("Produit"), champ(transaction, "produit")},
                 {QStringLiteral("Opération"), _formatOperation(champ(transaction, "operation"))},
                 {QStringLiteral("Référence"), ref}};
    r.montant = QString::number(reel(transaction, "montant"), 'f', 2);
    r.devise = champ(transaction, "devise");
    const QVariantMap details = transaction.value(QStringLiteral("produit_details")).toMap();
    // Without product details the receipt simply has no section on the product's characteristics.
    if (!details.isEmpty()) {
        r.titreCaracteristiques = QStringLiteral("CARACTÉRISTIQUES DU PRODUIT");
        const auto v = [&](const char* cle) { return texteOuVide(details.value(QString::fromLatin1(cle))); };
        // Only the exact type "Credit" gets the loan's lines; every other type gets the savings
        // ones. A "taux" of 5 is printed as "5%".
        if (champ(transaction, "type") == QLatin1String("Credit"))
            r.caracteristiques = {{QStringLiteral("Taux d'intérêt:"), v("taux") + QLatin1Char('%')},
                                  {QStringLiteral("Taux de pénalité:"), v("pourcentage_penalite") + QLatin1Char('%')},
                                  {QStringLiteral("Mode de remboursement:"), v("mode_remboursement")}};
        else
            r.caracteristiques = {{QStringLiteral("Taux DAT:"), v("pourcentage_dat") + QLatin1Char('%')},
                                  {QStringLiteral("Taux de retrait:"), v("pourcentage_retrait") + QLatin1Char('%')},
                                  {QStringLiteral("Fréquence des intérêts:"), v("frequence_interet")}};
    }
    r.signatureGauche = QStringLiteral("Signature du caissier");
    r.nomGauche = caissier;
    r.signatureDroite = QStringLiteral("Signature du client");
    // The signature line needs some name under it, so the word "Client" stands in when the
    // transaction names nobody.
    r.nomDroite = client.isEmpty() ? QStringLiteral("Client") : client;
    r.legendeQr = QStringLiteral("Scannez pour vérifier la transaction");
    return r.construire(QStringLiteral("Reçu de transaction"));
}

// Lays out the narrow receipt from the same map as the A4 page. Here "iu" and the account number
// have a line each, instead of the single reference(), which is used only in the QR text.
QByteArray ImpressionTransaction::_createPdfThermique() const
{
    const QDateTime maintenant = Horloge::maintenant();
    RecuRouleau r = recuRouleau(largeurRouleau, hauteurRouleau);
    r.logo = _logo;
    r.entreprise = _entreprise;
    r.adresse = _adresse;
    r.telephone = _telephone;
    r.titres = {QStringLiteral("REÇU DE PAIEMENT"), champ(transaction, "produit")};
    const QString client = champ(transaction, "client");
    const QString type = champ(transaction, "type"), operation = champ(transaction, "operation");
    r.lignes = {{QStringLiteral("Date:"), maintenant.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))},
                {QStringLiteral("N° Transaction:"), champ(transaction, "iu")},
                {QStringLiteral("Membre:"), client.isEmpty() ? QStringLiteral("Non spécifié") : client},
                {QStringLiteral("N° Compte:"), champ(transaction, "numero_compte")},
                {QStringLiteral("Type:"), champ(transaction, "type_client")},
                {QStringLiteral("Catégorie:"), type},
                {QStringLiteral("Succursale:"), champ(transaction, "succursaleNom")},
                {QStringLiteral("Opération:"), _formatOperation(operation)},
                {QStringLiteral("Mode paiement:"), champ(transaction, "mode_paiement")},
                {QStringLiteral("Caissier:"), _caissier.value(QStringLiteral("nom")).toString()}};
    // The same "frais" value has two readings: a fee on a savings withdrawal, an interest rate on
    // the granting of a credit. The two conditions exclude each other, and any other pair, such as
    // "Epargne" with "depot", prints neither line. A transaction without the key counts as "0".
    const QString frais = transaction.contains(QStringLiteral("frais")) ? nombres::reelCourt(reel(transaction, "frais")) : QStringLiteral("0");
    if (type == QLatin1String("Epargne") && operation == QLatin1String("retrait")) r.lignes.append({QStringLiteral("Frais:"), frais});
    if (type == QLatin1String("Credit") && operation == QLatin1String("octroi")) r.lignes.append({QStringLiteral("Taux intérêt:"), frais});
    r.montant = nombres::montantDeuxDecimales(reel(transaction, "montant"));
    r.devise = champ(transaction, "devise");
    r.texteQr = texteQrRouleau(maintenant);
    r.mention = _mentionFacture;
    // Only the exact preference text "oui" turns this mention on; an unset preference leaves it
    // off.
    r.mentionApplication = _mentionApplication == QLatin1String("oui");
    return r.construire(QStringLiteral("Reçu de paiement"));
}

// The key is read before the wait, and the guard is checked after it, because the user may leave
// the receipt while the rows are being sent.
QCoro::Task<> ImpressionTransaction::envoiOperations()
{
    QPointer<ImpressionTransaction> moi(this);
    const QString iu = champ(transaction, "iu");
    try {
        // Only this operation's rows of the merchant: the receipt's own key, whatever the branch.
        const QVariantList args = QVariantList() << prefs().texte(QStringLiteral("idm")) << iu;
        co_await envoi_operations::envoyer(QStringLiteral("idm = ? AND iu = ?"), args);
        if (moi) BarreMessage::afficher(this, QStringLiteral("opérations synchronisés en ligne avec succès !"), BarreMessage::vert());
    } catch (const std::exception& e) {
        // A failure goes to the journal and not to the user, and the receipt stays usable. This
        // line touches no member, so it needs no check that the screen still exists.
        journal(QStringLiteral("Erreur envoi opération: ") + QString::fromUtf8(e.what()));
    }
    // Set after a success as well as after a logged failure: it says that the attempt is over, not
    // that the rows arrived.
    if (moi) _envoiTermine = true;
}
}
