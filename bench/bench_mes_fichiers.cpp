// The saved-files screen over a reports folder of 5,000 PDFs: opening it until its first cards
// are laid out (target under 150 ms), a keystroke of its search, and the folder's listing alone
// (the part read off the interface thread).
#include "fichiers/ecrans_fichiers.h"
#include "fichiers/fichiers_pdf.h"
#include "mesures.h"
#include "plateforme/dossiers.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;
using zolt::bench::rapporterP95;

namespace {

constexpr int fichiers = 5'000;

// The home is opened before Dossiers::norvanta() is asked for its path, and the files go there.
// The temporary folder lasts as long as this object.
struct Dossier {
    QTemporaryDir dossier;
    Dossier()
    {
        bench::ouvrirMaison(dossier, {});
        const QString norvanta = Dossiers::norvanta();
        QDir().mkpath(norvanta);
        const char* prefixes[] = {"facture", "rapport_ventes", "recu", "journal_caisse", "bon_sortie"};
        const QDateTime depart(QDate(2026, 12, 18), QTime(18, 0));
        for (int i = 0; i < fichiers; ++i) {
            // Each file is 28 min 53 s older than the one before, so names dated to the second
            // stay distinct over about 100 days: i = 1 gives rapport_ventes_261218_173107.pdf.
            const QDateTime t = depart.addSecs(-qint64(i) * 1'733);
            QFile f(QStringLiteral("%1/%2_%3.pdf").arg(norvanta, QLatin1String(prefixes[i % 5]), t.toString(QStringLiteral("yyMMdd_HHmmss"))));
            f.open(QIODevice::WriteOnly);
            // 15 bytes of header and end marker, then 200 to 4,199 spaces: sizes run from 215 to
            // 4,214 bytes.
            f.write(QByteArray("%PDF-1.4\n%%EOF\n") + QByteArray(200 + i % 4'000, ' '));
            f.setFileTime(t, QFileDevice::FileModificationTime);
        }
    }
};

Dossier& dossier()
{
    // Filled by the first benchmark that asks for it, before its measures start, then shared by
    // the others.
    static Dossier d;
    return d;
}

// From the screen's creation to its list shown with the cards in view.
void Ouverture(benchmark::State& state)
{
    dossier();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The screen is local to the measured lambda, so its destruction is timed along with
            // its opening.
            MesFichiers ecran;
            ecran.resize(1366, 800);
            ecran.show();
            while (ecran.chargement()) bench::attendreEvenement();
            QCoreApplication::processEvents();
            n = ecran.affiches().size();
        });
    // Checks the last opening only, as n is overwritten by each pass.
    if (n != fichiers) state.SkipWithError("fichiers manquants");
    rapporterP95(state, c, 150, n);
}

// One keystroke after another of a search that narrows the list, then clears it.
void Recherche(benchmark::State& state)
{
    dossier();
    MesFichiers ecran;
    ecran.resize(1366, 800);
    ecran.show();
    while (ecran.chargement()) bench::attendreEvenement();
    auto* champ = ecran.findChild<QLineEdit*>(QStringLiteral("rechercheFichier"));
    // As substrings of the file names, "r" is in all five prefixes (5,000 files), "re" in facture
    // and recu (2,000), "rec" in recu alone (1,000). The empty text brings the whole list back
    // before the cycle restarts.
    const QStringList textes = {QStringLiteral("r"), QStringLiteral("re"), QStringLiteral("rec"), QStringLiteral("recu"), QStringLiteral("recu_26"),
                                QString()};
    Chrono c;
    int i = 0;
    for (auto _ : state) {
        const QString t = textes.at(i++ % textes.size());
        c.mesurer([&] {
            champ->setText(t);
            QCoreApplication::processEvents();
        });
    }
    rapporterP95(state, c, 0, ecran.affiches().size());
}

void ListeSeule(benchmark::State& state)
{
    dossier();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = listerFichiersPdf(Dossiers::norvanta()).entrees.size(); });
    rapporterP95(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is built, so the variable has to be set
    // first. A value from the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::enregistrerMs("fichiers sauvegardés, ouverture sur 5 000 PDF (cible p95 < 150 ms)", Ouverture, 20);
    bench::enregistrerMs("fichiers sauvegardés, une frappe de la recherche", Recherche, 30);
    bench::enregistrerMs("fichiers sauvegardés, lecture du dossier seule", ListeSeule, 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
