#pragma once
#include "services/sqlite_db.h"
#include <QColor>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QFrame;

namespace zolt {

class Transaction;

// What tells one transport register from another: its table, texts, form and card.
struct DefRegistre {
    QString classe, table, titre, indiceRecherche, texteVide, iconeVide;
    QString titreAjout, titreModif, titreDetails;
    QStringList champsRecherche;
    QString libelleNom, colonneNom;   // the name field: its label and column
    // Destinations: the fare and its currency; seats: the state.
    enum class Genre { Destination, Siege, Chauffeur } genre;
    QString ajoute, modifie, supprime, confirmation, erreurChargement;
    QString champJson, rienAEnvoyer, envoiReussi, receptionReussie;
    QStringList champsRafraichis;   // the columns a pull refreshes on a matching row
    QString drapeauEnvoi;           // the upload flag column
};

// A transport reference register (destinations, seats, drivers): the branch's live rows,
// searched, added and edited in an inline form, detailed in a sheet, deleted softly, pushed to
// and pulled from the server by hand.
class RegistreTransport : public QWidget {
    Q_OBJECT
public:
    explicit RegistreTransport(DefRegistre def, QWidget* parent = nullptr);
    const DefRegistre& def() const { return _def; }

    QCoro::Task<> charger();
    void filtrer();
    void afficherFormulaire(const QVariantMap& ligne = {});
    void reinitialiserFormulaire();
    QCoro::Task<> enregistrer();
    QCoro::Task<> supprimer(QVariant id);
    void afficherDetails(const QVariantMap& ligne);
    QCoro::Task<> envoyer();
    QCoro::Task<> recevoir();

    const QVariantList& lignes() const { return _lignes; }
    const QVariantList& affichees() const { return _affichees; }
    bool chargement() const { return _chargement; }
    bool formulaireVisible() const;
    QListWidget* liste() const { return _liste; }
    // The checked values of the form in their saved order, or the first fault's message.
    std::optional<QList<QPair<QString, QVariant>>> valeursFormulaire(QString* message) const;

    // "dd/MM/yyyy HH:mm" of a stored time; the text unchanged when it does not read.
    static QString _formatDate(const QVariant& sys);
    // "$ 1 500,00", "FC 2 000,00" (FCFA too), "€ 3,00", else the code.
    static QString _formatCurrency(const QString& devise, double montant);
    static QColor _getDeviseColor(const QString& devise);
    static QString _getEtatIcon(const QString& etat);
    static QColor _getEtatColor(const QString& etat);
    // 14 digits of the clock and four random characters.
    static QString _generateIU();
    static const QStringList devises;
    static const QStringList etats;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void afficherListe();
    QString texteCarte(const QVariantMap& l) const;
    QCoro::Task<QVariantList> lireEnLigne();
    QCoro::Task<> ecrireEnLigne(QList<QPair<QString, QVariant>> valeurs, QVariant id, bool ajout);
    QCoro::Task<> supprimerEnLigne(QVariant id);
    void message(const QString& texte, const QColor& couleur);

    DefRegistre _def;
    QVariantList _lignes, _affichees;
    QString _recherche;
    bool _chargement = true;
    bool _enLigne = false;
    QVariant _edite;
    QLineEdit *_champRecherche, *_nom, *_montant = nullptr;
    QComboBox* _choix = nullptr;
    QFrame* _formulaire;
    QLabel *_titreFormulaire, *_etat;
    QPushButton *_valider, *_ajouter;
    QListWidget* _liste;
    QWidget* _vide;
    QWidget* _actionsLigne;
    QPushButton* _effacer;
};

namespace registres {
// The export's marks: the rows of a register's table changed here that no export has carried
// yet, each with the count of its changes (a local table, never synchronised).
// Marks the row, in the transaction of its write.
void marquerAExporter(Transaction& t, const QString& table, const QVariant& id);
// Marks the branch's live seats that are not free yet, before a write frees them all.
void marquerSiegesLibresAExporter(Transaction& t, const QString& idm, const QString& idsuc);
// The marked rows of the branch, every column, with their count of changes in this column.
extern const QString colonneChangements;
Lignes aExporter(const QString& table, const QString& idm, const QString& idsuc);
// Clears the marks of the rows sent, each only when it did not change since it was read.
void marquerExportees(const QString& table, const Lignes& lignes);
// Merges one row received by the import into the branch's rows of its key: the refreshed
// columns of each local row that is not waiting to be exported and not deleted here (a received
// deletion is taken); a new row when the key is not here. Never marks anything to send.
void fusionner(const DefRegistre& def, QVariantMap recu, const QString& iu, const QString& idm, const QString& idsuc);

// A failure's text as the registers show it: "Exception: " and the message for a refusal.
QString erreurDe(const std::exception& e);
// The deletion question with "Annuler" and a red "Supprimer"; true only for "Supprimer".
QCoro::Task<bool> confirmerSuppression(QWidget* parent, QString titre, QString question);
}

class DestinationsPage : public RegistreTransport {
    Q_OBJECT
public:
    explicit DestinationsPage(QWidget* parent = nullptr);
};

class EnginsPage : public RegistreTransport {
    Q_OBJECT
public:
    explicit EnginsPage(QWidget* parent = nullptr);
};

class ChauffeursPage : public RegistreTransport {
    Q_OBJECT
public:
    explicit ChauffeursPage(QWidget* parent = nullptr);
};
}
