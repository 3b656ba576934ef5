// The quantity, the discount and the price typed in the pro-forma line editor: what does not read
// (a quantity to the thousandth, money to the cent, finite, under the bound, never negative) is
// refused with its reason before the line changes, the dialog keeping the typed text; what reads
// is the line's new figure.
#include "outils_proforma.h"
#include "proforma/proforma.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {

struct SaisieLigneProforma {
    const char* champ;
    const char* libelle;
    const char* saisi;
    bool accepte;
    double valeur;
};

class SaisieProforma : public ProformaTest {};

TEST_F(SaisieProforma, TheLineEditorChangesALineOnlyWithFiguresThatRead)
{
    produit("Savon", 1, 2.5, 0);
    prefs().setString("modifier_vente", "oui");
    Fenetre f(1366, 800);
    auto* e = new ProformaScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return e->charge(); }));
    const auto savon = [&] {
        for (int r = 0; r < e->affiches()->rowCount(); ++r)
            if (e->affiches()->index(r, 0).data().toString() == "Savon") return e->affiches()->index(r, 0).data(ProformaScreen::RoleProduit).toMap();
        return QVariantMap();
    };
    QList<SaisieLigneProforma> cas;
    for (const auto& [champ, libelle] : std::initializer_list<std::pair<const char*, const char*>>{
             {"champQuantite", "Quantité"}, {"champRemise", "Remise"}, {"champPrix", "Prix de vente"}}) {
        const bool quantite = QString(champ) == "champQuantite";
        // A quantity counts thousandths: three digits after the mark are its decimals, where money
        // refuses them (cents, or thousands written with a point).
        const QMap<QString, double> milliemes{{"1500.505", 1500.505}, {"1.000", 1}, {"12,300", 12.3}, {"250.000", 250}};
        for (const SaisieTypee& s : saisiesArgent()) {
            const bool enMilliemes = quantite && milliemes.contains(s.texte);
            cas.append({champ, libelle, s.texte, s.accepte || enMilliemes, enMilliemes ? milliemes.value(s.texte) : s.valeur});
        }
    }
    for (const SaisieLigneProforma& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " « " + c.saisi + " »");
        for (BarreMessage* b : BarreMessage::visibles(f.fenetre.get())) b->hide();
        const qint64 id = savon().value("id").toLongLong();
        const auto avant = e->_statsFor(id);
        const int lignes = bdd().rawQuery("SELECT COUNT(*) AS n FROM proforma").value(0).value("n").toInt();
        QDialog* d = e->_showModifyModal(savon());
        // The other figures stay as the line holds them: one unit, no discount.
        saisir(d, "champQuantite", "1");
        saisir(d, "champRemise", "0");
        saisir(d, c.champ, QString::fromUtf8(c.saisi));
        QPointer<QDialog> garde(d);
        cliquer(d, "modifier");
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return !garde && !e->occupe(); })) << f.messages().join('|').toStdString();
            const auto apres = e->_statsFor(id);
            if (QString(c.champ) == "champQuantite") EXPECT_DOUBLE_EQ(apres.totalCount, c.valeur);
            else if (QString(c.champ) == "champRemise") EXPECT_DOUBLE_EQ(apres.remise, c.valeur);
            else EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT pv FROM proforma WHERE produit = 'Savon'").toDouble(), c.valeur);
            continue;
        }
        const bool quantite = QString(c.champ) == "champQuantite";
        const QString message = QString::fromUtf8(c.libelle) + QStringLiteral(" : ") +
                                nombres::lireSaisie(c.saisi, {.decimales = quantite ? 3 : 2, .videVautZero = true, .montant = !quantite}).erreur;
        EXPECT_TRUE(attendreQue([&] { return f.aAffiche(message); })) << f.messages().join('|').toStdString();
        patienter(50);
        ASSERT_TRUE(garde) << "the dialog stays open";
        EXPECT_EQ(trouver<QLineEdit>(garde, c.champ)->text(), QString::fromUtf8(c.saisi));
        EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM proforma").value(0).value("n").toInt(), lignes);
        const auto apres = e->_statsFor(id);
        EXPECT_DOUBLE_EQ(apres.totalCount, avant.totalCount);
        EXPECT_DOUBLE_EQ(apres.remise, avant.remise);
        garde->reject();
    }
}
}
