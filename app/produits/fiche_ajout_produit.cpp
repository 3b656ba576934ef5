// The help sheet of the add-product form, built from the option switches of the moment.
#include "produits/ajoutproduit.h"

namespace zolt {

// Strings and lists are filled strictly in reading order, because each later piece is appended to
// what is already there. Moving a block therefore moves its text on the sheet. The method is const
// and fills a local value, so a call leaves the form as it was. With the four switches off the
// sheet carries 8 steps and 12 points; with them on it carries 11 steps and 18 points.
FicheAide AjouterProduitScreen::_construireFiche() const
{
    // Read once here and tested in four places: the example, the steps, the points and the closing
    // invitations. A new text about wholesale has to follow the same flag, or the sheet would
    // explain fields in one section and ignore them in another.
    const bool gros = option(QStringLiteral("vente_gros_detail"));
    const bool fournisseur = option(QStringLiteral("gerer_fournisseur"));
    // Like the supplier flag, this one adds a step and a point when on, and an invitation to
    // switch it on when off.
    const bool emplacement = option(QStringLiteral("colonne_emplacement_produit"));
    // Adds a single point further down. It has no step and no invitation, which is why the test
    // before the invitations leaves it out.
    const bool fidelite = option(QStringLiteral("fidelite_client"));
    FicheAide f;
    f.sousTitre = QStringLiteral("Nouveau produit ou service");
    f.objectif = QStringLiteral("Créer la fiche d'un article que vous vendez, pour qu'il existe à la caisse, dans votre stock et dans vos rapports.");
    // The figures hang together: 12 000 / 24 = 500 FC a bottle, 1 200 / 24 = 50 FC of transport,
    // so 550 FC, and 750 - 550 leaves 200 FC of profit. The points on cost, current quantity and
    // units per pack quote the same numbers again, so a change here has to be carried into those
    // texts too.
    f.exemple = QStringLiteral("Vous recevez un carton de 24 bouteilles d'eau. Le fournisseur vous l'a vendu 12 000 FC, et le transport vous a coûté 1 200 FC. "
                               "Votre coût de revient est donc de 550 FC la bouteille, pas 500. Vous les revendez 750 FC.\n\n"
                               "Vous créez ici la fiche « Eau minérale 50 cl » : nature Produit, catégorie Boissons, coût de revient 550, prix de vente 750, quantité actuelle 24.");
    // Continues the paragraph that ends on "quantité actuelle 24.", hence the leading space and
    // the place before the next append, which opens a new paragraph. The pack price fits the rest
    // of the example: 24 x 750 = 18 000 FC by the unit, so 16 000 FC is the better deal for the
    // customer, and it still covers the cost of 24 x 550 = 13 200 FC.
    if (gros)
        f.exemple += QStringLiteral(" Comme vous vendez aussi le carton entier, vous remplissez les quatre champs du gros : prix 16 000 FC, unité de base PIECES, contenant Carton, 24 unités par gros.");
    // Brings its own blank line, so the paragraph break is the same whether or not the wholesale
    // sentence was added just before.
    f.exemple += QStringLiteral("\n\nDès que vous enregistrez, la bouteille est trouvable à la caisse, et chaque vente retire une unité de votre stock sans que vous ayez rien à faire. "
                                "Le jour où il n'en reste que 3, ZOLT vous préviendra si vous avez rempli le stock minimum.");
    // Steps are cut into several statements so that an optional one can slip in at its place in
    // the sequence instead of landing after "Enregistrez.". These three come first whatever the
    // switches say.
    f.etapes << QStringLiteral("Donnez un nom que vous reconnaîtrez dans une liste de plusieurs centaines d'articles. « Eau minérale 50 cl » vous servira mieux que « Eau ».")
             << QStringLiteral("Choisissez la nature : Produit si vous le vendez et qu'il peut manquer, Service si vous le facturez sans stock, Consommable si c'est une matière première que vous ne vendez pas telle quelle.")
             << QStringLiteral("Choisissez la catégorie. Si elle n'existe pas encore, le bouton + du champ la crée tout de suite, sans perdre ce que vous avez déjà tapé.");
    // Falls between the category and the supplier. When both this flag and the next are off, the
    // cost step directly follows the category step.
    if (emplacement)
        f.etapes << QStringLiteral("Indiquez où la marchandise se range : Rayon 3, Dépôt, Réserve. Dans un grand local, c'est ce qui vous évite de chercher.");
    if (fournisseur)
        f.etapes << QStringLiteral("Indiquez chez qui vous achetez cet article. Vous saurez ensuite ce que vous devez à chaque fournisseur et quels articles viennent de qui.");
    // Cost has to come before selling price, because the % button described in the second step
    // works the price out from the cost.
    f.etapes << QStringLiteral("Renseignez le coût de revient. Si vous connaissez seulement le prix payé au fournisseur, utilisez la calculatrice à droite du champ : elle additionne l'achat, le transport et les autres dépenses, et reporte le total ici.")
             << QStringLiteral("Saisissez le prix de vente. Le bouton % à côté calcule ce prix à partir de la marge que vous voulez faire sur le coût de revient.");
    // Names the same four fields as the four wholesale points below: pack price, base unit,
    // container and units per pack. Both lists need the same change if a field is added or
    // dropped.
    if (gros)
        f.etapes << QStringLiteral("Remplissez les quatre champs du gros : le prix du paquet, l'unité de base (PIECES, KG), le contenant (Carton, Sac) et le nombre d'unités qu'il contient.");
    // Closes the list for every combination of switches, so a new optional step belongs above this
    // statement.
    f.etapes << QStringLiteral("Saisissez la quantité que vous avez en main aujourd'hui.")
             << QStringLiteral("Le code-barres est facultatif : laissez-le vide et ZOLT en fabrique un. Ne le remplissez que si vous voulez vendre à la douchette.")
             << QStringLiteral("Enregistrez.");
    // Eleven points that depend on no switch, each a title followed by its text. Neighbouring
    // literals inside one QStringLiteral are joined by the compiler with nothing between them, so
    // the "\n\n" at the end of a piece is what separates the paragraphs.
    f.points << PointAide{QStringLiteral("Nature : trois choix, trois comportements"),
                          QStringLiteral("PRODUIT : ce que vous vendez. Il a un stock qui monte quand vous vous approvisionnez et descend à chaque vente. Il apparaît à la caisse.\n\n"
                                         "SERVICE : ce que vous facturez sans jamais en avoir en réserve. Une coupe de cheveux, une réparation, une consultation. Il apparaît à la caisse, mais il ne peut jamais être en rupture et ne figure pas dans vos états de stock.\n\n"
                                         "CONSOMMABLE : votre matière première. Elle a un stock, mais elle n'apparaît PAS à la caisse, parce que vous ne la vendez pas telle quelle. Vous la suivez par des entrées quand vous vous approvisionnez, et des sorties quand vous la consommez.")}
             << PointAide{QStringLiteral("Un exemple de consommable"),
                          QStringLiteral("Vous fabriquez du jus. Ce que vous vendez, c'est le « Jus orange 30 cl » : nature Produit, il part à la caisse.\n\n"
                                         "Mais pour le fabriquer, il vous faut des oranges, du sucre, des bouteilles. Ceux-là sont des Consommables : personne ne vient acheter une orange au comptoir, et pourtant vous devez savoir combien il vous en reste.\n\n"
                                         "Quand vous recevez un sac d'oranges, vous faites une entrée. Quand vous en prenez pour produire, vous faites une sortie. Votre stock de matière reste juste, sans jamais encombrer l'écran de vente.")}
             << PointAide{QStringLiteral("Catégorie"),
                          QStringLiteral("Une famille de produits : Boissons, Papeterie, Lubrifiants. Elle vous sert deux fois. Pour retrouver un article dans une longue liste, et pour lire vos rapports famille par famille : vous verrez ce que les Boissons rapportent, pas seulement le total du magasin. Le bouton + du champ en crée une sans quitter la page.")}
             << PointAide{QStringLiteral("Coût de revient, et non prix d'achat"),
                          QStringLiteral("C'est ce que l'article vous coûte RÉELLEMENT, une fois arrivé dans votre magasin. Le bouton calculatrice à droite du champ vous laisse le composer : le prix payé au fournisseur, le transport, la manutention, les frais de douane. Le total se reporte ici. Exemple : 500 FC la bouteille plus 50 FC de transport font un coût de revient de 550 FC. Si vous notiez 500, vous croiriez gagner 250 FC par bouteille alors que vous en gagnez 200.")}
             << PointAide{QStringLiteral("Prix de vente et bouton %"),
                          QStringLiteral("Le bouton % fait le calcul à votre place : vous donnez la marge voulue, il remplit le prix de vente à partir du coût de revient. C'est la différence entre les deux qui fait votre bénéfice dans tous vos rapports.")}
             << PointAide{QStringLiteral("Devise"),
                          QStringLiteral("La monnaie dans laquelle ces prix sont exprimés. Vérifiez-la : un prix saisi dans la mauvaise monnaie fausse votre marge et vos rapports.")}
             << PointAide{QStringLiteral("Quantité actuelle"),
                          QStringLiteral("Ce que vous avez en main au moment où vous créez la fiche. ZOLT ne se contente pas de l'écrire : il enregistre une vraie entrée de stock datée d'aujourd'hui, pour que vous puissiez toujours répondre à la question « d'où viennent ces 24 bouteilles ». Les approvisionnements suivants passeront par Entrée de stock, jamais en corrigeant ce champ.")}
             << PointAide{QStringLiteral("Code-barres : facultatif"),
                          QStringLiteral("Vous pouvez le laisser vide. ZOLT en fabrique un automatiquement, et l'article se vendra normalement en le choisissant dans la liste. Vous ne le remplissez que pour une raison : vendre à la douchette, comme au supermarché. Dans ce cas, scannez le vrai code-barres imprimé sur l'emballage avec le bouton appareil photo, ou tapez-le. Un code inventé ne sera jamais reconnu par une douchette.")}
             << PointAide{QStringLiteral("% TVA"),
                          QStringLiteral("Le taux de taxe appliqué à cet article. Laissez 0 si vous ne facturez pas la TVA. Il apparaîtra sur la facture du client.")}
             << PointAide{QStringLiteral("Stock minimum"),
                          QStringLiteral("Le seuil en dessous duquel vous voulez être prévenu. Mettez-y ce qu'il vous faut pour tenir le temps d'être réapprovisionné. ZOLT vous alertera avant la rupture, pas après. Laissez vide si l'article ne vous inquiète jamais.")}
             << PointAide{QStringLiteral("Date d'expiration"),
                          QStringLiteral("À remplir pour ce qui périme : médicaments, produits frais, cosmétiques. Celle que vous mettez ici est la date du stock que vous saisissez aujourd'hui. Aux approvisionnements suivants, chaque arrivage porte SA propre date et son numéro de lot, saisis dans Entrée de stock : deux cartons du même produit peuvent périmer à six mois d'écart. À la vente, ZOLT sort d'abord le lot qui expire le plus tôt, pour que rien ne vous reste sur les bras.")};
    // Optional points come after the common ones, unlike the optional steps, which are slotted in.
    // Turning a switch on thus leaves the first eleven points where they were.
    if (emplacement)
        f.points << PointAide{QStringLiteral("Emplacement"),
                              QStringLiteral("Où l'article se trouve physiquement : Rayon 3, Dépôt, Réserve. Ce champ apparaît parce que vous avez activé « Emplacement des produits ». Vous pouvez le désactiver dans le menu à trois points de cet écran.")};
    if (fournisseur)
        f.points << PointAide{QStringLiteral("Fournisseur"),
                              QStringLiteral("Chez qui vous achetez cet article. Ce champ apparaît parce que vous avez activé « Gérer les fournisseurs ». Renseigné, il vous permet de savoir quels articles viennent de qui, et ce que vous devez à chacun.")};
    // The four points form one chained statement, and that is what keeps them all under this if
    // without braces. Ending the chain early with a semicolon would show the remaining points to
    // users who have wholesale turned off.
    if (gros)
        f.points << PointAide{QStringLiteral("Unité de base"),
                              QStringLiteral("Comment vous comptez l'article à l'unité : PIECES, KG, litre, mètre. C'est dans cette unité que votre stock est exprimé. Touchez le champ pour choisir dans la liste ; si elle est vide, ZOLT y met PIECES et KG pour vous.")}
                 << PointAide{QStringLiteral("Contenant"),
                              QStringLiteral("Le nom de votre paquet : Carton, Sac, Casier, Palette. C'est ce que le client achète quand il prend « en gros ».")}
                 << PointAide{QStringLiteral("Nombre d'unités par gros"),
                              QStringLiteral("Combien d'unités tient dans un contenant. Avec 24, vendre un carton retire 24 bouteilles de votre stock, pas une. C'est ce chiffre qui empêche votre stock de mentir.")}
                 << PointAide{QStringLiteral("Prix de gros"),
                              QStringLiteral("Le prix du paquet entier, en général plus avantageux que 24 fois le prix unitaire. À la caisse, le vendeur choisira entre vendre à l'unité ou au carton, et le bon prix s'appliquera tout seul.")};
    if (fidelite)
        f.points << PointAide{QStringLiteral("Points de fidélité"),
                              QStringLiteral("Combien de points ce produit rapporte au client qui l'achète. Ce champ apparaît parce que vous avez activé la fidélité client dans votre profil.")};
    // True when at least one of the three switches is off, which guarantees that the list built
    // inside holds one sentence or more. With the three on, the whole point is dropped, so its
    // introduction never appears without a suggestion after it.
    if (!gros || !fournisseur || !emplacement) {
        // Sentences are gathered first and joined afterwards, so a single space separates them
        // however many there are. With wholesale on and the other two off, the list holds two
        // sentences and the join adds one space.
        QStringList invitations;
        if (!gros)
            invitations << QStringLiteral("Si vous vendez aussi par carton, par sac ou par casier, activez « Vendre en gros et détail » : quatre champs apparaîtront pour le conditionnement, et la caisse proposera les deux façons de vendre.");
        if (!fournisseur) invitations << QStringLiteral("Si vous voulez suivre vos achats fournisseur par fournisseur, activez « Gérer les fournisseurs ».");
        if (!emplacement) invitations << QStringLiteral("Si votre local est grand, activez « Emplacement des produits » pour noter où chaque article se range.");
        // The introduction ends with a space and the closing part starts with one, because join
        // puts its separator between items and not around them. This is the last point on the
        // sheet when it is present.
        f.points << PointAide{QStringLiteral("Des champs en plus, si vous en avez besoin"),
                              QStringLiteral("Cet écran s'adapte à votre façon de travailler. ") + invitations.join(QLatin1Char(' '))
                                  + QStringLiteral(" Tout cela se règle dans le menu à trois points de cet écran, et le formulaire se met à jour aussitôt.")};
    }
    // Same text for every combination of switches.
    f.destination = QStringLiteral("La fiche créée, vos prochains approvisionnements passent par Entrée de stock, qui garde la trace de chaque arrivage avec son lot et sa date de péremption. Produits / Stock vous montre à tout moment ce qu'il vous reste. Et c'est Ventes ou Caisse qui fera descendre ce stock, vente après vente.");
    return f;
}
}
