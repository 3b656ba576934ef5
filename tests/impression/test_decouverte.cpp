// Network printer discovery: which networks, which hosts, how a printer is described. The scans
// run on loopback addresses; private addresses only ever reach the guard that refuses them.
#include "fixture.h"
#include "impression/bloc_reseau_mobile.h"
#include "outils_impression.h"
#include "impression/imprimantes_reseau.h"
#include <QTcpSocket>

using namespace zolt;
using namespace zolt::test;

namespace {
// Each test installs its own network settings through interfaces() and hands suivre() to a scan as
// its progress callback.
class Decouverte : public ZoltTest {
protected:
    // The machine's interfaces as the test says; loopback-only, so nothing else is contacted.
    void interfaces(const QList<QStringList>& liste, quint16 portIpp = 0, quint16 portBrut = 0)
    {
        // A port left at 0 becomes a free one from portLibre(). Tests that run their own servers
        // must pass the real ports here, or the scan would probe ports where those servers are not
        // listening.
        ReseauImprimantes r = ReseauImprimantes::bouclage({}, portIpp ? portIpp : portLibre(), portBrut ? portBrut : portLibre());
        // The list is captured by value, so the callback stays usable after the test's temporary
        // list is gone.
        r.interfaces = [liste] { return liste; };
        ImprimantesReseau::setReseau(r);
    }
    // Reports from successive scans pile up here. A test that scans twice clears it in between,
    // otherwise its indexes would point into the previous scan.
    QList<double> progres;
    std::function<void(double)> suivre()
    {
        return [this](double v) { progres << v; };
    }
};
}

TEST_F(Decouverte, PrivateAddressesAndNumericOrder)
{
    const QStringList privees = {"10.0.0.5", "172.16.0.1", "172.31.255.1", "192.168.1.20", "10.255.255.255"};
    // 172.15 and 172.32 sit just outside both ends of the accepted 172.16 to 172.31 range.
    // Loopback, IPv6, a three-part address, letters and the empty text must all give false as
    // well.
    const QStringList autres = {"172.15.0.1", "172.32.0.1", "8.8.8.8", "192.169.1.1", "127.0.0.1", "fe80::1", "192.168.1", "a.b.c.d", ""};
    for (const QString& a : privees) EXPECT_TRUE(ImprimantesReseau::_privee(a)) << a.toStdString();
    for (const QString& a : autres) EXPECT_FALSE(ImprimantesReseau::_privee(a)) << a.toStdString();
    // Compared as text, "100" would come before "20" and the sign would be reversed; the parts
    // have to be compared as numbers.
    EXPECT_LT(ImprimantesReseau::_ordreIp("192.168.1.20", "192.168.1.100"), 0);
    EXPECT_GT(ImprimantesReseau::_ordreIp("192.168.2.1", "192.168.1.254"), 0);
    EXPECT_EQ(ImprimantesReseau::_ordreIp("10.0.0.1", "10.0.0.1"), 0);
}

TEST_F(Decouverte, NetworksComeFromTheInterfacesOneRecordPerSlash24)
{
    struct Cas {
        const char* nom;
        QList<QStringList> interfaces;
        QList<SousReseau> attendus;
    };
    const QList<Cas> cas = {
        {"deux adresses d'un même réseau", {{"192.168.1.10"}, {"192.168.1.11"}}, {{"192.168.1", "192.168.1.10"}}},
        {"trois réseaux", {{"10.0.0.5", "172.20.1.4"}, {"192.168.8.2"}},
         {{"10.0.0", "10.0.0.5"}, {"172.20.1", "172.20.1.4"}, {"192.168.8", "192.168.8.2"}}},
        {"publiques et IPv6 ignorées", {{"8.8.4.4", "2001:db8::1"}, {"172.32.0.1", "172.16.5.9"}}, {{"172.16.5", "172.16.5.9"}}},
        {"rien de privé", {{"203.0.113.7"}}, {}},
        {"aucune interface", {}, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        interfaces(c.interfaces);
        EXPECT_EQ(ImprimantesReseau::sousReseaux(), c.attendus);
    }
    // The product's own list never offers loopback or link-local addresses.
    for (const QStringList& adresses : ReseauImprimantes::duSysteme().interfaces())
        for (const QString& a : adresses) {
            EXPECT_FALSE(a.startsWith("127.")) << a.toStdString();
            EXPECT_FALSE(a.startsWith("169.254.")) << a.toStdString();
        }
}

TEST_F(Decouverte, AScanCoversTheFirstTwoNetworksLeavingThisMachineOutAndReportsItsProgress)
{
    // Probes of private addresses are refused by the loopback guard: nothing answers, the
    // scan still walks every candidate in batches of 64.
    interfaces({{"192.168.1.10"}, {"192.168.1.11"}});
    EXPECT_TRUE(attendre(ImprimantesReseau::rechercher(suivre())).isEmpty());
    // 253 candidates: four batches, then 1.0.
    ASSERT_EQ(progres.size(), 5);
    // Probing accounts for 85 % of the progress. After the first batch that is 64 / 253 × 0.85,
    // about 0.215; the fourth batch, of 61 hosts, brings it to exactly 0.85.
    EXPECT_DOUBLE_EQ(progres[0], 64.0 / 253 * 0.85);
    EXPECT_DOUBLE_EQ(progres[3], 0.85);
    EXPECT_DOUBLE_EQ(progres[4], 1.0);

    progres.clear();
    interfaces({{"10.0.0.5", "172.20.1.4"}, {"192.168.8.2"}});
    attendre(ImprimantesReseau::rechercher(suivre()));
    // Two networks of 253: 506 candidates, the third network ignored.
    ASSERT_EQ(progres.size(), 9);
    // 506 candidates make seven full batches and one of 58, so eight reports plus the final 1.0
    // give the nine expected above.
    EXPECT_DOUBLE_EQ(progres[0], 64.0 / 506 * 0.85);

    progres.clear();
    interfaces({});
    EXPECT_TRUE(attendre(ImprimantesReseau::rechercher(suivre())).isEmpty());
    // With no network to walk, one report of 1.0 still arrives, so a progress display can finish.
    EXPECT_EQ(progres, QList<double>{1.0});
}

TEST_F(Decouverte, ALoopbackScanFindsTheIppPrinterAndThePort9100OnlyHostsAndDropsTheSilentOnes)
{
    ImprimanteIpp ipp;
    ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
    // The settings hold a single raw port for all hosts, so both raw servers below must listen on
    // this same number.
    const quint16 portBrut = portLibre("127.0.0.9");
    // Raw printers: something listening on the raw port only.
    QTcpServer brut9, brut100;
    ASSERT_TRUE(brut9.listen(QHostAddress("127.0.0.9"), portBrut));
    ASSERT_TRUE(brut100.listen(QHostAddress("127.0.0.100"), portBrut));
    // A host with the IPP port open that does not speak IPP: dropped.
    QTcpServer muet;
    ASSERT_TRUE(muet.listen(QHostAddress("127.0.0.20"), ipp.port()));
    // Accepting and then aborting makes the port look open while no IPP answer ever comes back.
    QObject::connect(&muet, &QTcpServer::newConnection, [&] {
        while (auto* s = muet.nextPendingConnection()) s->abort();
    });
    interfaces({{"127.0.0.254"}}, ipp.port(), portBrut);

    const auto trouvees = attendre(ImprimantesReseau::rechercher(suivre()));
    ASSERT_EQ(trouvees.size(), 3);
    EXPECT_EQ(trouvees[0].adresseIp, "127.0.0.1");
    EXPECT_EQ(trouvees[0].libelle(), "Tarvix Bureau 200");
    EXPECT_TRUE(trouvees[0].ipp);
    EXPECT_FALSE(trouvees[0].port9100);
    EXPECT_TRUE(trouvees[0].pdfDirect());
    EXPECT_EQ(RechercheReseauDialog::sousTitre(trouvees[0]), "127.0.0.1 · IPP · A4 · PDF direct");
    // Numeric order: .9 before .100.
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trouvees[i].adresseIp, i == 1 ? "127.0.0.9" : "127.0.0.100");
        EXPECT_EQ(trouvees[i].libelle(), "Imprimante (port 9100)");
        EXPECT_FALSE(trouvees[i].ipp);
        EXPECT_TRUE(trouvees[i].port9100);
        EXPECT_TRUE(trouvees[i].formats.isEmpty());
        EXPECT_TRUE(trouvees[i].chemin.isEmpty());
        EXPECT_EQ(RechercheReseauDialog::sousTitre(trouvees[i]), trouvees[i].adresseIp + " · port 9100");
    }
    ASSERT_FALSE(progres.isEmpty());
    // Equal neighbours pass this check; a report lower than the one before it fails.
    EXPECT_TRUE(std::is_sorted(progres.begin(), progres.end()));
    EXPECT_DOUBLE_EQ(progres.last(), 1.0);
}

TEST_F(Decouverte, DevelopmentListsOnlyLoopbackAddressesFromItsVariable)
{
    // The variables must be set before parDefaut() reads them. They are removed right after, so
    // the last check of this test sees the ordinary defaults again.
    qputenv("ZOLT_IMPRIMANTES_BOUCLAGE", "127.0.0.5,192.168.1.4,127.0.0.7");
    qputenv("ZOLT_PORT_IPP", "8631");
    const ReseauImprimantes r = ReseauImprimantes::parDefaut();
    qunsetenv("ZOLT_IMPRIMANTES_BOUCLAGE");
    qunsetenv("ZOLT_PORT_IPP");
    EXPECT_TRUE(r.bouclageSeulement);
    EXPECT_EQ(r.portIpp, 8631);
    EXPECT_EQ(r.portBrut, 9100);
    EXPECT_EQ(r.interfaces(), (QList<QStringList>{{"127.0.0.5"}, {"127.0.0.7"}}));
    EXPECT_FALSE(ReseauImprimantes::parDefaut().bouclageSeulement);
}
