/*
 * Declares a screen that loads a parent's announcements by telephone and school key, then shows
 * them, an error or an empty notice.
 */
#pragma once
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

// The communiqués a school addressed to the signed-in parent, read-only.
class ParentCommuniquesScreen : public QWidget {
    Q_OBJECT
public:
    ParentCommuniquesScreen(const QString& telephone, const QString& idm, const QString& ecole, QWidget* parent = nullptr);
    bool loading() const { return _loading; }
    QString erreur() const { return _erreur; }
    const QList<QVariantMap>& communiques() const { return _communiques; }

    QCoro::Task<> _load();

private:
    void redessiner();
    QWidget* _card(const QVariantMap& c);

    QString _telephone, _idm, _ecole;
    // Starts true so that the first drawing shows the waiting page.
    bool _loading = true;
    QString _erreur;
    // Kept when a reload fails; _erreur then decides what is shown.
    QList<QVariantMap> _communiques;
    QStackedWidget* _pages;
    QLabel* _texteErreur;
    QVBoxLayout* _cartes;
};
}
