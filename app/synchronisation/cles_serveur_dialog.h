#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zolt {

// "Clés du serveur": the access keys of the server's stock maintenance requests and of the data
// reset's purges, typed in and kept in the credential store. A stored key is never shown back: the dialog only says
// whether one is set, and an empty field keeps it.
class ClesServeurDialog : public QDialog {
    Q_OBJECT
public:
    explicit ClesServeurDialog(QWidget* parent = nullptr);

    // Where the purge key of the data reset is kept in the credential store.
    static constexpr const char* secretClePurge = "cle_purge_donnees";

    // The form a key must have: letters and digits in groups joined by dashes (capital
    // letters only for the cache key).
    static bool cleValide(const QString& cle, bool majusculesSeulement);

private:
    void enregistrer();

    QLineEdit* _reancrage;
    QLineEdit* _cache;
    QLineEdit* _purge;
    QLabel* _etatReancrage;
    QLabel* _etatCache;
    QLabel* _etatPurge;
    QLabel* _erreur;
    QPushButton* _enregistrer;
};

// Opens the dialog above the screen.
void ouvrirClesServeur(QWidget* ecran);
}
