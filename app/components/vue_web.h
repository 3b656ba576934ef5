#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace zolt {

// In-application web pages live in their own library; it registers how to make the page
// screen, so that the application opens pages without depending on the web engine.
using FabriqueVueWeb = std::function<QWidget*(const QString& adresse)>;

void enregistrerFabriqueVueWeb(FabriqueVueWeb fabrique);
bool vuesWebDisponibles();
// The web page screen for the address, or nullptr when no web engine is registered.
QWidget* creerVueWeb(const QString& adresse);
// Pushes the page over the screen. Without a web engine it says so in a message bar and
// returns false.
bool ouvrirVueWeb(QWidget* ecran, const QString& adresse);
}
