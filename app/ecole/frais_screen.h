#pragma once
#include "components/ecran_module.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QPointer>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class QComboBox;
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

// A fee type the screen refuses to write, with the text its dialog shows.
struct RefusFrais : std::runtime_error {
    explicit RefusFrais(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

// The fields of a fee type as the dialogs give them.
struct SaisieFrais {
    QString nom, code, devise, classes, publicCible;
    double montant = 0;
};

// The school's fee types besides the school fee proper: listed as a table (wide) or cards
// (narrow), searched, added, edited and soft-deleted with their target public and classes, on the
// local table (then sent whole to the server) or online through the school script.
class FraisScreen : public EcranModule {
    Q_OBJECT
public:
    explicit FraisScreen(QWidget* parent = nullptr);
    ~FraisScreen() override;

    static constexpr int largeurTableau = 820;
    static const QStringList& devises();

    QCoro::Task<> refreshFrais();
    // Each throws what it refuses (RefusFrais) or what failed.
    QCoro::Task<> addFrais(SaisieFrais s);
    QCoro::Task<> updateFrais(qint64 id, SaisieFrais s);
    // False when the role may not delete (the message is shown, nothing changes).
    QCoro::Task<bool> deleteFrais(qint64 id);
    // Sends every fee type of the branch to the server, one upload at a time: a call made while
    // one is under way runs once more after it.
    QCoro::Task<> envoiFraisAutres();

    QDialog* showAddDialog();
    QDialog* showEditDialog(const QVariantMap& ligne);
    QDialog* showDeleteDialog(const QVariantMap& ligne);

    // The amount typed in a dialog, in the cents of its currency: a decimal point or comma,
    // blanks between thousands; empty reads 0, anything else that does not read is refused.
    static nombres::Saisie lireMontantSaisi(const QString& texte, const QString& devise);
    // The class codes of `portee_classes`: cut at each comma, trimmed, empty pieces dropped.
    static QStringList codesPortee(const QString& portee);
    // "Toutes les classes" or "2 classe(s) sélectionnée(s)".
    static QString texteClasses(const QStringList& codes);

    // Tests.
    const Lignes& affiches() const { return _affiches; }
    bool occupe() const { return _occupations > 0 || _envoiEnCours; }
    bool tableauAffiche() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> initialiser();
    void checkAndCreateProduitsTable();
    void modifierTableFrais();
    QCoro::Task<> envoyerUneFois();
    void redessiner();
    void occupation(int delta);
    QVariantMap ligneChoisie() const;
    QString cleDe(qint64 id) const;
    QCoro::Task<> doublon(QString nom, QString code, qint64 sauf);
    QDialog* dialogue(bool edition, const QVariantMap& ligne);
    QCoro::Task<> _choisirClasses(QPointer<QDialog> d, std::shared_ptr<QStringList> codes, QPointer<QLineEdit> champ);
    void _showCategoryModal(QLineEdit* champDevise);

    // Shared with the loads running on it: a load outlives a screen closed under it.
    std::shared_ptr<EcoleDataService> _donnees;
    Lignes _affiches;
    QString _recherche, _deviseRetenue;
    int _occupations = 0;
    bool _envoiEnCours = false, _envoiDemande = false;

    QLineEdit* _champRecherche;
    QProgressBar* _progres;
    QStackedWidget* _pages;
    QStandardItemModel* _modeleTableau;
    QStandardItemModel* _modeleCartes;
    QTableView* _tableau;
    QListView* _cartes;
};
}
