#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QObject>
#include "services/reveils.h"
#include <qcoro/qcorotask.h>

namespace zolt {

// The writes of the sales screens (a till's cart lines, a checkout's validation) while a long
// write holds the database (an import, an inventory's validation): each waits for its end
// without holding the event loop, then is made once, in the order it was asked, whichever screen
// asked it, so that a validation never comes before the lines tapped ahead of it. With no long
// write open and nothing waiting, a write is made at once, before the caller goes on.
// A write is data (a kind and its values), made by the applier its area registered with
// JournalAttente: one that waits is kept on disk, beside the database, before the screens say it
// will be made, so that a program killed meanwhile makes it, once, at its next start.
class EcrituresVentes : public QObject {
    Q_OBJECT
public:
    static EcrituresVentes& instance();

    // Makes the write of kind `genre` with `donnees` in its turn and gives what its applier gave
    // (nothing when a start's replay had already made it); its failure comes back to the caller.
    // The write is made even if the screen that asked it has closed meanwhile.
    static QCoro::Task<QJsonValue> ecrire(QString genre, QJsonObject donnees = {});
    // Resumes once every write asked before has been made (at once when none waits): for a
    // screen that reads the cart those writes change.
    static QCoro::Task<> attendreLesPrecedentes();
    // How many writes wait for their turn.
    static int enAttente() { return int(instance()._attente.size()); }
    // What a screen says while writes wait; empty when none does.
    static QString texteAttente(int n);

signals:
    void attenteChangee(int enAttente);

private:
    EcrituresVentes();
    QList<quint64> _attente;
    quint64 _dernier = 0;
    // Woken when a write was made: the next in line may go.
    Reveils _reveils{this};
};

// The status line of a sales screen while its writes wait: shown only then, spoken by a screen
// reader as it shows and as it changes (no fixed accessible name; its caption is its description).
class EtatEcrituresVentes : public QLabel {
    Q_OBJECT
public:
    explicit EtatEcrituresVentes(QWidget* parent = nullptr);

private:
    void suivre(int enAttente);
};
}
