#pragma once
#include "services/pdf/mise_en_page_pdf.h"

namespace zolt::tresorerie {

// A text style of the cash-desk documents: black, at the size, weight and alignment given.
inline StyleTexte stylePdf(double taille, bool gras = false, Qt::Alignment alignement = Qt::AlignLeft)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.alignement = alignement;
    return s;
}
}
