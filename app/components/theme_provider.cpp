/*
 * Holds the program's mode, reads and writes it through the preferences, and turns it into a style
 * and palette. Loading and toggling both apply the palette before emitting changed, so a listener
 * finds the new colours in place.
 */
#include "components/theme_provider.h"
#include "services/preferences_service.h"
#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace zolt {

ThemeProvider& ThemeProvider::instance()
{
    static ThemeProvider t;
    return t;
}

void ThemeProvider::chargerModeSauvegarde()
{
    try {
        const bool sombre = PreferencesService::instance().init().getBool(QStringLiteral("isDarkMode")).value_or(false);
        _mode = sombre ? Mode::Sombre : Mode::Clair;
    } catch (...) {
        _mode = Mode::Clair;
    }
    appliquer();
    emit changed();
}

void ThemeProvider::toggleTheme()
{
    // The mode flips first, because the save below writes what estSombre now says. If the save
    // throws, the new mode still holds for this run.
    _mode = estSombre() ? Mode::Clair : Mode::Sombre;
    try {
        PreferencesService::instance().init().setBool(QStringLiteral("isDarkMode"), estSombre());
    } catch (...) {
    }
    appliquer();
    emit changed();
}

void ThemeProvider::appliquer() const
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app->setStyle(fusion);
    // Starts again from the style's own palette each time, so no dark colour set below survives a
    // return to light.
    QPalette p = app->style()->standardPalette();
    if (estSombre()) {
        p.setColor(QPalette::Window, QColor(0x12, 0x12, 0x12));
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        p.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(QPalette::ButtonText, Qt::white);
        p.setColor(QPalette::Highlight, QColor(0x42, 0x8b, 0xca));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::ToolTipBase, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(QPalette::ToolTipText, Qt::white);
        p.setColor(QPalette::PlaceholderText, QColor(0x9e, 0x9e, 0x9e));
    }
    app->setPalette(p);
}

// Resets the mode in memory only: the preference and the palette stay as they are, and changed is
// not emitted.
void ThemeProvider::reinitialiser() { _mode = Mode::Clair; }
}
