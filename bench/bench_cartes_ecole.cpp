// A class's student cards: ZOLT_BENCH_CARTES_ECOLE learners (500 by default), each with its own
// photo file, into one PDF of two pages a learner, from a preset model and from a custom
// template with backgrounds in the embedded family. Reports the seconds, pages a second, the
// file's size and the peak memory.
#include "components/faces_modele_carte.h"
#include "ecole/carte_eleve.h"
#include "ecole/terms.h"
#include "mesures.h"
#include "personnel/document_cartes.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

using namespace zolt;
using namespace zolt::cartes;

namespace {
struct Classe {
    QTemporaryDir dossier;
    QVariantList eleves;
    QImage fondRecto, fondVerso;
};

Classe& classe()
{
    static Classe c = [] {
        Classe c;
        const int n = bench::taille("ZOLT_BENCH_CARTES_ECOLE", 500);
        for (int i = 0; i < n; ++i) {
            QImage photo(450, 600, QImage::Format_RGB32);
            photo.fill(QColor::fromHsv((i * 7) % 360, 110, 210));
            const QString chemin = c.dossier.filePath(QStringLiteral("apr_%1.jpg").arg(i));
            photo.save(chemin, "JPG", 70);
            c.eleves << QVariantMap{{"code", QStringLiteral("2026%1").arg(i, 6, 10, QLatin1Char('0'))}, {"nom", QStringLiteral("Kahindo")},
                                    {"postnom", QStringLiteral("Furaha")}, {"prenom", QStringLiteral("Élève %1").arg(i)}, {"sexe", "F"},
                                    {"date_naissance", "2012-03-04"}, {"lieu_naissance", "Goma"}, {"photo", chemin}};
        }
        c.fondRecto = QImage(1100, 700, QImage::Format_RGB32);
        c.fondRecto.fill(QColor(230, 240, 250));
        c.fondVerso = c.fondRecto;
        return c;
    }();
    return c;
}

void Cartes(benchmark::State& state, bool perso)
{
    Classe& c = classe();
    ModeleCarte modele = ModeleCarte::blank(2);
    modele.font = QStringLiteral("Lato");
    const carte_eleve::Textes textes{QStringLiteral("Institut Umoja"), QStringLiteral("Valable pour l'année"), QStringLiteral("2026-2027"),
                                     QStringLiteral("Scientifique"), QStringLiteral("Biochimie"), QStringLiteral("4e Biochimie")};
    qint64 octets = 0;
    double secondes = 0;
    for (auto _ : state) {
        QElapsedTimer chrono;
        chrono.start();
        const QString chemin = c.dossier.filePath(QStringLiteral("cartes.pdf"));
        DocumentCartes doc(chemin);
        for (const QVariant& v : c.eleves) {
            FaceCarte f;
            f.titulaire = v.toMap();
            f.modele = 6;
            f.palette = 2;
            f.donnees = carte_eleve::donnees(f.titulaire, textes, QDate(2026, 12, 18));
            f.photo = photoLocale(f.titulaire);
            if (perso) doc.ajouter(rectoModele(modele, donneesCarte(f), c.fondRecto, CibleFace::Pdf), versoModele(modele, donneesCarte(f), c.fondVerso, CibleFace::Pdf));
            else doc.ajouter(f);
        }
        if (!doc.terminer()) state.SkipWithError("PDF non écrit");
        secondes = chrono.nsecsElapsed() / 1e9;
        octets = QFileInfo(chemin).size();
    }
    state.counters["cartes"] = double(c.eleves.size());
    state.counters["pages_par_seconde"] = secondes > 0 ? 2 * c.eleves.size() / secondes : 0;
    state.counters["octets"] = double(octets);
    state.counters["pointe_memoire_mo"] = bench::pointeMemoireMo();
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Terms::setSecteur(QStringLiteral("ECOLE"));
    benchmark::RegisterBenchmark("cartes d'une classe, modèle prédéfini", Cartes, false)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::RegisterBenchmark("cartes d'une classe, modèle personnalisé avec fonds", Cartes, true)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
