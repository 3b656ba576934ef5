/*
 * Writes card templates and their background images into one JSON text, and reads such a text back
 * into templates and files. In the bundle a background is known by its bare file name;
 * construirePaquet turns paths into those names, and lirePaquet turns the names into the paths of
 * the files it has just written. Images are therefore read before the templates that refer to
 * them.
 */
#include "services/paquet_modeles_carte.h"
#include "plateforme/horloge.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace zolt::cartes {

bool fichierUtilisable(const QString& chemin)
{
    return !chemin.isEmpty() && chemin != QLatin1String("no") && QFileInfo(chemin).isFile();
}

QByteArray construirePaquet(const QList<ModeleCarte>& modeles, const QString& type)
{
    QJsonObject images;
    QByteArray textes("[");
    for (int i = 0; i < modeles.size(); ++i) {
        // A copy, so that clearing or renaming a background leaves the caller's template as it
        // was.
        ModeleCarte m = modeles.at(i);
        for (QString* fond : {&m.rectoBg, &m.versoBg}) {
            if (!fichierUtilisable(*fond)) {
                fond->clear();
                continue;
            }
            const QString nom = QFileInfo(*fond).fileName();
            // Sides or templates that share a file store its bytes once; the later ones only take
            // over the name.
            if (!images.contains(nom)) {
                QFile f(*fond);
                if (!f.open(QIODevice::ReadOnly)) {
                    fond->clear();
                    continue;
                }
                images.insert(nom, QString::fromLatin1(f.readAll().toBase64()));
            }
            *fond = nom;
        }
        textes += (i ? "," : "") + m.enTexte();
    }
    textes += ']';
    const QByteArray entete = objetOrdonne(QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("version"), 1}},
                                           {QStringLiteral("type"), QStringLiteral("version")});
    // Joined by hand to keep type and version first, as QJsonObject sorts its keys:
    // {"type":"x","version":1} loses its last brace, then gains the two members and a new one.
    return entete.chopped(1) + ",\"templates\":" + textes + ",\"images\":" + QJsonDocument(images).toJson(QJsonDocument::Compact) + '}';
}

namespace {
// The image's name as a file name of the folder, or empty when it would leave it.
QString nomImage(const QString& nom)
{
    if (nom.contains(QLatin1Char('/')) || nom.contains(QLatin1Char('\\'))) return {};
    QString n = nom;
    for (QChar& c : n)
        if (c.category() == QChar::Other_Control) c = QLatin1Char('_');
    return n;
}
}

QList<ModeleCarte> lirePaquet(const QByteArray& texte, const QString& type, const QString& dossierFonds)
{
    QJsonParseError pe{};
    const QJsonDocument d = QJsonDocument::fromJson(texte, &pe);
    if (pe.error != QJsonParseError::NoError)
        throw ErreurPaquet("fichier illisible (JSON invalide à la position " + std::to_string(pe.offset) + ")");
    const QJsonObject o = d.object();
    if (!d.isObject() || o.value(QLatin1String("type")) != QJsonValue(type)) throw ErreurPaquet("Données de modèles invalides");
    if (!QDir().mkpath(dossierFonds)) throw ErreurPaquet("dossier des fonds impossible à créer");

    // Each import writes its own files: a stamp already used in the folder moves to the next.
    qint64 ms = Horloge::msDepuisEpoque();
    const QDir dossier(dossierFonds);
    while (!dossier.entryList({QStringLiteral("imp_%1_*").arg(ms)}, QDir::Files).isEmpty()) ++ms;
    int compteur = 0;
    QHash<QString, QString> ecrites;
    const QJsonValue images = o.value(QLatin1String("images"));
    if (!images.isUndefined() && !images.isNull()) {
        if (!images.isObject()) throw ErreurPaquet("images du paquet illisibles");
        const QJsonObject io = images.toObject();
        for (auto it = io.begin(); it != io.end(); ++it) {
            const QString nom = nomImage(it.key());
            // An empty result means a refused name only if the key was not empty itself.
            if (nom.isEmpty() && !it.key().isEmpty()) continue;
            const QJsonValue v = it.value();
            // A number is read as its digits: 1234 becomes the text "1234", which decodes to three
            // bytes.
            const QString base64 = v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : QString();
            const auto decode = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            // Other kinds gave an empty text, which decodes without error and would leave an empty
            // file.
            if (!v.isString() && !v.isDouble()) continue;
            if (!decode) continue;
            // The counter keeps apart names that become equal once their control characters are
            // replaced.
            const QString chemin = dossierFonds + QStringLiteral("/imp_%1_%2_").arg(ms).arg(compteur) + nom;
            QFile f(chemin);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(decode.decoded) != decode.decoded.size()) continue;
            // Filed under the key as written, since the templates use that and not the cleaned
            // name.
            ecrites.insert(it.key(), QFileInfo(chemin).absoluteFilePath());
            ++compteur;
        }
    }
    QList<ModeleCarte> ajoutes;
    const QJsonValue modeles = o.value(QLatin1String("templates"));
    if (modeles.isUndefined() || modeles.isNull()) return ajoutes;
    if (!modeles.isArray()) throw ErreurPaquet("liste des modèles illisible");
    const QString base = nouvelIdModele();
    for (const QJsonValue& v : modeles.toArray()) {
        if (!v.isObject()) continue;
        ModeleCarte m = ModeleCarte::fromJson(v.toObject());
        // Counted on the templates kept, so a skipped entry leaves no gap: base_0, base_1.
        m.id = base + QLatin1Char('_') + QString::number(ajoutes.size());
        // An unknown name gives an empty path, so a path from another device never stays in the
        // template.
        m.rectoBg = ecrites.value(m.rectoBg);
        m.versoBg = ecrites.value(m.versoBg);
        ajoutes << m;
    }
    return ajoutes;
}
}
