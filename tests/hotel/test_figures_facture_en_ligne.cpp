// An invoice written online is a row of the server's own table; its stored paid amount, balance
// and status are those of every payment the server holds for its key, online or uploaded, each
// once, on every road that writes a payment or the invoice (online collecting, an uploaded
// payment, a cancellation on either side, payments sent before the invoice), whatever figures a
// sender gives, and they are the figures the server serves.
#include "script_hotel_en_ligne.h"
#include "scripts_sync.h"
#include "services/api_http.h"
#include "services/dashboard_import_service.h"
#include <QJsonArray>
#include <QJsonObject>
#include <functional>

namespace zolt::test {
namespace {

const QString scriptFigures = scriptHotelEnLigne;

class FiguresFactureEnLigne : public ScriptHotelTest {
protected:

public:
    // The roads a case takes, each on the invoice (or payment) keys it names.
    void facture(const QString& iu) { ecrireEnLigne(champsDe("action", "save_facture", "iu", iu, "numero", iu, "montant_total", "300", "devise", "FC")); }
    // Collecting online, with the figures the front desk worked out sent beside it (never taken).
    void payerEnLigne(const QString& iu, const QString& paiement, double montant)
    {
        ecrireEnLigne(champsDe("action", "encaisser_facture", "iu", paiement, "iu_facture", iu, "montant", QString::number(montant), "devise", "FC",
                               "montant_paye", "999", "solde", "0", "statut", "payee"));
    }
    void annulerEnLigne(const QString& iu) { ecrireEnLigne(champsDe("action", "annuler_facture", "iu", iu)); }
    void envoyerPaiement(const QString& iu, const QString& paiement, double montant, const char* status = "0")
    {
        demo::stockerLignes(serveur(), "hotel_paiements", "M1",
                            {QJsonObject{{"iu", paiement}, {"iu_facture", iu}, {"montant", montant}, {"devise", "FC"}, {"idm", "M1"}, {"id_suc", "S1"},
                                         {"status", status}, {"date_creation", "2026-12-01T10:00:00.000"}}});
    }
    // A device's copy of the invoice, with the figures its sender held (no payment of its own).
    void envoyerFacture(const QString& iu, const char* statut, const QString& lignes = QStringLiteral("[]"), double total = 300)
    {
        demo::stockerLignes(serveur(), "hotel_factures", "M1",
                            {QJsonObject{{"iu", iu}, {"numero", iu}, {"montant_total", total}, {"montant_paye", 0}, {"solde", total}, {"devise", "FC"},
                                         {"statut", statut}, {"lignes_json", lignes}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                                         {"date_creation", "2026-12-01T10:00:00.000"}}});
    }

protected:
    static QString figures(double paye, double solde, const QString& statut) { return QStringLiteral("%1/%2 %3").arg(paye).arg(solde).arg(statut); }
    // The figures the online row of the invoice keeps.
    QString gardees(const QString& iu)
    {
        const Lignes l = serveur().stockage().query(QStringLiteral("SELECT montant_paye, solde, statut FROM hotel_factures WHERE idm = 'M1' AND iu = ?"), {iu});
        if (l.isEmpty()) return QStringLiteral("absente");
        return figures(l.first().value("montant_paye").toDouble(), l.first().value("solde").toDouble(), l.first().value("statut").toString());
    }
    // The figures the invoices' list serves for it.
    QString servies(const QString& iu)
    {
        const QJsonObject r = poster(champsDe("action", "get_factures"));
        for (const QJsonValue& v : r.value("data").toArray()) {
            const QJsonObject f = v.toObject();
            if (f.value("iu").toString() == iu)
                return figures(f.value("montant_paye").toVariant().toDouble(), f.value("solde").toVariant().toDouble(), f.value("statut").toString());
        }
        return QStringLiteral("absente");
    }
};

using FFL = FiguresFactureEnLigne;
// One case: its roads, over the invoice key `f` (and a second invoice `g`), then the figures each
// invoice is expected at.
struct CasFactureEnLigne {
    const char* nom;
    std::function<void(FFL&, const QString& f, const QString& g)> routes;
    const char* attenduF;
    const char* attenduG;   // nullptr: no second invoice
};

const QString lignesChambreEtBar = QStringLiteral(R"([{"libelle":"Chambre","montant":300},{"libelle":"Bar","montant":100}])");

const CasFactureEnLigne casFactureEnLigne[] = {
    {"un paiement envoyé", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.envoyerPaiement(f, f + "-P", 50);
     }, "50/250 partiel", nullptr},
    {"en ligne puis envoyé", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.payerEnLigne(f, f + "-L", 100);
         x.envoyerPaiement(f, f + "-P", 50);
     }, "150/150 partiel", nullptr},
    {"envoyé puis en ligne", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.envoyerPaiement(f, f + "-P", 50);
         x.payerEnLigne(f, f + "-L", 100);
     }, "150/150 partiel", nullptr},
    {"le reste envoyé", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.payerEnLigne(f, f + "-L", 100);
         x.envoyerPaiement(f, f + "-P", 200);
     }, "300/0 payee", nullptr},
    {"le paiement envoyé annulé ensuite", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.payerEnLigne(f, f + "-L", 100);
         x.envoyerPaiement(f, f + "-P", 200);
         x.envoyerPaiement(f, f + "-P", 200, "1");
     }, "100/200 partiel", nullptr},
    {"le paiement en ligne annulé sur un appareil", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.payerEnLigne(f, f + "-L", 100);
         x.envoyerPaiement(f, f + "-L", 100, "1");
     }, "0/300 emise", nullptr},
    {"le paiement en ligne envoyé deux fois", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.payerEnLigne(f, f + "-L", 100);
         x.envoyerPaiement(f, f + "-L", 100);
     }, "100/200 partiel", nullptr},
    {"le paiement en ligne porté sur une autre facture", [](FFL& x, const QString& f, const QString& g) {
         x.facture(f);
         x.facture(g);
         x.payerEnLigne(f, f + "-L", 100);
         x.envoyerPaiement(g, f + "-L", 100);
     }, "0/300 emise", "100/200 partiel"},
    {"un paiement envoyé avant la facture", [](FFL& x, const QString& f, const QString&) {
         x.envoyerPaiement(f, f + "-P", 120);
         x.facture(f);
     }, "120/180 partiel", nullptr},
    {"annulée en ligne", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.envoyerPaiement(f, f + "-P", 50);
         x.payerEnLigne(f, f + "-L", 100);
         x.annulerEnLigne(f);
     }, "150/150 annulee", nullptr},
    {"annulée sur un appareil", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.envoyerPaiement(f, f + "-P", 50);
         x.envoyerFacture(f, "annulee");
     }, "50/250 annulee", nullptr},
    {"annulée en ligne puis envoyée sans l'annulation", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.payerEnLigne(f, f + "-L", 100);
         x.annulerEnLigne(f);
         x.envoyerFacture(f, "emise");
     }, "100/200 annulee", nullptr},
    {"lignes réécrites sur un appareil", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.payerEnLigne(f, f + "-L", 100);
         x.envoyerFacture(f, "emise", lignesChambreEtBar, 400);
     }, "100/300 partiel", nullptr},
    {"lignes réécrites puis payées en ligne", [](FFL& x, const QString& f, const QString&) {
         x.facture(f);
         x.envoyerFacture(f, "emise", lignesChambreEtBar, 400);
         x.payerEnLigne(f, f + "-L", 300);
     }, "300/100 partiel", nullptr},
};

// Each road leaves the online invoice's own row at the figures of its rows, and the list serves
// the same figures.
TEST_F(FiguresFactureEnLigne, LaFactureEnLigneGardeLesFiguresDeTousLesPaiementsTenus)
{
    int n = 0;
    for (const CasFactureEnLigne& c : casFactureEnLigne) {
        SCOPED_TRACE(c.nom);
        const QString f = QStringLiteral("HFA-%1").arg(++n), g = f + QStringLiteral("-AUTRE");
        c.routes(*this, f, g);
        EXPECT_EQ(gardees(f), QString::fromUtf8(c.attenduF));
        EXPECT_EQ(servies(f), QString::fromUtf8(c.attenduF));
        if (c.attenduG) {
            EXPECT_EQ(gardees(g), QString::fromUtf8(c.attenduG));
            EXPECT_EQ(servies(g), QString::fromUtf8(c.attenduG));
        }
    }
}

// The import of the branch's rows brings every invoice to the device at those figures, which its
// own rows then keep.
TEST_F(FiguresFactureEnLigne, LImportDonneAuxAppareilsLesFiguresDuServeur)
{
    int n = 0;
    for (const CasFactureEnLigne& c : casFactureEnLigne) {
        const QString f = QStringLiteral("HFA-%1").arg(++n);
        c.routes(*this, f, f + QStringLiteral("-AUTRE"));
    }
    for (const EtapeImport& e : DashboardImportService::_buildSteps("HOTEL")) {
        if (e.script != scriptFigures) continue;
        const ResultatEtape r = attendre(DashboardImportService::executer(e, DashboardImportService::contexte(QDate(2026, 1, 1), QDate(2026, 12, 31))));
        ASSERT_TRUE(r.ok) << e.libelle.toStdString() << " : " << r.message.toStdString();
    }
    const auto ici = [this](const QString& iu) {
        const QVariantMap l = bdd().rawQuery(QStringLiteral("SELECT montant_paye, solde, statut FROM hotel_factures WHERE idm = 'M1' AND iu = ?"), {iu}).value(0);
        if (l.isEmpty()) return QStringLiteral("absente");
        return figures(l.value("montant_paye").toDouble(), l.value("solde").toDouble(), l.value("statut").toString());
    };
    n = 0;
    for (const CasFactureEnLigne& c : casFactureEnLigne) {
        SCOPED_TRACE(c.nom);
        const QString f = QStringLiteral("HFA-%1").arg(++n);
        EXPECT_EQ(ici(f), QString::fromUtf8(c.attenduF));
        if (c.attenduG) EXPECT_EQ(ici(f + QStringLiteral("-AUTRE")), QString::fromUtf8(c.attenduG));
    }
}

// An invoice cancelled on a device is refused online too, the online row saying so.
TEST_F(FiguresFactureEnLigne, UneAnnulationEnvoyeeRefuseLEncaissementEnLigne)
{
    facture("HFA-REF");
    envoyerFacture("HFA-REF", "annulee");
    const QJsonObject r = poster(champsDe("action", "encaisser_facture", "iu", "HFA-REF-L", "iu_facture", "HFA-REF", "montant", "100", "devise", "FC"));
    EXPECT_EQ(r.value("status").toString(), "error");
    EXPECT_EQ(r.value("message").toString(), "Facture annulée : encaissement impossible.");
    EXPECT_EQ(gardees("HFA-REF"), "0/300 annulee");
    EXPECT_EQ(servies("HFA-REF"), "0/300 annulee");
}
}
}
