// The server keeps an invoice's paid amount, balance and status from the payments it holds, never
// from a sender's copy: two devices change one invoice offline (one cancels it or rewrites its
// lines, the other pays it) and send in either order, a payment reaches the server before its
// invoice; the server and every device that downloads end at the figures of the rows, and the
// cancellation or the new lines stand whichever device sends last.
#include "hotel/hotel_service.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "totaux_trois_appareils.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace zolt::test {
namespace {

class FiguresHotelAuServeur : public TroisAppareils {
protected:
    const QStringList tous{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

    void SetUp() override
    {
        TroisAppareils::SetUp();
        secteur = QStringLiteral("HOTEL");
    }

    QVariantMap ligneFacture(const QString& iu) { return bdd().rawQuery(QStringLiteral("SELECT * FROM hotel_factures WHERE iu = ?"), {iu}).value(0); }

    // An invoice of `total` FC written on A, unpaid.
    void emettre(const QString& iu, double total, const QString& lignes = QStringLiteral("[]"))
    {
        sur(QStringLiteral("A"));
        bdd().insert(QStringLiteral("hotel_factures"), {{"iu", iu}, {"numero", QStringLiteral("FH-") + iu}, {"montant_total", total}, {"montant_paye", 0.0},
                                                        {"solde", total}, {"devise", "FC"}, {"statut", "emise"}, {"lignes_json", lignes},
                                                        {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}});
    }
    void encaisser(const QString& appareil, const QString& iu, double montant)
    {
        sur(appareil);
        HotelService h;
        attendre(h.encaisser(QStringLiteral("FC"), ligneFacture(iu), QStringLiteral("Cash"), QString(), montant));
    }
    void annuler(const QString& appareil, const QString& iu)
    {
        sur(appareil);
        HotelService h;
        attendre(h.annulerFacture(iu));
    }
    // The invoice's lines rewritten on the device, as a new bill of the stay writes them.
    void reecrire(const QString& appareil, const QString& iu, const QString& lignes, double total)
    {
        sur(appareil);
        EXPECT_EQ(bdd().update(QStringLiteral("hotel_factures"), {{"lignes_json", lignes}, {"montant_total", total}}, QStringLiteral("iu = ?"), {iu}), 1);
    }

    static QString figures(double paye, double solde, const QString& statut) { return QStringLiteral("%1/%2 %3").arg(paye).arg(solde).arg(statut); }
    QString ici(const QString& iu)
    {
        const QVariantMap f = ligneFacture(iu);
        if (f.isEmpty()) return QStringLiteral("absente");
        return figures(f.value("montant_paye").toDouble(), f.value("solde").toDouble(), f.value("statut").toString());
    }
    std::optional<QJsonObject> auServeurLigne(const QString& iu) { return demo::ligneStockee(serveur(), QStringLiteral("hotel_factures"), idm, iu); }
    QString auServeur(const QString& iu)
    {
        const auto o = auServeurLigne(iu);
        if (!o) return QStringLiteral("absente");
        return figures(o->value("montant_paye").toVariant().toDouble(), o->value("solde").toVariant().toDouble(), o->value("statut").toString());
    }

        // The server's figures and every device's after two quiet turns, and its lines everywhere.
    void partoutLesFigures(const QString& iu, const QString& attendu, const QString& lignes)
    {
        tour(tous + tous);
        if (HasFatalFailure()) return;
        EXPECT_EQ(auServeur(iu), attendu);
        EXPECT_EQ(auServeurLigne(iu).value_or(QJsonObject()).value("lignes_json").toString(), lignes);
        for (const QString& a : tous) {
            SCOPED_TRACE(a.toStdString());
            sur(a);
            EXPECT_EQ(ici(iu), attendu);
            EXPECT_EQ(ligneFacture(iu).value("lignes_json").toString(), lignes);
            EXPECT_EQ(ecartsIci(), "");
        }
        // Nothing goes up in a further quiet turn.
        const qsizetype depuis = marque();
        tour(tous);
        EXPECT_EQ(envoyesDepuis(depuis), QStringList());
    }
};

const std::pair<const char*, QStringList> ordres[] = {{"B puis A", {"B", "A", "C"}}, {"A puis B", {"A", "B", "C"}}};

// An invoice of 71,000 FC shared by the three devices; offline A cancels it while B pays it in
// full. The server holds the payment and the cancellation, whichever came last: 71,000 paid,
// nothing owed, cancelled, there and on every device.
TEST_F(FiguresHotelAuServeur, UneFactureAnnuleeIciEtPayeeLaGardeLesDeuxDansLesDeuxOrdres)
{
    for (const auto& [nom, premiers] : ordres) {
        SCOPED_TRACE(nom);
        const QString iu = QStringLiteral("HFA-ANN-%1").arg(QString::fromLatin1(nom).left(1));
        emettre(iu, 71000);
        tour(tous + tous);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(auServeur(iu), figures(0, 71000, "emise"));
        annuler(QStringLiteral("A"), iu);
        encaisser(QStringLiteral("B"), iu, 71000);
        tour(premiers);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(auServeur(iu), figures(71000, 0, "annulee"));
        partoutLesFigures(iu, figures(71000, 0, "annulee"), QStringLiteral("[]"));
    }
}

// The same invoice, whose lines A rewrites to 80,000 offline while B pays 71,000: the server and
// every device owe the new lines less the payment, whichever device sent last.
TEST_F(FiguresHotelAuServeur, DesLignesReecritesIciEtUnPaiementLaDonnentLeSoldeDesNouvellesLignesDansLesDeuxOrdres)
{
    const QString avant = QStringLiteral(R"([{"libelle":"Chambre","montant":71000}])");
    const QString apres = QStringLiteral(R"([{"libelle":"Chambre","montant":71000},{"libelle":"Bar","montant":9000}])");
    for (const auto& [nom, premiers] : ordres) {
        SCOPED_TRACE(nom);
        const QString iu = QStringLiteral("HFA-LIG-%1").arg(QString::fromLatin1(nom).left(1));
        emettre(iu, 71000, avant);
        tour(tous + tous);
        ASSERT_FALSE(HasFatalFailure());
        reecrire(QStringLiteral("A"), iu, apres, 80000);
        encaisser(QStringLiteral("B"), iu, 71000);
        tour(premiers);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(auServeur(iu), figures(71000, 9000, "partiel"));
        partoutLesFigures(iu, figures(71000, 9000, "partiel"), apres);
    }
}

// Another device's payment of 100 reaches the server before the invoice of 400 it pays, which A
// then sends unpaid (or after it): the invoice counts the payment the server holds as soon as both
// are there, 100 paid and 300 owed, and so does every device that downloads.
TEST_F(FiguresHotelAuServeur, UnPaiementArriveAvantSaFactureCompteDansSesFigures)
{
    for (const bool paiementDabord : {true, false}) {
        SCOPED_TRACE(paiementDabord ? "paiement d'abord" : "facture d'abord");
        const QString iu = paiementDabord ? QStringLiteral("HFA-AV-P") : QStringLiteral("HFA-AV-F");
        const QJsonObject paiement{{"iu", iu + "-PAI"}, {"iu_facture", iu}, {"montant", 100.0}, {"devise", "FC"}, {"mode_paiement", "Cash"},
                                   {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"etat", "no"}};
        if (paiementDabord) demo::stockerLignes(serveur(), QStringLiteral("hotel_paiements"), idm, {paiement});
        emettre(iu, 400);
        passe(QStringLiteral("A"));
        ASSERT_FALSE(HasFatalFailure());
        if (!paiementDabord) {
            ASSERT_EQ(auServeur(iu), figures(0, 400, "emise"));
            demo::stockerLignes(serveur(), QStringLiteral("hotel_paiements"), idm, {paiement});
        }
        EXPECT_EQ(auServeur(iu), figures(100, 300, "partiel"));
        partoutLesFigures(iu, figures(100, 300, "partiel"), QStringLiteral("[]"));
    }
}

// A copy sent by a device that never held the invoice's payments, or that lacks some of its
// columns, changes no figure the server keeps: the server's figures stand, and the columns the
// copy lacks keep the server's values.
TEST_F(FiguresHotelAuServeur, UneCopieEnvoyeeNeFixePasLesFiguresDuServeur)
{
    const QString iu = QStringLiteral("HFA-COPIE");
    emettre(iu, 500);
    encaisser(QStringLiteral("A"), iu, 200);
    tour(tous);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(auServeur(iu), figures(200, 300, "partiel"));
    // Another device's stale copy, without its lines or its number.
    demo::stockerLignes(serveur(), QStringLiteral("hotel_factures"), idm,
                        {QJsonObject{{"iu", iu}, {"idm", idm}, {"id_suc", idsuc}, {"montant_total", 500.0}, {"montant_paye", 0.0},
                                     {"solde", 500.0}, {"devise", "FC"}, {"statut", "emise"}, {"status", "0"}}});
    EXPECT_EQ(auServeur(iu), figures(200, 300, "partiel"));
    EXPECT_EQ(auServeurLigne(iu).value_or(QJsonObject()).value("numero").toString(), QStringLiteral("FH-") + iu);
    EXPECT_EQ(auServeurLigne(iu).value_or(QJsonObject()).value("lignes_json").toString(), "[]");
    // A payment cancelled on the server's rows moves the invoice there, and it is served again.
    const auto paiements = demo::lignesStockees(serveur(), QStringLiteral("hotel_paiements"), idm);
    ASSERT_EQ(paiements.size(), 1);
    QJsonObject annule = paiements.first();
    annule.insert(QStringLiteral("status"), QStringLiteral("1"));
    const qint64 avant = demo::numerosStockes(serveur(), QStringLiteral("hotel_factures"), idm).value(iu);
    demo::stockerLignes(serveur(), QStringLiteral("hotel_paiements"), idm, {annule});
    EXPECT_EQ(auServeur(iu), figures(0, 500, "emise"));
    EXPECT_GT(demo::numerosStockes(serveur(), QStringLiteral("hotel_factures"), idm).value(iu), avant);
    partoutLesFigures(iu, figures(0, 500, "emise"), QStringLiteral("[]"));
}
}
}
