#pragma once
#include "components/feuille_bas.h"
#include "console_operateur/console_api.h"
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace zolt {

// Parts both sending sheets share: a header, the title and message fields, the line about the
// recipients and the "Envoyer" button.
class FeuilleEnvoiConsole : public FeuilleBas {
    Q_OBJECT
public:
    bool envoiEnCours() const { return _envoi; }

protected:
    FeuilleEnvoiConsole(QWidget* ecran, const QString& nom, QString jeton);
    void entete(const QString& icone, const QString& titre);
    void champsTitreMessage();
    // Two exclusive chips on one line, the first chosen; their ids are 0 and 1.
    QButtonGroup* deuxPuces(const QString& premier, const QString& nomPremier, const QString& second, const QString& nomSecond);
    // A one-line field with its icon, its label as hint and name, and its keyboard.
    QLineEdit* champIcone(const QString& nom, const QString& libelle, const QString& nomIcone, Qt::InputMethodHints clavier);
    void ligneEtBouton();
    void majLigne(const std::optional<Joignables>& r);
    void setEnvoi(bool oui);
    QString titreSaisi() const;
    QString messageSaisi() const;
    // Shows a message over the window, even once the sheet is gone.
    void annoncer(const QString& texte, const QColor& couleur);
    virtual void envoyer() = 0;
    // Posts a send; closes the sheet with the devices reached, or leaves it as typed with why.
    QCoro::Task<> poster(QString script, ChampsFormulaire champs, bool avecEntreprises);

    QString _jeton;
    QVBoxLayout* _corps;
    QLineEdit* _titre = nullptr;
    QPlainTextEdit* _message = nullptr;
    QLabel* _ligne = nullptr;
    QPushButton* _envoyer = nullptr;
    bool _envoi = false;
};

// Sends a notification to one client merchant, or to every merchant the console's filters target.
class FeuilleEnvoiMarchands : public FeuilleEnvoiConsole {
    Q_OBJECT
public:
    // Without idm: the group the filters target (`cibles` merchants).
    FeuilleEnvoiMarchands(QWidget* ecran, QString jeton, ChampsFormulaire filtres, int cibles, QString idm, QString entreprise);
    std::optional<Joignables> joignables() const { return _joignables; }

protected:
    void envoyer() override;

private:
    QCoro::Task<> verifier();
    bool lienLibre() const;

    ChampsFormulaire _filtres;
    QString _idm;
    QLineEdit* _lien;
    QButtonGroup* _typeLien;
    std::optional<Joignables> _joignables;
};

// Sends a notification to one parent by telephone number, or to all parents.
class FeuilleEnvoiParents : public FeuilleEnvoiConsole {
    Q_OBJECT
public:
    FeuilleEnvoiParents(QWidget* ecran, QString jeton);
    bool tous() const;
    bool verification() const { return _verification; }
    std::optional<Joignables> joignables() const { return _joignables; }
    QCoro::Task<> reloadJoi();

protected:
    void envoyer() override;

private:
    void envoyerConfirme();

    QButtonGroup* _mode;
    QLineEdit* _tel;
    QTimer* _minuterieTel;
    bool _verification = false;
    std::optional<Joignables> _joignables;
};
}
