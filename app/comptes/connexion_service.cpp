#include "comptes/connexion_service.h"
#include "plateforme/journal.h"
#include "plateforme/secrets.h"
#include "comptes/admin_guard.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/options_tenant.h"
#include "services/preferences_service.h"
#include "services/reglages_installation.h"
#include "services/texte_valeur.h"
#include <QJsonDocument>

namespace zolt {

// ---- errors ------------------------------------------------------------------------------

ErreurConnexion ErreurConnexion::depuis(const ReponseApi& r)
{
    ErreurConnexion e;
    if (r.ok) {
        e.genre = Genre::Format;
        e.texte = r.erreurJson;
        return e;
    }
    e.texte = r.erreur;
    if (r.delaiDepasse) {
        e.genre = Genre::Delai;
        e.texte = QStringLiteral("Délai d’attente de la requête dépassé");
    } else if (r.erreur.contains(QStringLiteral("sécurisée"))) {
        e.genre = Genre::Tls;
    } else if (r.erreur.contains(QLatin1String("joindre"))) {
        e.genre = Genre::Socket;
    }
    return e;
}

QString messageErreurConnexion(const ErreurConnexion& e)
{
    const QString t = e.texte;
    if (e.genre == ErreurConnexion::Genre::Socket || t.contains(QLatin1String("SocketException")))
        return QStringLiteral("Pas d'accès internet : vérifiez les données mobiles ou le Wi-Fi du téléphone, puis réessayez.");
    if (e.genre == ErreurConnexion::Genre::Tls || t.contains(QLatin1String("HandshakeException")) || t.contains(QLatin1String("CERTIFICATE")))
        return QStringLiteral("Connexion sécurisée impossible : vérifiez que la DATE et l'HEURE du téléphone sont correctes "
                              "(réglage automatique), puis réessayez.");
    if (e.genre == ErreurConnexion::Genre::Delai || t.contains(QStringLiteral("Délai")))
        return QStringLiteral("Le serveur met trop de temps à répondre (connexion lente). Réessayez.");
    if (e.genre == ErreurConnexion::Genre::Format)
        return QStringLiteral("Réponse du serveur invalide. Réessayez dans un instant ou contactez le support.");
    return QStringLiteral("Erreur lors de la connexion : ") + t;
}

bool DestinationEnregistrement::ecrire(const QString& cle, const QString& valeur) { return prefs().setString(cle, valeur); }

// ---- the record --------------------------------------------------------------------------

namespace {
enum class Source { Champ, MotDePasse, ToujoursNon, Zolt, MdpAdmin };

struct Champ {
    const char* cle;
    const char* defaut;   // nullptr: "null" when the value is missing
    Source source = Source::Champ;
};

// The record in its written order.
const QList<Champ>& champs()
{
    static const QList<Champ> c = {
        {"id", nullptr},
        {"nom", nullptr},
        {"role", nullptr},
        {"email", nullptr},
        {"password", nullptr, Source::MotDePasse},
        {"entreprise", nullptr},
        {"idm", nullptr},
        {"idsuc", nullptr},
        {"adresse", nullptr},
        {"vendre_sans_stock", nullptr, Source::ToujoursNon},
        {"telephone", nullptr},
        {"info", nullptr},
        {"taux", nullptr},
        {"tva", nullptr},
        {"convertir_enfc", nullptr},
        {"devise", nullptr},
        {"modifier_vente", nullptr},
        {"modifier_date", nullptr},
        {"mention_facture", nullptr},
        {"secteur", nullptr},
        {"nomsuccursale", nullptr},
        {"mention_proforma", nullptr},
        {"civilite", nullptr},
        {"supprimer_vente", nullptr},
        {"voir_rapport_vente", nullptr},
        {"annee", nullptr},
        {"exporter", nullptr},
        {"logo", nullptr},
        {"voir_vente_jour", nullptr},
        {"ajouter_stock", nullptr},
        {"ajouter_produit", nullptr},
        {"caissier", nullptr},
        {"acces_caisse", "non"},
        {"faire_vente", "oui"},
        {"ec_voir_tous_membres", "oui"},
        {"ec_voir_toutes_operations", "oui"},
        {"ec_ajouter_membre", "oui"},
        {"ec_modifier_membre", "oui"},
        {"ec_supprimer_membre", "non"},
        {"ec_vendre_carte", "oui"},
        {"ec_depot", "oui"},
        {"ec_retrait", "oui"},
        {"ec_historique", "oui"},
        {"ec_rapports", "oui"},
        {"ec_archives", "oui"},
        {"ec_supprimer_operation", "non"},
        {"zolt", nullptr, Source::Zolt},
        {"mdp_admin", nullptr, Source::MdpAdmin},
    };
    return c;
}

QString valeurOuDefaut(const QVariantMap& m, const char* cle, const char* defaut)
{
    const QVariant v = m.value(QLatin1String(cle));
    if ((!v.isValid() || v.isNull()) && defaut) return QString::fromLatin1(defaut);
    return texteValeur(v);
}

// A preference as it was before the record, to put it back when the record fails.
struct Avant {
    QString cle;
    PreferencesStore::Type type = PreferencesStore::Type::Absent;
    QVariant valeur;
};

Avant lireAvant(PreferencesStore& p, const QString& cle)
{
    Avant a{cle, p.typeDe(cle), {}};
    switch (a.type) {
    case PreferencesStore::Type::Texte: a.valeur = p.getString(cle).value_or(QString()); break;
    case PreferencesStore::Type::Entier: a.valeur = p.getInt(cle).value_or(0); break;
    case PreferencesStore::Type::Reel: a.valeur = p.getDouble(cle).value_or(0.0); break;
    case PreferencesStore::Type::Booleen: a.valeur = p.getBool(cle).value_or(false); break;
    case PreferencesStore::Type::Liste: a.valeur = p.getStringList(cle).value_or(QStringList()); break;
    case PreferencesStore::Type::Absent: break;
    }
    return a;
}

void remettre(PreferencesStore& p, const Avant& a)
{
    switch (a.type) {
    case PreferencesStore::Type::Absent: p.remove(a.cle); break;
    case PreferencesStore::Type::Texte: p.setString(a.cle, a.valeur.toString()); break;
    case PreferencesStore::Type::Entier: p.setInt(a.cle, a.valeur.toLongLong()); break;
    case PreferencesStore::Type::Reel: p.setDouble(a.cle, a.valeur.toDouble()); break;
    case PreferencesStore::Type::Booleen: p.setBool(a.cle, a.valeur.toBool()); break;
    case PreferencesStore::Type::Liste: p.setStringList(a.cle, a.valeur.toStringList()); break;
    }
}

const QStringList& clesReglages()
{
    static const QStringList c = {QString::fromLatin1(AdminGuard::cleExiger), QStringLiteral("dime_autorisee"),
                                  QStringLiteral("dime_active")};
    return c;
}
}

const QStringList& ConnexionService::clesEnregistrement()
{
    static const QStringList cles = [] {
        QStringList l;
        for (const auto& c : champs()) l.append(QString::fromLatin1(c.cle));
        return l;
    }();
    return cles;
}

bool ConnexionService::estSecret(const QString& cle)
{
    return cle == QLatin1String(secret::motDePasse) || cle == QLatin1String(secret::mdpAdminDefaut) ||
           cle == QLatin1String(secret::mdpAdmin);
}

QList<EntreeEnregistrement> ConnexionService::entreesEnLigne(const QVariantMap& reponse, Disposition d, const QString& mdpSaisi)
{
    QList<EntreeEnregistrement> r;
    for (const auto& c : champs()) {
        const QString cle = QString::fromLatin1(c.cle);
        switch (c.source) {
        case Source::MotDePasse: {
            // The password the server has just accepted; the answer's copy when it sends one.
            const QVariant v = reponse.value(d == Disposition::Portrait ? QStringLiteral("mdp") : QStringLiteral("password"));
            r.append({cle, valeurVide(v) ? mdpSaisi : texteValeur(v)});
            break;
        }
        case Source::ToujoursNon:
            if (d == Disposition::Portrait) r.append({cle, QStringLiteral("non")});
            else if (reponse.contains(cle)) r.append({cle, texteValeur(reponse.value(cle))});
            break;
        case Source::Zolt: r.append({cle, QStringLiteral("oui")}); break;
        case Source::MdpAdmin: r.append({cle, ReglagesInstallation::mdpAdminParDefaut()}); break;
        case Source::Champ:
            if (d == Disposition::Portrait) r.append({cle, valeurOuDefaut(reponse, c.cle, c.defaut)});
            // The desktop layout keeps what the server sent, without defaults.
            else if (reponse.contains(cle)) r.append({cle, texteValeur(reponse.value(cle))});
            break;
        }
    }
    return r;
}

QString ConnexionService::identifiantDeLigne(const QVariantMap& ligne)
{
    const QVariant serveur = ligne.value(QStringLiteral("id_enligne"));
    if (!valeurVide(serveur)) return texteValeur(serveur);
    return texteValeur(ligne.value(QStringLiteral("id")));
}

QList<EntreeEnregistrement> ConnexionService::entreesHorsLigne(const QVariantMap& ligne, const QString& mdpSaisi, Disposition d)
{
    QList<EntreeEnregistrement> r;
    for (const auto& c : champs()) {
        const QString cle = QString::fromLatin1(c.cle);
        switch (c.source) {
        case Source::MotDePasse: r.append({cle, mdpSaisi}); break;
        case Source::ToujoursNon: r.append({cle, QStringLiteral("non")}); break;
        case Source::Zolt:
            r.append({cle, d == Disposition::Bureau ? QStringLiteral("oui") : valeurOuDefaut(ligne, c.cle, nullptr)});
            break;
        // An offline sign-in never touches the administrator passwords: the row holds none.
        case Source::MdpAdmin: break;
        case Source::Champ:
            if (cle == QLatin1String("id")) r.append({cle, identifiantDeLigne(ligne)});
            else r.append({cle, valeurOuDefaut(ligne, c.cle, c.defaut)});
            break;
        }
    }
    return r;
}

QCoro::Task<> ConnexionService::ecrireEnregistrement(QList<EntreeEnregistrement> entrees, std::optional<QVariantMap> reglages,
                                                     DestinationEnregistrement* destination)
{
    DestinationEnregistrement parDefaut;
    DestinationEnregistrement& dest = destination ? *destination : parDefaut;
    // Held, not referred to: the store outlives a reset of the services while this waits.
    const std::shared_ptr<PreferencesStore> magasin = PreferencesService::instance().partage();
    PreferencesStore& p = *magasin;

    // What the keys held before, to put back on failure.
    QList<Avant> avant;
    QStringList vus;
    for (const auto& e : entrees)
        if (!estSecret(e.cle) && !vus.contains(e.cle)) {
            vus.append(e.cle);
            avant.append(lireAvant(p, e.cle));
        }
    if (reglages)
        for (const QString& cle : clesReglages())
            if (!vus.contains(cle)) avant.append(lireAvant(p, cle));
    QHash<QString, std::optional<QString>> secretsAvant;
    for (const char* s : {secret::motDePasse, secret::mdpAdminDefaut, secret::mdpAdmin})
        secretsAvant.insert(QString::fromLatin1(s), co_await Secrets::lire(QString::fromLatin1(s)));

    std::optional<QString> email;
    bool reglagesCopies = false;
    std::exception_ptr echec;
    try {
        for (const auto& e : entrees) {
            if (e.cle == QLatin1String("email")) {
                email = e.valeur;   // written last: it is what marks someone as signed in
            } else if (estSecret(e.cle)) {
                if (!(co_await Secrets::ecrire(e.cle, e.valeur))) throw std::runtime_error("coffre des mots de passe indisponible");
            } else if (!dest.ecrire(e.cle, e.valeur)) {
                throw std::runtime_error(("écriture de la préférence " + e.cle + " impossible").toStdString());
            }
            if (reglages && !reglagesCopies && e.cle == QLatin1String("modifier_date")) {
                co_await AdminGuard::appliquerDepuisConnexion(p, *reglages);
                OptionsTenant::appliquerDepuisConnexion(p, *reglages);
                reglagesCopies = true;
            }
        }
        if (reglages && !reglagesCopies) {
            co_await AdminGuard::appliquerDepuisConnexion(p, *reglages);
            OptionsTenant::appliquerDepuisConnexion(p, *reglages);
        }
        if (email && !dest.ecrire(QStringLiteral("email"), *email)) throw std::runtime_error("écriture de la préférence email impossible");
    } catch (...) {
        echec = std::current_exception();
    }
    if (!echec) co_return;

    // Nothing of a half-written record stays; above all no e-mail that would count as signed in.
    for (const auto& a : avant) remettre(p, a);
    for (auto it = secretsAvant.cbegin(); it != secretsAvant.cend(); ++it) {
        if (it.value()) co_await Secrets::ecrire(it.key(), *it.value());
        else co_await Secrets::effacer(it.key());
    }
    std::rethrow_exception(echec);
}

// ---- the local users table ---------------------------------------------------------------

namespace {
struct Ajout {
    const char* colonne;
    const char* defaut;
};

// Columns a registration may fill that the first table lacked (the first seven exist already).
const QList<Ajout>& ajoutsLogin()
{
    static const QList<Ajout> a = {
        {"exporter", "'non'"}, {"logo", "'non'"}, {"voir_vente_jour", "'non'"}, {"ajouter_stock", "'non'"},
        {"ajouter_produit", "'non'"}, {"caisser", "'non'"}, {"zolt", "'non'"}, {"vente_perte", "'non'"},
        {"afficher_stock", "'non'"}, {"gerer_emplacement", "'non'"}, {"gestion_client", "'non'"},
        {"gerer_fidelite_client", "'non'"}, {"gerer_produit_par_fournisseur", "'non'"}, {"vente_gros_detail", "'non'"},
        {"nombre_point", "'0'"}, {"equivalent_point", "'0'"}, {"points_par_montant", "'1'"}, {"pourcentage_remise", "'0'"},
        {"pourcentage_coiffeur", "'0'"}, {"sender_sms", "'non'"}, {"tel_agent", "''"}, {"acces_caisse", "'non'"},
        {"faire_vente", "'oui'"},
    };
    return a;
}

const char* colonnesV1Login[] = {"nom", "role", "email", "password", "entreprise", "idm", "idsuc", "adresse", "vendre_sans_stock",
                                 "montant", "telephone", "info", "taux", "datefin", "mdp", "message", "tva", "convertir_enfc",
                                 "devise", "modifier_vente", "modifier_date", "mention_facture", "secteur", "nomsuccursale",
                                 "mention_proforma", "civilite", "supprimer_vente", "voir_rapport_vente", "annee", "mdp_admin"};

QString sqlCreationLogin()
{
    QStringList cols = {QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT")};
    for (const char* c : colonnesV1Login)
        cols.append(QString::fromLatin1(c) + (qstrcmp(c, "email") == 0 ? QStringLiteral(" TEXT UNIQUE") : QStringLiteral(" TEXT")));
    for (int i = 0; i < 7; ++i) cols.append(QString::fromLatin1(ajoutsLogin()[i].colonne) + QStringLiteral(" TEXT"));
    for (int i = 7; i < ajoutsLogin().size(); ++i)
        cols.append(QString::fromLatin1(ajoutsLogin()[i].colonne) + QStringLiteral(" TEXT DEFAULT ") + QString::fromLatin1(ajoutsLogin()[i].defaut));
    // The server's number of the user: the local row keeps its own key.
    cols.append(QStringLiteral("id_enligne TEXT"));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS login (") + cols.join(QStringLiteral(", ")) + ')';
}
}

void ConnexionService::checkAndCreateLoginTable()
{
    try {
        auto& db = bdd().db();
        if (db.tableExiste(QStringLiteral("login"))) {
            for (const auto& a : ajoutsLogin()) {
                try {
                    db.execute(QStringLiteral("ALTER TABLE login ADD COLUMN %1 TEXT DEFAULT %2")
                                   .arg(QLatin1String(a.colonne), QLatin1String(a.defaut)));
                } catch (const std::exception&) {
                    // The column is there already.
                }
            }
            assurerColonnesLogin();
            DatabaseService::viderCacheColonnes();
            journal(QStringLiteral("Colonnes ajoutées à la table 'login' existante."));
        } else {
            db.execute(sqlCreationLogin());
            DatabaseService::viderCacheColonnes();
            journal(QStringLiteral("La table 'login' a été créée avec succès."));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la création/mise à jour de la table 'login': ") + QString::fromUtf8(e.what()));
    }
}

void ConnexionService::assurerColonnesLogin()
{
    auto& db = bdd().db();
    if (!db.tableExiste(QStringLiteral("login"))) {
        db.execute(sqlCreationLogin());
        DatabaseService::viderCacheColonnes();
        return;
    }
    const auto colonnes = DatabaseService::colonnesDe(db, QStringLiteral("login")).value_or(QSet<QString>());
    if (colonnes.contains(QStringLiteral("id_enligne"))) return;
    db.execute(QStringLiteral("ALTER TABLE login ADD COLUMN id_enligne TEXT"));
    DatabaseService::viderCacheColonnes();
}

QCoro::Task<> ConnexionService::insertOrUpdateUser(QVariantMap fiche, QString mdpAccepte)
{
    try {
        co_await bdd().init();
        assurerColonnesLogin();
        const Lignes infos = bdd().rawQuery(QStringLiteral("PRAGMA table_info(login)"));
        QSet<QString> colonnes;
        for (const auto& i : infos) colonnes.insert(i.value(QStringLiteral("name")).toString());

        QVariantMap garde;
        for (auto it = fiche.cbegin(); it != fiche.cend(); ++it) {
            const QString& cle = it.key();
            // Secrets never go into a table; the password only as a hash, below.
            if (cle == QLatin1String("mdp") || estSecret(cle)) continue;
            // The server's number is kept aside: the local key stays this table's own.
            if (cle == QLatin1String("id")) {
                if (!valeurVide(it.value())) garde.insert(QStringLiteral("id_enligne"), texteValeur(it.value()));
                continue;
            }
            if (!colonnes.contains(cle)) continue;
            QVariant v = it.value();
            if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList) v = texteValeur(v);
            garde.insert(cle, v);
        }
        const QVariant mdpFiche = fiche.value(QStringLiteral("mdp"));
        const QString clair = valeurVide(mdpFiche) ? mdpAccepte : texteValeur(mdpFiche);
        if (!clair.isEmpty()) garde.insert(QStringLiteral("mdp"), MotDePasse::hacher(clair));
        if (garde.isEmpty()) {
            journal(QStringLiteral("Aucune donnée valide à enregistrer."));
            co_return;
        }
        const QVariant email = garde.value(QStringLiteral("email"));
        const bool existe = email.isValid() && !email.isNull() &&
                            !bdd().rawQuery(QStringLiteral("SELECT id FROM login WHERE email = ? LIMIT 1"), {email}).isEmpty();
        if (!existe) {
            bdd().insert(QStringLiteral("login"), garde);
            journal(QStringLiteral("Utilisateur ajouté avec succès !"));
        } else {
            bdd().update(QStringLiteral("login"), garde, QStringLiteral("email = ?"), {email});
            journal(QStringLiteral("Informations de l'utilisateur mises à jour !"));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de l'insertion ou de la mise à jour de l'utilisateur : ") + QString::fromUtf8(e.what()));
    }
}

std::optional<QVariantMap> ConnexionService::chercherHorsLigne(const QString& email, const QString& mdp)
{
    const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM login WHERE email = ?"), {email});
    for (const auto& l : lignes) {
        const QString h = l.value(QStringLiteral("mdp")).toString();
        if (MotDePasse::verifier(mdp, h)) return l;
        // A row written in clear by an older version: accept it once and keep only the hash.
        if (!h.isEmpty() && !MotDePasse::estEmpreinte(h) && h == mdp) {
            bdd().rawUpdate(QStringLiteral("UPDATE login SET mdp = ? WHERE id = ?"), {MotDePasse::hacher(mdp), l.value(QStringLiteral("id"))});
            QVariantMap r = l;
            r.remove(QStringLiteral("mdp"));
            return r;
        }
    }
    return std::nullopt;
}
}
