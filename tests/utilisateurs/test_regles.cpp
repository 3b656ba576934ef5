// The rules of the users and branches data that need no screen: rights and their defaults,
// the telephone key, the import's mapping, the position line and map address, the live-status
// labels and colours, and the row keys of copied products.
#include <QRegularExpression>
#include <QJsonArray>
#include "marchand_de_test.h"
#include "services/epargne_permissions.h"
#include "services/mot_de_passe.h"
#include "services/reglages_installation.h"
#include "utilisateurs/succursales_service.h"
#include "utilisateurs/utilisateurs_service.h"
#include "utilisateurs/succursales_status_screen.h"
#include <QSettings>
#include <QUrl>

namespace zolt::test {
namespace {

using Etat = GestionUtilisateursScreenState;

// Calls the rule functions directly with fixed inputs and compares exact results, so order,
// wording and defaults are all part of what is held. No test here opens a window: rows go in as
// plain maps, and the status test passes its own "now" instead of reading the clock. The rights
// are followed from their table to the form, then through import and upload, where passwords may
// travel only as hashes. The map address is the one case with a fixture, because it also depends
// on a value stored in the installation's settings.
TEST(PermissionsEpargne, TableDansSonOrdreAvecSesDefauts)
{
    const auto& t = EpargnePermissions::table();
    // This must stop the test when it fails, because t[7] and t[2] are read by position below.
    ASSERT_EQ(t.size(), 12);
    QStringList cles;
    for (const auto& p : t) cles << p.key;
    // The order counts as much as the content: position 7 has to be ec_retrait and position 2
    // ec_ajouter_membre for the two help texts checked below, and the form appends the rights in
    // this same order.
    EXPECT_EQ(cles, QStringList({"ec_voir_tous_membres", "ec_voir_toutes_operations", "ec_ajouter_membre", "ec_modifier_membre",
                                 "ec_supprimer_membre", "ec_vendre_carte", "ec_depot", "ec_retrait", "ec_historique", "ec_rapports",
                                 "ec_archives", "ec_supprimer_operation"}));
    EXPECT_EQ(EpargnePermissions::defautDe("ec_supprimer_membre"), "non");
    EXPECT_EQ(EpargnePermissions::defautDe("ec_supprimer_operation"), "non");
    EXPECT_EQ(EpargnePermissions::defautDe("ec_retrait"), "oui");
    // A key that is not in the table answers "oui", so a right that must start refused needs its
    // own entry with "non".
    EXPECT_EQ(EpargnePermissions::defautDe("cle_inconnue"), "oui");
    EXPECT_EQ(t[7].aide, QStringLiteral("Le retrait sort de l'argent : à réserver aux personnes autorisées."));
    EXPECT_TRUE(t[2].aide.isEmpty());
}

TEST(PermissionsUtilisateur, ValeurAOuvertureDuFormulaire)
{
    struct Cas {
        QVariant valeur;
        const char* cle;
        bool attendu;
    };
    // A missing or null value falls back to the default of its key, which is why the same empty
    // input gives true for faire_vente and false for modifier_vente. A value that is present must
    // read "oui" once its outer spaces are removed: " oui " passes, while "OUI" and the number 1
    // are refused.
    const Cas cas[] = {
        {QVariant(), "faire_vente", true},          {QVariant(QString()), "faire_vente", true},
        {QVariant("non"), "faire_vente", false},    {QVariant(), "modifier_vente", false},
        {QVariant(" oui "), "modifier_vente", true}, {QVariant("OUI"), "modifier_vente", false},
        {QVariant(), "ec_retrait", true},           {QVariant(), "ec_supprimer_membre", false},
        {QVariant("oui"), "ec_supprimer_membre", true}, {QVariant(1), "tva", false},
    };
    for (const auto& c : cas) {
        QVariantMap u;
        // An invalid QVariant leaves the key out of the map. QVariant(QString()) is valid, so it
        // goes in as a null text, and both ways of having no value get tested.
        if (c.valeur.isValid()) u.insert(c.cle, c.valeur);
        EXPECT_EQ(Etat::permissionAccordee(u, c.cle), c.attendu) << c.cle << " = " << c.valeur.toString().toStdString();
    }
}

TEST(PermissionsUtilisateur, ActivesSelonLeSecteur)
{
    Etat e;
    e.secteur = QStringLiteral("PME");
    EXPECT_EQ(e._permDefsActives().size(), 20);
    EXPECT_EQ(e._permDefsActives().first().key, "modifier_vente");
    EXPECT_EQ(e._permDefsActives().last().key, "faire_vente");
    e.secteur = QStringLiteral("epargne a la carte");
    const auto actives = e._permDefsActives();
    // The 20 common rights come first and the 12 savings rights follow, 32 in all, so the first
    // savings key sits at index 20. The assertion guards that indexed read.
    ASSERT_EQ(actives.size(), 32);
    EXPECT_EQ(actives[20].key, "ec_voir_tous_membres");
    EXPECT_EQ(actives[20].aide, QStringLiteral("Désactivé : l'utilisateur ne voit que les membres qu'il a lui-même enregistrés."));
    // The sector has to match as written: in capitals after a leading space it no longer adds the
    // savings rights, and the count is back to 20.
    e.secteur = QStringLiteral(" EPARGNE A LA CARTE");
    EXPECT_EQ(e._permDefsActives().size(), 20);
}

TEST(Telephone, CleDesNeufDerniersChiffres)
{
    // Signs and spaces go first, leaving 243812345678, then the last nine digits are kept. The
    // 00243 form and the local form with a leading 0 end on the same key, so one number written
    // three ways compares equal.
    EXPECT_EQ(Etat::_digits9("+243 81-234 5678"), "812345678");
    EXPECT_EQ(Etat::_digits9("00243812345678"), "812345678");
    EXPECT_EQ(Etat::_digits9("0812345678"), "812345678");
    // With fewer than nine digits, what there is becomes the key, without padding.
    EXPECT_EQ(Etat::_digits9("12 34"), "1234");
    EXPECT_EQ(Etat::_digits9(""), "");
}

TEST(ImportUtilisateurs, CorrespondanceAvecLaTableLocale)
{
    // The server's names differ from the local ones: username becomes email and id_suc becomes
    // idsuc, turned from a number into text. Role and title are missing on purpose, to show the
    // values filled in for them.
    const QVariantMap rec = {{"username", "a@x.cd"}, {"nom", "Ami"}, {"id_suc", 12}, {"modifier_vente", "oui"},
                             {"faire_vente", QVariant()}, {"password", "clair-123"}};
    const QVariantMap l = Etat::_serverToLocal(rec, "555");
    EXPECT_EQ(l.value("email").toString(), "a@x.cd");
    EXPECT_EQ(l.value("role").toString(), "User");
    EXPECT_EQ(l.value("civilite").toString(), "Mr.");
    EXPECT_EQ(l.value("idsuc").toString(), "12");
    EXPECT_EQ(l.value("idm").toString(), "555");
    EXPECT_EQ(l.value("modifier_vente").toString(), "oui");
    EXPECT_EQ(l.value("faire_vente").toString(), "oui");
    EXPECT_EQ(l.value("pourcentage_remise").toString(), "non");
    // The import has its own fallback, separate from the form's: a missing ec_retrait is stored as
    // "non", although an absent value opens as granted in the form. A null faire_vente still
    // becomes "oui".
    EXPECT_EQ(l.value("ec_retrait").toString(), "non");
    // 8 identity columns, the hash, and the 37 further keys.
    EXPECT_EQ(l.size(), 8 + 1 + 37);
    // Never a clear password: the clear value is hashed into `mdp`.
    EXPECT_FALSE(l.contains("password"));
    // The hash is checked by verifying the clear text against it, so the test does not depend on
    // how the hash is written.
    EXPECT_TRUE(MotDePasse::verifier("clair-123", l.value("mdp").toString()));

    const QString hash = MotDePasse::hacher("autre");
    // A value that is already a hash passes through unchanged, since hashing it again would make
    // the password unverifiable. The empty password beside it must not replace it.
    const QVariantMap h = Etat::_serverToLocal({{"username", "b@x.cd"}, {"mdp", hash}, {"password", ""}}, "555");
    EXPECT_EQ(h.value("mdp").toString(), hash);
    // With neither field given, the key is left out instead of being stored empty.
    EXPECT_FALSE(Etat::_serverToLocal({{"username", "c@x.cd"}}, "555").contains("mdp"));
}

TEST(EnvoiUtilisateurs, SansChampDeMotDePasseEnClair)
{
    const QString hash = MotDePasse::hacher("x");
    // The first row carries a clear password, a hash and an administrator's password, and only the
    // hash may leave. The second has clear text under mdp, so the field name alone is not enough
    // to let a value through.
    const QJsonArray a = Etat::lignesPourServeur(
        {{{"email", "a@x.cd"}, {"password", "clair"}, {"mdp", hash}, {"mdp_admin", "Vireo582"}, {"nom", "A"}},
         {{"email", "b@x.cd"}, {"mdp", "ancien-clair"}}});
    // Dropping a field does not drop its row: both users are still sent.
    ASSERT_EQ(a.size(), 2);
    const QJsonObject o = a[0].toObject();
    EXPECT_FALSE(o.contains("password"));
    EXPECT_FALSE(o.contains("mdp_admin"));
    EXPECT_EQ(o.value("mdp").toString(), hash);
    EXPECT_EQ(o.value("nom").toString(), "A");
    EXPECT_FALSE(a[1].toObject().contains("mdp"));
}

TEST(PositionUtilisateur, LigneDeDate)
{
    // A full date and time gives both parts, a date alone gives no hour. Zero dates, "null",
    // blanks and a missing value all mean never recorded. Text that is no date is shown as it
    // came, and an hour with a single digit, as in 9:07, is left out while the date is kept.
    const QPair<QVariant, QString> cas[] = {
        {QVariant("2024-03-05 14:07:09"), "Position mise à jour le 05/03/2024 à 14:07"},
        {QVariant("2024-03-05"), "Position mise à jour le 05/03/2024"},
        {QVariant("0000-00-00 00:00:00"), "Position jamais enregistrée"},
        {QVariant("null"), "Position jamais enregistrée"},
        {QVariant(), "Position jamais enregistrée"},
        {QVariant("  "), "Position jamais enregistrée"},
        {QVariant("hier soir"), "Position mise à jour le hier soir"},
        {QVariant("2024-03-05 9:07"), "Position mise à jour le 05/03/2024"},
    };
    for (const auto& [v, attendu] : cas) EXPECT_EQ(formatLocDate(v), attendu) << v.toString().toStdString();
}

class AdresseCarte : public ZoltTest {};

TEST_F(AdresseCarte, LieuNettoyeEtHoteReglable)
{
    // A zero latitude, written "0.0" or "0", counts as no position, and so does a blank longitude;
    // no address is built then.
    EXPECT_FALSE(adresseLocalisation({{"latitude", "0.0"}, {"longitude", "15.3"}}));
    EXPECT_FALSE(adresseLocalisation({{"latitude", "-4.3"}, {"longitude", ""}}));
    EXPECT_FALSE(adresseLocalisation({{"latitude", "0"}, {"longitude", "15.3"}}));

    // Covers the cleaning in one row: spaces around the latitude, parentheses in the name, and an
    // empty country that must not leave a double comma.
    const QVariantMap u = {{"latitude", " -4.32 "}, {"longitude", "15.31"}, {"civilite", "Mme"}, {"nom", "Ilunga (caisse)"},
                           {"etat", "Kinshasa"}, {"pays", ""}, {"commune", "Gombe"}};
    auto a = adresseLocalisation(u);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->startsWith("https://maps.google.com/maps?q=-4.32,15.31(")) << a->toStdString();
    EXPECT_TRUE(a->endsWith(")&t=k&z=16"));
    // The label lies between the first opening parenthesis and the next closing one, so it is cut
    // out before decoding. Parentheses inside the name become spaces: "Ilunga (caisse)" reads
    // "Ilunga  caisse " before the comma.
    const QString lieu = QUrl::fromPercentEncoding(a->section('(', 1).section(')', 0, 0).toUtf8());
    EXPECT_EQ(lieu, "Mme Ilunga  caisse , Kinshasa, Gombe");

    // Coordinates alone are enough; without a name or place the label falls back to "Position".
    EXPECT_TRUE(adresseLocalisation({{"latitude", "1"}, {"longitude", "2"}})->contains("(Position)"));

    {
        // The inner block matters: the QSettings destructor writes the file, so the new host is on
        // disk before the address is built again. The value ends with a slash, and the result must
        // still hold a single one before the path.
        QSettings s(ReglagesInstallation::chemin(), QSettings::IniFormat);
        s.setValue("hoteCarte", "http://127.0.0.1:9/");
    }
    EXPECT_TRUE(adresseLocalisation(u)->startsWith("http://127.0.0.1:9/maps?q="));
}

TEST(StatutSuccursales, LibellesEtCouleurs)
{
    const QDateTime maintenant(QDate(2025, 6, 15), QTime(12, 0, 0));
    // A negative number of seconds gives a time after "now", which covers a sale stamped by a
    // clock running ahead.
    auto il_y_a = [&](qint64 secondes) { return std::optional<QString>(maintenant.addSecs(-secondes).toString("yyyy-MM-dd HH:mm:ss")); };
    struct Cas {
        std::optional<QString> lastSys;
        QString libelle;
        CouleurStatut couleur;
    };
    const qint64 h = 3600, j = 86400;
    // Hours and days are cut down: 2 days 23 hours is still 2 j and orange, and 3 full days turn
    // red. Months are rounded on 30 days: 44 days give 1, 45 give 2, 364 give 12. At 400 days the
    // date itself is shown. Unreadable text is repeated as it is, in grey.
    const Cas cas[] = {
        {il_y_a(30 * 60), "il y a 30 min", CouleurStatut::Vert},
        {il_y_a(25 * h), "il y a 1 j", CouleurStatut::Orange},
        {il_y_a(2 * j + 23 * h), "il y a 2 j", CouleurStatut::Orange},
        {il_y_a(3 * j), "il y a 3 j", CouleurStatut::Rouge},
        {il_y_a(23 * h + 59 * 60), "il y a 23 h", CouleurStatut::Vert},
        {il_y_a(59), "À l'instant", CouleurStatut::Vert},
        {il_y_a(-5 * 60), "À l'instant", CouleurStatut::Vert},
        {il_y_a(30 * j), "il y a 1 mois", CouleurStatut::Rouge},
        {il_y_a(44 * j), "il y a 1 mois", CouleurStatut::Rouge},
        {il_y_a(45 * j), "il y a 2 mois", CouleurStatut::Rouge},
        {il_y_a(364 * j), "il y a 12 mois", CouleurStatut::Rouge},
        {il_y_a(400 * j), "depuis le " + maintenant.addSecs(-400 * j).toString("dd/MM/yyyy"), CouleurStatut::Rouge},
        {std::nullopt, "Aucune vente enregistrée", CouleurStatut::Gris},
        {QString("null"), "Aucune vente enregistrée", CouleurStatut::Gris},
        {QString("  "), "Aucune vente enregistrée", CouleurStatut::Gris},
        {QString("hier"), "hier", CouleurStatut::Gris},
        {maintenant.addSecs(-2 * h).toString(Qt::ISODate), "il y a 2 h", CouleurStatut::Vert},
    };
    for (const auto& c : cas) {
        // Label and colour come from two functions that read the same text separately, so each
        // case checks both against the same "now".
        EXPECT_EQ(computeLabel(c.lastSys, maintenant), c.libelle) << c.lastSys.value_or("<rien>").toStdString();
        EXPECT_EQ(computeColor(c.lastSys, maintenant), c.couleur) << c.lastSys.value_or("<rien>").toStdString();
    }
}

TEST(CopieProduits, ClesDesCopies)
{
    const QVariantMap avec = {{"id", 4}, {"barcode", "6001"}, {"iu", "VEKx"}};
    // "CP", barcode, branch, seconds and four random characters: two copies in one second differ.
    const QString cle = SuccursalPageState::cleCopie(avec, "22", 1700000000);
    EXPECT_TRUE(QRegularExpression("^CP6001_22_1700000000_[A-Z0-9]{4}$").match(cle).hasMatch()) << cle.toStdString();
    EXPECT_NE(cle, SuccursalPageState::cleCopie(avec, "22", 1700000000));
    // Products without a barcode take their own key: different products, different copies, and
    // the same product always gives the same copy key in the same target.
    const QVariantMap sans1 = {{"id", 5}, {"barcode", QVariant()}, {"iu", "VEK1"}};
    const QVariantMap sans2 = {{"id", 6}, {"barcode", "  "}, {"iu", "VEK2"}};
    const QVariantMap sans3 = {{"id", 7}, {"barcode", ""}, {"iu", ""}};
    EXPECT_NE(SuccursalPageState::cleCopie(sans1, "22", 1), SuccursalPageState::cleCopie(sans2, "22", 1));
    // Seconds 1 and 99 give the same key: without a barcode, time and chance take no part, so a
    // repeated copy can be recognised.
    EXPECT_EQ(SuccursalPageState::cleCopie(sans1, "22", 1), SuccursalPageState::cleCopie(sans1, "22", 99));
    EXPECT_NE(SuccursalPageState::cleCopie(sans1, "22", 1), SuccursalPageState::cleCopie(sans1, "23", 1));
    // With neither a barcode nor a key of its own, the product's id is the last resort, marked by
    // "ID".
    EXPECT_EQ(SuccursalPageState::cleCopie(sans3, "22", 1), "CP_22_ID7");
}
}
}
