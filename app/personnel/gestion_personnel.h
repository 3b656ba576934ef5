#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include "personnel/personnel_service.h"
#include <QDate>
#include <QPointer>
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zolt {
class ListeAdaptative;

// The worker form: a bottom sheet, empty for a new worker or filled from a row.
class FeuilleTravailleur : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleTravailleur(QWidget* ecran, const QVariantMap& travailleur);
    // The row to store, or nothing with the reason (missing name, unreadable amount).
    std::optional<QVariantMap> valeurs(QString* message) const;
    qint64 idEdite() const { return _id; }
    QString photoChoisie() const { return _photoChoisie; }
    QPushButton* enregistrer() const { return _enregistrer; }
    QPushButton* annuler() const { return _annuler; }
    QLineEdit* champ(const QString& nom) const;
    QComboBox* choix(const QString& nom) const;
    // Shows the saving state: the button gives way to a busy bar and "Annuler" is disabled.
    void enregistrement(bool oui);
    void genererMatricule();
    QCoro::Task<> choisirPhoto();

private:
    void montrerPhoto();
    qint64 _id = 0;
    QVariantMap _ligne;
    QString _photo, _photoUrl, _photoChoisie;
    QToolButton* _avatar;
    QPushButton *_enregistrer, *_annuler;
    QProgressBar* _progres;
};

// The staff register: search, add, edit and deactivate workers, locally or online, and the
// doors to their cards, attendance, exits and the day's attendance QR code.
class GestionPersonnel : public EcranModule {
    Q_OBJECT
public:
    explicit GestionPersonnel(QWidget* parent = nullptr);

    QCoro::Task<> _loadTravailleurs();
    void _filterTravailleurs();
    FeuilleTravailleur* _showAddEditTravailleurModal(const QVariantMap& travailleur = {});
    QCoro::Task<> _saveTravailleur(QPointer<FeuilleTravailleur> feuille);
    QCoro::Task<> _deleteTravailleur(qint64 id);
    QCoro::Task<> envoiTravailleurs();
    QCoro::Task<> _recevoirTravailleurs();
    // The photos' exchange with the server (menu "Exporter les photos" / "Importer les photos").
    QCoro::Task<> echangerPhotos(bool exporter);
    // The period dialog "Générer rapport": both dates, or nothing.
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> _selectDateRange();
    QCoro::Task<> _openSalesReport(QDate debut, QDate fin);
    QCoro::Task<> _generatePaymentHistory(QDate debut, QDate fin);
    QString dernierRapport() const { return _dernierRapport; }
    QDialog* _showPresenceQr();
    QCoro::Task<> _chooseSuccursale();
    void _ouvrirCarte(const QVariantMap& travailleur);
    void _imprimerCartesMasse();
    void _choisirTravailleurPourCarte();

    const QVariantList& affiches() const { return _filtres; }
    bool chargement() const { return _isLoading; }
    bool occupe() const { return _enCours > 0; }
    QLineEdit* recherche() const { return _recherche; }
    ListeAdaptative* liste() const { return _liste; }
    QMenu* menu() const { return _menu; }
    QLabel* sousTitre() const { return _sousTitre; }
    const personnel::ContextePersonnel& contexte() const { return _c; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void afficher();
    QWidget* boutonsLigne(const QVariantMap& t, QWidget* parent, bool courts);
    void dire(const QString& m, const QColor& couleur);
    void ouvrirEcran(const QString& nom);

    personnel::ContextePersonnel _c;
    QVariantList _travailleurs, _filtres;
    bool _isLoading = true, _isSaving = false;
    int _enCours = 0;
    QLineEdit* _recherche;
    QLabel *_sousTitre, *_vide;
    QProgressBar* _progres;
    QStackedWidget* _pile;
    ListeAdaptative* _liste;
    QMenu* _menu;
    QString _dernierRapport;

    // The manual exchanges with the server, in the order of their error prefixes.
    enum class Echange { EnvoiTravailleurs, ReceptionTravailleurs, ExportPhotos, ImportPhotos };
    QCoro::Task<> echanger(Echange op);
    QCoro::Task<> rapportPaie(bool historique);
    QCoro::Task<> produireRapportPaie(bool historique, QDate debut, QDate fin);
    QCoro::Task<> _showPdfOptions(QByteArray pdf, QString prefixe);
};
}
