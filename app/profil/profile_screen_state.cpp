/*
 * Moves the data behind the profile page between the preferences, the secrets, the server and the
 * logo folder. The loaders each fill a part of a ProfileScreenState or return a small result for
 * the caller to apply, so they touch no widget. enregistrerProfil() goes the other way: it posts
 * the form and updates the local store only after the server has accepted it. The logo functions
 * share one path, a temporary file that is checked and then renamed. The remaining functions turn
 * stored texts into labels, times and addresses.
 */
#include "profil/profile_screen_state.h"
#include "ecole/terms.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "services/api_http.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "services/texte_valeur.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QUrl>

namespace zolt::profil {
namespace {
// Switches are stored as the texts "oui" and "non". Most comparisons here are with "oui", so any
// other text counts as off, apart from the keys named by interrupteurParDefautAllume().
const QString oui = QStringLiteral("oui");

// Tells which identity keys live in Secrets instead of the preferences. _loadUserProfile() chooses
// its source by this test, so a key moved to the secrets has to be added here as well.
bool estSecret(const QString& cle)
{
    return cle == QLatin1String(secret::motDePasse) || cle == QLatin1String(secret::mdpAdmin);
}

// The text of an answer field, or nothing when the answer lacks it.
std::optional<QString> champReponse(const QJsonObject& o, const char* cle)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    // Only a missing field gives nothing. A field that is present with a JSON null is not
    // undefined and still goes through texteValeur(), so the caller stores it.
    if (v.isUndefined()) return std::nullopt;
    return texteValeur(v);
}

// Bytes that decode as a picture (an HTML page answered with status 200 does not).
bool estImage(const QString& fichier)
{
    QImageReader lecteur(fichier);
    // The file being checked ends in .tmp, so the format has to come from its bytes and not from
    // its name.
    lecteur.setDecideFormatFromContent(true);
    // canRead() looks at the beginning of the data; read() decodes the picture, which also turns
    // away a file that starts like an image but cannot be decoded.
    return lecteur.canRead() && !lecteur.read().isNull();
}

// Ignores case, so "Logo.PNG" is recognised. The temporary file does not match, and other pictures
// in the folder are left alone by the clean-up.
bool estFichierLogo(const QString& nom)
{
    const QString n = nom.toLower();
    return n == QLatin1String("logo.png") || n == QLatin1String("logo.jpg") || n == QLatin1String("logo.jpeg");
}

// Puts the checked temporary file in place as "logo.<ext>", then removes the other logo files.
QString remplacerLogo(const QString& temporaire, const QString& extension)
{
    const QDir dossier(dossierLogo());
    const QString cible = dossier.filePath(QStringLiteral("logo.") + extension);
    // Checked before anything is deleted: a bad download throws here and the current logo stays in
    // place. Each failure path in this function also removes the temporary file.
    if (!estImage(temporaire)) {
        QFile::remove(temporaire);
        throw std::runtime_error("le fichier reçu n'est pas une image");
    }
    // rename() does not overwrite: the previous file of the same name goes just before.
    if (QFile::exists(cible) && !QFile::remove(cible)) {
        QFile::remove(temporaire);
        throw std::runtime_error("logo précédent impossible à remplacer");
    }
    // The temporary file lies in the same folder as its target, so this is a plain rename and not
    // a copy between volumes.
    if (!QFile::rename(temporaire, cible)) {
        QFile::remove(temporaire);
        throw std::runtime_error("logo impossible à enregistrer");
    }
    // Old files go last, once the new one is in place. They cannot stay: _resolveLocalLogo() looks
    // for logo.png first, so after storing a logo.jpg a leftover logo.png would still be
    // displayed.
    for (const QString& nom : dossier.entryList(QDir::Files))
        if (estFichierLogo(nom) && dossier.filePath(nom) != cible) QFile::remove(dossier.filePath(nom));
    return cible;
}

// Returns the path of the written file or throws. The name is fixed, which works because both
// callers write and rename within one call, without a co_await between the two steps.
QString ecrireTemporaire(const QByteArray& octets)
{
    if (!QDir().mkpath(dossierLogo())) throw std::runtime_error("dossier des images impossible à créer");
    const QString chemin = QDir(dossierLogo()).filePath(QStringLiteral(".logo_nouveau.tmp"));
    QSaveFile f(chemin);
    // QSaveFile puts the file under its final name only in commit(). A failed opening or a short
    // write stops the chain before that, so no partial file appears at this path.
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit())
        throw std::runtime_error(f.errorString().toStdString());
    return chemin;
}
}

// Drives the loading loop of _loadTotCaValue(): a switch whose key is not listed here does not get
// its stored value into the state. The list is static, so the returned reference stays valid.
const QStringList& clesInterrupteurs()
{
    static const QStringList cles = {
        "tot_ca", "ventes_credit_actif", "aligner_entete_pied_gauche", "ne_pas_afficher_reste_payer", "ecole_samedi_ouvre",
        "ecole_commerce", "operation_change", "clients_pre", "service_abonnement", "hotel_ancienne_config",
        "payer_abonnement_date_stricte", "reseau_local", "reseau_local_serveur", "conditionner_suppression_commande",
        "dime_autorisee", "dime_active", "messagerie_financiere", "colonne_emplacement_produit", "afficher_qrcode",
        "afficher_logo", "envoyer_sms", "vente_gros_detail", "gerer_fournisseur", "fidelite_client", "gestion_solde_caisse",
        "solde_conditionne_sortie", "personaliser_facture", "activer_marge_commercial",
        "gerer_les_produits_avec_date_expiration", "reservation_facture", "ne_pas_considerer_point_par_produit",
        "ne_pas_afficher_total_converti_sur_facture", "internet_only", "vente_stock_insuffisant", "convertir_total_usd",
        "qte_dans_proforma", "auto_sync_active"};
    return cles;
}

// These keys are read the other way round: any text except "non" means on. Thus
// "qte_dans_proforma" holding "1" is on, while "tot_ca" holding "1" is off.
bool interrupteurParDefautAllume(const QString& cle)
{
    return cle == QLatin1String("qte_dans_proforma") || cle == QLatin1String("auto_sync_active");
}

const QStringList& clesIdentite()
{
    static const QStringList cles = {"nom", "role", "email", "password", "entreprise", "adresse", "telephone", "info", "taux",
                                     "civilite", "mention_facture", "convertir_enfc", "modifier_vente", "secteur",
                                     "nomsuccursale", "mention_proforma", "zolt", "mdpadmin"};
    return cles;
}

// More keys than the position card displays. The same list serves the first load and the reading
// after a refresh, so both cover the same values.
const QStringList& clesPosition()
{
    static const QStringList cles = {"pays", "ville", "etat", "commune", "quartier", "avenue", "date_derniere_localisation"};
    return cles;
}

QCoro::Task<ProfilUtilisateur> _loadUserProfile()
{
    ProfilUtilisateur r;
    // The store is asked again after each wait: the program may have been reset meanwhile.
    for (const QString& cle : clesIdentite()) {
        std::optional<QString> v;
        // Secrets are read one after the other, each with a wait; the preferences are read
        // directly. The loop is therefore suspended at the secret keys only.
        if (estSecret(cle)) v = co_await Secrets::lire(cle);
        else v = prefs().getString(cle);
        // An absent value becomes the text "null" and not an empty string, so the two can still be
        // told apart later. enregistrerProfil() relies on this for the administrator password.
        r.identite.insert(cle, v.value_or(QStringLiteral("null")));
    }
    auto& p = prefs();
    for (const char* cle : {"valeur_initial_facture", "mention_facture_personalise"})
        r.identite.insert(QLatin1String(cle), p.texte(QLatin1String(cle)));
    // The sizes are texts with one decimal, the same form as the entries of taillesPolice(), so
    // "12.0" can be matched with an entry of that list.
    r.tailleEntete = p.texte(QStringLiteral("taille_entete"), QStringLiteral("12.0"));
    r.tailleNormal = p.texte(QStringLiteral("taille_normal"), QStringLiteral("11.0"));
    co_return r;
}

void appliquer(ProfileScreenState& etat, const ProfilUtilisateur& p)
{
    // Overlays key by key: entries of the state that are missing from the loaded profile keep
    // their value.
    for (auto it = p.identite.cbegin(); it != p.identite.cend(); ++it) etat.identite.insert(it.key(), it.value());
    etat.tailleEntete = p.tailleEntete;
    etat.tailleNormal = p.tailleNormal;
    // The school wording follows the sector the form shows.
    Terms::setSecteur(etat.identite.value(QStringLiteral("secteur")));
}

// Kept apart from the identity because the page is reloaded after a save, and enregistrerProfil()
// may have stored another role from the server's answer.
void _loadRole(ProfileScreenState& etat)
{
    etat.role = prefs().texte(QStringLiteral("role"));
}

void _loadTotCaValue(ProfileScreenState& etat)
{
    auto& p = prefs();
    for (const QString& cle : clesInterrupteurs()) {
        const QString v = p.texte(cle);
        etat.interrupteurs.insert(cle, interrupteurParDefautAllume(cle) ? v != QLatin1String("non") : v == oui);
    }
    const QString secteur = p.texte(QStringLiteral("secteur")).toUpper();
    // A search inside the text, not an equality, so "CHANGE" and "CHANGE ET MOBILE MONEY" both
    // qualify. The sector was put in capitals just before.
    etat.conditionMessagerie = secteur.contains(QLatin1String("CHANGE")) || secteur.contains(QLatin1String("MOBILE MONEY"));
    // Stays an optional, so a currency that was never stored remains distinct from an empty one;
    // the readers supply their own fallback.
    etat.devise = p.getString(QStringLiteral("devise"));
    // Each pair is a key and the text used when the store lacks it. Without a stored value the
    // school day runs from "08:00" to "16:00" and the margin is "0".
    const QList<QPair<const char*, const char*>> valeurs = {
        {"gym_checkin_model", "B"}, {"devise_carte", "USD"}, {"ecole_heure_debut", "08:00"}, {"ecole_heure_fin", "16:00"},
        {"ordre_lots_vente", "croissant"}, {"valeur_marge_commercial", "0"}, {"prix_carte_epargne", ""},
        {"ecole_card_mention", ""}, {"carte_service_mention", ""}, {"taux_achat", ""}, {"taux_vente", ""},
        {"nombre_jour_point", ""}, {"points_fidelite", "0"}, {"points_fidelite_utilisation", "0"},
        {"montant_points_utilisation", "0"}, {"montant_points", "1"}};
    for (const auto& [cle, defaut] : valeurs)
        etat.valeurs.insert(QLatin1String(cle), p.texte(QLatin1String(cle), QString::fromUtf8(defaut)));
}

void _initQuantiteVente(ProfileScreenState& etat)
{
    auto& p = prefs();
    const QString cle = QStringLiteral("quantite_vente");
    // The default is written and not merely assumed, so after the first opening of the profile the
    // store holds a value under this key. An existing choice is left as it is.
    if (!p.contient(cle)) p.setString(cle, QStringLiteral("one"));
    etat.quantiteVente = p.texte(cle, QStringLiteral("one"));
}

void _loadPositionAndLogo(ProfileScreenState& etat)
{
    auto& p = prefs();
    for (const QString& cle : clesPosition()) etat.position.insert(cle, p.texte(cle));
    etat.envoiLogoEnAttente = p.texte(QStringLiteral("logo_pending")) == oui;
    // Looks at the disk each time, so a logo file added or removed since the last load is taken
    // into account.
    etat.logoLocal = _resolveLocalLogo();
}

void _loadZoneSetting(ProfileScreenState& etat)
{
    auto& p = prefs();
    // Trimmed and in capitals, which lets the screen compare it exactly: " Service abonnement "
    // still brings up the zones card.
    etat.secteurZone = p.texte(QStringLiteral("secteur")).trimmed().toUpper();
    etat.gererParZone = p.texte(QStringLiteral("gerer_par_zone")) == oui;
}

QCoro::Task<EtatEmail> _loadEmailStatus()
{
    EtatEmail e;
    auto& p = prefs();
    // The stored status and address are the fallback. When the request does not succeed, they are
    // returned unchanged and the card still has something to show.
    e.verifie = p.getBool(QStringLiteral("email_verifie")).value_or(false);
    e.adresse = p.texte(QStringLiteral("email"));
    const ChampsFormulaire champs = {{QStringLiteral("action"), QStringLiteral("status")},
                                     {QStringLiteral("username"), e.adresse},
                                     {QStringLiteral("idm"), p.texte(QStringLiteral("idm"))}};
    const QString script = QStringLiteral("/zolt/mob/api_email_verification.php");
    const std::chrono::milliseconds delai = std::chrono::seconds(12);
    const ReponseApi r = co_await ApiHttp::instance().post(script, champs, delai);
    if (r.succes()) {
        e.verifie = texteValeur(r.json.value(QStringLiteral("verifie"))) == QLatin1String("1");
        // prefs() is called again rather than using p, as the store may have been reset during the
        // request.
        prefs().setBool(QStringLiteral("email_verifie"), e.verifie);
        const QJsonValue adresse = r.json.value(QStringLiteral("email"));
        // A missing or null address gives an empty text, and the address already known is then
        // kept both in the result and in the store.
        const QString a = adresse.isUndefined() || adresse.isNull() ? QString() : texteValeur(adresse);
        if (!a.isEmpty()) {
            e.adresse = a;
            prefs().setString(QStringLiteral("email"), a);
        }
    }
    co_return e;
}

// Takes the state by value: the copy lives in the coroutine frame, so the save can go on when the
// screen and its own state have gone, and typing during the request does not change what is stored
// afterwards.
QCoro::Task<ResultatEnregistrement> enregistrerProfil(ProfileScreenState etat)
{
    // Declared outside the try block because the last co_return needs it after an exception has
    // been logged.
    const QString erreurCommunication =
        QStringLiteral("Erreur de communication avec le serveur. Vérifiez votre connexion et réessayez.");
    try {
        // The number in international form is preferred; the text of the field is used only when
        // that form is empty.
        const QString telephone = etat.telephoneInternational.isEmpty() ? etat.champ(QStringLiteral("telephone"))
                                                                         : etat.telephoneInternational;
        const ChampsFormulaire champs = {
            {QStringLiteral("nom"), etat.champ(QStringLiteral("nom"))},
            {QStringLiteral("password"), etat.champ(QStringLiteral("password"))},
            {QStringLiteral("taux"), etat.champ(QStringLiteral("taux"))},
            {QStringLiteral("email"), etat.champ(QStringLiteral("email"))},
            {QStringLiteral("civilite"), etat.champ(QStringLiteral("civilite"))},
            {QStringLiteral("entreprise"), etat.champ(QStringLiteral("entreprise"))},
            {QStringLiteral("info"), etat.champ(QStringLiteral("info"))},
            {QStringLiteral("adresse"), etat.champ(QStringLiteral("adresse"))},
            {QStringLiteral("telephone"), telephone},
            {QStringLiteral("code_pays"), etat.indicatif},
            {QStringLiteral("mentionfacture"), etat.champ(QStringLiteral("mention_facture"))},
            {QStringLiteral("nomsuccursale"), etat.champ(QStringLiteral("nomsuccursale"))},
            {QStringLiteral("mentionproforma"), etat.champ(QStringLiteral("mention_proforma"))}};
        // The password travels in this post: never over plain HTTP to another machine.
        if (!ApiHttp::adresseSure(ApiHttp::adresse(QString::fromLatin1(scriptCompte)))) {
            journal(QStringLiteral("⚠️ [Profil] adresse du serveur non sécurisée : mise à jour du compte non envoyée"));
            co_return {false, QStringLiteral("Échec de mise à jour des données! Erreur de communication avec le serveur!")};
        }
        const QString script = QString::fromLatin1(scriptCompte);
        const std::chrono::milliseconds delai(delaiCompteMs);
        const ReponseApi r = co_await ApiHttp::instance().post(script, champs, delai);
        // The checks go from the transport to the content: HTTP status, then valid JSON that is an
        // object, then the status field. Each returns before any local write, so a refused save
        // leaves the store as it was.
        if (!r.ok || r.statutHttp != 200)
            co_return {false, QStringLiteral("Échec de mise à jour des données! Erreur de communication avec le serveur!")};
        // A list, or anything but one object, is not an answer to this request.
        if (!r.jsonValide || r.corps.trimmed().startsWith('['))
            co_return {false, QStringLiteral("Le serveur a renvoyé une réponse inattendue. Veuillez réessayer.")};
        // A reference into r, which stays in the coroutine frame, so it is still valid after the
        // waits on Secrets below.
        const QJsonObject& o = r.json;
        if (o.value(QStringLiteral("status")).toString() != QLatin1String("success"))
            co_return {false, texteValeur(o.value(QStringLiteral("message")))};

        // Written in this order; a field the answer lacks keeps its stored value.
        auto depuisForm = [&](const char* cle) { prefs().setString(QLatin1String(cle), etat.champ(QLatin1String(cle))); };
        // Takes the server's value for a key. The two names differ when the answer calls the field
        // something else than the store does.
        auto depuisReponse = [&](const char* cle, const char* champ) {
            if (const auto v = champReponse(o, champ)) prefs().setString(QLatin1String(cle), *v);
        };
        depuisForm("nom");
        const QString cleMdp = QString::fromLatin1(secret::motDePasse);
        const QString mdp = etat.champ(cleMdp);
        co_await Secrets::ecrire(cleMdp, mdp);
        depuisForm("civilite");
        depuisForm("nomsuccursale");
        depuisForm("mention_proforma");
        // On success the "message" field of the answer is stored under "id"; on a refusal the same
        // field was returned above as the text for the user.
        depuisReponse("id", "message");
        depuisReponse("role", "role");
        depuisReponse("email", "email");
        depuisForm("entreprise");
        // For these keys the server's version replaces what was typed, so any change it made to
        // the address or the telephone is what the store keeps.
        for (const char* cle : {"idm", "idsuc", "adresse", "telephone", "info"}) depuisReponse(cle, cle);
        depuisForm("taux");
        for (const char* cle : {"convertir_enfc", "devise", "modifier_vente", "modifier_date", "mention_facture"})
            depuisReponse(cle, cle);
        depuisForm("zolt");
        const QString cleAdmin = QString::fromLatin1(secret::mdpAdmin);
        // "null" is the mark that _loadUserProfile() gives to an absent value. Writing it would
        // turn a password that was never set into the literal word "null".
        const QString mdpAdmin = etat.champ(cleAdmin);
        if (mdpAdmin != QLatin1String("null")) co_await Secrets::ecrire(cleAdmin, mdpAdmin);
        co_return {true, QStringLiteral("Profil mis à jour avec succès")};
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ [Profil] mise à jour du compte : ") + QString::fromUtf8(e.what()));
    }
    co_return {false, erreurCommunication};
}

// The one place that names the folder; the writing, the clean-up and the search for the logo all
// go through it.
QString dossierLogo()
{
    return Dossiers::documents() + QStringLiteral("/img");
}

std::optional<QString> _resolveLocalLogo()
{
    try {
        const QDir dossier(dossierLogo());
        if (!dossier.exists()) return std::nullopt;
        // The first match wins, in the order png, jpg, jpeg. remplacerLogo() leaves one of these
        // files behind, so the order matters just when several are present.
        for (const char* nom : {"logo.png", "logo.jpg", "logo.jpeg"})
            if (QFileInfo::exists(dossier.filePath(QLatin1String(nom)))) return dossier.filePath(QLatin1String(nom));
    } catch (...) {
    }
    return std::nullopt;
}

// Accepts the path of a picture and returns the path of the stored copy, or nothing on failure,
// where enregistrerLogoTelecharge() lets the exception through.
std::optional<QString> _saveLogoLocally(const QString& image)
{
    try {
        QFile source(image);
        if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
        // The copy is named logo.png whatever its real format. The check in remplacerLogo() reads
        // the content, so a JPEG under this name passes.
        return remplacerLogo(ecrireTemporaire(source.readAll()), QStringLiteral("png"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Logo] enregistrement local : ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

QString enregistrerLogoTelecharge(const QByteArray& octets, const QString& adresse)
{
    const QString a = adresse.toLower();
    // Taken from the end of the address, without regard to case: "LOGO.JPG" gives jpg. An address
    // ending in "logo.jpg?v=2" does not end in .jpg and falls back to png, which affects the file
    // name alone.
    const QString extension = a.endsWith(QLatin1String(".jpg"))    ? QStringLiteral("jpg")
                              : a.endsWith(QLatin1String(".jpeg")) ? QStringLiteral("jpeg")
                                                                   : QStringLiteral("png");
    return remplacerLogo(ecrireTemporaire(octets), extension);
}

QCoro::Task<bool> _uploadLogoFile(QString fichier)
{
    try {
        const QString idm = prefs().texte(QStringLiteral("idm"));
        // Without an idm the request cannot say whose logo it is, so nothing is sent and the
        // result is a failure.
        if (idm.isEmpty()) co_return false;
        QFile f(fichier);
        if (!f.open(QIODevice::ReadOnly)) co_return false;
        // The whole file is held in memory and sent as base64 text, which is a third larger: 300
        // KB become 400 KB. This is one reason for a longer time limit than the other requests
        // have.
        const ChampsFormulaire champs = {{QStringLiteral("idm"), idm},
                                         {QStringLiteral("image_base64"), QString::fromLatin1(f.readAll().toBase64())},
                                         {QStringLiteral("ext"), QStringLiteral("png")}};
        const QString script = QString::fromLatin1(scriptLogo);
        const std::chrono::milliseconds delai = std::chrono::seconds(45);
        const ReponseApi r = co_await ApiHttp::instance().post(script, champs, delai);
        if (!r.ok || r.statutHttp != 200 || !r.succes()) co_return false;
        const QString url = texteValeur(r.json.value(QStringLiteral("url")));
        // An answer without an address still counts as a success and leaves the stored one alone.
        // The "logo_pending" mark is not changed in this function.
        if (!url.isEmpty()) prefs().setString(QStringLiteral("logo"), url);
        co_return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Logo] envoi : ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QString _libelleDeviseDefaut(const std::optional<QString>& devise, const QString& taux)
{
    const QString d = devise.value_or(QString()).trimmed().toUpper();
    if (d.isEmpty() || d == QLatin1String("NULL")) return {};
    bool ok = false;
    double t = taux.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) t = 0;
    // The rate is added for USD and FC only, and only above 1. "EUR" with a rate of 2800, or "USD"
    // with a rate of 1, gives the bare code.
    if (t <= 1 || (d != QLatin1String("USD") && d != QLatin1String("FC"))) return d;
    // Whole rates are shown without decimals and others with two: 2800 stays "2800", while 2800.5
    // becomes "2800.50".
    const QString nombre = t == double(qint64(t)) ? QString::number(qint64(t)) : QString::number(t, 'f', 2);
    return d + QStringLiteral("  ·  1 USD = ") + nombre + QStringLiteral(" FC");
}

QString _formatMaj(const QString& stocke)
{
    const QString t = stocke.trimmed();
    // Three ways of having no date all read "jamais": an empty text, the word "null" and a date
    // made of zeros, with or without a time after it.
    if (t.isEmpty() || t == QLatin1String("null") || t.startsWith(QLatin1String("0000-00-00"))) return QStringLiteral("jamais");
    const qsizetype blanc = t.indexOf(QLatin1Char(' '));
    const QString date = blanc < 0 ? t : t.left(blanc);
    const QString heure = blanc < 0 ? QString() : t.mid(blanc + 1);
    // Keeps hours and minutes, so "14:07:09" becomes "14:07". A time shorter than five characters
    // is left out and the date is shown alone.
    const QString hhmm = heure.size() >= 5 ? heure.left(5) : QString();
    const QStringList morceaux = date.split(QLatin1Char('-'));
    // A date that does not split into three parts at the hyphens is returned as it was stored,
    // instead of being rearranged wrongly.
    if (morceaux.size() != 3) return t;
    QString r = morceaux[2] + QLatin1Char('/') + morceaux[1] + QLatin1Char('/') + morceaux[0];
    if (!hhmm.isEmpty()) r += QStringLiteral(" à ") + hhmm;
    return r;
}

// Reads "7:30" as 7 and 30. With a default hour of 8, an empty or unreadable text gives 8 and 0,
// and "9" gives 9 and 0.
QPair<int, int> _parseHHmm(const QString& stocke, int heureParDefaut)
{
    const QStringList parts = stocke.split(QLatin1Char(':'));
    bool ok = false;
    int h = parts.value(0).trimmed().toInt(&ok);
    if (!ok) h = heureParDefaut;
    // When there is no minutes part, the comma expression clears ok and yields 0. Otherwise ok
    // would still hold the result of the hour.
    int m = parts.size() > 1 ? parts[1].trimmed().toInt(&ok) : (ok = false, 0);
    if (!ok) m = 0;
    return {h, m};
}

QString _urlTutoriel(const QString& secteur)
{
    const QString s = secteur.trimmed().toUpper();
    // Compares whole names after trimming and capitals, so " pharmacie " matches "PHARMACIE" but a
    // longer name containing it does not.
    auto dans = [&s](std::initializer_list<const char*> noms) {
        for (const char* n : noms)
            if (s == QString::fromUtf8(n)) return true;
        return false;
    };
    // The general page, used for an empty sector or one that no branch below recognises. The
    // branches form one chain, so the first match decides.
    QString chemin = QStringLiteral("/zolt/index.php");
    if (dans({"ECOLE", "UNIVERSITE"})) chemin = QStringLiteral("/zolt/manuel_ecole.html");
    else if (dans({"RESTAURANT"})) chemin = QStringLiteral("/zolt/manuel_restaurant.html");
    else if (dans({"SALLE DE SPORT"})) chemin = QStringLiteral("/zolt/manuel_salle_sport.html");
    else if (dans({"CHANGE ET MOBILE MONEY"})) chemin = QStringLiteral("/zolt/manuel_change.html");
    else if (dans({"SERVICE ABONNEMENT"})) chemin = QStringLiteral("/zolt/manuel_service_abonnement.html");
    else if (dans({"PARKING"})) chemin = QStringLiteral("/zolt/manuel_parking.html");
    else if (dans({"COLLECTE DES TAXES / PAIEMENTS"})) chemin = QStringLiteral("/zolt/manuel_taxes.html");
    else if (dans({"EPARGNE A LA CARTE"})) chemin = QStringLiteral("/zolt/manuel_epargne.html");
    else if (dans({"TRANSPORT ET LOGISTIQUE", "LOCATION BUS AUX ENTREPRISES", "AGENCE DE FRET", "AGENCE DE VOYAGE"}))
        chemin = QStringLiteral("/zolt/manuel_transport.html");
    else if (dans({"HOPITAL", "CLINIQUE", "CENTRE DE SANTE", "CABINET MEDICAL", "CENTRE MEDICAL"}))
        chemin = QStringLiteral("/zolt/manuel_sante.html");
    else if (isHotelSector(secteur)) chemin = QStringLiteral("/zolt/manuel_hotel.html");
    else if (dans({"VENTE EN GROS ET DETAIL", "SUPERMARCHE", "PHARMACIE", "BOULANGERIE / PATISSERIE", "PME"}))
        chemin = QStringLiteral("/zolt/manuel_commerce.html");
    // The manuals lie under the server's base address.
    return ApiHttp::adresse(chemin).toString();
}

QStringList taillesPolice()
{
    QStringList r;
    // Gives 36 entries, from "5.0" to "40.0", with a fixed decimal so that they have the same form
    // as the stored sizes.
    for (int t = 5; t <= 40; ++t) r.append(QString::number(double(t), 'f', 1));
    return r;
}
}
