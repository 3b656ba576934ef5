// A row goes up only when it was made or changed here since the server's copy, and a received
// copy is the server's row. Device C writes rows and sends them; device A receives them by one
// road (the dashboard import, the background pass's reception, the online copy); then A's
// « Exporter » of the month and the rental goods' « Envoyer » send none of them back, and the
// server's copy of C's rows stays as C sent it. The census compares, for every synchronised
// table and every receiving road, the copy A holds with the server's row, column by column.
#include "appareils_de_test.h"
#include "fixture.h"
#include "location/biens_location.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/dashboard_import_service.h"
#include "services/database_service.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include "services/preferences_service.h"
#include "services/refs_pull_service.h"
#include "services/sync_registry.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <iostream>
#include <memory>

namespace zolt::test {
namespace {

enum class Voie { Import, Reception, EnLigne };

const char* nomDe(Voie v)
{
    switch (v) {
    case Voie::Import: return "import";
    case Voie::Reception: return "réception";
    case Voie::EnLigne: return "copie en ligne";
    }
    return "?";
}

// The columns a device keeps of its own: the row's local number, its upload flags, the server's
// number of it and the server's change number.
bool colonnePropre(const QString& c)
{
    static const QSet<QString> propres{QStringLiteral("id"),        QStringLiteral("id_enligne"), QStringLiteral("id_local"),
                                       QStringLiteral("etat"),      QStringLiteral("etat_sync"),  QStringLiteral("status_sync"),
                                       QStringLiteral("_num")};
    return propres.contains(c);
}

// Two values that say the same: both empty (absent, null or an empty text), the same number, or
// the same text.
bool memeValeur(const QVariant& a, const QVariant& b)
{
    const QString ta = a.isNull() ? QString() : a.toString(), tb = b.isNull() ? QString() : b.toString();
    if (ta.isEmpty() || tb.isEmpty()) return ta.isEmpty() && tb.isEmpty();
    bool na = false, nb = false;
    const double da = ta.toDouble(&na), db = tb.toDouble(&nb);
    if (na && nb) return std::fabs(da - db) < 1e-6;
    return ta == tb;
}

class CopiesRecues : public ZoltTest {
protected:
    const QString idm = QStringLiteral("M37"), idsuc = QStringLiteral("S1");
    std::unique_ptr<AppareilsDeTest> appareils;

    void SetUp() override
    {
        ZoltTest::SetUp();
        serveur().garderRequetes(100000);
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }

    // The device `nom` of the merchant, in that sector, working online only when `enLigne`.
    void sur(const QString& nom, const QString& secteur, bool enLigne = false)
    {
        if (appareils->courant() == nom) return;
        const bool nouveau = appareils->passerA(nom);
        ouvrirBase();
        if (nouveau) {
            auto& p = prefs();
            for (const auto& [cle, valeur] : {std::pair<const char*, QString>{"idm", idm}, {"idsuc", idsuc}, {"secteur", secteur}, {"role", "Admin"},
                                              {"internet_only", enLigne ? "oui" : "non"}, {"nom", "Caissier"}, {"devise", "USD"},
                                              {"email", "caisse@marchand.cd"}})
                p.setString(QString::fromLatin1(cle), valeur);
            p.setString("id", QString::number(qHash(nom) % 1000 + 10));
        }
        // The background upload runs when a case asks for a pass, never by itself meanwhile.
        AutoSyncService::instance().setDelaiEnvoi(600000);
    }

    // The current device's columns of `table`, with their declared types; empty when the table is
    // not here.
    QMap<QString, QString> colonnes(const QString& table)
    {
        QMap<QString, QString> r;
        for (const QVariantMap& c : bdd().db().query(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            r.insert(c.value("name").toString(), c.value("type").toString().toUpper());
        return r;
    }

    // A row of `table` under the key `iu` with every column of this device's table given a value
    // of its own (a text that names the column, a number, today's date), as a user's forms fill
    // it: what the server gets of it is what its receivers must keep.
    QVariantMap ligneComplete(const QString& table, const QString& iu, int rang)
    {
        const QDate jour = Horloge::maintenant().date();
        QVariantMap v;
        int k = 0;
        const QMap<QString, QString> cols = colonnes(table);
        for (auto it = cols.cbegin(); it != cols.cend(); ++it, ++k) {
            const QString& c = it.key();
            const QString& type = it.value();
            if (colonnePropre(c)) continue;
            const QString bas = c.toLower();
            if (c == QLatin1String("iu")) v.insert(c, iu);
            else if (c == QLatin1String("idm")) v.insert(c, idm);
            else if (c == QLatin1String("id_suc")) v.insert(c, idsuc);
            else if (c == QLatin1String("status")) v.insert(c, QStringLiteral("0"));
            else if (c == QLatin1String("devise") || bas.startsWith(QLatin1String("devise_"))) v.insert(c, QStringLiteral("USD"));
            else if (c == QLatin1String("mois")) v.insert(c, jour.month());
            else if (c == QLatin1String("annee")) v.insert(c, jour.year());
            else if (bas.contains(QLatin1String("heure"))) v.insert(c, QStringLiteral("09:%1:00").arg(10 + k % 50));
            else if (type.contains(QLatin1String("TIME"))) v.insert(c, jour.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 08:%1:00").arg(10 + k % 50));
            else if (bas.contains(QLatin1String("date")) || bas == QLatin1String("jour") || bas == QLatin1String("dateexp"))
                v.insert(c, jour.toString(QStringLiteral("yyyy-MM-dd")));
            else if (c == QLatin1String("barcode")) v.insert(c, QStringLiteral("BC%1").arg(qHash(iu) % 100000000));
            else if (type.contains(QLatin1String("INT")) || type.contains(QLatin1String("BOOL"))) v.insert(c, 3 + rang + k);
            else if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("NUM")) || type.contains(QLatin1String("DOUB")) ||
                     type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DEC")))
                v.insert(c, 10.5 + rang + k);
            else v.insert(c, QStringLiteral("%1 %2").arg(c, iu));
        }
        // The rows the synchronisation leaves out or the stock rebuilds: none of them here.
        if (table == QLatin1String("entre_sorties")) v.insert(QStringLiteral("operation"), QStringLiteral("Entrée"));
        if (table == QLatin1String("ventes")) v.insert(QStringLiteral("nature"), QStringLiteral("Produit"));
        // A payment of the hotel pays the invoice written beside it.
        if (table == QLatin1String("hotel_paiements")) v.insert(QStringLiteral("iu_facture"), QString(iu).replace(QStringLiteral("hotel_paiements"), QStringLiteral("hotel_factures")));
        // A product's totals are its prices times its stock, as its form writes them.
        if (table == QLatin1String("produits") || table == QLatin1String("ventes"))
            for (const char* p : {"pa", "pv"})
                if (v.contains(QLatin1String(p)) && v.contains(QStringLiteral("tot_") + QLatin1String(p)))
                    v.insert(QStringLiteral("tot_") + QLatin1String(p), v.value(QLatin1String(p)).toDouble() * v.value(QStringLiteral("qte")).toDouble());
        return v;
    }

    // C writes two rows of each table, through the gateway as any screen does, and sends them in
    // one pass. The keys written, by table.
    QMap<QString, QStringList> ecrireEtEnvoyer(const QString& appareil, const QString& secteur, const QStringList& tables, const QString& marque)
    {
        sur(appareil, secteur);
        QMap<QString, QStringList> cles;
        for (const QString& t : tables) {
            if (colonnes(t).isEmpty()) continue;
            for (int i = 1; i <= 2; ++i) {
                const QString iu = QStringLiteral("%1-%2-%3").arg(marque, t).arg(i);
                bdd().insert(t, ligneComplete(t, iu, i));
                cles[t] << iu;
            }
        }
        passe();
        return cles;
    }

    void passe()
    {
        AutoSyncService& sync = AutoSyncService::instance();
        ASSERT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        attendre(sync.syncNow(true, true));
        ASSERT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
    }

    // The current device receives by `voie`.
    void recevoir(Voie voie, const QString& secteur)
    {
        switch (voie) {
        case Voie::Import:
            EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, secteur)));
            break;
        case Voie::Reception:
            for (int i = 0; i < 50; ++i) {
                attendre(JournalPullService::instance().pullDelta(true));
                if (!JournalPullService::instance().dernierResume().contains(QStringLiteral("· 8 pages"))) break;
            }
            attendre(RefsPullService::instance().pull());
            break;
        case Voie::EnLigne: attendre(MirrorService::instance().importSilencieux()); break;
        }
    }

    QVariantMap ici(const QString& table, const QString& iu)
    {
        return bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE iu = ? AND idm = ?").arg(table), {iu, idm}).value(0);
    }
    std::optional<QJsonObject> auServeur(const QString& table, const QString& iu) { return demo::ligneStockee(serveur(), table, idm, iu); }

    // The links a device makes to its own rows (a sale line's or a movement's product, a payment's
    // invoice, an invoice's or a consumption's stay, a deposit's or a rent's tenant): each device's
    // own number, found from the key the row carries, none where it carries no key.
    static bool lienLocal(const QString& table, const QString& c)
    {
        return (c == QLatin1String("id_produit") && (table == QLatin1String("ventes") || table == QLatin1String("entre_sorties"))) ||
               (c == QLatin1String("id_facture") && table == QLatin1String("hotel_paiements")) ||
               (c == QLatin1String("id_sejour") && (table == QLatin1String("hotel_factures") || table == QLatin1String("hotel_consommations"))) ||
               (c == QLatin1String("id_locataire") && (table == QLatin1String("hotel_garanties") || table == QLatin1String("hotel_loyers")));
    }

    // The columns of the server's row that the copy here does not hold as the server gave them,
    // as "column (server → here)"; only columns this device's table has.
    QStringList ecarts(const QString& table, const QJsonObject& serveurLigne, const QVariantMap& copie)
    {
        const QMap<QString, QString> cols = colonnes(table);
        QStringList r;
        for (auto it = serveurLigne.constBegin(); it != serveurLigne.constEnd(); ++it) {
            const QString c = it.key();
            if (colonnePropre(c) || !cols.contains(c) || lienLocal(table, c)) continue;
            const QVariant s = it.value().toVariant();
            if (!memeValeur(s, copie.value(c))) r << QStringLiteral("%1 (%2 → %3)").arg(c, s.toString(), copie.value(c).toString());
        }
        return r;
    }
    // The columns in which two server copies of one row differ.
    static QStringList differences(const QJsonObject& avant, const QJsonObject& apres)
    {
        QStringList r;
        for (auto it = avant.constBegin(); it != avant.constEnd(); ++it) {
            if (it.key() == QLatin1String("id") || it.key() == QLatin1String("_num")) continue;
            const QVariant a = it.value().toVariant(), b = apres.value(it.key()).toVariant();
            if (!memeValeur(a, b)) r << QStringLiteral("%1 (%2 → %3)").arg(it.key(), a.toString(), b.toString());
        }
        return r;
    }

    // The tables: C's rows received by A through `voie`, then A's « Exporter » of the month
    // and the goods' « Envoyer »: a line per table, the rows of C's sent again from A and the
    // columns of the server's copy that then changed.
    QString renvoisApres(Voie voie)
    {
        const QString secteur = QStringLiteral("LOCATION DES BIENS");
        const QStringList tables{"entre_sorties", "paiementloyer", "produits", "hotel_factures", "hotel_paiements", "journaliers", "approvisionner_caisse", "biens"};
        const QMap<QString, QStringList> cles = ecrireEtEnvoyer(QStringLiteral("C"), secteur, tables, QStringLiteral("C"));
        if (HasFatalFailure()) return {};
        QMap<QString, QJsonObject> avant;
        for (auto it = cles.cbegin(); it != cles.cend(); ++it)
            for (const QString& iu : it.value()) {
                const auto o = auServeur(it.key(), iu);
                EXPECT_TRUE(o.has_value()) << it.key().toStdString() << " " << iu.toStdString() << " n'a pas atteint le serveur";
                if (o) avant.insert(iu, *o);
            }
        sur(QStringLiteral("A"), secteur);
        recevoir(voie, secteur);
        QStringList absentes;
        for (auto it = cles.cbegin(); it != cles.cend(); ++it)
            for (const QString& iu : it.value())
                if (ici(it.key(), iu).isEmpty()) absentes << iu;
        EXPECT_EQ(absentes.join(' ').toStdString(), "") << "rows A did not receive by " << nomDe(voie);

        const qsizetype depuis = serveur().requetes().size();
        const QDate jour = Horloge::maintenant().date();
        attendre(AutoSyncService::instance().exportForce(QDate(jour.year(), jour.month(), 1), QDate(jour.year(), jour.month(), jour.daysInMonth())));
        attendre(biens_location::envoyer());
        const QStringList postees = clesPosteesDepuis(serveur(), QStringLiteral("api_auto_sync.php"), QStringLiteral("data"), depuis) +
                                    clesPosteesDepuis(serveur(), QStringLiteral("sync_biens.php"), QStringLiteral("biens"), depuis);
        QStringList lignes;
        for (const QString& t : tables) {
            int renvoyees = 0;
            QStringList changees;
            for (const QString& iu : cles.value(t)) {
                renvoyees += int(postees.count(iu));
                const auto apres = auServeur(t, iu);
                if (avant.contains(iu) && apres) changees << differences(avant.value(iu), *apres);
            }
            changees.removeDuplicates();
            lignes << QStringLiteral("%1 | %2 | %3").arg(t).arg(renvoyees).arg(changees.isEmpty() ? QStringLiteral("entière") : changees.join(QStringLiteral(", ")));
        }
        return lignes.join(QLatin1Char('\n'));
    }
    static QString attendu()
    {
        QStringList l;
        // A product goes up with « Exporter » (its two rows), for its sender to lay the server's
        // figure the answer gives: its copy stays whole on the server.
        for (const char* t : {"entre_sorties", "paiementloyer", "produits", "hotel_factures", "hotel_paiements", "journaliers", "approvisionner_caisse", "biens"})
            l << QStringLiteral("%1 | %2 | entière").arg(QLatin1String(t)).arg(qstrcmp(t, "produits") == 0 ? 2 : 0);
        return l.join(QLatin1Char('\n'));
    }
};

// Table | rows of C's sent again from A | the server's copy of C's row after it.
TEST_F(CopiesRecues, ExporterEtEnvoyerNeRenvoientRienDeCeQueLImportARecu)
{
    EXPECT_EQ(renvoisApres(Voie::Import).toStdString(), attendu().toStdString());
}

TEST_F(CopiesRecues, ExporterEtEnvoyerNeRenvoientRienDeCeQueLaReceptionARecu)
{
    EXPECT_EQ(renvoisApres(Voie::Reception).toStdString(), attendu().toStdString());
}

// The hotel script's invoices and payments are the server's rows of the merchant and branch,
// whichever road stored them: those its online actions wrote and those the devices uploaded, each
// key once (the uploaded copy's values over the other's, every column of both), live ones only;
// the payments without an invoice named are the branch's, as the import asks for them.
TEST_F(CopiesRecues, LeScriptDeLHotelSertLesLignesEnvoyeesEtCellesEcritesEnLigne)
{
    const QString script = QStringLiteral("/zolt/mob/api_hotel_mobile.php");
    const auto poster = [&](ChampsFormulaire champs) {
        champs << qMakePair(QStringLiteral("idm"), idm) << qMakePair(QStringLiteral("id_suc"), idsuc);
        const ReponseApi r = attendre(ApiHttp::instance().post(script, champs));
        EXPECT_TRUE(r.succes()) << r.corps.toStdString();
        return r.json;
    };
    poster(champsDe("action", "save_facture", "iu", "HFA-EN-LIGNE", "numero", "H-1", "montant_total", "50", "devise", "USD", "client_nom", "Kasongo"));
    poster(champsDe("action", "save_facture", "iu", "HFA-LES-DEUX", "numero", "H-2", "montant_total", "80", "devise", "USD", "client_nom", "Kasongo"));
    poster(champsDe("action", "encaisser_facture", "iu", "HPA-EN-LIGNE", "iu_facture", "HFA-EN-LIGNE", "montant", "20", "devise", "USD"));
    const auto facture = [&](const char* iu, const char* suc, const char* status) {
        return QJsonObject{{"iu", iu}, {"idm", idm}, {"id_suc", suc}, {"status", status}, {"montant_total", 30}, {"devise", "USD"},
                           {"client_nom", "Envoyé"}, {"societe", QStringLiteral("Société %1").arg(QLatin1String(iu))}};
    };
    demo::stockerLignes(serveur(), QStringLiteral("hotel_factures"), idm,
                        {facture("HFA-ENVOYEE", "S1", "0"), facture("HFA-LES-DEUX", "S1", "0"), facture("HFA-AUTRE-SUC", "S2", "0"),
                         facture("HFA-SUPPRIMEE", "S1", "1")});
    const auto paiement = [&](const char* iu, const char* suc, const char* iuFacture) {
        return QJsonObject{{"iu", iu}, {"idm", idm}, {"id_suc", suc}, {"status", "0"}, {"montant", 10}, {"devise", "USD"}, {"iu_facture", iuFacture}};
    };
    demo::stockerLignes(serveur(), QStringLiteral("hotel_paiements"), idm,
                        {paiement("HPA-ENVOYE", "S1", "HFA-ENVOYEE"), paiement("HPA-AUTRE-SUC", "S2", "HFA-AUTRE-SUC")});

    // The keys served, sorted, each as many times as it came; the rows by key.
    QMap<QString, QJsonObject> servies;
    const auto cles = [&](ChampsFormulaire champs) {
        QStringList r;
        const QJsonArray donnees = poster(std::move(champs)).value(QStringLiteral("data")).toArray();
        for (const QJsonValue& v : donnees) {
            r << v.toObject().value(QStringLiteral("iu")).toString();
            servies.insert(r.last(), v.toObject());
        }
        r.sort();
        return r.join(' ').toStdString();
    };
    EXPECT_EQ(cles(champsDe("action", "get_factures")), "HFA-EN-LIGNE HFA-ENVOYEE HFA-LES-DEUX");
    EXPECT_EQ(servies.value("HFA-LES-DEUX").value("client_nom").toString(), "Envoyé");
    EXPECT_EQ(servies.value("HFA-LES-DEUX").value("societe").toString(), "Société HFA-LES-DEUX");
    EXPECT_EQ(servies.value("HFA-LES-DEUX").value("numero").toString(), "H-2");
    EXPECT_EQ(servies.value("HFA-EN-LIGNE").value("client_nom").toString(), "Kasongo");
    EXPECT_EQ(cles(champsDe("action", "get_paiements")), "HPA-EN-LIGNE HPA-ENVOYE");
    EXPECT_EQ(cles(champsDe("action", "get_paiements", "iu_facture", "HFA-ENVOYEE")), "HPA-ENVOYE");
    EXPECT_EQ(cles(champsDe("action", "get_paiements", "iu_facture", "HFA-EN-LIGNE")), "HPA-EN-LIGNE");
    EXPECT_EQ(servies.value("HPA-ENVOYE").value("iu_facture").toString(), "HFA-ENVOYEE");
}

// The sector each table is written in, so that its own steps receive it: the table's own sector,
// or a rental one (a hotel sector, whose import receives the hotel's tables too).
QString secteurDe(const SyncSpec& s)
{
    for (const char* secteur : {"LOCATION DES BIENS", "RESTAURANT", "ECOLE", "HOPITAL", "SALLE DE SPORT", "PARKING", "COLLECTE DES TAXES / PAIEMENTS",
                                "CHANGE ET MOBILE MONEY", "EPARGNE A LA CARTE", "TRANSPORT ET LOGISTIQUE"})
        if (s.applicable(QString::fromLatin1(secteur))) return QString::fromLatin1(secteur);
    return {};
}

// Every synchronised table, over every receiving road: the copy a device receives holds every
// column the server's row gave, as the server gave it. The census names each table and column
// that differs, and the tables a road does not bring at all.
TEST_F(CopiesRecues, RecensementUneCopieRecueGardeChaqueColonneDuServeur)
{
    QMap<QString, QStringList> parSecteur;
    for (const SyncSpec& s : SyncRegistry::specs()) {
        const QString secteur = secteurDe(s);
        if (!secteur.isEmpty() && !parSecteur[secteur].contains(QLatin1String(s.table))) parSecteur[secteur] << QString::fromLatin1(s.table);
    }
    QStringList ecartsTrouves, nonRecues, nonEcrites;
    int secteurNo = 0;
    for (auto it = parSecteur.cbegin(); it != parSecteur.cend(); ++it, ++secteurNo) {
        const QString& secteur = it.key();
        SCOPED_TRACE(secteur.toStdString());
        const QString ecrivain = QStringLiteral("C%1").arg(secteurNo);
        const QMap<QString, QStringList> cles = ecrireEtEnvoyer(ecrivain, secteur, it.value(), QStringLiteral("R%1").arg(secteurNo));
        ASSERT_FALSE(HasFatalFailure());
        for (const QString& t : it.value())
            if (!cles.contains(t)) nonEcrites << t;
        for (const Voie voie : {Voie::Import, Voie::Reception, Voie::EnLigne}) {
            sur(QStringLiteral("R%1-%2").arg(secteurNo).arg(int(voie)), secteur, voie == Voie::EnLigne);
            recevoir(voie, secteur);
            QStringList sansCopie;
            for (auto c = cles.cbegin(); c != cles.cend(); ++c) {
                const QString& t = c.key();
                const QString iu = c.value().first();
                const auto s = auServeur(t, iu);
                if (!s) {
                    ecartsTrouves << QStringLiteral("%1 : la ligne n'a pas atteint le serveur").arg(t);
                    continue;
                }
                const QVariantMap copie = ici(t, iu);
                if (copie.isEmpty()) {
                    sansCopie << t;
                    continue;
                }
                const QStringList e = ecarts(t, *s, copie);
                if (!e.isEmpty()) ecartsTrouves << QStringLiteral("%1 [%2] : %3").arg(t, QString::fromUtf8(nomDe(voie)), e.join(QStringLiteral(", ")));
            }
            if (!sansCopie.isEmpty()) nonRecues << QStringLiteral("%1 [%2] : %3").arg(secteur, QString::fromUtf8(nomDe(voie)), sansCopie.join(' '));
        }
    }
    ecartsTrouves.removeDuplicates();
    EXPECT_EQ(ecartsTrouves.join(QLatin1Char('\n')).toStdString(), "");
    // What each road does not bring at all (no copy to compare) is reported beside the census.
    std::cout << "Tables sans copie reçue :\n" << nonRecues.join(QLatin1Char('\n')).toStdString() << "\nTables absentes sur l'appareil : "
              << nonEcrites.join(' ').toStdString() << std::endl;
}
}
}
