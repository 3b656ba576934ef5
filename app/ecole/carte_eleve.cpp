/*
 * Turns a learner's database row and the already resolved school texts into the strings a card
 * prints. The functions keep no state: texte and present read and filter the fields, the name, sex
 * and initials are built on them, and donnees gathers everything into one structure for the card
 * face. nomDe stands apart: it translates a stored code into a name, so that the caller can fill
 * Textes before calling donnees.
 */
#include "ecole/carte_eleve.h"
#include "ecole/terms.h"
#include <algorithm>

namespace zolt::carte_eleve {

QString texte(const QVariantMap& eleve, const char* champ)
{
    const QVariant v = eleve.value(QString::fromLatin1(champ));
    return !v.isValid() || v.isNull() ? QString() : v.toString();
}

// The comparison is case-sensitive: "no" is unset, while "No" or "NO" would be printed.
bool present(const QString& t) { return !t.isEmpty() && t != QLatin1String("no"); }

QString nomComplet(const QVariantMap& eleve)
{
    QStringList morceaux;
    for (const char* champ : {"nom", "postnom", "prenom"})
        if (const QString t = texte(eleve, champ); present(t)) morceaux << t;
    return morceaux.join(QLatin1Char(' '));
}

QString sexe(const QVariantMap& eleve)
{
    const QString t = texte(eleve, "sexe");
    if (!present(t)) return {};
    // Only the comparison uses capitals, so "m" and "Homme" both match, while an unknown value
    // returns with its stored case.
    const QString m = t.toUpper();
    if (m == QLatin1String("M") || m == QLatin1String("H") || m == QLatin1String("MASCULIN") || m == QLatin1String("HOMME"))
        return QStringLiteral("Masculin");
    if (m == QLatin1String("F") || m == QLatin1String("FEMININ") || m == QStringLiteral("FÉMININ") || m == QLatin1String("FEMME"))
        return QStringLiteral("Féminin");
    return t;
}

QString initiales(const QVariantMap& eleve)
{
    const QString nom = nomComplet(eleve);
    if (nom.isEmpty()) return QStringLiteral("?");
    // Split at every single blank: two blanks in a row leave an empty word, which gives nothing.
    const QStringList mots = nom.trimmed().split(QLatin1Char(' '));
    QString r;
    // The bound of min covers a one-word name: "ilunga marie" gives "IM", "ilunga" alone gives
    // "I".
    for (qsizetype i = 0; i < std::min<qsizetype>(2, mots.size()); ++i) r += mots.at(i).left(1);
    return r.toUpper();
}

QList<QPair<QString, QString>> lignes(const QVariantMap& eleve, const Textes& t, const QDate& delivrance)
{
    const QString lieu = texte(eleve, "lieu_naissance");
    return {{QStringLiteral("Matricule"), texte(eleve, "code")},
            {QStringLiteral("Sexe"), sexe(eleve)},
            {Terms::classe(), t.classeNom},
            {QStringLiteral("Section"), t.sectionNom},
            {QStringLiteral("Option"), t.optionNom},
            {QStringLiteral("Né(e) le"), texte(eleve, "date_naissance")},
            {QStringLiteral("Lieu naiss."), present(lieu) ? lieu : QString()},
            {QStringLiteral("Délivré le"), delivrance.toString(QStringLiteral("dd/MM/yyyy"))}};
}

// Counts the same lines that lignes builds, so a line added there must be counted here too or the
// text is scaled for too few lines.
double reduction(const QVariantMap& eleve, const Textes& t)
{
    // The matricule and issue-date lines always count, even with an empty matricule.
    int n = 2;
    for (const QString& v : {sexe(eleve), t.classeNom, t.sectionNom, t.optionNom, texte(eleve, "date_naissance"), texte(eleve, "lieu_naissance")})
        if (present(v)) ++n;
    // With seven lines the factor is 6 / 7, about 0.86; with all eight it is 0.75.
    return n <= 6 ? 1.0 : std::clamp(6.0 / n, 0.7, 1.0);
}

QString titre(const Textes& t, bool ecran)
{
    if (t.annee.isEmpty()) return Terms::carteEleve();
    return Terms::carteEleve() + (ecran ? QStringLiteral("  •  ") : QStringLiteral("  -  ")) + t.annee;
}

cartes::DonneesCarte donnees(const QVariantMap& eleve, const Textes& t, const QDate& delivrance, bool ecran)
{
    cartes::DonneesCarte d;
    d.entreprise = t.nomEcole;
    d.entrepriseVide = QStringLiteral("École");
    d.mention = t.mention;
    d.titre = titre(t, ecran);
    d.nom = nomComplet(eleve);
    d.numero = texte(eleve, "code");
    d.initiales = initiales(eleve);
    d.lignes = lignes(eleve, t, delivrance);
    d.prefixeBas = QStringLiteral("MATRICULE ");
    d.libelleNumeroVerso = QStringLiteral("Matricule : ");
    d.texteScan = QStringLiteral("Scannez ce QR code dans l'application ZOLT pour identifier l'") + Terms::eleveMin() + QStringLiteral(".");
    d.reduction = reduction(eleve, t);
    return d;
}

// The first row with the code wins, and a row found with an empty name still gives the code, so a
// non-empty code never comes back as an empty text.
QString nomDe(const Lignes& lignes, const QString& code)
{
    for (const QVariantMap& l : lignes)
        if (l.value(QStringLiteral("code")).toString() == code) {
            const QString nom = l.value(QStringLiteral("nom")).toString();
            return nom.isEmpty() ? code : nom;
        }
    return code;
}
}
