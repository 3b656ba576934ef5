#pragma once
#include "impression/usage_impression.h"
#include <QObject>
#include <QString>
#include <optional>

namespace zolt {

// A label size read from a printer identifier, in millimetres.
struct TailleEtiquette {
    double largeur = 0;
    double hauteur = 0;
    bool operator==(const TailleEtiquette&) const = default;
};

// The printers chosen on this workstation for receipts, documents and labels. Empty text: the
// system print dialog; "ipp://…": a network printer reached directly; anything else: a printer
// reached through the system dialog. Listeners are told at each change, whoever made it.
class ImprimantesChoisies : public QObject {
    Q_OBJECT
public:
    static ImprimantesChoisies& instance();
    QString recu() const { return _recu; }
    QString document() const { return _document; }
    QString etiquette() const { return _etiquette; }
    QString pour(UsageImpression usage) const;
    void setRecu(const QString& v);
    void setDocument(const QString& v);
    void setEtiquette(const QString& v);

    // Reads the three preferences; a missing key gives the empty text, any store error leaves
    // the values as they were.
    static void charger();
    // Set the use's printer at once (listeners redraw), then store it. A failed write is
    // swallowed: the choice stays in memory for the run.
    static void choisirRecu(const QString& identifiant);
    static void choisirDocument(const QString& identifiant);
    static void choisirEtiquette(const QString& identifiant);

    // The label tag "E-<w>x<h>mm" and the roll tag "R-<n>mm" that an identifier may carry.
    static std::optional<TailleEtiquette> formatDe(const QString& identifiant);
    static std::optional<int> rouleauDe(const QString& identifiant);

    static constexpr const char* cleRecu = "imprimante_recu";
    static constexpr const char* cleDocument = "imprimante_document";
    static constexpr const char* cleEtiquette = "imprimante_etiquette";

    // Tests: back to the state of a fresh process.
    void reinitialiser();

signals:
    void recuChange();
    void documentChange();
    void etiquetteChange();

private:
    QString _recu, _document, _etiquette;
};
}
