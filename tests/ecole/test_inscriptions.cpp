// The enrolment records: the pure operations on fee scales and discounts, and the service that
// reads and writes one enrolment per learner and year, locally and through the school script.
#include "ecole/ecole_data_service.h"
#include "ecole/inscription_ecole_service.h"
#include "factures/facture_context.h"
#include "outils_ecole.h"
#include "services/preferences_store.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace zolt::test {
namespace {

using Service = InscriptionEcoleService;

// Reduces a scale to its codes in list order, so one comparison checks which lines are present,
// their order and any repeated code. An entry that is not a map, or has no code, gives an empty
// string instead of being skipped, so a stray entry shows up as a mismatch. A numeric code reads
// as its text: 12 gives "12".
QStringList codesBaremeIns(const QVariantList& l)
{
    QStringList r;
    for (const QVariant& v : l) r << v.toMap().value(QStringLiteral("code")).toString();
    return r;
}

// Builds one scale line in USD whose label is simply its code. The entries of `plus` go in last,
// and since inserting into a QVariantMap replaces an existing key, they can override the four
// basic fields as well as add discount fields such as `plein` or `remise_type`.
QVariantMap ligneBaremeIns(const char* code, double montant, const QVariantMap& plus = {})
{
    QVariantMap l{{"code", code}, {"libelle", code}, {"montant", montant}, {"devise", "USD"}};
    for (auto it = plus.cbegin(); it != plus.cend(); ++it) l.insert(it.key(), it.value());
    return l;
}

// Gives a scale the compact JSON text that the tests seed into `frais_detail`. Because it is plain
// text, a test can also compare the column with it character for character to prove that the scale
// was left alone.
QString baremeEnJson(const QVariantList& l) { return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(l)).toJson(QJsonDocument::Compact)); }

TEST(BaremeInscription, LeDecodageNeGardeQueLesObjetsDUnTableau)
{
    struct Cas {
        const char* texte;
        QStringList codes;
    };
    // Only the last text is an array. Of its six entries, the number, the string, the null and the
    // nested array are dropped, and the two objects stay in order. The broken "[" and the bare
    // "{}" give an empty list, not an error.
    for (const Cas& c : {Cas{"", {}}, Cas{"no", {}}, Cas{"null", {}}, Cas{"{}", {}}, Cas{" no", {}}, Cas{"[", {}},
                         Cas{"[{\"code\":\"FRSC\"}, 3, \"BUS\", null, [1], {\"code\":12}]", {"FRSC", "12"}}})
        EXPECT_EQ(codesBaremeIns(Service::decoderBareme(QString::fromLatin1(c.texte))), c.codes) << c.texte;

    // The first line of the code gives its amount, written as a number or as text; absent: none.
    const QVariantList l = Service::decoderBareme(
        QStringLiteral("[{\"code\":\"FRSC\",\"montant\":\"750.5\"},{\"code\":\"FRSC\",\"montant\":1},{\"code\":\"BUS\"},{\"code\":\"X\",\"montant\":\"abc\"}]"));
    EXPECT_EQ(Service::netDansBareme(l, QStringLiteral("FRSC")), 750.5);
    EXPECT_EQ(Service::netDansBareme(l, QStringLiteral("BUS")), 0.0);
    EXPECT_EQ(Service::netDansBareme(l, QStringLiteral("X")), 0.0);
    // Codes are matched with their case. An unknown code gives an empty optional, while a known
    // code whose amount is missing or unreadable gives 0.0, so a caller can tell a fee that is not
    // in the scale from one that costs nothing.
    EXPECT_FALSE(Service::netDansBareme(l, QStringLiteral("frsc")).has_value());
}

TEST(BaremeInscription, LaFusionGardeLaBaseSaufSiElleEstRemplacee)
{
    const QVariantMap remise{{"plein", 1000}, {"remise_type", "pct"}, {"remise_val", 50}};
    const QVariantList base{ligneBaremeIns("FRSC", 500, remise), ligneBaremeIns("BUS", 40)};
    // The addition holds one code the base already has, one line without a code and one new code,
    // so a single merge covers the three outcomes: conflict, rejection and append.
    const QVariantList ajout{ligneBaremeIns("FRSC", 1000), ligneBaremeIns("", 5), ligneBaremeIns("LABO", 20)};

    const QVariantList garde = Service::fusionnerBareme(base, ajout, false);
    // The line without a code is gone and LABO comes after the base lines. FRSC keeps the base
    // amount of 500 and its discount, because the flag is false and the addition's 1000 does not
    // win.
    EXPECT_EQ(codesBaremeIns(garde), QStringList({"FRSC", "BUS", "LABO"}));
    EXPECT_EQ(garde[0].toMap().value("montant").toDouble(), 500);
    EXPECT_EQ(garde[0].toMap().value("remise_type").toString(), QStringLiteral("pct"));

    // With the flag true, FRSC keeps its first place but its whole line is swapped, not merged
    // field by field. The amount goes from 500 to 1000 and the discount keys disappear with the
    // old line; if they survived, they would describe a discount the new amount does not include.
    const QVariantList remplace = Service::fusionnerBareme(base, ajout, true);
    EXPECT_EQ(codesBaremeIns(remplace), QStringList({"FRSC", "BUS", "LABO"}));
    EXPECT_EQ(remplace[0].toMap().value("montant").toDouble(), 1000);
    EXPECT_FALSE(remplace[0].toMap().contains("remise_type"));

    // Two base lines of one code: one line, at the first place, with the second's content.
    const QVariantList doubles = Service::fusionnerBareme({ligneBaremeIns("BUS", 10), ligneBaremeIns("FRSC", 300), ligneBaremeIns("BUS", 15)}, {}, false);
    // The addition is empty and the flag is false, so this folding does not depend on either: the
    // flag settles base against addition, not repeats inside the base. BUS 10, FRSC 300, BUS 15
    // becomes BUS 15, FRSC 300.
    EXPECT_EQ(codesBaremeIns(doubles), QStringList({"BUS", "FRSC"}));
    EXPECT_EQ(doubles[0].toMap().value("montant").toDouble(), 15);
}

TEST(BaremeInscription, LeNetApresRemiseSArrondiAuCentimeEtNeDescendPasSousZero)
{
    struct Cas {
        const char* type;
        double plein, valeur, net;
    };
    // A discount can neither push the net below zero nor raise it: 150 % of 1000 gives 0 and -10 %
    // leaves 1000. 12.5 % of 1000 takes off 125 and leaves 875; 33.333 % of 100 leaves 66.667,
    // rounded to 66.67. An unknown or empty type ignores the value and returns the full price.
    for (const Cas& c : {Cas{"gratuit", 1000, 30, 0}, Cas{"pct", 1000, 150, 0}, Cas{"pct", 1000, -10, 1000}, Cas{"pct", 1000, 12.5, 875},
                         Cas{"montant", 100, 250, 0}, Cas{"montant", 100, 30.25, 69.75}, Cas{"inconnu", 100, 30, 100}, Cas{"", 100, 30, 100},
                         // 0.995 is held just below its half cent: it reads 0.99, as its two-decimal text does.
                         Cas{"pct", 1, 0.5, 0.99}, Cas{"pct", 100, 33.333, 66.67}})
        EXPECT_DOUBLE_EQ(Service::netApresRemise(QString::fromLatin1(c.type), c.plein, c.valeur), c.net) << c.type << " " << c.plein << " " << c.valeur;
}

TEST(BaremeInscription, LeLibelleDeLaRemise)
{
    struct Cas {
        QVariantMap ligne;
        QString attendu;
    };
    // The value may be a number or text. A percentage shows at most one decimal here, so 50 stays
    // "50" and 12.34 becomes "12.3", while an amount always shows two, followed directly by the
    // currency if the line has one. A full waiver ignores its value, and an unknown or missing
    // type has no label.
    for (const Cas& c : {Cas{{{"remise_type", "gratuit"}, {"remise_val", 40}}, QStringLiteral("Gratuité")},
                         Cas{{{"remise_type", "pct"}, {"remise_val", 50}}, QStringLiteral("Bourse 50 %")},
                         Cas{{{"remise_type", "pct"}, {"remise_val", "12.34"}}, QStringLiteral("Bourse 12.3 %")},
                         Cas{{{"remise_type", "pct"}, {"remise_val", 12.5}}, QStringLiteral("Bourse 12.5 %")},
                         Cas{{{"remise_type", "montant"}, {"remise_val", 5000}, {"devise", "USD"}}, QStringLiteral("Réduction 5000.00USD")},
                         Cas{{{"remise_type", "montant"}, {"remise_val", "7.5"}}, QStringLiteral("Réduction 7.50")},
                         Cas{{{"remise_type", "autre"}, {"remise_val", 5}}, QString()}, Cas{{{"montant", 5}}, QString()}})
        EXPECT_EQ(Service::libelleRemise(c.ligne), c.attendu) << c.attendu.toStdString();
}

TEST(BaremeInscription, LeFiltreDAffichageSuitLeDernierTypeDuCodeEtLeModeStrict)
{
    // The later fee type of a code is the one that counts; with `strict`, a type limited to some
    // classes no longer concerns a learner whose class is unknown.
    const Lignes types{{{"code", "LABO"}, {"portee_classes", "6B"}}, {{"code", "LABO"}, {"portee_classes", "5A"}},
                       {{"code", "CLUB"}, {"portee_classes", "5A"}}, {{"code", "BUS"}, {"portee_classes", " , "}}};
    // FRSC and ANCIEN have no entry in the fee types, yet they fare differently below: the school
    // fee is shown in each case, while ANCIEN, a code no type describes, is shown only when
    // `strict` is false.
    const QVariantList bareme{ligneBaremeIns("FRSC", 100), ligneBaremeIns("LABO", 10), ligneBaremeIns("CLUB", 10), ligneBaremeIns("BUS", 5), ligneBaremeIns("ANCIEN", 5)};
    // The only payment is 2 on CLUB, a fee limited to 5A. It makes CLUB appear for a 6B learner
    // even in strict mode, so a fee already paid does not vanish from his page.
    const QHash<QString, double> rien, paye{{QStringLiteral("CLUB"), 2}};
    const QSet<QString> alias{QStringLiteral("6B")};
    struct Cas {
        QString classe;
        bool strict;
        QHash<QString, double> payes;
        QStringList codes;
    };
    // For 6B, LABO is hidden although its first type names 6B, since the later one names 5A. The
    // scope " , " of BUS names no class, so BUS is shown to a learner of 6B or 5A; but it is not
    // empty text either, so with an unknown class in strict mode BUS is hidden too and only FRSC
    // remains.
    for (const Cas& c : {Cas{"6B", true, rien, {"FRSC", "BUS"}}, Cas{"6B", false, rien, {"FRSC", "BUS", "ANCIEN"}},
                         Cas{"5A", true, rien, {"FRSC", "LABO", "CLUB", "BUS"}}, Cas{"", true, rien, {"FRSC"}},
                         Cas{"", false, rien, {"FRSC", "LABO", "CLUB", "BUS", "ANCIEN"}}, Cas{"6B", true, paye, {"FRSC", "CLUB", "BUS"}}})
        EXPECT_EQ(codesBaremeIns(Service::filtrerBaremeAffichage(bareme, c.classe == QLatin1String("6B") ? alias : QSet<QString>{c.classe}, c.classe,
                                                          types, false, c.payes, c.strict)),
                  c.codes)
            << c.classe.toStdString() << " strict " << c.strict;
}

// Runs each of its tests twice, with the parameter false for the local database and true for the
// school script on the demo server. A test seeds its rows first, calls `mode()`, then creates its
// service, and reads results back through `inscription()` so that the same expectations hold in
// both modes.
class ServiceInscriptions : public AvecEcole, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        // The current year decides which enrolment counts as present or past in the tests below,
        // and the name "Agent" is what written enrolments must carry in their `user` field.
        prefs().setString("annee", "2025-2026");
        prefs().setString("nom", "Agent");
        // Each year has a name and a code. Learners may hold their year of entry in either form,
        // so the tests on new learners and on `_codeAnnee` need both rows.
        semerReference(QStringLiteral("anneescolaire"), "2025-2026", "A26");
        semerReference(QStringLiteral("anneescolaire"), "2024-2025", "A25");
    }

    // Puts the mode in place after the rows are seeded, as a screen would find it.
    void mode() { enLigne(GetParam()); }

    // The two modes write to different places: locally the rows are in the device's table, online
    // in the demo server's store for this merchant. The count must look where the current mode
    // writes.
    int nombreInscriptions()
    {
        if (!GetParam()) return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM inscriptions_ecole")).value(0).value("n").toInt();
        return int(demo::lignesStockees(serveur(), QStringLiteral("inscriptions_ecole"), idm).size());
    }

    // Reads through a new service, so nothing the writing instance may still hold can answer for
    // the store. A missing enrolment comes back as an empty map, which makes the value checks fail
    // instead of dereferencing an empty optional.
    QVariantMap inscription(const QString& annee, const QString& matricule)
    {
        Service s;
        const auto i = attendre(s.getInscription(annee, matricule));
        return i.value_or(QVariantMap());
    }

    // Seeds a complete, ordinary enrolment: re-enrolled in 6B, fee 1000, nothing paid. A test
    // gives in `plus` only what matters to it, and those entries replace the defaults. Call it
    // before `mode()`, like the other seeding.
    void semerInscription(const QString& matricule, const QString& annee, const QVariantMap& plus)
    {
        QVariantMap l{{"matricule", matricule}, {"annee_scolaire", annee}, {"nom_complet", "Kabila Jean"}, {"classe", "6B"},
                      {"statut", "inscrit"}, {"type_inscription", "reinscription"}, {"frais_total", 1000.0}, {"montant_paye", 0.0},
                      {"source", "saisie"}};
        for (auto it = plus.cbegin(); it != plus.cend(); ++it) l.insert(it.key(), it.value());
        semer(QStringLiteral("inscriptions_ecole"), l);
    }
};

TEST_P(ServiceInscriptions, UneInscriptionNeuvePrendSesValeursParDefautPuisNeChangeQueCeQuiEstDonne)
{
    mode();
    Service s;
    // Without a learner or without a year there is no enrolment to identify: the call returns an
    // empty key and writes nothing, which the count of 0 confirms.
    EXPECT_EQ(attendre(s.upsertInscription("2025-2026", "", "saisie")), QString());
    EXPECT_EQ(attendre(s.upsertInscription("", "M1", "saisie")), QString());
    EXPECT_EQ(nombreInscriptions(), 0);

    // Only the name, class and fee are given. The status, the enrolment type, the date, the paid
    // total and the user checked below must therefore come from the service's own defaults.
    ChampsInscription c;
    c.nomComplet = QStringLiteral("Kabila Jean");
    c.classe = QStringLiteral("6B");
    c.fraisTotal = 1500;
    const QString iu = attendre(s.upsertInscription("2025-2026", "M1", "saisie", c));
    // The new key is "INS" followed by exactly twelve digits. The same value must be returned and
    // stored, because later calls for this learner and year answer with it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^INS\\d{12}$")).match(iu).hasMatch()) << iu.toStdString();
    QVariantMap i = inscription("2025-2026", "M1");
    EXPECT_EQ(i.value("iu").toString(), iu);
    EXPECT_EQ(i.value("statut").toString(), QStringLiteral("inscrit"));
    EXPECT_EQ(i.value("type_inscription").toString(), QStringLiteral("reinscription"));
    EXPECT_EQ(i.value("date_inscription").toString().size(), 10);
    EXPECT_EQ(i.value("frais_total").toDouble(), 1500);
    EXPECT_EQ(i.value("montant_paye").toDouble(), 0);
    EXPECT_EQ(i.value("user").toString(), QStringLiteral("Agent"));
    EXPECT_EQ(i.value("source").toString(), QStringLiteral("saisie"));
    if (!GetParam()) {
        EXPECT_EQ(i.value("etat").toString(), QStringLiteral("no"));
        EXPECT_TRUE(i.value("date_creation").toString().contains(QLatin1Char('T')));
    }

    // Again with another source and only a status: the key, class, fee and first source stay.
    ChampsInscription d;
    d.statut = QStringLiteral("promu");
    // The enrolment is found by year and learner, so this call updates it and returns the first
    // key. Fields left unset in `d` mean "do not touch", not "clear", and the source "remise" does
    // not replace the "saisie" recorded at creation.
    EXPECT_EQ(attendre(s.upsertInscription("2025-2026", "M1", "remise", d)), iu);
    i = inscription("2025-2026", "M1");
    EXPECT_EQ(i.value("statut").toString(), QStringLiteral("promu"));
    EXPECT_EQ(i.value("classe").toString(), QStringLiteral("6B"));
    EXPECT_EQ(i.value("nom_complet").toString(), QStringLiteral("Kabila Jean"));
    EXPECT_EQ(i.value("frais_total").toDouble(), 1500);
    EXPECT_EQ(i.value("source").toString(), QStringLiteral("saisie"));
    EXPECT_EQ(nombreInscriptions(), 1);
    // Looks for an enrolment request that carries the fee as the text "1500.0". Requests without
    // the field are skipped, since an update that leaves the fee alone need not send it.
    if (GetParam()) {
        // Amounts travel in their decimal form.
        const auto envois = requetesVers(QStringLiteral("api_ecole_mobile.php"));
        bool vu = false;
        for (const auto& r : envois)
            if (r.champ(QStringLiteral("action")) == QLatin1String("upsert_inscription") && r.champs.contains(QStringLiteral("frais_total")))
                vu = vu || r.champ(QStringLiteral("frais_total")) == QLatin1String("1500.0");
        EXPECT_TRUE(vu);
    }
}

TEST_P(ServiceInscriptions, LeTotalPayeNeTouchePasLeResteEtCreeLInscriptionManquante)
{
    const QString bareme = baremeEnJson({ligneBaremeIns("FRSC", 1000)});
    semerInscription("M1", "2025-2026", {{"frais_detail", bareme}, {"section", "SC"}, {"statut", "promu"}});
    // Locally the total given is the sum of the rows it counts, which the database keeps.
    semerPaiement("M1", 300, "2025-2026", "TRANS");
    // This payment belongs to a year for which M1 has no enrolment; the second half of the test
    // relies on that absence.
    semerPaiement("M1", 80, "2024-2025");
    mode();
    Service s;
    attendre(s.majMontantPaye("2025-2026", "M1", 300));
    QVariantMap i = inscription("2025-2026", "M1");
    EXPECT_EQ(i.value("montant_paye").toDouble(), 300);
    EXPECT_EQ(i.value("user").toString(), QStringLiteral("Agent"));
    // Compares each field with its seeded value, looked up under the same name. Updating a total
    // must not put the creation defaults back: the status, for example, has to stay "promu" and
    // not return to "inscrit".
    for (const char* c : {"classe", "section", "statut", "type_inscription", "source", "frais_detail", "nom_complet"})
        EXPECT_EQ(texteOuVide(i.value(c)),
                  QVariantMap({{"classe", "6B"}, {"section", "SC"}, {"statut", "promu"}, {"type_inscription", "reinscription"}, {"source", "saisie"},
                               {"frais_detail", bareme}, {"nom_complet", "Kabila Jean"}})
                      .value(c)
                      .toString())
            << c;
    EXPECT_EQ(i.value("frais_total").toDouble(), 1000);

    // With no enrolment for 2024-2025, the call creates one from the little it knows. The source
    // is "paiement", the paid total is 80, the fee is 0 and the class stays empty, because year,
    // learner and amount are all it receives.
    attendre(s.majMontantPaye("2024-2025", "M1", 80));
    i = inscription("2024-2025", "M1");
    EXPECT_EQ(i.value("source").toString(), QStringLiteral("paiement"));
    EXPECT_EQ(i.value("type_inscription").toString(), QStringLiteral("reinscription"));
    EXPECT_EQ(i.value("frais_total").toDouble(), 0);
    EXPECT_EQ(i.value("montant_paye").toDouble(), 80);
    EXPECT_EQ(texteOuVide(i.value("classe")), QString());
}

TEST_P(ServiceInscriptions, LesLecturesFiltrentParStatutEtLeParcoursCommenceParLaDerniereAnnee)
{
    semerInscription("M1", "2024-2025", {{"statut", "promu"}});
    semerInscription("M1", "2025-2026", {});
    semerInscription("M2", "2025-2026", {{"statut", "parti"}, {"nom_complet", "Amani Paul"}});
    // This row holds "1" in both `statut` and `status`. Three rows exist for the year, but the
    // list read without a status filter returns two, M1 and the departed M2; M3 is left out.
    semerInscription("M3", "2025-2026", {{"statut", "1"}, {"status", "1"}});
    mode();
    Service s;
    const Lignes partis = attendre(s.getInscriptions("2025-2026", {}, {}, {}, {}, QStringLiteral("parti")));
    ASSERT_EQ(partis.size(), 1);
    EXPECT_EQ(partis[0].value("matricule").toString(), QStringLiteral("M2"));
    EXPECT_EQ(attendre(s.getInscriptions("2025-2026", {})).size(), 2);
    // The older year was seeded first, so the order expected here, latest year first, cannot come
    // from the order of insertion.
    const Lignes parcours = attendre(s.getParcours("M1"));
    ASSERT_EQ(parcours.size(), 2);
    EXPECT_EQ(parcours[0].value("annee_scolaire").toString(), QStringLiteral("2025-2026"));
    EXPECT_EQ(parcours[1].value("annee_scolaire").toString(), QStringLiteral("2024-2025"));
}

TEST_P(ServiceInscriptions, LeBaremeDeLAnneeNEstEnregistreQueQuandSonNombreDeLignesChange)
{
    // The seeded learners are re-enrolled in 6B, so of these types only BUS concerns them: LABO is
    // for 5A and NOUV for new learners. With the school fee, the computed scale has two lines,
    // FRSC and BUS.
    const Lignes types{{{"code", "BUS"}, {"nom", "Transport"}, {"montant", "40"}, {"devise", "USD"}},
                       {{"code", "LABO"}, {"nom", "Laboratoire"}, {"montant", 25}, {"portee_classes", "5A"}},
                       {{"code", "NOUV"}, {"nom", "Accueil"}, {"montant", 10}, {"public_cible", "nouveaux"}}};
    // M1: every computed code already stored (with other amounts). M2: the school fee twice.
    // M3: a past year holding only the school fee.
    semerInscription("M1", "2025-2026", {{"frais_detail", baremeEnJson({ligneBaremeIns("FRSC", 900), ligneBaremeIns("BUS", 35)})}});
    semerInscription("M2", "2025-2026", {{"frais_detail", baremeEnJson({ligneBaremeIns("FRSC", 900), ligneBaremeIns("BUS", 35), ligneBaremeIns("FRSC", 950)})}});
    semerInscription("M3", "2024-2025", {{"frais_detail", baremeEnJson({ligneBaremeIns("FRSC", 800)})}});
    mode();
    Service s;
    // Remembers how many requests the script has already received, so that `ecritures` counts only
    // the enrolment writes that follow the seeding and the change of mode.
    const int avant = int(serveur().requetesVers(QStringLiteral("/zolt/mob/api_ecole_mobile.php")).size());
    auto ecritures = [&] {
        int n = 0;
        const auto r = serveur().requetesVers(QStringLiteral("/zolt/mob/api_ecole_mobile.php"));
        for (int k = avant; k < r.size(); ++k) n += r[k].champ(QStringLiteral("action")) == QLatin1String("upsert_inscription");
        return n;
    };
    const QString stocke1 = inscription("2025-2026", "M1").value("frais_detail").toString();

    // The stored scale has two lines and so has the merged one, so nothing is written. The stored
    // amounts win: BUS stays at 35 although its type now says 40, and the column is compared as
    // text to show it did not move.
    QVariantList b = attendre(s.baremeAnnee("2025-2026", types, "M1", 1000));
    EXPECT_EQ(codesBaremeIns(b), QStringList({"FRSC", "BUS"}));
    EXPECT_EQ(b[1].toMap().value("montant").toDouble(), 35);
    EXPECT_EQ(inscription("2025-2026", "M1").value("frais_detail").toString(), stocke1);

    // The repeated code folds into one line: the scale is stored back with one line fewer.
    b = attendre(s.baremeAnnee("2025-2026", types, "M2", 1000));
    EXPECT_EQ(codesBaremeIns(b), QStringList({"FRSC", "BUS"}));
    // FRSC was stored at 900 and then at 950; the last line gives the content. Three lines became
    // two, and that change in number is what triggers the write checked next.
    EXPECT_EQ(b[0].toMap().value("montant").toDouble(), 950);
    EXPECT_EQ(codesBaremeIns(Service::decoderBareme(inscription("2025-2026", "M2").value("frais_detail").toString())), QStringList({"FRSC", "BUS"}));

    // A past year: as stored, even though fee types would concern the learner now.
    EXPECT_EQ(codesBaremeIns(attendre(s.baremeAnnee("2024-2025", types, "M3", 1000))), QStringList({"FRSC"}));
    // Without fee types the stored scale as it is; with an empty list the school fee is added.
    EXPECT_TRUE(attendre(s.baremeAnnee("2025-2026", std::nullopt, "M9", 1000)).isEmpty());
    EXPECT_EQ(codesBaremeIns(attendre(s.baremeAnnee("2025-2026", Lignes{}, "M9", 1000))), QStringList({"FRSC"}));

    // No enrolment: the school fee and the concerned types, nothing stored.
    b = attendre(s.baremeAnnee("2025-2026", types, "M9", 1000));
    // M9 has no enrolment, so his class is unknown and LABO, limited to 5A, is not ruled out. NOUV
    // still is: an unknown learner is not taken for a new one.
    EXPECT_EQ(codesBaremeIns(b), QStringList({"FRSC", "BUS", "LABO"}));
    // No stored line exists to take precedence, so BUS has its type's amount, 40, given as text.
    EXPECT_EQ(b[1].toMap().value("montant").toDouble(), 40);
    // Reading a scale must not create the enrolment it was computed for.
    EXPECT_FALSE(attendre(s.getInscription("2025-2026", "M9")).has_value());
    // Of all the calls above, only the one for M2 changed the number of lines, so the script
    // received a single write.
    if (GetParam()) EXPECT_EQ(ecritures(), 1);
}

TEST_P(ServiceInscriptions, UneRemiseSansGenreEstRetiree)
{
    semerApprenant("M1", "Kabila", "Jean", {{"tot_frais", 1000.0}});
    // The source is seeded empty on purpose: the discount then fills it with "remise", whereas a
    // source already set is kept, as the first test of this fixture shows.
    semerInscription("M1", "2025-2026", {{"frais_detail", baremeEnJson({ligneBaremeIns("FRSC", 1000)})}, {"source", ""}});
    mode();
    Service s;
    // 50 % of 1000 leaves 500 as the line's amount. The full price must be kept beside it, since
    // the removal below has nothing else in the line to restore the amount from.
    auto r = attendre(s.appliquerRemiseLigne("2025-2026", {}, "FRSC", "M1", "Bourse", 50, QStringLiteral("pct")));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->value(0).toMap().value("montant").toDouble(), 500);
    EXPECT_EQ(inscription("2025-2026", "M1").value("source").toString(), QStringLiteral("remise"));
    r = attendre(s.appliquerRemiseLigne("2025-2026", {}, "FRSC", "M1", "", 0, QString()));
    ASSERT_TRUE(r.has_value());
    // Reads the stored scale, not the returned one, to prove the removal was saved. The amount is
    // back at 1000 and the discount keys are gone altogether, not merely emptied.
    const QVariantMap l = Service::decoderBareme(inscription("2025-2026", "M1").value("frais_detail").toString()).value(0).toMap();
    EXPECT_EQ(l.value("montant").toDouble(), 1000);
    for (const char* c : {"plein", "remise_type", "remise_val", "motif"}) EXPECT_FALSE(l.contains(c)) << c;
}

TEST_P(ServiceInscriptions, LAnneeDEntreeTenueParSonCodeFaitUnNouveau)
{
    mode();
    Service s;
    struct Cas {
        const char* code;
        const char* entree;
        const char* type;
    };
    // The current year is 2025-2026, whose code is A26. An entry year held as that code or as that
    // name makes the learner new; last year's code, or no entry year, makes him a re-enrolment.
    for (const Cas& c : {Cas{"N1", "A26", "nouveau"}, Cas{"N2", "2025-2026", "nouveau"}, Cas{"N3", "A25", "reinscription"}, Cas{"N4", "", "reinscription"}}) {
        // The learner's paid school fee, as his rows give it locally.
        semerPaiement(QString::fromLatin1(c.code), 100, "2025-2026");
        // The fee arrives as the text "1200" and must be stored as a number, and the empty
        // `postnom` must not leave a double space in the full name.
        attendre(s.assurerInscriptionCourante({{"code", c.code}, {"nom", "Kabila"}, {"postnom", ""}, {"prenom", "Jean"}, {"annee_entree", c.entree},
                                               {"classe", "6B"}, {"tot_frais", "1200"}, {"paye", 100}}));
        const QVariantMap i = inscription("2025-2026", QString::fromLatin1(c.code));
        EXPECT_EQ(i.value("type_inscription").toString(), QString::fromLatin1(c.type)) << c.code;
        EXPECT_EQ(i.value("nom_complet").toString(), QStringLiteral("Kabila Jean"));
        EXPECT_EQ(i.value("source").toString(), QStringLiteral("saisie"));
        EXPECT_EQ(i.value("frais_total").toDouble(), 1200);
        EXPECT_EQ(i.value("montant_paye").toDouble(), 100);
    }
}

TEST_P(ServiceInscriptions, LesNomsDUneClasseEtLeCodeDUneAnnee)
{
    semerReference(QStringLiteral("classes"), "6ème A", "C6A");
    semerReference(QStringLiteral("classes"), "5ème B", "C5B");
    mode();
    Service s;
    struct Cas {
        QString valeur;
        QSet<QString> noms;
    };
    // The name matches ignoring case, not accents.
    for (const Cas& c : {Cas{"6eme a", {"6eme a"}}, Cas{" 6ème a ", {"6ème a", "C6A", "6ème A"}}, Cas{"C6A", {"C6A", "6ème A"}}, Cas{"  ", {}},
                         Cas{"c6a", {"c6a"}}})
        EXPECT_EQ(attendre(s.aliasClasse(c.valeur)), c.noms) << c.valeur.toStdString();
    EXPECT_EQ(attendre(s._codeAnnee("2024-2025")), QStringLiteral("A25"));
    // The year must be given by its full name: part of it matches nothing and gives an empty code.
    EXPECT_EQ(attendre(s._codeAnnee("2024")), QString());
}

TEST_P(ServiceInscriptions, LaReparationDesFraisSuitLeNetDuBaremeUneFoisEtLocalementSeulement)
{
    semerApprenant("M1", "Kabila", "Jean", {{"tot_frais", 1000.0}});
    semerApprenant("M2", "Amani", "Paul", {{"tot_frais", 700.0}});
    // 600 is the net of 1000 after 40 %, while the learner's record still says 1000. M2's scale
    // has no school fee line, so there is no net to copy and his 700 must stay.
    semerInscription("M1", "2025-2026", {{"frais_detail", baremeEnJson({ligneBaremeIns("FRSC", 600, {{"plein", 1000}, {"remise_type", "pct"}, {"remise_val", 40}})})}});
    semerInscription("M2", "2025-2026", {{"frais_detail", baremeEnJson({ligneBaremeIns("BUS", 30)})}});
    mode();
    Service s;
    attendre(s.backfillTotFraisNet());
    // Reads the device's own table in both modes, since the repair is meant to touch only local
    // rows.
    auto totFrais = [&](const char* code) {
        return bdd().rawQuery(QStringLiteral("SELECT tot_frais FROM apprenants WHERE code=?"), {code}).value(0).value("tot_frais").toDouble();
    };
    const auto drapeau = prefs().getBool(QStringLiteral("backfill_totfrais_net_v1"));
    // Online, neither the amounts nor the flag change; with the flag still absent, a later local
    // run can do the repair.
    if (GetParam()) {
        EXPECT_EQ(totFrais("M1"), 1000);
        EXPECT_FALSE(drapeau.has_value());
        return;
    }
    EXPECT_EQ(totFrais("M1"), 600);
    EXPECT_EQ(totFrais("M2"), 700);
    EXPECT_EQ(drapeau, true);
    // Once done, a later change of the scale is not repaired again.
    bdd().update(QStringLiteral("apprenants"), {{"tot_frais", 1000.0}}, QStringLiteral("code='M1'"));
    // A new instance has no memory of the first run, so only the stored flag can stop it from
    // bringing M1 back to 600.
    Service autre;
    attendre(autre.backfillTotFraisNet());
    EXPECT_EQ(totFrais("M1"), 1000);
}

// Uses the base fixture directly, and so does without the `annee` preference that
// ServiceInscriptions sets. The scale would give 600, but the record stays at 1000 and the flag
// stays unset, so the repair is not marked as done.
TEST_F(AvecEcole, LaReparationDesFraisAttendUneAnneeCourante)
{
    semerApprenant("M1", "Kabila", "Jean", {{"tot_frais", 1000.0}});
    semer(QStringLiteral("inscriptions_ecole"), {{"matricule", "M1"}, {"annee_scolaire", "2025-2026"}, {"frais_detail", baremeEnJson({ligneBaremeIns("FRSC", 600)})}});
    Service s;
    attendre(s.backfillTotFraisNet());
    EXPECT_EQ(bdd().rawQuery(QStringLiteral("SELECT tot_frais FROM apprenants WHERE code='M1'")).value(0).value("tot_frais").toDouble(), 1000);
    EXPECT_FALSE(prefs().getBool(QStringLiteral("backfill_totfrais_net_v1")).has_value());
}

TEST_F(AvecEcole, LeRecuLitLeNetDuFraisDansLeBaremeDeLInscription)
{
    // A school-fee receipt owes the net of the learner's scale of that year, not his yearly fee.
    semerApprenant("M1", "Kabila", "Jean", {{"tot_frais", 1000.0}});
    // The scale holds a stray number and an amount written as text: the receipt has to read it as
    // leniently as the enrolment service does.
    semer(QStringLiteral("inscriptions_ecole"),
          {{"matricule", "M1"}, {"annee_scolaire", "2025-2026"},
           {"frais_detail", QStringLiteral("[3, {\"code\":\"FRSC\",\"montant\":\"600.5\",\"plein\":1000,\"remise_type\":\"montant\"}]")}});
    // In a school payment, `operation` holds the school year and `barcode` the learner's
    // matricule. These two values lead from the receipt to the right enrolment.
    semer(QStringLiteral("ventes"), {{"facture", "FS1"}, {"id_categorie", "FRSC"}, {"operation", "2025-2026"}, {"barcode", "M1"}, {"tot_pv", 100.0},
                                     {"pv", 100.0}, {"qte", 1}});
    const FactureContext c = attendre(chargerContexteLocal(bdd(), CleFacture{{}, QStringLiteral("FS1"), idm, {}, idsuc, QStringLiteral("ECOLE"), {}}));
    // The net of 600.5 less the 100 paid leaves 500.5. Had the yearly fee been used, the balance
    // would be 900.
    EXPECT_DOUBLE_EQ(c.totalAPayer, 600.5);
    EXPECT_DOUBLE_EQ(c.totalPaye, 100);
    EXPECT_DOUBLE_EQ(c.soldeFrais, 500.5);
}

TEST_F(AvecEcole, UnPaiementDejaLaNEstEcritQuUneFoisEtLaCleDUnAutreMarchandNeLeRetientPas)
{
    prefs().setString("annee", "2025-2026");
    semerApprenant("M1", "Kabila", "Jean");
    semer(QStringLiteral("inscriptions_ecole"), {{"matricule", "M1"}, {"annee_scolaire", "2025-2026"}});
    // Another merchant's row on this device happens to hold the same row key.
    bdd().insert(QStringLiteral("ventes"), {{"iu", "K1"}, {"idm", "M9"}, {"id_suc", idsuc}, {"barcode", "P1"}, {"pv", 5.0}, {"status", "0"}});
    const QVariantMap ligne{{"iu", "K1"},       {"idm", idm},           {"id_suc", idsuc}, {"barcode", "M1"}, {"operation", "2025-2026"},
                            {"id_categorie", "FRSC"}, {"id_produit", "FRSC"}, {"pv", 40.0},    {"tot_pv", 40.0},  {"qte", 1},
                            {"status", 0},      {"nature", "PAIEMENT FRAIS"}, {"facture", "FS1"}, {"date_operation", "2025-10-01"}};
    Service s;
    // The result tells whether the row was written: true the first time, false once this merchant
    // already has a row with that key.
    EXPECT_TRUE(s.enregistrerPaiementLocal(ligne));
    // Confirmed again (the register's check and the page's own), it is there already.
    EXPECT_FALSE(s.enregistrerPaiementLocal(ligne));
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE iu = 'K1' AND idm = ?"), {idm}).toInt(), 1);
    // Two rows share K1, one for each merchant: the other merchant's row neither blocked this
    // payment nor was replaced by it.
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE iu = 'K1'")).toInt(), 2);
    // Both totals, on the enrolment and on the learner, are 40 and not 80: the second confirmation
    // did not count the payment twice.
    EXPECT_DOUBLE_EQ(bdd().db().scalaire(QStringLiteral("SELECT montant_paye FROM inscriptions_ecole WHERE matricule = 'M1'")).toDouble(), 40);
    EXPECT_DOUBLE_EQ(bdd().db().scalaire(QStringLiteral("SELECT paye FROM apprenants WHERE code = 'M1'")).toDouble(), 40);
}

TEST_F(AvecEcole, LesRefusDuScriptRemontentSaufPourLeTotalPaye)
{
    prefs().setString("annee", "2025-2026");
    semer(QStringLiteral("inscriptions_ecole"), {{"matricule", "M1"}, {"annee_scolaire", "2025-2026"}, {"montant_paye", 10.0}});
    enLigne(true);
    const QString script = QStringLiteral("/zolt/mob/api_ecole_mobile.php");
    struct Cas {
        demo::Reponse reponse;
        QString attendu;
    };
    // Three ways the script can refuse: an HTTP failure, valid JSON that is an array where an
    // object is expected, and an error carrying its own message. Each must reach the caller with
    // its own text.
    for (const Cas& c : QList<Cas>{{demo::Reponse::brut("oops", "text/plain", 500), QStringLiteral("HTTP 500")},
                                   {demo::Reponse::brut("[]", "application/json"), QStringLiteral("Réponse invalide")},
                                   {demo::Reponse::erreur(QStringLiteral("Base indisponible")), QStringLiteral("Base indisponible")}}) {
        serveur().forcer(script, c.reponse);
        Service s;
        const std::function<void()> operations[] = {
            [&] { attendre(s.upsertInscription("2025-2026", "M1", "saisie")); },
            [&] { attendre(s.getParcours("M1")); },
            [&] { attendre(s.baremeAnnee("2025-2026", Lignes{}, "M1", 100)); },
            [&] { attendre(s.appliquerBareme("2025-2026", {}, true, {ligneBaremeIns("FRSC", 5)})); },
            [&] { attendre(s.assurerInscriptionCourante({{"code", "M2"}})); },
        };
        for (const auto& op : operations) {
            try {
                op();
                // Reached only when the operation returns without throwing. ADD_FAILURE records
                // the failure and goes on, so the remaining operations are still tried.
                ADD_FAILURE() << c.attendu.toStdString();
            } catch (const ErreurEcole& e) {
                EXPECT_EQ(e.message(), c.attendu);
            }
        }
        // The paid total is the exception: the same refusal must not reach the caller, so that a
        // failed update of the total does not interrupt what called it.
        EXPECT_NO_THROW(attendre(s.majMontantPaye("2025-2026", "M1", 99)));
    }
    // The forced answer must be lifted before the last read, or that read would be refused as
    // well.
    serveur().nePlusForcer(script);
    Service s;
    // The total is still the seeded 10: the three attempts to set 99 raised nothing, but they
    // stored nothing either.
    EXPECT_EQ(attendre(s.getInscription("2025-2026", "M1"))->value("montant_paye").toDouble(), 10);
}

// Names the two runs Local and EnLigne in the test output. Without this function GoogleTest would
// number them 0 and 1; the names must be distinct and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, ServiceInscriptions, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? std::string("EnLigne") : std::string("Local"); });
}
}
