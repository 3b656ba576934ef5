#pragma once
#include "services/api_http.h"
#include "services/ecriture_directe.h"
#include "services/travail_pour.h"
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace zolt {

class SqliteDb;

// What every step of one run shares: the merchant, the branch and the period ("yyyy-MM-dd"),
// and, when the run was started for the signed-in user, that sign-in: a sign-out or a branch
// switch ends the run at its next batch or offset, before it writes.
struct ContexteImport {
    QString idm;
    QString idSuc;
    QString debut;
    QString fin;
    std::optional<TravailPour> pour = std::nullopt;
};

// One step of an import, described as data: what it asks the server, how each row becomes a
// local row, which rows it meets and how it writes them. Every write goes through
// `FusionLignes`, so a local row still waiting for upload (flag "no") is never overwritten or
// deleted by an import.
struct EtapeImport {
    enum class Mode {
        Generique,        // whole-table copy: by `iu` or `code` when the table has one, else the merchant's rows replaced
        Remplacer,        // the row met by the key is deleted, then the built row inserted
        Fusionner,        // the row met by the key is updated in place
        Local,            // no server call: only `apres`
    };
    // The built values of one server row; nullopt leaves the row out.
    using Conversion = std::function<std::optional<QVariantMap>(const QVariantMap& ligne, const ContexteImport& c)>;

    QString libelle;
    QString action;
    QString table;
    QString script;                             // empty: the import script
    QString cleDonnees = QStringLiteral("data");
    bool periode = false;                       // sends start_date and end_date
    bool pagine = false;                        // pages of 2000 rows, offset kept after each page
    bool sucVide = false;                       // sends an empty id_suc
    Mode mode = Mode::Generique;
    QStringList cles;                           // key columns of the built values; `barcode` in canonical form
    // The products: found by their key first (`StockService::produitRecu`), so that one received
    // under a new code follows it, its rows with it, rather than making a second product.
    bool produitParCle = false;
    // The rows name their product by its code (`barcode`): the code is resolved through
    // `StockService::codeActuel` before the row is met or written, so that a row received under a
    // code its product gave up follows the product.
    bool codeSuivi = false;
    QStringList miseAJour;                      // Fusionner: the columns a met row takes (empty: all)
    QString drapeau = QStringLiteral("ok");     // written in the flag column; empty: none written
    Conversion convertir;                       // none: the generic copy's reading
    // Fusionner steps of many rows (sale lines, movements): each row read and written straight
    // from the server's values by `EcritureDirecte`, instead of `convertir` and a merge of maps.
    std::optional<LectureDirecte> directe;
    // A local row of the key that waits for upload (the products take the server quantity).
    std::function<void(SqliteDb& db, qint64 id, const QVariantMap& valeurs)> enAttente;
    // In a transaction of its own after the step's rows (a short one).
    std::function<void(SqliteDb& db, const ContexteImport& c)> apres;
    // The rows written by groups of this many (0: one by one), each group followed in its own
    // transaction by `apresGroupe` with the server's rows it wrote (the products' opening
    // balances, laid from what the server sent of them).
    int tailleGroupe = 0;
    std::function<void(SqliteDb& db, const ContexteImport& c, const QList<QVariantMap>& ecrites)> apresGroupe;
    // The step's rows are stock movements or sale lines: each weighed against its product's opening
    // balance as it is written, the products each group touched recomputed in its transaction.
    bool journalStock = false;
    // Further requests of the same step (the inventories' lines).
    std::vector<EtapeImport> ensuite;
};

// The outcome of one step as the dialog shows it.
struct ResultatEtape {
    QString libelle;
    bool ok = false;
    QString message;
};

// The stepwise import of a merchant's data from the server. A run is an ordered list of steps
// (those of every sector, at most one sector group, then the stock's opening balances rebuilt).
// Each page of a step is written in one transaction and a paged action stores its offset only
// after that commit, so a killed or cut run resumes where it stopped and ends as an
// uninterrupted one would. A step past its time limit is abandoned between two pages (its
// request cancelled by its own deadline, nothing half-written); runs never overlap.
class DashboardImportService {
public:
    using Progression = std::function<void(int etape, int etapes, const QString& libelle)>;

    static constexpr int taillePage = 2000;
    static constexpr int pagesMax = 100000;
    static const QString scriptImport;
    static const QString messageDelai;

    // Leaves by TravailCoupe when the user signs out or leaves the branch meanwhile: the steps and
    // pages written stay, the rest is written by the next run of that merchant.
    QCoro::Task<bool> importAllSilencieux(QDate debut, QDate fin, Progression progression, QString secteur);

    // The ordered steps of the sector.
    static std::vector<EtapeImport> _buildSteps(const QString& secteur);
    // Runs one step within the step time limit; never throws.
    static QCoro::Task<ResultatEtape> executer(EtapeImport etape, ContexteImport contexte);

    // The server's answer as an object; a failure becomes {status "error", message}.
    static QCoro::Task<QJsonObject> _apiPost(ChampsFormulaire form, QString url, std::chrono::milliseconds delai);

    static QString cleReprise(const QString& idm, const QDate& debut, const QDate& fin);
    static QString cleOffset(const QString& idm, const QString& action, const QString& debut, const QString& fin);
    static ContexteImport contexte(const QDate& debut, const QDate& fin);

    // Waits until no other import runs, then holds the turn until the token is dropped.
    static QCoro::Task<std::shared_ptr<void>> prendreTour();

    // A step's time limit (180 s); tests shorten it.
    static void setDelaiEtape(std::chrono::milliseconds d);
    static std::chrono::milliseconds delaiEtape();
};
}
