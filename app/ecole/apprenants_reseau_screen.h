#pragma once
#include "components/ecran_module.h"
#include "ecole/apprenants_reseau_backend.h"
#include "ecole/detail_frais.h"
#include "services/sqlite_db.h"
#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QJsonArray;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zolt {

class ModeleApprenantsReseau;

// The learners screen of a school's local network, one design for both kinds of device: the
// serving device works on its own register, a client device on the serving device's through
// its routes (the address typed once, the branch's key with every request). The list searched
// as the user types (the latest search wins), payment, detail, form, deletion, the exchange
// with the product's server and the reports.
class ApprenantsReseauScreen : public EcranModule {
    Q_OBJECT
public:
    ~ApprenantsReseauScreen() override;

    bool client() const { return _client; }
    // Every learner listed, read now (tests).
    Lignes listeApprenants() const { return _liste.toutes(); }
    const QString& texteRecherche() const { return _recherche; }
    bool enChargement() const { return _enChargement; }
    int chargements() const { return _chargements; }
    int travauxEnCours() const { return _travaux; }
    const QString& adresseServeur() const { return _adresse; }
    bool serveurConfigure() const { return _configure; }
    QDialog* dialogueServeur() const { return _dialogueServeur; }
    QListView* vueListe() const { return _vue; }
    // The last report written (tests).
    const QByteArray& dernierPdf() const { return _dernierPdf; }

    QCoro::Task<> refreshData();
    // A client device's next page of the list, when the view is scrolled to its end.
    QCoro::Task<> chargerSuite();
    void _showServerUrlDialog();
    QCoro::Task<> checkServer(QString adresse);
    void confirmerSuppression(const QVariantMap& apprenant);
    QCoro::Task<> deleteApprenant(qint64 id);
    QCoro::Task<> _playClickSound();
    // The parents' messaging page of the product's server, with the branch in its query.
    static QString adresseMessagerie();

    // The fee payment dialog of a learner.
    QCoro::Task<> showPaymentDialog(QVariantMap apprenant);
    int paiementsEnregistres() const { return _paiements; }
    // The learner form, empty or on a learner.
    void showApprenantDialog(const std::optional<QVariantMap>& apprenant = std::nullopt);
    QCoro::Task<> addOrUpdateApprenant(QVariantMap record, bool isUpdate);
    // The learner's fees of the current school year, fee by fee.
    QCoro::Task<> _showDetailBottomSheet(QVariantMap apprenant);
    // The class reports: the fee collection list and the class list.
    void showRecouvrerAutreDialog();
    void showListeDialog();
    // The branch's learners to the product's server, and back.
    QCoro::Task<> envoiApprenants();
    QCoro::Task<> recevoirApprenants();

    // Picker sheets: a titled list of (text, value); a tap hands the value over and closes it.
    static QDialog* feuilleChoix(QWidget* parent, const QString& nom, const QString& titre, const QList<QPair<QString, QString>>& entrees,
                                 std::function<void(const QString&)> choisi);
    // The branch's live rows of a reference table ("no" for a missing id).
    static Lignes lignesBranche(const char* table);

protected:
    ApprenantsReseauScreen(const QString& nomClasse, bool client, QWidget* parent);

private:
    QCoro::Task<> demarrer();
    void checkAndCreateProduitsTable();
    void redessiner();
    void construireMenu();
    QVariantMap ligneChoisie() const;
    void commencerTravail();
    void finirTravail();
    QCoro::Task<> enregistrerPaiementReseau(QPointer<QDialog> dialogue, QVariantMap ligne, QByteArray cleDemande);
    std::shared_ptr<LearnerBackend> backend();

    const bool _client;
    std::shared_ptr<LearnerBackend> _backend;
    ApprenantsTrouves _liste;
    // The search text `_liste` answers.
    QString _texteListe;
    bool _suiteEnCours = false;
    QString _recherche, _adresse, _cle;
    QByteArray _dernierPdf;
    bool _configure = false, _enChargement = false;
    int _chargements = 0, _travaux = 0, _paiements = 0;
    bool _telechargement = false, _relancerTelechargement = false;
    quint64 _generation = 0;
    // The learners a client device sent whose answer it never got, by what was typed: the same
    // learner sent again goes under the same key, and the serving device adds it once.
    QHash<QByteArray, QByteArray> _ajoutsSansReponse;
    // The matricule each of those first went with.
    QHash<QByteArray, QVariant> _codesSansReponse;
    QPointer<QDialog> _dialogueServeur;
    QLineEdit* _champRecherche;
    QToolButton* _menu;
    QProgressBar* _progres;
    ModeleApprenantsReseau* _modele;
    QListView* _vue;
};

// Merges downloaded learners into this device's table by matricule and branch (every local row
// of that key updated, else one added), written as already on the server; the count written.
// Throws when a key is not a text; the whole merge is then undone.
int fusionnerApprenantsReseau(const QJsonArray& data);
// The learner's fee lines of a school year from this device's tables: the school fee when the
// learner is in the branch's table, then every live fee type of the branch.
QList<LigneDetailFrais> detailsFraisReseau(const QString& idm, const QString& idsuc, const QString& annee, const QString& code);
QByteArray rapportDetailFraisReseau(const QList<LigneDetailFrais>& lignes, const QVariantMap& apprenant);
// A class report: its numbered rows (the totals row last) and its PDF; the list's counts.
struct RapportClasseReseau {
    QList<QStringList> rangs;
    QByteArray pdf;
    int garcons = 0, filles = 0;
};
// The live learners of a class whose paid amount of the fee in the school year fits the
// category, or reaches the minimum when the text holds a digit; due, paid and balance each.
RapportClasseReseau rapportRecouvrementReseau(const QString& option, const QString& section, const QString& classe, const QString& critere,
                                              const QString& codeFrais, const QString& annee);
// The live learners of a class, with their fees when `frais` is "OUI".
RapportClasseReseau rapportListeReseau(const QString& option, const QString& section, const QString& classe, const QString& frais);
// A modal dialog titled over a scrolling page, "Annuler" and "Enregistrer" at its foot (named
// `nom` + "Annuler"/"Enregistrer" unless given); deleted when closed, not shown yet.
struct DialogueDefilantReseau {
    QDialog* dialogue;
    QWidget* page;
    QPushButton* annuler;
    QPushButton* enregistrer;
};
DialogueDefilantReseau dialogueDefilantReseau(QWidget* parent, const QString& nom, const QString& titre, const QString& nomAnnuler,
                                              const QString& nomEnregistrer);
// The learner's names joined by single blanks, those never given left out.
QString nomCompletReseau(const QVariantMap& apprenant);
// A read-only field that opens its choice when clicked.
void ouvrirAuClicReseau(QLineEdit* champ, std::function<void()> f);
// The learner's payments as a PDF in the temporary folder ("historique_paiementApprenant.pdf").
QString historiquePdfReseau(const Lignes& historique, const QVariantMap& apprenant);

class ApprenantsServeurScreen : public ApprenantsReseauScreen {
    Q_OBJECT
public:
    explicit ApprenantsServeurScreen(QWidget* parent = nullptr);
};

class ApprenantsClientScreen : public ApprenantsReseauScreen {
    Q_OBJECT
public:
    explicit ApprenantsClientScreen(QWidget* parent = nullptr);
};
}
