#include "services/spreadsheet_reader.h"
#include "services/travail_en_fond.h"
#include <QFile>
#include <algorithm>
#include <new>

// The file reading runs in a worker thread; it lives apart from the parsers, which the fuzz
// targets build without coroutines.
namespace zolt {

namespace {
struct TableurResultat {
    SpreadsheetReader::Table lignes;
    QString erreur;
    bool format = false;
};

TableurResultat tableurLireFichier(const QString& chemin, const LimitesTableur& limites)
{
    TableurResultat r;
    try {
        r.lignes = SpreadsheetReader::lireFichier(chemin, limites);
    } catch (const ErreurFormatTableur& e) {
        r.erreur = QString::fromUtf8(e.what());
        r.format = true;
    } catch (const std::bad_alloc&) {
        r = TableurResultat{};
        r.erreur = SpreadsheetReader::messageMemoire;
        r.format = true;
    } catch (const std::exception& e) {
        r.erreur = QString::fromUtf8(e.what());
    } catch (const FinDuProgramme&) {
        r = TableurResultat{};
        r.erreur = SpreadsheetReader::messageFin;
    }
    return r;
}

void arretALaFin()
{
    if (finDuProgrammeDemandee()) throw FinDuProgramme{};
}

}

SpreadsheetReader::Table SpreadsheetReader::lireFichier(const QString& chemin, const LimitesTableur& limites)
{
    // The kind is refused before the file is opened.
    verifierExtension(chemin);
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) throw ErreurLectureTableur(QStringLiteral("impossible d'ouvrir le fichier (%1)").arg(f.errorString()));
    if (f.size() > limites.tailleMaxPartie)
        throw ErreurLectureTableur(QStringLiteral("le fichier dépasse %1 Mo").arg(std::max<qint64>(1, limites.tailleMaxPartie >> 20)));
    const QByteArray octets = f.readAll();
    if (f.error() != QFileDevice::NoError) throw ErreurLectureTableur(QStringLiteral("lecture du fichier impossible (%1)").arg(f.errorString()));
    // A sheet of hundreds of thousands of rows takes seconds: the program's end stops it.
    LimitesTableur l = limites;
    l.arret = &arretALaFin;
    return lireOctets(chemin, octets, l);
}

QCoro::Task<SpreadsheetReader::Table> SpreadsheetReader::readRows(QString chemin, LimitesTableur limites)
{
    // Large workbooks are unpacked and parsed off the interface thread, among the long works; the
    // rows cross by a move, so that their caller alone owns them.
    auto lecture = calculerEnFond([chemin, limites] { return tableurLireFichier(chemin, limites); }, poolTravauxLongs());
    TableurResultat r = co_await lecture;
    if (r.format) throw ErreurFormatTableur(r.erreur);
    if (!r.erreur.isEmpty()) throw ErreurLectureTableur(r.erreur);
    co_return std::move(r.lignes);
}

}
