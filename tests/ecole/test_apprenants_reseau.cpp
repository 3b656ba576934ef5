// The learners screens of a school's local network: the serving device's routes over loopback,
// its own screen on its register, and a client device's screen talking to a serving device
// that runs in a child process with a profile of its own.
#include "serveur_local_de_test.h"
#include "ecole/apprenants_reseau_donnees.h"
#include "components/registre_ecrans.h"
#include "ecole/apprenants_reseau_screen.h"
#include "navigateur_de_test.h"
#include "outils_ecole.h"
#include "outils_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/secrets.h"
#include "processus_enfant.h"
#include "relais_perdant.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include "synchronisation/client_serveur_local.h"
#include "synchronisation/server_api.h"
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <csignal>

using namespace zolt;
using namespace zolt::test;

namespace {

// Follows learners and their payments from an HTTP request or a screen down to the rows of the
// register. AvecReseau seeds branch M77/S1 and stops the clock at this instant, from which
// matricules (260305140709) and invoices (FS20260305140709) are derived; the derived fixtures add
// a server in this process, report helpers, or a serving child process with an optional relay
// before it. Two columns carry most checks: status '1' marks a deleted row, and etat is 'no' while
// a row waits to go up and 'ok' once it is sent. Client tests must start the child before they
// open the screen.
const QDateTime instantFixe(QDate(2026, 3, 5), QTime(14, 7, 9));


// Sorting makes the comparison blind to row order. Tests that check the order itself, such as
// those on pages, collect the codes on their own.
QStringList codesDe(const Lignes& l)
{
    QStringList c;
    for (const auto& x : l) c << x.value("code").toString();
    c.sort();
    return c;
}

// The branch's structure and fee types in this device's tables, and three learners of the
// branch (one deleted) with one of another branch.
class AvecReseau : public AvecEcole {
protected:
    // The base fixture comes first, since it opens the database and sets the branch that the
    // seeding helpers below write into each row.
    void SetUp() override
    {
        AvecEcole::SetUp();
        // With the clock stopped, two records made one after the other fall in the same second,
        // which is what forces the search for the next free matricule or invoice: 260305140709,
        // then 260305140710.
        Horloge::fixer(instantFixe);
        prefs().setString("annee", "2025-2026");
        prefs().setString("devise", "FC");
        prefs().setString("nom", "Agent Kasa");
        prefs().setString("email", "kasa@ecole.cd");
        semerReference("sections", "Scientifique", "SC");
        semerReference("optionsEcole", "Biochimie", "BC", "SC");
        // This option hangs from section LT, not SC. It is the one that the form's option sheet
        // must leave out once SC is chosen.
        semerReference("optionsEcole", "Latin", "LP", "LT");
        semerReference("classes", "Sixième", "6A", "BC");
        semer("anneescolaire", {{"nom", "2025-2026"}, {"code", "A25"}});
        // The amount of 50 is what the payment dialog proposes for Minerval and what the reports
        // count as due for it, so the expected totals depend on it.
        semer("fraisAutres", {{"nom", "Minerval"}, {"code", "MIN"}, {"montant", 50}});
        semerApprenant("APR1", "Tshala", "Jean", {{"sexe", "M"}, {"section", "SC"}, {"optiona", "BC"}, {"classe", "6A"}, {"tot_frais", 300},
                                                 {"tutaire", "Papa Tshala"}, {"tel_tutaire", "0812"}});
        // Rose is given no school fee. In the reports she therefore owes 0, and having paid 0 she
        // counts both as fully paid and as having paid nothing.
        semerApprenant("APR2", "Ilunga", "Rose", {{"sexe", "F"}, {"section", "SC"}, {"optiona", "BC"}, {"classe", "6A"}, {"tel_tutaire", "0990"}});
        // A deleted learner stays in the table with status '1': searches and name checks must pass
        // over him, while the upload must still carry him.
        semerApprenant("APR3", "Kasongo", "Paul", {{"sexe", "M"}, {"status", "1"}});
        semer("apprenants", {{"code", "APR4"}, {"nom", "Lukusa"}, {"prenom", "Eve"}, {"sexe", "F"}}, "S2");
    }
    // Dialogs and the window go before the server stops and before the base fixture is torn down,
    // so no screen outlives what it reads from.
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        fen.reset();
        ServeurLocal::instance().stopServer();
        // An environment variable belongs to the whole process; left in place, it would reach the
        // tests that run after this one.
        qunsetenv("ZOLT_PORT_SERVEUR_LOCAL");
        Horloge::fixer(QDateTime());
        AvecEcole::TearDown();
    }
    // The branch is part of the lookup: APR4 is seeded in S2 and is found only when that branch is
    // passed.
    qint64 idDe(const QString& code, const QString& suc = QStringLiteral("S1"))
    {
        return bdd().db().scalaire("SELECT id FROM apprenants WHERE code = ? AND id_suc = ?", {code, suc}).toLongLong();
    }
    // A code that is not in the table gives an empty map, not an error. Tests use this to wait for
    // a learner to appear, with attendreQue on !apprenant(code).isEmpty().
    QVariantMap apprenant(const QString& code) { return bdd().rawQuery("SELECT * FROM apprenants WHERE code = ? AND id_suc = 'S1'", {code}).value(0); }
    // The window is made at the first call and kept, so a second screen opened in one test is
    // pushed above the first. Tests that loop over cases pop it at the end of each turn.
    template <typename T>
    T* ouvrir()
    {
        if (!fen) fen = std::make_unique<Fenetre>(1366, 800);
        auto* e = new T;
        fen->nav->push(e);
        return e;
    }
    // The result of the wait is not reported here: when the dialog does not come, the pointer is
    // still null, and callers must check it before they use it.
    static QDialog* attendreDialogue(const QString& nom)
    {
        QDialog* d = nullptr;
        attendreQue([&] { return (d = dialogue<QDialog>(nom)) != nullptr; });
        return d;
    }
    // A read-only field of a dialog opens its sheet when clicked; the row holding the words is tapped.
    static void choisirDans(QDialog* d, const QString& champ, const QString& feuille, const QString& mots)
    {
        auto* e = trouver<QLineEdit>(d, champ);
        // A failed ASSERT in a helper returns from the helper only. The test goes on with the
        // field unset, and its later checks fail in turn.
        ASSERT_NE(e, nullptr) << champ.toStdString();
        QTest::mouseClick(e, Qt::LeftButton);
        QDialog* f = attendreDialogue(feuille);
        ASSERT_NE(f, nullptr) << feuille.toStdString();
        // The list inside a sheet is named after the sheet itself: "choixFrais" holds
        // "choixFraisListe". A new sheet has to follow this naming to be driven from here.
        toucherLigne(trouver<QListWidget>(f, feuille + "Liste"), mots);
    }
    std::unique_ptr<Fenetre> fen;
};

// ---------------------------------------------------------------- the serving device's routes

class RoutesEcoleReseau : public AvecReseau {
protected:
    // The server is started before the key is read, and the dereference relies on a key being in
    // the credential store by then.
    void SetUp() override
    {
        AvecReseau::SetUp();
        port = lancerServeurLocal();
        cle = *attendre(Secrets::lire(ServeurLocal::cleSecrete));
    }
    // An empty avecCle means the branch's own key, so a test of refusal has to pass a wrong key
    // that is not empty.
    ReponseServeurLocal appel(const QByteArray& methode, const QString& chemin, const QByteArray& corps = {}, const QString& avecCle = {})
    {
        return attendre(client_serveur_local::appeler(QStringLiteral("http://127.0.0.1:%1").arg(port), avecCle.isEmpty() ? cle : avecCle, methode, chemin,
                                                      corps, 10000));
    }
    static QByteArray json(const QVariantMap& m) { return QJsonDocument(QJsonObject::fromVariantMap(m)).toJson(QJsonDocument::Compact); }
    // The invoice and the key proposed here are the same at each call, as two payments made in one
    // second would have them. The serving device has to tell them apart when it records them.
    QVariantMap paiement(const QString& categorie, double montant)
    {
        return {{"produit", "Frais Scolaire"}, {"id_produit", categorie}, {"id_categorie", categorie}, {"pv", montant}, {"tot_pv", montant},
                {"qte", 1},  {"status", 0},     {"idm", idm},           {"id_suc", idsuc},    {"barcode", "APR1"}, {"operation", "2025-2026"},
                {"nature", "PAIEMENT FRAIS"}, {"facture", "FS20260305140709"}, {"iu", "20260305140709"}, {"date_operation", "2026-03-05"}};
    }
    quint16 port = 0;
    QString cle;
};

TEST_F(RoutesEcoleReseau, EveryRouteRefusesARequestWithoutTheBranchKey)
{
    // The same path is asked twice, with a wrong key and then with the right one, so the 401 can
    // come from the key alone.
    const ReponseServeurLocal sans = appel("GET", "/apprenants/M77/S1/", {}, "mauvaise-cle");
    EXPECT_EQ(sans.statut, 401);
    EXPECT_EQ(sans.texteEchec(), "Erreur: Erreur serveur: 401");
    EXPECT_TRUE(appel("GET", "/apprenants/M77/S1/").ok());
}

TEST_F(RoutesEcoleReseau, TheListRouteMatchesWhatTheServingDevicesOwnSearchFinds)
{
    struct Cas {
        QString recherche;
        QStringList attendus;
    };
    // "m" finds Jean by his sexe "M", the case being ignored; "%" matches both live learners.
    // Kasongo is deleted and Lukusa belongs to S2, so neither may be found from S1.
    const QList<Cas> cas{{"", {"APR1", "APR2"}},      {"m", {"APR1"}},  {"0990", {"APR2"}},    {"ROSE", {"APR2"}},
                         {"a/b", {}},                 {"%", {"APR1", "APR2"}}, {"Kasongo", {}}, {"Lukusa", {}},
                         // SQLite would read the pattern only up to the NUL: it matches no one.
                         {QString(QChar(u'\0')), {}}, {QStringLiteral("m") + QChar(u'\0'), {}}};
    for (const auto& c : cas) {
        // The text has to travel as one path segment. In "a/b", a bare slash would put b where the
        // route expects the rank of a page, and the request would not be read as a search.
        const ReponseServeurLocal r = appel("GET", "/apprenants/M77/S1/" + client_serveur_local::segment(c.recherche));
        ASSERT_TRUE(r.ok()) << c.recherche.toStdString() << " " << r.texteEchec().toStdString();
        Lignes l;
        for (const auto& v : QJsonDocument::fromJson(r.corps).object().value("apprenants").toArray()) l << v.toObject().toVariantMap();
        EXPECT_EQ(codesDe(l), c.attendus) << c.recherche.toStdString();
        // The route and the search called in this process are held against the same expected
        // codes, so a difference between them shows which of the two moved.
        EXPECT_EQ(codesDe(apprenants_reseau::rechercher(idm, idsuc, c.recherche)), c.attendus) << c.recherche.toStdString();
        // The screen's search keeps the ids and reads the same rows by them.
        EXPECT_EQ(apprenants_reseau::lignesParIds(apprenants_reseau::rechercherIds(idm, idsuc, c.recherche)),
                  apprenants_reseau::rechercher(idm, idsuc, c.recherche))
            << c.recherche.toStdString();
    }
    // The route's rows are the rows as stored, column for column.
    const QJsonArray rose = QJsonDocument::fromJson(appel("GET", "/apprenants/M77/S1/0990").corps).object().value("apprenants").toArray();
    ASSERT_EQ(rose.size(), 1);
    EXPECT_EQ(rose.first().toObject(), QJsonObject::fromVariantMap(apprenants_reseau::rechercher(idm, idsuc, "0990").value(0)));
    // Without the trailing slash the search is empty too.
    const ReponseServeurLocal r = appel("GET", "/apprenants/M77/S1");
    EXPECT_EQ(QJsonDocument::fromJson(r.corps).object().value("apprenants").toArray().size(), 2);
}

// A text of three characters or more is looked for through the index of the learners' pieces:
// it finds exactly the learners that the column tests keep (ASCII case ignored, other letters'
// case kept, a quote a plain character), learners added, renamed or deleted after the index was
// built included, and the list, the ids and the route's JSON agree.
TEST_F(RoutesEcoleReseau, ASearchThroughThePiecesIndexFindsExactlyWhatTheColumnTestsKeep)
{
    // Élodie stands here as a name and in APR6 as a first name in lower case. SQLite's LIKE folds
    // ASCII letters only, so "ÉLODIE" finds the first and "élodie" the second, and the index has
    // to keep that difference.
    semerApprenant("APR5", "Élodie", "Mbuyi", {{"tel_mere", "0897 55"}, {"classe", "7B"}});
    semerApprenant("APR6", "O\"Neil", "élodie", {{"section", "LT"}});
    // The result is not used. This search is there so that the index exists before the rename, the
    // addition and the deletion that follow, which must then reach it as later changes.
    apprenants_reseau::rechercherIds(idm, idsuc, "Tsh");
    // After the index is up to date: one learner renamed, one added, one deleted.
    QVariantMap m = apprenant("APR1");
    m.insert("nom", "Mukendi");
    EXPECT_EQ(apprenants_reseau::modifier(idDe("APR1"), m), 1);
    semerApprenant("APR7", "Tshibola", "Anne", {{"tel_tutaire", "0812"}});
    EXPECT_EQ(apprenants_reseau::supprimer(idDe("APR2")), 1);
    // The reference query is built from the program's own list of searched columns, so a column
    // added there is tested here with no edit. The same ?1 serves each LIKE.
    QStringList conditions;
    for (const char* c : apprenants_reseau::colonnesRecherche) conditions << QString::fromLatin1(c) + " LIKE ?1";
    const QString oracle = "SELECT code FROM apprenants WHERE idm = ?2 AND id_suc = ?3 AND status = '0' AND (" + conditions.join(" OR ") + ") ORDER BY code";
    // "kendi" and "Bol" lie inside a name, "O\"N" and "\"Ne" hold a quote, "897 5" spans a space
    // and "7B" is under three characters, so it cannot go through the index. "Rose" belongs to a
    // learner deleted above and must find no one.
    for (const QString texte : {"Tsh", "tshala", "MUKENDI", "kendi", "élodie", "ÉLODIE", "Élo", "O\"N", "\"Ne", "897 5", "0812", "7B", "Rose", "Bol", "zzz"}) {
        QStringList attendus;
        for (const auto& l : bdd().rawQuery(oracle, {"%" + texte + "%", idm, idsuc})) attendus << l.value("code").toString();
        const Lignes trouves = apprenants_reseau::rechercher(idm, idsuc, texte);
        EXPECT_EQ(codesDe(trouves), attendus) << texte.toStdString();
        EXPECT_EQ(apprenants_reseau::lignesParIds(apprenants_reseau::rechercherIds(idm, idsuc, texte)), trouves) << texte.toStdString();
        const QJsonArray route = QJsonDocument::fromJson(apprenants_reseau::rechercherEnJson(idm, idsuc, texte)).array();
        EXPECT_EQ(route.size(), trouves.size()) << texte.toStdString();
        // A page of one from the second: the whole list's second row.
        const QJsonArray page = QJsonDocument::fromJson(apprenants_reseau::rechercherEnJson(idm, idsuc, texte, 1, 1)).array();
        // With fewer than two learners found, a page that starts at the second must be an empty
        // array, neither an error nor the first row again.
        EXPECT_EQ(page, route.size() > 1 ? QJsonArray{route.at(1)} : QJsonArray{}) << texte.toStdString();
    }
    // The changes were taken into the index by the searches themselves.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants_fragments_attente").toInt(), 0);
    // Jean's guardian is still "Papa Tshala", yet only APR7 is found: the guardian's name is not
    // among the searched columns, whereas his telephone is.
    EXPECT_EQ(codesDe(apprenants_reseau::rechercher(idm, idsuc, "Tsh")), QStringList({"APR7"}));
    EXPECT_EQ(codesDe(apprenants_reseau::rechercher(idm, idsuc, "élodie")), QStringList({"APR6"}));
}

// A record holding a field no learner needs (a name of a megabyte) is refused in French and
// nothing is written; the list is built on a connection of its own, from committed rows only,
// so the serving device's open transaction neither shows in it nor holds it.
TEST_F(RoutesEcoleReseau, AHugeFieldIsRefusedAndTheListIsBuiltOffTheInterfaceThread)
{
    const int avant = bdd().rawQuery("SELECT id FROM apprenants").size();
    // The name is five hundred times the limit of 2,000 characters that the refusal states, while
    // the rest of the record is ordinary, so the length of nom alone decides.
    const QVariantMap enorme{{"nom", QString(1'000'000, 'x')}, {"prenom", "Awa"}, {"idm", idm}, {"id_suc", idsuc}};
    struct CasChamp {
        QByteArray methode;
        QString chemin;
    };
    // The update needs a learner who exists, otherwise an unknown id could be the reason for the
    // refusal instead of the length.
    const qint64 id = bdd().rawQuery("SELECT id FROM apprenants ORDER BY id LIMIT 1").value(0).value("id").toLongLong();
    for (const CasChamp& c : {CasChamp{"POST", "/insertApprenant"}, CasChamp{"PUT", QStringLiteral("/updateApprenant/%1").arg(id)}}) {
        SCOPED_TRACE(c.chemin.toStdString());
        const ReponseServeurLocal r = appel(c.methode, c.chemin, json(enorme));
        EXPECT_EQ(r.statut, 413);
        EXPECT_EQ(QJsonDocument::fromJson(r.corps).object().value("message").toString(), QStringLiteral("Le champ « nom » dépasse 2\u202F000 caractères."));
    }
    EXPECT_EQ(bdd().rawQuery("SELECT id FROM apprenants").size(), avant);
    // An equal row count proves that the POST added nothing; this query also covers the PUT, which
    // could have written the long name into a row already there.
    EXPECT_TRUE(bdd().rawQuery("SELECT id FROM apprenants WHERE length(nom) > 2000").isEmpty());

    // BEGIN IMMEDIATE takes the write lock on this connection and the insertion stays uncommitted.
    // A list read on the same connection would show APR9, and one that needed the write lock would
    // have to wait.
    bdd().db().exec("BEGIN IMMEDIATE");
    bdd().db().execute("INSERT INTO apprenants (nom, code, idm, id_suc, status) VALUES ('En cours', 'APR9', ?, ?, '0')", {idm, idsuc});
    const ReponseServeurLocal r = appel("GET", "/apprenants/M77/S1/");
    // The rollback comes before the first ASSERT, because a failed ASSERT leaves the test at once
    // and would leave the transaction open.
    bdd().db().exec("ROLLBACK");
    ASSERT_TRUE(r.ok()) << r.texteEchec().toStdString();
    Lignes l;
    for (const auto& v : QJsonDocument::fromJson(r.corps).object().value("apprenants").toArray()) l << v.toObject().toVariantMap();
    EXPECT_EQ(codesDe(l), QStringList({"APR1", "APR2"}));
}

// A client device reads the list a page at a time: the first page at each keystroke, the next
// one when its view reaches the end. Without a rank the route still answers every learner.
TEST_F(RoutesEcoleReseau, AClientDeviceReadsTheListAPageAtATime)
{
    // Fifty learners beyond one page make a second page that is not full: with APR1 and APR2 it
    // holds 52 rows.
    const int plus = apprenants_reseau::pageListe + 50;
    bdd().transaction([&](Transaction& t) {
        for (int i = 0; i < plus; ++i)
            t.insert("apprenants", {{"code", QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))}, {"nom", "Page"}, {"prenom", "P"}, {"idm", idm},
                                    {"id_suc", idsuc}, {"status", "0"}, {"iu", QStringLiteral("IUP%1").arg(i)}});
    });
    const int total = plus + 2;
    // Codes are kept in the order received and not sorted, since the pages must join into the
    // whole list without a gap, an overlap or a change of order.
    const auto rangs = [&](const QString& chemin) {
        const ReponseServeurLocal r = appel("GET", chemin);
        EXPECT_TRUE(r.ok()) << chemin.toStdString() << " " << r.texteEchec().toStdString();
        QStringList codes;
        for (const auto& v : QJsonDocument::fromJson(r.corps).object().value("apprenants").toArray()) codes << v.toObject().value("code").toString();
        return codes;
    };
    const QStringList tout = rangs("/apprenants/M77/S1/");
    ASSERT_EQ(tout.size(), total);
    // The two slashes enclose an empty search, and the number after them is the rank of the first
    // row wanted, not a page number: the second page starts at pageListe.
    const QStringList premiere = rangs("/apprenants/M77/S1//0"), suite = rangs("/apprenants/M77/S1//" + QString::number(apprenants_reseau::pageListe));
    EXPECT_EQ(premiere.size(), apprenants_reseau::pageListe);
    EXPECT_EQ(premiere + suite, tout);
    EXPECT_EQ(rangs("/apprenants/M77/S1/Page/0").size(), apprenants_reseau::pageListe);
    EXPECT_EQ(rangs("/apprenants/M77/S1/rose/0"), QStringList{"APR2"});
    // A rank that is not a number, or is below zero, is refused with 400; it is not read as rank
    // 0.
    EXPECT_EQ(appel("GET", "/apprenants/M77/S1//x").statut, 400);
    EXPECT_EQ(appel("GET", "/apprenants/M77/S1//-1").statut, 400);

    // The client screen runs in the same process as the server here. The address in the
    // preferences alone makes it go through the routes.
    prefs().setString("server_url", QStringLiteral("http://127.0.0.1:%1").arg(port));
    auto* e = ouvrir<ApprenantsClientScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    EXPECT_EQ(e->vueListe()->model()->rowCount(), apprenants_reseau::pageListe);
    e->vueListe()->scrollToBottom();
    // Scrolling may already have asked for the next page, so the model is asked only if it still
    // has one to fetch.
    if (e->vueListe()->model()->canFetchMore({})) e->vueListe()->model()->fetchMore({});
    ASSERT_TRUE(attendreQue([&] { return e->vueListe()->model()->rowCount() == total; }));
    // Once the last page is in, the model must say that nothing is left; otherwise the view would
    // keep asking for pages at the end of the list.
    EXPECT_FALSE(e->vueListe()->model()->canFetchMore({}));
    QStringList vus;
    for (const auto& l : e->listeApprenants()) vus << l.value("code").toString();
    EXPECT_EQ(vus, tout);
}

TEST_F(RoutesEcoleReseau, TheListRouteWritesEveryTextAsAReadableJsonString)
{
    // Quotes, backslashes, control characters and accents, and a name whose bytes are not UTF-8.
    bdd().update("apprenants", {{"nom", QString::fromUtf8("Tsh\"ala\\ \n\t\x01 Épiphanie")}, {"adresse", QString::fromUtf8("Av. «Kivu»")}}, "code = 'APR1'");
    // The blob ends with the first byte of a two-byte UTF-8 sequence whose second byte is absent.
    // CAST stores it as text without checking, and the reader must then meet U+FFFD, as the last
    // line of this test expects.
    bdd().db().execute("UPDATE apprenants SET postnom = CAST(X'4B61C3' AS TEXT) WHERE code = 'APR2'");
    const ReponseServeurLocal r = appel("GET", "/apprenants/M77/S1/");
    ASSERT_TRUE(r.ok()) << r.texteEchec().toStdString();
    QJsonParseError e{};
    const QJsonArray rangs = QJsonDocument::fromJson(r.corps, &e).object().value("apprenants").toArray();
    // One raw control character or one invalid byte would make the whole document unreadable, not
    // only its row, so parsing is checked before any content.
    ASSERT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString();
    ASSERT_EQ(rangs.size(), 2);
    const Lignes stockees = apprenants_reseau::rechercher(idm, idsuc, "");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(rangs.at(i).toObject(), QJsonObject::fromVariantMap(stockees.value(i))) << i;
    EXPECT_EQ(rangs.at(0).toObject().value("nom").toString(), QString::fromUtf8("Tsh\"ala\\ \n\t\x01 Épiphanie"));
    EXPECT_EQ(rangs.at(1).toObject().value("postnom").toString(), QString::fromUtf8("Ka\xEF\xBF\xBD"));
}

TEST_F(RoutesEcoleReseau, TheChecksOfTheFormFindNamesAndCodesOfLiveLearnersOfTheBranchOnly)
{
    // Rose's postnom is emptied so that the path holds two slashes in a row. If the empty segment
    // were dropped, the parts after it would move up by one and Rose would be read as the postnom.
    bdd().update("apprenants", {{"postnom", ""}}, "code = 'APR2'");
    const auto taille = [&](const QString& chemin) {
        const ReponseServeurLocal r = appel("GET", chemin);
        EXPECT_TRUE(r.ok()) << chemin.toStdString();
        return QJsonDocument::fromJson(r.corps).array().size();
    };
    // An empty postnom stays its own segment.
    EXPECT_EQ(taille("/existsApprennat/Ilunga//Rose/M77/S1"), 1);
    // Unlike the search, this check takes case into account: "ilunga" is not "Ilunga".
    EXPECT_EQ(taille("/existsApprennat/ilunga//Rose/M77/S1"), 0);
    EXPECT_EQ(taille("/existsApprennat/Kasongo/no/Paul/M77/S1"), 0);   // deleted
    // The last segment is the id of the learner being edited, who may keep his own matricule: APR1
    // counts as taken when APR2 asks, and as free when APR1 himself does.
    EXPECT_EQ(taille(QStringLiteral("/existsCode/APR1/M77/S1/%1").arg(idDe("APR2"))), 1);
    EXPECT_EQ(taille(QStringLiteral("/existsCode/APR1/M77/S1/%1").arg(idDe("APR1"))), 0);
    EXPECT_EQ(taille("/existsCode/APR4/M77/S1/0"), 0);   // another branch's
    EXPECT_EQ(appel("GET", "/existsCode/APR1/M77/S1/abc").statut, 400);
}

TEST_F(RoutesEcoleReseau, TwoLearnersAddedInOneSecondGetTwoMatriculesAndKeysOfTheirOwn)
{
    // The record proposes neither matricule nor key, so both must come from the serving device.
    const QVariantMap record{{"nom", "Mwamba"}, {"postnom", "no"}, {"prenom", "Luc"}, {"sexe", "M"}, {"idm", idm}, {"id_suc", idsuc}, {"tot_frais", 10.5}};
    const ReponseServeurLocal a = appel("POST", "/insertApprenant", json(record));
    QVariantMap autre = record;
    autre.insert("prenom", "Marc");
    const ReponseServeurLocal b = appel("POST", "/insertApprenant", json(autre));
    ASSERT_TRUE(a.ok() && b.ok());
    const QJsonObject oa = QJsonDocument::fromJson(a.corps).object(), ob = QJsonDocument::fromJson(b.corps).object();
    EXPECT_EQ(oa.value("code").toString(), "260305140709");
    // The clock has not moved since the first insertion; 260305140709 is taken, so the next number
    // is given.
    EXPECT_EQ(ob.value("code").toString(), "260305140710");
    EXPECT_TRUE(oa.value("iu").toString().startsWith("VEKAPR"));
    EXPECT_NE(oa.value("iu"), ob.value("iu"));
    EXPECT_EQ(apprenant("260305140709").value("etat").toString(), "no");
    EXPECT_DOUBLE_EQ(apprenant("260305140709").value("tot_frais").toDouble(), 10.5);
    // A body without its branch is refused and nothing is written.
    EXPECT_EQ(appel("POST", "/insertApprenant", "{\"nom\":\"X\"}").statut, 400);
    EXPECT_EQ(appel("POST", "/insertApprenant", "pas du json").statut, 400);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants WHERE nom = 'X'").toInt(), 0);
}

// A peer's learner sent under a key this device holds is that learner: whether the first sending
// waits here to go up, was deleted here since, or is a learner this device received as sent, the
// insertion sent again (without its request's key: a press again, an older client) writes no
// second row and changes nothing, and is answered with the learner as he is here.
TEST_F(RoutesEcoleReseau, ALearnerSentAgainUnderAKeyHeldHereIsThatLearnerAndNoSecondRow)
{
    struct Cas {
        const char* nom;
        // Runs between the two sendings and receives the key of the learner just inserted. The
        // status and etat that follow are what the row must still hold after the second sending.
        std::function<void(const QString& iu)> entre;   // what becomes of the first one here
        const char* status;
        const char* etat;
    };
    const QList<Cas> cas = {
        {"waiting to go up", [](const QString&) {}, "0", "no"},
        {"deleted here", [&](const QString& iu) {
             ASSERT_TRUE(appel("DELETE", QStringLiteral("/apprenants/%1").arg(bdd().db().scalaire("SELECT id FROM apprenants WHERE iu = ?", {iu}).toLongLong())).ok());
         }, "1", "no"},
        {"received as sent", [](const QString& iu) { ASSERT_EQ(bdd().db().execute("UPDATE apprenants SET etat = 'ok' WHERE iu = ?", {iu}), 1); }, "0", "ok"},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString iu = QStringLiteral("PAIRAPR%1").arg(++n);
        const QVariantMap record{{"nom", "Mwamba"}, {"postnom", "no"}, {"prenom", QStringLiteral("Luc%1").arg(n)}, {"sexe", "M"},
                                 {"idm", idm}, {"id_suc", idsuc}, {"tot_frais", 10.5}, {"iu", iu}};
        const ReponseServeurLocal premiere = appel("POST", "/insertApprenant", json(record));
        ASSERT_TRUE(premiere.ok());
        const QJsonObject p = QJsonDocument::fromJson(premiere.corps).object();
        EXPECT_EQ(p.value("iu").toString(), iu) << "the sender's key is the learner's";
        c.entre(iu);
        // Moving the clock on would give a second insertion another matricule. In the first case
        // it goes from 14:07:09 to 14:07:19, so an equal code proves that none was drawn.
        Horloge::fixer(instantFixe.addSecs(10 * n));
        QVariantMap encore = record;
        // The fee differs from the first sending so that an overwrite would be seen: 10.5 must
        // remain, not 99.
        encore.insert("tot_frais", 99);
        const ReponseServeurLocal seconde = appel("POST", "/insertApprenant", json(encore));
        ASSERT_TRUE(seconde.ok()) << seconde.statut;
        const QJsonObject s = QJsonDocument::fromJson(seconde.corps).object();
        const Lignes ici = bdd().rawQuery("SELECT * FROM apprenants WHERE iu = ?", {iu});
        ASSERT_EQ(ici.size(), 1) << "one row under the key";
        EXPECT_EQ(ici.first().value("status").toString(), c.status);
        EXPECT_EQ(ici.first().value("etat").toString(), c.etat);
        EXPECT_DOUBLE_EQ(ici.first().value("tot_frais").toDouble(), 10.5);
        EXPECT_EQ(ici.first().value("code").toString(), p.value("code").toString());
        EXPECT_EQ(s.value("id"), p.value("id"));
        EXPECT_EQ(s.value("code"), p.value("code")) << "the matricule the first answer gave";
        EXPECT_EQ(s.value("iu").toString(), iu);
        EXPECT_EQ(texteValeur(s.value("status")), c.status);
    }
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants WHERE iu LIKE 'PAIRAPR%'").toInt(), 3);
}

TEST_F(RoutesEcoleReseau, AnUpdateChangesOnlyARowOfTheBranchTheBodyNames)
{
    // The body names S1 while the id in the first path is that of a learner of S2: the id alone
    // must not be enough to change a row.
    const QVariantMap corps{{"nom", "Change"}, {"idm", idm}, {"id_suc", idsuc}};
    EXPECT_EQ(appel("PUT", QStringLiteral("/updateApprenant/%1").arg(idDe("APR4", "S2")), json(corps)).statut, 404);
    EXPECT_EQ(bdd().db().scalaire("SELECT nom FROM apprenants WHERE code = 'APR4'").toString(), "Lukusa");
    EXPECT_TRUE(appel("PUT", QStringLiteral("/updateApprenant/%1").arg(idDe("APR1")), json(corps)).ok());
    EXPECT_EQ(apprenant("APR1").value("nom").toString(), "Change");
}

// A peer's change of a learner is written as this device's own change of the learner of its key,
// on what this device holds of him: a learner deleted here stays deleted whatever status the
// peer's copy carries, and a change of his still waiting here goes up with the peer's, never
// marked sent by it; his key, his status and the paid fee the database keeps from his payments
// are not the peer's to set. Over the program's own client's body (no key, no status) and another
// peer's (its key, its status, its flag).
TEST_F(RoutesEcoleReseau, APeersUpdateNeverRevivesADeletionNorTakesAChangeWaitingHereAsSent)
{
    struct Cas {
        const char* nom;
        QVariantMap plus;   // what the peer's body carries beyond the form's record
    };
    // The two bodies differ in what they claim. The second says the learner is live, already sent
    // and has paid 999, and none of the three may reach the row.
    const QList<Cas> cas = {
        {"this program's client", {}},
        {"another peer", {{"status", "0"}, {"etat", "ok"}, {"paye", 999.0}}},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ++n;
        const QString supprime = QStringLiteral("SUP%1").arg(n), attente = QStringLiteral("ATT%1").arg(n), envoye = QStringLiteral("ENV%1").arg(n);
        semerApprenant(supprime, "Kabila", "Ruth", {{"iu", "IU" + supprime}});
        semerApprenant(attente, "Mbala", "Paul", {{"iu", "IU" + attente}, {"paye", 40.0}});
        semerApprenant(envoye, "Nsimba", "Eve", {{"iu", "IU" + envoye}});
        // Deleted here and sent; a change of the second waiting here (its flag 'no'); the third
        // as received from the server.
        ASSERT_TRUE(appel("DELETE", QStringLiteral("/apprenants/%1").arg(idDe(supprime))).ok());
        // The deleted learner is marked sent on purpose: any write would turn his flag back to
        // 'no', so an 'ok' at the end shows that the row was not touched.
        bdd().db().execute("UPDATE apprenants SET etat = 'ok' WHERE code IN (?, ?)", {supprime, envoye});
        ASSERT_EQ(bdd().update("apprenants", {{"tel_tutaire", "0999"}}, "code = ?", {attente}), 1);
        // The body starts from the learner's row as it stands here, loses the four columns the
        // form does not carry, then takes the new name and telephone, and last whatever the case
        // adds, which may put some of them back.
        const auto corps = [&](const QString& code, const QString& nom) {
            QVariantMap m = apprenant(code);
            for (const char* k : {"iu", "status", "etat", "paye"}) m.remove(QString::fromLatin1(k));
            m.insert("nom", nom);
            m.insert("tel_tutaire", "0811");
            for (auto it = c.plus.cbegin(); it != c.plus.cend(); ++it) m.insert(it.key(), it.value());
            // Another peer names the learner by his key.
            if (!c.plus.isEmpty()) m.insert("iu", apprenant(code).value("iu"));
            return m;
        };

        const ReponseServeurLocal r = appel("PUT", QStringLiteral("/updateApprenant/%1").arg(idDe(supprime)), json(corps(supprime, "Revenu")));
        EXPECT_EQ(r.statut, 404);
        EXPECT_EQ(apprenant(supprime).value("status").toString(), "1") << "a deletion here stays";
        EXPECT_EQ(apprenant(supprime).value("nom").toString(), "Kabila");
        EXPECT_EQ(apprenant(supprime).value("etat").toString(), "ok") << "nothing was written";

        EXPECT_TRUE(appel("PUT", QStringLiteral("/updateApprenant/%1").arg(idDe(attente)), json(corps(attente, "Mbala Jr"))).ok());
        const QVariantMap a = apprenant(attente);
        EXPECT_EQ(a.value("nom").toString(), "Mbala Jr");
        EXPECT_EQ(a.value("status").toString(), "0");
        // The second body said 'ok'. Had it been taken as sent, the telephone change made here and
        // the peer's new name would both have stayed on this device.
        EXPECT_EQ(a.value("etat").toString(), "no") << "the change waiting here still goes up, with the peer's";
        EXPECT_EQ(a.value("iu").toString(), "IU" + attente);
        // The learner was seeded with 40 paid; the first body leaves the column out and the second
        // says 999.
        EXPECT_DOUBLE_EQ(a.value("paye").toDouble(), 40.0) << "the kept paid fee is not the peer's";

        EXPECT_TRUE(appel("PUT", QStringLiteral("/updateApprenant/%1").arg(idDe(envoye)), json(corps(envoye, "Nsimba Eve"))).ok());
        EXPECT_EQ(apprenant(envoye).value("nom").toString(), "Nsimba Eve");
        EXPECT_EQ(apprenant(envoye).value("etat").toString(), "no") << "a peer's change goes up from here";
    }
}

// A peer that names the learner by his key reaches that learner whatever row number it gives, and
// one whose key this device does not hold reaches none.
TEST_F(RoutesEcoleReseau, APeersUpdateFindsTheLearnerByHisKey)
{
    const QString iu = apprenant("APR1").value("iu").toString();
    // The key is that of APR1 while the path below gives the row of APR2. Row numbers belong to
    // one device's table, so the key has to win.
    QVariantMap m{{"nom", "Par la cle"}, {"idm", idm}, {"id_suc", idsuc}, {"iu", iu}};
    EXPECT_TRUE(appel("PUT", QStringLiteral("/updateApprenant/%1").arg(idDe("APR2")), json(m)).ok());
    EXPECT_EQ(apprenant("APR1").value("nom").toString(), "Par la cle");
    EXPECT_EQ(apprenant("APR2").value("nom").toString(), "Ilunga");
    m.insert("iu", "INCONNU");
    // An unknown key must end in 404 and not fall back on the row number of the path, which here
    // would rename APR2.
    EXPECT_EQ(appel("PUT", QStringLiteral("/updateApprenant/%1").arg(idDe("APR2")), json(m)).statut, 404);
    EXPECT_EQ(apprenant("APR2").value("nom").toString(), "Ilunga");
}

// Once across devices: a change sent again under its request's key gets the first answer, and a
// learner deleted between the two sendings is not written by the second.
TEST_F(RoutesEcoleReseau, AChangeSentAgainUnderItsRequestKeyGetsTheFirstAnswer)
{
    const QString chemin = QStringLiteral("/updateApprenant/%1").arg(idDe("APR2"));
    const QVariantMap m{{"nom", "Une fois"}, {"idm", idm}, {"id_suc", idsuc}};
    // One key is made for both sendings. A new key would make the second a request of its own, and
    // a learner deleted in between would then answer 404.
    const QByteArray cleDemande = client_serveur_local::nouvelleCleDemande();
    const auto envoyer = [&] {
        return attendre(client_serveur_local::appeler(QStringLiteral("http://127.0.0.1:%1").arg(port), cle, "PUT", chemin, json(m), 10000, cleDemande));
    };
    const ReponseServeurLocal premiere = envoyer();
    ASSERT_TRUE(premiere.ok());
    ASSERT_TRUE(appel("DELETE", QStringLiteral("/apprenants/%1").arg(idDe("APR2"))).ok());
    const ReponseServeurLocal seconde = envoyer();
    // The answer is the stored one, success included, even though the learner is now deleted; the
    // status read below shows that nothing was written again.
    EXPECT_EQ(seconde.statut, premiere.statut);
    EXPECT_EQ(seconde.corps, premiere.corps);
    EXPECT_EQ(apprenant("APR2").value("status").toString(), "1");
}

TEST_F(RoutesEcoleReseau, TwoPaymentsOfOneSecondAreRecordedUnderTwoInvoicesAndTheSchoolFeeCountsInPaye)
{
    // The three bodies carry the same invoice, and the clock does not move: the numbers must end
    // in 09, 10 and 11, in the order of arrival.
    const ReponseServeurLocal a = appel("POST", "/ventes", json(paiement("FRSC", 100)));
    const ReponseServeurLocal b = appel("POST", "/ventes", json(paiement("FRSC", 50)));
    const ReponseServeurLocal c = appel("POST", "/ventes", json(paiement("MIN", 50)));
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    const Lignes v = bdd().rawQuery("SELECT facture, iu, etat FROM ventes WHERE barcode = 'APR1' ORDER BY id");
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0].value("facture").toString(), "FS20260305140709");
    EXPECT_EQ(v[1].value("facture").toString(), "FS20260305140710");
    EXPECT_EQ(v[2].value("facture").toString(), "FS20260305140711");
    for (const auto& l : v) {
        // The key sent has 14 characters and the recorded one 18, so the serving device gives each
        // payment a key of its own.
        EXPECT_EQ(l.value("iu").toString().size(), 18);
        EXPECT_EQ(l.value("etat").toString(), "no");
    }
    EXPECT_EQ(QJsonDocument::fromJson(b.corps).object().value("facture").toString(), "FS20260305140710");
    // 100 and 50 are school fees; the 50 paid for Minerval is recorded as a sale but must not
    // enter paye.
    EXPECT_DOUBLE_EQ(apprenant("APR1").value("paye").toDouble(), 150);
    // This table is filled after the answer has gone, hence the wait; the three payments leave a
    // single row for the learner.
    ASSERT_TRUE(attendreQue([&] { return bdd().db().scalaire("SELECT COUNT(*) FROM produits_attente WHERE barcode = 'APR1'").toInt() == 1; }));
    // The history route lists them.
    EXPECT_EQ(QJsonDocument::fromJson(appel("GET", "/ventes/APR1/M77/S1").corps).array().size(), 3);
    // An array is valid JSON but not a payment, and is refused like an unreadable body.
    EXPECT_EQ(appel("POST", "/ventes", "[1]").statut, 400);
}

TEST_F(RoutesEcoleReseau, DeletionMarksTheLearnerAndAnUnknownPathAnswers404)
{
    EXPECT_TRUE(appel("DELETE", QStringLiteral("/apprenants/%1").arg(idDe("APR2"))).ok());
    EXPECT_EQ(apprenant("APR2").value("status").toString(), "1");
    EXPECT_EQ(appel("DELETE", "/apprenants/99999").statut, 404);
    EXPECT_EQ(appel("GET", "/inconnu").statut, 404);
}

// ---------------------------------------------------------------- the serving device's screen

class EcranServeurReseau : public AvecReseau {};

TEST_F(EcranServeurReseau, TheRegisterRedirectsToTheServingVariantWhenBothPreferencesSayOui)
{
    prefs().setString("reseau_local_serveur", "oui");
    prefs().setString("reseau_local", "oui");
    // The window is made by hand here, since ouvrir() builds a screen class directly and would
    // bypass the register that chooses the variant.
    fen = std::make_unique<Fenetre>(1366, 800);
    fen->nav->push(creerEcran("ApprenantsScreen"));
    ASSERT_TRUE(attendreQue([&] { return fen->route() == "ApprenantsServeurScreen"; }));
    // A depth of 1 means the serving variant took the place of the first screen and was not
    // stacked on it, so going back cannot land on the wrong variant.
    EXPECT_EQ(fen->nav->profondeur(), 1);
}

TEST_F(EcranServeurReseau, ItListsAndSearchesTheBranchsLiveLearnersAsTyped)
{
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    EXPECT_EQ(codesDe(e->listeApprenants()), (QStringList{"APR1", "APR2"}));
    EXPECT_EQ(e->vueListe()->model()->rowCount(), 2);
    // A card's text is read from its learner's row when the view asks for it.
    const QString carte = e->vueListe()->model()->index(1, 0).data().toString();
    EXPECT_TRUE(carte.startsWith("Ilunga")) << carte.toStdString();
    EXPECT_TRUE(carte.contains("APR2")) << carte.toStdString();
    EXPECT_TRUE(carte.contains("0990")) << carte.toStdString();
    const int avant = e->chargements();
    saisir(e, "champRecherche", "rose");
    // Each of the four letters starts a search of its own. Waiting for all four loads keeps the
    // check from reading the list of a shorter text.
    ASSERT_TRUE(attendreQue([&] { return e->chargements() >= avant + 4; }));
    EXPECT_EQ(codesDe(e->listeApprenants()), QStringList{"APR2"});
    // The server address entry belongs to the client variant; the test of the client screen
    // expects it to be there.
    EXPECT_FALSE(aEntreeMenu(e, "menuApprenants", "Serveur"));
    EXPECT_TRUE(aEntreeMenu(e, "menuApprenants", "Exporter"));
}

TEST_F(EcranServeurReseau, TheListReadsAPageAtATimeAndEndsWithEveryLearnerTheSearchFinds)
{
    bdd().transaction([&](Transaction& t) {
        // One learner in seven is deleted, and names alternate between "Pa" and "Page", so "Pa"
        // and "Pag" find different numbers of learners and deleted rows lie among those to be
        // skipped.
        for (int i = 0; i < apprenants_reseau::pageListe + 50; ++i)
            t.insert("apprenants", {{"code", QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))}, {"nom", i % 2 ? "Page" : "Pa"}, {"prenom", "P"},
                                    {"idm", idm}, {"id_suc", idsuc}, {"status", i % 7 ? "0" : "1"}, {"iu", QStringLiteral("IUP%1").arg(i)}});
    });
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    // Texts tested learner by learner (under three characters) and through the index of pieces.
    for (const QString texte : {"P", "Pa", "Pag", "0", ""}) {
        const int avant = e->chargements();
        // The text is set whole, which gives one search, where typing would give one for each
        // letter.
        trouver<QLineEdit>(e, "champRecherche")->setText(texte);
        ASSERT_TRUE(attendreQue([&] { return e->chargements() > avant; })) << texte.toStdString();
        QStringList attendus;
        for (const auto& l : apprenants_reseau::lignesParIds(apprenants_reseau::rechercherIds(idm, idsuc, texte))) attendus << l.value("code").toString();
        QAbstractItemModel* m = e->vueListe()->model();
        EXPECT_EQ(m->rowCount(), std::min<int>(attendus.size(), apprenants_reseau::pageListe)) << texte.toStdString();
        // A card shown before the next page came keeps its learner.
        if (m->rowCount() > 0) EXPECT_TRUE(m->index(m->rowCount() - 1, 0).data().toString().contains(attendus.at(m->rowCount() - 1)));
        // Pages arrive later than the call, so each turn waits until rows were added or the model
        // has nothing left. Without that wait the loop would ask again for a page already on its
        // way.
        while (m->canFetchMore({})) {
            const int lus = m->rowCount();
            m->fetchMore({});
            ASSERT_TRUE(attendreQue([&] { return m->rowCount() > lus || !m->canFetchMore({}); })) << texte.toStdString();
        }
        QStringList vus;
        for (const auto& l : e->listeApprenants()) vus << l.value("code").toString();
        EXPECT_EQ(vus, attendus) << texte.toStdString();
    }
}

TEST_F(EcranServeurReseau, OnlyAnAdminDeletesAndTheRowIsThenMarkedForTheUpload)
{
    struct Cas {
        QString role;
        QString statut;
    };
    // The role is compared with its case: "admin" and an empty role are refused, and only "Admin"
    // may delete.
    for (const Cas& c : {Cas{"admin", "0"}, Cas{"", "0"}, Cas{"Admin", "1"}}) {
        // The row is put back to live and sent at each turn, so a flag of 'no' afterwards can only
        // come from the deletion of that turn.
        bdd().update("apprenants", {{"status", "0"}, {"etat", "ok"}}, "code = 'APR2'");
        prefs().setString("role", c.role);
        auto* e = ouvrir<ApprenantsServeurScreen>();
        ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
        attendre(e->deleteApprenant(idDe("APR2")));
        EXPECT_EQ(apprenant("APR2").value("status").toString(), c.statut) << c.role.toStdString();
        if (c.statut == "0")
            EXPECT_TRUE(fen->aAffiche("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer."));
        else
            EXPECT_EQ(apprenant("APR2").value("etat").toString(), "no");
        fen->nav->pop();
    }
}

TEST_F(EcranServeurReseau, OpeningThePaymentDialogWritesPayeOnlyWhenItChanged)
{
    // The stored paye of 0 agrees with a learner without payments, so opening the dialog has
    // nothing to correct and the flag must stay 'ok'.
    bdd().update("apprenants", {{"etat", "ok"}, {"paye", 0}}, "code = 'APR1'");
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    e->showPaymentDialog(apprenant("APR1"));
    QDialog* d = attendreDialogue("dialoguePaiement");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(apprenant("APR1").value("etat").toString(), "ok");
    // The dialog is closed before it is opened again, because the next lookup goes by name and
    // could find this one.
    cliquer(d, "annulerPaiement");
    // A payment of the current year changes it; one of another year does not count.
    bdd().insert("ventes", {{"barcode", "APR1"}, {"id_categorie", "FRSC"}, {"pv", 120}, {"tot_pv", 120}, {"operation", "2025-2026"}, {"status", "0"},
                            {"idm", idm}, {"id_suc", idsuc}, {"iu", "V1"}, {"nature", "PAIEMENT FRAIS"}});
    bdd().insert("ventes", {{"barcode", "APR1"}, {"id_categorie", "FRSC"}, {"pv", 80}, {"tot_pv", 80}, {"operation", "2024-2025"}, {"status", "0"},
                            {"idm", idm}, {"id_suc", idsuc}, {"iu", "V2"}, {"nature", "PAIEMENT FRAIS"}});
    e->showPaymentDialog(apprenant("APR1"));
    ASSERT_NE(attendreDialogue("dialoguePaiement"), nullptr);
    // Only the 120 of 2025-2026 counts; the 80 of the year before would make it 200. The history
    // below still lists both payments.
    EXPECT_DOUBLE_EQ(apprenant("APR1").value("paye").toDouble(), 120);
    // The payments moved the paid fee as they were written, and the server keeps it from them:
    // the dialog finds it unchanged and writes nothing, so the learner does not go up.
    EXPECT_EQ(apprenant("APR1").value("etat").toString(), "ok");
    auto* table = trouver<QTableWidget>(dialogue<QDialog>("dialoguePaiement"), "historiquePaiements");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 2);
}

TEST_F(EcranServeurReseau, APaymentIsCheckedThenRecordedWithItsInvoiceAndTheReceiptScreenOpens)
{
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    e->showPaymentDialog(apprenant("APR1"));
    QDialog* d = attendreDialogue("dialoguePaiement");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLineEdit>(d, "datePaiement")->text(), "2026-03-05");
    // The payer is filled in from the learner's guardian and can be replaced by typing.
    EXPECT_EQ(trouver<QLineEdit>(d, "payePar")->text(), "Papa Tshala");
    struct Cas {
        QString montant;
        QString message;
    };
    cliquer(d, "enregistrerPaiement");
    EXPECT_TRUE(BarreMessage::textesVisibles(d).contains("Veuillez remplir tous les champs correctement."));
    choisirDans(d, "fraisAPayer", "choixFrais", "Minerval");
    // Choosing a fee type brings its amount from the table. The school fee is listed with the
    // learner's own amount instead, 300 for Jean.
    EXPECT_EQ(trouver<QLineEdit>(d, "montant")->text(), "50.0");
    choisirDans(d, "fraisAPayer", "choixFrais", "Frais Scolaire : 300.0FC");
    EXPECT_EQ(trouver<QLineEdit>(d, "codeFrais")->text(), "FRSC");
    choisirDans(d, "anneeScolaire", "choixAnnee", "2025-2026");
    // An amount that does not read says why after the message of the fields.
    for (const Cas& c : {Cas{"0", "Montant doit être supérieur à 0"}, Cas{"-3", "Montant doit être supérieur à 0"},
                         Cas{"12,505", "Veuillez remplir tous les champs correctement. " + nombres::lireSaisie("12,505").erreur}}) {
        saisir(d, "montant", c.montant);
        cliquer(d, "enregistrerPaiement");
        EXPECT_TRUE(BarreMessage::textesVisibles(d).contains(c.message)) << c.montant.toStdString();
    }
    // The count is taken after the refusals and before the good amount, so a row written by any of
    // them would show here.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 0);
    saisir(d, "montant", "150.5");
    choisir(d, "modePaiement", "Mpesa");
    cliquer(d, "enregistrerPaiement");
    ASSERT_TRUE(attendreQue([&] { return fen->route() == "ImprimerScreen"; }, 8000));
    const QVariantMap v = bdd().rawQuery("SELECT * FROM ventes").value(0);
    EXPECT_EQ(v.value("facture").toString(), "FS20260305140709");
    EXPECT_EQ(v.value("nature").toString(), "PAIEMENT FRAIS");
    EXPECT_EQ(v.value("client").toString(), "Tshala Jean");   // a postnom never given ("no") is left out
    EXPECT_EQ(v.value("mode_paiement").toString(), "Mpesa");
    // A payment is kept as a row of the sales table, whose columns serve here for school data:
    // print_resto holds the class and tableid the section.
    EXPECT_EQ(v.value("print_resto").toString(), "6A");
    EXPECT_EQ(v.value("tableid").toString(), "SC");
    EXPECT_EQ(v.value("mois").toString(), "03");
    EXPECT_EQ(v.value("user").toString(), "Agent Kasa");
    EXPECT_EQ(v.value("id_user").toString(), "kasa@ecole.cd");
    EXPECT_DOUBLE_EQ(v.value("pv").toDouble(), 150.5);
    // Invoice, payment mode and school year are also left in the preferences, where they can still
    // be read once the dialog has closed.
    EXPECT_EQ(prefs().texte("facture"), "FS20260305140709");
    EXPECT_EQ(prefs().texte("modepai"), "Mpesa");
    EXPECT_EQ(prefs().texte("ann"), "2025-2026");
    EXPECT_DOUBLE_EQ(apprenant("APR1").value("paye").toDouble(), 150.5);
}

TEST_F(EcranServeurReseau, TheHistoryPdfHoldsEveryPaymentOverAsManyPagesAsNeeded)
{
    Lignes historique;
    // Ninety rows are meant not to fit on one page; the day stays between 01 and 28, so each date
    // exists in January.
    for (int i = 0; i < 90; ++i)
        historique << QVariantMap{{"date_operation", QStringLiteral("2026-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))},
                                  {"produit", QStringLiteral("Frais %1").arg(i)}, {"tot_pv", 10 + i}};
    QFile f(historiquePdfReseau(historique, apprenant("APR1")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texte = pdftotext(f.readAll());
    EXPECT_TRUE(texte.contains("Historique de paiement", Qt::CaseInsensitive));
    EXPECT_TRUE(texte.contains("Frais 0"));
    EXPECT_TRUE(texte.contains("Frais 89"));
    // pdftotext closes each page with a form feed, so more than one of them means at least two
    // pages.
    EXPECT_GT(texte.count(QChar('\f')), 1);
}

TEST_F(EcranServeurReseau, TheFormRequiresItsFieldsAndAddsALearnerUnderAFreeMatricule)
{
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    e->showApprenantDialog();
    QDialog* d = attendreDialogue("formulaireApprenant");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Ajouter un apprenant");
    EXPECT_EQ(trouver<QLineEdit>(d, "paye")->text(), "0.00");
    cliquer(d, "enregistrerFormulaire");
    EXPECT_TRUE(BarreMessage::textesVisibles(d).contains("Veuillez remplir les champs obligatoires. "));
    choisirDans(d, "sexe", "choixGenre", "F");
    choisirDans(d, "section", "choixSection", "SC - Scientifique");
    choisirDans(d, "optiona", "choixOption", "BC - Biochimie");
    // Choosing the section again empties the option; the sheet then offers only its options.
    choisirDans(d, "section", "choixSection", "SC - Scientifique");
    EXPECT_TRUE(trouver<QLineEdit>(d, "optiona")->text().isEmpty());
    // The sheet is opened by hand instead of through choisirDans, so that its rows can be counted
    // before one is tapped: Biochimie alone, since Latin belongs to LT.
    QTest::mouseClick(trouver<QLineEdit>(d, "optiona"), Qt::LeftButton);
    QDialog* options = attendreDialogue("choixOption");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(trouver<QListWidget>(options, "choixOptionListe")->count(), 1);
    toucherLigne(trouver<QListWidget>(options, "choixOptionListe"), "BC");
    choisirDans(d, "classe", "choixClasse", "6A");
    choisirDans(d, "annee_entree", "choixAnneeEntree", "A25 - 2025-2026");
    EXPECT_EQ(trouver<QLineEdit>(d, "annee_entree")->text(), "A25");
    // The address is a single space: it passes the check for required fields and is stored as
    // typed.
    for (const auto& [champ, texte] : QList<QPair<QString, QString>>{{"nom", "Mbuyi"}, {"prenom", "Anne"}, {"tutaire", "Mama"}, {"tel_tutaire", "0815"},
                                                                     {"adresse", " "}, {"tot_frais", "12,5"}})
        saisir(d, champ, texte);
    trouver<QLineEdit>(d, "date_naissance")->setText("2015-02-01");
    trouver<QLineEdit>(d, "date_entree")->setText("2025-09-01");
    cliquer(d, "enregistrerFormulaire");
    // The form gives no matricule. The one waited for is derived from the fixed clock and is free,
    // since no learner was added before.
    ASSERT_TRUE(attendreQue([&] { return !apprenant("260305140709").isEmpty(); }));
    const QVariantMap a = apprenant("260305140709");
    EXPECT_EQ(a.value("nom").toString(), "Mbuyi");
    EXPECT_EQ(a.value("adresse").toString(), " ");
    EXPECT_DOUBLE_EQ(a.value("tot_frais").toDouble(), 12.5);   // a decimal comma reads as a point does
    EXPECT_EQ(a.value("photo").toString(), "no");
    EXPECT_TRUE(a.value("iu").toString().startsWith("VEKAPR"));
    ASSERT_TRUE(attendreQue([&] { return fen->aAffiche("Apprenant enregistré avec succès!"); }));
    // The form stays open on the serving device; the same names again are refused.
    ASSERT_TRUE(d->isVisible());
    saisir(d, "tot_frais", "12.5");
    cliquer(d, "enregistrerFormulaire");
    // The second save carries the same names within the same second; it must stop at the name
    // check before a second matricule is drawn.
    ASSERT_TRUE(attendreQue([&] { return fen->aAffiche("Un apprenant avec ces informations existe déjà."); }));
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants WHERE nom = 'Mbuyi'").toInt(), 1);
    // The save continues after its message is shown. Waiting for the screen's work to end keeps
    // the teardown from destroying the screen under it.
    ASSERT_TRUE(attendreQue([&] { return e->travauxEnCours() == 0; }));
}

TEST_F(EcranServeurReseau, AnEditRefusesAMatriculeHeldByAnotherLearner)
{
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    QVariantMap r = apprenant("APR2");
    // Giving Rose the matricule of Jean makes a clash with another learner's code; the true passed
    // below says that this is a change, not an addition.
    r.insert("code", "APR1");
    attendre(e->addOrUpdateApprenant(r, true));
    EXPECT_TRUE(fen->aAffiche("Le code existe déjà."));
    EXPECT_EQ(apprenant("APR2").value("nom").toString(), "Ilunga");
    // The row is read afresh, so it carries her own matricule again, and keeping it must not count
    // as a clash with herself.
    r = apprenant("APR2");
    r.insert("nom", "Ilunga-Kabe");
    attendre(e->addOrUpdateApprenant(r, true));
    EXPECT_EQ(apprenant("APR2").value("nom").toString(), "Ilunga-Kabe");
    EXPECT_TRUE(fen->aAffiche("Apprenant modifié avec succès!"));
}

TEST_F(EcranServeurReseau, TheFeeDetailsCountTheCurrentYearsPaymentsPerFeeAndPrintThem)
{
    for (const auto& [cat, montant, annee] : QList<std::tuple<QString, double, QString>>{
             {"FRSC", 100, "2025-2026"}, {"FRSC", 40, "2024-2025"}, {"MIN", 70, "2025-2026"}})
        bdd().insert("ventes", {{"barcode", "APR1"}, {"id_categorie", cat}, {"pv", montant}, {"tot_pv", montant}, {"operation", annee},
                                {"status", "0"}, {"idm", idm}, {"id_suc", idsuc}, {"iu", cat + annee + QString::number(montant)}});
    // The school fee comes first and the fee types follow; the 40 paid in 2024-2025 stays out of
    // the total.
    const auto lignes = detailsFraisReseau(idm, idsuc, "2025-2026", "APR1");
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0].libelle, "Frais scolaire");
    EXPECT_DOUBLE_EQ(*lignes[0].totalAPayer, 300);
    EXPECT_DOUBLE_EQ(lignes[0].totalPaye, 100);
    EXPECT_EQ(lignes[1].libelle, "Minerval");
    EXPECT_DOUBLE_EQ(lignes[1].totalPaye, 70);
    // A learner not in this device's table still gets the fee types.
    EXPECT_EQ(detailsFraisReseau(idm, idsuc, "2025-2026", "INCONNU").size(), 1);
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    e->_showDetailBottomSheet(apprenant("APR1"));
    QDialog* d = attendreDialogue("detailFrais");
    ASSERT_NE(d, nullptr);
    auto* t = trouver<QTableWidget>(d, "tableauFrais");
    ASSERT_NE(t, nullptr);
    // Two fee lines and the total. Minerval is overpaid, 50 due against 70, and shows -20, which
    // lowers the total balance: 200 - 20 = 180.
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->item(2, 0)->text(), "TOTAL");
    EXPECT_EQ(t->item(2, 3)->text(), "180.00");   // 350 due, 170 paid
    EXPECT_EQ(t->item(1, 3)->text(), "-20.00");
    cliquer(d, "genererDetail");
    ASSERT_TRUE(attendreQue([&] { return !e->dernierPdf().isEmpty(); }));
    const QString texte = pdftotext(e->dernierPdf());
    EXPECT_TRUE(texte.contains("Tshala Jean")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("Minerval"));
    EXPECT_TRUE(texte.contains("180.00"));
}

TEST_F(EcranServeurReseau, TheDetailSheetSaysNoFeeWhenTheBranchHasNoFeeAndTheLearnerIsUnknown)
{
    // With its one fee type retired and a learner the table does not know, neither source gives a
    // line, and the sheet must say so in words.
    bdd().execute("UPDATE fraisAutres SET status = '1'");
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    e->_showDetailBottomSheet({{"code", "INCONNU"}, {"nom", "X"}});
    QDialog* d = attendreDialogue("detailFrais");
    ASSERT_NE(d, nullptr);
    auto* vide = trouver<QLabel>(d, "aucunFrais");
    ASSERT_NE(vide, nullptr);
    EXPECT_EQ(vide->text(), "Aucun frais trouvé");
}

// « Recevoir » finds each learner by his key: one the server changed takes its copy, written as
// sent, whatever his name here; one renamed or deleted here and not sent yet keeps his change; a
// learner an earlier program left without a key takes the server's by his matricule.
TEST_F(EcranServeurReseau, TheDownloadFindsLearnersByTheirKeyAndKeepsAChangeWaitingHere)
{
    // The keys are read before anything is changed, because the server's copies must carry the
    // very same ones to be matched.
    const QString cle1 = apprenant("APR1").value("iu").toString(), cle2 = apprenant("APR2").value("iu").toString();
    semerApprenant("DEL1", "Mbuyi", "Paul");
    const QString cleDel = apprenant("DEL1").value("iu").toString();
    // All learners are first marked sent by plain SQL; the two changes made further down with
    // bdd().update() then stand out as waiting.
    bdd().db().execute("UPDATE apprenants SET etat = 'ok'");
    // Plain SQL again, so this name differs from the server's without counting as a local change,
    // and the server's copy may replace it.
    bdd().db().execute("UPDATE apprenants SET nom = 'Ancien nom' WHERE code = 'APR1'");
    // The iu 'no' stands for a learner without a key of his own; he can be recognised only by his
    // matricule.
    bdd().db().execute("INSERT INTO apprenants (code, nom, prenom, idm, id_suc, status, iu, etat) VALUES ('OLD1', 'Kabila', 'Ali', ?, ?, '0', 'no', 'ok')",
                       {idm, idsuc});
    ASSERT_EQ(bdd().update("apprenants", {{"nom", "Ilunga Changé"}}, "code = 'APR2'"), 1);
    ASSERT_EQ(bdd().update("apprenants", {{"status", "1"}}, "code = 'DEL1'"), 1);
    const auto copie = [&](const QString& iu, const QString& code, const QString& nom) {
        // The copies say etat 'no', so an 'ok' found here afterwards was set on arrival and not
        // copied from them.
        return QJsonObject{{"iu", iu}, {"code", code}, {"idm", idm}, {"id_suc", idsuc}, {"nom", nom}, {"prenom", "Jean"}, {"status", "0"}, {"etat", "no"}};
    };
    demo::stockerLignes(serveur(), "apprenants", idm,
                        {copie(cle1, "APR1", "Tshala Serveur"), copie(cle2, "APR2", "Ilunga Serveur"), copie(cleDel, "DEL1", "Mbuyi"),
                         copie("K-OLD1", "OLD1", "Kabila Serveur"), copie("K-NEW1", "NEW1", "Nouveau")});
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    attendre(e->recevoirApprenants());
    EXPECT_TRUE(fen->aAffiche("Apprenants importés avec succès !"));
    const auto parCle = [&](const QString& iu) { return bdd().rawQuery("SELECT * FROM apprenants WHERE iu = ?", {iu}); };
    // One row under each of the five keys shows that learners already present were updated and not
    // inserted a second time.
    for (const QString& iu : {cle1, cle2, cleDel, QStringLiteral("K-OLD1"), QStringLiteral("K-NEW1")}) EXPECT_EQ(parCle(iu).size(), 1) << iu.toStdString();
    EXPECT_EQ(parCle(cle1).value(0).value("nom").toString(), "Tshala Serveur");
    EXPECT_EQ(parCle(cle1).value(0).value("etat").toString(), "ok");
    EXPECT_EQ(parCle(cle2).value(0).value("nom").toString(), "Ilunga Changé");
    EXPECT_EQ(parCle(cle2).value(0).value("etat").toString(), "no");
    EXPECT_EQ(parCle(cleDel).value(0).value("status").toString(), "1");
    EXPECT_EQ(parCle(cleDel).value(0).value("etat").toString(), "no");
    EXPECT_EQ(parCle("K-OLD1").value(0).value("code").toString(), "OLD1");
    EXPECT_EQ(parCle("K-OLD1").value(0).value("nom").toString(), "Kabila Serveur");
    // The learner without a key took K-OLD1 on his own row; counting by matricule would show a
    // second row beside him.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants WHERE code = 'OLD1'").toInt(), 1);
    EXPECT_EQ(parCle("K-NEW1").value(0).value("etat").toString(), "ok");
    EXPECT_TRUE(codesDe(e->listeApprenants()).contains("NEW1"));
    EXPECT_FALSE(codesDe(e->listeApprenants()).contains("DEL1"));
    EXPECT_FALSE(e->enChargement());
}

TEST_F(EcranServeurReseau, TheDownloadRefusesWithoutABranchAndTellsAnEmptyAnswer)
{
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    // No learner is stored for S9, so the request succeeds with nothing in it, which must be told
    // apart from a failure.
    prefs().setString("idsuc", "S9");
    attendre(e->recevoirApprenants());
    EXPECT_TRUE(fen->aAffiche("Aucun apprenant trouvé"));
    prefs().remove("idsuc");
    attendre(e->recevoirApprenants());
    EXPECT_TRUE(fen->aAffiche("Erreur : ID utilisateur ou succursale manquant !"));
    // One request in all: the call made without a branch stopped before it reached the server.
    EXPECT_TRUE(requetesVers("recuperer_apprenants.php").size() == 1);
}

// « Envoyer » carries the branch's learners waiting to go up and marks them sent: sent again, a
// learner this device did not change would put an older copy over another device's change.
TEST_F(EcranServeurReseau, TheUploadSendsTheBranchsLearnersWaitingToGoUpAndMarksThemSent)
{
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    attendre(e->envoiApprenants());
    ASSERT_EQ(requetesVers("sync_apprenants.php").size(), 1);
    const QJsonArray envoyes = QJsonDocument::fromJson(requetesVers("sync_apprenants.php").first().champ("apprenants").toUtf8()).array();
    EXPECT_EQ(envoyes.size(), 3);   // the deleted one included, not the other branch's
    EXPECT_TRUE(fen->aAffiche("Apprenants synchronisés en ligne avec succès !"));
    // IS NOT also counts a NULL flag, which a plain inequality would pass over in silence.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants WHERE id_suc = 'S1' AND etat IS NOT 'ok'").toInt(), 0);
    EXPECT_EQ(bdd().db().scalaire("SELECT etat FROM apprenants WHERE id_suc = 'S2'").toString(), "no");
    attendre(e->envoiApprenants());
    EXPECT_EQ(requetesVers("sync_apprenants.php").size(), 1) << "rien n'attend : rien ne part";
    // A single change through bdd().update() sets the flag back to 'no', so the next upload holds
    // this learner and not all three.
    ASSERT_EQ(bdd().update("apprenants", {{"nom", "Tshala Changé"}}, "code = 'APR1' AND id_suc = 'S1'"), 1);
    attendre(e->envoiApprenants());
    ASSERT_EQ(requetesVers("sync_apprenants.php").size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(requetesVers("sync_apprenants.php").last().champ("apprenants").toUtf8()).array().size(), 1);
}

// Two « Envoyer » called together: the second reads the learners once the first marked them, so
// each waiting learner goes once.
TEST_F(EcranServeurReseau, TwoUploadsAtOnceSendEachWaitingLearnerOnce)
{
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    // A QCoro task starts to run when it is called, so the second upload begins while the first is
    // still waiting for its answer.
    QCoro::Task<> premier = e->envoiApprenants();
    QCoro::Task<> second = e->envoiApprenants();
    attendre(std::move(premier));
    attendre(std::move(second));
    // Learners are counted across all requests, not the requests themselves, so the check does not
    // depend on how many calls were made.
    int envoyes = 0;
    for (const auto& r : requetesVers("sync_apprenants.php")) envoyes += int(QJsonDocument::fromJson(r.champ("apprenants").toUtf8()).array().size());
    EXPECT_EQ(envoyes, 3);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants WHERE id_suc = 'S1' AND etat IS NOT 'ok'").toInt(), 0);
}

// Amounts typed in the serving device's payment dialog and learner form, driven as a user types:
// what is not an amount of the merchant currency's cents writes nothing, says why and stays in
// the field; what reads is written exactly, with the learner's paid school fee in its transaction.
TEST_F(EcranServeurReseau, TypedAmountsAreCentsOfTheCurrencyOrWriteNothing)
{
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    // Sums the year's school fees from the sales rows themselves, a figure that does not pass
    // through the learner's stored paye and can be held against it.
    const auto payes = [] {
        return bdd().db().scalaire("SELECT COALESCE(SUM(pv), 0) FROM ventes WHERE barcode = 'APR1' AND id_categorie = 'FRSC' AND operation = '2025-2026'").toDouble();
    };
    for (const QString& saisi : saisiesMontants) {
        SCOPED_TRACE(saisi.toStdString());
        e->showPaymentDialog(apprenant("APR1"));
        QDialog* d = attendreDialogue("dialoguePaiement");
        ASSERT_NE(d, nullptr);
        choisirDans(d, "fraisAPayer", "choixFrais", "Frais Scolaire : 300.0FC");
        choisirDans(d, "anneeScolaire", "choixAnnee", "2025-2026");
        taperMontant(trouver<QLineEdit>(d, "montant"), saisi);
        const int ventes = bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt();
        const double paye = apprenant("APR1").value("paye").toDouble();
        cliquer(d, "enregistrerPaiement");
        // A sign is let through by this reading, so "-5" reads as -5 and gets the message about
        // amounts above 0, while "inf" does not read at all and gets the reader's reason.
        const nombres::Saisie lu = nombres::lireSaisieMontant(saisi, "FC", {.negatif = true});
        if (lu && lu.valeur > 0) {
            ASSERT_TRUE(attendreQue([&] { return fen->route() == "ImprimerScreen"; }, 8000));
            EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), ventes + 1);
            EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT pv FROM ventes ORDER BY id DESC LIMIT 1").toDouble(), lu.valeur);
            EXPECT_DOUBLE_EQ(apprenant("APR1").value("paye").toDouble(), payes());
            fen->nav->pop();
            continue;
        }
        const QString attendu = lu ? QStringLiteral("Montant doit être supérieur à 0")
                                   : QStringLiteral("Veuillez remplir tous les champs correctement. ") + lu.erreur;
        EXPECT_TRUE(BarreMessage::textesVisibles(d).contains(attendu)) << BarreMessage::textesVisibles(d).join('|').toStdString();
        // A refused amount must not be written late either, so the event loop runs a little before
        // the rows are counted.
        patienter(50);
        EXPECT_EQ(fen->route(), "ApprenantsServeurScreen");
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), ventes) << "nothing written";
        EXPECT_DOUBLE_EQ(apprenant("APR1").value("paye").toDouble(), paye);
        ASSERT_TRUE(d->isVisible());
        EXPECT_EQ(trouver<QLineEdit>(d, "montant")->text(), saisi);
        // The dialog stayed open with the refused text. It is closed so that the next turn finds
        // its own dialog under the same name.
        cliquer(d, "annulerPaiement");
    }

    // The form's school fee; the form stays open on the serving device for another entry.
    e->showApprenantDialog();
    QDialog* d = attendreDialogue("formulaireApprenant");
    ASSERT_NE(d, nullptr);
    choisirDans(d, "sexe", "choixGenre", "F");
    choisirDans(d, "section", "choixSection", "SC - Scientifique");
    choisirDans(d, "optiona", "choixOption", "BC - Biochimie");
    choisirDans(d, "classe", "choixClasse", "6A");
    choisirDans(d, "annee_entree", "choixAnneeEntree", "A25 - 2025-2026");
    for (const auto& [champ, texte] : QList<QPair<QString, QString>>{{"tutaire", "Mama"}, {"tel_tutaire", "0815"}, {"adresse", "Av. 4"}})
        saisir(d, champ, texte);
    trouver<QLineEdit>(d, "date_naissance")->setText("2015-02-01");
    trouver<QLineEdit>(d, "date_entree")->setText("2025-09-01");
    int n = 0;
    for (const QString& saisi : saisiesMontants) {
        SCOPED_TRACE(saisi.toStdString());
        // Each turn takes a new name: after a save, the same names would be refused as already
        // present, and that would hide the verdict on the amount.
        const QString nom = QStringLiteral("Eleve%1").arg(++n);
        saisir(d, "nom", nom);
        saisir(d, "prenom", "Anne");
        taperMontant(trouver<QLineEdit>(d, "tot_frais"), saisi);
        const int avant = bdd().db().scalaire("SELECT COUNT(*) FROM apprenants").toInt();
        // The success message of an earlier turn would satisfy the wait below at once, or make the
        // check for its absence fail.
        for (BarreMessage* b : BarreMessage::visibles(fen->fenetre.get())) b->hide();
        cliquer(d, "enregistrerFormulaire");
        // Read without the option for negatives, so here "-5" is an error with its own reason and
        // not a value compared with 0.
        const nombres::Saisie lu = nombres::lireSaisieMontant(saisi, "FC");
        if (lu) {
            ASSERT_TRUE(attendreQue([&] { return fen->aAffiche("Apprenant enregistré avec succès!"); }));
            ASSERT_TRUE(attendreQue([&] { return e->travauxEnCours() == 0; }));
            EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT tot_frais FROM apprenants WHERE nom = ?", {nom}).toDouble(), lu.valeur);
            continue;
        }
        EXPECT_TRUE(BarreMessage::textesVisibles(d).contains(QStringLiteral("Total frais : ") + lu.erreur)) << BarreMessage::textesVisibles(d).join('|').toStdString();
        patienter(50);
        EXPECT_FALSE(fen->aAffiche("Apprenant enregistré avec succès!"));
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants").toInt(), avant) << "nothing written";
        EXPECT_EQ(trouver<QLineEdit>(d, "tot_frais")->text(), saisi);
    }
}

class RapportsEcoleReseau : public AvecReseau {
protected:
    // Writes the payment row directly, without invoice or product; the reports work from the
    // learner, the fee, the year and the amount.
    void payer(const QString& code, const QString& cat, double montant, const QString& annee = QStringLiteral("2025-2026"))
    {
        bdd().insert("ventes", {{"barcode", code}, {"id_categorie", cat}, {"pv", montant}, {"tot_pv", montant}, {"operation", annee}, {"status", "0"},
                                {"idm", idm}, {"id_suc", idsuc}, {"iu", QStringLiteral("V%1").arg(++_n)}});
    }
    QStringList matricules(const RapportClasseReseau& r)
    {
        QStringList m;
        // The last row holds the totals and is left out. Writing i + 1 < size also keeps an empty
        // report from giving a matricule.
        for (int i = 0; i + 1 < r.rangs.size(); ++i) m << r.rangs[i].value(1);
        return m;
    }
    int _n = 0;
};

TEST_F(RapportsEcoleReseau, TheCollectionListKeepsEachCategoryOnThePaymentsOfTheChosenYear)
{
    semerApprenant("APR5", "Banza", "Noe", {{"sexe", "M"}, {"section", "SC"}, {"optiona", "BC"}, {"classe", "6A"}, {"tot_frais", 300}});
    semerApprenant("APR6", "Zola", "Ida", {{"sexe", "F"}, {"section", "SC"}, {"optiona", "BC"}, {"classe", "6A"}, {"tot_frais", 300}});
    // APR1 paid all (and a stale `paye` says otherwise), APR5 part, APR2 nothing due and nothing
    // paid, APR6 overpaid; last year's payment of APR2 does not count.
    bdd().update("apprenants", {{"paye", 0}}, "code = 'APR1'");
    payer("APR1", "FRSC", 300);
    payer("APR5", "FRSC", 100);
    payer("APR6", "FRSC", 350);
    // A payment for 2024-2025 makes Rose a payer in the table but not in the chosen year, so she
    // must still be listed among those who paid nothing.
    payer("APR2", "FRSC", 40, "2024-2025");
    struct Cas {
        QString critere;
        QStringList gardes;
    };
    // Expected codes follow the names: Banza, Ilunga, Tshala, Zola. Paid in full means exactly the
    // amount due, so Zola with 350 for 300 is left out there, yet passes a minimum of 300. A
    // criterion that is neither known nor a number keeps no one.
    const QList<Cas> cas{{"Ceux qui ont payé la totalité", {"APR2", "APR1"}},
                         {"Ceux qui n ont pas payé la totalité", {"APR5"}},
                         {"Ceux qui n ont rien payé", {"APR2"}},
                         {"300", {"APR1", "APR6"}},
                         {"0", {"APR5", "APR2", "APR1", "APR6"}},
                         {"autre", {}}};
    for (const Cas& c : cas) {
        const RapportClasseReseau r = rapportRecouvrementReseau("BC", "SC", "6A", c.critere, "FRSC", "2025-2026");
        EXPECT_EQ(matricules(r), c.gardes) << c.critere.toStdString();
        // The totals row closes the report even when no learner is kept, and matricules() counts
        // on it.
        EXPECT_EQ(r.rangs.last().value(0), "Totaux");
    }
    const RapportClasseReseau tous = rapportRecouvrementReseau("BC", "SC", "6A", "0", "FRSC", "2025-2026");
    // Three learners owe 300 and Rose 0, which makes 900; 300 + 100 + 350 gives 750 paid. The 50
    // overpaid by Zola is taken off the balance: 200 - 50 = 150.
    EXPECT_EQ(tous.rangs.last().mid(7), (QStringList{"900.00", "750.00", "150.00"}));
    const QString texte = pdftotext(tous.pdf);
    EXPECT_TRUE(texte.contains("Frais Scolaire", Qt::CaseInsensitive));
    EXPECT_TRUE(texte.contains("Biochimie"));
    EXPECT_TRUE(texte.contains("750.00"));
}

// A twelve-digit matricule, a full contact number and the "Totaux" label each stand whole in
// their column of the collection report, and no word of it runs into the next column.
TEST_F(RapportsEcoleReseau, TheCollectionReportKeepsLongMatriculesContactsAndTheTotalsLabelWhole)
{
    semerApprenant("202612345678", "Kasongo", "Nadia", {{"sexe", "F"}, {"section", "SC"}, {"optiona", "BC"}, {"classe", "6A"}, {"tot_frais", 1500000},
                                                        {"postnom", "Mbuyi-Tshibangu"}, {"tel_tutaire", "+243812345678"}});
    payer("202612345678", "FRSC", 250000);
    QByteArray pdf;
    QList<CellulePdf> cellules;
    // Registering an observer hands back the previous one, kept here to be restored. The lambda
    // holds pdf and cellules by reference, so it must not stay registered once this test has
    // returned.
    const ObservateurCellulesPdf avant = observerCellulesPdf([&](const QByteArray& p, const QList<CellulePdf>& c) {
        pdf = p;
        cellules = c;
    });
    const RapportClasseReseau r = rapportRecouvrementReseau("BC", "SC", "6A", "0", "FRSC", "2025-2026");
    observerCellulesPdf(avant);
    // Makes sure that the observed cells are those of this report and not of another PDF written
    // meanwhile.
    ASSERT_EQ(pdf, r.pdf);
    EXPECT_EQ(defautsCellules(pdf, cellules), QStringList());
    QStringList mots;
    for (const auto& page : motsParPage(pdf))
        for (const MotPdf& m : page) mots << m.texte;
    // A number cut at the edge of its column would come out as two words, so each is looked for
    // whole. The balance is 1500000 - 250000 = 1250000.
    for (const char* entier : {"202612345678", "+243812345678", "Totaux", "Kasongo", "1500000.00", "1250000.00"})
        EXPECT_TRUE(mots.contains(QString::fromUtf8(entier))) << entier;
}

TEST_F(RapportsEcoleReseau, AnotherFeeIsDueAtItsAmountAndAnUnknownCodeIsDueNothing)
{
    payer("APR1", "MIN", 20);
    payer("APR1", "MIN", 30);
    const RapportClasseReseau r = rapportRecouvrementReseau("BC", "SC", "6A", "Ceux qui ont payé la totalité", "MIN", "2025-2026");
    EXPECT_EQ(matricules(r), QStringList{"APR1"});
    // Two part payments, 20 and 30, add up to the 50 due, which puts Jean among those who paid in
    // full, with a balance of 0.
    EXPECT_EQ(r.rangs.first().mid(7), (QStringList{"50.00", "50.00", "0.00"}));
    EXPECT_TRUE(pdftotext(r.pdf).contains("MINERVAL", Qt::CaseInsensitive));
    // For a fee code no table knows, the amount due is 0, so the totals stay at zero and no error
    // is raised.
    const RapportClasseReseau inconnu = rapportRecouvrementReseau("BC", "SC", "6A", "Ceux qui n ont rien payé", "XX", "2025-2026");
    EXPECT_EQ(inconnu.rangs.last().mid(7), (QStringList{"0.00", "0.00", "0.00"}));
}

TEST_F(RapportsEcoleReseau, TheCollectionDialogRefusesAnIncompleteChoice)
{
    auto* e = ouvrir<ApprenantsServeurScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->chargements() > 0; }));
    e->showRecouvrerAutreDialog();
    QDialog* d = attendreDialogue("dialogueRecouvrement");
    ASSERT_NE(d, nullptr);
    choisirDans(d, "classe", "choixClasse", "6A");
    choisirDans(d, "section", "choixSection", "SC");
    choisirDans(d, "option", "choixOption", "BC");
    // The category is chosen but the school year is still empty; that one gap is enough for the
    // refusal.
    choisirDans(d, "categorie", "choixCategorie", "Ceux qui n ont rien");
    choisirDans(d, "frais", "choixFrais", "Frais Scolaire");
    cliquer(d, "rechercherRecouvrement");
    EXPECT_TRUE(BarreMessage::textesVisibles(d).contains("Veuillez renseigner tous les critères correctement!"));
    // Switching the mode empties the category: a minimum must then be typed and read.
    choisirDans(d, "anneeScolaire", "choixAnnee", "2025-2026");
    choisir(d, "typeRecouvrement", "Sur base de montant");
    EXPECT_TRUE(trouver<QLineEdit>(d, "categorie")->text().isEmpty());
    // A text that is no number keeps the dialog open, and no report is made. The "0" typed next is
    // a valid minimum that each learner of the class reaches.
    saisir(d, "montantMinimum", "abc");
    cliquer(d, "rechercherRecouvrement");
    EXPECT_TRUE(d->isVisible());
    saisir(d, "montantMinimum", "0");
    cliquer(d, "rechercherRecouvrement");
    ASSERT_TRUE(attendreQue([&] { return !e->dernierPdf().isEmpty(); }));
    EXPECT_TRUE(pdftotext(e->dernierPdf()).contains("Tshala"));
}

TEST_F(RapportsEcoleReseau, TheClassListCountsBoysAndGirlsAndShowsFeesOnlyOnRequest)
{
    // The sexe "X" is neither M nor F: the learner is listed and his fee is summed, but he enters
    // neither count, so the PDF says 2 for three rows.
    semerApprenant("APR7", "Amisi", "Dan", {{"sexe", "X"}, {"section", "SC"}, {"optiona", "BC"}, {"classe", "6A"}, {"tot_frais", 10}});
    // Paid through the network's own payment: the learner's kept total follows its rows.
    apprenants_reseau::enregistrerPaiement({{"produit", "Frais Scolaire"}, {"id_produit", "FRSC"}, {"id_categorie", "FRSC"}, {"qte", 1},
                                            {"pv", 120.0}, {"tot_pv", 120.0}, {"date_operation", "2026-03-05"}, {"idm", idm}, {"id_suc", idsuc},
                                            {"status", 0}, {"devise", "FC"}, {"operation", "2025-2026"}, {"barcode", "APR1"},
                                            {"nature", "PAIEMENT FRAIS"}, {"mode_paiement", "Cash"}});
    const RapportClasseReseau sans = rapportListeReseau("BC", "SC", "6A", "");
    EXPECT_EQ(sans.garcons, 1);
    EXPECT_EQ(sans.filles, 1);
    EXPECT_EQ(matricules(sans), (QStringList{"APR7", "APR2", "APR1"}));
    // Seven columns without the fees and ten with them: due, paid and balance come last.
    EXPECT_EQ(sans.rangs.first().size(), 7);
    const RapportClasseReseau avec = rapportListeReseau("BC", "SC", "6A", "OUI");
    // Due: 300 for Jean, 0 for Rose, 10 for Dan. With 120 paid, 190 remain.
    EXPECT_EQ(avec.rangs.last(), (QStringList{"Tot", "", "", "", "", "", "", "310.00", "120.00", "190.00"}));
    const QString texte = pdftotext(avec.pdf);
    EXPECT_TRUE(texte.contains("Total Effectif : 2"));
    EXPECT_TRUE(texte.contains("Solde"));
    EXPECT_FALSE(pdftotext(sans.pdf).contains("Solde"));
    // An empty option is compared like any other value and does not mean all options, so no
    // learner is found.
    EXPECT_EQ(matricules(rapportListeReseau("", "SC", "6A", "OUI")), QStringList{});
}

// ---------------------------------------------------------------- a client device

// The serving device: a child process of this test program with its own profile, its own
// register and a fixed clock, listening on loopback.
class EnfantServeurEcole : public AvecReseau {};

// The DISABLED_ prefix keeps this out of an ordinary run; ClientEcoleReseau starts it by name in
// another process, where it acts as the serving device.
TEST_F(EnfantServeurEcole, DISABLED_Sert)
{
    // The profile's folder comes from the environment set by the parent. Without it there is no
    // profile to enter, and serving would work on the wrong data.
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_ECOLE").isEmpty()) GTEST_SKIP() << "lancé par ClientEcoleReseau";
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    // Database, preferences and learners are set up again after the profile is entered, because
    // what SetUp seeded belongs to the profile left behind. That is why clients see SRV1 and SRV2
    // and not APR1.
    for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M77"}, {"idsuc", "S1"}, {"annee", "2025-2026"}}) prefs().setString(k, v);
    Horloge::fixer(instantFixe);
    for (const auto& [code, nom, prenom] : QList<std::tuple<QString, QString, QString>>{{"SRV1", "Tshala", "Jean"}, {"SRV2", "Ilunga", "Rose"}})
        db.insert("apprenants", {{"code", code}, {"nom", nom}, {"postnom", "no"}, {"prenom", prenom}, {"idm", "M77"}, {"id_suc", "S1"}, {"status", "0"},
                                 {"iu", "I" + code}});
    attendre(ServeurLocal::instance().startServer("127.0.0.1"));
    // The parent reads these lines to open the database and to learn the key. PRET comes last, so
    // once it is read the other two are complete.
    std::printf("BASE=%s\nCLE=%s\nPRET\n", qPrintable(db.chemin()), qPrintable(*attendre(Secrets::lire(ServeurLocal::cleSecrete))));
    // Standard output into a pipe is buffered; unflushed, the parent would wait for a PRET that
    // had already been printed.
    std::fflush(stdout);
    // The condition never holds, so the event loop keeps answering requests until the parent kills
    // the process or the wait runs out.
    attendreQue([] { return false; }, 600000);
}

class ClientEcoleReseau : public AvecReseau {
protected:
    // The port is chosen before the child exists, since the child receives it through its
    // environment and a test may need it again once the child is gone.
    void SetUp() override
    {
        AvecReseau::SetUp();
        port = portLibre();
        prefs().setString("reseau_local", "oui");
    }
    // The child is stopped before its database is closed here; both steps accept a test that never
    // started it.
    void TearDown() override
    {
        arreterServeur();
        if (base) sqlite3_close(base);
        AvecReseau::TearDown();
    }
    // Starts the serving device and takes its address and key.
    void demarrerServeur()
    {
        enfant = lancerEnfant({"EnfantServeurEcole.DISABLED_Sert", "ZOLT_TEST_ENFANT_ECOLE", "ZOLT_TEST_ARRET_ECOLE"}, dossier() + "/serveur",
                              serveur().url(), false, {{"ZOLT_PORT_SERVEUR_LOCAL", QString::number(port)}});
        // Output arrives in pieces and is gathered until PRET is seen. The wait also ends if the
        // child stops, so a failed start is reported at once with what it printed.
        ASSERT_TRUE(attendreQue([&] {
            sortie += enfant->readAll();
            return sortie.contains("PRET\n") || enfant->state() == QProcess::NotRunning;
        }, 60000));
        ASSERT_TRUE(sortie.contains("PRET\n")) << sortie.toStdString();
        const int i = sortie.indexOf("CLE=");
        // Takes what lies between "CLE=", four characters long, and the end of the line: with the
        // mark at 10 and the line ending at 30, the 16 characters from 14 on. Stored under the
        // same name, it is the key this device then sends.
        attendre(Secrets::ecrire(ServeurLocal::cleSecrete, QString::fromUtf8(sortie.mid(i + 4, sortie.indexOf('\n', i) - i - 4))));
        // Opens the serving device's database from this side, so tests can read what was really
        // written there and not only what the routes answer.
        base = ouvrirBaseEnfant(sortie);
        ASSERT_NE(base, nullptr);
        prefs().setString("server_url", QStringLiteral("http://127.0.0.1:%1").arg(port));
    }
    // Killed outright, with no orderly stop, as when a device loses power. Calling it again does
    // nothing, so a test may stop the child before TearDown does.
    void arreterServeur()
    {
        if (!enfant) return;
        ::kill(pid_t(enfant->processId()), SIGKILL);
        attendreQue([&] { return enfant->state() == QProcess::NotRunning; }, 10000);
        enfant.reset();
    }
    double sqlServeur(const char* sql) { return valeurSql(base, sql); }
    // The first load is waited for but not checked; a test that needs learners must look at the
    // list itself.
    ApprenantsClientScreen* ouvrirClient()
    {
        auto* e = ouvrir<ApprenantsClientScreen>();
        attendreQue([&] { return e->chargements() > 0; }, 15000);
        return e;
    }
    quint16 port = 0;
    std::unique_ptr<QProcess> enfant;
    QByteArray sortie;
    sqlite3* base = nullptr;
};

TEST_F(ClientEcoleReseau, WithoutAnAddressTheDialogComesFirstAndCancelLeavesAFailedEmptyList)
{
    auto* e = ouvrir<ApprenantsClientScreen>();
    ASSERT_TRUE(attendreQue([&] { return e->dialogueServeur() != nullptr; }));
    // No load is attempted before an address is known; the dialog has to be answered first.
    EXPECT_EQ(e->chargements(), 0);
    cliquer(e->dialogueServeur(), "enregistrer");
    EXPECT_TRUE(BarreMessage::textesVisibles(e->dialogueServeur()).contains("Veuillez entrer une URL valide"));
    EXPECT_TRUE(prefs().texte("server_url").isEmpty());
    cliquer(e->dialogueServeur(), "annuler");
    // Cancelling still counts as a load, a failed one, which leaves the list empty and gives an
    // error message.
    ASSERT_TRUE(attendreQue([&] { return e->chargements() == 1; }));
    EXPECT_TRUE(e->listeApprenants().isEmpty());
    bool rouge = false;
    for (const QString& m : fen->messages()) rouge = rouge || m.startsWith("Erreur: ");
    EXPECT_TRUE(rouge) << fen->messages().join(" | ").toStdString();
}

TEST_F(ClientEcoleReseau, ItListsThroughTheServingDeviceAndSaysWhenTheDeviceAnswers404OrIsGone)
{
    demarrerServeur();
    auto* e = ouvrirClient();
    EXPECT_EQ(codesDe(e->listeApprenants()), (QStringList{"SRV1", "SRV2"}));
    EXPECT_TRUE(aEntreeMenu(e, "menuApprenants", "Serveur"));
    // The serving device goes away: the list keeps what it had.
    arreterServeur();
    const int avant = e->chargements();
    attendre(e->refreshData());
    // The counter moves for a failed load too, so it tells that an attempt has ended, not that it
    // succeeded.
    EXPECT_EQ(e->chargements(), avant + 1);
    EXPECT_TRUE(fen->aAffiche("Pas de connexion au serveur"));
    EXPECT_EQ(e->listeApprenants().size(), 2);
    // Something else answers at that address with 404.
    QTcpServer faux;
    ASSERT_TRUE(faux.listen(QHostAddress::LocalHost, port));
    QObject::connect(&faux, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = faux.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            // Content-Length is the 15 characters of the body; a wrong figure would give a
            // transport error in place of the 404 under test.
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 15\r\nConnection: close\r\n\r\nRoute not found");
            s->disconnectFromHost();
        });
    });
    attendre(e->refreshData());
    EXPECT_TRUE(fen->aAffiche("Erreur: Erreur serveur: 404"));
    EXPECT_EQ(e->listeApprenants().size(), 2);
}

TEST_F(ClientEcoleReseau, ADeletionAndAnAddAreMadeOnTheServingDeviceNotHere)
{
    demarrerServeur();
    auto* e = ouvrirClient();
    const QVariantMap srv2 = e->listeApprenants().value(1);
    ASSERT_EQ(srv2.value("code").toString(), "SRV2");
    attendre(e->deleteApprenant(srv2.value("id").toLongLong()));
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM apprenants WHERE code = 'SRV2' AND status = '1'"), 1);
    EXPECT_EQ(codesDe(e->listeApprenants()), QStringList{"SRV1"});
    // The record names no branch, and a body without one is refused by the route, so the screen
    // has to add idm and id_suc before it sends.
    const QVariantMap record{{"nom", "Mwamba"}, {"postnom", "no"}, {"prenom", "Luc"}, {"sexe", "M"}, {"tot_frais", 0.0}, {"paye", 0.0}};
    attendre(e->addOrUpdateApprenant(record, false));
    EXPECT_TRUE(fen->aAffiche("Apprenant enregistré avec succès!"));
    // The child's clock is stopped at the same instant, so its matricule can be foreseen from
    // here.
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM apprenants WHERE nom = 'Mwamba' AND code = '260305140709'"), 1);
    attendre(e->addOrUpdateApprenant(record, false));
    EXPECT_TRUE(fen->aAffiche("Un apprenant avec ces informations existe déjà."));
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM apprenants WHERE nom = 'Mwamba'"), 1);
    // The client keeps no copy of the learner: left waiting in two registers, he would go up
    // twice.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants WHERE nom = 'Mwamba'").toInt(), 0);
}

TEST_F(ClientEcoleReseau, TwoPaymentsOfOneSecondKeepTheServingDevicesInvoicesInTheCopyKeptHere)
{
    demarrerServeur();
    auto* e = ouvrirClient();
    for (const QString montant : {"100", "25.5"}) {
        e->showPaymentDialog(e->listeApprenants().value(0));
        QDialog* d = attendreDialogue("dialoguePaiement");
        ASSERT_NE(d, nullptr);
        choisirDans(d, "fraisAPayer", "choixFrais", "Frais Scolaire");
        choisirDans(d, "anneeScolaire", "choixAnnee", "2025-2026");
        saisir(d, "montant", montant);
        // The serving device's learner has no guardian: the payer and his telephone are typed.
        EXPECT_TRUE(trouver<QLineEdit>(d, "payePar")->text().isEmpty());
        saisir(d, "payePar", "Mama Tshala");
        saisir(d, "telephone", "0991234567");
        const int avant = e->paiementsEnregistres();
        cliquer(d, "enregistrerPaiement");
        // The counter of recorded payments moves once the serving device has answered and is
        // waited for before the receipt's route is looked at.
        ASSERT_TRUE(attendreQue([&] { return e->paiementsEnregistres() == avant + 1; }, 15000));
        ASSERT_TRUE(attendreQue([&] { return fen->route() == "ImprimerScreen"; }));
        fen->nav->pop();
        ASSERT_TRUE(attendreQue([&] { return fen->route() == "ApprenantsClientScreen"; }));
    }
    EXPECT_EQ(sqlServeur("SELECT COUNT(DISTINCT facture) FROM ventes WHERE barcode = 'SRV1'"), 2);
    // On the serving device the payment waits to go up, while the copy kept here is marked 'ok':
    // one device alone uploads it.
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM ventes WHERE facture = 'FS20260305140710' AND etat = 'no'"), 1);
    EXPECT_EQ(sqlServeur("SELECT paye FROM apprenants WHERE code = 'SRV1'"), 125.5);
    const Lignes ici = bdd().rawQuery("SELECT facture, etat FROM ventes ORDER BY id");
    ASSERT_EQ(ici.size(), 2);
    // Both dialogs were filled in during the same second; the local copies must hold the numbers
    // the serving device gave, not one proposed twice.
    EXPECT_EQ(ici[0].value("facture").toString(), "FS20260305140709");
    EXPECT_EQ(ici[1].value("facture").toString(), "FS20260305140710");
    for (const auto& l : ici) EXPECT_EQ(l.value("etat").toString(), "ok");
    EXPECT_EQ(prefs().texte("facture"), "FS20260305140710");
}

// Between this device and the serving device, a relay that loses answers once the serving device
// has written them: Qt sends the request again by itself, and the user presses again after an
// answer that never came. The serving device records the payment, or adds the learner, once, and
// this device says it was saved.
class ClientEcoleRelais : public ClientEcoleReseau {
protected:
    // The server is started first, because it writes its direct address into the preferences; the
    // relay's address then replaces it. In the other order requests would bypass the relay.
    void demarrerAvecRelais()
    {
        demarrerServeur();
        relais = std::make_unique<RelaisPerdant>(port);
        prefs().setString("server_url", relais->adresse());
    }
    // The relay goes before the child it forwards to.
    void TearDown() override
    {
        relais.reset();
        ClientEcoleReseau::TearDown();
    }
    // The payment dialog of the first learner, filled in.
    QDialog* dialoguePaiement(ApprenantsClientScreen* e, const QString& montant)
    {
        e->showPaymentDialog(e->listeApprenants().value(0));
        QDialog* d = attendreDialogue("dialoguePaiement");
        if (!d) return nullptr;
        choisirDans(d, "fraisAPayer", "choixFrais", "Frais Scolaire");
        choisirDans(d, "anneeScolaire", "choixAnnee", "2025-2026");
        saisir(d, "montant", montant);
        saisir(d, "payePar", "Mama Tshala");
        saisir(d, "telephone", "0991234567");
        return d;
    }
    // The window's messages so far are put away: what shows next is the next step's.
    void effacerMessages()
    {
        for (BarreMessage* b : BarreMessage::visibles(fen->fenetre.get())) b->hide();
    }
    std::unique_ptr<RelaisPerdant> relais;
};

TEST_F(ClientEcoleRelais, APaymentWhoseAnswerIsLostIsRecordedOnceAndSaidSaved)
{
    demarrerAvecRelais();
    auto* e = ouvrirClient();
    // Qt sends it again by itself after the first answer was lost.
    QPointer<QDialog> d = dialoguePaiement(e, "100");
    ASSERT_TRUE(d);
    // Only answers to POST are lost. Reads such as the list or the name check still pass, so the
    // loss falls on the writing alone.
    relais->seulement = "POST";
    relais->aPerdre = 1;
    cliquer(d, "enregistrerPaiement");
    ASSERT_TRUE(attendreQue([&] { return e->paiementsEnregistres() == 1; }, 15000));
    // Two requests went through the relay for a single row: the second was recognised as the first
    // one sent again.
    EXPECT_EQ(relais->transmisesDe("POST"), 2);
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM ventes WHERE barcode = 'SRV1'"), 1);
    ASSERT_TRUE(attendreQue([&] { return fen->route() == "ImprimerScreen"; }));
    fen->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return fen->route() == "ApprenantsClientScreen"; }));

    // Every answer lost: the dialog says so and stays; pressed again, the serving device answers
    // what it answered the first time, without a second row.
    d = dialoguePaiement(e, "25.5");
    ASSERT_TRUE(d);
    // A value of -1 loses each answer until it is changed, so Qt's own second attempt fails as
    // well and the failure reaches the user.
    relais->aPerdre = -1;
    cliquer(d, "enregistrerPaiement");
    auto* bouton = trouver<QPushButton>(d, "enregistrerPaiement");
    // The button is usable again once the attempt is given up, which makes it the sign to wait for
    // before reading the message.
    ASSERT_TRUE(attendreQue([&] { return bouton->isEnabled(); }, 30000));
    EXPECT_TRUE(BarreMessage::textesVisibles(d).contains("Pas de connexion au serveur")) << BarreMessage::textesVisibles(d).join(" | ").toStdString();
    EXPECT_EQ(e->paiementsEnregistres(), 1);
    // The payment is in the register although the dialog reported a failure. The second press must
    // therefore repeat the same request and not make a new one.
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM ventes WHERE barcode = 'SRV1'"), 2);
    relais->aPerdre = 0;
    cliquer(d, "enregistrerPaiement");
    ASSERT_TRUE(attendreQue([&] { return e->paiementsEnregistres() == 2; }, 15000));
    ASSERT_TRUE(attendreQue([&] { return fen->route() == "ImprimerScreen"; }));
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM ventes WHERE barcode = 'SRV1'"), 2);
    // 100 + 25.5, each counted once in spite of the repeated sendings.
    EXPECT_EQ(sqlServeur("SELECT paye FROM apprenants WHERE code = 'SRV1'"), 125.5);
    // The copy kept here is the serving device's row, once each.
    const Lignes ici = bdd().rawQuery("SELECT facture, tot_pv FROM ventes ORDER BY id");
    ASSERT_EQ(ici.size(), 2);
    EXPECT_EQ(ici[1].value("facture").toString(), "FS20260305140710");
    EXPECT_DOUBLE_EQ(ici[1].value("tot_pv").toDouble(), 25.5);
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM ventes WHERE facture = 'FS20260305140710' AND tot_pv = 25.5"), 1);
}

TEST_F(ClientEcoleRelais, ALearnerWhoseAnswerIsLostIsAddedOnceAndSentAgainIsSaidSaved)
{
    demarrerAvecRelais();
    auto* e = ouvrirClient();
    relais->seulement = "POST";
    // The form's check passes; the addition's answer is lost once, and Qt sends it again.
    const QVariantMap luc{{"nom", "Mwamba"}, {"postnom", "no"}, {"prenom", "Luc"}, {"sexe", "M"}, {"tot_frais", 0.0}, {"paye", 0.0}};
    relais->aPerdre = 1;
    attendre(e->addOrUpdateApprenant(luc, false));
    // The whole list of messages is compared, so a connection error shown before the success would
    // fail the test.
    EXPECT_EQ(fen->messages(), QStringList{"Apprenant enregistré avec succès!"});
    EXPECT_EQ(relais->transmisesDe("POST"), 2);
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM apprenants WHERE nom = 'Mwamba'"), 1);

    // Every answer lost: the user reads the failure, and sends the same learner again.
    const QVariantMap rose{{"nom", "Kabila"}, {"postnom", "no"}, {"prenom", "Rose"}, {"sexe", "F"}, {"tot_frais", 0.0}, {"paye", 0.0}};
    relais->aPerdre = -1;
    effacerMessages();
    attendre(e->addOrUpdateApprenant(rose, false));
    EXPECT_EQ(fen->messages(), QStringList{"Pas de connexion au serveur"});
    // Rose is already in the register while the user reads that there is no connection; this is
    // the state from which the second try starts.
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM apprenants WHERE nom = 'Kabila'"), 1);
    relais->aPerdre = 0;
    effacerMessages();
    attendre(e->addOrUpdateApprenant(rose, false));
    // The name check alone would refuse her now, since she exists over there. The learner sent
    // again under an unanswered request must be reported as saved instead.
    EXPECT_EQ(fen->messages(), QStringList{"Apprenant enregistré avec succès!"});
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM apprenants WHERE nom = 'Kabila'"), 1);
    // Answered, it is a new learner again: the same names are refused by the check.
    effacerMessages();
    // The request was answered, so it is closed. The same names now count as another learner and
    // meet the ordinary duplicate check.
    attendre(e->addOrUpdateApprenant(rose, false));
    EXPECT_TRUE(fen->aAffiche("Un apprenant avec ces informations existe déjà."));
    EXPECT_EQ(sqlServeur("SELECT COUNT(*) FROM apprenants WHERE nom = 'Kabila'"), 1);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM apprenants WHERE nom IN ('Mwamba', 'Kabila')").toInt(), 0);
}
}
