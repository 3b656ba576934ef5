#pragma once
#include "services/api_http.h"
#include <QColor>
#include <QDate>
#include <QList>
#include <QPair>
#include <QPointer>
#include <optional>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zolt {

class EcranModule;

// What the counters' screens share (the exchange desk and the mobile-money networks): the form
// post to the server scripts and its French failures, the message bar, the row keys, the reading
// of typed numbers and the waiting dialog.
namespace guichet {

extern const QColor bleu;   // a modification

// A message bar over the screen's window, when the screen is still there.
void _showSnackbar(QWidget* ecran, const QString& texte, const QColor& fond);

// One form post to a server script; the decoded object when its status is "success", otherwise
// throws with the server's message ("Erreur serveur" when none), "HTTP " and the status code,
// or the transport failure's text. `unique`: a write sent once, never again by the client.
QCoro::Task<QJsonObject> _postTo(QString chemin, ChampsFormulaire champs, int secondes = 15, bool unique = false,
                                 qint64 tailleMax = ApiHttp::tailleMaxParDefaut);

// The key of a currency, a pair or an operation: the local time "yyyyMMddHHmmss" and four
// random characters, so that two rows of one second never collide.
QString _generateIU();

// What an export of a register's operations in batches came to: the server's counts of the rows
// it added and changed, whether the page closed between two batches, and the failure of the batch
// it refused.
struct BilanExport {
    int inserees = 0, majs = 0;
    bool quitte = false;
    std::exception_ptr echec;
};
// Posts `lignes` in batches of `taille` through `poster` (a batch's rows as a compact JSON array,
// the server's answer back), adding each answer's "inserted" and "updated" to `bilan`, and stops
// after a batch once `page` is gone: the rest goes next time. A failure is kept in `bilan`, not
// thrown, and `lignes` keeps the rows of the batches the server took, so that they are marked sent
// all the same and the failure told once they are.
QCoro::Task<> posterParLots(QList<QVariantMap>& lignes, qsizetype taille, QPointer<QObject> page, std::shared_ptr<BilanExport> bilan,
                            std::function<QCoro::Task<QJsonObject>(QString)> poster);

// A stored value as text: null is the empty text.
QString texte(const QVariant& v);

// A typed number: trimmed, each comma read as the decimal point; anything unreadable is 0.
double lireNombre(const QString& texte);
// A number from a stored row or an answer: numbers stay; texts are read as above.
double nombre(const QVariant& v);
// A rate or a plain number as the screens print it: shortest exact form with one decimal at
// least ("2800.0", "2750.5").
QString nombreSimple(double v);
// "#,##0.00" in French ("280 000,00").
QString montant(double v);

// A dialog that a click outside does not close: a spinner and the message. The caller closes it.
QDialog* _showLoading(QWidget* parent, const QString& message);

// A question with two answers; true for `oui`. The dialog is named `nom`, its buttons `non` and `oui`;
// `couleurOui`, when valid, colours the answer that acts (red for a deletion).
QCoro::Task<bool> demander(QWidget* parent, QString nom, QString titre, QString texte, QString non, QString oui, QColor couleurOui = QColor());

// A period from 1 January 2020 to today, the help text as the dialog's title; nothing when it
// is cancelled. The dialog is named "dialoguePeriode", its fields "dateDebut" and "dateFin".
QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriode(QWidget* parent, QString aide, QDate debut, QDate fin);

// A field that takes digits, "." and "," only (a rate or an amount).
void filtreDecimal(QLineEdit* champ);

// The three-dot menu of a screen's bar; returns the menu to fill.
QMenu* menuBarre(EcranModule* ecran, const QString& nom);

// The screen's body without the module's closing stretch.
QVBoxLayout* corpsVide(EcranModule* ecran);

QPushButton* boutonNomme(const QString& texte, const QString& nom, QWidget* parent);
// The search field at the top of a list screen, with its hint and a search icon.
QLineEdit* champRecherche(QWidget* parent, const QString& indication);

// A list area: a spinner while loading, a large icon over a text when empty, else the rows.
struct ZoneListe {
    QStackedWidget* pages = nullptr;
    QLabel* vide = nullptr;   // named "texteVide"
    QStandardItemModel* modele = nullptr;
    QTableView* vue = nullptr;
    void montrer(bool chargement, const QString& texteVide);
};
// A row's menu on the list ("Modifier", "Supprimer"), which selects the row and presses the
// buttons outside the list that act on the selected row.
void menuLigne(QTableView* vue, const QString& nomMenu, QPushButton* modifier, QPushButton* supprimer);

// A row's first cell in a register's list: the icon and the text in bold.
QStandardItem* celluleTitre(const QString& nomIcone, const QString& texte);

ZoneListe zoneListe(QWidget* parent, const QString& nomListe, const QString& nomAccessible, const QString& nomIcone, const QStringList& entetes);

// The form panel shown over a register's list while adding or editing a row: a framed panel with
// its bold title and its close button; the register adds its fields, then `ajouterBoutons` puts
// "AJOUTER" (named "boutonEnregistrer") and "ANNULER" at its foot. The panel starts hidden.
struct PanneauFormulaire {
    QFrame* cadre = nullptr;
    QVBoxLayout* disposition = nullptr;
    QLabel* titre = nullptr;          // named "titreFormulaire"
    QToolButton* fermer = nullptr;    // named "fermerFormulaire"; presses "ANNULER"
    QPushButton* enregistrer = nullptr;
    QPushButton* annuler = nullptr;
    void ajouterBoutons();
};
PanneauFormulaire panneauFormulaire(QWidget* ecran, const QString& nom);

// The row under a register's list: the buttons acting on the selected row (disabled until a row
// is chosen), then at the right the orange "Ajouter"; the row's layout, and the add button.
QHBoxLayout* rangeeActions(QWidget* ecran, const QList<QPushButton*>& actionsLigne, QPushButton** ajouter);
// "Supprimer" of a register's row, red while it acts.
QPushButton* boutonSupprimer(QWidget* parent);

// The register's row under the selection of its list, when one is selected.
std::optional<QVariantMap> ligneChoisie(const QTableView* vue, const QList<QVariantMap>& lignes);

// Whether another live row of the register (status "0", of this company) already holds the
// value in `colonne`: among the rows read from the server when the data live there, in the local
// table otherwise. The row being edited does not count; with `majuscules` the server's rows are
// compared in capitals (the value is already).
QCoro::Task<bool> existeDeja(bool enLigne, QList<QVariantMap> lignes, QString table, QString colonne, QString valeur, QString idm,
                             std::optional<int> idEdite, bool majuscules = false);

// A register's row withdrawn: asked first (the dialog `nomConfirmation`, "Confirmer la
// suppression" and the question), then marked withdrawn (status "1") by the server script or by
// `local` in the table, told by `succes`, and the list read again; a failure is told as
// "Erreur suppression: " and its reason.
struct Retrait {
    QString nomConfirmation, question, succes;
    QString script;                          // the server script, when the data live there
    std::function<QCoro::Task<>()> local;    // the write in the local table
    std::function<void(bool)> chargement;    // the list's loading state
    std::function<QCoro::Task<>()> recharger;
};
QCoro::Task<> retirerLigne(QWidget* ecran, bool enLigne, int id, Retrait r);

// A register's row added or changed, its values already checked: refused as `dejaPris` when
// `existe` finds the value held; else written by the server script or in the local table (an
// addition with a fresh key), told by `ajoute` or `modifie`, the form closed (`fini`) and the
// list read again. `occupe` holds the register busy (its list loading) while it runs; a failure
// is logged and told as "Erreur: " and its reason.
struct Enregistrement {
    std::optional<int> idEdite;   // the row changed; an addition when none
    QString script, table;
    QVariantMap ligne;            // the row the local table holds
    std::function<ChampsFormulaire(const QString& iu)> champsAjout;
    ChampsFormulaire champsModification;
    bool remplacer = false;       // the local addition replaces a row of the same key
    std::function<QCoro::Task<bool>()> existe;
    QString dejaPris, ajoute, modifie;
    std::function<void(bool)> occupe;
    std::function<void()> fini;
    std::function<QCoro::Task<>()> recharger;
};
QCoro::Task<> enregistrerLigne(QWidget* ecran, bool enLigne, Enregistrement e);
}
}
