/*
 * Holds the chosen printer identifiers in one shared object and keeps them in step with the
 * preferences. Loading and choosing both go through the setters, so a signal leaves when a value
 * really changes. Two parsers read the paper size that an identifier may carry in its text.
 */
#include "impression/imprimantes_choisies.h"
#include "plateforme/journal.h"
#include "services/preferences_service.h"
#include <QRegularExpression>

namespace zolt {

ImprimantesChoisies& ImprimantesChoisies::instance()
{
    static ImprimantesChoisies i;
    return i;
}

QString ImprimantesChoisies::pour(UsageImpression usage) const
{
    switch (usage) {
    case UsageImpression::recu: return _recu;
    case UsageImpression::document: return _document;
    case UsageImpression::etiquette: return _etiquette;
    }
    return {};
}

// The comparison matters because charger() runs before each routed print: an unchanged choice must
// not make listeners redraw.
void ImprimantesChoisies::setRecu(const QString& v) { if (v != _recu) { _recu = v; emit recuChange(); } }
void ImprimantesChoisies::setDocument(const QString& v) { if (v != _document) { _document = v; emit documentChange(); } }
void ImprimantesChoisies::setEtiquette(const QString& v) { if (v != _etiquette) { _etiquette = v; emit etiquetteChange(); } }

void ImprimantesChoisies::charger()
{
    try {
        auto& p = PreferencesService::instance().init();
        auto& i = instance();
        // The three values are read before the first setter runs, so a read that throws cannot
        // leave a mix of old and new choices.
        const QString recu = p.texte(QString::fromLatin1(cleRecu));
        const QString etiquette = p.texte(QString::fromLatin1(cleEtiquette));
        const QString document = p.texte(QString::fromLatin1(cleDocument));
        i.setRecu(recu);
        i.setEtiquette(etiquette);
        i.setDocument(document);
    } catch (...) {
    }
}

namespace {
void stocker(const char* cle, const QString& identifiant)
{
    try {
        // A write reported as failed is logged; one that throws is dropped silently. In both cases
        // the value set before this call remains in memory.
        if (!PreferencesService::instance().init().setString(QString::fromLatin1(cle), identifiant))
            journal(QStringLiteral("⚠️ [Impression] Choix d'imprimante gardé pour cette session seulement (%1)").arg(QString::fromLatin1(cle)));
    } catch (...) {
    }
}
}

void ImprimantesChoisies::choisirRecu(const QString& id)
{
    instance().setRecu(id);
    stocker(cleRecu, id);
}

void ImprimantesChoisies::choisirDocument(const QString& id)
{
    instance().setDocument(id);
    stocker(cleDocument, id);
}

void ImprimantesChoisies::choisirEtiquette(const QString& id)
{
    instance().setEtiquette(id);
    stocker(cleEtiquette, id);
}

std::optional<TailleEtiquette> ImprimantesChoisies::formatDe(const QString& identifiant)
{
    // The tag may stand anywhere in the identifier. "E-50x30mm" gives 50 and 30; "E-50.5x30mm"
    // does not match, since the pattern takes whole numbers.
    static const QRegularExpression re(QStringLiteral("E-(\\d+)x(\\d+)mm"));
    const auto m = re.match(identifiant);
    if (!m.hasMatch()) return std::nullopt;
    bool okL = false, okH = false;
    const double l = m.captured(1).toDouble(&okL);
    const double h = m.captured(2).toDouble(&okH);
    if (!okL || !okH) return std::nullopt;
    return TailleEtiquette{l, h};
}

std::optional<int> ImprimantesChoisies::rouleauDe(const QString& identifiant)
{
    static const QRegularExpression re(QStringLiteral("R-(\\d+)mm"));
    const auto m = re.match(identifiant);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    // "R-80mm" gives 80. A run of digits too long for an int makes the conversion fail, and the
    // result is empty as if there were no tag.
    const int n = m.captured(1).toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

void ImprimantesChoisies::reinitialiser()
{
    // Goes through the setters, so listeners hear of each choice that was not already empty.
    setRecu({});
    setDocument({});
    setEtiquette({});
}
}
