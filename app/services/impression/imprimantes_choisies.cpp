/*
 * Keeps the printer names in one shared object, filled from the preferences, and signals each one
 * separately when its text changes.
 */
#include "services/impression/imprimantes_choisies.h"
#include "services/preferences_service.h"

namespace zolt {

ImprimantesChoisies& ImprimantesChoisies::instance()
{
    static ImprimantesChoisies i;
    return i;
}

// Stored before the signal, so a slot that calls recu() reads the new value.
void ImprimantesChoisies::setRecu(const QString& v) { if (v != _recu) { _recu = v; emit recuChange(); } }
void ImprimantesChoisies::setDocument(const QString& v) { if (v != _document) { _document = v; emit documentChange(); } }
void ImprimantesChoisies::setEtiquette(const QString& v) { if (v != _etiquette) { _etiquette = v; emit etiquetteChange(); } }

void ImprimantesChoisies::charger()
{
    try {
        auto& p = PreferencesService::instance().init();
        auto& i = instance();
        // All three are read before the first setter runs: a read that throws leaves no
        // half-updated choice.
        const QString recu = p.texte(QStringLiteral("imprimante_recu"));
        const QString etiquette = p.texte(QStringLiteral("imprimante_etiquette"));
        const QString document = p.texte(QStringLiteral("imprimante_document"));
        i.setRecu(recu);
        i.setEtiquette(etiquette);
        i.setDocument(document);
    } catch (...) {
    }
}
}
