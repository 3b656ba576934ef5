// The goods rental register: rental state from the latest rental record, routing of a tap, the
// entry's rules, deletion by role, the currency upkeep, the upload one at a time, and the screen.
#include "../transport/outils_transport.h"
#include "outils_impression.h"
#include "factures/imprimer_screen.h"
#include "location/biens_location.h"
#include "location/biens_location_screen.h"
#include "services/nombres.h"
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;
namespace bl = zolt::biens_location;

namespace {
// Noon on 18 December 2026, handed to bl::etat as the present moment, so the expected delays in
// the direct state checks do not depend on any clock. The screen's own tests do not use it: their
// figures fit 09:30:15 on that same day.
const QDateTime midi(QDate(2026, 12, 18), QTime(12, 0));

// Base for the register's tests: a merchant M1 with branch S1, two categories, and helpers that
// insert goods, open the screen and find a tile. Tests that write goods by other means must use
// the same M1 and S1, or the screen and bl::charger("M1", "S1") will not find them.
class BiensLocation : public TransportTest {
protected:
    // Owns the window, and through its navigator the screen pushed on it. A pointer returned by
    // ouvrir is good until the next ouvrir or TearDown, since both destroy the window it lives in.
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        // The base set-up comes first because the lines below already need the preferences and the
        // database it prepares.
        TransportTest::SetUp();
        // The screen's count depends on this preference: with an empty id, compte() gives 0 even
        // when goods are loaded.
        prefs().setString("id", "7");
        bdd().insert("categories", {{"categorie", "Salles"}, {"idm", "M1"}});
        bdd().insert("categories", {{"categorie", "Engins"}, {"idm", "M1"}});
    }
    void TearDown() override
    {
        // The window goes before the base tear-down, so no screen is still running when the base
        // takes its own set-up apart.
        f.reset();
        TransportTest::TearDown();
    }
    // Inserts a good straight into the table, past the entry's rules, and returns its row id. The
    // client "no" means nobody rents it. Without a key given, the key is built from the name:
    // "Salle A" gets "B-Salle A", which later checks look for. A good made here counts as waiting
    // for upload.
    qint64 bien(const QString& nom, const QString& frequence = "Jour", const QString& client = "no", const QString& iu = {})
    {
        return bdd().insert("biens", {{"nom", nom}, {"idm", "M1"}, {"id_suc", "S1"}, {"categorie", "Salles"}, {"frequence", frequence},
                                      {"prix", 25.0}, {"client", client}, {"iu", iu.isEmpty() ? "B-" + nom : iu}, {"devise", "USD"}, {"status", "0"}});
    }
    // Builds just the three fields of a rental record that the state is worked out from. An end
    // hour of "no" stands for a rental that has no hour, as with day rentals.
    static QVariantMap location(const QString& frequence, const QString& dateFin, const QString& heureFin = "no")
    {
        return {{"frequence", frequence}, {"date_fin", dateFin}, {"heure_fin", heureFin}};
    }
    // Opens the register in a new window of the given width, replacing the window of an earlier
    // call. The wait also ends on an empty list, so a caller that needs the goods loaded must wait
    // for them itself, as CompteZeroSansIdentifiant does.
    BiensLocationScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* p = new BiensLocationScreen;
        f->nav->push(p);
        EXPECT_TRUE(attendreQue([p] { return p->findChild<QPushButton*>("tuileBien") || p->compte() > 0 || p->biens().isEmpty(); }));
        patienter(50);
        return p;
    }
    // Finds a tile by its accessible name, which is the good's name, and skips tiles hidden
    // explicitly. It returns null when there is none, so a test that has just changed the list
    // should wait for a non-null result before it clicks.
    static QPushButton* tuile(QWidget* p, const QString& nom)
    {
        for (auto* t : p->findChildren<QPushButton*>("tuileBien"))
            if (t->accessibleName() == nom && !t->isHidden()) return t;
        return nullptr;
    }
    // Saves a picture of the widget in the folder named by ZOLT_CAPTURES, or in the test's own
    // folder when that variable is not set. The result of the save is not checked, so a missing
    // picture does not fail a test.
    void capturer(QWidget* w, const QString& nom)
    {
        patienter(50);
        w->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
    }
};
}

TEST_F(BiensLocation, EtatEtRoutageDUneTuile)
{
    using E = bl::Etat;
    using D = bl::Dialogue;
    // One row of the state table. The location is optional because a good can name a renter
    // without having a rental record. The delay is in whole days for "Jour" and whole hours for
    // "Heure".
    struct Cas {
        QString frequence, client;
        std::optional<QVariantMap> location;
        E::Nature nature;
        qint64 retard;
        D dialogue;
    };
    // With noon on the 18th as the present, an end on the 15th is 3 days late. An end at " 9 : 15"
    // is read despite its spaces and is 2 hours late, the 45 minutes being dropped. An end at
    // 12:00 exactly is not late yet. Monthly and yearly rentals stay rented even with an end in
    // 2020. A renter without a record counts as rented, yet the tap still leads to renting out.
    const QList<Cas> cas = {
        {"Jour", "no", std::nullopt, E::libre, 0, D::louer},
        {"Jour", "Kito", std::nullopt, E::loue, 0, D::louer},
        // A day rental turns red from midnight at the start of its end date.
        {"Jour", "Kito", location("Jour", "2026-12-18"), E::depasse, 0, D::depasse},
        {"Jour", "Kito", location("Jour", "2026-12-15"), E::depasse, 3, D::depasse},
        {"Jour", "Kito", location("Jour", "2026-12-19"), E::loue, 0, D::cloturer},
        {"Heure", "Kito", location("Heure", "2026-12-18", "11:30"), E::depasse, 0, D::depasse},
        {"Heure", "Kito", location("Heure", "2026-12-18", " 9 : 15"), E::depasse, 2, D::depasse},
        {"Heure", "Kito", location("Heure", "2026-12-18", "12:00"), E::loue, 0, D::cloturer},
        {"Mois", "Kito", location("Mois", "2020-01-01"), E::loue, 0, D::paiementMensuel},
        {QString::fromUtf8("Année"), "Kito", location(QString::fromUtf8("Année"), "2020-01-01"), E::loue, 0, D::paiementMensuel},
        {"Semaine", "Kito", location("Semaine", "2020-01-01"), E::loue, 0, D::aucun},
    };
    for (const auto& c : cas) {
        const QVariantMap b{{"frequence", c.frequence}, {"client", c.client}};
        const E e = bl::etat(b, c.location, midi);
        EXPECT_EQ(e.nature, c.nature) << c.frequence.toStdString() << ' ' << (c.location ? c.location->value("date_fin").toString().toStdString() : "-");
        EXPECT_EQ(e.retard, c.retard) << c.frequence.toStdString();
        // The dialogue is chosen from the good and its state together, not from the state alone: a
        // rented good leads to closing, to the monthly payment or to nothing, depending on its
        // frequency.
        EXPECT_EQ(bl::dialoguePour(b, e), c.dialogue) << c.frequence.toStdString();
    }
}

TEST_F(BiensLocation, LaLocationEstLaPlusRecente)
{
    // Two records share the key B1, because renting a good again adds a record and leaves the old
    // one in place.
    bdd().insert("clients", {{"client", "Ancien"}, {"iutable", "B1"}, {"frequence", "Jour"}, {"date_fin", "2026-12-01"}});
    bdd().insert("clients", {{"client", "Actuel"}, {"iutable", "B1"}, {"frequence", "Jour"}, {"date_fin", "2026-12-30"}});
    bdd().insert("clients", {{"client", "Autre"}, {"iutable", "B2"}, {"frequence", "Heure"}});
    // The result is keyed by the good's key. B3 has no record and gets no entry, hence a size of 2
    // for three keys asked.
    const auto l = bl::locations({"B1", "B2", "B3"});
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l.value("B1").value("client").toString(), "Actuel");
    EXPECT_EQ(l.value("B2").value("client").toString(), "Autre");
    // The end on 30 December is still ahead at noon on the 18th. Had the older record been taken,
    // its end on 1 December would have made the good overdue.
    EXPECT_EQ(bl::etat({{"client", "Actuel"}, {"frequence", "Jour"}}, l.value("B1"), midi).nature, bl::Etat::loue);
}

TEST_F(BiensLocation, RechercheSurNomCategorieEtLocataire)
{
    const QVariantList l = {QVariantMap{{"nom", "Salle A"}, {"categorie", "Salles"}, {"client", "no"}},
                            QVariantMap{{"nom", "Grue"}, {"categorie", "Engins"}, {"client", "Kito Mbala"}}};
    // An empty search keeps every good, which is how the screen shows the full grid again once the
    // field is cleared.
    EXPECT_EQ(bl::filtrer(l, "").size(), 2);
    // The renter's name is searched too, without regard to case.
    EXPECT_EQ(bl::filtrer(l, "MBALA").size(), 1);
    // "salle" is found in both the name and the category of the first good, which is still listed
    // once.
    EXPECT_EQ(bl::filtrer(l, "salle").size(), 1);
    EXPECT_EQ(bl::filtrer(l, "engins").first().toMap().value("nom").toString(), "Grue");
    EXPECT_TRUE(bl::filtrer(l, "zz").isEmpty());
}

TEST_F(BiensLocation, AjoutRefuseLeDoublonMemeSupprime)
{
    // A TVA rate that does not read, or above 100 %, is refused with its reason and writes nothing.
    EXPECT_EQ(bl::ajouter({"Salle A", "Salles", "Jour", "", "25,5", "abc"}, "M1", "S1").value_or(QString()), "TVA : " + nombres::lireSaisie("abc").erreur);
    EXPECT_TRUE(bl::ajouter({"Salle A", "Salles", "Jour", "", "25,5", "101"}, "M1", "S1").value_or(QString()).startsWith("TVA : "));
    // "inf" is a text that number parsers often accept. It is refused as a price, so no infinite
    // amount reaches the totals.
    EXPECT_TRUE(bl::ajouter({"Salle A", "Salles", "Jour", "", "inf", ""}, "M1", "S1").value_or(QString()).startsWith("Prix : "));
    EXPECT_TRUE(local("SELECT * FROM biens").isEmpty());
    // The price is typed with a comma and must be stored as 25.5. The empty TVA is not an error
    // and is stored as 0, and the empty currency stays empty.
    const bl::Saisie s{"Salle A", "Salles", "Jour", "", "25,5", ""};
    EXPECT_FALSE(bl::ajouter(s, "M1", "S1").has_value());
    EXPECT_FALSE(bl::ajouter({"Salle B", "Salles", "Heure", "FC", "10", "16"}, "M1", "S1").has_value());
    const auto lignes = local("SELECT * FROM biens ORDER BY id");
    ASSERT_EQ(lignes.size(), 2);
    const auto a = lignes.first();
    EXPECT_DOUBLE_EQ(a.value("prix").toDouble(), 25.5);
    EXPECT_DOUBLE_EQ(a.value("tva").toDouble(), 0);
    EXPECT_EQ(a.value("devise").toString(), "");
    EXPECT_EQ(a.value("client").toString(), "no");
    EXPECT_EQ(a.value("status").toString(), "0");
    EXPECT_EQ(a.value("etat").toString(), "no");
    // Two goods of one second keep distinct keys: 14 digits and a suffix.
    EXPECT_EQ(a.value("iu").toString().size(), 18);
    // The first 14 digits are the test's time, 2026-12-18 09:30:15. Both goods are added at that
    // same time, so the 4 characters that follow are what keeps their keys apart.
    EXPECT_TRUE(a.value("iu").toString().startsWith("20261218093015"));
    EXPECT_NE(a.value("iu"), lignes.last().value("iu"));

    // Deleting a good sets its status to 1 and leaves the row in the table, so its name stays
    // taken in that branch.
    bdd().rawUpdate("UPDATE biens SET status = '1' WHERE nom = 'Salle A'");
    EXPECT_EQ(bl::ajouter(s, "M1", "S1").value_or(QString()), QString::fromUtf8("\"Salle A\" existe déjà."));
    EXPECT_FALSE(bl::ajouter(s, "M1", "S2").has_value());   // another branch
    // Salle A is deleted and the copy in S2 belongs to another branch, which leaves Salle B alone
    // in the count.
    EXPECT_EQ(bl::compter("M1", "S1"), 1);
}

TEST_F(BiensLocation, SeulUnAdminSupprime)
{
    const qint64 id = bien("Salle A");
    // The good is marked as already sent first, so that the "no" found after the deletion can only
    // come from the deletion itself.
    bdd().rawUpdate("UPDATE biens SET etat = 'ok'");
    EXPECT_EQ(bl::supprimer(id, "Caissier").value_or(QString()),
              QString::fromUtf8("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer."));
    EXPECT_EQ(bl::compter("M1", "S1"), 1);
    EXPECT_FALSE(bl::supprimer(id, "Admin").has_value());
    const auto r = local("SELECT status, etat FROM biens").first();
    EXPECT_EQ(r.value("status").toInt(), 1);
    // Back to "no", the deleted good waits for upload again. Without this the server would go on
    // holding it as present.
    EXPECT_EQ(r.value("etat").toString(), "no");
    EXPECT_EQ(bl::compter("M1", "S1"), 0);
    EXPECT_TRUE(bl::charger("M1", "S1").isEmpty());
}

TEST_F(BiensLocation, DeviseManquanteRemplieParLaPreference)
{
    // X has an empty currency and Y has one of its own: the upkeep fills the first from the
    // preference and must leave the second as it is.
    bdd().insert("biens", {{"nom", "X"}, {"idm", "M1"}, {"id_suc", "S1"}, {"devise", ""}});
    bdd().insert("biens", {{"nom", "Y"}, {"idm", "M1"}, {"id_suc", "S1"}, {"devise", "FC"}});
    prefs().setString("devise", "FCFA");
    bl::miseAJourDevise("biens");
    EXPECT_EQ(local("SELECT devise FROM biens WHERE nom = 'X'").first().value("devise").toString(), "FCFA");
    EXPECT_EQ(local("SELECT devise FROM biens WHERE nom = 'Y'").first().value("devise").toString(), "FC");
    // A table that lacks the column gets it.
    bdd().execute("DROP TABLE paiementloyer");
    bdd().execute("CREATE TABLE paiementloyer (id INTEGER PRIMARY KEY, client TEXT, etat TEXT DEFAULT 'no')");
    // The service remembers the columns of a table. The table was just rebuilt without its
    // currency column, so the memory must be cleared or the upkeep could rely on a column that is
    // gone.
    DatabaseService::viderCacheColonnes();
    // The row is written before the column exists, which checks that the upkeep fills the old rows
    // as well as adding the column.
    bdd().insert("paiementloyer", {{"client", "Kito"}});
    bl::miseAJourDevise("paiementloyer");
    EXPECT_EQ(local("SELECT devise FROM paiementloyer").first().value("devise").toString(), "FCFA");
}

// The two tables made on first use find a good by its key, a number and a month's rent through
// their indexes, as the schema's.
TEST_F(BiensLocation, LesTablesFaitesAuPremierUsageOntLeursIndex)
{
    bdd().execute("DROP TABLE biens");
    bdd().execute("DROP TABLE paiementloyer");
    // Both tables are gone, so what the service remembers of their columns must go too before
    // verifierTables builds them again.
    DatabaseService::viderCacheColonnes();
    bl::verifierTables();
    // Lists the index names of a table from SQLite's own catalogue, so the check bears on what was
    // really created.
    const auto index = [this](const QString& table) {
        QStringList noms;
        for (const auto& l : local("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?", {table})) noms << l.value("name").toString();
        return noms;
    };
    EXPECT_TRUE(index("biens").contains("idx_biens_iu"));
    EXPECT_TRUE(index("paiementloyer").contains("idx_paiementloyer_facture_branche"));
    EXPECT_TRUE(index("paiementloyer").contains("idx_paiementloyer_mois"));
}

// A good given back is its merchant's own: another merchant's good that carries the same key
// stays rented.
TEST_F(BiensLocation, LaRestitutionNeLibereQueLeBienDuCommercant)
{
    // The two rows differ only by their merchant: same name, same branch, same key, same renter. A
    // release that looked for the key alone would free both.
    for (const char* idm : {"M1", "M2"})
        bdd().insert("biens", {{"nom", "Salle A"}, {"idm", idm}, {"id_suc", "S1"}, {"iu", "B1"}, {"client", "Kito"}, {"date_debut", "2026-12-18"}});
    // The function liberer takes the whole row of the good and not just its key, since it needs
    // the merchant as well to pick the right row.
    bl::liberer(local("SELECT * FROM biens WHERE idm = 'M1'").first());
    EXPECT_EQ(local("SELECT client FROM biens WHERE idm = 'M1'").first().value("client").toString(), "no");
    EXPECT_EQ(local("SELECT client FROM biens WHERE idm = 'M2'").first().value("client").toString(), "Kito");
}

// The goods' upload sends the branch's goods waiting to go up (a deleted one too) and marks sent
// those the server took: a good received from the server, or sent already and unchanged since, is
// never posted again, so it cannot put an older copy back over another device's change. A refused
// upload leaves its goods waiting for the next one.
TEST_F(BiensLocation, EnvoiDeLaListe)
{
    serveur().garderRequetes(10);
    // With nothing waiting, the upload ends with this message and makes no request, as the next
    // check confirms.
    EXPECT_EQ(attendre(bl::envoyer()).message, QString::fromUtf8("Aucune donnée à synchroniser !"));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_biens.php").isEmpty());
    const qint64 a = bien("Salle A");
    const qint64 b = bien("Salle B");
    // The deletion keeps the row and leaves it waiting, so Salle B must still go up for the server
    // to learn that it was deleted.
    bl::supprimer(b, "Admin");
    // A good as another device sent it and this one received it.
    bdd().db().execute("INSERT INTO biens (nom, idm, id_suc, categorie, frequence, prix, client, iu, devise, status, etat) "
                       "VALUES ('Salle C', 'M1', 'S1', 'Salles', 'Jour', 30, 'no', 'B-C', 'USD', '0', 'ok')");
    // Reads the names out of a kept request: the form field "biens" holds a JSON array with one
    // object per good. The order is kept, so the comparisons check it too.
    const auto noms = [](const auto& envoi) {
        QStringList n;
        const QJsonArray biens = QJsonDocument::fromJson(envoi.champ("biens").toUtf8()).array();
        for (const auto& v : biens) n << v.toObject().value("nom").toString();
        return n;
    };
    const auto r = attendre(bl::envoyer());
    EXPECT_TRUE(r.succes);
    EXPECT_EQ(r.message, QString::fromUtf8("Biens synchronisés en ligne avec succès !"));
    auto envois = serveur().requetesVers("/zolt/mob/sync_biens.php");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(noms(envois.first()), QStringList({"Salle A", "Salle B"}));
    EXPECT_EQ(envois.first().champ("idsuc"), "S1");
    // Every row is checked, the deleted one included: a deleted good left waiting would be posted
    // again with each upload.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM biens WHERE etat = 'no'").toInt(), 0);

    // Nothing changed since: nothing goes up.
    EXPECT_EQ(attendre(bl::envoyer()).message, QString::fromUtf8("Aucune donnée à synchroniser !"));
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_biens.php").size(), 1);

    // A change refused by the server stays waiting, and goes alone with the next upload.
    ASSERT_FALSE(bl::modifier(a, {"Salle A bis", "Salles", "Jour", "USD", "40", "0"}));
    // The forced answer lasts until nePlusForcer, so it must be lifted before the retry below can
    // succeed.
    serveur().forcer("/zolt/mob/sync_biens.php", demo::Reponse::brut("{}", "application/json", 502));
    EXPECT_EQ(attendre(bl::envoyer()).message, "Erreur serveur : 502");
    EXPECT_EQ(bdd().db().scalaire("SELECT nom FROM biens WHERE etat = 'no'").toString(), "Salle A bis");
    serveur().nePlusForcer("/zolt/mob/sync_biens.php");
    EXPECT_TRUE(attendre(bl::envoyer()).succes);
    envois = serveur().requetesVers("/zolt/mob/sync_biens.php");
    // The three requests are the first upload, the refused one and its retry. The two calls that
    // had nothing to send add none.
    ASSERT_EQ(envois.size(), 3);
    EXPECT_EQ(noms(envois.last()), QStringList({"Salle A bis"}));
}

TEST_F(BiensLocation, GrilleParLargeurEtCouleurs)
{
    bien("Salle libre");
    bien("Salle louée", "Jour", "Kito", "BL");
    bien("Salle en retard", "Heure", "Mado", "BR");
    bdd().insert("clients", {{"client", "Kito"}, {"iutable", "BL"}, {"frequence", "Jour"}, {"date_fin", "2026-12-25"}});
    bdd().insert("clients", {{"client", "Mado"}, {"iutable", "BR"}, {"frequence", "Heure"}, {"date_fin", "2026-12-18"}, {"heure_fin", "08:00"}});
    // The widths sit on both sides of each limit: 8 columns from 1200, 6 from 800 to 1199, and 3
    // below 800. Each turn opens a new window, which destroys the screen of the turn before.
    for (const auto& [largeur, colonnes] : QList<QPair<int, int>>{{1200, 8}, {1199, 6}, {800, 6}, {799, 3}}) {
        auto* p = ouvrir(largeur);
        EXPECT_EQ(p->colonnes(), colonnes) << largeur;
        if (largeur == 1200) capturer(p, "biens_location_1200.png");
    }
    auto* p = ouvrir(1366);
    EXPECT_EQ(p->compte(), 3);
    EXPECT_EQ(p->findChild<QLabel*>("compteBiens")->text(), QString::fromUtf8("3 bien·s"));
    // The tile carries its state as an integer property, the value of the Nature enumeration, so
    // the test reads the state without comparing colours.
    EXPECT_EQ(tuile(p, "Salle libre")->property("etat").toInt(), int(bl::Etat::libre));
    EXPECT_EQ(tuile(p, QString::fromUtf8("Salle louée"))->property("etat").toInt(), int(bl::Etat::loue));
    EXPECT_EQ(tuile(p, "Salle en retard")->property("etat").toInt(), int(bl::Etat::depasse));
    EXPECT_EQ(tuile(p, "Salle libre")->width(), tuile(p, "Salle libre")->height());
    EXPECT_EQ(tuile(p, QString::fromUtf8("Salle louée"))->findChild<QLabel*>("clientTuile")->text(), "Kito");
    EXPECT_EQ(tuile(p, "Salle libre")->findChild<QLabel*>("prixTuile")->text(), "25.0 / Jour");
    capturer(p, "biens_location_1366.png");

    // A tap leads by the state.
    QList<std::tuple<bl::Dialogue, QString, qint64>> vus;
    // Records each dialogue asked for, with the good's name and its delay, in the order of the
    // taps.
    QObject::connect(p, &BiensLocationScreen::dialogueDemande, p,
                     [&](bl::Dialogue d, const QVariantMap& b, qint64 r) { vus.append({d, b.value("nom").toString(), r}); });
    QTest::mouseClick(tuile(p, "Salle en retard"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueRetard") != nullptr; }));
    // Each dialogue is closed before the next tile is tapped, so the second tap reaches the grid.
    cliquer(dialogue<QDialog>("dialogueRetard"), "annulerRetard");
    QTest::mouseClick(tuile(p, "Salle libre"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueLouer") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueLouer"), "annulerLocation");
    ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>("dialogueLouer"); }));
    ASSERT_EQ(vus.size(), 2);
    EXPECT_EQ(std::get<0>(vus.at(0)), bl::Dialogue::depasse);
    // The rental ended at 08:00 and the test's time is 09:30:15, which makes one whole hour of
    // delay.
    EXPECT_EQ(std::get<2>(vus.at(0)), 1);
    EXPECT_EQ(std::get<0>(vus.at(1)), bl::Dialogue::louer);

    saisir(p, "rechercheBiens", "mado");
    EXPECT_EQ(p->affiches().size(), 1);
    saisir(p, "rechercheBiens", "");
    EXPECT_EQ(p->affiches().size(), 3);
}

TEST_F(BiensLocation, CompteZeroSansIdentifiant)
{
    prefs().setString("id", "");
    bien("Salle A");
    auto* p = ouvrir(760);
    // The list is awaited here because ouvrir may return before it is loaded. The good is there,
    // so the 0 below comes from the empty id and not from an empty register.
    ASSERT_TRUE(attendreQue([p] { return p->biens().size() == 1; }));
    EXPECT_EQ(p->compte(), 0);
    capturer(p, "biens_location_760.png");
}

TEST_F(BiensLocation, AjoutParLeDialogueEtSuppressionParLeMenu)
{
    serveur().garderRequetes(20);
    auto* p = ouvrir();
    cliquer(p, "ajouterBien");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueAjoutBien")) != nullptr; }));
    EXPECT_EQ(trouver<QComboBox>(d, "champCategorieBien")->count(), 2);
    saisir(d, "champNomBien", "Salle C");
    // Only the name was typed. The refusal must leave the dialogue open with its entry: the name
    // is not typed again, and the good is later found as "Salle C".
    cliquer(d, "confirmerAjoutBien");
    QMessageBox* info = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (info = dialogue<QMessageBox>("information")) != nullptr; }));
    EXPECT_EQ(info->text(), "Veuillez remplir tous les champs.");
    cliquer(info, "okInformation");
    ASSERT_TRUE(attendreQue([&] { return !dialogue<QMessageBox>("information"); }));
    ASSERT_TRUE(d->isVisible());
    choisir(d, "champCategorieBien", "Engins");
    choisir(d, "champFrequenceBien", "Heure");
    saisir(d, "champPrixBien", "12.5");
    cliquer(d, "confirmerAjoutBien");
    // The list alone is not enough to wait for: the addition also starts an upload, and auRepos
    // tells when it is over, before the requests are counted.
    ASSERT_TRUE(attendreQue([&] { return p->biens().size() == 1 && p->auRepos(); }));
    EXPECT_EQ(p->compte(), 1);
    EXPECT_EQ(local("SELECT categorie FROM biens").first().value("categorie").toString(), "Engins");
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_biens.php").size(), 1);
    ASSERT_TRUE(attendreQue([&] { return tuile(p, "Salle C") != nullptr; }));

    prefs().setString("role", "Caissier");
    // The same deletion is tried twice: first as Caissier, which is refused, then as Admin, the
    // role being changed at the end of the first turn. The tile is looked up again each turn, as
    // the grid may have been rebuilt meanwhile.
    for (const QString attendu : {"refus", "ok"}) {
        auto* t = tuile(p, "Salle C");
        ASSERT_NE(t, nullptr);
        // The menu's action is triggered directly, so the test does not have to open the menu.
        t->findChild<QAction*>("actionSupprimerBien")->trigger();
        QMessageBox* q = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (q = dialogue<QMessageBox>("confirmationSuppressionBien")) != nullptr; }));
        EXPECT_EQ(q->windowTitle(), "Supprimer Salle C ?");
        cliquer(q, "confirmerSuppressionBien");
        if (attendu == "refus") {
            ASSERT_TRUE(attendreQue([&] { return (info = dialogue<QMessageBox>("information")) != nullptr; }));
            EXPECT_TRUE(info->text().startsWith(QString::fromUtf8("Vous n'êtes pas autorisé")));
            cliquer(info, "okInformation");
            prefs().setString("role", "Admin");
        }
    }
    ASSERT_TRUE(attendreQue([&] { return p->biens().isEmpty() && p->auRepos(); }));
    EXPECT_EQ(p->compte(), 0);
}

TEST_F(BiensLocation, EnvoisUnAUnRepriseUneFois)
{
    const qint64 a = bien("Salle A");
    auto* p = ouvrir();
    // Any upload started by the opening must be over before requests are kept and counted, or it
    // would blur the count of two below.
    ASSERT_TRUE(attendreQue([p] { return p->auRepos(); }));
    serveur().garderRequetes(20);
    // While the first upload waits for its answer, the good changes and two more uploads are
    // asked: the first, then one re-run with the change, never side by side.
    int recues = 0;
    // This handler runs while the first upload is still without its answer, which is the moment
    // the test needs. The change and the two calls happen on the first request only, or each
    // re-run would ask for another.
    serveur().route("/zolt/mob/sync_biens.php", [&](const demo::Requete&, demo::ServeurDemo&) {
        if (++recues == 1) {
            EXPECT_FALSE(bl::modifier(a, {"Salle A bis", "Salles", "Jour", "USD", "40", "0"}));
            p->envoiBiens();
            p->envoiBiens();
        }
        return demo::Reponse::json({{"status", "success"}, {"message", "ok"}});
    });
    p->envoiBiens();
    // The screen can also be at rest before the first request leaves, so the wait asks for at
    // least one request received as well.
    ASSERT_TRUE(attendreQue([&] { return recues >= 1 && p->auRepos(); }));
    const auto envois = serveur().requetesVers("/zolt/mob/sync_biens.php");
    // Three calls give two requests: the two made during the first upload are merged into a single
    // re-run.
    ASSERT_EQ(envois.size(), 2);
    EXPECT_TRUE(envois.last().champ("biens").contains("Salle A bis"));
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Biens synchronisés en ligne avec succès !")));
    // The good was changed after its first copy had left. The first answer must not mark the new
    // version as sent, or the re-run would have had nothing to post.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM biens WHERE etat = 'no'").toInt(), 0);
}

namespace {
// Adds what the rental operations need: the merchant, branch and agent they write under, a ready
// entry, and readers of rows and counts that query the database at each call, so a check after an
// operation sees its effect.
class LocationBiens : public BiensLocation {
protected:
    const bl::Contexte ctx{"M1", "S1", "Agent Mbuyi", "agent@transport.cd"};
    // The row must exist, since the first element of the result is taken without a check.
    QVariantMap ligne(qint64 id) { return local("SELECT * FROM biens WHERE id = ?", {id}).first(); }
    // A complete entry, so that a test changes just the field it is about. The start date is by
    // default in January, well before the test's date in December.
    static bl::SaisieLocation saisie(const QString& unites, const QString& montant, const QString& date = "2026-01-10", const QString& heure = {})
    {
        bl::SaisieLocation s;
        s.client = "Kito";
        s.telephone = "0990000000";
        s.unites = unites;
        s.montant = montant;
        s.dateDebut = date;
        s.heureDebut = heure;
        return s;
    }
    int compte(const QString& table) { return local("SELECT COUNT(*) AS n FROM " + table).first().value("n").toInt(); }
    // The print screen is on top and its own work (printing, pushes) has ended.
    bool impressionAuRepos() const
    {
        // The cast gives null when another screen is on top, so the wait goes on until the print
        // screen is reached and its work has ended.
        auto* i = qobject_cast<ImprimerScreen*>(f->courant());
        return i && !i->occupe() && i->envoisTermines();
    }
};
}

TEST_F(LocationBiens, FinEtMontantsDUneLocation)
{
    const bl::Fin avant{"2023-06-19", "13:00", false};
    struct Cas {
        QString date, heure, unites, finDate, finHeure;
        bool calculee;
    };
    // With a start hour the units are hours: 22:30 plus 3 runs past midnight to 01:30 the next
    // day. Without one they are days ending at 23:59: 30 January plus 2 gives 1 February. Units
    // that do not read count as 0. With no start date the previous end is handed back and marked
    // as not calculated.
    const QList<Cas> cas = {{"2026-01-10", "22:30", "3", "2026-01-11", "01:30", true},
                            {"2026-01-30", "", "2", "2026-02-01", "23:59", true},
                            {"2026-01-30", "", "x", "2026-01-30", "23:59", true},
                            {"", "", "2", "2023-06-19", "13:00", false}};
    for (const auto& c : cas) {
        const bl::Fin f = bl::finLocation(c.date, c.heure, c.unites, avant);
        EXPECT_EQ(f.date, c.finDate) << c.date.toStdString();
        EXPECT_EQ(f.heure, c.finHeure) << c.date.toStdString();
        EXPECT_EQ(f.calculee, c.calculee);
    }
    const QVariantMap b{{"prix", 100.0}, {"tva", 16.0}};
    const auto calc = bl::calculer(b, "2");
    EXPECT_DOUBLE_EQ(calc.tva, 32);   // price × units × TVA ÷ 100
    EXPECT_DOUBLE_EQ(calc.total, 232);
    // A good without a TVA field counts as taxed at 0, not as an error.
    EXPECT_DOUBLE_EQ(bl::calculer({{"prix", 100.0}}, "2").tva, 0);
}

TEST_F(LocationBiens, LocationPayeeOuPartielle)
{
    const qint64 a = bien("Salle A", "Jour");
    // This update reaches Salle A alone, the other goods being inserted later. Salle B and Salle C
    // therefore have no TVA, which explains their different totals.
    bdd().rawUpdate("UPDATE biens SET tva = 10, devise = 'USD'");
    // Paid in full: a receipt row, no payment line, the record's amounts at 0.
    const auto r = bl::louer(ligne(a), saisie("2", "55"), {}, ctx);
    EXPECT_TRUE(r.recu);
    EXPECT_EQ(r.facture, "FS20261218093015");
    EXPECT_EQ(r.fin.date, "2026-01-12");
    const auto v = local("SELECT * FROM ventes").first();
    EXPECT_EQ(v.value("nature").toString(), "BIEN");
    // The sale holds the amount before tax, 50, with the 5 of TVA in its own column.
    EXPECT_DOUBLE_EQ(v.value("tot_pv").toDouble(), 50);
    EXPECT_DOUBLE_EQ(v.value("tva").toDouble(), 5);
    EXPECT_EQ(v.value("barcode").toString(), "B-Salle A");
    EXPECT_EQ(v.value("tel_client").toString(), "0990000000");
    EXPECT_EQ(compte("journaliers"), 0);
    const auto fiche = local("SELECT * FROM clients WHERE iutable = 'B-Salle A'").first();
    EXPECT_DOUBLE_EQ(fiche.value("montant").toDouble(), 0);
    EXPECT_EQ(fiche.value("numero_ticket").toString(), "FS20261218093015");
    EXPECT_EQ(ligne(a).value("client").toString(), "Kito");
    EXPECT_EQ(ligne(a).value("date_fin").toString(), "2026-01-12");
    EXPECT_EQ(ligne(a).value("heure_fin").toString(), "23:59");

    // Part-paid, in the same second: its own invoice number, a payment line and no receipt row.
    const qint64 b = bien("Salle B", "Jour");
    const auto p = bl::louer(ligne(b), saisie("2", "20"), {}, ctx);
    // The number comes from the time to the second. The one for 09:30:15 is already taken by the
    // first rental, so the next one is used and the two invoices stay distinct.
    EXPECT_EQ(p.facture, "FS20261218093016");
    EXPECT_EQ(compte("ventes"), 1);
    const auto j = local("SELECT * FROM journaliers").first();
    EXPECT_DOUBLE_EQ(j.value("montant").toDouble(), 20);
    const auto fb = local("SELECT * FROM clients WHERE iutable = 'B-Salle B'").first();
    EXPECT_DOUBLE_EQ(fb.value("montant").toDouble(), 50);
    // The total is 50 without TVA, and the 20 paid leave 30 due.
    EXPECT_DOUBLE_EQ(fb.value("montant_restant").toDouble(), 30);

    // Refusals write nothing.
    auto sansTel = saisie("2", "50");
    sansTel.telephone.clear();
    EXPECT_THROW(bl::louer(ligne(a), sansTel, {}, ctx), std::runtime_error);
    // Units must be whole: 1.5 is refused and not rounded.
    EXPECT_THROW(bl::louer(ligne(a), saisie("1.5", "50"), {}, ctx), std::runtime_error);
    EXPECT_EQ(compte("clients"), 2);

    // No units: the record and the renter only, no money row.
    const qint64 c = bien("Salle C", "Jour");
    // With 0 units there is no end to work out, so the end date stays "no" while the start date is
    // kept.
    const auto z = bl::louer(ligne(c), saisie("0", "0", "2026-12-18"), {}, ctx);
    EXPECT_FALSE(z.recu);
    EXPECT_EQ(compte("clients"), 3);
    EXPECT_EQ(ligne(c).value("client").toString(), "Kito");
    EXPECT_EQ(ligne(c).value("date_debut").toString(), "2026-12-18");
    EXPECT_EQ(ligne(c).value("date_fin").toString(), "no");
    // The one sale and the one payment line come from the first two rentals.
    EXPECT_EQ(compte("ventes") + compte("journaliers"), 2);
}

TEST_F(LocationBiens, UnePanneNeLaissePasDeMoitieDeLocation)
{
    const qint64 a = bien("Salle A", "Jour");
    // The trigger makes SQLite refuse any insert into ventes, in place of a full disk.
    bdd().execute("CREATE TRIGGER panne BEFORE INSERT ON ventes BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    // The 50 paid is the full price of two days, which matters: a part payment writes no row in
    // ventes and would never reach the trigger.
    EXPECT_THROW(bl::louer(ligne(a), saisie("2", "50"), {}, ctx), std::exception);
    // The rental record and the renter's name must be undone with the failed sale, so the good is
    // still free and can be rented out again.
    EXPECT_EQ(compte("clients"), 0);
    EXPECT_EQ(ligne(a).value("client").toString(), "no");
}

TEST_F(LocationBiens, PaiementMensuelUnParBienEtParMois)
{
    const qint64 a = bien("Appartement 1", "Mois", "Kito", "APP1");
    const qint64 b = bien("Appartement 2", "Mois", "Mado", "APP2");
    bdd().rawUpdate("UPDATE biens SET tva = 16, prix = 100");
    QString facture;
    // The amount is read with a space between thousands and a comma for decimals: "1 500,50" is
    // 1500.5. The invoice number comes back through the last argument, which the other calls leave
    // out.
    EXPECT_FALSE(bl::payerMois(ligne(a), "1 500,50", "Mars", "2025", ctx, &facture).has_value());
    const auto p = local("SELECT * FROM paiementloyer").first();
    EXPECT_EQ(p.value("mois").toString(), "Mars");
    EXPECT_EQ(p.value("annee").toString(), "2025");
    EXPECT_DOUBLE_EQ(p.value("paye").toDouble(), 1500.5);
    EXPECT_DOUBLE_EQ(p.value("tva").toDouble(), 16);
    // The balance is price plus TVA less the amount paid. Paying more than is due is accepted and
    // gives a negative balance, here 116 - 1500.5 = -1384.5.
    EXPECT_DOUBLE_EQ(p.value("solde").toDouble(), 100 + 16 - 1500.5);
    EXPECT_EQ(p.value("idbien").toString(), "APP1");
    const auto v = local("SELECT * FROM ventes").first();
    // The sale carries the month in which the money came in, December 2026, while the rent line
    // keeps the month being paid for, March 2025.
    EXPECT_EQ(v.value("mois").toString(), "12");
    EXPECT_EQ(v.value("annee").toString(), "2026");
    EXPECT_EQ(v.value("mode_paiement").toString(), "CASH");
    EXPECT_EQ(v.value("facture").toString(), facture);
    // The refusal depends on the good, the month and the year. A different amount does not make it
    // a new payment.
    EXPECT_EQ(bl::payerMois(ligne(a), "100", "Mars", "2025", ctx).value_or(QString()),
              QString::fromUtf8("Un paiement existe déjà pour ce mois et cette année."));
    // Another good's month is its own.
    EXPECT_FALSE(bl::payerMois(ligne(b), "100", "Mars", "2025", ctx).has_value());
    EXPECT_EQ(compte("paiementloyer"), 2);
    bl::liberer(ligne(a));
    EXPECT_EQ(ligne(a).value("client").toString(), "no");
    EXPECT_EQ(ligne(a).value("date_fin").toString(), "no");
}

TEST_F(LocationBiens, RetardRegleOuLibereSansRecu)
{
    const qint64 a = bien("Salle A", "Heure", "Kito", "SA");
    const qint64 b = bien("Salle B", "Heure", "Mado", "SB");
    const qint64 c = bien("Salle C", "Heure", "Lina", "SC");
    // The amount is the total for the delay, and the unit price is derived from it: 75 for 3 hours
    // gives 25. The sale keeps the renter's name, although the good itself is freed.
    bl::reglerRetard(ligne(a), 3, 75, ctx);
    const auto v = local("SELECT * FROM ventes").first();
    EXPECT_EQ(v.value("qte").toInt(), 3);
    EXPECT_DOUBLE_EQ(v.value("pv").toDouble(), 25);
    EXPECT_EQ(v.value("client").toString(), "Kito");
    EXPECT_EQ(ligne(a).value("client").toString(), "no");
    // Late by less than one hour: one unit at the whole amount.
    bl::reglerRetard(ligne(b), 0, 40, ctx);
    const auto v0 = local("SELECT * FROM ventes WHERE client = 'Mado'").first();
    EXPECT_EQ(v0.value("qte").toInt(), 1);
    EXPECT_DOUBLE_EQ(v0.value("pv").toDouble(), 40);
    // An amount of 0 writes no sale, yet the good is still freed.
    bl::reglerRetard(ligne(c), 2, 0, ctx);
    EXPECT_EQ(compte("ventes"), 2);
    EXPECT_EQ(ligne(c).value("client").toString(), "no");
}

TEST_F(LocationBiens, DialoguesDeLaGrille)
{
    // Kept for the whole test, because both the monthly payment and the rent-out lead to the print
    // screen.
    FauxDialogue impression;
    // One good for each dialogue: free, overdue by the hour, running by the day, and monthly.
    bien("Salle libre", "Jour");
    bien("Salle en retard", "Heure", "Mado", "BR");
    bien("Salle du jour", "Jour", "Kito", "BJ");
    bien("Appartement", "Mois", "Lina", "AP");
    bdd().insert("clients", {{"client", "Mado"}, {"iutable", "BR"}, {"frequence", "Heure"}, {"date_fin", "2026-12-18"}, {"heure_fin", "07:00"}});
    bdd().insert("clients", {{"client", "Kito"}, {"iutable", "BJ"}, {"frequence", "Jour"}, {"date_fin", "2026-12-25"}});
    bdd().insert("clients", {{"client", "Lina"}, {"iutable", "AP"}, {"frequence", "Mois"}, {"date_fin", "2027-01-18"}});
    auto* p = ouvrir();

    // Overdue by 2 hours, the amount fixed unless sales may be changed.
    QTest::mouseClick(tuile(p, "Salle en retard"), Qt::LeftButton);
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueRetard")) != nullptr; }));
    EXPECT_EQ(d->findChild<QLabel*>("texteRetard")->text(), QString::fromUtf8("Montant dû pour 2 heure(s) écoulé(e)(s) de retard :"));
    // The end at 07:00 is two whole hours before 09:30:15, and 2 times the price of 25 gives 50.0.
    EXPECT_EQ(trouver<QLineEdit>(d, "champMontantRetard")->text(), "50.0");
    EXPECT_TRUE(trouver<QLineEdit>(d, "champMontantRetard")->isReadOnly());
    capturer(d, "biens_dialogue_retard.png");
    cliquer(d, "enregistrerRetard");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Clôturé avec succès !")) && !dialogue<QDialog>("dialogueRetard"); }));
    EXPECT_DOUBLE_EQ(local("SELECT tot_pv FROM ventes WHERE client = 'Mado'").first().value("tot_pv").toDouble(), 50);
    EXPECT_EQ(local("SELECT client FROM biens WHERE iu = 'BR'").first().value("client").toString(), "no");

    // A running day rental closed.
    QTest::mouseClick(tuile(p, "Salle du jour"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueBienLoue")) != nullptr; }));
    cliquer(d, "cloturerBienLoue");
    ASSERT_TRUE(attendreQue([&] { return !dialogue<QDialog>("dialogueBienLoue"); }));
    EXPECT_EQ(local("SELECT client FROM biens WHERE iu = 'BJ'").first().value("client").toString(), "no");

    // A month paid once, refused the second time.
    for (int fois = 0; fois < 2; ++fois) {
        // The first turn pays December and goes on to the print screen, which must be popped to
        // reach the grid again. In the second turn the refusal leaves the dialogue open, so the
        // good is released from that same dialogue.
        QTest::mouseClick(tuile(p, "Appartement"), Qt::LeftButton);
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialoguePaiementMensuel")) != nullptr; }));
        EXPECT_EQ(trouver<QComboBox>(d, "champMois")->currentText(), "Decembre");
        EXPECT_EQ(trouver<QComboBox>(d, "champAnnee")->count(), 82);
        cliquer(d, "enregistrerPaiementMois");
        if (fois == 0) {
            ASSERT_TRUE(attendreQue([&] { return !dialogue<QDialog>("dialoguePaiementMensuel") && impressionAuRepos(); }));
            f->nav->pop();
        } else {
            ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Un paiement existe déjà pour ce mois et cette année.")); }));
            cliquer(d, "libererBien");
            ASSERT_TRUE(attendreQue([&] { return !dialogue<QDialog>("dialoguePaiementMensuel"); }));
        }
    }
    // One row after two tries: the refused payment wrote nothing.
    EXPECT_EQ(local("SELECT COUNT(*) AS n FROM paiementloyer").first().value("n").toInt(), 1);
    EXPECT_EQ(prefs().texte("client"), "Lina");
    EXPECT_EQ(local("SELECT client FROM biens WHERE iu = 'AP'").first().value("client").toString(), "no");

    // A rent-out refused without a telephone, then recorded and printed.
    patienter(20);
    QTest::mouseClick(tuile(p, "Salle libre"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueLouer")) != nullptr; }));
    saisir(d, "champClient", "Nora");
    saisir(d, "champUnites", "3");
    // The amount fills itself in from the units, 3 times 25, so the rental below is paid in full
    // without typing a sum.
    EXPECT_EQ(trouver<QLineEdit>(d, "champMontantLocation")->text(), "75.00");
    EXPECT_EQ(d->findChild<QLabel*>("totalLocation")->text(), "Total : 75.00 USD\nTVA: 0.00 USD");
    cliquer(d, "enregistrerLocation");
    // The dialogue stays open with what was typed, so the telephone is all that has to be added
    // before trying again.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez remplir tous les champs obligatoires."); }));
    saisir(d, "champTelephoneClient", "0811111111");
    // The start date is set to the test's day, which fixes the end checked below: the 18th plus 3
    // days is the 21st, at 23:59.
    trouver<QLineEdit>(d, "champDateDebut")->setText("2026-12-18");
    capturer(d, "biens_dialogue_louer.png");
    cliquer(d, "enregistrerLocation");
    ASSERT_TRUE(attendreQue([&] { return !dialogue<QDialog>("dialogueLouer") && impressionAuRepos(); }));
    EXPECT_EQ(prefs().texte("expirationdate"), "2026-12-21");
    EXPECT_EQ(prefs().texte("expirationheure"), "23:59");
    // The invoice left in the preferences must be the one written in the sale, so the printed
    // receipt and the record agree.
    EXPECT_EQ(prefs().texte("facture"), local("SELECT facture FROM ventes WHERE client = 'Nora'").first().value("facture").toString());
    EXPECT_EQ(p->finCourante().date, "2026-12-21");
    f->nav->pop();
    // The grid is refreshed after the return to the screen, so the tile may be missing for a
    // moment: its presence is tested before its state is read.
    ASSERT_TRUE(attendreQue([&] { return tuile(p, "Salle libre") && tuile(p, "Salle libre")->property("etat").toInt() == int(bl::Etat::loue); }));
}
