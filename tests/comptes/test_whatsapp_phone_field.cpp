// The telephone field with its country picker: international form, validity, reading an
// initial number, the country search and the widget's own checks.
#include "components/feuille_bas.h"
#include "components/whatsapp_phone_field.h"
#include "pilotage_ecrans.h"
#include <QLabel>
#include <QListWidget>
#include <QToolButton>

namespace zolt::test {
namespace {

// Written without prefix so that each case below shows which one it adds: 0, 00243, +243 or none.
const QString N = QStringLiteral("812345678");   // a national number of nine digits
const QString F = QStringLiteral("612345678");   // a French one

TEST(NumeroWhatsapp, FormeInternationale)
{
    // Separators and leading zeros go first, then the dial code is added unless the digits already
    // begin with it: "(081) 234-56.78" becomes 0812345678, 812345678, then 243812345678. Input
    // without a digit gives an empty result, but "000" has digits, loses them all as leading zeros
    // and still gets the bare 243.
    const struct {
        QString indicatif, saisi, attendu;
    } cas[] = {
        {"243", "0" + N, "243" + N},
        {"243", "+243" + N, "243" + N},
        {"243", "+243 812 345 678", "243" + N},
        {"243", "00243" + N, "243" + N},
        {"243", N, "243" + N},
        {"243", "0033" + F, "24333" + F},   // the country is never guessed from what is typed
        {"33", "0" + F, "33" + F},
        {"243", "(081) 234-56.78", "243" + N},
        {"243", "", ""},
        {"243", "+ - ()", ""},
        {"243", "000", "243"},
    };
    for (const auto& c : cas) EXPECT_EQ(normalizeWhatsappNumber(c.indicatif, c.saisi), c.attendu) << c.saisi.toStdString();
}

TEST(NumeroWhatsapp, SansAccents)
{
    EXPECT_EQ(_stripAccents("Côte d'Ivoire"), "cote d'ivoire");
    // Ligatures become a single letter, Œ an o and Æ an a, so three characters stay three.
    EXPECT_EQ(_stripAccents("ŒÆÉ"), "oae");
}

TEST(NumeroWhatsapp, TableEtRecherche)
{
    const auto& t = tableDesPays();
    // The count is pinned here and again in the "+" search below; adding or removing a country
    // means changing both.
    EXPECT_EQ(t.size(), 195);
    const auto noms = [](const QList<Country>& l) {
        QStringList n;
        for (const auto& c : l) n.append(c.nom);
        return n;
    };
    EXPECT_EQ(noms(filtrerPays("cote")), QStringList{"Côte d'Ivoire"});
    const auto plus24 = filtrerPays("+24");
    // The digits may stand anywhere in the dial code: 243 starts with 24, while 224 ends with it.
    for (const QString code : {"243", "244", "245", "224", "249"}) {
        bool trouve = false;
        for (const auto& c : plus24) trouve = trouve || c.indicatif == code;
        EXPECT_TRUE(trouve) << code.toStdString();
    }
    for (const auto& c : plus24) EXPECT_TRUE(c.indicatif.contains("24")) << c.nom.toStdString();
    // A lone plus sign carries no digit to filter on, so the whole table comes back.
    EXPECT_EQ(filtrerPays("+").size(), 195);
    EXPECT_TRUE(filtrerPays("xyzzy").isEmpty());
    // Plain character-code order: accented capitals after Z, "Bénin" after "Burundi".
    const QStringList tous = noms(filtrerPays(""));
    EXPECT_GT(tous.indexOf("Égypte"), tous.indexOf("Zimbabwe"));
    EXPECT_GT(tous.indexOf("Bénin"), tous.indexOf("Burundi"));
    // Î (U+00CE) comes after É (U+00C9), and both come after Z (U+005A), which puts this name
    // last.
    EXPECT_EQ(tous.last(), "Îles Salomon");
}

// Holds the field's latest report and the number of reports so far, which lets a test tell "not
// reported yet" from "reported as invalid".
struct Rapport {
    QString numero, indicatif, iso;
    bool valide = false;
    int appels = 0;
};

// The caller takes charge of the returned field, by a unique_ptr or by pushing it into a window.
// The callback keeps a reference to r, so r must outlive the field; the tests declare it first for
// that reason.
WhatsappPhoneField* champ(Rapport& r, const QString& initial = {}, bool actif = true)
{
    return new WhatsappPhoneField(
        "Numéro WhatsApp",
        [&r](const QString& n, const QString& i, const QString& iso, bool v) {
            // The right-hand side is built in full before the assignment, so r.appels + 1 still
            // reads the old count.
            r = {n, i, iso, v, r.appels + 1};
        },
        initial, actif);
}

class ChampTelephone : public ZoltTest {};

TEST_F(ChampTelephone, NumeroInitialLuParPays)
{
    // The longest route through the table is the fourth-from-last kind of case: 18095550123 is
    // split into the dial code 1809 and 5550123. When no dial code matches, the country stays CD
    // and the digits are kept whole, while a leading 0 marks a national number and is dropped.
    const struct {
        QString initial, pays, local;
    } cas[] = {
        {"33" + F, "FR", F},
        {"0" + F, "CD", F},
        {"00243" + N, "CD", N},
        {"243" + N, "CD", N},
        {"12025550123", "CD", "12025550123"},   // 1 + 202: no dial code of the table
        {"18095550123", "DO", "5550123"},
        {"7" + N, "CD", "7" + N},               // one-digit codes are never recognised
    };
    for (const auto& c : cas) {
        Rapport r;
        std::unique_ptr<WhatsappPhoneField> f(champ(r, c.initial));
        EXPECT_EQ(f->pays().iso, c.pays) << c.initial.toStdString();
        EXPECT_EQ(f->champ()->text(), c.local) << c.initial.toStdString();
    }
}

TEST_F(ChampTelephone, RapporteEtValideEnTapant)
{
    Rapport r;
    Fenetre fen;
    auto* f = champ(r);
    fen.nav->push(f);
    // The field reports once by itself, before any typing, so a form knows the country and the
    // invalid state from the start.
    ASSERT_TRUE(attendreQue([&] { return r.appels == 1; }));   // after the first frame
    EXPECT_EQ(r.indicatif, "243");
    EXPECT_EQ(r.iso, "CD");
    EXPECT_FALSE(r.valide);
    QTest::keyClicks(f->champ(), "0" + N);
    EXPECT_EQ(r.numero, "243" + N);
    EXPECT_TRUE(r.valide);
    EXPECT_EQ(trouver<QLabel>(f, "aideTelephone")->text(), "Sera enregistré : 243" + N);
    EXPECT_EQ(trouver<QLabel>(f, "iconeValidite")->property("icone").toString(), "check_circle");
    // Letters cannot be typed.
    QTest::keyClicks(f->champ(), "ab");
    EXPECT_EQ(f->champ()->text(), "0" + N);
    // 243 and five digits: too short; sixteen digits: too long.
    f->champ()->setText("24312345");
    // Here 243 is recognised as the dial code and not repeated, which leaves eight digits in all.
    EXPECT_FALSE(r.valide);
    EXPECT_EQ(trouver<QLabel>(f, "erreurTelephone")->text(), "Numéro invalide");
    EXPECT_EQ(trouver<QLabel>(f, "iconeValidite")->property("icone").toString(), "warning");
    f->champ()->setText("2431234567890123");
    EXPECT_FALSE(r.valide);
    f->champ()->setText("   ");
    // Spaces alone count as empty, so the message is the one for a missing number and not "Numéro
    // invalide".
    EXPECT_EQ(f->valider(), "Champ obligatoire");
}

TEST_F(ChampTelephone, ChoixDuPaysDansLaListe)
{
    Rapport r;
    Fenetre fen;
    auto* f = champ(r);
    fen.nav->push(f);
    QTest::keyClicks(f->champ(), "0033" + F);
    // While CD is selected, the typed 0033 loses its zeros and gets 243 in front. Choosing France
    // below recomputes the same text into 33 and nine digits, without retyping.
    EXPECT_EQ(r.numero, "24333" + F);
    QTest::mouseClick(f->boutonPays(), Qt::LeftButton);
    auto* feuille = trouver<FeuilleBas>(fen.fenetre.get(), "_CountryPickerSheet");
    ASSERT_NE(feuille, nullptr);
    QTest::keyClicks(trouver<QLineEdit>(feuille, "recherchePays"), "fran");
    auto* liste = trouver<QListWidget>(feuille, "listePays");
    ASSERT_EQ(liste->count(), 1);
    // The signal is emitted directly, which spares the test from locating the row on screen.
    emit liste->itemClicked(liste->item(0));
    ASSERT_TRUE(attendreQue([&] { return r.iso == "FR"; }));
    EXPECT_EQ(r.numero, "33" + F);
    EXPECT_TRUE(r.valide);
    EXPECT_TRUE(f->boutonPays()->text().contains("+33"));
}

TEST_F(ChampTelephone, ChampInactif)
{
    Rapport r;
    Fenetre fen;
    auto* f = champ(r, "243" + N, false);
    fen.nav->push(f);
    ASSERT_TRUE(attendreQue([&] { return r.appels == 1; }));
    EXPECT_TRUE(r.valide);
    EXPECT_FALSE(f->boutonPays()->isEnabled());
    // Called directly because the disabled button would swallow a click: the method itself must
    // also refuse to open the sheet.
    attendre(f->_pickCountry());
    EXPECT_EQ(trouver<FeuilleBas>(fen.fenetre.get(), "_CountryPickerSheet"), nullptr);
    f->champ()->setText("");
    EXPECT_EQ(f->valider(), "");   // no checks on a disabled field
}
}
}
