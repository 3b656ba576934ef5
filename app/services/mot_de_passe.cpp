/*
 * Makes and checks password hashes through libsodium, whose initialisation comes before the first
 * hash or check. The cost setting is shared by the whole process and read when a hash is made; a
 * check takes its costs from the hash text itself.
 */
#include "services/mot_de_passe.h"
#include <sodium.h>
#include <atomic>
#include <stdexcept>

namespace zolt {
namespace {
void initialiser()
{
    // The static local runs sodium_init once, even with several threads calling; a failed result
    // is kept, so later calls throw too.
    static const int etat = sodium_init();
    if (etat < 0) throw std::runtime_error("libsodium indisponible");
}

std::atomic<MotDePasse::Cout> coutActuel{MotDePasse::Cout::Interactif};

struct Couts {
    unsigned long long operations;
    size_t memoire;
};

Couts couts()
{
    if (coutActuel.load() == MotDePasse::Cout::Minimal) return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}
}

void MotDePasse::choisirCout(Cout cout) { coutActuel.store(cout); }

MotDePasse::Cout MotDePasse::coutChoisi() { return coutActuel.load(); }

QString MotDePasse::hacher(const QString& clair)
{
    initialiser();
    const QByteArray octets = clair.toUtf8();
    const Couts c = couts();
    char sortie[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(sortie, octets.constData(), quint64(octets.size()), c.operations, c.memoire) != 0)
        throw std::runtime_error("hachage du mot de passe impossible");
    return QString::fromLatin1(sortie);
}

bool MotDePasse::estEmpreinte(const QString& texte) { return texte.startsWith(QLatin1String("$argon2id$")); }

bool MotDePasse::verifier(const QString& clair, const QString& empreinte)
{
    if (!estEmpreinte(empreinte)) return false;
    initialiser();
    const QByteArray h = empreinte.toLatin1();
    // A hash and its closing zero fit in crypto_pwhash_STRBYTES, so longer text is refused before
    // the library reads it.
    if (h.size() >= crypto_pwhash_STRBYTES) return false;
    const QByteArray octets = clair.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), octets.constData(), quint64(octets.size())) == 0;
}
}
