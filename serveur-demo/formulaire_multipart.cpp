/*
 * Cuts a multipart request body at its boundary markers and sorts the parts into text fields and
 * files, both by field name. A request of another type, or without a boundary, comes back with
 * `valide` false and both maps empty.
 */
#include "formulaire_multipart.h"
#include "serveur_demo.h"
#include <QList>
#include <QRegularExpression>

namespace demo {

FormulaireMultipart FormulaireMultipart::lire(const Requete& r)
{
    FormulaireMultipart f;
    const QByteArray type = r.entetes.value("content-type");
    const int b = type.indexOf("boundary=");
    if (!type.startsWith("multipart/") || b < 0) return f;
    QByteArray limite = type.mid(b + 9);
    if (const int fin = limite.indexOf(';'); fin >= 0) limite.truncate(fin);
    if (limite.startsWith('"')) limite = limite.mid(1, limite.size() - 2);
    f.valide = true;
    const QByteArray separateur = "--" + limite;
    static const QRegularExpression nom(QStringLiteral("name=\"([^\"]*)\"")), nomFichier(QStringLiteral("filename=\"([^\"]*)\""));
    for (qsizetype debut = r.corps.indexOf(separateur); debut >= 0;) {
        const qsizetype suivant = r.corps.indexOf(separateur, debut + separateur.size());
        // The closing marker has no successor, so it ends the loop; a part cut off before its next
        // marker is dropped.
        if (suivant < 0) break;
        const QByteArray partie = r.corps.mid(debut + separateur.size(), suivant - debut - separateur.size());
        debut = suivant;
        const int fin = partie.indexOf("\r\n\r\n");
        if (fin < 0) continue;
        const QString entete = QString::fromUtf8(partie.left(fin));
        QByteArray contenu = partie.mid(fin + 4);
        // This line break belongs to the marker that follows. Just one is removed, so a file
        // ending in its own line break keeps it.
        if (contenu.endsWith("\r\n")) contenu.chop(2);
        const auto n = nom.match(entete);
        if (!n.hasMatch()) continue;
        if (const auto fi = nomFichier.match(entete); fi.hasMatch())
            f.fichiers.insert(n.captured(1), Fichier{fi.captured(1), contenu});
        else
            f.champs.insert(n.captured(1), QString::fromUtf8(contenu));
    }
    return f;
}
}
