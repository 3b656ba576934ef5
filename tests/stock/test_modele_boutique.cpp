// A shop's days drawn at random: two devices of one branch (A and B), a third (C) that signs in
// later, and the demo server. Each step is one road a clerk takes (a product by its form, entries
// and returns typed in the movement dialog, sales at either till, a sale deleted in the history,
// the background pass, the journal's download, the dashboard import, sometimes with a failed page
// and « Réessayer », a sign-in, a start, « Recalage du stock », exits, losses and damages typed in
// the dialog, an inventory count validated, « Exporter » over the last week, a sale whose receipt
// pushes the day's rows, the same product made on B before it received A's, a while online with
// movements and transfers to another branch the server alone records), and after each the
// device's and the server's figures are checked against what the shop did as the device knows it:
// the rows it made and those the server held when it last received them. After a quiet pass of every device, every
// device and the server hold the shop's figure. The sequence of a failure is printed with it.
//
// ZOLT_MODELE_GRAINES: the number of seeds (1 to N), or a list of seeds separated by commas;
// ZOLT_MODELE_PAS: the steps per seed; ZOLT_MODELE_TRACE: each step printed as it is taken;
// ZOLT_MODELE_SANS: the roads left out of the draw (see tiree()).
#include "boutique_appareils.h"
#include "catalogue/import_produits_service.h"
#include "factures/envois_jour.h"
#include "inventaire/inventaire_service.h"
#include "saisie_en_ligne.h"
#include "saisie_mouvement.h"
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

using namespace zolt;
using namespace zolt::test;

namespace {

// What the shop did: each row's effect on the stock, by a number of its own; a device knows the
// rows it made and those the server held when it last received them.
struct Modele {
    std::map<int, double> effets;                  // row → its effect on the product's stock
    std::set<int> auServeur;                       // the rows the server holds
    std::map<QString, std::set<int>> connues;      // per device
    std::map<QString, std::set<int>> enAttente;    // per device: made there, not sent yet
    std::map<int, double> ventes;                  // the sale rows (quantity), still live
    std::set<int> mouvements;                      // the rows that are stock movements
    std::set<int> ventesSupprimees;
    // The opening stock of the product as each device holds it: the one it was made with there,
    // until the server's product replaces it (the first product of the code that reached the
    // server keeps its own).
    std::map<QString, double> ouverture;
    double ouvertureDuServeur = 0;
    bool produitAuServeur = false;
    std::set<QString> produitSur;
    // The devices whose own product of the code waits to go up: a reception leaves it as it is,
    // its upload takes the server's product when the server held one first.
    std::set<QString> produitPropre;
    int suivant = 0;
    // The day each row counts in (a sale line's `date_operation`, which its deletion keeps): the
    // day push sends only the day's rows.
    std::map<int, QDate> jours;

    void creer(const QString& d, double ouvertureIci)
    {
        produitSur.insert(d);
        produitPropre.insert(d);
        ouverture[d] = ouvertureIci;
    }
    int ajouter(const QString& d, double effet, bool envoyee, bool mouvement = false)
    {
        const int n = ++suivant;
        effets[n] = effet;
        jours[n] = Horloge::maintenant().date();
        if (mouvement) mouvements.insert(n);
        connues[d].insert(n);
        if (envoyee) auServeur.insert(n);
        else enAttente[d].insert(n);
        return n;
    }
    // The movement dialog sends the device's waiting movements up itself (not its sales).
    void envoyerMouvements(const QString& d)
    {
        std::set<int>& a = enAttente[d];
        for (auto it = a.begin(); it != a.end();)
            if (mouvements.count(*it)) {
                auServeur.insert(*it);
                it = a.erase(it);
            } else {
                ++it;
            }
    }
    // A row the device wrote on the server alone (online), which it knows at its next reception.
    int ajouterAuServeur(double effet)
    {
        const int n = ++suivant;
        effets[n] = effet;
        auServeur.insert(n);
        return n;
    }
    // The device's upload. `produitMonte`: the road sends the product itself, whose answer gives
    // the server's figure, which the device then holds (its rows waiting counted on top).
    // `produitPart`: false when the road sends the rows alone (a product without a key of its own,
    // which only the background upload gives it).
    void envoyer(const QString& d, bool produitMonte = false, bool produitPart = true, std::optional<QDate> jour = std::nullopt)
    {
        std::set<int> restent;
        for (int n : enAttente[d]) {
            if (jour && jours.at(n) != *jour) restent.insert(n);
            else auServeur.insert(n);
        }
        enAttente[d] = restent;
        if (!produitSur.count(d) || !produitPart) return;
        if (!produitAuServeur) {
            produitAuServeur = true;
            ouvertureDuServeur = ouverture[d];
            // The server's new figure counts the rows of the code it held before the product
            // (another device's, sent without a product the server kept): the answer gives it.
            if (produitMonte)
                for (int n : auServeur) connues[d].insert(n);
        } else if (produitPropre.count(d) || produitMonte) {
            ouverture[d] = ouvertureDuServeur;
            for (int n : auServeur) connues[d].insert(n);
        }
        produitPropre.erase(d);
    }
    void recevoir(const QString& d)
    {
        for (int n : auServeur) connues[d].insert(n);
        if (!produitAuServeur) return;
        // The server's figure of the code, which the device holds from then on (its own rows
        // waiting counted on top), whether or not it made a product of the code itself.
        produitSur.insert(d);
        ouverture[d] = ouvertureDuServeur;
    }
    // The back-fill of the journal: the server's rows this device lacks, not the changes of rows
    // it holds (a sale it holds, deleted elsewhere, keeps its state here until a reception).
    std::map<int, int> suppressionDe;              // deletion → the sale it deletes
    void completer(const QString& d)
    {
        // An opening stock of the device's own that the server's sheet of the code contradicts
        // yields to the server's figure, as a reception's would.
        if (produitAuServeur && produitSur.count(d) && std::abs(ouverture[d] - ouvertureDuServeur) >= 0.0001) return recevoir(d);
        std::set<int>& c = connues[d];
        const std::set<int> avant = c;
        for (int n : auServeur) {
            const auto s = suppressionDe.find(n);
            if (s == suppressionDe.end() || !avant.count(s->second)) c.insert(n);
        }
    }
    double figure(double base, const std::set<int>& rows) const
    {
        double s = base;
        for (int n : rows) s += effets.at(n);
        return s;
    }
    std::optional<double> sur(const QString& d) const
    {
        if (!produitSur.count(d)) return std::nullopt;
        const auto it = connues.find(d);
        return figure(ouverture.at(d), it == connues.end() ? std::set<int>{} : it->second);
    }
    double duServeur() const { return figure(ouvertureDuServeur, auServeur); }
    double totale() const
    {
        double s = ouvertureDuServeur;
        for (const auto& [n, e] : effets) s += e;
        return s;
    }
};

std::vector<quint32> graines()
{
    const QString v = qEnvironmentVariable("ZOLT_MODELE_GRAINES");
    std::vector<quint32> r;
    if (v.contains(QLatin1Char(','))) {
        for (const auto& g : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) r.push_back(g.trimmed().toUInt());
        return r;
    }
    bool ok = false;
    const int n = v.toInt(&ok);
    for (int i = 1; i <= (ok && n > 0 ? n : 3); ++i) r.push_back(quint32(i));
    return r;
}

// The roads left out of the draw, by name (ZOLT_MODELE_SANS, separated by commas, empty for none):
// exporter, envoi_du_jour, sorties, inventaire, meme_code, en_ligne. By default none.
bool tiree(const char* route)
{
    static const QStringList sans = qEnvironmentVariable("ZOLT_MODELE_SANS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return !sans.contains(QString::fromLatin1(route));
}

int pasParGraine()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ZOLT_MODELE_PAS", &ok);
    return ok && n > 0 ? n : 100;
}

class ModeleBoutique : public BoutiqueAppareils {
protected:
    const QString bc = QStringLiteral("6100200777");
    Modele m;
    QStringList suite;   // the steps so far, printed with a failure
    std::map<int, QString> cles;   // each sale row's key
    bool cConnecte = false;
    QString depot;   // the merchant's second branch, made on the server at the first transfer

    // The server's figures of this branch: a transfer gives the other branch a product of the
    // same code, which is its own.
    QList<QJsonObject> produitsDuServeur(const QString& bc)
    {
        QList<QJsonObject> r;
        for (const auto& l : BoutiqueAppareils::produitsDuServeur(bc))
            if (l.value("id_suc").toVariant().toString() == idsuc) r << l;
        return r;
    }
    double figureDuServeur(const QString& bc)
    {
        const auto l = produitsDuServeur(bc);
        return l.isEmpty() ? -1 : l.first().value("qte").toVariant().toDouble();
    }
    int lignesDuServeur(const QString& bc) { return int(produitsDuServeur(bc).size()); }

    // The product made here: by its form or by the products sheet.
    void creerProduit(bool feuille, double q)
    {
        if (!feuille) {
            produit("Savon", bc, q, "Produit", {}, {{"etat", "no"}});
            return;
        }
        const auto lignes = ProduitsExcelService::parser({{"Savon", "2", "3", QString::number(q), "", "", "", "Produit", bc, "USD"}});
        // A sheet's entries are numbered by the instant its import starts: two devices' imports
        // are never at one instant, as the frozen clock would make them.
        Horloge::fixer(Horloge::maintenant().addSecs(1));
        ProduitsExcelService service(bdd());
        EXPECT_EQ(attendre(service.importer(lignes, {})).imported, 1);
    }

    void noter(const QString& d, const QString& route)
    {
        suite << d + QStringLiteral(" : ") + route;
        if (qEnvironmentVariableIsSet("ZOLT_MODELE_TRACE")) std::fprintf(stderr, "[modèle] %s\n", qPrintable(suite.last()));
    }

    // A movement typed in the dialog, which sends the waiting movements up itself.
    void mouvementALaSaisie(const QString& operation, double q)
    {
        SaisieMouvement saisie;
        EXPECT_EQ(saisie.enregistrer(bc, operation, QString::number(q)), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
        EXPECT_TRUE(attendreQue([&] { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt() == 0; }));
    }

    // The product counted at `compte` on the inventory's count page, its session validated: the
    // gap to the stock the page showed moves the stock as an "Inventaire" movement waiting to go up.
    void compterALInventaire(double compte, double attendu)
    {
        // A session's code is the instant it was opened at.
        Horloge::fixer(Horloge::maintenant().addSecs(1));
        InventaireService s;
        const QString code = attendre(s.creer(Horloge::maintenant().date().toString("yyyy-MM-dd"), idsuc, QString()));
        const QHash<QString, double> stocks = attendre(s.poserReports(Lignes{QVariantMap{{"barcode", bc}}}, idsuc));
        EXPECT_DOUBLE_EQ(stocks.value(bc, -1), attendu) << "le stock que montre la page de comptage";
        attendre(s.sauverLigne(code, bc, idsuc, "Savon", compte, 2.0, stocks.value(bc)));
        const QVariantMap r = attendre(s.valider(code, idsuc));
        EXPECT_EQ(r.value("nb_ecarts").toInt(), compte == attendu ? 0 : 1);
    }

    void verifierPas(const QString& d)
    {
        SCOPED_TRACE(suite.join(QStringLiteral("\n")).toStdString());
        const auto attendu = m.sur(d);
        EXPECT_EQ(stockDe(bc), attendu) << "sur " << d.toStdString();
        // A product that holds its stock in its cache alone (no movement yet) has no journal.
        const bool journal = bdd().db().scalaire("SELECT EXISTS (SELECT 1 FROM entre_sorties WHERE barcode = ?1 UNION ALL SELECT 1 FROM ventes WHERE barcode = ?1)",
                                                 {bc}).toLongLong() != 0;
        if (attendu && journal) EXPECT_DOUBLE_EQ(StockService::sommeJournal(bdd().db(), bc, idsuc, idm, false), *attendu) << "journal de " << d.toStdString();
        EXPECT_EQ(ecartsDesTotaux(), QString());
        if (m.produitAuServeur) {
            EXPECT_DOUBLE_EQ(figureDuServeur(bc), m.duServeur()) << "serveur";
            EXPECT_EQ(lignesDuServeur(bc), 1) << "une ligne du produit sur le serveur";
        }
    }

    // One step drawn by `g` on a device it draws.
    void pas(QRandomGenerator& g)
    {
        QStringList appareilsPossibles{QStringLiteral("A"), QStringLiteral("B")};
        if (cConnecte) appareilsPossibles << QStringLiteral("C");
        const QString d = appareilsPossibles.at(int(g.bounded(appareilsPossibles.size())));
        sur(d);
        const bool tenu = m.produitSur.count(d) > 0;
        const auto figure = m.sur(d);
        const int tirage = int(g.bounded(130));
        if (tirage < 18 && tenu) {
            const double q = double(1 + g.bounded(5));
            const bool retour = g.bounded(4) == 0;
            noter(d, QStringLiteral("%1 de %2 à la saisie").arg(retour ? "retour" : "entrée").arg(q));
            mouvementALaSaisie(retour ? QStringLiteral("Retour") : QStringLiteral("Entree"), q);
            m.ajouter(d, q, true, true);
            m.envoyerMouvements(d);
        } else if (tirage < 36 && tenu && figure && *figure >= 3) {
            const double q = double(1 + g.bounded(2));
            noter(d, QStringLiteral("vente de %1 à la caisse").arg(q));
            vendreALaCaisse(bc, q);
            const int n = m.ajouter(d, -q, false);
            m.ventes[n] = q;
            cles[n] = bdd().db().scalaire("SELECT iu FROM ventes WHERE barcode = ? ORDER BY id DESC LIMIT 1", {bc}).toString();
        } else if (tirage < 42 && tenu) {
            // A sale the device holds as the server does (sent or received), deleted here.
            std::vector<int> possibles;
            for (const auto& [n, q] : m.ventes)
                if (m.connues[d].count(n) && m.auServeur.count(n) && !m.ventesSupprimees.count(n)) possibles.push_back(n);
            if (possibles.empty()) return pas(g);
            const int n = possibles.at(size_t(g.bounded(int(possibles.size()))));
            const double q = m.ventes.at(n);
            // The very sale the model drew, by its key.
            const QVariant id = bdd().db().scalaire("SELECT id FROM ventes WHERE iu = ? AND barcode = ? AND CAST(status AS TEXT) = '0' AND etat = 'ok'",
                                                    {cles.at(n), bc});
            if (!id.isValid() || id.isNull()) return pas(g);
            noter(d, QStringLiteral("suppression d'une vente de %1").arg(q));
            SuppressionVente::supprimerLocale(bdd(), id.toLongLong(), idm, idsuc, QStringLiteral("Kasa Mbuyi"));
            m.ventesSupprimees.insert(n);
            const int suppression = m.ajouter(d, q, false);
            m.suppressionDe[suppression] = n;
            m.jours[suppression] = m.jours.at(n);
        } else if (tirage < 60) {
            noter(d, QStringLiteral("passe puis réception"));
            passe();
            m.envoyer(d);
            recevoir();
            m.recevoir(d);
        } else if (tirage < 68) {
            noter(d, QStringLiteral("réception"));
            recevoir();
            m.recevoir(d);
        } else if (tirage < 78) {
            const bool panne = g.bounded(2) == 0;
            const char* action = g.bounded(2) == 0 ? "get_ventes" : "get_produits";
            noter(d, panne ? QStringLiteral("import, page %1 en panne, puis Réessayer").arg(action) : QStringLiteral("import"));
            if (panne) {
                demo::ajouterPanne(serveur(), "api_dashboard_import.php", action, {demo::Panne::Type::StatutErreur, 0, 0, {}, 50});
                EXPECT_FALSE(importer());
                demo::viderPannes(serveur());
            }
            EXPECT_TRUE(importer());
            m.recevoir(d);
        } else if (tirage < 83 && !cConnecte && m.produitAuServeur) {
            sur(QStringLiteral("C"));
            noter(QStringLiteral("C"), QStringLiteral("première connexion"));
            EXPECT_TRUE(attendre(AutoSyncService::instance().lancerImportInitial()));
            cConnecte = true;
            m.recevoir(QStringLiteral("C"));
            verifierPas(QStringLiteral("C"));
            return;
        } else if (tirage < 92) {
            noter(d, QStringLiteral("démarrage"));
            redemarrer();
            AutoSyncService::instance().setDelaiEnvoi(600000);
            EXPECT_TRUE(StockService::autoGuerison(bdd().db(), idm, idsuc).execute);
        } else if (tirage < 97 && tenu) {
            noter(d, QStringLiteral("Recalage du stock"));
            // Without the server's sheet of the product there is nothing to compare.
            const bool compare = attendre(StockReconciliationService::reconcilier());
            if (m.produitAuServeur) EXPECT_TRUE(compare);
            // It completes the journal with the server's rows it lacks first, whether or not the
            // server holds a sheet of the product to compare with (a product of the code made here
            // counts the rows the server holds of it without a product).
            m.completer(d);
        } else if (tirage < 106 && tiree("exporter")) {
            noter(d, QStringLiteral("Exporter, les 7 derniers jours"));
            const QDate jour = Horloge::maintenant().date();
            attendre(AutoSyncService::instance().exportForce(jour.addDays(-7), jour));
            // Every product goes again, and its answer gives the server's figure.
            m.envoyer(d, true);
        } else if (tirage < 112 && tiree("envoi_du_jour") && tenu && figure && *figure >= 3) {
            // The sale's receipt screen pushes the day's rows itself, the invoice's products first.
            const double q = double(1 + g.bounded(2));
            noter(d, QStringLiteral("vente de %1 à la caisse, puis l'envoi du jour").arg(q));
            vendreALaCaisse(bc, q);
            const int n = m.ajouter(d, -q, false);
            m.ventes[n] = q;
            cles[n] = bdd().db().scalaire("SELECT iu FROM ventes WHERE barcode = ? ORDER BY id DESC LIMIT 1", {bc}).toString();
            const bool aSaCle = !bdd().db().scalaire("SELECT COALESCE(TRIM(iu), '') FROM produits WHERE barcode = ?", {bc}).toString().isEmpty();
            const QDate jour = Horloge::maintenant().date();
            attendre(EnvoisJour(bdd(), {}).tout());
            m.envoyer(d, true, aSaCle, jour);
        } else if (tirage < 118 && tiree("sorties") && tenu && figure && *figure >= 3) {
            static const char* const sorties[] = {"Sortie", "Perdu", "Avarie"};
            const QString op = QString::fromLatin1(sorties[g.bounded(3)]);
            const double q = double(1 + g.bounded(2));
            noter(d, QStringLiteral("%1 de %2 à la saisie").arg(op).arg(q));
            mouvementALaSaisie(op, q);
            m.ajouter(d, -q, true, true);
            m.envoyerMouvements(d);
        } else if (tirage < 123 && tiree("inventaire") && tenu && figure) {
            const double compte = std::max(0.0, *figure + double(int(g.bounded(8)) - 3));
            noter(d, QStringLiteral("inventaire, compté à %1").arg(compte));
            compterALInventaire(compte, *figure);
            if (compte != *figure) m.ajouter(d, compte - *figure, false, true);
        } else if (tirage < 127 && tiree("meme_code") && d == QLatin1String("B") && !tenu) {
            // B makes a product of the same code before it received A's.
            const bool feuille = g.bounded(2) == 0;
            const double q = double(5 + g.bounded(10));
            noter(d, QStringLiteral("produit du même code %1, %2 en stock").arg(feuille ? "par la feuille de produits" : "au formulaire").arg(q));
            if (feuille)
                creerProduit(true, q);
            else
                produitAuFormulaire("Savon", bc, q);
            // The form writes its opening stock as the sheet does: an entry waiting to go up.
            m.creer(d, 0);
            m.ajouter(d, q, false, true);
        } else if (tirage < 130 && tiree("en_ligne") && m.produitAuServeur) {
            // A while online: the setting sends what waits first, then each movement typed goes
            // to the server alone, which counts it at once; the device holds it from its next
            // reception (here the import of the switch back).
            noter(d, QStringLiteral("mode en ligne"));
            // A product row changed here (a sale moves its figure) goes up with the rows, and its
            // answer gives the server's figure.
            const bool produitMonte = bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE barcode = ? AND etat = 'no'", {bc}).toInt() > 0;
            en_ligne::passerEnLigne(prefs());
            m.envoyer(d, produitMonte);
            verifierPas(d);
            static const char* const operations[] = {"Entree", "Retour", "Sortie", "Perdu", "Avarie", "Transfert"};
            for (int i = 0, n = int(1 + g.bounded(3)); i < n && !HasFailure(); ++i) {
                QString op = QString::fromLatin1(operations[g.bounded(6)]);
                const double q = double(1 + g.bounded(3));
                const bool ajoute = op == QLatin1String("Entree") || op == QLatin1String("Retour");
                if (!ajoute && m.duServeur() < q) op = QStringLiteral("Entree");
                const bool transfert = op == QLatin1String("Transfert");
                if (transfert && depot.isEmpty()) depot = demo::succursales::ajouter(serveur(), idm, QStringLiteral("Dépôt"), QStringLiteral("VENTE EN GROS ET DETAIL"));
                noter(d, QStringLiteral("%1 de %2 en ligne%3").arg(op).arg(q).arg(transfert ? QStringLiteral(" vers Dépôt") : QString()));
                EXPECT_EQ(en_ligne::saisir(bc, op, q, transfert ? QStringLiteral("Dépôt") : QString()),
                          transfert ? QStringLiteral("Transfert effectué avec succès !") : QStringLiteral("✅ Quantité ajoutée avec succès !"));
                m.ajouterAuServeur(op == QLatin1String("Entree") || op == QLatin1String("Retour") ? q : -q);
                verifierPas(d);
            }
            noter(d, QStringLiteral("retour hors ligne, import des 7 derniers jours"));
            EXPECT_TRUE(en_ligne::repasserHorsLigne(prefs()));
            m.recevoir(d);
        } else {
            return pas(g);
        }
        verifierPas(d);
    }

    void calme()
    {
        QStringList tous{QStringLiteral("A"), QStringLiteral("B")};
        if (cConnecte) tous << QStringLiteral("C");
        for (int tour = 0; tour < 2; ++tour)
            for (const auto& d : tous) {
                sur(d);
                noter(d, QStringLiteral("passe calme"));
                passe();
                m.envoyer(d);
                recevoir();
                m.recevoir(d);
            }
        for (const auto& d : tous) {
            sur(d);
            SCOPED_TRACE(suite.join(QStringLiteral("\n")).toStdString());
            EXPECT_EQ(stockDe(bc), std::optional<double>(m.totale())) << "après le calme, sur " << d.toStdString();
            verifierPas(d);
        }
        EXPECT_DOUBLE_EQ(figureDuServeur(bc), m.totale());
    }
};

class ModeleBoutiqueParGraine : public ModeleBoutique, public ::testing::WithParamInterface<quint32> {};

TEST_P(ModeleBoutiqueParGraine, ChaqueAppareilEtLeServeurTiennentLeChiffreDeLaBoutique)
{
    QRandomGenerator g(GetParam());
    // A makes the product by its form, with an opening stock, and the shop starts.
    sur("A");
    const double ouverture = double(5 + g.bounded(10));
    const bool feuille = g.bounded(3) == 0;
    noter("A", QStringLiteral("produit %1, %2 en stock").arg(feuille ? "par la feuille de produits" : "au formulaire").arg(ouverture));
    creerProduit(feuille, ouverture);
    // The sheet writes the opening stock as an entry waiting to go up.
    m.creer("A", feuille ? 0 : ouverture);
    if (feuille) m.ajouter("A", ouverture, false, true);
    verifierPas("A");
    const int n = pasParGraine();
    for (int i = 0; i < n && !HasFailure(); ++i) pas(g);
    if (!HasFailure()) calme();
}

INSTANTIATE_TEST_SUITE_P(Graines, ModeleBoutiqueParGraine, ::testing::ValuesIn(graines()),
                         [](const ::testing::TestParamInfo<quint32>& i) { return "graine_" + std::to_string(i.param); });
}
