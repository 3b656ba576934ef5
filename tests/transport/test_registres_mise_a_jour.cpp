// The transport registers after the upgrade: files made as the earlier programs left them (the
// previous release's, whose export sent whole tables and whose import flagged every row it
// refreshed, and the last one's, with its export marks), opened by this program, then driven
// through the registers' screens and the background synchronisation: a row changed there and not
// exported yet is never overwritten by « Importer » before it goes up, goes up once, and ends on
// both of the server's views and on every device, and a deletion made there stays.
#include "registres_appareils.h"
#include "services/migration_service.h"

using namespace zolt;
using namespace zolt::test;

namespace {

// A register's row as a file of an earlier program holds it.
QVariantMap ligneAncienne(const RegistreEchange& m, const QString& iu, const QString& nom, const QString& status, const QString& drapeau)
{
    QVariantMap l{{"iu", iu}, {m.colonneNom, nom}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", status}, {m.drapeau, drapeau}};
    if (QString(m.table) == "destination_libelle") {
        l.insert("montant", 10.0);
        l.insert("devise", "USD");
    } else if (QString(m.table) == "sieges_engins") {
        l.insert("etat", "Disponible");
        l.insert("occupant", "");
    }
    return l;
}

class MiseAJourRegistres : public RegistresAppareils {
protected:
    // The device's file as the program of that schema version left it, open with that program's
    // steps only; the rows are written as that program wrote them.
    void fichierDeLaVersion(const QString& appareil, int version, const RegistreEchange& m, const QList<QVariantMap>& lignes)
    {
        f.reset();
        ASSERT_TRUE(appareils->passerA(appareil));
        programmeDeLaVersion(version);
        ouvrirBase();
        preferencesDuMarchand();
        ASSERT_EQ(MigrationService::readDbVersion(bdd().db()), version);
        for (const QVariantMap& l : lignes) {
            QStringList cols, marques;
            for (auto it = l.cbegin(); it != l.cend(); ++it) {
                cols << it.key();
                marques << "?";
            }
            bdd().db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(m.table, cols.join(','), marques.join(',')), l.values());
        }
    }
    // The same device opened by this program.
    void mettreAJour(const QString& appareil)
    {
        f.reset();
        appareils->passerA(appareil);
        ouvrirBase();
        EXPECT_EQ(MigrationService::readDbVersion(bdd().db()), MigrationService().versionCible());
        EXPECT_FALSE(bdd().db().tableExiste("registres_a_exporter"));
    }
    // The server's copies as the earlier program's roads left them: the register's table, which
    // its exports wrote, and the background synchronisation's store, which its uploads wrote.
    void serveurAncien(const RegistreEchange& m, const QVariantMap& registre, const QVariantMap& synchronisation)
    {
        if (!registre.isEmpty()) demo::transport::ajouterLigneTransport(serveur(), m.table, registre);
        if (!synchronisation.isEmpty()) demo::stockerLignes(serveur(), m.table, "M1", {QJsonObject::fromVariantMap(synchronisation)});
    }
    // The keys the device's export requests carried since the last count.
    QStringList clesExportees(const RegistreEchange& m, const QStringList& cles)
    {
        QStringList r;
        for (const auto& q : serveur().requetesVers(m.envoi))
            for (const QString& c : cles)
                if (q.corps.contains(c.toUtf8()) && !r.contains(c)) r << c;
        r.sort();
        return r;
    }
    // The number of the background synchronisation's uploads of the table since the last count.
    int envoisDeFond(const RegistreEchange& m)
    {
        int n = 0;
        for (const auto& q : serveur().requetesVers("/zolt/mob/api_auto_sync.php"))
            if (q.champ("action") == QStringLiteral("sync_") + m.table) ++n;
        return n;
    }
};

struct CasMiseAJour {
    int registre;            // in registresEchange
    bool parLExport;         // A's changes go up by « Exporter », else by the background pass
    bool bDAbord;            // B's stale copies go up before A's changes
};

class MiseAJourDepuisLaVersionPrecedente : public MiseAJourRegistres, public ::testing::WithParamInterface<CasMiseAJour> {};

void PrintTo(const CasMiseAJour& c, std::ostream* os)
{
    *os << registresEchange[c.registre].classe << (c.parLExport ? ", par « Exporter »" : ", par la passe de fond") << (c.bDAbord ? ", B d'abord" : ", A d'abord");
}

std::string nomDuCas(const ::testing::TestParamInfo<CasMiseAJour>& i)
{
    const char* noms[] = {"Destinations", "Sieges", "Chauffeurs", "Bus"};
    static_assert(std::size(noms) == std::size(registresEchange));
    return std::string(noms[i.param.registre]) + (i.param.parLExport ? "ParLExport" : "ParLaPasse") + (i.param.bDAbord ? "BDAbord" : "ADAbord");
}
}

// Files of the previous release on A and B, and the server its roads left: K unchanged; E edited
// offline on A, sent nowhere; O edited on A while online, so sent by the background upload but
// never exported; N added offline on A; D deleted offline on A, while B's copy of D came from an
// import whose background upload had not run yet. After the upgrade, A's « Importer » keeps its
// changes, A's changes go up once (by « Exporter » or the background pass), B's older copies go
// up too (before or after A's), and every device, C which only synchronises in the background
// included, and both of the server's views hold A's values and the deletion.
TEST_P(MiseAJourDepuisLaVersionPrecedente, UneLigneChangeeAvantLaMiseAJourMonteUneFoisEtResteSurChaqueAppareil)
{
    const CasMiseAJour cas = GetParam();
    const RegistreEchange& m = registresEchange[cas.registre];
    const int versionPrecedente = 80;
    const QString k = "20261201080000KKKK", e = "20261201080000EEEE", o = "20261201080000OOOO", n = "20261201080000NNNN", d = "20261201080000DDDD";
    const QStringList cles{k, e, o, n, d};
    // The server: the register's table as the last exports left it, the synchronisation's store
    // with the background uploads, A's online edit among them.
    for (const auto& [cle, nomServeur] : {std::pair{k, "K"}, {e, "E"}, {d, "D"}}) {
        const QVariantMap l = ligneAncienne(m, cle, nomServeur, "0", "ok");
        serveurAncien(m, l, l);
    }
    serveurAncien(m, ligneAncienne(m, o, "O", "0", "ok"), ligneAncienne(m, o, "O par A", "0", "no"));
    fichierDeLaVersion("A", versionPrecedente, m,
                       {ligneAncienne(m, k, "K", "0", "ok"), ligneAncienne(m, e, "E par A", "0", "no"), ligneAncienne(m, o, "O par A", "0", "ok"),
                        ligneAncienne(m, n, "N", "0", "no"), ligneAncienne(m, d, "D", "1", "no")});
    fichierDeLaVersion("B", versionPrecedente, m,
                       {ligneAncienne(m, k, "K", "0", "ok"), ligneAncienne(m, e, "E", "0", "ok"), ligneAncienne(m, o, "O par A", "0", "ok"),
                        ligneAncienne(m, d, "D", "0", "no")});
    mettreAJour("A");
    mettreAJour("B");

    // « Importer » on A before anything went up: A's changes stay as they are.
    importer("A", m);
    const QMap<QString, QString> changesSurA{{k, "0|K"}, {e, "0|E par A"}, {o, "0|O par A"}, {n, "0|N"}, {d, "1|D"}};
    EXPECT_EQ(etats("A", m, cles), changesSurA);
    EXPECT_EQ(enAttente("A", m), (QStringList{e, n, d}));

    const auto montantesDeA = [&] {
        serveur().oublierRequetes();
        if (cas.parLExport) exporter("A", m);
        else passeMontante("A");
        if (cas.parLExport) EXPECT_EQ(clesExportees(m, cles), (QStringList{d, e, n}));
        EXPECT_TRUE(enAttente("A", m).isEmpty());
        // Once: neither road carries them again.
        serveur().oublierRequetes();
        exporter("A", m);
        EXPECT_TRUE(f->aAffiche(m.rienAEnvoyer));
        passeMontante("A");
        EXPECT_TRUE(clesExportees(m, cles).isEmpty());
        EXPECT_EQ(envoisDeFond(m), 0);
    };
    if (!cas.bDAbord) montantesDeA();
    // B's copy of D, from the previous release's import, goes up with B's background pass.
    passeMontante("B");
    if (cas.bDAbord) montantesDeA();
    importer("B", m);
    passeDescendante("B");
    passeDescendante("C");
    passeDescendante("A");
    const QMap<QString, QString> attendu{{k, "0|K"}, {e, "0|E par A"}, {o, "0|O par A"}, {n, "0|N"}, {d, "1|D"}};
    EXPECT_EQ(etatsServeur(m, cles), attendu);
    verifierConvergence(m, cles, {"A", "B", "C"});
    // And « Importer » gives every device the same.
    importer("A", m);
    importer("B", m);
    importer("C", m);
    verifierConvergence(m, cles, {"A", "B", "C"});
    for (const QString& a : {"A", "B", "C"}) EXPECT_TRUE(enAttente(a, m).isEmpty()) << a.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cas, MiseAJourDepuisLaVersionPrecedente,
                         ::testing::Values(CasMiseAJour{0, true, false}, CasMiseAJour{0, false, true}, CasMiseAJour{1, true, true},
                                           CasMiseAJour{1, false, false}, CasMiseAJour{2, true, false}, CasMiseAJour{2, false, true},
                                           CasMiseAJour{0, true, true}, CasMiseAJour{1, false, true}, CasMiseAJour{2, true, true},
                                           CasMiseAJour{0, false, false}, CasMiseAJour{1, true, false}, CasMiseAJour{2, false, false},
                                           CasMiseAJour{3, true, false}, CasMiseAJour{3, false, true}, CasMiseAJour{3, true, true},
                                           CasMiseAJour{3, false, false}),
                         nomDuCas);

// A file of the last program, with its export marks: M changed on A and sent by the background
// upload, not exported (marked, flagged sent); P changed on A and sent nowhere (marked, flagged to
// send). After the upgrade the marks are gone, « Importer » keeps P, « Exporter » carries P alone,
// and M and P end on both of the server's views and on B.
TEST_F(MiseAJourRegistres, LesMarquesDExportDuDernierProgrammeNeLaissentRienDerriereElles)
{
    for (const RegistreEchange& m : registresEchange) {
        SCOPED_TRACE(m.classe);
        const QString table = m.table;
        const QString mk = table.left(6) + "MMMM", pk = table.left(6) + "PPPP";
        serveurAncien(m, ligneAncienne(m, mk, "M", "0", "ok"), ligneAncienne(m, mk, "M par A", "0", "no"));
        serveurAncien(m, ligneAncienne(m, pk, "P", "0", "ok"), ligneAncienne(m, pk, "P", "0", "ok"));
        const QString a = QStringLiteral("A-") + table, b = QStringLiteral("B-") + table;
        fichierDeLaVersion(a, 83, m, {ligneAncienne(m, mk, "M par A", "0", "ok"), ligneAncienne(m, pk, "P par A", "0", "no")});
        // The buses had no marks: their export sent the whole table.
        for (const QString& cle : m.marqueEnV83 ? QStringList{mk, pk} : QStringList{})
            bdd().db().execute("INSERT INTO registres_a_exporter (tbl, id) SELECT ?, id FROM " + table + " WHERE iu = ?", {table, cle});
        fichierDeLaVersion(b, 83, m, {ligneAncienne(m, mk, "M", "0", "ok"), ligneAncienne(m, pk, "P", "0", "ok")});
        mettreAJour(a);
        mettreAJour(b);
        importer(a, m);
        EXPECT_EQ(etats(a, m, {mk, pk}), (QMap<QString, QString>{{mk, "0|M par A"}, {pk, "0|P par A"}}));
        serveur().oublierRequetes();
        exporter(a, m);
        EXPECT_EQ(clesExportees(m, {mk, pk}), QStringList{pk});
        importer(b, m);
        const QMap<QString, QString> attendu{{mk, "0|M par A"}, {pk, "0|P par A"}};
        EXPECT_EQ(etatsServeur(m, {mk, pk}), attendu);
        verifierConvergence(m, {mk, pk}, {a, b});
    }
}

// The step itself: run twice (a start cut short after it, before its version was written), it
// changes nothing more, and it leaves the registers' rows and their flags as they were.
TEST_F(MiseAJourRegistres, LEtapeSeRefaitSansRienChanger)
{
    const RegistreEchange& m = registresEchange[0];
    fichierDeLaVersion("A", 83, m, {ligneAncienne(m, "X1", "X", "0", "no"), ligneAncienne(m, "X2", "Y", "1", "ok")});
    bdd().db().execute("INSERT INTO registres_a_exporter (tbl, id) SELECT 'destination_libelle', id FROM destination_libelle WHERE iu = 'X1'");
    const Lignes avant = bdd().rawQuery("SELECT * FROM destination_libelle ORDER BY id");
    for (int fois = 0; fois < 2; ++fois) {
        auto etapes = migrationsDuProgramme();
        for (auto& e : etapes)
            if (e->version() == 84) e->upgrade(bdd().db(), prefs());
        EXPECT_FALSE(bdd().db().tableExiste("registres_a_exporter"));
        EXPECT_EQ(bdd().rawQuery("SELECT * FROM destination_libelle ORDER BY id"), avant);
    }
}
