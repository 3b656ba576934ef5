// The IPP messages themselves, apart from the network: what the client writes and how it reads a
// printer's answer (also run by the fuzz targets, which link nothing else).
#include "impression/imprimantes_reseau.h"
#include <QtEndian>

namespace zolt {


QByteArray ImprimantesReseau::requete(quint16 op, quint32 idRequete, const QList<AttributIpp>& attributs)
{
    QByteArray m;
    auto u16 = [&](quint16 v) {
        m.append(char(v >> 8));
        m.append(char(v & 0xFF));
    };
    m.append(char(1));
    m.append(char(1));
    u16(op);
    u16(quint16(idRequete >> 16));
    u16(quint16(idRequete & 0xFFFF));
    m.append(char(0x01));
    for (const AttributIpp& a : attributs) {
        // Lengths are two bytes: a longer name or value is cut rather than corrupting the message.
        const QByteArray nom = a.nom.toUtf8().left(0xFFFF);
        const QByteArray valeur = a.valeur.toUtf8().left(0xFFFF);
        m.append(char(a.tag));
        u16(quint16(nom.size()));
        m.append(nom);
        u16(quint16(valeur.size()));
        m.append(valeur);
    }
    m.append(char(0x03));
    return m;
}

QList<AttributIpp> ImprimantesReseau::operation(const QString& uriImprimante)
{
    return {{0x47, QStringLiteral("attributes-charset"), QStringLiteral("utf-8")},
            {0x48, QStringLiteral("attributes-natural-language"), QStringLiteral("fr")},
            {0x45, QStringLiteral("printer-uri"), uriImprimante}};
}

ReponseIpp ImprimantesReseau::lireReponse(const QByteArray& b)
{
    const qsizetype n = b.size();
    if (n < 8) throw ErreurFormatIpp("Réponse IPP trop courte.");
    auto octet = [&](qsizetype i) { return int(quint8(b.at(i))); };
    ReponseIpp r;
    r.statut = octet(2) * 256 + octet(3);
    QString dernier;
    qsizetype i = 8;
    while (i < n) {
        const int tag = octet(i);
        if (tag == 0x03) break;
        if (tag < 0x10) {   // a group delimiter
            ++i;
            continue;
        }
        if (n - i < 3) break;
        const int lnom = octet(i + 1) * 256 + octet(i + 2);
        qsizetype p = i + 3;
        if (p + lnom > n) break;
        const QString nom = QString::fromUtf8(b.constData() + p, lnom);
        p += lnom;
        if (p + 2 > n) break;
        const int lval = octet(p) * 256 + octet(p + 1);
        p += 2;
        if (p + lval > n) break;
        const QByteArray valeur = b.mid(p, lval);
        i = p + lval;
        const QString cle = nom.isEmpty() ? dernier : nom;
        dernier = cle;
        QString texte;
        if (tag == 0x21 || tag == 0x23) {
            texte = lval == 4 ? QString::number(qFromBigEndian<qint32>(valeur.constData())) : QString();
        } else if (tag == 0x22) {
            texte = lval >= 1 && valeur.at(0) != 0 ? QStringLiteral("true") : QStringLiteral("false");
        } else if (tag >= 0x40) {
            texte = QString::fromUtf8(valeur);
        } else {
            continue;   // out-of-band values, octet strings, dates, ranges, collections
        }
        r.attributs[cle].append(texte);
    }
    return r;
}
}
