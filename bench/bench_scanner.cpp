// Reading codes from camera pictures of 1280 x 720, as the scanner does for each picture: a QR
// code, a Code 128 and a picture without code (the slowest: every pass runs to its end).
// Target: p95 under 40 ms, so a picture is read before the next few arrive.
#include "medias/decodeur_codes.h"
#include "mesures.h"
#include "services/pdf/codes_pdf.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

QImage imageScanner(TypeCode type, const QString& texte, const QRect& boite)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(235, 232, 225));   // paper under room light, not pure white
    if (!texte.isEmpty()) {
        QPainter p(&image);
        CodesPdf::dessiner(p, boite, type, texte);
    }
    return image;
}

void Lecture(benchmark::State& state, QImage image, QString attendu)
{
    Chrono c;
    QStringList lus;
    for (auto _ : state) c.mesurer([&] { lus = DecodeurCodes::lire(image); });
    if (attendu.isEmpty() ? !lus.isEmpty() : lus != QStringList{attendu}) state.SkipWithError("lecture inattendue");
    state.counters["p95_ms"] = c.p95();
    state.counters["cible_ms"] = 40;
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString facture = QStringLiteral("F20261218143012 -- Boutique centrale");
    benchmark::RegisterBenchmark("QR code, image 1280x720 (cible p95 < 40 ms)", Lecture,
                                 imageScanner(TypeCode::Qr, facture, {520, 240, 240, 240}), facture)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(60);
    benchmark::RegisterBenchmark("Code 128, image 1280x720 (cible p95 < 40 ms)", Lecture,
                                 imageScanner(TypeCode::Code128, QStringLiteral("TCK-2026-00042"), {340, 280, 600, 160}), QStringLiteral("TCK-2026-00042"))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(60);
    benchmark::RegisterBenchmark("sans code, image 1280x720 (cible p95 < 40 ms)", Lecture, imageScanner(TypeCode::Qr, {}, {}), QString())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(60);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
