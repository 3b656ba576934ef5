#pragma once
#include "services/sqlite_db.h"
#include <QDate>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

class QAbstractItemModel;
class QDialog;
class QJsonArray;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zolt {

class EcranModule;

// Pieces shared by the school's list screens.

// The search field of the bar, named for tests and screen readers by its hint.
QLineEdit* champRechercheEcole(const QString& indication);
// Back leaves for a new dashboard, whatever screen lay under this one.
void retourAuTableauDeBord(EcranModule* ecran);
// The bar's menu "Importer les " / "Exporter les " + the plural, opening the synchronisation
// screen on its import (1) or export (0) tab.
void menuSynchroEcole(EcranModule* ecran, const QString& nomMenu, const QString& pluriel);
// The narrow list of cards over a model.
QListView* vueCartesEcole(QAbstractItemModel* modele, const QString& nom, const QString& nomAccessible, QWidget* parent);
// A plain button named for tests, its text read by screen readers.
QPushButton* boutonEcole(const QString& texte, const QString& nom, QWidget* parent);
// The thin bar that runs while a screen waits, named for tests.
QProgressBar* barreAttenteEcole(const QString& nom, QWidget* parent, int hauteur = 4);
// The round "+" at the foot of a list.
QPushButton* boutonAjoutEcole(const QString& libelle, QWidget* parent);
// "Confirmer la suppression" with the question, "Annuler" and "Supprimer" (returned through
// `oui`); the dialog is not shown yet.
QDialog* dialogueSuppressionEcole(QWidget* parent, const QString& question, QPushButton** oui);
// A question with a "no" and a "yes" button: "yes" accepts the dialog, "no" rejects it; named
// for tests ("boutonNon", "boutonOui"; the question "questionDialogue"). Shown at once.
QDialog* dialogueQuestionEcole(QWidget* parent, const QString& nom, const QString& titre, const QString& question, const QString& non,
                               const QString& oui, bool ouiRouge = false);
// A French calendar from `premier` to 2100-01-01 opened on `depart` (today when invalid); a
// chosen day closes it and goes to `choisi`.
void choisirDateEcole(QWidget* parent, QDate depart, QDate premier, const std::function<void(QDate)>& choisi);
// The `nom` of school-year rows, empty and repeated ones left out, latest name first.
QStringList nomsAnneesDecroissants(const Lignes& annees);
// Posts rows to an upload script ("/zolt/mob/" + script) under the form key, with `idm` and
// `idsuc`, within 10 s. Throws the French reason: "Aucune donnée à synchroniser !" for no row,
// "Erreur serveur : " and the status, or the server's message.
QCoro::Task<> envoyerLignesEcole(QString script, QString cle, QJsonArray lignes, QString idm, QString idsuc);
}
