/*
 * Turns the server's answer to an uploaded batch into acknowledged ids, rejections and an error
 * text. The body must parse, report success and hold well-typed lists before any id is read; the
 * ids are then checked against those sent, so an answer cannot settle a row outside the batch.
 */
#include "services/reponse_lot.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace zolt {

std::optional<qint64> idAcquitte(const QJsonValue& v)
{
    if (v.isDouble()) {
        // Below 9e15 a double holds every integer exactly, so no id is rounded to a neighbour.
        // 12.0 gives 12; 12.5 gives none.
        const double d = v.toDouble();
        // Range first: converting a double outside the integers' range is undefined.
        if (std::abs(d) < 9e15 && d == std::trunc(d)) return qint64(d);
        return std::nullopt;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        // The whole text must be a number: " 42 " gives 42, while "42a" and an empty text give
        // none.
        if (ok) return n;
    }
    return std::nullopt;
}

QString erreurJsonFrancaise(const QJsonParseError& e)
{
    QString quoi;
    switch (e.error) {
    case QJsonParseError::UnterminatedObject: quoi = QStringLiteral("objet non terminé"); break;
    case QJsonParseError::MissingNameSeparator: quoi = QStringLiteral("« : » manquant"); break;
    case QJsonParseError::UnterminatedArray: quoi = QStringLiteral("tableau non terminé"); break;
    case QJsonParseError::MissingValueSeparator: quoi = QStringLiteral("« , » manquante"); break;
    case QJsonParseError::IllegalValue: quoi = QStringLiteral("valeur illégale"); break;
    case QJsonParseError::TerminationByNumber: quoi = QStringLiteral("fin inattendue dans un nombre"); break;
    case QJsonParseError::IllegalNumber: quoi = QStringLiteral("nombre illisible"); break;
    case QJsonParseError::IllegalEscapeSequence: quoi = QStringLiteral("échappement invalide"); break;
    case QJsonParseError::IllegalUTF8String: quoi = QStringLiteral("texte UTF-8 invalide"); break;
    case QJsonParseError::UnterminatedString: quoi = QStringLiteral("texte non terminé"); break;
    case QJsonParseError::MissingObject: quoi = QStringLiteral("valeur manquante après une virgule"); break;
    case QJsonParseError::DeepNesting: quoi = QStringLiteral("imbrication trop profonde"); break;
    case QJsonParseError::DocumentTooLarge: quoi = QStringLiteral("document trop volumineux"); break;
    case QJsonParseError::GarbageAtEnd: quoi = QStringLiteral("texte en trop après la fin"); break;
    case QJsonParseError::NoError: quoi = QStringLiteral("aucune erreur"); break;
    }
    return QStringLiteral("réponse JSON illisible (%1, position %2)").arg(quoi).arg(e.offset);
}

LectureLot lireReponseLot(const QByteArray& corps, const QSet<qint64>& envoyes)
{
    LectureLot l;
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(corps, &pe);
    if (pe.error != QJsonParseError::NoError) {
        l.erreur = erreurJsonFrancaise(pe);
        return l;
    }
    const QJsonObject o = doc.object();
    // An array at the top level is valid JSON but has no status, and gets the generic message.
    if (!doc.isObject() || o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
        const QString m = doc.isObject() ? o.value(QStringLiteral("message")).toString() : QString();
        l.erreur = m.isEmpty() ? QStringLiteral("réponse invalide") : m;
        return l;
    }
    const QJsonValue acked = o.value(QStringLiteral("acked"));
    const QJsonValue rejected = o.value(QStringLiteral("rejected"));
    // A missing or null list counts as empty; any other type fails the batch before a single id is
    // taken.
    if ((!acked.isUndefined() && !acked.isNull() && !acked.isArray()) || (!rejected.isUndefined() && !rejected.isNull() && !rejected.isArray())) {
        l.erreur = QStringLiteral("réponse invalide");
        return l;
    }
    QSet<qint64> vus;
    // With 1, 2 and 3 sent, an acked list of 1, "2", 2 and 9 gives 1 and 2: the repeat and the
    // unknown id are dropped, and 3 is not reported as stored.
    for (const auto& v : acked.toArray())
        if (const auto id = idAcquitte(v); id && envoyes.contains(*id) && !vus.contains(*id)) {
            vus.insert(*id);
            l.acquittes << *id;
        }
    for (const auto& v : rejected.toArray()) {
        if (!v.isObject()) continue;
        const auto id = idAcquitte(v.toObject().value(QStringLiteral("_lid")));
        // The whole object is kept, not just its id, so the reason stays available to the caller.
        if (id && envoyes.contains(*id)) l.rejets.append(v);
    }
    // Tested after the filtering: three rows sent and only the unknown id 9 acknowledged is a
    // failure. An empty batch has nothing to acknowledge and is not one.
    if (l.acquittes.isEmpty() && l.rejets.isEmpty() && !envoyes.isEmpty())
        l.erreur = QStringLiteral("le serveur n'a acquitté aucune ligne du lot");
    return l;
}
}
