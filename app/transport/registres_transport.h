#pragma once
#include "services/envoi_par_lots.h"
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

// How a register's rows travel between this device and the server: its table, its upload flag,
// the columns « Importer » refreshes on a row it holds, and, for a register whose rows an earlier
// program left without a key, the column that tells such a row (the buses' plate).
struct EchangeRegistre {
    QString table;
    QString drapeauEnvoi;           // the upload flag column
    QStringList champsRafraichis;   // the columns a pull refreshes on a matching row
    QString colonneSansCle;
};

// What tells one transport register from another: its table, texts, form and card.
struct DefRegistre : EchangeRegistre {
    QString classe, titre, indiceRecherche, texteVide, iconeVide;
    QString titreAjout, titreModif, titreDetails;
    QStringList champsRecherche;
    QString libelleNom, colonneNom;   // the name field: its label and column
    // Destinations: the fare and its currency; seats: the state.
    enum class Genre { Destination, Siege, Chauffeur } genre;
    QString ajoute, modifie, supprime, confirmation, erreurChargement;
    QString champJson, rienAEnvoyer, envoiReussi, receptionReussie;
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
// What « Exporter » carries: the branch's rows changed here that neither it nor the background
// synchronisation has sent yet (upload flag "no"), every column. Both roads write the same copy
// on the server, so a row sent by either is not sent again.
Lignes aEnvoyer(const EchangeRegistre& e, const QString& idm, const QString& idsuc);
// « Exporter »: those rows, read within the table's turn of the uploads through the one upload of
// a table's waiting rows, handed to `poster` (an empty text when the server took them, else its
// refusal; it throws when no answer came), then marked sent, each only when none of its columns
// changed since it was read (a row edited meanwhile goes with the next export or pass). A row
// the background pass or another export sent and marked is not read again.
QCoro::Task<ResultatEnAttente> envoyer(EchangeRegistre e, QString idm, QString idsuc, std::function<QCoro::Task<QString>(const Lignes&)> poster);
// Merges one row received by the import through the receiving calls, found by its key (`iu`,
// merchant and branch) through an index: the refreshed columns of each local row of the key,
// unless it waits to go up or is deleted here (a received deletion is taken), marked as
// received; a new row, marked as received, when the key is not here; nothing for a row without a
// key. As the background synchronisation's pull merges it, so both give a device one copy. With
// `colonneSansCle`, a key that no local row holds is first looked for among the rows that have
// no key, by that column: such a row is the same one, and takes the key.
void fusionner(const EchangeRegistre& e, QVariantMap recu, const QString& iu, const QString& idm, const QString& idsuc);
// The buses' exchanges.
const EchangeRegistre& bus();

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
