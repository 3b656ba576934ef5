/*
 * Gives libFuzzer its entry point, passing the bytes unchanged to `tableurApprenants`.
 */
#include "cibles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille) { return zolt::fuzz::tableurApprenants(donnees, taille); }
