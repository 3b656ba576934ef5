/*
 * Describes two product catalogues, credit and savings, as settings for the generic catalogue
 * screen they inherit from. `reglagesCoopec` fills what both share, then a static method per
 * catalogue adds its categories, inputs, checks, exchange columns and display lambdas. The
 * finished settings go up through the constructors, so a change in behaviour is mostly a change of
 * a value or lambda here. The lambdas are stored in the settings and run later, so they own copies
 * of what they use. Column names recur in several lists and must be spelled alike in each.
 */
#include "banque_cooperative/produits_coopec_screen.h"
#include "services/database_service.h"
#include "services/texte_valeur.h"
#include <QColor>

namespace zolt {

namespace {
using Sorte = ChampCatalogue::Sorte;

// What both catalogues share: the merchant's table with its own flag, a trimmed name tested
// against the table, the download matched on (`iu`, `idm`), no send after a save, and the
// texts of the form and of the deletion.
ReglagesCatalogue reglagesCoopec(const QString& nomEcran, const QString& table, const QString& titre)
{
    // Settings not assigned here keep the defaults of `ReglagesCatalogue`, and the caller may
    // still overwrite what it receives, since the object is returned by value.
    ReglagesCatalogue r;
    r.nomEcran = nomEcran;
    r.table = table;
    r.titreEcran = titre;
    r.colonneNom = QStringLiteral("nom");
    r.colonnesRecherche = {QStringLiteral("nom")};
    r.parSuccursale = false;
    r.colonneEtat = QStringLiteral("delete_status");
    // Rows carry 0 while in use and 1 once deleted. The merge default for `delete_status` further
    // down is the same 0, so the two values must change together.
    r.etatVivant = 0;
    r.etatSupprime = 1;
    r.ordre = QStringLiteral("id DESC");
    r.rechargerALaFrappe = false;
    r.rognerNom = true;
    r.doublonSurTable = true;
    r.envoiApresModification = false;
    r.afficherErreurEnvoi = true;
    r.roleAvantConfirmation = true;
    r.titreAjout = QStringLiteral("Nouveau produit");
    r.titreModif = QStringLiteral("Modifier produit");
    r.libelleNomAjout = r.libelleNomModif = QStringLiteral("Nom *");
    r.libelleCategorie = QStringLiteral("Catégorie *");
    r.rangCategorie = 2;
    r.boutonAjout = QStringLiteral("Ajouter");
    r.messageAjout = QStringLiteral("Produit ajouté avec succès");
    r.messageModif = QStringLiteral("Produit modifié avec succès");
    r.messageDoublonModif = QStringLiteral("Un autre produit porte déjà ce nom !");
    r.messageSuppression = QStringLiteral("Produit supprimé");
    r.titreConfirmation = QStringLiteral("Confirmation");
    r.texteConfirmation = QStringLiteral("Voulez-vous vraiment supprimer ce produit ?");
    // A pair of columns identifies a row in the merge; neither of them appears in the
    // `colonnesFusion` lists of the two catalogues.
    r.cleFusion = {QStringLiteral("iu"), QStringLiteral("idm")};
    r.defautsFusion = {{QStringLiteral("delete_status"), 0}};
    r.ecranRetour = QStringLiteral("DashboardCoopecScreen");
    r.badgeLettre = true;
    return r;
}

// Keeps the order of the inputs, so the list of visible columns follows the form's own
// declaration.
QStringList colonnesDe(const QList<ChampCatalogue>& champs)
{
    QStringList l;
    for (const auto& c : champs) l << c.colonne;
    return l;
}

// Required inputs: non-empty as typed (blanks count), and a category.
std::function<std::optional<QString>(const QString&, const QString&, const QMap<QString, QString>&)> verifierRequis(QStringList colonnes)
{
    // The returned check outlives this call and therefore keeps its own copy of the column list.
    // It answers with no value when the form may be saved, and with the text to show when it is
    // refused.
    return [colonnes](const QString& nom, const QString& categorie, const QMap<QString, QString>& s) -> std::optional<QString> {
        bool rempli = !nom.isEmpty() && !categorie.isEmpty();
        // A column missing from the map reads as an empty text and so counts as not filled. With a
        // rate of "5" and an empty duration, a credit product is refused; a name made of one blank
        // passes this test.
        for (const QString& c : colonnes) rempli = rempli && !s.value(c).isEmpty();
        if (!rempli) return QStringLiteral("Veuillez remplir les champs obligatoires.");
        return std::nullopt;
    };
}

// Gives a map with an empty text for each named column. It serves the account columns, which the
// rows carry although the form has no input for them.
QVariantMap textesVides(std::initializer_list<const char*> colonnes)
{
    QVariantMap m;
    for (const char* c : colonnes) m.insert(QString::fromLatin1(c), QString());
    return m;
}

QString texteDe(const QVariantMap& l, const char* c) { return texteOuVide(l.value(QString::fromLatin1(c))); }

// A duration in months: a whole count, a century at most.
constexpr double dureeMaximale = 1200;

// The study fee, optional: a percentage when its kind says so, else money of its chosen currency.
nombres::Saisie fraisEtude(const QString& texte, const QMap<QString, QString>& s)
{
    // The rule for this amount depends on two other inputs, hence a function instead of a fixed
    // rule. With the kind "POURCENTAGE" the chosen currency plays no part; with "FIXE", or no kind
    // at all, the text is read as money in `devise_frais_etude`. In the second case an empty text
    // stands for zero.
    if (s.value(QStringLiteral("type_frais_etude")) == QLatin1String("POURCENTAGE")) return nombres::lireSaisie(texte, ChampCatalogue::pourcentage(true));
    return nombres::lireSaisieMontant(texte, s.value(QStringLiteral("devise_frais_etude")), {.videVautZero = true});
}
}

// The settings are taken by value and moved on, so they must not be read here after the base class
// has been built.
ProduitsCoopecScreen::ProduitsCoopecScreen(ReglagesCatalogue reglages, QWidget* parent) : CatalogueProduitsScreen(std::move(reglages), parent) {}

QCoro::Task<> ProduitsCoopecScreen::_refreshProduits()
{
    // The screen can be closed during the wait for the database, so the pointer is tested before
    // the reload touches any member.
    QPointer<ProduitsCoopecScreen> moi(this);
    co_await DatabaseService::instance().database();
    if (!moi) co_return;
    refreshProduits();
}

// Static, because the constructor needs the result for its base class, before there is an object
// to call a method on.
ReglagesCatalogue ProduitCreditCoopecScreen::reglagesCreditCoopec()
{
    ReglagesCatalogue r = reglagesCoopec(QStringLiteral("ProduitCreditCoopecScreen"), QStringLiteral("credit_produit"), QStringLiteral("Produits de crédit"));
    r.categories = {QStringLiteral("CREDIT COURT TERME"), QStringLiteral("COURT MOYEN TERME"), QStringLiteral("CREDIT LONG TERME")};
    // Each entry gives column, label, kind of input, choices and reading rule, in that order.
    // `frais_etude` leaves the fixed rule empty and names `fraisEtude` as its reader instead.
    // Inputs without a star pass `true` to the percentage rule, unlike the required rate. The
    // order here is also the order given to `champsVisibles`.
    r.champs = {{QStringLiteral("taux_interet"), QStringLiteral("Taux d'intérêt (%) *"), Sorte::Nombre, {}, ChampCatalogue::pourcentage()},
                {QStringLiteral("duree"), QStringLiteral("Durée (en mois) *"), Sorte::Entier, {}, ChampCatalogue::entier(dureeMaximale)},
                {QStringLiteral("penalite_credit"), QStringLiteral("Pénalité (%)"), Sorte::Nombre, {}, ChampCatalogue::pourcentage(true)},
                {QStringLiteral("frais_etude"), QStringLiteral("Frais d'étude"), Sorte::Nombre, {}, {}, fraisEtude},
                {QStringLiteral("devise_frais_etude"), QStringLiteral("Devise frais d'étude"), Sorte::Choix, {"FC", "USD", "EUR"}},
                {QStringLiteral("mode_remboursement"), QStringLiteral("Mode de remboursement"), Sorte::Choix, {"DEGRESSIF", "CONSTANT"}},
                {QStringLiteral("type_frais_etude"), QStringLiteral("Type frais d'étude"), Sorte::Choix, {"FIXE", "POURCENTAGE"}},
                {QStringLiteral("modalite_application_penalite"), QStringLiteral("Modalité application pénalité"), Sorte::Choix, {"JOURNALIER", "MENSUEL", "ANNUEL"}},
                {QStringLiteral("type_credit"), QStringLiteral("Type de crédit"), Sorte::Choix, {"ORDINAIRE", "URGENT", "SCOLAIRE"}},
                {QStringLiteral("commentaire"), QStringLiteral("Commentaire"), Sorte::Paragraphe, {}},
                {QStringLiteral("origine_fonds"), QStringLiteral("Origine des fonds"), Sorte::Texte, {}}};
    // Every input is shown, whatever the category.
    r.champsVisibles = [colonnes = colonnesDe(r.champs)](const QString&) { return colonnes; };
    // Matches the stars in the labels: rate and duration, on top of the name and category that
    // `verifierRequis` tests in any case. Making another input required means changing both its
    // label and this list.
    r.verifier = verifierRequis({QStringLiteral("taux_interet"), QStringLiteral("duree")});
    r.refusSuppression = QStringLiteral("Seul un administrateur peut supprimer un produit de crédit.");
    // One map serves twice, as extra columns of a new product and as the start of the insertion
    // defaults, so both ways of creating a row give these accounts the same empty text.
    const QVariantMap comptes = textesVides({"sous_compte_credit_produit_credit", "sous_compte_credit_interet_produit_credit", "sous_compte_credit_pourcent_penalite",
                                             "sous_compte_credit_frais_etude", "compte_secondaire_credit", "compte_interet_secondaire", "compte_interet_indiv",
                                             "compte_penalite", "compte_penalite_indiv"});
    r.colonnesAjout = comptes;
    r.scriptEnvoi = QStringLiteral("/zolt/mob/sync_produits_credit.php");
    r.champEnvoi = QStringLiteral("produits_credit");
    r.scriptReception = QStringLiteral("/zolt/mob/recuperer_produits_credit.php");
    // Names the form's columns with the name and category, then `sys` and `delete_status`. The
    // account columns are left out and appear only in the insertion defaults.
    r.colonnesFusion = {"nom", "taux_interet", "duree", "categorie", "penalite_credit", "frais_etude", "devise_frais_etude", "mode_remboursement",
                        "type_frais_etude", "modalite_application_penalite", "type_credit", "commentaire", "origine_fonds", "sys", "delete_status"};
    // This is a copy: the defaults added to it below do not reach `colonnesAjout`, which keeps the
    // account columns alone.
    r.defautsInsertion = comptes;
    for (const char* c : {"devise_frais_etude", "mode_remboursement", "type_frais_etude", "modalite_application_penalite", "type_credit", "commentaire", "origine_fonds", "sys"})
        r.defautsInsertion.insert(QString::fromLatin1(c), QString());
    // Amounts default to a number rather than to the empty text used for the columns above, so
    // that they keep a numeric type.
    r.defautsInsertion.insert(QStringLiteral("penalite_credit"), 0.0);
    r.defautsInsertion.insert(QStringLiteral("frais_etude"), 0.0);
    r.messageEnvoi = QStringLiteral("Produits de crédit synchronisés en ligne avec succès !");
    r.messageReception = QStringLiteral("Produits de crédit importés avec succès !");
    r.messageAucun = QStringLiteral("Aucun produit de crédit trouvé");
    // For a rate that `nombre` writes as 5 and a duration of 12, the text is "Taux: 5% | Durée: 12
    // mois".
    r.sousTitre = [](const QVariantMap& l) {
        return QStringList{QStringLiteral("Taux: ") + CatalogueProduitsScreen::nombre(l.value(QStringLiteral("taux_interet"))) + QStringLiteral("% | Durée: ") + texteDe(l, "duree") + QStringLiteral(" mois")};
    };
    r.aDroite = [](const QVariantMap& l) { return QStringList{texteDe(l, "categorie")}; };
    r.icone = [](const QVariantMap&) { return qMakePair(QStringLiteral("credit_card"), QColor(0x1E, 0x88, 0xE5)); };
    return r;
}

// Follows the same steps as the credit catalogue on the table `epargne_produit`; the notes there
// on the order of an entry and on the starred labels hold here too.
ReglagesCatalogue ProduitEpargneCoopecScreen::reglagesEpargneCoopec()
{
    ReglagesCatalogue r = reglagesCoopec(QStringLiteral("ProduitEpargneCoopecScreen"), QStringLiteral("epargne_produit"), QStringLiteral("Produits d'épargne"));
    r.categories = {QStringLiteral("EPARGNE"), QStringLiteral("DEPOT A TERME")};
    // One list of periods feeds both the unit of the rate and the way it is applied, so the two
    // choices cannot drift apart.
    const QStringList periodes{QStringLiteral("MENSUEL"), QStringLiteral("TRIMESTRIEL"), QStringLiteral("ANNUEL")};
    r.champs = {{QStringLiteral("taux_interet"), QStringLiteral("Taux d'intérêt (%) *"), Sorte::Nombre, {}, ChampCatalogue::pourcentage()},
                {QStringLiteral("pourcentage_retrait"), QStringLiteral("Pourcentage de retrait (%)"), Sorte::Nombre, {}, ChampCatalogue::pourcentage(true)},
                {QStringLiteral("duree_interet"), QStringLiteral("Durée intérêt (mois)"), Sorte::Entier, {}, ChampCatalogue::entier(dureeMaximale, true)},
                {QStringLiteral("unite_taux_interet"), QStringLiteral("Unité taux intérêt"), Sorte::Choix, periodes},
                {QStringLiteral("type_epargne"), QStringLiteral("Type d'épargne"), Sorte::Choix, {"ORDINAIRE", "BLOQUEE", "SCOLARITE"}},
                {QStringLiteral("penalite_rupture"), QStringLiteral("Pénalité de rupture"), Sorte::Nombre, {}, {.videVautZero = true}},
                {QStringLiteral("unite_penalite"), QStringLiteral("Unité pénalité"), Sorte::Choix, {"JOUR", "MOIS", "AN"}},
                {QStringLiteral("modalite_application_taux_interet"), QStringLiteral("Modalité application taux"), Sorte::Choix, periodes},
                {QStringLiteral("role"), QStringLiteral("Rôle"), Sorte::Choix, {"Principal", "Secondaire"}}};
    // Every input is shown, whatever the category.
    r.champsVisibles = [colonnes = colonnesDe(r.champs)](const QString&) { return colonnes; };
    // The rate is the one starred input in this form, next to name and category.
    r.verifier = verifierRequis({QStringLiteral("taux_interet")});
    // One choice of savings type fills both of its columns.
    r.completer = [](QVariantMap& v) { v.insert(QStringLiteral("type"), v.value(QStringLiteral("type_epargne"))); };
    r.refusSuppression = QStringLiteral("Seul un administrateur peut supprimer un produit d'épargne.");
    const QVariantMap comptes = textesVides({"sous_compte_credit_taux_interet", "sous_compte_credit_penalite", "sous_compte_credit_pourcent_retrait",
                                             "sous_compte_credit_produit_epargne"});
    r.colonnesAjout = comptes;
    r.scriptEnvoi = QStringLiteral("/zolt/mob/sync_produits_epargne.php");
    r.champEnvoi = QStringLiteral("produits_epargne");
    r.scriptReception = QStringLiteral("/zolt/mob/recuperer_produits_epargneCoopec.php");
    // Lists both `type` and `type_epargne`, the two columns that `completer` fills from a single
    // choice.
    r.colonnesFusion = {"nom",           "type",           "taux_interet",
                        "pourcentage_retrait", "categorie", "duree_interet",
                        "unite_taux_interet", "type_epargne", "penalite_rupture",
                        "unite_penalite", "modalite_application_taux_interet", "role",
                        "sys",           "delete_status"};
    r.defautsInsertion = comptes;
    for (const char* c : {"unite_taux_interet", "type_epargne", "unite_penalite", "modalite_application_taux_interet", "role", "sys"})
        r.defautsInsertion.insert(QString::fromLatin1(c), QString());
    // A whole 0 for the count of months and 0.0 for the penalty, in line with the kinds `Entier`
    // and `Nombre` of their inputs.
    r.defautsInsertion.insert(QStringLiteral("duree_interet"), 0);
    r.defautsInsertion.insert(QStringLiteral("penalite_rupture"), 0.0);
    r.messageEnvoi = QStringLiteral("Produits d'épargne synchronisés en ligne avec succès !");
    r.messageReception = QStringLiteral("Produits d'épargne importés avec succès !");
    r.messageAucun = QStringLiteral("Aucun produit d'épargne trouvé");
    r.sousTitre = [](const QVariantMap& l) {
        return QStringList{QStringLiteral("Taux: ") + CatalogueProduitsScreen::nombre(l.value(QStringLiteral("taux_interet"))) + QStringLiteral("% | Type: ") + texteDe(l, "type_epargne")};
    };
    // Two texts stand on the right here, category and role, where the credit catalogue shows the
    // category alone.
    r.aDroite = [](const QVariantMap& l) { return QStringList{texteDe(l, "categorie"), texteDe(l, "role")}; };
    r.icone = [](const QVariantMap&) { return qMakePair(QStringLiteral("savings"), QColor(0x43, 0xA0, 0x47)); };
    return r;
}

ProduitCreditCoopecScreen::ProduitCreditCoopecScreen(QWidget* parent) : ProduitsCoopecScreen(reglagesCreditCoopec(), parent) {}

ProduitEpargneCoopecScreen::ProduitEpargneCoopecScreen(QWidget* parent) : ProduitsCoopecScreen(reglagesEpargneCoopec(), parent) {}
}
