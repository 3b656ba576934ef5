// The catalogue's writes that the database refuses, for real (a trigger's refusal): each says in
// French what was not done and what to do, and never SQLite's own text.
#include "outils_catalogue_tests.h"
#include "produits/categories.h"

namespace zolt::test {
namespace {

// Runs each action against a database whose trigger aborts one kind of write, then compares what
// the window shows with an exact sentence. The cases sit in one table and share the test's
// database, its window f and two screen pointers. So each one prepares its rows and screen, arms
// the trigger, acts, waits for its message, then clears the trigger, the window and the dialogs
// before the next case.
class EchecsBase : public AvecCatalogue {};

TEST_F(EchecsBase, UneEcritureRefuseeSeDitEnFrancaisSansLeTexteDeLaBase)
{
    const QString pourquoi = QStringLiteral("Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez.");
    struct Cas {
        const char* quoi;
        const char* declencheur;   // the table and the rows the database refuses
        std::function<void()> preparer;   // the rows and the screen, which may repair its tables as it opens
        std::function<void()> agir;
        QString message;
    };
    ProduitsScreen* ecran = nullptr;
    CategoriesScreen* categories = nullptr;
    const QList<Cas> cas{
        {"suppression d'un produit", "BEFORE UPDATE OF status ON produits",
         [&] {
             produit("Douze", "D12", 12);
             ecran = ouvrir();
         },
         [&] {
             // Row 0 must exist before it is acted on. A fatal assertion in a lambda leaves only
             // that lambda, so the loop still clears up after it.
             ASSERT_FALSE(ecran->produits().isEmpty());
             ecran->agir(0, "supprimer");
             repondre("confirmationSuppression", "oui");
             repondre("consequencesSuppression", "supprimer");
         },
         "Erreur: Le produit n'a pas été supprimé. " + pourquoi},
        {"réalignement des catégories", "BEFORE UPDATE ON produits WHEN NEW.id_categorie = '41'",
         [&] {
             // The product is stored with the name Boissons as its category, while that category's
             // id_enligne is 41. Realigning turns the name into 41, and that update is the one the
             // trigger's WHEN clause refuses.
             bdd().insert("categories", {{"categorie", "Boissons"}, {"id_enligne", "41"}, {"idm", idm}});
             produit("Eau", "E1", 1, "Produit", {}, {{"id_categorie", "Boissons"}});
             ecran = ouvrir();
         },
         [&] { ecran->entreeMenu("Actualiser Categorie"); },
         "Erreur lors de la mise à jour: La mise à jour des catégories s'est arrêtée en chemin. " + pourquoi},
        {"copie vers une autre succursale", "BEFORE INSERT ON produits WHEN NEW.id_suc = 'S9'",
         [&] {
             produit("Sel", "S1", 4);
             ecran = ouvrir();
         },
         [&] { attendre(ecran->_copyProductsBetweenSuccursals(idsuc, "S9")); },
         "Erreur lors de la copie: Aucun produit n'a été copié. " + pourquoi},
        {"catégorie ajoutée", "BEFORE INSERT ON categories",
         [&] {
             f = std::make_unique<Fenetre>(1366, 800);
             categories = new CategoriesScreen;
             f->nav->push(categories);
             ASSERT_TRUE(attendreQue([&] { return categories->demarre(); }));
         },
         [&] { attendre(categories->_ajouterCategorie("Épices")); },
         "Erreur lors de l'ajout : La catégorie n'a pas été ajoutée. " + pourquoi},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        c.preparer();
        // Armed after preparer, whose own writes to the same tables could otherwise be refused.
        // The trigger has the same name in every case, so the DROP below must come before the next
        // CREATE.
        bdd().execute(QStringLiteral("CREATE TRIGGER refus %1 BEGIN SELECT RAISE(ABORT, 'refus technique'); END").arg(QString::fromLatin1(c.declencheur)));
        c.agir();
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(c.message); })) << f->messages().join(" | ").toStdString();
        for (const QString& m : f->messages()) EXPECT_FALSE(m.contains("refus technique") || m.contains("UPDATE") || m.contains("INSERT")) << m.toStdString();
        bdd().execute("DROP TRIGGER refus");
        f.reset();
        supprimerDialoguesOuverts();
    }
}
}
}
