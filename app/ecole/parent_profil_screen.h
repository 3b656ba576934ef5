#pragma once
#include <QColor>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zolt {

// The guardian's name and e-mail address the server holds for the parent's telephone, which
// stays the parent's identity and cannot be changed here.
class ParentProfilScreen : public QWidget {
    Q_OBJECT
public:
    explicit ParentProfilScreen(const QString& telephone, QWidget* parent = nullptr);
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    QString statut() const { return _statut; }
    QColor couleurStatut() const { return _couleur; }

    QCoro::Task<> _load();
    QCoro::Task<> _save();

private:
    void redessiner();

    QString _telephone;
    bool _loading = true, _saving = false;
    QString _statut;
    QColor _couleur;
    QStackedWidget* _pages;
    QLineEdit* _nom;
    QLineEdit* _email;
    QLabel* _texteStatut;
    QPushButton* _enregistrer;
};
}
