#pragma once
#include <QString>

namespace zolt {

// Passwords that only have to be checked are kept as salted slow hashes (Argon2id, in the
// self-describing "$argon2id$..." form that carries its salt and costs).
class MotDePasse {
public:
    // Throws std::runtime_error when the hash cannot be made (out of memory).
    static QString hacher(const QString& clair);
    // True when the clear text matches the hash, whatever costs it was made with. A text that is
    // not a hash never matches.
    static bool verifier(const QString& clair, const QString& empreinte);
    static bool estEmpreinte(const QString& texte);

    // The costs new hashes are made with. The program always uses the interactive costs; the
    // test programs, which make hundreds of hashes, switch to the library's lowest costs at start.
    enum class Cout { Interactif, Minimal };
    static void choisirCout(Cout cout);
    static Cout coutChoisi();
};
}
