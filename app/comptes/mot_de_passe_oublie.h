#pragma once
#include <QJsonObject>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zolt {

// Getting a forgotten password back without signing in: by e-mail, by SMS, or by a help request
// after which the product's team calls back. Stores nothing.
class MotDePasseOublieScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* script = "/zolt/mob/recuperation_mdp.php";

    explicit MotDePasseOublieScreen(QWidget* parent = nullptr);

    // Posts the fields; the decoded JSON object, or throws with the French reason.
    static QCoro::Task<QJsonObject> _post(QList<QPair<QString, QString>> champs);

    QCoro::Task<> _recoverEmail();
    QCoro::Task<> _recoverSms();
    QCoro::Task<> _requestHelp();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Onglet {
        QPushButton* bouton = nullptr;
        QString libelle;
        bool occupe = false;
    };
    void setOccupe(Onglet& o, bool occupe);
    // Posts with the tab's button busy; the answer, or nothing after a failure already shown.
    QCoro::Task<std::optional<QJsonObject>> envoyer(Onglet& onglet, QList<QPair<QString, QString>> champs);
    QWidget* _emailTabContent();
    QWidget* _smsTabContent();
    QWidget* _requestTabContent();
    QWidget* _footer();
    QLineEdit* _field(QWidget* parent, const QString& libelle, const QString& nom, const QString& icone, Qt::InputMethodHints clavier);
    QPushButton* _primary(QWidget* parent, const QString& libelle, const QString& nom, Onglet& o);

    QTabWidget* _onglets;
    QLineEdit* _email = nullptr;
    QLineEdit* _telSms = nullptr;
    QLineEdit* _nomAide = nullptr;
    QLineEdit* _entrepriseAide = nullptr;
    QLineEdit* _telAide = nullptr;
    Onglet _ongletEmail, _ongletSms, _ongletAide;
};
}
