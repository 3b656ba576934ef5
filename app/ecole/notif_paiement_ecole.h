#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace zolt {

// Tells the learner's guardian of a school fee payment: a push notice through the server, then an
// SMS when the school sends them. Never fails its caller: every failure is written to the console.
QCoro::Task<> notifierPaiementParentEcole(QString matricule, QString nomEleve, QString devise, QString facture, QString codeFrais,
                                          QString libelleFrais, double montant, QString idm, QString idSuc, QString annee, QString telTuteur,
                                          QString totFrais, bool enLigne);
// The SMS alone.
QCoro::Task<> _smsPaiementFraisParent(QString matricule, QString nomEleve, QString devise, QString codeFrais, QString libelleFrais, QString idm,
                                      double montant, QString annee, QString telTuteur, QString totFrais);
}
