// The hotel script holds the merchant's rows in two stores: the tables its online actions keep and
// the rows the devices upload through the synchronisation. Every list it serves, the import's
// included, is both stores' rows, each key once; an invoice's figures are those of every payment
// either store holds for its key, each payment once; and collecting online on an invoice a device
// uploaded stands against the invoice's key, its figures following there and in the uploaded copy
// the devices download.
#include "script_hotel_en_ligne.h"
#include "scripts_sync.h"
#include "services/api_http.h"
#include "services/dashboard_import_service.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

namespace zolt::test {
namespace {

const QString script = scriptHotelEnLigne;

class ScriptHotelDeuxMagasins : public ScriptHotelTest {
protected:
    // The rows the list action serves, by key, each key once (a key served twice is reported).
    QMap<QString, QJsonObject> servies(ChampsFormulaire champs)
    {
        QMap<QString, QJsonObject> r;
        const QJsonObject reponse = poster(std::move(champs));
        EXPECT_EQ(reponse.value("status").toString(), "success") << reponse.value("message").toString().toStdString();
        for (const QJsonValue& v : reponse.value("data").toArray()) {
            const QString iu = v.toObject().value("iu").toString();
            EXPECT_FALSE(r.contains(iu)) << iu.toStdString() << " servie deux fois";
            r.insert(iu, v.toObject());
        }
        return r;
    }
    static QString cles(const QMap<QString, QJsonObject>& m) { return m.keys().join(' '); }
    void envoyer(const QString& table, const QList<QJsonObject>& lignes) { demo::stockerLignes(serveur(), table, "M1", lignes); }
    static QJsonObject ligne(const QString& iu, const QString& suc, const QString& status, QJsonObject colonnes = {})
    {
        colonnes.insert("iu", iu);
        colonnes.insert("idm", "M1");
        colonnes.insert("id_suc", suc);
        colonnes.insert("status", status);
        colonnes.insert("date_creation", "2026-12-01T10:00:00.000");
        return colonnes;
    }
    static QString figures(const QJsonObject& f)
    {
        return QStringLiteral("%1/%2 %3")
            .arg(f.value("montant_paye").toVariant().toDouble())
            .arg(f.value("solde").toVariant().toDouble())
            .arg(f.value("statut").toString());
    }
    QString figuresServies(const QString& iu) { return figures(servies(champsDe("action", "get_factures")).value(iu)); }
    QString figuresDeLaCopie(const QString& iu)
    {
        return figures(demo::ligneStockee(serveur(), "hotel_factures", "M1", iu).value_or(QJsonObject()));
    }
};

// One hotel table as the import asks for it: the online action that writes a row of it (with the
// row's key), the import's action, and the prefix of its keys.
struct TableImportee {
    const char* table;
    const char* action;
    const char* prefixe;
    std::function<ChampsFormulaire(const QString& iu)> ecrire;
};

const TableImportee tablesImportees[] = {
    {"hotel_config", "get_config", "HCFG", [](const QString& iu) { return champsDe("action", "save_config", "iu", iu, "nuitee_type", "24h"); }},
    {"hotel_chambres", "get_chambres", "HCH", [](const QString& iu) { return champsDe("action", "save_chambre", "iu", iu, "numero", iu); }},
    {"hotel_tarifs", "get_tarifs", "HTF", [](const QString& iu) { return champsDe("action", "save_tarif", "iu", iu, "libelle", iu); }},
    {"hotel_reservations", "get_reservations", "HRE",
     [](const QString& iu) {
         return champsDe("action", "save_reservation", "iu", iu, "chambre_numero", iu, "statut", "reservee", "date_debut", "2026-12-02T12:00:00",
                         "date_fin", "2026-12-04T10:00:00");
     }},
    {"hotel_sejours", "get_sejours", "HSE",
     [](const QString& iu) {
         return champsDe("action", "save_sejour", "iu", iu, "chambre_numero", iu, "date_entree", "2026-12-02T12:00:00", "date_sortie_prevue",
                         "2026-12-04T10:00:00");
     }},
    {"hotel_consommations", "get_consommations", "HCO",
     [](const QString& iu) { return champsDe("action", "ajouter_consommation", "iu", iu, "iu_sejour", "HSE-EN-LIGNE", "libelle", "Eau", "qte", "1", "pu", "2"); }},
    {"hotel_locataires", "get_locataires", "HLC", [](const QString& iu) { return champsDe("action", "save_locataire", "iu", iu, "nom", iu); }},
    {"hotel_garanties", "get_garanties", "HGA",
     [](const QString& iu) { return champsDe("action", "add_garantie", "iu", iu, "iu_locataire", "HLC-EN-LIGNE", "type", "depot", "montant", "50"); }},
    {"hotel_loyers", "get_loyers", "HLY",
     [](const QString& iu) {
         return champsDe("action", "enregistrer_loyer", "iu", iu, "iu_locataire", "HLC-EN-LIGNE", "periode", iu.endsWith("DEUX") ? "2026-11" : "2026-10",
                         "montant_du", "300", "montant_paye", "300");
     }},
};

// The keys a table's import is served, sorted.
QString attendues(const TableImportee& t)
{
    const QString p = QString::fromLatin1(t.prefixe);
    QStringList r{p + "-EN-LIGNE", p + "-ENVOYEE", p + "-LES-DEUX", p + "-SANS-SUC"};
    if (qstrcmp(t.table, "hotel_config") == 0) r << p + "-AUTRE-SUC";
    r.sort();
    return r.join(' ');
}

// Each hotel step of the import (no parent named) is served the branch's live rows of both stores,
// each key once, the uploaded copy's values over the online one's; a deleted upload and another
// branch's are left out (but for the settings, which are the merchant's whatever the branch, as
// the device reads them); and the import writes on the device every row served.
TEST_F(ScriptHotelDeuxMagasins, ChaqueEtapeDeLImportRecoitLesDeuxMagasins)
{
    // The parents first: the stay and the tenant the online children name.
    for (const auto& t : tablesImportees) {
        const QString p = QString::fromLatin1(t.prefixe);
        ecrireEnLigne(t.ecrire(p + "-EN-LIGNE"));
        ecrireEnLigne(t.ecrire(p + "-LES-DEUX"));
        envoyer(QString::fromLatin1(t.table), {ligne(p + "-ENVOYEE", "S1", "0", {{"note", "envoyée"}}),
                                               ligne(p + "-LES-DEUX", "S1", "0", {{"note", "envoyée"}}),
                                               ligne(p + "-SANS-SUC", "", "0"),
                                               ligne(p + "-AUTRE-SUC", "S2", "0"),
                                               ligne(p + "-SUPPRIMEE", "S1", "1")});
    }
    for (const auto& t : tablesImportees) {
        SCOPED_TRACE(t.table);
        const QString p = QString::fromLatin1(t.prefixe);
        const auto l = servies(champsDe("action", t.action));
        EXPECT_EQ(cles(l), attendues(t));
        EXPECT_EQ(l.value(p + "-LES-DEUX").value("note").toString(), "envoyée");
        EXPECT_EQ(l.value(p + "-EN-LIGNE").value("note").toString(), "");
    }
    int etapes = 0;
    for (const EtapeImport& e : DashboardImportService::_buildSteps("HOTEL")) {
        if (e.script != script) continue;
        ++etapes;
        const ResultatEtape r = attendre(DashboardImportService::executer(e, DashboardImportService::contexte(QDate(2026, 1, 1), QDate(2026, 12, 31))));
        EXPECT_TRUE(r.ok) << e.libelle.toStdString() << " : " << r.message.toStdString();
    }
    EXPECT_EQ(etapes, 11);
    for (const auto& t : tablesImportees) {
        SCOPED_TRACE(t.table);
        const QString p = QString::fromLatin1(t.prefixe);
        QStringList ici;
        for (const QVariantMap& r : bdd().rawQuery(QStringLiteral("SELECT iu FROM %1 WHERE idm = 'M1' ORDER BY iu").arg(QString::fromLatin1(t.table))))
            ici << r.value("iu").toString();
        EXPECT_EQ(ici.join(' '), attendues(t));
    }
}

// The screens' online reads keep their filters over both stores: the reservations still pending,
// the stays of the status asked, the rooms in number order.
TEST_F(ScriptHotelDeuxMagasins, LesLecturesEnLigneFiltrentLesDeuxMagasins)
{
    ecrireEnLigne(champsDe("action", "save_chambre", "iu", "HCH-2", "numero", "B2"));
    envoyer("hotel_chambres", {ligne("HCH-1", "S1", "0", {{"numero", "a1"}}), ligne("HCH-3", "S1", "0", {{"numero", "C3"}})});
    QStringList numeros;
    const QJsonArray chambres = poster(champsDe("action", "get_chambres")).value("data").toArray();
    for (const QJsonValue& v : chambres) numeros << v.toObject().value("numero").toString();
    EXPECT_EQ(numeros.join(' '), "a1 B2 C3");

    envoyer("hotel_reservations", {ligne("HRE-ATTENTE", "S1", "0", {{"statut", "reservee"}}), ligne("HRE-ANNULEE", "S1", "0", {{"statut", "annulee"}})});
    EXPECT_EQ(cles(servies(champsDe("action", "get_reservations", "statut", "reservee"))), "HRE-ATTENTE");
    envoyer("hotel_sejours", {ligne("HSE-COURS", "S1", "0", {{"statut", "en_cours"}}), ligne("HSE-CLOS", "S1", "0", {{"statut", "cloture"}})});
    EXPECT_EQ(cles(servies(champsDe("action", "get_sejours", "statut", "en_cours"))), "HSE-COURS");
    EXPECT_EQ(cles(servies(champsDe("action", "get_sejours", "statut", "cloture"))), "HSE-CLOS");
}

// An invoice held in both stores, and an online one paid by an uploaded payment: the figures are
// those of every payment held for the key, of either store, each once (a payment held in both
// counts once, at its uploaded copy's amount), whatever figures the uploaded invoice carried;
// served so, and so in the copy the devices download.
TEST_F(ScriptHotelDeuxMagasins, LesFiguresComptentLesPaiementsDesDeuxMagasinsUneFoisChacun)
{
    ecrireEnLigne(champsDe("action", "save_facture", "iu", "HFA-DEUX", "numero", "H-1", "montant_total", "300", "devise", "FC"));
    ecrireEnLigne(champsDe("action", "encaisser_facture", "iu", "HPA-EN-LIGNE", "iu_facture", "HFA-DEUX", "montant", "100", "devise", "FC"));
    ecrireEnLigne(champsDe("action", "encaisser_facture", "iu", "HPA-LES-DEUX", "iu_facture", "HFA-DEUX", "montant", "40", "devise", "FC"));
    envoyer("hotel_factures", {ligne("HFA-DEUX", "S1", "0", {{"montant_total", 300}, {"devise", "FC"}, {"montant_paye", 0}, {"solde", 300}, {"statut", "emise"}})});
    envoyer("hotel_paiements", {ligne("HPA-ENVOYE", "S1", "0", {{"iu_facture", "HFA-DEUX"}, {"montant", 50}, {"devise", "FC"}}),
                                ligne("HPA-LES-DEUX", "S1", "0", {{"iu_facture", "HFA-DEUX"}, {"montant", 40}, {"devise", "FC"}})});
    EXPECT_EQ(figuresServies("HFA-DEUX"), "190/110 partiel");
    EXPECT_EQ(figuresDeLaCopie("HFA-DEUX"), "190/110 partiel");

    // An online invoice the devices' payment settles.
    ecrireEnLigne(champsDe("action", "save_facture", "iu", "HFA-EN-LIGNE", "numero", "H-2", "montant_total", "200", "devise", "FC"));
    envoyer("hotel_paiements", {ligne("HPA-DE-L-APPAREIL", "S1", "0", {{"iu_facture", "HFA-EN-LIGNE"}, {"montant", 200}, {"devise", "FC"}})});
    EXPECT_EQ(figuresServies("HFA-EN-LIGNE"), "200/0 payee");
    // The uploaded payment cancelled: the invoice owes its whole amount again.
    envoyer("hotel_paiements", {ligne("HPA-DE-L-APPAREIL", "S1", "1", {{"iu_facture", "HFA-EN-LIGNE"}, {"montant", 200}, {"devise", "FC"}})});
    EXPECT_EQ(figuresServies("HFA-EN-LIGNE"), "0/200 emise");
}

// Collecting online on an invoice a device uploaded: the payment stands against the invoice's key,
// is served with its payments, and the invoice's figures follow, served and in the uploaded copy,
// which the devices download again. A cancelled uploaded invoice is refused, as an online one.
TEST_F(ScriptHotelDeuxMagasins, EncaisserEnLigneUneFactureEnvoyeeParUnAppareil)
{
    envoyer("hotel_factures", {ligne("HFA-ENVOYEE", "S1", "0", {{"numero", "H-9"}, {"montant_total", 400}, {"devise", "FC"}, {"montant_paye", 0}, {"solde", 400},
                                                                {"statut", "emise"}, {"lignes_json", "[]"}})});
    const qint64 avant = demo::numerosStockes(serveur(), "hotel_factures", "M1").value("HFA-ENVOYEE");
    enLigne(true);
    HotelService h;
    QVariantMap facture;
    for (const QVariantMap& f : attendre(h.getFactures()))
        if (f.value("iu").toString() == "HFA-ENVOYEE") facture = f;
    ASSERT_FALSE(facture.isEmpty());
    EXPECT_EQ(erreurDe(h.encaisser("FC", facture, "Cash", "", 150)), "");
    const Lignes paiements = attendre(h.getPaiements("HFA-ENVOYEE"));
    ASSERT_EQ(paiements.size(), 1);
    EXPECT_DOUBLE_EQ(paiements.first().value("montant").toDouble(), 150);
    EXPECT_EQ(figuresServies("HFA-ENVOYEE"), "150/250 partiel");
    EXPECT_EQ(figuresDeLaCopie("HFA-ENVOYEE"), "150/250 partiel");
    EXPECT_GT(demo::numerosStockes(serveur(), "hotel_factures", "M1").value("HFA-ENVOYEE"), avant);
    // The rest, then a device's payment of the same invoice: each counts once.
    EXPECT_EQ(erreurDe(h.encaisser("FC", facture, "Cash", "", 200)), "");
    envoyer("hotel_paiements", {ligne("HPA-APPAREIL", "S1", "0", {{"iu_facture", "HFA-ENVOYEE"}, {"montant", 50}, {"devise", "FC"}})});
    EXPECT_EQ(figuresServies("HFA-ENVOYEE"), "400/0 payee");
    EXPECT_EQ(figuresDeLaCopie("HFA-ENVOYEE"), "400/0 payee");

    // Cancelled by the device that uploaded it, or online after its upload: the copy the devices
    // download says so, and a payment is refused as on an online invoice.
    envoyer("hotel_factures", {ligne("HFA-ANNULEE", "S1", "0", {{"montant_total", 90}, {"montant_paye", 0}, {"solde", 90}, {"devise", "FC"}, {"statut", "annulee"}}),
                               ligne("HFA-ANNULEE-EN-LIGNE", "S1", "0", {{"montant_total", 90}, {"montant_paye", 0}, {"solde", 90}, {"devise", "FC"}, {"statut", "emise"}})});
    ecrireEnLigne(champsDe("action", "annuler_facture", "iu", "HFA-ANNULEE-EN-LIGNE"));
    for (const QString iu : {QStringLiteral("HFA-ANNULEE"), QStringLiteral("HFA-ANNULEE-EN-LIGNE")}) {
        SCOPED_TRACE(iu.toStdString());
        EXPECT_EQ(figuresDeLaCopie(iu), "0/90 annulee");
        const QJsonObject r = poster(champsDe("action", "encaisser_facture", "iu", iu + "-PAI", "iu_facture", iu, "montant", "90", "devise", "FC"));
        EXPECT_EQ(r.value("status").toString(), "error");
        EXPECT_EQ(r.value("message").toString(), "Facture annulée : encaissement impossible.");
        EXPECT_TRUE(servies(champsDe("action", "get_paiements", "iu_facture", iu)).isEmpty());
        EXPECT_EQ(figuresServies(iu), "0/90 annulee");
    }
}

// A write the store refuses midway answers the front desk's own message, never the store's text,
// and leaves nothing of it.
TEST_F(ScriptHotelDeuxMagasins, UneEcritureRefuseeParLeMagasinRepondUnMessageClair)
{
    ecrireEnLigne(champsDe("action", "save_chambre", "iu", "HCH-AVANT", "numero", "A1"));
    serveur().stockage().exec("CREATE TEMP TRIGGER panne_hotel BEFORE INSERT ON hotel_chambres WHEN NEW.iu = 'HCH-PANNE' BEGIN SELECT RAISE(ABORT, 'panne'); END");
    const QJsonObject r = poster(champsDe("action", "save_chambre", "iu", "HCH-PANNE", "numero", "B2"));
    EXPECT_EQ(r.value("status").toString(), "error");
    EXPECT_EQ(r.value("message").toString(), "Le serveur n'a pas pu enregistrer cette opération de l'hôtel : rien n'a été modifié.");
    serveur().stockage().exec("DROP TRIGGER panne_hotel");
    EXPECT_EQ(cles(servies(champsDe("action", "get_chambres"))), "HCH-AVANT");
}
}
}
