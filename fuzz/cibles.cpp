#include "cibles.h"
#include "abonnes/tableur_abonnes.h"
#include "ecole/apprenants_excel_service.h"
#include "impression/imprimantes_reseau.h"
#include "impression/lecteur_http.h"
#include "services/paquet_modeles_carte.h"
#include "services/reponse_lot.h"
#include "services/spreadsheet_reader.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOLT_MESURE_ALLOCATIONS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif
#include <atomic>

namespace zolt::fuzz {

namespace {
void exiger(bool condition)
{
    if (!condition) std::abort();
}

// The peak of the bytes allocated while it lives, above what was allocated when it began. Measured
// through the sanitizer's allocator hooks in the fuzz build; the replay (no sanitizer) reads 0 and
// relies on the checks of what was built.
#ifdef ZOLT_MESURE_ALLOCATIONS
std::atomic<qint64> allouesCourant{0};
std::atomic<qint64> allouesPic{0};
void surAllocation(const volatile void*, size_t taille)
{
    const qint64 c = allouesCourant.fetch_add(qint64(taille)) + qint64(taille);
    qint64 p = allouesPic.load();
    while (c > p && !allouesPic.compare_exchange_weak(p, c)) {
    }
}
void surLiberation(const volatile void* ptr)
{
    if (ptr && __sanitizer_get_ownership(const_cast<const void*>(ptr)))
        allouesCourant.fetch_sub(qint64(__sanitizer_get_allocated_size(const_cast<const void*>(ptr))));
}
#endif

class MesureMemoire {
public:
    MesureMemoire()
    {
#ifdef ZOLT_MESURE_ALLOCATIONS
        [[maybe_unused]] static const bool posees = (__sanitizer_install_malloc_and_free_hooks(surAllocation, surLiberation), true);
        _base = allouesCourant.load();
        allouesPic.store(_base);
#endif
    }
    qint64 pic() const
    {
#ifdef ZOLT_MESURE_ALLOCATIONS
        return allouesPic.load() - _base;
#else
        return 0;
#endif
    }

private:
    qint64 _base = 0;
};

struct Lecture {
    LecteurHttp::Etat etat;
    int statut;
    QByteArray corps;
    QString erreur;
    bool operator==(const Lecture&) const = default;
};

Lecture lire(const QByteArray& reponse, qsizetype pas, bool fermer, const LecteurHttp::Limites& limites)
{
    LecteurHttp l(limites);
    for (qsizetype i = 0; i < reponse.size() && l.etat() == LecteurHttp::Etat::aSuivre; i += pas) l.ajouter(reponse.mid(i, pas));
    if (fermer) l.finDeConnexion();
    exiger(l.corps().size() <= limites.corps);
    exiger((l.etat() == LecteurHttp::Etat::erreur) == !l.erreur().isEmpty());
    if (l.etat() == LecteurHttp::Etat::complet) exiger(l.statut() >= 200 && l.statut() <= 999);
    if (l.etat() == LecteurHttp::Etat::complet && l.statut() != 200) exiger(l.corps().isEmpty());
    return {l.etat(), l.statut(), l.corps(), l.erreur()};
}
}

int reponseHttp(const uint8_t* donnees, size_t taille)
{
    if (taille < 1) return 0;
    // The first byte chooses how the answer arrives: the size of its pieces and whether the
    // connection closes after it. Small limits let the inputs reach them.
    const qsizetype pas = 1 + (donnees[0] & 0x3F);
    const bool fermer = donnees[0] & 0x80;
    const QByteArray reponse(reinterpret_cast<const char*>(donnees) + 1, qsizetype(taille - 1));
    const LecteurHttp::Limites limites{512, 1024, 32};
    const Lecture entiere = lire(reponse, std::max<qsizetype>(1, reponse.size()), fermer, limites);
    const Lecture parMorceaux = lire(reponse, pas, fermer, limites);
    exiger(entiere == parMorceaux);
    return 0;
}

int reponseIpp(const uint8_t* donnees, size_t taille)
{
    const QByteArray message(reinterpret_cast<const char*>(donnees), qsizetype(taille));
    try {
        const ReponseIpp r = ImprimantesReseau::lireReponse(message);
        exiger(message.size() >= 8);
        exiger(r.statut == quint8(message[2]) * 256 + quint8(message[3]));
        // Every value takes at least five bytes of the message (tag and two lengths).
        qsizetype valeurs = 0;
        for (const QStringList& l : r.attributs) valeurs += l.size();
        exiger(valeurs * 5 <= message.size() - 8);
    } catch (const ErreurFormatIpp&) {
        exiger(message.size() < 8);
    }
    return 0;
}

namespace {
// Small limits, so that the inputs reach them.
LimitesTableur limitesFuzz()
{
    LimitesTableur l;
    l.tailleMaxPartie = 1 << 20;
    l.colonnes = 64;
    l.cellules = 100'000;
    l.longueurCellule = 4096;
    return l;
}

int lireTableur(const QString& nom, const uint8_t* donnees, size_t taille)
{
    const QByteArray octets(reinterpret_cast<const char*>(donnees), qsizetype(taille));
    const LimitesTableur limites = limitesFuzz();
    const MesureMemoire memoire;
    try {
        const SpreadsheetReader::Table t = SpreadsheetReader::lireOctets(nom, octets, limites);
        qint64 construit = 0;
        for (const QStringList& ligne : t) {
            exiger(ligne.size() <= limites.colonnes);
            construit += 1 + ligne.size();
            for (const QString& cellule : ligne) {
                exiger(SpreadsheetReader::rogner(cellule) == cellule);
                exiger(cellule.size() <= limites.longueurCellule);
                exiger(SpreadsheetReader::controleInterdit(cellule) < 0);
            }
        }
        exiger(construit <= limites.cellules);
    } catch (const ErreurFormatTableur&) {
    } catch (const ErreurLectureTableur&) {
        // Text files are refused only by their encoding or their content, both of the kind
        // whose message is shown as it is.
        exiger(!nom.endsWith(QLatin1String(".csv")));
    }
    // What was built stays within a multiple of the input and of what the limits allow (the
    // unpacked parts, the cells): one short cell cannot make thousands, nor an entity millions
    // of characters.
    exiger(memoire.pic() <= 64 * qint64(taille) + 32 * limites.tailleMaxPartie + 64 * limites.cellules + (4 << 20));
    return 0;
}
}

int tableurXlsx(const uint8_t* donnees, size_t taille) { return lireTableur(QStringLiteral("f.xlsx"), donnees, taille); }

namespace {
// A character that an XML text cannot carry, even escaped.
bool horsXml(QStringView texte)
{
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') return true;
        if (u == 0xFFFE || u == 0xFFFF) return true;
        if (c.isHighSurrogate()) {
            if (i + 1 >= texte.size() || !texte.at(i + 1).isLowSurrogate()) return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}
}

int tableurAllerRetour(const uint8_t* donnees, size_t taille)
{
    // The bytes as a table: rows split at U+001E, cells at U+001F, so that cells may hold any
    // other character, line breaks and tabs included.
    const QString texte = QString::fromUtf8(reinterpret_cast<const char*>(donnees), qsizetype(taille));
    const LimitesTableur limites = limitesFuzz();
    SpreadsheetReader::Table table;
    SpreadsheetReader::Table attendu;
    bool representable = true;
    qint64 construit = 0;
    for (const QString& ligne : texte.split(QChar(0x1E))) {
        const QStringList cellules = ligne.isEmpty() ? QStringList() : ligne.split(QChar(0x1F));
        table << cellules;
        // The writer refuses a text XML cannot carry, wherever it stands.
        for (const QString& c : cellules)
            if (horsXml(c)) representable = false;
        QStringList lue;
        for (qsizetype i = 0; i < cellules.size() && i < limites.colonnes; ++i) {
            lue << SpreadsheetReader::rogner(cellules.at(i));
            if (SpreadsheetReader::controleInterdit(lue.last()) >= 0 || lue.last().size() > limites.longueurCellule)
                representable = false;
        }
        attendu << lue;
        construit += 1 + cellules.size();
    }
    try {
        const QByteArray classeur = SpreadsheetReader::buildXlsxBytes(table);
        const SpreadsheetReader::Table relue = SpreadsheetReader::_readXlsx(classeur, limites);
        // What was read is what was written, cells trimmed; a text that cannot travel is never
        // read back as another one.
        exiger(relue == attendu);
    } catch (const ErreurFormatTableur&) {
        exiger(!representable || construit > limites.cellules);
    } catch (const ErreurLectureTableur&) {
        exiger(!representable);
    }
    return 0;
}
int tableurCsv(const uint8_t* donnees, size_t taille) { return lireTableur(QStringLiteral("f.csv"), donnees, taille); }

int reponseLot(const uint8_t* donnees, size_t taille)
{
    const QByteArray corps(reinterpret_cast<const char*>(donnees), qsizetype(taille));
    // The batch carried the ids 1 to 8.
    const QSet<qint64> envoyes{1, 2, 3, 4, 5, 6, 7, 8};
    const LectureLot l = lireReponseLot(corps, envoyes);
    QSet<qint64> vus;
    for (const qint64 id : l.acquittes) {
        exiger(envoyes.contains(id));
        exiger(!vus.contains(id));
        vus.insert(id);
    }
    for (const auto& v : l.rejets) exiger(v.isObject() && envoyes.contains(idAcquitte(v.toObject().value(QStringLiteral("_lid"))).value_or(0)));
    // Either the batch failed and nothing of it counts, or something of it was answered.
    if (!l.erreur.isEmpty()) exiger(l.acquittes.isEmpty() && l.rejets.isEmpty());
    else exiger(!l.acquittes.isEmpty() || !l.rejets.isEmpty());
    QJsonParseError pe{};
    QJsonDocument::fromJson(corps, &pe);
    if (pe.error != QJsonParseError::NoError) exiger(l.erreur.startsWith(QStringLiteral("réponse JSON illisible (")) && !l.erreur.contains(pe.errorString()));
    return 0;
}

int paquetModelesCarte(const uint8_t* donnees, size_t taille)
{
    const QByteArray texte(reinterpret_cast<const char*>(donnees), qsizetype(taille));
    const QString type = QStringLiteral("zolt_service_templates");
    QTemporaryDir tmp;
    exiger(tmp.isValid());
    const QString dossier = tmp.path() + QStringLiteral("/card_bg");
    QList<cartes::ModeleCarte> lus;
    try {
        lus = cartes::lirePaquet(texte, type, dossier);
    } catch (const cartes::ErreurPaquet& e) {
        exiger(std::string(e.what()).size() > 0);
    }
    // Nothing is written outside the folder, and only under the import's own names.
    const QDir d(dossier);
    for (const QFileInfo& f : QDir(tmp.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) exiger(f.fileName() == QLatin1String("card_bg"));
    for (const QFileInfo& f : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) exiger(f.isFile() && f.fileName().startsWith(QLatin1String("imp_")));
    for (int i = 0; i < lus.size(); ++i) {
        const cartes::ModeleCarte& m = lus.at(i);
        exiger(m.id.startsWith(QLatin1String("tpl_")) && m.id.endsWith(QLatin1Char('_') + QString::number(i)));
        for (const QString& fond : {m.rectoBg, m.versoBg})
            exiger(fond.isEmpty() || (QFileInfo(fond).isFile() && QFileInfo(fond).absolutePath() == d.absolutePath()));
    }
    // Carried again, the templates come back with the same values and as many backgrounds.
    if (!lus.isEmpty()) {
        QTemporaryDir autre;
        const QList<cartes::ModeleCarte> encore = cartes::lirePaquet(cartes::construirePaquet(lus, type), type, autre.path() + QStringLiteral("/card_bg"));
        exiger(encore.size() == lus.size());
        for (int i = 0; i < lus.size(); ++i) {
            cartes::ModeleCarte a = lus.at(i), b = encore.at(i);
            exiger(a.rectoBg.isEmpty() == b.rectoBg.isEmpty() && a.versoBg.isEmpty() == b.versoBg.isEmpty());
            a.id = b.id;
            a.rectoBg = b.rectoBg;
            a.versoBg = b.versoBg;
            // Reals read back from their shortest JSON text: compared through that text.
            exiger(a.enTexte() == b.enTexte());
        }
    }
    return 0;
}

namespace {
// An import's limits made small enough for the inputs to reach them.
LimitesTableur reduire(LimitesTableur l)
{
    l.tailleMaxPartie = 1 << 20;
    l.cellules = 100'000;
    l.caracteres = 1 << 22;
    return l;
}

// The first byte chooses the kind: odd a CSV file, even a workbook.
QString nomImport(const uint8_t* donnees, size_t taille) { return taille > 0 && (donnees[0] & 1) ? QStringLiteral("f.csv") : QStringLiteral("f.xlsx"); }
QByteArray corpsImport(const uint8_t* donnees, size_t taille)
{
    return taille > 0 ? QByteArray(reinterpret_cast<const char*>(donnees) + 1, qsizetype(taille) - 1) : QByteArray();
}
}

int tableurApprenants(const uint8_t* donnees, size_t taille)
{
    static const LimitesTableur limites = reduire(ApprenantsExcelService::limitesLecture());
    const MesureMemoire memoire;
    try {
        const SpreadsheetReader::Table table = SpreadsheetReader::lireOctets(nomImport(donnees, taille), corpsImport(donnees, taille), limites);
        const QList<ApprenantsExcelService::Ligne> lignes = ApprenantsExcelService::parser(table);
        exiger(lignes.size() <= table.size());
        for (const ApprenantsExcelService::Ligne& l : lignes) {
            exiger(l.size() == ApprenantsExcelService::cles().size());
            bool vide = true;
            for (auto it = l.cbegin(); it != l.cend(); ++it) {
                exiger(ApprenantsExcelService::cles().contains(it.key()));
                exiger(it.value() == it.value().trimmed());
                exiger(it.value().size() <= SpreadsheetReader::longueurChampImport);
                exiger(SpreadsheetReader::controleInterdit(it.value()) < 0);
                vide = vide && it.value().isEmpty();
            }
            exiger(!vide);
        }
    } catch (const ErreurFormatTableur&) {
    } catch (const ErreurLectureTableur&) {
        exiger(nomImport(donnees, taille).endsWith(QLatin1String(".xlsx")));
    }
    exiger(memoire.pic() <= 64 * qint64(taille) + 32 * limites.tailleMaxPartie + 64 * limites.cellules + 4 * limites.caracteres + (4 << 20));
    return 0;
}

int tableurAbonnes(const uint8_t* donnees, size_t taille)
{
    static const LimitesTableur limites = reduire(abonnes::limitesTableur());
    const MesureMemoire memoire;
    try {
        const AbonnesDuTableur lu =
            abonnes::lireAbonnes(SpreadsheetReader::lireOctets(nomImport(donnees, taille), corpsImport(donnees, taille), limites));
        qint64 prestations = 0;
        for (const QVariantMap& a : lu.abonnes) {
            exiger(!a.value(QStringLiteral("nom")).toString().trimmed().isEmpty());
            for (auto it = a.cbegin(); it != a.cend(); ++it) {
                exiger(SpreadsheetReader::champsAbonnes().contains(it.key()));
                exiger(it.value().toString().size() <= SpreadsheetReader::longueurChampImport);
            }
            const int n = abonnes::nombrePrestations(a);
            exiger(n >= 0);
            prestations += n;
        }
        // Past the cap the file is refused, never read.
        exiger(prestations <= abonnes::prestationsMaxImport);
        exiger(lu.colonnes.size() <= SpreadsheetReader::champsAbonnes().size());
    } catch (const ErreurFormatTableur&) {
    } catch (const ErreurLectureTableur&) {
        exiger(nomImport(donnees, taille).endsWith(QLatin1String(".xlsx")));
    }
    exiger(memoire.pic() <= 64 * qint64(taille) + 32 * limites.tailleMaxPartie + 64 * limites.cellules + 4 * limites.caracteres + (4 << 20));
    return 0;
}

const std::vector<Cible>& cibles()
{
    static const std::vector<Cible> liste = {{"reponse_http", reponseHttp}, {"reponse_ipp", reponseIpp}, {"tableur_xlsx", tableurXlsx},
                                             {"tableur_csv", tableurCsv}, {"tableur_aller_retour", tableurAllerRetour}, {"reponse_lot", reponseLot}, {"paquet_modeles_carte", paquetModelesCarte},
                                             {"tableur_apprenants", tableurApprenants}, {"tableur_abonnes", tableurAbonnes}};
    return liste;
}
}
