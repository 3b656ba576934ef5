// A mass run of identity cards: ZOLT_BENCH_CARTES holders (500 by default), each with its own
// photo file, into one PDF of two pages a holder, from a preset model and from a custom
// template with backgrounds. Reports the seconds and the peak memory: the document grows, the
// photos are decoded one holder at a time and dropped.
#include "components/faces_modele_carte.h"
#include "mesures.h"
#include "cartes/document_cartes.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

using namespace zolt;
using namespace zolt::cartes;

namespace {
struct Jeu {
    QTemporaryDir dossier;
    QVariantList titulaires;
    QImage fondRecto, fondVerso;
};

Jeu& jeu()
{
    static Jeu j = [] {
        Jeu j;
        const int n = bench::taille("ZOLT_BENCH_CARTES", 500);
        for (int i = 0; i < n; ++i) {
            // A camera-sized photo, as a picked photo is stored (600 px on its longer side).
            QImage photo(450, 600, QImage::Format_RGB32);
            photo.fill(QColor::fromHsv(i % 360, 120, 200));
            const QString chemin = j.dossier.filePath(QStringLiteral("photo_%1.jpg").arg(i));
            photo.save(chemin, "JPG", 70);
            j.titulaires << QVariantMap{{"iu", QStringLiteral("26%1").arg(i, 10, 10, QLatin1Char('0'))}, {"civilite", "Mme"},
                                        {"nom", QStringLiteral("Agent numéro %1").arg(i)}, {"fonction", "Comptable"}, {"telephone", "0990001122"},
                                        {"date_naissance", "1990-04-02"}, {"date_entree", "2021-06-01"}, {"photo", chemin}};
        }
        j.fondRecto = QImage(1100, 700, QImage::Format_RGB32);
        j.fondRecto.fill(QColor(220, 230, 250));
        j.fondVerso = j.fondRecto;
        return j;
    }();
    return j;
}

void Masse(benchmark::State& state, bool perso)
{
    Jeu& j = jeu();
    ModeleCarte modele;
    modele.showBottomMatricule = true;
    qint64 octets = 0;
    for (auto _ : state) {
        const QString chemin = j.dossier.filePath(QStringLiteral("cartes.pdf"));
        DocumentCartes doc(chemin);
        for (const QVariant& v : j.titulaires) {
            FaceCarte f;
            f.titulaire = v.toMap();
            f.entreprise = QStringLiteral("Boutique Umoja");
            f.delivrance = QDate(2026, 12, 18);
            f.photo = photoLocale(f.titulaire);
            if (perso) doc.ajouter(rectoModele(modele, donneesCarte(f), j.fondRecto, CibleFace::Pdf), versoModele(modele, donneesCarte(f), j.fondVerso, CibleFace::Pdf));
            else doc.ajouter(f);
        }
        if (!doc.terminer()) state.SkipWithError("PDF non écrit");
        octets = QFileInfo(chemin).size();
    }
    state.counters["cartes"] = double(j.titulaires.size());
    state.counters["pages"] = double(2 * j.titulaires.size());
    state.counters["octets"] = double(octets);
    state.counters["pointe_memoire_mo"] = bench::pointeMemoireMo();
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("cartes en masse, modèle prédéfini", Masse, false)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::RegisterBenchmark("cartes en masse, modèle personnalisé avec fonds", Masse, true)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
