#pragma once
#include "ecran_import/choix_tableur.h"
#include "ecran_import/import_interrompu.h"
#include "services/echec_base.h"
#include "services/spreadsheet_reader.h"
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <new>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zolt {

// What a write reports as it goes: rows done, rows in all.
using RapportImport = std::function<void(int fait, int total)>;

// Makes the preview entry of row `ligne` (from 0) in `item`, already in its list.
using EntreeApercu = std::function<void(QListWidgetItem& item, int ligne)>;

// Fills `liste` with the entries of rows debut..fin-1, a few hundred at each turn of the event
// loop, so that a sheet of thousands of rows fills while the window answers. Stops when the
// list is gone.
void remplirApercu(QPointer<QListWidget> liste, int debut, int fin, EntreeApercu entree);

// The object names of one import screen's widgets, and the texts that are its own.
struct NomsPanneauImport {
    QString modele, choisir, fichier, vide, apercu, importer;
};
struct TextesPanneauImport {
    QString vide;          // before a file is loaded
    QString unite;         // a row, counted: "produit(s)"
    QString nomApercu;     // the preview list's accessible name
    QString aucuneLigne;   // the file holds no row the import can take
    UniteImport ecrits;    // what a failed write says it wrote or not: "produit", "produits", "Aucun produit n'a été importé."
};

// How an import ended: what the write answered (what its committed batches hold when a failure
// stopped it, its default when it threw otherwise), the failure's text, the sentence that tells how
// to finish an import stopped part-way, and the number of rows it was given.
template <class R>
struct ImportFini {
    R resultat{};
    QString erreur;
    QString reprise;   // not empty: rows are written, a re-run of the same sheet completes them
    int nombre = 0;
};

// The body every spreadsheet import screen shows: the template and file buttons, the loaded
// file's line, the progress of a running import, the preview by pages of 20 with its pager and
// the import button. The screen keeps its rows and says how each one is previewed (`entree`),
// read and written; this keeps the count, the page and the running import.
class PanneauImport : public QWidget {
public:
    static constexpr int lignesParPage = 20;
    // Entries drawn on two lines read these roles: the row's number in a disc, the name as the
    // text, the figures under it.
    enum Roles { roleNumero = Qt::UserRole + 1, roleSousTitre };

    PanneauImport(NomsPanneauImport noms, TextesPanneauImport textes, EntreeApercu entree, QWidget* parent);

    // The entries drawn on two lines (see Roles) rather than as their text.
    void entreesSurDeuxLignes();

    QPushButton* boutonModele() const { return _modele; }
    QPushButton* boutonChoisir() const { return _choisir; }
    QPushButton* boutonImporter() const { return _importer; }
    int page() const { return _page; }
    int nombrePages() const { return (_nombre + lignesParPage - 1) / lignesParPage; }
    bool importEnCours() const { return _enCours; }

    // A file read: its name and its rows' count, shown from the first page.
    void charger(const QString& nomFichier, int nombre);

    // The file dialog, then `lire(chemin)` in a worker; the refusals said on this screen.
    template <class T, class Lire>
    QCoro::Task<std::optional<TableurChoisi<T>>> choisir(Lire lire);

    // Runs `lancer(rapport)`, the task writing the loaded rows (`lancer` is called at once), with the progress shown from the
    // reports it gives; then nothing is loaded any more. Nothing when the screen went away
    // meanwhile, or when no row is loaded or an import runs already.
    template <class R, class Lancer>
    QCoro::Task<std::optional<ImportFini<R>>> importer(Lancer lancer);

    // Saves the blank template as an .xlsx workbook where the user says, and says so.
    void enregistrerModele(const SpreadsheetReader::Table& lignes, const QString& feuille, const QString& nomFichier);

private:
    void afficher();
    void afficherProgres();
    void progression(int fait, int total);
    void dire(const QString& texte, const QColor& fond);

    TextesPanneauImport _textes;
    EntreeApercu _entree;
    QString _nomFichier;
    int _nombre = 0;
    int _page = 0;
    bool _enCours = false;
    int _fait = 0;
    int _total = 0;

    QPushButton* _modele;
    QPushButton* _choisir;
    QLabel* _fichier;
    QWidget* _zoneProgres;
    QProgressBar* _progres;
    QLabel* _texteProgres;
    QLabel* _vide;
    QListWidget* _apercu;
    QWidget* _pager;
    QToolButton* _precedente;
    QLabel* _numeroPage;
    QToolButton* _suivante;
    QPushButton* _importer;
};

template <class T, class Lire>
QCoro::Task<std::optional<TableurChoisi<T>>> PanneauImport::choisir(Lire lire)
{
    QPointer<PanneauImport> moi = this;
    auto choix = choisirEtLireTableur<T>(
        QPointer<QWidget>(this), {QStringLiteral("Tableur (*.xlsx *.csv)"), QStringLiteral("Erreur lecture : "), _textes.aucuneLigne}, std::move(lire),
        [](const T& l) { return l.isEmpty(); },
        [moi](const QString& texte, const QColor& fond) {
            if (moi) moi->dire(texte, fond);
        });
    co_return co_await std::move(choix);
}

template <class R, class Lancer>
QCoro::Task<std::optional<ImportFini<R>>> PanneauImport::importer(Lancer lancer)
{
    if (_nombre == 0 || _enCours) co_return std::nullopt;
    QPointer<PanneauImport> moi = this;
    _enCours = true;
    _fait = 0;
    _total = _nombre;
    afficher();
    ImportFini<R> fin;
    fin.nombre = _nombre;
    try {
        auto tache = lancer(RapportImport([moi](int fait, int total) {
            if (moi) moi->progression(fait, total);
        }));
        fin.resultat = co_await std::move(tache);
    } catch (const ImportInterrompu<R>& e) {
        // The batches before the failure stay: the summary tells what they wrote.
        fin.resultat = e.fait;
        const TexteArretImport t = texteArretImport(e.cause, e.traitees, e.total, _textes.ecrits);
        fin.erreur = t.erreur;
        fin.reprise = t.reprise;
    } catch (const std::bad_alloc&) {
        fin.resultat = R{};
        fin.erreur = SpreadsheetReader::messageMemoire;
    } catch (const std::exception& e) {
        // The database's own text, with the statement it names, goes to the log only.
        fin.resultat = R{};
        fin.erreur = messageEchecBase(e, _textes.ecrits.rienEcrit);
    }
    if (!moi) co_return std::nullopt;
    _enCours = false;
    _nombre = 0;
    _nomFichier.clear();
    _page = 0;
    afficher();
    co_return fin;
}
}
