#pragma once
// Two or three devices of one merchant driving the transport registers, the buses' among them,
// through their own screens (form or dialog, deletion, « Exporter », « Importer ») and through the background synchronisation's
// upload pass and reference pull, against the one demo server; what each device and each of
// the server's two views of a register hold, key by key.
#include "appareils_de_test.h"
#include "outils_transport.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/refs_pull_service.h"
#include "transport/bus_gestion.h"
#include "transport/registres_transport.h"
#include <QMessageBox>
#include <QPushButton>
#include <iterator>

namespace zolt::test {

struct RegistreEchange {
    const char* classe;
    const char* table;
    const char* colonneNom;
    const char* drapeau;
    const char* envoi;          // the push script
    const char* champNom;       // the form's name field
    const char* rienAEnvoyer;   // what « Exporter » shows when nothing waits to go up
    const char* refus503;       // what it shows when the server answers HTTP 503
    bool marqueEnV83;           // the last program's export marks covered the table
};
inline const RegistreEchange registresEchange[] = {
    {"DestinationsPage", "destination_libelle", "libelle", "etat", "/zolt/mob/sync_destination_libelle.php", "Libellé de la destination *",
     "Aucune destination à synchroniser", "Erreur : Exception: Erreur serveur : 503", true},
    {"EnginsPage", "sieges_engins", "nom", "etat_sync", "/zolt/mob/sync_sieges_engins.php", "Nom du siège *", "Aucun siège à synchroniser",
     "Erreur : Exception: Erreur serveur : 503", true},
    {"ChauffeursPage", "chauffeurs", "nom", "etat", "/zolt/mob/sync_chauffeurs.php", "Nom du chauffeur *", "Aucun chauffeur à synchroniser",
     "Erreur : Exception: Erreur serveur : 503", true},
    // The buses' register: its own screen and dialogs, the same exchanges.
    {"BusScreen", "bus", "immatriculation", "etat", "/zolt/mob/sync_bus.php", "Immatriculation", "Exception: Aucune donnée à synchroniser !",
     "Exception: Erreur serveur (code 503)", false},
};
inline constexpr int nombreDeRegistres = int(std::size(registresEchange));
inline bool estBus(const RegistreEchange& m) { return QString(m.classe) == QLatin1String("BusScreen"); }

class RegistresAppareils : public ZoltTest {
protected:
    std::unique_ptr<AppareilsDeTest> appareils;
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        ZoltTest::SetUp();
        serveur().garderRequetes(50);
        appareils = std::make_unique<AppareilsDeTest>(dossier());
    }
    void TearDown() override
    {
        f.reset();
        ZoltTest::TearDown();
    }

    // The preferences of a device of the merchant: its own passes run only when a case asks.
    void preferencesDuMarchand()
    {
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("internet_only", "non");
        p.setString("role", "Admin");
        p.setString("secteur", "TRANSPORT ET LOGISTIQUE");
        p.setString("auto_sync_active", "non");
    }
    // Makes the device current, its preferences set on its first use.
    void sur(const QString& appareil)
    {
        f.reset();
        if (appareils->courant() == appareil) return;
        const bool nouveau = appareils->passerA(appareil);
        ouvrirBase();
        if (nouveau) preferencesDuMarchand();
    }
    QWidget* ouvrir(const RegistreEchange& m)
    {
        f = std::make_unique<Fenetre>(1366, 800);
        if (estBus(m)) {
            auto* b = new BusScreen;
            f->nav->push(b);
            EXPECT_TRUE(attendreQue([b] { return !b->chargement(); }));
            return b;
        }
        RegistreTransport* r = nullptr;
        if (QString(m.classe) == "DestinationsPage") r = new DestinationsPage;
        else if (QString(m.classe) == "EnginsPage") r = new EnginsPage;
        else r = new ChauffeursPage;
        f->nav->push(r);
        EXPECT_TRUE(attendreQue([r] { return !r->chargement(); }));
        return r;
    }
    // « Exporter » of the register, on the device.
    void exporter(const QString& appareil, const RegistreEchange& m)
    {
        sur(appareil);
        QWidget* e = ouvrir(m);
        if (auto* b = qobject_cast<BusScreen*>(e)) attendre(b->_exporterBus());
        else attendre(static_cast<RegistreTransport*>(e)->envoyer());
    }
    // « Importer » of the register, on the device.
    void importer(const QString& appareil, const RegistreEchange& m)
    {
        sur(appareil);
        QWidget* e = ouvrir(m);
        if (auto* b = qobject_cast<BusScreen*>(e)) attendre(b->_importerBus());
        else attendre(static_cast<RegistreTransport*>(e)->recevoir());
    }
    // The background synchronisation's upload pass of the device.
    void passeMontante(const QString& appareil)
    {
        sur(appareil);
        attendre(AutoSyncService::instance().syncNow(true, true));
    }
    // The background synchronisation's reference pull of the device (its minute's guard lifted).
    void passeDescendante(const QString& appareil)
    {
        sur(appareil);
        RefsPullService::instance().reinitialiser();
        attendre(RefsPullService::instance().pull());
    }
    // Fills the bus dialog's plate and presses its action, then waits for the screen's word.
    void dialogueBus(const QString& immatriculation, const QString& action, const QString& reussite)
    {
        QWidget* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue("DialogueBus")) != nullptr; }));
        saisir(d, "Immatriculation", immatriculation);
        cliquer(d, action);
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche(reussite); })) << immatriculation.toStdString();
    }
    // A row added on the device through the register's form; gives its key.
    QString ajouter(const QString& appareil, const RegistreEchange& m, const QString& nom)
    {
        sur(appareil);
        QWidget* e = ouvrir(m);
        if (estBus(m)) {
            cliquer(e, "Ajouter un bus");
            dialogueBus(nom, "Ajouter", "Bus ajouté avec succès");
        } else {
            auto* r = static_cast<RegistreTransport*>(e);
            cliquer(r, r->def().titreAjout);
            saisir(r, m.champNom, nom);
            if (QString(m.table) == "destination_libelle") saisir(r, "Montant *", "10");
            cliquer(r, "validerRegistre");
            EXPECT_TRUE(attendreQue([&] { return !r->chargement() && !r->formulaireVisible(); }));
        }
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT iu FROM %1 WHERE %2 = ?").arg(m.table, m.colonneNom), {nom});
        EXPECT_EQ(l.size(), 1) << nom.toStdString();
        return l.isEmpty() ? QString() : l.first().value("iu").toString();
    }
    // The register's edit of the device's row of that key: the form filled from the row, a new name.
    void modifier(const QString& appareil, const RegistreEchange& m, const QString& iu, const QString& nom)
    {
        sur(appareil);
        QWidget* e = ouvrir(m);
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE iu = ?").arg(m.table), {iu});
        ASSERT_EQ(l.size(), 1) << iu.toStdString();
        if (auto* b = qobject_cast<BusScreen*>(e)) {
            b->_showEditBusDialog(l.first());
            dialogueBus(nom, "Modifier", "Bus modifié avec succès");
            return;
        }
        auto* r = static_cast<RegistreTransport*>(e);
        r->afficherFormulaire(l.first());
        saisir(r, m.champNom, nom);
        cliquer(r, "validerRegistre");
        ASSERT_TRUE(attendreQue([&] { return !r->chargement() && !r->formulaireVisible(); }));
    }
    // The register's own deletion of the device's row of that key, confirmed.
    void supprimer(const QString& appareil, const RegistreEchange& m, const QString& iu)
    {
        sur(appareil);
        QWidget* e = ouvrir(m);
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM %1 WHERE iu = ?").arg(m.table), {iu});
        ASSERT_EQ(l.size(), 1) << iu.toStdString();
        auto* b = qobject_cast<BusScreen*>(e);
        auto suppression = b ? b->_deleteBus(l.first()) : static_cast<RegistreTransport*>(e)->supprimer(l.first().value("id"));
        QMessageBox* boite = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (boite = dialogue<QMessageBox>("confirmationSuppression")) != nullptr; }));
        trouver<QPushButton>(boite, "Supprimer")->click();
        attendre(std::move(suppression));
    }
    // The name of the device's row of that key.
    QString nom(const QString& appareil, const RegistreEchange& m, const QString& iu)
    {
        sur(appareil);
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT %1 AS n FROM %2 WHERE iu = ?").arg(m.colonneNom, m.table), {iu});
        return l.isEmpty() ? QStringLiteral("absent") : l.first().value("n").toString();
    }
    // Key → "status|name" on the device, "absent" when missing, "double" when held twice.
    QMap<QString, QString> etats(const QString& appareil, const RegistreEchange& m, const QStringList& cles)
    {
        sur(appareil);
        QMap<QString, QString> r;
        for (const QString& c : cles) {
            const Lignes l = bdd().rawQuery(QStringLiteral("SELECT status, %1 AS n FROM %2 WHERE iu = ?").arg(m.colonneNom, m.table), {c});
            r.insert(c, l.isEmpty() ? QStringLiteral("absent")
                        : l.size() > 1 ? QStringLiteral("double")
                                       : l.first().value("status").toString() + '|' + l.first().value("n").toString());
        }
        return r;
    }
    // The same on the server, in the table the register's scripts and the online screens read.
    QMap<QString, QString> etatsServeur(const RegistreEchange& m, const QStringList& cles)
    {
        QMap<QString, QString> r;
        for (const QString& c : cles) r.insert(c, QStringLiteral("absent"));
        for (const auto& x : demo::transport::lignesTransport(serveur(), m.table, "M1")) {
            const QString c = x.value("iu").toString();
            if (!r.contains(c)) continue;
            r.insert(c, r.value(c) != QLatin1String("absent") ? QStringLiteral("double")
                                                              : x.value("status").toString() + '|' + x.value(m.colonneNom).toString());
        }
        return r;
    }
    // The same in the store the background synchronisation's uploads and pulls meet.
    QMap<QString, QString> etatsMagasin(const RegistreEchange& m, const QStringList& cles)
    {
        QMap<QString, QString> r;
        for (const QString& c : cles) r.insert(c, QStringLiteral("absent"));
        for (const QJsonObject& o : demo::lignesStockees(serveur(), m.table, "M1")) {
            const QString c = o.value("iu").toString();
            if (!r.contains(c)) continue;
            r.insert(c, r.value(c) != QLatin1String("absent") ? QStringLiteral("double")
                                                              : o.value("status").toVariant().toString() + '|' + o.value(m.colonneNom).toString());
        }
        return r;
    }
    // Both views of the server hold one copy of each key, the same, and so does every device named.
    void verifierConvergence(const RegistreEchange& m, const QStringList& cles, const QStringList& appareilsDuCas)
    {
        const QMap<QString, QString> serveurEtats = etatsServeur(m, cles);
        EXPECT_EQ(etatsMagasin(m, cles), serveurEtats);
        for (const QString& v : serveurEtats) EXPECT_TRUE(v != "double" && v != "absent") << v.toStdString();
        for (const QString& a : appareilsDuCas) EXPECT_EQ(etats(a, m, cles), serveurEtats) << a.toStdString();
    }
    // What the device's next export would carry, by key.
    QStringList enAttente(const QString& appareil, const RegistreEchange& m)
    {
        sur(appareil);
        EchangeRegistre e;
        e.table = m.table;
        e.drapeauEnvoi = m.drapeau;
        QStringList r;
        for (const auto& l : registres::aEnvoyer(e, "M1", "S1")) r << l.value("iu").toString();
        return r;
    }
    // Key → status of the device's rows of these keys ("absent" when missing).
    QMap<QString, QString> statuts(const QString& appareil, const RegistreEchange& m, const QStringList& cles)
    {
        sur(appareil);
        return statutsParCle(m.table, cles);
    }
    QMap<QString, QString> statutsServeur(const RegistreEchange& m, const QStringList& cles)
    {
        QMap<QString, QString> r;
        const Lignes l = demo::transport::lignesTransport(serveur(), m.table, "M1");
        for (const QString& c : cles) {
            QStringList s;
            for (const auto& x : l)
                if (x.value("iu").toString() == c) s << x.value("status").toString();
            r.insert(c, s.isEmpty() ? QStringLiteral("absent") : s.size() > 1 ? QStringLiteral("double") : s.first());
        }
        return r;
    }
};
}
