// The extra services catalogue: its views by width, its form's rules, edit and withdrawal,
// locally and online.
#include "outils_transport.h"
#include "components/liste_adaptative.h"
#include "transport/services_transport_screen.h"
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Fixture that opens the catalogue screen in its own window and drives its form through one
// helper, so that each test compares what was typed with the rows kept locally or at the server.
class ServicesTransport : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        TransportTest::SetUp();
        // Both values show up in saved rows: an empty currency field falls back to « FC », and the
        // keys of new services contain the user id « U7 ».
        prefs().setString("devise", "FC");
        prefs().setString("id", "U7");
    }
    void TearDown() override
    {
        f.reset();
        TransportTest::TearDown();
    }
    ServicesTransportScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new ServicesTransportScreen;
        f->nav->push(e);
        // Returns only once loading has ended, so callers can read services() at once. The check
        // is non-fatal because gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // Fills the form and saves; true when the dialog closed.
    bool saisirEtEnregistrer(ServicesTransportScreen* e, const QVariantMap& service, const QString& libelle, const QString& prix, const QString& devise,
                             const QString& precision = {})
    {
        QPointer<QDialog> d = e->_formulaire(service);
        // open() shows the dialog and returns at once, where exec() would block before the fields
        // could be filled.
        d->open();
        d->findChild<QLineEdit*>("Libellé")->setText(libelle);
        d->findChild<QLineEdit*>("Prix")->setText(prix);
        d->findChild<QLineEdit*>("Devise")->setText(devise);
        d->findChild<QPlainTextEdit*>("Précision (facultatif)")->setPlainText(precision);
        cliquer(d, "Enregistrer");
        // A refused save keeps the dialog open, so an expected false uses up the whole wait. The
        // dialog is then closed by hand to leave the screen free for the next call.
        const bool ferme = attendreQue([&] { return !d || !d->isVisible(); }, 3000);
        if (d) d->close();
        return ferme;
    }
};
}

TEST_F(ServicesTransport, FormulaireLitPrixEtDeviseEtRefuseUnLibelleVide)
{
    auto* e = ouvrir();
    EXPECT_TRUE(e->findChild<QWidget*>("catalogueVide")->isVisible());
    // Three spaces count as an empty label, even with a valid price and currency.
    EXPECT_FALSE(saisirEtEnregistrer(e, {}, "   ", "10", "usd"));
    EXPECT_TRUE(f->aAffiche("Le libellé est obligatoire"));
    struct Cas {
        const char* libelle;
        const char* prix;
        const char* devise;
        double montant;
        const char* deviseAttendue;
    };
    // « 1500,5 » must read as 1500.5 with « usd » put in capitals. An empty price and currency
    // give 0 and the preferred FC. « eur » loses its spaces and becomes « EUR ».
    const Cas cas[] = {{"Bagage", "1500,5", "usd", 1500.5, "USD"}, {"Colis", "", "", 0, "FC"}, {"Cabine", "7,25", " eur ", 7.25, "EUR"}};
    for (const Cas& c : cas) EXPECT_TRUE(saisirEtEnregistrer(e, {}, c.libelle, c.prix, c.devise)) << c.libelle;
    EXPECT_TRUE(f->aAffiche("Service ajouté"));
    const Lignes l = local("SELECT * FROM services_transport ORDER BY id");
    // Three rows for four attempts: the blank label wrote nothing. Sorting by id gives the order
    // of entry, which lets row i be compared with case i.
    ASSERT_EQ(l.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(l.at(i).value("montant").toDouble(), cas[i].montant) << cas[i].libelle;
        EXPECT_EQ(l.at(i).value("devise").toString(), QString::fromLatin1(cas[i].deviseAttendue)) << cas[i].libelle;
        EXPECT_TRUE(l.at(i).value("iu").toString().startsWith("VEKU7")) << l.at(i).value("iu").toString().toStdString();
        EXPECT_EQ(l.at(i).value("etat").toString(), "no");
    }
    // Listed by label without regard to case.
    QStringList libelles;
    for (const auto& s : e->services()) libelles << s.value("libelle").toString();
    EXPECT_EQ(libelles, (QStringList{"Bagage", "Cabine", "Colis"}));
}

TEST_F(ServicesTransport, ModifierGardeLaCleEtRetirerMarqueLaLigne)
{
    // One row is already marked « ok » and has a key, the other has an empty key. Editing the
    // first must keep « SV1 » and set its mark back to « no ».
    ajouter("services_transport", {{"iu", "SV1"}, {"libelle", "Bagage"}, {"montant", 2000.0}, {"devise", "FC"}, {"etat", "ok"}});
    ajouter("services_transport", {{"iu", ""}, {"libelle", "Sans clé"}, {"montant", 10.0}, {"devise", "USD"}});
    auto* e = ouvrir();
    ASSERT_EQ(e->services().size(), 2);
    // The edit form shows a whole price without decimals.
    QDialog* d = e->_formulaire(e->services().first());
    EXPECT_EQ(d->findChild<QLineEdit*>("Prix")->text(), "2000");
    d->close();
    EXPECT_TRUE(saisirEtEnregistrer(e, e->services().first(), "Bagage lourd", "2500", "FC", "Au-delà de 20 kg"));
    EXPECT_TRUE(f->aAffiche("Service modifié"));
    // Position 1 is still the row without a key, as « Bagage lourd » sorts before « Sans clé »
    // once the first edit is listed.
    EXPECT_TRUE(saisirEtEnregistrer(e, e->services().at(1), "Sans clé", "10", "USD"));
    const Lignes l = local("SELECT iu, libelle, description, etat FROM services_transport ORDER BY id");
    ASSERT_EQ(l.size(), 3);   // the row without a key got a new one, as a new row
    EXPECT_EQ(l.at(0).value("iu").toString(), "SV1");
    EXPECT_EQ(l.at(0).value("libelle").toString(), "Bagage lourd");
    EXPECT_EQ(l.at(0).value("etat").toString(), "no");
    EXPECT_FALSE(l.at(2).value("iu").toString().isEmpty());
    attendre(e->retirer(e->services().first()));
    EXPECT_TRUE(f->aAffiche("Service retiré"));
    // Withdrawing sets a status and keeps the row in the table; only the list on screen drops it.
    EXPECT_EQ(local("SELECT status FROM services_transport WHERE iu = 'SV1'").first().value("status").toString(), "1");
    for (const auto& s : e->services()) EXPECT_NE(s.value("iu").toString(), "SV1");
}

TEST_F(ServicesTransport, CartesSous820PixelsTableauAuDela)
{
    ajouter("services_transport", {{"iu", "SV1"}, {"libelle", "Bagage"}, {"montant", 2000.0}, {"devise", "FC"}, {"description", "Soute"}});
    auto* e = ouvrir(1000);
    ASSERT_TRUE(e->liste()->isVisible());
    // The navigation area is resized along with the window, and pending events are run so that the
    // layout has settled before any width is read.
    const auto largeurFenetre = [&](int w) {
        f->fenetre->resize(w, 800);
        f->nav->setGeometry(0, 0, w, 800);
        QCoreApplication::processEvents();
    };
    largeurFenetre(1000);
    // The body's own width decides, whatever the screen's margins around it.
    const int marges = 1000 - e->liste()->width();
    struct Cas {
        int corps;
        bool table;
    };
    // 819 and 820 sit on either side of the switch. Ending on 600 also makes the list go back from
    // table to cards.
    for (const Cas& c : {Cas{819, false}, Cas{820, true}, Cas{1300, true}, Cas{600, false}}) {
        largeurFenetre(c.corps + marges);
        EXPECT_EQ(e->liste()->width(), c.corps);
        EXPECT_EQ(e->liste()->enTable(), c.table) << c.corps;
        EXPECT_EQ(e->liste()->vueTable()->isVisible(), c.table) << c.corps;
    }
    // The last width left the cards showing. The detail joins the price, without decimals, its
    // currency and the description.
    EXPECT_EQ(e->liste()->vueCartes()->findChild<QLabel*>("detailService")->text(), "2000 FC  ·  Soute");
}

TEST_F(ServicesTransport, EnLigneLeCatalogueEstCeluiDuServeur)
{
    // Set before the screen is opened, so that its first load already goes to the server.
    enLigne(true);
    ajouter("services_transport", {{"iu", "SV1"}, {"libelle", "Bagage"}, {"montant", 2000.0}, {"devise", "FC"}});
    auto* e = ouvrir();
    ASSERT_EQ(e->services().size(), 1);
    EXPECT_TRUE(saisirEtEnregistrer(e, {}, "Colis", "500", "FC"));
    EXPECT_EQ(distant("services_transport").size(), 2);
    // « Bagage » sorts before « Colis », so the first service listed is also the first row at the
    // server, the one checked next. That row stays there with status 1 while the list falls from
    // two services to one.
    attendre(e->retirer(e->services().first()));
    EXPECT_EQ(distant("services_transport").first().value("status").toString(), "1");
    EXPECT_EQ(e->services().size(), 1);
    // From here the transport script answers with an error, for saving and loading alike. Its
    // message must appear after each action's own prefix, and the failed save keeps the dialog
    // open.
    serveur().forcer(TransportApi::script, demo::Reponse::json({{"status", "error"}, {"message", "Hors ligne"}}));
    EXPECT_FALSE(saisirEtEnregistrer(e, {}, "Cabine", "5", "USD"));
    EXPECT_TRUE(f->aAffiche("Enregistrement impossible : Hors ligne"));
    attendre(e->_charger());
    EXPECT_TRUE(f->aAffiche("Chargement impossible : Hors ligne"));
    // A failed load empties the list: the one service still shown before it is gone.
    EXPECT_TRUE(e->services().isEmpty());
}
