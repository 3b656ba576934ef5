#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <QHash>
#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;

namespace zolt {

class EcoleDataService;

// The four lists of a branch's school structure. They are one screen: the member says which
// table it keeps and every way in which the four differ.
enum class MembreReference { Annees, Sections, Options, Classes };

// A write the screen refuses, with the text it shows in the dialog that asked for it.
struct RefusReference : std::runtime_error {
    explicit RefusReference(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

// School years, sections, options or classes of the branch: listed with their numbers of
// learners as a table (wide) or cards (narrow), searched, added, edited and soft-deleted, on the
// local table (then sent whole to the server) or online through the school script.
class EcranReference : public EcranModule {
    Q_OBJECT
public:
    EcranReference(MembreReference membre, const QString& nomClasse, QWidget* parent = nullptr);
    ~EcranReference() override;

    static constexpr int largeurTableau = 820;

    QCoro::Task<> refreshList();
    // The operations of the add, edit and delete dialogs; each throws what it refuses.
    QCoro::Task<> ajouter(QString nom, QString code, QString parent);
    QCoro::Task<> modifier(qint64 id, QString nom, QString parent);
    // False when the role may not delete (the message is shown, nothing changes).
    QCoro::Task<bool> supprimer(qint64 id);
    // Sends the branch's rows changed here that the server does not have yet, and marks them
    // sent; shows its message on success only.
    QCoro::Task<> envoyerStructure();

    void ouvrirAjout();
    void ouvrirModification(const QVariantMap& ligne);
    void ouvrirSuppression(const QVariantMap& ligne);

    // Tests.
    MembreReference membre() const { return _membre; }
    const Lignes& affiches() const { return _affiches; }
    int effectif(const QVariantMap& ligne) const;
    bool occupe() const { return _occupations > 0; }
    bool comptesEnAttente() const { return _comptesEnAttente; }
    bool tableauAffiche() const;
    QString anneeCourante() const { return _anneeCourante; }
    int envoisEnCours() const { return _envois; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> initialiser();
    void checkTable();
    QCoro::Task<Lignes> lire();
    QCoro::Task<> compter();
    void redessiner();
    QVariantMap ligneChoisie() const;
    void menuLigne(const QVariantMap& ligne, const QPoint& global);
    QString cleEnLigne(const QVariantMap& ligne) const;
    // A live row of the branch, other than the one edited, already holds the name or the code.
    QCoro::Task<bool> doublon(QString nom, QString code, qint64 sauf);
    QDialog* dialogue(bool edition, const QVariantMap& ligne);
    QCoro::Task<> choisirParent(QPointer<QLineEdit> champ);
    QCoro::Task<> definirAnneeCourante(QPointer<QDialog> d, bool edition, qint64 id);
    void occupation(int delta);

    MembreReference _membre;
    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    Lignes _affiches;
    QString _recherche, _anneeCourante;
    QHash<QString, int> _comptes;
    std::optional<QString> _erreurComptes;
    bool _comptesEnAttente = false;
    int _occupations = 0, _envois = 0;
    quint64 _generationComptes = 0;

    QLineEdit* _champRecherche;
    QProgressBar* _progres;
    QStackedWidget* _pages;
    QLabel* _vide;
    QLabel* _erreur;
    QStandardItemModel* _modeleTableau;
    QStandardItemModel* _modeleCartes;
    QTableView* _tableau;
    QListView* _cartes;
    QPushButton* _boutonModifier;
    QPushButton* _boutonSupprimer;
};

class AnneesScreen : public EcranReference {
    Q_OBJECT
public:
    explicit AnneesScreen(QWidget* parent = nullptr) : EcranReference(MembreReference::Annees, QStringLiteral("AnneesScreen"), parent) {}
};

class SectionsScreen : public EcranReference {
    Q_OBJECT
public:
    explicit SectionsScreen(QWidget* parent = nullptr) : EcranReference(MembreReference::Sections, QStringLiteral("SectionsScreen"), parent) {}
};

class OptionsScreen : public EcranReference {
    Q_OBJECT
public:
    explicit OptionsScreen(QWidget* parent = nullptr) : EcranReference(MembreReference::Options, QStringLiteral("OptionsScreen"), parent) {}
};

class ClassesScreen : public EcranReference {
    Q_OBJECT
public:
    explicit ClassesScreen(QWidget* parent = nullptr) : EcranReference(MembreReference::Classes, QStringLiteral("ClassesScreen"), parent) {}
};
}
