// The catalogue's "Comment ça marche" sheet: what the list is for, an example, the steps and the
// points worth knowing. Step 4 and the inventory note depend on the role.
#include "catalogue/produits_screen.h"

namespace zolt {

namespace {
// Joins with a blank line between entries, so each string in the list shows as its own paragraph;
// with a single entry no separator is added. Used for the example and for the first point, whose
// texts run to several paragraphs inside one field.
QString faParagraphes(const QStringList& p) { return p.join(QStringLiteral("\n\n")); }
}

// Builds the whole sheet from literals on each call; the only state it reads is _role, and nothing
// is kept between calls. A sheet built before a role change therefore keeps the old wording until
// this is called again. The texts describe behaviour that lives elsewhere in the app, so a change
// to buttons, roles or stock rules has to be carried over here by hand.
FicheAide ProduitsScreen::_construireFiche() const
{
    // Exact, case-sensitive match on the two role codes: "admin", an empty role or any other value
    // gives false and gets the restricted wording. This flag changes only what the sheet says; it
    // grants no right. It is used twice below, for the inventory step and for the physical
    // inventory point, and both uses must stay on the same flag so that the sheet does not
    // contradict itself.
    const bool gestion = _role == QLatin1String("Admin") || _role == QLatin1String("Appro");
    FicheAide f;
    f.sousTitre = QStringLiteral("Produits / Stock");
    f.objectif = QStringLiteral("Voir ce qu'il vous reste en magasin, article par article, et agir dessus : corriger une fiche, imprimer une "
                                "étiquette, inventorier.");
    // The figures form one worked case: 24 bottles in, minus 7 sold, leaves 17. The same 17 comes
    // back in the point on where the displayed quantity comes from, so changing a number here
    // means redoing the subtraction and updating that point too.
    f.exemple = faParagraphes(
        {QStringLiteral("Un client vous demande s'il vous reste de l'eau minérale. Vous tapez « eau » dans la barre de recherche : la carte "
                        "vous répond 17 bouteilles."),
         QStringLiteral("Ce 17 n'a été saisi par personne. ZOLT l'a calculé : les 24 bouteilles entrées lundi, moins les 7 vendues depuis. "
                        "Si le chiffre vous surprend, l'historique de l'article vous montre chaque mouvement avec sa date."),
         QStringLiteral("Vous aviez mis 10 en stock minimum : l'article est déjà signalé en alerte. Il est temps de recommander un carton, "
                        "avant de devoir dire non au prochain client.")});
    // Steps are appended in reading order rather than assigned as one list, because an optional
    // step has to land between these three and the last three. In a literal split over several
    // source lines the pieces are glued together as they stand, so the space at the end of a piece
    // is what separates the words.
    f.etapes << QStringLiteral("Cherchez un article par son nom ou son code-barres dans la barre du haut. La liste se réduit à mesure que "
                               "vous tapez.")
             << QStringLiteral("Lisez la quantité restante sur chaque carte. C'est le stock réel, recalculé à partir de toutes les entrées et "
                               "de toutes les ventes, pas un chiffre que quelqu'un aurait saisi à la main.")
             << QStringLiteral("Touchez le crayon pour corriger un prix, un nom ou un seuil d'alerte.");
    // With the flag set the sheet has seven steps, otherwise six, and the label step moves from
    // fifth to fourth place. No text should refer to a step by its number, since that number
    // varies with the role.
    if (gestion)
        f.etapes << QStringLiteral("Touchez la loupe « Inventorier » sur un article pour corriger sa quantité après un comptage. ZOLT "
                                   "enregistre l'écart comme un mouvement daté, il ne l'efface pas en silence.");
    // These steps hold for either role, so they sit outside the condition; the semicolon ending
    // the optional step keeps this chain from falling under the if.
    f.etapes << QStringLiteral("Touchez l'étiquette pour imprimer un code-barres collable sur le produit ou sur le rayon.")
             << QStringLiteral("Le bouton + en bas à droite crée un nouvel article, sans quitter cette liste.")
             << QStringLiteral("Le menu à trois points regroupe tout le reste : inventaire complet, stock par lots, rapport du stock restant.");
    // Title and text pairs, shown to either role with the same fourteen titles: the role changes
    // the body of the physical inventory point, not its presence. Several texts match rules
    // applied by the stock statement: services are left out of the sales it counts, and an
    // inventory is recorded as a signed difference, added to the balance instead of replacing it.
    // Changing those rules makes these explanations wrong.
    f.points = {
        {QStringLiteral("Ce que cette liste contient, et ce qu'elle ne contient pas"),
         faParagraphes({QStringLiteral("Vos articles de nature PRODUIT, que vous vendez et dont le stock monte et descend, et vos "
                                       "CONSOMMABLES, vos matières premières."),
                        QStringLiteral("Les deux ont un stock et se gèrent ici de la même façon. La différence est ailleurs : un Produit "
                                       "part à la caisse, un Consommable non. Personne ne vient acheter une orange au comptoir, et "
                                       "pourtant le fabricant de jus doit savoir combien il lui en reste."),
                        QStringLiteral("Les SERVICES, eux, n'ont pas de stock : ils ne peuvent pas manquer, et ils ne figurent donc pas "
                                       "dans vos états de stock.")})},
        {QStringLiteral("Suivre une matière première"),
         QStringLiteral("Un Consommable se gère par les mêmes mouvements qu'un produit. Quand vous recevez un sac d'oranges, vous faites "
                        "une entrée dans Entrée de stock. Quand vous en prenez pour produire, vous faites une sortie. Votre stock de "
                        "matière reste juste, sans jamais encombrer l'écran de vente.")},
        {QStringLiteral("D'où vient la quantité affichée"),
         QStringLiteral("Elle n'est jamais tapée à la main. ZOLT la recalcule à partir du journal : tout ce qui est entré, moins tout ce "
                        "qui est sorti. C'est pour cela qu'on peut toujours répondre à la question « pourquoi il me reste 17 ? » en "
                        "ouvrant l'historique de l'article.")},
        {QStringLiteral("Articles en alerte"),
         QStringLiteral("Un article passe en alerte quand sa quantité descend sous le stock minimum que vous avez fixé sur sa fiche. "
                        "C'est le signal de recommander, avant d'être à zéro et de renvoyer un client.")},
        {QStringLiteral("Modifier un article"),
         QStringLiteral("Le crayon sert à corriger ce qui décrit l'article : son nom, ses prix, sa catégorie, son seuil d'alerte. Il ne "
                        "sert PAS à changer la quantité : une quantité se corrige par un mouvement, pour que l'histoire du stock reste "
                        "vraie.")},
        {QStringLiteral("Étiquette code-barres"),
         QStringLiteral("Imprime une étiquette collable, au format de votre rouleau. Pratique si vos articles n'ont pas de code imprimé "
                        "par le fabricant et que vous voulez vendre à la douchette.")},
        {QStringLiteral("Stock par lots"),
         QStringLiteral("Pour les produits qui périment. Chaque arrivage garde sa date et son numéro de lot : vous voyez quel lot expire "
                        "le premier, et la caisse sort celui-là en priorité.")},
        {QStringLiteral("Rapport Stock Restant"),
         QStringLiteral("L'état complet de ce que vous avez en magasin, avec sa valeur. C'est ce document qu'on sort pour un inventaire "
                        "annuel ou pour un banquier.")},
        {QStringLiteral("Copier les produits"),
         QStringLiteral("Reprend votre catalogue vers une autre succursale, sans le ressaisir. Les quantités ne suivent pas : chaque "
                        "succursale a son propre stock.")},
        {QStringLiteral("Unité des mesures"),
         QStringLiteral("La liste de vos unités (PIECES, KG, litre) et de vos contenants (Carton, Sac). Elle sert aux fiches produits qui "
                        "vendent au détail et en gros.")},
        {QStringLiteral("Actualiser les catégories"),
         QStringLiteral("À utiliser si une catégorie a été renommée et que d'anciens articles pointent encore vers l'ancien nom. Sans "
                        "danger : cela ne touche ni aux quantités ni aux prix.")},
        {QStringLiteral("Inventaire physique"),
         gestion ? QStringLiteral("Vous comptez vos rayons, vous saisissez ce que vous avez vraiment, et ZOLT enregistre la différence "
                                  "comme un mouvement d'inventaire. Rien n'est effacé : vous saurez toujours qu'il y a eu un écart ce "
                                  "jour-là, et de combien. Réservé aux rôles Admin et Approvisionnement.")
                 : QStringLiteral("Cette fonction est réservée aux rôles Admin et Approvisionnement. Si vous devez corriger une quantité "
                                  "après un comptage, demandez à votre responsable.")},
        {QStringLiteral("Importer et exporter"),
         QStringLiteral("Importer récupère sur cet appareil ce que le serveur possède. Exporter envoie au serveur ce que cet appareil a "
                        "enregistré hors ligne. En usage normal vous n'avez pas à y penser : ZOLT le fait tout seul dès que vous avez "
                        "du réseau. Ces boutons servent quand vous voulez forcer le passage, ou vérifier qu'il ne reste rien à "
                        "envoyer.")},
        {QStringLiteral("Importer depuis Excel"),
         QStringLiteral("Pour créer des centaines d'articles d'un coup à partir d'un fichier. L'écran vous montre d'abord ce qu'il a "
                        "compris, avant d'écrire quoi que ce soit.")},
    };
    // Closes the sheet by sending the reader to where the quantities really change: stock entry
    // raises them, sales lower them, and this list only shows the result.
    f.destination = QStringLiteral("Un article manquant se crée avec le bouton + en bas à droite. Un approvisionnement se saisit dans "
                                   "Entrée de stock. Et c'est Ventes ou Caisse qui fait descendre ces quantités, vente après vente.");
    return f;
}
}
