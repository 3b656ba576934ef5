// The sign-in protocol's data side: error wording, text forms, the record of each layout,
// the all-or-nothing write, and the local users table.
#include "fixture.h"
#include "plateforme/secrets.h"
#include "scripts_comptes.h"
#include "services/api_http.h"
#include "comptes/connexion_service.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include "services/reglages_installation.h"
#include "services/texte_valeur.h"
#include <QDir>
#include <QFile>
#include <QSettings>
#include <sodium.h>

namespace zolt::test {
namespace {

// Follows a sign-in from the raw server answer to the stored account. An ApiHttp answer is either
// classed by ErreurConnexion::depuis or turned by ConnexionService into key/value entries, which
// ecrireEnregistrement then puts into the preferences and the secret store. insertOrUpdateUser
// keeps a row in the login table, and chercherHorsLigne later checks a password against it without
// the server. Tests that need preferences, secrets or the demonstration server derive from
// ZoltTest, and TableLogin also opens the database. The hashing cost is state shared by all tests
// in the program, so the test that raises it must put it back.
TEST(MessageErreurConnexion, ChaqueCauseASaPhrase)
{
    using G = ErreurConnexion::Genre;
    // Rows with a precise genre carry a text such as "x" that says nothing, so the genre alone
    // must pick the sentence. Rows with Autre work the other way round: the text is searched for a
    // known marker, as in "SocketException: refused", which gives the same sentence as Socket. A
    // text without a marker, "disque plein", is appended to the general sentence.
    const struct {
        ErreurConnexion e;
        QString attendu;
    } cas[] = {
        {{G::Socket, "x"}, "Pas d'accès internet : vérifiez les données mobiles ou le Wi-Fi du téléphone, puis réessayez."},
        {{G::Autre, "SocketException: refused"}, "Pas d'accès internet : vérifiez les données mobiles ou le Wi-Fi du téléphone, puis réessayez."},
        {{G::Tls, "x"}, "Connexion sécurisée impossible : vérifiez que la DATE et l'HEURE du téléphone sont correctes (réglage automatique), puis réessayez."},
        {{G::Autre, "CERTIFICATE_VERIFY_FAILED"}, "Connexion sécurisée impossible : vérifiez que la DATE et l'HEURE du téléphone sont correctes (réglage automatique), puis réessayez."},
        {{G::Delai, "Délai d’attente de la requête dépassé"}, "Le serveur met trop de temps à répondre (connexion lente). Réessayez."},
        {{G::Autre, "Délai d'attente dépassé"}, "Le serveur met trop de temps à répondre (connexion lente). Réessayez."},
        {{G::Format, "illegal value"}, "Réponse du serveur invalide. Réessayez dans un instant ou contactez le support."},
        {{G::Autre, "disque plein"}, "Erreur lors de la connexion : disque plein"},
    };
    for (const auto& c : cas) EXPECT_EQ(messageErreurConnexion(c.e), c.attendu) << c.e.texte.toStdString();
}

TEST(MessageErreurConnexion, DepuisLaReponseDuClient)
{
    // This answer and the next both end by telling the user to check the internet connection, so
    // that part cannot tell them apart. Here the delaiDepasse flag is set as well, and the result
    // must be Delai, not Socket.
    ReponseApi delai;
    delai.delaiDepasse = true;
    delai.erreur = QStringLiteral("Délai d'attente dépassé. Vérifiez votre connexion internet.");
    EXPECT_EQ(ErreurConnexion::depuis(delai).genre, ErreurConnexion::Genre::Delai);
    ReponseApi injoignable;
    injoignable.erreur = QStringLiteral("Impossible de joindre le serveur. Vérifiez votre connexion internet.");
    EXPECT_EQ(ErreurConnexion::depuis(injoignable).genre, ErreurConnexion::Genre::Socket);
    // Built exactly like the unreachable answer except for the wording of erreur, so the wording
    // alone separates Tls from Socket. Changing these messages on the client side therefore
    // changes how errors are classed.
    ReponseApi tls;
    tls.erreur = QStringLiteral("Connexion sécurisée impossible avec le serveur.");
    EXPECT_EQ(ErreurConnexion::depuis(tls).genre, ErreurConnexion::Genre::Tls);
    // The exchange itself worked, with ok set and status 200, yet the body holds no JSON. It must
    // count as a Format error and not as a network one.
    ReponseApi html;
    html.ok = true;
    html.statutHttp = 200;
    html.corps = "<html>maintenance</html>";
    EXPECT_EQ(ErreurConnexion::depuis(html).genre, ErreurConnexion::Genre::Format);
}

TEST(TexteValeur, FormesUsuelles)
{
    EXPECT_EQ(texteValeur(QVariant()), "null");
    EXPECT_EQ(texteValeur(QVariant::fromValue(nullptr)), "null");
    // Whole numbers must come out in full digits, as this identifier is compared and stored as
    // text.
    EXPECT_EQ(texteValeur(QVariant(qlonglong(804215367))), "804215367");
    EXPECT_EQ(texteValeur(QVariant(2.5)), "2.5");
    // The type held by the QVariant shows in the text: a double keeps its decimal part even when
    // whole, so 2800.0 gives "2800.0" while the integer above gets no point.
    EXPECT_EQ(texteValeur(QVariant(2800.0)), "2800.0");
    EXPECT_EQ(texteValeur(QVariant(true)), "true");
    EXPECT_EQ(texteValeur(QVariant(QStringLiteral("oui"))), "oui");
    // An absent value is written as the text "null", so that text must read back as empty, just
    // like an empty string. Zero is a real value and must not be taken for an empty one.
    EXPECT_TRUE(valeurVide(QVariant(QStringLiteral("null"))));
    EXPECT_TRUE(valeurVide(QVariant(QString())));
    EXPECT_FALSE(valeurVide(QVariant(0)));
}

// Returns the value of the first entry with this key. The "<absent>" marker keeps a missing entry
// apart from one recorded as "null", a difference several tests depend on. A second entry with the
// same key would go unnoticed here.
QString valeurDe(const QList<EntreeEnregistrement>& e, const QString& cle)
{
    for (const auto& x : e)
        if (x.cle == cle) return x.valeur;
    return QStringLiteral("<absent>");
}

TEST(Enregistrement, PortraitEnLigneAvecDefautsEtValeursForcees)
{
    // The sample mixes the cases the record must handle: a value under another name (mdp), a
    // number with decimals, a null (caissier), a key that does not belong to the record
    // (dime_active) and keys left out, such as role.
    const QVariantMap reponse = {{"id", 17}, {"nom", "Kasa"}, {"email", "k@x.cd"}, {"mdp", "secret"}, {"idm", qlonglong(804215367)},
                                 {"taux", 2850.5}, {"vendre_sans_stock", "oui"}, {"dime_active", "oui"}, {"caissier", QVariant()}};
    const auto e = ConnexionService::entreesEnLigne(reponse, Disposition::Portrait, "tape");
    EXPECT_EQ(valeurDe(e, "id"), "17");
    EXPECT_EQ(valeurDe(e, "idm"), "804215367");
    EXPECT_EQ(valeurDe(e, "taux"), "2850.5");
    // In portrait the password comes from the answer's mdp, "secret", and not from the typed
    // "tape". The desktop layout does the reverse.
    EXPECT_EQ(valeurDe(e, "password"), "secret");
    // The answer says "oui", but the portrait record forces "non" whatever was received.
    EXPECT_EQ(valeurDe(e, "vendre_sans_stock"), "non");
    EXPECT_EQ(valeurDe(e, "caissier"), "null");
    // role is missing from the answer and has no default, so it gets the same "null" as caissier,
    // which was sent as null.
    EXPECT_EQ(valeurDe(e, "role"), "null");
    // From here the keys are missing from the answer and take a default that depends on the key:
    // acces_caisse falls back to "non", faire_vente to "oui".
    EXPECT_EQ(valeurDe(e, "acces_caisse"), "non");
    EXPECT_EQ(valeurDe(e, "faire_vente"), "oui");
    EXPECT_EQ(valeurDe(e, "ec_supprimer_membre"), "non");
    EXPECT_EQ(valeurDe(e, "ec_depot"), "oui");
    EXPECT_EQ(valeurDe(e, "zolt"), "oui");
    EXPECT_EQ(valeurDe(e, "mdp_admin"), ReglagesInstallation::mdpAdminParDefaut());
    // Keys outside the record never get in, whatever the server sends.
    EXPECT_EQ(valeurDe(e, "dime_active"), "<absent>");
    // Comparing the counts catches a key that was dropped or entered twice, which valeurDe would
    // not show.
    EXPECT_EQ(e.size(), ConnexionService::clesEnregistrement().size());
}

TEST(Enregistrement, BureauEnLigneGardeSeulementLesClesDuDossier)
{
    // The answer mixes record keys with status, message and an unknown key, to show that the
    // desktop filters by the list of record keys instead of copying what it receives.
    const QVariantMap reponse = {{"id", 17}, {"email", "k@x.cd"}, {"mdp", "secret"}, {"status", "success"}, {"message", "Bienvenue"},
                                 {"cle_inattendue", "x"}, {"vendre_sans_stock", "oui"}};
    const auto e = ConnexionService::entreesEnLigne(reponse, Disposition::Bureau, "tape");
    // Kept as received, whereas the portrait layout replaces the same "oui" with "non".
    EXPECT_EQ(valeurDe(e, "vendre_sans_stock"), "oui");
    EXPECT_EQ(valeurDe(e, "acces_caisse"), "<absent>");   // no default on the desktop
    EXPECT_EQ(valeurDe(e, "status"), "<absent>");
    EXPECT_EQ(valeurDe(e, "message"), "<absent>");
    EXPECT_EQ(valeurDe(e, "cle_inattendue"), "<absent>");
    EXPECT_EQ(valeurDe(e, "password"), "tape");   // the password the server accepted
    EXPECT_EQ(valeurDe(e, "zolt"), "oui");
}

TEST(Enregistrement, HorsLigneIdentifiantDeLaLigneEtPasDeMotDePasseAdmin)
{
    // The row has two numbers: 3 is its key in the local table, 17 the one the server gave. The
    // record must carry 17, so that an offline session has the same id as an online one.
    const QVariantMap ligne = {{"id", 3}, {"id_enligne", "17"}, {"message", "Connexion réussie"}, {"email", "k@x.cd"},
                               {"mdp_admin", ReglagesInstallation::mdpAdminParDefaut()}, {"zolt", "non"}, {"caisser", "oui"}};
    for (const auto d : {Disposition::Portrait, Disposition::Bureau}) {
        const auto e = ConnexionService::entreesHorsLigne(ligne, "tape", d);
        EXPECT_EQ(valeurDe(e, "id"), "17");
        EXPECT_EQ(valeurDe(e, "password"), "tape");
        // The row does hold an mdp_admin, yet it must not reach the record.
        EXPECT_EQ(valeurDe(e, "mdp_admin"), "<absent>");
        EXPECT_EQ(valeurDe(e, "caissier"), "null");
        // The row says "non": the desktop overrides it with "oui", the portrait layout keeps it.
        EXPECT_EQ(valeurDe(e, "zolt"), d == Disposition::Bureau ? "oui" : "non");
    }
    // A user added on this computer has no server number: the row's own.
    EXPECT_EQ(ConnexionService::identifiantDeLigne({{"id", 5}, {"id_enligne", QVariant()}}), "5");
}

class EnregistrementEcrit : public ZoltTest {};

TEST_F(EnregistrementEcrit, MotDePasseAdminParDefautEstUnReglage)
{
    EXPECT_FALSE(ReglagesInstallation::mdpAdminParDefaut().isEmpty());
    QDir().mkpath(dossierConfiguration());
    QSettings ini(ReglagesInstallation::chemin(), QSettings::IniFormat);
    // Written through a separate QSettings object, so sync() is needed to put the value on disk
    // before mdpAdminParDefaut is asked again.
    ini.setValue("mdpAdminParDefaut", "Reglage-9");
    ini.sync();
    EXPECT_EQ(ReglagesInstallation::mdpAdminParDefaut(), "Reglage-9");
    // The answer has no mdp_admin, so the record falls back on the default, which must now be the
    // one from the settings file.
    EXPECT_EQ(valeurDe(ConnexionService::entreesEnLigne({{"email", "k@x.cd"}}, Disposition::Portrait, "x"), "mdp_admin"), "Reglage-9");
}

// Fails the write of one key, like a disk that fills up half-way.
class DestinationQuiEchoue : public DestinationEnregistrement {
public:
    explicit DestinationQuiEchoue(QString cle) : _cle(std::move(cle)) {}
    // Every other key goes through to the real write, so values stored before the failure are
    // really there and have to be undone.
    bool ecrire(const QString& cle, const QString& valeur) override
    {
        if (cle == _cle) return false;
        return DestinationEnregistrement::ecrire(cle, valeur);
    }

private:
    QString _cle;
};

TEST_F(EnregistrementEcrit, ToutOuRien)
{
    // These three exist before the write, as a text, an integer and a secret. Undoing must give
    // them back their old values, while keys that did not exist must disappear again.
    auto& p = prefs();
    p.setString("nom", "Ancien");
    p.setInt("taux", 7);
    attendre(Secrets::ecrire("password", "ancien"));
    const QVariantMap reponse = {{"id", 17}, {"nom", "Kasa"}, {"email", "k@x.cd"}, {"mdp", "nouveau"}, {"idm", "804215367"},
                                 {"exiger_mdp_suppression", "oui"}, {"dime_autorisee", "oui"}};
    // Two different failing keys stop the write at different moments. The second pass starts from
    // what the first one left, so an incomplete undo would also show there.
    for (const QString panne : {"faire_vente", "email"}) {
        DestinationQuiEchoue d(panne);
        EXPECT_THROW(attendre(ConnexionService::ecrireEnregistrement(ConnexionService::entreesEnLigne(reponse, Disposition::Portrait, "x"),
                                                                    reponse, &d)),
                     std::runtime_error);
        // These keys had no value before, so they must be gone altogether and not left behind
        // empty.
        EXPECT_FALSE(p.contient("email")) << panne.toStdString();
        EXPECT_FALSE(p.contient("idm"));
        EXPECT_FALSE(p.contient("conditionner_suppression_commande"));
        EXPECT_FALSE(p.contient("dime_autorisee"));
        EXPECT_EQ(p.texte("nom"), "Ancien");
        EXPECT_EQ(p.getInt("taux"), 7);   // put back with its own type
        // Undoing covers the secret store too: the old password returns, and mdp_admin, which was
        // not there before, is absent again.
        EXPECT_EQ(attendre(Secrets::lire("password")), std::optional<QString>("ancien"));
        EXPECT_EQ(attendre(Secrets::lire("mdp_admin")), std::nullopt);
    }
    // The same entries without the failing destination. It runs after two undone attempts, which
    // must not prevent a normal write.
    attendre(ConnexionService::ecrireEnregistrement(ConnexionService::entreesEnLigne(reponse, Disposition::Portrait, "x"), reponse));
    EXPECT_EQ(p.texte("email"), "k@x.cd");
    // The answer has no key of this name; it carries exiger_mdp_suppression, set to "oui".
    EXPECT_EQ(p.texte("conditionner_suppression_commande"), "oui");
    EXPECT_EQ(p.texte("dime_autorisee"), "oui");
    EXPECT_EQ(attendre(Secrets::lire("password")), std::optional<QString>("nouveau"));
    // Reads the raw bytes of the preferences file, since asking prefs() would not show what really
    // lies on disk. Neither password may appear there in clear.
    QFile fichier(PreferencesService::cheminParDefaut());
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QByteArray contenu = fichier.readAll();
    EXPECT_FALSE(contenu.contains("nouveau"));
    EXPECT_FALSE(contenu.contains(ReglagesInstallation::mdpAdminParDefaut().toUtf8()));
}

class TableLogin : public ZoltTest {
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the base version, so it has to be called by hand, and before
        // the database is opened.
        ZoltTest::SetUp();
        ouvrirBase();
    }
};

TEST_F(TableLogin, UnUtilisateurDuServeurNEcrasePasUnUtilisateurLocal)
{
    // A user added on this computer whose local key is 17.
    bdd().execute("INSERT INTO login (id, nom, email, mdp) VALUES (17, 'Local', 'local@x.cd', ?)", {MotDePasse::hacher("loc")});
    // The server's id 17 equals the local user's key on purpose: an insert or update by id would
    // overwrite that user. The map also holds a key with no matching column, which must be left
    // out instead of making the SQL fail.
    attendre(ConnexionService::insertOrUpdateUser({{"id", 17}, {"nom", "Serveur"}, {"email", "srv@x.cd"}, {"mdp", "srv-mdp"},
                                                   {"password", "srv-mdp"}, {"mdp_admin", ReglagesInstallation::mdpAdminParDefaut()}, {"colonne_inconnue", "x"}},
                                                  "srv-mdp"));
    const auto local = bdd().rawQuery("SELECT * FROM login WHERE email = 'local@x.cd'");
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local.first().value("nom").toString(), "Local");
    const auto srv = bdd().rawQuery("SELECT * FROM login WHERE email = 'srv@x.cd'");
    ASSERT_EQ(srv.size(), 1);
    // The server's number is kept in id_enligne, while the row receives a key of its own,
    // different from 17.
    EXPECT_EQ(srv.first().value("id_enligne").toString(), "17");
    EXPECT_NE(srv.first().value("id").toLongLong(), 17);
    // mdp arrives in clear and is stored as a hash. The clear password and mdp_admin passed in the
    // map must not be stored at all.
    EXPECT_TRUE(MotDePasse::verifier("srv-mdp", srv.first().value("mdp").toString()));
    EXPECT_TRUE(srv.first().value("password").isNull());
    EXPECT_TRUE(srv.first().value("mdp_admin").isNull());

    // The next sign-in updates that row, found by its e-mail.
    attendre(ConnexionService::insertOrUpdateUser({{"id", 17}, {"nom", "Serveur 2"}, {"email", "srv@x.cd"}, {"mdp", "autre"}}, "autre"));
    const auto apres = bdd().rawQuery("SELECT * FROM login WHERE email = 'srv@x.cd'");
    // Still a single row, so the second call updated instead of inserting. The new password
    // replaces the old one, which must stop working offline.
    ASSERT_EQ(apres.size(), 1);
    EXPECT_EQ(apres.first().value("nom").toString(), "Serveur 2");
    EXPECT_TRUE(MotDePasse::verifier("autre", apres.first().value("mdp").toString()));
    EXPECT_FALSE(MotDePasse::verifier("srv-mdp", apres.first().value("mdp").toString()));
}

TEST_F(TableLogin, RechercheHorsLigne)
{
    bdd().execute("INSERT INTO login (nom, email, mdp) VALUES ('A', 'a@x.cd', ?)", {MotDePasse::hacher("bon")});
    bdd().execute("INSERT INTO login (nom, email, mdp) VALUES ('Ancien', 'vieux@x.cd', 'en-clair')");
    EXPECT_TRUE(ConnexionService::chercherHorsLigne("a@x.cd", "bon").has_value());
    // Both the password and the e-mail are compared exactly: a different capital letter or a
    // trailing space is enough to find nobody.
    EXPECT_FALSE(ConnexionService::chercherHorsLigne("a@x.cd", "Bon").has_value());
    EXPECT_FALSE(ConnexionService::chercherHorsLigne("a@x.cd ", "bon").has_value());
    EXPECT_FALSE(ConnexionService::chercherHorsLigne("b@x.cd", "bon").has_value());
    // A row left in clear by an older version signs in once and keeps only the hash afterwards.
    EXPECT_FALSE(ConnexionService::chercherHorsLigne("vieux@x.cd", "autre").has_value());
    EXPECT_TRUE(ConnexionService::chercherHorsLigne("vieux@x.cd", "en-clair").has_value());
    // Read straight from the table, because the successful call above must have replaced the clear
    // text with a hash. The last call then has to succeed through that hash.
    const QString stocke = bdd().rawQuery("SELECT mdp FROM login WHERE email = 'vieux@x.cd'").first().value("mdp").toString();
    EXPECT_TRUE(MotDePasse::estEmpreinte(stocke));
    EXPECT_TRUE(ConnexionService::chercherHorsLigne("vieux@x.cd", "en-clair").has_value());
}

TEST_F(TableLogin, ControleDeLaTableParLInscription)
{
    ConnexionService::checkAndCreateLoginTable();
    ConnexionService::checkAndCreateLoginTable();   // a second run changes nothing
    const auto infos = bdd().rawQuery("PRAGMA table_info(login)");
    QHash<QString, QString> defauts;
    // SQLite returns dflt_value as the SQL text of the default, so the quotes belong to the value:
    // a default of oui reads as "'oui'", and an empty one as "''".
    for (const auto& i : infos) defauts.insert(i.value("name").toString(), i.value("dflt_value").toString());
    EXPECT_EQ(defauts.value("faire_vente"), "'oui'");
    EXPECT_EQ(defauts.value("points_par_montant"), "'1'");
    EXPECT_EQ(defauts.value("tel_agent"), "''");
    EXPECT_TRUE(defauts.contains("id_enligne"));
    EXPECT_EQ(infos.size(), QSet<QString>(defauts.keyBegin(), defauts.keyEnd()).size());

    bdd().execute("DROP TABLE login");
    // The cached columns would still describe the table just dropped, so the cache is emptied
    // before the table is created again.
    DatabaseService::viderCacheColonnes();
    ConnexionService::checkAndCreateLoginTable();
    bdd().execute("INSERT INTO login (email) VALUES ('a@x.cd')");
    EXPECT_THROW(bdd().execute("INSERT INTO login (email) VALUES ('a@x.cd')"), SqliteErreur);   // e-mail unique
}

TEST(MotDePasse, HachageSaleEtVerification)
{
    const QString h1 = MotDePasse::hacher("Secret-1");
    const QString h2 = MotDePasse::hacher("Secret-1");
    EXPECT_TRUE(h1.startsWith("$argon2id$"));
    EXPECT_NE(h1, h2);   // salted
    EXPECT_FALSE(h1.contains("Secret-1"));
    // Besides wrong passwords, the stored side varies: clear text equal to the password, an empty
    // string and a damaged hash must all give false without throwing. Since verifier refuses clear
    // text, old rows need the separate path in chercherHorsLigne.
    const struct {
        QString clair;
        QString empreinte;
        bool attendu;
    } cas[] = {{"Secret-1", h1, true}, {"Secret-1", h2, true}, {"secret-1", h1, false}, {"", h1, false},
               {"Secret-1", "Secret-1", false}, {"Secret-1", "", false}, {"Secret-1", "$argon2id$abime", false}};
    for (const auto& c : cas) EXPECT_EQ(MotDePasse::verifier(c.clair, c.empreinte), c.attendu) << c.clair.toStdString();
}

// The test programs hash at the library's lowest costs (their main chooses them); the program keeps
// the interactive costs, and the hashes it stored still verify whatever the costs in force.
TEST(MotDePasse, LeProgrammeHacheAuxCoutsInteractifs)
{
    // The rest means nothing unless the starting cost is the minimal one, so the test stops here
    // otherwise.
    ASSERT_EQ(MotDePasse::coutChoisi(), MotDePasse::Cout::Minimal);
    const QString rapide = MotDePasse::hacher("Secret-1");
    MotDePasse::choisirCout(MotDePasse::Cout::Interactif);
    const QString programme = MotDePasse::hacher("Secret-1");
    // Put back straight after the one hash that needs it, before any check, so that later tests
    // keep hashing at the low cost.
    MotDePasse::choisirCout(MotDePasse::Cout::Minimal);

    const QByteArray p = programme.toLatin1();
    // libsodium answers 0 when the hash was made with exactly these limits, 1 when the limits
    // differ and -1 when the string is not a valid hash.
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(p.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE), 0)
        << p.constData();
    const QByteArray r = rapide.toLatin1();
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(r.constData(), crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0) << r.constData();
    // Expecting 1 and not just a non-zero result shows that the hash is valid but made at another
    // cost, so the two settings really differ.
    EXPECT_EQ(crypto_pwhash_str_needs_rehash(r.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE), 1);
    // The minimal cost is in force again, yet this hash verifies because an Argon2 string carries
    // its own parameters.
    EXPECT_TRUE(MotDePasse::verifier("Secret-1", programme));
    EXPECT_FALSE(MotDePasse::verifier("Secret-2", programme));
    EXPECT_TRUE(MotDePasse::verifier("Secret-1", rapide));
}

class CoffreSecrets : public ZoltTest {};

TEST_F(CoffreSecrets, EcrireLireEffacer)
{
    EXPECT_EQ(attendre(Secrets::lire("mdpadmin")), std::nullopt);
    // The accented letter checks that text outside ASCII comes back unchanged.
    EXPECT_TRUE(attendre(Secrets::ecrire("mdpadmin", "Ad-1 é")));
    EXPECT_EQ(attendre(Secrets::lire("mdpadmin")), std::optional<QString>("Ad-1 é"));
    EXPECT_TRUE(attendre(Secrets::ecrire("mdpadmin", "Ad-2")));
    EXPECT_EQ(attendre(Secrets::lire("mdpadmin")), std::optional<QString>("Ad-2"));
    EXPECT_TRUE(attendre(Secrets::effacer("mdpadmin")));
    EXPECT_EQ(attendre(Secrets::lire("mdpadmin")), std::nullopt);
    EXPECT_TRUE(attendre(Secrets::effacer("mdpadmin")));   // nothing to remove is fine
    // Nothing of it in the program's files.
    attendre(Secrets::ecrire("password", "pas-dans-un-fichier"));
    // Stores an ordinary preference so that there is a file to search.
    prefs().setString("x", "y");
    QFile fichier(PreferencesService::cheminParDefaut());
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    EXPECT_FALSE(fichier.readAll().contains("pas-dans-un-fichier"));
}

TEST_F(CoffreSecrets, DeuxProfilsNeSeVoientPas)
{
    attendre(Secrets::ecrire("password", "profil-1"));
    const QByteArray ancien = qgetenv("XDG_CONFIG_HOME");
    // The secret store must follow the configuration folder at each call, so changing the variable
    // while running is enough to switch profile. The old value is put back before the last check,
    // which must find the first profile's secret again.
    qputenv("XDG_CONFIG_HOME", (dossier() + "/autre").toUtf8());
    EXPECT_EQ(attendre(Secrets::lire("password")), std::nullopt);
    qputenv("XDG_CONFIG_HOME", ancien);
    EXPECT_EQ(attendre(Secrets::lire("password")), std::optional<QString>("profil-1"));
}

class CompteServeur : public ZoltTest {};

TEST_F(CompteServeur, ConnexionDuServeurDeDemonstration)
{
    const QJsonObject f = demo::comptes::creer(serveur(), {{"nom", "N"}, {"email", "n@x.cd"}, {"entreprise", "E"}, {"secteur", "PME"},
                                                          {"devise", "FC"}, {"telephone", "243812345678"}},
                                               "mdp-n");
    EXPECT_FALSE(f.contains("mdp"));   // the server keeps only a hash and never sends it
    const ReponseApi ok = attendre(ApiHttp::instance().post("/zolt/mob/signin.php", {{"email", "n@x.cd"}, {"mdp", "mdp-n"}}));
    EXPECT_TRUE(ok.succes());
    EXPECT_EQ(ok.json.value("idm").toString(), f.value("idm").toString());
    // Only the case of the password differs, and that must be enough for a refusal.
    const ReponseApi refus = attendre(ApiHttp::instance().post("/zolt/mob/signin.php", {{"email", "n@x.cd"}, {"mdp", "MDP-N"}}));
    EXPECT_EQ(refus.status(), "error");
    EXPECT_EQ(refus.message(), "Email ou mot de passe incorrect.");
    const auto stocke = serveur().stockage().query("SELECT mdp FROM comptes WHERE email = 'n@x.cd'");
    EXPECT_TRUE(MotDePasse::estEmpreinte(stocke.first().value("mdp").toString()));
}

// The client reads an answer once: a body without a JSON object carries the reason, which the
// sign-in error keeps as its text.
TEST_F(CompteServeur, UneReponseSansJsonGardeSaRaison)
{
    const struct {
        QByteArray corps;
        QString raison;
    } cas[] = {
        {"<html>maintenance</html>", "réponse sans objet JSON"},
        {"Notice: x {\"status\": ", QStringLiteral("réponse JSON illisible (objet non terminé, position 11)")},
    };
    for (const auto& c : cas) {
        serveur().forcer("/zolt/mob/signin.php", demo::Reponse::brut(c.corps, "text/html"));
        const ReponseApi r = attendre(ApiHttp::instance().post("/zolt/mob/signin.php", {{"email", "n@x.cd"}}));
        // ok speaks only of the exchange, so it stays true here; jsonValide is what tells that the
        // body could not be read.
        EXPECT_TRUE(r.ok);
        EXPECT_FALSE(r.jsonValide);
        EXPECT_EQ(r.erreurJson, c.raison) << c.corps.constData();
        const ErreurConnexion e = ErreurConnexion::depuis(r);
        EXPECT_EQ(e.genre, ErreurConnexion::Genre::Format);
        EXPECT_EQ(e.texte, c.raison);
    }
}
}
}
