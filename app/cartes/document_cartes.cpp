/*
 * Draws each card face onto the painter that page() returns, asked for again for the second face,
 * and decodes a holder's local photo.
 */
#include "cartes/document_cartes.h"
#include "plateforme/journal.h"
#include <QFileInfo>
#include <QImageReader>

namespace zolt::cartes {

void DocumentCartes::ajouter(const FaceCarte& face)
{
    dessinerRecto(_document.page(), face);
    dessinerVerso(_document.page(), face);
    ++_cartes;
}

QImage photoLocale(const QVariantMap& titulaire)
{
    const QString chemin = valeur(titulaire.value(QStringLiteral("photo"))).trimmed();
    // An absent path or file gives a null image silently; only an existing file that fails to
    // decode is logged.
    if (chemin.isEmpty() || !QFileInfo::exists(chemin)) return {};
    QImageReader lecteur(chemin);
    lecteur.setAutoTransform(true);
    const QImage image = lecteur.read();
    if (image.isNull())
        journal(QStringLiteral("⚠️ [cartes] photo illisible pour ") + valeur(titulaire.value(QStringLiteral("iu"))) + QStringLiteral(" (") + chemin +
                QStringLiteral(") : ") + lecteur.errorString() + QStringLiteral(" — initiales à la place"));
    return image;
}
}
