#pragma once
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace zolt {

class DatabaseService;

// A refusal or failure of a school script, with the French text the screens show.
class ErreurEcole : public std::runtime_error {
public:
    explicit ErreurEcole(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    QString message() const { return _message; }
private:
    QString _message;
};

// The text of any failure caught by a school screen.
QString texteErreurEcole(const std::exception& e);

// One call to a school script of the product's server ("/zolt/mob/" + script): the form's
// answer when it is a JSON object whose status is "success". Fails with "HTTP " and the status,
// the JSON decoder's complaint, "Réponse invalide" (not an object), the answer's message, or the
// network's own message (time-out included). Reads may be sent again after a dropped connection;
// anything else is sent once.
QCoro::Task<QJsonObject> appelScriptEcole(QString script, ChampsFormulaire champs, std::chrono::milliseconds delai, bool lecture);

// The data access of the school screens: the local tables of the signed-in branch, or the online
// school script when the preference `internet_only` is "oui". It keeps no cache: every read goes
// to the database or the server afresh. In local mode it only reads; the screens write.
class EcoleDataService {
public:
    EcoleDataService();

    // Reloads merchant, branch and data mode from the preferences.
    void refresh();
    void _ensure();
    bool online() const { return _online == QLatin1String("oui"); }
    QString idm() const { return _idm; }
    QString idSuc() const { return _idSuc; }

    // The online school script; the answer object when it says "success".
    QCoro::Task<QJsonObject> postRaw(ChampsFormulaire champs);

    QCoro::Task<Lignes> getAnnees();
    QCoro::Task<Lignes> getSections();
    QCoro::Task<Lignes> getOptions();
    QCoro::Task<Lignes> getClasses();
    QCoro::Task<Lignes> getFrais();
    QCoro::Task<Lignes> getVacancesEcole();
    QCoro::Task<Lignes> getJoursFeries();
    QCoro::Task<Lignes> getHorairesClasse();

    // Learners of the branch in name order, filtered by the codes given (empty: no filter) and a
    // search text; a positive page size reads one page from the offset.
    QCoro::Task<Lignes> getApprenants(QString classe, QString option, QString section, QString q = {}, int limit = 0,
                                      int offset = 0);
    QCoro::Task<std::optional<QVariantMap>> getApprenantByMatricule(QString matricule);
    QCoro::Task<QHash<QString, int>> countApprenantsByAnnee();
    QCoro::Task<QHash<QString, int>> countApprenantsBySection();
    QCoro::Task<QHash<QString, int>> countApprenantsByOption();

    QCoro::Task<Lignes> getPaiementsEleve(QString matricule);
    QCoro::Task<double> getPayeEleve(QString matricule, QString annee);
    QCoro::Task<QHash<QString, double>> getPayesParCategorie(QString matricule, QString annee);
    QCoro::Task<QHash<QString, double>> getPayeResume(QString codeFrais, QString annee);

    // Online counterparts of the screens' local writes; the fields go in the order given.
    QCoro::Task<QString> addRefOnline(QString table, ChampsFormulaire champs);
    QCoro::Task<> updateRefOnline(QString table, QString iu, ChampsFormulaire champs);
    QCoro::Task<> deleteRefOnline(QString table, QString iu);
    QCoro::Task<QJsonObject> addApprenantOnline(ChampsFormulaire champs);
    QCoro::Task<> updateApprenantOnline(QString matricule, ChampsFormulaire champs);
    QCoro::Task<> deleteApprenantOnline(QString matricule);
    QCoro::Task<> addPaiementScolaireOnline(ChampsFormulaire champs);

    // Learner photos between the device and the server, and the card designers' bundles.
    // Photos set or fetched here live in the folder `images_apprenants` of the documents.
    struct Transfert {
        int total = 0, ok = 0, fail = 0;
    };
    using ProgresPhotos = std::function<void(int fait, int total)>;
    static QString _localPhotosDir();
    static bool _isLocalPath(const QString& texte);
    // Whether a file lies, once its links are resolved, inside the photo folder.
    static bool dansDossierPhotos(const QString& chemin);
    QCoro::Task<QString> uploadPhotoOnline(QString matricule, QString fichier);
    QCoro::Task<QString> updateApprenantPhoto(QString matricule, QString fichier, QVariantMap apprenant);
    QCoro::Task<Lignes> _serverApprenants();
    QCoro::Task<Transfert> exportImagesApprenants(ProgresPhotos progres);
    QCoro::Task<Transfert> importImagesApprenants(ProgresPhotos progres);
    QCoro::Task<QString> downloadCardTemplates(QString kind = QStringLiteral("ecole"));
    QCoro::Task<> uploadCardTemplates(QString bundle, QString kind = QStringLiteral("ecole"));

    // Any value as a real: numbers stay, a text must read as a decimal number with a point,
    // anything else is 0.
    static double _d(const QVariant& v);
    // The web address of a photo stored on the server; empty for "" and "no".
    static QString photoUrl(const QString& nom);

    // A row's values as form fields, each as text (null: the empty text).
    static ChampsFormulaire champsDeLigne(const QVariantMap& ligne);
    // The learners' paid school fee counts the school year of the preference `annee`: the
    // database, which keeps it with every payment, is told that year when it has another one.
    // Read before a learner's paid total is read or moved.
    static void suivreAnneeCourante(SqliteDb& db);

private:
    QCoro::Task<Lignes> _fetchOnline(QString action);
    QCoro::Task<Lignes> _postAction(ChampsFormulaire champs);
    Lignes _query(const char* table, const char* ordre);
    QCoro::Task<Lignes> lireReference(const char* action, const char* table, const char* ordre);
    QCoro::Task<QHash<QString, int>> compter(const char* action, const char* colonne);

    DatabaseService& _db;
    QString _idm, _idSuc, _online = QStringLiteral("non");
    bool _charge = false;
};
}
