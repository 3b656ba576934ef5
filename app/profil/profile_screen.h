#pragma once
#include "profil/profile_screen_state.h"
#include <QColor>
#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace zolt {

class Interrupteur;
class WhatsappPhoneField;

// The company profile and settings page: the header card with the logo, the e-mail and zones
// cards, the identity form saved to the server, every option switch and value setting that
// other screens read, the margin tool, the position card and the reset entry.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(QWidget* parent = nullptr);

    // Exactly "Admin" counts as an administrator ("admin" does not).
    static bool estAdmin(const QString& role) { return role == QLatin1String("Admin"); }
    const ProfileScreenState& etat() const { return _etat; }

    QCoro::Task<> _initData();
    QCoro::Task<> _saveProfileChanges();
    QCoro::Task<> _selectCivilite();
    void _toast(const QString& texte, const QColor& fond = QColor());

    // Logo.
    QCoro::Task<> _editLogo();
    QCoro::Task<> _retryUploadLogo();
    QCoro::Task<> _telechargerLogo();

    // Switches: the handler of the key, with the new position.
    QCoro::Task<> basculer(QString cle, bool on);
    QCoro::Task<std::optional<QString>> _demanderNouveauMdpAdmin();

    // Value settings.
    void _sauvegarderPointsFidelite(bool utilisation);
    void _saveNombreJourPoints();
    void _sauvegarderPointsProduit();
    void _saveTaux(bool achat);
    void _saveFacture(bool initial);
    QCoro::Task<> _pickEcoleHeure(bool debut);
    QCoro::Task<> _showFontSizeDialog(QString cle);
    void _setGymCheckinModel(const QString& modele);
    void _ouvrirTutoriel();
    QCoro::Task<> _sauvegarderMargeProduit();
    QCoro::Task<> _refreshPosition();
    void _setGererParZone(bool on);

signals:
    // The loads have ended and the page shows their values.
    void charge();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void construireBarre(QVBoxLayout* racine);
    void construirePage();
    QWidget* _profileHeaderCard();
    QWidget* _emailVerifSection();
    QWidget* _zoneSection();
    QWidget* _positionSection();
    void construireIdentite(QVBoxLayout* l);
    void construireReglages(QVBoxLayout* l);
    void actualiser();
    void appliquerIdentite();
    void lireFormulaire();
    bool validerFormulaire();
    void afficherLogo();
    void retour();
    void ouvrirDonneesEnLigne(int onglet);
    QCoro::Task<> chargerEmail();
    QCoro::Task<> rechargerProfil();
    QCoro::Task<> basculerEnLigne(bool on);
    QCoro::Task<> basculerMdpAdmin(bool on);
    QCoro::Task<> basculerDime(bool on);

    // Switch rows and the sections a switch governs.
    Interrupteur* interrupteur(QVBoxLayout* l, const QString& cle, const QString& libelle, const QString& note = {});
    void siAllume(QWidget* section, std::function<bool()> condition);
    void mentionDeCarte(QVBoxLayout* l, QWidget* parent, const QString& cle, const QString& libelle);

    ProfileScreenState _etat;
    QWidget* _page = nullptr;
    QVBoxLayout* _colonne = nullptr;
    QWidget* _chargementPanneau = nullptr;
    QProgressBar* _indicateurEnregistrement = nullptr;
    QPushButton* _modifier = nullptr;
    QHash<QString, QLineEdit*> _champs;
    QHash<QString, QPlainTextEdit*> _champsMultiples;
    QHash<QString, QLabel*> _erreurs;
    WhatsappPhoneField* _telephone = nullptr;
    QHash<QString, Interrupteur*> _interrupteurs;
    QList<QPair<QWidget*, std::function<bool()>>> _conditionnels;
    QHash<QString, QLineEdit*> _valeurs;
    QList<Interrupteur*> _quantites;
    // Header and cards.
    QLabel* _logo = nullptr;
    QToolButton* _badgeLogo = nullptr;
    QLabel* _nomEntreprise = nullptr;
    QLabel* _puceRole = nullptr;
    QLabel* _puceSuccursale = nullptr;
    QLabel* _puceDevise = nullptr;
    QPushButton* _envoyerLogo = nullptr;
    QLabel* _emailAdresse = nullptr;
    QLabel* _emailStatut = nullptr;
    QLabel* _emailIcone = nullptr;
    QPushButton* _confirmerEmail = nullptr;
    QWidget* _carteEmail = nullptr;
    Interrupteur* _zone = nullptr;
    QHash<QString, QLabel*> _lignesPosition;
    QPushButton* _actualiserPosition = nullptr;
    QLabel* _equivalence = nullptr;
    QLabel* _margeActuelle = nullptr;
};
}
