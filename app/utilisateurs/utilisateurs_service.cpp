/*
 * Loads, filters, adds, changes, deletes, exports and imports the users of one merchant, either
 * through the server's HTTP script or through the local SQLite table login. _init must run first,
 * because it fills idm, which the requests and most of the queries use as their key. When
 * enLigne() is true the server decides and a successful addition or change is then copied into
 * login; otherwise login is written first and the row is pushed to the server afterwards. The
 * fetches fill users, _filter derives filteredUsers from it, and the change signal tells listeners
 * to read them again. The methods are coroutines, so the object may be destroyed while one of them
 * is suspended.
 */
#include "utilisateurs/utilisateurs_service.h"
#include "services/texte_valeur.h"
#include "utilisateurs/succursale_picker.h"
#include "comptes/connexion_service.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/epargne_permissions.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include "services/reglages_installation.h"
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <stdexcept>

namespace zolt {

namespace {
using namespace std::chrono_literals;

// Key of the password hash, as a column of login and as a field of the server's records. The
// writes and the filter colonneMotDePasseClair share it, so they have to keep naming the same
// column.
const QString cleMdp = QStringLiteral("mdp");

// A server answer that cannot be read fails the operation with the client's own French text.
void exigerObjet(const ReponseApi& r)
{
    // The failed call is tested before the unreadable body, so its own text is what the user sees.
    // The exception ends in the catch blocks of the calling operation, or of _fetchUsers for a
    // load, which turn it into a toast.
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (!r.jsonValide)
        throw std::runtime_error(QStringLiteral("Réponse du serveur invalide (HTTP %1)").arg(r.statutHttp).toStdString());
}

// The fallback serves only when the message is missing or JSON null. An empty string sent by the
// server counts as a message and comes back empty, and a number is turned into text, so 12 gives
// "12".
QString messageReponseOu(const ReponseApi& r, const QString& repli)
{
    const QJsonValue m = r.json.value(QStringLiteral("message"));
    if (m.isUndefined() || m.isNull()) return repli;
    const QString t = m.isString() ? m.toString() : m.toVariant().toString();
    return t;
}

// The exceptions thrown here carry UTF-8 made by toStdString(), so reading what() as UTF-8 gives
// the French accents back unchanged.
QString texteErreur(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Only a real JSON true counts. A missing key, the number 1 or the text "true" all give false, so
// a field of an unexpected type never reads as a yes.
bool vraiJson(const QJsonObject& o, const char* cle)
{
    const QJsonValue v = o.value(QLatin1String(cle));
    return v.isBool() && v.toBool();
}

// Rights are stored and sent as the words "oui" and "non". permissionAccordee grants a stored
// right only on "oui", so both sides have to keep this spelling.
QString ouiNon(bool b) { return b ? QStringLiteral("oui") : QStringLiteral("non"); }

// Fields that an offline list borrows from the server's records. They are added to the rows in
// memory by _enrichWithServerCoords and are not written to login.
const QStringList& clesLocalisation()
{
    static const QStringList c = {QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("pays"),
                                  QStringLiteral("ville"),    QStringLiteral("etat"),      QStringLiteral("commune"),
                                  QStringLiteral("quartier"), QStringLiteral("avenue"),    QStringLiteral("date_derniere_localisation")};
    return c;
}

// Columns of `login` that hold a password in clear: they never leave the device.
bool colonneMotDePasseClair(const QString& cle, const QVariant& v)
{
    // These three columns are held back on their name alone, whatever they contain, whereas mdp is
    // judged on its value.
    if (cle == QLatin1String("password") || cle == QLatin1String("mdp_admin") || cle == QLatin1String("mdpadmin")) return true;
    // `mdp` is sent only as the salted hash it should be; a legacy clear value stays here.
    return cle == cleMdp && !texteOuVide(v).isEmpty() && !MotDePasse::estEmpreinte(texteOuVide(v));
}
}

// Nothing is loaded here: the members stay at their initial values until _init is awaited.
GestionUtilisateursScreenState::GestionUtilisateursScreenState(QObject* parent) : QObject(parent) {}

// Each key serves at once as column of login, field of the update request and key of the
// permissions map, so renaming one changes all three. The third value is the default used when
// _ensurePermColumns has to create the column; when it is empty that method does not add the
// column. The order of the table is the order in which _permDefsActives returns the rights.
const QList<GestionUtilisateursScreenState::PermGenerale>& GestionUtilisateursScreenState::permissionsGenerales()
{
    static const QList<PermGenerale> t = {
        {QStringLiteral("modifier_vente"), QStringLiteral("Modifier le prix lors de la vente"), {}},
        {QStringLiteral("modifier_date"), QStringLiteral("Modifier la date de la vente"), {}},
        {QStringLiteral("vente_perte"), QStringLiteral("Vendre à perte (PV ≤ PA)"), QStringLiteral("non")},
        {QStringLiteral("afficher_stock"), QStringLiteral("Afficher le stock lors de la vente"), QStringLiteral("non")},
        {QStringLiteral("vendre_sans_stock"), QStringLiteral("Vendre sans stock suffisant"), {}},
        {QStringLiteral("supprimer_vente"), QStringLiteral("Supprimer des ventes"), {}},
        {QStringLiteral("voir_rapport_vente"), QStringLiteral("Voir le rapport des ventes"), {}},
        {QStringLiteral("voir_vente_jour"), QStringLiteral("Voir le total du jour"), {}},
        {QStringLiteral("ajouter_stock"), QStringLiteral("Faire des entrées/sorties stock"), {}},
        {QStringLiteral("ajouter_produit"), QStringLiteral("Ajouter/modifier des produits"), {}},
        {QStringLiteral("tva"), QStringLiteral("Accorder des remises"), {}},
        {QStringLiteral("gerer_emplacement"), QStringLiteral("Gérer les emplacements"), QStringLiteral("non")},
        {QStringLiteral("gestion_client"), QStringLiteral("Gérer les clients (CRM)"), QStringLiteral("non")},
        {QStringLiteral("gerer_fidelite_client"), QStringLiteral("Gérer la fidélité clients"), QStringLiteral("non")},
        {QStringLiteral("vente_gros_detail"), QStringLiteral("Vente gros/détail"), QStringLiteral("non")},
        {QStringLiteral("gerer_produit_par_fournisseur"), QStringLiteral("Gérer produits par fournisseur"), QStringLiteral("non")},
        {QStringLiteral("exporter"), QStringLiteral("Exporter les données"), {}},
        {QStringLiteral("sender_sms"), QStringLiteral("Envoi SMS"), QStringLiteral("non")},
        {QStringLiteral("acces_caisse"), QStringLiteral("Accès à la caisse (Dépenses, Entrées, Solde)"), QStringLiteral("non")},
        {QStringLiteral("faire_vente"), QStringLiteral("Peut faire la vente (carte Ventes)"), QStringLiteral("oui")},
    };
    return t;
}

// Columns that hold settings and not oui/non rights, so they stay out of _permDefsActives. They
// are created by _ensurePermColumns and copied from the server's records by _serverToLocal.
const QStringList& GestionUtilisateursScreenState::reglagesNumeriques()
{
    static const QStringList r = {QStringLiteral("pourcentage_remise"), QStringLiteral("pourcentage_coiffeur"),
                                  QStringLiteral("points_par_montant"), QStringLiteral("nombre_point"),
                                  QStringLiteral("equivalent_point")};
    return r;
}

// Letter case is ignored but accents and spaces are not: "epargne a la carte" matches, "Épargne à
// la carte" does not.
bool GestionUtilisateursScreenState::estSecteurEpargneCarte(const QString& s)
{
    return s.toUpper() == QLatin1String("EPARGNE A LA CARTE");
}

void GestionUtilisateursScreenState::setBusy(bool b)
{
    // The flag is set before the signal so that a listener reading busy in its slot sees the new
    // value.
    busy = b;
    emit change();
}

void GestionUtilisateursScreenState::setRecherche(const QString& t)
{
    // The text is kept as typed; _filter lowers and trims its own copy. Filtering comes before the
    // signal, otherwise listeners would read the list of the previous search.
    recherche = t;
    _filter();
    emit change();
}

// ---- opening and loading -------------------------------------------------------------------

QCoro::Task<> GestionUtilisateursScreenState::_init()
{
    // This guarded pointer becomes null when the object is destroyed. After a co_await the
    // coroutine may resume on a dead object, so moi is tested before any member is used again. The
    // other coroutines of the class follow the same rule, and a new co_await needs its own test.
    QPointer<GestionUtilisateursScreenState> moi(this);
    try {
        auto& p = prefs();
        mode = p.texte(QStringLiteral("internet_only"), QStringLiteral("non"));
        // idm selects the merchant in the requests and queries that follow, so the preferences are
        // read before anything is loaded.
        idm = p.texte(QStringLiteral("idm"));
        idsuc = p.texte(QStringLiteral("idsuc"));
        role = p.texte(QStringLiteral("role"));
        secteur = p.texte(QStringLiteral("secteur"));
        co_await bdd().init();
        if (!moi) co_return;
        // The database must be open at this point, hence the init() awaited just above. The
        // missing columns are added before the screen can write to them.
        _ensurePermColumns();
        if (enLigne()) {
            auto liste = co_await loadSuccursalesList(bdd(), idm, true);
            if (!moi) co_return;
            // The result goes through a local variable and reaches the member only once the object
            // is known to be alive.
            branches = liste;
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Utilisateurs] ouverture: ") + texteErreur(e));
    }
    if (!moi) co_return;
    // The load stands outside the try: if the preferences, the database or the branches fail
    // above, the failure is logged and the users are still fetched.
    co_await _fetchUsers();
}

void GestionUtilisateursScreenState::_ensurePermColumns()
{
    // Columns this screen writes: the users' rights and settings that the first table lacked,
    // created here too so that a device where no registration ran can still change users.
    struct Ajout {
        // The default becomes part of the SQL text as a quoted literal, so it must be a plain word
        // without a quote.
        QString colonne;
        QString defaut;
    };
    // These two rights come back through permissionsGenerales() below with the same defaults. When
    // the column is missing, the second ALTER TABLE fails as a duplicate and the inner catch
    // passes over it.
    QList<Ajout> ajouts = {{QStringLiteral("acces_caisse"), QStringLiteral("non")}, {QStringLiteral("faire_vente"), QStringLiteral("oui")}};
    for (const auto& p : EpargnePermissions::table()) ajouts.append({p.key, p.defaut});
    for (const auto& p : permissionsGenerales())
        if (!p.defautColonne.isEmpty()) ajouts.append({p.key, p.defautColonne});
    // points_par_montant starts at "1" and the other settings at "0".
    for (const auto& r : reglagesNumeriques())
        ajouts.append({r, r == QLatin1String("points_par_montant") ? QStringLiteral("1") : QStringLiteral("0")});
    ajouts.append({QStringLiteral("tel_agent"), QString()});
    ajouts.append({QStringLiteral("sms_sendername"), QString()});
    try {
        auto& db = bdd().db();
        // When the columns cannot be read the set is empty and each addition is attempted; those
        // that already exist fail one by one in the inner catch. The set is a snapshot and is not
        // updated as columns are added.
        const auto colonnes = DatabaseService::colonnesDe(db, QStringLiteral("login")).value_or(QSet<QString>());
        bool ajoute = false;
        for (const auto& a : ajouts) {
            if (colonnes.contains(a.colonne)) continue;
            // Each column has its own try, so one refused addition does not stop the following
            // ones.
            try {
                // SQLite does not accept bound parameters in ALTER TABLE, so name and default are
                // put into the text. Existing rows take the default too: once faire_vente is
                // created with 'oui', users already stored have that right.
                db.execute(QStringLiteral("ALTER TABLE login ADD COLUMN %1 TEXT DEFAULT '%2'").arg(identifiant(a.colonne), a.defaut));
                ajoute = true;
            } catch (const std::exception&) {
                // Added meanwhile by another screen: nothing to do.
            }
        }
        // A column list cached before the additions would not show the new columns, so it is
        // dropped as soon as one was created.
        if (ajoute) DatabaseService::viderCacheColonnes();
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Utilisateurs] colonnes: ") + texteErreur(e));
    }
}

// Both kinds of load pass through here, so that the loading flag, the error messages and the
// filtering are handled in one place. If the load fails, users keeps its previous content and
// filteredUsers is rebuilt from it.
QCoro::Task<> GestionUtilisateursScreenState::_fetchUsers()
{
    QPointer<GestionUtilisateursScreenState> moi(this);
    loading = true;
    emit change();
    try {
        if (enLigne())
            co_await _fetchOnline();
        else
            co_await _fetchOffline();
    } catch (const SqliteErreur& e) {
        // The database error has its own handler ahead of the general one, so that
        // messageEchecBase can word it instead of the raw text being shown.
        if (moi) toast(messageEchecBase(e, QStringLiteral("Les utilisateurs n'ont pas pu être chargés.")), true);
    } catch (const std::exception& e) {
        if (moi) toast(QStringLiteral("Erreur chargement: ") + texteErreur(e), true);
    }
    if (!moi) co_return;
    // This point is reached after a success and after a caught failure alike, so the loading flag
    // does not stay raised.
    loading = false;
    _filter();
    emit change();
}

QCoro::Task<> GestionUtilisateursScreenState::_fetchOnline()
{
    QPointer<GestionUtilisateursScreenState> moi(this);
    const ChampsFormulaire champs1 = {{"action", "list"}, {"idm", idm}};
    const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs1, 15s);
    if (!moi) co_return;
    // An exception thrown here is not caught in this method: it goes up to _fetchUsers, which
    // shows it.
    exigerObjet(r);
    if (r.status() != QLatin1String("success")) {
        // A readable refusal is shown here and the method returns normally, with the previous list
        // left in place.
        toast(messageReponseOu(r, QStringLiteral("Erreur serveur")), true);
        co_return;
    }
    // The new list is built apart and assigned at the end. Entries that are not objects are
    // skipped, and a missing data field gives an empty list.
    QList<QVariantMap> liste;
    for (const auto& v : r.json.value(QStringLiteral("data")).toArray())
        if (v.isObject()) liste.append(v.toObject().toVariantMap());
    users = liste;
}

QCoro::Task<> GestionUtilisateursScreenState::_fetchOffline()
{
    QPointer<GestionUtilisateursScreenState> moi(this);
    co_await bdd().init();
    if (!moi) co_return;
    // The e-mail is also returned as username, the name the server's records use, so that _filter
    // and the matching below read both sources with the same key.
    users = bdd().rawQuery(QStringLiteral("SELECT l.*, l.email AS username FROM login l WHERE l.idm = ? ORDER BY l.nom ASC"), {idm});
    // The local rows are already in users, but _fetchUsers keeps loading raised until this second
    // step has ended.
    co_await _enrichWithServerCoords();
}

// Completes the local rows with the positions and user numbers known to the server. It is an
// extra: an answer that cannot be used leaves the local list as it is, without a message.
QCoro::Task<> GestionUtilisateursScreenState::_enrichWithServerCoords()
{
    QPointer<GestionUtilisateursScreenState> moi(this);
    const ChampsFormulaire champs2 = {{"action", "list"}, {"idm", idm}};
    const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs2, 12s);
    if (!moi || !r.jsonValide || r.status() != QLatin1String("success") || !r.json.value(QStringLiteral("data")).isArray()) co_return;
    // Indexing the server's records by name avoids going through all of them for each local user.
    // If two records give the same key, the later one replaces the earlier.
    QHash<QString, QJsonObject> parCle;
    for (const auto& v : r.json.value(QStringLiteral("data")).toArray()) {
        if (!v.isObject()) continue;
        const QJsonObject o = v.toObject();
        // Names are compared in lower case and without outer spaces on both sides, so " Ana@X "
        // and "ana@x" meet under the same key.
        const QString cle = o.value(QStringLiteral("username")).toVariant().toString().toLower().trimmed();
        if (!cle.isEmpty()) parCle.insert(cle, o);
    }
    // The rows are changed in place. Nothing is awaited inside this loop, so no other coroutine of
    // this thread can replace users while it runs.
    for (auto& u : users) {
        QString cle = u.contains(QStringLiteral("username")) ? texteOuVide(u.value(QStringLiteral("username"))) : texteOuVide(u.value(QStringLiteral("email")));
        cle = cle.toLower().trimmed();
        const auto it = parCle.constFind(cle);
        if (it == parCle.cend()) continue;
        for (const auto& k : clesLocalisation()) {
            const QJsonValue v = it->value(k);
            // A missing or null field is skipped, so it cannot erase a value that the local row
            // already has.
            if (!v.isUndefined() && !v.isNull()) u.insert(k, v.toVariant());
        }
        _retenirIdServeur(u, texteValeur(it->value(QStringLiteral("id"))));
    }
}

void GestionUtilisateursScreenState::_retenirIdServeur(QVariantMap& u, const QString& idServeur)
{
    // A user added on this device reaches the server through "sync_batch", whose answer names no
    // id: the server's number is learnt here, from its list, once the server holds the user.
    const QString local = texteOuVide(u.value(QStringLiteral("id")));
    const QString connu = texteOuVide(u.value(QStringLiteral("id_enligne"))).trimmed();
    // The number is stored only when both ids are present and none is known yet, "0" counting as
    // unknown. With a server id of "57", a row holding "0" receives 57, while a row holding "12"
    // keeps 12.
    if (local.isEmpty() || idServeur.isEmpty() || idServeur == QLatin1String("0") || !(connu.isEmpty() || connu == QLatin1String("0"))) return;
    try {
        // Tables made before sign-ins kept the server's number lack the column.
        ConnexionService::assurerColonnesLogin();
        // The condition on id_enligne is repeated in the SQL because the row in memory may be
        // older than the table: a number written in the meantime is not replaced.
        bdd().execute(QStringLiteral("UPDATE login SET id_enligne = ? WHERE id = ? AND idm = ? AND (id_enligne IS NULL OR id_enligne = '' OR id_enligne = '0')"),
                      {idServeur, local, idm});
        // The copy in memory changes only after the UPDATE has succeeded, so it does not show a
        // number that the table refused.
        u.insert(QStringLiteral("id_enligne"), idServeur);
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Utilisateurs] numéro serveur: ") + texteErreur(e));
    }
}

// Gives the rights that apply to the merchant's sector, general ones first and without help text,
// then the savings rights for the savings sector alone. _updateUser writes exactly the rights of
// this list.
QList<PermDef> GestionUtilisateursScreenState::_permDefsActives() const
{
    QList<PermDef> r;
    for (const auto& p : permissionsGenerales()) r.append({p.key, p.label, {}});
    if (estSecteurEpargneCarte(secteur))
        for (const auto& p : EpargnePermissions::table()) r.append({p.key, p.label, p.aide});
    return r;
}

bool GestionUtilisateursScreenState::permissionAccordee(const QVariantMap& user, const QString& key)
{
    // A stored value decides alone, and only "oui" grants. The defaults below serve when the value
    // is missing or blank: faire_vente is then granted, a key starting with ec_ follows its own
    // table, and the rest is refused. So a stored "non" for faire_vente refuses, while no value at
    // all grants.
    const QString v = texteOuVide(user.value(key)).trimmed();
    if (!v.isEmpty()) return v == QLatin1String("oui");
    if (key == QLatin1String("faire_vente")) return true;
    if (key.startsWith(QLatin1String("ec_"))) return EpargnePermissions::defautDe(key) == QLatin1String("oui");
    return false;
}

void GestionUtilisateursScreenState::_filter()
{
    // Blank text means no search, and the full list is copied. filteredUsers holds copies of the
    // rows, so this method has to run again after each change to users. It emits nothing: the
    // caller does.
    const QString q = recherche.toLower().trimmed();
    if (q.isEmpty()) {
        filteredUsers = users;
        return;
    }
    filteredUsers.clear();
    for (const auto& u : users) {
        for (const char* k : {"nom", "username", "role"}) {
            if (texteOuVide(u.value(QLatin1String(k))).toLower().contains(q)) {
                filteredUsers.append(u);
                // Leaving the inner loop at the first match keeps a user whose name and role both
                // match from appearing twice.
                break;
            }
        }
    }
}

// ---- uniqueness ----------------------------------------------------------------------------

QString GestionUtilisateursScreenState::_digits9(const QString& tel)
{
    // Reduces a number to a form that can be compared whatever its prefix or punctuation. "+12 345
    // 678 901" has eleven digits and gives 345678901, and "0345678901" gives the same.
    QString d;
    for (const QChar c : tel)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d.append(c);
    // Shorter numbers are returned whole; _verifierUnicite recognises them by their length and
    // leaves them out of its local comparison.
    return d.size() > 9 ? d.right(9) : d;
}

// Returns the message to show when the e-mail or telephone is taken, and nothing when no duplicate
// was found. The local table is asked first, so a duplicate on the device is reported without a
// server call. The strings are taken by value because a reference could outlive its source while
// the coroutine is suspended.
QCoro::Task<std::optional<QString>> GestionUtilisateursScreenState::_verifierUnicite(QString tel, QString email, QString excludeLocalId,
                                                                                     QString excludeUsername)
{
    QPointer<GestionUtilisateursScreenState> moi(this);
    // An empty local id means an addition. It decides both the end of the message and whether the
    // queries leave out the user being edited, who would otherwise collide with himself.
    const bool creation = excludeLocalId.isEmpty();
    const QString suffixe =
        creation ? QStringLiteral("Aucun utilisateur n'a été créé.") : QStringLiteral("Aucune modification n'a été enregistrée.");
    const QString msgEmail = QStringLiteral("Cette adresse email est déjà utilisée par un autre compte. ") + suffixe;
    const QString msgTel = QStringLiteral("Ce numéro de téléphone est déjà utilisé par un autre compte. ") + suffixe;
    const QString e = email.trimmed();
    const QString cleTel = _digits9(tel);

    try {
        if (!e.isEmpty()) {
            // Across every merchant stored here: one e-mail signs in one account on this device.
            const Lignes l = creation ? bdd().rawQuery(QStringLiteral("SELECT id FROM login WHERE email = ?"), {e})
                                      : bdd().rawQuery(QStringLiteral("SELECT id FROM login WHERE email = ? AND id != ?"), {e, excludeLocalId});
            if (!l.isEmpty()) co_return msgEmail;
        }
        // Only numbers that give nine digits are compared, since a shorter fragment does not
        // identify a line well enough.
        if (cleTel.size() == 9) {
            // The stored numbers may be written in different ways, so they are read and reduced in
            // C++ and not compared in SQL. The text must end inside its WHERE clause, because the
            // next line may append another condition.
            const QString sql = QStringLiteral("SELECT tel_agent FROM login WHERE tel_agent IS NOT NULL AND tel_agent != ''");
            const Lignes l = creation ? bdd().rawQuery(sql) : bdd().rawQuery(sql + QStringLiteral(" AND id != ?"), {excludeLocalId});
            for (const auto& row : l)
                if (_digits9(texteOuVide(row.value(QStringLiteral("tel_agent")))) == cleTel) co_return msgTel;
        }
    } catch (const std::exception& ex) {
        // A failed local check is only logged, and the server is still asked.
        journal(QStringLiteral("⚠️ [Utilisateurs] unicité locale: ") + texteErreur(ex));
    }

    // exclude_username plays for the server the part that the local id plays above: an edit passes
    // the e-mail stored for that user.
    const ChampsFormulaire champs3 = {{"action", "check_unique"}, {"idm", idm}, {"username", e}, {"tel_agent", tel}, {"exclude_username", excludeUsername}};
    const ReponseApi r = co_await ApiHttp::instance().post(
        QString::fromLatin1(script),
        champs3, 10s);
    if (!moi) co_return std::nullopt;
    // Only a readable success can report a duplicate. Any other answer raises no objection, so a
    // device without a connection can still save its users.
    if (r.jsonValide && r.status() == QLatin1String("success")) {
        if (vraiJson(r.json, "username_taken")) co_return msgEmail;
        if (vraiJson(r.json, "tel_taken")) co_return msgTel;
    }
    co_return std::nullopt;
}

// ---- writes --------------------------------------------------------------------------------

QCoro::Task<bool> GestionUtilisateursScreenState::_addUser(QString civilite, QString idSuc, QString nom, QString password,
                                                           QString roleUtilisateur, QString smsSender, QString tel, QString email)
{
    QPointer<GestionUtilisateursScreenState> moi(this);
    try {
        if (enLigne()) {
            const ChampsFormulaire champs4 = {{"action", "add"}, {"idm", idm}, {"nom", nom}, {"username", email}, {"password", password}, {"role", roleUtilisateur}, {"id_suc", idSuc}, {"civilite", civilite}, {"tel_agent", tel}, {"sms_sendername", smsSender}};
            const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script),
                                                                   champs4,
                                                                   15s);
            if (!moi) co_return false;
            // An unreadable answer becomes an exception here and is reported by the catch blocks
            // at the end, before anything is written locally.
            exigerObjet(r);
            if (r.status() == QLatin1String("success")) {
                // The local copy keeps the server's number for the new user, as the sign-in
                // does for the administrator.
                co_await _upsertLocalUser(civilite, idSuc, nom, password, std::nullopt, roleUtilisateur, smsSender, tel, email,
                                          texteValeur(r.json.value(QStringLiteral("id"))));
                if (!moi) co_return false;
                toast(QStringLiteral("Utilisateur ajouté avec succès"));
                co_return true;
            }
            toast(messageReponseOu(r, QStringLiteral("Erreur")), true);
            co_return false;
        }
        // Offline, the check comes before the insert, and its message already says that no user
        // was created.
        const auto doublon = co_await _verifierUnicite(tel, email);
        if (!moi) co_return false;
        if (doublon) {
            toast(*doublon, true);
            co_return false;
        }
        bdd().insert(QStringLiteral("login"),
                     {{"nom", nom},
                      {"email", email},
                      {cleMdp, MotDePasse::hacher(password)},
                      {"role", roleUtilisateur},
                      {"idm", idm},
                      {"idsuc", idSuc},
                      {"civilite", civilite},
                      {"tel_agent", tel},
                      {"sms_sendername", smsSender}},
                     Conflit::Ignorer);
        // The push comes after the insert because it reads the row back from login by its e-mail.
        co_await _pushUserToServer(email);
        if (!moi) co_return false;
        toast(QStringLiteral("Utilisateur ajouté avec succès"));
        co_return true;
    } catch (const SqliteErreur& e) {
        if (moi) toast(messageEchecBase(e, QStringLiteral("L'utilisateur n'a pas été enregistré.")), true);
    } catch (const std::exception& e) {
        // The exception may arrive after the object has been destroyed, so moi is tested before
        // the toast here as well.
        if (moi) toast(QStringLiteral("Erreur: ") + texteErreur(e), true);
    }
    co_return false;
}

// Turns rows of login into the JSON array that sync_batch expects. A password column held back is
// left out altogether, not sent empty, so the server receives no such key for that user.
QJsonArray GestionUtilisateursScreenState::lignesPourServeur(const QList<QVariantMap>& lignes)
{
    QJsonArray a;
    for (const auto& l : lignes) {
        QJsonObject o;
        for (auto it = l.cbegin(); it != l.cend(); ++it)
            if (!colonneMotDePasseClair(it.key(), it.value())) o.insert(it.key(), QJsonValue::fromVariant(it.value()));
        a.append(o);
    }
    return a;
}

QCoro::Task<> GestionUtilisateursScreenState::_pushUserToServer(QString email)
{
    const QString e = email.trimmed();
    // Without an e-mail the row cannot be found again, so nothing is sent.
    if (e.isEmpty()) co_return;
    QJsonArray lignes;
    try {
        lignes = lignesPourServeur(bdd().rawQuery(QStringLiteral("SELECT * FROM login WHERE email = ? AND idm = ?"), {e, idm}));
    } catch (const std::exception& ex) {
        journal(QStringLiteral("⚠️ [Utilisateurs] envoi: ") + texteErreur(ex));
        // The row is already saved when this method runs, so a failed read is logged and does not
        // turn the save into an error.
        co_return;
    }
    if (lignes.isEmpty()) co_return;
    // A row that does not reach the server goes again with the next change or the export.
    const ChampsFormulaire champs5 = {{"action", "sync_batch"}, {"idm", idm}, {"users", QString::fromUtf8(QJsonDocument(lignes).toJson(QJsonDocument::Compact))}};
    co_await ApiHttp::instance().post(QString::fromLatin1(script),
                                      champs5,
                                      12s);
}

QCoro::Task<bool> GestionUtilisateursScreenState::_updateUser(QString civilite, QString userId, QString idSuc, QString nom,
                                                              QString password, QMap<QString, bool> permissions, QString roleUtilisateur,
                                                              QString smsSender, QString tel, QString email)
{
    QPointer<GestionUtilisateursScreenState> moi(this);
    // The list of rights is fixed before the first suspension, so the request or the UPDATE is
    // built from one state of the sector.
    const QList<PermDef> actives = _permDefsActives();
    try {
        if (enLigne()) {
            ChampsFormulaire champs = {{"action", "update"},   {"idm", idm},
                                       {"id", userId},         {"nom", nom},
                                       {"username", email},    {"password", password},
                                       {"role", roleUtilisateur}, {"id_suc", idSuc},
                                       {"civilite", civilite}, {"tel_agent", tel},
                                       {"sms_sendername", smsSender}};
            // value() gives false for a key missing from the map, so an active right that the
            // caller leaves out is sent as "non" and not left unchanged. The caller has to pass
            // the complete set.
            for (const auto& p : actives) champs.append({p.key, ouiNon(permissions.value(p.key))});
            const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs, 15s);
            if (!moi) co_return false;
            exigerObjet(r);
            if (r.status() == QLatin1String("success")) {
                // The local copy follows the server's agreement; a refused change leaves login
                // untouched.
                co_await _upsertLocalUser(civilite, idSuc, nom, password, permissions, roleUtilisateur, smsSender, tel, email);
                if (!moi) co_return false;
                toast(QStringLiteral("Utilisateur modifié avec succès"));
                co_return true;
            }
            toast(messageReponseOu(r, QStringLiteral("Erreur")), true);
            co_return false;
        }

        // The stored e-mail is read first because it serves twice: to exclude this user from the
        // server's check, and to find the row again for the push.
        const Lignes stocke = bdd().rawQuery(QStringLiteral("SELECT email FROM login WHERE id = ?"), {userId});
        const QString emailStocke = stocke.isEmpty() ? QString() : texteOuVide(stocke.first().value(QStringLiteral("email")));
        const auto doublon = co_await _verifierUnicite(tel, email, userId, emailStocke);
        if (!moi) co_return false;
        if (doublon) {
            toast(*doublon, true);
            co_return false;
        }
        QStringList colonnes = {QStringLiteral("nom"), QStringLiteral("role"), QStringLiteral("idsuc"), QStringLiteral("civilite"),
                                QStringLiteral("tel_agent"), QStringLiteral("sms_sendername")};
        QVariantList valeurs = {nom, roleUtilisateur, idSuc, civilite, tel, smsSender};
        // An empty password field means that the password is kept: the column is left out of the
        // UPDATE, so the stored hash remains.
        if (!password.isEmpty()) {
            colonnes.append(cleMdp);
            valeurs.append(MotDePasse::hacher(password));
        }
        // colonnes and valeurs grow together, one value for each column. A right added to one list
        // only would shift the values that follow it.
        for (const auto& p : actives) {
            colonnes.append(p.key);
            valeurs.append(ouiNon(permissions.value(p.key)));
        }
        QStringList affectations;
        for (const auto& c : colonnes) affectations.append(identifiant(c) + QStringLiteral(" = ?"));
        // The two values of the WHERE clause come last, in its order. Outside the savings sector,
        // with a new password, there are 6 + 1 + 20 = 27 assignments and therefore 29 values.
        valeurs << userId << idm;
        // The row keeps its stored e-mail, whatever the form shows.
        bdd().execute(QStringLiteral("UPDATE login SET ") + affectations.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ? AND idm = ?"),
                      valeurs);
        // The stored e-mail is used because the UPDATE does not change it: a different one typed
        // in the form would not find this row. The form's value serves only when none is stored.
        co_await _pushUserToServer(emailStocke.isEmpty() ? email : emailStocke);
        if (!moi) co_return false;
        toast(QStringLiteral("Utilisateur modifié avec succès"));
        co_return true;
    } catch (const SqliteErreur& e) {
        if (moi) toast(messageEchecBase(e, QStringLiteral("L'utilisateur n'a pas été modifié.")), true);
    } catch (const std::exception& e) {
        if (moi) toast(QStringLiteral("Erreur: ") + texteErreur(e), true);
    }
    co_return false;
}

// Copies into login a user that the server has just accepted. Its errors are logged and not
// returned, because the operation has already succeeded on the server.
QCoro::Task<> GestionUtilisateursScreenState::_upsertLocalUser(QString civilite, QString idSuc, QString nom, QString password,
                                                               std::optional<QMap<QString, bool>> permissions, QString roleUtilisateur,
                                                               QString smsSender, QString tel, QString email, QString idEnLigne)
{
    try {
        co_await bdd().init();
        // id_enligne may be among the columns written below, and older tables lack it, so the
        // columns are ensured before the statement is built.
        ConnexionService::assurerColonnesLogin();
        QList<QPair<QString, QVariant>> colonnes = {{"nom", nom},       {"email", email},       {"role", roleUtilisateur},
                                                    {"idsuc", idSuc},   {"civilite", civilite}, {"tel_agent", tel},
                                                    {"sms_sendername", smsSender}, {"idm", idm}};
        // As in _updateUser, an empty password leaves the column out, and only the hash is
        // written.
        if (!password.isEmpty()) colonnes.append({cleMdp, MotDePasse::hacher(password)});
        // An addition passes no permissions: their columns are then absent from the statement, and
        // a new row takes the defaults of the table.
        if (permissions)
            for (const auto& p : permissionsGenerales()) colonnes.append({p.key, ouiNon(permissions->value(p.key))});
        // The server's number is given after an addition. An update passes none, so a number
        // already stored is not overwritten with an empty one.
        if (!idEnLigne.isEmpty()) colonnes.append({"id_enligne", idEnLigne});
        // The local copy is found by e-mail and merchant, not by id, since the server's number and
        // the local id are two separate numberings.
        const bool existe =
            !bdd().rawQuery(QStringLiteral("SELECT id FROM login WHERE email = ? AND idm = ?"), {email, idm}).isEmpty();
        if (existe) {
            QStringList affectations;
            QVariantList valeurs;
            for (const auto& [c, v] : colonnes) {
                // These two columns identify the row in the WHERE clause, so they are not
                // assigned; their values are appended after the others.
                if (c == QLatin1String("email") || c == QLatin1String("idm")) continue;
                affectations.append(identifiant(c) + QStringLiteral(" = ?"));
                valeurs.append(v);
            }
            valeurs << email << idm;
            bdd().execute(QStringLiteral("UPDATE login SET ") + affectations.join(QStringLiteral(", ")) +
                              QStringLiteral(" WHERE email = ? AND idm = ?"),
                          valeurs);
        } else {
            QVariantMap ligne;
            for (const auto& [c, v] : colonnes) ligne.insert(c, v);
            bdd().insert(QStringLiteral("login"), ligne, Conflit::Remplacer);
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("_upsertLocalUser erreur: ") + texteErreur(e));
    }
}

QCoro::Task<> GestionUtilisateursScreenState::_deleteUser(QVariantMap user)
{
    QPointer<GestionUtilisateursScreenState> moi(this);
    // The flag covers the deletion and the reload that follows. The early return below does not
    // lower it, because the object no longer exists at that point.
    setBusy(true);
    const QString id = texteOuVide(user.value(QStringLiteral("id")));
    // The reload is noted here and done after the try, so that a failure while loading is not
    // announced as a failed deletion.
    bool recharger = false;
    try {
        if (enLigne()) {
            const ChampsFormulaire champs6 = {{"action", "delete"}, {"idm", idm}, {"id", id}};
            const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script),
                                                                   champs6, 15s);
            if (!moi) co_return;
            exigerObjet(r);
            if (r.status() == QLatin1String("success")) {
                toast(QStringLiteral("Utilisateur supprimé avec succès"));
                recharger = true;
            } else {
                toast(messageReponseOu(r, QStringLiteral("Erreur")), true);
            }
        } else {
            // The merchant is part of the condition, so an id belonging to another merchant stored
            // on this device deletes nothing.
            bdd().execute(QStringLiteral("DELETE FROM login WHERE id = ? AND idm = ?"), {id, idm});
            toast(QStringLiteral("Utilisateur supprimé avec succès"));
            recharger = true;
        }
    } catch (const SqliteErreur& e) {
        if (moi) toast(messageEchecBase(e, QStringLiteral("L'utilisateur n'a pas été supprimé.")), true);
    } catch (const std::exception& e) {
        if (moi) toast(QStringLiteral("Erreur: ") + texteErreur(e), true);
    }
    if (!moi) co_return;
    if (recharger) co_await _fetchUsers();
    // _fetchUsers suspends too, so the object is tested once more before the flag is lowered.
    if (moi) setBusy(false);
}

// ---- export and import ---------------------------------------------------------------------

QCoro::Task<> GestionUtilisateursScreenState::_exportToServer()
{
    QPointer<GestionUtilisateursScreenState> moi(this);
    Lignes lignes;
    // The rows are read before loading is raised, so the early exits for a failed read or an empty
    // table have no flag to lower.
    try {
        co_await bdd().init();
        lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM login WHERE idm = ?"), {idm});
    } catch (const std::exception& e) {
        if (moi) toast(messageEchecBase(e, QStringLiteral("Les utilisateurs n'ont pas été exportés.")), true);
        co_return;
    }
    if (!moi) co_return;
    if (lignes.isEmpty()) {
        toast(QStringLiteral("Aucun utilisateur local à exporter"), true);
        co_return;
    }
    loading = true;
    emit change();
    try {
        // The whole list goes in one request. It passes through lignesPourServeur, which leaves
        // out the passwords in clear.
        const ChampsFormulaire champs7 = {{"action", "sync_batch"}, {"idm", idm}, {"users", QString::fromUtf8(QJsonDocument(lignesPourServeur(lignes)).toJson(QJsonDocument::Compact))}};
        const ReponseApi r = co_await ApiHttp::instance().post(
            QString::fromLatin1(script),
            champs7,
            30s);
        if (!moi) co_return;
        exigerObjet(r);
        if (r.status() == QLatin1String("success"))
            toast(messageReponseOu(r, QStringLiteral("Exporté avec succès")));
        else
            toast(messageReponseOu(r, QStringLiteral("Erreur serveur")), true);
    } catch (const std::exception& e) {
        if (moi) toast(QStringLiteral("Erreur export: ") + texteErreur(e), true);
    }
    if (!moi) co_return;
    // A success, a refusal and an exception all come through here, so the flag is lowered in each
    // case. The list is not reloaded, since an export does not change login.
    loading = false;
    emit change();
}

// Translates a record of the server into columns of login: username becomes email and id_suc
// becomes idsuc. The merchant comes from the signed-in session and not from the record, so an
// imported row belongs to the current merchant.
QVariantMap GestionUtilisateursScreenState::_serverToLocal(const QVariantMap& rec, const QString& idmSignedIn)
{
    // The fallback replaces a missing or null field only. A null role gives "User", but an empty
    // role stays empty.
    auto ou = [&rec](const char* k, const QString& repli) {
        const QVariant v = rec.value(QLatin1String(k));
        return !v.isValid() || v.isNull() ? repli : v.toString();
    };
    QVariantMap l;
    l.insert(QStringLiteral("email"), ou("username", {}));
    l.insert(QStringLiteral("nom"), ou("nom", {}));
    l.insert(QStringLiteral("role"), ou("role", QStringLiteral("User")));
    l.insert(QStringLiteral("idsuc"), ou("id_suc", {}));
    l.insert(QStringLiteral("civilite"), ou("civilite", QStringLiteral("Mr.")));
    l.insert(QStringLiteral("tel_agent"), ou("tel_agent", {}));
    l.insert(QStringLiteral("sms_sendername"), ou("sms_sendername", {}));
    l.insert(QStringLiteral("idm"), idmSignedIn);

    // Only a salted hash is kept: a hash the server sends is taken as it is, a clear password is
    // hashed here, and the clear `password` column is never written.
    const QString hash = ou("mdp", {});
    const QString clair = ou("password", {});
    // A hash in mdp is preferred. Failing that, password is taken as it is if it already holds a
    // hash, and hashed otherwise. When neither serves, the map has no mdp key, so updating an
    // existing user keeps the hash stored on the device.
    if (MotDePasse::estEmpreinte(hash))
        l.insert(cleMdp, hash);
    else if (!clair.isEmpty())
        l.insert(cleMdp, MotDePasse::estEmpreinte(clair) ? clair : MotDePasse::hacher(clair));

    QStringList autres;
    for (const auto& p : permissionsGenerales())
        if (p.key != QLatin1String("acces_caisse") && p.key != QLatin1String("faire_vente")) autres.append(p.key);
    autres << reglagesNumeriques() << QStringLiteral("acces_caisse") << QStringLiteral("faire_vente");
    for (const auto& p : EpargnePermissions::table()) autres.append(p.key);
    for (const auto& k : autres) {
        const QVariant v = rec.value(k);
        // A missing right is imported as "non", except faire_vente, which becomes "oui" as in
        // permissionAccordee.
        l.insert(k, !v.isValid() || v.isNull() ? (k == QLatin1String("faire_vente") ? QStringLiteral("oui") : QStringLiteral("non")) : v);
    }
    return l;
}

QCoro::Task<> GestionUtilisateursScreenState::_importFromServer()
{
    QPointer<GestionUtilisateursScreenState> moi(this);
    loading = true;
    emit change();
    bool recharger = false;
    try {
        const ChampsFormulaire champs8 = {{"action", "list"}, {"idm", idm}};
        const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs8, 20s);
        if (!moi) co_return;
        exigerObjet(r);
        if (r.status() != QLatin1String("success")) {
            toast(messageReponseOu(r, QStringLiteral("Erreur serveur")), true);
        } else {
            const QJsonArray data = r.json.value(QStringLiteral("data")).toArray();
            // With no user received, login is left alone and the list is not reloaded.
            if (data.isEmpty()) {
                toast(QStringLiteral("Aucun utilisateur trouvé sur le serveur"));
            } else {
                co_await bdd().init();
                if (!moi) co_return;
                // The e-mails already stored are read once before the loop, which then chooses
                // between insert and update without a query for each record.
                QSet<QString> emailsLocaux;
                for (const auto& row : bdd().rawQuery(QStringLiteral("SELECT email FROM login WHERE idm = ?"), {idm}))
                    emailsLocaux.insert(texteOuVide(row.value(QStringLiteral("email"))));
                const QString marchand = idm;
                // The records are written in a single transaction. An exception goes to the catch
                // blocks below, and recharger then stays false.
                bdd().transaction([&](Transaction& t) {
                    for (const auto& v : data) {
                        const QVariantMap rec = v.toObject().toVariantMap();
                        const QString username = texteOuVide(rec.value(QStringLiteral("username")));
                        // An entry that is not an object gives an empty map, hence an empty
                        // username, and is skipped here with the records that have no name.
                        if (username.isEmpty()) continue;
                        const QVariantMap ligne = _serverToLocal(rec, marchand);
                        QStringList cols;
                        QVariantList vals;
                        // Columns and values come from the same pass over the map, which keeps
                        // their positions matched in both statements.
                        for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
                            cols.append(identifiant(it.key()));
                            vals.append(it.value());
                        }
                        if (!emailsLocaux.contains(username)) {
                            // There are as many question marks as columns: three columns give "?,
                            // ?, ?".
                            t.execute(QStringLiteral("INSERT OR REPLACE INTO login (%1) VALUES (%2)")
                                          .arg(cols.join(QStringLiteral(", ")), QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                                      vals);
                            // The name is noted at once, so that a username appearing twice in the
                            // answer is inserted the first time and updated the second.
                            emailsLocaux.insert(username);
                        } else {
                            QStringList aff;
                            for (const auto& c : cols) aff.append(c + QStringLiteral(" = ?"));
                            // The two values for the WHERE clause are added after those of the
                            // assignments, in the order of the placeholders.
                            vals << username << marchand;
                            t.execute(QStringLiteral("UPDATE login SET %1 WHERE email = ? AND idm = ?").arg(aff.join(QStringLiteral(", "))), vals);
                        }
                    }
                });
                toast(QString::number(data.size()) + QStringLiteral(" utilisateur(s) importé(s)"));
                recharger = true;
            }
        }
    } catch (const SqliteErreur& e) {
        if (moi) toast(messageEchecBase(e, QStringLiteral("Les utilisateurs reçus n'ont pas été enregistrés.")), true);
    } catch (const std::exception& e) {
        if (moi) toast(QStringLiteral("Erreur import: ") + texteErreur(e), true);
    }
    if (!moi) co_return;
    loading = false;
    emit change();
    // The reload comes last because _fetchUsers manages the loading flag itself and shows its own
    // errors.
    if (recharger) co_await _fetchUsers();
}

// ---- card helpers --------------------------------------------------------------------------

QString formatLocDate(const QVariant& date)
{
    // Works on the text of the date without checking the calendar. A value of the form yyyy-mm-dd
    // hh:mm:ss is shown as dd/mm/yyyy à hh:mm.
    const QString t = texteOuVide(date).trimmed();
    // The word null and a date made of zeros stand for no position, like an empty value.
    if (t.isEmpty() || t == QLatin1String("null") || t.startsWith(QLatin1String("0000-00-00"))) return QStringLiteral("Position jamais enregistrée");
    const QStringList morceaux = t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QStringList jma = morceaux.value(0).split(QLatin1Char('-'));
    // Three parts separated by hyphens are taken as year, month and day and written in the reverse
    // order. Any other shape falls through to the last line, which shows the text as received.
    if (jma.size() == 3) {
        QString ligne = QStringLiteral("Position mise à jour le ") + jma[2] + QLatin1Char('/') + jma[1] + QLatin1Char('/') + jma[0];
        // The time is added only if it has at least five characters, of which the first five are
        // kept: 14:07:33 gives 14:07, while 9:05 is left out.
        if (morceaux.size() > 1 && morceaux[1].size() >= 5) ligne += QStringLiteral(" à ") + morceaux[1].left(5);
        return ligne;
    }
    return QStringLiteral("Position mise à jour le ") + t;
}

// Builds the map address for a user's last position, labelled with the person and the place. Gives
// nothing when there is no position to show, so the caller must test the result.
std::optional<QString> adresseLocalisation(const QVariantMap& u)
{
    const QString lat = texteOuVide(u.value(QStringLiteral("latitude"))).trimmed();
    const QString lng = texteOuVide(u.value(QStringLiteral("longitude"))).trimmed();
    // Absence is judged on the text, and one absent coordinate is enough to give no address.
    auto absente = [](const QString& c) { return c.isEmpty() || c == QLatin1String("0") || c == QLatin1String("0.0"); };
    if (absente(lat) || absente(lng)) return std::nullopt;
    QStringList personne;
    for (const char* k : {"civilite", "nom"}) {
        const QString v = texteOuVide(u.value(QLatin1String(k))).trimmed();
        if (!v.isEmpty()) personne.append(v);
    }
    QStringList lieu;
    // Title and name form a single element joined by a space, and the places follow after commas.
    // Empty parts are dropped beforehand, so the label has no stray separators.
    if (!personne.isEmpty()) lieu.append(personne.join(QLatin1Char(' ')));
    for (const char* k : {"etat", "pays", "commune"}) {
        const QString v = texteOuVide(u.value(QLatin1String(k))).trimmed();
        if (!v.isEmpty()) lieu.append(v);
    }
    QString place = lieu.isEmpty() ? QStringLiteral("Position") : lieu.join(QStringLiteral(", "));
    // The label is itself placed between parentheses in the address, so its own parentheses are
    // replaced with spaces; otherwise they would end it too early.
    place.replace(QLatin1Char('('), QLatin1Char(' ')).replace(QLatin1Char(')'), QLatin1Char(' '));
    place = place.trimmed();
    // The host can be replaced in the installation settings. Its final slashes are removed by the
    // next line, because the path added below begins with one.
    QString hote = ReglagesInstallation::valeur(QStringLiteral("hoteCarte"), QStringLiteral("https://maps.google.com"));
    while (hote.endsWith(QLatin1Char('/'))) hote.chop(1);
    // Percent-encoding keeps accents, spaces and commas of the label from breaking the query. Its
    // result is plain ASCII, so fromLatin1 loses nothing.
    return hote + QStringLiteral("/maps?q=") + lat + QLatin1Char(',') + lng + QLatin1Char('(') +
           QString::fromLatin1(QUrl::toPercentEncoding(place)) + QStringLiteral(")&t=k&z=16");
}
}
