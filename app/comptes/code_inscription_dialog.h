#pragma once
#include <QDialog>
#include <QJsonObject>
#include <QTimer>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zolt {

// After a sign-up that asks for a one-time code: tells where the code went, takes the six
// digits, has the server check them and returns its answer (the new user record).
class CodeInscriptionDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* script = "/zolt/mob/api_inscription_otp.php";

    CodeInscriptionDialog(const QJsonObject& reponseInscription, QWidget* parent);

    // Shows the dialog over the screen; the server's success answer, or nothing when cancelled.
    static QCoro::Task<std::optional<QJsonObject>> ouvrir(QWidget* ecran, QJsonObject reponseInscription);

    // A whole number from an answer value, or the default.
    static int _entier(const QJsonValue& v, int defaut);
    static QString _messageEnvoi(const QJsonObject& reponse);

    int secondesRestantes() const { return _restantes; }
    bool occupe() const { return _occupe; }
    std::optional<QJsonObject> resultat() const { return _resultat; }

    QCoro::Task<> _verifier();
    QCoro::Task<> _renvoyer();
    QCoro::Task<> _coller();
    // Starts a countdown of that many seconds before a new code may be asked for.
    void _lancerMinuteur(int secondes);

public slots:
    // Escape does not close the dialog while a call runs, like "Annuler".
    void reject() override;

private:
    void actualiser();
    void erreur(const QString& texte);
    QCoro::Task<std::optional<QJsonObject>> _appeler(QList<QPair<QString, QString>> champs);

    QString _ref;
    QLabel* _message;
    QLineEdit* _code;
    QToolButton* _boutonColler;
    QLabel* _erreur;
    QPushButton* _renvoyerBtn;
    QProgressBar* _barre;
    QPushButton* _annuler;
    QPushButton* _valider;
    QTimer _minuteur;
    int _restantes = 0;
    bool _occupe = false;
    std::optional<QJsonObject> _resultat;
};
}
