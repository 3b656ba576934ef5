#pragma once
#include <QString>

namespace zolt {

// The local copy of a branch's live catalogue into another branch of the merchant.
namespace copie_catalogue {

struct Resultat {
    int source = 0;    // live products of the source that have a barcode
    int copies = 0;
    int ignores = 0;   // source - copies: already in the target (or a second row of a barcode)
};

// One row per barcode (the lowest id), for each barcode the target holds no live row of: every
// column of the table but id, with no stock (qte, tot_pa, tot_pv 0), the target branch, a copy
// key and the upload flag "no". All rows or none are written.
Resultat copier(const QString& idm, const QString& source, const QString& cible, qint64 secondes);
}
}
