#pragma once
#include <QCborValue>
#include <QHash>
#include <QString>
#include <functional>

namespace zolt {

// The answer of a native service: a value, or an error code and text. A channel with no
// plug-in answers "non_implemente".
struct ReponseCanal {
    bool ok = false;
    QCborValue valeur;
    QString code;
    QString message;

    static ReponseCanal succes(const QCborValue& v = {}) { return {true, v, {}, {}}; }
    static ReponseCanal echec(const QString& code, const QString& message) { return {false, {}, code, message}; }
};

// Named channels between the application and the host's native services. Arguments and
// results cross as encoded CBOR, so neither side holds the other's objects.
class Canaux {
public:
    using Gestionnaire = std::function<QByteArray(const QString& methode, const QByteArray& arguments)>;

    static Canaux& instance();

    void enregistrer(const QString& canal, Gestionnaire gestionnaire);
    void retirer(const QString& canal);
    void toutRetirer();
    bool estEnregistre(const QString& canal) const;
    QStringList canaux() const;   // in the order they were registered

    ReponseCanal appeler(const QString& canal, const QString& methode, const QCborValue& arguments = {}) const;

    // Encoding shared by both sides.
    static QByteArray encoderReponse(const ReponseCanal& r);
    static ReponseCanal decoderReponse(const QByteArray& octets);

private:
    QHash<QString, Gestionnaire> _gestionnaires;
    QStringList _ordre;
};

// Convenience for plug-ins written in C++: wraps a function on decoded values.
Canaux::Gestionnaire gestionnaireCbor(std::function<ReponseCanal(const QString&, const QCborValue&)> f);

namespace canal {
inline constexpr const char* fichiers = "zolt/fichiers";
inline constexpr const char* vueWeb = "zolt/vue_web";
inline constexpr const char* clavier = "zolt/clavier";
inline constexpr const char* notifications = "zolt/notifications";
inline constexpr const char* geolocalisation = "zolt/geolocalisation";
inline constexpr const char* images = "zolt/images";
inline constexpr const char* ouvrirFichier = "zolt/ouvrir_fichier";
inline constexpr const char* dossiers = "zolt/dossiers";
inline constexpr const char* preferences = "zolt/preferences";
inline constexpr const char* sqlite = "zolt/sqlite";
inline constexpr const char* liens = "zolt/liens";
inline constexpr const char* audio = "zolt/audio";
inline constexpr const char* camera = "zolt/camera";
inline constexpr const char* appareil = "zolt/appareil";
inline constexpr const char* reseau = "zolt/reseau";
inline constexpr const char* paquet = "zolt/paquet";
inline constexpr const char* rendusPdf = "zolt/rendu_pdf";
inline constexpr const char* impression = "zolt/impression";
inline constexpr const char* partage = "zolt/partage";
inline constexpr const char* scanner = "zolt/scanner";
}
}
