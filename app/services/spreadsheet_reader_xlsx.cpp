#include "services/spreadsheet_reader.h"
#include "services/spreadsheet_reader_commun.h"
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>
#include <zip.h>

// The workbook reader (one sheet, its shared texts, read straight from the bytes or by the XML
// reader, in slices on several threads when large) and the writer of one-sheet workbooks.
namespace zolt {

using namespace tableur;

namespace {

struct TableurArchive {
    zip_t* za = nullptr;
    ~TableurArchive()
    {
        if (za) zip_discard(za);
    }
};

// One entry's bytes, refused past the size limit whatever the archive's directory claims.
QByteArray tableurLireEntree(zip_t* za, zip_uint64_t index, const QString& nom, qint64 tailleMax)
{
    const QString tropGrand =
        QStringLiteral("Fichier Excel refusé : la partie « %1 » dépasse %2 Mo une fois décompressée.").arg(nom).arg(std::max<qint64>(1, tailleMax >> 20));
    const QString illisible = QStringLiteral("Fichier Excel endommagé : la partie « %1 » est illisible.").arg(nom);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(tailleMax))
        throw ErreurLectureTableur(tropGrand);
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f) throw ErreurLectureTableur(illisible);
    QByteArray octets;
    char tampon[65536];
    zip_int64_t lu = 0;
    while ((lu = zip_fread(f, tampon, sizeof tampon)) > 0) {
        octets.append(tampon, qsizetype(lu));
        if (octets.size() > tailleMax) {
            zip_fclose(f);
            throw ErreurLectureTableur(tropGrand);
        }
    }
    const bool echec = lu < 0;
    zip_fclose(f);
    if (echec) throw ErreurLectureTableur(illisible);
    return octets;
}

// Real workbooks declare no document type; one that does could define entities that multiply
// its text far past the size of the part.
void tableurRefuserDtd(const QString& nom)
{
    throw ErreurLectureTableur(QStringLiteral("Fichier Excel refusé : la partie « %1 » déclare un type de document (DOCTYPE).").arg(nom));
}

void tableurVerifierXml(const QXmlStreamReader& xml, const QString& nom)
{
    if (xml.hasError())
        throw ErreurLectureTableur(QStringLiteral("Fichier Excel endommagé : XML invalide dans « %1 » (ligne %2).").arg(nom).arg(xml.lineNumber()));
}

// Each shared text is checked once here, so that the cells that refer to it need no check.
QStringList tableurChainesPartagees(const QString& texte, const QString& nom, TableurBudget& budget)
{
    QStringList chaines;
    QXmlStreamReader xml(texte);
    int profondeurSi = -1;
    int profondeur = 0;
    QString courante;
    while (!xml.atEnd()) {
        const auto jeton = xml.readNext();
        if (jeton == QXmlStreamReader::DTD) tableurRefuserDtd(nom);
        if (jeton == QXmlStreamReader::StartElement) {
            ++profondeur;
            const auto nomElement = xml.qualifiedName();
            if (profondeurSi < 0 && nomElement == QLatin1String("si")) {
                profondeurSi = profondeur;
                courante.clear();
            } else if (profondeurSi >= 0 && nomElement == QLatin1String("t")) {
                courante += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --profondeur;   // readElementText consumed the end of `t`
                tableurVerifierTexte(courante, budget.limites, [&] {
                    return QStringLiteral("le texte partagé n° %1 de « %2 »").arg(chaines.size() + 1).arg(nom);
                });
            }
        } else if (jeton == QXmlStreamReader::EndElement) {
            if (profondeur == profondeurSi) {
                budget.prendre(1);
                chaines << courante;
                profondeurSi = -1;
            }
            --profondeur;
        }
    }
    tableurVerifierXml(xml, nom);
    return chaines;
}

// "A" -> 0 ... on a view of the attribute, so that no text is copied per cell.
qint64 tableurColonne(QStringView reference)
{
    qint64 valeur = 0;
    for (QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z') break;
        valeur = valeur * 26 + (u - u'A' + 1);
        // Past any real column: stop growing, the caller refuses it.
        if (valeur > qint64(SpreadsheetReader::colonneMax) + 1) return qint64(SpreadsheetReader::colonneMax) + 1;
    }
    return valeur == 0 ? 0 : valeur - 1;
}

// The rows of the sheet the reader walks, appended to the table; the reader's own error is left
// to the caller.
void tableurLignes(QXmlStreamReader& xml, const QString& nom, const QStringList& partagees, SpreadsheetReader::Table& table,
                   TableurBudget& budget)
{
    // The row's cells by column, grown as far as its highest column and kept within the columns
    // asked for; a later cell of a column replaces the earlier one. Each
    // row and cell built is counted against the budget before it is built.
    const LimitesTableur& limites = budget.limites;
    QStringList ligne;
    QString numeroLigne;
    qint64 prochaineColonne = 0;   // where a cell without a reference goes
    bool dansLigne = false;
    int profondeur = 0;
    int profondeurLigne = 0;
    auto fermerLigne = [&] {
        for (QString& cellule : ligne) cellule = SpreadsheetReader::rogner(cellule);
        table << ligne;
        ligne = QStringList();
        dansLigne = false;
    };
    while (!xml.atEnd()) {
        const auto jeton = xml.readNext();
        if (jeton == QXmlStreamReader::DTD) tableurRefuserDtd(nom);
        if (jeton == QXmlStreamReader::EndElement) {
            if (dansLigne && profondeur == profondeurLigne) fermerLigne();
            --profondeur;
            continue;
        }
        if (jeton != QXmlStreamReader::StartElement) continue;
        ++profondeur;
        const QStringView nomElement = xml.qualifiedName();
        if (!dansLigne) {
            if (nomElement == QLatin1String("row")) {
                budget.prendre(1);
                budget.ligne();
                dansLigne = true;
                profondeurLigne = profondeur;
                prochaineColonne = 0;
                numeroLigne = xml.attributes().value(QLatin1String("r")).toString();
                if (numeroLigne.toLongLong() > limites.lignes)
                    throw ErreurFormatTableur(QStringLiteral("Fichier refusé : plus de %1 lignes.").arg(QLocale(QLocale::French).toString(limites.lignes)));
                if (numeroLigne.isEmpty()) numeroLigne = QString::number(table.size() + 1);
            }
            continue;
        }
        if (nomElement != QLatin1String("c")) continue;
        const QXmlStreamAttributes attributs = xml.attributes();
        // The reference is optional: a cell without one takes the column after the previous cell's.
        const QStringView referenceCellule = attributs.value(QLatin1String("r"));
        const qint64 colonne = referenceCellule.isEmpty() ? prochaineColonne : tableurColonne(referenceCellule);
        prochaineColonne = colonne + 1;
        if (colonne > SpreadsheetReader::colonneMax)
            throw ErreurLectureTableur(QStringLiteral("Fichier Excel endommagé : une cellule de « %1 » est au-delà de la dernière colonne.").arg(nom));
        const QStringView type = attributs.value(QLatin1String("t"));
        const bool enLigne = type == QLatin1String("inlineStr");
        const bool partagee = type == QLatin1String("s");
        const QLatin1String enfantVoulu = enLigne ? QLatin1String("is") : QLatin1String("v");
        std::optional<QString> valeur;
        // The cell's children: the first `is` (inline text) or `v` (stored value) gives its text.
        while (xml.readNextStartElement()) {
            if (!valeur && xml.qualifiedName() == enfantVoulu)
                valeur = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                xml.skipCurrentElement();
        }
        --profondeur;   // readNextStartElement stopped on the end of `c`
        // A cell right of the columns asked for is not built: one cell in the last column would
        // otherwise make 16,384; the budget bounds the rest.
        if (colonne >= limites.colonnes) continue;
        QString texteCellule = valeur.value_or(QString());
        if (partagee) {
            bool ok = false;
            const int indice = texteCellule.trimmed().toInt(&ok);
            texteCellule = ok && indice >= 0 && indice < partagees.size() ? partagees.at(indice) : QString();
        } else {
            tableurVerifierTexte(texteCellule, limites, [&] {
                const QStringView reference = attributs.value(QLatin1String("r"));
                return QStringLiteral("la cellule ") +
                       (reference.isEmpty() ? SpreadsheetReader::lettresColonne(int(colonne)) + numeroLigne : reference.toString());
            });
        }
        budget.garder(texteCellule, colonne, numeroLigne);
        if (colonne >= ligne.size()) {
            budget.prendre(colonne + 1 - ligne.size());
            ligne.resize(colonne + 1);
        }
        ligne[colonne] = std::move(texteCellule);
    }
}

SpreadsheetReader::Table tableurFeuille(const QString& texte, const QString& nom, const QStringList& partagees, TableurBudget& budget)
{
    SpreadsheetReader::Table table;
    QXmlStreamReader xml(texte);
    tableurLignes(xml, nom, partagees, table, budget);
    tableurVerifierXml(xml, nom);
    return table;
}

// The rows of a slice of a sheet read straight from its bytes, for the way workbooks spell them:
// rows of cells holding a value, an inline text or a formula, names without prefix, attributes
// without references, the five predefined entities and character references. Anything else
// (comments, CDATA, instructions, other elements, a raw carriage return in a text, a doubtful
// attribute, a cell the reader would refuse) answers false, having taken nothing from the
// budget, and the caller reads the slice with the XML reader, which gives the same rows and the
// exact errors. The bytes were checked as UTF-8 beforehand.
class TableurLecteurRapide {
public:
    TableurLecteurRapide(QByteArrayView octets, const QStringList& partagees, TableurBudget& budget, const QList<QByteArray>& prefixes)
        : _p(octets.data()), _fin(octets.data() + octets.size()), _partagees(partagees), _budget(budget), _prefixes(prefixes)
    {
    }

    // The texts of a whole shared strings part: each `si`, its `t` elements and the `t` of its
    // runs put end to end, the runs' formatting passed over.
    bool lireChaines(QStringList& chaines)
    {
        return essayer([&] { return chainesPartagees(chaines); });
    }

    bool lire(SpreadsheetReader::Table& table)
    {
        return essayer([&] { return lignes(table); });
    }

private:
    struct Attribut {
        QByteArrayView nom, valeur;
    };
    static constexpr int attributsMax = 16;

    // The value of at most nine decimal digits.
    static qint64 valeurDecimale(QByteArrayView chiffres)
    {
        qint64 v = 0;
        for (const char c : chiffres) v = v * 10 + (c - '0');
        return v;
    }

    static bool espace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool debutNom(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static bool suiteNom(char c) { return debutNom(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':'; }

    // A reading that answers false or throws gives back to the budget what it took.
    template <class F> bool essayer(F&& lecture)
    {
        bool lu = false;
        try {
            lu = lecture();
        } catch (...) {
            rendre();
            throw;
        }
        if (!lu) rendre();
        return lu;
    }

    void rendre()
    {
        _budget.cellules -= _cellules;
        _budget.lignes -= _lignes;
        _budget.caracteres -= _caracteres;
        _cellules = _lignes = _caracteres = 0;
        _cellulesEnAttente = _lignesEnAttente = _caracteresEnAttente = 0;
    }
    // What was built is counted by batches of a few thousand cells, not to make the threads of
    // the other slices wait on the shared counters at every row.
    void compter(qint64 cellules, qint64 lignes, qint64 caracteres = 0)
    {
        _cellulesEnAttente += cellules;
        _lignesEnAttente += lignes;
        _caracteresEnAttente += caracteres;
        if (_cellulesEnAttente >= 4096 || _caracteresEnAttente >= (qint64(1) << 20)) verser();
    }
    void verser()
    {
        _caracteres += _caracteresEnAttente;
        _budget.prendreTexte(_caracteresEnAttente);
        _caracteresEnAttente = 0;
        _cellules += _cellulesEnAttente;
        _budget.prendre(_cellulesEnAttente);
        _cellulesEnAttente = 0;
        _lignes += _lignesEnAttente;
        _budget.prendreLignes(_lignesEnAttente);
        _lignesEnAttente = 0;
    }
    void sauterEspaces()
    {
        while (_p < _fin && espace(*_p)) ++_p;
    }
    template <size_t N> bool suit(const char (&mot)[N]) const
    {
        constexpr qsizetype n = qsizetype(N) - 1;
        return _fin - _p >= n && std::memcmp(_p, mot, size_t(n)) == 0;
    }
    template <size_t N> static bool egal(QByteArrayView v, const char (&mot)[N])
    {
        return v.size() == qsizetype(N) - 1 && std::memcmp(v.data(), mot, N - 1) == 0;
    }

    // An attribute name: unprefixed, or with a prefix the sheet declared around its rows.
    bool nomAttributSur(QByteArrayView nom) const
    {
        const qsizetype deux = nom.indexOf(':');
        if (deux < 0) return _racine || !nom.startsWith("xmlns");
        if (deux == 0 || deux == nom.size() - 1 || nom.sliced(deux + 1).contains(':')) return false;
        // The root's own prefixes are checked once all its attributes are read.
        if (_racine) return true;
        const QByteArrayView prefixe = nom.first(deux);
        if (prefixe == "xmlns") return false;
        if (prefixe == "xml") return true;
        return std::any_of(_prefixes.begin(), _prefixes.end(), [&](const QByteArray& p) { return QByteArrayView(p) == prefixe; });
    }

    // A start tag at '<': its name, its attributes and whether it closes itself.
    bool baliseOuvrante(QByteArrayView& nom, Attribut* attributs, int& nombre, bool& vide)
    {
        ++_p;
        if (_p >= _fin || !debutNom(*_p)) return false;
        const char* debut = _p;
        while (_p < _fin && suiteNom(*_p)) {
            if (*_p == ':') return false;
            ++_p;
        }
        nom = QByteArrayView(debut, _p - debut);
        nombre = 0;
        for (;;) {
            const char* avant = _p;
            sauterEspaces();
            if (_p >= _fin) return false;
            if (*_p == '>') {
                ++_p;
                vide = false;
                return true;
            }
            if (*_p == '/') {
                if (_p + 1 >= _fin || _p[1] != '>') return false;
                _p += 2;
                vide = true;
                return true;
            }
            if (_p == avant || !debutNom(*_p) || nombre == attributsMax) return false;
            const char* debutAttribut = _p;
            while (_p < _fin && suiteNom(*_p)) ++_p;
            const QByteArrayView nomAttribut(debutAttribut, _p - debutAttribut);
            if (!nomAttributSur(nomAttribut)) return false;
            sauterEspaces();
            if (_p >= _fin || *_p != '=') return false;
            ++_p;
            sauterEspaces();
            if (_p >= _fin || (*_p != '"' && *_p != '\'')) return false;
            const char guillemet = *_p++;
            const char* debutValeur = _p;
            while (_p < _fin && *_p != guillemet) {
                const auto c = static_cast<unsigned char>(*_p);
                if (c == '<' || c == '&' || c < 0x20) return false;
                ++_p;
            }
            if (_p >= _fin) return false;
            const QByteArrayView valeur(debutValeur, _p - debutValeur);
            ++_p;
            for (int i = 0; i < nombre; ++i)
                if (attributs[i].nom == nomAttribut) return false;
            attributs[nombre++] = {nomAttribut, valeur};
        }
    }

    template <size_t N> static std::optional<QByteArrayView> attribut(const Attribut* attributs, int nombre, const char (&nom)[N])
    {
        for (int i = 0; i < nombre; ++i)
            if (egal(attributs[i].nom, nom)) return attributs[i].valeur;
        return std::nullopt;
    }

    // The end tag of `nom`, at "</".
    template <size_t N> bool baliseFermante(const char (&nom)[N])
    {
        _p += 2;
        constexpr qsizetype n = qsizetype(N) - 1;
        if (_fin - _p < n || std::memcmp(_p, nom, size_t(n)) != 0) return false;
        _p += n;
        if (_p < _fin && suiteNom(*_p)) return false;
        sauterEspaces();
        if (_p >= _fin || *_p != '>') return false;
        ++_p;
        return true;
    }

    // Character data up to the next '<', appended to `texte` as UTF-8 with its references
    // replaced. A character XML does not allow, a raw carriage return (XML turns it into a line
    // feed) or "]]>" answers false.
    bool caracteres(QByteArray* texte)
    {
        const char* debut = _p;
        auto garder = [&](const char* jusque) {
            if (texte && jusque > debut) texte->append(debut, jusque - debut);
        };
        while (_p < _fin && *_p != '<') {
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '&') {
                garder(_p);
                if (!reference(texte)) return false;
                debut = _p;
                continue;
            }
            if ((c < 0x20 && c != '\t' && c != '\n') || c == '\r') return false;
            if (c == '>' && _p - debut >= 2 && _p[-1] == ']' && _p[-2] == ']') return false;
            if (c == 0xEF && _fin - _p >= 3 && static_cast<unsigned char>(_p[1]) == 0xBF &&
                (static_cast<unsigned char>(_p[2]) == 0xBE || static_cast<unsigned char>(_p[2]) == 0xBF))
                return false;
            ++_p;
        }
        garder(_p);
        return true;
    }

    // A reference at '&'.
    bool reference(QByteArray* texte)
    {
        const char* fin = static_cast<const char*>(std::memchr(_p, ';', size_t(std::min<qsizetype>(_fin - _p, 12))));
        if (!fin) return false;
        const QByteArrayView nom(_p + 1, fin - _p - 1);
        char32_t code = 0;
        if (nom == "lt") code = '<';
        else if (nom == "gt") code = '>';
        else if (nom == "amp") code = '&';
        else if (nom == "quot") code = '"';
        else if (nom == "apos") code = '\'';
        else if (nom.size() >= 2 && nom.front() == '#') {
            const bool hexa = nom.at(1) == 'x';
            const QByteArrayView chiffres = nom.sliced(hexa ? 2 : 1);
            if (chiffres.isEmpty() || chiffres.size() > 8) return false;
            for (const char c : chiffres) {
                int v;
                if (c >= '0' && c <= '9') v = c - '0';
                else if (hexa && c >= 'a' && c <= 'f') v = c - 'a' + 10;
                else if (hexa && c >= 'A' && c <= 'F') v = c - 'A' + 10;
                else return false;
                code = code * (hexa ? 16 : 10) + char32_t(v);
            }
            const bool permis = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                                (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
            if (!permis) return false;
        } else {
            return false;
        }
        _p = fin + 1;
        if (texte) texte->append(QString::fromUcs4(&code, 1).toUtf8());
        return true;
    }

    // The text of an element whose start tag was read, up to its end tag: characters only.
    template <size_t N> bool texteSimple(const char (&nom)[N], QByteArray* texte)
    {
        if (!caracteres(texte)) return false;
        return suit("</") && baliseFermante(nom);
    }

    // An inline text: its `t` elements and the characters between them, all kept.
    bool texteEnLigne(QByteArray* texte)
    {
        for (;;) {
            if (!caracteres(texte)) return false;
            if (suit("</")) return baliseFermante("is");
            if (!suit("<") || suit("<!") || suit("<?")) return false;
            QByteArrayView nom;
            Attribut attributs[attributsMax];
            int nombre = 0;
            bool vide = false;
            if (!baliseOuvrante(nom, attributs, nombre, vide) || !egal(nom, "t")) return false;
            if (!vide && !texteSimple("t", texte)) return false;
        }
    }

    // The cells of a row whose start tag was read, up to its end tag.
    bool cellules(QStringList& ligne)
    {
        const LimitesTableur& limites = _budget.limites;
        qint64 prochaine = 0;
        for (;;) {
            sauterEspaces();
            if (_p >= _fin || *_p != '<') return false;
            if (suit("</")) return baliseFermante("row");
            QByteArrayView nom;
            Attribut attributs[attributsMax];
            int nombre = 0;
            bool vide = false;
            if (!baliseOuvrante(nom, attributs, nombre, vide) || !egal(nom, "c")) return false;
            // A cell without a reference takes the column after the previous cell's.
            qint64 colonne = prochaine;
            if (const auto r = attribut(attributs, nombre, "r")) {
                colonne = 0;
                for (const char c : *r) {
                    if (static_cast<unsigned char>(c) >= 0x80) return false;
                    const char u = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
                    if (u < 'A' || u > 'Z') break;
                    colonne = colonne * 26 + (u - 'A' + 1);
                    if (colonne > qint64(SpreadsheetReader::colonneMax) + 1) return false;
                }
                colonne = colonne == 0 ? 0 : colonne - 1;
            }
            if (colonne > SpreadsheetReader::colonneMax) return false;
            prochaine = colonne + 1;
            const QByteArrayView type = attribut(attributs, nombre, "t").value_or(QByteArrayView());
            const bool enLigne = egal(type, "inlineStr");
            const bool partagee = egal(type, "s");
            bool trouve = false;
            _tampon.clear();
            while (!vide) {
                sauterEspaces();
                if (_p >= _fin || *_p != '<') return false;
                if (suit("</")) {
                    if (!baliseFermante("c")) return false;
                    break;
                }
                QByteArrayView enfant;
                Attribut attributsEnfant[attributsMax];
                int nombreEnfant = 0;
                bool enfantVide = false;
                if (!baliseOuvrante(enfant, attributsEnfant, nombreEnfant, enfantVide)) return false;
                const bool voulu = !trouve && (enLigne ? egal(enfant, "is") : egal(enfant, "v"));
                trouve = trouve || voulu;
                QByteArray* texte = voulu ? &_tampon : nullptr;
                if (enfantVide) continue;
                if (egal(enfant, "is")) {
                    if (!texteEnLigne(texte)) return false;
                } else if (egal(enfant, "v")) {
                    if (!texteSimple("v", texte)) return false;
                } else if (egal(enfant, "f")) {
                    if (!texteSimple("f", texte)) return false;
                } else {
                    return false;
                }
            }
            if (colonne >= limites.colonnes) continue;
            QString texteCellule;
            if (partagee) {
                const QByteArrayView indice = QByteArrayView(_tampon).trimmed();
                if (!indice.isEmpty()) {
                    if (indice.size() > 9 || !std::all_of(indice.begin(), indice.end(), [](char c) { return c >= '0' && c <= '9'; }))
                        return false;
                    const qsizetype i = qsizetype(valeurDecimale(indice));
                    if (i < _partagees.size()) texteCellule = _partagees.at(i);
                }
            } else {
                texteCellule = QString::fromUtf8(_tampon);
                if (texteCellule.size() > limites.longueurCellule || SpreadsheetReader::controleInterdit(texteCellule) >= 0) return false;
            }
            // The reader names the row and the column of a field too long.
            if (texteCellule.size() > limites.longueurChamp) return false;
            const qint64 nouvelles = colonne >= ligne.size() ? colonne + 1 - ligne.size() : 0;
            compter(nouvelles, 0, texteCellule.size());
            if (nouvelles > 0) ligne.resize(colonne + 1);
            ligne[colonne] = std::move(texteCellule);
        }
    }

    // The declaration and the root's start tag, which declares the prefixes its elements use.
    bool racine(QByteArrayView& nom, bool& vide)
    {
        for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
                                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\"?>"}) {
            const qsizetype n = qsizetype(std::strlen(declaration));
            if (_fin - _p >= n && std::memcmp(_p, declaration, size_t(n)) == 0) {
                _p += n;
                break;
            }
        }
        sauterEspaces();
        if (_p >= _fin || *_p != '<') return false;
        Attribut attributs[attributsMax];
        int nombre = 0;
        _racine = true;
        const bool lu = baliseOuvrante(nom, attributs, nombre, vide);
        _racine = false;
        if (!lu) return false;
        for (int i = 0; i < nombre; ++i) {
            const QByteArrayView a = attributs[i].nom;
            if (!a.startsWith("xmlns:")) continue;
            const QByteArrayView prefixe = a.sliced(6);
            if (prefixe == "xml" || prefixe == "xmlns" || attributs[i].valeur.isEmpty()) return false;
            _prefixes.append(prefixe.toByteArray());
        }
        for (int i = 0; i < nombre; ++i) {
            const QByteArrayView a = attributs[i].nom;
            if (a == "xmlns" || a.startsWith("xmlns:") || !a.contains(':')) continue;
            if (!nomAttributSur(a)) return false;
        }
        return true;
    }

    // After the root's end: nothing but blanks.
    bool fin()
    {
        sauterEspaces();
        return _p == _fin;
    }

    // Formatting inside a run: empty elements only.
    bool formatage()
    {
        for (;;) {
            sauterEspaces();
            if (suit("</")) return baliseFermante("rPr");
            if (!suit("<") || suit("<!") || suit("<?")) return false;
            QByteArrayView nom;
            Attribut attributs[attributsMax];
            int nombre = 0;
            bool vide = false;
            if (!baliseOuvrante(nom, attributs, nombre, vide) || !vide) return false;
        }
    }

    // The content of an `si` (or of a run when `run`), its texts appended to the buffer.
    bool textePartage(bool run)
    {
        for (;;) {
            sauterEspaces();
            if (suit("</")) return run ? baliseFermante("r") : baliseFermante("si");
            if (!suit("<") || suit("<!") || suit("<?")) return false;
            QByteArrayView nom;
            Attribut attributs[attributsMax];
            int nombre = 0;
            bool vide = false;
            if (!baliseOuvrante(nom, attributs, nombre, vide)) return false;
            if (egal(nom, "t")) {
                if (!vide && !texteSimple("t", &_tampon)) return false;
            } else if (!run && egal(nom, "r")) {
                if (!vide && !textePartage(true)) return false;
            } else if (run && egal(nom, "rPr")) {
                if (!vide && !formatage()) return false;
            } else if (!run && egal(nom, "phoneticPr")) {
                if (!vide) return false;
            } else {
                return false;
            }
        }
    }

    bool chainesPartagees(QStringList& chaines)
    {
        QByteArrayView nomRacine;
        bool vide = false;
        if (!racine(nomRacine, vide)) return false;
        if (vide) return fin();
        const QByteArray racineFermante = "</" + nomRacine.toByteArray();
        for (;;) {
            sauterEspaces();
            if (_p >= _fin || *_p != '<') return false;
            if (suit("</")) {
                if (_fin - _p < racineFermante.size() || std::memcmp(_p, racineFermante.constData(), size_t(racineFermante.size())) != 0)
                    return false;
                _p += racineFermante.size();
                sauterEspaces();
                if (_p >= _fin || *_p != '>') return false;
                ++_p;
                verser();
                return fin();
            }
            QByteArrayView nom;
            Attribut attributs[attributsMax];
            int nombre = 0;
            if (!baliseOuvrante(nom, attributs, nombre, vide) || !egal(nom, "si")) return false;
            _tampon.clear();
            if (!vide && !textePartage(false)) return false;
            QString texte = QString::fromUtf8(_tampon);
            if (texte.size() > _budget.limites.longueurCellule || SpreadsheetReader::controleInterdit(texte) >= 0) return false;
            compter(1, 0);
            chaines << std::move(texte);
        }
    }

    bool lignes(SpreadsheetReader::Table& table)
    {
        for (;;) {
            sauterEspaces();
            if (_p >= _fin) {
                verser();
                return true;
            }
            if (!suit("<row")) return false;
            QByteArrayView nom;
            Attribut attributs[attributsMax];
            int nombre = 0;
            bool vide = false;
            if (!baliseOuvrante(nom, attributs, nombre, vide) || !egal(nom, "row")) return false;
            if (const auto r = attribut(attributs, nombre, "r")) {
                // The reader refuses a row past the last one with its own words.
                if (r->isEmpty() || r->size() > 9 || !std::all_of(r->begin(), r->end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
                if (valeurDecimale(*r) > _budget.limites.lignes) return false;
            }
            compter(1, 1);
            QStringList ligne;
            if (!vide && !cellules(ligne)) return false;
            for (QString& cellule : ligne) cellule = SpreadsheetReader::rogner(cellule);
            table << std::move(ligne);
        }
    }

    const char* _p;
    const char* _fin;
    const QStringList& _partagees;
    TableurBudget& _budget;
    QList<QByteArray> _prefixes;
    bool _racine = false;   // reading the root's tag, which may declare prefixes
    qint64 _cellules = 0;   // taken from the budget
    qint64 _lignes = 0;
    qint64 _caracteres = 0;
    qint64 _cellulesEnAttente = 0;   // built, not yet taken
    qint64 _lignesEnAttente = 0;
    qint64 _caracteresEnAttente = 0;
    QByteArray _tampon;
};

// A large sheet is parsed in slices on several threads. The rows sit between the first `<row` tag
// and the last `</sheetData>`; a raw `<` never occurs inside attribute values, so each slice
// starts on a row tag. Each slice is parsed inside a root carrying the namespaces declared on the
// elements open around the rows. Anything unusual (a bad byte, an error in any slice, rows in the
// frame, a slice cut inside a comment or CDATA, which leaves it unterminated) answers nothing,
// and the caller reads the whole sheet in one pass, with its exact errors.
std::optional<SpreadsheetReader::Table> tableurFeuilleEnTranches(const QByteArray& octets, const QString& nom, const QStringList& partagees,
                                                                 TableurBudget& budget)
{
    constexpr qsizetype tailleTrancheMin = qsizetype(1) << 20;
    const unsigned coeurs = std::max(1u, std::thread::hardware_concurrency());
    // A small sheet is one slice: the bytes reader alone makes it worth this way.
    const int nombre = int(std::max<qsizetype>(1, std::min<qsizetype>(std::min<qsizetype>(4, coeurs), octets.size() / tailleTrancheMin)));
    auto baliseLigne = [&octets](qsizetype depuis) -> qsizetype {
        for (qsizetype i = octets.indexOf("<row", depuis); i >= 0; i = octets.indexOf("<row", i + 4)) {
            const char suivant = i + 4 < octets.size() ? octets.at(i + 4) : '\0';
            if (suivant == '>' || suivant == '/' || suivant == ' ' || suivant == '\t' || suivant == '\n' || suivant == '\r') return i;
        }
        return -1;
    };
    const qsizetype debut = baliseLigne(0);
    const qsizetype fin = octets.lastIndexOf("</sheetData>");
    if (debut < 0 || fin <= debut) return std::nullopt;

    // The frame alone (everything but the rows) must be a sound sheet without rows.
    QStringDecoder decodeur(QStringConverter::Utf8);
    const QString avant = decodeur.decode(QByteArrayView(octets).first(debut));
    const QString apres = decodeur.decode(QByteArrayView(octets).sliced(fin));
    if (decodeur.hasError()) return std::nullopt;
    QString racine;
    QList<QByteArray> prefixes;   // declared around the rows
    {
        QXmlStreamReader cadre(avant + apres);
        QList<QXmlStreamNamespaceDeclarations> ouverts;
        bool vu = false;
        while (!cadre.atEnd()) {
            const auto jeton = cadre.readNext();
            if (jeton == QXmlStreamReader::DTD) return std::nullopt;
            if (jeton == QXmlStreamReader::StartElement) {
                if (cadre.qualifiedName() == QLatin1String("row")) return std::nullopt;
                ouverts.append(cadre.namespaceDeclarations());
            } else if (jeton == QXmlStreamReader::EndElement) {
                if (!vu && cadre.characterOffset() > avant.size()) {
                    vu = true;
                    racine = QStringLiteral("<tranche");
                    for (const auto& declarations : std::as_const(ouverts))
                        for (const auto& d : declarations)
                            if (!d.prefix().isEmpty()) prefixes.append(d.prefix().toUtf8());
                    for (const auto& declarations : std::as_const(ouverts))
                        for (const auto& d : declarations)
                            racine += (d.prefix().isEmpty() ? QStringLiteral(" xmlns") : QStringLiteral(" xmlns:") + d.prefix().toString()) +
                                      QStringLiteral("=\"") + d.namespaceUri().toString().toHtmlEscaped() + QLatin1Char('"');
                    racine += QLatin1Char('>');
                }
                if (!ouverts.isEmpty()) ouverts.removeLast();
            }
        }
        if (cadre.hasError() || !vu) return std::nullopt;
    }
    const QByteArray ouverture = racine.toUtf8();

    std::vector<qsizetype> bornes{debut};
    for (int k = 1; k < nombre; ++k) {
        const qsizetype b = baliseLigne(std::max(bornes.back() + 1, debut + (fin - debut) * k / nombre));
        if (b < 0 || b >= fin) break;
        bornes.push_back(b);
    }
    bornes.push_back(fin);
    const int tranches = int(bornes.size()) - 1;
    std::vector<SpreadsheetReader::Table> resultats{size_t(tranches)};
    std::vector<char> echecs(size_t(tranches), char(0));
    auto lire = [&](int k) {
        try {
            const QByteArrayView morceau = QByteArrayView(octets).sliced(bornes[size_t(k)], bornes[size_t(k) + 1] - bornes[size_t(k)]);
            // The bytes are checked here, the parsers being given them undecoded. (A decoder's
            // result left unread decodes nothing: it cannot serve as the check.)
            if (!morceau.isValidUtf8()) {
                echecs[size_t(k)] = 1;
                return;
            }
            if (TableurLecteurRapide(morceau, partagees, budget, prefixes).lire(resultats[size_t(k)])) return;
            resultats[size_t(k)].clear();
            QByteArray document;
            document.reserve(ouverture.size() + morceau.size() + 16);
            document.append(ouverture).append(morceau).append("</tranche>");
            QXmlStreamReader xml(document);
            tableurLignes(xml, nom, partagees, resultats[size_t(k)], budget);
            if (xml.hasError()) echecs[size_t(k)] = 1;
        } catch (...) {
            echecs[size_t(k)] = 1;
        }
    };
    std::vector<std::thread> fils;
    for (int k = 1; k < tranches; ++k) fils.emplace_back(lire, k);
    lire(0);
    for (auto& f : fils) f.join();
    if (std::find(echecs.begin(), echecs.end(), 1) != echecs.end()) return std::nullopt;
    SpreadsheetReader::Table table = std::move(resultats.front());
    for (int k = 1; k < tranches; ++k) table.append(std::move(resultats[size_t(k)]));
    return table;
}

// A cell's text as XML characters. A carriage return travels as a character reference (a raw
// one would be read back as a line feed, or not at all); a character that XML cannot carry in
// any form refuses the whole workbook rather than let it come back as another text.
void tableurEcrireTexte(QXmlStreamWriter& w, const QString& texte, const QString& reference)
{
    qsizetype debut = 0;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        const char16_t u = c.unicode();
        bool interdit = (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
        if (c.isHighSurrogate()) {
            if (i + 1 < texte.size() && texte.at(i + 1).isLowSurrogate())
                ++i;
            else
                interdit = true;
        } else if (c.isLowSurrogate()) {
            interdit = true;
        }
        if (interdit)
            throw ErreurFormatTableur(QStringLiteral("Classeur impossible à écrire : la cellule %1 contient un caractère non permis (U+%2).")
                                          .arg(reference, QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
        if (u != u'\r') continue;
        w.writeCharacters(texte.mid(debut, i - debut));
        w.writeEntityReference(QStringLiteral("#13"));
        debut = i + 1;
    }
    w.writeCharacters(texte.mid(debut));
}

void tableurAjouterEntree(zip_t* za, std::vector<std::unique_ptr<QByteArray>>& gardes, const char* nom, QByteArray contenu)
{
    gardes.push_back(std::make_unique<QByteArray>(std::move(contenu)));
    const QByteArray& d = *gardes.back();
    zip_source_t* source = zip_source_buffer(za, d.constData(), zip_uint64_t(d.size()), 0);
    if (!source) throw std::runtime_error("zip_source_buffer");
    const zip_int64_t indice = zip_file_add(za, nom, source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (indice < 0) {
        zip_source_free(source);
        throw std::runtime_error("zip_file_add");
    }
    zip_set_file_compression(za, zip_uint64_t(indice), ZIP_CM_DEFLATE, 0);
}

QByteArray tableurXml(const std::function<void(QXmlStreamWriter&)>& corps)
{
    QByteArray octets;
    QXmlStreamWriter w(&octets);
    w.setAutoFormatting(false);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    corps(w);
    w.writeEndDocument();
    // The writer ends the document with a line break; the parts carry none.
    if (octets.endsWith('\n')) octets.chop(1);
    return octets;
}

const QString tableurNsMain = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString tableurNsRelations = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString tableurNsRelationsDoc = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

void tableurRelation(QXmlStreamWriter& w, const QString& type, const QString& cible)
{
    w.writeStartElement(QStringLiteral("Relationships"));
    w.writeDefaultNamespace(tableurNsRelations);
    w.writeEmptyElement(QStringLiteral("Relationship"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId1"));
    w.writeAttribute(QStringLiteral("Type"), tableurNsRelationsDoc + QLatin1Char('/') + type);
    w.writeAttribute(QStringLiteral("Target"), cible);
    w.writeEndElement();
}
}

SpreadsheetReader::Table SpreadsheetReader::_readXlsx(const QByteArray& octets, const LimitesTableur& limites)
{
    TableurBudget budget(limites);
    const QString endommage = QStringLiteral("Fichier Excel endommagé ou qui n'est pas un classeur .xlsx.");
    zip_error_t erreur;
    zip_error_init(&erreur);
    zip_source_t* source = zip_source_buffer_create(octets.constData(), zip_uint64_t(octets.size()), 0, &erreur);
    if (!source) {
        zip_error_fini(&erreur);
        throw ErreurLectureTableur(endommage);
    }
    TableurArchive archive;
    archive.za = zip_open_from_source(source, ZIP_RDONLY, &erreur);
    zip_error_fini(&erreur);
    if (!archive.za) {
        zip_source_free(source);
        throw ErreurLectureTableur(endommage);
    }
    // The worksheet whose entry name sorts first; the workbook part is not read.
    const zip_int64_t nombre = zip_get_num_entries(archive.za, 0);
    std::optional<zip_uint64_t> feuille;
    QString nomFeuille;
    for (zip_int64_t i = 0; i < nombre; ++i) {
        const char* brut = zip_get_name(archive.za, zip_uint64_t(i), 0);
        if (!brut) continue;
        const QString nomEntree = QString::fromUtf8(brut);
        if (!nomEntree.startsWith(QLatin1String("xl/worksheets/sheet")) || !nomEntree.endsWith(QLatin1String(".xml"))) continue;
        if (!feuille || nomEntree < nomFeuille) {
            feuille = zip_uint64_t(i);
            nomFeuille = nomEntree;
        }
    }
    QStringList partagees;
    const QString nomPartagees = QStringLiteral("xl/sharedStrings.xml");
    const zip_int64_t indicePartagees = zip_name_locate(archive.za, "xl/sharedStrings.xml", 0);
    if (indicePartagees >= 0) {
        const QByteArray octets = tableurLireEntree(archive.za, zip_uint64_t(indicePartagees), nomPartagees, limites.tailleMaxPartie);
        // Read from its bytes when spelt the common way, by the XML reader otherwise.
        if (!octets.isValidUtf8() || !TableurLecteurRapide(octets, {}, budget, {}).lireChaines(partagees)) {
            partagees.clear();
            const QString texte = tableurDecoderUtf8(octets, QStringLiteral("« %1 »").arg(nomPartagees));
            partagees = tableurChainesPartagees(texte, nomPartagees, budget);
        }
    }
    if (!feuille) return {};
    const QByteArray octetsFeuille = tableurLireEntree(archive.za, *feuille, nomFeuille, limites.tailleMaxPartie);
    const qint64 avantFeuille = budget.cellules;
    const qint64 texteAvantFeuille = budget.caracteres;
    if (auto table = tableurFeuilleEnTranches(octetsFeuille, nomFeuille, partagees, budget)) return std::move(*table);
    budget.cellules = avantFeuille;
    budget.caracteres = texteAvantFeuille;
    budget.lignes = 0;
    const QString texte = tableurDecoderUtf8(octetsFeuille, QStringLiteral("« %1 »").arg(nomFeuille));
    return tableurFeuille(texte, nomFeuille, partagees, budget);
}

qint64 SpreadsheetReader::_colIndex(const QString& reference)
{
    return tableurColonne(reference);
}

QByteArray SpreadsheetReader::buildXlsxBytes(const Table& rows, const QString& sheetName)
{
    static const QRegularExpression nombre(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    const QByteArray typesContenu = tableurXml([](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("Types"));
        w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
        const QString typesDefaut[][2] = {{QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml")},
                                          {QStringLiteral("xml"), QStringLiteral("application/xml")}};
        for (const auto& d : typesDefaut) {
            w.writeEmptyElement(QStringLiteral("Default"));
            w.writeAttribute(QStringLiteral("Extension"), d[0]);
            w.writeAttribute(QStringLiteral("ContentType"), d[1]);
        }
        const QString parties[][2] = {
            {QStringLiteral("/xl/workbook.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")},
            {QStringLiteral("/xl/worksheets/sheet1.xml"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml")}};
        for (const auto& p : parties) {
            w.writeEmptyElement(QStringLiteral("Override"));
            w.writeAttribute(QStringLiteral("PartName"), p[0]);
            w.writeAttribute(QStringLiteral("ContentType"), p[1]);
        }
        w.writeEndElement();
    });
    const QByteArray relations = tableurXml([](QXmlStreamWriter& w) { tableurRelation(w, QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml")); });
    const QByteArray classeur = tableurXml([&sheetName](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("workbook"));
        w.writeDefaultNamespace(tableurNsMain);
        w.writeNamespace(tableurNsRelationsDoc, QStringLiteral("r"));
        w.writeStartElement(QStringLiteral("sheets"));
        w.writeEmptyElement(QStringLiteral("sheet"));
        w.writeAttribute(QStringLiteral("name"), sheetName);
        w.writeAttribute(QStringLiteral("sheetId"), QStringLiteral("1"));
        w.writeAttribute(tableurNsRelationsDoc, QStringLiteral("id"), QStringLiteral("rId1"));
        w.writeEndElement();
        w.writeEndElement();
    });
    const QByteArray relationsClasseur = tableurXml([](QXmlStreamWriter& w) { tableurRelation(w, QStringLiteral("worksheet"), QStringLiteral("worksheets/sheet1.xml")); });
    const QByteArray feuille = tableurXml([&rows](QXmlStreamWriter& w) {
        w.writeStartElement(QStringLiteral("worksheet"));
        w.writeDefaultNamespace(tableurNsMain);
        w.writeStartElement(QStringLiteral("sheetData"));
        for (int i = 0; i < rows.size(); ++i) {
            const QString numeroLigne = QString::number(i + 1);
            w.writeStartElement(QStringLiteral("row"));
            w.writeAttribute(QStringLiteral("r"), numeroLigne);
            for (int j = 0; j < rows.at(i).size(); ++j) {
                const QString& texte = rows.at(i).at(j);
                w.writeStartElement(QStringLiteral("c"));
                w.writeAttribute(QStringLiteral("r"), lettresColonne(j) + numeroLigne);
                if (nombre.match(texte).hasMatch()) {
                    w.writeTextElement(QStringLiteral("v"), texte);
                } else {
                    w.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
                    w.writeStartElement(QStringLiteral("is"));
                    w.writeStartElement(QStringLiteral("t"));
                    w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                    tableurEcrireTexte(w, texte, lettresColonne(j) + numeroLigne);
                    w.writeEndElement();
                    w.writeEndElement();
                }
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    });

    zip_error_t erreur;
    zip_error_init(&erreur);
    zip_source_t* memoire = zip_source_buffer_create(nullptr, 0, 0, &erreur);
    if (!memoire) throw std::runtime_error("archive en mémoire impossible");
    zip_source_keep(memoire);
    zip_t* za = zip_open_from_source(memoire, ZIP_TRUNCATE, &erreur);
    zip_error_fini(&erreur);
    if (!za) {
        zip_source_free(memoire);
        throw std::runtime_error("archive en mémoire impossible");
    }
    std::vector<std::unique_ptr<QByteArray>> gardes;
    try {
        tableurAjouterEntree(za, gardes, "[Content_Types].xml", typesContenu);
        tableurAjouterEntree(za, gardes, "_rels/.rels", relations);
        tableurAjouterEntree(za, gardes, "xl/workbook.xml", classeur);
        tableurAjouterEntree(za, gardes, "xl/_rels/workbook.xml.rels", relationsClasseur);
        tableurAjouterEntree(za, gardes, "xl/worksheets/sheet1.xml", feuille);
    } catch (...) {
        zip_discard(za);
        zip_source_free(memoire);
        throw;
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        zip_source_free(memoire);
        throw std::runtime_error("écriture de l'archive impossible");
    }
    QByteArray resultat;
    if (zip_source_open(memoire) == 0) {
        zip_source_seek(memoire, 0, SEEK_END);
        const zip_int64_t taille = zip_source_tell(memoire);
        zip_source_seek(memoire, 0, SEEK_SET);
        if (taille > 0) {
            resultat.resize(qsizetype(taille));
            const zip_int64_t lu = zip_source_read(memoire, resultat.data(), zip_uint64_t(taille));
            if (lu != taille) resultat.clear();
        }
        zip_source_close(memoire);
    }
    zip_source_free(memoire);
    if (resultat.isEmpty()) throw std::runtime_error("lecture de l'archive écrite impossible");
    return resultat;
}
}
