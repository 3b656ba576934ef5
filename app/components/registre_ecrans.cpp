/*
 * Keeps a table from screen name to factory, filled by static EcransDuDomaine objects and read by
 * the free functions at the end. Creation by name goes through creer, which falls back to a titled
 * page, while creerEcranDisponible answers nullptr for unknown and provisional names. The two ways
 * home differ only in the navigator method that receives the new screen.
 */
#include "components/registre_ecrans.h"
#include "components/ecran_module.h"
#include "components/navigateur.h"
#include "plateforme/journal.h"

namespace zolt {

RegistreEcrans& RegistreEcrans::instance()
{
    // Made on first use: areas declare their screens from static objects of the library, in
    // whatever order the loader runs them.
    static RegistreEcrans r;
    return r;
}

void RegistreEcrans::enregistrer(DeclarationEcran d)
{
    // Copied so that the key does not refer into `d`, which the same call may move from.
    const QString nom = d.nom;
    _ecrans.insert(nom, std::move(d));
}

std::optional<DeclarationEcran> RegistreEcrans::declaration(const QString& nom) const
{
    const auto it = _ecrans.constFind(nom);
    if (it == _ecrans.constEnd()) return std::nullopt;
    return *it;
}

bool RegistreEcrans::connait(const QString& nom) const { return _ecrans.contains(nom); }

bool RegistreEcrans::estProvisoire(const QString& nom) const
{
    const auto it = _ecrans.constFind(nom);
    return it != _ecrans.constEnd() && it->provisoire;
}

QStringList RegistreEcrans::noms() const
{
    QStringList n = _ecrans.keys();
    n.sort();
    return n;
}

QWidget* RegistreEcrans::creer(const QString& nom, const QVariantMap& arguments) const
{
    const auto it = _ecrans.constFind(nom);
    if (it != _ecrans.constEnd() && it->fabrique) return it->fabrique(arguments);
    // A name declared with an empty factory ends here too, though connait says true for it.
    // Opening the same unknown name twice logs one line but calls _siInconnu twice.
    if (!_inconnusSignales.contains(nom)) {
        _inconnusSignales.insert(nom);
        journal(QStringLiteral("⚠️ [Écrans] écran inconnu : ") + nom);
    }
    if (_siInconnu) _siInconnu(nom);
    return new EcranModule(QStringLiteral("EcranInconnu"), nom);
}

RegistreEcrans::SignalInconnu RegistreEcrans::siInconnu(SignalInconnu signal)
{
    // After the swap the parameter holds the previous callback, which the caller can keep and put
    // back later.
    std::swap(_siInconnu, signal);
    return signal;
}

EcransDuDomaine::EcransDuDomaine(std::initializer_list<DeclarationEcran> ecrans)
{
    for (const auto& d : ecrans) RegistreEcrans::instance().enregistrer(d);
}

QWidget* creerEcran(const QString& nom, const QVariantMap& arguments) { return RegistreEcrans::instance().creer(nom, arguments); }

bool ecranDisponible(const QString& nom)
{
    const auto& r = RegistreEcrans::instance();
    return r.connait(nom) && !r.estProvisoire(nom);
}

QWidget* creerEcranDisponible(const QString& nom, const QVariantMap& arguments)
{
    return ecranDisponible(nom) ? creerEcran(nom, arguments) : nullptr;
}

QWidget* nouvelAccueil()
{
    const QString nom = RegistreEcrans::instance().nomAccueil();
    return nom.isEmpty() ? nullptr : creerEcran(nom);
}

namespace {
void allerAccueilPar(QWidget* depuis, void (Navigateur::*aller)(QWidget*))
{
    // The navigator is looked up before the home is built, so a call from outside one leaves no
    // screen without an owner.
    Navigateur* nav = navigateurDe(depuis);
    if (!nav) return;
    if (QWidget* accueil = nouvelAccueil()) (nav->*aller)(accueil);
}
}

void allerAccueil(QWidget* depuis) { allerAccueilPar(depuis, &Navigateur::replace); }

void allerAccueilSeul(QWidget* depuis) { allerAccueilPar(depuis, &Navigateur::pushAndRemoveAll); }
}
