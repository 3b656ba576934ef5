#pragma once
#include <QObject>
#include <QString>

namespace zolt {

// A process-wide integer whose changes tell the screens that show stock to read it again.
class SignalStock : public QObject {
    Q_OBJECT
public:
    int valeur() const { return _valeur; }
    void definir(int v);
    void incrementer() { definir(_valeur + 1); }
signals:
    void change(int valeur);
private:
    int _valeur = 0;
};

// The e-mail warning counted in the inbox's unread number.
class PushService {
public:
    static void setEmailWarning(bool actif, const QString& message = {});
    static int unread();
    static void setUnread(int n);
    // The count recomputed from the preferences (the e-mail warning counts as one).
    static int compterNonLus();
    static SignalStock& stockSignal();
};
}
