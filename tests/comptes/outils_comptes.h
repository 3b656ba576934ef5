/*
 * Drives the account tests through one real window, with widgets found by their object name. A
 * Fenetre makes its navigator the global root, the lookups search under a widget or among the
 * top-level windows, and the typing, clicking and choosing helpers build on those lookups. These
 * three assert inside void functions, so a failed ASSERT ends the helper while the calling test
 * runs on. CaptureConsole works apart from the window, by sending file descriptor 2 to a temporary
 * file.
 */
#pragma once
// Helpers shared by the account tests: a window with the root navigator, widget lookup,
// typing and clicking, and a capture of the console.
#include "components/barre_message.h"
#include "fixture.h"
#include "components/navigateur.h"
#include "services/push_service.h"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <ostream>
#include <unistd.h>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zolt::test {

// The program's one window: a navigator filling it, sized as a desktop (or portrait) window.
struct Fenetre {
    std::unique_ptr<QWidget> fenetre;
    Navigateur* nav = nullptr;

    explicit Fenetre(int largeur = 1200, int hauteur = 800)
    {
        fenetre = std::make_unique<QWidget>();
        fenetre->resize(largeur, hauteur);
        nav = new Navigateur(fenetre.get());
        nav->setGeometry(0, 0, largeur, hauteur);
        Navigateur::setRacine(nav);
        fenetre->show();
    }
    ~Fenetre()
    {
        // The root is cleared first because the navigator is a child of the window and dies with
        // it. Deletions still posted are then flushed, so no widget left to deleteLater reaches
        // the next test.
        Navigateur::setRacine(nullptr);
        fenetre.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString route() const { return nav->nomCourant(); }
    QWidget* courant() const { return nav->courant(); }
    QStringList messages() const { return BarreMessage::textesVisibles(fenetre.get()); }
};

template <typename T = QWidget>
T* trouver(QWidget* dans, const QString& nom)
{
    if (!dans) return nullptr;
    return dans->findChild<T*>(nom);
}

// A widget anywhere among the top-level windows (dialogs included).
template <typename T = QWidget>
T* trouverPartout(const QString& nom)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // findChild looks at descendants and not at the widget itself, so a dialog, being
        // top-level, is matched by its own name here.
        if (w->objectName() == nom) {
            if (auto* t = qobject_cast<T*>(w)) return t;
        }
        if (auto* t = w->findChild<T*>(nom)) return t;
    }
    return nullptr;
}

inline void saisir(QWidget* dans, const QString& nom, const QString& texte)
{
    auto* e = trouver<QLineEdit>(dans, nom);
    ASSERT_NE(e, nullptr) << nom.toStdString();
    e->clear();
    bool ascii = true;
    for (const QChar c : texte) ascii = ascii && c.unicode() < 128;
    // The test keyboard only knows ASCII keys.
    if (ascii) QTest::keyClicks(e, texte);
    else e->setText(texte);
}

inline void cliquer(QWidget* dans, const QString& nom)
{
    auto* b = trouver<QAbstractButton>(dans, nom);
    ASSERT_NE(b, nullptr) << nom.toStdString();
    ASSERT_TRUE(b->isEnabled()) << nom.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

inline void choisir(QWidget* dans, const QString& nom, const QString& texte)
{
    auto* c = trouver<QComboBox>(dans, nom);
    ASSERT_NE(c, nullptr) << nom.toStdString();
    // findText gives -1 for an absent entry, and setCurrentIndex(-1) would silently clear the
    // choice.
    const int i = c->findText(texte);
    ASSERT_GE(i, 0) << texte.toStdString();
    c->setCurrentIndex(i);
}

// Everything written to the console (stderr) while it lives.
class CaptureConsole {
public:
    CaptureConsole()
    {
        std::fflush(stderr);
        // The process id keeps test programs running side by side out of each other's file.
        _chemin = QDir::tempPath() + QStringLiteral("/zolt-console-%1.txt").arg(::getpid());
        _ancien = ::dup(2);
        std::FILE* f = std::fopen(_chemin.toLocal8Bit().constData(), "w");
        ::dup2(::fileno(f), 2);
        std::fclose(f);
    }
    ~CaptureConsole()
    {
        restaurer();
        QFile::remove(_chemin);
    }
    QString texte()
    {
        // Pending output must reach the file before it is read; the capture goes on afterwards.
        std::fflush(stderr);
        QFile f(_chemin);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }
    void restaurer()
    {
        // -1 marks a console already given back, so an early call followed by the destructor
        // restores and closes once.
        if (_ancien < 0) return;
        std::fflush(stderr);
        ::dup2(_ancien, 2);
        ::close(_ancien);
        _ancien = -1;
    }

private:
    QString _chemin;
    int _ancien = -1;
};
}
