#include "cibles.h"
#include "impression/imprimantes_reseau.h"
#include "impression/lecteur_http.h"
#include "services/spreadsheet_reader.h"
#include <QByteArray>
#include <cstdlib>

namespace zolt::fuzz {

namespace {
void exiger(bool condition)
{
    if (!condition) std::abort();
}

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
int lireTableur(const QString& nom, const uint8_t* donnees, size_t taille)
{
    const QByteArray octets(reinterpret_cast<const char*>(donnees), qsizetype(taille));
    try {
        const SpreadsheetReader::Table t = SpreadsheetReader::lireOctets(nom, octets);
        for (const QStringList& ligne : t) {
            exiger(ligne.size() <= SpreadsheetReader::colonneMax + 1);
            for (const QString& cellule : ligne) exiger(SpreadsheetReader::rogner(cellule) == cellule);
        }
    } catch (const ErreurFormatTableur&) {
    } catch (const ErreurLectureTableur&) {
        // Text files are never refused for their content, only for their encoding.
        exiger(!nom.endsWith(QLatin1String(".csv")));
    }
    return 0;
}
}

int tableurXlsx(const uint8_t* donnees, size_t taille) { return lireTableur(QStringLiteral("f.xlsx"), donnees, taille); }
int tableurCsv(const uint8_t* donnees, size_t taille) { return lireTableur(QStringLiteral("f.csv"), donnees, taille); }

const std::vector<Cible>& cibles()
{
    static const std::vector<Cible> liste = {{"reponse_http", reponseHttp}, {"reponse_ipp", reponseIpp},
                                             {"tableur_xlsx", tableurXlsx}, {"tableur_csv", tableurCsv}};
    return liste;
}
}
