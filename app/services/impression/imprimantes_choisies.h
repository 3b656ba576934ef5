#pragma once
#include <QObject>
#include <QString>

namespace zolt {

// The printers chosen for receipts, documents and labels (empty text: the system dialog).
class ImprimantesChoisies : public QObject {
    Q_OBJECT
public:
    static ImprimantesChoisies& instance();
    QString recu() const { return _recu; }
    QString document() const { return _document; }
    QString etiquette() const { return _etiquette; }
    void setRecu(const QString& v);
    void setDocument(const QString& v);
    void setEtiquette(const QString& v);
    // Reads the three preferences; any error leaves the values as they were.
    static void charger();
signals:
    void recuChange();
    void documentChange();
    void etiquetteChange();
private:
    QString _recu, _document, _etiquette;
};
}
