#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace zolt {

// In-application web pages live in a module of their own (the web engine and its libraries),
// loaded the first time a page is opened, so that a start that shows no page does not pay for it.
// Two page screens: the full one (page title, an error page by cause) and the plain one (one
// error page, no page cache).
enum class GenreVueWeb { Complete, Simple };

class ModuleVuesWeb {
public:
    virtual ~ModuleVuesWeb() = default;
    virtual QWidget* creerVueWeb(const QString& adresse) = 0;
    // A module without the plain screen shows the full one.
    virtual QWidget* creerVueWebSimple(const QString& adresse) { return creerVueWeb(adresse); }
};

using FabriqueVueWeb = std::function<QWidget*(const QString& adresse)>;
using FabriqueVueWebParGenre = std::function<QWidget*(GenreVueWeb genre, const QString& adresse)>;

// Puts a maker of the page screens in place of the module (an empty one brings the module back).
void enregistrerFabriqueVueWeb(FabriqueVueWeb fabrique);
void enregistrerFabriqueVueWebParGenre(FabriqueVueWebParGenre fabrique);
// True once the web module is loaded (or a maker given); loads it when still needed.
bool vuesWebDisponibles();
// The web page screen for the address, or nullptr when no web engine can be loaded.
QWidget* creerVueWeb(const QString& adresse, GenreVueWeb genre = GenreVueWeb::Complete);
// Pushes the page over the screen. Without a web engine it says so in a message bar and
// returns false.
bool ouvrirVueWeb(QWidget* ecran, const QString& adresse, GenreVueWeb genre = GenreVueWeb::Complete);
}

#define ZOLT_MODULE_VUES_WEB_IID "zolt.ModuleVuesWeb/2"
Q_DECLARE_INTERFACE(zolt::ModuleVuesWeb, ZOLT_MODULE_VUES_WEB_IID)
