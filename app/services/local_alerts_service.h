#pragma once
#include <QObject>
#include <QTimer>

namespace zolt {

// Desktop alerts of this device: the rows not yet sent (hours from 15:00 and 18:00), the
// morning stock alert (from 07:00) and the evening takings (from 19:00), each at most once a
// day, checked every 60 s and shown through the notifications channel.
class LocalAlertsService : public QObject {
    Q_OBJECT
public:
    static LocalAlertsService& instance();

    void reprogrammerAlertesPending(int enAttente);
    void reprogrammerAlerteMatin(const QString& texte);
    void reprogrammerAlerteRecettes(const QString& texte);

    // A notification shown at once (new inbox items), "ZOLT" for an empty title.
    void afficherMaintenantMac(const QString& titre, const QString& texte);

    // One look at the clock (the timer's work; tests call it with a set clock).
    void verifier();
    bool horlogeActive() const { return _horloge.isActive(); }
    int enAttente() const { return _enAttente; }
    void reinitialiser();

private:
    LocalAlertsService();
    void assurerHorloge();
    // Shows the alert once a day at its hour; the day mark is written before the display.
    void montrer(const QString& marque, int id, int heure, const QString& titre, const QString& texte);
    static bool afficher(int id, const QString& titre, const QString& texte);

    QTimer _horloge;
    int _enAttente = 0;
    QString _matin;
    QString _recettes;
};
}
