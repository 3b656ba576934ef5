#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <optional>

namespace zolt {

// A build published by the product's server. Only the build number is compared; the version
// text is shown as received.
struct VersionDistante {
    QString version;
    qint64 build = 0;
    QString url;
    std::optional<QString> sha256;   // lower-case hexadecimal, present only when 64 characters long
    qint64 taille = 0;               // bytes; 0 or less: not given
    QString notes;
    bool obligatoire = false;
    qint64 buildMin = 0;             // 0 or less: no minimum
    QString date;
    QString canal = QStringLiteral("stable");

    // Never fails: a missing key takes its default.
    static VersionDistante fromJson(const QJsonObject& o);
    // A server that answered but has nothing published: build 0, never newer.
    static VersionDistante vide();

    // "3.3 Mo" below 10 Mo, "50 Mo" from 10 on; empty when no size is given.
    QString tailleLisible() const;

    bool operator==(const VersionDistante&) const = default;
};

// Result of a check by hand.
enum class EtatMaj { aJour, disponible, injoignable };

// What the update banner shows.
enum class MajPhase { proposition, telechargement, verification, pret, info };

// The whole content of the update banner; a new value replaces it all.
struct MajBandeau {
    MajPhase phase = MajPhase::info;
    std::optional<VersionDistante> version;
    bool obligatoire = false;
    QString message;
    std::optional<double> progression;   // 0..1; none: indeterminate
    bool viaStore = false;
};

// The installed identity of the program.
struct InfoPaquet {
    QString version;
    QString build;    // as text; buildDe() reads it
    QString source;   // the store that installed the program; empty when none
};

namespace maj {
// A whole decimal integer, from an integer value or its text; 0 otherwise (12.5 and "57a" give 0).
qint64 lireEntier(const QJsonValue& v);
// true for true, 1, "1", "true" and "oui" (exactly); false otherwise.
bool lireBooleen(const QJsonValue& v);
// The build number as an integer; 0 when it is not a whole decimal number.
qint64 buildDe(const InfoPaquet& info);
// n bytes as "5.5 Mo" (one decimal, a point).
QString mo(qint64 octets);
// The progress line of a download and its fraction (none without a total).
QString messageProgression(qint64 recus, qint64 total, std::optional<double>* fraction = nullptr);
// Reads "1.4.2+57" as version 1.4.2, build 57; a text without "+" is both the version and the build.
InfoPaquet lireVersionApplication(const QString& texte);
// An update link of the command line: begins with "zolt:" and contains "maj" (any case).
bool estLienMaj(const QString& argument);
// A download address the program follows: HTTPS, or plain HTTP to the loopback only.
bool adresseAutorisee(const QUrl& url);
// Package file of a build in the update folder.
QString nomPaquet(qint64 build);
}
}
