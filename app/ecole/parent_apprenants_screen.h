#pragma once
#include "services/api_http.h"
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zolt {

// The children screen of the parents' space: looks the parent up by telephone or e-mail,
// shows how many children are linked to it (names and photos only after the code), and signs
// the parent in with a one-time code.
class ParentApprenantsScreen : public QWidget {
    Q_OBJECT
public:
    ParentApprenantsScreen(const QString& telephone, const QString& email, QWidget* parent = nullptr);

    bool _byEmail() const { return !_email.isEmpty(); }
    bool loading() const { return _loading; }
    bool sending() const { return _sending; }
    QString message() const { return _message; }
    int nombreEnfants() const { return _nbEnfants; }
    QString telephone() const { return _telephone; }
    QDialog* dialogueCode() const { return _dialogue; }

    QCoro::Task<> _check();
    QCoro::Task<> _recevoirCode();

private:
    void _otpDialog();
    QCoro::Task<> verifierCode(QString code);
    void redessiner();
    void _snack(const QString& texte, const QColor& couleur);
    QString texteSelonMode(const QString& email, const QString& telephone) const;
    // The action and identifier of the mode: the e-mail, or the telephone given.
    ChampsFormulaire champsPour(const QString& actionEmail, const QString& actionTelephone, const QString& telephone) const;

    QString _telArgument, _email;
    bool _loading = true;
    QString _message;
    int _nbEnfants = 0;
    QString _telephone;
    bool _sending = false;
    bool _verification = false;

    QStackedWidget* _pages;
    QLabel* _texteErreur;
    QLabel* _entete;
    QLineEdit* _votreNumero = nullptr;
    QPushButton* _recevoir;
    QPointer<QDialog> _dialogue;
    QPushButton* _seConnecter = nullptr;
    QPushButton* _annuler = nullptr;
};
}
