#pragma once
#include "epargne_credit/dashboard_controller.h"
#include "epargne_credit/operations_screen_state.h"
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_epargne_credit.h"
#include "services/database_service.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <functional>
#include <memory>

namespace zolt::test {

// The text of each row of a list over a model, in order.
inline QStringList textesLignes(const QAbstractItemView* vue)
{
    QStringList l;
    for (int i = 0; i < vue->model()->rowCount(); ++i) l << vue->model()->index(i, 0).data().toString();
    return l;
}

// Taps the row of a list over a model whose text contains the words, right of its icon (a tap
// on the icon means something else in the members register).
inline void toucherCarte(QAbstractItemView* vue, const QString& mots)
{
    ASSERT_NE(vue, nullptr);
    QCoreApplication::processEvents();
    const QStringList textes = textesLignes(vue);
    for (int i = 0; i < textes.size(); ++i) {
        if (!textes[i].contains(mots)) continue;
        const QModelIndex index = vue->model()->index(i, 0);
        vue->scrollTo(index);
        const QRect r = vue->visualRect(index);
        ASSERT_FALSE(r.isEmpty()) << mots.toStdString();
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, r.center());
        return;
    }
    FAIL() << "ligne absente : " << mots.toStdString();
}

// A savings office "M1" on branch "S1", local unless a case switches it online, on 18 December
// 2026 at 10:00. Its catalogues hold the savings product "Epargne libre" (withdrawal fee 2 %) and
// the credit product "Crédit PME" (interest 5 %), on the device and on the demo server alike;
// the member Mado Kasa Lunda (MB1) belongs to the branch.
class EpargneTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        auto& p = prefs();
        for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"email", "caisse@coop.cd"}, {"nom", "Amani"},
                                                            {"role", "Admin"}, {"internet_only", "non"}, {"entreprise", "Coop Lumière"},
                                                            {"secteur", "EPARGNE ET CREDIT"}})
            p.setString(k, v);
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        ajouter("produit_epargne", {{"produit", "Epargne libre"}, {"iu", "PE1"}, {"pourcentage_retrait", 2}, {"pourcentage_dat", 3}, {"frequence_interet", "Mensuelle"}});
        ajouter("produit_credit", {{"produit", "Crédit PME"}, {"iu", "PC1"}, {"taux", 5}, {"pourcentage_penalite", 1}, {"mode_remboursement", "Mensuel"}});
        ajouter("membres_epargne", {{"nom", "Mado"}, {"postnom", "Kasa"}, {"prenom", "Lunda"}, {"iu", "MB1"}, {"type_membre", "Particulier"}});
    }
    void TearDown() override
    {
        DashboardController::oublier();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    void enLigne(bool oui) { prefs().setString("internet_only", oui ? "oui" : "non"); }

    void ajouter(const QString& table, QVariantMap ligne)
    {
        if (!ligne.contains("idm")) ligne.insert("idm", "M1");
        if (!ligne.contains("id_suc")) ligne.insert("id_suc", "S1");
        if (!ligne.contains("status")) ligne.insert("status", "0");
        bdd().insert(table, ligne);
        demo::epargne::ajouterLigneEpargne(serveur(), table, ligne);
    }

    static MembreOperations mado(const QString& secteur = QStringLiteral("EPARGNE ET CREDIT"), const QString& suc = QStringLiteral("S1"))
    {
        return {"MB1", "0990001122", "Mado Kasa Lunda", "Particulier", secteur, suc, "Agence Centre"};
    }

    // A member's page state, loaded.
    std::unique_ptr<OperationsScreenState> etat(const MembreOperations& m = mado())
    {
        auto s = std::make_unique<OperationsScreenState>(m);
        QObject::connect(s.get(), &OperationsScreenState::message, [this](const QString& t, const QColor&) { messages << t; });
        QObject::connect(s.get(), &OperationsScreenState::recuDemande, [this](const QVariantMap& r) { recus << r; });
        s->initState();
        EXPECT_TRUE(attendreQue([&] { return !s->_chargement && !s->_modesPaiement.isEmpty() && s->_typeOperationController; }));
        patienter(20);
        return s;
    }

    // Fills the form and records; waits for the recording to end.
    void enregistrer(OperationsScreenState& s, const QString& type, const QString& produitIu, const QString& operation, const QString& montant,
                     const QString& devise = QStringLiteral("FC"))
    {
        if (s._typeOperation != type) {
            s._onTypeOperationChange(type);
            patienter(10);
        }
        const Lignes& catalogue = s.produitsDuType();
        for (const auto& p : catalogue)
            if (p.value("iu").toString() == produitIu) s.choisirProduit(p);
        s.choisirOperation(operation);
        s.choisirDevise(devise);
        s._montantController->setText(montant);
        attendre(s._enregistrerOperation());
        attendreQue([&] { return !s._enregistrementEnCours; });
    }

    // Waits for a shown dialog (other than the one named `sauf`), closes it as "Annuler" and
    // waits for `fini`: a report's options dialog ends its run.
    bool fermerOptions(const std::function<bool()>& fini, const QString& sauf = {})
    {
        QDialog* d = nullptr;
        const bool vu = attendreQue([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* x = qobject_cast<QDialog*>(w); x && x->isVisible() && x->objectName() != sauf) d = x;
            return d != nullptr;
        });
        if (!vu) return false;
        d->reject();
        return attendreQue(fini);
    }

    double scalaire(const QString& sql, const QVariantList& args = {}) { return bdd().db().scalaire(sql, args).toDouble(); }

    QStringList messages;
    QList<QVariantMap> recus;
};
}
