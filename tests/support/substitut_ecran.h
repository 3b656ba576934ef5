#pragma once
#include "components/registre_ecrans.h"
#include <QWidget>
#include <optional>

namespace zolt::test {

// Puts a stand-in under a screen name of the registry for the life of the object, then gives
// the name back its own declaration (or none), so cases that share a process never see another
// case's stand-in.
class SubstitutEcran {
public:
    SubstitutEcran(const QString& nom, FabriqueEcran fabrique) : _nom(nom), _avant(RegistreEcrans::instance().declaration(nom))
    {
        RegistreEcrans::instance().enregistrer({nom, std::move(fabrique)});
    }
    // A bare widget named after the screen.
    explicit SubstitutEcran(const QString& nom)
        : SubstitutEcran(nom, [nom](const QVariantMap&) -> QWidget* {
              auto* w = new QWidget;
              w->setObjectName(nom);
              return w;
          })
    {
    }
    // Takes the name out of the registry, as on a device that lacks that screen.
    static SubstitutEcran absent(const QString& nom) { return SubstitutEcran(nom, nullptr, 0); }
    ~SubstitutEcran()
    {
        if (_avant) RegistreEcrans::instance().enregistrer(*_avant);
        else RegistreEcrans::instance().retirer(_nom);
    }
    SubstitutEcran(const SubstitutEcran&) = delete;
    SubstitutEcran& operator=(const SubstitutEcran&) = delete;

private:
    SubstitutEcran(const QString& nom, std::nullptr_t, int) : _nom(nom), _avant(RegistreEcrans::instance().declaration(nom))
    {
        RegistreEcrans::instance().retirer(nom);
    }
    QString _nom;
    std::optional<DeclarationEcran> _avant;
};
}
