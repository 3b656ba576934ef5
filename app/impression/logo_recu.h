#pragma once
#include <QImage>

namespace zolt {

// The company logo that receipts print: the first of logo.png, logo.jpg and logo.jpeg that
// decodes, in the folder "img" of the documents folder (where the company profile saves it),
// then in the folder "img" of the program's data folder. A null image when there is none: a
// receipt without a logo is never an error.
QImage lireLogoRecu();
// The logo the transport and gym receipts print: img/logo.* in the program's data folder only;
// null when there is none or it does not read ("Erreur loadLogo: " and why on the console).
QImage lireLogoDonnees();
}
