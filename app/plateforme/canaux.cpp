/*
 * Routes calls by channel name to registered handlers, with arguments and answers crossing as CBOR
 * bytes. appeler() encodes the arguments, runs the handler and decodes its answer; a missing
 * channel or a std::exception comes back as a failed ReponseCanal. The handler table and the list
 * of names change together, because a hash keeps no order.
 */
#include "plateforme/canaux.h"
#include <QCborMap>

namespace zolt {

Canaux& Canaux::instance()
{
    static Canaux c;
    return c;
}

void Canaux::enregistrer(const QString& canal, Gestionnaire gestionnaire)
{
    // Registering a name again replaces its handler but keeps its place: A, B, then A again still
    // lists A, B.
    if (!_gestionnaires.contains(canal))
        _ordre.append(canal);
    _gestionnaires.insert(canal, std::move(gestionnaire));
}

void Canaux::retirer(const QString& canal)
{
    _gestionnaires.remove(canal);
    _ordre.removeAll(canal);
}

void Canaux::toutRetirer()
{
    _gestionnaires.clear();
    _ordre.clear();
}

bool Canaux::estEnregistre(const QString& canal) const { return _gestionnaires.contains(canal); }
QStringList Canaux::canaux() const { return _ordre; }

ReponseCanal Canaux::appeler(const QString& canal, const QString& methode, const QCborValue& arguments) const
{
    const auto it = _gestionnaires.constFind(canal);
    if (it == _gestionnaires.constEnd())
        return ReponseCanal::echec(QStringLiteral("non_implemente"), QStringLiteral("Service non disponible sur cet appareil"));
    try {
        return decoderReponse((*it)(methode, arguments.toCbor()));
    } catch (const std::exception& e) {
        return ReponseCanal::echec(QStringLiteral("erreur"), QString::fromUtf8(e.what()));
    }
}

QByteArray Canaux::encoderReponse(const ReponseCanal& r)
{
    QCborMap m;
    m.insert(QStringLiteral("ok"), r.ok);
    if (r.ok)
        m.insert(QStringLiteral("valeur"), r.valeur);
    else {
        m.insert(QStringLiteral("code"), r.code);
        m.insert(QStringLiteral("message"), r.message);
    }
    return m.toCborValue().toCbor();
}

ReponseCanal Canaux::decoderReponse(const QByteArray& octets)
{
    // Bytes that do not decode to a map give an empty one, so "ok" reads false and the result is a
    // failure with code "erreur" and an empty message.
    const QCborMap m = QCborValue::fromCbor(octets).toMap();
    if (m.value(QStringLiteral("ok")).toBool())
        return ReponseCanal::succes(m.value(QStringLiteral("valeur")));
    const QString code = m.value(QStringLiteral("code")).toString();
    return ReponseCanal::echec(code.isEmpty() ? QStringLiteral("erreur") : code, m.value(QStringLiteral("message")).toString());
}

Canaux::Gestionnaire gestionnaireCbor(std::function<ReponseCanal(const QString&, const QCborValue&)> f)
{
    // f is moved into the closure, so the handler owns it for as long as it stays registered.
    return [f = std::move(f)](const QString& methode, const QByteArray& arguments) {
        return Canaux::encoderReponse(f(methode, QCborValue::fromCbor(arguments)));
    };
}
}
