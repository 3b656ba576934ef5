#pragma once
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QToolButton;
class QPushButton;

namespace zolt {

// The inbox: the e-mail warning card, then the items newest first with their link, or
// "Aucune notification.".
class NotificationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsScreen(QWidget* parent = nullptr);
    // Marks read, shows what is stored, polls (forced) and shows again.
    QCoro::Task<> _load();
    void _readLocal();
    void _vider();
    bool chargement() const { return _chargement; }
    const QList<QVariantMap>& items() const { return _items; }
    QListWidget* liste() const { return _liste; }
    bool carteEmailVisible() const;

    // "07/03/2025 à 14:05"; empty when the text is not a date and time.
    static QString _quand(const QString& date);
    // The item's web link (its own, else its data's), or empty.
    static QString _lien(const QVariantMap& item);
    static QString iconeRoute(const QString& route);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void afficher();
    void consulter();

    QList<QVariantMap> _items;
    bool _chargement = true;
    bool _avertissement = false;
    QString _messageAvertissement;
    QToolButton* _boutonVider;
    QWidget* _carteEmail;
    QLabel* _texteEmail;
    QListWidget* _liste;
    QPushButton* _consulter;
    QWidget* _vide;
    QLabel* _attente;
};
}
