// Every step of the server import writes what it receives as the server's copy: a row comes in
// marked as sent whatever flag the sender left on it (its own "no"), a row already here takes the
// server's copy unless it waits to go up (a change of this device, kept as it is), and no row is
// written without its key. Each step of every sector's list that reads the import script is a case;
// the products, their journal and the stock's rebuild have cases of their own.
#include "outils_import.h"
#include "services/fusion_lignes.h"
#include "services/sync_registry.h"
#include <QSet>

using namespace zolt;
using namespace zolt::test;

namespace {

struct CasEtape {
    QString secteur;
    QString libelle;
    int suite = -1;   // the step's further request (the inventories' lines), -1 for the step itself
    std::string nom;
};
void PrintTo(const CasEtape& c, std::ostream* os) { *os << c.nom; }

std::vector<CasEtape> casEtapes()
{
    static const QSet<QString> ailleurs{QStringLiteral("Produits"), QStringLiteral("Entrées stock"), QStringLiteral("Ventes"),
                                        QStringLiteral("Recalage du stock")};
    std::vector<CasEtape> r;
    QSet<QString> vues;
    for (const char* secteur : {"", "RESTAURANT", "ECOLE", "HOPITAL", "SALLE DE SPORT", "PARKING", "COLLECTE DES TAXES / PAIEMENTS",
                                "CHANGE ET MOBILE MONEY", "EPARGNE A LA CARTE", "TRANSPORT ET LOGISTIQUE"}) {
        for (const EtapeImport& e : DashboardImportService::_buildSteps(QString::fromLatin1(secteur))) {
            if (ailleurs.contains(e.libelle) || !e.script.isEmpty() || e.mode == EtapeImport::Mode::Local || vues.contains(e.table)) continue;
            vues.insert(e.table);
            std::string nom;
            for (const QChar c : e.table) nom += c.isLetterOrNumber() ? char(c.toLatin1()) : '_';
            r.push_back({QString::fromLatin1(secteur), e.libelle, -1, nom});
            for (int i = 0; i < int(e.ensuite.size()); ++i) {
                std::string suite;
                for (const QChar c : e.ensuite.at(size_t(i)).table) suite += c.isLetterOrNumber() ? char(c.toLatin1()) : '_';
                r.push_back({QString::fromLatin1(secteur), e.libelle, i, suite});
            }
        }
    }
    return r;
}

class MarquesRecues : public ImportTest, public ::testing::WithParamInterface<CasEtape> {
protected:
    EtapeImport etape() const
    {
        const EtapeImport e = etapeDe(GetParam().secteur, GetParam().libelle);
        return GetParam().suite < 0 ? e : e.ensuite.at(size_t(GetParam().suite));
    }
    // The columns that find a row: the step's own, or the generic copy's `iu` (else `code`).
    static QStringList cles(const EtapeImport& e, const QSet<QString>& colonnes)
    {
        if (!e.cles.isEmpty()) return e.cles;
        QStringList k{colonnes.contains(QStringLiteral("iu")) ? QStringLiteral("iu") : QStringLiteral("code"), QStringLiteral("idm")};
        if (colonnes.contains(QStringLiteral("id_suc"))) k << QStringLiteral("id_suc");
        return k;
    }
    // A row's key texts: `marque` names it.
    static QVariantMap cle(const QStringList& colonnes, const QString& marque)
    {
        QVariantMap v;
        for (const QString& c : colonnes) v.insert(c, c == QLatin1String("idm") ? QStringLiteral("M1") : c == QLatin1String("id_suc") ? QStringLiteral("S1") : marque);
        return v;
    }
};
}

TEST_P(MarquesRecues, UneLigneRecueEstEcriteCommeEnvoyeeSaufSiSaCopieLocaleAttendDePartir)
{
    const EtapeImport e = etape();
    const FusionLignes f(bdd().db(), e.table);
    ASSERT_TRUE(f.existe()) << e.table.toStdString();
    const auto drapeau = SyncRegistry::drapeauDe(e.table);
    ASSERT_TRUE(drapeau && f.aColonne(*drapeau)) << e.table.toStdString() << " : table envoyée sans drapeau";
    const QStringList k = cles(e, f.colonnes());
    const QString tete = k.first();
    const bool aIu = f.aColonne(QStringLiteral("iu"));
    // The column that tells the server's copy from this device's, and the values the table cannot
    // go without.
    QString temoin = f.aColonne(QStringLiteral("status")) ? QStringLiteral("status") : QString();
    QVariantMap requises;
    for (const QVariantMap& c : bdd().rawQuery(QStringLiteral("SELECT name, type, \"notnull\" AS nn, dflt_value, pk FROM pragma_table_info(?)"), {e.table})) {
        const QString nom = c.value("name").toString();
        if (k.contains(nom) || nom == *drapeau || nom == QLatin1String("iu") || c.value("pk").toInt() != 0) continue;
        const bool texte = c.value("type").toString().toUpper().contains(QLatin1String("TEXT"));
        if (temoin.isEmpty() && texte) temoin = nom;
        if (c.value("nn").toInt() != 0 && c.value("dflt_value").isNull()) requises.insert(nom, texte ? QVariant(QStringLiteral("2026-06-01")) : QVariant(1));
    }
    ASSERT_FALSE(temoin.isEmpty()) << e.table.toStdString();
    // A category without a name is skipped whatever its key.
    if (e.table == QLatin1String("categories")) requises.insert(QStringLiteral("categorie"), QStringLiteral("Boissons"));
    // Nor a count line without its inventory's code and its product's.
    if (e.table == QLatin1String("inventaire_lignes"))
        requises.insert({{QStringLiteral("code"), QStringLiteral("INV1")}, {QStringLiteral("barcode"), QStringLiteral("100")}});

    // Here: a row the server sent earlier, and one changed here that waits to go up.
    for (const auto& [marque, etat] : {std::pair<QString, QString>{"VU", "ok"}, {"ATTENTE", "no"}}) {
        QVariantMap v = cle(k, marque);
        if (aIu) v.insert(QStringLiteral("iu"), marque);
        v.insert(requises);
        v.insert(temoin, QStringLiteral("0"));
        v.insert(*drapeau, etat);
        QStringList cols, marques;
        for (auto it = v.cbegin(); it != v.cend(); ++it) {
            cols << identifiant(it.key());
            marques << QStringLiteral("?");
        }
        bdd().db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(identifiant(e.table), cols.join(','), marques.join(',')), v.values());
    }
    // The server: each row as its sender left it, still marked to go up there.
    QList<QJsonObject> auServeur;
    for (const QString& marque : {QStringLiteral("NEUF"), QStringLiteral("VU"), QStringLiteral("ATTENTE"), QString()}) {
        QVariantMap v = requises;
        v.insert(cle(k, marque));
        QJsonObject o = QJsonObject::fromVariantMap(v);
        o.insert(QStringLiteral("iu"), marque.isEmpty() && tete != QLatin1String("iu") ? QStringLiteral("SANSCLE") : marque);
        o.insert(temoin, QStringLiteral("2"));
        o.insert(*drapeau, QStringLiteral("no"));
        o.insert(QStringLiteral("date_operation"), QStringLiteral("2026-06-01"));
        auServeur << o;
    }
    demo::stockerLignes(serveur(), e.table, "M1", auServeur);

    const ResultatEtape r = executer(e);
    ASSERT_TRUE(r.ok) << r.message.toStdString();

    const auto ligneDe = [&](const QString& marque) {
        return ligne(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(identifiant(e.table), identifiant(tete)), {marque});
    };
    const QVariantMap neuve = ligneDe(QStringLiteral("NEUF")), vue = ligneDe(QStringLiteral("VU")), attente = ligneDe(QStringLiteral("ATTENTE"));
    ASSERT_FALSE(neuve.isEmpty()) << "ligne reçue absente";
    EXPECT_EQ(neuve.value(*drapeau).toString(), "ok") << "une ligne reçue remonterait";
    if (aIu) EXPECT_EQ(neuve.value("iu").toString(), "NEUF") << "la ligne reçue garde la clé du serveur";
    EXPECT_EQ(vue.value(*drapeau).toString(), "ok");
    EXPECT_EQ(vue.value(temoin).toString(), "2") << "une ligne déjà reçue prend la copie du serveur";
    EXPECT_EQ(attente.value(*drapeau).toString(), "no") << "le changement fait ici part toujours";
    EXPECT_EQ(attente.value(temoin).toString(), "0") << "le changement fait ici reste";
    EXPECT_EQ(lignes(e.table, QStringLiteral("%1 = 'ATTENTE'").arg(identifiant(tete))), 1);
    EXPECT_EQ(lignes(e.table, QStringLiteral("COALESCE(%1, '') = ''").arg(identifiant(tete))), 0) << "une ligne sans clé est écrite";
    if (aIu) EXPECT_EQ(lignes(e.table, "COALESCE(iu, '') = ''"), 0) << "une ligne sans clé est écrite";
}

INSTANTIATE_TEST_SUITE_P(Etapes, MarquesRecues, ::testing::ValuesIn(casEtapes()),
                         [](const ::testing::TestParamInfo<CasEtape>& i) { return i.param.nom; });

// The categories left without status by this device read live after the step, a change of the
// rows that goes up; run again, the step changes nothing.
TEST_F(ImportTest, LesCategoriesSansStatutDeCetAppareilPartentUneFois)
{
    bdd().db().execute("INSERT INTO categories (categorie, idm, iu, status, etat) VALUES ('Ancienne', 'M1', 'CA', '', 'ok')");
    demo::stockerLignes(serveur(), "categories", "M1", {QJsonObject{{"iu", "CB"}, {"categorie", "Boissons"}, {"idm", "M1"}, {"status", "0"}}});
    ASSERT_TRUE(executer(etapeDe({}, "Catégories")).ok);
    EXPECT_EQ(ligne("SELECT status FROM categories WHERE iu = 'CA'").value("status").toString(), "0");
    EXPECT_EQ(ligne("SELECT etat FROM categories WHERE iu = 'CA'").value("etat").toString(), "no");
    EXPECT_EQ(ligne("SELECT etat FROM categories WHERE iu = 'CB'").value("etat").toString(), "ok");
    bdd().db().execute("UPDATE categories SET etat = 'ok'");
    ASSERT_TRUE(executer(etapeDe({}, "Catégories")).ok);
    EXPECT_EQ(lignes("categories", "etat <> 'ok'"), 0);
    // The repair reads those categories alone, through an index of their own.
    QStringList plan;
    for (const auto& l : bdd().rawQuery("EXPLAIN QUERY PLAN UPDATE categories SET status = '0', etat = 'no' WHERE idm = 'M1' AND COALESCE(status, '') = ''"))
        plan << l.value("detail").toString();
    EXPECT_TRUE(plan.join('|').contains("idx_categories_sans_statut")) << plan.join('|').toStdString();
}
