#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zolt {

// The "Espace Parent" tab of the help sheet: a parent continues a stored sign-in or types the
// telephone or e-mail address the school recorded. It writes nothing; it closes the sheet
// (`fermerFeuille`) before it opens a parent screen above `ecran`.
class ParentTabView : public QWidget {
    Q_OBJECT
public:
    ParentTabView(std::function<void()> fermerFeuille, QWidget* ecran, QWidget* parent = nullptr);

    bool modeEmail() const { return _modeEmail; }
    QString savedTel() const { return _savedTel; }
    // Completes once the stored sign-in has been read.
    bool charge() const { return _charge; }

    void _continue();
    void _continueEmail();
    void _continueSaved();
    void setModeEmail(bool email);

private:
    QCoro::Task<> _loadSaved();
    void ouvrir(const QString& nom, const QVariantMap& arguments);
    void redessiner();

    std::function<void()> _fermer;
    QPointer<QWidget> _ecran;
    QLineEdit* _telCtrl;
    QLineEdit* _emailCtrl;
    bool _modeEmail = false;
    QString _savedTel;
    bool _charge = false;
    QFrame* _boiteSauvee;
    QLabel* _texteSauve;
    QPushButton* _puceTel;
    QPushButton* _puceEmail;
    QWidget* _blocTel;
    QWidget* _blocEmail;
};

// The tab as the help sheet builds it.
QWidget* creerOngletParent(std::function<void()> fermerFeuille, QWidget* ecran);

// Whether a typed telephone holds at least 9 decimal digits.
bool telephoneParentValide(const QString& saisie);
// Whether a trimmed e-mail address has one "@", no blank and a dot after the "@".
bool emailParentValide(const QString& saisie);
}
