#pragma once
#include "components/feuille_bas.h"
#include <QMap>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zolt {
class FeuilleBas;
class GestionUtilisateursScreenState;
class WhatsappPhoneField;

// The sheet in which an administrator adds a user or changes one: identity, password,
// WhatsApp telephone, SMS sender name, role, branch and, when editing, the user's rights.
class UserForm : public QWidget {
    Q_OBJECT
public:
    // `user` is the record to edit; none to add a user.
    UserForm(GestionUtilisateursScreenState& etat, std::optional<QVariantMap> user, QWidget* ecran);

    void ouvrir();
    void fermer();
    bool edition() const { return _user.has_value(); }
    FeuilleBas* feuille() const { return _feuille; }

    // Validation, then the addition or the change; the sheet closes only after a success.
    QCoro::Task<> _save();

    // Values as the form holds them (tests read them back).
    QString telephone() const { return _telephone; }
    bool telephoneValide() const { return _telValide; }
    QMap<QString, bool> permissions() const;

signals:
    // After a successful save, before the sheet closes.
    void enregistre();
    void toast(const QString& texte, bool erreur);

private:
    void setOccupe(bool occupe);

    GestionUtilisateursScreenState& _etat;
    std::optional<QVariantMap> _user;
    QPointer<FeuilleBas> _feuille;
    QLineEdit* _nom;
    QComboBox* _civilite;
    QLineEdit* _email;
    QLineEdit* _motDePasse;
    WhatsappPhoneField* _tel;
    QLineEdit* _sms;
    QComboBox* _role;
    QComboBox* _succursale = nullptr;
    QMap<QString, QCheckBox*> _switches;
    QPushButton* _enregistrer;
    QString _telephone;
    bool _telValide = true;
};
}
