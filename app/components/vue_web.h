#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace zolt {

// In-application web pages live in a module of their own (the web engine and its libraries),
// loaded the first time a page is opened, so that a start that shows no page does not pay for it.
class ModuleVuesWeb {
public:
    virtual ~ModuleVuesWeb() = default;
    virtual QWidget* creerVueWeb(const QString& adresse) = 0;
};

using FabriqueVueWeb = std::function<QWidget*(const QString& adresse)>;

// Puts a maker of the page screen in place of the module (an empty one brings the module back).
void enregistrerFabriqueVueWeb(FabriqueVueWeb fabrique);
// True once the web module is loaded (or a maker given); loads it when still needed.
bool vuesWebDisponibles();
// The web page screen for the address, or nullptr when no web engine can be loaded.
QWidget* creerVueWeb(const QString& adresse);
// Pushes the page over the screen. Without a web engine it says so in a message bar and
// returns false.
bool ouvrirVueWeb(QWidget* ecran, const QString& adresse);
}

#define ZOLT_MODULE_VUES_WEB_IID "zolt.ModuleVuesWeb/1"
Q_DECLARE_INTERFACE(zolt::ModuleVuesWeb, ZOLT_MODULE_VUES_WEB_IID)
