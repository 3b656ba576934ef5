// A device that receives another device's payments of an invoice sends nothing back: the payments
// moved its copy of the invoice to the figures the server already keeps from the same payments,
// so its pass after the reception posts no row, and a further quiet turn of every device posts
// none either. The paying device sends its payments, the rows its user made; the invoice's
// figures are the server's to keep from them.
#include "hotel/hotel_service.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "totaux_trois_appareils.h"

namespace zolt::test {
namespace {

class PaiementsHotelRecusSansEcho : public TroisAppareils {
protected:
    const QStringList tous{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

    void SetUp() override
    {
        TroisAppareils::SetUp();
        secteur = QStringLiteral("HOTEL");
    }
    QVariantMap facture(const QString& iu) { return bdd().rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE iu = ?"), {iu}).value(0); }
    QString figuresIci(const QString& iu)
    {
        const QVariantMap f = facture(iu);
        if (f.isEmpty()) return QStringLiteral("absente");
        return QStringLiteral("%1/%2 %3").arg(f.value("montant_paye").toDouble()).arg(f.value("solde").toDouble()).arg(f.value("statut").toString());
    }
    QString figuresAuServeur(const QString& iu)
    {
        const auto o = demo::ligneStockee(serveur(), QStringLiteral("hotel_factures"), idm, iu);
        if (!o) return QStringLiteral("absente");
        return QStringLiteral("%1/%2 %3")
            .arg(o->value("montant_paye").toVariant().toDouble())
            .arg(o->value("solde").toVariant().toDouble())
            .arg(o->value("statut").toString());
    }
    QStringList paiementsDe(const QString& iu)
    {
        QStringList r;
        for (const QVariantMap& l : bdd().rawQuery(QStringLiteral("SELECT iu FROM hotel_paiements WHERE iu_facture = ? ORDER BY iu"), {iu}))
            r << l.value("iu").toString();
        return r;
    }
};

// An invoice of 500 FC shared by the three devices; B takes two payments of it (200, then 100).
// B's pass sends its two payments; A and C receive them and the server's invoice, and their
// passes send nothing; a quiet turn sends nothing; every device and the server hold 300 / 200.
TEST_F(PaiementsHotelRecusSansEcho, LesAppareilsQuiRecoiventLesPaiementsNeRenvoientPasLaFacture)
{
    const QString iu = QStringLiteral("HSE-FACT");
    sur(QStringLiteral("A"));
    bdd().insert(QStringLiteral("hotel_factures"), {{"iu", iu}, {"numero", "FH-HSE"}, {"montant_total", 500.0}, {"montant_paye", 0.0}, {"solde", 500.0},
                                                    {"devise", "FC"}, {"statut", "emise"}, {"lignes_json", "[]"}, {"idm", idm}, {"id_suc", idsuc},
                                                    {"status", "0"}});
    tour(tous + tous);
    ASSERT_FALSE(HasFatalFailure());
    {
        const qsizetype depuis = marque();
        tour(tous);
        ASSERT_EQ(envoyesDepuis(depuis), QStringList()) << "the shared invoice is quiet before the payments";
    }
    sur(QStringLiteral("B"));
    for (const double montant : {200.0, 100.0}) {
        HotelService h;
        attendre(h.encaisser(QStringLiteral("FC"), facture(iu), QStringLiteral("Cash"), QString(), montant));
    }
    const QStringList paiements = paiementsDe(iu);
    ASSERT_EQ(paiements.size(), 2);

    qsizetype depuis = marque();
    passe(QStringLiteral("B"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(envoyesDepuis(depuis), paiements) << "B sends the payments its user took, not the invoice they moved";
    EXPECT_EQ(figuresAuServeur(iu), QStringLiteral("300/200 partiel"));

    for (const QString& a : {QStringLiteral("A"), QStringLiteral("C")}) {
        SCOPED_TRACE(a.toStdString());
        depuis = marque();
        passe(a);
        ASSERT_FALSE(HasFatalFailure());
        // The reception ran after the upload: the next pass is the one that would carry an echo.
        passe(a);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(envoyesDepuis(depuis), QStringList()) << "a device that received the payments sends nothing back";
        EXPECT_EQ(paiementsDe(iu), paiements);
        EXPECT_EQ(figuresIci(iu), QStringLiteral("300/200 partiel"));
        EXPECT_EQ(ecartsIci(), "");
    }
    depuis = marque();
    tour(tous);
    EXPECT_EQ(envoyesDepuis(depuis), QStringList()) << "a further quiet turn";
    EXPECT_EQ(figuresAuServeur(iu), QStringLiteral("300/200 partiel"));
}
}
}
