#pragma once
#include "maj/update_version.h"
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkReply;
class QTimer;
class QWidget;

namespace zolt {

// The program keeps itself up to date: it asks the product's server for a newer build, offers it
// in a floating banner, downloads and proves the package, then hands it to the desktop's package
// handler. At the first start of the new build it confirms the update to the user and the server.
class AppUpdateService : public QObject {
    Q_OBJECT
public:
    static AppUpdateService& instance();

    // Starts once: update link, folder cleaning, confirmation, first check, then the periodic one.
    void demarrer(const QStringList& arguments);
    const QStringList& arguments() const { return _arguments; }
    bool estDemarre() const { return _demarre; }

    // --- Checks and the server's protocol -------------------------------------------------
    QCoro::Task<> verifierAuto();
    QCoro::Task<> surNotificationMaj(bool force = false);
    QCoro::Task<std::optional<VersionDistante>> interroger();
    bool estPlusRecente(const VersionDistante& v);
    // Mandatory: flagged so, or the installed build is below the record's minimum.
    bool estObligatoire(const VersionDistante& v);
    void proposer(const VersionDistante& v, bool obligatoire);
    QCoro::Task<EtatMaj> verifierManuel();
    QCoro::Task<QList<VersionDistante>> historique();
    // The banner's "Plus tard": the automatic check keeps quiet about this build for 24 h.
    void reporter();
    // Runs at start: when the build being installed now runs, tells the user and the server once.
    void confirmerApresMaj();

    InfoPaquet infoLocale();
    static qint64 buildDe(const InfoPaquet& info) { return maj::buildDe(info); }
    QString sourceInstallation();
    std::optional<VersionDistante> dernierResultat() const { return _dernierResultat; }
    std::optional<QDateTime> derniereVerification() const { return _derniereVerif; }
    bool interrogationEnCours() const { return _interrogation; }

    // --- Download and installation ---------------------------------------------------------
    // Asks for confirmation, then installs a ready package or downloads, proves and installs.
    QCoro::Task<> telechargerEtInstaller(VersionDistante v, QPointer<QWidget> ecran);
    void annulerTelechargement();
    QCoro::Task<bool> installerPaquetPret(VersionDistante v, QPointer<QWidget> ecran);
    // The package of this build when it is on disk and proven; a bad file is deleted.
    std::optional<QString> paquetPret(const VersionDistante& v);
    // No store installs this build of the program: offers always lead to the direct download.
    bool modePlay() const { return false; }
    QString dossierMaj();
    // At start: keeps only the package of an installation that has not happened yet.
    void nettoyerAnciensPaquets();
    // Back to the foreground after handing a package over: re-offers it when it is still needed.
    QCoro::Task<> surRetourAuPremierPlan();
    bool telechargementEnCours() const { return _telechargement; }
    std::optional<VersionDistante> installationEnAttente() const { return _attente; }

    // --- Banner ----------------------------------------------------------------------------
    const std::optional<MajBandeau>& bandeau() const { return _bandeau; }
    // Replaces the whole content; nothing: no banner content.
    void setBandeau(std::optional<MajBandeau> b);
    void montrerBandeau();
    void cacherBandeau();
    void infoBandeau(const QString& message, int dureeMs = 6000);
    QWidget* widgetBandeau() const;

    // Delays of the schedule; tests shorten them.
    struct Delais {
        int confirmation = 12'000;
        int premiereVerification = 40'000;
        int periode = 3'600'000;
        int lien = 3'000;
        int reessaiBandeau = 3'000;
        int retourPremierPlan = 2'000;
        int finProgramme = 4'000;
        int limiteRequete = 30'000;     // whole request of the checks and the history
        int delaiReception = 20'000;    // silence allowed while an answer arrives
        int delaiTelechargement = 900'000;
    };
    // A package whose record gives no size is read up to this many bytes, and cut there.
    static constexpr qint64 tailleMaxPaquet = qint64(1) << 30;
    const Delais& delais() const { return _delais; }
    void setDelais(const Delais& d) { _delais = d; }
    // How the program ends after handing the package over (tests watch it instead).
    void setFinProgramme(std::function<void(int)> f) { _finProgramme = std::move(f); }

    void reinitialiser();

signals:
    void bandeauChange();

private:
    AppUpdateService();

    // Checks
    QCoro::Task<std::optional<VersionDistante>> interrogerApi();
    QCoro::Task<std::optional<VersionDistante>> interrogerSecours();
    void preparerIdentiteAppareil();
    QList<QPair<QString, QString>> champsUtilisateur() const;
    // Addresses of the requests, with their fields in the order the server reads them.
    QString adresseDerniere();
    QString adresseInstallee(qint64 build, qint64 precedent);
    QString adresseHistorique();
    QString adresseSecours();
    void confirmerAuServeur(qint64 build, qint64 precedent);
    QCoro::Task<> confirmerAuServeurTache(qint64 build, qint64 precedent, int generation);
    void planifier(int ms, std::function<void()> f);

    // Installation
    void memoriserAttente(const VersionDistante& v);
    QCoro::Task<> telecharger(VersionDistante v, QString chemin, int generation);
    void lancerInstallation(const VersionDistante& v, const QString& chemin);
    void fermerBase();
    void rouvrirBase();
    void viderDossierSauf(const QString& dossier, const QString& nomGarde);
    void arreterMinuterieMessage();

    int _generation = 0;
    QStringList _arguments;
    bool _demarre = false;
    bool _interrogation = false;
    bool _telechargement = false;
    QPointer<QNetworkReply> _transfert;   // the cancel token: the running transfer
    bool _annule = false;
    std::optional<VersionDistante> _attente;
    std::optional<InfoPaquet> _info;
    bool _identitePrete = false;
    QString _deviceId, _modele, _os;
    std::optional<MajBandeau> _bandeau;
    QPointer<QWidget> _widgetBandeau;
    QTimer* _minuterieMessage = nullptr;
    QTimer* _periodique = nullptr;
    std::optional<VersionDistante> _dernierResultat;
    std::optional<QDateTime> _derniereVerif;
    Delais _delais;
    std::function<void(int)> _finProgramme;
};
}
