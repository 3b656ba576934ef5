#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <optional>

class QWidget;

namespace zolt {

// Builds a screen from the values its opener hands over (most screens take none).
using FabriqueEcran = std::function<QWidget*(const QVariantMap& arguments)>;

// One screen as its area declares it: the class name that menus, cards and routing use, and how
// to build it. A provisional screen is the titled page that stands in until the screen is built.
struct DeclarationEcran {
    QString nom;
    FabriqueEcran fabrique;
    bool provisoire = false;
};

template <typename T>
DeclarationEcran ecran(const char* nom)
{
    return {QString::fromLatin1(nom), [](const QVariantMap&) -> QWidget* { return new T; }};
}

template <typename T>
DeclarationEcran ecranProvisoire(const char* nom)
{
    DeclarationEcran d = ecran<T>(nom);
    d.provisoire = true;
    return d;
}

// Screens by class name. Each area declares its own screens in its own folder (one static
// EcransDuDomaine there), so the screens that open others by name depend on no area.
class RegistreEcrans {
public:
    static RegistreEcrans& instance();

    // A second declaration of a name replaces the first.
    void enregistrer(DeclarationEcran d);
    void retirer(const QString& nom) { _ecrans.remove(nom); }
    std::optional<DeclarationEcran> declaration(const QString& nom) const;
    bool connait(const QString& nom) const;
    bool estProvisoire(const QString& nom) const;
    QStringList noms() const;

    // A new screen of that name; a name nobody declared gives a page titled with the name (the
    // name is logged once), so a route to a screen not built yet never opens nothing. That page
    // is named "EcranInconnu", never after the screen it stands for, so that nothing mistakes it
    // for the real one.
    QWidget* creer(const QString& nom, const QVariantMap& arguments = {}) const;

    // Told of every opening of a name nobody declared, beside the console line (test programs
    // turn it into a failure of the running case). Returns the previous one.
    using SignalInconnu = std::function<void(const QString& nom)>;
    SignalInconnu siInconnu(SignalInconnu signal);

    // The home screen (the main dashboard declares itself as the home).
    void definirAccueil(const QString& nom) { _accueil = nom; }
    QString nomAccueil() const { return _accueil; }

private:
    RegistreEcrans() = default;
    QHash<QString, DeclarationEcran> _ecrans;
    QString _accueil;
    mutable QSet<QString> _inconnusSignales;
    SignalInconnu _siInconnu;
};

// An area's screens, declared when the library is loaded.
class EcransDuDomaine {
public:
    EcransDuDomaine(std::initializer_list<DeclarationEcran> ecrans);
};

// A new screen of that class name (see RegistreEcrans::creer).
QWidget* creerEcran(const QString& nom, const QVariantMap& arguments = {});
// Whether this build has that screen itself, not its titled stand-in.
bool ecranDisponible(const QString& nom);
// A new screen of that name, or nullptr when this build does not have it (unknown or still a
// stand-in): for the screens that fall back to another or say so.
QWidget* creerEcranDisponible(const QString& nom, const QVariantMap& arguments = {});
// A new home screen; nullptr while no home is declared.
QWidget* nouvelAccueil();
// Goes home from the screen given: a new home replaces the current screen of its navigator
// (the screens below stay). Does nothing for a screen outside a navigator.
void allerAccueil(QWidget* depuis);
// Goes home with the new home as the only screen of the navigator.
void allerAccueilSeul(QWidget* depuis);
}
