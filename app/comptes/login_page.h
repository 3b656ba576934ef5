#pragma once
#include "comptes/connexion_service.h"
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zolt {
class AideFab;

// What both sign-in layouts share: the form, the sign-in against the server, the offline
// sign-in against the local users table, and the seeding of the reference tables.
class PageConnexion : public QWidget {
    Q_OBJECT
public:
    Disposition disposition() const { return _disposition; }
    bool chargement() const { return _chargement; }

    // Reads the two fields and runs the whole sign-in.
    QCoro::Task<> _login();
    // The offline sign-in; success navigates away.
    QCoro::Task<> loginAndSaveUser(QString email, QString mdp);
    QCoro::Task<> _insertOrUpdateUser(QVariantMap fiche, QString mdp);
    QCoro::Task<> synchroniserCategories();
    QCoro::Task<> synchroniserCategoriesLibelles();
    QCoro::Task<> _playClickSound();
    QCoro::Task<> latitudeEtLongitude();
    void _fetchSuggestions(const QString& texte);

protected:
    PageConnexion(Disposition d, QWidget* parent);
    virtual void ouvrirInscription() = 0;
    void setChargement(bool actif);
    static void chargementDe(QWidget* ecran, bool actif);

private:
    void construire();
    void basculerVisibilite();
    void echangeEchoue(const QString& email, const QString& mdp, const ErreurConnexion& e);
    QCoro::Task<> enregistrerEnLigne(QVariantMap reponse, QString mdp);

    Disposition _disposition;
    bool _chargement = false;
    bool _visible = false;
    QLineEdit* _email = nullptr;
    QLineEdit* _mdp = nullptr;
    QToolButton* _oeil = nullptr;
    QListWidget* _suggestions = nullptr;
    QPushButton* _bouton = nullptr;
    QProgressBar* _spinner = nullptr;
    AideFab* _aide = nullptr;
};

// Sign-in in its portrait layout.
class LoginPage : public PageConnexion {
    Q_OBJECT
public:
    explicit LoginPage(QWidget* parent = nullptr);
protected:
    void ouvrirInscription() override;
};

// The sign-in page in the layout that fits the window.
QWidget* creerPageConnexion(bool portrait);
}
