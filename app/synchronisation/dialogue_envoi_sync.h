#pragma once
#include "services/sync_registry.h"
#include "services/sync_status.h"
#include <QDialog>
#include <QTimer>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace zolt {

// "Envoi des données en ligne": starts an upload and follows it table by table from the
// upload status; "Annuler" asks the pass to stop, "Réduire" lets it go on; once finished, a
// table whose upload failed, was rejected or cancelled can be sent again.
class DialogueEnvoiSync : public QDialog {
    Q_OBJECT
public:
    using Lanceur = std::function<QCoro::Task<>()>;
    DialogueEnvoiSync(QWidget* parent, Lanceur lanceur);

    enum class Etat { Attente, Annule, Echec, Rejete, RienAEnvoyer, Envoye };
    static Etat etatDe(const std::optional<QString>& resume);
    static bool relancable(Etat e) { return e == Etat::Annule || e == Etat::Echec || e == Etat::Rejete; }
    bool termine() const { return _termine; }

private:
    void surStatut(const SyncStatus& s);
    void redessiner();
    void relancerSelection();

    Lanceur _lanceur;
    bool _demarre = false;
    bool _termine = false;
    QList<SyncSpec> _tables;
    QTimer _quatreSecondes;
    QProgressBar* _barre;
    QLabel* _legende;
    QListWidget* _lignes;
    QPushButton* _annuler;
    QPushButton* _reduire;
    QPushButton* _fermer;
    QPushButton* _relancer;
};

// Shows the dialog over the screen and returns once it is closed (the upload may go on).
QCoro::Task<> montrerDialogueEnvoiSync(QWidget* contexte, DialogueEnvoiSync::Lanceur lanceur = {});
}
