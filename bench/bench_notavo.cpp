// The PDF editor on a 40-page A4 contract: the import (each page rendered and kept as JPEG) and
// the export of the document with 200 mentions in 3 faces, driven through the screen as the
// user drives it. Reported: seconds, peak resident memory, and the longest time the interface
// thread went without turning its event loop (target under 100 ms: renders, builds, encodes
// and writes run in workers).
#include "components/feuille_bas.h"
#include "components/navigateur.h"
#include "mesures.h"
#include "notavo/notavo_screen.h"
#include "plateforme/canaux.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

using namespace zolt;

namespace {

// The longest gap between two turns of a 5 ms timer: how long the interface stood still.
class Veilleur {
public:
    Veilleur()
    {
        _t.setInterval(5);
        QObject::connect(&_t, &QTimer::timeout, [this] {
            const qint64 ms = _horloge.restart();
            if (ms > _pire) {
                _pire = ms;
                _quand = _debut.elapsed();
            }
        });
    }
    void demarrer()
    {
        _pire = 0;
        _horloge.start();
        _debut.start();
        _t.start();
    }
    qint64 arreter()
    {
        _t.stop();
        return _pire;
    }

private:
    QTimer _t;
    QElapsedTimer _horloge, _debut;
    qint64 _pire = 0;

public:
    // When the longest gap ended, in ms from the start.
    qint64 _quand = 0;
};

QString creerContrat(const QString& dossier, int pages)
{
    const QString chemin = dossier + QStringLiteral("/contrat.pdf");
    QPdfWriter w(chemin);
    w.setResolution(72);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins({});
    QPainter p(&w);
    QFont f(QStringLiteral("Tinos"));
    f.setPointSizeF(11);
    p.setFont(f);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) w.newPage();
        p.fillRect(QRectF(40, 40, 515, 50), QColor(0x00, 0x20, 0x60));
        for (int l = 0; l < 50; ++l)
            p.drawText(QPointF(50, 120 + l * 14), QStringLiteral("Article %1.%2 — Le locataire s'engage à restituer le véhicule en bon état.").arg(i + 1).arg(l + 1));
    }
    p.end();
    return chemin;
}

bool attendre(const std::function<bool()>& fini, int ms = 600000)
{
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return fini();
}

// Turns the event loop for 100 ms, so that a stall caused by the last step is seen by the
// watcher's next tick before it stops.
void tourDeBoucle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void ImportExport(benchmark::State& state)
{
    const int pages = bench::taille("ZOLT_NOTAVO_PAGES", 40);
    const int mentions = bench::taille("ZOLT_NOTAVO_MENTIONS", 200);
    QTemporaryDir dossier;
    const QString contrat = creerContrat(dossier.path(), pages);
    Canaux::instance().enregistrer(QString::fromLatin1(canal::fichiers),
                                   gestionnaireCbor([contrat](const QString&, const QCborValue&) { return ReponseCanal::succes(contrat); }));
    Veilleur veilleur;
    double sImport = 0, sExport = 0;
    qint64 gelImport = 0, gelExport = 0;
    qint64 taillePdf = 0;
    qint64 quandGel = 0;
    for (auto _ : state) {
        QWidget fenetre;
        fenetre.resize(1366, 800);
        auto* nav = new Navigateur(&fenetre);
        nav->setGeometry(0, 0, 1366, 800);
        Navigateur::setRacine(nav);
        fenetre.show();
        auto* e = new NotavoScreen;
        nav->push(e);
        if (!attendre([e] { return e->pret(); })) state.SkipWithError("polices non prêtes");

        QElapsedTimer t;
        veilleur.demarrer();
        t.start();
        e->_importerPdf();
        attendre([e] { return !e->occupe(); });
        sImport = t.nsecsElapsed() / 1e9;
        tourDeBoucle();   // the first page's display after the import counts too
        gelImport = veilleur.arreter();
        if (e->document().pages.size() != pages) state.SkipWithError("import incomplet");

        const QStringList polices{QStringLiteral("Arial (Arimo)"), QStringLiteral("Times New Roman (Tinos)"), QStringLiteral("Lato")};
        for (int i = 0; i < mentions; ++i) {
            if (i % (mentions / pages + 1) == 0 && e->document().page < pages - 1 && i > 0) e->_changerPage(1);
            e->_ajouterMention();
            e->modifierSelection(
                [&, i](Elem& m) {
                    m.texte = QStringLiteral("Paraphe %1 — lu et approuvé").arg(i + 1);
                    m.police = polices[i % 3];
                    m.gras = i % 7 == 0;
                    m.y = 0.05 + (i % 20) * 0.045;
                },
                false);
        }

        veilleur.demarrer();
        t.restart();
        e->_exporter();
        FeuilleBas* feuille = nullptr;
        attendre([&] { return (feuille = fenetre.findChild<FeuilleBas*>(QStringLiteral("FeuilleOptionsPdf"))) != nullptr; });
        sExport = t.nsecsElapsed() / 1e9;
        tourDeBoucle();   // and the sheet's first frame after the export
        gelExport = veilleur.arreter();
        quandGel = veilleur._quand;
        if (feuille) feuille->fermer();
        attendre([e] { return !e->occupe(); });
        taillePdf = e->cheminSortie() ? QFileInfo(*e->cheminSortie()).size() : 0;
        if (taillePdf == 0) state.SkipWithError("export absent");
        Navigateur::setRacine(nullptr);
    }
    state.counters["import_s"] = sImport;
    state.counters["export_s"] = sExport;
    state.counters["gel_import_ms"] = double(gelImport);
    state.counters["gel_export_ms"] = double(gelExport);
    state.counters["cible_gel_ms"] = 100;
    state.counters["fin_gel_export_ms"] = double(quandGel);
    state.counters["pdf_Mo"] = taillePdf / 1048576.0;
    state.counters["pointe_rss_Mo"] = bench::pointeMemoireMo();
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("Notavo : import 40 pages A4, export 200 mentions en 3 polices (cible gel < 100 ms)", ImportExport)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
