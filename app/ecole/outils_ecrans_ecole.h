#pragma once
#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

class QAbstractItemModel;
class QDialog;
class QJsonArray;
class QLineEdit;
class QListView;
class QPushButton;
class QWidget;

namespace zolt {

class EcranModule;

// Pieces shared by the school's list screens.

// The search field of the bar, named for tests and screen readers by its hint.
QLineEdit* champRechercheEcole(const QString& indication);
// Back leaves for a new dashboard, whatever screen lay under this one.
void retourAuTableauDeBord(EcranModule* ecran);
// The narrow list of cards over a model.
QListView* vueCartesEcole(QAbstractItemModel* modele, const QString& nom, const QString& nomAccessible, QWidget* parent);
// A plain button named for tests, its text read by screen readers.
QPushButton* boutonEcole(const QString& texte, const QString& nom, QWidget* parent);
// The round "+" at the foot of a list.
QPushButton* boutonAjoutEcole(const QString& libelle, QWidget* parent);
// "Confirmer la suppression" with the question, "Annuler" and "Supprimer" (returned through
// `oui`); the dialog is not shown yet.
QDialog* dialogueSuppressionEcole(QWidget* parent, const QString& question, QPushButton** oui);
// Posts rows to an upload script ("/zolt/mob/" + script) under the form key, with `idm` and
// `idsuc`, within 10 s. Throws the French reason: "Aucune donnée à synchroniser !" for no row,
// "Erreur serveur : " and the status, or the server's message.
QCoro::Task<> envoyerLignesEcole(QString script, QString cle, QJsonArray lignes, QString idm, QString idsuc);
}
