// A class's student cards: ZOLT_BENCH_CARTES_ECOLE learners (500 by default), each with its own
// photo file, into one PDF of two pages a learner, from a preset model and from a custom
// template with backgrounds in the embedded family. Reports the seconds, pages a second, the
// file's size and the peak memory. Then the same class through the card screen's mass run while
// the photo server takes connections and never answers: bounded by the download cut-off.
#include "components/faces_modele_carte.h"
#include "ecole/carte_eleve.h"
#include "ecole/carte_eleve_screen.h"
#include "ecole/terms.h"
#include "mesures.h"
#include "cartes/document_cartes.h"
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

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

// Every learner's photo is on a server that accepts the connection and never answers. After two
// downloads in a row run out of time the run stops asking and prints each learner's local file:
// the whole run costs two cut-offs, not one a learner.
void ServeurPhotosMuet(benchmark::State& state)
{
    Classe& c = classe();
    static QTemporaryDir maison;
    bench::ouvrirMaison(maison, {{"idm", "M1"}, {"idsuc", "S1"}, {"entreprise", "Institut Umoja"}, {"annee_scolaire", "2026-2027"},
                                 {"secteur", "ECOLE"}});
    QTcpServer muet;
    if (!muet.listen(QHostAddress::LocalHost)) {
        state.SkipWithError("pas de port local");
        return;
    }
    QList<QTcpSocket*> connexions;
    QObject::connect(&muet, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = muet.nextPendingConnection()) connexions << s;
    });
    QVariantList eleves;
    for (const QVariant& v : c.eleves) {
        QVariantMap m = v.toMap();
        m.insert(QStringLiteral("photo_url"), QStringLiteral("http://127.0.0.1:%1/%2.jpg").arg(muet.serverPort()).arg(m.value("code").toString()));
        eleves << m;
    }
    double secondes = 0;
    bool ecrit = false;
    for (auto _ : state) {
        auto* ecran = new CarteEleveScreen(eleves.first().toMap(), eleves);
        while (!ecran->charge()) bench::attendreEvenement();
        QElapsedTimer chrono;
        chrono.start();
        // The run ends by asking what to do with the document: the time stops when it asks, and
        // the question is dismissed.
        QTimer question;
        QObject::connect(&question, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QLatin1String("carteGeneree")) {
                    if (secondes == 0) secondes = chrono.nsecsElapsed() / 1e9;
                    d->reject();
                }
        });
        question.start(5);
        secondes = 0;
        bench::executer(ecran->_genererMasse());
        if (secondes == 0) secondes = chrono.nsecsElapsed() / 1e9;
        ecrit = QFileInfo::exists(ecran->dernierDocument());
        delete ecran;
    }
    if (!ecrit) state.SkipWithError("PDF non écrit");
    state.counters["cartes"] = double(eleves.size());
    state.counters["secondes"] = secondes;
    state.counters["photos_demandees"] = double(connexions.size());
    qDeleteAll(connexions);
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Terms::setSecteur(QStringLiteral("ECOLE"));
    benchmark::RegisterBenchmark("cartes d'une classe, modèle prédéfini", Cartes, false)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::RegisterBenchmark("cartes d'une classe, modèle personnalisé avec fonds", Cartes, true)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::RegisterBenchmark("cartes d'une classe, serveur de photos muet", ServeurPhotosMuet)->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
