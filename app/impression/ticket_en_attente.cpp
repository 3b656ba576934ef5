/*
 * Keeps one small JSON record of a ticket per idm in the preferences, so that it can be offered
 * again within twelve hours. poserTicketEnAttente writes it, retirerTicketEnAttente removes it,
 * and ticketEnAttente reads it back, deleting it when it is out of date or has no number.
 * Exceptions from the store are swallowed and readers then return nullopt, so a caller cannot tell
 * an error from an absent record.
 */
#include "impression/ticket_en_attente.h"
#include "plateforme/horloge.h"
#include "services/preferences_service.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace zolt {

// The first three texts come from the store, the date from the clock at the moment of the call.
// The client may be empty; the other two stored texts may not.
std::optional<TicketAProteger> TicketAProteger::depuisPreferences()
{
    try {
        auto& p = PreferencesService::instance().init();
        TicketAProteger t{p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("facture")), p.texte(QStringLiteral("client")),
                          Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm"))};
        if (t.idm.isEmpty() || t.numero.isEmpty()) return std::nullopt;
        return t;
    } catch (...) {
        return std::nullopt;
    }
}

bool TicketEnAttente::encoreUtile() const
{
    // The limit is exclusive: 11 h 59 min still counts, 12 h exactly does not. A timestamp ahead
    // of the clock gives a negative age and counts too.
    return horodatage.msecsTo(Horloge::maintenant()) < 12LL * 3600 * 1000;
}

QString cleTicketEnAttente(const QString& idm) { return QStringLiteral("ticket_en_attente_") + idm; }

void poserTicketEnAttente(const QString& idm, const QString& client, const QString& date, const QString& numero)
{
    if (idm.isEmpty() || numero.isEmpty()) return;
    try {
        // Written by hand so that the record keeps its field order (QJsonObject sorts keys).
        auto chaine = [](const QString& t) { return QJsonDocument(QJsonArray{t}).toJson(QJsonDocument::Compact).mid(1).chopped(1); };
        // chaine borrows the JSON escaping by wrapping the text in an array and cutting off the
        // brackets: F12 becomes ["F12"], then "F12" with its quotes.
        const QByteArray json = "{\"numero\":" + chaine(numero) + ",\"client\":" + chaine(client) + ",\"date\":" + chaine(date) +
                                ",\"ms\":" + QByteArray::number(Horloge::msDepuisEpoque()) + "}";
        PreferencesService::instance().init().setString(cleTicketEnAttente(idm), QString::fromUtf8(json));
    } catch (...) {
    }
}

void retirerTicketEnAttente(const QString& idm)
{
    if (idm.isEmpty()) return;
    try {
        PreferencesService::instance().init().remove(cleTicketEnAttente(idm));
    } catch (...) {
    }
}

namespace {
// A JSON value written as text, as a string interpolation would: null and missing give "".
QString enTexte(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers are written in full: 1234567 stays so, where the plain double form would
        // give 1.23457e+06. The 1e15 bound keeps the cast within qint64.
        return d == std::floor(d) && std::abs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
    case QJsonValue::Object: return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                                                  : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default: return {};
    }
}
}

std::optional<TicketEnAttente> ticketEnAttente(const QString& idm)
{
    if (idm.isEmpty()) return std::nullopt;
    try {
        auto& p = PreferencesService::instance().init();
        const QString cle = cleTicketEnAttente(idm);
        const QString texte = p.texte(cle);
        if (texte.isEmpty()) return std::nullopt;
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(texte.toUtf8(), &e);
        if (e.error != QJsonParseError::NoError || doc.isNull()) {
            // A value that is not JSON at all is left in place (and never offered); a lone JSON
            // number or text is valid JSON but no record, and goes.
            const QJsonDocument seul = QJsonDocument::fromJson("[" + texte.toUtf8() + "]", &e);
            // 42 becomes [42], one element, and is removed; 1,2 becomes two elements and stays.
            if (e.error == QJsonParseError::NoError && seul.array().size() == 1) p.remove(cle);
            return std::nullopt;
        }
        const QJsonObject o = doc.object();
        if (doc.isObject() && !enTexte(o.value(QStringLiteral("numero"))).isEmpty()) {
            const QJsonValue ms = o.value(QStringLiteral("ms"));
            // A missing or non-numeric ms counts as 0, a moment in 1970, so the record is out of
            // date and is removed below.
            const double v = ms.isDouble() ? ms.toDouble() : 0;
            TicketEnAttente t{enTexte(o.value(QStringLiteral("numero"))), enTexte(o.value(QStringLiteral("client"))),
                              enTexte(o.value(QStringLiteral("date"))),
                              QDateTime::fromMSecsSinceEpoch(std::isfinite(v) ? qint64(std::trunc(v)) : 0)};
            if (t.encoreUtile()) return t;
        }
        p.remove(cle);
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}
}
