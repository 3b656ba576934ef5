// The objects that used to kill or freeze the program when a client of the accessibility bus
// asked them out of range (client_hostile.py, started beside the program by pont.sh): the
// parking's vehicles present, the savings members, a combo box's popup list, the gym register's
// empty search field, the e-mail field of the address confirmation. Each is held on screen until
// the hostile client has walked the whole window twice since it showed; the program must live and
// answer every call within a second. And a combo box is read with its label and its value.
#include "arbre_accessible.h"
#include "comptes/email_verification_service.h"
#include "components/registre_ecrans.h"
#include "secteur_test.h"
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>

namespace zolt::test {
namespace {

QByteArray lireHostile(const QString& nom)
{
    QFile f(qEnvironmentVariable("ZOLT_PONT") + QLatin1Char('/') + nom);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// Walks of the hostile client that asked every object they met.
int toursHostiles() { return lireHostile(QStringLiteral("hostile_complets")).toInt(); }

struct CibleHostile {
    const char* secteur;
    const char* ecran;
    const char* objet; // the widget the fault was seen on
};

class ClientHostile : public SecteurTest, public testing::WithParamInterface<CibleHostile> {
protected:
    void SetUp() override
    {
        if (!pont::actif()) GTEST_SKIP() << "sans pont d'accessibilité (plateforme offscreen)";
        if (qEnvironmentVariable("ZOLT_PONT_HOSTILE") == QLatin1String("0")) GTEST_SKIP() << "client hostile écarté";
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "M1"}, {"idsuc", "S1"}, {"email", "agent@zolt.cd"}, {"nom", "Kasa Mbuyi"}, {"role", "Admin"},
                         {"nomsuccursale", "Principale"}, {"devise", "FC"}, {"internet_only", "non"},
                         {"secteur", QString::fromLatin1(GetParam().secteur)}},
                        0);
        f = std::make_unique<Fenetre>(1366, 800);
    }

    // Lets the hostile client walk the whole window `n` more times, asking every object it had
    // not asked yet; false if it did not within `maxMs`.
    bool laisserHarceler(int n, int maxMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        const int depart = toursHostiles();
        while (t.elapsed() < maxMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (toursHostiles() >= depart + n) return true;
        }
        return false;
    }
};

TEST_P(ClientHostile, RepondAChaqueRequeteEtVit)
{
    const CibleHostile c = GetParam();
    pont::surEcran(QString::fromLatin1(c.ecran));
    f->nav->push(creerEcran(QString::fromLatin1(c.ecran)));
    QPointer<QWidget> ecran = f->courant();
    ASSERT_TRUE(ecran);
    QPointer<QDialog> dialogue;
    if (QString::fromLatin1(c.objet) == QLatin1String("adresseEmail")) {
        EmailVerificationService::showVerifyDialog(ecran, QStringLiteral("agent@zolt.cd"));
        QCoreApplication::processEvents();
        for (QDialog* d : f->fenetre->findChildren<QDialog*>())
            if (d->isVisible()) dialogue = d;
        ASSERT_TRUE(dialogue) << "le dialogue de confirmation ne s'ouvre pas";
    }
    QWidget* racine = dialogue ? static_cast<QWidget*>(dialogue) : ecran.data();
    QWidget* objet = racine->findChild<QWidget*>(QString::fromLatin1(c.objet));
    if (!objet && QString::fromLatin1(c.objet) == QLatin1String("QComboBoxListView"))
        if (auto* liste = racine->findChild<QComboBox*>()) objet = liste->view();
    ASSERT_TRUE(objet) << c.ecran << " : " << c.objet << " absent";
    EXPECT_TRUE(laisserHarceler(2)) << "le client hostile n'a pas parcouru " << c.ecran;
    if (dialogue) dialogue->reject();
    // A call left without an answer is written by the client as it happens; pont.sh fails the
    // slice on it too, and a death is the slice's death.
    EXPECT_EQ(lireHostile(QStringLiteral("sans_reponse")), QByteArray()) << c.ecran;
}

const CibleHostile ciblesHostiles[] = {
    {"PARKING", "ParkingLiveScreen", "vueVehicules"},
    {"EPARGNE ET CREDIT", "MembresEpargneScreen", "listeMembres"},
    {"ECOLE", "RapportPresenceEcoleScreen", "QComboBoxListView"},
    {"SALLE DE SPORT", "AbonnesSalleScreen", "rechercheAbonnes"},
    {"PARKING", "DashboardParkingScreen", "adresseEmail"},
};

std::string nomCible(const testing::TestParamInfo<CibleHostile>& info) { return info.param.ecran + std::string("_") + info.param.objet; }

INSTANTIATE_TEST_SUITE_P(Cibles, ClientHostile, testing::ValuesIn(ciblesHostiles), nomCible);

// Combo boxes through the bridge: one named by the program, one by the label it is the buddy of.
// The reader's own walk reads each with its label as its name and its current item as its text,
// which is what Orca speaks as its value.
class ListeDeroulanteLue : public SecteurTest {
protected:
    void SetUp() override
    {
        if (!pont::actif()) GTEST_SKIP() << "sans pont d'accessibilité (plateforme offscreen)";
        ZoltTest::SetUp();
        f = std::make_unique<Fenetre>(1366, 800);
    }
};

TEST_F(ListeDeroulanteLue, NommeeParSonEtiquetteEtLueAvecSaValeur)
{
    auto* ecran = new QWidget;
    auto* form = new QFormLayout(ecran);
    auto* annee = new QComboBox(ecran);
    annee->setAccessibleName(QStringLiteral("Année"));
    annee->addItems({QStringLiteral("2025-2026"), QStringLiteral("2026-2027")});
    form->addRow(QStringLiteral("Année"), annee);
    auto* devise = new QComboBox(ecran);
    devise->addItems({QStringLiteral("FC"), QStringLiteral("USD")});
    form->addRow(QStringLiteral("&Devise"), devise);
    pont::surEcran(QStringLiteral("deux listes déroulantes"));
    f->nav->push(ecran);
    ASSERT_TRUE(pont::laisserLire(2));
    // The item shown changes: the reader reads the new one.
    annee->setCurrentIndex(1);
    ASSERT_TRUE(pont::laisserLire(2));
    QStringList lues;
    for (const QStringList& l : pont::arbre())
        if (l.value(0) == QLatin1String("combo box")) lues << l.value(1) + QLatin1Char('=') + l.value(3);
    lues.sort();
    EXPECT_EQ(lues.join(QLatin1String(" ; ")).toStdString(), "Année=2026-2027 ; Devise=FC");
}
}
}
