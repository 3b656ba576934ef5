#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolt::fuzz {

// One fuzz target: takes any bytes, stops the process (abort) when what it checks does not hold.
struct Cible {
    const char* nom;   // also the folder of its kept inputs: fuzz/regressions/<nom>/
    int (*essayer)(const uint8_t* donnees, size_t taille);
};

// A printer's HTTP answer, fed whole and in pieces: both readings must agree and stay within
// the limits.
int reponseHttp(const uint8_t* donnees, size_t taille);
// An IPP answer read by the printer client.
int reponseIpp(const uint8_t* donnees, size_t taille);

// A spreadsheet file read as a workbook, and as comma- or semicolon-separated text: rows of
// trimmed cells, or a refusal of the reader's own kinds, never anything else.
int tableurXlsx(const uint8_t* donnees, size_t taille);
int tableurCsv(const uint8_t* donnees, size_t taille);
// A table written as a workbook and read back: the same rows of trimmed cells, control
// characters included, or a refusal of the reader's own kinds for a text a workbook cannot carry.
int tableurAllerRetour(const uint8_t* donnees, size_t taille);
// The learners' and the subscribers' imports on any file (its first byte chooses CSV or
// workbook): records of their own fields within the field cap, or a refusal of the reader's own
// kinds; a subscribers' file never asks more prestations than an import may create.
int tableurApprenants(const uint8_t* donnees, size_t taille);
int tableurAbonnes(const uint8_t* donnees, size_t taille);

// The server's JSON answer to a batch of uploaded rows: only ids of the batch are acknowledged,
// each once; a batch nothing was said of fails, in French.
int reponseLot(const uint8_t* donnees, size_t taille);

// A bundle of card templates imported into an empty folder: a refusal of its own kind, or
// templates whose backgrounds are files written directly in that folder; what it gives is
// carried again by a new bundle unchanged.
int paquetModelesCarte(const uint8_t* donnees, size_t taille);

const std::vector<Cible>& cibles();
}
