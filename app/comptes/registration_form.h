#pragma once
#include "comptes/connexion_service.h"
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zolt {
class AideFab;
class WhatsappPhoneField;

// Merchant registration, shared by both layouts: the form, the sign-up with its one-time code,
// the user record stored as a sign-in stores it, and the first categories.
class FormulaireInscription : public QWidget {
    Q_OBJECT
public:
    static const QStringList& devises();
    // The sector names, in the order each layout offers them.
    static QStringList secteurs(Disposition d);

    Disposition disposition() const { return _disposition; }
    bool occupe() const { return _occupe; }

    QCoro::Task<> checkAndCreateLoginTable();
    QCoro::Task<> _submitForm();
    QCoro::Task<> _insertOrUpdateUser(QVariantMap fiche, QString mdp);
    QCoro::Task<> synchroniserCategories();
    QCoro::Task<> _playClickSound();
    QCoro::Task<> latitudeEtLongitude();
    // The legal notice page of the maker's web site.
    static QString adresseMentionsLegales();

protected:
    FormulaireInscription(Disposition d, QWidget* parent);
    virtual QWidget* pageConnexion() const = 0;
    void setOccupe(bool actif);

private:
    void construire();
    bool validerFormulaire();
    void echec(const QString& erreur);
    QCoro::Task<> enregistrer(QJsonObject reponse, QString mdp);

    Disposition _disposition;
    bool _occupe = false;
    bool _mdpVisible = false;
    QString _telephone;
    QString _indicatif = QStringLiteral("243");
    bool _telephoneValide = false;
    QLineEdit* _nom = nullptr;
    QLineEdit* _entreprise = nullptr;
    QLineEdit* _adresse = nullptr;
    QLineEdit* _email = nullptr;
    QLineEdit* _mdp = nullptr;
    QComboBox* _devise = nullptr;
    QComboBox* _secteur = nullptr;
    WhatsappPhoneField* _tel = nullptr;
    QToolButton* _oeil = nullptr;
    QPushButton* _bouton = nullptr;
    QProgressBar* _spinner = nullptr;
    QHash<QWidget*, QLabel*> _erreurs;
    AideFab* _aide = nullptr;
};

// Registration in its portrait layout.
class RegistrationForm : public FormulaireInscription {
    Q_OBJECT
public:
    explicit RegistrationForm(QWidget* parent = nullptr);
protected:
    QWidget* pageConnexion() const override;
};
}
