#pragma once
#include <QObject>
#include <QString>

namespace zolt {

// Light or dark mode for the whole program, kept in the preference isDarkMode.
class ThemeProvider : public QObject {
    Q_OBJECT
public:
    enum class Mode { Clair, Sombre };
    static ThemeProvider& instance();

    Mode themeMode() const { return _mode; }
    bool estSombre() const { return _mode == Mode::Sombre; }
    // Reads the saved mode; absent, unreadable or false gives light.
    void chargerModeSauvegarde();
    void toggleTheme();
    // Applies the mode's palette to the application.
    void appliquer() const;
    void reinitialiser();

signals:
    void changed();

private:
    Mode _mode = Mode::Clair;
};

// The dark blue of a form's main action, greyed while the form cannot be sent.
inline QString styleBoutonPrincipal()
{
    return QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;}"
                          "QPushButton:disabled{background:#8892a8;}");
}
}
