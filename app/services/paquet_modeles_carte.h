#pragma once
#include "services/modele_carte.h"
#include <QByteArray>
#include <QList>
#include <stdexcept>

namespace zolt::cartes {

// A bundle of card templates that another device, or a backup, can take back: one JSON object
// {type, version, templates, images} whose templates name their backgrounds by file name and
// whose images hold those files in Base64, each name once.
class ErreurPaquet : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bundle of the templates, of the given type. A background whose file is missing travels
// without it (its member empty).
QByteArray construirePaquet(const QList<ModeleCarte>& modeles, const QString& type);

// The templates a bundle holds, with new ids ("tpl_" + microseconds + "_" + position) and their
// backgrounds written into `dossierFonds` as "imp_<ms>_<n>_<name>". Throws ErreurPaquet, in
// French, for a text that is not a bundle of that type or whose images or templates are of the
// wrong kind (images written before that stay). An image that does not decode, cannot be
// written or is named with a folder in it is skipped; its templates come without it.
QList<ModeleCarte> lirePaquet(const QByteArray& texte, const QString& type, const QString& dossierFonds);

// A path that names a file there: not empty, not "no", and existing.
bool fichierUtilisable(const QString& chemin);
}
