#pragma once
#include <QDialog>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zolt {
class SuccursalPageState;

// A dialog of the branches screen: a tap outside does not close it, and while it saves it
// cannot be closed at all.
class DialogueSuccursale : public QDialog {
    Q_OBJECT
public:
    DialogueSuccursale(QWidget* parent, const QString& nom, const QString& titre);
    void setEnregistrement(bool b) { _enregistrement = b; }
    bool enregistrement() const { return _enregistrement; }
    void reject() override;
private:
    bool _enregistrement = false;
};

// The merchant's branches: list, search, creation and edition on the server, import into the
// local mirror, switch of the current branch and copy of a branch's products.
class SuccursalPage : public QWidget {
    Q_OBJECT
public:
    explicit SuccursalPage(QWidget* parent = nullptr);
    SuccursalPageState& etat() { return *_etat; }

    void _toggleSearch();
    void _showAddSuccursalDialog();
    void _showEditSuccursalDialog(const QVariantMap& succursale);
    void _showSwitchSuccursalDialog(const QVariantMap& succursale);
    void _showCopyProductsDialog();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> _enregistrerAjout(QPointer<DialogueSuccursale> d, QString nom, QString secteur);
    QCoro::Task<> _enregistrerModification(QPointer<DialogueSuccursale> d, QString id, QString nom, QString secteur);
    QCoro::Task<> _copier(QPointer<DialogueSuccursale> d, QString source, QString cible);
    void retour();
    void redessiner();
    QWidget* carte(const QVariantMap& s);

    SuccursalPageState* _etat;
    QLabel* _titre;
    QLabel* _compte;
    QLineEdit* _recherche;
    QToolButton* _boutonRecherche;
    QToolButton* _fermerRecherche;
    QToolButton* _menu;
    QWidget* _logo;
    QStackedWidget* _corps;
    QWidget* _liste;
    QVBoxLayout* _listeLayout;
    QLabel* _vide;
    QWidget* _voile;
    QPushButton* _ajouter;
    bool _modeRecherche = false;
};
}
