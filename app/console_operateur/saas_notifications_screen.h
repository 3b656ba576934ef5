#pragma once
#include "console_operateur/console_filtres.h"
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <chrono>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QResizeEvent;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace zolt {
class FeuilleBas;
class ListeAdaptative;

// The operator console: the client merchants of the product, loaded twenty at a time from the
// server under the search and place and registration filters, as cards on a narrow window and a
// table from 820 px, with each merchant's detail sheet and the number of merchants targeted.
class SaasNotificationsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int largeurTable = 820;
    explicit SaasNotificationsScreen(QWidget* parent = nullptr);
    ~SaasNotificationsScreen() override;

    // A list page; with reset, from the first page over an emptied list. Dropped while one runs.
    QCoro::Task<> _load(bool reset = false);
    QCoro::Task<> _loadMore();
    QCoro::Task<> _refreshCount();
    QCoro::Task<> _loadLieux();
    void _onFilterChanged();
    void _onSearchChanged();
    void _appliquerPresetSys(const QString& preset);
    // Opens the date picker for "Du" (true) or "Au" (false); the chosen day applies at once.
    QWidget* _pickSysDate(bool du);
    void _choisirDateSys(bool du, const QDate& jour);
    FeuilleBas* _detail(const QVariantMap& ligne);
    // The sending sheet for one merchant, or without idm for every merchant targeted.
    FeuilleBas* _envoyer(const QString& idm = {}, const QString& entreprise = {});
    FeuilleBas* _envoyerParents();
    // Reads whether the tithe is open to the merchant, then offers to open or close it.
    QCoro::Task<> _optionsReservees(QString idm, QString entreprise);

    const FiltresConsole& filtres() const { return _f; }
    ChampsFormulaire _params() const;
    const QList<QVariantMap>& lignes() const { return _lignes; }
    int page() const { return _page; }
    int total() const { return _total; }
    int cibles() const { return _cibles; }
    bool chargement() const { return _chargement; }
    bool chargementPlus() const { return _chargementPlus; }
    bool pret() const { return _pret; }
    ListeAdaptative* liste() const { return _liste; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> demarrer();
    QCoro::Task<> enregistrerDime(bool ouverte, QString idm);
    QWidget* boutonsLigne(const QVariantMap& ligne, QWidget* parent, bool icones);
    void afficher();
    void remplirLieux(QComboBox* c, const QStringList& valeurs, const QString& choisi);
    void majDates();
    QWidget* carte(int i, QWidget* parent);
    QList<QWidget*> cellules(int i, QWidget* parent);
    void finDeDefilement(int valeur, int maximum);

    FiltresConsole _f;
    QStringList _lieuxPays, _lieuxEtats, _lieuxCommunes;
    QList<QVariantMap> _lignes;
    int _page = 1;
    int _total = 0;
    int _cibles = 0;
    bool _chargement = false;
    bool _chargementPlus = false;
    bool _pret = false;       // the operator's token has been read
    bool _remplissage = false;
    QString _jeton;

    QLineEdit* _recherche;
    QComboBox *_pays, *_etat, *_commune, *_enregistre;
    QPushButton *_du, *_au;
    QLabel* _ligneCibles;
    QStackedWidget* _corps;
    QProgressBar* _progression;
    ListeAdaptative* _liste;
    QLabel* _vide;
    QStackedWidget* _pied;
    QLabel* _fin;
    QPushButton* _chargerPlus;
    QTimer* _minuterie;
    QPushButton* _notifierCibles;
};
}
