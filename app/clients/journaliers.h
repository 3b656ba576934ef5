#pragma once
#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace zolt {

class DialogueCommande;

// "Paiement en tranches": the collection tickets of the signed-in branch, for today or a chosen
// period. From a ticket the user reads its details or its invoice's lines, and removes a credit
// line from the invoice; when nothing of the invoice is left, its tickets are cancelled and the
// recent tickets are sent to the server. Always on the local database.
class JournaliersPage : public QWidget {
    Q_OBJECT
public:
    explicit JournaliersPage(QWidget* parent = nullptr);
    ~JournaliersPage() override;

    QList<QVariantMap> tickets() const { return _tickets; }
    bool chargement() const { return _chargement; }
    QDate debut() const { return _debut; }
    QDate fin() const { return _fin; }
    DialogueCommande* dialogueCommande() const;

    QCoro::Task<> _initializeDatabase();
    QCoro::Task<> _loadJournaliers(QString idm, QString idsuc, QString jour);
    QCoro::Task<> _loadJournaliersBetweenDates(QString idm, QString idsuc, QDate debut, QDate fin);
    QCoro::Task<> _selectDates();
    void _showDetailsDialog(const QVariantMap& ticket);
    QCoro::Task<> _showOrderDetails(QVariantMap ticket);
    QCoro::Task<> _confirmDeleteVente(QVariantMap ligne, QString facture);
    QCoro::Task<> _deleteVente(QVariantMap ligne, QString facture);
    QCoro::Task<> envoiJournaliers();

    // The total of a sale line: tot_pv + tva − remise, unreadable parts counting 0.
    static double ligneTotal(const QVariantMap& ligne);
    // What the page shows in place of the list when the day or period has no ticket.
    static QString texteAucunTicket();

    // Tests: the date-range question, answered without the dialog (none: cancelled).
    using QuestionPeriode = std::function<std::optional<std::pair<QDate, QDate>>(QDate debut, QDate fin)>;
    static void remplacerQuestionPeriode(QuestionPeriode q);

signals:
    void ticketsCharges();
    void envoiTermine();
    void suppressionTerminee();

private:
    // Reads the tickets the query selects and shows them; ticketsCharges follows, a failure
    // only logged.
    QCoro::Task<> chargerTickets(QString sql, QVariantList args);
    void afficherTickets();
    QVariantMap ticketChoisi() const;

    QList<QVariantMap> _tickets;
    bool _chargement = false;
    QDate _debut, _fin;
    QStackedWidget* _pages = nullptr;
    QStackedWidget* _listeOuVide = nullptr;
    QListWidget* _liste = nullptr;
    QPushButton* _voirCommande = nullptr;
    QPushButton* _voirDetails = nullptr;
    QPointer<DialogueCommande> _commande;
};

// The lines of one invoice, in a dialog that stays open while lines are removed.
class DialogueCommande : public QDialog {
    Q_OBJECT
public:
    DialogueCommande(QString facture, QString idm, QString idsuc, QWidget* parent);
    QString facture() const { return _facture; }
    QList<QVariantMap> lignes() const { return _lignes; }
    QTableWidget* table() const { return _table; }
    QString totalQuantites() const;
    QString totalMontants() const;
    // The invoice's lines with status '5' or '0' in the branch.
    static QList<QVariantMap> fetchVentesData(const QString& facture, const QString& idm, const QString& idsuc);
    void remplir(const QList<QVariantMap>& lignes);
    // Reads the lines again; none left closes the dialog with a message.
    void refreshData();
    void fermer();
    bool ferme() const { return _ferme; }

signals:
    void supprimer(QVariantMap ligne);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The five columns share the width 3, 1, 2, 2 and 1.
    void ajusterColonnes();
    QString _facture, _idm, _idsuc;
    QList<QVariantMap> _lignes;
    QTableWidget* _table = nullptr;
    QLabel* _totalQte = nullptr;
    QLabel* _totalMontant = nullptr;
    QPushButton* _supprimerChoisie = nullptr;
    bool _ferme = false;
};
}
